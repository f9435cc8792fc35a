/* Factorized multipolar modes of the circular generation and the precessing
 * non-Keplerian coefficient.
 *
 * One inspiral mode at one sample of the dynamics is
 *     h_lm = h^N_lm S_lm T_lm e^(i delta_lm) (rho_lm^l + f_lm),
 * with h^N_lm the Newtonian mode at x = vPhi^2, S_lm the source term
 * (effective energy 1 + (Hreal^2 - 1)/(2 eta) for l + m even, v pphi for
 * l + m odd), T_lm the resummed tail factor and delta_lm, rho_lm, f_lm
 * polynomials in v = omega^(1/3), vh (vh^3 = Hreal v^3) and
 * eulerlog_m(v) = 0.5772156649015329 + ln(2 m v), whose coefficients are read
 * from the run's FacWaveformCoefficients record. vPhi = r v^3 K^(1/3), with K
 * the non-Keplerian coefficient 1/(omega_c^2 r^3) of the state.
 *
 * The flux form of a mode keeps only what its modulus needs: the phase-free
 * Newtonian factor, |T_lm| written as a finite product, no delta_lm, and a
 * shorter amplitude polynomial for (2,1), (3,3), (4,4) and (5,5).
 *
 * Every evaluator supports 2 <= l <= 8, 1 <= m <= l (highest l from 2 to 8
 * for the all-modes evaluators), refuses anything else with a level-1
 * message, returns 0 or -1 and writes its output only on success. The
 * all-modes evaluators write mode (l, m) at hlmTable[(lMax + 1) l + m] of a
 * caller-provided table of (lMax + 1)^2 entries and leave every other entry
 * as it was. None of them allocates heap memory. */
#ifndef EOBWAVE_NEWFACTORIZEDWAVEFORM_H
#define EOBWAVE_NEWFACTORIZEDWAVEFORM_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"
#include "facWaveformCoefficients.h"

EOB_BEGIN_DECLS

/* Precessing non-Keplerian coefficient 1/(omega^2 |x|^3) of a precessing
 * state, omega the orbital frequency about the Newtonian orbital axis with the
 * radial momentum set to 0. Only entries 0-11 (position, tortoise momentum,
 * S1, S2 in units of M^2) are read, so a 12-entry array is enough; values is
 * never written. Through the frequency it refreshes the spin vectors, the
 * Kerr parameter, the Hamiltonian coefficients and the factorized-waveform
 * record of params (calibration slots 0) for the spins of the state. The
 * failure value when the frequency fails. */
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBNonKeplerCoeff(const REAL8 values[], SpinEOBParams *params);

/* Complex mode of the precessing pipeline. values = (r, phi, prT, pphi);
 * cartValues = the 14 entries of a PrecessingState, whose phiRel + phiPrec is
 * the Newtonian phase. K from the polar values when params->alignedSpins is
 * set, else from cartValues; the coefficient record is saved before K and
 * written back right after it (on every path), so the call leaves it as it
 * found it. Refuses eta > 0.25 with "Eta seems to be > 0.25 - this isn't
 * allowed!". */
EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values,
                                                             const REAL8Vector *cartValues, REAL8 v, REAL8 Hreal,
                                                             INT4 l, INT4 m, SpinEOBParams *params);

/* Complex mode of the spin-aligned pipeline: K from the polar values, phase
 * values[1]; params is only read. */
EOB_EXPORT int VekSimIMRSpinEOBGetSASpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 Hreal, INT4 l, INT4 m, SpinEOBParams *params);

/* One mode from the spin-aligned state in the form chosen by modeForm:
 * <= 0 the complex mode, 1 the flux form, >= 2 the amplitude rho^l + f alone.
 * vPhi = v (no K) when params->alignedSpins is 0. params is only read. */
EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                         REAL8 Hreal, INT4 l, INT4 m, SpinEOBParams *params,
                                                         INT4 modeForm);

/* Every precessing mode 2 <= l <= lMax, 1 <= m <= l in flux form, with one K
 * for all of them: from values when params->alignedSpins is set, else the
 * precessing coefficient of cartValues (whose first 12 entries alone are
 * read). The record is not restored: it is left as that coefficient refilled
 * it. */
EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                                 const REAL8Vector *cartValues, REAL8 v,
                                                                 REAL8 Hreal, INT4 lMax, SpinEOBParams *params);

/* The spin-aligned twin: K always from the polar values; params is only
 * read. */
EOB_EXPORT int VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                               REAL8 v, REAL8 Hreal, INT4 lMax,
                                                               SpinEOBParams *params);

EOB_END_DECLS

#if defined(__cplusplus) && defined(EOBWAVE_INTERNAL)
#include "pFactorizedWaveform.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstring>

/* Library-internal machinery shared by the mode evaluators of every
 * generation (not exported; visible only inside the library and its tests). */
namespace facmodes {

constexpr int kMinL = 2;
constexpr int kMaxL = 8;

/* 2 <= l <= 8 and 1 <= m <= l. */
constexpr bool modeSupported(int l, int m)
{
    return l >= kMinL && l <= kMaxL && m >= 1 && m <= l;
}

/* Refuses an unsupported (l, m) with a level-1 message; true when supported. */
bool checkMode(int l, int m);

/* Refuses a highest l outside 2..8 with a level-1 message; true when valid. */
bool checkLMax(int lMax);

/* Powers of v and vh of one sample. */
struct VelocityPowers {
    double v, v2, v3, v4, v5, v6, v7, v8, v10;
    double vh, vh3, vh4, vh6, vh7, vh9;
};
VelocityPowers velocityPowers(double v, double Hreal);

inline constexpr double kEulerGamma = 0.5772156649015329;
inline constexpr double kFourPi = 12.566370614359172;

/* eulerlog_m(v) = gamma_E + ln(2 m v). */
inline double eulerLog(int m, double v)
{
    return kEulerGamma + std::log(2.0 * m * v);
}

/* Which generation of the polynomial table is evaluated:
 *   Full        the complete polynomials (complex modes);
 *   SingleMode  the spin-aligned single-mode evaluator: (2,1) f = f21v1 v,
 *               short (3,3), (4,4), (5,5) amplitudes, and phases without
 *               delta44vh9 and with (5,5) limited to delta55vh3, delta55v5;
 *   AllModes    the all-modes flux evaluators: as SingleMode, but (2,1)
 *               f = f21v1 v + f21v3 v^3, and no phases (delta stays 0:
 *               the flux forms do not use them). */
enum class PolynomialSet { Full, SingleMode, AllModes };

struct ModePolynomials {
    double delta;          /* phase correction */
    double rho;            /* amplitude residual */
    std::complex<double> f; /* additive amplitude term */
};

/* delta_lm, rho_lm and f_lm of a supported mode. */
ModePolynomials modePolynomials(const FacWaveformCoefficients &c, int l, int m, const VelocityPowers &p,
                                double eulerlog, PolynomialSet set);

/* Source term: effective energy for l + m even, v pphi for l + m odd. */
inline double sourceTerm(int l, int m, double eta, double Hreal, double v, double pphi)
{
    if ((l + m) % 2 == 0)
        return 1.0 + (Hreal * Hreal - 1.0) / (2.0 * eta);
    return v * pphi;
}

/* rho^l + f (f alone when eta is exactly 0.25 and m is odd). */
inline std::complex<double> amplitude(int l, int m, double eta, double rho, std::complex<double> f)
{
    if (eta == 0.25 && m % 2 == 1)
        return f;
    std::complex<double> a(1.0, 0.0);
    for (int j = 0; j < l; ++j)
        a *= rho;
    return a + f;
}

/* Complex tail factor T_lm at k = m v^3, khat = Hreal k. Returns false
 * (with the level-1 message "Error in GSL function", or
 * "Error in GSL function: %s" with the error text when withErrorText is set)
 * when the log-gamma or the factorial cannot be formed; the tail argument is
 * checked first so that the numerical library's handler is never reached. */
bool complexTail(int l, double k, double khat, bool withErrorText, std::complex<double> *tail);

/* |T_lm| as a finite product, false (message as above) when l! fails. */
bool tailModulus(int l, double khat, bool withErrorText, double *tail);

/* The factor sqrt(4 pi khat / (1 - exp(-4 pi khat))) of |T_lm|, which depends
 * on khat alone, and |T_lm| built on it (as tailModulus, for the sums over
 * modes whose khat repeat). */
inline double tailRoot(double khat)
{
    return std::sqrt(kFourPi * khat / (1.0 - std::exp(-kFourPi * khat)));
}
bool tailModulusOfRoot(int l, double khat, double root, bool withErrorText, double *tail);

/* The product prod_{j=1..l} (j^2 + 4 khat^2) of |T_lm| from the product up
 * to j = first - 1 (1 for first = 1), multiplied on in the same order. */
inline double tailProductFrom(int first, int l, double khat, double product)
{
    for (int j = first; j <= l; ++j)
        product *= (double)(j * j) + 4.0 * khat * khat;
    return product;
}

/* 0! to 20!, each exactly representable, so they are the values the
 * numerical library's own table gives; l! of any other l from the library,
 * false (message as above) when it refuses. */
inline constexpr auto kFactorials = [] {
    std::array<double, 21> f{};
    double value = 1.0;
    for (int n = 0; n <= 20; ++n) {
        if (n > 0)
            value *= n;
        f[n] = value;
    }
    return f;
}();
bool libraryFactorial(int l, bool withErrorText, double *out);
inline bool factorial(int l, bool withErrorText, double *out)
{
    if (l >= 0 && l < (int)kFactorials.size()) {
        *out = kFactorials[l];
        return true;
    }
    return libraryFactorial(l, withErrorText, out);
}

/* |T_lm| from its root and its product, false (message as above) when l!
 * fails. */
inline bool tailModulusOfProduct(int l, double root, double product, bool withErrorText, double *tail)
{
    double lFact;
    if (!factorial(l, withErrorText, &lFact))
        return false;
    *tail = root / lFact * std::sqrt(product);
    return true;
}

/* What the modes of one state share in a sum over modes (the energy flux),
 * each formed by the same expression the first time a mode asks for it
 * instead of once per mode: the velocity powers of (v, Hreal), eulerlog_m(v)
 * and the root of |T_lm| per m, the non-Keplerian velocity r v^3 K^(1/3) and
 * the power x^(k/2) of the phase-free Newtonian factor per k = l + eps. The
 * last two are kept for the arguments of their first request and formed
 * afresh for any other; an evaluator handed the terms of another (v, Hreal)
 * does without them. */
class SharedModeTerms {
public:
    SharedModeTerms(double v, double Hreal) : v_(v), Hreal_(Hreal), p_(velocityPowers(v, Hreal)) {}
    double v() const { return v_; }
    const double &Hreal() const { return Hreal_; }
    const VelocityPowers &powers() const { return p_; }
    double khat(int m) const { return Hreal_ * (m * p_.v3); }
    double eulerLog(int m)
    {
        if (!haveLog_[m]) {
            log_[m] = facmodes::eulerLog(m, v_);
            haveLog_[m] = true;
        }
        return log_[m];
    }
    double tailRoot(int m)
    {
        if (!haveRoot_[m]) {
            root_[m] = facmodes::tailRoot(khat(m));
            haveRoot_[m] = true;
        }
        return root_[m];
    }
    // |T_lm| as tailModulusOfRoot forms it; the product of mode (l, m) goes on
    // from that of the last l asked for with this m when it is smaller.
    bool tailModulus(int l, int m, bool withErrorText, double *tail)
    {
        const int done = productL_[m] < l ? productL_[m] : 0;
        const double product = tailProductFrom(done + 1, l, khat(m), done > 0 ? product_[m] : 1.0);
        product_[m] = product;
        productL_[m] = l;
        return tailModulusOfProduct(l, tailRoot(m), product, withErrorText, tail);
    }
    double nonKeplerVelocity(double r, double K);
    double newtonianPower(double x, int l, int m)
    {
        if (!haveX_) {
            x_ = x;
            haveX_ = true;
        } else if (std::memcmp(&x, &x_, sizeof x) != 0) {
            return eob::fluxNewtonianPower(x, (UINT4)l, m);
        }
        const int k = l + ((l + m) & 1);
        if (!havePower_[k]) {
            power_[k] = eob::fluxNewtonianPower(x, (UINT4)l, m);
            havePower_[k] = true;
        }
        return power_[k];
    }

private:
    static constexpr int kSlots = kMaxL + 2;
    double v_, Hreal_;
    VelocityPowers p_;
    double log_[kSlots], root_[kSlots], power_[kSlots], product_[kSlots];
    int productL_[kSlots] = {};
    bool haveLog_[kSlots] = {}, haveRoot_[kSlots] = {}, havePower_[kSlots] = {};
    double x_ = 0.0, r_ = 0.0, K_ = 0.0, vPhi_ = 0.0;
    bool haveX_ = false, haveVPhi_ = false;
};

/* T (cos delta + i sin delta), scaled by S, times A, times h^N. */
std::complex<double> assemble(std::complex<double> tail, double delta, double source, std::complex<double> amp,
                              std::complex<double> newtonian);
// The same for a real tail and no phase correction (the flux forms):
// exp(i 0) = 1 + 0i and (t + 0i)(1 + 0i) = t + 0i exactly for a finite t; a
// non-finite t takes the general path, whose product differs there.
inline std::complex<double> assembleWithoutPhase(double tail, double source, std::complex<double> amp,
                                                 std::complex<double> newtonian)
{
    if (!std::isfinite(tail))
        return assemble(std::complex<double>(tail, 0.0), 0.0, source, amp, newtonian);
    std::complex<double> h(source * tail, source * 0.0);
    h = amp * h;
    return h * newtonian;
}

/* Lengths of the polar state (r, phi, prT, pphi), of the precessing state
 * and of the part of it that the precessing frequency reads. */
constexpr UINT4 kPolarEntries = 4;
constexpr UINT4 kStateEntries = 14;
constexpr UINT4 kFrequencyEntries = 12;

/* Argument checks of the evaluators; each refuses with a level-1 message. */
bool checkVector(const REAL8Vector *vec, UINT4 length, const char *name);
bool checkRecord(const void *out, const SpinEOBParams *params);

/* Checks of an all-modes evaluator (highest l, output table and record,
 * the polar state values and, unless the spins are aligned, the frequency
 * part of the Cartesian state cartValues) and the one non-Keplerian
 * coefficient K that all its modes share: the aligned form of values when
 * params->alignedSpins, else the precessing form of cartValues, which leaves
 * the coefficient record refilled for the spins of the state. False after
 * the message of the failing check, or when K fails. */
bool modeTableK(double *K, const void *table, const REAL8Vector *values, const REAL8Vector *cartValues, int lMax,
                SpinEOBParams *params);

/* Which complex-mode evaluator runs: precessing (Cartesian state, record kept
 * around the precessing frequency) or spin-aligned. */
enum class Pipeline { Precessing, SpinAligned };

/* Every factor of a complex mode but its amplitude: checks of the arguments
 * (out is the caller's output), velocity powers, eulerlog, the non-Keplerian
 * velocity, the Newtonian mode, the source term and the complex tail.
 * Returns 0, or -1 after the message of the failing step. */
struct ComplexModeFactors {
    VelocityPowers p;
    double eta, r, eL, vPhi, source;
    COMPLEX16 hNewton;
    std::complex<double> tail;
};
int complexModeFactors(ComplexModeFactors *out, const void *dest, const REAL8Vector *values,
                       const REAL8Vector *cartValues, double v, double Hreal, int l, int m, SpinEOBParams *params,
                       Pipeline pipeline);

/* Every factor of one spin-aligned mode in the form modeForm (0 complex, 1
 * flux, 2 amplitude only) but its amplitude: as above, with the flux-form
 * Newtonian mode and |T| for modeForm >= 1, vPhi = v unless the spins are
 * aligned, the single-mode polynomials and the phase (0 for modeForm >= 1). */
struct SingleModeFactors {
    VelocityPowers p;
    double eta, r, eL, vPhi, source, delta;
    COMPLEX16 hNewton;
    std::complex<double> tail;
    ModePolynomials poly;
};
int singleModeFactors(SingleModeFactors *out, const void *dest, const REAL8Vector *values, double v, double Hreal,
                      int l, int m, SpinEOBParams *params, int modeForm, const double *knownK = nullptr,
                      SharedModeTerms *shared = nullptr);

/* The spin-aligned single-mode evaluator; knownK, when given, is the aligned
 * non-Keplerian coefficient of this state (a sum over modes at one state
 * computes it once instead of once per mode: same value, same result). */
int singleSpinMode(COMPLEX16 *hlm, const REAL8Vector *values, double v, double Hreal, int l, int m,
                   SpinEOBParams *params, int modeForm, const double *knownK, SharedModeTerms *shared = nullptr);

/* Saves the whole coefficient record and writes it back when the scope ends,
 * on every path. */
class CoefficientRecordGuard {
public:
    explicit CoefficientRecordGuard(FacWaveformCoefficients *record) : record_(record)
    {
        if (record_)
            saved_ = *record_;
    }
    ~CoefficientRecordGuard()
    {
        if (record_)
            *record_ = saved_;
    }
    CoefficientRecordGuard(const CoefficientRecordGuard &) = delete;
    CoefficientRecordGuard &operator=(const CoefficientRecordGuard &) = delete;

private:
    FacWaveformCoefficients *record_;
    FacWaveformCoefficients saved_;
};

} // namespace facmodes
#endif

#endif
