// Initial conditions: circular starts sit on the spherical orbit of the
// requested frequency and carry the radial momentum of the adiabatic
// inspiral; eccentric starts sit at the periastron of an orbit whose
// eccentricity approaches the requested one far out; the precessing solve
// reproduces the aligned-spin solve for aligned spins; explicit starts are
// taken as they are; impossible starts fail cleanly; and the rotation and
// robust-derivative helpers behind the solves.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pSpinEOBParams.h"
#include "failValue.h"
#include "myUtils.h"
#include "pRK4pdeIntegrator.h"

#include <gsl/gsl_deriv.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using dyntest::cross;
using dyntest::dot;
using dyntest::makeRun;
using dyntest::mf;
using dyntest::norm;
using dyntest::Params;
using dyntest::State14;
using dyntest::Vec3;

// Starting state from the front end; status in *status.
State14 start(SpinEOBParams *p, double MfMin, double e0, int *status)
{
    State14 s{};
    s.fill(-7.0);
    REAL8Vector IC{14, s.data()};
    *status = SEOBInitialConditions(&IC, MfMin, e0, p);
    return s;
}

// What the integration sees at a starting state: orbital frequency about the
// Newtonian orbital axis, radial velocity, and the rate of the radial
// momentum (dissipative or conservative equations of motion). The record's
// momenta are tortoise momenta, as while integrating.
struct Motion {
    double r, omega, rDot, prDot;
};

Motion motion(SpinEOBParams *p, const State14 &y, bool conservative = false)
{
    p->tortoise = 1;
    const Vec3 x{y[0], y[1], y[2]}, pT{y[3], y[4], y[5]};
    const double r = norm(x);
    if (p->alignedSpins) {
        // The aligned view of the state (the body starts at phase 0).
        const double yA[4] = {r, 0.0, y[3], y[4] * r};
        double d[4] = {0, 0, 0, 0};
        EXPECT_EQ((conservative ? VekSpinAlignedHcapDerivative_Conserve : VekSpinAlignedHcapDerivative)(0.0, yA, d, p),
                  0);
        return {r, d[1], d[0], d[2]};
    }
    State14 d{};
    EXPECT_EQ((conservative ? VekSpinPrecHcapNumericalDerivative_Conserve : VekSpinPrecHcapNumericalDerivative)(
                  0.0, y.data(), d.data(), p),
              0);
    const Vec3 v{d[0], d[1], d[2]}, pDot{d[3], d[4], d[5]};
    const double rDot = dot(x, v) / r;
    // d(n . pT)/dt
    const double prDot = (dot(v, pT) + dot(x, pDot)) / r - dot(x, pT) * rDot / (r * r);
    return {r, norm(cross(x, v)) / (r * r), rDot, prDot};
}

// Radiation-driven inspiral at leading order: dr/dt = -(64/5) eta / r^3.
double quadrupoleInspiralRate(double eta, double r)
{
    return -64.0 / 5.0 * eta / (r * r * r);
}

using dyntest::circularPphi;

int neverStop(double, const double[], double[], void *) { return 0; }

// Relative radial amplitude (r_max - r_min) / (r_max + r_min) over the first
// radial period of the conservative motion from a starting state; tKepler is
// the Newtonian radial period.
double radialAmplitudeOfFirstPeriod(SpinEOBParams *p, const State14 &y0, double tKepler)
{
    p->tortoise = 1;
    const bool aligned = p->alignedSpins != 0;
    const int dim = aligned ? 4 : 14;
    double y[14];
    if (aligned) {
        y[0] = y0[0];
        y[1] = 0.0;
        y[2] = y0[3];
        y[3] = y0[4] * y0[0];
    } else {
        for (int i = 0; i < 14; ++i)
            y[i] = y0[i];
    }
    ARKIntegrator *integrator =
        VekAdaptiveRungeKutta4Init(dim, aligned ? VekSpinAlignedHcapDerivative_Conserve
                                                : VekSpinPrecHcapNumericalDerivative_Conserve,
                                   neverStop, 1e-10, 1e-10);
    EXPECT_NE(integrator, nullptr);
    REAL8Array *out = nullptr;
    const int n = VekAdaptiveRungeKutta4(integrator, p, y, 0.0, 1.1 * tKepler, tKepler / 2000.0, &out);
    EXPECT_GT(n, 2000);
    double rMin = HUGE_VAL, rMax = 0.0;
    for (int k = 0; k < n && out->data[k] <= 1.05 * tKepler; ++k) {
        double r = out->data[n + k];
        if (!aligned)
            r = norm({out->data[n + k], out->data[2 * n + k], out->data[3 * n + k]});
        rMin = std::fmin(rMin, r);
        rMax = std::fmax(rMax, r);
    }
    DestroyREAL8Array(out);
    DestroyARKIntegrator(integrator);
    return (rMax - rMin) / (rMax + rMin);
}

// Restores the model-variant switch.
struct VersionFlagGuard {
    int saved = get_VersionFlag();
    ~VersionFlagGuard() { set_VersionFlag(saved); }
};

// Binaries of the table tests.
const Vec3 kZero{0, 0, 0};
const Vec3 kTilted1{0.3, 0.2, 0.4}, kTilted2{-0.2, 0.3, 0.1};

} // namespace

TEST(InitialConditions, CircularStartHasTheRequestedFrequencyAndTheInspiralRadialMomentum)
{
    struct Case {
        Vec3 chi1, chi2;
        int aligned;
    };
    for (const Case &c : {Case{kZero, kZero, 1}, Case{{0, 0, 0.5}, {0, 0, -0.3}, 1}, Case{kTilted1, kTilted2, 0}}) {
        Params p = makeRun(10.0, 10.0, c.chi1, c.chi2);
        ASSERT_EQ(p->alignedSpins, c.aligned);
        const double MfMin = mf(p.get(), 20.0);
        // The target orbital frequency is half the gravitational-wave one.
        EXPECT_NEAR(M_PI * MfMin, 6.1896e-3, 5e-8);

        Vec3 S1{}, S2{};
        for (int i = 0; i < 3; ++i) {
            S1[i] = p->s1Vec->data[i];
            S2[i] = p->s2Vec->data[i];
        }
        int status = -1;
        const State14 y = start(p.get(), MfMin, 0.0, &status);
        ASSERT_EQ(status, 0) << c.aligned;
        EXPECT_EQ(p->tortoise, 1);

        // The body on the x axis, the spins of the run, both phases 0.
        EXPECT_EQ(y[1], 0.0);
        EXPECT_EQ(y[2], 0.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(y[6 + i], S1[i], 1e-16);
            EXPECT_NEAR(y[9 + i], S2[i], 1e-16);
        }
        EXPECT_EQ(y[12], 0.0);
        EXPECT_EQ(y[13], 0.0);

        // The orbit turns at the requested frequency: exactly so at pr = 0,
        // and the small radial momentum shifts it only at O(pr^2).
        const Motion m = motion(p.get(), y);
        EXPECT_NEAR(m.omega / (M_PI * MfMin), 1.0, 1e-7) << c.aligned;

        // The radial momentum is the inward drift of the inspiral: the
        // quadrupole rate up to post-Newtonian corrections of a few per cent
        // at r = 30.
        EXPECT_LT(y[3], 0.0);
        EXPECT_NEAR(m.rDot / quadrupoleInspiralRate(p->eta, m.r), 1.0, 0.08) << c.aligned;
    }
}

// Along the circular orbits dE = omega dL, so the rate -F / (dE/dr) at which
// the start drifts inward is the torque over the change of the circular
// angular momentum with radius.
TEST(InitialConditions, AlignedCircularStartDriftsAtTheAdiabaticRate)
{
    for (auto [m1, m2, chi1z, chi2z] : {std::tuple{10.0, 10.0, 0.0, 0.0}, {30.0, 10.0, 0.5, -0.3}}) {
        Params p = makeRun(m1, m2, {0, 0, chi1z}, {0, 0, chi2z});
        int status = -1;
        const State14 y = start(p.get(), mf(p.get(), 20.0), 0.0, &status);
        ASSERT_EQ(status, 0);
        const Motion m = motion(p.get(), y);

        const double r = m.r, h = 1e-2 * r;
        const double dLdr = (circularPphi(p.get(), r + h) - circularPphi(p.get(), r - h)) / (2.0 * h);
        const double yc[4] = {r, 0.0, 0.0, circularPphi(p.get(), r)};
        double d[4];
        ASSERT_EQ(VekSpinAlignedHcapDerivative(0.0, yc, d, p.get()), 0);
        // dE/dr of the solve comes from central differences (step 1e-4) of
        // central differences (step 1e-3) of H/eta ~ 1/eta, whose round-off
        // is some 1e-4 of d2H/dr2 ~ 1e-4 at r = 30.
        EXPECT_NEAR(m.rDot / (d[3] / dLdr), 1.0, 1e-3) << m1 / m2;
    }
}

// For spins along the orbital axis the precessing solve has the orbit of the
// aligned-spin solve; a spin tilted by 1e-3 moves it only at that order.
TEST(InitialConditions, PrecessingSolveFindsTheAlignedOrbitForAlignedSpins)
{
    Params aligned = makeRun(20.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    int status = -1;
    const State14 ya = start(aligned.get(), mf(aligned.get(), 20.0), 0.0, &status);
    ASSERT_EQ(status, 0);

    Params forced = makeRun(20.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    forced->alignedSpins = 0;
    const State14 yf = start(forced.get(), mf(forced.get(), 20.0), 0.0, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(yf[0] / ya[0], 1.0, 1e-8);
    EXPECT_NEAR(yf[4] / ya[4], 1.0, 1e-8);
    EXPECT_NEAR(yf[3] / ya[3], 1.0, 1e-4);
    EXPECT_NEAR(yf[5], 0.0, 1e-8);

    Params tilted = makeRun(20.0, 10.0, {1e-3, 0, 0.5}, {0, 0, -0.3});
    ASSERT_EQ(tilted->alignedSpins, 0);
    const State14 yt = start(tilted.get(), mf(tilted.get(), 20.0), 0.0, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(yt[0] / ya[0], 1.0, 1e-6);
    EXPECT_NEAR(yt[4] / ya[4], 1.0, 1e-6);
}

// With e0 the radial condition becomes dH/dr = -e0 / r^2 at pr = 0: in the
// Newtonian limit pphi^2 = r (1 + e0), the periastron of an orbit of
// eccentricity e0, reached at the requested frequency.
TEST(InitialConditions, EccentricStartIsAPeriastron)
{
    for (auto [chi1, chi2] : {std::pair{kZero, kZero}, {kTilted1, kTilted2}}) {
        const double e0 = 0.1;
        Params circ = makeRun(10.0, 10.0, chi1, chi2);
        Params ecc = makeRun(10.0, 10.0, chi1, chi2, e0);
        int status = -1;
        const State14 yc = start(circ.get(), mf(circ.get(), 20.0), 0.0, &status);
        ASSERT_EQ(status, 0);
        const State14 y = start(ecc.get(), mf(ecc.get(), 20.0), e0, &status);
        ASSERT_EQ(status, 0);

        // No radial momentum, no radial velocity, and the radial force
        // pushes outward. (In-plane spins couple to pr linearly and leave a
        // radial velocity of some 1e-7 of the orbital one.)
        EXPECT_EQ(y[3], 0.0);
        const Motion m = motion(ecc.get(), y, /*conservative=*/true);
        EXPECT_NEAR(m.rDot, 0.0, 1e-6 * std::fabs(m.omega * m.r));
        EXPECT_GT(m.prDot, 0.0);
        EXPECT_NEAR(m.omega / (M_PI * mf(ecc.get(), 20.0)), 1.0, 1e-7);

        // At the same frequency the periastron lies (1 + e0)^(1/3) further
        // out than the circular orbit (Kepler), up to O(1/r).
        EXPECT_NEAR(y[0] / yc[0], std::cbrt(1.0 + e0), 0.1 / yc[0]);
    }
}

// Over the first radial period of the conservative motion the relative
// radial amplitude is e0 up to a relativistic shift that falls off as 1/r.
TEST(InitialConditions, EccentricStartGivesTheRequestedEccentricityFarOut)
{
    for (double e0 : {0.1, 0.3}) {
        double shift[2];
        int k = 0;
        for (double rPeri : {80.0, 320.0}) {
            Params p = makeRun(10.0, 10.0, {0, 0, 0.4}, {0, 0, 0.1}, e0);
            // Newtonian frequency at the periastron.
            const double omega = std::sqrt((1.0 + e0) / (rPeri * rPeri * rPeri));
            int status = -1;
            const State14 y = start(p.get(), omega / M_PI, e0, &status);
            ASSERT_EQ(status, 0);
            const double tKepler = 2.0 * M_PI * std::pow(rPeri / (1.0 - e0), 1.5);
            const double e = radialAmplitudeOfFirstPeriod(p.get(), y, tKepler);
            shift[k] = e / e0 - 1.0;
            EXPECT_GT(shift[k], 0.0) << e0 << " " << rPeri;
            EXPECT_LT(shift[k], 3.0 / rPeri) << e0 << " " << rPeri;
            ++k;
        }
        // Four times further out, a quarter of the shift.
        EXPECT_NEAR(shift[0] / shift[1], 4.0, 0.5) << e0;
    }

    // Generic precessing spins, closer in.
    const double e0 = 0.3, rPeri = 40.0;
    Params p = makeRun(10.0, 10.0, kTilted1, kTilted2, e0);
    int status = -1;
    const State14 y = start(p.get(), std::sqrt((1.0 + e0) / (rPeri * rPeri * rPeri)) / M_PI, e0, &status);
    ASSERT_EQ(status, 0);
    const double e = radialAmplitudeOfFirstPeriod(p.get(), y, 2.0 * M_PI * std::pow(rPeri / (1.0 - e0), 1.5));
    EXPECT_NEAR(e / e0, 1.0, 6.0 / rPeri);
}

TEST(InitialConditions, ExplicitStartIsTakenAsItIs)
{
    struct Case {
        double ptheta0;
        int alignedAfter;
    };
    for (const Case &c : {Case{0.0, 0}, Case{-0.2, 0}, Case{0.2, 1}}) {
        HyperParams hp{};
        hp.r0 = 25.0;
        hp.pr0 = -3e-4;
        hp.pphi0 = 5.2;
        hp.ptheta0 = c.ptheta0;
        Params p = makeRun(20.0, 10.0, kTilted1, kTilted2, 0.0, &hp);
        ASSERT_EQ(p->alignedSpins, 0);
        int status = -1;
        const State14 y = start(p.get(), mf(p.get(), 20.0), 0.0, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(p->alignedSpins, c.alignedAfter) << c.ptheta0;
        const double ptheta = c.ptheta0 > 0.0 ? c.ptheta0 : 0.0;
        const State14 expected{25.0, 0.0, 0.0, -3e-4, 5.2 / 25.0, -ptheta / 25.0,
                               p->s1Vec->data[0], p->s1Vec->data[1], p->s1Vec->data[2],
                               p->s2Vec->data[0], p->s2Vec->data[1], p->s2Vec->data[2], 0.0, 0.0};
        EXPECT_EQ(y, expected) << c.ptheta0;
    }

    // Both r0 and pphi0 must be positive; otherwise the orbit is solved for.
    for (auto [r0, pphi0] : {std::pair{-1.0, 5.2}, {25.0, 0.0}}) {
        HyperParams hp{};
        hp.r0 = r0;
        hp.pphi0 = pphi0;
        Params p = makeRun(20.0, 10.0, {0, 0, 0.2}, kZero, 0.0, &hp);
        int status = -1;
        const State14 y = start(p.get(), mf(p.get(), 20.0), 0.0, &status);
        ASSERT_EQ(status, 0);
        EXPECT_LT(y[3], 0.0);
        EXPECT_NEAR(motion(p.get(), y).omega / (M_PI * mf(p.get(), 20.0)), 1.0, 1e-7);
    }
}

// The second eccentric variant solves the circular orbit at the mean-motion
// frequency f / (1 - e0^2)^(3/2) and rescales it; without eccentricity it is
// the plain circular start.
TEST(InitialConditions, SecondEccentricVariantRescalesTheCircularOrbit)
{
    VersionFlagGuard guard;
    Params p = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2});
    const double MfMin = mf(p.get(), 20.0), e0 = 0.2;
    int status = -1;
    set_VersionFlag(0);
    const State14 circular = start(p.get(), MfMin, 0.0, &status);
    ASSERT_EQ(status, 0);
    const State14 circularFast = start(p.get(), MfMin / std::pow(1.0 - e0 * e0, 1.5), 0.0, &status);
    ASSERT_EQ(status, 0);

    set_VersionFlag(2);
    EXPECT_EQ(start(p.get(), MfMin, 0.0, &status), circular);
    EXPECT_EQ(status, 0);
    const State14 y = start(p.get(), MfMin, e0, &status);
    ASSERT_EQ(status, 0);
    // Two solves to a residual of 1e-10.
    EXPECT_NEAR(y[0] * (1.0 + e0) / circularFast[0], 1.0, 1e-9);
    EXPECT_NEAR(y[4] / (1.0 + e0) / circularFast[4], 1.0, 1e-9);
    EXPECT_EQ(y[3], 0.0);
}

TEST(InitialConditions, ImpossibleStartsFailCleanly)
{
    State14 s{};
    REAL8Vector IC{14, s.data()};
    EXPECT_EQ(SEOBInitialConditions(&IC, 1e-3, 0.0, nullptr), -1);

    Params p = makeRun(10.0, 10.0, kTilted1, kTilted2);
    REAL8Vector shortIC{4, s.data()};
    EXPECT_EQ(SEOBInitialConditions(&shortIC, 1e-3, 0.0, p.get()), -1);
    EXPECT_EQ(SEOBInitialConditions(nullptr, 1e-3, 0.0, p.get()), -1);
    EXPECT_EQ(SEOBInitialConditions(&IC, 0.0, 0.0, p.get()), -1);
    EXPECT_EQ(SEOBInitialConditions(&IC, NAN, 0.0, p.get()), -1);

    // A precessing Hamiltonian that fails (as it does while its debug dump
    // is on) makes the solve fail, rather than hand back a state.
    set_DebugFlag(1);
    CaptureStderr();
    int failed = 0;
    start(p.get(), mf(p.get(), 20.0), 0.0, &failed);
    GetCapturedStderr();
    set_DebugFlag(0);
    EXPECT_EQ(failed, -1);

    // A frequency whose circular orbit lies inside the light ring.
    for (auto [chi1, chi2] : {std::pair{kZero, kZero}, {kTilted1, kTilted2}}) {
        Params q = makeRun(10.0, 10.0, chi1, chi2);
        CaptureStderr();
        int status = 0;
        start(q.get(), mf(q.get(), 800.0), 0.0, &status);
        GetCapturedStderr();
        EXPECT_EQ(status, -1) << q->alignedSpins;
    }
}

// The Newtonian first guess of a high eccentricity, (1 - e0)/v^2, lies inside
// the 6 M that the precessing solve allows; the solve starts at 6 M instead
// and finds the periastron further out.
TEST(InitialConditions, HighEccentricityStartsFromTheInnermostGuess)
{
    const double e0 = 0.8;
    Params p = makeRun(10.0, 10.0, kTilted1, kTilted2, e0);
    const double MfMin = mf(p.get(), 20.0);
    ASSERT_LT((1.0 - e0) / std::pow(M_PI * MfMin, 2.0 / 3.0), 6.0);
    int status = -1;
    const State14 y = start(p.get(), MfMin, e0, &status);
    ASSERT_EQ(status, 0);
    for (double v : y)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(y[0] * std::pow(M_PI * MfMin, 2.0 / 3.0), std::cbrt(1.0 + e0), 0.05);
    EXPECT_NEAR(motion(p.get(), y, true).omega / (M_PI * MfMin), 1.0, 1e-7);
}

TEST(InitialConditionHelpers, RotationsTakeTheFrameOntoTheAxes)
{
    const double r[3] = {0.6, 0.8, 0.0}, v[3] = {0.0, 0.0, 1.0};
    double L[3];
    for (int i = 0; i < 3; ++i)
        L[i] = CalculateCrossProduct(i, r, v);
    EXPECT_DOUBLE_EQ(CalculateDotProduct(L, r), 0.0);
    EXPECT_EQ(L[0], 0.8);
    EXPECT_EQ(L[1], -0.6);

    double mData[9], iData[9];
    gsl_matrix_view M = gsl_matrix_view_array(mData, 3, 3), Inv = gsl_matrix_view_array(iData, 3, 3);
    ASSERT_EQ(CalculateRotationMatrix(&M.matrix, &Inv.matrix, r, v, L), 0);
    double a[3] = {r[0], r[1], r[2]}, b[3] = {L[0], L[1], L[2]};
    ApplyRotationMatrix(&M.matrix, a);
    ApplyRotationMatrix(&M.matrix, b);
    EXPECT_NEAR(a[0], 1.0, 1e-15);
    EXPECT_NEAR(a[1], 0.0, 1e-15);
    EXPECT_NEAR(b[2], 1.0, 1e-15);
    ApplyRotationMatrix(&Inv.matrix, b);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(b[i], L[i], 1e-15);

    double w[3] = {3.0, 0.0, 4.0};
    NormalizeVector(w);
    EXPECT_DOUBLE_EQ(w[0], 0.6);
    EXPECT_DOUBLE_EQ(w[2], 0.8);

    // Only 3 x 3 matrices are accepted.
    double big[16];
    gsl_matrix_view B = gsl_matrix_view_array(big, 4, 4);
    EXPECT_EQ(ApplyRotationMatrix(&B.matrix, w), -1);
    EXPECT_EQ(CalculateRotationMatrix(&B.matrix, &Inv.matrix, r, v, L), -1);
}

namespace {
double sinOf(double x, void *) { return std::sin(x); }
double stepOf(double x, void *) { return x > 0.7 ? 1.0 : 0.0; }
double nanBeyond(double x, void *) { return x > 0.7 ? NAN : x; }
} // namespace

TEST(InitialConditionHelpers, RobustDerivativeRetriesACoarseStepAndRefusesNaN)
{
    gsl_function F{sinOf, nullptr};
    double d = 0.0, err = 0.0;
    ASSERT_EQ(VekRobustDerivative(&F, 0.7, 1e-3, &d, &err), 0);
    EXPECT_NEAR(d, std::cos(0.7), 1e-10);

    // A step of the size of the function's scale is inaccurate; a finer
    // retry is kept.
    ASSERT_EQ(VekRobustDerivative(&F, 0.7, 3.0, &d, &err), 0);
    EXPECT_LT(std::fabs(err), 0.01 * std::fabs(d));
    EXPECT_NEAR(d, std::cos(0.7), 1e-2);

    // No retry helps at a jump: the first estimate stands.
    gsl_function G{stepOf, nullptr};
    double dFirst = 0.0, errFirst = 0.0;
    gsl_deriv_central(&G, 0.7, 1e-3, &dFirst, &errFirst);
    CaptureStderr();
    EXPECT_EQ(VekRobustDerivative(&G, 0.7, 1e-3, &d, &err), 0);
    GetCapturedStderr();
    EXPECT_EQ(d, dFirst);

    // A function that cannot be evaluated in the stencil gives no derivative.
    gsl_function N{nanBeyond, nullptr};
    CaptureStderr();
    EXPECT_EQ(VekRobustDerivative(&N, 0.7, 1e-3, &d, &err), -1);
    GetCapturedStderr();
    EXPECT_TRUE(IsREAL8FailNaN(d));
}

TEST(InitialConditionHelpers, SecondDerivativesOfBothHamiltoniansAgreeForAlignedSpins)
{
    Params p = makeRun(20.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    p->tortoise = 0;
    const double r = 15.0, pphi = r / std::sqrt(r - 3.0);
    const double sph[12] = {r, M_PI / 2, 0.0, 0.0, 0.0, pphi, 0, 0, 0.5 * 400.0, 0, 0, -0.3 * 100.0};
    // Differences of differences with other steps: they agree to their
    // round-off, some 1e-4.
    for (int idx2 : {0, 5}) {
        const double aligned = VekCalculateSphHamiltonianDeriv2(0, idx2, sph, p.get());
        const double prec = VekCalculateSphHamiltonianDeriv2Prec(0, idx2, sph, p.get());
        EXPECT_NEAR(prec / aligned, 1.0, 1e-3) << idx2;
    }
    // Outside the innermost stable orbit the circular orbit is a minimum of
    // H in r, and the frequency falls outward.
    EXPECT_GT(VekCalculateSphHamiltonianDeriv2(0, 0, sph, p.get()), 0.0);
    EXPECT_LT(VekCalculateSphHamiltonianDeriv2(0, 5, sph, p.get()), 0.0);

    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(VekCalculateSphHamiltonianDeriv2(0, 3, sph, p.get())));
    EXPECT_TRUE(IsREAL8FailNaN(VekCalculateSphHamiltonianDeriv2Prec(0, 3, sph, p.get())));
    EXPECT_TRUE(IsREAL8FailNaN(VekCalculateSphHamiltonianDeriv2(12, 0, sph, p.get())));
    GetCapturedStderr();
}
