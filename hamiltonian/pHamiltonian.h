/* The effective-one-body Hamiltonian of a spinning binary: the calibrated
 * coefficient records and their set-ups, the fast spin-aligned, spin-aligned
 * and precessing Hamiltonians with their metric potentials, numerical partial
 * derivatives, and the spin-aligned orbital frequency and non-Keplerian
 * coefficient.
 *
 * Every Hamiltonian returns the real two-body Hamiltonian
 * H_real = sqrt(1 + 2 eta (H_eff - 1)) in units of the total mass M; momenta
 * are per reduced mass, spins inside the Hamiltonians in units of M^2. */
#ifndef EOBWAVE_PHAMILTONIAN_H
#define EOBWAVE_PHAMILTONIAN_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"
#include "../support/myUtils.h"

EOB_BEGIN_DECLS

/* Calibrated coefficients of the radial potential and the spin couplings. */
struct tagHamiltonianCoeffs {
    REAL8 KK;        /* calibration constant K of Delta_t */
    REAL8 k0;        /* K (m - 1), m = eta K - 1 */
    REAL8 k1;        /* coefficients of the logarithmic expansion of Delta_u */
    REAL8 k2;
    REAL8 k3;
    REAL8 k4;
    REAL8 k5;        /* 4PN */
    REAL8 k5l;       /* coefficient of u^5 ln u */
    REAL8 b3;        /* frame-dragging corrections (always 0) */
    REAL8 bb3;
    REAL8 dSOLegacy; /* older spin-orbit calibration, multiplies sigma* (always 0) */
    REAL8 dSO;       /* spin-orbit calibration, multiplies sigmaKerr */
    REAL8 dSSLegacy; /* older spin-spin calibration (always 0) */
    REAL8 dSS;       /* spin-spin calibration, multiplies S1^2 + S2^2 */
    INT4 updateCoeffs; /* non-zero: the precessing Hamiltonian refits from its own spins */
};

/* Precomputed coefficients of the fast spin-aligned Hamiltonian (36 slots). */
struct tagSAHamiltonianCoeffs {
    REAL8 eta;
    REAL8 a;              /* |sigmaKerr_z| */
    REAL8 a2;
    REAL8 unused3;        /* never written, never read */
    REAL8 sigmaStarZ;
    REAL8 sigmaKerrZ;     /* signed */
    REAL8 invEtaKKMinus1; /* 1 / (eta K - 1) */
    REAL8 k0;
    REAL8 k1;
    REAL8 k2;
    REAL8 k3;
    REAL8 k4;
    REAL8 k5;
    REAL8 k5l;
    REAL8 dCoeffU2;
    REAL8 dCoeffU3;
    REAL8 b3;
    REAL8 bb3;
    REAL8 z3;
    REAL8 gyroU; /* first-order gyro-gravitomagnetic factors */
    REAL8 gyroQ;
    REAL8 gyroP;
    REAL8 ssU2;  /* higher-order factors multiplying sigma*_z */
    REAL8 ssUQ;
    REAL8 ssP2;
    REAL8 ssQ2;
    REAL8 ssUP;
    REAL8 ssQP;
    REAL8 skU2;  /* higher-order factors multiplying sigmaKerr_z */
    REAL8 skUQ;
    REAL8 skP2;
    REAL8 skQ2;
    REAL8 skUP;
    REAL8 skQP;
    REAL8 etaDSO;
    REAL8 etaDSS;
};

/* Parts of k2 to k5 multiplying a^0, a^2, a^4 for a K that depends on eta only. */
struct tagHamiltonianCoeffConsts {
    REAL8 k2a0;
    REAL8 k2a2;
    REAL8 k3a0;
    REAL8 k3a2;
    REAL8 k4a0;
    REAL8 k4a2;
    REAL8 k4a4;
    REAL8 k5a0;
    REAL8 k5a2;
    REAL8 k5a4;
};

/* Coefficient set-ups. */
EOB_EXPORT int VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(HamiltonianCoeffs *c, REAL8 eta, REAL8 a, REAL8 chi,
                                                      int version, const HyperParams *hp);
EOB_EXPORT int EOBCalculateSpinEOBHamCoeffs(HamiltonianCoeffs *c, REAL8 eta, REAL8 a, const HyperParams *hp);
EOB_EXPORT void CalculateSpinEOBHSACoeffs(REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z, SAHamiltonianCoeffs *out);
EOB_EXPORT int VekEOBSpinPrecCalcSEOBHCoeffConstants(REAL8 eta, HamiltonianCoeffConsts *out);

/* Spin-aligned Hamiltonians and metric potentials. */
EOB_EXPORT REAL8 EOBHamiltonian(REAL8 eta, const REAL8Vector *x, const REAL8Vector *p, const REAL8Vector *S1,
                                const REAL8Vector *S2, const REAL8Vector *sigmaKerr, const REAL8Vector *sigmaStar,
                                int tortoise, const HamiltonianCoeffs *c);
EOB_EXPORT REAL8 EOBSAHamiltonian(REAL8 r, REAL8 prT, REAL8 pphi, const SAHamiltonianCoeffs *c, REAL8 *csi);
EOB_EXPORT REAL8 VekSimIMRSpinEOBHamiltonianDeltaT(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a);
EOB_EXPORT REAL8 VekSimIMRSpinEOBHamiltonianDeltaR(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a);

/* Precessing Hamiltonian and its metric potentials. */
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonian(REAL8 eta, const REAL8Vector *x, const REAL8Vector *pT,
                                                 const REAL8Vector *S1, const REAL8Vector *S2,
                                                 const REAL8Vector *sigmaKerr, const REAL8Vector *sigmaStar,
                                                 int tortoise, const HamiltonianCoeffs *c, const HyperParams *hp);
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonianDeltaT(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a);
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonianDeltaR(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a);

/* Numerical partial derivatives of H/eta and the spin-aligned orbital frequency.
 * Both derivative routines take the spins of the state in solar-mass^2 units;
 * VekSpinHcapNumDerivWRTParam differentiates in those units, while
 * VekSpinPrecHcapNumDerivWRTParam differentiates with respect to the spins in
 * units of M^2 (its steps are scaled to them). An index outside 0..11, a
 * failing Hamiltonian or a NaN derivative gives the failure value. */
EOB_EXPORT REAL8 VekSpinHcapNumDerivWRTParam(int paramIdx, const REAL8 values[12], SpinEOBParams *params);
EOB_EXPORT REAL8 VekSpinPrecHcapNumDerivWRTParam(int paramIdx, const REAL8 values[14], SpinEOBParams *params);
EOB_EXPORT REAL8 VekSimIMRSpinAlignedEOBCalcOmega(const REAL8 values[4], SpinEOBParams *params, REAL8 step);
EOB_EXPORT REAL8 VekSimIMRSpinAlignedEOBNonKeplerCoeff(const REAL8 values[4], SpinEOBParams *params);

#ifdef EOB_COUNT_HAMILTONIAN
/* Only in builds configured with EOB_COUNT_HAMILTONIAN: the number of
 * evaluations the calling thread made of each Hamiltonian since its last
 * reset. */
typedef enum { EOB_HAM_PRECESSING = 0, EOB_HAM_ALIGNED = 1, EOB_HAM_ALIGNED_FAST = 2 } EOBHamiltonianKind;
EOB_EXPORT uint64_t EOBHamiltonianEvaluations(EOBHamiltonianKind kind);
EOB_EXPORT void EOBResetHamiltonianEvaluations(void);
#endif

EOB_END_DECLS

#endif
