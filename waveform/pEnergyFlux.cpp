// Energy flux carried by the gravitational waves: the sum over the flux forms
// of the factorized modes that drives the radiation reaction of the EOB
// equations of motion.
#include "pEnergyFlux.h"

#include "failValue.h"
#include "hamiltonian/pHamiltonian.h"
#include "logMacros.h"
#include "newFactorizedWaveform.h"

#include <array>
#include <cmath>

namespace {

constexpr double kOneOverPi = 0.3183098861837907;
constexpr int kTableSide = facmodes::kMaxL + 1;

// (m omega)^2 |h|^2 of one mode, m^2 as an integer product.
double modeTerm(int m, double omega2, COMPLEX16 h)
{
    return (double)(m * m) * omega2 * (h.real() * h.real() + h.imag() * h.imag());
}

bool checkState(const REAL8Vector *vec, UINT4 length, const char *name)
{
    if (vec && vec->data && vec->length >= length)
        return true;
    LOG_CRIT("%s must hold at least %u values.", name, (unsigned)length);
    return false;
}

// The two spin-aligned entries share every step.
double alignedFlux(const REAL8Vector *values, double omega, SpinEOBParams *params, double Hreal, int lMax)
{
    if (!facmodes::checkLMax(lMax))
        return REAL8FailNaN();

    // Every mode of the sum takes the same non-Keplerian coefficient: form it
    // once (after the checks each mode would make first).
    COMPLEX16 probe;
    if (!facmodes::checkRecord(&probe, params) || !facmodes::checkVector(values, facmodes::kPolarEntries, "values"))
        return REAL8FailNaN();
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
    for (int l = facmodes::kMinL; l <= lMax; ++l) {
        for (int m = 1; m <= l; ++m) {
            COMPLEX16 h;
            if (facmodes::singleSpinMode(&h, values, v, Hreal, l, m, params, 1, knownK) != 0)
                return REAL8FailNaN();
            flux += modeTerm(m, omega2, h);
        }
    }
    return flux * kOneOverPi / 8.0;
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

    const double *x = values->data;
    const double *pol = polValues->data;

    // Inside the unit separation there is no flux; a NaN position fails this
    // test and is caught below.
    const double rMag = std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
    if (1.0 > rMag)
        return 0.0;

    for (int i = 0; i < 4; ++i) {
        if (std::isnan(pol[i])) {
            LOG_CRIT("polvalues %3.10f %3.10f %3.10f %3.10f", pol[0], pol[1], pol[2], pol[3]);
            LOG_CRIT("nan polvalues:  %3.10f %3.10f %3.10f %3.10f", pol[0], pol[1], pol[2], pol[3]);
            return REAL8FailNaN();
        }
    }
    for (int i = 0; i < 12; ++i) {
        if (std::isnan(x[i])) {
            LOG_CRIT("values %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f",
                     x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11]);
            LOG_CRIT("nan  in input values:  %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f %3.10f "
                     "%3.10f %3.10f %3.10f",
                     x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9], x[10], x[11]);
            return REAL8FailNaN();
        }
    }

    double flux = 0.0;
    const double omega2 = omega * omega;
    const double v = std::cbrt(omega);
    std::array<COMPLEX16, kTableSide * kTableSide> hlmTable;
    if (VekSimIMRSpinEOBFluxGetPrecSpinFactorizedWaveform(hlmTable.data(), polValues, values, v, Hreal, lMax,
                                                          params) == -1)
        return REAL8FailNaN();

    for (int l = facmodes::kMinL; l <= lMax; ++l)
        for (int m = 1; m <= l; ++m)
            flux += modeTerm(m, omega2, hlmTable[(lMax + 1) * l + m]);
    return flux * kOneOverPi / 8.0;
}
