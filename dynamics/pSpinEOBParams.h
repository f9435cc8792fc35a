/* Construction of the parameter record of one run. */
#ifndef EOBWAVE_PSPINEOBPARAMS_H
#define EOBWAVE_PSPINEOBPARAMS_H

#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* m1 >= m2 > 0 in solar masses, dimensionless spins, the host's settings
 * (may be null) and the initial eccentricity; null on failure. */
EOB_EXPORT SpinEOBParams *CreateSpinEOBParams(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x,
                                             REAL8 chi2y, REAL8 chi2z, const HyperParams *hp, REAL8 e0);

/* Effective aligned spin (1 - 2 eta) chiS + dm chiA used as the Kerr
 * parameter of the factorized-waveform coefficients. */
EOB_EXPORT REAL8 SEOBCalculatetplspin(REAL8 m1, REAL8 m2, REAL8 eta, REAL8 chi1z, REAL8 chi2z);

EOB_END_DECLS

#endif
