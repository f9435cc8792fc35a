/* Co-precessing modes along the dynamics.
 *
 * At every sample of a trajectory the factorized-waveform coefficients are
 * refilled for the spin projections of that sample (version 451), the run's
 * calibration values are put into the calibration slots, the mode is
 * evaluated with the eccentric generator (g_VersionFlag != 0) or the circular
 * one (flag 0) and, on request, multiplied by its NQC factor with the run's
 * window tWind, wWind. A mode is stored as a CAmpPhaseSequence: xdata the
 * sample times, camp_real the modulus, camp_imag 0, phase the argument
 * unwrapped over the whole series.
 *
 * Without NQC, (2,1) and (5,5) are first calibrated so that their amplitude
 * at the attachment point equals the numerical-relativity amplitude; the
 * values stay in the parameter record for every later call.
 *
 * The list builders take the modes as (l, m) pairs with their count and
 * prepend one sequence per mode to *list (so the last mode ends up at the
 * head); with NQC every mode must be in the NQC list. They return 0, or -1
 * after a level-1 message; the sequences of the modes before a failing one
 * stay in the list. The dynamics must hold at least two samples. */
#ifndef EOBWAVE_PCOREMODES_H
#define EOBWAVE_PCOREMODES_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

EOB_EXPORT int SEOBCalculateSphHarmListhlmAmpPhase(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2], UINT4 nmodes,
                                                   SEOBdynamics *dyn, SphHarmListEOBNonQCCoeffs *nqcList,
                                                   SpinEOBParams *params, INT4 includeNQC);

EOB_EXPORT int SEOBSACalculateSphHarmListhlmAmpPhase(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2], UINT4 nmodes,
                                                     SEOBSAdynamics *dyn, SphHarmListEOBNonQCCoeffs *nqcList,
                                                     SpinEOBParams *params, INT4 includeNQC);

/* The complex modes themselves (camp_real + i camp_imag, with their unwrapped
 * phase), with the calibration slots 0 and no NQC factor. */
EOB_EXPORT int SEOBCalculateSphHarmListhlmAmpPhase_noNQC(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2],
                                                         UINT4 nmodes, SEOBdynamics *dyn, SpinEOBParams *params);

EOB_END_DECLS

#endif
