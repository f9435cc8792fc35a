/* Acceptance check of the fine stage of an eccentric run.
 *
 * The (2,2) mode with its NQC correction is evaluated at every sample of the
 * fine dynamics (as the mode stage does, with the run's calibration values
 * and window); the pass is accepted when the first sample of largest
 * corrected amplitude lies more than 9 samples after the attachment sample
 * (int)(tAttachRel / dt), tAttachRel measured from the first sample.
 *
 * Returns 0 to accept, -1 to reject (the driver lowers the stop radius and
 * repeats the fine stage), -2 when the check itself fails: a filler, mode
 * generator or NQC factor fails, an amplitude is not finite, (2,2) is not in
 * the NQC list, or the arguments are unusable (the driver then fails the
 * run). Every -2 comes with a level-1 message. */
#ifndef EOBWAVE_PCOREACCEPTANCE_H
#define EOBWAVE_PCOREACCEPTANCE_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

EOB_EXPORT int CheckStopCondition(SEOBdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                  REAL8 tAttachRel);

EOB_EXPORT int CheckStopConditionSA(SEOBSAdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                    REAL8 tAttachRel);

EOB_END_DECLS

#endif
