/* Extended dynamics: the bare integrator output (time and the 14 entries of
 * the precessing state per sample) turned into the 36-row SEOBdynamics
 * record with velocities, polar quantities, orbital frequency, spin
 * projections on the orbital frame and the Hamiltonian; the wrapper of the
 * 8-row spin-aligned output; and the conversion of the tortoise momentum to
 * the ordinary one.
 *
 * Per sample, with x the position, p the momentum as integrated, S1, S2 the
 * spins (units of M^2), v = dx/dt from the conservative Hamilton equations,
 * Lhat = x cross p normalised, LN = x cross v normalised and
 * lambda = LN cross x normalised, the rows are:
 *   0 t; 1-3 x; 4-6 p; 7-9 S1; 10-12 S2; 13 phiRel; 14 phiPrec (copied);
 *   15-17 v; 18 r = |x|; 19 phi = phiRel + phiPrec; 20 prT = x.p / r;
 *   21 pphi = |x cross p|; 22 omega = |x cross v| / r^2;
 *   23, 24 S1.Lhat, S2.Lhat (S1.LN, S2.LN when the run's flagZframe is 1);
 *   25 H (precessing Hamiltonian, units of M, not divided by eta);
 *   26-28 chiA on n, lambda, LN; 29-31 chiS on n, lambda, LN
 *         (chi_i = S_i / (m_i/M)^2);
 *   32-35 standard builder: 0, rdot, prT, omega;
 *         conservative builder: flux / eta, the radial and azimuthal
 *         eccentric flux factors, omega.
 *
 * The builders refresh the spin and sigma vectors, the Kerr parameter and the
 * coefficient records of the parameter record for every sample, so after a
 * build the record holds the values of the last sample. */
#ifndef EOBWAVE_PEXTENDEDDYNAMICS_H
#define EOBWAVE_PEXTENDEDDYNAMICS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* array: at least 15 rows (time and the precessing state) of at least N
 * samples; the caller keeps it. On success *out is a new record owned by the
 * caller (DestroySEOBdynamics) and the result is 0; on failure -1 and *out
 * is left as it was. A flagZframe other than 0 or 1 is refused. */
EOB_EXPORT int SEOBComputeExtendedSEOBdynamics(SEOBdynamics **out, REAL8Array *array, int N,
                                               SpinEOBParams *params);

/* The same with rows 32 to 34 holding the flux and the eccentric factors. */
EOB_EXPORT int SEOBComputeExtendedSEOBdynamics_Conserve(SEOBdynamics **out, REAL8Array *array, int N,
                                                        SpinEOBParams *params);

/* Wraps an 8-row spin-aligned integrator output (t, r, phi, prT, pphi,
 * dr/dt, dphi/dt, H) of N samples without copying: on success the new record
 * owns the array (DestroySEOBSAdynamics releases both). -1 when the array is
 * null or smaller than 8 x N, or when the record cannot be allocated; the
 * array then stays with the caller and *out is left as it was. params is not
 * read. */
EOB_EXPORT int SEOBComputeExtendedSEOBSAdynamics(SEOBSAdynamics **out, REAL8Array *array, int N,
                                                 SpinEOBParams *params);

/* Ordinary momentum of the state values (x, tortoise p, S1, S2 in units of
 * M^2) into out; the inverse of p -> p + (csi - 1)(n.p) n with the tortoise
 * factor csi of the record's Hamiltonian coefficients (csi = 1 when the
 * record's tortoise flag is 0). dvalues is not read. Returns 0. */
EOB_EXPORT int TortoiseConvertMatrix(SpinEOBParams *params, const REAL8 *values, const REAL8 *dvalues,
                                     REAL8 out[3]);

EOB_END_DECLS

#endif
