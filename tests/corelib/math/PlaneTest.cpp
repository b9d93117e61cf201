// Plane fitting, the line where two planes meet, and the axial classification.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "MathTestUtil.h"
#include "corelib/math/Plane.h"

namespace {

::testing::AssertionResult PlaneNear(const nuPlane& actual, const nuPlane& expected, float tolerance) {
    if (actual.Compare(expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.a << ", " << actual.b << ", " << actual.c << ", " << actual.d << "), expected ("
           << expected.a << ", " << expected.b << ", " << expected.c << ", " << expected.d << ")";
}

} // namespace

TEST(PlaneTest, OneOrTwoPointsGiveHorizontalConstructions) {
    nuPlane plane;
    const nuVec3 one[1] = {nuVec3(4.0f, 5.0f, 6.0f)};
    ASSERT_TRUE(plane.FromPoints(one, 1));
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, 1.0f, -6.0f), 0.0f));

    // The segment and the horizontal perpendicular to it lie in the plane.
    const nuVec3 flat[2] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f)};
    ASSERT_TRUE(plane.FromPoints(flat, 2));
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.0f));

    const nuVec3 sloped[2] = {nuVec3(1.0f, 1.0f, 1.0f), nuVec3(2.0f, 1.0f, 2.0f)};
    ASSERT_TRUE(plane.FromPoints(sloped, 2));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(PlaneNear(plane, nuPlane(-h, 0.0f, h, 0.0f), 1e-6f));
    EXPECT_NEAR(plane.Distance(sloped[1]), 0.0f, 1e-6f);
    EXPECT_NEAR(plane.Distance(nuVec3(1.0f, 7.0f, 1.0f)), 0.0f, 1e-6f);

    // Coincident points, or a vertical segment, snap to straight down.
    const nuVec3 same[2] = {nuVec3(3.0f, 2.0f, 7.0f), nuVec3(3.0f, 2.0f, 7.0f)};
    ASSERT_TRUE(plane.FromPoints(same, 2));
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, -1.0f, 7.0f), 0.0f));
    const nuVec3 vertical[2] = {nuVec3(3.0f, 2.0f, 7.0f), nuVec3(3.0f, 2.0f, 9.0f)};
    ASSERT_TRUE(plane.FromPoints(vertical, 2));
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, -1.0f, 7.0f), 0.0f));
}

TEST(PlaneTest, ThreeOrMorePointsFitZOverXAndY) {
    nuPlane plane;
    const nuVec3 level[3] = {nuVec3(0.0f, 0.0f, 1.0f), nuVec3(1.0f, 0.0f, 1.0f), nuVec3(0.0f, 1.0f, 1.0f)};
    ASSERT_TRUE(plane.FromPoints(level, 3));
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, 1.0f, -1.0f), 1e-6f));
    EXPECT_EQ(plane.Type(), PLANETYPE_Z);

    const nuVec3 slope[3] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 1.0f), nuVec3(0.0f, 1.0f, 0.0f)};
    ASSERT_TRUE(plane.FromPoints(slope, 3));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(PlaneNear(plane, nuPlane(-h, 0.0f, h, 0.0f), 1e-6f));

    // Least squares over points of z = 0.5x − 0.25y + 2 with noise that has no slope of
    // its own: the slopes come out exactly and the residuals cancel.
    const nuVec3 noisy[5] = {nuVec3(0.0f, 0.0f, 2.1f), nuVec3(4.0f, 0.0f, 3.9f), nuVec3(0.0f, 4.0f, 0.9f),
                             nuVec3(4.0f, 4.0f, 3.1f), nuVec3(2.0f, 2.0f, 2.8f)};
    ASSERT_TRUE(plane.FromPoints(noisy, 5));
    EXPECT_NEAR(-plane.a / plane.c, 0.5f, 1e-5f);
    EXPECT_NEAR(-plane.b / plane.c, -0.25f, 1e-5f);
    EXPECT_NEAR(plane.Normal().Length(), 1.0f, 1e-6f);
    EXPECT_GT(plane.c, 0.0f);
    float sum = 0.0f;
    for (const nuVec3& p : noisy) {
        sum += plane.Distance(p);
    }
    EXPECT_NEAR(sum, 0.0f, 1e-5f);
}

TEST(PlaneTest, SingularFitsLeaveThePlaneAlone) {
    const nuPlane marker(1.0f, 2.0f, 3.0f, 4.0f);
    nuPlane plane = marker;
    // Four points on the vertical plane x = 0: z is no function of x and y.
    const nuVec3 wall[4] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(0.0f, 1.0f, 0.0f), nuVec3(0.0f, 0.0f, 1.0f),
                            nuVec3(0.0f, 1.0f, 1.0f)};
    EXPECT_FALSE(plane.FromPoints(wall, 4));
    EXPECT_TRUE(PlaneNear(plane, marker, 0.0f));
    // Three points over one spot.
    const nuVec3 stack[3] = {nuVec3(1.0f, 1.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), nuVec3(1.0f, 1.0f, 2.0f)};
    EXPECT_FALSE(plane.FromPoints(stack, 3));
    EXPECT_FALSE(plane.FromPoints(nullptr, 0));
    EXPECT_FALSE(plane.FromPoints(wall, -2));
    EXPECT_TRUE(PlaneNear(plane, marker, 0.0f));
}

TEST(PlaneTest, TwoPlanesMeetInALine) {
    const nuPlane floor(0.0f, 0.0f, 1.0f, 0.0f);
    const nuPlane wall(1.0f, 0.0f, 0.0f, 0.0f);
    nuVec3 start, dir;
    ASSERT_TRUE(floor.PlaneIntersection(wall, start, dir));
    EXPECT_TRUE(Vec3Near(dir, nuVec3(0.0f, 1.0f, 0.0f), 0.0f));
    EXPECT_TRUE(Vec3Near(start, nuVec3(0.0f, 0.0f, 0.0f), 0.0f));

    // z = 2 and x = 3: the line (3, t, 2); start is its point nearest the origin.
    ASSERT_TRUE(
        nuPlane(0.0f, 0.0f, 1.0f, -2.0f).PlaneIntersection(nuPlane(1.0f, 0.0f, 0.0f, -3.0f), start, dir));
    EXPECT_TRUE(Vec3Near(start, nuVec3(3.0f, 0.0f, 2.0f), 1e-6f));

    // Oblique planes: start lies on both.
    const nuPlane p1(0.6f, 0.0f, 0.8f, -5.0f);
    const nuPlane p2(0.0f, 0.8f, -0.6f, 1.0f);
    ASSERT_TRUE(p1.PlaneIntersection(p2, start, dir));
    EXPECT_NEAR(p1.Distance(start), 0.0f, 1e-5f);
    EXPECT_NEAR(p2.Distance(start), 0.0f, 1e-5f);
    EXPECT_NEAR(dir * p1.Normal(), 0.0f, 1e-6f);
    EXPECT_NEAR(dir * p2.Normal(), 0.0f, 1e-6f);

    // Parallel planes have no line; the outputs stay as they were.
    const nuVec3 marker(9.0f, 9.0f, 9.0f);
    start = dir = marker;
    EXPECT_FALSE(floor.PlaneIntersection(nuPlane(0.0f, 0.0f, -1.0f, 5.0f), start, dir));
    EXPECT_TRUE(Vec3Near(start, marker, 0.0f));
    EXPECT_TRUE(Vec3Near(dir, marker, 0.0f));
}

TEST(PlaneTest, TypeNamesTheAxesTheNormalTouches) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct {
        nuVec3 normal;
        int type;
    } cases[] = {
        {nuVec3(1.0f, 0.0f, 0.0f), PLANETYPE_X},        {nuVec3(0.0f, 0.5f, 0.0f), PLANETYPE_Y},
        {nuVec3(0.0f, 0.0f, 1.0f), PLANETYPE_Z},        {nuVec3(-1.0f, 0.0f, 0.0f), PLANETYPE_NEGX},
        {nuVec3(0.0f, -1.0f, 0.0f), PLANETYPE_NEGY},    {nuVec3(0.0f, 0.0f, -1.0f), PLANETYPE_NEGZ},
        {nuVec3(0.0f, 0.0f, 0.0f), PLANETYPE_NEGZ},     {nuVec3(0.0f, 0.6f, 0.8f), PLANETYPE_ZEROX},
        {nuVec3(0.6f, 0.0f, -0.8f), PLANETYPE_ZEROY},   {nuVec3(0.6f, 0.8f, 0.0f), PLANETYPE_ZEROZ},
        {nuVec3(0.5f, 0.5f, 0.7f), PLANETYPE_NONAXIAL}, {nuVec3(0.0f, nan, 0.5f), PLANETYPE_ZEROX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuPlane(c.normal, 3.0f).Type(), c.type)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }
    EXPECT_EQ(PLANETYPE_X, 0);
    EXPECT_EQ(PLANETYPE_NONAXIAL, 9);
}

TEST(PlaneTest, NormalizeSnapsAndText) {
    nuPlane plane(0.0f, 3.0f, 4.0f, 10.0f);
    EXPECT_EQ(plane.Normalize(), 5.0f);
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.6f, 0.8f, 10.0f), 1e-7f));
    plane = nuPlane(0.0f, 0.0f, -7.0f, 1.0f);
    plane.Normalize();
    EXPECT_TRUE(PlaneNear(plane, nuPlane(0.0f, 0.0f, -1.0f, 1.0f), 0.0f));

    EXPECT_EQ(plane.GetDimension(), 4);
    EXPECT_EQ(std::string(nuPlane(0.5f, -1.0f, 0.0f, 12.25f).ToString(2)), "0.5 -1 0 12.25");
}
