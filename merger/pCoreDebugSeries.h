/* Diagnostic series along a precessing trajectory for the drivers' debug
 * modes. Each series has epoch 0, deltaT = t[1] - t[0] of the dynamics and
 * one sample per sample of the dynamics; the caller owns it. Both stages
 * return 0, or -1 after a level-1 message with the outputs untouched (and
 * nothing left allocated); the dynamics must hold at least two samples. */
#ifndef EOBWAVE_PCOREDEBUGSERIES_H
#define EOBWAVE_PCOREDEBUGSERIES_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Mode (l, m) without NQC from the eccentric generator (hEcc) and from the
 * circular one (hCirc), with the run's calibration values in the
 * coefficient record. */
EOB_EXPORT int dbg_CalculateWaveformFromDynamicsAdaS(SEOBdynamics *dyn, SpinEOBParams *params, INT4 l, INT4 m,
                                                     COMPLEX16TimeSeries **hEcc, COMPLEX16TimeSeries **hCirc);

/* The NQC factor of (l, m) along the dynamics with the mode's coefficients
 * from the list and the run's window. */
EOB_EXPORT int dbg_CalculateNQCTimeSeries(SEOBdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                          INT4 l, INT4 m, COMPLEX16TimeSeries **out);

EOB_END_DECLS

#endif
