// Cost of the orbital road of a run (initial conditions, coarse and fine
// stages with their extended dynamics) for the benchmark binaries. In a
// build configured with EOB_COUNT_HAMILTONIAN each case also reports its
// Hamiltonian evaluations per run and the time per evaluation.
#include <benchmark/benchmark.h>

#include "bench/evaluationCounters.h"
#include "bench/roadCases.h"
#include "hamiltonian/pHamiltonian.h"

namespace {

void BM_DynamicsRoad(benchmark::State &state, const roadbench::Binary &b)
{
    bool ok = true;
#ifdef EOB_COUNT_HAMILTONIAN
    EOBResetHamiltonianEvaluations();
#endif
    for (auto _ : state) {
        roadbench::Road road;
        ok = ok && roadbench::runRoad(b, road);
        benchmark::DoNotOptimize(road.fine);
    }
    if (!ok)
        state.SkipWithError("the road failed");
    roadbench::reportEvaluations(state);
}

const int kRegistered = [] {
    for (const auto &b : roadbench::kCases)
        benchmark::RegisterBenchmark((std::string("BM_DynamicsRoad/") + b.name).c_str(), BM_DynamicsRoad, b)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    return 0;
}();

} // namespace
