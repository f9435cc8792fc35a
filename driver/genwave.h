/* The one-call entry: h+ and hx of a binary black hole in plain heap buffers.
 */
#ifndef EOBWAVE_GENWAVE_H
#define EOBWAVE_GENWAVE_H

#include "../support/eobExport.h"

EOB_BEGIN_DECLS

/* Runs the precessing driver (evolve) with default settings (no calibration
 * overrides, solved initial conditions, a step back of 200 M) and turns h+
 * and hx by one constant angle so that atan2(-h+, hx) at the first sample of
 * largest |h22| of the observer-frame (2,2) mode equals phic.
 *
 * Units: solar masses, dimensionless spins, f_min in Hz (starting
 * gravitational-wave frequency), e0 the initial eccentricity, distance in
 * Mpc, inclination, phi (reference azimuth) and phic in radians, deltaT in s;
 * onlyL2 != 0 keeps only the l = 2 modes in h+ and hx.
 *
 * On success *hplus and *hcross receive n samples each, *epoch the time of
 * the first sample in s relative to the peak of |h22|^2 + |h21|^2 of the
 * co-precessing modes (negative), *length the sample count n: four buffers
 * from malloc that the host releases with free. On failure (bad input, a
 * failed run, an empty or non-finite waveform, no memory) a message is
 * logged and the four pointers are left untouched, so a host that sets them
 * to null before the call detects the failure by finding them null.
 *
 * The call releases every tracked block that it allocated itself and nothing
 * else: library objects the host made before the call stay valid. The
 * process-wide stop radius is as it was before the call. One waveform at a
 * time per process: calls from several host threads (and calls of evolve,
 * evolve_adaptive, evolve_SA and evolve_conserv) are serialized on one
 * process-wide lock, each giving what it gives alone. */
EOB_EXPORT void genwave(double **hplus, double **hcross, double **epoch, size_t **length, double m1, double m2,
                        double chi1x, double chi1y, double chi1z, double chi2x, double chi2y, double chi2z, int onlyL2,
                        double f_min, double e0, double distance, double inclination, double phi, double phic,
                        double deltaT);

EOB_END_DECLS

#endif
