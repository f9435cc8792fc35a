/* The failure value of real-valued functions: one quiet NaN, recognised only
 * by its exact bit pattern (any other NaN is an ordinary, if bad, result).
 * Library-internal: every source file that needs it includes this header. */
#ifndef EOBWAVE_FAILVALUE_H
#define EOBWAVE_FAILVALUE_H

#include <stdint.h>
#include <string.h>

#define EOB_FAIL_NAN_BITS UINT64_C(0x7ff80000000001a1)

static inline double REAL8FailNaN(void)
{
    const uint64_t bits = EOB_FAIL_NAN_BITS;
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

static inline int IsREAL8FailNaN(double x)
{
    const double fail = REAL8FailNaN();
    const unsigned char *a = (const unsigned char *)&x;
    const unsigned char *b = (const unsigned char *)&fail;
    for (size_t i = 0; i < sizeof x; ++i)
        if (a[i] != b[i])
            return 0;
    return 1;
}

#endif
