/* Conservative Hamilton equations and orbital frequency of the precessing
 * EOB model at one phase-space point.
 *
 * The state is the 14-entry precessing state: position, tortoise momentum
 * (per reduced mass), the two spins in units of M^2, and two phase angles
 * that are not read here.
 *
 * Both functions bring the parameter record into line with the spins of the
 * state they are given: on success the record holds those spins, their
 * combinations sigmaStar and sigmaKerr, a = |sigmaKerr|, the Hamiltonian
 * coefficients refitted for them, a freshly filled factorized-waveform
 * coefficient record (calibration slots 0) and tortoise = 1. */
#ifndef EOBWAVE_PHAMILTONIANOMEGAPREC_H
#define EOBWAVE_PHAMILTONIANOMEGAPREC_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* dx/dt into dvalues[0..2] and the rate of the tortoise momentum into dvalues[3..5] by central
 * differences of the precessing Hamiltonian (no radiation reaction, no spin
 * evolution); dvalues[6..13] are left as they came and t is not read.
 * Returns 0, or -1 when an input among values[0..11] is NaN (record
 * untouched), when the coefficient fit fails, or when a derivative fails or
 * comes out NaN. */
EOB_EXPORT int VekSpinPrecHcapRvecDerivative(REAL8 t, const REAL8 values[14], REAL8 dvalues[14],
                                             SpinEOBParams *params);

/* Orbital frequency dH/dp_phi about the Newtonian orbital angular momentum
 * L_N = x cross dx/dt, for any orientation of L_N; the failure value when the
 * equations of motion fail or the derivative fails or comes out NaN. */
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBCalcOmega(const REAL8 values[14], SpinEOBParams *params);

EOB_END_DECLS

#endif
