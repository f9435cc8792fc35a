/* Library-internal: the eccentric block of the factorized-waveform
 * coefficient record (the monomial coefficients of the eccentric mode series
 * of (2,2), (2,1), (3,3), (3,2), (3,1), (4,4), (4,3), (4,2) and (4,1)).
 * Not exported. */
#ifndef EOBWAVE_FAC_ECCENTRIC_BLOCK_H
#define EOBWAVE_FAC_ECCENTRIC_BLOCK_H

#include "facWaveformCoefficients.h"

#ifdef __cplusplus

/* The eccentric block (fields ecc22_0 to ecc41_7) in two steps. The
 * constant part writes, into a cleared record, the entries that depend on eta
 * and dM2 only; the spin part then writes the entries with chiS or chiA. The
 * entries without a coefficient in this model (and, at equal masses, the
 * series of the odd-m modes) are left as they are.
 * dM2 = 1 - 4 eta as the filler uses it (the spin-aligned filler has already
 * counted -1e-4 < dM2 < 0 as equal masses), dM = sqrt(dM2) negated when
 * m2 > m1 and 0 at equal masses; the equal-mass branch is taken on the exact
 * test dM2 == 0. spinAlignedFiller leaves ecc22_8 at 0. */
void FillEccentricBlockConstant(FacWaveformCoefficients *coeffs, double eta, double dM2, bool spinAlignedFiller);
void FillEccentricBlockSpin(FacWaveformCoefficients *coeffs, double eta, double dM, double dM2, double chiS,
                            double chiA);

#endif

#endif
