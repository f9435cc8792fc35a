// Fitted ringdown: continuity with the inspiral-plunge mode at the attachment
// sample, decay at the QNM frequency, the shared attachment sample, the
// stages over a mode table and their refusals.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace asmtest;

namespace {

constexpr double kMsun = 4.92549095e-6;
constexpr double kDt = 0.02; // fine step in M
const int kModes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};

struct Fixture {
    double m1 = 30.0, m2 = 30.0;
    double Mf = 0.0, af = 0.0;
    UINT4 nHiS = 6001;
    SADynamics dyn;
    ModeList modes;
    double tAttach;
    UINT4 i22 = 0, i55 = 0;
    Plunge plunge{};

    Fixture(double tAttachOffset = 0.007)
    {
        const double chi[3] = {0, 0, 0};
        EXPECT_EQ(VekSimIMREOBFinalMassSpinPrec(&Mf, &af, m1, m2, chi, chi), 0);
        dyn.reset(CreateSEOBSAdynamics(nHiS));
        for (UINT4 i = 0; i < nHiS; ++i)
            dyn->t[i] = 100.0 + double(i) * kDt;
        i22 = 5001;
        i55 = 4501;
        // The attachment falls between samples, nearest to sample i22.
        tAttach = dyn->t[i22] - tAttachOffset;
        plunge.tp = dyn->t[i22];
        Vector t(CreateREAL8Vector(nHiS));
        std::copy_n(dyn->t, nHiS, t->data);
        for (auto [l, m] : kModes)
            addMode(modes, l, m, t.get(), [&, l, m](double x) { return plunge.amp(l, m, x); },
                    [&, m](double x) { return plunge.phase(m, x); });
    }
};

// Fourth-order forward difference of y at sample i.
double forwardSlope(const double *y, UINT4 i)
{
    return (-25.0 * y[i] + 48.0 * y[i + 1] - 36.0 * y[i + 2] + 16.0 * y[i + 3] - 3.0 * y[i + 4]) / (12.0 * kDt);
}

int ringdownSamples(double sigma22ImInverseM) { return int(20.0 / sigma22ImInverseM / kDt); }

} // namespace

class Ringdown : public LeakCheckedTest {};

TEST_F(Ringdown, AmplitudeSlopePhaseAndFrequencyJoinTheInspiral)
{
    Fixture f;
    RunRecord run(f.m1, f.m2);
    const int nRD = 30000;
    ModeList rd;
    ComplexVector sigma;
    ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(rd), out(sigma), &kModes[0][0], 5, f.Mf, f.af, f.modes.get(), kDt,
                                              int(f.nHiS), f.tAttach, nRD, nullptr, f.dyn.get(), &run.p),
              0);
    ASSERT_EQ(sigma->length, 5u);
    double worstA = 0, worstSlope = 0, worstPhase = 0, worstFreq = 0;
    for (int k = 0; k < 5; ++k) {
        const auto [l, m] = kModes[k];
        const UINT4 i = (l == 5) ? f.i55 : f.i22;
        const CAmpPhaseSequence *in = sequence(f.modes, l, m), *o = sequence(rd, l, m);
        const double *A = o->camp_real->data, *ph = o->phase->data;
        const double A0 = in->camp_real->data[i];
        // Amplitude: the same value at the attachment sample.
        worstA = std::max(worstA, std::fabs(A[i] - A0) / A0);
        // Slope: the ringdown's (fourth-order forward difference) against the
        // inspiral's there (zero for (2,2)).
        const double slopeRD = forwardSlope(A, i);
        const double slopeInsp = (l == 2 && m == 2) ? 0.0 : f.plunge.dAmp(l, m, in->xdata->data[i]);
        worstSlope = std::max(worstSlope, std::fabs(slopeRD - slopeInsp) / A0);
        // Phase: the same value (up to whole turns fixed at the first sample).
        const double offset = ph[0] - in->phase->data[0];
        worstPhase = std::max(worstPhase, std::fabs(ph[i] - in->phase->data[i] - offset));
        // Frequency: the ringdown's rate at the start equals the inspiral's
        // one-step rate into the attachment sample.
        const double freqRD = forwardSlope(ph, i);
        const double freqInsp = (in->phase->data[i] - in->phase->data[i - 1]) / kDt;
        worstFreq = std::max(worstFreq, std::fabs(freqRD - freqInsp) / std::fabs(freqInsp));
        // Before the attachment the mode is the inspiral's.
        for (UINT4 j = 0; j < i; j += 97)
            EXPECT_NEAR(A[j], in->camp_real->data[j], 1e-15 * f.plunge.ampScale(l, m));

        // Late in the ringdown: d ln A/dt -> -Im sigma, dphi/dt -> -Re sigma.
        const UINT4 late = i + UINT4(200.0 / kDt);
        const double dlnA = (std::log(A[late + 1]) - std::log(A[late - 1])) / (2.0 * kDt);
        const double dphi = (ph[late + 1] - ph[late - 1]) / (2.0 * kDt);
        const cplx s = sigma->data[k];
        EXPECT_NEAR(dlnA, -s.imag(), 1e-9 * s.imag()) << l << m;
        EXPECT_NEAR(dphi, -s.real(), 1e-9 * s.real()) << l << m;
    }
    EXPECT_LT(worstA, 1e-14);
    EXPECT_LT(worstSlope, 1e-10);
    EXPECT_LT(worstPhase, 1e-11);
    EXPECT_LT(worstFreq, 1e-10);
    std::printf("ringdown continuity: |dA|/A %.1e, |dA'|/A %.1e (1/M), |dphi| %.1e, |domega|/omega %.1e\n", worstA,
                worstSlope, worstPhase, worstFreq);
}

TEST_F(Ringdown, StageOutputsContinueTheFineGridAndStopAfterTwentyDampingTimes)
{
    Fixture f;
    RunRecord run(f.m1, f.m2);
    // A Schwarzschild remnant of the whole mass: N = 11240 samples, and the
    // drivers' ringdown length of 40 / (Im sigma22 0.02) = 22482.
    const double Mf = 1.0, af = 0.0;
    const double imSigma22 = 0.0889623;
    const int nRD = int(std::ceil(40.0 / (imSigma22 * kDt)));
    EXPECT_EQ(nRD, 22482);
    ModeList rd;
    ComplexVector sigma;
    ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(rd), out(sigma), &kModes[0][0], 5, Mf, af, f.modes.get(), kDt,
                                              int(f.nHiS), f.tAttach, nRD, nullptr, f.dyn.get(), &run.p),
              0);
    EXPECT_NEAR(sigma->data[0].imag(), imSigma22, 1e-15);
    EXPECT_EQ(ringdownSamples(sigma->data[0].imag()), 11240);
    for (auto [l, m] : kModes) {
        const CAmpPhaseSequence *o = sequence(rd, l, m);
        ASSERT_EQ(o->xdata->length, f.nHiS + UINT4(nRD));
        const UINT4 start = l == 5 ? f.i55 : f.i22;
        // The same length for every mode, whatever its own damping time.
        EXPECT_GT(o->camp_real->data[start + 11239], 0.0) << l << m;
        EXPECT_EQ(o->camp_real->data[start + 11240], 0.0) << l << m;
        EXPECT_EQ(o->camp_real->data[f.nHiS + UINT4(nRD) - 1], 0.0);
        for (UINT4 i = 0; i < o->xdata->length; i += 1001)
            EXPECT_EQ(o->camp_imag->data[i], 0.0);
        // Times: the fine grid, then steps of deltaT without repeating its end.
        EXPECT_EQ(o->xdata->data[f.nHiS - 1], f.dyn->t[f.nHiS - 1]);
        EXPECT_EQ(o->xdata->data[f.nHiS], f.dyn->t[f.nHiS - 1] + kDt);
        EXPECT_EQ(o->xdata->data[f.nHiS + 99], f.dyn->t[f.nHiS - 1] + 100.0 * kDt);
    }
}

TEST_F(Ringdown, PrecessingStageWithSpinsAlongTheOrbitMatchesTheAlignedStage)
{
    Fixture f;
    const double chi1 = 0.6, chi2 = -0.3;
    RunRecord aligned(f.m1, f.m2, chi1, chi2);
    RunRecord precessing(f.m1, f.m2, chi1, chi2, false);
    PrecessingOrbit orbit;
    const Vec3 L = orbit.Lhat(f.tAttach);
    for (int k = 0; k < 3; ++k) {
        orbit.S1[k] = chi1 * 0.25 * L[k];
        orbit.S2[k] = chi2 * 0.25 * L[k];
    }
    const Vector sample = orbit.sample(f.tAttach);
    Dynamics dyn(CreateSEOBdynamics(f.nHiS));
    std::copy_n(f.dyn->t, f.nHiS, dyn->t);

    ModeList a, p;
    ComplexVector sa, sp;
    ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(a), out(sa), &kModes[0][0], 5, f.Mf, f.af, f.modes.get(), kDt,
                                              int(f.nHiS), f.tAttach, 15000, nullptr, f.dyn.get(), &aligned.p),
              0);
    ASSERT_EQ(SEOBAttachRDToSphHarmListhPlm(out(p), out(sp), &kModes[0][0], 5, f.Mf, f.af, f.modes.get(), kDt,
                                            int(f.nHiS), f.tAttach, 15000, sample.get(), dyn.get(), &precessing.p),
              0);
    for (auto [l, m] : kModes) {
        const CAmpPhaseSequence *x = sequence(a, l, m), *y = sequence(p, l, m);
        for (UINT4 i = 0; i < x->xdata->length; i += 7)
            ASSERT_NEAR(x->camp_real->data[i], y->camp_real->data[i], 1e-12 * Plunge::ampScale(l, m)) << l << m << i;
    }
}

TEST_F(Ringdown, L2AndL3L4ModesShareTheL2StartAndL5StartsTenMEarlier)
{
    // Direct calls with the shared index: (2,2) finds its sample, (2,1) takes
    // it even with a meaningless match time, (5,5) finds the earlier one.
    const UINT4 n = 400, extra = 20000;
    Vector t = uniformTimes(0.0, kDt, n);
    const double matchValues[4] = {0.0, t->data[300], 0.0, t->data[150]};
    REAL8Vector match{4, const_cast<double *>(matchValues)};
    const double sentinel = 7.0;
    auto signals = [&](Vector &re, Vector &im) {
        re.reset(CreateREAL8Vector(n + extra));
        im.reset(CreateREAL8Vector(n + extra));
        for (UINT4 i = 0; i < n + extra; ++i) {
            const double x = double(i) * kDt;
            re->data[i] = i < n ? 0.3 * (1.0 + 0.1 * x) * std::cos(-0.3 * x - 0.01 * x * x) : sentinel;
            im->data[i] = i < n ? 0.3 * (1.0 + 0.1 * x) * std::sin(-0.3 * x - 0.01 * x * x) : sentinel;
        }
    };
    const double Mf = 0.95, af = 0.69, m1 = 20.0, m2 = 20.0;
    cplx s22;
    COMPLEX16Vector v{1, &s22};
    ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, m1, m2, Mf, af, 2, 2, 1), 0);
    const UINT4 N = UINT4(20.0 / s22.imag() / (kDt * 40.0 * kMsun));
    auto firstChanged = [&](const Vector &re, UINT4 *last) {
        UINT4 first = n + extra;
        *last = 0;
        for (UINT4 i = 0; i < n + extra; ++i) {
            const double x = double(i) * kDt;
            const double orig = i < n ? 0.3 * (1.0 + 0.1 * x) * std::cos(-0.3 * x - 0.01 * x * x) : sentinel;
            if (re->data[i] != orig) {
                first = std::min(first, i);
                *last = i;
            }
        }
        return first;
    };

    // The ringdown overwrites samples index ... index + N - 1 (its first
    // sample may repeat the inspiral's value to the last bit).
    UINT4 index = 0, last = 0;
    Vector re, im;
    signals(re, im);
    ASSERT_EQ(VekSimIMREOBAttachFitRingdown(re.get(), im.get(), 2, 2, kDt * 40.0 * kMsun, m1, m2, 0, 0, 0, 0, 0, 0,
                                            t.get(), &match, Mf, af, &index),
              0);
    EXPECT_EQ(index, 300u);
    EXPECT_LE(firstChanged(re, &last), 301u);
    EXPECT_EQ(last, 300u + N - 1);

    // The other modes start at the shared sample without searching (here one
    // that differs from the match time).
    for (auto [l, m] : {std::pair{2, 1}, {3, 3}, {4, 4}}) {
        signals(re, im);
        index = 250;
        ASSERT_EQ(VekSimIMREOBAttachFitRingdown(re.get(), im.get(), l, m, kDt * 40.0 * kMsun, m1, m2, 0, 0, 0, 0, 0,
                                                0, t.get(), &match, Mf, af, &index),
                  0);
        EXPECT_EQ(index, 250u);
        EXPECT_EQ(last = 0, 0u);
        firstChanged(re, &last);
        EXPECT_EQ(last, 250u + N - 1) << l << m;
    }
    // (5,5) searches its own, earlier match time and overwrites the index.
    signals(re, im);
    ASSERT_EQ(VekSimIMREOBAttachFitRingdown(re.get(), im.get(), 5, 5, kDt * 40.0 * kMsun, m1, m2, 0, 0, 0, 0, 0, 0,
                                            t.get(), &match, Mf, af, &index),
              0);
    EXPECT_EQ(index, 150u);
    firstChanged(re, &last);
    EXPECT_EQ(last, 150u + N - 1);
}

TEST_F(Ringdown, RefusesWhatItCannotAttach)
{
    const UINT4 n = 400, extra = 20000;
    Vector t = uniformTimes(0.0, kDt, n);
    Vector re(CreateREAL8Vector(n + extra)), im(CreateREAL8Vector(n + extra));
    auto reset = [&] {
        for (UINT4 i = 0; i < n + extra; ++i) {
            const double x = double(i) * kDt;
            re->data[i] = 0.3 * std::cos(-0.3 * x);
            im->data[i] = 0.3 * std::sin(-0.3 * x);
        }
    };
    reset();
    const std::vector<double> before(re->data, re->data + n + extra);
    const double dt = kDt * 40.0 * kMsun, Mf = 0.95, af = 0.69;
    auto call = [&](int l, int m, const std::array<double, 6> &s, double tmatch, UINT4 index, UINT4 length) {
        double mv[4] = {0.0, tmatch, 0.0, tmatch};
        REAL8Vector match{4, mv};
        REAL8Vector r{length, re->data}, i{length, im->data};
        int status = 0;
        const std::string text = messagesOf([&] {
            status = VekSimIMREOBAttachFitRingdown(&r, &i, l, m, dt, 20.0, 20.0, s[0], s[1], s[2], s[3], s[4], s[5],
                                                   t.get(), &match, Mf, af, &index);
        });
        return std::pair{status, text};
    };
    const std::array<double, 6> none{0, 0, 0, 0, 0, 0};
    auto expectRefused = [&](std::pair<int, std::string> r, const char *message) {
        EXPECT_EQ(r.first, -1) << message;
        EXPECT_NE(r.second.find(message), std::string::npos) << r.second;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), re->data)) << message;
    };

    // Spins: a component of exactly 1 is legal, 1.0000001 or a norm above 1 not.
    EXPECT_EQ(call(2, 2, {0, 0, 1, 0, 0, 0}, t->data[300], 0, n + extra).first, 0);
    reset();
    expectRefused(call(2, 2, {0, 0, 1.0000001, 0, 0, 0}, t->data[300], 0, n + extra), "Input parameters are illegal.");
    expectRefused(call(2, 2, {0, 0, 0, 0.8, 0.8, 0}, t->data[300], 0, n + extra), "Input parameters are illegal.");
    expectRefused(call(2, 2, {NAN, 0, 0, 0, 0, 0}, t->data[300], 0, n + extra), "Input parameters are illegal.");
    // Modes without a fit, which the QNM look-up would accept.
    for (auto [l, m] : {std::pair{2, 0}, {2, -2}, {3, 2}})
        expectRefused(call(l, m, none, t->data[300], 300, n + extra), "has no fitted ringdown");
    // A match only at the last time is never found; one at the first leaves
    // no sample before it for the phase rate; a shared index still 0 neither.
    expectRefused(call(2, 2, none, t->data[n - 1], 0, n + extra), "Time of maximum amplitude is not found .");
    expectRefused(call(2, 2, none, t->data[0], 0, n + extra), "needs the sample before it");
    expectRefused(call(2, 1, none, t->data[300], 0, n + extra), "needs the sample before it");
    // The ringdown must fit into the signal.
    expectRefused(call(2, 2, none, t->data[300], 0, n + 50), "would have");
    // An amplitude that is NaN at the match gives no ringdown.
    re->data[300] = NAN;
    const auto nanCase = call(2, 1, none, t->data[300], 300, n + extra);
    EXPECT_EQ(nanCase.first, -1);
    EXPECT_NE(nanCase.second.find("is not finite"), std::string::npos);
}

TEST_F(Ringdown, StageRefusalsLeaveTheOutputsAsTheCallerGaveThem)
{
    Fixture f;
    RunRecord run(f.m1, f.m2);
    auto attach = [&](SphHarmListCAmpPhaseSequence **o, COMPLEX16Vector **s, const int *modes, int nmodes, int nHiS,
                      const SphHarmListCAmpPhaseSequence *in) {
        int status = 0;
        const std::string text = messagesOf([&] {
            status = SEOBSAAttachRDToSphHarmListhPlm(o, s, modes, nmodes, f.Mf, f.af, in, kDt, nHiS, f.tAttach, 15000,
                                                     nullptr, f.dyn.get(), &run.p);
        });
        return std::pair{status, text};
    };
    SphHarmListCAmpPhaseSequence *o = nullptr;
    COMPLEX16Vector *s = nullptr;

    // Outputs that are already set.
    COMPLEX16Vector dummy{0, nullptr};
    COMPLEX16Vector *set = &dummy;
    auto r = attach(&o, &set, &kModes[0][0], 5, int(f.nHiS), f.modes.get());
    EXPECT_EQ(r.first, -1);
    EXPECT_NE(r.second.find("output pointer for the vector sigmaQNMlm0 is not NULL."), std::string::npos);
    EXPECT_EQ(o, nullptr);

    // A mode of the table missing from the input list.
    const int withMissing[3][2] = {{2, 2}, {2, 1}, {6, 6}};
    r = attach(&o, &s, &withMissing[0][0], 3, int(f.nHiS), f.modes.get());
    EXPECT_EQ(r.first, -1);
    EXPECT_NE(r.second.find("mode (l,m) = (6,6) not found in the input mode list."), std::string::npos);
    EXPECT_EQ(o, nullptr);
    EXPECT_EQ(s, nullptr);

    // Too few fine samples to spline, or more than the dynamics holds.
    for (int nHiS : {2, int(f.nHiS) + 1}) {
        r = attach(&o, &s, &kModes[0][0], 5, nHiS, f.modes.get());
        EXPECT_EQ(r.first, -1) << nHiS;
        EXPECT_EQ(o, nullptr);
    }

    // (2,1) before (2,2): no attachment sample yet. The outputs made so far
    // stay with the caller, who releases them (the fixture checks for leaks).
    const int reversed[2][2] = {{2, 1}, {2, 2}};
    r = attach(&o, &s, &reversed[0][0], 2, int(f.nHiS), f.modes.get());
    EXPECT_EQ(r.first, -1);
    EXPECT_NE(r.second.find("VekSimIMREOBAttachFitRingdown failed for mode (l,m) = (2,1)."), std::string::npos);
    EXPECT_NE(o, nullptr);
    EXPECT_NE(s, nullptr);
    DestroySphHarmListCAmpPhaseSequence(o);
    DestroyCOMPLEX16Vector(s);
}

TEST_F(Ringdown, FinalSpinIsClampedBeforeTheQNMLookUp)
{
    Fixture f;
    RunRecord run(f.m1, f.m2);
    ComplexVector a, b;
    ModeList la, lb;
    const int one[1][2] = {{2, 2}};
    ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(la), out(a), &one[0][0], 1, f.Mf, 0.9999, f.modes.get(), kDt,
                                              int(f.nHiS), f.tAttach, 150000, nullptr, f.dyn.get(), &run.p),
              0);
    ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(lb), out(b), &one[0][0], 1, f.Mf, 0.9996, f.modes.get(), kDt,
                                              int(f.nHiS), f.tAttach, 150000, nullptr, f.dyn.get(), &run.p),
              0);
    EXPECT_EQ(a->data[0], b->data[0]);
    const CAmpPhaseSequence *x = sequence(la, 2, 2), *y = sequence(lb, 2, 2);
    for (UINT4 i = 0; i < x->xdata->length; ++i)
        ASSERT_EQ(x->camp_real->data[i], y->camp_real->data[i]);
}
