/* Sampled-data containers and series, and the process-wide model switches. */
#ifndef EOBWAVE_MYUTILS_H
#define EOBWAVE_MYUTILS_H

#include "eobExport.h"

#define MAX_STR_LEN 256
#define MAX_ARRAY_RANK 16

EOB_BEGIN_DECLS

typedef struct tagREAL8Vector {
    UINT4 length;
    REAL8 *data;
} REAL8Vector;

typedef struct tagCOMPLEX16Vector {
    UINT4 length;
    COMPLEX16 *data;
} COMPLEX16Vector;

typedef struct tagUINTVector {
    UINT4 length;
    UINT4 *data;
} UINTVector;

typedef struct tagCHARVector {
    UINT4 length;
    char **data;
    /* One value covers the whole vector, so the length of an individual string is not recorded
       here. */
    UINT4 strLen;
} CHARVector;

/* Row-major N-d array (last index fastest), rank at most 16. */
typedef struct tagREAL8Array {
    UINTVector *dims;
    /* With extents 3 and 4, element (1, 2) sits at 1 * 4 + 2 = 6. The last extent is the stride
       between rows, so widening a table moves every row after the first; the integrator therefore
       copies row by row when its store grows. */
    REAL8 *data;
    /* A 32-bit element count bounds the product of the extents. The integrator limits its columns
       accordingly: 8 rows allow 4294967295 / 8 = 536870911 columns. */
    UINT4 size;
} REAL8Array;

typedef struct tagCOMPLEX16Array {
    UINTVector *dims;
    COMPLEX16 *data;
    UINT4 size;
} COMPLEX16Array;

typedef struct tagREAL8TimeSeries {
    REAL8 epoch;
    /* One spacing serves the whole series, so unevenly spaced integrator steps cannot be described
       here; those tables carry their times in row 0 instead. */
    REAL8 deltaT;
    REAL8Vector *data;
} REAL8TimeSeries;

typedef struct tagCOMPLEX16TimeSeries {
    REAL8 epoch;
    REAL8 deltaT;
    COMPLEX16Vector *data;
} COMPLEX16TimeSeries;

typedef struct tagREAL8FrequencySeries {
    REAL8 header0;
    REAL8 header1;
    REAL8 header2;
    REAL8Vector *data;
} REAL8FrequencySeries;

typedef struct tagCOMPLEX16FrequencySeries {
    REAL8 header0;
    REAL8 header1;
    REAL8 header2;
    COMPLEX16Vector *data;
} COMPLEX16FrequencySeries;

EOB_EXPORT REAL8Vector *CreateREAL8Vector(UINT4 length);
EOB_EXPORT void DestroyREAL8Vector(REAL8Vector *v);
EOB_EXPORT COMPLEX16Vector *CreateCOMPLEX16Vector(UINT4 length);
EOB_EXPORT void DestroyCOMPLEX16Vector(COMPLEX16Vector *v);
EOB_EXPORT UINTVector *CreateUINTVector(UINT4 length);
EOB_EXPORT void DestroyUINTVector(UINTVector *v);
EOB_EXPORT CHARVector *CreateCHARVector(UINT4 length, UINT4 strLen);
EOB_EXPORT void DestroyCHARVector(CHARVector *v);

EOB_EXPORT REAL8Array *CreateREAL8Array_comm(const UINT4 *dims, UINT4 ndim);
/* The extents follow ndim as variadic arguments, which the compiler does not convert to a
   parameter type. Cast wider values to int first, as the integrator does with its size_t and
   int64_t extents. */
EOB_EXPORT REAL8Array *CreateREAL8Array(INT4 ndim, ...);
/* Also releases the tables that the integrator drivers hand out through their out argument, which
   belong to the caller. */
EOB_EXPORT void DestroyREAL8Array(REAL8Array *a);
EOB_EXPORT COMPLEX16Array *CreateCOMPLEX16Array_comm(const UINT4 *dims, UINT4 ndim);
EOB_EXPORT COMPLEX16Array *CreateCOMPLEX16Array(INT4 ndim, ...);
EOB_EXPORT void DestroyCOMPLEX16Array(COMPLEX16Array *a);

EOB_EXPORT REAL8TimeSeries *CreateREAL8TimeSeries(REAL8 epoch, REAL8 deltaT, UINT4 length);
EOB_EXPORT void DestroyREAL8TimeSeries(REAL8TimeSeries *ts);
EOB_EXPORT COMPLEX16TimeSeries *CreateCOMPLEX16TimeSeries(REAL8 epoch, REAL8 deltaT, UINT4 length);
EOB_EXPORT void DestroyCOMPLEX16TimeSeries(COMPLEX16TimeSeries *ts);
EOB_EXPORT REAL8FrequencySeries *CreateREAL8FrequencySeries(REAL8 h0, REAL8 h1, REAL8 h2, UINT4 length);
EOB_EXPORT void DestroyREAL8FrequencySeries(REAL8FrequencySeries *fs);
EOB_EXPORT COMPLEX16FrequencySeries *CreateCOMPLEX16FrequencySeries(REAL8 h0, REAL8 h1, REAL8 h2, UINT4 length);
EOB_EXPORT void DestroyCOMPLEX16FrequencySeries(COMPLEX16FrequencySeries *fs);

EOB_EXPORT COMPLEX16Vector *CutCOMPLEX16Vector(const COMPLEX16Vector *v, uint64_t first, uint64_t count);
EOB_EXPORT COMPLEX16TimeSeries *CutCOMPLEX16TimeSeries(const COMPLEX16TimeSeries *ts, uint64_t first, uint64_t count);
EOB_EXPORT void CalculateAmpPhaseFromCOMPLEX16Vector(const COMPLEX16Vector *v, REAL8Vector **amp, REAL8Vector **phase);
EOB_EXPORT void CalculateRIFromCOMPLEX16Vector(const COMPLEX16Vector *v, REAL8Vector **re, REAL8Vector **im);

/* Process-wide model switches (set by the host before a run). */
EOB_EXPORT extern INT4 g_VersionFlag;
/* These are plain objects shared by all threads, so changing one while another thread's run reads
   it is a data race. */
EOB_EXPORT extern INT4 g_InputDebugFlag;
EOB_EXPORT extern INT4 g_DebugFlag;
EOB_EXPORT extern INT4 g_ConserveFlag;
EOB_EXPORT extern REAL8 g_ConserveTime;

EOB_EXPORT INT4 get_VersionFlag(void);
EOB_EXPORT void set_VersionFlag(INT4 value);
EOB_EXPORT INT4 get_InputDebugFlag(void);
EOB_EXPORT void set_InputDebugFlag(INT4 value);
EOB_EXPORT INT4 get_DebugFlag(void);
EOB_EXPORT void set_DebugFlag(INT4 value);
EOB_EXPORT INT4 get_ConserveFlag(void);
EOB_EXPORT REAL8 get_ConserveTime(void);
/* Flag and time are passed together and the time has no setter function of its own. To change just
   the time, pass the current flag again: set_ConserveFlag(get_ConserveFlag(), newTime). */
EOB_EXPORT void set_ConserveFlag(INT4 flag, REAL8 time);

EOB_END_DECLS

#endif
