// Debug series: one mode from both generators side by side, and the NQC
// factor of one mode, along a precessing trajectory.
#include "pCoreDebugSeries.h"

#include "logMacros.h"
#include "pCoreInternal.h"
#include "pNQCcorrection.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"

#include <cmath>

namespace {

using mergercore::OwnedComplexSeries;
using mergercore::SampleFailure;

// Both entry points run this before they read the dynamics or the parameter record. The
// coefficient record is required too, because prepareSample refills it for the samples of the mode
// series.
bool checkDynamics(const SEOBdynamics *dyn, const SpinEOBParams *params)
{
    if (!dyn || !params || !params->hCoeffs) {
        LOG_CRIT("debug series: missing dynamics or parameter record.");
        return false;
    }
    // createSeries reads t[0] and t[1] to form the time step, so a single sample would not do.
    if (dyn->length < 2) {
        LOG_CRIT("debug series: the dynamics holds %u samples; at least 2 are needed.", (unsigned)dyn->length);
        return false;
    }
    return true;
}

// The step comes from the first interval alone: times 0, 0.5, 1.0 give deltaT = 0.5, and sample i
// stands at i deltaT only while the dynamics is evenly spaced. The result is null when the
// creation fails, which the callers test.
OwnedComplexSeries createSeries(const SEOBdynamics *dyn)
{
    return OwnedComplexSeries(CreateCOMPLEX16TimeSeries(0.0, dyn->t[1] - dyn->t[0], dyn->length));
}

} // namespace

EOB_EXPORT int dbg_CalculateWaveformFromDynamicsAdaS(SEOBdynamics *dyn, SpinEOBParams *params, INT4 l, INT4 m,
                                                     COMPLEX16TimeSeries **hEcc, COMPLEX16TimeSeries **hCirc)
{
    if (!checkDynamics(dyn, params))
        return -1;
    if (!hEcc || !hCirc) {
        LOG_CRIT("debug series: missing output pointer.");
        return -1;
    }
    // 1. The two series.
    OwnedComplexSeries ecc = createSeries(dyn), circ = createSeries(dyn);
    // One creation can fail while the other succeeds; the owners release whichever exists on
    // return.
    if (!ecc || !circ)
        return -1;

    // 2., 3. Both generators at every sample.
    const bool orbitalFrameFiller = (get_VersionFlag() == mergercore::kOrbitalFrameFillerFlag);
    // Sample and memo live outside the loop so that a fill can be skipped when its inputs repeat.
    // The memo starts invalid, so the first sample is filled.
    mergercore::PrecessingSample s;
    mergercore::FillMemo memo;
    for (UINT4 i = 0; i < dyn->length; ++i) {
        COMPLEX16 hC(0.0, 0.0), hE(0.0, 0.0);
        // The fill and the load into s come first, since both mode calls read them. Circular and
        // eccentric values thus rest on the same coefficients and differ by the version flag, 0 or
        // 1. A later step runs only while the earlier ones succeeded, so the message names the
        // first failure.
        SampleFailure failure =
            mergercore::prepareSample(params, dyn, i, orbitalFrameFiller, mergercore::Slots::Calibrated, s, memo);
        if (failure == SampleFailure::None)
            failure = mergercore::sampleMode(params, dyn, i, l, m, 0, s, &hC);
        if (failure == SampleFailure::None)
            failure = mergercore::sampleMode(params, dyn, i, l, m, 1, s, &hE);
        if (failure != SampleFailure::None) {
            LOG_CRIT("%s at step %d of the loop.", mergercore::sampleFailureText(failure), int(i));
            return -1;
        }
        circ->data->data[i] = hC;
        ecc->data->data[i] = hE;
    }

    // 4. Hand them out.
    *hEcc = ecc.release();
    *hCirc = circ.release();
    return 0;
}

EOB_EXPORT int dbg_CalculateNQCTimeSeries(SEOBdynamics *dyn, SpinEOBParams *params, SphHarmListEOBNonQCCoeffs *nqcList,
                                          INT4 l, INT4 m, COMPLEX16TimeSeries **out)
{
    if (!checkDynamics(dyn, params))
        return -1;
    if (!out) {
        LOG_CRIT("debug series: missing output pointer.");
        return -1;
    }
    // 1. The mode's coefficients and the series.
    const SphHarmListEOBNonQCCoeffs *node = SphHarmListEOBNonQCCoeffs_GetMode(nqcList, l, m);
    // A mode absent from the list is an error, not a factor of 1. The node still belongs to the
    // list and is not released here.
    if (!node || !node->nqcCoeffs) {
        LOG_CRIT("debug series: mode (%d, %d) is not in the list of NQC coefficients.", l, m);
        return -1;
    }
    OwnedComplexSeries series = createSeries(dyn);
    if (!series)
        return -1;

    // 2. The factor at every sample.
    mergercore::PrecessingSample s;
    for (UINT4 i = 0; i < dyn->length; ++i) {
        // The correction takes the Cartesian view of s; omega and t are passed from dyn because
        // the sample does not hold them.
        s.load(dyn, i);
        if (VekSimIMRSpinEOBNonQCCorrection(&series->data->data[i], &s.cartView, dyn->omega[i], dyn->t[i],
                                            params->tWind, params->wWind, node->nqcCoeffs) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBNonQCCorrection at step %d of the loop.", int(i));
            return -1;
        }
    }

    // 3. Hand it out.
    *out = series.release();
    return 0;
}
