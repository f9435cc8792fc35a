// Integration stages: pick the equations of motion and the stop test of the
// run, drive the adaptive Runge-Kutta integrator until the stop test fires,
// bring the output into the generic 15-row layout (or the 8-row spin-aligned
// one) and shift its times to the caller's clock.
#include "pIntegrationStages.h"

#include "logMacros.h"
#include "myUtils.h"
#include "pHamiltonianDerivatives.h"
#include "pRK4pdeIntegrator.h"
#include "pStopConditions.h"

#include <cmath>

namespace {

using RightHandSide = int (*)(double, const double[], double[], void *);
using StopTest = int (*)(double, const double[], double[], void *);

// A run that the stop test lets go on until it stops is also ended when the
// binary flies apart: far out, moving outward and with positive Newtonian
// energy, the orbit never comes back (radiation only takes energy away), so
// such a run would never reach its stop. The guard sees only states beyond
// kEscapeRadius and never changes a run that stays inside it.
constexpr double kEscapeRadius = 100.0;
thread_local bool t_guardArmed = false;
thread_local bool t_escaped = false;
thread_local double t_escapeRadius = 0.0;

template <bool Aligned>
bool escaping(const double values[], const double dvalues[])
{
    double r, rDot, v2;
    if constexpr (Aligned) {
        r = values[0];
        rDot = dvalues[0];
        v2 = rDot * rDot + r * r * dvalues[1] * dvalues[1];
    } else {
        const double *x = values, *v = dvalues;
        r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        rDot = (x[0] * v[0] + x[1] * v[1] + x[2] * v[2]) / r;
        v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    }
    return r > kEscapeRadius && rDot > 0.0 && 0.5 * v2 - 1.0 / r > 0.0;
}

// The integrator hands its stop test a writable rate array; the stop tests
// only read it. The escape guard is armed by the stages that run until the
// stop test fires.
template <int (*Test)(double, const double[], const double[], void *), bool aligned = true>
int stopTest(double t, const double values[], double dvalues[], void *params)
{
    if (Test(t, values, dvalues, params))
        return 1;
    if (t_guardArmed && escaping<aligned>(values, dvalues)) {
        t_escaped = true;
        t_escapeRadius = aligned ? values[0]
                                 : std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
        return 1;
    }
    return 0;
}

// Arms the escape guard for one integration and reports an escape.
class EscapeGuard {
public:
    explicit EscapeGuard(bool armed)
    {
        t_guardArmed = armed;
        t_escaped = false;
    }
    EscapeGuard(const EscapeGuard &) = delete;
    EscapeGuard &operator=(const EscapeGuard &) = delete;
    ~EscapeGuard() { t_guardArmed = false; }
    bool escaped() const
    {
        if (t_escaped)
            LOG_CRIT("The binary is not bound: the orbit left r = %g M moving outward with positive energy, so no "
                     "merger follows.",
                     t_escapeRadius);
        return t_escaped;
    }
};

constexpr int kPrecessingDim = 14;
constexpr int kAlignedDim = 4;
constexpr int kGenericRows = 15;
// Fewest samples that the later stages can spline.
constexpr int kMinSamples = 3;

// Stop test of a spin-aligned run: the coarse test from the start of the
// inspiral, the high-rate tests of the fine stage by eccentricity.
StopTest alignedStopTest(double tStart, const SpinEOBParams *params)
{
    if (tStart > 0.0)
        return params->e0 != 0.0 ? stopTest<EOBHighSRStopConditionEcc> : stopTest<VekSpinPrecAlignedHiSRStopCondition>;
    return stopTest<VekEOBSpinPrecAlignedStopCondition>;
}

// Aligned view of a precessing state: separation, phiRel as the phase, and
// the radial and azimuthal momenta in the direction of that phase.
void alignedView(const double *generic, double *aligned)
{
    const double *x = generic, *p = generic + 3;
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const double phi = generic[12];
    const double c = std::cos(phi), s = std::sin(phi);
    aligned[0] = r;
    aligned[1] = phi;
    aligned[2] = p[0] * c + p[1] * s;
    aligned[3] = (p[1] * c - p[0] * s) * r;
}

void shiftTimes(REAL8Array *array, int n, double tStart)
{
    for (int k = 0; k < n; ++k)
        array->data[k] += tStart;
}

// Outcome checks shared by the stages: the integration must have ended by
// its stop test (status 1) or its end time (status 0), not by a step that
// kept failing, and must leave enough samples to spline.
bool integrationUsable(const ARKIntegrator *integrator, int n)
{
    const int status = integrator->status;
    if (status != 0 && status != 1) {
        LOG_CRIT("Integration ended by a failing step (status %d) after %d samples.", status, n);
        return false;
    }
    if (n < kMinSamples) {
        LOG_CRIT("Integration produced %d samples, fewer than the %d needed.", n, kMinSamples);
        return false;
    }
    return true;
}

enum class Road { Standard, Adaptive, Conserve };

// Releases what a stage owns for the duration of the call.
struct StageResources {
    REAL8Vector *state = nullptr;
    REAL8Vector *aligned = nullptr;
    ARKIntegrator *integrator = nullptr;
    REAL8Array *temporary = nullptr;

    StageResources() = default;
    StageResources(const StageResources &) = delete;
    StageResources &operator=(const StageResources &) = delete;
    ~StageResources()
    {
        DestroyREAL8Vector(state);
        DestroyREAL8Vector(aligned);
        DestroyARKIntegrator(integrator);
        if (temporary)
            DestroyREAL8Array(temporary);
    }
};

// The stages on a 14-value initial state: SEOBIntegrateDynamics, its
// adaptive twin and the conservative stage.
int integrateGeneric(Road road, REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                     double epsAbs, double epsRel, double deltaT, double deltaTMin, double tStart, double tEnd,
                     SpinEOBParams *params, UINT4 constantSampling)
{
    if (!dynamics || !retLen || !params || !initialState || !initialState->data ||
        initialState->length < UINT4(kPrecessingDim)) {
        LOG_CRIT("The integration stage needs an output array pointer, a sample count, a parameter record and a "
                 "14-value initial state.");
        if (retLen)
            *retLen = 0;
        return -1;
    }

    int n = 0;
    auto finish = [&](int result) {
        *retLen = UINT4(n > 0 ? n : 0);
        return result;
    };

    StageResources res;
    res.state = CreateREAL8Vector(kPrecessingDim);
    res.aligned = CreateREAL8Vector(kAlignedDim);
    if (!res.state || !res.aligned)
        return finish(-1);
    for (int i = 0; i < kPrecessingDim; ++i)
        res.state->data[i] = initialState->data[i];
    for (int i = 0; i < kAlignedDim; ++i)
        res.aligned->data[i] = 0.0;

    const bool dissipative = road != Road::Conserve || tEnd < 0.0;
    const double tEndEff = road == Road::Conserve && tEnd < 0.0 ? 1000.0 : tEnd;
    const bool alignedRoad = params->alignedSpins != 0;

    RightHandSide rhs;
    StopTest stop;
    int dim;
    if (alignedRoad) {
        alignedView(res.state->data, res.aligned->data);
        rhs = dissipative ? VekSpinAlignedHcapDerivative : VekSpinAlignedHcapDerivative_Conserve;
        stop = road == Road::Conserve ? stopTest<VekEOBSpinPrecAlignedStopCondition> : alignedStopTest(tStart, params);
        dim = kAlignedDim;
    } else {
        rhs = dissipative ? VekSpinPrecHcapNumericalDerivative : VekSpinPrecHcapNumericalDerivative_Conserve;
        stop = stopTest<VekEOBSpinPrecStopConditionBasedOnPR, false>;
        dim = kPrecessingDim;
    }

    res.integrator = VekAdaptiveRungeKutta4Init(dim, rhs, stop, epsAbs, epsRel);
    if (!res.integrator)
        return finish(-1);
    res.integrator->runUntilStop = road == Road::Conserve ? (tEnd < 0.0 ? 1 : 0) : 1;
    res.integrator->retryCount = 1;

    const bool resample = (road == Road::Adaptive && alignedRoad) ? false : constantSampling != 0;
    double *y = alignedRoad ? res.aligned->data : res.state->data;
    REAL8Array **out = alignedRoad ? &res.temporary : dynamics;
    if (alignedRoad)
        LOG_INFOM("Adaptive RungeKutta4 No Interpolation");
    const EscapeGuard guard(res.integrator->runUntilStop != 0);
    if (resample)
        n = VekAdaptiveRungeKutta4(res.integrator, params, y, 0.0, tEndEff - tStart, deltaT, out);
    else
        n = VekAdaptiveRungeKutta4NoInterpolate(res.integrator, params, y, 0.0, tEndEff - tStart, deltaT, deltaTMin,
                                                out);
    if (n < 0) {
        LOG_CRIT("Integration Failed!!!");
        return finish(-1);
    }
    if (guard.escaped())
        return finish(-1);
    if (!integrationUsable(res.integrator, n))
        return finish(-1);

    if (alignedRoad) {
        LOG_INFOM("Convert Spin Aligned Dynamics to Generic Spins");
        if (SEOBConvertSpinAlignedDynamicsToGenericSpins(dynamics, res.temporary, UINT4(n), params->chi1z,
                                                         params->chi2z, params) != 0) {
            LOG_CRIT("Failure in dynamics transformation.");
            return finish(-1);
        }
    }

    LOG_INFOM("Integration End");
    shiftTimes(*dynamics, n, tStart);
    return finish(0);
}

} // namespace

EOB_EXPORT int SEOBIntegrateDynamics(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                     REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin, REAL8 tStart,
                                     REAL8 tEnd, SpinEOBParams *params, UINT4 constantSampling)
{
    return integrateGeneric(Road::Standard, dynamics, retLen, initialState, epsAbs, epsRel, deltaT, deltaTMin, tStart,
                            tEnd, params, constantSampling);
}

EOB_EXPORT int SEOBIntegrateDynamics_adaptive(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                              REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin,
                                              REAL8 tStart, REAL8 tEnd, SpinEOBParams *params,
                                              UINT4 constantSampling)
{
    return integrateGeneric(Road::Adaptive, dynamics, retLen, initialState, epsAbs, epsRel, deltaT, deltaTMin, tStart,
                            tEnd, params, constantSampling);
}

EOB_EXPORT int SEOBIntegrateDynamics_Conserve(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                              REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin,
                                              REAL8 tStart, REAL8 tEnd, SpinEOBParams *params,
                                              UINT4 constantSampling)
{
    return integrateGeneric(Road::Conserve, dynamics, retLen, initialState, epsAbs, epsRel, deltaT, deltaTMin, tStart,
                            tEnd, params, constantSampling);
}

EOB_EXPORT int SEOBIntegrateDynamics_SA(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                        REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin, REAL8 tStart,
                                        REAL8 tEnd, SpinEOBParams *params)
{
    if (!dynamics || !retLen || !params || !initialState || !initialState->data ||
        initialState->length < UINT4(kAlignedDim)) {
        LOG_CRIT("The integration stage needs an output array pointer, a sample count, a parameter record and a "
                 "4-value initial state.");
        if (retLen)
            *retLen = 0;
        return -1;
    }

    int n = 0;
    auto finish = [&](int result) {
        *retLen = UINT4(n > 0 ? n : 0);
        return result;
    };

    StageResources res;
    res.state = CreateREAL8Vector(kAlignedDim);
    if (!res.state)
        return finish(-1);
    for (int i = 0; i < kAlignedDim; ++i)
        res.state->data[i] = initialState->data[i];

    res.integrator = VekAdaptiveRungeKutta4Init(kAlignedDim, VekSpinAlignedHcapDerivative_SA,
                                                alignedStopTest(tStart, params), epsAbs, epsRel);
    if (!res.integrator)
        return finish(-1);
    res.integrator->runUntilStop = 1;
    res.integrator->retryCount = 1;

    LOG_INFOM("Adaptive RungeKutta4 No Interpolation");
    const EscapeGuard guard(true);
    if (tStart > 0.0)
        n = VekAdaptiveRungeKutta4WithDeriv(res.integrator, params, res.state->data, 0.0, tEnd - tStart, deltaT,
                                            &res.temporary);
    else
        n = VekAdaptiveRungeKutta4NoInterpolateWithDeriv(res.integrator, params, res.state->data, 0.0, tEnd - tStart,
                                                         deltaT, deltaTMin, &res.temporary);
    if (n < 0) {
        LOG_CRIT("Integration Failed!!!");
        return finish(-1);
    }
    if (guard.escaped())
        return finish(-1);
    if (!integrationUsable(res.integrator, n))
        return finish(-1);

    LOG_INFOM("Integration End, retLen = %d", n);
    shiftTimes(res.temporary, n, tStart);
    *dynamics = res.temporary;
    res.temporary = nullptr;
    return finish(0);
}

EOB_EXPORT int SEOBConvertSpinAlignedDynamicsToGenericSpins(REAL8Array **dynamics, const REAL8Array *aligned, UINT4 n,
                                                            REAL8 chi1, REAL8 chi2, const SpinEOBParams *params)
{
    if (!dynamics || !aligned || !aligned->data || !params || n == 0)
        return -1;
    REAL8Array *out = CreateREAL8Array(2, kGenericRows, int(n));
    if (!out)
        return -1;

    const double m1 = params->m1, m2 = params->m2, M = m1 + m2;
    const double S1z = chi1 * m1 * m1 / M / M;
    const double S2z = chi2 * m2 * m2 / M / M;
    const double *in = aligned->data;
    double *d = out->data;
    for (UINT4 i = 0; i < n; ++i) {
        const double t = in[i], r = in[n + i], phi = in[2 * n + i], prT = in[3 * n + i], pphi = in[4 * n + i];
        const double c = std::cos(phi), s = std::sin(phi);
        d[i] = t;
        d[n + i] = r * c;
        d[2 * n + i] = r * s;
        d[3 * n + i] = 0.0;
        d[4 * n + i] = prT * c - (pphi / r) * s;
        d[5 * n + i] = prT * s + (pphi / r) * c;
        d[6 * n + i] = 0.0;
        d[7 * n + i] = 0.0;
        d[8 * n + i] = 0.0;
        d[9 * n + i] = S1z;
        d[10 * n + i] = 0.0;
        d[11 * n + i] = 0.0;
        d[12 * n + i] = S2z;
        d[13 * n + i] = phi;
        d[14 * n + i] = 0.0;
    }
    *dynamics = out;
    return 0;
}
