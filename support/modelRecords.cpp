// Destruction of the parameter record and creation/destruction of the
// dynamics and outputs records.
#include "modelRecords.h"

#include "myAlloc.h"

namespace {

// For fields that are a single allocation without inner pointers to release. Taking the pointer by
// reference lets the field itself be set to null.
template <class T>
void releaseField(T *&p)
{
    if (p) {
        MYFREE(p);
        p = nullptr;
    }
}

// Counterpart of releaseField for vectors, which need their own destroy function. Null fields are
// skipped, so partly built records can be passed through it.
void destroyVectorField(REAL8Vector *&v)
{
    if (v) {
        DestroyREAL8Vector(v);
        v = nullptr;
    }
}

} // namespace

// Releases the record and everything it points to, including the settings in hyperParams. Each of
// these must therefore be a separate heap allocation that nobody else frees or uses afterwards. A
// null p is ignored.
EOB_EXPORT void DestroySpinEOBParams(SpinEOBParams *p)
{
    if (!p)
        return;
    destroyVectorField(p->s1Vec);
    destroyVectorField(p->s2Vec);
    destroyVectorField(p->sigmaStar);
    destroyVectorField(p->sigmaKerr);
    releaseField(p->hamCoeffs);
    releaseField(p->hamCoeffConsts);
    releaseField(p->hyperParams);
    releaseField(p->prefixes);
    releaseField(p->hCoeffs);
    releaseField(p->nqcCoeffs);
    releaseField(p->eccCoeffs);
    releaseField(p->hamSACoeffs);
    MYFREE(p);
}

// Allocates one block of 36 rows by length samples and points the named fields into it. Returns
// null, with nothing left allocated, when either allocation fails.
EOB_EXPORT SEOBdynamics *CreateSEOBdynamics(UINT4 length)
{
    SEOBdynamics *d = static_cast<SEOBdynamics *>(MYCALLOC(1, sizeof(SEOBdynamics)));
    if (!d)
        return nullptr;
    d->length = length;
    d->array = CreateREAL8Array(2, SEOB_DYNAMICS_ROWS, int(length));
    if (!d->array) {
        MYFREE(d);
        return nullptr;
    }
    // Rows 0-24 in order, then the spin projections at rows 26-31, then H at
    // row 25 and the auxiliary rows 32-35.
    using View = REAL8 *SEOBdynamics::*;
    // Pairs each field with its row through pointers to members. The row is written out because
    // field order and row order differ: H comes after chiS_LN in the fields but lies in row 25,
    // before chiA_r in row 26.
    static constexpr struct {
        View view;
        int row;
    } kViews[SEOB_DYNAMICS_ROWS] = {
        {&SEOBdynamics::t, 0},          {&SEOBdynamics::x, 1},         {&SEOBdynamics::y, 2},
        {&SEOBdynamics::z, 3},          {&SEOBdynamics::px, 4},        {&SEOBdynamics::py, 5},
        {&SEOBdynamics::pz, 6},         {&SEOBdynamics::S1x, 7},       {&SEOBdynamics::S1y, 8},
        {&SEOBdynamics::S1z, 9},        {&SEOBdynamics::S2x, 10},      {&SEOBdynamics::S2y, 11},
        {&SEOBdynamics::S2z, 12},       {&SEOBdynamics::phiRel, 13},   {&SEOBdynamics::phiPrec, 14},
        {&SEOBdynamics::vx, 15},        {&SEOBdynamics::vy, 16},       {&SEOBdynamics::vz, 17},
        {&SEOBdynamics::r, 18},         {&SEOBdynamics::phi, 19},      {&SEOBdynamics::prT, 20},
        {&SEOBdynamics::pphi, 21},      {&SEOBdynamics::omega, 22},    {&SEOBdynamics::S1dotLhat, 23},
        {&SEOBdynamics::S2dotLhat, 24}, {&SEOBdynamics::chiA_r, 26},   {&SEOBdynamics::chiA_lam, 27},
        {&SEOBdynamics::chiA_LN, 28},   {&SEOBdynamics::chiS_r, 29},   {&SEOBdynamics::chiS_lam, 30},
        {&SEOBdynamics::chiS_LN, 31},   {&SEOBdynamics::H, 25},        {&SEOBdynamics::aux0, 32},
        {&SEOBdynamics::aux1, 33},      {&SEOBdynamics::aux2, 34},     {&SEOBdynamics::aux3, 35},
    };
    // Rows are contiguous, so with length 100 the view omega (row 22) starts at element 2200 and H
    // at 2500. The size_t cast keeps the product from wrapping at 32 bits for long runs.
    for (const auto &v : kViews)
        d->*v.view = d->array->data + size_t(v.row) * length;
    return d;
}

// The named views point into array and are not freed separately; they become invalid with it.
// Unlike DestroySpinEOBParams, this reads d at once, so d must not be null.
EOB_EXPORT void DestroySEOBdynamics(SEOBdynamics *d)
{
    if (d->array)
        DestroyREAL8Array(d->array);
    MYFREE(d);
}

// Same layout as CreateSEOBdynamics with 10 rows, and the same null result on failure.
EOB_EXPORT SEOBSAdynamics *CreateSEOBSAdynamics(UINT4 length)
{
    SEOBSAdynamics *d = static_cast<SEOBSAdynamics *>(MYCALLOC(1, sizeof(SEOBSAdynamics)));
    if (!d)
        return nullptr;
    d->length = length;
    d->array = CreateREAL8Array(2, SEOB_SA_DYNAMICS_ROWS, int(length));
    if (!d->array) {
        MYFREE(d);
        return nullptr;
    }
    using View = REAL8 *SEOBSAdynamics::*;
    // Here the position in the table is the row number, so reordering entries moves the data:
    // omega is row 6 and, with length 50, starts at element 300.
    static constexpr View kViews[SEOB_SA_DYNAMICS_ROWS] = {
        &SEOBSAdynamics::t,    &SEOBSAdynamics::r,     &SEOBSAdynamics::phi,    &SEOBSAdynamics::prT,
        &SEOBSAdynamics::pphi, &SEOBSAdynamics::rdot,  &SEOBSAdynamics::omega,  &SEOBSAdynamics::spare0,
        &SEOBSAdynamics::spare1, &SEOBSAdynamics::H};
    for (int k = 0; k < SEOB_SA_DYNAMICS_ROWS; ++k)
        d->*kViews[k] = d->array->data + size_t(k) * length;
    return d;
}

EOB_EXPORT void DestroySEOBSAdynamics(SEOBSAdynamics *d)
{
    if (d->array)
        DestroyREAL8Array(d->array);
    MYFREE(d);
}

// Creates seven separate vectors rather than views into one block, so each has to be destroyed on
// its own.
EOB_EXPORT SpinEOBDynamics *CreateSpinEOBDynamics(INT4 length)
{
    SpinEOBDynamics *d = static_cast<SpinEOBDynamics *>(MYCALLOC(1, sizeof(SpinEOBDynamics)));
    if (!d)
        return nullptr;
    d->length = length;
    REAL8Vector **series[] = {&d->series0, &d->series1, &d->series2, &d->series3,
                              &d->series4, &d->series5, &d->series6};
    for (REAL8Vector **s : series) {
        *s = CreateREAL8Vector(static_cast<UINT4>(length));
        if (!*s) {
            // The record was zero-allocated, so vectors not yet created are null and the destroy
            // function skips them while freeing the earlier ones.
            DestroySpinEOBDynamics(d);
            return nullptr;
        }
    }
    return d;
}

EOB_EXPORT void DestroySpinEOBDynamics(SpinEOBDynamics *d)
{
    if (!d)
        return;
    // The addresses of the fields are listed, not their values, so that destroyVectorField can
    // null the fields themselves.
    REAL8Vector **series[] = {&d->series0, &d->series1, &d->series2, &d->series3,
                              &d->series4, &d->series5, &d->series6};
    for (REAL8Vector **s : series)
        destroyVectorField(*s);
    d->length = 0;
    MYFREE(d);
}

// Takes the mode list and the dynamics down with the record, so a caller wanting to keep one must
// detach it first by setting the field to null. o itself must not be null.
EOB_EXPORT void DestroySEOBCoreOutputs(SEOBCoreOutputs *o)
{
    if (o->hIlm) {
        // This also destroys the time vector shared by the modes.
        DestroySphHarmTimeSeries(o->hIlm);
        o->hIlm = nullptr;
    }
    if (o->dynamics) {
        DestroySEOBdynamics(o->dynamics);
        o->dynamics = nullptr;
    }
    destroyVectorField(o->auxVector);
    MYFREE(o);
}
