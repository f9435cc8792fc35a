// Natural cubic splines on shared knots with the arithmetic of GSL's cspline.
#include "knotSplines.h"

#include "gslSupport.h"
#include "myAlloc.h"

#include <gsl/gsl_interp.h>

namespace eob {

KnotSplines::~KnotSplines()
{
    releaseKnots();
    releaseGrid();
}

void KnotSplines::releaseKnots()
{
    MYFREE(inverseSpacing_);
    inverseSpacing_ = alpha_ = gamma_ = nullptr;
    x_ = nullptr;
    n_ = 0;
}

void KnotSplines::releaseGrid()
{
    MYFREE(index_);
    MYFREE(delx_);
    index_ = nullptr;
    delx_ = nullptr;
    located_ = 0;
}

bool KnotSplines::setKnots(const double *x, std::size_t count)
{
    releaseKnots();
    releaseGrid();
    if (!splineable(x, count))
        return false;
    // One block: 1/h for the count-1 intervals, alpha and gamma for the
    // count-2 rows of the system.
    const std::size_t rows = count - 2;
    auto *block = static_cast<double *>(MYMALLOC((count - 1 + 2 * rows) * sizeof(double)));
    if (!block)
        return false;
    inverseSpacing_ = block;
    alpha_ = block + (count - 1);
    gamma_ = alpha_ + rows;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double h = x[i + 1] - x[i];
        inverseSpacing_[i] = (h != 0.0) ? 1.0 / h : 0.0;
    }
    // The symmetric system of the interior second derivatives, diagonal
    // 2 (h_i + h_i+1) and off-diagonal h_i+1, as L D L^T: D = alpha, the
    // lower diagonal of L = gamma.
    for (std::size_t i = 0; i < rows; ++i) {
        const double hi = x[i + 1] - x[i], hip1 = x[i + 2] - x[i + 1];
        const double diag = 2.0 * (hip1 + hi);
        alpha_[i] = (i == 0) ? diag : diag - (x[i + 1] - x[i]) * gamma_[i - 1];
        if (alpha_[i] == 0.0) {
            releaseKnots();
            return false;
        }
        if (i + 1 < rows)
            gamma_[i] = hip1 / alpha_[i];
    }
    x_ = x;
    n_ = count;
    return true;
}

bool KnotSplines::locate(const double *t, std::size_t count)
{
    releaseGrid();
    if (!x_)
        return false;
    index_ = static_cast<std::size_t *>(MYMALLOC((count ? count : 1) * sizeof(std::size_t)));
    delx_ = static_cast<double *>(MYMALLOC((count ? count : 1) * sizeof(double)));
    if (!index_ || !delx_) {
        releaseGrid();
        return false;
    }
    // The interval [x_i, x_i+1) holding t (the last one for t = x_n-1), as
    // GSL's search finds it.
    std::size_t i = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double tj = t[j];
        if (!(tj >= x_[0] && tj <= x_[n_ - 1])) {
            releaseGrid();
            return false;
        }
        if (tj < x_[i])
            i = gsl_interp_bsearch(x_, tj, 0, i);
        else if (tj >= x_[i + 1])
            i = gsl_interp_bsearch(x_, tj, i, n_ - 1);
        index_[j] = i;
        delx_[j] = tj - x_[i];
    }
    located_ = count;
    return true;
}

void KnotSplines::coefficients(const double *y, double *c) const
{
    const std::size_t n = n_, rows = n - 2;
    const double *g = inverseSpacing_;
    double *s = c + 1; // the interior coefficients
    c[0] = 0.0;
    c[n - 1] = 0.0;
    // Right-hand side and forward substitution through L.
    for (std::size_t i = 0; i < rows; ++i) {
        const double rhs = 3.0 * ((y[i + 2] - y[i + 1]) * g[i + 1] - (y[i + 1] - y[i]) * g[i]);
        s[i] = (i == 0) ? rhs : rhs - gamma_[i - 1] * s[i - 1];
    }
    // Through D, then back substitution through L^T.
    for (std::size_t i = 0; i < rows; ++i)
        s[i] = s[i] / alpha_[i];
    for (std::size_t i = rows - 1; i-- > 0;)
        s[i] = s[i] - gamma_[i] * s[i + 1];
}

} // namespace eob
