// Circular coefficients of the factorized modes with l >= 4: the modes (4,4)
// to (8,1), written by both circular fillers after the l = 3 modes, in two
// steps: the constant part (fields that depend on eta, dM2 and the switches
// only) and the spin part (fields that depend on a, chiS or chiA, written over
// a record that already holds the constant part).
//
// a is already 0 here when the calibrated higher-mode terms are on. dM2 is
// the filler's 1 - 4 eta (after the spin-aligned filler's round-off
// replacement), used as such in the denominators dM2 + 3 eta^2. At equal
// masses (dM2 == 0) the odd-m amplitude terms are skipped; the odd-m phase
// terms are then written only when oddPhasesAtEqualMass is set (spin-aligned
// filler).
#include "facWaveformCoefficients.h"

// Run this step before the spin step on the same record. Pass the same dM2 and higherModes to
// both: rho44v6, for example, is written here only with higherModes on and in the spin step only
// with it off, so mixed flags can leave it unwritten.
void FillFacCoefficientsHighModesConstant(FacWaveformCoefficients *c, double eta, double dM2, bool higherModes,
                                          bool oddPhasesAtEqualMass);
// Needs dM nonzero whenever dM2 is nonzero: the branches are chosen by dM2, but several chiA terms
// divide by dM.
void FillFacCoefficientsHighModesSpin(FacWaveformCoefficients *c, double eta, double dM, double dM2, double a,
                                      double chiS, double chiA, bool higherModes);

// Fields skipped by a branch are not cleared; they keep whatever the record held on entry. A
// record reused for another binary can therefore carry old odd-m values into an equal-mass fill.
void FillFacCoefficientsHighModesConstant(FacWaveformCoefficients *c, double eta, double dM2, bool higherModes,
                                          bool oddPhasesAtEqualMass)
{
    const bool hm = higherModes;
    // This is an exact comparison, so a dM2 that is tiny but not zero counts as unequal masses and
    // takes the odd-m branches.
    const bool equalMass = (dM2 == 0.);
    const bool oddPhases = !equalMass || oddPhasesAtEqualMass;

    const double eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta;
    // For 0 <= eta <= 1/4 the denominators from here to oddDen stay positive. At eta = 1/4 they
    // are 1/2, 1/4, 1/16, 1/64, 1/16 and 3/16, so the equal-mass tests below do not guard these
    // divisions. Outside that range they can reach zero, as oneMinus3eta does at eta = 1/3.
    const double oneMinus2eta = 1. - 2. * eta;
    const double oneMinus3eta = 1. - 3. * eta;
    const double poly5 = 1. - 5. * eta + 5. * eta2;                  // l = 5, 6 even-m denominators
    const double poly7 = 1. - 7. * eta + 14. * eta2 - 7. * eta3;     // l = 7, 8 even-m denominators
    const double poly6 = 1. - 6. * eta + 10. * eta2 - 4. * eta3;     // l = 8 odd-m denominators
    // With dM2 = 1 - 4 eta this equals (1 - eta)(1 - 3 eta). For eta = 0.2 it is 0.2 + 0.12 =
    // 0.32, the same as 0.8 * 0.4.
    const double oddDen = dM2 + 3. * eta2;                           // l = 6, 7 odd-m denominators

    // Mode (4,4), slots 137-155.
    c->delta44vh3 = (112. + 219. * eta) / (120. * oneMinus3eta);
    c->delta44vh6 = 22.789920040586736;
    // The terms tied to the switch are set to 0 explicitly when it is off, so refilling a record
    // does not leave calibrated values from an earlier fill.
    c->delta44vh9 = hm ? 43.873721001082885 : 0.;
    c->rho44v2 = (-1614. + 5870. * eta - 2625. * eta2) / (1320. * oneMinus3eta);
    // Without the calibrated terms this coefficient also has an a^2 part, so the whole value is
    // left to the spin step.
    if (hm)
        c->rho44v6 = 15.108111214795123;
    c->rho44v6l = -12568. / 3465.;
    c->rho44v8 = hm ? -8.857121657199649 : 0.;
    c->rho44v8l = hm ? 845198. / 190575. : 0.;
    c->rho44v10 = hm ? -30.178568066723688 : 0.;
    c->rho44v10l = hm ? 5.851292159762053 : 0.;

    // Mode (4,3), slots 156-169.
    if (oddPhases) {
        c->delta43vh3 = (486. + 4961. * eta) / (810. * oneMinus2eta);
        c->delta43vh4 = 0.;
        c->delta43vh6 = 12.819330022830039;
    }
    // Narrower than the phase test above: at equal masses the phases may be written while these
    // amplitude terms are not. The spin step still writes f43v1 in that case.
    if (!equalMass) {
        c->rho43v1 = 0.;
        c->rho43v2 = (-222. + 547. * eta - 160. * eta2) / (176. * oneMinus2eta);
        c->rho43v6 = 8.519456157072423;
        c->rho43v6l = -1571. / 770.;
    }

    // Mode (4,2), slots 170-182.
    c->delta42vh3 = (7. + 42. * eta) / (15. * oneMinus3eta);
    c->delta42vh6 = 5.697480010146684;
    c->rho42v2 = (-1146. + 3530. * eta - 285. * eta2) / (1320. * oneMinus3eta);
    c->rho42v6l = -3142. / 3465.;

    // Mode (4,1), slots 183-196.
    if (oddPhases) {
        c->delta41vh3 = (2. + 507. * eta) / (10. * oneMinus2eta);
        c->delta41vh4 = 0.;
        c->delta41vh6 = 1.424370002536671;
    }
    if (!equalMass) {
        c->rho41v1 = 0.;
        c->rho41v2 = (-602. + 1385. * eta - 288. * eta2) / (528. * oneMinus2eta);
        c->rho41v6 = 0.6981550175535535;
        c->rho41v6l = -1571. / 6930.;
    }

    // Mode (5,5), slots 197-216.
    c->delta55vh3 = (96875. + 857528. * eta) / (131250. * oneMinus2eta);
    c->delta55vh6 = hm ? 28.30362612150245 : 0.;
    c->delta55vh9 = hm ? 54.54334723230765 : 0.;
    if (!equalMass) {
        c->rho55v2 = (-487. + 1298. * eta - 512. * eta2) / (390. * oneMinus2eta);
        c->rho55v6 = hm ? 15.939827047208668 : 0.;
        c->rho55v6l = hm ? -1546. / 429. : 0.;
        c->rho55v8 = hm ? -10.272578060123237 : 0.;
        c->rho55v8l = hm ? 376451. / 83655. : 0.;
        c->rho55v10 = hm ? -31.021682825273448 : 0.;
        c->rho55v10l = hm ? 5.675775968497862 : 0.;
        // With the switch on, the spin step computes both fields from chiS and chiA. With it off,
        // the spin step does not touch them, so these zeros are the final values.
        if (!hm) {
            c->f55v3 = 0.;
            c->f55v4 = 0.;
        }
        // The spin step does not write this field, so it is still 0 when both steps are done.
        c->f55v5c = 0.;
    }

    // Mode (5,4), slots 217-224.
    c->delta54vh3 = 8. / 15.;
    c->delta54vh4 = 0.;
    c->rho54v2 = (-17448. + 96019. * eta - 127610. * eta2 + 33320. * eta3) / (13650. * poly5);

    // Mode (5,3), slots 225-232.
    if (oddPhases)
        c->delta53vh3 = 31. / 70.;
    if (!equalMass)
        c->rho53v2 = (-375. + 850. * eta - 176. * eta2) / (390. * oneMinus2eta);

    // Mode (5,2), slots 233-240.
    c->delta52vh3 = 4. / 15.;
    c->delta52vh4 = 0.;
    c->rho52v2 = (-15828. + 84679. * eta - 104930. * eta2 + 21980. * eta3) / (13650. * poly5);

    // Mode (5,1), slots 241-248.
    if (oddPhases)
        c->delta51vh3 = 31. / 210.;
    if (!equalMass)
        c->rho51v2 = (-319. + 626. * eta - 8. * eta2) / (390. * oneMinus2eta);

    // Mode (6,6), slots 249-254.
    c->delta66vh3 = 43. / 70.;
    c->rho66v2 = (-106. + 602. * eta - 861. * eta2 + 273. * eta3) / (84. * poly5);

    // Mode (6,5), slots 255-258.
    if (oddPhases)
        c->delta65vh3 = 10. / 21.;
    // For eta = 0.2 the numerator is -185 + 167.6 - 36.4 + 1.76 = -52.04 and the denominator 144 *
    // 0.32 = 46.08, giving about -1.129.
    if (!equalMass)
        c->rho65v2 = (-185. + 838. * eta - 910. * eta2 + 220. * eta3) / (144. * oddDen);

    // Mode (6,4), slots 259-264.
    c->delta64vh3 = 43. / 105.;
    c->rho64v2 = (-86. + 462. * eta - 581. * eta2 + 133. * eta3) / (84. * poly5);

    // Mode (6,3), slots 265-268.
    if (oddPhases)
        c->delta63vh3 = 2. / 7.;
    if (!equalMass)
        c->rho63v2 = (-169. + 742. * eta - 750. * eta2 + 156. * eta3) / (144. * oddDen);

    // Mode (6,2), slots 269-274.
    c->delta62vh3 = 43. / 210.;
    c->rho62v2 = (-74. + 378. * eta - 413. * eta2 + 49. * eta3) / (84. * poly5);

    // Mode (6,1), slots 275-278.
    if (oddPhases)
        c->delta61vh3 = 2. / 21.;
    if (!equalMass)
        c->rho61v2 = (-161. + 694. * eta - 670. * eta2 + 124. * eta3) / (144. * oddDen);

    // Mode (7,7), slots 279-282.
    if (oddPhases)
        c->delta77vh3 = 19. / 36.;
    if (!equalMass)
        c->rho77v2 = (-906. + 4246. * eta - 4963. * eta2 + 1380. * eta3) / (714. * oddDen);

    // Mode (7,6), slot 283.
    c->rho76v2 = (-2144. + 16185. * eta - 37828. * eta2 + 29351. * eta3 - 6104. * eta4) / (1666. * poly7);

    // Mode (7,5), slots 284-287.
    if (oddPhases)
        c->delta75vh3 = 95. / 252.;
    if (!equalMass)
        c->rho75v2 = (-762. + 3382. * eta - 3523. * eta2 + 804. * eta3) / (714. * oddDen);

    // Mode (7,4), slot 288.
    c->rho74v2 = (-17756. + 131805. * eta - 298872. * eta2 + 217959. * eta3 - 41076. * eta4) / (14994. * poly7);

    // Mode (7,3), slots 289-292.
    if (oddPhases)
        c->delta73vh3 = 19. / 84.;
    if (!equalMass)
        c->rho73v2 = (-666. + 2806. * eta - 2563. * eta2 + 420. * eta3) / (714. * oddDen);

    // Mode (7,2), slot 293.
    c->rho72v2 = (-16832. + 123489. * eta - 273924. * eta2 + 190239. * eta3 - 32760. * eta4) / (14994. * poly7);

    // Mode (7,1), slots 294-297.
    if (oddPhases)
        c->delta71vh3 = 19. / 252.;
    if (!equalMass)
        c->rho71v2 = (-618. + 2518. * eta - 2083. * eta2 + 228. * eta3) / (714. * oddDen);

    // Modes (8,8) to (8,1), slots 298-305.
    c->rho88v2 = (-3482. + 26778. * eta - 64659. * eta2 + 53445. * eta3 - 12243. * eta4) / (2736. * poly7);
    // In the l = 8 group each test covers only the odd-m assignment that follows it; the even-m
    // lines in between run at any mass ratio.
    if (!equalMass)
        c->rho87v2 = (-23478. + 154099. * eta - 309498. * eta2 + 207550. * eta3 - 38920. * eta4) / (18240. * poly6);
    c->rho86v2 = (-1002. + 7498. * eta - 17269. * eta2 + 13055. * eta3 - 2653. * eta4) / (912. * poly7);
    if (!equalMass)
        c->rho85v2 = (-4350. + 28055. * eta - 54642. * eta2 + 34598. * eta3 - 6056. * eta4) / (3648. * poly6);
    c->rho84v2 = (-2666. + 19434. * eta - 42627. * eta2 + 28965. * eta3 - 4899. * eta4) / (2736. * poly7);
    if (!equalMass)
        c->rho83v2 = (-20598. + 131059. * eta - 249018. * eta2 + 149950. * eta3 - 24520. * eta4) / (18240. * poly6);
    c->rho82v2 = (-2462. + 17598. * eta - 37119. * eta2 + 22845. * eta3 - 3063. * eta4) / (2736. * poly7);
    if (!equalMass)
        c->rho81v2 = (-20022. + 126451. * eta - 236922. * eta2 + 138430. * eta3 - 21640. * eta4) / (18240. * poly6);
}

void FillFacCoefficientsHighModesSpin(FacWaveformCoefficients *c, double eta, double dM, double dM2, double a,
                                      double chiS, double chiA, bool higherModes)
{
    const bool hm = higherModes;
    // Must give the same answer as the test in the constant step, otherwise a mode gets only one
    // of its two parts.
    const bool equalMass = (dM2 == 0.);

    const double eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta;
    // With the calibrated terms on, a is 0, so the pure a, a2 and a3 terms below drop out.
    // Coefficients that must keep their spin dependence in that case are written with chiS and
    // chiA instead.
    const double a2 = a * a, a3 = a2 * a;
    const double chiS2 = chiS * chiS, chiA2 = chiA * chiA;
    const double oneMinus2eta = 1. - 2. * eta;
    const double oneMinus3eta = 1. - 3. * eta, oneMinus3eta2 = oneMinus3eta * oneMinus3eta;

    // Mode (4,4).
    c->rho44v3 = (-10. + 41. * eta - 42. * eta2) * chiS / (15. * oneMinus3eta) +
                 (-10. + 39. * eta) * dM * chiA / (15. * oneMinus3eta);
    {
        const double etaPart = (-511573572. + 2338945704. * eta - 313857376. * eta2 - 6733146000. * eta3 +
                                1252563795. * eta4) /
                               (317116800. * oneMinus3eta2);
        // The spin terms add up to 0.5 (chiS + dM chiA)^2, provided dM2 is the square of dM. For
        // chiS = 0.3, chiA = 0.2 and dM = 0.5 they are 0.045 + 0.03 + 0.005 = 0.08 = 0.5 * 0.4^2.
        // The form with a2 would give 0 here.
        if (hm)
            c->rho44v4 = 0.5 * chiS2 + dM * chiS * chiA + 0.5 * dM2 * chiA2 + etaPart;
        else
            c->rho44v4 = 0.5 * a2 + etaPart;
    }
    if (hm)
        c->rho44v5 = (-8280. + 66284. * eta - 176418. * eta2 + 128085. * eta3 + 88650. * eta4) * chiS /
                         (6600. * oneMinus3eta2) +
                     (-8280. + 42716. * eta - 57990. * eta2 + 8955. * eta3) * dM * chiA / (6600. * oneMinus3eta2);
    else
        c->rho44v5 = -69. / 55. * a;
    // The number repeats the one in the constant step, so change both together. With higherModes
    // on, the value from that step is kept.
    if (!hm)
        c->rho44v6 = 15.108111214795123 + 217. / 3960. * a2;

    // Mode (4,3).
    if (!equalMass) {
        c->rho43v4 = -6894273. / 7047040. + 3. / 8. * a2;
        c->rho43v5 = -12113. / 6160. * a;
        // Dividing by dM is possible only in this branch. The chiA term grows without bound as the
        // masses become equal, which is why the other branch stores a rescaled form.
        c->f43v1 = 5. / 2. * eta * chiS / oneMinus2eta - 5. / 2. * eta * chiA / (dM * oneMinus2eta);
    } else {
        // This is the unequal-mass expression multiplied by dM and taken at dM = 0. The chiS term
        // vanishes, and eta / (1 - 2 eta) = 1/2 at eta = 1/4 turns the factor -5/2 into -5/4. Code
        // that uses f43v1 must therefore not apply a further factor dM at equal masses.
        c->f43v1 = -5. / 4. * chiA;
    }

    // Mode (4,2).
    c->rho42v3 = (-10. + 59. * eta - 78. * eta2) * chiS / (15. * oneMinus3eta) +
                 (-10. + 21. * eta) * dM * chiA / (15. * oneMinus3eta);
    c->rho42v4 = 0.5 * a2 + (-114859044. + 295834536. * eta + 1204388696. * eta2 - 3047981160. * eta3 -
                             379526805. * eta4) /
                                (317116800. * oneMinus3eta2);
    c->rho42v5 = -7. / 110. * a;
    c->rho42v6 = 3.859807186119047 + 2323. / 3960. * a2;

    // Mode (4,1).
    if (!equalMass) {
        c->rho41v4 = -0.36778992787515513 + 3. / 8. * a2;
        // The only coefficient in this function with a cubic term in a.
        c->rho41v5 = -20033. / 55440. * a - 5. / 6. * a3;
        c->f41v1 = 5. / 2. * eta * chiS / oneMinus2eta - 5. / 2. * eta * chiA / (dM * oneMinus2eta);
    } else {
        // The same limit as for f43v1: the factor dM is already included and only chiA remains.
        c->f41v1 = -5. / 4. * chiA;
    }

    // Mode (5,5).
    if (!equalMass) {
        c->rho55v3 = -2. / 3. * a;
        c->rho55v4 = -3353747. / 2129400. + 0.5 * a2;
        c->rho55v5 = -241. / 195. * a;
        if (hm) {
            c->f55v3 = (-10. + 30. * eta - 30. * eta2) * chiS / (3. * oneMinus2eta) +
                       (-10. + 70. * eta - 110. * eta2) * chiA / (3. * dM * oneMinus2eta);
            // Since 5 - 30 eta + 40 eta^2 = 5 (1 - 2 eta)(1 - 4 eta), the three terms reduce to
            // 2.5 (chiS + dM chiA)^2 when dM^2 = 1 - 4 eta. With eta = 3/16, dM = 0.5, chiS = 0.3
            // and chiA = 0.2 the result is 0.4.
            c->f55v4 = (5. - 10. * eta) * chiS2 / (2. * oneMinus2eta) +
                       (5. - 30. * eta + 40. * eta2) * chiA2 / (2. * oneMinus2eta) +
                       (5. - 30. * eta + 40. * eta2) * chiS * chiA / (dM * oneMinus2eta);
        }
    } else if (hm) {
        // The chiA part of the unequal-mass form without its 1 / dM. At eta = 1/4 it is 0.625 /
        // 1.5 chiA, about 0.417 chiA. With higherModes off, neither step writes f55v3 or f55v4 at
        // equal masses.
        c->f55v3 = (-10. + 70. * eta - 110. * eta2) * chiA / (3. * oneMinus2eta);
        // The polynomial is 5 - 7.5 + 2.5 = 0 at eta = 1/4, so this is zero there up to round-off.
        c->f55v4 = (5. - 30. * eta + 40. * eta2) * chiS * chiA / oneMinus2eta;
    }

    // Mode (5,4).
    c->rho54v3 = -2. / 15. * a;
    c->rho54v4 = -1.0442142414362194 + 2. / 5. * a2;

    // Mode (5,3).
    if (!equalMass) {
        c->rho53v3 = -2. / 3. * a;
        c->rho53v4 = -410833. / 709800. + 0.5 * a2;
        c->rho53v5 = -103. / 325. * a;
    }

    // Mode (5,2).
    c->rho52v3 = -2. / 15. * a;
    c->rho52v4 = -0.4629337197600934 + 2. / 5. * a2;

    // Mode (5,1).
    if (!equalMass) {
        c->rho51v3 = -2. / 3. * a;
        c->rho51v4 = -31877. / 304200. + 0.5 * a2;
        c->rho51v5 = 139. / 975. * a;
    }

    // Modes (6,6) to (6,1).
    c->rho66v3 = -2. / 3. * a;
    c->rho66v4 = -1025435. / 659736. + 0.5 * a2;
    if (!equalMass)
        c->rho65v3 = -2. / 9. * a;
    c->rho64v3 = -2. / 3. * a;
    c->rho64v4 = -476887. / 659736. + 0.5 * a2;
    if (!equalMass)
        c->rho63v3 = -2. / 9. * a;
    c->rho62v3 = -2. / 3. * a;
    c->rho62v4 = -817991. / 3298680. + 0.5 * a2;
    if (!equalMass)
        c->rho61v3 = -2. / 9. * a;

    // Modes (7,7), (7,5), (7,3) and (7,1); the even-m modes of l = 7 and
    // all of l = 8 have no spin terms.
    if (!equalMass) {
        // The constant step writes only the v2 amplitude terms of these modes, so at equal masses
        // neither step sets their v3 fields.
        c->rho77v3 = -2. / 3. * a;
        c->rho75v3 = -2. / 3. * a;
        c->rho73v3 = -2. / 3. * a;
        c->rho71v3 = -2. / 3. * a;
    }
}
