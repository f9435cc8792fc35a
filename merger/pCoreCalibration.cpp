// Calibration of the (2,1) and (5,5) amplitudes: the coefficients of the
// v^7 term of the circular (2,1) additive term (cal21), of the r^-6 term of
// the eccentric (2,1) residual (cal21E) and of the v^5 term of the circular
// (5,5) additive term (cal55), chosen so that the uncalibrated mode amplitude
// at the attachment point, rescaled to the residual the numerical-relativity
// amplitude asks for, is met exactly.
#include "pCoreInternal.h"

#include "gslSupport.h"
#include "knotSplines.h"
#include "logMacros.h"
#include "pNRPeakFits.h"
#include "pUtils.h"
#include "waveform/newFactorizedWaveform.h"
#include "waveform/newFactorizedWaveformEcc.h"
#include "waveform/pFactorizedWaveform.h"

#include <cmath>
#include <complex>

namespace {

using mergercore::OwnedVector;

// The work series of one calibration: the sample times from the first sample
// and, per sample, |h|/|Re rho| and rho of the circular and the eccentric
// mode.
struct CalibrationSeries {
    OwnedVector tau, hOverRho, rhoRe, hOverRhoE, rhoERe, rhoEIm;
    explicit CalibrationSeries(UINT4 N)
        : tau(CreateREAL8Vector(N)), hOverRho(CreateREAL8Vector(N)), rhoRe(CreateREAL8Vector(N)),
          hOverRhoE(CreateREAL8Vector(N)), rhoERe(CreateREAL8Vector(N)), rhoEIm(CreateREAL8Vector(N))
    {
    }
    bool ok() const { return tau && hOverRho && rhoRe && hOverRhoE && rhoERe && rhoEIm; }
    void store(UINT4 i, COMPLEX16 h, COMPLEX16 rho, COMPLEX16 hE, COMPLEX16 rhoE)
    {
        hOverRho->data[i] = std::abs(h) / std::fabs(rho.real());
        rhoRe->data[i] = rho.real();
        hOverRhoE->data[i] = std::abs(hE) / std::fabs(rhoE.real());
        rhoERe->data[i] = rhoE.real();
        rhoEIm->data[i] = rhoE.imag();
    }
};

// Steps 1 to 4: checks, the work series, the time grid and the attachment
// time of the mode, which must lie on the grid.
bool prepare(int l, int m, UINT4 N, double dt, CalibrationSeries &series)
{
    if (!series.ok())
        return false;
    if (!((l == 2 && m == 1) || (l == 5 && m == 5))) {
        LOG_CRIT("Mode %d,%d is not supported by this function.", l, m);
        return false;
    }
    if (N < eob::kMinSplinePoints) {
        LOG_CRIT("calibration of mode (%d, %d): %u samples are too few for a spline (at least 3).", l, m, (unsigned)N);
        return false;
    }
    if (!(dt > 0.0) || !std::isfinite(dt)) {
        LOG_CRIT("calibration of mode (%d, %d): the sample step %g is not positive.", l, m, dt);
        return false;
    }
    for (UINT4 i = 0; i < N; ++i)
        series.tau->data[i] = i * dt;
    return true;
}

// The splines of the series on the sample times, evaluated at the
// attachment time: the knots and the attachment time are set up once for all
// of them (coefficients holds one spline's).
struct AttachmentSplines {
    eob::KnotSplines knots;
    OwnedVector coefficients;
    // The spline of one series at the attachment time.
    double at(const double *y)
    {
        knots.coefficients(y, coefficients->data);
        return knots.eval(y, coefficients->data, 0);
    }
};

struct AttachmentValues {
    double omega, r;
};

// What the steps of one calibration pass on: the work series, the spline
// they share, the spins at which the numerical-relativity fits are read, the
// attachment time of the mode and omega and r there.
struct Calibration {
    CalibrationSeries series;
    AttachmentSplines splines;
    double chi1p, chi2p;
    double tAP = 0.0;
    AttachmentValues ap{};
    Calibration(UINT4 N, double chi1, double chi2) : series(N), chi1p(chi1), chi2p(chi2)
    {
        splines.coefficients.reset(CreateREAL8Vector(N));
    }
};

// Steps 7 to 12: the interpolated ratios and residuals, the floored
// numerical-relativity amplitude, the calibration values and their test.
int calibrate(SpinEOBParams *params, int l, int m, double m1, double m2, Calibration &c)
{
    const CalibrationSeries &series = c.series;
    const double chi1p = c.chi1p, chi2p = c.chi2p;
    const AttachmentValues &ap = c.ap;
    AttachmentSplines &splines = c.splines;
    const double hOverRhoAP = splines.at(series.hOverRho->data);
    const double hOverRhoEAP = splines.at(series.hOverRhoE->data);
    const double rhoBeforeAP = splines.at(series.rhoRe->data);
    const double rhoEReAP = splines.at(series.rhoERe->data);
    const double rhoEImAP = splines.at(series.rhoEIm->data);
    const std::complex<double> rhoEBeforeAP(rhoEReAP, rhoEImAP);

    // 8., 9. The NR amplitude with its floor, which keeps the sign of the
    // fit (a fit of -0.0 counts as positive).
    const double chiSp = 0.5 * (chi1p + chi2p), chiAp = 0.5 * (chi1p - chi2p);
    double nra = VekSimIMREOBGetNRSpinPeakAmplitudeV4(l, m, m1, m2, chiSp, chiAp);
    LOG_DBG("hNR_%d%d = %g", l, m, nra);
    const double eta = params->eta;
    const double sign = (nra >= 0.0) ? 1.0 : -1.0;
    const double floor = (l == 2) ? 0.03 : 0.0001;
    if (std::fabs(nra / eta) < floor)
        nra = sign * eta * floor;

    // 10., 11. The residual that meets the NR amplitude, and the coefficient
    // of the missing term (v = omega^(1/3)).
    const double rhoNRAP = nra / hOverRhoAP;
    const double rhoENRAP = nra / hOverRhoEAP;
    if (l == 2) {
        params->cal21 = COMPLEX16((rhoNRAP - rhoBeforeAP) / std::pow(ap.omega, 2.3333333333333335), 0.0);
        params->cal21E = (rhoENRAP - rhoEBeforeAP.real()) * std::pow(ap.r, 6.0);
    } else {
        params->cal55 = COMPLEX16((rhoNRAP - rhoBeforeAP) / std::pow(ap.omega, 1.6666666666666667), 0.0);
    }

    // 12. Every stored value must be a finite number.
    if (!std::isfinite(params->cal21.real()) || !std::isfinite(params->calSpare1) ||
        !std::isfinite(params->calSpare2) || !std::isfinite(params->cal21E) || !std::isfinite(params->cal55.real())) {
        LOG_CRIT("(l,m) = (%d, %d) calibration get nan", l, m);
        LOG_DBG("rholmENRAttachmentPoint = %g, rholmEBeforeCalAP = %g + i %g\n", rhoENRAP, rhoEBeforeAP.real(),
                rhoEBeforeAP.imag());
        LOG_DBG("cal21 = %g + i %g, cal21E = %g, rAttachmentPoint = %g\n", params->cal21.real(), params->cal21.imag(),
                params->cal21E, ap.r);
        LOG_DBG("rholmNRAttachmentPoint = %g, rholmBeforeCalibAttachmentPoint = %g, omegaAttachmentPoint = %g", rhoNRAP,
                rhoBeforeAP, ap.omega);
        LOG_DBG("nra = %g, hLMdivrholmAttachmentPoint = %g", nra, hOverRhoAP);
        return -1;
    }
    return 0;
}

// Step 4 and 5: the attachment time, checked to lie on the grid, and omega
// and r there.
bool attachment(int l, int m, double tAP, const REAL8Vector *tau, const double *omega, const double *r,
                AttachmentSplines &splines, AttachmentValues *ap)
{
    if (!splines.coefficients || !splines.knots.setKnots(tau->data, tau->length)) {
        LOG_CRIT("calibration of mode (%d, %d): a spline cannot be set up.", l, m);
        return false;
    }
    if (!splines.knots.locate(&tAP, 1)) {
        LOG_CRIT("calibration of mode (%d, %d): the attachment time %.16e lies outside the fine dynamics [0, %.16e].",
                 l, m, tAP, tau->data[tau->length - 1]);
        return false;
    }
    ap->omega = splines.at(omega);
    ap->r = splines.at(r);
    return true;
}

// Steps 1 to 5 of both calibrations: the checks, the work series and the
// time grid, the attachment time of the mode and omega, r there from the
// dynamics' omega and r.
bool begin(Calibration &c, const SpinEOBParams *params, int l, int m, UINT4 N, double dt, double tPeak, double m1,
           double m2, const double *omega, const double *r)
{
    if (!prepare(l, m, N, dt, c.series))
        return false;
    c.tAP = tPeak - VekSimIMREOBGetNRSpinPeakDeltaTv4(l, m, m1, m2, c.chi1p, c.chi2p, params->hyperParams);
    return attachment(l, m, c.tAP, c.series.tau.get(), omega, r, c.splines, &c.ap);
}

} // namespace

int VekSimIMREOBCalcCalibCoefficientHigherModesPrec(SpinEOBParams *params, INT4 l, INT4 m, SEOBdynamics *dyn,
                                                    REAL8 tPeak, REAL8 m1, REAL8 m2, REAL8 dt)
{
    if (!params || !params->hCoeffs || !dyn) {
        LOG_CRIT("calibration of mode (%d, %d): missing dynamics or parameter record.", l, m);
        return -1;
    }
    const UINT4 N = dyn->length;
    // 1.-5. Work series, mode, time grid; attachment time of this mode (at
    // the spins of the peak of omega) and omega, r there.
    Calibration c(N, params->chi1L_tPeakOmega, params->chi2L_tPeakOmega);
    if (!begin(c, params, l, m, N, dt, tPeak, m1, m2, dyn->omega, dyn->r))
        return -1;

    // 6. The uncalibrated circular and eccentric modes and residuals.
    const double M = m1 + m2, eta = params->eta;
    const bool orbitalFrameFiller = (get_VersionFlag() == mergercore::kOrbitalFrameFillerFlag);
    mergercore::PrecessingSample s;
    for (UINT4 i = 0; i < N; ++i) {
        s.load(dyn, i);
        mergercore::SampleSpins spins;
        spins.chi1 = dyn->S1dotLhat[i] * M * M / (m1 * m1);
        spins.chi2 = dyn->S2dotLhat[i] * M * M / (m2 * m2);
        spins.chiS = 0.5 * (spins.chi1 + spins.chi2);
        spins.chiA = 0.5 * (spins.chi1 - spins.chi2);
        const double tplspin = (m1 - m2) / (m1 + m2) * spins.chiA + (1.0 - 2.0 * eta) * spins.chiS;
        const double v = std::cbrt(dyn->omega[i]);
        if (mergercore::fillSampleCoefficients(params, dyn, i, orbitalFrameFiller, tplspin, spins) != 0) {
            if (orbitalFrameFiller)
                LOG_CRIT("failure in EccPrec_CalcSpinPrecFacWaveformCoefficients at step %d of the loop.", int(i));
            else
                LOG_CRIT("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients at step %d of the loop.", int(i));
            return -1;
        }
        COMPLEX16 h, rho, hE, rhoE;
        if (VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform(&h, &s.polarView, &s.cartView, v, dyn->H[i], l, m, params) !=
            0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform at step %d of the loop.", int(i));
            return -1;
        }
        if (VekSimIMRSpinEOBGetAmplitudeResidualPrec(&rho, v, dyn->H[i], l, m, params) != 0)
            return -1;
        const double rOmega = dyn->r[i] * dyn->omega[i];
        if (VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2(&hE, &s.polarView, &s.cartView, v, s.rdot, rOmega,
                                                            dyn->aux3[i], dyn->H[i], l, m, params) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2 at step %d of the loop.", int(i));
            return -1;
        }
        if (VekSimIMRSpinEOBGetAmplitudeResidualPrecV2(&rhoE, &s.polarView, &s.cartView, v, s.rdot, rOmega, dyn->H[i],
                                                       l, m, params) != 0)
            return -1;
        c.series.store(i, h, rho, hE, rhoE);
    }

    // 7.-12.
    return calibrate(params, l, m, m1, m2, c);
}

int VekSimIMREOBSACalcCalibCoefficientHigherModes(SpinEOBParams *params, INT4 l, INT4 m, SEOBSAdynamics *dyn,
                                                  REAL8 tPeak, REAL8 m1, REAL8 m2, REAL8 dt)
{
    if (!params || !params->hCoeffs || !dyn) {
        LOG_CRIT("calibration of mode (%d, %d): missing dynamics or parameter record.", l, m);
        return -1;
    }
    const UINT4 N = dyn->length;
    const double chi1p = params->chi1z, chi2p = params->chi2z;
    Calibration c(N, chi1p, chi2p);
    if (!begin(c, params, l, m, N, dt, tPeak, m1, m2, dyn->omega, dyn->r))
        return -1;

    // The coefficients once, uncalibrated, for the aligned spins of the run.
    const double eta = params->eta;
    const double chiS = 0.5 * (chi1p + chi2p), chiA = 0.5 * (chi1p - chi2p);
    const double tplspin = (m1 - m2) / (m1 + m2) * chiA + (1.0 - 2.0 * eta) * chiS;
    if (VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(params->hCoeffs, m1, m2, eta, tplspin, chiS, chiA,
                                                        mergercore::kCoefficientVersion) != 0) {
        LOG_CRIT("failure in VekSimIMREOBCalcSpinPrecFacWaveformCoefficients at step %d of the loop.", 0);
        return -1;
    }

    mergercore::AlignedSample s;
    for (UINT4 i = 0; i < N; ++i) {
        s.load(dyn, i);
        const double v = std::cbrt(dyn->omega[i]);
        const double rdot = dyn->rdot[i], rOmega = dyn->r[i] * dyn->omega[i];
        COMPLEX16 h, rho, hE, rhoE;
        if (VekSimIMRSpinEOBGetSASpinFactorizedWaveform(&h, &s.polarView, v, dyn->H[i], l, m, params) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveform at step %d of the loop.", int(i));
            return -1;
        }
        if (VekSimIMRSpinEOBGetAmplitudeResidualPrec(&rho, v, dyn->H[i], l, m, params) != 0)
            return -1;
        if (VekSimIMRSpinEOBGetSASpinFactorizedWaveformV2(&hE, &s.polarView, v, rdot, rOmega, 0.0, dyn->H[i], l, m,
                                                          params) != 0) {
            LOG_CRIT("failure in VekSimIMRSpinEOBGetPrecSpinFactorizedWaveformV2 at step %d of the loop.", int(i));
            return -1;
        }
        if (VekSimIMRSpinEOBSAGetAmplitudeResidualPrecV2(&rhoE, &s.polarView, v, rdot, rOmega, dyn->H[i], l, m,
                                                         params) != 0)
            return -1;
        c.series.store(i, h, rho, hE, rhoE);
    }

    return calibrate(params, l, m, m1, m2, c);
}
