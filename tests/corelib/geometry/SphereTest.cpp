// Bounding spheres: fitting to points and the plane, segment and ray tests.

#include <gtest/gtest.h>

#include <cmath>

#include "GeometryTestUtil.h"
#include "corelib/geometry/Sphere.h"

namespace {

const nuSphere unitSphere(nuVec3(0.0f, 0.0f, 0.0f), 1.0f);

} // namespace

TEST(SphereTest, FromPointsReachesTheFarthestPoint) {
    SIMDScope simd;
    nuSphere s;
    const nuVec3 single(3.0f, -2.0f, 1.0f);
    s.FromPoints(&single, 1);
    EXPECT_EQ(s.center, single);
    EXPECT_EQ(s.radius, 0.0f);

    // Centred in the bounds of the points, not at their mean.
    const nuVec3 points[] = {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {2, -1, 0}, {1, 0.5f, 0}, {3.8f, 0.9f, 0}};
    s.FromPoints(points, 6);
    EXPECT_EQ(s.center, nuVec3(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(1.8f * 1.8f + 0.9f * 0.9f));
    for (const nuVec3& p : points) {
        EXPECT_TRUE(s.ContainsPoint(p)) << Text(p);
    }

    s.FromPoints(nullptr, 0);
    EXPECT_EQ(s.center, vec3_zero);
    EXPECT_EQ(s.radius, 0.0f);
}

TEST(SphereTest, PlaneSideAndDistance) {
    struct planeCase_t {
        float x;
        float epsilon;
        int side;
        float distance;
    };
    const planeCase_t cases[] = {
        {-1.0f, 0.0f, SIDE_CROSS, 0.0f}, // the center exactly a radius in front
        {-1.0f, 0.1f, SIDE_CROSS, 0.0f}, {-1.2f, 0.1f, SIDE_FRONT, 0.2f}, {-1.05f, 0.1f, SIDE_CROSS, 0.05f},
        {0.5f, 0.1f, SIDE_CROSS, 0.0f},  {1.0f, 0.0f, SIDE_CROSS, 0.0f},  {3.0f, 0.1f, SIDE_BACK, -2.0f},
    };
    for (const auto& c : cases) {
        const nuPlane plane(1.0f, 0.0f, 0.0f, -c.x);
        EXPECT_EQ(unitSphere.PlaneSide(plane, c.epsilon), c.side)
            << "x = " << c.x << " epsilon " << c.epsilon;
        EXPECT_NEAR(unitSphere.PlaneDistance(plane), c.distance, 1e-6f) << "x = " << c.x;
    }
}

TEST(SphereTest, SegmentsMustComeStrictlyCloser) {
    struct lineCase_t {
        nuVec3 start, end;
        bool hits;
    };
    const lineCase_t cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true},         {{-5, 1, 0}, {5, 1, 0}, false},  // tangent
        {{-5, 0.99f, 0}, {5, 0.99f, 0}, true}, {{2, 0, 0}, {1, 0, 0}, false},   // ending on the surface
        {{2, 0, 0}, {0.99f, 0, 0}, true},      {{0, 0, 0}, {0.1f, 0, 0}, true}, // inside
        {{0.5f, 0, 0}, {0.5f, 0, 0}, true},                                     // a point inside
        {{3, 3, 0}, {3, 3, 0}, false},         {{5, 0, 0}, {10, 0, 0}, false},  // beyond the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitSphere.LineIntersection(c.start, c.end), c.hits)
            << Text(c.start) << " - " << Text(c.end);
        EXPECT_EQ(unitSphere.LineIntersection(c.end, c.start), c.hits)
            << Text(c.end) << " - " << Text(c.start);
    }
}

TEST(SphereTest, RayScalesAreExitThenEntry) {
    float scale1 = 0.0f;
    float scale2 = 0.0f;
    ASSERT_TRUE(
        unitSphere.RayIntersection(nuVec3(-5.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, 6.0f);
    EXPECT_FLOAT_EQ(scale2, 4.0f);

    // Twice the direction, half the scales.
    ASSERT_TRUE(
        unitSphere.RayIntersection(nuVec3(-5.0f, 0.0f, 0.0f), nuVec3(2.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, 3.0f);
    EXPECT_FLOAT_EQ(scale2, 2.0f);

    // From inside: the exit ahead, the entry behind.
    ASSERT_TRUE(
        unitSphere.RayIntersection(nuVec3(0.5f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, 0.5f);
    EXPECT_FLOAT_EQ(scale2, -1.5f);

    // A tangent line touches once.
    ASSERT_TRUE(
        unitSphere.RayIntersection(nuVec3(-5.0f, 1.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, 5.0f);
    EXPECT_FLOAT_EQ(scale2, 5.0f);

    // A miss and a zero direction leave the scales alone.
    scale1 = scale2 = 7.0f;
    EXPECT_FALSE(
        unitSphere.RayIntersection(nuVec3(-5.0f, 1.5f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_FALSE(
        unitSphere.RayIntersection(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(0.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_EQ(scale1, 7.0f);
    EXPECT_EQ(scale2, 7.0f);
}

TEST(SphereTest, ContainmentAndProjection) {
    const nuSphere s(nuVec3(1.0f, 2.0f, 3.0f), 2.0f);
    EXPECT_TRUE(s.ContainsPoint(nuVec3(3.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(s.ContainsPoint(nuVec3(3.01f, 2.0f, 3.0f)));
    float min;
    float max;
    // The direction is not normalised.
    s.AxisProjection(nuVec3(0.0f, 2.0f, 0.0f), min, max);
    EXPECT_EQ(min, 2.0f);
    EXPECT_EQ(max, 6.0f);
}
