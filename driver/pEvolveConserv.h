/* Conservative diagnostic run: the first steps of a run in the conservative
 * setting and one evaluation of the precessing Hamiltonian with its component
 * dump. */
#ifndef EOBWAVE_PEVOLVECONSERV_H
#define EOBWAVE_PEVOLVECONSERV_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* Checks the parameters as the run drivers do (masses finite and positive,
 * the heavier body first with its spin, spin components finite with norms at
 * most 1, f_min and deltaT finite and positive, e0 in [0, 1), deltaT below
 * the Nyquist limit of the ringdown; there is no mass-ratio limit), builds the
 * parameter record, solves the conservative initial conditions
 * (SEOBInitialConditions_Conserve: their choice follows get_ConserveTime and
 * hp->semiLatus) and evaluates the precessing Hamiltonian once at that state,
 * with px replaced by -0.01, while the Hamiltonian's debug switch is on: the
 * Hamiltonian logs its components at level 5 and its value at level 1.
 * Nothing is integrated and no output is written.
 *
 * Units as for evolve. hp must not be null; its flagZframe is set to 0.
 * outputs, phi and distance are not read. Always returns -1 after the abort
 * line "Program abort at step %d": step 3 when the Hamiltonian was evaluated,
 * 1 or 2 when the run stopped earlier. The debug switch (get_DebugFlag), the
 * stop radius and every other process-wide setting are as they were before
 * the call; every tracked block the call makes is released. */
EOB_EXPORT int evolve_conserv(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x, REAL8 chi2y,
                              REAL8 chi2z, HyperParams *hp, SEOBCoreOutputs *outputs, REAL8 phi, REAL8 distance,
                              REAL8 e0, REAL8 f_min, REAL8 deltaT);

EOB_END_DECLS

#endif
