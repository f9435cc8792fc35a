// Rotations of the modes from the co-precessing frame to the J-frame and to
// the observer's frame, and the polarisations.
#include "pAssemblyInternal.h"
#include "pCoreRotations.h"

#include "gslSupport.h"
#include "knotSplines.h"
#include "logMacros.h"
#include "mySpherical.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <vector>

namespace {

using eob::OwnedModeList;
using eob::OwnedTimeSeriesList;
using eob::OwnedVector;

constexpr int kMinL = 2;
constexpr int kMaxL = 8;

bool lmaxSupported(int lmax)
{
    if (lmax < kMinL || lmax > kMaxL) {
        LOG_CRIT("lmax = %d is outside the supported range 2 ... 8.", lmax);
        return false;
    }
    return true;
}

// A list with a zero series of n samples (epoch 0, step deltaT) for every
// l = 2 ... lmax, m = -l ... l, owning the time vector k deltaT.
SphHarmTimeSeries *zeroModeList(int lmax, double deltaT, UINT4 n, const REAL8Vector *times)
{
    OwnedVector t(CreateREAL8Vector(n));
    if (!t) {
        LOG_CRIT("failed to allocate the time vector of the mode list.");
        return nullptr;
    }
    for (UINT4 k = 0; k < n; ++k)
        t->data[k] = times ? times->data[k] : double(k) * deltaT;
    OwnedTimeSeriesList list;
    for (int l = kMinL; l <= lmax; ++l)
        for (int m = -l; m <= l; ++m) {
            SphHarmTimeSeries *head = VekSphHarmTimeSeriesAddMode(list.get(), nullptr, l, m);
            if (head == list.get()) {
                LOG_CRIT("failed to allocate the mode list.");
                return nullptr;
            }
            list.release();
            list.reset(head);
            if (!(head->mode = CreateCOMPLEX16TimeSeries(0.0, deltaT, n))) {
                LOG_CRIT("failed to allocate the series of mode (%d,%d).", l, m);
                return nullptr;
            }
            for (UINT4 k = 0; k < n; ++k)
                head->mode->data->data[k] = 0.0;
        }
    VekSphHarmTimeSeriesSetTData(list.get(), t.release());
    return list.release();
}

// The sample arrays of every (l, m) of a list, by l and m + l.
class ModeTable {
public:
    // False (message) when a mode of l <= lmax is missing or shorter than n.
    bool fill(const SphHarmTimeSeries *list, int lmax, UINT4 n)
    {
        for (int l = kMinL; l <= lmax; ++l)
            for (int m = -l; m <= l; ++m) {
                const COMPLEX16TimeSeries *ts =
                    VekSphHarmTimeSeriesGetMode(const_cast<SphHarmTimeSeries *>(list), l, m);
                if (!ts || !ts->data || ts->data->length < n || (n > 0 && !ts->data->data)) {
                    LOG_CRIT("mode (l,m) = (%d,%d) is missing or holds fewer than %u samples.", l, m, n);
                    return false;
                }
                data_[l][m + l] = ts->data->data;
            }
        return true;
    }
    COMPLEX16 *operator()(int l, int m) const { return data_[l][m + l]; }

private:
    COMPLEX16 *data_[kMaxL + 1][2 * kMaxL + 1] = {};
};

// The table modes that the rotation into the J-frame uses: 2 <= l <= lmax,
// m' > 0, each in hPlm with the samples read: exactly `samples` of
// camp_real, camp_imag and phase when they are interpolated, at least
// `samples` of camp_real and camp_imag otherwise.
bool checkPModes(const INT4 *modes, int nmodes, int lmax, const SphHarmListCAmpPhaseSequence *hPlm, UINT4 samples,
                 bool interpolated)
{
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], mp = modes[2 * k + 1];
        if (l < kMinL || l > lmax)
            continue;
        if (mp <= 0) {
            LOG_CRIT("mode (l,mp) = (%d,%d) is not allowed as mp<=0.", l, mp);
            return false;
        }
        const SphHarmListCAmpPhaseSequence *node = eob::findMode(hPlm, l, mp);
        if (!node || !node->sequence) {
            LOG_CRIT("mode (l,m) = (%d,%d) not found in the P-frame mode list.", l, mp);
            return false;
        }
        const CAmpPhaseSequence *s = node->sequence;
        for (const REAL8Vector *v : {s->camp_real, s->camp_imag, interpolated ? s->phase : s->camp_real})
            if (!v || (samples > 0 && !v->data) || (interpolated ? v->length != samples : v->length < samples)) {
                LOG_CRIT("mode (l,m) = (%d,%d) does not hold %u samples.", l, mp, samples);
                return false;
            }
    }
    return true;
}

bool angleVectors(const REAL8Vector *a, const REAL8Vector *b, const REAL8Vector *g, UINT4 samples, bool exact)
{
    for (const REAL8Vector *v : {a, b, g})
        if (!v || (samples > 0 && !v->data) || (exact ? v->length != samples : v->length < samples)) {
            LOG_CRIT("the Euler-angle vectors must hold %u samples.", samples);
            return false;
        }
    return true;
}

double sign(int l) { return l % 2 == 0 ? 1.0 : -1.0; }

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// Whether every value is +0 or -0, and whether every value is finite.
bool allZero(const double *v, UINT4 n)
{
    for (UINT4 i = 0; i < n; ++i)
        if (v[i] != 0.0)
            return false;
    return true;
}

bool allFinite(const double *v, UINT4 n)
{
    for (UINT4 i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

EOB_EXPORT INT4 SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(
    SphHarmTimeSeries **hJlm, const INT4 *modes, INT4 nmodes, INT4 lmax, REAL8 deltaT, INT4 nOut,
    const REAL8Vector *tVec, const SphHarmListCAmpPhaseSequence *hPlm, const REAL8Vector *alphaJ2P,
    const REAL8Vector *betaJ2P, const REAL8Vector *gammaJ2P)
{
    if (!hJlm || !modes || nmodes < 0 || !tVec || !tVec->data || nOut < 0) {
        LOG_CRIT("null pointer or negative count passed to the P-to-J rotation.");
        return -1;
    }
    if (*hJlm) {
        LOG_CRIT("output pointer for the list hJlm is not NULL.");
        return -1;
    }
    const UINT4 nP = tVec->length;
    if (!lmaxSupported(lmax) || !checkPModes(modes, nmodes, lmax, hPlm, nP, true) ||
        !angleVectors(alphaJ2P, betaJ2P, gammaJ2P, nP, true))
        return -1;
    // Splines need three increasing times, and the output grid must lie
    // within them.
    if (!eob::splineable(tVec->data, nP)) {
        LOG_CRIT("the P-frame times must be at least 3 and increase strictly.");
        return -1;
    }
    const double tLastOut = nOut > 0 ? double(nOut - 1) * deltaT : 0.0;
    if (nOut > 0 && !(0.0 >= tVec->data[0] && tLastOut <= tVec->data[nP - 1] && deltaT >= 0.0)) {
        LOG_CRIT("the output times 0 ... %g (step %g) do not lie within the P-frame times [%g, %g].", tLastOut, deltaT,
                 tVec->data[0], tVec->data[nP - 1]);
        return -1;
    }
    const UINT4 n = UINT4(nOut);

    // 1.-2. Output grid and the zero J-frame list.
    OwnedTimeSeriesList list(zeroModeList(lmax, deltaT, n, nullptr));
    if (!list)
        return -1;
    ModeTable hJ;
    hJ.fill(list.get(), lmax, n);
    const double *tOut = list->tdata->data;

    // Every spline of steps 3 and 4 has the P-frame times as knots and is
    // evaluated on the output grid: the knots and the grid are set up once.
    eob::KnotSplines splines;
    if (!splines.setKnots(tVec->data, nP) || !splines.locate(tOut, n)) {
        LOG_CRIT("failed to set up the splines on the P-frame times.");
        return -1;
    }
    // The coefficients of up to four splines at a time.
    OwnedVector coeffs(CreateREAL8Vector(4 * nP));
    if (!coeffs) {
        LOG_CRIT("failed to allocate the spline coefficients.");
        return -1;
    }
    double *const c0 = coeffs->data, *const c1 = c0 + nP, *const c2 = c1 + nP, *const c3 = c2 + nP;

    // 3. Every used P mode on the output grid.
    OwnedModeList hPOut;
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], mp = modes[2 * k + 1];
        if (l < kMinL || l > lmax)
            continue;
        CAmpPhaseSequence *out = nullptr;
        if (CAmpPhaseSequence_Init(&out, nOut) != 0 ||
            SphHarmListCAmpPhaseSequence_AddMode(hPOut.out(), out, l, mp) != 0) {
            DestroyCAmpPhaseSequence(out);
            LOG_CRIT("failure in CAmpPhaseSequence_Init for mode (l,m) = (%d,%d).", l, mp);
            return -1;
        }
        const CAmpPhaseSequence *in = eob::findMode(hPlm, l, mp)->sequence;
        const double *re = in->camp_real->data, *im = in->camp_imag->data, *phase = in->phase->data;
        splines.coefficients(re, c0);
        splines.coefficients(im, c1);
        splines.coefficients(phase, c2);
        for (UINT4 i = 0; i < n; ++i) {
            const COMPLEX16 h = COMPLEX16(splines.eval(re, c0, i), splines.eval(im, c1, i)) *
                                std::exp(COMPLEX16(0.0, splines.eval(phase, c2, i)));
            out->xdata->data[i] = tOut[i];
            out->camp_real->data[i] = h.real();
            out->camp_imag->data[i] = h.imag();
            out->phase->data[i] = 0.0;
        }
    }

    // 4. Each J-frame mode from the table modes of its l and their mirrors,
    // through splines of the Wigner elements and phases at the P samples.
    OwnedVector dVec(CreateREAL8Vector(nP)), phiVec(CreateREAL8Vector(nP)), dNVec(CreateREAL8Vector(nP)),
        phiNVec(CreateREAL8Vector(nP));
    if (!dVec || !phiVec || !dNVec || !phiNVec) {
        LOG_CRIT("failed to allocate the Wigner work vectors.");
        return -1;
    }
    const double *alpha = alphaJ2P->data, *beta = betaJ2P->data, *gamma = gammaJ2P->data;
    const double *d = dVec->data, *dN = dNVec->data, *phi = phiVec->data, *phiN = phiNVec->data;
    // What the Wigner elements take from beta, once per sample rather than
    // once per element.
    OwnedVector anglesVec(CreateREAL8Vector(3 * nP));
    if (!anglesVec) {
        LOG_CRIT("failed to allocate the Wigner work vectors.");
        return -1;
    }
    double *const sinHalf = anglesVec->data, *const cosHalf = sinHalf + nP, *const cosBeta = cosHalf + nP;
    for (UINT4 i = 0; i < nP; ++i) {
        const eob::WignerAngles w = eob::wignerAngles(beta[i]);
        sinHalf[i] = w.sinHalf;
        cosHalf[i] = w.cosHalf;
        cosBeta[i] = w.cosBeta;
    }
    for (int l = kMinL; l <= lmax; ++l) {
        const double parity = sign(l);
        for (int m = -l; m <= l; ++m) {
            COMPLEX16 *out = hJ(l, m);
            for (int k = 0; k < nmodes; ++k) {
                if (modes[2 * k] != l)
                    continue;
                const int mp = modes[2 * k + 1];
                const eob::WignerElement element(l, m, mp), mirror(l, m, -mp);
                for (UINT4 i = 0; i < nP; ++i) {
                    // beta is constant over long stretches (aligned spins, the
                    // post-merger extension): the same argument gives the same
                    // Wigner element, so it is taken over rather than recomputed.
                    if (i > 0 && sameBits(beta[i], beta[i - 1])) {
                        dVec->data[i] = dVec->data[i - 1];
                        dNVec->data[i] = dNVec->data[i - 1];
                    } else {
                        const eob::WignerAngles w{sinHalf[i], cosHalf[i], cosBeta[i]};
                        dVec->data[i] = element(w);
                        dNVec->data[i] = mirror(w);
                    }
                    phiVec->data[i] = SEOBWignerDPhase(m, mp, alpha[i], gamma[i]);
                    phiNVec->data[i] = SEOBWignerDPhase(m, -mp, alpha[i], gamma[i]);
                }
                const CAmpPhaseSequence *hP = SphHarmListCAmpPhaseSequence_GetMode(hPOut.get(), l, mp)->sequence;
                const double *re = hP->camp_real->data, *im = hP->camp_imag->data;
                // Splines of zeros are signed zeros everywhere: with vanishing
                // elements and phases at every sample and a finite mode, no
                // output sample takes anything from this term (see below).
                if (allZero(d, nP) && allZero(dN, nP) && allZero(phi, nP) && allZero(phiN, nP) &&
                    allFinite(re, n) && allFinite(im, n))
                    continue;
                splines.coefficients(d, c0);
                splines.coefficients(phi, c1);
                splines.coefficients(dN, c2);
                splines.coefficients(phiN, c3);
                for (UINT4 i = 0; i < n; ++i) {
                    const COMPLEX16 h(re[i], im[i]);
                    const double dI = splines.eval(d, c0, i), phiI = splines.eval(phi, c1, i);
                    const double dNI = splines.eval(dN, c2, i), phiNI = splines.eval(phiN, c3, i);
                    // Vanishing Wigner elements (a rotation about the axis
                    // alone: aligned spins) make both terms signed zeros when
                    // the phases and the mode are finite, and adding a zero
                    // leaves the sum, which is never -0, as it is.
                    if (dI == 0.0 && dNI == 0.0 && std::isfinite(phiI) && std::isfinite(phiNI) &&
                        std::isfinite(re[i]) && std::isfinite(im[i]))
                        continue;
                    out[i] += dI * std::exp(COMPLEX16(0.0, -phiI)) * h +
                              parity * dNI * std::exp(COMPLEX16(0.0, -phiNI)) * std::conj(h);
                }
            }
        }
    }

    // 5. Temporaries go with their owners.
    *hJlm = list.release();
    return 0;
}

EOB_EXPORT INT4 SEOBRotatehIlmFromhJlm(SphHarmTimeSeries **hIlm, const SphHarmTimeSeries *hJlm, INT4 lmax,
                                      REAL8 alphaI2J, REAL8 betaI2J, REAL8 gammaI2J, REAL8 deltaT)
{
    if (!hIlm || !hJlm || !hJlm->tdata || (hJlm->tdata->length > 0 && !hJlm->tdata->data)) {
        LOG_CRIT("null pointer or J-frame list without times passed to the J-to-I rotation.");
        return -1;
    }
    if (*hIlm) {
        LOG_CRIT("output pointer for the list hIlm is not NULL.");
        return -1;
    }
    // 1. The number of samples from the shared time vector.
    const UINT4 n = hJlm->tdata->length;
    ModeTable hJ;
    if (!lmaxSupported(lmax) || !hJ.fill(hJlm, lmax, n))
        return -1;

    // 2. Zero list on a copy of the times.
    OwnedTimeSeriesList list(zeroModeList(lmax, deltaT, n, hJlm->tdata));
    if (!list)
        return -1;
    ModeTable hI;
    hI.fill(list.get(), lmax, n);

    // Which J-frame modes hold finite samples only.
    bool finite[kMaxL + 1][2 * kMaxL + 1] = {};
    for (int l = kMinL; l <= lmax; ++l)
        for (int mp = -l; mp <= l; ++mp) {
            const COMPLEX16 *in = hJ(l, mp);
            bool all = true;
            for (UINT4 k = 0; k < n && all; ++k)
                all = std::isfinite(in[k].real()) && std::isfinite(in[k].imag());
            finite[l][mp + l] = all;
        }

    // 3. Constant Wigner factors.
    for (int l = kMinL; l <= lmax; ++l)
        for (int m = -l; m <= l; ++m) {
            COMPLEX16 *out = hI(l, m);
            for (int mp = -l; mp <= l; ++mp) {
                const COMPLEX16 D = SEOBWignerDAmp(l, m, mp, betaI2J) *
                                    std::exp(COMPLEX16(0.0, -SEOBWignerDPhase(m, mp, alphaI2J, gammaI2J)));
                // A vanishing factor (no rotation: aligned spins) times finite
                // samples adds signed zeros, which leave the sums (never -0)
                // as they are.
                if (D.real() == 0.0 && D.imag() == 0.0 && finite[l][mp + l])
                    continue;
                const COMPLEX16 *in = hJ(l, mp);
                for (UINT4 k = 0; k < n; ++k)
                    out[k] += D * in[k];
            }
        }
    *hIlm = list.release();
    return 0;
}

EOB_EXPORT INT4 SEOBComputehplushcrossFromhIlm(REAL8TimeSeries *hplus, REAL8TimeSeries *hcross, INT4 lmax,
                                              const SphHarmTimeSeries *hIlm, REAL8 amp0, REAL8 inclination,
                                              REAL8 phi, INT4 onlyL2)
{
    if (!hplus || !hcross || !hplus->data || !hcross->data || !hIlm) {
        LOG_CRIT("null pointer passed to SEOBComputehplushcrossFromhIlm.");
        return -1;
    }
    const UINT4 n = hplus->data->length;
    if (hcross->data->length < n || (n > 0 && (!hplus->data->data || !hcross->data->data))) {
        LOG_CRIT("h+ holds %u samples, hx only %u.", n, hcross->data->length);
        return -1;
    }
    const int lTop = onlyL2 ? 2 : lmax;
    ModeTable hI;
    if (!lmaxSupported(lmax) || !hI.fill(hIlm, lTop, n))
        return -1;

    // 1. Zero both series.
    double *hp = hplus->data->data, *hc = hcross->data->data;
    for (UINT4 k = 0; k < n; ++k)
        hp[k] = hc[k] = 0.0;
    // 2.-3. h+ - i hx = amp0 sum -2Y_lm(inclination, pi/2 - phi) hI_lm.
    for (int l = kMinL; l <= lTop; ++l)
        for (int m = -l; m <= l; ++m) {
            COMPLEX16 Y(0.0, 0.0);
            if (SpinWeightedSphericalHarmonic(inclination, M_PI / 2.0 - phi, -2, l, m, &Y) != 0)
                return -1;
            const COMPLEX16 *h = hI(l, m);
            for (UINT4 k = 0; k < n; ++k) {
                const COMPLEX16 z = h[k] * Y;
                hp[k] += amp0 * z.real();
                hc[k] -= amp0 * z.imag();
            }
        }
    return 0;
}

EOB_EXPORT INT4 SEOBPlmListToSphHarmTimeSeries(SphHarmTimeSeries **hJlm, const INT4 *modes, INT4 nmodes, INT4 lmax,
                                              REAL8 deltaT, INT4 n, const SphHarmListCAmpPhaseSequence *hPlm,
                                              const REAL8Vector *alpha, const REAL8Vector *beta,
                                              const REAL8Vector *gamma)
{
    if (!hJlm || !modes || nmodes < 0 || n < 0) {
        LOG_CRIT("null pointer or negative count passed to SEOBPlmListToSphHarmTimeSeries.");
        return -1;
    }
    if (*hJlm) {
        LOG_CRIT("output pointer for the list hJlm is not NULL.");
        return -1;
    }
    const UINT4 count = UINT4(n);
    if (!lmaxSupported(lmax) || !checkPModes(modes, nmodes, lmax, hPlm, count, false) ||
        !angleVectors(alpha, beta, gamma, count, false))
        return -1;

    OwnedTimeSeriesList list(zeroModeList(lmax, deltaT, count, nullptr));
    if (!list)
        return -1;
    ModeTable hJ;
    hJ.fill(list.get(), lmax, count);
    for (int l = kMinL; l <= lmax; ++l) {
        const double parity = sign(l);
        for (int m = -l; m <= l; ++m) {
            COMPLEX16 *out = hJ(l, m);
            for (int k = 0; k < nmodes; ++k) {
                if (modes[2 * k] != l)
                    continue;
                const int mp = modes[2 * k + 1];
                const CAmpPhaseSequence *hP = eob::findMode(hPlm, l, mp)->sequence;
                for (UINT4 i = 0; i < count; ++i) {
                    const COMPLEX16 h(hP->camp_real->data[i], hP->camp_imag->data[i]);
                    const double a = alpha->data[i], b = beta->data[i], g = gamma->data[i];
                    out[i] +=
                        SEOBWignerDAmp(l, m, mp, b) * std::exp(COMPLEX16(0.0, -SEOBWignerDPhase(m, mp, a, g))) * h +
                        parity * SEOBWignerDAmp(l, m, -mp, b) *
                            std::exp(COMPLEX16(0.0, -SEOBWignerDPhase(m, -mp, a, g))) * std::conj(h);
                }
            }
        }
    }
    *hJlm = list.release();
    return 0;
}
