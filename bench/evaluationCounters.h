// The Hamiltonian evaluations of a benchmark case as Google Benchmark
// counters (evaluations per iteration and time per evaluation), in a build
// configured with -DEOB_COUNT_HAMILTONIAN=ON; nothing otherwise.
#ifndef EOBWAVE_BENCH_EVALUATIONCOUNTERS_H
#define EOBWAVE_BENCH_EVALUATIONCOUNTERS_H

#include <benchmark/benchmark.h>

#include "hamiltonian/pHamiltonian.h"

namespace roadbench {

inline void reportEvaluations([[maybe_unused]] benchmark::State &state)
{
#ifdef EOB_COUNT_HAMILTONIAN
    const double evaluations = double(EOBHamiltonianEvaluations(EOB_HAM_PRECESSING) +
                                      EOBHamiltonianEvaluations(EOB_HAM_ALIGNED) +
                                      EOBHamiltonianEvaluations(EOB_HAM_ALIGNED_FAST));
    state.counters["evaluations"] = benchmark::Counter(evaluations, benchmark::Counter::kAvgIterations);
    state.counters["timePerEvaluation"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#endif
}

} // namespace roadbench

#endif
