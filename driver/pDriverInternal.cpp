// Shared pieces of the run drivers: epilogue, guards of process-wide state,
// input checks and the start of the fine stage.
#include "pDriverInternal.h"

#include "../dynamics/pStopConditions.h"
#include "pEvolve.h"

#include <cmath>
#include <cstdint>

namespace eob::driver {

int finishRun(bool failed, int step)
{
    // Logged for failed runs as well; the abort line with the step number follows it.
    LOG_INFOM("Program END\n\n");
    if (failed) {
        LOG_CRIT("Program abort at step %d\n", step);
        return -1;
    }
    return 0;
}

namespace {

// The local static is built once, at the first entry, even when several threads arrive together.
std::mutex &entryMutex()
{
    // Never destroyed: a host thread may still be inside an entry while the
    // process runs its static destructors.
    static std::mutex *m = new std::mutex;
    return *m;
}

} // namespace

// Blocks until the entry in progress has returned; the lock is released when the object goes out
// of scope.
EntryLock::EntryLock() : held_(entryMutex()) {}

// The pass limit is tested after the failure codes, so a failed evaluation ends the run even on
// the last pass. A check of -1 on pass 2 at radius 5 sets the radius to 4 and asks for a
// repetition; the same check on pass 8 is accepted with a warning.
PassVerdict judgeFinePass(int check, int pass, double rISCO)
{
    if (check == 0)
        return PassVerdict::Accept;
    if (check != -1) {
        LOG_CRIT("The acceptance check of the fine stage could not evaluate the (2,2) mode.");
        return PassVerdict::Fail;
    }
    if (pass == kMaxFinePasses) {
        LOG_WARN("The fine stage is still not accepted after %d passes (stop radius %g); the run goes on with "
                 "the last pass.",
                 pass, rISCO);
        return PassVerdict::Accept;
    }
    // The new radius travels through process-wide state: the next fine pass reads it back at its
    // start, and StopRadiusGuard undoes it when the run ends.
    set_h_rISCO(rISCO - 1.0);
    return PassVerdict::Repeat;
}

StopRadiusGuard::StopRadiusGuard() : saved_(get_h_rISCO()) {}

// Written directly: the value was the process's own at entry, so it needs
// none of the setter's checks or warnings.
StopRadiusGuard::~StopRadiusGuard()
{
    g_h_rISCO = saved_;
}

// Copies these four fields and nothing else. A caller that disturbs another field of the record
// has to save it itself, as alignedFineStopsAtOnce does with lastH.
StopMemory StopMemory::take(const SpinEOBParams *p)
{
    return StopMemory{p->omega, p->omegaPeaked, p->terminationReason, p->prevRdot};
}

void StopMemory::restore(SpinEOBParams *p) const
{
    p->omega = omega;
    p->omegaPeaked = omegaPeaked;
    p->terminationReason = terminationReason;
    p->prevRdot = prevRdot;
}

const char *firstNull(std::initializer_list<NamedPointer> arguments)
{
    // The list order decides which name is reported when several pointers are null.
    for (const NamedPointer &a : arguments)
        if (!a.pointer)
            return a.name;
    return nullptr;
}

bool checkMasses(double m1, double m2)
{
    // There is no early return in the loop, so two bad masses give two messages.
    bool ok = true;
    for (auto [name, m] : {std::pair{"m1", m1}, std::pair{"m2", m2}}) {
        if (!std::isfinite(m) || !(m > 0.0)) {
            LOG_CRIT("%s = %g solar masses: the masses must be finite and positive.", name, m);
            ok = false;
        }
    }
    return ok;
}

bool checkSpinVector(const char *name, const double chi[3])
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(chi[i])) {
            // Indexing the literal "xyz" gives the component letter, so index 1 of chi1 is
            // reported as chi1y.
            LOG_CRIT("%s%c = %g: the spin components must be finite.", name, "xyz"[i], chi[i]);
            return false;
        }
    }
    // The components may each be below 1 and still fail together: (0.8, 0, 0.7) has norm 1.063.
    const double norm = std::sqrt(chi[0] * chi[0] + chi[1] * chi[1] + chi[2] * chi[2]);
    if (norm > 1.0) {
        LOG_CRIT("|%s| = %.16g: the dimensionless spin must not exceed 1.", name, norm);
        return false;
    }
    return true;
}

bool checkSpinComponent(const char *name, double chi)
{
    if (!std::isfinite(chi) || std::fabs(chi) > 1.0) {
        LOG_CRIT("%s = %.16g: the dimensionless spin must be finite and at most 1 in magnitude.", name, chi);
        return false;
    }
    return true;
}

bool checkPositive(const char *name, double value, const char *unit)
{
    if (!std::isfinite(value) || !(value > 0.0)) {
        LOG_CRIT("%s = %g %s: it must be finite and positive.", name, value, unit);
        return false;
    }
    return true;
}

bool checkFinite(const char *name, double value)
{
    if (!std::isfinite(value)) {
        LOG_CRIT("%s = %g: it must be finite.", name, value);
        return false;
    }
    return true;
}

bool checkEccentricity(double e0)
{
    if (!std::isfinite(e0) || e0 < 0.0 || !(e0 < 1.0)) {
        LOG_CRIT("e0 = %g: the initial eccentricity must lie in [0, 1).", e0);
        return false;
    }
    return true;
}

bool checkStepBack(const HyperParams *hp)
{
    if (std::isnan(hp->tStepBack)) {
        LOG_CRIT("tStepBack = %g: the step-back time of the settings must be a number.", hp->tStepBack);
        return false;
    }
    return true;
}

bool storeFits(const char *what, double columns, double rows, const char *cause)
{
    const double limit = double(INT32_MAX);
    // Written as negated comparisons so that NaN fails as well as infinity. With 15 rows the
    // second test is the tighter one: it allows at most 286331153 columns.
    if (!(columns <= limit) || !(columns * rows <= double(UINT32_MAX))) {
        LOG_CRIT("The %s would need %.6g samples, more than a 32-bit count can hold: %s.", what, columns, cause);
        return false;
    }
    return true;
}

bool countFits(const char *what, double count, double minimum)
{
    // Callers cast the count to INT4 after this test; converting a double outside that range would
    // be undefined.
    if (!std::isfinite(count) || count < minimum || count > double(INT32_MAX)) {
        LOG_CRIT("The %s is %.6g, outside [%g, %d].", what, count, minimum, INT32_MAX);
        return false;
    }
    return true;
}

bool checkPrecessingInputs(double m1, double m2, const double chi1[3], const double chi2[3], double fMin, double deltaT,
                           double distance, double e0, double inclination, double phi)
{
    // Evaluation stops at the first check that fails, so the later parameters are not reported in
    // the same call.
    return checkMasses(m1, m2) && checkSpinVector("chi1", chi1) && checkSpinVector("chi2", chi2) &&
           checkPositive("f_min", fMin, "Hz") && checkPositive("deltaT", deltaT, "s") &&
           checkPositive("distance", distance, "Mpc") && checkEccentricity(e0) &&
           checkFinite("inclination", inclination) && checkFinite("phi", phi);
}

void orderHeavierFirst(double &m1, double &m2, double chi1[3], double chi2[3])
{
    // Equal masses keep the caller's order.
    if (m2 > m1) {
        std::swap(m1, m2);
        for (int i = 0; i < 3; ++i)
            std::swap(chi1[i], chi2[i]);
    }
}

bool allFinite(const char *name, const double *data, UINT4 n)
{
    for (UINT4 i = 0; i < n; ++i) {
        if (!std::isfinite(data[i])) {
            LOG_CRIT("%s is not finite at sample %u of %u.", name, i, n);
            return false;
        }
    }
    return true;
}

UINT4 stepBackIndex(const double *t, UINT4 n, double tStepBack)
{
    // Needs n >= 1, since n - 1 would wrap around at zero. For t = 0, 10, 25, 40 and a step back
    // of 20 the target is 20 and the result is index 1. A target before t[0] ends the search at
    // index 0.
    const double target = t[n - 1] - tStepBack;
    UINT4 i = n - 1;
    while (i > 0 && t[i] > target)
        --i;
    return i;
}

bool alignedFineStopsAtOnce(const double y[4], AlignedRates rates, SpinEOBParams *p)
{
    // Taken before the rates are evaluated, because both the right-hand side and the stop test get
    // the record and may write to it. lastH is not part of StopMemory and is saved separately.
    const StopMemory memory = StopMemory::take(p);
    const double lastH = p->lastH;
    double dy[4];
    // Stays true when the rates cannot be evaluated, so such a state is not chosen as a start.
    bool stops = true;
    if (rates(0.0, y, dy, p) == 0) {
        // The eccentricity picks the stop test.
        const bool eccentric = p->e0 != 0.0;
        stops = (eccentric ? EOBHighSRStopConditionEcc(0.0, y, dy, p)
                           : VekSpinPrecAlignedHiSRStopCondition(0.0, y, dy, p)) != 0;
    }
    memory.restore(p);
    p->lastH = lastH;
    return stops;
}

void reportStartTooLate(double r0, double mTotal)
{
    double fMax = 0.0;
    VekEOBHighestInitialFreq(&fMax, mTotal);
    LOG_CRIT("The binary starts too close to merger (r = %.4f M): its radial momentum is still settling from the "
             "initial conditions where the fine stage would have to start, so that stage would end at once. It needs "
             "a lower starting frequency (below %.4f Hz for this mass).",
             r0, fMax);
}

void reportInitialConditionsFailed(double MfMin, double e0)
{
    LOG_CRIT("The initial conditions could not be solved for M f_min = %g and e0 = %g.", MfMin, e0);
}

void logInitialConditions(const double ic[12], double MfMin, double dtM, double e0)
{
    LOG_DBG("initial conditions:");
    LOG_DBG("(x,y,z) = (%.16e %.16e %.16e)", ic[0], ic[1], ic[2]);
    LOG_DBG("(px,py,pz) = (%.16e %.16e %.16e)", ic[3], ic[4], ic[5]);
    LOG_DBG("(S1x,S1y,S1z) = (%.16e %.16e %.16e)", ic[6], ic[7], ic[8]);
    LOG_DBG("(S2x,S2y,S2z) = (%.16e %.16e %.16e)", ic[9], ic[10], ic[11]);
    LOG_DBG("MfMin = %f, deltaT = %f\n", MfMin, dtM);
    LOG_DBG("e0 = %f\n", e0);
}

} // namespace eob::driver
