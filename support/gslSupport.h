// Library-internal C++ helpers around GSL calls that could otherwise reach
// GSL's error handler, whose default aborts the host.
//
// Every spline the library builds goes through `Spline`: it refuses the
// abscissae GSL would refuse (fewer than three points, not strictly
// increasing, NaN) before any GSL call, and evaluations outside the knots
// are refused by `covers` before they are made. `GslHandlerOff` switches the
// handler off for a scope (integrator runs, quadrature) and puts the previous
// one back on every exit.
#ifndef EOBWAVE_GSLSUPPORT_H
#define EOBWAVE_GSLSUPPORT_H

#ifndef __cplusplus
#error "gslSupport.h is a C++ header internal to the library"
#endif

#include <gsl/gsl_errno.h>
#include <gsl/gsl_spline.h>

#include <cstddef>

namespace eob {

// Switches GSL's error handler off for the lifetime of the guard and puts the
// previous handler back however the scope is left.
class GslHandlerOff {
public:
    GslHandlerOff() : previous_(gsl_set_error_handler_off()) {}
    ~GslHandlerOff() { gsl_set_error_handler(previous_); }
    GslHandlerOff(const GslHandlerOff &) = delete;
    GslHandlerOff &operator=(const GslHandlerOff &) = delete;

private:
    gsl_error_handler_t *previous_;
};

// A natural cubic spline needs at least this many points.
constexpr std::size_t kMinSplinePoints = 3;

// What GSL's spline set-up would refuse: too few points or abscissae that
// do not increase strictly (NaN included).
inline bool splineable(const double *x, std::size_t count)
{
    if (x == nullptr || count < kMinSplinePoints)
        return false;
    for (std::size_t k = 0; k + 1 < count; ++k)
        if (!(x[k + 1] > x[k]))
            return false;
    return true;
}

// Owns a natural cubic spline and its accelerator.
//
//   Spline s;
//   if (!s.init(x, y, n)) ...   // refused or out of memory: nothing was called
//   if (!s.covers(t)) ...       // t outside [x[0], x[n-1]]
//   double v = s.eval(t);
//
// `init` may be called again on the same object with the same count (the
// allocation is kept) or another count (it is made anew).
class Spline {
public:
    Spline() = default;
    Spline(const Spline &) = delete;
    Spline &operator=(const Spline &) = delete;
    ~Spline() { release(); }

    // Builds the spline through (x[k], y[k]); false, with nothing evaluated,
    // when the abscissae are not splineable or an allocation fails.
    bool init(const double *x, const double *y, std::size_t count)
    {
        if (!splineable(x, count) || y == nullptr)
            return false;
        if (spline_ == nullptr || spline_->size != count) {
            release();
            accel_ = gsl_interp_accel_alloc();
            if (accel_ == nullptr)
                return false;
            spline_ = gsl_spline_alloc(gsl_interp_cspline, count);
            if (spline_ == nullptr)
                return false;
        }
        gsl_interp_accel_reset(accel_);
        return gsl_spline_init(spline_, x, y, count) == 0;
    }

    bool ok() const { return spline_ != nullptr; }
    // Whether t lies within the knots (a NaN t does not).
    bool covers(double t) const
    {
        return spline_ != nullptr && t >= spline_->x[0] && t <= spline_->x[spline_->size - 1];
    }
    double xmin() const { return spline_->x[0]; }
    double xmax() const { return spline_->x[spline_->size - 1]; }

    // Evaluations; the caller has checked `covers(t)`.
    double eval(double t) const { return gsl_spline_eval(spline_, t, accel_); }
    double deriv(double t) const { return gsl_spline_eval_deriv(spline_, t, accel_); }
    double deriv2(double t) const { return gsl_spline_eval_deriv2(spline_, t, accel_); }
    double integ(double a, double b) const { return gsl_spline_eval_integ(spline_, a, b, accel_); }

    gsl_spline *raw() const { return spline_; }
    gsl_interp_accel *accel() const { return accel_; }

private:
    void release()
    {
        if (spline_)
            gsl_spline_free(spline_);
        if (accel_)
            gsl_interp_accel_free(accel_);
        spline_ = nullptr;
        accel_ = nullptr;
    }

    gsl_spline *spline_ = nullptr;
    gsl_interp_accel *accel_ = nullptr;
};

} // namespace eob

#endif
