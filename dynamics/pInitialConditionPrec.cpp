// Spherical-orbit initial conditions of the precessing Hamiltonian.
//
// The same conditions as for aligned spins, in scaled variables that keep
// every trial radius at or above 6 M:
//   r = sqrt(36 + (X0 / s1)^2),  py = X1 / s2,  pz = X2 / s3.
// The first derivatives come from the flux-free precessing equations of
// motion when both spins are tilted against the orbital angular momentum
// (dH/dx = -dpx/dt, dH/dpy = dy/dt, dH/dpz = dz/dt at x = (r, 0, 0)), and
// from direct partial derivatives otherwise. A stalled root finder is
// restarted from shifted guesses on a fixed schedule.
//
// The first evaluation of the equations of motion leaves the record's
// tortoise flag at 1, so from then on every Hamiltonian value and derivative
// of the solve reads the momenta as tortoise momenta.
//
// The conservative start of an eccentric orbit runs the same solve at a
// frequency lowered by (1 + e0^2)^(3/2) from the guess (1 + e0)/v^2, gives
// the orbit no radial momentum, and moves the solved point outward to
// x / (1 - e0) with py (1 - e0), which keeps the angular momentum x py.
#include "pInitialConditionInternal.h"

#include "../hamiltonian/pHamiltonian.h"
#include "../waveform/pEnergyFlux.h"
#include "failValue.h"
#include "logMacros.h"
#include "pHamiltonianDerivatives.h"
#include "pUtils.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>

#include <algorithm>
#include <cmath>

namespace {

// Scales of the solve variables.
constexpr double kScale1 = 1.0;
constexpr double kScale2 = 2.0;
constexpr double kScale3 = 200.0;
constexpr double kRootTolerance = 1e-9;
// Passes of the root finder allowed beyond the first.
constexpr int kMaxPasses = 10000;
// Tilt of a spin against L below which it counts as aligned (radians).
constexpr double kTiltThreshold = 1e-6;
// First step of the robust second derivatives.
constexpr double kStepSize = 0.003;
// Components of the result at most this large come out as 0.
constexpr double kZeroThreshold = 1e-15;
// Stalls of the root finder between two changes of the restart factor.
constexpr int kNoProgressPeriod = 5;

// Which first derivatives a caller needs.
enum : unsigned { kNeedX = 1u, kNeedPy = 2u, kNeedPz = 4u, kNeedAll = 7u };

// Flux-free precessing rates at the Cartesian state values[0..11] (spins in
// solar masses squared): the spins are normalised by M^2 in place for the
// call and scaled back afterwards; the phases are 0. Returns the status of
// the equations of motion.
int fluxFreeRates(double values[12], SpinEOBParams *params, double rates[14])
{
    const double mTotal = params->m1 + params->m2;
    const double mT2 = mTotal * mTotal;
    for (int i = 6; i < 12; ++i)
        values[i] /= mT2;
    double state[14];
    for (int i = 0; i < 12; ++i)
        state[i] = values[i];
    state[12] = state[13] = 0.0;
    for (int i = 0; i < 14; ++i)
        rates[i] = 0.0;
    const int savedIgnorflux = params->ignorflux;
    params->ignorflux = 1;
    const int status = VekSpinPrecHcapNumericalDerivative(0.0, state, rates, params);
    params->ignorflux = savedIgnorflux;
    for (int i = 6; i < 12; ++i)
        values[i] *= mT2;
    return status;
}

// Angle between a spin and the orbital angular momentum; NaN for a zero spin.
double tiltAngle(const double S[3], const double L[3])
{
    return std::acos(CalculateDotProduct(S, L) /
                     (std::sqrt(CalculateDotProduct(S, S)) * std::sqrt(CalculateDotProduct(L, L))));
}

// First derivatives dH/dx, dH/dpy, dH/dpz of H/eta at the Cartesian state
// values[0..11] (raw spins), those in `need`. The equations of motion are
// evaluated in every case, for their refresh of the record. False when a
// needed derivative fails or is not a number.
bool firstDerivatives(double values[12], SpinEOBParams *params, unsigned need, double *dHdx, double *dHdpy,
                      double *dHdpz)
{
    double rates[14];
    const int status = fluxFreeRates(values, params, rates);

    double L[3];
    for (int i = 0; i < 3; ++i)
        L[i] = CalculateCrossProduct(i, values, values + 3);
    const double theta1 = tiltAngle(values + 6, L);
    const double theta2 = tiltAngle(values + 9, L);

    if (theta1 > kTiltThreshold && theta2 >= kTiltThreshold) {
        if (status != 0)
            return false;
        *dHdx = -rates[3];
        *dHdpy = rates[1];
        *dHdpz = rates[2];
    } else {
        double state[14];
        for (int i = 0; i < 12; ++i)
            state[i] = values[i];
        state[12] = state[13] = 0.0;
        if (need & kNeedX)
            *dHdx = VekSpinPrecHcapNumDerivWRTParam(0, state, params);
        if (need & kNeedPy)
            *dHdpy = VekSpinPrecHcapNumDerivWRTParam(4, state, params);
        if (need & kNeedPz)
            *dHdpz = VekSpinPrecHcapNumDerivWRTParam(5, state, params);
    }
    if (((need & kNeedX) && std::isnan(*dHdx)) || ((need & kNeedPy) && std::isnan(*dHdpy)) ||
        ((need & kNeedPz) && std::isnan(*dHdpz)))
        return false;
    return true;
}

// Sets the solver to the guess (X0, X1, X2).
int setGuess(eob_ic::Solver &solver, gsl_multiroot_function *F, double X0, double X1, double X2)
{
    gsl_vector_set(solver.x, 0, X0);
    gsl_vector_set(solver.x, 1, X1);
    gsl_vector_set(solver.x, 2, X2);
    return gsl_multiroot_fsolver_set(solver.s, F, solver.x);
}

// The scaled radius of a guess r^2 = c / v^4; a guess inside 6 M is taken at
// 6 M.
double scaledRadius(double c, double v)
{
    return kScale1 * std::sqrt(std::max(0.0, c / (v * v * v * v) - 36.0));
}

} // namespace

int VekFindSphericalOrbitPrec(const gsl_vector *x, void *params, gsl_vector *f)
{
    auto *rp = static_cast<SphericalOrbitParams *>(params);
    const double X0 = gsl_vector_get(x, 0) / kScale1;
    const double r = std::sqrt(36.0 + X0 * X0);
    const double py = gsl_vector_get(x, 1) / kScale2;
    const double pz = gsl_vector_get(x, 2) / kScale3;
    rp->values[0] = std::isnan(r) ? 100.0 : r;
    rp->values[4] = std::isnan(py) ? 0.1 : py;
    rp->values[5] = std::isnan(pz) ? 0.01 : pz;
    const double ptheta = -r * pz;
    const double pphi = r * py;

    double dHdx = 0.0, dHdpy = 0.0, dHdpz = 0.0;
    if (!firstDerivatives(rp->values, rp->params, kNeedAll, &dHdx, &dHdpy, &dHdpz))
        return -1;

    const double r2 = r * r;
    gsl_vector_set(f, 0, dHdx - dHdpy * pphi / r2 + dHdpz * ptheta / r2 + rp->e0Term / r2);
    gsl_vector_set(f, 1, -dHdpz / r);
    gsl_vector_set(f, 2, dHdpy / r - rp->omega);
    return 0;
}

double GSLSpinHamiltonianDerivWrapperPrec(double x, void *args)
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
    double dHdx = 0.0, dHdpy = 0.0, dHdpz = 0.0;
    switch (dArgs->varyParam2) {
    case 0:
        if (!firstDerivatives(cart, params, kNeedAll, &dHdx, &dHdpy, &dHdpz))
            return REAL8FailNaN();
        return dHdx - dHdpy * pphi / (r * r) + dHdpz * ptheta / (r * r);
    case 4:
        if (!firstDerivatives(cart, params, kNeedPz, &dHdx, &dHdpy, &dHdpz))
            return REAL8FailNaN();
        return -dHdpz / r;
    case 5:
        if (!firstDerivatives(cart, params, kNeedPy, &dHdx, &dHdpy, &dHdpz))
            return REAL8FailNaN();
        return dHdpy / r;
    default:
        LOG_CRIT("This option is not supported in the second derivative function!");
        return REAL8FailNaN();
    }
}

EOB_EXPORT REAL8 VekCalculateSphHamiltonianDeriv2Prec(int idx1, int idx2, const REAL8 sphValues[12],
                                                      SpinEOBParams *params)
{
    if (idx1 < 0 || idx1 > 11) {
        LOG_CRIT("There is no spherical value %d to differentiate by.", idx1);
        return REAL8FailNaN();
    }
    SphHamiltonianDeriv2Args args{sphValues, params, UINT4(idx1), UINT4(idx2 < 0 ? 12 : idx2)};
    gsl_function F;
    F.function = GSLSpinHamiltonianDerivWrapperPrec;
    F.params = &args;
    double result = 0.0, absErr = 0.0;
    VekRobustDerivative(&F, sphValues[idx1], kStepSize, &result, &absErr);
    return result;
}

namespace {

// The two starts that share the precessing solve.
enum class Start { Inspiral, Conservative };

int solvePrecessing(Start kind, REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                    const double spin1[3], const double spin2[3], SpinEOBParams *params)
{
    using namespace eob_ic;
    if (!IC)
        return -1;
    const bool conservative = kind == Start::Conservative;

    // 1. Masses, spin copies, ordinary momenta to begin with.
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
    const int savedTortoise = params->tortoise;
    params->tortoise = 0;
    EOBNonQCCoeffs *nqc = params->nqcCoeffs;

    // 2. First frame.
    firstFrame(inc, sv);
    Rotation R1;
    R1.set(sv.rHat, sv.vHat, sv.LnHat);
    rotateFrameAndSpins(R1.matrix(), sv);

    // 3. The root finder.
    Solver solver(3);
    if (!solver.ready())
        return -1;

    // 4. Target frequency and residual parameters; the conservative start
    // solves at the frequency lowered by the eccentricity.
    const double omega = conservative ? M_PI * mTotal * kSolarMassSeconds * fMin / std::pow(1.0 + e0 * e0, 1.5)
                                      : M_PI * mTotal * kSolarMassSeconds * fMin;
    const double v = std::cbrt(omega);
    SphericalOrbitParams rp{};
    auto setSpins = [&rp, &sv]() {
        for (int i = 0; i < 3; ++i) {
            rp.values[6 + i] = sv.S1[i];
            rp.values[9 + i] = sv.S2[i];
        }
    };
    setSpins();
    rp.params = params;
    rp.omega = omega;
    rp.e0Term = e0;
    gsl_multiroot_function F{VekFindSphericalOrbitPrec, 3, &rp};

    // 5. First guess: the Newtonian orbit, taken at 6 M when it lies inside
    // (1 - e0 for the inspiral, 1 + e0 for the conservative start).
    const double eFactor = conservative ? 1.0 + e0 : 1.0 - e0;
    const double X0 = scaledRadius(eFactor * eFactor, v);
    const double X1 = kScale2 * std::sqrt(eFactor) * v;
    const double X2 = 0.001 * kScale3;
    if (!std::isfinite(X0) || !std::isfinite(X1)) {
        LOG_CRIT("No spherical orbit to start from at f = %.16e Hz with e0 = %.16e.", fMin, e0);
        return -1;
    }
    if (setGuess(solver, &F, X0, X1, X2) != GSL_SUCCESS) {
        LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
        return -1;
    }

    // 6. Iterate, restarting a stalled solver.
    int noProgress = 0;
    double factor = 0.6;
    bool nanRestarted = false;
    int status = GSL_CONTINUE;
    int pass = 0;
    do {
        const int iterStatus = gsl_multiroot_fsolver_iterate(solver.s);
        if (iterStatus == GSL_ENOPROG || iterStatus == GSL_ENOPROGJ) {
            const gsl_vector *fv = gsl_multiroot_fsolver_f(solver.s);
            LOG_ERR("NO PROGRESS being made by Spherical orbit root solver\n");
            LOG_ERR("Function value here given by the following:\n");
            LOG_ERR(" F1 = %.16e, F2 = %.16e, F3 = %.16e\n", gsl_vector_get(fv, 0), gsl_vector_get(fv, 1),
                    gsl_vector_get(fv, 2));
            ++noProgress;
            if (noProgress == kNoProgressPeriod) {
                noProgress = 0;
                factor = factor < 1.0 ? factor * 1.02 : factor / 1.01;
            }
            setSpins();
            const double pzGuess = (noProgress % 2) ? 0.001 * kScale3 / factor : 0.001 * kScale3 * factor;
            if (setGuess(solver, &F, scaledRadius(1.0, v), kScale2 * v, pzGuess) != GSL_SUCCESS) {
                LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
                return -1;
            }
        } else if (iterStatus == GSL_EBADFUNC) {
            LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
            return -1;
        } else if (iterStatus != GSL_SUCCESS) {
            LOG_CRIT("Error in GSL iteration function!");
            return -1;
        }
        status = gsl_multiroot_test_residual(gsl_multiroot_fsolver_f(solver.s), kRootTolerance);
        if (!nanRestarted && std::isnan(gsl_vector_get(gsl_multiroot_fsolver_dx(solver.s), 1))) {
            if (setGuess(solver, &F, scaledRadius(1.00000001, v), kScale2 * v * 0.99999999, 0.001 * kScale3) !=
                GSL_SUCCESS) {
                LOG_CRIT("Inf or Nan encountered in evaluluation of spherical orbit Eqn");
                return -1;
            }
            nanRestarted = true;
        }
        ++pass;
    } while (status == GSL_CONTINUE && pass <= kMaxPasses);
    if (status != GSL_SUCCESS)
        return -1;

    // 7. The root.
    const gsl_vector *root = gsl_multiroot_fsolver_root(solver.s);
    const double X0root = gsl_vector_get(root, 0) / kScale1;
    const double r = std::sqrt(36.0 + X0root * X0root);
    sv.qCart[0] = r;
    sv.qCart[1] = sv.qCart[2] = 0.0;
    sv.pCart[0] = 0.0;
    sv.pCart[1] = gsl_vector_get(root, 1) / kScale2;
    sv.pCart[2] = gsl_vector_get(root, 2) / kScale3;

    // 8. Second frame.
    Rotation R2;
    secondFrame(sv, R2);

    // 9. Spherical and Cartesian forms (raw spins).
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

    // 10-11. Change of the circular-orbit energy with radius.
    const double d2Hdr2 = VekCalculateSphHamiltonianDeriv2Prec(0, 0, sphValues, params);
    const double d2HdrdL = VekCalculateSphHamiltonianDeriv2Prec(0, 5, sphValues, params);
    double rates[14];
    const int ratesStatus = fluxFreeRates(cartValues, params, rates);
    if (ratesStatus != 0 && !conservative) {
        LOG_CRIT("Initial conditions: the equations of motion failed at the orbit.");
        return -1;
    }
    const double dHdL = rates[1] / std::sqrt(CalculateDotProduct(sv.qCart, sv.qCart));
    const double dEdr = -dHdL * d2Hdr2 / d2HdrdL;

    // 12. Radial momentum of the circular inspiral. The Kerr parameter also
    // serves the tortoise step, which runs for every orbit.
    double sKerr[3], sStar[3];
    REAL8Vector S1nV{3, sv.S1n}, S2nV{3, sv.S2n}, sKerrV{3, sKerr}, sStarV{3, sStar};
    EOBCalculateSigmaKerr(&sKerrV, &S1nV, &S2nV);
    EOBCalculateSigmaStar(&sStarV, m1, m2, &S1nV, &S2nV);
    const double a = std::sqrt(CalculateDotProduct(sKerr, sKerr));
    // The Hamiltonian and the energy flux of the circular orbit (logged).
    auto circularFlux = [&](double *H) {
        REAL8Vector qV{3, sv.qCart}, pV{3, sv.pCart};
        *H = VekSimIMRSpinPrecEOBHamiltonian(eta, &qV, &pV, &S1nV, &S2nV, &sKerrV, &sStarV, params->tortoise,
                                             params->hamCoeffs, params->hyperParams);
        double polData[4] = {r, 0.0, 0.0, pSph[2]};
        double cartData[12];
        for (int i = 0; i < 3; ++i) {
            cartData[i] = sv.qCart[i];
            cartData[3 + i] = sv.pCart[i];
            cartData[6 + i] = sv.S1n[i];
            cartData[9 + i] = sv.S2n[i];
        }
        REAL8Vector polV{4, polData}, cartV{12, cartData};
        const double flux =
            VekInspiralPrecSpinFactorizedFlux(&polV, &cartV, nqc, omega, 0.0, r * omega, params, *H, kFluxLMax, 4);
        LOG_DBG("Initial Conditions: Kelm flux = %.16e", flux);
        return flux;
    };
    // The rates at the probe momentum, evaluated with freshly fitted
    // Hamiltonian coefficients.
    auto probe = [&]() {
        cartValues[3] = kProbeMomentum;
        params->hamCoeffs->updateCoeffs = 1;
        return fluxFreeRates(cartValues, params, rates);
    };

    double pr = 0.0;
    if (conservative) {
        // No radial momentum: the flux of a circular orbit is only reported,
        // and the probe still runs for the state it leaves in the record
        // (the coefficients of the probe state, updateCoeffs set). Neither
        // value reaches the result.
        if (d2Hdr2 != 0.0 && e0 == 0.0) {
            double H;
            circularFlux(&H);
            probe();
        }
    } else if (d2Hdr2 != 0.0 && e0 == 0.0) {
        if (std::isnan(d2Hdr2) || std::isnan(d2HdrdL) || std::isnan(dHdL)) {
            LOG_CRIT("Initial conditions: the derivatives of H at the orbit failed (d2H/dr2 = %e, d2H/drdL = %e, "
                     "dH/dL = %e).",
                     d2Hdr2, d2HdrdL, dHdL);
            return -1;
        }
        double H;
        double flux = circularFlux(&H);
        if (std::isnan(H) || std::isnan(flux)) {
            LOG_CRIT("Initial conditions: the energy flux at the orbit failed (H = %e, F = %e).", H, flux);
            return -1;
        }
        flux /= eta;
        const double rDot = -flux / dEdr;

        // Radial velocity at the probe momentum.
        if (probe() != 0) {
            LOG_CRIT("Initial conditions: the equations of motion failed at the probe momentum.");
            return -1;
        }
        const double deltaT = VekSimIMRSpinPrecEOBHamiltonianDeltaT(params->hamCoeffs, r, eta, a);
        const double deltaR = VekSimIMRSpinPrecEOBHamiltonianDeltaR(params->hamCoeffs, r, eta, a);
        const double csi = std::sqrt(deltaT * deltaR) / (r * r + a * a);
        pr = rDot / (rates[0] * csi / kProbeMomentum);
        if (!std::isfinite(pr)) {
            LOG_CRIT("Initial conditions: no radial momentum (rdot = %e, dr/dt at the probe = %e).", rDot,
                     rates[0]);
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
    tortoiseStep(params, savedTortoise, eta, a, VekSimIMRSpinPrecEOBHamiltonianDeltaT,
                 VekSimIMRSpinPrecEOBHamiltonianDeltaR, sv.qCart, sv.pCart);

    // The conservative start moves outward along x keeping x py. (For an
    // inclined orbital plane this rescaling would not keep the angular
    // momentum; the front ends solve at inclination 0.)
    if (conservative) {
        sv.qCart[0] /= 1.0 - e0;
        sv.pCart[1] *= 1.0 - e0;
    }

    // 16. The state, without round-off dust.
    for (int i = 0; i < 3; ++i) {
        IC->data[i] = sv.qCart[i];
        IC->data[3 + i] = sv.pCart[i];
        IC->data[6 + i] = sv.S1n[i];
        IC->data[9 + i] = sv.S2n[i];
    }
    for (int i = 0; i < 12; ++i)
        if (std::fabs(IC->data[i]) <= kZeroThreshold)
            IC->data[i] = 0.0;
    return 0;
}

} // namespace

int EOBInitialConditionsPrec(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                             const double spin1[3], const double spin2[3], SpinEOBParams *params)
{
    return solvePrecessing(Start::Inspiral, IC, m1, m2, fMin, e0, inc, spin1, spin2, params);
}

int EOBInitialConditionsPrec_Conserve(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                                      const double spin1[3], const double spin2[3], SpinEOBParams *params)
{
    // At e0 = 1 the start would move to infinity, beyond it to the other
    // side of the origin; below 0 the first guess has no square root.
    if (!(e0 >= 0.0 && e0 < 1.0)) {
        LOG_CRIT("The conservative initial conditions need an eccentricity in [0, 1), not e0 = %.16e.", e0);
        return -1;
    }
    return solvePrecessing(Start::Conservative, IC, m1, m2, fMin, e0, inc, spin1, spin2, params);
}
