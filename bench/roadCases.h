// The benchmark binaries and the orbital road a run takes for them: parameter
// record, initial conditions, coarse adaptive stage, extended dynamics, step
// back, fine stage on the 0.02 M grid and its extended dynamics. Shared by the
// benchmarks and by the dump program that compares the outputs of two
// revisions bit for bit.
#ifndef EOBWAVE_BENCH_ROADCASES_H
#define EOBWAVE_BENCH_ROADCASES_H

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInitialCondition.h"
#include "dynamics/pIntegrationStages.h"
#include "dynamics/pInterpolation.h"
#include "dynamics/pSpinEOBParams.h"
#include "dynamics/pStopConditions.h"
#include "myAlloc.h"
#include "myUtils.h"
#include "pUtils.h"

#include <algorithm>
#include <vector>

namespace roadbench {

struct Binary {
    const char *name;
    double m1, m2; // solar masses
    double chi1[3], chi2[3];
    double e0;
    double fMin; // Hz
};

// The three binaries at M = 60 from 20 Hz of the genwave benchmarks, a long
// spin-aligned one, and the starting-frequency series of the precessing
// eccentric binary (whose 20 Hz member is the third binary).
inline constexpr Binary kCases[] = {
    {"q1NoSpins", 30.0, 30.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, 20.0},
    {"q3Chi1", 45.0, 15.0, {0.4, 0.0, 0.3}, {0.0, 0.0, 0.0}, 0.0, 20.0},
    {"q2PrecEcc20Hz", 40.0, 20.0, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1}, 0.1, 20.0},
    {"M20Aligned10Hz", 12.0, 8.0, {0.0, 0.0, 0.5}, {0.0, 0.0, -0.3}, 0.0, 10.0},
    {"q2PrecEcc10Hz", 40.0, 20.0, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1}, 0.1, 10.0},
    {"q2PrecEcc15Hz", 40.0, 20.0, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1}, 0.1, 15.0},
    {"q2PrecEcc30Hz", 40.0, 20.0, {0.3, 0.1, 0.4}, {-0.2, 0.3, 0.1}, 0.1, 30.0},
};

inline constexpr double kMsun = 4.92549095e-6; // one solar mass in seconds
inline constexpr double kDeltaT = 1.0 / 4096;  // s
inline constexpr double kFineStep = 0.02;      // M

// What the road leaves; every member is released by the destructor.
struct Road {
    SpinEOBParams *params = nullptr;
    REAL8Vector *initial = nullptr, *atStart = nullptr, *fineInitial = nullptr;
    REAL8Array *coarseArray = nullptr, *fineArray = nullptr;
    SEOBdynamics *coarse = nullptr, *fine = nullptr;
    UINT4 nCoarse = 0, nFine = 0;
    Road() = default;
    Road(const Road &) = delete;
    Road &operator=(const Road &) = delete;
    ~Road()
    {
        DestroySpinEOBParams(params);
        DestroyREAL8Vector(initial);
        DestroyREAL8Vector(atStart);
        DestroyREAL8Vector(fineInitial);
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

// The driver's orbital steps with its constants; false at the first stage
// that fails.
inline bool runRoad(const Binary &b, Road &road)
{
    set_h_rISCO(6.0);
    const double M = b.m1 + b.m2, Msec = M * kMsun, dtM = kDeltaT / Msec;
    HyperParams hp{};
    hp.r0 = -1.0;
    hp.tStepBack = 200.0;
    road.params = CreateSpinEOBParams(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2],
                                      &hp, b.e0);
    if (!road.params)
        return false;
    SpinEOBParams *p = road.params;
    const double absTol = p->alignedSpins ? 1e-10 : 1e-8, relTol = p->alignedSpins ? 1e-9 : 1e-8;

    road.initial = CreateREAL8Vector(14);
    if (SEOBInitialConditions(road.initial, Msec * b.fMin, b.e0, p) != 0)
        return false;
    if (SEOBIntegrateDynamics(&road.coarseArray, &road.nCoarse, road.initial, absTol, relTol, dtM, 8e-5, 0.0,
                              20.0 / Msec, p, UINT4(p->alignedSpins)) != 0)
        return false;
    if (SEOBComputeExtendedSEOBdynamics(&road.coarse, road.coarseArray, int(road.nCoarse), p) != 0)
        return false;

    // Step back by at least 200 M and at least to the sample nearest r = 6.
    const UINT4 n = road.nCoarse;
    std::vector<double> minusR(n);
    for (UINT4 i = 0; i < n; ++i)
        minusR[i] = -road.coarse->r[i];
    REAL8Vector minusRV{n, minusR.data()};
    const double t6 = road.coarse->t[FindClosestIndex(&minusRV, -6.0)];
    const double tLast = road.coarse->t[n - 1];
    const double tStepBack = std::max(200.0, tLast - t6 + 10.0 * dtM);
    UINT4 i = n - 1;
    while (i > 0 && road.coarse->t[i] > tLast - tStepBack)
        --i;
    const double tStartFine = road.coarse->t[i];
    if (SEOBInterpolateDynamicsAtTime(&road.atStart, tStartFine, road.coarse) != 0)
        return false;
    road.fineInitial = CreateREAL8Vector(14);
    for (int k = 0; k < 14; ++k)
        road.fineInitial->data[k] = road.atStart->data[k + 1];
    p->prevRdot = 0.0;
    p->terminationReason = -999;

    if (SEOBIntegrateDynamics(&road.fineArray, &road.nFine, road.fineInitial, absTol, relTol, kFineStep, 0.0,
                              tStartFine, tStartFine + tStepBack, p, 1) != 0)
        return false;
    return SEOBComputeExtendedSEOBdynamics(&road.fine, road.fineArray, int(road.nFine), p) == 0;
}

} // namespace roadbench

#endif
