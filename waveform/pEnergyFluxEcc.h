/* Eccentric corrections to radiation reaction.
 *
 * On an eccentric orbit the radiation-reaction terms of the equations of
 * motion are the quasi-circular ones times two dimensionless factors: the
 * radial factor multiplies the radiation-reaction term of dp_r/dt and the
 * azimuthal factor the flux term of dp_phi/dt,
 *     dp_r/dt   = (conservative) - (radial factor) (p_r / p_phi) F / omega,
 *     dp_phi/dt = -(azimuthal factor) F / omega.
 * Both are post-Newtonian expressions in u = 1/r, resummed as
 *     lead / (1 - c1 u - c15 u^(3/2) + (c1^2 - c2) u^2),
 * so that a factor equals lead (1 + c1 u + c15 u^(3/2) + c2 u^2) through u^2.
 * The coefficients depend on eta, the aligned spins chi1 (heavier body) and
 * chi2 (lighter body), and the eccentric variables x1 = r rdot^2 and
 * x2 = r^2 rddot, which vanish on circular orbits; N = sqrt(1 + x2).
 *
 * Every function returns the radial factor first and the azimuthal factor
 * second, writes both on every call, reads nothing but its arguments and
 * does not test its pointers. The forms that the equations of motion call
 * always return 0; the variants V2 and V4 return -1 when a factor is not
 * finite. */
#ifndef EOBWAVE_PENERGYFLUXECC_H
#define EOBWAVE_PENERGYFLUXECC_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Coefficients of the eccentric factors for the aligned spins of one run,
 * each the eta- and spin-dependent multiplier of one monomial (named in the
 * comment) in the numerators of
 *     c1  = (sum) / (D N^2),
 *     c15 = -(sum) / (D N),
 *     c2  = (sum) / D,
 * with D = Dr = 6 + 7 x1 - 5 x2 for the radial factor and
 * D = Dphi = 12 + 29 x1 - 10 x2 for the azimuthal one. */
struct tagEccCorrectionCoeffs {
    REAL8 rC1_0;     /*  0: x1^2 x2 */
    REAL8 rC1_1;     /*  1: x1^2 */
    REAL8 rC1_2;     /*  2: x1 x2^2 */
    REAL8 rC1_3;     /*  3: x1 x2 */
    REAL8 rC1_4;     /*  4: x1 */
    REAL8 rC1_5;     /*  5: x2^3 */
    REAL8 rC1_6;     /*  6: x2^2 */
    REAL8 rC1_7;     /*  7: x2 */
    REAL8 phiC1_0;   /*  8: x1^2 x2 */
    REAL8 phiC1_1;   /*  9: x1^2 */
    REAL8 phiC1_2;   /* 10: x1 x2^2 */
    REAL8 phiC1_3;   /* 11: x1 x2 */
    REAL8 phiC1_4;   /* 12: x1 */
    REAL8 phiC1_5;   /* 13: x2^3 */
    REAL8 phiC1_6;   /* 14: x2^2 */
    REAL8 phiC1_7;   /* 15: x2 */
    REAL8 rC15_0;    /* 16: x1^2 x2 */
    REAL8 rC15_1;    /* 17: x1^2 */
    REAL8 rC15_2;    /* 18: x1 x2 */
    REAL8 rC15_3;    /* 19: x1 */
    REAL8 rC15_4;    /* 20: x2^2 */
    REAL8 rC15_5;    /* 21: x2 */
    REAL8 phiC15_0;  /* 22: x1^3 */
    REAL8 phiC15_1;  /* 23: x1^2 */
    REAL8 phiC15_2;  /* 24: x1 x2 */
    REAL8 phiC15_3;  /* 25: x1 */
    REAL8 phiC15_4;  /* 26: x2^2 */
    REAL8 phiC15_5;  /* 27: x2 */
    REAL8 rC2_0;     /* 28: x1^2/N^4 */
    REAL8 rC2_1;     /* 29: x1/N^4 */
    REAL8 rC2_2;     /* 30: 1/N^4 */
    REAL8 rC2_3;     /* 31: x1^2/N^2 */
    REAL8 rC2_4;     /* 32: x1/N^2 */
    REAL8 rC2_5;     /* 33: 1/N^2 */
    REAL8 rC2_6;     /* 34: x1^3 */
    REAL8 rC2_7;     /* 35: x1^2 x2 */
    REAL8 rC2_8;     /* 36: x1^2 */
    REAL8 rC2_9;     /* 37: x1 x2^2 */
    REAL8 rC2_10;    /* 38: x1 x2 */
    REAL8 rC2_11;    /* 39: x1 */
    REAL8 rC2_12;    /* 40: x2^3 */
    REAL8 rC2_13;    /* 41: x2^2 */
    REAL8 rC2_14;    /* 42: x2 */
    REAL8 rC2_15;    /* 43: 1 */
    REAL8 phiC2_0;   /* 44: x1^2 x2^3/N^4 */
    REAL8 phiC2_1;   /* 45: x1 x2^4/N^4 */
    REAL8 phiC2_2;   /* 46: x2^5/N^4 */
    REAL8 phiC2_3;   /* 47: x1^2 x2^2/N^2 */
    REAL8 phiC2_4;   /* 48: x1 x2^3/N^2 */
    REAL8 phiC2_5;   /* 49: x2^4/N^2 */
    REAL8 phiC2_6;   /* 50: x1^3 */
    REAL8 phiC2_7;   /* 51: x1^2 x2 */
    REAL8 phiC2_8;   /* 52: x1^2 */
    REAL8 phiC2_9;   /* 53: x1 x2^2 */
    REAL8 phiC2_10;  /* 54: x1 x2 */
    REAL8 phiC2_11;  /* 55: x1 */
    REAL8 phiC2_12;  /* 56: x2^3 */
    REAL8 phiC2_13;  /* 57: x2^2 */
    REAL8 phiC2_14;  /* 58: x2 */
};

#ifdef __cplusplus
static_assert(sizeof(struct tagEccCorrectionCoeffs) == 59 * sizeof(REAL8), "EccCorrectionCoeffs holds 59 doubles");
#else
_Static_assert(sizeof(struct tagEccCorrectionCoeffs) == 59 * sizeof(REAL8), "EccCorrectionCoeffs holds 59 doubles");
#endif

/* Factors used by the spin-aligned equations of motion. The initial
 * eccentricity e0 is only a switch: for |e0| < 0.001 both factors are 1 (a
 * NaN e0 does not switch off). N is floored at 0.01 (1 + x2 at 0.0001); terms
 * written over 1 + x2 use the unfloored sum. */
EOB_EXPORT int CalculateEccCorrectionToFluxV3(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal, REAL8 e0);

/* Fills the whole record for (eta, chi1, chi2). */
EOB_EXPORT void CalculateEccCorrectionCoeffs(REAL8 eta, REAL8 chi1, REAL8 chi2, EccCorrectionCoeffs *coeffs);

/* The factors of CalculateEccCorrectionToFluxV3 from a filled record; it
 * divides by N and N^2 only (N floored as there), never by 1 + x2 itself,
 * and agrees with the direct form to rounding wherever 1 + x2 > 0.0001. */
EOB_EXPORT int CalculateEccCorrectionToFluxV3X(REAL8 r, REAL8 rdot, REAL8 rddot, REAL8 *radial, REAL8 *azimuthal,
                                               REAL8 e0, const EccCorrectionCoeffs *coeffs);

/* First generation of the factors, without eccentricity switch; its leading
 * factors carry 1 + x2 and N is floored at 0. */
EOB_EXPORT int CalculateEccCorrectionToFlux(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                            REAL8 *radial, REAL8 *azimuthal);

/* Two further forms with coefficients of their own and no eccentricity
 * switch (N floored at 0.01). V2 writes a factor as
 *     lead N^6 / (N^4 - N^2 c1 u - N^2 c15 u^(3/2) + (c1^2 - N^2 c2) u^2)
 * with coefficients that divide by neither N nor 1 + x2; V4 has the resummed
 * form of V3 with V3's c15 and its own c1 (over N^2) and c2. Both factors are
 * written on every call; the result is -1 when either is not finite (eta
 * above 1/4, r = 0, Dr or Dphi = 0, a resummation denominator at 0), else
 * 0. */
EOB_EXPORT int CalculateEccCorrectionToFluxV2(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal);
EOB_EXPORT int CalculateEccCorrectionToFluxV4(REAL8 eta, REAL8 chi1, REAL8 chi2, REAL8 r, REAL8 rdot, REAL8 rddot,
                                              REAL8 *radial, REAL8 *azimuthal);

EOB_END_DECLS

#endif
