/* Amplitude residuals of the factorized modes and the eccentric generation of
 * the modes.
 *
 * A factorized mode is h_lm = h^N_lm S_lm T_lm e^(i delta_lm) A_lm. In the
 * circular modes the amplitude A_lm is rho_lm^l + f_lm, a post-Newtonian
 * polynomial in v = omega^(1/3) and an additive term. The eccentric modes
 * replace it by the eccentric amplitude residual E_lm, which joins a resummed
 * series in u = 1/sqrt(r) whose coefficients are polynomials in
 *     x = rdot sqrt(r)  and  y = r^(3/2) omega
 * (x = 0 and y = 1 on a circular Newtonian orbit) with the high-order part of
 * the circular rho_lm^l and an additive term. Every other factor of the mode
 * is the one of the circular modes.
 *
 * Every function supports 2 <= l <= 8, 1 <= m <= l (the eccentric residual
 * itself also accepts negative m), returns 0 or -1, and writes its output only
 * on success. */
#ifndef EOBWAVE_NEWFACTORIZEDWAVEFORMECC_H
#define EOBWAVE_NEWFACTORIZEDWAVEFORMECC_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"
#include "facWaveformCoefficients.h"

EOB_BEGIN_DECLS

/* Eccentric amplitude residual of mode (l, m) from the coefficient record
 * (only read). vPhi is the non-Keplerian velocity, vh3 = Hreal v^3,
 * eulerlog = 0.5772156649015329 + ln(2 |m| v) formed by the caller,
 * u = 1/sqrt(r), rdot = dr/dt and rOmega = r omega. The sign of m is ignored
 * in selecting the mode; for eta exactly 0.25 and odd m only the additive
 * part is returned. Returns -1 (out untouched) for an unsupported mode, for a
 * resummed mode whose leading series vanishes, and for a mode that needs
 * y^(-4/3) when y = rOmega/u is not positive. */
EOB_EXPORT int CalculateFacWaveformAmpResV2(const FacWaveformCoefficients *hCoeffs, REAL8 eta, INT4 l, INT4 m,
                                            REAL8 v, REAL8 vPhi, REAL8 vh3, REAL8 eulerlog, REAL8 u, REAL8 rdot,
                                            REAL8 rOmega, COMPLEX16 *out);

/* The residual of the V3 modes: the V2 residual without the terms whose
 * coefficients only the orbital-frame filler writes, i ecc21_4 x w in N2 of
 * (2,1) and ecc33_24 x^4 + ecc33_26 x^2 y^2 + i (ecc33_25 x^3 y +
 * ecc33_27 x y^3) in N3 of (3,3) (x = rdot sqrt(r), y = r^(3/2) omega,
 * w = y^(-4/3)); those slots are not read, so it equals the V2 residual bit
 * for bit when they are 0. Besides the refusals of V2 it returns -1 (out
 * untouched) when the result is not finite. */
EOB_EXPORT int CalculateFacWaveformAmpResV3(const FacWaveformCoefficients *hCoeffs, REAL8 eta, INT4 l, INT4 m,
                                            REAL8 v, REAL8 vPhi, REAL8 vh3, REAL8 eulerlog, REAL8 u, REAL8 rdot,
                                            REAL8 rOmega, COMPLEX16 *out);

/* Circular amplitude residual rho_lm^l + f_lm alone, without the calibration
 * terms and with shorter (3,3) and (4,4) series; real for every mode. Hreal is
 * not read. eta in (0.25, 0.2501) is taken as 0.25. Reads eta and hCoeffs. */
EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrec(COMPLEX16 *residual, REAL8 v, REAL8 Hreal, INT4 l, INT4 m,
                                                        const SpinEOBParams *params);

/* Eccentric complex mode from the polar state values (r, phi, prT, pphi) and
 * the 14-entry precessing state cartValues (its phiRel + phiPrec is the
 * phase of the Newtonian factor). rdot and rOmega feed the eccentric
 * residual; omega has no effect. The coefficient record is saved before and
 * restored after the non-Keplerian coefficient, on every path. */
EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values,
                                                               const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                               REAL8 rOmega, REAL8 omega, REAL8 Hreal, INT4 l,
                                                               INT4 m, SpinEOBParams *params);

/* Spin-aligned twin: non-Keplerian coefficient from the polar values, phase
 * values[1]; the parameter record is only read. */
EOB_EXPORT int VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                             REAL8 rdot, REAL8 rOmega, REAL8 omega, REAL8 Hreal,
                                                             INT4 l, INT4 m, SpinEOBParams *params);

/* The eccentric residual E_lm alone, for the precessing state (non-Keplerian
 * coefficient of cartValues unless params->alignedSpins is set; the record is
 * left as that coefficient refilled it) and for the spin-aligned state.
 * eta in (0.25, 0.2501) is taken as 0.25. */
EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(COMPLEX16 *residual, const REAL8Vector *values,
                                                          const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                          REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                          SpinEOBParams *params);
EOB_EXPORT int VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(COMPLEX16 *residual, const REAL8Vector *values, REAL8 v,
                                                            REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                            SpinEOBParams *params);

/* Eccentric single mode from the spin-aligned state. modeForm <= 0: the
 * complex mode; 1: the flux form |T_lm| S_lm E_lm h^N_lm with the phase-free
 * Newtonian factor; >= 2: E_lm alone. vPhi = v when params->alignedSpins is 0. */
EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                           SpinEOBParams *params, INT4 modeForm);

/* All eccentric modes 2 <= l <= lMax, 1 <= m <= l in flux form with the
 * modulus of the residual, written at hlmTable[(lMax + 1) l + m]; the table
 * holds (lMax + 1)^2 entries, the others are not written. The record is left
 * as the precessing non-Keplerian coefficient refilled it. */
EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                                   const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                                   REAL8 rOmega, REAL8 Hreal, INT4 lMax,
                                                                   SpinEOBParams *params);

/* The V3 modes: the V2 evaluators above with the V3 residual, which nothing
 * in the library calls. They refuse a mode outside 2 <= l <= 8, 1 <= m <= l
 * and a highest l outside 2..8 before any evaluation, and report a failing
 * residual with "Failure in CalculateFacWaveformAmpResV3".
 *
 * Spin-aligned single mode, flag <= 0 complex, 1 flux form, >= 2 the
 * residual alone. Its complex form has the single-mode phases with (3,3)
 * lacking delta33v7 and, when params->hmTerms is set, the full (4,4) and
 * (5,5) phases. */
EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                           SpinEOBParams *params, INT4 flag);

/* Precessing complex mode from the polar state polValues and the 14-entry
 * Cartesian state values; the coefficient record is saved before and
 * restored after the non-Keplerian coefficient on every path. */
EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(COMPLEX16 *hlm, const REAL8Vector *polValues,
                                                               const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                               REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                               SpinEOBParams *params);

/* All precessing modes in flux form with |E_lm|, at hlmTable[(lMax + 1) l + m]
 * (the record is left as the precessing non-Keplerian coefficient refilled
 * it). */
EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV3(COMPLEX16 *hlmTable, const REAL8Vector *polValues,
                                                                   const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                                   REAL8 rOmega, REAL8 Hreal, INT4 lMax,
                                                                   SpinEOBParams *params);

/* The V3 residual alone for the precessing state (eta in (0.25, 0.2501)
 * taken as 0.25; the record is left as the precessing coefficient refilled
 * it). */
EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrecV3(COMPLEX16 *out, const REAL8Vector *polValues,
                                                          const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                          REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                          SpinEOBParams *params);

EOB_END_DECLS

#if defined(__cplusplus) && defined(EOBWAVE_INTERNAL)
/* Library-internal: the eccentric single-mode evaluator of both generations,
 * for the flux sums over it. */
namespace facmodes {

enum class EccentricResidual { V2, V3 };
class SharedModeTerms;

/* The single-mode evaluator of the generation; knownK, when given, is the
 * aligned non-Keplerian coefficient of this state, and shared what the modes
 * of the state share (the same value and result as without them). */
int eccentricSpinMode(COMPLEX16 *hlm, const REAL8Vector *values, double v, double rdot, double rOmega, double Hreal,
                      int l, int m, SpinEOBParams *params, int modeForm, const double *knownK,
                      EccentricResidual generation, SharedModeTerms *shared = nullptr);

} // namespace facmodes
#endif

#endif
