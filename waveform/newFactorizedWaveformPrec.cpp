// Coefficient record of the eccentric-precessing model variant, whose
// eccentric modes see the spin components in the orbital plane.
//
// Every slot is the precessing filler's, except the spin-dependent entries of
// the eccentric (2,2), (2,1), (3,3) and (4,4) series, which are rebuilt from
// the projections of chiS = (chi1 + chi2)/2 and chiA = (chi1 - chi2)/2 onto
// the orbital frame (n, lambda = L_N x n, L_N). At exactly equal masses the
// (2,1) and (3,3) entries keep only the part that was divided by dM; the (2,2)
// and (4,4) entries are evaluated with dM = 0.
#include "newFactorizedWaveformPrec.h"

#include "logMacros.h"
#include "pFactorizedWaveform.h"

#include <cmath>

namespace {

struct FrameSpins {
    double eta, eta2; // symmetric mass ratio and its square
    double dM;        // signed mass difference, 0 at equal masses
    bool equalMass;   // the exact test 1 - 4 eta == 0
    double chiS_r, chiS_lam, chiS_LN;
    double chiA_r, chiA_lam, chiA_LN;
};

inline double sq(double x) { return x * x; }

bool knownVersion(int version)
{
    return version == 1 || version == 2 || version == 3 || version == 4 || version == 451;
}

// Mode (2,2): the imaginary part of the constant of N2, the spin terms of N3
// and the spin-dependent constants and quadratic terms of N4.
void fillFrameEcc22(FacWaveformCoefficients *c, const FrameSpins &s)
{
    const double eta = s.eta, eta2 = s.eta2, dM = s.dM;
    const double chiS_r = s.chiS_r, chiS_lam = s.chiS_lam, chiS_LN = s.chiS_LN;
    const double chiA_r = s.chiA_r, chiA_lam = s.chiA_lam, chiA_LN = s.chiA_LN;

    const double Sp_lam = (1. + eta) * chiS_lam + dM * chiA_lam;
    const double Sp_r = (1. + eta) * chiS_r + dM * chiA_r;
    const double Sm_lam = (1. - 2. * eta) * chiS_lam + dM * chiA_lam;
    const double Sm_r = (1. - 2. * eta) * chiS_r + dM * chiA_r;

    c->ecc22_5 = (dM * (chiS_r + chiS_lam) + chiA_r + chiA_lam) / 2.;
    c->ecc22_14 = (1. / 3. + 2. / 3. * eta) * chiS_LN + 1. / 3. * dM * chiA_LN;
    c->ecc22_15 = -(1. - 7. / 6. * eta) * chiS_LN - dM * chiA_LN;
    c->ecc22_16 = -(4. / 3. - eta) * chiS_LN - 4. / 3. * dM * chiA_LN;
    c->ecc22_17 = -(8. / 3. - 2. * eta) * chiS_LN - 8. / 3. * dM * chiA_LN;
    c->ecc22_18 = (4. / 3. - eta) * chiS_LN + 4. / 3. * dM * chiA_LN;
    c->ecc22_20 = 65. / 252. - 31. / 36. * eta + 205. / 252. * eta2 +
                  1. / 2. *
                      (sq((1. + eta) * chiS_lam + dM * chiA_LN) + sq(Sp_lam) -
                       3. * eta2 * (chiS_LN * chiS_LN + chiS_lam * chiS_lam)) -
                  (1. / 3. + 19. / 21. * eta) * chiA_lam - (1. / 3. - 5. / 21. * eta) * dM * chiS_lam;
    c->ecc22_21 = 6. * chiS_r * chiS_lam - 2. * Sp_r * Sp_lam - (1. - 19. / 14. * eta) * chiA_r -
                  (1. - 9. / 14. * eta) * dM * chiS_r;
    c->ecc22_22 = -425. / 504. + 1355. / 252. * eta - 20. / 63. * eta2 +
                  1. / 2. * (sq(Sm_lam) + sq((1. - 2. * eta) * chiS_lam + dM * chiA_LN)) -
                  (3. / 2. + 37. / 42. * eta) * chiA_lam - (3. / 2. + 11. / 14. * eta) * dM * chiS_lam;
    c->ecc22_23 = -(3. / 2. + 19. / 28. * eta) * chiA_r - (3. / 2. + 9. / 28. * eta) * dM * chiS_r;
    c->ecc22_24 = Sm_lam * Sm_r - (3. / 2. + 51. / 28. * eta) * chiA_r - (3. / 2. - 125. / 84. * eta) * dM * chiS_r;
    c->ecc22_25 = -359. / 378. - 592. / 189. * eta - 307. / 378. * eta2 + (5. / 2. - 5. / 12. * eta) * chiA_lam +
                  (5. / 2. + 1. / 12. * eta) * dM * chiS_lam;
    c->ecc22_26 = -10379. / 3024. - 635. / 189. * eta + 26. / 189. * eta2 +
                  1. / 2. * (sq(Sm_lam) + sq((1. - 2. * eta) * chiS_lam + dM * chiA_LN)) +
                  (3. / 4. + 71. / 84. * eta) * chiA_lam + (3. / 4. + 13. / 84. * eta) * dM * chiS_lam;
    c->ecc22_27 = -Sm_lam * Sm_r + (9. / 4. - 89. / 14. * eta) * chiA_r + (9. / 4. - 55. / 42. * eta) * dM * chiS_r;
}

// Mode (2,1): the spin terms of N2 and of the additive term.
void fillFrameEcc21(FacWaveformCoefficients *c, const FrameSpins &s)
{
    const double eta = s.eta, dM = s.dM;
    const double chiS_r = s.chiS_r, chiS_lam = s.chiS_lam, chiS_LN = s.chiS_LN;
    const double chiA_r = s.chiA_r, chiA_lam = s.chiA_lam, chiA_LN = s.chiA_LN;

    if (!s.equalMass) {
        c->ecc21_1 = -3. / 2. * chiS_LN - 3. / 2. * chiA_LN / dM;
        c->ecc21_4 = -3. * chiA_lam - (3. - 8. * eta) * chiS_lam / dM;
        c->ecc21_6 = -16. / 7. + 11. / 7. * eta + 4. * eta * chiS_lam / dM;
        c->ecc21_7 = -6. * chiA_r - (6. + eta) * chiS_r / dM;
        c->ecc21_8 = (9. / 2. + 87. / 28. * eta) * chiS_LN + (9. / 2. + 95. / 28. * eta) * chiA_LN / dM;
        c->ecc21_9 = -(55. / 6. + 3. / 7. * eta) * chiS_LN - (55. / 6. - 44. / 21. * eta) * chiA_LN / dM;
        c->ecc21_10 = -(9. / 4. - 107. / 28. * eta) * chiS_LN - (9. / 4. - 327. / 28. * eta) * chiA_LN / dM;
        c->ecc21_11 = (6. - 59. / 14. * eta) * chiS_LN + (6. - 95. / 14. * eta) * chiA_LN / dM;
        c->ecc21_12 = 9. * (chiA_LN * chiS_r + chiA_r * chiS_LN) +
                      (9. * chiS_r * chiS_LN + (9. - 36. * eta) * chiA_r * chiA_LN) / dM;
    } else {
        c->ecc21_1 = -3. / 2. * chiA_LN;
        c->ecc21_4 = -(3. - 8. * eta) * chiS_lam;
        c->ecc21_6 = 4. * eta * chiS_lam;
        c->ecc21_7 = -(6. + eta) * chiS_r;
        c->ecc21_8 = (9. / 2. + 95. / 28. * eta) * chiA_LN;
        c->ecc21_9 = -(55. / 6. - 44. / 21. * eta) * chiA_LN;
        c->ecc21_10 = -(9. / 4. - 327. / 28. * eta) * chiA_LN;
        c->ecc21_11 = (6. - 95. / 14. * eta) * chiA_LN;
        c->ecc21_12 = 9. * chiS_r * chiS_LN + (9. - 36. * eta) * chiA_r * chiA_LN;
    }
}

// Mode (3,3): the imaginary parts of N2 and the spin-eccentric part N3.
void fillFrameEcc33(FacWaveformCoefficients *c, const FrameSpins &s)
{
    const double eta = s.eta, dM = s.dM;
    const double chiS_r = s.chiS_r, chiS_lam = s.chiS_lam, chiS_LN = s.chiS_LN;
    const double chiA_LN = s.chiA_LN;

    if (!s.equalMass) {
        c->ecc33_15 = 4. / 9. * eta * (chiS_lam - chiS_r) / dM;
        c->ecc33_19 = -16. / 9. * eta * (chiS_r + chiS_lam) / dM;
        c->ecc33_20 = -(10. / 9. - 1. / 3. * eta) * chiS_LN - (10. / 9. - 13. / 3. * eta) * chiA_LN / dM;
        c->ecc33_21 = -10. / 9. * (1. - eta) * chiS_LN + (10. / 9. - 35. / 9. * eta) * chiA_LN / dM;
        c->ecc33_22 = -(4. / 3. - 35. / 18. * eta) * chiS_LN - (4. / 3. - 119. / 18. * eta) * chiA_LN / dM;
        c->ecc33_23 = -(2. / 9. - 1. / 3. * eta) * chiS_LN - (2. / 9. - 10. / 9. * eta) * chiA_LN / dM;
        c->ecc33_24 = (8. / 9. - 2. / 3. * eta) * chiS_LN + (8. / 9. - 32. / 9. * eta) * chiA_LN / dM;
        c->ecc33_25 = -(8. / 3. - 2. * eta) * chiS_LN - (8. / 3. - 32. / 3. * eta) * chiA_LN / dM;
    } else {
        c->ecc33_15 = 4. / 9. * eta * (chiS_lam - chiS_r);
        c->ecc33_19 = -16. / 9. * eta * (chiS_r + chiS_lam);
        c->ecc33_20 = -(10. / 9. - 13. / 3. * eta) * chiA_LN;
        c->ecc33_21 = (10. / 9. - 35. / 9. * eta) * chiA_LN;
        c->ecc33_22 = -(4. / 3. - 119. / 18. * eta) * chiA_LN;
        c->ecc33_23 = -(2. / 9. - 10. / 9. * eta) * chiA_LN;
        c->ecc33_24 = (8. / 9. - 32. / 9. * eta) * chiA_LN;
        c->ecc33_25 = -(8. / 3. - 32. / 3. * eta) * chiA_LN;
    }
    c->ecc33_26 = c->ecc33_25;
    c->ecc33_27 = c->ecc33_24;
}

// Mode (4,4): the in-plane spin terms of the constant, x^2, x y and y^2
// coefficients of N2.
void fillFrameEcc44(FacWaveformCoefficients *c, const FrameSpins &s)
{
    const double eta = s.eta, eta2 = s.eta2, dM = s.dM;
    const double Q_lam = s.chiA_lam - dM * s.chiS_lam;
    const double Q_r = s.chiA_r - dM * s.chiS_r;
    const double w = 3. * eta - 1.;

    c->ecc44_16 = (579. - 2290. * eta + 783. * eta2 + 132. * eta * Q_lam) / (1408. * w);
    c->ecc44_17 = 132. * eta * Q_r / (1408. * w);
    c->ecc44_20 = (1416. - 5. * eta * (536. + 465. * eta) - 825. * eta * Q_lam) / (1760. * w);
    c->ecc44_21 = -825. * eta * Q_r / (1760. * w);
    c->ecc44_24 = (53913. + 30. * eta * (1291. * eta - 5746.) - 16180. * eta * Q_lam) / (14080. * w);
    c->ecc44_25 = -16180. * eta * Q_r / (14080. * w);
    c->ecc44_26 = (397. - 1358. * eta + 621. * eta2 - 132. * eta * Q_lam) / (704. * w);
    c->ecc44_27 = -132. * eta * Q_r / (704. * w);
}

} // namespace

EOB_EXPORT int EccPrec_CalcSpinPrecFacWaveformCoefficients(FacWaveformCoefficients *coeffs, REAL8 m1, REAL8 m2,
                                                           REAL8 eta, REAL8 a, REAL8 chiS, REAL8 chiA,
                                                           REAL8 chiS_r, REAL8 chiS_lam, REAL8 chiS_LN,
                                                           REAL8 chiA_r, REAL8 chiA_lam, REAL8 chiA_LN,
                                                           INT4 version)
{
    if (!coeffs)
        return -1;

    const double dM2 = 1. - 4. * eta;
    if (dM2 < 0.) {
        LOG_CRIT("eta seems to be > 0.25 - this isn't allowed!");
        return -1;
    }
    // The version is checked before anything is written, so that a refused
    // call leaves the caller's record as it was.
    if (!knownVersion(version)) {
        LOG_CRIT("wrong SpinAlignedEOBversion value, must be 1, 2 or 3!");
        return -1;
    }

    // Every slot as the precessing filler writes it ...
    if (VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(coeffs, m1, m2, eta, a, chiS, chiA, version) != 0)
        return -1;

    // ... then the eccentric entries that see the orbital-frame spins.
    double dM = std::sqrt(dM2);
    if (m2 > m1)
        dM = -dM;
    if (dM2 == 0.)
        dM = 0.;

    const FrameSpins s{eta, eta * eta, dM, dM2 == 0., chiS_r, chiS_lam, chiS_LN, chiA_r, chiA_lam, chiA_LN};
    fillFrameEcc22(coeffs, s);
    fillFrameEcc21(coeffs, s);
    fillFrameEcc33(coeffs, s);
    fillFrameEcc44(coeffs, s);
    return 0;
}
