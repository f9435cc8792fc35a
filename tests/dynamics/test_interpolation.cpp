// Interpolation of the extended dynamics and the orbital-frequency peak:
// smooth rows are reproduced between and at the samples, times outside the
// record and records that cannot be splined are refused without touching
// the host's error handler, and the peak of a sampled bump is found to the
// bisection tolerance, with the documented fallback to the last time.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "dynamics/pExtendedDynamics.h"
#include "dynamics/pInterpolation.h"
#include "myAlloc.h"
#include "myLog.h"

#include <cmath>
#include <functional>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Interpolation = LeakCheckedTest;
using PeakSearch = LeakCheckedTest;

// Row k of the test record as a smooth function of time: distinct per row so
// that a mixed-up row order shows.
double rowValue(int k, double t) { return 0.1 * k + std::sin((1.0 + 0.03 * k) * 0.2 * t) + 0.01 * k * t; }

// A record of n samples on a slightly non-uniform clock starting at t0.
double sampleTime(int i, double t0) { return t0 + 0.25 * i + 0.02 * std::sin(0.7 * i); }

SEOBdynamics *smoothRecord(int n, double t0 = 100.0)
{
    SEOBdynamics *d = CreateSEOBdynamics(UINT4(n));
    for (int i = 0; i < n; ++i) {
        const double t = sampleTime(i, t0);
        for (int k = 0; k < SEOB_DYNAMICS_ROWS; ++k)
            d->array->data[size_t(k) * n + i] = k == 0 ? t : rowValue(k, t);
    }
    return d;
}

// A record whose omega row is y(t) on the times t0 + i dt.
SEOBdynamics *omegaRecord(int n, double t0, double dt, const std::function<double(double)> &y)
{
    SEOBdynamics *d = CreateSEOBdynamics(UINT4(n));
    for (int i = 0; i < n; ++i) {
        d->t[i] = t0 + i * dt;
        d->omega[i] = y(d->t[i]);
    }
    return d;
}

double peakTime(const SEOBdynamics *d)
{
    double tPeak = -1.0;
    int found = 0;
    EXPECT_EQ(SEOBLocateTimePeakOmega(&tPeak, &found, nullptr, d, int(d->length), nullptr), 0);
    EXPECT_EQ(found, 1);
    return tPeak;
}

} // namespace

TEST_F(Interpolation, SmoothRowsAreReproducedInTheirRowOrder)
{
    const int n = 200;
    SEOBdynamics *d = smoothRecord(n);
    // Interior times: the natural end conditions of the 41-sample window lie
    // 20 samples away, where their influence has decayed below the cubic
    // interpolation error (about (h w)^4 / 384 ~ 3e-7 for h = 0.25, w < 0.41).
    for (double t : {105.3, 118.77, 125.0 + 1e-9, 139.234}) {
        REAL8Vector *v = nullptr;
        ASSERT_EQ(SEOBInterpolateDynamicsAtTime(&v, t, d), 0) << t;
        ASSERT_EQ(v->length, 36u);
        EXPECT_EQ(v->data[0], t);
        for (int k = 1; k < SEOB_DYNAMICS_ROWS; ++k)
            EXPECT_NEAR(v->data[k], rowValue(k, t), 1e-6) << "row " << k << " at " << t;
        DestroyREAL8Vector(v);
    }
    // At the samples, the first and the last included, the spline passes
    // through the stored values.
    for (int i : {0, 1, 19, 20, 21, 57, n - 21, n - 2, n - 1}) {
        REAL8Vector *v = nullptr;
        ASSERT_EQ(SEOBInterpolateDynamicsAtTime(&v, d->t[i], d), 0) << i;
        for (int k = 1; k < SEOB_DYNAMICS_ROWS; ++k)
            EXPECT_NEAR(v->data[k], d->array->data[size_t(k) * n + i], 1e-13) << "row " << k << " sample " << i;
        DestroyREAL8Vector(v);
    }
    DestroySEOBdynamics(d);
}

TEST_F(Interpolation, StraightLinesAreExactUpToBothEndsOfShortRecords)
{
    // A natural cubic spline reproduces a linear function exactly, also in
    // windows clipped at the ends of a record shorter than the window.
    for (int n : {3, 7, 25}) {
        SEOBdynamics *d = CreateSEOBdynamics(UINT4(n));
        for (int i = 0; i < n; ++i) {
            d->t[i] = sampleTime(i, -3.0);
            for (int k = 1; k < SEOB_DYNAMICS_ROWS; ++k)
                d->array->data[size_t(k) * n + i] = k - 0.25 * k * d->t[i];
        }
        for (double f : {0.0, 0.013, 0.5, 0.999, 1.0}) {
            const double t = d->t[0] + f * (d->t[n - 1] - d->t[0]);
            REAL8Vector *v = nullptr;
            ASSERT_EQ(SEOBInterpolateDynamicsAtTime(&v, t, d), 0) << n << " " << f;
            for (int k = 1; k < SEOB_DYNAMICS_ROWS; ++k)
                EXPECT_NEAR(v->data[k], k - 0.25 * k * t, 1e-12 * k) << n << " " << f << " row " << k;
            DestroyREAL8Vector(v);
        }
        DestroySEOBdynamics(d);
    }
}

TEST_F(Interpolation, TimesOutsideTheRecordAreRefusedWithAZeroedVector)
{
    SEOBdynamics *d = smoothRecord(50);
    const double tFirst = d->t[0], tLast = d->t[49];
    for (double t : {std::nextafter(tFirst, -1e300), tFirst - 10.0, std::nextafter(tLast, 1e300), double(NAN)}) {
        REAL8Vector *v = nullptr;
        LOG_SetPrintDebugLogFlag(1);
        CaptureStderr();
        EXPECT_EQ(SEOBInterpolateDynamicsAtTime(&v, t, d), -1) << t;
        const std::string err = GetCapturedStderr();
        LOG_SetPrintDebugLogFlag(0);
        EXPECT_NE(err.find("for interpolation is out of range of"), std::string::npos) << err;
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->length, 36u);
        for (int k = 0; k < 36; ++k)
            EXPECT_EQ(v->data[k], 0.0);
        DestroyREAL8Vector(v);
    }
    DestroySEOBdynamics(d);
}

TEST_F(Interpolation, RecordsThatCannotBeSplinedAreRefusedNotAborted)
{
    // Fewer than three samples, or times that repeat or fall, would make the
    // spline set-up call the host's error handler, which aborts by default.
    struct Case {
        int n;
        int bad; // sample whose time is set back to its predecessor's, or -1
    };
    for (Case c : {Case{1, -1}, Case{2, -1}, Case{30, 12}, Case{30, 29}}) {
        SEOBdynamics *d = smoothRecord(c.n);
        if (c.bad >= 0)
            d->t[c.bad] = d->t[c.bad - 1];
        REAL8Vector *v = nullptr;
        LOG_SetPrintDebugLogFlag(1);
        CaptureStderr();
        EXPECT_EQ(SEOBInterpolateDynamicsAtTime(&v, d->t[c.n - 1], d), -1) << c.n << " " << c.bad;
        const std::string err = GetCapturedStderr();
        LOG_SetPrintDebugLogFlag(0);
        EXPECT_FALSE(err.empty());
        ASSERT_NE(v, nullptr);
        for (int k = 0; k < 36; ++k)
            EXPECT_EQ(v->data[k], 0.0);
        DestroyREAL8Vector(v);
        DestroySEOBdynamics(d);
    }
}

TEST_F(Interpolation, SpinAlignedRecordGivesTimeAndThePolarState)
{
    const int n = 60;
    REAL8Array *a = CreateREAL8Array(2, 8, n);
    for (int i = 0; i < n; ++i) {
        const double t = sampleTime(i, 0.0);
        a->data[i] = t;
        for (int k = 1; k < 8; ++k)
            a->data[size_t(k) * n + i] = rowValue(k, t);
    }
    SEOBSAdynamics *sa = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, a, n, nullptr), 0);
    const double t = 12.345;
    REAL8Vector *v = nullptr;
    ASSERT_EQ(SEOBInterpolateSADynamicsAtTime(&v, t, sa), 0);
    ASSERT_EQ(v->length, 5u);
    EXPECT_EQ(v->data[0], t);
    for (int k = 1; k < 5; ++k)
        EXPECT_NEAR(v->data[k], rowValue(k, t), 1e-6) << k;
    DestroyREAL8Vector(v);
    v = nullptr;
    EXPECT_EQ(SEOBInterpolateSADynamicsAtTime(&v, -1.0, sa), -1);
    DestroyREAL8Vector(v);
    DestroySEOBSAdynamics(sa);
}

TEST_F(PeakSearch, MaximumOfASampledBumpToTheBisectionTolerance)
{
    // Bumps of the width of the orbital-frequency peak near merger, sampled
    // on the fine 0.02 M grid, with their maximum on and between samples.
    // For these widths the spline's own peak lies within ~1e-9 of the true
    // one, so the found time must be within the 1e-8 bracket of the
    // bisection. A maximum on a sample makes the derivative vanish exactly
    // at the first midpoint, which is then the answer.
    for (double tStar : {1234.5, 1234.5 + 0.0073, 1234.5 + 0.01, 1234.5 + 0.0131}) {
        for (double width : {8.0, 20.0}) {
            SEOBdynamics *d = omegaRecord(2000, 1214.0, 0.02, [&](double t) {
                const double s = (t - tStar) / width;
                return 0.15 / (1.0 + s * s) + 0.02;
            });
            EXPECT_NEAR(peakTime(d), tStar, 1e-8) << tStar << " " << width;
            DestroySEOBdynamics(d);
        }
    }
}

TEST_F(PeakSearch, TheBisectionEndsAtLargeTimes)
{
    // Beyond t ~ 6.7e7 M one rounding step of t exceeds the absolute bracket
    // width; the search must still end, at the peak to rounding.
    for (double t0 : {1e8, 1e10}) {
        const double tStar = t0 + 20.0;
        SEOBdynamics *d = omegaRecord(2000, t0, 0.02, [&](double t) {
            const double s = (t - tStar) / 5.0;
            return 0.1 * std::exp(-s * s);
        });
        EXPECT_NEAR(peakTime(d), tStar, 1e-5) << t0;
        DestroySEOBdynamics(d);
    }
}

TEST_F(PeakSearch, FallsBackToTheLastTimeWithAWarning)
{
    struct Case {
        const char *what;
        std::function<double(double)> y;
        int n;
    };
    const Case cases[] = {
        {"rising", [](double t) { return 0.01 + 1e-3 * t; }, 400},
        {"interior peak more than 10% below the end",
         [](double t) { return 0.1 * std::exp(-(t - 2.0) * (t - 2.0)) + 0.2 * std::exp((t - 8.0)); }, 400},
        {"peak within three samples of the start", [](double t) { return std::exp(-(t - 0.04) * (t - 0.04) / 0.01); },
         400},
        {"too short for a window", [](double t) { return std::sin(t); }, 7},
        {"negative maxima only", [](double t) { return -1.0 - (t - 4.0) * (t - 4.0); }, 400},
    };
    for (const Case &c : cases) {
        SEOBdynamics *d = omegaRecord(c.n, 0.0, 0.02, c.y);
        LOG_SetPrintDebugLogFlag(3);
        CaptureStderr();
        const double t = peakTime(d);
        const std::string err = GetCapturedStderr();
        LOG_SetPrintDebugLogFlag(0);
        EXPECT_EQ(t, d->t[c.n - 1]) << c.what;
        EXPECT_NE(err.find("Warning no local max found, using last point"), std::string::npos) << c.what;
        DestroySEOBdynamics(d);
    }
}

TEST_F(PeakSearch, OfEqualMaximaTheLaterIsTakenAndTimesMustIncrease)
{
    // Two bumps equal sample for sample: the search runs from the end of the
    // series, so the later one wins (the tail of the other shifts the refined
    // time by ~1e-4).
    SEOBdynamics *d = CreateSEOBdynamics(1000);
    for (int i = 0; i < 1000; ++i) {
        const double a = (i - 250) / 25.0, b = (i - 750) / 25.0;
        d->t[i] = 0.02 * i;
        d->omega[i] = 1.0 / (1.0 + a * a) + 1.0 / (1.0 + b * b);
    }
    EXPECT_NEAR(peakTime(d), d->t[750], 1e-3);
    // A clock that stalls cannot be splined: the peak is not refined and the
    // last time is used, without reaching the host's error handler.
    d->t[300] = d->t[299];
    EXPECT_EQ(peakTime(d), d->t[999]);
    DestroySEOBdynamics(d);
}

TEST_F(PeakSearch, SpinAlignedRecordAndTheFirstNSamples)
{
    const int n = 600;
    REAL8Array *a = CreateREAL8Array(2, 8, n);
    for (int i = 0; i < n; ++i) {
        const double t = 50.0 + 0.02 * i;
        a->data[i] = t;
        a->data[6 * n + i] = std::exp(-(t - 54.321) * (t - 54.321));
    }
    SEOBSAdynamics *sa = nullptr;
    ASSERT_EQ(SEOBComputeExtendedSEOBSAdynamics(&sa, a, n, nullptr), 0);
    double tPeak = 0.0;
    int found = 0;
    EXPECT_EQ(SEOBSALocateTimePeakOmega(&tPeak, &found, sa, n, nullptr), 0);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(tPeak, 54.321, 1e-6);
    // Over the first 200 samples the series only rises.
    EXPECT_EQ(SEOBSALocateTimePeakOmega(&tPeak, &found, sa, 200, nullptr), 0);
    EXPECT_EQ(tPeak, sa->t[199]);
    DestroySEOBSAdynamics(sa);
}
