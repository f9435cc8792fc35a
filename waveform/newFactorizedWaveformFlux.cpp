// Flux forms of the factorized modes: one spin-aligned mode in a chosen form,
// and all modes up to a highest l at once for the precessing and the
// spin-aligned energy flux. The flux needs only |h_lm|, so the tail factor is
// its modulus written as a finite product and the phase correction is left
// out.
#include "newFactorizedWaveform.h"

#include "failValue.h"
#include "hamiltonian/pHamiltonian.h"
#include "logMacros.h"
#include "pFactorizedWaveform.h"

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

using facmodes::checkRecord;
using facmodes::checkVector;
using facmodes::kPolarEntries;

// One mode in flux form from x = vPhi^2 of the Newtonian factor, with what
// the modes of the state share.
int fluxMode(COMPLEX16 *h, double pphi, double x, int l, int m, facmodes::SharedModeTerms &shared,
             const SpinEOBParams *params, facmodes::PolynomialSet set, bool withErrorText)
{
    const double eta = params->eta;
    const double eL = shared.eulerLog(m);

    COMPLEX16 hNewton;
    if (eob::fluxNewtonianMultipoleOfPower(&hNewton, shared.newtonianPower(x, l, m), (UINT4)l, m, params) != 0)
        return -1;

    const double source = facmodes::sourceTerm(l, m, eta, shared.Hreal(), shared.v(), pphi);

    double tail;
    if (!shared.tailModulus(l, m, withErrorText, &tail))
        return -1;

    const facmodes::ModePolynomials poly = facmodes::modePolynomials(*params->hCoeffs, l, m, shared.powers(), eL, set);
    const cplx amp = facmodes::amplitude(l, m, eta, poly.rho, poly.f);

    *h = facmodes::assembleWithoutPhase(tail, source, amp, hNewton);
    return 0;
}

// The mode loop of the all-modes evaluators, once K is known.
int fluxModeTable(COMPLEX16 *hlmTable, const REAL8Vector *values, double v, double Hreal, int lMax, double K,
                  const SpinEOBParams *params)
{
    const double r = values->data[0];
    const double pphi = values->data[3];
    facmodes::SharedModeTerms shared(v, Hreal);
    const double vPhi = r * shared.powers().v3 * std::cbrt(K);

    for (int l = facmodes::kMinL; l <= lMax; ++l) {
        for (int m = 1; m <= l; ++m) {
            COMPLEX16 h;
            if (fluxMode(&h, pphi, vPhi * vPhi, l, m, shared, params, facmodes::PolynomialSet::AllModes, false) != 0)
                return -1;
            hlmTable[(lMax + 1) * l + m] = h;
        }
    }
    return 0;
}

} // namespace

int facmodes::singleSpinMode(COMPLEX16 *hlm, const REAL8Vector *values, double v, double Hreal, int l, int m,
                             SpinEOBParams *params, int modeForm, const double *knownK, SharedModeTerms *shared)
{
    facmodes::SingleModeFactors f;
    if (facmodes::singleModeFactors(&f, hlm, values, v, Hreal, l, m, params, modeForm, knownK, shared) != 0)
        return -1;

    const cplx amp = facmodes::amplitude(l, m, f.eta, f.poly.rho, f.poly.f);
    if (modeForm >= 2) {
        *hlm = amp;
        return 0;
    }
    *hlm = facmodes::assemble(f.tail, f.delta, f.source, amp, f.hNewton);
    return 0;
}

EOB_EXPORT int VekSimIMRSpinEOBGetSpinFactorizedWaveform(COMPLEX16 *hlm, const REAL8Vector *values, REAL8 v,
                                                         REAL8 Hreal, INT4 l, INT4 m, SpinEOBParams *params,
                                                         INT4 modeForm)
{
    return facmodes::singleSpinMode(hlm, values, v, Hreal, l, m, params, modeForm, nullptr);
}

EOB_EXPORT int VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                                 const REAL8Vector *cartValues, REAL8 v,
                                                                 REAL8 Hreal, INT4 lMax, SpinEOBParams *params)
{
    // One K for every mode; the precessing form leaves the record refilled
    // for the spins of the state, and the modes read it so.
    double K;
    if (!facmodes::modeTableK(&K, hlmTable, values, cartValues, lMax, params))
        return -1;
    return fluxModeTable(hlmTable, values, v, Hreal, lMax, K, params);
}

EOB_EXPORT int VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(COMPLEX16 *hlmTable, const REAL8Vector *values,
                                                               REAL8 v, REAL8 Hreal, INT4 lMax,
                                                               SpinEOBParams *params)
{
    if (!facmodes::checkLMax(lMax))
        return -1;
    if (!checkRecord(hlmTable, params) || !checkVector(values, kPolarEntries, "values"))
        return -1;

    const double K = VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params);
    if (IsREAL8FailNaN(K))
        return -1;
    return fluxModeTable(hlmTable, values, v, Hreal, lMax, K, params);
}
