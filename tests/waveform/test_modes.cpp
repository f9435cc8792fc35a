// Factorized modes: the Newtonian normalisation, the rotation with the
// orbital phase, the tail factor in its two forms, the complex and flux forms
// against each other, the symmetry of equal masses, the coefficient record
// kept by the precessing evaluator, the precessing non-Keplerian coefficient
// and the refusals of unsupported modes.
#include "modeTestSupport.h"

#include "failValue.h"
#include "waveform/newFactorizedWaveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using namespace modetest;
using cplx = std::complex<double>;

constexpr double kPi = std::numbers::pi;

// The spin-aligned complex mode at a polar state.
cplx saMode(SpinEOBParams *p, std::array<double, 4> polar, double v, double Hreal, int l, int m)
{
    REAL8Vector pv{4, polar.data()};
    COMPLEX16 h(NAN, NAN);
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&h, &pv, v, Hreal, l, m, p), 0) << l << m;
    return h;
}

cplx precMode(SpinEOBParams *p, std::array<double, 4> polar, std::array<double, 14> state, double v, double Hreal,
              int l, int m)
{
    REAL8Vector pv{4, polar.data()}, cv{14, state.data()};
    COMPLEX16 h(NAN, NAN);
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(&h, &pv, &cv, v, Hreal, l, m, p), 0) << l << m;
    return h;
}

// The single-mode evaluator in a given form (0 complex, 1 flux, 2 amplitude).
cplx singleMode(SpinEOBParams *p, std::array<double, 4> polar, double v, double Hreal, int l, int m, int form)
{
    REAL8Vector pv{4, polar.data()};
    COMPLEX16 h(NAN, NAN);
    EXPECT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveform(&h, &pv, v, Hreal, l, m, p, form), 0) << l << m;
    return h;
}

std::vector<cplx> saFluxTable(SpinEOBParams *p, std::array<double, 4> polar, double v, double Hreal)
{
    REAL8Vector pv{4, polar.data()};
    std::vector<cplx> table(81, cplx(NAN, NAN));
    EXPECT_EQ(VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(table.data(), &pv, v, Hreal, 8, p), 0);
    return table;
}

std::vector<cplx> precFluxTable(SpinEOBParams *p, std::array<double, 4> polar, std::array<double, 14> state,
                                double v, double Hreal)
{
    REAL8Vector pv{4, polar.data()}, cv{12, state.data()};
    std::vector<cplx> table(81, cplx(NAN, NAN));
    EXPECT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(table.data(), &pv, &cv, v, Hreal, 8, p), 0);
    return table;
}

template <class F> void forEachMode(F f)
{
    for (int l = 2; l <= 8; ++l)
        for (int m = 1; m <= l; ++m)
            f(l, m);
}

bool shortFormMode(int l, int m)
{
    return (l == 2 && m == 1) || (l == m && l >= 3 && l <= 5);
}

// Clears the slots that the flux forms leave out, so that every mode has the
// same polynomials in both forms.
void dropSlotsOutsideTheFluxForms(FacWaveformCoefficients *c)
{
    for (double *slot : {&c->f21v3, &c->f21v4, &c->f21v5, &c->f21v6, &c->f21v7c, &c->rho33v10, &c->rho33v10l,
                         &c->f33v4, &c->f33v5, &c->f33v6, &c->f33vh6, &c->rho44v8, &c->rho44v8l, &c->rho44v10,
                         &c->rho44v10l, &c->rho55v6l, &c->rho55v8, &c->rho55v8l, &c->rho55v10, &c->rho55v10l,
                         &c->f55v3, &c->f55v4, &c->f55v5c})
        *slot = 0.0;
}

double relDiff(double a, double b)
{
    return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
}

} // namespace

// At leading order the quadrupole of a circular binary is
// |h22| = 8 sqrt(pi/5) eta x with x = v^2; the factorized corrections are of
// relative order x.
TEST(FactorizedModes, LeadingQuadrupoleHasNewtonianNormalisation)
{
    for (double q : {1.0, 3.0, 20.0}) {
        auto p = binary(q, 1.0);
        const double v = 0.002;
        const CircularOrbit o = circularOrbit(p.get(), 1.0 / (v * v));
        const double newtonian = 8.0 * std::sqrt(kPi / 5.0) * p->eta * o.v * o.v;
        EXPECT_NEAR(std::abs(saMode(p.get(), o.polar, o.v, o.Hreal, 2, 2)) / newtonian, 1.0, 3e-5) << q;
        const auto state = cartesianState(p.get(), o.polar);
        EXPECT_NEAR(std::abs(precMode(p.get(), o.polar, state, o.v, o.Hreal, 2, 2)) / newtonian, 1.0, 3e-5) << q;
    }
}

// For spins along the orbital axis the precessing non-Keplerian coefficient
// gives the modes of the aligned shortcut.
TEST(FactorizedModes, PrecessingCoefficientMatchesTheAlignedShortcut)
{
    auto p = binary(2.0, 1.0, {0, 0, 0.6}, {0, 0, -0.4});
    const CircularOrbit o = circularOrbit(p.get(), 30.0);
    const auto state = cartesianState(p.get(), o.polar, 0.2, 0.3);
    forEachMode([&](int l, int m) {
        p->alignedSpins = 1;
        const cplx shortcut = precMode(p.get(), o.polar, state, o.v, o.Hreal, l, m);
        p->alignedSpins = 0;
        const cplx full = precMode(p.get(), o.polar, state, o.v, o.Hreal, l, m);
        // vPhi ~ K^(1/3) and the frequencies are central differences good to ~1e-9.
        EXPECT_LT(std::abs(full / shortcut - 1.0), 1e-8) << l << m;
    });
}

// Mode (l, m) turns as exp(-i m phi) with the orbital phase; the precessing
// evaluator takes that phase as phiRel + phiPrec.
TEST(FactorizedModes, ModesTurnWithTheOrbitalPhase)
{
    auto p = binary(2.5, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    const CircularOrbit o = circularOrbit(p.get(), 9.0);
    const double phiRel = 0.7, phiPrec = -0.25, phi = phiRel + phiPrec;
    auto turned = o.polar;
    turned[1] = phi;
    forEachMode([&](int l, int m) {
        const cplx h0 = saMode(p.get(), o.polar, o.v, o.Hreal, l, m);
        const cplx rotation = std::polar(1.0, -m * phi);
        const cplx hSA = saMode(p.get(), turned, o.v, o.Hreal, l, m);
        const cplx hPrec =
            precMode(p.get(), o.polar, cartesianState(p.get(), o.polar, phiRel, phiPrec), o.v, o.Hreal, l, m);
        EXPECT_LT(std::abs(hSA - h0 * rotation), 1e-13 * std::abs(h0)) << l << m;
        EXPECT_LT(std::abs(hPrec - h0 * rotation), 1e-13 * std::abs(h0)) << l << m;
    });
}

// The complex tail factor exp(pi khat) Gamma(l + 1 - 2i khat)/l! times its
// phase has the modulus of the finite product of the flux form. With an empty
// coefficient record (rho = 1, f = 0, delta = 0) the two forms of a mode
// differ by their tail factors alone.
TEST(FactorizedModes, TailFactorModulusEqualsTheFluxForm)
{
    auto p = binary(2.0, 1.0);
    *p->hCoeffs = FacWaveformCoefficients{};
    for (double r : {4.0, 9.0, 40.0}) {
        const CircularOrbit o = circularOrbit(p.get(), r);
        for (double Hreal : {o.Hreal, 1.0, 0.9}) {
            forEachMode([&](int l, int m) {
                const double complexForm = std::abs(saMode(p.get(), o.polar, o.v, Hreal, l, m));
                const double fluxForm = std::abs(singleMode(p.get(), o.polar, o.v, Hreal, l, m, 1));
                EXPECT_GT(fluxForm, 0.0);
                EXPECT_LT(relDiff(complexForm, fluxForm), 1e-12) << l << m << " r " << r << " H " << Hreal;
            });
        }
    }
}

// Moduli of the complex and flux forms: equal wherever both use the same
// polynomials; the all-modes flux forms equal the single-mode one except for
// the f21v3 term of (2,1); the amplitude form is the factor by which the
// coefficients scale the flux form.
TEST(FactorizedModes, ComplexAndFluxFormsAgreeInModulus)
{
    auto p = binary(3.0, 1.0, {0, 0, 0.4}, {0, 0, -0.2});
    const CircularOrbit o = circularOrbit(p.get(), 7.0);
    p->hCoeffs->f21v7c = 0.3; // calibration terms of the complex modes only
    p->hCoeffs->f55v5c = -0.2;

    const auto table = saFluxTable(p.get(), o.polar, o.v, o.Hreal);
    const auto precTable = precFluxTable(p.get(), o.polar, cartesianState(p.get(), o.polar), o.v, o.Hreal);
    const FacWaveformCoefficients filled = *p->hCoeffs;
    forEachMode([&](int l, int m) {
        const double complexForm = std::abs(saMode(p.get(), o.polar, o.v, o.Hreal, l, m));
        const cplx fluxForm = singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 1);
        if (!shortFormMode(l, m)) {
            EXPECT_LT(relDiff(complexForm, std::abs(fluxForm)), 1e-13) << l << m;
        }
        if (l == 2 && m == 1) {
            EXPECT_GT(relDiff(std::abs(table[9 * l + m]), std::abs(fluxForm)), 1e-6);
        } else {
            EXPECT_EQ(table[9 * l + m], fluxForm) << l << m;
        }
        EXPECT_EQ(precTable[9 * l + m], table[9 * l + m]) << l << m;

        const cplx amp = singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 2);
        EXPECT_EQ(amp.imag(), 0.0);
        *p->hCoeffs = FacWaveformCoefficients{};
        const cplx bare = singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 1);
        *p->hCoeffs = filled;
        EXPECT_LT(std::abs(fluxForm - amp * bare), 1e-14 * std::abs(fluxForm)) << l << m;
    });

    dropSlotsOutsideTheFluxForms(p->hCoeffs);
    forEachMode([&](int l, int m) {
        const double complexForm = std::abs(saMode(p.get(), o.polar, o.v, o.Hreal, l, m));
        const double fluxForm = std::abs(singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 1));
        EXPECT_LT(relDiff(complexForm, fluxForm), 1e-13) << l << m;
    });
}

// Two equal non-spinning black holes are symmetric under exchange, a rotation
// by pi: every odd-m mode vanishes, in every form, and the even ones do not.
TEST(FactorizedModes, EqualMassesRadiateNoOddMModes)
{
    auto p = binary(1.0, 1.0);
    ASSERT_EQ(p->eta, 0.25);
    const CircularOrbit o = circularOrbit(p.get(), 8.0);
    const auto table = saFluxTable(p.get(), o.polar, o.v, o.Hreal);
    const auto state = cartesianState(p.get(), o.polar, 0.3, 0.1);
    forEachMode([&](int l, int m) {
        const cplx modes[] = {saMode(p.get(), o.polar, o.v, o.Hreal, l, m),
                              precMode(p.get(), o.polar, state, o.v, o.Hreal, l, m),
                              singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 0),
                              singleMode(p.get(), o.polar, o.v, o.Hreal, l, m, 1), table[9 * l + m]};
        for (cplx h : modes) {
            if (m % 2 == 1) {
                EXPECT_EQ(std::abs(h), 0.0) << l << m;
            } else {
                EXPECT_GT(std::abs(h), 0.0) << l << m;
            }
        }
    });
}

// The precessing frequency behind the non-Keplerian coefficient refills the
// coefficient record; the precessing evaluator writes the caller's record
// back before the modes read it, on success and on failure alike.
TEST(FactorizedModes, PrecessingEvaluatorKeepsTheCoefficientRecord)
{
    auto p = binary(3.0, 1.0, {0.5, 0.2, 0.3}, {-0.4, 0.1, 0.6});
    ASSERT_EQ(p->alignedSpins, 0);
    const CircularOrbit o = circularOrbit(p.get(), 12.0);
    auto state = cartesianState(p.get(), o.polar, 0.4, 0.2);
    p->hCoeffs->f21v7c = 0.8;
    p->hCoeffs->f21calE = 0.1;
    p->hCoeffs->f55v5c = -0.6;
    const Slots before = slotsOf(*p->hCoeffs);

    const cplx h21 = precMode(p.get(), o.polar, state, o.v, o.Hreal, 2, 1);
    EXPECT_EQ(slotsOf(*p->hCoeffs), before);
    // The mode saw the calibration term of the caller's record.
    p->hCoeffs->f21v7c = 0.0;
    EXPECT_GT(std::abs(precMode(p.get(), o.polar, state, o.v, o.Hreal, 2, 1) - h21), 1e-6 * std::abs(h21));
    p->hCoeffs->f21v7c = 0.8;

    // A failing non-Keplerian coefficient: nothing written, record as found.
    auto bad = state;
    bad[1] = NAN;
    REAL8Vector pv{4, const_cast<double *>(o.polar.data())}, cv{14, bad.data()};
    COMPLEX16 h(7.0, -7.0);
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(&h, &pv, &cv, o.v, o.Hreal, 2, 2, p.get()), -1);
    EXPECT_EQ(h, COMPLEX16(7.0, -7.0));
    EXPECT_EQ(slotsOf(*p->hCoeffs), before);

    // The coefficient alone leaves the refill behind.
    EXPECT_FALSE(IsREAL8FailNaN(VekSimIMRSpinPrecEOBNonKeplerCoeff(state.data(), p.get())));
    EXPECT_EQ(p->hCoeffs->f21v7c, 0.0);
    EXPECT_EQ(p->hCoeffs->f55v5c, 0.0);
}

// K = 1/(omega^2 r^3) tends to 1 far from the holes. Kepler's law holds for a
// test mass in these coordinates and omega = omega_eff / H_real, so without
// spins K = 1 - eta/r + O(1/r^2). For spins along the orbital axis the
// precessing coefficient is the aligned one. It reads the first 12 entries
// only and never writes them.
TEST(NonKeplerCoefficient, KeplerLimitAndAlignedSpins)
{
    for (auto [q, chi1, chi2] : {std::tuple{1.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {4.0, 0.8, -0.5}}) {
        auto p = binary(q, 1.0, {0, 0, chi1}, {0, 0, chi2}, 4);
        for (double r : {20.0, 60.0, 180.0}) {
            const CircularOrbit o = circularOrbit(p.get(), r);
            const auto state = cartesianState(p.get(), o.polar);
            const std::vector<double> twelve(state.begin(), state.begin() + 12);
            const double K = VekSimIMRSpinPrecEOBNonKeplerCoeff(twelve.data(), p.get());
            const double aligned = VekSimIMRSpinAlignedEOBNonKeplerCoeff(o.polar.data(), p.get());
            // Both frequencies are central differences with step 1e-4 in the
            // angular momentum: their rounding grows as 1/omega.
            EXPECT_NEAR(K / aligned, 1.0, 1e-7) << r;
            if (chi1 == 0.0 && chi2 == 0.0) {
                EXPECT_NEAR((K - 1.0) * r, -p->eta, 2.0 / r) << q << " " << r;
            } else {
                EXPECT_LT(std::fabs(K - 1.0), 1.0 / r) << q << " " << r;
            }
            EXPECT_EQ(twelve, std::vector<double>(state.begin(), state.begin() + 12));
        }
    }
}

TEST(NonKeplerCoefficient, HandsBackTheFailureOfTheFrequency)
{
    auto p = binary(2.0, 1.0, {0.3, 0, 0}, {0, 0, 0});
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    auto state = cartesianState(p.get(), o.polar);
    state[4] = NAN;
    EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinPrecEOBNonKeplerCoeff(state.data(), p.get())));
}

// Only 2 <= l <= 8 and 1 <= m <= l have modes; anything else is refused with
// a message and leaves the output untouched.
TEST(FactorizedModes, RefusesUnsupportedModes)
{
    auto p = binary(2.0, 1.0);
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    auto polar = o.polar;
    auto state = cartesianState(p.get(), o.polar);
    REAL8Vector pv{4, polar.data()}, cv{14, state.data()};
    const COMPLEX16 untouched(3.0, 4.0);
    Verbosity loud(1);
    for (auto [l, m] : {std::pair{2, 0}, {2, 3}, {2, -1}, {2, -2}, {1, 1}, {0, 0}, {9, 2}, {9, 9}, {-2, 2}}) {
        std::vector<COMPLEX16> out(5, untouched);
        CaptureStderr();
        EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&out[0], &pv, o.v, o.Hreal, l, m, p.get()), -1);
        EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(&out[1], &pv, &cv, o.v, o.Hreal, l, m, p.get()), -1);
        for (int form = 0; form <= 2; ++form)
            EXPECT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveform(&out[2 + form], &pv, o.v, o.Hreal, l, m, p.get(),
                                                                form),
                      -1);
        const std::string err = GetCapturedStderr();
        const std::string message = "Currently mode (" + std::to_string(l) + ", " + std::to_string(m) +
                                    ") is unsupported in new factorized waveform.";
        EXPECT_NE(err.find(message), std::string::npos) << err;
        for (const COMPLEX16 &h : out)
            EXPECT_EQ(h, untouched) << l << m;
    }

    for (int lMax : {-1, 0, 1, 9}) {
        std::vector<COMPLEX16> table(100, untouched);
        CaptureStderr();
        EXPECT_EQ(VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(table.data(), &pv, o.v, o.Hreal, lMax, p.get()),
                  -1);
        EXPECT_EQ(
            VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(table.data(), &pv, &cv, o.v, o.Hreal, lMax, p.get()),
            -1);
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("lMax = " + std::to_string(lMax)), std::string::npos) << err;
        EXPECT_EQ(table, std::vector<COMPLEX16>(100, untouched)) << lMax;
    }
}

// The all-modes evaluators write exactly the entries (lMax + 1) l + m with
// 2 <= l <= lMax, 1 <= m <= l, each the same mode whatever lMax is.
TEST(FactorizedModes, AllModesTableLayout)
{
    auto p = binary(2.0, 1.0, {0, 0, 0.2}, {0, 0, 0.1});
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    auto polar = o.polar;
    REAL8Vector pv{4, polar.data()};
    const auto full = saFluxTable(p.get(), o.polar, o.v, o.Hreal);
    const COMPLEX16 untouched(-5.0, 5.0);
    for (int lMax : {2, 5, 8}) {
        std::vector<COMPLEX16> table((lMax + 1) * (lMax + 1), untouched);
        ASSERT_EQ(VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(table.data(), &pv, o.v, o.Hreal, lMax, p.get()), 0);
        for (int l = 0; l <= lMax; ++l)
            for (int m = 0; m <= lMax; ++m) {
                const COMPLEX16 h = table[(lMax + 1) * l + m];
                if (l >= 2 && m >= 1 && m <= l) {
                    EXPECT_EQ(h, full[9 * l + m]) << lMax << " " << l << m;
                } else {
                    EXPECT_EQ(h, untouched) << lMax << " " << l << m;
                }
            }
    }
}

// The complex evaluators refuse a symmetric mass ratio above 1/4 without a
// tolerance; the single-mode evaluator has no such test.
TEST(FactorizedModes, RefusesEtaAboveOneQuarter)
{
    auto p = binary(1.0, 1.0);
    const CircularOrbit o = circularOrbit(p.get(), 10.0);
    auto polar = o.polar;
    auto state = cartesianState(p.get(), o.polar);
    REAL8Vector pv{4, polar.data()}, cv{14, state.data()};
    p->eta = 0.2500000001;
    Verbosity loud(1);
    COMPLEX16 h(1.0, 2.0);
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&h, &pv, o.v, o.Hreal, 2, 2, p.get()), -1);
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(&h, &pv, &cv, o.v, o.Hreal, 2, 2, p.get()), -1);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Eta seems to be > 0.25 - this isn't allowed!"), std::string::npos) << err;
    EXPECT_EQ(h, COMPLEX16(1.0, 2.0));
    EXPECT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveform(&h, &pv, o.v, o.Hreal, 2, 2, p.get(), 1), 0);
}
