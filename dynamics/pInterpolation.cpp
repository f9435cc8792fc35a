// Interpolation of the extended dynamics and the orbital-frequency peak.
#include "pInterpolation.h"

#include "gslSupport.h"
#include "logMacros.h"
#include "myUtils.h"
#include "pUtils.h"

#include <cmath>

namespace {

using eob::kMinSplinePoints;
using eob::Spline;
using eob::splineable;

constexpr int kDynamicsEntries = 36;
constexpr int kSAEntries = 5;
// Samples on either side of the bracketing one that enter the spline.
constexpr UINT4 kHalfSpan = 20;
// Half window of the local-maximum search and half width of the bracket of
// the refinement, in samples.
constexpr int kPeakHalfWindow = 3;
constexpr int kBracketHalfWidth = 3;
// The bisection ends at this bracket width, after this many halvings, when
// the midpoint no longer moves (large times) or when the derivative vanishes
// there exactly, whichever comes first.
constexpr double kBisectionWidth = 1e-8;
constexpr int kMaxBisections = 200;

// Rows 1 to 35 of an SEOBdynamics record, in row order, through its views.
using DynView = REAL8 *SEOBdynamics::*;
constexpr DynView kDynamicsRows[kDynamicsEntries] = {
    &SEOBdynamics::t,        &SEOBdynamics::x,         &SEOBdynamics::y,         &SEOBdynamics::z,
    &SEOBdynamics::px,       &SEOBdynamics::py,        &SEOBdynamics::pz,        &SEOBdynamics::S1x,
    &SEOBdynamics::S1y,      &SEOBdynamics::S1z,       &SEOBdynamics::S2x,       &SEOBdynamics::S2y,
    &SEOBdynamics::S2z,      &SEOBdynamics::phiRel,    &SEOBdynamics::phiPrec,   &SEOBdynamics::vx,
    &SEOBdynamics::vy,       &SEOBdynamics::vz,        &SEOBdynamics::r,         &SEOBdynamics::phi,
    &SEOBdynamics::prT,      &SEOBdynamics::pphi,      &SEOBdynamics::omega,     &SEOBdynamics::S1dotLhat,
    &SEOBdynamics::S2dotLhat, &SEOBdynamics::H,        &SEOBdynamics::chiA_r,    &SEOBdynamics::chiA_lam,
    &SEOBdynamics::chiA_LN,  &SEOBdynamics::chiS_r,    &SEOBdynamics::chiS_lam,  &SEOBdynamics::chiS_LN,
    &SEOBdynamics::aux0,     &SEOBdynamics::aux1,      &SEOBdynamics::aux2,      &SEOBdynamics::aux3,
};

// The shared interpolator: rows[1 .. entries-1] against the times rows[0] of
// N samples, evaluated at t into a new zeroed vector stored in *out first.
int interpolateRows(REAL8Vector **out, double t, const REAL8 *const *rows, UINT4 N, int entries)
{
    REAL8Vector *v = CreateREAL8Vector(UINT4(entries));
    if (!v) {
        LOG_CRIT("failed to allocate REAL8Vector ");
        return -1;
    }
    for (int k = 0; k < entries; ++k)
        v->data[k] = 0.0;
    *out = v;

    if (N < kMinSplinePoints) {
        LOG_CRIT("not finding a strictly positive number of ");
        return -1;
    }
    const REAL8 *times = rows[0];
    if (!(t >= times[0] && t <= times[N - 1])) {
        LOG_CRIT("time %f for interpolation is out of range of (%f, %f)", t, times[0], times[N - 1]);
        return -1;
    }

    UINT4 i0 = 0;
    while (i0 < N - 1 && times[i0 + 1] <= t)
        ++i0;
    const UINT4 lower = i0 > kHalfSpan ? i0 - kHalfSpan : 0;
    const UINT4 upper = i0 + kHalfSpan < N - 1 ? i0 + kHalfSpan : N - 1;
    const size_t count = size_t(upper - lower + 1);
    if (!splineable(times + lower, count)) {
        LOG_CRIT("times of the dynamics around %f do not increase strictly; cannot interpolate", t);
        return -1;
    }

    Spline s;
    for (int k = 1; k < entries; ++k) {
        if (!s.init(times + lower, rows[k] + lower, count)) {
            LOG_CRIT("interpolation of row %d at time %f failed", k, t);
            return -1;
        }
        v->data[k] = s.eval(t);
    }
    v->data[0] = t;
    return 0;
}

// Time of the peak of y(t): the largest interior local maximum (the latest
// among equal ones), refined by bisection on the derivative of a natural
// cubic spline, or the last time when there is none worth refining.
int VekEOBFindRobustPeak(double *tPeak, const REAL8Vector *tVec, const REAL8Vector *y, int halfWindow)
{
    const int n = int(y->length);
    if (n == 0) {
        LOG_WARN("Warning no local max found, using last point");
        *tPeak = 0.0;
        return 0;
    }
    const double *t = tVec->data, *yv = y->data;
    const int g = int(argmax(y));

    double best = 0.0;
    int peak = -1;
    for (int i = n - halfWindow - 1; i >= halfWindow + 1; --i) {
        const int first = i - halfWindow, last = i + halfWindow;
        int j = 0;
        for (int k = 1; k <= 2 * halfWindow; ++k)
            if (yv[first + k] > yv[first + j])
                j = k;
        const double top = yv[first + j];
        if (top > yv[first] && top > yv[last] && top > best) {
            best = top;
            peak = first + j;
        }
    }

    // Refine only a maximum within 10% of the global one and with three
    // samples on either side for the bracket.
    const bool refine = peak >= 0 && (yv[g] - yv[peak]) / yv[peak] <= 0.1 && peak >= kBracketHalfWidth &&
                        peak <= n - 1 - kBracketHalfWidth;
    if (refine && !splineable(t, size_t(n))) {
        LOG_CRIT("times of the series do not increase strictly; the peak cannot be refined");
    } else if (refine) {
        Spline s;
        if (s.init(t, yv, size_t(n))) {
            double left = t[peak - kBracketHalfWidth], right = t[peak + kBracketHalfWidth];
            double dLeft = s.deriv(left);
            double mid = 0.5 * (left + right);
            for (int it = 0; it < kMaxBisections; ++it) {
                mid = 0.5 * (left + right);
                if (mid <= left || mid >= right)
                    break; // the bracket is down to adjacent doubles
                const double d = s.deriv(mid);
                if (d == 0.0)
                    break; // the midpoint is the zero itself
                if (d * dLeft < 0.0) {
                    right = mid;
                } else {
                    dLeft = d;
                    left = mid;
                }
                if (right - left <= kBisectionWidth)
                    break;
            }
            *tPeak = mid;
            return 0;
        }
        LOG_CRIT("failed to set up the spline of the peak search");
    }
    LOG_WARN("Warning no local max found, using last point");
    *tPeak = t[n - 1];
    return 0;
}

// Views of the first N samples of two rows (N clipped to the record).
int locatePeak(double *tPeakOmega, int *found, REAL8 *t, REAL8 *omega, UINT4 length, int N)
{
    // Without both result slots there is nowhere to put the peak.
    if (!tPeakOmega || !found) {
        LOG_CRIT("The peak search needs somewhere to store the peak time and the found flag.");
        return -1;
    }
    const UINT4 n = N < 0 ? 0 : (UINT4(N) < length ? UINT4(N) : length);
    REAL8Vector tv{n, t}, wv{n, omega};
    VekEOBFindRobustPeak(tPeakOmega, &tv, &wv, kPeakHalfWindow);
    *found = 1;
    return 0;
}

} // namespace

EOB_EXPORT int SEOBInterpolateDynamicsAtTime(REAL8Vector **out, REAL8 t, const SEOBdynamics *dyn)
{
    if (!out || !dyn)
        return -1;
    const REAL8 *rows[kDynamicsEntries];
    for (int k = 0; k < kDynamicsEntries; ++k)
        rows[k] = dyn->*kDynamicsRows[k];
    return interpolateRows(out, t, rows, dyn->length, kDynamicsEntries);
}

EOB_EXPORT int SEOBInterpolateSADynamicsAtTime(REAL8Vector **out, REAL8 t, const SEOBSAdynamics *dyn)
{
    if (!out || !dyn)
        return -1;
    const REAL8 *rows[kSAEntries] = {dyn->t, dyn->r, dyn->phi, dyn->prT, dyn->pphi};
    return interpolateRows(out, t, rows, dyn->length, kSAEntries);
}

EOB_EXPORT int SEOBLocateTimePeakOmega(REAL8 *tPeakOmega, INT4 *found, REAL8Array * /*array*/,
                                       const SEOBdynamics *dyn, INT4 N, SpinEOBParams * /*params*/)
{
    if (!dyn)
        return locatePeak(tPeakOmega, found, nullptr, nullptr, 0, 0);
    return locatePeak(tPeakOmega, found, dyn->t, dyn->omega, dyn->length, N);
}

EOB_EXPORT int SEOBSALocateTimePeakOmega(REAL8 *tPeakOmega, INT4 *found, const SEOBSAdynamics *dyn, INT4 N,
                                         SpinEOBParams * /*params*/)
{
    if (!dyn)
        return locatePeak(tPeakOmega, found, nullptr, nullptr, 0, 0);
    return locatePeak(tPeakOmega, found, dyn->t, dyn->omega, dyn->length, N);
}
