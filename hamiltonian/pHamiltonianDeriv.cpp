// Numerical partial derivatives of the reduced Hamiltonian H/eta by central
// differences of one-variable adapters, and the spin-aligned orbital
// frequency and non-Keplerian coefficient.
#include "pHamiltonianInternal.h"

#include "failValue.h"
#include "logMacros.h"
#include "myAlloc.h"
#include "pUtils.h"

#include <gsl/gsl_deriv.h>
#include <gsl/gsl_errno.h>

#include <cmath>
#include <cstring>

namespace {

// A Hamiltonian value divided by eta, with failure (the failure value or any
// NaN) reported as the failure value itself, whose bit pattern a division
// need not keep.
inline double reducedOrFail(double H, double eta)
{
    if (std::isnan(H))
        return REAL8FailNaN();
    return H / eta;
}

// One central difference; the failure value when the library reports an
// error or when the difference comes out NaN (a failing Hamiltonian inside).
double centralDifference(double (*f)(double, void *), void *args, double x0, double h)
{
    // GSL calls f at x0 plus and minus h and h/2, then may repeat this with a step chosen from its
    // own error estimate. h is thus a starting step, and f must accept points on both sides of x0.
    gsl_function F;
    F.function = f;
    F.params = args;
    double result = 0.0, absErr = 0.0;
    if (gsl_deriv_central(&F, x0, h, &result, &absErr) != GSL_SUCCESS) {
        LOG_CRIT("Failure in GSL function");
        return REAL8FailNaN();
    }
    if (std::isnan(result))
        return REAL8FailNaN();
    return result;
}

} // namespace

// Varies one of twelve entries: position, momentum and the two spins. The sigma vectors are
// rebuilt on every call because the varied entry may be a spin, while the coefficients in params
// stay fixed.
double GSLSpinHamiltonianWrapper(double x, void *args)
{
    const auto *dArgs = static_cast<const HamiltonianDerivArgs *>(args);
    const SpinEOBParams *params = dArgs->params;
    double tmp[12];
    if (!variedState(dArgs, x, tmp))
        return REAL8FailNaN();

    // The state holds spins in solar masses squared, the Hamiltonian wants units of M^2: with
    // masses 30 and 10 a spin of 450 becomes 450/1600 = 0.28125.
    const double mT2 = (params->m1 + params->m2) * (params->m1 + params->m2);
    double s1[3], s2[3], sKd[3], sSd[3];
    for (int i = 0; i < 3; ++i) {
        s1[i] = tmp[6 + i] / mT2;
        s2[i] = tmp[9 + i] / mT2;
    }
    // These vectors only point into the local arrays above; nothing is allocated or to be freed.
    REAL8Vector xV{3, tmp}, pV{3, tmp + 3}, S1V{3, s1}, S2V{3, s2}, sK{3, sKd}, sS{3, sSd};
    EOBCalculateSigmaKerr(&sK, &S1V, &S2V);
    EOBCalculateSigmaStar(&sS, params->m1, params->m2, &S1V, &S2V);
    const double H = EOBHamiltonian(params->eta, &xV, &pV, &S1V, &S2V, &sK, &sS, params->tortoise, params->hamCoeffs);
    return reducedOrFail(H, params->eta);
}

// Varies position or momentum only. Spins and sigma vectors come ready-made from params and must
// already match its coefficients.
double GSLSpinAlignedHamiltonianWrapper(double x, void *args)
{
    const auto *dArgs = static_cast<const HamiltonianDerivArgs *>(args);
    const SpinEOBParams *params = dArgs->params;
    double tmp[6];
    if (!variedState(dArgs, x, tmp))
        return REAL8FailNaN();
    REAL8Vector xV{3, tmp}, pV{3, tmp + 3};
    const double H = EOBHamiltonian(params->eta, &xV, &pV, params->s1Vec, params->s2Vec, params->sigmaKerr,
                                    params->sigmaStar, params->tortoise, params->hamCoeffs);
    return reducedOrFail(H, params->eta);
}

double GSLSpinAlignedHamiltonianWrapper_SA(double x, void *args)
{
    const auto *dArgs = static_cast<const HamiltonianDerivArgs *>(args);
    const SpinEOBParams *params = dArgs->params;
    double tmp[6];
    if (!variedState(dArgs, x, tmp))
        return REAL8FailNaN();
    double csi = 0.0;
    // Reads the state as lying on the x axis: x is r, p_x is the tortoise radial momentum and x
    // p_y is pphi. Varying x at fixed p_y therefore changes pphi as well.
    const double H = EOBSAHamiltonian(tmp[0], tmp[3], tmp[4] * tmp[0], params->hamSACoeffs, &csi);
    return reducedOrFail(H, params->eta);
}

// H/eta on a PrecessingDerivative made from the state (x, pT, S1, S2 in
// units of M^2), which keeps what the entries that do not vary give.
double GSLSpinPrecHamiltonianWrapperOfDerivative(double x, void *args)
{
    auto *d = static_cast<PrecessingDerivative *>(args);
    if (!d->vary(x))
        return REAL8FailNaN();
    // A NaN Kerr parameter is caught and logged here, before the Hamiltonian is evaluated with it.
    if (std::isnan(d->a)) {
        LOG_CRIT("a = nan  \n");
        return REAL8FailNaN();
    }
    const SpinEOBParams *params = d->params;
    const double H = VekSimIMRSpinPrecEOBHamiltonian(params->eta, &d->xV, &d->pV, &d->S1V, &d->S2V, &d->sKV, &d->sSV,
                                                     params->tortoise, params->hamCoeffs, params->hyperParams);
    return reducedOrFail(H, params->eta);
}

// Indices 0 to 2 are position, 3 to 5 momentum, 6 to 8 the first spin and 9 to 11 the second. The
// result is the derivative of H/eta, not of H.
EOB_EXPORT REAL8 VekSpinHcapNumDerivWRTParam(int paramIdx, const REAL8 values[12], SpinEOBParams *params)
{
    // The adapter copies twelve entries; any other index would write past it.
    if (paramIdx < 0 || paramIdx > 11) {
        LOG_CRIT("Requested partial derivative is not availabble");
        return REAL8FailNaN();
    }
    HamiltonianDerivArgs args{values, params, uint32_t(paramIdx)};
    // Spins scale with the square of their body's mass, so their steps do too: m1 = 30 gives h =
    // 0.9, a change of 0.001 in the dimensionless spin.
    double h = 0.001;
    if (paramIdx >= 6 && paramIdx <= 8)
        h = 0.001 * params->m1 * params->m1;
    else if (paramIdx > 8)
        h = 0.001 * params->m2 * params->m2;
    return centralDifference(GSLSpinHamiltonianWrapper, &args, values[paramIdx], h);
}

// Works on a copy of the state with the spins divided by M^2, so a spin derivative is M^2 times
// the one per solar mass squared. It also sets updateCoeffs in the shared coefficient record and
// leaves it set on return, even when the index is rejected.
EOB_EXPORT REAL8 VekSpinPrecHcapNumDerivWRTParam(int paramIdx, const REAL8 values[14], SpinEOBParams *params)
{
    const double mTotal = params->m1 + params->m2;
    const double mT2 = mTotal * mTotal;
    double state[14];
    for (int i = 0; i < 6; ++i)
        state[i] = values[i];
    for (int i = 6; i < 12; ++i)
        state[i] = values[i] / mT2;
    state[12] = values[12];
    state[13] = values[13];
    const double mu1 = params->m1 / mTotal, mu2 = params->m2 / mTotal;

    // From here on every precessing evaluation with this record refits its
    // coefficients from the spins it is given.
    params->hamCoeffs->updateCoeffs = 1;

    double h;
    if (paramIdx >= 0 && paramIdx <= 5) {
        h = 0.002;
    } else if (paramIdx >= 6 && paramIdx <= 8) {
        // The step is 0.002 in dimensionless spin, expressed in units of M^2: for masses 30 and
        // 10, mu1 = 0.75 and h = 0.001125.
        h = 0.002 * mu1 * mu1;
    } else if (paramIdx >= 9 && paramIdx <= 11) {
        h = 0.002 * mu2 * mu2;
    } else {
        LOG_CRIT("Requested partial derivative is not availabble");
        return REAL8FailNaN();
    }
    PrecessingDerivative derivative(params, state);
    // Selects the entry that varies, so it has to run before the first difference is taken.
    derivative.start(state, uint32_t(paramIdx));
    return centralDifference(GSLSpinPrecHamiltonianWrapperOfDerivative, &derivative, state[paramIdx], h);
}

// Places the binary on the x axis with p_y = pphi / r and differentiates by p_y. Since pphi = r
// p_y, dividing by r gives dH/dpphi. The step applies to p_y: at r = 10 a step of 1e-4 moves pphi
// by 1e-3. The phase values[1] is not used, and r must not be zero.
EOB_EXPORT REAL8 VekSimIMRSpinAlignedEOBCalcOmega(const REAL8 values[4], SpinEOBParams *params, REAL8 step)
{
    const double r = values[0];
    double cart[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    cart[0] = r;
    cart[3] = values[2];
    cart[4] = values[3] / values[0];
    HamiltonianDerivArgs args{cart, params, 4};
    const double dHdpy = centralDifference(GSLSpinAlignedHamiltonianWrapper, &args, cart[4], step);
    // Returned before the division, so that callers can still recognise the failure value.
    if (IsREAL8FailNaN(dHdpy))
        return dHdpy;
    return dHdpy / r;
}

EOB_EXPORT REAL8 VekSimIMRSpinAlignedEOBNonKeplerCoeff(const REAL8 values[4], SpinEOBParams *params)
{
    // Null when no memo is alive on this thread; the coefficient is then computed afresh on every
    // call.
    eob::AlignedNonKeplerMemo *const memo = eob::AlignedNonKeplerMemo::active();
    double K = 0.0;
    if (memo && memo->find(params, values[0], values[3], &K))
        return K;
    // The radial momentum is set to zero whatever the caller passed. The result thus depends only
    // on r and pphi for a given record, which is why these two suffice as the memo's key.
    const double circular[4] = {values[0], values[1], 0.0, values[3]};
    const double omega = VekSimIMRSpinAlignedEOBCalcOmega(circular, params, 1.0e-4);
    if (IsREAL8FailNaN(omega))
        return REAL8FailNaN();
    const double r3 = values[0] * values[0] * values[0];
    // Equals 1 for Keplerian motion, where omega^2 r^3 = 1. For r = 10 and omega = 0.03 it is 1 /
    // 0.9 = 1.111.
    K = 1.0 / (omega * omega * r3);
    // Failures have returned above and are not remembered. The entry is filed under the context
    // that find stored a moment ago.
    if (memo)
        memo->remember(values[0], values[3], K);
    return K;
}

namespace {

// The innermost live memo of this thread; outer_ links it to the one it replaced.
thread_local eob::AlignedNonKeplerMemo *t_alignedMemo = nullptr;
static_assert(sizeof(eob::AlignedNonKeplerMemo::Context) == 232, "the memo context has no padding");

// Copies what GSLSpinAlignedHamiltonianWrapper hands to EOBHamiltonian, with all coefficients
// except updateCoeffs. An input added there must be added here as well, or find would return
// values for an outdated record.
eob::AlignedNonKeplerMemo::Context contextOf(const SpinEOBParams *params)
{
    eob::AlignedNonKeplerMemo::Context c;
    // Contexts are compared byte by byte, so every byte has to be defined.
    std::memset(&c, 0, sizeof c);
    c.params = params;
    c.eta = params->eta;
    for (int i = 0; i < 3; ++i) {
        c.s1[i] = params->s1Vec->data[i];
        c.s2[i] = params->s2Vec->data[i];
        c.sigmaKerr[i] = params->sigmaKerr->data[i];
        c.sigmaStar[i] = params->sigmaStar->data[i];
    }
    const HamiltonianCoeffs *h = params->hamCoeffs;
    const double coeffs[14] = {h->KK, h->k0, h->k1, h->k2, h->k3, h->k4, h->k5,
                               h->k5l, h->b3, h->bb3, h->dSOLegacy, h->dSO, h->dSSLegacy, h->dSS};
    for (int i = 0; i < 14; ++i)
        c.coeffs[i] = coeffs[i];
    c.tortoise = params->tortoise;
    return c;
}

} // namespace

// Makes this memo the active one of the thread for as long as it lives.
eob::AlignedNonKeplerMemo::AlignedNonKeplerMemo() : outer_(t_alignedMemo)
{
    t_alignedMemo = this;
}

eob::AlignedNonKeplerMemo::~AlignedNonKeplerMemo()
{
    // Brings back the memo that was active before. Nested memos must therefore end in reverse
    // order, on the thread that created them.
    t_alignedMemo = outer_;
}

eob::AlignedNonKeplerMemo *eob::AlignedNonKeplerMemo::active()
{
    return t_alignedMemo;
}

// Takes a fresh snapshot on each lookup, so a record changed in place is noticed. A change empties
// the table and counts as a miss.
bool eob::AlignedNonKeplerMemo::find(const SpinEOBParams *params, double r, double pphi, double *K)
{
    const Context now = contextOf(params);
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs no more than a
    // recomputation.
    if (!haveContext_ || std::memcmp(&now, &context_, sizeof now) != 0) {
        // Other record contents: what was remembered no longer holds.
        context_ = now;
        haveContext_ = true;
        table_.clear();
        return false;
    }
    const Entry *e = table_.find(Pair{r, pphi});
    if (!e)
        return false;
    *K = e->K;
    return true;
}

// Does not look at the record itself, so find must have been called for the same unchanged params
// just before.
void eob::AlignedNonKeplerMemo::remember(double r, double pphi, double K)
{
    // If insert gives no slot the value is dropped and simply computed again next time.
    if (Entry *e = table_.insert(Pair{r, pphi}))
        *e = Entry{r, pphi, K, 1};
}
