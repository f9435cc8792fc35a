// NQC correction factor, its window along a trajectory, and the NQC
// coefficients of one mode.
#include "pNQCcorrection.h"

#include "failValue.h"
#include "gslSupport.h"
#include "logMacros.h"
#include "pCoreInternal.h"
#include "pNRPeakFits.h"

#include <gsl/gsl_linalg.h>

#include <cmath>
#include <complex>
#include <cstddef>

namespace {

using mergercore::OwnedVector;

// 50 ln 2: the window has fallen to 1/(1 + 2^50) a time D before its centre.
constexpr double kWindowRateTimesSpan = 34.657359027997266;

// The factor at separation r, radial momentum pr, r Omega and window W.
COMPLEX16 correctionFactor(double r, double pr, double rOmega, double W, const EOBNonQCCoeffs &c)
{
    const double sqrtR = std::sqrt(r);
    const double mag = 1.0 + (pr * pr * W * W / (rOmega * rOmega)) * (c.a1 + c.a2 / r + (c.a3 + c.a3S) / (r * sqrtR) +
                                                                      c.a4 / (r * r) + c.a5 / (r * r * sqrtR));
    const double phase = c.b1 * pr * W / rOmega + (pr * pr * pr * W / rOmega) * (c.b2 + c.b3 / sqrtR + c.b4 / r);
    return COMPLEX16(mag * std::cos(phase), mag * std::sin(phase));
}

double windowValue(double t, double tWind, double wWind)
{
    return tWind > 0.0 ? NQCWindow(t, tWind, wWind) : 1.0;
}

bool checkFactorArguments(const COMPLEX16 *nqc, const REAL8Vector *values, UINT4 entries, const EOBNonQCCoeffs *coeffs)
{
    if (!nqc || !values || !values->data || !coeffs) {
        LOG_CRIT("NQC factor: missing output, values or coefficients.");
        return false;
    }
    if (values->length < entries) {
        LOG_CRIT("NQC factor: the values must hold at least %u entries, not %u.", (unsigned)entries,
                 (unsigned)values->length);
        return false;
    }
    return true;
}

// Window index of the radial velocity (flag != 0): the latest sign change of
// q between samples i and i + 1, scanning back from N - 2 with a signed index
// (no scan for a single sample) and passing over samples with r[i] < rmin;
// 0 when there is none.
template <class Quantity>
UINT4 windowIndex(UINT4 N, const REAL8 *r, double rmin, Quantity q)
{
    UINT4 index = 0;
    for (long i = long(N) - 2; i >= 0; --i) {
        const UINT4 k = UINT4(i);
        if (r[k] < rmin)
            continue;
        if (q(k) * q(k + 1) < 0.0) {
            index = k;
            break;
        }
    }
    return index;
}

// The shared tail of the two window stages.
int storeWindow(const REAL8 *t, UINT4 index, double tAttach, double t6, double tstartHiS, INT4 flag,
                SpinEOBParams *params)
{
    double tWind = t[index];
    if (flag != 0)
        tWind = 0.5 * (t[index] + tAttach);
    const double span1 = std::fabs(tAttach - tstartHiS), span2 = std::fabs(t6 - tWind);
    const double D = span1 > span2 ? span1 : span2;
    params->tWind = tWind;
    params->wWind = kWindowRateTimesSpan / D;
    LOG_DBG("tWind = %.16e, wWind = %g\n", params->tWind, params->wWind);
    return 0;
}

// Window index of the radial momentum (flag 0): the latest sign change among
// the scanned samples; the scan ends at the second sign change it meets.
UINT4 momentumWindowIndex(UINT4 N, const REAL8 *r, const REAL8 *prT, double rmin)
{
    UINT4 index = 0;
    int changes = 0;
    for (long i = long(N) - 2; i >= 0; --i) {
        const UINT4 k = UINT4(i);
        if (r[k] < rmin)
            continue;
        if (prT[k] * prT[k + 1] < 0.0) {
            if (changes == 0)
                index = k;
            if (++changes == 2)
                break;
        }
    }
    return index;
}

bool checkWindowArguments(const void *dyn, UINT4 N, const SpinEOBParams *params)
{
    if (!dyn || !params) {
        LOG_CRIT("NQC window: missing dynamics or parameter record.");
        return false;
    }
    if (N == 0) {
        LOG_CRIT("NQC window: the dynamics holds no sample.");
        return false;
    }
    return true;
}

// Solves A x = b by LU decomposition with partial pivoting. The matrix is
// checked before the decomposition (finite entries) and its U factor before
// the solve (no zero or non-finite pivot), so the solve never reaches the
// numerical library's error handler; false for a singular system or a
// non-finite solution.
template <std::size_t n>
bool solveLinearSystem(double (&A)[n][n], double (&b)[n], double (&x)[n])
{
    for (auto &row : A)
        for (double a : row)
            if (!std::isfinite(a))
                return false;
    for (double v : b)
        if (!std::isfinite(v))
            return false;
    gsl_matrix_view Av = gsl_matrix_view_array(&A[0][0], n, n);
    gsl_vector_view bv = gsl_vector_view_array(b, n);
    gsl_vector_view xv = gsl_vector_view_array(x, n);
    std::size_t permutationData[n];
    gsl_permutation permutation{n, permutationData};
    int signum = 0;
    if (gsl_linalg_LU_decomp(&Av.matrix, &permutation, &signum) != GSL_SUCCESS)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (A[k][k] == 0.0 || !std::isfinite(A[k][k]))
            return false;
    if (gsl_linalg_LU_solve(&Av.matrix, &permutation, &bv.vector, &xv.vector) != GSL_SUCCESS)
        return false;
    for (double v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The input series of one NQC solve: present, of the working length N and
// finite at every sample (a natural spline is global, so one bad sample
// would spoil every coefficient).
bool checkSeries(const REAL8Vector *v, UINT4 N, const char *name, int l, int m)
{
    if (!v || !v->data) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the %s series is missing.", l, m, name);
        return false;
    }
    if (v->length != N) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the %s series holds %u samples, not %u.", l, m, name,
                 (unsigned)v->length, (unsigned)N);
        return false;
    }
    for (UINT4 i = 0; i < N; ++i) {
        if (!std::isfinite(v->data[i])) {
            LOG_CRIT("NQC coefficients of mode (%d, %d): the %s series is not finite at sample %u.", l, m, name,
                     (unsigned)i);
            return false;
        }
    }
    return true;
}

// Value and first two derivatives of the spline at t.
struct SplineJet {
    double value, first, second;
};
SplineJet jet(const eob::Spline &s, double t)
{
    return {s.eval(t), s.deriv(t), s.deriv2(t)};
}

} // namespace

EOB_EXPORT REAL8 NQCWindow(REAL8 t, REAL8 t0, REAL8 w)
{
    return 1.0 / (1.0 + std::exp(-(t - t0) * w));
}

EOB_EXPORT int VekSimIMRSpinEOBNonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega, REAL8 t,
                                               REAL8 tWind, REAL8 wWind, const EOBNonQCCoeffs *coeffs)
{
    if (!checkFactorArguments(nqc, values, 6, coeffs))
        return -1;
    const double *x = values->data, *p = values->data + 3;
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const double pr = (x[0] * p[0] + x[1] * p[1] + x[2] * p[2]) / r;
    *nqc = correctionFactor(r, pr, r * omega, windowValue(t, tWind, wWind), *coeffs);
    return 0;
}

EOB_EXPORT int VekSimIMRSpinEOBSANonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega, REAL8 t,
                                                 REAL8 tWind, REAL8 wWind, const EOBNonQCCoeffs *coeffs)
{
    if (!checkFactorArguments(nqc, values, 4, coeffs))
        return -1;
    const double r = values->data[0], pr = values->data[2];
    *nqc = correctionFactor(r, pr, r * omega, windowValue(t, tWind, wWind), *coeffs);
    return 0;
}

EOB_EXPORT int VekSimIMREOBNonQCCorrection(COMPLEX16 *nqc, const REAL8Vector *values, REAL8 omega,
                                           const EOBNonQCCoeffs *coeffs)
{
    if (!checkFactorArguments(nqc, values, 4, coeffs))
        return -1;
    const double r = values->data[0], pr = values->data[2];
    *nqc = correctionFactor(r, pr, r * omega, 1.0, *coeffs);
    return 0;
}

EOB_EXPORT int SEOBCalculateNQCWindowFactorsFromDyn(const SEOBdynamics *dyn, REAL8 tAttach, REAL8 t6, REAL8 tstartHiS,
                                                    REAL8 rmin, INT4 flag, SpinEOBParams *params)
{
    if (!checkWindowArguments(dyn, dyn ? dyn->length : 0, params))
        return -1;
    const UINT4 N = dyn->length;
    UINT4 index;
    if (flag != 0) {
        // Radial velocity (x . v) / r of sample k.
        index = windowIndex(N, dyn->r, rmin, [dyn](UINT4 k) {
            return (dyn->x[k] * dyn->vx[k] + dyn->y[k] * dyn->vy[k] + dyn->z[k] * dyn->vz[k]) / dyn->r[k];
        });
    } else {
        index = momentumWindowIndex(N, dyn->r, dyn->prT, rmin);
    }
    return storeWindow(dyn->t, index, tAttach, t6, tstartHiS, flag, params);
}

EOB_EXPORT int SEOBSACalculateNQCWindowFactorsFromDyn(const SEOBSAdynamics *dyn, REAL8 tAttach, REAL8 t6,
                                                      REAL8 tstartHiS, REAL8 rmin, INT4 flag, SpinEOBParams *params)
{
    if (!checkWindowArguments(dyn, dyn ? dyn->length : 0, params))
        return -1;
    const UINT4 N = dyn->length;
    UINT4 index;
    if (flag != 0)
        index = windowIndex(N, dyn->r, rmin, [dyn](UINT4 k) { return dyn->rdot[k]; });
    else
        index = momentumWindowIndex(N, dyn->r, dyn->prT, rmin);
    return storeWindow(dyn->t, index, tAttach, t6, tstartHiS, flag, params);
}

EOB_EXPORT int VekSimIMRSpinEOBCalculateNQCCoefficientsV4(const REAL8Vector *amplitude, const REAL8Vector *phase,
                                                          const REAL8Vector *rVec, const REAL8Vector *prVec,
                                                          const REAL8Vector *omegaVec, INT4 l, INT4 m, REAL8 timePeak,
                                                          REAL8 time0, REAL8 deltaT, REAL8 m1, REAL8 m2, REAL8 chiA,
                                                          REAL8 chiS, REAL8 tWind, REAL8 wWind, EOBNonQCCoeffs *coeffs,
                                                          const SpinEOBParams *params)
{
    // 1. Every coefficient starts at 0 and stays so unless the solve
    // succeeds.
    if (!coeffs) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): no record to store them in.", l, m);
        return -1;
    }
    *coeffs = EOBNonQCCoeffs{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));

    if (!params) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): missing parameter record.", l, m);
        return -1;
    }
    if (!rVec || !rVec->data) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the separation series is missing.", l, m);
        return -1;
    }
    const UINT4 N = rVec->length;
    if (N < eob::kMinSplinePoints) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): %u samples are too few for a spline (at least 3).", l, m,
                 (unsigned)N);
        return -1;
    }
    if (!(deltaT > 0.0) || !std::isfinite(deltaT)) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the sample step %g is not positive.", l, m, deltaT);
        return -1;
    }
    if (!checkSeries(amplitude, N, "amplitude", l, m) || !checkSeries(phase, N, "phase", l, m) ||
        !checkSeries(rVec, N, "separation", l, m) || !checkSeries(prVec, N, "radial momentum", l, m) ||
        !checkSeries(omegaVec, N, "orbital frequency", l, m))
        return -1;

    // 2. The working series.
    OwnedVector timeVec(CreateREAL8Vector(N)), q1(CreateREAL8Vector(N)), q2(CreateREAL8Vector(N)),
        q3(CreateREAL8Vector(N)), p1(CreateREAL8Vector(N)), p2(CreateREAL8Vector(N)), Aq1(CreateREAL8Vector(N)),
        Aq2(CreateREAL8Vector(N)), Aq3(CreateREAL8Vector(N));
    if (!timeVec || !q1 || !q2 || !q3 || !p1 || !p2 || !Aq1 || !Aq2 || !Aq3)
        return -1;

    // 3. The bases on the local grid.
    const double *A = amplitude->data, *r = rVec->data, *pr = prVec->data, *Omega = omegaVec->data;
    double W = 1.0;
    for (UINT4 i = 0; i < N; ++i) {
        const double t = i * deltaT;
        timeVec->data[i] = t;
        if (tWind > 0.0)
            W = NQCWindow(t + time0, tWind, wWind);
        const double rOmega = r[i] * Omega[i];
        q1->data[i] = pr[i] * pr[i] * W * W / (rOmega * rOmega);
        q2->data[i] = q1->data[i] / r[i];
        q3->data[i] = q2->data[i] / std::sqrt(r[i]);
        p1->data[i] = pr[i] * W / rOmega;
        p2->data[i] = pr[i] * pr[i] * p1->data[i];
        Aq1->data[i] = A[i] * q1->data[i];
        Aq2->data[i] = A[i] * q2->data[i];
        Aq3->data[i] = A[i] * q3->data[i];
    }

    // 4. (The 3 x 3 and 2 x 2 systems live on the stack.)
    // 5. The attachment time of the mode on the local grid.
    const double deltaTPeak =
        VekSimIMREOBGetNRSpinPeakDeltaTv4(l, m, m1, m2, chiS + chiA, chiS - chiA, params->hyperParams);
    if (IsREAL8FailNaN(deltaTPeak))
        return -1;
    const double tNQC = timePeak - deltaTPeak;

    // One spline and one accelerator serve every series of the solve.
    eob::Spline spline;
    const double *tGrid = timeVec->data;
    if (!spline.init(tGrid, Aq1->data, N)) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the spline cannot be set up.", l, m);
        return -1;
    }
    if (!spline.covers(tNQC)) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the attachment time %.16e lies outside the sampled interval "
                 "[0, %.16e].",
                 l, m, tNQC, tGrid[N - 1]);
        return -1;
    }

    // 6. Amplitude matrix: value, first and second derivative of A qj.
    double amplitudeMatrix[3][3];
    const REAL8Vector *bases[3] = {Aq1.get(), Aq2.get(), Aq3.get()};
    for (int j = 0; j < 3; ++j) {
        if (j > 0 && !spline.init(tGrid, bases[j]->data, N))
            return -1;
        const SplineJet d = jet(spline, tNQC);
        amplitudeMatrix[0][j] = d.value;
        amplitudeMatrix[1][j] = d.first;
        amplitudeMatrix[2][j] = d.second;
    }

    // 7. The amplitude itself.
    if (!spline.init(tGrid, A, N))
        return -1;
    const SplineJet eob = jet(spline, tNQC);

    // 8. Numerical-relativity targets (the amplitude by its magnitude).
    const double nraFit = VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, m1, m2, chiS, chiA);
    const double nraDot = VekSimIMREOBGetNRSpinPeakADotV4(l, m, m1, m2, chiS, chiA);
    const double nraDDot = VekSimIMREOBGetNRSpinPeakADDotV4(l, m, m1, m2, chiS, chiA);
    if (IsREAL8FailNaN(nraFit) || IsREAL8FailNaN(nraDot) || IsREAL8FailNaN(nraDDot))
        return -1;
    const double nra = std::fabs(nraFit);

    // 9. a1, a2, a3.
    double amplitudeRhs[3] = {nra - eob.value, nraDot - eob.first, nraDDot - eob.second};
    double a[3];
    if (!solveLinearSystem(amplitudeMatrix, amplitudeRhs, a)) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the amplitude system at t = %.16e is singular or not "
                 "finite.",
                 l, m, tNQC);
        return -1;
    }

    // 10. Phase matrix (negated derivatives of the phase bases) and the
    // mode frequency and the derivative of its magnitude.
    double phaseMatrix[2][2];
    const REAL8Vector *phaseBases[2] = {p1.get(), p2.get()};
    for (int j = 0; j < 2; ++j) {
        if (!spline.init(tGrid, phaseBases[j]->data, N))
            return -1;
        phaseMatrix[0][j] = -spline.deriv(tNQC);
        phaseMatrix[1][j] = -spline.deriv2(tNQC);
    }
    if (!spline.init(tGrid, phase->data, N))
        return -1;
    double omega = spline.deriv(tNQC);
    double omegaDot = spline.deriv2(tNQC);
    omegaDot = (omega * omegaDot > 0.0) ? std::fabs(omegaDot) : -std::fabs(omegaDot);
    omega = std::fabs(omega);

    // 11. b1, b2 from the frequency fits at the effective spin of the masses
    // in the order passed.
    const double chi = ((m1 - m2) / (m1 + m2)) * chiA / (1.0 - 2.0 * eta) + chiS;
    const double nromega = VekSimIMREOBGetNRSpinPeakOmegaV4(l, m, eta, chi);
    const double nromegaDot = VekSimIMREOBGetNRSpinPeakOmegaDotV4(l, m, eta, chi);
    if (IsREAL8FailNaN(nromega) || IsREAL8FailNaN(nromegaDot))
        return -1;
    double phaseRhs[2] = {nromega - omega, nromegaDot - omegaDot};
    double b[2];
    if (!solveLinearSystem(phaseMatrix, phaseRhs, b)) {
        LOG_CRIT("NQC coefficients of mode (%d, %d): the phase system at t = %.16e is singular or not finite.", l, m,
                 tNQC);
        return -1;
    }

    // 12. Store.
    coeffs->a1 = a[0];
    coeffs->a2 = a[1];
    coeffs->a3 = a[2];
    coeffs->b1 = b[0];
    coeffs->b2 = b[1];
    LOG_DBG("NQC: mode (%d, %d)", l, m);
    LOG_DBG("nra = %f, eoba = %f, nraDot = %f, eobaDot = %f, nromega = %f, eobomega = %f\n", nra, eob.value, nraDot,
            eob.first, nromega, omega);
    LOG_DBG("NQC coefficients:\n\t{%f,%f,%f,%f,%f,%f}\n\t{%f,%f,%f,%f}", coeffs->a1, coeffs->a2, coeffs->a3,
            coeffs->a3S, coeffs->a4, coeffs->a5, coeffs->b1, coeffs->b2, coeffs->b3, coeffs->b4);
    // 13. The owners release the working storage.
    return 0;
}
