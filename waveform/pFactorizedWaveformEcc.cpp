// Eccentric block of the factorized-waveform coefficient record.
//
// Each entry is the coefficient of one monomial in the eccentric variables
// x = rdot sqrt(r) and y = r^(3/2) omega inside one of the complex eccentric
// series (N0 leading, N1 .. N4) or the eccentric additive term of a mode. The
// entries depend on eta, the signed mass difference dM and the aligned spin
// combinations chiS, chiA only, so they are the same in every model version
// and are not affected by the zeroing of the Kerr parameter under the
// calibrated higher-mode terms.
//
// For the odd-m modes, whose Newtonian factor carries dM, the additive terms
// hold chiA / dM; at exactly equal masses (1 - 4 eta == 0) the amplitude
// series of those modes vanish and the additive terms keep only the part that
// was divided by dM.
//
// The block is written in two steps, like the rest of the record: the
// constant part (entries that depend on eta and dM2 only) and the spin part
// (entries with chiS or chiA), written over a record holding the constant
// part.
#include "facEccentricBlock.h"

namespace {

struct EccInputs {
    double eta, eta2; // symmetric mass ratio and its square
    double dM;        // signed mass difference, 0 at equal masses
    bool equalMass;   // the exact test 1 - 4 eta == 0
    double chiS, chiA;
};

inline double sq(double x) { return x * x; }

// Mode (2,2): N0, N2, N3 and N4.
void ecc22Constant(FacWaveformCoefficients *c, const EccInputs &in, bool spinAlignedFiller)
{
    const double eta = in.eta, eta2 = in.eta2;

    // N0
    c->ecc22_0 = 1. / 2.;
    c->ecc22_1 = 1. / 2.;
    c->ecc22_2 = -1. / 2.;
    c->ecc22_3 = 1.;
    // N2
    c->ecc22_4 = -3. / 2. + 1. / 2. * eta;
    c->ecc22_5 = 0.;
    c->ecc22_6 = -13. / 21. + 3. / 28. * eta;
    c->ecc22_7 = -9. / 7. + 31. / 28. * eta;
    c->ecc22_8 = 25. / 42. - 16. / 7. * eta;
    if (spinAlignedFiller)
        c->ecc22_8 = 0.;
    c->ecc22_9 = -1. / 14. - 15. / 28. * eta;
    c->ecc22_10 = 1. / 7. + 15. / 14. * eta;
    // ecc22_11 stays 0
    c->ecc22_12 = 1. / 7. + 15. / 14. * eta;
    c->ecc22_13 = 1. / 14. + 15. / 28. * eta;
    // N3: ecc22_14 and ecc22_15 in the spin part, ecc22_16 to ecc22_19 stay 0
    // N4
    c->ecc22_21 = 0.;
    c->ecc22_23 = 0.;
    c->ecc22_25 = -359. / 378. - 592. / 189. * eta - 307. / 378. * eta2;
    c->ecc22_24 = 0. * c->ecc22_25;
    c->ecc22_27 = 0.;
    c->ecc22_28 = -11. / 21. - 923. / 336. * eta + 335. / 336. * eta2;
    c->ecc22_29 = 71. / 63. + 935. / 252. * eta - 131. / 63. * eta2;
    c->ecc22_30 = 23. / 84. - 45. / 56. * eta - 109. / 168. * eta2;
    c->ecc22_31 = -1. / 168. + 29. / 12. * eta - 58. / 21. * eta2;
    c->ecc22_32 = 317. / 1008. - 1045. / 1008. * eta - 101. / 144. * eta2;
    c->ecc22_33 = -1. / 42. - 179. / 336. * eta - 25. / 48. * eta2;
    c->ecc22_34 = 1. / 21. + 179. / 168. * eta + 25. / 24. * eta2;
    c->ecc22_35 = -1. / 42. - 179. / 336. * eta - 25. / 48. * eta2;
    c->ecc22_36 = 2. / 21. + 179. / 84. * eta + 25. / 12. * eta2;
    c->ecc22_37 = 1. / 42. + 179. / 336. * eta + 25. / 48. * eta2;
    c->ecc22_38 = 1. / 21. + 179. / 168. * eta + 25. / 24. * eta2;
    c->ecc22_39 = 1. / 42. + 179. / 336. * eta + 25. / 48. * eta2;
}

void ecc22Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, eta2 = in.eta2, dM = in.dM, chiS = in.chiS, chiA = in.chiA;

    // N3
    c->ecc22_14 = (-1. + 5. / 3. * eta) * chiS - dM * chiA;
    c->ecc22_15 = (-1. + 7. / 6. * eta) * chiS - dM * chiA;
    // N4
    c->ecc22_20 = 65. / 252. - 31. / 36. * eta + 205. / 252. * eta2 + 1. / 2. * sq((1. + eta) * chiS + dM * chiA) -
                  3. * eta2 * chiS * chiS;
    c->ecc22_22 = -425. / 504. + 1355. / 252. * eta - 20. / 63. * eta2 + 1. / 2. * sq((1. - 2. * eta) * chiS + dM * chiA);
    c->ecc22_26 = -10379. / 3024. - 635. / 189. * eta + 26. / 189. * eta2 +
                  1. / 2. * sq((1. - 2. * eta) * chiS + dM * chiA);
}

// Mode (2,1): N0, N2 and the additive term.
void ecc21Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta;

    if (!in.equalMass) {
        c->ecc21_0 = 1.;
        c->ecc21_2 = -20. / 7. - 11. / 14. * eta;
        c->ecc21_3 = 83. / 14. - 6. / 7. * eta;
        // ecc21_4 stays 0
        c->ecc21_5 = 5. / 28. - 5. / 14. * eta;
        c->ecc21_6 = -16. / 7. + 11. / 7. * eta;
        c->ecc21_7 = 0.;
    }
    c->ecc21_12 = 0.;
}

void ecc21Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, dM = in.dM, chiS = in.chiS, chiA = in.chiA;

    if (!in.equalMass) {
        c->ecc21_1 = -3. / 2. * chiS - 3. / 2. * chiA / dM;
        c->ecc21_8 = (9. / 2. + 87. / 28. * eta) * chiS + (126. + 95. * eta) * chiA / (28. * dM);
        c->ecc21_9 = (-21. / 2. + 4. / 7. * eta) * chiS + (-147. + 104. * eta) * chiA / (14. * dM);
        c->ecc21_10 = (-9. / 4. + 107. / 28. * eta) * chiS + (-63. + 327. * eta) * chiA / (28. * dM);
        c->ecc21_11 = (6. - 59. / 14. * eta) * chiS + (84. - 95. * eta) * chiA / (14. * dM);
    } else {
        c->ecc21_1 = -3. / 2. * chiA;
        c->ecc21_8 = (9. / 2. + 95. / 28. * eta) * chiA;
        c->ecc21_9 = (-21. / 2. + 52. / 7. * eta) * chiA;
        c->ecc21_10 = (-9. / 4. + 327. / 28. * eta) * chiA;
        c->ecc21_11 = (6. - 95. / 14. * eta) * chiA;
    }
}

// Mode (3,3): N0, N2 and the spin-eccentric part N3.
void ecc33Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta;

    if (!in.equalMass) {
        // N0
        c->ecc33_0 = -2. / 9.;
        c->ecc33_1 = -2. / 3.;
        c->ecc33_2 = 2. / 3.;
        c->ecc33_3 = 4. / 9.;
        c->ecc33_4 = 2. / 9.;
        c->ecc33_5 = 7. / 9.;
        // N2
        c->ecc33_6 = -2. / 27. - 8. / 27. * eta;
        c->ecc33_7 = -2. / 9. - 8. / 9. * eta;
        c->ecc33_8 = 4. / 27. + 16. / 27. * eta;
        c->ecc33_9 = -28. / 27. + 20. / 27. * eta;
        c->ecc33_10 = -4. / 27. - 16. / 27. * eta;
        c->ecc33_11 = -20. / 9. + 19. / 9. * eta;
        c->ecc33_12 = 2. / 9. + 8. / 9. * eta;
        c->ecc33_13 = 2. / 3. - 2. * eta;
        c->ecc33_14 = -37. / 81. - 4. / 81. * eta;
        c->ecc33_15 = 0.;
        c->ecc33_16 = 2. / 27. + 8. / 27. * eta;
        c->ecc33_17 = -11. / 18. + 2. / 3. * eta;
        c->ecc33_18 = -80. / 27. + 22. / 27. * eta;
        c->ecc33_19 = 0.;
    }
    // ecc33_24 to ecc33_27 stay 0
}

void ecc33Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, dM = in.dM, chiS = in.chiS, chiA = in.chiA;

    if (!in.equalMass) {
        // N3
        c->ecc33_20 = (2. / 3. - eta) * chiS + (6. - 25. * eta) * chiA / (9. * dM);
        c->ecc33_21 = (-2. + 31. / 9. * eta) * chiS + (-18. + 77. * eta) * chiA / (9. * dM);
        c->ecc33_22 = (-4. / 3. + 35. / 18. * eta) * chiS + (-24. + 119. * eta) * chiA / (18. * dM);
        c->ecc33_23 = (-2. / 9. + 1. / 3. * eta) * chiS + (-2. + 10. * eta) * chiA / (9. * dM);
    } else {
        c->ecc33_20 = (2. / 3. - 25. / 9. * eta) * chiA;
        c->ecc33_21 = (-2. + 77. / 9. * eta) * chiA;
        c->ecc33_22 = (-4. / 3. + 119. / 18. * eta) * chiA;
        c->ecc33_23 = (-2. / 9. + 10. / 9. * eta) * chiA;
    }
}

// Mode (3,2): N0, N1 and N2 (no equal-mass branch).
void ecc32Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, eta2 = in.eta2;
    const double w = 1. - 3. * eta;

    c->ecc32_0 = 1. / 4.;
    c->ecc32_1 = 1.;
    c->ecc32_4 = (-16. + 47. * eta + 10. * eta2) / (24. * w);
    c->ecc32_5 = (-28. + 80. * eta + 25. * eta2) / (10. * w);
    c->ecc32_6 = (31. - 107. * eta + 26. * eta2) / (8. * w);
    c->ecc32_7 = (73. - 239. * eta + 26. * eta2) / (36. * w);
    c->ecc32_8 = (-43. + 185. * eta - 5. * eta2) / (60. * w);
    c->ecc32_9 = (-527. + 1735. * eta - 805. * eta2) / (180. * w);
}

void ecc32Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, chiS = in.chiS;
    const double w = 1. - 3. * eta;

    c->ecc32_2 = eta * chiS / w;
    c->ecc32_3 = 4. * eta * chiS / w;
}

// Mode (3,1): N0 and N2 (evaluated by the reader, then discarded) and the
// additive term.
void ecc31Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta;

    if (!in.equalMass) {
        // N0
        c->ecc31_0 = -6.;
        c->ecc31_1 = -6.;
        c->ecc31_2 = -6.;
        c->ecc31_3 = 12.;
        c->ecc31_4 = -6.;
        c->ecc31_5 = 7.;
        // N2
        c->ecc31_6 = -2. - 8. * eta;
        c->ecc31_7 = -2. - 8. * eta;
        c->ecc31_8 = -4. - 16. * eta;
        c->ecc31_9 = -28. + 20. * eta;
        c->ecc31_10 = -4. - 16. * eta;
        c->ecc31_11 = -20. + 19. * eta;
        c->ecc31_12 = -2. - 8. * eta;
        c->ecc31_13 = -6. + 26. * eta;
        c->ecc31_14 = -37. / 3. - 4. / 3. * eta;
        c->ecc31_15 = -2. - 8. * eta;
        c->ecc31_16 = 53. / 2. + 6. * eta;
        c->ecc31_17 = -80. / 3. + 22. / 3. * eta;
    }
}

void ecc31Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, dM = in.dM, chiS = in.chiS, chiA = in.chiA;

    if (!in.equalMass) {
        // additive term
        c->ecc31_18 = (6. - 9. * eta) * chiS + (6. - 25. * eta) * chiA / dM;
        c->ecc31_19 = (-6. - 11. * eta) * chiS + (-6. + 31. * eta) * chiA / dM;
        c->ecc31_20 = (-12. + 19. / 2. * eta) * chiS + (-24. + 87. * eta) * chiA / (2. * dM);
        c->ecc31_21 = (-2. + 3. * eta) * chiS + (-2. + 10. * eta) * chiA / dM;
    } else {
        c->ecc31_18 = (6. - 25. * eta) * chiA;
        c->ecc31_19 = (-6. + 31. * eta) * chiA;
        c->ecc31_20 = (-12. + 87. / 2. * eta) * chiA;
        c->ecc31_21 = (-2. + 10. * eta) * chiA;
    }
}

// Mode (4,4): N0 and N2 (no equal-mass branch).
void ecc44Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, eta2 = in.eta2;
    const double w = 1. - 3. * eta;

    // N0
    c->ecc44_0 = 3. / 32.;
    c->ecc44_1 = -3. / 8.;
    c->ecc44_2 = -9. / 16.;
    c->ecc44_3 = -9. / 32.;
    c->ecc44_4 = 3. / 8.;
    c->ecc44_5 = 27. / 32.;
    c->ecc44_6 = 3. / 32.;
    c->ecc44_7 = 51. / 64.;
    c->ecc44_8 = 7. / 64.;
    // N2
    c->ecc44_9 = (36. + 18. * eta - 315. * eta2) / (704. * w);
    c->ecc44_10 = (-36. - 18. * eta + 315. * eta2) / (176. * w);
    c->ecc44_11 = (-180. - 90. * eta + 1575. * eta2) / (704. * w);
    c->ecc44_12 = (414. - 1674. * eta + 981. * eta2) / (704. * w);
    c->ecc44_13 = (-7044. + 28950. * eta - 18225. * eta2) / (3520. * w);
    c->ecc44_14 = (-180. - 90. * eta + 1575. * eta2) / (704. * w);
    c->ecc44_15 = (-16278. + 68190. * eta - 48555. * eta2) / (7040. * w);
    c->ecc44_16 = (-579. + 2290. * eta - 783. * eta2) / (1408. * w);
    c->ecc44_17 = 0.;
    c->ecc44_18 = (36. + 18. * eta - 315. * eta2) / (176. * w);
    c->ecc44_19 = (1731. - 8820. * eta + 13275. * eta2) / (3520. * w);
    c->ecc44_20 = (-1416. + 2680. * eta + 2325. * eta2) / (1760. * w);
    c->ecc44_21 = 0.;
    c->ecc44_22 = (36. + 18. * eta - 315. * eta2) / (704. * w);
    c->ecc44_23 = (-7731. + 46080. * eta - 41130. * eta2) / (14080. * w);
    c->ecc44_24 = (-53913. + 172380. * eta - 38730. * eta2) / (14080. * w);
    c->ecc44_25 = 0.;
    c->ecc44_26 = (-397. + 1358. * eta - 621. * eta2) / (704. * w);
    c->ecc44_27 = 0.;
}

// Mode (4,3): N0 and the additive term.
void ecc43Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    if (!in.equalMass) {
        // N0
        c->ecc43_0 = -2. / 27.;
        c->ecc43_1 = 10. / 27.;
        c->ecc43_2 = 23. / 27.;
        c->ecc43_3 = 4. / 27.;
    }
}

void ecc43Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, dM = in.dM, chiS = in.chiS, chiA = in.chiA;
    const double w = 1. - 2. * eta;

    if (!in.equalMass) {
        // additive term
        c->ecc43_4 = -5. / 27. * eta * chiS / w + 5. / 27. * eta * chiA / (dM * w);
        c->ecc43_5 = 25. / 27. * eta * chiS / w - 25. / 27. * eta * chiA / (dM * w);
        c->ecc43_6 = 115. / 54. * eta * chiS / w - 115. / 54. * eta * chiA / (dM * w);
        c->ecc43_7 = 10. / 27. * eta * chiS / w - 10. / 27. * eta * chiA / (dM * w);
    } else {
        c->ecc43_4 = 5. / 54. * chiA;
        c->ecc43_5 = -25. / 54. * chiA;
        c->ecc43_6 = -115. / 108. * chiA;
        c->ecc43_7 = -5. / 27. * chiA;
    }
}

// Mode (4,2): N0 and N2, both evaluated by the reader and then discarded (no
// equal-mass branch).
void ecc42Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, eta2 = in.eta2;
    const double w = 1. - 3. * eta;

    // N0
    c->ecc42_0 = 3. / 2.;
    c->ecc42_1 = -3.;
    c->ecc42_2 = -9. / 2.;
    c->ecc42_3 = -3.;
    c->ecc42_4 = 27. / 4.;
    c->ecc42_5 = -3. / 2.;
    c->ecc42_6 = 3. / 4.;
    c->ecc42_7 = 7. / 4.;
    // N2
    c->ecc42_8 = (36. + 18. * eta - 315. * eta2) / (44. * w);
    c->ecc42_9 = (-36. - 18. * eta + 315. * eta2) / (22. * w);
    c->ecc42_10 = (36. + 18. * eta - 315. * eta2) / (44. * w);
    c->ecc42_11 = (414. - 1674. * eta + 981. * eta2) / (44. * w);
    c->ecc42_12 = (-36. - 18. * eta + 315. * eta2) / (11. * w);
    c->ecc42_13 = (-7044. + 28950. * eta - 18225. * eta2) / (440. * w);
    c->ecc42_14 = (-36. - 18. * eta + 315. * eta2) / (44. * w);
    c->ecc42_15 = (-822. + 810. * eta + 2985. * eta2) / (440. * w);
    c->ecc42_16 = (-579. + 2290. * eta - 783. * eta2) / (88. * w);
    c->ecc42_17 = (-36. - 18. * eta + 315. * eta2) / (22. * w);
    c->ecc42_18 = (-1569. + 14280. * eta - 23025. * eta2) / (440. * w);
    c->ecc42_19 = (-1416. + 2680. * eta + 2325. * eta2) / (220. * w);
    c->ecc42_20 = (-36. - 18. * eta + 315. * eta2) / (44. * w);
    c->ecc42_21 = (8361. - 25140. * eta + 1050. * eta2) / (880. * w);
    c->ecc42_22 = (-2757. + 10320. * eta - 3390. * eta2) / (880. * w);
    c->ecc42_23 = (-397. + 1358. * eta - 621. * eta2) / (44. * w);
}

// Mode (4,1): N0 (evaluated by the reader, then discarded) and the additive
// term.
void ecc41Constant(FacWaveformCoefficients *c, const EccInputs &in)
{
    if (!in.equalMass) {
        // N0
        c->ecc41_0 = -6.;
        c->ecc41_1 = 10.;
        c->ecc41_2 = -11.;
        c->ecc41_3 = 12.;
    }
}

void ecc41Spin(FacWaveformCoefficients *c, const EccInputs &in)
{
    const double eta = in.eta, dM = in.dM, chiS = in.chiS, chiA = in.chiA;
    const double w = 1. - 2. * eta;

    if (!in.equalMass) {
        // additive term
        c->ecc41_4 = -15. * eta * chiS / w + 15. * eta * chiA / (dM * w);
        c->ecc41_5 = 25. * eta * chiS / w - 25. * eta * chiA / (dM * w);
        c->ecc41_6 = -55. / 2. * eta * chiS / w + 55. / 2. * eta * chiA / (dM * w);
        c->ecc41_7 = 30. * eta * chiS / w - 30. * eta * chiA / (dM * w);
    } else {
        c->ecc41_4 = 15. / 2. * chiA;
        c->ecc41_5 = -25. / 2. * chiA;
        c->ecc41_6 = 55. / 4. * chiA;
        c->ecc41_7 = -15. * chiA;
    }
}

} // namespace

void FillEccentricBlockConstant(FacWaveformCoefficients *coeffs, double eta, double dM2, bool spinAlignedFiller)
{
    const EccInputs in{eta, eta * eta, 0., dM2 == 0., 0., 0.};
    ecc22Constant(coeffs, in, spinAlignedFiller);
    ecc21Constant(coeffs, in);
    ecc33Constant(coeffs, in);
    ecc32Constant(coeffs, in);
    ecc31Constant(coeffs, in);
    ecc44Constant(coeffs, in);
    ecc43Constant(coeffs, in);
    ecc42Constant(coeffs, in);
    ecc41Constant(coeffs, in);
}

void FillEccentricBlockSpin(FacWaveformCoefficients *coeffs, double eta, double dM, double dM2, double chiS,
                            double chiA)
{
    const EccInputs in{eta, eta * eta, dM, dM2 == 0., chiS, chiA};
    ecc22Spin(coeffs, in);
    ecc21Spin(coeffs, in);
    ecc33Spin(coeffs, in);
    ecc32Spin(coeffs, in);
    ecc31Spin(coeffs, in);
    ecc43Spin(coeffs, in);
    ecc41Spin(coeffs, in);
}
