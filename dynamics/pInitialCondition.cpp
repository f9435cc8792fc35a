// Front end of the initial conditions, the 3-vector and rotation routines of
// the two-frame scheme, and the robust central difference of the second
// derivatives.
#include "pInitialConditionInternal.h"

#include "../waveform/pFactorizedWaveform.h"
#include "failValue.h"
#include "logMacros.h"
#include "myLog.h"
#include "myUtils.h"
#include "pSpinEOBParams.h"
#include "pUtils.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_deriv.h>
#include <gsl/gsl_errno.h>

#include <cmath>

namespace {

// A null matrix also counts as not 3 x 3, so both rotation routines return -1 for it before they
// touch any element.
bool isSquare3(const gsl_matrix *m)
{
    return m && m->size1 == 3 && m->size2 == 3;
}

} // namespace

// ---------------------------------------------------------------------------
// 3-vectors and rotations.

EOB_EXPORT REAL8 CalculateCrossProduct(INT4 i, const REAL8 a[3], const REAL8 b[3])
{
    // The indices run cyclically: i = 0 gives a[1] b[2] - a[2] b[1], and i = 2 gives a[0] b[1] -
    // a[1] b[0]. Callers fill a result one component at a time, so the destination must not be a
    // or b, or later components would read overwritten values.
    return a[(i + 1) % 3] * b[(i + 2) % 3] - a[(i + 2) % 3] * b[(i + 1) % 3];
}

// A zero vector divides 0 by 0, which turns every component into NaN while the return value is
// still 0.
EOB_EXPORT int NormalizeVector(REAL8 v[3])
{
    const double norm = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        v[i] /= norm;
    return 0;
}

EOB_EXPORT REAL8 CalculateDotProduct(const REAL8 a[3], const REAL8 b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

EOB_EXPORT int CalculateRotationMatrix(gsl_matrix *rotMatrix, gsl_matrix *rotInverse, const REAL8 r[3],
                                       const REAL8 v[3], const REAL8 L[3])
{
    // Anything but two 3 x 3 matrices would make the library's range check
    // call its error handler.
    if (!isSquare3(rotMatrix) || !isSquare3(rotInverse))
        return -1;
    for (size_t j = 0; j < 3; ++j) {
        // With the axes as rows, multiplying a vector by rotMatrix gives its components along r, v
        // and L. For orthonormal axes r itself becomes (1, 0, 0) and L becomes (0, 0, 1).
        gsl_matrix_set(rotMatrix, 0, j, r[j]);
        gsl_matrix_set(rotMatrix, 1, j, v[j]);
        gsl_matrix_set(rotMatrix, 2, j, L[j]);
    }
    gsl_matrix_transpose_memcpy(rotInverse, rotMatrix);
    return 0;
}

EOB_EXPORT int ApplyRotationMatrix(const gsl_matrix *rotMatrix, REAL8 a[3])
{
    if (!isSquare3(rotMatrix))
        return -1;
    // The matrix product may not write over its own input, so the result is built in b and then
    // copied back. A refused matrix leaves a unchanged.
    double b[3] = {0.0, 0.0, 0.0};
    gsl_vector_const_view aView = gsl_vector_const_view_array(a, 3);
    gsl_vector_view bView = gsl_vector_view_array(b, 3);
    gsl_blas_dgemv(CblasNoTrans, 1.0, rotMatrix, &aView.vector, 0.0, &bView.vector);
    for (int i = 0; i < 3; ++i)
        a[i] = b[i];
    return 0;
}

namespace eob_ic {

// Starts as the identity. Both matrix views point into this object's own arrays, so a member-wise
// copy would still refer to the arrays of the object it was copied from.
Rotation::Rotation()
    : mData_{1, 0, 0, 0, 1, 0, 0, 0, 1}, invData_{1, 0, 0, 0, 1, 0, 0, 0, 1},
      m_(gsl_matrix_view_array(mData_, 3, 3)), inv_(gsl_matrix_view_array(invData_, 3, 3))
{
}

void Rotation::set(const double r[3], const double v[3], const double L[3])
{
    CalculateRotationMatrix(&m_.matrix, &inv_.matrix, r, v, L);
}

Solver::Solver(std::size_t n)
    : s(gsl_multiroot_fsolver_alloc(gsl_multiroot_fsolver_hybrids, n)), x(gsl_vector_alloc(n))
{
}

// Each allocation is tested separately because one can succeed when the other returned null.
Solver::~Solver()
{
    if (s)
        gsl_multiroot_fsolver_free(s);
    if (x)
        gsl_vector_free(x);
}

// Runs the root finder from the guess in solver.x until the sum of the absolute residuals is below
// tolerance. Returns GSL_SUCCESS at a root, -1 when the finder cannot be set up or take a step,
// and GSL_CONTINUE when the passes run out, so callers must compare with GSL_SUCCESS and not just
// test for -1.
int iterateToResidual(Solver &solver, gsl_multiroot_function *F, double tolerance, int maxPasses)
{
    // Setting the solver already evaluates F at the guess.
    if (gsl_multiroot_fsolver_set(solver.s, F, solver.x) != GSL_SUCCESS) {
        print_warning("Error in GSL iteration function!\n");
        return -1;
    }
    int status = GSL_CONTINUE;
    int passes = 0;
    do {
        if (gsl_multiroot_fsolver_iterate(solver.s) != GSL_SUCCESS) {
            print_warning("Error in GSL iteration function!\n");
            return -1;
        }
        status = gsl_multiroot_test_residual(gsl_multiroot_fsolver_f(solver.s), tolerance);
        // The count is raised before the test, so maxPasses = 100 allows 101 passes.
        ++passes;
    } while (status == GSL_CONTINUE && passes <= maxPasses);
    return status;
}

void firstFrame(double inc, SolveVectors &v)
{
    v.LnHat[0] = std::sin(inc);
    v.LnHat[1] = 0.0;
    v.LnHat[2] = std::cos(inc);
    // Near zero inclination the formula below would divide by a vanishing sine, so the x axis is
    // taken directly. With inc = 0 the frame is x, y, z and its rotation is the identity.
    if (std::cos(inc) > 0.9999) {
        v.rHat[0] = 1.0;
        v.rHat[1] = 0.0;
        v.rHat[2] = 0.0;
    } else {
        // This angle makes rHat perpendicular to LnHat within the x-z plane. For inc = 60 degrees
        // theta1 is -30 degrees, so rHat = (-0.5, 0, 0.866), LnHat = (0.866, 0, 0.5) and their dot
        // product is 0.
        const double theta1 = std::atan(-std::cos(inc) / std::sin(inc));
        v.rHat[0] = std::sin(theta1);
        v.rHat[1] = 0.0;
        v.rHat[2] = std::cos(theta1);
    }
    for (int i = 0; i < 3; ++i)
        v.vHat[i] = CalculateCrossProduct(i, v.LnHat, v.rHat);
    NormalizeVector(v.vHat);
}

// Turns the axes together with both copies of each spin, so that the raw and the mass-scaled spins
// keep the same direction. Position and momentum are left out because the first frame is applied
// before the orbit is solved.
void rotateFrameAndSpins(const gsl_matrix *R, SolveVectors &v)
{
    for (double *a : {v.rHat, v.vHat, v.LnHat, v.S1, v.S2, v.S1n, v.S2n})
        ApplyRotationMatrix(R, a);
}

void rotateAll(const gsl_matrix *R, SolveVectors &v)
{
    rotateFrameAndSpins(R, v);
    ApplyRotationMatrix(R, v.qCart);
    ApplyRotationMatrix(R, v.pCart);
}

// Builds axes along the solved position and momentum and turns everything into them. The momentum
// must have no radial part, since otherwise the rows are not orthogonal and the transpose kept in
// R2 is not the inverse. For example, q = (r, 0, 0) and p = (0, 0.3, 0.4) become (r, 0, 0) and (0,
// 0.5, 0). The caller needs R2 to turn back, undoing it before the first rotation.
void secondFrame(SolveVectors &v, Rotation &R2)
{
    double rHat2[3], vHat2[3], LnHat2[3];
    // Copies are normalised, because v.qCart and v.pCart must keep their lengths for the rotation
    // below.
    for (int i = 0; i < 3; ++i) {
        rHat2[i] = v.qCart[i];
        vHat2[i] = v.pCart[i];
    }
    NormalizeVector(rHat2);
    NormalizeVector(vHat2);
    for (int i = 0; i < 3; ++i)
        LnHat2[i] = CalculateCrossProduct(i, rHat2, vHat2);
    NormalizeVector(LnHat2);
    R2.set(rHat2, vHat2, LnHat2);
    rotateAll(R2.matrix(), v);
}

void tortoiseStep(SpinEOBParams *params, int savedTortoise, double eta, double a, DeltaFunction deltaT,
                  DeltaFunction deltaR, double qCart[3], double pCart[3])
{
    // With a zero flag the momentum stays ordinary.
    if (!savedTortoise)
        return;
    const double r = std::sqrt(CalculateDotProduct(qCart, qCart));
    const double dR = deltaR(params->hamCoeffs, r, eta, a);
    const double dT = deltaT(params->hamCoeffs, r, eta, a);
    const double csi = std::sqrt(dT * dR) / (r * r + a * a);
    const double prT = CalculateDotProduct(qCart, pCart) / r;
    // Puts back the flag that the solve had cleared to work with ordinary momenta.
    params->tortoise = savedTortoise;
    // Only the part along the separation changes: it is multiplied by csi, and the transverse part
    // stays. With prT = -0.01 and csi = 0.8 the radial momentum becomes -0.008.
    for (int i = 0; i < 3; ++i)
        pCart[i] += qCart[i] * prT * (csi - 1.0) / r;
}

} // namespace eob_ic

// ---------------------------------------------------------------------------
// Robust central difference.

EOB_EXPORT int VekRobustDerivative(const gsl_function *F, REAL8 x, REAL8 h, REAL8 *result, REAL8 *absErr)
{
    if (!F || !F->function || !result || !absErr)
        return -1;
    gsl_deriv_central(F, x, h, result, absErr);
    // A NaN value or error fails this comparison and skips the retries; a NaN value is then caught
    // by the check at the end. A value of exactly 0 with a nonzero error is retried.
    if (std::fabs(*absErr) > 0.01 * std::fabs(*result)) {
        bool accepted = false;
        for (int i = 1; i <= 10 && !accepted; ++i) {
            LOG_WARN("Warning: second derivative computation went wrong. Trying again");
            double r1 = 0.0, e1 = 0.0, r2 = 0.0, e2 = 0.0;
            // Each try takes one wider and one narrower step. With h = 0.003 the first try uses
            // 0.006 and 0.0015, the tenth 0.06 and 0.00015.
            gsl_deriv_central(F, x, 2.0 * i * h, &r1, &e1);
            gsl_deriv_central(F, x, h / (2.0 * i), &r2, &e2);
            // The estimate with the smaller relative error wins, provided that error is below 1%.
            // Both comparisons are strict, so equal or NaN ratios accept neither and the next pair
            // of steps is tried.
            if (std::fabs(e2) / std::fabs(r2) > std::fabs(e1) / std::fabs(r1) && std::fabs(e1) < 0.01 * std::fabs(r1)) {
                *result = r1;
                *absErr = e1;
                accepted = true;
            } else if (std::fabs(e1) / std::fabs(r1) > std::fabs(e2) / std::fabs(r2) &&
                       std::fabs(e2) < 0.01 * std::fabs(r2)) {
                *result = r2;
                *absErr = e2;
                accepted = true;
            }
        }
        if (!accepted)
            LOG_CRIT("The computation of the second derivative of H in initial data has failed!");
    }
    // A function that failed somewhere in the stencil leaves a NaN: there is
    // no derivative to hand on.
    if (std::isnan(*result)) {
        LOG_CRIT("The derivative at %.16e is not a number.", x);
        *result = REAL8FailNaN();
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Front ends.

namespace {

// Explicit means IC is already filled and the front end returns 0 without a solve; Solve means IC
// is zeroed and fMin is set.
enum class Prepared { Failed, Explicit, Solve };

// The steps both front ends share before a solve: the argument checks, the
// cleared state, fMin in Hz, and the explicit start from the host's
// settings (r0 > 0 and pphi0 > 0), which is taken as it is.
Prepared prepareStart(REAL8Vector *IC, REAL8 MfMin, REAL8 e0, SpinEOBParams *params, double *fMin)
{
    if (!params)
        return Prepared::Failed;
    // The solves write twelve entries.
    if (!IC || !IC->data || IC->length < 12) {
        LOG_CRIT("The initial-condition vector must hold at least 12 entries.");
        return Prepared::Failed;
    }
    // The negated comparison also refuses a NaN frequency.
    if (!(MfMin > 0.0) || !std::isfinite(MfMin) || !std::isfinite(e0)) {
        LOG_CRIT("Cannot start at M f = %.16e with e0 = %.16e.", MfMin, e0);
        return Prepared::Failed;
    }

    for (UINT4 i = 0; i < IC->length; ++i)
        IC->data[i] = 0.0;
    // The solve multiplies by the same mass again. MfMin = 0.01 with e0 = 0 gives omega = 0.0314
    // there, v = 0.316 and a first guess of r = 1 / v^2, about 10.
    const double mTotal = params->m1 + params->m2;
    *fMin = MfMin / (mTotal * eob_ic::kSolarMassSeconds);

    const HyperParams *hp = params->hyperParams;
    // Both values must be positive; one alone still leads to a solve.
    if (hp && hp->r0 > 0.0 && hp->pphi0 > 0.0) {
        double ptheta = 0.0;
        if (hp->ptheta0 > 0.0) {
            params->alignedSpins = 1;
            ptheta = hp->ptheta0;
        }
        const double qSph[3] = {hp->r0, 0.0, 0.0};
        const double pSph[3] = {hp->pr0, ptheta, hp->pphi0};
        double qCart[3], pCart[3];
        SphericalToCartesian(qCart, pCart, qSph, pSph);
        for (int i = 0; i < 3; ++i) {
            IC->data[i] = qCart[i];
            IC->data[3 + i] = pCart[i];
            // The record's spins are already in the state's units of M^2, so they are copied
            // unscaled, unlike those handed to a solve.
            IC->data[6 + i] = params->s1Vec->data[i];
            IC->data[9 + i] = params->s2Vec->data[i];
        }
        return Prepared::Explicit;
    }
    return Prepared::Solve;
}

// Spins handed to a solve (solar masses squared). Aligned spins: the
// factorized-waveform coefficients are filled for them first, and S_i =
// (0, 0, chi_iz m_i^2); false when the fill fails. Precessing spins: the
// record's spins times M^2.
bool spinSetUp(SpinEOBParams *params, double S1[3], double S2[3])
{
    const double m1 = params->m1, m2 = params->m2;
    if (params->alignedSpins) {
        const double chiS = SEOBCalculateChiS(params->chi1z, params->chi2z);
        const double chiA = SEOBCalculateChiA(params->chi1z, params->chi2z);
        const double tplspin = SEOBCalculatetplspin(m1, m2, params->eta, params->chi1z, params->chi2z);
        // This has to precede the aligned solve, whose circular branch evaluates the factorized
        // flux.
        if (VekSimIMREOBCalcSpinFacWaveformCoefficients(params->hCoeffs, params, tplspin, chiS, chiA) != 0)
            return false;
        S1[0] = S1[1] = S2[0] = S2[1] = 0.0;
        // For chi1z = 0.5, m1 = 30 and m2 = 20 this gives 450, which the solve divides by 50^2 to
        // get 0.18 in units of M^2. The precessing branch goes the other way, from 0.18 back to
        // 450.
        S1[2] = params->chi1z * m1 * m1;
        S2[2] = params->chi2z * m2 * m2;
        return true;
    }
    const double mTotal = m1 + m2;
    const double mT2 = mTotal * mTotal;
    for (int i = 0; i < 3; ++i) {
        S1[i] = params->s1Vec->data[i] * mT2;
        S2[i] = params->s2Vec->data[i] * mT2;
    }
    return true;
}

} // namespace

EOB_EXPORT int SEOBInitialConditions(REAL8Vector *IC, REAL8 MfMin, REAL8 e0, SpinEOBParams *params)
{
    LOG_INFOM("Set initial conditions");
    double fMin = 0.0;
    const Prepared prepared = prepareStart(IC, MfMin, e0, params, &fMin);
    if (prepared != Prepared::Solve)
        return prepared == Prepared::Explicit ? 0 : -1;

    double S1[3], S2[3];
    if (!spinSetUp(params, S1, S2))
        return -1;
    const int status = params->alignedSpins
                           ? EOBInitialConditions(IC, params->m1, params->m2, fMin, e0, 0.0, S1, S2, params)
                           : EOBInitialConditionsPrec(IC, params->m1, params->m2, fMin, e0, 0.0, S1, S2, params);
    // The aligned solve writes IC only as its last step, so its failure leaves the zeros set by
    // prepareStart.
    return status == -1 ? -1 : 0;
}

EOB_EXPORT int SEOBInitialConditions_Conserve(REAL8Vector *IC, REAL8 MfMin, REAL8 e0, SpinEOBParams *params)
{
    LOG_INFOM("Set conserved initial conditions");
    double fMin = 0.0;
    const Prepared prepared = prepareStart(IC, MfMin, e0, params, &fMin);
    if (prepared != Prepared::Solve)
        return prepared == Prepared::Explicit ? 0 : -1;

    const double conserveTime = get_ConserveTime();
    double S1[3], S2[3];
    if (!spinSetUp(params, S1, S2))
        return -1;

    // Only a negative conservative-run time asks for the dissipative start
    // (a NaN time takes the conservative one); a semi-latus rectum set by
    // the host asks for the orbit with those turning points.
    const double m1 = params->m1, m2 = params->m2;
    // All three choices are precessing solves. The alignedSpins flag matters here only for how
    // spinSetUp formed S1 and S2, and a time of exactly 0 counts as conservative.
    int status;
    if (conserveTime < 0.0)
        status = EOBInitialConditionsPrec(IC, m1, m2, fMin, e0, 0.0, S1, S2, params);
    else if (params->semiLatus > 0.0)
        status = EOBInitialConditionsPrec_epi(IC, m1, m2, params->semiLatus, e0, params->semiLatusAux, S1, S2, params);
    else
        status = EOBInitialConditionsPrec_Conserve(IC, m1, m2, fMin, e0, 0.0, S1, S2, params);
    return status == -1 ? -1 : 0;
}
