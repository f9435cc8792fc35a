// Shared physics helpers of the dynamics tests, and the orbital road of a
// run up to its fine trajectory as the precessing driver takes it: parameter
// record, initial conditions, coarse adaptive stage, extended dynamics, step
// back, fine stage on the 0.02 M grid and the peak of the orbital frequency,
// then the aligned spins at that peak. The road is shared with the merger
// tests and the merger benchmark (no test framework inside).
#ifndef EOBWAVE_TESTS_DYNAMICSTESTSUPPORT_H
#define EOBWAVE_TESTS_DYNAMICSTESTSUPPORT_H

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pHamiltonianDerivatives.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"
#include "pUtils.h"
#include "waveform/pFactorizedWaveform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace dyntest {

using Vec3 = std::array<double, 3>;
using Rates4 = std::array<double, 4>;   // spin-aligned state or rates: r, phi, prT, pphi
using State14 = std::array<double, 14>; // precessing state or rates

constexpr double kMsun = 4.92549095e-6; // one solar mass in seconds
constexpr double kDeltaT = 1.0 / 4096;  // s
constexpr double kFineStep = 0.02;      // M

struct ParamsDeleter {
    void operator()(SpinEOBParams *p) const { DestroySpinEOBParams(p); }
};
using Params = std::unique_ptr<SpinEOBParams, ParamsDeleter>;

// A run's parameter record (solar masses, dimensionless spins).
inline Params makeRun(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2, double e0 = 0.0,
                      const HyperParams *hp = nullptr)
{
    return Params(CreateSpinEOBParams(m1, m2, chi1[0], chi1[1], chi1[2], chi2[0], chi2[1], chi2[2], hp, e0));
}

// A run's record as the drivers build it: for aligned spins the factorized
// coefficients are filled the way the aligned initial conditions fill them.
inline Params makeDriverRun(double m1, double m2, const Vec3 &chi1, const Vec3 &chi2, double e0 = 0.0)
{
    Params p = makeRun(m1, m2, chi1, chi2, e0);
    if (p && p->alignedSpins) {
        const double tpl = SEOBCalculatetplspin(m1, m2, p->eta, chi1[2], chi2[2]);
        VekSimIMREOBCalcSpinFacWaveformCoefficients(p->hCoeffs, p.get(), tpl, 0.5 * (chi1[2] + chi2[2]),
                                                    0.5 * (chi1[2] - chi2[2]));
    }
    return p;
}

// M f of a gravitational-wave frequency in Hz.
inline double mf(const SpinEOBParams *p, double fHz) { return fHz * (p->m1 + p->m2) * kMsun; }

inline Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const Vec3 &a) { return std::sqrt(dot(a, a)); }

// The spin-aligned state (r, phi, prT, pphi) in the precessing layout: the
// body at phase phi in the x-y plane, spins along z.
inline State14 planarState(const Rates4 &y, const SpinEOBParams *p)
{
    const double r = y[0], phi = y[1], prT = y[2], pphi = y[3];
    const double c = std::cos(phi), s = std::sin(phi);
    return {r * c, r * s, 0.0, prT * c - pphi / r * s, prT * s + pphi / r * c, 0.0, 0.0, 0.0,
            p->s1Vec->data[2], 0.0, 0.0, p->s2Vec->data[2], phi, 0.0};
}

// Aligned rates of a planar precessing state g with rates d: dr/dt, omega,
// d(n . pT)/dt and d(x cross pT)_z/dt.
inline Rates4 planarRates(const State14 &g, const State14 &d)
{
    const Vec3 x{g[0], g[1], g[2]}, pT{g[3], g[4], g[5]};
    const Vec3 xDot{d[0], d[1], d[2]}, pTDot{d[3], d[4], d[5]};
    const double r = norm(x);
    const Vec3 n{x[0] / r, x[1] / r, x[2] / r};
    const double rDot = dot(xDot, n);
    Vec3 nDot{};
    for (int i = 0; i < 3; ++i)
        nDot[i] = (xDot[i] - n[i] * rDot) / r;
    return {rDot, d[12], dot(pTDot, n) + dot(pT, nDot), cross(xDot, pT)[2] + cross(x, pTDot)[2]};
}

// Angular momentum of the circular orbit at separation r of the conservative
// aligned dynamics: the root of dprT/dt(pphi) = 0 at prT = 0 (secant method
// from just inside the Newtonian value and the Schwarzschild value).
inline double circularPphi(SpinEOBParams *p, double r)
{
    auto force = [&](double pphi) {
        const double y[4] = {r, 0.0, 0.0, pphi};
        double d[4];
        VekSpinAlignedHcapDerivative_Conserve(0.0, y, d, p);
        return d[2];
    };
    double a = std::sqrt(r) * 0.98, b = r / std::sqrt(r - 3.0);
    double fa = force(a), fb = force(b);
    for (int it = 0; it < 60 && std::fabs(b - a) > 1e-14 * b; ++it) {
        const double c = b - fb * (b - a) / (fb - fa);
        a = b;
        fa = fb;
        b = c;
        fb = force(b);
    }
    return b;
}

// A binary and the start of its run: masses in solar masses, dimensionless
// spins, initial eccentricity.
struct Binary {
    const char *name;
    double m1, m2;
    Vec3 chi1, chi2;
    double e0;
    double fMin;     // Hz
    double stepBack; // M, at least this much fine trajectory before the end
};

inline void PrintTo(const Binary &b, std::ostream *os) { *os << b.name; }

// What the road leaves; every member is released by the destructor.
struct FineRoad {
    SpinEOBParams *params = nullptr;
    REAL8Vector *initial = nullptr, *atStart = nullptr, *fineInitial = nullptr, *atPeak = nullptr;
    REAL8Array *coarseArray = nullptr, *fineArray = nullptr;
    SEOBdynamics *coarse = nullptr, *fine = nullptr;
    UINT4 nCoarse = 0, nFine = 0;
    double tStartFine = 0.0, tPeakOmega = 0.0, t6 = 0.0;
    int found = 0;
    // Dimensionless spins in the orbital frame at the peak (only the third
    // component, along Lhat, is read by the merger stages).
    double chi1L[3] = {0, 0, 0}, chi2L[3] = {0, 0, 0};
    REAL8Vector chi1LView{3, chi1L}, chi2LView{3, chi2L};

    FineRoad() = default;
    FineRoad(const FineRoad &) = delete;
    FineRoad &operator=(const FineRoad &) = delete;
    ~FineRoad()
    {
        DestroySpinEOBParams(params);
        DestroyREAL8Vector(initial);
        DestroyREAL8Vector(atStart);
        DestroyREAL8Vector(fineInitial);
        DestroyREAL8Vector(atPeak);
        if (coarseArray)
            DestroyREAL8Array(coarseArray);
        if (fineArray)
            DestroyREAL8Array(fineArray);
        if (coarse)
            DestroySEOBdynamics(coarse);
        if (fine)
            DestroySEOBdynamics(fine);
    }
};

// Runs the road; an empty string on success, else the stage that failed.
inline std::string runFineRoad(const Binary &b, FineRoad &road)
{
    set_h_rISCO(6.0);
    const double M = b.m1 + b.m2, Msec = M * kMsun, dtM = kDeltaT / Msec;
    HyperParams hp{};
    hp.r0 = -1.0;
    hp.tStepBack = 200.0;
    road.params =
        CreateSpinEOBParams(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], &hp, b.e0);
    if (!road.params)
        return "parameter record";
    SpinEOBParams *p = road.params;
    const double absTol = p->alignedSpins ? 1e-10 : 1e-8, relTol = p->alignedSpins ? 1e-9 : 1e-8;

    road.initial = CreateREAL8Vector(14);
    if (SEOBInitialConditions(road.initial, Msec * b.fMin, b.e0, p) != 0)
        return "initial conditions";
    if (SEOBIntegrateDynamics(&road.coarseArray, &road.nCoarse, road.initial, absTol, relTol, dtM, 8e-5, 0.0,
                              20.0 / Msec, p, UINT4(p->alignedSpins)) != 0)
        return "coarse integration";
    if (SEOBComputeExtendedSEOBdynamics(&road.coarse, road.coarseArray, int(road.nCoarse), p) != 0)
        return "coarse dynamics";

    // Step back by the requested time and at least to the sample nearest r = 6.
    const UINT4 n = road.nCoarse;
    std::vector<double> minusR(n);
    for (UINT4 i = 0; i < n; ++i)
        minusR[i] = -road.coarse->r[i];
    REAL8Vector minusRV{n, minusR.data()};
    road.t6 = road.coarse->t[FindClosestIndex(&minusRV, -6.0)];
    const double tLast = road.coarse->t[n - 1];
    const double tStepBack = std::max(b.stepBack, tLast - road.t6 + 10.0 * dtM);
    UINT4 i = n - 1;
    while (i > 0 && road.coarse->t[i] > tLast - tStepBack)
        --i;
    road.tStartFine = road.coarse->t[i];
    if (SEOBInterpolateDynamicsAtTime(&road.atStart, road.tStartFine, road.coarse) != 0)
        return "step back";
    road.fineInitial = CreateREAL8Vector(14);
    for (int k = 0; k < 14; ++k)
        road.fineInitial->data[k] = road.atStart->data[k + 1];
    p->prevRdot = 0.0;
    p->terminationReason = -999;

    if (SEOBIntegrateDynamics(&road.fineArray, &road.nFine, road.fineInitial, absTol, relTol, kFineStep, 0.0,
                              road.tStartFine, road.tStartFine + tStepBack, p, 1) != 0)
        return "fine integration";
    if (SEOBComputeExtendedSEOBdynamics(&road.fine, road.fineArray, int(road.nFine), p) != 0)
        return "fine dynamics";
    if (SEOBLocateTimePeakOmega(&road.tPeakOmega, &road.found, road.fineArray, road.fine, int(road.nFine), p) != 0)
        return "frequency peak";

    // The aligned spins at the peak: chi_i . Lhat = (S_i . Lhat) M^2 / m_i^2.
    if (SEOBInterpolateDynamicsAtTime(&road.atPeak, road.tPeakOmega, road.fine) != 0)
        return "dynamics at the peak";
    road.chi1L[2] = road.atPeak->data[23] * M * M / (b.m1 * b.m1);
    road.chi2L[2] = road.atPeak->data[24] * M * M / (b.m2 * b.m2);
    return "";
}

} // namespace dyntest

#endif
