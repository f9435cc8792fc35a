// Grids of GSL vectors and matrices on the tracked allocator, and coordinate
// access of REAL8Array.
//
// A cell is one tracked block holding the gsl_vector or gsl_matrix record
// followed by its data, so that GSL's own allocator (whose failure would
// reach GSL's error handler, by default an abort) is never called. Element
// reads and writes go to the data directly, after the coordinates have been
// checked, for the same reason.
#include "myArrays.h"

#include "myAlloc.h"
#include "myLog.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr UINT4 kMaxRank = MAX_ARRAY_RANK;

// The cell data starts at this offset from the record, keeping the alignment
// of the block.
constexpr size_t alignedHeader(size_t bytes) { return (bytes + 15) & ~size_t(15); }
constexpr size_t kVectorHeader = alignedHeader(sizeof(gsl_vector));
constexpr size_t kMatrixHeader = alignedHeader(sizeof(gsl_matrix));

// Row-major index of the coordinates over the extents: sum_j c_j prod_{i>j} e_i.
uint64_t Cood2Index(const UINT4 *cood, const UINT4 *dims, UINT4 ndim)
{
    uint64_t index = 0;
    for (UINT4 j = 0; j < ndim; ++j)
        index = index * dims[j] + cood[j];
    return index;
}

// Coordinates of an element index over the extents of an array of `total`
// elements: the stride of coordinate j is the total divided successively by
// e0 ... e_j.
void Index2Cood(UINT4 *cood, uint64_t index, const UINT4 *dims, UINT4 ndim, uint64_t total)
{
    if (ndim == 0)
        return;
    uint64_t stride = total;
    for (UINT4 j = 0; j + 1 < ndim; ++j) {
        stride /= dims[j];
        cood[j] = static_cast<UINT4>(index / stride);
        index %= stride;
    }
    cood[ndim - 1] = static_cast<UINT4>(index);
}

gsl_vector *newVectorCell(UINT4 length)
{
    void *block = MYMALLOC(kVectorHeader + uint64_t(length) * sizeof(double));
    if (!block)
        return nullptr;
    gsl_vector *v = static_cast<gsl_vector *>(block);
    v->size = length;
    v->stride = 1;
    v->data = reinterpret_cast<double *>(static_cast<char *>(block) + kVectorHeader);
    v->block = nullptr;
    v->owner = 0;
    return v;
}

gsl_matrix *newMatrixCell(UINT4 rows, UINT4 cols)
{
    void *block = MYMALLOC(kMatrixHeader + uint64_t(rows) * cols * sizeof(double));
    if (!block)
        return nullptr;
    gsl_matrix *m = static_cast<gsl_matrix *>(block);
    m->size1 = rows;
    m->size2 = cols;
    m->tda = cols;
    m->data = reinterpret_cast<double *>(static_cast<char *>(block) + kMatrixHeader);
    m->block = nullptr;
    m->owner = 0;
    return m;
}

double &vectorElement(gsl_vector *v, UINT4 k) { return v->data[uint64_t(k) * v->stride]; }
double &matrixElement(gsl_matrix *m, UINT4 row, UINT4 col) { return m->data[uint64_t(row) * m->tda + col]; }

// The checks common to both creators: rank, extents present and non-zero,
// and both the number of cells (the product of the grid extents) and the
// number of elements of one cell (the product of the other extents) within
// 32 bits, so that no size computation can wrap.
bool checkExtents(const UINT4 *dims, UINT4 ndim, UINT4 minRank, const char *kind, const char *who, UINT4 *count)
{
    if (ndim < minRank) {
        print_err("Error %s: The dimensions of %s is at least %u, not %d\n", who, kind, minRank, int(ndim));
        return false;
    }
    if (ndim > kMaxRank) {
        print_err("Error %s: dimension input %d is greater than max dimension %d", who, int(ndim), int(kMaxRank));
        return false;
    }
    if (!dims) {
        print_err("Error %s: The extents of the %s are missing.\n", who, kind);
        return false;
    }
    const UINT4 gridRank = ndim - (minRank - 1);
    uint64_t cells = 1, elements = 1;
    for (UINT4 k = 0; k < ndim; ++k) {
        // A zero extent would make an empty GSL vector or matrix, which GSL
        // refuses through its error handler.
        if (dims[k] == 0) {
            print_err("Error %s: Extent %u of the %s is 0; every extent must be at least 1.\n", who, k, kind);
            return false;
        }
        uint64_t &product = k < gridRank ? cells : elements;
        product *= dims[k];
        if (product > UINT32_MAX) {
            print_err("Error %s: The %s has more than %u %s.\n", who, kind, UINT32_MAX,
                      k < gridRank ? "cells" : "elements in a cell");
            return false;
        }
    }
    *count = static_cast<UINT4>(cells);
    return true;
}

VectorArray *createVectorArray(const UINT4 *dims, UINT4 ndim, const char *who)
{
    UINT4 count = 0;
    if (!checkExtents(dims, ndim, 2, "VectorArray", who, &count))
        return nullptr;
    VectorArray *a = static_cast<VectorArray *>(MYCALLOC(1, sizeof(VectorArray)));
    if (!a)
        return nullptr;
    a->dims = CreateUINTVector(ndim - 1);
    a->data = static_cast<gsl_vector **>(MYCALLOC(count, sizeof(gsl_vector *)));
    if (!a->dims || !a->data) {
        DestroyVectorArray(a);
        return nullptr;
    }
    std::memcpy(a->dims->data, dims, (ndim - 1) * sizeof(UINT4));
    a->vecLength = dims[ndim - 1];
    a->count = count;
    for (UINT4 k = 0; k < count; ++k) {
        a->data[k] = newVectorCell(a->vecLength);
        if (!a->data[k]) {
            DestroyVectorArray(a);
            return nullptr;
        }
    }
    return a;
}

MatrixArray *createMatrixArray(const UINT4 *dims, UINT4 ndim, const char *who)
{
    UINT4 count = 0;
    if (!checkExtents(dims, ndim, 3, "MatrixArray", who, &count))
        return nullptr;
    MatrixArray *a = static_cast<MatrixArray *>(MYCALLOC(1, sizeof(MatrixArray)));
    if (!a)
        return nullptr;
    a->dims = CreateUINTVector(ndim - 2);
    a->data = static_cast<gsl_matrix **>(MYCALLOC(count, sizeof(gsl_matrix *)));
    a->matShape = static_cast<UINT4 *>(MYMALLOC(2 * sizeof(UINT4)));
    if (!a->dims || !a->data || !a->matShape) {
        DestroyMatrixArray(a);
        return nullptr;
    }
    std::memcpy(a->dims->data, dims, (ndim - 2) * sizeof(UINT4));
    a->matShape[0] = dims[ndim - 2];
    a->matShape[1] = dims[ndim - 1];
    a->count = count;
    for (UINT4 k = 0; k < count; ++k) {
        a->data[k] = newMatrixCell(a->matShape[0], a->matShape[1]);
        if (!a->data[k]) {
            DestroyMatrixArray(a);
            return nullptr;
        }
    }
    return a;
}

// Reads the extents of a variadic creator (rank checked first, so that no
// more arguments are read than a valid call passes).
bool readExtents(INT4 ndim, va_list ap, UINT4 minRank, const char *kind, const char *who, UINT4 *dims)
{
    if (ndim < INT4(minRank)) {
        print_err("Error %s: The dimensions of %s is at least %u, not %d\n", who, kind, minRank, ndim);
        return false;
    }
    if (ndim > INT4(kMaxRank)) {
        print_err("Error %s: dimension input %d is greater than max dimension %d", who, ndim, int(kMaxRank));
        return false;
    }
    for (INT4 k = 0; k < ndim; ++k) {
        const int extent = va_arg(ap, int);
        dims[k] = extent > 0 ? UINT4(extent) : 0; // a negative extent is refused as a zero one
    }
    return true;
}

// Reads ndim coordinates and checks each against its extent; the extents are
// the grid extents followed by the cell's own (vector length, or rows and
// columns).
bool readCoordinates(INT4 ndim, va_list ap, const UINT4 *gridDims, UINT4 gridRank, const UINT4 *cellDims,
                     UINT4 *cood)
{
    bool inside = true;
    for (INT4 k = 0; k < ndim; ++k) {
        const int c = va_arg(ap, int);
        const UINT4 extent = UINT4(k) < gridRank ? gridDims[k] : cellDims[UINT4(k) - gridRank];
        if (c < 0 || UINT4(c) >= extent)
            inside = false;
        cood[k] = c < 0 ? 0 : UINT4(c);
    }
    return inside;
}

// The element of a checked REAL8Array access; null when refused.
double *checkedElement(const REAL8Array *array, INT4 ndim, va_list ap, const char *who)
{
    if (!array || !array->dims) {
        print_err("Error %s: The input REAL8Array is empty!\n", who);
        return nullptr;
    }
    if (ndim < 0 || ndim > INT4(kMaxRank)) {
        print_err("Error %s: dimension input %d is greater than max dimension %d", who, ndim, int(kMaxRank));
        return nullptr;
    }
    if (UINT4(ndim) != array->dims->length) {
        print_err("Error %s: The shape of input cood is not equal to the shape of the input array.\n", who);
        return nullptr;
    }
    UINT4 cood[kMaxRank];
    if (!readCoordinates(ndim, ap, array->dims->data, UINT4(ndim), nullptr, cood)) {
        print_err("Error %s: Incorrect index for REAL8Array.\n", who);
        return nullptr;
    }
    return &array->data[Cood2Index(cood, array->dims->data, UINT4(ndim))];
}

// What the accessors of the two grids know of their cells: the kind's name,
// the number of coordinates within a cell, the cell extents, and the element
// at the cell coordinates.
template <typename Array>
struct Cells;

template <>
struct Cells<VectorArray> {
    static constexpr const char *kind = "VectorArray";
    static constexpr UINT4 rank = 1;
    static const UINT4 *shape(const VectorArray *a) { return &a->vecLength; }
    static double &element(gsl_vector *v, const UINT4 *cood) { return vectorElement(v, cood[0]); }
};

template <>
struct Cells<MatrixArray> {
    static constexpr const char *kind = "MatrixArray";
    static constexpr UINT4 rank = 2;
    static const UINT4 *shape(const MatrixArray *a) { return a->matShape; }
    static double &element(gsl_matrix *m, const UINT4 *cood) { return matrixElement(m, cood[0], cood[1]); }
};

// The element at the grid coordinates followed by the cell coordinates,
// unchecked.
template <typename Array>
double &cellElement(const Array *array, const UINT4 *cood)
{
    const UINT4 gridRank = array->dims->length;
    return Cells<Array>::element(array->data[Cood2Index(cood, array->dims->data, gridRank)], cood + gridRank);
}

// The element of a checked VectorArray or MatrixArray access; null when
// refused.
template <typename Array>
double *checkedElement(const Array *array, INT4 ndim, va_list ap, const char *who)
{
    using C = Cells<Array>;
    if (!array || !array->dims || !array->data || !C::shape(array)) {
        print_err("Error %s: The input %s is empty!\n", who, C::kind);
        return nullptr;
    }
    const UINT4 gridRank = array->dims->length;
    UINT4 cood[kMaxRank + C::rank];
    if (ndim < 0 || UINT4(ndim) != gridRank + C::rank ||
        !readCoordinates(ndim, ap, array->dims->data, gridRank, C::shape(array), cood)) {
        print_err("Error %s: Incorrect index for %s.\n", who, C::kind);
        return nullptr;
    }
    return &cellElement(array, cood);
}

// The checked variadic read and write of any of the three arrays: 0, or -1
// after the message of the refused argument.
template <typename Array>
int getValue(REAL8 *out, const Array *array, INT4 ndim, va_list ap, const char *who)
{
    if (!out) {
        print_err("Error %s: The output pointer is null.\n", who);
        return -1;
    }
    const double *element = checkedElement(array, ndim, ap, who);
    if (!element)
        return -1;
    *out = *element;
    return 0;
}

template <typename Array>
int setValue(REAL8 value, Array *array, INT4 ndim, va_list ap, const char *who)
{
    double *element = checkedElement(array, ndim, ap, who);
    if (!element)
        return -1;
    *element = value;
    return 0;
}

} // namespace

EOB_EXPORT VectorArray *CreateVectorArray_comm(const UINT4 *dims, UINT4 ndim)
{
    return createVectorArray(dims, ndim, "CreateVectorArray_comm");
}

EOB_EXPORT VectorArray *CreateVectorArray(INT4 ndim, ...)
{
    UINT4 dims[kMaxRank];
    va_list ap;
    va_start(ap, ndim);
    const bool read = readExtents(ndim, ap, 2, "VectorArray", "CreateVectorArray", dims);
    va_end(ap);
    return read ? createVectorArray(dims, UINT4(ndim), "CreateVectorArray") : nullptr;
}

EOB_EXPORT void DestroyVectorArray(VectorArray *array)
{
    if (!array)
        return;
    if (array->data)
        for (UINT4 k = 0; k < array->count; ++k)
            MYFREE(array->data[k]);
    MYFREE(array->data);
    DestroyUINTVector(array->dims);
    MYFREE(array);
}

EOB_EXPORT MatrixArray *CreateMatrixArray_comm(const UINT4 *dims, UINT4 ndim)
{
    return createMatrixArray(dims, ndim, "CreateMatrixArray_comm");
}

EOB_EXPORT MatrixArray *CreateMatrixArray(INT4 ndim, ...)
{
    UINT4 dims[kMaxRank];
    va_list ap;
    va_start(ap, ndim);
    const bool read = readExtents(ndim, ap, 3, "MatrixArray", "CreateMatrixArray", dims);
    va_end(ap);
    return read ? createMatrixArray(dims, UINT4(ndim), "CreateMatrixArray") : nullptr;
}

EOB_EXPORT void DestroyMatrixArray(MatrixArray *array)
{
    if (!array)
        return;
    if (array->data)
        for (UINT4 k = 0; k < array->count; ++k)
            MYFREE(array->data[k]);
    MYFREE(array->data);
    MYFREE(array->matShape);
    DestroyUINTVector(array->dims);
    MYFREE(array);
}

EOB_EXPORT int getArrayValue(REAL8 *out, const REAL8Array *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = getValue(out, array, ndim, ap, "getArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int setArrayValue(REAL8 value, REAL8Array *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = setValue(value, array, ndim, ap, "setArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int getVectorArrayValue(REAL8 *out, const VectorArray *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = getValue(out, array, ndim, ap, "getVectorArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int setVectorArrayValue(REAL8 value, VectorArray *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = setValue(value, array, ndim, ap, "setVectorArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int getMatrixArrayValue(REAL8 *out, const MatrixArray *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = getValue(out, array, ndim, ap, "getMatrixArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int setMatrixArrayValue(REAL8 value, MatrixArray *array, INT4 ndim, ...)
{
    va_list ap;
    va_start(ap, ndim);
    const int status = setValue(value, array, ndim, ap, "setMatrixArrayValue");
    va_end(ap);
    return status;
}

EOB_EXPORT int getArrayValue_comm(REAL8 *out, const REAL8Array *array, const UINT4 *cood)
{
    *out = array->data[Cood2Index(cood, array->dims->data, array->dims->length)];
    return 0;
}

EOB_EXPORT void setArrayValue_comm(REAL8 value, REAL8Array *array, const UINT4 *cood)
{
    array->data[Cood2Index(cood, array->dims->data, array->dims->length)] = value;
}

EOB_EXPORT int getVectorArrayValue_comm(REAL8 *out, const VectorArray *array, const UINT4 *cood)
{
    *out = cellElement(array, cood);
    return 0;
}

EOB_EXPORT void setVectorArrayValue_comm(REAL8 value, VectorArray *array, const UINT4 *cood)
{
    cellElement(array, cood) = value;
}

EOB_EXPORT int getMatrixArrayValue_comm(REAL8 *out, const MatrixArray *array, const UINT4 *cood)
{
    *out = cellElement(array, cood);
    return 0;
}

EOB_EXPORT void setMatrixArrayValue_comm(REAL8 value, MatrixArray *array, const UINT4 *cood)
{
    cellElement(array, cood) = value;
}

EOB_EXPORT int MatrixArrayTranspose(MatrixArray *array)
{
    if (!array || !array->data || !array->matShape) {
        print_err("Error %s: The input MatrixArray is empty!\n", "MatrixArrayTranspose");
        return -1;
    }
    const UINT4 rows = array->matShape[0], cols = array->matShape[1];
    if (rows == cols) {
        for (UINT4 k = 0; k < array->count; ++k)
            gsl_matrix_transpose(array->data[k]);
    } else {
        // GSL transposes in place only square matrices: every cell is copied
        // transposed into a new cols x rows cell. All new cells are made
        // before any old one is released, so that a failure changes nothing.
        gsl_matrix **cells = static_cast<gsl_matrix **>(MYCALLOC(array->count, sizeof(gsl_matrix *)));
        bool made = cells != nullptr;
        for (UINT4 k = 0; made && k < array->count; ++k)
            made = (cells[k] = newMatrixCell(cols, rows)) != nullptr;
        if (!made) {
            if (cells)
                for (UINT4 k = 0; k < array->count; ++k)
                    MYFREE(cells[k]);
            MYFREE(cells);
            print_err("Error %s: Cannot allocate the transposed matrices.\n", "MatrixArrayTranspose");
            return -1;
        }
        for (UINT4 k = 0; k < array->count; ++k) {
            gsl_matrix_transpose_memcpy(cells[k], array->data[k]);
            MYFREE(array->data[k]);
        }
        MYFREE(array->data);
        array->data = cells;
    }
    array->matShape[0] = cols;
    array->matShape[1] = rows;
    return 0;
}

EOB_EXPORT int Array2gslMatrixArray(const REAL8Array *array, MatrixArray **out)
{
    if (!array || !array->dims || !out) {
        print_err("Error %s: The input REAL8Array is empty!\n", "Array2gslMatrixArray");
        return -1;
    }
    const UINT4 ndim = array->dims->length;
    MatrixArray *m = createMatrixArray(array->dims->data, ndim, "CreateMatrixArray_comm");
    if (!m) {
        print_err("Error %s: Cannot create MatrixArray.\n", "Array2gslMatrixArray");
        return -1;
    }
    UINT4 cood[kMaxRank];
    for (uint64_t i = 0; i < array->size; ++i) {
        Index2Cood(cood, i, array->dims->data, ndim, array->size);
        setMatrixArrayValue_comm(array->data[i], m, cood);
    }
    *out = m;
    return 0;
}

EOB_EXPORT int gslMatrixArray2Array(const MatrixArray *array, REAL8Array **out)
{
    if (!array || !array->dims || !array->data || !array->matShape || !out) {
        print_err("Error %s: The input MatrixArray is empty!\n", "gslMatrixArray2Array");
        return -1;
    }
    const UINT4 gridRank = array->dims->length;
    const UINT4 ndim = gridRank + 2;
    UINT4 dims[kMaxRank];
    std::memcpy(dims, array->dims->data, gridRank * sizeof(UINT4));
    dims[gridRank] = array->matShape[0];
    dims[gridRank + 1] = array->matShape[1];
    REAL8Array *a = CreateREAL8Array_comm(dims, ndim);
    if (!a) {
        print_err("Error %s: Cannot create REAL8Array.\n", "gslMatrixArray2Array");
        return -1;
    }
    UINT4 cood[kMaxRank];
    for (uint64_t i = 0; i < a->size; ++i) {
        Index2Cood(cood, i, dims, ndim, a->size);
        getMatrixArrayValue_comm(&a->data[i], array, cood);
    }
    *out = a;
    return 0;
}
