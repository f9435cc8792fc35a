/* Run drivers: one waveform from start to finish through the numbered steps
 * of a run (parameter checks, parameter record, initial conditions, coarse
 * adaptive integration, fine integration on a 0.02 M grid stepped back from
 * the end, NQC-corrected co-precessing modes, ringdown, joins, rotations into
 * the frame of the total angular momentum and to the observer, h+ and hx).
 *
 * Every step is logged at level 4 ("Step %d_ ..."); every run ends by logging
 * "Program END\n\n" and, when it failed, "Program abort at step %d\n" at
 * level 1. A run returns 0 on success and -1 on failure; its outputs are
 * written only by a successful run, so after a failure the caller's pointers
 * and its SEOBCoreOutputs are as the caller left them.
 *
 * Inputs are checked before anything runs, with a level-1 message naming the
 * parameter: masses finite and positive (the heavier body goes first, each
 * spin moving with its mass), spin components finite with norms at most 1,
 * f_min, deltaT and distance finite and positive, e0 finite in [0, 1), the
 * angles finite, the host's tStepBack not NaN, and the storage the run needs
 * countable in 32 bits.
 *
 * The process-wide stop radius (get_h_rISCO) is lowered by 1 whenever an
 * eccentric run repeats its fine stage, and is put back to its value at entry
 * on every exit of the run, so equal calls give equal waveforms. Each
 * repetition of the fine stage starts from the same stop-condition memory as
 * the first. At most 8 fine passes are made.
 *
 * Debug modes (set_InputDebugFlag): 1 writes the tables "debug_h%d%d.dat" of
 * the modes (2,1) ... (4,4) along the coarse dynamics and fails the run at
 * step 4; 2 writes them with the time axis shifted by the attachment time and
 * fails the run at step 8; 3 writes "debug_nqc_h22.dat" (the NQC factor of
 * (2,2) along the fine dynamics) and goes on. The tables are written into the
 * current directory; without a debug mode a run writes no file.
 *
 * The drivers and genwave keep process-wide state, so they run one at a time:
 * calls from several host threads are serialized on one process-wide lock. */
#ifndef EOBWAVE_PEVOLVE_H
#define EOBWAVE_PEVOLVE_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* The precessing, possibly eccentric run. Masses in solar masses, spins
 * dimensionless, distance in Mpc, f_min the starting gravitational-wave
 * frequency in Hz, deltaT the sampling interval in s, phi and inclination in
 * radians; onlyL2 != 0 restricts h+ and hx to the l = 2 modes. hp must not be
 * null (its flagZframe is set to 0); outputs is allocated zero-filled by the
 * caller. On success *hplus and *hcross are new series (epoch: the time of
 * the first sample in s relative to the peak of |h22|^2 + |h21|^2 of the
 * co-precessing modes) and outputs receives the observer-frame modes hIlm and
 * the joined dynamics; the caller owns them all. */
EOB_EXPORT int evolve(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y, REAL8 chi2z,
                      INT4 onlyL2, HyperParams *hp, REAL8TimeSeries **hplus, REAL8TimeSeries **hcross,
                      SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance, REAL8 e0, REAL8 f_min, REAL8 deltaT,
                      REAL8 inclination);

/* The same run with a coarse stage that keeps its adaptive steps also for
 * aligned spins (for precessing spins the two drivers agree bit for bit). */
EOB_EXPORT int evolve_adaptive(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y,
                               REAL8 chi2z, INT4 onlyL2, HyperParams *hp, REAL8TimeSeries **hplus,
                               REAL8TimeSeries **hcross, SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance, REAL8 e0,
                               REAL8 f_min, REAL8 deltaT, REAL8 inclination);

/* The spin-aligned run on the fast aligned Hamiltonian: spins are the z
 * components. On success *tVec is the joined time vector (units of M) and
 * *hlm the joined list of co-precessing mode amplitudes and phases on it; in
 * attach-only mode (attachOnly != 0) the coarse and fine modes are joined
 * without ringdown and the times shifted by the attachment time. The caller
 * owns both. */
EOB_EXPORT int evolve_SA(REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z, REAL8 e0, REAL8 f_min, REAL8 deltaT,
                         HyperParams *hp, REAL8Vector **tVec, SphHarmListCAmpPhaseSequence **hlm, INT4 attachOnly);

/* Highest starting frequency (Hz) that the drivers take without a warning,
 * 10.5^(-3/2) / (pi M) with M = mTotal solar masses in seconds. Returns 0, or
 * -1 (fMax untouched) for a null fMax or an mTotal that is not finite and
 * positive. */
EOB_EXPORT INT4 VekEOBHighestInitialFreq(REAL8 *fMax, REAL8 mTotal);

EOB_END_DECLS

#endif
