// Numerical-relativity fits at merger: exact values at a few binaries, the
// symmetries of the amplitude family, the equal-mass limits, the override of
// the time offset and the refusal of unsupported modes.
#include "merger/pNRPeakFits.h"

#include "failValue.h"
#include "myLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// chi of the frequency fits for the masses in the order passed.
double effectiveChi(double m1, double m2, double chiS, double chiA)
{
    const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
    return chiS + (m1 - m2) / (m1 + m2) * chiA / (1.0 - 2.0 * eta);
}

double etaOf(double m1, double m2)
{
    return m1 * m2 / ((m1 + m2) * (m1 + m2));
}

} // namespace

// The equal-mass, non-spinning values, to 1e-10 or better.
TEST(NRPeakFits, EqualMassNonSpinningValues)
{
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, 1, 1, 0, 0, nullptr), 3.60574625, 1e-13);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakAmplitudeV4(2, 2, 1, 1, 0, 0), 0.394364374555, 1e-11);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakOmegaV4(2, 2, 0.25, 0), 0.359958809221, 1e-11);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakOmegaDotV4(2, 2, 0.25, 0), 0.0112815666699, 1e-12);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakAmplitudeV4(4, 4, 1, 1, 0, 0), 0.0217931684257, 1e-12);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakOmegaV4(3, 3, 0.25, 0), 0.550675567328, 1e-11);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakOmegaV4(4, 4, 0.25, 0), 0.713350884302, 1e-11);
    // The time offset is 2.50499 + 45.8838/4 + 13.0879/16 - 716.044/64.
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, 30, 30, 0, 0, nullptr),
                2.50499 + 45.8838 / 4 + 13.0879 / 16 - 716.044 / 64, 1e-14);
}

// Every fit at q = 1 and q = 2 without spins and at q = 3 with
// chi1 = 0.5, chi2 = -0.3 (the effective spin of the frequency fits is 0.42).
TEST(NRPeakFits, ValuesAtThreeBinaries)
{
    enum Fit { DeltaT, Amp, ADot, ADDot, Omega, OmegaDot };
    struct Binary {
        double m1, m2, chi1, chi2;
    };
    const Binary binaries[3] = {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0.5, -0.3}};
    struct Case {
        Fit fit;
        int l, m;
        double value[3];
    };
    const Case cases[] = {
        {DeltaT, 2, 2, {3.60574625, 5.4898843759, 10.9080189077}},
        {DeltaT, 5, 5, {13.60574625, 15.4898843759, 20.9080189077}},
        {Amp, 2, 2, {0.3943643746, 0.3445474763, 0.2864293976}},
        {ADDot, 2, 2, {-0.001031627268, -0.0008628533091, -0.0004977768149}},
        {Omega, 2, 2, {0.3599588092, 0.3463805729, 0.3725657084}},
        {OmegaDot, 2, 2, {0.01128156667, 0.01057170443, 0.009884097425}},
        {Amp, 2, 1, {0.0, 0.03267401621, 0.01803613548}},
        {ADot, 2, 1, {0.0, 0.000895237137, 0.0002390262705}},
        {ADDot, 2, 1, {0.0, -4.981256063e-05, -3.346573464e-05}},
        {Omega, 2, 1, {0.233230951, 0.2256543249, 0.2293325335}},
        {OmegaDot, 2, 1, {0.01068895875, 0.01050100165, 0.009039503472}},
        {Amp, 3, 3, {0.0, 0.04930115793, 0.06398765531}},
        {Omega, 3, 3, {0.5506755673, 0.5357772864, 0.5745808511}},
        {Amp, 4, 4, {0.02179316843, 0.02219839717, 0.02417844664}},
        {ADot, 4, 4, {0.0003469668028, 0.0001843433524, 0.0002237164813}},
        {ADDot, 4, 4, {-6.903760071e-05, -9.723520255e-05, -7.09160753e-05}},
        {Omega, 4, 4, {0.7133508843, 0.7022689276, 0.7646018991}},
        {Amp, 5, 5, {0.0, 0.005684392318, 0.00818230949}},
        {Omega, 5, 5, {0.6706777699, 0.65341788, 0.7311718166}},
    };
    for (const Case &c : cases) {
        for (int b = 0; b < 3; ++b) {
            const Binary &bin = binaries[b];
            const double chiS = 0.5 * (bin.chi1 + bin.chi2), chiA = 0.5 * (bin.chi1 - bin.chi2);
            const double eta = etaOf(bin.m1, bin.m2), chi = effectiveChi(bin.m1, bin.m2, chiS, chiA);
            double got = NAN;
            switch (c.fit) {
            case DeltaT:
                got = VekSimIMREOBGetNRSpinPeakDeltaTv4(c.l, c.m, bin.m1, bin.m2, bin.chi1, bin.chi2, nullptr);
                break;
            case Amp:
                got = VekSimIMREOBGetNRSpinPeakAmplitudeV4(c.l, c.m, bin.m1, bin.m2, chiS, chiA);
                break;
            case ADot:
                got = VekSimIMREOBGetNRSpinPeakADotV4(c.l, c.m, bin.m1, bin.m2, chiS, chiA);
                break;
            case ADDot:
                got = VekSimIMREOBGetNRSpinPeakADDotV4(c.l, c.m, bin.m1, bin.m2, chiS, chiA);
                break;
            case Omega:
                got = VekSimIMREOBGetNRSpinPeakOmegaV4(c.l, c.m, eta, chi);
                break;
            case OmegaDot:
                got = VekSimIMREOBGetNRSpinPeakOmegaDotV4(c.l, c.m, eta, chi);
                break;
            }
            // The reference values carry 10 significant digits.
            EXPECT_NEAR(got, c.value[b], 6e-10 * std::fabs(c.value[b]) + 1e-15)
                << "fit " << c.fit << " mode (" << c.l << "," << c.m << ") binary " << b;
        }
    }
}

// Equal masses with equal spins: every odd-m amplitude fit vanishes exactly,
// and the (2,2) amplitude and its second derivative are eta times their
// equal-mass fits in chi = chiS.
TEST(NRPeakFits, EqualMassLimits)
{
    for (double chi : {0.0, 0.3, -0.7, 0.95}) {
        for (int lm : {21, 33, 55}) {
            const int l = lm / 10, m = lm % 10;
            EXPECT_EQ(VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, 20, 20, chi, 0.0), 0.0) << lm << " " << chi;
            EXPECT_EQ(VekSimIMREOBGetNRSpinPeakADotV4(l, m, 20, 20, chi, 0.0), 0.0) << lm << " " << chi;
            EXPECT_EQ(VekSimIMREOBGetNRSpinPeakADDotV4(l, m, 20, 20, chi, 0.0), 0.0) << lm << " " << chi;
        }
        const double fEQ = 1.577457498227 - 0.0076949474494639085 * chi + 0.02188705616693344 * chi * chi +
                           0.023268366492696667 * chi * chi * chi;
        EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakAmplitudeV4(2, 2, 20, 20, chi, 0.0), 0.25 * fEQ, 1e-11) << chi;
        const double fEQdd = 0.002223999138735809 * chi - 0.004126509071377509;
        EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakADDotV4(2, 2, 20, 20, chi, 0.0), 0.25 * fEQdd, 1e-13) << chi;
        // The frequency derivative of (2,2) is the equal-mass fit itself.
        EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakOmegaDotV4(2, 2, 0.25, chi),
                    0.01128156666995859 + 0.0002869276768158971 * chi, 1e-11)
            << chi;
    }
    // Masses that round eta a few ulps above 1/4 still give finite fits.
    EXPECT_TRUE(std::isfinite(VekSimIMREOBGetNRSpinPeakAmplitudeV4(3, 3, 42.57964904257965, 42.579649, 0.2, 0.0)));
}

// Exchanging the bodies (masses and the sign of chiA) changes no amplitude
// fit; exchanging the masses alone does.
TEST(NRPeakFits, AmplitudeFamilySeesTheHeavierBodyFirst)
{
    using Fit = double (*)(INT4, INT4, REAL8, REAL8, REAL8, REAL8);
    const Fit fits[] = {VekSimIMREOBGetNRSpinPeakAmplitudeV4, VekSimIMREOBGetNRSpinPeakADotV4,
                        VekSimIMREOBGetNRSpinPeakADDotV4};
    for (Fit fit : fits)
        for (int lm : {22, 21, 33, 44, 55})
            EXPECT_EQ(fit(lm / 10, lm % 10, 3, 1, 0.1, 0.2), fit(lm / 10, lm % 10, 1, 3, 0.1, -0.2)) << lm;
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakAmplitudeV4(3, 3, 3, 1, 0.1, 0.2), 0.0619360818650, 1e-12);
    EXPECT_NEAR(VekSimIMREOBGetNRSpinPeakAmplitudeV4(3, 3, 1, 3, 0.1, 0.2), 0.0580950106, 1e-10);
    // The (2,2) amplitude has no time derivative at its peak.
    for (double chiS : {-0.9, 0.0, 0.6})
        EXPECT_EQ(VekSimIMREOBGetNRSpinPeakADotV4(2, 2, 7, 2, chiS, 0.1), 0.0);
}

// The host's override replaces the (2,2) offset for every mode; (5,5) keeps
// its extra 10 M, and modes without fits of their own take the (2,2) value.
TEST(NRPeakFits, TimeOffsetOverride)
{
    HyperParams hp{};
    const double fitted = VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, 5, 2, 0.3, -0.4, &hp);
    EXPECT_EQ(VekSimIMREOBGetNRSpinPeakDeltaTv4(3, 2, 5, 2, 0.3, -0.4, &hp), fitted);
    EXPECT_EQ(VekSimIMREOBGetNRSpinPeakDeltaTv4(5, 5, 5, 2, 0.3, -0.4, &hp), fitted + 10.0);
    hp.useOverrides = 1;
    hp.Deltat22 = -2.5;
    for (int lm : {22, 21, 33, 44, 32})
        EXPECT_EQ(VekSimIMREOBGetNRSpinPeakDeltaTv4(lm / 10, lm % 10, 5, 2, 0.3, -0.4, &hp), -2.5) << lm;
    EXPECT_EQ(VekSimIMREOBGetNRSpinPeakDeltaTv4(5, 5, 5, 2, 0.3, -0.4, &hp), 7.5);
}

// Modes without fits: the message and the failure value.
TEST(NRPeakFits, UnsupportedModesAreRefused)
{
    LOG_SetPrintDebugLogFlag(1);
    for (int lm : {32, 43, 66, 20}) {
        const int l = lm / 10, m = lm % 10;
        CaptureStderr();
        const double values[5] = {
            VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, 2, 1, 0, 0), VekSimIMREOBGetNRSpinPeakADotV4(l, m, 2, 1, 0, 0),
            VekSimIMREOBGetNRSpinPeakADDotV4(l, m, 2, 1, 0, 0), VekSimIMREOBGetNRSpinPeakOmegaV4(l, m, 0.2, 0),
            VekSimIMREOBGetNRSpinPeakOmegaDotV4(l, m, 0.2, 0)};
        const std::string err = GetCapturedStderr();
        for (double v : values)
            EXPECT_TRUE(IsREAL8FailNaN(v)) << lm;
        const std::string expected = "(" + std::to_string(l) + "," + std::to_string(m) +
                                     ") mode. At present only fits for the (2,2), (2,1), (3,3), (4,4) and (5,5) "
                                     "mode are available.";
        EXPECT_NE(err.find(expected), std::string::npos) << err;
    }
    LOG_SetPrintDebugLogFlag(0);
}
