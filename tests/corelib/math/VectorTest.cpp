// Fixed-size vectors, the vector-matrix products of the row-vector convention, and the
// plane value type.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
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

TEST(VectorTest, AxisMatrixOfAVerticalDirectionUsesTheXAxis) {
    const nuMat3 up = nuVec3(0.0f, 0.0f, 1.0f).ToMat3();
    EXPECT_EQ(up[0], nuVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(up[1], nuVec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(up[2], nuVec3(0.0f, 1.0f, 0.0f));
    // Row 2 keeps the length of the direction; row 1 is scaled by 1 / sqrt(x² + y²).
    const nuMat3 m = nuVec3(3.0f, 4.0f, 0.0f).ToMat3();
    EXPECT_EQ(m[1], nuVec3(-4.0f * (1.0f / 5.0f), 3.0f * (1.0f / 5.0f), 0.0f));
    EXPECT_NEAR(m[2].Length(), 5.0f, 1e-5f);
}

TEST(VectorTest, DirectionsToAngles) {
    const struct {
        nuVec3 direction;
        nuAngles degrees;
        nuAngles radians;
    } cases[] = {
        {nuVec3(0.0f, 0.0f, 1.0f), nuAngles(-90.0f, 0.0f, 0.0f), nuAngles(-1.5707964f, 0.0f, 0.0f)},
        {nuVec3(0.0f, 0.0f, -1.0f), nuAngles(-270.0f, 0.0f, 0.0f), nuAngles(-4.712389f, 0.0f, 0.0f)},
        {nuVec3(0.0f, 0.0f, 0.0f), nuAngles(-270.0f, 0.0f, 0.0f), nuAngles(-4.712389f, 0.0f, 0.0f)},
        {nuVec3(1.0f, 0.0f, 0.0f), nuAngles(0.0f, 0.0f, 0.0f), nuAngles(0.0f, 0.0f, 0.0f)},
        {nuVec3(0.0f, -1.0f, 0.0f), nuAngles(0.0f, 270.0f, 0.0f), nuAngles(0.0f, 4.712389f, 0.0f)},
        // Down at 45 degrees: the pitch wraps to 315 before it is negated.
        {nuVec3(1.0f, 0.0f, -1.0f), nuAngles(-315.0f, 0.0f, 0.0f), nuAngles(-5.497787f, 0.0f, 0.0f)},
        {nuVec3(-1.0f, 1.0f, 0.0f), nuAngles(0.0f, 135.0f, 0.0f), nuAngles(0.0f, 2.3561945f, 0.0f)},
    };
    for (const auto& c : cases) {
        const nuAngles a = c.direction.ToAngles();
        const nuAngles r = c.direction.ToRadianAngles();
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(a[i], c.degrees[i], 1e-4f) << c.direction.ToString() << " component " << i;
            EXPECT_NEAR(r[i], c.radians[i], 1e-6f) << c.direction.ToString() << " component " << i;
        }
        EXPECT_EQ(c.direction.ToPitch(), -a.pitch);
        EXPECT_EQ(c.direction.ToYaw(), a.yaw);
    }
    // The conversion factor is the float 57.295776.
    EXPECT_EQ(nuMath::RAD2DEG, 57.295776f);
}

TEST(VectorTest, LerpAndSlerpReturnTheEndsExactly) {
    const nuVec3 a(1.0f, 2.0f, 3.0f);
    const nuVec3 b(-0.1f, 0.7f, 1e-3f);
    const float ends[][2] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const auto& e : ends) {
        nuVec3 lerp(9.0f, 9.0f, 9.0f), slerp(9.0f, 9.0f, 9.0f);
        lerp.Lerp(a, b, e[0]);
        slerp.Slerp(a, b, e[0]);
        const nuVec3& expected = e[1] == 0.0f ? a : b;
        EXPECT_EQ(std::memcmp(&lerp, &expected, sizeof(nuVec3)), 0) << "l " << e[0];
        EXPECT_EQ(std::memcmp(&slerp, &expected, sizeof(nuVec3)), 0) << "l " << e[0];
    }
    nuVec3 mid;
    mid.Lerp(a, b, 0.25f);
    EXPECT_EQ(mid, nuVec3((b.x - a.x) * 0.25f + a.x, (b.y - a.y) * 0.25f + a.y, (b.z - a.z) * 0.25f + a.z));

    // Equal vectors take the linear weights.
    const nuVec3 x(1.0f, 0.0f, 0.0f);
    mid.Slerp(x, x, 0.5f);
    EXPECT_EQ(mid, x);
    // A quarter turn: halfway is at 45 degrees and still of unit length.
    mid.Slerp(x, nuVec3(0.0f, 1.0f, 0.0f), 0.5f);
    EXPECT_TRUE(Vec3Near(mid, nuVec3(std::sqrt(0.5f), std::sqrt(0.5f), 0.0f), 1e-6f));
}

TEST(VectorTest, ProjectOntoSphereLiftsZ) {
    nuVec3 v(0.0f, 0.0f, 0.0f);
    v.ProjectOntoSphere(1.0f);
    EXPECT_EQ(v, nuVec3(0.0f, 0.0f, 1.0f));
    v.Set(2.0f, 0.0f, 0.0f);
    v.ProjectOntoSphere(1.0f);
    EXPECT_FLOAT_EQ(v.z, 1.0f / (2.0f * std::sqrt(2.0f)));
    EXPECT_EQ(v.x, 2.0f);
    // Inside: the full length, z included, goes into the square root.
    v.Set(0.3f, 0.0f, 0.4f);
    v.ProjectOntoSphere(2.0f);
    EXPECT_FLOAT_EQ(v.z, std::sqrt(4.0f - 0.5f));
}

TEST(VectorTest, TextFormsTrimTrailingZeros) {
    EXPECT_STREQ(nuVec3(1.0f, 0.5f, 2.25f).ToString(2), "1 0.5 2.25");
    EXPECT_STREQ(nuVec3(1.0f, 0.5f, 2.25f).ToString(0), "1 0 2");
    EXPECT_STREQ(nuVec2(-3.0f, 0.125f).ToString(3), "-3 0.125");
    EXPECT_STREQ(nuVec4(1.0f, 2.0f, 3.5f, -0.25f).ToString(1), "1 2 3.5 -0.2");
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
