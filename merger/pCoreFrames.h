/* Frames at one sample of the dynamics: the spins on the orbital frame, the
 * total and the unit orbital angular momentum, the J-frame triad and the
 * constant Euler angles of the rotation from the inertial frame to it.
 *
 * values is an interpolated dynamics sample (36 values): entries 1-3 the
 * position x, 4-6 the momentum p (per reduced mass), 7-9 and 10-12 the spins
 * S1, S2 (units of M^2), 15-17 the velocity v. The orbital angular momentum
 * is L = x cross p for flagZframe 0 and L = x cross v for flagZframe 1;
 * other values are refused. Messages are level 1. */
#ifndef EOBWAVE_PCOREFRAMES_H
#define EOBWAVE_PCOREFRAMES_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* New vectors *chi1L, *chi2L: chi_i = S_i / (m_i/(m1 + m2))^2 on the basis
 * (n, lambda, Lhat), n = x/|x|, Lhat = L/|L|, lambda = Lhat cross n. The
 * masses may be in any common unit. 0 or -1. */
EOB_EXPORT INT4 SEOBLFrameVectors(REAL8Vector **chi1L, REAL8Vector **chi2L, const REAL8Vector *values, REAL8 m1,
                                 REAL8 m2, INT4 flagZframe);

/* New vector *J = eta (x cross p) + S1 + S2 (units of M^2); 0 or -1. */
EOB_EXPORT INT4 SEOBJfromDynamics(REAL8Vector **J, const REAL8Vector *values, SpinEOBParams *params);

/* New vector *Lhat = L/|L| with the run's flagZframe; 0 or -1. */
EOB_EXPORT INT4 SEOBLhatfromDynamics(REAL8Vector **Lhat, const REAL8Vector *values, SpinEOBParams *params);

/* Orthonormal right-handed triad with e3J along J, written into the three
 * vectors of length 3; e1J lies in the plane of e3J and the x axis, or of
 * the y axis when J is close to the x axis. 0, or -1 with nothing written
 * (also for a zero or non-finite J). */
EOB_EXPORT INT4 SEOBBuildJframeVectors(REAL8Vector *e1J, REAL8Vector *e2J, REAL8Vector *e3J, const REAL8Vector *J);

/* ZYZ Euler angles of the active rotation whose matrix has the columns e1J,
 * e2J, e3J; 0 or -1. */
EOB_EXPORT INT4 SEOBEulerI2JFromJframeVectors(REAL8 *alphaI2J, REAL8 *betaI2J, REAL8 *gammaI2J,
                                             const REAL8Vector *e1J, const REAL8Vector *e2J,
                                             const REAL8Vector *e3J);

EOB_END_DECLS

#endif
