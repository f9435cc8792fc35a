/* Energy flux of gravitational waves summed over the factorized modes,
 *     F = (1/(8 pi)) sum_{l=2..lMax} sum_{m=1..l} (m omega)^2 |h_lm|^2,
 * with omega the orbital frequency (units of 1/M) and h_lm the flux form of
 * the mode at v = omega^(1/3). The result is not divided by eta.
 *
 * For the flux of the system (and its V3 twins) lMax must lie between 2 and
 * 8 (the modes end at l = 8); anything else is refused with a level-1
 * message. A failing mode makes the whole flux the failure value. Nothing is
 * allocated. */
#ifndef EOBWAVE_PENERGYFLUX_H
#define EOBWAVE_PENERGYFLUX_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"

EOB_BEGIN_DECLS

/* Spin-aligned flux from the polar state values = (r, phi, prT, pphi), one
 * mode at a time. cartValues, nqc, rdot and rOmega are not read (they may be
 * null); params is only read. */
EOB_EXPORT REAL8 VekInspiralSpinFactorizedFlux(const REAL8Vector *values, const REAL8Vector *cartValues,
                                               const EOBNonQCCoeffs *nqc, REAL8 omega, REAL8 rdot, REAL8 rOmega,
                                               SpinEOBParams *params, REAL8 Hreal, INT4 lMax);

/* The same flux with one pointer fewer; spare is not read. */
EOB_EXPORT REAL8 VekInspiralSpinFactorizedFlux_SA(const REAL8Vector *values, const EOBNonQCCoeffs *spare,
                                                  REAL8 omega, REAL8 rdot, REAL8 rOmega, SpinEOBParams *params,
                                                  REAL8 Hreal, INT4 lMax);

/* Precessing flux from the polar state polValues and the Cartesian state
 * values, of which the first 12 entries (position, tortoise momentum, S1,
 * S2) are read. Exactly 0 inside the unit separation (|x| < 1); the failure
 * value, after level-1 messages, when a polar value or one of the 12 entries
 * is NaN. Through the precessing non-Keplerian coefficient the modes refresh
 * the spin data and the coefficient record of params (calibration slots 0)
 * unless params->alignedSpins is set. nqc, rdot, rOmega and version are not
 * read. */
EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFlux(const REAL8Vector *polValues, const REAL8Vector *values,
                                                   const EOBNonQCCoeffs *nqc, REAL8 omega, REAL8 rdot,
                                                   REAL8 rOmega, SpinEOBParams *params, REAL8 Hreal, INT4 lMax,
                                                   INT4 version);

/* The V3 sums, which nothing in the library calls. The spin-aligned one is
 * VekInspiralSpinFactorizedFlux over the V3 spin-aligned modes in flux form
 * (VekSimIMRSpinEOBGetSpinFactorizedWaveformV3 with flag 1), so it carries
 * the eccentric residual; spare is not read. The precessing one is
 * VekInspiralPrecSpinFactorizedFlux itself, bit for bit (no eccentric
 * correction); nqc and version are not read. */
EOB_EXPORT REAL8 VekInspiralSpinFactorizedFluxV3(const REAL8Vector *values, const EOBNonQCCoeffs *spare,
                                                 REAL8 omega, REAL8 rdot, REAL8 rOmega, SpinEOBParams *params,
                                                 REAL8 Hreal, INT4 lMax);
EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFluxV3(const REAL8Vector *polValues, const REAL8Vector *values,
                                                     const EOBNonQCCoeffs *nqc, REAL8 omega, SpinEOBParams *params,
                                                     REAL8 Hreal, INT4 lMax, INT4 version);

/* The V2 sums, which nothing in the library calls: the spin-aligned one over
 * the eccentric single-mode evaluator in flux form
 * (VekSimIMRSpinEOBGetSpinFactorizedWaveformV2 with modeForm 1, no radius or
 * NaN test), the precessing and spin-aligned ones over the circular
 * all-modes evaluators, with the guards of the precessing flux (the
 * precessing sum equals VekInspiralPrecSpinFactorizedFlux bit for bit; the
 * spin-aligned one is 0 for r < 1). Unlike the flux of the system they
 * return 0 for lMax < 2 (after their guards) and the failure value, with a
 * level-1 message, for lMax > 8 and for an orbital frequency that is not
 * finite and positive. The pointer spare and the last int are not read. */
EOB_EXPORT REAL8 VekInspiralSpinFactorizedFluxV2(const REAL8Vector *values, const EOBNonQCCoeffs *spare,
                                                 REAL8 omega, REAL8 rdot, REAL8 rOmega, SpinEOBParams *params,
                                                 REAL8 Hreal, INT4 lMax);
EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFluxV2(const REAL8Vector *values, const REAL8Vector *cartValues,
                                                     const EOBNonQCCoeffs *spare, REAL8 omega,
                                                     SpinEOBParams *params, REAL8 Hreal, INT4 lMax, INT4 unused);
EOB_EXPORT REAL8 VekInspiralSASpinFactorizedFluxV2(const REAL8Vector *values, const EOBNonQCCoeffs *spare,
                                                   REAL8 omega, SpinEOBParams *params, REAL8 Hreal, INT4 lMax,
                                                   INT4 unused);

EOB_END_DECLS

#endif
