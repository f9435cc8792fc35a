// The V3 modes: the eccentric modes with the V3 residual, which leaves out
// the terms whose coefficients only the orbital-frame filler writes. Where
// those coefficients are 0 every V3 function equals its V2 twin bit for bit;
// the flux form has the modulus of the complex form; the V3 precessing flux
// is the precessing flux of the system; and every evaluator refuses what it
// does not support before evaluating anything.
#include "eccTestSupport.h"

#include "failValue.h"
#include "myLog.h"
#include "waveform/pEnergyFlux.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace ecctest;

namespace {

class LoggedV3 : public LoggedTest {};

bool sameBits(COMPLEX16 a, COMPLEX16 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Coefficients that only the orbital-frame filler writes (0 in the records
// of the other fillers).
void setOrbitalFrameSlots(FacWaveformCoefficients *c, double value)
{
    c->ecc21_4 = value;
    c->ecc33_24 = -0.7 * value;
    c->ecc33_25 = 1.3 * value;
    c->ecc33_26 = 0.4 * value;
    c->ecc33_27 = -1.9 * value;
}

// One residual of either generation at (u, x, y).
int residual(int (*fn)(const FacWaveformCoefficients *, REAL8, INT4, INT4, REAL8, REAL8, REAL8, REAL8, REAL8, REAL8,
                       REAL8, COMPLEX16 *),
             const FacWaveformCoefficients *c, double eta, int l, int m, double u, double x, double y,
             COMPLEX16 *out)
{
    const double v = 0.31, vPhi = 0.3, vh3 = 0.97 * v * v * v;
    return fn(c, eta, l, m, v, vPhi, vh3, eulerLog(m < 0 ? -m : m, v), u, x * u, y * u, out);
}

const Vec3 kChi1 = {0, 0, 0.5}, kChi2 = {0, 0, -0.3};
const Vec3 kPrecChi1 = {0.3, -0.2, 0.4}, kPrecChi2 = {-0.1, 0.5, 0.2};

} // namespace

// V3 = V2 bit for bit for every mode, orbit and mass ratio when the dropped
// coefficients are 0; with them set, V3 does not change at all and V2
// changes only in (2,1) and (3,3), and only off circular orbits (each
// dropped term carries x = rdot sqrt(r)).
TEST(V3Residual, EqualsV2WhereTheDroppedTermsVanish)
{
    for (auto [m1, m2] : {std::pair{3.0, 1.0}, {1.0, 1.0}, {1.2, 1.0}}) {
        Params p = binary(m1, m2, kChi1, kChi2);
        ASSERT_TRUE(p);
        for (double eta : {p->eta, 0.25}) {
            forEachMode([&](int l, int m) {
                for (auto [u, x, y] : {std::tuple{0.3, 0.2, 1.1}, {0.1, -0.5, 0.8}, {0.25, 0.0, 1.0}}) {
                    FacWaveformCoefficients &c = *p->hCoeffs;
                    setOrbitalFrameSlots(&c, 0.0);
                    COMPLEX16 a(7, 8), b(9, 10), a2(7, 8), b2(9, 10);
                    const int sa = residual(CalculateFacWaveformAmpResV2, &c, eta, l, m, u, x, y, &a);
                    const int sb = residual(CalculateFacWaveformAmpResV3, &c, eta, l, m, u, x, y, &b);
                    ASSERT_EQ(sa, sb) << l << m;
                    if (sa != 0)
                        continue; // equal masses: no leading (2,1), (3,3) series
                    EXPECT_TRUE(sameBits(a, b)) << l << m << " " << eta;

                    setOrbitalFrameSlots(&c, 0.8);
                    ASSERT_EQ(residual(CalculateFacWaveformAmpResV2, &c, eta, l, m, u, x, y, &a2), 0);
                    ASSERT_EQ(residual(CalculateFacWaveformAmpResV3, &c, eta, l, m, u, x, y, &b2), 0);
                    EXPECT_TRUE(sameBits(b2, b)) << l << m;
                    const bool carries = x != 0.0 && ((l == 2 && m == 1 && eta != 0.25) || (l == 3 && m == 3));
                    if (carries)
                        EXPECT_FALSE(sameBits(a2, a)) << l << m << " " << eta;
                    else
                        EXPECT_TRUE(sameBits(a2, a)) << l << m << " " << eta;
                }
            });
        }
    }
}

// With only ecc21_4 set, V2 - V3 of (2,1) is the change of its resummed
// series through N2 = ... + i ecc21_4 x w: the series is
// N0 / (1 - (N2/N0) u^2 + O(u^4)) = N0 + N2 u^2 + O(u^4), so the difference
// is i ecc21_4 x w u^2 up to relative corrections of order u^2.
TEST(V3Residual, DroppedDipoleTermEntersThroughTheSecondSeriesCoefficient)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    FacWaveformCoefficients &c = *p->hCoeffs;
    const double u = 1e-3, x = 0.3, y = 1.0, w = 1.0;
    const double k = 1e-6;
    c.ecc21_4 = k;
    COMPLEX16 a, b;
    ASSERT_EQ(residual(CalculateFacWaveformAmpResV2, &c, p->eta, 2, 1, u, x, y, &a), 0);
    ASSERT_EQ(residual(CalculateFacWaveformAmpResV3, &c, p->eta, 2, 1, u, x, y, &b), 0);
    const cplx diff = cplx(a) - cplx(b);
    const cplx expected = cplx(0.0, k * x * w * u * u);
    EXPECT_NEAR(diff.real(), expected.real(), 1e-5 * std::abs(expected));
    EXPECT_NEAR(diff.imag(), expected.imag(), 1e-5 * std::abs(expected));
}

// A result that is not finite is refused with the output untouched: u = 0
// (x, y infinite) in a mode with eccentric terms, a NaN velocity, an
// all-zero eccentric block (N0 = 0) and a non-positive r omega where
// y^(-4/3) is needed. A plain mode without eccentric terms has a finite
// residual at u = 0.
TEST_F(LoggedV3, ResultsThatAreNotFiniteAreRefused)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    const FacWaveformCoefficients &c = *p->hCoeffs;
    COMPLEX16 plain;
    EXPECT_EQ(CalculateFacWaveformAmpResV3(&c, p->eta, 5, 5, 0.3, 0.3, 0.03, eulerLog(5, 0.3), 0.0, 0.1, 0.09, &plain),
              0);
    for (auto [l, m] : {std::pair{2, 2}, {3, 3}, {4, 4}, {3, 1}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(CalculateFacWaveformAmpResV3(&c, p->eta, l, m, 0.3, 0.3, 0.03, eulerLog(m, 0.3), 0.0, 0.1, 0.09, &e),
                  -1)
            << l << m;
        EXPECT_EQ(CalculateFacWaveformAmpResV3(&c, p->eta, l, m, NAN, 0.3, 0.03, 0.5, 0.3, 0.1, 0.09, &e), -1) << l << m;
        const std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("is not finite"), std::string::npos) << log;
        EXPECT_NE(log.find("[CalculateFacWaveformAmpResV3]"), std::string::npos) << log;
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    }
    for (auto [l, m] : {std::pair{2, 1}, {3, 2}, {4, 3}, {4, 1}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(residual(CalculateFacWaveformAmpResV3, &c, p->eta, l, m, 0.3, 0.2, 0.0, &e), -1) << l << m;
        EXPECT_NE(GetCapturedStderr().find("needs r^(3/2) omega > 0"), std::string::npos);
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    }
    FacWaveformCoefficients empty = c;
    std::memset(&empty.ecc22_0, 0, sizeof(double) * (FAC_WAVEFORM_NUM_SLOTS - 306));
    for (auto [l, m] : {std::pair{2, 2}, {4, 4}, {3, 2}}) {
        COMPLEX16 e(7.0, 8.0);
        CaptureStderr();
        EXPECT_EQ(residual(CalculateFacWaveformAmpResV3, &empty, p->eta, l, m, 0.3, 0.2, 1.1, &e), -1) << l << m;
        EXPECT_NE(GetCapturedStderr().find("vanishes"), std::string::npos);
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    }
}

// Every V3 evaluator equals its V2 twin bit for bit when the dropped
// coefficients are 0 (and the higher-mode switch is off): the spin-aligned
// single mode in all three forms, the precessing complex mode, the
// precessing residual and the all-modes table, for aligned and precessing
// spins. Each generation gets its own, identical parameter record, since the
// precessing coefficient refills the record it is given.
TEST(V3Modes, EqualV2WhereTheDroppedTermsVanish)
{
    for (auto [chi1, chi2] : {std::pair{kChi1, kChi2}, {kPrecChi1, kPrecChi2}}) {
        Params a = binary(2.0, 1.0, chi1, chi2), b = binary(2.0, 1.0, chi1, chi2);
        ASSERT_TRUE(a && b);
        Sample s = eccentricSample(a.get(), 13.0);
        REAL8Vector polar = s.polarView(), cart = s.cartView();
        forEachMode([&](int l, int m) {
            for (int form : {0, 1, 2}) {
                COMPLEX16 h2, h3;
                ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(&h2, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                      m, a.get(), form),
                          0);
                ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&h3, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                      m, b.get(), form),
                          0);
                EXPECT_TRUE(sameBits(h2, h3)) << l << m << " form " << form;
            }
            COMPLEX16 h2, h3;
            ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h2, &polar, &cart, s.v, s.rdot, s.rOmega, 0.0,
                                                                      s.Hreal, l, m, a.get()),
                      0);
            ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&h3, &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                      s.Hreal, l, m, b.get()),
                      0);
            EXPECT_TRUE(sameBits(h2, h3)) << l << m;
            ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&h2, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                 m, a.get()),
                      0);
            ASSERT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV3(&h3, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                 m, b.get()),
                      0);
            EXPECT_TRUE(sameBits(h2, h3)) << l << m;
        });
        std::vector<COMPLEX16> t2(81, COMPLEX16(-5.0, 5.0)), t3(81, COMPLEX16(-5.0, 5.0));
        ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(t2.data(), &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                      s.Hreal, 8, a.get()),
                  0);
        ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV3(t3.data(), &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                      s.Hreal, 8, b.get()),
                  0);
        for (int k = 0; k < 81; ++k)
            EXPECT_TRUE(sameBits(t2[k], t3[k])) << k;
        EXPECT_TRUE(sameRecord(*a->hCoeffs, *b->hCoeffs));
    }
}

// The flux form has the modulus of the complex form for every mode, and the
// residual form is the V3 residual at the evaluator's own vPhi (from the
// aligned non-Keplerian coefficient, or v when the spins are not aligned).
TEST(V3Modes, SpinAlignedFormsAreConsistent)
{
    for (auto [chi1, chi2] : {std::pair{kChi1, kChi2}, {kPrecChi1, kPrecChi2}}) {
        Params p = binary(3.0, 1.0, chi1, chi2);
        ASSERT_TRUE(p);
        Sample s = eccentricSample(p.get(), 11.0);
        REAL8Vector polar = s.polarView();
        const double r = s.polar[0], v3 = s.v * s.v * s.v;
        const double vPhi = p->alignedSpins ? r * v3 * std::cbrt(VekSimIMRSpinAlignedEOBNonKeplerCoeff(s.polar.data(), p.get()))
                                            : s.v;
        forEachMode([&](int l, int m) {
            COMPLEX16 complexForm, fluxForm, residualForm, direct;
            ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&complexForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal,
                                                                  l, m, p.get(), -3),
                      0);
            ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&fluxForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                  m, p.get(), 1),
                      0);
            ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&residualForm, &polar, s.v, s.rdot, s.rOmega, s.Hreal,
                                                                  l, m, p.get(), 7),
                      0);
            ASSERT_EQ(CalculateFacWaveformAmpResV3(p->hCoeffs, p->eta, l, m, s.v, vPhi, s.Hreal * v3, eulerLog(m, s.v),
                                                   1.0 / std::sqrt(r), s.rdot, s.rOmega, &direct),
                      0);
            EXPECT_GT(std::abs(complexForm), 0.0) << l << m;
            EXPECT_NEAR(std::abs(fluxForm), std::abs(complexForm), 1e-14 * std::abs(complexForm)) << l << m;
            EXPECT_TRUE(sameBits(residualForm, direct)) << l << m;
        });
    }
}

// Phases of the spin-aligned complex mode: (3,3) has no delta33v7 term (the
// precessing evaluator has it), and the higher-mode switch adds delta44vh9
// to (4,4) and delta55vh6, delta55vh9 to (5,5); the flux form and every
// other mode do not change.
TEST(V3Modes, PhasesOfTheSpinAlignedMode)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    auto spinAligned = [&](int l, int m, int form) {
        COMPLEX16 h;
        EXPECT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m, p.get(),
                                                              form),
                  0);
        return cplx(h);
    };
    auto precessing = [&](int l, int m) {
        COMPLEX16 h;
        EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&h, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                  m, p.get()),
                  0);
        return cplx(h);
    };
    const double v7 = std::pow(s.v, 7), vh3 = s.Hreal * s.v * s.v * s.v;

    const cplx sa33 = spinAligned(3, 3, 0), pr33 = precessing(3, 3);
    p->hCoeffs->delta33v7 = 0.2;
    EXPECT_EQ(spinAligned(3, 3, 0), sa33);
    EXPECT_NEAR(std::arg(precessing(3, 3) / pr33), 0.2 * v7, 1e-13);
    p->hCoeffs->delta33v7 = 0.0;

    std::vector<cplx> off;
    forEachMode([&](int l, int m) { off.push_back(spinAligned(l, m, 0)); });
    const cplx flux44 = spinAligned(4, 4, 1);
    p->hmTerms = 1;
    size_t k = 0;
    forEachMode([&](int l, int m) {
        const cplx on = spinAligned(l, m, 0);
        const cplx before = off[k++];
        if (l == 4 && m == 4)
            EXPECT_NEAR(std::arg(on / before), p->hCoeffs->delta44vh9 * vh3 * vh3 * vh3, 1e-13);
        else if (l == 5 && m == 5)
            EXPECT_NEAR(std::arg(on / before),
                        p->hCoeffs->delta55vh6 * vh3 * vh3 + p->hCoeffs->delta55vh9 * vh3 * vh3 * vh3, 1e-13);
        else
            EXPECT_EQ(on, before) << l << m;
    });
    EXPECT_NE(p->hCoeffs->delta44vh9, 0.0);
    EXPECT_EQ(spinAligned(4, 4, 1), flux44);
    p->hmTerms = 0;
}

// The V3 precessing flux is the precessing flux of the system for the same
// state, bit for bit; the V3 spin-aligned flux carries the eccentric residual
// and is unchanged when the bodies are exchanged.
TEST(V3Flux, PrecessingFluxIsTheFluxOfTheSystem)
{
    for (auto [chi1, chi2] : {std::pair{kChi1, kChi2}, {kPrecChi1, kPrecChi2}}) {
        Params a = binary(2.0, 1.0, chi1, chi2), b = binary(2.0, 1.0, chi1, chi2);
        ASSERT_TRUE(a && b);
        Sample s = eccentricSample(a.get(), 13.0);
        REAL8Vector polar = s.polarView(), cart = s.cartView();
        const double omega = s.v * s.v * s.v;
        const double system =
            VekInspiralPrecSpinFactorizedFlux(&polar, &cart, nullptr, omega, s.rdot, s.rOmega, a.get(), s.Hreal, 8, 0);
        const double v3 = VekInspiralPrecSpinFactorizedFluxV3(&polar, &cart, nullptr, omega, b.get(), s.Hreal, 8, 4);
        EXPECT_GT(system, 0.0);
        EXPECT_EQ(std::memcmp(&system, &v3, sizeof v3), 0);
        EXPECT_TRUE(sameRecord(*a->hCoeffs, *b->hCoeffs));
    }
}

TEST(V3Flux, SpinAlignedFluxOfTheEccentricModes)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    Params swapped = binary(1.0, 3.0, kChi2, kChi1);
    ASSERT_TRUE(p && swapped);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView();
    const double omega = s.v * s.v * s.v;
    const double F = VekInspiralSpinFactorizedFluxV3(&polar, nullptr, omega, s.rdot, s.rOmega, p.get(), s.Hreal, 8);
    double sum = 0.0;
    forEachMode([&](int l, int m) {
        COMPLEX16 h;
        ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m, p.get(),
                                                              1),
                  0);
        sum += double(m * m) * omega * omega * std::norm(cplx(h));
    });
    EXPECT_NEAR(F, sum * 0.3183098861837907 / 8.0, 1e-14 * F);
    const double Fs =
        VekInspiralSpinFactorizedFluxV3(&polar, nullptr, omega, s.rdot, s.rOmega, swapped.get(), s.Hreal, 8);
    EXPECT_NEAR(Fs, F, 1e-12 * F);
    // An eccentric state radiates differently from the circular flux.
    const double circular = VekInspiralSpinFactorizedFlux(&polar, nullptr, nullptr, omega, 0, 0, p.get(), s.Hreal, 8);
    EXPECT_GT(std::fabs(F / circular - 1.0), 1e-3);
}

// The precessing single-mode evaluator gives the coefficient record back as
// it found it on every path: after success, and after its non-Keplerian
// coefficient (which refills the record) has failed. eta just above 1/4 is
// refused there and clamped by the residual evaluator.
TEST_F(LoggedV3, PrecessingModeKeepsTheRecordAndEta)
{
    Params p = binary(2.0, 1.0, kPrecChi1, kPrecChi2);
    ASSERT_TRUE(p);
    p->hCoeffs->f21calE = -0.5;
    p->hCoeffs->f21v7c = 0.25;
    const FacWaveformCoefficients entry = *p->hCoeffs;
    Sample s = eccentricSample(p.get(), 14.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    COMPLEX16 h;
    ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&h, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, 2, 1,
                                                              p.get()),
              0);
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));

    Sample bad = s;
    bad.cart[4] = 1e30;
    REAL8Vector badCart = bad.cartView();
    COMPLEX16 untouched(7.0, 8.0);
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&untouched, &polar, &badCart, s.v, s.rdot, s.rOmega,
                                                              s.Hreal, 2, 2, p.get()),
              -1);
    GetCapturedStderr();
    EXPECT_EQ(untouched, COMPLEX16(7.0, 8.0));
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));

    Params q = binary(1.0, 1.0, {0, 0, 0.6}, {0, 0, -0.2});
    ASSERT_TRUE(q);
    Sample e = eccentricSample(q.get(), 11.0);
    REAL8Vector qp = e.polarView(), qc = e.cartView();
    q->eta = 0.25000001;
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&untouched, &qp, &qc, e.v, e.rdot, e.rOmega, e.Hreal, 2,
                                                              2, q.get()),
              -1);
    EXPECT_NE(GetCapturedStderr().find("Eta seems to be > 0.25 - this isn't allowed!"), std::string::npos);
    EXPECT_EQ(VekSimIMRSpinEOBGetAmplitudeResidualPrecV3(&h, &qp, &qc, e.v, e.rdot, e.rOmega, e.Hreal, 2, 1, q.get()),
              0);

    // Not exactly 1/4 with an equal-mass record: the (2,1) series has no
    // leading term and the residual fails.
    q->eta = 0.2499999;
    CaptureStderr();
    EXPECT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&untouched, &qp, &qc, e.v, e.rdot, e.rOmega, e.Hreal, 2,
                                                              1, q.get()),
              -1);
    EXPECT_NE(GetCapturedStderr().find("Failure in CalculateFacWaveformAmpResV3"), std::string::npos);
    EXPECT_EQ(untouched, COMPLEX16(7.0, 8.0));
}

// Every V3 evaluator refuses a mode outside 2 <= l <= 8, 1 <= m <= l before
// evaluating anything (a negative m used to give NaN with status 0, l = 9 to
// read past the prefix table), and the all-modes evaluator and the flux sums
// a highest l above 8; outputs and record stay as they were.
TEST_F(LoggedV3, UnsupportedModesAreRefusedBeforeAnyEvaluation)
{
    Params p = binary(2.0, 1.0, kPrecChi1, kPrecChi2);
    ASSERT_TRUE(p);
    const FacWaveformCoefficients entry = *p->hCoeffs;
    Sample s = eccentricSample(p.get(), 14.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    for (auto [l, m] : {std::pair{2, 0}, {2, -1}, {8, -8}, {2, 3}, {9, 1}, {9, 2}, {1, 1}}) {
        COMPLEX16 h(7.0, 8.0);
        const std::vector<std::function<int()>> calls = {
            [&] {
                return VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                                   p.get(), 0);
            },
            [&] {
                return VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&h, &polar, s.v, s.rdot, s.rOmega, s.Hreal, l, m,
                                                                   p.get(), 1);
            },
            [&] {
                return VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(&h, &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                       s.Hreal, l, m, p.get());
            },
            [&] {
                return VekSimIMRSpinEOBGetAmplitudeResidualPrecV3(&h, &polar, &cart, s.v, s.rdot, s.rOmega, s.Hreal, l,
                                                                  m, p.get());
            },
        };
        for (const auto &call : calls) {
            CaptureStderr();
            EXPECT_EQ(call(), -1) << l << m;
            const std::string log = GetCapturedStderr();
            EXPECT_NE(log.find("is unsupported"), std::string::npos) << log;
        }
        EXPECT_EQ(h, COMPLEX16(7.0, 8.0));
        EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));
    }
    std::vector<COMPLEX16> table(100, COMPLEX16(7.0, 8.0));
    const double omega = s.v * s.v * s.v;
    for (int lMax : {9, 1}) {
        CaptureStderr();
        EXPECT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV3(table.data(), &polar, &cart, s.v, s.rdot,
                                                                      s.rOmega, s.Hreal, lMax, p.get()),
                  -1);
        EXPECT_TRUE(IsREAL8FailNaN(
            VekInspiralSpinFactorizedFluxV3(&polar, nullptr, omega, s.rdot, s.rOmega, p.get(), s.Hreal, lMax)));
        EXPECT_TRUE(
            IsREAL8FailNaN(VekInspiralPrecSpinFactorizedFluxV3(&polar, &cart, nullptr, omega, p.get(), s.Hreal, lMax, 0)));
        EXPECT_NE(GetCapturedStderr().find("lMax = " + std::to_string(lMax)), std::string::npos);
    }
    for (const COMPLEX16 &e : table)
        EXPECT_EQ(e, COMPLEX16(7.0, 8.0));
    EXPECT_TRUE(sameRecord(*p->hCoeffs, entry));
}

// lMax = 2 writes the entries (2,1) and (2,2) of a 3 x 3 table and nothing
// else.
TEST(V3Modes, AllModesTableLayout)
{
    Params p = binary(3.0, 1.0, kChi1, kChi2);
    ASSERT_TRUE(p);
    Sample s = eccentricSample(p.get(), 11.0);
    REAL8Vector polar = s.polarView(), cart = s.cartView();
    std::vector<COMPLEX16> table(9, COMPLEX16(-5.0, 5.0));
    ASSERT_EQ(VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV3(table.data(), &polar, &cart, s.v, s.rdot, s.rOmega,
                                                                  s.Hreal, 2, p.get()),
              0);
    for (int k = 0; k < 9; ++k) {
        if (k == 3 * 2 + 1 || k == 3 * 2 + 2) {
            COMPLEX16 flux;
            ASSERT_EQ(VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(&flux, &polar, s.v, s.rdot, s.rOmega, s.Hreal, 2,
                                                                  k - 6, p.get(), 1),
                      0);
            EXPECT_NEAR(std::abs(table[k]), std::abs(flux), 1e-13 * std::abs(flux)) << k;
        } else {
            EXPECT_EQ(table[k], COMPLEX16(-5.0, 5.0)) << k;
        }
    }
}
