// The one-call entry end to end: a spread of binaries gives finite waveforms
// whose time origin is the merger peak and whose polarisation angle there is
// the requested phic; exact identities of the entry (phase turn, exchange of
// the bodies, distance and mass scaling, repeated calls); the call-scoped
// sweep; refused input.
#include "driverTestSupport.h"

#include "dynamics/pStopConditions.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace drvtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Wraps an angle into (-pi, pi].
double wrapAngle(double a)
{
    a = std::remainder(a, 2.0 * std::numbers::pi);
    return a <= -std::numbers::pi ? a + 2.0 * std::numbers::pi : a;
}

// The spread: mass ratios 1, 3, 10; no spins, aligned, anti-aligned and
// precessing spins up to 0.9; e0 = 0, 0.1, 0.3; 20, 60, 200 solar masses from
// 10, 20, 30 Hz. Six short, cheap runs (short inspirals; eccentric and
// precessing runs cost most: an eccentric run repeats its fine stage) run by
// default, the others only with EOB_SLOW_TESTS set.
struct SpreadCase {
    Binary b;
    bool slow;
    // 20 solar masses ring down above the Nyquist frequency of 4096 Hz when
    // the spins are high.
    double deltaT = kDeltaT;
};

const SpreadCase kSpread[] = {
    {{"q1_nospin_M200_f10", 100, 100, {0, 0, 0}, {0, 0, 0}, 0.0, 10}, false},
    {{"q3_aligned_M200_f10_e01", 150, 50, {0, 0, 0.5}, {0, 0, 0.3}, 0.1, 10}, true},
    {{"q10_nospin_M200_f10", 200.0 * 10 / 11, 200.0 / 11, {0, 0, 0}, {0, 0, 0}, 0.0, 10}, false},
    {{"q1_antialigned_M200_f10_e03", 100, 100, {0, 0, -0.6}, {0, 0, -0.4}, 0.3, 10}, true},
    {{"q3_precessing_M200_f10_e01", 150, 50, {0.5, 0.3, 0.2}, {-0.3, 0.2, 0.4}, 0.1, 10}, true},
    {{"q1_antialigned09_M200_f10", 100, 100, {0, 0, -0.9}, {0, 0, -0.9}, 0.0, 10}, false},
    {{"q10_precessing_M200_f10_e01", 200.0 * 10 / 11, 200.0 / 11, {0.4, -0.3, 0.5}, {0.2, 0.2, -0.3}, 0.1, 10}, true},
    {{"q1_precessing09_M60_f30", 30, 30, {0.6, 0.4, 0.5}, {-0.5, 0.5, -0.5}, 0.0, 30}, false},
    {{"q3_aligned09_M60_f30", 45, 15, {0, 0, 0.9}, {0, 0, 0.9}, 0.0, 30}, false},
    {{"q3_antialigned_M60_f30_e01", 45, 15, {0, 0, -0.5}, {0, 0, -0.5}, 0.1, 30}, true},
    {{"q1_nospin_M60_f30_e03", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.3, 30}, false},
    {{"q10_aligned_M60_f30", 60.0 * 10 / 11, 60.0 / 11, {0, 0, 0.5}, {0, 0, 0}, 0.0, 30}, true},
    {{"q3_precessing_M60_f30_e03", 45, 15, {0.3, 0.3, 0.3}, {0.4, -0.2, 0.1}, 0.3, 30}, true},
    {{"q3_precessing09_M200_f10_e03", 150, 50, {0.0, 0.9, 0.0}, {0.5, 0.0, 0.5}, 0.3, 10}, true},
    {{"q1_nospin_M60_f20", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.0, 20}, true},
    {{"q3_aligned_M60_f20_e01", 45, 15, {0, 0, 0.5}, {0, 0, 0.3}, 0.1, 20}, true},
    {{"q2_precessing_M60_f20_e01", 40, 20, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1}, 0.1, 20}, true},
    {{"q10_nospin_M60_f20", 60.0 * 10 / 11, 60.0 / 11, {0, 0, 0}, {0, 0, 0}, 0.0, 20}, true},
    {{"q1_precessing_M60_f20_e03", 30, 30, {0.5, 0.0, 0.5}, {0.0, -0.5, 0.5}, 0.3, 20}, true},
    {{"q3_antialigned_M60_f20", 45, 15, {0, 0, -0.9}, {0, 0, -0.3}, 0.0, 20}, true},
    {{"q1_nospin_M20_f30", 10, 10, {0, 0, 0}, {0, 0, 0}, 0.0, 30}, true, 1.0 / 8192},
    {{"q3_precessing_M20_f30_e01", 15, 5, {0.4, 0.4, 0.0}, {0.0, 0.3, 0.3}, 0.1, 30}, true, 1.0 / 8192},
    {{"q10_aligned_M20_f30", 20.0 * 10 / 11, 20.0 / 11, {0, 0, 0.8}, {0, 0, 0}, 0.0, 30}, true, 1.0 / 8192},
    {{"q1_aligned09_M20_f30_e03", 10, 10, {0, 0, 0.9}, {0, 0, 0.9}, 0.3, 30}, true, 1.0 / 8192},
    {{"q1_nospin_M20_f10", 10, 10, {0, 0, 0}, {0, 0, 0}, 0.0, 10}, true, 1.0 / 8192},
    {{"q3_aligned_M20_f10_e01", 15, 5, {0, 0, 0.5}, {0, 0, 0.5}, 0.1, 10}, true, 1.0 / 8192},
    {{"q2_precessing_M20_f10", 40.0 / 3, 20.0 / 3, {0.5, 0.2, 0.1}, {-0.1, 0.4, 0.3}, 0.0, 10}, true, 1.0 / 8192},
    {{"q10_precessing_M60_f20_e01", 60.0 * 10 / 11, 60.0 / 11, {0.6, 0.0, 0.6}, {0, 0, 0}, 0.1, 20}, true},
    {{"q1_antialigned_M20_f20_e01", 10, 10, {0, 0, -0.5}, {0, 0, -0.5}, 0.1, 20}, true, 1.0 / 8192},
    {{"q3_aligned_M20_f20_e03", 15, 5, {0, 0, 0.3}, {0, 0, -0.3}, 0.3, 20}, true, 1.0 / 8192},
};

void PrintTo(const SpreadCase &c, std::ostream *os)
{
    *os << c.b.name;
}

class GenwaveSpread : public testing::TestWithParam<SpreadCase> {};

} // namespace

// genwave against the driver it calls with the same settings: the same
// length and epoch, every sample turned by one constant angle (amplitudes
// kept), the polarisation angle phic at the first largest |h22| of the
// observer-frame (2,2) mode, and the time origin at the peak of the l = 2
// power (twice |h22|^2 + |h21|^2 of the co-precessing modes) within a sample.
TEST_P(GenwaveSpread, MergerAtTimeZeroWithTheRequestedPhase)
{
    const SpreadCase &c = GetParam();
    if (c.slow && !slowTestsEnabled())
        GTEST_SKIP() << "long inspiral: set EOB_SLOW_TESTS=1 to run it";
    Observation o;
    o.phic = 1.1;
    o.deltaT = c.deltaT;
    const EvolveRun run(c.b, o);
    ASSERT_EQ(run.status, 0) << c.b.name;
    const Waveform w = callGenwave(c.b, o);
    ASSERT_TRUE(w.ok) << c.b.name;
    const UINT4 n = run.hplus->data->length;
    ASSERT_EQ(w.n, n);
    ASSERT_GT(n, 100u);
    EXPECT_EQ(w.epoch, run.hplus->epoch);
    EXPECT_LT(w.epoch, 0.0);

    const std::vector<double> power = l2Power(run);
    const size_t kPeak = firstMax(power);
    EXPECT_LE(std::fabs(w.epoch + double(kPeak) * o.deltaT), o.deltaT) << "peak of the l = 2 power at " << kPeak;
    EXPECT_LT(power[n - 1], 1e-6 * power[kPeak]) << "the ringdown has decayed by the end";

    std::vector<double> a22(n);
    for (UINT4 i = 0; i < n; ++i)
        a22[i] = std::abs(run.mode(2, 2)->data->data[i]);
    const size_t k = firstMax(a22);
    EXPECT_NEAR(wrapAngle(std::atan2(-w.hp[k], w.hc[k]) - o.phic), 0.0, 1e-12);

    const double *hp = run.hplus->data->data, *hc = run.hcross->data->data;
    const std::complex<double> zk(hc[k], -hp[k]);
    const double turn = std::arg(std::complex<double>(w.hc[k], -w.hp[k]) / zk);
    const double peak = std::abs(zk);
    for (UINT4 i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isfinite(w.hp[i]) && std::isfinite(w.hc[i])) << "sample " << i;
        const std::complex<double> before(hc[i], -hp[i]), after(w.hc[i], -w.hp[i]);
        ASSERT_NEAR(std::abs(after), std::abs(before), 1e-15 * std::abs(before) + 1e-300) << i;
        if (std::abs(before) > 1e-6 * peak) {
            ASSERT_NEAR(wrapAngle(std::arg(after / before) - turn), 0.0, 1e-9) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Binaries, GenwaveSpread, testing::ValuesIn(kSpread),
                         [](const testing::TestParamInfo<SpreadCase> &i) { return std::string(i.param.b.name); });

namespace {

// A short precessing binary for the exact identities, and a short eccentric
// one (whose fine stage is repeated with a lowered stop radius).
const Binary kReference{"reference", 150, 50, {0.5, 0.3, 0.2}, {-0.3, 0.2, 0.4}, 0.0, 10};
const Binary kEccentric{"eccentric", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.3, 30};

class GenwaveIdentities : public testing::Test {
protected:
    void SetUp() override { set_h_rISCO(6.0); }
};

// Exact equality for normal numbers; a subnormal keeps only an absolute
// precision of one denormal step, which scaling does not preserve.
void expectScaled(const std::vector<double> &scaled, const std::vector<double> &base, double factor, const char *what)
{
    ASSERT_EQ(scaled.size(), base.size());
    for (size_t k = 0; k < base.size(); ++k) {
        const double expected = factor * base[k];
        if (std::fabs(expected) >= std::numeric_limits<double>::min())
            ASSERT_EQ(scaled[k], expected) << what << " sample " << k;
        else
            ASSERT_NEAR(scaled[k], expected, 4.0 * std::numeric_limits<double>::min()) << what << " sample " << k;
    }
}

} // namespace

// phic + pi negates every sample; exchanging the bodies together with their
// spins changes no bit (the driver puts the heavier body first before
// anything is computed).
TEST_F(GenwaveIdentities, PhicPlusPiNegatesAndExchangingTheBodiesChangesNothing)
{
    Observation o;
    const Waveform a = callGenwave(kReference, o);
    Binary swapped = kReference;
    std::swap(swapped.m1, swapped.m2);
    std::swap(swapped.chi1, swapped.chi2);
    const Waveform exchanged = callGenwave(swapped, o);
    o.phic += std::numbers::pi;
    const Waveform b = callGenwave(kReference, o);
    ASSERT_TRUE(a.ok && b.ok && exchanged.ok);

    EXPECT_EQ(a.epoch, exchanged.epoch);
    EXPECT_EQ(a.hp, exchanged.hp);
    EXPECT_EQ(a.hc, exchanged.hc);

    ASSERT_EQ(a.n, b.n);
    double scale = 0.0;
    for (size_t k = 0; k < a.n; ++k)
        scale = std::max(scale, std::hypot(a.hp[k], a.hc[k]));
    for (size_t k = 0; k < a.n; ++k) {
        ASSERT_NEAR(b.hp[k], -a.hp[k], 1e-14 * scale) << k;
        ASSERT_NEAR(b.hc[k], -a.hc[k], 1e-14 * scale) << k;
    }
}

// The distance enters only the amplitude scale M/D. In units of the total
// mass the model has no scale: (M, f_min, deltaT) -> (2M, f_min/2, 2 deltaT)
// gives the same dimensionless waveform h D / M with the times doubled.
// Every factor of two is exact. onlyL2 changes the content, not the length
// or the epoch.
TEST_F(GenwaveIdentities, DistanceAndMassScalingAreExact)
{
    Observation o;
    const Waveform a = callGenwave(kReference, o);
    ASSERT_TRUE(a.ok);

    Observation far = o;
    far.distance *= 2.0;
    const Waveform b = callGenwave(kReference, far);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(a.epoch, b.epoch);
    expectScaled(b.hp, a.hp, 0.5, "h+");
    expectScaled(b.hc, a.hc, 0.5, "hx");

    Binary heavy = kReference;
    heavy.m1 *= 2.0;
    heavy.m2 *= 2.0;
    heavy.fMin /= 2.0;
    Observation slow = o;
    slow.deltaT *= 2.0;
    const Waveform c = callGenwave(heavy, slow);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.epoch, 2.0 * a.epoch);
    expectScaled(c.hp, a.hp, 2.0, "h+");
    expectScaled(c.hc, a.hc, 2.0, "hx");

    Observation l2 = o;
    l2.onlyL2 = 1;
    const Waveform d = callGenwave(kReference, l2);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.n, a.n);
    EXPECT_EQ(d.epoch, a.epoch);
    EXPECT_NE(d.hp, a.hp);
}

// Two equal eccentric calls in one process give the same bits and leave the
// process-wide stop radius as they found it (here not the load value),
// although each lowers it while it repeats its fine stage. The calls sweep
// only what they allocated: a library object the host made before them is
// still the host's afterwards, and the calls leave nothing behind.
TEST_F(GenwaveIdentities, RepeatedCallsAreBitIdenticalAndKeepTheHostsState)
{
    set_h_rISCO(5.5);
    REAL8Vector *v = CreateREAL8Vector(16);
    ASSERT_NE(v, nullptr);
    v->data[15] = 42.0;
    const Observation o;
    Waveform a, b;
    std::string log;
    testing::internal::CaptureStderr();
    LOG_SetPrintDebugLogFlag(4);
    a = callGenwave(kEccentric, o);
    LOG_SetPrintDebugLogFlag(0);
    const double between = get_h_rISCO();
    b = callGenwave(kEccentric, o);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(between, 5.5);
    EXPECT_EQ(get_h_rISCO(), 5.5);
    EXPECT_TRUE(contains(log, "re-calculating window parameters; rISCO = 4.5"))
        << "the first call repeats its fine stage";
    EXPECT_FALSE(contains(log, "CheckMemoryLeak")) << log;
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.epoch, b.epoch);
    EXPECT_EQ(a.hp, b.hp);
    EXPECT_EQ(a.hc, b.hc);

    EXPECT_EQ(v->data[15], 42.0);
    testing::internal::CaptureStderr();
    DestroyREAL8Vector(v);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

// One refused call: what is changed from the reference binary, and the text
// the message must contain.
struct BadInput {
    const char *name;
    std::function<void(Binary &, Observation &)> change;
    const char *message;
};

const BadInput kBadInputs[] = {
    {"zero_masses", [](Binary &b, Observation &) { b.m1 = b.m2 = 0.0; }, "m1 = 0"},
    {"zero_m2", [](Binary &b, Observation &) { b.m2 = 0.0; }, "m2 = 0"},
    {"negative_m1", [](Binary &b, Observation &) { b.m1 = -10.0; }, "m1 = -10"},
    {"nan_m2", [](Binary &b, Observation &) { b.m2 = kNaN; }, "m2 = nan"},
    {"infinite_m1", [](Binary &b, Observation &) { b.m1 = kInf; }, "m1 = inf"},
    {"nan_spin", [](Binary &b, Observation &) { b.chi1[1] = kNaN; }, "chi1y = nan"},
    {"nan_spin2", [](Binary &b, Observation &) { b.chi2[2] = kNaN; }, "chi2z = nan"},
    {"spin_above_one", [](Binary &b, Observation &) { b.chi2[0] = 0.6, b.chi2[2] = 0.8001; }, "|chi2|"},
    {"mass_ratio", [](Binary &b, Observation &) { b.m2 = b.m1 / 100.0001; }, "mass ratio"},
    {"zero_f_min", [](Binary &b, Observation &) { b.fMin = 0.0; }, "f_min = 0"},
    {"nan_f_min", [](Binary &b, Observation &) { b.fMin = kNaN; }, "f_min = nan"},
    {"negative_deltaT", [](Binary &, Observation &o) { o.deltaT = -1e-4; }, "deltaT = -0.0001"},
    {"nan_deltaT", [](Binary &, Observation &o) { o.deltaT = kNaN; }, "deltaT = nan"},
    {"deltaT_above_nyquist", [](Binary &, Observation &o) { o.deltaT = 0.01; }, "Ringdown frequency > Nyquist"},
    {"deltaT_uncountable", [](Binary &, Observation &o) { o.deltaT = 1e-9; }, "32-bit count"},
    {"zero_distance", [](Binary &, Observation &o) { o.distance = 0.0; }, "distance = 0"},
    {"infinite_distance", [](Binary &, Observation &o) { o.distance = kInf; }, "distance = inf"},
    {"negative_e0", [](Binary &b, Observation &) { b.e0 = -0.1; }, "e0 = -0.1"},
    {"unit_e0", [](Binary &b, Observation &) { b.e0 = 1.0; }, "e0 = 1"},
    {"nan_e0", [](Binary &b, Observation &) { b.e0 = kNaN; }, "e0 = nan"},
    {"nan_inclination", [](Binary &, Observation &o) { o.inclination = kNaN; }, "inclination = nan"},
    {"nan_phi", [](Binary &, Observation &o) { o.phi = kNaN; }, "phi = nan"},
    {"nan_phic", [](Binary &, Observation &o) { o.phic = kNaN; }, "phic = nan"},
};

class GenwaveBadInput : public testing::TestWithParam<BadInput> {};

void PrintTo(const BadInput &b, std::ostream *os)
{
    *os << b.name;
}

} // namespace

// Refused before anything runs: a message that names the parameter, and the
// four pointers exactly as the caller left them.
TEST_P(GenwaveBadInput, FailsWithItsMessageAndLeavesThePointers)
{
    Binary b = kReference;
    Observation o;
    GetParam().change(b, o);
    double sentinel[4];
    double *hp = &sentinel[0], *hc = &sentinel[1], *epoch = &sentinel[2];
    size_t *length = reinterpret_cast<size_t *>(&sentinel[3]);
    const std::string log = captureMessages(1, [&] {
        genwave(&hp, &hc, &epoch, &length, b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2],
                o.onlyL2, b.fMin, b.e0, o.distance, o.inclination, o.phi, o.phic, o.deltaT);
    });
    EXPECT_EQ(hp, &sentinel[0]);
    EXPECT_EQ(hc, &sentinel[1]);
    EXPECT_EQ(epoch, &sentinel[2]);
    EXPECT_EQ(length, reinterpret_cast<size_t *>(&sentinel[3]));
    EXPECT_TRUE(contains(log, GetParam().message)) << log;
    EXPECT_FALSE(contains(log, "CheckMemoryLeak")) << log;
}

INSTANTIATE_TEST_SUITE_P(Refused, GenwaveBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput> &i) { return std::string(i.param.name); });

// Null output pointers are refused by name; the others stay untouched.
TEST(GenwaveNullPointers, RefusedByName)
{
    const Binary &b = kReference;
    double x = 0.0, *hp = &x, *hc = &x, *epoch = &x;
    size_t n = 0, *length = &n;
    const char *names[] = {"hplus", "hcross", "epoch", "length"};
    for (int which = 0; which < 4; ++which) {
        const std::string log = captureMessages(1, [&] {
            genwave(which == 0 ? nullptr : &hp, which == 1 ? nullptr : &hc, which == 2 ? nullptr : &epoch,
                    which == 3 ? nullptr : &length, b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1],
                    b.chi2[2], 0, b.fMin, b.e0, 100.0, 0.0, 0.0, 0.0, kDeltaT);
        });
        EXPECT_TRUE(contains(log, std::string(names[which]) + " is null")) << log;
        EXPECT_EQ(hp, &x);
        EXPECT_EQ(hc, &x);
        EXPECT_EQ(epoch, &x);
        EXPECT_EQ(length, &n);
    }
}
