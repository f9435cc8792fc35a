// Energy flux summed over the factorized modes: the post-Newtonian flux of
// circular orbits, the precessing flux against the aligned one, the refill of
// the coefficient record by the precessing flux, and the input guards.
#include "modeTestSupport.h"

#include "failValue.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "waveform/pEnergyFlux.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using namespace modetest;

constexpr double kPi = std::numbers::pi;

// F / ((32/5) eta^2 x^5) of a non-spinning binary on a circular orbit in the
// post-Newtonian expansion through x^(5/2) (x = (M omega)^(2/3)).
double pnFluxRatio(double eta, double x)
{
    const double c1 = -(1247.0 / 336.0 + 35.0 / 12.0 * eta);
    const double c15 = 4.0 * kPi;
    const double c2 = -44711.0 / 9072.0 + 9271.0 / 504.0 * eta + 65.0 / 18.0 * eta * eta;
    const double c25 = -(8191.0 / 672.0 + 583.0 / 24.0 * eta) * kPi;
    return 1.0 + c1 * x + c15 * std::pow(x, 1.5) + c2 * x * x + c25 * std::pow(x, 2.5);
}

double newtonianFlux(double eta, double v)
{
    return 32.0 / 5.0 * eta * eta * std::pow(v, 10);
}

double alignedFlux(SpinEOBParams *p, const CircularOrbit &o)
{
    auto polar = o.polar;
    REAL8Vector pv{4, polar.data()};
    return VekInspiralSpinFactorizedFlux(&pv, nullptr, nullptr, o.omega, 0.0, 0.0, p, o.Hreal, 8);
}

double precessingFlux(SpinEOBParams *p, const CircularOrbit &o, std::vector<double> state)
{
    auto polar = o.polar;
    REAL8Vector pv{4, polar.data()};
    REAL8Vector cv{(UINT4)state.size(), state.data()};
    return VekInspiralPrecSpinFactorizedFlux(&pv, &cv, nullptr, o.omega, 0.0, 0.0, p, o.Hreal, 8, 0);
}

std::vector<double> stateOf(const SpinEOBParams *p, const CircularOrbit &o)
{
    const auto s = cartesianState(p, o.polar);
    return {s.begin(), s.end()};
}

} // namespace

// Far from merger the resummed flux reproduces the post-Newtonian flux: the
// quadrupole formula, the 1PN correction -(1247/336 + 35 eta/12) x, the tail
// 4 pi x^(3/2) and the 2PN and 2.5PN terms; what is left is of order x^3.
TEST(EnergyFlux, CircularOrbitsApproachThePostNewtonianFlux)
{
    for (double q : {1.0, 4.0, 10.0}) {
        auto p = binary(q, 1.0);
        for (double v : {0.01, 0.02, 0.03, 0.05}) {
            const CircularOrbit o = circularOrbit(p.get(), 1.0 / (v * v));
            const double x = o.v * o.v;
            const double ratio = alignedFlux(p.get(), o) / newtonianFlux(p->eta, o.v);
            // The 3PN terms of the flux (with their logarithms) are of order 200 x^3.
            EXPECT_NEAR(ratio, pnFluxRatio(p->eta, x), 250.0 * x * x * x + 1e-9) << q << " " << v;
            EXPECT_NEAR((ratio - 1.0) / x, -(1247.0 / 336.0 + 35.0 / 12.0 * p->eta), 4.0 * kPi * o.v + 0.02)
                << q << " " << v;
        }
    }
}

TEST(EnergyFlux, EqualMassesAtVOneTwentieth)
{
    auto p = binary(1.0, 1.0);
    const CircularOrbit o = circularOrbit(p.get(), 400.0);
    EXPECT_NEAR(o.v, 0.05, 1e-4);
    EXPECT_NEAR(alignedFlux(p.get(), o) / newtonianFlux(0.25, o.v), 0.9905, 1e-4);
}

// The second spin-aligned entry is the same flux; neither reads its spare
// pointers or the two rates.
TEST(EnergyFlux, SpinAlignedEntriesAgree)
{
    auto p = binary(3.0, 1.0, {0, 0, 0.6}, {0, 0, -0.4});
    const CircularOrbit o = circularOrbit(p.get(), 12.0);
    auto polar = o.polar;
    REAL8Vector pv{4, polar.data()};
    EOBNonQCCoeffs nqc{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double F = VekInspiralSpinFactorizedFlux(&pv, &pv, &nqc, o.omega, 0.3, 0.7, p.get(), o.Hreal, 8);
    EXPECT_GT(F, 0.0);
    EXPECT_EQ(VekInspiralSpinFactorizedFlux(&pv, nullptr, nullptr, o.omega, 0.0, 0.0, p.get(), o.Hreal, 8), F);
    EXPECT_EQ(VekInspiralSpinFactorizedFlux_SA(&pv, nullptr, o.omega, -1.0, 2.0, p.get(), o.Hreal, 8), F);
}

// For spins along the orbital axis the precessing non-Keplerian coefficient
// is the aligned one, so the precessing flux with and without the aligned
// shortcut agree to the accuracy of the numerical frequencies.
TEST(EnergyFlux, PrecessingFluxOfAlignedSpinsMatchesTheAlignedShortcut)
{
    for (auto [q, chi1, chi2, r] : {std::tuple{1.0, 0.0, 0.0, 10.0}, {2.0, 0.7, -0.3, 8.0}, {5.0, -0.5, 0.9, 15.0}}) {
        // The precessing frequency refills the record with version 4; the
        // frequencies are central differences good to about 1e-9.
        auto p = binary(q, 1.0, {0, 0, chi1}, {0, 0, chi2}, 4);
        const CircularOrbit o = circularOrbit(p.get(), r);
        p->alignedSpins = 1;
        const double shortcut = precessingFlux(p.get(), o, stateOf(p.get(), o));
        p->alignedSpins = 0;
        const double full = precessingFlux(p.get(), o, stateOf(p.get(), o));
        EXPECT_GT(shortcut, 0.0);
        EXPECT_NEAR(full / shortcut, 1.0, 1e-8) << q << " " << chi1 << " " << chi2;
    }
}

// A precessing flux evaluation leaves the parameter record refreshed for the
// spins of the state: the coefficient record is the precessing fill of those
// spins with the calibration slots cleared, and the tortoise flag is 1.
TEST(EnergyFlux, PrecessingFluxRefillsTheCoefficientRecord)
{
    auto p = binary(3.0, 1.0, {0.5, 0.2, 0.3}, {-0.4, 0.1, 0.6});
    ASSERT_EQ(p->alignedSpins, 0);
    const CircularOrbit o = circularOrbit(p.get(), 15.0);

    // Spins of the state differ from those the record was made for.
    std::vector<double> state = stateOf(p.get(), o);
    const double M = p->m1 + p->m2, mu1 = p->m1 / M, mu2 = p->m2 / M;
    const Vec3 chi1{0.1, -0.3, 0.45}, chi2{0.2, 0.5, -0.25};
    for (int i = 0; i < 3; ++i) {
        state[6 + i] = chi1[i] * mu1 * mu1;
        state[9 + i] = chi2[i] * mu2 * mu2;
    }
    p->hCoeffs->f21v7c = 0.8;
    p->hCoeffs->f21calE = 0.1;
    p->hCoeffs->calSpare1 = p->hCoeffs->calSpare2 = p->hCoeffs->calSpare3 = p->hCoeffs->calSpare4 = 0.2;
    p->hCoeffs->f55v5c = -0.6;
    p->tortoise = 0;

    const double F = precessingFlux(p.get(), o, state);
    EXPECT_GT(F, 0.0);

    // The orbit lies in the x-y plane with its axis along z.
    FacWaveformCoefficients expected;
    const double chiS = SEOBCalculateChiS(chi1[2], chi2[2]), chiA = SEOBCalculateChiA(chi1[2], chi2[2]);
    const double chi = (mu1 - mu2) * chiA + (1.0 - 2.0 * p->eta) * chiS;
    ASSERT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&expected, p->m1, p->m2, p->eta, chi, chiS, chiA, 4),
              0);
    const Slots got = slotsOf(*p->hCoeffs), want = slotsOf(expected);
    for (int s = 0; s < FAC_WAVEFORM_NUM_SLOTS; ++s)
        EXPECT_NEAR(got[s], want[s], 1e-12 * std::fabs(want[s])) << "slot " << s;
    for (double slot : {p->hCoeffs->f21v7c, p->hCoeffs->f21calE, p->hCoeffs->calSpare1, p->hCoeffs->calSpare2,
                        p->hCoeffs->calSpare3, p->hCoeffs->calSpare4, p->hCoeffs->f55v5c})
        EXPECT_EQ(slot, 0.0);
    EXPECT_EQ(p->tortoise, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->s1Vec->data[i], state[6 + i]);
        EXPECT_EQ(p->s2Vec->data[i], state[9 + i]);
    }
}

// The precessing flux reads the position, momentum and spins alone: a state
// of exactly those 12 entries gives the same flux, and NaN phases pass.
TEST(EnergyFlux, PrecessingFluxReadsTwelveStateEntries)
{
    auto p = binary(2.0, 1.0, {0.3, 0.0, 0.4}, {0.0, -0.2, 0.1});
    const CircularOrbit o = circularOrbit(p.get(), 12.0);
    std::vector<double> full = stateOf(p.get(), o);
    full[12] = full[13] = NAN;
    const std::vector<double> twelve(full.begin(), full.begin() + 12);
    const double F = precessingFlux(p.get(), o, full);
    EXPECT_TRUE(std::isfinite(F));
    EXPECT_EQ(precessingFlux(p.get(), o, twelve), F);
}

TEST(EnergyFlux, PrecessingFluxGuards)
{
    auto p = binary(2.0, 1.0);
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    Verbosity loud(1);

    // Inside the unit separation there is no flux, whatever the rest holds.
    std::vector<double> inside = stateOf(p.get(), o);
    inside[0] = 0.5;
    inside[3] = inside[7] = NAN;
    EXPECT_EQ(precessingFlux(p.get(), o, inside), 0.0);

    CircularOrbit badPolar = o;
    badPolar.polar[2] = NAN;
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(precessingFlux(p.get(), badPolar, stateOf(p.get(), o))));
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("polvalues "), std::string::npos) << err;
    EXPECT_NE(err.find("nan polvalues:  "), std::string::npos) << err;

    std::vector<double> badState = stateOf(p.get(), o);
    badState[10] = NAN;
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(precessingFlux(p.get(), o, badState)));
    err = GetCapturedStderr();
    EXPECT_NE(err.find("values "), std::string::npos) << err;
    EXPECT_NE(err.find("nan  in input values:  "), std::string::npos) << err;
}

// The modes end at l = 8 and begin at l = 2: a highest l outside that range
// is refused with a message instead of reading past the tables.
// The spin-aligned flux sums hand every mode of a state the terms the modes
// share (velocity powers, eulerlog, the tail root, the Newtonian power): each
// sum is bit for bit the sum of the modes evaluated on their own.
TEST(EnergyFlux, SumsAreThoseOfTheModesOnTheirOwnBitForBit)
{
    const auto modeSum = [](double omega, int lMax, auto &&mode) {
        double flux = 0.0;
        for (int l = 2; l <= lMax; ++l)
            for (int m = 1; m <= l; ++m) {
                COMPLEX16 h;
                EXPECT_EQ(mode(&h, l, m), 0);
                flux += (double)(m * m) * (omega * omega) * (h.real() * h.real() + h.imag() * h.imag());
            }
        return flux * 0.3183098861837907 / 8.0;
    };
    for (auto [q, chi1, chi2] : {std::tuple{1.0, 0.0, 0.0}, {3.0, 0.6, -0.4}, {7.0, -0.8, 0.3}}) {
        auto p = binary(q, 1.0, {0.0, 0.0, chi1}, {0.0, 0.0, chi2});
        for (double r : {30.0, 8.0, 4.0}) {
            const CircularOrbit o = circularOrbit(p.get(), r);
            auto polar = o.polar;
            polar[2] = -0.01;
            REAL8Vector pv{4, polar.data()};
            const double rdot = -0.002, rOmega = r * o.omega * 1.01;
            for (int lMax : {2, 5, 8}) {
                const double circular = VekInspiralSpinFactorizedFlux(&pv, nullptr, nullptr, o.omega, 0.0, 0.0,
                                                                      p.get(), o.Hreal, lMax);
                const double v2 = VekInspiralSpinFactorizedFluxV2(&pv, nullptr, o.omega, rdot, rOmega, p.get(),
                                                                  o.Hreal, lMax);
                const double v3 = VekInspiralSpinFactorizedFluxV3(&pv, nullptr, o.omega, rdot, rOmega, p.get(),
                                                                  o.Hreal, lMax);
                const double v = std::cbrt(o.omega);
                EXPECT_EQ(std::bit_cast<uint64_t>(circular),
                          std::bit_cast<uint64_t>(modeSum(o.omega, lMax, [&](COMPLEX16 *h, int l, int m) {
                              return VekSimIMRSpinEOBGetSpinFactorizedWaveform(h, &pv, v, o.Hreal, l, m, p.get(), 1);
                          })))
                    << q << " " << r << " " << lMax;
                EXPECT_EQ(std::bit_cast<uint64_t>(v2),
                          std::bit_cast<uint64_t>(modeSum(o.omega, lMax, [&](COMPLEX16 *h, int l, int m) {
                              return VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(h, &pv, v, rdot, rOmega, o.Hreal, l,
                                                                                 m, p.get(), 1);
                          })))
                    << q << " " << r << " " << lMax;
                EXPECT_EQ(std::bit_cast<uint64_t>(v3),
                          std::bit_cast<uint64_t>(modeSum(o.omega, lMax, [&](COMPLEX16 *h, int l, int m) {
                              return VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(h, &pv, v, rdot, rOmega, o.Hreal, l,
                                                                                 m, p.get(), 1);
                          })))
                    << q << " " << r << " " << lMax;
            }
        }
    }
}

TEST(EnergyFlux, RefusesHighestLOutsideTwoToEight)
{
    auto p = binary(2.0, 1.0);
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    auto polar = o.polar;
    REAL8Vector pv{4, polar.data()};
    std::vector<double> state = stateOf(p.get(), o);
    REAL8Vector cv{14, state.data()};
    Verbosity loud(1);
    for (int lMax : {-3, 0, 1, 9, 12}) {
        CaptureStderr();
        EXPECT_TRUE(IsREAL8FailNaN(
            VekInspiralSpinFactorizedFlux(&pv, nullptr, nullptr, o.omega, 0, 0, p.get(), o.Hreal, lMax)));
        EXPECT_TRUE(
            IsREAL8FailNaN(VekInspiralSpinFactorizedFlux_SA(&pv, nullptr, o.omega, 0, 0, p.get(), o.Hreal, lMax)));
        EXPECT_TRUE(IsREAL8FailNaN(
            VekInspiralPrecSpinFactorizedFlux(&pv, &cv, nullptr, o.omega, 0, 0, p.get(), o.Hreal, lMax, 0)));
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("CRITICAL"), std::string::npos) << lMax;
        EXPECT_NE(err.find("lMax = " + std::to_string(lMax)), std::string::npos) << err;
    }
    // Every highest l in the range gives a finite flux that grows with it.
    double previous = 0.0;
    for (int lMax = 2; lMax <= 8; ++lMax) {
        const double F = VekInspiralSpinFactorizedFlux(&pv, nullptr, nullptr, o.omega, 0, 0, p.get(), o.Hreal, lMax);
        EXPECT_GT(F, previous) << lMax;
        previous = F;
    }
}
