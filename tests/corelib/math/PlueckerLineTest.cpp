// Plücker lines: from rays and planes, back to points, and distances between lines.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "MathTestUtil.h"
#include "corelib/math/Plane.h"
#include "corelib/math/PlueckerLine.h"

namespace {

nuPlueckerLine Ray(const nuVec3& start, const nuVec3& dir) {
    nuPlueckerLine line;
    line.FromRay(start, dir);
    return line;
}

} // namespace

TEST(PlueckerLineTest, PlanesMeetInALineThatReadsBack) {
    nuPlueckerLine line;
    // z = 1 and y = 2.
    ASSERT_TRUE(line.FromPlanes(nuPlane(0.0f, 0.0f, 1.0f, -1.0f), nuPlane(0.0f, 1.0f, 0.0f, -2.0f)));
    EXPECT_EQ(line, nuPlueckerLine(-2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f));
    nuVec3 start, end;
    ASSERT_TRUE(line.ToLine(start, end));
    EXPECT_TRUE(Vec3Near(start, nuVec3(0.0f, 2.0f, 1.0f), 0.0f));
    EXPECT_TRUE(Vec3Near(end, nuVec3(1.0f, 2.0f, 1.0f), 0.0f));
    // The same line built from a point and the direction.
    EXPECT_EQ(Ray(nuVec3(5.0f, 2.0f, 1.0f), nuVec3(1.0f, 0.0f, 0.0f)), line);

    // Parallel planes: false, and the coordinates are written all the same.
    line = nuPlueckerLine(9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(line.FromPlanes(nuPlane(0.0f, 0.0f, 1.0f, -1.0f), nuPlane(0.0f, 0.0f, 1.0f, -3.0f)));
    EXPECT_EQ(line[2], 0.0f);
    EXPECT_EQ(line[4], 0.0f);
    EXPECT_EQ(line[5], 0.0f);
}

TEST(PlueckerLineTest, ToLineGivesThePointNearestTheOrigin) {
    const nuPlueckerLine line = Ray(nuVec3(3.0f, 4.0f, 10.0f), nuVec3(0.0f, 0.0f, -2.0f));
    nuVec3 start, end;
    ASSERT_TRUE(line.ToLine(start, end));
    EXPECT_TRUE(Vec3Near(start, nuVec3(3.0f, 4.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(Vec3Near(end - start, nuVec3(0.0f, 0.0f, -2.0f), 1e-6f));
    EXPECT_TRUE(Vec3Near(line.Direction(), nuVec3(0.0f, 0.0f, -2.0f), 0.0f));

    // Any multiple is the same line.
    nuPlueckerLine scaled;
    for (int i = 0; i < 6; i++) {
        scaled[i] = line[i] * -3.0f;
    }
    ASSERT_TRUE(scaled.ToLine(start, end));
    EXPECT_TRUE(Vec3Near(start, nuVec3(3.0f, 4.0f, 0.0f), 1e-6f));

    // A zero direction: false, outputs untouched.
    const nuVec3 marker(7.0f, 7.0f, 7.0f);
    start = end = marker;
    EXPECT_FALSE(nuPlueckerLine(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f).ToLine(start, end));
    EXPECT_TRUE(Vec3Near(start, marker, 0.0f));
    EXPECT_TRUE(Vec3Near(end, marker, 0.0f));
}

TEST(PlueckerLineTest, DistanceBetweenLines) {
    const nuPlueckerLine xAxis = Ray(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f));
    struct {
        nuVec3 start;
        nuVec3 dir;
        float distanceSqr;
    } cases[] = {
        {nuVec3(0.0f, 0.0f, 3.0f), nuVec3(0.0f, 1.0f, 0.0f), 9.0f},   // skew
        {nuVec3(5.0f, -2.0f, 3.0f), nuVec3(0.0f, 4.0f, 0.0f), 9.0f},  // skew, longer direction
        {nuVec3(2.0f, 0.0f, 0.0f), nuVec3(0.0f, 1.0f, 1.0f), 0.0f},   // crossing
        {nuVec3(0.0f, 4.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), 16.0f},  // parallel
        {nuVec3(7.0f, 3.0f, 4.0f), nuVec3(-2.0f, 0.0f, 0.0f), 25.0f}, // parallel, opposite
        {nuVec3(1.0f, 0.0f, 0.0f), nuVec3(3.0f, 0.0f, 0.0f), 0.0f},   // the same line
    };
    for (const auto& c : cases) {
        const nuPlueckerLine other = Ray(c.start, c.dir);
        EXPECT_NEAR(xAxis.DistanceSqr(other), c.distanceSqr, 1e-5f) << c.distanceSqr;
        EXPECT_NEAR(other.DistanceSqr(xAxis), c.distanceSqr, 1e-5f) << c.distanceSqr;
    }

    // Degenerate lines have no distance.
    const nuPlueckerLine zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(xAxis.DistanceSqr(zero), -1.0f);
    EXPECT_EQ(zero.DistanceSqr(xAxis), -1.0f);
    // Parallel, with directions too short to rebuild a point from.
    const nuPlueckerLine tiny1 = Ray(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1e-4f, 0.0f, 0.0f));
    const nuPlueckerLine tiny2 = Ray(nuVec3(0.0f, 1.0f, 0.0f), nuVec3(1e-4f, 0.0f, 0.0f));
    EXPECT_EQ(tiny1.DistanceSqr(tiny2), -1.0f);
}

TEST(PlueckerLineTest, SixFloatsCompareInOrder) {
    const nuPlueckerLine a(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f);
    EXPECT_EQ(a.GetDimension(), 6);
    EXPECT_EQ(a.ToFloatPtr()[5], 6.0f);
    EXPECT_TRUE(a == nuPlueckerLine(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(a != nuPlueckerLine(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const nuPlueckerLine withNaN(nan, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(a.Compare(nuPlueckerLine(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.01f), 0.02f));
    EXPECT_EQ(std::string(a.ToString(1)), "1 2 3 4 5 6");
    EXPECT_EQ(std::string(nuPlueckerLine(-2.0f, -1.0f, -1.0f, 0.0f, 0.5f, 0.25f).ToString(2)),
              "-2 -1 -1 0 0.5 0.25");
}
