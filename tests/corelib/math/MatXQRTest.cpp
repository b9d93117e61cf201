// QR factorization of the dynamic matrix: the packed and unpacked factors rebuild the
// matrix with Q orthogonal and R upper triangular, the solvers agree with double
// references, and the Givens updates of the explicit factors give Q·R of the changed
// matrix.

#include <gtest/gtest.h>

#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXQRTest = MatXFixture;

struct Factors {
    nuMatX Q;
    nuMatX R;
};

Factors FactorAndUnpack(const nuMatX& a) {
    const int n = a.GetNumRows();
    nuMatX packed = a;
    nuVecX c(n);
    nuVecX d(n);
    EXPECT_TRUE(packed.QR_Factor(c, d));
    Factors f;
    packed.QR_UnpackFactors(f.Q, f.R, c, d);
    return f;
}

// Q orthogonal, R upper triangular and Q·R equal to the expected matrix.
::testing::AssertionResult IsQRFactorization(const Factors& f, const DMat& expected, double tolerance) {
    const DMat q(f.Q);
    const DMat r(f.R);
    if (auto result = MatXNear(f.Q.Transpose() * f.Q, DMat::Identity(q.rows), 1e-5); !result) {
        return result << " (Qᵀ·Q)";
    }
    for (int i = 0; i < r.rows; i++) {
        for (int j = 0; j < i; j++) {
            if (std::fabs(r(i, j)) > tolerance) {
                return ::testing::AssertionFailure() << "R(" << i << ", " << j << ") is " << r(i, j);
            }
        }
    }
    const DMat product = q * r;
    for (int i = 0; i < product.rows * product.columns; i++) {
        if (!(std::fabs(product.a[i] - expected.a[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "Q·R element " << i << " is " << product.a[i] << ", expected " << expected.a[i];
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(MatXQRTest, FactorsRebuildTheMatrix) {
    for (const int n : {1, 2, 6, 12}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomMatX(n, n, 300 + n);
        const DMat reference(a);
        nuMatX packed = a;
        nuVecX c(n);
        nuVecX d(n);
        ASSERT_TRUE(packed.QR_Factor(c, d));

        Factors f;
        packed.QR_UnpackFactors(f.Q, f.R, c, d);
        EXPECT_TRUE(IsQRFactorization(f, reference, 1e-5));

        nuMatX product;
        packed.QR_MultiplyFactors(product, c, d);
        EXPECT_TRUE(MatXNear(product, f.Q * f.R, 1e-5));

        const nuVecX b = RandomVecX(n, 310 + n);
        const std::vector<double> expected = SolveReference(reference, b);
        const double scale = std::max(1.0, DMat(*reference.Inverse()).MaxAbs());
        nuVecX x(n);
        packed.QR_Solve(x, b, c, d);
        EXPECT_TRUE(VecXNear(x, expected, 1e-5 * scale));
        nuVecX y(n);
        f.Q.QR_SolveUnpacked(y, b, f.R);
        EXPECT_TRUE(VecXNear(y, expected, 1e-5 * scale));

        nuMatX inv;
        packed.QR_Inverse(inv, c, d);
        EXPECT_TRUE(MatXNear(inv, *reference.Inverse(), 1e-5 * scale));

        // Q and R stay exact to rounding however ill-conditioned the matrix.
        nuMatX hilbert = Hilbert(n);
        nuVecX hc(n);
        nuVecX hd(n);
        ASSERT_TRUE(hilbert.QR_Factor(hc, hd));
        Factors h;
        hilbert.QR_UnpackFactors(h.Q, h.R, hc, hd);
        EXPECT_TRUE(IsQRFactorization(h, DMat(Hilbert(n)), 1e-5));
    }
}

TEST_F(MatXQRTest, SingularMatricesAreFactoredToTheEnd) {
    // A zero first column: no reflection at step 0, the other columns still reduced.
    const nuMatX a = MakeMatX({{0, 1, 2}, {0, 3, 4}, {0, 5, 7}});
    nuMatX packed = a;
    nuVecX c(3);
    nuVecX d(3);
    EXPECT_FALSE(packed.QR_Factor(c, d));
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_NE(c[1], 0.0f);
    Factors f;
    packed.QR_UnpackFactors(f.Q, f.R, c, d);
    EXPECT_TRUE(IsQRFactorization(f, DMat(a), 1e-5));

    // A zero last diagonal element is singular too.
    packed = MakeMatX({{1, 2}, {0, 0}});
    EXPECT_FALSE(packed.QR_Factor(c, d));
}

TEST_F(MatXQRTest, GivensRotationKeepsTheProduct) {
    const Factors start = FactorAndUnpack(RandomMatX(4, 4, 320));
    const DMat product = DMat(start.Q) * DMat(start.R);

    struct Case {
        float a;
        float b;
    };
    for (const Case& c : std::vector<Case>{{0, -2}, {0, 3}, {3, -4}, {-1, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b);
        Factors f = start;
        f.Q.QR_ApplyGivens(f.R, 1, c.a, c.b);
        EXPECT_TRUE(MatXNear(f.Q * f.R, product, 1e-5));
        EXPECT_TRUE(MatXNear(f.Q.Transpose() * f.Q, DMat::Identity(4), 1e-5));
    }

    // a = 0, b < 0 is the rotation c = 0, s = −1: row i becomes row i + 1, row i + 1
    // becomes −row i.
    Factors f = start;
    f.Q.QR_ApplyGivens(f.R, 1, 0.0f, -2.0f);
    for (int k = 1; k < 4; k++) {
        EXPECT_EQ(f.R[1][k], start.R[2][k]);
        EXPECT_EQ(f.R[2][k], -start.R[1][k]);
    }
}

TEST_F(MatXQRTest, UpdatesGiveTheFactorsOfTheChangedMatrix) {
    const int n = 6;
    const nuMatX a = RandomRegular(n, 330);
    const DMat reference(a);
    const Factors start = FactorAndUnpack(a);
    const nuVecX v = RandomVecX(n + 1, 331);
    nuVecX w = RandomVecX(n + 1, 332);

    for (const float alpha : {1.0f, -2.0f, 0.0f}) {
        Factors f = start;
        ASSERT_TRUE(f.Q.QR_UpdateRankOne(f.R, v, w, alpha));
        EXPECT_TRUE(IsQRFactorization(f, RankOne(reference, v, w, alpha), 1e-4)) << alpha;
    }

    // With Qᵀ·v = (z0, 0, …) no rotation is needed to gather z: Q stays as it is and
    // the rank-one term only enters row 0 of R.
    Factors f;
    f.Q.Identity(3, 3);
    f.R = MakeMatX({{2, 1, 1}, {0, 3, 1}, {0, 0, 4}});
    ASSERT_TRUE(f.Q.QR_UpdateRankOne(f.R, MakeVecX({2, 0, 0}), MakeVecX({1, 2, 3}), 0.5f));
    EXPECT_TRUE(SameElements(f.Q, MakeMatX({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})));
    EXPECT_TRUE(SameElements(f.R, MakeMatX({{3, 3, 4}, {0, 3, 1}, {0, 0, 4}})));

    for (int r = 0; r < n; r++) {
        f = start;
        ASSERT_TRUE(f.Q.QR_UpdateRowColumn(f.R, v, w, r));
        EXPECT_TRUE(IsQRFactorization(f, RowColumn(reference, v, w, r), 1e-4)) << r;
    }

    // The new last column is v when w[n] is zero.
    w[n] = 0.0f;
    f = start;
    ASSERT_TRUE(f.Q.QR_UpdateIncrement(f.R, v, w));
    EXPECT_EQ(f.Q.GetNumRows(), n + 1);
    EXPECT_EQ(f.R.GetNumRows(), n + 1);
    EXPECT_TRUE(IsQRFactorization(f, Increment(reference, v, w), 1e-4));

    for (int r = 0; r < n; r++) {
        f = start;
        ASSERT_TRUE(
            f.Q.QR_UpdateDecrement(f.R, MakeVecX(Column(reference, r)), MakeVecX(Row(reference, r)), r));
        EXPECT_EQ(f.Q.GetNumRows(), n - 1);
        EXPECT_TRUE(IsQRFactorization(f, WithoutRowAndColumn(reference, r), 1e-4)) << r;
    }
}
