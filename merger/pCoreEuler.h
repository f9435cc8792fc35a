/* Euler angles of the co-precessing (P) frame seen from the J-frame along the
 * joined time vector: from the orbital angular momentum of the dynamics up
 * to the attachment, continued past it at the precession rate of the
 * ringdown. alpha and beta are the spherical angles of the P-frame axis in
 * the J-frame, gamma obeys the minimal-rotation condition
 * dgamma/dt = -dalpha/dt cos(beta). All zero for aligned spins. */
#ifndef EOBWAVE_PCOREEULER_H
#define EOBWAVE_PCOREEULER_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* New vectors of N zeros in the three outputs, samples 0 ... N_dyn-1 filled
 * from the first N_dyn samples of dyn (N_dyn <= dyn->length <= N; at least
 * 3 samples unless the run's spins are aligned). 0, or -1 after a level-1
 * message; vectors already made stay in the outputs for the caller. */
EOB_EXPORT INT4 SEOBEulerJ2PFromDynamics(REAL8Vector **alphaJ2P, REAL8Vector **betaJ2P, REAL8Vector **gammaJ2P,
                                        const REAL8Vector *e1J, const REAL8Vector *e2J, const REAL8Vector *e3J,
                                        UINT4 N, UINT4 N_dyn, const SEOBdynamics *dyn, SpinEOBParams *params);

/* Fills samples N_dyn ... N-1 in place: alpha grows at
 * flip (Re sigmaQNM220 - Re sigmaQNM210) (frequencies in 1/M) from the last
 * dynamics sample, beta stays, gamma follows the minimal-rotation relation;
 * zeros for aligned spins. 0, or -1 for vectors shorter than N or (not
 * aligned) N_dyn = 0. */
EOB_EXPORT INT4 SEOBEulerJ2PPostMergerExtension(REAL8Vector *alphaJ2P, REAL8Vector *betaJ2P, REAL8Vector *gammaJ2P,
                                               COMPLEX16 sigmaQNM220, COMPLEX16 sigmaQNM210, const REAL8Vector *tVec,
                                               UINT4 N, UINT4 N_dyn, SpinEOBParams *params, INT4 flip);

EOB_END_DECLS

#endif
