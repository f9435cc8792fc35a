// Per-mode lists keyed by (l, m): amplitude/phase sequences, NQC coefficient
// blocks and complex mode series sharing one time vector. New nodes go in
// front, so a list reads from the most recently added mode.
#include "logMacros.h"
#include "modelRecords.h"
#include "myAlloc.h"

namespace {

// Linear search shared by the three list types; a node type needs only the fields l, m and next.
// An empty list gives null. The add functions below call it first, so they create no second node
// for a mode already in the list.
template <class Node>
Node *findMode(Node *list, INT4 l, INT4 m)
{
    for (Node *n = list; n; n = n->next)
        if (n->l == l && n->m == m)
            return n;
    return nullptr;
}

} // namespace

// Builds a zero-filled sequence of four equally long vectors in *out, which must be null on entry
// so that no existing sequence is overwritten. Returns 0 on success and -1 on failure. The record
// is stored in *out before its vectors are created, so when a vector fails *out holds a partly
// filled record, with the missing vectors null.
EOB_EXPORT INT4 CAmpPhaseSequence_Init(CAmpPhaseSequence **out, INT4 length)
{
    if (!out) {
        LOG_CRIT("input double pointer is NULL.");
        return -1;
    }
    if (*out) {
        LOG_CRIT("input pointer is not NULL.");
        return -1;
    }
    // Must come before the conversion to unsigned below, where a length of -1 would become
    // 4294967295. A length of 0 is accepted.
    if (length < 0) {
        LOG_CRIT("negative sequence length %d.", length);
        return -1;
    }
    CAmpPhaseSequence *s = static_cast<CAmpPhaseSequence *>(MYCALLOC(1, sizeof(CAmpPhaseSequence)));
    if (!s)
        return -1;
    *out = s;
    const UINT4 n = static_cast<UINT4>(length);
    if (!(s->xdata = CreateREAL8Vector(n))) {
        LOG_CRIT("failed to create REAL8Vector xdata.");
        return -1;
    }
    if (!(s->camp_real = CreateREAL8Vector(n))) {
        LOG_CRIT("failed to create REAL8Vector camp_real.");
        return -1;
    }
    if (!(s->camp_imag = CreateREAL8Vector(n))) {
        LOG_CRIT("failed to create REAL8Vector camp_imag.");
        return -1;
    }
    if (!(s->phase = CreateREAL8Vector(n))) {
        LOG_CRIT("failed to create REAL8Vector phase.");
        return -1;
    }
    // The samples are cleared explicitly, so the zero start does not depend on how the vectors
    // were allocated.
    for (REAL8Vector *v : {s->xdata, s->camp_real, s->camp_imag, s->phase})
        for (UINT4 k = 0; k < n; ++k)
            v->data[k] = 0.0;
    return 0;
}

EOB_EXPORT void DestroyCAmpPhaseSequence(CAmpPhaseSequence *s)
{
    if (!s)
        return;
    DestroyREAL8Vector(s->xdata);
    DestroyREAL8Vector(s->camp_real);
    DestroyREAL8Vector(s->camp_imag);
    DestroyREAL8Vector(s->phase);
    MYFREE(s);
}

// Puts a node for (l, m) at the head and stores s by pointer, without a copy. On success the list
// owns s, and destroying the list destroys it. A duplicate mode returns -1 and leaves both the
// list and s untouched.
EOB_EXPORT INT4 SphHarmListCAmpPhaseSequence_AddMode(SphHarmListCAmpPhaseSequence **list, CAmpPhaseSequence *s,
                                                    INT4 l, INT4 m)
{
    if (findMode(*list, l, m)) {
        LOG_CRIT("tried to add an already existing mode to a SphHarmListCAmpPhaseSequence.");
        return -1;
    }
    auto *node = static_cast<SphHarmListCAmpPhaseSequence *>(MYMALLOC(sizeof(SphHarmListCAmpPhaseSequence)));
    if (!node)
        return -1; // the caller still owns s
    node->sequence = s;
    node->l = l;
    node->m = m;
    node->next = *list;
    *list = node;
    return 0;
}

EOB_EXPORT SphHarmListCAmpPhaseSequence *SphHarmListCAmpPhaseSequence_GetMode(SphHarmListCAmpPhaseSequence *list,
                                                                            INT4 l, INT4 m)
{
    return findMode(list, l, m);
}

// Frees the nodes together with the sequences they hold, so pointers obtained from GetMode are
// invalid afterwards. A null list is accepted, and the result is always 0.
EOB_EXPORT INT4 DestroySphHarmListCAmpPhaseSequence(SphHarmListCAmpPhaseSequence *list)
{
    while (list) {
        // The link is read before the node is freed, since list->next is gone after that.
        SphHarmListCAmpPhaseSequence *next = list->next;
        DestroyCAmpPhaseSequence(list->sequence);
        MYFREE(list);
        list = next;
    }
    return 0;
}

// Works like the amplitude/phase version: c is kept by pointer and belongs to the list once 0 is
// returned. *list must be null or a valid head before the first call.
EOB_EXPORT INT4 SphHarmListEOBNonQCCoeffs_AddMode(SphHarmListEOBNonQCCoeffs **list, EOBNonQCCoeffs *c, INT4 l,
                                                 INT4 m)
{
    if (findMode(*list, l, m)) {
        LOG_CRIT("tried to add an already existing mode to a SphHarmListEOBNonQCCoeffs.");
        return -1;
    }
    auto *node = static_cast<SphHarmListEOBNonQCCoeffs *>(MYMALLOC(sizeof(SphHarmListEOBNonQCCoeffs)));
    if (!node)
        return -1; // the caller still owns c
    node->nqcCoeffs = c;
    node->l = l;
    node->m = m;
    node->next = *list;
    *list = node;
    return 0;
}

EOB_EXPORT SphHarmListEOBNonQCCoeffs *SphHarmListEOBNonQCCoeffs_GetMode(SphHarmListEOBNonQCCoeffs *list, INT4 l,
                                                                      INT4 m)
{
    return findMode(list, l, m);
}

EOB_EXPORT INT4 DestroySphHarmListEOBNonQCCoeffs(SphHarmListEOBNonQCCoeffs *list)
{
    while (list) {
        SphHarmListEOBNonQCCoeffs *next = list->next;
        // The coefficient block is a flat record of numbers, so one free releases it entirely.
        MYFREE(list->nqcCoeffs);
        MYFREE(list);
        list = next;
    }
    return 0;
}

// Stores a copy of ts under (l, m) and returns the head of the list, which the caller must keep
// because a new mode changes it. Failures return the old head, so the return value alone does not
// tell success from failure. The caller keeps ownership of ts. A new mode may be added with a null
// ts and then has a null series.
EOB_EXPORT SphHarmTimeSeries *VekSphHarmTimeSeriesAddMode(SphHarmTimeSeries *list, const COMPLEX16TimeSeries *ts,
                                                         INT4 l, INT4 m)
{
    if (SphHarmTimeSeries *node = findMode(list, l, m)) {
        // Replace the mode's series by a copy of ts; a null ts has nothing to copy.
        if (!ts) {
            LOG_CRIT("cannot replace mode (%d, %d) of a SphHarmTimeSeries by a NULL series.", l, m);
            return list;
        }
        // The copy is made before the old series is destroyed, so a failure leaves the mode as it
        // was, and ts may even be the series already stored there.
        COMPLEX16TimeSeries *copy = CutCOMPLEX16TimeSeries(ts, 0, ts->data->length);
        if (!copy) {
            LOG_CRIT("failed to copy the series of mode (%d, %d).", l, m);
            return list;
        }
        DestroyCOMPLEX16TimeSeries(node->mode);
        node->mode = copy;
        return list;
    }
    auto *node = static_cast<SphHarmTimeSeries *>(MYCALLOC(1, sizeof(SphHarmTimeSeries)));
    if (!node)
        return list;
    if (ts) {
        node->mode = CutCOMPLEX16TimeSeries(ts, 0, ts->data->length);
        if (!node->mode) {
            LOG_CRIT("failed to copy the series of mode (%d, %d).", l, m);
            MYFREE(node);
            return list;
        }
    }
    node->l = l;
    node->m = m;
    node->next = list;
    // A new node takes over the time vector of the current head, which keeps one vector shared by
    // the whole list. The first node starts with null until VekSphHarmTimeSeriesSetTData is
    // called.
    node->tdata = list ? list->tdata : nullptr;
    return node;
}

// Points every node at the same vector, including the last one, through which the list later
// destroys it. The vector set before is not freed here.
EOB_EXPORT void VekSphHarmTimeSeriesSetTData(SphHarmTimeSeries *list, REAL8Vector *tdata)
{
    for (SphHarmTimeSeries *n = list; n; n = n->next)
        n->tdata = tdata;
}

// Returns the list's own series, not a copy. Null means either that the mode is absent or that it
// was added without a series.
EOB_EXPORT COMPLEX16TimeSeries *VekSphHarmTimeSeriesGetMode(SphHarmTimeSeries *list, INT4 l, INT4 m)
{
    SphHarmTimeSeries *node = findMode(list, l, m);
    return node ? node->mode : nullptr;
}

EOB_EXPORT void DestroySphHarmTimeSeries(SphHarmTimeSeries *list)
{
    while (list) {
        SphHarmTimeSeries *next = list->next;
        DestroyCOMPLEX16TimeSeries(list->mode);
        // All nodes share tdata, so it is destroyed once, at the last node; freeing it at each
        // node would release the same vector repeatedly.
        if (!next && list->tdata)
            DestroyREAL8Vector(list->tdata);
        MYFREE(list);
        list = next;
    }
}
