// Precessing EOB Hamiltonian for arbitrary spin directions, with its
// component dump, and its two metric potentials.
#include "pHamiltonianInternal.h"

#include "failValue.h"
#include "logMacros.h"

#include <bit>
#include <cmath>

namespace {

// The radial logarithms of the last separation and mass ratio (bit for bit)
// of the thread: the position stays fixed while a run takes the momentum and
// spin derivatives of the Hamiltonian.
struct RadialLogsMemo {
    // Keys are held as raw bits, so a hit needs exactly the same doubles: 0.0 and -0.0 count as
    // different, while a NaN matches a NaN of the same pattern.
    uint64_t etaBits, rBits;
    // False only in the zero-initialised record, whose key bits would otherwise match eta = 0, r =
    // 0 and hand back logarithms that were never computed.
    bool valid;
    eob_ham::RadialLogs logs;
};
// One entry per thread, so no locking is needed; a new separation or mass ratio overwrites the
// previous one.
thread_local RadialLogsMemo t_radialMemo{};

// Everything the dump prints besides the intermediate terms.
struct DumpInputs {
    // The pointers are borrowed from the caller's arrays and are good only while the dump runs.
    int tortoise;
    const double *x, *pT, *sS, *sK;
    const double *Lhat;
    // KK comes from the coefficient set actually used, which after a refit is not the one in the
    // caller's record.
    double KK, a, S_con, Hreal;
};

// Kept out of line and marked cold so that the formatting code does not burden the ordinary
// evaluation path.
[[gnu::cold, gnu::noinline]] void dumpComponents(const DumpInputs &in, const eob_ham::Terms &t)
{
    LOG_DBG("Inside Hamiltonian: Hreal is a NAN. Printing its components below:");
    LOG_DBG("In Hamiltonian: tortoise flag = %d", in.tortoise);
    LOG_DBG("x = %.16e\t%.16e\t%.16e", in.x[0], in.x[1], in.x[2]);
    LOG_DBG("p = %.16e\t%.16e\t%.16e", in.pT[0], in.pT[1], in.pT[2]);
    LOG_DBG("sStar = %.16e\t%.16e\t%.16e", in.sS[0], in.sS[1], in.sS[2]);
    LOG_DBG("sKerr = %.16e\t%.16e\t%.16e", in.sK[0], in.sK[1], in.sK[2]);
    LOG_DBG("csi = %.16e, Q = %.16e, pvr = %.16e, xi2 = %.16e , deltaT = %.16e, rho2 = %.16e, Lambda = %.16e, "
            "pxir = %.16e, B = %.16e",
            t.csi, t.Q, t.pvr, t.xi2, t.deltaT, t.rho2, t.Lambda, t.pxir, t.B);
    LOG_DBG("alpha = %.16e, beta_f = %.16e, gamma_rr = %.16e, gamma_thth = %.16e, gamma_ff = %.16e", t.alpha,
            t.ww * t.invLambda, t.deltaR * t.invrho2, t.invrho2, t.rho2 * t.invLambda * t.invxi2);
    LOG_DBG("w = %.16e, wr = %.16e, wcos = %.16e", t.w, t.wr, t.wcos);
    LOG_DBG("ehat = (%.16e, %.16e, %.16e)", t.ehat[0], t.ehat[1], t.ehat[2]);
    LOG_DBG("xihat = (%.16e, %.16e, %.16e)", t.xihat[0], t.xihat[1], t.xihat[2]);
    LOG_DBG("vhat = (%.16e, %.16e, %.16e)", t.vhat[0], t.vhat[1], t.vhat[2]);
    LOG_DBG("Lhat = (%.16e, %.16e, %.16e)", in.Lhat[0], in.Lhat[1], in.Lhat[2]);
    LOG_DBG("KK = %.16e, costheta = %.16e", in.KK, t.costheta);
    LOG_DBG("bulk = %.16e, logTerms = %.16e", t.bulk, t.logTerms);
    LOG_DBG("csi(miami) = %.16e", t.csi);
    LOG_DBG("(deltaU, bulk, logTerms, log arg) = (%.16e, %.16e, %.16e, %.16e)", t.deltaU, t.bulk, t.logTerms,
            t.logArg1);
    LOG_DBG("a = %.16e, r = %.16e, S_con = %.16e", in.a, t.r, in.S_con);
    LOG_DBG("D = %.16e, ww = %.16e, rho = %.16e, Lambda = %.16e, xi = %.16e pr = %.16e, pf = %.16e, deltaR = %.16e, "
            "deltaT = %.16e",
            t.D, t.ww, std::sqrt(t.rho2), t.Lambda, std::sqrt(t.xi2), t.pr, t.pxir, t.deltaR, t.deltaT);
    LOG_DBG("pr = %.16e, prT = %.16e", t.pr, t.prT);
    LOG_DBG("pxir = %.16e, pvr = %.16e", t.pxir, t.pvr);
    LOG_DBG("pn2 = %.16e, pp = %.16e, ptheta2 = %.16e", t.pn2, t.pp, t.ptheta2);
    LOG_DBG("deltaSigmaStar_x = %.16e, deltaSigmaStar_y = %.16e, deltaSigmaStar_z = %.16e", t.deltaSigmaStar[0],
            t.deltaSigmaStar[1], t.deltaSigmaStar[2]);
    // Terms 1 to 4 are the summands that join 1 under the square root of Hns, term 5 is the
    // inverse of the factor in front of them, and term 6 is the part linear in pxir: Hns = term6 +
    // sqrt((1 + term1 + term2 + term3 + term4) / term5). With terms 1 to 4 and 6 zero and term 5 =
    // 4, Hns is 0.5.
    LOG_DBG("term 1 in Hns: %.16e", (t.prT * t.prT) * (t.prT * t.prT) * t.qq * t.u2);
    LOG_DBG("term 2 in Hns: %.16e", t.ptheta2 / t.rho2);
    LOG_DBG("term 3 in Hns = %.16e", t.pxir * t.pxir * t.rho2 / (t.Lambda * t.xi2));
    LOG_DBG("term 4 in Hns = %.16e", t.pr * t.pr * t.deltaR / t.rho2);
    LOG_DBG("term 5 in Hns = %.16e", t.Lambda / (t.rho2 * t.deltaT));
    LOG_DBG("term 6 in Hns = %.16e", t.pxir * t.ww / t.Lambda);
    LOG_DBG("Hns = %.16e, Hs = %.16e, Hss = %.16e\n", t.Hns, t.Hs, t.Hss);
    LOG_DBG("BR = %.16e, sv = %.16e, sn = %.16e, sxi = %.16e, nur = %.16e, mur = %.16e, nucos = %.16e, mucos = "
            "%.16e\n",
            t.BR, t.sv, t.sn, t.sxi, t.nur, t.mur, t.nucos, t.mucos);
    LOG_DBG("HSOL = %.16e, HSONL = %.16e, Hwr = %.16e, Hwcos = %.16e\n", t.HSOL, t.HSONL, t.Hwr, t.Hwcos);
    LOG_DBG("H = %.16e", t.H);
    LOG_DBG("Done printing components.");
    LOG_CRIT("Hreal = %.16e in Hamiltonian", in.Hreal);
}

} // namespace

// The key leaves out u, so callers must pass u = 1/r; any other u would get the logarithms stored
// for that r.
eob_ham::RadialLogs eob_ham::precessingRadialLogs(double eta, double r, double u)
{
    RadialLogsMemo &m = t_radialMemo;
    const uint64_t etaBits = std::bit_cast<uint64_t>(eta), rBits = std::bit_cast<uint64_t>(r);
    if (m.valid && m.etaBits == etaBits && m.rBits == rBits)
        return m.logs;
    const eob_ham::RadialLogs logs = eob_ham::radialLogs<true>(eta, u);
    m = RadialLogsMemo{etaBits, rBits, true, logs};
    return logs;
}

// Returns H_real itself, not divided by eta. sigmaKerr and sigmaStar are taken as given and not
// formed again from S1 and S2, so the caller has to keep the four vectors consistent.
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonian(REAL8 eta, const REAL8Vector *x, const REAL8Vector *pT,
                                                 const REAL8Vector *S1, const REAL8Vector *S2,
                                                 const REAL8Vector *sigmaKerr, const REAL8Vector *sigmaStar,
                                                 int tortoise, const HamiltonianCoeffs *c, const HyperParams *hp)
{
    EOB_COUNT_EVALUATION(EOB_HAM_PRECESSING);
    using eob_ham::dot3;
    const double *xv = x->data, *pv = pT->data, *s1 = S1->data, *s2 = S2->data;
    const double *sK = sigmaKerr->data, *sS = sigmaStar->data;

    // Projection of the spins on the orbital plane.
    double L[3];
    eob_ham::cross3(xv, pv, L);
    const double Lnorm = std::sqrt(dot3(L, L));
    // Needs x and pT not parallel: a vanishing L makes Lhat NaN, which reaches S_con whenever a
    // exceeds the threshold below.
    const double Lhat[3] = {L[0] / Lnorm, L[1] / Lnorm, L[2] / Lnorm};
    const double s1L = dot3(s1, Lhat), s2L = dot3(s2, Lhat);
    double Sperp[3];
    for (int i = 0; i < 3; ++i)
        Sperp[i] = (s1[i] - s1L * Lhat[i]) + (s2[i] - s2L * Lhat[i]);
    const double a = std::sqrt(dot3(sK, sK));
    double S_con = 0.0;
    // The in-plane term divides by a, so a negligible Kerr spin leaves S_con at 0. Otherwise, with
    // eta = 0.25 the divisor 1 - 2 eta is 0.5, and sK . Lhat = 0.3 with Sperp . sK / a = 0.1 gives
    // 0.6 + 0.1 = 0.7.
    if (a > 1.0e-6) {
        S_con = dot3(sK, Lhat) / (1.0 - 2.0 * eta);
        S_con = dot3(Sperp, sK) / a / (1.0 - 2.0 * eta) / 2.0 + S_con;
    }

    // Coefficients refitted for these spins when the record asks for it.
    HamiltonianCoeffs refreshed;
    // The caller's record is const and stays untouched; a refit goes into the local copy, declared
    // outside the branch so that this pointer outlives it.
    const HamiltonianCoeffs *coeffs = c;
    if (c->updateCoeffs) {
        refreshed = HamiltonianCoeffs{};
        if (VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&refreshed, eta, a, S_con, 4, hp) == -1)
            return REAL8FailNaN();
        // Only this flag is carried over; the other coefficients come from the fit or stay zero,
        // so values set in the caller's record have no effect on this path.
        refreshed.updateCoeffs = c->updateCoeffs;
        coeffs = &refreshed;
    }

    const double H =
        eob_ham::effectiveHamiltonian<true>(eta, xv, pv, s1, s2, sK, sS, tortoise, *coeffs, a, Lhat, nullptr);
    // Energy map from H_eff to H_real. Because of the absolute value the radicand is at least 1 -
    // 2 eta, which is 0.5 or more for eta up to 0.25, so a NaN here comes from H or eta and not
    // from a negative root. For eta = 0.25 and H = 0.96 it is sqrt(0.98), about 0.98995.
    const double Hreal = std::sqrt(1.0 + 2.0 * eta * (std::fabs(H) - 1.0));

    if (std::isnan(Hreal) || get_DebugFlag()) {
        // The dump shows the intermediate terms of the same evaluation.
        eob_ham::Terms terms;
        // Same inputs and coefficients as above, so the terms belong to the failing value; the
        // radial logarithms come from the memo.
        eob_ham::effectiveHamiltonian<true>(eta, xv, pv, s1, s2, sK, sS, tortoise, *coeffs, a, Lhat, &terms);
        const DumpInputs in{tortoise, xv, pv, sS, sK, Lhat, coeffs->KK, a, S_con, Hreal};
        dumpComponents(in, terms);
        return REAL8FailNaN();
    }
    return Hreal;
}

// Closed form of the deltaT that effectiveHamiltonian<true> builds, for callers that need only the
// potential. It uses plain log where that form uses log1p and log2, so the two may differ in the
// last digits. With a = 0 and all coefficients zero, m = -1 and the result is r^2 - 2r, which is
// 80 at r = 10.
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonianDeltaT(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a)
{
    const double u = 1.0 / r;
    const double u2 = u * u, u3 = u2 * u, u4 = u2 * u2, u5 = u4 * u;
    const double m = c->KK * eta - 1.0;
    const double s = c->k1 * u + 1.0 + c->k2 * u2 + c->k3 * u3 + c->k4 * u4 + c->k5 * u5 + std::log(u) * c->k5l * u5;
    return r * r *
           std::fabs((a * a * u2 + (1.0 / (m * m) + 2.0 * u / m)) * (c->k0 * eta + 1.0 + eta * std::log(std::fabs(s))));
}

// Delta_t times D, with v / r standing for u^3. At eta = 0.25 and r = 10 the logarithm's argument
// is 1 + 0.015 + 0.012625, so D is about 1.02725; at eta = 0 the two potentials coincide.
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBHamiltonianDeltaR(const HamiltonianCoeffs *c, REAL8 r, REAL8 eta, REAL8 a)
{
    const double v = 1.0 / (r * r);
    return VekSimIMRSpinPrecEOBHamiltonianDeltaT(c, r, eta, a) *
           (1.0 + std::log((26.0 - 3.0 * eta) * 2.0 * eta * (v / r) + (6.0 * eta * v + 1.0)));
}
