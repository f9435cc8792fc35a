/* Exact equatorial initial conditions of eccentric spin-aligned orbits, set
 * by orbital elements instead of a spherical-orbit frequency.
 *
 * Two routes: the turning-point solve for a given semi-latus rectum p and
 * eccentricity e (the bound orbit of the spin-aligned Hamiltonian with
 * turning points at p / (1 - e) and p / (1 + e), started at the apocentre;
 * it serves the conservative front end), and the search for the starting
 * radius and angular momentum whose conservative orbit has a requested
 * eccentricity and mean orbital frequency, each trial measured by
 * integrating the conservative dynamics over a few radial periods.
 *
 * Frequencies of the search: the requested starting frequency fMin is a
 * gravitational-wave frequency in Hz; the orbit is matched in the orbital
 * frequency in cycles per M, M fMin / 2 with M the total mass in seconds. */
#ifndef EOBWAVE_PINITIALCONDITIONEXACT_H
#define EOBWAVE_PINITIALCONDITIONEXACT_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Parameter record of the turning-point solve: the semi-latus rectum and
 * eccentricity, the apocentre and pericentre radii, the trial states x, p,
 * S1, S2 at both turning points (spins in solar masses squared, z
 * components only) and the run's record. */
typedef struct tagTurningPointParams {
    REAL8 p;
    REAL8 e;
    REAL8 ra;
    REAL8 rp;
    REAL8 stateA[12];
    REAL8 stateB[12];
    SpinEOBParams *params;
} TurningPointParams;

/* Parameter record of the eccentricity search: the starting point, the
 * targets (orbital frequency in cycles per M, eccentricity), the latest
 * estimates (initially the targets) and the run's record. */
typedef struct tagEccentricitySearchParams {
    REAL8 r0;
    REAL8 pphi0;
    REAL8 tgtFreq;
    REAL8 tgtEcc;
    REAL8 freq;
    REAL8 ecc;
    SpinEOBParams *params;
} EccentricitySearchParams;

/* H / eta of the spin-aligned Hamiltonian at the state x, p, S1, S2 (spins
 * in solar masses squared), with the record's tortoise flag and Hamiltonian
 * coefficients. The failure value for a null argument. */
EOB_EXPORT REAL8 TMPSpinAlignedHamiltonian(const REAL8 values[12], SpinEOBParams *params);

/* Measures the conservative orbit that starts at the turning point
 * x = (r, 0, 0), p = (0, pphi / r, 0) with the record's spins: it is
 * integrated over eight Newtonian radial periods (at most 1e5 M), on a
 * 0.5 M grid for aligned spins; *eccOut = (r_max - r_min) / (r_max + r_min) over the whole run
 * and *freqOut = the mean orbital frequency in cycles per M, the running
 * mean phase rate extrapolated to late times over the last two thirds of
 * the run. ecc and freq are the estimates of an earlier trial (logged) and
 * must be positive. 0 with both outputs written, or -1 after a message
 * with neither written: bad arguments, an unbound or too wide trial, a
 * failed or shortened integration. Refreshes the record as the conservative
 * integration does. */
EOB_EXPORT int EstimateEquatorialEccentricity(REAL8 r, REAL8 pphi, REAL8 *freqOut, REAL8 *eccOut, REAL8 ecc,
                                              REAL8 freq, SpinEOBParams *params);

/* Searches the turning-point start (r, pphi) of a spin-aligned binary
 * (params->alignedSpins set) whose conservative orbit has the eccentricity
 * e0 (0 < e0 < 1) and the mean orbital frequency of the gravitational-wave
 * frequency fMin (Hz), to a summed residual |e - e0| + 1000 |f - f0| below
 * 0.001 (f in cycles per M), starting from the conservative eccentric
 * start. On success out[0] = r and out[1] = pphi and the result is 0; on
 * failure -1 and out is untouched (after a message, except when 101 passes
 * do not converge). */
EOB_EXPORT int SEOBComputeExactEquatorialInitialCondition(REAL8 *out, REAL8 fMin, REAL8 e0, SpinEOBParams *params);

EOB_END_DECLS

#endif
