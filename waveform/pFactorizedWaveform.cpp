// Newtonian multipoles: the mass-ratio prefixes of every mode up to l = 8 and
// the complex and phase-free Newtonian modes built on them.
#include "pFactorizedWaveform.h"

#include "failValue.h"
#include "logMacros.h"

#include <gsl/gsl_sf_gamma.h>

#include <array>
#include <cmath>
#include <complex>

namespace {

constexpr int kMaxL = 8;

// P_l^m(0) with the Condon-Shortley sign, 1 <= m <= l <= 8; row l, column m.
// (-1)^((l+m)/2) (l+m-1)!!/(l-m)!! for even l + m, 0 for odd l + m.
constexpr double kLegendreAtZero[9][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, -1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 3, 0, 0, 0, 0, 0, 0},
    {0, 1.5, 0, -15, 0, 0, 0, 0, 0},
    {0, 0, -7.5, 0, 105, 0, 0, 0, 0},
    {0, -1.875, 0, 52.5, 0, -945, 0, 0, 0},
    {0, 0, 13.125, 0, -472.5, 0, 10395, 0, 0},
    {0, 2.1875, 0, -118.125, 0, 5197.5, 0, -135135, 0},
    {0, 0, -19.6875, 0, 1299.375, 0, -67567.5, 0, 2027025},
};

// Symmetric mass ratio exactly as the parameter record forms it, so that the
// equal-mass decision below agrees with the one of the coefficient fillers.
double parameterRecordEta(double m1, double m2)
{
    const double q = m1 / m2;
    const double eta = q / (1.0 + q) / (1.0 + q);
    return eta > 0.25 ? 0.25 : eta;
}

// Normalised associated Legendre function at x = 0:
// P_l^m(0) sqrt((2l+1) (l-m)! / (4 pi (l+m)!)). Not provided for m = 0.
double VekAssociatedLegendreXIsZero(int l, int m)
{
    if (l < 0 || m < 0 || m > l) {
        LOG_CRIT("invalid lm val");
        return REAL8FailNaN();
    }
    if (l == 0 || l > kMaxL) {
        LOG_CRIT("Unsupported (l, m): %d, %d", l, m);
        return REAL8FailNaN();
    }
    if (m == 0)
        return REAL8FailNaN();

    // The values depend on (l, m) alone and every Newtonian mode asks for
    // one: formed once, by the same expression.
    static const auto table = [] {
        std::array<std::array<double, kMaxL + 1>, kMaxL + 1> t{};
        const double fourPi = 12.566370614359172;
        for (int L = 1; L <= kMaxL; ++L)
            for (int M = 1; M <= L; ++M)
                t[L][M] = kLegendreAtZero[L][M] *
                          std::sqrt((2 * L + 1) * gsl_sf_fact((unsigned)(L - M)) /
                                    (fourPi * gsl_sf_fact((unsigned)(L + M))));
        return t;
    }();
    return table[l][m];
}

// Y_lm(pi/2, phi), Condon-Shortley convention: Y_{l,-m} = (-1)^m conj(Y_lm).
int VekScalarSphHarmThetaPiBy2(COMPLEX16 *y, int l, int m, double phi)
{
    const int absM = std::abs(m);
    if (l < 0 || absM > l)
        return -1;
    const double legendre = VekAssociatedLegendreXIsZero(l, absM);
    if (IsREAL8FailNaN(legendre))
        return -1;
    COMPLEX16 value(legendre * std::cos(m * phi), legendre * std::sin(m * phi));
    if (m < 0 && absM % 2 == 1)
        value = COMPLEX16(-value.real(), -value.imag());
    *y = value;
    return 0;
}

// The same harmonic without its phase factor (its value at phi = 0).
int VekAbsScalarSphHarmThetaPiBy2(COMPLEX16 *y, int l, int m)
{
    const int absM = std::abs(m);
    if (l < 0 || absM > l)
        return -1;
    const double legendre = VekAssociatedLegendreXIsZero(l, absM);
    if (IsREAL8FailNaN(legendre))
        return -1;
    COMPLEX16 value(legendre, 0.0);
    if (m < 0 && absM % 2 == 1)
        value = COMPLEX16(-value.real(), -value.imag());
    *y = value;
    return 0;
}

// Prefix of mode (l, m): n_lm eta c_lm, with the mass factor
// c = x2^(l+eps-1) + (-1)^m x1^(l+eps-1) and the normalisation n of the mass
// (eps = 0) or current (eps = 1) multipole.
int CalculateThisMultipolePrefix(COMPLEX16 *prefix, double m1, double m2, int l, int m)
{
    const double totalMass = m1 + m2;
    const double x1 = m1 / totalMass;
    const double x2 = m2 / totalMass;
    const double eta = m1 * m2 / (totalMass * totalMass);

    const int eps = (l + m) % 2;
    if (eps != 0 && eps != 1) {
        LOG_CRIT("Epsilon must be 0 or 1.");
        return -1;
    }
    const double sign = (m % 2 == 0) ? 1.0 : -1.0;

    // Equal masses: the general mass factor of odd m vanishes and fixed
    // constants take its place. Decided by the same exact test 1 - 4 eta = 0
    // as the coefficient fillers, on the eta of the parameter record, so that
    // prefixes and coefficients never fall into different branches.
    const bool equalMasses = (1.0 - 4.0 * parameterRecordEta(m1, m2) == 0.0);
    double c;
    if (!equalMasses || m % 2 == 0) {
        c = std::pow(x2, l + eps - 1) + sign * std::pow(x1, l + eps - 1);
    } else if (l == 2 || l == 3) {
        c = -1.0;
    } else if (l == 4 || l == 5) {
        c = -0.5;
    } else {
        c = 0.0;
    }

    // (i m)^l through the complex power of the maths library.
    const std::complex<double> imPowL = std::pow(std::complex<double>(0.0, m), std::complex<double>(l, 0.0));
    const double doubleFact = gsl_sf_doublefact((unsigned)(2 * l + 1));
    std::complex<double> n;
    if (eps == 0) {
        const double eightPi = 25.132741228718345;
        n = imPowL * (eightPi / doubleFact);
        n *= std::sqrt((double)((l + 1) * (l + 2)) / (double)(l * (l - 1)));
    } else {
        const double sixteenPi = 50.26548245743669;
        n = -imPowL;
        n *= std::complex<double>(0.0, 1.0);
        n *= sixteenPi / doubleFact;
        n *= std::sqrt((double)((2 * l + 1) * (l + 2) * (l * l - m * m)) /
                       (double)((2 * l - 1) * (l + 1) * l * (l - 1)));
    }

    const double scale = eta * c;
    *prefix = COMPLEX16(n.real() * scale, n.imag() * scale);
    return 0;
}

// Both Newtonian-mode functions index the table at [l][m]: anything outside
// it is refused before the read.
bool modeInTable(UINT4 l, INT4 m)
{
    return l >= 2 && l <= (UINT4)kMaxL && m >= 1 && (UINT4)m <= l;
}

} // namespace

EOB_EXPORT int VekSimIMREOBComputeNewtonMultipolePrefixes(NewtonMultipolePrefixes *prefixes, REAL8 m1, REAL8 m2)
{
    if (!prefixes)
        return -1;
    for (int l = 0; l <= kMaxL; ++l)
        for (int m = 0; m <= kMaxL; ++m)
            prefixes->values[l][m] = COMPLEX16(0.0, 0.0);

    for (int l = 2; l <= kMaxL; ++l)
        for (int m = 1; m <= l; ++m)
            (void)CalculateThisMultipolePrefix(&prefixes->values[l][m], m1, m2, l, m);
    return 0;
}

EOB_EXPORT int VekSimIMRSpinEOBCalculateNewtonianMultipole(COMPLEX16 *multipole, REAL8 x, REAL8 /*r*/, REAL8 phi,
                                                           UINT4 l, INT4 m, const SpinEOBParams *params)
{
    if (!multipole || !params || !params->prefixes || !modeInTable(l, m))
        return -1;

    const int eps = (int)((l + (UINT4)m) & 1u);
    COMPLEX16 y;
    if (VekScalarSphHarmThetaPiBy2(&y, (int)l - eps, -m, phi) == -1)
        return -1;

    const COMPLEX16 prefix = params->prefixes->values[l][m];
    const double power = std::pow(x, (double)(l + eps) / 2.0);
    *multipole = COMPLEX16(prefix.real() * power, prefix.imag() * power) * y;
    return 0;
}

double eob::fluxNewtonianPower(double x, UINT4 l, INT4 m)
{
    const int eps = (int)((l + (UINT4)m) & 1u);
    return std::pow(x, (double)(l + eps) / 2.0);
}

int eob::fluxHarmonicOfMode(COMPLEX16 *y, UINT4 l, INT4 m)
{
    const int eps = (int)((l + (UINT4)m) & 1u);
    return VekAbsScalarSphHarmThetaPiBy2(y, (int)l - eps, -m) == -1 ? -1 : 0;
}

EOB_EXPORT int VekSimIMRSpinEOBFluxCalculateNewtonianMultipole(COMPLEX16 *multipole, REAL8 x, REAL8 /*r*/,
                                                               REAL8 /*phi*/, UINT4 l, INT4 m,
                                                               const SpinEOBParams *params)
{
    if (!multipole || !params || !params->prefixes || !modeInTable(l, m))
        return -1;
    return eob::fluxNewtonianMultipoleOfPower(multipole, eob::fluxNewtonianPower(x, l, m), l, m, params);
}
