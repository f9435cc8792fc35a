// Fitted ringdown of one mode and its attachment to every mode of a run.
//
// Past the attachment sample a mode is continued by
//   A(t)   = eta exp(sigmaR t) (c1f tanh(c1c t + c2c) + c2f),
//   phi(t) = sigmaI t + phi0 - p1 ln((1 + d2c exp(-d1c t)) / (1 + d2c)),
// sigmaR the (negative) damping rate and sigmaI the (negative) frequency of
// the mode's fundamental QNM, c1c, c2c, d1c, d2c fits in eta and an effective
// spin, and c1f, c2f, p1 fixed by the amplitude, its slope, the phase and the
// one-step phase rate of the mode at the attachment sample.
#include "pAssemblyInternal.h"
#include "pBHRingdown.h"
#include "pCoreFrames.h"

#include "gslSupport.h"
#include "logMacros.h"
#include "pUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace {

using eob::kSolarMassSeconds;

// The modes with ringdown fits, and the index of (l, m) among them (-1 when
// it has none).
constexpr int kFitModes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};

int fitIndex(int l, int m)
{
    for (int k = 0; k < 5; ++k)
        if (kFitModes[k][0] == l && kFitModes[k][1] == m)
            return k;
    return -1;
}

// Amplitude coefficient 1 (c1c) and phase coefficient 1 (d1c):
// T0 + T1 chi + T2 chi^2 + T3 eta + T4 eta chi + T5 eta^2 + T6 eta^2 chi + T7 eta^3 chi.
constexpr double kC1c[5][8] = {
    {0.0830664, -0.0196758, -0.0136459, 0.0612892, 0.00146142, -0.0893454, 0.0, 0.0},
    {0.07780330893915006, -0.05070638166864379, 0.0, 0.24091006920322164, 0.38582622780596576, -0.7456327888190485,
     -0.9695534075470388, 0.0},
    {0.07638733045623343, -0.030993441267953236, 0.0, 0.2543447497371546, 0.2516879591102584, -1.0892686061231245,
     -0.7980907313033606, 0.0},
    {-0.06392710223439678, -0.03646167590514318, 0.0, 0.345195277237925, 1.2777441574118558, -1.764352185878576,
     -14.825262897834696, 40.67135475479875},
    {-0.06704614393611373, 0.021905949257025503, 0.0, -0.24754936787743445, -0.0943771022698497, 0.7588042862093705,
     0.4357768883690394, 0.0},
};
constexpr double kD1c[5][8] = {
    {0.147584, 0.00779176, -0.0244358, 0.263456, -0.120853, -0.808987, 0.0, 0.0},
    {0.15601401627613815, 0.10219957917717622, 0.0, 0.023346852452720928, -0.9435308286367039, 0.15326558178697175,
     1.7979082057513565, 0.0},
    {0.11085299117493969, 0.018959099261813613, 0.0, 0.9999800463662053, -0.729149797691242, -3.3983315694441125,
     2.5192011762934037, 0.0},
    {0.11498976343440313, 0.008389519706605305, 0.0, 1.6126522800609633, -0.8069979888526699, -6.255895564079467,
     7.595651881827078, -19.32367406125053},
    {0.16465380962882128, -0.026574817803812007, 0.0, -0.19184523794508765, -0.05519618962738479,
     0.33328424135336965, 0.3194274548351241, 0.0},
};
// Amplitude coefficient 2 (c2c), without a chi^2 term:
// T0 + T1 chi + T3 eta + T4 eta chi + T5 eta^2 + T6 eta^2 chi + T7 eta^3 chi.
constexpr double kC2c[5][7] = {
    {-0.623953, -0.371365, 1.39777, 2.40203, -1.82173, -5.25339, 0.0},
    {-1.2451852641667298, -1.195786238319961, 6.134202504312409, 15.66696619631313, -14.67251127485556,
     -44.41982201432511, 0.0},
    {-0.8325292359346013, -0.598880303198448, 2.767989795032018, 5.904371617277156, -7.028151926115957,
     -18.232606706124482, 0.0},
    {0.7813275473485185, 0.8094706044462984, -5.18689829943586, -5.38343327318501, 14.026415859369477,
     0.1051625997942299, 46.978434956814006},
    {1.6763424265367357, 0.4925695499534606, -5.604559311983177, -6.209095657439377, 16.751319143123386,
     16.778452555342554, 0.0},
};
// Phase coefficient 2 (d2c):
// T0 + T1 chi + T2 chi^2 + T8 chi^2 eta + T3 eta + T4 eta chi + T5 eta^2 + T6 eta^2 chi + T7 eta^3 chi,
// stored in that order (T0, T1, T2, T8, T3, T4, T5, T6, T7).
constexpr double kD2c[5][9] = {
    {2.46654, 3.13067, 0.581626, 0.0, -6.99396, -9.61861, 17.5646, 0.0, 0.0},
    {2.7886287922318105, 4.29290053494256, 2.5582321247274726, -10.232928498772893, -0.8145406685320334,
     -15.93796979597706, 5.549338798935832, 12.649775582333442, 0.0},
    {2.7825237371542735, 2.8796835808075003, 0.0, 0.0, -7.844741660437831, -34.7670039322078, 27.181024362399302,
     127.13948436435182, 0.0},
    {3.111817347262856, 5.399341180960216, 2.383232156787469, -9.532928476043567, 15.885333959709488,
     -87.92421137153823, -79.64931908155609, 657.7156442271963, -1555.2968529739226},
    {11.102447263357977, 6.015112119742853, 0.0, 0.0, -58.605776859097084, -81.68032025902797, 176.60643662729498,
     266.47345742836745, 0.0},
};

double eightTermFit(const double T[8], double eta, double chi)
{
    return T[0] + T[1] * chi + T[2] * chi * chi + T[3] * eta + T[4] * eta * chi + T[5] * eta * eta +
           T[6] * eta * eta * chi + T[7] * eta * eta * eta * chi;
}

double VekCalculateRDAmplitudeCoefficient1(int l, int m, double eta, double chi)
{
    const int k = fitIndex(l, m);
    return k < 0 ? 0.0 : eightTermFit(kC1c[k], eta, chi);
}

double VekCalculateRDAmplitudeCoefficient2(int l, int m, double eta, double chi)
{
    const int k = fitIndex(l, m);
    if (k < 0)
        return 0.0;
    const double *T = kC2c[k];
    return T[0] + T[1] * chi + T[2] * eta + T[3] * eta * chi + T[4] * eta * eta + T[5] * eta * eta * chi +
           T[6] * eta * eta * eta * chi;
}

double VekCalculateRDPhaseCoefficient1(int l, int m, double eta, double chi)
{
    const int k = fitIndex(l, m);
    return k < 0 ? 0.0 : eightTermFit(kD1c[k], eta, chi);
}

double VekCalculateRDPhaseCoefficient2(int l, int m, double eta, double chi)
{
    const int k = fitIndex(l, m);
    if (k < 0)
        return 0.0;
    const double *T = kD2c[k];
    return T[0] + T[1] * chi + T[2] * chi * chi + T[3] * chi * chi * eta + T[4] * eta + T[5] * eta * chi +
           T[6] * eta * eta + T[7] * eta * eta * chi + T[8] * eta * eta * eta * chi;
}

// Index of the sample whose time equals `time` exactly (the last such among
// samples 0 ... n-2; the last sample is never examined) and the amplitude
// there; 0 when found, -1 when not or for a NULL argument.
int VekSimFindIndexMaxAmpli(UINT4 *index, const REAL8Vector *timeVec, const REAL8Vector *amp, double *value,
                            double time)
{
    if (!index || !timeVec || !amp || !value || !timeVec->data || !amp->data)
        return -1;
    *index = 0;
    bool found = false;
    for (UINT4 i = 0; i + 1 < timeVec->length; ++i) {
        if (timeVec->data[i] == time) {
            *index = i;
            *value = amp->data[i];
            found = true;
        }
    }
    return found ? 0 : -1;
}

// The element of an increasing vector nearest to x.
double FindClosestValueInIncreasingVector(const REAL8Vector *v, double x) { return v->data[FindClosestIndex(v, x)]; }

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

EOB_EXPORT INT4 VekSimIMREOBAttachFitRingdown(REAL8Vector *signal1, REAL8Vector *signal2, INT4 l, INT4 m, REAL8 dt,
                                             REAL8 mass1, REAL8 mass2, REAL8 spin1x, REAL8 spin1y, REAL8 spin1z,
                                             REAL8 spin2x, REAL8 spin2y, REAL8 spin2z, const REAL8Vector *timeVec,
                                             const REAL8Vector *matchrange, REAL8 finalMass, REAL8 finalSpin,
                                             UINT4 *indAmpMax)
{
    if (!signal1 || !signal2 || !timeVec || !matchrange || !indAmpMax || !signal1->data || !signal2->data ||
        !timeVec->data || !matchrange->data) {
        LOG_CRIT("null pointer passed to VekSimIMREOBAttachFitRingdown.");
        return -1;
    }

    // 1. Input check (written so that NaN fails it).
    const double s1 = spin1x * spin1x + spin1y * spin1y + spin1z * spin1z;
    const double s2 = spin2x * spin2x + spin2y * spin2y + spin2z * spin2z;
    auto unit = [](double c) { return c >= -1.0 && c <= 1.0; };
    if (!(mass1 > 0.0 && mass2 > 0.0 && unit(spin1x) && unit(spin1y) && unit(spin1z) && unit(spin2x) &&
          unit(spin2y) && unit(spin2z) && s1 <= 1.0 && s2 <= 1.0)) {
        LOG_CRIT("Input parameters are illegal.");
        LOG_DBG("Input params: spin1x = %g, spin1y = %g, spin1z = %g, s1 = %g", spin1x, spin1y, spin1z, s1);
        LOG_DBG("Input params: spin2x = %g, spin2y = %g, spin2z = %g, s2 = %g", spin2x, spin2y, spin2z, s2);
        LOG_DBG("Input params: mass1 = %g, mass2 = %g", mass1, mass2);
        return -1;
    }
    // Only the five fitted modes have coefficients; any other would be divided
    // by a zero c1c.
    if (fitIndex(l, m) < 0) {
        LOG_CRIT("mode (l,m) = (%d,%d) has no fitted ringdown; only (2,2), (2,1), (3,3), (4,4), (5,5) do.", l, m);
        return -1;
    }
    const UINT4 n = timeVec->length, length = signal1->length;
    if (n < eob::kMinSplinePoints || signal2->length != length || length < n || matchrange->length < 4) {
        LOG_CRIT("ringdown of mode (%d,%d): %u sample times for signals of %u and %u samples and a match range of "
                 "%u values; needs at least 3 times, equal signal lengths not below them and 4 match values.",
                 l, m, n, length, signal2->length, matchrange->length);
        return -1;
    }

    // 2. Mass, symmetric mass ratio and the effective spin of the fits.
    const double M = mass1 + mass2;
    const double eta = mass1 * mass2 / (M * M);
    const double chi = (spin1z + spin2z) / 2.0 + ((mass1 - mass2) / M) * ((spin1z - spin2z) / 2.0) / (1.0 - 2.0 * eta);

    // 3. Fundamental QNMs of the mode and of (2,2).
    COMPLEX16 sigmaLM(0.0, 0.0), sigma22(0.0, 0.0);
    COMPLEX16Vector vLM{1, &sigmaLM}, v22{1, &sigma22};
    if (VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&vLM, mass1, mass2, finalMass, finalSpin, l, m, 1) != 0 ||
        VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v22, mass1, mass2, finalMass, finalSpin, 2, 2, 1) != 0) {
        LOG_CRIT("failure in VekSimIMREOBGenerateQNMFreqV2FromFinalPrec");
        return -1;
    }
    const double mScale = M * kSolarMassSeconds;
    const double sigmaR = -sigmaLM.imag() * mScale;
    const double sigmaI = -sigmaLM.real() * mScale;

    // 4. Amplitude and continuous phase over the sample times.
    eob::OwnedVector amp(CreateREAL8Vector(n)), phase(CreateREAL8Vector(n));
    if (!amp || !phase) {
        LOG_CRIT("failed to allocate the amplitude and phase of mode (%d,%d).", l, m);
        return -1;
    }
    double *A = amp->data, *phi = phase->data;
    const double *re = signal1->data, *im = signal2->data;
    double previous = std::atan2(im[0], re[0]);
    A[0] = std::sqrt(re[0] * re[0] + im[0] * im[0]);
    phi[0] = previous;
    for (UINT4 i = 1; i < n; ++i) {
        A[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
        const double current = std::atan2(im[i], re[i]);
        double d = current - previous;
        if (d > M_PI)
            d -= 2.0 * M_PI;
        else if (d < -M_PI)
            d += 2.0 * M_PI;
        phi[i] = phi[i - 1] + d;
        previous = current;
    }

    // 5. Attachment sample: searched by (2,2) and (5,5), shared by the others.
    const bool is22 = l == 2 && m == 2, is55 = l == 5 && m == 5;
    const double tmatch = is55 ? matchrange->data[3] : matchrange->data[1];
    if (is22 || is55) {
        double value = 0.0;
        if (VekSimFindIndexMaxAmpli(indAmpMax, timeVec, amp.get(), &value, tmatch) != 0) {
            LOG_CRIT("Time of maximum amplitude is not found .");
            return -1;
        }
    }
    const UINT4 index = *indAmpMax;
    // The phase rate at the match reads the sample before it.
    if (index < 1 || index >= n) {
        LOG_CRIT("mode (%d,%d) cannot be attached at sample %u of %u: the ringdown needs the sample before it "
                 "(is (2,2) missing before it in the mode table?).",
                 l, m, index, n);
        return -1;
    }
    const double A0 = A[index];

    // 6. Amplitude slope at the match: 0 for (2,2), the spline's otherwise.
    double dA0 = 0.0;
    if (!is22) {
        eob::Spline spline;
        if (!spline.init(timeVec->data, A, n)) {
            LOG_CRIT("cannot spline the amplitude of mode (%d,%d): the sample times do not increase strictly.", l,
                     m);
            return -1;
        }
        if (!spline.covers(tmatch)) {
            LOG_CRIT("match time %g of mode (%d,%d) lies outside the samples [%g, %g].", tmatch, l, m,
                     spline.xmin(), spline.xmax());
            return -1;
        }
        dA0 = spline.deriv(tmatch);
    }

    // 7. Coefficients; the (2,2) amplitude must not decay slower than the QNM.
    double c1c = VekCalculateRDAmplitudeCoefficient1(l, m, eta, chi);
    const double c2c = VekCalculateRDAmplitudeCoefficient2(l, m, eta, chi);
    const double d1c = VekCalculateRDPhaseCoefficient1(l, m, eta, chi);
    const double d2c = VekCalculateRDPhaseCoefficient2(l, m, eta, chi);
    if (is22 && sigmaR > 2.0 * c1c * std::tanh(c2c))
        c1c = sigmaR / (2.0 * std::tanh(c2c));

    // 8. Length: 20 damping times of (2,2), within the signals.
    const double samples = 20.0 / sigma22.imag() / dt;
    if (!(samples >= 0.0) || !(samples <= double(length - index))) {
        LOG_CRIT("ringdown of mode (%d,%d) would have %g samples from sample %u of %u.", l, m, samples, index,
                 length);
        return -1;
    }
    const UINT4 N = UINT4(samples);
    const double dtM = dt / mScale;

    // 9. Amplitude constants; 10. phase constants.
    const double a1 = A0 / eta;
    const double a2 = (dA0 - sigmaR * A0) / eta;
    const double coshc2 = std::cosh(c2c);
    const double c1f = coshc2 * coshc2 * a2 / c1c;
    const double c2f = (a1 * c1c - coshc2 * std::sinh(c2c) * a2) / c1c;
    const double omegaMatch = (phi[index] - phi[index - 1]) / dtM - sigmaI;
    const double p1 = (1.0 + d2c) * omegaMatch / (d2c * d1c);
    const double phi0 = phi[index];
    const double logDenominator = 1.0 + d2c;
    // The formulas have no value for d2c = 0 (p1 = 0/0 or infinite) nor for a
    // NaN amplitude or phase at the match.
    if (!finite({c1f, c2f, omegaMatch, p1, phi0}) || !(logDenominator > 0.0)) {
        LOG_CRIT("the ringdown of mode (%d,%d) is not finite (A0 = %g, dA0 = %g, omega = %g, c1c = %g, d1c = %g, "
                 "d2c = %g).",
                 l, m, A0, dA0, omegaMatch, c1c, d1c, d2c);
        return -1;
    }

    // 11. The ringdown samples.
    bool allFinite = true;
    for (UINT4 k = 0; k < N; ++k) {
        const double t = double(k) * dtM;
        const double At = eta * std::exp(sigmaR * t) * (c1f * std::tanh(c1c * t + c2c) + c2f);
        const double ph = sigmaI * t + phi0 - p1 * std::log((1.0 + d2c * std::exp(-d1c * t)) / logDenominator);
        signal1->data[index + k] = At * std::cos(ph);
        signal2->data[index + k] = At * std::sin(ph);
        allFinite = allFinite && std::isfinite(signal1->data[index + k]) && std::isfinite(signal2->data[index + k]);
    }
    if (!allFinite) {
        LOG_CRIT("the ringdown of mode (%d,%d) is not finite at some samples.", l, m);
        return -1;
    }
    return 0;
}

namespace {

// What the two stages differ in: the fine dynamics' times and the spins.
struct StageSpins {
    double chi1[3];
    double chi2[3];
};

template <class Dynamics>
int attachRingdown(SphHarmListCAmpPhaseSequence **hPlm_RDattached, COMPLEX16Vector **sigmaQNMlm0, const INT4 *modes,
                   INT4 nmodes, REAL8 finalMass, REAL8 finalSpin, const SphHarmListCAmpPhaseSequence *hPlm,
                   REAL8 deltaT, INT4 N_HiS, REAL8 tAttach, INT4 N_RD, const REAL8Vector *seobvalues,
                   const Dynamics *dyn, SpinEOBParams *params)
{
    constexpr bool precessing = std::is_same_v<Dynamics, SEOBdynamics>;

    // 1. Outputs must come in empty.
    if (!hPlm_RDattached || !sigmaQNMlm0) {
        LOG_CRIT("output pointers must not be NULL.");
        return -1;
    }
    if (*hPlm_RDattached) {
        LOG_CRIT("output pointer for the list hPlm_RDattached is not NULL.");
        return -1;
    }
    if (*sigmaQNMlm0) {
        LOG_CRIT("output pointer for the vector sigmaQNMlm0 is not NULL.");
        return -1;
    }
    // Inputs: every mode present with at least N_HiS samples, N_HiS within the
    // dynamics and enough samples to spline.
    if (!modes || nmodes < 0 || !dyn || !dyn->t || !params || (precessing && (!seobvalues || !params->hyperParams))) {
        LOG_CRIT("null pointer or negative mode count passed to the ringdown attachment.");
        return -1;
    }
    if (N_HiS < int(eob::kMinSplinePoints) || UINT4(N_HiS) > dyn->length || N_RD < 0 ||
        N_HiS > INT_MAX - N_RD) {
        LOG_CRIT("cannot attach a ringdown of %d samples to %d fine samples of a dynamics of %u (at least 3 needed).",
                 N_RD, N_HiS, dyn->length);
        return -1;
    }
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], m = modes[2 * k + 1];
        const SphHarmListCAmpPhaseSequence *node = eob::findMode(hPlm, l, m);
        if (!node || !node->sequence) {
            LOG_CRIT("mode (l,m) = (%d,%d) not found in the input mode list.", l, m);
            return -1;
        }
        const CAmpPhaseSequence *s = node->sequence;
        for (const REAL8Vector *v : {s->xdata, s->camp_real, s->camp_imag, s->phase})
            if (!v || v->length < UINT4(N_HiS)) {
                LOG_CRIT("mode (l,m) = (%d,%d) holds fewer than the %d fine samples.", l, m, N_HiS);
                return -1;
            }
    }

    // 2. One output sequence per mode.
    const int nTotal = N_HiS + N_RD;
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], m = modes[2 * k + 1];
        CAmpPhaseSequence *s = nullptr;
        if (CAmpPhaseSequence_Init(&s, nTotal) != 0) {
            DestroyCAmpPhaseSequence(s);
            LOG_CRIT("failed to allocate CAmpPhaseSequence hlm for mode (l,m) = (%d,%d).", l, m);
            return -1;
        }
        if (SphHarmListCAmpPhaseSequence_AddMode(hPlm_RDattached, s, l, m) != 0) {
            DestroyCAmpPhaseSequence(s);
            LOG_CRIT("failed to allocate CAmpPhaseSequence hlm for mode (l,m) = (%d,%d).", l, m);
            return -1;
        }
    }

    // 3. Masses, mass scale and the fine times.
    const double m1 = params->m1, m2 = params->m2;
    const double Ms = (m1 + m2) * kSolarMassSeconds;
    const REAL8Vector timeVec{UINT4(N_HiS), dyn->t};

    // 4. Spins on the orbital frame.
    StageSpins spins{};
    if constexpr (precessing) {
        REAL8Vector *chi1L = nullptr, *chi2L = nullptr;
        if (SEOBLFrameVectors(&chi1L, &chi2L, seobvalues, m1, m2, params->hyperParams->flagZframe) != 0) {
            LOG_CRIT("failure in SEOBLFrameVectors.");
            return -1;
        }
        for (int i = 0; i < 3; ++i) {
            spins.chi1[i] = chi1L->data[i];
            spins.chi2[i] = chi2L->data[i];
        }
        DestroyREAL8Vector(chi1L);
        DestroyREAL8Vector(chi2L);
    } else {
        spins.chi1[2] = params->chi1z;
        spins.chi2[2] = params->chi2z;
    }

    // 5. Final spin within the table.
    finalSpin = std::clamp(finalSpin, -eob::kFinalSpinBound, eob::kFinalSpinBound);

    // 6. Fundamental QNM of every mode, in units of 1/M.
    if (!(*sigmaQNMlm0 = CreateCOMPLEX16Vector(UINT4(nmodes)))) {
        LOG_CRIT("failed to allocate COMPLEX16Vector sigmaQNMlm0.");
        return -1;
    }
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], m = modes[2 * k + 1];
        COMPLEX16 sigma(0.0, 0.0);
        COMPLEX16Vector one{1, &sigma};
        if (VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&one, m1, m2, finalMass, finalSpin, l, m, 1) != 0) {
            LOG_CRIT("failure in VekSimIMREOBGenerateQNMFreqV2FromFinalPrec for mode (l,m) = (%d,%d).", l, m);
            return -1;
        }
        (*sigmaQNMlm0)->data[k] = sigma * Ms;
    }

    // 7. Match range (0, tA, 0, tA10).
    double range[4] = {0.0, FindClosestValueInIncreasingVector(&timeVec, tAttach), 0.0,
                       FindClosestValueInIncreasingVector(&timeVec, tAttach - 10.0)};
    const REAL8Vector matchRange{4, range};

    // 8. Work series of the real and imaginary part; the shared index.
    eob::OwnedVector hRe(CreateREAL8Vector(UINT4(nTotal)));
    if (!hRe) {
        LOG_CRIT("failed to allocate REAL8Vector hPlmRe.");
        return -1;
    }
    eob::OwnedVector hIm(CreateREAL8Vector(UINT4(nTotal)));
    if (!hIm) {
        LOG_CRIT("failed to allocate REAL8Vector hPlmIm.");
        return -1;
    }
    UINT4 indAmpMax = 0;

    // 9. Every mode in table order.
    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], m = modes[2 * k + 1];
        const CAmpPhaseSequence *in = eob::findMode(hPlm, l, m)->sequence;
        double *re = hRe->data, *im = hIm->data;
        for (int i = 0; i < nTotal; ++i)
            re[i] = im[i] = 0.0;
        for (int i = 0; i < N_HiS; ++i) {
            const COMPLEX16 h = COMPLEX16(in->camp_real->data[i], in->camp_imag->data[i]) *
                                std::exp(COMPLEX16(0.0, in->phase->data[i]));
            re[i] = h.real();
            im[i] = h.imag();
        }

        if (VekSimIMREOBAttachFitRingdown(hRe.get(), hIm.get(), l, m, deltaT * Ms, m1, m2, spins.chi1[0],
                                          spins.chi1[1], spins.chi1[2], spins.chi2[0], spins.chi2[1], spins.chi2[2],
                                          &timeVec, &matchRange, finalMass, finalSpin, &indAmpMax) != 0) {
            LOG_CRIT("VekSimIMREOBAttachFitRingdown failed for mode (l,m) = (%d,%d).", l, m);
            return -1;
        }

        CAmpPhaseSequence *out = SphHarmListCAmpPhaseSequence_GetMode(*hPlm_RDattached, l, m)->sequence;
        const double tLast = in->xdata->data[N_HiS - 1];
        for (int i = 0; i < N_HiS; ++i)
            out->xdata->data[i] = in->xdata->data[i];
        for (int i = 0; i < N_RD; ++i)
            out->xdata->data[N_HiS + i] = tLast + double(i + 1) * deltaT;
        for (int i = 0; i < nTotal; ++i) {
            out->camp_real->data[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
            out->camp_imag->data[i] = 0.0;
            out->phase->data[i] = std::atan2(im[i], re[i]);
        }
        VekREAL8VectorUnwrapAngle(out->phase, out->phase);
    }

    // 10. Temporaries go with their owners.
    return 0;
}

} // namespace

EOB_EXPORT INT4 SEOBAttachRDToSphHarmListhPlm(SphHarmListCAmpPhaseSequence **hPlm_RDattached,
                                             COMPLEX16Vector **sigmaQNMlm0, const INT4 *modes, INT4 nmodes,
                                             REAL8 finalMass, REAL8 finalSpin,
                                             const SphHarmListCAmpPhaseSequence *hPlm, REAL8 deltaT, INT4 N_HiS,
                                             REAL8 tAttach, INT4 N_RD, const REAL8Vector *seobvalues,
                                             const SEOBdynamics *seobdynamics, SpinEOBParams *params)
{
    return attachRingdown(hPlm_RDattached, sigmaQNMlm0, modes, nmodes, finalMass, finalSpin, hPlm, deltaT, N_HiS,
                          tAttach, N_RD, seobvalues, seobdynamics, params);
}

EOB_EXPORT INT4 SEOBSAAttachRDToSphHarmListhPlm(SphHarmListCAmpPhaseSequence **hPlm_RDattached,
                                               COMPLEX16Vector **sigmaQNMlm0, const INT4 *modes, INT4 nmodes,
                                               REAL8 finalMass, REAL8 finalSpin,
                                               const SphHarmListCAmpPhaseSequence *hPlm, REAL8 deltaT, INT4 N_HiS,
                                               REAL8 tAttach, INT4 N_RD, const REAL8Vector *seobvalues,
                                               const SEOBSAdynamics *seobdynamics, SpinEOBParams *params)
{
    return attachRingdown(hPlm_RDattached, sigmaQNMlm0, modes, nmodes, finalMass, finalSpin, hPlm, deltaT, N_HiS,
                          tAttach, N_RD, seobvalues, seobdynamics, params);
}
