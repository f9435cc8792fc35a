// Frames at the peak of the orbital frequency: orbital-frame spins, total and
// orbital angular momentum, the J-frame and the inertial-to-J Euler angles.
#include "pCoreFrames.h"

#include "logMacros.h"
#include "myUtils.h"
#include "pUtils.h"

#include <cmath>

namespace {

// Entries of an interpolated dynamics sample.
constexpr UINT4 kPosition = 1;
// The offsets count from the start of the sample, where entry 0 comes before the position.
constexpr UINT4 kMomentum = 4;
constexpr UINT4 kSpin1 = 7;
constexpr UINT4 kSpin2 = 10;
constexpr UINT4 kVelocity = 15;
// The last entry read is 17, the third velocity component, so a sample needs 18 values.
constexpr UINT4 kSampleEntries = kVelocity + 3;

// Callers must rule out a null vector first, since its length is read here.
bool sampleUsable(const REAL8Vector *values)
{
    if (values->length < kSampleEntries || !values->data) {
        LOG_CRIT("the dynamics sample holds %u values, fewer than the %u needed.", values->length, kSampleEntries);
        return false;
    }
    return true;
}

// unitOrbitalMomentum takes the velocity for any nonzero flag, so other values have to be stopped
// here.
bool flagKnown(int flagZframe)
{
    if (flagZframe != 0 && flagZframe != 1) {
        LOG_CRIT("flagZframe not recognized.");
        return false;
    }
    return true;
}

double norm3(const double v[3]) { return std::sqrt(inner_product3d(v, v)); }

// L = x cross p (flagZframe 0) or x cross v (1), normalised.
void unitOrbitalMomentum(const double *values, int flagZframe, double Lhat[3])
{
    const double *x = values + kPosition;
    // Momentum and velocity need not be parallel, so the two flag values can give different axes
    // for the same sample.
    const double *w = values + (flagZframe == 0 ? kMomentum : kVelocity);
    cross_product3d(x, w, Lhat);
    const double n = norm3(Lhat);
    for (int k = 0; k < 3; ++k)
        Lhat[k] /= n;
}

// The caller owns the copy. A failed allocation comes back as null, which the public functions
// turn into a message and -1.
REAL8Vector *newVector3(const double v[3])
{
    REAL8Vector *out = CreateREAL8Vector(3);
    if (out)
        for (int k = 0; k < 3; ++k)
            out->data[k] = v[k];
    return out;
}

} // namespace

// Scales the spins to dimensionless form and projects them on the orbital triad. The vectors are
// allocated after all the arithmetic, so nothing needs releasing when an input is refused.
EOB_EXPORT INT4 SEOBLFrameVectors(REAL8Vector **chi1L, REAL8Vector **chi2L, const REAL8Vector *values, REAL8 m1,
                                 REAL8 m2, INT4 flagZframe)
{
    if (!chi1L || !chi2L || !values) {
        LOG_CRIT("Passed null pointers to SEOBLFrameVectors!");
        return -1;
    }
    if (!sampleUsable(values) || !flagKnown(flagZframe))
        return -1;

    const double *y = values->data;
    // Mass fractions, not masses, enter the scaling: masses 30 and 10 give mu1 = 0.75, and a spin
    // component of 0.45 becomes 0.45 / 0.5625 = 0.8.
    const double mu1 = m1 / (m1 + m2), mu2 = m2 / (m1 + m2);
    double chi1[3], chi2[3];
    for (int k = 0; k < 3; ++k) {
        chi1[k] = y[kSpin1 + k] / (mu1 * mu1);
        chi2[k] = y[kSpin2 + k] / (mu2 * mu2);
    }
    double Lhat[3], n[3], lambda[3];
    unitOrbitalMomentum(y, flagZframe, Lhat);
    const double r = norm3(y + kPosition);
    for (int k = 0; k < 3; ++k)
        n[k] = y[kPosition + k] / r;
    // Lhat comes from a cross product with x and is therefore orthogonal to n. lambda is then
    // already a unit vector and needs no normalisation.
    cross_product3d(Lhat, n, lambda);

    const double proj1[3] = {inner_product3d(chi1, n), inner_product3d(chi1, lambda), inner_product3d(chi1, Lhat)};
    const double proj2[3] = {inner_product3d(chi2, n), inner_product3d(chi2, lambda), inner_product3d(chi2, Lhat)};
    if (!(*chi1L = newVector3(proj1))) {
        LOG_CRIT("failed to allocate REAL8Vector S1.");
        return -1;
    }
    // The pair is delivered whole or not at all: the first vector is released and its output
    // cleared, so the caller keeps no dangling pointer.
    if (!(*chi2L = newVector3(proj2))) {
        DestroyREAL8Vector(*chi1L);
        *chi1L = nullptr;
        LOG_CRIT("failed to allocate REAL8Vector S2.");
        return -1;
    }
    return 0;
}

// The momentum is used here whatever flagZframe says, which is why the flag is not checked.
EOB_EXPORT INT4 SEOBJfromDynamics(REAL8Vector **J, const REAL8Vector *values, SpinEOBParams *params)
{
    if (!J || !values || !params) {
        LOG_CRIT("Some pointers passed to SEOBJfromDynamics were null");
        return -1;
    }
    if (!sampleUsable(values))
        return -1;
    const double *y = values->data;
    double L[3], Jv[3];
    cross_product3d(y + kPosition, y + kMomentum, L);
    // The orbital part is per reduced mass and needs eta to match the spins' units. For eta =
    // 0.25, L along z of 4 and spins of 0.1 and 0.05, J is 1 + 0.15 = 1.15.
    for (int k = 0; k < 3; ++k)
        Jv[k] = params->eta * L[k] + y[kSpin1 + k] + y[kSpin2 + k];
    if (!(*J = newVector3(Jv))) {
        LOG_CRIT("Vek Error failed to allocate REAL8Vector J");
        return -1;
    }
    return 0;
}

// Shares unitOrbitalMomentum with SEOBLFrameVectors, so both give the same axis for the same flag;
// here the flag comes from the run's parameters.
EOB_EXPORT INT4 SEOBLhatfromDynamics(REAL8Vector **Lhat, const REAL8Vector *values, SpinEOBParams *params)
{
    if (!Lhat || !values || !params || !params->hyperParams) {
        LOG_CRIT("Some pointers passed to SEOBLfromDynamics were null");
        return -1;
    }
    const int flagZframe = params->hyperParams->flagZframe;
    if (!sampleUsable(values) || !flagKnown(flagZframe))
        return -1;
    double L[3];
    unitOrbitalMomentum(values->data, flagZframe, L);
    if (!(*Lhat = newVector3(L))) {
        LOG_CRIT("Vek Error failed to allocate REAL8Vector L.");
        return -1;
    }
    return 0;
}

// Builds the triad in local arrays and copies it out at the end, so a refused J leaves the
// caller's vectors as they were.
EOB_EXPORT INT4 SEOBBuildJframeVectors(REAL8Vector *e1J, REAL8Vector *e2J, REAL8Vector *e3J, const REAL8Vector *J)
{
    if (!e1J || !e2J || !e3J || !J || !e1J->data || !e2J->data || !e3J->data || !J->data) {
        LOG_CRIT("at least one input pointer is NULL.");
        return -1;
    }
    if (e1J->length != 3 || e2J->length != 3 || e3J->length != 3 || J->length != 3) {
        LOG_CRIT("at least one input vector is not of length 3.");
        return -1;
    }
    // A zero (or NaN) J defines no axis: the triad would come out NaN.
    const double Jnorm = norm3(J->data);
    // The negated comparison also catches NaN, which fails every ordering test; isfinite adds
    // infinity.
    if (!(Jnorm > 0.0) || !std::isfinite(Jnorm)) {
        LOG_CRIT("the total angular momentum J = (%g, %g, %g) is zero or not finite; the J-frame is undefined.",
                 J->data[0], J->data[1], J->data[2]);
        return -1;
    }

    double e3[3], e1[3], e2[3];
    for (int k = 0; k < 3; ++k)
        e3[k] = J->data[k] / Jnorm;
    const double ex[3] = {1.0, 0.0, 0.0}, ey[3] = {0.0, 1.0, 0.0};
    const double cx = inner_product3d(e3, ex), cy = inner_product3d(e3, ey);
    // lambda measures how far e3J is from the x axis in either sense: 0 along plus or minus x, 1
    // when perpendicular.
    const double lambda = 1.0 - std::fabs(cx);
    // Rounding could carry |cx| past 1; stopping here also keeps the square root for sx below from
    // a negative argument.
    if (lambda < 0.0 || lambda > 1.0) {
        LOG_CRIT("Problem: lambda=1-|e3J.ex|=%g, should be in [0,1]", lambda);
        return -1;
    }

    // The projection of ex on the plane orthogonal to e3J, or of ey when e3J
    // is close to ex, blended in between; each scaled by sqrt(1 - c^2).
    double px[3], py[3];
    const double sx = std::sqrt(1.0 - cx * cx), sy = std::sqrt(1.0 - cy * cy);
    for (int k = 0; k < 3; ++k) {
        // For e3 = (0.6, 0, 0.8), cx = 0.6 and sx = 0.8, so px = (0.512, 0, -0.384), of length
        // 0.64. The final normalisation turns it into (0.8, 0, -0.6). The scale therefore matters
        // only as a weight in the blend.
        px[k] = (ex[k] - cx * e3[k]) * sx;
        py[k] = (ey[k] - cy * e3[k]) * sy;
    }
    // Near the x axis the projection of ex shrinks towards zero and its direction is lost, so ey
    // takes over there. Both limits themselves fall in the blend, where 1e-4 gives w = 1 and 1e-5
    // gives w = 0, so e1 joins its neighbours without a jump in direction.
    if (lambda > 1e-4) {
        for (int k = 0; k < 3; ++k)
            e1[k] = px[k];
    } else if (lambda < 1e-5) {
        for (int k = 0; k < 3; ++k)
            e1[k] = py[k];
    } else {
        const double w = (lambda - 1e-5) / 9e-5;
        for (int k = 0; k < 3; ++k)
            e1[k] = w * px[k] + (1.0 - w) * py[k];
        const double n1 = norm3(e1);
        for (int k = 0; k < 3; ++k)
            e1[k] /= n1;
    }
    // The order e3 cross e1 makes the triad right-handed: z cross x gives y.
    cross_product3d(e3, e1, e2);

    // e1 still carries the projection's scale in the unblended cases, and e2 inherits it from the
    // cross product, so both must be normalised before they are written.
    const double n1 = norm3(e1), n2 = norm3(e2), n3 = norm3(e3);
    for (int k = 0; k < 3; ++k) {
        e1J->data[k] = e1[k] / n1;
        e2J->data[k] = e2[k] / n2;
        e3J->data[k] = e3[k] / n3;
    }
    return 0;
}

// Takes the three vectors as an orthonormal triad, such as SEOBBuildJframeVectors makes, and does
// not test that. The matrix is a temporary, released before returning.
EOB_EXPORT INT4 SEOBEulerI2JFromJframeVectors(REAL8 *alphaI2J, REAL8 *betaI2J, REAL8 *gammaI2J,
                                             const REAL8Vector *e1J, const REAL8Vector *e2J,
                                             const REAL8Vector *e3J)
{
    if (!alphaI2J || !betaI2J || !gammaI2J || !e1J || !e2J || !e3J || !e1J->data || !e2J->data || !e3J->data ||
        e1J->length < 3 || e2J->length < 3 || e3J->length < 3) {
        LOG_CRIT("at least one input pointer is NULL or a J-frame vector is not of length 3.");
        return -1;
    }
    REAL8Array *R = CreateREAL8Array(2, 3, 3);
    if (!R) {
        LOG_CRIT("Allocating the rotation matrix failed!");
        return -1;
    }
    RotationMatrixActiveFromBasisVectors(R, e1J->data, e2J->data, e3J->data);
    EulerAnglesZYZFromRotationMatrixActive(alphaI2J, betaI2J, gammaI2J, R);
    DestroyREAL8Array(R);
    return 0;
}
