// Energy flux carried by the gravitational waves: the sum over the flux forms
// of the factorized modes that drives the radiation reaction of the EOB
// equations of motion, and the sums over the eccentric modes (V2, V3) that
// hosts may call.
#include "pEnergyFlux.h"

#include "failValue.h"
#include "hamiltonian/pHamiltonian.h"
#include "logMacros.h"
#include "newFactorizedWaveform.h"
#include "newFactorizedWaveformEcc.h"

#include <array>
#include <cmath>

namespace {

constexpr double kOneOverPi = 0.3183098861837907;
constexpr int kTableSide = facmodes::kMaxL + 1;

// The mode table of the all-modes sums, (lMax + 1)^2 entries for lMax <= 8.
using ModeTable = std::array<COMPLEX16, kTableSide * kTableSide>;

// (m omega)^2 |h|^2 of one mode, m^2 as an integer product.
double modeTerm(int m, double omega2, COMPLEX16 h)
{
    return (double)(m * m) * omega2 * (h.real() * h.real() + h.imag() * h.imag());
}

// The sum over the modes 2 <= l <= lMax, 1 <= m <= l of a filled table.
double tableSum(const ModeTable &hlmTable, int lMax, double omega)
{
    double flux = 0.0;
    const double omega2 = omega * omega;
    for (int l = facmodes::kMinL; l <= lMax; ++l)
        for (int m = 1; m <= l; ++m)
            flux += modeTerm(m, omega2, hlmTable[(lMax + 1) * l + m]);
    return flux * kOneOverPi / 8.0;
}

bool checkState(const REAL8Vector *vec, UINT4 length, const char *name)
{
    if (vec && vec->data && vec->length >= length)
        return true;
    LOG_CRIT("%s must hold at least %u values.", name, (unsigned)length);
    return false;
}

// The sum over one spin-aligned mode at a time. mode(h, v, l, m, knownK,
// shared) evaluates (l, m) in flux form; every mode of the sum takes the same
// non-Keplerian coefficient, formed once (after the checks each mode would
// make first) and handed on as knownK (null when the spins are not aligned),
// and what the modes of the state share at (v, Hreal).
template <class Mode>
double alignedSum(const REAL8Vector *values, double omega, SpinEOBParams *params, int lMax, double Hreal,
                  Mode &&mode)
{
    COMPLEX16 probe;
    if (!facmodes::checkRecord(&probe, params) || !facmodes::checkVector(values, facmodes::kPolarEntries, "values"))
        return REAL8FailNaN();
    if (lMax < facmodes::kMinL)
        return 0.0;
    double K = 0.0;
    if (params->alignedSpins) {
        K = VekSimIMRSpinAlignedEOBNonKeplerCoeff(values->data, params);
        if (IsREAL8FailNaN(K))
            return REAL8FailNaN();
    }
    const double *knownK = params->alignedSpins ? &K : nullptr;

    double flux = 0.0;
    const double omega2 = omega * omega;
    const double v = std::cbrt(omega);
    facmodes::SharedModeTerms shared(v, Hreal);
    for (int l = facmodes::kMinL; l <= lMax; ++l) {
        for (int m = 1; m <= l; ++m) {
            COMPLEX16 h;
            if (mode(&h, v, l, m, knownK, shared) != 0)
                return REAL8FailNaN();
            flux += modeTerm(m, omega2, h);
        }
    }
    return flux * kOneOverPi / 8.0;
}

// The spin-aligned flux of the system and its V3 twin share every step but
// the modes.
double alignedFlux(const REAL8Vector *values, double omega, SpinEOBParams *params, double Hreal, int lMax)
{
    if (!facmodes::checkLMax(lMax))
        return REAL8FailNaN();
    return alignedSum(values, omega, params, lMax, Hreal,
                      [&](COMPLEX16 *h, double v, int l, int m, const double *K, facmodes::SharedModeTerms &shared) {
                          return facmodes::singleSpinMode(h, values, v, Hreal, l, m, params, 1, K, &shared);
                      });
}

// A NaN in the polar state is reported with the polar values, a NaN in the
// first 12 Cartesian entries with those; messages name the function `who`.
bool polarStateHasNaN(const double *pol, const char *who)
{
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(pol[i])) {
            EOB_LOG_FROM(LOG_CRITICAL, who, "polvalues %3.10f %3.10f %3.10f %3.10f", pol[0], pol[1], pol[2], pol[3]);
            EOB_LOG_FROM(LOG_CRITICAL, who, "nan polvalues:  %3.10f %3.10f %3.10f %3.10f", pol[0], pol[1], pol[2],
                         pol[3]);
            return true;
        }
    }
    return false;
}

bool cartesianStateHasNaN(const double *x, const char *who)
{
    for (int i = 0; i < 12; ++i) {
        if (std::isnan(x[i])) {
            EOB_LOG_FROM(LOG_CRITICAL, who,
                         "values %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f",
                         x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11]);
            EOB_LOG_FROM(LOG_CRITICAL, who,
                         "nan  in input values:  %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f "
                         "%3.10f %3.10f %3.10f",
                         x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11]);
            return true;
        }
    }
    return false;
}

// The guards of the precessing sums: false when the sum ends here, with
// *result 0 inside the unit separation (nothing else tested: a NaN position
// fails this test and is caught below) or the failure value for a NaN input.
bool precessingInputsPass(const REAL8Vector *polValues, const REAL8Vector *values, double *result, const char *who)
{
    const double *x = values->data;
    const double rMag = std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
    if (1.0 > rMag) {
        *result = 0.0;
        return false;
    }
    if (polarStateHasNaN(polValues->data, who) || cartesianStateHasNaN(x, who)) {
        *result = REAL8FailNaN();
        return false;
    }
    return true;
}

// The eccentric-mode sums refuse a highest l above 8, where the modes and
// the mode table end (below 2 a sum has no term and is 0) ...
bool lMaxWithinModes(int lMax, const char *who)
{
    if (lMax <= facmodes::kMaxL)
        return true;
    EOB_LOG_FROM(LOG_CRITICAL, who, "The highest l of the modes, lMax = %d, must not exceed %d.", lMax,
                 facmodes::kMaxL);
    return false;
}

// ... and an orbital frequency that is not finite and positive: v =
// omega^(1/3) enters the logarithms of the modes.
bool frequencyPositive(double omega, const char *who)
{
    if (std::isfinite(omega) && omega > 0.0)
        return true;
    EOB_LOG_FROM(LOG_CRITICAL, who, "The orbital frequency must be finite and positive, got %.16e.", omega);
    return false;
}

} // namespace

EOB_EXPORT REAL8 VekInspiralSpinFactorizedFlux(const REAL8Vector *values, const REAL8Vector * /*cartValues*/,
                                               const EOBNonQCCoeffs * /*nqc*/, REAL8 omega, REAL8 /*rdot*/,
                                               REAL8 /*rOmega*/, SpinEOBParams *params, REAL8 Hreal, INT4 lMax)
{
    return alignedFlux(values, omega, params, Hreal, lMax);
}

EOB_EXPORT REAL8 VekInspiralSpinFactorizedFlux_SA(const REAL8Vector *values, const EOBNonQCCoeffs * /*spare*/,
                                                  REAL8 omega, REAL8 /*rdot*/, REAL8 /*rOmega*/,
                                                  SpinEOBParams *params, REAL8 Hreal, INT4 lMax)
{
    return alignedFlux(values, omega, params, Hreal, lMax);
}

EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFlux(const REAL8Vector *polValues, const REAL8Vector *values,
                                                   const EOBNonQCCoeffs * /*nqc*/, REAL8 omega, REAL8 /*rdot*/,
                                                   REAL8 /*rOmega*/, SpinEOBParams *params, REAL8 Hreal,
                                                   INT4 lMax, INT4 /*version*/)
{
    if (!facmodes::checkLMax(lMax))
        return REAL8FailNaN();
    if (!checkState(polValues, 4, "polValues") || !checkState(values, 12, "values"))
        return REAL8FailNaN();
    double result;
    if (!precessingInputsPass(polValues, values, &result, __func__))
        return result;

    ModeTable hlmTable;
    if (VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(hlmTable.data(), polValues, values, std::cbrt(omega), Hreal,
                                                          lMax, params) == -1)
        return REAL8FailNaN();
    return tableSum(hlmTable, lMax, omega);
}

EOB_EXPORT REAL8 VekInspiralSpinFactorizedFluxV3(const REAL8Vector *values, const EOBNonQCCoeffs * /*spare*/,
                                                 REAL8 omega, REAL8 rdot, REAL8 rOmega, SpinEOBParams *params,
                                                 REAL8 Hreal, INT4 lMax)
{
    if (!facmodes::checkLMax(lMax))
        return REAL8FailNaN();
    return alignedSum(values, omega, params, lMax, Hreal,
                      [&](COMPLEX16 *h, double v, int l, int m, const double *K, facmodes::SharedModeTerms &shared) {
                          return facmodes::eccentricSpinMode(h, values, v, rdot, rOmega, Hreal, l, m, params, 1, K,
                                                             facmodes::EccentricResidual::V3, &shared);
                      });
}

EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFluxV3(const REAL8Vector *polValues, const REAL8Vector *values,
                                                     const EOBNonQCCoeffs *nqc, REAL8 omega, SpinEOBParams *params,
                                                     REAL8 Hreal, INT4 lMax, INT4 version)
{
    return VekInspiralPrecSpinFactorizedFlux(polValues, values, nqc, omega, 0.0, 0.0, params, Hreal, lMax, version);
}

EOB_EXPORT REAL8 VekInspiralSpinFactorizedFluxV2(const REAL8Vector *values, const EOBNonQCCoeffs * /*spare*/,
                                                 REAL8 omega, REAL8 rdot, REAL8 rOmega, SpinEOBParams *params,
                                                 REAL8 Hreal, INT4 lMax)
{
    if (!lMaxWithinModes(lMax, __func__) || !frequencyPositive(omega, __func__))
        return REAL8FailNaN();
    return alignedSum(values, omega, params, lMax, Hreal,
                      [&](COMPLEX16 *h, double v, int l, int m, const double *K, facmodes::SharedModeTerms &shared) {
                          return facmodes::eccentricSpinMode(h, values, v, rdot, rOmega, Hreal, l, m, params, 1, K,
                                                             facmodes::EccentricResidual::V2, &shared);
                      });
}

EOB_EXPORT REAL8 VekInspiralPrecSpinFactorizedFluxV2(const REAL8Vector *values, const REAL8Vector *cartValues,
                                                     const EOBNonQCCoeffs * /*spare*/, REAL8 omega,
                                                     SpinEOBParams *params, REAL8 Hreal, INT4 lMax, INT4 /*unused*/)
{
    if (!lMaxWithinModes(lMax, __func__))
        return REAL8FailNaN();
    if (!checkState(values, 4, "values") || !checkState(cartValues, 12, "cartValues"))
        return REAL8FailNaN();
    double result;
    if (!precessingInputsPass(values, cartValues, &result, __func__))
        return result;
    if (!frequencyPositive(omega, __func__))
        return REAL8FailNaN();
    if (lMax < facmodes::kMinL)
        return 0.0;

    ModeTable hlmTable;
    if (VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(hlmTable.data(), values, cartValues, std::cbrt(omega), Hreal,
                                                          lMax, params) == -1)
        return REAL8FailNaN();
    return tableSum(hlmTable, lMax, omega);
}

EOB_EXPORT REAL8 VekInspiralSASpinFactorizedFluxV2(const REAL8Vector *values, const EOBNonQCCoeffs * /*spare*/,
                                                   REAL8 omega, SpinEOBParams *params, REAL8 Hreal, INT4 lMax,
                                                   INT4 /*unused*/)
{
    if (!lMaxWithinModes(lMax, __func__))
        return REAL8FailNaN();
    if (!checkState(values, 4, "values"))
        return REAL8FailNaN();
    if (values->data[0] < 1.0)
        return 0.0;
    if (polarStateHasNaN(values->data, __func__) || !frequencyPositive(omega, __func__))
        return REAL8FailNaN();
    if (lMax < facmodes::kMinL)
        return 0.0;

    ModeTable hlmTable;
    if (VekSimIMRSpinEOBFluxGetSASpinFactorizedWaveform(hlmTable.data(), values, std::cbrt(omega), Hreal, lMax,
                                                        params) == -1)
        return REAL8FailNaN();
    return tableSum(hlmTable, lMax, omega);
}
