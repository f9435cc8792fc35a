// Mode amplitude and phase along the precessing and the spin-aligned
// dynamics, and the list builders that do it for every mode of a table.
#include "pCoreModes.h"

#include "dynamics/pSpinEOBParams.h"
#include "logMacros.h"
#include "pCoreInternal.h"
#include "pNQCcorrection.h"
#include "pUtils.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "waveform/newFactorizedWaveformPrec.h"
#include "waveform/pFactorizedWaveform.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace mergercore {

SampleSpins sampleSpins(const SpinEOBParams *p, const SEOBdynamics *d, UINT4 i)
{
    // The factor M * M / (m1 * m1) changes the unit of the spin component from the total mass
    // squared to the body's own mass squared. For equal masses it is 4, so an S1dotLhat of 0.1
    // gives chi1 = 0.4; for masses 30 and 10 it is about 1.78 for the first body and 16 for the
    // second.
    const double M = p->m1 + p->m2;
    SampleSpins s;
    s.chi1 = d->S1dotLhat[i] * M * M / (p->m1 * p->m1);
    s.chi2 = d->S2dotLhat[i] * M * M / (p->m2 * p->m2);
    s.chiS = SEOBCalculateChiS(s.chi1, s.chi2);
    s.chiA = SEOBCalculateChiA(s.chi1, s.chi2);
    return s;
}

int fillSampleCoefficients(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, bool orbitalFrameFiller, double tplspin,
                           const SampleSpins &spins)
{
    // Both fillers write to the same record, p->hCoeffs. The orbital-frame one also takes the r,
    // lam and LN components of chiS and chiA at this sample, which is why prepareSample counts
    // those six values among its inputs only for that filler.
    if (orbitalFrameFiller)
        return EccPrec_CalcSpinPrecFacWaveformCoefficients(
            p->hCoeffs, p->m1, p->m2, p->eta, tplspin, spins.chiS, spins.chiA, d->chiS_r[i], d->chiS_lam[i],
            d->chiS_LN[i], d->chiA_r[i], d->chiA_lam[i], d->chiA_LN[i], kCoefficientVersion);
    return VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(p->hCoeffs, p->m1, p->m2, p->eta, tplspin, spins.chiS,
                                                           spins.chiA, kCoefficientVersion);
}

const char *sampleFailureText(SampleFailure failure)
{
    // The texts are string literals, so the caller may keep the pointer and must not free it. None
    // leaves the switch and reaches the last return, so each value yields a printable text.
    switch (failure) {
    case SampleFailure::OrbitalFrameFiller:
        return "failure in EccPrec_CalcSpinPrecFacWaveformCoefficients";
    case SampleFailure::PrecessingFiller:
        return "failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients";
    case SampleFailure::EccentricMode:
        return "failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2";
    case SampleFailure::CircularMode:
        return "failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform";
    case SampleFailure::NQCFactor:
        return "failure in VekSimIMRSpinEOBNonQCCorrection";
    case SampleFailure::None:
        break;
    }
    return "no failure";
}

bool FillMemo::same(const double (&inputs)[kInputs]) const
{
    // The comparison is by bytes and so stricter than ==: 0.0 and -0.0 differ, which costs only an
    // extra fill, while a NaN with the same bits matches itself. The valid flag is tested first
    // because last means nothing before the first remember.
    return valid && std::memcmp(inputs, last, sizeof last) == 0;
}

void FillMemo::remember(const double (&inputs)[kInputs])
{
    // To be called only once the coefficients and the calibration slots are both in place, since a
    // later match skips both steps.
    std::memcpy(last, inputs, sizeof last);
    valid = true;
}

SampleFailure prepareSample(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, bool orbitalFrameFiller, Slots slots,
                            PrecessingSample &s, FillMemo &memo)
{
    const SampleSpins spins = sampleSpins(p, d, i);
    const double tplspin = SEOBCalculatetplspin(p->m1, p->m2, p->eta, d->S1dotLhat[i], d->S2dotLhat[i]);
    // The filler is a pure function of these inputs, and the record comes
    // back unchanged from the mode evaluators and the NQC factor, so a sample
    // with the same inputs as the previous one (aligned spins: every sample)
    // would refill the record with the same bits.
    const double inputs[FillMemo::kInputs] = {tplspin,
                                              spins.chiS,
                                              spins.chiA,
                                              orbitalFrameFiller ? d->chiS_r[i] : 0.0,
                                              orbitalFrameFiller ? d->chiS_lam[i] : 0.0,
                                              orbitalFrameFiller ? d->chiS_LN[i] : 0.0,
                                              orbitalFrameFiller ? d->chiA_r[i] : 0.0,
                                              orbitalFrameFiller ? d->chiA_lam[i] : 0.0,
                                              orbitalFrameFiller ? d->chiA_LN[i] : 0.0};
    // The memo does not record the parameter record, the filler choice or the slots mode, so one
    // memo must serve only calls in which these stay the same. Values the plain precessing filler
    // does not take were set to 0.0 above, so that their changes do not force a refill.
    if (!memo.same(inputs)) {
        // Cleared before the filler runs: if it fails, the coefficients may be partly overwritten,
        // and the old inputs must no longer count as a match.
        memo.valid = false;
        if (fillSampleCoefficients(p, d, i, orbitalFrameFiller, tplspin, spins) != 0)
            return orbitalFrameFiller ? SampleFailure::OrbitalFrameFiller : SampleFailure::PrecessingFiller;
        // The slots are set after the filler and before the memo is updated, so a match stands for
        // a record with both done.
        if (slots == Slots::Calibrated) {
            setCalibrationSlots(p);
        } else {
            FacWaveformCoefficients *c = p->hCoeffs;
            // The coefficient record belongs to the parameters and outlives this call, so the
            // slots are cleared explicitly instead of trusting what an earlier mode left in them.
            c->f21v7c = c->f21calE = c->calSpare1 = c->calSpare2 = c->calSpare3 = c->calSpare4 = c->f55v5c = 0.0;
        }
        memo.remember(inputs);
    }
    // Loaded for every sample, also after a memo match: equal spins do not mean equal positions or
    // momenta.
    s.load(d, i);
    return SampleFailure::None;
}

SampleFailure sampleMode(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, int l, int m, int versionFlag,
                         PrecessingSample &s, COMPLEX16 *h)
{
    // The velocity is the cube root of the orbital frequency: omega = 0.027 gives v = 0.3. Any
    // non-zero flag selects the V2 evaluator, which also takes rdot, r * omega and aux3. Both
    // evaluators return 0 on success, and each has its own failure value so that the message names
    // the right one.
    const double v = std::cbrt(d->omega[i]);
    if (versionFlag != 0)
        return VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(h, &s.polarView, &s.cartView, v, s.rdot,
                                                               d->r[i] * d->omega[i], d->aux3[i], d->H[i], l, m, p) == 0
                   ? SampleFailure::None
                   : SampleFailure::EccentricMode;
    return VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(h, &s.polarView, &s.cartView, v, d->H[i], l, m, p) == 0
               ? SampleFailure::None
               : SampleFailure::CircularMode;
}

} // namespace mergercore

namespace {

using mergercore::AlignedSample;
using mergercore::OwnedSequence;
using mergercore::PrecessingSample;
using mergercore::SampleFailure;

bool calibratedMode(int l, int m)
{
    // These are the two modes for which startModeStage runs the calibration when there is no NQC.
    return (l == 2 && m == 1) || (l == 5 && m == 5);
}

// What the precessing loop stores per sample: the modulus and argument of the
// corrected mode, or the complex mode itself.
enum class Storage { AmplitudePhase, Complex };

// The arguments every per-mode stage checks before it reads the dynamics.
bool checkStageArguments(CAmpPhaseSequence **out, const void *dyn, UINT4 N, const SpinEOBParams *params, int l, int m)
{
    if (!out) {
        LOG_CRIT("pointer to CAmpPhaseSequence hlm is NULL.");
        return false;
    }
    // Callers pass N = 0 for a null dyn, so this test must precede the one on N for the message to
    // name the real cause.
    if (!dyn || !params || !params->hCoeffs) {
        LOG_CRIT("mode (%d, %d): missing dynamics or parameter record.", l, m);
        return false;
    }
    // Two samples are the minimum because startModeStage takes the time step from t[1] - t[0].
    if (N < 2) {
        LOG_CRIT("mode (%d, %d): the dynamics holds %u samples; at least 2 are needed.", l, m, (unsigned)N);
        return false;
    }
    return true;
}

// With NQC the mode's coefficients must be there and finite: one NaN would
// turn every sample of the mode into NaN.
bool checkNQCCoefficients(const EOBNonQCCoeffs *coeffs, int includeNQC, int l, int m)
{
    // Without NQC a null coeffs is valid, as the loops then do not read it.
    if (!includeNQC)
        return true;
    if (!coeffs) {
        LOG_CRIT("mode (%d, %d): NQC coefficients are missing.", l, m);
        return false;
    }
    if (!mergercore::finiteCoefficients(*coeffs)) {
        LOG_CRIT("mode (%d, %d): the NQC coefficients are not finite.", l, m);
        return false;
    }
    return true;
}

// Steps 4 and 5 of the precessing stage: every sample, then the unwrap.
int precessingModeLoop(CAmpPhaseSequence *seq, int l, int m, SEOBdynamics *dyn, const EOBNonQCCoeffs *coeffs,
                       SpinEOBParams *params, int includeNQC, mergercore::Slots slots, Storage storage)
{
    const UINT4 N = dyn->length;
    // Read once, so that all samples of the mode use the same filler and the same evaluator.
    const int version = get_VersionFlag();
    const bool orbitalFrameFiller = (version == mergercore::kOrbitalFrameFillerFlag);
    PrecessingSample s;
    // The memo lives for one mode only. The calibration in startModeStage and the other modes work
    // on the same parameter record between calls, so a match must not carry over from one mode to
    // the next.
    mergercore::FillMemo memo;
    for (UINT4 i = 0; i < N; ++i) {
        // 4.1-4.5: coefficients for the sample's spins, its values, the mode.
        COMPLEX16 h(0.0, 0.0);
        SampleFailure failure = mergercore::prepareSample(params, dyn, i, orbitalFrameFiller, slots, s, memo);
        if (failure == SampleFailure::None)
            failure = mergercore::sampleMode(params, dyn, i, l, m, version, s, &h);
        // On failure the partly filled sequence stays in the caller's *out, and the caller has to
        // free it; listOfModes does so through OwnedSequence.
        if (failure != SampleFailure::None) {
            LOG_CRIT("%s at step %d of the loop.", mergercore::sampleFailureText(failure), int(i));
            return -1;
        }
        seq->xdata->data[i] = dyn->t[i];
        // For h = 3 - 4i this branch stores 3, -4 and the phase -0.927, while the amplitude branch
        // below stores 5, 0 and the same phase. The continue also skips the NQC factor, so Complex
        // storage holds the uncorrected mode whatever includeNQC says.
        if (storage == Storage::Complex) {
            seq->camp_real->data[i] = h.real();
            seq->camp_imag->data[i] = h.imag();
            seq->phase->data[i] = std::atan2(h.imag(), h.real());
            continue;
        }
        // 4.6, 4.7: the NQC factor and the stored sample.
        COMPLEX16 factor(1.0, 0.0);
        if (includeNQC && VekSimIMRSpinEOBNonQCCorrection(&factor, &s.cartView, dyn->omega[i], dyn->t[i], params->tWind,
                                                          params->wWind, coeffs) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBNonQCCorrection at step %d of the loop.", int(i));
            return -1;
        }
        const COMPLEX16 hN = h * factor;
        seq->camp_real->data[i] = std::abs(hN);
        seq->camp_imag->data[i] = 0.0;
        seq->phase->data[i] = std::atan2(hN.imag(), hN.real());
    }
    // 5. A continuous phase.
    VekREAL8VectorUnwrapAngle(seq->phase, seq->phase);
    return 0;
}

// Creates the sequence of N samples in *out.
bool createSequence(CAmpPhaseSequence **out, UINT4 N)
{
    if (CAmpPhaseSequence_Init(out, INT4(N)) != 0) {
        LOG_CRIT("failure in CAmpPhaseSequence_Init.");
        return false;
    }
    return true;
}

bool checkListArguments(const void *list, const INT4 (*modes)[2], UINT4 nmodes)
{
    if (!list) {
        LOG_CRIT("pointer to the mode list is NULL.");
        return false;
    }
    // A null table is accepted together with nmodes = 0; the builders then add nothing and
    // succeed.
    if (nmodes > 0 && !modes) {
        LOG_CRIT("the mode table is NULL.");
        return false;
    }
    return true;
}

// The NQC coefficients of (l, m) from the list; with NQC a missing mode is a
// failure (null with a message), without NQC they are not read.
bool lookUpNQC(SphHarmListEOBNonQCCoeffs *nqcList, int l, int m, int includeNQC, const EOBNonQCCoeffs **coeffs)
{
    // The lookup runs in either case, but a null result is a failure only with NQC. A node that
    // holds no coefficients counts as missing too.
    const SphHarmListEOBNonQCCoeffs *node = SphHarmListEOBNonQCCoeffs_GetMode(nqcList, l, m);
    *coeffs = node ? node->nqcCoeffs : nullptr;
    if (includeNQC && !*coeffs) {
        LOG_CRIT("mode (%d, %d) is not in the list of NQC coefficients.", l, m);
        return false;
    }
    return true;
}

// Step 4 of the list builders: the list takes the sequence, or it is
// destroyed here.
bool addToList(SphHarmListCAmpPhaseSequence **list, OwnedSequence &seq, int l, int m)
{
    // Ownership passes only on success. Before release, seq still owns the sequence, so the early
    // return lets its destructor free it.
    if (SphHarmListCAmpPhaseSequence_AddMode(list, seq.get(), l, m) != 0) {
        LOG_CRIT("failed to add the mode (%d, %d) to the list.", l, m);
        return false;
    }
    seq.release();
    return true;
}

// The list of the given modes along a trajectory: each mode's amplitude and
// phase from modeOf(&sequence, l, m, dyn, coeffs, params, includeNQC), with
// the mode's NQC coefficients when they are included.
template <class Dynamics, class ModeOf>
int listOfModes(ModeOf modeOf, SphHarmListCAmpPhaseSequence **list, INT4 modes[][2], UINT4 nmodes, Dynamics *dyn,
                SphHarmListEOBNonQCCoeffs *nqcList, SpinEOBParams *params, INT4 includeNQC)
{
    if (!checkListArguments(list, modes, nmodes))
        return -1;
    // The modes must run one after another, because each refills the coefficients in the shared
    // parameter record. The first failure ends the loop, and modes already added stay in the list.
    for (UINT4 k = 0; k < nmodes; ++k) {
        const int l = modes[k][0], m = modes[k][1];
        const EOBNonQCCoeffs *coeffs;
        if (!lookUpNQC(nqcList, l, m, includeNQC, &coeffs))
            return -1;
        // Null until the stage creates a sequence, since the stage can fail before that point.
        CAmpPhaseSequence *raw = nullptr;
        const int status = modeOf(&raw, l, m, dyn, coeffs, params, includeNQC);
        // Wrapped before the status is looked at, so that a sequence left behind by a failed stage
        // is freed as well.
        OwnedSequence seq(raw);
        if (status != 0 || !addToList(list, seq, l, m))
            return -1;
    }
    return 0;
}

// Steps 1 to 3 of a mode stage with NQC: the arguments and the NQC
// coefficients checked, the sequence made, and without NQC the calibration
// of (2,1) and (5,5) by calibrate (named in its failure message).
template <class Dynamics, class Calibrate>
bool startModeStage(CAmpPhaseSequence **out, INT4 l, INT4 m, Dynamics *dyn, const EOBNonQCCoeffs *coeffs,
                    SpinEOBParams *params, INT4 includeNQC, Calibrate calibrate, const char *calibrateName)
{
    // The checks come first because the lines below read dyn->t and dyn->length without testing
    // dyn.
    if (!checkStageArguments(out, dyn, dyn ? dyn->length : 0, params, l, m) ||
        !checkNQCCoefficients(coeffs, includeNQC, l, m))
        return false;
    // Taken from the first two samples only, so it describes the whole record only when the
    // samples are evenly spaced.
    const double dt = dyn->t[1] - dyn->t[0];
    if (!createSequence(out, dyn->length))
        return false;
    // The peak time is passed relative to the first sample: with t[0] = 1000 and tPeakOmega = 1250
    // the calibration gets 250. With NQC this step is skipped, and setCalibrationSlots later has
    // only what params already holds. A failure here leaves the new sequence in *out.
    if (!includeNQC && calibratedMode(l, m) &&
        calibrate(params, l, m, dyn, params->tPeakOmega - dyn->t[0], params->m1, params->m2, dt) != 0) {
        LOG_CRIT("failure in %s.", calibrateName);
        return false;
    }
    return true;
}

} // namespace

int SEOBCalculatehlmAmpPhase(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBdynamics *dyn, const EOBNonQCCoeffs *coeffs,
                             SpinEOBParams *params, INT4 includeNQC)
{
    if (!startModeStage(out, l, m, dyn, coeffs, params, includeNQC, VekSimIMREOBCalcCalibCoefficientHigherModesPrec,
                        "VekSimIMREOBCalcCalibCoefficientHigherModesPrec"))
        return -1;
    // 4., 5.
    return precessingModeLoop(*out, l, m, dyn, coeffs, params, includeNQC, mergercore::Slots::Calibrated,
                              Storage::AmplitudePhase);
}

int SEOBCalculatehlmAmpPhase_noNQC(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBdynamics *dyn, SpinEOBParams *params)
{
    // This stage does not go through startModeStage: it needs neither the NQC check nor the
    // calibration, as its loop runs with the calibration slots at zero.
    if (!checkStageArguments(out, dyn, dyn ? dyn->length : 0, params, l, m))
        return -1;
    if (!createSequence(out, dyn->length))
        return -1;
    // The null coefficients are not read, because includeNQC is 0.
    return precessingModeLoop(*out, l, m, dyn, nullptr, params, 0, mergercore::Slots::Zero, Storage::Complex);
}

int SEOBSACalculatehlmAmpPhase(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBSAdynamics *dyn,
                               const EOBNonQCCoeffs *coeffs, SpinEOBParams *params, INT4 includeNQC)
{
    if (!startModeStage(out, l, m, dyn, coeffs, params, includeNQC, VekSimIMREOBSACalcCalibCoefficientHigherModes,
                        "VekSimIMREOBSACalcCalibCoefficientHigherModes"))
        return -1;
    const UINT4 N = dyn->length;

    // The coefficients once, for the aligned spins of the run.
    const double m1 = params->m1, m2 = params->m2, eta = params->eta;
    // The spins come from chi1z and chi2z in the parameters, not from the trajectory, so they are
    // the same for every sample. That is why this loop needs neither a memo nor a refill per
    // sample.
    const double chiS = SEOBCalculateChiS(params->chi1z, params->chi2z);
    const double chiA = SEOBCalculateChiA(params->chi1z, params->chi2z);
    const double tplspin = SEOBCalculatetplspin(m1, m2, eta, params->chi1z, params->chi2z);
    // Filled after startModeStage, whose calibration works on the same parameter record, and
    // before the slots are set, the same order as in prepareSample.
    if (VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(params->hCoeffs, m1, m2, eta, tplspin, chiS, chiA,
                                                        mergercore::kCoefficientVersion) != 0) {
        LOG_CRIT("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients.");
        return -1;
    }
    mergercore::setCalibrationSlots(params);

    const int version = get_VersionFlag();
    CAmpPhaseSequence *seq = *out;
    AlignedSample s;
    for (UINT4 i = 0; i < N; ++i) {
        s.load(dyn, i);
        const double v = std::cbrt(dyn->omega[i]);
        COMPLEX16 h(0.0, 0.0);
        // The V2 call gets 0.0 in the place where the precessing loop passes aux3.
        if (version != 0) {
            if (VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(
                    &h, &s.polarView, v, dyn->rdot[i], dyn->r[i] * dyn->omega[i], 0.0, dyn->H[i], l, m, params) != 0) {
                LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2 at step %d of the loop.", int(i));
                return -1;
            }
        } else if (VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&h, &s.polarView, v, dyn->H[i], l, m, params) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform at step %d of the loop.", int(i));
            return -1;
        }
        COMPLEX16 factor(1.0, 0.0);
        if (includeNQC && VekSimIMRSpinEOBSANonQCCorrection(&factor, &s.polarView, dyn->omega[i], dyn->t[i],
                                                            params->tWind, params->wWind, coeffs) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBNonQCCorrection at step %d of the loop.", int(i));
            return -1;
        }
        const COMPLEX16 hN = h * factor;
        seq->xdata->data[i] = dyn->t[i];
        // The modulus goes into camp_real with camp_imag at zero, as in the precessing amplitude
        // branch. The sum of their squares is then the squared amplitude in either storage form,
        // which is what SEOBAmplitudePeakFromAmp22Amp21 computes.
        seq->camp_real->data[i] = std::abs(hN);
        seq->camp_imag->data[i] = 0.0;
        seq->phase->data[i] = std::atan2(hN.imag(), hN.real());
    }
    VekREAL8VectorUnwrapAngle(seq->phase, seq->phase);
    return 0;
}

EOB_EXPORT int SEOBCalculateSphHarmListhlmAmpPhase(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2], UINT4 nmodes,
                                                   SEOBdynamics *dyn, SphHarmListEOBNonQCCoeffs *nqcList,
                                                   SpinEOBParams *params, INT4 includeNQC)
{
    return listOfModes(SEOBCalculatehlmAmpPhase, list, modes, nmodes, dyn, nqcList, params, includeNQC);
}

EOB_EXPORT int SEOBSACalculateSphHarmListhlmAmpPhase(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2], UINT4 nmodes,
                                                     SEOBSAdynamics *dyn, SphHarmListEOBNonQCCoeffs *nqcList,
                                                     SpinEOBParams *params, INT4 includeNQC)
{
    return listOfModes(SEOBSACalculatehlmAmpPhase, list, modes, nmodes, dyn, nqcList, params, includeNQC);
}

EOB_EXPORT int SEOBCalculateSphHarmListhlmAmpPhase_noNQC(SphHarmListCAmpPhaseSequence **list, INT4 modes[][2],
                                                         UINT4 nmodes, SEOBdynamics *dyn, SpinEOBParams *params)
{
    if (!checkListArguments(list, modes, nmodes))
        return -1;
    // A loop of its own instead of listOfModes, because this stage takes neither NQC coefficients
    // nor an includeNQC flag. Ownership works as it does there: the sequence is wrapped before the
    // status test and released once the list has it.
    for (UINT4 k = 0; k < nmodes; ++k) {
        const int l = modes[k][0], m = modes[k][1];
        CAmpPhaseSequence *raw = nullptr;
        const int status = SEOBCalculatehlmAmpPhase_noNQC(&raw, l, m, dyn, params);
        OwnedSequence seq(raw);
        if (status != 0 || !addToList(list, seq, l, m))
            return -1;
    }
    return 0;
}
