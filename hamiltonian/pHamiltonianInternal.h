// Library-internal part of the Hamiltonian code: the argument records of the
// one-variable adapters that the central-difference derivatives evaluate (a
// copied state, or a derivative record that keeps what the unvaried entries
// give), the adapters themselves (used by the equations of motion and initial
// conditions), and the effective Hamiltonian shared by the spin-aligned vector
// form and the precessing form. Not part of the public interface: nothing
// here is exported from the shared library.
#ifndef EOBWAVE_PHAMILTONIAN_INTERNAL_H
#define EOBWAVE_PHAMILTONIAN_INTERNAL_H

#include "pHamiltonian.h"
#include "pUtils.h"
#include "exactKeyTable.h"
#include "spinCombinations.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Parameter record of the one-variable adapters: the state that is copied,
// the run's parameter record, and the index of the entry replaced by the
// abscissa. It lives on the caller's stack for one derivative.
struct HamiltonianDerivArgs {
    const double *values;
    SpinEOBParams *params;
    uint32_t varyParam;
};

// A derivative of the precessing Hamiltonian in one entry of the state
// (x, pT, S1, S2). The state is copied once per derivative and the vectors
// the Hamiltonian reads are views into this record, so an evaluation replaces
// only the varied entry and, for a spin component, that component of the
// spin as the Hamiltonian takes it, of sigmaKerr and of sigmaStar (each
// component depends on the same component of the spins alone) and the Kerr
// parameter a = |sigmaKerr|. Everything else is what every evaluation of the
// derivative would otherwise form again. The views point into the record
// itself, so it is neither copied nor moved.
struct PrecessingDerivative {
    SpinEOBParams *params;
    uint32_t varyParam = 0;
    double state[12] = {};
    double spin1[3], spin2[3], sigmaKerr[3], sigmaStar[3];
    double a;
    // Spin entries may vary only when the record knows how the spins enter:
    // the mass fractions and the spin factor (mu1 + mu2)^2.
    bool spinsMayVary = false;
    double mu1 = 0.0, mu2 = 0.0, spinScale = 0.0;
    REAL8Vector xV{3, state}, pV{3, state + 3}, S1V{3, spin1}, S2V{3, spin2}, sKV{3, sigmaKerr}, sSV{3, sigmaStar};

    // Spins S1, S2 and their combinations handed over as the Hamiltonian
    // takes them; only position and momentum entries may vary.
    PrecessingDerivative(SpinEOBParams *p, const double S1[3], const double S2[3], const double sK[3],
                         const double sS[3])
        : params(p)
    {
        for (int i = 0; i < 3; ++i) {
            spin1[i] = S1[i];
            spin2[i] = S2[i];
            sigmaKerr[i] = sK[i];
            sigmaStar[i] = sS[i];
        }
        setKerrParameter();
    }

    // The spins of the state values[6..11] (units of M^2) taken as the
    // equations of motion hand them to the Hamiltonian: times (mu1 + mu2)^2,
    // with sigmaStar formed from the mass fractions. Every entry may vary.
    PrecessingDerivative(SpinEOBParams *p, const double values[12]) : params(p), spinsMayVary(true)
    {
        const double mTotal = p->m1 + p->m2;
        mu1 = p->m1 / mTotal;
        mu2 = p->m2 / mTotal;
        spinScale = (mu1 + mu2) * (mu1 + mu2);
        for (int i = 0; i < 3; ++i) {
            spin1[i] = values[6 + i] * spinScale;
            spin2[i] = values[9 + i] * spinScale;
        }
        eob::sigmaKerrOf(values + 6, values + 9, sigmaKerr);
        eob::sigmaStarOf(mu1, mu2, values + 6, values + 9, sigmaStar);
        setKerrParameter();
    }
    PrecessingDerivative(const PrecessingDerivative &) = delete;
    PrecessingDerivative &operator=(const PrecessingDerivative &) = delete;

    // The next derivative: entry k of the 12 values, whose spins are those the
    // record was made for (a spin component the previous derivative varied is
    // formed again from them).
    void start(const double values[12], uint32_t k)
    {
        std::memcpy(state, values, sizeof state);
        if (varyParam >= 6 && spinsMayVary)
            spinComponentFromState(varyParam);
        varyParam = k;
    }

    // The state with the varied entry replaced by x; false for an entry the
    // record cannot vary.
    bool vary(double x)
    {
        if (varyParam < 6) {
            state[varyParam] = x;
            return true;
        }
        if (!spinsMayVary || varyParam >= 12)
            return false;
        state[varyParam] = x;
        spinComponentFromState(varyParam);
        return true;
    }

  private:
    // What spin entry k (6 to 11) of the state enters: its component of the
    // spin, of sigmaKerr and of sigmaStar, and a.
    void spinComponentFromState(uint32_t k)
    {
        const uint32_t j = (k - 6) % 3;
        const double s1 = state[6 + j], s2 = state[9 + j];
        if (k < 9)
            spin1[j] = s1 * spinScale;
        else
            spin2[j] = s2 * spinScale;
        sigmaKerr[j] = eob::sigmaKerrComponent(s1, s2);
        sigmaStar[j] = eob::sigmaStarComponent(mu1, mu2, s1, s2);
        setKerrParameter();
    }

    void setKerrParameter()
    {
        a = std::sqrt(sigmaKerr[0] * sigmaKerr[0] + sigmaKerr[1] * sigmaKerr[1] + sigmaKerr[2] * sigmaKerr[2]);
    }
};

// The adapter's state: the first N values with entry varyParam replaced by x.
// False when varyParam lies outside the state.
template <int N>
inline bool variedState(const HamiltonianDerivArgs *args, double x, double (&state)[N])
{
    if (args->varyParam >= uint32_t(N))
        return false;
    std::memcpy(state, args->values, sizeof state);
    state[args->varyParam] = x;
    return true;
}

// The adapters return H_real / eta at the copied state with entry varyParam
// replaced by x; they return the failure value when the Hamiltonian fails or
// comes out NaN, or when varyParam lies outside the state.
double GSLSpinHamiltonianWrapper(double x, void *args);            // x, p, S1, S2 (solar-mass^2 spins)
double GSLSpinAlignedHamiltonianWrapper(double x, void *args);     // x, p
double GSLSpinAlignedHamiltonianWrapper_SA(double x, void *args);  // (r, -, -, prT, pphi/r, -)
double GSLSpinPrecHamiltonianWrapperOfDerivative(double x, void *args); // a PrecessingDerivative

namespace eob {

// While an object of this class lives, VekSimIMRSpinAlignedEOBNonKeplerCoeff
// on its thread remembers the coefficient of every (r, p_phi) it succeeds on,
// for the record contents it reads (eta, the spins and their combinations, the
// tortoise flag and the Hamiltonian coefficients): the mode stages of a
// spin-aligned run ask for it at every sample once per mode and stage. A
// change of those contents forgets everything. Objects nest; the table comes
// from the tracked allocator and grows as needed (without it nothing is
// remembered). Exported for the tests only.
class EOB_EXPORT AlignedNonKeplerMemo {
public:
    AlignedNonKeplerMemo();
    ~AlignedNonKeplerMemo();
    AlignedNonKeplerMemo(const AlignedNonKeplerMemo &) = delete;
    AlignedNonKeplerMemo &operator=(const AlignedNonKeplerMemo &) = delete;

    struct Context {
        const SpinEOBParams *params;
        double eta, s1[3], s2[3], sigmaKerr[3], sigmaStar[3];
        double coeffs[14]; // KK .. dSS in record order
        INT4 tortoise, spare;
    };
    struct Entry {
        double r, pphi, K;
        uint64_t used;
    };
    struct Pair {
        double r, pphi;
    };
    struct Traits {
        static uint64_t hash(const Pair &key)
        {
            uint64_t a, b;
            std::memcpy(&a, &key.r, sizeof a);
            std::memcpy(&b, &key.pphi, sizeof b);
            uint64_t h = (a ^ 0x9e3779b97f4a7c15ull) * 0xff51afd7ed558ccdull;
            h = (h ^ (h >> 32) ^ b) * 0xc4ceb9fe1a85ec53ull;
            return h ^ (h >> 29);
        }
        static uint64_t hashOf(const Entry &e) { return hash(Pair{e.r, e.pphi}); }
        static bool matches(const Entry &e, const Pair &key)
        {
            return std::memcmp(&e.r, &key.r, sizeof key.r) == 0 &&
                   std::memcmp(&e.pphi, &key.pphi, sizeof key.pphi) == 0;
        }
    };
    static AlignedNonKeplerMemo *active();
    // The remembered coefficient of (r, pphi) for the record as it is now.
    bool find(const SpinEOBParams *params, double r, double pphi, double *K);
    void remember(double r, double pphi, double K);

private:
    Context context_{};
    bool haveContext_ = false;
    ExactKeyTable<Entry, Pair, Traits> table_;
    AlignedNonKeplerMemo *outer_ = nullptr;
};

} // namespace eob

namespace eob_ham {

// Evaluation counter of the benchmark builds; nothing in other builds.
#ifdef EOB_COUNT_HAMILTONIAN
void countEvaluation(EOBHamiltonianKind kind);
#define EOB_COUNT_EVALUATION(kind) eob_ham::countEvaluation(kind)
#else
#define EOB_COUNT_EVALUATION(kind) ((void)0)
#endif

// Intermediate quantities of one evaluation, for the component dump of the
// precessing Hamiltonian.
struct Terms {
    double ehat[3], xihat[3], vhat[3];
    double r, u2, costheta, xi2, rho2;
    double bulk, logTerms, logArg1, deltaU, deltaT, deltaR, D, Lambda;
    double invrho2, invxi2, invLambda, qq, ww, csi;
    double prT, pr, pxir, pvr;
    double Hns, B, alpha, w, wr, wcos, BR, nur, mur, nucos, mucos;
    double pn2, pp, Q, ptheta2;
    double deltaSigmaStar[3];
    double sxi, sv, sn;
    double HSOL, HSONL, Hwr, Hwcos, Hs, Hss, H;
};

inline double dot3(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void cross3(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Spin parameter of the Hamiltonian coefficient fits for the orbital axis
// Lhat: sigmaKerr . Lhat / (1 - 2 eta) plus half the in-plane spin along
// sigmaKerr, (S1perp + S2perp) . sigmaKerr / (2 |sigmaKerr| (1 - 2 eta));
// 0 when |sigmaKerr| is not above 1e-6.
inline double fitSpinForAxis(const double sK[3], const double S1[3], const double S2[3], const double Lhat[3],
                             double eta)
{
    const double a = std::sqrt(dot3(sK, sK));
    if (!(a > 1.0e-6))
        return 0.0;
    const double s1L = dot3(S1, Lhat), s2L = dot3(S2, Lhat);
    double Sperp[3];
    for (int i = 0; i < 3; ++i)
        Sperp[i] = (S1[i] - s1L * Lhat[i]) + (S2[i] - s2L * Lhat[i]);
    return dot3(sK, Lhat) / (1.0 - 2.0 * eta) + dot3(Sperp, sK) / (2.0 * a * (1.0 - 2.0 * eta));
}

// The logarithms of one separation r = 1/u: ln u and the factor
// D = 1 + ln(1 + 6 eta u^2 + 2 eta (26 - 3 eta) u^3) of Delta_r = Delta_t D
// (the precessing form takes ln u through log2 and D through log1p).
struct RadialLogs {
    double lnu, D;
};

template <bool kPrec>
inline RadialLogs radialLogs(double eta, double u)
{
    const double u2 = u * u, u3 = u2 * u;
    if constexpr (kPrec)
        return {0.6931471805599453 * std::log2(u),
                1.0 + std::log1p(6.0 * eta * u2 + 2.0 * eta * (26.0 - 3.0 * eta) * u3)};
    else
        return {std::log(u), 1.0 + std::log(1.0 + 6.0 * eta * u2 + 2.0 * eta * (26.0 - 3.0 * eta) * u3)};
}

// radialLogs<true> through the precessing Hamiltonian's memo (pHamiltonianPrec.cpp).
RadialLogs precessingRadialLogs(double eta, double r, double u);

// The effective Hamiltonian H_eff (before the real-Hamiltonian map) of the
// spinning EOB model at (x, pT) with spins S1, S2 and their combinations
// sigmaKerr (sK) and sigmaStar (sS), a = |sK|, coefficients c. Its
// intermediate quantities go to *t unless t is null; it is inlined into its
// callers, so that an evaluation that keeps no terms holds none of them.
//
// kPrec selects the precessing form: the Kerr axis is turned away from the
// radial direction when they nearly coincide (about the axis Lhat x n), a zero
// spin gives the axis (1,1,1)/sqrt(3), the potentials carry absolute values,
// and the tortoise flag has three states (0 ordinary, 1 tortoise, 2 ordinary
// momentum with the tortoise factor in the quartic term). The vector
// spin-aligned form takes the z axis for a zero spin, uses no absolute values
// and reads any non-zero flag as tortoise momentum.
template <bool kPrec>
[[gnu::always_inline]] inline double effectiveHamiltonian(double eta, const double x[3], const double pT[3],
                                                          const double S1[3], const double S2[3], const double sK[3],
                                                          const double sS[3], int tortoise, const HamiltonianCoeffs &c,
                                                          double a, const double Lhat[3], Terms *t)
{
    // Geometry.
    const double r2 = dot3(x, x);
    const double r = std::sqrt(r2);
    const double u = 1.0 / r;
    const double u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u;
    double n[3] = {u * x[0], u * x[1], u * x[2]};

    double ehat[3];
    if (a != 0.0) {
        if constexpr (kPrec) {
            const double inva = 1.0 / a;
            for (int i = 0; i < 3; ++i)
                ehat[i] = sK[i] * inva;
        } else {
            for (int i = 0; i < 3; ++i)
                ehat[i] = sK[i] / a;
        }
    } else if constexpr (kPrec) {
        ehat[0] = ehat[1] = ehat[2] = 0.5773502691896258;
    } else {
        ehat[0] = ehat[1] = 0.0;
        ehat[2] = 1.0;
    }
    if constexpr (kPrec) {
        // The Kerr axis must not coincide with the radial direction: turn it
        // about the unit vector along Lhat x n.
        if (1.0 - std::fabs(dot3(ehat, n)) <= 1.0e-8) {
            double k[3];
            cross3(Lhat, n, k);
            const double kNorm = std::sqrt(dot3(k, k));
            for (double &ki : k)
                ki /= kNorm;
            double turned[3];
            rotate_vector(ehat, k, 0.0018, turned);
            for (int i = 0; i < 3; ++i)
                ehat[i] = turned[i];
        }
    }
    const double costheta = dot3(ehat, n);
    const double xi2 = 1.0 - costheta * costheta;
    double xihat[3], vhat[3];
    cross3(ehat, n, xihat);
    cross3(n, xihat, vhat);

    const double a2 = a * a;
    const double w2 = r2 + a2;
    const double rho2 = a2 * costheta * costheta + r2;

    // Metric potentials.
    const double invm1 = 1.0 / (c.KK * eta - 1.0);
    double bulk;
    RadialLogs logs;
    if constexpr (kPrec) {
        bulk = a2 * u2 + (2.0 * u + invm1) * invm1;
        logs = precessingRadialLogs(eta, r, u);
    } else {
        bulk = a2 * u2 + (invm1 * invm1 + 2.0 * u * invm1);
        logs = radialLogs<false>(eta, u);
    }
    const double lnu = logs.lnu, D = logs.D;
    const double logarg = c.k1 * u + c.k2 * u2 + c.k3 * u3 + c.k4 * u4 + c.k5 * u5 + c.k5l * u5 * lnu;
    double logTerms, deltaU;
    if constexpr (kPrec) {
        logTerms = (1.0 + eta * c.k0) + eta * std::log1p(std::fabs(1.0 + logarg) - 1.0);
        deltaU = std::fabs(bulk * logTerms);
    } else {
        logTerms = c.k0 * eta + 1.0 + eta * std::log(1.0 + logarg);
        deltaU = bulk * logTerms;
    }
    const double deltaT = r2 * deltaU;
    const double deltaU_u =
        (c.k1 + u * (2.0 * c.k2 + u * (3.0 * c.k3 + u * (4.0 * c.k4 + 5.0 * (c.k5 + c.k5l * lnu) * u)))) * eta *
            bulk / (1.0 + logarg) +
        2.0 * (a2 * u + invm1) * logTerms;
    const double deltaT_r = 2.0 * r * deltaU - deltaU_u;
    double Lambda;
    if constexpr (kPrec)
        Lambda = std::fabs(w2 * w2 - r2 * deltaU * a2 * xi2);
    else
        Lambda = w2 * w2 - a2 * deltaT * xi2;
    const double iP = 1.0 / (rho2 * xi2 * Lambda);
    const double invrho2 = Lambda * iP * xi2;
    const double invxi2 = Lambda * iP * rho2;
    const double invLambda = rho2 * xi2 * iP;

    const double deltaR = deltaT * D;
    const double qq = 2.0 * eta * (4.0 - 3.0 * eta);
    const double ww = 2.0 * a * r + c.b3 * eta * a2 * a * u + c.bb3 * eta * a * u;
    double csi;
    if constexpr (kPrec)
        csi = std::sqrt(std::fabs(deltaT * deltaR)) / w2;
    else
        csi = std::sqrt(deltaT * deltaR) / w2;

    // Momenta and the orbital part.
    double p[3], prT;
    if constexpr (kPrec) {
        const double tf = double(tortoise);
        const double csi1 = 1.0 + (1.0 - std::fabs(1.0 - tf)) * (csi - 1.0);
        const double csi2 = 1.0 + (0.5 - std::copysign(0.5, 1.5 - tf)) * (csi - 1.0);
        prT = dot3(pT, n) * csi2;
        for (int i = 0; i < 3; ++i)
            p[i] = pT[i] - (1.0 - 1.0 / csi1) * prT * n[i];
    } else if (tortoise != 0) {
        const double pTn = dot3(pT, n);
        for (int i = 0; i < 3; ++i)
            p[i] = pT[i] - (csi - 1.0) * (n[i] * pTn) / csi;
        prT = pTn;
    } else {
        for (int i = 0; i < 3; ++i)
            p[i] = pT[i];
        prT = dot3(p, n);
    }
    const double pxir = dot3(p, xihat) * r;
    const double pvr = dot3(p, vhat) * r;
    const double pr = dot3(p, n);
    const double prT4 = (prT * prT) * (prT * prT);
    const double Hns = pxir * ww * invLambda +
                       std::sqrt(rho2 * deltaT *
                                 (prT4 * qq * u2 + 1.0 + pvr * pvr * invxi2 * invrho2 +
                                  pxir * pxir * rho2 * invLambda * invxi2 + pr * pr * deltaR * invrho2) *
                                 invLambda);

    // Spin-orbit part.
    const double B = std::sqrt(deltaT);
    const double sqrtDeltaR = std::sqrt(deltaR);
    const double t3 = 1.0 / (B * deltaT * sqrtDeltaR);
    const double invDeltaT = sqrtDeltaR * t3 * B;
    const double invSqrtDeltaT = sqrtDeltaR * t3 * deltaT;
    const double invSqrtDeltaR = B * deltaT * t3;
    const double w = ww * invLambda;
    const double alpha = std::sqrt(deltaT * rho2 * invLambda);
    const double rho = std::sqrt(rho2);
    const double t4 = 1.0 / (alpha * rho);
    const double invAlpha = rho * t4;
    const double invRho = alpha * t4;
    const double Lambda_r = 4.0 * r * w2 - a2 * deltaT_r * xi2;
    const double ww_r = 2.0 * a - c.b3 * a2 * a * eta * u2 - c.bb3 * eta * a * u2;
    const double BR = (deltaT_r / 2.0 - deltaT * invSqrtDeltaR) * invSqrtDeltaT;
    const double invLambda2 = invLambda * invLambda;
    const double wr = invLambda2 * (Lambda * ww_r - Lambda_r * ww);
    const double nur = (w2 * deltaT_r - 4.0 * r * deltaT) * w2 / 2.0 * invDeltaT * invLambda + r * invrho2;
    const double mur = r * invrho2 - invSqrtDeltaR;
    const double wcos = invLambda2 * (-2.0 * a2 * costheta * deltaT * ww);
    const double nucos = invrho2 * invLambda * a2 * costheta * w2 * (w2 - deltaT);
    const double mucos = a2 * costheta * invrho2;

    const double pn2 = pr * pr * deltaR * invrho2;
    const double Q = pn2 + (pvr * pvr * invrho2 * invxi2 + 1.0 + pxir * pxir * rho2 * invLambda * invxi2);
    const double pp = Q - 1.0;
    const double ptheta2 = pvr * pvr * invxi2;

    // Effective spin: sigma* with its gyro-gravitomagnetic corrections.
    double dss[3];
    for (int i = 0; i < 3; ++i)
        dss[i] = ((14.0 + (4.0 * pp - 30.0 * pn2) * r) * sS[i] + (-8.0 - 3.0 * r * (12.0 * pn2 - pp)) * sK[i]) *
                 eta * 0.08333333333333333 * u;
    const double sMultiplier1 =
        -(eta * u2 * 0.013888888888888888) *
        ((54.0 + ((3.0 * pp * pp - 360.0 * pn2 * pn2 + 126.0 * pn2 * pp) * r + (-120.0 * pp + 324.0 * pn2)) * r) *
             eta +
         ((23.0 * pp * pp - 96.0 * pn2 * pp) * r + (206.0 * pp - 282.0 * pn2)) * r - 706.0);
    const double sMultiplier2 =
        eta * ((((5.625 * pn2 * pn2 * u2 - 1.625 * pn2 * pp * u2) * r +
                 (-6.125 * pn2 * u2 + 1.4166666666666667 * pp * u2)) *
                    r -
                2.3333333333333335 * u2) *
                   eta -
               6.222222222222222 * u2 +
               ((pn2 * pp * u2 / 4.0 - 0.3125 * pp * pp * u2) * r +
                (-0.6666666666666666 * pn2 * u2 - 3.0277777777777777 * pp * u2)) *
                   r);
    double s[3];
    for (int i = 0; i < 3; ++i) {
        dss[i] = sK[i] * sMultiplier2 + sS[i] * sMultiplier1 + dss[i];
        dss[i] += sS[i] * (c.dSOLegacy * eta) * u3;
        dss[i] += sK[i] * (c.dSO * eta) * u3;
        s[i] = sS[i] + dss[i];
    }
    const double sxi = dot3(s, xihat);
    const double sv = dot3(s, vhat);
    const double sn = dot3(s, n);
    const double s3 = dot3(s, ehat);

    const double sqrtQ = std::sqrt(Q);
    const double aM = 1.0 / ((1.0 + sqrtQ) * 2.0 * B * sqrtQ);
    const double rhoSq = rho * rho;
    const double invRho3 = invRho * invRho * invRho;
    const double Hwr = ((pr * pvr * sn * sqrtDeltaR + (sqrtQ + Q) * rhoSq * sv - pr * pr * sv * deltaR) * B * B * xi2 +
                        (pxir * pxir * rhoSq * alpha * alpha * sv - rho * alpha * B * pvr * pxir * sxi)) *
                       invRho3 * invAlpha * sqrtDeltaR * aM * invxi2;
    const double Hwcos = ((B * B * (pvr * pvr - (sqrtQ + Q) * rhoSq * xi2) - pxir * pxir * rhoSq * alpha * alpha) * sn -
                          (B * pvr * sv - rho * alpha * pxir * sxi) * B * pr * sqrtDeltaR) *
                         invRho3 * invAlpha * aM;
    const double HSOL = (rho * alpha - B) * (alpha * alpha * invRho) * pxir * s3 / (deltaT * sqrtQ) * invxi2;
    const double HSONL =
        (((((((nucos - mucos) * pr * xi2 + (mur - nur) * pvr) * sqrtQ - mucos * pr * xi2) * B * sxi +
             (2.0 * sqrtQ + 1.0) * rho * alpha * nur * pxir * sv + B * mur * pvr * sxi) *
                B -
            (1.0 + sqrtQ) * rho * alpha * BR * pxir * sv) *
               sqrtDeltaR -
           (2.0 * sqrtQ + 1.0) * B * rho * alpha * nucos * pxir * sn * xi2) *
         invRho * invRho * alpha * invxi2 / ((sqrtQ + Q) * deltaT));
    const double Hs = Hwcos * wcos + (w * s3 + Hwr * wr) + HSOL + HSONL;
    const double Hss = (s[2] * s[2] + (s[0] * s[0] + s[1] * s[1]) - 3.0 * sn * sn) * (-u3 / 2.0);
    const double H = Hns + Hs + Hss + dot3(sK, sS) * (c.dSSLegacy * eta) * u4 +
                     (dot3(S1, S1) + dot3(S2, S2)) * (c.dSS * eta * u4);

    if (t) {
        for (int i = 0; i < 3; ++i) {
            t->ehat[i] = ehat[i];
            t->xihat[i] = xihat[i];
            t->vhat[i] = vhat[i];
            t->deltaSigmaStar[i] = dss[i];
        }
        t->r = r, t->u2 = u2, t->costheta = costheta, t->xi2 = xi2, t->rho2 = rho2;
        t->bulk = bulk, t->logTerms = logTerms, t->logArg1 = 1.0 + logarg, t->deltaU = deltaU;
        t->deltaT = deltaT, t->deltaR = deltaR, t->D = D, t->Lambda = Lambda;
        t->invrho2 = invrho2, t->invxi2 = invxi2, t->invLambda = invLambda, t->qq = qq, t->ww = ww, t->csi = csi;
        t->prT = prT, t->pr = pr, t->pxir = pxir, t->pvr = pvr;
        t->Hns = Hns, t->B = B, t->alpha = alpha, t->w = w, t->wr = wr, t->wcos = wcos, t->BR = BR;
        t->nur = nur, t->mur = mur;
        t->nucos = nucos, t->mucos = mucos, t->pn2 = pn2, t->pp = pp, t->Q = Q, t->ptheta2 = ptheta2;
        t->sxi = sxi, t->sv = sv, t->sn = sn;
        t->HSOL = HSOL, t->HSONL = HSONL, t->Hwr = Hwr, t->Hwcos = Hwcos, t->Hs = Hs, t->Hss = Hss, t->H = H;
    }
    return H;
}

} // namespace eob_ham

#endif
