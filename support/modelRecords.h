/* Records shared by the stages of a run: the parameter record, the host's
 * settings, the dynamics records, the outputs record, the per-mode lists and
 * the small state records. */
#ifndef EOBWAVE_MODELRECORDS_H
#define EOBWAVE_MODELRECORDS_H

#include "eobExport.h"
#include "myUtils.h"

EOB_BEGIN_DECLS

/* Coefficient records defined by the Hamiltonian, waveform and flux code. */
typedef struct tagHamiltonianCoeffs HamiltonianCoeffs;
typedef struct tagSAHamiltonianCoeffs SAHamiltonianCoeffs;
typedef struct tagHamiltonianCoeffConsts HamiltonianCoeffConsts;
typedef struct tagNewtonMultipolePrefixes NewtonMultipolePrefixes;
typedef struct tagFacWaveformCoefficients FacWaveformCoefficients;
typedef struct tagEccCorrectionCoeffs EccCorrectionCoeffs;

/* NQC coefficients of one mode: amplitude a1..a5 (with a3S), phase b1..b4. */
typedef struct tagEOBNonQCCoeffs {
    REAL8 a1, a2, a3, a3S, a4, a5;
    REAL8 b1, b2, b3, b4;
} EOBNonQCCoeffs;

/* Spin-aligned state: separation, orbital phase, tortoise radial momentum and
 * orbital angular momentum (per reduced mass). */
typedef struct tagAlignedState {
    REAL8 r, phi, prT, pphi;
} AlignedState;

/* Precessing state: position, momentum (tortoise while integrating), the two
 * spins in units of M^2, and the two phase angles. */
typedef struct tagPrecessingState {
    REAL8 x, y, z;
    REAL8 px, py, pz;
    REAL8 S1x, S1y, S1z;
    REAL8 S2x, S2y, S2z;
    REAL8 phiRel, phiPrec;
} PrecessingState;

/* The host's settings record. */
typedef struct tagHyperParams {
    REAL8 semiLatus;
    REAL8 semiLatusAux;
    REAL8 KK;
    REAL8 dSO;
    REAL8 dSS;
    REAL8 Deltat22;
    INT4 useOverrides;
    INT4 flagZframe;
    REAL8 r0;
    REAL8 pr0;
    REAL8 pphi0;
    REAL8 ptheta0;
    REAL8 tStepBack;
} HyperParams;

/* Parameter record of one run (masses in solar masses, spins in M^2). */
typedef struct tagSpinEOBParams {
    REAL8 eta;
    REAL8 m1;
    REAL8 m2;
    REAL8 a;
    REAL8 chi1z;
    REAL8 chi2z;
    REAL8 semiLatus;
    REAL8 e0;
    REAL8 semiLatusAux;
    REAL8 omega;
    INT4 omegaPeaked;
    INT4 terminationReason;
    REAL8 prevRdot;
    REAL8 chi1L_tPeakOmega;
    REAL8 chi2L_tPeakOmega;
    REAL8 tPeakOmega;
    REAL8Vector *s1Vec;
    REAL8Vector *s2Vec;
    REAL8Vector *sigmaStar;
    REAL8Vector *sigmaKerr;
    HamiltonianCoeffs *hamCoeffs;
    SAHamiltonianCoeffs *hamSACoeffs;
    HamiltonianCoeffConsts *hamCoeffConsts;
    HyperParams *hyperParams;
    NewtonMultipolePrefixes *prefixes;
    FacWaveformCoefficients *hCoeffs;
    EccCorrectionCoeffs *eccCoeffs;
    EOBNonQCCoeffs *nqcCoeffs;
    COMPLEX16 cal21;
    REAL8 cal21E;
    REAL8 calSpare1;
    REAL8 calSpare2;
    REAL8 calSpare3;
    REAL8 calSpare4;
    COMPLEX16 cal55;
    REAL8 tWind;
    REAL8 wWind;
    INT4 tortoise;
    INT4 alignedSpins;
    INT4 ignorflux;
    INT4 hmTerms;
    REAL8 lastH;
} SpinEOBParams;

/* Extended dynamics: 36 rows of N samples with named row views. */
typedef struct tagSEOBdynamics {
    UINT4 length;
    REAL8 tAttach;
    REAL8Array *array;
    /* row views, in field order: rows 0-24, 26-31, then 25, then 32-35 */
    REAL8 *t;
    REAL8 *x, *y, *z;
    REAL8 *px, *py, *pz;
    REAL8 *S1x, *S1y, *S1z;
    REAL8 *S2x, *S2y, *S2z;
    REAL8 *phiRel, *phiPrec;
    REAL8 *vx, *vy, *vz;
    REAL8 *r, *phi, *prT, *pphi;
    REAL8 *omega;
    REAL8 *S1dotLhat, *S2dotLhat;
    REAL8 *chiA_r, *chiA_lam, *chiA_LN;
    REAL8 *chiS_r, *chiS_lam, *chiS_LN;
    REAL8 *H;
    REAL8 *aux0, *aux1, *aux2, *aux3;
} SEOBdynamics;

#define SEOB_DYNAMICS_ROWS 36

/* Spin-aligned dynamics. */
typedef struct tagSEOBSAdynamics {
    UINT4 length;
    REAL8Array *array;
    REAL8 *t;
    REAL8 *r;
    REAL8 *phi;
    REAL8 *prT;
    REAL8 *pphi;
    REAL8 *rdot;
    REAL8 *omega;
    REAL8 *spare0;
    REAL8 *spare1;
    REAL8 *H;
} SEOBSAdynamics;

#define SEOB_SA_DYNAMICS_ROWS 10

/* Exported for hosts; nothing in the library fills it. */
typedef struct tagSpinEOBDynamics {
    INT4 length;
    REAL8Vector *series0, *series1, *series2, *series3, *series4, *series5, *series6;
} SpinEOBDynamics;

/* Samples of one mode: times, complex amplitude and phase. */
typedef struct tagCAmpPhaseSequence {
    REAL8Vector *xdata;
    REAL8Vector *camp_real;
    REAL8Vector *camp_imag;
    REAL8Vector *phase;
} CAmpPhaseSequence;

typedef struct tagSphHarmListCAmpPhaseSequence {
    CAmpPhaseSequence *sequence;
    INT4 l;
    INT4 m;
    struct tagSphHarmListCAmpPhaseSequence *next;
} SphHarmListCAmpPhaseSequence;

typedef struct tagSphHarmListEOBNonQCCoeffs {
    EOBNonQCCoeffs *nqcCoeffs;
    INT4 l;
    INT4 m;
    struct tagSphHarmListEOBNonQCCoeffs *next;
} SphHarmListEOBNonQCCoeffs;

/* Complex modes on one shared time vector, owned by the oldest node. */
typedef struct tagSphHarmTimeSeries {
    COMPLEX16TimeSeries *mode;
    INT4 l;
    INT4 m;
    REAL8Vector *tdata;
    REAL8 tAttach;
    struct tagSphHarmTimeSeries *next;
} SphHarmTimeSeries;

/* What a full driver hands back besides h+ and hx; zero-allocated by the caller. */
typedef struct tagSEOBCoreOutputs {
    SphHarmTimeSeries *hIlm;
    SEOBdynamics *dynamics;
    REAL8Vector *auxVector;
} SEOBCoreOutputs;

EOB_EXPORT void DestroySpinEOBParams(SpinEOBParams *p);
EOB_EXPORT SEOBdynamics *CreateSEOBdynamics(UINT4 length);
EOB_EXPORT void DestroySEOBdynamics(SEOBdynamics *d);
EOB_EXPORT SEOBSAdynamics *CreateSEOBSAdynamics(UINT4 length);
EOB_EXPORT void DestroySEOBSAdynamics(SEOBSAdynamics *d);
EOB_EXPORT SpinEOBDynamics *CreateSpinEOBDynamics(INT4 length);
EOB_EXPORT void DestroySpinEOBDynamics(SpinEOBDynamics *d);
EOB_EXPORT void DestroySEOBCoreOutputs(SEOBCoreOutputs *o);

EOB_EXPORT INT4 CAmpPhaseSequence_Init(CAmpPhaseSequence **out, INT4 length);
EOB_EXPORT void DestroyCAmpPhaseSequence(CAmpPhaseSequence *s);
EOB_EXPORT INT4 SphHarmListCAmpPhaseSequence_AddMode(SphHarmListCAmpPhaseSequence **list, CAmpPhaseSequence *s,
                                                    INT4 l, INT4 m);
EOB_EXPORT SphHarmListCAmpPhaseSequence *SphHarmListCAmpPhaseSequence_GetMode(SphHarmListCAmpPhaseSequence *list,
                                                                            INT4 l, INT4 m);
EOB_EXPORT INT4 DestroySphHarmListCAmpPhaseSequence(SphHarmListCAmpPhaseSequence *list);
EOB_EXPORT INT4 SphHarmListEOBNonQCCoeffs_AddMode(SphHarmListEOBNonQCCoeffs **list, EOBNonQCCoeffs *c, INT4 l,
                                                 INT4 m);
EOB_EXPORT SphHarmListEOBNonQCCoeffs *SphHarmListEOBNonQCCoeffs_GetMode(SphHarmListEOBNonQCCoeffs *list, INT4 l,
                                                                      INT4 m);
EOB_EXPORT INT4 DestroySphHarmListEOBNonQCCoeffs(SphHarmListEOBNonQCCoeffs *list);
EOB_EXPORT SphHarmTimeSeries *VekSphHarmTimeSeriesAddMode(SphHarmTimeSeries *list, const COMPLEX16TimeSeries *ts,
                                                         INT4 l, INT4 m);
EOB_EXPORT void VekSphHarmTimeSeriesSetTData(SphHarmTimeSeries *list, REAL8Vector *tdata);
EOB_EXPORT COMPLEX16TimeSeries *VekSphHarmTimeSeriesGetMode(SphHarmTimeSeries *list, INT4 l, INT4 m);
EOB_EXPORT void DestroySphHarmTimeSeries(SphHarmTimeSeries *list);

EOB_END_DECLS

#endif
