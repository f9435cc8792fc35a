// Adaptive Runge-Kutta integrator: accuracy on problems with known solutions,
// the resampling grid, stop test, retry policy, non-finite steps, the GSL
// error handler and the tracked storage.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "modelRecords.h"
#include "myAlloc.h"
#include "myLog.h"
#include "pRK4pdeIntegrator.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTol = 1e-10; // absolute and relative tolerance of the step control

enum class Driver { Adaptive, AdaptiveDeriv, Resampled, ResampledDeriv };
constexpr Driver kDrivers[] = {Driver::Adaptive, Driver::AdaptiveDeriv, Driver::Resampled, Driver::ResampledDeriv};

bool resamples(Driver d) { return d == Driver::Resampled || d == Driver::ResampledDeriv; }
bool withDeriv(Driver d) { return d == Driver::AdaptiveDeriv || d == Driver::ResampledDeriv; }
const char *name(Driver d)
{
    switch (d) {
    case Driver::Adaptive: return "NoInterpolate";
    case Driver::AdaptiveDeriv: return "NoInterpolateWithDeriv";
    case Driver::Resampled: return "Resampled";
    case Driver::ResampledDeriv: return "ResampledWithDeriv";
    }
    return "";
}

int run(Driver d, ARKIntegrator *ark, void *params, double *y, double t0, double tEnd, double h, REAL8Array **out)
{
    const double hMin = 1e-12;
    switch (d) {
    case Driver::Adaptive: return VekAdaptiveRungeKutta4NoInterpolate(ark, params, y, t0, tEnd, h, hMin, out);
    case Driver::AdaptiveDeriv:
        return VekAdaptiveRungeKutta4NoInterpolateWithDeriv(ark, params, y, t0, tEnd, h, hMin, out);
    case Driver::Resampled: return VekAdaptiveRungeKutta4(ark, params, y, t0, tEnd, h, out);
    case Driver::ResampledDeriv: return VekAdaptiveRungeKutta4WithDeriv(ark, params, y, t0, tEnd, h, out);
    }
    return -2;
}

enum class Failure { Status, NaN, Inf };
constexpr int kRhsFailure = 3;

// Parameters of the test systems. The derivative drivers read lastH from the
// leading SpinEOBParams record; the right-hand sides store there the time of
// their latest evaluation. From the first stop-test call at t >= armAt on,
// the next `failures` evaluations fail in the chosen way.
struct Model {
    SpinEOBParams eob{};
    double stopAt = kInf;
    int stopValue = 0;
    double armAt = kInf;
    int failures = 0;
    Failure kind = Failure::Status;
    bool provokeGsl = false;

    bool armed = false;
    int failuresLeft = 0;
    double tArmed = 0.0;
    double lastStopT = kNaN;
    std::vector<double> failedAt;
    gsl_error_handler_t *handlerSeen = nullptr;
};

// Returns true (and fills dydt) when this evaluation is made to fail.
bool failHere(Model *m, double t, int dim, double dydt[], int *status)
{
    if (m->failuresLeft <= 0)
        return false;
    --m->failuresLeft;
    m->failedAt.push_back(t);
    *status = m->kind == Failure::Status ? kRhsFailure : 0;
    for (int j = 0; j < dim; ++j)
        dydt[j] = m->kind == Failure::Inf ? kInf : kNaN;
    return true;
}

// Harmonic oscillator x'' = -x as y = (x, v): the exact solution from (1, 0)
// is (cos t, -sin t).
int oscillator(double t, const double y[], double dydt[], void *p)
{
    auto *m = static_cast<Model *>(p);
    int status = 0;
    if (failHere(m, t, 2, dydt, &status))
        return status;
    if (m->provokeGsl) {
        // A refused request: with the handler off it only returns null.
        m->handlerSeen = gsl_set_error_handler_off();
        gsl_set_error_handler(m->handlerSeen);
        gsl_interp *s = gsl_interp_alloc(gsl_interp_cspline, 1);
        if (s)
            gsl_interp_free(s);
        m->provokeGsl = false;
    }
    dydt[0] = y[1];
    dydt[1] = -y[0];
    m->eob.lastH = t;
    return 0;
}

// Exponential decay y' = -y.
int decay(double t, const double y[], double dydt[], void *p)
{
    auto *m = static_cast<Model *>(p);
    int status = 0;
    if (failHere(m, t, 1, dydt, &status))
        return status;
    dydt[0] = -y[0];
    m->eob.lastH = t;
    return 0;
}

int stopTest(double t, const double *, double *, void *p)
{
    auto *m = static_cast<Model *>(p);
    m->lastStopT = t;
    if (!m->armed && t >= m->armAt) {
        m->armed = true;
        m->failuresLeft = m->failures;
        m->tArmed = t;
    }
    return t >= m->stopAt ? m->stopValue : 0;
}

// Error allowed for a resampled sample at t of a trajectory over [tFirst,
// tLast]: in the interior the spline adds O(h^4) to the integration error;
// within a unit of time of either end the natural end condition (zero second
// derivative, wrong for these solutions) costs O(h^2).
double resampledTolerance(double t, double tFirst, double tLast)
{
    return t - tFirst > 1.0 && tLast - t > 1.0 ? 5e-8 : 1e-4;
}

double at(const REAL8Array *a, UINT4 row, UINT4 k) { return a->data[row * a->dims->data[1] + k]; }
UINT4 columns(const REAL8Array *a) { return a->dims->data[1]; }
UINT4 rowsOf(const REAL8Array *a) { return a->dims->data[0]; }

int gslHandlerCalls = 0;
void countingHandler(const char *, const char *, int, int) { ++gslHandlerCalls; }

using Integrator = LeakCheckedTest;

// A distinct non-null address to check that an output pointer is untouched.
REAL8Array *const kUntouched = reinterpret_cast<REAL8Array *>(&gslHandlerCalls);

} // namespace

TEST_F(Integrator, InitRefusesWhatGslWouldRefuse)
{
    EXPECT_EQ(VekAdaptiveRungeKutta4Init(0, oscillator, nullptr, kTol, kTol), nullptr);
    EXPECT_EQ(VekAdaptiveRungeKutta4Init(2, nullptr, nullptr, kTol, kTol), nullptr);
    EXPECT_EQ(VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, -1.0, kTol), nullptr);
    EXPECT_EQ(VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kNaN), nullptr);
    ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
    ASSERT_NE(ark, nullptr);
    EXPECT_EQ(ark->retryCount, 6);
    EXPECT_EQ(ark->runUntilStop, 0);
    EXPECT_EQ(ark->status, 0);
    EXPECT_EQ(ark->system->dimension, 2u);
    EXPECT_EQ(ark->system->params, nullptr);
    DestroyARKIntegrator(ark);
    DestroyARKIntegrator(nullptr);
}

// Every driver follows the exact solution to the control's tolerance (a few
// times the tolerance per unit time, accumulated over the run); the resampled
// rows add the spline's error (resampledTolerance).
TEST_F(Integrator, FollowsExactSolutions)
{
    for (Driver d : kDrivers) {
        for (bool osc : {false, true}) {
            if (withDeriv(d) && !osc)
                continue; // the derivative rows need two components
            const int dim = osc ? 2 : 1;
            Model m;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(dim, osc ? oscillator : decay, nullptr, kTol, kTol);
            ASSERT_NE(ark, nullptr);
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            const double tEnd = 10.0, h = 1.0 / 32.0;
            const int n = run(d, ark, &m, y, 0.0, tEnd, h, &out);
            ASSERT_GT(n, 10) << name(d);
            ASSERT_EQ(columns(out), UINT4(n));
            ASSERT_EQ(rowsOf(out), UINT4(dim + (withDeriv(d) ? 4 : 1)));
            EXPECT_EQ(ark->status, 0);
            double worst = 0.0;
            for (int k = 0; k < n; ++k) {
                const double t = at(out, 0, k);
                if (!resamples(d)) {
                    EXPECT_LT(t, tEnd) << "the sample that reached the end is only in y0";
                }
                if (k > 0) {
                    EXPECT_GT(t, at(out, 0, k - 1));
                }
                const double tol = resamples(d) ? resampledTolerance(t, 0.0, tEnd) : 2e-9;
                const double e0 = osc ? std::cos(t) : std::exp(-t);
                worst = std::max(worst, std::fabs(at(out, 1, k) - e0) / tol);
                if (osc)
                    worst = std::max(worst, std::fabs(at(out, 2, k) + std::sin(t)) / tol);
            }
            EXPECT_LT(worst, 1.0) << name(d) << (osc ? " oscillator" : " decay") << ": error / tolerance";
            if (resamples(d)) {
                // The last step lands on tEnd: the grid reaches it and y0
                // holds the exact state there.
                EXPECT_EQ(n, 321) << name(d);
                EXPECT_NEAR(at(out, 0, n - 1), tEnd, 1e-12);
                EXPECT_NEAR(y[0], osc ? std::cos(tEnd) : std::exp(-tEnd), 2e-9) << name(d);
            } else if (osc) {
                EXPECT_NEAR(y[0] * y[0] + y[1] * y[1], 1.0, 4e-9) << "energy of the final state";
            }
            DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
}

// The resampled grid is t0 + k h with N = trunc((t_last - t0)/h) + 1, t_last
// being the time at which the stop test fired.
TEST_F(Integrator, ResamplesOntoConstantStep)
{
    for (Driver d : {Driver::Resampled, Driver::ResampledDeriv}) {
        for (auto [t0, h, stopAfter] : {std::tuple{0.0, 0.02, 10.05}, {1.5, 0.1, 3.3}, {-2.0, 0.25, 4.0}}) {
            Model m;
            m.stopAt = t0 + stopAfter;
            m.stopValue = 11;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            ark->runUntilStop = 1;
            double y[2] = {std::cos(t0), -std::sin(t0)};
            REAL8Array *out = nullptr;
            const int n = run(d, ark, &m, y, t0, t0 + 1.0, h, &out);
            EXPECT_EQ(ark->status, 11);
            const double tLast = m.lastStopT;
            ASSERT_GE(tLast, m.stopAt);
            ASSERT_EQ(n, int(std::trunc((tLast - t0) / h)) + 1) << name(d) << " t0 = " << t0;
            ASSERT_EQ(columns(out), UINT4(n));
            for (int k = 0; k < n; ++k) {
                const double t = at(out, 0, k);
                ASSERT_EQ(t, t0 + k * h);
                const double tol = resampledTolerance(t, t0, tLast);
                EXPECT_NEAR(at(out, 1, k), std::cos(t), tol) << t;
                EXPECT_NEAR(at(out, 2, k), -std::sin(t), tol) << t;
            }
            EXPECT_NEAR(y[0], std::cos(tLast), 2e-9) << "y0 holds the state where the stop test fired";
            DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
}

// A grid whose last time rounds past the end of the trajectory
// (17 * 0.1 > 1.7) still reads finite values there.
TEST_F(Integrator, LastGridPointPastTheEndByRoundingIsFinite)
{
    Model m;
    ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kTol);
    double y[2] = {1.0, 0.0};
    REAL8Array *out = nullptr;
    const int n = VekAdaptiveRungeKutta4(ark, &m, y, 0.0, 1.7, 0.1, &out);
    ASSERT_EQ(n, 18);
    EXPECT_GT(at(out, 0, 17), 1.7);
    EXPECT_NEAR(at(out, 1, 17), std::cos(1.7), 1e-8);
    EXPECT_NEAR(at(out, 2, 17), -std::sin(1.7), 1e-8);
    DestroyREAL8Array(out);
    DestroyARKIntegrator(ark);
}

TEST_F(Integrator, StopTestEndsTheRunWithItsValue)
{
    for (Driver d : kDrivers) {
        Model m;
        m.stopAt = 2.0;
        m.stopValue = 7;
        ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
        double y[2] = {1.0, 0.0};
        REAL8Array *out = nullptr;
        const int n = run(d, ark, &m, y, 0.0, 5.0, 0.05, &out);
        ASSERT_GT(n, 2) << name(d);
        EXPECT_EQ(ark->status, 7);
        EXPECT_EQ(ark->system->params, &m);
        EXPECT_NEAR(y[0], std::cos(m.lastStopT), 2e-9);
        EXPECT_NEAR(y[1], -std::sin(m.lastStopT), 2e-9);
        if (!resamples(d)) {
            EXPECT_LT(at(out, 0, n - 1), 2.0) << "the state at which the test fired is only in y0";
        } else {
            EXPECT_LE(at(out, 0, n - 1), m.lastStopT);
        }
        DestroyREAL8Array(out);
        DestroyARKIntegrator(ark);
    }
}

// No accepted step: result 0; the non-resampling drivers leave *out alone,
// the resampling ones set it to null. One accepted step: the starting point
// alone, or -1 for the resampling drivers (a spline needs three points).
TEST_F(Integrator, RunsWithNoOrOneAcceptedStep)
{
    for (Driver d : kDrivers) {
        for (int acceptedSteps : {0, 1}) {
            Model m;
            m.stopAt = acceptedSteps == 0 ? 0.0 : std::nextafter(0.0, 1.0);
            m.stopValue = -4;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            double y[2] = {1.0, 0.0};
            REAL8Array *out = kUntouched;
            const int n = run(d, ark, &m, y, 0.0, 5.0, 0.05, &out);
            EXPECT_EQ(ark->status, -4) << name(d);
            if (acceptedSteps == 0) {
                EXPECT_EQ(n, 0) << name(d);
                EXPECT_EQ(out, resamples(d) ? nullptr : kUntouched) << name(d);
                EXPECT_EQ(y[0], 1.0);
                EXPECT_EQ(y[1], 0.0);
            } else {
                EXPECT_NE(y[1], 0.0) << "y0 holds the state after the step";
                if (resamples(d)) {
                    EXPECT_EQ(n, -1) << name(d);
                    EXPECT_EQ(out, kUntouched);
                } else {
                    ASSERT_EQ(n, 1) << name(d);
                    EXPECT_EQ(at(out, 0, 0), 0.0);
                    EXPECT_EQ(at(out, 1, 0), 1.0);
                    DestroyREAL8Array(out);
                }
            }
            DestroyARKIntegrator(ark);
        }
    }
}

// A failed attempt is retried at a tenth of the step while retries remain;
// one failure too many ends the run with the attempt's value, and the samples
// so far are still handed back.
TEST_F(Integrator, HonoursRetryCount)
{
    struct Case {
        int retryCount, failures;
        bool ends;
    };
    for (Driver d : kDrivers) {
        for (Case c : {Case{0, 1, true}, Case{1, 1, false}, Case{1, 2, true}, Case{6, 6, false}, Case{6, 7, true}}) {
            Model m;
            m.armAt = 1.0;
            m.failures = c.failures;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            ark->retryCount = c.retryCount;
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            const int n = run(d, ark, &m, y, 0.0, 3.0, 0.05, &out);
            const std::string what = std::string(name(d)) + " retries " + std::to_string(c.retryCount) +
                                     " failures " + std::to_string(c.failures);
            ASSERT_GT(n, 2) << what;
            ASSERT_EQ(m.failedAt.size(), size_t(c.failures)) << what;
            EXPECT_EQ(ark->status, c.ends ? kRhsFailure : 0) << what;
            for (size_t k = 1; k < m.failedAt.size(); ++k)
                EXPECT_NEAR((m.failedAt[k] - m.tArmed) / (m.failedAt[k - 1] - m.tArmed), 0.1, 1e-6) << what;
            if (c.ends) {
                EXPECT_NEAR(y[0], std::cos(m.tArmed), 2e-9) << "y0 is the state where the failures began";
                EXPECT_LE(at(out, 0, columns(out) - 1), m.tArmed);
            } else if (resamples(d)) {
                EXPECT_NEAR(y[0], std::cos(3.0), 2e-9) << what;
            } else {
                EXPECT_NEAR(y[0] * y[0] + y[1] * y[1], 1.0, 4e-9) << what;
            }
            DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
}

// A step that produces a non-finite state or derivative is a failed step:
// the run takes the same course as with a right-hand side that reports its
// failure, ends with GSL_EBADFUNC and hands back only finite samples.
TEST_F(Integrator, NonFiniteStepsAreFailedSteps)
{
    for (Driver d : kDrivers) {
        auto course = [d](Failure kind, REAL8Array **out, double y[2], int *status) {
            Model m;
            m.armAt = 1.0;
            m.failures = 1 << 20; // fails from t >= 1 on
            m.kind = kind;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            const int n = run(d, ark, &m, y, 0.0, 3.0, 0.05, out);
            *status = ark->status;
            DestroyARKIntegrator(ark);
            return n;
        };
        double yRef[2] = {1.0, 0.0};
        REAL8Array *ref = nullptr;
        int refStatus = 0;
        const int nRef = course(Failure::Status, &ref, yRef, &refStatus);
        ASSERT_GT(nRef, 2);
        EXPECT_EQ(refStatus, kRhsFailure);
        for (Failure kind : {Failure::NaN, Failure::Inf}) {
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            int status = 0;
            const int n = course(kind, &out, y, &status);
            EXPECT_EQ(status, GSL_EBADFUNC) << name(d);
            ASSERT_EQ(n, nRef) << name(d);
            EXPECT_EQ(y[0], yRef[0]);
            EXPECT_EQ(y[1], yRef[1]);
            for (UINT4 k = 0; k < out->size; ++k) {
                ASSERT_TRUE(std::isfinite(out->data[k])) << name(d) << " element " << k;
                ASSERT_EQ(out->data[k], ref->data[k]);
            }
            DestroyREAL8Array(out);
        }
        DestroyREAL8Array(ref);
    }
}

// A failed (or non-finite) first evaluation: result -1, status set, y0 and
// *out untouched.
TEST_F(Integrator, FailedFirstEvaluation)
{
    for (Driver d : kDrivers) {
        for (auto [kind, expected] : {std::pair{Failure::Status, kRhsFailure}, {Failure::NaN, GSL_EBADFUNC}}) {
            Model m;
            m.kind = kind;
            m.failuresLeft = 1;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            double y[2] = {0.25, 0.5};
            REAL8Array *out = kUntouched;
            EXPECT_EQ(run(d, ark, &m, y, 0.0, 3.0, 0.05, &out), -1) << name(d);
            EXPECT_EQ(ark->status, expected) << name(d);
            EXPECT_EQ(out, kUntouched);
            EXPECT_EQ(y[0], 0.25);
            EXPECT_EQ(y[1], 0.5);
            DestroyARKIntegrator(ark);
        }
    }
}

// An empty or reversed interval, a non-positive step or non-finite input is
// refused before any storage is taken: status, y0 and *out stay as they were.
TEST_F(Integrator, RefusesBadIntervalsAndSteps)
{
    struct Case {
        double t0, tEnd, h;
    };
    for (Driver d : kDrivers) {
        for (Case c : {Case{0, 1, 0}, Case{0, 1, -0.1}, Case{1, 1, 0.1}, Case{2, 1, 0.1}, Case{kNaN, 1, 0.1},
                       Case{0, kInf, 0.1}, Case{0, 1, kNaN}}) {
            Model m;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kTol);
            ark->status = 42;
            double y[2] = {1.0, 0.0};
            REAL8Array *out = kUntouched;
            EXPECT_EQ(run(d, ark, &m, y, c.t0, c.tEnd, c.h, &out), -1) << name(d) << " " << c.t0 << " " << c.tEnd;
            EXPECT_EQ(ark->status, 42);
            EXPECT_EQ(out, kUntouched);
            EXPECT_EQ(y[0], 1.0);
            DestroyARKIntegrator(ark);
        }
        // The derivative drivers need the parameter record.
        if (withDeriv(d)) {
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kTol);
            double y[2] = {1.0, 0.0};
            REAL8Array *out = kUntouched;
            EXPECT_EQ(run(d, ark, nullptr, y, 0.0, 1.0, 0.1, &out), -1);
            DestroyARKIntegrator(ark);
        }
    }
}

// The store grows by doubling without changing the samples: a run that only
// the stop test ends gives the same output whether the end time sizes the
// store at three samples, at thousands, or far beyond a 32-bit extent.
TEST_F(Integrator, StoreGrowthKeepsTheSamples)
{
    for (Driver d : kDrivers) {
        std::vector<double> first;
        for (double tEnd : {0.05, 1000.0, 1e300}) {
            Model m;
            m.stopAt = 6.0;
            m.stopValue = 1;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            ark->runUntilStop = 1;
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            const int n = run(d, ark, &m, y, 0.0, tEnd, 0.05, &out);
            ASSERT_GT(n, 10) << name(d) << " tEnd " << tEnd;
            EXPECT_EQ(ark->status, 1);
            std::vector<double> data(out->data, out->data + out->size);
            if (first.empty())
                first = data;
            else
                EXPECT_EQ(data, first) << name(d) << " tEnd " << tEnd;
            DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
}

// y' = sin(ln(1 - t)) oscillates ever faster towards t = 1 with bounded rates,
// so the step control shrinks the steps geometrically and time would stop
// advancing short of 1: the run ends, with GSL_ETOL and a message, once a step
// falls below 1e-10 of the initial one, keeping the finite samples before t = 1.
int fasterAndFaster(double t, const double *, double dydt[], void *p)
{
    dydt[0] = std::sin(std::log(1.0 - t));
    dydt[1] = 1.0;
    static_cast<Model *>(p)->eob.lastH = t;
    return 0;
}

TEST_F(Integrator, UnresolvableSolutionEndsTheRun)
{
    for (Driver d : kDrivers) {
        Model m;
        ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, fasterAndFaster, nullptr, kTol, kTol);
        double y[2] = {0.0, 0.0};
        REAL8Array *out = nullptr;
        int n = 0;
        LOG_SetPrintDebugLogFlag(1);
        CaptureStderr();
        n = run(d, ark, &m, y, 0.0, 2.0, 0.05, &out);
        const std::string log = GetCapturedStderr();
        LOG_SetPrintDebugLogFlag(0);
        EXPECT_EQ(ark->status, GSL_ETOL) << name(d);
        EXPECT_NE(log.find("The step size fell to"), std::string::npos) << name(d) << log;
        ASSERT_GT(n, 10) << name(d);
        ASSERT_NE(out, nullptr);
        const double tLast = at(out, 0, columns(out) - 1);
        EXPECT_LT(tLast, 1.0) << name(d);
        if (!resamples(d)) {
            EXPECT_GT(tLast, 1.0 - 1e-8) << name(d) << ": the steps shrink only close to t = 1";
        }
        for (UINT4 k = 0; k < out->size; ++k)
            ASSERT_TRUE(std::isfinite(out->data[k])) << name(d);
        DestroyREAL8Array(out);
        DestroyARKIntegrator(ark);
    }
}

// The derivative drivers carry dydt[0], dydt[1] and lastH: for the
// oscillator dydt = (v, -x), and lastH, the time of the latest evaluation,
// is the sample's own time.
TEST_F(Integrator, DerivativeRowsHoldDerivativeAndLastH)
{
    for (Driver d : {Driver::AdaptiveDeriv, Driver::ResampledDeriv}) {
        Model m;
        ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kTol);
        double y[2] = {1.0, 0.0};
        REAL8Array *out = nullptr;
        const int n = run(d, ark, &m, y, 0.0, 4.0, 0.05, &out);
        ASSERT_GT(n, 10);
        ASSERT_EQ(rowsOf(out), 6u);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(at(out, 3, k), at(out, 2, k)) << name(d) << " dx/dt = v";
            EXPECT_EQ(at(out, 4, k), -at(out, 1, k)) << name(d) << " dv/dt = -x";
            if (resamples(d)) {
                EXPECT_NEAR(at(out, 5, k), at(out, 0, k), 1e-12) << "a spline of a linear row is linear";
            } else {
                EXPECT_EQ(at(out, 5, k), at(out, 0, k));
            }
        }
        DestroyREAL8Array(out);
        DestroyARKIntegrator(ark);
    }
}

// The run switches GSL's handler off for itself and its callbacks and puts
// the host's handler back on every exit, successful or not.
TEST_F(Integrator, RestoresTheHostsGslHandler)
{
    enum class End { Success, FirstEvaluation, RetriesSpent, BadInput };
    for (Driver d : kDrivers) {
        for (End e : {End::Success, End::FirstEvaluation, End::RetriesSpent, End::BadInput}) {
            gsl_error_handler_t *before = gsl_set_error_handler(countingHandler);
            gslHandlerCalls = 0;
            Model m;
            m.provokeGsl = e == End::Success;
            if (e == End::FirstEvaluation)
                m.failuresLeft = 1;
            if (e == End::RetriesSpent) {
                m.armAt = 1.0;
                m.failures = 100;
            }
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, stopTest, kTol, kTol);
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            const int n = run(d, ark, &m, y, 0.0, e == End::BadInput ? -1.0 : 2.0, 0.05, &out);
            EXPECT_EQ(n > 0, e == End::Success || e == End::RetriesSpent) << name(d);
            if (e == End::Success) {
                EXPECT_NE(m.handlerSeen, nullptr);
                EXPECT_NE(m.handlerSeen, &countingHandler) << "callbacks run with the handler off";
            }
            EXPECT_EQ(gslHandlerCalls, 0);
            // The host's handler is in force again: it sees the next refusal.
            EXPECT_EQ(gsl_interp_alloc(gsl_interp_cspline, 1), nullptr);
            EXPECT_EQ(gslHandlerCalls, 1) << name(d) << " end " << int(e);
            gsl_error_handler_t *after = gsl_set_error_handler(before);
            EXPECT_EQ(after, &countingHandler) << name(d) << " end " << int(e);
            if (n > 0)
                DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
}

// The progress and debug messages carry the run's numbers.
TEST_F(Integrator, MessagesReportDimensionAndLength)
{
    LOG_SetPrintDebugLogFlag(5);
    for (Driver d : kDrivers) {
        for (bool failFirst : {false, true}) {
            Model m;
            m.failuresLeft = failFirst ? 1 : 0;
            ARKIntegrator *ark = VekAdaptiveRungeKutta4Init(2, oscillator, nullptr, kTol, kTol);
            double y[2] = {1.0, 0.0};
            REAL8Array *out = nullptr;
            CaptureStderr();
            const int n = run(d, ark, &m, y, 0.0, 1.0, 0.05, &out);
            const std::string log = GetCapturedStderr();
            auto has = [&log](const std::string &text) { return log.find(text) != std::string::npos; };
            const std::string length = std::to_string(n);
            if (failFirst) {
                EXPECT_EQ(has("First step of integration failed."), resamples(d)) << name(d);
            } else if (d == Driver::Adaptive) {
                EXPECT_TRUE(has("loop = 2, dim = 2, OutputLen = " + length + "  [")) << log;
            } else if (d == Driver::AdaptiveDeriv) {
                EXPECT_TRUE(has("Run RK4 integrator...")) << log;
                EXPECT_TRUE(has("] dim = 2, OutputLen = " + length + "  [")) << log;
            } else {
                EXPECT_EQ(log, "") << name(d);
            }
            if (n > 0)
                DestroyREAL8Array(out);
            DestroyARKIntegrator(ark);
        }
    }
    LOG_SetPrintDebugLogFlag(0);
}
