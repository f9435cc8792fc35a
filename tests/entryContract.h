// The entries of the library (genwave, evolve, evolve_adaptive, evolve_SA,
// evolve_conserv) called from one compact record, and the contract every call
// must keep, whatever its input:
//  - success: finite samples, equal lengths, a negative epoch with the peak of
//    the rotation-invariant l = 2 power within one sample of t = 0 (the time
//    origin is the peak of |h22|^2 + |h21|^2 of the co-precessing modes);
//  - failure: a level-1 message, and the caller's pointers and records as the
//    caller left them;
//  - always: every tracked block the call made is released (or handed to the
//    caller), the process-wide settings are as they were.
// The record is read from raw bytes by `decode` (the fuzz target and the sweep
// share it): most bytes give values in ranges where a run is short (high
// masses, a start close to merger), and some give the values that break code
// (0, -0, NaN, infinities, denormals, 1e300, spin norms just above 1, mass
// ratios 100 and 100.0001, e0 just below 1, f_min far above the highest
// starting frequency, deltaT at and just beyond the Nyquist limit, deltaT so
// small that the output would not fit).
//
// Used by tests and the fuzz target only; it needs no test framework.
#ifndef EOBWAVE_TESTS_ENTRYCONTRACT_H
#define EOBWAVE_TESTS_ENTRYCONTRACT_H

#include "eobwave.h"
#include "myAllocInternal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace entry {

enum class Kind : uint8_t { Genwave, Evolve, EvolveAdaptive, EvolveSA, EvolveConserv };
constexpr int kKinds = 5;

inline const char *kindName(Kind k)
{
    static const char *names[kKinds] = {"genwave", "evolve", "evolve_adaptive", "evolve_SA", "evolve_conserv"};
    return names[int(k)];
}

// The settings genwave uses.
inline HyperParams defaultSettings()
{
    HyperParams hp;
    std::memset(&hp, 0, sizeof hp);
    hp.r0 = -1.0;
    hp.tStepBack = 200.0;
    return hp;
}

// Which pointer arguments are null.
enum NullArgument : unsigned {
    kNullSettings = 1u, // hp (drivers)
    kNullFirst = 2u,    // hplus / tVec
    kNullSecond = 4u,   // hcross / hlm
    kNullThird = 8u,    // outputs (evolve) / epoch (genwave)
    kNullFourth = 16u,  // length (genwave)
};

struct Call {
    Kind kind = Kind::Genwave;
    double m1 = 120.0, m2 = 80.0;
    double chi1[3] = {0.0, 0.0, 0.0}, chi2[3] = {0.0, 0.0, 0.0};
    int onlyL2 = 0;
    double fMin = 12.0, e0 = 0.0, distance = 100.0, inclination = 0.5, phi = 0.1, phic = 0.2;
    double deltaT = 1.0 / 4096.0;
    HyperParams hp = defaultSettings();
    int attachOnly = 0;
    unsigned nulls = 0;
    // Process-wide settings in force during the call.
    int version = 1;
    double rISCO = 6.0;
    double conserveTime = 1000.0;
};

enum class Outcome { Succeeded, FailedWithMessage, Broken };

struct Result {
    Outcome outcome = Outcome::Broken;
    std::string problem; // what broke the contract
    std::string log;     // the level-1 messages of the call
    // Every output value in a fixed order, for bitwise comparisons.
    std::vector<double> output;
};

// ---- Reading the record from bytes ----

class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : p_(data), n_(size) {}
    // The next byte, 0 once the input is used up.
    uint8_t byte()
    {
        if (n_ == 0)
            return 0;
        --n_;
        return *p_++;
    }
    // A number in [0, 1] from two bytes.
    double unit()
    {
        const unsigned hi = byte(), lo = byte();
        return double((hi << 8) | lo) / 65535.0;
    }

private:
    const uint8_t *p_;
    size_t n_;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

// The values that break code, for any real parameter.
constexpr double kBreaking[] = {0.0, -0.0, kNaN, kInf, -kInf, kDenormal, -kDenormal, 1e300, -1e300, -1.0, 1e-300};
constexpr int kNBreaking = int(sizeof kBreaking / sizeof kBreaking[0]);

// A selector byte at or above this value picks an edge value; below it, a
// value in the parameter's ordinary range.
constexpr uint8_t kEdge = 216;

inline double breaking(unsigned k)
{
    return kBreaking[k % kNBreaking];
}

// A real parameter: ordinary values in [lo, hi], or an edge value (the
// breaking ones and the parameter's own).
inline double real(Bytes &b, double lo, double hi, std::initializer_list<double> own = {})
{
    const uint8_t s = b.byte();
    const double u = b.unit();
    if (s < kEdge)
        return lo + (hi - lo) * u;
    const int nOwn = int(own.size());
    const int k = (s - kEdge) % (kNBreaking + nOwn);
    return k < kNBreaking ? kBreaking[k] : own.begin()[k - kNBreaking];
}

// Highest starting frequency of the drivers (Hz) for a total mass.
inline double highestStart(double mTotal)
{
    double f = 0.0;
    return VekEOBHighestInitialFreq(&f, mTotal) == 0 ? f : 10.0;
}

inline void spin(Bytes &b, double chi[3])
{
    const uint8_t s = b.byte();
    const double u[3] = {b.unit(), b.unit(), b.unit()};
    if (s < 120) { // aligned
        chi[0] = chi[1] = 0.0;
        chi[2] = 2.0 * u[2] - 1.0;
        return;
    }
    if (s < kEdge) { // precessing, norm at most 1
        double n = 0.0;
        for (int i = 0; i < 3; ++i) {
            chi[i] = 2.0 * u[i] - 1.0;
            n += chi[i] * chi[i];
        }
        n = std::sqrt(n);
        if (n > 1.0)
            for (int i = 0; i < 3; ++i)
                chi[i] /= n;
        return;
    }
    chi[0] = chi[1] = 0.0;
    chi[2] = 0.5;
    const double above = std::nextafter(1.0, 2.0);
    switch ((s - kEdge) % 8) {
    case 0: // norm exactly 1
        chi[0] = 0.6;
        chi[2] = 0.8;
        break;
    case 1: // norm one ulp above 1
        chi[2] = above;
        break;
    case 2: // norm just above 1 from its components
        chi[0] = 0.6;
        chi[1] = 0.0;
        chi[2] = 0.8000000000000002;
        break;
    case 3:
        chi[2] = -1.0;
        break;
    case 4:
        chi[2] = 1.0001;
        break;
    default:
        chi[(s - kEdge) % 3] = breaking(unsigned(u[0] * 65535.0));
        break;
    }
}

// Ordinary ranges keep a valid run short: total masses 120 to 300 solar
// masses starting at 0.7 to 1.6 times the highest starting frequency
// (separations of about 7.7 to 13 M), mass ratios up to 4, e0 up to 0.3.
inline Call decode(const uint8_t *data, size_t size)
{
    Bytes b(data, size);
    Call c;
    c.kind = Kind(b.byte() % kKinds);

    // Masses.
    const uint8_t ms = b.byte();
    const double mTotal = 120.0 + 180.0 * b.unit();
    const double q = 1.0 + 3.0 * b.unit();
    c.m2 = mTotal / (1.0 + q);
    c.m1 = q * c.m2;
    if (ms >= kEdge) {
        // The edge mass ratios keep the total mass.
        constexpr double ratios[] = {100.0, 100.0001, 500.0, 1.0};
        const unsigned k = (ms - kEdge) % 10;
        switch (k) {
        case 0:
        case 1:
        case 2:
        case 3:
            // m2 on a grid of 2^-20, so that 100 m2 is exact and m1 / m2 is 100.
            c.m2 = std::ldexp(std::round(std::ldexp(mTotal / (1.0 + ratios[k]), 20)), -20);
            c.m1 = ratios[k] * c.m2;
            break;
        default:
            (ms & 1 ? c.m1 : c.m2) = breaking(b.byte());
            break;
        }
    }
    if (ms & 1) // the lighter body first
        std::swap(c.m1, c.m2);

    spin(b, c.chi1);
    spin(b, c.chi2);
    // A precessing binary of mass ratio 100 or more takes minutes: the edge
    // ratios come with aligned spins.
    if (ms >= kEdge && (ms - kEdge) % 10 < 3)
        c.chi1[0] = c.chi1[1] = c.chi2[0] = c.chi2[1] = 0.0;
    c.onlyL2 = b.byte() & 1;

    const double fMax = highestStart(std::fabs(c.m1 + c.m2));
    c.fMin = real(b, 0.7 * fMax, 1.6 * fMax, {5.0 * fMax, 0.3 * fMax, 100.0 * fMax});
    const uint8_t circular = b.byte();
    c.e0 = real(b, 0.0, 0.3, {std::nextafter(1.0, 0.0), 1.0, 0.9, -1e-300});
    if (circular < 100 && c.e0 >= 0.0 && c.e0 <= 0.3)
        c.e0 = 0.0;
    c.distance = real(b, 1.0, 1e4);
    c.inclination = real(b, -7.0, 7.0);
    c.phi = real(b, -7.0, 7.0);
    c.phic = real(b, -7.0, 7.0);

    // Sampling: 1/1024 ... 1/16384 s, or an edge.
    const uint8_t ds = b.byte();
    c.deltaT = std::ldexp(1.0, -10 - (ds % 5));
    if (ds >= kEdge) {
        switch ((ds - kEdge) % 6) {
        case 0:
        case 1: { // exactly at the Nyquist limit of the (4,4) ringdown, and one ulp beyond
            double m1 = c.m1, m2 = c.m2;
            double s1[3] = {c.chi1[0], c.chi1[1], c.chi1[2]}, s2[3] = {c.chi2[0], c.chi2[1], c.chi2[2]};
            if (m2 > m1) {
                std::swap(m1, m2);
                for (int i = 0; i < 3; ++i)
                    std::swap(s1[i], s2[i]);
            }
            COMPLEX16 sigma(0.0, 0.0);
            COMPLEX16Vector v{1, &sigma};
            const int saved = int(g_ulPrintDebugLogFlag);
            LOG_SetPrintDebugLogFlag(0);
            const bool known = VekSimIMREOBGenerateQNMFreqV2Prec(&v, m1, m2, s1, s2, 4, 4, 1) == 0;
            LOG_SetPrintDebugLogFlag(uint64_t(saved));
            const double limit = known ? M_PI / sigma.real() : 0.05;
            c.deltaT = (ds - kEdge) % 6 == 0 ? limit : std::nextafter(limit, kInf);
            break;
        }
        case 2:
            c.deltaT = 1e-9; // the stores would not fit
            break;
        case 3:
            c.deltaT = 0.05;
            break;
        default:
            c.deltaT = breaking(b.byte());
            break;
        }
    }

    // Settings record.
    const uint8_t hs = b.byte();
    if (hs >= 150 && hs < 190) {
        constexpr double steps[] = {0.0, -1.0, 300.0, 1000.0, kNaN, kInf, -kInf, 1e300, 1e9, 1e5};
        c.hp.tStepBack = steps[hs % 10];
    } else if (hs >= 190 && hs < 220) {
        c.hp.useOverrides = 1;
        c.hp.KK = real(b, -1.0, 2.0);
        c.hp.dSO = real(b, -100.0, 100.0);
        c.hp.dSS = real(b, -10.0, 10.0);
        c.hp.Deltat22 = real(b, -20.0, 20.0);
    } else if (hs >= 220 && hs < 245) {
        c.hp.r0 = real(b, 6.0, 14.0, {1.5, 0.1});
        c.hp.pphi0 = real(b, 2.5, 4.5);
        c.hp.pr0 = real(b, -0.01, 0.01);
        c.hp.ptheta0 = real(b, -0.1, 0.1);
    } else if (hs >= 245) {
        c.hp.semiLatus = real(b, 8.0, 16.0);
        c.hp.semiLatusAux = real(b, -1.0, 1.0);
    }
    c.hp.flagZframe = b.byte() & 1;

    // Process-wide settings.
    const uint8_t vs = b.byte();
    if (vs >= 200) {
        constexpr int versions[] = {0, 2, 3, 4, -1, INT_MAX};
        c.version = versions[vs % 6];
    }
    const uint8_t rs = b.byte();
    if (rs >= 200) {
        constexpr double radii[] = {3.0, 0.0, -1.0, 2.5, 10.0, 20.0, kNaN, kInf, 1e300, 9007199254740992.0};
        c.rISCO = radii[rs % 10];
    }
    const uint8_t cs = b.byte();
    if (cs >= 200) {
        constexpr double times[] = {0.0, -1.0, kNaN, -kInf};
        c.conserveTime = times[cs % 4];
    }
    const uint8_t ns = b.byte();
    if (ns >= 240)
        c.nulls = 1u << ((ns - 240) % 5);
    c.attachOnly = (b.byte() % 4) == 0;
    return c;
}

// ---- Describing a record (exact, for a regression test) ----

inline std::string hex(double x)
{
    char buf[64];
    if (std::isnan(x))
        return std::signbit(x) ? "-kNaN" : "kNaN";
    if (std::isinf(x))
        return x > 0 ? "kInf" : "-kInf";
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

inline std::string describe(const Call &c)
{
    std::string s = std::string(kindName(c.kind)) + ": m1 " + hex(c.m1) + ", m2 " + hex(c.m2) + ", chi1 (" +
                    hex(c.chi1[0]) + ", " + hex(c.chi1[1]) + ", " + hex(c.chi1[2]) + "), chi2 (" + hex(c.chi2[0]) +
                    ", " + hex(c.chi2[1]) + ", " + hex(c.chi2[2]) + "), onlyL2 " + std::to_string(c.onlyL2) +
                    ", f_min " + hex(c.fMin) + ", e0 " + hex(c.e0) + ", distance " + hex(c.distance) +
                    ", inclination " + hex(c.inclination) + ", phi " + hex(c.phi) + ", phic " + hex(c.phic) +
                    ", deltaT " + hex(c.deltaT);
    const HyperParams &h = c.hp;
    s += "; hp {semiLatus " + hex(h.semiLatus) + ", semiLatusAux " + hex(h.semiLatusAux) + ", KK " + hex(h.KK) +
         ", dSO " + hex(h.dSO) + ", dSS " + hex(h.dSS) + ", Deltat22 " + hex(h.Deltat22) + ", useOverrides " +
         std::to_string(h.useOverrides) + ", flagZframe " + std::to_string(h.flagZframe) + ", r0 " + hex(h.r0) +
         ", pr0 " + hex(h.pr0) + ", pphi0 " + hex(h.pphi0) + ", ptheta0 " + hex(h.ptheta0) + ", tStepBack " +
         hex(h.tStepBack) + "}";
    s += "; attachOnly " + std::to_string(c.attachOnly) + ", nulls " + std::to_string(c.nulls) + ", version " +
         std::to_string(c.version) + ", rISCO " + hex(c.rISCO) + ", conserveTime " + hex(c.conserveTime);
    return s;
}

// ---- Capturing the messages of one call ----

// Standard error moved into an anonymous in-memory file for the call (no file
// is created anywhere), and put back afterwards.
class MessageCapture {
public:
    MessageCapture()
    {
        std::fflush(stderr);
        fd_ = memfd_create("entry-messages", 0);
        saved_ = dup(2);
        if (fd_ >= 0 && saved_ >= 0)
            dup2(fd_, 2);
    }
    ~MessageCapture()
    {
        finish();
        if (fd_ >= 0)
            close(fd_);
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    // Puts standard error back and returns what was written meanwhile.
    std::string finish()
    {
        if (saved_ < 0)
            return text_;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        if (fd_ >= 0) {
            const off_t n = lseek(fd_, 0, SEEK_END);
            if (n > 0) {
                text_.resize(size_t(n));
                if (pread(fd_, text_.data(), size_t(n), 0) != n)
                    text_.clear();
            }
        }
        return text_;
    }

private:
    int fd_ = -1, saved_ = -1;
    std::string text_;
};

// A failure message: a level-1 line (or the allocator's report of a failed
// request) other than the abort line of the run epilogue and the
// starting-frequency warning, which come with every failure (or with a
// success) and say nothing about the cause.
inline bool hasFailureMessage(const std::string &log)
{
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        const bool critical =
            line.find("CRITICAL") != std::string::npos || line.find("Failed to alloc memory") != std::string::npos;
        if (critical && line.find("Program abort at step") == std::string::npos &&
            line.find("Initial frequency is too high") == std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

// ---- Checks of the outputs ----

inline bool finite(const double *x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

inline void append(std::vector<double> &out, const double *x, size_t n)
{
    out.insert(out.end(), x, x + n);
}

// The observer-frame modes l = 2 ... 5 and the dynamics of an evolve run,
// with the peak of the l = 2 power at t = 0.
inline std::string checkEvolveOutputs(const REAL8TimeSeries *hp, const REAL8TimeSeries *hc,
                                      const SEOBCoreOutputs *o, double deltaT, std::vector<double> &out)
{
    if (!hp || !hc || !hp->data || !hc->data)
        return "success without both polarisations";
    const UINT4 n = hp->data->length;
    if (n == 0 || hc->data->length != n)
        return "polarisations of lengths " + std::to_string(n) + " and " + std::to_string(hc->data->length);
    if (hp->deltaT != deltaT || hc->deltaT != deltaT || hp->epoch != hc->epoch)
        return "polarisations with a different step or epoch";
    if (!(hp->epoch < 0.0))
        return "epoch " + hex(hp->epoch) + " is not negative";
    if (!finite(hp->data->data, n) || !finite(hc->data->data, n))
        return "non-finite polarisations";
    if (!o->hIlm || !o->dynamics || !o->dynamics->array)
        return "success without the modes or the dynamics";
    out.push_back(hp->epoch);
    append(out, hp->data->data, n);
    append(out, hc->data->data, n);
    std::vector<double> power(n, 0.0);
    for (int l = 2; l <= 5; ++l)
        for (int m = -l; m <= l; ++m) {
            const COMPLEX16TimeSeries *h = VekSphHarmTimeSeriesGetMode(o->hIlm, l, m);
            if (!h || !h->data || h->data->length != n)
                return "mode (" + std::to_string(l) + "," + std::to_string(m) + ") missing or of another length";
            const double *re = reinterpret_cast<const double *>(h->data->data);
            if (!finite(re, 2 * size_t(n)))
                return "non-finite mode (" + std::to_string(l) + "," + std::to_string(m) + ")";
            append(out, re, 2 * size_t(n));
            if (l == 2)
                for (UINT4 k = 0; k < n; ++k)
                    power[k] += std::norm(h->data->data[k]);
        }
    size_t peak = 0;
    for (size_t k = 1; k < n; ++k)
        if (power[k] > power[peak])
            peak = k;
    const double tPeak = hp->epoch + double(peak) * deltaT;
    if (!(std::fabs(tPeak) <= deltaT))
        return "the l = 2 power peaks at t = " + hex(tPeak) + " s, not within a sample of 0";
    const REAL8Array *d = o->dynamics->array;
    if (!finite(d->data, d->size))
        return "non-finite dynamics";
    append(out, d->data, d->size);
    return "";
}

// The joined time vector and the co-precessing modes of evolve_SA.
inline std::string checkAlignedOutputs(const REAL8Vector *t, SphHarmListCAmpPhaseSequence *hlm,
                                       std::vector<double> &out)
{
    if (!t || !hlm || !t->data)
        return "success without the time vector or the modes";
    const UINT4 n = t->length;
    if (n < 2 || !finite(t->data, n))
        return "time vector of " + std::to_string(n) + " samples, or not finite";
    for (UINT4 i = 1; i < n; ++i)
        if (!(t->data[i] > t->data[i - 1]))
            return "time vector not increasing at sample " + std::to_string(i);
    append(out, t->data, n);
    constexpr int modes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
    for (const auto &lm : modes) {
        const SphHarmListCAmpPhaseSequence *node = SphHarmListCAmpPhaseSequence_GetMode(hlm, lm[0], lm[1]);
        const std::string name = "mode (" + std::to_string(lm[0]) + "," + std::to_string(lm[1]) + ")";
        if (!node || !node->sequence)
            return name + " missing";
        const CAmpPhaseSequence *s = node->sequence;
        for (const REAL8Vector *v : {s->xdata, s->camp_real, s->camp_imag, s->phase}) {
            if (!v || v->length != n)
                return name + " of another length than the time vector";
            if (!finite(v->data, n))
                return name + " not finite";
            append(out, v->data, n);
        }
    }
    return "";
}

// The process-wide settings an entry may read.
struct Settings {
    int version, inputDebug, debug, conserveFlag;
    double rISCO, conserveTime;
    uint64_t verbosity, logPlace;

    static Settings now()
    {
        return {get_VersionFlag(), get_InputDebugFlag(), get_DebugFlag(), get_ConserveFlag(), get_h_rISCO(),
                get_ConserveTime(), g_ulPrintDebugLogFlag, g_ulPrintLogPlaceFlag};
    }
    bool operator==(const Settings &o) const
    {
        auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        return version == o.version && inputDebug == o.inputDebug && debug == o.debug &&
               conserveFlag == o.conserveFlag && same(rISCO, o.rISCO) && same(conserveTime, o.conserveTime) &&
               verbosity == o.verbosity && logPlace == o.logPlace;
    }
};

// Runs one call with its process-wide settings and checks the contract; the
// messages up to the given level are kept in the result. The host's settings
// are put back afterwards.
inline Result run(const Call &c, unsigned verbosity = 1)
{
    const Settings host = Settings::now();
    LOG_SetPrintDebugLogFlag(0);
    set_VersionFlag(c.version);
    set_h_rISCO(c.rISCO); // a non-finite radius is refused and the old one kept
    set_ConserveFlag(get_ConserveFlag(), c.conserveTime);
    LOG_SetPrintDebugLogFlag(verbosity);
    const Settings before = Settings::now();

    Result r;
    int status = 0;
    bool failed = false;
    std::string problem;
    const uint64_t mark = myAllocMark();
    HyperParams hp = c.hp;
    HyperParams *hpArg = (c.nulls & kNullSettings) ? nullptr : &hp;
    {
        MessageCapture capture;
        switch (c.kind) {
        case Kind::Genwave: {
            // Sentinels: a failed call must leave every pointer as it was.
            double sentinel = 0.0;
            size_t sentinelLength = 0;
            double *hpOut = &sentinel, *hcOut = &sentinel, *epoch = &sentinel;
            size_t *length = &sentinelLength;
            genwave((c.nulls & kNullFirst) ? nullptr : &hpOut, (c.nulls & kNullSecond) ? nullptr : &hcOut,
                    (c.nulls & kNullThird) ? nullptr : &epoch, (c.nulls & kNullFourth) ? nullptr : &length, c.m1,
                    c.m2, c.chi1[0], c.chi1[1], c.chi1[2], c.chi2[0], c.chi2[1], c.chi2[2], c.onlyL2, c.fMin, c.e0,
                    c.distance, c.inclination, c.phi, c.phic, c.deltaT);
            const int written = (hpOut != &sentinel) + (hcOut != &sentinel) + (epoch != &sentinel) +
                                (length != &sentinelLength);
            if (written == 0) {
                failed = true;
            } else if (written != 4 || !hpOut || !hcOut || !epoch || !length) {
                problem = "genwave wrote " + std::to_string(written) + " of its four pointers";
            } else {
                const size_t n = *length;
                if (n == 0)
                    problem = "genwave succeeded with no samples";
                else if (!finite(hpOut, n) || !finite(hcOut, n))
                    problem = "genwave succeeded with non-finite samples";
                else if (!(*epoch < 0.0) || !(-*epoch <= double(n - 1) * c.deltaT))
                    problem = "genwave's epoch " + hex(*epoch) + " does not put t = 0 inside the " +
                              std::to_string(n) + " samples";
                r.output.push_back(*epoch);
                r.output.push_back(double(n));
                append(r.output, hpOut, n);
                append(r.output, hcOut, n);
            }
            if (hpOut != &sentinel)
                std::free(hpOut);
            if (hcOut != &sentinel)
                std::free(hcOut);
            if (epoch != &sentinel)
                std::free(epoch);
            if (length != &sentinelLength)
                std::free(length);
            status = failed ? -1 : 0;
            break;
        }
        case Kind::Evolve:
        case Kind::EvolveAdaptive: {
            REAL8TimeSeries sentinel{};
            REAL8TimeSeries *hplus = &sentinel, *hcross = &sentinel;
            SEOBCoreOutputs *outputs = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
            const auto driver = c.kind == Kind::Evolve ? evolve : evolve_adaptive;
            status = driver(c.m1, c.m2, c.chi1[0], c.chi1[1], c.chi1[2], c.chi2[0], c.chi2[1], c.chi2[2], c.onlyL2,
                            hpArg, (c.nulls & kNullFirst) ? nullptr : &hplus,
                            (c.nulls & kNullSecond) ? nullptr : &hcross,
                            (c.nulls & kNullThird) ? nullptr : outputs, c.phi, c.distance, c.e0, c.fMin, c.deltaT,
                            c.inclination);
            if (status == 0) {
                problem = checkEvolveOutputs(hplus == &sentinel ? nullptr : hplus,
                                             hcross == &sentinel ? nullptr : hcross, outputs, c.deltaT, r.output);
            } else if (status == -1) {
                failed = true;
                if (hplus != &sentinel || hcross != &sentinel || outputs->hIlm || outputs->dynamics ||
                    outputs->auxVector)
                    problem = "a failed run changed the caller's pointers or outputs";
            } else {
                problem = "status " + std::to_string(status);
            }
            if (hplus != &sentinel)
                DestroyREAL8TimeSeries(hplus);
            if (hcross != &sentinel)
                DestroyREAL8TimeSeries(hcross);
            DestroySEOBCoreOutputs(outputs);
            break;
        }
        case Kind::EvolveSA: {
            REAL8Vector sentinelT{};
            SphHarmListCAmpPhaseSequence sentinelH{};
            REAL8Vector *tVec = &sentinelT;
            SphHarmListCAmpPhaseSequence *hlm = &sentinelH;
            status = evolve_SA(c.m1, c.m2, c.chi1[2], c.chi2[2], c.e0, c.fMin, c.deltaT, hpArg,
                               (c.nulls & kNullFirst) ? nullptr : &tVec, (c.nulls & kNullSecond) ? nullptr : &hlm,
                               c.attachOnly);
            if (status == 0) {
                problem = checkAlignedOutputs(tVec == &sentinelT ? nullptr : tVec,
                                              hlm == &sentinelH ? nullptr : hlm, r.output);
            } else if (status == -1) {
                failed = true;
                if (tVec != &sentinelT || hlm != &sentinelH)
                    problem = "a failed run changed the caller's pointers";
            } else {
                problem = "status " + std::to_string(status);
            }
            if (tVec != &sentinelT)
                DestroyREAL8Vector(tVec);
            if (hlm != &sentinelH)
                DestroySphHarmListCAmpPhaseSequence(hlm);
            break;
        }
        case Kind::EvolveConserv: {
            status = evolve_conserv(c.m1, c.m2, c.chi1[0], c.chi1[1], c.chi1[2], c.chi2[0], c.chi2[1], c.chi2[2],
                                    hpArg, nullptr, c.phi, c.distance, c.e0, c.fMin, c.deltaT);
            failed = true;
            if (status != -1)
                problem = "evolve_conserv returned " + std::to_string(status);
            break;
        }
        }
        r.log = capture.finish();
    }
    if (problem.empty() && c.nulls == 0 && c.kind != Kind::Genwave && hp.flagZframe != 0)
        problem = "flagZframe of the settings was not set to 0";
    if (problem.empty() && failed && !hasFailureMessage(r.log))
        problem = "failed without a message";
    if (problem.empty() && !(Settings::now() == before))
        problem = "the process-wide settings changed";
    const uint64_t left = myAllocLiveSince(mark);
    if (problem.empty() && left != 0)
        problem = std::to_string(left) + " tracked blocks left alive";
    if (left != 0) {
        MessageCapture quiet;
        CheckMemoryLeakSince(mark);
    }

    LOG_SetPrintDebugLogFlag(0);
    set_VersionFlag(host.version);
    set_h_rISCO(host.rISCO);
    set_ConserveFlag(host.conserveFlag, host.conserveTime);
    set_DebugFlag(host.debug);
    set_InputDebugFlag(host.inputDebug);
    LOG_SetPrintDebugLogFlag(host.verbosity);

    r.problem = problem;
    r.outcome = !problem.empty() ? Outcome::Broken : failed ? Outcome::FailedWithMessage : Outcome::Succeeded;
    return r;
}

} // namespace entry

#endif
