// Hamiltonian coefficients: the calibration fits, the logarithmic expansion
// of the radial potential derived from K, host overrides, the fast aligned
// set and the mass-ratio-only constants.
#include <gtest/gtest.h>

#include "hamTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

HamiltonianCoeffs fitted(double eta, double a, double chi, const HyperParams *hp = nullptr)
{
    HamiltonianCoeffs c{};
    EXPECT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&c, eta, a, chi, 4, hp), 0);
    return c;
}

// Delta_t / r^2 = 1 - 2u + a^2 u^2 + 2 eta u^3 + O(u^4) whatever K is.
double deltaTRemainder(const HamiltonianCoeffs &c, double r, double eta, double a)
{
    const double u = 1.0 / r;
    return VekSimIMRSpinEOBHamiltonianDeltaT(&c, r, eta, a) / (r * r) -
           (1.0 - 2.0 * u + a * a * u * u + 2.0 * eta * u * u * u);
}

} // namespace

TEST(HamiltonianFits, SpotValuesFromTheFitTable)
{
    // Values summed by hand from the fit table.
    struct Case {
        double eta, chi, K, dSO, dSS;
    };
    for (const Case &k : {Case{0.25, 0.0, 0.564175, -44.5324, 8.10748875},
                          Case{0.1, 0.5, 0.9813778, -39.28772375, 4.6548955}}) {
        const HamiltonianCoeffs c = fitted(k.eta, 0.3, k.chi);
        EXPECT_NEAR(c.KK, k.K, 1e-12) << k.eta << " " << k.chi;
        EXPECT_NEAR(c.dSO, k.dSO, 1e-11) << k.eta << " " << k.chi;
        EXPECT_NEAR(c.dSS, k.dSS, 1e-11) << k.eta << " " << k.chi;
        EXPECT_EQ(c.dSOLegacy, 0.0);
        EXPECT_EQ(c.dSSLegacy, 0.0);
        EXPECT_EQ(c.b3, 0.0);
        EXPECT_EQ(c.bb3, 0.0);
    }
}

TEST(HamiltonianFits, RadialPotentialHasThePostNewtonianExpansionForAnyK)
{
    // 1 + eta k0 = (eta K - 1)^2 makes Delta_t/r^2 -> 1; the k_i reproduce
    // the 2PN term 2 eta u^3. A host override of K must keep this.
    const double eta = 0.2, a = 0.45;
    HyperParams hp{};
    hp.useOverrides = 1;
    for (double K : {0.3, 1.2, 2.5, -0.7}) {
        hp.KK = K;
        const HamiltonianCoeffs c = fitted(eta, a, a / (1 - 2 * eta), &hp);
        EXPECT_EQ(c.KK, K);
        EXPECT_NEAR(1.0 + eta * c.k0, (eta * K - 1) * (eta * K - 1), 1e-14);
        for (double r : {100.0, 300.0, 1000.0}) {
            const double u = 1.0 / r;
            // The remainder starts with the 3PN term 18.69 eta u^4, up to
            // relative corrections of order u ln u.
            EXPECT_NEAR(deltaTRemainder(c, r, eta, a) / (eta * u * u * u * u), 18.687902694437593, 1.0)
                << K << " " << r;
            EXPECT_NEAR(VekSimIMRSpinPrecEOBHamiltonianDeltaT(&c, r, eta, a),
                        VekSimIMRSpinEOBHamiltonianDeltaT(&c, r, eta, a), 1e-12 * r * r);
            EXPECT_NEAR(VekSimIMRSpinEOBHamiltonianDeltaR(&c, r, eta, a) / VekSimIMRSpinEOBHamiltonianDeltaT(&c, r, eta, a),
                        1.0 + 6 * eta * u * u, 60 * eta * u * u * u);
        }
    }
}

TEST(HamiltonianFits, OverridesReplaceKAndSpinCouplingsTogether)
{
    const double eta = 0.16, a = 0.4, chi = a / (1 - 2 * eta);
    HyperParams hp{};
    hp.useOverrides = 1;
    hp.KK = 1.1;
    hp.dSO = -20.0;
    hp.dSS = 3.0;
    const HamiltonianCoeffs over = fitted(eta, a, chi, &hp);
    EXPECT_EQ(over.KK, 1.1);
    EXPECT_EQ(over.dSO, -20.0);
    EXPECT_EQ(over.dSS, 3.0);

    // The same record as a fit whose K happens to be the override: compare
    // the logarithmic coefficients with an older set-up fed the same K.
    HamiltonianCoeffs older{};
    ASSERT_EQ(EOBCalculateSpinEOBHamCoeffs(&older, eta, a, &hp), 0);
    for (auto field : {&HamiltonianCoeffs::KK, &HamiltonianCoeffs::k0, &HamiltonianCoeffs::k1, &HamiltonianCoeffs::k2,
                       &HamiltonianCoeffs::k3, &HamiltonianCoeffs::k4, &HamiltonianCoeffs::k5,
                       &HamiltonianCoeffs::k5l, &HamiltonianCoeffs::dSO, &HamiltonianCoeffs::dSS})
        EXPECT_NEAR(older.*field, over.*field, 1e-12 * (1 + std::fabs(over.*field)));

    // Without overrides the two set-ups agree for chi = a / (1 - 2 eta).
    hp.useOverrides = 0;
    const HamiltonianCoeffs fit = fitted(eta, a, chi, &hp);
    ASSERT_EQ(EOBCalculateSpinEOBHamCoeffs(&older, eta, a, &hp), 0);
    for (auto field : {&HamiltonianCoeffs::KK, &HamiltonianCoeffs::k4, &HamiltonianCoeffs::k5,
                       &HamiltonianCoeffs::dSO, &HamiltonianCoeffs::dSS})
        EXPECT_NEAR(older.*field, fit.*field, 1e-12 * (1 + std::fabs(fit.*field)));
    EXPECT_NE(fit.KK, over.KK);
}

TEST(HamiltonianFits, OtherVersionsLeaveTheHigherCoefficientsAlone)
{
    HamiltonianCoeffs c{};
    c.k5 = 11.0, c.k5l = 12.0, c.dSOLegacy = 13.0, c.dSO = 14.0, c.dSSLegacy = 15.0, c.dSS = 16.0;
    c.updateCoeffs = 1;
    ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&c, 0.2, 0.5, 0.3, 3, nullptr), 0);
    EXPECT_EQ(c.KK, 0.0);
    EXPECT_EQ(c.k0, 0.0);
    EXPECT_EQ(c.k1, 0.0);
    EXPECT_EQ(c.k2, 0.0);
    EXPECT_EQ(c.k3, 2.0);
    EXPECT_EQ(c.k4, 4.0 + 18.687902694437593);
    EXPECT_EQ(c.k5, 11.0);
    EXPECT_EQ(c.k5l, 12.0);
    EXPECT_EQ(c.dSOLegacy, 13.0);
    EXPECT_EQ(c.dSO, 14.0);
    EXPECT_EQ(c.dSSLegacy, 15.0);
    EXPECT_EQ(c.dSS, 16.0);
    EXPECT_EQ(c.updateCoeffs, 1) << "the refresh switch is not the set-up's to change";

    ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&c, 0.2, 0.5, 0.3, 4, nullptr), 0);
    EXPECT_EQ(c.updateCoeffs, 1);
    ASSERT_EQ(EOBCalculateSpinEOBHamCoeffs(&c, 0.2, 0.5, nullptr), 0);
    EXPECT_EQ(c.updateCoeffs, 0);
}

TEST(HamiltonianFits, NullRecordsAreRefused)
{
    EXPECT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(nullptr, 0.2, 0.1, 0.1, 4, nullptr), -1);
    EXPECT_EQ(EOBCalculateSpinEOBHamCoeffs(nullptr, 0.2, 0.1, nullptr), -1);
    EXPECT_EQ(VekEOBSpinPrecCalcSEOBHCoeffConstants(0.2, nullptr), -1);
}

TEST(HamiltonianFits, FastAlignedSetMatchesTheGeneralSetUp)
{
    struct Case {
        double m1, m2, chi1z, chi2z;
    };
    for (const Case &k : {Case{30, 10, 0.7, -0.2}, Case{30, 10, -0.7, 0.2}, Case{5, 5, 0.4, -0.4},
                          Case{12, 12, -0.9, -0.3}}) {
        SAHamiltonianCoeffs sa{};
        CalculateSpinEOBHSACoeffs(k.m1, k.m2, k.chi1z, k.chi2z, &sa);
        const double M = k.m1 + k.m2, eta = k.m1 * k.m2 / (M * M);
        const double a1 = k.chi1z * k.m1 * k.m1 / (M * M), a2 = k.chi2z * k.m2 * k.m2 / (M * M);
        const double sK = a1 + a2;
        const HamiltonianCoeffs c = fitted(eta, std::fabs(sK), sK / (1 - 2 * eta));
        EXPECT_DOUBLE_EQ(sa.eta, eta);
        EXPECT_DOUBLE_EQ(sa.sigmaKerrZ, sK);
        EXPECT_DOUBLE_EQ(sa.a, std::fabs(sK));
        EXPECT_NEAR(sa.sigmaStarZ, (k.m2 / k.m1) * a1 + (k.m1 / k.m2) * a2, 1e-15);
        EXPECT_NEAR(sa.invEtaKKMinus1, 1.0 / (eta * c.KK - 1.0), 1e-14);
        EXPECT_EQ(sa.k0, c.k0);
        EXPECT_EQ(sa.k3, c.k3);
        EXPECT_EQ(sa.k5, c.k5);
        EXPECT_EQ(sa.k5l, c.k5l);
        EXPECT_NEAR(sa.etaDSO, c.dSO * eta, 1e-13);
        EXPECT_NEAR(sa.etaDSS, (a1 * a1 + a2 * a2) * c.dSS * eta, 1e-13);
        EXPECT_DOUBLE_EQ(sa.z3, 2 * eta * (4 - 3 * eta));
    }
    // Opposite equal spins on equal masses: no Kerr spin and no sigma*.
    SAHamiltonianCoeffs sa{};
    CalculateSpinEOBHSACoeffs(7, 7, 0.6, -0.6, &sa);
    EXPECT_EQ(sa.a, 0.0);
    EXPECT_EQ(sa.sigmaStarZ, 0.0);
    EXPECT_NEAR(sa.invEtaKKMinus1, 1.0 / (0.25 * 0.564175 - 1.0), 1e-12);
}

TEST(HamiltonianFits, MassRatioConstantsSplitTheExpansionBySpinPowers)
{
    // For an eta-only K, k2..k4 are polynomials a^0, a^2, a^4 with these
    // coefficients; k5 carries in addition the term -24.1879 eta m^2, which
    // the constants leave out.
    for (double eta : {0.05, 0.16, 0.25}) {
        HamiltonianCoeffConsts cc{};
        ASSERT_EQ(VekEOBSpinPrecCalcSEOBHCoeffConstants(eta, &cc), 0);
        HyperParams hp{};
        hp.useOverrides = 1;
        hp.KK = -1.803949138004582 * eta + 1.712 - 39.77229225266885 * eta * eta +
                103.16588921239249 * eta * eta * eta;
        const double m = eta * hp.KK - 1;
        const HamiltonianCoeffs c0 = fitted(eta, 0.0, 0.0, &hp);
        EXPECT_NEAR(c0.k2, cc.k2a0, 1e-12);
        EXPECT_NEAR(c0.k3, cc.k3a0, 1e-12);
        EXPECT_NEAR(c0.k4, cc.k4a0, 1e-12);
        EXPECT_NEAR(c0.k5, cc.k5a0 - 24.187902694437597 * eta * m * m, 1e-11);
        for (double a : {0.3, 0.8}) {
            const HamiltonianCoeffs c = fitted(eta, a, 0.0, &hp);
            const double a2 = a * a, a4 = a2 * a2;
            EXPECT_NEAR(c.k2, cc.k2a0 + cc.k2a2 * a2, 1e-12);
            EXPECT_NEAR(c.k3, cc.k3a0 + cc.k3a2 * a2, 1e-12);
            EXPECT_NEAR(c.k4, cc.k4a0 + cc.k4a2 * a2 + cc.k4a4 * a4, 1e-12);
            EXPECT_NEAR(c.k5 - c0.k5, cc.k5a2 * a2 + cc.k5a4 * a4, 1e-11);
        }
    }
}
