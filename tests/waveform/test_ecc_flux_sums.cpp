// Energy flux sums of the eccentric generation (V2): the precessing and the
// spin-aligned all-modes sums are the flux of the system over the circular
// flux-form table, the single-mode sum carries the eccentric residual; the
// guards on the separation, NaN inputs, the highest l and the orbital
// frequency.
#include "eccTestSupport.h"

#include "failValue.h"
#include "myLog.h"
#include "waveform/pEnergyFlux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace ecctest;

namespace {

class LoggedSums : public LoggedTest {};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double omegaOf(const Sample &s) { return s.v * s.v * s.v; }

double singleModeSum(SpinEOBParams *p, Sample &s, int lMax, double omega)
{
    REAL8Vector polar = s.polarView();
    return VekInspiralSpinFactorizedFluxV2(&polar, nullptr, omega, s.rdot, s.rOmega, p, s.Hreal, lMax);
}

double precessingSum(SpinEOBParams *p, Sample &s, int lMax, double omega)
{
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    return VekInspiralPrecSpinFactorizedFluxV2(&polar, &cart, nullptr, omega, p, s.Hreal, lMax, 3);
}

double alignedSum(SpinEOBParams *p, Sample &s, int lMax, double omega)
{
    REAL8Vector polar = s.polarView();
    return VekInspiralSASpinFactorizedFluxV2(&polar, nullptr, omega, p, s.Hreal, lMax, 3);
}

const Vec3 kChi1 = {0, 0, 0.5}, kChi2 = {0, 0, -0.3};
const Vec3 kPrecChi1 = {0.3, -0.2, 0.4}, kPrecChi2 = {-0.1, 0.5, 0.2};

} // namespace

// The precessing sum is the precessing flux of the system for the same state,
// bit for bit (both sum the circular flux-form table); for aligned spins the
// spin-aligned sum is that flux too, its table being the same.
TEST(EccentricFluxSums, AllModesSumsAreTheFluxOfTheSystem)
{
    for (auto [chi1, chi2] : {std::pair{kChi1, kChi2}, {kPrecChi1, kPrecChi2}}) {
        Params a = binary(2.0, 1.0, chi1, chi2), b = binary(2.0, 1.0, chi1, chi2);
        ASSERT_TRUE(a && b);
        Sample s = eccentricSample(a.get(), 13.0);
        REAL8Vector polar = s.polarView(), cart = s.cartView();
        const double omega = omegaOf(s);
        for (int lMax : {2, 5, 8}) {
            const double system = VekInspiralPrecSpinFactorizedFlux(&polar, &cart, nullptr, omega, s.rdot, s.rOmega,
                                                                    a.get(), s.Hreal, lMax, 0);
            EXPECT_GT(system, 0.0);
            EXPECT_TRUE(sameBits(precessingSum(b.get(), s, lMax, omega), system)) << lMax;
            if (a->alignedSpins) {
                EXPECT_TRUE(sameBits(alignedSum(b.get(), s, lMax, omega), system)) << lMax;
            }
        }
    }
}

// The single-mode sum is the sum over the eccentric flux-form modes: it
// equals the V3 sum where the terms V3 drops are 0, depends on the radial
// velocity, and is unchanged when the bodies are exchanged.
TEST(EccentricFluxSums, SingleModeSumCarriesTheEccentricResidual)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    Params swapped = binary(1.0, 3.0, kChi2, kChi1);
    ASSERT_TRUE(p && swapped);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView();
    const double omega = omegaOf(s);
    const double F = singleModeSum(p.get(), s, 8, omega);
    EXPECT_GT(F, 0.0);
    EXPECT_TRUE(sameBits(F, VekInspiralSpinFactorizedFluxV3(&polar, nullptr, omega, s.rdot, s.rOmega, p.get(), s.Hreal,
                                                            8)));
    EXPECT_NEAR(singleModeSum(swapped.get(), s, 8, omega), F, 1e-12 * F);
    Sample slower = s;
    slower.rdot = -0.1;
    EXPECT_GT(std::fabs(singleModeSum(p.get(), slower, 8, omega) / F - 1.0), 1e-3);

    // A test mass on a circular orbit (r^(3/2) omega = 1): the eccentric
    // modes reduce to the circular ones through the orders their series
    // carry, and the flux, dominated by (2,2), differs at order u^6 = r^-3.
    const Params t = testParticle(0.0, 1e-5);
    ASSERT_TRUE(t);
    for (double r : {100.0, 400.0}) {
        Sample c = schwarzschildCircular(t.get(), r);
        REAL8Vector cp = c.polarView();
        const double circular =
            VekInspiralSpinFactorizedFlux(&cp, nullptr, nullptr, omegaOf(c), 0, 0, t.get(), c.Hreal, 8);
        EXPECT_LT(std::fabs(singleModeSum(t.get(), c, 8, omegaOf(c)) / circular - 1.0), 30.0 / (r * r * r)) << r;
    }
}

// lMax below 2 sums no mode and gives 0 (after the guards), above 8 the
// failure value; a frequency that is not finite and positive is refused.
TEST_F(LoggedSums, HighestLAndFrequencyGuards)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    const double omega = omegaOf(s);
    using Sum = double (*)(SpinEOBParams *, Sample &, int, double);
    for (auto [name, sum] : {std::tuple{"single", Sum(singleModeSum)}, {"precessing", Sum(precessingSum)},
                             {"aligned", Sum(alignedSum)}}) {
        for (int lMax : {1, 0, -1, -40})
            EXPECT_EQ(sum(p.get(), s, lMax, omega), 0.0) << name << " " << lMax;
        for (int lMax : {9, 100}) {
            CaptureStderr();
            EXPECT_TRUE(IsREAL8FailNaN(sum(p.get(), s, lMax, omega))) << name << " " << lMax;
            EXPECT_NE(GetCapturedStderr().find("lMax = " + std::to_string(lMax)), std::string::npos) << name;
        }
        for (double bad : {0.0, -0.01, double(NAN), double(INFINITY)}) {
            CaptureStderr();
            EXPECT_TRUE(IsREAL8FailNaN(sum(p.get(), s, 8, bad))) << name << " " << bad;
            EXPECT_TRUE(IsREAL8FailNaN(sum(p.get(), s, 1, bad))) << name << " " << bad;
            EXPECT_NE(GetCapturedStderr().find("orbital frequency must be finite and positive"), std::string::npos);
        }
        EXPECT_GT(sum(p.get(), s, 2, omega), 0.0) << name;
    }
}

// The separation guards come first: a position of norm below 1 (precessing)
// or r below 1 (spin-aligned) gives 0 without a test of anything else; norm 1
// passes. NaN phases (entries 12, 13) are not tested; a NaN polar or
// Cartesian entry gives the failure value with the two messages. The
// single-mode sum has no such tests, and a failing mode fails the sum.
TEST_F(LoggedSums, StateGuards)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    const double omega = omegaOf(s);

    Sample inside = s;
    inside.cart[0] = 0.999;
    inside.cart[7] = NAN;
    inside.polar[0] = 0.5;
    inside.polar[2] = NAN;
    EXPECT_EQ(precessingSum(p.get(), inside, 8, omega), 0.0);
    EXPECT_EQ(alignedSum(p.get(), inside, 8, omega), 0.0);
    EXPECT_EQ(precessingSum(p.get(), inside, 8, -1.0), 0.0);

    Sample unit = s;
    unit.cart[0] = 1.0;
    EXPECT_TRUE(std::isfinite(precessingSum(p.get(), unit, 8, omega)));

    Sample phases = s;
    phases.cart[12] = phases.cart[13] = NAN;
    EXPECT_EQ(precessingSum(p.get(), phases, 8, omega), precessingSum(p.get(), s, 8, omega));

    Sample badPolar = s;
    badPolar.polar[3] = NAN;
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(precessingSum(p.get(), badPolar, 8, omega)));
    EXPECT_TRUE(IsREAL8FailNaN(alignedSum(p.get(), badPolar, 8, omega)));
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("nan polvalues:  "), std::string::npos) << log;
    EXPECT_NE(log.find("[VekInspiralSASpinFactorizedFluxV2]"), std::string::npos) << log;

    Sample badCart = s;
    badCart.cart[9] = NAN;
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(precessingSum(p.get(), badCart, 8, omega)));
    log = GetCapturedStderr();
    EXPECT_NE(log.find("nan  in input values:  "), std::string::npos) << log;
    EXPECT_NE(log.find("[VekInspiralPrecSpinFactorizedFluxV2]"), std::string::npos) << log;

    // An equal-mass record has no leading (2,1) series: away from eta = 1/4
    // that mode fails, and with it the single-mode sum.
    Params q = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(q);
    q->eta = 0.2499999;
    Sample e = eccentricSample(q.get(), 11.0);
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(singleModeSum(q.get(), e, 8, omegaOf(e))));
    GetCapturedStderr();
    EXPECT_TRUE(std::isfinite(singleModeSum(q.get(), e, 1, omegaOf(e))));
}
