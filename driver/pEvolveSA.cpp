// The aligned-spin run driver: evolve_SA runs the numbered steps of a run whose
// spins are aligned with the orbital angular momentum, on the four-variable
// state and the fast aligned Hamiltonian, and hands back the joined
// co-precessing modes on their time vector.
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
#include "../merger/pCoreJoins.h"
#include "../merger/pCoreModes.h"
#include "../merger/pCoreNQCLists.h"
#include "../merger/pNQCcorrection.h"
#include "../merger/pNRPeakFits.h"
#include "../support/logMacros.h"
#include "../support/myUtils.h"
#include "../support/pUtils.h"
#include "pDriverInternal.h"

#include <algorithm>
#include <cmath>

using namespace eob::driver;

namespace {

// Both stages of this driver use these tolerances.
constexpr double kTolerance = 1e-10;
// Rows of the integrator store with rates (t, the 4 state entries, dr/dt,
// dphi/dt, H).
constexpr double kRateRows = 8.0;

// Everything one run makes, released in the order of the run's epilogue.
// A bare integrator array is kept here only until its dynamics record takes
// it over.
struct AlignedRun {
    SpinEOBParams *params = nullptr;
    REAL8Vector *state = nullptr;
    REAL8Vector *alignedState = nullptr;
    // Set only between the integration and wrapDynamics, which nulls it once the record owns the
    // array; at most one of this pointer and coarse then needs the array released.
    REAL8Array *coarseArray = nullptr;
    SEOBSAdynamics *coarse = nullptr;
    // Made once in fineStage and handed to every fine pass as its start, so releasePass leaves it
    // alone.
    REAL8Vector *fineState = nullptr;
    // Full interpolated row at the fine start: entry 0 is the time, and entries 1 to 4 are copied
    // into fineState.
    REAL8Vector *atStart = nullptr;
    REAL8Array *fineArray = nullptr;
    SEOBSAdynamics *fine = nullptr;
    REAL8Vector *atPeak = nullptr;
    // The coarse radius with its sign turned, so that a shrinking orbit gives a rising sequence to
    // search.
    REAL8Vector *minusR = nullptr;
    COMPLEX16Vector *sigmaQNMlm0 = nullptr;
    SphHarmListEOBNonQCCoeffs *nqcList = nullptr;
    SphHarmListCAmpPhaseSequence *hlmFine = nullptr;
    SphHarmListCAmpPhaseSequence *hlmRD = nullptr;
    SphHarmListCAmpPhaseSequence *hlmCoarse = nullptr;
    // Handed to the caller by a successful run.
    REAL8Vector *tVec = nullptr;
    SphHarmListCAmpPhaseSequence *hlmJoined = nullptr;

    AlignedRun() = default;
    // The members are owning raw pointers, so a copy would release every record a second time.
    AlignedRun(const AlignedRun &) = delete;
    AlignedRun &operator=(const AlignedRun &) = delete;

    // Runs after success and failure alike. By then handBack has nulled the two outputs of a
    // successful run, so the caller's records survive; on a failed run they are still set here and
    // are released with the rest.
    ~AlignedRun()
    {
        DestroySpinEOBParams(params);
        DestroyREAL8Vector(state);
        DestroyREAL8Vector(alignedState);
        destroyDynamics(coarse, coarseArray);
        DestroyREAL8Vector(fineState);
        DestroyREAL8Vector(atStart);
        destroyDynamics(fine, fineArray);
        DestroyREAL8Vector(atPeak);
        DestroyREAL8Vector(minusR);
        DestroyCOMPLEX16Vector(sigmaQNMlm0);
        DestroySphHarmListEOBNonQCCoeffs(nqcList);
        DestroySphHarmListCAmpPhaseSequence(hlmFine);
        DestroySphHarmListCAmpPhaseSequence(hlmRD);
        DestroySphHarmListCAmpPhaseSequence(hlmCoarse);
        DestroyREAL8Vector(tVec);
        DestroySphHarmListCAmpPhaseSequence(hlmJoined);
    }

    // The records of one fine pass, remade by a repetition.
    void releasePass()
    {
        // Each pointer is nulled after its release because the next pass may fail before refilling
        // it, and the destructor would then release it twice. hlmFine is not listed: it is made
        // only after a pass has been accepted.
        destroyDynamics(fine, fineArray);
        fine = nullptr;
        fineArray = nullptr;
        DestroyREAL8Vector(atPeak);
        atPeak = nullptr;
        DestroySphHarmListEOBNonQCCoeffs(nqcList);
        nqcList = nullptr;
    }

    // A dynamics record releases the array it owns; a bare array that no
    // record took over is released on its own.
    static void destroyDynamics(SEOBSAdynamics *d, REAL8Array *bare)
    {
        if (d)
            DestroySEOBSAdynamics(d);
        if (bare)
            DestroyREAL8Array(bare);
    }
};

// Wraps an integrator output in its dynamics record, which takes the array
// over; on failure the array stays in *array for the epilogue to release.
bool wrapDynamics(SEOBSAdynamics **out, REAL8Array **array, UINT4 n, SpinEOBParams *p)
{
    // The record does not copy the samples: its t, r, phi and other rows point into the array. The
    // array must therefore live exactly as long as the record, and nulling *array leaves the
    // record as the single owner.
    if (SEOBComputeExtendedSEOBSAdynamics(out, *array, int(n), p) != 0)
        return false;
    *array = nullptr;
    return true;
}

// Carries one run through its numbered steps. Each step returns false to stop the run, and leaves
// its results in the members for the steps after it, so the steps cannot be reordered. Records
// live in r_, while scalars such as the times, indices and radii sit in the driver itself.
class AlignedDriver {
public:
    struct Inputs {
        double m1, m2, chi1z, chi2z, e0, fMin, deltaT;
        HyperParams *hp;
        REAL8Vector **tVec;
        SphHarmListCAmpPhaseSequence **hlm;
        int attachOnly;
    };

    // The inputs are copied, so reordering the bodies changes only this copy. hp, tVec and hlm are
    // still the caller's pointers, and writes through them reach the caller.
    explicit AlignedDriver(const Inputs &in) : in_(in) {}

    int run()
    {
        // The && chain stops at the first failing step, so no step runs on records that an earlier
        // one did not make, and step_ still names the step that failed.
        bool ok =
            checkParams() && initialize() && solveInitialConditions() && coarseStage() && fineStage() && fineModes();
        // With attachOnly set, fineModes has already joined the modes and handed them back, so the
        // ringdown and the second join are skipped.
        if (ok && !in_.attachOnly)
            ok = attachRingdown() && join();
        return finishRun(!ok, step_);
    }

private:
    bool checkParams();
    bool initialize();
    bool solveInitialConditions();
    bool coarseStage();
    bool fineStage();
    bool fineStart();
    bool finePass();
    bool attachmentAtPeak(int rerun);
    bool nqcCoefficients(int rerun);
    bool fineModes();
    bool attachOnly();
    bool attachRingdown();
    bool join();
    void handBack();

    Inputs in_;
    // One mode table serves every mode call, so the coarse, fine and ringdown lists cover the same
    // modes when they are joined.
    ModeTable modes_;
    AlignedRun r_;
    int step_ = 0;

    // M_ is in solar masses and Msec_ is the same mass in seconds; dtM_ and MfMin_ are
    // dimensionless. For 60 solar masses Msec_ is about 2.96e-4 s, so deltaT = 1/16384 s gives
    // dtM_ of about 0.207 and 20 Hz gives MfMin_ of about 0.0059.
    double M_ = 0.0, Msec_ = 0.0, dtM_ = 0.0, MfMin_ = 0.0;
    // tStepBack_ only grows: from the minimum, to the setting in the parameter record, then to the
    // span the coarse stage needs. t6_ is the time of coarse sample i6_.
    double tStepBack_ = kMinStepBack, t6_ = 0.0;
    // iStart_ is the coarse sample where the fine stage begins. The joins use it as well, so it
    // must keep naming the sample whose time is tstartHiS_.
    UINT4 nCoarse_ = 0, i6_ = 0, iStart_ = 0, nFine_ = 0;
    double tstartHiS_ = 0.0, tendHiS_ = 0.0;
    // Of Jz_ only the sign is used later: for the time shift in attachOnly and for the final spin
    // in attachRingdown.
    double rISCO_ = 0.0, tPeakOmega_ = 0.0, tAttach_ = 0.0, Jz_ = 0.0;
    INT4 nRD_ = 0;
};

bool AlignedDriver::checkParams()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Check params.");
    Inputs &in = in_;
    if (const char *missing = firstNull({{"hp", in.hp}, {"tVec", in.tVec}, {"hlm", in.hlm}})) {
        LOG_CRIT("%s is null: the driver needs the settings record and both output pointers.", missing);
        return false;
    }
    // This writes to the caller's own settings record, and the value stays there after the call.
    in.hp->flagZframe = 0;
    if (!checkMasses(in.m1, in.m2) || !checkSpinComponent("chi1z", in.chi1z) ||
        !checkSpinComponent("chi2z", in.chi2z) || !checkPositive("f_min", in.fMin, "Hz") ||
        !checkPositive("deltaT", in.deltaT, "s") || !checkEccentricity(in.e0) || !checkStepBack(in.hp))
        return false;
    // The spin moves with its mass: m1 = 10, m2 = 30, chi1z = 0.2, chi2z = -0.5 becomes 30, 10,
    // -0.5, 0.2. Equal masses keep their order.
    if (in.m2 > in.m1) {
        std::swap(in.m1, in.m2);
        std::swap(in.chi1z, in.chi2z);
    }
    M_ = in.m1 + in.m2;
    double fMax = 0.0;
    VekEOBHighestInitialFreq(&fMax, M_);
    if (in.fMin > fMax)
        LOG_CRIT("Initial frequency is too high, the limit is %4.10f", fMax);
    const double spin1[3] = {0.0, 0.0, in.chi1z}, spin2[3] = {0.0, 0.0, in.chi2z};
    if (VekEOBCheckNyquistFrequency(in.m1, in.m2, spin1, spin2, in.deltaT, 4) != 0)
        return false;

    Msec_ = M_ * kSolarMassSeconds;
    dtM_ = in.deltaT / Msec_;
    MfMin_ = Msec_ * in.fMin;
    // Both row lengths are estimated as doubles before anything is allocated. In the coarse count
    // Msec_ cancels, leaving kCoarseSpanSeconds / deltaT, which is why the message blames deltaT
    // alone. The fine count uses the step-back known so far and is checked again in fineStage.
    return storeFits("coarse integration store", std::trunc((kCoarseSpanSeconds / Msec_) / dtM_) + 2.0, kRateRows,
                     "deltaT is too small") &&
           storeFits("fine integration store", std::trunc(std::max(kMinStepBack, in.hp->tStepBack) / kFineStep) + 2.0,
                     kRateRows, "tStepBack is too large");
}

bool AlignedDriver::initialize()
{
    EOB_BEGIN_STEP(step_, "Step %d_ S-A Initialization.");
    r_.params = CreateSpinEOBParams(in_.m1, in_.m2, 0.0, 0.0, in_.chi1z, 0.0, 0.0, in_.chi2z, in_.hp, in_.e0);
    if (!r_.params)
        return false;
    tStepBack_ = std::max(kMinStepBack, r_.params->hyperParams->tStepBack);
    return true;
}

bool AlignedDriver::solveInitialConditions()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Solve Initial Conditions.");
    // The solver works on the 14-entry precessing state: position in 0 to 2, momentum in 3 to 5,
    // the two spins in 6 to 11 and two phases in 12 and 13.
    r_.state = CreateREAL8Vector(14);
    if (!r_.state)
        return false;
    const int status = SEOBInitialConditions(r_.state, MfMin_, in_.e0, r_.params);
    const double *ic = r_.state->data;
    // Logged before the status is tested, so a failed solve still shows the state it left.
    logInitialConditions(ic, MfMin_, dtM_, in_.e0);
    if (status != 0) {
        reportInitialConditionsFailed(MfMin_, in_.e0);
        return false;
    }
    r_.alignedState = CreateREAL8Vector(4);
    if (!r_.alignedState)
        return false;
    const double r = std::sqrt(ic[0] * ic[0] + ic[1] * ic[1] + ic[2] * ic[2]);
    const double phi = ic[12];
    // Turns the Cartesian momentum into its radial part and r times its tangential part, taken at
    // the angle phi. With r = 20, phi = 0, px = -0.001 and py = 0.25 the aligned state is (20, 0,
    // -0.001, 5). The last entry equals the angular momentum x*py - y*px when the position lies at
    // the angle phi in the x-y plane.
    const double c = std::cos(phi), s = std::sin(phi);
    double *y = r_.alignedState->data;
    y[0] = r;
    y[1] = phi;
    y[2] = ic[3] * c + ic[4] * s;
    y[3] = r * (ic[4] * c - ic[3] * s);
    return true;
}

bool AlignedDriver::coarseStage()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Evolve EOB trajectory with adaptive sampling.");
    SpinEOBParams *p = r_.params;
    if (SEOBIntegrateDynamics_SA(&r_.coarseArray, &nCoarse_, r_.alignedState, kTolerance, kTolerance, dtM_,
                                 kCoarseMinStep, 0.0, kCoarseSpanSeconds / Msec_, p) != 0)
        return false;
    if (nCoarse_ < kMinCoarseSamples) {
        LOG_CRIT("The coarse stage produced %u samples; at least %u are needed.", nCoarse_, kMinCoarseSamples);
        return false;
    }
    if (!wrapDynamics(&r_.coarse, &r_.coarseArray, nCoarse_, p))
        return false;
    r_.minusR = CreateREAL8Vector(nCoarse_);
    if (!r_.minusR)
        return false;
    for (UINT4 i = 0; i < nCoarse_; ++i)
        r_.minusR->data[i] = -r_.coarse->r[i];
    // The target is negated like the radii. For radii 6.4, 6.1, 5.8 and a step-back radius of 6
    // the search is for -6 among -6.4, -6.1, -5.8, and the nearest is index 1.
    i6_ = FindClosestIndex(r_.minusR, -kStepBackRadius);
    t6_ = r_.coarse->t[i6_];
    // The fine stage must reach back at least to sample i6_, with ten output steps to spare. If
    // the coarse stage ends at 5000, t6_ is 4800 and dtM_ is 0.2, the span is 202: a step-back of
    // 250 stays, a smaller one is raised to 202.
    tStepBack_ = std::max(tStepBack_, r_.coarse->t[nCoarse_ - 1] - t6_ + 10.0 * dtM_);
    return true;
}

// Start of the fine stage: the last coarse sample at or before the step-back
// target, moved on (as in the precessing driver's spin-aligned road) past the
// samples at which the fine stop test would end the stage at once while the
// radial momentum is still settling, never to t = 0 (where the integration
// stage would not resample its output) and never beyond the sample nearest
// r = 6.
bool AlignedDriver::fineStart()
{
    const SEOBSAdynamics *coarse = r_.coarse;
    const UINT4 first = iStart_;
    // The upper limit is at least first, so a start already past i6_ is still tested once. With
    // first = 0 and i6_ = 3 the candidates are 1, 2 and 3; with first = 5 and i6_ = 3 only 5 is
    // tried.
    for (UINT4 i = std::max<UINT4>(first, 1); i < nCoarse_ && i <= std::max(i6_, first); ++i) {
        REAL8Vector *sample = nullptr;
        // Interpolates at the sample's own time with the same call fineStage makes later, so the
        // state tested here is the one the fine stage starts from.
        const int status = SEOBInterpolateSADynamicsAtTime(&sample, coarse->t[i], coarse);
        double y[4] = {0.0, 0.0, 0.0, 0.0};
        if (status == 0)
            std::copy(sample->data + 1, sample->data + 5, y);
        DestroyREAL8Vector(sample);
        if (status != 0)
            return false;
        if (!alignedFineStopsAtOnce(y, VekSpinAlignedHcapDerivative_SA, r_.params)) {
            if (i != first)
                LOG_INFOM("The fine stage starts at coarse sample %u (t = %f) instead of %u: the radial momentum "
                          "is still settling before it.",
                          i, coarse->t[i], first);
            iStart_ = i;
            return true;
        }
    }
    // Reached when every candidate would stop at once, or when there was no candidate; the report
    // gets the radius of the first coarse sample.
    reportStartTooLate(coarse->r[0], M_);
    return false;
}

bool AlignedDriver::fineStage()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Step back and evolve EOB trajectory at high sampling rate (HiS).");
    SpinEOBParams *p = r_.params;
    // Checked again because coarseStage may have raised tStepBack_ above the value checkParams
    // used.
    if (!storeFits("fine integration store", std::trunc(tStepBack_ / kFineStep) + 2.0, kRateRows,
                   "the step-back time is too large"))
        return false;
    const double tCLast = r_.coarse->t[nCoarse_ - 1];
    iStart_ = stepBackIndex(r_.coarse->t, nCoarse_, tStepBack_);
    if (!fineStart())
        return false;
    tstartHiS_ = r_.coarse->t[iStart_];
    LOG_DBG("Interpolate Dynamics At Time %f (%f)/%f", tstartHiS_, tCLast - tStepBack_, tCLast);
    if (SEOBInterpolateSADynamicsAtTime(&r_.atStart, tstartHiS_, r_.coarse) != 0)
        return false;
    r_.fineState = CreateREAL8Vector(4);
    if (!r_.fineState)
        return false;
    double *y = r_.fineState->data;
    std::copy(r_.atStart->data + 1, r_.atStart->data + 5, y);
    LOG_DBG("initConds = (%.16e, %.16e, %.16e, %.16e)\n", y[0], y[1], y[2], y[3]);
    // The coarse stage ran on the same parameter record, so these two fields are reset before the
    // fine stage. The snapshot is taken after the reset, so a repetition does not go back to what
    // the coarse stage left.
    p->prevRdot = 0.0;
    p->terminationReason = -999;
    const StopMemory firstPass = StopMemory::take(p);
    tendHiS_ = tstartHiS_ + tStepBack_;

    for (int pass = 1;; ++pass) {
        const int rerun = pass > 1;
        if (rerun)
            firstPass.restore(p);
        // The order matters: the peak time comes from the fine dynamics, and the NQC coefficients
        // need both.
        if (!finePass() || !attachmentAtPeak(rerun) || !nqcCoefficients(rerun))
            return false;
        // Circular runs take the first pass as it is, and so do runs whose rISCO_ is 3 or less.
        // The negated comparison sends a NaN the same way.
        if (in_.e0 == 0.0 || !(rISCO_ > 3.0))
            return true;
        // The attachment time is passed relative to the first fine sample, not on the run's own
        // clock.
        const int check = CheckStopConditionSA(r_.fine, p, r_.nqcList, tAttach_ - r_.fine->t[0]);
        const PassVerdict verdict = judgeFinePass(check, pass, rISCO_);
        // The loop has no limit of its own: judgeFinePass receives the pass number and decides.
        // Accept keeps the records of this pass, while any other verdict except Repeat fails the
        // run.
        if (verdict != PassVerdict::Repeat)
            return verdict == PassVerdict::Accept;
        r_.releasePass();
    }
}

bool AlignedDriver::finePass()
{
    SpinEOBParams *p = r_.params;
    // Read before the integration, so the verdict and the rerun's window factors use the value
    // this pass started with.
    rISCO_ = get_h_rISCO();
    LOG_DBG("tStepBack = %g", tStepBack_);
    if (SEOBIntegrateDynamics_SA(&r_.fineArray, &nFine_, r_.fineState, kTolerance, kTolerance, kFineStep, 0.0,
                                 tstartHiS_, tendHiS_, p) != 0)
        return false;
    if (nFine_ < kMinFineSamples) {
        LOG_CRIT("The fine stage produced %u samples; at least %u are needed.", nFine_, kMinFineSamples);
        return false;
    }
    if (!wrapDynamics(&r_.fine, &r_.fineArray, nFine_, p))
        return false;
    INT4 found = 0;
    if (SEOBSALocateTimePeakOmega(&tPeakOmega_, &found, r_.fine, INT4(nFine_), p) != 0)
        return false;
    LOG_DBG("Locate timePeak of omega = %f", tPeakOmega_);
    return true;
}

bool AlignedDriver::attachmentAtPeak(int rerun)
{
    EOB_BEGIN_STEP(step_, "Step %d_ Get final J/L/spins from HiS dynamics at peak of Omega.");
    SpinEOBParams *p = r_.params;
    if (SEOBInterpolateSADynamicsAtTime(&r_.atPeak, tPeakOmega_, r_.fine) != 0)
        return false;
    const double Deltat22 = VekSimIMREOBGetNRSpinPeakDeltaTv4(2, 2, in_.m1, in_.m2, p->chi1z, p->chi2z, p->hyperParams);
    // A positive Deltat22 puts the attachment before the frequency peak: a peak at 4950 with
    // Deltat22 = 3 attaches at 4947.
    tAttach_ = tPeakOmega_ - Deltat22;
    LOG_INFOM("The location of attachment is %f, Deltat22 = %f", tAttach_, Deltat22);
    if (in_.e0 != 0.0)
        SEOBSACalculateNQCWindowFactorsFromDyn(r_.coarse, tAttach_, t6_, tstartHiS_, kStepBackRadius, 0, p);
    // Passes repeat only for e0 other than zero, so a rerun makes both window calls. This one must
    // come second, as it works with rISCO_ in place of the step-back radius.
    if (rerun) {
        LOG_INFOM("re-calculating window parameters; rISCO = %f, rmin = %f", rISCO_, r_.fine->r[r_.fine->length - 1]);
        SEOBSACalculateNQCWindowFactorsFromDyn(r_.coarse, tAttach_, t6_, tstartHiS_, rISCO_, 1, p);
    }
    // z component of the total angular momentum at the frequency peak.
    const double mu1 = p->m1 / (p->m1 + p->m2), mu2 = p->m2 / (p->m1 + p->m2);
    // Entry 4 is pphi per reduced mass, so eta scales it to units of M squared, and mu squared
    // does the same for each dimensionless spin. Equal masses with pphi = 3 and both spins -0.5
    // give 0.75 - 0.125 - 0.125 = 0.5.
    Jz_ = p->eta * r_.atPeak->data[4] + mu1 * mu1 * p->chi1z + mu2 * mu2 * p->chi2z;
    return true;
}

bool AlignedDriver::nqcCoefficients(int rerun)
{
    EOB_BEGIN_STEP(step_, "Step %d_ Compute P-frame amp/phase for all modes on HiS and compute NQC Coeffs.");
    if (SEOBSACalculateSphHarmListNQCCoefficientsV4(&r_.nqcList, modes_.pairs, kNModes, tPeakOmega_, r_.fine,
                                                    r_.params) != 0) {
        LOG_CRIT("NQC computation failed.");
        return false;
    }
    // Only the first pass sets wWind to 1, after its coefficients are computed; a rerun leaves the
    // value as it stands.
    if (!rerun)
        r_.params->wWind = 1.0;
    return true;
}

bool AlignedDriver::fineModes()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Compute P-frame amp/phase for all modes on HiS, now including NQC.");
    if (SEOBSACalculateSphHarmListhlmAmpPhase(&r_.hlmFine, modes_.pairs, kNModes, r_.fine, r_.nqcList, r_.params, 1) !=
        0) {
        LOG_CRIT("The modes along the fine dynamics could not be computed.");
        return false;
    }
    return in_.attachOnly ? attachOnly() : true;
}

// The coarse and fine modes joined without ringdown, on their joined times
// shifted by the attachment time (with the sign of Jz); the run ends here.
bool AlignedDriver::attachOnly()
{
    LOG_INFOM("Attach AdaS and HiS waveform and quit.");
    if (SEOBSACalculateSphHarmListhlmAmpPhase(&r_.hlmCoarse, modes_.pairs, kNModes, r_.coarse, r_.nqcList, r_.params,
                                              1) != 0) {
        LOG_CRIT("The modes along the coarse dynamics could not be computed.");
        return false;
    }
    // A Jz_ of exactly zero counts as positive.
    const double s = Jz_ < 0.0 ? -1.0 : 1.0;
    LOG_INFOM("Attach AdaS and HiS time vector.");
    if (SEOBSAAttachAdaSandHiSRTimeVector(&r_.tVec, r_.coarse, r_.fine, tstartHiS_) != 0)
        return false;
    for (UINT4 i = 0; i < r_.tVec->length; ++i)
        r_.tVec->data[i] += s * tAttach_;
    LOG_INFOM("Attach AdaS and HiS waveform at %.16e\n", tAttach_);
    // iStart_ marks the same junction for the modes that tstartHiS_ marked for the times, which
    // keeps the samples of both outputs in step.
    if (SEOBJoinSphHarmListhlm(&r_.hlmJoined, r_.hlmCoarse, r_.hlmFine, modes_.flat(), kNModes, INT4(iStart_)) != 0)
        return false;
    handBack();
    return true;
}

bool AlignedDriver::attachRingdown()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Attach RD to the P-frame waveform.");
    SpinEOBParams *p = r_.params;
    double finalMass = 0.0, finalSpin = 0.0;
    if (SEOBSAGetFinalSpinMass(&finalMass, &finalSpin, p) != 0)
        return false;
    LOG_DBG("finalMass = %.16e, finalSpin = %.16e\n", finalMass, finalSpin);
    // The spin is given its sign before the clamp, whose symmetric bounds treat both signs alike.
    if (Jz_ < 0.0)
        finalSpin = -finalSpin;
    finalSpin = std::clamp(finalSpin, -kFinalSpinBound, kFinalSpinBound);
    COMPLEX16 value[1] = {0.0};
    // A one-entry vector over a stack array, matching the single frequency requested, so there is
    // nothing to release.
    COMPLEX16Vector freq{1, value};
    if (VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&freq, in_.m1, in_.m2, finalMass, finalSpin, 2, 2, 1) == -1) {
        LOG_CRIT("failure in VekSimIMREOBGenerateQNMFreqV2FromFinalPrec for mode (l,m) = (2,2).");
        return false;
    }
    // Multiplying by the mass in seconds makes the frequency dimensionless, in the same time unit
    // as kFineStep.
    const COMPLEX16 sigma220 = Msec_ * value[0];
    LOG_DBG("sigmaQNM220 = %.16e + i%.16e\n", std::real(sigma220), std::imag(sigma220));
    const double damping = std::imag(sigma220);
    // Tested before the division below, where a zero, negative or NaN rate would give no usable
    // length.
    if (!std::isfinite(damping) || !(damping > 0.0)) {
        LOG_CRIT("The (2,2,0) damping rate %g is not finite and positive.", damping);
        return false;
    }
    // The number of fine steps that span the wanted damping times, rounded up. If the count were
    // 30, the rate 0.09 and the step 0.1, this would be 30 / 0.009 = 3333.3, hence 3334.
    const double n = std::ceil(kRingdownDampingTimes / (damping * kFineStep));
    // The length is checked while still a double, because converting an out-of-range double to an
    // integer is undefined.
    if (!countFits("ringdown length N_RD", n, 1.0))
        return false;
    nRD_ = INT4(n);
    return SEOBSAAttachRDToSphHarmListhPlm(&r_.hlmRD, &r_.sigmaQNMlm0, modes_.flat(), kNModes, finalMass, finalSpin,
                                           r_.hlmFine, kFineStep, INT4(nFine_), tAttach_, nRD_, r_.atPeak, r_.fine,
                                           p) == 0;
}

bool AlignedDriver::join()
{
    EOB_BEGIN_STEP(step_, "STEP %d_ Build the joined dynamics AdaS+HiS up to attachment, joined P-modes "
                          "AdaS+HiS+RDpatch");
    // The coarse modes use the NQC list of the accepted fine pass, as the fine modes did, so both
    // sides of the junction carry the same corrections.
    if (SEOBSACalculateSphHarmListhlmAmpPhase(&r_.hlmCoarse, modes_.pairs, kNModes, r_.coarse, r_.nqcList, r_.params,
                                              1) != 0) {
        LOG_CRIT("The modes along the coarse dynamics could not be computed.");
        return false;
    }
    UINT4 nJ = 0, iJoinHiS = 0, iJoinAttach = 0;
    double tJoinHiS = 0.0, tJoinAttach = 0.0;
    // hlmRD takes the place of hlmFine in this join, because it was built from the fine modes with
    // the ringdown attached. The time vector gets the same nRD_, so it covers the ringdown too.
    // The outputs are handed back only if both calls succeed.
    if (SEOBSAJoinTimeVector(&r_.tVec, &nJ, &tJoinHiS, &iJoinHiS, &tJoinAttach, &iJoinAttach, kFineStep, tstartHiS_,
                             tAttach_, nRD_, r_.coarse, r_.fine) != 0 ||
        SEOBJoinSphHarmListhlm(&r_.hlmJoined, r_.hlmCoarse, r_.hlmRD, modes_.flat(), kNModes, INT4(iStart_)) != 0)
        return false;
    handBack();
    return true;
}

// Passes ownership to the caller. It is called only after both outputs are complete, so a failed
// run leaves the caller's pointers untouched; on success their old values are overwritten.
void AlignedDriver::handBack()
{
    *in_.tVec = r_.tVec;
    *in_.hlm = r_.hlmJoined;
    // Without these two resets the destructor would release what the caller now holds.
    r_.tVec = nullptr;
    r_.hlmJoined = nullptr;
}

} // namespace

EOB_EXPORT int evolve_SA(REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z, REAL8 e0, REAL8 f_min, REAL8 deltaT,
                         HyperParams *hp, REAL8Vector **tVec, SphHarmListCAmpPhaseSequence **hlm, INT4 attachOnly)
{
    // The declaration order sets the cleanup order: the driver releases its records first, then
    // the radius guard ends, and the lock goes last, so all cleanup happens while the lock is
    // held.
    const EntryLock lock;
    const StopRadiusGuard radiusGuard;
    AlignedDriver driver({m1, m2, chi1z, chi2z, e0, f_min, deltaT, hp, tVec, hlm, attachOnly});
    return driver.run();
}
