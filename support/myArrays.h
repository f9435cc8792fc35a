/* N-dimensional grids of GSL vectors and matrices, and element access of
 * REAL8Array by coordinates.
 *
 * A VectorArray of rank N is a grid of extents d0 ... d(N-2) whose every cell
 * is a gsl_vector of length d(N-1); a MatrixArray of rank N is a grid of
 * extents d0 ... d(N-3) whose every cell is a gsl_matrix of d(N-2) rows and
 * d(N-1) columns. Cells are numbered row-major (last grid coordinate
 * fastest); coordinates are given outermost first.
 *
 * The cells and their data come from the tracked allocator (the gsl_vector
 * and gsl_matrix records have no GSL block and do not own their data): they
 * work with every GSL routine that reads or writes a vector or matrix, but
 * belong to the grid and are released only by its destroyer.
 *
 * Argument errors are printed on standard error with print_err, whatever the
 * log verbosity, and refused with -1 (or null for the creators) before
 * anything is changed. The _comm access forms check nothing. */
#ifndef EOBWAVE_MYARRAYS_H
#define EOBWAVE_MYARRAYS_H

#include "eobExport.h"
#include "myUtils.h"

#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

EOB_BEGIN_DECLS

typedef struct tagVectorArray {
    UINTVector *dims;   /* the N - 1 grid extents */
    gsl_vector **data;  /* count cells, cell k at position k */
    UINT4 vecLength;    /* length of every vector */
    UINT4 count;        /* product of the grid extents */
} VectorArray;

typedef struct tagMatrixArray {
    UINTVector *dims;   /* the N - 2 grid extents */
    gsl_matrix **data;  /* count cells */
    UINT4 *matShape;    /* rows, columns of every matrix */
    UINT4 count;        /* product of the grid extents */
} MatrixArray;

/* Creation from the rank N (at least 2 for vectors, 3 for matrices, at most
 * 16) and N extents, every one at least 1 (a zero extent is refused, as is a
 * grid of more than 2^32 - 1 cells). Cell contents are not initialised. Null
 * on failure, with nothing left allocated. */
EOB_EXPORT VectorArray *CreateVectorArray(INT4 ndim, ...);
EOB_EXPORT VectorArray *CreateVectorArray_comm(const UINT4 *dims, UINT4 ndim);
EOB_EXPORT void DestroyVectorArray(VectorArray *array);
EOB_EXPORT MatrixArray *CreateMatrixArray(INT4 ndim, ...);
EOB_EXPORT MatrixArray *CreateMatrixArray_comm(const UINT4 *dims, UINT4 ndim);
EOB_EXPORT void DestroyMatrixArray(MatrixArray *array);

/* Checked access: ndim must be the rank of the container (for grids: the grid
 * rank + 1, respectively + 2) and every coordinate must lie inside its
 * extent; the coordinates follow as int arguments. 0, or -1 with nothing
 * read or written. */
EOB_EXPORT int getArrayValue(REAL8 *out, const REAL8Array *array, INT4 ndim, ...);
EOB_EXPORT int setArrayValue(REAL8 value, REAL8Array *array, INT4 ndim, ...);
EOB_EXPORT int getVectorArrayValue(REAL8 *out, const VectorArray *array, INT4 ndim, ...);
EOB_EXPORT int setVectorArrayValue(REAL8 value, VectorArray *array, INT4 ndim, ...);
EOB_EXPORT int getMatrixArrayValue(REAL8 *out, const MatrixArray *array, INT4 ndim, ...);
EOB_EXPORT int setMatrixArrayValue(REAL8 value, MatrixArray *array, INT4 ndim, ...);

/* Unchecked access with one coordinate per dimension of the container. */
EOB_EXPORT int getArrayValue_comm(REAL8 *out, const REAL8Array *array, const UINT4 *cood);
EOB_EXPORT void setArrayValue_comm(REAL8 value, REAL8Array *array, const UINT4 *cood);
EOB_EXPORT int getVectorArrayValue_comm(REAL8 *out, const VectorArray *array, const UINT4 *cood);
EOB_EXPORT void setVectorArrayValue_comm(REAL8 value, VectorArray *array, const UINT4 *cood);
EOB_EXPORT int getMatrixArrayValue_comm(REAL8 *out, const MatrixArray *array, const UINT4 *cood);
EOB_EXPORT void setMatrixArrayValue_comm(REAL8 value, MatrixArray *array, const UINT4 *cood);

/* Transposes every matrix and swaps the two entries of matShape; a grid of
 * non-square matrices gets new cells of the transposed shape (on failure the
 * grid is left as it was). 0 or -1. */
EOB_EXPORT int MatrixArrayTranspose(MatrixArray *array);

/* Conversions between a REAL8Array of rank >= 3 and a MatrixArray with the
 * same extents and elements; the result is stored through out (the source is
 * not changed). 0 or -1. */
EOB_EXPORT int Array2gslMatrixArray(const REAL8Array *array, MatrixArray **out);
EOB_EXPORT int gslMatrixArray2Array(const MatrixArray *array, REAL8Array **out);

EOB_END_DECLS

#endif
