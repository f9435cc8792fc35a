/* Equations of motion of the EOB dynamics in the form the adaptive
 * Runge-Kutta integrator calls: f(t, state, rates, params) with params the
 * run's SpinEOBParams; t is not read.
 *
 * Spin-aligned state (4 values): r, phi, prT, pphi (tortoise radial momentum
 * and orbital angular momentum per reduced mass). Precessing state (14
 * values): position, tortoise momentum, S1, S2 (units of M^2), phiRel and
 * phiPrec.
 *
 * Every right-hand side returns 0 when all rates are finite, and -1 when a
 * numerical derivative fails (rates not written) or when a rate comes out
 * NaN or infinite (rates written as computed), so that the integrator treats
 * that step as failed. */
#ifndef EOBWAVE_PHAMILTONIANDERIVATIVES_H
#define EOBWAVE_PHAMILTONIANDERIVATIVES_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Spin-aligned dynamics on the vector form of the aligned Hamiltonian, with
 * radiation reaction from the resummed flux and its eccentric factors. Writes
 * the Hamiltonian value (not divided by eta) into params->lastH. */
EOB_EXPORT int VekSpinAlignedHcapDerivative(double t, const double values[], double dvalues[], void *params);

/* The same on the fast spin-aligned Hamiltonian. */
EOB_EXPORT int VekSpinAlignedHcapDerivative_SA(double t, const double values[], double dvalues[], void *params);

/* Conservative spin-aligned dynamics: no flux, dpphi/dt = 0, lastH untouched. */
EOB_EXPORT int VekSpinAlignedHcapDerivative_Conserve(double t, const double values[], double dvalues[],
                                                     void *params);

/* Precessing dynamics with spin precession, the split of the orbital phase
 * into its precession part and the rest, and radiation reaction along the
 * momentum (switched off by params->ignorflux = 1); for |params->e0| >= 0.001
 * its parts along the separation and across it carry the radial and the
 * azimuthal eccentric factors of the spin-aligned dynamics. Refreshes the
 * record's spin and sigma vectors, Kerr parameter, factorized-waveform and
 * Hamiltonian coefficients for the state, and leaves params->tortoise at 1. */
EOB_EXPORT int VekSpinPrecHcapNumericalDerivative(double t, const double values[], double dvalues[], void *params);

/* The same without radiation reaction, whatever params->ignorflux says. */
EOB_EXPORT int VekSpinPrecHcapNumericalDerivative_Conserve(double t, const double values[], double dvalues[],
                                                           void *params);

EOB_END_DECLS

#endif
