/* NQC coefficients of every mode of a table along the fine dynamics.
 *
 * The stage first records the orbital-frequency peak time and the aligned
 * spins at that peak in the parameter record (tPeakOmega, chi1L_tPeakOmega,
 * chi2L_tPeakOmega); then, mode by mode in table order, it evaluates the
 * mode without NQC (which calibrates (2,1) and (5,5)), solves its ten NQC
 * coefficients and prepends them to *list. For near-equal masses and a small
 * spin asymmetry (q < 1.005, or q < 1.0005 in the spin-aligned stage, with
 * |chiA| < 0.15) the odd-m modes get all-zero coefficients without any
 * evaluation.
 *
 * Both stages return 0, or -1 after a level-1 message; the records of the
 * modes already added stay in the list, which the caller destroys. The
 * dynamics must hold at least two samples on a constant step. */
#ifndef EOBWAVE_PCORENQCLISTS_H
#define EOBWAVE_PCORENQCLISTS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* chi1L, chi2L: the dimensionless spin vectors in the orbital frame at the
 * peak (their third components are the aligned spins). */
EOB_EXPORT int SEOBCalculateSphHarmListNQCCoefficientsV4(SphHarmListEOBNonQCCoeffs **list, INT4 modes[][2],
                                                         UINT4 nmodes, REAL8 tPeakOmega, SEOBdynamics *dyn,
                                                         SpinEOBParams *params, const REAL8Vector *chi1L,
                                                         const REAL8Vector *chi2L);

/* The aligned spins at the peak are the run's chi1z and chi2z. */
EOB_EXPORT int SEOBSACalculateSphHarmListNQCCoefficientsV4(SphHarmListEOBNonQCCoeffs **list, INT4 modes[][2],
                                                           UINT4 nmodes, REAL8 tPeakOmega, SEOBSAdynamics *dyn,
                                                           SpinEOBParams *params);

EOB_END_DECLS

#endif
