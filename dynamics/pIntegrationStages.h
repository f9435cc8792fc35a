/* Integration stages: one adaptive Runge-Kutta run of the EOB dynamics from
 * an initial state to the stop test that fits the run, with the times
 * shifted to the caller's clock.
 *
 * Common arguments: the output array (a new array owned by the caller), the
 * sample count (written on every return), the initial state (never
 * modified), the absolute and relative tolerances, the initial step (for
 * resampled output also the output step), the minimum step, the start and
 * end times on the caller's clock (units of M), the run's parameter record
 * and, where present, the switch that resamples the output on a constant
 * step. The integration runs in stage time from 0 to tEnd - tStart.
 *
 * Every stage returns 0, or -1 after a message: when the integration fails,
 * when it ends because a step kept failing rather than by its stop test or
 * its end time, when it yields fewer than 3 samples, or when a run that goes
 * on until its stop test finds the binary flying apart (beyond r = 100 M,
 * moving outward with positive Newtonian energy). After a failure the
 * output pointer holds whatever array was already made (the caller destroys
 * a non-null one). */
#ifndef EOBWAVE_PINTEGRATIONSTAGES_H
#define EOBWAVE_PINTEGRATIONSTAGES_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Spin-aligned or precessing by params->alignedSpins, from a 14-value
 * precessing state; the output is always 15 rows (time and the 14 precessing
 * entries) by the sample count. The spin-aligned road integrates the aligned
 * view of the state and expands the result. */
EOB_EXPORT int SEOBIntegrateDynamics(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                     REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin, REAL8 tStart,
                                     REAL8 tEnd, SpinEOBParams *params, UINT4 constantSampling);

/* The same, but the spin-aligned road always keeps the adaptive steps. */
EOB_EXPORT int SEOBIntegrateDynamics_adaptive(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                              REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin,
                                              REAL8 tStart, REAL8 tEnd, SpinEOBParams *params,
                                              UINT4 constantSampling);

/* Spin-aligned run on the fast Hamiltonian from a 4-value state; the output
 * has 8 rows: t, r, phi, prT, pphi, dr/dt, dphi/dt and H. A positive start
 * time resamples the output on deltaT. */
EOB_EXPORT int SEOBIntegrateDynamics_SA(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                        REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin, REAL8 tStart,
                                        REAL8 tEnd, SpinEOBParams *params);

/* Conservative run up to tEnd (ending earlier only by the stop test), or,
 * for a negative tEnd, the dissipative run until the stop test with a
 * nominal end of 1000. */
EOB_EXPORT int SEOBIntegrateDynamics_Conserve(REAL8Array **dynamics, UINT4 *retLen, const REAL8Vector *initialState,
                                              REAL8 epsAbs, REAL8 epsRel, REAL8 deltaT, REAL8 deltaTMin,
                                              REAL8 tStart, REAL8 tEnd, SpinEOBParams *params,
                                              UINT4 constantSampling);

/* Expands n samples of spin-aligned output (rows t, r, phi, prT, pphi with
 * row stride n) into a new 15 x n array of precessing states with the spins
 * chi1 m1^2/M^2 and chi2 m2^2/M^2 along z. 0, or -1 when the array cannot be
 * created. */
EOB_EXPORT int SEOBConvertSpinAlignedDynamicsToGenericSpins(REAL8Array **dynamics, const REAL8Array *aligned, UINT4 n,
                                                            REAL8 chi1, REAL8 chi2, const SpinEOBParams *params);

EOB_END_DECLS

#endif
