/* Spin-weighted spherical harmonics of spin weight -2 (l = 2 ... 8), Jacobi
 * polynomials and Wigner rotation matrices.
 *
 * Conventions: d^l_{m1 m2}(beta) = <l m1| exp(-i beta J_y) |l m2>,
 * D^l_{m1 m2}(alpha, beta, gamma) = e^{-i m1 alpha} d^l_{m1 m2}(beta) e^{-i m2 gamma}
 * for the active z-y-z rotation Rz(alpha) Ry(beta) Rz(gamma), and
 * -2Y_lm(theta, phi) = sqrt((2l + 1)/(4 pi)) d^l_{m,2}(theta) e^{i m phi}. */
#ifndef EOBWAVE_MYSPHERICAL_H
#define EOBWAVE_MYSPHERICAL_H

#include "eobExport.h"

EOB_BEGIN_DECLS

/* sYlm(theta, phi) into *out; 0, or -1 (message on standard error, *out
 * untouched) for a mode other than s = -2, 2 <= l <= 8, |m| <= l. */
EOB_EXPORT INT4 SpinWeightedSphericalHarmonic(REAL8 theta, REAL8 phi, INT4 s, INT4 l, INT4 m, COMPLEX16 *out);

/* Jacobi polynomial P_n^(alpha, beta)(x), alpha, beta >= 0. */
EOB_EXPORT REAL8 VekJacobiPolynomial(INT4 n, INT4 alpha, INT4 beta, REAL8 x);

/* Wigner small-d element d^l_{m1 m2}(beta), |m1|, |m2| <= l. */
EOB_EXPORT REAL8 WignerdMatrix(INT4 l, INT4 m1, INT4 m2, REAL8 beta);

/* Real part of D^l_{m1 m2}(alpha, beta, gamma). */
EOB_EXPORT REAL8 WignerDMatrix(INT4 l, INT4 m1, INT4 m2, REAL8 alpha, REAL8 beta, REAL8 gamma);

/* D^l_{m mp}(alpha, beta, gamma) = SEOBWignerDAmp(l, m, mp, beta) *
 * exp(-i SEOBWignerDPhase(m, mp, alpha, gamma)). */
EOB_EXPORT REAL8 SEOBWignerDAmp(INT4 l, INT4 m, INT4 mp, REAL8 beta);
EOB_EXPORT REAL8 SEOBWignerDPhase(INT4 m, INT4 mp, REAL8 alpha, REAL8 gamma);

EOB_END_DECLS

#if defined(__cplusplus) && defined(EOBWAVE_INTERNAL)
namespace eob {

/* What a Wigner small-d element takes from beta: sin(beta/2), cos(beta/2)
 * and cos(beta). */
struct WignerAngles {
    double sinHalf, cosHalf, cosBeta;
};
EOB_EXPORT WignerAngles wignerAngles(double beta);

/* d^l_{m1 m2}(beta), 0 <= l <= 8, bit for bit as WignerdMatrix forms it, with
 * what depends on (l, m1, m2) alone formed once (the degree and parameters of
 * the Jacobi polynomial, the sign and roots of binomials in front of it, the
 * products of binomials of its terms): for a series of angles. The failure
 * value for indices outside |m| <= l, as WignerdMatrix. Exported for the
 * tests only. */
class EOB_EXPORT WignerElement {
public:
    WignerElement(int l, int m1, int m2);
    double operator()(const WignerAngles &angles) const;

private:
    static constexpr int kMaxDegree = 8;
    bool valid_ = false;
    int k_ = 0, a_ = 0, b_ = 0;
    double prefix_ = 0.0;
    double terms_[kMaxDegree + 1] = {};
};

} // namespace eob
#endif

#endif
