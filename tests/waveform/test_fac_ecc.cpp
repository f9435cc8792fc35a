// Eccentric block of the factorized-waveform coefficient record, as written by
// the spin-aligned and precessing fillers and by the eccentric-precessing
// filler that sees the spin components in the orbital plane.
#include "waveform/newFactorizedWaveformPrec.h"
#include "waveform/pFactorizedWaveform.h"

#include "myLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Slots = std::array<double, FAC_WAVEFORM_NUM_SLOTS>;

#define SLOT(name) (offsetof(FacWaveformCoefficients, name) / sizeof(double))

constexpr size_t kBlockFirst = SLOT(ecc22_0);
constexpr size_t kBlockLast = SLOT(ecc41_7);

Slots slotsOf(const FacWaveformCoefficients &c)
{
    Slots s;
    std::memcpy(s.data(), &c, sizeof c);
    return s;
}

// Azimuthal number of the mode that owns an eccentric entry.
int modeM(size_t slot)
{
    const struct {
        size_t first, last;
        int m;
    } modes[] = {{SLOT(ecc22_0), SLOT(ecc22_39), 2}, {SLOT(ecc21_0), SLOT(ecc21_12), 1},
                 {SLOT(ecc33_0), SLOT(ecc33_27), 3}, {SLOT(ecc32_0), SLOT(ecc32_9), 2},
                 {SLOT(ecc31_0), SLOT(ecc31_21), 1}, {SLOT(ecc44_0), SLOT(ecc44_27), 4},
                 {SLOT(ecc43_0), SLOT(ecc43_7), 3},  {SLOT(ecc42_0), SLOT(ecc42_23), 2},
                 {SLOT(ecc41_0), SLOT(ecc41_7), 1}};
    for (const auto &md : modes)
        if (slot >= md.first && slot <= md.last)
            return md.m;
    ADD_FAILURE() << "slot " << slot << " is outside the eccentric block";
    return 0;
}

// Projections of (chi1 +- chi2)/2 on the orbital frame (n, lambda, L_N).
struct FrameSpins {
    double chiS_r, chiS_lam, chiS_LN, chiA_r, chiA_lam, chiA_LN;
};

constexpr FrameSpins kGenericFrame{0.21, -0.33, 0.47, -0.12, 0.28, -0.39};

Slots precessing(double m1, double m2, double eta, double chiS, double chiA, int version = 451, double a = 0.4)
{
    FacWaveformCoefficients c{};
    EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&c, m1, m2, eta, a, chiS, chiA, version), 0);
    return slotsOf(c);
}

Slots spinAligned(double m1, double m2, double eta, double chiS, double chiA, int hmTerms = 0, double a = 0.4)
{
    SpinEOBParams params{};
    params.m1 = m1;
    params.m2 = m2;
    params.eta = eta;
    params.hmTerms = hmTerms;
    FacWaveformCoefficients c{};
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(&c, &params, a, chiS, chiA), 0);
    return slotsOf(c);
}

Slots eccPrec(double m1, double m2, double eta, double chiS, double chiA, const FrameSpins &f, int version = 451,
              double a = 0.4)
{
    FacWaveformCoefficients c{};
    EXPECT_EQ(EccPrec_CalcSpinPrecFacWaveformCoefficients(&c, m1, m2, eta, a, chiS, chiA, f.chiS_r, f.chiS_lam,
                                                          f.chiS_LN, f.chiA_r, f.chiA_lam, f.chiA_LN, version),
              0);
    return slotsOf(c);
}

// The 41 entries that the orbital-frame filler rebuilds from the projections.
const std::set<size_t> &frameEntries()
{
    static const std::set<size_t> s{
        SLOT(ecc22_5),  SLOT(ecc22_14), SLOT(ecc22_15), SLOT(ecc22_16), SLOT(ecc22_17), SLOT(ecc22_18),
        SLOT(ecc22_20), SLOT(ecc22_21), SLOT(ecc22_22), SLOT(ecc22_23), SLOT(ecc22_24), SLOT(ecc22_25),
        SLOT(ecc22_26), SLOT(ecc22_27), SLOT(ecc21_1),  SLOT(ecc21_4),  SLOT(ecc21_6),  SLOT(ecc21_7),
        SLOT(ecc21_8),  SLOT(ecc21_9),  SLOT(ecc21_10), SLOT(ecc21_11), SLOT(ecc21_12), SLOT(ecc33_15),
        SLOT(ecc33_19), SLOT(ecc33_20), SLOT(ecc33_21), SLOT(ecc33_22), SLOT(ecc33_23), SLOT(ecc33_24),
        SLOT(ecc33_25), SLOT(ecc33_26), SLOT(ecc33_27), SLOT(ecc44_16), SLOT(ecc44_17), SLOT(ecc44_20),
        SLOT(ecc44_21), SLOT(ecc44_24), SLOT(ecc44_25), SLOT(ecc44_26), SLOT(ecc44_27)};
    return s;
}

// Entries for which the aligned-spin fillers have no coefficient.
const std::set<size_t> &alignedZeroEntries()
{
    static const std::set<size_t> s{
        SLOT(ecc22_5),  SLOT(ecc22_11), SLOT(ecc22_16), SLOT(ecc22_17), SLOT(ecc22_18), SLOT(ecc22_19),
        SLOT(ecc22_21), SLOT(ecc22_23), SLOT(ecc22_24), SLOT(ecc22_27), SLOT(ecc21_4),  SLOT(ecc21_7),
        SLOT(ecc21_12), SLOT(ecc33_15), SLOT(ecc33_19), SLOT(ecc33_24), SLOT(ecc33_25), SLOT(ecc33_26),
        SLOT(ecc33_27), SLOT(ecc44_17), SLOT(ecc44_21), SLOT(ecc44_25), SLOT(ecc44_27)};
    return s;
}

// Non-spinning series entries of the odd-m modes, which vanish at equal
// masses together with the Newtonian factor dM.
bool oddMSeriesEntry(size_t i)
{
    return (i >= SLOT(ecc21_0) && i <= SLOT(ecc21_7) && i != SLOT(ecc21_1)) ||
           (i >= SLOT(ecc33_0) && i <= SLOT(ecc33_19)) || (i >= SLOT(ecc31_0) && i <= SLOT(ecc31_17)) ||
           (i >= SLOT(ecc43_0) && i <= SLOT(ecc43_3)) || (i >= SLOT(ecc41_0) && i <= SLOT(ecc41_3));
}

} // namespace

// On a Newtonian circular orbit (x = rdot sqrt(r) = 0, y = r^(3/2) omega = 1)
// every leading eccentric series is 1, so the eccentric mode reduces to the
// circular one; for (2,2) the whole leading series is the Newtonian
// quadrupole (1 + (y + i x)^2) / 2 of an eccentric orbit.
TEST(EccentricBlock, LeadingSeriesReduceToNewtonianModes)
{
    for (auto [m1, m2, eta] : {std::tuple{2.0, 1.0, 2.0 / 9.0}, {5.0, 1.0, 5.0 / 36.0}, {1.0, 3.0, 3.0 / 16.0}}) {
        for (const Slots &s : {precessing(m1, m2, eta, 0.3, -0.2), spinAligned(m1, m2, eta, 0.3, -0.2),
                               eccPrec(m1, m2, eta, 0.3, -0.2, kGenericFrame)}) {
            EXPECT_EQ(s[SLOT(ecc22_0)] + s[SLOT(ecc22_1)], 1.0);
            EXPECT_EQ(s[SLOT(ecc21_0)], 1.0);
            EXPECT_NEAR(s[SLOT(ecc33_4)] + s[SLOT(ecc33_5)], 1.0, 1e-15);
            EXPECT_EQ(s[SLOT(ecc32_1)], 1.0);
            EXPECT_EQ(s[SLOT(ecc31_4)] + s[SLOT(ecc31_5)], 1.0);
            EXPECT_EQ(s[SLOT(ecc44_6)] + s[SLOT(ecc44_7)] + s[SLOT(ecc44_8)], 1.0);
            EXPECT_NEAR(s[SLOT(ecc43_2)] + s[SLOT(ecc43_3)], 1.0, 1e-15);
            EXPECT_EQ(s[SLOT(ecc42_5)] + s[SLOT(ecc42_6)] + s[SLOT(ecc42_7)], 1.0);
            EXPECT_EQ(s[SLOT(ecc41_2)] + s[SLOT(ecc41_3)], 1.0);

            for (auto [x, y] : {std::pair{0.3, 0.9}, {-0.5, 1.2}, {0.1, 0.4}}) {
                const std::complex<double> I(0.0, 1.0);
                const std::complex<double> n0 = s[SLOT(ecc22_0)] + s[SLOT(ecc22_1)] * y * y +
                                                s[SLOT(ecc22_2)] * x * x + I * s[SLOT(ecc22_3)] * x * y;
                const std::complex<double> quadrupole = (1.0 + (y + I * x) * (y + I * x)) / 2.0;
                EXPECT_NEAR(std::abs(n0 - quadrupole), 0.0, 1e-15) << x << " " << y;
            }
        }
    }
}

// Outside the eccentric block nothing but the circular slots is written, and
// inside it the entries without a coefficient stay exactly 0; at equal masses
// the non-spinning series of the odd-m modes vanish too. Every other entry is
// non-zero for a generic binary, so the written set is exactly the model's.
TEST(EccentricBlock, FilledOnlyWhereTheModelHasCoefficients)
{
    for (bool equal : {false, true}) {
        const double m1 = equal ? 1.0 : 3.0, m2 = 1.0, eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
        for (int filler = 0; filler < 2; ++filler) {
            const Slots s = filler == 0 ? precessing(m1, m2, eta, 0.3, -0.2, 4) : spinAligned(m1, m2, eta, 0.3, -0.2);
            for (size_t i = kBlockFirst; i <= kBlockLast; ++i) {
                const bool zero = alignedZeroEntries().count(i) || (equal && oddMSeriesEntry(i)) ||
                                  (filler == 1 && i == SLOT(ecc22_8));
                if (zero) {
                    EXPECT_EQ(s[i], 0.0) << "slot " << i << " equal " << equal << " filler " << filler;
                } else {
                    EXPECT_NE(s[i], 0.0) << "slot " << i << " equal " << equal << " filler " << filler;
                }
            }
        }
    }
}

// The eccentric block depends on eta, dM, chiS and chiA only: the same in
// every model version and with the higher-mode terms; the spin-aligned
// filler differs only by leaving ecc22_8 at 0.
TEST(EccentricBlock, IndependentOfVersionAndKerrParameter)
{
    const double m1 = 4.0, m2 = 1.0, eta = 4.0 / 25.0;
    const Slots ref = precessing(m1, m2, eta, 0.3, -0.2, 4, 0.4);
    for (auto [version, a] : {std::pair{1, 0.4}, {2, 0.4}, {3, 0.4}, {451, 0.4}, {4, -0.7}, {451, 0.0}}) {
        const Slots s = precessing(m1, m2, eta, 0.3, -0.2, version, a);
        for (size_t i = kBlockFirst; i <= kBlockLast; ++i)
            EXPECT_EQ(s[i], ref[i]) << "slot " << i << " version " << version;
    }
    for (int hm : {0, 1}) {
        const Slots s = spinAligned(m1, m2, eta, 0.3, -0.2, hm, 0.9);
        for (size_t i = kBlockFirst; i <= kBlockLast; ++i) {
            if (i == SLOT(ecc22_8)) {
                EXPECT_EQ(s[i], 0.0);
            } else {
                EXPECT_EQ(s[i], ref[i]) << "slot " << i;
            }
        }
    }
    EXPECT_NEAR(ref[SLOT(ecc22_8)], 25.0 / 42.0 - 16.0 / 7.0 * eta, 1e-15);
}

// Each equal-mass value is the limit eta -> 1/4 of the general formula, times
// dM for the odd-m modes (whose Newtonian factor carries dM). The limit is
// taken by Richardson extrapolation in dM = d and 2d, eta = (1 - dM^2)/4.
TEST(EccentricBlock, EqualMassBranchesAreLimitsOfTheGeneralFormulas)
{
    const double chiS = 0.35, chiA = -0.25;
    const FrameSpins f = kGenericFrame;
    const double d = 1e-4;
    auto etaOf = [](double dM) { return 0.25 * (1.0 - dM * dM); };

    struct Filler {
        const char *name;
        Slots (*fill)(double, double, double, double, double, const FrameSpins &);
    };
    const Filler fillers[] = {
        {"precessing", [](double m1, double m2, double eta, double s, double a, const FrameSpins &) {
             return precessing(m1, m2, eta, s, a);
         }},
        {"spin-aligned", [](double m1, double m2, double eta, double s, double a, const FrameSpins &) {
             return spinAligned(m1, m2, eta, s, a);
         }},
        {"orbital-frame", [](double m1, double m2, double eta, double s, double a, const FrameSpins &fr) {
             return eccPrec(m1, m2, eta, s, a, fr);
         }},
    };
    for (const Filler &fl : fillers) {
        const Slots eq = fl.fill(1.0, 1.0, 0.25, chiS, chiA, f);
        const Slots s1 = fl.fill(2.0, 1.0, etaOf(d), chiS, chiA, f);
        const Slots s2 = fl.fill(2.0, 1.0, etaOf(2.0 * d), chiS, chiA, f);
        const double dM1 = std::sqrt(1.0 - 4.0 * etaOf(d)), dM2 = std::sqrt(1.0 - 4.0 * etaOf(2.0 * d));
        for (size_t i = kBlockFirst; i <= kBlockLast; ++i) {
            const bool odd = modeM(i) % 2 != 0;
            const double g1 = odd ? dM1 * s1[i] : s1[i];
            const double g2 = odd ? dM2 * s2[i] : s2[i];
            const double limit = 2.0 * g1 - g2;
            EXPECT_TRUE(std::isfinite(eq[i])) << fl.name << " slot " << i;
            EXPECT_NEAR(eq[i], limit, 1e-6 * (1.0 + std::abs(limit))) << fl.name << " slot " << i;
        }
    }
}

// Exchanging the two bodies turns the binary by pi in its orbital plane: dM and
// chiA change sign, n and lambda flip, L_N stays. The even-m modes are
// unchanged by that rotation; the odd-m modes change sign through their
// Newtonian factor dM alone, so their residual coefficients are unchanged as
// well.
TEST(EccentricBlock, ExchangingTheBodiesLeavesTheCoefficientsUnchanged)
{
    const double chiS = 0.3, chiA = -0.2;
    for (double q : {1.5, 4.0}) {
        const double eta = q / ((1.0 + q) * (1.0 + q));
        const Slots p = precessing(q, 1.0, eta, chiS, chiA);
        const Slots pSwap = precessing(1.0, q, eta, chiS, -chiA);
        const Slots sa = spinAligned(q, 1.0, eta, chiS, chiA);
        const Slots saSwap = spinAligned(1.0, q, eta, chiS, -chiA);
        const FrameSpins f = kGenericFrame;
        const FrameSpins fSwap{-f.chiS_r, -f.chiS_lam, f.chiS_LN, f.chiA_r, f.chiA_lam, -f.chiA_LN};
        const Slots e = eccPrec(q, 1.0, eta, chiS, chiA, f);
        const Slots eSwap = eccPrec(1.0, q, eta, chiS, -chiA, fSwap);
        for (size_t i = kBlockFirst; i <= kBlockLast; ++i) {
            EXPECT_EQ(p[i], pSwap[i]) << "slot " << i;
            EXPECT_EQ(sa[i], saSwap[i]) << "slot " << i;
            // In the N4 constants and the x^2, y^2 terms of (2,2) the model
            // squares chiS_lam together with chiA_LN, a pairing that is not
            // invariant under the rotation.
            if (i == SLOT(ecc22_20) || i == SLOT(ecc22_22) || i == SLOT(ecc22_26))
                continue;
            EXPECT_NEAR(e[i], eSwap[i], 1e-15 * (1.0 + std::abs(e[i]))) << "slot " << i;
        }
        // With no in-plane part of chiS the pairing does not matter.
        const FrameSpins g{0.0, 0.0, f.chiS_LN, f.chiA_r, f.chiA_lam, f.chiA_LN};
        const FrameSpins gSwap{0.0, 0.0, f.chiS_LN, f.chiA_r, f.chiA_lam, -f.chiA_LN};
        const Slots h = eccPrec(q, 1.0, eta, chiS, chiA, g);
        const Slots hSwap = eccPrec(1.0, q, eta, chiS, -chiA, gSwap);
        for (size_t i : {SLOT(ecc22_20), SLOT(ecc22_22), SLOT(ecc22_26)})
            EXPECT_NEAR(h[i], hSwap[i], 1e-15) << "slot " << i;
    }
}

// The orbital-frame filler writes every slot as the precessing filler does,
// bit for bit, except the 41 entries that carry the frame projections.
TEST(OrbitalFrameFiller, AgreesWithPrecessingFillerOutsideTheFrameEntries)
{
    for (auto [m1, m2] : {std::pair{3.0, 1.0}, {1.0, 2.5}, {1.0, 1.0}}) {
        const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
        for (int version : {1, 2, 3, 4, 451}) {
            const Slots p = precessing(m1, m2, eta, 0.3, -0.2, version);
            const Slots e = eccPrec(m1, m2, eta, 0.3, -0.2, kGenericFrame, version);
            for (size_t i = 0; i < FAC_WAVEFORM_NUM_SLOTS; ++i)
                if (!frameEntries().count(i)) {
                    EXPECT_EQ(e[i], p[i]) << "slot " << i << " version " << version;
                }
        }
    }
}

// Spins along L_N (no in-plane projections, chiS_LN = chiS, chiA_LN = chiA):
// the frame entries go back to the aligned-spin values, except those whose
// spin terms the orbital-frame model itself revises.
TEST(OrbitalFrameFiller, AlignedSpinsGiveTheAlignedEntries)
{
    const std::set<size_t> revised{SLOT(ecc22_14), SLOT(ecc22_16), SLOT(ecc22_17), SLOT(ecc22_18),
                                   SLOT(ecc22_20), SLOT(ecc22_22), SLOT(ecc22_26), SLOT(ecc21_9),
                                   SLOT(ecc33_20), SLOT(ecc33_21), SLOT(ecc33_24), SLOT(ecc33_25),
                                   SLOT(ecc33_26), SLOT(ecc33_27)};
    const double chiS = 0.3, chiA = -0.2;
    for (auto [m1, m2] : {std::pair{3.0, 1.0}, {1.0, 2.5}, {1.0, 1.0}}) {
        const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
        const Slots p = precessing(m1, m2, eta, chiS, chiA);
        const Slots e = eccPrec(m1, m2, eta, chiS, chiA, FrameSpins{0.0, 0.0, chiS, 0.0, 0.0, chiA});
        for (size_t i : frameEntries()) {
            if (revised.count(i))
                continue;
            EXPECT_NEAR(e[i], p[i], 1e-14 * (1.0 + std::abs(p[i]))) << "slot " << i << " m1 " << m1;
        }
        // Without any spin the revised entries agree as well.
        const Slots p0 = precessing(m1, m2, eta, 0.0, 0.0);
        const Slots e0 = eccPrec(m1, m2, eta, 0.0, 0.0, FrameSpins{});
        for (size_t i : frameEntries())
            EXPECT_NEAR(e0[i], p0[i], 1e-14 * (1.0 + std::abs(p0[i]))) << "slot " << i << " m1 " << m1;
    }
}

// A refused call leaves the caller's record exactly as it was, and says why.
TEST(OrbitalFrameFiller, RefusedCallLeavesTheRecordUntouched)
{
    FacWaveformCoefficients c;
    double *raw = reinterpret_cast<double *>(&c);
    for (size_t i = 0; i < FAC_WAVEFORM_NUM_SLOTS; ++i)
        raw[i] = 1.0 + 0.5 * static_cast<double>(i);
    const Slots before = slotsOf(c);
    const FrameSpins f = kGenericFrame;
    auto call = [&](double eta, int version) {
        return EccPrec_CalcSpinPrecFacWaveformCoefficients(&c, 1.0, 1.0, eta, 0.4, 0.3, -0.2, f.chiS_r, f.chiS_lam,
                                                           f.chiS_LN, f.chiA_r, f.chiA_lam, f.chiA_LN, version);
    };

    LOG_SetPrintDebugLogFlag(1);
    for (auto [eta, version, message] :
         {std::tuple{0.2500001, 451, "eta seems to be > 0.25 - this isn't allowed!"},
          {0.2, 7, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
          {0.2, 0, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
          {0.2, 450, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"}}) {
        CaptureStderr();
        EXPECT_EQ(call(eta, version), -1);
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(std::memcmp(before.data(), &c, sizeof c), 0) << "eta " << eta << " version " << version;
    }
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_EQ(EccPrec_CalcSpinPrecFacWaveformCoefficients(nullptr, 1.0, 1.0, 0.25, 0.4, 0.3, -0.2, 0, 0, 0, 0, 0, 0,
                                                          451),
              -1);
}

// A successful fill depends on its inputs alone: an earlier record, calibration
// slots included, leaves no trace.
TEST(OrbitalFrameFiller, FillClearsEarlierValues)
{
    FacWaveformCoefficients c;
    double *raw = reinterpret_cast<double *>(&c);
    for (size_t i = 0; i < FAC_WAVEFORM_NUM_SLOTS; ++i)
        raw[i] = -3.0;
    const FrameSpins f = kGenericFrame;
    ASSERT_EQ(EccPrec_CalcSpinPrecFacWaveformCoefficients(&c, 1.0, 1.0, 0.25, 0.4, 0.3, -0.2, f.chiS_r, f.chiS_lam,
                                                          f.chiS_LN, f.chiA_r, f.chiA_lam, f.chiA_LN, 451),
              0);
    const Slots fresh = eccPrec(1.0, 1.0, 0.25, 0.3, -0.2, f);
    EXPECT_EQ(std::memcmp(fresh.data(), &c, sizeof c), 0);
    EXPECT_EQ(c.f21v7c, 0.0);
    EXPECT_EQ(c.f21calE, 0.0);
    EXPECT_EQ(c.f55v5c, 0.0);
}
