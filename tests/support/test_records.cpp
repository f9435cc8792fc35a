// Model records and per-mode lists: layout a host can mirror, ownership and
// destruction through the tracked allocator, list order and look-up.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "modelRecords.h"
#include "myAlloc.h"
#include "myLog.h"

#include <cstddef>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Records = LeakCheckedTest;

// Constant samples let a test tell which series a list node holds by reading one element. The
// caller owns the result and has to destroy it, or the leak-checking fixture reports it.
COMPLEX16TimeSeries *series(UINT4 n, double value)
{
    COMPLEX16TimeSeries *ts = CreateCOMPLEX16TimeSeries(0.0, 1.0, n);
    for (UINT4 k = 0; k < n; ++k)
        ts->data->data[k] = value;
    return ts;
}

} // namespace

// The literal offsets assume 8-byte doubles and 8-byte pointers. Inserting, removing or reordering
// a field shifts what follows it, so a change here has to be matched by the host's mirror of the
// record.
TEST(RecordLayout, FieldsSitWhereAHostMirrorExpectsThem)
{
    // Ten doubles without padding take 80 bytes, so b4 at 72 is the last slot and a3S at 24 is the
    // fourth.
    EXPECT_EQ(sizeof(EOBNonQCCoeffs), 10 * sizeof(double));
    EXPECT_EQ(offsetof(EOBNonQCCoeffs, a3S), 24u);
    EXPECT_EQ(offsetof(EOBNonQCCoeffs, b4), 72u);
    EXPECT_EQ(sizeof(AlignedState), 32u);
    EXPECT_EQ(sizeof(PrecessingState), 14 * sizeof(double));
    // Offsets divide by 8 to give the index in a flat state vector: S1x is element 6 and phiPrec
    // is element 13, the last of 14.
    EXPECT_EQ(offsetof(PrecessingState, S1x), 48u);
    EXPECT_EQ(offsetof(PrecessingState, phiPrec), 104u);

    EXPECT_EQ(offsetof(HyperParams, Deltat22), 40u);
    // The fields at 48 and 52 share one 8-byte slot, which lets r0 follow at 56 without padding.
    EXPECT_EQ(offsetof(HyperParams, useOverrides), 48u);
    EXPECT_EQ(offsetof(HyperParams, flagZframe), 52u);
    EXPECT_EQ(offsetof(HyperParams, r0), 56u);
    EXPECT_EQ(offsetof(HyperParams, tStepBack), 88u);
    EXPECT_EQ(sizeof(HyperParams), 96u);

    EXPECT_EQ(offsetof(SpinEOBParams, omegaPeaked), 80u);
    EXPECT_EQ(offsetof(SpinEOBParams, terminationReason), 84u);
    EXPECT_EQ(offsetof(SpinEOBParams, tPeakOmega), 112u);
    EXPECT_EQ(offsetof(SpinEOBParams, s1Vec), 120u);
    EXPECT_EQ(offsetof(SpinEOBParams, nqcCoeffs), 208u);
    EXPECT_EQ(offsetof(SpinEOBParams, cal21), 216u);
    EXPECT_EQ(offsetof(SpinEOBParams, cal55), 272u);
    EXPECT_EQ(offsetof(SpinEOBParams, tortoise), 304u);
    EXPECT_EQ(offsetof(SpinEOBParams, hmTerms), 316u);
    // lastH at 320 fills the final 8 bytes of the 328, so a field appended after it changes the
    // size checked next.
    EXPECT_EQ(offsetof(SpinEOBParams, lastH), 320u);
    EXPECT_EQ(sizeof(SpinEOBParams), 328u);

    EXPECT_EQ(offsetof(SphHarmTimeSeries, tdata), 16u);
    EXPECT_EQ(offsetof(SEOBCoreOutputs, auxVector), 16u);
}

// The views own nothing: each points into one block stored row after row, n samples per row. For
// example omega, row 22 with n = 5, has to start 110 elements after the base.
TEST_F(Records, DynamicsViewsPointAtTheirRows)
{
    // A length different from the row count of 36 makes swapped dimensions show up.
    const UINT4 n = 5;
    SEOBdynamics *d = CreateSEOBdynamics(n);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->length, n);
    // A fatal check, because the row offsets below mean nothing if the block has another number of
    // rows.
    ASSERT_EQ(d->array->dims->data[0], 36u);
    EXPECT_EQ(d->array->dims->data[1], n);
    const REAL8 *base = d->array->data;
    const std::pair<const REAL8 *, int> rows[] = {
        {d->t, 0},          {d->z, 3},         {d->pz, 6},        {d->S1x, 7},      {d->S2z, 12},
        {d->phiRel, 13},    {d->phiPrec, 14},  {d->vx, 15},       {d->r, 18},       {d->pphi, 21},
        {d->omega, 22},     {d->S2dotLhat, 24}, {d->H, 25},       {d->chiA_r, 26},  {d->chiA_LN, 28},
        {d->chiS_r, 29},    {d->chiS_LN, 31},  {d->aux0, 32},     {d->aux3, 35}};
    // The row is cast to a signed type before multiplying, since a pointer difference is signed
    // and n is not. The last entry, aux3, gives 35 * 5 = 175.
    for (auto [view, row] : rows)
        EXPECT_EQ(view - base, std::ptrdiff_t(row) * n) << "row " << row;
    DestroySEOBdynamics(d);

    SEOBSAdynamics *sa = CreateSEOBSAdynamics(n);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->array->dims->data[0], 10u);
    EXPECT_EQ(sa->omega - sa->array->data, std::ptrdiff_t(6 * n));
    // H is the last of the 10 rows, so it starts at element 45 of 50.
    EXPECT_EQ(sa->H - sa->array->data, std::ptrdiff_t(9 * n));
    DestroySEOBSAdynamics(sa);

    SpinEOBDynamics *sd = CreateSpinEOBDynamics(4);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->series6->length, 4u);
    DestroySpinEOBDynamics(sd);
    DestroySpinEOBDynamics(nullptr);
}

// The destroyer has to skip members that are null and free those that are set, so that a
// constructor failing halfway can hand its partial record to it.
TEST_F(Records, ParameterRecordReleasesExactlyWhatIsSet)
{
    DestroySpinEOBParams(nullptr);
    // A half-built record: two vectors and two sub-records only.
    auto *p = static_cast<SpinEOBParams *>(MYCALLOC(1, sizeof(SpinEOBParams)));
    p->s1Vec = CreateREAL8Vector(3);
    p->sigmaKerr = CreateREAL8Vector(3);
    p->hyperParams = static_cast<HyperParams *>(MYCALLOC(1, sizeof(HyperParams)));
    p->nqcCoeffs = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    DestroySpinEOBParams(p); // TearDown checks nothing is left
}

// Covers both extremes: a record with no member set, then one holding a mode list, a dynamics
// block and a vector.
TEST_F(Records, CoreOutputsDestroyEveryMemberThatIsSet)
{
    auto *empty = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
    DestroySEOBCoreOutputs(empty);

    auto *o = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
    COMPLEX16TimeSeries *h = series(3, 1.0);
    // The list stores a copy of h, which is why h is still destroyed separately at the end of the
    // test.
    o->hIlm = VekSphHarmTimeSeriesAddMode(nullptr, h, 2, 2);
    // The time vector passes to the list here. No pointer to it is kept, so destroying the outputs
    // has to release it.
    VekSphHarmTimeSeriesSetTData(o->hIlm, CreateREAL8Vector(3));
    o->dynamics = CreateSEOBdynamics(3);
    o->auxVector = CreateREAL8Vector(2);
    DestroySEOBCoreOutputs(o);
    DestroyCOMPLEX16TimeSeries(h);
}

// The output argument must be non-null and must point to a null pointer. Both refusals return -1
// and log a message.
TEST_F(Records, SequenceInitRefusesBadOutAndZeroesVectors)
{
    // The messages reach stderr only while this flag is on, so it is set before the calls and
    // cleared afterwards for the tests that follow.
    LOG_SetPrintDebugLogFlag(1);
    CaptureStderr();
    EXPECT_EQ(CAmpPhaseSequence_Init(nullptr, 3), -1);
    CAmpPhaseSequence *s = nullptr;
    ASSERT_EQ(CAmpPhaseSequence_Init(&s, 4), 0);
    // Remembers the first sequence: a refused second call that overwrote s would lose the only
    // pointer to it.
    CAmpPhaseSequence *kept = s;
    EXPECT_EQ(CAmpPhaseSequence_Init(&s, 4), -1);
    const std::string err = GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_NE(err.find("input double pointer is NULL."), std::string::npos);
    EXPECT_NE(err.find("input pointer is not NULL."), std::string::npos);
    EXPECT_EQ(s, kept);
    for (REAL8Vector *v : {s->xdata, s->camp_real, s->camp_imag, s->phase}) {
        ASSERT_EQ(v->length, 4u);
        for (UINT4 k = 0; k < 4; ++k)
            EXPECT_EQ(v->data[k], 0.0);
    }
    DestroyCAmpPhaseSequence(s);

    CAmpPhaseSequence *empty = nullptr;
    // Length zero is valid input, not a failure: the vectors exist, report length 0 and are
    // destroyed in the usual way.
    ASSERT_EQ(CAmpPhaseSequence_Init(&empty, 0), 0);
    EXPECT_EQ(empty->phase->length, 0u);
    DestroyCAmpPhaseSequence(empty);
    DestroyCAmpPhaseSequence(nullptr);
}

// Adding puts the new node at the head, so inserting (2,2), (2,1), (3,3) reads back as (3,3),
// (2,1), (2,2).
TEST_F(Records, ListsPrependRefuseDuplicatesAndFindEachMode)
{
    SphHarmListCAmpPhaseSequence *list = nullptr;
    const int modes[][2] = {{2, 2}, {2, 1}, {3, 3}};
    for (auto [l, m] : modes) {
        CAmpPhaseSequence *s = nullptr;
        ASSERT_EQ(CAmpPhaseSequence_Init(&s, 2), 0);
        ASSERT_EQ(SphHarmListCAmpPhaseSequence_AddMode(&list, s, l, m), 0);
    }
    // Packs both indices into one number, so a single comparison checks l and m together.
    EXPECT_EQ(list->l * 10 + list->m, 33);
    EXPECT_EQ(list->next->l * 10 + list->next->m, 21);
    EXPECT_EQ(list->next->next->l * 10 + list->next->next->m, 22);
    for (auto [l, m] : modes)
        EXPECT_NE(SphHarmListCAmpPhaseSequence_GetMode(list, l, m), nullptr);
    // The sign of m counts in the look-up: (2,-2) is not found although (2,2) is stored.
    EXPECT_EQ(SphHarmListCAmpPhaseSequence_GetMode(list, 2, -2), nullptr);
    EXPECT_EQ(SphHarmListCAmpPhaseSequence_GetMode(nullptr, 2, 2), nullptr);

    CAmpPhaseSequence *dup = nullptr;
    ASSERT_EQ(CAmpPhaseSequence_Init(&dup, 2), 0);
    LOG_SetPrintDebugLogFlag(1);
    CaptureStderr();
    EXPECT_EQ(SphHarmListCAmpPhaseSequence_AddMode(&list, dup, 2, 2), -1);
    EXPECT_NE(GetCapturedStderr().find("tried to add an already existing mode to a SphHarmListCAmpPhaseSequence."),
              std::string::npos);
    LOG_SetPrintDebugLogFlag(0);
    DestroyCAmpPhaseSequence(dup); // still the caller's
    // Frees the stored sequences along with the nodes; after a successful add the caller must not
    // destroy its sequence again.
    EXPECT_EQ(DestroySphHarmListCAmpPhaseSequence(list), 0);

    SphHarmListEOBNonQCCoeffs *nqc = nullptr;
    auto *c22 = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    auto *c22b = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    // Marks the first record, so the look-up after the refused duplicate proves that it was not
    // replaced by c22b.
    c22->b4 = 4.0;
    ASSERT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&nqc, c22, 2, 2), 0);
    EXPECT_EQ(SphHarmListEOBNonQCCoeffs_AddMode(&nqc, c22b, 2, 2), -1);
    EXPECT_EQ(SphHarmListEOBNonQCCoeffs_GetMode(nqc, 2, 2)->nqcCoeffs->b4, 4.0);
    MYFREE(c22b);
    EXPECT_EQ(DestroySphHarmListEOBNonQCCoeffs(nqc), 0);
    EXPECT_EQ(DestroySphHarmListEOBNonQCCoeffs(nullptr), 0);
}

// This list differs from the two above: it copies the series it is given, and a duplicate mode
// replaces the stored series instead of being refused.
TEST_F(Records, TimeSeriesListCopiesModesAndSharesOneTimeVector)
{
    COMPLEX16TimeSeries *a = series(3, 1.0), *b = series(3, 2.0), *c = series(3, 3.0);
    SphHarmTimeSeries *list = nullptr;
    list = VekSphHarmTimeSeriesAddMode(list, a, 2, 2);
    list = VekSphHarmTimeSeriesAddMode(list, b, 2, 1);
    REAL8Vector *t = CreateREAL8Vector(3);
    // Ownership of t moves to the list, so t is not destroyed separately below.
    VekSphHarmTimeSeriesSetTData(list, t);
    list = VekSphHarmTimeSeriesAddMode(list, c, 3, 3); // inherits the head's time vector
    EXPECT_EQ(list->tdata, t);
    // The order is now (3,3), (2,1), (2,2), so this is the oldest node, which has to share the
    // pointer with the new head.
    EXPECT_EQ(list->next->next->tdata, t);

    // A deep copy: the caller keeps its series.
    COMPLEX16TimeSeries *m21 = VekSphHarmTimeSeriesGetMode(list, 2, 1);
    ASSERT_NE(m21, nullptr);
    EXPECT_NE(m21, b);
    EXPECT_EQ(m21->data->data[0], COMPLEX16(2.0));

    // An existing mode is replaced in place; the head stays.
    SphHarmTimeSeries *head = list;
    // Reuses c, already copied into (3,3), so the stored value for (2,1) must change from 2.0 to
    // 3.0.
    list = VekSphHarmTimeSeriesAddMode(list, c, 2, 1);
    EXPECT_EQ(list, head);
    EXPECT_EQ(VekSphHarmTimeSeriesGetMode(list, 2, 1)->data->data[0], COMPLEX16(3.0));

    // Replacing by a null series is refused and keeps the old one.
    list = VekSphHarmTimeSeriesAddMode(list, nullptr, 2, 1);
    EXPECT_EQ(list, head);
    EXPECT_EQ(VekSphHarmTimeSeriesGetMode(list, 2, 1)->data->data[0], COMPLEX16(3.0));

    // A new mode with a null series gets a node without a series.
    list = VekSphHarmTimeSeriesAddMode(list, nullptr, 4, 4);
    EXPECT_NE(list, head);
    // Null is returned both for a node without a series, as here, and for a mode with no node, as
    // for (5,5) next; callers cannot tell the two apart by the result.
    EXPECT_EQ(VekSphHarmTimeSeriesGetMode(list, 4, 4), nullptr);
    EXPECT_EQ(VekSphHarmTimeSeriesGetMode(list, 5, 5), nullptr);
    EXPECT_EQ(VekSphHarmTimeSeriesGetMode(nullptr, 2, 2), nullptr);

    DestroySphHarmTimeSeries(list); // the time vector once, by the oldest node
    DestroySphHarmTimeSeries(nullptr);
    DestroyCOMPLEX16TimeSeries(a);
    DestroyCOMPLEX16TimeSeries(b);
    DestroyCOMPLEX16TimeSeries(c);
}
