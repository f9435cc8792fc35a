// Spin-aligned Hamiltonians: the vector form on 3-vectors, the fast
// equatorial form on (r, prT, pphi) with precomputed coefficients, and the
// two metric potentials Delta_t and Delta_r of the spin-aligned model.
#include "pHamiltonianInternal.h"

#include <cmath>

// Computes the real Hamiltonian of a spin-aligned binary in two ways and offers its two metric
// potentials on their own. The vector form passes its arguments to a shared effective Hamiltonian,
// with the length of sigmaKerr as the Kerr parameter. The equatorial form reads eta and both spins
// from its precomputed record and writes the whole expression out in r, prT and pphi. Both end
// with the same map from effective to real energy. A coefficient record has to be filled for the
// binary at hand before any of these calls.
EOB_EXPORT REAL8 EOBHamiltonian(REAL8 eta, const REAL8Vector *x, const REAL8Vector *p, const REAL8Vector *S1,
                                const REAL8Vector *S2, const REAL8Vector *sigmaKerr, const REAL8Vector *sigmaStar,
                                int tortoise, const HamiltonianCoeffs *c)
{
    EOB_COUNT_EVALUATION(EOB_HAM_ALIGNED);
    const double a = std::sqrt(eob_ham::dot3(sigmaKerr->data, sigmaKerr->data));
    const double H = eob_ham::effectiveHamiltonian<false>(eta, x->data, p->data, S1->data, S2->data, sigmaKerr->data,
                                                          sigmaStar->data, tortoise, *c, a, nullptr, nullptr);
    return std::sqrt(1.0 + 2.0 * eta * (H - 1.0));
}

// Builds the potentials first, then the part without s3 (Hns), then the terms in s3. csi is
// written on the way and must point to storage. A negative Delta_t or logarithm argument yields
// NaN, which the derivative adapters report as the failure value.
EOB_EXPORT REAL8 EOBSAHamiltonian(REAL8 r, REAL8 prT, REAL8 pphi, const SAHamiltonianCoeffs *c, REAL8 *csi)
{
    EOB_COUNT_EVALUATION(EOB_HAM_ALIGNED_FAST);
    const double eta = c->eta, a2 = c->a2, im = c->invEtaKKMinus1;
    const double sS = c->sigmaStarZ, sK = c->sigmaKerrZ;

    const double u = 1.0 / r;
    const double u2 = u * u, u3 = u2 * u, u4 = u3 * u, u5 = u4 * u;
    const double r2 = r * r;
    const double lnu = std::log(u);

    // With m = eta K - 1, im is 1/m. Far out bulk tends to 1/m^2 and logTerms to 1 + eta k0 = m^2,
    // so their product tends to 1.
    const double bulk = a2 * u2 + im * (2.0 * u + im);
    const double logarg = c->k1 * u + c->k2 * u2 + c->k3 * u3 + c->k4 * u4 + c->k5 * u5 + c->k5l * u5 * lnu;
    const double logTerms = (eta * c->k0 + 1.0) + eta * std::log(1.0 + logarg);
    const double deltaU = bulk * logTerms;
    // Check with eta = 0, no spin and r = 10: im = -1, bulk = 0.8, logTerms = 1, so deltaT = 80,
    // alpha = sqrt(0.8) and csi = 0.8.
    const double deltaT = r2 * deltaU;
    const double deltaU_u =
        (c->k1 + u * (2.0 * c->k2 + u * (3.0 * c->k3 + u * (4.0 * c->k4 + 5.0 * u * (c->k5 + c->k5l * lnu))))) * eta *
            bulk / (1.0 + logarg) +
        2.0 * (a2 * u + im) * logTerms;
    // The r^2 in front of deltaU cancels du/dr = -u^2, which leaves deltaU_u with a bare minus
    // sign.
    const double deltaT_r = 2.0 * r * deltaU - deltaU_u;
    const double D = 1.0 + std::log(1.0 + c->dCoeffU2 * u2 + c->dCoeffU3 * u3);
    const double deltaR = deltaT * D;

    const double sqrtDeltaT = std::sqrt(deltaT), sqrtDeltaR = std::sqrt(deltaR);
    const double w2 = a2 + r2;
    const double Lambda = w2 * w2 - a2 * deltaT;
    const double Lambda_r = 4.0 * r * w2 - a2 * deltaT_r;
    const double invLambda = 1.0 / Lambda;

    *csi = sqrtDeltaT * sqrtDeltaR / w2;
    // Equals prT / csi: the metric terms need the plain radial momentum, while the quartic term in
    // Hns stays in prT.
    const double pr = prT * (w2 / (sqrtDeltaT * sqrtDeltaR));

    // Frame dragging with the signed Kerr spin: a spin against the orbital
    // angular momentum drags the other way.
    const double ww = 2.0 * sK * r + c->b3 / r + c->bb3 / r;
    const double ww_r = 2.0 * sK - c->b3 * u2 - c->bb3 * u2;

    const double alpha = r * sqrtDeltaT * std::sqrt(invLambda);
    const double w = ww * invLambda;
    const double pn2 = deltaR * u2 * pr * pr;
    const double pp = r2 * invLambda * pphi * pphi + pn2;
    const double Q = 1.0 + pp;
    const double sqrtQ = std::sqrt(Q);
    const double prT4 = prT * prT * prT * prT;
    const double Hns = std::sqrt(1.0 + c->z3 * prT4 * u2 + pp) * alpha + pphi * w;

    // The gyro factors already contain both spins and are added bare; the ss and sk factors depend
    // on eta alone and still need sS or sK in front.
    const double s3 = sK * (c->etaDSO * u3 + c->skU2 * u2 + c->skUQ * u * pp + c->skP2 * pn2 * pn2 +
                            c->skQ2 * pp * pp + c->skUP * u * pn2 + c->skQP * pp * pn2) +
                      (sS + (c->gyroP * pn2 + (c->gyroU * u + c->gyroQ * pp)) +
                       sS * (c->ssQP * pp * pn2 + (c->ssU2 * u2 + c->ssUQ * u * pp + c->ssP2 * pn2 * pn2 +
                                                   c->ssQ2 * pp * pp + c->ssUP * u * pn2)));

    // The leading factor is dw/dr by the quotient rule, w being ww / Lambda.
    const double T1 = (Lambda * ww_r - Lambda_r * ww) * invLambda * invLambda *
                      (((r2 * (1.0 + sqrtQ) * sqrtQ - pr * pr * deltaR) * deltaT + r2 * alpha * alpha * pphi * pphi) *
                       0.5 * sqrtDeltaR * s3 * u3 / (sqrtDeltaT * (1.0 + sqrtQ) * sqrtQ * alpha));
    const double T2 = ww * invLambda * s3;
    // Without Kerr spin Lambda = r^4 and r alpha = sqrtDeltaT, so this term drops out.
    const double T3 = (r * alpha - sqrtDeltaT) * (alpha * alpha * u) * pphi * s3 / (deltaT * sqrtQ);
    const double T4 = ((2.0 * sqrtQ + 1.0) * sqrtDeltaT * ((w2 * deltaT_r - 4.0 * r * deltaT) * (w2 / 2.0) * invLambda / deltaT + u) -
                       (deltaT_r / (2.0 * sqrtDeltaT) - std::sqrt(1.0 / D)) * (1.0 + sqrtQ)) *
                      alpha * alpha * s3 * sqrtDeltaR * pphi * u / (deltaT * (1.0 + sqrtQ) * sqrtQ);

    const double H = Hns + (T1 + T2 + T3 + T4) - 0.5 * u3 * s3 * s3 + c->etaDSS * u4;
    return std::sqrt(1.0 + 2.0 * eta * (H - 1.0));
}

// eta and a must be the values the record was set up with: k0 cancels 1/m^2 at large r only for
// the same eta, and k2 to k5 contain a.
EOB_EXPORT REAL8 VekSimIMRSpinEOBHamiltonianDeltaT(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a)
{
    const double u = 1.0 / r;
    const double u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u;
    const double m = c->KK * eta - 1.0;
    const double s = c->k1 * u + 1.0 + c->k2 * u2 + c->k3 * u3 + c->k4 * u4 + c->k5 * u5 + std::log(u) * c->k5l * u5;
    return r * r * ((a * a * u2 + (1.0 / (m * m) + 2.0 * u / m)) * (c->k0 * eta + 1.0 + eta * std::log(s)));
}

EOB_EXPORT REAL8 VekSimIMRSpinEOBHamiltonianDeltaR(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a)
{
    const double v = 1.0 / (r * r);
    // The second factor is the D of the fast form. For eta = 0.25 and r = 10 the logarithm's
    // argument is 1 + 0.015 + 0.012625, giving D = 1.02725.
    return VekSimIMRSpinEOBHamiltonianDeltaT(c, r, eta, a) *
           (1.0 + std::log((26.0 - 3.0 * eta) * 2.0 * eta * (v / r) + (6.0 * eta * v + 1.0)));
}
