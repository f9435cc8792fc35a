/* Joins of the coarse (adaptive-step) and fine (constant-step) parts of a
 * run: one time vector, one dynamics record up to the attachment and one
 * mode list, and the peak of |h22|^2 + |h21|^2 on the joined modes. Times
 * are in units of M; the mode table is nmodes (l, m) pairs. Messages are
 * level 1. */
#ifndef EOBWAVE_PCOREJOINS_H
#define EOBWAVE_PCOREJOINS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* New *tVec of *N = iJoinHiS + Nf + N_RD times: the coarse times before
 * the first one not below tstartHiS (iJoinHiS, at most the last coarse
 * index), the Nf fine times, then N_RD times continuing in steps of deltaT.
 * iJoinAttach is the largest index >= 1 with time <= tAttach (0 when there
 * is none). 0 or -1. */
EOB_EXPORT INT4 SEOBJoinTimeVector(REAL8Vector **tVec, UINT4 *N, REAL8 *tJoinHiS, UINT4 *iJoinHiS,
                                  REAL8 *tJoinAttach, UINT4 *iJoinAttach, REAL8 deltaT, REAL8 tstartHiS,
                                  REAL8 tAttach, INT4 N_RD, const SEOBdynamics *coarse, const SEOBdynamics *fine);
/* The same on spin-aligned records. */
EOB_EXPORT INT4 SEOBSAJoinTimeVector(REAL8Vector **tVec, UINT4 *N, REAL8 *tJoinHiS, UINT4 *iJoinHiS,
                                    REAL8 *tJoinAttach, UINT4 *iJoinAttach, REAL8 deltaT, REAL8 tstartHiS,
                                    REAL8 tAttach, INT4 N_RD, const SEOBSAdynamics *coarse,
                                    const SEOBSAdynamics *fine);
/* The joined time vector without the ringdown times; 0 or -1. */
EOB_EXPORT INT4 SEOBSAAttachAdaSandHiSRTimeVector(REAL8Vector **tVec, const SEOBSAdynamics *coarse,
                                                 const SEOBSAdynamics *fine, REAL8 tstartHiS);

/* New *out of N samples: coarse samples 0 ... iJoin-1, then fine samples
 * 0 ... N-iJoin-1, all 36 rows; tAttach is not set. 0, or -1 when the
 * lengths do not fit (0 <= iJoin <= N, iJoin <= coarse length,
 * N - iJoin <= fine length) or the record cannot be allocated. */
EOB_EXPORT INT4 SEOBJoinDynamics(SEOBdynamics **out, const SEOBdynamics *coarse, const SEOBdynamics *fine,
                                INT4 iJoin, UINT4 N);

/* Adds to *out one sequence per mode of the table: coarse samples
 * 0 ... iStart-1, then every sample of the second list, whose phases are
 * moved by whole turns to within [-pi, pi) of the last coarse phase kept
 * (not moved when iStart is 0). Every mode must be in both lists. 0 or -1;
 * modes joined before a failure stay in *out. */
EOB_EXPORT INT4 SEOBJoinSphHarmListhlm(SphHarmListCAmpPhaseSequence **out,
                                      const SphHarmListCAmpPhaseSequence *coarse,
                                      const SphHarmListCAmpPhaseSequence *second, const INT4 *modes, INT4 nmodes,
                                      INT4 iStart);

/* First sample of the largest |h22|^2 (+ |h21|^2 when (2,1) is in the
 * table) and its time in tVec; 0 or -1. */
EOB_EXPORT INT4 SEOBAmplitudePeakFromAmp22Amp21(REAL8 *tPeak, UINT4 *iPeak, const SphHarmListCAmpPhaseSequence *list,
                                               const INT4 *modes, INT4 nmodes, const REAL8Vector *tVec);

EOB_END_DECLS

#endif
