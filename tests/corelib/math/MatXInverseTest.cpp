// Inverses of the dynamic matrix: the general in-place inverse for every size path,
// Gauss-Jordan elimination, the updates of an inverse against inverting the changed
// matrix afresh, and the triangular inverses.

#include <gtest/gtest.h>

#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXInverseTest = MatXFixture;

// A·X against the identity.
::testing::AssertionResult InvertsTo(const nuMatX& a, const nuMatX& inverse, double tolerance) {
    return MatXNear(inverse, *DMat(a).Inverse(), tolerance * std::max(1.0, DMat(a).Inverse()->MaxAbs()));
}

} // namespace

TEST_F(MatXInverseTest, InvertInPlaceOnEveryPath) {
    // 1 and 2 are closed forms, 3 to 6 the fixed-size inverses, 0 and 7 on LU.
    for (const int n : {0, 1, 2, 3, 4, 5, 6, 7, 12}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomRegular(n, 100 + n);
        nuMatX m = a;
        ASSERT_TRUE(m.InvertInPlace());
        EXPECT_EQ(m.GetNumRows(), n);
        if (n > 0) {
            EXPECT_TRUE(InvertsTo(a, m, 1e-5));
        }
        nuMatX byLU = a;
        ASSERT_TRUE(byLU.InvertInPlaceByLU());
        if (n > 0) {
            EXPECT_TRUE(InvertsTo(a, byLU, 1e-5));
        }
    }
}

TEST_F(MatXInverseTest, SingularMatricesAreLeftUnchanged) {
    struct Case {
        const char* name;
        nuMatX m;
    };
    nuMatX singular8 = RandomMatX(8, 8, 110);
    for (int j = 0; j < 8; j++) {
        singular8[5][j] = 0.0f;
    }
    const std::vector<Case> cases = {
        {"1x1 below the threshold", MakeMatX({{1e-15f}})},
        {"2x2 zero determinant", MakeMatX({{1, 2}, {2, 4}})},
        {"8x8 zero row on LU", singular8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nuMatX m = c.m;
        EXPECT_FALSE(m.InvertInPlace());
        EXPECT_TRUE(SameElements(m, c.m));
    }

    // Just above the threshold still inverts.
    nuMatX small = MakeMatX({{1e-13f}});
    ASSERT_TRUE(small.InvertInPlace());
    EXPECT_FLOAT_EQ(small[0][0], 1e13f);
}

TEST_F(MatXInverseTest, GaussJordan) {
    for (const int n : {1, 2, 6, 11}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomRegular(n, 120 + n);
        nuMatX m = a;
        ASSERT_TRUE(m.Inverse_GaussJordan());
        EXPECT_TRUE(InvertsTo(a, m, 1e-5));
    }

    // Full pivoting copes with zeros on the diagonal and permutes back.
    const nuMatX permutation = MakeMatX({{0, 0, 2}, {3, 0, 0}, {0, 4, 0}});
    nuMatX m = permutation;
    ASSERT_TRUE(m.Inverse_GaussJordan());
    EXPECT_TRUE(MatXNear(m, MakeMatX({{0, 1.0f / 3, 0}, {0, 0, 0.25f}, {0.5f, 0, 0}}), 1e-7));

    // A zero row leaves nothing to pivot on.
    nuMatX zeroRow = MakeMatX({{1, 2, 3}, {0, 0, 0}, {4, 5, 7}});
    EXPECT_FALSE(zeroRow.Inverse_GaussJordan());
    nuMatX empty;
    EXPECT_TRUE(empty.Inverse_GaussJordan());
}

TEST_F(MatXInverseTest, UpdatesAgreeWithInvertingTheChangedMatrix) {
    const int n = 6;
    const nuMatX a = RandomRegular(n, 130);
    const DMat reference(a);
    nuMatX inverse = a;
    ASSERT_TRUE(inverse.InvertInPlace());
    const nuVecX v = RandomVecX(n + 1, 131);
    nuVecX w = RandomVecX(n + 1, 132);

    auto expectInverseOf = [&](const nuMatX& updated, const DMat& changed) {
        const DMat expected = *changed.Inverse();
        return MatXNear(updated, expected, 1e-5 * std::max(1.0, expected.MaxAbs()));
    };

    nuMatX m = inverse;
    ASSERT_TRUE(m.Inverse_UpdateRankOne(v, w, 2.0f));
    EXPECT_TRUE(expectInverseOf(m, RankOne(reference, v, w, 2.0)));

    for (int r = 0; r < n; r++) {
        m = inverse;
        ASSERT_TRUE(m.Inverse_UpdateRowColumn(v, w, r)) << r;
        EXPECT_TRUE(expectInverseOf(m, RowColumn(reference, v, w, r))) << r;
    }

    // The new corner is v[n] + w[n]; w[n] = 0 makes it v[n].
    w[n] = 0.0f;
    m = inverse;
    ASSERT_TRUE(m.Inverse_UpdateIncrement(v, w));
    EXPECT_TRUE(expectInverseOf(m, Increment(reference, v, w)));

    // Growing and shrinking by the same row and column gives the first inverse back.
    const DMat grown = Increment(reference, v, w);
    ASSERT_TRUE(m.Inverse_UpdateDecrement(MakeVecX(Column(grown, n)), MakeVecX(Row(grown, n)), n));
    EXPECT_TRUE(MatXNear(m, inverse, 1e-4));

    for (int r = 0; r < n; r++) {
        m = inverse;
        ASSERT_TRUE(
            m.Inverse_UpdateDecrement(MakeVecX(Column(reference, r)), MakeVecX(Row(reference, r)), r));
        EXPECT_TRUE(expectInverseOf(m, WithoutRowAndColumn(reference, r))) << r;
    }
}

TEST_F(MatXInverseTest, UpdatesThatMakeTheMatrixSingularFail) {
    // A = I, v = e0, w = −e0: A + v·wᵀ has a zero row and beta is exactly zero.
    const nuMatX identity = MakeMatX({{1, 0}, {0, 1}});
    nuMatX m = identity;
    EXPECT_FALSE(m.Inverse_UpdateRankOne(MakeVecX({1, 0}), MakeVecX({-1, 0}), 1.0f));
    EXPECT_TRUE(SameElements(m, identity));

    m = identity;
    EXPECT_FALSE(m.Inverse_UpdateRowColumn(MakeVecX({-1, 0}), MakeVecX({0, 0}), 0));
}

TEST_F(MatXInverseTest, TriangularInverses) {
    // Empty and 1 × 1.
    nuMatX empty;
    EXPECT_TRUE(empty.LowerTriangularInverse());
    EXPECT_TRUE(empty.UpperTriangularInverse());
    nuMatX one = MakeMatX({{4}});
    ASSERT_TRUE(one.LowerTriangularInverse());
    EXPECT_EQ(one[0][0], 0.25f);
    ASSERT_TRUE(one.UpperTriangularInverse());
    EXPECT_EQ(one[0][0], 4.0f);

    for (const bool lower : {true, false}) {
        SCOPED_TRACE(lower ? "lower" : "upper");
        const nuMatX full = RandomRegular(7, lower ? 140 : 141);
        nuMatX triangle = full;
        if (lower) {
            triangle.ClearUpperTriangle();
        } else {
            triangle.ClearLowerTriangle();
        }
        const DMat expected = *DMat(triangle).Inverse();

        // Only its own triangle is read and written: the other keeps the input exactly.
        nuMatX m = full;
        ASSERT_TRUE(lower ? m.LowerTriangularInverse() : m.UpperTriangularInverse());
        for (int i = 0; i < 7; i++) {
            for (int j = 0; j < 7; j++) {
                if (lower ? j > i : j < i) {
                    EXPECT_EQ(m[i][j], full[i][j]) << i << ", " << j;
                } else {
                    EXPECT_NEAR(m[i][j], expected(i, j), 1e-6) << i << ", " << j;
                }
            }
        }
    }

    // A unit lower triangle inverts to a unit lower triangle.
    nuMatX unit = MakeMatX({{1, 0, 0}, {2, 1, 0}, {3, 4, 1}});
    ASSERT_TRUE(unit.LowerTriangularInverse());
    EXPECT_TRUE(MatXNear(unit, MakeMatX({{1, 0, 0}, {-2, 1, 0}, {5, -4, 1}}), 0.0));
}

TEST_F(MatXInverseTest, TriangularInversesStopAtAZeroPivot) {
    // Rows before the zero (above it for the lower, below it for the upper) are inverted.
    nuMatX lower = MakeMatX({{2, 9, 9}, {1, 0, 9}, {1, 1, 4}});
    EXPECT_FALSE(lower.LowerTriangularInverse());
    EXPECT_TRUE(MatXNear(lower, MakeMatX({{0.5f, 9, 9}, {1, 0, 9}, {1, 1, 4}}), 0.0));

    nuMatX upper = MakeMatX({{4, 1, 1}, {9, 0, 1}, {9, 9, 2}});
    EXPECT_FALSE(upper.UpperTriangularInverse());
    EXPECT_TRUE(MatXNear(upper, MakeMatX({{4, 1, 1}, {9, 0, 1}, {9, 9, 0.5f}}), 0.0));
}
