/* Factorized multipolar modes: the Newtonian prefixes and Newtonian modes, and
 * the two circular fillers of the factorized-waveform coefficient record.
 *
 * The Newtonian mode of (l, m) is
 *   h_lm = prefix_lm vPhi^(l+eps) Y_{l-eps,-m}(pi/2, phi),  eps = (l+m) mod 2,
 * where the prefix depends only on the mass ratio and is computed once per run
 * into a 9 x 9 table indexed [l][m]. Every mode function supports
 * 2 <= l <= 8 and 1 <= m <= l. */
#ifndef EOBWAVE_PFACTORIZEDWAVEFORM_H
#define EOBWAVE_PFACTORIZEDWAVEFORM_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "facWaveformCoefficients.h"

EOB_BEGIN_DECLS

/* Newtonian prefixes, values[l][m] for 0 <= l, m <= 8 (entry 9 l + m). The
 * entries with 2 <= l <= 8, 1 <= m <= l hold the prefixes; every other entry
 * is zero. */
struct tagNewtonMultipolePrefixes {
    COMPLEX16 values[9][9];
};

/* Fills the prefix table from the two masses (any common unit; only their
 * ratio enters). Returns 0 (-1 only for a null table). */
EOB_EXPORT int VekSimIMREOBComputeNewtonMultipolePrefixes(NewtonMultipolePrefixes *prefixes, REAL8 m1, REAL8 m2);

/* Complex Newtonian mode at x = vPhi^2 and orbital phase phi; r is not read.
 * Only params->prefixes is read. Returns 0, or -1 outside 2 <= l <= 8,
 * 1 <= m <= l. */
EOB_EXPORT int VekSimIMRSpinEOBCalculateNewtonianMultipole(COMPLEX16 *multipole, REAL8 x, REAL8 r, REAL8 phi, UINT4 l,
                                                           INT4 m, const SpinEOBParams *params);

/* Phase-free Newtonian mode (the complex form at phi = 0), used by the flux;
 * neither r nor phi is read. Returns 0 or -1 as the complex form. */
EOB_EXPORT int VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(COMPLEX16 *multipole, REAL8 x, REAL8 r, REAL8 phi,
                                                               UINT4 l, INT4 m, const SpinEOBParams *params);

/* Spin-aligned filler: always model version 4, with the calibrated
 * higher-mode terms when params->hmTerms is nonzero. Reads eta, m1, m2 and
 * hmTerms of params. Returns 0, or -1 (record untouched) when 1 - 4 eta is
 * below -1e-4. */
EOB_EXPORT int VekSimIMREOBCalcSpinFacWaveformCoefficients(FacWaveformCoefficients *coeffs,
                                                           const SpinEOBParams *params, REAL8 a, REAL8 chiS,
                                                           REAL8 chiA);

/* Precessing filler for model version 1, 2, 3, 4 or 451 (= 4 with the
 * calibrated higher-mode terms). Returns 0, or -1 (record untouched) for
 * eta above 0.25 or an unknown version. */
EOB_EXPORT int VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(FacWaveformCoefficients *coeffs, REAL8 m1, REAL8 m2,
                                                               REAL8 eta, REAL8 a, REAL8 chiS, REAL8 chiA,
                                                               INT4 version);

EOB_END_DECLS

#if defined(__cplusplus) && defined(EOBWAVE_INTERNAL)
#include <array>

namespace eob {

/* The power x^((l + eps)/2) of the phase-free Newtonian mode (l, m), eps the
 * parity of l + m, and that mode built on a power formed so, for the sums over
 * modes whose powers repeat; the checks and the result of
 * VekSimIMRSpinEOBFluxCalculateNewtonianMultipole. */
double fluxNewtonianPower(double x, UINT4 l, INT4 m);

/* The phase-free harmonic Y_{l-eps,-m}(pi/2, 0) of mode (l, m) of the
 * table; -1 when the harmonic cannot be formed. */
int fluxHarmonicOfMode(COMPLEX16 *y, UINT4 l, INT4 m);

inline int fluxNewtonianMultipoleOfPower(COMPLEX16 *multipole, double power, UINT4 l, INT4 m,
                                         const SpinEOBParams *params)
{
    constexpr UINT4 kMaxL = 8;
    if (!multipole || !params || !params->prefixes || !(l >= 2 && l <= kMaxL && m >= 1 && (UINT4)m <= l))
        return -1;

    // The harmonic depends on (l, m) alone: formed once per mode. A mode
    // whose harmonic cannot be formed keeps asking, so that the refusal is
    // reported every time.
    struct Harmonic {
        COMPLEX16 y;
        bool ok;
    };
    static const auto harmonics = [] {
        std::array<std::array<Harmonic, kMaxL + 1>, kMaxL + 1> t{};
        for (UINT4 L = 2; L <= kMaxL; ++L)
            for (INT4 M = 1; (UINT4)M <= L; ++M)
                t[L][M].ok = fluxHarmonicOfMode(&t[L][M].y, L, M) == 0;
        return t;
    }();
    const Harmonic &harmonic = harmonics[l][m];
    COMPLEX16 y = harmonic.y;
    if (!harmonic.ok && fluxHarmonicOfMode(&y, l, m) != 0)
        return -1;

    const COMPLEX16 prefix = params->prefixes->values[l][m];
    *multipole = COMPLEX16(prefix.real() * power, prefix.imag() * power) * y;
    return 0;
}

} // namespace eob
#endif

#endif
