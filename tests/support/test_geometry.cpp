// 3-vector algebra, frames and z-y-z Euler angles, spin combinations,
// searches in sampled vectors, angle unwrapping and the string helpers.
#include <gtest/gtest.h>

#include "myUtils.h"
#include "pUtils.h"

#include <array>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<std::array<double, 3>, 3>;

// The entries of C are built up by addition. B acts first on a column vector and A second, so
// nested calls read from right to left.
Mat3 product(const Mat3 &A, const Mat3 &B)
{
    Mat3 C{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                C[i][j] += A[i][k] * B[k][j];
    return C;
}

Mat3 Rz(double a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }
Mat3 Ry(double b) { return {{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}}; }
// Applied to a vector, this turns by g about z, then by b about y, then by a about z. Its third
// column is (cos a sin b, sin a sin b, cos b) and its third row is (-sin b cos g, sin b sin g, cos
// b), so the tilt b alone fixes the corner entry.
Mat3 zyz(double a, double b, double g) { return product(Rz(a), product(Ry(b), Rz(g))); }

// A 3 x 3 array owned by the test.
struct Matrix {
    // Each Matrix owns one array. An implicit copy would share the pointer and destroy it twice,
    // so keep it as a named local.
    REAL8Array *R = CreateREAL8Array(2, 3, 3);
    ~Matrix() { DestroyREAL8Array(R); }
    // Row-major layout: R(0, 1) is data[1] and R(1, 0) is data[3].
    double &operator()(int i, int j) { return R->data[3 * i + j]; }
};

// Image of the fixed axis `axis` under Rz(a) Ry(b) Rz(g), obtained by turning
// it with three successive right-handed rotations about the fixed axes.
Vec3 rotatedAxis(int axis, double a, double b, double g)
{
    const REAL8 ez[3] = {0, 0, 1}, ey[3] = {0, 1, 0};
    Vec3 v{};
    v[axis] = 1.0;
    // The rightmost factor acts first, so g comes before b and a; swapping the order would build
    // Rz(g) Ry(b) Rz(a). Each call reads and writes v, which relies on rotate_vector working in
    // place.
    rotate_vector(v.data(), ez, g, v.data());
    rotate_vector(v.data(), ey, b, v.data());
    rotate_vector(v.data(), ez, a, v.data());
    return v;
}

} // namespace

TEST(Vectors, CrossProductIsRightHandedAndOrthogonal)
{
    const REAL8 x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    REAL8 z[3];
    // The function hands back its output pointer. The components can be compared exactly because
    // only products of 0 and 1 occur.
    EXPECT_EQ(cross_product3d(x, y, z), z);
    EXPECT_EQ(z[0], 0.0);
    EXPECT_EQ(z[1], 0.0);
    EXPECT_EQ(z[2], 1.0);

    const REAL8 a[3] = {0.3, -1.2, 2.5}, b[3] = {-0.7, 0.4, 1.1};
    REAL8 c[3];
    cross_product3d(a, b, c);
    EXPECT_NEAR(inner_product3d(a, c), 0.0, 1e-15);
    EXPECT_NEAR(inner_product3d(b, c), 0.0, 1e-15);
    // |a x b|^2 = |a|^2 |b|^2 - (a.b)^2
    const double ab = inner_product3d(a, b);
    // With the numbers above: 7.78 * 1.86 - 2.06^2 = 10.2272. Length and orthogonality leave the
    // sign of c open; the unit vectors above settle it.
    EXPECT_NEAR(inner_product3d(c, c), inner_product3d(a, a) * inner_product3d(b, b) - ab * ab, 1e-13);
}

TEST(Vectors, RotationAboutAnAxis)
{
    const REAL8 x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    REAL8 out[3];
    // A right-handed quarter turn about z takes x to +y. The tolerance is needed because cos(M_PI
    // / 2) is about 6e-17 in doubles, not zero.
    EXPECT_EQ(rotate_vector(x, z, M_PI / 2, out), out);
    EXPECT_NEAR(out[0], 0.0, 1e-16);
    EXPECT_NEAR(out[1], 1.0, 1e-16);
    EXPECT_NEAR(out[2], 0.0, 1e-16);

    // A generic rotation keeps the length and the component along the axis,
    // turns the perpendicular part by the angle, and may work in place.
    const double n = std::sqrt(0.04 + 0.25 + 0.49);
    // The axis has unit length, so the projections below need no division by |k|^2.
    const REAL8 k[3] = {0.2 / n, -0.5 / n, 0.7 / n};
    REAL8 v[3] = {1.3, 0.4, -0.8};
    // The rotation overwrites v, so the starting vector is kept for comparison.
    const REAL8 v0[3] = {v[0], v[1], v[2]};
    const double angle = 1.234;
    rotate_vector(v, k, angle, v);
    EXPECT_NEAR(inner_product3d(v, v), inner_product3d(v0, v0), 1e-14);
    EXPECT_NEAR(inner_product3d(v, k), inner_product3d(v0, k), 1e-14);
    REAL8 p0[3], p1[3];
    for (int i = 0; i < 3; ++i) {
        p0[i] = v0[i] - inner_product3d(v0, k) * k[i];
        p1[i] = v[i] - inner_product3d(v, k) * k[i];
    }
    // Both perpendicular parts have the same length, so their product over |p0|^2 is the cosine of
    // the turn. A cosine does not show the sense of rotation; the quarter turn above does.
    EXPECT_NEAR(inner_product3d(p0, p1) / inner_product3d(p0, p0), std::cos(angle), 1e-14);
}

TEST(EulerAngles, FrameOfGenericAnglesRoundTrips)
{
    // Only the first element names its type; the bare braces are converted to it. The angles stay
    // inside (-pi, pi) for a and g and (0, pi) for b, where the decomposition is unique.
    for (auto [a, b, g] : {std::tuple{0.3, 0.7, -1.1}, {-2.9, 2.8, 3.0}, {1.7, 0.05, -0.2}, {-0.4, 1.5707963, 2.2}}) {
        // The basis of the rotated frame, built by rotating the fixed axes.
        const Vec3 e1 = rotatedAxis(0, a, b, g), e2 = rotatedAxis(1, a, b, g), e3 = rotatedAxis(2, a, b, g);
        Matrix R;
        ASSERT_NE(R.R, nullptr);
        // The images of the fixed axes become the columns of the matrix, which is why it must
        // equal the product of the three rotations.
        EXPECT_EQ(RotationMatrixActiveFromBasisVectors(R.R, e1.data(), e2.data(), e3.data()), 0);
        const Mat3 expected = zyz(a, b, g);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(R(i, j), expected[i][j], 1e-15) << i << j;

        double alpha, beta, gamma;
        EXPECT_EQ(EulerAnglesZYZFromRotationMatrixActive(&alpha, &beta, &gamma, R.R), 0);
        // The angles get a looser bound than the matrix entries: at b = 0.05 a rounding error in
        // cos b grows by about 1 / sin b = 20 in b.
        EXPECT_NEAR(alpha, a, 1e-12);
        EXPECT_NEAR(beta, b, 1e-12);
        EXPECT_NEAR(gamma, g, 1e-12);
        const Mat3 rebuilt = zyz(alpha, beta, gamma);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(rebuilt[i][j], R(i, j), 1e-14) << a << " " << b << " " << g;
    }
}

TEST(EulerAngles, ZeroTiltLeavesTheSignsOfTheZeros)
{
    // Identity: atan2(+0, +0) = 0 and atan2(+0, -0) = pi.
    const REAL8 x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, mx[3] = {-1, 0, 0};
    Matrix R;
    double alpha, beta, gamma;
    RotationMatrixActiveFromBasisVectors(R.R, x, y, z);
    EulerAnglesZYZFromRotationMatrixActive(&alpha, &beta, &gamma, R.R);
    EXPECT_EQ(alpha, 0.0);
    EXPECT_EQ(beta, 0.0);
    EXPECT_EQ(gamma, M_PI);

    // A quarter turn about z is invisible to the third row and column.
    RotationMatrixActiveFromBasisVectors(R.R, y, mx, z);
    // The basis vectors are columns: the second one, mx, puts its -1 in row 0, column 1.
    EXPECT_EQ(R(0, 1), -1.0);
    EXPECT_EQ(R(1, 0), 1.0);
    EulerAnglesZYZFromRotationMatrixActive(&alpha, &beta, &gamma, R.R);
    EXPECT_EQ(alpha, 0.0);
    EXPECT_EQ(beta, 0.0);
    EXPECT_EQ(gamma, M_PI);
}

TEST(EulerAngles, CosineOfTiltOneRoundingStepBeyondUnityIsClamped)
{
    Matrix R;
    const REAL8 x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    // The two values lie just outside [-1, 1], where an arc cosine gives NaN. NaN equals nothing,
    // so the exact comparison below fails unless the cosine is clamped first.
    for (auto [zz, b] : {std::tuple{std::nextafter(1.0, 2.0), 0.0}, {std::nextafter(-1.0, -2.0), M_PI}}) {
        const REAL8 z[3] = {0, 0, zz};
        RotationMatrixActiveFromBasisVectors(R.R, x, y, z);
        double alpha, beta, gamma;
        EulerAnglesZYZFromRotationMatrixActive(&alpha, &beta, &gamma, R.R);
        EXPECT_EQ(beta, b) << zz;
    }
}

TEST(PhaseSpace, EquatorialRoundTripKeepsRadiusAndMomenta)
{
    // The input angles 0.3 and 2.1 do not survive: the point is placed on the x axis and comes
    // back with theta = pi/2 and phi = 0. Only the radius and the three momenta make the round
    // trip.
    const REAL8 qSph[3] = {12.5, 0.3, 2.1}, pSph[3] = {-0.02, 0.7, 4.1};
    REAL8 qCart[3], pCart[3], q[3], p[3];
    EXPECT_EQ(SphericalToCartesian(qCart, pCart, qSph, pSph), 0);
    EXPECT_EQ(qCart[1], 0.0);
    EXPECT_EQ(qCart[2], 0.0);
    // On the x axis theta-hat = -z and phi-hat = y, so x cross p = (0, ptheta, pphi).
    REAL8 L[3];
    cross_product3d(qCart, pCart, L);
    // With r = 12.5, x cross p is (0, -r pz, r py). So ptheta = 0.7 means pz = -0.056, and pphi =
    // 4.1 means py = 0.328.
    EXPECT_NEAR(L[1], pSph[1], 1e-15);
    EXPECT_NEAR(L[2], pSph[2], 1e-15);

    EXPECT_EQ(CartesianToSpherical(q, p, qCart, pCart), 0);
    EXPECT_EQ(q[0], qSph[0]);
    EXPECT_EQ(q[1], M_PI / 2);
    EXPECT_EQ(q[2], 0.0);
    // The bound is relative with a floor: for -0.02 the relative part is only 2e-17 and the floor
    // of 1e-16 dominates.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p[i], pSph[i], 1e-15 * std::fabs(pSph[i]) + 1e-16) << i;
}

TEST(Spins, CombinationsAndTheirUnits)
{
    EXPECT_DOUBLE_EQ(SEOBCalculateChiS(0.6, -0.2), 0.2);
    EXPECT_DOUBLE_EQ(SEOBCalculateChiA(0.6, -0.2), 0.4);

    REAL8 b1[3] = {0, 0, 1}, b2[3] = {0, 0, 1}, bo[3];
    // These vectors borrow stack arrays, so they must not be destroyed; results are read straight
    // from bo.
    REAL8Vector S1{3, b1}, S2{3, b2}, out{3, bo};
    EXPECT_EQ(EOBCalculateSigmaStar(&out, 2.0, 1.0, &S1, &S2), 0);
    EXPECT_EQ(bo[0], 0.0);
    // For unit spins the mass ratios 1/2 and 2 add up to 2.5, which is exact in binary.
    EXPECT_EQ(bo[2], 2.5);
    EXPECT_EQ(VekSimIMRSpinEOBCalculateSigmaStar(&out, 2.0, 1.0, &S1, &S2), 0);
    // This variant also divides by (m1 + m2)^2 = 9.
    EXPECT_NEAR(bo[2], 2.5 / 9.0, 1e-16);

    // Spins chi_i m_i^2 in solar masses become chi_i (m_i/M)^2 in units of M^2.
    const double m1 = 30.0, m2 = 10.0, M = m1 + m2;
    REAL8 c1[3] = {0.1 * m1 * m1, -0.3 * m1 * m1, 0.5 * m1 * m1}, c2[3] = {0.2 * m2 * m2, 0.0, -0.4 * m2 * m2};
    REAL8Vector T1{3, c1}, T2{3, c2};
    EXPECT_EQ(VekSimIMRSpinEOBCalculateSigmaKerr(&out, m1, m2, &T1, &T2), 0);
    // In numbers: (0.5 * 900 - 0.4 * 100) / 1600 = 410 / 1600 = 0.25625.
    EXPECT_NEAR(bo[2], 0.5 * (m1 / M) * (m1 / M) - 0.4 * (m2 / M) * (m2 / M), 1e-15);

    // Each component only reads the same component, so out may be an input.
    EXPECT_EQ(EOBCalculateSigmaKerr(&T1, &T1, &T2), 0);
    // This function takes no masses and gives the plain sum, here 90 + 20 = 110. It overwrites c1,
    // so it has to come after the checks that use T1 as input.
    EXPECT_EQ(c1[0], 0.1 * m1 * m1 + 0.2 * m2 * m2);
    EXPECT_EQ(c1[2], 0.5 * m1 * m1 - 0.4 * m2 * m2);
}

TEST(SampledVectors, FirstLargestElement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double a[] = {1, 3, 3, 2}, b[] = {nan, 5, 7}, c[] = {-4, nan, -1, -1};
    REAL8Vector va{4, a}, vb{3, b}, vc{4, c}, empty{0, nullptr};
    // The results fit a scan that moves on only for a strictly larger value: the first of equal
    // maxima wins, a leading NaN is never displaced, and a later NaN is passed over.
    EXPECT_EQ(argmax(&va), 1u);
    EXPECT_EQ(argmax(&vb), 0u);
    EXPECT_EQ(argmax(&vc), 2u);
    // An empty vector also gives 0, so the caller has to check the length before using the index.
    EXPECT_EQ(argmax(&empty), 0u);
}

TEST(SampledVectors, ClosestSample)
{
    double a[] = {0, 1, 2};
    REAL8Vector v{3, a};
    // A tie goes to the lower index (0.5 is equally far from 0 and 1), values outside the samples
    // go to the nearer end, and NaN gives 0.
    for (auto [x, i] : {std::tuple{0.5, 0u}, {0.51, 1u}, {-7.0, 0u}, {9.0, 2u}, {2.0, 2u}, {1.49, 1u},
                        {std::numeric_limits<double>::quiet_NaN(), 0u}})
        EXPECT_EQ(FindClosestIndex(&v, x), i) << x;
    double one[] = {4.0};
    REAL8Vector single{1, one}, empty{0, nullptr};
    EXPECT_EQ(FindClosestIndex(&single, -1e9), 0u);
    EXPECT_EQ(FindClosestIndex(&single, 1e9), 0u);
    EXPECT_EQ(FindClosestIndex(&empty, 1.0), 0u);
}

TEST(SampledVectors, SliceCopiesTheHalfOpenRange)
{
    double a[] = {10, 11, 12, 13, 14};
    REAL8Vector v{5, a};
    // The end index is excluded: 4 - 1 = 3 elements, 11 to 13. The caller owns the slice and
    // destroys it.
    REAL8Vector *s = get_slice(&v, 1, 4);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->length, 3u);
    EXPECT_EQ(s->data[0], 11.0);
    EXPECT_EQ(s->data[2], 13.0);
    DestroyREAL8Vector(s);

    // A start equal to the length is still valid when the range is empty. The result is a real
    // vector of length 0, distinct from the null of a refusal, and must be destroyed too.
    REAL8Vector *none = get_slice(&v, 5, 5);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->length, 0u);
    DestroyREAL8Vector(none);

    // Ranges that do not lie inside the vector give no vector.
    EXPECT_EQ(get_slice(&v, 3, 2), nullptr);
    EXPECT_EQ(get_slice(&v, 2, 6), nullptr);
}

TEST(Angles, UnwrapRemovesTurnsButNotHalfTurns)
{
    {
        double in[] = {3.0, -3.0}, o[2];
        REAL8Vector vi{2, in}, vo{2, o};
        EXPECT_EQ(VekREAL8VectorUnwrapAngle(&vo, &vi), 0);
        EXPECT_EQ(o[0], 3.0);
        // The step from 3 to -3 is -6, beyond half a turn, so one turn is added and the step
        // becomes about 0.28.
        EXPECT_EQ(o[1], -3.0 + 2 * M_PI);
    }
    {
        double in[] = {0.0, M_PI}, o[2];
        REAL8Vector vi{2, in}, vo{2, o};
        EXPECT_EQ(VekREAL8VectorUnwrapAngle(&vo, &vi), 0);
        // A step of exactly pi is kept; treating it as a jump would give -pi.
        EXPECT_EQ(o[1], M_PI);
    }
    // A steadily turning phase (both senses), wrapped by atan2, is recovered
    // in place.
    for (double rate : {0.9, -1.7}) {
        double ph[200];
        for (int i = 0; i < 200; ++i)
            ph[i] = std::atan2(std::sin(rate * i), std::cos(rate * i));
        REAL8Vector v{200, ph};
        EXPECT_EQ(VekREAL8VectorUnwrapAngle(&v, &v), 0);
        for (int i = 0; i < 200; ++i)
            EXPECT_NEAR(ph[i], rate * i, 1e-11) << i;
    }
}

TEST(Angles, UnwrapRefusesAndLeavesOutputAlone)
{
    double in[] = {1, 2, 3}, o[] = {7, 7, 7};
    // The output vectors that have data all share o, so one look at its sevens at the end covers
    // each refused call.
    REAL8Vector vi{3, in}, vo{3, o}, shortOut{2, o}, noData{3, nullptr}, empty{0, in};
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(nullptr, &vi), -1);
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(&vo, nullptr), -1);
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(&noData, &vi), -1);
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(&vo, &noData), -1);
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(&shortOut, &vi), -1);
    REAL8Vector emptyOut{0, o};
    // The two lengths agree here, so the refusal is due to the zero length and not to a mismatch.
    EXPECT_EQ(VekREAL8VectorUnwrapAngle(&emptyOut, &empty), -1);
    for (double x : o)
        EXPECT_EQ(x, 7.0);
}

TEST(Other, PolarComplex)
{
    const COMPLEX16 z = CX16polar(2.0, M_PI / 3);
    EXPECT_NEAR(z.real(), 1.0, 1e-15);
    EXPECT_NEAR(z.imag(), std::sqrt(3.0), 1e-15);
    // At angle zero the cosine is 1 and the sine 0, so the result is exact.
    EXPECT_EQ(CX16polar(1.5, 0.0), COMPLEX16(1.5, 0.0));
}

TEST(Other, CaseInsensitiveStrings)
{
    EXPECT_EQ(StringNCaseCompare("Hello", "hELLO", 5), 0);
    EXPECT_EQ(StringNCaseCompare("abcX", "ABCy", 3), 0);
    EXPECT_EQ(StringNCaseCompare("abc", "abd", 0), 0);
    EXPECT_LT(StringNCaseCompare("abc", "ABD", 3), 0);
    // The result is the difference of the first unequal characters after folding to lower case,
    // not just a sign.
    EXPECT_EQ(StringNCaseCompare("abD", "abc", 3), 'd' - 'c');
    // The shorter string ends first, so its terminator is compared: 0 - 'c'.
    EXPECT_EQ(StringNCaseCompare("ab", "abc", 5), -'c');
    // In ASCII these two are 32 apart, like the two cases of a letter, so folding by that offset
    // alone would make them equal.
    EXPECT_EQ(StringNCaseCompare("[", "{", 1), '[' - '{'); // only letters fold
    EXPECT_EQ(StringNCaseCompare(nullptr, "", 3), 0);

    const char *hello = "Hello World";
    // The result points into the searched string itself, at its first match, and is not a copy to
    // free.
    EXPECT_EQ(StringCaseSubstring(hello, "WORLD"), hello + 6);
    EXPECT_EQ(StringCaseSubstring(hello, "o"), hello + 4);
    EXPECT_EQ(StringCaseSubstring(hello, ""), hello);
    EXPECT_EQ(StringCaseSubstring(hello, "Hello World!"), nullptr);
    // All of "World" matches before the text runs out, so a partial match at the end does not
    // count.
    EXPECT_EQ(StringCaseSubstring(hello, "worlds"), nullptr);
}
