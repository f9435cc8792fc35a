// J-to-P Euler angles along the dynamics and past the attachment.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <gsl/gsl_errno.h>

#include <cmath>

using namespace asmtest;

namespace {

// The J-frame of the coordinate axes.
struct AxesFrame {
    double e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, e3[3] = {0, 0, 1};
    // Each view points into this object's own array, so the frame has to outlive the calls that
    // use it, and a copy's views would still refer to the source's arrays.
    REAL8Vector v1{3, e1}, v2{3, e2}, v3{3, e3};
};

// Angle vectors of one call chain: fromDynamics creates them, and the post-merger extension then
// writes on into the same vectors.
struct Angles {
    Vector alpha, beta, gamma;
    // N is the length of the angle vectors and Ndyn the number of leading samples taken from the
    // dynamics. Samples from Ndyn to N - 1 hold no precession angles until the extension has run.
    int fromDynamics(const AxesFrame &J, UINT4 N, UINT4 Ndyn, const SEOBdynamics *d, SpinEOBParams *p)
    {
        return SEOBEulerJ2PFromDynamics(out(alpha), out(beta), out(gamma), &J.v1, &J.v2, &J.v3, N, Ndyn, d, p);
    }
};

} // namespace

class EulerJ2P : public LeakCheckedTest {};

TEST_F(EulerJ2P, AlignedSpinsGiveZeroAnglesBeforeAndAfterTheAttachment)
{
    PrecessingOrbit orbit;
    const Dynamics d = orbit.dynamics(0.0, 0.5, 200);
    RunRecord run(10, 10, 0.3, 0.3, true);
    AxesFrame J;
    Angles a;
    ASSERT_EQ(a.fromDynamics(J, 300, 200, d.get(), &run.p), 0);
    Vector t = uniformTimes(0.0, 0.5, 300);
    // The two frequencies differ by 0.1 in their real parts, so an extension that ignored the
    // aligned flag would turn alpha away from zero from sample 200 on.
    ASSERT_EQ(SEOBEulerJ2PPostMergerExtension(a.alpha.get(), a.beta.get(), a.gamma.get(), cplx(0.5, 0.08),
                                              cplx(0.4, 0.08), t.get(), 300, 200, &run.p, 1),
              0);
    for (UINT4 i = 0; i < 300; ++i) {
        EXPECT_EQ(a.alpha->data[i], 0.0);
        EXPECT_EQ(a.beta->data[i], 0.0);
        EXPECT_EQ(a.gamma->data[i], 0.0);
    }
}

TEST_F(EulerJ2P, UniformPrecessionFollowsTheMinimalRotationCondition)
{
    // The orbital axis turns about J = z at a fixed angle, alpha crossing pi
    // on the way; unevenly spaced samples as in the coarse dynamics.
    PrecessingOrbit orbit;
    orbit.beta0 = 0.5;
    // Starting at 2.5 and turning at 0.012 per unit time, alpha reaches pi near t = 53 and ends
    // near 6.08, so a wrapped angle would show a jump of 2 pi inside the record.
    orbit.OmegaP = 0.012;
    orbit.alpha0 = 2.5;
    const UINT4 n = 300;
    Dynamics d(CreateSEOBdynamics(n));
    for (UINT4 i = 0; i < n; ++i) {
        // The steps vary between about 0.97 and 1.03, so the times stay strictly increasing, as a
        // spline over them requires.
        const double t = double(i) + 0.3 * std::sin(0.1 * double(i));
        Vec3 x, p, v;
        orbit.state(t, x, p, v);
        d->t[i] = t;
        d->x[i] = x[0], d->y[i] = x[1], d->z[i] = x[2];
        d->px[i] = p[0], d->py[i] = p[1], d->pz[i] = p[2];
        d->vx[i] = v[0], d->vy[i] = v[1], d->vz[i] = v[2];
    }
    // The spins are zero but the aligned flag is false, so the angles are computed from the orbit
    // instead of being set to zero.
    RunRecord run(10, 10, 0, 0, false);
    AxesFrame J;
    Angles a;
    ASSERT_EQ(a.fromDynamics(J, n, n, d.get(), &run.p), 0);
    for (UINT4 i = 0; i < n; ++i) {
        const double dAlpha = a.alpha->data[i] - a.alpha->data[0];
        EXPECT_NEAR(dAlpha, orbit.OmegaP * d->t[i], 1e-12) << i; // unwrapped across pi
        EXPECT_NEAR(a.beta->data[i], orbit.beta0, 1e-14) << i;
        // Minimal rotation means gamma' = -alpha' cos(beta). With beta constant this integrates to
        // -cos(0.5) times the change of alpha, about -3.15 over the whole run. The tolerance is
        // wider than alpha's because gamma comes from a numerical quadrature.
        EXPECT_NEAR(a.gamma->data[i] - a.gamma->data[0], -std::cos(orbit.beta0) * dAlpha, 1e-9) << i;
    }
    EXPECT_GT(a.alpha->data[n - 1], M_PI);
    // The first gamma puts the P-frame x axis along the separation.
    Vec3 x, p, v;
    orbit.state(d->t[0], x, p, v);
    const Vec3 L = orbit.Lhat(d->t[0]);
    const Vec3 nv{x[0] / orbit.r, x[1] / orbit.r, x[2] / orbit.r};
    // lam = L x n completes the right-handed triad of separation, in-plane normal and orbital
    // axis. As J is the z axis, only the z components of n and lam enter the expected gamma.
    const Vec3 lam{L[1] * nv[2] - L[2] * nv[1], L[2] * nv[0] - L[0] * nv[2], L[0] * nv[1] - L[1] * nv[0]};
    EXPECT_NEAR(a.gamma->data[0], std::atan2(lam[2], -nv[2]), 1e-15);
}

TEST_F(EulerJ2P, ExtensionRotatesAtTheQNMDifferenceAndFlipReversesIt)
{
    PrecessingOrbit orbit;
    const UINT4 nDyn = 100, N = 160;
    const Dynamics d = orbit.dynamics(0.0, 1.0, nDyn);
    RunRecord run(10, 10, 0, 0, false);
    AxesFrame J;
    Vector t = uniformTimes(0.0, 1.0, N);
    const cplx s220(0.55, 0.085), s210(0.50, 0.083);
    for (int flip : {1, -1}) {
        Angles a;
        ASSERT_EQ(a.fromDynamics(J, N, nDyn, d.get(), &run.p), 0);
        // The extension writes in place and continues from sample nDyn - 1, so the anchor values
        // are saved first.
        const double a0 = a.alpha->data[nDyn - 1], b0 = a.beta->data[nDyn - 1], g0 = a.gamma->data[nDyn - 1];
        ASSERT_EQ(SEOBEulerJ2PPostMergerExtension(a.alpha.get(), a.beta.get(), a.gamma.get(), s220, s210, t.get(), N,
                                                  nDyn, &run.p, flip),
                  0);
        EXPECT_EQ(a.alpha->data[nDyn - 1], a0); // the dynamics part is kept
        // The rate is the difference of the real parts, 0.55 - 0.50 = 0.05; the unequal imaginary
        // parts must not enter. At the last sample dt = 159 - 99 = 60, so alpha has moved by +3
        // for flip 1 and by -3 for flip -1.
        const double omega = flip * 0.05;
        for (UINT4 i = nDyn; i < N; ++i) {
            const double dt = t->data[i] - t->data[nDyn - 1];
            EXPECT_NEAR(a.alpha->data[i], a0 + omega * dt, 1e-13);
            EXPECT_EQ(a.beta->data[i], b0);
            EXPECT_NEAR(a.gamma->data[i], g0 - omega * std::cos(b0) * dt, 1e-13);
        }
    }
    // N_dyn equal to N leaves nothing to extend.
    Angles a;
    ASSERT_EQ(a.fromDynamics(J, nDyn, nDyn, d.get(), &run.p), 0);
    const double last = a.alpha->data[nDyn - 1];
    EXPECT_EQ(SEOBEulerJ2PPostMergerExtension(a.alpha.get(), a.beta.get(), a.gamma.get(), s220, s210, t.get(), nDyn,
                                              nDyn, &run.p, 1),
              0);
    EXPECT_EQ(a.alpha->data[nDyn - 1], last);
}

TEST_F(EulerJ2P, LengthsAndSamplesTheAnglesCannotBeBuiltFrom)
{
    PrecessingOrbit orbit;
    const Dynamics d = orbit.dynamics(0.0, 1.0, 50);
    RunRecord run(10, 10, 0, 0, false);
    AxesFrame J;
    {
        Angles a;
        // Here the dynamics part, 50 samples, is longer than the 40-sample angle vectors meant to
        // hold it.
        const std::string text = messagesOf([&] { EXPECT_EQ(a.fromDynamics(J, 40, 50, d.get(), &run.p), -1); });
        EXPECT_NE(text.find("incompatible lengths."), std::string::npos);
    }
    {
        Angles a;
        // The angle vectors are long enough here, but 51 samples are asked of a record that has
        // 50.
        messagesOf([&] { EXPECT_EQ(a.fromDynamics(J, 60, 51, d.get(), &run.p), -1); });
    }
    {
        // Too few samples to spline the angles (the joined dynamics can end
        // at sample 0 when the attachment precedes the fine part).
        const Dynamics two = orbit.dynamics(0.0, 1.0, 2);
        Angles a;
        messagesOf([&] { EXPECT_EQ(a.fromDynamics(J, 10, 2, two.get(), &run.p), -1); });
        Vector t = uniformTimes(0.0, 1.0, 10);
        Vector z(CreateREAL8Vector(10));
        messagesOf([&] {
            // With N_dyn = 0 there is no sample N_dyn - 1 to continue from, so the call must fail
            // rather than read before the vectors.
            EXPECT_EQ(SEOBEulerJ2PPostMergerExtension(z.get(), z.get(), z.get(), cplx(0.5, 0.1), cplx(0.4, 0.1),
                                                      t.get(), 10, 0, &run.p, 1),
                      -1);
        });
    }
    {
        run.hp.flagZframe = 2;
        Angles a;
        const std::string text = messagesOf([&] { EXPECT_EQ(a.fromDynamics(J, 50, 50, d.get(), &run.p), -1); });
        EXPECT_NE(text.find("flagZframe not recognized."), std::string::npos);
        run.hp.flagZframe = 0;
    }
}

TEST_F(EulerJ2P, FailedQuadratureIsReportedAndTheErrorHandlerRestored)
{
    // A NaN in the dynamics makes the integrand NaN; the quadrature must fail
    // with a status, not abort the host.
    PrecessingOrbit orbit;
    const Dynamics d = orbit.dynamics(0.0, 1.0, 50);
    d->x[20] = NAN;
    RunRecord run(10, 10, 0, 0, false);
    AxesFrame J;
    // GSL has no plain getter for its error handler: switching it off returns the current one,
    // which is put back at once.
    gsl_error_handler_t *before = gsl_set_error_handler_off();
    gsl_set_error_handler(before);
    Angles a;
    const std::string text = messagesOf([&] { EXPECT_EQ(a.fromDynamics(J, 50, 50, d.get(), &run.p), -1); });
    EXPECT_NE(text.find("minimal-rotation condition failed"), std::string::npos);
    // Setting a handler returns the one it replaces, so this compares the handler left by the
    // failed call with the earlier one. GSL's default handler aborts the program, hence the need
    // to switch it off around the quadrature and restore it on the failure path too.
    EXPECT_EQ(gsl_set_error_handler(before), before);
}
