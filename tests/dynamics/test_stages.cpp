// Stop tests and integration stages: each stop test fires on its own
// conditions; the stages pick the stop test by start time and eccentricity,
// keep the caller's state, shift the times, resample on request, expand the
// aligned output into the precessing layout, conserve the energy and angular
// momentum of a conservative run, and fail loudly rather than hand on a
// trajectory that a failing step cut short.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"
#include "hamiltonian/pHamiltonian.h"
#include "myAlloc.h"
#include "myLog.h"
#include "waveform/pFactorizedWaveform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Vec3 = std::array<double, 3>;
using Rates4 = std::array<double, 4>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

struct ArrayDeleter {
    void operator()(REAL8Array *a) const
    {
        if (a)
            DestroyREAL8Array(a);
    }
};
using Array = std::unique_ptr<REAL8Array, ArrayDeleter>;

struct VectorDeleter {
    void operator()(REAL8Vector *v) const { DestroyREAL8Vector(v); }
};
using Vector = std::unique_ptr<REAL8Vector, VectorDeleter>;

// Keeps the process-wide stop radius and verbosity as a test found them.
struct ProcessSettingsGuard {
    // The members read the current settings when the guard is built, so it has to be declared
    // before a test changes either of them.
    double rISCO = get_h_rISCO();
    uint64_t verbosity = g_ulPrintDebugLogFlag;
    ~ProcessSettingsGuard()
    {
        // Written directly instead of through set_h_rISCO, which warns below 3 and refuses values
        // that are not finite; restoring must do neither.
        g_h_rISCO = rISCO;
        LOG_SetPrintDebugLogFlag(verbosity);
    }
};

Params alignedRun(double chi1, double chi2, double e0 = 0.0)
{
    const double m1 = 18.0, m2 = 12.0;
    Params p(CreateSpinEOBParams(m1, m2, 0, 0, chi1, 0, 0, chi2, nullptr, e0));
    const double tpl = SEOBCalculatetplspin(m1, m2, p->eta, chi1, chi2);
    // A new record has empty waveform coefficients, so they are filled here before a run can
    // radiate. For spins 0.3 and -0.2 the arguments are chiS = 0.05, chiA = 0.25 and, with eta =
    // 0.24, tpl = 0.52 * 0.05 + 0.2 * 0.25 = 0.076.
    VekSimIMREOBCalcSpinFacWaveformCoefficients(p->hCoeffs, p.get(), tpl, 0.5 * (chi1 + chi2), 0.5 * (chi1 - chi2));
    return p;
}

using dyntest::circularPphi;

// An aligned state (r, phi, prT, pphi) in the precessing layout.
Vector genericState(const SpinEOBParams *p, double r, double phi, double prT, double pphi)
{
    Vector v(CreateREAL8Vector(14));
    const double c = std::cos(phi), s = std::sin(phi);
    // Slots 0-2 hold the position, 3-5 the momentum, 6-8 and 9-11 the spins, 12 the orbital phase
    // and 13 the precession phase. The momentum is prT along the radius plus pphi/r along the
    // direction of motion, so r must not be zero. Only the z spins are taken over.
    const double vals[14] = {r * c, r * s, 0.0, prT * c - pphi / r * s, prT * s + pphi / r * c, 0.0, 0.0,
                             0.0, p->s1Vec->data[2], 0.0, 0.0, p->s2Vec->data[2], phi, 0.0};
    std::copy(vals, vals + 14, v->data);
    return v;
}

// Sample k of row j of a rows x n array.
struct Trajectory {
    Array array;
    int n = 0;
    // Row 0 is the time, so state slot j sits in row j + 1. n is also the row stride and has to
    // match the length the array was made with.
    double at(int row, int k) const { return array->data[row * n + k]; }
    double r(int k) const { return std::hypot(at(1, k), at(2, k), at(3, k)); }
    // Aligned view of sample k of a generic trajectory.
    Rates4 aligned(int k) const
    {
        // Inverse of genericState: projects the momentum on the radial and tangential directions
        // given by the stored phase. Taking the phase from row 13 rather than from atan2 keeps the
        // full turns. Only valid for motion in the xy plane.
        const double phi = at(13, k), c = std::cos(phi), s = std::sin(phi);
        return {r(k), phi, at(4, k) * c + at(5, k) * s, (at(5, k) * c - at(4, k) * s) * r(k)};
    }
};

using Stage = int (*)(REAL8Array **, UINT4 *, const REAL8Vector *, REAL8, REAL8, REAL8, REAL8, REAL8, REAL8,
                      SpinEOBParams *, UINT4);

Trajectory runStage(Stage stage, const REAL8Vector *state, SpinEOBParams *p, double tStart, double tEnd,
                    UINT4 constantSampling, double deltaT = 0.5, int *status = nullptr, double tolerance = 1e-10)
{
    REAL8Array *out = nullptr;
    // Starts at a value no stage would return by chance, so a failing stage that forgets to reset
    // the count shows up in the tests that expect 0.
    UINT4 n = 12345;
    const int s = stage(&out, &n, state, tolerance, tolerance, deltaT, 1e-6, tStart, tEnd, p, constantSampling);
    // A caller that passes a status pointer expects a failure and checks the code itself; for the
    // others anything but 0 fails the test here.
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, 0);
    Trajectory t;
    // Ownership of the stage's array passes to the trajectory; after a failure without output the
    // pointer is still null and so is the holder.
    t.array.reset(out);
    t.n = int(n);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------
// Stop tests

TEST(StopRadius, SetterStoresAnyFiniteValueAndWarnsBelowThree)
{
    ProcessSettingsGuard guard;
    LOG_SetPrintDebugLogFlag(3);
    CaptureStderr();
    set_h_rISCO(2.5);
    std::string low = GetCapturedStderr();
    EXPECT_NE(low.find("r_ISCO = 2.500000M is too small!"), std::string::npos) << low;
    EXPECT_EQ(get_h_rISCO(), 2.5);
    CaptureStderr();
    // The warning is for radii strictly below 3, so the limit itself must pass in silence.
    set_h_rISCO(3.0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(get_h_rISCO(), 3.0);
}

TEST(StopRadius, SetterKeepsTheOldRadiusForOneThatIsNotFinite)
{
    ProcessSettingsGuard guard;
    set_h_rISCO(4.5);
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {kNaN, inf, -inf}) {
        LOG_SetPrintDebugLogFlag(1);
        CaptureStderr();
        set_h_rISCO(bad);
        const std::string err = GetCapturedStderr();
        char expected[128];
        // The text ends with the radius still in force, 4.5, and %f prints the refused value as
        // nan, inf or -inf, which is why the expected message is built for each value.
        std::snprintf(expected, sizeof expected, "rISCO = %f is not finite; the stop radius stays 4.500000", bad);
        EXPECT_NE(err.find(expected), std::string::npos) << err;
        EXPECT_EQ(get_h_rISCO(), 4.5);
        // Silent at verbosity 0, refused all the same.
        LOG_SetPrintDebugLogFlag(0);
        CaptureStderr();
        set_h_rISCO(bad);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(get_h_rISCO(), 4.5);
    }
}

TEST(StopTests, CoarseAlignedStopsOnceTheFrequencyFallsInsideSix)
{
    Params p = alignedRun(0.3, -0.2);
    struct Case {
        double r, omega, remembered;
        int stop;
        double rememberedAfter;
    };
    // A stop needs both r < 6 and a frequency below the remembered one. At r = 7 the fall from
    // 0.05 to 0.01 only updates the memory, r = 6.0 still counts as outside, and on a stop the
    // remembered 0.05 is left in place.
    for (const Case &c : {Case{7.0, 0.01, 0.05, 0, 0.01}, Case{5.9, 0.04, 0.05, 1, 0.05},
                          Case{5.9, 0.06, 0.05, 0, 0.06}, Case{6.0, 0.04, 0.05, 0, 0.04}}) {
        p->omega = c.remembered;
        // The aligned state is (r, phi, prT, pphi), so the orbital frequency is the second
        // derivative entry.
        const double y[4] = {c.r, 0, -0.1, 3.0}, d[4] = {-0.1, c.omega, -0.01, -0.001};
        EXPECT_EQ(VekEOBSpinPrecAlignedStopCondition(0.0, y, d, p.get()), c.stop) << c.r << " " << c.omega;
        EXPECT_EQ(p->omega, c.rememberedAfter);
    }
}

TEST(StopTests, CircularFineStopOnOutgoingForceFivefoldFallOrNaN)
{
    Params p = alignedRun(0.3, -0.2);
    struct Case {
        const char *what;
        double r;
        Rates4 d;
        double remembered;
        int peaked, stop, peakedAfter;
    };
    // In each row d holds the rates of r, phi, prT and pphi. A rate of exactly 0 for prT already
    // counts as a turned force, at any radius. Frequency falls add up only inside r = 6: from 0.1
    // to 0.09 the count goes from 4 to 5 and stops the run, from 3 to 4 it does not.
    for (const Case &c : {
             Case{"radial force turned, far out", 20.0, {-0.001, 0.01, 0.0, -1e-5}, 0.0, 0, 1, 0},
             Case{"fifth fall inside six", 5.0, {-0.1, 0.09, -0.01, -1e-3}, 0.1, 4, 1, 5},
             Case{"fourth fall inside six", 5.0, {-0.1, 0.09, -0.01, -1e-3}, 0.1, 3, 0, 4},
             Case{"falls outside six do not count", 7.0, {-0.1, 0.09, -0.01, -1e-3}, 0.1, 4, 0, 4},
             Case{"NaN torque", 5.0, {-0.1, 0.11, -0.01, kNaN}, 0.1, 0, 1, 0},
             Case{"plunging on", 5.0, {-0.1, 0.11, -0.01, -1e-3}, 0.1, 0, 0, 0},
         }) {
        p->omega = c.remembered;
        p->omegaPeaked = c.peaked;
        const double y[4] = {c.r, 0.0, -0.1, 3.0};
        EXPECT_EQ(VekSpinPrecAlignedHiSRStopCondition(0.0, y, c.d.data(), p.get()), c.stop) << c.what;
        EXPECT_EQ(p->omegaPeaked, c.peakedAfter) << c.what;
        // The remembered frequency is only pinned down for a run that goes on, because the next
        // call compares against it.
        if (!c.stop) {
            EXPECT_EQ(p->omega, c.d[1]) << c.what;
        }
    }
}

TEST(StopTests, EccentricFineStopLetsTheOrbitTurnOutsideTheStopRadiusLessOne)
{
    ProcessSettingsGuard guard;
    g_h_rISCO = 6.0;
    Params p = alignedRun(0.3, -0.2, 0.1);
    struct Case {
        const char *what;
        double r;
        Rates4 d;
        double remembered;
        int peaked, stop, peakedAfter;
        double rememberedAfter;
    };
    const Rates4 inward{-0.1, 0.09, -0.01, -1e-3}, outward{0.05, 0.09, 0.01, -1e-3};
    // With the radius at 6, r = 6.5 skips even the NaN check and clears the count, while r = 6.0
    // is already examined. Outward motion at 5.5 > 6 - 1 is taken for a pericentre passage: the
    // count returns to 0 and a NaN torque is passed over. At 4.5 < 5 the same motion ends the run.
    // A NaN radial velocity is not outward, so it stops.
    for (const Case &c : {
             Case{"outside the radius nothing counts", 6.5, {kNaN, kNaN, kNaN, kNaN}, 0.1, 3, 0, 0, 0.1},
             Case{"at the radius the checks run", 6.0, inward, 0.1, 0, 0, 1, 0.09},
             Case{"inward with four falls", 5.5, inward, 0.1, 3, 0, 4, 0.09},
             Case{"inward with five falls", 5.5, inward, 0.1, 4, 1, 5, 0.1},
             Case{"outward outside the radius less one", 5.5, outward, 0.1, 2, 0, 0, 0.1},
             Case{"outward inside the radius less one", 4.5, outward, 0.1, 2, 1, 3, 0.1},
             Case{"NaN torque, turning outward", 5.5, {0.05, 0.09, 0.01, kNaN}, 0.05, 0, 0, 0, 0.05},
             Case{"NaN torque, plunging", 5.5, {-0.1, 0.09, -0.01, kNaN}, 0.05, 0, 1, 0, 0.05},
             Case{"NaN radial velocity", 5.5, {kNaN, 0.09, 0.01, -1e-3}, 0.05, 0, 1, 0, 0.05},
         }) {
        p->omega = c.remembered;
        p->omegaPeaked = c.peaked;
        const double y[4] = {c.r, 0.0, -0.1, 3.0};
        EXPECT_EQ(EOBHighSRStopConditionEcc(0.0, y, c.d.data(), p.get()), c.stop) << c.what;
        EXPECT_EQ(p->omegaPeaked, c.peakedAfter) << c.what;
        EXPECT_EQ(p->omega, c.rememberedAfter) << c.what;
    }

    // The radius is the process-wide one.
    set_h_rISCO(5.0);
    p->omega = 0.1;
    p->omegaPeaked = 0;
    const double y[4] = {5.5, 0.0, -0.1, 3.0};
    EXPECT_EQ(EOBHighSRStopConditionEcc(0.0, y, outward.data(), p.get()), 0);
    EXPECT_EQ(p->omega, 0.1);
}

TEST(StopTests, PrecessingStopReasons)
{
    Params p(CreateSpinEOBParams(20.0, 10.0, 0.3, 0.2, 0.1, -0.1, 0.2, 0.3, nullptr, 0.0));
    struct Case {
        const char *what;
        double r;
        Vec3 pT, xDot, pDot;
        double remembered;
        int peaked;
        double prevRdot;
        int stop, reason;
    };
    // The position lies on the x axis, so x components are radial and the orbital frequency is
    // xDot_y/r. These three vectors describe a quiet inward motion; most rows swap one of them to
    // set off a single reason.
    const Vec3 pIn{-0.2, 0.5, 0.0}, vIn{-0.05, 0.8, 0.0}, fIn{-0.05, 0.0, 0.0};
    const double r20 = std::sqrt(20.0);
    // For x along x the radial momentum changes at pDot_x + pT_y xDot_y/r. In the row with xDot_y
    // = 0.57 and r = 1.9 the second term is 0.15, so fIn would leave the sum positive, like the
    // rising momentum of reason 2; the force of -1.0 keeps it negative. A prevRdot of 1.0 likewise
    // keeps reason 10 quiet, since no rdot here exceeds it.
    for (const Case &c : {
             Case{"NaN", 10.0, {kNaN, 0.5, 0.0}, vIn, fIn, 0.1, 0, 1.0, 1, -1},
             Case{"outgoing momentum inside 4", 3.9, {0.2, 0.5, 0.0}, vIn, fIn, 0.1, 0, 1.0, 1, 0},
             Case{"outgoing velocity inside 4", 3.9, pIn, {0.05, 0.8, 0.0}, fIn, 0.1, 0, 1.0, 1, 1},
             Case{"radial momentum rising inside 2", 1.9, pIn, vIn, {0.5, 0.0, 0.0}, 0.1, 0, 1.0, 1, 2},
             Case{"runaway momentum inside 4", 3.9, {-1.0, 11.0, 0.0}, vIn, fIn, 0.1, 0, 1.0, 1, 3},
             Case{"vanishing momentum inside 4", 3.9, {-1e-11, 0.0, 0.0}, vIn, fIn, 0.1, 0, 1.0, 1, 4},
             Case{"frequency rising after its peak inside 2", 1.9, pIn, {-0.05, 0.57, 0.0}, {-1.0, 0, 0}, 0.2, 1, 1.0,
                  1, 5},
             Case{"slow orbit inside 4", 3.9, pIn, {-0.05, 0.1, 0.0}, fIn, 0.1, 0, 1.0, 1, 6},
             Case{"slow orbit after the peak inside 2", 1.9, pIn, {-0.05, 0.19, 0.0}, {-1.0, 0, 0}, 0.2, 1, 1.0, 1, 6},
             Case{"fast orbit inside 4", 3.9, pIn, {-0.05, 4.0, 0.0}, fIn, 0.1, 0, 1.0, 1, 7},
             Case{"momentum kick inside 5", 4.5, pIn, vIn, {-11.0, 0.0, 0.0}, 0.1, 0, 1.0, 1, 8},
             Case{"radial velocity rising inside 3", 2.9, pIn, {-0.05, 0.5, 0.0}, fIn, 0.1, 0, -0.5, 1, 10},
             Case{"r^2 = 16 exactly is outside", 4.0, {0.2, 0.5, 0.0}, vIn, fIn, 0.1, 0, 1.0, 0, 99},
             Case{"runaway momentum at r^2 = 20 goes on", r20, {-1.0, 11.0, 0.0}, vIn, fIn, 0.1, 0, 1.0, 0, 99},
             Case{"quiet inspiral", 4.5, pIn, vIn, fIn, 0.1, 0, 1.0, 0, 99},
         }) {
        p->omega = c.remembered;
        p->omegaPeaked = c.peaked;
        p->prevRdot = c.prevRdot;
        // 99 is a marker that no stop reason uses: finding it afterwards shows that the call left
        // the reason alone.
        p->terminationReason = 99;
        const double y[14] = {c.r, 0, 0, c.pT[0], c.pT[1], c.pT[2], 0.01, 0, 0, 0, 0.01, 0, 0, 0};
        const double d[14] = {c.xDot[0], c.xDot[1], c.xDot[2], c.pDot[0], c.pDot[1], c.pDot[2], 0, 0, 0, 0, 0, 0, 0,
                              0};
        // The capture only keeps the messages of the stop test out of the test output; their text
        // is not checked.
        CaptureStderr();
        EXPECT_EQ(VekEOBSpinPrecStopConditionBasedOnPR(0.0, y, d, p.get()), c.stop) << c.what;
        GetCapturedStderr();
        EXPECT_EQ(p->terminationReason, c.reason) << c.what;
        // The previous radial velocity is refreshed when the call gets as far as the test behind
        // reason 10, so it is checked for that reason and for runs that go on, not for earlier
        // stops.
        if (c.reason == 10 || c.reason == 99) {
            EXPECT_DOUBLE_EQ(p->prevRdot, c.xDot[0]) << c.what; // rdot = xDot_x for x along x
        }
        if (c.reason == 99) {
            EXPECT_DOUBLE_EQ(p->omega, c.xDot[1] / c.r) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Integration stages

TEST(IntegrationStages, ConversionPutsTheAlignedOrbitInTheXYPlane)
{
    Params p = alignedRun(0.3, -0.2);
    const int n = 3;
    Array aligned(CreateREAL8Array(2, 5, n));
    // Rows are time, r, phi, prT and pphi. Phases of 0, 1 and 4 put the samples in different
    // quadrants, so a swapped sine or cosine or a lost sign cannot cancel out.
    const double rows[5][3] = {{0, 1, 2}, {10, 9.5, 9}, {0.0, 1.0, 4.0}, {-0.01, -0.02, -0.03}, {3.6, 3.5, 3.4}};
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < n; ++k)
            aligned->data[j * n + k] = rows[j][k];
    REAL8Array *out = nullptr;
    ASSERT_EQ(SEOBConvertSpinAlignedDynamicsToGenericSpins(&out, aligned.get(), n, 0.3, -0.2, p.get()), 0);
    Trajectory t{Array(out), n};
    ASSERT_EQ(out->dims->data[0], 15u);
    for (int k = 0; k < n; ++k) {
        const Rates4 back = t.aligned(k);
        EXPECT_EQ(t.at(0, k), rows[0][k]);
        EXPECT_NEAR(back[0], rows[1][k], 1e-14);
        // The phase is copied and has to match exactly; the other aligned values pass through a
        // sine and a cosine and back, so they are compared within rounding.
        EXPECT_EQ(back[1], rows[2][k]);
        EXPECT_NEAR(back[2], rows[3][k], 1e-15);
        EXPECT_NEAR(back[3], rows[4][k], 1e-14);
        // These rows are z, p_z, the in-plane components of both spins and the precession phase,
        // none of which an aligned orbit has.
        for (int j : {3, 6, 7, 8, 10, 11, 14})
            EXPECT_EQ(t.at(j, k), 0.0) << j;
        EXPECT_EQ(t.at(9, k), p->s1Vec->data[2]);
        EXPECT_EQ(t.at(12, k), p->s2Vec->data[2]);
    }
}

// Without radiation reaction an aligned run from r = 15 keeps its energy
// and angular momentum over ten orbits, and ends at its end time.
TEST(IntegrationStages, ConservativeAlignedRunConservesEnergyAndAngularMomentum)
{
    Params p = alignedRun(0.5, 0.3);
    // Two per cent more angular momentum than the circular orbit makes r = 15 the pericentre, so
    // the radius first grows and the orbit stays away from the plunge.
    const double r0 = 15.0, pphi0 = 1.02 * circularPphi(p.get(), r0);
    Vector state = genericState(p.get(), r0, 0.0, 0.0, pphi0);
    // Ten Kepler periods of 2 pi r^1.5, about 365 each in units of the total mass, so about 3650.
    // Being positive, this end time also selects the conservative equations.
    const double tEnd = 10.0 * 2.0 * M_PI * std::pow(r0, 1.5);
    const Trajectory t = runStage(SEOBIntegrateDynamics_Conserve, state.get(), p.get(), 0.0, tEnd, 0);
    ASSERT_GT(t.n, 100);
    EXPECT_LT(t.at(0, t.n - 1), tEnd);
    EXPECT_GT(t.at(0, t.n - 1), tEnd - 100.0);
    // Turns the aligned state onto the x axis, with momentum (prT, pphi/r, 0), which the
    // Hamiltonian of aligned spins does not notice. The two vectors only borrow the local arrays
    // and must not be destroyed.
    auto energy = [&](const Rates4 &y) {
        double x[3] = {y[0], 0, 0}, pv[3] = {y[2], y[3] / y[0], 0};
        REAL8Vector xV{3, x}, pV{3, pv};
        return EOBHamiltonian(p->eta, &xV, &pV, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, 1, p->hamCoeffs);
    };
    const double H0 = energy(t.aligned(0));
    double worstH = 0.0, worstL = 0.0, rMin = r0, rMax = r0;
    for (int k = 0; k < t.n; ++k) {
        const Rates4 y = t.aligned(k);
        worstH = std::max(worstH, std::fabs(energy(y) / H0 - 1.0));
        // The angular momentum has no torque here, so it may drift by rounding alone; the energy
        // is bounded by the integration error, hence the far looser limit above.
        worstL = std::max(worstL, std::fabs(y[3] / pphi0 - 1.0));
        rMin = std::min(rMin, y[0]);
        rMax = std::max(rMax, y[0]);
    }
    EXPECT_LT(worstH, 1e-8);
    EXPECT_LT(worstL, 1e-13);
    EXPECT_GT(rMax - rMin, 0.5); // an eccentric orbit, so the test sees the radial motion
}

TEST(IntegrationStages, FineStageShiftsTimesResamplesAndKeepsTheInitialState)
{
    Params p = alignedRun(0.3, -0.2);
    const double r0 = 10.0;
    // Just below the circular angular momentum: the orbit starts at its
    // apocentre, and the circular fine stop fires when the radial force turns
    // near the pericentre.
    Vector state = genericState(p.get(), r0, 0.0, 0.0, 0.99 * circularPphi(p.get(), r0));
    // The caller may start several stages from one state, as this test does, so its state has to
    // come back bit for bit.
    std::vector<double> before(state->data, state->data + 14);

    const Trajectory fine = runStage(SEOBIntegrateDynamics, state.get(), p.get(), 200.0, 400.0, 1);
    ASSERT_GE(fine.n, 3);
    EXPECT_EQ(std::vector<double>(state->data, state->data + 14), before);
    EXPECT_EQ(fine.array->dims->data[0], 15u);
    // The output has to begin at the start time that was passed in, so that a fine stage can be
    // joined to the coarse one before it.
    EXPECT_EQ(fine.at(0, 0), 200.0);
    for (int k = 1; k < fine.n; ++k)
        EXPECT_NEAR(fine.at(0, k) - fine.at(0, k - 1), 0.5, 1e-12);
    const Rates4 start = fine.aligned(0);
    EXPECT_NEAR(start[0], r0, 1e-14);
    EXPECT_NEAR(start[2], 0.0, 1e-15);
    // Stopped by the turning radial force, far outside r = 6.
    EXPECT_GT(fine.r(fine.n - 1), 9.0);
    EXPECT_LT(fine.r(fine.n - 1), r0 - 0.05);

    // The adaptive twin keeps the integrator's own steps.
    const Trajectory adaptive = runStage(SEOBIntegrateDynamics_adaptive, state.get(), p.get(), 200.0, 400.0, 1);
    ASSERT_GE(adaptive.n, 3);
    EXPECT_EQ(adaptive.at(0, 0), 200.0);
    std::vector<double> steps;
    for (int k = 1; k < adaptive.n; ++k)
        steps.push_back(adaptive.at(0, k) - adaptive.at(0, k - 1));
    // The sampling flag is set in this call too; steps that differ by more than 0.01 prove that
    // the adaptive stage does not resample to 0.5.
    EXPECT_GT(*std::max_element(steps.begin(), steps.end()) - *std::min_element(steps.begin(), steps.end()), 0.01);
    // Both stages end by the same stop test but sample differently near it, so their last times
    // agree only to within a few steps.
    EXPECT_NEAR(adaptive.at(0, adaptive.n - 1), fine.at(0, fine.n - 1), 5.0);
}

// The start time and the eccentricity choose the stop test of an aligned
// run: the coarse stage runs into the plunge until the frequency peaks, the
// circular fine stage stops as soon as the radial force turns, and the
// eccentric fine stage rides through the pericentre down to the stop radius.
TEST(IntegrationStages, StartTimeAndEccentricityChooseTheAlignedStopTest)
{
    ProcessSettingsGuard guard;
    set_h_rISCO(6.0);
    struct Case {
        const char *what;
        double e0, tStart;
        bool plunges;
    };
    for (const Case &c : {Case{"coarse", 0.0, 0.0, true}, Case{"circular fine", 0.0, 100.0, false},
                          Case{"eccentric fine", 0.1, 100.0, true}}) {
        Params p = alignedRun(0.3, -0.2, c.e0);
        const double r0 = 9.0;
        // Half a per cent below the circular value the radial force points inward at the start; at
        // or above it the circular fine test would fire at once. The orbit is the same in all
        // three cases, so the different endings come from the choice of stop test.
        Vector state = genericState(p.get(), r0, 0.0, 0.0, 0.995 * circularPphi(p.get(), r0));
        const Trajectory t = runStage(SEOBIntegrateDynamics, state.get(), p.get(), c.tStart, c.tStart + 2000.0, 0);
        ASSERT_GE(t.n, 3) << c.what;
        EXPECT_EQ(t.at(0, 0), c.tStart) << c.what;
        const double rEnd = t.r(t.n - 1);
        if (c.plunges) {
            EXPECT_LT(rEnd, 6.0) << c.what;
        } else {
            EXPECT_GT(rEnd, 8.0) << c.what;
        }
        if (c.e0 == 0.0 && c.tStart == 0.0) {
            EXPECT_LT(rEnd, 4.5) << c.what; // the frequency peaks close to the light ring
        }
    }
}

TEST(IntegrationStages, FastAlignedStageWritesRatesAndEnergyRows)
{
    Params p = alignedRun(0.3, -0.2);
    const double r0 = 10.0;
    Vector state(CreateREAL8Vector(4));
    const double y0[4] = {r0, 0.0, 0.0, 0.995 * circularPphi(p.get(), r0)};
    std::copy(y0, y0 + 4, state->data);
    // A start time of 0 gives the integrator's own steps, a later one gives output resampled every
    // 0.5.
    for (double tStart : {0.0, 50.0}) {
        REAL8Array *out = nullptr;
        UINT4 n = 0;
        ASSERT_EQ(SEOBIntegrateDynamics_SA(&out, &n, state.get(), 1e-10, 1e-10, 0.5, 1e-6, tStart, tStart + 3000.0,
                                           p.get()),
                  0);
        Trajectory t{Array(out), int(n)};
        ASSERT_GE(t.n, 3);
        EXPECT_EQ(out->dims->data[0], 8u);
        EXPECT_EQ(t.at(0, 0), tStart);
        EXPECT_EQ(std::vector<double>(state->data, state->data + 4), std::vector<double>(y0, y0 + 4));
        for (int k : {0, t.n / 2}) {
            const double y[4] = {t.at(1, k), t.at(2, k), t.at(3, k), t.at(4, k)};
            double d[4];
            // Besides the rates, this call leaves the energy of the state in p->lastH, so it has
            // to come before the comparison with row 7 and be repeated for each sample.
            ASSERT_EQ(VekSpinAlignedHcapDerivative_SA(0.0, y, d, p.get()), 0);
            // The interpolated rows of the resampled output carry the spline
            // error; the adaptive ones are the rates at the sample.
            const double tol = tStart > 0.0 ? 1e-6 : 1e-14;
            EXPECT_NEAR(t.at(5, k), d[0], tol) << k;
            EXPECT_NEAR(t.at(6, k), d[1], tol) << k;
            EXPECT_NEAR(t.at(7, k), p->lastH, tol) << k;
        }
        if (tStart > 0.0) {
            EXPECT_NEAR(t.at(0, 1) - t.at(0, 0), 0.5, 1e-12);
        }
    }
}

TEST(IntegrationStages, PrecessingRoadIntegratesTheFullStateToThePlunge)
{
    Params p(CreateSpinEOBParams(20.0, 10.0, 0.4, -0.3, 0.5, -0.2, 0.6, 0.1, nullptr, 0.0));
    ASSERT_EQ(p->alignedSpins, 0);
    // Circular angular momentum around a non-spinning hole of unit mass, r/sqrt(r - 3) = 7/2 =
    // 3.5. It is only a rough start for spinning bodies, but good enough for a run that is meant
    // to plunge.
    const double r0 = 7.0, pphi = r0 / std::sqrt(r0 - 3.0);
    Vector state(CreateREAL8Vector(14));
    const double y0[14] = {r0, 0, 0, -0.01, pphi / r0, 0, p->s1Vec->data[0], p->s1Vec->data[1], p->s1Vec->data[2],
                           p->s2Vec->data[0], p->s2Vec->data[1], p->s2Vec->data[2], 0, 0};
    std::copy(y0, y0 + 14, state->data);
    // A value no stop reason has. The check for 0 or more afterwards shows that a real stop ended
    // the run, neither the end time nor the NaN reason, which is -1.
    p->terminationReason = -999;
    const Trajectory t = runStage(SEOBIntegrateDynamics, state.get(), p.get(), 10.0, 3000.0, 0, 0.5, nullptr, 1e-8);
    ASSERT_GE(t.n, 3);
    EXPECT_EQ(t.at(0, 0), 10.0);
    EXPECT_EQ(t.array->dims->data[0], 15u);
    for (int j = 1; j < 15; ++j)
        EXPECT_EQ(t.at(j, 0), y0[j - 1]) << j;
    EXPECT_GE(p->terminationReason, 0);
    EXPECT_LT(t.r(t.n - 1), 5.0);
    // The orbital phase grows and the precession phase moves.
    EXPECT_GT(t.at(13, t.n - 1), 2.0 * M_PI);
    EXPECT_NE(t.at(14, t.n - 1), 0.0);
    // Creation sets this flag to 1; a stage that changes it on the way has to put it back for
    // whoever uses the record next.
    EXPECT_EQ(p->tortoise, 1);
}

TEST(IntegrationStages, ConserveStageSelectsTheEquationsByTheEndTime)
{
    // Dissipative for a negative end time: it runs until the coarse stop test
    // (an end time of 1000 only sizes the store) and radiates.
    Params p = alignedRun(0.3, -0.2);
    const double r0 = 7.0;
    Vector state = genericState(p.get(), r0, 0.0, 0.0, circularPphi(p.get(), r0));
    // The end time of -1 lies before the start, so it cannot bound the run; only the stop test can
    // end it.
    const Trajectory diss = runStage(SEOBIntegrateDynamics_Conserve, state.get(), p.get(), 0.0, -1.0, 0);
    ASSERT_GE(diss.n, 3);
    EXPECT_LT(diss.r(diss.n - 1), 6.0);
    // Radiation carries angular momentum away. With the conservative equations the two values
    // would agree to rounding.
    EXPECT_LT(diss.aligned(diss.n - 1)[3], diss.aligned(0)[3]);

    // Conservative on the precessing road: resampled, ending at its end time.
    Params q(CreateSpinEOBParams(20.0, 10.0, 0.4, -0.3, 0.5, -0.2, 0.6, 0.1, nullptr, 0.0));
    const double pphi = 15.0 / std::sqrt(12.0);
    Vector s(CreateREAL8Vector(14));
    const double y0[14] = {15.0, 0, 0, 0, pphi / 15.0, 0, q->s1Vec->data[0], q->s1Vec->data[1], q->s1Vec->data[2],
                           q->s2Vec->data[0], q->s2Vec->data[1], q->s2Vec->data[2], 0, 0};
    std::copy(y0, y0 + 14, s->data);
    const Trajectory cons = runStage(SEOBIntegrateDynamics_Conserve, s.get(), q.get(), 100.0, 300.0, 1, 1.0);
    // The grid k deltaT from the start reaches the end time (up to the
    // rounding of the last step).
    ASSERT_GE(cons.n, 200);
    // From 100 to 300 in steps of 1.0 there are 201 grid points; if the integrator's last step
    // rounds to just under 300 the final point is lost and 200 remain. The last sample is then
    // 299, which the bound of 298.9 below allows.
    ASSERT_LE(cons.n, 201);
    EXPECT_EQ(cons.array->dims->data[0], 15u);
    EXPECT_EQ(cons.at(0, 0), 100.0);
    for (int k = 1; k < cons.n; ++k)
        EXPECT_NEAR(cons.at(0, k) - cons.at(0, k - 1), 1.0, 1e-12);
    EXPECT_GT(cons.at(0, cons.n - 1), 298.9);
    // The samples come from an interpolation even at the start, so they match within 1e-12 rather
    // than exactly, unlike in the run without resampling.
    for (int j = 1; j < 15; ++j)
        EXPECT_NEAR(cons.at(j, 0), y0[j - 1], 1e-12) << j;
}

TEST(IntegrationStages, FailuresAreReportedNotHandedOn)
{
    Params p = alignedRun(0.3, -0.2);
    const double r0 = 10.0, pphi = circularPphi(p.get(), r0);
    // One capture spans all the failures and is read after the block, when the guard has already
    // restored the verbosity. Captures cannot be nested, so nothing inside may start another.
    CaptureStderr();
    {
        ProcessSettingsGuard guard;
        LOG_SetPrintDebugLogFlag(1);

        // No angular momentum: the first evaluation fails.
        Vector radial = genericState(p.get(), r0, 0.0, -0.1, 0.0);
        int status = 0;
        Trajectory t = runStage(SEOBIntegrateDynamics, radial.get(), p.get(), 0.0, 100.0, 0, 0.5, &status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(t.n, 0);
        EXPECT_EQ(t.array, nullptr);

        // A first step a thousand orbits long throws the trial states off the
        // orbit; the step keeps failing and the stage must not pass the lone
        // start sample on.
        Vector circ = genericState(p.get(), r0, 0.0, 0.0, 0.995 * pphi);
        t = runStage(SEOBIntegrateDynamics_adaptive, circ.get(), p.get(), 0.0, 1e7, 0, 1e6, &status);
        EXPECT_EQ(status, -1);

        // The circular fine stop fires at the start: nothing to hand on.
        Vector outgoing = genericState(p.get(), r0, 0.0, 0.0, 1.01 * pphi);
        t = runStage(SEOBIntegrateDynamics, outgoing.get(), p.get(), 100.0, 300.0, 1, 0.5, &status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(t.n, 0);

        REAL8Array *out = nullptr;
        // Starts nonzero to show that the stage clears the count even when it refuses a null
        // state.
        UINT4 n = 7;
        EXPECT_EQ(SEOBIntegrateDynamics(&out, &n, nullptr, 1e-10, 1e-10, 0.5, 1e-6, 0, 100, p.get(), 0), -1);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(out, nullptr);
    }
    const std::string log = GetCapturedStderr();
    // The messages tell the failures apart: the same status of -1 covers a run that could not
    // start, a step that kept failing and a trajectory that is too short.
    EXPECT_NE(log.find("Integration Failed!!!"), std::string::npos);
    EXPECT_NE(log.find("failing step"), std::string::npos);
    EXPECT_NE(log.find("fewer than the 3 needed"), std::string::npos);
}
