// Post-Newtonian radiation-reaction force coefficients and the force they
// give.
#include "pEnergyFluxRRForce.h"

#include "logMacros.h"

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The six pieces of one component at u = 1/r, y = rdot^2, z = v^2.
struct Pieces {
    // Each piece is a bare prefactor times a polynomial. CalculateRRForce applies the powers of r
    // and the factors pPhi and rDot afterwards, and these differ from piece to piece, so the six
    // values must not be summed directly.
    double leading, pn1, pn2, tail, spinOrbit, spinSpin;
};

// One evaluator serves both components: a term that a component lacks has a zero coefficient in
// its record. Only squared velocities enter, so the sign of rDot reaches the force solely through
// the factors CalculateRRForce applies. r must be nonzero and c non-null; neither is tested here.
Pieces CalculateRRComponents(const RRForceCoeffs *c, double r, double rDotSq, double vSq)
{
    const double u = 1.0 / r, y = rDotSq, z = vSq;
    const double u2 = u * u, z2 = z * z, y2 = y * y;
    Pieces p;
    p.leading = c->nPre * (c->n1 * z + c->n2 * y + c->n3 * u);
    p.pn1 = c->pn1Pre * (c->pn1_1 * z * y + c->pn1_2 * z2 + c->pn1_3 * y2 + c->pn1_4 * y * u + c->pn1_5 * z * u +
                         c->pn1_6 * u2);
    p.pn2 = c->pn2Pre * (c->pn2_1 * z2 * z + c->pn2_2 * y2 * y + c->pn2_3 * u2 * u + c->pn2_4 * z2 * y +
                         c->pn2_5 * z2 * u + c->pn2_6 * z * y2 + c->pn2_7 * y2 * u + c->pn2_8 * z * u2 +
                         c->pn2_9 * y * u2 + c->pn2_10 * z * y * u);
    // The two records use different slots. The azimuthal one fills the cubic terms (tail1, 2, 5,
    // 7, 8), the radial one the quadratic terms (tail3, 4, 6, 9), because the radial piece is
    // later multiplied by pPhi and rDot.
    p.tail = c->tailPre * (c->tail1 * z2 * u + c->tail2 * z * u2 + c->tail3 * z * u + c->tail4 * y * u +
                           c->tail5 * z * y * u + c->tail6 * y2 + c->tail7 * y * u2 + c->tail8 * y2 * y +
                           c->tail9 * u2);
    p.spinOrbit = c->soPre * (c->so1 * z2 + c->so2 * y2 + c->so3 * y * u + c->so4 * z * u + c->so5 * z * y +
                              c->so6 * u + c->so7 * z + c->so8 * y);
    p.spinSpin = c->ssPre * (c->ss1 * z + c->ss2 * y + c->ss3 * u);
    return p;
}

// One body's share of the spin slots, with its mass fraction X and
// delta = X - X_other: every slot is the sum of the two shares, so that
// exchanging the bodies (delta -> -delta, X1 <-> X2, chi1 <-> chi2) leaves it
// unchanged.
struct BodyShare {
    // The so slots are linear in the body's own spin and the ss slots quadratic. The product chi1
    // chi2 belongs to neither share and is added by the caller.
    double so1, so2, so3, so4, so5, ss1, ss2, ss3;
};

BodyShare bodyShare(double chi, double delta, double X, double etaS)
{
    const double chi2 = chi * chi, etaS2 = etaS * etaS, X2 = X * X;
    BodyShare s;
    s.so1 = chi * (22.0 * etaS - 9.0 * delta - 9.0);
    s.so2 = 5.0 * chi * (16.0 * etaS + 3.0 + 3.0 * delta);
    s.so3 = chi * (66.0 * etaS - 23.0 * delta - 23.0);
    s.so4 = chi * (179.0 + 179.0 * delta - 146.0 * etaS);
    s.so5 = 6.0 * chi * (9.0 + 9.0 * delta - 22.0 * etaS);
    s.ss1 = chi2 * (818.0 * etaS - 290.0 * delta + 400.0 * etaS * delta - 400.0 * etaS2 + 360.0 * X2 - 209.0);
    s.ss2 = chi2 * (361.0 + 361.0 * delta - 1354.0 * etaS - 632.0 * etaS * delta + 632.0 * etaS2 - 2160.0 * X2);
    s.ss3 = chi2 * (355.0 + 355.0 * delta - 1414.0 * etaS - 704.0 * etaS * delta + 704.0 * etaS2 - 1176.0 * X2);
    return s;
}

} // namespace

// Writes the spin slots alone and leaves the others untouched, so a filled pair of records can be
// given new spins without a full refill. Masses enter only as ratios, so their unit is free, but
// their sum must be nonzero. chi1 belongs to m1, whichever body is heavier.
EOB_EXPORT int CalculateRRForceSpinCoeffs(RRForceCoeffs *azimuthal, RRForceCoeffs *radial, REAL8 m1, REAL8 m2,
                                          REAL8 chi1, REAL8 chi2)
{
    // Tested before the first write, so a failed call changes neither record.
    if (!azimuthal || !radial) {
        LOG_CRIT("Null force-coefficient record.");
        return -1;
    }
    const double M = m1 + m2;
    const double X1 = m1 / M, X2 = m2 / M;
    const double etaS = m1 * m2 / (M * M);
    const double delta = (m1 - m2) / M;
    const BodyShare b1 = bodyShare(chi1, delta, X1, etaS);
    // The sign of delta flips because it is measured from the second body's side.
    const BodyShare b2 = bodyShare(chi2, -delta, X2, etaS);
    const double chi12 = chi1 * chi2;

    azimuthal->soPre = 2.0 * etaS * etaS / 15.0;
    azimuthal->so1 = b1.so1 + b2.so1;
    azimuthal->so2 = b1.so2 + b2.so2;
    azimuthal->so3 = b1.so3 + b2.so3;
    azimuthal->so4 = b1.so4 + b2.so4;
    azimuthal->so5 = b1.so5 + b2.so5;
    // Zeroed explicitly, since this function may receive records that were not cleared first.
    azimuthal->so6 = 0.0;
    azimuthal->so7 = 0.0;
    azimuthal->so8 = 0.0;
    azimuthal->ssPre = etaS * etaS / 30.0;
    // The cross term is symmetric in the bodies and so is added once. For equal masses and unit
    // spins each share gives 60.5 and this term 0.5 (378 - 100) = 139, so ss1 is 260.
    azimuthal->ss1 = b1.ss1 + b2.ss1 + 2.0 * etaS * chi12 * (378.0 - 400.0 * etaS);
    azimuthal->ss2 = b1.ss2 + b2.ss2 + 2.0 * etaS * chi12 * (362.0 * etaS - 2250.0);
    azimuthal->ss3 = b1.ss3 + b2.ss3 + 2.0 * etaS * chi12 * (704.0 * etaS - 1182.0);

    // The radial component has the azimuthal so4, so1 and -so2 in the places
    // of u, z and y, and no spin-spin piece.
    radial->soPre = 2.0 * etaS * etaS / 15.0;
    radial->so1 = 0.0;
    radial->so2 = 0.0;
    radial->so3 = 0.0;
    radial->so4 = 0.0;
    radial->so5 = 0.0;
    // These terms are one degree lower than the azimuthal ones because the radial force multiplies
    // them by rDot pPhi.
    radial->so6 = b1.so4 + b2.so4;
    radial->so7 = b1.so1 + b2.so1;
    radial->so8 = -b1.so2 - b2.so2;
    radial->ssPre = 0.0;
    radial->ss1 = 0.0;
    radial->ss2 = 0.0;
    radial->ss3 = 0.0;
    return 0;
}

// The two records must be distinct objects, as both are filled side by side. The nonspinning slots
// take eta from params while the spin slots derive it from m1 and m2, so params must hold
// consistent values.
EOB_EXPORT int CalculateRRForceCoeffs(RRForceCoeffs *azimuthal, RRForceCoeffs *radial, const SpinEOBParams *params)
{
    if (!params || !radial || !azimuthal) {
        LOG_CRIT("Core params is NULL");
        return -1;
    }
    *azimuthal = RRForceCoeffs{};
    *radial = RRForceCoeffs{};
    const double eta = params->eta, eta2 = eta * eta;

    RRForceCoeffs &a = *azimuthal, &r = *radial;
    // With y = 0 both leading pieces agree: 8 (10 z - 22 u) / 15 equals -16 (-5 z + 11 u) / 15. On
    // a circular orbit, z = u, each is -32/5 eta^2 u.
    a.nPre = 8.0 * eta2 / 15.0;
    a.n1 = 10.0;
    a.n2 = -39.0;
    a.n3 = -22.0;
    r.nPre = -16.0 * eta2 / 15.0;
    r.n1 = -5.0;
    r.n2 = 12.0;
    r.n3 = 11.0;

    // Coefficients of terms without y are assigned to both records together, here and in the pn2
    // block, so these pieces coincide when rDot is zero. Changing one side alone would break that.
    a.pn1Pre = r.pn1Pre = eta2 / 105.0;
    a.pn1_1 = 18.0 * (4.0 * eta + 93.0);
    r.pn1_1 = -198.0 * (6.0 * eta - 13.0);
    a.pn1_2 = r.pn1_2 = -6.0 * (4.0 * eta + 93.0);
    a.pn1_3 = r.pn1_3 = 180.0 * (7.0 * eta - 5.0);
    a.pn1_4 = 19198.0 + 9780.0 * eta;
    r.pn1_4 = 4.0 * (691.0 * eta + 3958.0);
    a.pn1_5 = r.pn1_5 = -(3833.0 + 484.0 * eta);
    a.pn1_6 = r.pn1_6 = 6213.0 + 1684.0 * eta;

    // Tail slots not assigned below stay zero from the clearing above. At y = 0 the azimuthal tail
    // is z times the radial one, since tail1 matches the radial tail3 and tail2 the radial tail9.
    a.tailPre = r.tailPre = pi * eta2;
    a.tail1 = 334.0 / 15.0;
    a.tail2 = -718.0 / 15.0;
    a.tail5 = -334.0 / 5.0;
    a.tail7 = -308.0 / 15.0;
    a.tail8 = 49.0 / 225.0;
    r.tail3 = 334.0 / 15.0;
    r.tail4 = -7034.0 / 45.0;
    r.tail6 = -1.0 / 18.0;
    r.tail9 = -718.0 / 15.0;

    a.pn2Pre = r.pn2Pre = eta2;
    a.pn2_1 = r.pn2_1 = 109609.0 * eta / 630.0 + 5276.0 * eta2 / 315.0 - 9175.0 / 378.0;
    a.pn2_2 = r.pn2_2 = 52.0 / 3.0 - 152.0 * eta2 / 9.0 - 310.0 * eta / 9.0;
    a.pn2_3 = r.pn2_3 = 9728.0 * eta / 315.0 + 8.0 * eta2 / 15.0 - 190244.0 / 2835.0;
    a.pn2_4 = 9175.0 / 126.0 - 5276.0 * eta2 / 105.0 - 109609.0 * eta / 210.0;
    r.pn2_4 = 9713.0 / 126.0 - 2129.0 * eta2 / 45.0 - 350537.0 * eta / 630.0;
    a.pn2_5 = r.pn2_5 = 1519.0 / 54.0 - 9964.0 * eta2 / 315.0 - 100847.0 * eta / 630.0;
    a.pn2_6 = 2171.0 * eta / 63.0 - 185.0 * eta2 / 63.0 - 269.0 / 63.0;
    r.pn2_6 = 1447.0 * eta / 21.0 + 293.0 * eta2 / 21.0 - 1361.0 / 63.0;
    a.pn2_7 = 344.0 * eta / 35.0 + 4112.0 / 35.0 - 278.0 * eta2 / 45.0;
    r.pn2_7 = 28648.0 * eta / 315.0 + 41612.0 / 315.0 - 1894.0 * eta2 / 45.0;
    a.pn2_8 = r.pn2_8 = 3355.0 / 21.0 + 3512.0 * eta2 / 315.0 - 4234.0 * eta / 45.0;
    a.pn2_9 = -1604.0 * eta2 / 315.0 - 2054.0 * eta / 7.0 - 8803.0 / 21.0;
    r.pn2_9 = 34528.0 * eta2 / 945.0 - 481624.0 * eta / 945.0 - 18761.0 / 45.0;
    a.pn2_10 = 104296.0 / 945.0 - 15121.0 * eta2 / 105.0 - 254732.0 * eta / 315.0;
    r.pn2_10 = 26459.0 / 945.0 - 1745.0 * eta2 / 63.0 - 449227.0 * eta / 315.0;

    // Runs last, after the clearing, which would otherwise erase the spin slots; its status
    // becomes the result.
    return CalculateRRForceSpinCoeffs(azimuthal, radial, params->m1, params->m2, params->chi1z, params->chi2z);
}

// Both records must already be filled, and r must be nonzero. The return value reports only null
// pointers, in which case neither output is written.
EOB_EXPORT int CalculateRRForce(const RRForceCoeffs *azimuthal, const RRForceCoeffs *radial, REAL8 *forcePhi,
                                REAL8 *forceR, REAL8 r, REAL8 rDot, REAL8 vSq, REAL8 pPhi)
{
    if (!azimuthal || !radial || !forcePhi || !forceR) {
        LOG_CRIT("Null force-coefficient record or output.");
        return -1;
    }
    const double rDotSq = rDot * rDot;
    const double r2 = r * r, r3 = r2 * r, r4 = r3 * r, r5 = r4 * r;

    // The pieces are written for a prograde orbit, pPhi > 0: in the
    // azimuthal component the tail and spin-orbit pieces do not carry pPhi,
    // in the radial one the leading, post-Newtonian and spin-spin pieces do
    // not, so their relative signs hold only for positive pPhi.
    const Pieces a = CalculateRRComponents(azimuthal, r, rDotSq, vSq);
    // Shared by the leading, pn1 and pn2 pieces; the other three have their own scalings.
    const double sPhi = pPhi / r3;
    *forcePhi = a.spinSpin * (pPhi / r5) +
                ((((a.leading * sPhi + a.pn1 * sPhi) + a.tail / r2) + a.pn2 * sPhi) + a.spinOrbit / r5);

    const Pieces b = CalculateRRComponents(radial, r, rDotSq, vSq);
    // Every radial term carries one factor rDot, so the radial force vanishes when rDot is zero
    // and changes sign with it, while the azimuthal force depends on rDot only through its square.
    const double sR = rDot / r3;
    *forceR = b.spinSpin * (rDot / r5) +
              ((((b.leading * sR + b.pn1 * sR) + b.tail * (rDot * pPhi / r4)) + b.pn2 * sR) +
               b.spinOrbit * (rDot * pPhi / r5));
    return 0;
}
