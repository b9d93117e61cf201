// LU factorization of the dynamic matrix: the factors rebuild the matrix with and without
// pivoting, the solver and inverse agree with double-precision references, and every
// update of the factors gives the factors of the changed matrix.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXLUTest = MatXFixture;

// A singular matrix whose elimination meets an exact zero: its first row is half its
// second.
nuMatX SingularMatrix() {
    return MakeMatX({{1, 2, 3}, {2, 4, 6}, {1, 1, 1}});
}

// The factors rebuilt into a matrix with the rows in their original order.
nuMatX Rebuilt(const nuMatX& lu, const int* index) {
    nuMatX m;
    lu.LU_MultiplyFactors(m, index);
    return m;
}

bool IsPermutation(const int* index, int n) {
    std::vector<int> sorted(index, index + n);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < n; i++) {
        if (sorted[i] != i) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST_F(MatXLUTest, FactorsRebuildTheMatrixWithAndWithoutPivoting) {
    struct Case {
        const char* name;
        nuMatX m;
        bool pivot;
    };
    const std::vector<Case> cases = {
        {"1x1", MakeMatX({{-3}}), false},
        {"2x2 pivoted", MakeMatX({{1, 2}, {3, 4}}), true},
        {"random 6x6", RandomRegular(6, 1), true},
        {"random 6x6 unpivoted", RandomRegular(6, 2), false},
        {"random 12x12", RandomMatX(12, 12, 3), true},
        {"Hilbert 5x5", Hilbert(5), true},
        {"wide 3x5", RandomMatX(3, 5, 4), true},
        {"tall 5x3", RandomMatX(5, 3, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nuMatX lu = c.m;
        int index[12];
        ASSERT_TRUE(lu.LU_Factor(c.pivot ? index : nullptr));
        if (c.pivot) {
            EXPECT_TRUE(IsPermutation(index, c.m.GetNumRows()));
        }
        EXPECT_TRUE(MatXNear(Rebuilt(lu, c.pivot ? index : nullptr), c.m, 1e-5));

        // L·U from the unpacked factors is the matrix with its rows permuted.
        nuMatX L;
        nuMatX U;
        lu.LU_UnpackFactors(L, U);
        DMat expected(c.m.GetNumRows(), c.m.GetNumColumns());
        for (int i = 0; i < expected.rows; i++) {
            for (int j = 0; j < expected.columns; j++) {
                expected(i, j) = c.m[c.pivot ? index[i] : i][j];
            }
        }
        const DMat l(L);
        const DMat u(U);
        // Only the square part of the factors takes part in the product.
        DMat product(expected.rows, expected.columns);
        const int steps = std::min(expected.rows, expected.columns);
        for (int i = 0; i < expected.rows; i++) {
            for (int j = 0; j < expected.columns; j++) {
                for (int k = 0; k < steps; k++) {
                    product(i, j) += l(i, k) * u(k, j);
                }
            }
        }
        for (int i = 0; i < expected.rows; i++) {
            for (int j = 0; j < expected.columns; j++) {
                EXPECT_NEAR(product(i, j), expected(i, j), 1e-5) << i << ", " << j;
                if (j > i) {
                    EXPECT_EQ(l(i, j), 0.0);
                }
                if (j < i) {
                    EXPECT_EQ(u(i, j), 0.0);
                }
            }
            if (i < expected.columns) {
                EXPECT_EQ(l(i, i), 1.0);
            }
        }
    }
}

TEST_F(MatXLUTest, PivotingAndZeroPivots) {
    // An empty matrix factors; its determinant is the empty product.
    nuMatX empty;
    float det = 0.0f;
    EXPECT_TRUE(empty.LU_Factor(nullptr, &det));
    EXPECT_EQ(det, 1.0f);

    // Equal magnitudes keep the upper row.
    nuMatX ties = MakeMatX({{-2, 1}, {2, 3}});
    int index[4];
    ASSERT_TRUE(ties.LU_Factor(index, &det));
    EXPECT_EQ(index[0], 0);
    EXPECT_EQ(index[1], 1);
    EXPECT_FLOAT_EQ(det, -8.0f);

    // A first column that is zero but for its last row brings that row up first.
    nuMatX lastRow = MakeMatX({{0, 1, 2}, {0, 3, 1}, {5, 1, 1}});
    ASSERT_TRUE(lastRow.LU_Factor(index, &det));
    EXPECT_EQ(index[0], 2);
    EXPECT_FLOAT_EQ(det, -25.0f);

    // A zero column fails with and without pivoting; det is not written.
    for (const bool pivot : {true, false}) {
        nuMatX zeroColumn = MakeMatX({{1, 0, 2}, {3, 0, 4}, {5, 0, 7}});
        det = 42.0f;
        EXPECT_FALSE(zeroColumn.LU_Factor(pivot ? index : nullptr, &det)) << pivot;
        EXPECT_EQ(det, 42.0f);
    }

    // A zero on the diagonal fails without pivoting even for a regular matrix.
    nuMatX swap = MakeMatX({{0, 1}, {1, 0}});
    EXPECT_FALSE(swap.LU_Factor(nullptr));
    swap = MakeMatX({{0, 1}, {1, 0}});
    ASSERT_TRUE(swap.LU_Factor(index, &det));
    EXPECT_EQ(det, -1.0f);

    nuMatX singular = SingularMatrix();
    EXPECT_FALSE(singular.LU_Factor(index));
}

TEST_F(MatXLUTest, SolveAndInverseAgreeWithTheReference) {
    struct Case {
        const char* name;
        nuMatX m;
        double tolerance;
    };
    const std::vector<Case> cases = {
        {"1x1", MakeMatX({{4}}), 1e-6},
        {"random 6x6", RandomRegular(6, 11), 1e-5},
        {"random 20x20", RandomRegular(20, 12), 1e-5},
        // An ill-conditioned matrix loses about log10(5e5) digits.
        {"Hilbert 5x5", Hilbert(5), 2e-1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.m.GetNumRows();
        const DMat a(c.m);
        const nuVecX b = RandomVecX(n, 13);
        const std::vector<double> expected = SolveReference(a, b);
        for (const bool pivot : {true, false}) {
            nuMatX lu = c.m;
            std::vector<int> index(n);
            ASSERT_TRUE(lu.LU_Factor(pivot ? index.data() : nullptr));
            nuVecX x;
            x.SetSize(n);
            lu.LU_Solve(x, b, pivot ? index.data() : nullptr);
            const double scale =
                std::max(1.0, *std::max_element(expected.begin(), expected.end(), [](double p, double q) {
                             return std::fabs(p) < std::fabs(q);
                         }));
            EXPECT_TRUE(VecXNear(x, expected, c.tolerance * std::fabs(scale))) << "pivot " << pivot;

            nuMatX inv;
            lu.LU_Inverse(inv, pivot ? index.data() : nullptr);
            const DMat reference = *a.Inverse();
            EXPECT_TRUE(MatXNear(inv, reference, c.tolerance * std::max(1.0, reference.MaxAbs())))
                << "pivot " << pivot;
        }
    }
}

TEST_F(MatXLUTest, UpdatesGiveTheFactorsOfTheChangedMatrix) {
    for (const int n : {1, 2, 6, 9}) {
        for (const bool pivot : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n " << n << " pivot " << pivot);
            const nuMatX a = RandomRegular(n, 20 + n);
            const DMat reference(a);
            std::vector<int> start(n + 1);
            nuMatX factored = a;
            ASSERT_TRUE(factored.LU_Factor(pivot ? start.data() : nullptr));
            const nuVecX v = RandomVecX(n + 1, 30 + n);
            const nuVecX w = RandomVecX(n + 1, 40 + n);

            // Rank one, with a scale.
            nuMatX lu = factored;
            std::vector<int> index = start;
            int* idx = pivot ? index.data() : nullptr;
            ASSERT_TRUE(lu.LU_UpdateRankOne(v, w, 0.5f, idx));
            EXPECT_TRUE(MatXNear(Rebuilt(lu, idx), RankOne(reference, v, w, 0.5), 1e-4));

            // Row and column, for every row.
            for (int r = 0; r < n; r++) {
                lu = factored;
                index = start;
                idx = pivot ? index.data() : nullptr;
                ASSERT_TRUE(lu.LU_UpdateRowColumn(v, w, r, idx)) << r;
                EXPECT_TRUE(MatXNear(Rebuilt(lu, idx), RowColumn(reference, v, w, r), 1e-4)) << r;
            }

            // One more row and column.
            lu = factored;
            index = start;
            idx = pivot ? index.data() : nullptr;
            ASSERT_TRUE(lu.LU_UpdateIncrement(v, w, idx));
            EXPECT_EQ(lu.GetNumRows(), n + 1);
            EXPECT_TRUE(MatXNear(Rebuilt(lu, idx), Increment(reference, v, w), 1e-4));

            // One row and column less, for every row.
            for (int r = 0; r < n; r++) {
                lu = factored;
                index = start;
                idx = pivot ? index.data() : nullptr;
                nuVecX column = MakeVecX(Column(reference, r));
                nuVecX row = MakeVecX(Row(reference, r));
                nuVecX atPosition = MakeVecX(Row(reference, pivot ? start[r] : r));
                ASSERT_TRUE(lu.LU_UpdateDecrement(column, row, atPosition, r, idx)) << r;
                if (pivot) {
                    EXPECT_TRUE(IsPermutation(idx, n - 1)) << r;
                }
                EXPECT_TRUE(MatXNear(Rebuilt(lu, idx), WithoutRowAndColumn(reference, r), 1e-4)) << r;
            }
        }
    }
}

TEST_F(MatXLUTest, UpdatesAgreeWithAFreshFactorization) {
    // Without pivoting the factors of a regular matrix are unique, so the updated factors
    // must equal those of factoring the changed matrix afresh.
    const nuMatX a = RandomRegular(7, 50);
    const nuVecX v = RandomVecX(7, 51);
    const nuVecX w = RandomVecX(7, 52);
    nuMatX updated = a;
    ASSERT_TRUE(updated.LU_Factor(nullptr));
    ASSERT_TRUE(updated.LU_UpdateRowColumn(v, w, 3, nullptr));

    nuMatX changed = a;
    changed.Update_RowColumn(v, w, 3);
    nuMatX fresh = changed;
    ASSERT_TRUE(fresh.LU_Factor(nullptr));
    EXPECT_TRUE(MatXNear(updated, fresh, 1e-4));
}

TEST_F(MatXLUTest, UpdateEdgeCases) {
    // A rank-one change that makes the matrix singular stops at the zero pivot.
    nuMatX lu = MakeMatX({{1, 0}, {0, 1}});
    ASSERT_TRUE(lu.LU_Factor(nullptr));
    EXPECT_FALSE(lu.LU_UpdateRankOne(MakeVecX({-1, 0}), MakeVecX({1, 0}), 1.0f, nullptr));
    EXPECT_EQ(lu[0][0], 1.0f);

    // The same change through the row-and-column form fails too.
    lu = MakeMatX({{1, 0}, {0, 1}});
    ASSERT_TRUE(lu.LU_Factor(nullptr));
    EXPECT_FALSE(lu.LU_UpdateRowColumn(MakeVecX({-1, 0}), MakeVecX({0, 0}), 0, nullptr));

    // Growing by a row and column that makes the matrix singular is not noticed.
    lu = MakeMatX({{2, 0}, {0, 3}});
    ASSERT_TRUE(lu.LU_Factor(nullptr));
    EXPECT_TRUE(lu.LU_UpdateIncrement(MakeVecX({2, 0, 1}), MakeVecX({1, 0, 0}), nullptr));
    EXPECT_EQ(lu[2][2], 0.0f);

    // Removing the last row and column of an unpermuted factorization leaves the leading
    // factors as they were.
    const nuMatX a = RandomRegular(5, 60);
    nuMatX factored = a;
    ASSERT_TRUE(factored.LU_Factor(nullptr));
    nuMatX decremented = factored;
    const DMat reference(a);
    ASSERT_TRUE(decremented.LU_UpdateDecrement(MakeVecX(Column(reference, 4)), MakeVecX(Row(reference, 4)),
                                               MakeVecX(Row(reference, 4)), 4, nullptr));
    nuMatX leading;
    leading.SetLeadingBlock(factored, 4);
    EXPECT_TRUE(MatXNear(decremented, leading, 1e-6));
}

TEST_F(MatXLUTest, DeterminantOfTheIllConditionedAndSingular) {
    // The Hilbert determinant is 3.7493e-12 for n = 5.
    EXPECT_NEAR(Hilbert(5).DeterminantByLU(), 3.7493e-12, 3.7493e-12 * 0.05);
    EXPECT_EQ(SingularMatrix().DeterminantByLU(), 0.0f);
}
