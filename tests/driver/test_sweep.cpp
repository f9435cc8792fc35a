// Robustness of the entries under bad and extreme input: a deterministic
// sweep of random and adversarial parameter sets through genwave, evolve,
// evolve_adaptive, evolve_SA and evolve_conserv, each call keeping the
// entry's contract (entryContract.h); bit-identical repeated calls; two host
// threads at once; no file written without being asked for.
#include "driverTestSupport.h"

#include "entryContract.h"
#include "leakCheck.h"

#include "dynamics/pStopConditions.h"

#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using entry::Call;
using entry::Kind;
using entry::kInf;
using entry::kNaN;
using entry::Outcome;

constexpr double kDenormal = entry::kDenormal;

// ---- The parameter sets ----

double uniform(std::mt19937_64 &rng, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

// An ordinary binary where a run is short: 120 to 300 solar masses, mass
// ratio up to 4, starting 0.8 to 1.5 times the highest starting frequency,
// aligned or precessing spins, e0 = 0 or up to 0.25 (eccentric runs repeat
// their fine stage up to four times: precessing ones are circular here).
// The cheapest are aligned and circular.
Call ordinary(std::mt19937_64 &rng, Kind kind, bool cheapest = false)
{
    Call c;
    c.kind = kind;
    const double mTotal = uniform(rng, 120.0, 300.0), q = uniform(rng, 1.0, 4.0);
    c.m2 = mTotal / (1.0 + q);
    c.m1 = q * c.m2;
    if (rng() & 1)
        std::swap(c.m1, c.m2);
    const bool precessing = !cheapest && kind != Kind::EvolveSA && rng() % 4 == 0;
    for (double *chi : {c.chi1, c.chi2}) {
        chi[2] = uniform(rng, -0.9, 0.9);
        if (precessing) {
            chi[0] = uniform(rng, -0.5, 0.5);
            chi[1] = uniform(rng, -0.5, 0.5);
        }
    }
    c.onlyL2 = int(rng() & 1);
    c.fMin = uniform(rng, 0.8, 1.5) * entry::highestStart(mTotal);
    c.e0 = cheapest || precessing || rng() % 5 < 3 ? 0.0 : uniform(rng, 0.0, 0.25);
    c.distance = uniform(rng, 1.0, 1000.0);
    c.inclination = uniform(rng, 0.0, 3.2);
    c.phi = uniform(rng, -3.2, 3.2);
    c.phic = uniform(rng, -3.2, 3.2);
    c.deltaT = std::ldexp(1.0, -11 - int(rng() % 3));
    c.attachOnly = rng() % 4 == 0;
    return c;
}

struct Mutation {
    const char *name;
    std::function<void(Call &)> apply;
};

// One edge value in one parameter of an ordinary call.
std::vector<Mutation> mutations()
{
    std::vector<Mutation> list;
    auto add = [&](const char *name, std::function<void(Call &)> f) { list.push_back({name, std::move(f)}); };
    for (double m : {0.0, -0.0, kNaN, kInf, -kInf, kDenormal, 1e300, -1.0}) {
        add("m1 edge", [m](Call &c) { c.m1 = m; });
        add("m2 edge", [m](Call &c) { c.m2 = m; });
    }
    // q = 100 passes and 100.0001 fails; both with a sampling beyond the
    // Nyquist limit so that an accepted ratio ends at the Nyquist check.
    add("q = 100", [](Call &c) {
        c.m2 = 2.0;
        c.m1 = 200.0;
        c.deltaT = 0.05;
    });
    add("q = 100.0001", [](Call &c) {
        c.m2 = 2.0;
        c.m1 = 200.0002;
    });
    add("q = 500", [](Call &c) {
        c.m2 = 1.0;
        c.m1 = 500.0;
        c.deltaT = 0.05;
    });
    const double above = std::nextafter(1.0, 2.0);
    add("|chi1| one ulp above 1", [above](Call &c) { c.chi1[0] = c.chi1[1] = 0.0, c.chi1[2] = above; });
    add("|chi2| just above 1", [](Call &c) { c.chi2[0] = 0.6, c.chi2[1] = 0.0, c.chi2[2] = 0.8000000000000002; });
    add("chi2z = -1.0001", [](Call &c) { c.chi2[2] = -1.0001; });
    for (double x : {kNaN, kInf, 1e300, -kDenormal}) {
        add("chi1x edge", [x](Call &c) { c.chi1[0] = x; });
        add("chi2z edge", [x](Call &c) { c.chi2[2] = x; });
    }
    for (double f : {0.0, -0.0, kNaN, kInf, -1.0, kDenormal, 1e300})
        add("f_min edge", [f](Call &c) { c.fMin = f; });
    add("f_min 5 times the highest start",
        [](Call &c) { c.fMin = 5.0 * entry::highestStart(std::fabs(c.m1 + c.m2)); });
    add("f_min 100 times the highest start",
        [](Call &c) { c.fMin = 100.0 * entry::highestStart(std::fabs(c.m1 + c.m2)); });
    for (double e : {std::nextafter(1.0, 0.0), 1.0, -1e-300, kNaN, kInf, 0.999})
        add("e0 edge", [e](Call &c) { c.e0 = e; });
    for (double d : {0.0, -0.0, kNaN, kInf, -1.0, kDenormal})
        add("distance edge", [d](Call &c) { c.distance = d; });
    for (double a : {kNaN, kInf, -kInf}) {
        add("inclination edge", [a](Call &c) { c.inclination = a; });
        add("phi edge", [a](Call &c) { c.phi = a; });
        add("phic edge", [a](Call &c) { c.phic = a; });
    }
    for (double dt : {0.0, -0.0, kNaN, kInf, -1.0 / 4096, kDenormal, 1e-300, 1e-9, 0.05, 1e300})
        add("deltaT edge", [dt](Call &c) { c.deltaT = dt; });
    add("deltaT one ulp beyond the Nyquist limit", [](Call &c) {
        double m1 = c.m1, m2 = c.m2, s1[3], s2[3];
        for (int i = 0; i < 3; ++i)
            s1[i] = c.chi1[i], s2[i] = c.chi2[i];
        if (m2 > m1) {
            std::swap(m1, m2);
            for (int i = 0; i < 3; ++i)
                std::swap(s1[i], s2[i]);
        }
        if (c.kind == Kind::EvolveSA)
            s1[0] = s1[1] = s2[0] = s2[1] = 0.0;
        COMPLEX16 sigma(0.0, 0.0);
        COMPLEX16Vector v{1, &sigma};
        ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2Prec(&v, m1, m2, s1, s2, 4, 4, 1), 0);
        c.deltaT = std::nextafter(M_PI / sigma.real(), kInf);
    });
    for (double t : {kNaN, 1e9, 1e300, kInf})
        add("tStepBack edge", [t](Call &c) { c.hp.tStepBack = t; });
    add("overridden K NaN", [](Call &c) { c.hp.useOverrides = 1, c.hp.KK = kNaN, c.hp.Deltat22 = 0.0; });
    add("overridden K infinite", [](Call &c) { c.hp.useOverrides = 1, c.hp.KK = kInf, c.hp.Deltat22 = 0.0; });
    add("explicit start inside the horizon", [](Call &c) { c.hp.r0 = 0.1, c.hp.pphi0 = 3.0; });
    add("explicit start NaN momentum", [](Call &c) { c.hp.r0 = 10.0, c.hp.pphi0 = 3.5, c.hp.pr0 = kNaN; });
    for (unsigned nulls : {entry::kNullSettings, entry::kNullFirst, entry::kNullSecond, entry::kNullThird,
                           entry::kNullFourth})
        add("null argument", [nulls](Call &c) { c.nulls = nulls; });
    return list;
}

constexpr int kOrdinary = 15;

// The sweep: ordinary sets of every entry, each edge of `mutations` on three
// of the cheapest ordinary sets (of three entries), and raw random bytes read
// by the fuzz target's decoder.
std::vector<Call> sweep()
{
    std::mt19937_64 rng(0x5eed2024);
    std::vector<Call> calls;
    for (int i = 0; i < kOrdinary; ++i)
        calls.push_back(ordinary(rng, Kind(i % entry::kKinds)));
    int k = 0;
    for (const Mutation &m : mutations())
        for (int j = 0; j < 3; ++j) {
            Call c = ordinary(rng, Kind(k++ % entry::kKinds), true);
            m.apply(c);
            calls.push_back(c);
        }
    // The raw bytes come from their own generator, so that they stay the same
    // when the sets above change.
    std::mt19937_64 bytesRng(0xb17e5);
    constexpr int kRandomBytes = 40;
    for (int i = 0; i < kRandomBytes; ++i) {
        std::vector<uint8_t> bytes(64);
        for (uint8_t &b : bytes)
            b = uint8_t(bytesRng());
        calls.push_back(entry::decode(bytes.data(), bytes.size()));
    }
    return calls;
}

const std::vector<Call> &sweepCalls()
{
    static const std::vector<Call> calls = sweep();
    return calls;
}

// The sweep runs in shards, so that the test runner spreads it over its jobs.
constexpr int kShards = 16;

class Sweep : public LeakCheckedTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
        set_VersionFlag(1);
    }
};

} // namespace

// Every call either succeeds with the entry's contract or fails with a
// message, its outputs untouched; nothing else (no crash, no broken
// contract, no leak, no changed setting).
TEST_P(Sweep, EveryCallSucceedsOrFailsWithAMessage)
{
    const std::vector<Call> &calls = sweepCalls();
    // EOB_SWEEP_VERBOSE=1 prints every set with its outcome and duration.
    const char *verbose = std::getenv("EOB_SWEEP_VERBOSE");
    const bool printSets = verbose && *verbose && *verbose != '0';
    int succeeded = 0, failed = 0, broken = 0;
    for (size_t i = size_t(GetParam()); i < calls.size(); i += kShards) {
        const auto start = std::chrono::steady_clock::now();
        const entry::Result r = entry::run(calls[i]);
        if (printSets)
            std::printf("set %zu: outcome %d after %.3f s: %s\n", i, int(r.outcome),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        entry::describe(calls[i]).c_str());
        succeeded += r.outcome == Outcome::Succeeded;
        failed += r.outcome == Outcome::FailedWithMessage;
        broken += r.outcome == Outcome::Broken;
        EXPECT_NE(r.outcome, Outcome::Broken) << "set " << i << ": " << r.problem << "\n"
                                              << entry::describe(calls[i]) << "\n"
                                              << r.log;
    }
    std::printf("sweep shard %d of %d (%zu sets in all): %d succeeded, %d failed with a message, %d other\n",
                GetParam(), kShards, calls.size(), succeeded, failed, broken);
}

INSTANTIATE_TEST_SUITE_P(Shards, Sweep, testing::Range(0, kShards));

namespace {

class EntryBehaviour : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
        set_VersionFlag(1);
    }
};

// Eccentric binaries whose fine stage is repeated with a lowered stop radius
// (the acceptance check rejects the first pass), through the precessing and
// the aligned driver.
Call repeatingEccentric(Kind kind)
{
    Call c;
    c.kind = kind;
    c.m1 = c.m2 = 75.0;
    c.e0 = 0.1;
    c.fMin = 1.3 * entry::highestStart(150.0);
    c.deltaT = 1.0 / 2048;
    return c;
}

bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

} // namespace

// A second identical call gives the same output bit for bit, also after
// calls with other parameters in between (failed ones included), and for
// eccentric runs that repeat their fine stage.
TEST_F(EntryBehaviour, RepeatedCallsAreBitIdentical)
{
    std::vector<Call> sample;
    for (Kind k : {Kind::EvolveSA, Kind::Genwave})
        sample.push_back(repeatingEccentric(k));
    // Successful ordinary sets of the sweep, one per entry that hands back a waveform.
    const std::vector<Call> &calls = sweepCalls();
    for (Kind k : {Kind::Evolve, Kind::EvolveAdaptive})
        for (size_t i = 0; i < size_t(kOrdinary); ++i)
            if (calls[i].kind == k && calls[i].e0 == 0.0) {
                sample.push_back(calls[i]);
                break;
            }
    Call failing = calls[0];
    failing.deltaT = kNaN;

    std::vector<entry::Result> first;
    for (const Call &c : sample) {
        first.push_back(entry::run(c, 4));
        ASSERT_EQ(first.back().outcome, Outcome::Succeeded) << entry::describe(c) << "\n" << first.back().problem;
        ASSERT_FALSE(first.back().output.empty());
    }
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(drvtest::contains(first[i].log, "re-calculating window parameters"))
            << "the eccentric run through " << entry::kindName(sample[i].kind) << " did not repeat its fine stage";
    // The same calls again: first directly after themselves, then in reverse
    // order with a failing call between them.
    const entry::Result again = entry::run(sample[0]);
    EXPECT_TRUE(sameBits(again.output, first[0].output)) << "directly repeated call";
    for (size_t i = sample.size(); i-- > 0;) {
        EXPECT_EQ(entry::run(failing).outcome, Outcome::FailedWithMessage);
        const entry::Result r = entry::run(sample[i]);
        EXPECT_TRUE(sameBits(r.output, first[i].output)) << entry::describe(sample[i]);
    }
}

namespace {

drvtest::Binary binaryOf(const Call &c)
{
    return {"", c.m1, c.m2, {c.chi1[0], c.chi1[1], c.chi1[2]}, {c.chi2[0], c.chi2[1], c.chi2[2]}, c.e0, c.fMin};
}

drvtest::Observation observationOf(const Call &c)
{
    drvtest::Observation o;
    o.distance = c.distance;
    o.inclination = c.inclination;
    o.phi = c.phi;
    o.phic = c.phic;
    o.deltaT = c.deltaT;
    o.onlyL2 = c.onlyL2;
    return o;
}

bool sameWaveform(const drvtest::Waveform &a, const drvtest::Waveform &b)
{
    return a.ok && b.ok && a.n == b.n && std::memcmp(&a.epoch, &b.epoch, sizeof a.epoch) == 0 &&
           sameBits(a.hp, b.hp) && sameBits(a.hc, b.hc);
}

} // namespace

// Two host threads calling genwave at the same time are served one after the
// other: each gets what a call alone gives, bit for bit.
TEST_F(EntryBehaviour, TwoHostThreadsGetTheSerialResults)
{
    Call a, b;
    a.m1 = 150.0, a.m2 = 100.0, a.chi1[2] = 0.4, a.chi2[2] = -0.2, a.fMin = 1.3 * entry::highestStart(250.0);
    b = a;
    b.m1 = 180.0, b.phic = 1.3, b.inclination = 2.0, b.fMin = 1.2 * entry::highestStart(280.0);
    const drvtest::Waveform serialA = drvtest::callGenwave(binaryOf(a), observationOf(a));
    const drvtest::Waveform serialB = drvtest::callGenwave(binaryOf(b), observationOf(b));
    ASSERT_TRUE(serialA.ok && serialB.ok);

    struct Pairing {
        const Call *first, *second;
        const drvtest::Waveform *expectFirst, *expectSecond;
    };
    for (const Pairing &p : {Pairing{&a, &b, &serialA, &serialB}, Pairing{&a, &a, &serialA, &serialA}}) {
        std::atomic<int> ready{0};
        drvtest::Waveform w1, w2;
        auto host = [&ready](const Call *c, drvtest::Waveform *w) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            *w = drvtest::callGenwave(binaryOf(*c), observationOf(*c));
        };
        std::thread t1(host, p.first, &w1), t2(host, p.second, &w2);
        t1.join();
        t2.join();
        EXPECT_TRUE(sameWaveform(w1, *p.expectFirst));
        EXPECT_TRUE(sameWaveform(w2, *p.expectSecond));
    }
}

namespace {

// The names in a directory other than . and ..
std::vector<std::string> entriesOf(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Runs f with an empty temporary directory as the current one and returns
// what f left in it; the directory is removed afterwards.
std::vector<std::string> filesWrittenBy(const std::function<void()> &f)
{
    char dir[] = "/tmp/eobwave-cwd-XXXXXX";
    if (!mkdtemp(dir))
        return {"(no temporary directory)"};
    char old[4096];
    if (!getcwd(old, sizeof old) || chdir(dir) != 0)
        return {"(cannot enter the temporary directory)"};
    f();
    const std::vector<std::string> left = entriesOf(dir);
    if (chdir(old) != 0)
        return {"(cannot leave the temporary directory)"};
    for (const std::string &name : left)
        unlink((std::string(dir) + "/" + name).c_str());
    rmdir(dir);
    return left;
}

} // namespace

// With the library's default settings no entry writes a file, successful or
// not, at any verbosity: messages go to standard error. Only a host that asks
// for log files gets them.
TEST_F(EntryBehaviour, NoFileIsWrittenWithoutBeingAskedFor)
{
    Call sa;
    sa.kind = Kind::EvolveSA;
    sa.m1 = 100.0, sa.m2 = 60.0, sa.chi1[2] = 0.4, sa.fMin = 1.1 * entry::highestStart(160.0);
    Call wave = sa;
    wave.kind = Kind::Genwave;
    Call conserv = sa;
    conserv.kind = Kind::EvolveConserv;
    Call badEvolve = sa;
    badEvolve.kind = Kind::Evolve;
    badEvolve.deltaT = 0.05;
    Call badGenwave = wave;
    badGenwave.e0 = 1.0;
    const std::vector<std::string> written = filesWrittenBy([&] {
        EXPECT_EQ(entry::run(sa).outcome, Outcome::Succeeded);
        EXPECT_EQ(entry::run(wave).outcome, Outcome::Succeeded);
        EXPECT_EQ(entry::run(conserv, 5).outcome, Outcome::FailedWithMessage);
        EXPECT_EQ(entry::run(badEvolve, 5).outcome, Outcome::FailedWithMessage);
        EXPECT_EQ(entry::run(badGenwave, 5).outcome, Outcome::FailedWithMessage);
    });
    EXPECT_TRUE(written.empty()) << written.size() << " files, the first " << written[0];

    // A host that asks for log files finds its messages there.
    const std::vector<std::string> logs = filesWrittenBy([&] {
        LOG_SetPrintLogPlaceFlag(1);
        ASSERT_EQ(LOG_Init("host_log", 1 << 20), 0);
        LOG_SetPrintDebugLogFlag(1);
        double *hp = nullptr, *hc = nullptr, *epoch = nullptr;
        size_t *length = nullptr;
        genwave(&hp, &hc, &epoch, &length, 10.0, 10.0, 0, 0, 0, 0, 0, 0, 0, kNaN, 0.0, 100.0, 0, 0, 0, 1.0 / 4096);
        LOG_SetPrintDebugLogFlag(0);
        LOG_Destroy();
        EXPECT_EQ(hp, nullptr);
    });
    EXPECT_EQ(logs, std::vector<std::string>{"host_log_00"});
}

// ---- Findings of the sweep and the fuzz target, each with its smallest input ----

// An eccentric aligned-spin run with the host's stop radius at 2 M: no stop
// test ends the fine stage, which runs into the plunge where the step control
// shrank the steps without end (the call never returned). The integration now
// ends once a step falls below 1e-10 of the initial one, and the run fails
// with a message.
TEST_F(EntryBehaviour, FoundStopRadiusInsideThePlungeEndsTheRun)
{
    Call c;
    c.kind = Kind::EvolveSA;
    c.m1 = 81.8, c.m2 = 44.8;
    c.chi1[2] = 0.312, c.chi2[2] = -0.346;
    c.e0 = 0.274;
    c.fMin = 14.8;
    for (double radius : {2.0, 0.0}) {
        c.rISCO = radius;
        const entry::Result r = entry::run(c);
        EXPECT_EQ(r.outcome, Outcome::FailedWithMessage) << radius << " " << r.problem;
        EXPECT_TRUE(drvtest::contains(r.log, "The step size fell to")) << r.log;
    }
}

// Initial conditions that the root finder cannot solve (an overridden K that
// is not finite, e0 just below 1, f_min far above the highest start) ended
// the run with the abort line only. Every driver now says why.
TEST_F(EntryBehaviour, FoundUnsolvedInitialConditionsAreReported)
{
    Call overridden;
    overridden.hp.useOverrides = 1;
    overridden.hp.KK = kNaN;
    Call nearlyParabolic;
    nearlyParabolic.e0 = 0.999;
    Call farAbove;
    farAbove.fMin = 1e300;
    for (Call c : {overridden, nearlyParabolic, farAbove})
        for (Kind k : {Kind::Evolve, Kind::EvolveSA}) {
            c.kind = k;
            const entry::Result r = entry::run(c);
            EXPECT_EQ(r.outcome, Outcome::FailedWithMessage) << entry::describe(c) << "\n" << r.problem;
            EXPECT_TRUE(drvtest::contains(r.log, "The initial conditions could not be solved")) << r.log;
        }
}
