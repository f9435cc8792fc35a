// Cost of the mode stage along one fine trajectory: the five modes of the
// driver's table with their NQC factors at every 0.02 M sample (the call the
// drivers make on the fine dynamics), for a precessing and a spin-aligned
// binary of 60 solar masses starting at 20 Hz. The counter "per_sample" is
// the time of all five modes at one sample.
#include <benchmark/benchmark.h>

#include "merger/pCoreModes.h"
#include "merger/pCoreNQCLists.h"
#include "merger/pNQCcorrection.h"
#include "merger/pNRPeakFits.h"
#include "tests/merger/modeStageTestSupport.h"

#include <cstdio>
#include <memory>

namespace {

using modestage::Binary;
using modestage::FineRoad;

const Binary kPrecessing{"precessing", 40.0, 20.0, {0.4, -0.3, 0.3}, {-0.2, 0.5, -0.25}, 0.0, 20.0, 200.0};
const Binary kAligned{"aligned", 40.0, 20.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20.0, 200.0};

void benchModeStage(benchmark::State &state, const Binary &b)
{
    FineRoad road;
    const std::string failed = modestage::runFineRoad(b, road);
    if (!failed.empty()) {
        state.SkipWithError(failed.c_str());
        return;
    }
    SpinEOBParams *p = road.params;
    // The window and the NQC coefficients of every mode, as the driver has
    // them before it calls the mode stage.
    const double tAttach =
        road.tPeakOmega - VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, b.m1, b.m2, road.chi1L[2], road.chi2L[2], nullptr);
    SEOBCalculateNQCWindowFactorsFromDyn(road.fine, tAttach, road.t6, road.tStartFine, 0.0, 0, p);
    SphHarmListEOBNonQCCoeffs *nqc = nullptr;
    if (SEOBCalculateSphHarmListNQCCoefficientsV4(&nqc, modestage::kModes, modestage::kModeCount, road.tPeakOmega,
                                                  road.fine, p, &road.chi1LView, &road.chi2LView) != 0) {
        DestroySphHarmListEOBNonQCCoeffs(nqc);
        state.SkipWithError("NQC coefficients");
        return;
    }
    for (auto _ : state) {
        SphHarmListCAmpPhaseSequence *modes = nullptr;
        const int status =
            SEOBCalculateSphHarmListhlmAmpPhase(&modes, modestage::kModes, modestage::kModeCount, road.fine, nqc, p, 1);
        benchmark::DoNotOptimize(status);
        DestroySphHarmListCAmpPhaseSequence(modes);
    }
    DestroySphHarmListEOBNonQCCoeffs(nqc);
    state.counters["samples"] = road.nFine;
    state.counters["per_sample"] = benchmark::Counter(
        double(road.nFine), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ModeStagePrecessing(benchmark::State &state)
{
    benchModeStage(state, kPrecessing);
}
void BM_ModeStageAligned(benchmark::State &state)
{
    benchModeStage(state, kAligned);
}

} // namespace

BENCHMARK(BM_ModeStagePrecessing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeStageAligned)->Unit(benchmark::kMillisecond);
