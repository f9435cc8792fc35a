// Acceptance check of the fine stage: accept (0) only when the NQC-corrected
// (2,2) amplitude peaks more than 9 samples after the attachment sample,
// reject (-1) otherwise, and -2 when the check itself cannot be made.
#include "leakCheck.h"
#include "modeStageTestSupport.h"

#include "merger/pCoreAcceptance.h"
#include "merger/pCoreModes.h"
#include "merger/pCoreNQCLists.h"
#include "merger/pNRPeakFits.h"
#include "myLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace modestage;

namespace {

const Binary kAligned{"aligned", 80.0, 40.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20.0, 50.0};

// Index of the first largest corrected (2,2) amplitude, from the mode stage.
UINT4 peakOf22(SEOBdynamics *d, SphHarmListEOBNonQCCoeffs *nqc, SpinEOBParams *p)
{
    INT4 table[1][2] = {{2, 2}};
    SphHarmListCAmpPhaseSequence *modes = nullptr;
    EXPECT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&modes, table, 1, d, nqc, p, 1), 0);
    const UINT4 peak = modes ? argmax(modes->sequence->camp_real) : 0;
    DestroySphHarmListCAmpPhaseSequence(modes);
    return peak;
}
UINT4 peakOf22(SEOBSAdynamics *d, SphHarmListEOBNonQCCoeffs *nqc, SpinEOBParams *p)
{
    INT4 table[1][2] = {{2, 2}};
    SphHarmListCAmpPhaseSequence *modes = nullptr;
    EXPECT_EQ(SEOBSACalculateSphHarmListhlmAmpPhase(&modes, table, 1, d, nqc, p, 1), 0);
    const UINT4 peak = modes ? argmax(modes->sequence->camp_real) : 0;
    DestroySphHarmListCAmpPhaseSequence(modes);
    return peak;
}

class Acceptance : public LeakCheckedTest {};

} // namespace

// The NQC correction puts the (2,2) peak at the attachment (its NR slope is
// 0 there), so a pass that ends soon after the attachment is rejected; a
// pass whose corrected peak lies 10 samples after the attachment sample is
// accepted, 9 samples after is not. Both twins agree with their mode
// stages.
TEST_F(Acceptance, PeakPositionDecides)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kAligned, road), "");
    SpinEOBParams *p = road.params;
    p->tWind = 0.0;
    NQCListOwner nqc, nqcSA;
    ASSERT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&nqc.list, kModes, 1, road.tPeakOmega, road.fine, p,
                                                        &road.chi1LView, &road.chi2LView),
              0);
    const double t0 = road.fine->t[0], dt = road.fine->t[1] - t0;
    const double tAttachRel = road.tPeakOmega -
                              VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, kAligned.m1, kAligned.m2, road.chi1L[2],
                                                                road.chi2L[2], p->hyperParams) -
                              t0;
    const UINT4 iPeak = peakOf22(road.fine, nqc.list, p);
    EXPECT_LE(std::fabs(double(iPeak) - tAttachRel / dt), 1.0);
    EXPECT_EQ(CheckStopCondition(road.fine, p, nqc.list, tAttachRel), -1);
    EXPECT_EQ(CheckStopCondition(road.fine, p, nqc.list, (iPeak - 10 + 0.5) * dt), 0);
    EXPECT_EQ(CheckStopCondition(road.fine, p, nqc.list, (iPeak - 9 + 0.5) * dt), -1);

    SEOBSAdynamics *sa = alignedRecordOf(road.fine);
    ASSERT_NE(sa, nullptr);
    ASSERT_EQ(SEOBSACalculateSphHarmListNQCCoefficientsV4(&nqcSA.list, kModes, 1, road.tPeakOmega, sa, p), 0);
    const UINT4 iPeakSA = peakOf22(sa, nqcSA.list, p);
    EXPECT_EQ(CheckStopConditionSA(sa, p, nqcSA.list, tAttachRel), -1);
    EXPECT_EQ(CheckStopConditionSA(sa, p, nqcSA.list, (iPeakSA - 10 + 0.5) * dt), 0);
    EXPECT_EQ(CheckStopConditionSA(sa, p, nqcSA.list, (iPeakSA - 9 + 0.5) * dt), -1);
    DestroySEOBSAdynamics(sa);
}

// Every sample the same state: every amplitude ties, so the first sample is
// the peak; the attachment sample is truncated toward zero.
TEST_F(Acceptance, TiesKeepTheEarliestSample)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kAligned, road), "");
    SpinEOBParams *p = road.params;
    p->tWind = 0.0;
    NQCListOwner nqc;
    ASSERT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&nqc.list, kModes, 1, road.tPeakOmega, road.fine, p,
                                                        &road.chi1LView, &road.chi2LView),
              0);
    const UINT4 n = 20, i0 = road.nFine - 400;
    SEOBdynamics *same = samplesOf(road.fine, i0, n);
    for (UINT4 row = 1; row < SEOB_DYNAMICS_ROWS; ++row)
        for (UINT4 i = 0; i < n; ++i)
            same->array->data[size_t(row) * n + i] = same->array->data[size_t(row) * n];
    const double dt = kFineStep;
    EXPECT_EQ(CheckStopCondition(same, p, nqc.list, -10.0 * dt), 0); // iA = -10
    EXPECT_EQ(CheckStopCondition(same, p, nqc.list, -9.5 * dt), -1); // iA = -9
    EXPECT_EQ(CheckStopCondition(same, p, nqc.list, -0.5 * dt), -1); // iA = 0
    EXPECT_EQ(CheckStopCondition(same, p, nqc.list, 25.5 * dt), -1); // iA = 25
    DestroySEOBdynamics(same);
}

// A check that cannot be made is -2, never a rejection: a failing filler, a
// non-finite amplitude, no (2,2) coefficients, too few samples.
TEST_F(Acceptance, FailedEvaluationsReturnMinusTwo)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kAligned, road), "");
    SpinEOBParams *p = road.params;
    p->tWind = 0.0;
    SEOBdynamics *tail = samplesOf(road.fine, road.nFine - 100, 100);
    SEOBSAdynamics *tailSA = alignedRecordOf(tail);
    NQCListOwner nqc, other;
    auto *c22 = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&nqc.list, c22, 2, 2), 0);
    auto *c33 = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&other.list, c33, 3, 3), 0);
    ASSERT_NE(CheckStopCondition(tail, p, nqc.list, 10.0), -2);

    LOG_SetPrintDebugLogFlag(1);
    auto expectFailure = [](const char *text, auto check) {
        CaptureStderr();
        EXPECT_EQ(check(), -2) << text;
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(text), std::string::npos) << err;
    };
    // The filler refuses eta above 1/4.
    const double eta = p->eta;
    p->eta = 0.3;
    expectFailure("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients at step 0 of the loop.",
                  [&] { return CheckStopCondition(tail, p, nqc.list, 10.0); });
    expectFailure("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients.",
                  [&] { return CheckStopConditionSA(tailSA, p, nqc.list, 10.0); });
    p->eta = eta;
    // A NaN radial momentum at one sample reaches only the NQC factor: the
    // amplitude there is not finite.
    const double px = tail->px[57], prT = tailSA->prT[57];
    tail->px[57] = NAN;
    tailSA->prT[57] = NAN;
    expectFailure("amplitude is not finite at step 57 of the loop.",
                  [&] { return CheckStopCondition(tail, p, nqc.list, 10.0); });
    expectFailure("amplitude is not finite at step 57 of the loop.",
                  [&] { return CheckStopConditionSA(tailSA, p, nqc.list, 10.0); });
    tail->px[57] = px;
    tailSA->prT[57] = prT;
    // A NaN frequency makes the mode generator fail.
    tail->omega[57] = NAN;
    expectFailure("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2 at step 57 of the loop.",
                  [&] { return CheckStopCondition(tail, p, nqc.list, 10.0); });
    // No (2,2) coefficients; no sample step; a NaN attachment time.
    expectFailure("mode (2, 2) is not in the list", [&] { return CheckStopCondition(tail, p, other.list, 10.0); });
    expectFailure("mode (2, 2) is not in the list", [&] { return CheckStopConditionSA(tailSA, p, nullptr, 10.0); });
    tail->length = 1;
    expectFailure("at least 2 are needed", [&] { return CheckStopCondition(tail, p, nqc.list, 10.0); });
    tail->length = 100;
    expectFailure("attachment time nan is not finite", [&] { return CheckStopCondition(tail, p, nqc.list, NAN); });
    LOG_SetPrintDebugLogFlag(0);
    DestroySEOBSAdynamics(tailSA);
    DestroySEOBdynamics(tail);
}
