// The precessing run driver: evolve and evolve_adaptive run the numbered
// steps of one waveform, from the parameter checks to h+ and hx, and own every
// intermediate of the run.
#include "pEvolve.h"

#include "../dynamics/pExtendedDynamics.h"
#include "../dynamics/pHamiltonianDerivatives.h"
#include "../dynamics/pInitialCondition.h"
#include "../dynamics/pIntegrationStages.h"
#include "../dynamics/pInterpolation.h"
#include "../dynamics/pSpinEOBParams.h"
#include "../dynamics/pStopConditions.h"
#include "../merger/pBHRingdown.h"
#include "../merger/pCoreAcceptance.h"
#include "../merger/pCoreEuler.h"
#include "../merger/pCoreFrames.h"
#include "../merger/pCoreJoins.h"
#include "../merger/pCoreModes.h"
#include "../merger/pCoreNQCLists.h"
#include "../merger/pCoreRotations.h"
#include "../merger/pNQCcorrection.h"
#include "../merger/pNRPeakFits.h"
#include "../support/logMacros.h"
#include "../support/myUtils.h"
#include "../support/pUtils.h"
#include "../hamiltonian/pHamiltonianInternal.h"
#include "../waveform/pHamiltonianOmegaPrec.h"
#include "pDebugTables.h"
#include "pDriverInternal.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace eob::driver;

namespace {

// Rows of the integrator store of the precessing layout (time and the 14
// state entries).
constexpr double kGenericRows = 15.0;

// Everything one run makes. The destructor releases it in the order of the
// run's epilogue; what a successful run hands to the caller is taken out
// first.
struct PrecessingRun {
    // Each pointer stays null until its step has made the record, so the destructor can run after
    // a failure at any step.
    SpinEOBParams *params = nullptr;
    // Raw output of the integrator; coarse is the extended dynamics computed from it, as fine is
    // from fineArray.
    REAL8Array *coarseArray = nullptr;
    REAL8Vector *state = nullptr;
    SEOBdynamics *coarse = nullptr;
    REAL8Array *fineArray = nullptr;
    REAL8Vector *fineState = nullptr;
    // Interpolated coarse sample at the start of the fine stage, with the time in entry 0;
    // fineState is the same sample without the time.
    REAL8Vector *atStart = nullptr;
    SEOBdynamics *fine = nullptr;
    REAL8Vector *atPeak = nullptr;
    REAL8Vector *atR10 = nullptr;
    // Minus the coarse separation, one entry per sample. It serves both radius searches, for r = 6
    // and for r = 10.
    REAL8Vector *minusR = nullptr;
    REAL8Vector *J = nullptr;
    REAL8Vector *Lhat = nullptr;
    COMPLEX16Vector *sigmaQNMlm0 = nullptr;
    REAL8Vector *chi2L = nullptr;
    REAL8Vector *chi1L = nullptr;
    // Made by the fine pass that was kept, and used for the fine modes and the coarse modes alike,
    // so both halves of the joined waveform carry the same correction.
    SphHarmListEOBNonQCCoeffs *nqcList = nullptr;
    SphHarmListCAmpPhaseSequence *hlmFine = nullptr;
    SphHarmListCAmpPhaseSequence *hlmRD = nullptr;
    SphHarmListCAmpPhaseSequence *hlmCoarse = nullptr;
    REAL8Vector *tJ = nullptr;
    SphHarmListCAmpPhaseSequence *hlmJoined = nullptr;
    REAL8Vector *alphaJ2P = nullptr;
    REAL8Vector *betaJ2P = nullptr;
    REAL8Vector *gammaJ2P = nullptr;
    SphHarmTimeSeries *hJlm = nullptr;
    // Handed to the caller by a successful run.
    SEOBdynamics *joined = nullptr;
    SphHarmTimeSeries *hIlm = nullptr;
    REAL8TimeSeries *hplus = nullptr;
    REAL8TimeSeries *hcross = nullptr;

    PrecessingRun() = default;
    // A copy would release every record twice. This also makes the driver that holds the run
    // non-copyable.
    PrecessingRun(const PrecessingRun &) = delete;
    PrecessingRun &operator=(const PrecessingRun &) = delete;

    ~PrecessingRun()
    {
        DestroySpinEOBParams(params);
        destroyArray(coarseArray);
        DestroyREAL8Vector(state);
        destroyDynamics(coarse);
        destroyArray(fineArray);
        DestroyREAL8Vector(fineState);
        DestroyREAL8Vector(atStart);
        destroyDynamics(fine);
        DestroyREAL8Vector(atPeak);
        DestroyREAL8Vector(atR10);
        DestroyREAL8Vector(minusR);
        DestroyREAL8Vector(J);
        DestroyREAL8Vector(Lhat);
        DestroyCOMPLEX16Vector(sigmaQNMlm0);
        DestroyREAL8Vector(chi2L);
        DestroyREAL8Vector(chi1L);
        DestroySphHarmListEOBNonQCCoeffs(nqcList);
        DestroySphHarmListCAmpPhaseSequence(hlmFine);
        DestroySphHarmListCAmpPhaseSequence(hlmRD);
        DestroySphHarmListCAmpPhaseSequence(hlmCoarse);
        DestroyREAL8Vector(tJ);
        DestroySphHarmListCAmpPhaseSequence(hlmJoined);
        DestroyREAL8Vector(alphaJ2P);
        DestroyREAL8Vector(betaJ2P);
        DestroyREAL8Vector(gammaJ2P);
        DestroySphHarmTimeSeries(hJlm);
        destroyDynamics(joined);
        DestroySphHarmTimeSeries(hIlm);
        DestroyREAL8TimeSeries(hplus);
        DestroyREAL8TimeSeries(hcross);
    }

    // The records of one fine pass, remade by a repetition.
    void releasePass()
    {
        // Each pointer is set to null after its release: the next pass may fail before it makes
        // the record again, and the destructor would otherwise release it twice. fineState,
        // atStart and the coarse records stay, since a repeated pass starts from them.
        destroyDynamics(fine);
        fine = nullptr;
        DestroyREAL8Vector(J);
        J = nullptr;
        DestroyREAL8Vector(Lhat);
        Lhat = nullptr;
        DestroyREAL8Vector(atPeak);
        atPeak = nullptr;
        DestroyREAL8Vector(atR10);
        atR10 = nullptr;
        DestroyREAL8Vector(chi1L);
        chi1L = nullptr;
        DestroyREAL8Vector(chi2L);
        chi2L = nullptr;
        destroyArray(fineArray);
        fineArray = nullptr;
        DestroySphHarmListEOBNonQCCoeffs(nqcList);
        nqcList = nullptr;
    }

    static void destroyArray(REAL8Array *a)
    {
        // Skips null, which a run that ended early or a released pass leaves here.
        if (a)
            DestroyREAL8Array(a);
    }
    static void destroyDynamics(SEOBdynamics *d)
    {
        if (d)
            DestroySEOBdynamics(d);
    }
};

// Fundamental QNM frequency of (l, m) for the remnant, in units of 1/M.
bool fundamentalQNM(COMPLEX16 *sigma, double m1, double m2, double finalMass, double finalSpin, int l, int m,
                    double Msec)
{
    // A one-element vector on the stack that borrows value, so there is nothing to release.
    COMPLEX16 value[1] = {0.0};
    COMPLEX16Vector freq{1, value};
    if (VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&freq, m1, m2, finalMass, finalSpin, l, m, 1) == -1) {
        LOG_CRIT("failure in VekSimIMREOBGenerateQNMFreqV2FromFinalPrec for mode (l,m) = (%d,%d).", l, m);
        return false;
    }
    *sigma = Msec * value[0];
    return true;
}

// Number of ringdown samples of 0.02 M: 40 damping times of the (2,2,0) mode.
bool ringdownLength(INT4 *nRD, COMPLEX16 sigma220)
{
    // The imaginary part of the frequency is the damping rate. The test rejects zero, negative and
    // NaN rates before the division below.
    const double damping = std::imag(sigma220);
    if (!std::isfinite(damping) || !(damping > 0.0)) {
        LOG_CRIT("The (2,2,0) damping rate %g is not finite and positive.", damping);
        return false;
    }
    // A rate of 0.09 per M gives 40 / (0.09 * 0.02) = 22222.2, so 22223 samples.
    const double n = std::ceil(kRingdownDampingTimes / (damping * kFineStep));
    if (!countFits("ringdown length N_RD", n, 1.0))
        return false;
    *nRD = INT4(n);
    return true;
}

// Aligned view of a precessing state: separation, phiRel as the phase, and
// the momenta along and across that direction, as the integration stages form
// it to start a spin-aligned integration.
void alignedView(const double *state, double y[4])
{
    // A state with position (10, 0, 0), momentum (-0.001, 0.3, 0) and phase 0 becomes r = 10, phi
    // = 0, radial momentum -0.001 and angular momentum 0.3 * 10 = 3.
    const double r = std::sqrt(state[0] * state[0] + state[1] * state[1] + state[2] * state[2]);
    const double phi = state[12];
    const double c = std::cos(phi), s = std::sin(phi);
    y[0] = r;
    y[1] = phi;
    y[2] = state[3] * c + state[4] * s;
    y[3] = (state[4] * c - state[3] * s) * r;
}

// Start of the fine stage of a spin-aligned run. A binary that starts less
// than the step-back time before merger starts its fine stage at the
// beginning of the coarse trajectory, where the radial momentum is still
// settling from the initial conditions; the quasi-circular fine stop test
// (radial momentum not falling) would end the fine stage at once. The start
// then moves to the first coarse sample at which that test lets the stage run,
// never to t = 0 itself (at which the integration stages would pick the coarse
// stage's road) and never beyond the sample nearest r = 6. A run whose
// original start passes the test is not changed. false: no such sample.
bool alignedFineStart(UINT4 *iStart, UINT4 i6, const SEOBdynamics *coarse, SpinEOBParams *p)
{
    // The lower bound skips sample 0. The upper bound still lets the original start be tested when
    // it lies beyond i6. With a start of 0 and i6 = 40, samples 1 to 40 are tried in turn.
    for (UINT4 i = std::max<UINT4>(*iStart, 1); i < coarse->length && i <= std::max(i6, *iStart); ++i) {
        REAL8Vector *sample = nullptr;
        const int status = SEOBInterpolateDynamicsAtTime(&sample, coarse->t[i], coarse);
        double y[4] = {0.0, 0.0, 0.0, 0.0};
        // The interpolated sample holds the time in entry 0, so the state begins one entry later.
        if (status == 0)
            alignedView(sample->data + 1, y);
        // Released before the status is looked at, so that a failed interpolation takes the same
        // path.
        DestroyREAL8Vector(sample);
        if (status != 0)
            return false;
        if (!alignedFineStopsAtOnce(y, VekSpinAlignedHcapDerivative, p)) {
            if (i != *iStart)
                LOG_INFOM("The fine stage starts at coarse sample %u (t = %f) instead of %u: the radial momentum "
                          "is still settling before it.",
                          i, coarse->t[i], *iStart);
            *iStart = i;
            return true;
        }
    }
    return false;
}

// The numbered steps of one precessing run; each returns false to end the run
// as failed at the step in progress.
class PrecessingDriver {
public:
    // The driver keeps its own copy. checkParams() may swap the bodies in it, and the later steps
    // then read the heavier body as number 1 whatever order the caller used.
    struct Inputs {
        bool adaptive;
        double m1, m2;
        double chi1[3], chi2[3];
        int onlyL2;
        HyperParams *hp;
        REAL8TimeSeries **hplus, **hcross;
        SEOBCoreOutputs *outputs;
        double phi, distance, e0, fMin, deltaT, inclination;
    };

    explicit PrecessingDriver(const Inputs &in) : in_(in) {}

    int run()
    {
        // The order is fixed, since each step reads records that earlier ones left in r_ and in
        // the members below. The first false skips the rest, and step_ then still holds the number
        // of the step that failed.
        const bool ok = checkParams() && initialize() && solveInitialConditions() && coarseStage() && fineStage() &&
                        fineModes() && attachRingdown() && join() && eulerJ2P() && eulerJ2PExtension() &&
                        rotateToJFrame() && rotateToIFrame() && polarisations() && handBack();
        return finishRun(!ok, step_);
    }

private:
    bool checkParams();
    bool initialize();
    bool solveInitialConditions();
    bool coarseStage();
    bool fineStage();
    bool finePass();
    bool framesAtPeak(int rerun);
    bool nqcCoefficients(int rerun);
    bool fineModes();
    bool attachRingdown();
    bool join();
    bool eulerJ2P();
    bool eulerJ2PExtension();
    bool rotateToJFrame();
    bool rotateToIFrame();
    bool polarisations();
    bool handBack();

    Inputs in_;
    ModeTable modes_;
    PrecessingRun r_;
    int step_ = 0;
    struct FrequencyMemos {
        eob::PrecessingFrequencyMemo precessing;
        eob::AlignedNonKeplerMemo aligned;
    };
    // Filled after each fine integration and emptied after the coarse modes. Declared after r_, so
    // on an early exit it is destroyed before the records of the run.
    std::optional<FrequencyMemos> frequencyMemos_;

    // Derived quantities (M in solar masses).
    double M_ = 0.0, Msec_ = 0.0, dtM_ = 0.0, amp0_ = 0.0, MfMin_ = 0.0;
    // Tolerances of a precessing run; initialize() tightens them for aligned spins.
    double absTol_ = 1e-8, relTol_ = 1e-8;
    // Coarse stage and step back.
    double tStepBack_ = kMinStepBack, t6_ = 0.0;
    // i6_ and iStart_ index the coarse dynamics: the sample nearest r = 6 and the one where the
    // fine stage starts.
    UINT4 nCoarse_ = 0, i6_ = 0, iStart_ = 0;
    double tstartHiS_ = 0.0, tendHiS_ = 0.0;
    // Fine pass.
    UINT4 nFine_ = 0;
    // All of these belong to the latest fine pass and are overwritten by a repetition.
    double rISCO_ = 0.0, tPeakOmega_ = 0.0, tAttach_ = 0.0, cosAngle_ = 0.0;
    double alphaI2J_ = 0.0, betaI2J_ = 0.0, gammaI2J_ = 0.0;
    double e1_[3] = {0.0, 0.0, 0.0}, e2_[3] = {0.0, 0.0, 0.0}, e3_[3] = {0.0, 0.0, 0.0};
    // Vector views of the three arrays above, so what the frame builder writes lands in e1_, e2_
    // and e3_. They point into this object, which therefore must not be copied or moved.
    REAL8Vector e1J_{3, e1_}, e2J_{3, e2_}, e3J_{3, e3_};
    // Ringdown, joins and output.
    double finalMass_ = 0.0, finalSpin_ = 0.0;
    INT4 nRD_ = 0;
    UINT4 nJ_ = 0, iJoinHiS_ = 0, iJoinAttach_ = 0, iPeakAmp_ = 0;
    double tJoinHiS_ = 0.0, tJoinAttach_ = 0.0, tPeakAmp_ = 0.0;
    INT4 nOut_ = 0;
};

bool PrecessingDriver::checkParams()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Check params.");
    Inputs &in = in_;
    // Comes first because the lines below write through hp and read from it.
    if (const char *missing =
            firstNull({{"hp", in.hp}, {"hplus", in.hplus}, {"hcross", in.hcross}, {"outputs", in.outputs}})) {
        LOG_CRIT("%s is null: the driver needs the settings record, both output series pointers and the outputs "
                 "record.",
                 missing);
        return false;
    }
    // Written into the host's own settings record, before initialize() passes that record on.
    in.hp->flagZframe = 0;
    if (!checkPrecessingInputs(in.m1, in.m2, in.chi1, in.chi2, in.fMin, in.deltaT, in.distance, in.e0, in.inclination,
                               in.phi) ||
        !checkStepBack(in.hp))
        return false;
    // Must precede the ratio test, which relies on m1 >= m2: masses 1 and 150 are swapped and then
    // rejected with q = 150.
    orderHeavierFirst(in.m1, in.m2, in.chi1, in.chi2);
    if (in.m1 / in.m2 > 100.0) {
        LOG_CRIT("q = m1/m2 = %.16g: the mass ratio must not exceed 100.", in.m1 / in.m2);
        return false;
    }
    M_ = in.m1 + in.m2;
    double fMax = 0.0;
    VekEOBHighestInitialFreq(&fMax, M_);
    if (in.fMin > fMax)
        LOG_CRIT("Initial frequency is too high, the limit is %4.10f", fMax);
    if (VekEOBCheckNyquistFrequency(in.m1, in.m2, in.chi1, in.chi2, in.deltaT, 4) != 0)
        return false;

    Msec_ = M_ * kSolarMassSeconds;
    // Output step in units of M: 1/4096 s at 50 solar masses is about 0.991 M.
    dtM_ = in.deltaT / Msec_;
    // Mass as a length over the distance, both in metres. For 50 solar masses at 100 Mpc this is
    // about 2.39e-20.
    amp0_ = kSolarMassMetres * M_ / in.distance / 1e6 / kParsecMetres;
    MfMin_ = Msec_ * in.fMin;
    // The integrator sizes its first store from the interval and the step.
    return storeFits("coarse integration store", std::trunc((kCoarseSpanSeconds / Msec_) / dtM_) + 2.0, kGenericRows,
                     "deltaT is too small") &&
           storeFits("fine integration store", std::trunc(std::max(kMinStepBack, in.hp->tStepBack) / kFineStep) + 2.0,
                     kGenericRows, "tStepBack is too large");
}

bool PrecessingDriver::initialize()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Initialization.");
    const Inputs &in = in_;
    r_.params = CreateSpinEOBParams(in.m1, in.m2, in.chi1[0], in.chi1[1], in.chi1[2], in.chi2[0], in.chi2[1],
                                    in.chi2[2], in.hp, in.e0);
    if (!r_.params)
        return false;
    const double hostStepBack = r_.params->hyperParams->tStepBack;
    // The host's step back counts only above 200 M. coarseStage() may lengthen the value further,
    // so it is not final here.
    tStepBack_ = kMinStepBack > hostStepBack ? kMinStepBack : hostStepBack;
    // Aligned runs integrate with tighter tolerances, in the coarse stage and in the fine one.
    if (r_.params->alignedSpins) {
        absTol_ = 1e-10;
        relTol_ = 1e-9;
    }
    return true;
}

bool PrecessingDriver::solveInitialConditions()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Solve Initial Conditions.");
    // Fourteen entries: position, momentum and the two spins take the first twelve, and entry 12
    // is the phase that alignedView() reads.
    r_.state = CreateREAL8Vector(14);
    if (!r_.state)
        return false;
    const int status = SEOBInitialConditions(r_.state, MfMin_, in_.e0, r_.params);
    const double *ic = r_.state->data;
    // Logged before the status is tested, so the debug log also shows the state of a failed solve.
    logInitialConditions(ic, MfMin_, dtM_, in_.e0);
    if (status != 0)
        reportInitialConditionsFailed(MfMin_, in_.e0);
    return status == 0;
}

bool PrecessingDriver::coarseStage()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Evolve EOB trajectory with adaptive sampling.");
    SpinEOBParams *p = r_.params;
    // A spin-aligned run's coarse stage is resampled on dtM (the last
    // argument), a precessing run's keeps its adaptive steps.
    const auto integrate = in_.adaptive ? SEOBIntegrateDynamics_adaptive : SEOBIntegrateDynamics;
    if (integrate(&r_.coarseArray, &nCoarse_, r_.state, absTol_, relTol_, dtM_, kCoarseMinStep, 0.0,
                  kCoarseSpanSeconds / Msec_, p, UINT4(p->alignedSpins)) != 0)
        return false;
    LOG_DBG("AdaS data length = %d", int(nCoarse_));
    // The searches and interpolations below need a few samples. This test also keeps nCoarse_ - 1
    // from wrapping around.
    if (nCoarse_ < kMinCoarseSamples) {
        LOG_CRIT("The coarse stage produced %u samples; at least %u are needed.", nCoarse_, kMinCoarseSamples);
        return false;
    }
    if (SEOBComputeExtendedSEOBdynamics(&r_.coarse, r_.coarseArray, int(nCoarse_), p) != 0)
        return false;
    r_.minusR = CreateREAL8Vector(nCoarse_);
    if (!r_.minusR)
        return false;
    // Changing the sign makes the values grow as the orbit shrinks, so the searches run over a
    // rising series and take the negated radius as target.
    for (UINT4 i = 0; i < nCoarse_; ++i)
        r_.minusR->data[i] = -r_.coarse->r[i];
    i6_ = FindClosestIndex(r_.minusR, -kStepBackRadius);
    t6_ = r_.coarse->t[i6_];
    // The fine stage has to start before the sample nearest r = 6, with ten output steps to spare.
    // If the coarse stage ends at 5000, t6_ is 4700 and dtM_ is 0.25, the step back becomes 300 +
    // 2.5 = 302.5 M.
    tStepBack_ = std::max(tStepBack_, r_.coarse->t[nCoarse_ - 1] - t6_ + 10.0 * dtM_);
    // Debug mode 1 ends the run here. Returning false makes run() report an abort, and the
    // caller's output pointers are not written.
    if (get_InputDebugFlag() == 1) {
        writeModeDebugTables(1, r_.coarse, p, 0.0);
        return false;
    }
    return true;
}

bool PrecessingDriver::fineStage()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Step back and evolve EOB trajectory at high sampling rate (HiS).");
    SpinEOBParams *p = r_.params;
    const SEOBdynamics *coarse = r_.coarse;
    // Checked again because coarseStage() may have raised the step back above the value that
    // checkParams() tested.
    if (!storeFits("fine integration store", std::trunc(tStepBack_ / kFineStep) + 2.0, kGenericRows,
                   "the step-back time is too large"))
        return false;
    const double tCLast = coarse->t[nCoarse_ - 1];
    iStart_ = stepBackIndex(coarse->t, nCoarse_, tStepBack_);
    // Precessing runs keep the start found by stepBackIndex(). For aligned runs the call may move
    // iStart_ forward, so the start time is read after it.
    if (p->alignedSpins && !alignedFineStart(&iStart_, i6_, coarse, p)) {
        reportStartTooLate(coarse->r[0], M_);
        return false;
    }
    tstartHiS_ = coarse->t[iStart_];
    LOG_DBG("Interpolate Dynamics At Time %f (%f)/%f", tstartHiS_, tCLast - tStepBack_, tCLast);
    if (SEOBInterpolateDynamicsAtTime(&r_.atStart, tstartHiS_, r_.coarse) != 0)
        return false;
    r_.fineState = CreateREAL8Vector(14);
    if (!r_.fineState)
        return false;
    // Drops the time in entry 0 of the interpolated sample: the integrator takes the state alone
    // and gets the start time as an argument.
    for (int k = 0; k < 14; ++k)
        r_.fineState->data[k] = r_.atStart->data[k + 1];
    // Both fields are reset before the snapshot is taken, so a repeated pass finds them reset too.
    // omega and omegaPeaked are left as the coarse stage set them.
    p->prevRdot = 0.0;
    p->terminationReason = -999;
    const StopMemory firstPass = StopMemory::take(p);
    tendHiS_ = tstartHiS_ + tStepBack_;

    // The fine pass, repeated with a lowered stop radius while an eccentric
    // run's acceptance check rejects it.
    for (int pass = 1;; ++pass) {
        const int rerun = pass > 1;
        // Must come before the integration, whose stop tests changed these fields during the
        // previous pass.
        if (rerun)
            firstPass.restore(p);
        if (!finePass())
            return false;
        // The later stages evaluate the modes of every fine and coarse sample
        // once per mode and stage: the frequencies of a state are remembered
        // until the coarse modes are done.
        frequencyMemos_.emplace();
        if (!framesAtPeak(rerun) || !nqcCoefficients(rerun))
            return false;
        // Circular runs take the first pass as it is. An eccentric run is checked while its radius
        // is above 3.
        if (in_.e0 == 0.0 || !(rISCO_ > 3.0))
            return true;
        // The attachment time is passed relative to the first fine sample, not on the time axis of
        // the run.
        const int check = CheckStopCondition(r_.fine, p, r_.nqcList, tAttach_ - r_.fine->t[0]);
        const PassVerdict verdict = judgeFinePass(check, pass, rISCO_);
        if (verdict != PassVerdict::Repeat)
            return verdict == PassVerdict::Accept;
        r_.releasePass();
    }
}

bool PrecessingDriver::finePass()
{
    SpinEOBParams *p = r_.params;
    // Read anew in each pass, because a rejection lowers the process-wide radius between passes.
    // The member then records which radius this pass ran with.
    rISCO_ = get_h_rISCO();
    LOG_DBG("tStepBack = %g", tStepBack_);
    LOG_DBG("Integrate Dynamics");
    // Runs from tstartHiS_, so the fine samples share the time axis of the coarse ones and the two
    // can be joined later. The last argument asks for evenly spaced samples, here for precessing
    // runs as well.
    if (SEOBIntegrateDynamics(&r_.fineArray, &nFine_, r_.fineState, absTol_, relTol_, kFineStep, 0.0, tstartHiS_,
                              tendHiS_, p, 1) != 0)
        return false;
    LOG_DBG("HiSR data length = %d", int(nFine_));
    if (nFine_ < kMinFineSamples) {
        LOG_CRIT("The fine stage produced %u samples; at least %u are needed.", nFine_, kMinFineSamples);
        return false;
    }
    if (SEOBComputeExtendedSEOBdynamics(&r_.fine, r_.fineArray, int(nFine_), p) != 0)
        return false;
    INT4 found = 0;
    if (SEOBLocateTimePeakOmega(&tPeakOmega_, &found, r_.fineArray, r_.fine, INT4(nFine_), p) != 0)
        return false;
    LOG_DBG("Locate timePeak of omega = %f", tPeakOmega_);
    return true;
}

bool PrecessingDriver::framesAtPeak(int rerun)
{
    // Counted in each pass, so a run with a repetition uses two more step numbers and its later
    // steps are numbered higher.
    EOB_BEGIN_STEP(step_, "Step %d_ Get final J/L/spins from HiS dynamics at peak of Omega, compute constant angles "
                          "EulerI2J.");
    SpinEOBParams *p = r_.params;
    if (SEOBInterpolateDynamicsAtTime(&r_.atPeak, tPeakOmega_, r_.fine) != 0)
        return false;
    // The r = 10 sample comes from the coarse dynamics and is the same in each pass. It is made
    // again because releasePass() frees it with the other records.
    const UINT4 i10 = FindClosestIndex(r_.minusR, -kFinalStateRadius);
    if (SEOBInterpolateDynamicsAtTime(&r_.atR10, r_.coarse->t[i10], r_.coarse) != 0)
        return false;
    if (SEOBLFrameVectors(&r_.chi1L, &r_.chi2L, r_.atPeak, in_.m1, in_.m2, p->hyperParams->flagZframe) != 0) {
        LOG_CRIT("The spin projections at the peak of the orbital frequency could not be formed.");
        return false;
    }
    const double *c1 = r_.chi1L->data, *c2 = r_.chi2L->data;
    LOG_DBG("chi1L_tPeakOmega = (%.16e, %.16e, %.16e)\n", c1[0], c1[1], c1[2]);
    LOG_DBG("chi2L_tPeakOmega = (%.16e, %.16e, %.16e)\n", c2[0], c2[1], c2[2]);
    const double Deltat22 = VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, in_.m1, in_.m2, c1[2], c2[2], p->hyperParams);
    // The attachment lies Deltat22 before the peak of the orbital frequency: a peak at 4950 with a
    // shift of 2.5 gives 4947.5. A negative shift puts it after the peak.
    tAttach_ = tPeakOmega_ - Deltat22;
    LOG_INFOM("The location of attachment is %f, Deltat22 = %f", tAttach_, Deltat22);
    // Eccentric runs need the window of the correction factor. The first calculation uses the
    // coarse dynamics and the radius 6.
    if (in_.e0 != 0.0)
        SEOBCalculateNQCWindowFactorsFromDyn(r_.coarse, tAttach_, t6_, tstartHiS_, kStepBackRadius, 0, p);
    // A repeated pass follows with a second calculation from its own fine dynamics and the lowered
    // stop radius. The order matters, since both calls work on the same parameter record.
    if (rerun) {
        LOG_INFOM("re-calculating window parameters; rISCO = %f, rmin = %f", rISCO_, r_.fine->r[r_.fine->length - 1]);
        SEOBCalculateNQCWindowFactorsFromDyn(r_.fine, tAttach_, t6_, tstartHiS_, rISCO_, 1, p);
    }
    if (SEOBJfromDynamics(&r_.J, r_.atPeak, p) != 0 || SEOBLhatfromDynamics(&r_.Lhat, r_.atPeak, p) != 0) {
        LOG_CRIT("The total angular momentum or the orbital direction at the peak could not be formed.");
        return false;
    }
    const double normJ = std::sqrt(inner_product3d(r_.J->data, r_.J->data));
    // Divided by |J| alone, since Lhat is a direction. A zero J gives 0/0, which the next test
    // catches. The sign is used again for the final spin and for the extension of the Euler
    // angles.
    cosAngle_ = inner_product3d(r_.J->data, r_.Lhat->data) / normJ;
    if (!std::isfinite(cosAngle_)) {
        LOG_CRIT("The angle between J and L at the peak is not defined (|J| = %g).", normJ);
        return false;
    }
    // Cleared because the arrays still hold the axes of the previous pass when a pass is repeated.
    for (int i = 0; i < 3; ++i)
        e1_[i] = e2_[i] = e3_[i] = 0.0;
    if (SEOBBuildJframeVectors(&e1J_, &e2J_, &e3J_, r_.J) != 0) {
        LOG_CRIT("The J-frame could not be built.");
        return false;
    }
    // An aligned run keeps these three zeros, and rotateToIFrame() later rotates by them.
    alphaI2J_ = betaI2J_ = gammaI2J_ = 0.0;
    if (!p->alignedSpins &&
        SEOBEulerI2JFromJframeVectors(&alphaI2J_, &betaI2J_, &gammaI2J_, &e1J_, &e2J_, &e3J_) != 0) {
        LOG_CRIT("The Euler angles from the observer's frame to the J-frame could not be formed.");
        return false;
    }
    return true;
}

bool PrecessingDriver::nqcCoefficients(int rerun)
{
    EOB_BEGIN_STEP(step_, "Step %d_ Compute P-frame amp/phase for all modes on HiS and compute NQC Coeffs.");
    if (SEOBCalculateSphHarmListNQCCoefficientsV4(&r_.nqcList, modes_.pairs, kNModes, tPeakOmega_, r_.fine, r_.params,
                                                  r_.chi1L, r_.chi2L) != 0) {
        LOG_CRIT("NQC computation failed.");
        return false;
    }
    // Set after the coefficients are computed, so it acts on the acceptance check and the mode
    // stages that follow. A repeated pass leaves the field as it stands.
    if (!rerun)
        r_.params->wWind = 1.0;
    return true;
}

bool PrecessingDriver::fineModes()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Compute P-frame amp/phase for all modes on HiS, now including NQC.");
    SpinEOBParams *p = r_.params;
    // Computes the modes again along the same fine dynamics, this time with the coefficients of
    // the accepted pass. The result goes to the ringdown attachment.
    if (SEOBCalculateSphHarmListhlmAmpPhase(&r_.hlmFine, modes_.pairs, kNModes, r_.fine, r_.nqcList, p, 1) != 0) {
        LOG_CRIT("The modes along the fine dynamics could not be computed.");
        return false;
    }
    const int debugMode = get_InputDebugFlag();
    // Mode 2 writes its tables along the coarse dynamics, with time zero at the attachment, and
    // then ends the run as failed. Mode 3 writes one table and lets the run go on, whether or not
    // the table succeeded.
    if (debugMode == 2) {
        writeModeDebugTables(2, r_.coarse, p, tAttach_);
        return false;
    }
    if (debugMode == 3)
        writeNQCDebugTable(3, r_.fine, p, r_.nqcList, tAttach_);
    return true;
}

bool PrecessingDriver::attachRingdown()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Attach RD to the P-frame waveform.");
    SpinEOBParams *p = r_.params;
    // The final state comes from the coarse sample nearest r = 10.
    if (SEOBGetFinalSpinMass(&finalMass_, &finalSpin_, r_.atR10, p) != 0)
        return false;
    // A negative cosine means that the orbit at the peak turns against J, so the remnant's spin
    // counts as negative relative to the orbit: 0.7 becomes -0.7. The clamp comes after the sign
    // and covers both ends, so -0.9999 becomes -0.9996.
    if (cosAngle_ < 0.0)
        finalSpin_ = -finalSpin_;
    finalSpin_ = std::clamp(finalSpin_, -kFinalSpinBound, kFinalSpinBound);
    if (in_.adaptive)
        LOG_INFOM("final mass = %e, final spin = %e, cos_angle = %e", finalMass_, finalSpin_, cosAngle_);
    else
        LOG_INFOM("final mass = %e, final spin = %e", finalMass_, finalSpin_);
    COMPLEX16 sigma220 = 0.0;
    // The ringdown length follows from the damping of the (2,2) mode, so the remnant's mass and
    // spin must be final by now. nRD_ is used again when the time vector is joined.
    if (!fundamentalQNM(&sigma220, in_.m1, in_.m2, finalMass_, finalSpin_, 2, 2, Msec_) ||
        !ringdownLength(&nRD_, sigma220))
        return false;
    return SEOBAttachRDToSphHarmListhPlm(&r_.hlmRD, &r_.sigmaQNMlm0, modes_.flat(), kNModes, finalMass_, finalSpin_,
                                         r_.hlmFine, kFineStep, INT4(nFine_), tAttach_, nRD_, r_.atPeak, r_.fine,
                                         p) == 0;
}

bool PrecessingDriver::join()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Build the joined dynamics AdaS+HiS up to attachment, joined P-modes "
                          "AdaS+HiS+RDpatch");
    // Uses the coefficients found on the fine stage, which is why the coarse modes wait until the
    // fine passes are over.
    const bool coarseModes = SEOBCalculateSphHarmListhlmAmpPhase(&r_.hlmCoarse, modes_.pairs, kNModes, r_.coarse,
                                                                 r_.nqcList, r_.params, 1) == 0;
    // Emptied before the result is tested, so the memory is given back on both paths.
    frequencyMemos_.reset();
    if (!coarseModes) {
        LOG_CRIT("The modes along the coarse dynamics could not be computed.");
        return false;
    }
    // The order matters: the first call sets the join indices that the second needs, and the peak
    // search reads the modes joined by the third. The peak time becomes the zero of the output
    // time axis in polarisations().
    return SEOBJoinTimeVector(&r_.tJ, &nJ_, &tJoinHiS_, &iJoinHiS_, &tJoinAttach_, &iJoinAttach_, kFineStep, tstartHiS_,
                              tAttach_, nRD_, r_.coarse, r_.fine) == 0 &&
           SEOBJoinDynamics(&r_.joined, r_.coarse, r_.fine, INT4(iJoinHiS_), iJoinAttach_) == 0 &&
           SEOBJoinSphHarmListhlm(&r_.hlmJoined, r_.hlmCoarse, r_.hlmRD, modes_.flat(), kNModes, INT4(iStart_)) == 0 &&
           SEOBAmplitudePeakFromAmp22Amp21(&tPeakAmp_, &iPeakAmp_, r_.hlmJoined, modes_.flat(), kNModes, r_.tJ) == 0;
}

bool PrecessingDriver::eulerJ2P()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Compute Euler angles J2P from AdaS and HiS dynamics up to attachment");
    // Takes the J-frame axes of the accepted pass. The dynamics reach as far as the attachment
    // index; the angles after it are left to the next step.
    if (SEOBEulerJ2PFromDynamics(&r_.alphaJ2P, &r_.betaJ2P, &r_.gammaJ2P, &e1J_, &e2J_, &e3J_, nJ_, iJoinAttach_,
                                 r_.joined, r_.params) != 0) {
        LOG_CRIT("SEOBEulerJ2PFromDynamics failed.");
        return false;
    }
    return true;
}

bool PrecessingDriver::eulerJ2PExtension()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Compute Euler angles J2P extension after attachment");
    // The extension needs the (2,2) and the (2,1) frequency of the same remnant. Both use the
    // signed and clamped spin from attachRingdown().
    COMPLEX16 sigma220 = 0.0, sigma210 = 0.0;
    if (!fundamentalQNM(&sigma220, in_.m1, in_.m2, finalMass_, finalSpin_, 2, 2, Msec_) ||
        !fundamentalQNM(&sigma210, in_.m1, in_.m2, finalMass_, finalSpin_, 2, 1, Msec_))
        return false;
    // The same sign test that attachRingdown() applies to the final spin, so the two steps agree
    // on the orientation.
    const int flip = cosAngle_ < 0.0 ? -1 : 1;
    return SEOBEulerJ2PPostMergerExtension(r_.alphaJ2P, r_.betaJ2P, r_.gammaJ2P, sigma220, sigma210, r_.tJ, nJ_,
                                           iJoinAttach_, r_.params, flip) == 0;
}

bool PrecessingDriver::rotateToJFrame()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Compute modes hJlm on the output time series by rotating and interpolating the "
                          "modes hPlm");
    // Rounding down keeps the output inside the joined time range: a span of 1000 M at a step of
    // 0.3 M gives 3333 samples, the last at 999.6 M. The count is tested before the cast below.
    const double span = std::floor((r_.tJ->data[nJ_ - 1] - r_.tJ->data[0]) / dtM_);
    if (!countFits("output length", span, 1.0))
        return false;
    nOut_ = INT4(span);
    if (SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(&r_.hJlm, modes_.flat(), kNModes, kLMaxModes, dtM_,
                                                                 nOut_, r_.tJ, r_.hlmJoined, r_.alphaJ2P, r_.betaJ2P,
                                                                 r_.gammaJ2P) != 0) {
        LOG_CRIT("failure in SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase for mode (l,m) = (2,2).");
        return false;
    }
    return true;
}

bool PrecessingDriver::rotateToIFrame()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Rotate waveform from J-frame to the output I-frame on timeseries-sampling "
                          "(constant Wigner coeffs)");
    // One constant set of angles serves all samples, so the output keeps the sampling of the
    // J-frame modes.
    if (SEOBRotatehIlmFromhJlm(&r_.hIlm, r_.hJlm, kLMaxModes, alphaI2J_, betaI2J_, gammaI2J_, dtM_) != 0)
        return false;
    // The record goes to the caller, who reads the attachment time from it.
    r_.hIlm->tAttach = tAttach_;
    return true;
}

bool PrecessingDriver::polarisations()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Compute hplus, hcross from I-frame waveform on timeseries sampling");
    // The coarse stage starts at time 0, so the first sample lies tPeakAmp_ before the peak: 4000
    // M at 50 solar masses gives an epoch of about -0.985 s.
    const double epoch = -tPeakAmp_ * Msec_;
    r_.hplus = CreateREAL8TimeSeries(epoch, in_.deltaT, UINT4(nOut_));
    r_.hcross = CreateREAL8TimeSeries(epoch, in_.deltaT, UINT4(nOut_));
    if (!r_.hplus || !r_.hcross)
        return false;
    if (SEOBComputehplushcrossFromhIlm(r_.hplus, r_.hcross, kLMaxModes, r_.hIlm, amp0_, in_.inclination, in_.phi,
                                       in_.onlyL2) != 0)
        return false;
    // Last test that can fail. handBack() has no failure path, so the caller's pointers are
    // written for a complete and finite waveform or not at all.
    return allFinite("h+", r_.hplus->data->data, UINT4(nOut_)) && allFinite("hx", r_.hcross->data->data, UINT4(nOut_));
}

bool PrecessingDriver::handBack()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Output and cleanup");
    *in_.hplus = r_.hplus;
    *in_.hcross = r_.hcross;
    // Ownership has passed to the caller. Without the nulls here and below, the destructor would
    // release the records that were just handed over.
    r_.hplus = r_.hcross = nullptr;
    // Set while the run still holds the pointer, which is cleared below.
    r_.joined->tAttach = tAttach_;
    in_.outputs->dynamics = r_.joined;
    in_.outputs->hIlm = r_.hIlm;
    r_.joined = nullptr;
    r_.hIlm = nullptr;
    return true;
}

} // namespace

int eob::driver::runPrecessing(bool adaptive, double m1, double m2, double chi1x, double chi1y, double chi1z,
                               double chi2x, double chi2y, double chi2z, int onlyL2, HyperParams *hp,
                               REAL8TimeSeries **hplus, REAL8TimeSeries **hcross, SEOBCoreOutputs *outputs, double phi,
                               double distance, double e0, double fMin, double deltaT, double inclination)
{
    // Declared before the driver and so destroyed after it: the lowered stop radius stays in force
    // until the run's records are gone.
    const StopRadiusGuard radiusGuard;
    PrecessingDriver driver({adaptive,
                             m1,
                             m2,
                             {chi1x, chi1y, chi1z},
                             {chi2x, chi2y, chi2z},
                             onlyL2,
                             hp,
                             hplus,
                             hcross,
                             outputs,
                             phi,
                             distance,
                             e0,
                             fMin,
                             deltaT,
                             inclination});
    return driver.run();
}

EOB_EXPORT INT4 VekEOBHighestInitialFreq(REAL8 *fMax, REAL8 mTotal)
{
    // Bad input returns -1 and leaves *fMax untouched, so callers here set it to 0 beforehand.
    if (!fMax || !std::isfinite(mTotal) || !(mTotal > 0.0))
        return -1;
    // 10.5^(-3/2): the orbital frequency of a Newtonian orbit at r = 10.5 M.
    *fMax = 0.029391114278493696 / (kSolarMassSeconds * mTotal * M_PI);
    // The division by pi turns the orbital angular frequency into the gravitational-wave
    // frequency, which is twice the orbital one. For 50 solar masses the limit is about 38.0 Hz,
    // and it falls as 1/mTotal.
    return 0;
}

EOB_EXPORT int evolve(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y, REAL8 chi2z,
                      INT4 onlyL2, HyperParams *hp, REAL8TimeSeries **hplus, REAL8TimeSeries **hcross,
                      SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance, REAL8 e0, REAL8 f_min, REAL8 deltaT,
                      REAL8 inclination)
{
    // The object needs a name: an unnamed temporary would release the lock at the end of this
    // statement, before the run begins.
    const EntryLock lock;
    return runPrecessing(false, m1, m2, chi1x, chi1y, chi1z, chi2x, chi2y, chi2z, onlyL2, hp, hplus, hcross, outputs,
                         phi, distance, e0, f_min, deltaT, inclination);
}

EOB_EXPORT int evolve_adaptive(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y,
                               REAL8 chi2z, INT4 onlyL2, HyperParams *hp, REAL8TimeSeries **hplus,
                               REAL8TimeSeries **hcross, SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance, REAL8 e0,
                               REAL8 f_min, REAL8 deltaT, REAL8 inclination)
{
    const EntryLock lock;
    // Differs from evolve in the first argument alone, which selects the integrator of the coarse
    // stage and a longer log line for the final state.
    return runPrecessing(true, m1, m2, chi1x, chi1y, chi1z, chi2x, chi2y, chi2z, onlyL2, hp, hplus, hcross, outputs,
                         phi, distance, e0, f_min, deltaT, inclination);
}
