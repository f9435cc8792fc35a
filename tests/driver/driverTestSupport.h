// Shared helpers of the driver tests: binaries, calls of genwave and evolve
// with their outputs copied into plain vectors, and captured messages.
#ifndef EOBWAVE_TESTS_DRIVERTESTSUPPORT_H
#define EOBWAVE_TESTS_DRIVERTESTSUPPORT_H

#include <gtest/gtest.h>

#include "entryContract.h"

#include "driver/genwave.h"
#include "driver/pEvolve.h"
#include "myAlloc.h"
#include "myLog.h"
#include "myUtils.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace drvtest {

using Vec3 = std::array<double, 3>;

constexpr double kMsunSeconds = 4.92549095e-6;
constexpr double kDeltaT = 1.0 / 4096.0;

struct Binary {
    const char *name;
    double m1, m2;
    Vec3 chi1, chi2;
    double e0, fMin;
};

inline void PrintTo(const Binary &b, std::ostream *os)
{
    *os << b.name;
}

// Slow binaries (long inspirals) run only when EOB_SLOW_TESTS is set to a
// non-empty value other than 0.
inline bool slowTestsEnabled()
{
    const char *v = std::getenv("EOB_SLOW_TESTS");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Runs f with the library's messages at the given verbosity and returns what
// it wrote to standard error.
inline std::string captureMessages(unsigned verbosity, const std::function<void()> &f)
{
    LOG_SetPrintDebugLogFlag(verbosity);
    testing::internal::CaptureStderr();
    f();
    std::string s = testing::internal::GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    return s;
}

inline bool contains(const std::string &haystack, const std::string &needle)
{
    return haystack.find(needle) != std::string::npos;
}

// The observation of one genwave call.
struct Observation {
    double distance = 100.0, inclination = 0.7, phi = 0.3, phic = 0.4, deltaT = kDeltaT;
    int onlyL2 = 0;
};

struct Waveform {
    bool ok = false;
    std::vector<double> hp, hc;
    double epoch = 0.0;
    size_t n = 0;
};

// genwave with the four outputs copied and released.
inline Waveform callGenwave(const Binary &b, const Observation &o)
{
    double *hp = nullptr, *hc = nullptr, *epoch = nullptr;
    size_t *length = nullptr;
    genwave(&hp, &hc, &epoch, &length, b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2],
            o.onlyL2, b.fMin, b.e0, o.distance, o.inclination, o.phi, o.phic, o.deltaT);
    Waveform w;
    w.ok = hp && hc && epoch && length;
    if (w.ok) {
        w.n = *length;
        w.epoch = *epoch;
        w.hp.assign(hp, hp + w.n);
        w.hc.assign(hc, hc + w.n);
    }
    std::free(hp);
    std::free(hc);
    std::free(epoch);
    std::free(length);
    return w;
}

// The settings genwave hands to the driver.
using entry::defaultSettings;

// One evolve (or evolve_adaptive) run that owns its outputs.
struct EvolveRun {
    int status = -1;
    HyperParams hp = defaultSettings();
    REAL8TimeSeries *hplus = nullptr, *hcross = nullptr;
    SEOBCoreOutputs *outputs = nullptr;

    EvolveRun(const Binary &b, const Observation &o, bool adaptive = false)
    {
        outputs = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
        const auto driver = adaptive ? evolve_adaptive : evolve;
        status = driver(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], o.onlyL2, &hp,
                        &hplus, &hcross, outputs, o.phi, o.distance, b.e0, b.fMin, o.deltaT, o.inclination);
    }
    EvolveRun(const EvolveRun &) = delete;
    EvolveRun &operator=(const EvolveRun &) = delete;
    ~EvolveRun()
    {
        DestroyREAL8TimeSeries(hplus);
        DestroyREAL8TimeSeries(hcross);
        DestroySEOBCoreOutputs(outputs);
    }

    const COMPLEX16TimeSeries *mode(int l, int m) const { return VekSphHarmTimeSeriesGetMode(outputs->hIlm, l, m); }
};

// First index of the largest value.
inline size_t firstMax(const std::vector<double> &v)
{
    size_t k = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] > v[k])
            k = i;
    return k;
}

// Sum over m of |h_2m|^2 of an observer-frame mode list, per sample: the
// rotation leaves it equal to twice |h22|^2 + |h21|^2 of the co-precessing
// modes, whose peak is the time origin.
inline std::vector<double> l2Power(const EvolveRun &run)
{
    const UINT4 n = run.hplus->data->length;
    std::vector<double> p(n, 0.0);
    for (int m = -2; m <= 2; ++m) {
        const COMPLEX16TimeSeries *h = run.mode(2, m);
        for (UINT4 k = 0; k < n; ++k)
            p[k] += std::norm(h->data->data[k]);
    }
    return p;
}

} // namespace drvtest

#endif
