// The portable storage and dense-matrix kernels of the SIMD processor.

#include <gtest/gtest.h>

#include <cmath>

#include "../math/MathTestUtil.h"
#include "corelib/math/MatX.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"
#include "corelib/simd/SIMD_Generic.h"

namespace {

class SIMDGenericTest : public ::testing::Test {
protected:
    nuSIMD_Generic simd;
};

} // namespace

TEST_F(SIMDGenericTest, StorageKernelsIgnoreEmptyCounts) {
    float values[4] = {1.0f, -2.0f, 0.0f, 4.0f};
    simd.VecX_Zero(values, 0);
    simd.VecX_Zero(values, -3);
    simd.VecX_Negate(values, 0);
    simd.VecX_MulAssign(values, 2.0f, -1);
    EXPECT_EQ(values[0], 1.0f);

    simd.VecX_Negate(values, 3);
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_TRUE(std::signbit(values[2]));
    EXPECT_EQ(values[3], 4.0f);

    float copy[4] = {};
    simd.VecX_Copy(copy, values, 2);
    EXPECT_EQ(copy[1], 2.0f);
    EXPECT_EQ(copy[2], 0.0f);
    simd.VecX_Sub(copy, values, copy, 4);
    EXPECT_EQ(copy[3], 4.0f);
    simd.VecX_MulAssign(copy, 0.5f, 4);
    EXPECT_EQ(copy[3], 2.0f);
    simd.VecX_Zero(copy, 4);
    EXPECT_EQ(copy[3], 0.0f);
}

TEST_F(SIMDGenericTest, MatrixProductsAccumulateInDoubleBeyondSixTerms) {
    SIMDScope current;
    const struct {
        int inner;
        float expected;
    } cases[] = {{6, 0.0f}, {7, 1.0f}};
    for (const auto& c : cases) {
        nuMatX row;
        row.Zero(1, c.inner);
        row[0][0] = 1e8f;
        row[0][1] = 1.0f;
        row[0][2] = -1e8f;
        nuMatX ones;
        ones.SetSize(c.inner, 1);
        nuVecX onesVec;
        onesVec.SetSize(c.inner);
        for (int i = 0; i < c.inner; i++) {
            ones[i][0] = 1.0f;
            onesVec[i] = 1.0f;
        }
        nuMatX product;
        product.SetSize(1, 1);
        simd.MatX_MultiplyMatX(product, row, ones);
        EXPECT_EQ(product[0][0], c.expected) << "inner " << c.inner;

        // The transposed product follows the same rule.
        nuMatX column;
        column.SetSize(c.inner, 1);
        for (int i = 0; i < c.inner; i++) {
            column[i][0] = row[0][i];
        }
        simd.MatX_TransMultiplyMatX(product, column, ones);
        EXPECT_EQ(product[0][0], c.expected) << "inner " << c.inner;

        // Matrix-vector products always sum in single precision.
        nuVecX result;
        result.SetSize(1);
        simd.MatX_MultiplyVecX(result, row, onesVec);
        EXPECT_EQ(result[0], 0.0f) << "inner " << c.inner;
        simd.MatX_TransposeMulVecX(result, column, onesVec);
        EXPECT_EQ(result[0], 0.0f) << "inner " << c.inner;
    }
}

TEST_F(SIMDGenericTest, ProductsWriteExactlyTheirResults) {
    SIMDScope current;
    const struct {
        int k;
        int l;
    } shapes[] = {{4, 2}, {5, 3}, {4, 5}};
    for (const auto& s : shapes) {
        nuMatX m1;
        m1.FillRandom(s.k, 6, 1, -1.0f, 1.0f);
        nuMatX m2;
        m2.FillRandom(6, s.l, 2, -1.0f, 1.0f);
        // A destination with room to spare: floats past k·l stay as they were.
        alignas(16) float buffer[40];
        for (float& f : buffer) {
            f = 123.0f;
        }
        nuMatX dst(s.k, s.l, buffer);
        const int count = s.k * s.l;
        for (int i = count; i < 40; i++) {
            buffer[i] = 123.0f;
        }
        simd.MatX_MultiplyMatX(dst, m1, m2);
        for (int i = 0; i < s.k; i++) {
            for (int j = 0; j < s.l; j++) {
                float sum = m1[i][0] * m2[0][j];
                for (int n = 1; n < 6; n++) {
                    sum += m1[i][n] * m2[n][j];
                }
                EXPECT_EQ(dst[i][j], sum);
            }
        }
        for (int i = count; i < 40; i++) {
            EXPECT_EQ(buffer[i], 123.0f) << s.k << "x" << s.l << " float " << i;
        }
    }
}

TEST_F(SIMDGenericTest, MinMaxOfPointsStartsCleared) {
    nuVec3 min(5.0f, 5.0f, 5.0f);
    nuVec3 max(5.0f, 5.0f, 5.0f);
    simd.MinMax(min, max, static_cast<const nuVec3*>(nullptr), 0);
    EXPECT_EQ(min, nuVec3(1e30f, 1e30f, 1e30f));
    EXPECT_EQ(max, nuVec3(-1e30f, -1e30f, -1e30f));

    const nuVec3 points[] = {{1.0f, -2.0f, 3.0f}, {-4.0f, 5.0f, 0.5f}, {2.0f, 0.0f, -6.0f}};
    simd.MinMax(min, max, points, 3);
    EXPECT_EQ(min, nuVec3(-4.0f, -2.0f, -6.0f));
    EXPECT_EQ(max, nuVec3(2.0f, 5.0f, 3.0f));

    // One point is both corners.
    simd.MinMax(min, max, points + 1, 1);
    EXPECT_EQ(min, points[1]);
    EXPECT_EQ(max, points[1]);
}
