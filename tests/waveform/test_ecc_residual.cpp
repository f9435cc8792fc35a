// Amplitude residuals of the factorized modes: the eccentric residual E_lm,
// whose series in u = 1/sqrt(r) have coefficients in x = rdot sqrt(r) and
// y = r^(3/2) omega, and the circular residual rho_lm^l + f_lm.
#include "eccTestSupport.h"

#include "myLog.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace ecctest;

namespace {

// Messages are checked with the verbosity on; every test leaves it off.
class LoggedResidual : public LoggedTest {};

const std::vector<std::pair<int, int>> kResummedModes = {{2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}};

} // namespace

// At leading order in u the residual of a resummed mode is its leading series
// N0, the generic-orbit Newtonian amplitude over the circular one: 1 on a
// circular Newtonian orbit, and for (2,2) the quadrupole combination
// (1/r + r^2 omega^2 - rdot^2 + 2 i r rdot omega) r / 2.
TEST(EccentricResidual, LeadingSeriesIsTheNewtonianAmplitude)
{
    const double u = 1e-9; // corrections are O(u)
    for (auto [m1, m2, chi1, chi2] : {std::tuple{3.0, 1.0, 0.5, -0.3}, {1.0, 1e-8, 0.0, 0.0}, {1.5, 1.0, 0.9, 0.9}}) {
        const Params p = binary(m1, m2, {0, 0, chi1}, {0, 0, chi2});
        ASSERT_TRUE(p);
        for (auto [l, m] : kResummedModes) {
            cplx e;
            ASSERT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, u, u, 0.0, 1.0, &e), 0);
            EXPECT_NEAR(e.real(), 1.0, 1e-7) << l << m << " q=" << m1 / m2;
            EXPECT_NEAR(e.imag(), 0.0, 1e-7) << l << m << " q=" << m1 / m2;
        }
        for (auto [x, y] : {std::pair{0.3, 1.1}, {-0.5, 0.7}, {0.0, 1.4}, {1.2, 0.2}}) {
            cplx e;
            ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 2, u, u, u, x, y, &e), 0);
            const cplx newtonian = cplx(1.0 + y * y - x * x, 2.0 * x * y) / 2.0;
            EXPECT_NEAR(e.real(), newtonian.real(), 1e-7) << x << " " << y;
            EXPECT_NEAR(e.imag(), newtonian.imag(), 1e-7) << x << " " << y;
        }
    }
}

// Test mass, no spins, circular orbit (x = 0, y = 1, v = u): the (2,2)
// residual is 1 - (43/21) u^2 + O(u^3), twice the 1PN coefficient of the
// non-spinning rho_22 at eta = 0.
TEST(EccentricResidual, TestMassQuadrupoleAtFirstPostNewtonianOrder)
{
    const Params p = testParticle();
    ASSERT_TRUE(p);
    EXPECT_NEAR(2.0 * p->hCoeffs->rho22v2, -43.0 / 21.0, 1e-7);
    for (double u : {0.1, 0.03, 0.01, 0.003}) {
        cplx e;
        ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 2, u, u, u, 0.0, 1.0, &e), 0);
        EXPECT_LT(std::abs(e.real() - (1.0 - 43.0 / 21.0 * u * u)), u * u * u) << u;
        EXPECT_EQ(e.imag(), 0.0) << u;
    }
}

// Test mass, no spins, circular orbit: each eccentric residual reproduces the
// circular one through the orders its series carry. The (2,2) series runs to
// u^4 and differs at u^6; the other resummed series stop at u^2 (or carry a
// u^3 spin term only), so their u^4 terms differ (for (2,1) the u^4 term of
// E lacks rho21v2^2). The plain modes keep rho^l and their eccentric additive
// terms reduce to the circular f on circular orbits: equal to rounding.
TEST(EccentricResidual, TestMassCircularLimitMatchesCircularResidual)
{
    const Params p = testParticle();
    ASSERT_TRUE(p);
    forEachMode([&](int l, int m) {
        for (double r : {25.0, 100.0, 400.0}) {
            const double u = 1.0 / std::sqrt(r);
            cplx e;
            COMPLEX16 c;
            ASSERT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, u, u, 0.0, 1.0, &e), 0);
            ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&c, u, 1.0, l, m, p.get()), 0);
            const double diff = std::abs(e - cplx(c.real(), c.imag()));
            const double bound = (l == 2 && m == 2) ? 20.0 * std::pow(u, 6) : isResummed(l, m) ? 12.0 * std::pow(u, 4)
                                                                                                : 1e-14;
            EXPECT_LT(diff, bound) << l << m << " r=" << r;
        }
    });
    // The (2,1) difference is -rho21v2^2 u^4 at leading order.
    const double r = 1e4, u = 0.01;
    cplx e;
    COMPLEX16 c;
    ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 1, u, u, u, 0.0, 1.0, &e), 0);
    ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&c, u, 1.0, 2, 1, p.get()), 0);
    const double rho2 = p->hCoeffs->rho21v2;
    EXPECT_NEAR((e.real() - c.real()) * r * r, -rho2 * rho2, 0.01);
}

// Spin on a Kerr circular orbit of a test particle (omega = 1/(r^(3/2) + a)):
// the spin-orbit terms of the eccentric series are written around the
// Newtonian orbit, so the (2,2) residual differs from the circular one by
// construction at 1.5PN: E - rho22^2 = -(2/3) chi u^3 at leading order.
TEST(EccentricResidual, KerrCircularOrbitsDifferAtSpinOrbitOrder)
{
    const double chi = 0.7;
    const Params p = testParticle(chi);
    ASSERT_TRUE(p);
    for (double r : {1e3, 1e4}) {
        const double u = 1.0 / std::sqrt(r), omega = 1.0 / (std::pow(r, 1.5) + chi), v = std::cbrt(omega);
        cplx e;
        COMPLEX16 c;
        ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 2, u, v, v, 0.0, r * omega / u, &e), 0);
        ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&c, v, 1.0, 2, 2, p.get()), 0);
        EXPECT_NEAR((e.real() - c.real()) / (u * u * u), -2.0 / 3.0 * chi, 0.05 * chi) << r;
    }
}

// Reversing the radial velocity is time reversal of the instantaneous
// amplitudes: the residual goes into its complex conjugate. Only (3,3) keeps
// an imaginary term on circular orbits (its i vh^6 hereditary term).
TEST(EccentricResidual, RadialVelocityReversalConjugates)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    const double r = 12.0, u = 1.0 / std::sqrt(r), v = 0.3, vPhi = 0.29;
    forEachMode([&](int l, int m) {
        if (l == 3 && m == 3)
            return;
        for (double x : {0.2, 0.6}) {
            cplx forward, backward;
            ASSERT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, v, vPhi, x, 1.1, &forward), 0);
            ASSERT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, v, vPhi, -x, 1.1, &backward), 0);
            EXPECT_NEAR(std::abs(backward - std::conj(forward)), 0.0, 1e-14 * std::abs(forward)) << l << m;
        }
    });
    cplx e33;
    ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 3, 3, u, v, vPhi, 0.0, 1.0, &e33), 0);
    EXPECT_NE(e33.imag(), 0.0);
}

// Identical bodies (equal masses, equal spins): every mode of odd m vanishes
// by symmetry. With eta exactly 0.25 only the additive part is kept, and the
// (2,1) series, whose leading coefficient is not even set for equal masses,
// does not enter.
TEST(EccentricResidual, IdenticalBodiesHaveNoOddModes)
{
    const Params p = binary(1.0, 1.0, {0, 0, 0.4}, {0, 0, 0.4});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->eta, 0.25);
    EXPECT_EQ(p->hCoeffs->ecc21_0, 0.0);
    const double u = 1.0 / std::sqrt(15.0);
    forEachMode([&](int l, int m) {
        cplx e;
        ASSERT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, 0.27, 0.26, 0.3, 0.9, &e), 0) << l << m;
        if (m % 2 == 1)
            EXPECT_EQ(std::abs(e), 0.0) << l << m;
        else
            EXPECT_GT(std::abs(e), 0.5) << l << m;
    });
}

// Equal masses with unequal spins: exchanging the bodies turns the binary by
// pi, so every odd-m amplitude changes sign and the even ones stay. With eta
// exactly 0.25 the odd modes are their additive spin terms alone ((3,3) with
// the u^3 spin term of its series moved into them).
TEST(EccentricResidual, EqualMassOddModesAreOddUnderExchange)
{
    const Params p = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    const Params swapped = binary(1.0, 1.0, {0, 0, -0.2}, {0, 0, 0.6});
    ASSERT_TRUE(p && swapped);
    const double u = 1.0 / std::sqrt(15.0), v = 0.27, vPhi = 0.26, x = 0.3, y = 0.9;
    forEachMode([&](int l, int m) {
        cplx e, es;
        ASSERT_EQ(residualXY(p->hCoeffs, 0.25, l, m, u, v, vPhi, x, y, &e, 0.97), 0);
        ASSERT_EQ(residualXY(swapped->hCoeffs, 0.25, l, m, u, v, vPhi, x, y, &es, 0.97), 0);
        const double sign = (m % 2 == 1) ? -1.0 : 1.0;
        EXPECT_NEAR(std::abs(es - sign * e), 0.0, 1e-15 + 1e-14 * std::abs(e)) << l << m;
    });
    for (auto [l, m] : {std::pair{2, 1}, {3, 3}}) {
        cplx e;
        ASSERT_EQ(residualXY(p->hCoeffs, 0.25, l, m, u, v, vPhi, x, y, &e, 0.97), 0);
        EXPECT_GT(std::abs(e), 1e-4) << l << m;
    }
    // Not exactly 0.25: the full residual of a plain mode, rho^l + F.
    cplx e;
    ASSERT_EQ(residualXY(p->hCoeffs, 0.2499999, 5, 1, u, v, vPhi, x, y, &e), 0);
    EXPECT_GT(e.real(), 0.5);
}

// A resummed mode whose leading series vanishes has no resummed amplitude:
// for a record filled at equal masses the (2,1) and (3,3) series start at 0,
// and any eta other than exactly 0.25 must fail instead of dividing by it.
TEST_F(LoggedResidual, VanishingLeadingSeriesIsRefused)
{
    const Params p = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(p);
    const double u = 1.0 / std::sqrt(15.0);
    for (auto [l, m] : {std::pair{2, 1}, {3, 3}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(CalculateFacWaveformAmpResV2(p->hCoeffs, 0.2499999, l, m, 0.27, 0.26, 0.02, eulerLog(m, 0.27), u,
                                               0.3 * u, 0.9 * u, &e),
                  -1);
        const std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("leading eccentric series of mode (" + std::to_string(l) + ", " + std::to_string(m)),
                  std::string::npos)
            << log;
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
        // Exactly 0.25 keeps only the additive part and succeeds.
        EXPECT_EQ(CalculateFacWaveformAmpResV2(p->hCoeffs, 0.25, l, m, 0.27, 0.26, 0.02, eulerLog(m, 0.27), u, 0.3 * u,
                                               0.9 * u, &e),
                  0);
        EXPECT_TRUE(std::isfinite(e.real()) && std::isfinite(e.imag()));
    }
}

// The series of (2,1), (3,2), (4,3) and the additive term of (4,1) carry
// y^(-4/3): a non-positive r^(3/2) omega is refused; (2,2) stays finite.
TEST_F(LoggedResidual, NonPositiveOrbitalFrequencyIsRefusedWhereItIsAPower)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    const double u = 0.3;
    for (auto [l, m] : {std::pair{2, 1}, {3, 2}, {4, 3}, {4, 1}}) {
        for (double y : {0.0, -0.8}) {
            cplx e(7.0, 8.0);
            CaptureStderr();
            EXPECT_EQ(residualXY(p->hCoeffs, p->eta, l, m, u, 0.3, 0.3, 0.2, y, &e), -1) << l << m << " " << y;
            EXPECT_NE(GetCapturedStderr().find("needs r^(3/2) omega > 0"), std::string::npos);
        }
    }
    cplx e;
    ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 2, u, 0.3, 0.3, 0.2, 0.0, &e), 0);
    EXPECT_TRUE(std::isfinite(std::abs(e)));
}

// The sign of m selects the same mode; parity and the odd-m rule are the same
// for m and -m.
TEST(EccentricResidual, SignOfMIsIgnored)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    forEachMode([&](int l, int m) {
        for (double eta : {p->eta, 0.25}) {
            COMPLEX16 plus, minus;
            const double u = 0.28, v = 0.29;
            ASSERT_EQ(CalculateFacWaveformAmpResV2(p->hCoeffs, eta, l, m, v, 0.3, 0.02, eulerLog(m, v), u, 0.1, 0.09,
                                                   &plus),
                      0);
            ASSERT_EQ(CalculateFacWaveformAmpResV2(p->hCoeffs, eta, l, -m, v, 0.3, 0.02, eulerLog(m, v), u, 0.1, 0.09,
                                                   &minus),
                      0);
            EXPECT_EQ(plus, minus) << l << m;
        }
    });
}

// The (2,1) calibration slot enters as a real u^12 term.
TEST(EccentricResidual, CalibrationTermOfTheDipoleCurrentMode)
{
    Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    const double u = 0.4;
    cplx bare, calibrated;
    ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 1, u, 0.4, 0.4, 0.3, 0.9, &bare), 0);
    p->hCoeffs->f21calE = 2.5;
    ASSERT_EQ(residualXY(p->hCoeffs, p->eta, 2, 1, u, 0.4, 0.4, 0.3, 0.9, &calibrated), 0);
    EXPECT_NEAR(calibrated.real() - bare.real(), 2.5 * std::pow(u, 12), 1e-15);
    EXPECT_EQ(calibrated.imag(), bare.imag());
}

TEST_F(LoggedResidual, UnsupportedModesAreRefused)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    for (auto [l, m] : {std::pair{2, 0}, {1, 1}, {3, 4}, {9, 1}, {2, -3}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(CalculateFacWaveformAmpResV2(p->hCoeffs, p->eta, l, m, 0.3, 0.3, 0.03, -1.0, 0.3, 0.0, 0.09, &e), -1);
        const std::string expected = "Currently mode (" + std::to_string(l) + ", " + std::to_string(m) +
                                     ") is unsupported in new factorized waveform.";
        EXPECT_NE(GetCapturedStderr().find(expected), std::string::npos) << l << m;
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    }
}

// Circular residual: the single-mode amplitude of the flux form agrees with it
// for every mode but (2,1), whose flux form keeps only f21v1 v, and (5,5),
// whose flux form has the short rho and no f.
TEST(CircularResidual, AgreesWithTheFluxFormAmplitude)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    Sample s = eobCircular(p.get(), 12.0);
    REAL8Vector polar = s.polarView();
    forEachMode([&](int l, int m) {
        COMPLEX16 residual, amplitude;
        ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&residual, s.v, s.Hreal, l, m, p.get()), 0);
        ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveform(&amplitude, &polar, s.v, s.Hreal, l, m, p.get(), 2), 0);
        EXPECT_EQ(residual.imag(), 0.0) << l << m;
        if ((l == 2 && m == 1) || (l == 5 && m == 5))
            EXPECT_GT(std::abs(residual - amplitude), 1e-6) << l << m;
        else
            EXPECT_NEAR(std::abs(residual - amplitude), 0.0, 1e-14) << l << m;
    });
}

// The calibration slots and the Hamiltonian never reach the circular residual;
// eta just above 1/4 is rounding and taken as 1/4.
TEST_F(LoggedResidual, CircularResidualEqualMassAndCalibration)
{
    Params p = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(p);
    const FacWaveformCoefficients *c = p->hCoeffs;
    const double v = 0.3;
    COMPLEX16 e, again;
    ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&e, v, 0.95, 2, 1, p.get()), 0);
    const double f21 = c->f21v1 * v + c->f21v3 * std::pow(v, 3) + c->f21v4 * std::pow(v, 4) +
                       c->f21v5 * std::pow(v, 5) + c->f21v6 * std::pow(v, 6);
    EXPECT_NEAR(e.real(), f21, 1e-16);
    EXPECT_NE(f21, 0.0);
    p->hCoeffs->f21v7c = 3.0;
    p->hCoeffs->f55v5c = 3.0;
    for (auto [l, m] : {std::pair{2, 1}, {5, 5}}) {
        ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&e, v, 0.95, l, m, p.get()), 0);
        p->eta = 0.25000001;
        CaptureStderr();
        ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&again, v, 0.5, l, m, p.get()), 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(e, again) << l << m;
        p->eta = 0.25;
    }
    p->eta = 0.2501;
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&e, v, 0.95, 2, 2, p.get()), -1);
    EXPECT_NE(GetCapturedStderr().find("Eta seems to be > 0.25 - this isn't allowed!"), std::string::npos);
}

TEST_F(LoggedResidual, CircularResidualRefusesUnsupportedModes)
{
    const Params p = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    ASSERT_TRUE(p);
    for (auto [l, m] : {std::pair{2, 0}, {2, 3}, {2, -2}, {9, 1}, {1, 1}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrec(&e, 0.3, 0.95, l, m, p.get()), -1);
        EXPECT_NE(GetCapturedStderr().find("Currently mode"), std::string::npos) << l << m;
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    }
}
