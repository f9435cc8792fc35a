// NQC coefficient lists: every mode of the table evaluated without NQC along
// the fine dynamics and its coefficients solved there.
#include "pCoreNQCLists.h"

#include "logMacros.h"
#include "pCoreInternal.h"
#include "pNQCcorrection.h"
#include "pUtils.h"

#include <cmath>

namespace {

using mergercore::OwnedNQCCoeffs;
using mergercore::OwnedSequence;
using mergercore::OwnedVector;

// What differs between the precessing and the spin-aligned stage.
template <class Dynamics>
struct Road;

// This specialisation lets solveModes stay one template: the compiler picks threshold and mode
// evaluator from the dynamics type, so a wrong pairing cannot occur at run time.
template <>
struct Road<SEOBdynamics> {
    // The comparison with this bound is strict. It is wider than the spin-aligned one: an odd-m
    // mode at q = 1.002 with |chiA| = 0.1 gets zero coefficients here but is solved in the
    // spin-aligned stage.
    static constexpr double kZeroCaseMassRatio = 1.005;
    static int mode(CAmpPhaseSequence **out, int l, int m, SEOBdynamics *dyn, const EOBNonQCCoeffs *coeffs,
                    SpinEOBParams *params)
    {
        // The trailing 0 asks for the mode without its NQC factor; at this point the coefficients
        // handed along are still all zero.
        return SEOBCalculatehlmAmpPhase(out, l, m, dyn, coeffs, params, 0);
    }
};

template <>
struct Road<SEOBSAdynamics> {
    static constexpr double kZeroCaseMassRatio = 1.0005;
    static int mode(CAmpPhaseSequence **out, int l, int m, SEOBSAdynamics *dyn, const EOBNonQCCoeffs *coeffs,
                    SpinEOBParams *params)
    {
        return SEOBSACalculatehlmAmpPhase(out, l, m, dyn, coeffs, params, 0);
    }
};

// N comes separately because the two dynamics types share no base. A table of zero modes may be
// NULL: the stage then succeeds and leaves *list as it was.
bool checkArguments(const void *list, const INT4 (*modes)[2], UINT4 nmodes, const void *dyn, UINT4 N,
                    const SpinEOBParams *params)
{
    if (!list || !dyn || !params) {
        LOG_CRIT("NQC coefficient list: missing list pointer, dynamics or parameter record.");
        return false;
    }
    if (nmodes > 0 && !modes) {
        LOG_CRIT("NQC coefficient list: the mode table is NULL.");
        return false;
    }
    // The step is taken from t[1] - t[0], so a single sample would be read past its end.
    if (N < 2) {
        LOG_CRIT("NQC coefficient list: the dynamics holds %u samples; at least 2 are needed.", (unsigned)N);
        return false;
    }
    return true;
}

// A copy of a sequence's series for the solve.
OwnedVector copyOf(const REAL8Vector *v)
{
    // A failed allocation gives an empty owner, which the caller must test before use.
    OwnedVector copy(CreateREAL8Vector(v->length));
    if (copy)
        for (UINT4 i = 0; i < v->length; ++i)
            copy->data[i] = v->data[i];
    return copy;
}

// Step 2 for every mode of the table, after step 1 has recorded the peak.
template <class Dynamics>
int solveModes(SphHarmListEOBNonQCCoeffs **list, INT4 modes[][2], UINT4 nmodes, Dynamics *dyn, SpinEOBParams *params)
{
    // Both combinations come from the peak spins in the parameter record, so the entry points must
    // store those before calling solveModes.
    const double chiS = SEOBCalculateChiS(params->chi1L_tPeakOmega, params->chi2L_tPeakOmega);
    const double chiA = SEOBCalculateChiA(params->chi1L_tPeakOmega, params->chi2L_tPeakOmega);
    const double q = params->m1 / params->m2;
    const UINT4 N = dyn->length;
    const double t0 = dyn->t[0], dt = dyn->t[1] - dyn->t[0];
    // The solve gets the peak time counted from the first sample: t0 = 100 and a peak at 350 give
    // 250.
    const double tPeakRel = params->tPeakOmega - t0;
    // These views borrow the arrays of the dynamics without copying; they own nothing and must not
    // outlive or free them.
    const REAL8Vector rView{N, dyn->r}, prView{N, dyn->prT}, omegaView{N, dyn->omega};

    for (UINT4 k = 0; k < nmodes; ++k) {
        const int l = modes[k][0], m = modes[k][1];
        // 2.1 A zeroed record.
        OwnedNQCCoeffs record(static_cast<EOBNonQCCoeffs *>(MYMALLOC(sizeof(EOBNonQCCoeffs))));
        if (!record) {
            LOG_CRIT("failed to allocate the NQC coefficients of the mode (%d, %d).", l, m);
            return -1;
        }
        *record = EOBNonQCCoeffs{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

        // 2.2 Near-equal masses with a small spin asymmetry: no odd-m NQC.
        const bool zeroCase = q < Road<Dynamics>::kZeroCaseMassRatio && (m % 2 != 0) && std::fabs(chiA) < 0.15;
        // A zero case skips only the solve. Its zeroed record is still added below, because a
        // later evaluation with NQC needs an entry for every mode.
        if (!zeroCase) {
            // 2.3 The mode without NQC.
            CAmpPhaseSequence *raw = nullptr;
            const int status = Road<Dynamics>::mode(&raw, l, m, dyn, record.get(), params);
            // Ownership is taken before the status is tested, so a sequence left behind by a
            // failed evaluation is released too.
            OwnedSequence sequence(raw);
            if (status != 0) {
                LOG_CRIT("failure for the mode (l,m) = (%d, %d)", l, m);
                return -1;
            }
            // 2.4 Its amplitude and phase.
            OwnedVector amplitude = copyOf(sequence->camp_real);
            if (!amplitude) {
                LOG_CRIT("failed to allocate REAL8Vector hlm_amp.");
                return -1;
            }
            OwnedVector phase = copyOf(sequence->phase);
            if (!phase) {
                LOG_CRIT("failed to allocate REAL8Vector hlm_phase.");
                return -1;
            }
            // 2.5 The solve.
            if (VekSimIMRSpinEOBCalculateNQCCoefficientsV4(amplitude.get(), phase.get(), &rView, &prView, &omegaView, l,
                                                           m, tPeakRel, t0, dt, params->m1, params->m2, chiA, chiS,
                                                           params->tWind, params->wWind, record.get(), params) != 0) {
                LOG_CRIT("failure for the mode (l,m) = (%d, %d)", l, m);
                return -1;
            }
            // 2.6 The owners release the sequence and the two vectors.
        }
        // 2.7 The list takes the record.
        if (SphHarmListEOBNonQCCoeffs_AddMode(list, record.get(), l, m) != 0) {
            LOG_CRIT("failed to add the NQC coefficients of the mode (%d, %d) to the list.", l, m);
            return -1;
        }
        // The list owns the record only once the addition has succeeded. Releasing earlier would
        // leak it on failure; not releasing would free memory the list still points to.
        record.release();
    }
    return 0;
}

} // namespace

EOB_EXPORT int SEOBCalculateSphHarmListNQCCoefficientsV4(SphHarmListEOBNonQCCoeffs **list, INT4 modes[][2],
                                                         UINT4 nmodes, REAL8 tPeakOmega, SEOBdynamics *dyn,
                                                         SpinEOBParams *params, const REAL8Vector *chi1L,
                                                         const REAL8Vector *chi2L)
{
    // The length is read only through a non-null dyn; a null one passes 0 and is reported by the
    // pointer check, which comes first. Nothing in params has changed if this fails.
    if (!checkArguments(list, modes, nmodes, dyn, dyn ? dyn->length : 0, params))
        return -1;
    if (!chi1L || !chi2L || !chi1L->data || !chi2L->data || chi1L->length < 3 || chi2L->length < 3) {
        LOG_CRIT("NQC coefficient list: the spins at the peak must be two vectors of 3 values.");
        return -1;
    }
    // 1. The peak and the aligned spins there.
    params->tPeakOmega = tPeakOmega;
    // Only the third component enters the solve: a spin of (0.3, 0.1, 0.6) contributes 0.6.
    params->chi1L_tPeakOmega = chi1L->data[2];
    params->chi2L_tPeakOmega = chi2L->data[2];
    // 2., 3.
    return solveModes(list, modes, nmodes, dyn, params);
}

EOB_EXPORT int SEOBSACalculateSphHarmListNQCCoefficientsV4(SphHarmListEOBNonQCCoeffs **list, INT4 modes[][2],
                                                           UINT4 nmodes, REAL8 tPeakOmega, SEOBSAdynamics *dyn,
                                                           SpinEOBParams *params)
{
    if (!checkArguments(list, modes, nmodes, dyn, dyn ? dyn->length : 0, params))
        return -1;
    const UINT4 N = dyn->length;
    params->tPeakOmega = tPeakOmega;
    // No spin vectors are needed here, but the same record fields must be filled because
    // solveModes reads the spins from nowhere else.
    params->chi1L_tPeakOmega = params->chi1z;
    params->chi2L_tPeakOmega = params->chi2z;
    // The value printed as tend is the time span from the first sample, not the absolute end time:
    // samples from 100 to 1100 print 1000.
    LOG_DBG("tPeak = %.16e, t0 = %.16e, tend = %.16e, tPeakOmegaFromStartDyn = %.16e", tPeakOmega, dyn->t[0],
            dyn->t[N - 1] - dyn->t[0], tPeakOmega - dyn->t[0]);
    return solveModes(list, modes, nmodes, dyn, params);
}
