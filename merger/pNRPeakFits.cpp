// Numerical-relativity fits at merger: the (2,2) time offset between the
// attachment point and the orbital-frequency peak, and per mode the
// amplitude, its two time derivatives, the frequency and its derivative.
#include "pNRPeakFits.h"

#include "failValue.h"
#include "logMacros.h"

#include <cmath>

namespace {

// The switches below name every enumerator and have no default, so a compiler with switch warnings
// on can point out a fit that lacks a newly added mode.
enum class FitMode { Mode22, Mode21, Mode33, Mode44, Mode55, Unsupported };

// Matches the exact pair, with no symmetry in m: (2,-2) is Unsupported although (2,2) has fits.
FitMode fitMode(int l, int m)
{
    if (l == 2 && m == 2)
        return FitMode::Mode22;
    if (l == 2 && m == 1)
        return FitMode::Mode21;
    if (l == 3 && m == 3)
        return FitMode::Mode33;
    if (l == 4 && m == 4)
        return FitMode::Mode44;
    if (l == 5 && m == 5)
        return FitMode::Mode55;
    return FitMode::Unsupported;
}

// The mode of a fit, or the refusal message.
FitMode checkedFitMode(int l, int m)
{
    const FitMode mode = fitMode(l, m);
    // The message is only logged; the caller still receives Unsupported and must turn it into the
    // fail NaN itself, which the NQC solver tests for before it uses a target.
    if (mode == FitMode::Unsupported)
        LOG_CRIT("(%d,%d) mode. At present only fits for the (2,2), (2,1), (3,3), (4,4) and (5,5) mode are "
                 "available.",
                 l, m);
    return mode;
}

// The quadratic in eta with linear coefficient A1 that takes the value fTPL
// at eta = 0.001 (test-particle limit) and fEQ at eta = 1/4 (equal masses).
double CombineTPLEQMFits(double eta, double A1, double fEQ, double fTPL)
{
    const double eta2 = eta * eta;
    // The numbers come from the two conditions: 0.25^2 - 0.001^2 = 0.062499, whose inverse is
    // 16.000256, and 0.249 / 0.062499 = 3.984064. Check with fEQ = 1, A1 = fTPL = 0: at eta = 0.25
    // the result is 1.000016 - 0.000016 = 1, and at eta = 0.001 it is 0. Changing either anchor
    // point means deriving all six constants again.
    return (16.00025600409607 * fEQ - 3.984063745019967 * A1 - 16.0002560041612 * fTPL) * eta2 + A1 * eta +
           1.000016000256004 * fTPL - 0.00099601593625498 * A1 - 1.600025600409607e-05 * fEQ;
}

// Mass ratio and spin variables of the amplitude family: eta and delta
// first, then the heavier body first (chiA changes sign with the exchange).
struct AmplitudeVariables {
    // The spin variables are not interchangeable, since each fit was written for its own. chi
    // serves (2,2) and the second derivative of (4,4); chi21a and chi44a serve the amplitudes,
    // chi21b the two (2,1) derivatives and chi44b the first (4,4) derivative; chi33 serves both
    // (3,3) and (5,5). delta is |m1 - m2| / (m1 + m2), so it is never negative.
    double eta, delta, chi, chi21a, chi21b, chi33, chi44a, chi44b;
};

// Example: m1 = 1, m2 = 3, chiS = 0.1, chiA = 0.2 give eta = 0.1875 and delta = 0.5. The exchange
// makes chiA = -0.2, so chi = 0.1 - 0.5 * 0.2 / 0.625 = -0.06 and chi33 = 0.05 - 0.2 = -0.15.
// Passing the same bodies in the other order, with chiA = -0.2, gives the same record.
AmplitudeVariables amplitudeVariables(double m1, double m2, double chiS, double chiA)
{
    AmplitudeVariables v;
    v.eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
    // Nearly equal masses can round eta a few ulps above 1/4; the mass
    // difference is then 0, not the root of a negative number.
    const double dM2 = 1.0 - 4.0 * v.eta;
    v.delta = std::sqrt(dM2 > 0.0 ? dM2 : 0.0);
    // delta has lost the sign of m1 - m2, so chiA must be counted from the heavier body to match
    // it. chiS is symmetric and needs no change. Equal masses skip the exchange and keep chiA as
    // passed.
    if (m2 > m1) {
        const double mass = m1;
        m1 = m2;
        m2 = mass;
        chiA = -chiA;
    }
    const double eta = v.eta, delta = v.delta;
    // For eta up to 1/4 the divisor 1 - 2 eta is at least 1/2, and 1 - 1.3 eta below is at least
    // 0.675, so neither can vanish. With equal masses the chiA term drops out and chi = chiS.
    v.chi = chiS + ((m1 - m2) / (m1 + m2)) * chiA / (1.0 - 2.0 * eta);
    v.chi21a = chiS * delta / (1.0 - 1.3 * eta) + chiA;
    v.chi21b = chiS * delta / (1.0 - 2.0 * eta) + chiA;
    v.chi33 = chiS * delta + chiA;
    // The weight of chiS changes sign within the physical range, at eta = 1/5 here and at eta =
    // 1/7 in chi44b. At eta = 1/4 the weights are -0.25 and -0.75.
    v.chi44a = (1.0 - 5.0 * eta) * chiS + delta * chiA;
    v.chi44b = (1.0 - 7.0 * eta) * chiS + delta * chiA;
    return v;
}

// sum_{i=1..4} eta^i (c0 + c1 u + c2 u^2), row i-1 of the table.
double etaPowerSeries(const double (&c)[4][3], double eta, double u)
{
    double sum = 0.0, etaPower = 1.0;
    for (const auto &row : c) {
        // eta is multiplied in before the row is used, so the first row belongs to eta^1 and the
        // sum vanishes at eta = 0. etaChiPolynomial does this after the row and starts at eta^0,
        // so a table made for one function is wrong in the other.
        etaPower *= eta;
        sum += etaPower * (row[0] + row[1] * u + row[2] * u * u);
    }
    return sum;
}

// sum_{i,j} c_ij eta^i chi^j over a table of four powers of eta and chi.
double etaChiPolynomial(const double (&c)[4][4], double eta, double chi)
{
    double sum = 0.0, etaPower = 1.0;
    for (const auto &row : c) {
        // Horner form in chi; the columns run from chi^0 to chi^3.
        sum += etaPower * (row[0] + chi * (row[1] + chi * (row[2] + chi * row[3])));
        etaPower *= eta;
    }
    return sum;
}

// Rows are eta^1 to eta^4, columns u^0 to u^2, with u = chi44a. For eta = 1/4 and u = 0 the series
// gives 0.06616 - 0.03536 - 0.03908 + 0.03007 = 0.0218.
constexpr double kAmplitude44[4][3] = {
    {0.2646580063832686, 0.067584186955327, 0.02925102905737779},
    {-0.5658246076387973, -0.8667455348964268, 0.005234192027729502},
    {-2.5008294352355405, 6.880772754797872, -1.0234651570264885},
    {7.6974501716202735, -16.551524307203252, 0.0},
};

// Same layout as kAmplitude44, but fitted in chi44b rather than chi44a.
constexpr double kADot44[4][3] = {
    {0.004347588211099233, -0.0014612210699052148, -0.002428047910361957},
    {0.023320670701084355, -0.02240684127113227, 0.011427087840231389},
    {-0.46054477257132803, 0.433526632115367, 0.0},
    {1.2796262150829425, -1.2400051122897835, 0.0},
};

// Frequency fits of the higher modes: rows are powers of eta, columns powers
// of chi.
constexpr double kOmega21[4][4] = {
    {0.1743194440996283, 0.053508705425291826, 0.030228846150378793, 0.0},
    {0.1938944514123048, -0.18460213023455802, -0.11222178038468673, 0.0},
    {0.1670063050527942, 0.2187305149636044, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};
constexpr double kOmega33[4][4] = {
    {0.3973947703114506, 0.16419332207671075, 0.1635531186118689, 0.06140164491786984},
    {0.6995063984915486, -0.3626744855912085, -0.9775469868881651, 0.0},
    {-0.3455328417046369, 0.31952307610699876, 1.9334166149686984, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};
// The only one of the four frequency tables with an eta^3 term; the others fill that row with
// zeros to keep the common 4 x 4 shape.
constexpr double kOmega44[4][4] = {
    {0.5389359134370971, 0.16635177426821202, 0.2075386047689103, 0.15268115749910835},
    {0.7617423831337586, 0.009587856087825369, -1.302303785053009, -0.5562751887042064},
    {0.9675153069365782, -0.22059322127958586, 2.678097398558074, 0.0},
    {-4.895381222514275, 0.0, 0.0, 0.0},
};
constexpr double kOmega55[4][4] = {
    {0.6437545281817488, 0.22315530037902315, 0.2956893357624277, 0.17327819169083758},
    {-0.47017798518175785, -0.3929010618358481, -2.2653368626130654, -0.5512998466154311},
    {2.311483807604238, 0.8829339243493562, 5.817595866020152, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};

// The frequency-derivative tables share the layout of the frequency tables: the first row is the
// limit eta = 0, and its first entry the value there without spin.
constexpr double kOmegaDot21[4][4] = {
    {0.0070987396362959514, -0.0017751850002442097, -0.0035627260615894584, -0.0019020967877681962},
    {0.024816844694685373, 0.004244058872768811, 0.01471807973618255, 0.0},
    {-0.050428973182277494, -0.031996494883796855, 0.0, 0.0},
    {0.03442040062259341, 0.0, 0.0, 0.0},
};
constexpr double kOmegaDot33[4][4] = {
    {0.010337157192240338, 0.0, -0.0053067782526697764, -0.005087932726777773},
    {0.027735564986787684, 0.018864151181629343, 0.021754491131531044, 0.01785477515931398},
    {0.018084233854540898, -0.08204268775495138, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};
constexpr double kOmegaDot44[4][4] = {
    {0.013997911323773867, -0.0051178205260273574, -0.0073874256262988, 0.0},
    {0.0528489379269367, 0.01632304766334543, 0.02539072293029433, 0.0},
    {-0.06529992724396189, 0.05782894076431308, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0},
};
constexpr double kOmegaDot55[4][4] = {
    {0.01763430670755021, -0.00024925743340389135, -0.009240404217656968, -0.007907831334704586},
    {-0.1366002854361568, 0.0561378177186783, 0.16406275673019852, 0.07736232247880881},
    {0.9875890632901151, -0.31392112794887855, -0.5926145463423832, 0.0},
    {-1.6943356548192614, 0.0, 0.0, 0.0},
};

} // namespace

// The result is subtracted from the time of the frequency peak, so a positive value attaches the
// mode before the peak. Unlike the other fits this one takes the two separate spins and refuses no
// mode: every pair except (5,5) gets the same offset. For eta = 1/4 and chi = 0 the fit gives
// 2.505 + 11.471 + 0.818 - 11.188 = 3.606, and 13.606 for (5,5).
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakDeltaTv4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z,
                                                   const HyperParams *hp)
{
    // 1. eta and the effective spin, masses in the order passed.
    const double eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
    // No exchange of the bodies is needed here: swapping masses and spins together flips both
    // differences, and their product stays the same.
    const double chi = 0.5 * (chi1z + chi2z) + ((m1 - m2) / (m1 + m2)) * (0.5 * (chi1z - chi2z)) / (1.0 - 2.0 * eta);
    const double chi2 = chi * chi, chi3 = chi2 * chi;
    const double eta2 = eta * eta, eta3 = eta2 * eta;

    // 2. The fit.
    double deltaT = 2.50499 + 13.0064 * chi + 11.5435 * chi2 + eta * (45.8838 - 40.3183 * chi - 19.0538 * chi3) +
                    eta2 * (13.0879 + 0.192775 * chi3) - 716.044 * eta3;

    // 3. The host's override replaces it for every mode.
    if (hp && hp->useOverrides)
        deltaT = hp->Deltat22;

    // 4. (5,5) attaches 10 M earlier.
    if (l == 5 && m == 5)
        deltaT += 10.0;
    // The (5,5) shift is added after the override, so an override of 5 still becomes 15 for that
    // mode.
    return deltaT;
}

// The value is signed, because the odd-m fits can change sign with the spin variable; the NQC
// solver takes its magnitude. Every branch carries at least one factor eta, so the amplitude
// vanishes with the mass ratio.
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakAmplitudeV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA)
{
    const FitMode mode = checkedFitMode(l, m);
    if (mode == FitMode::Unsupported)
        return REAL8FailNaN();
    const AmplitudeVariables v = amplitudeVariables(m1, m2, chiS, chiA);
    const double eta = v.eta, eta2 = eta * eta, eta3 = eta2 * eta, delta = v.delta;

    switch (mode) {
    case FitMode::Mode22: {
        const double chi = v.chi, chi2 = chi * chi, chi3 = chi2 * chi;
        const double fTPL =
            1.4528573105413543 + 0.16613449160880395 * chi + 0.027355646661735258 * chi2 - 0.020072844926136438 * chi3;
        const double fEQ =
            1.577457498227 - 0.0076949474494639085 * chi + 0.02188705616693344 * chi2 + 0.023268366492696667 * chi3;
        const double A1 =
            -0.03442402416125921 - 1.218066264419839 * chi - 0.5683726304811634 * chi2 + 0.4011143761465342 * chi3;
        // The interpolated quantity is amplitude / eta, hence the factor in front. For eta = 1/4
        // and chi = 0 it returns 0.25 * 1.577457 = 0.3944.
        return eta * CombineTPLEQMFits(eta, A1, fEQ, fTPL);
    }
    case FitMode::Mode21: {
        // For equal masses delta = 0 and x = chiA, which leaves only the middle term. The mode
        // then vanishes if the two spins are also equal; (3,3) and (5,5) behave the same way.
        const double x = v.chi21a, x2 = x * x;
        return -(delta * eta * x * (0.016876911550777807 * x2 - 0.010195081244587765) +
                 eta * x * (0.29256703361640224 - 0.19710255145276584 * eta) +
                 delta * eta *
                     ((0.047004057952214004 - 0.09326128322462478 * eta) * x2 - 0.42817941710649793 +
                      0.11378918021042442 * eta - 0.7736772957051212 * eta2));
    }
    case FitMode::Mode33: {
        const double x = v.chi33, x2 = x * x;
        return delta * (eta * (0.5636580081367962 + 0.029812986680919126 * x2) -
                        eta2 * (0.054609013952480856 + 0.09688097244145283 * x2) + 2.3093699480319234 * eta3) +
               x * (0.10109183988848384 * eta - 0.4704095462146807 * eta2 + 1.0735457779890183 * eta3);
    }
    case FitMode::Mode44:
        return etaPowerSeries(kAmplitude44, eta, v.chi44a);
    case FitMode::Mode55: {
        const double x = v.chi33;
        return delta * (0.128621 * eta - 0.474201 * eta2 + 1.0833 * eta3) +
               x * (0.0322784 * eta - 0.134511 * eta2 + 0.0990202 * eta3);
    }
    case FitMode::Unsupported:
        break;
    }
    return REAL8FailNaN();
}

// The NQC solver uses this value with its sign, unlike the amplitude.
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakADotV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA)
{
    const FitMode mode = checkedFitMode(l, m);
    if (mode == FitMode::Unsupported)
        return REAL8FailNaN();
    const AmplitudeVariables v = amplitudeVariables(m1, m2, chiS, chiA);
    const double eta = v.eta, eta2 = eta * eta, delta = v.delta;

    switch (mode) {
    case FitMode::Mode22:
        // A zero target makes the corrected (2,2) amplitude stationary at its attachment time.
        return 0.0;
    case FitMode::Mode21: {
        const double x = v.chi21b;
        return 0.00801714459112299 * eta *
                   std::fabs(x - delta * (0.7875612917853588 + 1.161274164728927 * eta + 11.306060006923605 * eta2)) +
               delta * eta * (0.007147528020812309 - 0.035644027582499495 * eta) +
               delta * eta * x * (0.03054672006241107 * eta - 0.0087785131749995);
    }
    case FitMode::Mode33: {
        const double x = v.chi33;
        // The radicand is a quadratic form in x and delta whose discriminant stays negative for
        // eta from 0 to 1/4 (about -6.6 and -89.7 at the ends), so the root is real for any spins.
        return 0.0016309606446766923 * eta *
                   std::sqrt(x * x + (8.811660714437027 + 104.47752236009688 * eta) * delta * delta +
                             (49.68621807460999 * eta - 5.352043503655119) * delta * x) +
               (0.010076527264663805 * eta - 0.00309943555972098) * delta * eta * x * x;
    }
    case FitMode::Mode44:
        return etaPowerSeries(kADot44, eta, v.chi44b);
    case FitMode::Mode55: {
        const double x = v.chi33;
        return eta * (0.0002944221308683548 * std::fabs(delta * (37.11125499129578 - 157.79906814398277 * eta) + x) +
                      delta * (0.04678354680410954 * eta - 0.008389798844109389) +
                      delta * x * (0.004302712487297126 * eta - 0.0013605616383929452) +
                      delta * x * x * (0.0018590391891716925 * eta - 0.0011412109287400596));
    }
    case FitMode::Unsupported:
        break;
    }
    return REAL8FailNaN();
}

EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakADDotV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA)
{
    const FitMode mode = checkedFitMode(l, m);
    if (mode == FitMode::Unsupported)
        return REAL8FailNaN();
    const AmplitudeVariables v = amplitudeVariables(m1, m2, chiS, chiA);
    const double eta = v.eta, eta2 = eta * eta, eta3 = eta2 * eta, eta4 = eta3 * eta, delta = v.delta;

    switch (mode) {
    case FitMode::Mode22: {
        // Only the test-particle value is expanded about chi = 1, where it vanishes; the
        // equal-mass value and the slope use chi itself.
        const double chi = v.chi, y = chi - 1.0, y2 = y * y, y3 = y2 * y;
        const double fTPL = 0.002395610769995033 * y - 0.00019273850675004356 * y2 - 0.00029666193167435337 * y3;
        const double fEQ = 0.002223999138735809 * chi - 0.004126509071377509;
        const double A1 = 0.001030857482885267 * chi - 0.005776537350356959;
        return eta * CombineTPLEQMFits(eta, A1, fEQ, fTPL);
    }
    case FitMode::Mode21: {
        // The cubic spin term carries eta alone, not u, so at equal masses the result is -0.00034
        // eta |chiA|^3 rather than zero.
        const double x = v.chi21b, u = delta * eta;
        return 0.00037132201959950333 * u -
               std::fabs(0.00028398490492743 * u * x - u * (0.0003650874948532221 + 0.003054168419880019 * eta) +
                         u * x * x *
                             (0.022306229435339213 * eta2 - 0.000868047918883389 * eta - 0.0006306232037821514) +
                         0.0003402427901204342 * eta * x * x * x);
    }
    case FitMode::Mode33: {
        const double x = v.chi33;
        return (0.0009605689249339088 - 0.00019080678283595965 * eta) * delta * eta * x -
               0.00015623760412359145 * eta *
                   std::fabs(delta * (4.676662024170895 + 79.20189790272218 * eta - 1097.405480250759 * eta2 +
                                      6512.959044311574 * eta3 - 13263.36920919937 * eta4) +
                             x);
    }
    case FitMode::Mode44: {
        // This fit uses the effective spin chi, not chi44a or chi44b as the other two (4,4) fits
        // do.
        const double chi = v.chi;
        return eta * (0.0003215952388023551 * chi - 0.000301722928925693) +
               eta2 * (0.006283048344165004 + 0.0011598784110553046 * chi) -
               eta3 * (0.08143521096050622 + 0.013819464720298994 * chi) +
               eta4 * (0.22684871200570564 + 0.03275749240408555 * chi);
    }
    case FitMode::Mode55: {
        const double x = v.chi33;
        return eta * ((0.00013944293760663706 * eta - 5.824622885648688e-5) * x * x +
                      (0.00012727220842255978 + 0.0003211670856771251 * eta) * delta +
                      (0.000328855327605536 * eta - 6.621677859895541e-5) * delta * x);
    }
    case FitMode::Unsupported:
        break;
    }
    // Unsupported has already returned above, so this line only gives the function a value on
    // every path.
    return REAL8FailNaN();
}

// Takes eta and chi ready-made, so the caller must form chi with the same weighting as
// amplitudeVariables. The solver compares the result with the magnitude of the mode's frequency.
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakOmegaV4(INT4 l, INT4 m, REAL8 eta, REAL8 chi)
{
    switch (checkedFitMode(l, m)) {
    case FitMode::Mode22: {
        // Straight lines in eta from their test-particle values to their
        // equal-mass values.
        const double A = 7.629921628648589 + 4.0 * (7.629921628648589 - 25.81979479453255) * (eta - 0.25);
        const double B = 10.26207326082448 + 4.0 * (10.26207326082448 - 25.85037751197443) * (eta - 0.25);
        // B - A chi must stay positive for the logarithm. At chi = 1 it falls to about 0.03 for
        // eta = 0 and 2.63 for eta = 1/4, so larger spins can leave the domain. For eta = 1/4 and
        // chi = 0 the result is 0.5627 - 0.0871 * ln(10.262) = 0.360.
        return 0.5626787200433265 + (0.00174345193125868 * chi - 0.08706198756945482) * std::log(B - A * chi);
    }
    case FitMode::Mode21:
        return etaChiPolynomial(kOmega21, eta, chi);
    case FitMode::Mode33:
        return etaChiPolynomial(kOmega33, eta, chi);
    case FitMode::Mode44:
        return etaChiPolynomial(kOmega44, eta, chi);
    case FitMode::Mode55:
        return etaChiPolynomial(kOmega55, eta, chi);
    case FitMode::Unsupported:
        break;
    }
    return REAL8FailNaN();
}

EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakOmegaDotV4(INT4 l, INT4 m, REAL8 eta, REAL8 chi)
{
    switch (checkedFitMode(l, m)) {
    case FitMode::Mode22: {
        // The logarithm needs chi below about 1.174.
        const double fTPL = (0.0040867958978563915 + 0.0006333925136134493 * chi) *
                                std::log(68.47466578100956 - 58.301487557007206 * chi) -
                            0.011209791668428353;
        const double fEQ = 0.01128156666995859 + 0.0002869276768158971 * chi;
        const double A1 = 0.01574321112717377 + 0.02244178140869133 * chi;
        // No factor eta here, unlike the (2,2) amplitude: the frequency derivative stays finite in
        // the test-particle limit.
        return CombineTPLEQMFits(eta, A1, fEQ, fTPL);
    }
    case FitMode::Mode21:
        return etaChiPolynomial(kOmegaDot21, eta, chi);
    case FitMode::Mode33:
        return etaChiPolynomial(kOmegaDot33, eta, chi);
    case FitMode::Mode44:
        return etaChiPolynomial(kOmegaDot44, eta, chi);
    case FitMode::Mode55:
        return etaChiPolynomial(kOmegaDot55, eta, chi);
    case FitMode::Unsupported:
        break;
    }
    return REAL8FailNaN();
}
