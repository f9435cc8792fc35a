// Shared helpers of the amplitude-residual, eccentric-mode and
// radiation-reaction tests: a parameter record with a filled coefficient
// record, one sample of a binary (polar and Cartesian state, velocity,
// Hamiltonian, r omega) on a circular orbit of the spin-aligned EOB
// Hamiltonian or of a test particle around a Schwarzschild hole, and the
// orbit points at which the eccentric radiation-reaction factors are taken;
// a fixture that lets level-1 messages through.
#ifndef EOBWAVE_TESTS_ECCTESTSUPPORT_H
#define EOBWAVE_TESTS_ECCTESTSUPPORT_H

#include "dynamics/pSpinEOBParams.h"
#include "hamiltonian/pHamiltonian.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "myLog.h"
#include "waveform/pFactorizedWaveform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace ecctest {

using cplx = std::complex<double>;
using Vec3 = std::array<double, 3>;

constexpr double kEulerGamma = 0.5772156649015329;

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

// The parameter record of a binary (masses in solar masses, dimensionless
// spins) with its coefficient record filled for the z components of the
// spins, as the mode stages fill it (model version 4 with the higher-mode
// terms).
inline Params binary(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2)
{
    Params p(CreateSpinEOBParams(m1, m2, chi1[0], chi1[1], chi1[2], chi2[0], chi2[1], chi2[2], nullptr, 0.0));
    if (!p)
        return p;
    const double a = SEOBCalculatetplspin(m1, m2, p->eta, chi1[2], chi2[2]);
    const double chiS = 0.5 * (chi1[2] + chi2[2]), chiA = 0.5 * (chi1[2] - chi2[2]);
    if (VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(p->hCoeffs, m1, m2, p->eta, a, chiS, chiA, 451) != 0)
        p.reset();
    return p;
}

// A test particle (eta = massRatio, 1e-8 by default) around a hole of spin
// chi along z.
inline Params testParticle(double chi = 0.0, double massRatio = 1.0e-8)
{
    return binary(1.0, massRatio, {0, 0, chi}, {0, 0, 0});
}

// One sample of the dynamics as the mode stages hand it to the evaluators.
struct Sample {
    std::array<double, 4> polar{};  // r, phi, prT, pphi
    std::array<double, 14> cart{};  // x, p, S1, S2 (units of M^2), phiRel, phiPrec
    double v = 0.0;                 // omega^(1/3)
    double Hreal = 0.0;             // real Hamiltonian in units of M
    double rdot = 0.0;              // dr/dt
    double rOmega = 0.0;            // r omega
    REAL8Vector polarView() { return REAL8Vector{4, polar.data()}; }
    REAL8Vector cartView() { return REAL8Vector{14, cart.data()}; }
};

// Lets level-1 messages through for the length of a test.
class LoggedTest : public testing::Test {
protected:
    void SetUp() override { LOG_SetPrintDebugLogFlag(1); }
    void TearDown() override { LOG_SetPrintDebugLogFlag(0); }
};

inline bool sameRecord(const FacWaveformCoefficients &a, const FacWaveformCoefficients &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The spin-aligned vector Hamiltonian (real, units of M) at (r, prT = 0, pphi).
inline double alignedHreal(SpinEOBParams *p, double r, double pphi)
{
    double x[3] = {r, 0.0, 0.0}, pv[3] = {0.0, pphi / r, 0.0};
    REAL8Vector xv{3, x}, pvv{3, pv};
    return EOBHamiltonian(p->eta, &xv, &pvv, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, p->tortoise,
                          p->hamCoeffs);
}

inline Sample makeSample(SpinEOBParams *p, double r, double pphi, double omega, double Hreal, double phi)
{
    Sample s;
    s.polar = {r, phi, 0.0, pphi};
    s.cart = {r, 0.0, 0.0, 0.0, pphi / r, 0.0};
    for (int i = 0; i < 3; ++i) {
        s.cart[6 + i] = p->s1Vec->data[i];
        s.cart[9 + i] = p->s2Vec->data[i];
    }
    s.cart[12] = 0.5 * phi;
    s.cart[13] = 0.5 * phi;
    s.v = std::cbrt(omega);
    s.Hreal = Hreal;
    s.rOmega = r * omega;
    return s;
}

// Circular orbit of a test particle around a Schwarzschild hole: omega =
// r^(-3/2) and pphi = r / sqrt(r - 3), so that r^(3/2) omega = 1 exactly.
inline Sample schwarzschildCircular(SpinEOBParams *p, double r, double phi = 0.3)
{
    const double pphi = r / std::sqrt(r - 3.0);
    const double Heff = (1.0 - 2.0 / r) / std::sqrt(1.0 - 3.0 / r);
    const double Hreal = std::sqrt(1.0 + 2.0 * p->eta * (Heff - 1.0));
    return makeSample(p, r, pphi, std::pow(r, -1.5), Hreal, phi);
}

// Circular orbit of the spin-aligned EOB Hamiltonian at separation r: pphi
// with dH/dr = 0 (bisection around the Schwarzschild value), omega = dH/dpphi
// as the non-Keplerian coefficient forms it.
inline Sample eobCircular(SpinEOBParams *p, double r, double phi = 0.3)
{
    auto dHdr = [&](double pphi) {
        const double h = 1e-4 * r;
        return (alignedHreal(p, r + h, pphi) - alignedHreal(p, r - h, pphi)) / (2.0 * h);
    };
    const double guess = r / std::sqrt(r - 3.0);
    double lo = 0.8 * guess, hi = 1.2 * guess;
    const bool loNegative = dHdr(lo) < 0.0;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((dHdr(mid) < 0.0) == loNegative)
            lo = mid;
        else
            hi = mid;
    }
    const double pphi = 0.5 * (lo + hi);
    const double polar[4] = {r, phi, 0.0, pphi};
    const double omega = VekSimIMRSpinAlignedEOBCalcOmega(polar, p, 1e-4);
    return makeSample(p, r, pphi, omega, alignedHreal(p, r, pphi), phi);
}

// An eccentric sample: the circular state of r with a radial velocity and a
// frequency off the circular one.
inline Sample eccentricSample(SpinEOBParams *p, double r)
{
    Sample s = eobCircular(p, r);
    s.rdot = 0.04;
    s.rOmega *= 1.15;
    return s;
}

// eulerlog_m(v) as the mode evaluators form it.
inline double eulerLog(int m, double v)
{
    return kEulerGamma + std::log(2.0 * m * v);
}

// The eccentric residual at u = 1/sqrt(r) for x = rdot sqrt(r), y = r^(3/2)
// omega, with v and vPhi given.
inline int residualXY(const FacWaveformCoefficients *c, double eta, int l, int m, double u, double v, double vPhi,
                      double x, double y, cplx *out, double Hreal = 1.0)
{
    COMPLEX16 e(NAN, NAN);
    const int status = CalculateFacWaveformAmpResV2(c, eta, l, m, v, vPhi, Hreal * v * v * v,
                                                    eulerLog(m < 0 ? -m : m, v), u, x * u, y * u, &e);
    *out = cplx(e.real(), e.imag());
    return status;
}

// Every mode the evaluators support.
template <class F> void forEachMode(F &&f)
{
    for (int l = 2; l <= 8; ++l)
        for (int m = 1; m <= l; ++m)
            f(l, m);
}

inline bool isResummed(int l, int m)
{
    const int key = 10 * l + m;
    return key == 21 || key == 22 || key == 32 || key == 33 || key == 43 || key == 44;
}

// Plain modes with an eccentric additive term.
inline bool hasEccentricAdditive(int l, int m)
{
    const int key = 10 * l + m;
    return key == 31 || key == 41;
}

// A point of an orbit as the eccentric radiation-reaction factors take it:
// symmetric mass ratio, aligned spins, r, dr/dt and d2r/dt2.
struct Orbit {
    double eta, chi1, chi2, r, rdot, rddot;
};

// The state with given eccentric variables x1 = r rdot^2 and x2 = r^2 rddot.
inline Orbit withEccentricVariables(double eta, double chi1, double chi2, double r, double x1, double x2)
{
    return {eta, chi1, chi2, r, std::sqrt(x1 / r), x2 / (r * r)};
}

inline double relDiff(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

// Generic bound orbits: mass ratios up to about 1:20, spins in [-1, 1],
// separations rMin-60 M, radial velocities and accelerations of eccentric
// orbits (x2 in [-0.9, x2Max]); the same orbits for the same seed.
inline std::vector<Orbit> randomOrbits(unsigned seed, int n, double rMin, double x2Max)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> eta(0.045, 0.25), chi(-1.0, 1.0), r(rMin, 60.0), rdot(-0.3, 0.3);
    std::uniform_real_distribution<double> x2(-0.9, x2Max);
    std::vector<Orbit> out;
    for (int k = 0; k < n; ++k) {
        const double rr = r(gen);
        out.push_back({eta(gen), chi(gen), chi(gen), rr, rdot(gen), x2(gen) / (rr * rr)});
    }
    return out;
}

} // namespace ecctest

#endif
