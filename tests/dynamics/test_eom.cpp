// Equations of motion: Kerr geodesics in the test-mass limit, radiation
// reaction against the flux and the quadrupole inspiral, conservation of the
// total angular momentum and the spin magnitudes without flux, the symmetry
// of planar aligned-spin states, agreement of the spin-aligned and precessing
// forms, and the failure status of non-finite rates.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pSpinEOBParams.h"
#include "hamiltonian/pHamiltonian.h"
#include "myAlloc.h"
#include "myLog.h"
#include "pRK4pdeIntegrator.h"
#include "waveform/pEnergyFlux.h"
#include "waveform/pFactorizedWaveform.h"
#include "waveform/pHamiltonianOmegaPrec.h"
#include "failValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using dyntest::circularPphi;
using dyntest::cross;
using dyntest::dot;
using dyntest::makeDriverRun;
using dyntest::norm;
using dyntest::Params;
using dyntest::planarRates;
using dyntest::planarState;
using dyntest::Rates4;
using dyntest::State14;
using dyntest::Vec3;

Rates4 alignedRates(int (*rhs)(double, const double[], double[], void *), SpinEOBParams *p, const Rates4 &y,
                    int *status = nullptr)
{
    Rates4 d{};
    const int s = rhs(0.0, y.data(), d.data(), p);
    if (status)
        *status = s;
    else
        EXPECT_EQ(s, 0);
    return d;
}

State14 precessingRates(int (*rhs)(double, const double[], double[], void *), SpinEOBParams *p, const State14 &y)
{
    State14 d{};
    EXPECT_EQ(rhs(0.0, y.data(), d.data(), p), 0);
    return d;
}

// A generic precessing binary near r = 15 and its state with the orbit
// tilted out of the x-y plane.
struct GenericBinary {
    Params params;
    State14 state{};
    GenericBinary()
    {
        const Vec3 chi1{0.4, -0.3, 0.5}, chi2{-0.2, 0.6, 0.1};
        params = makeDriverRun(20.0, 10.0, chi1, chi2);
        const double r = 15.0, pphi = r / std::sqrt(r - 3.0);
        state = {r, 0.0, 0.0, -0.001, pphi / r * std::cos(0.3), pphi / r * std::sin(0.3), 0, 0, 0, 0, 0, 0, 0.7, 0.2};
        for (int i = 0; i < 3; ++i) {
            state[6 + i] = params->s1Vec->data[i];
            state[9 + i] = params->s2Vec->data[i];
        }
    }
};

} // namespace

TEST(AlignedEquationsOfMotion, TestMassCircularOrbitsAreKerrGeodesics)
{
    for (auto [chi, r] : {std::pair{0.0, 8.0}, {0.0, 20.0}, {0.7, 6.0}, {-0.7, 12.0}}) {
        Params p = makeDriverRun(1.0, 1.0e-5, {0, 0, chi}, {0, 0, 0});
        const double v = std::sqrt(1.0 / r);
        const double pphi = std::sqrt(r) * (1.0 - 2.0 * chi * v * v * v + chi * chi / (r * r)) /
                            std::sqrt(1.0 - 3.0 / r + 2.0 * chi * v * v * v);
        const Rates4 d = alignedRates(VekSpinAlignedHcapDerivative_Conserve, p.get(), {r, 0.3, 0.0, pphi});
        // At eta = 1e-5 the finite mass ratio shifts the frequency by O(eta),
        // and the numerical derivatives of H/eta ~ 1/eta lose about 1e-4 of
        // the Newtonian force 1/r^2 to round-off.
        EXPECT_NEAR(d[1] * (std::pow(r, 1.5) + chi), 1.0, 1e-5) << chi << " " << r;
        EXPECT_NEAR(d[2] * r * r, 0.0, 2e-4) << chi << " " << r;
        EXPECT_NEAR(d[0], 0.0, 1e-12);
        EXPECT_EQ(d[3], 0.0);
    }
}

TEST(AlignedEquationsOfMotion, RadiationReactionIsTheFluxAlongTheMomentum)
{
    Params p = makeDriverRun(25.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    for (const Rates4 &y : {Rates4{15.0, 0.4, -0.002, 4.3}, Rates4{8.0, 2.0, -0.03, 3.3}}) {
        const Rates4 cons = alignedRates(VekSpinAlignedHcapDerivative_Conserve, p.get(), y);
        const Rates4 diss = alignedRates(VekSpinAlignedHcapDerivative, p.get(), y);

        // Energy flux of this state, as the rates see it (H from lastH).
        double pol[4] = {y[0], y[1], y[2], y[3]}, cart[6] = {y[0], 0, 0, y[2], y[3] / y[0], 0};
        REAL8Vector polV{4, pol}, cartV{6, cart};
        const double F =
            VekInspiralSpinFactorizedFlux(&polV, &cartV, p->nqcCoeffs, diss[1], 0.0, 0.0, p.get(), p->lastH, 8);
        ASSERT_GT(F, 0.0);
        EXPECT_DOUBLE_EQ(diss[3], -F / (p->eta * diss[1]));
        EXPECT_EQ(diss[0], cons[0]);
        EXPECT_EQ(diss[1], cons[1]);
        // Circular eccentricity switch: the radial force loses the flux
        // along prT/pphi.
        EXPECT_NEAR(diss[2] - cons[2], y[2] / y[3] * diss[3], 1e-14 * std::max(std::fabs(cons[2]), std::fabs(diss[2])));

        // lastH is the Hamiltonian of the state, not divided by eta.
        double x[3] = {y[0], 0, 0}, pv[3] = {y[2], y[3] / y[0], 0};
        REAL8Vector xV{3, x}, pV{3, pv};
        EXPECT_EQ(p->lastH, EOBHamiltonian(p->eta, &xV, &pV, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, 1,
                                           p->hamCoeffs));
    }
}

TEST(AlignedEquationsOfMotion, FastAndVectorHamiltoniansGiveTheSameRates)
{
    Params p = makeDriverRun(25.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    const Rates4 y{12.0, 1.0, -0.004, 3.9};
    const Rates4 slow = alignedRates(VekSpinAlignedHcapDerivative, p.get(), y);
    const double Hslow = p->lastH;
    const Rates4 fast = alignedRates(VekSpinAlignedHcapDerivative_SA, p.get(), y);
    EXPECT_NEAR(p->lastH, Hslow, 1e-13);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(fast[i], slow[i], 1e-8 * std::fabs(slow[i])) << i;
}

TEST(AlignedEquationsOfMotion, TimeAndASubThresholdEccentricityChangeNothing)
{
    Params p = makeDriverRun(25.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    const Rates4 y{10.0, 1.0, -0.01, 3.6};
    Rates4 a{}, b{};
    ASSERT_EQ(VekSpinAlignedHcapDerivative(0.0, y.data(), a.data(), p.get()), 0);
    ASSERT_EQ(VekSpinAlignedHcapDerivative(1234.5, y.data(), b.data(), p.get()), 0);
    EXPECT_EQ(a, b);
    p->e0 = 0.0009;
    EXPECT_EQ(alignedRates(VekSpinAlignedHcapDerivative, p.get(), y), a);
    p->e0 = 0.3;
    const Rates4 ecc = alignedRates(VekSpinAlignedHcapDerivative, p.get(), y);
    EXPECT_EQ(ecc[0], a[0]);
    EXPECT_NE(ecc[3], a[3]);
}

// Adiabatic inspiral: the torque of the rates moves the orbit along the
// circular sequence, dr/dt = (dpphi/dt) / (dpphi_circ/dr). Far out this is
// the quadrupole rate -(64/5) eta / r^3; in the EOB radial coordinate its
// post-Newtonian ratio to it is
//     1 - (1247/336 - 3/2 + 7 eta / 4) / r + 4 pi / r^(3/2) + O(1/r^2)
// (the 1PN flux and binding-energy terms, the coordinate map r = (1 + eta
// x / 3) / x, and the tail), about 1.7% below 1 at r = 50 and 0.4% at 500.
TEST(AlignedEquationsOfMotion, AdiabaticInfallApproachesTheQuadrupoleRate)
{
    Params p = makeDriverRun(10.0, 10.0, {0, 0, 0}, {0, 0, 0});
    const double eta = p->eta;
    for (double r : {50.0, 500.0}) {
        const double h = 1e-2 * r;
        const double dLdr = (circularPphi(p.get(), r + h) - circularPphi(p.get(), r - h)) / (2.0 * h);
        const double pphi = circularPphi(p.get(), r);
        const Rates4 d = alignedRates(VekSpinAlignedHcapDerivative, p.get(), {r, 0.0, 0.0, pphi});
        const double rDot = d[3] / dLdr;
        const double ratio = rDot / (-64.0 / 5.0 * eta / (r * r * r));
        const double pn = 1.0 - (1247.0 / 336.0 - 1.5 + 1.75 * eta) / r + 4.0 * M_PI / std::pow(r, 1.5);
        // The 2PN remainder, with a generous coefficient.
        EXPECT_NEAR(ratio, pn, 30.0 / (r * r)) << r;
        EXPECT_LT(ratio, 1.0) << r;
    }
}

TEST(AlignedEquationsOfMotion, NonFiniteRatesAreAFailure)
{
    Params p = makeDriverRun(25.0, 10.0, {0, 0, 0.5}, {0, 0, -0.3});
    using Rhs = int (*)(double, const double[], double[], void *);
    // A radial plunge (no angular momentum) leaves prT/pphi undefined in the
    // radiation reaction; the origin leaves every rate undefined.
    const Rates4 radial{10.0, 0.0, -0.1, 0.0}, origin{0.0, 0.0, -0.1, 3.0};
    for (auto [rhs, y] : {std::pair<Rhs, Rates4>{VekSpinAlignedHcapDerivative, radial},
                          {VekSpinAlignedHcapDerivative_SA, radial},
                          {VekSpinAlignedHcapDerivative, origin},
                          {VekSpinAlignedHcapDerivative_SA, origin},
                          {VekSpinAlignedHcapDerivative_Conserve, origin}}) {
        testing::internal::CaptureStderr();
        int status = 0;
        const Rates4 d = alignedRates(rhs, p.get(), y, &status);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, -1) << y[0];
        EXPECT_FALSE(std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) && std::isfinite(d[3]));
    }
}

TEST(PrecessingEquationsOfMotion, IgnoringTheFluxIsTheConservativeTwin)
{
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    precessingRates(VekSpinPrecHcapNumericalDerivative_Conserve, p, b.state); // record refreshed for the state
    p->ignorflux = 1;
    const State14 withSwitch = precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    p->ignorflux = 0;
    const State14 twin = precessingRates(VekSpinPrecHcapNumericalDerivative_Conserve, p, b.state);
    EXPECT_EQ(withSwitch, twin);

    // The flux only changes the momentum rates, along the momentum.
    const State14 diss = precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    Vec3 dp{}, pT{b.state[3], b.state[4], b.state[5]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(diss[i], twin[i]);
        dp[i] = diss[3 + i] - twin[3 + i];
    }
    EXPECT_GT(norm(dp), 0.0);
    EXPECT_LT(norm(cross(dp, pT)), 1e-12 * norm(dp) * norm(pT));
    EXPECT_LT(dot(dp, pT), 0.0);
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(diss[i], twin[i]) << i;
}

TEST(PrecessingEquationsOfMotion, SpinRatesAreTheSingleSpinDerivativesBitForBit)
{
    // The rates take the twelve derivatives in turn on one record that keeps
    // what the unvaried entries give; each must equal the derivative taken on
    // its own, whatever spin component the one before varied. M = 32 and
    // dyadic spins make the solar-mass^2 state of the single derivatives
    // exact.
    Params params = makeDriverRun(24.0, 8.0, {0.5, -0.25, 0.375}, {-0.125, 0.75, 0.25});
    SpinEOBParams *p = params.get();
    const double M2 = 32.0 * 32.0;
    const double r = 14.0, pphi = r / std::sqrt(r - 3.0);
    State14 y = {r, 0.5, -0.25, -0.002, pphi / r * std::cos(0.3), pphi / r * std::sin(0.3), 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        y[6 + i] = p->s1Vec->data[i];
        y[9 + i] = p->s2Vec->data[i];
    }
    const State14 d = precessingRates(VekSpinPrecHcapNumericalDerivative_Conserve, p, y);

    double solar[14];
    for (int i = 0; i < 14; ++i)
        solar[i] = (i >= 6 && i < 12) ? y[i] * M2 : y[i];
    double dH[12];
    for (int k = 6; k < 12; ++k) {
        dH[k] = VekSpinPrecHcapNumDerivWRTParam(k, solar, p);
        ASSERT_EQ(solar[k] / M2, y[k]);
    }
    for (int body = 0; body < 2; ++body) {
        const double *g = dH + 6 + 3 * body, *S = y.data() + 6 + 3 * body;
        const double rate[3] = {g[1] * S[2] - g[2] * S[1], g[2] * S[0] - g[0] * S[2], g[0] * S[1] - g[1] * S[0]};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(d[6 + 3 * body + i], p->eta * rate[i]) << body << " " << i;
    }
}

TEST(PrecessingEquationsOfMotion, RecordIsRefreshedForTheStateAndTortoiseEndsAtOne)
{
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    State14 y = b.state;
    for (int i = 6; i < 12; ++i)
        y[i] *= 0.8;
    p->tortoise = 0;
    const int update = p->hamCoeffs->updateCoeffs;
    precessingRates(VekSpinPrecHcapNumericalDerivative, p, y);
    EXPECT_EQ(p->tortoise, 1);
    EXPECT_EQ(p->hamCoeffs->updateCoeffs, update);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->s1Vec->data[i], y[6 + i]);
        EXPECT_EQ(p->s2Vec->data[i], y[9 + i]);
        EXPECT_EQ(p->sigmaKerr->data[i], y[6 + i] + y[9 + i]);
    }
    EXPECT_DOUBLE_EQ(p->a, norm({y[6] + y[9], y[7] + y[10], y[8] + y[11]}));
}

TEST(PrecessingEquationsOfMotion, TheWaveformCoefficientsLeftAreThoseOfTheFluxFrequencyOrTheRatesOwn)
{
    // With the flux, the orbital frequency behind its non-Keplerian
    // coefficient refills the factorized-waveform coefficients for the state,
    // and the record keeps them; without it the rates fill them themselves
    // (from the mass fractions: not the same bits).
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    auto coefficients = [&] { return *p->hCoeffs; };
    precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    const FacWaveformCoefficients withFlux = coefficients();
    ASSERT_FALSE(IsREAL8FailNaN(VekSimIMRSpinPrecEOBCalcOmega(b.state.data(), p)));
    const FacWaveformCoefficients ofFrequency = coefficients();
    EXPECT_EQ(std::memcmp(&withFlux, &ofFrequency, sizeof withFlux), 0);

    precessingRates(VekSpinPrecHcapNumericalDerivative_Conserve, p, b.state);
    const FacWaveformCoefficients own = coefficients();
    EXPECT_NE(std::memcmp(&own, &ofFrequency, sizeof own), 0);
    p->ignorflux = 1;
    precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    EXPECT_EQ(std::memcmp(p->hCoeffs, &own, sizeof own), 0);
}

TEST(PrecessingEquationsOfMotion, PhaseRatesSplitTheOrbitalFrequency)
{
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    // Each evaluation starts from the coefficients that the previous one left;
    // after a first evaluation at a state they are those of the state.
    precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    const State14 d = precessingRates(VekSpinPrecHcapNumericalDerivative, p, b.state);
    const Vec3 x{b.state[0], b.state[1], b.state[2]}, v{d[0], d[1], d[2]};
    const double omega = norm(cross(x, v)) / dot(x, x);
    EXPECT_DOUBLE_EQ(d[12] + d[13], omega);
    EXPECT_NE(d[13], 0.0); // the tilted orbit precesses

    // Neither the phases themselves nor t enter the rates.
    State14 shifted = b.state;
    shifted[12] += 1.0;
    shifted[13] -= 2.0;
    State14 d2{};
    ASSERT_EQ(VekSpinPrecHcapNumericalDerivative(99.0, shifted.data(), d2.data(), p), 0);
    EXPECT_EQ(d2, d);
}

TEST(PrecessingEquationsOfMotion, PlanarStateWithSpinsAlongZStaysPlanar)
{
    Params p = makeDriverRun(20.0, 12.0, {0, 0, 0.6}, {0, 0, -0.4});
    const State14 y = planarState({11.0, 0.8, -0.01, 3.8}, p.get());
    for (auto rhs : {VekSpinPrecHcapNumericalDerivative, VekSpinPrecHcapNumericalDerivative_Conserve}) {
        const State14 d = precessingRates(rhs, p.get(), y);
        EXPECT_EQ(d[2], 0.0);
        EXPECT_EQ(d[5], 0.0);
        for (int i = 6; i < 12; ++i)
            EXPECT_NEAR(d[i], 0.0, 1e-14) << i;
        EXPECT_EQ(d[13], 0.0);
        const Vec3 x{y[0], y[1], y[2]}, v{d[0], d[1], d[2]};
        EXPECT_DOUBLE_EQ(d[12], norm(cross(x, v)) / dot(x, x));
    }
}

TEST(PrecessingEquationsOfMotion, AgreesWithTheSpinAlignedFormOnPlanarStates)
{
    for (auto [chi1, chi2] : {std::pair{0.0, 0.0}, {0.6, -0.4}, {-0.5, 0.8}}) {
        Params p = makeDriverRun(20.0, 12.0, {0, 0, chi1}, {0, 0, chi2});
        for (const Rates4 &y : {Rates4{14.0, 0.3, -0.003, 4.1}, Rates4{9.0, 2.5, -0.005, 3.4}}) {
            const State14 g = planarState(y, p.get());
            const Rates4 cons = planarRates(g, precessingRates(VekSpinPrecHcapNumericalDerivative_Conserve, p.get(), g));
            const Rates4 a = alignedRates(VekSpinAlignedHcapDerivative_Conserve, p.get(), y);
            // The two forms differentiate the Hamiltonian with different
            // steps (about 1e-10); the precessing tortoise transform also
            // differentiates its factor without the k5l u^4 term, which
            // shifts dprT/dt by a term of order prT^2 u^6.
            EXPECT_NEAR(cons[0], a[0], 1e-8 * std::fabs(a[0])) << chi1 << " " << y[0];
            EXPECT_NEAR(cons[1], a[1], 1e-8 * a[1]) << chi1 << " " << y[0];
            EXPECT_NEAR(cons[2], a[2], 1e-6 * std::fabs(a[2])) << chi1 << " " << y[0];
            EXPECT_NEAR(cons[3], 0.0, 1e-9 * std::fabs(y[3])) << chi1 << " " << y[0];

            // With radiation reaction: the precessing flux of a planar state
            // sums the same modes as the aligned one, except that its (2,1)
            // mode carries the spin term f21v3 v^3 that the aligned flux
            // leaves out; without spins both rates agree.
            const State14 dd = precessingRates(VekSpinPrecHcapNumericalDerivative, p.get(), g);
            const Rates4 diss = planarRates(g, dd);
            const Rates4 ad = alignedRates(VekSpinAlignedHcapDerivative, p.get(), y);
            EXPECT_EQ(diss[0], cons[0]);
            EXPECT_EQ(diss[1], cons[1]);
            // The flux of the state, with the polar values formed from the
            // Cartesian ones as the rates form them.
            const Vec3 x{g[0], g[1], g[2]}, pT{g[3], g[4], g[5]};
            const double r = norm(x);
            double pol[4] = {r, 0.0, dot(x, pT) / r, norm(cross(x, pT))}, cart[12];
            for (int i = 0; i < 12; ++i)
                cart[i] = g[i];
            REAL8Vector polV{4, pol}, cartV{12, cart}, xV{3, cart}, pV{3, cart + 3}, S1V{3, cart + 6},
                S2V{3, cart + 9};
            const double H = VekSimIMRSpinPrecEOBHamiltonian(p->eta, &xV, &pV, &S1V, &S2V, p->sigmaKerr,
                                                             p->sigmaStar, 1, p->hamCoeffs, p->hyperParams);
            const double F = VekInspiralPrecSpinFactorizedFlux(&polV, &cartV, p->nqcCoeffs, dd[12], 0.0, 0.0,
                                                               p.get(), H, 8, 4);
            EXPECT_NEAR(diss[3] - cons[3], -F / (p->eta * dd[12]), 1e-12 * std::fabs(diss[3])) << chi1;
            if (chi1 == 0.0 && chi2 == 0.0) {
                EXPECT_NEAR(diss[2], ad[2], 1e-6 * std::fabs(ad[2])) << y[0];
                EXPECT_NEAR(diss[3], ad[3], 1e-6 * std::fabs(ad[3])) << y[0];
            }
        }
    }
}

TEST(PrecessingEquationsOfMotion, WithoutFluxTotalAngularMomentumAndSpinMagnitudesAreConserved)
{
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    p->ignorflux = 1;
    ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(14, VekSpinPrecHcapNumericalDerivative, nullptr, 1e-11, 1e-11);
    ASSERT_NE(ark, nullptr);
    State14 y = b.state;
    REAL8Array *out = nullptr;
    const int n = VekAdaptiveRungeKutta4NoInterpolate(ark, p, y.data(), 0.0, 600.0, 1.0, 1e-6, &out);
    EXPECT_EQ(ark->status, 0);
    DestroyARKIntegrator(ark);
    ASSERT_GT(n, 20);
    const double eta = p->eta;
    auto sample = [&](int k, int row) { return out->data[row * n + k]; };
    auto J = [&](int k) {
        const Vec3 x{sample(k, 1), sample(k, 2), sample(k, 3)}, pT{sample(k, 4), sample(k, 5), sample(k, 6)};
        const Vec3 L = cross(x, pT);
        Vec3 j{};
        for (int i = 0; i < 3; ++i)
            j[i] = eta * L[i] + sample(k, 7 + i) + sample(k, 10 + i);
        return j;
    };
    auto spinNorm = [&](int k, int first) {
        return norm({sample(k, first), sample(k, first + 1), sample(k, first + 2)});
    };
    const Vec3 J0 = J(0);
    const double s10 = spinNorm(0, 7), s20 = spinNorm(0, 10);
    double worstJ = 0.0, worstS = 0.0, Lturn = 0.0;
    for (int k = 1; k < n; ++k) {
        const Vec3 Jk = J(k);
        worstJ = std::max(worstJ, norm({Jk[0] - J0[0], Jk[1] - J0[1], Jk[2] - J0[2]}) / norm(J0));
        worstS = std::max({worstS, std::fabs(spinNorm(k, 7) / s10 - 1.0), std::fabs(spinNorm(k, 10) / s20 - 1.0)});
        const Vec3 x{sample(k, 1), sample(k, 2), sample(k, 3)}, pT{sample(k, 4), sample(k, 5), sample(k, 6)};
        const Vec3 L = cross(x, pT);
        const Vec3 x0{sample(0, 1), sample(0, 2), sample(0, 3)}, p0{sample(0, 4), sample(0, 5), sample(0, 6)};
        const Vec3 L0 = cross(x0, p0);
        Lturn = std::max(Lturn, norm(cross(L, L0)) / (norm(L) * norm(L0)));
    }
    DestroyREAL8Array(out);
    EXPECT_LT(worstJ, 1e-8);
    EXPECT_LT(worstS, 1e-8);
    EXPECT_GT(Lturn, 1e-3); // the orbital plane did precess
}

TEST(PrecessingEquationsOfMotion, DegenerateStatesAndBadSwitchesFail)
{
    GenericBinary b;
    SpinEOBParams *p = b.params.get();
    testing::internal::CaptureStderr();
    // Head-on: no orbital angular momentum, so the orbital plane and the
    // radiation-reaction force along it are undefined.
    State14 headOn = b.state;
    headOn[3] = -0.2;
    headOn[4] = headOn[5] = 0.0;
    State14 d{};
    EXPECT_EQ(VekSpinPrecHcapNumericalDerivative(0.0, headOn.data(), d.data(), p), -1);
    EXPECT_EQ(VekSpinPrecHcapNumericalDerivative_Conserve(0.0, headOn.data(), d.data(), p), -1);

    GenericBinary fresh;
    p = fresh.params.get();
    p->ignorflux = 2;
    State14 marker;
    marker.fill(-7.0);
    d = marker;
    EXPECT_EQ(VekSpinPrecHcapNumericalDerivative(0.0, b.state.data(), d.data(), p), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(d[i], -7.0);
    for (int i = 3; i < 14; ++i)
        EXPECT_EQ(d[i], -7.0);
    // The twin does not look at the switch.
    EXPECT_EQ(VekSpinPrecHcapNumericalDerivative_Conserve(0.0, b.state.data(), d.data(), p), 0);
    testing::internal::GetCapturedStderr();
}
