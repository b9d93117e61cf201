// Cholesky and L·D·Lᵀ factorizations of the dynamic matrix: hand-worked factors, the
// failures at bad pivots, the solvers and inverses against double-precision references,
// and every factor update against factoring the changed matrix afresh.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXCholeskyTest = MatXFixture;
using MatXLDLTTest = MatXFixture;

// The lower triangle and diagonal of a factor, for comparing factors whose upper
// triangles hold different things.
nuMatX Lower(nuMatX m) {
    m.ClearUpperTriangle();
    return m;
}

// A symmetric indefinite matrix whose leading minors are all far from zero.
nuMatX RandomSymmetricIndefinite(int n, unsigned seed) {
    const DMat r(RandomMatX(n, n, seed));
    nuMatX m;
    m.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            m[i][j] = static_cast<float>(r(i, j) + r(j, i));
        }
        m[i][i] += (i % 2 == 0 ? 2.0f : -2.0f) * static_cast<float>(n);
    }
    return m;
}

} // namespace

TEST_F(MatXCholeskyTest, HandWorkedFactorAndFailures) {
    nuMatX m = MakeMatX({{4, 2}, {2, 3}});
    ASSERT_TRUE(m.Cholesky_Factor());
    // L in the diagonal and the lower triangle; the upper element keeps A's value.
    EXPECT_EQ(m[0][0], 2.0f);
    EXPECT_EQ(m[0][1], 2.0f);
    EXPECT_EQ(m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(m[1][1], std::sqrt(2.0f));
    nuMatX product;
    m.Cholesky_MultiplyFactors(product);
    EXPECT_TRUE(MatXNear(product, MakeMatX({{4, 2}, {2, 3}}), 1e-6));

    // Indefinite: fails at row 1 with L(1, 0) already written.
    m = MakeMatX({{1, 2}, {2, 1}});
    EXPECT_FALSE(m.Cholesky_Factor());
    EXPECT_EQ(m[1][0], 2.0f);

    m = MakeMatX({{0}});
    EXPECT_FALSE(m.Cholesky_Factor());
    nuMatX empty;
    EXPECT_TRUE(empty.Cholesky_Factor());

    // Downdating a 1 × 1 factor by itself leaves nothing positive.
    m = MakeMatX({{9}});
    ASSERT_TRUE(m.Cholesky_Factor());
    EXPECT_FALSE(m.Cholesky_UpdateRankOne(MakeVecX({3}), -1.0f, 0));
}

TEST_F(MatXCholeskyTest, SolveInverseAndProduct) {
    for (const int n : {1, 2, 6, 13}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomSPD(n, 200 + n);
        const DMat reference(a);
        nuMatX l = a;
        ASSERT_TRUE(l.Cholesky_Factor());

        nuMatX product;
        l.Cholesky_MultiplyFactors(product);
        EXPECT_TRUE(MatXNear(product, a, 1e-5 * reference.MaxAbs()));

        // The solve may work in place.
        const nuVecX b = RandomVecX(n, 210 + n);
        nuVecX x = b;
        l.Cholesky_Solve(x, x);
        EXPECT_TRUE(VecXNear(x, SolveReference(reference, b), 1e-5));

        nuMatX inv;
        l.Cholesky_Inverse(inv);
        EXPECT_TRUE(MatXNear(inv, *reference.Inverse(), 1e-5));
    }
}

TEST_F(MatXCholeskyTest, UpdatesAgreeWithAFreshFactor) {
    const int n = 7;
    const nuMatX a = RandomSPD(n, 220);
    const DMat reference(a);
    nuMatX factor = a;
    ASSERT_TRUE(factor.Cholesky_Factor());
    factor.ClearUpperTriangle();

    auto freshFactor = [](const DMat& changed) {
        nuMatX m;
        m.SetSize(changed.rows, changed.columns);
        for (int i = 0; i < changed.rows * changed.columns; i++) {
            m.ToFloatPtr()[i] = static_cast<float>(changed.a[i]);
        }
        EXPECT_TRUE(m.Cholesky_Factor());
        return Lower(m);
    };

    // Rank one, an update and a downdate, and with v zero before the offset.
    nuVecX v = RandomVecX(n + 1, 221);
    for (const float alpha : {1.0f, -0.5f}) {
        nuMatX m = factor;
        ASSERT_TRUE(m.Cholesky_UpdateRankOne(v, alpha, 0)) << alpha;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactor(RankOne(reference, v, v, alpha)), 1e-4)) << alpha;
    }
    nuVecX tail = v;
    tail[0] = tail[1] = tail[2] = 0.0f;
    nuMatX m = factor;
    ASSERT_TRUE(m.Cholesky_UpdateRankOne(tail, 2.0f, 3));
    EXPECT_TRUE(MatXNear(Lower(m), freshFactor(RankOne(reference, tail, tail, 2.0)), 1e-4));

    // Row and column, for every row: v added to row and column r, v[r] once.
    nuVecX change = RandomVecX(n, 222, -0.5f, 0.5f);
    nuVecX noDiagonal = change;
    for (int r = 0; r < n; r++) {
        noDiagonal = change;
        noDiagonal[r] = 0.0f;
        DMat changed = RowColumn(reference, change, noDiagonal, r);
        m = factor;
        ASSERT_TRUE(m.Cholesky_UpdateRowColumn(change, r)) << r;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactor(changed), 1e-4)) << r;
    }

    // One more row and column: the new corner is v[n].
    nuVecX grow = RandomVecX(n + 1, 223);
    grow[n] = 3.0f * n;
    m = factor;
    ASSERT_TRUE(m.Cholesky_UpdateIncrement(grow));
    nuVecX growRow = grow;
    growRow[n] = 0.0f;
    EXPECT_TRUE(MatXNear(Lower(m), freshFactor(Increment(reference, grow, growRow)), 1e-4));

    // One row and column less, for every row.
    for (int r = 0; r < n; r++) {
        m = factor;
        ASSERT_TRUE(m.Cholesky_UpdateDecrement(MakeVecX(Row(reference, r)), r)) << r;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactor(WithoutRowAndColumn(reference, r)), 1e-4)) << r;
    }
}

TEST_F(MatXCholeskyTest, RowColumnUpdatesIgnoreTheUpperTriangle) {
    // A factor fresh from Cholesky_Factor still holds A above the diagonal; the
    // row-and-column update reads only the lower triangle of the row it changes.
    const int n = 6;
    const nuMatX a = RandomSPD(n, 230);
    nuMatX uncleared = a;
    ASSERT_TRUE(uncleared.Cholesky_Factor());
    nuMatX cleared = Lower(uncleared);
    const nuVecX change = RandomVecX(n, 231, -0.5f, 0.5f);
    for (const int r : {0, 2, 5}) {
        nuMatX m1 = uncleared;
        nuMatX m2 = cleared;
        ASSERT_TRUE(m1.Cholesky_UpdateRowColumn(change, r));
        ASSERT_TRUE(m2.Cholesky_UpdateRowColumn(change, r));
        EXPECT_TRUE(SameElements(Lower(m1), Lower(m2))) << r;
    }

    // On the last row only row n − 1 and its diagonal change.
    nuMatX last = cleared;
    ASSERT_TRUE(last.Cholesky_UpdateRowColumn(change, n - 1));
    for (int i = 0; i < n - 1; i++) {
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(last[i][j], cleared[i][j]) << i << ", " << j;
        }
    }
}

TEST_F(MatXCholeskyTest, UpdatesFailWhenTheMatrixStopsBeingPositiveDefinite) {
    // A = diag(1, 1); subtracting 2 from A[1][1] leaves −1 there.
    nuMatX m = MakeMatX({{1, 0}, {0, 1}});
    ASSERT_TRUE(m.Cholesky_Factor());
    m.ClearUpperTriangle();
    EXPECT_FALSE(m.Cholesky_UpdateRowColumn(MakeVecX({0, -2}), 1));

    m = MakeMatX({{1, 0}, {0, 1}});
    ASSERT_TRUE(m.Cholesky_Factor());
    m.ClearUpperTriangle();
    EXPECT_FALSE(m.Cholesky_UpdateRowColumn(MakeVecX({-2, 0}), 0));

    // Growing by a row that makes the matrix singular fails and leaves it grown.
    m = MakeMatX({{4}});
    ASSERT_TRUE(m.Cholesky_Factor());
    EXPECT_FALSE(m.Cholesky_UpdateIncrement(MakeVecX({2, 1})));
    EXPECT_EQ(m.GetNumRows(), 2);
    EXPECT_EQ(m[1][0], 1.0f);
}

TEST_F(MatXLDLTTest, HandWorkedFactorsAndFailures) {
    // Indefinite: D = (1, −3), L(1, 0) = 2.
    nuMatX m = MakeMatX({{1, 2}, {2, 1}});
    ASSERT_TRUE(m.LDLT_Factor());
    EXPECT_EQ(m[0][0], 1.0f);
    EXPECT_EQ(m[1][0], 2.0f);
    EXPECT_EQ(m[1][1], -3.0f);
    EXPECT_EQ(m[0][1], 2.0f);

    m = MakeMatX({{0, 1}, {1, 0}});
    EXPECT_FALSE(m.LDLT_Factor());

    // A 1 × 1 row-and-column update adds to the element and cannot fail.
    m = MakeMatX({{1}});
    EXPECT_TRUE(m.LDLT_UpdateRowColumn(MakeVecX({-1}), 0));
    EXPECT_EQ(m[0][0], 0.0f);

    // Growing by a zero row and column gives a zero pivot.
    m = MakeMatX({{2, 1}, {1, 2}});
    ASSERT_TRUE(m.LDLT_Factor());
    EXPECT_FALSE(m.LDLT_UpdateIncrement(MakeVecX({0, 0, 0})));
    EXPECT_EQ(m.GetNumRows(), 3);
}

TEST_F(MatXLDLTTest, ProductsSolveAndInverse) {
    for (const int n : {1, 2, 6, 13}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomSymmetricIndefinite(n, 240 + n);
        const DMat reference(a);
        nuMatX f = a;
        ASSERT_TRUE(f.LDLT_Factor());

        nuMatX product;
        f.LDLT_MultiplyFactors(product);
        EXPECT_TRUE(MatXNear(product, a, 1e-5 * reference.MaxAbs()));

        nuMatX L;
        nuMatX D;
        f.LDLT_UnpackFactors(L, D);
        const DMat l(L);
        EXPECT_TRUE(MatXNear(a, l * DMat(D) * l.Transpose(), 1e-5 * reference.MaxAbs()));

        const nuVecX b = RandomVecX(n, 250 + n);
        nuVecX x;
        x.SetSize(n);
        f.LDLT_Solve(x, b);
        EXPECT_TRUE(VecXNear(x, SolveReference(reference, b), 1e-5));

        nuMatX inv;
        f.LDLT_Inverse(inv);
        EXPECT_TRUE(MatXNear(inv, *reference.Inverse(), 1e-5));
    }
}

TEST_F(MatXLDLTTest, UpdatesAgreeWithFreshFactors) {
    const int n = 7;
    const nuMatX a = RandomSymmetricIndefinite(n, 260);
    const DMat reference(a);
    // The upper triangle is ignored throughout, so it is left as the factorization left it.
    nuMatX factors = a;
    ASSERT_TRUE(factors.LDLT_Factor());

    auto freshFactors = [](const DMat& changed) {
        nuMatX m;
        m.SetSize(changed.rows, changed.columns);
        for (int i = 0; i < changed.rows * changed.columns; i++) {
            m.ToFloatPtr()[i] = static_cast<float>(changed.a[i]);
        }
        EXPECT_TRUE(m.LDLT_Factor());
        return Lower(m);
    };

    nuVecX v = RandomVecX(n, 261);
    for (const float alpha : {1.0f, -1.0f}) {
        nuMatX m = factors;
        ASSERT_TRUE(m.LDLT_UpdateRankOne(v, alpha, 0)) << alpha;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactors(RankOne(reference, v, v, alpha)), 1e-4)) << alpha;
    }

    // With an offset the leading diagonal entries and columns of L stay as they were.
    nuVecX tail = v;
    tail[0] = tail[1] = 0.0f;
    nuMatX m = factors;
    ASSERT_TRUE(m.LDLT_UpdateRankOne(tail, 1.0f, 2));
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < std::min(i + 1, 2); j++) {
            EXPECT_EQ(m[i][j], factors[i][j]) << i << ", " << j;
        }
    }
    EXPECT_TRUE(MatXNear(Lower(m), freshFactors(RankOne(reference, tail, tail, 1.0)), 1e-4));

    nuVecX change = RandomVecX(n, 262);
    for (int r = 0; r < n; r++) {
        nuVecX noDiagonal = change;
        noDiagonal[r] = 0.0f;
        m = factors;
        ASSERT_TRUE(m.LDLT_UpdateRowColumn(change, r)) << r;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactors(RowColumn(reference, change, noDiagonal, r)), 1e-4)) << r;
    }

    // On the last row only row n − 1 and its diagonal change.
    m = factors;
    ASSERT_TRUE(m.LDLT_UpdateRowColumn(change, n - 1));
    for (int i = 0; i < n - 1; i++) {
        for (int j = 0; j < n; j++) {
            EXPECT_EQ(m[i][j], factors[i][j]) << i << ", " << j;
        }
    }

    nuVecX grow = RandomVecX(n + 1, 263);
    m = factors;
    ASSERT_TRUE(m.LDLT_UpdateIncrement(grow));
    nuVecX growRow = grow;
    growRow[n] = 0.0f;
    EXPECT_TRUE(MatXNear(Lower(m), freshFactors(Increment(reference, grow, growRow)), 1e-4));

    for (int r = 0; r < n; r++) {
        m = factors;
        ASSERT_TRUE(m.LDLT_UpdateDecrement(MakeVecX(Column(reference, r)), r)) << r;
        EXPECT_TRUE(MatXNear(Lower(m), freshFactors(WithoutRowAndColumn(reference, r)), 1e-4)) << r;
    }
}
