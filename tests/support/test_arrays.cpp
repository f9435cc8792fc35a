// Grids of GSL vectors and matrices and coordinate access of REAL8Array:
// shapes, element placement, the transpose, the conversions to and from
// REAL8Array, and the refusals (printed whatever the verbosity).
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "myArrays.h"

#include <gsl/gsl_blas.h>

#include <random>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Arrays = LeakCheckedTest;

// Fills a grid with values that name their place: value = index of the
// element in row-major order over all extents.
void fillByIndex(MatrixArray *m)
{
    // The extents come from matShape, so matShape must agree with the real size of the GSL cells.
    // For 2 x 3 cells, element (1, 2) of cell 1 gets (1 * 2 + 1) * 3 + 2 = 11. No two elements
    // share a value, so a misplaced element shows up as a wrong number.
    const UINT4 rows = m->matShape[0], cols = m->matShape[1];
    for (UINT4 k = 0; k < m->count; ++k)
        for (UINT4 r = 0; r < rows; ++r)
            for (UINT4 c = 0; c < cols; ++c)
                gsl_matrix_set(m->data[k], r, c, double((k * rows + r) * cols + c));
}

std::vector<double> cellValues(const MatrixArray *m)
{
    // A flat row-major snapshot that tests compare with == to show a grid did not change. It takes
    // the extents from each GSL cell rather than from matShape, so it still reads correctly after
    // a transpose has replaced the cells.
    std::vector<double> out;
    for (UINT4 k = 0; k < m->count; ++k)
        for (size_t r = 0; r < m->data[k]->size1; ++r)
            for (size_t c = 0; c < m->data[k]->size2; ++c)
                out.push_back(gsl_matrix_get(m->data[k], r, c));
    return out;
}

} // namespace

TEST_F(Arrays, VectorGridShape)
{
    // The first argument is the rank and the extents follow. The last extent is the vector length,
    // so rank 1 would leave no extent for the grid and is refused.
    CaptureStderr();
    EXPECT_EQ(CreateVectorArray(1, 5), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Error CreateVectorArray: The dimensions of VectorArray is at least 2, not 1\n");

    // Rank 3 with extents 2, 3, 4 makes a 2 x 3 grid, so 6 cells, each a vector of length 4. The
    // dims field keeps just the grid extents; the vector length is held apart in vecLength.
    VectorArray *a = CreateVectorArray(3, 2, 3, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count, 6u);
    EXPECT_EQ(a->vecLength, 4u);
    ASSERT_EQ(a->dims->length, 2u);
    EXPECT_EQ(a->dims->data[0], 2u);
    EXPECT_EQ(a->dims->data[1], 3u);
    for (UINT4 k = 0; k < a->count; ++k)
        EXPECT_EQ(a->data[k]->size, 4u);

    // Grid coordinates (1, 2) select cell 1 * 3 + 2 = 5; the last one the element.
    EXPECT_EQ(setVectorArrayValue(-2.5, a, 3, 1, 2, 3), 0);
    // Reading the cell directly through GSL checks the placement on its own. A setter and a getter
    // that shared the same wrong index formula would still agree with each other.
    EXPECT_EQ(gsl_vector_get(a->data[5], 3), -2.5);
    double x = 0.0;
    EXPECT_EQ(getVectorArrayValue(&x, a, 3, 1, 2, 3), 0);
    EXPECT_EQ(x, -2.5);
    const UINT4 cood[3] = {1, 2, 3};
    // Reset so that the value left by the previous getter cannot make this check pass.
    x = 0.0;
    EXPECT_EQ(getVectorArrayValue_comm(&x, a, cood), 0);
    EXPECT_EQ(x, -2.5);
    setVectorArrayValue_comm(4.0, a, cood);
    EXPECT_EQ(gsl_vector_get(a->data[5], 3), 4.0);
    DestroyVectorArray(a);
}

TEST_F(Arrays, MatrixGridShapeAndPlacement)
{
    CaptureStderr();
    EXPECT_EQ(CreateMatrixArray(2, 3, 4), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "Error CreateMatrixArray: The dimensions of MatrixArray is at least 3, not 2\n");

    // Rank 3 leaves one grid extent, 2, in front of the 3 rows and 4 columns, so dims has a single
    // entry and there are two cells.
    MatrixArray *m = CreateMatrixArray(3, 2, 3, 4);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, 2u);
    EXPECT_EQ(m->matShape[0], 3u);
    EXPECT_EQ(m->matShape[1], 4u);
    ASSERT_EQ(m->dims->length, 1u);
    EXPECT_EQ(m->dims->data[0], 2u);

    EXPECT_EQ(setMatrixArrayValue(7.0, m, 3, 1, 2, 3), 0);
    // Coordinates (1, 2, 3) mean cell 1, row 2, column 3, checked through GSL without going
    // through the grid's own getter.
    EXPECT_EQ(gsl_matrix_get(m->data[1], 2, 3), 7.0);
    double x = 0.0;
    EXPECT_EQ(getMatrixArrayValue(&x, m, 3, 1, 2, 3), 0);
    EXPECT_EQ(x, 7.0);

    // The cells are ordinary GSL matrices: a product through BLAS.
    gsl_matrix_set_all(m->data[0], 1.0);
    gsl_vector *ones = gsl_vector_alloc(4), *y = gsl_vector_alloc(3);
    gsl_vector_set_all(ones, 2.0);
    // Each row holds four ones and is multiplied by a vector of twos, so every result is 4 * 2 =
    // 8. y is allocated without initial values, which is fine because BLAS does not use the old y
    // when beta is 0.
    ASSERT_EQ(gsl_blas_dgemv(CblasNoTrans, 1.0, m->data[0], ones, 0.0, y), 0);
    EXPECT_EQ(gsl_vector_get(y, 2), 8.0);
    gsl_vector_free(ones);
    gsl_vector_free(y);
    DestroyMatrixArray(m);
}

// Every coordinate is compared with its extent, grid coordinates included,
// and a negative one is refused rather than wrapped; nothing is read or
// written on refusal.
TEST_F(Arrays, CoordinatesOutsideTheirExtentsAreRefused)
{
    // The matrix grid has 2 * 3 = 6 cells of 3 x 4, so its last valid coordinate is (1, 2, 2, 3).
    // The vector grid's is (1, 2, 3).
    MatrixArray *m = CreateMatrixArray(4, 2, 3, 3, 4);
    VectorArray *v = CreateVectorArray(3, 2, 3, 4);
    ASSERT_TRUE(m && v);
    fillByIndex(m);
    // Taken before the refused writes; the comparison after them covers every cell, so a write
    // that landed in the wrong place would show too.
    const std::vector<double> before = cellValues(m);
    struct Coord {
        int c[4];
    };
    // The first four cases have coordinates equal to their extent, one past the last valid value:
    // row and column together, column alone, then each grid coordinate. The other four make each
    // position negative in turn.
    for (const Coord &k : {Coord{{1, 2, 3, 4}}, Coord{{1, 2, 2, 4}}, Coord{{1, 3, 0, 0}}, Coord{{2, 0, 0, 0}},
                           Coord{{-1, 0, 0, 0}}, Coord{{0, -1, 0, 0}}, Coord{{0, 0, -1, 0}}, Coord{{0, 0, 0, -3}}}) {
        // A value the grid never holds (its elements run from 0 to 71), so an unchanged x proves
        // that the refused getter did not touch its output.
        double x = 99.0;
        CaptureStderr();
        EXPECT_EQ(getMatrixArrayValue(&x, m, 4, k.c[0], k.c[1], k.c[2], k.c[3]), -1);
        EXPECT_EQ(setMatrixArrayValue(5.0, m, 4, k.c[0], k.c[1], k.c[2], k.c[3]), -1);
        EXPECT_EQ(GetCapturedStderr(), "Error getMatrixArrayValue: Incorrect index for MatrixArray.\n"
                                       "Error setMatrixArrayValue: Incorrect index for MatrixArray.\n");
        EXPECT_EQ(x, 99.0);
    }
    // The rank must be the grid rank + 2.
    CaptureStderr();
    // All coordinates are in range here, so the wrong rank, 3 instead of 4, is the sole reason for
    // the refusal.
    EXPECT_EQ(setMatrixArrayValue(5.0, m, 3, 0, 0, 0), -1);
    EXPECT_EQ(GetCapturedStderr(), "Error setMatrixArrayValue: Incorrect index for MatrixArray.\n");
    EXPECT_EQ(cellValues(m), before);

    // (0, 3, 0) would map to cell 0 * 3 + 3 = 3, which exists. A bound check on the flat cell
    // number alone would accept it and reach cell (1, 0), so each coordinate has to be checked
    // against its own extent.
    for (const Coord &k : {Coord{{2, 0, 0}}, Coord{{0, 3, 0}}, Coord{{0, 0, 4}}, Coord{{0, -2, 0}}}) {
        double x = 99.0;
        CaptureStderr();
        EXPECT_EQ(getVectorArrayValue(&x, v, 3, k.c[0], k.c[1], k.c[2]), -1);
        EXPECT_EQ(GetCapturedStderr(), "Error getVectorArrayValue: Incorrect index for VectorArray.\n");
        EXPECT_EQ(x, 99.0);
    }
    CaptureStderr();
    // A vector grid needs the grid rank + 1 coordinates, here 3. Two zeros are in range but one
    // coordinate short.
    EXPECT_EQ(setVectorArrayValue(1.0, v, 2, 0, 0), -1);
    EXPECT_EQ(GetCapturedStderr(), "Error setVectorArrayValue: Incorrect index for VectorArray.\n");
    DestroyMatrixArray(m);
    DestroyVectorArray(v);
}

TEST_F(Arrays, REAL8ArrayAccessByCoordinates)
{
    REAL8Array *a = CreateREAL8Array(2, 3, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(setArrayValue(3.5, a, 2, 2, 1), 0);
    // The array is 3 x 4 in row-major order, so element (2, 1) sits at 2 * 4 + 1 = 9.
    EXPECT_EQ(a->data[2 * 4 + 1], 3.5);
    double x = 0.0;
    EXPECT_EQ(getArrayValue(&x, a, 2, 2, 1), 0);
    EXPECT_EQ(x, 3.5);
    const UINT4 cood[2] = {2, 1};
    x = 0.0;
    EXPECT_EQ(getArrayValue_comm(&x, a, cood), 0);
    EXPECT_EQ(x, 3.5);

    // ndim is the rank passed to the accessor. Three coordinates are passed in every case, and
    // extra variadic arguments are simply ignored when ndim is smaller.
    struct Case {
        INT4 ndim;
        int c0, c1, c2;
        std::string message;
    };
    const std::string shape = "The shape of input cood is not equal to the shape of the input array.\n";
    // With ndim 17 just three coordinates follow, so the rank must be refused before the argument
    // list is read that far. (0, 4) would have flat index 4, a real element at (1, 0), while (3,
    // 0) gives 12, one past the end. The rank-limit message ends without a newline, and the
    // comparison is exact.
    for (const Case &k : {Case{3, 0, 0, 0, shape}, Case{1, 0, 0, 0, shape},
                          Case{17, 0, 0, 0, "dimension input 17 is greater than max dimension 16"},
                          Case{2, 3, 0, 0, "Incorrect index for REAL8Array.\n"},
                          Case{2, 0, 4, 0, "Incorrect index for REAL8Array.\n"},
                          Case{2, -1, 0, 0, "Incorrect index for REAL8Array.\n"}}) {
        x = 99.0;
        CaptureStderr();
        EXPECT_EQ(getArrayValue(&x, a, k.ndim, k.c0, k.c1, k.c2), -1) << k.message;
        EXPECT_EQ(GetCapturedStderr(), "Error getArrayValue: " + k.message);
        EXPECT_EQ(x, 99.0);
        CaptureStderr();
        EXPECT_EQ(setArrayValue(1.0, a, k.ndim, k.c0, k.c1, k.c2), -1);
        EXPECT_EQ(GetCapturedStderr(), "Error setArrayValue: " + k.message);
    }
    // The element written at the start has survived all the refused writes.
    EXPECT_EQ(a->data[2 * 4 + 1], 3.5);
    DestroyREAL8Array(a);
}

// A zero extent (which would reach GSL's allocator with size 0 and its
// error handler), a grid or a cell whose size overflows 32 bits, and a rank
// above 16 are refused with a message; the destroyers accept null.
TEST_F(Arrays, CreationRefusals)
{
    // matrix picks the creator to call; dims holds all extents, grid extents first and then those
    // of a cell.
    struct Case {
        bool matrix;
        std::vector<UINT4> dims;
        std::string message;
    };
    // 65536 * 65536 is 4294967296, one more than 32 bits can hold. It appears once as the number
    // of cells and once as rows times columns within a single cell, since the two products are
    // checked apart. The 17 extents of 1 multiply to just 1, so there it is the rank that is
    // refused.
    for (const Case &k :
         {Case{false, {2, 0}, "Error CreateVectorArray_comm: Extent 1 of the VectorArray is 0; every extent must be "
                              "at least 1.\n"},
          Case{false, {0, 3}, "Error CreateVectorArray_comm: Extent 0 of the VectorArray is 0; every extent must be "
                              "at least 1.\n"},
          Case{true, {2, 0, 3}, "Error CreateMatrixArray_comm: Extent 1 of the MatrixArray is 0; every extent must "
                                "be at least 1.\n"},
          Case{true, {2, 3, 0}, "Error CreateMatrixArray_comm: Extent 2 of the MatrixArray is 0; every extent must "
                                "be at least 1.\n"},
          Case{false, {65536, 65536, 4}, "Error CreateVectorArray_comm: The VectorArray has more than 4294967295 "
                                         "cells.\n"},
          Case{true, {1, 65536, 65536}, "Error CreateMatrixArray_comm: The MatrixArray has more than 4294967295 "
                                        "elements in a cell.\n"},
          Case{true, std::vector<UINT4>(17, 1), "Error CreateMatrixArray_comm: dimension input 17 is greater than "
                                                "max dimension 16"}}) {
        CaptureStderr();
        if (k.matrix)
            EXPECT_EQ(CreateMatrixArray_comm(k.dims.data(), UINT4(k.dims.size())), nullptr);
        else
            EXPECT_EQ(CreateVectorArray_comm(k.dims.data(), UINT4(k.dims.size())), nullptr);
        EXPECT_EQ(GetCapturedStderr(), k.message);
    }
    CaptureStderr();
    // The expected message reports the negative extent as 0, so the variadic form must not let -1
    // turn into a huge unsigned extent.
    EXPECT_EQ(CreateMatrixArray(3, 2, -1, 3), nullptr);
    EXPECT_NE(GetCapturedStderr().find("Extent 1 of the MatrixArray is 0"), std::string::npos);
    DestroyVectorArray(nullptr);
    DestroyMatrixArray(nullptr);
}

TEST_F(Arrays, TransposeOfSquareCells)
{
    MatrixArray *m = CreateMatrixArray(4, 2, 2, 3, 3);
    ASSERT_NE(m, nullptr);
    fillByIndex(m);
    // The transpose works on m itself, so a reference copy is made first by converting to a
    // REAL8Array and back. The copy has its own cells and is destroyed separately.
    MatrixArray *copy = nullptr;
    REAL8Array *a = nullptr;
    ASSERT_EQ(gslMatrixArray2Array(m, &a), 0);
    ASSERT_EQ(Array2gslMatrixArray(a, &copy), 0);
    ASSERT_EQ(MatrixArrayTranspose(m), 0);
    // Square cells have the same shape before and after, so just the element comparison below can
    // show that the transpose took place.
    EXPECT_EQ(m->matShape[0], 3u);
    EXPECT_EQ(m->matShape[1], 3u);
    for (UINT4 k = 0; k < m->count; ++k)
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(gsl_matrix_get(m->data[k], r, c), gsl_matrix_get(copy->data[k], c, r));
    DestroyMatrixArray(m);
    DestroyMatrixArray(copy);
    DestroyREAL8Array(a);
}

// Non-square cells cannot be transposed in place: every cell is replaced by a
// cols x rows one holding the transpose, and the shape is swapped with it.
TEST_F(Arrays, TransposeOfNonSquareCells)
{
    // Two cells of 2 rows and 3 columns, filled with 0 to 11.
    MatrixArray *m = CreateMatrixArray(3, 2, 2, 3);
    ASSERT_NE(m, nullptr);
    fillByIndex(m);
    const std::vector<double> before = cellValues(m);
    ASSERT_EQ(MatrixArrayTranspose(m), 0);
    EXPECT_EQ(m->matShape[0], 3u);
    EXPECT_EQ(m->matShape[1], 2u);
    for (UINT4 k = 0; k < m->count; ++k) {
        // The GSL cells are checked as well as matShape, because both must change together: the
        // grid's bounds and the matrices' real sizes would otherwise disagree.
        ASSERT_EQ(m->data[k]->size1, 3u);
        ASSERT_EQ(m->data[k]->size2, 2u);
        for (UINT4 r = 0; r < 2; ++r)
            for (UINT4 c = 0; c < 3; ++c) {
                double x = 0.0;
                // The old column is the new row. Old element (1, 2) of cell 1 had value (1 * 2 +
                // 1) * 3 + 2 = 11 and is now read at (2, 1) of the same cell.
                ASSERT_EQ(getMatrixArrayValue(&x, m, 3, k, c, r), 0);
                EXPECT_EQ(x, before[(k * 2 + r) * 3 + c]);
            }
    }
    // Captured to keep the expected refusal out of the test output; the text is discarded.
    CaptureStderr();
    double x = 0.0;
    EXPECT_EQ(getMatrixArrayValue(&x, m, 3, 0, 0, 2), -1); // column 2 no longer exists
    GetCapturedStderr();
    // A second transpose must bring back the original 2 x 3 cells with each element in its first
    // place.
    ASSERT_EQ(MatrixArrayTranspose(m), 0);
    EXPECT_EQ(cellValues(m), before);

    CaptureStderr();
    EXPECT_EQ(MatrixArrayTranspose(nullptr), -1);
    EXPECT_EQ(GetCapturedStderr(), "Error MatrixArrayTranspose: The input MatrixArray is empty!\n");
    DestroyMatrixArray(m);
}

// REAL8Array -> MatrixArray -> REAL8Array keeps extents and elements bit for
// bit over random shapes (the index and coordinate numberings are inverse to
// each other), and the conversion leaves its source unchanged.
TEST_F(Arrays, ConversionRoundTrip)
{
    // The fixed seed repeats the same shapes and values on each run, so a failing trial can be
    // reproduced.
    std::mt19937 gen(5);
    // Rank starts at 3 because a MatrixArray needs a grid extent plus rows and columns, and
    // extents start at 1 because the creator refuses 0.
    std::uniform_int_distribution<int> rank(3, 5), extent(1, 4);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<UINT4> dims(rank(gen));
        for (UINT4 &d : dims)
            d = extent(gen);
        // The first trial replaces the random shape with a fixed one that has square cells.
        if (trial == 0)
            dims = {2, 3, 3};
        REAL8Array *a = CreateREAL8Array_comm(dims.data(), UINT4(dims.size()));
        ASSERT_NE(a, nullptr);
        for (UINT4 i = 0; i < a->size; ++i)
            a->data[i] = value(gen);
        MatrixArray *m = nullptr;
        ASSERT_EQ(Array2gslMatrixArray(a, &m), 0);
        // Element (c0, ..., c_{n-1}) of the array is element (row, col) of cell (c0 .. c_{n-3}).
        const UINT4 n = UINT4(dims.size());
        // With extents 2, 3, 3, index 14 gives cell 14 / 9 = 1 and within = 5, so row 5 / 3 = 1
        // and column 5 % 3 = 2. Values are copied without arithmetic, so exact equality is right.
        for (UINT4 i = 0; i < a->size; ++i) {
            const UINT4 cell = i / (dims[n - 2] * dims[n - 1]);
            const UINT4 within = i % (dims[n - 2] * dims[n - 1]);
            EXPECT_EQ(gsl_matrix_get(m->data[cell], within / dims[n - 1], within % dims[n - 1]), a->data[i]);
        }
        // Snapshot of the source of the next conversion, compared afterwards to show that it was
        // left unchanged.
        const std::vector<double> cells = cellValues(m);
        REAL8Array *back = nullptr;
        ASSERT_EQ(gslMatrixArray2Array(m, &back), 0);
        ASSERT_EQ(back->dims->length, n);
        for (UINT4 k = 0; k < n; ++k)
            EXPECT_EQ(back->dims->data[k], dims[k]);
        ASSERT_EQ(back->size, a->size);
        for (UINT4 i = 0; i < a->size; ++i)
            EXPECT_EQ(back->data[i], a->data[i]);
        EXPECT_EQ(cellValues(m), cells);
        DestroyREAL8Array(back);
        DestroyMatrixArray(m);
        DestroyREAL8Array(a);
    }

    // A rank-2 array has no extent left for the grid. The creator prints its refusal first and the
    // converter adds its own, and m stays null, so there is no grid to destroy.
    REAL8Array *flat = CreateREAL8Array(2, 3, 3);
    MatrixArray *m = nullptr;
    CaptureStderr();
    EXPECT_EQ(Array2gslMatrixArray(flat, &m), -1);
    EXPECT_EQ(GetCapturedStderr(), "Error CreateMatrixArray_comm: The dimensions of MatrixArray is at least 3, not 2\n"
                                   "Error Array2gslMatrixArray: Cannot create MatrixArray.\n");
    EXPECT_EQ(m, nullptr);
    DestroyREAL8Array(flat);
}
