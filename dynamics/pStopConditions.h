/* Stop tests of the integration stages and the process-wide stop radius.
 *
 * A stop test is called before every integration step with the current
 * state and its rates; it returns 1 to end the integration and 0 to go on.
 * t is not read, params is the run's SpinEOBParams, whose fields omega,
 * omegaPeaked, terminationReason and prevRdot carry the tests' memory from
 * one call to the next.
 *
 * Spin-aligned tests read the state (r, phi, prT, pphi) and the rates
 * (dr/dt, omega, dprT/dt, dpphi/dt); the precessing test reads position,
 * tortoise momentum and spins and their rates. */
#ifndef EOBWAVE_PSTOPCONDITIONS_H
#define EOBWAVE_PSTOPCONDITIONS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Radius that ends the fine integration of eccentric spin-aligned runs; 6.0
 * when the library is loaded. A driver run lowers it while it repeats the
 * fine stage and gives back the value it found at entry when it ends, so
 * equal calls give equal waveforms. */
EOB_EXPORT extern REAL8 g_h_rISCO;

EOB_EXPORT REAL8 get_h_rISCO(void);
/* Stores any finite value; below 3 it warns first. A value that is not
 * finite is refused with a level-1 message and the old radius stays. */
EOB_EXPORT void set_h_rISCO(REAL8 rISCO);

/* Coarse spin-aligned stop: the orbital frequency has peaked inside r = 6. */
EOB_EXPORT int VekEOBSpinPrecAlignedStopCondition(double t, const double values[], const double dvalues[],
                                                  void *params);
/* Fine spin-aligned stop of circular runs: the radial momentum stops falling,
 * the frequency has fallen five times inside r = 6, or a rate is NaN. */
EOB_EXPORT int VekSpinPrecAlignedHiSRStopCondition(double t, const double values[], const double dvalues[],
                                                   void *params);
/* Fine spin-aligned stop of eccentric runs: inside g_h_rISCO the orbit may
 * turn outward and go on while it stays outside g_h_rISCO - 1. */
EOB_EXPORT int EOBHighSRStopConditionEcc(double t, const double values[], const double dvalues[], void *params);
/* Precessing stop; the reason of the stop goes to params->terminationReason
 * (-1 for a NaN, 0 to 10 for the plunge criteria). */
EOB_EXPORT int VekEOBSpinPrecStopConditionBasedOnPR(double t, const double values[], const double dvalues[],
                                                    void *params);

EOB_END_DECLS

#endif
