// J-to-P Euler angles along the joined dynamics and their continuation past
// the attachment.
#include "pCoreEuler.h"

#include "gslSupport.h"
#include "logMacros.h"
#include "pUtils.h"

#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>

namespace {

// Quadrature of the minimal-rotation condition per step.
constexpr double kQuadTolerance = 1e-9;
// This number is both the size of the workspace and the interval limit given to the quadrature.
// GSL requires the limit to stay within the size, so the two must change together.
constexpr size_t kQuadIntervals = 1000;

// Payload handed to GSL through its untyped parameter pointer. The splines are borrowed and must
// stay alive until the last integration is done.
struct AlphaBetaSplines {
    const eob::Spline *alpha;
    const eob::Spline *beta;
};

// -alpha'(t) cos(beta(t)).
double f_alphadotcosi(double t, void *params)
{
    const auto *s = static_cast<const AlphaBetaSplines *>(params);
    return -s->alpha->deriv(t) * std::cos(s->beta->eval(t));
}

// Owns the GSL workspace, so the early returns inside the integration loop release it. Copying is
// disabled because two owners would free it twice. The allocation can yield null, hence the test
// in the destructor and the caller's check of get().
class Workspace {
public:
    explicit Workspace(size_t n) : w_(gsl_integration_workspace_alloc(n)) {}
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    ~Workspace()
    {
        if (w_)
            gsl_integration_workspace_free(w_);
    }
    gsl_integration_workspace *get() const { return w_; }

private:
    gsl_integration_workspace *w_;
};

// Longer vectors pass; only the first three entries are read.
bool vector3(const REAL8Vector *v) { return v && v->data && v->length >= 3; }

} // namespace

// Turns the direction of x cross p or x cross v at each sample into alpha and beta, then builds
// gamma by summing integrals of -alpha' cos(beta) from one sample to the next. The order matters:
// alpha must be continuous before it is splined, and gamma[0] must be set before the sum starts.
// Samples from N_dyn on stay zero until SEOBEulerJ2PPostMergerExtension fills them.
EOB_EXPORT INT4 SEOBEulerJ2PFromDynamics(REAL8Vector **alphaJ2P, REAL8Vector **betaJ2P, REAL8Vector **gammaJ2P,
                                        const REAL8Vector *e1J, const REAL8Vector *e2J, const REAL8Vector *e3J,
                                        UINT4 N, UINT4 N_dyn, const SEOBdynamics *dyn, SpinEOBParams *params)
{
    if (!alphaJ2P || !betaJ2P || !gammaJ2P || !vector3(e1J) || !vector3(e2J) || !vector3(e3J) || !dyn || !params ||
        !params->hyperParams) {
        LOG_CRIT("null pointer or J-frame vector shorter than 3 passed to SEOBEulerJ2PFromDynamics.");
        return -1;
    }
    // 1. Lengths, and three zeroed vectors.
    if (N_dyn > dyn->length || dyn->length > N) {
        // N_dyn within dyn->length bounds the reads, and dyn->length within N bounds the writes.
        // With 100 samples and N = 120, N_dyn = 90 passes and 110 is refused.
        LOG_CRIT("incompatible lengths.");
        return -1;
    }
    REAL8Vector **outputs[3] = {alphaJ2P, betaJ2P, gammaJ2P};
    const char *names[3] = {"alphaJ2P", "betaJ2P", "gammaJ2P"};
    for (int k = 0; k < 3; ++k) {
        // The output pointer is overwritten without releasing what it held before.
        if (!(*outputs[k] = CreateREAL8Vector(N))) {
            LOG_CRIT("failed to allocate REAL8Vector %s.", names[k]);
            return -1;
        }
        // The aligned-spin return below hands out these zeros as the result.
        std::fill_n((*outputs[k])->data, N, 0.0);
    }

    // 2. Aligned spins: the P-frame is the J-frame.
    if (params->alignedSpins)
        return 0;

    // The flag is read only for precessing spins, so an aligned run never fails on its value.
    const int flagZframe = params->hyperParams->flagZframe;
    if (flagZframe != 0 && flagZframe != 1) {
        LOG_CRIT("flagZframe not recognized.");
        return -1;
    }
    // The angles are splined and gamma integrated over the samples.
    if (N_dyn < eob::kMinSplinePoints || !eob::splineable(dyn->t, N_dyn)) {
        LOG_CRIT("the Euler angles need at least 3 dynamics samples with increasing times; got %u.", N_dyn);
        return -1;
    }

    // 3. Spherical angles of the P-frame axis in the J-frame; 4. the frame
    // of the first sample.
    double *alpha = (*alphaJ2P)->data, *beta = (*betaJ2P)->data, *gamma = (*gammaJ2P)->data;
    // Radial direction and its in-plane partner at sample 0, kept after the loop because gamma[0]
    // needs them.
    double n0[3] = {0.0, 0.0, 0.0}, lambda0[3] = {0.0, 0.0, 0.0};
    for (UINT4 i = 0; i < N_dyn; ++i) {
        const double x[3] = {dyn->x[i], dyn->y[i], dyn->z[i]};
        const double w[3] = {flagZframe == 0 ? dyn->px[i] : dyn->vx[i], flagZframe == 0 ? dyn->py[i] : dyn->vy[i],
                             flagZframe == 0 ? dyn->pz[i] : dyn->vz[i]};
        double e3P[3];
        // Only the direction counts, so the factor between momentum per reduced mass and momentum
        // drops out in the normalisation.
        cross_product3d(x, w, e3P);
        const double norm = std::sqrt(inner_product3d(e3P, e3P));
        for (double &c : e3P)
            c /= norm;
        // With the J-frame on the coordinate axes, e3P = (0, 0.6, 0.8) gives alpha = atan2(0.6, 0)
        // = 1.571 and beta = acos(0.8) = 0.644.
        alpha[i] = std::atan2(inner_product3d(e3P, e2J->data), inner_product3d(e3P, e1J->data));
        // Two unit vectors can have a dot product one rounding step beyond 1.
        beta[i] = std::acos(std::clamp(inner_product3d(e3P, e3J->data), -1.0, 1.0));
        if (i == 0) {
            const double r = std::sqrt(inner_product3d(x, x));
            for (int k = 0; k < 3; ++k)
                n0[k] = x[k] / r;
            cross_product3d(e3P, n0, lambda0);
        }
    }

    // 5. Continuous alpha (over the dynamics samples).
    REAL8Vector alphaDyn{N_dyn, alpha};
    // The view covers the N_dyn filled samples without copying, so the zero tail takes no part.
    // atan2 wraps at pi: a step from 3.1 to -3.1 has to continue at about 3.183 instead.
    VekREAL8VectorUnwrapAngle(&alphaDyn, &alphaDyn);

    // 6. Initial gamma.
    gamma[0] = std::atan2(inner_product3d(lambda0, e3J->data), -inner_product3d(n0, e3J->data));

    // 7. gamma by the minimal-rotation condition, step by step.
    eob::Spline alphaSpline, betaSpline;
    // A leftover jump of 2 pi in alpha would become a huge derivative here and spoil gamma through
    // the integrand.
    if (!alphaSpline.init(dyn->t, alpha, N_dyn) || !betaSpline.init(dyn->t, beta, N_dyn)) {
        LOG_CRIT("failed to build the splines of the Euler angles.");
        return -1;
    }
    AlphaBetaSplines splines{&alphaSpline, &betaSpline};
    gsl_function F{f_alphadotcosi, &splines};
    {
        // The default GSL handler aborts the program, so it has to be off before the workspace is
        // allocated and while the status checks below are in use.
        eob::GslHandlerOff handlerOff;
        Workspace workspace(kQuadIntervals);
        if (!workspace.get()) {
            LOG_CRIT("failed to allocate the integration workspace.");
            return -1;
        }
        for (UINT4 i = 1; i < N_dyn; ++i) {
            double integral = 0.0, error = 0.0;
            // The same tolerance serves as absolute and relative limit. If alpha rises by 0.1 over
            // a step while cos(beta) is 0.5, the integral is -0.05 and gamma falls by that much.
            const int status = gsl_integration_qags(&F, dyn->t[i - 1], dyn->t[i], kQuadTolerance, kQuadTolerance,
                                                    kQuadIntervals, workspace.get(), &integral, &error);
            // A non-finite integral would pass through the running sum into every later gamma, so
            // it stops the stage even with a success status.
            if (status != GSL_SUCCESS || !std::isfinite(integral)) {
                LOG_CRIT("integration of the minimal-rotation condition failed between t = %g and %g: %s.",
                         dyn->t[i - 1], dyn->t[i], gsl_strerror(status));
                return -1;
            }
            gamma[i] = gamma[i - 1] + integral;
        }
    }

    // 8. Continuous gamma.
    REAL8Vector gammaDyn{N_dyn, gamma};
    VekREAL8VectorUnwrapAngle(&gammaDyn, &gammaDyn);
    return 0;
}

// Continues the angles that SEOBEulerJ2PFromDynamics left in the first N_dyn samples, which are
// read but not changed. With N_dyn equal to N there is nothing to fill.
EOB_EXPORT INT4 SEOBEulerJ2PPostMergerExtension(REAL8Vector *alphaJ2P, REAL8Vector *betaJ2P, REAL8Vector *gammaJ2P,
                                               COMPLEX16 sigmaQNM220, COMPLEX16 sigmaQNM210, const REAL8Vector *tVec,
                                               UINT4 N, UINT4 N_dyn, SpinEOBParams *params, INT4 flip)
{
    const REAL8Vector *vectors[4] = {alphaJ2P, betaJ2P, gammaJ2P, tVec};
    for (const REAL8Vector *v : vectors)
        if (!v || !v->data || v->length < N) {
            LOG_CRIT("the Euler angles and times must hold %u samples.", N);
            return -1;
        }
    if (!params || N_dyn > N) {
        LOG_CRIT("incompatible lengths.");
        return -1;
    }
    double *alpha = alphaJ2P->data, *beta = betaJ2P->data, *gamma = gammaJ2P->data;

    // 1. Aligned spins: zeros.
    if (params->alignedSpins) {
        // This comes before the test for N_dyn = 0, so an aligned run may have no dynamics samples
        // at all.
        for (UINT4 i = N_dyn; i < N; ++i)
            alpha[i] = beta[i] = gamma[i] = 0.0;
        return 0;
    }
    // 2. The last dynamics sample.
    if (N_dyn == 0) {
        LOG_CRIT("the extension needs at least one dynamics sample.");
        return -1;
    }
    const UINT4 k = N_dyn - 1;
    // Each later sample is computed from this anchor rather than from its neighbour, so rounding
    // does not build up and uneven time steps are allowed.
    const double t0 = tVec->data[k], alpha0 = alpha[k], beta0 = beta[k], gamma0 = gamma[k];

    // 3. Precession rate; 4. linear alpha, frozen beta, minimal-rotation gamma.
    const double omega = flip * (sigmaQNM220.real() - sigmaQNM210.real());
    // With beta frozen, the minimal-rotation integral is exactly linear in time. For omega = 0.1,
    // beta0 = pi/3 and dt = 10, alpha grows by 1 and gamma drops by 0.5.
    const double cosBeta0 = std::cos(beta0);
    for (UINT4 i = N_dyn; i < N; ++i) {
        const double dt = tVec->data[i] - t0;
        alpha[i] = alpha0 + omega * dt;
        beta[i] = beta0;
        gamma[i] = gamma0 - omega * cosBeta0 * dt;
    }
    return 0;
}
