// Remnant of the merger: Kerr ISCO geometry and the final mass and spin fit.
#include "assemblyTestSupport.h"

#include "failValue.h"

#include <cmath>
#include <tuple>

using namespace asmtest;

// Each reference value follows from the closed Kerr formulas. Energy and angular momentum take the
// ISCO radius, not the spin: at radius 6 the energy is sqrt(1 - 2/(3*6)) = sqrt(8/9).
TEST(KerrISCO, SchwarzschildAndExtremalRadiiEnergyAndAngularMomentum)
{
    EXPECT_EQ(VekSimRadiusKerrISCO(0.0), 6.0);
    EXPECT_EQ(VekSimRadiusKerrISCO(1.0), 1.0);  // prograde extremal
    EXPECT_EQ(VekSimRadiusKerrISCO(-1.0), 9.0); // retrograde extremal
    EXPECT_DOUBLE_EQ(VekSimEnergyKerrISCO(6.0), std::sqrt(8.0 / 9.0));
    // The factor 2/(3 sqrt 3) is held as a constant one rounding step from
    // the exact product.
    EXPECT_NEAR(VekSimAngMomKerrISCO(6.0), 2.0 * std::sqrt(3.0), 1e-15);
    // The radius falls monotonically from retrograde to prograde spins.
    double previous = VekSimRadiusKerrISCO(-1.0);
    // The step is summed in floating point, so the last value may land just under or just over 1.
    // The bound keeps a from passing 1, where the function returns a failure NaN and EXPECT_LT
    // would fail.
    for (double a = -0.95; a <= 1.0; a += 0.05) {
        const double r = VekSimRadiusKerrISCO(a);
        EXPECT_LT(r, previous) << a;
        previous = r;
    }
}

TEST(KerrISCO, SpinBeyondExtremalIsTheFailureValue)
{
    for (double a : {1.0000001, -1.0000001, 3.0}) {
        // Starts as an ordinary number, so a NaN afterwards can only have come from the call
        // inside the lambda.
        double r = 0.0;
        const std::string text = messagesOf([&] { r = VekSimRadiusKerrISCO(a); });
        EXPECT_TRUE(IsREAL8FailNaN(r)) << a;
        EXPECT_NE(text.find("Arguments of pow and sqrt functions should be nonnegative!"), std::string::npos);
    }
    // Radius 0.5 makes 1 - 2/(3r) equal to 1 - 4/3, so the energy would need the root of a
    // negative number.
    EXPECT_TRUE(IsREAL8FailNaN(VekSimEnergyKerrISCO(0.5)));
    // The angular momentum needs sqrt(3r - 2), which is sqrt(-0.5) here. At radius 6 the root is
    // 4, and 2/(3 sqrt 3) * (1 + 2*4) gives the 2 sqrt 3 expected above.
    EXPECT_TRUE(IsREAL8FailNaN(VekSimAngMomKerrISCO(0.5)));
}

namespace {

// Returns mass and spin as a pair for structured bindings. The status is checked with EXPECT_EQ
// because the ASSERT macros need a function that returns void.
std::pair<double, double> finalState(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2)
{
    double Mf = -1.0, af = -1.0;
    EXPECT_EQ(VekSimIMREOBFinalMassSpinPrec(&Mf, &af, m1, m2, chi1.data(), chi2.data()), 0);
    return {Mf, af};
}

} // namespace

TEST(FinalState, EqualMassNonSpinningRemnant)
{
    const auto [Mf, af] = finalState(1.0, 1.0, {0, 0, 0}, {0, 0, 0});
    // Mf is a fraction of the total mass: the masses add up to 2, yet the result is below 1.
    EXPECT_NEAR(Mf, 0.951785665033, 1e-12);
    EXPECT_NEAR(af, 0.68646, 1e-11);
}

TEST(FinalState, ReferenceBinaries)
{
    // Columns are m1, m2, chi1, chi2, then the expected mass and spin. Rows two and three are one
    // binary with its bodies swapped, so they share their results.
    const std::tuple<double, double, Vec3, Vec3, double, double> cases[] = {
        {2, 1, {0, 0, 0}, {0, 0, 0}, 0.96049260, 0.62341335},
        {3, 1, {0, 0, 0.5}, {0, 0, -0.3}, 0.96125284, 0.74636298},
        {1, 3, {0, 0, -0.3}, {0, 0, 0.5}, 0.96125284, 0.74636298},
        {1, 1, {0, 0, 0.99}, {0, 0, 0.99}, 0.88760326, 0.94888737},
        {1, 1, {0, 0, -0.99}, {0, 0, -0.99}, 0.96861863, 0.36176170},
        {10, 1, {0.5, 0, 0}, {0, 0, 0}, 0.99156700, 0.48292836},
        {100, 1, {0, 0, 1}, {0, 0, 1}, 0.99761349, 0.99944076},
    };
    for (const auto &[m1, m2, chi1, chi2, Mf, af] : cases) {
        const auto [mass, spin] = finalState(m1, m2, chi1, chi2);
        // The table holds eight decimals, so its own rounding can be off by 5e-9. The tolerance
        // leaves only 1e-9 on top of that.
        EXPECT_NEAR(mass, Mf, 6e-9) << m1 << " " << m2;
        EXPECT_NEAR(spin, af, 6e-9) << m1 << " " << m2;
    }
}

TEST(FinalState, ExchangingTheBodiesChangesNothing)
{
    const std::tuple<double, double, Vec3, Vec3> cases[] = {
        {36, 29, {0.3, -0.2, 0.5}, {-0.6, 0.1, 0.2}},
        {5, 50, {0.0, 0.0, 0.9}, {0.7, 0.7, 0.0}},
        {1, 1, {0.1, 0.2, 0.3}, {-0.4, 0.5, -0.6}},
        {1.4, 10, {0, 0, 0}, {0, 0.99, 0}},
    };
    for (const auto &[m1, m2, chi1, chi2] : cases) {
        const auto a = finalState(m1, m2, chi1, chi2);
        // Each spin moves with its mass. The equal-mass case matters most, since comparing masses
        // cannot tell which body comes first there.
        const auto b = finalState(m2, m1, chi2, chi1);
        // Exact equality demands the same arithmetic in both orders, so even a rounding difference
        // fails the test.
        EXPECT_EQ(a.first, b.first) << m1 << " " << m2;
        EXPECT_EQ(a.second, b.second) << m1 << " " << m2;
    }
}

TEST(FinalState, TestParticleLimitKeepsTheHeavyHole)
{
    // A body of zero mass radiates nothing and leaves the big hole as it was.
    for (double chi : {0.0, 0.4, -0.7, 0.95}) {
        const auto [Mf, af] = finalState(1.0, 0.0, {0, 0, chi}, {0, 0, 0.5});
        EXPECT_DOUBLE_EQ(Mf, 1.0);
        // The fit returns the size of the spin, so -0.7 comes back as 0.7. The spin of the
        // massless body must not contribute.
        EXPECT_NEAR(af, std::fabs(chi), 1e-15) << chi;
    }
}

TEST(FinalState, RemnantSpinGrowsWithAlignedSpinsAndMassFallsWithThem)
{
    // These starting values are limits in themselves: the first remnant must have a spin above 0
    // and a mass below 1.
    double previousSpin = 0.0, previousMass = 1.0;
    // The bound 0.95 lies between the last wanted value 0.9 and the next step 1.05, so summed
    // rounding cannot add or drop a sample.
    for (double chi = -0.9; chi <= 0.95; chi += 0.15) {
        const auto [Mf, af] = finalState(1.0, 1.0, {0, 0, chi}, {0, 0, chi});
        EXPECT_GT(af, previousSpin) << chi;
        EXPECT_LT(Mf, previousMass) << chi;
        previousSpin = af;
        previousMass = Mf;
    }
}

TEST(FinalState, SpinsBeyondExtremalOrNaNFailAndLeaveTheOutputs)
{
    const std::tuple<double, double, Vec3, Vec3> cases[] = {
        {1, 1, {0, 0, 1.5}, {0, 0, 1.5}},
        {3, 1, {0, 0, NAN}, {0, 0, 0}},
        {3, 1, {NAN, 0, 0}, {0, 0, 0}},
        {0, 0, {0, 0, 0}, {0, 0, 0}},
        {NAN, 1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto &[m1, m2, chi1, chi2] : cases) {
        // A fitted mass fraction or spin cannot be 7, so an output still holding 7 was not
        // written.
        double Mf = 7.0, af = 7.0;
        int status = 0;
        const std::string text =
            messagesOf([&] { status = VekSimIMREOBFinalMassSpinPrec(&Mf, &af, m1, m2, chi1.data(), chi2.data()); });
        EXPECT_EQ(status, -1) << m1 << " " << chi1[2];
        EXPECT_EQ(Mf, 7.0);
        EXPECT_EQ(af, 7.0);
        EXPECT_FALSE(text.empty());
    }
}

TEST(FinalState, FromADynamicsSampleUsesTheOrbitalFrameSpins)
{
    // Spins along the precessing orbital axis: on the orbital frame they are
    // purely aligned, whatever the orientation of the orbit.
    RunRecord run(30.0, 10.0, 0.0, 0.0, false);
    // The fractions match the masses 30 and 10 of the record: 30/40 and 10/40.
    const double mu1 = 0.75, mu2 = 0.25, chi1 = 0.6, chi2 = -0.4;
    PrecessingOrbit orbit;
    const double t = 37.0;
    const Vec3 L = orbit.Lhat(t);
    for (int k = 0; k < 3; ++k) {
        // Spins are in units of the total mass squared, hence the factor mu squared: 0.6 * 0.75 *
        // 0.75 = 0.3375 along L.
        orbit.S1[k] = chi1 * mu1 * mu1 * L[k];
        orbit.S2[k] = chi2 * mu2 * mu2 * L[k];
    }
    // Taken only after S1 and S2 are set, because the sample has to carry these spins.
    const Vector sample = orbit.sample(t);
    double Mf = 0.0, af = 0.0;
    ASSERT_EQ(SEOBGetFinalSpinMass(&Mf, &af, sample.get(), &run.p), 0);
    const auto [MfAligned, afAligned] = finalState(30.0, 10.0, {0, 0, chi1}, {0, 0, chi2});
    EXPECT_NEAR(Mf, MfAligned, 1e-14);
    EXPECT_NEAR(af, afAligned, 1e-13);

    // A frame flag that SEOBLFrameVectors refuses shows that its failure is passed up as -1
    // instead of being fitted over.
    run.hp.flagZframe = 5;
    int status = 0;
    const std::string text = messagesOf([&] { status = SEOBGetFinalSpinMass(&Mf, &af, sample.get(), &run.p); });
    EXPECT_EQ(status, -1);
    EXPECT_NE(text.find("failure in SEOBLFrameVectors."), std::string::npos);
}

TEST(FinalState, SpinAlignedRecordPassesTheFitOnAndItsFailure)
{
    RunRecord run(20.0, 12.0, 0.7, -0.2);
    double Mf = 0.0, af = 0.0;
    ASSERT_EQ(SEOBSAGetFinalSpinMass(&Mf, &af, &run.p), 0);
    const auto expected = finalState(20.0, 12.0, {0, 0, 0.7}, {0, 0, -0.2});
    // No projection onto a frame comes between the record and the fit here, so equality is exact,
    // unlike in the precessing case above.
    EXPECT_EQ(Mf, expected.first);
    EXPECT_EQ(af, expected.second);

    // The record itself accepts spins of 1.5. The refusal has to come from the fit and travel up
    // through the status.
    RunRecord bad(1.0, 1.0, 1.5, 1.5);
    messagesOf([&] { EXPECT_EQ(SEOBSAGetFinalSpinMass(&Mf, &af, &bad.p), -1); });
}
