// Modes along a real fine trajectory: the five modes of the driver's table
// with their NQC corrections, which must meet the numerical-relativity fits
// at their attachment times; continuity and monotone frequency; symmetry
// under exchanging the bodies; and the mechanics of the precessing stage
// (NQC off and zero NQC agree, generator choice by the version flag, the
// complex variant, the debug series, refused inputs).
#include "leakCheck.h"
#include "modeStageTestSupport.h"

#include "gslSupport.h"
#include "merger/pCoreDebugSeries.h"
#include "merger/pCoreModes.h"
#include "merger/pCoreNQCLists.h"
#include "merger/pNQCcorrection.h"
#include "merger/pNRPeakFits.h"
#include "myLog.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "waveform/pFactorizedWaveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using namespace modestage;

namespace {

// q = 2 with aligned spins at 120 solar masses from 20 Hz: about 100 M of
// fine trajectory (5000 samples) up to the end of the plunge.
const Binary kAligned{"aligned", 80.0, 40.0, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 20.0, 50.0};
const Binary kAlignedExchanged{"exchanged", 40.0, 80.0, {0, 0, -0.3}, {0, 0, 0.5}, 0.0, 20.0, 50.0};
// q = 2 with precessing spins at 200 solar masses from 20 Hz.
const Binary kPrecessing{"precessing", 133.0, 67.0, {0.4, -0.3, 0.3}, {-0.2, 0.5, -0.25}, 0.0, 20.0, 50.0};

struct DynamicsOwner {
    SEOBdynamics *d = nullptr;
    ~DynamicsOwner()
    {
        if (d)
            DestroySEOBdynamics(d);
    }
};

// The circular driver's road to the modes: no NQC window, NQC coefficients
// of every mode on the fine trajectory, then the modes with NQC.
void modesWithNQC(FineRoad &road, NQCListOwner &nqc, ModeListOwner &modes)
{
    road.params->tWind = 0.0;
    ASSERT_EQ(SEOBCalculateSphHarmListNQCCoefficientsV4(&nqc.list, kModes, kModeCount, road.tPeakOmega, road.fine,
                                                        road.params, &road.chi1LView, &road.chi2LView),
              0);
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&modes.list, kModes, kModeCount, road.fine, nqc.list, road.params, 1),
              0);
}

// Attachment time of (l, m) on the dynamics' clock.
double attachmentTime(const FineRoad &road, const Binary &b, int l, int m)
{
    return road.tPeakOmega -
           VekSimIMREOBGetNRSpinPeakDeltaTv4(l, m, b.m1, b.m2, road.chi1L[2], road.chi2L[2], road.params->hyperParams);
}

class ModeStage : public LeakCheckedTest {};

} // namespace

// The five NQC-corrected modes of an aligned-spin run: their order, samples,
// continuity, the monotone (2,2) frequency, and the match with the fits at
// each mode's attachment time.
TEST_F(ModeStage, FiveModesAlongAnAlignedFineTrajectory)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kAligned, road), "");
    NQCListOwner nqc;
    ModeListOwner modes;
    modesWithNQC(road, nqc, modes);
    if (HasFatalFailure())
        return;
    const SEOBdynamics *f = road.fine;
    const UINT4 N = road.nFine;

    // Prepending reverses the table.
    const int order[5][2] = {{5, 5}, {4, 4}, {3, 3}, {2, 1}, {2, 2}};
    const SphHarmListCAmpPhaseSequence *node = modes.list;
    for (const auto &lm : order) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->l, lm[0]);
        EXPECT_EQ(node->m, lm[1]);
        node = node->next;
    }
    EXPECT_EQ(node, nullptr);

    const double tAttach = attachmentTime(road, kAligned, 2, 2);
    const UINT4 iA = UINT4((tAttach - f->t[0]) / kFineStep);
    ASSERT_LT(iA + 50, N);
    const double chiS = 0.5 * (road.chi1L[2] + road.chi2L[2]), chiA = 0.5 * (road.chi1L[2] - road.chi2L[2]);
    const double eta = road.params->eta;
    const double chi = (kAligned.m1 - kAligned.m2) / (kAligned.m1 + kAligned.m2) * chiA / (1.0 - 2.0 * eta) + chiS;
    double worst[5] = {0, 0, 0, 0, 0};
    for (const auto &lm : order) {
        const int l = lm[0], m = lm[1];
        const CAmpPhaseSequence *s = modes.mode(l, m);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->xdata->length, N);
        for (UINT4 i = 0; i < N; ++i) {
            ASSERT_EQ(s->xdata->data[i], f->t[i]);
            ASSERT_EQ(s->camp_imag->data[i], 0.0);
        }
        // Continuous amplitude and phase through the attachment (the
        // ringdown replaces what follows): no sample-to-sample jump, and a
        // mode frequency near m times the orbital one.
        EXPECT_LE(std::fabs(s->phase->data[0]), M_PI);
        for (UINT4 i = 0; i + 1 < iA + 50; ++i) {
            const double A = s->camp_real->data[i], dA = s->camp_real->data[i + 1] - A;
            const double dPhi = s->phase->data[i + 1] - s->phase->data[i];
            ASSERT_GT(A, 0.0) << l << m << " sample " << i;
            ASSERT_LT(std::fabs(dA), 5e-3 * A) << l << m << " sample " << i;
            ASSERT_LT(std::fabs(dPhi), 0.25) << l << m << " sample " << i;
            const double ratio = -dPhi / kFineStep / (m * f->omega[i]);
            if (i < iA) {
                ASSERT_TRUE(ratio > 0.5 && ratio < 2.0) << l << m << " sample " << i << " ratio " << ratio;
            }
        }

        // At its attachment time the corrected mode meets the fits.
        const double tNQC = attachmentTime(road, kAligned, l, m);
        eob::Spline spline;
        ASSERT_TRUE(spline.init(s->xdata->data, s->camp_real->data, N));
        const double A = spline.eval(tNQC), Ad = spline.deriv(tNQC), Add = spline.deriv2(tNQC);
        ASSERT_TRUE(spline.init(s->xdata->data, s->phase->data, N));
        const double w = -spline.deriv(tNQC), wd = -spline.deriv2(tNQC);
        const double nA = std::fabs(VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, kAligned.m1, kAligned.m2, chiS, chiA));
        const double nAd = VekSimIMREOBGetNRSpinPeakADotV4(l, m, kAligned.m1, kAligned.m2, chiS, chiA);
        const double nAdd = VekSimIMREOBGetNRSpinPeakADDotV4(l, m, kAligned.m1, kAligned.m2, chiS, chiA);
        const double nw = VekSimIMREOBGetNRSpinPeakOmegaV4(l, m, eta, chi);
        const double nwd = VekSimIMREOBGetNRSpinPeakOmegaDotV4(l, m, eta, chi);
        const double dev[5] = {std::fabs(A - nA) / nA, std::fabs(Ad - nAd) / nA, std::fabs(Add - nAdd) / nA,
                               std::fabs(w - nw) / nw, std::fabs(wd - nwd) / nw};
        EXPECT_LT(dev[0], 1e-10) << l << m;
        EXPECT_LT(dev[1], 1e-10) << l << m;
        EXPECT_LT(dev[2], 1e-9) << l << m;
        EXPECT_LT(dev[3], 1e-10) << l << m;
        EXPECT_LT(dev[4], 1e-8) << l << m;
        for (int k = 0; k < 5; ++k)
            worst[k] = std::fmax(worst[k], dev[k]);
    }
    std::printf("NQC match at the attachment times (largest over the five modes): amplitude %.1e, slope %.1e, "
                "curvature %.1e (relative to the amplitude), frequency %.1e, frequency slope %.1e (relative to the "
                "frequency)\n",
                worst[0], worst[1], worst[2], worst[3], worst[4]);

    // Single samples evaluated on their own, with a fresh fill of the
    // coefficients for the sample's spins (the effective spin from S.Lhat)
    // and the calibration values, give the stage's bits.
    SpinEOBParams *p = road.params;
    for (UINT4 i : {UINT4(0), N / 2, iA}) {
        const double M = p->m1 + p->m2;
        const double chi1 = f->S1dotLhat[i] * M * M / (p->m1 * p->m1), chi2 = f->S2dotLhat[i] * M * M / (p->m2 * p->m2);
        ASSERT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(
                      p->hCoeffs, p->m1, p->m2, p->eta,
                      SEOBCalculatetplspin(p->m1, p->m2, p->eta, f->S1dotLhat[i], f->S2dotLhat[i]),
                      SEOBCalculateChiS(chi1, chi2), SEOBCalculateChiA(chi1, chi2), 451),
                  0);
        p->hCoeffs->f21v7c = p->cal21.real();
        p->hCoeffs->f21calE = p->cal21E;
        p->hCoeffs->f55v5c = p->cal55.real();
        double cart[14] = {f->x[i],   f->y[i],   f->z[i],   f->px[i],  f->py[i],  f->pz[i],     f->S1x[i],
                           f->S1y[i], f->S1z[i], f->S2x[i], f->S2y[i], f->S2z[i], f->phiRel[i], f->phiPrec[i]};
        double polar[4] = {f->r[i], f->phi[i], f->prT[i], f->pphi[i]};
        REAL8Vector cartV{14, cart}, polarV{4, polar};
        const double rdot = (f->x[i] * f->vx[i] + f->y[i] * f->vy[i] + f->z[i] * f->vz[i]) / f->r[i];
        for (const auto &lm : order) {
            const int l = lm[0], m = lm[1];
            COMPLEX16 h, factor;
            ASSERT_EQ(VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&h, &polarV, &cartV, std::cbrt(f->omega[i]), rdot,
                                                                      f->r[i] * f->omega[i], f->aux3[i], f->H[i], l, m,
                                                                      p),
                      0);
            const EOBNonQCCoeffs *c = SphHarmListEOBNonQCCoeffs_GetMode(nqc.list, l, m)->nqcCoeffs;
            ASSERT_EQ(VekSimIMRSpinEOBNonQCCorrection(&factor, &cartV, f->omega[i], f->t[i], 0.0, 0.0, c), 0);
            const COMPLEX16 hN = h * factor;
            const CAmpPhaseSequence *s = modes.mode(l, m);
            EXPECT_EQ(std::abs(hN), s->camp_real->data[i]) << l << m << " sample " << i;
            EXPECT_NEAR(std::remainder(s->phase->data[i] - std::arg(hN), 2.0 * M_PI), 0.0, 1e-12)
                << l << m << " sample " << i;
        }
    }

    // Aligned spins: the (2,2) frequency rises monotonically to the
    // attachment.
    const CAmpPhaseSequence *h22 = modes.mode(2, 2);
    for (UINT4 i = 1; i + 1 <= iA; ++i) {
        const double before = h22->phase->data[i - 1] - h22->phase->data[i];
        const double after = h22->phase->data[i] - h22->phase->data[i + 1];
        ASSERT_GT(after, before) << "sample " << i;
    }
}

// Exchanging the bodies (masses with their spins) leaves every amplitude of
// every mode unchanged; the odd-m modes change sign (phase + pi) through the
// attachment (later in the plunge the rounding of the phase fits of the NQC
// solves, amplified by the growing NQC phase, separates the two).
TEST_F(ModeStage, ExchangingTheBodiesKeepsEveryAmplitude)
{
    FineRoad a, b;
    ASSERT_EQ(runFineRoad(kAligned, a), "");
    ASSERT_EQ(runFineRoad(kAlignedExchanged, b), "");
    NQCListOwner nqcA, nqcB;
    ModeListOwner modesA, modesB;
    modesWithNQC(a, nqcA, modesA);
    modesWithNQC(b, nqcB, modesB);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(a.nFine, b.nFine);
    const UINT4 iA = UINT4((attachmentTime(a, kAligned, 2, 2) - a.fine->t[0]) / kFineStep);
    for (UINT4 k = 0; k < kModeCount; ++k) {
        const int l = kModes[k][0], m = kModes[k][1];
        const CAmpPhaseSequence *sa = modesA.mode(l, m), *sb = modesB.mode(l, m);
        for (UINT4 i = 0; i < a.nFine; ++i) {
            ASSERT_NEAR(sa->camp_real->data[i], sb->camp_real->data[i], 4e-15 * sa->camp_real->data[i])
                << l << m << " sample " << i;
            const double shift = std::remainder(sa->phase->data[i] - sb->phase->data[i], 2.0 * M_PI);
            if (i <= iA + 50) {
                ASSERT_NEAR(std::fabs(shift), (m % 2) ? M_PI : 0.0, 1e-8) << l << m << " sample " << i;
            }
        }
    }
}

// The precessing stage on the last 40 M of a precessing fine trajectory.
TEST_F(ModeStage, PrecessingStageMechanics)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kPrecessing, road), "");
    const UINT4 first = road.nFine - 2000;
    DynamicsOwner tail;
    tail.d = samplesOf(road.fine, first, 2000);
    ASSERT_NE(tail.d, nullptr);
    SpinEOBParams *p = road.params;
    p->tWind = 0.0;
    p->tPeakOmega = road.tPeakOmega;
    p->chi1L_tPeakOmega = road.chi1L[2];
    p->chi2L_tPeakOmega = road.chi2L[2];
    INT4 table[2][2] = {{2, 2}, {2, 1}};

    // Without NQC (which calibrates (2,1)) and with all-zero NQC coefficients
    // (which uses that calibration) the stage gives the same bits.
    ModeListOwner off, zero;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&off.list, table, 2, tail.d, nullptr, p, 0), 0);
    EXPECT_NE(p->cal21.real(), 0.0);
    NQCListOwner zeroNQC;
    for (auto &lm : table) {
        auto *c = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
        ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&zeroNQC.list, c, lm[0], lm[1]), 0);
    }
    const COMPLEX16 cal21 = p->cal21;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&zero.list, table, 2, tail.d, zeroNQC.list, p, 1), 0);
    EXPECT_EQ(p->cal21, cal21);
    for (auto &lm : table) {
        const CAmpPhaseSequence *a = off.mode(lm[0], lm[1]), *b = zero.mode(lm[0], lm[1]);
        for (UINT4 i = 0; i < 2000; ++i) {
            ASSERT_EQ(a->camp_real->data[i], b->camp_real->data[i]) << i;
            ASSERT_EQ(a->phase->data[i], b->phase->data[i]) << i;
            ASSERT_EQ(a->camp_imag->data[i], 0.0);
        }
    }

    // The complex variant (calibration slots 0) of (2,2), which reads no
    // calibration slot, has the modulus and the phase of the stage.
    ModeListOwner complexModes;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase_noNQC(&complexModes.list, table, 1, tail.d, p), 0);
    const CAmpPhaseSequence *c22 = complexModes.mode(2, 2), *a22 = off.mode(2, 2);
    for (UINT4 i = 0; i < 2000; ++i) {
        const std::complex<double> h(c22->camp_real->data[i], c22->camp_imag->data[i]);
        ASSERT_EQ(std::abs(h), a22->camp_real->data[i]) << i;
        ASSERT_EQ(c22->phase->data[i], a22->phase->data[i]) << i;
    }

    // A (2,2) call without NQC leaves the calibration values alone.
    const COMPLEX16 cal55 = p->cal55;
    const double cal21E = p->cal21E;
    ModeListOwner only22;
    ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&only22.list, table, 1, tail.d, nullptr, p, 0), 0);
    EXPECT_EQ(p->cal21, cal21);
    EXPECT_EQ(p->cal21E, cal21E);
    EXPECT_EQ(p->cal55, cal55);
}

// The version flag picks the generator: the circular one for 0, the
// eccentric one for 1 to 3 (3 with the orbital-frame filler), as the debug
// series of both generators on the same samples show.
TEST_F(ModeStage, VersionFlagPicksTheGenerator)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kPrecessing, road), "");
    DynamicsOwner tail;
    tail.d = samplesOf(road.fine, road.nFine - 400, 400);
    SpinEOBParams *p = road.params;
    p->cal21 = COMPLEX16(-3.0, 0.0); // calibration values in force from an earlier calibration
    p->cal21E = -40.0;
    INT4 table[1][2] = {{2, 1}};
    NQCListOwner zeroNQC;
    ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(
                  &zeroNQC.list, static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs))), 2, 1),
              0);
    // The precessing frequency inside each mode starts from the Hamiltonian
    // coefficients the previous evaluation left, so a mode evaluated after
    // another one at the same sample agrees with the stage to rounding only.
    struct SeriesOwner {
        COMPLEX16TimeSeries *ecc = nullptr, *circ = nullptr;
        ~SeriesOwner()
        {
            DestroyCOMPLEX16TimeSeries(ecc);
            DestroyCOMPLEX16TimeSeries(circ);
        }
    };
    const int saved = get_VersionFlag();
    double circVsEcc = 0.0;
    for (int flag : {0, 1, 2, 3}) {
        set_VersionFlag(flag);
        ModeListOwner modes;
        ASSERT_EQ(SEOBCalculateSphHarmListhlmAmpPhase(&modes.list, table, 1, tail.d, zeroNQC.list, p, 1), 0);
        SeriesOwner dbg;
        ASSERT_EQ(dbg_CalculateWaveformFromDynamicsAdaS(tail.d, p, 2, 1, &dbg.ecc, &dbg.circ), 0);
        EXPECT_EQ(dbg.ecc->deltaT, tail.d->t[1] - tail.d->t[0]);
        EXPECT_EQ(dbg.ecc->epoch, 0.0);
        const CAmpPhaseSequence *s = modes.mode(2, 1);
        for (UINT4 i = 0; i < 400; ++i) {
            const double hEcc = std::abs(dbg.ecc->data->data[i]), hCirc = std::abs(dbg.circ->data->data[i]);
            ASSERT_NEAR((flag == 0) ? hCirc : hEcc, s->camp_real->data[i], 1e-9 * hEcc) << flag << " sample " << i;
            circVsEcc = std::fmax(circVsEcc, std::fabs(hCirc / hEcc - 1.0));
        }
    }
    set_VersionFlag(saved);
    EXPECT_GT(circVsEcc, 1e-6); // the two generators do differ

    // The NQC series: zero coefficients give exactly 1 + 0i at every sample.
    COMPLEX16TimeSeries *nqcSeries = nullptr;
    ASSERT_EQ(dbg_CalculateNQCTimeSeries(tail.d, p, zeroNQC.list, 2, 1, &nqcSeries), 0);
    for (UINT4 i = 0; i < 400; ++i)
        ASSERT_EQ(nqcSeries->data->data[i], COMPLEX16(1.0, 0.0));
    DestroyCOMPLEX16TimeSeries(nqcSeries);
}

// Refused inputs: a message and -1, nothing left allocated, the list of
// earlier modes kept.
TEST_F(ModeStage, RefusedInputs)
{
    FineRoad road;
    ASSERT_EQ(runFineRoad(kPrecessing, road), "");
    DynamicsOwner tail, single;
    tail.d = samplesOf(road.fine, road.nFine - 50, 50);
    single.d = samplesOf(road.fine, road.nFine - 1, 1);
    SpinEOBParams *p = road.params;
    INT4 table[3][2] = {{2, 2}, {3, 3}, {2, 2}};
    NQCListOwner nqc;
    auto *c22 = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&nqc.list, c22, 2, 2), 0);

    LOG_SetPrintDebugLogFlag(1);
    auto expectRefusal = [&](const char *text, auto call) {
        ModeListOwner modes;
        CaptureStderr();
        EXPECT_EQ(call(&modes.list), -1) << text;
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(text), std::string::npos) << err;
        return modes.list ? modes.list->l * 10 + modes.list->m : 0;
    };
    // (3,3) is missing from the NQC list: (2,2) stays in the list.
    EXPECT_EQ(expectRefusal("mode (3, 3) is not in the list of NQC coefficients.",
                            [&](SphHarmListCAmpPhaseSequence **l) {
                                return SEOBCalculateSphHarmListhlmAmpPhase(l, table, 2, tail.d, nqc.list, p, 1);
                            }),
              22);
    // A mode named twice.
    EXPECT_EQ(expectRefusal("tried to add an already existing mode",
                            [&](SphHarmListCAmpPhaseSequence **l) {
                                INT4 twice[2][2] = {{2, 2}, {2, 2}};
                                return SEOBCalculateSphHarmListhlmAmpPhase(l, twice, 2, tail.d, nqc.list, p, 1);
                            }),
              22);
    // A NaN coefficient would poison every sample.
    c22->b1 = NAN;
    expectRefusal("the NQC coefficients are not finite.", [&](SphHarmListCAmpPhaseSequence **l) {
        return SEOBCalculateSphHarmListhlmAmpPhase(l, table, 1, tail.d, nqc.list, p, 1);
    });
    c22->b1 = 0.0;
    // One sample has no step.
    expectRefusal("at least 2 are needed", [&](SphHarmListCAmpPhaseSequence **l) {
        return SEOBCalculateSphHarmListhlmAmpPhase(l, table, 1, single.d, nqc.list, p, 1);
    });
    expectRefusal("at least 2 are needed", [&](SphHarmListCAmpPhaseSequence **l) {
        return SEOBCalculateSphHarmListhlmAmpPhase_noNQC(l, table, 1, single.d, p);
    });
    expectRefusal("pointer to the mode list is NULL.", [&](SphHarmListCAmpPhaseSequence **) {
        return SEOBCalculateSphHarmListhlmAmpPhase(nullptr, table, 1, tail.d, nqc.list, p, 1);
    });
    // The debug series refuse a missing mode and leave the output alone.
    COMPLEX16TimeSeries *out = nullptr;
    CaptureStderr();
    EXPECT_EQ(dbg_CalculateNQCTimeSeries(tail.d, p, nqc.list, 4, 4, &out), -1);
    EXPECT_NE(GetCapturedStderr().find("mode (4, 4) is not in the list"), std::string::npos);
    EXPECT_EQ(out, nullptr);
    // A failing generator (eta above 1/4) ends the debug series with its
    // message; the series made so far are released.
    COMPLEX16TimeSeries *hE = nullptr, *hC = nullptr;
    const double eta = p->eta;
    p->eta = 0.3;
    CaptureStderr();
    EXPECT_EQ(dbg_CalculateWaveformFromDynamicsAdaS(tail.d, p, 2, 2, &hE, &hC), -1);
    EXPECT_NE(GetCapturedStderr().find("at step 0 of the loop."), std::string::npos);
    p->eta = eta;
    EXPECT_EQ(hE, nullptr);
    EXPECT_EQ(hC, nullptr);
    LOG_SetPrintDebugLogFlag(0);
}
