// eobwave: the command-line host of the library. Generates h+ and hx of one
// binary black hole with genwave and writes them as three columns (t in s,
// h+, hx) with a header line, to a file or to standard output; a short summary
// goes to standard error.
//
// Exit status: 0 success, 1 the run failed (or the output could not be
// written), 2 a bad command line.
#include <eobwave.h>

#include "extGetopt.h"

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

// Every parameter of genwave with its default: a typical precessing,
// eccentric binary.
struct Settings {
    double m1 = 36.0, m2 = 29.0;
    double chi1[3] = {0.3, 0.0, 0.3};
    double chi2[3] = {0.0, -0.3, 0.25};
    double e0 = 0.1;
    double fMin = 20.0;
    double distance = 100.0;
    double inclination = 0.4;
    double phi = 0.0;
    double phic = 0.0;
    double deltaT = 1.0 / 4096.0;
    int onlyL2 = 0;
    int verbose = 0;
    // Null selects standard output. Otherwise it points into argv, which lives until main returns,
    // so nothing is copied or freed.
    const char *out = nullptr;
};

// The codes start at 256, above the range of a character, so none can equal the ':' or '?' that
// getopt returns for a missing value or an unknown option.
enum OptionCode {
    kM1 = 256,
    kM2,
    kChi1x,
    kChi1y,
    kChi1z,
    kChi2x,
    kChi2y,
    kChi2z,
    kE0,
    kFMin,
    kDistance,
    kInclination,
    kPhi,
    kPhic,
    kDeltaT,
    kSampleRate,
    kOnlyL2,
    kOut,
    kVerbose,
    kHelp
};

// With a null flag pointer getopt returns the code in the last column. The row of nulls must stay
// last: both getopt and optionName stop at it.
const struct option kOptions[] = {
    {"m1", required_argument, nullptr, kM1},
    {"m2", required_argument, nullptr, kM2},
    {"chi1x", required_argument, nullptr, kChi1x},
    {"chi1y", required_argument, nullptr, kChi1y},
    {"chi1z", required_argument, nullptr, kChi1z},
    {"chi2x", required_argument, nullptr, kChi2x},
    {"chi2y", required_argument, nullptr, kChi2y},
    {"chi2z", required_argument, nullptr, kChi2z},
    {"e0", required_argument, nullptr, kE0},
    {"f-min", required_argument, nullptr, kFMin},
    {"distance", required_argument, nullptr, kDistance},
    {"inclination", required_argument, nullptr, kInclination},
    {"phi", required_argument, nullptr, kPhi},
    {"phic", required_argument, nullptr, kPhic},
    {"delta-t", required_argument, nullptr, kDeltaT},
    {"sample-rate", required_argument, nullptr, kSampleRate},
    {"only-l2", no_argument, nullptr, kOnlyL2},
    {"out", required_argument, nullptr, kOut},
    {"verbose", required_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// The arguments after the format follow the order of its conversions, so a new line with a default
// needs its value at the same place. The sampling interval fills two of them: 1/4096 prints as
// 0.000244141 and as 4096 Hz.
void printHelp(const Settings &d)
{
    std::printf(
        "Usage: eobwave [options]\n"
        "Writes h+ and hx of a coalescing binary black hole (effective-one-body model with precessing spins and\n"
        "eccentric orbits) as three columns: t [s] (0 at the peak of the (2,2) and (2,1) modes), h+, hx.\n"
        "\n"
        "  --m1 M            mass of the first body [solar masses] (default %g)\n"
        "  --m2 M            mass of the second body [solar masses] (default %g)\n"
        "  --chi1x X         dimensionless spin of the first body, x (default %g)\n"
        "  --chi1y Y         ... y (default %g)\n"
        "  --chi1z Z         ... z, along the initial orbital angular momentum (default %g)\n"
        "  --chi2x X         dimensionless spin of the second body, x (default %g)\n"
        "  --chi2y Y         ... y (default %g)\n"
        "  --chi2z Z         ... z (default %g)\n"
        "  --e0 E            initial eccentricity, in [0, 1) (default %g)\n"
        "  --f-min F         starting gravitational-wave frequency [Hz] (default %g)\n"
        "  --distance D      luminosity distance [Mpc] (default %g)\n"
        "  --inclination I   inclination of the orbital angular momentum to the line of sight [rad] (default %g)\n"
        "  --phi P           reference azimuth of the observer [rad] (default %g)\n"
        "  --phic P          polarisation angle atan2(-h+, hx) at the peak of |h22| [rad] (default %g)\n"
        "  --delta-t T       sampling interval [s] (default %g, i.e. %g Hz)\n"
        "  --sample-rate R   sampling rate [Hz], instead of --delta-t\n"
        "  --only-l2         keep only the l = 2 modes in h+ and hx (default: all modes up to l = 5)\n"
        "  --out FILE        write the table to FILE (default: standard output)\n"
        "  --verbose N       library log level, 0 (silent) to 5 (debug) (default %d)\n"
        "  --help            print this help and exit\n"
        "\n"
        "Exit status: 0 success, 1 the run failed, 2 a bad command line.\n",
        d.m1, d.m2, d.chi1[0], d.chi1[1], d.chi1[2], d.chi2[0], d.chi2[1], d.chi2[2], d.e0, d.fMin, d.distance,
        d.inclination, d.phi, d.phic, d.deltaT, 1.0 / d.deltaT, d.verbose);
}

// Does not return, so the checks below can call it and carry on without an else branch.
[[noreturn]] void usageError(const char *option, const char *value, const char *why)
{
    std::fprintf(stderr, "eobwave: --%s %s: %s (see --help)\n", option, value, why);
    std::exit(kExitUsage);
}

// A whole argument read as a finite number, or a usage error.
double number(const char *option, const char *text)
{
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // be mistaken for a failure of this call.
    errno = 0;
    const double v = std::strtod(text, &end);
    // Four separate refusals: no digits at all (an empty value), trailing characters ("20Hz"), a
    // magnitude out of range ("1e999"), and "inf" or "nan", which strtod itself accepts without an
    // error.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        usageError(option, text, "not a finite number");
    return v;
}

double positive(const char *option, const char *text)
{
    const double v = number(option, text);
    // Zero is refused too, which keeps the division 1 / rate for --sample-rate away from a zero
    // divisor.
    if (!(v > 0.0))
        usageError(option, text, "must be positive");
    return v;
}

double spinComponent(const char *option, const char *text)
{
    const double v = number(option, text);
    if (std::fabs(v) > 1.0)
        usageError(option, text, "a spin component must lie in [-1, 1]");
    return v;
}

// Maps a code back to the full option name, so that messages name the option in full even if the
// user shortened it. The codes of getopt's own errors are not in the table and give "?", which
// their branches in parse do not print.
const char *optionName(int code)
{
    for (const struct option *o = kOptions; o->name; ++o)
        if (o->val == code)
            return o->name;
    return "?";
}

// Checks the three components together, since each may lie in [-1, 1] while the vector is too
// long: (0.8, 0.8, 0) has norm 1.13. A norm of exactly 1 passes.
void checkSpinNorm(const char *body, const double chi[3])
{
    const double norm = std::sqrt(chi[0] * chi[0] + chi[1] * chi[1] + chi[2] * chi[2]);
    if (norm > 1.0) {
        std::fprintf(stderr, "eobwave: --%sx/--%sy/--%sz: the spin norm %.6g exceeds 1 (see --help)\n", body, body,
                     body, norm);
        std::exit(kExitUsage);
    }
}

// Starts from the defaults and overwrites them option by option; a repeated option keeps its last
// value. Checks on a single value run at once, while those that depend on several options wait
// until the loop has seen them all. A bad command line ends the process here, so a returned record
// has passed every check.
Settings parse(int argc, char **argv)
{
    Settings s;
    bool haveDeltaT = false, haveRate = false;
    EXT_opterr = 0; // every message below is one line of our own
    // Zero asks a GNU-style getopt to reset its scan state and begin at the first argument.
    EXT_optind = 0;
    for (;;) {
        // The "long_only" form also accepts a single dash, as in -m1 30. The leading ':' in the
        // short-option string makes a missing value come back as ':' instead of '?'.
        const int c = EXT_getopt_long_only(argc, argv, ":", kOptions, nullptr);
        if (c == -1)
            break;
        // Null for --only-l2 and --help, which take no value; their cases must not read it.
        const char *arg = EXT_optarg;
        const char *name = optionName(c);
        switch (c) {
        case kM1: s.m1 = positive(name, arg); break;
        case kM2: s.m2 = positive(name, arg); break;
        case kChi1x: s.chi1[0] = spinComponent(name, arg); break;
        case kChi1y: s.chi1[1] = spinComponent(name, arg); break;
        case kChi1z: s.chi1[2] = spinComponent(name, arg); break;
        case kChi2x: s.chi2[0] = spinComponent(name, arg); break;
        case kChi2y: s.chi2[1] = spinComponent(name, arg); break;
        case kChi2z: s.chi2[2] = spinComponent(name, arg); break;
        case kE0: {
            s.e0 = number(name, arg);
            if (s.e0 < 0.0 || s.e0 >= 1.0)
                usageError(name, arg, "the eccentricity must lie in [0, 1)");
            break;
        }
        case kFMin: s.fMin = positive(name, arg); break;
        case kDistance: s.distance = positive(name, arg); break;
        case kInclination: s.inclination = number(name, arg); break;
        case kPhi: s.phi = number(name, arg); break;
        case kPhic: s.phic = number(name, arg); break;
        case kDeltaT:
            s.deltaT = positive(name, arg);
            // Both sampling options write deltaT, so the later one would silently win; the two
            // flags let the check after the loop refuse the pair.
            haveDeltaT = true;
            break;
        case kSampleRate:
            s.deltaT = 1.0 / positive(name, arg);
            haveRate = true;
            break;
        case kOnlyL2: s.onlyL2 = 1; break;
        case kOut:
            if (!*arg)
                usageError(name, "\"\"", "needs a file name");
            s.out = arg;
            break;
        case kVerbose: {
            const double v = number(name, arg);
            // Going through a double lets "3.0" pass as 3, while 2.5 differs from its floor and is
            // refused.
            if (v != std::floor(v) || v < 0.0 || v > 5.0)
                usageError(name, arg, "the log level is an integer from 0 to 5");
            s.verbose = int(v);
            break;
        }
        // Fresh settings make the help show the true defaults, whatever options came before it.
        // Options after --help are not looked at.
        case kHelp: printHelp(Settings{}); std::exit(0);
        case ':':
            std::fprintf(stderr, "eobwave: %s needs a value (see --help)\n", argv[EXT_optind - 1]);
            std::exit(kExitUsage);
        default:
            std::fprintf(stderr, "eobwave: unknown option %s (see --help)\n", argv[EXT_optind - 1]);
            std::exit(kExitUsage);
        }
    }
    // getopt leaves its index at the first argument that is not an option; anything remaining
    // there is refused, not ignored.
    if (EXT_optind < argc) {
        std::fprintf(stderr, "eobwave: unexpected argument %s (see --help)\n", argv[EXT_optind]);
        std::exit(kExitUsage);
    }
    if (haveDeltaT && haveRate) {
        std::fprintf(stderr, "eobwave: --delta-t and --sample-rate: give only one of them (see --help)\n");
        std::exit(kExitUsage);
    }
    // The norm includes defaults the user left alone: --chi1x 0.98 alone keeps z = 0.3 and gives a
    // norm of 1.02489, which is refused.
    checkSpinNorm("chi1", s.chi1);
    checkSpinNorm("chi2", s.chi2);
    return s;
}

// Each time is computed from the index, so rounding does not build up along the table. Seventeen
// significant digits let the strain values be read back to the same doubles.
bool writeTable(std::FILE *f, const double *hp, const double *hc, size_t n, double epoch, double deltaT)
{
    std::fprintf(f, "# t[s] h_plus h_cross\n");
    for (size_t k = 0; k < n; ++k)
        std::fprintf(f, "%.10f %.16e %.16e\n", epoch + double(k) * deltaT, hp[k], hc[k]);
    // The error flag of a stream stays set, so one test covers all the rows. Rows still in the
    // buffer are only tested by the caller's flush or close.
    return std::ferror(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Settings s = parse(argc, argv);
    // Must come before genwave, whose log messages are the only account of why a run failed.
    LOG_SetPrintDebugLogFlag(uint64_t(s.verbose));

    double *hp = nullptr, *hc = nullptr, *epoch = nullptr;
    size_t *length = nullptr;
    const auto start = std::chrono::steady_clock::now();
    genwave(&hp, &hc, &epoch, &length, s.m1, s.m2, s.chi1[0], s.chi1[1], s.chi1[2], s.chi2[0], s.chi2[1], s.chi2[2],
            s.onlyL2, s.fMin, s.e0, s.distance, s.inclination, s.phi, s.phic, s.deltaT);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // genwave returns no status. It sets the four pointers together at its very end, so a null
    // here means that the run stopped early.
    if (!hp || !hc || !epoch || !length) {
        std::fprintf(stderr, "eobwave: the waveform could not be generated (run with --verbose 1 for the reason)\n");
        return kExitRunFailed;
    }

    const size_t n = *length;
    // Starting at sample 0 is valid because genwave hands back no empty waveform. Comparing
    // squares gives the same peak as comparing amplitudes, and the first of equal maxima is kept.
    size_t kPeak = 0;
    for (size_t k = 1; k < n; ++k)
        if (hp[k] * hp[k] + hc[k] * hc[k] > hp[kPeak] * hp[kPeak] + hc[kPeak] * hc[kPeak])
            kPeak = k;

    // Opened only after a successful run, so a failed one leaves an existing file untouched.
    std::FILE *f = s.out ? std::fopen(s.out, "w") : stdout;
    bool written = false;
    if (!f) {
        std::fprintf(stderr, "eobwave: cannot open %s: %s\n", s.out ? s.out : "the output", std::strerror(errno));
    } else {
        written = writeTable(f, hp, hc, n, *epoch, s.deltaT);
        // The close or flush stands first in the condition so that it runs even if a row failed.
        // It can itself fail, for instance on a full disk, when the last buffered rows are
        // written.
        if (s.out)
            written = std::fclose(f) == 0 && written;
        else
            written = std::fflush(f) == 0 && written;
        if (!written)
            std::fprintf(stderr, "eobwave: writing %s failed\n", s.out ? s.out : "the standard output");
    }
    // Goes to standard error to keep the table on standard output free of other text. The peak
    // time is the epoch plus the index times the interval: sample 8192 at 4096 Hz lies 2 s after
    // the epoch.
    std::fprintf(stderr,
                 "eobwave: %zu samples, %.4f s from %.4f s, peak of h+^2 + hx^2 at %.4f s, genwave %.3f s%s%s\n", n,
                 double(n) * s.deltaT, *epoch, *epoch + double(kPeak) * s.deltaT, wall, s.out ? ", written to " : "",
                 s.out ? s.out : "");
    // The host owns the four buffers, which genwave takes from malloc, the scalars epoch and
    // length included.
    std::free(hp);
    std::free(hc);
    std::free(epoch);
    std::free(length);
    return written ? 0 : kExitRunFailed;
}
