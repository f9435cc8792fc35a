// Spherical-orbit initial conditions of the aligned-spin Hamiltonian.
//
// The orbit is solved with ordinary momenta at x = (r, 0, 0), p = (0, py, pz)
// for the three conditions of a spherical orbit at the target frequency:
//   dH/dr = -e0Term / r^2,  dH/dptheta = 0,  dH/dpphi = omega,
// with dH/dr taken at fixed spherical momenta ptheta = -r pz, pphi = r py.
// A circular run then gets the radial momentum of the adiabatic inspiral,
// rdot = -F / (dE/dr) with dE/dr = -(dH/dL) (d2H/dr2) / (d2H/dr dL) along the
// circular orbits, and the momentum is converted to its tortoise form.
#include "pInitialConditionInternal.h"

#include "../hamiltonian/pHamiltonian.h"
#include "../waveform/pEnergyFlux.h"
#include "failValue.h"
#include "logMacros.h"
#include "pUtils.h"

#include <gsl/gsl_deriv.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>

#include <cmath>

namespace {

constexpr double kRootTolerance = 1e-10;
// Passes of the root finder allowed beyond the first.
constexpr int kMaxIterations = 100;
// Step of the second derivatives.
constexpr double kStepSize = 1e-4;

} // namespace

int VekFindSphericalOrbit(const gsl_vector *x, void *params, gsl_vector *f)
{
    auto *rp = static_cast<SphericalOrbitParams *>(params);
    const double r = gsl_vector_get(x, 0);
    const double py = gsl_vector_get(x, 1);
    const double pz = gsl_vector_get(x, 2);
    rp->values[0] = r;
    rp->values[4] = py;
    rp->values[5] = pz;
    const double ptheta = -r * pz;
    const double pphi = r * py;

    const double dHdx = VekSpinHcapNumDerivWRTParam(0, rp->values, rp->params);
    const double dHdpy = VekSpinHcapNumDerivWRTParam(4, rp->values, rp->params);
    const double dHdpz = VekSpinHcapNumDerivWRTParam(5, rp->values, rp->params);
    if (std::isnan(dHdx) || std::isnan(dHdpy) || std::isnan(dHdpz))
        return -1;

    const double r2 = r * r;
    gsl_vector_set(f, 0, dHdx - dHdpy * pphi / r2 + dHdpz * ptheta / r2 + rp->e0Term / r2);
    gsl_vector_set(f, 1, -dHdpz / r);
    gsl_vector_set(f, 2, dHdpy / r - rp->omega);
    return 0;
}

double GSLSpinHamiltonianDerivWrapper(double x, void *args)
{
    const auto *dArgs = static_cast<const SphHamiltonianDeriv2Args *>(args);
    if (dArgs->varyParam1 > 11)
        return REAL8FailNaN();
    double sph[12];
    for (int i = 0; i < 12; ++i)
        sph[i] = dArgs->sphValues[i];
    sph[dArgs->varyParam1] = x;

    double cart[12];
    SphericalToCartesian(cart, cart + 3, sph, sph + 3);
    for (int i = 6; i < 12; ++i)
        cart[i] = sph[i];
    const double r = sph[0], ptheta = sph[4], pphi = sph[5];

    SpinEOBParams *params = dArgs->params;
    switch (dArgs->varyParam2) {
    case 0: {
        const double dHdx = VekSpinHcapNumDerivWRTParam(0, cart, params);
        const double dHdpy = VekSpinHcapNumDerivWRTParam(4, cart, params);
        const double dHdpz = VekSpinHcapNumDerivWRTParam(5, cart, params);
        if (std::isnan(dHdx) || std::isnan(dHdpy) || std::isnan(dHdpz))
            return REAL8FailNaN();
        return dHdx - dHdpy * pphi / (r * r) + dHdpz * ptheta / (r * r);
    }
    case 4: {
        const double dHdpz = VekSpinHcapNumDerivWRTParam(5, cart, params);
        if (std::isnan(dHdpz))
            return REAL8FailNaN();
        return -dHdpz / r;
    }
    case 5: {
        const double dHdpy = VekSpinHcapNumDerivWRTParam(4, cart, params);
        if (std::isnan(dHdpy))
            return REAL8FailNaN();
        return dHdpy / r;
    }
    default:
        LOG_CRIT("This option is not supported in the second derivative function!");
        return REAL8FailNaN();
    }
}

EOB_EXPORT REAL8 VekCalculateSphHamiltonianDeriv2(int idx1, int idx2, const REAL8 sphValues[12],
                                                  SpinEOBParams *params)
{
    if (idx1 < 0 || idx1 > 11) {
        LOG_CRIT("There is no spherical value %d to differentiate by.", idx1);
        return REAL8FailNaN();
    }
    SphHamiltonianDeriv2Args args{sphValues, params, UINT4(idx1), UINT4(idx2 < 0 ? 12 : idx2)};
    gsl_function F;
    F.function = GSLSpinHamiltonianDerivWrapper;
    F.params = &args;
    double result = 0.0, absErr = 0.0;
    if (gsl_deriv_central(&F, sphValues[idx1], kStepSize, &result, &absErr) != GSL_SUCCESS) {
        LOG_CRIT("Failure in GSL function");
        return REAL8FailNaN();
    }
    if (std::isnan(result))
        return REAL8FailNaN();
    return result;
}

int EOBInitialConditions(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                         const double spin1[3], const double spin2[3], SpinEOBParams *params)
{
    using namespace eob_ic;
    // 1.
    if (!IC)
        return -1;

    // 2. Masses and the two spin copies.
    const double mTotal = m1 + m2;
    const double mT2 = mTotal * mTotal;
    const double eta = m1 * m2 / mT2;
    SolveVectors sv{};
    for (int i = 0; i < 3; ++i) {
        sv.S1[i] = spin1[i];
        sv.S2[i] = spin2[i];
        sv.S1n[i] = spin1[i] / mT2;
        sv.S2n[i] = spin2[i] / mT2;
    }

    // 3. The solve works with ordinary momenta.
    const int savedTortoise = params->tortoise;
    params->tortoise = 0;
    EOBNonQCCoeffs *nqc = params->nqcCoeffs;

    // 4-5. First frame.
    firstFrame(inc, sv);
    Rotation R1;
    R1.set(sv.rHat, sv.vHat, sv.LnHat);
    rotateFrameAndSpins(R1.matrix(), sv);

    // 6. Target frequency by model variant.
    const int variant = get_VersionFlag();
    double freq = fMin, e0Term = 0.0;
    if (variant == 1)
        e0Term = e0;
    else if (variant == 2)
        freq = fMin / std::pow(1.0 - e0 * e0, 1.5);
    const double omega = M_PI * mTotal * kSolarMassSeconds * freq;
    const double v = std::cbrt(omega);

    // 7. Residual parameters and the first guess.
    SphericalOrbitParams rp{};
    for (int i = 0; i < 3; ++i) {
        rp.values[6 + i] = sv.S1[i];
        rp.values[9 + i] = sv.S2[i];
    }
    rp.params = params;
    rp.omega = omega;
    rp.e0Term = e0Term;
    const double guess[3] = {(1.0 - e0) / (v * v), std::sqrt(1.0 - e0) * v, 0.0};
    if (!std::isfinite(guess[0]) || !std::isfinite(guess[1])) {
        LOG_CRIT("No spherical orbit to start from at f = %.16e Hz with e0 = %.16e.", fMin, e0);
        return -1;
    }

    // 8. Root solve.
    Solver solver(3);
    if (!solver.ready())
        return -1;
    for (size_t i = 0; i < 3; ++i)
        gsl_vector_set(solver.x, i, guess[i]);
    gsl_multiroot_function F{VekFindSphericalOrbit, 3, &rp};
    // A guess at which the residuals cannot be formed leaves nothing to
    // iterate from.
    if (iterateToResidual(solver, &F, kRootTolerance, kMaxIterations) != GSL_SUCCESS)
        return -1;

    // 9. Second frame.
    const gsl_vector *root = gsl_multiroot_fsolver_root(solver.s);
    const double r = gsl_vector_get(root, 0);
    sv.qCart[0] = r;
    sv.qCart[1] = sv.qCart[2] = 0.0;
    sv.pCart[0] = 0.0;
    sv.pCart[1] = gsl_vector_get(root, 1);
    sv.pCart[2] = gsl_vector_get(root, 2);
    Rotation R2;
    secondFrame(sv, R2);

    // 10. Spherical and Cartesian forms (raw spins).
    double qSph[3], pSph[3];
    CartesianToSpherical(qSph, pSph, sv.qCart, sv.pCart);
    double sphValues[12], cartValues[12];
    for (int i = 0; i < 3; ++i) {
        sphValues[i] = qSph[i];
        sphValues[3 + i] = pSph[i];
        cartValues[i] = sv.qCart[i];
        cartValues[3 + i] = sv.pCart[i];
        sphValues[6 + i] = cartValues[6 + i] = sv.S1[i];
        sphValues[9 + i] = cartValues[9 + i] = sv.S2[i];
    }

    // 11. Change of the circular-orbit energy with radius.
    const double d2Hdr2 = VekCalculateSphHamiltonianDeriv2(0, 0, sphValues, params);
    const double d2HdrdL = VekCalculateSphHamiltonianDeriv2(0, 5, sphValues, params);
    const double dHdL = VekSpinHcapNumDerivWRTParam(4, cartValues, params) / r;
    const double dEdr = -dHdL * d2Hdr2 / d2HdrdL;

    // 12. Radial momentum of the circular inspiral. The Kerr parameter also
    // serves the tortoise step, which runs for every orbit.
    double sKerr[3], sStar[3];
    REAL8Vector S1V{3, sv.S1}, S2V{3, sv.S2}, sKerrV{3, sKerr}, sStarV{3, sStar};
    VekSimIMRSpinEOBCalculateSigmaKerr(&sKerrV, m1, m2, &S1V, &S2V);
    VekSimIMRSpinEOBCalculateSigmaStar(&sStarV, m1, m2, &S1V, &S2V);
    const double a = std::sqrt(CalculateDotProduct(sKerr, sKerr));
    double pr = 0.0;
    if (d2Hdr2 != 0.0 && e0 == 0.0) {
        if (std::isnan(d2Hdr2) || std::isnan(d2HdrdL) || std::isnan(dHdL)) {
            LOG_CRIT("Initial conditions: the derivatives of H at the orbit failed (d2H/dr2 = %e, d2H/drdL = %e, "
                     "dH/dL = %e).",
                     d2Hdr2, d2HdrdL, dHdL);
            return -1;
        }
        REAL8Vector qV{3, sv.qCart}, pV{3, sv.pCart}, S1nV{3, sv.S1n}, S2nV{3, sv.S2n};
        const double H = EOBHamiltonian(eta, &qV, &pV, &S1nV, &S2nV, &sKerrV, &sStarV, params->tortoise,
                                        params->hamCoeffs);
        double polData[4] = {r, 0.0, 0.0, pSph[2]};
        double cartData[6] = {sv.qCart[0], sv.qCart[1], sv.qCart[2], sv.pCart[0], sv.pCart[1], sv.pCart[2]};
        REAL8Vector polV{4, polData}, cartV{6, cartData};
        const double flux =
            VekInspiralSpinFactorizedFlux(&polV, &cartV, nqc, omega, 0.0, r * omega, params, H, kFluxLMax) / eta;
        if (std::isnan(H) || std::isnan(flux)) {
            LOG_CRIT("Initial conditions: the energy flux at the orbit failed (H = %e, F = %e).", H, flux);
            return -1;
        }
        const double rDot = -flux / dEdr;
        cartValues[3] = kProbeMomentum;
        const double dHdpx = VekSpinHcapNumDerivWRTParam(3, cartValues, params);
        pr = rDot / (dHdpx / kProbeMomentum);
        if (!std::isfinite(pr)) {
            LOG_CRIT("Initial conditions: no radial momentum (rdot = %e, dH/dpr = %e).", rDot, dHdpx);
            return -1;
        }
    }

    // 13. Radial momentum in spherical form.
    pSph[0] = pr;
    SphericalToCartesian(sv.qCart, sv.pCart, qSph, pSph);
    LOG_DBG("Sph initial condition : r = (%e,%e,%e), p = (%e,%e,%e)", qSph[0], qSph[1], qSph[2], pSph[0], pSph[1],
            pSph[2]);

    // 14. Back to the caller's frame.
    rotateAll(R2.inverse(), sv);
    rotateAll(R1.inverse(), sv);

    // 15. Tortoise momentum.
    tortoiseStep(params, savedTortoise, eta, a, VekSimIMRSpinEOBHamiltonianDeltaT,
                 VekSimIMRSpinEOBHamiltonianDeltaR, sv.qCart, sv.pCart);

    // 16. Rescaled start of the second eccentric variant.
    if (get_VersionFlag() == 2) {
        sv.qCart[0] /= 1.0 + e0;
        sv.pCart[1] *= 1.0 + e0;
    }

    // 17.
    for (int i = 0; i < 3; ++i) {
        IC->data[i] = sv.qCart[i];
        IC->data[3 + i] = sv.pCart[i];
        IC->data[6 + i] = sv.S1n[i];
        IC->data[9 + i] = sv.S2n[i];
    }
    return 0;
}
