// The orbital road of a run up to its fine trajectory (the dynamics tests'
// road, with the aligned spins at the frequency peak) and the five modes of
// the driver's table. From there on the whole waveform: the J-frame, NQC
// coefficients, modes with NQC, the remnant and its ringdown, the coarse
// modes, the joins, the Euler angles, both rotations and h+, hx. Shared by
// the merger tests and the merger benchmark (no test framework inside).
#ifndef EOBWAVE_TESTS_MODESTAGETESTSUPPORT_H
#define EOBWAVE_TESTS_MODESTAGETESTSUPPORT_H

#include "../dynamics/dynamicsTestSupport.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "merger/pBHRingdown.h"
#include "merger/pCoreEuler.h"
#include "merger/pCoreFrames.h"
#include "merger/pCoreJoins.h"
#include "merger/pCoreModes.h"
#include "merger/pCoreNQCLists.h"
#include "merger/pCoreRotations.h"
#include "merger/pNQCcorrection.h"
#include "merger/pNRPeakFits.h"
#include "pUtils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace modestage {

using dyntest::Binary;
using dyntest::FineRoad;
using dyntest::kDeltaT;
using dyntest::kFineStep;
using dyntest::kMsun;
using dyntest::runFineRoad;
using dyntest::Vec3;

// The driver's mode table.
inline INT4 kModes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
constexpr UINT4 kModeCount = 5;

// Owners of the lists the merger stages hand out; each releases its list.
struct NQCListOwner {
    SphHarmListEOBNonQCCoeffs *list = nullptr;
    ~NQCListOwner() { DestroySphHarmListEOBNonQCCoeffs(list); }
    const EOBNonQCCoeffs *of(int l, int m) const
    {
        const SphHarmListEOBNonQCCoeffs *n = SphHarmListEOBNonQCCoeffs_GetMode(list, l, m);
        return n ? n->nqcCoeffs : nullptr;
    }
};
struct ModeListOwner {
    SphHarmListCAmpPhaseSequence *list = nullptr;
    ~ModeListOwner() { DestroySphHarmListCAmpPhaseSequence(list); }
    const CAmpPhaseSequence *mode(int l, int m) const
    {
        const SphHarmListCAmpPhaseSequence *n = SphHarmListCAmpPhaseSequence_GetMode(list, l, m);
        return n ? n->sequence : nullptr;
    }
};

// What the rest of a run leaves after the fine road; every member is
// released by the destructor.
struct WholeWaveform {
    FineRoad road;
    double Msec = 0.0, dtM = 0.0;
    REAL8Vector *atR10 = nullptr, *chi1L = nullptr, *chi2L = nullptr, *J = nullptr, *Lhat = nullptr;
    double e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0}, e3[3] = {0, 0, 0};
    REAL8Vector e1J{3, e1}, e2J{3, e2}, e3J{3, e3};
    double cosAngle = 0.0, tAttach = 0.0, alphaI2J = 0.0, betaI2J = 0.0, gammaI2J = 0.0;
    double finalMass = 0.0, finalSpin = 0.0;  // the spin signed along J . Lhat and clamped
    COMPLEX16 sigma220 = 0.0, sigma210 = 0.0; // units of 1/M
    int nRD = 0, nOut = 0;
    SphHarmListEOBNonQCCoeffs *nqc = nullptr;
    SphHarmListCAmpPhaseSequence *hFine = nullptr, *hRD = nullptr, *hCoarse = nullptr, *hJoined = nullptr;
    COMPLEX16Vector *sigmaQNMlm0 = nullptr;
    REAL8Vector *tJ = nullptr;
    UINT4 nJ = 0, iJoinHiS = 0, iJoinAttach = 0, iPeakAmp = 0;
    double tJoinHiS = 0.0, tJoinAttach = 0.0, tPeakAmp = 0.0;
    SEOBdynamics *joined = nullptr;
    REAL8Vector *alphaJ2P = nullptr, *betaJ2P = nullptr, *gammaJ2P = nullptr;
    SphHarmTimeSeries *hJlm = nullptr, *hIlm = nullptr;
    REAL8TimeSeries *hplus = nullptr, *hcross = nullptr;

    WholeWaveform() = default;
    WholeWaveform(const WholeWaveform &) = delete;
    WholeWaveform &operator=(const WholeWaveform &) = delete;
    ~WholeWaveform()
    {
        for (REAL8Vector *v : {atR10, chi1L, chi2L, J, Lhat, tJ, alphaJ2P, betaJ2P, gammaJ2P})
            DestroyREAL8Vector(v);
        DestroySphHarmListEOBNonQCCoeffs(nqc);
        for (SphHarmListCAmpPhaseSequence *l : {hFine, hRD, hCoarse, hJoined})
            DestroySphHarmListCAmpPhaseSequence(l);
        DestroyCOMPLEX16Vector(sigmaQNMlm0);
        if (joined)
            DestroySEOBdynamics(joined);
        DestroySphHarmTimeSeries(hJlm);
        DestroySphHarmTimeSeries(hIlm);
        DestroyREAL8TimeSeries(hplus);
        DestroyREAL8TimeSeries(hcross);
    }
};

// The fundamental QNM of (l, m) for the remnant, in units of 1/M.
inline bool qnmInUnitsOfM(COMPLEX16 &sigma, const Binary &b, double finalMass, double finalSpin, int l, int m)
{
    COMPLEX16Vector one{1, &sigma};
    if (VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&one, b.m1, b.m2, finalMass, finalSpin, l, m, 1) != 0)
        return false;
    sigma *= (b.m1 + b.m2) * kMsun;
    return true;
}

// The whole run of the precessing driver, stage by stage in its order, with
// e0 = 0 or a small eccentricity (one fine pass, no acceptance check): an
// empty string on success, else the stage that failed. The bodies come with
// m1 >= m2; the distance is in Mpc, the angles in radians.
inline std::string runWholeWaveform(const Binary &b, double inclination, double phiRef, double distance,
                                    WholeWaveform &w)
{
    const double M = b.m1 + b.m2;
    w.Msec = M * kMsun;
    w.dtM = kDeltaT / w.Msec;
    if (VekEOBCheckNyquistFrequency(b.m1, b.m2, b.chi1.data(), b.chi2.data(), kDeltaT, 4) != 0)
        return "Nyquist check";
    const std::string road = runFineRoad(b, w.road);
    if (!road.empty())
        return road;
    FineRoad &f = w.road;
    SpinEOBParams *p = f.params;

    // Frames at the frequency peak, the attachment time and the J-frame.
    const UINT4 n = f.nCoarse;
    std::vector<double> minusR(n);
    for (UINT4 i = 0; i < n; ++i)
        minusR[i] = -f.coarse->r[i];
    REAL8Vector minusRV{n, minusR.data()};
    if (SEOBInterpolateDynamicsAtTime(&w.atR10, f.coarse->t[FindClosestIndex(&minusRV, -10.0)], f.coarse) != 0)
        return "dynamics at r = 10";
    if (SEOBLFrameVectors(&w.chi1L, &w.chi2L, f.atPeak, b.m1, b.m2, p->hyperParams->flagZframe) != 0)
        return "orbital-frame spins";
    w.tAttach = f.tPeakOmega -
                VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, b.m1, b.m2, w.chi1L->data[2], w.chi2L->data[2], p->hyperParams);
    if (b.e0 != 0.0)
        SEOBCalculateNQCWindowFactorsFromDyn(f.coarse, w.tAttach, f.t6, f.tStartFine, 6.0, 0, p);
    if (SEOBJfromDynamics(&w.J, f.atPeak, p) != 0 || SEOBLhatfromDynamics(&w.Lhat, f.atPeak, p) != 0)
        return "J and Lhat";
    const double *Jv = w.J->data, *L = w.Lhat->data;
    w.cosAngle =
        (Jv[0] * L[0] + Jv[1] * L[1] + Jv[2] * L[2]) / std::sqrt(Jv[0] * Jv[0] + Jv[1] * Jv[1] + Jv[2] * Jv[2]);
    if (SEOBBuildJframeVectors(&w.e1J, &w.e2J, &w.e3J, w.J) != 0)
        return "J-frame";
    if (!p->alignedSpins &&
        SEOBEulerI2JFromJframeVectors(&w.alphaI2J, &w.betaI2J, &w.gammaI2J, &w.e1J, &w.e2J, &w.e3J) != 0)
        return "inertial-to-J angles";

    // NQC coefficients and the fine modes with NQC.
    if (SEOBCalculateSphHarmListNQCCoefficientsV4(&w.nqc, kModes, kModeCount, f.tPeakOmega, f.fine, p, w.chi1L,
                                                  w.chi2L) != 0)
        return "NQC coefficients";
    p->wWind = 1.0;
    if (SEOBCalculateSphHarmListhlmAmpPhase(&w.hFine, kModes, kModeCount, f.fine, w.nqc, p, 1) != 0)
        return "fine modes";

    // Remnant and ringdown.
    if (SEOBGetFinalSpinMass(&w.finalMass, &w.finalSpin, w.atR10, p) != 0)
        return "final state";
    if (w.cosAngle < 0.0)
        w.finalSpin = -w.finalSpin;
    w.finalSpin = std::clamp(w.finalSpin, -0.9996, 0.9996);
    if (!qnmInUnitsOfM(w.sigma220, b, w.finalMass, w.finalSpin, 2, 2))
        return "QNM (2,2)";
    w.nRD = int(std::ceil(40.0 / (w.sigma220.imag() * kFineStep)));
    if (SEOBAttachRDToSphHarmListhPlm(&w.hRD, &w.sigmaQNMlm0, &kModes[0][0], int(kModeCount), w.finalMass, w.finalSpin,
                                      w.hFine, kFineStep, int(f.nFine), w.tAttach, w.nRD, f.atPeak, f.fine, p) != 0)
        return "ringdown";

    // Coarse modes and the joins.
    if (SEOBCalculateSphHarmListhlmAmpPhase(&w.hCoarse, kModes, kModeCount, f.coarse, w.nqc, p, 1) != 0)
        return "coarse modes";
    if (SEOBJoinTimeVector(&w.tJ, &w.nJ, &w.tJoinHiS, &w.iJoinHiS, &w.tJoinAttach, &w.iJoinAttach, kFineStep,
                           f.tStartFine, w.tAttach, w.nRD, f.coarse, f.fine) != 0)
        return "joined times";
    if (SEOBJoinDynamics(&w.joined, f.coarse, f.fine, int(w.iJoinHiS), w.iJoinAttach) != 0)
        return "joined dynamics";
    if (SEOBJoinSphHarmListhlm(&w.hJoined, w.hCoarse, w.hRD, &kModes[0][0], int(kModeCount), int(w.iJoinHiS)) != 0)
        return "joined modes";
    if (SEOBAmplitudePeakFromAmp22Amp21(&w.tPeakAmp, &w.iPeakAmp, w.hJoined, &kModes[0][0], int(kModeCount), w.tJ) != 0)
        return "amplitude peak";

    // J-to-P Euler angles, continued past the attachment.
    if (SEOBEulerJ2PFromDynamics(&w.alphaJ2P, &w.betaJ2P, &w.gammaJ2P, &w.e1J, &w.e2J, &w.e3J, w.nJ, w.iJoinAttach,
                                 w.joined, p) != 0)
        return "J-to-P angles";
    if (!qnmInUnitsOfM(w.sigma210, b, w.finalMass, w.finalSpin, 2, 1))
        return "QNM (2,1)";
    if (SEOBEulerJ2PPostMergerExtension(w.alphaJ2P, w.betaJ2P, w.gammaJ2P, w.sigma220, w.sigma210, w.tJ, w.nJ,
                                        w.iJoinAttach, p, w.cosAngle < 0.0 ? -1 : 1) != 0)
        return "angle extension";

    // Rotations onto the output grid and the polarisations.
    w.nOut = int((w.tJ->data[w.nJ - 1] - w.tJ->data[0]) / w.dtM);
    if (SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(&w.hJlm, &kModes[0][0], int(kModeCount), 5, w.dtM,
                                                                 w.nOut, w.tJ, w.hJoined, w.alphaJ2P, w.betaJ2P,
                                                                 w.gammaJ2P) != 0)
        return "J-frame modes";
    if (SEOBRotatehIlmFromhJlm(&w.hIlm, w.hJlm, 5, w.alphaI2J, w.betaI2J, w.gammaI2J, w.dtM) != 0)
        return "observer-frame modes";
    w.hIlm->tAttach = w.tAttach;
    const double epoch = -w.tPeakAmp * w.Msec;
    w.hplus = CreateREAL8TimeSeries(epoch, kDeltaT, UINT4(w.nOut));
    w.hcross = CreateREAL8TimeSeries(epoch, kDeltaT, UINT4(w.nOut));
    if (!w.hplus || !w.hcross)
        return "polarisation series";
    const double amp0 = 1476.62504 * M / distance / 1e6 / 3.0856775807e16;
    if (SEOBComputehplushcrossFromhIlm(w.hplus, w.hcross, 5, w.hIlm, amp0, inclination, phiRef, 0) != 0)
        return "polarisations";
    return "";
}

// A new record holding samples first .. first + count - 1 of d (all 36 rows);
// the caller destroys it.
inline SEOBdynamics *samplesOf(const SEOBdynamics *d, UINT4 first, UINT4 count)
{
    SEOBdynamics *out = CreateSEOBdynamics(count);
    if (!out)
        return nullptr;
    out->tAttach = d->tAttach;
    for (UINT4 row = 0; row < SEOB_DYNAMICS_ROWS; ++row)
        for (UINT4 i = 0; i < count; ++i)
            out->array->data[size_t(row) * count + i] = d->array->data[size_t(row) * d->length + first + i];
    return out;
}

// The spin-aligned record of an aligned-spin fine trajectory: its rows t, r,
// phi, prT, pphi, rdot, omega and H (the caller destroys it).
inline SEOBSAdynamics *alignedRecordOf(const SEOBdynamics *d)
{
    const UINT4 n = d->length;
    REAL8Array *a = CreateREAL8Array(2, 8, int(n));
    if (!a)
        return nullptr;
    const REAL8 *rows[8] = {d->t, d->r, d->phi, d->prT, d->pphi, d->aux1, d->omega, d->H};
    for (int k = 0; k < 8; ++k)
        for (UINT4 i = 0; i < n; ++i)
            a->data[size_t(k) * n + i] = rows[k][i];
    SEOBSAdynamics *out = nullptr;
    if (SEOBComputeExtendedSEOBSAdynamics(&out, a, int(n), nullptr) != 0) {
        DestroyREAL8Array(a);
        return nullptr;
    }
    return out;
}

} // namespace modestage

#endif
