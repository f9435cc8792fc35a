/* Numerical-relativity fits that pin the modes at merger.
 *
 * For the modes (2,2), (2,1), (3,3), (4,4) and (5,5): the mode amplitude at
 * its attachment point, the first and second time derivatives of the
 * amplitude, the mode frequency M omega and its time derivative; and the time
 * from the attachment point of the (2,2) mode to the peak of the orbital
 * frequency. Amplitudes are in the normalisation of the factorized modes,
 * derivatives per unit time M, the time offset in units of M.
 *
 * The amplitude family takes the two masses (only their ratio matters) and
 * chiS = (chi1 + chi2)/2, chiA = (chi1 - chi2)/2 of the spin components along
 * the orbital angular momentum; it always sees the heavier body first
 * (exchanging the masses together with the sign of chiA changes nothing).
 * The frequency fits take eta and one effective spin chi from the caller.
 *
 * Every fit but the time offset refuses any other mode with a level-1 message
 * and returns the failure value (REAL8FailNaN). */
#ifndef EOBWAVE_PNRPEAKFITS_H
#define EOBWAVE_PNRPEAKFITS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Time from the attachment point to the orbital-frequency peak, from the
 * masses in the order passed and the two aligned spins; the host's Deltat22
 * replaces the fit when hp->useOverrides is set (hp may be null: no
 * override). (5,5) adds 10 M; every other mode gets the (2,2) value. Never
 * fails. */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakDeltaTv4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z,
                                                   const HyperParams *hp);

/* Amplitude of the mode at its attachment point. */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakAmplitudeV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA);

/* First time derivative of that amplitude (exactly 0 for (2,2)). */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakADotV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA);

/* Second time derivative of that amplitude. */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakADDotV4(INT4 l, INT4 m, REAL8 m1, REAL8 m2, REAL8 chiS, REAL8 chiA);

/* Mode frequency M omega at the attachment point. */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakOmegaV4(INT4 l, INT4 m, REAL8 eta, REAL8 chi);

/* Time derivative of the mode frequency at the attachment point. */
EOB_EXPORT REAL8 VekSimIMREOBGetNRSpinPeakOmegaDotV4(INT4 l, INT4 m, REAL8 eta, REAL8 chi);

EOB_END_DECLS

#endif
