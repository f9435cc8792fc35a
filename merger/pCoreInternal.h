// Library-internal pieces shared by the mode stages along the dynamics: the
// per-mode stages behind the list builders, the higher-mode calibration they
// start, owners that release what a stage made on every path, and the
// per-sample views of the dynamics that the stages hand to the mode
// evaluators.
#ifndef EOBWAVE_PCOREINTERNAL_H
#define EOBWAVE_PCOREINTERNAL_H

#ifndef __cplusplus
#error "pCoreInternal.h is a C++ header internal to the library"
#endif

#include "../support/modelRecords.h"
#include "../support/myAlloc.h"
#include "../support/myUtils.h"
#include "../waveform/facWaveformCoefficients.h"

#include <cmath>
#include <memory>

// Mode amplitude and unwrapped phase of (l, m) along the precessing dynamics,
// with the NQC factor of coeffs when includeNQC is set; without NQC, (2,1)
// and (5,5) are calibrated first. *out must come in null; after a failure it
// may hold a partly filled sequence that the caller destroys.
int SEOBCalculatehlmAmpPhase(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBdynamics *dyn, const EOBNonQCCoeffs *coeffs,
                             SpinEOBParams *params, INT4 includeNQC);

// The same along the spin-aligned dynamics.
int SEOBSACalculatehlmAmpPhase(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBSAdynamics *dyn,
                               const EOBNonQCCoeffs *coeffs, SpinEOBParams *params, INT4 includeNQC);

// The complex mode itself (real and imaginary part and unwrapped phase) along
// the precessing dynamics, with the calibration slots 0 and no NQC factor.
int SEOBCalculatehlmAmpPhase_noNQC(CAmpPhaseSequence **out, INT4 l, INT4 m, SEOBdynamics *dyn, SpinEOBParams *params);

// Calibration values of (2,1) (cal21, cal21E) or (5,5) (cal55), so that the
// mode amplitude at its attachment point tPeak - Deltat (tPeak measured from
// the first sample) equals the numerical-relativity amplitude.
int VekSimIMREOBCalcCalibCoefficientHigherModesPrec(SpinEOBParams *params, INT4 l, INT4 m, SEOBdynamics *dyn,
                                                    REAL8 tPeak, REAL8 m1, REAL8 m2, REAL8 dt);
int VekSimIMREOBSACalcCalibCoefficientHigherModes(SpinEOBParams *params, INT4 l, INT4 m, SEOBSAdynamics *dyn,
                                                  REAL8 tPeak, REAL8 m1, REAL8 m2, REAL8 dt);

namespace mergercore {

// Owners of the records a stage creates; each releases its record when the
// scope ends unless release() handed it on.
struct VectorDeleter {
    void operator()(REAL8Vector *v) const { DestroyREAL8Vector(v); }
};
struct SequenceDeleter {
    void operator()(CAmpPhaseSequence *s) const { DestroyCAmpPhaseSequence(s); }
};
struct ComplexSeriesDeleter {
    void operator()(COMPLEX16TimeSeries *s) const { DestroyCOMPLEX16TimeSeries(s); }
};
struct TrackedDeleter {
    void operator()(void *p) const { MYFREE(p); }
};
using OwnedVector = std::unique_ptr<REAL8Vector, VectorDeleter>;
using OwnedSequence = std::unique_ptr<CAmpPhaseSequence, SequenceDeleter>;
using OwnedComplexSeries = std::unique_ptr<COMPLEX16TimeSeries, ComplexSeriesDeleter>;
using OwnedNQCCoeffs = std::unique_ptr<EOBNonQCCoeffs, TrackedDeleter>;

// Every field of an NQC record is finite.
inline bool finiteCoefficients(const EOBNonQCCoeffs &c)
{
    const double v[10] = {c.a1, c.a2, c.a3, c.a3S, c.a4, c.a5, c.b1, c.b2, c.b3, c.b4};
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// The version of the coefficient fillers in every mode stage: model
// version 4 with the higher-mode slots.
constexpr INT4 kCoefficientVersion = 451;

// The g_VersionFlag value that selects the eccentric filler with the spin
// projections on the orbital frame.
constexpr INT4 kOrbitalFrameFillerFlag = 3;

// Copies the run's calibration values into the calibration slots of the
// freshly filled coefficient record.
inline void setCalibrationSlots(SpinEOBParams *p)
{
    FacWaveformCoefficients *c = p->hCoeffs;
    c->f21v7c = p->cal21.real();
    c->f21calE = p->cal21E;
    c->calSpare1 = p->calSpare1;
    c->calSpare2 = p->calSpare2;
    c->calSpare3 = p->calSpare3;
    c->calSpare4 = p->calSpare4;
    c->f55v5c = p->cal55.real();
}

// One sample of the precessing dynamics as the mode evaluators take it: the
// 14 state entries (rows 1-14) and the polar values (r, phi, prT, pphi),
// with vector views over them. The views point into the object itself, so it
// is neither copied nor moved.
struct PrecessingSample {
    double cart[14];
    double polar[4];
    REAL8Vector cartView{14, cart};
    REAL8Vector polarView{4, polar};
    double rdot = 0.0; // (x . v) / r

    PrecessingSample() = default;
    PrecessingSample(const PrecessingSample &) = delete;
    PrecessingSample &operator=(const PrecessingSample &) = delete;

    void load(const SEOBdynamics *d, UINT4 i)
    {
        const double state[14] = {d->x[i],   d->y[i],   d->z[i],   d->px[i],  d->py[i],  d->pz[i],     d->S1x[i],
                                  d->S1y[i], d->S1z[i], d->S2x[i], d->S2y[i], d->S2z[i], d->phiRel[i], d->phiPrec[i]};
        for (int k = 0; k < 14; ++k)
            cart[k] = state[k];
        polar[0] = d->r[i];
        polar[1] = d->phi[i];
        polar[2] = d->prT[i];
        polar[3] = d->pphi[i];
        rdot = (d->x[i] * d->vx[i] + d->y[i] * d->vy[i] + d->z[i] * d->vz[i]) / d->r[i];
    }
};

// The polar values of one sample of the spin-aligned dynamics.
struct AlignedSample {
    double polar[4];
    REAL8Vector polarView{4, polar};

    AlignedSample() = default;
    AlignedSample(const AlignedSample &) = delete;
    AlignedSample &operator=(const AlignedSample &) = delete;

    void load(const SEOBSAdynamics *d, UINT4 i)
    {
        polar[0] = d->r[i];
        polar[1] = d->phi[i];
        polar[2] = d->prT[i];
        polar[3] = d->pphi[i];
    }
};

// Aligned spins of one precessing sample: chi_i = (S_i . Lhat) M^2 / m_i^2
// and their symmetric and antisymmetric combinations.
struct SampleSpins {
    double chi1, chi2, chiS, chiA;
};
SampleSpins sampleSpins(const SpinEOBParams *p, const SEOBdynamics *d, UINT4 i);

// Refills the coefficient record for the spins of precessing sample i with
// the filler that the version flag selects: the orbital-frame eccentric
// filler (flag 3) or the precessing one. The status of the filler.
int fillSampleCoefficients(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, bool orbitalFrameFiller, double tplspin,
                           const SampleSpins &spins);

// The per-sample step of a stage that failed; its message is
// "<sampleFailureText> at step %d of the loop.".
enum class SampleFailure { None, OrbitalFrameFiller, PrecessingFiller, EccentricMode, CircularMode, NQCFactor };
const char *sampleFailureText(SampleFailure failure);

// What the calibration slots receive after each fill.
enum class Slots { Calibrated, Zero };

// The filler inputs of the last fill of a sample loop (valid only while
// nothing but the mode evaluators and the NQC factor, which give the record
// back unchanged, touches the record between samples).
struct FillMemo {
    static constexpr int kInputs = 9;
    bool valid = false;
    double last[kInputs] = {};
    bool same(const double (&inputs)[kInputs]) const;
    void remember(const double (&inputs)[kInputs]);
};

// Steps 4.1 to 4.4 of the precessing mode stage at sample i: the spins, the
// coefficients (version 451) with the calibration slots, and the sample's
// values in s. The fill is skipped when its inputs are those of the previous
// fill of the same loop (memo), which leaves the record bit for bit as a
// refill would.
SampleFailure prepareSample(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, bool orbitalFrameFiller, Slots slots,
                            PrecessingSample &s, FillMemo &memo);

// Step 4.5: mode (l, m) of the prepared sample with the eccentric generator
// (version flag != 0) or the circular one (flag 0).
SampleFailure sampleMode(SpinEOBParams *p, const SEOBdynamics *d, UINT4 i, int l, int m, int versionFlag,
                         PrecessingSample &s, COMPLEX16 *h);

} // namespace mergercore

#endif
