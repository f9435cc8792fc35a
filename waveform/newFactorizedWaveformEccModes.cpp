// Eccentric generation of the factorized modes: every factor of the circular
// modes (Newtonian mode, source term, tail, phase) with the amplitude
// rho_lm^l + f_lm replaced by the eccentric amplitude residual E_lm, which
// also depends on the radial velocity and on r omega of the sample.
//
// The V2 evaluators take the V2 residual; the V3 evaluators, which nothing
// in the library calls, the V3 residual, with the same factors and checks
// (the spin-aligned V3 mode also has phases of its own).
#include "newFactorizedWaveformEcc.h"

#include "failValue.h"
#include "hamiltonian/pHamiltonian.h"
#include "logMacros.h"
#include "newFactorizedWaveform.h"
#include "pFactorizedWaveform.h"

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

using facmodes::checkRecord;
using facmodes::checkVector;
using facmodes::kFrequencyEntries;
using facmodes::kPolarEntries;
using facmodes::kStateEntries;
using facmodes::EccentricResidual;
using facmodes::Pipeline;

// The residual of a generation and the message that reports its failure.
struct ResidualOf {
    // The seven REAL8 arguments after l and m are v, vPhi, vh3, eulerlog, u, rdot and rOmega, in
    // that order. They share one type, so the compiler can't catch two of them being swapped. The
    // V2 and V3 residuals must keep identical signatures to fit this pointer.
    int (*evaluate)(const FacWaveformCoefficients *, REAL8, INT4, INT4, REAL8, REAL8, REAL8, REAL8, REAL8, REAL8,
                    REAL8, COMPLEX16 *);
    // Points to a string literal, so nothing owns or frees it. Only the complex-mode path prints
    // it; the other callers of the residual just return -1.
    const char *failure;
};

// V3 is the only value tested, so an enumerator added later would run the V2 residual until it
// gets a branch here.
ResidualOf residualOf(EccentricResidual generation)
{
    if (generation == EccentricResidual::V3)
        return {CalculateFacWaveformAmpResV3, "Failure in CalculateFacWaveformAmpResV3"};
    return {CalculateFacWaveformAmpResV2, "Failure in CalculateFacWaveformAmpResV2"};
}

// The symmetric mass ratio of the residual evaluators: rounding of the mass
// ratio may put it just above 1/4, which is taken as 1/4.
bool residualEta(double eta, double *out)
{
    // The residual treats eta exactly equal to 0.25 as a special case for odd m, so a value such
    // as 0.25005 has to become 0.25 itself, not merely something close. The upper bound is
    // exclusive: 0.2501 is not rounded and is refused below.
    if (eta > 0.25 && eta < 0.2501)
        eta = 0.25;
    // Only values of 0.2501 and above still exceed 1/4 here. They are refused with *out left
    // unset, so callers must not use eta after a false return.
    if (eta > 0.25) {
        LOG_CRIT("Eta seems to be > 0.25 - this isn't allowed!");
        return false;
    }
    *out = eta;
    return true;
}

// E_lm of one sample, r = values[0], eL = eulerlog_m(v).
int eccentricResidual(cplx *E, const SpinEOBParams *params, double eta, int l, int m, double v, double r,
                      double vPhi, double vh3, double eL, double rdot, double rOmega, EccentricResidual generation)
{
    // The residual goes into a local first, so *E changes only on success.
    COMPLEX16 res;
    // The residual takes u = 1/sqrt(r) instead of r, so r = 100 gives u = 0.1. r must be positive,
    // since zero or a negative value gives no finite u. params and its hCoeffs are dereferenced
    // without a check, which leaves that check to the callers.
    if (residualOf(generation).evaluate(params->hCoeffs, eta, l, m, v, vPhi, vh3, eL, 1.0 / std::sqrt(r), rdot,
                                        rOmega, &res) != 0)
        return -1;
    *E = cplx(res.real(), res.imag());
    return 0;
}

// The two complex-mode evaluators: the circular mode with E_lm as amplitude.
int eccentricComplexMode(COMPLEX16 *hlm, const REAL8Vector *values, const REAL8Vector *cartValues, double v,
                         double rdot, double rOmega, double Hreal, int l, int m, SpinEOBParams *params,
                         Pipeline pipeline, EccentricResidual generation)
{
    // The factors come first because everything below depends on them: f supplies the velocity
    // powers, eulerlog, r, vPhi and eta, along with the tail, source and Newtonian factor. The
    // coefficient record is back in its saved state by the time they are returned, so the phase
    // and the residual below both read the unrefilled coefficients.
    facmodes::ComplexModeFactors f;
    if (facmodes::complexModeFactors(&f, hlm, values, cartValues, v, Hreal, l, m, params, pipeline) != 0)
        return -1;

    // Only the phase is taken from the polynomials, because E_lm supplies the amplitude. The full
    // set is used for both generations and both pipelines, unlike the V3 single-mode evaluator,
    // which chooses its set by mode.
    const double delta =
        facmodes::modePolynomials(*params->hCoeffs, l, m, f.p, f.eL, facmodes::PolynomialSet::Full).delta;

    cplx E;
    // The residual expects vh3 = Hreal v^3. With v = 0.3 and Hreal = 0.95 that is 0.95 * 0.027 =
    // 0.02565.
    if (eccentricResidual(&E, params, f.eta, l, m, v, f.r, f.vPhi, Hreal * f.p.v3, f.eL, rdot, rOmega, generation) !=
        0) {
        LOG_CRIT("%s", residualOf(generation).failure);
        return -1;
    }

    *hlm = facmodes::assemble(f.tail, delta, f.source, E, f.hNewton);
    return 0;
}

// The two residual evaluators: E_lm alone.
int eccentricResidualOnly(COMPLEX16 *residual, const REAL8Vector *values, const REAL8Vector *cartValues, double v,
                          double rdot, double rOmega, double Hreal, int l, int m, SpinEOBParams *params,
                          Pipeline pipeline, EccentricResidual generation)
{
    // The mode is checked before eulerLog takes the logarithm of 2 m v further down and before a
    // coefficient is selected by l and m.
    if (!facmodes::checkMode(l, m))
        return -1;
    // This has to precede the next statement, which reads params->alignedSpins, and the later
    // reads of values->data.
    if (!checkRecord(residual, params) || !checkVector(values, kPolarEntries, "values"))
        return -1;
    // Even the precessing evaluator falls back to the aligned coefficient when alignedSpins is
    // set. K then comes from the polar values, and cartValues is neither checked nor read, so it
    // may be null.
    const bool precessingK = (pipeline == Pipeline::Precessing) && !params->alignedSpins;
    if (precessingK && !checkVector(cartValues, kFrequencyEntries, "cartValues"))
        return -1;

    // eta is settled before K is computed, so a refused eta returns while the coefficient record
    // is still as the caller passed it.
    double eta;
    if (!residualEta(params->eta, &eta))
        return -1;

    // No record save here: with the precessing K the residual reads the
    // record as the frequency refilled it.
    const double K = precessingK ? VekSimIMRSpinPrecEOBNonKeplerCoeff(cartValues->data, params)
                                 : VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params);
    // A failed coefficient is reported through a marked return value rather than a status code, so
    // it must be tested before K enters vPhi.
    if (IsREAL8FailNaN(K))
        return -1;

    const double r = values->data[0];
    const double v3 = v * v * v;
    // vPhi is r omega scaled by the cube root of K, with omega = v^3. For K = 1 and r = 1/v^2 it
    // reduces to v: v = 0.5 and r = 4 give 4 * 0.125 = 0.5. With K = 8 the same sample would give
    // 1.
    const double vPhi = r * v3 * std::cbrt(K);

    cplx E;
    if (eccentricResidual(&E, params, eta, l, m, v, r, vPhi, Hreal * v3, facmodes::eulerLog(m, v), rdot, rOmega,
                          generation) != 0)
        return -1;
    *residual = COMPLEX16(E.real(), E.imag());
    return 0;
}

// Phase of the V3 spin-aligned complex mode: the single-mode phases, but
// (3,3) without its delta33v7 term and, with the higher-mode switch
// params->hmTerms on, (4,4) and (5,5) with every phase term.
double spinAlignedPhaseV3(const SpinEOBParams *params, int l, int m, const facmodes::VelocityPowers &p, double eL)
{
    // The (3,3) phase is summed by hand because it matches neither polynomial set passed to
    // modePolynomials below. A new (3,3) phase term added there would not reach this mode. eL is
    // not used on that branch.
    const FacWaveformCoefficients &c = *params->hCoeffs;
    if (l == 3 && m == 3)
        return c.delta33vh3 * p.vh3 + c.delta33vh6 * p.vh6 + c.delta33vh9 * p.vh9 + c.delta33v5 * p.v5;
    // The switch affects just these two modes. With hmTerms on, (4,4) gets the full set while
    // (4,3) keeps the single-mode one; with it off, both use the single-mode set.
    const bool higherModeTerms = params->hmTerms && ((l == 4 && m == 4) || (l == 5 && m == 5));
    const facmodes::PolynomialSet set =
        higherModeTerms ? facmodes::PolynomialSet::Full : facmodes::PolynomialSet::SingleMode;
    return facmodes::modePolynomials(c, l, m, p, eL, set).delta;
}

// All eccentric modes in flux form with the modulus of the residual.
int eccentricModeTable(COMPLEX16 *hlmTable, const REAL8Vector *values, const REAL8Vector *cartValues, double v,
                       double rdot, double rOmega, double Hreal, int lMax, SpinEOBParams *params,
                       EccentricResidual generation)
{
    // One K for every mode, without saving the record: the modes read it as
    // the precessing frequency refilled it.
    double K;
    // This call must stay first: the pointers it receives are dereferenced below without further
    // checks, and lMax sets both the loop bound and the table stride.
    if (!facmodes::modeTableK(&K, hlmTable, values, cartValues, lMax, params))
        return -1;

    const double eta = params->eta;
    const double r = values->data[0];
    const double pphi = values->data[3];
    // Holds what the modes of one sample have in common, so powers of v, logarithms and tail
    // factors need not be rebuilt for each (l, m). It is bound to this v and Hreal and must not be
    // reused for another sample. p refers into it, so it has to outlive the loops.
    facmodes::SharedModeTerms shared(v, Hreal);
    const facmodes::VelocityPowers &p = shared.powers();
    // K does not depend on the mode, so one vPhi serves the whole table.
    const double vPhi = r * p.v3 * std::cbrt(K);

    for (int l = facmodes::kMinL; l <= lMax; ++l) {
        for (int m = 1; m <= l; ++m) {
            COMPLEX16 hNewton;
            // The Newtonian factor is built from vPhi^2, not v^2, which is how the non-Keplerian
            // coefficient enters it. This is the flux variant, without the orbital phase.
            if (eob::fluxNewtonianMultipoleOfPower(&hNewton, shared.newtonianPower(vPhi * vPhi, l, m), (UINT4)l, m,
                                                   params) != 0)
                return -1;
            const double source = facmodes::sourceTerm(l, m, eta, Hreal, v, pphi);
            double tail;
            if (!shared.tailModulus(l, m, false, &tail))
                return -1;
            cplx E;
            // The eulerlog depends on m but not on l, so modes such as (2,2) and (3,2) take the
            // same value from the shared terms.
            if (eccentricResidual(&E, params, eta, l, m, v, r, vPhi, Hreal * p.v3, shared.eulerLog(m), rdot, rOmega,
                                  generation) != 0)
                return -1;
            // Rows are lMax + 1 entries long, counting the unused m = 0 column. For lMax = 8, mode
            // (2,1) lands at 9 * 2 + 1 = 19 and (8,8) at 80, the last of 81 entries. Taking the
            // modulus drops the phase and sign of E_lm, which the single-mode flux form keeps.
            hlmTable[(lMax + 1) * l + m] = facmodes::assembleWithoutPhase(tail, source, std::abs(E), hNewton);
        }
    }
    return 0;
}

} // namespace

// Collects the factors of the single mode, evaluates the residual of the chosen generation and
// multiplies them, or stops at E_lm when modeForm is 2 or more. A caller that already has the
// aligned K of this state can pass it as knownK; the exported wrappers pass null.
int facmodes::eccentricSpinMode(COMPLEX16 *hlm, const REAL8Vector *values, double v, double rdot, double rOmega,
                                double Hreal, int l, int m, SpinEOBParams *params, int modeForm,
                                const double *knownK, EccentricResidual generation, SharedModeTerms *shared)
{
    facmodes::SingleModeFactors f;
    if (facmodes::singleModeFactors(&f, hlm, values, v, Hreal, l, m, params, modeForm, knownK, shared) != 0)
        return -1;
    // Replaces the phase set by singleModeFactors, and only for the complex form. Doing it for
    // modeForm 1 as well would put a phase into the flux form, which is meant to carry none
    // besides that of E_lm.
    if (generation == EccentricResidual::V3 && modeForm <= 0)
        f.delta = spinAlignedPhaseV3(params, l, m, f.p, f.eL);

    cplx E;
    if (eccentricResidual(&E, params, f.eta, l, m, v, f.r, f.vPhi, Hreal * f.p.v3, f.eL, rdot, rOmega, generation) !=
        0)
        return -1;
    // The residual alone is returned before assembly, so the tail, source and Newtonian factors
    // don't enter it.
    if (modeForm >= 2) {
        *hlm = COMPLEX16(E.real(), E.imag());
        return 0;
    }
    *hlm = facmodes::assemble(f.tail, f.delta, f.source, E, f.hNewton);
    return 0;
}

EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values,
                                                               const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                               REAL8 rOmega, REAL8 /*omega*/, REAL8 Hreal, INT4 l,
                                                               INT4 m, SpinEOBParams *params)
{
    return eccentricComplexMode(hlm, values, cartValues, v, rdot, rOmega, Hreal, l, m, params, Pipeline::Precessing,
                                EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                             REAL8 rdot, REAL8 rOmega, REAL8 /*omega*/, REAL8 Hreal,
                                                             INT4 l, INT4 m, SpinEOBParams *params)
{
    // The aligned pipeline takes both K and the phase from the polar values, so there is no
    // Cartesian state to pass.
    return eccentricComplexMode(hlm, values, nullptr, v, rdot, rOmega, Hreal, l, m, params, Pipeline::SpinAligned,
                                EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(COMPLEX16 *residual, const REAL8Vector *values,
                                                          const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                          REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                          SpinEOBParams *params)
{
    return eccentricResidualOnly(residual, values, cartValues, v, rdot, rOmega, Hreal, l, m, params,
                                 Pipeline::Precessing, EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(COMPLEX16 *residual, const REAL8Vector *values, REAL8 v,
                                                            REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                            SpinEOBParams *params)
{
    // With Pipeline::SpinAligned the precessing branch is never chosen, whatever
    // params->alignedSpins holds, so the null cartValues is not touched.
    return eccentricResidualOnly(residual, values, nullptr, v, rdot, rOmega, Hreal, l, m, params,
                                 Pipeline::SpinAligned, EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveformV2(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                           SpinEOBParams *params, INT4 modeForm)
{
    return facmodes::eccentricSpinMode(hlm, values, v, rdot, rOmega, Hreal, l, m, params, modeForm, nullptr,
                                       EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV2(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                                   const REAL8Vector *cartValues, REAL8 v, REAL8 rdot,
                                                                   REAL8 rOmega, REAL8 Hreal, INT4 lMax,
                                                                   SpinEOBParams *params)
{
    return eccentricModeTable(hlmTable, values, cartValues, v, rdot, rOmega, Hreal, lMax, params,
                              EccentricResidual::V2);
}

EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveformV3(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                           REAL8 rdot, REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                           SpinEOBParams *params, INT4 flag)
{
    // flag takes the place of modeForm and has the same three ranges.
    return facmodes::eccentricSpinMode(hlm, values, v, rdot, rOmega, Hreal, l, m, params, flag, nullptr,
                                       EccentricResidual::V3);
}

EOB_EXPORT int VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV3(COMPLEX16 *hlm, const REAL8Vector *polValues,
                                                               const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                               REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                               SpinEOBParams *params)
{
    // Here polValues is the polar state and values the Cartesian one, whereas in the V2 functions
    // values is the polar state. Both have the same type, so a call moved between generations with
    // its arguments swapped would still compile.
    return eccentricComplexMode(hlm, polValues, values, v, rdot, rOmega, Hreal, l, m, params, Pipeline::Precessing,
                                EccentricResidual::V3);
}

EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveformV3(COMPLEX16 *hlmTable, const REAL8Vector *polValues,
                                                                   const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                                   REAL8 rOmega, REAL8 Hreal, INT4 lMax,
                                                                   SpinEOBParams *params)
{
    return eccentricModeTable(hlmTable, polValues, values, v, rdot, rOmega, Hreal, lMax, params,
                              EccentricResidual::V3);
}

EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrecV3(COMPLEX16 *out, const REAL8Vector *polValues,
                                                          const REAL8Vector *values, REAL8 v, REAL8 rdot,
                                                          REAL8 rOmega, REAL8 Hreal, INT4 l, INT4 m,
                                                          SpinEOBParams *params)
{
    return eccentricResidualOnly(out, polValues, values, v, rdot, rOmega, Hreal, l, m, params, Pipeline::Precessing,
                                 EccentricResidual::V3);
}
