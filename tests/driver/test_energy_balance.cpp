// Energy balance of the whole waveform: the energy the observer-frame modes
// carry away, (1/16 pi) sum_lm integral |dh_lm/dt|^2 dt in units of the total
// mass, equals the mass the binary loses between its start (the EOB energy
// H/M of the first sample) and the remnant (the final-mass fit), for circular,
// unequal-mass spinning, precessing and eccentric binaries. A wrong amplitude
// or time scale anywhere in inspiral, merger or ringdown, or a missing mode,
// breaks it by far more than the few per mille of the modes the run leaves
// out and of the fit's own error.
#include "driverTestSupport.h"

#include "leakCheck.h"

#include "dynamics/pStopConditions.h"
#include "merger/pBHRingdown.h"

#include <cmath>
#include <numbers>

using namespace drvtest;

namespace {

class EnergyBalance : public LeakCheckedTest, public testing::WithParamInterface<Binary> {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
    }
};

// The energy radiated by the modes l = 2 ... 5 of a run, in units of M: the
// time derivative by central differences on the output step dtM (in M).
double radiatedEnergy(const EvolveRun &run, double dtM)
{
    double energy = 0.0;
    for (int l = 2; l <= 5; ++l)
        for (int m = -l; m <= l; ++m) {
            const COMPLEX16TimeSeries *h = run.mode(l, m);
            const COMPLEX16 *d = h->data->data;
            const UINT4 n = h->data->length;
            double sum = 0.0;
            for (UINT4 k = 1; k + 1 < n; ++k)
                sum += std::norm((d[k + 1] - d[k - 1]) / (2.0 * dtM));
            energy += sum * dtM;
        }
    return energy / (16.0 * std::numbers::pi);
}

} // namespace

TEST_P(EnergyBalance, ModesCarryAwayTheMassTheBinaryLoses)
{
    const Binary &b = GetParam();
    Observation o;
    o.deltaT = 1.0 / 8192.0;
    const EvolveRun run(b, o);
    ASSERT_EQ(run.status, 0);

    const double M = b.m1 + b.m2;
    const double radiated = radiatedEnergy(run, o.deltaT / (M * kMsunSeconds));
    double finalMass = 0.0, finalSpin = 0.0;
    ASSERT_EQ(VekSimIMREOBFinalMassSpinPrec(&finalMass, &finalSpin, b.m1, b.m2, b.chi1.data(), b.chi2.data()), 0);
    const double initialEnergy = run.outputs->dynamics->H[0];
    ASSERT_GT(initialEnergy, finalMass);
    const double lost = initialEnergy - finalMass;
    EXPECT_NEAR(radiated / lost, 1.0, 0.03) << "radiated " << radiated << ", lost " << lost;
}

INSTANTIATE_TEST_SUITE_P(Binaries, EnergyBalance,
                         testing::Values(Binary{"EqualMassNonSpinning", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.0, 20},
                                         Binary{"MassRatio3AlignedSpins", 45, 15, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20},
                                         Binary{"MassRatio2Precessing", 40, 20, {0.4, -0.3, 0.3}, {-0.2, 0.5, -0.25},
                                                0.0, 20},
                                         Binary{"EqualMassEccentric", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.1, 20}),
                         [](const testing::TestParamInfo<Binary> &info) { return std::string(info.param.name); });
