// Spin-weighted spherical harmonics of spin weight -2, Jacobi polynomials and
// Wigner rotation matrices.
#include "mySpherical.h"

#include "failValue.h"
#include "myLog.h"
#include "pUtils.h"

#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Binomial coefficient C(n, k) for 0 <= n, k. The GSL routine refuses k > n
// (where the coefficient is 0) and overflows only beyond n = 1023 (C(n, k) <
// 2^n), so both are settled here and its error handler never fires.
double binomial(int64_t n, int64_t k)
{
    if (n < 0 || k < 0 || k > n)
        return 0.0;
    if (n > 1023)
        return std::exp(gsl_sf_lnchoose(static_cast<unsigned>(n), static_cast<unsigned>(k)));
    return gsl_sf_choose(static_cast<unsigned>(n), static_cast<unsigned>(k));
}

// sqrt((2l + 1)/(4 pi)) d^l_{m,2}(theta), for 2 <= l <= 8 and |m| <= l. Each
// mode is a power of cos(theta/2) and sin(theta/2) times a polynomial in
// cos(theta), the normalisation folded into one constant.
double minusTwoHarmonicAmplitude(int l, int m, double theta)
{
    const double x = std::cos(theta);
    if (l == 2) {
        const double sinTheta = std::sin(theta);
        switch (m) {
        case 2: // sqrt(5/(64 pi))
            return 0.15769578262626002 * (1.0 + x) * (1.0 + x);
        case 1: // sqrt(5/(16 pi))
            return 0.31539156525252005 * sinTheta * (1.0 + x);
        case 0: // sqrt(15/(32 pi))
            return 0.3862742020231896 * sinTheta * sinTheta;
        case -1: // sqrt(5/(16 pi))
            return 0.31539156525252005 * sinTheta * (1.0 - x);
        case -2: // sqrt(5/(64 pi))
            return 0.15769578262626002 * (1.0 - x) * (1.0 - x);
        }
        return 0.0;
    }

    // Powers of cos(theta/2), sin(theta/2) and cos(theta) up to what l = 8 needs.
    double ch[11], sh[11], xp[7];
    ch[0] = sh[0] = xp[0] = 1.0;
    const double c = std::cos(0.5 * theta), s = std::sin(0.5 * theta);
    for (int k = 1; k < 11; ++k) {
        ch[k] = ch[k - 1] * c;
        sh[k] = sh[k - 1] * s;
    }
    for (int k = 1; k < 7; ++k)
        xp[k] = xp[k - 1] * x;

    switch (l) {
    case 3:
        switch (m) {
        case 3: // -sqrt(21/(2 pi))
            return -1.8281831978578629 * ch[5] * sh[1];
        case 2: // sqrt(7/(4 pi))
            return 0.7463526651802308 * ch[4] * (3.0 * x - 2.0);
        case 1: // sqrt(35/(8 pi))
            return 1.180087179853287 * ch[3] * sh[1] * (3.0 * x - 1.0);
        case 0: // sqrt(105/(2 pi))
            return 4.087941905733129 * ch[2] * sh[2] * x;
        case -1: // sqrt(35/(8 pi))
            return 1.180087179853287 * ch[1] * sh[3] * (3.0 * x + 1.0);
        case -2: // sqrt(7/(4 pi))
            return 0.7463526651802308 * sh[4] * (3.0 * x + 2.0);
        case -3: // sqrt(21/(2 pi))
            return 1.8281831978578629 * ch[1] * sh[5];
        }
        break;
    case 4:
        switch (m) {
        case 4: // sqrt(63/pi)
            return 4.478115991081385 * ch[6] * sh[2];
        case 3: // -sqrt(63/(2 pi))
            return -3.166506184233564 * ch[5] * sh[1] * (2.0 * x - 1.0);
        case 2: // sqrt(9/(4 pi))
            return 0.8462843753216345 * ch[4] * (7.0 * xp[2] - 7.0 * x + 1.0);
        case 1: // sqrt(9/(8 pi))
            return 0.598413420602149 * ch[3] * sh[1] * (14.0 * xp[2] - 7.0 * x - 1.0);
        case 0: // sqrt(45/(8 pi))
            return 1.3380930871145784 * ch[2] * sh[2] * (7.0 * xp[2] - 1.0);
        case -1: // sqrt(9/(8 pi))
            return 0.598413420602149 * ch[1] * sh[3] * (14.0 * xp[2] + 7.0 * x - 1.0);
        case -2: // sqrt(9/(4 pi))
            return 0.8462843753216345 * sh[4] * (7.0 * xp[2] + 7.0 * x + 1.0);
        case -3: // sqrt(63/(2 pi))
            return 3.166506184233564 * ch[1] * sh[5] * (2.0 * x + 1.0);
        case -4: // sqrt(63/pi)
            return 4.478115991081385 * ch[2] * sh[6];
        }
        break;
    case 5:
        switch (m) {
        case 5: // -sqrt(330/pi)
            return -10.249012754438883 * ch[7] * sh[3];
        case 4: // sqrt(33/pi)
            return 3.2410224072142872 * ch[6] * sh[2] * (5.0 * x - 2.0);
        case 3: // -sqrt(33/(8 pi))
            return -1.1458744610593852 * ch[5] * sh[1] * (15.0 * xp[2] - 12.0 * x + 1.0);
        case 2: // sqrt(11/(4 pi))
            return 0.9356025796273888 * ch[4] * (15.0 * xp[3] - 18.0 * xp[2] + 3.0 * x + 1.0);
        case 1: // sqrt(77/(16 pi))
            return 1.2376858758422884 * ch[3] * sh[1] * (15.0 * xp[3] - 9.0 * xp[2] - 3.0 * x + 1.0);
        case 0: // sqrt(1155/(8 pi))
            return 6.7790847330435975 * ch[2] * sh[2] * (3.0 * xp[3] - x);
        case -1: // sqrt(77/(16 pi))
            return 1.2376858758422884 * ch[1] * sh[3] * (15.0 * xp[3] + 9.0 * xp[2] - 3.0 * x - 1.0);
        case -2: // sqrt(11/(4 pi))
            return 0.9356025796273888 * sh[4] * (15.0 * xp[3] + 18.0 * xp[2] + 3.0 * x - 1.0);
        case -3: // sqrt(33/(8 pi))
            return 1.1458744610593852 * ch[1] * sh[5] * (15.0 * xp[2] + 12.0 * x + 1.0);
        case -4: // sqrt(33/pi)
            return 3.2410224072142872 * ch[2] * sh[6] * (5.0 * x + 2.0);
        case -5: // sqrt(330/pi)
            return 10.249012754438883 * ch[3] * sh[7];
        }
        break;
    case 6:
        switch (m) {
        case 6: // sqrt(6435/(4 pi))
            return 22.629207440787077 * ch[8] * sh[4];
        case 5: // -sqrt(2145/(4 pi))
            return -13.064979007486302 * ch[7] * sh[3] * (3.0 * x - 1.0);
        case 4: // sqrt(195/(32 pi))
            return 1.392731441783546 * ch[6] * sh[2] * (33.0 * xp[2] - 22.0 * x + 1.0);
        case 3: // -sqrt(117/(64 pi))
            return -0.7628304272115412 * ch[5] * sh[1] * (55.0 * xp[3] - 55.0 * xp[2] + 5.0 * x + 3.0);
        case 2: // sqrt(13/(1024 pi))
            return 0.06356920226762842 * ch[4] * (495.0 * xp[4] - 660.0 * xp[3] + 90.0 * xp[2] + 108.0 * x - 17.0);
        case 1: // sqrt(65/(128 pi))
            return 0.4020469364112929 * ch[3] * sh[1] * (99.0 * xp[4] - 66.0 * xp[3] - 36.0 * xp[2] + 18.0 * x + 1.0);
        case 0: // sqrt(1365/(256 pi))
            return 1.3027809717354315 * ch[2] * sh[2] * (33.0 * xp[4] - 18.0 * xp[2] + 1.0);
        case -1: // sqrt(65/(128 pi))
            return 0.4020469364112929 * ch[1] * sh[3] * (99.0 * xp[4] + 66.0 * xp[3] - 36.0 * xp[2] - 18.0 * x + 1.0);
        case -2: // sqrt(13/(1024 pi))
            return 0.06356920226762842 * sh[4] * (495.0 * xp[4] + 660.0 * xp[3] + 90.0 * xp[2] - 108.0 * x - 17.0);
        case -3: // sqrt(117/(64 pi))
            return 0.7628304272115412 * ch[1] * sh[5] * (55.0 * xp[3] + 55.0 * xp[2] + 5.0 * x - 3.0);
        case -4: // sqrt(195/(32 pi))
            return 1.392731441783546 * ch[2] * sh[6] * (33.0 * xp[2] + 22.0 * x + 1.0);
        case -5: // sqrt(2145/(4 pi))
            return 13.064979007486302 * ch[3] * sh[7] * (3.0 * x + 1.0);
        case -6: // sqrt(6435/(4 pi))
            return 22.629207440787077 * ch[4] * sh[8];
        }
        break;
    case 7:
        switch (m) {
        case 7: // -sqrt(15015/(2 pi))
            return -48.8846752114076 * ch[9] * sh[5];
        case 6: // sqrt(2145/(4 pi))
            return 13.064979007486302 * ch[8] * sh[4] * (7.0 * x - 2.0);
        case 5: // -sqrt(165/(32 pi))
            return -1.2811265943048604 * ch[7] * sh[3] * (91.0 * xp[2] - 52.0 * x + 1.0);
        case 4: // sqrt(165/(32 pi))
            return 1.2811265943048604 * ch[6] * sh[2] * (91.0 * xp[3] - 78.0 * xp[2] + 3.0 * x + 4.0);
        case 3: // -sqrt(15/(512 pi))
            return -0.0965685505057974 * ch[5] * sh[1] * (1001.0 * xp[4] - 1144.0 * xp[3] + 66.0 * xp[2] + 176.0 * x - 19.0);
        case 2: // sqrt(15/(1024 pi))
            return 0.06828427691200495 * ch[4] * (1001.0 * xp[5] - 1430.0 * xp[4] + 110.0 * xp[3] + 440.0 * xp[2] - 95.0 * x - 10.0);
        case 1: // sqrt(45/(2048 pi))
            return 0.08363081794466115 * ch[3] * sh[1] * (1001.0 * xp[5] - 715.0 * xp[4] - 550.0 * xp[3] + 330.0 * xp[2] + 45.0 * x - 15.0);
        case 0: // sqrt(315/(256 pi))
            return 0.6258357354491761 * ch[2] * sh[2] * (143.0 * xp[5] - 110.0 * xp[3] + 15.0 * x);
        case -1: // sqrt(45/(2048 pi))
            return 0.08363081794466115 * ch[1] * sh[3] * (1001.0 * xp[5] + 715.0 * xp[4] - 550.0 * xp[3] - 330.0 * xp[2] + 45.0 * x + 15.0);
        case -2: // sqrt(15/(1024 pi))
            return 0.06828427691200495 * sh[4] * (1001.0 * xp[5] + 1430.0 * xp[4] + 110.0 * xp[3] - 440.0 * xp[2] - 95.0 * x + 10.0);
        case -3: // sqrt(15/(512 pi))
            return 0.0965685505057974 * ch[1] * sh[5] * (1001.0 * xp[4] + 1144.0 * xp[3] + 66.0 * xp[2] - 176.0 * x - 19.0);
        case -4: // sqrt(165/(32 pi))
            return 1.2811265943048604 * ch[2] * sh[6] * (91.0 * xp[3] + 78.0 * xp[2] + 3.0 * x - 4.0);
        case -5: // sqrt(165/(32 pi))
            return 1.2811265943048604 * ch[3] * sh[7] * (91.0 * xp[2] + 52.0 * x + 1.0);
        case -6: // sqrt(2145/(4 pi))
            return 13.064979007486302 * ch[4] * sh[8] * (7.0 * x + 2.0);
        case -7: // sqrt(15015/(2 pi))
            return 48.8846752114076 * ch[5] * sh[9];
        }
        break;
    case 8:
        switch (m) {
        case 8: // sqrt(34034/pi)
            return 104.08342166925111 * ch[10] * sh[6];
        case 7: // -sqrt(17017/(2 pi))
            return -52.041710834625555 * ch[9] * sh[5] * (4.0 * x - 1.0);
        case 6: // sqrt(255255/(4 pi))
            return 142.5220947764271 * ch[8] * sh[4] * (2.0 * xp[2] - x);
        case 5: // -sqrt(12155/(32 pi))
            return -10.995818333808732 * ch[7] * sh[3] * (28.0 * xp[3] - 21.0 * xp[2] + 1.0);
        case 4: // sqrt(935/(32 pi))
            return 3.049691293710338 * ch[6] * sh[2] * (91.0 * xp[4] - 91.0 * xp[3] + 13.0 * x - 1.0);
        case 3: // -sqrt(561/(512 pi))
            return -0.5905701795806945 * ch[5] * sh[1] * (364.0 * xp[5] - 455.0 * xp[4] + 130.0 * xp[2] - 20.0 * x - 3.0);
        case 2: // sqrt(17/(1024 pi))
            return 0.07269416393251997 * ch[4] * (2002.0 * xp[6] - 3003.0 * xp[5] + 1430.0 * xp[3] - 330.0 * xp[2] - 99.0 * x + 16.0);
        case 1: // sqrt(595/(2048 pi))
            return 0.304101505623273 * ch[3] * sh[1] * (572.0 * xp[6] - 429.0 * xp[5] - 429.0 * xp[4] + 286.0 * xp[3] + 66.0 * xp[2] - 33.0 * x - 1.0);
        case 0: // sqrt(5355/(1024 pi))
            return 1.290193420771532 * ch[2] * sh[2] * (143.0 * xp[6] - 143.0 * xp[4] + 33.0 * xp[2] - 1.0);
        case -1: // sqrt(595/(2048 pi))
            return 0.304101505623273 * ch[1] * sh[3] * (572.0 * xp[6] + 429.0 * xp[5] - 429.0 * xp[4] - 286.0 * xp[3] + 66.0 * xp[2] + 33.0 * x - 1.0);
        case -2: // sqrt(17/(1024 pi))
            return 0.07269416393251997 * sh[4] * (2002.0 * xp[6] + 3003.0 * xp[5] - 1430.0 * xp[3] - 330.0 * xp[2] + 99.0 * x + 16.0);
        case -3: // sqrt(561/(512 pi))
            return 0.5905701795806945 * ch[1] * sh[5] * (364.0 * xp[5] + 455.0 * xp[4] - 130.0 * xp[2] - 20.0 * x + 3.0);
        case -4: // sqrt(935/(32 pi))
            return 3.049691293710338 * ch[2] * sh[6] * (91.0 * xp[4] + 91.0 * xp[3] - 13.0 * x - 1.0);
        case -5: // sqrt(12155/(32 pi))
            return 10.995818333808732 * ch[3] * sh[7] * (28.0 * xp[3] + 21.0 * xp[2] - 1.0);
        case -6: // sqrt(255255/(4 pi))
            return 142.5220947764271 * ch[4] * sh[8] * (2.0 * xp[2] + x);
        case -7: // sqrt(17017/(2 pi))
            return 52.041710834625555 * ch[5] * sh[9] * (4.0 * x + 1.0);
        case -8: // sqrt(34034/pi)
            return 104.08342166925111 * ch[6] * sh[10];
        }
        break;
    }
    return 0.0;
}

// The Jacobi polynomial's degree k = min(l + m1, l - m1, l + m2, l - m2),
// its parameters a, b and the sign of d^l_{m1 m2}(beta) in that form.
struct JacobiForm {
    int k, a, b;
    double sign;
};

JacobiForm jacobiForm(int l, int m1, int m2)
{
    int k = l + m1;
    if (l - m1 < k)
        k = l - m1;
    if (l + m2 < k)
        k = l + m2;
    if (l - m2 < k)
        k = l - m2;

    int a, lambda;
    if (k == l + m2) {
        a = m1 - m2;
        lambda = m1 - m2;
    } else if (k == l - m2) {
        a = m2 - m1;
        lambda = 0;
    } else if (k == l + m1) {
        a = m2 - m1;
        lambda = 0;
    } else {
        a = m1 - m2;
        lambda = m1 - m2;
    }
    const int b = 2 * (l - k) - a;

    const double sign = (lambda % 2 == 0) ? 1.0 : -1.0;
    return JacobiForm{k, a, b, sign};
}

} // namespace

EOB_EXPORT INT4 SpinWeightedSphericalHarmonic(REAL8 theta, REAL8 phi, INT4 s, INT4 l, INT4 m, COMPLEX16 *out)
{
    static const char *const name = "SpinWeightedSphericalHarmonic";
    const int64_t absS = std::llabs(static_cast<int64_t>(s));
    const int64_t absM = std::llabs(static_cast<int64_t>(m));
    if (l < absS) {
        print_err("Error -%s : Invalid mode s=%d, l=%d, m=%d - require |s| <= l\n", name, s, l, m);
        return -1;
    }
    if (l < absM) {
        print_err("Error -%s: Invalid mode s=%d, l=%d, m=%d - require |m| <= l\n", name, s, l, m);
        return -1;
    }
    if (s != -2) {
        print_err("Error -%s: Unsupported mode s=%d (only s=-2 implemented)\n", name, s);
        return -1;
    }
    if (l < 2 || l > 8) {
        print_err("Error -%s: Unsupported mode l=%d (only l in [2,8] implemented)\n", name, l);
        return -1;
    }
    if (!out)
        return -1;

    const double f = minusTwoHarmonicAmplitude(l, m, theta);
    if (m == 0)
        *out = COMPLEX16(f, 0.0);
    else
        *out = f * CX16polar(1.0, m * phi);
    return 0;
}

// P_n^(alpha, beta)(x) = sum_s C(n + alpha, s) C(n + beta, n - s)
//                        ((x - 1)/2)^(n - s) ((x + 1)/2)^s.
// Negative parameters lie outside the formula and give the failure value.
EOB_EXPORT REAL8 VekJacobiPolynomial(INT4 n, INT4 alpha, INT4 beta, REAL8 x)
{
    if (n == 0)
        return 1.0;
    if (n < 0)
        return 0.0;
    if (alpha < 0 || beta < 0)
        return REAL8FailNaN();
    const int64_t nAlpha = int64_t(n) + alpha, nBeta = int64_t(n) + beta;
    const double xm = (x - 1.0) / 2.0, xp = (x + 1.0) / 2.0;
    double sum = 0.0;
    for (INT4 s = 0; s <= n; ++s)
        sum += binomial(nAlpha, s) * binomial(nBeta, n - s) * std::pow(xm, n - s) * std::pow(xp, s);
    return sum;
}

// d^l_{m1 m2}(beta) through the Jacobi polynomial of degree
// k = min(l + m1, l - m1, l + m2, l - m2). Indices outside |m| <= l give the
// failure value.
EOB_EXPORT REAL8 WignerdMatrix(INT4 l, INT4 m1, INT4 m2, REAL8 beta)
{
    if (l < 0 || m1 < -l || m1 > l || m2 < -l || m2 > l)
        return REAL8FailNaN();
    const auto [k, a, b, sign] = jacobiForm(l, m1, m2);
    return sign * std::sqrt(binomial(2 * l - k, k + a)) / std::sqrt(binomial(k + b, b)) *
           std::pow(std::sin(beta / 2.0), a) * std::pow(std::cos(beta / 2.0), b) *
           VekJacobiPolynomial(k, a, b, std::cos(beta));
}

eob::WignerAngles eob::wignerAngles(double beta)
{
    const double sinHalf = std::sin(beta / 2.0), cosHalf = std::cos(beta / 2.0);
    return WignerAngles{sinHalf, cosHalf, std::cos(beta)};
}

// The steps of WignerdMatrix and VekJacobiPolynomial that do not read beta.
eob::WignerElement::WignerElement(int l, int m1, int m2)
{
    if (l < 0 || l > kMaxDegree || m1 < -l || m1 > l || m2 < -l || m2 > l)
        return;
    const auto [k, a, b, sign] = jacobiForm(l, m1, m2);
    prefix_ = sign * std::sqrt(binomial(2 * l - k, k + a)) / std::sqrt(binomial(k + b, b));
    k_ = k;
    a_ = a;
    b_ = b;
    if (k > 0 && a >= 0 && b >= 0) {
        const int64_t nAlpha = int64_t(k) + a, nBeta = int64_t(k) + b;
        for (int s = 0; s <= k; ++s)
            terms_[s] = binomial(nAlpha, s) * binomial(nBeta, k - s);
    }
    valid_ = true;
}

double eob::WignerElement::operator()(const WignerAngles &angles) const
{
    if (!valid_)
        return REAL8FailNaN();
    // The Jacobi polynomial of degree k at cos(beta).
    double jacobi;
    if (k_ == 0) {
        jacobi = 1.0;
    } else if (a_ < 0 || b_ < 0) {
        jacobi = REAL8FailNaN();
    } else {
        const double x = angles.cosBeta;
        const double xm = (x - 1.0) / 2.0, xp = (x + 1.0) / 2.0;
        jacobi = 0.0;
        for (int s = 0; s <= k_; ++s)
            jacobi += terms_[s] * std::pow(xm, k_ - s) * std::pow(xp, s);
    }
    return prefix_ * std::pow(angles.sinHalf, a_) * std::pow(angles.cosHalf, b_) * jacobi;
}

EOB_EXPORT REAL8 WignerDMatrix(INT4 l, INT4 m1, INT4 m2, REAL8 alpha, REAL8 beta, REAL8 gamma)
{
    const COMPLEX16 D = std::exp(COMPLEX16(0.0, -m1 * alpha)) * WignerdMatrix(l, m1, m2, beta) *
                        std::exp(COMPLEX16(0.0, -m2 * gamma));
    return D.real();
}

EOB_EXPORT REAL8 SEOBWignerDAmp(INT4 l, INT4 m, INT4 mp, REAL8 beta) { return WignerdMatrix(l, m, mp, beta); }

EOB_EXPORT REAL8 SEOBWignerDPhase(INT4 m, INT4 mp, REAL8 alpha, REAL8 gamma) { return m * alpha + mp * gamma; }
