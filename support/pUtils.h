/* 3-vector algebra, rotations and Euler angles, spin combinations, searches
 * in sampled vectors, phase-space conversions and small string helpers. */
#ifndef EOBWAVE_PUTILS_H
#define EOBWAVE_PUTILS_H

#include "eobExport.h"
#include "myUtils.h"

/* Helpers callable from both C and C++ that mostly work on storage the caller owns: results go
   into the out arguments, and get_slice is the one that creates a new vector. The INT4 functions
   return 0, except that the angle unwrapping can also return -1 for unusable input. */
EOB_BEGIN_DECLS

EOB_EXPORT REAL8 inner_product3d(const REAL8 a[3], const REAL8 b[3]);
/* out must not overlap a or b, because out[0] is written before a[0] and b[0] are read for the
   other components. */
EOB_EXPORT REAL8 *cross_product3d(const REAL8 a[3], const REAL8 b[3], REAL8 out[3]);
/* k must have unit length, since the formula does not normalise it. */
EOB_EXPORT REAL8 *rotate_vector(const REAL8 v[3], const REAL8 k[3], REAL8 angle, REAL8 out[3]);
EOB_EXPORT INT4 RotationMatrixActiveFromBasisVectors(REAL8Array *R, const REAL8 e1[3], const REAL8 e2[3],
                                                    const REAL8 e3[3]);
EOB_EXPORT INT4 EulerAnglesZYZFromRotationMatrixActive(REAL8 *alpha, REAL8 *beta, REAL8 *gamma,
                                                      const REAL8Array *R);
/* Reads only r from qSph and divides by it, so r must be nonzero: r = 10 with pphi = 4 gives
   pCart[1] = 0.4. */
EOB_EXPORT INT4 SphericalToCartesian(REAL8 qCart[3], REAL8 pCart[3], const REAL8 qSph[3], const REAL8 pSph[3]);
EOB_EXPORT INT4 CartesianToSpherical(REAL8 qSph[3], REAL8 pSph[3], const REAL8 qCart[3], const REAL8 pCart[3]);

EOB_EXPORT REAL8 SEOBCalculateChiS(REAL8 chi1, REAL8 chi2);
EOB_EXPORT REAL8 SEOBCalculateChiA(REAL8 chi1, REAL8 chi2);
EOB_EXPORT INT4 EOBCalculateSigmaStar(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                     const REAL8Vector *S2);
EOB_EXPORT INT4 EOBCalculateSigmaKerr(REAL8Vector *out, const REAL8Vector *S1, const REAL8Vector *S2);
EOB_EXPORT INT4 VekSimIMRSpinEOBCalculateSigmaStar(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                                  const REAL8Vector *S2);
EOB_EXPORT INT4 VekSimIMRSpinEOBCalculateSigmaKerr(REAL8Vector *out, REAL8 m1, REAL8 m2, const REAL8Vector *S1,
                                                  const REAL8Vector *S2);

EOB_EXPORT UINT4 argmax(const REAL8Vector *v);
EOB_EXPORT REAL8Vector *get_slice(const REAL8Vector *v, UINT4 first, UINT4 last);
EOB_EXPORT UINT4 FindClosestIndex(const REAL8Vector *v, REAL8 x);
/* Samples 3.0, -3.0 step by -6, so the second becomes about 3.283. */
EOB_EXPORT INT4 VekREAL8VectorUnwrapAngle(REAL8Vector *out, const REAL8Vector *in);

EOB_EXPORT COMPLEX16 CX16polar(REAL8 r, REAL8 theta);
EOB_EXPORT int StringNCaseCompare(const char *a, const char *b, size_t n);
EOB_EXPORT char *StringCaseSubstring(const char *haystack, const char *needle);

EOB_END_DECLS

#endif
