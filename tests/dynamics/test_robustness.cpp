// Inputs at the edge of what the orbital road can do: a binary that is not
// bound must end its run with a failure instead of being integrated
// outward forever, and the peak search must refuse missing result slots
// instead of writing through them.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"
#include "myLog.h"

#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr double kMsun = 4.92549095e-6; // one solar mass in seconds

class Robustness : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
    }
};

// Runs the coarse stage as the drivers do and returns its status, the
// captured messages and the wall time.
struct CoarseOutcome {
    int status;
    std::string log;
    double seconds;
};

CoarseOutcome coarseStage(SpinEOBParams *p, const REAL8Vector *initial, double M)
{
    const double Msec = M * kMsun;
    const double absTol = p->alignedSpins ? 1e-10 : 1e-8, relTol = p->alignedSpins ? 1e-9 : 1e-8;
    REAL8Array *a = nullptr;
    UINT4 n = 0;
    LOG_SetPrintDebugLogFlag(1);
    testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = SEOBIntegrateDynamics(&a, &n, initial, absTol, relTol, (1.0 / 4096) / Msec, 8e-5, 0.0,
                                             20.0 / Msec, p, UINT4(p->alignedSpins));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::string log = testing::internal::GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    if (a)
        DestroyREAL8Array(a);
    return {status, log, seconds};
}

} // namespace

// A strongly eccentric start close in (e0 = 0.5 at 25 Hz for 150 solar
// masses with tilted spins) lies above the binding energy: the orbit swings
// out and never returns. The coarse stage must say so at once.
TEST_F(Robustness, UnboundEccentricStartFailsInsteadOfRunningForever)
{
    const double m1 = 112.5, m2 = 37.5, e0 = 0.5, fMin = 25.0;
    SpinEOBParams *p = CreateSpinEOBParams(m1, m2, 0.3233, 0.4366, -0.3895, 0.0896, 0.2113, -0.2949, nullptr, e0);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->alignedSpins, 0);
    REAL8Vector *ic = CreateREAL8Vector(14);
    ASSERT_EQ(SEOBInitialConditions(ic, (m1 + m2) * kMsun * fMin, e0, p), 0);
    const CoarseOutcome out = coarseStage(p, ic, m1 + m2);
    EXPECT_EQ(out.status, -1);
    EXPECT_NE(out.log.find("The binary is not bound"), std::string::npos) << out.log;
    EXPECT_LT(out.seconds, 5.0);
    DestroyREAL8Vector(ic);
    DestroySpinEOBParams(p);
}

// The same guard on both roads for a start with more than the escape speed
// (|v| = 0.4 at r = 20, where sqrt(2/r) = 0.32); the same start with a
// bound speed is integrated as before.
TEST_F(Robustness, EscapeGuardOnBothRoads)
{
    struct Case {
        const char *name;
        double chi1x, pPhi;
        int status;
    } cases[] = {{"aligned unbound", 0.0, 0.4, -1},
                 {"precessing unbound", 0.3, 0.4, -1},
                 {"aligned bound", 0.0, 0.23, 0}};
    for (const Case &c : cases) {
        SpinEOBParams *p = CreateSpinEOBParams(30.0, 30.0, c.chi1x, 0.0, 0.2, 0.0, 0.0, 0.1, nullptr, 0.0);
        ASSERT_NE(p, nullptr);
        REAL8Vector *state = CreateREAL8Vector(14);
        for (int k = 0; k < 14; ++k)
            state->data[k] = 0.0;
        state->data[0] = 20.0;
        state->data[4] = c.pPhi;
        for (int k = 0; k < 3; ++k) {
            state->data[6 + k] = p->s1Vec->data[k];
            state->data[9 + k] = p->s2Vec->data[k];
        }
        const CoarseOutcome out = coarseStage(p, state, 60.0);
        EXPECT_EQ(out.status, c.status) << c.name << "\n" << out.log;
        EXPECT_EQ(out.log.find("The binary is not bound") != std::string::npos, c.status != 0) << c.name;
        DestroyREAL8Vector(state);
        DestroySpinEOBParams(p);
    }
}

// Missing result slots are refused by both peak searches; a present record
// is left alone and the other slot untouched.
TEST_F(Robustness, PeakSearchRefusesMissingResultSlots)
{
    constexpr UINT4 n = 40;
    REAL8Array *a = CreateREAL8Array(2, 8, n);
    ASSERT_NE(a, nullptr);
    for (UINT4 i = 0; i < n; ++i) {
        const double t = 0.5 * i;
        a->data[i] = t;
        for (int k = 1; k < 8; ++k)
            a->data[size_t(k) * n + i] = 1.0;
        a->data[6 * n + i] = 0.2 - 0.001 * (t - 12.0) * (t - 12.0); // omega row, peak at t = 12
    }
    SEOBSAdynamics *sa = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, a, int(n), nullptr), 0);

    LOG_SetPrintDebugLogFlag(1);
    testing::internal::CaptureStderr();
    REAL8 tPeak = -7.0;
    INT4 found = -7;
    EXPECT_EQ(SEOBSALocateTimePeakOmega(nullptr, &found, sa, int(n), nullptr), -1);
    EXPECT_EQ(found, -7);
    EXPECT_EQ(SEOBSALocateTimePeakOmega(&tPeak, nullptr, sa, int(n), nullptr), -1);
    EXPECT_EQ(tPeak, -7.0);
    EXPECT_EQ(SEOBLocateTimePeakOmega(nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_NE(log.find("The peak search needs somewhere to store"), std::string::npos) << log;

    EXPECT_EQ(SEOBSALocateTimePeakOmega(&tPeak, &found, sa, int(n), nullptr), 0);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(tPeak, 12.0, 1e-6);
    DestroySEOBSAdynamics(sa);
}
