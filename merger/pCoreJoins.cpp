// Joined time vector, dynamics and modes of the coarse and fine parts of a
// run, and the peak of the joined (2,2) plus (2,1) amplitude.
#include "pAssemblyInternal.h"
#include "pCoreJoins.h"

#include "logMacros.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Index of the first coarse time not below tstartHiS, at most the last one.
template <class Dynamics>
UINT4 firstFineIndex(const Dynamics *coarse, double tstartHiS)
{
    // The record must hold at least one sample: length is unsigned, so length - 1 would wrap on an
    // empty one. For times 0, 10, 20, 30 a tstartHiS of 15 gives 2; a tstartHiS of 99 gives 3,
    // because the last time is accepted untested.
    UINT4 i = 0;
    while (i < coarse->length - 1 && coarse->t[i] < tstartHiS)
        ++i;
    return i;
}

template <class Dynamics>
bool recordsUsable(const Dynamics *coarse, const Dynamics *fine)
{
    // The minimum of one sample is what firstFineIndex and the read of fine->t[Nf - 1] in
    // joinedTimes rely on.
    if (!coarse || !fine || !coarse->t || !fine->t || coarse->length < 1 || fine->length < 1) {
        LOG_CRIT("the coarse and fine dynamics must be given and hold at least one sample each.");
        return false;
    }
    return true;
}

// Coarse times before iJoin, every fine time, then nExtra times after the
// last fine one in steps of deltaT.
template <class Dynamics>
REAL8Vector *joinedTimes(const Dynamics *coarse, const Dynamics *fine, UINT4 iJoin, UINT4 nExtra, double deltaT)
{
    const UINT4 Nf = fine->length;
    // The coarse sample at iJoin is not kept; its slot takes the first fine time. With iJoin 2,
    // three fine times and nExtra 2 the vector has 7 entries, the fine ones at 2 to 4.
    REAL8Vector *t = CreateREAL8Vector(iJoin + Nf + nExtra);
    if (!t) {
        LOG_CRIT("failed to allocate REAL8Vector tVecPmodes.");
        return nullptr;
    }
    for (UINT4 i = 0; i < iJoin; ++i)
        t->data[i] = coarse->t[i];
    for (UINT4 i = 0; i < Nf; ++i)
        t->data[iJoin + i] = fine->t[i];
    // Each extra time is computed from the last fine one, not from its neighbour, so rounding does
    // not build up. After 100 with deltaT 0.5 come 100.5 and 101.
    for (UINT4 k = 0; k < nExtra; ++k)
        t->data[iJoin + Nf + k] = fine->t[Nf - 1] + double(k + 1) * deltaT;
    return t;
}

// Only t and length of the two records are read, so one body serves both dynamics types. The
// outputs are written at the very end, and a failure leaves the caller's values untouched.
template <class Dynamics>
int joinTimeVector(REAL8Vector **tVec, UINT4 *N, REAL8 *tJoinHiS, UINT4 *iJoinHiS, REAL8 *tJoinAttach,
                   UINT4 *iJoinAttach, double deltaT, double tstartHiS, double tAttach, int N_RD,
                   const Dynamics *coarse, const Dynamics *fine)
{
    if (!tVec || !N || !tJoinHiS || !iJoinHiS || !tJoinAttach || !iJoinAttach || !recordsUsable(coarse, fine))
        return -1;
    // The room left below UINT_MAX is compared instead of the total length, which could wrap and
    // pass for a small one. Negative counts need their own test, since the cast turns them into
    // large positive numbers.
    if (N_RD < 0 || UINT4(N_RD) > UINT_MAX - coarse->length - fine->length) {
        LOG_CRIT("cannot join %d ringdown samples.", N_RD);
        return -1;
    }
    // 1.-2. The join index; 3.-4. the vector.
    const UINT4 iJoin = firstFineIndex(coarse, tstartHiS);
    REAL8Vector *t = joinedTimes(coarse, fine, iJoin, UINT4(N_RD), deltaT);
    if (!t)
        return -1;
    // 5. The last index (from 1 on) at or before the attachment.
    const UINT4 n = t->length;
    // The scan runs backwards over the ringdown times too. For times 0, 10, 20, 20.5, 21 and
    // tAttach 20.7 it stops at 3, and tJoinAttach is 20.5. It ends at 0 when every later time lies
    // after tAttach, without comparing the first time itself.
    UINT4 i = n - 1;
    while (i >= 1 && t->data[i] > tAttach)
        --i;
    // 6. Outputs.
    *tVec = t;
    *N = n;
    *tJoinHiS = t->data[iJoin];
    *iJoinHiS = iJoin;
    *tJoinAttach = t->data[i];
    *iJoinAttach = i;
    return 0;
}

// The returned sequence still belongs to the list, so the caller must not free it. The argument
// which only names the list in the message.
const CAmpPhaseSequence *sequenceOf(const SphHarmListCAmpPhaseSequence *list, int l, int m, const char *which)
{
    const SphHarmListCAmpPhaseSequence *node = eob::findMode(list, l, m);
    if (!node || !node->sequence) {
        LOG_CRIT("mode (l,m) = (%d,%d) not found in the %s mode list.", l, m, which);
        return nullptr;
    }
    return node->sequence;
}

// Length of the four vectors of a sequence, or -1 when they differ or one is
// missing.
long long sequenceLength(const CAmpPhaseSequence *s)
{
    // The signed 64-bit result has room for -1 beside every UINT4 length. The first pass of the
    // loop proves v[0] non-null before later passes read its length. An empty vector may have null
    // data.
    const REAL8Vector *v[4] = {s->xdata, s->camp_real, s->camp_imag, s->phase};
    for (const REAL8Vector *x : v)
        if (!x || (x->length > 0 && !x->data) || x->length != v[0]->length)
            return -1;
    return v[0]->length;
}

} // namespace

EOB_EXPORT INT4 SEOBJoinTimeVector(REAL8Vector **tVec, UINT4 *N, REAL8 *tJoinHiS, UINT4 *iJoinHiS,
                                  REAL8 *tJoinAttach, UINT4 *iJoinAttach, REAL8 deltaT, REAL8 tstartHiS,
                                  REAL8 tAttach, INT4 N_RD, const SEOBdynamics *coarse, const SEOBdynamics *fine)
{
    return joinTimeVector(tVec, N, tJoinHiS, iJoinHiS, tJoinAttach, iJoinAttach, deltaT, tstartHiS, tAttach, N_RD,
                          coarse, fine);
}

EOB_EXPORT INT4 SEOBSAJoinTimeVector(REAL8Vector **tVec, UINT4 *N, REAL8 *tJoinHiS, UINT4 *iJoinHiS,
                                    REAL8 *tJoinAttach, UINT4 *iJoinAttach, REAL8 deltaT, REAL8 tstartHiS,
                                    REAL8 tAttach, INT4 N_RD, const SEOBSAdynamics *coarse,
                                    const SEOBSAdynamics *fine)
{
    return joinTimeVector(tVec, N, tJoinHiS, iJoinHiS, tJoinAttach, iJoinAttach, deltaT, tstartHiS, tAttach, N_RD,
                          coarse, fine);
}

EOB_EXPORT INT4 SEOBSAAttachAdaSandHiSRTimeVector(REAL8Vector **tVec, const SEOBSAdynamics *coarse,
                                                 const SEOBSAdynamics *fine, REAL8 tstartHiS)
{
    if (!tVec || !recordsUsable(coarse, fine))
        return -1;
    // With no extra times asked for, the step of 0.0 is not used.
    REAL8Vector *t = joinedTimes(coarse, fine, firstFineIndex(coarse, tstartHiS), 0, 0.0);
    if (!t)
        return -1;
    *tVec = t;
    return 0;
}

EOB_EXPORT INT4 SEOBJoinDynamics(SEOBdynamics **out, const SEOBdynamics *coarse, const SEOBdynamics *fine,
                                INT4 iJoin, UINT4 N)
{
    if (!out || !coarse || !fine || !coarse->array || !fine->array) {
        LOG_CRIT("null pointer passed to SEOBJoinDynamics.");
        return -1;
    }
    // Coarse samples before iJoin and fine samples from 0 to N - iJoin - 1
    // must exist.
    if (iJoin < 0 || UINT4(iJoin) > N || UINT4(iJoin) > coarse->length || N - UINT4(iJoin) > fine->length) {
        LOG_CRIT("cannot join %u samples at index %d from %u coarse and %u fine samples.", N, iJoin, coarse->length,
                 fine->length);
        return -1;
    }
    SEOBdynamics *d = CreateSEOBdynamics(N);
    if (!d) {
        LOG_CRIT("failed to allocate the joined dynamics.");
        return -1;
    }
    // Rows lie one after another, each as long as its own record, so the three row offsets differ.
    // With 50 coarse samples and N = 100, row 2 starts at 100 in the coarse array and at 200 in
    // the joined one.
    const UINT4 nc = coarse->length, nf = fine->length, head = UINT4(iJoin), tail = N - head;
    for (int row = 0; row < SEOB_DYNAMICS_ROWS; ++row) {
        double *dst = d->array->data + size_t(row) * N;
        const double *c = coarse->array->data + size_t(row) * nc;
        const double *f = fine->array->data + size_t(row) * nf;
        if (head)
            std::memcpy(dst, c, head * sizeof(double));
        if (tail)
            std::memcpy(dst + head, f, tail * sizeof(double));
    }
    *out = d;
    return 0;
}

EOB_EXPORT INT4 SEOBJoinSphHarmListhlm(SphHarmListCAmpPhaseSequence **out,
                                      const SphHarmListCAmpPhaseSequence *coarse,
                                      const SphHarmListCAmpPhaseSequence *second, const INT4 *modes, INT4 nmodes,
                                      INT4 iStart)
{
    if (!out || !modes || nmodes < 0 || iStart < 0) {
        LOG_CRIT("null pointer, negative mode count or negative join index passed to SEOBJoinSphHarmListhlm.");
        return -1;
    }
    // Every mode in both lists, with iStart coarse samples, before anything
    // is made.
    for (int k = 0; k < nmodes; ++k) {
        // This pass allocates nothing, so a missing or unfit mode leaves *out as it was. It also
        // lets the second pass use the findMode results without testing them again.
        const int l = modes[2 * k], m = modes[2 * k + 1];
        const CAmpPhaseSequence *c = sequenceOf(coarse, l, m, "coarse");
        const CAmpPhaseSequence *s = sequenceOf(second, l, m, "second");
        if (!c || !s)
            return -1;
        const long long nc = sequenceLength(c), ns = sequenceLength(s);
        // The value -1 for a malformed coarse sequence fails the first test, because iStart is not
        // negative. The last test keeps head + ns within the int that CAmpPhaseSequence_Init
        // receives.
        if (nc < iStart || ns < 0 || ns > INT_MAX - iStart) {
            LOG_CRIT("mode (l,m) = (%d,%d): cannot join %d coarse samples of %lld to %lld samples.", l, m, iStart, nc,
                     ns);
            return -1;
        }
    }

    for (int k = 0; k < nmodes; ++k) {
        const int l = modes[2 * k], m = modes[2 * k + 1];
        // 1. Both sequences.
        const CAmpPhaseSequence *c = eob::findMode(coarse, l, m)->sequence;
        const CAmpPhaseSequence *s = eob::findMode(second, l, m)->sequence;
        const UINT4 head = UINT4(iStart), ns = s->xdata->length;
        // 2. The joined sequence.
        CAmpPhaseSequence *j = nullptr;
        if (CAmpPhaseSequence_Init(&j, int(head + ns)) != 0) {
            DestroyCAmpPhaseSequence(j);
            LOG_CRIT("failed to allocate CAmpPhaseSequence hlm_joined for mode (l,m) = (%d,%d).", l, m);
            return -1;
        }
        // 3. Coarse head, then the second part.
        const REAL8Vector *from[2][4] = {{c->xdata, c->camp_real, c->camp_imag, c->phase},
                                         {s->xdata, s->camp_real, s->camp_imag, s->phase}};
        // The order of the four vectors must match that of the rows in from, as the copy pairs
        // them by index.
        REAL8Vector *to[4] = {j->xdata, j->camp_real, j->camp_imag, j->phase};
        for (int v = 0; v < 4; ++v) {
            if (head)
                std::memcpy(to[v]->data, from[0][v]->data, head * sizeof(double));
            if (ns)
                std::memcpy(to[v]->data + head, from[1][v]->data, ns * sizeof(double));
        }
        // 4. Whole turns that bring the second part's first phase within
        // [-pi, pi) of the last coarse phase kept; nothing to align to when no
        // coarse sample is kept.
        if (head > 0 && ns > 0) {
            // A last coarse phase of 1.0 and a first second-part phase of 14.0 give dphi = 13,
            // floor(16.14 / 6.28) = 2 and a shift of -12.57, so the joined phase goes on at 1.43.
            // One shift serves the whole second part, which keeps its sample-to-sample
            // differences.
            const double dphi = s->phase->data[0] - c->phase->data[head - 1];
            const double shift = -2.0 * M_PI * std::floor((M_PI + dphi) / (2.0 * M_PI));
            for (UINT4 i = head; i < head + ns; ++i)
                j->phase->data[i] += shift;
        }
        // 5. Into the list, which takes it.
        if (SphHarmListCAmpPhaseSequence_AddMode(out, j, l, m) != 0) {
            DestroyCAmpPhaseSequence(j);
            LOG_CRIT("failed to add the joined mode (l,m) = (%d,%d) to the list.", l, m);
            return -1;
        }
    }
    return 0;
}

EOB_EXPORT INT4 SEOBAmplitudePeakFromAmp22Amp21(REAL8 *tPeak, UINT4 *iPeak, const SphHarmListCAmpPhaseSequence *list,
                                               const INT4 *modes, INT4 nmodes, const REAL8Vector *tVec)
{
    if (!tPeak || !iPeak || !modes || nmodes < 0 || !tVec || !tVec->data || tVec->length == 0) {
        LOG_CRIT("null pointer or empty time vector passed to SEOBAmplitudePeakFromAmp22Amp21.");
        return -1;
    }
    // 1. Which of (2,2), (2,1) the table lists.
    bool has22 = false, has21 = false;
    for (int k = 0; k < nmodes; ++k) {
        // The table, not the list, decides whether (2,1) counts: a (2,1) mode that is only in the
        // list is ignored.
        has22 = has22 || (modes[2 * k] == 2 && modes[2 * k + 1] == 2);
        has21 = has21 || (modes[2 * k] == 2 && modes[2 * k + 1] == 1);
    }
    // 2. Their sequences, as long as the time vector.
    if (!has22) {
        LOG_CRIT("mode 22 not found.");
        return -1;
    }
    const UINT4 n = tVec->length;
    const CAmpPhaseSequence *h22 = sequenceOf(list, 2, 2, "joined");
    const CAmpPhaseSequence *h21 = has21 ? sequenceOf(list, 2, 1, "joined") : nullptr;
    if (!h22 || (has21 && !h21))
        return -1;
    // h21 is null when the table does not list (2,1), hence the test of s.
    for (const CAmpPhaseSequence *s : {h22, h21})
        if (s && (!s->camp_real || !s->camp_imag || s->camp_real->length != n || s->camp_imag->length != n)) {
            LOG_CRIT("lengths of input amplitude and time REAL8Vector do not match.");
            return -1;
        }

    // 3. First index of the largest squared amplitude.
    double best = 0.0;
    UINT4 peak = 0;
    const double *re22 = h22->camp_real->data, *im22 = h22->camp_imag->data;
    const double *re21 = h21 ? h21->camp_real->data : nullptr, *im21 = h21 ? h21->camp_imag->data : nullptr;
    for (UINT4 i = 0; i < n; ++i) {
        double A = re22[i] * re22[i] + im22[i] * im22[i];
        if (h21)
            A += re21[i] * re21[i] + im21[i] * im21[i];
        // The strict comparison keeps the first of equal maxima: squares 1, 4, 4, 2 give index 1.
        // A NaN compares false and is passed over, and if no sample exceeds zero the peak stays at
        // index 0.
        if (A > best) {
            best = A;
            peak = i;
        }
    }
    // 4. Outputs.
    *iPeak = peak;
    *tPeak = tVec->data[peak];
    return 0;
}
