// Higher-mode calibration along real fine trajectories: after it the (2,1)
// and (5,5) amplitudes at their attachment times equal the (floored)
// numerical-relativity amplitude; the floor keeps the sign of the fit; the
// spin-aligned twin agrees with the precessing stage on an aligned run; an
// attachment time off the trajectory is refused and writes nothing.
#include "leakCheck.h"
#include "modeStageTestSupport.h"

#include "gslSupport.h"
#include "merger/pCoreModes.h"
#include "merger/pNRPeakFits.h"
#include "myLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace modestage;

namespace {

// Zero NQC coefficients for the two calibrated modes.
void zeroNQC(NQCListOwner &owner)
{
    for (int lm : {21, 55}) {
        auto *c = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
        ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&owner.list, c, lm / 10, lm % 10), 0);
    }
}

// What the NQC list stage records before it calibrates.
void recordPeak(FineRoad &road)
{
    road.params->tPeakOmega = road.tPeakOmega;
    road.params->chi1L_tPeakOmega = road.chi1L[2];
    road.params->chi2L_tPeakOmega = road.chi2L[2];
    road.params->tWind = 0.0;
}

// The NR amplitude of the calibration with its floor (sign of the fit kept,
// -0.0 counting as positive).
double flooredAmplitude(const SpinEOBParams *p, int l, int m)
{
    const double chiS = 0.5 * (p->chi1L_tPeakOmega + p->chi2L_tPeakOmega);
    const double chiA = 0.5 * (p->chi1L_tPeakOmega - p->chi2L_tPeakOmega);
    const double nra = VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, p->m1, p->m2, chiS, chiA);
    const double floor = (l == 2) ? 0.03 : 0.0001;
    return std::fabs(nra / p->eta) < floor ? (nra >= 0.0 ? 1.0 : -1.0) * p->eta * floor : nra;
}

double attachmentTime(const SpinEOBParams *p, int l, int m)
{
    return p->tPeakOmega - VekSimIMREOBGetNRSpinPeakDeltaTv4(l, m, p->m1, p->m2, p->chi1L_tPeakOmega,
                                                             p->chi2L_tPeakOmega, p->hyperParams);
}

// Amplitude and phase of a mode series at t.
std::pair<double, double> at(const CAmpPhaseSequence *s, double t)
{
    eob::Spline spline;
    EXPECT_TRUE(spline.init(s->xdata->data, s->camp_real->data, s->xdata->length));
    const double A = spline.eval(t);
    EXPECT_TRUE(spline.init(s->xdata->data, s->phase->data, s->xdata->length));
    return {A, spline.eval(t)};
}

class VersionFlagGuard {
public:
    explicit VersionFlagGuard(int flag) : saved_(get_VersionFlag()) { set_VersionFlag(flag); }
    ~VersionFlagGuard() { set_VersionFlag(saved_); }

private:
    int saved_;
};

struct CalibrationCase {
    const char *name;
    Binary binary;
    bool floored21; // |A21 / eta| below 0.03
};
void PrintTo(const CalibrationCase &c, std::ostream *os)
{
    *os << c.name;
}

class Calibration : public LeakCheckedTest, public testing::WithParamInterface<CalibrationCase> {};

} // namespace

// Without NQC the stage calibrates (2,1) and (5,5); with the calibration in
// force the circular (2,1) and (5,5) amplitudes at their attachment times
// equal the floored NR amplitude, and the phase of (2,1) there is that of the
// uncalibrated mode (the calibrated residual keeps its sign).
TEST_P(Calibration, CalibratedAmplitudeMeetsTheFit)
{
    const CalibrationCase &c = GetParam();
    FineRoad road;
    ASSERT_EQ(runFineRoad(c.binary, road), "");
    recordPeak(road);
    SpinEOBParams *p = road.params;
    INT4 table[2][2] = {{2, 1}, {5, 5}};
    NQCListOwner zero;
    zeroNQC(zero);

    VersionFlagGuard circular(0);
    ModeListOwner uncalibrated, calibrated;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase_noNQC(&uncalibrated.list, table, 1, road.fine, p), 0);
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&calibrated.list, table, 2, road.fine, zero.list, p, 0), 0);
    EXPECT_EQ(p->cal21.imag(), 0.0);
    EXPECT_EQ(p->cal55.imag(), 0.0);
    std::printf("%s: cal21 = %.10g, cal21E = %.10g, cal55 = %.10g, A21/eta = %.6g\n", c.name, p->cal21.real(),
                p->cal21E, p->cal55.real(),
                VekSimIMREOBGetNRSpinPeakAmplitudeV4(2, 1, p->m1, p->m2, 0.5 * (road.chi1L[2] + road.chi2L[2]),
                                                     0.5 * (road.chi1L[2] - road.chi2L[2])) /
                    p->eta);

    // The calibrated stage's own output (without NQC, after the calibration
    // values were computed) is the calibrated mode.
    for (int lm : {21, 55}) {
        const int l = lm / 10, m = lm % 10;
        const double nra = flooredAmplitude(p, l, m);
        const auto [A, phase] = at(calibrated.mode(l, m), attachmentTime(p, l, m));
        EXPECT_NEAR(A, std::fabs(nra), 1e-8 * std::fabs(nra)) << c.name << " mode " << lm;
        if (l == 2) {
            EXPECT_EQ(std::fabs(nra) == 0.03 * p->eta, c.floored21) << c.name;
            const double before = at(uncalibrated.mode(2, 1), attachmentTime(p, 2, 1)).second;
            EXPECT_NEAR(std::remainder(phase - before, 2.0 * M_PI), 0.0, 1e-6) << c.name;
        }
    }

    // Calls with NQC use the stored values and never recalibrate.
    const COMPLEX16 cal21 = p->cal21, cal55 = p->cal55;
    ModeListOwner again;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&again.list, table, 2, road.fine, zero.list, p, 1), 0);
    EXPECT_EQ(p->cal21, cal21);
    EXPECT_EQ(p->cal55, cal55);
    for (UINT4 i = 0; i < road.nFine; i += 97)
        ASSERT_EQ(again.mode(2, 1)->camp_real->data[i], calibrated.mode(2, 1)->camp_real->data[i]) << i;

    // The eccentric (2,1) residual carries cal21E, fixed from its real part:
    // the calibrated eccentric amplitude at the attachment comes much closer
    // to the NR value than the uncalibrated one, up to the imaginary part of
    // the residual.
    VersionFlagGuard eccentric(1);
    ModeListOwner ecc, eccBefore;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&ecc.list, table, 1, road.fine, zero.list, p, 1), 0);
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase_noNQC(&eccBefore.list, table, 1, road.fine, p), 0);
    const double nra21 = std::fabs(flooredAmplitude(p, 2, 1)), t21 = attachmentTime(p, 2, 1);
    const double after = at(ecc.mode(2, 1), t21).first;
    const CAmpPhaseSequence *b = eccBefore.mode(2, 1);
    std::vector<double> modulus(b->xdata->length);
    for (UINT4 i = 0; i < b->xdata->length; ++i)
        modulus[i] = std::hypot(b->camp_real->data[i], b->camp_imag->data[i]);
    eob::Spline spline;
    ASSERT_TRUE(spline.init(b->xdata->data, modulus.data(), modulus.size()));
    const double before = spline.eval(t21);
    std::printf("%s: eccentric (2,1) amplitude at the attachment %.6g before and %.6g after the calibration, NR "
                "%.6g\n",
                c.name, before, after, nra21);
    EXPECT_LT(std::fabs(after - nra21), 0.1 * nra21) << c.name;

    // The eccentric (5,5) residual has no calibration term: cal55 changes
    // nothing there.
    INT4 only55[1][2] = {{5, 5}};
    ModeListOwner ecc55, ecc55Before;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&ecc55.list, only55, 1, road.fine, zero.list, p, 1), 0);
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase_noNQC(&ecc55Before.list, only55, 1, road.fine, p), 0);
    for (UINT4 i = 0; i < road.nFine; i += 89) {
        const CAmpPhaseSequence *u = ecc55Before.mode(5, 5);
        ASSERT_NEAR(ecc55.mode(5, 5)->camp_real->data[i], std::hypot(u->camp_real->data[i], u->camp_imag->data[i]),
                    1e-14 * ecc55.mode(5, 5)->camp_real->data[i])
            << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, Calibration,
    testing::Values(
        CalibrationCase{"q2", {"q2", 80.0, 40.0, {0, 0, 0}, {0, 0, 0}, 0.0, 20.0, 50.0}, false},
        CalibrationCase{
            "q1p1", {"q1p1", 62.857142857142854, 57.142857142857146, {0, 0, 0}, {0, 0, 0}, 0.0, 20.0, 50.0}, true},
        CalibrationCase{
            "q1p01", {"q1p01", 60.298507462686565, 59.701492537313435, {0, 0, 0}, {0, 0, 0}, 0.0, 20.0, 50.0}, true},
        CalibrationCase{"q3spins", {"q3spins", 90.0, 30.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20.0, 50.0}, false}),
    [](const testing::TestParamInfo<CalibrationCase> &info) { return std::string(info.param.name); });

// The spin-aligned stage on the spin-aligned record of the same trajectory
// finds the same calibration values; both refuse an attachment time off the
// trajectory and then leave the stored values as they were.
TEST_F(Calibration, SpinAlignedTwinAndAttachmentOffTheTrajectory)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad({"q3spins", 90.0, 30.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20.0, 50.0}, road), "");
    recordPeak(road);
    SpinEOBParams *p = road.params;
    SEOBSAdynamics *sa = alignedRecordOf(road.fine);
    ASSERT_NE(sa, nullptr);
    INT4 table[2][2] = {{2, 1}, {5, 5}};
    {
        ModeListOwner prec, aligned;
        ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&prec.list, table, 2, road.fine, nullptr, p, 0), 0);
        const COMPLEX16 cal21 = p->cal21, cal55 = p->cal55;
        const double cal21E = p->cal21E;
        p->cal21 = p->cal55 = 0.0;
        p->cal21E = 0.0;
        ASSERT_EQ(SEOBSACalculateSphHarmListhlmAmpPhase(&aligned.list, table, 2, sa, nullptr, p, 0), 0);
        EXPECT_NEAR(p->cal21.real(), cal21.real(), 1e-9 * std::fabs(cal21.real()));
        EXPECT_NEAR(p->cal21E, cal21E, 1e-9 * std::fabs(cal21E));
        EXPECT_NEAR(p->cal55.real(), cal55.real(), 1e-9 * std::fabs(cal55.real()));
        for (UINT4 i = 0; i < road.nFine; i += 101)
            ASSERT_NEAR(aligned.mode(2, 1)->camp_real->data[i], prec.mode(2, 1)->camp_real->data[i],
                        1e-9 * prec.mode(2, 1)->camp_real->data[i])
                << i;
    }

    // Attachment times after the end and before the start.
    const COMPLEX16 cal21 = p->cal21;
    const double cal21E = p->cal21E;
    LOG_SetPrintDebugLogFlag(1);
    for (double tPeak : {road.fine->t[road.nFine - 1] + 20.0, road.fine->t[0] + 1.0}) {
        p->tPeakOmega = tPeak;
        ModeListOwner prec, aligned;
        CaptureStderr();
        EXPECT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&prec.list, table, 1, road.fine, nullptr, p, 0), -1);
        EXPECT_EQ(SEOBSACalculateSphHarmListhlmAmpPhase(&aligned.list, table, 1, sa, nullptr, p, 0), -1);
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find("lies outside the fine dynamics"), std::string::npos) << err;
        EXPECT_NE(err.find("failure in VekSimIMREOBCalcCalibCoefficientHigherModesPrec."), std::string::npos);
        EXPECT_NE(err.find("failure in VekSimIMREOBSACalcCalibCoefficientHigherModes."), std::string::npos);
        EXPECT_EQ(prec.list, nullptr);
        EXPECT_EQ(p->cal21, cal21);
        EXPECT_EQ(p->cal21E, cal21E);
    }
    LOG_SetPrintDebugLogFlag(0);
    DestroySEOBSAdynamics(sa);
}
