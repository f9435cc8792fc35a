/* From the co-precessing (P-frame) modes to h+ and hx: rotation into the
 * J-frame with the time-dependent J-to-P Euler angles (with interpolation
 * onto the output grid k deltaT), rotation into the observer's frame with
 * the constant inertial-to-J angles, and the sum with spin-weighted
 * spherical harmonics of weight -2.
 *
 * A rotation by (alpha, beta, gamma) maps the modes of one l as
 * h'_lm = sum_m' D^l_{m m'} h_lm', D^l_{m m'} = d^l_{m m'}(beta)
 * e^{-i (m alpha + m' gamma)}. The P-frame table lists modes with m' > 0;
 * their partners with -m' are (-1)^l conj(h_lm'). The J-frame and inertial
 * lists hold every l = 2 ... lmax (lmax <= 8) and m = -l ... l on one shared
 * time vector. Messages are level 1. */
#ifndef EOBWAVE_PCOREROTATIONS_H
#define EOBWAVE_PCOREROTATIONS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* New *hJlm (which must come in NULL) on the nOut times k deltaT, which
 * must lie within the P-frame times tVec (at least 3, increasing). Each P
 * mode of the table with l <= lmax (present in hPlm with tVec's length) is
 * interpolated by natural cubic splines of its camp_real, camp_imag and
 * phase; the Wigner elements d and phases m alpha + m' gamma, formed at the
 * P samples from the angle vectors (tVec's length), are interpolated the
 * same way. 0, or -1 with *hJlm left NULL. */
EOB_EXPORT INT4 SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(
    SphHarmTimeSeries **hJlm, const INT4 *modes, INT4 nmodes, INT4 lmax, REAL8 deltaT, INT4 nOut,
    const REAL8Vector *tVec, const SphHarmListCAmpPhaseSequence *hPlm, const REAL8Vector *alphaJ2P,
    const REAL8Vector *betaJ2P, const REAL8Vector *gammaJ2P);

/* New *hIlm (which must come in NULL) on a copy of hJlm's time vector:
 * the J-frame modes rotated by the constant angles. 0, or -1 when a mode
 * is missing or memory runs out. */
EOB_EXPORT INT4 SEOBRotatehIlmFromhJlm(SphHarmTimeSeries **hIlm, const SphHarmTimeSeries *hJlm, INT4 lmax,
                                      REAL8 alphaI2J, REAL8 betaI2J, REAL8 gammaI2J, REAL8 deltaT);

/* h+ - i hx = amp0 sum_lm -2Y_lm(inclination, pi/2 - phi) hI_lm over
 * l = 2 ... lmax (l = 2 only when onlyL2), written over the length of hplus
 * (hcross and every mode at least as long). 0, or -1 with both series
 * untouched when a mode is missing or too short. */
EOB_EXPORT INT4 SEOBComputehplushcrossFromhIlm(REAL8TimeSeries *hplus, REAL8TimeSeries *hcross, INT4 lmax,
                                              const SphHarmTimeSeries *hIlm, REAL8 amp0, REAL8 inclination,
                                              REAL8 phi, INT4 onlyL2);

/* The J-frame rotation without interpolation: P modes camp_real + i camp_imag
 * and angles given at the n output samples (times k deltaT). 0 or -1. */
EOB_EXPORT INT4 SEOBPlmListToSphHarmTimeSeries(SphHarmTimeSeries **hJlm, const INT4 *modes, INT4 nmodes, INT4 lmax,
                                              REAL8 deltaT, INT4 n, const SphHarmListCAmpPhaseSequence *hPlm,
                                              const REAL8Vector *alpha, const REAL8Vector *beta,
                                              const REAL8Vector *gamma);

EOB_END_DECLS

#endif
