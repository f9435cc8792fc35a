// Cost of one evaluation of each right-hand side of the equations of motion
// at a typical inspiral state (r = 15), the precessing ones with generic
// spins, the spin-aligned ones with the z components of the same spins.
#include <benchmark/benchmark.h>

#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pSpinEOBParams.h"
#include "waveform/pFactorizedWaveform.h"

#include <cmath>
#include <memory>

namespace {

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

constexpr double kM1 = 30.0, kM2 = 12.0;
constexpr double kChi1[3] = {0.3, -0.4, 0.5}, kChi2[3] = {-0.2, 0.5, 0.3};
constexpr double kR = 15.0;

// Spin-aligned record with the factorized coefficients of the aligned run.
Params alignedRecord()
{
    Params p(CreateSpinEOBParams(kM1, kM2, 0.0, 0.0, kChi1[2], 0.0, 0.0, kChi2[2], nullptr, 0.0));
    const double tpl = SEOBCalculatetplspin(kM1, kM2, p->eta, kChi1[2], kChi2[2]);
    VekSimIMREOBCalcSpinFacWaveformCoefficients(p->hCoeffs, p.get(), tpl, 0.5 * (kChi1[2] + kChi2[2]),
                                                0.5 * (kChi1[2] - kChi2[2]));
    return p;
}

void benchAligned(benchmark::State &state, int (*rhs)(double, const double[], double[], void *))
{
    Params p = alignedRecord();
    const double values[4] = {kR, 0.4, -0.0015, kR / std::sqrt(kR - 3.0)};
    double dvalues[4];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rhs(0.0, values, dvalues, p.get()));
        benchmark::DoNotOptimize(dvalues);
    }
}

void BM_AlignedRates(benchmark::State &state) { benchAligned(state, VekSpinAlignedHcapDerivative); }
void BM_AlignedRatesFastHamiltonian(benchmark::State &state) { benchAligned(state, VekSpinAlignedHcapDerivative_SA); }
void BM_AlignedRatesConservative(benchmark::State &state)
{
    benchAligned(state, VekSpinAlignedHcapDerivative_Conserve);
}
BENCHMARK(BM_AlignedRates);
BENCHMARK(BM_AlignedRatesFastHamiltonian);
BENCHMARK(BM_AlignedRatesConservative);

// Precessing rates at a tilted orbit; variant 0: with flux, 1: flux switched
// off through ignorflux, 2: the conservative twin.
void BM_PrecessingRates(benchmark::State &state)
{
    Params p(CreateSpinEOBParams(kM1, kM2, kChi1[0], kChi1[1], kChi1[2], kChi2[0], kChi2[1], kChi2[2], nullptr, 0.0));
    const double pphi = kR / std::sqrt(kR - 3.0);
    double values[14] = {kR, 0.0, 0.0, -0.0015, pphi / kR * std::cos(0.2), pphi / kR * std::sin(0.2), 0, 0, 0, 0, 0, 0,
                         0.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        values[6 + i] = p->s1Vec->data[i];
        values[9 + i] = p->s2Vec->data[i];
    }
    const int mode = int(state.range(0));
    p->ignorflux = mode == 1 ? 1 : 0;
    auto rhs = mode == 2 ? VekSpinPrecHcapNumericalDerivative_Conserve : VekSpinPrecHcapNumericalDerivative;
    double dvalues[14];
    for (auto _ : state) {
        benchmark::DoNotOptimize(rhs(0.0, values, dvalues, p.get()));
        benchmark::DoNotOptimize(dvalues);
    }
}
BENCHMARK(BM_PrecessingRates)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2);

} // namespace
