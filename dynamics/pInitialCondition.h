/* Initial conditions of the orbital integration: the starting state of a run
 * from the starting frequency, the eccentricity and the spins, by an
 * explicit start taken from the host's settings or by solving for a
 * spherical orbit of the spinning EOB Hamiltonian whose orbital frequency is
 * the requested one, with the small radial momentum of the radiation-driven
 * inspiral for circular runs.
 *
 * States are 14-entry precessing states: position, tortoise momentum (per
 * reduced mass), the two spins in units of M^2, phiRel and phiPrec (both
 * start at 0). Spins handed to the spherical-orbit solves are in solar
 * masses squared (S_i = chi_i m_i^2), never normalised.
 *
 * Also here: the 3-vector and rotation routines of the two-frame scheme in
 * which the orbit is solved, and the second derivatives of the Hamiltonian
 * in spherical variables with the robust central difference behind them. */
#ifndef EOBWAVE_PINITIALCONDITION_H
#define EOBWAVE_PINITIALCONDITION_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

#include <gsl/gsl_math.h>
#include <gsl/gsl_matrix.h>

EOB_BEGIN_DECLS

/* Parameter record of the spherical-orbit residuals: the trial state x, p,
 * S1, S2 (spins in solar masses squared), the run's record, the target
 * orbital frequency (units of 1/M) and the eccentric term of the radial
 * condition (0 for a circular orbit). */
typedef struct tagSphericalOrbitParams {
    REAL8 values[12];
    SpinEOBParams *params;
    REAL8 omega;
    REAL8 e0Term;
} SphericalOrbitParams;

/* Argument record of the second-derivative adapters: the 12 spherical values
 * r, theta, phi, pr, ptheta, pphi, S1, S2 (spins in solar masses squared),
 * the run's record, the index of the value varied, and the first derivative
 * that is differentiated (0: dH/dr, 4: dH/dptheta, 5: dH/dpphi). */
typedef struct tagSphHamiltonianDeriv2Args {
    const REAL8 *sphValues;
    SpinEOBParams *params;
    UINT4 varyParam1;
    UINT4 varyParam2;
} SphHamiltonianDeriv2Args;

/* Starting state of a dissipative run into IC (at least 12 entries, 14 in
 * the drivers; every entry is set to 0 first). MfMin is the starting
 * gravitational-wave frequency times the total mass in seconds, e0 the
 * initial eccentricity. An explicit start from params->hyperParams (r0 > 0
 * and pphi0 > 0) is taken as it is; otherwise the aligned-spin or precessing
 * spherical-orbit solve by params->alignedSpins. Returns 0, or -1 when the
 * start cannot be formed (after a message, except for a null record and a
 * root finder that does not converge within its iteration cap); IC is then
 * to be discarded. */
EOB_EXPORT int SEOBInitialConditions(REAL8Vector *IC, REAL8 MfMin, REAL8 e0, SpinEOBParams *params);

/* Starting state of a conservative run, with the contract, the checks and
 * the explicit start of SEOBInitialConditions. The solve follows the
 * process-wide conservative-run time (get_ConserveTime): a negative time
 * gives the dissipative precessing start (aligned spins as (0, 0, chi m^2));
 * otherwise a semi-latus rectum set in the record (semiLatus > 0) gives the
 * equatorial orbit with turning points semiLatus / (1 -+ e0) (semiLatusAux
 * in place of the inclination), and without one the conservative eccentric
 * start: the spherical orbit at MfMin / (1 + e0^2)^(3/2) moved outward to
 * x / (1 - e0) with py (1 - e0) and no radial momentum. e0 outside [0, 1) is
 * refused by both conservative solves. */
EOB_EXPORT int SEOBInitialConditions_Conserve(REAL8Vector *IC, REAL8 MfMin, REAL8 e0, SpinEOBParams *params);

/* Component i (0, 1, 2) of a x b. */
EOB_EXPORT REAL8 CalculateCrossProduct(INT4 i, const REAL8 a[3], const REAL8 b[3]);
/* Divides v by its norm in place (no test for a zero vector); returns 0. */
EOB_EXPORT int NormalizeVector(REAL8 v[3]);
EOB_EXPORT REAL8 CalculateDotProduct(const REAL8 a[3], const REAL8 b[3]);
/* The 3 x 3 matrix with rows r, v, L and its inverse, taken as the
 * transpose (the rows are meant to be orthonormal); returns 0. */
EOB_EXPORT int CalculateRotationMatrix(gsl_matrix *rotMatrix, gsl_matrix *rotInverse, const REAL8 r[3],
                                       const REAL8 v[3], const REAL8 L[3]);
/* a = rotMatrix a; returns 0. */
EOB_EXPORT int ApplyRotationMatrix(const gsl_matrix *rotMatrix, REAL8 a[3]);

/* Central derivative of F at x with first step h; when its error estimate
 * exceeds 1% of the value, up to ten retries with the steps 2 i h and
 * h / (2 i) keep the first estimate that is accurate to 1%, and when none
 * is, the first estimate stands (with a message). Returns 0, or -1 with a
 * message when the derivative is not a number; *result is then the failure
 * value. */
EOB_EXPORT int VekRobustDerivative(const gsl_function *F, REAL8 x, REAL8 h, REAL8 *result, REAL8 *absErr);

/* d/d(sphValues[idx1]) of the first derivative selected by idx2 (0: dH/dr
 * at fixed spherical momenta, 4: dH/dptheta, 5: dH/dpphi) of the aligned-spin
 * Hamiltonian H/eta, by a central difference with step 1e-4; the failure
 * value when the difference fails or is not a number. Uses the record's
 * tortoise flag. */
EOB_EXPORT REAL8 VekCalculateSphHamiltonianDeriv2(int idx1, int idx2, const REAL8 sphValues[12],
                                                  SpinEOBParams *params);
/* The same for the precessing Hamiltonian, by the robust derivative with
 * first step 0.003; the first derivatives come from the flux-free
 * precessing equations of motion when both spins are tilted against the
 * orbital angular momentum, so the call refreshes the record as those do. */
EOB_EXPORT REAL8 VekCalculateSphHamiltonianDeriv2Prec(int idx1, int idx2, const REAL8 sphValues[12],
                                                      SpinEOBParams *params);

EOB_END_DECLS

#endif
