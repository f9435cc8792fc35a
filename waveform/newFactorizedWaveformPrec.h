/* Factorized-waveform coefficients for the eccentric modes that see the spin
 * components in the orbital plane.
 *
 * The filler writes the coefficient record as the precessing filler does and
 * then rebuilds the spin-dependent entries of the eccentric (2,2), (2,1),
 * (3,3) and (4,4) series from the projections of the spin combinations
 * chiS = (chi1 + chi2)/2 and chiA = (chi1 - chi2)/2 onto the orbital frame:
 * n (unit separation vector), lambda (unit vector along L_N x n) and L_N
 * (unit Newtonian orbital angular momentum). */
#ifndef EOBWAVE_NEWFACTORIZEDWAVEFORMPREC_H
#define EOBWAVE_NEWFACTORIZEDWAVEFORMPREC_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "facWaveformCoefficients.h"

EOB_BEGIN_DECLS

/* Fills all 487 slots of coeffs for model version 1, 2, 3, 4 or 451 (= 4 with
 * the calibrated higher-mode terms). Only the order of m1 and m2 is used; a,
 * chiS and chiA are the inputs of the precessing filler; chiS_r, chiS_lam,
 * chiS_LN and chiA_r, chiA_lam, chiA_LN are the orbital-frame projections.
 * Returns 0, or -1 with the record untouched for eta above 0.25 or an
 * unknown version. */
EOB_EXPORT int EccPrec_CalcSpinPrecFacWaveformCoefficients(FacWaveformCoefficients *coeffs, REAL8 m1, REAL8 m2,
                                                           REAL8 eta, REAL8 a, REAL8 chiS, REAL8 chiA,
                                                           REAL8 chiS_r, REAL8 chiS_lam, REAL8 chiS_LN,
                                                           REAL8 chiA_r, REAL8 chiA_lam, REAL8 chiA_LN,
                                                           INT4 version);

EOB_END_DECLS

#endif
