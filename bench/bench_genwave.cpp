// Cost of one genwave call (100 Mpc, inclination 0.4, 4096 Hz) for the
// benchmark binaries of bench/roadCases.h: three of 60 solar masses from
// 20 Hz (equal masses without spins; q = 3 with chi1 = (0.4, 0, 0.3); q = 2
// with generic spins and e0 = 0.1), a long spin-aligned one (20 solar masses
// from 10 Hz) and the third from 10, 15 and 30 Hz, so that the growth of the
// cost with the length of the inspiral shows. In a build configured with
// EOB_COUNT_HAMILTONIAN each case also reports its Hamiltonian evaluations and
// the time per evaluation. For the third binary, the time of each driver
// step, read off the time stamps of the step lines in the log (millisecond
// resolution), is reported as counters in milliseconds.
#include <benchmark/benchmark.h>

#include "bench/evaluationCounters.h"
#include "bench/roadCases.h"
#include "driver/genwave.h"
#include "dynamics/pStopConditions.h"
#include "hamiltonian/pHamiltonian.h"
#include "myLog.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

using roadbench::Binary;

constexpr double kDistance = 100.0, kInclination = 0.4;

bool run(const Binary &b)
{
    double *hp = nullptr, *hc = nullptr, *epoch = nullptr;
    size_t *length = nullptr;
    genwave(&hp, &hc, &epoch, &length, b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], 0,
            b.fMin, b.e0, kDistance, kInclination, 0.0, 0.0, roadbench::kDeltaT);
    const bool ok = hp != nullptr;
    std::free(hp);
    std::free(hc);
    std::free(epoch);
    std::free(length);
    return ok;
}

void BM_Genwave(benchmark::State &state, const Binary &b)
{
    LOG_SetPrintDebugLogFlag(0);
#ifdef EOB_COUNT_HAMILTONIAN
    EOBResetHamiltonianEvaluations();
#endif
    for (auto _ : state) {
        set_h_rISCO(6.0);
        if (!run(b)) {
            state.SkipWithError("genwave failed");
            return;
        }
    }
    roadbench::reportEvaluations(state);
}

const int kRegistered = [] {
    for (const auto &b : roadbench::kCases)
        benchmark::RegisterBenchmark((std::string("BM_Genwave/") + b.name).c_str(), BM_Genwave, b)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    return 0;
}();

// Milliseconds of the local-time stamp "[YYYY-MM-DD hh:mm:ss mmmms]" since
// midnight.
double stampMs(const std::smatch &m)
{
    return ((std::stod(m[1]) * 60.0 + std::stod(m[2])) * 60.0 + std::stod(m[3])) * 1000.0 + std::stod(m[4]);
}

// Runs genwave with its log (level 5) in a temporary file and adds the time
// of each step to `ms`. A step runs from its line to the next step line; the
// fine integration of every pass (from its "tStepBack = " line) is counted
// apart. A repeated fine pass logs steps 6 and 7 again and raises the later
// numbers by 2; each step is keyed by its number in a run without
// repetition, so the passes add up in steps 5 to 7.
bool timeSteps(const Binary &b, std::map<std::string, double> &ms)
{
    char path[] = "/tmp/eobwave_bench_steps_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    LOG_SetPrintDebugLogFlag(5);
    const bool ok = run(b);
    LOG_SetPrintDebugLogFlag(0);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(fd);

    static const std::regex stamp(R"(\[\d+-\d+-\d+ (\d+):(\d+):(\d+) (\d+)ms\])");
    static const std::regex step(R"((?:Step|STEP) (\d+)_ (.*?)\s*\[)");
    int passes = 0;
    std::FILE *f = std::fopen(path, "r");
    std::string current;
    double start = 0.0;
    char line[4096];
    while (f && std::fgets(line, sizeof line, f)) {
        const std::string s(line);
        std::smatch t, m;
        if (!std::regex_search(s, t, stamp))
            continue;
        const bool isStep = std::regex_search(s, m, step);
        const bool isFinePass = s.find("tStepBack = ") != std::string::npos;
        const bool isEnd = s.find("Program END") != std::string::npos;
        if (!isStep && !isFinePass && !isEnd)
            continue;
        const double now = stampMs(t);
        if (!current.empty())
            ms[current] += now - start;
        current.clear();
        start = now;
        char key[160];
        if (isStep) {
            const std::string text = m[2].str();
            if (text.rfind("Get final J/L/spins", 0) == 0)
                ++passes;
            int number = std::stoi(m[1].str());
            if (number > 5)
                number -= 2 * (passes - 1);
            std::snprintf(key, sizeof key, "%02d %s", number, text.c_str());
            current = key;
        } else if (isFinePass) {
            current = "05 fine integration, every pass";
        }
    }
    if (f)
        std::fclose(f);
    std::remove(path);
    return ok;
}

void BM_GenwaveSteps(benchmark::State &state)
{
    const Binary &b = roadbench::kCases[2];
    std::map<std::string, double> ms;
    for (auto _ : state) {
        set_h_rISCO(6.0);
        if (!timeSteps(b, ms)) {
            state.SkipWithError("genwave failed");
            return;
        }
    }
    for (const auto &[name, total] : ms)
        state.counters[name.substr(0, 40)] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GenwaveSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
