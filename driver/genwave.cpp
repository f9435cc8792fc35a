// The one-call entry: runs the precessing driver with default settings, fixes
// the polarisation angle at the peak of the observer-frame (2,2) mode and
// hands h+, hx, the epoch and the length back in plain heap buffers.
#include "genwave.h"

#include "../support/logMacros.h"
#include "../support/myAlloc.h"
#include "../support/myAllocInternal.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"
#include "pDriverInternal.h"
#include "pEvolve.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>

using namespace eob::driver;

namespace {

// Index of the first largest of n amplitudes |h(i)| (a later sample must be
// strictly larger to replace it).
UINT4 find_exact_amp_peak(const COMPLEX16 *h, UINT4 n)
{
    UINT4 k = 0;
    double best = std::abs(h[0]);
    for (UINT4 i = 1; i < n; ++i) {
        const double a = std::abs(h[i]);
        if (a > best) {
            k = i;
            best = a;
        }
    }
    return k;
}

// Turns every sample by the one angle that makes atan2(-h+, hx) at sample k
// equal to phic: the complex sample hx - i h+ is multiplied by e^{i d}.
void apply_phic_on_hpc(double *hp, double *hc, UINT4 n, UINT4 k, double phic)
{
    const double phiK = std::atan2(-hp[k], hc[k]);
    const double d = phic - phiK;
    const double c = std::cos(d), s = std::sin(d);
    for (UINT4 i = 0; i < n; ++i) {
        const double p = hp[i], x = hc[i];
        hp[i] = c * p - s * x;
        hc[i] = s * p + c * x;
    }
}

// What evolve hands back, released when the scope is left.
struct DriverOutputs {
    REAL8TimeSeries *hplus = nullptr;
    REAL8TimeSeries *hcross = nullptr;
    SEOBCoreOutputs *outputs = nullptr;
    DriverOutputs() = default;
    DriverOutputs(const DriverOutputs &) = delete;
    DriverOutputs &operator=(const DriverOutputs &) = delete;
    ~DriverOutputs()
    {
        DestroyREAL8TimeSeries(hplus);
        DestroyREAL8TimeSeries(hcross);
        if (outputs)
            DestroySEOBCoreOutputs(outputs);
    }
};

// The four host buffers, all allocated or none.
struct HostBuffers {
    double *hplus = nullptr;
    double *hcross = nullptr;
    double *epoch = nullptr;
    size_t *length = nullptr;

    bool allocate(size_t n)
    {
        hplus = static_cast<double *>(std::malloc(n * sizeof(double)));
        hcross = static_cast<double *>(std::malloc(n * sizeof(double)));
        epoch = static_cast<double *>(std::malloc(sizeof(double)));
        length = static_cast<size_t *>(std::malloc(sizeof(size_t)));
        if (hplus && hcross && epoch && length)
            return true;
        release();
        return false;
    }
    void release()
    {
        std::free(hplus);
        std::free(hcross);
        std::free(epoch);
        std::free(length);
        hplus = hcross = epoch = nullptr;
        length = nullptr;
    }
};

// The entry's work between the input checks and the sweep.
void generate(double **hplusOut, double **hcrossOut, double **epochOut, size_t **lengthOut, double m1, double m2,
              double chi1x, double chi1y, double chi1z, double chi2x, double chi2y, double chi2z, int onlyL2,
              double f_min, double e0, double distance, double inclination, double phi, double phic, double deltaT)
{
    HyperParams settings;
    std::memset(&settings, 0, sizeof settings);
    settings.useOverrides = 0;
    settings.r0 = -1.0;
    settings.pr0 = settings.pphi0 = settings.ptheta0 = 0.0;
    settings.tStepBack = 200.0;

    DriverOutputs out;
    out.outputs = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
    if (!out.outputs) {
        LOG_CRIT("genwave: the outputs record cannot be allocated.");
        return;
    }
    // The driver takes phi, distance, e0, f_min, deltaT, inclination in this order; the entry lock is held.
    if (runPrecessing(false, m1, m2, chi1x, chi1y, chi1z, chi2x, chi2y, chi2z, onlyL2, &settings, &out.hplus,
                      &out.hcross, out.outputs, phi, distance, e0, f_min, deltaT, inclination) != 0)
        return;

    const COMPLEX16TimeSeries *h22 = VekSphHarmTimeSeriesGetMode(out.outputs->hIlm, 2, 2);
    if (!h22 || !h22->data) {
        LOG_CRIT("genwave: the run handed back no observer-frame (2,2) mode.");
        return;
    }
    const UINT4 n = out.hplus->data->length;
    if (n == 0 || out.hcross->data->length != n || h22->data->length != n) {
        LOG_CRIT("genwave: the run handed back %u samples of h+, %u of hx and %u of the (2,2) mode; equal, non-zero "
                 "lengths are needed.",
                 n, out.hcross->data->length, h22->data->length);
        return;
    }
    double *hp = out.hplus->data->data, *hc = out.hcross->data->data;
    apply_phic_on_hpc(hp, hc, n, find_exact_amp_peak(h22->data->data, n), phic);
    if (!allFinite("genwave: h+", hp, n) || !allFinite("genwave: hx", hc, n))
        return;

    HostBuffers host;
    if (!host.allocate(n)) {
        LOG_CRIT("genwave: the host buffers of %u samples cannot be allocated.", n);
        return;
    }
    std::memcpy(host.hplus, hp, n * sizeof(double));
    std::memcpy(host.hcross, hc, n * sizeof(double));
    *host.epoch = out.hplus->epoch;
    *host.length = n;
    *hplusOut = host.hplus;
    *hcrossOut = host.hcross;
    *epochOut = host.epoch;
    *lengthOut = host.length;
}

} // namespace

EOB_EXPORT void genwave(double **hplus, double **hcross, double **epoch, size_t **length, double m1, double m2,
                        double chi1x, double chi1y, double chi1z, double chi2x, double chi2y, double chi2z, int onlyL2,
                        double f_min, double e0, double distance, double inclination, double phi, double phic,
                        double deltaT)
{
    const EntryLock lock;
    if (const char *missing = firstNull({{"hplus", hplus}, {"hcross", hcross}, {"epoch", epoch}, {"length", length}})) {
        LOG_CRIT("genwave: %s is null; the entry needs all four output pointers.", missing);
        return;
    }
    const double chi1[3] = {chi1x, chi1y, chi1z}, chi2[3] = {chi2x, chi2y, chi2z};
    if (!checkFinite("phic", phic) ||
        !checkPrecessingInputs(m1, m2, chi1, chi2, f_min, deltaT, distance, e0, inclination, phi))
        return;

    // Only what this call allocates is swept: library objects the host made
    // earlier stay alive.
    const uint64_t mark = myAllocMark();
    generate(hplus, hcross, epoch, length, m1, m2, chi1x, chi1y, chi1z, chi2x, chi2y, chi2z, onlyL2, f_min, e0,
             distance, inclination, phi, phic, deltaT);
    CheckMemoryLeakSince(mark);
}
