// Conservative initial conditions: the circular conservative start is the
// spherical orbit of the inspiral without its radial momentum; the eccentric
// one moves the lowered orbit outward keeping its angular momentum; the
// semi-latus start has its turning points at p / (1 -+ e); the eccentricity
// search finds the start whose conservative orbit has the requested
// eccentricity and mean orbital frequency, checked against the orbit's own
// radial period; and the front end picks its solve by the conservative-run
// time.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"
#include "leakCheck.h"

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pInitialConditionExact.h"
#include "dynamics/pSpinEOBParams.h"
#include "myLog.h"
#include "myUtils.h"
#include "pRK4pdeIntegrator.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using dyntest::kMsun;
using dyntest::makeRun;
using dyntest::mf;
using dyntest::Params;
using dyntest::State14;
using dyntest::Vec3;

// Restores the process-wide settings that the tests change.
struct SettingsGuard {
    int conserveFlag = get_ConserveFlag();
    double conserveTime = get_ConserveTime();
    int versionFlag = get_VersionFlag();
    int debugFlag = get_DebugFlag();
    ~SettingsGuard()
    {
        set_ConserveFlag(conserveFlag, conserveTime);
        set_VersionFlag(versionFlag);
        set_DebugFlag(debugFlag);
        LOG_SetPrintDebugLogFlag(0);
    }
};

// Starting state from the conservative front end at the conservative-run
// time T; status in *status, the log at the given verbosity in *log.
State14 startConserve(SpinEOBParams *p, double MfMin, double e0, double T, int *status, std::string *log = nullptr,
                      int verbosity = 0)
{
    const SettingsGuard guard;
    set_ConserveFlag(1, T);
    State14 s{};
    s.fill(-7.0);
    REAL8Vector IC{14, s.data()};
    LOG_SetPrintDebugLogFlag(uint64_t(verbosity));
    CaptureStderr();
    *status = SEOBInitialConditions_Conserve(&IC, MfMin, e0, p);
    const std::string text = GetCapturedStderr();
    if (log)
        *log = text;
    return s;
}

int neverStop(double, const double[], double[], void *) { return 0; }

// Orbital elements of the conservative spin-aligned motion that starts at a
// turning point (r0, pphi0), read off its first radial period: the radial
// momentum changes sign at the other turning point and again when the orbit
// returns to the first one, after the radial period P, having turned by
// dphi; the mean orbital frequency is dphi / (2 pi P) in cycles per M.
struct Elements {
    double ecc, fOrb, rMin, rMax;
};

Elements conservativeElements(SpinEOBParams *p, double r0, double pphi0)
{
    p->tortoise = 1;
    const double energy = 0.5 * pphi0 * pphi0 / (r0 * r0) - 1.0 / r0, a = -0.5 / energy;
    const double tKepler = 2.0 * M_PI * a * std::sqrt(a);
    double y[4] = {r0, 0.0, 0.0, pphi0};
    ARKIntegrator *integrator =
        VekAdaptiveRungeKutta4Init(4, VekSpinAlignedHcapDerivative_Conserve, neverStop, 1e-11, 1e-11);
    EXPECT_NE(integrator, nullptr);
    REAL8Array *out = nullptr;
    const int n = VekAdaptiveRungeKutta4(integrator, p, y, 0.0, 1.5 * tKepler, tKepler / 4000.0, &out);
    EXPECT_GT(n, 4000);
    const double *t = out->data, *r = t + n, *phi = t + 2 * n, *pr = t + 3 * n;
    double rMin = r[0], rMax = r[0];
    int k = 2, changes = 0;
    for (; k < n; ++k) {
        rMin = std::fmin(rMin, r[k]);
        rMax = std::fmax(rMax, r[k]);
        if ((pr[k - 1] > 0.0) != (pr[k] > 0.0) && ++changes == 2)
            break;
    }
    EXPECT_EQ(changes, 2);
    // pr is linear in t through a turning point.
    const double frac = pr[k - 1] / (pr[k - 1] - pr[k]);
    const double period = t[k - 1] + frac * (t[k] - t[k - 1]);
    const double turned = phi[k - 1] + frac * (phi[k] - phi[k - 1]);
    DestroyREAL8Array(out);
    DestroyARKIntegrator(integrator);
    return {(rMax - rMin) / (rMax + rMin), turned / (2.0 * M_PI * period), rMin, rMax};
}

// Binaries of the table tests.
const Vec3 kZero{0, 0, 0};
const Vec3 kTilted1{0.3, 0.2, 0.4}, kTilted2{-0.2, 0.3, 0.1};

} // namespace

// ---------------------------------------------------------------------------
// Conservative precessing start.

// Without eccentricity the conservative start is the spherical orbit of the
// inspiral start at the same frequency, to the last bit, with its radial
// momentum set to 0.
TEST(ConservativeInitialConditions, CircularStartIsTheSphericalOrbitWithoutRadialMomentum)
{
    for (auto [chi1, chi2] : {std::pair{Vec3{0, 0, 0.5}, Vec3{0, 0, -0.3}}, {kTilted1, kTilted2}}) {
        Params inspiralRun = makeRun(20.0, 10.0, chi1, chi2);
        Params conservativeRun = makeRun(20.0, 10.0, chi1, chi2);
        const double MfMin = mf(inspiralRun.get(), 20.0);
        int status = -1;
        const State14 inspiral = startConserve(inspiralRun.get(), MfMin, 0.0, -1.0, &status);
        ASSERT_EQ(status, 0);
        const State14 conservative = startConserve(conservativeRun.get(), MfMin, 0.0, 0.0, &status);
        ASSERT_EQ(status, 0);

        EXPECT_LT(inspiral[3], 0.0);
        EXPECT_EQ(conservative[3], 0.0);
        for (int i = 0; i < 14; ++i) {
            if (i == 3)
                continue;
            EXPECT_EQ(conservative[i], inspiral[i]) << i << " " << conservativeRun->alignedSpins;
        }
    }
}

// The flux of the circular orbit is still evaluated and logged, but only
// there, and it never reaches the state.
TEST(ConservativeInitialConditions, FluxIsReportedOnlyForTheCircularOrbit)
{
    for (auto [e0, logged] : {std::pair{0.0, true}, {0.2, false}}) {
        Params p = makeRun(10.0, 10.0, kTilted1, kTilted2, e0);
        int status = -1;
        std::string log;
        startConserve(p.get(), mf(p.get(), 20.0), e0, 0.0, &status, &log, 5);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(log.find("Initial Conditions: Kelm flux = ") != std::string::npos, logged) << e0;
    }
}

// The eccentric start is the orbit solved at fMin / (1 + e0^2)^(3/2) with the
// eccentric radial condition, moved outward to x / (1 - e0) with
// py (1 - e0): the angular momentum x py of the solved orbit, at rest
// radially. The reference is the inspiral solve at the lowered frequency,
// which gives an eccentric orbit no radial momentum either.
TEST(ConservativeInitialConditions, EccentricStartMovesTheLoweredOrbitOutward)
{
    const double e0 = 0.3;
    for (auto [chi1, chi2] : {std::pair{Vec3{0, 0, 0.5}, Vec3{0, 0, -0.3}}, {kTilted1, kTilted2}}) {
        Params p = makeRun(20.0, 10.0, chi1, chi2, e0);
        const double MfMin = mf(p.get(), 20.0);
        int status = -1;
        const State14 y = startConserve(p.get(), MfMin, e0, 0.0, &status);
        ASSERT_EQ(status, 0);
        Params q = makeRun(20.0, 10.0, chi1, chi2, e0);
        const State14 lowered = startConserve(q.get(), MfMin / std::pow(1.0 + e0 * e0, 1.5), e0, -1.0, &status);
        ASSERT_EQ(status, 0);

        EXPECT_EQ(y[1], 0.0);
        EXPECT_EQ(y[2], 0.0);
        EXPECT_EQ(y[3], 0.0);
        // Two solves from different first guesses, each to a summed residual
        // of 1e-9.
        EXPECT_NEAR(y[0] * (1.0 - e0) / lowered[0], 1.0, 1e-7) << p->alignedSpins;
        EXPECT_NEAR(y[4] / (1.0 - e0) / lowered[4], 1.0, 1e-7) << p->alignedSpins;
        EXPECT_NEAR(y[5], lowered[5], 1e-9);
        EXPECT_NEAR(y[0] * y[4] / (lowered[0] * lowered[4]), 1.0, 1e-7);
    }
}

TEST(ConservativeInitialConditions, RefusesEccentricitiesOutsideTheBoundRange)
{
    Params p = makeRun(10.0, 10.0, kTilted1, kTilted2);
    for (double e0 : {1.0, 1.5, -0.1}) {
        int status = 0;
        std::string log;
        startConserve(p.get(), mf(p.get(), 20.0), e0, 0.0, &status, &log, 1);
        EXPECT_EQ(status, -1) << e0;
        EXPECT_NE(log.find("eccentricity in [0, 1)"), std::string::npos) << e0;
    }
}

// ---------------------------------------------------------------------------
// Semi-latus start.

namespace {

HyperParams semiLatusSettings(double p, double aux = 1.0)
{
    HyperParams hp{};
    hp.r0 = -1.0;
    hp.semiLatus = p;
    hp.semiLatusAux = aux;
    return hp;
}

// H / eta at a turning point (r, 0, 0), (px, pphi / r, 0) with the spins of
// a starting state.
double turningPointEnergy(SpinEOBParams *p, const State14 &y, double r, double px, double pphi)
{
    const double mT2 = (p->m1 + p->m2) * (p->m1 + p->m2);
    double values[12] = {r, 0.0, 0.0, px, pphi / r, 0.0};
    for (int i = 6; i < 12; ++i)
        values[i] = y[i] * mT2;
    return TMPSpinAlignedHamiltonian(values, p);
}

} // namespace

// The start sits at the apocentre p / (1 - e) at rest radially, with the
// energy of the pericentre p / (1 + e) at the same angular momentum; the
// conservative motion from it turns at exactly those two radii.
TEST(SemiLatusStart, TurnsAtTheRequestedRadii)
{
    for (auto [semiLatus, e, chi1z, chi2z] : {std::tuple{20.0, 0.3, 0.4, -0.2}, {12.0, 0.5, 0.0, 0.0}}) {
        const HyperParams hp = semiLatusSettings(semiLatus);
        Params p = makeRun(15.0, 10.0, {0, 0, chi1z}, {0, 0, chi2z}, e, &hp);
        int status = -1;
        std::string log;
        const State14 y = startConserve(p.get(), mf(p.get(), 20.0), e, 0.0, &status, &log, 3);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(log.find("un-supported"), std::string::npos);

        const double ra = semiLatus / (1.0 - e), rp = semiLatus / (1.0 + e);
        EXPECT_EQ(y[0], ra);
        EXPECT_EQ(y[1], 0.0);
        EXPECT_EQ(y[2], 0.0);
        EXPECT_EQ(y[5], 0.0);
        EXPECT_NEAR(y[3], 0.0, 1e-10);
        EXPECT_NEAR(y[8], p->s1Vec->data[2], 1e-16);
        EXPECT_NEAR(y[11], p->s2Vec->data[2], 1e-16);
        EXPECT_EQ(y[12], 0.0);
        EXPECT_EQ(y[13], 0.0);

        const double pphi = y[4] * ra;
        const double hA = turningPointEnergy(p.get(), y, ra, y[3], pphi);
        const double hB = turningPointEnergy(p.get(), y, rp, 0.0, pphi);
        // The solve stops once its summed residual is below 1e-10 |H / eta|.
        EXPECT_NEAR((hA - hB) / hA, 0.0, 1e-10) << semiLatus;

        // The motion starts at its apocentre; sampled 4000 times per period,
        // the pericentre is missed by up to r'' dt^2 / 8, a few 1e-7 of it.
        const Elements el = conservativeElements(p.get(), y[0], pphi);
        EXPECT_NEAR(el.rMax / ra, 1.0, 1e-12) << semiLatus;
        EXPECT_NEAR(el.rMin / rp, 1.0, 1e-6) << semiLatus;
        EXPECT_NEAR(el.ecc, e, 1e-6) << semiLatus;
    }
}

// Precessing inputs are reported and reduced to their z components.
TEST(SemiLatusStart, PrecessingInputsWarnAndKeepTheZComponents)
{
    const double e = 0.3;
    int status = -1;
    const HyperParams hp = semiLatusSettings(20.0);
    Params plain = makeRun(15.0, 10.0, {0, 0, 0.4}, {0, 0, -0.2}, e, &hp);
    const State14 reference = startConserve(plain.get(), mf(plain.get(), 20.0), e, 0.0, &status);
    ASSERT_EQ(status, 0);

    const HyperParams tilted = semiLatusSettings(20.0, 0.5);
    Params p = makeRun(15.0, 10.0, {0, 0, 0.4}, {0, 0, -0.2}, e, &tilted);
    std::string log;
    EXPECT_EQ(startConserve(p.get(), mf(p.get(), 20.0), e, 0.0, &status, &log, 3), reference);
    EXPECT_EQ(status, 0);
    EXPECT_NE(log.find("The input parameters denote spin-precessing orbits, which is un-supported"),
              std::string::npos);

    Params inPlane = makeRun(15.0, 10.0, {0.1, 0, 0.4}, {0, 0, -0.2}, e, &hp);
    ASSERT_EQ(inPlane->alignedSpins, 0);
    const State14 y = startConserve(inPlane.get(), mf(inPlane.get(), 20.0), e, 0.0, &status, &log, 3);
    ASSERT_EQ(status, 0);
    EXPECT_NE(log.find("un-supported"), std::string::npos);
    EXPECT_EQ(y[0], 20.0 / (1.0 - e));
    for (int i : {6, 7, 9, 10})
        EXPECT_EQ(y[i], 0.0) << i;
    EXPECT_NEAR(y[8], reference[8], 1e-16);
}

TEST(SemiLatusStart, RefusesOrbitsWithoutTwoTurningPoints)
{
    for (auto [semiLatus, e] : {std::pair{20.0, 1.0}, {20.0, 1.2}, {20.0, -0.1}, {INFINITY, 0.3}}) {
        const HyperParams hp = semiLatusSettings(semiLatus);
        Params p = makeRun(15.0, 10.0, {0, 0, 0.4}, kZero, 0.3, &hp);
        int status = 0;
        std::string log;
        startConserve(p.get(), mf(p.get(), 20.0), e, 0.0, &status, &log, 1);
        EXPECT_EQ(status, -1) << semiLatus << " " << e;
        EXPECT_NE(log.find("The semi-latus start needs p > 0 and 0 <= e < 1"), std::string::npos) << e;
    }
}

// ---------------------------------------------------------------------------
// Eccentricity estimate and search.

using EccentricitySearch = LeakCheckedTest;

// On an orbit with known turning points the estimate gives their
// eccentricity and the mean orbital frequency of the orbit's radial period.
TEST_F(EccentricitySearch, EstimateMeasuresTheTrialOrbit)
{
    const double e = 0.3;
    const HyperParams hp = semiLatusSettings(20.0);
    Params p = makeRun(15.0, 10.0, {0, 0, 0.4}, {0, 0, -0.2}, e, &hp);
    int status = -1;
    const State14 y = startConserve(p.get(), mf(p.get(), 20.0), e, 0.0, &status);
    ASSERT_EQ(status, 0);
    const double r = y[0], pphi = y[4] * y[0];
    const Elements el = conservativeElements(p.get(), r, pphi);

    double freq = -1.0, ecc = -1.0;
    CaptureStderr();
    status = EstimateEquatorialEccentricity(r, pphi, &freq, &ecc, 0.3, 1e-3, p.get());
    const std::string log = GetCapturedStderr();
    ASSERT_EQ(status, 0);
    EXPECT_NE(log.find("e0 = "), std::string::npos);
    // The pericentre is sampled every 0.5 M.
    EXPECT_NEAR(ecc, e, 1e-5);
    // The late-time extrapolation of the running mean rate leaves a few 1e-4.
    EXPECT_NEAR(freq / el.fOrb, 1.0, 5e-4);
}

TEST_F(EccentricitySearch, EstimateRefusesTrialsItCannotMeasure)
{
    const SettingsGuard guard;
    Params p = makeRun(15.0, 10.0, {0, 0, 0.4}, kZero, 0.3);
    double freq = -7.0, ecc = -7.0;
    struct Case {
        double r, pphi, ecc, freq;
    };
    // Non-positive estimates, an unbound and a too wide trial, no orbit.
    for (const Case &c : {Case{20.0, 5.0, 0.0, 1e-3}, Case{20.0, 5.0, 0.2, -1e-3}, Case{20.0, 6.5, 0.2, 1e-3},
                          Case{2000.0, 44.0, 0.2, 1e-3}, Case{NAN, 5.0, 0.2, 1e-3}, Case{20.0, 0.0, 0.2, 1e-3}}) {
        CaptureStderr();
        EXPECT_EQ(EstimateEquatorialEccentricity(c.r, c.pphi, &freq, &ecc, c.ecc, c.freq, p.get()), -1) << c.r;
        GetCapturedStderr();
        EXPECT_EQ(freq, -7.0);
        EXPECT_EQ(ecc, -7.0);
    }
    EXPECT_EQ(EstimateEquatorialEccentricity(20.0, 5.0, nullptr, &ecc, 0.2, 1e-3, p.get()), -1);
    EXPECT_EQ(EstimateEquatorialEccentricity(20.0, 5.0, &freq, &ecc, 0.2, 1e-3, nullptr), -1);

    // A trial whose integration fails (the precessing Hamiltonian fails while
    // its debug dump is on).
    Params precessing = makeRun(15.0, 10.0, kTilted1, kTilted2, 0.3);
    set_DebugFlag(1);
    CaptureStderr();
    EXPECT_EQ(EstimateEquatorialEccentricity(20.0, 4.2, &freq, &ecc, 0.2, 1e-3, precessing.get()), -1);
    GetCapturedStderr();
    set_DebugFlag(0);
    EXPECT_EQ(freq, -7.0);
    EXPECT_EQ(ecc, -7.0);
}

// The conservative eccentric start is nearly circular; the search moves it to
// the orbit with the requested eccentricity and mean orbital frequency (the
// gravitational-wave frequency over 2, in cycles per M).
TEST_F(EccentricitySearch, FindsTheOrbitOfTheRequestedFrequencyAndEccentricity)
{
    struct Case {
        double chi1z, chi2z, e0, fOrb;
    };
    // Orbital frequencies near those of semi-major axes 18 M and 20 M.
    for (const Case &c : {Case{0.3, -0.1, 0.2, 2.084e-3}, Case{-0.5, 0.2, 0.3, std::pow(20.0, -1.5) / (2.0 * M_PI)}}) {
        Params p = makeRun(10.0, 10.0, {0, 0, c.chi1z}, {0, 0, c.chi2z}, c.e0);
        const double fMin = 2.0 * c.fOrb / ((p->m1 + p->m2) * kMsun);

        int status = -1;
        const State14 first = startConserve(p.get(), mf(p.get(), fMin), c.e0, 0.0, &status);
        ASSERT_EQ(status, 0);
        EXPECT_LT(conservativeElements(p.get(), first[0], first[0] * first[4]).ecc, 0.5 * c.e0);

        double out[2] = {-7.0, -7.0};
        CaptureStderr();
        status = SEOBComputeExactEquatorialInitialCondition(out, fMin, c.e0, p.get());
        GetCapturedStderr();
        ASSERT_EQ(status, 0) << c.e0;
        const Elements el = conservativeElements(p.get(), out[0], out[1]);
        // The search stops once |e - e0| + 1000 |f - f0| < 1e-3; the
        // estimate of f carries a bias of a few 1e-4 on top.
        EXPECT_NEAR(el.ecc, c.e0, 1e-3);
        EXPECT_NEAR(el.fOrb / c.fOrb, 1.0, 1e-3);
    }
}

TEST_F(EccentricitySearch, RefusesWhatItCannotSearch)
{
    Params p = makeRun(10.0, 10.0, {0, 0, 0.3}, kZero, 0.2);
    Params precessing = makeRun(10.0, 10.0, kTilted1, kTilted2, 0.2);
    const double fMin = 40.0;
    double out[2] = {-7.0, -7.0};
    struct Case {
        SpinEOBParams *params;
        double fMin, e0;
        const char *message;
    };
    LOG_SetPrintDebugLogFlag(1);
    for (const Case &c : {Case{precessing.get(), fMin, 0.2, "This is not a spin-aligned system."},
                          Case{p.get(), fMin, 0.0, "0 < e0 < 1"}, Case{p.get(), fMin, 1.0, "0 < e0 < 1"},
                          Case{p.get(), 0.0, 0.2, "f > 0"}, Case{p.get(), NAN, 0.2, "f > 0"}}) {
        CaptureStderr();
        EXPECT_EQ(SEOBComputeExactEquatorialInitialCondition(out, c.fMin, c.e0, c.params), -1) << c.message;
        EXPECT_NE(GetCapturedStderr().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(out[0], -7.0);
        EXPECT_EQ(out[1], -7.0);
    }

    // A trial that cannot be measured ends the search: at 0.5 Hz the first
    // trial orbit would need some 3e5 M.
    CaptureStderr();
    EXPECT_EQ(SEOBComputeExactEquatorialInitialCondition(out, 0.5, 0.2, p.get()), -1);
    const std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("M allowed"), std::string::npos);
    EXPECT_NE(log.find("Inf or Nan encountered in evaluluation of spherical orbit Eqn"), std::string::npos);
    EXPECT_EQ(out[0], -7.0);
    EXPECT_EQ(out[1], -7.0);
    CaptureStderr();
    EXPECT_EQ(SEOBComputeExactEquatorialInitialCondition(nullptr, fMin, 0.2, p.get()), -1);
    EXPECT_EQ(SEOBComputeExactEquatorialInitialCondition(out, fMin, 0.2, nullptr), -1);
    GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
}

// ---------------------------------------------------------------------------
// Front end.

TEST(ConservativeFrontEnd, ChoosesTheSolveByTheConservativeTime)
{
    const SettingsGuard guard;
    State14 s{};
    REAL8Vector IC{14, s.data()};
    LOG_SetPrintDebugLogFlag(4);
    CaptureStderr();
    EXPECT_EQ(SEOBInitialConditions_Conserve(&IC, 1e-3, 0.0, nullptr), -1);
    EXPECT_NE(GetCapturedStderr().find("Set conserved initial conditions"), std::string::npos);
    LOG_SetPrintDebugLogFlag(0);

    // Aligned spins at a negative time: the precessing solve with the spins
    // (0, 0, chi m^2), which keeps the eccentric radial condition where the
    // aligned solve of this model variant drops it.
    set_VersionFlag(0);
    const double e0 = 0.2;
    Params p = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2}, e0);
    const double MfMin = mf(p.get(), 20.0);
    int status = -1;
    const State14 y = startConserve(p.get(), MfMin, e0, -1.0, &status);
    ASSERT_EQ(status, 0);
    Params forced = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2}, e0);
    forced->alignedSpins = 0;
    REAL8Vector ICf{14, s.data()};
    ASSERT_EQ(SEOBInitialConditions(&ICf, MfMin, e0, forced.get()), 0);
    EXPECT_NEAR(y[0] / s[0], 1.0, 1e-8);
    EXPECT_NEAR(y[4] / s[4], 1.0, 1e-8);
    Params aligned = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2}, e0);
    ASSERT_EQ(SEOBInitialConditions(&ICf, MfMin, e0, aligned.get()), 0);
    EXPECT_GT(y[0] / s[0], 1.05);

    // Only a negative time is dissipative: 0 and NaN are conservative.
    Params a = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2}, e0);
    Params b = makeRun(20.0, 10.0, {0, 0, 0.3}, {0, 0, 0.2}, e0);
    const State14 atZero = startConserve(a.get(), MfMin, e0, 0.0, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(startConserve(b.get(), MfMin, e0, NAN, &status), atZero);
    EXPECT_EQ(status, 0);
    EXPECT_NE(atZero[0], y[0]);

    // An explicit start is taken as it is.
    HyperParams hp{};
    hp.r0 = 25.0;
    hp.pr0 = -3e-4;
    hp.pphi0 = 5.2;
    Params explicitRun = makeRun(20.0, 10.0, kTilted1, kTilted2, 0.0, &hp);
    const State14 start = startConserve(explicitRun.get(), MfMin, 0.0, 0.0, &status);
    ASSERT_EQ(status, 0);
    const State14 expected{25.0, 0.0, 0.0, -3e-4, 5.2 / 25.0, 0.0,
                           explicitRun->s1Vec->data[0], explicitRun->s1Vec->data[1], explicitRun->s1Vec->data[2],
                           explicitRun->s2Vec->data[0], explicitRun->s2Vec->data[1], explicitRun->s2Vec->data[2],
                           0.0, 0.0};
    EXPECT_EQ(start, expected);
}
