// Shared helpers of the Hamiltonian tests: a hand-built parameter record of a
// binary (masses in solar masses, dimensionless spin vectors), 3-vector views
// and the Kerr circular-orbit formulas of a test particle.
#ifndef EOBWAVE_TESTS_HAMTESTSUPPORT_H
#define EOBWAVE_TESTS_HAMTESTSUPPORT_H

#include "hamiltonian/pHamiltonian.h"
#include "failValue.h"
#include "myAlloc.h"
#include "pUtils.h"

#include <array>
#include <cmath>
#include <memory>

namespace hamtest {

using Vec3 = std::array<double, 3>;

inline double dot(const Vec3 &a, const Vec3 &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The projected spin of the fits for an orbit whose axis is z.
inline double projectedSpin(const Vec3 &sK, const Vec3 &S1, const Vec3 &S2, double eta)
{
    const double a = std::sqrt(dot(sK, sK));
    if (!(a > 1e-6))
        return 0.0;
    const Vec3 Sperp = {S1[0] + S2[0], S1[1] + S2[1], 0.0};
    return sK[2] / (1.0 - 2.0 * eta) + dot(Sperp, sK) / a / (1.0 - 2.0 * eta) / 2.0;
}

// A parameter record built the way a run builds it for the Hamiltonian:
// spins S_i = chi_i (m_i/M)^2, sigma combinations, coefficients for the
// orbital axis z, tortoise flag 1. Release with DestroySpinEOBParams.
inline SpinEOBParams *makeParams(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2,
                                 const HyperParams *hp = nullptr)
{
    auto *p = static_cast<SpinEOBParams *>(MYCALLOC(1, sizeof(SpinEOBParams)));
    p->hamCoeffs = static_cast<HamiltonianCoeffs *>(MYCALLOC(1, sizeof(HamiltonianCoeffs)));
    p->hamSACoeffs = static_cast<SAHamiltonianCoeffs *>(MYCALLOC(1, sizeof(SAHamiltonianCoeffs)));
    p->hamCoeffConsts = static_cast<HamiltonianCoeffConsts *>(MYCALLOC(1, sizeof(HamiltonianCoeffConsts)));
    p->hyperParams = static_cast<HyperParams *>(MYCALLOC(1, sizeof(HyperParams)));
    if (hp)
        *p->hyperParams = *hp;
    p->s1Vec = CreateREAL8Vector(3);
    p->s2Vec = CreateREAL8Vector(3);
    p->sigmaKerr = CreateREAL8Vector(3);
    p->sigmaStar = CreateREAL8Vector(3);

    const double M = m1 + m2;
    p->m1 = m1;
    p->m2 = m2;
    p->eta = m1 * m2 / (M * M);
    p->chi1z = chi1[2];
    p->chi2z = chi2[2];
    Vec3 S1, S2, sK;
    for (int i = 0; i < 3; ++i) {
        S1[i] = chi1[i] * (m1 / M) * (m1 / M);
        S2[i] = chi2[i] * (m2 / M) * (m2 / M);
        p->s1Vec->data[i] = S1[i];
        p->s2Vec->data[i] = S2[i];
    }
    EOBCalculateSigmaKerr(p->sigmaKerr, p->s1Vec, p->s2Vec);
    EOBCalculateSigmaStar(p->sigmaStar, m1, m2, p->s1Vec, p->s2Vec);
    for (int i = 0; i < 3; ++i)
        sK[i] = p->sigmaKerr->data[i];
    p->a = std::sqrt(dot(sK, sK));
    VekEOBSpinPrecCalcSEOBHCoeffConstants(p->eta, p->hamCoeffConsts);
    VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(p->hamCoeffs, p->eta, p->a, projectedSpin(sK, S1, S2, p->eta), 4,
                                            p->hyperParams);
    CalculateSpinEOBHSACoeffs(m1, m2, chi1[2], chi2[2], p->hamSACoeffs);
    p->tortoise = 1;
    p->alignedSpins = std::hypot(chi1[0], chi1[1]) < 1e-4 && std::hypot(chi2[0], chi2[1]) < 1e-4;
    return p;
}

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

inline Params binary(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2, const HyperParams *hp = nullptr)
{
    return Params(makeParams(m1, m2, chi1, chi2, hp));
}

// A test particle (eta ~ 1e-6) around a hole of spin chi along z.
inline Params testParticle(double chi)
{
    return binary(1.0, 1.0e-6, {0, 0, chi}, {0, 0, 0});
}

// Kerr circular equatorial orbits of a test particle (a > 0 prograde).
inline double kerrCircularEnergy(double r, double a)
{
    const double u = 1.0 / r, v = std::sqrt(u);
    return (1.0 - 2.0 * u + a * u * v) / std::sqrt(1.0 - 3.0 * u + 2.0 * a * u * v);
}

inline double kerrCircularAngularMomentum(double r, double a)
{
    const double u = 1.0 / r, v = std::sqrt(u);
    return std::sqrt(r) * (1.0 - 2.0 * a * u * v + a * a * u * u) / std::sqrt(1.0 - 3.0 * u + 2.0 * a * u * v);
}

inline double kerrCircularFrequency(double r, double a)
{
    return 1.0 / (std::pow(r, 1.5) + a);
}

// The effective energy behind a real Hamiltonian value.
inline double effectiveEnergy(double Hreal, double eta)
{
    return 1.0 + (Hreal * Hreal - 1.0) / (2.0 * eta);
}

// The precessing Hamiltonian at a Cartesian point with the record's
// coefficients and spins given in units of M^2.
inline double precessingH(const SpinEOBParams *p, const Vec3 &x, const Vec3 &pT, const Vec3 &S1, const Vec3 &S2,
                          int tortoise, const HamiltonianCoeffs *c)
{
    Vec3 xs = x, ps = pT, s1 = S1, s2 = S2, sK{}, sS{};
    REAL8Vector xv{3, xs.data()}, pv{3, ps.data()}, s1v{3, s1.data()}, s2v{3, s2.data()};
    REAL8Vector sKv{3, sK.data()}, sSv{3, sS.data()};
    EOBCalculateSigmaKerr(&sKv, &s1v, &s2v);
    EOBCalculateSigmaStar(&sSv, p->m1, p->m2, &s1v, &s2v);
    return VekSimIMRSpinPrecEOBHamiltonian(p->eta, &xv, &pv, &s1v, &s2v, &sKv, &sSv, tortoise, c, p->hyperParams);
}

// The spin-aligned vector Hamiltonian at a Cartesian point with the record's spins.
inline double alignedH(const SpinEOBParams *p, const Vec3 &x, const Vec3 &pT, int tortoise)
{
    Vec3 xs = x, ps = pT;
    REAL8Vector xv{3, xs.data()}, pv{3, ps.data()};
    return EOBHamiltonian(p->eta, &xv, &pv, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, tortoise, p->hamCoeffs);
}

inline Vec3 spin1(const SpinEOBParams *p)
{
    return {p->s1Vec->data[0], p->s1Vec->data[1], p->s1Vec->data[2]};
}

inline Vec3 spin2(const SpinEOBParams *p)
{
    return {p->s2Vec->data[0], p->s2Vec->data[1], p->s2Vec->data[2]};
}

} // namespace hamtest

#endif
