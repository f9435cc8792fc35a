// Eccentric amplitude residual of the factorized modes.
//
// For the resummed modes (2,1), (2,2), (3,2), (3,3), (4,3), (4,4) the low-order
// part of rho_lm^l is replaced by a series N0 (1 + q1 u + ... + q4 u^4) in
// u = 1/sqrt(r), whose coefficients are polynomials in x = rdot sqrt(r) and
// y = r^(3/2) omega and which is resummed as N0 / (1 + d1 u + ... + d4 u^4)
// with the d_k the coefficients of the reciprocal series. The high-order part
// of rho_lm^l is added back with the factor (vPhi/u)^(l+p), p the parity of
// l + m. The other ("plain") modes keep rho_lm^l and gain an eccentric
// additive term only.
//
// Two generations share this code: V2, on the road of a run, and V3, which
// the V3 modes use and which leaves out the terms whose coefficients only
// the eccentric-precessing filler with orbital-frame spins writes.
#include "newFactorizedWaveformEcc.h"

#include "logMacros.h"

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

// Powers and monomials of one evaluation.
struct EccVariables {
    double v, v2, v3, v4, v5, v6, v7, v8;
    double eL;
    double u, u2, u3, u4;
    double x, x2, x3, x4, x5, x6;
    double y, y2, y3, y4, y5, y6;
    double vPhi, vh3;
};

// The slots that only the eccentric-precessing filler with orbital-frame
// spins writes. The V2 residual reads them; the V3 residual takes them as 0,
// so that it evaluates the same expressions without their terms.
struct OrbitalFrameSlots {
    double ecc21_4 = 0.0;
    double ecc33_24 = 0.0, ecc33_25 = 0.0, ecc33_26 = 0.0, ecc33_27 = 0.0;
};

OrbitalFrameSlots orbitalFrameSlots(const FacWaveformCoefficients *c)
{
    return {c->ecc21_4, c->ecc33_24, c->ecc33_25, c->ecc33_26, c->ecc33_27};
}

// What a mode contributes before the combination.
struct ModeSeries {
    double rhoLow = 1.0;
    double rhoHigh = 0.0;
    cplx N[5] = {};
    cplx F = 0.0;
};

// y^(-4/3), a factor of the (2,1), (3,2) and (4,3) series and of the (4,1)
// additive term; a real power only for y > 0.
double wFactor(const EccVariables &q)
{
    return std::pow(q.y, -4.0 / 3.0);
}

void mode21(const FacWaveformCoefficients *c, const OrbitalFrameSlots &o, const EccVariables &q, double w, double pw,
            ModeSeries &s)
{
    const double v = q.v, eL = q.eL;
    s.rhoLow = 1.0 + c->rho21v1 * v + c->rho21v2 * q.v2 + c->rho21v3 * q.v3;
    s.rhoHigh = q.v4 * (c->rho21v4 + c->rho21v5 * v + (c->rho21v6 + c->rho21v6l * eL) * q.v2 +
                        (c->rho21v7 + c->rho21v7l * eL) * q.v3 + (c->rho21v8 + c->rho21v8l * eL) * q.v4 +
                        (c->rho21v10 + c->rho21v10l * eL) * q.v6);
    s.N[0] = cplx(c->ecc21_0 * q.y * w, 0.0);
    s.N[2] = w * cplx(c->ecc21_2 * q.x2 * q.y + c->ecc21_5 * q.y3 + c->ecc21_6 * q.y,
                      c->ecc21_3 * q.x * q.y2 + o.ecc21_4 * q.x + c->ecc21_7 * q.y);
    s.F = c->ecc21_1 * w * q.u +
          w * q.u3 * cplx(c->ecc21_8 * q.x2 + c->ecc21_10 * q.y2 + c->ecc21_11, c->ecc21_9 * q.x * q.y + c->ecc21_12) +
          pw * q.v4 * (c->f21v4 + c->f21v5 * v + c->f21v6 * q.v2) + c->f21calE * std::pow(q.u, 12.0);
}

void mode22(const FacWaveformCoefficients *c, const EccVariables &q, ModeSeries &s)
{
    const double eL = q.eL;
    const double x = q.x, x2 = q.x2, x3 = q.x3, x4 = q.x4, x5 = q.x5, x6 = q.x6;
    const double y = q.y, y2 = q.y2, y3 = q.y3, y4 = q.y4, y5 = q.y5, y6 = q.y6;
    s.rhoLow = 1.0 + c->rho22v2 * q.v2 + c->rho22v3 * q.v3 + c->rho22v4 * q.v4;
    s.rhoHigh = c->rho22v5 * q.v5 + (c->rho22v6 + c->rho22v6l * eL) * q.v6 + c->rho22v7 * q.v7 +
                (c->rho22v8 + c->rho22v8l * eL) * q.v8 + (c->rho22v10 + c->rho22v10l * eL) * q.v8 * q.v2;
    s.N[0] = cplx(c->ecc22_0 + c->ecc22_1 * y2 + c->ecc22_2 * x2, c->ecc22_3 * x * y);
    s.N[2] = cplx(c->ecc22_4 + c->ecc22_6 * y2 + c->ecc22_7 * x2 + c->ecc22_9 * x4 + c->ecc22_11 * x2 * y2 +
                      c->ecc22_13 * y4,
                  c->ecc22_5 + c->ecc22_8 * x * y + c->ecc22_10 * x3 * y + c->ecc22_12 * x * y3);
    s.N[3] = cplx(c->ecc22_15 * y + c->ecc22_17 * x2 * y + c->ecc22_19 * y3,
                  c->ecc22_14 * x + c->ecc22_16 * x3 + c->ecc22_18 * x * y2);
    s.N[4] = cplx(c->ecc22_20 + c->ecc22_22 * x2 + c->ecc22_24 * x * y + c->ecc22_26 * y2 + c->ecc22_28 * x4 +
                      c->ecc22_30 * x2 * y2 + c->ecc22_32 * y4 + c->ecc22_33 * x6 + c->ecc22_35 * x4 * y2 +
                      c->ecc22_37 * x2 * y4 + c->ecc22_39 * y6,
                  c->ecc22_21 + c->ecc22_23 * x2 + c->ecc22_25 * x * y + c->ecc22_27 * y2 + c->ecc22_29 * x3 * y +
                      c->ecc22_31 * x * y3 + c->ecc22_34 * x5 * y + c->ecc22_36 * x3 * y3 + c->ecc22_38 * x * y5);
}

void mode32(const FacWaveformCoefficients *c, const EccVariables &q, double w, ModeSeries &s)
{
    const double v = q.v, eL = q.eL;
    const double x = q.x, x2 = q.x2, x3 = q.x3, y = q.y, y2 = q.y2, y3 = q.y3, y4 = q.y4;
    s.rhoLow = 1.0 + c->rho32v1 * v + c->rho32v2 * q.v2;
    s.rhoHigh = q.v3 * (c->rho32v3 + c->rho32v4 * v + c->rho32v5 * q.v2 + (c->rho32v6 + c->rho32v6l * eL) * q.v3 +
                        (c->rho32v8 + c->rho32v8l * eL) * q.v5);
    s.N[0] = w * cplx(c->ecc32_1 * y2, c->ecc32_0 * x * y);
    s.N[1] = w * cplx(c->ecc32_3 * y, c->ecc32_2 * x);
    s.N[2] = w * cplx(c->ecc32_5 * x2 * y2 + c->ecc32_8 * y4 + c->ecc32_9 * y2,
                      c->ecc32_4 * x3 * y + c->ecc32_6 * x * y3 + c->ecc32_7 * x * y);
}

void mode33(const FacWaveformCoefficients *c, const OrbitalFrameSlots &o, const EccVariables &q, double pw,
            ModeSeries &s)
{
    const double v = q.v, eL = q.eL;
    const double x = q.x, x2 = q.x2, x3 = q.x3, x4 = q.x4, x5 = q.x5;
    const double y = q.y, y2 = q.y2, y3 = q.y3, y4 = q.y4, y5 = q.y5;
    s.rhoLow = 1.0 + c->rho33v2 * q.v2 + c->rho33v3 * q.v3;
    s.rhoHigh = q.v4 * (c->rho33v4 + c->rho33v5 * v + (c->rho33v6 + c->rho33v6l * eL) * q.v2 + c->rho33v7 * q.v3 +
                        (c->rho33v8 + c->rho33v8l * eL) * q.v4 + (c->rho33v10 + c->rho33v10l * eL) * q.v6);
    s.N[0] = cplx(c->ecc33_1 * x2 * y + c->ecc33_4 * y3 + c->ecc33_5 * y,
                  c->ecc33_0 * x3 + c->ecc33_2 * x * y2 + c->ecc33_3 * x);
    // The last term is i (ecc33_14 + i ecc33_15) x.
    s.N[2] = cplx(c->ecc33_7 * x4 * y + c->ecc33_10 * x2 * y3 + c->ecc33_11 * x2 * y + c->ecc33_16 * y5 +
                      c->ecc33_17 * y3 + c->ecc33_18 * y,
                  c->ecc33_6 * x5 + c->ecc33_8 * x3 * y2 + c->ecc33_9 * x3 + c->ecc33_12 * x * y4 +
                      c->ecc33_13 * x * y2 + c->ecc33_19 * y) +
             cplx(-c->ecc33_15 * x, c->ecc33_14 * x);
    s.N[3] = cplx(c->ecc33_20 * x2 + c->ecc33_22 * y2 + c->ecc33_23 + o.ecc33_24 * x4 + o.ecc33_26 * x2 * y2,
                  c->ecc33_21 * x * y + o.ecc33_25 * x3 * y + o.ecc33_27 * x * y3);
    s.F = pw * cplx(q.v4 * (c->f33v4 + c->f33v5 * v + c->f33v6 * q.v2), c->f33vh6 * q.vh3 * q.vh3);
}

void mode43(const FacWaveformCoefficients *c, const EccVariables &q, double w, ModeSeries &s)
{
    const double eL = q.eL;
    const double x = q.x, x2 = q.x2, y = q.y, y2 = q.y2, y3 = q.y3;
    s.rhoLow = 1.0;
    s.rhoHigh = q.v2 * (c->rho43v2 + c->rho43v4 * q.v2 + c->rho43v5 * q.v3 + (c->rho43v6 + c->rho43v6l * eL) * q.v4);
    s.N[0] = w * cplx(c->ecc43_0 * x2 * y + c->ecc43_2 * y3 + c->ecc43_3 * y, c->ecc43_1 * x * y2);
    s.F = q.u * w * cplx(c->ecc43_4 * x2 + c->ecc43_6 * y2 + c->ecc43_7, c->ecc43_5 * x * y);
}

void mode44(const FacWaveformCoefficients *c, const EccVariables &q, ModeSeries &s)
{
    const double v = q.v, eL = q.eL;
    const double x = q.x, x2 = q.x2, x3 = q.x3, x4 = q.x4, x5 = q.x5, x6 = q.x6;
    const double y = q.y, y2 = q.y2, y3 = q.y3, y4 = q.y4, y5 = q.y5, y6 = q.y6;
    s.rhoLow = 1.0 + c->rho44v2 * q.v2;
    s.rhoHigh = q.v3 * (c->rho44v3 + c->rho44v4 * v + c->rho44v5 * q.v2 + (c->rho44v6 + c->rho44v6l * eL) * q.v3 +
                        (c->rho44v8 + c->rho44v8l * eL) * q.v5 + (c->rho44v10 + c->rho44v10l * eL) * q.v7);
    s.N[0] = cplx(c->ecc44_0 * x4 + c->ecc44_2 * x2 * y2 + c->ecc44_3 * x2 + c->ecc44_6 * y4 + c->ecc44_7 * y2 +
                      c->ecc44_8,
                  c->ecc44_1 * x3 * y + c->ecc44_4 * x * y3 + c->ecc44_5 * x * y);
    // The last term is i (ecc44_20 + i ecc44_21) x y.
    s.N[2] = cplx(c->ecc44_9 * x6 + c->ecc44_11 * x4 * y2 + c->ecc44_12 * x4 + c->ecc44_14 * x2 * y4 +
                      c->ecc44_15 * x2 * y2 + c->ecc44_16 * x2 + c->ecc44_22 * y6 + c->ecc44_23 * y4 +
                      c->ecc44_24 * y2 + c->ecc44_26,
                  c->ecc44_10 * x5 * y + c->ecc44_13 * x3 * y + c->ecc44_17 * x2 + c->ecc44_18 * x * y5 +
                      c->ecc44_19 * x * y3 + c->ecc44_25 * y2 + c->ecc44_27) +
             cplx(-c->ecc44_21 * x * y, c->ecc44_20 * x * y);
}

// rho of a plain mode, m = |m|; every supported pair that is not resummed has
// a row.
double plainRho(const FacWaveformCoefficients *c, const EccVariables &q, int l, int m)
{
    const double v = q.v, v2 = q.v2, eL = q.eL;
    switch (l * 10 + m) {
    case 31:
        return 1.0 + c->rho31v2 * v2 + c->rho31v3 * q.v3 +
               q.v4 * (c->rho31v4 + c->rho31v5 * v + (c->rho31v6 + c->rho31v6l * eL) * v2 + c->rho31v7 * q.v3 +
                       (c->rho31v8 + c->rho31v8l * eL) * q.v4);
    case 41:
        return 1.0 + v2 * (c->rho41v2 + c->rho41v4 * v2 + c->rho41v5 * q.v3 + (c->rho41v6 + c->rho41v6l * eL) * q.v4);
    case 42:
        return 1.0 + c->rho42v2 * v2 +
               q.v3 * (c->rho42v3 + c->rho42v4 * v + c->rho42v5 * v2 + (c->rho42v6 + c->rho42v6l * eL) * q.v3);
    case 51: return 1.0 + v2 * (c->rho51v2 + c->rho51v3 * v + c->rho51v4 * v2 + c->rho51v5 * q.v3);
    case 52: return 1.0 + v2 * (c->rho52v2 + c->rho52v3 * v + c->rho52v4 * v2);
    case 53: return 1.0 + v2 * (c->rho53v2 + c->rho53v3 * v + c->rho53v4 * v2 + c->rho53v5 * q.v3);
    case 54: return 1.0 + v2 * (c->rho54v2 + c->rho54v3 * v + c->rho54v4 * v2);
    case 55:
        return 1.0 + v2 * (c->rho55v2 + c->rho55v3 * v + c->rho55v4 * v2 + c->rho55v5 * q.v3 +
                           (c->rho55v6 + c->rho55v6l * eL) * q.v4 + (c->rho55v8 + c->rho55v8l * eL) * q.v6 +
                           (c->rho55v10 + c->rho55v10l * eL) * q.v8);
    case 61: return 1.0 + v2 * (c->rho61v2 + c->rho61v3 * v);
    case 62: return 1.0 + v2 * (c->rho62v2 + c->rho62v3 * v + c->rho62v4 * v2);
    case 63: return 1.0 + v2 * (c->rho63v2 + c->rho63v3 * v);
    case 64: return 1.0 + v2 * (c->rho64v2 + c->rho64v3 * v + c->rho64v4 * v2);
    case 65: return 1.0 + v2 * (c->rho65v2 + c->rho65v3 * v);
    case 66: return 1.0 + v2 * (c->rho66v2 + c->rho66v3 * v + c->rho66v4 * v2);
    case 71: return 1.0 + v2 * (c->rho71v2 + c->rho71v3 * v);
    case 72: return 1.0 + c->rho72v2 * v2;
    case 73: return 1.0 + v2 * (c->rho73v2 + c->rho73v3 * v);
    case 74: return 1.0 + c->rho74v2 * v2;
    case 75: return 1.0 + v2 * (c->rho75v2 + c->rho75v3 * v);
    case 76: return 1.0 + c->rho76v2 * v2;
    case 77: return 1.0 + v2 * (c->rho77v2 + c->rho77v3 * v);
    case 81: return 1.0 + c->rho81v2 * v2;
    case 82: return 1.0 + c->rho82v2 * v2;
    case 83: return 1.0 + c->rho83v2 * v2;
    case 84: return 1.0 + c->rho84v2 * v2;
    case 85: return 1.0 + c->rho85v2 * v2;
    case 86: return 1.0 + c->rho86v2 * v2;
    case 87: return 1.0 + c->rho87v2 * v2;
    case 88: return 1.0 + c->rho88v2 * v2;
    default: return 1.0;
    }
}

double powerByProducts(double base, int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= base;
    return p;
}

// E = N0 / (1 + d1 u + d2 u^2 + d3 u^3 + d4 u^4), the d_k being the
// coefficients of the reciprocal of 1 + q1 u + ... + q4 u^4, q_k = N_k/N0.
cplx resummedSeries(const ModeSeries &s, const EccVariables &q)
{
    const cplx N0 = s.N[0];
    const cplx q1 = s.N[1] / N0, q2 = s.N[2] / N0, q3 = s.N[3] / N0, q4 = s.N[4] / N0;
    const cplx q1s = q1 * q1;
    const cplx d1 = -q1;
    const cplx d2 = q1s - q2;
    const cplx d3 = 2.0 * q1 * q2 - q1s * q1 - q3;
    const cplx d4 = q1s * q1s - 3.0 * q1s * q2 + q2 * q2 + 2.0 * q1 * q3 - q4;
    return N0 / (1.0 + d1 * q.u + d2 * q.u2 + d3 * q.u3 + d4 * q.u4);
}

// The two generations of the residual: V2 reads the orbital-frame slots,
// V3 takes them as 0 and refuses a result that is not finite.
enum class Generation { V2, V3 };

// The residual of both generations; messages name the exported function
// `who` that was called.
int amplitudeResidual(const FacWaveformCoefficients *hCoeffs, double eta, int l, int m, double v, double vPhi,
                      double vh3, double eulerlog, double u, double rdot, double rOmega, COMPLEX16 *out,
                      Generation generation, const char *who)
{
    if (!hCoeffs || !out) {
        EOB_LOG_FROM(LOG_CRITICAL, who,
                     "Null coefficient record or output passed to the eccentric amplitude residual.");
        return -1;
    }
    if (l < 2 || l > 8 || m == 0 || m > l || m < -l) {
        EOB_LOG_FROM(LOG_CRITICAL, who, "Currently mode (%d, %d) is unsupported in new factorized waveform.", l, m);
        return -1;
    }
    const OrbitalFrameSlots frameSlots =
        generation == Generation::V2 ? orbitalFrameSlots(hCoeffs) : OrbitalFrameSlots{};
    const int absM = m < 0 ? -m : m;

    EccVariables q;
    q.v = v;
    q.v2 = v * v;
    q.v3 = q.v2 * v;
    q.v4 = q.v3 * v;
    q.v5 = q.v4 * v;
    q.v6 = q.v5 * v;
    q.v7 = q.v6 * v;
    q.v8 = q.v7 * v;
    q.eL = eulerlog;
    q.u = u;
    q.u2 = u * u;
    q.u3 = q.u2 * u;
    q.u4 = q.u3 * u;
    q.x = rdot / u;
    q.y = rOmega / u;
    q.x2 = q.x * q.x;
    q.x3 = q.x2 * q.x;
    q.x4 = q.x3 * q.x;
    q.x5 = q.x4 * q.x;
    q.x6 = q.x5 * q.x;
    q.y2 = q.y * q.y;
    q.y3 = q.y2 * q.y;
    q.y4 = q.y3 * q.y;
    q.y5 = q.y4 * q.y;
    q.y6 = q.y5 * q.y;
    q.vPhi = vPhi;
    q.vh3 = vh3;

    const bool oddM = (m & 1) == 1;
    const bool onlyAdditive = (eta == 0.25) && oddM;
    const int key = l * 10 + absM;

    // The modes whose terms carry w = y^(-4/3) need a positive y.
    const bool needsW = key == 21 || key == 32 || key == 43 || key == 41;
    if (needsW && q.y <= 0.0) {
        EOB_LOG_FROM(LOG_CRITICAL, who, "Mode (%d, %d) needs r^(3/2) omega > 0, got %.16e.", l, m, q.y);
        return -1;
    }
    const double w = needsW ? wFactor(q) : 0.0;

    const bool resummed = key == 21 || key == 22 || key == 32 || key == 33 || key == 43 || key == 44;
    cplx result;
    if (resummed) {
        const int p = (l + m) % 2;
        const double pw = std::pow(vPhi / u, (double)(l + p));
        ModeSeries s;
        switch (key) {
        case 21: mode21(hCoeffs, frameSlots, q, w, pw, s); break;
        case 22: mode22(hCoeffs, q, s); break;
        case 32: mode32(hCoeffs, q, w, s); break;
        case 33: mode33(hCoeffs, frameSlots, q, pw, s); break;
        case 43: mode43(hCoeffs, q, w, s); break;
        default: mode44(hCoeffs, q, s); break;
        }
        // Equal masses: the u^3 term of the (3,3) series survives in the
        // additive part, while the series itself is dropped.
        if (key == 33 && onlyAdditive) {
            s.F += s.N[3] * q.u3;
            s.N[3] = 0.0;
        }
        if (onlyAdditive) {
            result = s.F;
        } else {
            if (s.N[0] == cplx(0.0, 0.0)) {
                EOB_LOG_FROM(LOG_CRITICAL, who,
                             "The leading eccentric series of mode (%d, %d) vanishes: the resummed amplitude is "
                             "undefined.",
                             l, m);
                return -1;
            }
            const double rho = s.rhoLow + s.rhoHigh;
            const cplx E = resummedSeries(s, q);
            const cplx A = E + (powerByProducts(rho, l) - powerByProducts(s.rhoLow, l)) * pw;
            result = A + s.F;
        }
    } else {
        const double rho = plainRho(hCoeffs, q, l, absM);
        const FacWaveformCoefficients *c = hCoeffs;
        cplx F = 0.0;
        if (key == 31)
            F = q.u3 * cplx(c->ecc31_18 * q.x2 + c->ecc31_20 * q.y2 + c->ecc31_21, c->ecc31_19 * q.x * q.y);
        else if (key == 41)
            F = q.u * w * cplx(c->ecc41_4 * q.x2 + c->ecc41_6 * q.y2 + c->ecc41_7, c->ecc41_5 * q.x * q.y);
        else if (key == 55)
            F = q.v3 * (c->f55v3 + c->f55v4 * v);
        result = onlyAdditive ? F : powerByProducts(rho, l) + F;
    }

    if (generation == Generation::V3 && !(std::isfinite(result.real()) && std::isfinite(result.imag()))) {
        EOB_LOG_FROM(LOG_CRITICAL, who, "The eccentric amplitude residual of mode (%d, %d) is not finite.", l, m);
        return -1;
    }
    *out = COMPLEX16(result.real(), result.imag());
    return 0;
}

} // namespace

EOB_EXPORT int CalculateFacWaveformAmpResV2(const FacWaveformCoefficients *hCoeffs, REAL8 eta, INT4 l, INT4 m,
                                            REAL8 v, REAL8 vPhi, REAL8 vh3, REAL8 eulerlog, REAL8 u, REAL8 rdot,
                                            REAL8 rOmega, COMPLEX16 *out)
{
    return amplitudeResidual(hCoeffs, eta, l, m, v, vPhi, vh3, eulerlog, u, rdot, rOmega, out, Generation::V2,
                             __func__);
}

EOB_EXPORT int CalculateFacWaveformAmpResV3(const FacWaveformCoefficients *hCoeffs, REAL8 eta, INT4 l, INT4 m,
                                            REAL8 v, REAL8 vPhi, REAL8 vh3, REAL8 eulerlog, REAL8 u, REAL8 rdot,
                                            REAL8 rOmega, COMPLEX16 *out)
{
    return amplitudeResidual(hCoeffs, eta, l, m, v, vPhi, vh3, eulerlog, u, rdot, rOmega, out, Generation::V3,
                             __func__);
}
