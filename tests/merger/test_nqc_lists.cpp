// NQC coefficient lists: the peak recorded first, one record per mode in
// table order (the last mode at the head), the zero case of near-equal
// masses for the odd-m modes with its strict thresholds, and failures that
// leave nothing allocated.
#include "leakCheck.h"
#include "modeStageTestSupport.h"

#include "merger/pCoreNQCLists.h"
#include "myLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace modestage;

namespace {

bool isZero(const EOBNonQCCoeffs *c)
{
    return c && c->a1 == 0.0 && c->a2 == 0.0 && c->a3 == 0.0 && c->a3S == 0.0 && c->a4 == 0.0 && c->a5 == 0.0 &&
           c->b1 == 0.0 && c->b2 == 0.0 && c->b3 == 0.0 && c->b4 == 0.0;
}

class NQCLists : public LeakCheckedTest {};

} // namespace

// Equal masses with equal spins: the odd-m modes get zero records without
// any evaluation (so no calibration either), the even-m modes are solved;
// the spin-aligned stage on the same trajectory agrees where the two stages
// share their coefficients.
TEST_F(NQCLists, EqualMassesSolveOnlyTheEvenModes)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad({"equal", 60.0, 60.0, {0, 0, 0.3}, {0, 0, 0.3}, 0.0, 20.0, 50.0}, road), "");
    SpinEOBParams *p = road.params;
    p->tWind = 0.0;
    NQCListOwner prec, aligned;
    ASSERT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&prec.list, kModes, kModeCount, road.tPeakOmega, road.fine, p,
                                                        &road.chi1LView, &road.chi2LView),
              0);
    EXPECT_EQ(p->tPeakOmega, road.tPeakOmega);
    EXPECT_EQ(p->chi1L_tPeakOmega, road.chi1L[2]);
    EXPECT_EQ(p->chi2L_tPeakOmega, road.chi2L[2]);
    EXPECT_EQ(p->cal21, COMPLEX16(0.0, 0.0));
    EXPECT_EQ(p->cal55, COMPLEX16(0.0, 0.0));
    // The head is the last mode of the table.
    ASSERT_NE(prec.list, nullptr);
    EXPECT_EQ(prec.list->l * 10 + prec.list->m, 55);
    for (UINT4 k = 0; k < kModeCount; ++k) {
        const int l = kModes[k][0], m = kModes[k][1];
        ASSERT_NE(prec.of(l, m), nullptr) << l << m;
        EXPECT_EQ(isZero(prec.of(l, m)), m % 2 == 1) << l << m;
    }

    SEOBSAdynamics *sa = alignedRecordOf(road.fine);
    ASSERT_NE(sa, nullptr);
    ASSERT_EQ(SEOBSACalculateSphHarmListNQCCoefficientsV4(&aligned.list, kModes, kModeCount, road.tPeakOmega, sa, p),
              0);
    EXPECT_EQ(p->chi1L_tPeakOmega, 0.3);
    // (4,4) agrees; (2,2) does not, because the two stages form the
    // effective spin of the (2,2) coefficients differently: the precessing
    // stage from S.Lhat (units of M^2), the spin-aligned one from chi.
    const EOBNonQCCoeffs *a44 = prec.of(4, 4), *b44 = aligned.of(4, 4);
    EXPECT_NEAR(b44->a1, a44->a1, 1e-8 * std::fabs(a44->a1));
    EXPECT_NEAR(b44->b2, a44->b2, 1e-8 * std::fabs(a44->b2));
    EXPECT_GT(std::fabs(aligned.of(2, 2)->a1 / prec.of(2, 2)->a1 - 1.0), 1e-4);
    for (int lm : {21, 33, 55})
        EXPECT_TRUE(isZero(aligned.of(lm / 10, lm % 10))) << lm;
    DestroySEOBSAdynamics(sa);
}

// The zero case is q < 1.005 (1.0005 for the spin-aligned stage), m odd and
// |chiA| < 0.15, all strict. A trajectory of three samples cannot be
// evaluated, so a mode that is not in the zero case fails there.
TEST_F(NQCLists, ZeroCaseThresholds)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad({"nearlyEqual", 60.24, 59.76, {0, 0, 0.1}, {0, 0, -0.1}, 0.0, 20.0, 50.0}, road), "");
    SpinEOBParams *p = road.params;
    SEOBdynamics *three = samplesOf(road.fine, road.nFine - 3, 3);
    SEOBSAdynamics *threeSA = alignedRecordOf(three);
    INT4 odd[3][2] = {{2, 1}, {3, 3}, {5, 5}};
    struct Case {
        double m1, m2, chi1L, chi2L;
        bool zeroPrecessing, zeroAligned;
    };
    const Case cases[] = {
        {1.004, 1.0, 0.1, -0.1, true, false},  // q = 1.004, |chiA| = 0.1
        {1.005, 1.0, 0.1, -0.1, false, false}, // q exactly 1.005
        {1.0004, 1.0, 0.3, 0.0, false, false}, // |chiA| exactly 0.15
        {1.0004, 1.0, 0.29, 0.0, true, true},  // |chiA| just below
        {1.0, 3.0, 0.1, 0.2, true, true},      // q < 1
    };
    LOG_SetPrintDebugLogFlag(1);
    for (const Case &c : cases) {
        p->m1 = c.m1;
        p->m2 = c.m2;
        double chi1[3] = {0, 0, c.chi1L}, chi2[3] = {0, 0, c.chi2L};
        REAL8Vector chi1V{3, chi1}, chi2V{3, chi2};
        NQCListOwner prec, aligned;
        CaptureStderr();
        const int sPrec =
            SEOBCalculateSphHarmListNQCCoefficientsV4(&prec.list, odd, 3, three->t[1], three, p, &chi1V, &chi2V);
        p->chi1z = c.chi1L;
        p->chi2z = c.chi2L;
        const int sAligned =
            SEOBSACalculateSphHarmListNQCCoefficientsV4(&aligned.list, odd, 3, three->t[1], threeSA, p);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(sPrec, c.zeroPrecessing ? 0 : -1) << c.m1 << " " << c.chi1L;
        EXPECT_EQ(sAligned, c.zeroAligned ? 0 : -1) << c.m1 << " " << c.chi1L;
        if (c.zeroPrecessing)
            for (auto &lm : odd)
                EXPECT_TRUE(isZero(prec.of(lm[0], lm[1])));
        else
            EXPECT_NE(err.find("failure for the mode (l,m) = (2, 1)"), std::string::npos) << err;
    }
    LOG_SetPrintDebugLogFlag(0);
    DestroySEOBSAdynamics(threeSA);
    DestroySEOBdynamics(three);
}

// An empty table records the peak and leaves the list alone; unusable
// arguments are refused.
TEST_F(NQCLists, EmptyTableAndRefusedArguments)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad({"nearlyEqual", 60.24, 59.76, {0, 0, 0.1}, {0, 0, -0.1}, 0.0, 20.0, 50.0}, road), "");
    SpinEOBParams *p = road.params;
    NQCListOwner list;
    ASSERT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&list.list, kModes, 0, 123.5, road.fine, p, &road.chi1LView,
                                                        &road.chi2LView),
              0);
    EXPECT_EQ(list.list, nullptr);
    EXPECT_EQ(p->tPeakOmega, 123.5);
    EXPECT_EQ(p->chi1L_tPeakOmega, road.chi1L[2]);

    SEOBdynamics *one = samplesOf(road.fine, 0, 1);
    REAL8Vector shortSpin{2, road.chi1L};
    LOG_SetPrintDebugLogFlag(1);
    CaptureStderr();
    EXPECT_EQ(
        SEOBCalculateSphHarmListNQCCoefficientsV4(&list.list, kModes, 1, 1.0, one, p, &road.chi1LView, &road.chi2LView),
        -1);
    EXPECT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&list.list, kModes, 1, 1.0, road.fine, p, &shortSpin,
                                                        &road.chi2LView),
              -1);
    EXPECT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(nullptr, kModes, 1, 1.0, road.fine, p, &road.chi1LView,
                                                        &road.chi2LView),
              -1);
    const std::string err = GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_NE(err.find("at least 2 are needed"), std::string::npos) << err;
    EXPECT_NE(err.find("two vectors of 3 values"), std::string::npos) << err;
    EXPECT_EQ(p->tPeakOmega, 123.5); // refused calls record nothing
    EXPECT_EQ(list.list, nullptr);
    DestroySEOBdynamics(one);
}
