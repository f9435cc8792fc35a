// Circular amplitude residual rho_lm^l + f_lm of the factorized modes, taken
// alone: no Newtonian factor, source term, tail or phase. The higher-mode
// calibration compares it with the full mode, so it leaves out the two
// calibration terms of f_21 and f_55 and the high-order terms of (3,3) and
// (4,4) that the calibrated modes fit.
#include "newFactorizedWaveformEcc.h"

#include "logMacros.h"
#include "newFactorizedWaveform.h"

#include <cmath>

namespace {

struct CircularPowers {
    double v, v2, v3, v4, v5, v6, v7, v8, v10;
    double eL;
};

// rho_lm of the residual; every pair 2 <= l <= 8, 1 <= m <= l has a row.
double residualRho(const FacWaveformCoefficients *c, const CircularPowers &p, int l, int m)
{
    const double v = p.v, v2 = p.v2, v3 = p.v3, v4 = p.v4, v5 = p.v5, v6 = p.v6, v7 = p.v7, v8 = p.v8;
    const double v10 = p.v10, eL = p.eL;
    switch (l * 10 + m) {
    case 22:
        return 1. + c->rho22v2 * v2 + c->rho22v3 * v3 + c->rho22v4 * v4 + c->rho22v5 * v5 + c->rho22v6 * v6 +
               c->rho22v6l * eL * v6 + c->rho22v7 * v7 + c->rho22v8 * v8 + c->rho22v8l * eL * v8 +
               c->rho22v10 * v10 + c->rho22v10l * eL * v10;
    case 21:
        return 1. + c->rho21v1 * v + c->rho21v2 * v2 + c->rho21v3 * v3 + c->rho21v4 * v4 + c->rho21v5 * v5 +
               c->rho21v6 * v6 + c->rho21v6l * eL * v6 + c->rho21v7 * v7 + c->rho21v7l * eL * v7 + c->rho21v8 * v8 +
               c->rho21v8l * eL * v8 + c->rho21v10 * v10 + c->rho21v10l * eL * v10;
    case 33: // without the v^10 terms
        return 1. + c->rho33v2 * v2 + c->rho33v3 * v3 + c->rho33v4 * v4 + c->rho33v5 * v5 + c->rho33v6 * v6 +
               c->rho33v6l * eL * v6 + c->rho33v7 * v7 + c->rho33v8 * v8 + c->rho33v8l * eL * v8;
    case 32:
        return 1. + c->rho32v1 * v + c->rho32v2 * v2 + c->rho32v3 * v3 + c->rho32v4 * v4 + c->rho32v5 * v5 +
               c->rho32v6 * v6 + c->rho32v6l * eL * v6 + c->rho32v8 * v8 + c->rho32v8l * eL * v8;
    case 31:
        return 1. + c->rho31v2 * v2 + c->rho31v3 * v3 + c->rho31v4 * v4 + c->rho31v5 * v5 + c->rho31v6 * v6 +
               c->rho31v6l * eL * v6 + c->rho31v7 * v7 + c->rho31v8 * v8 + c->rho31v8l * eL * v8;
    case 44: // without the v^8 and v^10 terms
        return 1. + c->rho44v2 * v2 + c->rho44v3 * v3 + c->rho44v4 * v4 + c->rho44v5 * v5 + c->rho44v6 * v6 +
               c->rho44v6l * eL * v6;
    case 43:
        return 1. + c->rho43v1 * v + c->rho43v2 * v2 + c->rho43v4 * v4 + c->rho43v5 * v5 + c->rho43v6 * v6 +
               c->rho43v6l * eL * v6;
    case 42:
        return 1. + c->rho42v2 * v2 + c->rho42v3 * v3 + c->rho42v4 * v4 + c->rho42v5 * v5 + c->rho42v6 * v6 +
               c->rho42v6l * eL * v6;
    case 41:
        return 1. + c->rho41v1 * v + c->rho41v2 * v2 + c->rho41v4 * v4 + c->rho41v5 * v5 + c->rho41v6 * v6 +
               c->rho41v6l * eL * v6;
    case 55:
        return 1. + c->rho55v2 * v2 + c->rho55v3 * v3 + c->rho55v4 * v4 + c->rho55v5 * v5 + c->rho55v6 * v6 +
               c->rho55v6l * eL * v6 + c->rho55v8 * v8 + c->rho55v8l * eL * v8 + c->rho55v10 * v10 +
               c->rho55v10l * eL * v10;
    case 54: return 1. + c->rho54v2 * v2 + c->rho54v3 * v3 + c->rho54v4 * v4;
    case 53: return 1. + c->rho53v2 * v2 + c->rho53v3 * v3 + c->rho53v4 * v4 + c->rho53v5 * v5;
    case 52: return 1. + c->rho52v2 * v2 + c->rho52v3 * v3 + c->rho52v4 * v4;
    case 51: return 1. + c->rho51v2 * v2 + c->rho51v3 * v3 + c->rho51v4 * v4 + c->rho51v5 * v5;
    case 66: return 1. + c->rho66v2 * v2 + c->rho66v3 * v3 + c->rho66v4 * v4;
    case 65: return 1. + c->rho65v2 * v2 + c->rho65v3 * v3;
    case 64: return 1. + c->rho64v2 * v2 + c->rho64v3 * v3 + c->rho64v4 * v4;
    case 63: return 1. + c->rho63v2 * v2 + c->rho63v3 * v3;
    case 62: return 1. + c->rho62v2 * v2 + c->rho62v3 * v3 + c->rho62v4 * v4;
    case 61: return 1. + c->rho61v2 * v2 + c->rho61v3 * v3;
    case 77: return 1. + c->rho77v2 * v2 + c->rho77v3 * v3;
    case 76: return 1. + c->rho76v2 * v2;
    case 75: return 1. + c->rho75v2 * v2 + c->rho75v3 * v3;
    case 74: return 1. + c->rho74v2 * v2;
    case 73: return 1. + c->rho73v2 * v2 + c->rho73v3 * v3;
    case 72: return 1. + c->rho72v2 * v2;
    case 71: return 1. + c->rho71v2 * v2 + c->rho71v3 * v3;
    case 88: return 1. + c->rho88v2 * v2;
    case 87: return 1. + c->rho87v2 * v2;
    case 86: return 1. + c->rho86v2 * v2;
    case 85: return 1. + c->rho85v2 * v2;
    case 84: return 1. + c->rho84v2 * v2;
    case 83: return 1. + c->rho83v2 * v2;
    case 82: return 1. + c->rho82v2 * v2;
    case 81: return 1. + c->rho81v2 * v2;
    default: return 1.;
    }
}

// f_lm of the residual, real for every mode: no calibration terms, and only
// the leading term of f_33.
double residualF(const FacWaveformCoefficients *c, const CircularPowers &p, int l, int m)
{
    switch (l * 10 + m) {
    case 21:
        return c->f21v1 * p.v + c->f21v3 * p.v3 + c->f21v4 * p.v4 + c->f21v5 * p.v5 + c->f21v6 * p.v6;
    case 33: return c->f33v3 * p.v3;
    case 31: return c->f31v3 * p.v3;
    case 43: return c->f43v1 * p.v;
    case 41: return c->f41v1 * p.v;
    case 55: return c->f55v3 * p.v3 + c->f55v4 * p.v4;
    default: return 0.;
    }
}

} // namespace

EOB_EXPORT int VekSimIMRSpinEOBGetAmplitudeResidualPrec(COMPLEX16 *residual, REAL8 v, REAL8 /*Hreal*/, INT4 l,
                                                        INT4 m, const SpinEOBParams *params)
{
    // The mode is checked before anything is formed from it (eulerlog takes
    // the logarithm of 2 m v).
    if (!facmodes::checkMode(l, m))
        return -1;
    if (!residual || !params || !params->hCoeffs) {
        LOG_CRIT("Null output or parameter record passed to the amplitude residual.");
        return -1;
    }

    CircularPowers p;
    p.v = v;
    p.v2 = v * v;
    p.v3 = p.v2 * v;
    p.v4 = p.v3 * v;
    p.v5 = p.v4 * v;
    p.v6 = p.v5 * v;
    p.v7 = p.v6 * v;
    p.v8 = p.v7 * v;
    p.v10 = p.v8 * p.v2;
    p.eL = facmodes::eulerLog(m, v);

    // Rounding of the mass ratio may put eta just above 1/4.
    double eta = params->eta;
    if (eta > 0.25 && eta < 0.2501)
        eta = 0.25;
    if (eta > 0.25) {
        LOG_CRIT("Eta seems to be > 0.25 - this isn't allowed!");
        return -1;
    }

    const FacWaveformCoefficients *c = params->hCoeffs;
    const double rho = residualRho(c, p, l, m);
    const double f = residualF(c, p, l, m);

    COMPLEX16 A(1.0, 0.0);
    for (int i = 0; i < l; ++i)
        A = COMPLEX16(A.real() * rho, A.imag() * rho);

    if (eta == 0.25 && (m % 2) == 1)
        *residual = COMPLEX16(f, 0.0);
    else
        *residual = COMPLEX16(A.real() + f, A.imag());
    return 0;
}
