// The two circular fillers of the factorized-waveform coefficient record: the
// spin-aligned filler (always model version 4) and the precessing filler
// (versions 1, 2, 3, 4 and 451). Both write the modes with l = 2 and l = 3
// here, the modes with l >= 4 in pFactorizedWaveformCoeffsHigh.cpp and
// finally the eccentric block.
//
// Every mode group is written in two steps: the constant part holds the
// fields that depend on the run's constants only (eta, version, the
// higher-mode switch and which filler runs), the spin part the fields that
// depend on the Kerr parameter a or on chiS, chiA (a field mixing both stays
// whole in the spin part; the sign of dM, set by the order of the masses,
// appears in spin terms only).
//
// The signed mass difference dM = sqrt(1 - 4 eta) is negative when m2 > m1;
// every coefficient divided by dM has an equal-mass branch selected by the
// exact test 1 - 4 eta == 0, where the odd-m amplitude terms vanish and the
// additive terms keep only the part that was divided by dM.
#include "pFactorizedWaveform.h"

#include "facEccentricBlock.h"
#include "logMacros.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// Slots of the modes (4,4) to (8,1); defined beside those modes.
void FillFacCoefficientsHighModesConstant(FacWaveformCoefficients *c, double eta, double dM2, bool higherModes,
                                          bool oddPhasesAtEqualMass);
void FillFacCoefficientsHighModesSpin(FacWaveformCoefficients *c, double eta, double dM, double dM2, double a,
                                      double chiS, double chiA, bool higherModes);

namespace {

constexpr double kPi = 3.141592653589793;

struct FillInputs {
    double m1, m2, eta, dM2, a, chiS, chiA;
    int version;          // 1, 2, 3 or 4
    bool higherModes;     // calibrated higher-mode terms (version 451 / hmTerms)
    bool spinAligned;     // which of the two fillers runs
};

// Everything the constant parts read. The masses enter the record only
// through the sign of dM, which appears in spin terms alone.
struct RunConstants {
    double eta, dM2;
    int version;
    bool higherModes;
    bool spinAligned;
};

bool sameBits(const RunConstants &x, const RunConstants &y)
{
    return std::bit_cast<std::uint64_t>(x.eta) == std::bit_cast<std::uint64_t>(y.eta) &&
           std::bit_cast<std::uint64_t>(x.dM2) == std::bit_cast<std::uint64_t>(y.dM2) && x.version == y.version &&
           x.higherModes == y.higherModes && x.spinAligned == y.spinAligned;
}

bool knownVersion(int version)
{
    return version == 1 || version == 2 || version == 3 || version == 4;
}

// Mode (2,2), slots 0-25.
void mode22Constant(FacWaveformCoefficients *c, const RunConstants &in)
{
    const int version = in.version;
    const double eta = in.eta;

    c->delta22vh3 = 7. / 3.;
    if (version != 4)
        c->delta22vh6 = 12.805730054632681;
    c->delta22v8 = 0.;
    c->delta22vh9 = 26.44298575378653;
    c->delta22v5 = -24. * eta;
    if (version != 2 && version != 3)
        c->delta22v6 = 0.;

    c->rho22v2 = -43. / 42. + 55. / 84. * eta;
    c->rho22v6l = -428. / 105.;
    c->rho22v8l = 9202. / 2205.;
    c->rho22v10 = -30.14143102836864;
    c->rho22v10l = 439877. / 55566.;
}

void mode22Spin(FacWaveformCoefficients *c, const FillInputs &in, double dM)
{
    const int version = in.version;
    const double eta = in.eta, eta2 = eta * eta, eta3 = eta2 * eta;
    const double a = in.a, a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    const double chiS = in.chiS, chiA = in.chiA;

    if (version == 4)
        c->delta22vh6 = 12.805730054632681 + (-4. / 3. + 8. / 3. * eta) * chiS - 4. / 3. * dM * chiA;
    if (version == 2) {
        const double g = chiS + dM * chiA / (1. - 2. * eta);
        if (g > 0.)
            c->delta22v6 = -540. * eta * g;
    } else if (version == 3) {
        const double g = chiS + dM * chiA / (1. - 2. * eta);
        const double h = 1. - 1080. * g;
        c->delta22v6 = eta * (h - std::sqrt(8. * (270. * g + 13.5 + 13.5 * g * g) + h * h)) / 4.;
    }

    c->rho22v3 = (-2. / 3. + 2. / 3. * eta) * chiS - 2. / 3. * dM * chiA;
    if (version == 1)
        c->rho22v4 = -20555. / 10584. - 33025. / 21168. * eta + 19583. / 42336. * eta2 + 0.5 * a2;
    else
        c->rho22v4 = -20555. / 10584. - 33025. / 21168. * eta + 19583. / 42336. * eta2 + 0.5 * chiS * chiS +
                     dM * chiS * chiA + 0.5 * dM * dM * chiA * chiA;
    if (version == 4)
        c->rho22v5 = (-34. / 21. + 49. / 18. * eta + 209. / 126. * eta2) * chiS + (-34. / 21. - 19. / 42. * eta) * dM * chiA;
    else
        c->rho22v5 = -34. / 21. * a;
    c->rho22v6 = 12.736034731834051 - 48993925. / 9779616. * eta - 6292061. / 3259872. * eta2 +
                 41. / 192. * eta * kPi * kPi + 10620745. / 39118464. * eta3 + 89. / 252. * a2;
    if (version == 4)
        c->rho22v7 = (18733. / 15876. + 74749. / 5292. * eta - 245717. / 63504. * eta2 + 50803. / 63504. * eta3) * chiS +
                     (18733. / 15876. + 50140. / 3969. * eta + 97865. / 63504. * eta2) * dM * chiA + 1. / 3. * a3;
    else
        c->rho22v7 = 18733. / 15876. * a + 1. / 3. * a3;
    if (version == 1)
        c->rho22v8 = -2.4172313935587004 - 28. / 5. * eta - 588. / 5. * eta2 + 18353. / 21168. * a2 - 1. / 8. * a4;
    else
        c->rho22v8 = -2.4172313935587004 + 18353. / 21168. * a2 - 1. / 8. * a4;
}

// Mode (2,1), slots 26-66 (the calibration slots 62-66 are left to the pipeline).
void mode21Constant(FacWaveformCoefficients *c, const RunConstants &in)
{
    const int version = in.version;
    const bool hm = in.higherModes;
    const double eta = in.eta;

    c->delta21vh3 = 2. / 3.;
    c->delta21vh6 = 3.2014325136581703;
    c->delta21vh7 = 0.;
    c->delta21vh9 = 3.3470398858899832;
    c->delta21v5 = -493. / 42. * eta;
    c->delta21v7 = 0.;

    if (in.dM2 != 0.) {
        c->rho21v1 = 0.;
        if (version != 1) {
            c->rho21v2 = -59. / 56. + 23. / 84. * eta;
            c->rho21v3 = 0.;
        }
        c->rho21v6l = -107. / 105.;
        c->rho21v8 = -1.28235780892213;
        c->rho21v8l = 6313. / 5880.;
        c->rho21v10 = -3.8466571723355227;
        c->rho21v10l = 5029963. / 5927040.;

        if (version == 4) {
            if (!hm) {
                c->f21v4 = 0.;
                c->f21v5 = 0.;
                c->f21v6 = 0.;
            }
            c->f21v7c = 0.;
        }
    }
    if (version == 1)
        c->f21v3 = 0.;
}

void mode21Spin(FacWaveformCoefficients *c, const FillInputs &in, double dM, double a)
{
    const int version = in.version;
    const bool hm = in.higherModes;
    const double eta = in.eta, eta2 = eta * eta;
    const double a2 = a * a, a3 = a2 * a, a4 = a3 * a, a5 = a4 * a, a6 = a5 * a, a7 = a6 * a;
    const double chiS = in.chiS, chiA = in.chiA;
    const double chiS2 = chiS * chiS, chiA2 = chiA * chiA, chiS3 = chiS2 * chiS, chiA3 = chiA2 * chiA;

    if (in.dM2 != 0.) {
        if (version == 1)
            c->rho21v2 = -59. / 56. + 23. / 84. * eta - 9. / 32. * a2;
        if (version == 1)
            c->rho21v3 = 1177. / 672. * a - 27. / 128. * a3;
        c->rho21v4 = -47009. / 56448. - 10993. / 14112. * eta + 617. / 4704. * eta2 - 865. / 1792. * a2 - 405. / 2048. * a4;
        c->rho21v5 = -98635. / 75264. * a + 2031. / 7168. * a3 - 1701. / 8192. * a5;
        c->rho21v6 = 2.9192806270460925 + 9032393. / 1806336. * a2 + 3897. / 16384. * a4 - 15309. / 65536. * a6;
        c->rho21v7 = -3859374457. / 1159065600. * a - 55169. / 16384. * a3 + 18603. / 65536. * a5 - 72171. / 262144. * a7;
        c->rho21v7l = 107. / 140. * a;

        c->f21v1 = -1.5 * chiS - 1.5 * chiA / dM;
        if (version != 1)
            c->f21v3 = (61. / 12. + 79. / 84. * eta) * chiS + (49. + 417. * eta) * chiA / (28. * dM) + 10. / 3. * dM * chiA;
        if (version == 4 && hm) {
            c->f21v4 = (-3. + 0.5 * eta) * chiS2 + (-3. - 2. * eta) * chiA2 + (-12. + 21. * eta) * chiS * chiA / (2. * dM);
            c->f21v5 = (-81. / 16. + 1709. / 1008. * eta + 613. / 1008. * eta2) * chiS +
                       (-5103. + 8797. * eta - 6327. * eta2) * chiA / (1008. * dM) + 0.75 * chiS3 +
                       (9. / 4. - 3. * eta) * chiS * chiA2 + (9. - 24. * eta) * chiS2 * chiA / (4. * dM) +
                       (3. - 12. * eta) * chiA3 / (4. * dM);
            c->f21v6 = (4163. / 252. - 2633. / 1008. * eta + 461. / 1008. * eta2) * chiS2 +
                       (4163. / 252. - 9287. / 1008. * eta - 85. / 112. * eta2) * chiA2 +
                       (4163. - 9816. * eta + 2176. * eta2) * chiS * chiA / (126. * dM);
        }
    } else {
        c->f21v1 = -1.5 * chiA;
        if (version != 1)
            c->f21v3 = (7. / 4. + 417. / 28. * eta) * chiA;
        if (hm) {
            c->f21v4 = (-6. + 21. / 2. * eta) * chiS * chiA;
            c->f21v5 = (-81. / 16. + 8797. / 1008. * eta - 703. / 112. * eta2) * chiA + (9. / 4. - 6. * eta) * chiS2 * chiA +
                       (3. / 4. - 3. * eta) * chiA3;
            c->f21v6 = (4163. / 126. - 1636. / 21. * eta + 1088. / 63. * eta2) * chiS * chiA;
        }
    }
}

// Mode (3,3), slots 67-93.
void mode33Constant(FacWaveformCoefficients *c, const RunConstants &in)
{
    const bool hm = in.higherModes;
    const double eta = in.eta, eta2 = eta * eta, eta3 = eta2 * eta;

    c->delta33vh3 = 13. / 10.;
    c->delta33vh6 = 17.503159070000276;
    c->delta33vh9 = 34.0332585645195;
    c->delta33v5 = -80897. / 2430. * eta;

    if (in.dM2 != 0.) {
        c->rho33v2 = -7. / 6. + 2. / 3. * eta;
        c->rho33v3 = 0.;
        if (hm)
            c->rho33v6 = 14.10891386831863 - 2.9238579082803917 * eta - 274621. / 154440. * eta2 + 12011. / 46332. * eta3;
        c->rho33v6l = -26. / 7.;
        c->rho33v8 = -6.723375314944128;
        c->rho33v8l = 13. / 3.;
        if (hm) {
            c->rho33v10 = -29.568699895427518;
            c->rho33v10l = 87347. / 13860.;
        }
        if (!hm) {
            c->f33v4 = 0.;
            c->f33v5 = 0.;
            c->f33v6 = 0.;
            c->f33vh6 = 0.;
        }
    }
}

void mode33Spin(FacWaveformCoefficients *c, const FillInputs &in, double dM, double a)
{
    const bool hm = in.higherModes;
    const double eta = in.eta, eta2 = eta * eta;
    const double a2 = a * a, a3 = a2 * a;
    const double chiS = in.chiS, chiA = in.chiA;
    const double chiS2 = chiS * chiS, chiA2 = chiA * chiA;

    if (in.dM2 != 0.) {
        c->rho33v4 = -6719. / 3960. - 1861. / 990. * eta + 149. / 330. * eta2 + 0.5 * a2;
        c->rho33v5 = -4. / 3. * a;
        if (!hm)
            c->rho33v6 = 14.10891386831863 + 5. / 36. * a2;
        c->rho33v7 = 5297. / 2970. * a + 1. / 3. * a3;

        c->f33v3 = (-2. + 2.5 * eta) * chiS + (-4. + 19. * eta) * chiA / (2. * dM);
        if (hm) {
            c->f33v4 = 1.5 * chiS2 + (1.5 - 6. * eta) * chiA2 + (3. - 12. * eta) * chiS * chiA / dM;
            c->f33v5 = (2. / 3. + 11. / 20. * eta + 241. / 30. * eta2) * chiS +
                       (40. - 593. * eta + 814. * eta2) * chiA / (60. * dM);
            c->f33v6 = (-7. / 4. - 27. / 2. * eta + 6. * eta2) * chiS2 + (-7. / 4. + 11. / 2. * eta - 12. * eta2) * chiA2 +
                       (-7. - 2. * eta + 88. * eta2) * chiS * chiA / (2. * dM);
            c->f33vh6 = (-81. / 20. + 593. / 108. * eta) * chiS + (-2187. + 7339. * eta) * chiA / (540. * dM);
        }
    } else {
        c->f33v3 = 3. / 8. * chiA;
        if (hm) {
            c->f33v4 = (3. - 12. * eta) * chiS * chiA;
            c->f33v5 = (2. / 3. - 593. / 60. * eta + 407. / 30. * eta2) * chiA;
            c->f33v6 = (-7. / 2. - eta + 44. * eta2) * chiS * chiA;
            c->f33vh6 = (-81. / 20. + 7339. / 540. * eta) * chiA;
        }
    }
}

// Mode (3,2), slots 94-114.
void mode32Constant(FacWaveformCoefficients *c, const RunConstants &in)
{
    const double eta = in.eta, eta2 = eta * eta;
    const double oneMinus3eta = 1. - 3. * eta;

    c->delta32vh3 = (10. + 33. * eta) / (15. * oneMinus3eta);
    c->delta32vh4 = 0.;
    c->delta32vh6 = 7.779181808889012;
    c->delta32vh9 = 10.086595130228012;
    if (in.version == 4)
        c->rho32v2 = (-328. + 1115. * eta - 320. * eta2) / (270. * oneMinus3eta);
    c->rho32v6l = -104. / 63.;
    c->rho32v8 = -3.4527288879001268;
    c->rho32v8l = 17056. / 8505.;
}

void mode32Spin(FacWaveformCoefficients *c, const FillInputs &in, double a)
{
    const double eta = in.eta, eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta;
    const double oneMinus3eta = 1. - 3. * eta, oneMinus3eta2 = oneMinus3eta * oneMinus3eta;
    const double a2 = a * a;
    const double chiS = in.chiS;

    c->rho32v1 = 4. / 3. * eta * chiS / oneMinus3eta;
    if (in.version != 4)
        c->rho32v2 = (-328. + 1115. * eta - 320. * eta2) / (270. * oneMinus3eta) - 4. / 9. * eta2 * a2 / oneMinus3eta2;
    c->rho32v3 = 2. / 9. * a;
    c->rho32v4 = 1. / 3. * a2 +
                 (-1444528. + 8050045. * eta - 4725605. * eta2 - 20338960. * eta3 + 3085640. * eta4) /
                     (1603800. * oneMinus3eta2);
    c->rho32v5 = -2788. / 1215. * a;
    c->rho32v6 = 6.220997955214429 + 488. / 405. * a2;
}

// Mode (3,1), slots 115-136.
void mode31Constant(FacWaveformCoefficients *c, const RunConstants &in)
{
    const double eta = in.eta;
    const bool equalMass = (in.dM2 == 0.);

    if (!equalMass || in.spinAligned) {
        c->delta31vh3 = 13. / 30.;
        c->delta31vh6 = 1.944795452222253;
        c->delta31vh7 = 0.;
        c->delta31vh9 = 1.2604910579451682;
        c->delta31v5 = -17. / 10. * eta;
    }
    if (!equalMass) {
        c->rho31v2 = -13. / 18. - 2. / 9. * eta;
        c->rho31v3 = 0.;
        c->rho31v6l = -26. / 63.;
        c->rho31v8 = 0.5368150316615179;
        c->rho31v8l = 169. / 567.;
    }
}

void mode31Spin(FacWaveformCoefficients *c, const FillInputs &in, double dM, double a)
{
    const double eta = in.eta, eta2 = eta * eta;
    const double a2 = a * a, a3 = a2 * a;
    const double chiS = in.chiS, chiA = in.chiA;
    const bool equalMass = (in.dM2 == 0.);

    if (!equalMass) {
        c->rho31v4 = 101. / 7128. - 1685. / 1782. * eta - 829. / 1782. * eta2 - 5. / 6. * a2;
        c->rho31v5 = 4. / 9. * a;
        c->rho31v6 = 1.9098284139598072 - 49. / 108. * a2;
        c->rho31v7 = -2579. / 5346. * a + 1. / 9. * a3;
        c->f31v3 = (-2. + 13. / 2. * eta) * chiS + (-4. + 11. * eta) * chiA / (2. * dM);
    } else {
        c->f31v3 = -5. / 8. * chiA;
    }
}

// The record as it stands before the spin part: cleared, then every constant
// part written.
struct ConstantTemplate {
    RunConstants run;
    FacWaveformCoefficients record;
    bool valid;
};

void fillConstantParts(FacWaveformCoefficients *c, const RunConstants &run)
{
    std::memset(c, 0, sizeof *c);
    mode22Constant(c, run);
    mode21Constant(c, run);
    mode33Constant(c, run);
    mode32Constant(c, run);
    mode31Constant(c, run);
    FillFacCoefficientsHighModesConstant(c, run.eta, run.dM2, run.higherModes, run.spinAligned);
    FillEccentricBlockConstant(c, run.eta, run.dM2, run.spinAligned);
}

// A run refills the record at every sample and every flux evaluation with the
// same run constants and new spins, alternating between the coefficients with
// and without the calibrated higher-mode terms. So each thread keeps the
// templates of the last two run constants it saw, and a fill copies the
// matching one instead of recomputing the constant fields.
[[gnu::noinline]] const FacWaveformCoefficients &constantTemplate(const RunConstants &run)
{
    thread_local struct {
        ConstantTemplate entry[2];
        int newest;
    } cache;
    ConstantTemplate *t = &cache.entry[cache.newest];
    if (t->valid && sameBits(t->run, run))
        return t->record;
    cache.newest ^= 1;
    t = &cache.entry[cache.newest];
    if (!t->valid || !sameBits(t->run, run)) {
        fillConstantParts(&t->record, run);
        t->run = run;
        t->valid = true;
    }
    return t->record;
}

// Steps common to both fillers once the inputs have been accepted.
void fillRecord(FacWaveformCoefficients *c, const FillInputs &in)
{
    double dM = std::sqrt(in.dM2);
    if (in.m2 > in.m1)
        dM = -dM;
    if (in.dM2 == 0.)
        dM = 0.;

    const RunConstants run{in.eta, in.dM2, in.version, in.higherModes, in.spinAligned};
    std::memcpy(c, &constantTemplate(run), sizeof *c);

    mode22Spin(c, in, dM);
    // With the calibrated higher-mode terms every later mode drops its
    // dependence on the Kerr parameter.
    const double a = in.higherModes ? 0. : in.a;
    mode21Spin(c, in, dM, a);
    mode33Spin(c, in, dM, a);
    mode32Spin(c, in, a);
    mode31Spin(c, in, dM, a);
    FillFacCoefficientsHighModesSpin(c, in.eta, dM, in.dM2, a, in.chiS, in.chiA, in.higherModes);
    FillEccentricBlockSpin(c, in.eta, dM, in.dM2, in.chiS, in.chiA);
}

} // namespace

EOB_EXPORT int VekSimIMREOBCalcSpinFacWaveformCoefficients(FacWaveformCoefficients *coeffs,
                                                           const SpinEOBParams *params, REAL8 a, REAL8 chiS,
                                                           REAL8 chiA)
{
    if (!coeffs || !params)
        return -1;

    const double eta = params->eta;
    double dM2 = 1. - 4. * eta;
    // Round-off just above eta = 1/4 counts as equal masses.
    if (dM2 > -1e-4 && dM2 < 0.)
        dM2 = 0.;
    if (dM2 < 0.) {
        LOG_CRIT("dM2 = %.16f < -1e-4 this isn't allowed!", dM2);
        return -1;
    }

    const FillInputs in{params->m1, params->m2, eta, dM2, a, chiS, chiA, 4, params->hmTerms != 0, true};
    fillRecord(coeffs, in);
    return 0;
}

EOB_EXPORT int VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(FacWaveformCoefficients *coeffs, REAL8 m1, REAL8 m2,
                                                               REAL8 eta, REAL8 a, REAL8 chiS, REAL8 chiA,
                                                               INT4 version)
{
    if (!coeffs)
        return -1;

    bool higherModes = false;
    if (version == 451) {
        higherModes = true;
        version = 4;
    }

    const double dM2 = 1. - 4. * eta;
    if (dM2 < 0.) {
        LOG_CRIT("dM2 = %.16e, eta = %.16e seems to be > 0.25 - this isn't allowed!", dM2, eta);
        return -1;
    }
    // The version is checked before anything is written, so that a refused
    // call leaves the caller's record as it was.
    if (!knownVersion(version)) {
        LOG_CRIT("wrong SpinAlignedEOBversion value, must be 1, 2 or 3!");
        return -1;
    }

    const FillInputs in{m1, m2, eta, dM2, a, chiS, chiA, version, higherModes, false};
    fillRecord(coeffs, in);
    return 0;
}
