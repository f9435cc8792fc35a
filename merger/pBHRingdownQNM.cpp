// Quasi-normal-mode frequencies of the remnant by cubic-spline interpolation
// of the Kerr table in the final spin, and the Nyquist check of a run.
#include "pAssemblyInternal.h"
#include "pBHRingdown.h"

#include "gslSupport.h"
#include "logMacros.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace eob::qnm;

// Index of the table pair of (l, m), or -1 (message) when there is none.
int tableOf(int l, int m)
{
    const int am = m < 0 ? -m : m;
    if (l == 2 && am <= 2)
        return am == 2 ? 0 : am == 1 ? 1 : 2;
    if ((l == 3 || l == 4 || l == 5) && am == l)
        return l;
    LOG_CRIT("Unsupported combination of l, m (%d, %d)", l, m);
    return -1;
}

// The request itself: at most 8 overtones of a tabulated mode.
int checkRequest(int l, int m, unsigned nmodes)
{
    if (nmodes > unsigned(kOvertoneCount)) {
        LOG_CRIT("Requesting more overtones than we have data to generate!");
        return -1;
    }
    return tableOf(l, m);
}

// Overtones 0 ... nmodes-1 of table `table` for the remnant (finalMass,
// finalSpin); m < 0 reads the mirrored spin and negates the real part.
// modefreqs is written only when every value is finite.
int fillFrequencies(COMPLEX16Vector *modefreqs, double m1, double m2, double finalMass, double finalSpin,
                    int table, int l, int m, unsigned nmodes)
{
    // A NaN would pass the clamp below and give NaN frequencies.
    if (!std::isfinite(finalMass) || !(finalMass > 0.0) || !std::isfinite(finalSpin)) {
        LOG_CRIT("remnant of mass %g and spin %g has no QNM frequencies (the mass must be positive, both finite).",
                 finalMass, finalSpin);
        return -1;
    }
    if (nmodes == 0)
        return 0;
    if (!modefreqs || !modefreqs->data || modefreqs->length < nmodes) {
        LOG_CRIT("the output vector cannot hold %u QNM frequencies.", nmodes);
        return -1;
    }

    const double s = m < 0 ? -1.0 : 1.0;
    const double a = std::clamp(finalSpin, -eob::kFinalSpinBound, eob::kFinalSpinBound);
    const double at = s * a;
    const double scale = finalMass * (m1 + m2) * eob::kSolarMassSeconds;

    eob::Spline spline;
    COMPLEX16 sigma[kOvertoneCount];
    for (unsigned n = 0; n < nmodes; ++n) {
        if (!spline.init(kQNMSpinGrid, kQNMReal[table][n], kSpinCount)) {
            LOG_CRIT("failed to build the spline of the QNM table.");
            return -1;
        }
        const double re = s * spline.eval(at);
        if (!spline.init(kQNMSpinGrid, kQNMImag[table][n], kSpinCount)) {
            LOG_CRIT("failed to build the spline of the QNM table.");
            return -1;
        }
        const double im = spline.eval(at);
        sigma[n] = COMPLEX16(re, im) / scale;
        if (!std::isfinite(sigma[n].real()) || !std::isfinite(sigma[n].imag())) {
            LOG_CRIT("QNM frequency of mode (%d,%d), overtone %u, is not finite (m1 = %g, m2 = %g).", l, m, n, m1, m2);
            return -1;
        }
    }
    for (unsigned n = 0; n < nmodes; ++n)
        modefreqs->data[n] = sigma[n];
    return 0;
}

} // namespace

EOB_EXPORT INT4 VekSimIMREOBGenerateQNMFreqV2Prec(COMPLEX16Vector *modefreqs, REAL8 m1, REAL8 m2,
                                                 const REAL8 spin1[3], const REAL8 spin2[3], INT4 l, INT4 m,
                                                 UINT4 nmodes)
{
    const int table = checkRequest(l, m, nmodes);
    if (table < 0)
        return -1;
    double finalMass = 0.0, finalSpin = 0.0;
    if (VekSimIMREOBFinalMassSpinPrec(&finalMass, &finalSpin, m1, m2, spin1, spin2) != 0)
        return -1;
    return fillFrequencies(modefreqs, m1, m2, finalMass, finalSpin, table, l, m, nmodes);
}

EOB_EXPORT INT4 VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(COMPLEX16Vector *modefreqs, REAL8 m1, REAL8 m2,
                                                          REAL8 finalMass, REAL8 finalSpin, INT4 l, INT4 m,
                                                          UINT4 nmodes)
{
    const int table = checkRequest(l, m, nmodes);
    if (table < 0)
        return -1;
    return fillFrequencies(modefreqs, m1, m2, finalMass, finalSpin, table, l, m, nmodes);
}

EOB_EXPORT INT4 VekEOBCheckNyquistFrequency(REAL8 m1, REAL8 m2, const REAL8 spin1[3], const REAL8 spin2[3],
                                           REAL8 deltaT, INT4 ell)
{
    COMPLEX16 sigma(0.0, 0.0);
    COMPLEX16Vector freq{1, &sigma};
    if (VekSimIMREOBGenerateQNMFreqV2Prec(&freq, m1, m2, spin1, spin2, ell, ell, 1) != 0)
        return -1;
    // Written so that a non-finite limit or sampling interval fails too.
    const double limit = M_PI / sigma.real();
    if (!std::isfinite(limit) || !(deltaT <= limit)) {
        LOG_CRIT("Ringdown frequency > Nyquist");
        return -1;
    }
    return 0;
}
