// The whole waveform of three binaries, every stage of a run chained in the
// driver's order: equal masses without spins, q = 3 with aligned spins and a
// precessing q = 2. The joined co-precessing modes must be the coarse modes,
// then the fine ones, then the ringdown, continuous where one part takes
// over from the other; the ringdown must die out at the remnant's QNM rate;
// the observer-frame modes and h+, hx must be finite and peak where the
// (2,2) + (2,1) amplitude does.
#include "leakCheck.h"
#include "modeStageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ostream>
#include <string>

using namespace modestage;

namespace {

struct Case {
    Binary binary;
    bool oddModesVanish; // equal masses without spins: the odd-m modes are 0
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.binary.name; }

// Generic observer of the runs.
constexpr double kInclination = 1.0, kPhiRef = 0.3, kDistance = 500.0;

const CAmpPhaseSequence *modeOf(SphHarmListCAmpPhaseSequence *list, int l, int m)
{
    const SphHarmListCAmpPhaseSequence *node = SphHarmListCAmpPhaseSequence_GetMode(list, l, m);
    return node ? node->sequence : nullptr;
}

using Series = double (*)(const CAmpPhaseSequence *, UINT4);
double lnA(const CAmpPhaseSequence *s, UINT4 i) { return std::log(s->camp_real->data[i]); }
double phaseOf(const CAmpPhaseSequence *s, UINT4 i) { return s->phase->data[i]; }

// How much the step X(j+1) - X(j) departs from the step before it: the
// second difference at j. Over a uniform grid it is X'' h^2 where X is
// smooth and once differentiable; a jump of X or of its slope at j adds the
// jump, or the slope jump times h.
double stepChange(Series X, const CAmpPhaseSequence *s, UINT4 j)
{
    return std::fabs((X(s, j + 1) - X(s, j)) - (X(s, j) - X(s, j - 1)));
}

// Largest second difference over j - w ... j + w without j: the curvature
// the neighbourhood shows.
double neighbouringStepChange(Series X, const CAmpPhaseSequence *s, UINT4 j, UINT4 w)
{
    double d = 0.0;
    for (UINT4 k = j - w; k <= j + w; ++k)
        if (k != j)
            d = std::max(d, stepChange(X, s, k));
    return d;
}

// Largest |X(k) - X(k-1)| over j - w ... j + w: the typical per-sample change.
double typicalStep(Series X, const CAmpPhaseSequence *s, UINT4 j, UINT4 w)
{
    double d = 0.0;
    for (UINT4 k = j - w; k <= j + w; ++k)
        d = std::max(d, std::fabs(X(s, k) - X(s, k - 1)));
    return d;
}

struct Worst {
    double v = 0.0;
    void operator()(double x) { v = std::max(v, x); }
};

class WholeWaveformRun : public LeakCheckedTest, public testing::WithParamInterface<Case> {};

} // namespace

TEST_P(WholeWaveformRun, ModesJoinContinuouslyRingDownAtTheQNMAndPeakAtTheAmplitudePeak)
{
    const Case &c = GetParam();
    const Binary &b = c.binary;
    WholeWaveform w;
    ASSERT_EQ(runWholeWaveform(b, kInclination, kPhiRef, kDistance, w), "");
    const FineRoad &f = w.road;
    const UINT4 k0 = w.iJoinHiS; // first fine sample of the joined series

    // The fine part starts at a coarse sample well inside the coarse part,
    // and the joined times, shared by every mode, increase strictly.
    ASSERT_GE(k0, 3u);
    ASSERT_EQ(f.coarse->t[k0], f.tStartFine);
    ASSERT_EQ(w.nJ, k0 + f.nFine + UINT4(w.nRD));
    for (UINT4 i = 1; i < w.nJ; ++i)
        ASSERT_GT(w.tJ->data[i], w.tJ->data[i - 1]) << i;

    REAL8Vector fineTimes{f.nFine, f.fine->t};
    const UINT4 nRingdown = UINT4(20.0 / (w.sigma220.imag() * kFineStep)); // samples the ringdown fills
    Worst joinA, joinPhi, rdA, rdPhi, rdCurvA, rdCurvPhi, lateRate, lateFreq;
    for (const auto &lm : kModes) {
        const int l = lm[0], m = lm[1];
        const CAmpPhaseSequence *h = modeOf(w.hJoined, l, m), *hc = modeOf(w.hCoarse, l, m),
                                *hf = modeOf(w.hFine, l, m);
        ASSERT_TRUE(h && hc && hf) << l << m;
        ASSERT_EQ(h->xdata->length, w.nJ);
        for (UINT4 i = 0; i < w.nJ; ++i) {
            ASSERT_EQ(h->xdata->data[i], w.tJ->data[i]) << l << m << " " << i;
            ASSERT_TRUE(std::isfinite(h->camp_real->data[i]) && std::isfinite(h->phase->data[i])) << l << m << " " << i;
        }
        if (c.oddModesVanish && m % 2 != 0) {
            for (UINT4 i = 0; i < w.nJ; ++i)
                ASSERT_EQ(h->camp_real->data[i], 0.0) << l << m << " " << i;
            continue;
        }

        // Up to the join the joined mode is the coarse one, sample for sample.
        for (UINT4 i = 0; i < k0; ++i) {
            ASSERT_EQ(h->camp_real->data[i], hc->camp_real->data[i]) << l << m << " " << i;
            ASSERT_EQ(h->phase->data[i], hc->phase->data[i]) << l << m << " " << i;
        }

        // The first fine sample lies at the time of coarse sample k0, which
        // the join drops: there the joined mode must still be the coarse
        // one, so that the step across the join is the coarse part's own
        // step. What it misses by is the join's jump, measured against that
        // per-sample change.
        const double jumpA = std::fabs(lnA(h, k0) - lnA(hc, k0)) / std::fabs(lnA(hc, k0) - lnA(hc, k0 - 1));
        const double jumpPhi =
            std::fabs(phaseOf(h, k0) - phaseOf(hc, k0)) / std::fabs(phaseOf(hc, k0) - phaseOf(hc, k0 - 1));
        EXPECT_LT(jumpA, 1e-3) << b.name << " (" << l << "," << m << ")";
        EXPECT_LT(jumpPhi, 1e-3) << b.name << " (" << l << "," << m << ")";
        joinA(jumpA);
        joinPhi(jumpPhi);

        // Ringdown from the fine sample nearest the attachment time (10 M
        // earlier for (5,5)); up to it the joined mode is the fine one,
        // moved by whole turns.
        const UINT4 iFine = FindClosestIndex(&fineTimes, w.tAttach - (l == 5 ? 10.0 : 0.0));
        const UINT4 j = k0 + iFine;
        ASSERT_LT(j + nRingdown, w.nJ);
        const double turns = (h->phase->data[k0] - hf->phase->data[0]) / (2.0 * M_PI);
        EXPECT_NEAR(turns, std::round(turns), 1e-9) << l << m;
        for (UINT4 i = 0; i <= iFine; ++i) {
            ASSERT_NEAR(h->camp_real->data[k0 + i], hf->camp_real->data[i], 1e-13 * hf->camp_real->data[i])
                << l << m << " " << i;
            ASSERT_NEAR(h->phase->data[k0 + i] - hf->phase->data[i], 2.0 * M_PI * std::round(turns), 1e-9)
                << l << m << " " << i;
        }

        // Across the attachment the steps of ln A and of the phase continue
        // those before it: the change of step is no larger than the
        // curvature the neighbouring samples show, and for the phase, whose
        // rate is matched, below 0.2% of its per-sample change. (Near the
        // (2,2) peak ln A hardly changes from sample to sample, so its
        // change of step is measured against the curvature only.)
        const double dA = stepChange(lnA, h, j), dPhi = stepChange(phaseOf, h, j);
        const double curvA = neighbouringStepChange(lnA, h, j, 50);
        const double curvPhi = neighbouringStepChange(phaseOf, h, j, 50);
        EXPECT_LT(dA, 3.0 * curvA) << b.name << " (" << l << "," << m << ")";
        EXPECT_LT(dPhi, 3.0 * curvPhi) << b.name << " (" << l << "," << m << ")";
        EXPECT_LT(dPhi, 2e-3 * typicalStep(phaseOf, h, j, 50)) << b.name << " (" << l << "," << m << ")";
        rdA(dA / typicalStep(lnA, h, j, 50));
        rdPhi(dPhi / typicalStep(phaseOf, h, j, 50));
        rdCurvA(dA / curvA);
        rdCurvPhi(dPhi / curvPhi);

        // Late in the ringdown, once the tanh of the amplitude and the
        // logarithmic transition of the phase have settled, the mode decays
        // and turns at the remnant's fundamental QNM of its own (l, m).
        COMPLEX16 sigma;
        ASSERT_TRUE(qnmInUnitsOfM(sigma, b, w.finalMass, w.finalSpin, l, m));
        for (UINT4 i = j + nRingdown / 2; i + 10 < j + nRingdown; i += 97) {
            const double rate = (lnA(h, i + 1) - lnA(h, i)) / kFineStep;
            const double freq = (phaseOf(h, i + 1) - phaseOf(h, i)) / kFineStep;
            EXPECT_NEAR(rate, -sigma.imag(), 1e-5 * sigma.imag()) << l << m << " " << i;
            EXPECT_NEAR(freq, -sigma.real(), 1e-5 * sigma.real()) << l << m << " " << i;
            lateRate(std::fabs(rate / -sigma.imag() - 1.0));
            lateFreq(std::fabs(freq / -sigma.real() - 1.0));
        }
    }
    std::printf("%s: largest jump over the modes at the coarse/fine join %.1e (ln A), %.1e (phase) of the per-sample "
                "change; at the ringdown, change of step %.1e (ln A), %.1e (phase) of the per-sample change, %.2f, "
                "%.2f of the neighbouring curvature; late ringdown off the QNM by %.0e (rate), %.0e (frequency)\n",
                b.name, joinA.v, joinPhi.v, rdA.v, rdPhi.v, rdCurvA.v, rdCurvPhi.v, lateRate.v, lateFreq.v);

    // The Euler angles of the rotation into the J-frame come from the joined
    // dynamics up to the attachment and from the post-merger extension
    // after it: across both joins no angle changes faster than on either
    // side (rates, since the coarse steps differ from the fine ones).
    for (const REAL8Vector *angle : {w.alphaJ2P, w.betaJ2P, w.gammaJ2P})
        for (UINT4 i : {k0, w.iJoinAttach}) {
            const double *a = angle->data, *t = w.tJ->data;
            const auto rate = [a, t](UINT4 k) { return std::fabs(a[k] - a[k - 1]) / (t[k] - t[k - 1]); };
            EXPECT_LE(rate(i), 1.01 * std::max(rate(i - 1), rate(i + 1)) + 1e-12) << b.name << " " << i;
        }

    // The l = 2 power of the observer-frame modes, which no rotation
    // changes, is that of the co-precessing (2,+-2) and (2,+-1) modes and
    // peaks at the amplitude peak of the joined modes.
    const CAmpPhaseSequence *h22 = modeOf(w.hJoined, 2, 2), *h21 = modeOf(w.hJoined, 2, 1);
    double joinedPeak = 0.0;
    for (UINT4 i = 0; i < w.nJ; ++i)
        joinedPeak =
            std::max(joinedPeak, 2.0 * (std::norm(h22->camp_real->data[i]) + std::norm(h21->camp_real->data[i])));
    double powerPeak = 0.0;
    int kPower = 0;
    for (int k = 0; k < w.nOut; ++k) {
        double power = 0.0;
        for (int m = -2; m <= 2; ++m)
            power += std::norm(VekSphHarmTimeSeriesGetMode(w.hIlm, 2, m)->data->data[k]);
        if (power > powerPeak)
            powerPeak = power, kPower = k;
    }
    EXPECT_NEAR(kPower * w.dtM, w.tPeakAmp, w.dtM) << b.name;
    EXPECT_NEAR(powerPeak, joinedPeak, 1e-4 * joinedPeak) << b.name;

    // h+ and hx: finite, and peaking near tPeakAmp, which the epoch puts at
    // t = 0. An inclined observer sees (2,-2) and the higher modes beat
    // against (2,2), which moves the peak of |h| by up to a quarter of the
    // (3,3)-(2,2) beat period, about 10 M; seen face-on an aligned-spin
    // binary shows the (2,2) mode alone, peaking within a sample.
    const auto peakTime = [&w](const REAL8TimeSeries *hp, const REAL8TimeSeries *hx) {
        double hmax = 0.0, tmax = 0.0;
        for (int k = 0; k < w.nOut; ++k) {
            const double a = std::hypot(hp->data->data[k], hx->data->data[k]);
            EXPECT_TRUE(std::isfinite(a)) << k;
            if (a > hmax)
                hmax = a, tmax = hp->epoch + k * hp->deltaT;
        }
        EXPECT_GT(hmax, 0.0);
        return tmax / w.Msec; // units of M
    };
    const double tInclined = peakTime(w.hplus, w.hcross);
    EXPECT_LT(std::fabs(tInclined), 12.0) << b.name;
    double tFaceOn = 0.0;
    REAL8TimeSeries *hp = CreateREAL8TimeSeries(w.hplus->epoch, kDeltaT, UINT4(w.nOut));
    REAL8TimeSeries *hx = CreateREAL8TimeSeries(w.hplus->epoch, kDeltaT, UINT4(w.nOut));
    ASSERT_EQ(SEOBComputehplushcrossFromhIlm(hp, hx, 5, w.hIlm, 1.0, 0.0, kPhiRef, 0), 0);
    tFaceOn = peakTime(hp, hx);
    DestroyREAL8TimeSeries(hp);
    DestroyREAL8TimeSeries(hx);
    if (f.params->alignedSpins) {
        EXPECT_LT(std::fabs(tFaceOn), w.dtM) << b.name;
    }
    std::printf("%s: peak of the l = 2 power at %.2f M, of |h| at %.2f M (inclined), %.2f M (face-on) from tPeakAmp "
                "%.2f M; output step %.2f M\n",
                b.name, kPower * w.dtM - w.tPeakAmp, tInclined, tFaceOn, w.tPeakAmp, w.dtM);
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, WholeWaveformRun,
    testing::Values(Case{{"EqualMass", 50.0, 50.0, {0, 0, 0}, {0, 0, 0}, 0.0, 18.0, 50.0}, true},
                    Case{{"MassRatio3", 75.0, 25.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 18.0, 50.0}, false},
                    Case{{"Precessing", 60.0, 30.0, {0.4, -0.3, -0.2}, {-0.3, 0.4, -0.25}, 0.0, 18.0, 50.0}, false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.binary.name); });
