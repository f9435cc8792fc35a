// The eccentric radiation-reaction factors V2 and V4: spot values of an
// independent high-precision evaluation of their coefficient lists, the
// circular and Newtonian limits, the floor of N, exchange of equal-mass
// bodies and the status of factors that are not finite.
#include <gtest/gtest.h>

#include "eccTestSupport.h"

#include "waveform/pEnergyFluxEcc.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace {

using ecctest::Orbit;
using ecctest::relDiff;
using ecctest::withEccentricVariables;

struct Factors {
    double radial, azimuthal;
    int status;
};

using Form = int (*)(REAL8, REAL8, REAL8, REAL8, REAL8, REAL8, REAL8 *, REAL8 *);

Factors evaluate(Form form, const Orbit &o)
{
    Factors f{-7.0, -7.0, 99};
    f.status = form(o.eta, o.chi1, o.chi2, o.r, o.rdot, o.rddot, &f.radial, &f.azimuthal);
    return f;
}

Factors v3(const Orbit &o)
{
    Factors f{-7.0, -7.0, 99};
    f.status = CalculateEccCorrectionToFluxV3(o.eta, o.chi1, o.chi2, o.r, o.rdot, o.rddot, &f.radial, &f.azimuthal,
                                              0.3);
    return f;
}

const std::vector<std::tuple<const char *, Form>> kForms = {{"V2", CalculateEccCorrectionToFluxV2},
                                                            {"V4", CalculateEccCorrectionToFluxV4}};

// Generic bound orbits from r = 4 M, with x2 up to 1.
std::vector<Orbit> randomOrbits(unsigned seed, int n) { return ecctest::randomOrbits(seed, n, 4.0, 1.0); }

} // namespace

// Reference values from the coefficient lists evaluated term by term at 40
// digits (N floored, the V2 form with its powers of N, V4 with the c15 of
// V3). The fourth and sixth orbits lie below the floor of 1 + x2 (x2 = -1.35,
// and x2 = -1 exactly), where N = 0.01.
TEST(EccentricFactorVariants, SpotValuesOfAnIndependentEvaluation)
{
    struct Spot {
        Orbit o;
        double radial, azimuthal;
    };
    const std::vector<Spot> v2 = {
        {{0.2, 0.6, -0.3, 10.0, 0.1, 0.002}, 1.20377984815312677, 1.23369652844787366},
        {{0.25, 0.9, 0.8, 20.0, -0.05, -0.0004}, 0.992230770122510015, 1.04020374742253985},
        {{0.1, -0.7, 0.5, 7.0, 0.2, 0.01}, 1.21889087005205223, 1.50678828036832052},
        {{0.16, 0.3, 0.0, 15.0, 0.15, -0.006}, 7.51244025093822113e-11, 1.08256061570068826e-10},
        {{0.05, 0.99, -0.99, 30.0, 0.02, 0.0003}, 1.01236466792322352, 1.03016502631333277},
        {{0.2, 0.4, -0.2, 4.0, 0.2236, -0.0625}, 1.50986838069973079e-11, 1.69257231487000807e-11},
    };
    const std::vector<Spot> v4 = {
        {{0.2, 0.6, -0.3, 10.0, 0.1, 0.002}, 1.04815778664626612, 1.07012484768973576},
        {{0.25, 0.9, 0.8, 20.0, -0.05, -0.0004}, 1.16159803256551822, 1.21786552740863339},
        {{0.1, -0.7, 0.5, 7.0, 0.2, 0.01}, 0.914016420529744282, 1.13176909085078005},
        {{0.16, 0.3, 0.0, 15.0, 0.15, -0.006}, -0.0000976090242553373932, 0.0000506538004904525415},
        {{0.05, 0.99, -0.99, 30.0, 0.02, 0.0003}, 0.799625509345478751, 0.813705514283322514},
        {{0.2, 0.4, -0.2, 4.0, 0.2236, -0.0625}, -0.0000234978305076858682, -0.0000263295188146677485},
    };
    for (auto [name, form, spots] : {std::tuple{"V2", Form(CalculateEccCorrectionToFluxV2), v2},
                                     std::tuple{"V4", Form(CalculateEccCorrectionToFluxV4), v4}}) {
        for (const Spot &s : spots) {
            const Factors f = evaluate(form, s.o);
            EXPECT_EQ(f.status, 0) << name;
            EXPECT_LT(relDiff(f.radial, s.radial), 2e-14) << name << " r=" << s.o.r;
            EXPECT_LT(relDiff(f.azimuthal, s.azimuthal), 2e-14) << name << " r=" << s.o.r;
        }
    }
}

// rdot = rddot = 0: every coefficient but the spin-spin term of c2r vanishes.
// In V4 every surviving term carries x1 or x2, so the azimuthal factor is
// exactly 1; in V2 the rows of c15 in powers of N cancel only in exact
// arithmetic, so the test allows 1e-14.
TEST(EccentricFactorVariants, CircularOrbitLimit)
{
    for (auto [eta, chi1, chi2, r] : {std::tuple{0.25, 0.0, 0.0, 10.0}, {0.25, 0.9, 0.8, 6.0}, {0.16, -0.7, 0.5, 4.0},
                                      {0.1, 0.99, -0.99, 20.0}, {0.05, 0.0, 0.6, 3.0}, {0.22, -1.0, -1.0, 2.5}}) {
        const Orbit o{eta, chi1, chi2, r, 0.0, 0.0};
        const double u = 1.0 / r;
        const double radial = 1.0 / (1.0 + 22.0 / 3.0 * eta * (1.0 - eta) * chi1 * chi2 * u * u);
        const Factors a = evaluate(CalculateEccCorrectionToFluxV2, o);
        const Factors b = evaluate(CalculateEccCorrectionToFluxV4, o);
        EXPECT_NEAR(a.azimuthal, 1.0, 1e-14) << eta << " " << r;
        EXPECT_EQ(b.azimuthal, 1.0) << eta << " " << r;
        EXPECT_LT(relDiff(a.radial, radial), 1e-14) << eta << " " << r;
        EXPECT_LT(relDiff(b.radial, radial), 1e-14) << eta << " " << r;
        EXPECT_EQ(a.status, 0);
        EXPECT_EQ(b.status, 0);
    }
}

// Far from the holes (u -> 0 at fixed x1, x2) every form tends to its leading
// factor: V4 to that of V3, V2 to it times N^2 = 1 + x2 (its form is
// lead N^6 / N^4 there).
TEST(EccentricFactorVariants, NewtonianLimit)
{
    for (auto [x1, x2] : {std::pair{0.3, 0.2}, {0.05, -0.4}, {0.8, 0.9}}) {
        for (double u : {1e-4, 1e-6}) {
            const Orbit o = withEccentricVariables(0.2, 0.5, -0.4, 1.0 / u, x1, x2);
            const Factors ref = v3(o);
            const Factors a = evaluate(CalculateEccCorrectionToFluxV2, o);
            const Factors b = evaluate(CalculateEccCorrectionToFluxV4, o);
            EXPECT_LT(relDiff(b.radial, ref.radial), 200.0 * u) << x1 << " " << x2 << " " << u;
            EXPECT_LT(relDiff(b.azimuthal, ref.azimuthal), 200.0 * u) << x1 << " " << x2 << " " << u;
            EXPECT_LT(relDiff(a.radial, (1.0 + x2) * ref.radial), 200.0 * u) << x1 << " " << x2 << " " << u;
            EXPECT_LT(relDiff(a.azimuthal, (1.0 + x2) * ref.azimuthal), 200.0 * u) << x1 << " " << x2 << " " << u;
        }
    }
}

TEST(EccentricFactorVariants, ExchangingEqualMassBodiesLeavesFactorsUnchanged)
{
    // With equal masses (delta = 0) exchanging the bodies is the plain
    // exchange of the spins; for unequal masses the coefficient tables are
    // checked at compile time to be symmetric under (delta, chi1, chi2) ->
    // (-delta, chi2, chi1).
    for (Orbit o : randomOrbits(21, 100)) {
        o.eta = 0.25;
        Orbit swapped = o;
        std::swap(swapped.chi1, swapped.chi2);
        for (auto [name, form] : kForms) {
            const Factors a = evaluate(form, o), b = evaluate(form, swapped);
            EXPECT_LT(relDiff(b.radial, a.radial), 1e-13) << name << " " << o.chi1 << " " << o.chi2;
            EXPECT_LT(relDiff(b.azimuthal, a.azimuthal), 1e-13) << name << " " << o.chi1 << " " << o.chi2;
        }
    }
}

// A factor that is not finite is reported with -1; both outputs are still
// written. Dr = 6 + 7 x1 - 5 x2 vanishes exactly at r = 2, rdot = rddot = 1
// (x1 = 2, x2 = 4).
TEST(EccentricFactorVariants, FactorsThatAreNotFiniteAreReported)
{
    for (auto [name, form] : kForms) {
        const Factors aboveQuarter = evaluate(form, {0.26, 0.3, 0.2, 10.0, 0.1, 0.002});
        EXPECT_EQ(aboveQuarter.status, -1) << name;
        EXPECT_TRUE(std::isnan(aboveQuarter.radial) && std::isnan(aboveQuarter.azimuthal)) << name;

        const Factors atOrigin = evaluate(form, {0.2, 0.3, 0.2, 0.0, 0.1, 0.002});
        EXPECT_EQ(atOrigin.status, -1) << name;
        EXPECT_NE(atOrigin.radial, -7.0) << name;
        EXPECT_NE(atOrigin.azimuthal, -7.0) << name;

        const Orbit poleOfDr{0.2, 0.3, 0.2, 2.0, 1.0, 1.0};
        ASSERT_EQ(6.0 + 7.0 * 2.0 * 1.0 * 1.0 - 5.0 * 2.0 * 2.0 * 1.0, 0.0);
        const Factors pole = evaluate(form, poleOfDr);
        EXPECT_EQ(pole.status, -1) << name;
        EXPECT_FALSE(std::isfinite(pole.radial)) << name;
        EXPECT_TRUE(std::isfinite(pole.azimuthal)) << name;

        const Factors quarter = evaluate(form, {0.25, 0.3, 0.2, 10.0, 0.1, 0.002});
        EXPECT_EQ(quarter.status, 0) << name;
        for (const Orbit &o : randomOrbits(3, 50))
            EXPECT_EQ(evaluate(form, o).status, 0) << name;
    }
}
