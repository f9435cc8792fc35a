/* Post-Newtonian radiation-reaction force on the relative orbit.
 *
 * Each of the two components (azimuthal and radial) is the sum of six
 * pieces, leading order, first post-Newtonian, tail, second post-Newtonian,
 * spin-orbit and spin-spin, whose coefficients depend only on the masses and
 * the two aligned spin components; one RRForceCoeffs record holds the
 * coefficients of one component. The leading pieces are the 2.5PN
 * radiation-reaction terms in the gauge alpha = -16/3, beta = -1 (for which
 * A = 5 rdot^2 and B = -(10/3) v^2 + (22/3)/r + 13 rdot^2): -(8/5) eta^2 B for
 * the azimuthal and -(8/5) eta^2 (B - A) for the radial component. The tail
 * pieces carry the pi of the 1.5PN tail: on a circular orbit the tail part
 * stands to the leading part as 4 pi v^3.
 *
 * Records belong to the caller (plain storage) and are filled as a pair, the
 * azimuthal one first in every argument list. Units of the total mass M. */
#ifndef EOBWAVE_PENERGYFLUXRRFORCE_H
#define EOBWAVE_PENERGYFLUXRRFORCE_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

typedef struct tagRRForceCoeffs {
    REAL8 nPre;    /* leading piece: prefactor and coefficients of v^2, rdot^2, 1/r */
    REAL8 n1, n2, n3;
    REAL8 pn1Pre;  /* first post-Newtonian piece */
    REAL8 pn1_1, pn1_2, pn1_3, pn1_4, pn1_5, pn1_6;
    REAL8 tailPre; /* tail piece */
    REAL8 tail1, tail2, tail3, tail4, tail5, tail6, tail7, tail8, tail9;
    REAL8 pn2Pre;  /* second post-Newtonian piece */
    REAL8 pn2_1, pn2_2, pn2_3, pn2_4, pn2_5, pn2_6, pn2_7, pn2_8, pn2_9, pn2_10;
    REAL8 soPre;   /* spin-orbit piece */
    REAL8 so1, so2, so3, so4, so5, so6, so7, so8;
    REAL8 ssPre;   /* spin-spin piece */
    REAL8 ss1, ss2, ss3;
} RRForceCoeffs;

#ifdef __cplusplus
static_assert(sizeof(RRForceCoeffs) == 45 * sizeof(REAL8), "RRForceCoeffs holds 45 doubles");
#else
_Static_assert(sizeof(RRForceCoeffs) == 45 * sizeof(REAL8), "RRForceCoeffs holds 45 doubles");
#endif

/* Clears both records and fills them for params->eta, m1, m2, chi1z and
 * chi2z (the spin slots take the symmetric mass ratio of the two masses).
 * -1 with the level-1 message "Core params is NULL", both records untouched,
 * when a pointer is null. */
EOB_EXPORT int CalculateRRForceCoeffs(RRForceCoeffs *azimuthal, RRForceCoeffs *radial, const SpinEOBParams *params);

/* Writes the spin-orbit and spin-spin slots of both records, and nothing
 * else, for masses m1, m2 and aligned spins chi1, chi2. -1 for a null
 * record. */
EOB_EXPORT int CalculateRRForceSpinCoeffs(RRForceCoeffs *azimuthal, RRForceCoeffs *radial, REAL8 m1, REAL8 m2,
                                          REAL8 chi1, REAL8 chi2);

/* Both force components at separation r, radial velocity rDot, squared
 * velocity vSq and orbital angular momentum pPhi (assumed positive: the tail
 * and spin-orbit pieces of the azimuthal component do not carry pPhi):
 *     forcePhi = (pPhi/r^3)(L + P1 + P2) + T/r^2 + SO/r^5 + pPhi SS/r^5,
 *     forceR   = (rDot/r^3)(L + P1 + P2) + (rDot pPhi/r^4) T
 *                + (rDot pPhi/r^5) SO + (rDot/r^5) SS,
 * each from the pieces of its own record. -1 for a null pointer (outputs
 * untouched); r = 0 gives infinite or NaN components with status 0. */
EOB_EXPORT int CalculateRRForce(const RRForceCoeffs *azimuthal, const RRForceCoeffs *radial, REAL8 *forcePhi,
                                REAL8 *forceR, REAL8 r, REAL8 rDot, REAL8 vSq, REAL8 pPhi);

EOB_END_DECLS

#endif
