// Containers and series: shapes, ownership through the tracked allocator,
// cutting, amplitude/phase split and the refusals.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "myAlloc.h"
#include "myUtils.h"

#include <cmath>
#include <complex>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Containers = LeakCheckedTest;

} // namespace

TEST_F(Containers, VectorsOwnTheirDataAndEmptyOnesHaveNone)
{
    REAL8Vector *r = CreateREAL8Vector(5);
    // Length 0 still gives a container that has to be destroyed; it is its data pointer that is
    // null.
    COMPLEX16Vector *c = CreateCOMPLEX16Vector(0);
    UINTVector *u = CreateUINTVector(3);
    ASSERT_TRUE(r && c && u);
    EXPECT_EQ(r->length, 5u);
    EXPECT_NE(r->data, nullptr);
    EXPECT_EQ(c->length, 0u);
    EXPECT_EQ(c->data, nullptr);
    r->data[4] = 1.5;
    u->data[2] = 7;
    DestroyREAL8Vector(r);
    DestroyCOMPLEX16Vector(c);
    DestroyUINTVector(u);
    // Null is accepted by the destroyers, so cleanup code may call them on a pointer that was
    // never filled.
    DestroyREAL8Vector(nullptr);
    DestroyREAL8TimeSeries(nullptr);
    DestroyCOMPLEX16TimeSeries(nullptr);
    DestroyCHARVector(nullptr);
}

TEST_F(Containers, CharVectorResetsInvalidStringLength)
{
    struct Case {
        UINT4 strLen, expected;
        bool warns;
    };
    // 256 is the largest string length kept as given. 0 and 257 lie just outside the range and are
    // replaced by 256 with a warning; creation still succeeds.
    for (const Case &c : {Case{0, 256, true}, Case{256, 256, false}, Case{257, 256, true}, Case{16, 16, false}}) {
        CaptureStderr();
        CHARVector *v = CreateCHARVector(3, c.strLen);
        const std::string err = GetCapturedStderr();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->strLen, c.expected);
        EXPECT_EQ(v->length, 3u);
        if (c.warns)
            EXPECT_EQ(err, "Warning -CreateCHARVector: STR_LEN = " + std::to_string(c.strLen) +
                               " is invalid reset it to MAX_STR_LEN = 256\n");
        else
            EXPECT_EQ(err, "");
        // Writes the last character of the last string. Had the buffer been sized with the
        // rejected length 0 instead of 256, this would land outside it.
        v->data[2][c.expected - 1] = 'z';
        DestroyCHARVector(v);
    }
}

TEST_F(Containers, ArraysAreRowMajorWithTheirExtents)
{
    const int n = 7;
    REAL8Array *a = CreateREAL8Array(2, 36, n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, 36u * n);
    ASSERT_EQ(a->dims->length, 2u);
    EXPECT_EQ(a->dims->data[0], 36u);
    EXPECT_EQ(a->dims->data[1], unsigned(n));
    for (UINT4 k = 0; k < a->size; ++k)
        a->data[k] = k;
    // The loop stored each flat index as the value, so element (25, 3) of the 36 x 7 array is 25 *
    // 7 + 3 = 178.
    EXPECT_EQ(a->data[25 * n + 3], 25.0 * n + 3); // element (25, 3)
    DestroyREAL8Array(a);

    // Rank 0 is a scalar: the product of no extents is 1, so there is one element and an empty
    // dims.
    REAL8Array *scalar = CreateREAL8Array(0);
    ASSERT_NE(scalar, nullptr);
    EXPECT_EQ(scalar->size, 1u);
    EXPECT_EQ(scalar->dims->length, 0u);
    DestroyREAL8Array(scalar);

    // A zero extent is allowed here and gives size 0, unlike in the vector and matrix grids, which
    // refuse it.
    REAL8Array *empty = CreateREAL8Array(2, 3, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    DestroyREAL8Array(empty);

    COMPLEX16Array *c = CreateCOMPLEX16Array(3, 2, 3, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, 24u);
    DestroyCOMPLEX16Array(c);

    // 16 is the highest rank accepted. The sole extent above 1 is the last, so a size of 2 proves
    // that the sixteenth extent is counted.
    const UINT4 ext[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    REAL8Array *rank16 = CreateREAL8Array_comm(ext, 16);
    ASSERT_NE(rank16, nullptr);
    EXPECT_EQ(rank16->size, 2u);
    DestroyREAL8Array(rank16);
}

TEST_F(Containers, ArrayRefusesTooHighRankAndTooManyElements)
{
    CaptureStderr();
    // The 17 extents multiply to 1, so the rank alone causes the refusal.
    EXPECT_EQ(CreateREAL8Array(17, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Error CreateREAL8Array: dimension input 17 is greater than max dimension 16");
    CaptureStderr();
    // A negative rank gets the same message, printed as a signed number. No extents follow it, so
    // the refusal has to come before any are read.
    EXPECT_EQ(CreateCOMPLEX16Array(-1), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Error CreateCOMPLEX16Array: dimension input -1 is greater than max dimension 16");

    // 65536 * 65536 wraps to 0 in 32 bits: refused instead of a zero-size buffer.
    CaptureStderr();
    EXPECT_EQ(CreateREAL8Array(2, 65536, 65536), nullptr);
    // 4096 * 4096 * 257 is 4311744512, which wraps to 16777216 in 32 bits. That is not zero, so
    // testing the wrapped product for 0 would miss this case.
    EXPECT_EQ(CreateCOMPLEX16Array(3, 4096, 4096, 257), nullptr);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Error CreateREAL8Array:"), std::string::npos) << err;
    EXPECT_NE(err.find("Error CreateCOMPLEX16Array:"), std::string::npos) << err;
}

TEST_F(Containers, SeriesKeepEpochStepAndHeaders)
{
    REAL8TimeSeries *r = CreateREAL8TimeSeries(-3.0, 0.25, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->epoch, -3.0);
    EXPECT_EQ(r->deltaT, 0.25);
    EXPECT_EQ(r->data->length, 4u);
    DestroyREAL8TimeSeries(r);

    REAL8FrequencySeries *f = CreateREAL8FrequencySeries(1.0, 2.0, 3.0, 2);
    // An empty series still keeps its headers and owns a data vector of length 0.
    COMPLEX16FrequencySeries *g = CreateCOMPLEX16FrequencySeries(4.0, 5.0, 6.0, 0);
    ASSERT_TRUE(f && g);
    EXPECT_EQ(f->header0, 1.0);
    EXPECT_EQ(f->header1, 2.0);
    EXPECT_EQ(f->header2, 3.0);
    EXPECT_EQ(g->header2, 6.0);
    EXPECT_EQ(g->data->length, 0u);
    DestroyREAL8FrequencySeries(f);
    DestroyCOMPLEX16FrequencySeries(g);
    DestroyREAL8FrequencySeries(nullptr);
    DestroyCOMPLEX16FrequencySeries(nullptr);
}

TEST_F(Containers, CutCopiesRangeAndMovesEpoch)
{
    COMPLEX16TimeSeries *ts = CreateCOMPLEX16TimeSeries(-100.0, 0.5, 10);
    ASSERT_NE(ts, nullptr);
    // Sample k holds k - ki, so each value tells which index it was copied from.
    for (UINT4 k = 0; k < 10; ++k)
        ts->data->data[k] = COMPLEX16(k, -double(k));
    // Start 4 and count 3 select samples 4, 5 and 6. The epoch moves with the start: -100 + 4 *
    // 0.5 = -98, while the step stays the same.
    COMPLEX16TimeSeries *cut = CutCOMPLEX16TimeSeries(ts, 4, 3);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->epoch, -98.0);
    EXPECT_EQ(cut->deltaT, 0.5);
    ASSERT_EQ(cut->data->length, 3u);
    EXPECT_EQ(cut->data->data[0], COMPLEX16(4, -4));
    EXPECT_EQ(cut->data->data[2], COMPLEX16(6, -6));
    cut->data->data[0] = 0; // a deep copy
    EXPECT_EQ(ts->data->data[4], COMPLEX16(4, -4));

    // Cutting the full range serves as a deep copy: same epoch, separate buffer.
    COMPLEX16TimeSeries *copy = CutCOMPLEX16TimeSeries(ts, 0, ts->data->length);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->epoch, ts->epoch);
    EXPECT_NE(copy->data->data, ts->data->data);
    DestroyCOMPLEX16TimeSeries(copy);
    DestroyCOMPLEX16TimeSeries(cut);
    DestroyCOMPLEX16TimeSeries(ts);
}

TEST_F(Containers, PhaseUnwrapsAcrossTheBranchCut)
{
    // The true phases are 0, 0.9 pi and 1.8 pi. The principal value of the last one is -0.2 pi, so
    // the split must add 2 pi to keep the phase continuous.
    COMPLEX16Vector *v = CreateCOMPLEX16Vector(3);
    for (int k = 0; k < 3; ++k)
        v->data[k] = 2.0 * std::polar(1.0, 0.9 * M_PI * k);
    // Both functions create their output vectors and hand them back through these pointers; the
    // caller has to destroy them.
    REAL8Vector *amp = nullptr, *phase = nullptr, *re = nullptr, *im = nullptr;
    CalculateAmpPhaseFromCOMPLEX16Vector(v, &amp, &phase);
    CalculateRIFromCOMPLEX16Vector(v, &re, &im);
    ASSERT_TRUE(amp && phase && re && im);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(amp->data[k], 2.0, 1e-15);
        EXPECT_NEAR(phase->data[k], 0.9 * M_PI * k, 1e-12);
        // Real and imaginary parts are plain copies and compared exactly, while amplitude and
        // phase are computed and need a tolerance.
        EXPECT_EQ(re->data[k], v->data[k].real());
        EXPECT_EQ(im->data[k], v->data[k].imag());
    }
    DestroyREAL8Vector(amp);
    DestroyREAL8Vector(phase);
    DestroyREAL8Vector(re);
    DestroyREAL8Vector(im);
    DestroyCOMPLEX16Vector(v);

    // Empty input gives empty outputs; a null input leaves the out-parameters alone.
    COMPLEX16Vector *empty = CreateCOMPLEX16Vector(0);
    // amp and phase still hold the addresses of destroyed vectors here, so the call must replace
    // them without reading or freeing what they point to.
    CalculateAmpPhaseFromCOMPLEX16Vector(empty, &amp, &phase);
    EXPECT_EQ(amp->length, 0u);
    EXPECT_EQ(phase->length, 0u);
    DestroyREAL8Vector(amp);
    DestroyREAL8Vector(phase);
    DestroyCOMPLEX16Vector(empty);
    // An address that is compared but never dereferenced. A null start value could not tell an
    // untouched pointer from one that was set to null.
    REAL8Vector *untouched = reinterpret_cast<REAL8Vector *>(0x1);
    CalculateRIFromCOMPLEX16Vector(nullptr, &untouched, &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<REAL8Vector *>(0x1));
}
