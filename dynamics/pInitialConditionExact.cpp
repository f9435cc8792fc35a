// Exact equatorial initial conditions: the turning-point solve of an orbit
// given by its semi-latus rectum and eccentricity, and the search for the
// start whose conservative orbit has a requested eccentricity and mean
// orbital frequency.
#include "pInitialConditionExact.h"
#include "pInitialConditionInternal.h"

#include "../hamiltonian/pHamiltonian.h"
#include "failValue.h"
#include "logMacros.h"
#include "myUtils.h"
#include "pIntegrationStages.h"
#include "pUtils.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>

#include <cmath>

namespace {

// Turning-point solve: the residuals are radial velocities and an energy
// difference of H / eta; the central differences of H / eta (step 0.001)
// carry a rounding noise of some 1e-12, so the summed residual is tested
// against 1e-10 of |H / eta|.
constexpr double kTurningTolerance = 1e-10;
constexpr int kTurningMaxIterations = 100;

// Search: summed residual, passes beyond the first, weight of the
// frequency residual, and the innermost trial radius that is integrated.
constexpr double kSearchTolerance = 0.001;
constexpr int kSearchMaxIterations = 100;
constexpr double kFrequencyWeight = 1000.0;
constexpr double kInnerRadius = 6.0;

// Trial integration: output grid, minimum step and tolerances.
constexpr double kTrialStep = 0.5;
constexpr double kTrialMinStep = 8e-5;
constexpr double kTrialEpsAbs = 1e-10;
constexpr double kTrialEpsRel = 1e-9;
// A trial runs over this many Newtonian radial periods, so that the last two
// thirds of it, over which the frequency is measured, cover more than five:
// the running mean phase rate still carries an oscillation of relative size
// ~ e / (Omega t)^2 there, which the straight-line fit against 1 / t leaves
// as a bias of a few 1e-4 in the frequency.
constexpr double kTrialPeriods = 8.0;
// Longest trial (units of M): 2e5 samples.
constexpr double kTrialMaxTime = 1e5;

// What a trial integration leaves behind, released on every path.
struct TrialResources {
    REAL8Array *array = nullptr;
    REAL8Vector *rates = nullptr;
    TrialResources() = default;
    TrialResources(const TrialResources &) = delete;
    TrialResources &operator=(const TrialResources &) = delete;
    ~TrialResources()
    {
        if (array)
            DestroyREAL8Array(array);
        DestroyREAL8Vector(rates);
    }
};

// Newtonian energy of the turning point x = (r, 0, 0), p = (0, pphi / r, 0).
double newtonianEnergy(double r, double pphi)
{
    return 0.5 * pphi * pphi / (r * r) - 1.0 / r;
}

// End time of a trial from (r, pphi): kTrialPeriods Newtonian radial periods
// 2 pi a^(3/2), a = -1 / (2 E). 0 when the trial is not bound or needs more
// than kTrialMaxTime.
double trialEndTime(double r, double pphi)
{
    const double energy = newtonianEnergy(r, pphi);
    if (!(energy < 0.0)) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e is not bound (Newtonian energy %.16e).", r, pphi,
                 energy);
        return 0.0;
    }
    const double a = -0.5 / energy;
    const double T = kTrialPeriods * 2.0 * M_PI * a * std::sqrt(a);
    if (!(T <= kTrialMaxTime)) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e needs %.16e M, more than the %g M allowed.", r, pphi, T,
                 kTrialMaxTime);
        return 0.0;
    }
    return T;
}

} // namespace

// ---------------------------------------------------------------------------
// Turning-point solve.

EOB_EXPORT REAL8 TMPSpinAlignedHamiltonian(const REAL8 values[12], SpinEOBParams *params)
{
    if (!values || !params)
        return REAL8FailNaN();
    const double mTotal = params->m1 + params->m2;
    const double mT2 = mTotal * mTotal;
    double x[3], p[3], S1n[3], S2n[3], sKerr[3], sStar[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = values[i];
        p[i] = values[3 + i];
        S1n[i] = values[6 + i] / mT2;
        S2n[i] = values[9 + i] / mT2;
    }
    REAL8Vector xV{3, x}, pV{3, p}, S1V{3, S1n}, S2V{3, S2n}, sKerrV{3, sKerr}, sStarV{3, sStar};
    EOBCalculateSigmaKerr(&sKerrV, &S1V, &S2V);
    EOBCalculateSigmaStar(&sStarV, params->m1, params->m2, &S1V, &S2V);
    return EOBHamiltonian(params->eta, &xV, &pV, &S1V, &S2V, &sKerrV, &sStarV, params->tortoise, params->hamCoeffs) /
           params->eta;
}

int FindSphericalOrbit(const gsl_vector *x, void *params, gsl_vector *f)
{
    auto *tp = static_cast<TurningPointParams *>(params);
    tp->stateA[3] = gsl_vector_get(x, 0);
    tp->stateB[3] = gsl_vector_get(x, 1);
    tp->stateA[4] = gsl_vector_get(x, 2) / tp->ra;
    tp->stateB[4] = gsl_vector_get(x, 2) / tp->rp;

    const double dA = VekSpinHcapNumDerivWRTParam(3, tp->stateA, tp->params);
    const double dB = VekSpinHcapNumDerivWRTParam(3, tp->stateB, tp->params);
    if (IsREAL8FailNaN(dA) || IsREAL8FailNaN(dB) || std::isnan(dA) || std::isnan(dB)) {
        LOG_CRIT("dHdpx is nan");
        return -1;
    }
    const double hA = TMPSpinAlignedHamiltonian(tp->stateA, tp->params);
    const double hB = TMPSpinAlignedHamiltonian(tp->stateB, tp->params);
    if (std::isnan(hA) || std::isnan(hB)) {
        LOG_CRIT("The Hamiltonian at a turning point is not a number (pphi = %.16e).", gsl_vector_get(x, 2));
        return -1;
    }
    gsl_vector_set(f, 0, dA);
    gsl_vector_set(f, 1, dB);
    gsl_vector_set(f, 2, hA - hB);
    return 0;
}

int EOBInitialConditionsPrec_epi(REAL8Vector *IC, double m1, double m2, double p, double e, double aux,
                                 const double spin1[3], const double spin2[3], SpinEOBParams *params)
{
    // 1.
    LOG_INFOM("Compute initial conditions via semi-latus and eccentricity.");
    if (!IC || !IC->data || IC->length < 12 || !params || !spin1 || !spin2) {
        LOG_CRIT("The semi-latus start needs a 12-entry state, both spins and a parameter record.");
        return -1;
    }
    // The turning points p / (1 -+ e) exist for a bound orbit only.
    if (!(e >= 0.0 && e < 1.0) || !(p > 0.0) || !std::isfinite(p)) {
        LOG_CRIT("The semi-latus start needs p > 0 and 0 <= e < 1, not p = %.16e, e = %.16e.", p, e);
        return -1;
    }

    // 2.
    if (aux != 1.0 || spin1[0] != 0.0 || spin1[1] != 0.0 || spin2[0] != 0.0 || spin2[1] != 0.0)
        LOG_WARN("The input parameters denote spin-precessing orbits, which is un-supported");

    // 3. Spins along z only, raw and normalised.
    const double mTotal = m1 + m2;
    const double mT2 = mTotal * mTotal;
    const double S1[3] = {0.0, 0.0, spin1[2]}, S2[3] = {0.0, 0.0, spin2[2]};
    const double S1n[3] = {0.0, 0.0, spin1[2] / mT2}, S2n[3] = {0.0, 0.0, spin2[2] / mT2};

    // 4. Turning points.
    const double ra = p / (1.0 - e), rp = p / (1.0 + e);
    print_debug("ra = %.16e, rp = %.16e, p = %.16e, semi-major_a = %.16e\n", ra, rp, p, p / (1.0 - e * e));

    // 5. Trial states and the Newtonian first guess.
    TurningPointParams tp{};
    tp.p = p;
    tp.e = e;
    tp.ra = ra;
    tp.rp = rp;
    tp.stateA[0] = ra;
    tp.stateA[4] = std::sqrt(p) / ra;
    tp.stateB[0] = rp;
    tp.stateB[4] = std::sqrt(p) / rp;
    for (int i = 0; i < 3; ++i) {
        tp.stateA[6 + i] = tp.stateB[6 + i] = S1[i];
        tp.stateA[9 + i] = tp.stateB[9 + i] = S2[i];
    }
    tp.params = params;
    const double energyScale = std::fabs(TMPSpinAlignedHamiltonian(tp.stateA, params));
    if (!std::isfinite(energyScale)) {
        LOG_CRIT("No Hamiltonian at the apocentre ra = %.16e.", ra);
        return -1;
    }

    // 6. Root solve.
    eob_ic::Solver solver(3);
    if (!solver.ready())
        return -1;
    gsl_vector_set(solver.x, 0, 0.0);
    gsl_vector_set(solver.x, 1, 0.0);
    gsl_vector_set(solver.x, 2, std::sqrt(p));
    gsl_multiroot_function F{FindSphericalOrbit, 3, &tp};
    const int status = eob_ic::iterateToResidual(solver, &F, kTurningTolerance * energyScale, kTurningMaxIterations);
    if (status == -1)
        return -1;
    if (status != GSL_SUCCESS) {
        LOG_CRIT("Exceed maximun iteration steps, quit");
        return -1;
    }

    // 7. The apocentre, momentum as read by the record's tortoise flag.
    const gsl_vector *root = gsl_multiroot_fsolver_root(solver.s);
    const double pxA = gsl_vector_get(root, 0), pphi = gsl_vector_get(root, 2);
    IC->data[0] = ra;
    IC->data[1] = 0.0;
    IC->data[2] = 0.0;
    IC->data[3] = pxA;
    IC->data[4] = pphi / ra;
    IC->data[5] = 0.0;
    for (int i = 0; i < 3; ++i) {
        IC->data[6 + i] = S1n[i];
        IC->data[9 + i] = S2n[i];
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Eccentricity search.

EOB_EXPORT int EstimateEquatorialEccentricity(REAL8 r, REAL8 pphi, REAL8 *freqOut, REAL8 *eccOut, REAL8 ecc,
                                              REAL8 freq, SpinEOBParams *params)
{
    if (!freqOut || !eccOut || !params) {
        LOG_CRIT("The eccentricity estimate needs both outputs and a parameter record.");
        return -1;
    }
    if (!(r > 0.0) || !std::isfinite(r) || !(pphi > 0.0) || !std::isfinite(pphi)) {
        LOG_CRIT("No trial orbit at r = %.16e, pphi = %.16e.", r, pphi);
        return -1;
    }
    // A search whose estimates are no longer positive has lost its orbit.
    if (!(ecc > 0.0) || !std::isfinite(ecc) || !(freq > 0.0) || !std::isfinite(freq)) {
        LOG_CRIT("The estimates handed on must be positive: e0 = %.16e, Mf = %.16e.", ecc, freq);
        return -1;
    }

    // 1. The trial state: a turning point on the x axis.
    double state[14] = {r, 0.0, 0.0, 0.0, pphi / r, 0.0};
    for (int i = 0; i < 3; ++i) {
        state[6 + i] = params->s1Vec->data[i];
        state[9 + i] = params->s2Vec->data[i];
    }
    state[12] = state[13] = 0.0;

    // 2. A few radial periods; the measurement uses the part after T / 3.
    const double T = trialEndTime(r, pphi);
    if (T == 0.0)
        return -1;
    const double tThresh = T / 3.0;
    print_debug("r = %.16e, pphi = %.16e, deltaT = %.16e, tthresh = %.16e\n", r, pphi, kTrialStep, tThresh);

    // 3. The conservative trial orbit. The measurement reads only the time,
    // the separation |x| and the phase phiRel + phiPrec of each sample, the
    // rows that the extended dynamics would copy or form from the state, so
    // they are taken from the integrator's array as the extended dynamics
    // forms them (the same values, without the flux and Hamiltonian
    // evaluations of a full build).
    TrialResources res;
    REAL8Vector initial{14, state};
    UINT4 n = 0;
    if (SEOBIntegrateDynamics_Conserve(&res.array, &n, &initial, kTrialEpsAbs, kTrialEpsRel, kTrialStep,
                                       kTrialMinStep, 0.0, T, params, UINT4(params->alignedSpins)) != 0 ||
        !res.array || !res.array->dims || res.array->dims->length != 2 || res.array->dims->data[0] < 15 ||
        res.array->dims->data[1] < n) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e could not be integrated.", r, pphi);
        return -1;
    }
    const UINT4 stride = res.array->dims->data[1];
    const double *t = res.array->data;
    const double *xRow = t + stride, *yRow = t + 2 * size_t(stride), *zRow = t + 3 * size_t(stride);
    const double *phiRelRow = t + 13 * size_t(stride), *phiPrecRow = t + 14 * size_t(stride);
    if (t[n - 1] < T - kTrialStep) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e ended at t = %.16e, before its end %.16e.", r, pphi,
                 t[n - 1], T);
        return -1;
    }

    // 4. Measurement. Extremes of the separation over the whole run.
    double rMin = HUGE_VAL, rMax = 0.0;
    for (UINT4 k = 0; k < n; ++k) {
        const double x[3] = {xRow[k], yRow[k], zRow[k]};
        const double rk = std::sqrt(inner_product3d(x, x));
        rMin = std::fmin(rMin, rk);
        rMax = std::fmax(rMax, rk);
    }
    // Running mean of the mean phase rate since the start.
    res.rates = CreateREAL8Vector(n);
    if (!res.rates)
        return -1;
    double *w = res.rates->data;
    w[0] = 0.0;
    const double phi0 = phiRelRow[0] + phiPrecRow[0];
    double sum = 0.0;
    for (UINT4 k = 1; k < n; ++k) {
        sum += (phiRelRow[k] + phiPrecRow[k] - phi0) / (t[k] - t[0]);
        w[k] = sum / k;
    }
    // Its straight-line fit against 1 / t over the samples after T / 3; the
    // intercept is the rate at t -> infinity. Means and sums run over the
    // same samples.
    UINT4 first = 1;
    while (first < n && !(t[first] > tThresh))
        ++first;
    const UINT4 count = n - first;
    if (count < 2) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e leaves %u samples after t = %.16e.", r, pphi, count,
                 tThresh);
        return -1;
    }
    double xMean = 0.0, wMean = 0.0;
    for (UINT4 k = first; k < n; ++k) {
        xMean += 1.0 / t[k];
        wMean += w[k];
    }
    xMean /= count;
    wMean /= count;
    double sxy = 0.0, sxx = 0.0;
    for (UINT4 k = first; k < n; ++k) {
        const double dx = 1.0 / t[k] - xMean;
        sxy += (w[k] - wMean) * dx;
        sxx += dx * dx;
    }
    const double slope = sxy / sxx;
    const double intercept = wMean - slope * xMean;
    const double ratio = rMin / rMax;
    const double eccEst = (1.0 - ratio) / (1.0 + ratio);
    const double freqEst = intercept / (2.0 * M_PI);
    print_debug("e0 = %.16e, forb = %.16e\n", eccEst, freqEst);
    if (!std::isfinite(eccEst) || !std::isfinite(freqEst)) {
        LOG_CRIT("The trial orbit at r = %.16e, pphi = %.16e has no eccentricity or frequency.", r, pphi);
        return -1;
    }
    *eccOut = eccEst;
    *freqOut = freqEst;
    return 0;
}

int GSLSearchMfiniEcc(const gsl_vector *x, void *params, gsl_vector *f)
{
    auto *sp = static_cast<EccentricitySearchParams *>(params);
    const double r = gsl_vector_get(x, 0), pphi = gsl_vector_get(x, 1);
    // Trials inside 6 M, and trials that cannot be bound orbits, are not
    // integrated: their own values as residuals send the solver back.
    if (r < kInnerRadius || !(newtonianEnergy(r, pphi) < 0.0)) {
        print_debug("bad\n");
        gsl_vector_set(f, 0, r);
        gsl_vector_set(f, 1, pphi);
        return GSL_SUCCESS;
    }
    print_debug("r = %.16e, pphi = %.16e, e0 = %.16e, Mf = %.16e\n", r, pphi, sp->ecc, sp->freq);
    double freqEst = 0.0, eccEst = 0.0;
    if (EstimateEquatorialEccentricity(r, pphi, &freqEst, &eccEst, sp->ecc, sp->freq, sp->params) != 0)
        return GSL_EBADFUNC;
    sp->freq = freqEst;
    sp->ecc = eccEst;
    print_debug("tgtecc = %.16e, tgtMfMin = %.16e\n\n", sp->tgtEcc, sp->tgtFreq);
    gsl_vector_set(f, 0, eccEst - sp->tgtEcc);
    gsl_vector_set(f, 1, kFrequencyWeight * (freqEst - sp->tgtFreq));
    return GSL_SUCCESS;
}

EOB_EXPORT int SEOBComputeExactEquatorialInitialCondition(REAL8 *out, REAL8 fMin, REAL8 e0, SpinEOBParams *params)
{
    if (!out || !params) {
        LOG_CRIT("The eccentricity search needs an output for (r, pphi) and a parameter record.");
        return -1;
    }
    // 1.
    if (params->alignedSpins == 0) {
        LOG_CRIT("This is not a spin-aligned system.");
        return -1;
    }
    if (!(fMin > 0.0) || !std::isfinite(fMin) || !(e0 > 0.0 && e0 < 1.0)) {
        LOG_CRIT("The eccentricity search needs f > 0 and 0 < e0 < 1, not f = %.16e Hz, e0 = %.16e.", fMin, e0);
        return -1;
    }

    // 2. First guess: the conservative eccentric start.
    const double m1 = params->m1, m2 = params->m2;
    const double S1[3] = {0.0, 0.0, params->chi1z * m1 * m1};
    const double S2[3] = {0.0, 0.0, params->chi2z * m2 * m2};
    double scratchData[14] = {0.0};
    REAL8Vector scratch{14, scratchData};
    if (EOBInitialConditionsPrec_Conserve(&scratch, m1, m2, fMin, e0, 0.0, S1, S2, params) != 0)
        return -1;

    // 3.
    double qSph[3], pSph[3];
    CartesianToSpherical(qSph, pSph, scratchData, scratchData + 3);

    // 4. The orbital frequency of fMin in cycles per M, the unit of the
    // measurement.
    EccentricitySearchParams sp{};
    sp.r0 = qSph[0];
    sp.pphi0 = pSph[2];
    sp.tgtFreq = 0.5 * fMin * (m1 + m2) * eob_ic::kSolarMassSeconds;
    sp.tgtEcc = e0;
    sp.freq = sp.tgtFreq;
    sp.ecc = e0;
    sp.params = params;

    // 5. Root solve.
    eob_ic::Solver solver(2);
    if (!solver.ready())
        return -1;
    gsl_vector_set(solver.x, 0, sp.r0);
    gsl_vector_set(solver.x, 1, sp.pphi0);
    gsl_multiroot_function F{GSLSearchMfiniEcc, 2, &sp};
    if (gsl_multiroot_fsolver_set(solver.s, &F, solver.x) != GSL_SUCCESS) {
        LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
        return -1;
    }
    int status = GSL_CONTINUE;
    int count = 0;
    do {
        const int iterStatus = gsl_multiroot_fsolver_iterate(solver.s);
        if (iterStatus == GSL_ENOPROG || iterStatus == GSL_ENOPROGJ) {
            const gsl_vector *fv = gsl_multiroot_fsolver_f(solver.s);
            LOG_ERR("NO PROGRESS being made by Spherical orbit root solver\n");
            LOG_ERR("Function value here given by the following:\n");
            LOG_ERR(" F1 = %.16e, F2 = %.16e\n", gsl_vector_get(fv, 0), gsl_vector_get(fv, 1));
        } else if (iterStatus == GSL_EBADFUNC) {
            LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
            return -1;
        } else if (iterStatus != GSL_SUCCESS) {
            LOG_CRIT("Error in GSL iteration function!");
            return -1;
        }
        status = gsl_multiroot_test_residual(gsl_multiroot_fsolver_f(solver.s), kSearchTolerance);
        ++count;
    } while (status == GSL_CONTINUE && count <= kSearchMaxIterations);
    if (status != GSL_SUCCESS)
        return -1;

    // 6. The start (r, pphi).
    const gsl_vector *root = gsl_multiroot_fsolver_root(solver.s);
    out[0] = gsl_vector_get(root, 0);
    out[1] = gsl_vector_get(root, 1);
    return 0;
}
