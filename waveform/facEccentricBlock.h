/* Library-internal: the eccentric block of the factorized-waveform
 * coefficient record (the monomial coefficients of the eccentric mode series
 * of (2,2), (2,1), (3,3), (3,2), (3,1), (4,4), (4,3), (4,2) and (4,1)).
 * Not exported. */
#ifndef EOBWAVE_FAC_ECCENTRIC_BLOCK_H
#define EOBWAVE_FAC_ECCENTRIC_BLOCK_H

#include "facWaveformCoefficients.h"

#ifdef __cplusplus

/* Writes the eccentric block (fields ecc22_0 to ecc41_7) of a record that the
 * caller has already cleared; the entries without a coefficient in this
 * model (and, at equal masses, the series of the odd-m modes) are left as
 * they are. The values depend on eta, the signed mass difference dM and
 * chiS, chiA only.
 * dM2 = 1 - 4 eta, dM = sqrt(dM2) negated when m2 > m1, and the equal-mass
 * branch is taken on the exact test dM2 == 0. spinAlignedFiller is 1 when the
 * spin-aligned filler calls: it treats -1e-4 < dM2 < 0 as equal masses and
 * leaves ecc22_8 at 0. The precessing fillers pass 0. */
void FillEccentricBlock(FacWaveformCoefficients *coeffs, double m1, double m2, double eta, double chiS, double chiA,
                        int spinAlignedFiller);

#endif

#endif
