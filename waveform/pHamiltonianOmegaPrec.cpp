// Conservative Hamilton equations of the precessing model (position and
// tortoise momentum) by central differences of the precessing Hamiltonian,
// and the orbital frequency dH/dp_phi about the Newtonian orbital angular
// momentum.
#include "pHamiltonianOmegaPrec.h"

#include "../hamiltonian/pHamiltonianInternal.h"

#include "facWaveformCoefficients.h"
#include "newFactorizedWaveformPrec.h"
#include "pFactorizedWaveform.h"

#include "failValue.h"
#include "logMacros.h"
#include "myAlloc.h"
#include "myUtils.h"
#include "pUtils.h"

#include <gsl/gsl_deriv.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <cstring>

namespace {

using eob_ham::cross3;
using eob_ham::dot3;

constexpr double kStep = 1.0e-4;             // central-difference step of every derivative here
constexpr double kPreRotationLimit = 0.9;    // |L_N . x| from which the frame is pre-rotated
constexpr double kCos45 = 0.7071067811865475;
constexpr int kCoeffVersion = 4;
constexpr int kEccPrecVersion = 451;


void normalise(double v[3])
{
    const double norm = std::sqrt(dot3(v, v));
    for (int i = 0; i < 3; ++i)
        v[i] /= norm;
}

// sigmaKerr and sigmaStar in units of M^2 of spins S1, S2 in units of M^2,
// as the mass-normalised combinations of the spins in units of the masses
// squared.
void massScaledSigmas(const SpinEOBParams *params, const double S1[3], const double S2[3], double sK[3],
                      double sS[3])
{
    const double mT2 = (params->m1 + params->m2) * (params->m1 + params->m2);
    double s1Mass[3], s2Mass[3];
    for (int i = 0; i < 3; ++i) {
        s1Mass[i] = S1[i] * mT2;
        s2Mass[i] = S2[i] * mT2;
    }
    REAL8Vector S1m{3, s1Mass}, S2m{3, s2Mass}, sKV{3, sK}, sSV{3, sS};
    VekSimIMRSpinEOBCalculateSigmaKerr(&sKV, params->m1, params->m2, &S1m, &S2m);
    VekSimIMRSpinEOBCalculateSigmaStar(&sSV, params->m1, params->m2, &S1m, &S2m);
}

// H/eta at the Cartesian state (x, p, S1, S2) of a PrecessingDerivative,
// spins in units of M^2.
double GSLSpinPrecHamiltonianWrapperForRvecDerivs(double x, void *args)
{
    auto *d = static_cast<PrecessingDerivative *>(args);
    const SpinEOBParams *params = d->params;
    if (!d->vary(x))
        return REAL8FailNaN();
    if (std::isnan(d->a)) {
        LOG_CRIT("a is nan in GSLSpinPrecHamiltonianWrapperForRvecDerivs!!");
        LOG_CRIT("a = nan");
        return REAL8FailNaN();
    }

    const double H = VekSimIMRSpinPrecEOBHamiltonian(params->eta, &d->xV, &d->pV, &d->S1V, &d->S2V, &d->sKV, &d->sSV,
                                                     params->tortoise, params->hamCoeffs, params->hyperParams);
    const double h = H / params->eta;
    if (std::isnan(h)) {
        const double mT2 = (params->m1 + params->m2) * (params->m1 + params->m2);
        const double *tmp = d->state;
        const double *S1 = d->spin1, *S2 = d->spin2;
        LOG_CRIT("H is nan in GSLSpinPrecHamiltonianWrapperForRvecDerivs.");
        LOG_CRIT("GSLSpinPrecHamiltonianWrapperForRvecDerivs (JUST inputs)::tmpVec %3.10f %3.10f %3.10f %3.10f "
                 "%3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f",
                 tmp[0], tmp[1], tmp[2], tmp[3], tmp[4], tmp[5], S1[0] * mT2, S1[1] * mT2, S1[2] * mT2,
                 S2[0] * mT2, S2[1] * mT2, S2[2] * mT2);
        LOG_CRIT(" R = %3.10f", std::sqrt(dot3(tmp, tmp)));
        LOG_CRIT("H = nan");
        return REAL8FailNaN();
    }
    return h;
}

// What H/eta at the polar state (r, theta, phi, p_r, p_theta, p_phi, S1, S2)
// about the x axis takes from everything but p_phi, the entry the frequency
// varies: the position x = r cos(theta), y = -r sin(theta) sin(phi),
// z = r sin(theta) cos(phi), the momentum terms before the p_phi term of
// each Cartesian component, and the spin combinations. Formed once per
// derivative by the expressions an evaluation would use.
struct PolarParts {
    double r, theta, phi, pr, ptheta; // theta, phi as the momentum conversion takes them
    bool onAxis;
    double xc[3];
    double rst, sp, cp;   // r sin(theta), sin(phi), cos(phi)
    double pcRest[3];     // the components before their p_phi terms
    double S1[3], S2[3], sK[3], sS[3], a;
};

PolarParts polarParts(const double state[12], const SpinEOBParams *params)
{
    PolarParts f;
    const double r = state[0], pr = state[3], ptheta = state[4];
    double theta = state[1], phi = state[2];
    f.xc[0] = r * std::cos(theta);
    f.xc[1] = -r * std::sin(theta) * std::sin(phi);
    f.xc[2] = r * std::sin(theta) * std::cos(phi);
    f.onAxis = theta == 0.0 || theta == M_PI;
    if (f.onAxis) {
        // On the polar axis the momentum is converted about the z axis, where
        // (pi/2, 0) and (pi/2, pi) name the poles theta = 0 and theta = pi.
        phi = (theta == 0.0) ? 0.0 : M_PI;
        theta = M_PI / 2.0;
    }
    const double st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    if (f.onAxis) {
        f.pcRest[0] = pr * st * cp + (ptheta / r) * ct * cp;
        f.pcRest[1] = pr * st * sp + (ptheta / r) * ct * sp;
        f.pcRest[2] = pr * ct - (ptheta / r) * st;
    } else {
        f.pcRest[0] = pr * ct - (ptheta / r) * st;
        f.pcRest[1] = -pr * st * sp - (ptheta / r) * ct * sp;
        f.pcRest[2] = pr * st * cp + (ptheta / r) * ct * cp;
    }
    f.r = r;
    f.theta = theta;
    f.phi = phi;
    f.pr = pr;
    f.ptheta = ptheta;
    f.rst = r * st;
    f.sp = sp;
    f.cp = cp;
    for (int i = 0; i < 3; ++i) {
        f.S1[i] = state[6 + i];
        f.S2[i] = state[9 + i];
    }
    REAL8Vector S1V{3, f.S1}, S2V{3, f.S2}, sK{3, f.sK}, sS{3, f.sS};
    EOBCalculateSigmaKerr(&sK, &S1V, &S2V);
    EOBCalculateSigmaStar(&sS, params->m1, params->m2, &S1V, &S2V);
    f.a = std::sqrt(dot3(f.sK, f.sK));
    return f;
}

// The adapter's argument record: the state varied in p_phi and its parts.
struct PolarArgs {
    HamiltonianDerivArgs args; // first: the adapter is handed a pointer to it
    PolarParts parts;
};

// H/eta at the polar state with p_phi = x.
double GSLSpinPrecHamiltonianWrapperFordHdpphi(double x, void *args)
{
    const auto *polarArgs = static_cast<const PolarArgs *>(args);
    const PolarParts &f = polarArgs->parts;
    const SpinEOBParams *params = polarArgs->args.params;
    const double pphi = x;
    double xc[3] = {f.xc[0], f.xc[1], f.xc[2]};
    double pc[3];
    if (f.onAxis) {
        pc[0] = f.pcRest[0] - (pphi / f.rst) * f.sp;
        pc[1] = f.pcRest[1] + (pphi / f.rst) * f.cp;
        pc[2] = f.pcRest[2];
    } else {
        pc[0] = f.pcRest[0];
        pc[1] = f.pcRest[1] - (pphi / f.rst) * f.cp;
        pc[2] = f.pcRest[2] - (pphi / f.rst) * f.sp;
    }

    double S1[3] = {f.S1[0], f.S1[1], f.S1[2]}, S2[3] = {f.S2[0], f.S2[1], f.S2[2]};
    double sKd[3] = {f.sK[0], f.sK[1], f.sK[2]}, sSd[3] = {f.sS[0], f.sS[1], f.sS[2]};
    REAL8Vector S1V{3, S1}, S2V{3, S2}, sK{3, sKd}, sS{3, sSd};
    if (std::isnan(f.a)) {
        LOG_CRIT("a is nan in GSLSpinPrecHamiltonianWrapperFordHdpphi !!");
        LOG_CRIT("rpolar, ppolar = %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f", f.r, f.theta, f.phi, f.pr, f.ptheta,
                 pphi);
        LOG_CRIT("rcart, pcart = %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f", xc[0], xc[1], xc[2], pc[0], pc[1],
                 pc[2]);
        LOG_CRIT("a = nan");
        return REAL8FailNaN();
    }
    REAL8Vector xV{3, xc}, pV{3, pc};
    const double H = VekSimIMRSpinPrecEOBHamiltonian(params->eta, &xV, &pV, &S1V, &S2V, &sK, &sS, params->tortoise,
                                                     params->hamCoeffs, params->hyperParams);
    return H / params->eta;
}

// One central difference of an adapter. Returns false after a level-1
// message when the library reports an error or when the derivative is NaN
// (a failing Hamiltonian inside the difference).
bool centralDifference(double (*f)(double, void *), void *args, uint32_t entry, double x0, double *result)
{
    gsl_function F;
    F.function = f;
    F.params = args;
    double absErr = 0.0;
    if (gsl_deriv_central(&F, x0, kStep, result, &absErr) != GSL_SUCCESS) {
        LOG_CRIT("Failure in GSL function");
        return false;
    }
    if (std::isnan(*result)) {
        LOG_CRIT("Derivative of the Hamiltonian with respect to entry %u is nan", entry);
        return false;
    }
    return true;
}

// v' = R2 (R1 v) with the rows of R1 and R2.
void rotateTwice(const double R1[3][3], const double R2[3][3], const double v[3], double out[3])
{
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = dot3(R1[i], v);
    for (int i = 0; i < 3; ++i)
        out[i] = dot3(R2[i], w);
}

// What the conservative equations derive from one state: its spins and their
// combinations, the radial direction, the matrix T carrying dH/dp* into
// dx/dt for the coefficients on entry, the orbital axis along x cross p* with
// its fit spin, the state with the physical momentum, and the six derivatives
// g (dH/dx at fixed physical momentum, then dH/dp*).
struct RvecParts {
    double S1[3], S2[3], sK[3], sS[3], a;
    double n[3], T[3][3], Lhat[3], S_con;
    double state[12];
    double g[6];
};

// Steps 1 and 4: the spins and what the record and the coefficient fit take
// from them; false after a message when an input is NaN.
bool prepareSpins(const REAL8 values[14], const SpinEOBParams *params, RvecParts &s)
{
    const double m1 = params->m1, m2 = params->m2, eta = params->eta;

    // 1. Spin combinations of the state.
    double *S1 = s.S1, *S2 = s.S2, *sKd = s.sK, *sSd = s.sS;
    for (int i = 0; i < 3; ++i) {
        S1[i] = values[6 + i];
        S2[i] = values[9 + i];
    }
    REAL8Vector S1V{3, S1}, S2V{3, S2}, sK{3, sKd}, sS{3, sSd};
    EOBCalculateSigmaKerr(&sK, &S1V, &S2V);
    EOBCalculateSigmaStar(&sS, m1, m2, &S1V, &S2V);
    const double a = std::sqrt(dot3(sKd, sKd));
    s.a = a;
    if (std::isnan(a)) {
        LOG_CRIT("a = nan");
        return false;
    }

    // Only the inputs are screened: the caller's output array may hold
    // anything, a previous result included.
    for (int i = 0; i < 12; ++i) {
        if (std::isnan(values[i])) {
            LOG_CRIT("values %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f",
                     values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7],
                     values[8], values[9], values[10], values[11]);
            LOG_CRIT("values = nan");
            return false;
        }
    }

    // 4. Effective spin for the orbital axis along x cross p*.
    cross3(values, values + 3, s.Lhat);
    normalise(s.Lhat);
    s.S_con = eob_ham::fitSpinForAxis(sKd, S1, S2, s.Lhat, eta);
    return true;
}

// Step 2: the tortoise factor with the coefficients as they are on entry,
// the radial direction, the physical momentum and the matrix T carrying
// dH/dp* into dx/dt.
void prepareTortoise(const REAL8 values[14], const SpinEOBParams *params, RvecParts &s)
{
    const double eta = params->eta;
    const double a = s.a;
    const double *x = values;
    const double *pT = values + 3;
    const double r = std::sqrt(dot3(x, x));
    double *n = s.n;
    for (int i = 0; i < 3; ++i)
        n[i] = x[i] / r;
    const double prT = dot3(n, pT);
    const HamiltonianCoeffs *c = params->hamCoeffs;
    const double u = 1.0 / r, u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
    const double w2 = r * r + a * a;
    const double D = 1.0 + std::log(1.0 + 6.0 * eta * u2 + 2.0 * (26.0 - 3.0 * eta) * eta * u3);
    const double m = eta * c->KK - 1.0;
    const double bulk = 1.0 / (m * m) + 2.0 * u / m + a * a * u2;
    const double logTerms =
        1.0 + eta * c->k0 +
        eta * std::log(std::fabs(1.0 + c->k1 * u + c->k2 * u2 + c->k3 * u3 + c->k4 * u4 + c->k5 * u5 +
                                 c->k5l * u5 * std::log(u)));
    const double deltaU = std::fabs(bulk * logTerms);
    const double deltaT = r * r * deltaU;
    const double deltaR = deltaT * D;
    const double csi = params->tortoise != 0 ? std::sqrt(std::fabs(deltaT * deltaR)) / w2 : 1.0;
    for (int i = 0; i < 12; ++i)
        s.state[i] = values[i];
    for (int i = 0; i < 3; ++i)
        s.state[3 + i] = pT[i] - ((csi - 1.0) / csi) * prT * n[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            s.T[i][j] = (i == j ? 1.0 : 0.0) + (csi - 1.0) * n[i] * n[j];
}

// Steps 1, 2 and 4; false after a message when an input is NaN.
bool prepareParts(const REAL8 values[14], const SpinEOBParams *params, RvecParts &s)
{
    if (!prepareSpins(values, params, s))
        return false;
    prepareTortoise(values, params, s);
    return true;
}

// Steps 5 to 7: the six derivatives into s.g, with the record's own
// coefficients given back on every path; false when the fit or a derivative
// fails. The record's tortoise flag is 1 afterwards.
bool takeDerivatives(const REAL8 values[14], SpinEOBParams *params, RvecParts &s)
{
    // 5. A local coefficient record for these spins replaces the record's own
    //    while the derivatives are taken.
    HamiltonianCoeffs local{};
    if (VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&local, params->eta, s.a, s.S_con, kCoeffVersion,
                                                params->hyperParams) == -1)
        return false;
    local.updateCoeffs = 0;
    HamiltonianCoeffs *const saved = params->hamCoeffs;
    params->hamCoeffs = &local;

    // 6. Position derivatives at fixed physical momentum (its tortoise factor
    //    only in the quartic radial term), then momentum derivatives of the
    //    tortoise-momentum Hamiltonian refitted at every evaluation.
    //    None of them varies a spin: the spins and their combinations are
    //    set up once for the six.
    double adapterSK[3], adapterSS[3];
    massScaledSigmas(params, values + 6, values + 9, adapterSK, adapterSS);
    PrecessingDerivative fixedSpins(params, values + 6, values + 9, adapterSK, adapterSS);
    for (uint32_t i = 0; i < 6; ++i) {
        bool ok;
        if (i < 3) {
            fixedSpins.start(s.state, i);
            params->tortoise = 2;
            ok = centralDifference(GSLSpinPrecHamiltonianWrapperForRvecDerivs, &fixedSpins, i, values[i], &s.g[i]);
            params->tortoise = 1;
        } else {
            local.updateCoeffs = 1;
            fixedSpins.start(values, i);
            ok = centralDifference(GSLSpinPrecHamiltonianWrapperForRvecDerivs, &fixedSpins, i, values[i], &s.g[i]);
        }
        if (!ok) {
            params->hamCoeffs = saved;
            return false;
        }
    }

    // 7. The record's own coefficients again.
    params->hamCoeffs = saved;
    return true;
}

// Steps 8 and 11 for the factorized-waveform coefficients: the spin
// projections on Lhat for the circular filler, and on the orbital frame
// (n, lambda, L_N) of the velocity dH/dp* = s.g[3..5] for the eccentric one.
void fillWaveformCoefficients(const REAL8 values[14], SpinEOBParams *params, const RvecParts &s)
{
    const double m1 = params->m1, m2 = params->m2, eta = params->eta;
    const double *x = values, *n = s.n, *Lhat = s.Lhat;
    const double *S1 = s.S1, *S2 = s.S2;

    const double M = m1 + m2;
    double chi1[3], chi2[3];
    for (int i = 0; i < 3; ++i) {
        chi1[i] = S1[i] * M * M / (m1 * m1);
        chi2[i] = S2[i] * M * M / (m2 * m2);
    }
    const double chi1L = dot3(chi1, Lhat), chi2L = dot3(chi2, Lhat);
    const double chiS = 0.5 * (chi1L + chi2L);
    const double chiA = 0.5 * (chi1L - chi2L);
    const double dm = (m1 - m2) / (m1 + m2);
    const double chi = dm * chiA + (1.0 - 2.0 * eta) * chiS;

    const double vel[3] = {s.g[3], s.g[4], s.g[5]};
    double LN[3], lambda[3];
    cross3(x, vel, LN);
    normalise(LN);
    cross3(LN, x, lambda);
    normalise(lambda);
    const double chiS_r = 0.5 * (dot3(chi1, n) + dot3(chi2, n));
    const double chiS_lam = 0.5 * (dot3(chi1, lambda) + dot3(chi2, lambda));
    const double chiS_LN = 0.5 * (dot3(chi1, LN) + dot3(chi2, LN));
    const double chiA_r = 0.5 * (dot3(chi1, n) - dot3(chi2, n));
    const double chiA_lam = 0.5 * (dot3(chi1, lambda) - dot3(chi2, lambda));
    const double chiA_LN = 0.5 * (dot3(chi1, LN) - dot3(chi2, LN));

    if (get_VersionFlag() == 3)
        (void)EccPrec_CalcSpinPrecFacWaveformCoefficients(params->hCoeffs, m1, m2, eta, chi, chiS, chiA, chiS_r,
                                                          chiS_lam, chiS_LN, chiA_r, chiA_lam, chiA_LN,
                                                          kEccPrecVersion);
    else
        (void)VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(params->hCoeffs, m1, m2, eta, chi, chiS, chiA,
                                                              kCoeffVersion);
}

thread_local uint64_t t_waveformRefills = 0;

// Steps 8 to 11: the record takes the spins of the state and the coefficients
// refilled for them (the factorized-waveform coefficients, from s.n and the
// velocity, only when fillWaveform is set).
void refreshRecord(const REAL8 values[14], SpinEOBParams *params, const RvecParts &s, bool fillWaveform = true)
{
    // 9-10. The record takes the spins of the state.
    for (int i = 0; i < 3; ++i) {
        params->s1Vec->data[i] = s.S1[i];
        params->s2Vec->data[i] = s.S2[i];
        params->sigmaStar->data[i] = s.sS[i];
        params->sigmaKerr->data[i] = s.sK[i];
    }
    params->a = s.a;

    // 8, 11. Refill the factorized-waveform and Hamiltonian coefficients.
    if (fillWaveform) {
        fillWaveformCoefficients(values, params, s);
        ++t_waveformRefills;
    }
    (void)VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(params->hamCoeffs, params->eta, s.a, s.S_con, kCoeffVersion,
                                                  params->hyperParams);
}

// The conservative equations with their parts kept in s; the
// factorized-waveform coefficients are refilled only when fillWaveform is set.
int rvecDerivative(const REAL8 values[14], REAL8 dvalues[14], SpinEOBParams *params, RvecParts &s,
                   bool fillWaveform = true)
{
    if (!prepareParts(values, params, s) || !takeDerivatives(values, params, s))
        return -1;
    refreshRecord(values, params, s, fillWaveform);

    // 12. dx/dt = T dH/dp*, dp*/dt = -dH/dx at fixed physical momentum.
    const double(&T)[3][3] = s.T;
    const double *g = s.g;
    for (int i = 0; i < 3; ++i) {
        dvalues[i] = T[i][0] * g[3] + T[i][1] * g[4] + T[i][2] * g[5];
        dvalues[3 + i] = -g[i];
    }
    return 0;
}

} // namespace

EOB_EXPORT int VekSpinPrecHcapRvecDerivative(REAL8 /*t*/, const REAL8 values[14], REAL8 dvalues[14],
                                             SpinEOBParams *params)
{
    RvecParts parts;
    return rvecDerivative(values, dvalues, params, parts);
}

namespace {

using FrequencyMemo = eob::PrecessingFrequencyMemo;
static_assert(sizeof(FrequencyMemo::Key) == 184, "the memo key has no padding");

thread_local FrequencyMemo *t_frequencyMemo = nullptr;

FrequencyMemo::Key frequencyKey(const REAL8 values[14], const SpinEOBParams *params)
{
    const HamiltonianCoeffs *c = params->hamCoeffs;
    FrequencyMemo::Key key;
    key.params = params;
    for (int i = 0; i < 12; ++i)
        key.values[i] = values[i];
    const double coeffs[8] = {c->KK, c->k0, c->k1, c->k2, c->k3, c->k4, c->k5, c->k5l};
    for (int i = 0; i < 8; ++i)
        key.coeffs[i] = coeffs[i];
    key.updateCoeffs = c->updateCoeffs;
    key.tortoise = params->tortoise;
    key.version = get_VersionFlag();
    key.spare = 0;
    return key;
}

} // namespace

eob::PrecessingFrequencyMemo::PrecessingFrequencyMemo() : outer_(t_frequencyMemo)
{
    t_frequencyMemo = this;
}

eob::PrecessingFrequencyMemo::~PrecessingFrequencyMemo()
{
    t_frequencyMemo = outer_;
}

eob::PrecessingFrequencyMemo *eob::PrecessingFrequencyMemo::active()
{
    return t_frequencyMemo;
}

void eob::PrecessingFrequencyMemo::remember(const Key &key, const Spins &spins, const double velocity[3],
                                            double omega)
{
    Entry *e = table_.insert(key);
    if (!e)
        return;
    e->key = key;
    e->spins = spins;
    for (int k = 0; k < 3; ++k)
        e->velocity[k] = velocity[k];
    e->omega = omega;
    e->used = 1;
}

namespace {

// The frequency; with keepWaveform the factorized-waveform coefficients are
// left as they are (nothing else here reads them).
double precessingFrequency(const REAL8 values[14], SpinEOBParams *params, bool keepWaveform)
{
    // A state the active memo has seen: the record refreshed from the
    // remembered velocity, as the conservative equations leave it.
    FrequencyMemo *const memo = get_DebugFlag() ? nullptr : FrequencyMemo::active();
    FrequencyMemo::Key key;
    RvecParts parts;
    if (memo) {
        key = frequencyKey(values, params);
        const FrequencyMemo::Entry *seen = memo->find(key);
        // The spins of a state seen before passed their checks then and give
        // what they gave; the tortoise factor serves the derivatives alone,
        // its radial direction also the waveform coefficients.
        if (seen) {
            for (int i = 0; i < 3; ++i) {
                parts.S1[i] = values[6 + i];
                parts.S2[i] = values[9 + i];
                parts.sK[i] = seen->spins.sigmaKerr[i];
                parts.sS[i] = seen->spins.sigmaStar[i];
                parts.Lhat[i] = seen->spins.Lhat[i];
            }
            parts.a = seen->spins.a;
            parts.S_con = seen->spins.S_con;
            if (!keepWaveform)
                prepareTortoise(values, params, parts);
            for (int i = 0; i < 3; ++i)
                parts.g[3 + i] = seen->velocity[i];
            params->tortoise = 1;
            refreshRecord(values, params, parts, !keepWaveform);
            return seen->omega;
        }
    }

    // 1. Velocity from the conservative equations (which also refresh the record).
    double dvalues[14] = {0.0};
    if (rvecDerivative(values, dvalues, params, parts, !keepWaveform) == -1)
        return REAL8FailNaN();

    // 2. Newtonian orbital axis.
    const double *x = values;
    double LN[3];
    cross3(x, dvalues, LN);
    normalise(LN);

    // 3. An axis close to +x or -x is first turned by 45 degrees about z, so
    //    that the frame below never divides by |L' x xhat| ~ 0.
    double R1[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    if (std::fabs(LN[0]) >= kPreRotationLimit) {
        const double turned[3][3] = {{kCos45, -kCos45, 0.0}, {kCos45, kCos45, 0.0}, {0.0, 0.0, 1.0}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                R1[i][j] = turned[i][j];
    }
    double Lp[3];
    for (int i = 0; i < 3; ++i)
        Lp[i] = dot3(R1[i], LN);

    // 4. Rotation R2 with rows e1 = L', e2, e3: R2 R1 carries L_N onto +x.
    const double xhat[3] = {1.0, 0.0, 0.0};
    double R2[3][3];
    for (int i = 0; i < 3; ++i)
        R2[0][i] = Lp[i];
    cross3(Lp, xhat, R2[1]);
    normalise(R2[1]);
    cross3(Lp, R2[1], R2[2]);
    normalise(R2[2]);

    // 5. The state in that frame.
    double xr[3], pr[3], S1r[3], S2r[3];
    rotateTwice(R1, R2, values, xr);
    rotateTwice(R1, R2, values + 3, pr);
    rotateTwice(R1, R2, values + 6, S1r);
    rotateTwice(R1, R2, values + 9, S2r);

    // 6. Polar state about the x axis, radial momentum dropped.
    const double r = std::sqrt(dot3(xr, xr));
    const double theta = std::acos(xr[0] / r);
    const double phi = std::atan2(-xr[1], xr[2]);
    double xCrossXhat[3], thetaDir[3];
    cross3(xr, xhat, xCrossXhat);
    cross3(xCrossXhat, xr, thetaDir);
    const double ptheta = -dot3(thetaDir, pr) / (r * std::sin(theta));
    const double pphi = -dot3(xCrossXhat, pr);
    const double polar[12] = {r,      theta,  phi,    0.0,    ptheta, pphi,
                              S1r[0], S1r[1], S1r[2], S2r[0], S2r[1], S2r[2]};

    // 7. omega = dH/dp_phi.
    PolarArgs args{{polar, params, 5}, polarParts(polar, params)};
    double omega = 0.0;
    if (!centralDifference(GSLSpinPrecHamiltonianWrapperFordHdpphi, &args.args, args.args.varyParam, pphi, &omega))
        return REAL8FailNaN();
    if (memo) {
        FrequencyMemo::Spins spins;
        for (int i = 0; i < 3; ++i) {
            spins.sigmaKerr[i] = parts.sK[i];
            spins.sigmaStar[i] = parts.sS[i];
            spins.Lhat[i] = parts.Lhat[i];
        }
        spins.a = parts.a;
        spins.S_con = parts.S_con;
        memo->remember(key, spins, parts.g + 3, omega);
    }
    return omega;
}

} // namespace

EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBCalcOmega(const REAL8 values[14], SpinEOBParams *params)
{
    return precessingFrequency(values, params, false);
}

int eob::precessingRvecDerivativeKeepingWaveformCoefficients(const REAL8 values[14], REAL8 dvalues[14],
                                                              SpinEOBParams *params)
{
    RvecParts parts;
    return rvecDerivative(values, dvalues, params, parts, false);
}

uint64_t eob::waveformCoefficientRefills()
{
    return t_waveformRefills;
}

REAL8 eob::precessingFrequencyKeepingWaveformCoefficients(const REAL8 values[14], SpinEOBParams *params)
{
    return precessingFrequency(values, params, true);
}
