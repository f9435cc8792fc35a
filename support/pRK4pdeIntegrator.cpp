// Adaptive Runge-Kutta-Fehlberg (4,5) integrator.
//
// GSL supplies the stepper, the standard step control and the natural cubic
// splines; this file adds the retry policy, the stop logic, the growing
// sample store and the output layout. The four drivers share one core,
// selected at compile time by whether the output is resampled onto a constant
// step and whether two derivative components and the last Hamiltonian value
// are carried as extra rows.
#include "pRK4pdeIntegrator.h"

#include "gslSupport.h"
#include "logMacros.h"
#include "modelRecords.h"
#include "myAlloc.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The messages of the shared core name the driver that the caller called.
#define ARK_LOG(level, who, ...)                                                                   \
    do {                                                                                           \
        if (g_ulPrintDebugLogFlag > (uint64_t)((level) - 1)) {                                     \
            char arkLogBuf_[1024] = {0};                                                           \
            eobLogFormat_(arkLogBuf_, EOB_LOG_FILE_, __LINE__, who, __VA_ARGS__);                  \
            LOG_PrintLog((uint8_t)(level), arkLogBuf_);                                            \
        }                                                                                          \
    } while (0)

namespace {

// Status of an attempt (or of the first evaluation) that returned success but
// left a non-finite state or derivative: GSL's "function is not well behaved".
// Such an attempt is retried at a tenth of the step like any failed attempt,
// and ends the run with this status once the retries are spent.
constexpr int kNonFiniteStatus = GSL_EBADFUNC;

// Smallest step, as a fraction of the initial step, that an attempt may use
// (the final step cut short at the end time aside). A solution that the step
// control resolves only with steps still smaller runs into a singularity that
// no stop test caught (for instance a plunge below a host's stop radius
// inside the horizon): the steps would shrink for ever and the run would
// never end. It ends instead with GSL's "failed to reach the specified
// tolerance". Ordinary runs stay above 1e-6 of the initial step.
constexpr double kMinStepFraction = 1e-10;
constexpr int kUnresolvedStatus = GSL_ETOL;

// Initial store size used when the estimate from the interval cannot be
// represented as a 32-bit array extent (for instance an effectively unbounded
// end time in a run that only the stop test ends); the store still doubles
// as needed.
constexpr int64_t kFallbackCapacity = INT64_C(1) << 16;

using eob::GslHandlerOff;

// Largest column count of a rows x columns array: the extent must fit a
// signed 32-bit integer and the element count the array's 32-bit size.
int64_t maxColumns(size_t rows) { return std::min<int64_t>(INT32_MAX, int64_t(UINT32_MAX / rows)); }

// Number of columns of the initial store, trunc((tEnd - t0)/h0) + 2 computed
// in double precision; -1 for an empty or reversed interval, a non-positive
// step or non-finite input.
int64_t initialCapacity(double t0, double tEnd, double h0, size_t rows)
{
    if (!std::isfinite(t0) || !std::isfinite(tEnd) || !std::isfinite(h0) || !(h0 > 0.0) || !(tEnd > t0))
        return -1;
    const double estimate = std::trunc((tEnd - t0) / h0) + 2.0;
    const int64_t limit = maxColumns(rows);
    if (estimate <= double(limit))
        return int64_t(estimate);
    return std::min(kFallbackCapacity, limit);
}

bool allFinite(const double *v, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        if (!std::isfinite(v[k]))
            return false;
    return true;
}

REAL8Array *createTable(size_t rows, int64_t columns)
{
    return CreateREAL8Array(2, int(rows), int(columns));
}

// The run's storage, released on every exit of the core.
struct RunStorage {
    REAL8Array *store = nullptr;
    double *work = nullptr;
    gsl_spline *spline = nullptr;
    gsl_interp_accel *accel = nullptr;

    RunStorage() = default;
    RunStorage(const RunStorage &) = delete;
    RunStorage &operator=(const RunStorage &) = delete;
    ~RunStorage()
    {
        if (store)
            DestroyREAL8Array(store);
        MYFREE(work);
        if (spline)
            gsl_spline_free(spline);
        if (accel)
            gsl_interp_accel_free(accel);
    }
};

// Copies the first `count` columns of every row of `from` (extent
// fromColumns) into `to` (extent toColumns).
void copyColumns(const double *from, int64_t fromColumns, double *to, int64_t toColumns, size_t rows, int64_t count)
{
    for (size_t j = 0; j < rows; ++j)
        std::memcpy(to + j * toColumns, from + j * fromColumns, size_t(count) * sizeof(double));
}

// The shared core. Resample: spline the accepted steps onto t0 + k h0 (h0 is
// then also the output step, and hMin plays no part). WithDeriv: carry
// dydt[0], dydt[1] and SpinEOBParams::lastH as three extra rows.
template <bool Resample, bool WithDeriv>
int integrate(const char *who, ARKIntegrator *integrator, void *params, double *y0, double t0, double tEnd, double h0,
              double hMin, REAL8Array **out)
{
    GslHandlerOff handlerOff;

    if (!integrator || !integrator->system || !integrator->step || !integrator->control || !y0 || !out)
        return -1;
    const size_t dim = integrator->system->dimension;
    if (WithDeriv && (!params || dim < 2))
        return -1;
    const size_t rows = dim + (WithDeriv ? 4 : 1);
    if (rows > size_t(INT32_MAX))
        return -1;

    int64_t capacity = initialCapacity(t0, tEnd, h0, rows);
    if (capacity < 0) {
        ARK_LOG(LOG_CRITICAL, who,
                "Integration needs tEnd > t0 and a positive step (t0 = %.16e, tEnd = %.16e, h = %.16e).", t0, tEnd, h0);
        return -1;
    }

    RunStorage run;
    run.store = createTable(rows, capacity);
    if (!run.store)
        return -1;
    run.work = static_cast<double *>(MYCALLOC(6 * dim, sizeof(double)));
    if (!run.work)
        return -1;
    double *y = run.work;
    double *ySaved = y + dim;
    double *dydtIn = ySaved + dim;
    double *dydtInSaved = dydtIn + dim;
    double *dydtOut = dydtInSaved + dim;
    double *yErr = dydtOut + dim;
    const size_t stateBytes = dim * sizeof(double);

    gsl_odeiv_system *system = integrator->system;
    system->params = params;
    integrator->status = 0;
    int retries = integrator->retryCount;
    double t = t0;
    double h = h0;
    double hRef = h0;

    // Sample k: the time and the state, and for the derivative drivers
    // dydt[0], dydt[1] at that state and the Hamiltonian value that the
    // right-hand side left in the parameter record.
    auto storeState = [&](int64_t k) {
        double *data = run.store->data;
        data[k] = t;
        for (size_t j = 0; j < dim; ++j)
            data[(j + 1) * capacity + k] = y[j];
    };
    auto storeExtras = [&](int64_t k) {
        double *data = run.store->data;
        data[(dim + 1) * capacity + k] = dydtIn[0];
        data[(dim + 2) * capacity + k] = dydtIn[1];
        data[(dim + 3) * capacity + k] = static_cast<const SpinEOBParams *>(params)->lastH;
    };

    std::memcpy(y, y0, stateBytes);
    int64_t accepted = 0;
    storeState(0);

    int first = system->function(t0, y, dydtIn, params);
    if (first == 0 && !allFinite(dydtIn, dim))
        first = kNonFiniteStatus;
    if (first != 0) {
        integrator->status = first;
        if (Resample)
            ARK_LOG(LOG_CRITICAL, who, "First step of integration failed.");
        return -1;
    }
    if (WithDeriv)
        storeExtras(0);
    if (WithDeriv && !Resample)
        ARK_LOG(LOG_INFO, who, "Run RK4 integrator...");

    const bool untilStop = integrator->runUntilStop != 0;
    for (;;) {
        if (!untilStop && t >= tEnd)
            break;
        if (integrator->stopTest) {
            const int stop = integrator->stopTest(t, y, dydtIn, params);
            if (stop != 0) {
                integrator->status = stop;
                break;
            }
        }

        // Attempt steps until one is accepted or the retries are spent.
        double tNext = t;
        bool failed = false;
        for (;;) {
            if (Resample && !untilStop && t + h > tEnd)
                h = tEnd - t;
            const double hFloor = kMinStepFraction * h0;
            if (!(h >= hFloor) && (untilStop || tEnd - t > hFloor)) {
                ARK_LOG(LOG_CRITICAL, who,
                        "The step size fell to %.3e at t = %.16e, below %g of the initial step: the solution is not "
                        "resolved there.",
                        h, t, kMinStepFraction);
                integrator->status = kUnresolvedStatus;
                failed = true;
                break;
            }
            std::memcpy(ySaved, y, stateBytes);
            std::memcpy(dydtInSaved, dydtIn, stateBytes);
            int s = gsl_odeiv_step_apply(integrator->step, t, h, y, yErr, dydtIn, dydtOut, system);
            if (s == 0 && (!allFinite(y, dim) || !allFinite(dydtOut, dim)))
                s = kNonFiniteStatus;
            if (s != 0) {
                std::memcpy(y, ySaved, stateBytes);
                std::memcpy(dydtIn, dydtInSaved, stateBytes);
                if (retries == 0) {
                    integrator->status = s;
                    failed = true;
                    break;
                }
                --retries;
                h /= 10.0;
                continue;
            }

            retries = integrator->retryCount;
            tNext = t + h;
            const int adjusted = gsl_odeiv_control_hadjust(integrator->control, integrator->step, y, yErr, dydtOut, &h);
            if (!Resample) {
                if (h < hMin)
                    h = hMin;
                if (h < hRef) {
                    hRef = h;
                    std::memcpy(y, ySaved, stateBytes);
                    std::memcpy(dydtIn, dydtInSaved, stateBytes);
                    continue;
                }
                hRef = h;
            } else if (adjusted == GSL_ODEIV_HADJ_DEC) {
                std::memcpy(y, ySaved, stateBytes);
                std::memcpy(dydtIn, dydtInSaved, stateBytes);
                continue;
            }
            break;
        }
        if (failed)
            break;

        t = tNext;
        std::memcpy(dydtIn, dydtOut, stateBytes);
        ++accepted;
        if (accepted == capacity) {
            const int64_t grown = 2 * capacity;
            REAL8Array *bigger = grown <= maxColumns(rows) ? createTable(rows, grown) : nullptr;
            if (!bigger) {
                if (Resample)
                    ARK_LOG(LOG_CRITICAL, who, "Could not resize REAL8Array");
                return -1;
            }
            copyColumns(run.store->data, capacity, bigger->data, grown, rows, accepted);
            DestroyREAL8Array(run.store);
            run.store = bigger;
            capacity = grown;
        }
        storeState(accepted);
        if (WithDeriv)
            storeExtras(accepted);
    }

    if (!Resample) {
        if (WithDeriv)
            ARK_LOG(LOG_DEBUG, who, "dim = %zu, OutputLen = %zu", dim, size_t(accepted));
        else
            ARK_LOG(LOG_DEBUG, who, "loop = %d, dim = %zu, OutputLen = %zu", int(dim), dim, size_t(accepted));
    }
    std::memcpy(y0, y, stateBytes);

    if (!Resample) {
        if (accepted == 0)
            return 0;
        REAL8Array *result = createTable(rows, accepted);
        if (!result) {
            *out = nullptr;
            return -1;
        }
        copyColumns(run.store->data, capacity, result->data, accepted, rows, accepted);
        *out = result;
        return int(accepted);
    }

    if (accepted == 0) {
        *out = nullptr;
        return 0;
    }
    // The splines run through samples 0..accepted; a natural cubic spline
    // needs at least three points.
    const size_t points = size_t(accepted) + 1;
    if (points < 3)
        return -1;
    const double count = std::trunc((t - t0) / h0) + 1.0;
    if (!(count >= 1.0 && count <= double(maxColumns(rows))))
        return -1;
    const int64_t n = int64_t(count);

    run.accel = gsl_interp_accel_alloc();
    run.spline = run.accel ? gsl_spline_alloc(gsl_interp_cspline, points) : nullptr;
    if (!run.spline)
        return -1;
    REAL8Array *result = createTable(rows, n);
    if (!result)
        return -1;
    const double *times = run.store->data;
    for (int64_t k = 0; k < n; ++k)
        result->data[k] = t0 + double(k) * h0;
    for (size_t j = 1; j < rows; ++j) {
        bool ok = gsl_spline_init(run.spline, times, run.store->data + j * capacity, points) == 0;
        gsl_interp_accel_reset(run.accel);
        double *row = result->data + j * n;
        for (int64_t k = 0; ok && k < n; ++k) {
            // A grid time may overshoot the last step by rounding; it is read
            // at the last step rather than outside the spline's range.
            const double at = std::min(result->data[k], t);
            ok = gsl_spline_eval_e(run.spline, at, run.accel, &row[k]) == 0;
        }
        if (!ok) {
            DestroyREAL8Array(result);
            return -1;
        }
    }
    *out = result;
    return int(n);
}

} // namespace

EOB_EXPORT ARKIntegrator *VekAdaptiveRungeKutta4Init(int dim,
                                                     int (*dydt)(double t, const double y[], double dydt[],
                                                                 void *params),
                                                     int (*stopTest)(double t, const double y[], double dydt[],
                                                                     void *params),
                                                     double epsAbs, double epsRel)
{
    // GSL would hand a zero dimension or a negative tolerance to the host's
    // error handler; non-finite tolerances would disable the control.
    if (dim <= 0 || !dydt || !std::isfinite(epsAbs) || !std::isfinite(epsRel) || epsAbs < 0.0 || epsRel < 0.0)
        return nullptr;

    ARKIntegrator *integrator = static_cast<ARKIntegrator *>(MYCALLOC(1, sizeof(ARKIntegrator)));
    if (!integrator)
        return nullptr;
    integrator->dydt = dydt;
    integrator->stopTest = stopTest;
    integrator->retryCount = 6;
    integrator->runUntilStop = 0;
    integrator->status = 0;

    integrator->step = gsl_odeiv_step_alloc(gsl_odeiv_step_rkf45, size_t(dim));
    integrator->control = gsl_odeiv_control_y_new(epsAbs, epsRel);
    integrator->evolve = gsl_odeiv_evolve_alloc(size_t(dim));
    integrator->system = static_cast<gsl_odeiv_system *>(MYCALLOC(1, sizeof(gsl_odeiv_system)));
    if (!integrator->step || !integrator->control || !integrator->evolve || !integrator->system) {
        DestroyARKIntegrator(integrator);
        return nullptr;
    }
    integrator->system->function = dydt;
    integrator->system->jacobian = nullptr;
    integrator->system->dimension = size_t(dim);
    integrator->system->params = nullptr;
    return integrator;
}

EOB_EXPORT void DestroyARKIntegrator(ARKIntegrator *integrator)
{
    if (!integrator)
        return;
    if (integrator->evolve)
        gsl_odeiv_evolve_free(integrator->evolve);
    if (integrator->control)
        gsl_odeiv_control_free(integrator->control);
    if (integrator->step)
        gsl_odeiv_step_free(integrator->step);
    MYFREE(integrator->system);
    MYFREE(integrator);
}

EOB_EXPORT int VekAdaptiveRungeKutta4NoInterpolate(ARKIntegrator *integrator, void *params, double *y0, double t0,
                                                   double tEnd, double h0, double hMin, REAL8Array **out)
{
    return integrate<false, false>(__func__, integrator, params, y0, t0, tEnd, h0, hMin, out);
}

EOB_EXPORT int VekAdaptiveRungeKutta4NoInterpolateWithDeriv(ARKIntegrator *integrator, void *params, double *y0,
                                                            double t0, double tEnd, double h0, double hMin,
                                                            REAL8Array **out)
{
    return integrate<false, true>(__func__, integrator, params, y0, t0, tEnd, h0, hMin, out);
}

EOB_EXPORT int VekAdaptiveRungeKutta4(ARKIntegrator *integrator, void *params, double *y0, double t0, double tEnd,
                                      double h, REAL8Array **out)
{
    return integrate<true, false>(__func__, integrator, params, y0, t0, tEnd, h, 0.0, out);
}

EOB_EXPORT int VekAdaptiveRungeKutta4WithDeriv(ARKIntegrator *integrator, void *params, double *y0, double t0,
                                               double tEnd, double h, REAL8Array **out)
{
    return integrate<true, true>(__func__, integrator, params, y0, t0, tEnd, h, 0.0, out);
}
