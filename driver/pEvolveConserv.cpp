// The conservative diagnostic run: parameter checks, parameter record and
// conservative initial conditions, then one evaluation of the precessing
// Hamiltonian with its debug dump. It always ends as a failed run.
#include "pEvolveConserv.h"

#include "../dynamics/pInitialCondition.h"
#include "../dynamics/pSpinEOBParams.h"
#include "../hamiltonian/pHamiltonian.h"
#include "../merger/pBHRingdown.h"
#include "../support/logMacros.h"
#include "../support/myUtils.h"
#include "../support/pUtils.h"
#include "pDriverInternal.h"
#include "pEvolve.h"

using namespace eob::driver;

namespace {

// The Hamiltonian's debug switch turned on for the dump and given back to the
// host's value on every exit (the host may have had it on already).
class HamiltonianDumpSwitch {
public:
    HamiltonianDumpSwitch() : saved_(get_DebugFlag()) { set_DebugFlag(1); }
    ~HamiltonianDumpSwitch() { set_DebugFlag(saved_); }
    HamiltonianDumpSwitch(const HamiltonianDumpSwitch &) = delete;
    HamiltonianDumpSwitch &operator=(const HamiltonianDumpSwitch &) = delete;

private:
    int saved_;
};

class ConservativeDiagnostic {
public:
    struct Inputs {
        double m1, m2;
        double chi1[3], chi2[3];
        HyperParams *hp;
        double e0, fMin, deltaT;
    };

    explicit ConservativeDiagnostic(const Inputs &in) : in_(in) {}
    ~ConservativeDiagnostic()
    {
        DestroySpinEOBParams(params_);
        DestroyREAL8Vector(state_);
    }
    ConservativeDiagnostic(const ConservativeDiagnostic &) = delete;
    ConservativeDiagnostic &operator=(const ConservativeDiagnostic &) = delete;

    int run()
    {
        LOG_INFOM("Conserve mode");
        if (checkParams() && initialize())
            dumpHamiltonian();
        // The diagnostic never produces a waveform: every run ends as failed.
        return finishRun(true, step_);
    }

private:
    bool checkParams();
    bool initialize();
    void dumpHamiltonian();

    Inputs in_;
    int step_ = 0;
    double Msec_ = 0.0, dtM_ = 0.0;
    SpinEOBParams *params_ = nullptr;
    REAL8Vector *state_ = nullptr;
};

bool ConservativeDiagnostic::checkParams()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Check params.");
    Inputs &in = in_;
    if (!in.hp) {
        LOG_CRIT("hp is null: the diagnostic needs the settings record.");
        return false;
    }
    in.hp->flagZframe = 0;
    // No mass-ratio limit here: the diagnostic integrates nothing.
    if (!checkMasses(in.m1, in.m2) || !checkSpinVector("chi1", in.chi1) || !checkSpinVector("chi2", in.chi2) ||
        !checkPositive("f_min", in.fMin, "Hz") || !checkPositive("deltaT", in.deltaT, "s") ||
        !checkEccentricity(in.e0))
        return false;
    orderHeavierFirst(in.m1, in.m2, in.chi1, in.chi2);
    const double M = in.m1 + in.m2;
    Msec_ = M * kSolarMassSeconds;
    dtM_ = in.deltaT / Msec_;
    LOG_DBG("deltaT/M = %.16e\n", dtM_);
    double fMax = 0.0;
    VekEOBHighestInitialFreq(&fMax, M);
    if (in.fMin > fMax)
        LOG_CRIT("Initial frequency is too high, the limit is %4.10f", fMax);
    return VekEOBCheckNyquistFrequency(in.m1, in.m2, in.chi1, in.chi2, in.deltaT, 4) == 0;
}

bool ConservativeDiagnostic::initialize()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Initialization.");
    const Inputs &in = in_;
    params_ = CreateSpinEOBParams(in.m1, in.m2, in.chi1[0], in.chi1[1], in.chi1[2], in.chi2[0], in.chi2[1],
                                  in.chi2[2], in.hp, in.e0);
    return params_ != nullptr;
}

void ConservativeDiagnostic::dumpHamiltonian()
{
    EOB_BEGIN_STEP(step_, "Step %d_ Solve Initial Conditions (conserved).");
    state_ = CreateREAL8Vector(14);
    if (!state_) {
        LOG_CRIT("The state vector of the initial conditions cannot be allocated.");
        return;
    }
    const double MfMin = Msec_ * in_.fMin;
    // The dump runs whatever the solve returned: it shows the Hamiltonian at
    // the state the initial conditions left behind.
    if (SEOBInitialConditions_Conserve(state_, MfMin, in_.e0, params_) != 0)
        LOG_CRIT("The conservative initial conditions failed; the Hamiltonian is evaluated at the state they left.");
    const double *ic = state_->data;
    logInitialConditions(ic, MfMin, dtM_, in_.e0);

    const HamiltonianDumpSwitch dump;
    double x[3] = {ic[0], ic[1], ic[2]};
    double pT[3] = {-0.01, ic[4], ic[5]};
    double s1[3] = {ic[6], ic[7], ic[8]};
    double s2[3] = {ic[9], ic[10], ic[11]};
    double sStar[3] = {0.0, 0.0, 0.0}, sKerr[3] = {0.0, 0.0, 0.0};
    REAL8Vector xV{3, x}, pTV{3, pT}, s1V{3, s1}, s2V{3, s2}, sStarV{3, sStar}, sKerrV{3, sKerr};
    EOBCalculateSigmaStar(&sStarV, params_->m1, params_->m2, &s1V, &s2V);
    EOBCalculateSigmaKerr(&sKerrV, &s1V, &s2V);
    // With the debug switch on the value is the failure value; only the dump
    // matters.
    (void)VekSimIMRSpinPrecEOBHamiltonian(params_->eta, &xV, &pTV, &s1V, &s2V, &sKerrV, &sStarV, 1,
                                          params_->hamCoeffs, params_->hyperParams);
}

} // namespace

EOB_EXPORT int evolve_conserv(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y,
                              REAL8 chi2z, HyperParams *hp, SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance,
                              REAL8 e0, REAL8 f_min, REAL8 deltaT)
{
    (void)outputs;
    (void)phi;
    (void)distance;
    const EntryLock lock;
    ConservativeDiagnostic diagnostic({m1, m2, {chi1x, chi1y, chi1z}, {chi2x, chi2y, chi2z}, hp, e0, f_min, deltaT});
    return diagnostic.run();
}
