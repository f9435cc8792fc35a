// Extended dynamics: the rows agree with the equations of motion at the
// samples (velocity, orbital frequency) and with the aligned Hamiltonian on
// aligned binaries, planar aligned orbits have no in-plane spin projections,
// the scalar rows are invariant under a rotation of the whole state, the
// conservative rows carry the quadrupole flux and the circular limit of the
// eccentric factors, and the tortoise conversion inverts the tortoise step.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pSpinEOBParams.h"
#include "hamiltonian/pHamiltonian.h"
#include "waveform/pHamiltonianOmegaPrec.h"
#include "myAlloc.h"
#include "waveform/pEnergyFluxEcc.h"
#include "waveform/facWaveformCoefficients.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using State = std::array<double, 14>;
using ExtendedDynamics = LeakCheckedTest;

Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3 &a) { return std::sqrt(dot(a, a)); }
Vec3 part(const State &s, int first) { return {s[first], s[first + 1], s[first + 2]}; }

struct Binary {
    double m1, m2;
    Vec3 chi1, chi2;
    double e0 = 0.0;
};

SpinEOBParams *makeRun(const Binary &b)
{
    return CreateSpinEOBParams(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], nullptr,
                               b.e0);
}

// Sample of a binary at position x with momentum p, spins S_i = chi_i (m_i/M)^2.
State stateOf(const Binary &b, const Vec3 &x, const Vec3 &p, double phiRel = 0.3, double phiPrec = 0.05)
{
    const double M = b.m1 + b.m2, mu1 = b.m1 / M, mu2 = b.m2 / M;
    State s{};
    for (int i = 0; i < 3; ++i) {
        s[i] = x[i];
        s[3 + i] = p[i];
        s[6 + i] = b.chi1[i] * mu1 * mu1;
        s[9 + i] = b.chi2[i] * mu2 * mu2;
    }
    s[12] = phiRel;
    s[13] = phiPrec;
    return s;
}

// A near-circular sample at separation r and orbital phase phi in the plane
// normal to the unit vector axis (test-mass angular momentum r/sqrt(r - 3)).
State orbitSample(const Binary &b, double r, double phi, const Vec3 &axis, double prT = -1e-3)
{
    Vec3 e1 = std::fabs(axis[2]) < 0.9 ? cross(axis, {0, 0, 1}) : cross(axis, {1, 0, 0});
    const double n1 = norm(e1);
    for (double &c : e1)
        c /= n1;
    const Vec3 e2 = cross(axis, e1);
    const double pphi = r / std::sqrt(r - 3.0);
    Vec3 x, p;
    for (int i = 0; i < 3; ++i) {
        const double n = std::cos(phi) * e1[i] + std::sin(phi) * e2[i];
        const double l = -std::sin(phi) * e1[i] + std::cos(phi) * e2[i];
        x[i] = r * n;
        p[i] = prT * n + pphi / r * l;
    }
    return stateOf(b, x, p, phi, 0.0);
}

// An integrator array of 15 rows holding the samples at times 10, 11, ...
REAL8Array *arrayOf(const std::vector<State> &samples)
{
    const int n = int(samples.size());
    REAL8Array *a = CreateREAL8Array(2, 15, n);
    for (int i = 0; i < n; ++i) {
        a->data[i] = 10.0 + i;
        for (int k = 0; k < 14; ++k)
            a->data[size_t(k + 1) * n + i] = samples[size_t(i)][size_t(k)];
    }
    return a;
}

SEOBdynamics *build(const Binary &b, const std::vector<State> &samples, bool conserve = false)
{
    SpinEOBParams *p = makeRun(b);
    REAL8Array *a = arrayOf(samples);
    SEOBdynamics *d = nullptr;
    const int status = conserve ? SEOBComputeExtendedSEOBdynamics_Conserve(&d, a, int(samples.size()), p)
                                : SEOBComputeExtendedSEOBdynamics(&d, a, int(samples.size()), p);
    EXPECT_EQ(status, 0);
    DestroyREAL8Array(a);
    DestroySpinEOBParams(p);
    return d;
}

double row(const SEOBdynamics *d, int k, int i) { return d->array->data[size_t(k) * d->length + size_t(i)]; }

// Rates of the precessing equations of motion without flux, on a record of
// its own.
State conservativeRates(const Binary &b, const State &s)
{
    SpinEOBParams *p = makeRun(b);
    State d{};
    EXPECT_EQ(VekSpinPrecHcapNumericalDerivative_Conserve(0.0, s.data(), d.data(), p), 0);
    DestroySpinEOBParams(p);
    return d;
}

Vec3 rotate(const Vec3 &v, double alpha, double beta, double gamma)
{
    auto rz = [](const Vec3 &u, double a) {
        return Vec3{std::cos(a) * u[0] - std::sin(a) * u[1], std::sin(a) * u[0] + std::cos(a) * u[1], u[2]};
    };
    auto ry = [](const Vec3 &u, double a) {
        return Vec3{std::cos(a) * u[0] + std::sin(a) * u[2], u[1], -std::sin(a) * u[0] + std::cos(a) * u[2]};
    };
    return rz(ry(rz(v, gamma), beta), alpha);
}

const Binary kPrecessing{30.0, 12.0, {0.3, -0.2, 0.5}, {-0.4, 0.1, 0.2}};
const Binary kAligned{45.0, 15.0, {0, 0, 0.5}, {0, 0, -0.3}};

} // namespace

TEST_F(ExtendedDynamics, RowsAgreeWithTheEquationsOfMotionAtTheSamples)
{
    const Vec3 tilted{0.3, -0.2, 0.93};
    const double nt = norm(tilted);
    const Vec3 axis{tilted[0] / nt, tilted[1] / nt, tilted[2] / nt};
    const std::vector<State> samples = {orbitSample(kPrecessing, 14.0, 0.2, axis),
                                        orbitSample(kPrecessing, 9.0, 2.1, axis, -5e-3),
                                        orbitSample(kPrecessing, 6.5, -1.0, axis, -2e-2)};
    SEOBdynamics *d = build(kPrecessing, samples);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->length, 3u);
    for (int i = 0; i < 3; ++i) {
        const State &s = samples[size_t(i)];
        EXPECT_EQ(d->t[i], 10.0 + i);
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(row(d, k + 1, i), s[size_t(k)]) << k;

        // Hamilton's equations: the velocity and the orbital frequency of
        // the equations of motion (whose two phase rates add up to omega);
        // the two differentiate the Hamiltonian with different steps.
        const State rates = conservativeRates(kPrecessing, s);
        const Vec3 v{d->vx[i], d->vy[i], d->vz[i]};
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(v[size_t(k)], rates[size_t(k)], 1e-7 * norm(v)) << "sample " << i << " v" << k;
        EXPECT_NEAR(d->omega[i], rates[12] + rates[13], 1e-7 * d->omega[i]) << i;

        const Vec3 x = part(s, 0), p = part(s, 3);
        const double r = norm(x);
        EXPECT_DOUBLE_EQ(d->r[i], r);
        EXPECT_DOUBLE_EQ(d->phi[i], s[12] + s[13]);
        EXPECT_DOUBLE_EQ(d->prT[i], dot(x, p) / r);
        EXPECT_DOUBLE_EQ(d->pphi[i], norm(cross(x, p)));
        EXPECT_EQ(d->aux0[i], 0.0);
        EXPECT_DOUBLE_EQ(d->aux1[i], dot(x, v) / r);
        EXPECT_EQ(d->aux2[i], d->prT[i]);
        EXPECT_EQ(d->aux3[i], d->omega[i]);
        // A bound orbit: H - M is negative, per eta of the Newtonian size.
        const double bind = (d->H[i] - 1.0) / (12.0 * 30.0 / (42.0 * 42.0));
        EXPECT_LT(bind, 0.0);
        EXPECT_GT(bind, -1.0 / r);
    }
    DestroySEOBdynamics(d);
}

TEST_F(ExtendedDynamics, PlanarAlignedOrbitsAndTheAlignedHamiltonian)
{
    // A counter-clockwise orbit in the x-y plane with both spins along z: no
    // in-plane spin projections, and the precessing Hamiltonian of the row
    // is the aligned-spin Hamiltonian of the same point.
    std::vector<State> samples;
    for (double phi : {0.0, 1.3, 2.9, -2.0})
        samples.push_back(orbitSample(kAligned, 7.0 + phi, phi, {0, 0, 1}, -3e-3));
    SEOBdynamics *d = build(kAligned, samples);
    ASSERT_NE(d, nullptr);
    SpinEOBParams *p = makeRun(kAligned);
    const double M = kAligned.m1 + kAligned.m2;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(d->chiA_r[i], 0.0, 1e-15);
        EXPECT_NEAR(d->chiA_lam[i], 0.0, 1e-15);
        EXPECT_NEAR(d->chiS_r[i], 0.0, 1e-15);
        EXPECT_NEAR(d->chiS_lam[i], 0.0, 1e-15);
        EXPECT_NEAR(d->chiS_LN[i], 0.5 * (0.5 - 0.3), 1e-14);
        EXPECT_NEAR(d->chiA_LN[i], 0.5 * (0.5 + 0.3), 1e-14);
        EXPECT_NEAR(d->S1dotLhat[i], 0.5 * std::pow(kAligned.m1 / M, 2), 1e-15);
        EXPECT_NEAR(d->S2dotLhat[i], -0.3 * std::pow(kAligned.m2 / M, 2), 1e-15);
        EXPECT_NEAR(d->vz[i], 0.0, 1e-15);

        double xd[3] = {d->x[i], d->y[i], d->z[i]}, pd[3] = {d->px[i], d->py[i], d->pz[i]};
        REAL8Vector xV{3, xd}, pV{3, pd};
        const double H = EOBHamiltonian(p->eta, &xV, &pV, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, 1,
                                        p->hamCoeffs);
        EXPECT_NEAR(d->H[i], H, 1e-12) << i;
    }
    DestroySpinEOBParams(p);
    DestroySEOBdynamics(d);
}

TEST_F(ExtendedDynamics, ScalarRowsAreInvariantUnderARotationOfTheWholeState)
{
    const State s = orbitSample(kPrecessing, 10.0, 0.7, {0, 0, 1}, -4e-3);
    const double al = 0.8, be = 1.1, ga = -0.4;
    State turned = s;
    for (int first : {0, 3, 6, 9}) {
        const Vec3 v = rotate(part(s, first), al, be, ga);
        for (int k = 0; k < 3; ++k)
            turned[size_t(first + k)] = v[size_t(k)];
    }
    SEOBdynamics *a = build(kPrecessing, {s});
    SEOBdynamics *b = build(kPrecessing, {turned});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int k : {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 34, 35})
        EXPECT_NEAR(row(b, k, 0), row(a, k, 0), 1e-9 * (1.0 + std::fabs(row(a, k, 0)))) << "row " << k;
    const Vec3 v = rotate({a->vx[0], a->vy[0], a->vz[0]}, al, be, ga);
    EXPECT_NEAR(b->vx[0], v[0], 1e-9 * norm(v));
    EXPECT_NEAR(b->vy[0], v[1], 1e-9 * norm(v));
    EXPECT_NEAR(b->vz[0], v[2], 1e-9 * norm(v));
    DestroySEOBdynamics(a);
    DestroySEOBdynamics(b);
}

TEST_F(ExtendedDynamics, TheRecordKeepsTheLastSampleAndTheFrameSwitchPicksTheAxis)
{
    // A momentum with a component along the orbital axis makes r x p and
    // r x v differ for precessing spins.
    const State s0 = orbitSample(kPrecessing, 12.0, 0.0, {0, 0, 1});
    State s1 = stateOf(kPrecessing, {0.0, 9.0, 0.5}, {-0.36, 0.0, 0.05}, 1.2, 0.1);
    s1[6] = -s1[6];
    SpinEOBParams *p = makeRun(kPrecessing);
    REAL8Array *a = arrayOf({s0, s1});
    SEOBdynamics *d = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBdynamics(&d, a, 2, p), 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p->s1Vec->data[k], s1[size_t(6 + k)]);
        EXPECT_EQ(p->s2Vec->data[k], s1[size_t(9 + k)]);
        EXPECT_DOUBLE_EQ(p->sigmaKerr->data[k], s1[size_t(6 + k)] + s1[size_t(9 + k)]);
    }
    EXPECT_DOUBLE_EQ(p->a, norm({s1[6] + s1[9], s1[7] + s1[10], s1[8] + s1[11]}));
    // The factorized-waveform coefficients are those the conservative
    // equations fill for the last sample.
    const FacWaveformCoefficients kept = *p->hCoeffs;
    State rates{};
    ASSERT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s0.data(), rates.data(), p), 0);
    EXPECT_NE(std::memcmp(&kept, p->hCoeffs, sizeof kept), 0);
    ASSERT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s1.data(), rates.data(), p), 0);
    EXPECT_EQ(std::memcmp(&kept, p->hCoeffs, sizeof kept), 0);

    const Vec3 x = part(s1, 0), S1 = part(s1, 6), S2 = part(s1, 9);
    const Vec3 L = cross(x, part(s1, 3)), LN = cross(x, {d->vx[1], d->vy[1], d->vz[1]});
    EXPECT_NEAR(d->S1dotLhat[1], dot(S1, L) / norm(L), 1e-15);
    EXPECT_NEAR(d->S2dotLhat[1], dot(S2, L) / norm(L), 1e-15);
    EXPECT_GT(std::fabs(dot(S1, LN) / norm(LN) - d->S1dotLhat[1]), 1e-4);

    p->hyperParams->flagZframe = 1;
    SEOBdynamics *dN = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBdynamics(&dN, a, 2, p), 0);
    EXPECT_NEAR(dN->S1dotLhat[1], dot(S1, LN) / norm(LN), 1e-15);
    EXPECT_NEAR(dN->S2dotLhat[1], dot(S2, LN) / norm(LN), 1e-15);
    EXPECT_EQ(dN->chiS_LN[1], d->chiS_LN[1]);

    p->hyperParams->flagZframe = 2;
    SEOBdynamics *untouched = d;
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics(&untouched, a, 2, p), -1);
    EXPECT_EQ(untouched, d);
    DestroySEOBdynamics(dN);
    DestroySEOBdynamics(d);
    DestroyREAL8Array(a);
    DestroySpinEOBParams(p);
}

TEST_F(ExtendedDynamics, FailuresLeaveTheOutputAndNoBlocksBehind)
{
    SpinEOBParams *p = makeRun(kPrecessing);
    State bad = orbitSample(kPrecessing, 10.0, 0.0, {0, 0, 1});
    bad[4] = NAN;
    REAL8Array *a = arrayOf({orbitSample(kPrecessing, 11.0, 0.0, {0, 0, 1}), bad});
    SEOBdynamics *sentinel = reinterpret_cast<SEOBdynamics *>(&bad);
    SEOBdynamics *out = sentinel;
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics(&out, a, 2, p), -1);
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics_Conserve(&out, a, 2, p), -1);
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics(&out, a, 3, p), -1); // more samples than the array holds
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics(&out, a, 0, p), -1);
    EXPECT_EQ(SEOBComputeExtendedSEOBdynamics(&out, nullptr, 2, p), -1);
    EXPECT_EQ(out, sentinel);

    SEOBSAdynamics *saSentinel = reinterpret_cast<SEOBSAdynamics *>(&bad), *sa = saSentinel;
    EXPECT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, nullptr, 5, p), -1);
    EXPECT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, a, 5, p), -1); // more samples than the array holds
    EXPECT_EQ(sa, saSentinel);
    DestroyREAL8Array(a);
    DestroySpinEOBParams(p);
}

TEST_F(ExtendedDynamics, SpinAlignedWrapperViewsTheRowsWithoutCopying)
{
    const int n = 4;
    REAL8Array *a = CreateREAL8Array(2, 8, n);
    for (int k = 0; k < 8 * n; ++k)
        a->data[k] = k;
    SEOBSAdynamics *sa = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, a, n, nullptr), 0);
    EXPECT_EQ(sa->length, UINT4(n));
    EXPECT_EQ(sa->array, a);
    REAL8 *const views[] = {sa->t, sa->r, sa->phi, sa->prT, sa->pphi, sa->rdot, sa->omega, sa->H};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(views[k], a->data + k * n) << k;
    DestroySEOBSAdynamics(sa); // releases the array as well
}

TEST_F(ExtendedDynamics, ConservativeRowsCarryTheQuadrupoleFluxAndTheCircularFactors)
{
    // Far out, the flux per unit eta is the quadrupole (32/5) eta v^10 up to
    // its 1PN and tail corrections (-2% and +1% at r = 200); without
    // eccentricity both eccentric factors are exactly 1.
    const Binary wide{40.0, 20.0, {0, 0, 0}, {0, 0, 0}};
    SEOBdynamics *d = build(wide, {orbitSample(wide, 200.0, 0.4, {0, 0, 1}, 0.0)}, true);
    ASSERT_NE(d, nullptr);
    const double eta = 800.0 / 3600.0, v = std::cbrt(d->omega[0]);
    EXPECT_NEAR(d->aux0[0] / (32.0 / 5.0 * eta * std::pow(v, 10)), 1.0, 0.03);
    EXPECT_EQ(d->aux1[0], 1.0);
    EXPECT_EQ(d->aux2[0], 1.0);
    EXPECT_EQ(d->aux3[0], d->omega[0]);
    DestroySEOBdynamics(d);

    // On an exactly circular orbit the radial velocity and the rate of the
    // radial momentum vanish, so with an eccentric run the factors take
    // their values at rdot = rddot = 0.
    Binary ecc = kAligned;
    ecc.e0 = 0.1;
    const double r = 15.0;
    SpinEOBParams *p = makeRun(ecc);
    auto radialForce = [&](double pphi) {
        State s = stateOf(ecc, {r, 0, 0}, {0, pphi / r, 0});
        State rates{};
        EXPECT_EQ(VekSpinPrecHcapRvecDerivative(0.0, s.data(), rates.data(), p), 0);
        // dp_r/dt = n.dp/dt + p.dn/dt with n = x/r along x.
        return rates[3] + (pphi / r) * rates[1] / r;
    };
    double lo = 0.9 * std::sqrt(r), hi = 1.2 * std::sqrt(r);
    for (int it = 0; it < 60; ++it) {
        const double mid = 0.5 * (lo + hi);
        (radialForce(mid) < 0.0 ? lo : hi) = mid;
    }
    DestroySpinEOBParams(p);
    d = build(ecc, {stateOf(ecc, {r, 0, 0}, {0, 0.5 * (lo + hi) / r, 0})}, true);
    ASSERT_NE(d, nullptr);
    double fR = 0.0, fPhi = 0.0;
    CalculateEccCorrectionToFluxV3(kAligned.m1 * kAligned.m2 / 3600.0, 0.5, -0.3, r, 0.0, 0.0, &fR, &fPhi, 0.1);
    EXPECT_NE(fR, 1.0);
    EXPECT_NEAR(d->aux1[0], fR, 1e-9);
    EXPECT_NEAR(d->aux2[0], fPhi, 1e-9);
    DestroySEOBdynamics(d);
}

TEST_F(ExtendedDynamics, TortoiseConversionInvertsTheTortoiseStep)
{
    // p -> pT = p + (csi - 1)(n.p) n with the tortoise factor of the
    // precessing potentials and the Kerr parameter of the state's spins.
    for (const Binary &b : {kPrecessing, kAligned, Binary{50.0, 10.0, {0.0, 0.6, 0.6}, {0, 0, 0}}}) {
        SpinEOBParams *p = makeRun(b);
        for (double r : {30.0, 8.0, 3.0}) {
            const Vec3 n{0.48, -0.6, 0.64};
            const Vec3 pOrd{-0.02, 0.21, 0.3};
            State s = stateOf(b, {r * n[0], r * n[1], r * n[2]}, pOrd);
            const double a = norm({s[6] + s[9], s[7] + s[10], s[8] + s[11]});
            const double dT = VekSimIMRSpinPrecEOBHamiltonianDeltaT(p->hamCoeffs, r, p->eta, a);
            const double dR = VekSimIMRSpinPrecEOBHamiltonianDeltaR(p->hamCoeffs, r, p->eta, a);
            const double csi = std::sqrt(dT * dR) / (r * r + a * a);
            ASSERT_LT(csi, 1.0);
            for (int k = 0; k < 3; ++k)
                s[size_t(3 + k)] = pOrd[size_t(k)] + (csi - 1.0) * dot(n, pOrd) * n[size_t(k)];
            double out[3];
            EXPECT_EQ(TortoiseConvertMatrix(p, s.data(), nullptr, out), 0);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[k], pOrd[size_t(k)], 1e-14) << r << " " << k;

            p->tortoise = 0;
            TortoiseConvertMatrix(p, s.data(), nullptr, out);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(out[k], s[size_t(3 + k)]);
            p->tortoise = 1;
        }
        DestroySpinEOBParams(p);
    }
}
