// Stop tests that end the inspiral-plunge integration near merger, and the
// process-wide stop radius of eccentric spin-aligned runs.
#include "pStopConditions.h"

#include "hamiltonian/pHamiltonian.h"
#include "logMacros.h"

#include <cmath>
#include <cstdio>

// The eccentric stop test reads this on each call, so a new value takes effect from the next call,
// even in a run already under way.
EOB_EXPORT REAL8 g_h_rISCO = 6.0;

EOB_EXPORT REAL8 get_h_rISCO(void)
{
    return g_h_rISCO;
}

EOB_EXPORT void set_h_rISCO(REAL8 rISCO)
{
    // A radius of NaN or infinity would never end (or always end) the fine
    // stage, and a driver lowering infinity by 1 would repeat it for ever.
    if (!std::isfinite(rISCO)) {
        LOG_CRIT("rISCO = %f is not finite; the stop radius stays %f", rISCO, g_h_rISCO);
        return;
    }
    if (rISCO < 3.0)
        LOG_WARN("r_ISCO = %fM is too small!", rISCO);
    g_h_rISCO = rISCO;
}

// Since params->omega holds the previous call's frequency, a single drop inside r = 6 is enough:
// 0.20 followed by 0.19 at r = 5 stops, while an equal value goes on.
EOB_EXPORT int VekEOBSpinPrecAlignedStopCondition(double t, const double values[], const double dvalues[],
                                                  void *funcParams)
{
    (void)t;
    auto *params = static_cast<SpinEOBParams *>(funcParams);
    const double r = values[0];
    const double omega = dvalues[1];
    if (r < 6.0 && omega < params->omega)
        return 1;
    params->omega = omega;
    return 0;
}

EOB_EXPORT int VekSpinPrecAlignedHiSRStopCondition(double t, const double values[], const double dvalues[],
                                                   void *funcParams)
{
    (void)t;
    auto *params = static_cast<SpinEOBParams *>(funcParams);
    const double r = values[0];
    const double omega = dvalues[1];
    // The drops need not be consecutive, as nothing here clears the count. The equality test below
    // needs it to start below 5.
    if (r < 6.0 && params->omega > omega)
        params->omegaPeaked += 1;
    if (dvalues[2] >= 0.0)
        return 1;
    if (params->omegaPeaked == 5)
        return 1;
    // Comparisons with NaN are false, so the tests above would let a NaN rate pass.
    if (std::isnan(dvalues[3]) || std::isnan(dvalues[2]) || std::isnan(dvalues[1]) || std::isnan(dvalues[0]))
        return 1;
    params->omega = omega;
    return 0;
}

EOB_EXPORT int EOBHighSRStopConditionEcc(double t, const double values[], const double dvalues[], void *funcParams)
{
    (void)t;
    auto *params = static_cast<SpinEOBParams *>(funcParams);
    const double r = values[0], prT = values[2], pphi = values[3];
    const double rDot = dvalues[0], omega = dvalues[1], prTDot = dvalues[2], pphiDot = dvalues[3];

    // Outside the stop radius params->omega is left alone, so the first call inside compares with
    // whatever frequency was stored last.
    if (r > g_h_rISCO) {
        params->omegaPeaked = 0;
        return 0;
    }

    // The Hamiltonian only serves the NaN test below.
    double xd[3] = {r, 0.0, 0.0}, pd[3] = {prT, pphi / r, 0.0};
    // At position (r, 0, 0) the tangential momentum pphi / r gives the angular momentum pphi.
    REAL8Vector xV{3, xd}, pV{3, pd};
    const double H = EOBHamiltonian(params->eta, &xV, &pV, params->s1Vec, params->s2Vec, params->sigmaKerr,
                                    params->sigmaStar, params->tortoise, params->hamCoeffs);

    if (params->omega > omega)
        params->omegaPeaked += 1;

    const bool anyNaN = std::isnan(H) || std::isnan(rDot) || std::isnan(omega) || std::isnan(prTDot) ||
                        std::isnan(pphiDot);
    const bool inward = prTDot < 0.0 || rDot < 0.0;
    // Either rate being negative counts as inward. The fifth frequency drop ends this branch even
    // while the orbit still shrinks.
    if (!anyNaN && inward && params->omegaPeaked <= 4) {
        params->omega = omega;
        return 0;
    }

    if (prTDot < 0.0 || std::isnan(prTDot))
        return 1;
    if (rDot < 0.0 || std::isnan(rDot))
        return 1;
    // Reached only when neither prTDot nor rDot is negative or NaN. With a stop radius of 6, an
    // orbit turning at r = 5.5 goes on with a fresh count, while one at r = 4.8 stops.
    if (r > g_h_rISCO - 1.0) {
        params->omegaPeaked = 0;
        return 0;
    }
    return 1;
}

EOB_EXPORT int VekEOBSpinPrecStopConditionBasedOnPR(double t, const double values[], const double dvalues[],
                                                    void *funcParams)
{
    (void)t;
    auto *params = static_cast<SpinEOBParams *>(funcParams);
    const double *x = values, *p = values + 3;
    const double *xDot = dvalues, *pDot = dvalues + 3;

    const double r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
    const double r = std::sqrt(r2);
    const double rCrossV[3] = {x[1] * xDot[2] - x[2] * xDot[1], x[2] * xDot[0] - x[0] * xDot[2],
                               x[0] * xDot[1] - x[1] * xDot[0]};
    const double omega =
        std::sqrt(rCrossV[0] * rCrossV[0] + rCrossV[1] * rCrossV[1] + rCrossV[2] * rCrossV[2]) / r2;
    const double xp = x[0] * p[0] + x[1] * p[1] + x[2] * p[2];
    const double pr = xp / r;
    const double rDot = (xDot[0] * x[0] + xDot[1] * x[1] + xDot[2] * x[2]) / r;
    // Product rule on pr = (x . p) / r; the last term comes from the change of r itself.
    const double prDot = (xDot[0] * p[0] + xDot[1] * p[1] + xDot[2] * p[2]) / r +
                         (pDot[0] * x[0] + pDot[1] * x[1] + pDot[2] * x[2]) / r - xp * rDot / r2;
    const double pMag = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);

    auto stop = [params](int reason) {
        params->terminationReason = reason;
        return 1;
    };

    // Must precede the criteria, whose comparisons would all be false for NaN. The criteria then
    // run in order, and the first one met sets the reason. They compare r squared, so 16 means r =
    // 4.
    for (int i = 0; i < 12; ++i) {
        if (std::isnan(dvalues[i]) || std::isnan(values[i])) {
            LOG_CRIT("nan reached at r2 = %f \n", r2);
            return stop(-1);
        }
    }
    if (r2 < 16.0 && pr >= 0.0)
        return stop(0);
    if (r2 < 16.0 && rDot >= 0.0)
        return stop(1);
    if (r2 < 4.0 && prDot > 0.0)
        return stop(2);
    if (r2 < 16.0 && pMag > 10.0) {
        std::fflush(nullptr);
        return stop(3);
    }
    if (r2 < 16.0 && pMag < 1.0e-10) {
        std::fflush(nullptr);
        return stop(4);
    }
    // Here omegaPeaked is a flag, not a count. A drop sets it, and a later call that sees the
    // frequency rise again inside r = 2 stops.
    if (r2 < 16.0 && params->omega > omega)
        params->omegaPeaked = 1;
    if (r2 < 4.0 && params->omegaPeaked == 1 && omega > params->omega)
        return stop(5);
    // At r = 3 a frequency of 0.03 stops at once; at r = 1.8 a frequency of 0.10 stops only after
    // a recorded drop.
    if ((r2 < 16.0 && omega < 0.04) || (r2 < 4.0 && omega < 0.14 && params->omegaPeaked == 1))
        return stop(6);
    if (r2 < 16.0 && omega > 1.0)
        return stop(7);
    // Stored only after the comparisons with the previous call's value are done.
    params->omega = omega;
    if (r2 < 25.0 && (std::fabs(pDot[0]) > 10.0 || std::fabs(pDot[1]) > 10.0 || std::fabs(pDot[2]) > 10.0))
        return stop(8);
    if (r2 < 16.0 && p[2] > 10.0)
        return stop(9);
    // Inside r = 4 a non-negative rDot has already stopped the run, so a rise here means the
    // infall is slowing, for example from -0.30 to -0.25.
    if (r2 < 9.0 && rDot > params->prevRdot) {
        params->prevRdot = rDot;
        return stop(10);
    }
    params->prevRdot = rDot;
    return 0;
}
