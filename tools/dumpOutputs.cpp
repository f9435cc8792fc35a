// Writes the outputs of the benchmark binaries in hexadecimal floating point
// (%a) so that two builds can be compared bit for bit: every row of every
// sample of the extended coarse and fine dynamics (CASE.txt) and, in a
// library with the drivers, the epoch and every sample of h+ and hx of
// genwave at 100 Mpc, inclination 0.4, 4096 Hz (CASE.genwave.txt).
//
//   dumpOutputs OUTDIR [--road | --genwave] [CASE ...]
//
// All cases when none is named; --road or --genwave writes only that output.
#include "bench/roadCases.h"

#if __has_include("driver/genwave.h")
#include "driver/genwave.h"
#define EOB_DUMP_GENWAVE 1
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void dumpDynamics(std::FILE *f, const char *stage, const SEOBdynamics *d)
{
    const size_t n = d->length;
    std::fprintf(f, "%s %zu\n", stage, n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t row = 0; row < SEOB_DYNAMICS_ROWS; ++row)
            std::fprintf(f, row ? " %a" : "%a", d->array->data[row * n + i]);
        std::fputc('\n', f);
    }
}

#ifdef EOB_DUMP_GENWAVE
bool dumpGenwave(const roadbench::Binary &b, const std::string &dir)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string path = dir + "/" + b.name + ".genwave.txt";
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    set_h_rISCO(6.0);
    double *hp = nullptr, *hc = nullptr, *epoch = nullptr;
    size_t *length = nullptr;
    genwave(&hp, &hc, &epoch, &length, b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], 0,
            b.fMin, b.e0, 100.0, 0.4, 0.0, 0.0, roadbench::kDeltaT);
    const bool ok = hp != nullptr;
    if (ok) {
        std::fprintf(f, "genwave %zu %a\n", *length, *epoch);
        for (size_t i = 0; i < *length; ++i)
            std::fprintf(f, "%a %a\n", hp[i], hc[i]);
    } else {
        std::fprintf(f, "genwave failed\n");
    }
    std::free(hp);
    std::free(hc);
    std::free(epoch);
    std::free(length);
    std::fclose(f);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%-16s genwave %s %.2f s\n", b.name, ok ? "ok" : "FAILED", s);
    return ok;
}
#endif

bool dumpCase(const roadbench::Binary &b, const std::string &dir)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string path = dir + "/" + b.name + ".txt";
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    bool ok;
    {
        roadbench::Road road;
        ok = roadbench::runRoad(b, road);
        if (ok) {
            dumpDynamics(f, "coarse", road.coarse);
            dumpDynamics(f, "fine", road.fine);
        } else {
            std::fprintf(f, "road failed\n");
        }
    }
    std::fclose(f);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%-16s %s %.2f s\n", b.name, ok ? "ok" : "FAILED", s);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [--road | --genwave] [CASE ...]\n", argv[0]);
        return 2;
    }
    int first = 2;
    bool road = true, wave = true;
    if (argc > 2 && std::strcmp(argv[2], "--road") == 0) {
        wave = false;
        ++first;
    } else if (argc > 2 && std::strcmp(argv[2], "--genwave") == 0) {
        road = false;
        ++first;
    }
    int failures = 0, matched = 0;
    for (const auto &b : roadbench::kCases) {
        bool wanted = argc == first;
        for (int k = first; k < argc; ++k)
            wanted = wanted || std::strcmp(argv[k], b.name) == 0;
        if (!wanted)
            continue;
        ++matched;
        if (road)
            failures += dumpCase(b, argv[1]) ? 0 : 1;
#ifdef EOB_DUMP_GENWAVE
        if (wave)
            failures += dumpGenwave(b, argv[1]) ? 0 : 1;
#else
        (void)wave;
#endif
    }
    if (matched == 0) {
        std::fprintf(stderr, "no such case\n");
        return 2;
    }
    return failures ? 1 : 0;
}
