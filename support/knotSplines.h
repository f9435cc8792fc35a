// Natural cubic splines of many ordinate sets on one set of knots, evaluated
// on one increasing grid of abscissae: the rotations of the modes spline
// dozens of series on the same sample times and evaluate every one of them at
// the same output times.
//
// The arithmetic is that of GSL's natural cubic spline (gsl_interp_cspline:
// the same operations in the same order on the same values), so every value
// is bit for bit the one eob::Spline gives; the tests compare them. What
// depends on the knots alone (their spacings and the factorization of the
// tridiagonal system) is formed once, and the interval of each abscissa of the
// grid is located once for every spline evaluated on it.
//
//   eob::KnotSplines k;
//   if (!k.setKnots(x, n) || !k.locate(t, m)) ...   // refused: nothing set
//   k.coefficients(y, c);                           // c holds n values
//   double v = k.eval(y, c, j);                     // the spline at t[j]
//
// Library-internal C++; exported for the tests only.
#ifndef EOBWAVE_KNOTSPLINES_H
#define EOBWAVE_KNOTSPLINES_H

#ifndef __cplusplus
#error "knotSplines.h is a C++ header internal to the library"
#endif

#include "eobExport.h"

#include <cstddef>

namespace eob {

class EOB_EXPORT KnotSplines {
public:
    KnotSplines() = default;
    KnotSplines(const KnotSplines &) = delete;
    KnotSplines &operator=(const KnotSplines &) = delete;
    ~KnotSplines();

    // The knots x[0 .. count-1] (kept by pointer: they must outlive the
    // object); false, with nothing set, when they are not splineable (fewer
    // than three, not strictly increasing) or an allocation fails.
    bool setKnots(const double *x, std::size_t count);

    // The abscissae t[0 .. count-1] at which the splines are evaluated; false
    // when one lies outside the knots (a NaN does) or an allocation fails.
    bool locate(const double *t, std::size_t count);

    std::size_t knots() const { return n_; }

    // The coefficients of the spline through (x[k], y[k]) into c[0 .. knots-1].
    void coefficients(const double *y, double *c) const;

    // The spline of ordinates y and coefficients c at the located abscissa j.
    double eval(const double *y, const double *c, std::size_t j) const
    {
        const std::size_t i = index_[j];
        const double dx = x_[i + 1] - x_[i];
        const double dy = y[i + 1] - y[i];
        const double delx = delx_[j];
        const double ci = c[i], cip1 = c[i + 1];
        const double b = (dy / dx) - dx * (cip1 + 2.0 * ci) / 3.0;
        const double d = (cip1 - ci) / (3.0 * dx);
        return y[i] + delx * (b + delx * (ci + delx * d));
    }

private:
    void releaseKnots();
    void releaseGrid();

    const double *x_ = nullptr;
    std::size_t n_ = 0;
    // Per knot interval: 1/h; per row of the system: the factorization.
    double *inverseSpacing_ = nullptr, *alpha_ = nullptr, *gamma_ = nullptr;
    std::size_t *index_ = nullptr;
    double *delx_ = nullptr;
    std::size_t located_ = 0;
};

} // namespace eob

#endif
