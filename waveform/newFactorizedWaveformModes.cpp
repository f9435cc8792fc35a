// Factorized complex modes of the circular generation: the velocity
// variables, source term, tail factor and coefficient polynomials of every
// mode with 2 <= l <= 8, the two complex-mode evaluators and the precessing
// non-Keplerian coefficient.
#include "newFactorizedWaveform.h"

#include "failValue.h"
#include "hamiltonian/pHamiltonian.h"
#include "pHamiltonianOmegaPrec.h"
#include "logMacros.h"
#include "pFactorizedWaveform.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <cstring>
#include <array>
#include <complex>

namespace {
// Declared ahead of its definition near the end because complexModeFactors calls it from within
// facmodes.
double precessingNonKeplerCoeff(const REAL8 values[], SpinEOBParams *params, bool keepWaveform);
}

namespace facmodes {

using cplx = std::complex<double>;

namespace {

constexpr double kPi = 3.141592653589793;
// The square root of e. Dividing by it inside the logarithm of the tail phase subtracts 1/2: ln(4k
// / sqrt(e)) = ln(4k) - 1/2.
constexpr double kSqrtE = 1.6487212707001282;

// Beyond this |Im z| of Gamma(l + 1 + i Im z) the log-gamma of the numerical
// library reduces an angle it can no longer resolve and calls its error
// handler. Physical tail arguments (2 m omega H) are of order 10 at most.
constexpr double kMaxTailArgument = 1.0e6;

// The two evaluator families log differently: singleModeFactors asks for the library's error text,
// complexModeFactors for the bare line.
void logGslFailure(bool withErrorText, int status)
{
    if (withErrorText)
        LOG_CRIT("Error in GSL function: %s", gsl_strerror(status));
    else
        LOG_CRIT("Error in GSL function");
}

} // namespace

// l! (the library refuses only l > 170).
bool libraryFactorial(int l, bool withErrorText, double *out)
{
    // The cast turns a negative l into a huge unsigned number, which then falls under the same l >
    // 170 refusal. The status is seen only if the GSL error handler in force returns; the
    // library's default handler aborts the process.
    gsl_sf_result fact;
    const int status = gsl_sf_fact_e((unsigned)l, &fact);
    if (status != GSL_SUCCESS) {
        logGslFailure(withErrorText, status);
        return false;
    }
    *out = fact.val;
    return true;
}

// Both factor functions call this before they touch a pointer, so an unsupported mode is refused
// without reading the state or the parameter record.
bool checkMode(int l, int m)
{
    if (modeSupported(l, m))
        return true;
    LOG_CRIT("Currently mode (%d, %d) is unsupported in new factorized waveform.", l, m);
    return false;
}

// The flux tables are indexed by (lMax + 1) * l + m, so lMax fixes the row length as well as the
// loop end and has to be checked before anything is written.
bool checkLMax(int lMax)
{
    if (lMax >= kMinL && lMax <= kMaxL)
        return true;
    LOG_CRIT("The highest l of the modes, lMax = %d, must lie between %d and %d.", lMax, kMinL, kMaxL);
    return false;
}

// Builds two families: powers of v, and powers of the cube root of Hreal * v^3, where the number
// in a vh name counts factors of that cube root. With v = 0.5 and Hreal = 0.512, vh3 = 0.064, vh =
// 0.4, vh4 = 0.0256 and vh6 = 0.004096. Powers that no polynomial reads, such as v^9, are left
// out.
VelocityPowers velocityPowers(double v, double Hreal)
{
    VelocityPowers p;
    p.v = v;
    p.v2 = v * v;
    p.v3 = p.v2 * v;
    p.v4 = p.v3 * v;
    p.v5 = p.v4 * v;
    p.v6 = p.v5 * v;
    p.v7 = p.v6 * v;
    p.v8 = p.v7 * v;
    p.v10 = p.v8 * p.v2;
    p.vh3 = Hreal * p.v3;
    // cbrt also takes a negative argument, where pow with exponent 1/3 would give NaN.
    p.vh = std::cbrt(p.vh3);
    p.vh4 = p.vh3 * p.vh;
    p.vh6 = p.vh3 * p.vh3;
    p.vh7 = p.vh6 * p.vh;
    p.vh9 = p.vh6 * p.vh3;
    return p;
}

// Evaluates the phase delta, the amplitude series rho and the additive part f of one mode. The set
// decides how far each series runs: Full is read by the complex-mode evaluators, SingleMode by
// singleModeFactors, AllModes by the flux table. The sets differ on purpose in modes 21, 33, 44
// and 55, so a term added to one branch changes only the evaluators that use it. eL must belong to
// the same m and v as p, since it multiplies the coefficients whose names end in l.
ModePolynomials modePolynomials(const FacWaveformCoefficients &c, int l, int m, const VelocityPowers &p,
                                double eL, PolynomialSet set)
{
    const double v = p.v, v2 = p.v2, v3 = p.v3, v4 = p.v4, v5 = p.v5, v6 = p.v6, v7 = p.v7, v8 = p.v8, v10 = p.v10;
    const double vh3 = p.vh3, vh4 = p.vh4, vh6 = p.vh6, vh7 = p.vh7, vh9 = p.vh9;
    const bool full = (set == PolynomialSet::Full);
    // The flux evaluators read no phase: its polynomial is left at 0.
    const bool withPhase = (set != PolynomialSet::AllModes);

    // Neutral start: no phase, rho = 1 and f = 0. A case assigns only what its mode has, so
    // whatever it skips keeps these values.
    ModePolynomials q{0.0, 1.0, cplx(0.0, 0.0)};
    // The key is unique because m stays below 10: mode (4, 3) gives 43.
    switch (l * 10 + m) {
    case 22:
        if (withPhase)
            q.delta = c.delta22vh3 * vh3 + c.delta22vh6 * vh6 + c.delta22vh9 * vh9 + c.delta22v5 * v5 +
                      c.delta22v6 * v6 + c.delta22v8 * v8;
        q.rho = 1.0 + c.rho22v2 * v2 + c.rho22v3 * v3 + c.rho22v4 * v4 + c.rho22v5 * v5 + c.rho22v6 * v6 +
                c.rho22v6l * eL * v6 + c.rho22v7 * v7 + c.rho22v8 * v8 + c.rho22v8l * eL * v8 + c.rho22v10 * v10 +
                c.rho22v10l * eL * v10;
        break;
    case 21:
        if (withPhase)
            q.delta = c.delta21vh3 * vh3 + c.delta21vh6 * vh6 + c.delta21vh7 * vh7 + c.delta21vh9 * vh9 +
                      c.delta21v5 * v5 + c.delta21v7 * v7;
        q.rho = 1.0 + c.rho21v1 * v + c.rho21v2 * v2 + c.rho21v3 * v3 + c.rho21v4 * v4 + c.rho21v5 * v5 +
                c.rho21v6 * v6 + c.rho21v6l * eL * v6 + c.rho21v7 * v7 + c.rho21v7l * eL * v7 + c.rho21v8 * v8 +
                c.rho21v8l * eL * v8 + c.rho21v10 * v10 + c.rho21v10l * eL * v10;
        // Three lengths of the same series: Full runs to v^7, SingleMode stops after the linear
        // term, and AllModes adds the cubic term to it.
        if (full)
            q.f = c.f21v1 * v + c.f21v3 * v3 + c.f21v4 * v4 + c.f21v5 * v5 + c.f21v6 * v6 + c.f21v7c * v7;
        else if (set == PolynomialSet::SingleMode)
            q.f = c.f21v1 * v;
        else
            q.f = c.f21v1 * v + c.f21v3 * v3;
        break;
    case 33:
        if (withPhase)
            q.delta = c.delta33vh3 * vh3 + c.delta33vh6 * vh6 + c.delta33vh9 * vh9 + c.delta33v5 * v5 +
                      c.delta33v7 * v7;
        // Full extends rho by the two v^10 terms and f by v^4 to v^6 plus an imaginary part in
        // vh6. This is the one mode whose f is complex, which is why f and the amplitude built
        // from it are complex numbers throughout.
        if (full) {
            q.rho = 1.0 + c.rho33v2 * v2 + c.rho33v3 * v3 + c.rho33v4 * v4 + c.rho33v5 * v5 + c.rho33v6 * v6 +
                    c.rho33v6l * eL * v6 + c.rho33v7 * v7 + c.rho33v8 * v8 + c.rho33v8l * eL * v8 +
                    c.rho33v10 * v10 + c.rho33v10l * eL * v10;
            q.f = cplx(c.f33v3 * v3 + c.f33v4 * v4 + c.f33v5 * v5 + c.f33v6 * v6, c.f33vh6 * vh6);
        } else {
            q.rho = 1.0 + c.rho33v2 * v2 + c.rho33v3 * v3 + c.rho33v4 * v4 + c.rho33v5 * v5 + c.rho33v6 * v6 +
                    c.rho33v6l * eL * v6 + c.rho33v7 * v7 + c.rho33v8 * v8 + c.rho33v8l * eL * v8;
            q.f = c.f33v3 * v3;
        }
        break;
    case 32:
        if (withPhase)
            q.delta = c.delta32vh3 * vh3 + c.delta32vh4 * vh4 + c.delta32vh6 * vh6 + c.delta32vh9 * vh9;
        q.rho = 1.0 + c.rho32v1 * v + c.rho32v2 * v2 + c.rho32v3 * v3 + c.rho32v4 * v4 + c.rho32v5 * v5 +
                c.rho32v6 * v6 + c.rho32v6l * eL * v6 + c.rho32v8 * v8 + c.rho32v8l * eL * v8;
        break;
    case 31:
        if (withPhase)
            q.delta = c.delta31vh3 * vh3 + c.delta31vh6 * vh6 + c.delta31vh7 * vh7 + c.delta31vh9 * vh9 +
                      c.delta31v5 * v5;
        q.rho = 1.0 + c.rho31v2 * v2 + c.rho31v3 * v3 + c.rho31v4 * v4 + c.rho31v5 * v5 + c.rho31v6 * v6 +
                c.rho31v6l * eL * v6 + c.rho31v7 * v7 + c.rho31v8 * v8 + c.rho31v8l * eL * v8;
        q.f = c.f31v3 * v3;
        break;
    case 44:
        // The vh9 phase term belongs to Full alone; SingleMode keeps the other three, and AllModes
        // has no phase.
        if (full)
            q.delta = c.delta44vh3 * vh3 + c.delta44vh6 * vh6 + c.delta44vh9 * vh9 + c.delta44v5 * v5;
        else if (withPhase)
            q.delta = c.delta44vh3 * vh3 + c.delta44vh6 * vh6 + c.delta44v5 * v5;
        // Outside Full the series ends at the v^6 logarithm, without the v^8 and v^10 terms.
        if (full)
            q.rho = 1.0 + c.rho44v2 * v2 + c.rho44v3 * v3 + c.rho44v4 * v4 + c.rho44v5 * v5 + c.rho44v6 * v6 +
                    c.rho44v6l * eL * v6 + c.rho44v8 * v8 + c.rho44v8l * eL * v8 + c.rho44v10 * v10 +
                    c.rho44v10l * eL * v10;
        else
            q.rho = 1.0 + c.rho44v2 * v2 + c.rho44v3 * v3 + c.rho44v4 * v4 + c.rho44v5 * v5 + c.rho44v6 * v6 +
                    c.rho44v6l * eL * v6;
        break;
    case 43:
        if (withPhase)
            q.delta = c.delta43vh3 * vh3 + c.delta43vh4 * vh4 + c.delta43vh6 * vh6;
        q.rho = 1.0 + c.rho43v1 * v + c.rho43v2 * v2 + c.rho43v4 * v4 + c.rho43v5 * v5 + c.rho43v6 * v6 +
                c.rho43v6l * eL * v6;
        q.f = c.f43v1 * v;
        break;
    case 42:
        if (withPhase)
            q.delta = c.delta42vh3 * vh3 + c.delta42vh6 * vh6;
        q.rho = 1.0 + c.rho42v2 * v2 + c.rho42v3 * v3 + c.rho42v4 * v4 + c.rho42v5 * v5 + c.rho42v6 * v6 +
                c.rho42v6l * eL * v6;
        break;
    case 41:
        if (withPhase)
            q.delta = c.delta41vh3 * vh3 + c.delta41vh4 * vh4 + c.delta41vh6 * vh6;
        q.rho = 1.0 + c.rho41v1 * v + c.rho41v2 * v2 + c.rho41v4 * v4 + c.rho41v5 * v5 + c.rho41v6 * v6 +
                c.rho41v6l * eL * v6;
        q.f = c.f41v1 * v;
        break;
    case 55:
        // Outside Full this mode has no f at all, its rho loses the v^6 logarithm and everything
        // above v^6, and its phase keeps only the vh3 and v5 terms.
        if (full) {
            q.delta = c.delta55vh3 * vh3 + c.delta55vh6 * vh6 + c.delta55vh9 * vh9 + c.delta55v5 * v5;
            q.rho = 1.0 + c.rho55v2 * v2 + c.rho55v3 * v3 + c.rho55v4 * v4 + c.rho55v5 * v5 + c.rho55v6 * v6 +
                    c.rho55v6l * eL * v6 + c.rho55v8 * v8 + c.rho55v8l * eL * v8 + c.rho55v10 * v10 +
                    c.rho55v10l * eL * v10;
            q.f = c.f55v3 * v3 + c.f55v4 * v4 + c.f55v5c * v5;
        } else {
            if (withPhase)
                q.delta = c.delta55vh3 * vh3 + c.delta55v5 * v5;
            q.rho = 1.0 + c.rho55v2 * v2 + c.rho55v3 * v3 + c.rho55v4 * v4 + c.rho55v5 * v5 + c.rho55v6 * v6;
        }
        break;
    case 54:
        if (withPhase)
            q.delta = c.delta54vh3 * vh3 + c.delta54vh4 * vh4;
        q.rho = 1.0 + c.rho54v2 * v2 + c.rho54v3 * v3 + c.rho54v4 * v4;
        break;
    case 53:
        if (withPhase)
            q.delta = c.delta53vh3 * vh3;
        q.rho = 1.0 + c.rho53v2 * v2 + c.rho53v3 * v3 + c.rho53v4 * v4 + c.rho53v5 * v5;
        break;
    case 52:
        if (withPhase)
            q.delta = c.delta52vh3 * vh3 + c.delta52vh4 * vh4;
        q.rho = 1.0 + c.rho52v2 * v2 + c.rho52v3 * v3 + c.rho52v4 * v4;
        break;
    case 51:
        if (withPhase)
            q.delta = c.delta51vh3 * vh3;
        q.rho = 1.0 + c.rho51v2 * v2 + c.rho51v3 * v3 + c.rho51v4 * v4 + c.rho51v5 * v5;
        break;
    case 66:
        if (withPhase)
            q.delta = c.delta66vh3 * vh3;
        q.rho = 1.0 + c.rho66v2 * v2 + c.rho66v3 * v3 + c.rho66v4 * v4;
        break;
    case 65:
        if (withPhase)
            q.delta = c.delta65vh3 * vh3;
        q.rho = 1.0 + c.rho65v2 * v2 + c.rho65v3 * v3;
        break;
    case 64:
        if (withPhase)
            q.delta = c.delta64vh3 * vh3;
        q.rho = 1.0 + c.rho64v2 * v2 + c.rho64v3 * v3 + c.rho64v4 * v4;
        break;
    case 63:
        if (withPhase)
            q.delta = c.delta63vh3 * vh3;
        q.rho = 1.0 + c.rho63v2 * v2 + c.rho63v3 * v3;
        break;
    case 62:
        if (withPhase)
            q.delta = c.delta62vh3 * vh3;
        q.rho = 1.0 + c.rho62v2 * v2 + c.rho62v3 * v3 + c.rho62v4 * v4;
        break;
    case 61:
        if (withPhase)
            q.delta = c.delta61vh3 * vh3;
        q.rho = 1.0 + c.rho61v2 * v2 + c.rho61v3 * v3;
        break;
    case 77:
        if (withPhase)
            q.delta = c.delta77vh3 * vh3;
        q.rho = 1.0 + c.rho77v2 * v2 + c.rho77v3 * v3;
        break;
    // No phase series here, nor in 74, 72 or the l = 8 modes: delta stays 0 in every set.
    case 76:
        q.rho = 1.0 + c.rho76v2 * v2;
        break;
    case 75:
        if (withPhase)
            q.delta = c.delta75vh3 * vh3;
        q.rho = 1.0 + c.rho75v2 * v2 + c.rho75v3 * v3;
        break;
    case 74:
        q.rho = 1.0 + c.rho74v2 * v2;
        break;
    case 73:
        if (withPhase)
            q.delta = c.delta73vh3 * vh3;
        q.rho = 1.0 + c.rho73v2 * v2 + c.rho73v3 * v3;
        break;
    case 72:
        q.rho = 1.0 + c.rho72v2 * v2;
        break;
    case 71:
        if (withPhase)
            q.delta = c.delta71vh3 * vh3;
        q.rho = 1.0 + c.rho71v2 * v2 + c.rho71v3 * v3;
        break;
    // From here on each l = 8 mode carries only the quadratic correction to rho.
    case 88:
        q.rho = 1.0 + c.rho88v2 * v2;
        break;
    case 87:
        q.rho = 1.0 + c.rho87v2 * v2;
        break;
    case 86:
        q.rho = 1.0 + c.rho86v2 * v2;
        break;
    case 85:
        q.rho = 1.0 + c.rho85v2 * v2;
        break;
    case 84:
        q.rho = 1.0 + c.rho84v2 * v2;
        break;
    case 83:
        q.rho = 1.0 + c.rho83v2 * v2;
        break;
    case 82:
        q.rho = 1.0 + c.rho82v2 * v2;
        break;
    case 81:
        q.rho = 1.0 + c.rho81v2 * v2;
        break;
    // An unlisted key gives the neutral polynomials and no error, so the mode has to be checked by
    // the caller.
    default:
        break;
    }
    return q;
}

// Computes Gamma(l + 1 - 2i khat) * exp(pi khat) * exp(2i khat ln(4k / sqrt(e))) / l!. k must be
// positive for the logarithm. When khat goes to 0 with k positive, the gamma factor is l! and the
// phase is 0, so the tail tends to 1. On failure *tail is not written.
bool complexTail(int l, double k, double khat, bool withErrorText, cplx *tail)
{
    // The tail of the thread's last (l, k, khat), bit for bit: the
    // calibration evaluates the circular and the eccentric form of one mode
    // at one sample one after the other.
    thread_local struct {
        // One entry per thread, so no lock is needed. It starts zeroed with valid false, which
        // keeps a first call with all-zero arguments from matching it.
        int l;
        double k, khat;
        bool valid;
        cplx tail;
    } last{};
    // Comparing bits instead of values means a hit returns exactly what a fresh evaluation would.
    // withErrorText is not part of the key because only successful results are stored.
    if (last.valid && last.l == l && std::memcmp(&last.k, &k, sizeof k) == 0 &&
        std::memcmp(&last.khat, &khat, sizeof khat) == 0) {
        *tail = last.tail;
        return true;
    }
    // An argument the log-gamma cannot reduce is refused as the library
    // itself would refuse it, before the call.
    if (!(std::fabs(2.0 * khat) <= kMaxTailArgument)) {
        // The negated comparison also brings a NaN khat here, which a plain "greater than" test
        // would let through. The bound is on |2 khat|, so khat itself may reach 5.0e5.
        logGslFailure(withErrorText, GSL_EDOM);
        return false;
    }
    gsl_sf_result lnr, arg;
    // Returns the logarithm of the modulus and the angle separately. The angle may come back
    // reduced by whole turns, which does no harm because only its cosine and sine are used.
    const int status = gsl_sf_lngamma_complex_e(l + 1.0, -2.0 * khat, &lnr, &arg);
    if (status != GSL_SUCCESS) {
        logGslFailure(withErrorText, status);
        return false;
    }
    double lFact;
    if (!factorial(l, withErrorText, &lFact))
        return false;
    // The exponents are added before exponentiating. The log-gamma falls by about pi * |khat| for
    // large khat and offsets the second term, whereas exp(pi * khat) alone would overflow a double
    // near khat = 226.
    const double modulus = std::exp(lnr.val + kPi * khat);
    const double theta = arg.val + 2.0 * khat * std::log(4.0 * k / kSqrtE);
    *tail = cplx(modulus * std::cos(theta) / lFact, modulus * std::sin(theta) / lFact);
    // Stored only after every step has succeeded, so a refused argument leaves the previous entry
    // valid.
    last = {l, k, khat, true, *tail};
    return true;
}

// Split from tailModulus so that a root already computed for this khat can be reused. root must be
// the tailRoot of the same khat; a root from another m would give a wrong modulus without any
// error.
bool tailModulusOfRoot(int l, double khat, double root, bool withErrorText, double *tail)
{
    return tailModulusOfProduct(l, root, tailProductFrom(1, l, khat, 1.0), withErrorText, tail);
}

bool tailModulus(int l, double khat, bool withErrorText, double *tail)
{
    return tailModulusOfRoot(l, khat, tailRoot(khat), withErrorText, tail);
}

// Multiplies the factors of a mode: tail, phase rotation exp(i delta), real source, amplitude,
// Newtonian part. The order has no effect on the mathematics but does on the last bits, so
// regrouping the products changes results at rounding level. The flux form passes a real tail and
// delta = 0, which makes the rotation exactly 1.
cplx assemble(cplx tail, double delta, double source, cplx amp, cplx newtonian)
{
    cplx h = tail * cplx(std::cos(delta), std::sin(delta));
    // source is real, so both parts are scaled directly.
    h = cplx(source * h.real(), source * h.imag());
    h = amp * h;
    return h * newtonian;
}

} // namespace facmodes

namespace facmodes {

// length is a minimum; a longer vector passes. name serves only the message.
bool checkVector(const REAL8Vector *vec, UINT4 length, const char *name)
{
    if (vec && vec->data && vec->length >= length)
        return true;
    LOG_CRIT("%s must hold at least %u values.", name, (unsigned)length);
    return false;
}

// out is an untyped pointer so that a single mode and a whole table can share the check; it is
// tested for null but not read. The coefficient and prefix records are tested because later steps
// dereference or rely on them.
bool checkRecord(const void *out, const SpinEOBParams *params)
{
    if (out && params && params->hCoeffs && params->prefixes)
        return true;
    LOG_CRIT("Missing output or parameter record.");
    return false;
}

// Obtains the one coefficient K shared by all modes of a table. Aligned spins use the polar state;
// otherwise the Cartesian state is used, and that route goes through the exported function, which
// does not ask for the waveform coefficients to be kept. The return value decides whether K is
// usable.
bool modeTableK(double *K, const void *table, const REAL8Vector *values, const REAL8Vector *cartValues, int lMax,
                SpinEOBParams *params)
{
    if (!checkLMax(lMax))
        return false;
    if (!checkRecord(table, params) || !checkVector(values, kPolarEntries, "values"))
        return false;
    // With aligned spins cartValues is not read and may be null.
    if (!params->alignedSpins && !checkVector(cartValues, kFrequencyEntries, "cartValues"))
        return false;
    *K = params->alignedSpins ? VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params)
                              : VekSimIMRSpinPrecEOBNonKeplerCoeff(cartValues->data, params);
    // On a failed frequency *K already holds the failure value, so a caller must go by the return
    // value and not by whether K was written.
    return !IsREAL8FailNaN(*K);
}

// Gathers everything a complex mode needs except its polynomials. *out is filled in one assignment
// at the end, so after a return of -1 it is unchanged.
int complexModeFactors(ComplexModeFactors *out, const void *dest, const REAL8Vector *values,
                       const REAL8Vector *cartValues, double v, double Hreal, int l, int m, SpinEOBParams *params,
                       Pipeline pipeline)
{
    if (!checkMode(l, m))
        return -1;
    if (!checkRecord(dest, params) || !checkVector(values, kPolarEntries, "values"))
        return -1;
    // The Precessing pipeline needs the full Cartesian state even when the spins are aligned,
    // because the orbital phase below is read from its entries 12 and 13.
    if (pipeline == Pipeline::Precessing && !checkVector(cartValues, kStateEntries, "cartValues"))
        return -1;

    const double eta = params->eta;
    // The symmetric mass ratio m1 m2 / (m1 + m2)^2 peaks at 1/4 for equal masses, so a larger
    // value cannot describe a binary.
    if (eta > 0.25) {
        LOG_CRIT("Eta seems to be > 0.25 - this isn't allowed!");
        return -1;
    }

    const double r = values->data[0];
    const double pphi = values->data[3];
    const VelocityPowers p = velocityPowers(v, Hreal);
    const double eL = eulerLog(m, v);

    // The modes read the coefficient record the calling stage filled: the
    // precessing frequency here leaves it as it is.
    const double K = (pipeline == Pipeline::Precessing && !params->alignedSpins)
                         ? precessingNonKeplerCoeff(cartValues->data, params, true)
                         : VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params);
    // Tested before the cube root, so that the failure value does not travel on into the mode.
    if (IsREAL8FailNaN(K))
        return -1;
    // K corrects the velocity for a departure from Kepler's law. With r = 4 and v = 0.5, v^3 is
    // 0.125; a circular frequency of 0.125 gives K = 1 / (0.015625 * 64) = 1, and vPhi = 4 * 0.125
    // * 1 = 0.5, the same as v.
    const double vPhi = r * p.v3 * std::cbrt(K);

    // In the precessing state the orbital phase is the sum of two angles; the polar state holds it
    // as one.
    const double phase =
        (pipeline == Pipeline::Precessing) ? cartValues->data[12] + cartValues->data[13] : values->data[1];
    COMPLEX16 hNewton;
    if (VekSimIMRSpinEOBCalculateNewtonianMultipole(&hNewton, vPhi * vPhi, r, phase, (UINT4)l, m, params) != 0)
        return -1;

    const double source = sourceTerm(l, m, eta, Hreal, v, pphi);

    // The tail needs both numbers: khat, scaled by the energy, enters the gamma function and the
    // prefactors, while the bare k stands inside the logarithm.
    const double k = m * p.v3;
    const double khat = Hreal * k;
    cplx tail;
    if (!complexTail(l, k, khat, false, &tail))
        return -1;

    *out = ComplexModeFactors{p, eta, r, eL, vPhi, source, hNewton, tail};
    return 0;
}

// Gathers the factors of one mode for singleSpinMode. A modeForm below 1 gives the complex tail
// and the phase; from 1 upward the tail is its real modulus and delta stays 0. knownK and shared
// are optional and may be null: they save work that is otherwise done here.
int singleModeFactors(SingleModeFactors *out, const void *dest, const REAL8Vector *values, double v, double Hreal,
                      int l, int m, SpinEOBParams *params, int modeForm, const double *knownK,
                      SharedModeTerms *shared)
{
    if (!checkMode(l, m))
        return -1;
    if (!checkRecord(dest, params) || !checkVector(values, kPolarEntries, "values"))
        return -1;

    // Shared terms of another (v, Hreal) would not be those of this mode.
    if (shared && (std::memcmp(&v, &shared->powers().v, sizeof v) != 0 ||
                   std::memcmp(&Hreal, &shared->Hreal(), sizeof Hreal) != 0))
        shared = nullptr;
    const double eta = params->eta;
    const double r = values->data[0];
    const double phi = values->data[1];
    const double pphi = values->data[3];
    const VelocityPowers p = shared ? shared->powers() : velocityPowers(v, Hreal);
    const double eL = shared ? shared->eulerLog(m) : eulerLog(m, v);

    // Without aligned spins vPhi is simply v, and K is neither computed nor taken from knownK.
    double vPhi = v;
    if (params->alignedSpins) {
        const double K = knownK ? *knownK : VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params);
        // A K handed in by the caller passes the same failure test as one computed here.
        if (IsREAL8FailNaN(K))
            return -1;
        vPhi = shared ? shared->nonKeplerVelocity(r, K) : r * p.v3 * std::cbrt(K);
    }

    COMPLEX16 hNewton;
    int newtonStatus;
    // With shared terms the power of vPhi^2 is taken from them, and the flux multipole needs
    // neither r nor phi. Without them the flux function works from the full arguments, and the
    // last branch gives the complex multipole.
    if (modeForm >= 1 && shared)
        newtonStatus = eob::fluxNewtonianMultipoleOfPower(&hNewton, shared->newtonianPower(vPhi * vPhi, l, m),
                                                          (UINT4)l, m, params);
    else if (modeForm >= 1)
        newtonStatus =
            VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(&hNewton, vPhi * vPhi, r, phi, (UINT4)l, m, params);
    else
        newtonStatus = VekSimIMRSpinEOBCalculateNewtonianMultipole(&hNewton, vPhi * vPhi, r, phi, (UINT4)l, m, params);
    if (newtonStatus != 0)
        return -1;

    const double source = sourceTerm(l, m, eta, Hreal, v, pphi);

    const double k = m * p.v3;
    const double khat = Hreal * k;
    cplx tail;
    // SingleMode includes the phase series, so poly.delta is filled for every modeForm; only the
    // complex branch below copies it into delta.
    const ModePolynomials poly = modePolynomials(*params->hCoeffs, l, m, p, eL, PolynomialSet::SingleMode);
    double delta = 0.0;
    if (modeForm >= 1) {
        double modulus;
        // The shared root is looked up by m alone, which is valid because the shared terms were
        // dropped above unless their v and Hreal match this call.
        if (!(shared ? tailModulusOfRoot(l, khat, shared->tailRoot(m), true, &modulus)
                     : tailModulus(l, khat, true, &modulus)))
            return -1;
        tail = cplx(modulus, 0.0);
    } else {
        if (!complexTail(l, k, khat, true, &tail))
            return -1;
        delta = poly.delta;
    }

    *out = SingleModeFactors{p, eta, r, eL, vPhi, source, delta, hNewton, tail, poly};
    return 0;
}

// Returns r * v^3 * cbrt(K) and remembers it for the first (r, K) seen, so the modes of one state
// take the cube root once. The members are written without a lock, so an object must not be used
// by two threads at the same time.
double SharedModeTerms::nonKeplerVelocity(double r, double K)
{
    // Equality is by bits, so a remembered value is returned only for exactly the same inputs.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (haveVPhi_ && same(r, r_) && same(K, K_))
        return vPhi_;
    const double vPhi = r * p_.v3 * std::cbrt(K);
    // The first pair is kept for the life of the object. Another pair is computed afresh on each
    // call and does not replace it, so the result is right either way.
    if (!haveVPhi_) {
        r_ = r;
        K_ = K;
        vPhi_ = vPhi;
        haveVPhi_ = true;
    }
    return vPhi;
}


} // namespace facmodes

namespace {

using facmodes::cplx;
using facmodes::kStateEntries;
using facmodes::kFrequencyEntries;
using facmodes::Pipeline;

// The steps shared by both complex-mode evaluators.
int complexMode(COMPLEX16 *hlm, const REAL8Vector *values, const REAL8Vector *cartValues, double v, double Hreal,
                int l, int m, SpinEOBParams *params, Pipeline pipeline)
{
    facmodes::ComplexModeFactors f;
    // hlm is passed on only to be checked for null; it is written after all factors have
    // succeeded, so a failed call leaves the caller's value alone.
    if (facmodes::complexModeFactors(&f, hlm, values, cartValues, v, Hreal, l, m, params, pipeline) != 0)
        return -1;
    // Uses the velocity powers and logarithm already held in f, so the polynomials and the other
    // factors refer to the same v and Hreal.
    const facmodes::ModePolynomials poly =
        facmodes::modePolynomials(*params->hCoeffs, l, m, f.p, f.eL, facmodes::PolynomialSet::Full);
    const cplx amp = facmodes::amplitude(l, m, f.eta, poly.rho, poly.f);

    *hlm = facmodes::assemble(f.tail, poly.delta, f.source, amp, f.hNewton);
    return 0;
}

} // namespace

namespace {

// The precessing non-Keplerian coefficient; keepWaveform: the
// factorized-waveform coefficients are left as they are.
double precessingNonKeplerCoeff(const REAL8 values[], SpinEOBParams *params, bool keepWaveform)
{
    // A bare pointer carries no length, so null is all that can be tested here; the caller must
    // guarantee the 12 readable entries.
    if (!values || !params) {
        LOG_CRIT("Missing state or parameter record.");
        return REAL8FailNaN();
    }
    // Position, momentum and spins; the two phases play no part and are
    // handed on as zeros, so a caller may pass just the first 12 entries.
    double state[kStateEntries] = {0.0};
    for (UINT4 i = 0; i < kFrequencyEntries; ++i)
        state[i] = values[i];

    // Both routes give the circular-orbit frequency; they differ in what happens to the
    // coefficient record in params. complexModeFactors needs it kept, because it evaluates its
    // polynomials from that record afterwards.
    const double omega = keepWaveform ? eob::precessingFrequencyKeepingWaveformCoefficients(state, params)
                                         : VekSimIMRSpinPrecEOBCalcOmega(state, params);
    // The failure value is returned unchanged, so callers recognise it with the same test.
    if (IsREAL8FailNaN(omega))
        return omega;

    // The squared distance to the power 3/2 is r^3: position (3, 4, 0) gives 25^1.5 = 125. With
    // omega = 0.1 the result is 1 / (0.01 * 125) = 0.8; Kepler's law, omega^2 r^3 = 1, would give
    // 1.
    const double r3 = std::pow(state[0] * state[0] + state[1] * state[1] + state[2] * state[2], 1.5);
    return 1.0 / (omega * omega * r3);
}

} // namespace

// Calling this can change params: the waveform coefficients are not preserved. Code that still
// needs them as they were has to take the keeping route, as complexModeFactors does.
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBNonKeplerCoeff(const REAL8 values[], SpinEOBParams *params)
{
    return precessingNonKeplerCoeff(values, params, false);
}

// The coefficient record must already be filled for the spins of this state, since the call reads
// it without refreshing it.
EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values,
                                                             const REAL8Vector *cartValues, REAL8 v, REAL8 Hreal,
                                                             INT4 l, INT4 m, SpinEOBParams *params)
{
    return complexMode(hlm, values, cartValues, v, Hreal, l, m, params, Pipeline::Precessing);
}

// Passing null for the Cartesian state is fine here: the SpinAligned pipeline takes r, the phase,
// the momentum and K from the polar values.
EOB_EXPORT int VekSimIMRSpinEOBGetSASpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 Hreal, INT4 l, INT4 m, SpinEOBParams *params)
{
    return complexMode(hlm, values, nullptr, v, Hreal, l, m, params, Pipeline::SpinAligned);
}
