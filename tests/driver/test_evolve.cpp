// The run drivers: the highest starting frequency, refused input and the
// checks that let valid input through, the two precessing drivers agreeing bit
// for bit, aligned spins through the precessing and the aligned driver, the
// stop radius given back, the repetition of the fine stage, and binaries that
// start close to merger.
#include "driverTestSupport.h"

#include "leakCheck.h"

#include "dynamics/pStopConditions.h"
#include "merger/pCoreJoins.h"

#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <regex>

using namespace drvtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Drivers : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
        set_InputDebugFlag(0);
    }
};

// Short binaries (about 10 M of separation at the start).
const Binary kPrecessing{"precessing", 150, 50, {0.5, 0.3, 0.2}, {-0.3, 0.2, 0.4}, 0.0, 10};
const Binary kAligned{"aligned", 40, 20, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 30};
const Binary kAlignedEccentric{"aligned_e02", 40, 20, {0, 0, 0.5}, {0, 0, -0.3}, 0.2, 30};
const Binary kCheapEccentric{"nonspinning_e03", 30, 30, {0, 0, 0}, {0, 0, 0}, 0.3, 30};

int countMatches(const std::string &log, const std::regex &re)
{
    return int(std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
}

// The number of the last step that a run logged.
int lastStep(const std::string &log)
{
    static const std::regex step("(Step|STEP) ([0-9]+)_");
    int last = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), step); it != std::sregex_iterator(); ++it)
        last = std::stoi((*it)[2]);
    return last;
}

} // namespace

// 10.5^(-3/2) / (pi M): the Newtonian orbital frequency at r = 10.5 M as a
// gravitational-wave frequency.
TEST(HighestInitialFrequency, ExactFiguresAndRefusals)
{
    double f = 0.0;
    ASSERT_EQ(VekEOBHighestInitialFreq(&f, 1.0), 0);
    EXPECT_NEAR(f, 1899.400960385911, 1e-12 * f);
    ASSERT_EQ(VekEOBHighestInitialFreq(&f, 20.0), 0);
    EXPECT_NEAR(f, 94.97004801929556, 1e-12 * f);
    f = 7.0;
    EXPECT_EQ(VekEOBHighestInitialFreq(&f, 0.0), -1);
    EXPECT_EQ(VekEOBHighestInitialFreq(&f, kNaN), -1);
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(VekEOBHighestInitialFreq(nullptr, 20.0), -1);
}

// The checks of step 1 run in order: inputs, mass ratio, spins, then the
// Nyquist check. A sampling interval far above the Nyquist limit makes a run
// end at the last check cheaply, so the message tells which check stopped it:
// the Nyquist message means every earlier check let the input through.
TEST_F(Drivers, BoundaryInputPassesTheChecksAndJustBeyondFails)
{
    struct Case {
        double m1, m2, chi1z, chi2x, chi2z;
        const char *message;
    };
    const Case cases[] = {
        {100.0, 1.0, 0.0, 0.0, 0.0, "Ringdown frequency > Nyquist"}, // q = 100 passes
        {100.0001, 1.0, 0.0, 0.0, 0.0, "mass ratio"},                // just above fails
        {1.0, 100.0, 0.0, 0.0, 0.0, "Ringdown frequency > Nyquist"}, // exchanged, still 100
        {30.0, 20.0, 1.0, 0.0, 0.0, "Ringdown frequency > Nyquist"}, // |chi1| = 1 passes
        {30.0, 20.0, 0.0, 0.6, 0.8, "Ringdown frequency > Nyquist"}, // |(0.6, 0, 0.8)| = 1 passes
        {30.0, 20.0, 1.0001, 0.0, 0.0, "|chi1|"},
    };
    for (const Case &c : cases) {
        HyperParams hp = defaultSettings();
        hp.flagZframe = 1;
        REAL8TimeSeries *sentinel = reinterpret_cast<REAL8TimeSeries *>(&hp);
        REAL8TimeSeries *hplus = sentinel, *hcross = sentinel;
        SEOBCoreOutputs outputs{};
        int status = 0;
        const std::string log = captureMessages(4, [&] {
            status = evolve(c.m1, c.m2, 0.0, 0.0, c.chi1z, c.chi2x, 0.0, c.chi2z, 0, &hp, &hplus, &hcross, &outputs,
                            0.0, 100.0, 0.0, 10.0, 0.05, 0.0);
        });
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(contains(log, c.message)) << c.m1 << " " << c.m2 << " " << c.chi1z << "\n" << log;
        EXPECT_TRUE(contains(log, "Program abort at step 1")) << log;
        EXPECT_EQ(hp.flagZframe, 0);
        EXPECT_EQ(hplus, sentinel);
        EXPECT_EQ(hcross, sentinel);
        EXPECT_EQ(outputs.hIlm, nullptr);
        EXPECT_EQ(outputs.dynamics, nullptr);
    }
}

TEST_F(Drivers, NullArgumentsAndSettingsAreRefusedByName)
{
    const Binary &b = kPrecessing;
    HyperParams hp = defaultSettings();
    REAL8TimeSeries *hplus = nullptr, *hcross = nullptr;
    SEOBCoreOutputs outputs{};
    auto run = [&](HyperParams *h, REAL8TimeSeries **p, REAL8TimeSeries **c, SEOBCoreOutputs *o) {
        int status = 0;
        const std::string log = captureMessages(1, [&] {
            status = evolve(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], 0, h, p, c, o,
                            0.0, 100.0, b.e0, b.fMin, kDeltaT, 0.0);
        });
        EXPECT_EQ(status, -1);
        return log;
    };
    EXPECT_TRUE(contains(run(nullptr, &hplus, &hcross, &outputs), "hp is null"));
    EXPECT_TRUE(contains(run(&hp, nullptr, &hcross, &outputs), "hplus is null"));
    EXPECT_TRUE(contains(run(&hp, &hplus, nullptr, &outputs), "hcross is null"));
    EXPECT_TRUE(contains(run(&hp, &hplus, &hcross, nullptr), "outputs is null"));
    hp.tStepBack = kNaN;
    EXPECT_TRUE(contains(run(&hp, &hplus, &hcross, &outputs), "tStepBack = nan"));
    hp.tStepBack = 1e12;
    EXPECT_TRUE(contains(run(&hp, &hplus, &hcross, &outputs), "tStepBack is too large"));
    EXPECT_EQ(hplus, nullptr);
    EXPECT_EQ(hcross, nullptr);

    // The aligned driver refuses in the same way.
    REAL8Vector *tVec = nullptr;
    SphHarmListCAmpPhaseSequence *hlm = nullptr;
    HyperParams hpSA = defaultSettings();
    for (auto [m2, chi2z, e0, message] : {std::tuple{0.0, 0.0, 0.0, "m2 = 0"}, std::tuple{20.0, kNaN, 0.0, "chi2z"},
                                          std::tuple{20.0, -1.0001, 0.0, "chi2z"}, std::tuple{20.0, 0.0, 1.5, "e0"}}) {
        int status = 0;
        const std::string log = captureMessages(
            1, [&] { status = evolve_SA(40.0, m2, 0.5, chi2z, e0, 30.0, kDeltaT, &hpSA, &tVec, &hlm, 0); });
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(contains(log, message)) << log;
    }
    EXPECT_TRUE(contains(
        captureMessages(1, [&] { evolve_SA(40.0, 20.0, 0.5, 0.0, 0.0, 30.0, kDeltaT, nullptr, &tVec, &hlm, 0); }),
        "hp is null"));
    EXPECT_EQ(tVec, nullptr);
    EXPECT_EQ(hlm, nullptr);
}

// For precessing spins the coarse stage keeps its adaptive steps in both
// drivers, so they agree bit for bit. A successful run hands back series of
// equal length with the requested step, the observer-frame modes l = 2 ... 5
// on the same grid and the joined dynamics up to the attachment; the time
// origin is the peak of the l = 2 power.
TEST_F(Drivers, EvolveAndEvolveAdaptiveAgreeBitForBitForPrecessingSpins)
{
    const Observation o;
    const EvolveRun a(kPrecessing, o, false), b(kPrecessing, o, true);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(a.hplus->epoch, b.hplus->epoch);
    const UINT4 n = a.hplus->data->length;
    ASSERT_EQ(n, b.hplus->data->length);
    EXPECT_EQ(0, std::memcmp(a.hplus->data->data, b.hplus->data->data, n * sizeof(double)));
    EXPECT_EQ(0, std::memcmp(a.hcross->data->data, b.hcross->data->data, n * sizeof(double)));
    const REAL8Array *da = a.outputs->dynamics->array, *db = b.outputs->dynamics->array;
    ASSERT_EQ(da->size, db->size);
    EXPECT_EQ(0, std::memcmp(da->data, db->data, da->size * sizeof(double)));
    EXPECT_EQ(a.outputs->dynamics->tAttach, b.outputs->dynamics->tAttach);

    EXPECT_EQ(a.hcross->data->length, n);
    EXPECT_EQ(a.hplus->deltaT, o.deltaT);
    EXPECT_LT(a.hplus->epoch, 0.0);
    for (int l = 2; l <= 5; ++l)
        for (int m = -l; m <= l; ++m) {
            const COMPLEX16TimeSeries *h = a.mode(l, m);
            ASSERT_NE(h, nullptr) << l << " " << m;
            EXPECT_EQ(h->data->length, n);
        }
    const std::vector<double> power = l2Power(a);
    const size_t k = firstMax(power);
    EXPECT_LE(std::fabs(a.hplus->epoch + double(k) * o.deltaT), o.deltaT);
    const SEOBdynamics *d = a.outputs->dynamics;
    EXPECT_GT(d->length, 10u);
    EXPECT_LE(d->t[d->length - 1], d->tAttach);
    EXPECT_EQ(a.outputs->hIlm->tAttach, d->tAttach);
    EXPECT_EQ(a.outputs->auxVector, nullptr);
}

namespace {

// Unwrapped argument of a complex series.
std::vector<double> unwrappedPhase(const COMPLEX16 *h, UINT4 n)
{
    std::vector<double> phase(n);
    double offset = 0.0;
    for (UINT4 k = 0; k < n; ++k) {
        const double a = std::arg(h[k]);
        if (k > 0) {
            const double jump = a + offset - phase[k - 1];
            offset -= 2.0 * std::numbers::pi * std::round(jump / (2.0 * std::numbers::pi));
        }
        phase[k] = a + offset;
    }
    return phase;
}

} // namespace

// Aligned spins do not precess: every Euler angle is 0, so the observer-frame
// modes are the co-precessing ones, h_{l,-m} = (-1)^l conj(h_lm) and the m = 0
// modes vanish. The aligned driver computes the same (2,2) mode on its own
// trajectory (fast aligned Hamiltonian, tighter tolerance, adaptive coarse
// steps): the two phases agree before the peak.
TEST_F(Drivers, AlignedSpinsThroughBothDriversGiveTheSameMode)
{
    const Observation o;
    const EvolveRun run(kAligned, o);
    ASSERT_EQ(run.status, 0);
    const UINT4 n = run.hplus->data->length;
    for (int l = 2; l <= 5; ++l) {
        const COMPLEX16TimeSeries *h0 = run.mode(l, 0);
        for (UINT4 k = 0; k < n; ++k)
            ASSERT_EQ(h0->data->data[k], COMPLEX16(0.0)) << l << " " << k;
        for (int m = 1; m <= l; ++m) {
            const COMPLEX16 *hp = run.mode(l, m)->data->data, *hm = run.mode(l, -m)->data->data;
            const double sign = l % 2 ? -1.0 : 1.0;
            for (UINT4 k = 0; k < n; k += 11)
                ASSERT_LE(std::abs(hm[k] - sign * std::conj(hp[k])), 1e-15 * std::abs(hp[k])) << l << m << " " << k;
        }
    }

    HyperParams hp = defaultSettings();
    REAL8Vector *tVec = nullptr;
    SphHarmListCAmpPhaseSequence *hlm = nullptr;
    ASSERT_EQ(evolve_SA(kAligned.m1, kAligned.m2, kAligned.chi1[2], kAligned.chi2[2], 0.0, kAligned.fMin, o.deltaT, &hp,
                        &tVec, &hlm, 0),
              0);
    const SphHarmListCAmpPhaseSequence *node = SphHarmListCAmpPhaseSequence_GetMode(hlm, 2, 2);
    ASSERT_NE(node, nullptr);
    const CAmpPhaseSequence *sa = node->sequence;
    ASSERT_EQ(sa->xdata->length, tVec->length);

    // The precessing driver's (2,2) phase on its output grid t = k dtM (the
    // joined time vector starts at 0), splined and read at the aligned
    // driver's times up to the peak.
    const double Msec = (kAligned.m1 + kAligned.m2) * kMsunSeconds, dtM = o.deltaT / Msec;
    const double tPeak = -run.hplus->epoch / Msec;
    const std::vector<double> phase = unwrappedPhase(run.mode(2, 2)->data->data, n);
    std::vector<double> t(n);
    for (UINT4 k = 0; k < n; ++k)
        t[k] = k * dtM;
    gsl_interp_accel *acc = gsl_interp_accel_alloc();
    gsl_spline *spline = gsl_spline_alloc(gsl_interp_cspline, n);
    gsl_spline_init(spline, t.data(), phase.data(), n);
    double largest = 0.0, at = 0.0, offset = 0.0;
    bool first = true;
    for (UINT4 i = 0; i < tVec->length && tVec->data[i] <= tPeak; ++i) {
        const double ti = tVec->data[i];
        if (ti > t[n - 1])
            break;
        // The aligned driver's mode is camp_real e^{i phase} (camp_imag = 0).
        const double saPhase = sa->phase->data[i] + std::arg(COMPLEX16(sa->camp_real->data[i], sa->camp_imag->data[i]));
        const double diff = gsl_spline_eval(spline, ti, acc) - saPhase;
        if (first) {
            // Both start from the same state; only a whole number of turns
            // may separate the two unwrapped phases.
            offset = 2.0 * std::numbers::pi * std::round(diff / (2.0 * std::numbers::pi));
            first = false;
        }
        if (std::fabs(diff - offset) > largest) {
            largest = std::fabs(diff - offset);
            at = ti;
        }
    }
    gsl_spline_free(spline);
    gsl_interp_accel_free(acc);
    RecordProperty("largest_22_phase_difference", std::to_string(largest));
    std::printf("largest (2,2) phase difference evolve - evolve_SA before the peak: %.3e rad at t = %.2f M "
                "(peak at %.2f M)\n",
                largest, at, tPeak);
    EXPECT_LT(largest, 1e-2);
    DestroyREAL8Vector(tVec);
    DestroySphHarmListCAmpPhaseSequence(hlm);
}

// For aligned spins evolve resamples its coarse stage on the output step and
// evolve_adaptive keeps the adaptive steps: their coarse samples differ.
TEST_F(Drivers, AdaptiveCoarseStageDiffersForAlignedSpins)
{
    const Observation o;
    const EvolveRun a(kAligned, o, false), b(kAligned, o, true);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    const SEOBdynamics *da = a.outputs->dynamics, *db = b.outputs->dynamics;
    const double dtM = o.deltaT / ((kAligned.m1 + kAligned.m2) * kMsunSeconds);
    // The first 50 samples lie in the coarse part of both joined records.
    int uniformA = 0, uniformB = 0;
    const int n = 50;
    ASSERT_GT(std::min(da->length, db->length), UINT4(n));
    for (int k = 1; k < n; ++k) {
        uniformA += std::fabs(da->t[k] - da->t[k - 1] - dtM) < 1e-9;
        uniformB += std::fabs(db->t[k] - db->t[k - 1] - dtM) < 1e-9;
    }
    EXPECT_EQ(uniformA, n - 1) << "evolve resamples the coarse stage on the output step";
    EXPECT_LT(uniformB, n - 1) << "evolve_adaptive keeps the adaptive steps";
}

// The aligned driver: exchanged bodies give the same run (no mass-ratio
// limit), a repeated eccentric call gives the same bits and the stop radius
// is given back.
TEST_F(Drivers, AlignedDriverIsReproducibleAndOrdersTheBodies)
{
    auto runSA = [](double m1, double m2, double c1, double c2, double e0, REAL8Vector **t,
                    SphHarmListCAmpPhaseSequence **h) {
        HyperParams hp = defaultSettings();
        return evolve_SA(m1, m2, c1, c2, e0, 30.0, kDeltaT, &hp, t, h, 0);
    };
    REAL8Vector *t1 = nullptr, *t2 = nullptr, *t3 = nullptr;
    SphHarmListCAmpPhaseSequence *h1 = nullptr, *h2 = nullptr, *h3 = nullptr;
    set_h_rISCO(6.0);
    ASSERT_EQ(runSA(5.0 * 1.2, 50.0 * 1.2, 0.9, -0.3, 0.0, &t1, &h1), 0);
    ASSERT_EQ(runSA(50.0 * 1.2, 5.0 * 1.2, -0.3, 0.9, 0.0, &t2, &h2), 0);
    ASSERT_EQ(t1->length, t2->length);
    EXPECT_EQ(0, std::memcmp(t1->data, t2->data, t1->length * sizeof(double)));
    const CAmpPhaseSequence *s1 = SphHarmListCAmpPhaseSequence_GetMode(h1, 2, 2)->sequence;
    const CAmpPhaseSequence *s2 = SphHarmListCAmpPhaseSequence_GetMode(h2, 2, 2)->sequence;
    EXPECT_EQ(0, std::memcmp(s1->phase->data, s2->phase->data, s1->phase->length * sizeof(double)));
    // Normal mode: every joined sequence covers the joined time vector.
    for (const SphHarmListCAmpPhaseSequence *node = h1; node; node = node->next)
        EXPECT_EQ(node->sequence->xdata->length, t1->length) << node->l << node->m;

    for (REAL8Vector **t : {&t1, &t2})
        DestroyREAL8Vector(*t);
    for (SphHarmListCAmpPhaseSequence **h : {&h1, &h2})
        DestroySphHarmListCAmpPhaseSequence(*h);

    set_h_rISCO(5.5);
    ASSERT_EQ(runSA(kAlignedEccentric.m1, kAlignedEccentric.m2, 0.5, -0.3, 0.2, &t1, &h1), 0);
    EXPECT_EQ(get_h_rISCO(), 5.5);
    ASSERT_EQ(runSA(kAlignedEccentric.m1, kAlignedEccentric.m2, 0.5, -0.3, 0.2, &t3, &h3), 0);
    EXPECT_EQ(get_h_rISCO(), 5.5);
    ASSERT_EQ(t1->length, t3->length);
    EXPECT_EQ(0, std::memcmp(t1->data, t3->data, t1->length * sizeof(double)));
    s1 = SphHarmListCAmpPhaseSequence_GetMode(h1, 2, 2)->sequence;
    const CAmpPhaseSequence *s3 = SphHarmListCAmpPhaseSequence_GetMode(h3, 2, 2)->sequence;
    EXPECT_EQ(0, std::memcmp(s1->camp_real->data, s3->camp_real->data, s1->camp_real->length * sizeof(double)));
    DestroyREAL8Vector(t1);
    DestroyREAL8Vector(t3);
    DestroySphHarmListCAmpPhaseSequence(h1);
    DestroySphHarmListCAmpPhaseSequence(h3);
}

// Attach-only mode joins the coarse and fine modes without ringdown and
// shifts the times by the attachment time: the same times as the normal run
// up to the end of the fine stage, all moved by one constant (+tAttach for
// Jz > 0).
TEST_F(Drivers, AttachOnlyModeJoinsWithoutRingdown)
{
    HyperParams hp = defaultSettings();
    REAL8Vector *tAll = nullptr, *tAttach = nullptr;
    SphHarmListCAmpPhaseSequence *hAll = nullptr, *hAttach = nullptr;
    const Binary &b = kAligned;
    ASSERT_EQ(evolve_SA(b.m1, b.m2, b.chi1[2], b.chi2[2], 0.0, b.fMin, kDeltaT, &hp, &tAll, &hAll, 0), 0);
    ASSERT_EQ(evolve_SA(b.m1, b.m2, b.chi1[2], b.chi2[2], 0.0, b.fMin, kDeltaT, &hp, &tAttach, &hAttach, 1), 0);
    ASSERT_LT(tAttach->length, tAll->length);
    const double shift = tAttach->data[0] - tAll->data[0];
    EXPECT_GT(shift, 0.0);
    for (UINT4 i = 0; i < tAttach->length; ++i)
        ASSERT_NEAR(tAttach->data[i] - tAll->data[i], shift, 1e-9 * (1.0 + shift)) << i;
    // The normal run continues the last fine time in steps of 0.02 M.
    const UINT4 nRD = tAll->length - tAttach->length;
    EXPECT_NEAR(tAll->data[tAll->length - 1] - (tAttach->data[tAttach->length - 1] - shift), 0.02 * nRD, 1e-9);
    for (const SphHarmListCAmpPhaseSequence *node = hAttach; node; node = node->next)
        EXPECT_EQ(node->sequence->xdata->length, tAttach->length);
    DestroyREAL8Vector(tAll);
    DestroyREAL8Vector(tAttach);
    DestroySphHarmListCAmpPhaseSequence(hAll);
    DestroySphHarmListCAmpPhaseSequence(hAttach);
}

// A host stop radius that can never fall to 3 (1e300 - 1 = 1e300) cannot keep
// an eccentric run repeating: the fine passes are bounded, each pass starts
// from the same stop memory (with a radius that does not change, every pass
// integrates the same trajectory), the later steps count two more per
// repetition, and the radius is given back.
TEST_F(Drivers, FinePassesAreBoundedAndStartAlike)
{
    set_h_rISCO(1e300);
    const Observation o;
    int status = -1;
    std::string log;
    {
        std::unique_ptr<EvolveRun> run;
        log = captureMessages(5, [&] { run = std::make_unique<EvolveRun>(kCheapEccentric, o); });
        status = run->status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get_h_rISCO(), 1e300);
    const int passes = countMatches(log, std::regex("Get final J/L/spins from HiS dynamics"));
    EXPECT_GE(passes, 1);
    EXPECT_LE(passes, 8);
    EXPECT_EQ(lastStep(log), 16 + 2 * (passes - 1));
    static const std::regex length("HiSR data length = ([0-9]+)");
    std::vector<int> lengths;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), length); it != std::sregex_iterator(); ++it)
        lengths.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(int(lengths.size()), passes);
    for (int len : lengths)
        EXPECT_EQ(len, lengths[0]);
    std::printf("fine passes with a stop radius of 1e300: %d\n", passes);
}

// A binary that starts less than the step-back time before merger: the fine
// stage starts near the beginning of the coarse trajectory, moved past the
// first samples, where the radial momentum still settles from the initial
// conditions and the quasi-circular fine stop test would end the stage at
// once.
TEST_F(Drivers, ShortBinaryStartsItsFineStageAfterTheSettling)
{
    const Binary shortBinary{"short", 90, 60, {0, 0, 0.9}, {0, 0, 0.9}, 0.0, 25};
    Observation o;
    Waveform w;
    const std::string log = captureMessages(4, [&] { w = callGenwave(shortBinary, o); });
    ASSERT_TRUE(w.ok) << log;
    EXPECT_TRUE(contains(log, "The fine stage starts at coarse sample")) << log;
    EXPECT_FALSE(contains(log, "Program abort"));

    HyperParams hp = defaultSettings();
    REAL8Vector *tVec = nullptr;
    SphHarmListCAmpPhaseSequence *hlm = nullptr;
    EXPECT_EQ(evolve_SA(90, 60, 0.9, 0.9, 0.0, 25.0, kDeltaT, &hp, &tVec, &hlm, 0), 0);
    DestroyREAL8Vector(tVec);
    DestroySphHarmListCAmpPhaseSequence(hlm);
}

// Starting still closer (about 6 M apart) leaves no coarse sample from which
// the fine stage could run: the run fails and says what the binary needs.
TEST_F(Drivers, BinaryStartingAtMergerNeedsALowerFrequency)
{
    const Binary late{"late", 90, 60, {0, 0, 0.9}, {0, 0, 0.9}, 0.0, 27.5};
    Waveform w;
    const std::string log = captureMessages(1, [&] { w = callGenwave(late, Observation{}); });
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(contains(log, "lower starting frequency")) << log;
}
