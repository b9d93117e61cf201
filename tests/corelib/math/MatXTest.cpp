// The dynamic matrix: storage and the scratch area, resizing with the content kept,
// products, the row and column edits, transposition, the tridiagonal operations, the
// matrix updates and the determinant through LU factorization.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "../HeapTestUtil.h"
#include "MathTestUtil.h"
#include "TestHost.h"
#include "corelib/math/MatX.h"

namespace {

class MatXTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuMatX::ResetScratch();
        nuVecX::ResetScratch();
    }

    TestHost host;
    SIMDScope simd;
};

using Rows = std::vector<std::vector<float>>;

nuMatX MakeMat(const Rows& rows) {
    nuMatX m;
    m.SetSize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int r = 0; r < m.GetNumRows(); r++) {
        for (int c = 0; c < m.GetNumColumns(); c++) {
            m[r][c] = rows[r][c];
        }
    }
    return m;
}

nuVecX MakeVec(std::initializer_list<float> values) {
    nuVecX v;
    v.SetSize(static_cast<int>(values.size()));
    int i = 0;
    for (const float f : values) {
        v[i++] = f;
    }
    return v;
}

::testing::AssertionResult HasRows(const nuMatX& m, const Rows& rows) {
    const int numRows = static_cast<int>(rows.size());
    const int numColumns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    if (m.GetNumRows() != numRows || m.GetNumColumns() != numColumns) {
        return ::testing::AssertionFailure() << "shape " << m.GetNumRows() << "x" << m.GetNumColumns()
                                             << ", expected " << numRows << "x" << numColumns;
    }
    for (int r = 0; r < numRows; r++) {
        for (int c = 0; c < numColumns; c++) {
            if (m[r][c] != rows[r][c]) {
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << ") is " << m[r][c] << ", expected " << rows[r][c];
            }
        }
    }
    // The invariant of every sized matrix: zeros up to the next multiple of 4 floats.
    for (int i = numRows * numColumns; i < VECX_STORAGE_COUNT(numRows * numColumns); i++) {
        if (m.ToFloatPtr()[i] != 0.0f) {
            return ::testing::AssertionFailure() << "padding float " << i << " is " << m.ToFloatPtr()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Determinant by elimination in double, for comparison.
double ReferenceDeterminant(const nuMatX& m) {
    const int n = m.GetNumRows();
    std::vector<double> a(m.ToFloatPtr(), m.ToFloatPtr() + n * n);
    double det = 1.0;
    for (int c = 0; c < n; c++) {
        int p = c;
        for (int r = c + 1; r < n; r++) {
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) {
                p = r;
            }
        }
        if (a[p * n + c] == 0.0) {
            return 0.0;
        }
        if (p != c) {
            for (int k = 0; k < n; k++) {
                std::swap(a[c * n + k], a[p * n + k]);
            }
            det = -det;
        }
        det *= a[c * n + c];
        for (int r = c + 1; r < n; r++) {
            const double f = a[r * n + c] / a[c * n + c];
            for (int k = c; k < n; k++) {
                a[r * n + k] -= f * a[c * n + k];
            }
        }
    }
    return det;
}

} // namespace

TEST_F(MatXTest, TemporariesWrapAroundTheScratchArea) {
    nuMatX a;
    a.FillRandom(16, 4, 1, -1.0f, 1.0f);
    nuMatX b;
    b.FillRandom(4, 32, 2, -1.0f, 1.0f);
    const int before = LocalStats().num;

    // 16 x 32 = 512 floats: two fill the area exactly, the third starts over.
    const nuMatX first = a * b;
    const nuMatX second = a * b;
    EXPECT_EQ(second.ToFloatPtr(), first.ToFloatPtr() + 512);
    const float expected = first[3][5];
    const nuMatX third = a * b;
    EXPECT_EQ(third.ToFloatPtr(), first.ToFloatPtr());
    EXPECT_EQ(third[3][5], expected);
    EXPECT_EQ(LocalStats().num, before);

    // After an assignment the next temporary starts at the beginning again.
    nuMatX small;
    small.FillRandom(2, 2, 3, 0.0f, 1.0f);
    const nuMatX one = small * small;
    EXPECT_NE(one.ToFloatPtr(), first.ToFloatPtr());
    nuMatX kept;
    kept = one;
    const nuMatX two = small * small;
    EXPECT_EQ(two.ToFloatPtr(), first.ToFloatPtr());
}

TEST_F(MatXTest, ProductsAgreeWithHandWorkedResults) {
    const nuMatX a = MakeMat({{1, 2, 3}, {4, 5, 6}});
    const nuMatX b = MakeMat({{1, 0}, {0, 1}, {2, -1}});
    nuMatX product;
    product = a * b;
    EXPECT_TRUE(HasRows(product, {{7, -1}, {16, -1}}));

    // this *= b takes the product's shape.
    nuMatX m = a;
    m *= b;
    EXPECT_TRUE(HasRows(m, {{7, -1}, {16, -1}}));

    nuVecX x = MakeVec({1, 1, 1});
    nuVecX y;
    y.SetSize(2);
    a.Multiply(y, x);
    EXPECT_EQ(y[0], 6.0f);
    EXPECT_EQ(y[1], 15.0f);

    nuMatX t;
    t.SetSize(3, 2);
    a.TransposeMultiply(t, MakeMat({{1, 0}, {0, 1}}));
    EXPECT_TRUE(HasRows(t, {{1, 4}, {2, 5}, {3, 6}}));
    nuVecX z;
    z.SetSize(3);
    a.TransposeMultiply(z, MakeVec({1, -1}));
    EXPECT_EQ(z[0], -3.0f);
    EXPECT_EQ(z[2], -3.0f);
}

TEST_F(MatXTest, ChangeSizeKeepsTheTopLeftBlock) {
    // 2x3 to 3x2 fits the 8 storage floats: in place.
    nuMatX m = MakeMat({{1, 2, 3}, {4, 5, 6}});
    const float* storage = m.ToFloatPtr();
    m.ChangeSize(3, 2, true);
    EXPECT_EQ(m.ToFloatPtr(), storage);
    EXPECT_TRUE(HasRows(m, {{1, 2}, {4, 5}, {0, 0}}));

    // 2x2 to 2x4 needs new storage.
    nuMatX n = MakeMat({{1, 2}, {3, 4}});
    n.ChangeSize(2, 4, true);
    EXPECT_EQ(n.GetAllocated(), 8);
    EXPECT_TRUE(HasRows(n, {{1, 2, 0, 0}, {3, 4, 0, 0}}));

    // Every direction, in place on caller storage and through new storage.
    const struct {
        int rows;
        int columns;
    } shapes[] = {{3, 3}, {2, 5}, {5, 2}, {4, 4}, {1, 1}, {3, 2}, {0, 0}};
    for (const auto& from : shapes) {
        for (const auto& to : shapes) {
            Rows source(from.rows, std::vector<float>(from.columns));
            Rows expected(to.rows, std::vector<float>(to.columns, 0.0f));
            for (int r = 0; r < from.rows; r++) {
                for (int c = 0; c < from.columns; c++) {
                    source[r][c] = static_cast<float>(10 * r + c + 1);
                    if (r < to.rows && c < to.columns) {
                        expected[r][c] = source[r][c];
                    }
                }
            }
            alignas(16) float buffer[32];
            for (float& f : buffer) {
                f = -1.0f;
            }
            nuMatX inPlace(0, 0, buffer);
            inPlace = MakeMat(source);
            inPlace.ChangeSize(to.rows, to.columns, true);
            EXPECT_EQ(inPlace.ToFloatPtr(), buffer);
            EXPECT_TRUE(HasRows(inPlace, expected))
                << from.rows << "x" << from.columns << " to " << to.rows << "x" << to.columns << " in place";

            nuMatX grown = MakeMat(source);
            grown.ChangeSize(to.rows, to.columns, true);
            EXPECT_TRUE(HasRows(grown, expected))
                << from.rows << "x" << from.columns << " to " << to.rows << "x" << to.columns;
        }
    }
}

TEST_F(MatXTest, IdentityDiagonalAndTriangles) {
    nuMatX m;
    m.Identity(3, 3);
    EXPECT_TRUE(HasRows(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    m.SetDiagonal(MakeVec({2, 3}));
    EXPECT_TRUE(HasRows(m, {{2, 0}, {0, 3}}));

    nuMatX full = MakeMat({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    nuMatX upper = full;
    upper.ClearLowerTriangle();
    EXPECT_TRUE(HasRows(upper, {{1, 2, 3}, {0, 5, 6}, {0, 0, 9}}));
    nuMatX lower = full;
    lower.ClearUpperTriangle();
    EXPECT_TRUE(HasRows(lower, {{1, 0, 0}, {4, 5, 0}, {7, 8, 9}}));
    full.Identity();
    EXPECT_TRUE(HasRows(full, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

    nuMatX zero;
    zero.Zero(2, 3);
    EXPECT_TRUE(HasRows(zero, {{0, 0, 0}, {0, 0, 0}}));
}

TEST_F(MatXTest, CompareWithAnEpsilon) {
    EXPECT_TRUE(nuMatX().Compare(nuMatX(), 0.0f));
    const nuMatX a = MakeMat({{1.0f, 2.0f}});
    EXPECT_TRUE(a.Compare(MakeMat({{1.5f, 2.0f}}), 0.5f)); // exactly epsilon apart
    EXPECT_FALSE(a.Compare(MakeMat({{1.5f, 2.0f}}), 0.25f));
    // A difference that is not a number is not greater than epsilon.
    EXPECT_TRUE(a.Compare(MakeMat({{std::numeric_limits<float>::quiet_NaN(), 2.0f}}), 0.0f));
}

TEST_F(MatXTest, RowAndColumnDeletion) {
    const nuMatX nine = MakeMat({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const struct {
        int r;
        Rows expected;
    } cases[] = {{0, {{5, 6}, {8, 9}}}, {1, {{1, 3}, {7, 9}}}, {2, {{1, 2}, {4, 5}}}};
    for (const auto& c : cases) {
        nuMatX m = nine;
        m.DeleteRowAndColumn(c.r);
        EXPECT_EQ(m.GetNumRows(), 2);
        for (int r = 0; r < 2; r++) {
            for (int col = 0; col < 2; col++) {
                EXPECT_EQ(m[r][col], c.expected[r][col]) << "r " << c.r;
            }
        }
        EXPECT_EQ(m.GetAllocated(), 12);
    }

    nuMatX wide = MakeMat({{1, 2, 3}, {4, 5, 6}});
    wide.DeleteColumn(1);
    EXPECT_EQ(wide.GetNumColumns(), 2);
    EXPECT_EQ(wide[0][0], 1.0f);
    EXPECT_EQ(wide[0][1], 3.0f);
    EXPECT_EQ(wide[1][0], 4.0f);
    EXPECT_EQ(wide[1][1], 6.0f);

    nuMatX rows = nine;
    rows.DeleteRow(2);
    EXPECT_EQ(rows.GetNumRows(), 2);
    EXPECT_EQ(rows[1][2], 6.0f);
    rows = nine;
    rows.DeleteRow(0);
    EXPECT_EQ(rows[0][0], 4.0f);
    EXPECT_EQ(rows[1][2], 9.0f);

    nuMatX swapped = nine;
    swapped.SwapRows(1, 1);
    EXPECT_TRUE(HasRows(swapped, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    swapped.SwapRows(0, 2);
    EXPECT_TRUE(HasRows(swapped, {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}));
    swapped.SwapColumns(2, 2);
    swapped.SwapColumns(0, 1);
    EXPECT_TRUE(HasRows(swapped, {{8, 7, 9}, {5, 4, 6}, {2, 1, 3}}));

    nuMatX block;
    block.SetLeadingBlock(nine, 2);
    EXPECT_TRUE(HasRows(block, {{1, 2}, {4, 5}}));
}

TEST_F(MatXTest, FillRandomIsReproducible) {
    nuMatX m;
    m.FillRandom(2, 3, 0, 0.0f, 1.0f);
    EXPECT_EQ(m[0][0], 1.0f / 32768.0f);
    EXPECT_EQ(m[0][1], static_cast<float>(69070 & 0x7fff) / 32768.0f);
    nuVecX v;
    v.FillRandom(6, 0, 0.0f, 1.0f);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(v[i], m.ToFloatPtr()[i]);
    }
    m.FillRandom(8, 8, 77, -3.0f, 5.0f);
    for (int i = 0; i < 64; i++) {
        EXPECT_GE(m.ToFloatPtr()[i], -3.0f);
        EXPECT_LT(m.ToFloatPtr()[i], 5.0f);
    }
}

TEST_F(MatXTest, Transposition) {
    nuMatX m = MakeMat({{1, 2, 3}, {4, 5, 6}});
    m.TransposeSelf();
    EXPECT_TRUE(HasRows(m, {{1, 4}, {2, 5}, {3, 6}}));
    // The in-place form reset the area: the next temporary starts at its beginning.
    const nuMatX t = m.Transpose();
    EXPECT_TRUE(HasRows(t, {{1, 2, 3}, {4, 5, 6}}));
    nuMatX::ResetScratch();
    const nuMatX start = m.Transpose();
    EXPECT_EQ(t.ToFloatPtr(), start.ToFloatPtr());

    // 500 floats in use and 600 more requested: the temporary starts over at 0.
    nuMatX used;
    used.FillRandom(20, 25, 5, 0.0f, 1.0f);
    nuMatX::ResetScratch();
    const nuMatX filler = used.Transpose();
    nuMatX big;
    big.FillRandom(20, 30, 6, 0.0f, 1.0f);
    const nuMatX bigT = big.Transpose();
    EXPECT_EQ(bigT.ToFloatPtr(), filler.ToFloatPtr());
    EXPECT_EQ(bigT.GetNumRows(), 30);
    EXPECT_EQ(bigT[29][19], big[19][29]);
}

TEST_F(MatXTest, TriDiagonalSolveAndInverse) {
    const nuMatX m = MakeMat({{2, 1, 0}, {1, 2, 1}, {0, 1, 2}});
    nuVecX x;
    x.SetSize(3);
    EXPECT_TRUE(m.TriDiagonal_Solve(x, MakeVec({1, 2, 3})));
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_NEAR(x[1], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(x[2], 1.5f);

    nuVecX one;
    one.SetSize(1);
    EXPECT_TRUE(MakeMat({{4}}).TriDiagonal_Solve(one, MakeVec({2})));
    EXPECT_EQ(one[0], 0.5f);

    nuVecX untouched = MakeVec({9, 9});
    EXPECT_FALSE(MakeMat({{0, 1}, {1, 2}}).TriDiagonal_Solve(untouched, MakeVec({1, 1})));
    EXPECT_EQ(untouched[0], 9.0f);
    EXPECT_EQ(untouched[1], 9.0f);

    // A random diagonally dominant tridiagonal matrix times its inverse.
    const int n = 7;
    nuMatX t;
    t.FillRandom(n, n, 42, -1.0f, 1.0f);
    for (int i = 0; i < n; i++) {
        t[i][i] += 3.0f;
    }
    t.TriDiagonal_ClearTriangles();
    nuMatX inv;
    t.TriDiagonal_Inverse(inv);
    nuMatX product;
    product = t * inv;
    nuMatX identity;
    identity.Identity(n, n);
    EXPECT_TRUE(product.Compare(identity, 1e-5f));
}

TEST_F(MatXTest, TriDiagonalClearTriangles) {
    nuMatX small = MakeMat({{1, 2}, {3, 4}});
    small.TriDiagonal_ClearTriangles();
    EXPECT_TRUE(HasRows(small, {{1, 2}, {3, 4}}));

    nuMatX m;
    m.FillRandom(4, 4, 9, 1.0f, 2.0f);
    m.TriDiagonal_ClearTriangles();
    int zeros = 0;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            const bool outside = std::abs(r - c) >= 2;
            EXPECT_EQ(m[r][c] == 0.0f, outside) << r << " " << c;
            zeros += outside ? 1 : 0;
        }
    }
    EXPECT_EQ(zeros, 6);
}

TEST_F(MatXTest, RankOneAndRowColumnUpdates) {
    const nuMatX base = MakeMat({{1, 2}, {3, 4}});
    nuMatX m = base;
    m.Update_RankOne(MakeVec({1, 2}), MakeVec({3, 4}), 0.5f);
    EXPECT_TRUE(HasRows(m, {{2.5f, 4}, {6, 8}}));
    m = base;
    m.Update_RankOneSymmetric(MakeVec({1, 2}), 2.0f);
    EXPECT_TRUE(HasRows(m, {{3, 6}, {7, 12}}));

    // The diagonal element receives both v[r] and w[r].
    m = base;
    m.Update_RowColumn(MakeVec({10, 20}), MakeVec({100, 200}), 1);
    EXPECT_TRUE(HasRows(m, {{1, 12}, {103, 224}}));
    // The symmetric form adds v[r] once.
    m = base;
    m.Update_RowColumnSymmetric(MakeVec({10, 20}), 1);
    EXPECT_TRUE(HasRows(m, {{1, 12}, {13, 24}}));
}

TEST_F(MatXTest, IncrementAndDecrementUpdates) {
    nuMatX empty;
    empty.Update_Increment(MakeVec({5}), MakeVec({}));
    EXPECT_TRUE(HasRows(empty, {{5}}));

    nuMatX m = MakeMat({{1, 2}, {3, 4}});
    m.Update_Increment(MakeVec({5, 6, 7}), MakeVec({8, 9, 99}));
    EXPECT_TRUE(HasRows(m, {{1, 2, 5}, {3, 4, 6}, {8, 9, 7}}));

    nuMatX s = MakeMat({{1, 2}, {2, 4}});
    s.Update_IncrementSymmetric(MakeVec({5, 6, 7}));
    EXPECT_TRUE(HasRows(s, {{1, 2, 5}, {2, 4, 6}, {5, 6, 7}}));

    s.Update_Decrement(0);
    EXPECT_TRUE(HasRows(s, {{4, 6}, {6, 7}}));
}

TEST_F(MatXTest, DeterminantThroughLUFactorization) {
    EXPECT_EQ(MakeMat({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}}).DeterminantByLU(), 0.0f);
    EXPECT_EQ(MakeMat({{0, 1}, {1, 0}}).DeterminantByLU(), -1.0f);
    EXPECT_EQ(MakeMat({{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}).DeterminantByLU(), 24.0f);

    std::mt19937 engine(8);
    for (const int n : {1, 3, 6, 10, 40}) {
        nuMatX m;
        m.FillRandom(n, n, static_cast<int>(engine()), -1.0f, 1.0f);
        const double expected = ReferenceDeterminant(m);
        EXPECT_NEAR(m.DeterminantByLU(), expected, 1e-4 * std::fabs(expected)) << "n " << n;
    }

    // The copy is factored, not the matrix; the scratch area is reset by the copy.
    const nuMatX a = MakeMat({{4, 3}, {6, 3}});
    EXPECT_FLOAT_EQ(a.DeterminantByLU(), -6.0f);
    EXPECT_TRUE(HasRows(a, {{4, 3}, {6, 3}}));
}

TEST_F(MatXTest, LUFactorsRebuildThePermutedMatrix) {
    nuMatX a;
    a.FillRandom(5, 5, 11, -1.0f, 1.0f);
    nuMatX lu = a;
    int index[5];
    float det = 0.0f;
    ASSERT_TRUE(lu.LU_Factor(index, &det));
    // L (unit lower) times U gives the rows of A in the order of index.
    for (int i = 0; i < 5; i++) {
        for (int j = 0; j < 5; j++) {
            double sum = 0.0;
            for (int k = 0; k <= std::min(i, j); k++) {
                const double l = k == i ? 1.0 : lu[i][k];
                sum += l * lu[k][j];
            }
            EXPECT_NEAR(sum, a[index[i]][j], 1e-5) << i << " " << j;
        }
    }
    EXPECT_NEAR(det, ReferenceDeterminant(a), 1e-5);

    // Without pivoting a zero on the diagonal fails at once.
    nuMatX zeroPivot = MakeMat({{0, 1}, {1, 0}});
    EXPECT_FALSE(zeroPivot.LU_Factor(nullptr));
}

TEST_F(MatXTest, ToStringPrintsTheElementsRowAfterRow) {
    EXPECT_STREQ(MakeMat({{1, 2.5f, -3}, {0.25f, 0, 6}}).ToString(), "1 2.5 -3 0.25 0 6");
    EXPECT_STREQ(MakeMat({{1.0f / 3}}).ToString(4), "0.3333");
    // An empty matrix prints nothing, even when its storage still holds old elements.
    nuMatX m = MakeMat({{7, 8}});
    m.SetSize(0, 0);
    EXPECT_STREQ(m.ToString(), "");
    EXPECT_STREQ(nuMatX().ToString(), "");
}
