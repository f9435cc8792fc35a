// Acceptance check of the fine stage: the NQC-corrected (2,2) amplitude must
// peak clearly after the attachment point.
#include "pCoreAcceptance.h"

#include "dynamics/pSpinEOBParams.h"
#include "logMacros.h"
#include "pCoreInternal.h"
#include "pNQCcorrection.h"
#include "pUtils.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "waveform/pFactorizedWaveform.h"

#include <cmath>
#include <complex>

namespace {

using mergercore::SampleFailure;

// Return codes of both exported checks. decide() yields only the first two, so kFailed means that
// the check could not be completed.
constexpr int kAccept = 0;
constexpr int kReject = -1;
constexpr int kFailed = -2;

// The peak must lie more than this many samples after the attachment sample.
constexpr double kSamplesAfterAttachment = 9.0;

// The (2,2) coefficients and the step; false (after a message) when the check
// cannot run.
bool prepareCheck(const void *dyn, UINT4 N, const REAL8 *t, const SpinEOBParams *params,
                  SphHarmListEOBNonQCCoeffs *nqcList, double tAttachRel, const EOBNonQCCoeffs **coeffs)
{
    // dyn is an untyped pointer because both dynamics records share this test and only its
    // presence matters. It comes before any read of t, since the callers pass N = 0 and a null t
    // when dyn is null.
    if (!dyn || !params || !params->hCoeffs) {
        LOG_CRIT("acceptance check: missing dynamics or parameter record.");
        return false;
    }
    // The step is t[1] - t[0], so this must come before the next test reads both samples.
    if (N < 2) {
        LOG_CRIT("acceptance check: the dynamics holds %u samples; at least 2 are needed.", (unsigned)N);
        return false;
    }
    // Negated so that a NaN step fails as well. The step later divides the attachment time in
    // decide(), which treats the samples as equally spaced.
    if (!(t[1] - t[0] > 0.0)) {
        LOG_CRIT("acceptance check: the sample step %g is not positive.", t[1] - t[0]);
        return false;
    }
    // A NaN would make the comparison in decide() false and pass for an ordinary rejection instead
    // of a failed check.
    if (!std::isfinite(tAttachRel)) {
        LOG_CRIT("acceptance check: the attachment time %g is not finite.", tAttachRel);
        return false;
    }
    // The coefficients stay part of the list: *coeffs only points into it, and is set only when
    // every test has passed.
    const SphHarmListEOBNonQCCoeffs *node = SphHarmListEOBNonQCCoeffs_GetMode(nqcList, 2, 2);
    if (!node || !node->nqcCoeffs) {
        LOG_CRIT("acceptance check: mode (2, 2) is not in the list of NQC coefficients.");
        return false;
    }
    *coeffs = node->nqcCoeffs;
    return true;
}

// Running maximum of |h22 N22|: a sample replaces it only when strictly
// larger, so ties keep the earliest sample.
struct RunningPeak {
    // With no amplitude above zero the index stays 0, which counts as a peak at the first sample.
    double value = 0.0;
    UINT4 index = 0;
    void offer(double amplitude, UINT4 i)
    {
        // A NaN would lose this comparison unnoticed, so callers pass each amplitude through
        // finiteAmplitude() first.
        if (amplitude > value) {
            value = amplitude;
            index = i;
        }
    }
};

// Steps 3 and 4: accept when iPeakH > (int)(tAttachRel / dt) + 9. The
// truncated attachment sample stays a double, so no attachment time is out of
// range of the comparison.
int decide(const RunningPeak &peak, double tAttachRel, double dt)
{
    // For tAttachRel = 10.7 and dt = 0.5 the quotient 21.4 truncates to 21. The peak must then lie
    // beyond sample 30: index 31 is accepted, index 30 rejected.
    const double iA = std::trunc(tAttachRel / dt);
    return double(peak.index) > iA + kSamplesAfterAttachment ? kAccept : kReject;
}

bool finiteAmplitude(double amplitude, UINT4 i)
{
    if (std::isfinite(amplitude))
        return true;
    LOG_CRIT("acceptance check: the corrected (2,2) amplitude is not finite at step %d of the loop.", int(i));
    return false;
}

} // namespace

EOB_EXPORT int CheckStopCondition(SEOBdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                  REAL8 tAttachRel)
{
    // 1. The (2,2) coefficients, N and dt.
    const EOBNonQCCoeffs *coeffs = nullptr;
    // The arguments are evaluated before prepareCheck() can test dyn, hence the null guards here.
    if (!prepareCheck(dyn, dyn ? dyn->length : 0, dyn ? dyn->t : nullptr, params, nqcList, tAttachRel, &coeffs))
        return kFailed;
    const UINT4 N = dyn->length;
    const double dt = dyn->t[1] - dyn->t[0];

    // 2. The corrected (2,2) mode at every sample, as the mode stage forms it.
    const int version = get_VersionFlag();
    const bool orbitalFrameFiller = (version == mergercore::kOrbitalFrameFillerFlag);
    mergercore::PrecessingSample s;
    // Declared outside the loop so that one memo serves the prepareSample() calls of all samples.
    mergercore::FillMemo memo;
    RunningPeak peak;
    for (UINT4 i = 0; i < N; ++i) {
        COMPLEX16 h(0.0, 0.0), factor(1.0, 0.0);
        // The steps form a chain: each runs only while failure is still None, so the message below
        // names the first step that failed.
        SampleFailure failure =
            mergercore::prepareSample(params, dyn, i, orbitalFrameFiller, mergercore::Slots::Calibrated, s, memo);
        if (failure == SampleFailure::None)
            failure = mergercore::sampleMode(params, dyn, i, 2, 2, version, s, &h);
        if (failure == SampleFailure::None &&
            VekSimIMRSpinEOBNonQCCorrection(&factor, &s.cartView, dyn->omega[i], dyn->t[i], params->tWind,
                                            params->wWind, coeffs) != 0)
            failure = SampleFailure::NQCFactor;
        if (failure != SampleFailure::None) {
            LOG_CRIT("%s at step %d of the loop.", mergercore::sampleFailureText(failure), int(i));
            return kFailed;
        }
        // The NQC factor is complex and multiplies the mode before the modulus is taken. Only the
        // size of the product matters here, not its phase.
        const double amplitude = std::abs(h * factor);
        if (!finiteAmplitude(amplitude, i))
            return kFailed;
        peak.offer(amplitude, i);
    }

    // 3., 4.
    return decide(peak, tAttachRel, dt);
}

EOB_EXPORT int CheckStopConditionSA(SEOBSAdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                    REAL8 tAttachRel)
{
    const EOBNonQCCoeffs *coeffs = nullptr;
    if (!prepareCheck(dyn, dyn ? dyn->length : 0, dyn ? dyn->t : nullptr, params, nqcList, tAttachRel, &coeffs))
        return kFailed;
    const UINT4 N = dyn->length;
    const double dt = dyn->t[1] - dyn->t[0];

    // The coefficients once, for the aligned spins of the run.
    const double m1 = params->m1, m2 = params->m2, eta = params->eta;
    const double chiS = SEOBCalculateChiS(params->chi1z, params->chi2z);
    const double chiA = SEOBCalculateChiA(params->chi1z, params->chi2z);
    const double tplspin = SEOBCalculatetplspin(m1, m2, eta, params->chi1z, params->chi2z);
    // This writes into the shared params->hCoeffs, so the record is changed for later users too.
    // One call suffices because the aligned spins chi1z and chi2z are the same for every sample.
    if (VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(params->hCoeffs, m1, m2, eta, tplspin, chiS, chiA,
                                                        mergercore::kCoefficientVersion) != 0) {
        LOG_CRIT("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients.");
        return kFailed;
    }
    // Must follow the coefficient calculation, which the calibration code uses for its
    // uncalibrated modes, and precede the first mode evaluation in the loop.
    mergercore::setCalibrationSlots(params);

    const int version = get_VersionFlag();
    mergercore::AlignedSample s;
    RunningPeak peak;
    for (UINT4 i = 0; i < N; ++i) {
        s.load(dyn, i);
        const double v = std::cbrt(dyn->omega[i]);
        COMPLEX16 h(0.0, 0.0), factor(1.0, 0.0);
        // A non-zero version takes the generator that also receives rdot and r * omega; version 0
        // takes the one given only v and H.
        if (version != 0) {
            if (VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(
                    &h, &s.polarView, v, dyn->rdot[i], dyn->r[i] * dyn->omega[i], 0.0, dyn->H[i], 2, 2, params) != 0) {
                LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2 at step %d of the loop.", int(i));
                return kFailed;
            }
        } else if (VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&h, &s.polarView, v, dyn->H[i], 2, 2, params) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform at step %d of the loop.", int(i));
            return kFailed;
        }
        // The factor is evaluated at the sample's own time and omega, with the same tWind and
        // wWind throughout the loop.
        if (VekSimIMRSpinEOBSANonQCCorrection(&factor, &s.polarView, dyn->omega[i], dyn->t[i], params->tWind,
                                              params->wWind, coeffs) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBNonQCCorrection at step %d of the loop.", int(i));
            return kFailed;
        }
        const double amplitude = std::abs(h * factor);
        if (!finiteAmplitude(amplitude, i))
            return kFailed;
        peak.offer(amplitude, i);
    }
    return decide(peak, tAttachRel, dt);
}
