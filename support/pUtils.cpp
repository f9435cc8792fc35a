// 3-vector algebra, frames and Euler angles, spin combinations, searches in
// sampled vectors, phase-space conversions and small string helpers.
#include "pUtils.h"
#include "spinCombinations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

inline REAL8 &at(REAL8Array *R, int i, int j) { return R->data[3 * i + j]; }
inline REAL8 at(const REAL8Array *R, int i, int j) { return R->data[3 * i + j]; }

// ASCII-only case folding (A-Z to a-z), nothing else changes.
inline int foldCase(signed char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

} // namespace

/* ---------------------------------------------------------------------------
 * 3-vectors, rotations and frames
 * ------------------------------------------------------------------------- */

EOB_EXPORT REAL8 inner_product3d(const REAL8 a[3], const REAL8 b[3])
{
    REAL8 sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += a[i] * b[i];
    return sum;
}

EOB_EXPORT REAL8 *cross_product3d(const REAL8 a[3], const REAL8 b[3], REAL8 out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    return out;
}

// Right-handed rotation of v by `angle` about the axis k (Rodrigues formula).
// k x v and k.v are taken before any output is written, so out may be v.
EOB_EXPORT REAL8 *rotate_vector(const REAL8 v[3], const REAL8 k[3], REAL8 angle, REAL8 out[3])
{
    REAL8 kxv[3];
    cross_product3d(k, v, kxv);
    const REAL8 kdotv = inner_product3d(k, v);
    const REAL8 c = std::cos(angle);
    const REAL8 s = std::sin(angle);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] * c + kxv[i] * s + k[i] * kdotv * (1.0 - c);
    return out;
}

// The active rotation turning the fixed axes onto (e1, e2, e3): the basis
// vectors are the columns of R.
EOB_EXPORT INT4 RotationMatrixActiveFromBasisVectors(REAL8Array *R, const REAL8 e1[3], const REAL8 e2[3],
                                                    const REAL8 e3[3])
{
    for (int i = 0; i < 3; ++i) {
        at(R, i, 0) = e1[i];
        at(R, i, 1) = e2[i];
        at(R, i, 2) = e3[i];
    }
    return 0;
}

// z-y-z Euler angles of R = Rz(alpha) Ry(beta) Rz(gamma), read from the third
// column (cos a sin b, sin a sin b, cos b) and the third row
// (-sin b cos g, sin b sin g, cos b). A matrix built from nearly orthonormal
// vectors can carry R[2][2] a rounding step beyond +-1; it is clamped so that
// beta stays 0 or pi instead of becoming NaN.
EOB_EXPORT INT4 EulerAnglesZYZFromRotationMatrixActive(REAL8 *alpha, REAL8 *beta, REAL8 *gamma,
                                                      const REAL8Array *R)
{
    *alpha = std::atan2(at(R, 1, 2), at(R, 0, 2));
    *beta = std::acos(std::clamp(at(R, 2, 2), -1.0, 1.0));
    *gamma = std::atan2(at(R, 2, 1), -at(R, 2, 0));
    return 0;
}

// Equatorial spherical phase-space point (theta = pi/2, phi = 0) to Cartesian.
EOB_EXPORT INT4 SphericalToCartesian(REAL8 qCart[3], REAL8 pCart[3], const REAL8 qSph[3], const REAL8 pSph[3])
{
    const REAL8 r = qSph[0];
    const REAL8 pr = pSph[0], ptheta = pSph[1], pphi = pSph[2];
    qCart[0] = r;
    qCart[1] = 0.0;
    qCart[2] = 0.0;
    pCart[0] = pr;
    pCart[1] = pphi / r;
    pCart[2] = -ptheta / r;
    return 0;
}

// Cartesian point on the x axis to the equatorial spherical phase-space point.
EOB_EXPORT INT4 CartesianToSpherical(REAL8 qSph[3], REAL8 pSph[3], const REAL8 qCart[3], const REAL8 pCart[3])
{
    const REAL8 x = qCart[0];
    const REAL8 px = pCart[0], py = pCart[1], pz = pCart[2];
    qSph[0] = x;
    qSph[1] = M_PI / 2.0;
    qSph[2] = 0.0;
    pSph[0] = px;
    pSph[1] = -x * pz;
    pSph[2] = x * py;
    return 0;
}

/* ---------------------------------------------------------------------------
 * Spin combinations
 * ------------------------------------------------------------------------- */

EOB_EXPORT REAL8 SEOBCalculateChiS(REAL8 chi1, REAL8 chi2) { return (chi1 + chi2) / 2.0; }

EOB_EXPORT REAL8 SEOBCalculateChiA(REAL8 chi1, REAL8 chi2) { return (chi1 - chi2) / 2.0; }

// sigma* = (m2/m1) S1 + (m1/m2) S2, in the unit of the spins given.
EOB_EXPORT INT4 EOBCalculateSigmaStar(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                     const REAL8Vector *S2)
{
    eob::sigmaStarOf(m1, m2, S1->data, S2->data, out->data);
    return 0;
}

// sigmaKerr = S1 + S2, in the unit of the spins given.
EOB_EXPORT INT4 EOBCalculateSigmaKerr(REAL8Vector *out, const REAL8Vector *S1, const REAL8Vector *S2)
{
    eob::sigmaKerrOf(S1->data, S2->data, out->data);
    return 0;
}

// sigma* in units of M^2, from spins in units of the masses squared.
EOB_EXPORT INT4 VekSimIMRSpinEOBCalculateSigmaStar(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                                  const REAL8Vector *S2)
{
    const REAL8 totalMass2 = (m1 + m2) * (m1 + m2);
    for (int i = 0; i < 3; ++i)
        out->data[i] = ((m2 / m1) * S1->data[i] + (m1 / m2) * S2->data[i]) / totalMass2;
    return 0;
}

// sigmaKerr in units of M^2, from spins in units of the masses squared.
EOB_EXPORT INT4 VekSimIMRSpinEOBCalculateSigmaKerr(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                                  const REAL8Vector *S2)
{
    const REAL8 totalMass2 = (m1 + m2) * (m1 + m2);
    for (int i = 0; i < 3; ++i)
        out->data[i] = (S1->data[i] + S2->data[i]) / totalMass2;
    return 0;
}

/* ---------------------------------------------------------------------------
 * Sampled vectors and angles
 * ------------------------------------------------------------------------- */

// Index of the first largest element; later equal values and NaNs never win.
// An empty (or missing) vector has no element to read and gives 0.
EOB_EXPORT UINT4 argmax(const REAL8Vector *v)
{
    if (!v || v->length == 0 || !v->data)
        return 0;
    UINT4 best = 0;
    REAL8 bestValue = v->data[0];
    for (UINT4 i = 0; i < v->length; ++i) {
        if (v->data[i] > bestValue) {
            best = i;
            bestValue = v->data[i];
        }
    }
    return best;
}

// A new vector holding v[first] ... v[last - 1]; null when the range does not
// lie inside v or the vector cannot be created.
EOB_EXPORT REAL8Vector *get_slice(const REAL8Vector *v, UINT4 first, UINT4 last)
{
    if (!v || first > last || last > v->length || (last > first && !v->data))
        return nullptr;
    REAL8Vector *slice = CreateREAL8Vector(last - first);
    if (!slice)
        return nullptr;
    if (last > first)
        std::memcpy(slice->data, v->data + first, sizeof(REAL8) * (last - first));
    return slice;
}

// Index of the sample of an increasing vector closest to x; a tie goes to the
// lower index. An empty (or missing) vector gives 0 without being read.
EOB_EXPORT UINT4 FindClosestIndex(const REAL8Vector *v, REAL8 x)
{
    if (!v || v->length == 0 || !v->data)
        return 0;
    const UINT4 n = v->length;
    UINT4 i = 0;
    while (i < n - 1 && x >= v->data[i + 1])
        ++i;
    if (i < n - 1 && std::fabs(v->data[i] - x) > std::fabs(v->data[i + 1] - x))
        return i + 1;
    return i;
}

// Removes the 2 pi jumps of a sampled angle: a step below -pi adds a turn, a
// step above pi takes one away (a step of exactly pi is kept). Each input is
// read before its output is written, so out may be in.
EOB_EXPORT INT4 VekREAL8VectorUnwrapAngle(REAL8Vector *out, const REAL8Vector *in)
{
    if (!out || !in || !out->data || !in->data || in->length == 0 || in->length != out->length)
        return -1;
    REAL8 previous = in->data[0];
    out->data[0] = previous;
    INT4 turns = 0;
    for (UINT4 i = 1; i < in->length; ++i) {
        const REAL8 current = in->data[i];
        const REAL8 d = current - previous;
        if (d < -M_PI)
            ++turns;
        else if (d > M_PI)
            --turns;
        out->data[i] = current + 2.0 * M_PI * turns;
        previous = current;
    }
    return 0;
}

/* ---------------------------------------------------------------------------
 * Other
 * ------------------------------------------------------------------------- */

EOB_EXPORT COMPLEX16 CX16polar(REAL8 r, REAL8 theta) { return COMPLEX16(r * std::cos(theta), r * std::sin(theta)); }

// Compares at most n characters ignoring ASCII case; a null string reads as
// the empty string.
EOB_EXPORT int StringNCaseCompare(const char *a, const char *b, size_t n)
{
    int ca = 0, cb = 0;
    while (n-- > 0) {
        ca = a ? foldCase(static_cast<signed char>(*a)) : 0;
        cb = b ? foldCase(static_cast<signed char>(*b)) : 0;
        if (ca == 0 || ca != cb)
            return ca - cb;
        if (a)
            ++a;
        if (b)
            ++b;
    }
    return ca - cb;
}

// First case-insensitive occurrence of needle in haystack; the haystack itself
// for an empty needle, null when there is none (or there is no haystack).
EOB_EXPORT char *StringCaseSubstring(const char *haystack, const char *needle)
{
    if (!haystack)
        return nullptr;
    const size_t needleLength = needle ? std::strlen(needle) : 0;
    if (needleLength == 0)
        return const_cast<char *>(haystack);
    size_t rest = std::strlen(haystack);
    for (const char *p = haystack; rest >= needleLength; ++p, --rest)
        if (StringNCaseCompare(p, needle, needleLength) == 0)
            return const_cast<char *>(p);
    return nullptr;
}
