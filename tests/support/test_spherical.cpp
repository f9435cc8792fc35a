// Spin-weight -2 harmonics against the Wigner d route, the Wigner matrices as
// a representation of the rotation group, Jacobi polynomials, and the
// refusals of unsupported modes.
#include <gtest/gtest.h>

#include "failValue.h"
#include "myUtils.h"
#include "mySpherical.h"
#include "pUtils.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <complex>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Includes both poles, where the sine or cosine of the half angle vanishes, and the equator.
const double kThetas[] = {0.0, 0.37, 1.1, M_PI / 2, 2.3, 3.0, M_PI};

// Uses n! = Gamma(n + 1); callers must keep n non-negative.
double factorial(int n) { return std::tgamma(n + 1.0); }

// The explicit sum for d^l_{m1 m2}(beta), over every s with non-negative
// factorial arguments.
double wignerSum(int l, int m1, int m2, double beta)
{
    const double c = std::cos(beta / 2), s = std::sin(beta / 2);
    const double root = std::sqrt(factorial(l + m1) * factorial(l - m1) * factorial(l + m2) * factorial(l - m2));
    double d = 0.0;
    // The bound 2l is wide enough because l + m2 never exceeds it; the test below drops terms with
    // a negative factorial argument. For l = 2, m1 = 2, m2 = 1 only k = 0 remains: root is 12, the
    // denominator 6 and the sign negative, giving -2 c^3 s, which equals -sin(beta) (1 +
    // cos(beta)) / 2.
    for (int k = 0; k <= 2 * l; ++k) {
        if (l + m2 - k < 0 || m1 - m2 + k < 0 || l - m1 - k < 0)
            continue;
        const double sign = ((m1 - m2 + k) % 2 == 0) ? 1.0 : -1.0;
        d += sign * root / (factorial(l + m2 - k) * factorial(k) * factorial(m1 - m2 + k) * factorial(l - m1 - k)) *
             std::pow(c, 2 * l + m2 - m1 - 2 * k) * std::pow(s, m1 - m2 + 2 * k);
    }
    return d;
}

using Matrix = std::vector<std::vector<double>>;

// Indices are shifted by l, so m = -l is stored at 0 and m = l at 2l.
Matrix smallD(int l, double beta)
{
    Matrix d(2 * l + 1, std::vector<double>(2 * l + 1));
    for (int m1 = -l; m1 <= l; ++m1)
        for (int m2 = -l; m2 <= l; ++m2)
            d[m1 + l][m2 + l] = WignerdMatrix(l, m1, m2, beta);
    return d;
}

// D^l_{m mp}(alpha, beta, gamma) as the mode rotations form it.
std::complex<double> fullD(int l, int m, int mp, double alpha, double beta, double gamma)
{
    // The phase function returns m alpha + mp gamma, and the minus sign in the exponent is applied
    // here.
    return SEOBWignerDAmp(l, m, mp, beta) * std::exp(std::complex<double>(0.0, -SEOBWignerDPhase(m, mp, alpha, gamma)));
}

// The starting value lies far outside the range of a harmonic, so an output left unwritten cannot
// pass for a result.
COMPLEX16 harmonic(double theta, double phi, int l, int m)
{
    COMPLEX16 y(-99.0, -99.0);
    EXPECT_EQ(SpinWeightedSphericalHarmonic(theta, phi, -2, l, m, &y), 0) << l << " " << m;
    return y;
}

} // namespace

TEST(SpinWeightedHarmonics, ClosedFormsAgreeWithWignerD)
{
    const double phi = 0.83;
    for (int l = 2; l <= 8; ++l) {
        const double norm = std::sqrt((2 * l + 1) / (4 * M_PI));
        for (int m = -l; m <= l; ++m)
            for (double theta : kThetas) {
                // The second Wigner index is minus the spin weight, hence 2 for weight -2. The
                // azimuth enters only through the factor exp(i m phi).
                const COMPLEX16 expected = norm * WignerdMatrix(l, m, 2, theta) * std::polar(1.0, m * phi);
                const COMPLEX16 y = harmonic(theta, phi, l, m);
                // Rounding of a few tens of terms of size up to ~1e2.
                EXPECT_NEAR(y.real(), expected.real(), 1e-12) << l << " " << m << " " << theta;
                EXPECT_NEAR(y.imag(), expected.imag(), 1e-12) << l << " " << m << " " << theta;
            }
    }
}

// The sum of squared magnitudes cannot depend on direction, because the Wigner matrix is
// orthogonal. For l = 2 it is 5 / (4 pi), about 0.398, at every theta.
TEST(SpinWeightedHarmonics, SumOverMIsIsotropic)
{
    for (int l = 2; l <= 8; ++l)
        for (double theta : kThetas) {
            double sum = 0.0;
            // std::norm is the squared magnitude, not the magnitude.
            for (int m = -l; m <= l; ++m)
                sum += std::norm(harmonic(theta, 1.9, l, m));
            EXPECT_NEAR(sum, (2 * l + 1) / (4 * M_PI), 1e-13) << l << " " << theta;
        }
}

TEST(SpinWeightedHarmonics, PolesAndKnownValues)
{
    for (double phi : {0.0, 1.0, -2.5}) {
        const COMPLEX16 y22 = harmonic(0.0, phi, 2, 2);
        // At theta = 0 only m = 2 survives for l = 2, and 4 sqrt(5 / (64 pi)) is sqrt(5 / (4 pi)),
        // about 0.631.
        EXPECT_NEAR(std::abs(y22), 4 * std::sqrt(5 / (64 * M_PI)), 1e-15);
        // std::arg returns angles within pi of zero, so 2 phi is folded the same way: phi = -2.5
        // gives -5, which becomes about 1.283.
        EXPECT_NEAR(std::arg(y22), std::remainder(2 * phi, 2 * M_PI), 1e-15);
        EXPECT_EQ(std::abs(harmonic(0.0, phi, 2, -2)), 0.0);
        EXPECT_NEAR(std::abs(harmonic(M_PI, phi, 2, -2)), 4 * std::sqrt(5 / (64 * M_PI)), 1e-15);
        // Needs a tolerance where the check at theta = 0 is exact, because M_PI is rounded and the
        // cosine of its half is not exactly zero.
        EXPECT_NEAR(std::abs(harmonic(M_PI, phi, 2, 2)), 0.0, 1e-15);
    }
    for (auto [theta, phi] : {std::tuple{0.4, 0.3}, {2.0, -1.2}}) {
        const COMPLEX16 expected = -std::sqrt(21 / (2 * M_PI)) * std::pow(std::cos(theta / 2), 5) *
                                   std::sin(theta / 2) * std::polar(1.0, 3 * phi);
        const COMPLEX16 y33 = harmonic(theta, phi, 3, 3);
        EXPECT_NEAR(y33.real(), expected.real(), 1e-14);
        EXPECT_NEAR(y33.imag(), expected.imag(), 1e-14);
    }
    // For m = 0 there is no azimuthal phase, so the imaginary part must be exactly zero even for a
    // large phi.
    for (int l = 2; l <= 8; ++l)
        for (double phi : {0.7, -3.1, 100.0})
            EXPECT_EQ(harmonic(1.2, phi, l, 0).imag(), 0.0) << l;
}

TEST(SpinWeightedHarmonics, RefusesUnsupportedModesWithTheirMessage)
{
    const std::string who = "SpinWeightedSphericalHarmonic";
    // The cases also fix which complaint wins. Index validity comes before support: l = 1 with s =
    // -2 reports |s| <= l rather than the supported range of l, and s = 0 with m = 2 reports |m|
    // <= l rather than the unsupported s. The text is compared whole, spacing included.
    for (auto [s, l, m, message] : {
             std::tuple{-1, 2, 0, "Error -" + who + ": Unsupported mode s=-1 (only s=-2 implemented)\n"},
             {-2, 9, 0, "Error -" + who + ": Unsupported mode l=9 (only l in [2,8] implemented)\n"},
             {-2, 1, 0, "Error -" + who + " : Invalid mode s=-2, l=1, m=0 - require |s| <= l\n"},
             {-2, 3, -4, "Error -" + who + ": Invalid mode s=-2, l=3, m=-4 - require |m| <= l\n"},
             {0, 1, 2, "Error -" + who + ": Invalid mode s=0, l=1, m=2 - require |m| <= l\n"},
             {2, 4, 1, "Error -" + who + ": Unsupported mode s=2 (only s=-2 implemented)\n"},
         }) {
        COMPLEX16 y(5.0, 6.0);
        CaptureStderr();
        EXPECT_EQ(SpinWeightedSphericalHarmonic(0.3, 0.4, s, l, m, &y), -1);
        EXPECT_EQ(GetCapturedStderr(), message);
        // A refused call must leave the output as it was.
        EXPECT_EQ(y, COMPLEX16(5.0, 6.0));
    }
}

TEST(WignerMatrices, SmallDMatchesTheSumAndItsSigns)
{
    // These three cases pin the sign convention: swapping the two indices of (1,1,0) flips the
    // sign.
    EXPECT_NEAR(WignerdMatrix(2, 2, 1, 0.5), -std::sin(0.5) * (1 + std::cos(0.5)) / 2, 1e-15);
    EXPECT_NEAR(WignerdMatrix(1, 1, 0, 0.5), -std::sin(0.5) / std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(WignerdMatrix(1, 0, 1, 0.5), std::sin(0.5) / std::sqrt(2.0), 1e-15);
    for (int l = 0; l <= 8; ++l)
        for (int m1 = -l; m1 <= l; ++m1)
            for (int m2 = -l; m2 <= l; ++m2) {
                // At beta = 0 the matrix has to be the identity exactly, with no rounding allowed.
                EXPECT_EQ(WignerdMatrix(l, m1, m2, 0.0), m1 == m2 ? 1.0 : 0.0) << l << m1 << m2;
                for (double beta : {0.4, 1.9, 2.9})
                    EXPECT_NEAR(WignerdMatrix(l, m1, m2, beta), wignerSum(l, m1, m2, beta), 1e-12)
                        << l << " " << m1 << " " << m2 << " " << beta;
            }
}

// Two properties of rotations about one axis: the inverse is the transpose, and angles add when
// the matrices are multiplied. The third pair brings in a negative angle, -0.6 + 2.5 = 1.9.
TEST(WignerMatrices, SmallDIsOrthogonalAndComposes)
{
    for (int l = 2; l <= 8; ++l) {
        const int n = 2 * l + 1;
        for (auto [b1, b2] : {std::tuple{0.3, 1.1}, {2.0, 0.9}, {-0.6, 2.5}}) {
            const Matrix d1 = smallD(l, b1), d2 = smallD(l, b2), d12 = smallD(l, b1 + b2);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    double dot = 0.0, prod = 0.0;
                    for (int k = 0; k < n; ++k) {
                        dot += d1[i][k] * d1[j][k];
                        prod += d1[i][k] * d2[k][j];
                    }
                    EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-13) << l << " " << i << " " << j;
                    EXPECT_NEAR(prod, d12[i][j], 1e-13) << l << " " << i << " " << j;
                }
        }
    }
}

// D(R1) D(R2) = D(R1 R2), with the Euler angles of the product read back
// from its rotation matrix: the Wigner convention and the z-y-z active
// Euler angles belong together.
TEST(WignerMatrices, FullDRepresentsCompositionOfRotations)
{
    const double a1 = 0.4, b1 = 1.2, g1 = -0.7, a2 = -2.1, b2 = 0.8, g2 = 1.6;
    // The rotations are applied to each axis in the order g, b, a, which is the product read from
    // right to left. The same array serves as input and output, so rotate_vector has to work in
    // place.
    auto frame = [](double a, double b, double g, double out[9]) {
        // Columns: the images of the fixed axes under Rz(a) Ry(b) Rz(g).
        const REAL8 ez[3] = {0, 0, 1}, ey[3] = {0, 1, 0};
        for (int j = 0; j < 3; ++j) {
            REAL8 v[3] = {0, 0, 0};
            v[j] = 1.0;
            rotate_vector(v, ez, g, v);
            rotate_vector(v, ey, b, v);
            rotate_vector(v, ez, a, v);
            for (int i = 0; i < 3; ++i)
                out[3 * i + j] = v[i];
        }
    };
    // R12 starts at zero because the loops below accumulate into it.
    double R1[9], R2[9], R12[9] = {0};
    frame(a1, b1, g1, R1);
    frame(a2, b2, g2, R2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                R12[3 * i + j] += R1[3 * i + k] * R2[3 * k + j];
    // Wraps the local R12 without copying, so there is nothing to free.
    REAL8Array R{nullptr, R12, 9};
    double a, b, g;
    // The angles need not equal sums of the inputs. A shift of alpha or gamma by 2 pi would not
    // matter, since the indices are integers.
    EulerAnglesZYZFromRotationMatrixActive(&a, &b, &g, &R);

    for (int l = 2; l <= 5; ++l)
        for (int m = -l; m <= l; ++m)
            for (int mp = -l; mp <= l; ++mp) {
                std::complex<double> sum = 0.0;
                for (int k = -l; k <= l; ++k)
                    sum += fullD(l, m, k, a1, b1, g1) * fullD(l, k, mp, a2, b2, g2);
                const std::complex<double> D = fullD(l, m, mp, a, b, g);
                EXPECT_NEAR(sum.real(), D.real(), 1e-12) << l << " " << m << " " << mp;
                EXPECT_NEAR(sum.imag(), D.imag(), 1e-12) << l << " " << m << " " << mp;
                // WignerDMatrix returns a real number, so it is compared with the real part alone.
                EXPECT_NEAR(WignerDMatrix(l, m, mp, a, b, g), D.real(), 1e-14);
            }
}

TEST(WignerMatrices, PhaseAndOutOfRangeIndices)
{
    // 2 * 0.5 + (-1) * 0.25 = 0.75, and these values are exact in binary, so no tolerance is
    // needed.
    EXPECT_EQ(SEOBWignerDPhase(2, -1, 0.5, 0.25), 0.75);
    EXPECT_EQ(SEOBWignerDAmp(3, 1, -2, 0.7), WignerdMatrix(3, 1, -2, 0.7));
    // An index beyond l in either position, or a negative l, gives the failure value instead of a
    // number.
    EXPECT_TRUE(IsREAL8FailNaN(WignerdMatrix(2, 3, 0, 0.5)));
    EXPECT_TRUE(IsREAL8FailNaN(WignerdMatrix(2, 0, -3, 0.5)));
    EXPECT_TRUE(IsREAL8FailNaN(WignerdMatrix(-1, 0, 0, 0.5)));
}

TEST(JacobiPolynomials, KnownCasesAndEndpoint)
{
    for (double x : {-1.0, -0.3, 0.0, 0.6, 1.0}) {
        // With both parameters zero the Jacobi polynomial is the Legendre polynomial.
        EXPECT_NEAR(VekJacobiPolynomial(2, 0, 0, x), (3 * x * x - 1) / 2, 1e-15) << x;
        EXPECT_EQ(VekJacobiPolynomial(0, 3, 5, x), 1.0);
        // A negative degree yields zero, unlike a negative parameter, which yields the failure
        // value.
        EXPECT_EQ(VekJacobiPolynomial(-1, 3, 5, x), 0.0);
        // The degree-one form is linear in x: for a = 2, b = 1 it runs from -2 at x = -1 to 3 at x
        // = 1.
        for (auto [a, b] : {std::tuple{0, 0}, {2, 1}, {4, 3}})
            EXPECT_NEAR(VekJacobiPolynomial(1, a, b, x), (a + 1) + (a + b + 2) * (x - 1) / 2, 1e-14) << a << b;
    }
    // P_n^(a,b)(1) = C(n + a, n).
    for (auto [n, a, b, value] : {std::tuple{3, 2, 1, 10.0}, {5, 0, 4, 1.0}, {6, 3, 3, 84.0}})
        EXPECT_NEAR(VekJacobiPolynomial(n, a, b, 1.0), value, 1e-12 * value);
    // Negative parameters lie outside the sum and give the failure value.
    EXPECT_TRUE(IsREAL8FailNaN(VekJacobiPolynomial(2, -1, 0, 0.5)));
    EXPECT_TRUE(IsREAL8FailNaN(VekJacobiPolynomial(2, 0, -3, 0.5)));
}

// The element with its beta-free part formed once is WignerdMatrix bit for
// bit, at every index up to l = 8 (and refuses the same indices).
TEST(WignerMatrices, ElementWithItsBetaFreePartIsWignerdMatrixBitForBit)
{
    // The list holds a tiny angle, angles outside [0, pi] and a NaN, since the two routes must
    // also agree there.
    const double betas[] = {0.0, 1e-9, 0.37, 1.1, M_PI / 2, 2.3, 3.0, M_PI, -0.7, 4.4, NAN};
    for (int l = 0; l <= 8; ++l)
        for (int m1 = -l - 1; m1 <= l + 1; ++m1)
            for (int m2 = -l - 1; m2 <= l + 1; ++m2) {
                // One element serves all the angles, so evaluating it must not alter its stored
                // part. The index loops run one step past l on each side to cover the refusals.
                const eob::WignerElement d(l, m1, m2);
                for (double beta : betas) {
                    const double expected = WignerdMatrix(l, m1, m2, beta), got = d(eob::wignerAngles(beta));
                    // Comparing bits lets equal NaNs match, which == would not, and tells -0.0
                    // from 0.0.
                    ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(expected))
                        << l << " " << m1 << " " << m2 << " " << beta;
                }
            }
}
