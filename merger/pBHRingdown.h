/* The remnant black hole: its mass and spin from the two bodies, its
 * quasi-normal-mode (QNM) frequencies, the check that the sampling resolves
 * them, and the fitted ringdown that continues every co-precessing mode past
 * the attachment time.
 *
 * QNM frequencies are complex sigma = omega + i/tau with a positive damping
 * rate 1/tau, in rad/s from the look-ups; the ringdown stages hand them back
 * in units of 1/M (times (m1 + m2) * 4.92549095e-6 s). Masses are in solar
 * masses, spins dimensionless. */
#ifndef EOBWAVE_PBHRINGDOWN_H
#define EOBWAVE_PBHRINGDOWN_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* ---- Final mass and spin ---------------------------------------------- */

/* Radius of the innermost stable circular orbit of a Kerr black hole of
 * dimensionless spin a (retrograde for a < 0), in units of its mass; the
 * failure value, after a level-1 message, when |a| > 1. */
EOB_EXPORT REAL8 VekSimRadiusKerrISCO(REAL8 a);
/* Specific energy sqrt(1 - 2/(3 r)) at that radius; the failure value for
 * r < 2/3. */
EOB_EXPORT REAL8 VekSimEnergyKerrISCO(REAL8 rISCO);
/* Specific orbital angular momentum (2/(3 sqrt 3)) (1 + 2 sqrt(3 r - 2)); the
 * failure value for r < 2/3. */
EOB_EXPORT REAL8 VekSimAngMomKerrISCO(REAL8 rISCO);

/* Remnant mass (fraction of m1 + m2) and dimensionless spin (>= 0) from the
 * masses (any common unit) and the spin vectors, third component along the
 * orbital angular momentum. 0, or -1 after a level-1 message (both outputs
 * untouched) when an ISCO value or a result is not finite, as for spins
 * above 1, NaN inputs or zero masses. */
EOB_EXPORT INT4 VekSimIMREOBFinalMassSpinPrec(REAL8 *finalMass, REAL8 *finalSpin, REAL8 m1, REAL8 m2,
                                             const REAL8 chi1[3], const REAL8 chi2[3]);

/* The fit for an interpolated dynamics sample (36 values), its spins
 * projected on the orbital frame with the run's flagZframe; 0 or -1. */
EOB_EXPORT INT4 SEOBGetFinalSpinMass(REAL8 *finalMass, REAL8 *finalSpin, const REAL8Vector *values,
                                    SpinEOBParams *params);
/* The fit for the aligned spins (0, 0, chi1z), (0, 0, chi2z) of the record;
 * 0, or -1 when the fit fails. */
EOB_EXPORT INT4 SEOBSAGetFinalSpinMass(REAL8 *finalMass, REAL8 *finalSpin, SpinEOBParams *params);

/* ---- QNM frequencies -------------------------------------------------- */

/* Overtones 0 ... nmodes-1 of mode (l, m) in rad/s into modefreqs->data,
 * for the remnant of the two bodies (final state by the fit above). The
 * modes are (2,+-2), (2,+-1), (2,0), (3,+-3), (4,+-4), (5,+-5); m < 0 gives
 * the mirrored frequency -conj(sigma(l,|m|)) at the same spin. At most 8
 * overtones. 0, or -1 after a level-1 message with modefreqs untouched. */
EOB_EXPORT INT4 VekSimIMREOBGenerateQNMFreqV2Prec(COMPLEX16Vector *modefreqs, REAL8 m1, REAL8 m2,
                                                 const REAL8 spin1[3], const REAL8 spin2[3], INT4 l, INT4 m,
                                                 UINT4 nmodes);
/* The same for a given remnant: finalMass a positive fraction of m1 + m2,
 * finalSpin dimensionless (clamped to +-0.9996). */
EOB_EXPORT INT4 VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(COMPLEX16Vector *modefreqs, REAL8 m1, REAL8 m2,
                                                          REAL8 finalMass, REAL8 finalSpin, INT4 l, INT4 m,
                                                          UINT4 nmodes);
/* 0 when deltaT (s) is at most pi over the real part of the fundamental QNM
 * of (ell, ell); -1 with "Ringdown frequency > Nyquist" when it is above (or
 * the frequency is not finite), or -1 when the look-up fails. */
EOB_EXPORT INT4 VekEOBCheckNyquistFrequency(REAL8 m1, REAL8 m2, const REAL8 spin1[3], const REAL8 spin2[3],
                                           REAL8 deltaT, INT4 ell);

/* ---- Fitted ringdown -------------------------------------------------- */

/* Continues one mode (signal1 + i signal2, sampled at timeVec in units of M
 * and beyond it with step dt in seconds) by the fitted ringdown of (l, m),
 * one of (2,2), (2,1), (3,3), (4,4), (5,5), from the attachment sample:
 * matchrange[1] (matchrange[3] for (5,5)) is searched for in timeVec by
 * (2,2) and (5,5), which store the index in *indAmpMax; the other modes start
 * at *indAmpMax. Amplitude, its slope (0 for (2,2)), phase and one-step
 * phase rate are continuous there. Writes N = (int)(20 / Im sigma22 / dt)
 * samples from the index on. 0 or -1. */
EOB_EXPORT INT4 VekSimIMREOBAttachFitRingdown(REAL8Vector *signal1, REAL8Vector *signal2, INT4 l, INT4 m, REAL8 dt,
                                             REAL8 mass1, REAL8 mass2, REAL8 spin1x, REAL8 spin1y, REAL8 spin1z,
                                             REAL8 spin2x, REAL8 spin2y, REAL8 spin2z, const REAL8Vector *timeVec,
                                             const REAL8Vector *matchrange, REAL8 finalMass, REAL8 finalSpin,
                                             UINT4 *indAmpMax);

/* Attaches the ringdown to every mode of the table (nmodes (l, m) pairs,
 * (2,2) before (2,1), (3,3), (4,4)): *hPlm_RDattached receives one sequence
 * of N_HiS + N_RD samples per mode (modulus, 0, unwrapped phase) and
 * *sigmaQNMlm0 the fundamental QNM of each mode in units of 1/M; both must
 * come in NULL. hPlm holds the modes on the fine dynamics (at least N_HiS
 * samples each), deltaT is the fine step and tAttach the attachment time
 * (units of M); the spins come from the orbital-frame projection of the
 * interpolated sample seobvalues. 0 or -1; after a failure in the mode loop
 * both outputs stay with the caller, partly filled. */
EOB_EXPORT INT4 SEOBAttachRDToSphHarmListhPlm(SphHarmListCAmpPhaseSequence **hPlm_RDattached,
                                             COMPLEX16Vector **sigmaQNMlm0, const INT4 *modes, INT4 nmodes,
                                             REAL8 finalMass, REAL8 finalSpin,
                                             const SphHarmListCAmpPhaseSequence *hPlm, REAL8 deltaT, INT4 N_HiS,
                                             REAL8 tAttach, INT4 N_RD, const REAL8Vector *seobvalues,
                                             const SEOBdynamics *seobdynamics, SpinEOBParams *params);
/* The spin-aligned twin, spins (0, 0, chi1z) and (0, 0, chi2z) of the record;
 * seobvalues is not read. */
EOB_EXPORT INT4 SEOBSAAttachRDToSphHarmListhPlm(SphHarmListCAmpPhaseSequence **hPlm_RDattached,
                                               COMPLEX16Vector **sigmaQNMlm0, const INT4 *modes, INT4 nmodes,
                                               REAL8 finalMass, REAL8 finalSpin,
                                               const SphHarmListCAmpPhaseSequence *hPlm, REAL8 deltaT, INT4 N_HiS,
                                               REAL8 tAttach, INT4 N_RD, const REAL8Vector *seobvalues,
                                               const SEOBSAdynamics *seobdynamics, SpinEOBParams *params);

EOB_END_DECLS

#endif
