// Extended dynamics: velocities, polar quantities, orbital frequency, spin
// projections and the Hamiltonian along an integrated trajectory.
#include "pExtendedDynamics.h"

#include "../hamiltonian/pHamiltonian.h"
#include "../hamiltonian/pHamiltonianInternal.h"
#include "../waveform/pHamiltonianOmegaPrec.h"
#include "../waveform/pEnergyFlux.h"
#include "../waveform/pEnergyFluxEcc.h"
#include "logMacros.h"
#include "myAlloc.h"
#include "pUtils.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kStateDim = 14;
constexpr int kGenericRows = 15; // time and the precessing state
constexpr int kAlignedRows = 8;  // t, r, phi, prT, pphi, dr/dt, dphi/dt, H
constexpr int kCoeffVersion = 4;
constexpr int kFluxLMax = 8;
constexpr int kFluxVersion = 4;

double norm(const double *a) { return std::sqrt(inner_product3d(a, a)); }

// Column count of a two-dimensional integrator array that holds at least
// `rows` rows of n samples; 0 when it does not.
UINT4 columnsOf(const REAL8Array *array, int rows, int n)
{
    if (!array || !array->data || !array->dims || array->dims->length != 2 || !array->dims->data)
        return 0;
    const UINT4 nRows = array->dims->data[0], nCols = array->dims->data[1];
    if (nRows < UINT4(rows) || nCols < UINT4(n))
        return 0;
    return nCols;
}


// The rows of one sample that both builders share, and what the
// conservative builder needs on top.
struct Sample {
    double state[kStateDim];
    double rates[kStateDim];
    double r, rdot, omega, prT, pphi, H;
    double LN[3];
    double chi1[3], chi2[3];
};

// Steps 2.1 to 2.4 of a build for sample i: the conservative Hamilton
// equations, the kinematic and spin rows, the coefficient refresh and the
// Hamiltonian. False when a service fails. The conservative equations refill
// the factorized-waveform coefficients for the sample, which nothing here
// reads and the next sample's refill overwrites: only the refill of the last
// sample, which the record keeps, is made (fillWaveform).
bool fillSample(SEOBdynamics *dyn, const double *data, UINT4 stride, UINT4 i, int flagZframe,
                SpinEOBParams *params, bool fillWaveform, Sample &s)
{
    for (int k = 0; k < kStateDim; ++k)
        s.state[k] = data[size_t(k + 1) * stride + i];
    // The service writes only the position and momentum rates; the rest of
    // the buffer is defined rather than left to chance.
    std::memset(s.rates, 0, sizeof s.rates);
    const int status = fillWaveform
                           ? VekSpinPrecHcapRvecDerivative(0.0, s.state, s.rates, params)
                           : eob::precessingRvecDerivativeKeepingWaveformCoefficients(s.state, s.rates, params);
    if (status != 0)
        return false;

    const double *x = s.state, *p = s.state + 3, *S1 = s.state + 6, *S2 = s.state + 9;
    const double *v = s.rates;
    const double eta = params->eta;
    const double M = params->m1 + params->m2;
    const double mu1 = params->m1 / M, mu2 = params->m2 / M;

    s.r = norm(x);
    const double n[3] = {x[0] / s.r, x[1] / s.r, x[2] / s.r};
    double L[3], xv[3];
    cross_product3d(x, p, L);
    cross_product3d(x, v, xv);
    const double Lnorm = norm(L), xvNorm = norm(xv);
    double Lhat[3];
    for (int k = 0; k < 3; ++k) {
        Lhat[k] = L[k] / Lnorm;
        s.LN[k] = xv[k] / xvNorm;
    }
    double lam[3];
    cross_product3d(s.LN, x, lam);
    const double lamNorm = norm(lam);
    for (int k = 0; k < 3; ++k)
        lam[k] /= lamNorm;

    s.prT = inner_product3d(x, p) / s.r;
    s.pphi = Lnorm;
    s.omega = xvNorm / (s.r * s.r);
    s.rdot = inner_product3d(x, v) / s.r;
    for (int k = 0; k < 3; ++k) {
        s.chi1[k] = S1[k] / (mu1 * mu1);
        s.chi2[k] = S2[k] / (mu2 * mu2);
    }

    const double *spinAxis = flagZframe == 0 ? Lhat : s.LN;
    const double c1n = inner_product3d(s.chi1, n), c2n = inner_product3d(s.chi2, n);
    const double c1l = inner_product3d(s.chi1, lam), c2l = inner_product3d(s.chi2, lam);
    const double c1L = inner_product3d(s.chi1, s.LN), c2L = inner_product3d(s.chi2, s.LN);
    dyn->vx[i] = v[0];
    dyn->vy[i] = v[1];
    dyn->vz[i] = v[2];
    dyn->r[i] = s.r;
    dyn->phi[i] = s.state[12] + s.state[13];
    dyn->prT[i] = s.prT;
    dyn->pphi[i] = s.pphi;
    dyn->omega[i] = s.omega;
    dyn->S1dotLhat[i] = inner_product3d(S1, spinAxis);
    dyn->S2dotLhat[i] = inner_product3d(S2, spinAxis);
    dyn->chiA_r[i] = 0.5 * (c1n - c2n);
    dyn->chiA_lam[i] = 0.5 * (c1l - c2l);
    dyn->chiA_LN[i] = 0.5 * (c1L - c2L);
    dyn->chiS_r[i] = 0.5 * (c1n + c2n);
    dyn->chiS_lam[i] = 0.5 * (c1l + c2l);
    dyn->chiS_LN[i] = 0.5 * (c1L + c2L);

    // Hamiltonian coefficients for this sample's spins about Lhat.
    double sSd[3], sKd[3], S1d[3], S2d[3];
    std::memcpy(S1d, S1, sizeof S1d);
    std::memcpy(S2d, S2, sizeof S2d);
    REAL8Vector S1V{3, S1d}, S2V{3, S2d}, sS{3, sSd}, sK{3, sKd};
    EOBCalculateSigmaStar(&sS, params->m1, params->m2, &S1V, &S2V);
    EOBCalculateSigmaKerr(&sK, &S1V, &S2V);
    const double chi = eob_ham::fitSpinForAxis(sKd, S1, S2, Lhat, eta);
    if (VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(params->hamCoeffs, eta, norm(sKd), chi, kCoeffVersion,
                                                params->hyperParams) != 0)
        return false;

    double xd[3], pd[3];
    std::memcpy(xd, x, sizeof xd);
    std::memcpy(pd, p, sizeof pd);
    REAL8Vector xV{3, xd}, pV{3, pd};
    s.H = VekSimIMRSpinPrecEOBHamiltonian(eta, &xV, &pV, &S1V, &S2V, &sK, &sS, params->tortoise, params->hamCoeffs,
                                          params->hyperParams);
    dyn->H[i] = s.H;
    return true;
}

enum class Builder { Standard, Conserve };

int buildExtended(SEOBdynamics **out, REAL8Array *array, int N, SpinEOBParams *params, Builder kind)
{
    if (!out || !params || N <= 0)
        return -1;
    const UINT4 stride = columnsOf(array, kGenericRows, N);
    if (stride == 0) {
        LOG_CRIT("The dynamics array must hold %d rows of %d samples.", kGenericRows, N);
        return -1;
    }
    const int flagZframe = params->hyperParams ? params->hyperParams->flagZframe : 0;
    if (flagZframe != 0 && flagZframe != 1) {
        LOG_CRIT("Unsupported flagZframe = %d: the orbital axis is r x p (0) or r x v (1).", flagZframe);
        return -1;
    }

    const UINT4 n = UINT4(N);
    SEOBdynamics *dyn = CreateSEOBdynamics(n);
    if (!dyn)
        return -1;
    for (int k = 0; k < kGenericRows; ++k)
        std::memcpy(dyn->array->data + size_t(k) * n, array->data + size_t(k) * stride, n * sizeof(double));

    Sample s;
    for (UINT4 i = 0; i < n; ++i) {
        // The conservative builder's flux reads the waveform coefficients of
        // every sample.
        const bool fillWaveform = kind == Builder::Conserve || i + 1 == n;
        if (!fillSample(dyn, array->data, stride, i, flagZframe, params, fillWaveform, s)) {
            DestroySEOBdynamics(dyn);
            return -1;
        }
        if (kind == Builder::Standard) {
            dyn->aux0[i] = 0.0;
            dyn->aux1[i] = s.rdot;
            dyn->aux2[i] = s.prT;
            dyn->aux3[i] = s.omega;
            continue;
        }

        // Flux and the eccentric factors of radiation reaction at the sample.
        const double eta = params->eta;
        const double *x = s.state, *v = s.rates, *pDot = s.rates + 3;
        const double rOmega = s.r * s.omega;
        double pol[4] = {s.r, 0.0, s.prT, s.pphi};
        double cart[12];
        std::memcpy(cart, s.state, sizeof cart);
        REAL8Vector polV{4, pol}, cartV{12, cart};
        const double F = VekInspiralPrecSpinFactorizedFlux(&polV, &cartV, nullptr, s.omega, s.rdot, rOmega, params,
                                                           s.H, kFluxLMax, kFluxVersion);
        double P[3];
        TortoiseConvertMatrix(params, s.state, s.rates, P);
        const double prN = inner_product3d(x, P) / s.r;
        const double prDot = (inner_product3d(v, P) + inner_product3d(x, pDot)) / s.r - s.rdot * prN / s.r - F * prN / (eta * s.pphi);
        double fR = 1.0, fPhi = 1.0;
        CalculateEccCorrectionToFluxV3(eta, inner_product3d(s.chi1, s.LN), inner_product3d(s.chi2, s.LN), s.r, s.rdot, prDot, &fR, &fPhi,
                                       params->e0);
        dyn->aux0[i] = F / eta;
        dyn->aux1[i] = fR;
        dyn->aux2[i] = fPhi;
        dyn->aux3[i] = s.omega;
    }
    *out = dyn;
    return 0;
}

} // namespace

EOB_EXPORT int SEOBComputeExtendedSEOBdynamics(SEOBdynamics **out, REAL8Array *array, int N, SpinEOBParams *params)
{
    return buildExtended(out, array, N, params, Builder::Standard);
}

EOB_EXPORT int SEOBComputeExtendedSEOBdynamics_Conserve(SEOBdynamics **out, REAL8Array *array, int N,
                                                        SpinEOBParams *params)
{
    return buildExtended(out, array, N, params, Builder::Conserve);
}

EOB_EXPORT int SEOBComputeExtendedSEOBSAdynamics(SEOBSAdynamics **out, REAL8Array *array, int N,
                                                 SpinEOBParams * /*params*/)
{
    if (!out || N <= 0)
        return -1;
    const UINT4 stride = columnsOf(array, kAlignedRows, N);
    if (stride == 0)
        return -1;
    SEOBSAdynamics *dyn = static_cast<SEOBSAdynamics *>(MYCALLOC(1, sizeof(SEOBSAdynamics)));
    if (!dyn)
        return -1;
    dyn->length = UINT4(N);
    dyn->array = array;
    REAL8 *data = array->data;
    dyn->t = data;
    dyn->r = data + size_t(1) * stride;
    dyn->phi = data + size_t(2) * stride;
    dyn->prT = data + size_t(3) * stride;
    dyn->pphi = data + size_t(4) * stride;
    dyn->rdot = data + size_t(5) * stride;
    dyn->omega = data + size_t(6) * stride;
    dyn->H = data + size_t(7) * stride;
    *out = dyn;
    return 0;
}

EOB_EXPORT int TortoiseConvertMatrix(SpinEOBParams *params, const REAL8 *values, const REAL8 * /*dvalues*/,
                                     REAL8 out[3])
{
    const double *x = values, *p = values + 3;
    // The state's spins are already in units of M^2, so the Kerr parameter
    // is the norm of their sum, as in the equations of motion.
    double S1d[3], S2d[3], sKd[3];
    std::memcpy(S1d, values + 6, sizeof S1d);
    std::memcpy(S2d, values + 9, sizeof S2d);
    REAL8Vector S1V{3, S1d}, S2V{3, S2d}, sK{3, sKd};
    EOBCalculateSigmaKerr(&sK, &S1V, &S2V);
    const double a = norm(sKd);

    const double eta = params->eta;
    const double r = norm(x);
    const double u = 1.0 / r, u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
    const double n[3] = {x[0] * u, x[1] * u, x[2] * u};

    const HamiltonianCoeffs *c = params->hamCoeffs;
    const double K = c->KK;
    const double D = 1.0 + std::log(1.0 + 6.0 * eta * u2 + 2.0 * (26.0 - 3.0 * eta) * eta * u3);
    const double deltaBulk = a * a * u2 + 1.0 / ((K * eta - 1.0) * (K * eta - 1.0)) + 2.0 * u / (K * eta - 1.0);
    const double logTerms = 1.0 + eta * c->k0 +
                            eta * std::log(std::fabs(1.0 + c->k1 * u + c->k2 * u2 + c->k3 * u3 + c->k4 * u4 +
                                                     c->k5 * u5 + c->k5l * u5 * std::log(u)));
    const double deltaT = r * r * std::fabs(deltaBulk * logTerms);
    const double deltaR = deltaT * D;
    const double csi = params->tortoise != 0 ? std::sqrt(std::fabs(deltaT * deltaR)) / (r * r + a * a) : 1.0;

    const double np = inner_product3d(n, p);
    for (int k = 0; k < 3; ++k)
        out[k] = p[k] - ((csi - 1.0) / csi) * np * n[k];
    return 0;
}
