// Numerical partial derivatives of H/eta and the spin-aligned orbital
// frequency: units of the state, agreement of the aligned and precessing
// routines, and the failure value on every failure path.
#include <gtest/gtest.h>

#include "hamTestSupport.h"
#include "hamiltonian/pHamiltonianInternal.h"
#include "myLog.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace hamtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A state of 14 entries (x, p, S1, S2 in solar-mass^2 units, two phases).
struct State {
    double v[14];
};

State stateOf(const SpinEOBParams *p, const Vec3 &x, const Vec3 &pT)
{
    const double M2 = (p->m1 + p->m2) * (p->m1 + p->m2);
    State s{};
    for (int i = 0; i < 3; ++i) {
        s.v[i] = x[i];
        s.v[3 + i] = pT[i];
        s.v[6 + i] = p->s1Vec->data[i] * M2;
        s.v[9 + i] = p->s2Vec->data[i] * M2;
    }
    s.v[12] = 0.4;
    s.v[13] = -1.2;
    return s;
}

class DerivativeFailures : public testing::Test {
protected:
    void SetUp() override { LOG_SetPrintDebugLogFlag(1); }
    void TearDown() override
    {
        LOG_SetPrintDebugLogFlag(0);
        set_DebugFlag(0);
        CheckMemoryLeak();
    }
};

} // namespace

TEST(HamiltonianDerivatives, AlignedAndPrecessingRoutinesAgreeOnAnAlignedBinary)
{
    const Params p = binary(25.0, 10.0, {0, 0, 0.6}, {0, 0, -0.3});
    const State s = stateOf(p.get(), {11.0, 0, 0}, {-0.01, 0.31, 0});
    for (int idx : {0, 3, 4, 5}) {
        const double aligned = VekSpinHcapNumDerivWRTParam(idx, s.v, p.get());
        const double prec = VekSpinPrecHcapNumDerivWRTParam(idx, s.v, p.get());
        EXPECT_NEAR(prec, aligned, 1e-8 * (1 + std::fabs(aligned))) << idx;
        p->hamCoeffs->updateCoeffs = 0;
    }
    // Hamilton's equation: the orbital frequency is dH/dp_phi.
    const double polar[4] = {11.0, 0.0, -0.01, 0.31 * 11.0};
    EXPECT_NEAR(VekSimIMRSpinAlignedEOBCalcOmega(polar, p.get(), 1e-4),
                VekSpinHcapNumDerivWRTParam(4, s.v, p.get()) / 11.0, 1e-9);
}

TEST(HamiltonianDerivatives, SpinDerivativesAreInTheUnitsOfTheState)
{
    // The precessing routine takes the spins in solar-mass^2 and differentiates
    // with respect to the spins in units of M^2 (its steps are scaled to them);
    // the aligned routine differentiates in the units of its state.
    const double m1 = 20.0, m2 = 8.0, M2 = (m1 + m2) * (m1 + m2);
    const Params p = binary(m1, m2, {0.2, -0.4, 0.5}, {0.3, 0.1, -0.6});
    const Vec3 x{10.0, 1.5, -0.5}, pT{-0.02, 0.33, 0.03};
    const State s = stateOf(p.get(), x, pT);
    for (int idx : {7, 11}) {
        const double num = VekSpinPrecHcapNumDerivWRTParam(idx, s.v, p.get());
        ASSERT_EQ(p->hamCoeffs->updateCoeffs, 1);
        // Five-point difference in M^2 units with the refresh on.
        auto H = [&](double dS) {
            Vec3 S1 = spin1(p.get()), S2 = spin2(p.get());
            (idx < 9 ? S1 : S2)[(idx - 6) % 3] += dS;
            return precessingH(p.get(), x, pT, S1, S2, 1, p->hamCoeffs) / p->eta;
        };
        const double h = 1e-4;
        const double byHand = (-H(2 * h) + 8 * H(h) - 8 * H(-h) + H(-2 * h)) / (12 * h);
        EXPECT_NEAR(num, byHand, 1e-6 * (1 + std::fabs(byHand))) << idx;
    }
    // The aligned routine varies S1 with the step 0.001 m1^2 in the same units.
    const Params al = binary(m1, m2, {0, 0, 0.5}, {0, 0, -0.6});
    const State sa = stateOf(al.get(), {10.0, 0, 0}, {0, 0.33, 0});
    const double dS1z = VekSpinHcapNumDerivWRTParam(8, sa.v, al.get());
    auto Hal = [&](double dS) {
        State t = sa;
        t.v[8] += dS;
        Vec3 S1{t.v[6] / M2, t.v[7] / M2, t.v[8] / M2}, S2{t.v[9] / M2, t.v[10] / M2, t.v[11] / M2};
        Vec3 sK{}, sS{};
        REAL8Vector s1v{3, S1.data()}, s2v{3, S2.data()}, sKv{3, sK.data()}, sSv{3, sS.data()};
        EOBCalculateSigmaKerr(&sKv, &s1v, &s2v);
        EOBCalculateSigmaStar(&sSv, m1, m2, &s1v, &s2v);
        Vec3 xs{10.0, 0, 0}, ps{0, 0.33, 0};
        REAL8Vector xv{3, xs.data()}, pv{3, ps.data()};
        return EOBHamiltonian(al->eta, &xv, &pv, &s1v, &s2v, &sKv, &sSv, 1, al->hamCoeffs) / al->eta;
    };
    const double h = 0.05;
    EXPECT_NEAR(dS1z, (-Hal(2 * h) + 8 * Hal(h) - 8 * Hal(-h) + Hal(-2 * h)) / (12 * h), 1e-7);
}

TEST(HamiltonianDerivatives, TheRecordIsLeftAsItWasExceptTheRefreshSwitch)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.4}, {0, 0, 0.1});
    const State s = stateOf(p.get(), {9.0, 0, 0}, {0, 0.34, 0});
    const State before = s;
    const HamiltonianCoeffs coeffs = *p->hamCoeffs;
    VekSpinHcapNumDerivWRTParam(0, s.v, p.get());
    const double polar[4] = {9.0, 0.0, 0.05, 3.1};
    VekSimIMRSpinAlignedEOBNonKeplerCoeff(polar, p.get());
    EXPECT_EQ(std::memcmp(&coeffs, p->hamCoeffs, sizeof coeffs), 0);
    EXPECT_EQ(p->tortoise, 1);
    VekSpinPrecHcapNumDerivWRTParam(3, s.v, p.get());
    EXPECT_EQ(p->hamCoeffs->updateCoeffs, 1);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

TEST(HamiltonianDerivatives, NonKeplerianCoefficientIgnoresTheRadialMomentum)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.4}, {0, 0, 0.1});
    const double a[4] = {9.0, 0.0, 0.05, 3.1}, b[4] = {9.0, 2.0, -0.3, 3.1};
    const double K = VekSimIMRSpinAlignedEOBNonKeplerCoeff(a, p.get());
    EXPECT_EQ(VekSimIMRSpinAlignedEOBNonKeplerCoeff(b, p.get()), K);
    // Off a circular orbit the coefficient is no longer 1 but stays close.
    EXPECT_NEAR(K, 1.0, 0.3);
}

TEST(HamiltonianDerivatives, RememberedNonKeplerianCoefficientsAreTheComputedOnesBitForBit)
{
    // Circular (r, p_phi) pairs asked for twice over, then again after a
    // change of the record's spin-orbit coefficient and of its tortoise flag,
    // with and without the memo: every coefficient bit for bit the same.
    auto run = [](bool memo) {
        const Params p = binary(12.0, 8.0, {0, 0, 0.5}, {0, 0, -0.3});
        std::vector<double> out;
        std::optional<eob::AlignedNonKeplerMemo> m;
        if (memo)
            m.emplace();
        for (int pass = 0; pass < 4; ++pass) {
            if (pass == 2)
                p->hamCoeffs->dSO *= 1.1;
            if (pass == 3)
                p->tortoise = 0;
            for (double r : {20.0, 9.0, 6.0, 9.0}) {
                const double polar[4] = {r, 0.4, -0.01, kerrCircularAngularMomentum(r, 0.3)};
                out.push_back(VekSimIMRSpinAlignedEOBNonKeplerCoeff(polar, p.get()));
            }
        }
        return out;
    };
    const std::vector<double> plain = run(false), remembered = run(true);
    ASSERT_EQ(plain.size(), remembered.size());
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_GT(plain[k], 0.9) << k;
        EXPECT_EQ(std::memcmp(&plain[k], &remembered[k], sizeof(double)), 0) << k;
    }
    EXPECT_NE(plain[0], plain[8]) << "the changed coefficient changes K";
    EXPECT_EQ(eob::AlignedNonKeplerMemo::active(), nullptr);
}

TEST_F(DerivativeFailures, IndicesOutsideTheStateAreRefused)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.4}, {0, 0, 0.1});
    const State s = stateOf(p.get(), {9.0, 0, 0}, {0, 0.34, 0});
    for (int idx : {12, 13, -1}) {
        CaptureStderr();
        EXPECT_TRUE(IsREAL8FailNaN(VekSpinHcapNumDerivWRTParam(idx, s.v, p.get()))) << idx;
        EXPECT_NE(GetCapturedStderr().find("Requested partial derivative is not availabble"), std::string::npos);
    }
    p->hamCoeffs->updateCoeffs = 0;
    for (int idx : {12, -1}) {
        CaptureStderr();
        EXPECT_TRUE(IsREAL8FailNaN(VekSpinPrecHcapNumDerivWRTParam(idx, s.v, p.get()))) << idx;
        EXPECT_NE(GetCapturedStderr().find("Requested partial derivative is not availabble"), std::string::npos);
        EXPECT_EQ(p->hamCoeffs->updateCoeffs, 1) << "set before the index is examined";
    }
}

TEST_F(DerivativeFailures, AFailingHamiltonianGivesTheFailureValue)
{
    const Params p = binary(3.0, 1.0, {0.2, 0, 0.4}, {0, 0.1, 0.1});
    State s = stateOf(p.get(), {9.0, 0, 0}, {0, 0.34, 0});

    // The precessing Hamiltonian fails while the debug switch is on.
    set_DebugFlag(1);
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(VekSpinPrecHcapNumDerivWRTParam(0, s.v, p.get())));
    GetCapturedStderr();
    set_DebugFlag(0);

    // A NaN Kerr parameter is caught by the precessing adapter.
    State bad = s;
    bad.v[7] = NAN;
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(VekSpinPrecHcapNumDerivWRTParam(4, bad.v, p.get())));
    EXPECT_NE(GetCapturedStderr().find("a = nan  \n"), std::string::npos);

    // The aligned Hamiltonians have no failure value of their own: a NaN
    // state gives a NaN Hamiltonian, which the derivatives report as failure.
    s.v[0] = NAN;
    EXPECT_TRUE(IsREAL8FailNaN(VekSpinHcapNumDerivWRTParam(3, s.v, p.get())));
    const double polar[4] = {NAN, 0.0, 0.0, 3.0};
    EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinAlignedEOBCalcOmega(polar, p.get(), 1e-4)));
    EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinAlignedEOBNonKeplerCoeff(polar, p.get())));
    // Inside the horizon the potentials turn negative: NaN, hence failure.
    const double inside[4] = {0.8, 0.0, 0.0, 1.0};
    EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinAlignedEOBCalcOmega(inside, p.get(), 1e-4)));
}
