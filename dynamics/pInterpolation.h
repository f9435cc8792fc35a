/* Values of the extended dynamics between samples, and the time of the peak
 * of the orbital frequency.
 *
 * An interpolated sample of an SEOBdynamics record is a vector of 36
 * doubles: the requested time, then rows 1 to 35 of the record at that time
 * in row order (entry 25 is H, entries 32 to 35 the auxiliary rows). One of
 * an SEOBSAdynamics record has 5: the time, r, phi, prT and pphi. Each row
 * is a natural cubic spline through up to 20 samples on either side of the
 * bracketing sample.
 *
 * The interpolators store the new vector in *out before anything can fail:
 * the caller owns and destroys it on every return in which it was
 * allocated. */
#ifndef EOBWAVE_PINTERPOLATION_H
#define EOBWAVE_PINTERPOLATION_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* 0 with *out = the 36 values at time t (units of M); -1 when the vector
 * cannot be allocated, when t lies outside the record's times, when the
 * record has fewer than 3 samples or its times do not increase strictly
 * (*out then holds zeros). */
EOB_EXPORT int SEOBInterpolateDynamicsAtTime(REAL8Vector **out, REAL8 t, const SEOBdynamics *dyn);

/* The same for a spin-aligned record: 5 values. */
EOB_EXPORT int SEOBInterpolateSADynamicsAtTime(REAL8Vector **out, REAL8 t, const SEOBSAdynamics *dyn);

/* Time of the peak of the omega row over the first N samples: the latest of
 * the largest interior local maxima, refined to a zero of the derivative of a
 * natural cubic spline through all N samples, or, when there is none within
 * 10% of the global maximum or it lies within 3 samples of either end, the
 * last time (with a warning). array and params are not read. Sets
 * *found = 1 and returns 0; -1 after a message, with nothing written, when
 * tPeakOmega or found is null. */
EOB_EXPORT int SEOBLocateTimePeakOmega(REAL8 *tPeakOmega, INT4 *found, REAL8Array *array, const SEOBdynamics *dyn,
                                       INT4 N, SpinEOBParams *params);

/* The same on the omega and t rows of a spin-aligned record. */
EOB_EXPORT int SEOBSALocateTimePeakOmega(REAL8 *tPeakOmega, INT4 *found, const SEOBSAdynamics *dyn, INT4 N,
                                         SpinEOBParams *params);

EOB_END_DECLS

#endif
