// The whole orbital road of a run, as the precessing driver takes it:
// parameter record, initial conditions, coarse adaptive stage, extended
// dynamics, step back, fine stage on the 0.02 M grid and the peak of the
// orbital frequency, for a few binaries starting at 20 Hz with 60 solar
// masses. Each must reach its stop and show a genuine frequency peak; the
// fine trajectory must retrace the coarse one where they overlap, and the
// circular runs must lose energy at the rate of their flux.
#include <gtest/gtest.h>

#include "dynamicsTestSupport.h"
#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"

#include <cmath>
#include <string>

namespace {

using dyntest::Binary;
using dyntest::FineRoad;
using dyntest::kFineStep;
using dyntest::kMsun;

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
        FineRoad road;
        ASSERT_EQ(dyntest::runFineRoad(b, road), "") << b.name;
        const SpinEOBParams *p = road.params;
        const SEOBdynamics *c = road.coarse, *f = road.fine;
        const UINT4 nf = road.nFine;

        // The coarse inspiral starts far out at the requested frequency
        // (orbital M omega = pi M f) and plunges.
        const double Msec = (b.m1 + b.m2) * kMsun;
        if (b.e0 == 0.0) {
            EXPECT_NEAR(c->omega[0], M_PI * Msec * b.fMin, 2e-3 * c->omega[0]) << b.name;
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
                         // 20 Hz, and at least 200 M of fine trajectory.
                         testing::Values(Binary{"EqualMassNonSpinning", 30.0, 30.0, {0, 0, 0}, {0, 0, 0}, 0.0, 20.0,
                                                200.0},
                                         Binary{"MassRatio3AlignedSpins", 45.0, 15.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0,
                                                20.0, 200.0},
                                         Binary{"MassRatio2Precessing", 40.0, 20.0, {0.4, -0.3, 0.3},
                                                {-0.2, 0.5, -0.25}, 0.0, 20.0, 200.0},
                                         Binary{"EqualMassEccentric", 30.0, 30.0, {0, 0, 0}, {0, 0, 0}, 0.1, 20.0,
                                                200.0}),
                         [](const testing::TestParamInfo<Binary> &info) { return std::string(info.param.name); });
