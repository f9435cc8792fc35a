// Conservative Hamilton equations and orbital frequency of the precessing
// model: the aligned-spin and Newtonian limits, invariance under rotations of
// the whole state, Hamilton's equations against direct differences and
// circular-orbit kinematics, the refresh of the parameter record, and the
// failure paths.
#include <gtest/gtest.h>

#include "hamiltonian/hamTestSupport.h"
#include "waveform/pHamiltonianOmegaPrec.h"
#include "myLog.h"
#include "waveform/facWaveformCoefficients.h"
#include "waveform/pFactorizedWaveform.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace hamtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using State = std::array<double, 14>;
using Mat3 = std::array<Vec3, 3>;

// A record as a run holds it, with its factorized-waveform coefficients.
Params omegaBinary(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2)
{
    Params p = binary(m1, m2, chi1, chi2);
    p->hCoeffs = static_cast<FacWaveformCoefficients *>(MYCALLOC(1, sizeof(FacWaveformCoefficients)));
    return p;
}

// The precessing state of position x, tortoise momentum p and the
// dimensionless spins chi1, chi2 of the record's bodies (spins in M^2).
State stateOf(const SpinEOBParams *p, const Vec3 &x, const Vec3 &pT, const Vec3 &chi1, const Vec3 &chi2)
{
    const double M = p->m1 + p->m2;
    const double w1 = (p->m1 / M) * (p->m1 / M), w2 = (p->m2 / M) * (p->m2 / M);
    State s{};
    for (int i = 0; i < 3; ++i) {
        s[i] = x[i];
        s[3 + i] = pT[i];
        s[6 + i] = chi1[i] * w1;
        s[9 + i] = chi2[i] * w2;
    }
    s[12] = 0.3;
    s[13] = -0.7;
    return s;
}

Vec3 part(const State &s, int first)
{
    return {s[first], s[first + 1], s[first + 2]};
}

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 unit(const Vec3 &v)
{
    const double n = std::sqrt(dot(v, v));
    return {v[0] / n, v[1] / n, v[2] / n};
}

Vec3 turn(const Mat3 &R, const Vec3 &v)
{
    return {dot(R[0], v), dot(R[1], v), dot(R[2], v)};
}

Mat3 product(const Mat3 &A, const Mat3 &B)
{
    Mat3 C{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    return C;
}

// Right-handed rotation by angle about the unit axis k (Rodrigues).
Mat3 rotationAbout(const Vec3 &k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return Mat3{Vec3{c + t * k[0] * k[0], t * k[0] * k[1] - s * k[2], t * k[0] * k[2] + s * k[1]},
                Vec3{t * k[1] * k[0] + s * k[2], c + t * k[1] * k[1], t * k[1] * k[2] - s * k[0]},
                Vec3{t * k[2] * k[0] - s * k[1], t * k[2] * k[1] + s * k[0], c + t * k[2] * k[2]}};
}

// A rotation carrying the unit vector from onto the unit vector to.
Mat3 rotationOnto(const Vec3 &from, const Vec3 &to)
{
    const Vec3 axis = cross(from, to);
    const double s = std::sqrt(dot(axis, axis));
    return rotationAbout(unit(axis), std::atan2(s, dot(from, to)));
}

// Position, momentum and both spins turned together.
State rotated(const Mat3 &R, const State &s)
{
    State out = s;
    for (int first : {0, 3, 6, 9}) {
        const Vec3 v = turn(R, part(s, first));
        for (int i = 0; i < 3; ++i)
            out[first + i] = v[i];
    }
    return out;
}

// The velocity dx/dt of the conservative equations.
Vec3 velocity(SpinEOBParams *p, const State &s)
{
    double d[14] = {0.0};
    EXPECT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d, p), 0);
    return {d[0], d[1], d[2]};
}

// Fourth-order central difference with the step h.
template <class F>
double derivative(F f, double h)
{
    return (8.0 * (f(h) - f(-h)) - (f(2.0 * h) - f(-2.0 * h))) / (12.0 * h);
}

// Tortoise factor of the record's potentials at separation r.
double tortoiseFactor(const SpinEOBParams *p, double r, double a)
{
    const double dT = VekSimIMRSpinPrecEOBHamiltonianDeltaT(p->hamCoeffs, r, p->eta, a);
    const double dR = VekSimIMRSpinPrecEOBHamiltonianDeltaR(p->hamCoeffs, r, p->eta, a);
    return std::sqrt(dT * dR) / (r * r + a * a);
}

// Angular momentum of the circular orbit of radius r in the x-y plane of
// an aligned binary: the root of dH/dr at fixed p_phi, by bisection.
double circularAngularMomentum(const SpinEOBParams *p, double r)
{
    const Vec3 S1 = spin1(p), S2 = spin2(p);
    auto dHdr = [&](double pphi) {
        return derivative(
            [&](double dr) {
                return precessingH(p, {r + dr, 0, 0}, {0, pphi / (r + dr), 0}, S1, S2, 1, p->hamCoeffs) / p->eta;
            },
            1e-3);
    };
    double lo = 0.8 * std::sqrt(r), hi = 2.0 * std::sqrt(r);
    EXPECT_GT(dHdr(lo), 0.0);
    EXPECT_LT(dHdr(hi), 0.0);
    for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        (dHdr(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

class OmegaFailures : public testing::Test {
protected:
    void SetUp() override { LOG_SetPrintDebugLogFlag(1); }
    void TearDown() override
    {
        LOG_SetPrintDebugLogFlag(0);
        set_DebugFlag(0);
    }
};

} // namespace

TEST(PrecessingOmega, AlignedSpinsGiveTheAlignedFrequency)
{
    struct Case {
        double m1, m2, chi1z, chi2z, r, phase, sense;
    };
    for (const Case &c : {Case{1, 1, 0, 0, 10, 0, 1}, Case{3, 1, 0.6, -0.3, 8, 0.7, 1},
                          Case{5, 1, -0.8, 0.4, 15, -2.0, 1}, Case{2, 1, 0.5, 0.5, 12, 2.5, -1}}) {
        const Params p = omegaBinary(c.m1, c.m2, {0, 0, c.chi1z}, {0, 0, c.chi2z});
        const double pphi = kerrCircularAngularMomentum(c.r, 0.0);
        const Vec3 n{std::cos(c.phase), std::sin(c.phase), 0}, lam{-n[1], n[0], 0};
        const State s = stateOf(p.get(), {c.r * n[0], c.r * n[1], 0},
                                {c.sense * pphi / c.r * lam[0], c.sense * pphi / c.r * lam[1], 0},
                                {0, 0, c.chi1z}, {0, 0, c.chi2z});
        const double omega = VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get());
        // The aligned frequency about z, p_phi signed by the sense of the orbit;
        // the precessing one is taken about L_N and so is always positive. The
        // aligned routine varies p_y = p_phi / r: with the step 1e-4 / r both
        // differences sample the same orbits, and the two Hamiltonians then
        // agree to rounding.
        const double polar[4] = {c.r, 0.0, 0.0, c.sense * pphi};
        const double aligned = VekSimIMRSpinAlignedEOBCalcOmega(polar, p.get(), 1e-4 / c.r);
        EXPECT_GT(omega, 0.0);
        EXPECT_NEAR(omega, c.sense * aligned, 1e-13 * omega) << c.m1 << " " << c.chi1z << " " << c.sense;
        // With the aligned routine's own step they agree to the accuracy of
        // the differences.
        EXPECT_NEAR(omega, c.sense * VekSimIMRSpinAlignedEOBCalcOmega(polar, p.get(), 1e-4), 2e-9 * omega);
    }
}

TEST(PrecessingOmega, KeplerFrequencyAtLargeSeparation)
{
    // No spins, small mass ratio, the test-mass circular angular momentum:
    // omega r^1.5 -> 1, with the first correction eta / (2 r) from
    // dH_real/dp_phi = (dH_eff/dp_phi) / H_real and H_real = 1 - eta / (2 r).
    const Params p = omegaBinary(1.0, 0.01, {0, 0, 0}, {0, 0, 0});
    for (double r : {10.0, 30.0, 100.0}) {
        const double pphi = kerrCircularAngularMomentum(r, 0.0);
        const State s = stateOf(p.get(), {0, r, 0}, {-pphi / r, 0, 0}, {0, 0, 0}, {0, 0, 0});
        const double kepler = VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get()) * std::pow(r, 1.5);
        EXPECT_NEAR(kepler, 1.0 + p->eta / (2.0 * r), 0.01 / (r * r)) << r;
    }
}

TEST(PrecessingOmega, InvariantUnderRotationsOfTheWholeState)
{
    // Every rotation of position, momentum and spins leaves omega as it was,
    // to the rounding of the Hamiltonian amplified by the difference step.
    auto expectInvariant = [](SpinEOBParams *p, const State &s, const std::vector<Mat3> &rotations) {
        velocity(p, s); // the record in line with the state's spins
        const double omega = VekSimIMRSpinPrecEOBCalcOmega(s.data(), p);
        ASSERT_GT(omega, 0.0);
        const Vec3 LN = unit(cross(part(s, 0), velocity(p, s)));
        for (size_t k = 0; k < rotations.size(); ++k) {
            const double w = VekSimIMRSpinPrecEOBCalcOmega(rotated(rotations[k], s).data(), p);
            const Vec3 axis = turn(rotations[k], LN);
            EXPECT_NEAR(w, omega, 1e-12 * omega) << k << " L_N = " << axis[0] << " " << axis[1] << " " << axis[2];
        }
    };

    // An aligned binary in the x-y plane turned exactly (by permutations of
    // the axes) so that L_N lies exactly along -x and along +x.
    {
        const Params p = omegaBinary(3.0, 1.0, {0, 0, 0.6}, {0, 0, -0.4});
        const State s = stateOf(p.get(), {10.0, 0, 0}, {0, 0.35, 0}, {0, 0, 0.6}, {0, 0, -0.4});
        const Mat3 ontoMinusX{Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{0, -1, 0}};
        const Mat3 ontoPlusX{Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}};
        expectInvariant(p.get(), s, {ontoMinusX, ontoPlusX});
    }

    // A precessing binary: L_N onto +x, -x and x components +-0.9 (either
    // side of the pre-rotation), turned about them, and random rotations.
    const Vec3 chi1{0.4, -0.3, 0.5}, chi2{-0.2, 0.6, 0.1};
    const Params p = omegaBinary(2.0, 1.0, chi1, chi2);
    const State s = stateOf(p.get(), {11.0, 1.0, -0.5}, {-0.03, 0.29, 0.04}, chi1, chi2);
    velocity(p.get(), s);
    const Vec3 LN = unit(cross(part(s, 0), velocity(p.get(), s)));
    std::vector<Mat3> rotations;
    for (const Vec3 &target : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0.9, std::sqrt(0.19), 0},
                               Vec3{-0.9, 0, std::sqrt(0.19)}, Vec3{0.8999, 0, -std::sqrt(1 - 0.8999 * 0.8999)}})
        for (double angle : {0.0, 1.3})
            rotations.push_back(product(rotationAbout(target, angle), rotationOnto(LN, target)));
    std::mt19937 rng(20240611);
    std::normal_distribution<double> gauss;
    std::uniform_real_distribution<double> angle(0.0, M_PI);
    for (int k = 0; k < 6; ++k)
        rotations.push_back(rotationAbout(unit({gauss(rng), gauss(rng), gauss(rng)}), angle(rng)));
    expectInvariant(p.get(), s, rotations);
}

TEST(PrecessingOmega, HamiltonEquationsMatchDirectDifferences)
{
    // dp/dt = -dH/dx at fixed physical momentum p (the tortoise factor only
    // in the quartic radial term), and dx/dt = T dH/dp* with
    // p* = T p = p + (csi - 1) (n . p) n. The fits follow the orbital axis of
    // the momentum at every evaluation, and with them the tortoise factor, so
    // dx/dt is the derivative in the tortoise momentum carried over by T.
    const Vec3 chi1{0.5, 0.2, -0.4}, chi2{-0.3, -0.5, 0.6};
    const Params p = omegaBinary(3.0, 1.0, chi1, chi2);
    for (const auto &[x, pT] : {std::pair<Vec3, Vec3>{{9.0, -2.0, 1.0}, {0.08, 0.31, -0.02}},
                                std::pair<Vec3, Vec3>{{-4.0, 5.0, 3.0}, {-0.2, -0.25, 0.1}}}) {
        const State s = stateOf(p.get(), x, pT, chi1, chi2);
        velocity(p.get(), s); // coefficients refitted for this state
        double d[14] = {0.0};
        ASSERT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d, p.get()), 0);

        const Vec3 S1 = part(s, 6), S2 = part(s, 9);
        const double r = std::sqrt(dot(x, x));
        const Vec3 n{x[0] / r, x[1] / r, x[2] / r};
        const double csi = tortoiseFactor(p.get(), r, p->a);
        Vec3 phys = pT;
        for (int i = 0; i < 3; ++i)
            phys[i] -= (csi - 1.0) / csi * dot(n, pT) * n[i];
        // Momentum derivatives refit the coefficients at every evaluation;
        // position derivatives keep those of the state.
        HamiltonianCoeffs refit = *p->hamCoeffs;
        refit.updateCoeffs = 1;
        Vec3 dHdpT;
        for (int i = 0; i < 3; ++i)
            dHdpT[i] = derivative(
                [&](double h) {
                    Vec3 q = pT;
                    q[i] += h;
                    return precessingH(p.get(), x, q, S1, S2, 1, &refit) / p->eta;
                },
                1e-3);
        for (int i = 0; i < 3; ++i) {
            const double dxdt = dHdpT[i] + (csi - 1.0) * n[i] * dot(n, dHdpT);
            const double dpdt = -derivative(
                [&](double h) {
                    Vec3 y = x;
                    y[i] += h;
                    return precessingH(p.get(), y, phys, S1, S2, 2, p->hamCoeffs) / p->eta;
                },
                1e-3);
            EXPECT_NEAR(d[i], dxdt, 1e-8) << i;
            EXPECT_NEAR(d[3 + i], dpdt, 1e-8) << i;
        }
    }
}

TEST(PrecessingOmega, CircularOrbitsMoveUniformly)
{
    // On a circular orbit x and p turn together at the orbital frequency:
    // dx/dt = omega z x x and dp/dt = omega z x p = -omega (p_phi / r) n.
    struct Case {
        double m1, m2, chi1z, chi2z, r;
    };
    for (const Case &c : {Case{1, 1, 0, 0, 10}, Case{3, 1, 0.7, -0.4, 7}}) {
        const Params p = omegaBinary(c.m1, c.m2, {0, 0, c.chi1z}, {0, 0, c.chi2z});
        const double pphi = circularAngularMomentum(p.get(), c.r);
        const State s = stateOf(p.get(), {c.r, 0, 0}, {0, pphi / c.r, 0}, {0, 0, c.chi1z}, {0, 0, c.chi2z});
        double d[14] = {0.0};
        ASSERT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d, p.get()), 0);
        const double omega = VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get());
        const double tol = 1e-8 * omega;
        EXPECT_NEAR(d[0], 0.0, tol);
        EXPECT_NEAR(d[1], omega * c.r, tol * c.r);
        EXPECT_NEAR(d[2], 0.0, tol);
        EXPECT_NEAR(d[3], -omega * pphi / c.r, tol * pphi / c.r);
        EXPECT_NEAR(d[4], 0.0, tol);
        EXPECT_NEAR(d[5], 0.0, tol);
    }
}

TEST(PrecessingOmega, TheRecordTakesTheSpinsOfTheState)
{
    const Vec3 chi1{0.3, -0.4, 0.2}, chi2{0.1, 0.5, -0.6};
    for (int tortoise : {0, 1, 2}) {
        const Params p = omegaBinary(4.0, 1.5, {0, 0, 0.1}, {0, 0, 0.2});
        const State s = stateOf(p.get(), {8.0, 2.0, -1.0}, {-0.1, 0.33, 0.05}, chi1, chi2);
        FacWaveformCoefficients *h = p->hCoeffs;
        for (double *slot : {&h->f21v7c, &h->f21calE, &h->calSpare1, &h->calSpare2, &h->calSpare3, &h->calSpare4,
                             &h->f55v5c})
            *slot = 1.0;
        HamiltonianCoeffs *const coeffs = p->hamCoeffs;
        p->tortoise = tortoise;
        State d{};
        d.fill(-5.0);
        ASSERT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d.data(), p.get()), 0);

        EXPECT_EQ(p->tortoise, 1);
        EXPECT_EQ(p->hamCoeffs, coeffs);
        EXPECT_EQ(p->hamCoeffs->updateCoeffs, 0);
        for (int i = 6; i < 14; ++i)
            EXPECT_EQ(d[i], -5.0) << "the spin and phase rates are not written";
        const Vec3 S1 = part(s, 6), S2 = part(s, 9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p->s1Vec->data[i], S1[i]);
            EXPECT_EQ(p->s2Vec->data[i], S2[i]);
            EXPECT_EQ(p->sigmaKerr->data[i], S1[i] + S2[i]);
            EXPECT_DOUBLE_EQ(p->sigmaStar->data[i], p->m2 / p->m1 * S1[i] + p->m1 / p->m2 * S2[i]);
        }
        const Vec3 sK{S1[0] + S2[0], S1[1] + S2[1], S1[2] + S2[2]};
        EXPECT_DOUBLE_EQ(p->a, std::sqrt(dot(sK, sK)));
        // Hamiltonian coefficients refitted for the orbital axis x cross p*.
        const Vec3 L = unit(cross(part(s, 0), part(s, 3)));
        const Vec3 Sperp{S1[0] + S2[0] - (dot(S1, L) + dot(S2, L)) * L[0],
                         S1[1] + S2[1] - (dot(S1, L) + dot(S2, L)) * L[1],
                         S1[2] + S2[2] - (dot(S1, L) + dot(S2, L)) * L[2]};
        const double sCon = (dot(sK, L) + dot(Sperp, sK) / (2.0 * p->a)) / (1.0 - 2.0 * p->eta);
        HamiltonianCoeffs expected{};
        ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&expected, p->eta, p->a, sCon, 4, p->hyperParams), 0);
        for (auto field : {&HamiltonianCoeffs::KK, &HamiltonianCoeffs::k3, &HamiltonianCoeffs::dSO,
                           &HamiltonianCoeffs::dSS})
            EXPECT_NEAR(p->hamCoeffs->*field, expected.*field, 1e-12 * (1 + std::fabs(expected.*field)));
        // A fresh fill: the calibration slots are cleared, the rest written.
        for (double slot : {h->f21v7c, h->f21calE, h->calSpare1, h->calSpare2, h->calSpare3, h->calSpare4,
                            h->f55v5c})
            EXPECT_EQ(slot, 0.0);
        EXPECT_NE(h->rho22v2, 0.0);
    }
}

TEST(PrecessingOmega, VersionFlag3FillsTheOrbitalFrameEccentricBlock)
{
    // ecc22_5 holds (dM (chiS_r + chiS_lam) + chiA_r + chiA_lam) / 2 in the
    // frame n = x/r, lambda = L_N x n of the velocity; the precessing filler
    // leaves it 0, also for a binary flagged as aligned.
    const Vec3 chi1{0.5, -0.2, 0.3}, chi2{-0.4, 0.3, 0.1};
    const Params p = omegaBinary(3.0, 1.0, chi1, chi2);
    const State s = stateOf(p.get(), {9.0, 1.0, 0.5}, {-0.04, 0.32, -0.03}, chi1, chi2);
    const int flag = get_VersionFlag();

    set_VersionFlag(3);
    const Vec3 v = velocity(p.get(), s);
    set_VersionFlag(flag);
    const Vec3 n = unit(part(s, 0)), LN = unit(cross(part(s, 0), v)), lam = unit(cross(LN, n));
    const double dM = std::sqrt(1.0 - 4.0 * p->eta);
    const double chiS_r = 0.5 * (dot(chi1, n) + dot(chi2, n)), chiA_r = 0.5 * (dot(chi1, n) - dot(chi2, n));
    const double chiS_lam = 0.5 * (dot(chi1, lam) + dot(chi2, lam)),
                 chiA_lam = 0.5 * (dot(chi1, lam) - dot(chi2, lam));
    const double expected = 0.5 * (dM * (chiS_r + chiS_lam) + chiA_r + chiA_lam);
    ASSERT_GT(std::fabs(expected), 0.05);
    EXPECT_NEAR(p->hCoeffs->ecc22_5, expected, 1e-12);

    for (int other : {0, 1, 2, 4}) {
        set_VersionFlag(other);
        p->alignedSpins = 1;
        velocity(p.get(), s);
        EXPECT_EQ(p->hCoeffs->ecc22_5, 0.0) << other;
        EXPECT_NE(p->hCoeffs->rho22v2, 0.0) << other;
    }
    set_VersionFlag(flag);
}

TEST_F(OmegaFailures, NaNInputsAreRefusedWithTheRecordUntouched)
{
    const Vec3 chi1{0.3, 0.0, 0.4}, chi2{0.0, -0.2, 0.1};
    const Params p = omegaBinary(2.0, 1.0, chi1, chi2);
    for (auto [entry, message] : {std::pair<int, const char *>{0, "values = nan"}, {4, "values = nan"},
                                  {7, "a = nan"}, {11, "a = nan"}}) {
        State s = stateOf(p.get(), {9.0, 0.5, 0.0}, {-0.01, 0.33, 0.0}, chi1, chi2);
        s[entry] = NAN;
        p->tortoise = 2;
        const HamiltonianCoeffs coeffs = *p->hamCoeffs;
        const FacWaveformCoefficients fac = *p->hCoeffs;
        const Vec3 S1 = spin1(p.get()), S2 = spin2(p.get());
        const double a = p->a;
        State d{};
        d.fill(0.25);
        const State dBefore = d;

        CaptureStderr();
        EXPECT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d.data(), p.get()), -1) << entry;
        EXPECT_NE(GetCapturedStderr().find(message), std::string::npos) << entry;
        CaptureStderr();
        EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get()))) << entry;
        GetCapturedStderr();

        EXPECT_EQ(std::memcmp(d.data(), dBefore.data(), sizeof d), 0);
        EXPECT_EQ(p->tortoise, 2);
        EXPECT_EQ(std::memcmp(&coeffs, p->hamCoeffs, sizeof coeffs), 0);
        EXPECT_EQ(std::memcmp(&fac, p->hCoeffs, sizeof fac), 0);
        EXPECT_EQ(spin1(p.get()), S1);
        EXPECT_EQ(spin2(p.get()), S2);
        EXPECT_EQ(std::memcmp(&a, &p->a, sizeof a), 0);
    }
}

TEST_F(OmegaFailures, AStaleOutputArrayIsNoFailure)
{
    // Only values[0..11] are inputs: NaNs in the phases or left in the
    // caller's rate array from an earlier step do not matter.
    const Vec3 chi1{0.3, 0.0, 0.4}, chi2{0.0, -0.2, 0.1};
    const Params p = omegaBinary(2.0, 1.0, chi1, chi2);
    State s = stateOf(p.get(), {9.0, 0.5, 0.0}, {-0.01, 0.33, 0.0}, chi1, chi2);
    s[12] = s[13] = NAN;
    State d{};
    d.fill(NAN);
    CaptureStderr();
    EXPECT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d.data(), p.get()), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(d[i])) << i;
    for (int i = 6; i < 14; ++i)
        EXPECT_TRUE(std::isnan(d[i])) << i;
    EXPECT_GT(VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get()), 0.0);
}

TEST_F(OmegaFailures, AFailingHamiltonianIsAFailure)
{
    const Vec3 chi1{0.3, 0.0, 0.4}, chi2{0.0, -0.2, 0.1};
    const Params p = omegaBinary(2.0, 1.0, chi1, chi2);
    const State good = stateOf(p.get(), {9.0, 0.5, 0.0}, {-0.01, 0.33, 0.0}, chi1, chi2);
    State infinite = good;
    infinite[4] = INFINITY;
    // An infinite momentum, and every evaluation failing while the
    // Hamiltonian's debug switch is on.
    for (int debug : {0, 1}) {
        const State &s = debug ? good : infinite;
        set_DebugFlag(debug);
        HamiltonianCoeffs *const coeffs = p->hamCoeffs;
        p->tortoise = 0;
        double d[14] = {0.0};
        CaptureStderr();
        EXPECT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), d, p.get()), -1) << debug;
        EXPECT_TRUE(IsREAL8FailNaN(VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get()))) << debug;
        const std::string log = GetCapturedStderr();
        EXPECT_NE(log.find("is nan"), std::string::npos) << debug;
        set_DebugFlag(0);
        EXPECT_EQ(p->hamCoeffs, coeffs);
        EXPECT_EQ(p->tortoise, 1);
    }
}

TEST(PrecessingOmega, RememberedStatesGiveTheSameFrequencyAndRecordBitForBit)
{
    // A sequence of states, run twice over as the mode stages do (with a
    // record refit switch and an eccentric-filler version in between), with
    // and without the memo: every frequency and the whole record after every
    // call agree bit for bit; the second pass is served from the memo.
    auto record = [] {
        Params p = omegaBinary(40.0, 20.0, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1});
        p->hamCoeffs->updateCoeffs = 1;
        return p;
    };
    std::vector<State> states;
    for (double r : {14.0, 9.0, 6.5}) {
        const double pphi = kerrCircularAngularMomentum(r, 0.0);
        states.push_back(stateOf(record().get(), {r, 0.3, -0.2}, {-0.02, pphi / r, 0.01}, {0.3, 0.1, 0.4},
                                 {-0.2, 0.3, 0.1}));
    }
    struct Snapshot {
        double omega;
        std::vector<unsigned char> bytes;
    };
    auto snapshot = [](const SpinEOBParams *p, double omega) {
        Snapshot s{omega, {}};
        auto add = [&s](const void *data, size_t n) {
            const auto *b = static_cast<const unsigned char *>(data);
            s.bytes.insert(s.bytes.end(), b, b + n);
        };
        for (const REAL8Vector *v : {p->s1Vec, p->s2Vec, p->sigmaStar, p->sigmaKerr})
            add(v->data, 3 * sizeof(double));
        add(&p->a, sizeof p->a);
        add(&p->tortoise, sizeof p->tortoise);
        add(p->hCoeffs, sizeof *p->hCoeffs);
        add(p->hamCoeffs, offsetof(HamiltonianCoeffs, updateCoeffs) + sizeof(INT4));
        return s;
    };
    auto run = [&](bool memo) {
        const int version = get_VersionFlag();
        Params p = record();
        std::vector<Snapshot> out;
        {
            std::optional<eob::PrecessingFrequencyMemo> m;
            if (memo)
                m.emplace();
            for (int pass = 0; pass < 3; ++pass) {
                set_VersionFlag(pass == 1 ? 3 : version);
                for (const State &s : states)
                    out.push_back(snapshot(p.get(), VekSimIMRSpinPrecEOBCalcOmega(s.data(), p.get())));
            }
        }
        set_VersionFlag(version);
        return out;
    };
    const std::vector<Snapshot> plain = run(false), remembered = run(true);
    ASSERT_EQ(plain.size(), remembered.size());
    for (size_t k = 0; k < plain.size(); ++k) {
        EXPECT_GT(plain[k].omega, 0.0) << k;
        EXPECT_EQ(std::memcmp(&plain[k].omega, &remembered[k].omega, sizeof(double)), 0) << k;
        EXPECT_TRUE(plain[k].bytes == remembered[k].bytes) << k;
    }
    EXPECT_EQ(eob::PrecessingFrequencyMemo::active(), nullptr);

    // The frequency for the modes, with and without the memo: the same
    // frequency and record, but the factorized-waveform coefficients as they
    // were (a fill the plain frequency never makes).
    for (bool memo : {false, true}) {
        const int version = get_VersionFlag();
        Params p = record();
        ASSERT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(p->hCoeffs, p->m1, p->m2, p->eta, 0.7, -0.4, 0.2, 4),
                  0);
        const FacWaveformCoefficients before = *p->hCoeffs;
        std::optional<eob::PrecessingFrequencyMemo> m;
        if (memo)
            m.emplace();
        size_t k = 0;
        for (int pass = 0; pass < 3; ++pass) {
            set_VersionFlag(pass == 1 ? 3 : version);
            for (const State &s : states) {
                const double omega = eob::precessingFrequencyKeepingWaveformCoefficients(s.data(), p.get());
                EXPECT_EQ(std::memcmp(p->hCoeffs, &before, sizeof before), 0) << memo << " " << k;
                // The snapshot without the coefficient record, which follows
                // the spins, a and the tortoise flag.
                const size_t from = 13 * sizeof(double) + sizeof(INT4), to = from + sizeof before;
                const Snapshot now = snapshot(p.get(), omega);
                ASSERT_EQ(now.bytes.size(), plain[k].bytes.size());
                EXPECT_EQ(std::memcmp(&now.omega, &plain[k].omega, sizeof(double)), 0) << memo << " " << k;
                EXPECT_EQ(std::memcmp(now.bytes.data(), plain[k].bytes.data(), from), 0) << memo << " " << k;
                EXPECT_EQ(std::memcmp(now.bytes.data() + to, plain[k].bytes.data() + to, now.bytes.size() - to), 0)
                    << memo << " " << k;
                ++k;
            }
        }
        set_VersionFlag(version);
    }
}
