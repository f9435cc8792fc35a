// NQC correction: the factor and its window, the window placed on a
// trajectory, and the coefficients of one mode, whose correction must meet
// the numerical-relativity amplitude, slope, curvature, frequency and
// frequency slope at the attachment time.
#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "failValue.h"
#include "gslSupport.h"
#include "merger/pNQCcorrection.h"
#include "merger/pNRPeakFits.h"
#include "myLog.h"
#include "myUtils.h"
#include "pUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using cplx = std::complex<double>;

EOBNonQCCoeffs someCoefficients()
{
    return EOBNonQCCoeffs{0.3, -0.8, 1.1, 0.2, -0.05, 0.04, 0.15, -0.6, 0.3, -0.2};
}

bool allZero(const EOBNonQCCoeffs &c)
{
    const double v[10] = {c.a1, c.a2, c.a3, c.a3S, c.a4, c.a5, c.b1, c.b2, c.b3, c.b4};
    for (double x : v)
        if (x != 0.0)
            return false;
    return true;
}

// The factor of the polar form at (r, pr), frequency omega and time t.
cplx polarFactor(double r, double pr, double omega, double t, double tWind, double wWind, const EOBNonQCCoeffs &c)
{
    double values[4] = {r, 0.7, pr, 3.1};
    REAL8Vector v{4, values};
    COMPLEX16 f(NAN, NAN);
    EXPECT_EQ(VekSimIMRSpinEOBSANonQCCorrection(&f, &v, omega, t, tWind, wWind, &c), 0);
    return f;
}

} // namespace

TEST(NQCWindow, HalfAtCentreAndLimits)
{
    EXPECT_EQ(NQCWindow(12.0, 12.0, 0.7), 0.5);
    EXPECT_NEAR(NQCWindow(1e3, 0.0, 1.0), 1.0, 1e-300);
    EXPECT_EQ(NQCWindow(-1e3, 0.0, 1.0), 0.0); // the exponential overflows: exactly 0
    // The window stages choose the rate 50 ln 2 / D: a time D before the
    // centre the window is down to 1/(1 + 2^50).
    const double D = 237.0;
    EXPECT_NEAR(NQCWindow(100.0 - D, 100.0, 34.657359027997266 / D), 8.881784197001244e-16, 1e-28);
    EXPECT_NEAR(34.657359027997266, 50.0 * std::log(2.0), 1e-14);
}

// Zero coefficients or zero radial momentum: exactly 1 + 0i, whatever the
// sample; far before the window's centre the factor is 1 + 0i as well.
TEST(NQCFactor, IdentityCases)
{
    const EOBNonQCCoeffs zero{};
    const EOBNonQCCoeffs c = someCoefficients();
    for (double r : {1.5, 3.0, 12.0}) {
        EXPECT_EQ(polarFactor(r, -0.3, 0.2, 5.0, 0.0, 0.0, zero), cplx(1.0, 0.0));
        EXPECT_EQ(polarFactor(r, -0.3, 0.2, 5.0, 40.0, 0.5, zero), cplx(1.0, 0.0));
        EXPECT_EQ(polarFactor(r, 0.0, 0.2, 5.0, 0.0, 0.0, c), cplx(1.0, 0.0));
    }
    EXPECT_EQ(polarFactor(2.0, -0.3, 0.2, -2000.0, 40.0, 1.0, c), cplx(1.0, 0.0));

    // The precessing form at the same r, pr: x along an arbitrary direction,
    // p with that radial component.
    const double r = 2.7, pr = -0.21, omega = 0.23;
    const double n[3] = {0.48, -0.6, 0.64}; // unit vector
    double state[14] = {
        r * n[0], r * n[1], r * n[2], pr * n[0] + 0.6 * 0.8, pr * n[1] + 0.48 * 0.8, pr * n[2], 0, 0, 0, 0, 0, 0, 0, 0};
    REAL8Vector cart{14, state};
    COMPLEX16 f;
    ASSERT_EQ(VekSimIMRSpinEOBNonQCCorrection(&f, &cart, omega, 3.0, 0.0, 0.0, &c), 0);
    const cplx g = polarFactor(r, pr, omega, 3.0, 0.0, 0.0, c);
    EXPECT_NEAR(std::abs(f - g), 0.0, 1e-14);
    EXPECT_NE(std::abs(g - 1.0), 0.0);
}

// The factor's modulus and argument as the model writes them; at the window's
// centre W = 1/2 quarters the modulus correction and halves the argument;
// the window-free polar form ignores the window.
TEST(NQCFactor, ModulusAndArgument)
{
    const EOBNonQCCoeffs c = someCoefficients();
    const double r = 2.4, pr = -0.37, omega = 0.27, rO = r * omega;
    const double mag =
        1.0 + pr * pr / (rO * rO) *
                  (c.a1 + c.a2 / r + (c.a3 + c.a3S) / std::pow(r, 1.5) + c.a4 / (r * r) + c.a5 / std::pow(r, 2.5));
    const double arg = c.b1 * pr / rO + pr * pr * pr / rO * (c.b2 + c.b3 / std::sqrt(r) + c.b4 / r);
    const cplx off = polarFactor(r, pr, omega, 7.0, -1.0, 3.0, c);
    EXPECT_NEAR(std::abs(off), mag, 1e-14);
    EXPECT_NEAR(std::arg(off), arg, 1e-14);

    const cplx half = polarFactor(r, pr, omega, 7.0, 7.0, 3.0, c);
    EXPECT_NEAR(std::abs(half) - 1.0, 0.25 * (mag - 1.0), 1e-14);
    EXPECT_NEAR(std::arg(half), 0.5 * arg, 1e-14);

    double values[4] = {r, 0.0, pr, 1.0};
    REAL8Vector v{4, values};
    COMPLEX16 free;
    ASSERT_EQ(VekSimIMREOBNonQCCorrection(&free, &v, omega, &c), 0);
    EXPECT_EQ(free, off);
}

TEST(NQCFactor, RefusesMissingArguments)
{
    const EOBNonQCCoeffs c{};
    double values[4] = {2.0, 0.0, -0.1, 1.0};
    REAL8Vector v{4, values}, shortV{3, values};
    COMPLEX16 f(5.0, 5.0);
    EXPECT_EQ(VekSimIMRSpinEOBNonQCCorrection(nullptr, &v, 0.2, 0, 0, 0, &c), -1);
    EXPECT_EQ(VekSimIMRSpinEOBNonQCCorrection(&f, &v, 0.2, 0, 0, 0, &c), -1); // needs six entries
    EXPECT_EQ(VekSimIMRSpinEOBSANonQCCorrection(&f, &shortV, 0.2, 0, 0, 0, &c), -1);
    EXPECT_EQ(VekSimIMREOBNonQCCorrection(&f, &v, 0.2, nullptr), -1);
    EXPECT_EQ(f, COMPLEX16(5.0, 5.0));
}

namespace {

// A spin-aligned trajectory of n samples with the given prT and r rows (t on
// a 0.5 M grid starting at 10); rdot follows prT.
struct SATrajectory {
    SEOBSAdynamics *d = nullptr;
    REAL8Array *array = nullptr;
    SATrajectory(const std::vector<double> &prT, const std::vector<double> &r)
    {
        const UINT4 n = UINT4(prT.size());
        array = CreateREAL8Array(2, 8, int(n));
        for (UINT4 i = 0; i < n; ++i) {
            double *col = array->data + i;
            col[0] = 10.0 + 0.5 * i;
            col[n] = r[i];
            col[2 * n] = 0.1 * i;
            col[3 * n] = prT[i];
            col[4 * n] = 3.0;
            col[5 * n] = prT[i];
            col[6 * n] = 0.1;
            col[7 * n] = 0.9;
        }
        EXPECT_EQ(SEOBComputeExtendedSEOBSAdynamics(&d, array, int(n), nullptr), 0);
    }
    ~SATrajectory()
    {
        if (d)
            DestroySEOBSAdynamics(d);
    }
};

struct Window {
    double tWind, wWind;
};

Window windowOf(const SATrajectory &traj, double tAttach, double t6, double tstart, double rmin, int flag)
{
    SpinEOBParams p{};
    EXPECT_EQ(SEOBSACalculateNQCWindowFactorsFromDyn(traj.d, tAttach, t6, tstart, rmin, flag, &p), 0);
    return {p.tWind, p.wWind};
}

} // namespace

// The window centre from the sign changes of the radial momentum (flag 0) or
// the radial velocity (flag != 0), and its rate from the longer of the two
// spans.
TEST(NQCWindowStage, CentreAndRate)
{
    const double ln2x50 = 34.657359027997266;
    // Sign changes between samples 2|3 and 6|7; the scan meets 6 first.
    const std::vector<double> prT = {-1, -1, -1, 1, 1, 1, 1, -1, -1, -1};
    const std::vector<double> r(10, 5.0);
    SATrajectory traj(prT, r);
    const double t6 = 11.0, tstart = 10.0, tAttach = 300.0;
    Window w = windowOf(traj, tAttach, t6, tstart, 0.0, 0);
    EXPECT_EQ(w.tWind, 10.0 + 0.5 * 6);
    EXPECT_EQ(w.wWind, ln2x50 / (tAttach - tstart));
    // flag != 0: the latest change of rdot, centre halfway to tAttach.
    w = windowOf(traj, tAttach, t6, tstart, 0.0, 1);
    EXPECT_EQ(w.tWind, 0.5 * (13.0 + tAttach));
    // The other span wins when it is the longer one.
    w = windowOf(traj, 20.0, -500.0, 15.0, 0.0, 0);
    EXPECT_EQ(w.wWind, ln2x50 / (13.0 + 500.0));

    // Samples below rmin are passed over: the late change is not seen, but a
    // change whose earlier sample lies above rmin still counts.
    std::vector<double> rDip = r;
    for (int i = 4; i < 10; ++i)
        rDip[i] = 1.0;
    SATrajectory dip(prT, rDip);
    EXPECT_EQ(windowOf(dip, tAttach, t6, tstart, 2.0, 0).tWind, 11.0);
    rDip[2] = 1.0;
    SATrajectory dip2(prT, rDip);
    EXPECT_EQ(windowOf(dip2, tAttach, t6, tstart, 2.0, 0).tWind, 10.0); // none left: sample 0

    // One sign change: its earlier sample. A sample with prT exactly 0 never
    // counts. No change at all: t[0], or halfway to tAttach for flag != 0.
    SATrajectory one({1, 1, 1, 1, -1, -1}, std::vector<double>(6, 5.0));
    EXPECT_EQ(windowOf(one, tAttach, t6, tstart, 0.0, 0).tWind, 11.5);
    SATrajectory zero({1, 1, 0, -1, -1, -1}, std::vector<double>(6, 5.0));
    EXPECT_EQ(windowOf(zero, tAttach, t6, tstart, 0.0, 0).tWind, 10.0);
    SATrajectory none({1, 1, 1}, std::vector<double>(3, 5.0));
    EXPECT_EQ(windowOf(none, tAttach, t6, tstart, 0.0, 1).tWind, 0.5 * (10.0 + tAttach));
    SATrajectory single({-1}, {5.0});
    EXPECT_EQ(windowOf(single, tAttach, t6, tstart, 0.0, 0).tWind, 10.0);
}

TEST(NQCWindowStage, RefusesAnEmptyTrajectory)
{
    SEOBdynamics *empty = CreateSEOBdynamics(0);
    ASSERT_NE(empty, nullptr);
    SpinEOBParams p{};
    p.tWind = 7.0;
    EXPECT_EQ(SEOBCalculateNQCWindowFactorsFromDyn(empty, 1, 1, 1, 0, 0, &p), -1);
    EXPECT_EQ(SEOBCalculateNQCWindowFactorsFromDyn(nullptr, 1, 1, 1, 0, 0, &p), -1);
    EXPECT_EQ(p.tWind, 7.0);
    DestroySEOBdynamics(empty);
}

namespace {

// Smooth plunge-like series of one mode on the local grid i dt: amplitude,
// phase (falling, so the mode frequency is -phase'), separation, radial
// momentum and orbital frequency.
struct ModeSeries {
    UINT4 n;
    double dt;
    std::vector<double> amp, phase, r, pr, omega;
    ModeSeries(UINT4 n_, double dt_) : n(n_), dt(dt_), amp(n), phase(n), r(n), pr(n), omega(n)
    {
        for (UINT4 i = 0; i < n; ++i) {
            const double t = i * dt, s = t / (n * dt);
            r[i] = 6.0 - 3.5 * s * s;
            pr[i] = -0.02 - 0.3 * s * s * s;
            omega[i] = std::pow(r[i], -1.5);
            amp[i] = 0.1 + 0.25 * s * s - 0.05 * std::sin(3.0 * s);
            phase[i] = -2.0 * t * (0.14 + 0.1 * s * s);
        }
    }
    REAL8Vector view(std::vector<double> &v) { return REAL8Vector{n, v.data()}; }
};

struct Solve {
    int l, m;
    double m1, m2, chiS, chiA;
    double timePeak, time0, tWind, wWind;
};

int solve(ModeSeries &s, const Solve &q, EOBNonQCCoeffs *c, const SpinEOBParams *p)
{
    REAL8Vector a = s.view(s.amp), ph = s.view(s.phase), r = s.view(s.r), pr = s.view(s.pr), om = s.view(s.omega);
    return VekSimIMRSpinEOBCalculateNQCCoefficientsV4(&a, &ph, &r, &pr, &om, q.l, q.m, q.timePeak, q.time0, s.dt, q.m1,
                                                      q.m2, q.chiA, q.chiS, q.tWind, q.wWind, c, p);
}

// The corrected mode's amplitude, slope, curvature, frequency and frequency
// slope at t, from splines of the series multiplied sample by sample by the
// factor (with the window on the clock t_i + time0).
struct Jet {
    double amp, ampDot, ampDDot, omega, omegaDot;
};
Jet correctedJet(const ModeSeries &s, const Solve &q, const EOBNonQCCoeffs &c, double t)
{
    std::vector<double> tGrid(s.n), amp(s.n), phase(s.n);
    for (UINT4 i = 0; i < s.n; ++i) {
        tGrid[i] = i * s.dt;
        const cplx f = polarFactor(s.r[i], s.pr[i], s.omega[i], tGrid[i] + q.time0, q.tWind, q.wWind, c);
        amp[i] = s.amp[i] * std::abs(f);
        phase[i] = s.phase[i] + std::arg(f);
    }
    REAL8Vector phaseView{s.n, phase.data()};
    VekREAL8VectorUnwrapAngle(&phaseView, &phaseView); // the factor's argument may pass +-pi
    eob::Spline spline;
    EXPECT_TRUE(spline.init(tGrid.data(), amp.data(), s.n));
    Jet j;
    j.amp = spline.eval(t);
    j.ampDot = spline.deriv(t);
    j.ampDDot = spline.deriv2(t);
    EXPECT_TRUE(spline.init(tGrid.data(), phase.data(), s.n));
    j.omega = -spline.deriv(t);
    j.omegaDot = -spline.deriv2(t);
    return j;
}

// The fits the solve aims at for (l, m) of q.
Jet fitJet(const Solve &q)
{
    const double eta = q.m1 * q.m2 / ((q.m1 + q.m2) * (q.m1 + q.m2));
    const double chi = (q.m1 - q.m2) / (q.m1 + q.m2) * q.chiA / (1.0 - 2.0 * eta) + q.chiS;
    return {std::fabs(VekSimIMREOBGetNRSpinPeakAmplitudeV4(q.l, q.m, q.m1, q.m2, q.chiS, q.chiA)),
            VekSimIMREOBGetNRSpinPeakADotV4(q.l, q.m, q.m1, q.m2, q.chiS, q.chiA),
            VekSimIMREOBGetNRSpinPeakADDotV4(q.l, q.m, q.m1, q.m2, q.chiS, q.chiA),
            VekSimIMREOBGetNRSpinPeakOmegaV4(q.l, q.m, eta, chi),
            VekSimIMREOBGetNRSpinPeakOmegaDotV4(q.l, q.m, eta, chi)};
}

// The corrected series are formed sample by sample, so the match holds to the
// rounding of the products (amplified by the spline's second derivative on
// the 0.02 M grid), not exactly.
void expectMatch(const Jet &got, const Jet &want, const std::string &what)
{
    EXPECT_NEAR(got.amp, want.amp, 1e-11 * want.amp) << what;
    EXPECT_NEAR(got.ampDot, want.ampDot, 1e-10 * want.amp) << what;
    EXPECT_NEAR(got.ampDDot, want.ampDDot, 1e-9 * want.amp) << what;
    EXPECT_NEAR(got.omega, want.omega, 1e-11 * want.omega) << what;
    EXPECT_NEAR(got.omegaDot, want.omegaDot, 1e-9 * want.omega) << what;
}

class NQCCoefficients : public LeakCheckedTest {};

} // namespace

// For every mode, with and without the window, with masses in either order:
// the corrected mode meets the five fits at timePeak - Deltat of the mode.
TEST_F(NQCCoefficients, CorrectedModeMeetsTheFits)
{
    ModeSeries s(2001, 0.02);
    SpinEOBParams p{};
    HyperParams hp{};
    p.hyperParams = &hp;
    const Solve solves[] = {
        {2, 2, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0},   {2, 1, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0},
        {3, 3, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0},   {4, 4, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0},
        {5, 5, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0},   {2, 2, 10, 30, 0.1, -0.4, 30.0, 100.0, 0.0, 0.0},
        {2, 2, 20, 20, 0.5, 0.0, 35.0, 100.0, 118.0, 0.3}, {3, 3, 25, 15, -0.3, 0.2, 35.0, 100.0, 110.0, 0.5},
    };
    for (const Solve &q : solves) {
        EOBNonQCCoeffs c;
        ASSERT_EQ(solve(s, q, &c, &p), 0) << q.l << q.m;
        EXPECT_EQ(c.a3S, 0.0);
        EXPECT_EQ(c.a4, 0.0);
        EXPECT_EQ(c.a5, 0.0);
        EXPECT_EQ(c.b3, 0.0);
        EXPECT_EQ(c.b4, 0.0);
        const double tNQC =
            q.timePeak - VekSimIMREOBGetNRSpinPeakDeltaTv4(q.l, q.m, q.m1, q.m2, q.chiS + q.chiA, q.chiS - q.chiA, &hp);
        expectMatch(correctedJet(s, q, c, tNQC), fitJet(q), "mode " + std::to_string(q.l * 10 + q.m));
    }
    // (5,5) attaches 10 M before (2,2).
    EXPECT_EQ(VekSimIMREOBGetNRSpinPeakDeltaTv4(5, 5, 30, 10, 0.5, -0.3, &hp),
              VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, 30, 10, 0.5, -0.3, &hp) + 10.0);

    // With the host's override the attachment is timePeak - Deltat22.
    hp.useOverrides = 1;
    hp.Deltat22 = 4.25;
    const Solve q{2, 2, 30, 10, 0.1, 0.4, 30.0, 100.0, 0.0, 0.0};
    EOBNonQCCoeffs c;
    ASSERT_EQ(solve(s, q, &c, &p), 0);
    expectMatch(correctedJet(s, q, c, 30.0 - 4.25), fitJet(q), "override");
}

// Every failure is -1 with all ten coefficients 0.
TEST_F(NQCCoefficients, FailuresLeaveZeroCoefficients)
{
    SpinEOBParams p{};
    HyperParams hp{};
    p.hyperParams = &hp;
    LOG_SetPrintDebugLogFlag(1);
    auto expectFailure = [&](ModeSeries &s, const Solve &q, const char *text) {
        EOBNonQCCoeffs c = someCoefficients();
        CaptureStderr();
        EXPECT_EQ(solve(s, q, &c, &p), -1) << text;
        const std::string err = GetCapturedStderr();
        EXPECT_TRUE(allZero(c)) << text;
        EXPECT_NE(err.find(text), std::string::npos) << err;
    };
    const Solve good{2, 2, 30, 10, 0.1, 0.4, 30.0, 0.0, 0.0, 0.0};
    ModeSeries s(2001, 0.02);

    // A mode without fits.
    Solve q32 = good;
    q32.l = 3;
    q32.m = 2;
    expectFailure(s, q32, "(3,2) mode. At present only fits");

    // Attachment time off either end of the grid.
    Solve late = good, early = good;
    late.timePeak = 60.0;
    early.timePeak = 1.0;
    expectFailure(s, late, "lies outside the sampled interval");
    expectFailure(s, early, "lies outside the sampled interval");

    // No radial momentum: every basis vanishes and the systems are singular.
    ModeSeries flat(2001, 0.02);
    for (double &x : flat.pr)
        x = 0.0;
    expectFailure(flat, good, "singular");

    // One bad sample far from the attachment would still spoil every
    // coefficient through the splines.
    for (std::vector<double> ModeSeries::*row :
         {&ModeSeries::amp, &ModeSeries::phase, &ModeSeries::r, &ModeSeries::pr, &ModeSeries::omega}) {
        ModeSeries bad(2001, 0.02);
        (bad.*row)[1990] = NAN;
        expectFailure(bad, good, "is not finite at sample 1990");
    }

    // Too few samples and a step that is not positive.
    ModeSeries two(2, 0.02);
    expectFailure(two, good, "too few for a spline");
    ModeSeries zeroStep(100, 0.0);
    expectFailure(zeroStep, good, "is not positive");
    LOG_SetPrintDebugLogFlag(0);

    // A shorter amplitude series than the separation series.
    ModeSeries s2(2001, 0.02);
    REAL8Vector a{2000, s2.amp.data()}, ph = s2.view(s2.phase), r = s2.view(s2.r), pr = s2.view(s2.pr),
                                        om = s2.view(s2.omega);
    EOBNonQCCoeffs c = someCoefficients();
    EXPECT_EQ(VekSimIMRSpinEOBCalculateNQCCoefficientsV4(&a, &ph, &r, &pr, &om, 2, 2, 30.0, 0.0, 0.02, 30, 10, 0.4, 0.1,
                                                         0.0, 0.0, &c, &p),
              -1);
    EXPECT_TRUE(allZero(c));
}
