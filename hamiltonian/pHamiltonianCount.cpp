// Per-thread evaluation counts of the Hamiltonians, compiled only into
// builds configured with EOB_COUNT_HAMILTONIAN (benchmarks).
#include "pHamiltonianInternal.h"

#ifdef EOB_COUNT_HAMILTONIAN

namespace {
thread_local uint64_t t_evaluations[3] = {0, 0, 0};
}

void eob_ham::countEvaluation(EOBHamiltonianKind kind)
{
    ++t_evaluations[kind];
}

EOB_EXPORT uint64_t EOBHamiltonianEvaluations(EOBHamiltonianKind kind)
{
    return unsigned(kind) < 3 ? t_evaluations[kind] : 0;
}

EOB_EXPORT void EOBResetHamiltonianEvaluations(void)
{
    for (uint64_t &n : t_evaluations)
        n = 0;
}

#endif
