// The portable kernels the LCP solvers run on: element-wise multiply, multiply-add with
// a constant, the scalar dot product, and the L·D·Lᵀ factorization with its two
// triangular solves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "../math/MatXTestUtil.h"
#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD_Generic.h"

namespace {

class SIMDSolverKernelsTest : public ::testing::Test {
protected:
    nuSIMD_Generic simd;
    SIMDScope current;
};

} // namespace

TEST_F(SIMDSolverKernelsTest, ElementWiseKernelsIgnoreEmptyCounts) {
    float dst[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    const float src[4] = {5.0f, 6.0f, 7.0f, 8.0f};
    simd.Mul(dst, src, src, 0);
    simd.MulAdd(dst, 2.0f, src, -1);
    EXPECT_EQ(dst[0], 1.0f);

    simd.Mul(dst, dst, src, 3);
    EXPECT_EQ(dst[0], 5.0f);
    EXPECT_EQ(dst[2], 21.0f);
    EXPECT_EQ(dst[3], 4.0f);
    simd.MulAdd(dst, -1.0f, src, 4);
    EXPECT_EQ(dst[1], 6.0f);
    EXPECT_EQ(dst[3], -4.0f);
}

TEST_F(SIMDSolverKernelsTest, MulAddWithConstantRoundsOnce) {
    // (1 + 2⁻¹²)² − 1 = 2⁻¹¹ + 2⁻²⁴, exact in float; the product rounded first would lose
    // the last term.
    const float c = 1.0f + std::ldexp(1.0f, -12);
    float dst = -1.0f;
    simd.MulAdd(&dst, c, &c, 1);
    EXPECT_EQ(dst, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
}

TEST_F(SIMDSolverKernelsTest, DotSumsShortRunsInSingleAndLongOnesInDouble) {
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const struct {
        std::vector<float> values;
        float expected;
    } cases[] = {
        {{}, 0.0f},
        {{3.0f}, 3.0f},
        {{2.0f, -0.5f}, 1.5f},
        // Three terms in single precision: the 1 is lost.
        {{1e8f, 1.0f, -1e8f}, 0.0f},
        // Four and more in double: ((p3 + p2) + p1) + p0 keeps it.
        {{1e8f, 1.0f, -1e8f, 0.0f}, 1.0f},
        {{1e8f, 1.0f, -1e8f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        float dot = -123.0f;
        simd.Dot(dot, c.values.data(), ones, static_cast<int>(c.values.size()));
        EXPECT_EQ(dot, c.expected) << "count " << c.values.size();
    }

    // Long runs agree with a double reference.
    const nuVecX a = RandomVecX(53, 1u);
    const nuVecX b = RandomVecX(53, 2u);
    for (int count = 4; count <= 53; count++) {
        double reference = 0.0;
        for (int i = 0; i < count; i++) {
            reference += static_cast<double>(a[i] * b[i]);
        }
        float dot;
        simd.Dot(dot, a.ToFloatPtr(), b.ToFloatPtr(), count);
        EXPECT_NEAR(dot, reference, 1e-5) << "count " << count;
    }
}

TEST_F(SIMDSolverKernelsTest, LDLTFactorEdgeCases) {
    // n = 0: true, nothing written.
    nuMatX m = MakeMatX({{5}});
    nuVecX inv;
    inv.SetSize(1);
    inv[0] = 7.0f;
    EXPECT_TRUE(simd.MatX_LDLTFactor(m, inv, 0));
    EXPECT_EQ(m[0][0], 5.0f);
    EXPECT_EQ(inv[0], 7.0f);

    // n = 1: the pivot stays, its reciprocal goes out.
    EXPECT_TRUE(simd.MatX_LDLTFactor(m, inv, 1));
    EXPECT_EQ(m[0][0], 5.0f);
    EXPECT_EQ(inv[0], 0.2f);

    // A zero first pivot: false, nothing changed.
    m = MakeMatX({{0, 1}, {1, 2}});
    inv.SetSize(2);
    inv[0] = inv[1] = 7.0f;
    EXPECT_FALSE(simd.MatX_LDLTFactor(m, inv, 2));
    EXPECT_TRUE(m.Compare(MakeMatX({{0, 1}, {1, 2}}), 0.0f));
    EXPECT_EQ(inv[0], 7.0f);

    // Singular in the second step: the first column is done, the second pivot untouched.
    m = MakeMatX({{1, 1}, {1, 1}});
    EXPECT_FALSE(simd.MatX_LDLTFactor(m, inv, 2));
    EXPECT_EQ(m[1][0], 1.0f);
    EXPECT_EQ(inv[0], 1.0f);
    EXPECT_EQ(m[1][1], 1.0f);
    EXPECT_EQ(inv[1], 7.0f);

    // Only exact zero fails.
    m = MakeMatX({{1e-30f}});
    EXPECT_TRUE(simd.MatX_LDLTFactor(m, inv, 1));
    EXPECT_NEAR(inv[0], 1e30f, 1e24f);
}

TEST_F(SIMDSolverKernelsTest, LDLTFactorReadsOnlyTheLowerTriangleOfItsBlock) {
    for (int n = 1; n <= 12; n++) {
        const nuMatX A = RandomSPD(n, 40u + n);
        // The block inside a wider matrix whose upper triangle and extra column hold junk.
        nuMatX m;
        m.SetSize(n, n + 1);
        for (int i = 0; i < n; i++) {
            for (int j = 0; j <= n; j++) {
                m[i][j] = j <= i ? A[i][j] : 1000.0f + j;
            }
        }
        nuVecX inv;
        inv.SetSize(n);
        ASSERT_TRUE(simd.MatX_LDLTFactor(m, inv, n));

        // L·D·Lᵀ gives A back; the junk is where it was.
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(inv[i] * m[i][i], 1.0f, 1e-6f);
            for (int j = 0; j <= i; j++) {
                double sum = 0.0;
                for (int k = 0; k <= j; k++) {
                    const double lik = k == i ? 1.0 : m[i][k];
                    const double ljk = k == j ? 1.0 : m[j][k];
                    sum += lik * m[k][k] * ljk;
                }
                EXPECT_NEAR(sum, A[i][j], 1e-4 * (1.0 + std::fabs(A[i][j]))) << n << ": " << i << ", " << j;
            }
            for (int j = i + 1; j <= n; j++) {
                EXPECT_EQ(m[i][j], 1000.0f + j);
            }
        }
    }
}

TEST_F(SIMDSolverKernelsTest, TriangularSolvesInvertTheFactors) {
    for (int n = 1; n <= 13; n++) {
        const nuMatX A = RandomSPD(n, 70u + n);
        nuMatX L(A);
        nuVecX inv;
        inv.SetSize(n);
        ASSERT_TRUE(simd.MatX_LDLTFactor(L, inv, n));
        const nuVecX b = RandomVecX(n, 90u + n);

        // A·x = b through L, D⁻¹ and Lᵀ.
        std::vector<float> y(n);
        std::vector<float> x(n);
        simd.MatX_LowerTriangularSolve(L, y.data(), b.ToFloatPtr(), n, 0);
        simd.Mul(y.data(), y.data(), inv.ToFloatPtr(), n);
        simd.MatX_LowerTriangularSolveT(L, x.data(), y.data(), n);
        for (int i = 0; i < n; i++) {
            double sum = 0.0;
            for (int j = 0; j < n; j++) {
                sum += static_cast<double>(A[i][j]) * x[j];
            }
            EXPECT_NEAR(sum, b[i], 1e-3) << n << ": row " << i;
        }

        // In place gives the same bits.
        std::vector<float> inPlace(b.ToFloatPtr(), b.ToFloatPtr() + n);
        simd.MatX_LowerTriangularSolve(L, inPlace.data(), inPlace.data(), n, 0);
        std::vector<float> forward(n);
        simd.MatX_LowerTriangularSolve(L, forward.data(), b.ToFloatPtr(), n, 0);
        EXPECT_EQ(inPlace, forward);
        std::vector<float> backward(n);
        simd.MatX_LowerTriangularSolveT(L, backward.data(), forward.data(), n);
        simd.MatX_LowerTriangularSolveT(L, inPlace.data(), inPlace.data(), n);
        EXPECT_EQ(inPlace, backward);

        // With skip, the leading entries are taken as solved and left alone.
        for (int skip = 0; skip <= n; skip++) {
            std::vector<float> partial(forward.begin(), forward.begin() + skip);
            partial.resize(n, -7.0f);
            simd.MatX_LowerTriangularSolve(L, partial.data(), b.ToFloatPtr(), n, skip);
            EXPECT_EQ(partial, forward) << n << " skip " << skip;
        }
    }
}

TEST_F(SIMDSolverKernelsTest, TriangularSolvesIgnoreTheDiagonal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const nuMatX L = MakeMatX({{nan, 9}, {2, 0}});
    float x[2] = {-1.0f, -1.0f};
    const float b[2] = {3.0f, 4.0f};
    simd.MatX_LowerTriangularSolve(L, x, b, 1, 0);
    EXPECT_EQ(x[0], 3.0f);
    EXPECT_EQ(x[1], -1.0f);
    simd.MatX_LowerTriangularSolve(L, x, b, 2, 0);
    EXPECT_EQ(x[1], -2.0f);
    simd.MatX_LowerTriangularSolve(L, x, b, 2, 2);
    EXPECT_EQ(x[1], -2.0f);

    simd.MatX_LowerTriangularSolveT(L, x, b, 1);
    EXPECT_EQ(x[0], 3.0f);
    simd.MatX_LowerTriangularSolveT(L, x, b, 2);
    EXPECT_EQ(x[1], 4.0f);
    EXPECT_EQ(x[0], -5.0f);
}
