// Shared helpers of the mode and flux tests: a run's parameter record with a
// filled coefficient record, circular orbits of the spin-aligned Hamiltonian,
// and a verbosity guard for message checks.
#ifndef EOBWAVE_TESTS_MODETESTSUPPORT_H
#define EOBWAVE_TESTS_MODETESTSUPPORT_H

#include "dynamics/pSpinEOBParams.h"
#include "hamiltonian/pHamiltonian.h"
#include "myLog.h"
#include "pUtils.h"
#include "waveform/facWaveformCoefficients.h"
#include "waveform/pFactorizedWaveform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace modetest {

using Vec3 = std::array<double, 3>;
using Slots = std::array<double, FAC_WAVEFORM_NUM_SLOTS>;

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

inline Slots slotsOf(const FacWaveformCoefficients &c)
{
    Slots s;
    std::memcpy(s.data(), &c, sizeof c);
    return s;
}

// Coefficients of the circular modes for spins along the orbital axis z, as
// the pipeline fills them (version 451 adds the higher-mode terms).
inline void fillCoefficients(SpinEOBParams *p, double chi1z, double chi2z, int version = 451)
{
    const double chiS = SEOBCalculateChiS(chi1z, chi2z);
    const double chiA = SEOBCalculateChiA(chi1z, chi2z);
    const double a = SEOBCalculatetplspin(p->m1, p->m2, p->eta, chi1z, chi2z);
    ASSERT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(p->hCoeffs, p->m1, p->m2, p->eta, a, chiS, chiA,
                                                              version),
              0);
}

// A binary (solar masses, dimensionless spins) with its coefficient record
// filled for the z components of the spins.
inline Params binary(double m1, double m2, const Vec3 &chi1 = {0, 0, 0}, const Vec3 &chi2 = {0, 0, 0},
                     int version = 451)
{
    HyperParams hp{};
    hp.r0 = -1.0;
    Params p(CreateSpinEOBParams(m1, m2, chi1[0], chi1[1], chi1[2], chi2[0], chi2[1], chi2[2], &hp, 0.0));
    EXPECT_NE(p, nullptr);
    if (p)
        fillCoefficients(p.get(), chi1[2], chi2[2], version);
    return p;
}

// Spin-aligned Hamiltonian (vector form, the one behind the aligned
// non-Keplerian coefficient) at (r, prT = 0, pphi), divided by eta.
inline double alignedHOverEta(SpinEOBParams *p, double r, double pphi)
{
    double x[3] = {r, 0.0, 0.0}, mom[3] = {0.0, pphi / r, 0.0};
    REAL8Vector xv{3, x}, pv{3, mom};
    return EOBHamiltonian(p->eta, &xv, &pv, p->s1Vec, p->s2Vec, p->sigmaKerr, p->sigmaStar, p->tortoise,
                          p->hamCoeffs) /
           p->eta;
}

// A circular orbit of the spin-aligned Hamiltonian at separation r: the
// angular momentum that makes dH/dr vanish, the orbital frequency there (the
// one the non-Keplerian coefficient uses, so that vPhi = v on this orbit) and
// the real Hamiltonian.
struct CircularOrbit {
    std::array<double, 4> polar; // r, phi, prT, pphi
    double omega, v, Hreal;
};

inline CircularOrbit circularOrbit(SpinEOBParams *p, double r)
{
    const double h = 1e-3 * r;
    auto dHdr = [&](double pphi) { return alignedHOverEta(p, r + h, pphi) - alignedHOverEta(p, r - h, pphi); };
    // The centrifugal barrier makes dH/dr fall as pphi grows: bisect.
    double lo = 0.8 * std::sqrt(r), hi = 1.5 * std::sqrt(r);
    for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (dHdr(mid) > 0.0 ? lo : hi) = mid;
    }
    CircularOrbit o;
    o.polar = {r, 0.0, 0.0, 0.5 * (lo + hi)};
    o.omega = VekSimIMRSpinAlignedEOBCalcOmega(o.polar.data(), p, 1.0e-4);
    o.v = std::cbrt(o.omega);
    o.Hreal = p->eta * alignedHOverEta(p, r, o.polar[3]);
    return o;
}

// The 14-entry precessing state of a polar state in the x-y plane (body on
// the x axis), with the record's spins.
inline std::array<double, 14> cartesianState(const SpinEOBParams *p, const std::array<double, 4> &polar,
                                             double phiRel = 0.0, double phiPrec = 0.0)
{
    const double r = polar[0];
    return {r,
            0.0,
            0.0,
            polar[2],
            polar[3] / r,
            0.0,
            p->s1Vec->data[0],
            p->s1Vec->data[1],
            p->s1Vec->data[2],
            p->s2Vec->data[0],
            p->s2Vec->data[1],
            p->s2Vec->data[2],
            phiRel,
            phiPrec};
}

// Raises the log verbosity for a scope and restores it.
class Verbosity {
public:
    explicit Verbosity(uint64_t level) : saved_(g_ulPrintDebugLogFlag) { LOG_SetPrintDebugLogFlag(level); }
    ~Verbosity() { LOG_SetPrintDebugLogFlag(saved_); }

private:
    uint64_t saved_;
};

} // namespace modetest

#endif
