// The assembly stages in the order of a run, on synthetic coarse and fine
// parts: ringdown, joins, Euler angles, rotations and polarisations. The
// joined modes must be continuous across the join and the attachment, and
// the polarisations smooth.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace asmtest;

namespace {

const int kModes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
constexpr double kFineStep = 0.02;

struct Binary {
    const char *name;
    double m1, m2;
    Vec3 chi1, chi2;
    bool precessing;
};

Dynamics dynamicsAt(const PrecessingOrbit &orbit, const std::vector<double> &t)
{
    Dynamics d(CreateSEOBdynamics(UINT4(t.size())));
    for (UINT4 i = 0; i < t.size(); ++i) {
        Vec3 x, p, v;
        orbit.state(t[i], x, p, v);
        d->t[i] = t[i];
        d->x[i] = x[0], d->y[i] = x[1], d->z[i] = x[2];
        d->px[i] = p[0], d->py[i] = p[1], d->pz[i] = p[2];
        d->vx[i] = v[0], d->vy[i] = v[1], d->vz[i] = v[2];
        d->S1x[i] = orbit.S1[0], d->S1y[i] = orbit.S1[1], d->S1z[i] = orbit.S1[2];
        d->S2x[i] = orbit.S2[0], d->S2y[i] = orbit.S2[1], d->S2z[i] = orbit.S2[2];
    }
    return d;
}

// Modes of the plunge model on the times of a record; `turns` whole turns
// added to every phase, as an independent unwrapping of the fine part gives.
ModeList modesOn(const Plunge &plunge, const SEOBdynamics *d, int turns)
{
    Vector t(CreateREAL8Vector(d->length));
    std::copy_n(d->t, d->length, t->data);
    ModeList list;
    for (auto [l, m] : kModes)
        addMode(list, l, m, t.get(), [&plunge, l, m](double x) { return plunge.amp(l, m, x); },
                [&plunge, m, turns](double x) { return plunge.phase(m, x) + 2.0 * M_PI * turns; });
    return list;
}

} // namespace

class Assembly : public LeakCheckedTest, public testing::WithParamInterface<Binary> {};

TEST_P(Assembly, JoinedModesAreContinuousAcrossTheJoinAndTheRingdown)
{
    const Binary &b = GetParam();
    const double M = b.m1 + b.m2, mu1 = b.m1 / M, mu2 = b.m2 / M;
    RunRecord run(b.m1, b.m2, b.chi1[2], b.chi2[2], !b.precessing);
    PrecessingOrbit orbit;
    orbit.beta0 = b.precessing ? 0.35 : 0.0;
    for (int k = 0; k < 3; ++k) {
        orbit.S1[k] = b.chi1[k] * mu1 * mu1;
        orbit.S2[k] = b.chi2[k] * mu2 * mu2;
    }

    // Coarse part: steps shrinking from 3 M to 1 M over 0 ... ~300 M. Fine
    // part: every 0.02 M from the coarse sample nearest 200 M to 10 M past
    // the peak at ~290 M.
    std::vector<double> tc{0.0};
    while (tc.back() < 300.0)
        tc.push_back(tc.back() + 3.0 - 2.0 * tc.back() / 300.0);
    const UINT4 iStart = UINT4(std::lower_bound(tc.begin(), tc.end(), 200.0) - tc.begin());
    const double tstartHiS = tc[iStart];
    Plunge plunge{tstartHiS + 90.0 * 1.0};
    std::vector<double> tf;
    for (int j = 0; tstartHiS + j * kFineStep <= plunge.tp + 10.0; ++j)
        tf.push_back(tstartHiS + j * kFineStep);
    const Dynamics coarse = dynamicsAt(orbit, tc), fine = dynamicsAt(orbit, tf);
    const UINT4 nFine = UINT4(tf.size());
    const ModeList hCoarse = modesOn(plunge, coarse.get(), 0), hFine = modesOn(plunge, fine.get(), 3);
    const double tAttach = plunge.tp - 0.003;
    const double tPeakOmega = plunge.tp + 3.0;

    // Remnant and ringdown.
    const Vector peak = orbit.sample(tPeakOmega);
    double Mf = 0, af = 0;
    ASSERT_EQ(SEOBGetFinalSpinMass(&Mf, &af, peak.get(), &run.p), 0);
    cplx s220;
    COMPLEX16Vector one{1, &s220};
    ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&one, b.m1, b.m2, Mf, af, 2, 2, 1), 0);
    const double Msec = M * 4.92549095e-6;
    const int nRD = int(std::ceil(40.0 / (s220.imag() * Msec * kFineStep)));
    ModeList hRD;
    ComplexVector sigma;
    if (b.precessing) {
        ASSERT_EQ(SEOBAttachRDToSphHarmListhPlm(out(hRD), out(sigma), &kModes[0][0], 5, Mf, af, hFine.get(), kFineStep,
                                                int(nFine), tAttach, nRD, peak.get(), fine.get(), &run.p),
                  0);
    } else {
        SADynamics fineSA(CreateSEOBSAdynamics(nFine));
        std::copy_n(fine->t, nFine, fineSA->t);
        ASSERT_EQ(SEOBSAAttachRDToSphHarmListhPlm(out(hRD), out(sigma), &kModes[0][0], 5, Mf, af, hFine.get(),
                                                  kFineStep, int(nFine), tAttach, nRD, nullptr, fineSA.get(), &run.p),
                  0);
    }

    // Joins.
    Vector tJ;
    UINT4 nJ = 0, iJoinHiS = 0, iJoinAttach = 0;
    double tJoinHiS = 0, tJoinAttach = 0;
    ASSERT_EQ(SEOBJoinTimeVector(out(tJ), &nJ, &tJoinHiS, &iJoinHiS, &tJoinAttach, &iJoinAttach, kFineStep, tstartHiS,
                                 tAttach, nRD, coarse.get(), fine.get()),
              0);
    EXPECT_EQ(iJoinHiS, iStart);
    Dynamics joined;
    ASSERT_EQ(SEOBJoinDynamics(out(joined), coarse.get(), fine.get(), int(iJoinHiS), iJoinAttach), 0);
    ModeList hJoined;
    ASSERT_EQ(SEOBJoinSphHarmListhlm(out(hJoined), hCoarse.get(), hRD.get(), &kModes[0][0], 5, int(iStart)), 0);
    double tPeak = 0;
    UINT4 iPeak = 0;
    ASSERT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, hJoined.get(), &kModes[0][0], 5, tJ.get()), 0);
    EXPECT_NEAR(tPeak, plunge.tp, 1.0);

    // Continuity: up to the attachment the joined phase is the model's plus
    // one constant (the fine part's extra turns are taken out), and across
    // the attachment and into the ringdown no sample jumps.
    const UINT4 iA = iStart + UINT4(std::lround((plunge.tp - tstartHiS) / kFineStep));
    for (auto [l, m] : kModes) {
        const CAmpPhaseSequence *h = sequence(hJoined, l, m);
        ASSERT_EQ(h->xdata->length, nJ);
        const double offset = h->phase->data[0] - plunge.phase(m, tJ->data[0]);
        const UINT4 iRD = l == 5 ? iA - 500 : iA;
        for (UINT4 i = 0; i <= iRD; ++i) {
            ASSERT_NEAR(h->phase->data[i] - plunge.phase(m, tJ->data[i]), offset, 1e-10) << b.name << l << m << i;
            ASSERT_NEAR(h->camp_real->data[i], plunge.amp(l, m, tJ->data[i]), 1e-15) << b.name << l << m << i;
        }
        // Into the ringdown: each step's amplitude ratio and phase advance
        // stay within 1e-4 and 1% of those of the step before (the ringdown
        // matches amplitude, slope, phase and frequency, not curvature; a
        // frequency that jumped to the QNM's would double the advance).
        for (UINT4 i = iRD - 3; i < iRD + 200; ++i) {
            const double r0 = h->camp_real->data[i] / h->camp_real->data[i - 1];
            const double r1 = h->camp_real->data[i + 1] / h->camp_real->data[i];
            const double d0 = h->phase->data[i] - h->phase->data[i - 1];
            const double d1 = h->phase->data[i + 1] - h->phase->data[i];
            EXPECT_NEAR(r1, r0, 1e-4) << b.name << l << m << i;
            EXPECT_NEAR(d1, d0, 1e-2 * std::fabs(d0)) << b.name << l << m << i;
        }
    }

    // Euler angles, rotations and polarisations on a 0.5 M output grid.
    double e1[3], e2[3], e3[3];
    REAL8Vector e1J{3, e1}, e2J{3, e2}, e3J{3, e3};
    Vector Jv;
    ASSERT_EQ(SEOBJfromDynamics(out(Jv), peak.get(), &run.p), 0);
    ASSERT_EQ(SEOBBuildJframeVectors(&e1J, &e2J, &e3J, Jv.get()), 0);
    double aI = 0, bI = 0, gI = 0;
    if (b.precessing) {
        ASSERT_EQ(SEOBEulerI2JFromJframeVectors(&aI, &bI, &gI, &e1J, &e2J, &e3J), 0);
    }
    Vector alpha, beta, gamma;
    ASSERT_EQ(SEOBEulerJ2PFromDynamics(out(alpha), out(beta), out(gamma), &e1J, &e2J, &e3J, nJ, iJoinAttach,
                                       joined.get(), &run.p),
              0);
    ASSERT_EQ(SEOBEulerJ2PPostMergerExtension(alpha.get(), beta.get(), gamma.get(), sigma->data[0], sigma->data[1],
                                              tJ.get(), nJ, iJoinAttach, &run.p, 1),
              0);
    const double dtM = 0.5;
    const int nOut = int((tJ->data[nJ - 1] - tJ->data[0]) / dtM);
    SeriesList hJlm, hIlm;
    ASSERT_EQ(SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(out(hJlm), &kModes[0][0], 5, 5, dtM, nOut,
                                                                       tJ.get(), hJoined.get(), alpha.get(),
                                                                       beta.get(), gamma.get()),
              0);
    ASSERT_EQ(SEOBRotatehIlmFromhJlm(out(hIlm), hJlm.get(), 5, aI, bI, gI, dtM), 0);
    RealSeries hp(CreateREAL8TimeSeries(-tPeak * Msec, dtM * Msec, UINT4(nOut)));
    RealSeries hc(CreateREAL8TimeSeries(-tPeak * Msec, dtM * Msec, UINT4(nOut)));
    ASSERT_EQ(SEOBComputehplushcrossFromhIlm(hp.get(), hc.get(), 5, hIlm.get(), 1.0, 0.7, 0.2, 0), 0);
    double hmax = 0, jump = 0;
    for (int k = 0; k < nOut; ++k) {
        ASSERT_TRUE(std::isfinite(hp->data->data[k]) && std::isfinite(hc->data->data[k])) << k;
        hmax = std::max(hmax, std::hypot(hp->data->data[k], hc->data->data[k]));
        if (k > 0)
            jump = std::max(jump, std::hypot(hp->data->data[k] - hp->data->data[k - 1],
                                             hc->data->data[k] - hc->data->data[k - 1]));
    }
    // One output step turns the (5,5) phase by at most ~0.6 rad.
    EXPECT_GT(hmax, 0.1);
    EXPECT_LT(jump, 0.7 * hmax) << b.name;
}

INSTANTIATE_TEST_SUITE_P(Binaries, Assembly,
                         testing::Values(Binary{"EqualMass", 30, 30, {0, 0, 0}, {0, 0, 0}, false},
                                         Binary{"MassRatio3", 45, 15, {0, 0, 0.5}, {0, 0, -0.3}, false},
                                         Binary{"Precessing", 40, 20, {0.5, 0.2, 0.3}, {-0.3, 0.4, 0.1}, true}),
                         [](const testing::TestParamInfo<Binary> &info) { return std::string(info.param.name); });
