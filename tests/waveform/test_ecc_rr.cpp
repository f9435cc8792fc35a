// Eccentric radiation-reaction factors: circular and Newtonian limits, the
// eccentricity switch, the record form against the direct form, the first
// generation against the direct form, exchange of the bodies, the test-mass
// limit, the resummation against its series and the floor of N.
#include <gtest/gtest.h>

#include "eccTestSupport.h"

#include "waveform/pEnergyFluxEcc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

namespace {

using ecctest::Orbit;
using ecctest::relDiff;
using ecctest::withEccentricVariables;

struct Factors {
    double radial, azimuthal;
};

constexpr double kSwitchOn = 0.3; // any initial eccentricity at or above 0.001

Factors directForm(const Orbit &o, double e0 = kSwitchOn)
{
    Factors f{};
    EXPECT_EQ(CalculateEccCorrectionToFluxV3(o.eta, o.chi1, o.chi2, o.r, o.rdot, o.rddot, &f.radial, &f.azimuthal, e0),
              0);
    return f;
}

EccCorrectionCoeffs recordFor(double eta, double chi1, double chi2)
{
    EccCorrectionCoeffs c;
    CalculateEccCorrectionCoeffs(eta, chi1, chi2, &c);
    return c;
}

Factors recordForm(const Orbit &o, double e0 = kSwitchOn)
{
    const EccCorrectionCoeffs c = recordFor(o.eta, o.chi1, o.chi2);
    Factors f{};
    EXPECT_EQ(CalculateEccCorrectionToFluxV3X(o.r, o.rdot, o.rddot, &f.radial, &f.azimuthal, e0, &c), 0);
    return f;
}

Factors firstGeneration(const Orbit &o)
{
    Factors f{};
    EXPECT_EQ(CalculateEccCorrectionToFlux(o.eta, o.chi1, o.chi2, o.r, o.rdot, o.rddot, &f.radial, &f.azimuthal), 0);
    return f;
}

using Variant = Factors (*)(const Orbit &);
Factors directOn(const Orbit &o) { return directForm(o); }
Factors recordOn(const Orbit &o) { return recordForm(o); }
const std::vector<std::tuple<const char *, Variant>> kVariants = {
    {"V3", directOn}, {"V3X", recordOn}, {"first generation", firstGeneration}};

// Leading (Newtonian-order) factors of the direct and record forms.
Factors leads(const Orbit &o)
{
    const double x1 = o.r * o.rdot * o.rdot, x2 = o.r * o.r * o.rddot;
    return {(6.0 + 7.0 * x1 - 5.0 * x2) / 6.0, 1.0 + 29.0 * x1 / 12.0 - 5.0 * x2 / 6.0};
}

// Relative difference of two evaluations of lead / den, divided by the factor
// 1/|den| by which rounding in den is amplified near a pole of the resummation.
double conditionedDiff(double a, double b, double lead)
{
    return relDiff(a, b) / std::max(1.0, std::fabs(b / lead));
}

// Generic bound orbits from r = 3 M, with x2 up to 1.5.
std::vector<Orbit> randomOrbits(unsigned seed, int n) { return ecctest::randomOrbits(seed, n, 3.0, 1.5); }

} // namespace

TEST(EccentricRadiationReaction, CircularOrbitLimit)
{
    // x1 = x2 = 0: only the spin-spin term of c2 of the radial factor survives.
    for (auto [eta, chi1, chi2, r] : {std::tuple{0.25, 0.0, 0.0, 10.0}, {0.25, 0.9, 0.8, 6.0}, {0.16, -0.7, 0.5, 4.0},
                                      {0.1, 0.99, -0.99, 20.0}, {0.05, 0.0, 0.6, 3.0}}) {
        const Orbit o{eta, chi1, chi2, r, 0.0, 0.0};
        const double u = 1.0 / r;
        const double radial = 1.0 / (1.0 + 22.0 / 3.0 * eta * (1.0 - eta) * chi1 * chi2 * u * u);
        for (auto [name, variant] : kVariants) {
            const Factors f = variant(o);
            EXPECT_EQ(f.azimuthal, 1.0) << name << " " << eta << " " << r;
            EXPECT_NEAR(f.radial, radial, 4e-16) << name << " " << eta << " " << r;
        }
    }
}

TEST(EccentricRadiationReaction, InitialEccentricityIsOnlyASwitch)
{
    const Orbit o{0.2, 0.3, -0.6, 9.0, 0.12, 0.003};
    const Orbit nonsense{0.4, 0.3, -0.6, 0.0, std::nan(""), 1.0}; // never looked at below the threshold
    for (double e0 : {0.0, 0.000999, -0.0009}) {
        for (const Orbit &s : {o, nonsense}) {
            for (const Factors f : {directForm(s, e0), recordForm(s, e0)}) {
                EXPECT_EQ(f.radial, 1.0) << e0;
                EXPECT_EQ(f.azimuthal, 1.0) << e0;
            }
        }
    }
    const Factors direct = directForm(o), record = recordForm(o);
    EXPECT_GT(std::fabs(direct.radial - 1.0), 1e-3);
    EXPECT_GT(std::fabs(direct.azimuthal - 1.0), 1e-3);
    for (double e0 : {0.001, -0.001, std::nan(""), 0.9, -0.5}) {
        EXPECT_EQ(directForm(o, e0).radial, direct.radial) << e0;
        EXPECT_EQ(directForm(o, e0).azimuthal, direct.azimuthal) << e0;
        EXPECT_EQ(recordForm(o, e0).radial, record.radial) << e0;
        EXPECT_EQ(recordForm(o, e0).azimuthal, record.azimuthal) << e0;
    }
}

TEST(EccentricRadiationReaction, SpotValuesOfTheExpandedPolynomials)
{
    // Reference values evaluated in 40-digit arithmetic from the expanded
    // coefficient polynomials and the resummed form; the last two orbits lie
    // below the floor of N, with 1 + x2 = -0.5 and 1 + x2 = 0.00005.
    struct Case {
        Orbit o;
        Factors v3, v3x, gen1;
    };
    for (const Case &k : {Case{{0.16, 0.7, -0.4, 12.0, -0.08, 0.002},
                               {0.93998821212569486, 1.0222892486391379},
                               {0.93998821212569486, 1.0222892486391379},
                               {1.1635636424314173, 1.2653471690034262}},
                          Case{{0.2, -0.5, 0.9, 8.0, 0.15, -0.004},
                               {1.2203964429167073, 1.5071545224714718},
                               {1.2203964429167073, 1.5071545224714718},
                               {1.0220679418520804, 1.2696146904348994}},
                          Case{{0.12, 0.3, 0.8, 5.0, 0.2, -0.06},
                               {-2.1062077440323296e-5, -3.4478796988518006e-6},
                               {9.4456453117085671e-7, 6.5382526369471361e-7},
                               {-0.34806861429310788, -0.41951458099886855}},
                          Case{{0.2, 0.4, -0.2, 4.0, 0.2, -0.99995 / 16.0},
                               {-2.4377116281078571e-5, -2.675859691870801e-5},
                               {-2.3882302821787521e-5, -2.6230723917046448e-5},
                               {1.9928146352164659e-12, 2.1900832865709621e-12}}}) {
        const Factors d = directForm(k.o), x = recordForm(k.o), g = firstGeneration(k.o);
        EXPECT_LT(relDiff(d.radial, k.v3.radial), 1e-14) << k.o.eta;
        EXPECT_LT(relDiff(d.azimuthal, k.v3.azimuthal), 1e-14) << k.o.eta;
        EXPECT_LT(relDiff(x.radial, k.v3x.radial), 1e-14) << k.o.eta;
        EXPECT_LT(relDiff(x.azimuthal, k.v3x.azimuthal), 1e-14) << k.o.eta;
        EXPECT_LT(relDiff(g.radial, k.gen1.radial), 1e-14) << k.o.eta;
        EXPECT_LT(relDiff(g.azimuthal, k.gen1.azimuthal), 1e-14) << k.o.eta;
    }
}

TEST(EccentricRadiationReaction, RecordFormAgreesWithDirectForm)
{
    // Both evaluate the same rational functions; they differ only in the
    // arrangement of the arithmetic (and in dividing by N^2 or by 1 + x2).
    for (const Orbit &o : randomOrbits(7, 400)) {
        const Factors d = directForm(o), x = recordForm(o), lead = leads(o);
        EXPECT_LT(conditionedDiff(x.radial, d.radial, lead.radial), 1e-13)
            << o.eta << " " << o.r << " " << o.rdot << " " << o.rddot;
        EXPECT_LT(conditionedDiff(x.azimuthal, d.azimuthal, lead.azimuthal), 1e-13)
            << o.eta << " " << o.r << " " << o.rdot << " " << o.rddot;
    }
}

TEST(EccentricRadiationReaction, FirstGenerationAgreesWithoutRadialAcceleration)
{
    // The two generations differ only in how they depend on x2 = r^2 rddot.
    for (Orbit o : randomOrbits(11, 200)) {
        o.rddot = 0.0;
        const Factors d = directForm(o), g = firstGeneration(o);
        EXPECT_LT(relDiff(g.radial, d.radial), 1e-13) << o.eta << " " << o.r << " " << o.rdot;
        EXPECT_LT(relDiff(g.azimuthal, d.azimuthal), 1e-13) << o.eta << " " << o.r << " " << o.rdot;
    }
    // With rddot != 0 they are different models.
    const Orbit o{0.2, 0.1, 0.2, 10.0, 0.1, 0.004};
    EXPECT_GT(relDiff(firstGeneration(o).azimuthal, directForm(o).azimuthal), 1e-3);
}

TEST(EccentricRadiationReaction, ExchangingEqualMassBodiesLeavesFactorsUnchanged)
{
    // chi1 labels the heavier body. Exchanging the bodies maps (delta, chi1,
    // chi2) to (-delta, chi2, chi1); with equal masses (delta = 0) that is the
    // plain exchange of the two spins.
    for (Orbit o : randomOrbits(13, 100)) {
        o.eta = 0.25;
        Orbit swapped = o;
        std::swap(swapped.chi1, swapped.chi2);
        for (auto [name, variant] : kVariants) {
            const Factors a = variant(o), b = variant(swapped);
            EXPECT_LT(relDiff(b.radial, a.radial), 1e-13) << name << " " << o.chi1 << " " << o.chi2;
            EXPECT_LT(relDiff(b.azimuthal, a.azimuthal), 1e-13) << name << " " << o.chi1 << " " << o.chi2;
        }
    }
}

TEST(EccentricRadiationReaction, ExchangingSpinsOfUnequalMassesIsAnotherBinary)
{
    // With unequal masses the heavier body's spin weighs more, so giving it
    // the other spin changes the factors.
    const Orbit o{0.1, 0.9, -0.3, 8.0, 0.1, 0.003};
    Orbit swapped = o;
    std::swap(swapped.chi1, swapped.chi2);
    for (auto [name, variant] : kVariants)
        EXPECT_GT(relDiff(variant(swapped).radial, variant(o).radial), 1e-4) << name;
}

TEST(EccentricRadiationReaction, TestMassLimitLighterSpinDropsOut)
{
    // eta -> 0: the spin of the test body carries no weight (the spins enter
    // with the mass fractions (1 +- delta)/2).
    for (Orbit o : randomOrbits(17, 50)) {
        o.eta = 0.0;
        Orbit other = o;
        other.chi2 = -0.8 * o.chi2 + 0.5;
        for (auto [name, variant] : kVariants) {
            const Factors a = variant(o), b = variant(other);
            EXPECT_LT(relDiff(b.radial, a.radial), 1e-13) << name;
            EXPECT_LT(relDiff(b.azimuthal, a.azimuthal), 1e-13) << name;
        }
    }
}

TEST(EccentricRadiationReaction, ResummationMatchesItsSeriesThroughSecondOrder)
{
    // At fixed x1, x2: factor = lead (1 + c1 u + c15 u^(3/2) + c2 u^2) + lead 2 c1 c15 u^(5/2) + O(u^3),
    // with c1, c15, c2 built from the record by the monomials it names.
    const double eta = 0.18, chi1 = 0.6, chi2 = -0.3, x1 = 0.3, x2 = 0.2;
    const EccCorrectionCoeffs c = recordFor(eta, chi1, chi2);
    const double N = std::sqrt(1.0 + x2), N2 = 1.0 + x2;
    const double Dr = 6.0 + 7.0 * x1 - 5.0 * x2, Dphi = 12.0 + 29.0 * x1 - 10.0 * x2;
    const double x1s = x1 * x1, x2s = x2 * x2;
    const double c1r = (c.rC1_0 * x1s * x2 + c.rC1_1 * x1s + c.rC1_2 * x1 * x2s + c.rC1_3 * x1 * x2 + c.rC1_4 * x1 +
                        c.rC1_5 * x2s * x2 + c.rC1_6 * x2s + c.rC1_7 * x2) /
                       (Dr * N2);
    const double c15r = -(c.rC15_0 * x1s * x2 + c.rC15_1 * x1s + c.rC15_2 * x1 * x2 + c.rC15_3 * x1 +
                          c.rC15_4 * x2s + c.rC15_5 * x2) /
                        (Dr * N);
    const double c2r = ((c.rC2_0 * x1s + c.rC2_1 * x1 + c.rC2_2) / (N2 * N2) +
                        (c.rC2_3 * x1s + c.rC2_4 * x1 + c.rC2_5) / N2 + c.rC2_6 * x1s * x1 + c.rC2_7 * x1s * x2 +
                        c.rC2_8 * x1s + c.rC2_9 * x1 * x2s + c.rC2_10 * x1 * x2 + c.rC2_11 * x1 +
                        c.rC2_12 * x2s * x2 + c.rC2_13 * x2s + c.rC2_14 * x2 + c.rC2_15) /
                       Dr;
    const double c1phi = (c.phiC1_0 * x1s * x2 + c.phiC1_1 * x1s + c.phiC1_2 * x1 * x2s + c.phiC1_3 * x1 * x2 +
                          c.phiC1_4 * x1 + c.phiC1_5 * x2s * x2 + c.phiC1_6 * x2s + c.phiC1_7 * x2) /
                         (Dphi * N2);
    const double c15phi = -(c.phiC15_0 * x1s * x1 + c.phiC15_1 * x1s + c.phiC15_2 * x1 * x2 + c.phiC15_3 * x1 +
                            c.phiC15_4 * x2s + c.phiC15_5 * x2) /
                          (Dphi * N);
    const double c2phi = ((c.phiC2_0 * x1s + c.phiC2_1 * x1 * x2 + c.phiC2_2 * x2s) * x2s * x2 / (N2 * N2) +
                          (c.phiC2_3 * x1s + c.phiC2_4 * x1 * x2 + c.phiC2_5 * x2s) * x2s / N2 +
                          c.phiC2_6 * x1s * x1 + c.phiC2_7 * x1s * x2 + c.phiC2_8 * x1s + c.phiC2_9 * x1 * x2s +
                          c.phiC2_10 * x1 * x2 + c.phiC2_11 * x1 + c.phiC2_12 * x2s * x2 + c.phiC2_13 * x2s +
                          c.phiC2_14 * x2) /
                         Dphi;
    const double leadr = Dr / 6.0, leadphi = Dphi / 12.0;

    double previousR = 0.0, previousPhi = 0.0;
    for (double u : {1e-3, 1e-4, 1e-5}) {
        const Orbit o = withEccentricVariables(eta, chi1, chi2, 1.0 / u, x1, x2);
        const double u15 = u * std::sqrt(u), u25 = u15 * u;
        const Factors f = directForm(o);
        const double remR = (f.radial / leadr - (1.0 + c1r * u + c15r * u15 + c2r * u * u)) / u25;
        const double remPhi = (f.azimuthal / leadphi - (1.0 + c1phi * u + c15phi * u15 + c2phi * u * u)) / u25;
        // The remainder tends to its first term, with a correction of relative size sqrt(u).
        const double errR = std::fabs(remR / (2.0 * c1r * c15r) - 1.0);
        const double errPhi = std::fabs(remPhi / (2.0 * c1phi * c15phi) - 1.0);
        EXPECT_LT(errR, 20.0 * std::sqrt(u)) << u;
        EXPECT_LT(errPhi, 20.0 * std::sqrt(u)) << u;
        if (previousR > 0.0) {
            EXPECT_LT(errR, 0.5 * previousR) << u;
            EXPECT_LT(errPhi, 0.5 * previousPhi) << u;
        }
        previousR = errR;
        previousPhi = errPhi;

        // Newtonian order: the first generation's leading factors carry 1 + x2.
        const Factors g = firstGeneration(o);
        EXPECT_NEAR(g.radial / f.radial, 1.0 + x2, 0.1 * u) << u;
        EXPECT_NEAR(g.azimuthal / f.azimuthal, 1.0 + x2, 0.1 * u) << u;
    }
}

TEST(EccentricRadiationReaction, FloorOfOnePlusX2KeepsTheRecordFormFinite)
{
    const double eta = 0.2, chi1 = 0.4, chi2 = -0.2, r = 4.0, x1 = 0.2;
    // 1 + x2 = 0 exactly (r = 4, rddot = -1/16).
    const Orbit atPole = withEccentricVariables(eta, chi1, chi2, r, x1, -1.0);
    ASSERT_EQ(atPole.r * atPole.rddot / (1.0 / atPole.r), -1.0);
    const Factors x = recordForm(atPole);
    EXPECT_TRUE(std::isfinite(x.radial) && std::isfinite(x.azimuthal));
    for (const Factors f : {directForm(atPole), firstGeneration(atPole)}) {
        EXPECT_TRUE(std::isnan(f.radial) || f.radial == 0.0) << f.radial;
        EXPECT_TRUE(std::isnan(f.azimuthal) || f.azimuthal == 0.0) << f.azimuthal;
    }
    // Below the floor every form stays free of NaN: N is 0.01 (0 in the first
    // generation) and only the unfloored 1 + x2 != 0 is divided by.
    for (double x2 : {-0.99995, -1.2, -1.5, -3.0}) {
        const Orbit o = withEccentricVariables(eta, chi1, chi2, r, x1, x2);
        for (auto [name, variant] : kVariants) {
            const Factors f = variant(o);
            EXPECT_FALSE(std::isnan(f.radial) || std::isnan(f.azimuthal)) << name << " " << x2;
        }
    }
    // Below the floor the record form sees N^2 = 0.0001 whatever x2 is; just
    // above it, it follows the direct form.
    const Orbit above = withEccentricVariables(eta, chi1, chi2, r, x1, -0.999);
    EXPECT_LT(relDiff(recordForm(above).azimuthal, directForm(above).azimuthal), 1e-9);
}

TEST(EccentricRadiationReaction, MassRatioAboveQuarterGivesNaN)
{
    for (double chi : {0.0, 0.5}) {
        const Orbit o{0.2500001, chi, chi, 10.0, 0.1, 0.002};
        for (auto [name, variant] : kVariants) {
            const Factors f = variant(o);
            EXPECT_TRUE(std::isnan(f.radial) && std::isnan(f.azimuthal)) << name << " " << chi;
        }
        const Factors off = directForm(o, 0.0);
        EXPECT_EQ(off.radial, 1.0);
        EXPECT_EQ(off.azimuthal, 1.0);
        Orbit equal = o;
        equal.eta = 0.25;
        for (auto [name, variant] : kVariants) {
            const Factors f = variant(equal);
            EXPECT_TRUE(std::isfinite(f.radial) && std::isfinite(f.azimuthal)) << name << " " << chi;
        }
    }
}

TEST(EccentricRadiationReaction, CoefficientRecordIsWrittenWhole)
{
    EccCorrectionCoeffs c;
    double *slot = reinterpret_cast<double *>(&c);
    for (int k = 0; k < 59; ++k)
        slot[k] = std::numeric_limits<double>::quiet_NaN();
    const double eta = 0.21;
    CalculateEccCorrectionCoeffs(eta, 0.5, -0.7, &c);
    for (int k = 0; k < 59; ++k)
        EXPECT_TRUE(std::isfinite(slot[k])) << k;
    // The x1^2 x2 and x1^2 terms share one coefficient in c1 and in c15.
    EXPECT_NEAR(c.rC1_0, (86.0 * eta - 181.0) / 28.0, 1e-15);
    EXPECT_EQ(c.rC1_0, c.rC1_1);
    EXPECT_EQ(c.phiC1_0, c.phiC1_1);
    EXPECT_NEAR(c.rC15_0, -5.0 / 96.0 * std::numbers::pi, 1e-16);
    EXPECT_EQ(c.rC15_0, c.rC15_1);
}
