// Eccentric corrections to radiation reaction: the resummed radial and
// azimuthal factors in their direct form (with the first generation), the
// per-run coefficient record and the factors evaluated from it.
//
// The direct forms keep the numerator S of every coefficient as a table of
// rows, in the order of the expanded polynomials (the comment above a table
// gives the denominator): a row is a monomial x1^i x2^j (times a power of N
// or 1/(1 + x2)) and the polynomial in eta, delta = sqrt(1 - 4 eta), the
// spins and pi that multiplies it. A table is evaluated by summing, per basis
// term of that polynomial, the row coefficients weighted by their monomial
// values, and then forming the polynomial once. On a circular orbit (x1 = x2 = 0, N = 1)
// the sums are sums of integers and cancel exactly where the coefficient
// vanishes, so the circular limits hold exactly rather than to rounding.
#include "pEnergyFluxEcc.h"

#include <array>
#include <cmath>
#include <iterator>
#include <utility>
#include <cstddef>
#include <limits>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The factor of N that a monomial carries (N = sqrt(1 + x2), floored).
enum NFactor : unsigned char { kOne, kN, kN2, kN3, kN4, kN5, kN6, kInvN2, kInvN4, kInvOnePlusX2, kNFactorCount };

// x1^i x2^j times the factor f.
struct Monomial {
    unsigned char i, j;
    NFactor f;
};

// A row of a coefficient even in the spins: the monomial times
//   c[0] + c[1] eta + c[2] eta^2
//   + (q1[0] + q1[1] eta + q1[2] eta^2 + q1[3] delta + q1[4] delta eta) chi1^2
//   + (q12[0] eta + q12[1] eta^2) chi1 chi2
//   + (q2[0] + q2[1] eta + q2[2] eta^2 + q2[3] delta + q2[4] delta eta) chi2^2.
struct EvenRow {
    Monomial m;
    double c[3] = {};
    double q1[5] = {};
    double q12[2] = {};
    double q2[5] = {};
};

// A row of a spin-orbit coefficient: the monomial times
//   (s1[0] + s1[1] eta + s1[2] delta) chi1 + (s2[0] + s2[1] eta + s2[2] delta) chi2 + p pi.
struct OddRow {
    Monomial m;
    double s1[3];
    double s2[3];
    double p;
};

// Values of the monomials' building blocks at one point of the orbit.
struct Powers {
    double x1[4];            // x1^0 .. x1^3
    double x2[6];            // x2^0 .. x2^5
    double f[kNFactorCount]; // the factors of N that the variant uses
    double of(const Monomial &m) const { return x1[m.i] * x2[m.j] * f[m.f]; }
};

// Mass ratio and aligned spins with the products the polynomials use.
struct Binary {
    double eta, eta2, delta, deltaEta, chi1, chi2, chi1sq, chi1chi2, chi2sq;
};

Binary makeBinary(double eta, double chi1, double chi2)
{
    const double delta = std::sqrt(1.0 - 4.0 * eta);
    return {eta, eta * eta, delta, delta * eta, chi1, chi2, chi1 * chi1, chi1 * chi2, chi2 * chi2};
}

void fillPowers(Powers &p, double x1, double x2)
{
    p.x1[0] = 1.0;
    p.x1[1] = x1;
    p.x1[2] = x1 * x1;
    p.x1[3] = p.x1[2] * x1;
    p.x2[0] = 1.0;
    p.x2[1] = x2;
    p.x2[2] = x2 * x2;
    p.x2[3] = p.x2[2] * x2;
    p.x2[4] = p.x2[3] * x2;
    p.x2[5] = p.x2[4] * x2;
    // The variant fills the factors it uses; the others stay NaN.
    const double unused = std::numeric_limits<double>::quiet_NaN();
    p.f[kOne] = 1.0;
    for (int f = kN; f < kNFactorCount; ++f)
        p.f[f] = unused;
}

// The sums over the rows of a table, row by row in the table's order. The
// tables are constants and mostly sparse: a term whose coefficient is zero
// is left out. It would add 0 * m = +-0 to a partial sum that starts at +0
// and so is never -0, which leaves the sum as it is (for a finite monomial;
// a non-finite one makes the sum non-finite either way).
constexpr std::array<double, 15> coefficientsOf(const EvenRow &r)
{
    return {r.c[0],  r.c[1],  r.c[2],  r.q1[0], r.q1[1], r.q1[2], r.q1[3], r.q1[4],
            r.q12[0], r.q12[1], r.q2[0], r.q2[1], r.q2[2], r.q2[3], r.q2[4]};
}

constexpr std::array<double, 7> coefficientsOf(const OddRow &r)
{
    return {r.s1[0], r.s1[1], r.s1[2], r.s2[0], r.s2[1], r.s2[2], r.p};
}

// acc[j] += c_j m for the non-zero coefficients c of row I of the table.
template <const auto &Rows, std::size_t I, std::size_t N>
void addRow(double (&acc)[N], const Powers &p)
{
    constexpr auto coeffs = coefficientsOf(Rows[I]);
    static_assert(coeffs.size() == N);
    const double m = p.of(Rows[I].m);
    [&]<std::size_t... J>(std::index_sequence<J...>) {
        ((coeffs[J] != 0.0 ? (void)(acc[J] += coeffs[J] * m) : (void)0), ...);
    }(std::make_index_sequence<N>{});
}

template <const auto &Rows, std::size_t N>
void sumRows(double (&acc)[N], const Powers &p)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (addRow<Rows, I>(acc, p), ...);
    }(std::make_index_sequence<std::size(Rows)>{});
}

template <const auto &Rows>
double evenSum(const Powers &p, const Binary &b)
{
    double acc[15] = {};
    sumRows<Rows>(acc, p);
    const double c0 = acc[0], c1 = acc[1], c2 = acc[2];
    const double q10 = acc[3], q11 = acc[4], q12 = acc[5], q13 = acc[6], q14 = acc[7];
    const double q120 = acc[8], q121 = acc[9];
    const double q20 = acc[10], q21 = acc[11], q22 = acc[12], q23 = acc[13], q24 = acc[14];
    return c0 + c1 * b.eta + c2 * b.eta2 +
           (q10 + q11 * b.eta + q12 * b.eta2 + q13 * b.delta + q14 * b.deltaEta) * b.chi1sq +
           (q120 * b.eta + q121 * b.eta2) * b.chi1chi2 +
           (q20 + q21 * b.eta + q22 * b.eta2 + q23 * b.delta + q24 * b.deltaEta) * b.chi2sq;
}

template <const auto &Rows>
double oddSum(const Powers &p, const Binary &b)
{
    double acc[7] = {};
    sumRows<Rows>(acc, p);
    const double s10 = acc[0], s11 = acc[1], s12 = acc[2], s20 = acc[3], s21 = acc[4], s22 = acc[5], sp = acc[6];
    return (s10 + s11 * b.eta + s12 * b.delta) * b.chi1 + (s20 + s21 * b.eta + s22 * b.delta) * b.chi2 + sp * pi;
}

// lead / (1 - c1 u - c15 u^(3/2) + (c1^2 - c2) u^2).
double resummed(double lead, double c1, double c15, double c2, double u, double u15, double u2)
{
    return lead / (1.0 - c1 * u - c15 * u15 + (c1 * c1 - c2) * u2);
}

// ---- Compile-time checks of the tables -------------------------------------

// Exchanging the bodies maps (delta, chi1, chi2) to (-delta, chi2, chi1); a
// physical coefficient is unchanged, so the chi2 part of every row mirrors
// the chi1 part with the delta terms reversed.
template <std::size_t K>
constexpr bool exchangeSymmetric(const EvenRow (&rows)[K])
{
    for (const EvenRow &r : rows)
        if (r.q1[0] != r.q2[0] || r.q1[1] != r.q2[1] || r.q1[2] != r.q2[2] || r.q1[3] != -r.q2[3] ||
            r.q1[4] != -r.q2[4])
            return false;
    return true;
}

template <std::size_t K>
constexpr bool exchangeSymmetric(const OddRow (&rows)[K])
{
    for (const OddRow &r : rows)
        if (r.s1[0] != r.s2[0] || r.s1[1] != r.s2[1] || r.s1[2] != -r.s2[2])
            return false;
    return true;
}

// Every monomial within the powers that fillPowers forms and the factors of N
// that the variant fills.
template <typename Row, std::size_t K>
constexpr bool usesOnly(const Row (&rows)[K], unsigned factorMask)
{
    for (const Row &r : rows)
        if (r.m.i > 3 || r.m.j > 5 || !(factorMask & (1u << r.m.f)))
            return false;
    return true;
}

constexpr unsigned bit(NFactor f) { return 1u << f; }
constexpr unsigned kV3Factors = bit(kOne) | bit(kN4) | bit(kN6) | bit(kInvN4) | bit(kInvOnePlusX2);
constexpr unsigned kGen1Factors = bit(kOne) | bit(kN) | bit(kN4) | bit(kN5);
constexpr unsigned kV2Factors = bit(kOne) | bit(kN) | bit(kN2) | bit(kN3) | bit(kN4) | bit(kN5);
constexpr unsigned kV4Factors = bit(kOne) | bit(kInvN2) | bit(kInvN4);

// ---- Direct form used by the spin-aligned equations of motion ---------------

// c1r: S / (336 Dr (1 + x2))
constexpr EvenRow kV3C1r[] = {
    {{0, 1, kOne}, {-1714, 3216}}, // x2
    {{1, 0, kOne}, {-16018, -2376}}, // x1
    {{0, 2, kOne}, {2029, -268}}, // x2^2
    {{1, 1, kOne}, {-22247, 8024}}, // x1 x2
    {{2, 0, kOne}, {-2172, 1032}}, // x1^2
    {{0, 3, kOne}, {3919, -4188}}, // x2^3
    {{1, 2, kOne}, {-6341, 10848}}, // x1 x2^2
    {{2, 1, kOne}, {-2172, 1032}}, // x1^2 x2
};

// c15r: S / (96 Dr N)
constexpr OddRow kV3C15r[] = {
    {{0, 1, kOne}, {-104, 280, -104}, {-104, 280, 104}, 2220}, // x2
    {{1, 0, kOne}, {988, -200, 988}, {988, -200, -988}, 9376}, // x1
    {{0, 2, kOne}, {-632, 456, -632}, {-632, 456, 632}, -2004}, // x2^2
    {{1, 1, kOne}, {1324, -312, 1324}, {1324, -312, -1324}, 12064}, // x1 x2
    {{2, 0, kOne}, {}, {}, 5}, // x1^2
    {{2, 1, kOne}, {}, {}, 5}, // x1^2 x2
};

// c2r: S / (1016064 Dr)
constexpr EvenRow kV3C2r[] = {
    {{0, 0, kOne}, {-47787537, 113679864, -74103504}, // 1
     {}, // chi1^2
     {-44706816, 44706816}, // chi1 chi2
     {}}, // chi2^2
    {{0, 0, kInvOnePlusX2}, {-326544, 309888, 3985152}}, // 1/(1 + x2)
    {{0, 0, kInvN4}, {557568, -1799424, -1723392}}, // 1/N^4
    {{0, 0, kN4}, {39124584, 12242448, 107352288}}, // N^4
    {{0, 0, kN6}, {8431929, -124432776, -35510544}}, // N^6
    {{0, 1, kOne}, {-71208481, 312326712, -114658320}, // x2
     {-1460592, 10541664, -7620480, -1460592, 7620480}, // chi1^2
     {5842368, -15240960}, // chi1 chi2
     {-1460592, 10541664, -7620480, 1460592, -7620480}}, // chi2^2
    {{1, 0, kOne}, {-773060659, 2157849900, -27320880}, // x1
     {3969000, -9462096, 1524096, 3969000, -1524096}, // chi1^2
     {23750496, 3048192}, // chi1 chi2
     {3969000, -9462096, 1524096, -3969000, 1524096}}, // chi2^2
    {{1, 0, kInvOnePlusX2}, {1775184, -6032448, -4273152}}, // x1/(1 + x2)
    {{1, 0, kInvN4}, {1153152, -4604544, -32256}}, // x1/N^4
    {{1, 0, kN4}, {12635901, -41518260, 68726736}}, // x1 N^4
    {{1, 1, kOne}, {-181184283, 1822715748, -74195856}}, // x1 x2
    {{2, 0, kOne}, {-478617228, 1963003680, 122270688}}, // x1^2
    {{2, 0, kInvOnePlusX2}, {482112, -1907712, -82944}}, // x1^2/(1 + x2)
    {{2, 0, kInvN4}, {508032, -2201472, 677376}}, // x1^2/N^4
    {{2, 1, kOne}, {-77751684, 475234776, 60025968}}, // x1^2 x2
    {{3, 0, kOne}, {-58761360, 323619408, 33923232}}, // x1^3
};

// c1phi: S / (336 Dphi (1 + x2))
constexpr EvenRow kV3C1phi[] = {
    {{0, 1, kOne}, {-3428, 6432}}, // x2
    {{1, 0, kOne}, {14713, -50628}}, // x1
    {{0, 2, kOne}, {4058, -536}}, // x2^2
    {{1, 1, kOne}, {3680, -23048}}, // x1 x2
    {{2, 0, kOne}, {3576, -2976}}, // x1^2
    {{0, 3, kOne}, {7838, -8376}}, // x2^3
    {{1, 2, kOne}, {-11497, 29436}}, // x1 x2^2
    {{2, 1, kOne}, {3576, -2976}}, // x1^2 x2
};

// c15phi: S / (120 Dphi N)
constexpr OddRow kV3C15phi[] = {
    {{0, 1, kOne}, {-260, 700, -260}, {-260, 700, 260}, 5550}, // x2
    {{1, 0, kOne}, {-2135, 400, -2135}, {-2135, 400, 2135}, 6480}, // x1
    {{0, 2, kOne}, {-1580, 1140, -1580}, {-1580, 1140, 1580}, -5010}, // x2^2
    {{1, 1, kOne}, {4285, -2580, 4285}, {4285, -2580, -4285}, 5010}, // x1 x2
    {{2, 0, kOne}, {-1800, 900, -1800}, {-1800, 900, 1800}, 10020}, // x1^2
    {{3, 0, kOne}, {}, {}, -49}, // x1^3
};

// c2phi: S / (1016064 Dphi)
constexpr EvenRow kV3C2phi[] = {
    {{0, 1, kOne}, {63095764, -66395520, -14047488}, // x2
     {-2921184, 21083328, -15240960, -2921184, 15240960}, // chi1^2
     {11684736, -30481920}, // chi1 chi2
     {-2921184, 21083328, -15240960, 2921184, -15240960}}, // chi2^2
    {{1, 0, kOne}, {-676564289, 537125112, 280454832}, // x1
     {7461720, -10351152, -4572288, 7461720, 4572288}, // chi1^2
     {64647072, -9144576}, // chi1 chi2
     {7461720, -10351152, -4572288, -7461720, -4572288}}, // chi2^2
    {{0, 2, kOne}, {131533062, -732288528, -728736}}, // x2^2
    {{1, 1, kOne}, {-214031640, 2409416784, -42087840}}, // x1 x2
    {{2, 0, kOne}, {-677583720, 2448436464, 378616896}}, // x1^2
    {{0, 3, kOne}, {13056402, -235089936, -65204256}}, // x2^3
    {{1, 2, kOne}, {48691641, -153213192, 107905776}}, // x1 x2^2
    {{2, 1, kOne}, {-170395920, 1003224744, 93467520}}, // x1^2 x2
    {{3, 0, kOne}, {-112200480, 654556896, 77039424}}, // x1^3
    {{0, 4, kInvOnePlusX2}, {4922592, -17374464, -9263616}}, // x2^4/(1 + x2)
    {{1, 3, kInvOnePlusX2}, {-10280928, 31472640, 38604288}}, // x1 x2^3/(1 + x2)
    {{2, 2, kInvOnePlusX2}, {6500736, -26977536, 3898368}}, // x1^2 x2^2/(1 + x2)
    {{0, 5, kInvN4}, {-1115136, 3598848, 3446784}}, // x2^5/N^4
    {{1, 4, kInvN4}, {3066624, -11662848, -2414592}}, // x1 x2^4/N^4
    {{2, 3, kInvN4}, {-2104704, 9120384, -2806272}}, // x1^2 x2^3/N^4
};
static_assert(exchangeSymmetric(kV3C2r) && exchangeSymmetric(kV3C2phi) && exchangeSymmetric(kV3C15r) &&
              exchangeSymmetric(kV3C15phi));
static_assert(usesOnly(kV3C1r, kV3Factors) && usesOnly(kV3C15r, kV3Factors) && usesOnly(kV3C2r, kV3Factors) &&
              usesOnly(kV3C1phi, kV3Factors) && usesOnly(kV3C15phi, kV3Factors) && usesOnly(kV3C2phi, kV3Factors));

// ---- First generation --------------------------------------------------------

// c1r: S / (168 Dr (1 + x2))
constexpr EvenRow kGen1C1r[] = {
    {{0, 1, kOne}, {-62, -1260}}, // x2
    {{1, 0, kOne}, {-8009, -1188}}, // x1
    {{0, 2, kOne}, {2203, 204}}, // x2^2
    {{1, 1, kOne}, {-11708, 1170}}, // x1 x2
    {{2, 0, kOne}, {-1086, 516}}, // x1^2
    {{0, 3, kOne}, {417, -384}}, // x2^3
    {{1, 2, kOne}, {249, 2610}}, // x1 x2^2
    {{2, 1, kOne}, {-2850, 1104}}, // x1^2 x2
};

// c15r: S / (96 Dr (1 + x2))
constexpr OddRow kGen1C15r[] = {
    {{0, 0, kOne}, {3212, -2464, 3212}, {3212, -2464, -3212}, -4224}, // 1
    {{0, 0, kN}, {-1860, 1608, -1860}, {-1860, 1608, 1860}, 4308}, // N
    {{0, 0, kN4}, {-1460, 1120, -1460}, {-1460, 1120, 1460}, 1920}, // N^4
    {{0, 0, kN5}, {108, -264, 108}, {108, -264, -108}, -2004}, // N^5
    {{0, 1, kOne}, {3212, -2464, 3212}, {3212, -2464, -3212}, -4224}, // x2
    {{0, 1, kN}, {252, 552, 252}, {252, 552, -252}, 4308}, // x2 N
    {{1, 0, kOne}, {2044, -1568, 2044}, {2044, -1568, -2044}, -2688}, // x1
    {{1, 0, kN}, {-1056, 1368, -1056}, {-1056, 1368, 1056}, 12064}, // x1 N
    {{1, 1, kOne}, {2044, -1568, 2044}, {2044, -1568, -2044}, -2688}, // x1 x2
    {{1, 1, kN}, {288, 696, 288}, {288, 696, -288}, 12064}, // x1 x2 N
    {{2, 0, kN}, {}, {}, 5}, // x1^2 N
    {{2, 1, kN}, {}, {}, 5}, // x1^2 x2 N
};

// c2r: S / (508032 Dr (1 + x2))
constexpr EvenRow kGen1C2r[] = {
    {{0, 0, kOne}, {}, // 1
     {}, // chi1^2
     {-22353408, 22353408}, // chi1 chi2
     {}}, // chi2^2
    {{0, 1, kOne}, {-4371470, -10343088, -1206576}, // x2
     {-730296, 698544, 762048, -730296, -762048}, // chi1^2
     {-28576800, 23877504}, // chi1 chi2
     {-730296, 698544, 762048, 730296, 762048}}, // chi2^2
    {{1, 0, kOne}, {-378748211, 1052847324, 18550224}, // x1
     {1984500, -4731048, 762048, 1984500, -762048}, // chi1^2
     {11875248, 1524096}, // chi1 chi2
     {1984500, -4731048, 762048, -1984500, 762048}}, // chi2^2
    {{0, 2, kOne}, {41899357, -200612088, -7768656}, // x2^2
     {-730296, 9081072, -7620480, -730296, 7620480}, // chi1^2
     {10541664, -15240960}, // chi1 chi2
     {-730296, 9081072, -7620480, 730296, -7620480}}, // chi2^2
    {{1, 1, kOne}, {-511759760, 2038613922, 60922512}, // x1 x2
     {3508596, -16161768, 9144576, 3508596, -9144576}, // chi1^2
     {1206576, 18289152}, // chi1 chi2
     {3508596, -16161768, 9144576, -3508596, 9144576}}, // chi2^2
    {{2, 0, kOne}, {-238813542, 979447248, 61432560}}, // x1^2
    {{0, 3, kOne}, {59167935, -250840476, -17143056}}, // x2^3
    {{1, 2, kOne}, {-141084117, 896980446, 42016968}, // x1 x2^2
     {-1270080, 5080320, -2540160, -1270080, 2540160}, // chi1^2
     {0, -5080320}, // chi1 chi2
     {-1270080, 5080320, -2540160, 1270080, -2540160}}, // chi2^2
    {{2, 1, kOne}, {-252653634, 1259112060, 80657640}, // x1^2 x2
     {1778112, -7112448, 3556224, 1778112, -3556224}, // chi1^2
     {0, 7112448}, // chi1 chi2
     {1778112, -7112448, 3556224, -1778112, 3556224}}, // chi2^2
    {{3, 0, kOne}, {-29380680, 161809704, 16961616}}, // x1^3
    {{0, 4, kOne}, {10598868, -78636852, -8185968}}, // x2^4
    {{1, 3, kOne}, {-9214128, 19420128, 7628040}}, // x1 x2^3
    {{2, 2, kOne}, {-40548060, 238970844, 26845560}}, // x1^2 x2^2
    {{3, 1, kOne}, {-19564776, 151159176, 19075392}}, // x1^3 x2
};

// c1phi: S / (336 Dphi (1 + x2))
constexpr EvenRow kGen1C1phi[] = {
    {{0, 1, kOne}, {-248, -5040}}, // x2
    {{1, 0, kOne}, {14713, -50628}}, // x1
    {{0, 2, kOne}, {8812, 816}}, // x2^2
    {{1, 1, kOne}, {5317, -48756}}, // x1 x2
    {{2, 0, kOne}, {3576, -2976}}, // x1^2
    {{0, 3, kOne}, {1668, -1536}}, // x2^3
    {{1, 2, kOne}, {11436, 7920}}, // x1 x2^2
    {{2, 1, kOne}, {-11040, 1896}}, // x1^2 x2
};

// c15phi: S / (120 Dphi (1 + x2))
constexpr OddRow kGen1C15phi[] = {
    {{0, 0, kOne}, {8030, -6160, 8030}, {8030, -6160, -8030}, -10560}, // 1
    {{0, 0, kN}, {-4650, 4020, -4650}, {-4650, 4020, 4650}, 10770}, // N
    {{0, 0, kN4}, {-3650, 2800, -3650}, {-3650, 2800, 3650}, 4800}, // N^4
    {{0, 0, kN5}, {270, -660, 270}, {270, -660, -270}, -5010}, // N^5
    {{0, 1, kOne}, {8030, -6160, 8030}, {8030, -6160, -8030}, -10560}, // x2
    {{0, 1, kN}, {630, 1380, 630}, {630, 1380, -630}, 10770}, // x2 N
    {{1, 0, kOne}, {10585, -8120, 10585}, {10585, -8120, -10585}, -13920}, // x1
    {{1, 0, kN}, {-12720, 8520, -12720}, {-12720, 8520, 12720}, 20400}, // x1 N
    {{1, 1, kOne}, {10585, -8120, 10585}, {10585, -8120, -10585}, -13920}, // x1 x2
    {{1, 1, kN}, {-1080, 2640, -1080}, {-1080, 2640, 1080}, 5010}, // x1 x2 N
    {{2, 0, kN}, {-1800, 900, -1800}, {-1800, 900, 1800}, 10020}, // x1^2 N
    {{3, 0, kN}, {}, {}, -49}, // x1^3 N
};

// c2phi: S / (1016064 Dphi (1 + x2))
constexpr EvenRow kGen1C2phi[] = {
    {{0, 1, kOne}, {-17485880, -41372352, -4826304}, // x2
     {-2921184, 2794176, 3048192, -2921184, -3048192}, // chi1^2
     {-24893568, 6096384}, // chi1 chi2
     {-2921184, 2794176, 3048192, 2921184, 3048192}}, // chi2^2
    {{1, 0, kOne}, {-676564289, 537125112, 280454832}, // x1
     {7461720, -10351152, -4572288, 7461720, 4572288}, // chi1^2
     {64647072, -9144576}, // chi1 chi2
     {7461720, -10351152, -4572288, -7461720, -4572288}}, // chi2^2
    {{0, 2, kOne}, {167597428, -802448352, -31074624}, // x2^2
     {-2921184, 36324288, -30481920, -2921184, 30481920}, // chi1^2
     {42166656, -60963840}, // chi1 chi2
     {-2921184, 36324288, -30481920, 2921184, -30481920}}, // chi2^2
    {{1, 1, kOne}, {-1091884877, 2899403064, 678909168}, // x1 x2
     {13558104, -78935472, 51819264, 13558104, -51819264}, // chi1^2
     {-23750496, 103638528}, // chi1 chi2
     {13558104, -78935472, 51819264, -13558104, 51819264}}, // chi2^2
    {{2, 0, kOne}, {-677583720, 2448436464, 378616896}}, // x1^2
    {{0, 3, kOne}, {236671740, -1003361904, -68572224}}, // x2^3
    {{1, 2, kOne}, {-289942524, 1883702736, 252467712}, // x1 x2^2
     {-5080320, 20321280, -10160640, -5080320, 10160640}, // chi1^2
     {0, -20321280}, // chi1 chi2
     {-5080320, 20321280, -10160640, 5080320, -10160640}}, // chi2^2
    {{2, 1, kOne}, {-990055152, 3980502216, 383793984}, // x1^2 x2
     {14732928, -58931712, 29465856, 14732928, -29465856}, // chi1^2
     {0, 58931712}, // chi1 chi2
     {14732928, -58931712, 29465856, -14732928, 29465856}}, // chi2^2
    {{3, 0, kOne}, {-112200480, 654556896, 77039424}}, // x1^3
    {{0, 4, kOne}, {42395472, -314547408, -32743872}}, // x2^4
    {{1, 3, kOne}, {12918528, 19377792, 9434880}}, // x1 x2^3
    {{2, 2, kOne}, {-162071280, 951165936, 93592800}}, // x1^2 x2^2
    {{3, 1, kOne}, {-87905664, 618214464, 83589408}}, // x1^3 x2
};
static_assert(exchangeSymmetric(kGen1C2r) && exchangeSymmetric(kGen1C2phi) && exchangeSymmetric(kGen1C15r) &&
              exchangeSymmetric(kGen1C15phi));
static_assert(usesOnly(kGen1C1r, kGen1Factors) && usesOnly(kGen1C15r, kGen1Factors) &&
              usesOnly(kGen1C2r, kGen1Factors) && usesOnly(kGen1C1phi, kGen1Factors) &&
              usesOnly(kGen1C15phi, kGen1Factors) && usesOnly(kGen1C2phi, kGen1Factors));


// ---- Variants V2 and V4 ----------------------------------------------------

// c1r: S / (168 Dr)
constexpr EvenRow kV2C1r[] = {
    {{0, 1, kOne}, {-62, -1260}}, // x2
    {{1, 0, kOne}, {-11537, -12}}, // x1
    {{0, 2, kOne}, {2203, 204}}, // x2^2
    {{1, 1, kOne}, {-16412, 1170}}, // x1 x2
    {{2, 0, kOne}, {-2262, -660}}, // x1^2
    {{0, 3, kOne}, {417, -384}}, // x2^3
    {{1, 2, kOne}, {-927, 1434}}, // x1 x2^2
    {{2, 1, kOne}, {-4026, -72}}, // x1^2 x2
};

// c15r: S / (96 Dr)
constexpr OddRow kV2C15r[] = {
    {{0, 0, kOne}, {3212, -2464, 3212}, {3212, -2464, -3212}, -4224}, // 1
    {{0, 0, kN}, {-1860, 1608, -1860}, {-1860, 1608, 1860}, 0}, // N
    {{0, 0, kN3}, {}, {}, 4308}, // N^3
    {{0, 0, kN4}, {-1460, 1120, -1460}, {-1460, 1120, 1460}, 1920}, // N^4
    {{0, 0, kN5}, {108, -264, 108}, {108, -264, -108}, -2004}, // N^5
    {{0, 1, kOne}, {3212, -2464, 3212}, {3212, -2464, -3212}, -4224}, // x2
    {{0, 1, kN}, {252, 552, 252}, {252, 552, -252}, 0}, // x2 N
    {{1, 0, kOne}, {2044, -1568, 2044}, {2044, -1568, -2044}, -2688}, // x1
    {{1, 0, kN}, {-1056, 1368, -1056}, {-1056, 1368, 1056}, 0}, // x1 N
    {{1, 0, kN3}, {}, {}, 12064}, // x1 N^3
    {{1, 1, kOne}, {2044, -1568, 2044}, {2044, -1568, -2044}, -2688}, // x1 x2
    {{1, 1, kN}, {288, 696, 288}, {288, 696, -288}, 0}, // x1 x2 N
    {{2, 0, kN3}, {}, {}, 5}, // x1^2 N^3
};

// c2r: S / (508032 Dr)
constexpr EvenRow kV2C2r[] = {
    {{0, 0, kOne}, {}, // 1
     {}, // chi1^2
     {-22353408, 22353408}, // chi1 chi2
     {}}, // chi2^2
    {{0, 1, kOne}, {-4371470, -10343088, -1206576}, // x2
     {-730296, 698544, 762048, -730296, -762048}, // chi1^2
     {-28576800, 23877504}, // chi1 chi2
     {-730296, 698544, 762048, 730296, 762048}}, // chi2^2
    {{1, 0, kOne}, {-306090563, 1047407148, 18513936}, // x1
     {5540724, -18955944, 7874496, 5540724, -7874496}, // chi1^2
     {11875248, 15748992}, // chi1 chi2
     {5540724, -18955944, 7874496, -5540724, 7874496}}, // chi2^2
    {{0, 2, kOne}, {41899357, -200612088, -7768656}, // x2^2
     {-730296, 9081072, -7620480, -730296, 7620480}, // chi1^2
     {10541664, -15240960}, // chi1 chi2
     {-730296, 9081072, -7620480, 730296, -7620480}}, // chi2^2
    {{1, 1, kOne}, {-382087616, 2027645874, 66274992}, // x1 x2
     {7064820, -30386664, 16257024, 7064820, -16257024}, // chi1^2
     {1206576, 32514048}, // chi1 chi2
     {7064820, -30386664, 16257024, -7064820, 16257024}}, // chi2^2
    {{2, 0, kOne}, {-194889942, 989550432, 61033392}}, // x1^2
    {{0, 3, kOne}, {59167935, -250840476, -17143056}}, // x2^3
    {{1, 2, kOne}, {-101841669, 911129742, 42815304}, // x1 x2^2
     {-1270080, 5080320, -2540160, -1270080, 2540160}, // chi1^2
     {0, -5080320}, // chi1 chi2
     {-1270080, 5080320, -2540160, 1270080, -2540160}}, // chi2^2
    {{2, 1, kOne}, {-160748226, 1253602332, 78897672}, // x1^2 x2
     {1778112, -7112448, 3556224, 1778112, -3556224}, // chi1^2
     {0, 7112448}, // chi1 chi2
     {1778112, -7112448, 3556224, -1778112, 3556224}}, // chi2^2
    {{3, 0, kOne}, {-19256328, 169702344, 17397072}}, // x1^3
    {{0, 4, kOne}, {10598868, -78636852, -8185968}}, // x2^4
    {{1, 3, kOne}, {-3108672, 16743888, 1513512}}, // x1 x2^3
    {{2, 2, kOne}, {-25842348, 239106924, 17610264}}, // x1^2 x2^2
    {{3, 1, kOne}, {1228248, 166164264, 15954624}}, // x1^3 x2
};

// c1phi: S / (336 Dphi)
constexpr EvenRow kV2C1phi[] = {
    {{0, 1, kOne}, {-248, -5040}}, // x2
    {{1, 0, kOne}, {-14519, -40884}}, // x1
    {{0, 2, kOne}, {8812, 816}}, // x2^2
    {{1, 1, kOne}, {-33659, -48756}}, // x1 x2
    {{2, 0, kOne}, {-6168, -12720}}, // x1^2
    {{0, 3, kOne}, {1668, -1536}}, // x2^3
    {{1, 2, kOne}, {1692, -1824}}, // x1 x2^2
    {{2, 1, kOne}, {-20784, -7848}}, // x1^2 x2
};

// c15phi: S / (120 Dphi)
constexpr OddRow kV2C15phi[] = {
    {{0, 0, kN}, {-4650, 4020, -4650}, {-4650, 4020, 4650}, 0}, // N
    {{0, 0, kN2}, {8030, -6160, 8030}, {8030, -6160, -8030}, -10560}, // N^2
    {{0, 0, kN3}, {}, {}, 10770}, // N^3
    {{0, 0, kN4}, {-3650, 2800, -3650}, {-3650, 2800, 3650}, 4800}, // N^4
    {{0, 0, kN5}, {270, -660, 270}, {270, -660, -270}, -5010}, // N^5
    {{0, 1, kN}, {630, 1380, 630}, {630, 1380, -630}, 0}, // x2 N
    {{1, 0, kN}, {-12720, 8520, -12720}, {-12720, 8520, 12720}, 20400}, // x1 N
    {{1, 0, kN2}, {10585, -8120, 10585}, {10585, -8120, -10585}, -13920}, // x1 N^2
    {{1, 1, kN}, {-1080, 2640, -1080}, {-1080, 2640, 1080}, 5010}, // x1 x2 N
    {{2, 0, kN}, {-1800, 900, -1800}, {-1800, 900, 1800}, 10020}, // x1^2 N
    {{3, 0, kN}, {}, {}, -49}, // x1^3 N
};

// c2phi: S / (1016064 Dphi)
constexpr EvenRow kV2C2phi[] = {
    {{0, 1, kOne}, {-17485880, -41372352, -4826304}, // x2
     {-2921184, 2794176, 3048192, -2921184, -3048192}, // chi1^2
     {-24893568, 6096384}, // chi1 chi2
     {-2921184, 2794176, 3048192, 2921184, 3048192}}, // chi2^2
    {{1, 0, kOne}, {-810040625, 1107212616, 156821616}, // x1
     {36927576, -128214576, 54359424, 36927576, -54359424}, // chi1^2
     {64647072, 108718848}, // chi1 chi2
     {36927576, -128214576, 54359424, -36927576, 54359424}}, // chi2^2
    {{0, 2, kOne}, {167597428, -802448352, -31074624}, // x2^2
     {-2921184, 36324288, -30481920, -2921184, 30481920}, // chi1^2
     {42166656, -60963840}, // chi1 chi2
     {-2921184, 36324288, -30481920, 2921184, -30481920}}, // chi2^2
    {{1, 1, kOne}, {-1164799565, 3552514488, 669837168}, // x1 x2
     {43023960, -196798896, 110750976, 43023960, -110750976}, // chi1^2
     {-23750496, 221501952}, // chi1 chi2
     {43023960, -196798896, 110750976, -43023960, 110750976}}, // chi2^2
    {{2, 0, kOne}, {-786958776, 2617934688, 454785408}}, // x1^2
    {{0, 3, kOne}, {236671740, -1003361904, -68572224}}, // x2^3
    {{1, 2, kOne}, {-354901068, 2025295488, 394390080}, // x1 x2^2
     {-5080320, 20321280, -10160640, -5080320, 10160640}, // chi1^2
     {0, -20321280}, // chi1 chi2
     {-5080320, 20321280, -10160640, 5080320, -10160640}}, // chi2^2
    {{2, 1, kOne}, {-842184576, 3977596152, 545965056}, // x1^2 x2
     {14732928, -58931712, 29465856, 14732928, -29465856}, // chi1^2
     {0, 58931712}, // chi1 chi2
     {14732928, -58931712, 29465856, -14732928, 29465856}}, // chi2^2
    {{3, 0, kOne}, {-104362272, 687760416, 124504128}}, // x1^3
    {{0, 4, kOne}, {42395472, -314547408, -32743872}}, // x2^4
    {{1, 3, kOne}, {13390272, -11467008, 217728}}, // x1 x2^3
    {{2, 2, kOne}, {-144616752, 933203376, 102374496}}, // x1^2 x2^2
    {{3, 1, kOne}, {8330112, 710349696, 101588256}}, // x1^3 x2
};

static_assert(exchangeSymmetric(kV2C15r) && exchangeSymmetric(kV2C2r) && exchangeSymmetric(kV2C15phi) &&
              exchangeSymmetric(kV2C2phi));
static_assert(usesOnly(kV2C1r, kV2Factors) && usesOnly(kV2C15r, kV2Factors) && usesOnly(kV2C2r, kV2Factors) &&
              usesOnly(kV2C1phi, kV2Factors) && usesOnly(kV2C15phi, kV2Factors) && usesOnly(kV2C2phi, kV2Factors));

// V4 takes c15r and c15phi of V3 (kV3C15r, kV3C15phi).
// c1r: S / (336 Dr N^2)
constexpr EvenRow kV4C1r[] = {
    {{0, 1, kOne}, {-1714, 3216}}, // x2
    {{1, 0, kOne}, {-23074, -24}}, // x1
    {{0, 2, kOne}, {2029, -268}}, // x2^2
    {{1, 1, kOne}, {-31655, 8024}}, // x1 x2
    {{2, 0, kOne}, {-4524, -1320}}, // x1^2
    {{0, 3, kOne}, {3919, -4188}}, // x2^3
    {{1, 2, kOne}, {-8693, 8496}}, // x1 x2^2
    {{2, 1, kOne}, {-4524, -1320}}, // x1^2 x2
};

// c2r: S / (1016064 Dr)
constexpr EvenRow kV4C2r[] = {
    {{0, 0, kOne}, {}, // 1
     {}, // chi1^2
     {-44706816, 44706816}, // chi1 chi2
     {}}, // chi2^2
    {{0, 1, kOne}, {31547882, -33197760, -7023744}, // x2
     {-1460592, 10541664, -7620480, -1460592, 7620480}, // chi1^2
     {5842368, -15240960}, // chi1 chi2
     {-1460592, 10541664, -7620480, 1460592, -7620480}}, // chi2^2
    {{1, 0, kOne}, {-612181126, 2094814296, 37027872}, // x1
     {11081448, -37911888, 15748992, 11081448, -15748992}, // chi1^2
     {23750496, 31497984}, // chi1 chi2
     {11081448, -37911888, 15748992, -11081448, 15748992}}, // chi2^2
    {{0, 2, kOne}, {65766531, -366144264, -364368}}, // x2^2
    {{1, 1, kOne}, {-44377377, 1708027596, 95561232}}, // x1 x2
    {{2, 0, kOne}, {-389779884, 1979100864, 122066784}}, // x1^2
    {{0, 3, kOne}, {6528201, -117544968, -32602128}}, // x2^3
    {{1, 2, kOne}, {41279325, -76602276, 37818192}}, // x1 x2^2
    {{2, 1, kOne}, {-36608436, 486495720, 31731696}}, // x1^2 x2
    {{3, 0, kOne}, {-38512656, 339404688, 34794144}}, // x1^3
    {{0, 4, kInvN2}, {2461296, -8687232, -4631808}}, // x2^4/N^2
    {{1, 3, kInvN2}, {-7065168, 27837504, 1692672}}, // x1 x2^3/N^2
    {{2, 2, kInvN2}, {2344896, -9528192, 594432}}, // x1^2 x2^2/N^2
    {{0, 5, kInvN4}, {-557568, 1799424, 1723392}}, // x2^5/N^4
    {{1, 4, kInvN4}, {1153152, -4604544, -32256}}, // x1 x2^4/N^4
    {{2, 3, kInvN4}, {-508032, 2201472, -677376}}, // x1^2 x2^3/N^4
};

// c1phi: S / (336 Dphi N^2)
constexpr EvenRow kV4C1phi[] = {
    {{0, 1, kOne}, {-3428, 6432}}, // x2
    {{1, 0, kOne}, {-14519, -40884}}, // x1
    {{0, 2, kOne}, {4058, -536}}, // x2^2
    {{1, 1, kOne}, {-35296, -23048}}, // x1 x2
    {{2, 0, kOne}, {-6168, -12720}}, // x1^2
    {{0, 3, kOne}, {7838, -8376}}, // x2^3
    {{1, 2, kOne}, {-21241, 19692}}, // x1 x2^2
    {{2, 1, kOne}, {-6168, -12720}}, // x1^2 x2
};

// c2phi: S / (1016064 Dphi)
constexpr EvenRow kV4C2phi[] = {
    {{0, 1, kOne}, {63095764, -66395520, -14047488}, // x2
     {-2921184, 21083328, -15240960, -2921184, 15240960}, // chi1^2
     {11684736, -30481920}, // chi1 chi2
     {-2921184, 21083328, -15240960, 2921184, -15240960}}, // chi2^2
    {{1, 0, kOne}, {-810040625, 1107212616, 156821616}, // x1
     {36927576, -128214576, 54359424, 36927576, -54359424}, // chi1^2
     {64647072, 108718848}, // chi1 chi2
     {36927576, -128214576, 54359424, -36927576, 54359424}}, // chi2^2
    {{0, 2, kOne}, {131533062, -732288528, -728736}}, // x2^2
    {{1, 1, kOne}, {-114233592, 2278652976, 150214368}}, // x1 x2
    {{2, 0, kOne}, {-786958776, 2617934688, 454785408}}, // x1^2
    {{0, 3, kOne}, {13056402, -235089936, -65204256}}, // x2^3
    {{1, 2, kOne}, {100997769, -214125624, 44849328}}, // x1 x2^2
    {{2, 1, kOne}, {-114460992, 993756600, 72263232}}, // x1^2 x2
    {{3, 0, kOne}, {-104362272, 687760416, 124504128}}, // x1^3
    {{0, 4, kInvN2}, {4922592, -17374464, -9263616}}, // x2^4/N^2
    {{1, 3, kInvN2}, {-13087200, 45504000, 27379200}}, // x1 x2^3/N^2
    {{2, 2, kInvN2}, {7903872, -31186944, -1714176}}, // x1^2 x2^2/N^2
    {{0, 5, kInvN4}, {-1115136, 3598848, 3446784}}, // x2^5/N^4
    {{1, 4, kInvN4}, {3066624, -11662848, -2414592}}, // x1 x2^4/N^4
    {{2, 3, kInvN4}, {-2104704, 9120384, -2806272}}, // x1^2 x2^3/N^4
};
static_assert(exchangeSymmetric(kV4C2r) && exchangeSymmetric(kV4C2phi));
static_assert(usesOnly(kV4C1r, kV4Factors) && usesOnly(kV4C2r, kV4Factors) && usesOnly(kV4C1phi, kV4Factors) &&
              usesOnly(kV4C2phi, kV4Factors));

// The variables of one point of the orbit that every variant reads: u and
// its powers, x1 = rdot^2 / u, x2 = r rddot / u, 1 + x2, N = sqrt(1 + x2)
// floored at sqrt(0.0001) = 0.01 (also for a NaN x2), the denominators Dr,
// Dphi and the leading factors.
struct OrbitPoint {
    double u, u15, u2, x1, x2, onePlusX2, N, Dr, Dphi, leadr, leadphi;
};

OrbitPoint orbitPoint(double r, double rdot, double rddot)
{
    OrbitPoint o;
    o.u = 1.0 / r;
    const double s = std::sqrt(o.u);
    o.u15 = o.u * s;
    o.u2 = o.u15 * s;
    o.x1 = rdot * rdot / o.u;
    o.x2 = r * rddot / o.u;
    o.onePlusX2 = 1.0 + o.x2;
    o.N = o.onePlusX2 > 0.0001 ? std::sqrt(o.onePlusX2) : 0.01;
    o.Dr = 6.0 + 7.0 * o.x1 - 5.0 * o.x2;
    o.Dphi = 12.0 + 29.0 * o.x1 - 10.0 * o.x2;
    o.leadr = (6.0 + 7.0 * o.x1 - 5.0 * o.x2) / 6.0;
    o.leadphi = 1.0 + 29.0 * o.x1 / 12.0 - 5.0 * o.x2 / 6.0;
    return o;
}

// Status of the variants without a caller in the library: -1 when a factor
// is not finite (eta above 1/4 makes delta NaN; r = 0, a vanishing Dr or
// Dphi or a resummation denominator at 0 give inf or NaN).
int finiteStatus(double radial, double azimuthal)
{
    return std::isfinite(radial) && std::isfinite(azimuthal) ? 0 : -1;
}
} // namespace

EOB_EXPORT int CalculateEccCorrectionToFluxV3(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal, REAL8 e0)
{
    // The initial eccentricity only switches the correction off (a NaN e0 does not).
    if (std::fabs(e0) < 0.001) {
        *radial = 1.0;
        *azimuthal = 1.0;
        return 0;
    }

    const OrbitPoint o = orbitPoint(r, rdot, rddot);
    const Binary b = makeBinary(eta, chi1, chi2);
    const double N = o.N, N2 = N * N, N4 = N2 * N2;

    Powers p;
    fillPowers(p, o.x1, o.x2);
    p.f[kN4] = N4;
    p.f[kN6] = N4 * N2;
    p.f[kInvN4] = 1.0 / N4;
    p.f[kInvOnePlusX2] = 1.0 / o.onePlusX2;

    const double c1r = evenSum<kV3C1r>(p, b) / (336.0 * o.Dr * o.onePlusX2);
    const double c15r = oddSum<kV3C15r>(p, b) / (96.0 * o.Dr * N);
    const double c2r = evenSum<kV3C2r>(p, b) / (1016064.0 * o.Dr);
    const double c1phi = evenSum<kV3C1phi>(p, b) / (336.0 * o.Dphi * o.onePlusX2);
    const double c15phi = oddSum<kV3C15phi>(p, b) / (120.0 * o.Dphi * N);
    const double c2phi = evenSum<kV3C2phi>(p, b) / (1016064.0 * o.Dphi);

    *azimuthal = resummed(o.leadphi, c1phi, c15phi, c2phi, o.u, o.u15, o.u2);
    *radial = resummed(o.leadr, c1r, c15r, c2r, o.u, o.u15, o.u2);
    return 0;
}

EOB_EXPORT void CalculateEccCorrectionCoeffs(REAL8 eta, REAL8 chi1, REAL8 chi2, EccCorrectionCoeffs *c)
{
    const double eta2 = eta * eta;
    const double delta = std::sqrt(1.0 - 4.0 * eta);
    const double chi1sq = chi1 * chi1;
    const double chi2sq = chi2 * chi2;

    c->rC1_0 = -181.0 / 28.0 + 43.0 / 14.0 * eta;
    c->rC1_1 = -181.0 / 28.0 + 43.0 / 14.0 * eta;
    c->rC1_2 = -6341.0 / 336.0 + 226.0 / 7.0 * eta;
    c->rC1_3 = -22247.0 / 336.0 + 1003.0 / 42.0 * eta;
    c->rC1_4 = -8009.0 / 168.0 - 99.0 / 14.0 * eta;
    c->rC1_5 = 3919.0 / 336.0 - 349.0 / 28.0 * eta;
    c->rC1_6 = 2029.0 / 336.0 - 67.0 / 84.0 * eta;
    c->rC1_7 = -857.0 / 168.0 + 67.0 / 7.0 * eta;
    c->phiC1_0 = 149.0 / 14.0 - 62.0 / 7.0 * eta;
    c->phiC1_1 = 149.0 / 14.0 - 62.0 / 7.0 * eta;
    c->phiC1_2 = -11497.0 / 336.0 + 2453.0 / 28.0 * eta;
    c->phiC1_3 = 230.0 / 21.0 - 2881.0 / 42.0 * eta;
    c->phiC1_4 = 14713.0 / 336.0 - 4219.0 / 28.0 * eta;
    c->phiC1_5 = 3919.0 / 168.0 - 349.0 / 14.0 * eta;
    c->phiC1_6 = 2029.0 / 168.0 - 67.0 / 42.0 * eta;
    c->phiC1_7 = -857.0 / 84.0 + 134.0 / 7.0 * eta;
    c->rC15_0 = -5.0 / 96.0 * pi;
    c->rC15_1 = -5.0 / 96.0 * pi;
    c->rC15_2 = (-331.0 / 24.0 + 13.0 / 4.0 * eta - 331.0 / 24.0 * delta) * chi1 +
        (-331.0 / 24.0 + 13.0 / 4.0 * eta + 331.0 / 24.0 * delta) * chi2 - 377.0 / 3.0 * pi;
    c->rC15_3 = (-247.0 / 24.0 + 25.0 / 12.0 * eta - 247.0 / 24.0 * delta) * chi1 +
        (-247.0 / 24.0 + 25.0 / 12.0 * eta + 247.0 / 24.0 * delta) * chi2 - 293.0 / 3.0 * pi;
    c->rC15_4 = (79.0 / 12.0 - 19.0 / 4.0 * eta + 79.0 / 12.0 * delta) * chi1 +
        (79.0 / 12.0 - 19.0 / 4.0 * eta - 79.0 / 12.0 * delta) * chi2 + 167.0 / 8.0 * pi;
    c->rC15_5 = (13.0 / 12.0 - 35.0 / 12.0 * eta + 13.0 / 12.0 * delta) * chi1 +
        (13.0 / 12.0 - 35.0 / 12.0 * eta - 13.0 / 12.0 * delta) * chi2 - 185.0 / 8.0 * pi;
    c->phiC15_0 = 49.0 / 120.0 * pi;
    c->phiC15_1 = (15.0 - 15.0 / 2.0 * eta + 15.0 * delta) * chi1 + (15.0 - 15.0 / 2.0 * eta - 15.0 * delta) * chi2 -
        167.0 / 2.0 * pi;
    c->phiC15_2 = (-857.0 / 24.0 + 43.0 / 2.0 * eta - 857.0 / 24.0 * delta) * chi1 +
        (-857.0 / 24.0 + 43.0 / 2.0 * eta + 857.0 / 24.0 * delta) * chi2 - 167.0 / 4.0 * pi;
    c->phiC15_3 = (427.0 / 24.0 - 10.0 / 3.0 * eta + 427.0 / 24.0 * delta) * chi1 +
        (427.0 / 24.0 - 10.0 / 3.0 * eta - 427.0 / 24.0 * delta) * chi2 - 54.0 * pi;
    c->phiC15_4 = (79.0 / 6.0 - 19.0 / 2.0 * eta + 79.0 / 6.0 * delta) * chi1 +
        (79.0 / 6.0 - 19.0 / 2.0 * eta - 79.0 / 6.0 * delta) * chi2 + 167.0 / 4.0 * pi;
    c->phiC15_5 = (13.0 / 6.0 - 35.0 / 6.0 * eta + 13.0 / 6.0 * delta) * chi1 +
        (13.0 / 6.0 - 35.0 / 6.0 * eta - 13.0 / 6.0 * delta) * chi2 - 185.0 / 4.0 * pi;
    c->rC2_0 = 1.0 / 2.0 - 13.0 / 6.0 * eta + 2.0 / 3.0 * eta2;
    c->rC2_1 = 143.0 / 126.0 - 571.0 / 126.0 * eta - 2.0 / 63.0 * eta2;
    c->rC2_2 = 242.0 / 441.0 - 781.0 / 441.0 * eta - 748.0 / 441.0 * eta2;
    c->rC2_3 = 93.0 / 196.0 - 92.0 / 49.0 * eta - 4.0 / 49.0 * eta2;
    c->rC2_4 = 36983.0 / 21168.0 - 3491.0 / 588.0 * eta - 5564.0 / 1323.0 * eta2;
    c->rC2_5 = -6803.0 / 21168.0 + 269.0 / 882.0 * eta + 5189.0 / 1323.0 * eta2;
    c->rC2_6 = -58295.0 / 1008.0 + 107017.0 / 336.0 * eta + 5609.0 / 168.0 * eta2;
    c->rC2_7 = -719923.0 / 9408.0 + 733387.0 / 1568.0 * eta + 138949.0 / 2352.0 * eta2;
    c->rC2_8 = -4431641.0 / 9408.0 + 2271995.0 / 1176.0 * eta + 141517.0 / 1176.0 * eta2;
    c->rC2_9 = 1403989.0 / 112896.0 - 164755.0 / 4032.0 * eta + 477269.0 / 7056.0 * eta2;
    c->rC2_10 = -17323609.0 / 112896.0 + 2301163.0 / 1344.0 * eta + 439289.0 / 7056.0 * eta2;
    c->rC2_11 = -380212379.0 / 508032.0 + 29393495.0 / 14112.0 * eta + 431311.0 / 10584.0 * eta2 +
        (125.0 / 32.0 - 149.0 / 16.0 * eta + 3.0 / 2.0 * eta2 + 125.0 / 32.0 * delta - 3.0 / 2.0 * delta * eta) * chi1sq +
        (187.0 / 8.0 * eta + 3.0 * eta2) * chi1 * chi2 +
        (125.0 / 32.0 - 149.0 / 16.0 * eta + 3.0 / 2.0 * eta2 - 125.0 / 32.0 * delta + 3.0 / 2.0 * delta * eta) * chi2sq;
    c->rC2_12 = 936881.0 / 112896.0 - 1728233.0 / 14112.0 * eta - 246601.0 / 7056.0 * eta2;
    c->rC2_13 = 7157819.0 / 112896.0 - 557185.0 / 1568.0 * eta + 5699.0 / 7056.0 * eta2;
    c->rC2_14 = 16168237.0 / 508032.0 - 21115.0 / 588.0 * eta - 16889.0 / 2646.0 * eta2 +
        (-23.0 / 16.0 + 83.0 / 8.0 * eta - 15.0 / 2.0 * eta2 - 23.0 / 16.0 * delta + 15.0 / 2.0 * delta * eta) * chi1sq +
        (23.0 / 4.0 * eta - 15.0 * eta2) * chi1 * chi2 +
        (-23.0 / 16.0 + 83.0 / 8.0 * eta - 15.0 / 2.0 * eta2 + 23.0 / 16.0 * delta - 15.0 / 2.0 * delta * eta) * chi2sq;
    c->rC2_15 = -4813.0 / 21168.0 + 431.0 / 294.0 * eta - 2945.0 / 1323.0 * eta2 +
        (-44.0 * eta + 44.0 * eta2) * chi1 * chi2;
    c->phiC2_0 = -29.0 / 14.0 + 377.0 / 42.0 * eta - 58.0 / 21.0 * eta2;
    c->phiC2_1 = 1331.0 / 441.0 - 5062.0 / 441.0 * eta - 1048.0 / 441.0 * eta2;
    c->phiC2_2 = -484.0 / 441.0 + 1562.0 / 441.0 * eta + 1496.0 / 441.0 * eta2;
    c->phiC2_3 = 627.0 / 98.0 - 1301.0 / 49.0 * eta + 188.0 / 49.0 * eta2;
    c->phiC2_4 = -15299.0 / 1512.0 + 13660.0 / 441.0 * eta + 50266.0 / 1323.0 * eta2;
    c->phiC2_5 = 51277.0 / 10584.0 - 7541.0 / 441.0 * eta - 12062.0 / 1323.0 * eta2;
    c->phiC2_6 = -55655.0 / 504.0 + 15461.0 / 24.0 * eta + 2123.0 / 28.0 * eta2;
    c->phiC2_7 = -394435.0 / 2352.0 + 4644559.0 / 4704.0 * eta + 9015.0 / 98.0 * eta2;
    c->phiC2_8 = -9410885.0 / 14112.0 + 5667677.0 / 2352.0 * eta + 31301.0 / 84.0 * eta2;
    c->phiC2_9 = 16230547.0 / 338688.0 - 2127961.0 / 14112.0 * eta + 2248037.0 / 21168.0 * eta2;
    c->phiC2_10 = -8917985.0 / 42336.0 + 16732061.0 / 7056.0 * eta - 438415.0 / 10584.0 * eta2;
    c->phiC2_11 = -676564289.0 / 1016064.0 + 7460071.0 / 14112.0 * eta + 13249.0 / 48.0 * eta2 +
        (235.0 / 32.0 - 163.0 / 16.0 * eta - 9.0 / 2.0 * eta2 + 235.0 / 32.0 * delta + 9.0 / 2.0 * delta * eta) * chi1sq +
        (509.0 / 8.0 * eta - 9.0 * eta2) * chi1 * chi2 +
        (235.0 / 32.0 - 163.0 / 16.0 * eta - 9.0 / 2.0 * eta2 - 235.0 / 32.0 * delta - 9.0 / 2.0 * delta * eta) * chi2sq;
    c->phiC2_12 = 2176067.0 / 169344.0 - 1632569.0 / 7056.0 * eta - 679211.0 / 10584.0 * eta2;
    c->phiC2_13 = 21922177.0 / 169344.0 - 5085337.0 / 7056.0 * eta - 7591.0 / 10584.0 * eta2;
    c->phiC2_14 = 15773941.0 / 254016.0 - 57635.0 / 882.0 * eta - 871.0 / 63.0 * eta2 +
        (-23.0 / 8.0 + 83.0 / 4.0 * eta - 15.0 * eta2 - 23.0 / 8.0 * delta + 15.0 * delta * eta) * chi1sq +
        (23.0 / 2.0 * eta - 30.0 * eta2) * chi1 * chi2 +
        (-23.0 / 8.0 + 83.0 / 4.0 * eta - 15.0 * eta2 + 23.0 / 8.0 * delta - 15.0 * delta * eta) * chi2sq;
}

EOB_EXPORT int CalculateEccCorrectionToFluxV3X(REAL8 r, REAL8 rdot, REAL8 rddot, REAL8 *radial, REAL8 *azimuthal,
                                               REAL8 e0, const EccCorrectionCoeffs *c)
{
    if (std::fabs(e0) < 0.001) {
        *radial = 1.0;
        *azimuthal = 1.0;
        return 0;
    }

    const OrbitPoint o = orbitPoint(r, rdot, rddot);
    const double x1 = o.x1, x2 = o.x2, N = o.N, Dr = o.Dr, Dphi = o.Dphi;
    const double N2 = N * N;
    const double invN2 = 1.0 / N2;

    const double x1sq = x1 * x1;
    const double x1cu = x1sq * x1;
    const double x2sq = x2 * x2;
    const double x2cu = x2sq * x2;

    const double c1r = (c->rC1_0 * x1sq * x2 + c->rC1_1 * x1sq + c->rC1_2 * x1 * x2sq + c->rC1_3 * x1 * x2 +
                        c->rC1_4 * x1 + c->rC1_5 * x2cu + c->rC1_6 * x2sq + c->rC1_7 * x2) /
                       (Dr * N2);
    const double c1phi = (c->phiC1_0 * x1sq * x2 + c->phiC1_1 * x1sq + c->phiC1_2 * x1 * x2sq +
                          c->phiC1_3 * x1 * x2 + c->phiC1_4 * x1 + c->phiC1_5 * x2cu + c->phiC1_6 * x2sq +
                          c->phiC1_7 * x2) /
                         (Dphi * N2);

    const double c15r = -(c->rC15_0 * x1sq * x2 + c->rC15_1 * x1sq + c->rC15_2 * x1 * x2 + c->rC15_3 * x1 +
                          c->rC15_4 * x2sq + c->rC15_5 * x2) /
                        (Dr * N);
    const double c15phi = -(c->phiC15_0 * x1cu + c->phiC15_1 * x1sq + c->phiC15_2 * x1 * x2 + c->phiC15_3 * x1 +
                            c->phiC15_4 * x2sq + c->phiC15_5 * x2) /
                          (Dphi * N);

    const double P0 = c->rC2_0 * x1sq + c->rC2_1 * x1 + c->rC2_2;
    const double P1 = c->rC2_3 * x1sq + c->rC2_4 * x1 + c->rC2_5;
    const double P2 = c->rC2_6 * x1cu + c->rC2_7 * x1sq * x2 + c->rC2_8 * x1sq + c->rC2_9 * x1 * x2sq +
                      c->rC2_10 * x1 * x2 + c->rC2_11 * x1 + c->rC2_12 * x2cu + c->rC2_13 * x2sq + c->rC2_14 * x2 +
                      c->rC2_15;
    const double c2r = ((P0 * invN2 + P1) * invN2 + P2) / Dr;

    const double Q0 = (c->phiC2_0 * x1sq + c->phiC2_1 * x1 * x2 + c->phiC2_2 * x2sq) * x2cu;
    const double Q1 = (c->phiC2_3 * x1sq + c->phiC2_4 * x1 * x2 + c->phiC2_5 * x2sq) * x2sq;
    const double Q2 = c->phiC2_6 * x1cu + c->phiC2_7 * x1sq * x2 + c->phiC2_8 * x1sq + c->phiC2_9 * x1 * x2sq +
                      c->phiC2_10 * x1 * x2 + c->phiC2_11 * x1 + c->phiC2_12 * x2cu + c->phiC2_13 * x2sq +
                      c->phiC2_14 * x2;
    const double c2phi = ((Q0 * invN2 + Q1) * invN2 + Q2) / Dphi;

    *azimuthal = resummed(o.leadphi, c1phi, c15phi, c2phi, o.u, o.u15, o.u2);
    *radial = resummed(o.leadr, c1r, c15r, c2r, o.u, o.u15, o.u2);
    return 0;
}

EOB_EXPORT int CalculateEccCorrectionToFlux(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                            REAL8 *radial, REAL8 *azimuthal)
{
    const OrbitPoint o = orbitPoint(r, rdot, rddot);
    const double onePlusX2 = o.onePlusX2, Dr = o.Dr, Dphi = o.Dphi;
    // The first generation floors N at 0 instead: below the floor every term
    // with a power of N drops out.
    const double N = onePlusX2 > 0.0 ? std::sqrt(onePlusX2) : 0.0;
    const double N4 = (N * N) * (N * N);
    const Binary b = makeBinary(eta, chi1, chi2);

    // (u + r rddot)(7 rdot^2 + 6 u - 5 r rddot) / (6 u^2) and its azimuthal
    // twin, written through 1 + x2 and Dr, Dphi (exactly 1 on a circular orbit).
    const double leadr = onePlusX2 * Dr / 6.0;
    const double leadphi = onePlusX2 * Dphi / 12.0;

    Powers p;
    fillPowers(p, o.x1, o.x2);
    p.f[kN] = N;
    p.f[kN4] = N4;
    p.f[kN5] = N4 * N;

    const double c1r = evenSum<kGen1C1r>(p, b) / (168.0 * Dr * onePlusX2);
    const double c15r = oddSum<kGen1C15r>(p, b) / (96.0 * Dr * onePlusX2);
    const double c2r = evenSum<kGen1C2r>(p, b) / (508032.0 * Dr * onePlusX2);
    const double c1phi = evenSum<kGen1C1phi>(p, b) / (336.0 * Dphi * onePlusX2);
    const double c15phi = oddSum<kGen1C15phi>(p, b) / (120.0 * Dphi * onePlusX2);
    const double c2phi = evenSum<kGen1C2phi>(p, b) / (1016064.0 * Dphi * onePlusX2);

    *azimuthal = resummed(leadphi, c1phi, c15phi, c2phi, o.u, o.u15, o.u2);
    *radial = resummed(leadr, c1r, c15r, c2r, o.u, o.u15, o.u2);
    return 0;
}

EOB_EXPORT int CalculateEccCorrectionToFluxV2(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal)
{
    const OrbitPoint o = orbitPoint(r, rdot, rddot);
    const Binary b = makeBinary(eta, chi1, chi2);
    const double N = o.N, N2 = N * N, N4 = N2 * N2, N6 = N4 * N * N;

    Powers p;
    fillPowers(p, o.x1, o.x2);
    p.f[kN] = N;
    p.f[kN2] = N2;
    p.f[kN3] = N2 * N;
    p.f[kN4] = N4;
    p.f[kN5] = N4 * N;

    const double c1r = evenSum<kV2C1r>(p, b) / (168.0 * o.Dr);
    const double c15r = oddSum<kV2C15r>(p, b) / (96.0 * o.Dr);
    const double c2r = evenSum<kV2C2r>(p, b) / (508032.0 * o.Dr);
    const double c1phi = evenSum<kV2C1phi>(p, b) / (336.0 * o.Dphi);
    const double c15phi = oddSum<kV2C15phi>(p, b) / (120.0 * o.Dphi);
    const double c2phi = evenSum<kV2C2phi>(p, b) / (1016064.0 * o.Dphi);

    // lead N^6 / (N^4 - N^2 c1 u - N^2 c15 u^(3/2) + (c1^2 - N^2 c2) u^2)
    *azimuthal = o.leadphi * N6 /
                 (N4 - N2 * c1phi * o.u - N2 * c15phi * o.u15 + (c1phi * c1phi - N2 * c2phi) * o.u2);
    *radial = o.leadr * N6 / (N4 - N2 * c1r * o.u - N2 * c15r * o.u15 + (c1r * c1r - N2 * c2r) * o.u2);
    return finiteStatus(*radial, *azimuthal);
}

EOB_EXPORT int CalculateEccCorrectionToFluxV4(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal)
{
    const OrbitPoint o = orbitPoint(r, rdot, rddot);
    const Binary b = makeBinary(eta, chi1, chi2);
    const double N = o.N, N2 = N * N, N4 = N2 * N2;

    Powers p;
    fillPowers(p, o.x1, o.x2);
    p.f[kInvN2] = 1.0 / N2;
    p.f[kInvN4] = 1.0 / N4;

    const double c1r = evenSum<kV4C1r>(p, b) / (336.0 * o.Dr * N2);
    const double c15r = oddSum<kV3C15r>(p, b) / (96.0 * o.Dr * N);
    const double c2r = evenSum<kV4C2r>(p, b) / (1016064.0 * o.Dr);
    const double c1phi = evenSum<kV4C1phi>(p, b) / (336.0 * o.Dphi * N2);
    const double c15phi = oddSum<kV3C15phi>(p, b) / (120.0 * o.Dphi * N);
    const double c2phi = evenSum<kV4C2phi>(p, b) / (1016064.0 * o.Dphi);

    *azimuthal = resummed(o.leadphi, c1phi, c15phi, c2phi, o.u, o.u15, o.u2);
    *radial = resummed(o.leadr, c1r, c15r, c2r, o.u, o.u15, o.u2);
    return finiteStatus(*radial, *azimuthal);
}
