// Newtonian multipoles: the mass-ratio prefixes and the complex and phase-free
// Newtonian modes h_lm = prefix_lm vPhi^(l+eps) Y_{l-eps,-m}(pi/2, phi).
#include "waveform/pFactorizedWaveform.h"

#include "myLog.h"

#include <gtest/gtest.h>
#include <gsl/gsl_sf_legendre.h>

#include <cmath>
#include <complex>
#include <string>
#include <tuple>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using cplx = std::complex<double>;

// A parameter record that carries only what the Newtonian modes read.
struct NewtonianSetup {
    NewtonMultipolePrefixes table{};
    SpinEOBParams params{};
    NewtonianSetup(double m1, double m2)
    {
        EXPECT_EQ(VekSimIMREOBComputeNewtonMultipolePrefixes(&table, m1, m2), 0);
        params.prefixes = &table;
    }
    cplx prefix(int l, int m) const { return table.values[l][m]; }
    cplx mode(int l, int m, double x, double phi) const
    {
        COMPLEX16 h(NAN, NAN);
        EXPECT_EQ(VekSimIMRSpinEOBCalculateNewtonianMultipole(&h, x, 0.0, phi, l, m, &params), 0) << l << m;
        return h;
    }
    cplx fluxMode(int l, int m, double x) const
    {
        COMPLEX16 h(NAN, NAN);
        EXPECT_EQ(VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(&h, x, 0.0, 0.0, l, m, &params), 0) << l << m;
        return h;
    }
};

// The symmetric mass ratio as the parameter record forms it from q = m1/m2.
double recordEta(double m1, double m2)
{
    const double q = m1 / m2;
    return q / ((1.0 + q) * (1.0 + q));
}

int epsOf(int l, int m)
{
    return (l + m) % 2;
}

} // namespace

// The leading-order amplitudes of the quadrupole, current quadrupole, mass
// octupole and hexadecapole: |h_lm| / (eta c_lm(masses) x^((l+eps)/2)).
TEST(NewtonianModes, LeadingOrderNormalisations)
{
    const double pi = M_PI;
    for (auto [m1, m2] : {std::pair{3.0, 1.0}, {1.5, 1.0}, {1.0, 4.0}}) {
        const NewtonianSetup s(m1, m2);
        const double M = m1 + m2, eta = m1 * m2 / (M * M), dM = std::abs(m1 - m2) / M;
        const std::tuple<int, int, double, double> cases[] = {
            {2, 2, 1.0, 8.0 * std::sqrt(pi / 5.0)},
            {2, 1, dM, 8.0 / 3.0 * std::sqrt(pi / 5.0)},
            {3, 3, dM, 3.0 * std::sqrt(6.0 * pi / 7.0)},
            {4, 4, 1.0 - 3.0 * eta, 64.0 / 9.0 * std::sqrt(pi / 7.0)},
        };
        for (auto [l, m, massFactor, norm] : cases)
            for (double x : {0.01, 0.09})
                for (double phi : {0.0, 0.7, -2.3}) {
                    const double h = std::abs(s.mode(l, m, x, phi));
                    const double scaled = h / (eta * massFactor * std::pow(x, (l + epsOf(l, m)) / 2.0));
                    EXPECT_NEAR(scaled, norm, 1e-13 * norm) << l << m << " q=" << m1 / m2;
                }
    }
    EXPECT_NEAR(8.0 * std::sqrt(M_PI / 5.0), 6.341324, 1e-6);
    EXPECT_NEAR(8.0 / 3.0 * std::sqrt(M_PI / 5.0), 2.113775, 1e-6);
    EXPECT_NEAR(3.0 * std::sqrt(6.0 * M_PI / 7.0), 4.922920, 1e-6);
    EXPECT_NEAR(64.0 / 9.0 * std::sqrt(M_PI / 7.0), 4.763908, 1e-6);
}

// Equal-mass and q = 3 prefixes in closed form.
TEST(NewtonianModes, PrefixesInClosedForm)
{
    const double pi = M_PI, r103 = std::sqrt(10.0 / 3.0);
    const NewtonianSetup equal(1.0, 1.0), q3(3.0, 1.0);
    const std::tuple<const NewtonianSetup *, int, int, cplx> cases[] = {
        {&equal, 2, 2, {-(8 * pi / 15) * std::sqrt(6.0), 0}},
        {&equal, 2, 1, {0, -(4 * pi / 15) * r103}},
        {&equal, 3, 3, {0, (18 * pi / 35) * r103}},
        {&equal, 3, 2, {-(8 * pi / 105) * std::sqrt(35.0 / 24.0), 0}},
        {&equal, 6, 1, {0, 0}},
        {&q3, 2, 2, {-(2 * pi / 5) * std::sqrt(6.0), 0}},
        {&q3, 2, 1, {0, -(pi / 10) * r103}},
        {&q3, 3, 3, {0, (27 * pi / 140) * r103}},
    };
    for (auto [s, l, m, expected] : cases) {
        const cplx p = s->prefix(l, m);
        // The zero part carries only the rounding residue of the complex power.
        EXPECT_NEAR(p.real(), expected.real(), 1e-14 * std::abs(expected) + 1e-300) << l << m;
        EXPECT_NEAR(p.imag(), expected.imag(), 1e-14 * std::abs(expected) + 1e-300) << l << m;
    }
}

// Only 2 <= l <= 8, 1 <= m <= l carry prefixes; the table depends on the mass
// ratio alone.
TEST(NewtonianModes, PrefixTableShapeAndMassScaling)
{
    const NewtonianSetup s(2.7, 1.3), doubled(5.4, 2.6), scaled(27.0, 13.0);
    for (int l = 0; l <= 8; ++l)
        for (int m = 0; m <= 8; ++m) {
            const bool holds = l >= 2 && m >= 1 && m <= l;
            if (!holds) {
                EXPECT_EQ(s.prefix(l, m), cplx(0.0, 0.0)) << l << m;
                continue;
            }
            EXPECT_NE(std::abs(s.prefix(l, m)), 0.0) << l << m;
            EXPECT_EQ(doubled.prefix(l, m), s.prefix(l, m)) << l << m;
            EXPECT_NEAR(std::abs(scaled.prefix(l, m) - s.prefix(l, m)), 0.0, 1e-15 * std::abs(s.prefix(l, m)));
        }
}

// The odd-m equal-mass constants are the limit of the mass factor divided by
// the mass difference, as the two masses approach each other (l <= 5).
TEST(NewtonianModes, EqualMassPrefixesAreTheLimitOfTheGeneralForm)
{
    const NewtonianSetup equal(1.0, 1.0);
    const double m1 = 1.0 + 2e-6, m2 = 1.0, dM = (m1 - m2) / (m1 + m2);
    const NewtonianSetup close(m1, m2);
    for (int l = 2; l <= 5; ++l)
        for (int m = 1; m <= l; m += 2) {
            const cplx limit = close.prefix(l, m) / dM;
            EXPECT_NEAR(std::abs(limit - equal.prefix(l, m)), 0.0, 1e-5 * std::abs(equal.prefix(l, m))) << l << m;
        }
}

// Masses that differ by one part in 1e9 give eta = 1/4 in double precision:
// the prefixes must then take the same equal-mass branch as the coefficient
// fillers, or the leading odd-m amplitude prefix x f (f ~ chiA/dM) jumps by a
// factor of order 1/dM.
TEST(NewtonianModes, NearlyEqualMassesUseTheFillersEqualMassBranch)
{
    const double m1 = 1.0 + 1e-9, m2 = 1.0;
    ASSERT_EQ(recordEta(m1, m2), 0.25);
    const NewtonianSetup nearly(m1, m2), equal(1.0, 1.0);
    for (int l = 2; l <= 8; ++l)
        for (int m = 1; m <= l; ++m)
            EXPECT_EQ(nearly.prefix(l, m), equal.prefix(l, m)) << l << m;

    // Leading (2,1) amplitude prefix21 * f21v1 is continuous across the branch.
    const double chiS = 0.3, chiA = 0.4;
    auto leading21 = [&](double mA, double mB) {
        const NewtonianSetup s(mA, mB);
        FacWaveformCoefficients c{};
        EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&c, mA, mB, recordEta(mA, mB), 0.5, chiS, chiA, 4), 0);
        return std::abs(s.prefix(2, 1) * c.f21v1);
    };
    // Near the branch dM ~ 5e-5, so the two differ by about that much.
    const double atBranch = leading21(m1, m2), nearBranch = leading21(1.0 + 1e-4, 1.0);
    EXPECT_NEAR(atBranch / nearBranch, 1.0, 2e-4);
}

// The Newtonian mode divided by its prefix at x = 1 is the equatorial harmonic
// Y_{l-eps,-m}(pi/2, 0) = (-1)^m Y_{l-eps,m}; compare with the normalised
// Legendre function of GSL (Condon-Shortley sign included).
TEST(NewtonianModes, EquatorialHarmonicsMatchTheNormalisedLegendreFunction)
{
    const NewtonianSetup s(3.0, 1.0);
    for (int l = 2; l <= 8; ++l)
        for (int m = 1; m <= l; ++m) {
            const int lY = l - epsOf(l, m);
            const double expected = (m % 2 ? -1.0 : 1.0) * gsl_sf_legendre_sphPlm(lY, m, 0.0);
            const cplx y = s.mode(l, m, 1.0, 0.0) / s.prefix(l, m);
            EXPECT_NEAR(y.real(), expected, 1e-14) << l << m;
            EXPECT_NEAR(y.imag(), 0.0, 1e-14) << l << m;
        }
    // The stored normalisations themselves.
    const cplx y22 = s.mode(2, 2, 1.0, 0.0) / s.prefix(2, 2);
    EXPECT_NEAR(y22.real(), 0.3862742020231895, 1e-16);
    const cplx y21 = s.mode(2, 1, 1.0, 0.0) / s.prefix(2, 1);   // Y_{1,-1} = -P(1,1)
    EXPECT_NEAR(y21.real(), std::sqrt(3.0 / (8.0 * M_PI)), 1e-16);
    const cplx h22 = s.mode(2, 2, 0.01, 0.0);
    EXPECT_NEAR(std::abs(h22 - s.prefix(2, 2) * 0.01 * 0.3862742020231895), 0.0, 1e-16 * std::abs(h22));
}

// The phase-free form is the complex form at phi = 0; at any phase the two
// have the same modulus and the complex form turns as e^(-i m phi).
TEST(NewtonianModes, ComplexAndPhaseFreeFormsAgree)
{
    const NewtonianSetup s(1.7, 1.0);
    for (int l = 2; l <= 8; ++l)
        for (int m = 1; m <= l; ++m) {
            const double x = 0.04;
            const cplx flux = s.fluxMode(l, m, x);
            EXPECT_EQ(s.mode(l, m, x, 0.0), flux) << l << m;
            for (double phi : {0.3, 1.9, -4.0}) {
                const cplx h = s.mode(l, m, x, phi);
                EXPECT_NEAR(std::abs(h), std::abs(flux), 1e-14 * std::abs(flux)) << l << m;
                EXPECT_NEAR(std::abs(h - flux * std::polar(1.0, -m * phi)), 0.0, 1e-14 * std::abs(flux)) << l << m;
            }
        }
}

// Modes outside the 9 x 9 table, m = 0 and negative m are refused and the
// output is left alone.
TEST(NewtonianModes, ModesOutsideTheTableAreRefused)
{
    const NewtonianSetup s(2.0, 1.0);
    const std::pair<unsigned, int> outside[] = {{9, 1}, {9, 9}, {1, 1}, {0, 0}, {2, 0}, {2, 3},
                                                {2, -1}, {8, -8}, {8, 9}, {4294967295u, 1}};
    for (auto [l, m] : outside) {
        COMPLEX16 h(123.0, -4.0), f(123.0, -4.0);
        EXPECT_EQ(VekSimIMRSpinEOBCalculateNewtonianMultipole(&h, 0.01, 0.0, 0.5, l, m, &s.params), -1) << l << m;
        EXPECT_EQ(VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(&f, 0.01, 0.0, 0.5, l, m, &s.params), -1) << l << m;
        EXPECT_EQ(h, COMPLEX16(123.0, -4.0));
        EXPECT_EQ(f, COMPLEX16(123.0, -4.0));
    }
    SpinEOBParams noTable{};
    COMPLEX16 h(1.0, 2.0);
    EXPECT_EQ(VekSimIMRSpinEOBCalculateNewtonianMultipole(&h, 0.01, 0.0, 0.5, 2, 2, &noTable), -1);
    EXPECT_EQ(VekSimIMRSpinEOBCalculateNewtonianMultipole(&h, 0.01, 0.0, 0.5, 2, 2, nullptr), -1);
    EXPECT_EQ(VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(nullptr, 0.01, 0.0, 0.5, 2, 2, &s.params), -1);
    EXPECT_EQ(h, COMPLEX16(1.0, 2.0));
    EXPECT_EQ(VekSimIMREOBComputeNewtonMultipolePrefixes(nullptr, 1.0, 1.0), -1);
}

// Filling the table is silent even at full verbosity.
TEST(NewtonianModes, TableFillIsSilent)
{
    LOG_SetPrintDebugLogFlag(5);
    CaptureStderr();
    NewtonMultipolePrefixes table{};
    EXPECT_EQ(VekSimIMREOBComputeNewtonMultipolePrefixes(&table, 5.0, 3.0), 0);
    const std::string err = GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_EQ(err, "");
}
