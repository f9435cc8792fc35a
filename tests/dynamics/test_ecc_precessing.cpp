// Eccentric radiation reaction of the precessing equations of motion: on an
// equatorial orbit with aligned spins they reduce to the spin-aligned
// equations with their eccentric factors; a tiny in-plane spin leaves the
// eccentricity decay of the spin-aligned road unchanged; below the switch
// the quasi-circular force is untouched; a generic precessing eccentric
// binary keeps its spin norms and reaches its stop.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"
#include "leakCheck.h"

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pSpinEOBParams.h"
#include "myAlloc.h"
#include "pRK4pdeIntegrator.h"
#include "waveform/pFactorizedWaveform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using dyntest::norm;
using dyntest::Params;
using dyntest::planarRates;
using dyntest::planarState;
using dyntest::Rates4;
using dyntest::State14;

using Rhs = int (*)(double, const double[], double[], void *);

template <std::size_t N>
std::array<double, N> rates(Rhs rhs, SpinEOBParams *p, const std::array<double, N> &y)
{
    std::array<double, N> d{};
    EXPECT_EQ(rhs(0.0, y.data(), d.data(), p), 0);
    return d;
}

// Radiation-reaction parts of the momentum rates, d(n . pT)/dt and dpphi/dt,
// of the two roads at one equatorial state of m1 = 20, m2 = 10 with aligned
// spins: each is the dissipative rate less the conservative one of the same
// road.
struct RadiationReaction {
    Rates4 aligned{}, precessing{};
};

RadiationReaction radiationReaction(double chi1, double chi2, double e0, const Rates4 &y)
{
    RadiationReaction rr;
    Params p = dyntest::makeDriverRun(20.0, 10.0, {0, 0, chi1}, {0, 0, chi2}, e0);
    const Rates4 cons = rates(VekSpinAlignedHcapDerivative_Conserve, p.get(), y);
    const Rates4 diss = rates(VekSpinAlignedHcapDerivative, p.get(), y);
    // The precessing road: its own orbital frequency in the flux and the
    // coefficients refilled for the state (a first call refills them).
    p->alignedSpins = 0;
    const State14 g = planarState(y, p.get());
    rates(VekSpinPrecHcapNumericalDerivative, p.get(), g);
    const Rates4 pDiss = planarRates(g, rates(VekSpinPrecHcapNumericalDerivative, p.get(), g));
    const Rates4 pCons = planarRates(g, rates(VekSpinPrecHcapNumericalDerivative_Conserve, p.get(), g));
    for (int k = 0; k < 4; ++k) {
        rr.aligned[k] = diss[k] - cons[k];
        rr.precessing[k] = pDiss[k] - pCons[k];
    }
    return rr;
}

} // namespace

TEST(EccentricPrecessingEquations, EquatorialAlignedStatesGetTheSpinAlignedEccentricRadiationReaction)
{
    for (auto [chi1, chi2] : {std::pair{0.0, 0.0}, {0.6, -0.4}}) {
        for (const Rates4 &y : {Rates4{14.0, 0.3, 0.0, 4.1}, Rates4{14.0, 0.3, -0.08, 4.1},
                                Rates4{20.0, 2.5, 0.12, 4.6}, Rates4{9.0, 4.0, -0.05, 3.4}}) {
            const RadiationReaction ecc = radiationReaction(chi1, chi2, 0.2, y);
            const RadiationReaction circ = radiationReaction(chi1, chi2, 0.0, y);
            // The roads differentiate the Hamiltonian with different steps,
            // which moves the radial acceleration seen by the factors and the
            // orbital frequency in the flux by a few 1e-7. With spins the
            // precessing flux also carries the spin terms of its (2,1) mode
            // that the aligned one leaves out (a few 1e-5), so there the
            // factors are compared: each road's eccentric radiation reaction
            // over its quasi-circular one.
            constexpr double kTol = 2e-6;
            if (y[2] == 0.0) {
                // No radial momentum: no radial force on either road.
                EXPECT_EQ(ecc.aligned[2], 0.0);
                EXPECT_LT(std::fabs(ecc.precessing[2]), 1e-12 * std::fabs(ecc.precessing[3])) << chi1;
            }
            for (int k = y[2] == 0.0 ? 3 : 2; k < 4; ++k) {
                // The eccentric factors, as each road applies them, are far
                // from 1 here.
                const double factor = ecc.aligned[k] / circ.aligned[k];
                EXPECT_GT(std::fabs(factor - 1.0), 0.01) << chi1 << " " << y[0] << " " << k;
                EXPECT_NEAR(ecc.precessing[k] / circ.precessing[k], factor, kTol * factor)
                    << chi1 << " " << y[0] << " " << k;
                // Without spins both roads sum the same flux.
                if (chi1 == 0.0 && chi2 == 0.0) {
                    EXPECT_NEAR(ecc.precessing[k], ecc.aligned[k], kTol * std::fabs(ecc.aligned[k]))
                        << y[0] << " " << k;
                }
            }
        }
    }
}

// Rates of the precessing equations with the quasi-circular force, as they
// were before the eccentric factors entered them (e0 = 0, 0.0009, -0.0009).
TEST(EccentricPrecessingEquations, BelowTheSwitchTheQuasiCircularRatesStandBitForBit)
{
    struct Case {
        double e0, prT, tilt;
        State14 rates;
    };
    const Case cases[] = {
        {0.0,
         -0.001,
         0.3,
         {-0x1.da80ce528bf2fp-11, 0x1.0126e5d6970ecp-2, 0x1.3b3eeb2cd65c6p-4, -0x1.409c620fd71eep-8,
          -0x1.0cb97fbb77ea2p-16, 0x1.a187bb4820e99p-16, 0x1.6abc46d1f07e1p-15, 0x1.ee355589901eap-14,
          0x1.2edc946386267p-15, -0x1.6ddcecd2ce38fp-14, -0x1.dbe40d0c25ed1p-16, -0x1.1e3c613638e37p-18,
          0x1.1c779f9dfa1e1p-6, 0x1.35e916420c892p-13}},
        {0.0009,
         -0.03,
         0.3,
         {-0x1.bc25fb8a113e1p-6, 0x1.01007564bd347p-2, 0x1.3b10351d27a11p-4, -0x1.40613999aacfbp-8,
          -0x1.464db21999cf1p-16, 0x1.a6db036f5da26p-16, 0x1.6abfb551a66e9p-15, 0x1.ee117e00e89cap-14,
          0x1.2eaed2f2f8639p-15, -0x1.6da935a7b8e39p-14, -0x1.dba280803da11p-16, -0x1.1deaa8f155552p-18,
          0x1.1c4d78fda3245p-6, 0x1.358f558176c48p-13}},
        {-0.0009,
         0.02,
         -0.5,
         {0x1.28331e0f6c5fcp-6, 0x1.d8d14c92f384bp-3, -0x1.fd9747c31491ap-4, -0x1.41439b9a038ffp-8,
          0x1.75b26ed2eb58cp-17, 0x1.e2d5db0957782p-16, 0x1.5ac7c85acb731p-13, 0x1.c69bc58ad55ap-14,
          -0x1.1a1563a45f1b9p-14, -0x1.2156a117b8e39p-14, -0x1.b6d99f0704bdap-16, 0x1.3e64b16c55554p-16,
          0x1.1b733364a93bfp-6, 0x1.8079d27b5b5e4p-13}},
    };
    for (const Case &c : cases) {
        Params p(CreateSpinEOBParams(20.0, 10.0, 0.4, -0.3, 0.5, -0.2, 0.6, 0.1, nullptr, c.e0));
        const double r = 15.0, pphi = r / std::sqrt(r - 3.0);
        State14 y = {r, 0.0, 0.0, c.prT, pphi / r * std::cos(c.tilt), pphi / r * std::sin(c.tilt), 0, 0, 0, 0, 0, 0,
                     0.7, 0.2};
        for (int i = 0; i < 3; ++i) {
            y[6 + i] = p->s1Vec->data[i];
            y[9 + i] = p->s2Vec->data[i];
        }
        rates(VekSpinPrecHcapNumericalDerivative, p.get(), y); // coefficients of the state
        const State14 d = rates(VekSpinPrecHcapNumericalDerivative, p.get(), y);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(d[i], c.rates[i]) << c.e0 << " " << i;

        // Above the switch only the momentum rates and the phase split that
        // follows from them change.
        p->e0 = 0.2;
        const State14 e = rates(VekSpinPrecHcapNumericalDerivative, p.get(), y);
        for (int i : {0, 1, 2, 6, 7, 8, 9, 10, 11})
            EXPECT_EQ(e[i], c.rates[i]) << i;
        for (int i : {3, 4, 5})
            EXPECT_NE(e[i], c.rates[i]) << i;
        EXPECT_DOUBLE_EQ(e[12] + e[13], c.rates[12] + c.rates[13]);

        // Without flux (as the initial conditions evaluate the rates) the
        // eccentric run has the conservative rates exactly.
        p->ignorflux = 1;
        const State14 noFlux = rates(VekSpinPrecHcapNumericalDerivative, p.get(), y);
        p->ignorflux = 0;
        EXPECT_EQ(noFlux, rates(VekSpinPrecHcapNumericalDerivative_Conserve, p.get(), y));
    }
}

// ---------------------------------------------------------------------------
// Runs

namespace {

// Separation of sample k of a trajectory with the rows t, state.
struct Trajectory {
    REAL8Array *array = nullptr;
    int n = 0, dim = 0;
    Trajectory() = default;
    Trajectory(const Trajectory &) = delete;
    Trajectory &operator=(const Trajectory &) = delete;
    ~Trajectory()
    {
        if (array)
            DestroyREAL8Array(array);
    }
    double at(int row, int k) const { return array->data[row * n + k]; }
    double r(int k) const { return dim == 4 ? at(1, k) : std::hypot(at(1, k), at(2, k), at(3, k)); }
};

// Eccentricity of each radial period, (r_max - r_min)/(r_max + r_min), with
// r_min a periastron and r_max the mean of the apastra before and after it,
// against the semi-major axis (r_max + r_min)/2. The extrema are those of
// the parabola through the three samples around each turning point.
struct Periods {
    std::vector<double> a, e;
    double at(double semiMajor) const // linear in a between periods
    {
        for (std::size_t i = 1; i < a.size(); ++i)
            if (a[i] <= semiMajor && a[i - 1] >= semiMajor)
                return e[i - 1] + (e[i] - e[i - 1]) * (semiMajor - a[i - 1]) / (a[i] - a[i - 1]);
        return NAN;
    }
};

Periods radialPeriods(const Trajectory &t)
{
    std::vector<double> extreme;
    std::vector<bool> isMin;
    for (int k = 1; k + 1 < t.n; ++k) {
        const double r0 = t.r(k - 1), r1 = t.r(k), r2 = t.r(k + 1);
        const bool max = r1 > r0 && r1 >= r2, min = r1 < r0 && r1 <= r2;
        if (!max && !min)
            continue;
        const double t0 = t.at(0, k - 1), t1 = t.at(0, k), t2 = t.at(0, k + 1);
        const double d01 = (r1 - r0) / (t1 - t0), d12 = (r2 - r1) / (t2 - t1), c = (d12 - d01) / (t2 - t0);
        const double tx = 0.5 * (t0 + t1) - 0.5 * d01 / c;
        extreme.push_back(r0 + d01 * (tx - t0) + c * (tx - t0) * (tx - t1));
        isMin.push_back(min);
    }
    Periods p;
    for (std::size_t i = 1; i + 1 < extreme.size(); ++i) {
        if (!isMin[i])
            continue;
        const double rMax = 0.5 * (extreme[i - 1] + extreme[i + 1]), rMin = extreme[i];
        p.a.push_back(0.5 * (rMax + rMin));
        p.e.push_back((rMax - rMin) / (rMax + rMin));
    }
    return p;
}

double gStopRadius = 0.0;
int stopInside(double, const double y[], double[], void *params)
{
    const auto *p = static_cast<const SpinEOBParams *>(params);
    const double r = p->alignedSpins ? y[0] : std::hypot(y[0], y[1], y[2]);
    return r < gStopRadius ? 1 : 0;
}

// The run of a binary from its eccentric initial conditions at the
// gravitational-wave frequency fMin (Hz) until r falls below rStop, on the
// road its spins choose, with the drivers' tolerances.
void eccentricRun(Trajectory &t, SpinEOBParams *p, double fMin, double e0, double rStop)
{
    const double Msec = (p->m1 + p->m2) * 4.92549095e-6;
    REAL8Vector *ic = CreateREAL8Vector(14);
    ASSERT_NE(ic, nullptr);
    const int icStatus = SEOBInitialConditions(ic, Msec * fMin, e0, p);
    std::vector<double> y(ic->data, ic->data + 14);
    DestroyREAL8Vector(ic);
    ASSERT_EQ(icStatus, 0);
    const bool aligned = p->alignedSpins != 0;
    t.dim = aligned ? 4 : 14;
    if (aligned) {
        const double r = std::hypot(y[0], y[1], y[2]);
        y = {r, 0.0, (y[0] * y[3] + y[1] * y[4] + y[2] * y[5]) / r, y[0] * y[4] - y[1] * y[3]};
    }
    const double tol = aligned ? 1e-10 : 1e-8;
    ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(t.dim, aligned ? VekSpinAlignedHcapDerivative
                                                                   : VekSpinPrecHcapNumericalDerivative,
                                                    stopInside, tol, aligned ? 1e-9 : 1e-8);
    ASSERT_NE(ark, nullptr);
    ark->runUntilStop = 1;
    gStopRadius = rStop;
    t.n = VekAdaptiveRungeKutta4NoInterpolate(ark, p, y.data(), 0.0, 1e7, 1.0, 1e-6, &t.array);
    EXPECT_EQ(ark->status, 1); // ended by the stop test
    DestroyARKIntegrator(ark);
    ASSERT_GT(t.n, 100);
}

class EccentricPrecessingRuns : public LeakCheckedTest {};

} // namespace

// m1 = 20, m2 = 10 solar masses with e0 = 0.2 from a semi-major axis of 40 M
// (13.25 Hz): without spins on the spin-aligned road, with chi1 = (0.01, 0, 0)
// on the precessing one.
TEST_F(EccentricPrecessingRuns, TinyInPlaneSpinKeepsTheSpinAlignedEccentricityDecay)
{
    constexpr double kFMin = 13.25, kE0 = 0.2, kStop = 22.0;
    Params aligned(CreateSpinEOBParams(20.0, 10.0, 0, 0, 0, 0, 0, 0, nullptr, kE0));
    Params tilted(CreateSpinEOBParams(20.0, 10.0, 0.01, 0, 0, 0, 0, 0, nullptr, kE0));
    ASSERT_EQ(aligned->alignedSpins, 1);
    ASSERT_EQ(tilted->alignedSpins, 0);
    Trajectory ta, tp;
    eccentricRun(ta, aligned.get(), kFMin, kE0, kStop);
    eccentricRun(tp, tilted.get(), kFMin, kE0, kStop);
    const Periods pa = radialPeriods(ta), pp = radialPeriods(tp);
    ASSERT_GT(pp.a.size(), 10u);
    EXPECT_NEAR(pp.a.front(), 40.0, 0.5);
    EXPECT_LT(pp.a.back(), 25.0);
    // The orbit circularises by more than half on the way ...
    EXPECT_LT(pa.at(25.0), 0.5 * pa.e.front());
    // ... at the same pace on both roads, period by period.
    int compared = 0;
    for (std::size_t i = 0; i < pp.a.size(); ++i) {
        const double ea = pa.at(pp.a[i]);
        if (pp.a[i] < 25.0 || std::isnan(ea))
            continue;
        EXPECT_NEAR(pp.e[i], ea, 0.01 * ea) << pp.a[i];
        ++compared;
    }
    EXPECT_GT(compared, 10);
    EXPECT_NEAR(pp.at(25.0), pa.at(25.0), 0.01 * pa.at(25.0));
}

// A generic precessing binary on an eccentric orbit from about 15 M, through
// the integration stage to its stop.
TEST_F(EccentricPrecessingRuns, GenericBinaryKeepsItsSpinNormsAndReachesItsStop)
{
    constexpr double kE0 = 0.2;
    Params p(CreateSpinEOBParams(20.0, 10.0, 0.4, -0.3, 0.5, -0.2, 0.6, 0.1, nullptr, kE0));
    ASSERT_EQ(p->alignedSpins, 0);
    const double Msec = 30.0 * 4.92549095e-6;
    REAL8Vector *ic = CreateREAL8Vector(14);
    ASSERT_NE(ic, nullptr);
    ASSERT_EQ(SEOBInitialConditions(ic, Msec * 35.0, kE0, p.get()), 0);
    p->terminationReason = -999;
    p->prevRdot = 0.0;
    Trajectory t;
    UINT4 n = 0;
    const int status = SEOBIntegrateDynamics(&t.array, &n, ic, 1e-8, 1e-8, 1.0, 1e-6, 0.0, 1e7, p.get(), 0);
    DestroyREAL8Vector(ic);
    ASSERT_EQ(status, 0);
    t.n = int(n);
    t.dim = 14;
    EXPECT_GE(p->terminationReason, 0);
    EXPECT_LT(t.r(t.n - 1), 4.0);

    // Several radial periods of an eccentric orbit on the way in.
    const Periods periods = radialPeriods(t);
    ASSERT_GE(periods.e.size(), 3u);
    EXPECT_GT(periods.e.front(), 0.1);

    auto spinNorm = [&](int k, int row) { return norm({t.at(row, k), t.at(row + 1, k), t.at(row + 2, k)}); };
    const double s1 = spinNorm(0, 7), s2 = spinNorm(0, 10);
    double worst = 0.0;
    for (int k = 1; k < t.n; ++k)
        worst = std::max({worst, std::fabs(spinNorm(k, 7) / s1 - 1.0), std::fabs(spinNorm(k, 10) / s2 - 1.0)});
    EXPECT_LT(worst, 1e-6);
    // The orbital plane precesses.
    EXPECT_NE(t.at(14, t.n - 1), 0.0);
}
