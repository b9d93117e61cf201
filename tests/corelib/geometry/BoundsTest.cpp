// Axis-aligned bounds: growing, the plane, segment and ray tests, and the bounds of
// translated and rotated points and bounds.

#include <gtest/gtest.h>

#include <cmath>

#include "GeometryTestUtil.h"
#include "corelib/geometry/Bounds.h"
#include "corelib/math/Rotation.h"

namespace {

const nuBounds unitBounds(nuVec3(-1.0f, -1.0f, -1.0f), nuVec3(1.0f, 1.0f, 1.0f));
const nuVec3 zAxis(0.0f, 0.0f, 1.0f);

// Points along the arc a rotation sweeps, ends included.
std::vector<nuVec3> ArcSamples(const nuVec3& point, const nuRotation& rotation, int count) {
    std::vector<nuVec3> samples;
    for (int i = 0; i <= count; i++) {
        const nuRotation part(rotation.GetOrigin(), rotation.GetVec(), rotation.GetAngle() * i / count);
        samples.push_back(part.RotatePoint(point));
    }
    return samples;
}

::testing::AssertionResult HoldsAll(const nuBounds& bounds, const std::vector<nuVec3>& points,
                                    float tolerance) {
    for (const nuVec3& p : points) {
        for (int k = 0; k < 3; k++) {
            if (p[k] < bounds[0][k] - tolerance || p[k] > bounds[1][k] + tolerance) {
                return ::testing::AssertionFailure()
                       << Text(p) << " outside " << Text(bounds[0]) << " - " << Text(bounds[1]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(BoundsTest, ClearedBoundsBecomeTheFirstPoint) {
    SIMDScope simd;
    nuBounds b;
    b.Clear();
    EXPECT_TRUE(b.IsCleared());
    EXPECT_EQ(b.GetVolume(), 0.0f);
    EXPECT_TRUE(b.AddPoint(nuVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(b, nuBounds(nuVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(b.IsCleared());
    // A point already inside moves nothing.
    EXPECT_FALSE(b.AddPoint(nuVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(b.AddPoint(nuVec3(0.0f, 2.0f, 3.0f)));
    EXPECT_EQ(b, nuBounds(nuVec3(0.0f, 2.0f, 3.0f), nuVec3(1.0f, 2.0f, 3.0f)));

    nuBounds c;
    c.Clear();
    EXPECT_FALSE(b.AddBounds(c));
    EXPECT_TRUE(c.AddBounds(b));
    EXPECT_EQ(c, b);
    EXPECT_FALSE(c.AddBounds(b));
    EXPECT_TRUE(c.AddBounds(unitBounds));
    EXPECT_EQ(c, nuBounds(nuVec3(-1.0f, -1.0f, -1.0f), nuVec3(1.0f, 2.0f, 3.0f)));

    nuBounds fromNothing(nuVec3(5.0f, 5.0f, 5.0f));
    fromNothing.FromPoints(nullptr, 0);
    EXPECT_EQ(fromNothing[0], nuVec3(1e30f, 1e30f, 1e30f));
    EXPECT_EQ(fromNothing[1], nuVec3(-1e30f, -1e30f, -1e30f));

    const nuVec3 points[] = {{1.0f, -2.0f, 0.0f}, {-3.0f, 4.0f, 0.5f}, {0.0f, 0.0f, -1.0f}};
    nuBounds fromPoints;
    fromPoints.FromPoints(points, 3);
    EXPECT_EQ(fromPoints, nuBounds(nuVec3(-3.0f, -2.0f, -1.0f), nuVec3(1.0f, 4.0f, 0.5f)));
}

TEST(BoundsTest, MeasuresAndCorners) {
    EXPECT_EQ(unitBounds.GetVolume(), 8.0f);
    EXPECT_EQ(nuBounds(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1.0f, 1.0f, 0.0f)).GetVolume(), 0.0f);
    EXPECT_FLOAT_EQ(unitBounds.GetRadius(), std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(unitBounds.GetRadius(nuVec3(1.0f, 1.0f, 1.0f)), std::sqrt(12.0f));
    EXPECT_FLOAT_EQ(unitBounds.ShortestDistance(nuVec3(3.0f, 4.0f, 0.0f)), std::sqrt(13.0f));
    EXPECT_EQ(unitBounds.ShortestDistance(nuVec3(1.0f, -1.0f, 0.5f)), 0.0f);
    EXPECT_EQ(unitBounds.ShortestDistance(nuVec3(0.0f, 0.0f, 0.0f)), 0.0f);

    nuVec3 corners[8];
    unitBounds.ToPoints(corners);
    const nuVec3 expected[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(corners[i], expected[i]) << "corner " << i;
    }

    float min;
    float max;
    unitBounds.AxisProjection(nuVec3(1.0f, 2.0f, -2.0f), min, max);
    EXPECT_EQ(min, -5.0f);
    EXPECT_EQ(max, 5.0f);

    EXPECT_TRUE(unitBounds.ContainsPoint(nuVec3(1.0f, 1.0f, -1.0f)));
    EXPECT_FALSE(unitBounds.ContainsPoint(nuVec3(1.0f, 1.0f, -1.001f)));
    // Bounds touching at a face intersect.
    EXPECT_TRUE(unitBounds.IntersectsBounds(unitBounds + nuVec3(2.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(unitBounds.IntersectsBounds(unitBounds + nuVec3(2.001f, 0.0f, 0.0f)));
}

TEST(BoundsTest, PlaneSideAndDistance) {
    struct planeCase_t {
        float x;  // the plane x = this value, normal +x
        int side; // with epsilon 0.1
        float distance;
    };
    const planeCase_t cases[] = {
        {1.0f, SIDE_CROSS, 0.0f},    // touching
        {1.05f, SIDE_CROSS, -0.05f}, // within epsilon counts as crossing
        {1.2f, SIDE_BACK, -0.2f},    {3.0f, SIDE_BACK, -2.0f},  {0.0f, SIDE_CROSS, 0.0f},
        {-1.05f, SIDE_CROSS, 0.05f}, {-1.2f, SIDE_FRONT, 0.2f},
    };
    for (const auto& c : cases) {
        const nuPlane plane(1.0f, 0.0f, 0.0f, -c.x);
        EXPECT_EQ(unitBounds.PlaneSide(plane, 0.1f), c.side) << "x = " << c.x;
        EXPECT_NEAR(unitBounds.PlaneDistance(plane), c.distance, 1e-6f) << "x = " << c.x;
    }
    // A slanted plane through a corner, seen from the half sizes alone.
    nuVec3 n(1.0f, 1.0f, 1.0f);
    n.Normalize();
    const nuPlane corner(n, n * nuVec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(unitBounds.PlaneSide(corner, 0.0f), SIDE_CROSS);
    EXPECT_NEAR(unitBounds.PlaneDistance(nuPlane(n, n * nuVec3(2.0f, 2.0f, 2.0f))), -std::sqrt(3.0f), 1e-5f);
}

TEST(BoundsTest, SegmentTests) {
    struct lineCase_t {
        nuVec3 start, end;
        bool hits;
    };
    const lineCase_t cases[] = {
        {{-5, 0, 0}, {5, 0, 0}, true},
        {{2, 2, 0}, {3, 3, 0}, false},
        {{-5, 1, 0}, {5, 1, 0}, true}, // along a face
        {{-5, 1, 1}, {5, 1, 1}, true}, // along an edge
        {{-5, 1.01f, 0}, {5, 1.01f, 0}, false},
        {{2, 0, 0}, {1, 0, 0}, true},                   // ending on a face
        {{3, 0, 0}, {1.01f, 0, 0}, false},              // stopping short
        {{0, 0, 0}, {0.5f, 0, 0}, true},                // wholly inside
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true}, // a point inside
        {{1.5f, 0, 0}, {1.5f, 0, 0}, false},
        {{0, 2.5f, 0}, {2.5f, 0, 0}, false}, // passes by the edge
        {{0, 1.9f, 0}, {1.9f, 0, 0}, true},  // cuts the edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unitBounds.LineIntersection(c.start, c.end), c.hits)
            << Text(c.start) << " - " << Text(c.end);
        EXPECT_EQ(unitBounds.LineIntersection(c.end, c.start), c.hits)
            << Text(c.end) << " - " << Text(c.start);
    }
}

TEST(BoundsTest, RayTests) {
    struct rayCase_t {
        nuVec3 start, dir;
        bool hits;
        float scale;
    };
    const rayCase_t cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4.0f},
        {{-5, 3, 0}, {1, 0, 0}, false, 4.0f}, // the scale is written on a miss
        {{0, 0, 0}, {1, 0, 0}, true, 0.0f},   // from inside
        {{1, 1, 1}, {1, 0, 0}, true, 0.0f},   // from a corner
        {{-5, 1, 0}, {1, 0, 0}, true, 4.0f},  // grazing a face
        {{-5, -5, 0}, {1, 1, 0}, true, 4.0f}, // the last slab entered decides
        {{-5, 0, 0}, {2, 0, 0}, true, 2.0f},
        {{-5, 0, 0}, {-1, 0, 0}, true, -4.0f},  // pointing away: the face behind, scale negative
        {{-5, 3, 0}, {-1, 0, 0}, false, -4.0f}, // behind and beside the bounds
        {{0, 5, 0}, {0, 0, 1}, false, 0.0f},    // parallel outside a slab
    };
    for (const auto& c : cases) {
        float scale = 123.0f;
        EXPECT_EQ(unitBounds.RayIntersection(c.start, c.dir, scale), c.hits)
            << Text(c.start) << " " << Text(c.dir);
        EXPECT_FLOAT_EQ(scale, c.scale) << Text(c.start) << " " << Text(c.dir);
    }
}

TEST(BoundsTest, ExitPointsFromTheCenter) {
    const nuBounds b(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(4.0f, 2.0f, 2.0f));
    EXPECT_TRUE(Vec3Near(b.ExitPoint(nuVec3(1.0f, 0.0f, 0.0f)), nuVec3(4.0f, 1.0f, 1.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(b.ExitPoint(nuVec3(0.0f, -1.0f, 0.0f)), nuVec3(2.0f, 0.0f, 1.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(b.ExitVector(nuVec3(0.0f, 0.0f, 1.0f)), nuVec3(0.0f, 0.0f, 1.0f), 1e-5f));
    nuVec3 diagonal(1.0f, 1.0f, 0.0f);
    diagonal.Normalize();
    EXPECT_TRUE(Vec3Near(b.ExitPoint(diagonal), nuVec3(3.0f, 2.0f, 1.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(b.ExitPoint(nuVec3(2.0f, 1.0f, 1.0f), nuVec3(1.0f, 0.0f, 0.0f)),
                         nuVec3(4.0f, 1.0f, 1.0f), 1e-5f));
}

TEST(BoundsTest, TranslatedAndTransformedBounds) {
    nuBounds b;
    b.FromPointTranslation(nuVec3(1.0f, 1.0f, 1.0f), nuVec3(-2.0f, 0.0f, 3.0f));
    EXPECT_EQ(b, nuBounds(nuVec3(-1.0f, 1.0f, 1.0f), nuVec3(1.0f, 1.0f, 4.0f)));

    const nuBounds box(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(2.0f, 1.0f, 1.0f));
    b.FromBoundsTranslation(box, nuVec3(10.0f, 0.0f, 0.0f), mat3_identity, nuVec3(0.0f, -3.0f, 0.0f));
    EXPECT_EQ(b, nuBounds(nuVec3(10.0f, -3.0f, 0.0f), nuVec3(12.0f, 1.0f, 1.0f)));

    // A quarter turn about z (diagonal 0, 0, 1) goes through the transformed bounds: the
    // long side now runs along y.
    const nuMat3 quarter(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    b.FromBoundsTranslation(box, nuVec3(10.0f, 0.0f, 0.0f), quarter, nuVec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(BoundsNear(b, nuBounds(nuVec3(9.0f, 0.0f, 0.0f), nuVec3(10.0f + 1.0f, 2.0f, 1.0f)), 1e-6f));

    // The argument may be the bounds themselves.
    b = box;
    b.FromBoundsTranslation(b, nuVec3(1.0f, 1.0f, 1.0f), mat3_identity, nuVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b, nuBounds(nuVec3(1.0f, 1.0f, 1.0f), nuVec3(3.0f, 2.0f, 2.0f)));

    // Transformed bounds hold every transformed corner and touch the extremes.
    RandomGeometry random(11);
    for (int i = 0; i < 50; i++) {
        const nuBounds src(random.Vec(-3.0f, 0.0f), random.Vec(0.5f, 3.0f));
        const nuVec3 origin = random.Vec(-10.0f, 10.0f);
        const nuMat3 axis = random.Axis();
        nuBounds moved;
        moved.FromTransformedBounds(src, origin, axis);
        nuVec3 corners[8];
        src.ToPoints(corners);
        nuBounds expected;
        expected.Clear();
        for (const nuVec3& c : corners) {
            expected.AddPoint(c * axis + origin);
        }
        EXPECT_TRUE(BoundsNear(moved, expected, 1e-4f)) << "case " << i;
    }
}

TEST(BoundsTest, PointRotationWithinHalfATurn) {
    SIMDScope simd;
    // Turning (√½, √½, 0) a quarter about z moves it through the x maximum to (√½, -√½, 0).
    const float h = 0.70710677f;
    const nuRotation quarter(vec3_zero, zAxis, 90.0f);
    nuBounds b;
    b.FromPointRotation(nuVec3(h, h, 0.0f), quarter);
    EXPECT_TRUE(BoundsNear(b, nuBounds(nuVec3(h, -h, 0.0f), nuVec3(1.0f, h, 0.0f)), 1e-6f));

    // Any turn below half a circle: the bounds hold the whole arc and reach its extremes.
    RandomGeometry random(12);
    for (int i = 0; i < 100; i++) {
        nuVec3 vec = random.Vec(-1.0f, 1.0f);
        vec.Normalize();
        const nuRotation rotation(random.Vec(-5.0f, 5.0f), vec, random.Float(-179.0f, 179.0f));
        const nuVec3 point = random.Vec(-5.0f, 5.0f);
        b.FromPointRotation(point, rotation);
        const std::vector<nuVec3> arc = ArcSamples(point, rotation, 2000);
        ASSERT_TRUE(HoldsAll(b, arc, 1e-4f)) << "case " << i;
        nuBounds sampled;
        sampled.FromPoints(arc.data(), static_cast<int>(arc.size()));
        EXPECT_TRUE(BoundsNear(b, sampled, 2e-3f)) << "case " << i;
    }
}

TEST(BoundsTest, PointRotationOfHalfATurnOrMoreIsACubeAroundTheRotationOrigin) {
    // From half a turn on the bounds are the cube around the circle's sphere, centred on
    // the rotation origin so that they hold the turned point wherever that origin is.
    const float r = std::sqrt(65.0f);
    for (const float angle : {360.0f, 180.0f, -180.0f, 270.0f}) {
        const nuRotation rotation(nuVec3(10.0f, 0.0f, 0.0f), zAxis, angle);
        nuBounds b;
        b.FromPointRotation(nuVec3(3.0f, 4.0f, 0.0f), rotation);
        EXPECT_TRUE(BoundsNear(b, nuBounds(nuVec3(10.0f - r, -r, -r), nuVec3(10.0f + r, r, r)), 1e-5f))
            << angle;
        EXPECT_TRUE(HoldsAll(b, ArcSamples(nuVec3(3.0f, 4.0f, 0.0f), rotation, 500), 1e-4f)) << angle;
    }
    // About the coordinate origin this is the cube of the point's distance.
    nuBounds b;
    b.FromPointRotation(nuVec3(3.0f, 4.0f, 0.0f), nuRotation(vec3_zero, zAxis, 360.0f));
    EXPECT_TRUE(BoundsNear(b, nuBounds(nuVec3(-5.0f, -5.0f, -5.0f), nuVec3(5.0f, 5.0f, 5.0f)), 1e-6f));
}

TEST(BoundsTest, BoundsRotationHoldsTheSweptCorners) {
    SIMDScope simd;
    RandomGeometry random(13);
    for (int i = 0; i < 60; i++) {
        const nuBounds src(random.Vec(-2.0f, 0.0f), random.Vec(0.1f, 2.0f));
        const nuVec3 origin = random.Vec(-5.0f, 5.0f);
        const nuMat3 axis = random.Axis();
        nuVec3 vec = random.Vec(-1.0f, 1.0f);
        vec.Normalize();
        // Below and beyond half a turn, about origins away from the coordinate origin.
        const float angle = i % 2 == 0 ? random.Float(-170.0f, 170.0f) : random.Float(180.0f, 720.0f);
        const nuRotation rotation(random.Vec(-8.0f, 8.0f), vec, angle);

        nuBounds swept;
        swept.FromBoundsRotation(src, origin, axis, rotation);
        nuVec3 corners[8];
        src.ToPoints(corners);
        for (const nuVec3& c : corners) {
            ASSERT_TRUE(HoldsAll(swept, ArcSamples(c * axis + origin, rotation, 300), 1e-3f))
                << "case " << i << " angle " << angle;
        }
    }
}

TEST(BoundsTest, CornerRotationBoundsAreTightBelowHalfATurn) {
    const nuBounds src(nuVec3(-1.0f, -1.0f, -1.0f), nuVec3(1.0f, 1.0f, 1.0f));
    const nuRotation quarter(vec3_zero, zAxis, 90.0f);
    nuBounds swept;
    swept.FromBoundsRotation(src, nuVec3(5.0f, 0.0f, 0.0f), mat3_identity, quarter);
    // The box at x 4..6 turned a quarter towards -y: the corner (6, 1) sweeps past the x
    // axis and the corner (6, -1) past the -y axis, both at radius √37.
    EXPECT_NEAR(swept[1].x, std::sqrt(37.0f), 1e-5f);
    EXPECT_NEAR(swept[0].y, -std::sqrt(37.0f), 1e-5f);
    EXPECT_NEAR(swept[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(swept[0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(swept[1].z, 1.0f, 1e-6f);
}
