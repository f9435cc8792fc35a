// Mass and spin of the remnant black hole: the Kerr ISCO geometry and the fit
// from the two bodies' masses and spin vectors.
#include "pBHRingdown.h"

#include "failValue.h"
#include "logMacros.h"
#include "pCoreFrames.h"
#include "pUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Coefficients k_ij (k00 ... k34) of the eta^(i+1) aeff^j terms of the
// orbital angular momentum in the final-spin fit.
constexpr double kFinalSpinFit[4][5] = {
    {-5.977230835551017, 3.39221, 4.48865, -5.77101, -13.0459},
    {35.1278, -72.9336, -86.0036, 93.7371, 200.975},
    {-146.822, 387.184, 447.009, -467.383, -884.339},
    {223.911, -648.502, -697.177, 753.738, 1166.89},
};

// 1/3 as the double the ISCO formula uses.
constexpr double kOneThird = 0.3333333333333333;
// 2/(3 sqrt 3).
constexpr double kAngMomFactor = 0.3849001794597505;

bool usable(double x) { return std::isfinite(x) && !IsREAL8FailNaN(x); }

// ISCO radius, energy and angular momentum for the spin a; false when one of
// them is the failure value or not finite.
bool iscoValues(double a, double *r, double *E, double *L)
{
    *r = VekSimRadiusKerrISCO(a);
    *E = usable(*r) ? VekSimEnergyKerrISCO(*r) : REAL8FailNaN();
    *L = usable(*r) ? VekSimAngMomKerrISCO(*r) : REAL8FailNaN();
    return usable(*r) && usable(*E) && usable(*L);
}

double norm3(const double v[3]) { return std::sqrt(inner_product3d(v, v)); }

} // namespace

EOB_EXPORT REAL8 VekSimRadiusKerrISCO(REAL8 a)
{
    if (1.0 - a * a < 0.0 || 1.0 + a < 0.0 || 1.0 - a < 0.0) {
        LOG_CRIT("Arguments of pow and sqrt functions should be nonnegative!");
        return REAL8FailNaN();
    }
    const double Z1 =
        1.0 + std::pow(1.0 - a * a, kOneThird) * (std::pow(1.0 + a, kOneThird) + std::pow(1.0 - a, kOneThird));
    const double Z2 = std::sqrt(3.0 * a * a + Z1 * Z1);
    const double D = (3.0 - Z1) * (3.0 + Z1 + 2.0 * Z2);
    if (D < 0.0) {
        LOG_CRIT("Arguments of pow and sqrt functions should be nonnegative!");
        return REAL8FailNaN();
    }
    const double s = a < 0.0 ? -1.0 : 1.0;
    return 3.0 + Z2 - s * std::sqrt(D);
}

EOB_EXPORT REAL8 VekSimEnergyKerrISCO(REAL8 rISCO)
{
    const double arg = 1.0 - 2.0 / (3.0 * rISCO);
    if (arg < 0.0) {
        LOG_CRIT("Arguments of pow and sqrt functions should be nonnegative!");
        return REAL8FailNaN();
    }
    return std::sqrt(arg);
}

EOB_EXPORT REAL8 VekSimAngMomKerrISCO(REAL8 rISCO)
{
    const double arg = 3.0 * rISCO - 2.0;
    if (arg < 0.0) {
        LOG_CRIT("Arguments of pow and sqrt functions should be nonnegative!");
        return REAL8FailNaN();
    }
    return kAngMomFactor * (1.0 + 2.0 * std::sqrt(arg));
}

EOB_EXPORT INT4 VekSimIMREOBFinalMassSpinPrec(REAL8 *finalMass, REAL8 *finalSpin, REAL8 m1, REAL8 m2,
                                             const REAL8 chi1[3], const REAL8 chi2[3])
{
    if (!finalMass || !finalSpin || !chi1 || !chi2) {
        LOG_CRIT("null pointer passed to the final mass and spin fit.");
        return -1;
    }

    // 1. Mass ratio q <= 1; cH, cL the aligned spins of the heavier and the
    // lighter body (body 1 counts as the heavier for equal masses).
    const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
    double q = m2 / m1, cH = chi1[2], cL = chi2[2];
    if (m2 > m1) {
        q = m1 / m2;
        cH = chi2[2];
        cL = chi1[2];
    }
    const double q2 = q * q, onePlusQ2 = (1.0 + q) * (1.0 + q);

    // 2. Mass from the ISCO energy at the mass-weighted aligned spin.
    const double aTilde = (cH + q2 * cL) / onePlusQ2;
    double rISCO, EISCO, LISCO;
    if (!iscoValues(aTilde, &rISCO, &EISCO, &LISCO)) {
        LOG_CRIT("final mass fit: no ISCO for the effective spin %g (spins %g, %g).", aTilde, cH, cL);
        return -1;
    }
    const double mass = 1.0 - (1.0 - EISCO) * eta -
                        16.0 * eta * eta *
                            (0.00258 - 0.0773 / (onePlusQ2 * aTilde / (1.0 + q2) - 1.6939) -
                             0.25 * (1.0 - EISCO));

    // 3. Magnitudes, tilts and the angle between the spins.
    double a1 = norm3(chi1), a2 = norm3(chi2);
    double theta1 = a1 > 1e-6 ? std::acos(std::clamp(chi1[2] / a1, -1.0, 1.0)) : 0.0;
    double theta2 = a2 > 1e-6 ? std::acos(std::clamp(chi2[2] / a2, -1.0, 1.0)) : 0.0;
    double theta12 = 0.0;
    if (a1 > 1e-4 && a2 > 1e-4) {
        double c = inner_product3d(chi1, chi2) / (a1 * a2);
        if (c > 1.0 && c <= 1.0001)
            c = 1.0;
        else if (c < -1.0 && c >= -1.0001)
            c = -1.0;
        theta12 = std::acos(c);
    }

    // 4. Tilt correction; 5. index 1 is the heavier body from here on.
    theta1 += 0.024 * std::sin(theta1);
    theta2 += 0.024 * std::sin(theta2);
    if (m2 > m1) {
        std::swap(a1, a2);
        std::swap(theta1, theta2);
    }

    // 6. Total and effective aligned spin.
    const double a1z = a1 * std::cos(theta1), a2z = a2 * std::cos(theta2);
    const double aTot = (a1z + q2 * a2z) / onePlusQ2;
    const double aEff = aTot + 0.474046 * eta * (a1z + a2z);

    // 7. Orbital angular momentum of the fit.
    if (!iscoValues(aEff, &rISCO, &EISCO, &LISCO)) {
        LOG_CRIT("final spin fit: no ISCO for the effective spin %g.", aEff);
        return -1;
    }
    double fit = 0.0, etaPower = eta;
    for (int i = 0; i < 4; ++i) {
        double aPower = 1.0;
        for (int j = 0; j < 5; ++j) {
            fit += kFinalSpinFit[i][j] * aPower * etaPower;
            aPower *= aEff;
        }
        etaPower *= eta;
    }
    const double ell = std::fabs(LISCO - 2.0 * aTot * (EISCO - 1.0) + fit);

    // 8. Squared spin of the remnant (times (1 + q)^4).
    double S = a1 * a1 + q2 * q2 * a2 * a2 + 2.0 * q2 * a1 * a2 * std::cos(theta12) +
               2.0 * q * ell * (a1z + q2 * a2z) + q2 * ell * ell;
    if (S < 0.0) {
        LOG_WARN("in the final spin fit, argument of sqrt was negative. Truncating the spin to 0.");
        S = 0.0;
    }

    // 9. Spin, kept below 1.
    double spin = std::sqrt(S) / onePlusQ2;
    if (spin > 1.0)
        spin = 0.999999;

    if (!std::isfinite(mass) || !std::isfinite(spin)) {
        LOG_CRIT("final mass and spin fit gave non-finite values (%g, %g) for m1 = %g, m2 = %g.", mass, spin, m1,
                 m2);
        return -1;
    }
    *finalMass = mass;
    *finalSpin = spin;
    return 0;
}

EOB_EXPORT INT4 SEOBGetFinalSpinMass(REAL8 *finalMass, REAL8 *finalSpin, const REAL8Vector *values,
                                    SpinEOBParams *params)
{
    if (!finalMass || !finalSpin || !values || !params || !params->hyperParams) {
        LOG_CRIT("null pointer passed to SEOBGetFinalSpinMass.");
        return -1;
    }
    REAL8Vector *chi1L = nullptr, *chi2L = nullptr;
    if (SEOBLFrameVectors(&chi1L, &chi2L, values, params->m1, params->m2, params->hyperParams->flagZframe) != 0) {
        LOG_CRIT("failure in SEOBLFrameVectors.");
        return -1;
    }
    const int status = VekSimIMREOBFinalMassSpinPrec(finalMass, finalSpin, params->m1, params->m2, chi1L->data,
                                                     chi2L->data);
    DestroyREAL8Vector(chi1L);
    DestroyREAL8Vector(chi2L);
    return status;
}

EOB_EXPORT INT4 SEOBSAGetFinalSpinMass(REAL8 *finalMass, REAL8 *finalSpin, SpinEOBParams *params)
{
    if (!params) {
        LOG_CRIT("null pointer passed to SEOBSAGetFinalSpinMass.");
        return -1;
    }
    const double chi1[3] = {0.0, 0.0, params->chi1z}, chi2[3] = {0.0, 0.0, params->chi2z};
    return VekSimIMREOBFinalMassSpinPrec(finalMass, finalSpin, params->m1, params->m2, chi1, chi2);
}
