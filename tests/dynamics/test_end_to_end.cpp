// The whole orbital road of a run, as the precessing driver takes it:
// parameter record, initial conditions, coarse adaptive stage, extended
// dynamics, step back, fine stage on the 0.02 M grid and the peak of the
// orbital frequency, for a few binaries starting at 20 Hz with 60 solar
// masses. Each must reach its stop and show a genuine frequency peak; the
// fine trajectory must retrace the coarse one where they overlap, and the
// circular runs must lose energy at the rate of their flux.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"
#include "myAlloc.h"
#include "pUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;

struct Binary {
    const char *name;
    double m1, m2;
    Vec3 chi1, chi2;
    double e0;
};

void PrintTo(const Binary &b, std::ostream *os) { *os << b.name; }

constexpr double kMsun = 4.92549095e-6; // one solar mass in seconds
constexpr double kFMin = 20.0;          // Hz
constexpr double kDeltaT = 1.0 / 4096;  // s
constexpr double kFineStep = 0.02;      // M

// What the road leaves for the checks; every member is released here.
struct Road {
    SpinEOBParams *params = nullptr;
    REAL8Vector *initial = nullptr, *atStart = nullptr, *fineInitial = nullptr;
    REAL8Array *coarseArray = nullptr, *fineArray = nullptr;
    SEOBdynamics *coarse = nullptr, *fine = nullptr;
    UINT4 nCoarse = 0, nFine = 0;
    double tStartFine = 0.0, tPeakOmega = 0.0;
    int found = 0;
    Road() = default;
    Road(const Road &) = delete;
    Road &operator=(const Road &) = delete;
    ~Road()
    {
        DestroySpinEOBParams(params);
        DestroyREAL8Vector(initial);
        DestroyREAL8Vector(atStart);
        DestroyREAL8Vector(fineInitial);
        if (coarseArray)
            DestroyREAL8Array(coarseArray);
        if (fineArray)
            DestroyREAL8Array(fineArray);
        if (coarse)
            DestroySEOBdynamics(coarse);
        if (fine)
            DestroySEOBdynamics(fine);
    }
};

// The driver's steps 2 to 5 with its constants; fails the test at the first
// stage that fails.
void runRoad(const Binary &b, Road &road)
{
    const double M = b.m1 + b.m2, Msec = M * kMsun, dtM = kDeltaT / Msec;
    HyperParams hp{};
    hp.r0 = -1.0;
    hp.tStepBack = 200.0;
    road.params = CreateSpinEOBParams(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2],
                                      &hp, b.e0);
    ASSERT_NE(road.params, nullptr);
    SpinEOBParams *p = road.params;
    const double absTol = p->alignedSpins ? 1e-10 : 1e-8, relTol = p->alignedSpins ? 1e-9 : 1e-8;

    road.initial = CreateREAL8Vector(14);
    ASSERT_EQ(SEOBInitialConditions(road.initial, Msec * kFMin, b.e0, p), 0);

    ASSERT_EQ(SEOBIntegrateDynamics(&road.coarseArray, &road.nCoarse, road.initial, absTol, relTol, dtM, 8e-5, 0.0,
                                    20.0 / Msec, p, UINT4(p->alignedSpins)),
              0);
    ASSERT_EQ(SEOBComputeExtendedSEOBdynamics(&road.coarse, road.coarseArray, int(road.nCoarse), p), 0);

    // Step back by at least 200 M and at least to the sample nearest r = 6.
    const UINT4 n = road.nCoarse;
    std::vector<double> minusR(n);
    for (UINT4 i = 0; i < n; ++i)
        minusR[i] = -road.coarse->r[i];
    REAL8Vector minusRV{n, minusR.data()};
    const double t6 = road.coarse->t[FindClosestIndex(&minusRV, -6.0)];
    const double tLast = road.coarse->t[n - 1];
    const double tStepBack = std::max(200.0, tLast - t6 + 10.0 * dtM);
    UINT4 i = n - 1;
    while (i > 0 && road.coarse->t[i] > tLast - tStepBack)
        --i;
    road.tStartFine = road.coarse->t[i];
    ASSERT_EQ(SEOBInterpolateDynamicsAtTime(&road.atStart, road.tStartFine, road.coarse), 0);
    road.fineInitial = CreateREAL8Vector(14);
    for (int k = 0; k < 14; ++k)
        road.fineInitial->data[k] = road.atStart->data[k + 1];
    p->prevRdot = 0.0;
    p->terminationReason = -999;

    ASSERT_EQ(SEOBIntegrateDynamics(&road.fineArray, &road.nFine, road.fineInitial, absTol, relTol, kFineStep, 0.0,
                                    road.tStartFine, road.tStartFine + tStepBack, p, 1),
              0);
    ASSERT_EQ(SEOBComputeExtendedSEOBdynamics(&road.fine, road.fineArray, int(road.nFine), p), 0);
    ASSERT_EQ(SEOBLocateTimePeakOmega(&road.tPeakOmega, &road.found, road.fineArray, road.fine, int(road.nFine), p),
              0);
}

double interpolated(const SEOBdynamics *d, double t, int entry)
{
    REAL8Vector *v = nullptr;
    const int status = SEOBInterpolateDynamicsAtTime(&v, t, d);
    EXPECT_EQ(status, 0) << t;
    const double value = status == 0 ? v->data[entry] : NAN;
    DestroyREAL8Vector(v);
    return value;
}

constexpr int kEntryR = 18, kEntryOmega = 22;

class EndToEnd : public LeakCheckedTest, public testing::WithParamInterface<Binary> {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
    }
};

} // namespace

TEST_P(EndToEnd, ReachesItsStopWithAFrequencyPeak)
{
    const Binary &b = GetParam();
    {
        Road road;
        runRoad(b, road);
        if (HasFatalFailure())
            return;
        const SpinEOBParams *p = road.params;
        const SEOBdynamics *c = road.coarse, *f = road.fine;
        const UINT4 nf = road.nFine;

        // The coarse inspiral starts far out at the requested frequency
        // (orbital M omega = pi M f) and plunges.
        const double Msec = (b.m1 + b.m2) * kMsun;
        if (b.e0 == 0.0) {
            EXPECT_NEAR(c->omega[0], M_PI * Msec * kFMin, 2e-3 * c->omega[0]) << b.name;
        }
        EXPECT_GT(c->r[0], 12.0) << b.name;
        EXPECT_LT(c->r[road.nCoarse - 1], 6.0) << b.name;

        // The fine stage starts on the stepped-back coarse state, on the
        // 0.02 M grid, and ends by its stop test inside r = 6.
        EXPECT_EQ(f->t[0], road.tStartFine);
        for (int k = 0; k < 14; ++k)
            EXPECT_NEAR(f->array->data[size_t(k + 1) * nf], road.fineInitial->data[k],
                        1e-12 * (1.0 + std::fabs(road.fineInitial->data[k])))
                << b.name << " entry " << k;
        EXPECT_NEAR(f->t[1] - f->t[0], kFineStep, 1e-12);
        EXPECT_GE(f->t[nf - 1] - f->t[0], 100.0) << b.name;
        EXPECT_LT(f->r[nf - 1], 6.0) << b.name;
        if (!p->alignedSpins) {
            EXPECT_GE(p->terminationReason, 0) << b.name; // a plunge criterion, not a NaN (-1) or no stop
            EXPECT_LE(p->terminationReason, 10) << b.name;
        }
        for (UINT4 i = 0; i < nf; ++i)
            ASSERT_TRUE(std::isfinite(f->H[i]) && std::isfinite(f->omega[i])) << b.name << " sample " << i;

        // Where they overlap, the fine trajectory retraces the coarse one.
        for (double t : {road.tStartFine + 20.0, road.tStartFine + 60.0, c->t[road.nCoarse - 1] - 40.0}) {
            const double rc = interpolated(c, t, kEntryR), rf = interpolated(f, t, kEntryR);
            EXPECT_NEAR(rf, rc, 1e-6 * rc) << b.name << " t = " << t;
        }

        // A genuine peak: not the fallback to the last time, and a local
        // maximum of the interpolated frequency at the merger scale.
        EXPECT_EQ(road.found, 1);
        EXPECT_LT(road.tPeakOmega, f->t[nf - 1]) << b.name;
        EXPECT_GT(road.tPeakOmega, f->t[3]) << b.name;
        const double wPeak = interpolated(f, road.tPeakOmega, kEntryOmega);
        const double rPeak = interpolated(f, road.tPeakOmega, kEntryR);
        for (double dt : {-0.05, 0.05}) {
            const double t = road.tPeakOmega + dt;
            if (t >= f->t[0] && t <= f->t[nf - 1]) {
                EXPECT_LE(interpolated(f, t, kEntryOmega), wPeak) << b.name << " dt = " << dt;
            }
        }
        EXPECT_GT(wPeak, 0.1) << b.name;
        EXPECT_LT(wPeak, 0.6) << b.name;
        EXPECT_GT(rPeak, 1.0) << b.name;
        EXPECT_LT(rPeak, 4.0) << b.name;

        // Energy balance early in the fine stage of a circular run: the
        // Hamiltonian falls at the rate of the flux (the dissipative force is
        // along the momentum, so dH/dt = -F up to the small radial part).
        if (b.e0 == 0.0) {
            for (UINT4 i : {UINT4(500), UINT4(2000)}) {
                if (i + 50 >= nf)
                    continue;
                const double dHdt = (f->H[i + 50] - f->H[i - 50]) / (f->t[i + 50] - f->t[i - 50]);
                REAL8Array *one = CreateREAL8Array(2, 15, 1);
                for (int k = 0; k < 15; ++k)
                    one->data[k] = f->array->data[size_t(k) * nf + i];
                SEOBdynamics *withFlux = nullptr;
                ASSERT_EQ(SEOBComputeExtendedSEOBdynamics_Conserve(&withFlux, one, 1, road.params), 0);
                const double F = withFlux->aux0[0] * p->eta;
                EXPECT_NEAR(dHdt / -F, 1.0, 5e-3) << b.name << " at r = " << f->r[i];
                DestroySEOBdynamics(withFlux);
                DestroyREAL8Array(one);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, EndToEnd,
                         testing::Values(Binary{"EqualMassNonSpinning", 30.0, 30.0, {0, 0, 0}, {0, 0, 0}, 0.0},
                                         Binary{"MassRatio3AlignedSpins", 45.0, 15.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0},
                                         Binary{"MassRatio2Precessing", 40.0, 20.0, {0.4, -0.3, 0.3},
                                                {-0.2, 0.5, -0.25}, 0.0},
                                         Binary{"EqualMassEccentric", 30.0, 30.0, {0, 0, 0}, {0, 0, 0}, 0.1}),
                         [](const testing::TestParamInfo<Binary> &info) { return std::string(info.param.name); });
