// The dense-matrix kernels: products, the LDLᵀ factorization and the triangular solves,
// with the precision each of them promises.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "../math/MathTestUtil.h"
#include "SIMDTestUtil.h"
#include "corelib/math/MatX.h"
#include "corelib/math/VecX.h"

namespace {

class SIMDMatrixTest : public ::testing::Test {
protected:
    // The matrices' own copies and assignments go through the current processor.
    SIMDScope current;
    SIMDProcessors processors;
};

// A symmetric positive definite n×n matrix: B·Bᵀ + n·I.
nuMatX MakeSymmetric(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> b(static_cast<size_t>(n * n));
    for (float& f : b) {
        f = value(engine);
    }
    nuMatX m;
    m.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double sum = i == j ? n : 0.0;
            for (int k = 0; k < n; k++) {
                sum += static_cast<double>(b[i * n + k]) * b[j * n + k];
            }
            m[i][j] = static_cast<float>(sum);
        }
    }
    return m;
}

// (L·D·Lᵀ)[i][j] in double from a factored matrix.
double Reconstruct(const nuMatX& f, int n, int i, int j) {
    double sum = 0.0;
    for (int k = 0; k < n; k++) {
        const double lik = k == i ? 1.0 : (k < i ? f[i][k] : 0.0);
        const double ljk = k == j ? 1.0 : (k < j ? f[j][k] : 0.0);
        sum += lik * f[k][k] * ljk;
    }
    return sum;
}

std::vector<float> RandomFloats(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<float> out(static_cast<size_t>(n));
    for (float& f : out) {
        f = value(engine);
    }
    return out;
}

} // namespace

TEST_F(SIMDMatrixTest, MatrixVectorProductsSumInSinglePrecisionThenApplyTheOldValue) {
    for (nuSIMDProcessor* p : processors.All()) {
        nuMatX row;
        row.SetSize(1, 2);
        row[0][0] = row[0][1] = 4.0f;
        nuVecX ones;
        ones.SetSize(2);
        ones[0] = ones[1] = 1.0f;
        nuVecX dst;
        dst.SetSize(1);
        // The row sum 8 is added once, not term by term (1e8 + 4 + 4 would stay 1e8).
        dst[0] = 1e8f;
        p->MatX_MultiplyAddVecX(dst, row, ones);
        EXPECT_EQ(dst[0], 1e8f + 8.0f);
        dst[0] = 1e8f;
        p->MatX_MultiplySubVecX(dst, row, ones);
        EXPECT_EQ(dst[0], 1e8f - 8.0f);

        nuMatX column;
        column.SetSize(2, 1);
        column[0][0] = column[1][0] = 4.0f;
        dst[0] = 1e8f;
        p->MatX_TransposeMulAddVecX(dst, column, ones);
        EXPECT_EQ(dst[0], 1e8f + 8.0f);
        dst[0] = 1e8f;
        p->MatX_TransposeMulSubVecX(dst, column, ones);
        EXPECT_EQ(dst[0], 1e8f - 8.0f);
        p->MatX_TransposeMulVecX(dst, column, ones);
        EXPECT_EQ(dst[0], 8.0f);
    }
}

TEST_F(SIMDMatrixTest, ProductsOverEveryShapeMatchAReference) {
    // Shapes around the unrolled sizes: inner dimensions 1 to 8, results of 1 to 7 columns.
    for (nuSIMDProcessor* p : processors.All()) {
        for (int inner = 1; inner <= 8; inner++) {
            for (int k = 1; k <= 7; k += 2) {
                for (int l = 1; l <= 7; l++) {
                    nuMatX m1, m2, product, transposed;
                    m1.FillRandom(k, inner, 3 * inner + k, -5.0f, 5.0f);
                    m2.FillRandom(inner, l, 7 * l + inner, -5.0f, 5.0f);
                    nuMatX m1t;
                    m1t = m1.Transpose();
                    product.SetSize(k, l);
                    transposed.SetSize(k, l);
                    p->MatX_MultiplyMatX(product, m1, m2);
                    p->MatX_TransMultiplyMatX(transposed, m1t, m2);
                    for (int i = 0; i < k; i++) {
                        for (int j = 0; j < l; j++) {
                            float single = m1[i][0] * m2[0][j];
                            double accumulated = single;
                            for (int n = 1; n < inner; n++) {
                                single += m1[i][n] * m2[n][j];
                                accumulated += static_cast<double>(m1[i][n] * m2[n][j]);
                            }
                            const float expected = inner <= 6 ? single : static_cast<float>(accumulated);
                            EXPECT_EQ(product[i][j], expected)
                                << k << "x" << inner << " by " << inner << "x" << l;
                            EXPECT_EQ(transposed[i][j], expected) << "transposed " << k << "x" << l;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SIMDMatrixTest, ProductsWithNoResultRowsWriteNothing) {
    for (nuSIMDProcessor* p : processors.All()) {
        alignas(16) float guard[4];
        nuMatX empty(0, 3, nullptr);
        nuMatX m2;
        m2.FillRandom(3, 2, 1, -1.0f, 1.0f);
        nuMatX dst(0, 2, guard);
        nuVecX vec;
        vec.FillRandom(3, 2, -1.0f, 1.0f);
        nuVecX out(0, guard);
        // Filled after the views are made: they clear their storage's padding.
        for (float& g : guard) {
            g = 7.0f;
        }
        p->MatX_MultiplyMatX(dst, empty, m2);
        p->MatX_MultiplyVecX(out, empty, vec);
        p->MatX_MultiplyAddVecX(out, empty, vec);
        nuMatX noColumns(3, 0, nullptr);
        p->MatX_TransposeMulVecX(out, noColumns, vec);
        p->MatX_TransposeMulSubVecX(out, noColumns, vec);
        for (float g : guard) {
            EXPECT_EQ(g, 7.0f);
        }
    }
}

TEST_F(SIMDMatrixTest, LDLTFactorsSymmetricMatricesOfEverySize) {
    for (nuSIMDProcessor* p : processors.All()) {
        for (int n = 1; n <= 13; n++) {
            const nuMatX original = MakeSymmetric(n, static_cast<unsigned>(n));
            nuMatX factored = original;
            // The strictly upper part is neither read nor written.
            for (int i = 0; i < n; i++) {
                for (int j = i + 1; j < n; j++) {
                    factored[i][j] = std::numeric_limits<float>::quiet_NaN();
                }
            }
            nuVecX invDiagonal;
            invDiagonal.SetSize(n);
            ASSERT_TRUE(p->MatX_LDLTFactor(factored, invDiagonal, n)) << "n " << n;
            for (int i = 0; i < n; i++) {
                // The inverse comes from the unrounded pivot, so it may differ in the last bit.
                EXPECT_FLOAT_EQ(invDiagonal[i], 1.0f / factored[i][i]);
                for (int j = 0; j <= i; j++) {
                    EXPECT_NEAR(Reconstruct(factored, n, i, j), original[i][j], 1e-4 * n) << "n " << n;
                }
                for (int j = i + 1; j < n; j++) {
                    EXPECT_TRUE(std::isnan(factored[i][j]));
                }
            }

            // The solves with the factor: L·y = b, then Lᵀ·x = y / D, in place and apart.
            const std::vector<float> b = RandomFloats(n, 40u + static_cast<unsigned>(n));
            std::vector<float> y(static_cast<size_t>(n)), inPlace = b;
            p->MatX_LowerTriangularSolve(factored, y.data(), b.data(), n, 0);
            p->MatX_LowerTriangularSolve(factored, inPlace.data(), inPlace.data(), n, 0);
            EXPECT_EQ(y, inPlace);
            for (int i = 0; i < n; i++) {
                y[static_cast<size_t>(i)] *= invDiagonal[i];
            }
            std::vector<float> x(static_cast<size_t>(n));
            inPlace = y;
            p->MatX_LowerTriangularSolveT(factored, x.data(), y.data(), n);
            p->MatX_LowerTriangularSolveT(factored, inPlace.data(), inPlace.data(), n);
            EXPECT_EQ(x, inPlace);
            for (int i = 0; i < n; i++) {
                double ax = 0.0;
                for (int j = 0; j < n; j++) {
                    ax += static_cast<double>(i >= j ? original[i][j] : original[j][i]) *
                          x[static_cast<size_t>(j)];
                }
                EXPECT_NEAR(ax, b[static_cast<size_t>(i)], 1e-3) << "n " << n << " row " << i;
            }
        }
    }
}

TEST_F(SIMDMatrixTest, LDLTStopsOnlyAtAnExactZeroPivot) {
    for (nuSIMDProcessor* p : processors.All()) {
        nuVecX inv;
        inv.SetSize(4);
        nuMatX m;
        m.SetSize(2, 2);
        EXPECT_TRUE(p->MatX_LDLTFactor(m, inv, 0));

        m[0][0] = -4.0f;
        EXPECT_TRUE(p->MatX_LDLTFactor(m, inv, 1));
        EXPECT_EQ(m[0][0], -4.0f);
        EXPECT_EQ(inv[0], -0.25f);

        // A zero first element changes nothing.
        m[0][0] = 0.0f;
        m[1][0] = 3.0f;
        m[1][1] = 5.0f;
        inv[0] = 9.0f;
        EXPECT_FALSE(p->MatX_LDLTFactor(m, inv, 2));
        EXPECT_EQ(m[1][0], 3.0f);
        EXPECT_EQ(inv[0], 9.0f);

        // All ones: the first step completes, the second pivot is 0 and stays as it was.
        m[0][0] = m[0][1] = m[1][0] = m[1][1] = 1.0f;
        EXPECT_FALSE(p->MatX_LDLTFactor(m, inv, 2));
        EXPECT_EQ(m[1][0], 1.0f);
        EXPECT_EQ(inv[0], 1.0f);
        EXPECT_EQ(m[1][1], 1.0f);

        // A tiny pivot is a pivot.
        m[0][0] = 1e-30f;
        EXPECT_TRUE(p->MatX_LDLTFactor(m, inv, 1));
        EXPECT_NEAR(inv[0], 1e30f, 1e24f);
    }
}

TEST_F(SIMDMatrixTest, LDLTFactorsALeadingBlockOfALargerMatrix) {
    for (nuSIMDProcessor* p : processors.All()) {
        const nuMatX small = MakeSymmetric(5, 9);
        nuMatX big;
        big.Zero(7, 9);
        for (int i = 0; i < 7; i++) {
            for (int j = 0; j < 9; j++) {
                big[i][j] = (i < 5 && j < 5) ? small[i][j] : 42.0f;
            }
        }
        nuMatX alone = small;
        nuVecX inv1, inv2;
        inv1.SetSize(5);
        inv2.SetSize(5);
        ASSERT_TRUE(p->MatX_LDLTFactor(big, inv1, 5));
        ASSERT_TRUE(p->MatX_LDLTFactor(alone, inv2, 5));
        for (int i = 0; i < 7; i++) {
            for (int j = 0; j < 9; j++) {
                EXPECT_EQ(big[i][j], (i < 5 && j < 5) ? alone[i][j] : 42.0f) << i << ", " << j;
            }
        }
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(inv1[i], inv2[i]);
        }
    }
}

TEST_F(SIMDMatrixTest, SolvesIgnoreTheDiagonalAndHonourSkip) {
    for (nuSIMDProcessor* p : processors.All()) {
        for (int n : {1, 3, 7, 8, 9, 12, 13}) {
            nuMatX lower;
            lower.FillRandom(n, n, n, -0.5f, 0.5f);
            nuMatX zeroDiagonal = lower;
            for (int i = 0; i < n; i++) {
                zeroDiagonal[i][i] = 0.0f;
                lower[i][i] = 1e20f;
            }
            const std::vector<float> b = RandomFloats(n, 7u);
            std::vector<float> x1(static_cast<size_t>(n)), x2(static_cast<size_t>(n));
            p->MatX_LowerTriangularSolve(lower, x1.data(), b.data(), n, 0);
            p->MatX_LowerTriangularSolve(zeroDiagonal, x2.data(), b.data(), n, 0);
            EXPECT_EQ(x1, x2);
            EXPECT_EQ(x1[0], b[0]);
            p->MatX_LowerTriangularSolveT(lower, x1.data(), b.data(), n);
            p->MatX_LowerTriangularSolveT(zeroDiagonal, x2.data(), b.data(), n);
            EXPECT_EQ(x1, x2);
            EXPECT_EQ(x1[static_cast<size_t>(n - 1)], b[static_cast<size_t>(n - 1)]);

            // With skip, the first rows are taken as solved and never written.
            for (int skip : {0, 2, 5, n}) {
                if (skip > n) {
                    continue;
                }
                std::vector<float> full(static_cast<size_t>(n)), partial(static_cast<size_t>(n), 0.0f);
                p->MatX_LowerTriangularSolve(lower, full.data(), b.data(), n, 0);
                for (int i = 0; i < skip; i++) {
                    partial[static_cast<size_t>(i)] = full[static_cast<size_t>(i)];
                }
                p->MatX_LowerTriangularSolve(lower, partial.data(), b.data(), n, skip);
                EXPECT_EQ(partial, full) << "n " << n << " skip " << skip;
            }
        }
    }
}

TEST_F(SIMDMatrixTest, LongForwardRowsSumInDouble) {
    // Row 4 of an 8-row solve: 1e8 + 1 − 1e8 is 1 in double but 0 in single precision;
    // rows below 4 (and every row of a shorter system) keep the single-precision chain.
    for (nuSIMDProcessor* p : processors.All()) {
        for (int n : {7, 8}) {
            nuMatX lower;
            lower.Zero(n, n);
            lower[4][0] = -1e8f;
            lower[4][1] = -1.0f;
            lower[4][2] = 1e8f;
            lower[3][0] = -1e8f;
            lower[3][1] = -1.0f;
            lower[3][2] = 1e8f;
            std::vector<float> b(static_cast<size_t>(n), 0.0f);
            b[0] = b[1] = b[2] = 1.0f;
            std::vector<float> x(static_cast<size_t>(n));
            p->MatX_LowerTriangularSolve(lower, x.data(), b.data(), n, 0);
            EXPECT_EQ(x[3], 0.0f) << "n " << n;
            EXPECT_EQ(x[4], n >= 8 ? 1.0f : 0.0f) << "n " << n;
        }
    }
}

TEST_F(SIMDMatrixTest, LDLTSumsFromTheFifthRowOnInDouble) {
    // Rows 0 to 3 are the identity, so row 4 and 5 keep their values as L entries and the
    // products of step 4 are 1e8, 1, -1e8 and 0: their sum is 1 in double, 0 in single.
    for (nuSIMDProcessor* p : processors.All()) {
        nuMatX m;
        m.Zero(6, 6);
        for (int i = 0; i < 4; i++) {
            m[i][i] = 1.0f;
        }
        const float row4[] = {1e4f, 1.0f, 1e4f, 0.0f};
        const float row5[] = {1e4f, 1.0f, -1e4f, 0.0f};
        for (int k = 0; k < 4; k++) {
            m[4][k] = row4[k];
            m[5][k] = row5[k];
        }
        m[4][4] = 3e8f;
        m[5][5] = 1e9f;
        nuVecX inv;
        inv.SetSize(6);
        ASSERT_TRUE(p->MatX_LDLTFactor(m, inv, 6));
        // Pivot 3e8 − 200000001 = 99999999 in double, 1e8 as a float.
        EXPECT_EQ(m[4][4], 1e8f);
        EXPECT_EQ(m[5][4], static_cast<float>(-1.0 / 99999999.0));
    }
}
