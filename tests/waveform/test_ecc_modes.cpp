// Eccentric factorized modes: the circular modes with their amplitude
// rho_lm^l + f_lm replaced by the eccentric residual E_lm.
#include "eccTestSupport.h"

#include "myLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace ecctest;

namespace {

class LoggedModes : public LoggedTest {};

// Eccentric and circular spin-aligned complex modes at one sample; rdot = 0.
std::pair<cplx, cplx> eccentricAndCircular(SpinEOBParams *p, Sample &s, int l, int m)
{
    REAL8Vector polar = s.polarView();
    COMPLEX16 ecc(NAN, NAN), circ(NAN, NAN);
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&ecc, &polar, s.v, 0.0, s.rOmega, 0.0, s.Hreal, l, m, p),
              0)
        << l << m;
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&circ, &polar, s.v, s.Hreal, l, m, p), 0) << l << m;
    return {ecc, circ};
}

} // namespace

// Test mass without spins on a circular orbit (r^(3/2) omega = 1): the
// eccentric modes reduce to the circular modes. Every factor but the
// amplitude is shared, and the amplitudes agree through the orders the
// eccentric series carry (u^6 for (2,2), u^4 for the other resummed modes);
// the plain modes agree to rounding. (eta = 1e-5: the non-Keplerian
// coefficient is a numerical derivative of H/eta, whose rounding grows as
// 1/eta; its error is then far below the differences tested.)
TEST(EccentricModes, TestMassCircularOrbitsGiveTheCircularModes)
{
    const Params p = testParticle(0.0, 1e-5);
    ASSERT_TRUE(p);
    forEachMode([&](int l, int m) {
        for (double r : {25.0, 100.0, 400.0}) {
            Sample s = schwarzschildCircular(p.get(), r);
            const auto [ecc, circ] = eccentricAndCircular(p.get(), s, l, m);
            const double u = 1.0 / std::sqrt(r);
            const double bound = (l == 2 && m == 2) ? 20.0 * std::pow(u, 6)
                                 : isResummed(l, m) ? 12.0 * std::pow(u, 4)
                                                    : 1e-13;
            EXPECT_LT(std::abs(ecc / circ - 1.0), bound) << l << m << " r=" << r;
        }
    });
}

// A comparable-mass binary on a circular orbit of the EOB Hamiltonian: the
// eccentric series are written around the Newtonian circular relation
// r^(3/2) omega = 1, while on EOB circular orbits r^(3/2) omega =
// 1 + eta/(2r) + ..., so the resummed amplitudes differ by construction at
// 1PN, by a term proportional to eta (for (2,2): eta/(3r)). The phases agree,
// and the plain modes without spin agree to rounding.
TEST(EccentricModes, ComparableMassCircularOrbitsDifferAtFirstPostNewtonianOrder)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(p);
    const double eta = p->eta;
    forEachMode([&](int l, int m) {
        for (double r : {30.0, 120.0, 400.0}) {
            Sample s = eobCircular(p.get(), r);
            const auto [ecc, circ] = eccentricAndCircular(p.get(), s, l, m);
            const cplx ratio = ecc / circ;
            EXPECT_NEAR(std::arg(ratio), 0.0, 1e-13) << l << m;
            const double bound = isResummed(l, m) ? eta / r : 1e-13;
            EXPECT_LT(std::abs(std::abs(ratio) - 1.0), bound) << l << m << " r=" << r;
        }
    });
    Sample s = eobCircular(p.get(), 2000.0);
    const auto [ecc, circ] = eccentricAndCircular(p.get(), s, 2, 2);
    EXPECT_NEAR((std::abs(ecc / circ) - 1.0) * 2000.0 / eta, 1.0 / 3.0, 0.01);
}

// With spins the eccentric additive terms of (3,1) and (4,1) carry spin-orbit
// terms of their own; every plain mode without eccentric terms stays the
// circular mode to rounding, at any mass ratio and any orbit.
TEST(EccentricModes, PlainModesKeepTheCircularAmplitude)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView();
    forEachMode([&](int l, int m) {
        if (isResummed(l, m) || hasEccentricAdditive(l, m))
            return;
        COMPLEX16 ecc, circ;
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&ecc, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l,
                                                                m, p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&circ, &polar, s.v, s.Hreal, l, m, p.get()), 0);
        EXPECT_NEAR(std::abs(ecc - circ), 0.0, 1e-13 * std::abs(circ)) << l << m;
    });
}

// Exchanging the bodies (masses and spins) leaves the amplitude of every mode
// unchanged; the odd-m modes change sign.
TEST(EccentricModes, ExchangeOfTheBodiesKeepsEveryAmplitude)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    const Params swapped = binary(1.0, 3.0, {0, 0, -0.3}, {0, 0, 0.5});
    ASSERT_TRUE(p && swapped);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector sp = s.polarView();
    forEachMode([&](int l, int m) {
        COMPLEX16 h, hs;
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&h, &sp, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l, m,
                                                                p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&hs, &sp, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l, m,
                                                                swapped.get()),
                  0);
        EXPECT_GT(std::abs(h), 0.0) << l << m;
        EXPECT_NEAR(std::abs(hs), std::abs(h), 1e-12 * std::abs(h)) << l << m;
    });
}

// The same with precessing spins through the precessing evaluator, whose
// non-Keplerian coefficient comes from the precessing Hamiltonian. Exchanging
// the labels turns the relative position and momentum into their opposites.
TEST(EccentricModes, ExchangeOfPrecessingBodiesKeepsEveryAmplitude)
{
    const Vec3 chi1 = {0.3, -0.2, 0.4}, chi2 = {-0.1, 0.5, 0.2};
    Params p = binary(2.0, 1.0, chi1, chi2);
    Params swapped = binary(1.0, 2.0, chi2, chi1);
    ASSERT_TRUE(p && swapped);
    ASSERT_EQ(p->alignedSpins, 0);
    Sample s = eccentricSample(p.get(), 14.0);
    Sample t = s;
    for (int i = 0; i < 6; ++i)
        t.cart[i] = -s.cart[i];
    for (int i = 0; i < 3; ++i) {
        t.cart[6 + i] = swapped->s1Vec->data[i];
        t.cart[9 + i] = swapped->s2Vec->data[i];
    }
    REAL8Vector sp = s.polarView(), sc = s.cartView(), tp = t.polarView(), tc = t.cartView();
    for (auto [l, m] : {std::pair{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}, {3, 2}, {4, 3}}) {
        COMPLEX16 h, hs;
        ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h, &sp, &sc, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l,
                                                                  m, p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&hs, &tp, &tc, s.v, s.rdot, s.rOmega, 0.0, s.Hreal,
                                                                  l, m, swapped.get()),
                  0);
        EXPECT_NEAR(std::abs(hs), std::abs(h), 1e-9 * std::abs(h)) << l << m;
    }
}

// The precessing evaluator with aligned spins takes K from the polar state
// and its phase from phiRel + phiPrec: it equals the spin-aligned evaluator
// when that phase is the polar phi. The orbital frequency argument has no
// effect on either.
TEST(EccentricModes, PrecessingAndSpinAlignedEvaluatorsAgreeForAlignedSpins)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->alignedSpins, 1);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    forEachMode([&](int l, int m) {
        COMPLEX16 hp, hs, hw;
        ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&hp, &polar, &cart, s.v, s.rdot, s.rOmega, 0.05,
                                                                  s.Hreal, l, m, p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&hs, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l, m,
                                                                p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&hw, &polar, s.v, s.rdot, s.rOmega, 123.0, s.Hreal, l,
                                                                m, p.get()),
                  0);
        EXPECT_EQ(hp, hs) << l << m;
        EXPECT_EQ(hw, hs) << l << m;
    });
}

// The single-mode evaluator: its complex form is the spin-aligned complex
// mode (but for the shorter phases of (4,4) and (5,5)), its flux form has the
// modulus of the complex form, and its amplitude form is the residual alone.
TEST(EccentricModes, SingleModeFormsAreConsistent)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView();
    forEachMode([&](int l, int m) {
        COMPLEX16 complexForm, fluxForm, ampForm, mode, residual;
        ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&complexForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                              m, p.get(), 0),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&fluxForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                              p.get(), 1),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&ampForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                              p.get(), 2),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&mode, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, l,
                                                                m, p.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&residual, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                               p.get()),
                  0);
        EXPECT_NEAR(std::abs(fluxForm), std::abs(complexForm), 1e-12 * std::abs(complexForm)) << l << m;
        EXPECT_EQ(ampForm, residual) << l << m;
        if (isResummed(l, m) || hasEccentricAdditive(l, m)) {
            EXPECT_NE(residual.imag(), 0.0) << l << m; // an eccentric sample
        }
        const bool shorterPhase = (l == 4 && m == 4) || (l == 5 && m == 5);
        if (shorterPhase)
            EXPECT_GT(std::abs(complexForm - mode), 1e-12 * std::abs(mode)) << l << m;
        else
            EXPECT_NEAR(std::abs(complexForm - mode), 0.0, 1e-14 * std::abs(mode)) << l << m;
        EXPECT_NEAR(std::abs(complexForm), std::abs(mode), 1e-12 * std::abs(mode)) << l << m;
    });
}

// The all-modes evaluator uses the modulus of the residual: its entries are
// the single-mode flux forms rotated back onto the phase of the circular
// entries, and nothing outside 2 <= l <= lMax, 1 <= m <= l is written.
TEST(EccentricModes, AllModesTableCarriesTheResidualModulusOnly)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    const int lMax = 8, n = (lMax + 1) * (lMax + 1);
    std::vector<COMPLEX16> ecc(n, COMPLEX16(-5.0, 5.0)), circ(n, COMPLEX16(-5.0, 5.0));
    ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(ecc.data(), &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                  s.Hreal, lMax, p.get()),
              0);
    ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(circ.data(), &polar, &cart, s.v, s.Hreal, lMax, p.get()),
              0);
    for (int l = 0; l <= lMax; ++l)
        for (int m = 0; m <= lMax; ++m) {
            const COMPLEX16 entry = ecc[(lMax + 1) * l + m];
            if (!(l >= 2 && m >= 1 && m <= l)) {
                EXPECT_EQ(entry, COMPLEX16(-5.0, 5.0)) << l << m;
                continue;
            }
            COMPLEX16 flux;
            ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&flux, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                                  p.get(), 1),
                      0);
            EXPECT_NEAR(std::abs(entry), std::abs(flux), 1e-13 * std::abs(flux)) << l << m;
            const cplx ratio = cplx(entry) / cplx(circ[(lMax + 1) * l + m]);
            if (std::abs(circ[(lMax + 1) * l + m]) > 0.0) {
                EXPECT_NEAR(ratio.imag(), 0.0, 1e-13 * std::abs(ratio)) << l << m;
            }
        }
}

// The precessing complex mode saves the coefficient record around its
// non-Keplerian coefficient, whose frequency refills it for the spins of the
// state: the record, calibration slots included, is as it was on entry, also
// when the coefficient fails. The residual and all-modes evaluators leave it
// refilled, calibration slots cleared.
TEST(EccentricModes, CoefficientRecordAroundThePrecessingCoefficient)
{
    Params p = binary(2.0, 1.0, {0.3, -0.2, 0.4}, {-0.1, 0.5, 0.2});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->alignedSpins, 0);
    p->hCoeffs->f21v7c = 0.25;
    p->hCoeffs->f21calE = -0.5;
    p->hCoeffs->f55v5c = 0.125;
    const FacWaveformCoefficients entry = *p->hCoeffs;
    Sample s = eccentricSample(p.get(), 14.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();

    COMPLEX16 h;
    ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h, &polar, &cart, s.v, s.rdot, s.rOmega, 0.0, s.Hreal,
                                                              2, 1, p.get()),
              0);
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));

    // An absurd momentum: the frequency refills the record from the
    // conservative equations and then fails. The residual evaluator, which
    // keeps no copy, shows the refill; the complex mode restores the record.
    Sample bad = s;
    bad.cart[4] = 1e30;
    REAL8Vector badCart = bad.cartView();
    COMPLEX16 untouched(7.0, 8.0);
    EXPECT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&untouched, &polar, &badCart, s.v, s.rdot, s.rOmega, s.Hreal,
                                                         2, 2, p.get()),
              -1);
    EXPECT_FALSE(sameRecord(*p->hCoeffs, entry));
    *p->hCoeffs = entry;
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&untouched, &polar, &badCart, s.v, s.rdot, s.rOmega, 0.0,
                                                              s.Hreal, 2, 2, p.get()),
              -1);
    EXPECT_EQ(untouched, COMPLEX16(7.0, 8.0));
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));

    // The calibrated (2,1) term reaches the mode: the record it reads is the
    // caller's, not the refilled one.
    p->hCoeffs->f21calE = 0.0;
    COMPLEX16 uncalibrated;
    ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&uncalibrated, &polar, &cart, s.v, s.rdot, s.rOmega, 0.0,
                                                              s.Hreal, 2, 1, p.get()),
              0);
    EXPECT_NE(uncalibrated, h);
    p->hCoeffs->f21calE = -0.5;

    COMPLEX16 residual;
    ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&residual, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, 2,
                                                         1, p.get()),
              0);
    EXPECT_FALSE(sameRecord(*p->hCoeffs, entry));
    EXPECT_EQ(p->hCoeffs->f21v7c, 0.0);
    EXPECT_EQ(p->hCoeffs->f21calE, 0.0);
    EXPECT_EQ(p->hCoeffs->f55v5c, 0.0);

    *p->hCoeffs = entry;
    std::vector<COMPLEX16> table(81);
    ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(table.data(), &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                  s.Hreal, 8, p.get()),
              0);
    EXPECT_EQ(p->hCoeffs->f21calE, 0.0);
}

// eta rounded just above 1/4: the complex modes refuse it, the residual
// evaluators take it as 1/4. For a record filled at equal masses the (2,1)
// series has no leading term, so only eta = 1/4 itself (additive part alone)
// can succeed; the value differs from the one at 1/4 only through the
// Hamiltonian behind K.
TEST_F(LoggedModes, EtaJustAboveOneQuarter)
{
    Params p = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    COMPLEX16 atQuarter, above, h(7.0, 8.0);
    ASSERT_EQ(VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&atQuarter, &polar, s.v, s.rdot, s.rOmega, s.Hreal, 2, 1,
                                                           p.get()),
              0);
    p->eta = 0.25000001;
    ASSERT_EQ(VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&above, &polar, s.v, s.rdot, s.rOmega, s.Hreal, 2, 1,
                                                           p.get()),
              0);
    EXPECT_NEAR(std::abs(above - atQuarter), 0.0, 1e-6 * std::abs(atQuarter));
    ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&above, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, 2, 1,
                                                         p.get()),
              0);
    EXPECT_NEAR(std::abs(above - atQuarter), 0.0, 1e-6 * std::abs(atQuarter));

    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&h, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, 2, 2,
                                                            p.get()),
              -1);
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h, &polar, &cart, s.v, s.rdot, s.rOmega, 0.0, s.Hreal,
                                                              2, 2, p.get()),
              -1);
    p->eta = 0.2501;
    EXPECT_EQ(VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, 2, 2, p.get()),
              -1);
    const std::string log = GetCapturedStderr();
    size_t count = 0;
    for (size_t at = log.find("Eta seems to be > 0.25 - this isn't allowed!"); at != std::string::npos;
         at = log.find("Eta seems to be > 0.25", at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << log;
    EXPECT_EQ(h, COMPLEX16(7.0, 8.0));
}

// A resummed mode of a record filled at equal masses has no leading series:
// for eta not exactly 1/4 the complex mode reports the residual's failure.
TEST_F(LoggedModes, ResidualFailureIsReported)
{
    Params p = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(p);
    p->eta = 0.2499999;
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView();
    COMPLEX16 h(7.0, 8.0);
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&h, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal, 2, 1,
                                                            p.get()),
              -1);
    EXPECT_NE(GetCapturedStderr().find("Failure in CalculateFacWaveformAmpResV2"), std::string::npos);
    EXPECT_EQ(h, COMPLEX16(7.0, 8.0));
}

// Every single-mode function refuses a mode outside 2 <= l <= 8, 1 <= m <= l
// before anything is evaluated (one message, the record untouched); the
// all-modes evaluator refuses a highest l outside 2..8.
TEST_F(LoggedModes, UnsupportedModesAreRefused)
{
    Params p = binary(2.0, 1.0, {0.3, -0.2, 0.4}, {-0.1, 0.5, 0.2});
    ASSERT_TRUE(p);
    const FacWaveformCoefficients entry = *p->hCoeffs;
    Sample s = eccentricSample(p.get(), 14.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    for (auto [l, m] : {std::pair{2, 0}, {2, -1}, {2, 3}, {9, 1}, {1, 1}}) {
        const std::string expected = "Currently mode (" + std::to_string(l) + ", " + std::to_string(m) +
                                     ") is unsupported in new factorized waveform.";
        COMPLEX16 h(7.0, 8.0);
        const std::vector<std::function<int()>> calls = {
            [&] {
                return VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h, &polar, &cart, s.v, s.rdot, s.rOmega, 0.0,
                                                                       s.Hreal, l, m, p.get());
            },
            [&] {
                return VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&h, &polar, s.v, s.rdot, s.rOmega, 0.0, s.Hreal,
                                                                     l, m, p.get());
            },
            [&] {
                return VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&h, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                  m, p.get());
            },
            [&] {
                return VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                                    p.get());
            },
            [&] {
                return VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                                   p.get(), 0);
            },
        };
        for (const auto &call : calls) {
            CaptureStderr();
            EXPECT_EQ(call(), -1) << l << m;
            const std::string log = GetCapturedStderr();
            EXPECT_NE(log.find(expected), std::string::npos) << log;
            EXPECT_EQ(log.find(expected), log.rfind("Currently mode")) << log;
        }
        EXPECT_EQ(h, COMPLEX16(7.0, 8.0));
        EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));
    }
    std::vector<COMPLEX16> table(100, COMPLEX16(7.0, 8.0));
    for (int lMax : {1, 9}) {
        CaptureStderr();
        EXPECT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(table.data(), &polar, &cart, s.v, s.rdot,
                                                                      s.rOmega, s.Hreal, lMax, p.get()),
                  -1);
        EXPECT_NE(GetCapturedStderr().find("lMax"), std::string::npos);
    }
    for (const COMPLEX16 &entryValue : table)
        EXPECT_EQ(entryValue, COMPLEX16(7.0, 8.0));
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));
}
