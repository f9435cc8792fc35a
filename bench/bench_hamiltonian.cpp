// Cost of the precessing Hamiltonian: one evaluation (with and without the
// coefficient refit that a precessing integration does on every call) and
// one full set of its twelve partial derivatives.
#include <benchmark/benchmark.h>

#include "tests/hamiltonian/hamTestSupport.h"

namespace {

using namespace hamtest;

struct Point {
    Params params = binary(30.0, 12.0, {0.3, -0.4, 0.5}, {-0.2, 0.5, 0.3});
    Vec3 x{10.5, 1.2, -0.4}, pT{-0.015, 0.31, 0.02};
};

void BM_PrecessingHamiltonian(benchmark::State &state)
{
    Point pt;
    pt.params->hamCoeffs->updateCoeffs = int(state.range(0));
    const Vec3 S1 = spin1(pt.params.get()), S2 = spin2(pt.params.get());
    for (auto _ : state) {
        const double H = precessingH(pt.params.get(), pt.x, pt.pT, S1, S2, 1, pt.params->hamCoeffs);
        benchmark::DoNotOptimize(H);
    }
}
BENCHMARK(BM_PrecessingHamiltonian)->ArgName("refit")->Arg(0)->Arg(1);

void BM_PrecessingPartialDerivatives(benchmark::State &state)
{
    Point pt;
    SpinEOBParams *p = pt.params.get();
    const double M2 = (p->m1 + p->m2) * (p->m1 + p->m2);
    double values[14] = {pt.x[0], pt.x[1], pt.x[2], pt.pT[0], pt.pT[1], pt.pT[2], 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        values[6 + i] = p->s1Vec->data[i] * M2;
        values[9 + i] = p->s2Vec->data[i] * M2;
    }
    for (auto _ : state) {
        for (int idx = 0; idx < 12; ++idx) {
            const double d = VekSpinPrecHcapNumDerivWRTParam(idx, values, p);
            benchmark::DoNotOptimize(d);
        }
    }
}
BENCHMARK(BM_PrecessingPartialDerivatives);

} // namespace
