// Containers and series on the tracked allocator, and the model switches.
#include "myUtils.h"

#include "myAlloc.h"
#include "myLog.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

// Creates, destroys, cuts and converts vectors, N-d arrays and time or frequency series, and keeps
// a few process-wide switches behind getters and setters. Private templates do most of the
// container work, and the exported functions instantiate them for one element type each. A
// container owns its header and the blocks it points to, so it goes back through the matching
// Destroy function. A Create function that runs out of memory releases what it already obtained
// and returns null, so callers get a whole object or none.
EOB_EXPORT INT4 g_VersionFlag = 1;
EOB_EXPORT INT4 g_InputDebugFlag = 0;
EOB_EXPORT INT4 g_DebugFlag = 0;
EOB_EXPORT INT4 g_ConserveFlag = 0;
EOB_EXPORT REAL8 g_ConserveTime = 1000.0;

EOB_EXPORT INT4 get_VersionFlag(void) { return g_VersionFlag; }
EOB_EXPORT void set_VersionFlag(INT4 value) { g_VersionFlag = value; }
EOB_EXPORT INT4 get_InputDebugFlag(void) { return g_InputDebugFlag; }
EOB_EXPORT void set_InputDebugFlag(INT4 value) { g_InputDebugFlag = value; }
EOB_EXPORT INT4 get_DebugFlag(void) { return g_DebugFlag; }
EOB_EXPORT void set_DebugFlag(INT4 value) { g_DebugFlag = value; }
EOB_EXPORT INT4 get_ConserveFlag(void) { return g_ConserveFlag; }
EOB_EXPORT REAL8 get_ConserveTime(void) { return g_ConserveTime; }
// Flag and time are set together, so switching the flag also replaces the initial time of 1000.0;
// there is no setter for one alone.
EOB_EXPORT void set_ConserveFlag(INT4 flag, REAL8 time)
{
    g_ConserveFlag = flag;
    g_ConserveTime = time;
}

namespace {

// A vector is a header plus `length` elements; the data stays null for an
// empty vector.
template <class V, class T>
V *createVector(UINT4 length)
{
    V *v = static_cast<V *>(MYMALLOC(sizeof(V)));
    if (!v)
        return nullptr;
    v->length = length;
    v->data = nullptr;
    if (length) {
        // The byte count is formed in 64 bits because it can outgrow UINT4: 536870912 REAL8
        // elements of 8 bytes already need 4294967296 bytes.
        v->data = static_cast<T *>(MYMALLOC(uint64_t(length) * sizeof(T)));
        if (!v->data) {
            MYFREE(v);
            return nullptr;
        }
    }
    return v;
}

template <class V>
void destroyVector(V *v)
{
    if (!v)
        return;
    v->length = 0;
    MYFREE(v->data);
    MYFREE(v);
}

// The element count of an N-d array, refused when it does not fit the 32-bit
// `size` field (a wrapped product would give an undersized buffer).
bool arraySize(const UINT4 *dims, UINT4 ndim, UINT4 *size, const char *who)
{
    uint64_t n = 1;
    for (UINT4 k = 0; k < ndim; ++k) {
        // Testing after each factor keeps the product exact: n is at most UINT32_MAX before the
        // multiplication, so one more 32-bit factor cannot overflow 64 bits. Dimensions 65536 x
        // 65536 give 4294967296, one more than UINT32_MAX, and are refused. With no dimensions n
        // stays 1, a single element.
        n *= dims[k];
        if (n > UINT32_MAX) {
            print_err("Error %s: the array of %u dimensions has more than %u elements\n", who, ndim, UINT32_MAX);
            return false;
        }
    }
    *size = static_cast<UINT4>(n);
    return true;
}

template <class A, class T>
A *createArray(const UINT4 *dims, UINT4 ndim, const char *who)
{
    UINT4 size = 0;
    if (ndim > MAX_ARRAY_RANK) {
        print_err("Error %s: dimension input %d is greater than max dimension %d", who, int(ndim), MAX_ARRAY_RANK);
        return nullptr;
    }
    if (!arraySize(dims, ndim, &size, who))
        return nullptr;
    A *a = static_cast<A *>(MYMALLOC(sizeof(A)));
    if (!a)
        return nullptr;
    a->size = size;
    a->data = nullptr;
    // The dimensions are copied into a vector owned by the array, so the caller's dims may go out
    // of scope afterwards.
    a->dims = CreateUINTVector(ndim);
    if (!a->dims) {
        MYFREE(a);
        return nullptr;
    }
    // With ndim 0 the dims vector has null data, which must not reach memcpy.
    if (ndim)
        std::memcpy(a->dims->data, dims, ndim * sizeof(UINT4));
    a->data = static_cast<T *>(MYMALLOC(uint64_t(size) * sizeof(T)));
    if (!a->data) {
        DestroyUINTVector(a->dims);
        MYFREE(a);
        return nullptr;
    }
    return a;
}

template <class A>
A *createArrayVariadic(INT4 ndim, va_list ap, const char *who,
                       A *(*comm)(const UINT4 *, UINT4))
{
    // The cast also catches a negative count: -1 becomes 4294967295 and is refused. The test has
    // to come before the loop, which fills a stack array of MAX_ARRAY_RANK entries.
    if (static_cast<UINT4>(ndim) > MAX_ARRAY_RANK) {
        print_err("Error %s: dimension input %d is greater than max dimension %d", who, ndim, MAX_ARRAY_RANK);
        return nullptr;
    }
    UINT4 dims[MAX_ARRAY_RANK];
    // The arguments are read as int, so the caller passes exactly ndim values of that width; a
    // 64-bit argument would not match.
    for (INT4 k = 0; k < ndim; ++k)
        dims[k] = static_cast<UINT4>(va_arg(ap, int));
    return comm(dims, static_cast<UINT4>(ndim));
}

template <class A>
void destroyArray(A *a)
{
    DestroyUINTVector(a->dims);
    MYFREE(a->data);
    MYFREE(a);
}

// The vector constructor is a template argument, which ties the series type to its data type at
// compile time. A series of length 0 still gets a vector header, so a null ts->data here means
// that the allocation failed.
template <class S, class V, V *(*create)(UINT4)>
S *createSeries(REAL8 epoch, REAL8 deltaT, UINT4 length)
{
    S *ts = static_cast<S *>(MYMALLOC(sizeof(S)));
    if (!ts)
        return nullptr;
    ts->epoch = epoch;
    ts->deltaT = deltaT;
    ts->data = create(length);
    if (!ts->data) {
        MYFREE(ts);
        return nullptr;
    }
    return ts;
}

// Same scheme as createSeries, with three header values stored as given in place of epoch and
// step.
template <class S, class V, V *(*create)(UINT4)>
S *createFrequencySeries(REAL8 h0, REAL8 h1, REAL8 h2, UINT4 length)
{
    S *fs = static_cast<S *>(MYMALLOC(sizeof(S)));
    if (!fs)
        return nullptr;
    fs->header0 = h0;
    fs->header1 = h1;
    fs->header2 = h2;
    fs->data = create(length);
    if (!fs->data) {
        MYFREE(fs);
        return nullptr;
    }
    return fs;
}

} // namespace

EOB_EXPORT REAL8Vector *CreateREAL8Vector(UINT4 length) { return createVector<REAL8Vector, REAL8>(length); }
EOB_EXPORT void DestroyREAL8Vector(REAL8Vector *v) { destroyVector(v); }
EOB_EXPORT COMPLEX16Vector *CreateCOMPLEX16Vector(UINT4 length)
{
    return createVector<COMPLEX16Vector, COMPLEX16>(length);
}
EOB_EXPORT void DestroyCOMPLEX16Vector(COMPLEX16Vector *v) { destroyVector(v); }
EOB_EXPORT UINTVector *CreateUINTVector(UINT4 length) { return createVector<UINTVector, UINT4>(length); }
EOB_EXPORT void DestroyUINTVector(UINTVector *v) { destroyVector(v); }

EOB_EXPORT CHARVector *CreateCHARVector(UINT4 length, UINT4 strLen)
{
    // A bad string length is replaced with a message rather than treated as failure, so callers
    // should read the length in force from v->strLen. It counts the terminator: a slot holds at
    // most strLen - 1 characters.
    if (strLen == 0 || strLen > MAX_STR_LEN) {
        print_err("Warning -%s: STR_LEN = %d is invalid reset it to MAX_STR_LEN = %d\n", "CreateCHARVector",
                  int(strLen), MAX_STR_LEN);
        strLen = MAX_STR_LEN;
    }
    CHARVector *v = static_cast<CHARVector *>(MYMALLOC(sizeof(CHARVector)));
    if (!v)
        return nullptr;
    v->length = length;
    v->strLen = strLen;
    v->data = nullptr;
    if (!length)
        return v;
    // Zeroed slots matter for the failure path below: DestroyCHARVector walks all v->length
    // entries, and those not yet allocated must be null rather than indeterminate pointers.
    v->data = static_cast<char **>(MYCALLOC(length, sizeof(char *)));
    if (!v->data) {
        MYFREE(v);
        return nullptr;
    }
    for (UINT4 k = 0; k < length; ++k) {
        v->data[k] = static_cast<char *>(MYMALLOC(strLen));
        if (!v->data[k]) {
            DestroyCHARVector(v);
            return nullptr;
        }
    }
    return v;
}

EOB_EXPORT void DestroyCHARVector(CHARVector *v)
{
    if (!v)
        return;
    if (v->data)
        for (UINT4 k = 0; k < v->length; ++k)
            MYFREE(v->data[k]);
    MYFREE(v->data);
    MYFREE(v);
}

EOB_EXPORT REAL8Array *CreateREAL8Array_comm(const UINT4 *dims, UINT4 ndim)
{
    return createArray<REAL8Array, REAL8>(dims, ndim, "CreateREAL8Array");
}

// CreateREAL8Array(2, 3, 4) gives dims {3, 4} and size 12.
EOB_EXPORT REAL8Array *CreateREAL8Array(INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    REAL8Array *a = createArrayVariadic<REAL8Array>(ndim, ap, "CreateREAL8Array", CreateREAL8Array_comm);
    va_end(ap);
    return a;
}

EOB_EXPORT void DestroyREAL8Array(REAL8Array *a) { destroyArray(a); }

EOB_EXPORT COMPLEX16Array *CreateCOMPLEX16Array_comm(const UINT4 *dims, UINT4 ndim)
{
    return createArray<COMPLEX16Array, COMPLEX16>(dims, ndim, "CreateCOMPLEX16Array");
}

EOB_EXPORT COMPLEX16Array *CreateCOMPLEX16Array(INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    COMPLEX16Array *a =
        createArrayVariadic<COMPLEX16Array>(ndim, ap, "CreateCOMPLEX16Array", CreateCOMPLEX16Array_comm);
    va_end(ap);
    return a;
}

EOB_EXPORT void DestroyCOMPLEX16Array(COMPLEX16Array *a) { destroyArray(a); }

EOB_EXPORT REAL8TimeSeries *CreateREAL8TimeSeries(REAL8 epoch, REAL8 deltaT, UINT4 length)
{
    return createSeries<REAL8TimeSeries, REAL8Vector, CreateREAL8Vector>(epoch, deltaT, length);
}

EOB_EXPORT void DestroyREAL8TimeSeries(REAL8TimeSeries *ts)
{
    if (!ts)
        return;
    // The data goes first, since its pointer is read from the series header freed next.
    DestroyREAL8Vector(ts->data);
    MYFREE(ts);
}

EOB_EXPORT COMPLEX16TimeSeries *CreateCOMPLEX16TimeSeries(REAL8 epoch, REAL8 deltaT, UINT4 length)
{
    return createSeries<COMPLEX16TimeSeries, COMPLEX16Vector, CreateCOMPLEX16Vector>(epoch, deltaT, length);
}

EOB_EXPORT void DestroyCOMPLEX16TimeSeries(COMPLEX16TimeSeries *ts)
{
    if (!ts)
        return;
    DestroyCOMPLEX16Vector(ts->data);
    MYFREE(ts);
}

EOB_EXPORT REAL8FrequencySeries *CreateREAL8FrequencySeries(REAL8 h0, REAL8 h1, REAL8 h2, UINT4 length)
{
    return createFrequencySeries<REAL8FrequencySeries, REAL8Vector, CreateREAL8Vector>(h0, h1, h2, length);
}

EOB_EXPORT void DestroyREAL8FrequencySeries(REAL8FrequencySeries *fs)
{
    if (!fs)
        return;
    DestroyREAL8Vector(fs->data);
    MYFREE(fs);
}

EOB_EXPORT COMPLEX16FrequencySeries *CreateCOMPLEX16FrequencySeries(REAL8 h0, REAL8 h1, REAL8 h2, UINT4 length)
{
    return createFrequencySeries<COMPLEX16FrequencySeries, COMPLEX16Vector, CreateCOMPLEX16Vector>(h0, h1, h2,
                                                                                                    length);
}

EOB_EXPORT void DestroyCOMPLEX16FrequencySeries(COMPLEX16FrequencySeries *fs)
{
    if (!fs)
        return;
    DestroyCOMPLEX16Vector(fs->data);
    MYFREE(fs);
}

// Returns an independent copy of count elements starting at first, owned by the caller, who keeps
// first + count within v->length.
EOB_EXPORT COMPLEX16Vector *CutCOMPLEX16Vector(const COMPLEX16Vector *v, uint64_t first, uint64_t count)
{
    COMPLEX16Vector *out = CreateCOMPLEX16Vector(static_cast<UINT4>(count));
    if (!out)
        return nullptr;
    if (count)
        std::memcpy(out->data, v->data + first, count * sizeof(COMPLEX16));
    return out;
}

EOB_EXPORT COMPLEX16TimeSeries *CutCOMPLEX16TimeSeries(const COMPLEX16TimeSeries *ts, uint64_t first, uint64_t count)
{
    COMPLEX16TimeSeries *out = static_cast<COMPLEX16TimeSeries *>(MYMALLOC(sizeof(COMPLEX16TimeSeries)));
    if (!out)
        return nullptr;
    out->data = CutCOMPLEX16Vector(ts->data, first, count);
    if (!out->data) {
        MYFREE(out);
        return nullptr;
    }
    out->deltaT = ts->deltaT;
    // The epoch moves to the time of the first kept sample: epoch 10, step 0.5 and first 4 give
    // 12.
    out->epoch = ts->epoch + static_cast<double>(first) * ts->deltaT;
    return out;
}

// Hands two new vectors to the caller; a null v leaves both pointers untouched. After a failed
// allocation either one can be null, so test both before use.
EOB_EXPORT void CalculateAmpPhaseFromCOMPLEX16Vector(const COMPLEX16Vector *v, REAL8Vector **amp, REAL8Vector **phase)
{
    if (!v)
        return;
    *amp = CreateREAL8Vector(v->length);
    *phase = CreateREAL8Vector(v->length);
    if (!*amp || !*phase)
        return;
    double prev = 0.0;
    for (UINT4 k = 0; k < v->length; ++k) {
        const double a = std::atan2(v->data[k].imag(), v->data[k].real());
        (*amp)->data[k] = std::abs(v->data[k]);
        if (k == 0) {
            (*phase)->data[0] = a;
        } else {
            // atan2 jumps by 2 pi at the negative real axis, so the step is brought back to within
            // pi and added to the running phase. Going from 3.0 to -3.0 gives d = -6, corrected to
            // about 0.283, and the phase continues at 3.283. This follows the signal only if its
            // phase really moves by less than pi per sample.
            double d = a - prev;
            if (d > M_PI)
                d -= 2.0 * M_PI;
            else if (d < -M_PI)
                d += 2.0 * M_PI;
            (*phase)->data[k] = (*phase)->data[k - 1] + d;
        }
        // Keeps the raw angle, not the unwrapped phase: two raw angles differ by at most 2 pi, so
        // a single correction is enough.
        prev = a;
    }
}

// Splits v into two new vectors that the caller destroys; whatever *re and *im pointed to before
// is overwritten, not released.
EOB_EXPORT void CalculateRIFromCOMPLEX16Vector(const COMPLEX16Vector *v, REAL8Vector **re, REAL8Vector **im)
{
    if (!v)
        return;
    *re = CreateREAL8Vector(v->length);
    *im = CreateREAL8Vector(v->length);
    if (!*re || !*im)
        return;
    for (UINT4 k = 0; k < v->length; ++k) {
        (*re)->data[k] = v->data[k].real();
        (*im)->data[k] = v->data[k].imag();
    }
}
