// Fixed-size vectors, the vector-matrix products of the row-vector convention, and the
// plane value type.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

TEST(VectorTest, CrossProductFollowsTheRightHandRule) {
    const nuVec3 x(1.0f, 0.0f, 0.0f);
    const nuVec3 y(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(x.Cross(y), nuVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(y.Cross(x), nuVec3(0.0f, 0.0f, -1.0f));
    const nuVec3 a(1.0f, 2.0f, 3.0f);
    const nuVec3 b(-4.0f, 5.0f, 0.5f);
    EXPECT_EQ(a.Cross(b),
              nuVec3(2.0f * 0.5f - 3.0f * 5.0f, 3.0f * -4.0f - 1.0f * 0.5f, 1.0f * 5.0f - 2.0f * -4.0f));
    EXPECT_FLOAT_EQ(a.Cross(b) * a, 0.0f);
}

TEST(VectorTest, NormalizeScalesToUnitLengthAndLeavesZeroAlone) {
    nuVec3 v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_TRUE(Vec3Near(v, nuVec3(0.6f, 0.0f, 0.8f), 1e-7f));

    nuVec3 zero(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(zero.Normalize(), 0.0f);
    EXPECT_EQ(zero, vec3_zero);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(VectorTest, FixDegenerateNormalSnapsOnExactValuesOnly) {
    const struct {
        nuVec3 in;
        nuVec3 out;
        bool changed;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, true},  // a zero vector points down
        {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}, true},   // two zeros: the third takes its sign
        {{0.0f, -0.2f, 0.0f}, {0.0f, -1.0f, 0.0f}, true}, //
        {{3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, true},   //
        {{1.0f, 0.3f, 0.2f}, {1.0f, 0.0f, 0.0f}, true},   // an exact unit component wins
        {{0.3f, -1.0f, 0.2f}, {0.0f, -1.0f, 0.0f}, true}, //
        {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, false},  // already an axis
        {{0.6f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.0f}, false},  // one zero is not degenerate
        {{0.0f, 0.0f, 1e-30f}, {0.0f, 0.0f, 1.0f}, true},
    };
    for (const auto& c : cases) {
        nuVec3 v = c.in;
        EXPECT_EQ(v.FixDegenerateNormal(), c.changed) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST(VectorTest, DirectionToAxisMatrixBuildsAnOrthonormalFrame) {
    nuVec3 dir(1.0f, 2.0f, 2.0f);
    dir.Normalize();
    const nuMat3 m = dir.ToMat3();
    EXPECT_EQ(m[0], dir);
    EXPECT_FLOAT_EQ(m[1].z, 0.0f);
    EXPECT_NEAR(m[0] * m[1], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1].Length(), 1.0f, 1e-6f);
    EXPECT_TRUE(Vec3Near(m[2], m[0].Cross(m[1]), 0.0f));

    // Straight up there is no horizontal perpendicular: row 1 is the x axis.
    const nuMat3 up = nuVec3(0.0f, 0.0f, 1.0f).ToMat3();
    EXPECT_EQ(up[1], nuVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(up[2], nuVec3(0.0f, 1.0f, 0.0f));
}

TEST(VectorTest, RowVectorTimesMatrixCombinesTheRows) {
    const nuMat3 m(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    const nuVec3 v(1.0f, 10.0f, 100.0f);
    // (v · M)[j] = Σ_i v[i]·m[i][j]
    EXPECT_EQ(v * m, nuVec3(741.0f, 852.0f, 963.0f));
    // M·v: the dot products with the rows, the product with the transpose.
    EXPECT_EQ(m * v, nuVec3(321.0f, 654.0f, 987.0f));
    EXPECT_EQ(m * v, v * m.Transpose());
    nuVec3 w = v;
    w *= m;
    EXPECT_EQ(w, v * m);
}

TEST(VectorTest, PositionOfAFiveComponentVectorIsAVec3View) {
    nuVec5 v(1.0f, 2.0f, 3.0f, 0.25f, 0.75f);
    EXPECT_EQ(v.ToVec3(), nuVec3(1.0f, 2.0f, 3.0f));
    v.ToVec3() += nuVec3(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(v, nuVec5(2.0f, 3.0f, 4.0f, 0.25f, 0.75f));
}

TEST(VectorTest, SwapVectorsExchangesComponents) {
    nuVec3 a(1.0f, 2.0f, 3.0f);
    nuVec3 b(4.0f, 5.0f, 6.0f);
    SwapVectors(a, b);
    EXPECT_EQ(a, nuVec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(b, nuVec3(1.0f, 2.0f, 3.0f));
}

TEST(PlaneTest, DistanceIsNormalDotPointPlusD) {
    // The plane z = 2 with its normal up.
    nuPlane plane(0.0f, 0.0f, 1.0f, 0.0f);
    plane.FitThroughPoint(nuVec3(5.0f, -3.0f, 2.0f));
    EXPECT_EQ(plane.d, -2.0f);
    EXPECT_EQ(plane.Dist(), 2.0f);
    EXPECT_EQ(plane.Distance(nuVec3(0.0f, 0.0f, 5.0f)), 3.0f);
    EXPECT_EQ(plane.Distance(nuVec3(9.0f, 9.0f, 0.0f)), -2.0f);
    EXPECT_EQ(plane.Side(nuVec3(0.0f, 0.0f, 2.05f), 0.1f), SIDE_ON);
    EXPECT_EQ(plane.Side(nuVec3(0.0f, 0.0f, 2.5f), 0.1f), SIDE_FRONT);
    EXPECT_EQ(plane.Side(nuVec3(0.0f, 0.0f, 1.5f), 0.1f), SIDE_BACK);
    EXPECT_EQ((-plane).Distance(nuVec3(0.0f, 0.0f, 5.0f)), -3.0f);
    EXPECT_EQ(nuPlane(nuVec3(0.0f, 0.0f, 1.0f), 2.0f), plane);
}
