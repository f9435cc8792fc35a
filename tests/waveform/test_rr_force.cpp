// Post-Newtonian radiation-reaction force: the leading pieces are the 2.5PN
// radiation reaction of the gauge alpha = -16/3, beta = -1, the tail stands
// to the leading order as 4 pi v^3 on circular orbits, the force is
// symmetric under exchange of the bodies and under time reversal of the
// radial motion, and null pointers are refused.
#include <gtest/gtest.h>

#include "myLog.h"
#include "waveform/pEnergyFluxRRForce.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <tuple>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr double pi = std::numbers::pi;

struct Records {
    RRForceCoeffs azimuthal, radial;
};

// The fields of the parameter record the coefficients read.
SpinEOBParams binary(double m1, double m2, double chi1, double chi2)
{
    SpinEOBParams p{};
    p.m1 = m1;
    p.m2 = m2;
    p.eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
    p.chi1z = chi1;
    p.chi2z = chi2;
    return p;
}

Records recordsFor(const SpinEOBParams &p)
{
    Records r;
    EXPECT_EQ(CalculateRRForceCoeffs(&r.azimuthal, &r.radial, &p), 0);
    return r;
}

bool sameBits(const RRForceCoeffs &a, const RRForceCoeffs &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

enum Piece { kLeading, kPn1, kTail, kPn2, kSpinOrbit, kSpinSpin };

// A copy of the record in which only one piece survives (the other
// prefactors set to 0).
RRForceCoeffs onlyPiece(RRForceCoeffs c, Piece keep)
{
    double *prefactors[] = {&c.nPre, &c.pn1Pre, &c.tailPre, &c.pn2Pre, &c.soPre, &c.ssPre};
    for (int k = 0; k < 6; ++k)
        if (k != keep)
            *prefactors[k] = 0.0;
    return c;
}

std::pair<double, double> force(const Records &c, double r, double rDot, double vSq, double pPhi)
{
    double fPhi = NAN, fR = NAN;
    EXPECT_EQ(CalculateRRForce(&c.azimuthal, &c.radial, &fPhi, &fR, r, rDot, vSq, pPhi), 0);
    return {fPhi, fR};
}

std::pair<double, double> pieceForce(const Records &c, Piece piece, double r, double rDot, double vSq, double pPhi)
{
    const Records only{onlyPiece(c.azimuthal, piece), onlyPiece(c.radial, piece)};
    return force(only, r, rDot, vSq, pPhi);
}

double relDiff(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

} // namespace

TEST(RadiationReactionForce, CoefficientsAtEqualMasses)
{
    const Records c = recordsFor(binary(1.0, 1.0, 0.0, 0.0));
    EXPECT_NEAR(c.azimuthal.nPre, 1.0 / 30.0, 1e-17);
    EXPECT_EQ(c.azimuthal.pn1_1, 1692.0);
    EXPECT_EQ(c.azimuthal.pn1_3, -585.0);
    EXPECT_NEAR(c.azimuthal.pn2_2, 23.0 / 3.0, 1e-14);
    EXPECT_NEAR(c.radial.nPre, -1.0 / 15.0, 1e-17);
    EXPECT_NEAR(c.azimuthal.tailPre, pi / 16.0, 1e-16);

    // The spin slots take the mass ratio of the masses, not params->eta.
    SpinEOBParams p = binary(1.0, 1.0, 0.5, 0.5);
    p.eta = 0.1;
    const Records q = recordsFor(p);
    EXPECT_NEAR(q.azimuthal.soPre, 2.0 / 15.0 / 16.0, 1e-17);
    EXPECT_NEAR(q.azimuthal.ssPre, 1.0 / 30.0 / 16.0, 1e-17);
    EXPECT_NEAR(q.azimuthal.nPre, 8.0 * 0.01 / 15.0, 1e-17);
}

// The leading pieces are -(8/5) eta^2 B (azimuthal) and -(8/5) eta^2 (B - A)
// (radial), A = 5 rdot^2 and B = -(10/3) v^2 + (22/3)/r + 13 rdot^2; the
// force divides them by r^3 and multiplies by pPhi, respectively rdot.
TEST(RadiationReactionForce, LeadingPiecesAreThoseOfIyerAndWill)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> m(1.0, 20.0), chi(-1.0, 1.0), r(3.0, 50.0), rdot(-0.4, 0.4),
        v2(0.01, 0.5);
    for (int k = 0; k < 50; ++k) {
        const SpinEOBParams p = binary(m(gen), m(gen), chi(gen), chi(gen));
        const Records c = recordsFor(p);
        const double rr = r(gen), rd = rdot(gen), vs = v2(gen), pPhi = std::sqrt(rr) * (0.5 + k / 50.0);
        const double A = 5.0 * rd * rd;
        const double B = -10.0 / 3.0 * vs + 22.0 / 3.0 / rr + 13.0 * rd * rd;
        const double eta2 = p.eta * p.eta;
        const auto [fPhi, fR] = pieceForce(c, kLeading, rr, rd, vs, pPhi);
        EXPECT_LT(relDiff(fPhi * rr * rr * rr / pPhi, -1.6 * eta2 * B), 1e-13) << k;
        EXPECT_LT(relDiff(fR * rr * rr * rr / rd, -1.6 * eta2 * (B - A)), 1e-13) << k;
    }
}

// Circular orbit (rdot = 0, v^2 = 1/r, pPhi = sqrt(r)): no radial force; the
// leading azimuthal part is -(32/5) eta^2 r^(-7/2), the tail part
// -(128/5) pi eta^2 r^(-5), their ratio 4 pi v^3. The same ratio holds
// between the radial tail and leading parts per unit rdot.
TEST(RadiationReactionForce, TailStandsToLeadingOrderAsFourPiVCubed)
{
    for (auto [m1, m2, chi1, chi2] : {std::tuple{1.0, 1.0, 0.0, 0.0}, {5.0, 1.0, 0.7, -0.4}, {30.0, 1.0, 0.0, 0.9}}) {
        const SpinEOBParams p = binary(m1, m2, chi1, chi2);
        const Records c = recordsFor(p);
        const double eta2 = p.eta * p.eta;
        for (double r : {6.0, 20.0, 100.0}) {
            const double v = 1.0 / std::sqrt(r), pPhi = std::sqrt(r);
            EXPECT_EQ(force(c, r, 0.0, 1.0 / r, pPhi).second, 0.0);
            const double leading = pieceForce(c, kLeading, r, 0.0, 1.0 / r, pPhi).first;
            const double tail = pieceForce(c, kTail, r, 0.0, 1.0 / r, pPhi).first;
            EXPECT_LT(relDiff(leading, -32.0 / 5.0 * eta2 * std::pow(r, -3.5)), 1e-14) << r;
            EXPECT_LT(relDiff(tail, -128.0 / 5.0 * pi * eta2 * std::pow(r, -5.0)), 1e-14) << r;
            EXPECT_LT(relDiff(tail / leading, 4.0 * pi * v * v * v), 1e-14) << r;

            const double rDot = 1e-9; // rdot^2 terms are 1e-18 of the others
            const double leadingR = pieceForce(c, kLeading, r, rDot, 1.0 / r, pPhi).second / rDot;
            const double tailR = pieceForce(c, kTail, r, rDot, 1.0 / r, pPhi).second / rDot;
            EXPECT_LT(relDiff(tailR / leadingR, 4.0 * pi * v * v * v), 1e-13) << r;
        }
    }
}

// Reversing the radial motion reverses the radial force and keeps the
// azimuthal one, bit for bit: rdot enters as rdot^2 but for the factor of
// the radial component.
TEST(RadiationReactionForce, RadialVelocityReversal)
{
    const Records c = recordsFor(binary(3.0, 1.0, 0.6, -0.8));
    for (auto [r, rDot, vSq, pPhi] : {std::tuple{8.0, 0.1, 0.15, 3.1}, {20.0, -0.03, 0.06, 4.4}, {4.0, 0.3, 0.4, 2.0}}) {
        const auto [phi1, r1] = force(c, r, rDot, vSq, pPhi);
        const auto [phi2, r2] = force(c, r, -rDot, vSq, pPhi);
        EXPECT_EQ(phi2, phi1);
        EXPECT_EQ(r2, -r1);
        EXPECT_NE(r1, 0.0);
    }
}

// Exchanging the bodies (masses and spins) leaves every coefficient unchanged
// bit for bit; with equal masses that is the exchange of the spins.
TEST(RadiationReactionForce, ExchangeOfTheBodiesKeepsEveryCoefficient)
{
    for (auto [m1, m2, chi1, chi2] : {std::tuple{3.0, 1.0, 0.6, -0.8}, {1.0, 1.0, 0.9, 0.1}, {1.0, 17.0, -0.2, 0.99},
                                      {2.5, 2.4, 0.0, -1.0}}) {
        const Records a = recordsFor(binary(m1, m2, chi1, chi2));
        const Records b = recordsFor(binary(m2, m1, chi2, chi1));
        EXPECT_TRUE(sameBits(a.azimuthal, b.azimuthal)) << m1 << " " << m2;
        EXPECT_TRUE(sameBits(a.radial, b.radial)) << m1 << " " << m2;
    }
    // With unequal masses the heavier body's spin weighs more.
    const Records a = recordsFor(binary(3.0, 1.0, 0.6, -0.8));
    const Records b = recordsFor(binary(3.0, 1.0, -0.8, 0.6));
    EXPECT_NE(a.azimuthal.so1, b.azimuthal.so1);
}

// The spin slots in the form of the coefficient tables, written per slot
// with delta = (m1 - m2)/M and the mass fractions X1, X2.
TEST(RadiationReactionForce, SpinSlotsOfTheTables)
{
    for (auto [m1, m2, c1, c2] : {std::tuple{3.0, 1.0, 0.6, -0.8}, {1.0, 1.0, 0.9, 0.1}, {1.0, 7.0, -0.3, 0.5}}) {
        const Records c = recordsFor(binary(m1, m2, c1, c2));
        const double M = m1 + m2, d = (m1 - m2) / M, X1 = m1 / M, X2 = m2 / M, e = m1 * m2 / (M * M);
        const double expected[] = {
            c1 * (22 * e - 9 * d - 9) + c2 * (22 * e + 9 * d - 9),
            5 * c1 * (16 * e + 3 + 3 * d) + 5 * c2 * (16 * e + 3 - 3 * d),
            c1 * (66 * e - 23 * d - 23) + c2 * (66 * e + 23 * d - 23),
            c1 * (179 + 179 * d - 146 * e) + c2 * (179 - 179 * d - 146 * e),
            6 * c1 * (9 + 9 * d - 22 * e) + 6 * c2 * (9 - 9 * d - 22 * e),
            c1 * c1 * (818 * e - 290 * d + 400 * e * d - 400 * e * e + 15 * 24 * X1 * X1 - 209) +
                c2 * c2 * (818 * e + 290 * d - 400 * e * d - 400 * e * e + 15 * 24 * X2 * X2 - 209) +
                2 * e * c1 * c2 * (378 - 400 * e),
            c1 * c1 * (361 + 361 * d - 1354 * e - 632 * e * d + 632 * e * e - 90 * 24 * X1 * X1) +
                c2 * c2 * (361 - 361 * d - 1354 * e + 632 * e * d + 632 * e * e - 90 * 24 * X2 * X2) +
                2 * e * c1 * c2 * (362 * e - 2250),
            c1 * c1 * (355 + 355 * d - 1414 * e - 704 * e * d + 704 * e * e - 49 * 24 * X1 * X1) +
                c2 * c2 * (355 - 355 * d - 1414 * e + 704 * e * d + 704 * e * e - 49 * 24 * X2 * X2) +
                2 * e * c1 * c2 * (704 * e - 1182),
        };
        const double got[] = {c.azimuthal.so1, c.azimuthal.so2, c.azimuthal.so3, c.azimuthal.so4,
                              c.azimuthal.so5, c.azimuthal.ss1, c.azimuthal.ss2, c.azimuthal.ss3};
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(got[k], expected[k], 1e-12 * (1.0 + std::fabs(expected[k]))) << k << " " << m1 / m2;
        EXPECT_NEAR(c.radial.so6, expected[3], 1e-12 * std::fabs(expected[3]));
        EXPECT_NEAR(c.radial.so7, expected[0], 1e-12 * (1.0 + std::fabs(expected[0])));
        EXPECT_NEAR(c.radial.so8, -expected[1], 1e-12 * std::fabs(expected[1]));
        EXPECT_NEAR(c.azimuthal.soPre, 2 * e * e / 15, 1e-17);
        EXPECT_NEAR(c.azimuthal.ssPre, e * e / 30, 1e-17);
    }
}

// Without spins the spin slots are 0 (their prefactors are kept), so the
// spin pieces vanish; the radial component never has spin-spin terms and the
// azimuthal one never so6 to so8.
TEST(RadiationReactionForce, SpinPiecesAndTheirPlaces)
{
    const Records c = recordsFor(binary(3.0, 1.0, 0.0, 0.0));
    EXPECT_GT(c.azimuthal.soPre, 0.0);
    EXPECT_GT(c.azimuthal.ssPre, 0.0);
    for (double s : {c.azimuthal.so1, c.azimuthal.so5, c.azimuthal.ss1, c.azimuthal.ss3, c.radial.so6, c.radial.so8})
        EXPECT_EQ(s, 0.0);
    const auto [fPhi, fR] = pieceForce(c, kSpinOrbit, 8.0, 0.1, 0.15, 3.1);
    EXPECT_EQ(fPhi, 0.0);
    EXPECT_EQ(fR, 0.0);

    const Records s = recordsFor(binary(3.0, 1.0, 0.6, -0.8));
    EXPECT_NE(s.azimuthal.so1, 0.0);
    EXPECT_NE(s.radial.so6, 0.0);
    EXPECT_EQ(s.radial.ssPre, 0.0);
    for (double v : {s.radial.ss1, s.radial.ss2, s.radial.ss3, s.azimuthal.so6, s.azimuthal.so7, s.azimuthal.so8,
                     s.radial.so1, s.radial.so5})
        EXPECT_EQ(v, 0.0);
    // The radial spin-orbit terms are the azimuthal so4, so1 and -so2.
    EXPECT_EQ(s.radial.so6, s.azimuthal.so4);
    EXPECT_EQ(s.radial.so7, s.azimuthal.so1);
    EXPECT_EQ(s.radial.so8, -s.azimuthal.so2);
}

TEST(RadiationReactionForce, NullPointersAreRefused)
{
    const uint64_t verbosity = g_ulPrintDebugLogFlag;
    LOG_SetPrintDebugLogFlag(1);
    const SpinEOBParams p = binary(3.0, 1.0, 0.6, -0.8);
    RRForceCoeffs a, b;
    std::memset(&a, 0x5a, sizeof a);
    std::memset(&b, 0x5a, sizeof b);
    const RRForceCoeffs sentinel = a;
    for (auto [az, rad, params] : {std::tuple{&a, &b, (const SpinEOBParams *)nullptr}, {nullptr, &b, &p},
                                   {&a, nullptr, &p}}) {
        CaptureStderr();
        EXPECT_EQ(CalculateRRForceCoeffs(az, rad, params), -1);
        EXPECT_NE(GetCapturedStderr().find("Core params is NULL"), std::string::npos);
    }
    EXPECT_TRUE(sameBits(a, sentinel));
    EXPECT_TRUE(sameBits(b, sentinel));

    CaptureStderr();
    EXPECT_EQ(CalculateRRForceSpinCoeffs(nullptr, &b, 1.0, 1.0, 0.1, 0.2), -1);
    EXPECT_EQ(CalculateRRForceSpinCoeffs(&a, nullptr, 1.0, 1.0, 0.1, 0.2), -1);
    const Records c = recordsFor(p);
    double fPhi = 7.0, fR = 8.0;
    EXPECT_EQ(CalculateRRForce(nullptr, &c.radial, &fPhi, &fR, 8.0, 0.1, 0.15, 3.1), -1);
    EXPECT_EQ(CalculateRRForce(&c.azimuthal, nullptr, &fPhi, &fR, 8.0, 0.1, 0.15, 3.1), -1);
    EXPECT_EQ(CalculateRRForce(&c.azimuthal, &c.radial, nullptr, &fR, 8.0, 0.1, 0.15, 3.1), -1);
    EXPECT_EQ(CalculateRRForce(&c.azimuthal, &c.radial, &fPhi, nullptr, 8.0, 0.1, 0.15, 3.1), -1);
    GetCapturedStderr();
    EXPECT_EQ(fPhi, 7.0);
    EXPECT_EQ(fR, 8.0);
    EXPECT_TRUE(sameBits(a, sentinel));
    EXPECT_TRUE(sameBits(b, sentinel));
    LOG_SetPrintDebugLogFlag(verbosity);
}
