// Shared helpers of the ringdown, frame, join and rotation tests: owners of
// the library's objects, synthetic co-precessing modes and precessing
// orbits, a minimal parameter record and a message capture.
#ifndef EOBWAVE_TESTS_ASSEMBLYTESTSUPPORT_H
#define EOBWAVE_TESTS_ASSEMBLYTESTSUPPORT_H

#include "eobwave.h"
#include "myLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>

namespace asmtest {

using Vec3 = std::array<double, 3>;
using cplx = std::complex<double>;

struct VectorDeleter {
    void operator()(REAL8Vector *v) const { DestroyREAL8Vector(v); }
};
struct ComplexVectorDeleter {
    void operator()(COMPLEX16Vector *v) const { DestroyCOMPLEX16Vector(v); }
};
struct ModeListDeleter {
    void operator()(SphHarmListCAmpPhaseSequence *l) const { DestroySphHarmListCAmpPhaseSequence(l); }
};
struct SeriesListDeleter {
    void operator()(SphHarmTimeSeries *l) const { DestroySphHarmTimeSeries(l); }
};
struct DynamicsDeleter {
    void operator()(SEOBdynamics *d) const { DestroySEOBdynamics(d); }
};
struct SADynamicsDeleter {
    void operator()(SEOBSAdynamics *d) const { DestroySEOBSAdynamics(d); }
};
struct RealSeriesDeleter {
    void operator()(REAL8TimeSeries *s) const { DestroyREAL8TimeSeries(s); }
};
using Vector = std::unique_ptr<REAL8Vector, VectorDeleter>;
using ComplexVector = std::unique_ptr<COMPLEX16Vector, ComplexVectorDeleter>;
using ModeList = std::unique_ptr<SphHarmListCAmpPhaseSequence, ModeListDeleter>;
using SeriesList = std::unique_ptr<SphHarmTimeSeries, SeriesListDeleter>;
using Dynamics = std::unique_ptr<SEOBdynamics, DynamicsDeleter>;
using SADynamics = std::unique_ptr<SEOBSAdynamics, SADynamicsDeleter>;
using RealSeries = std::unique_ptr<REAL8TimeSeries, RealSeriesDeleter>;

// Writes into the raw pointer an out-parameter wants and takes what it got.
template <class Owner>
struct Out {
    Owner &owner;
    typename Owner::pointer raw = nullptr;
    explicit Out(Owner &o) : owner(o) {}
    ~Out() { owner.reset(raw); }
    operator typename Owner::pointer *() { return &raw; }
};
template <class Owner>
Out<Owner> out(Owner &o)
{
    return Out<Owner>(o);
}

inline Vector vectorOf(std::initializer_list<double> values)
{
    Vector v(CreateREAL8Vector(UINT4(values.size())));
    UINT4 k = 0;
    for (double x : values)
        v->data[k++] = x;
    return v;
}

// n times t0 + k dt.
inline Vector uniformTimes(double t0, double dt, UINT4 n)
{
    Vector v(CreateREAL8Vector(n));
    for (UINT4 k = 0; k < n; ++k)
        v->data[k] = t0 + double(k) * dt;
    return v;
}

// A mode sequence as the mode stages store it: modulus, 0, unwrapped phase.
using Profile = std::function<double(double)>;
inline CAmpPhaseSequence *ampPhaseSequence(const REAL8Vector *t, const Profile &amp, const Profile &phase)
{
    CAmpPhaseSequence *s = nullptr;
    EXPECT_EQ(CAmpPhaseSequence_Init(&s, INT4(t->length)), 0);
    for (UINT4 k = 0; k < t->length; ++k) {
        s->xdata->data[k] = t->data[k];
        s->camp_real->data[k] = amp(t->data[k]);
        s->camp_imag->data[k] = 0.0;
        s->phase->data[k] = phase(t->data[k]);
    }
    return s;
}

inline void addMode(ModeList &list, int l, int m, const REAL8Vector *t, const Profile &amp, const Profile &phase)
{
    SphHarmListCAmpPhaseSequence *raw = list.release();
    ASSERT_EQ(SphHarmListCAmpPhaseSequence_AddMode(&raw, ampPhaseSequence(t, amp, phase), l, m), 0);
    list.reset(raw);
}

inline const CAmpPhaseSequence *sequence(const ModeList &list, int l, int m)
{
    auto *node = SphHarmListCAmpPhaseSequence_GetMode(list.get(), l, m);
    EXPECT_NE(node, nullptr) << l << " " << m;
    return node ? node->sequence : nullptr;
}

inline cplx sampleOf(const CAmpPhaseSequence *s, UINT4 k)
{
    return cplx(s->camp_real->data[k], s->camp_imag->data[k]) * std::exp(cplx(0.0, s->phase->data[k]));
}

inline cplx *seriesOf(const SeriesList &list, int l, int m)
{
    COMPLEX16TimeSeries *ts = VekSphHarmTimeSeriesGetMode(list.get(), l, m);
    EXPECT_NE(ts, nullptr) << l << " " << m;
    return ts ? ts->data->data : nullptr;
}

// A parameter record holding only what the assembly stages read.
struct RunRecord {
    HyperParams hp{};
    SpinEOBParams p{};
    RunRecord(double m1, double m2, double chi1z = 0.0, double chi2z = 0.0, bool aligned = true)
    {
        p.m1 = m1;
        p.m2 = m2;
        p.eta = m1 * m2 / ((m1 + m2) * (m1 + m2));
        p.chi1z = chi1z;
        p.chi2z = chi2z;
        p.alignedSpins = aligned ? 1 : 0;
        p.hyperParams = &hp;
    }
    RunRecord(const RunRecord &) = delete;
    RunRecord &operator=(const RunRecord &) = delete;
};

// An orbit whose normal Lhat precesses about z at the angle beta0 with the
// rate OmegaP, the body on the unit circle of the orbital plane turning at
// omega; momentum along the orbital velocity, so that x cross p points along
// Lhat. Spins S1, S2 constant (units of M^2).
struct PrecessingOrbit {
    double beta0 = 0.4, OmegaP = 0.01, omega = 0.05, r = 10.0, alpha0 = 0.3;
    Vec3 S1{0, 0, 0}, S2{0, 0, 0};

    Vec3 Lhat(double t) const
    {
        const double a = alpha0 + OmegaP * t;
        return {std::sin(beta0) * std::cos(a), std::sin(beta0) * std::sin(a), std::cos(beta0)};
    }
    // Position, momentum and velocity at t.
    void state(double t, Vec3 &x, Vec3 &p, Vec3 &v) const
    {
        const Vec3 L = Lhat(t);
        // Orthonormal basis of the orbital plane.
        const double a = alpha0 + OmegaP * t;
        const Vec3 u{-std::sin(a), std::cos(a), 0.0};
        const Vec3 w{L[1] * u[2] - L[2] * u[1], L[2] * u[0] - L[0] * u[2], L[0] * u[1] - L[1] * u[0]};
        const double ph = omega * t;
        for (int k = 0; k < 3; ++k) {
            x[k] = r * (std::cos(ph) * u[k] + std::sin(ph) * w[k]);
            v[k] = r * omega * (-std::sin(ph) * u[k] + std::cos(ph) * w[k]);
            p[k] = v[k] * r; // any positive multiple of v
        }
    }
    // A dynamics record of n samples from t0 in steps of dt.
    Dynamics dynamics(double t0, double dt, UINT4 n) const
    {
        Dynamics d(CreateSEOBdynamics(n));
        for (UINT4 i = 0; i < n; ++i) {
            const double t = t0 + double(i) * dt;
            Vec3 x, p, v;
            state(t, x, p, v);
            d->t[i] = t;
            d->x[i] = x[0], d->y[i] = x[1], d->z[i] = x[2];
            d->px[i] = p[0], d->py[i] = p[1], d->pz[i] = p[2];
            d->vx[i] = v[0], d->vy[i] = v[1], d->vz[i] = v[2];
            d->S1x[i] = S1[0], d->S1y[i] = S1[1], d->S1z[i] = S1[2];
            d->S2x[i] = S2[0], d->S2y[i] = S2[1], d->S2z[i] = S2[2];
        }
        return d;
    }
    // An interpolated dynamics sample (36 values) at t.
    Vector sample(double t) const
    {
        Vector s(CreateREAL8Vector(36));
        for (UINT4 k = 0; k < 36; ++k)
            s->data[k] = 0.0;
        Vec3 x, p, v;
        state(t, x, p, v);
        s->data[0] = t;
        for (int k = 0; k < 3; ++k) {
            s->data[1 + k] = x[k];
            s->data[4 + k] = p[k];
            s->data[7 + k] = S1[k];
            s->data[10 + k] = S2[k];
            s->data[15 + k] = v[k];
        }
        return s;
    }
};

// Synthetic plunge: orbital phase Phi(t) with a frequency rising through the
// peak time tp, and bell-shaped amplitudes, (2,2) peaking at tp and the
// higher modes a little later (so they still grow at tp).
struct Plunge {
    double tp;
    static double ampScale(int l, int m)
    {
        return l == 2 ? (m == 2 ? 0.4 : 0.05) : l == 3 ? 0.06 : l == 4 ? 0.02 : 0.008;
    }
    static double delay(int l, int m) { return l == 2 ? (m == 2 ? 0.0 : 5.0) : double(l); }
    double Phi(double t) const { return 0.08 * t + 0.4 * std::log1p(std::exp((t - tp) / 4.0)); }
    double amp(int l, int m, double t) const
    {
        const double x = (t - tp - delay(l, m)) / 20.0;
        return ampScale(l, m) * std::exp(-x * x);
    }
    double dAmp(int l, int m, double t) const
    {
        const double x = (t - tp - delay(l, m)) / 20.0;
        return -2.0 * x / 20.0 * amp(l, m, t);
    }
    double phase(int m, double t) const { return -m * Phi(t) + 0.3; }
};

// Runs f with verbosity 1 and returns what it wrote to standard error.
inline std::string messagesOf(const std::function<void()> &f)
{
    const uint64_t saved = g_ulPrintDebugLogFlag;
    LOG_SetPrintDebugLogFlag(1);
    testing::internal::CaptureStderr();
    f();
    std::string text = testing::internal::GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(saved);
    return text;
}

} // namespace asmtest

#endif
