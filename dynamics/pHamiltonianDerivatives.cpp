// Right-hand sides of the EOB equations of motion: Hamilton's equations of
// the reduced Hamiltonian H/eta with numerical partial derivatives, in
// tortoise coordinates, with radiation reaction from the energy flux.
//
// Spin-aligned dynamics: the planar state (r, phi, prT, pphi) is mapped onto
// the Cartesian point x = (r, 0, 0), p = (prT, pphi/r, 0); the Cartesian
// derivatives give dr/dt = csi dH/dpx, omega = (dH/dpy)/r and the radial
// force -dH/dr at fixed pphi = pphi (dH/dpy)/r^2 - dH/dx.
//
// Precessing dynamics: position derivatives are taken at fixed ordinary
// momentum p (the tortoise transform T maps p to pT = T p), so that
//   dpT/dt = -T dH/dx|_p + (dT/dt) p,
// and the spins precess as dS/dt = eta (dH/dS x S). On eccentric runs the
// radial and the transverse parts of the radiation-reaction force carry the
// eccentric factors of the spin-aligned dynamics, so that the precessing
// equations reduce to the spin-aligned ones for an equatorial orbit.
//
// Nothing here touches the heap: every temporary vector is a view of a stack
// array.
#include "pHamiltonianDerivatives.h"

#include "hamiltonian/pHamiltonian.h"
#include "hamiltonian/pHamiltonianInternal.h"
#include "logMacros.h"
#include "myLog.h"
#include "myUtils.h"
#include "pUtils.h"
#include "waveform/newFactorizedWaveformPrec.h"
#include "waveform/pEnergyFlux.h"
#include "waveform/pEnergyFluxEcc.h"
#include "waveform/pFactorizedWaveform.h"
#include "waveform/pHamiltonianOmegaPrec.h"

#include <gsl/gsl_deriv.h>
#include <gsl/gsl_errno.h>

#include <cmath>

namespace {

// Highest l of the modes summed in the energy flux.
constexpr int kFluxLMax = 8;
// Hamiltonian model version of the coefficient refills.
constexpr int kHamVersion = 4;
// Version of the eccentric-precessing filler: version 4 with the higher-mode
// terms.
constexpr int kEccPrecFacVersion = 451;
// Initial eccentricity below which the eccentric radiation-reaction factors
// are 1.
constexpr double kEccentricSwitch = 0.001;

bool allFinite(const double *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

using eob_ham::cross3;
using eob_ham::dot3;

// One central-difference derivative of a one-variable Hamiltonian adapter;
// false when the library reports an error.
bool centralDerivative(gsl_function *f, double x0, double h, double *result)
{
    double absErr = 0.0;
    return gsl_deriv_central(f, x0, h, result, &absErr) == GSL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Spin-aligned equations of motion.

enum class Aligned { Standard, Fast, Conserve };

template <Aligned V>
int alignedRates(const double values[], double dvalues[], SpinEOBParams *params)
{
    const double eta = params->eta;
    const double r = values[0], phi = values[1], prT = values[2], pphi = values[3];

    // Tortoise factor of the vector-form potentials (the fast Hamiltonian
    // hands back its own below).
    double csi = 0.0;
    if constexpr (V != Aligned::Fast) {
        const double a = params->sigmaKerr->data[2];
        const double deltaT = VekSimIMRSpinEOBHamiltonianDeltaT(params->hamCoeffs, r, eta, a);
        const double deltaR = VekSimIMRSpinEOBHamiltonianDeltaR(params->hamCoeffs, r, eta, a);
        csi = std::sqrt(deltaT * deltaR) / (r * r + a * a);
    }

    // Partial derivatives of H/eta on the Cartesian image of the state. Only
    // the x, px and py derivatives enter the rates; the other three have no
    // influence on any result and are formed only for the diagnostic dump of
    // the conservative variant.
    double cart[6] = {r, 0.0, 0.0, prT, pphi / r, 0.0};
    HamiltonianDerivArgs args{cart, params, 0};
    gsl_function F;
    F.function = V == Aligned::Fast ? GSLSpinAlignedHamiltonianWrapper_SA : GSLSpinAlignedHamiltonianWrapper;
    F.params = &args;
    constexpr double kStep = 1.0e-4;
    double dH[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int k : {0, 3, 4}) {
        args.varyParam = uint32_t(k);
        if (!centralDerivative(&F, cart[k], kStep, &dH[k])) {
            LOG_CRIT("Failure in GSL function");
            return -1;
        }
    }

    // Hamiltonian value, kept in the record for the integrator's H row.
    double H = 0.0;
    if constexpr (V == Aligned::Standard) {
        double xd[3] = {r, 0.0, 0.0}, pd[3] = {prT, pphi / r, 0.0};
        REAL8Vector xV{3, xd}, pV{3, pd};
        H = EOBHamiltonian(eta, &xV, &pV, params->s1Vec, params->s2Vec, params->sigmaKerr, params->sigmaStar,
                           params->tortoise, params->hamCoeffs);
        params->lastH = H;
    } else if constexpr (V == Aligned::Fast) {
        H = EOBSAHamiltonian(r, prT, pphi, params->hamSACoeffs, &csi);
        params->lastH = H;
    }

    const double omega = dH[4] / r;

    double flux = 0.0;
    if constexpr (V != Aligned::Conserve) {
        double pol[4] = {r, phi, prT, pphi};
        REAL8Vector polV{4, pol}, cartV{6, cart};
        flux = VekInspiralSpinFactorizedFlux(&polV, &cartV, params->nqcCoeffs, omega, csi * dH[3], r * omega, params,
                                             H, kFluxLMax) /
               eta;
    }

    const double rDot = csi * dH[3];
    const double Fr = pphi * dH[4] / (r * r) - dH[0];
    dvalues[0] = rDot;
    dvalues[1] = omega;
    if constexpr (V == Aligned::Conserve) {
        dvalues[2] = csi * Fr;
        dvalues[3] = 0.0;
    } else {
        // Radiation reaction along the momentum, with the eccentric factors
        // (both 1 for a circular run).
        const double rDDot = Fr - (prT / pphi) * flux / (csi * omega);
        double fR = 1.0, fPhi = 1.0;
        CalculateEccCorrectionToFluxV3(eta, params->chi1z, params->chi2z, r, rDot, rDDot, &fR, &fPhi, params->e0);
        dvalues[2] = csi * Fr - fR * (prT / pphi) * flux / omega;
        dvalues[3] = -fPhi * flux / omega;
    }

    if (!allFinite(dvalues, 4)) {
        LOG_CRIT("Deriv is nan: %e %e %e %e\n", dvalues[0], dvalues[1], dvalues[2], dvalues[3]);
        if constexpr (V == Aligned::Conserve) {
            for (int k : {1, 2, 5}) {
                args.varyParam = uint32_t(k);
                centralDerivative(&F, cart[k], kStep, &dH[k]);
            }
            print_debug("values = (%.16e, %.16e, %.16e, %.16e)\n", values[0], values[1], values[2], values[3]);
            print_debug("DValues = (%.16e, %.16e, %.16e)\n\t(%.16e, %.16e, %.16e)\n", dH[0], dH[1], dH[2], dH[3],
                        dH[4], dH[5]);
        }
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Precessing equations of motion.

template <bool kWithFlux>
int precessingRates(const double values[], double dvalues[], SpinEOBParams *params)
{
    const double eta = params->eta;
    const double mTotal = params->m1 + params->m2;
    const double mu1 = params->m1 / mTotal, mu2 = params->m2 / mTotal;
    HamiltonianCoeffs *hc = params->hamCoeffs;

    // Step 1: spins, their combinations and the tortoise quantities.
    const double x[3] = {values[0], values[1], values[2]};
    const double pT[3] = {values[3], values[4], values[5]};
    double S1[3] = {values[6], values[7], values[8]};
    double S2[3] = {values[9], values[10], values[11]};
    const double spinScale = (mu1 + mu2) * (mu1 + mu2);
    double S1n[3], S2n[3];
    for (int i = 0; i < 3; ++i) {
        S1n[i] = S1[i] * spinScale;
        S2n[i] = S2[i] * spinScale;
    }
    double sKerr[3], sStar[3];
    REAL8Vector S1V{3, S1}, S2V{3, S2}, sKerrV{3, sKerr}, sStarV{3, sStar};
    EOBCalculateSigmaKerr(&sKerrV, &S1V, &S2V);
    EOBCalculateSigmaStar(&sStarV, mu1, mu2, &S1V, &S2V);
    const double a = std::sqrt(dot3(sKerr, sKerr));
    const double a2 = a * a;

    const double r2 = dot3(x, x);
    const double r = std::sqrt(r2);
    const double n[3] = {x[0] / r, x[1] / r, x[2] / r};
    const double u = 1.0 / r, u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u;
    const double KK = hc->KK, k0 = hc->k0, k1 = hc->k1, k2 = hc->k2, k3 = hc->k3, k4 = hc->k4, k5 = hc->k5,
                 k5l = hc->k5l;
    const double lnu = std::log(u);

    const double Darg = 1.0 + 6.0 * eta * u2 + 2.0 * eta * (26.0 - 3.0 * eta) * u3;
    const double D = 1.0 + std::log(Darg);
    const double dDu = (u2 / (D * D)) * (12.0 * eta * u + 6.0 * eta * (26.0 - 3.0 * eta) * u2) / Darg;
    const double m = eta * KK - 1.0;
    const double bulk = a2 * u2 + 1.0 / (m * m) + 2.0 * u / m;
    const double logArg = 1.0 + k1 * u + k2 * u2 + k3 * u3 + k4 * u4 + k5 * u5 + k5l * u5 * lnu;
    const double logTerms = 1.0 + eta * k0 + eta * std::log(logArg);
    const double deltaU = bulk * logTerms;
    const double deltaT = r2 * deltaU;
    const double deltaR = deltaT * D;
    const double deltaU_u =
        2.0 * (a2 * u + 1.0 / m) * logTerms +
        bulk * eta * (k1 + u * (2.0 * k2 + u * (3.0 * k3 + u * (4.0 * k4 + 5.0 * (k5 + k5l * lnu) * u)))) /
            (1.0 + k1 * u + k2 * u2 + k3 * u3 + k4 * u4 + (k5 + k5l * lnu) * u5);
    const double deltaU_r = -u2 * deltaU_u;

    const double csi = params->tortoise ? std::sqrt(deltaT * deltaR) / (r2 + a2) : 1.0;
    const double ra2 = r2 + a2;
    const double dcsi = (-4.0 * ra2 * r / D - ra2 * ra2 * dDu) * csi * csi * csi / (2.0 * r2 * r2 * deltaU * deltaU) +
                        (deltaU_r / deltaU + 2.0 / r) * csi;

    // Ordinary momentum and the tortoise matrix, its inverse and its
    // derivatives dT[i][j][k] = dT_ij/dx_k.
    const double npT = dot3(n, pT);
    const double pFactor = (csi - 1.0) / csi;
    double stateOrdinary[12];
    for (int i = 0; i < 12; ++i)
        stateOrdinary[i] = values[i];
    for (int i = 0; i < 3; ++i)
        stateOrdinary[3 + i] = pT[i] - pFactor * npT * n[i];

    double T[3][3], Tinv[3][3], dT[3][3][3];
    const double r3 = r2 * r;
    const double dTRadial = (csi - 1.0) * (-2.0 / r) + dcsi;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double delta = i == j ? 1.0 : 0.0;
            T[i][j] = delta + (csi - 1.0) * x[i] * x[j] / r2;
            Tinv[i][j] = delta - pFactor * x[i] * x[j] / r2;
            for (int k = 0; k < 3; ++k) {
                const double dik = i == k ? 1.0 : 0.0, djk = j == k ? 1.0 : 0.0;
                dT[i][j][k] = dTRadial * x[i] * x[j] * x[k] / r3 + (csi - 1.0) * (x[i] * djk + dik * x[j]) / r2;
            }
        }
    }

    // Step 2: the twelve partial derivatives of H/eta; each Hamiltonian
    // evaluation refits its coefficients from the spins it is given.
    const int savedUpdate = hc->updateCoeffs;
    // One record for the twelve derivatives: the spins as the Hamiltonian
    // takes them and their combinations are formed once and, while a spin
    // component varies, again for that component only.
    PrecessingDerivative derivative(params, values);
    double dH[12];
    for (int k = 0; k < 12; ++k) {
        hc->updateCoeffs = 1;
        double h = 0.002;
        if (k >= 6 && k < 9)
            h = 0.002 * mu1 * mu1;
        else if (k >= 9)
            h = 0.002 * mu2 * mu2;
        const double *state = k < 3 ? stateOrdinary : values;
        derivative.start(state, uint32_t(k));
        gsl_function F;
        F.function = GSLSpinPrecHamiltonianWrapperOfDerivative;
        F.params = &derivative;
        const double x0 = state[k];
        if (k < 3)
            params->tortoise = 2;
        const bool ok = centralDerivative(&F, x0, h, &dH[k]);
        if (k < 3)
            params->tortoise = 1;
        if (!ok) {
            LOG_CRIT("Failure in GSL function");
            return -1;
        }
    }
    hc->updateCoeffs = savedUpdate;
    const double *dHdx = dH, *dHdpT = dH + 3, *dHdS1 = dH + 6, *dHdS2 = dH + 9;

    // Step 3: position rates.
    double xDot[3];
    for (int i = 0; i < 3; ++i)
        xDot[i] = T[i][0] * dHdpT[0] + T[i][1] * dHdpT[1] + T[i][2] * dHdpT[2];
    for (int i = 0; i < 3; ++i)
        dvalues[i] = xDot[i];

    // Step 4: orbital angular momentum, frequency and the velocity frame.
    double L[3], rCrossV[3], lambdaDir[3];
    cross3(x, pT, L);
    const double Lmag = std::sqrt(dot3(L, L));
    const double Lhat[3] = {L[0] / Lmag, L[1] / Lmag, L[2] / Lmag};
    cross3(x, xDot, rCrossV);
    const double rCrossVMag = std::sqrt(dot3(rCrossV, rCrossV));
    const double omega = rCrossVMag / r2;
    const double rDot = dot3(xDot, x) / r;
    const double LN[3] = {rCrossV[0] / rCrossVMag, rCrossV[1] / rCrossVMag, rCrossV[2] / rCrossVMag};
    cross3(rCrossV, x, lambdaDir);
    const double lambdaMag = std::sqrt(dot3(lambdaDir, lambdaDir));
    const double lambda[3] = {lambdaDir[0] / lambdaMag, lambdaDir[1] / lambdaMag, lambdaDir[2] / lambdaMag};

    // Step 5: dimensionless spin projections for the waveform coefficients.
    double chi1[3], chi2[3];
    for (int i = 0; i < 3; ++i) {
        chi1[i] = S1n[i] / (mu1 * mu1);
        chi2[i] = S2n[i] / (mu2 * mu2);
    }
    const double chiS_r = 0.5 * (dot3(chi1, n) + dot3(chi2, n));
    const double chiA_r = 0.5 * (dot3(chi1, n) - dot3(chi2, n));
    const double chiS_lam = 0.5 * (dot3(chi1, lambda) + dot3(chi2, lambda));
    const double chiA_lam = 0.5 * (dot3(chi1, lambda) - dot3(chi2, lambda));
    const double chiS_LN = 0.5 * (dot3(chi1, LN) + dot3(chi2, LN));
    const double chiA_LN = 0.5 * (dot3(chi1, LN) - dot3(chi2, LN));
    const double chi1L = dot3(chi1, Lhat), chi2L = dot3(chi2, Lhat);
    const double chiS = 0.5 * (chi1L + chi2L), chiA = 0.5 * (chi1L - chi2L);
    const double tplspin = ((mu1 - mu2) / (mu1 + mu2)) * chiA + (1.0 - 2.0 * eta) * chiS;

    // Step 6: spin parameter of the Hamiltonian coefficient fits.
    const double chi = eob_ham::fitSpinForAxis(sKerr, S1n, S2n, Lhat, eta);

    // Step 7: bring the record up to date with this state.
    for (int i = 0; i < 3; ++i) {
        params->s1Vec->data[i] = S1[i];
        params->s2Vec->data[i] = S2[i];
        params->sigmaStar->data[i] = sStar[i];
        params->sigmaKerr->data[i] = sKerr[i];
    }
    params->a = a;
    const auto fillWaveformCoefficients = [&] {
        if (get_VersionFlag() == 3)
            EccPrec_CalcSpinPrecFacWaveformCoefficients(params->hCoeffs, mu1, mu2, eta, tplspin, chiS, chiA, chiS_r,
                                                        chiS_lam, chiS_LN, chiA_r, chiA_lam, chiA_LN,
                                                        kEccPrecFacVersion);
        else
            VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(params->hCoeffs, mu1, mu2, eta, tplspin, chiS, chiA,
                                                            kHamVersion);
    };
    // With precessing spins the flux takes its non-Keplerian coefficient from
    // the orbital frequency at this state, which refills the waveform
    // coefficients before any mode reads them: the fill here would be
    // overwritten unread. It is made after the flux only when the flux did not
    // get as far (the record then ends as it always did).
    const bool fluxRefills = kWithFlux && params->ignorflux == 0 && !params->alignedSpins;
    const uint64_t refillsBefore = eob::waveformCoefficientRefills();
    if (!fluxRefills)
        fillWaveformCoefficients();
    VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(hc, eta, a, chi, kHamVersion, params->hyperParams);

    // Step 8: Hamiltonian value for the flux.
    double xd[3] = {x[0], x[1], x[2]}, pd[3] = {pT[0], pT[1], pT[2]};
    REAL8Vector xV{3, xd}, pTV{3, pd};
    const double H = VekSimIMRSpinPrecEOBHamiltonian(eta, &xV, &pTV, &S1V, &S2V, &sKerrV, &sStarV, params->tortoise,
                                                     hc, params->hyperParams);

    // Step 9: energy flux per unit eta.
    double flux = 0.0;
    if constexpr (kWithFlux) {
        if (params->ignorflux == 0) {
            double pol[4] = {r, 0.0, dot3(x, pT) / r, Lmag};
            double cart[12];
            for (int i = 0; i < 12; ++i)
                cart[i] = values[i];
            REAL8Vector polV{4, pol}, cartV{12, cart};
            flux = VekInspiralPrecSpinFactorizedFlux(&polV, &cartV, params->nqcCoeffs, omega, rDot, omega * r,
                                                     params, H, kFluxLMax, 4) /
                   eta;
            if (fluxRefills && eob::waveformCoefficientRefills() == refillsBefore)
                fillWaveformCoefficients();
        } else if (params->ignorflux != 1) {
            LOG_CRIT("Wrong ignorflux option in VekSpinPrecHcapNumericalDerivative!");
            return -1;
        }
    }

    // Step 10: momentum rates, with the radiation-reaction force
    // -F pT/(omega |L|) along the tortoise momentum.
    double p[3];
    for (int l = 0; l < 3; ++l)
        p[l] = Tinv[l][0] * pT[0] + Tinv[l][1] * pT[1] + Tinv[l][2] * pT[2];
    const double rrFactor = flux / (omega * Lmag);
    double hamiltonian[3], pTDot[3];
    for (int i = 0; i < 3; ++i) {
        double conservative = 0.0;
        for (int j = 0; j < 3; ++j)
            conservative -= T[i][j] * dHdx[j];
        double transform = 0.0;
        for (int j = 0; j < 3; ++j) {
            double inner = 0.0;
            for (int l = 0; l < 3; ++l)
                inner += dT[i][l][j] * p[l];
            transform += xDot[j] * inner;
        }
        hamiltonian[i] = conservative + transform;
        pTDot[i] = hamiltonian[i] - rrFactor * pT[i];
    }
    // On an eccentric run the part of the force along n carries the radial
    // eccentric factor and the rest the azimuthal one, the factors of the
    // spin-aligned equations evaluated with the spins projected on the
    // orbital angular momentum. The second derivative of r they take is the
    // rate of the radial tortoise momentum n . pT under the plain force over
    // the tortoise factor, as the spin-aligned equations form it, so that an
    // equatorial orbit with aligned spins gets their radiation reaction.
    // Without flux, or for a circular run, the force stays as it is.
    if (kWithFlux && params->ignorflux == 0 && !(std::fabs(params->e0) < kEccentricSwitch)) {
        double nDot[3];
        for (int i = 0; i < 3; ++i)
            nDot[i] = (xDot[i] - n[i] * rDot) / r;
        const double rDDot = (dot3(n, pTDot) + dot3(pT, nDot)) / csi;
        double fR = 1.0, fPhi = 1.0;
        CalculateEccCorrectionToFluxV3(eta, chi1L, chi2L, r, rDot, rDDot, &fR, &fPhi, params->e0);
        const double radialForce = -rrFactor * npT;
        for (int i = 0; i < 3; ++i) {
            const double alongN = radialForce * n[i];
            pTDot[i] = hamiltonian[i] + fR * alongN + fPhi * (-rrFactor * pT[i] - alongN);
        }
    }
    for (int i = 0; i < 3; ++i)
        dvalues[3 + i] = pTDot[i];

    // Step 11: spin precession.
    double S1Dot[3], S2Dot[3];
    cross3(dHdS1, S1, S1Dot);
    cross3(dHdS2, S2, S2Dot);
    for (int i = 0; i < 3; ++i) {
        dvalues[6 + i] = eta * S1Dot[i];
        dvalues[9 + i] = eta * S2Dot[i];
    }

    // Step 12: precession of the orbital plane and the split of the phase.
    double dL[3], t1[3], t2[3];
    cross3(xDot, pT, t1);
    cross3(x, pTDot, t2);
    for (int i = 0; i < 3; ++i)
        dL[i] = t1[i] + t2[i];
    const double dLmag = dot3(L, dL) / Lmag;
    double dLhat[3];
    for (int i = 0; i < 3; ++i)
        dLhat[i] = (dL[i] * Lmag - L[i] * dLmag) / (Lmag * Lmag);
    double alphaDotCosI = 0.0;
    if (!(Lhat[0] == 0.0 && Lhat[1] == 0.0))
        alphaDotCosI =
            (Lhat[0] * dLhat[1] - Lhat[1] * dLhat[0]) * Lhat[2] / (Lhat[0] * Lhat[0] + Lhat[1] * Lhat[1]);
    dvalues[12] = omega - alphaDotCosI;
    dvalues[13] = alphaDotCosI;

    if (!allFinite(dvalues, 14)) {
        LOG_CRIT("Non-finite rate of the precessing dynamics at r = %e (omega = %e, |L| = %e)", r, omega, Lmag);
        return -1;
    }
    return 0;
}

} // namespace

EOB_EXPORT int VekSpinAlignedHcapDerivative(double t, const double values[], double dvalues[], void *params)
{
    (void)t;
    return alignedRates<Aligned::Standard>(values, dvalues, static_cast<SpinEOBParams *>(params));
}

EOB_EXPORT int VekSpinAlignedHcapDerivative_SA(double t, const double values[], double dvalues[], void *params)
{
    (void)t;
    return alignedRates<Aligned::Fast>(values, dvalues, static_cast<SpinEOBParams *>(params));
}

EOB_EXPORT int VekSpinAlignedHcapDerivative_Conserve(double t, const double values[], double dvalues[], void *params)
{
    (void)t;
    return alignedRates<Aligned::Conserve>(values, dvalues, static_cast<SpinEOBParams *>(params));
}

EOB_EXPORT int VekSpinPrecHcapNumericalDerivative(double t, const double values[], double dvalues[], void *params)
{
    (void)t;
    return precessingRates<true>(values, dvalues, static_cast<SpinEOBParams *>(params));
}

EOB_EXPORT int VekSpinPrecHcapNumericalDerivative_Conserve(double t, const double values[], double dvalues[],
                                                           void *params)
{
    (void)t;
    return precessingRates<false>(values, dvalues, static_cast<SpinEOBParams *>(params));
}
