/* Non-quasi-circular (NQC) corrections of the factorized modes near merger.
 *
 * Every mode is multiplied by the complex factor
 *     N = mag e^(i phase),
 *     mag   = 1 + (pr^2 W^2 / (r Omega)^2) (a1 + a2/r + (a3 + a3S)/r^(3/2) + a4/r^2 + a5/r^(5/2)),
 *     phase = b1 pr W / (r Omega) + (pr^3 W / (r Omega)) (b2 + b3/sqrt(r) + b4/r),
 * with r the separation, pr the radial momentum, Omega the orbital frequency
 * and W the logistic window 1/(1 + exp(-(t - tWind) wWind)), taken as 1 when
 * tWind is not positive. All-zero coefficients give exactly 1 + 0i.
 *
 * The coefficients of one mode are solved from its amplitude and phase along
 * the fine, uniformly sampled dynamics so that the corrected mode meets the
 * numerical-relativity amplitude, its first two time derivatives, the
 * frequency and its time derivative at the mode's attachment point. */
#ifndef EOBWAVE_PNQCCORRECTION_H
#define EOBWAVE_PNQCCORRECTION_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"

EOB_BEGIN_DECLS

/* The window 1/(1 + exp(-(t - t0) w)): 1/2 at t0, tending to 1 after it and
 * to 0 before it. */
EOB_EXPORT REAL8 NQCWindow(REAL8 t, REAL8 t0, REAL8 w);

/* Factor of the precessing pipeline: values holds at least x, y, z, px, py,
 * pz of the precessing state (further entries are ignored); r = |x| and
 * pr = x.p / r. 0, or -1 with a level-1 message for a null pointer or fewer
 * than 6 values. */
EOB_EXPORT int VekSimIMRSpinEOBNonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega, REAL8 t,
                                               REAL8 tWind, REAL8 wWind, const EOBNonQCCoeffs *coeffs);

/* Factor of the spin-aligned pipeline from the polar values (r, phi, prT,
 * pphi); r = values[0], pr = values[2]. 0, or -1 as above. */
EOB_EXPORT int VekSimIMRSpinEOBSANonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega, REAL8 t,
                                                 REAL8 tWind, REAL8 wWind, const EOBNonQCCoeffs *coeffs);

/* The window-free polar form (W = 1 always). 0, or -1 as above. */
EOB_EXPORT int VekSimIMREOBNonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega,
                                           const EOBNonQCCoeffs *coeffs);

/* Places the window on a trajectory and stores tWind and wWind in params.
 * Scanning backwards from the second-to-last sample and passing over samples
 * with r < rmin: with flag != 0 the latest sign change of the radial velocity
 * between samples i and i + 1 gives tWind = (t[i] + tAttach)/2; with flag 0
 * the latest sign change of prT gives tWind = t[i] (the scan stops at the
 * second one). Without a sign change i = 0. The rate is
 * wWind = 50 ln 2 / max(|tAttach - tstartHiS|, |t6 - tWind|). 0, or -1 with a
 * level-1 message for a null pointer or an empty trajectory. */
EOB_EXPORT int SEOBCalculateNQCWindowFactorsFromDyn(const SEOBdynamics *dyn, REAL8 tAttach, REAL8 t6, REAL8 tstartHiS,
                                                    REAL8 rmin, INT4 flag, SpinEOBParams *params);
EOB_EXPORT int SEOBSACalculateNQCWindowFactorsFromDyn(const SEOBSAdynamics *dyn, REAL8 tAttach, REAL8 t6,
                                                      REAL8 tstartHiS, REAL8 rmin, INT4 flag, SpinEOBParams *params);

/* NQC coefficients of mode (l, m). amplitude and phase: the mode's modulus
 * and unwrapped argument without NQC; rVec, prVec, omegaVec: separation,
 * radial momentum and orbital frequency of the same N samples on the local
 * grid i deltaT; timePeak: the orbital-frequency peak on that grid; time0:
 * the time of the first sample on the window's clock; chiA, chiS: the spin
 * combinations along the orbital angular momentum at the peak. The mode
 * attaches at tNQC = timePeak - Deltat (the time offset of the fits, with the
 * host's override from params->hyperParams). a1, a2, a3 and b1, b2 are
 * solved; a3S, a4, a5, b3, b4 are 0.
 *
 * 0, or -1 with every coefficient 0: for an unsupported mode; for series
 * that are null, of unequal lengths, shorter than 3 samples or not finite;
 * for deltaT not positive; for tNQC outside [0, (N - 1) deltaT]; for a
 * singular system or a non-finite solution. */
EOB_EXPORT int VekSimIMRSpinEOBCalculateNQCCoefficientsV4(const REAL8Vector *amplitude, const REAL8Vector *phase,
                                                          const REAL8Vector *rVec, const REAL8Vector *prVec,
                                                          const REAL8Vector *omegaVec, INT4 l, INT4 m, REAL8 timePeak,
                                                          REAL8 time0, REAL8 deltaT, REAL8 m1, REAL8 m2, REAL8 chiA,
                                                          REAL8 chiS, REAL8 tWind, REAL8 wWind, EOBNonQCCoeffs *coeffs,
                                                          const SpinEOBParams *params);

EOB_END_DECLS

#endif
