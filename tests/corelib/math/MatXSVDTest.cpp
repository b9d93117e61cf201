// Singular value decomposition of the dynamic matrix: U·diag(w)·Vᵀ rebuilds square, tall,
// singular and zero matrices with orthonormal U and V, the pseudo-inverse and the
// least-squares solver drop the zero singular values, and Hypot avoids overflow.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXSVDTest = MatXFixture;

// U·diag(w)·Vᵀ in double, every singular value kept.
DMat Rebuild(const nuMatX& u, const nuVecX& w, const nuMatX& v) {
    DMat s(w.GetSize(), w.GetSize());
    for (int i = 0; i < w.GetSize(); i++) {
        s(i, i) = w[i];
    }
    return DMat(u) * s * DMat(v).Transpose();
}

nuMatX RankTwo(int rows, int columns, unsigned seed) {
    const DMat a(RandomMatX(rows, 2, seed));
    const DMat b(RandomMatX(2, columns, seed + 1));
    const DMat product = a * b;
    nuMatX m;
    m.SetSize(rows, columns);
    for (int i = 0; i < rows * columns; i++) {
        m.ToFloatPtr()[i] = static_cast<float>(product.a[i]);
    }
    return m;
}

} // namespace

TEST_F(MatXSVDTest, FactorsRebuildTheMatrix) {
    struct Case {
        const char* name;
        nuMatX m;
    };
    const std::vector<Case> cases = {
        {"1x1", MakeMatX({{-5}})},
        {"diagonal with a negative value", MakeMatX({{-2, 0}, {0, 3}})},
        {"random 6x6", RandomMatX(6, 6, 400)},
        {"random 9x9", RandomMatX(9, 9, 401)},
        {"tall 8x5", RandomMatX(8, 5, 402)},
        {"tall 10x1", RandomMatX(10, 1, 403)},
        {"rank two 7x5", RankTwo(7, 5, 404)},
        // Singular values from about 1.6 down to about 1e-7.
        {"Hilbert 7x7", Hilbert(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int m = c.m.GetNumRows();
        const int n = c.m.GetNumColumns();
        nuMatX u = c.m;
        nuVecX w;
        nuMatX v;
        ASSERT_TRUE(u.SVD_Factor(w, v));
        ASSERT_EQ(w.GetSize(), n);
        ASSERT_EQ(v.GetNumRows(), n);
        ASSERT_EQ(u.GetNumRows(), m);
        for (int i = 0; i < n; i++) {
            EXPECT_GE(w[i], 0.0f) << i;
        }
        EXPECT_TRUE(MatXNear(c.m, Rebuild(u, w, v), 1e-5));
        EXPECT_TRUE(MatXNear(u.Transpose() * u, DMat::Identity(n), 1e-5));
        EXPECT_TRUE(MatXNear(v.Transpose() * v, DMat::Identity(n), 1e-5));

        nuMatX product;
        u.SVD_MultiplyFactors(product, w, v);
        EXPECT_TRUE(MatXNear(product, c.m, 1e-5));
    }
}

TEST_F(MatXSVDTest, DiagonalValuesComeOutNonNegative) {
    nuMatX u = MakeMatX({{-2, 0}, {0, 3}});
    nuVecX w;
    nuMatX v;
    ASSERT_TRUE(u.SVD_Factor(w, v));
    std::vector<float> values = {w[0], w[1]};
    std::sort(values.begin(), values.end());
    EXPECT_FLOAT_EQ(values[0], 2.0f);
    EXPECT_FLOAT_EQ(values[1], 3.0f);
}

TEST_F(MatXSVDTest, TheZeroMatrixAndTooFewRows) {
    nuMatX u;
    u.Zero(4, 3);
    nuVecX w;
    nuMatX v;
    ASSERT_TRUE(u.SVD_Factor(w, v));
    EXPECT_TRUE(VecXNear(w, {0, 0, 0}, 0.0));
    EXPECT_TRUE(MatXNear(v, DMat::Identity(3), 0.0));
    DMat leading(4, 3);
    for (int i = 0; i < 3; i++) {
        leading(i, i) = 1.0;
    }
    EXPECT_TRUE(MatXNear(u, leading, 0.0));

    // Fewer rows than columns: nothing is touched.
    const nuMatX wide = MakeMatX({{1, 2, 3}, {4, 5, 6}});
    nuMatX m = wide;
    nuVecX untouchedW = MakeVecX({7, 8});
    nuMatX untouchedV = MakeMatX({{9}});
    EXPECT_FALSE(m.SVD_Factor(untouchedW, untouchedV));
    EXPECT_TRUE(SameElements(m, wide));
    EXPECT_TRUE(VecXNear(untouchedW, {7, 8}, 0.0));
    EXPECT_TRUE(SameElements(untouchedV, MakeMatX({{9}})));
}

TEST_F(MatXSVDTest, InverseAndSolve) {
    // A regular matrix: the inverse.
    const nuMatX a = RandomRegular(6, 410);
    nuMatX u = a;
    nuVecX w;
    nuMatX v;
    ASSERT_TRUE(u.SVD_Factor(w, v));
    nuMatX inv;
    u.SVD_Inverse(inv, w, v);
    EXPECT_TRUE(MatXNear(inv, *DMat(a).Inverse(), 1e-5));

    // A singular and a tall rank-deficient matrix: the pseudo-inverse X, with
    // A·X·A = A and X·A·X = X, the zero singular values contributing nothing.
    for (const nuMatX& singular : {RankTwo(4, 4, 420), RankTwo(6, 4, 430)}) {
        SCOPED_TRACE(testing::Message() << singular.GetNumRows() << "x" << singular.GetNumColumns());
        const DMat reference(singular);
        u = singular;
        ASSERT_TRUE(u.SVD_Factor(w, v));
        u.SVD_Inverse(inv, w, v);
        ASSERT_EQ(inv.GetNumRows(), singular.GetNumColumns());
        ASSERT_EQ(inv.GetNumColumns(), singular.GetNumRows());
        const DMat x(inv);
        EXPECT_TRUE(MatXNear(singular, reference * x * reference, 1e-4));
        EXPECT_TRUE(MatXNear(inv, x * reference * x, 1e-4 * std::max(1.0, x.MaxAbs())));

        // The solver gives the same least-squares solution as the pseudo-inverse.
        const nuVecX b = RandomVecX(singular.GetNumRows(), 440);
        nuVecX solution(singular.GetNumColumns());
        u.SVD_Solve(solution, b, w, v);
        std::vector<double> expected(singular.GetNumColumns(), 0.0);
        for (int i = 0; i < x.rows; i++) {
            for (int j = 0; j < x.columns; j++) {
                expected[i] += x(i, j) * b[j];
            }
        }
        EXPECT_TRUE(VecXNear(solution, expected, 1e-4 * std::max(1.0, x.MaxAbs())));
    }

    // An overdetermined regular system: least squares through the normal equations.
    const nuMatX tall = RandomMatX(8, 3, 450);
    const DMat t(tall);
    const nuVecX b = RandomVecX(8, 451);
    u = tall;
    ASSERT_TRUE(u.SVD_Factor(w, v));
    nuVecX x(3);
    u.SVD_Solve(x, b, w, v);
    const DMat normal = *(t.Transpose() * t).Inverse() * t.Transpose();
    std::vector<double> expected(3, 0.0);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 8; j++) {
            expected[i] += normal(i, j) * b[j];
        }
    }
    EXPECT_TRUE(VecXNear(x, expected, 1e-5));
}

TEST_F(MatXSVDTest, Hypot) {
    EXPECT_EQ(nuMatX::Hypot(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(nuMatX::Hypot(3.0f, 4.0f), 5.0f);
    EXPECT_EQ(nuMatX::Hypot(-4.0f, 3.0f), 5.0f);
    EXPECT_FLOAT_EQ(nuMatX::Hypot(1e30f, 1e30f), 1.41421356e30f);
    EXPECT_FLOAT_EQ(nuMatX::Hypot(1e-30f, 1e-30f), 1.41421356e-30f);
}
