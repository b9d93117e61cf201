// Oriented boxes: growing by points and boxes, sweeps, the plane, box, segment and ray
// tests, and silhouettes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PolyhedronTestUtil.h"
#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/Box.h"
#include "corelib/math/Rotation.h"

namespace {

const nuBox unitBox(vec3_zero, nuVec3(1.0f, 1.0f, 1.0f), mat3_identity);
const nuVec3 zAxis(0.0f, 0.0f, 1.0f);

nuMat3 AboutZ(float degrees) {
    return nuRotation(vec3_zero, zAxis, degrees).ToMat3();
}

// Every point lies in the box, measured along its axes.
::testing::AssertionResult BoxHolds(const nuBox& box, const std::vector<nuVec3>& points, float tolerance) {
    for (const nuVec3& p : points) {
        const nuVec3 local = box.axis * (p - box.center);
        for (int k = 0; k < 3; k++) {
            if (std::fabs(local[k]) > box.extents[k] + tolerance) {
                return ::testing::AssertionFailure() << Text(p) << " lies outside along axis " << k << " by "
                                                     << std::fabs(local[k]) - box.extents[k];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<nuVec3> Corners(const nuBox& box) {
    nuVec3 corners[8];
    box.ToPoints(corners);
    return std::vector<nuVec3>(corners, corners + 8);
}

} // namespace

TEST(BoxTest, ConstructionAndCorners) {
    const nuBounds bounds(nuVec3(0.0f, 0.0f, 0.0f), nuVec3(2.0f, 4.0f, 6.0f));
    const nuBox placed(bounds, nuVec3(10.0f, 0.0f, 0.0f), AboutZ(90.0f));
    EXPECT_TRUE(
        Vec3Near(placed.center, nuVec3(1.0f, 2.0f, 3.0f) * AboutZ(90.0f) + nuVec3(10.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_EQ(placed.extents, nuVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(placed.GetVolume(), 48.0f);

    // The corners follow the bounds' numbering.
    nuVec3 boxCorners[8];
    nuVec3 boundsCorners[8];
    nuBox(bounds, vec3_zero, mat3_identity).ToPoints(boxCorners);
    bounds.ToPoints(boundsCorners);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(boxCorners[i], boundsCorners[i]) << "corner " << i;
    }

    const nuBox point(nuVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(point.extents, vec3_zero);
    EXPECT_EQ(point.axis, mat3_identity);
    EXPECT_FALSE(point.IsCleared());

    nuBox cleared = unitBox;
    cleared.Clear();
    EXPECT_TRUE(cleared.IsCleared());
    EXPECT_EQ(cleared.GetVolume(), 0.0f);
}

TEST(BoxTest, AddPointTurnsTowardsThePointOnATie) {
    nuBox box;
    box.Clear();
    EXPECT_TRUE(box.AddPoint(nuVec3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(box, nuBox(nuVec3(1.0f, 2.0f, 3.0f)));

    box = unitBox;
    EXPECT_FALSE(box.AddPoint(nuVec3(0.5f, -1.0f, 1.0f)));
    EXPECT_EQ(box, unitBox);

    // Both frames give volume 16; the new one wins the tie.
    EXPECT_TRUE(box.AddPoint(nuVec3(3.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Mat3Near(box.axis, nuMat3(1, 0, 0, 0, 0, 1, 0, -1, 0), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.center, nuVec3(1.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.extents, nuVec3(2.0f, 1.0f, 1.0f), 1e-6f));
}

TEST(BoxTest, AddPointStraightAlongANegativeAxisKeepsAProperFrame) {
    // The box axis most opposed to the direction runs exactly along it; the turned frame
    // has to come from another axis instead of collapsing.
    for (const nuVec3& p : {nuVec3(-3.0f, 0.0f, 0.0f), nuVec3(0.0f, -3.0f, 0.0f), nuVec3(0.0f, 0.0f, -3.0f),
                            nuVec3(-3.0f, 1e-4f, 0.0f)}) {
        nuBox box = unitBox;
        EXPECT_TRUE(box.AddPoint(p)) << Text(p);
        EXPECT_TRUE(Orthonormal(box.axis, 1e-5f)) << Text(p);
        std::vector<nuVec3> expected = Corners(unitBox);
        expected.push_back(p);
        EXPECT_TRUE(BoxHolds(box, expected, 1e-4f)) << Text(p);
        EXPECT_NEAR(box.GetVolume(), 16.0f, 1e-3f) << Text(p);
    }
}

TEST(BoxTest, AddPointHoldsEveryPointAdded) {
    RandomGeometry random(21);
    for (int i = 0; i < 40; i++) {
        nuBox box;
        box.Clear();
        std::vector<nuVec3> points;
        for (int j = 0; j < 12; j++) {
            points.push_back(random.Vec(-5.0f, 5.0f) + nuVec3(static_cast<float>(j), 0.0f, 0.0f));
            box.AddPoint(points.back());
            ASSERT_TRUE(Orthonormal(box.axis, 1e-4f)) << "case " << i << " point " << j;
            ASSERT_TRUE(BoxHolds(box, points, 2e-3f)) << "case " << i << " point " << j;
        }
    }
}

TEST(BoxTest, AddBoxChoosesTheTightestFrame) {
    nuBox box = unitBox;
    nuBox cleared;
    cleared.Clear();
    EXPECT_FALSE(box.AddBox(cleared));
    EXPECT_EQ(box, unitBox);

    // A box inside changes nothing; a box that holds this one replaces it.
    const nuBox inner(nuVec3(0.2f, 0.0f, 0.0f), nuVec3(0.5f, 0.5f, 0.5f), AboutZ(30.0f));
    EXPECT_FALSE(box.AddBox(inner));
    EXPECT_EQ(box, unitBox);
    const nuBox outer(nuVec3(0.5f, 0.0f, 0.0f), nuVec3(3.0f, 3.0f, 3.0f), AboutZ(10.0f));
    EXPECT_TRUE(box.AddBox(outer));
    EXPECT_EQ(box, outer);
    nuBox fromCleared;
    fromCleared.Clear();
    EXPECT_TRUE(fromCleared.AddBox(inner));
    EXPECT_EQ(fromCleared, inner);

    // Two unit boxes on a diagonal: the frame along the line between the centers (volume
    // 40) beats both box frames (volume 50), and a merge returns false.
    box = unitBox;
    EXPECT_FALSE(box.AddBox(nuBox(nuVec3(3.0f, 3.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), mat3_identity)));
    const float h = 0.70710677f;
    EXPECT_TRUE(Mat3Near(box.axis, nuMat3(h, h, 0, 0, 0, 1, h, -h, 0), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.center, nuVec3(1.5f, 1.5f, 0.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(box.extents, nuVec3(3.5355339f, 1.0f, 1.4142135f), 1e-5f));
    EXPECT_NEAR(box.GetVolume(), 40.0f, 1e-3f);
}

TEST(BoxTest, AddBoxHoldsBothBoxes) {
    RandomGeometry random(22);
    for (int i = 0; i < 200; i++) {
        nuBox a = RandomBox(random, 5.0f, 0.1f, 3.0f);
        nuBox b = RandomBox(random, 5.0f, 0.1f, 3.0f);
        if (i % 10 == 0) {
            b.center = a.center; // no line between the centers
        } else if (i % 10 == 1) {
            b.axis = a.axis;
            b.center = a.center - a.axis[0] * 5.0f; // straight along -axis 0
        }
        nuBox merged = a;
        merged.AddBox(b);
        std::vector<nuVec3> corners = Corners(a);
        const std::vector<nuVec3> more = Corners(b);
        corners.insert(corners.end(), more.begin(), more.end());
        ASSERT_TRUE(Orthonormal(merged.axis, 1e-4f)) << "case " << i;
        ASSERT_TRUE(BoxHolds(merged, corners, 1e-3f)) << "case " << i;
    }
}

TEST(BoxTest, PlaneSideFromTheHalfSizes) {
    const nuBox turned(vec3_zero, nuVec3(1.0f, 1.0f, 1.0f), AboutZ(45.0f));
    // The half width along x is √2.
    EXPECT_EQ(turned.PlaneSide(nuPlane(1.0f, 0.0f, 0.0f, -1.3f), 0.1f), SIDE_CROSS);
    EXPECT_EQ(turned.PlaneSide(nuPlane(1.0f, 0.0f, 0.0f, -1.6f), 0.1f), SIDE_BACK);
    EXPECT_EQ(turned.PlaneSide(nuPlane(1.0f, 0.0f, 0.0f, 1.6f), 0.1f), SIDE_FRONT);
    EXPECT_NEAR(turned.PlaneDistance(nuPlane(1.0f, 0.0f, 0.0f, -3.0f)), std::sqrt(2.0f) - 3.0f, 1e-6f);
    EXPECT_NEAR(turned.PlaneDistance(nuPlane(-1.0f, 0.0f, 0.0f, -3.0f)), std::sqrt(2.0f) - 3.0f, 1e-6f);
    EXPECT_EQ(turned.PlaneDistance(nuPlane(0.0f, 1.0f, 0.0f, -1.0f)), 0.0f);

    float min;
    float max;
    turned.AxisProjection(nuVec3(1.0f, 0.0f, 0.0f), min, max);
    EXPECT_NEAR(min, -std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(max, std::sqrt(2.0f), 1e-6f);
    nuBounds inFrame;
    turned.AxisProjection(mat3_identity, inFrame);
    EXPECT_TRUE(BoundsNear(
        inFrame, nuBounds(nuVec3(-1.4142135f, -1.4142135f, -1.0f), nuVec3(1.4142135f, 1.4142135f, 1.0f)),
        1e-6f));
}

TEST(BoxTest, RayAndSegmentTests) {
    float scale1 = 0.0f;
    float scale2 = 0.0f;
    ASSERT_TRUE(unitBox.RayIntersection(nuVec3(-5.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_EQ(scale1, 4.0f);
    EXPECT_EQ(scale2, 6.0f);
    EXPECT_FALSE(
        unitBox.RayIntersection(nuVec3(-5.0f, 2.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    // The whole line counts: the box may lie behind the start.
    ASSERT_TRUE(unitBox.RayIntersection(nuVec3(5.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));
    EXPECT_EQ(scale1, -6.0f);
    EXPECT_EQ(scale2, -4.0f);
    // Grazing a face counts.
    EXPECT_TRUE(unitBox.RayIntersection(nuVec3(-5.0f, 1.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), scale1, scale2));

    const nuBox turned(nuVec3(2.0f, 0.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), AboutZ(45.0f));
    EXPECT_TRUE(turned.LineIntersection(nuVec3(2.0f + 1.4f, 0.0f, 0.0f), nuVec3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(turned.LineIntersection(nuVec3(2.0f + 1.42f, 0.0f, 0.0f), nuVec3(5.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(turned.LineIntersection(nuVec3(2.0f, 0.0f, 0.0f), nuVec3(2.0f, 0.0f, 0.0f)));

    // Segments agree with the ray's interval on the segment, away from touching.
    RandomGeometry random(23);
    int hits = 0;
    for (int i = 0; i < 2000; i++) {
        const nuBox box = RandomBox(random, 2.0f, 0.2f, 2.0f);
        const nuVec3 start = random.Vec(-5.0f, 5.0f);
        const nuVec3 end = random.Vec(-5.0f, 5.0f);
        float s1;
        float s2;
        const bool line = box.RayIntersection(start, end - start, s1, s2);
        const float length = (end - start).Length();
        if (line && (std::fabs(s1 - 1.0f) * length < 1e-3f || std::fabs(s2) * length < 1e-3f ||
                     (s2 - s1) * length < 1e-3f)) {
            continue;
        }
        const bool expected = line && s1 <= 1.0f && s2 >= 0.0f;
        hits += expected;
        ASSERT_EQ(box.LineIntersection(start, end), expected) << "case " << i;
    }
    EXPECT_GT(hits, 200);
}

TEST(BoxTest, IntersectsBoxBySeparatingAxes) {
    const nuBox a(vec3_zero, nuVec3(1.0f, 1.0f, 1.0f), mat3_identity);
    const nuBox b(nuVec3(2.1f, 0.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), mat3_identity);
    EXPECT_FALSE(a.IntersectsBox(b));
    EXPECT_FALSE(b.IntersectsBox(a));
    // Turned 45 degrees its half width along x becomes √2.
    const nuBox turned(b.center, b.extents, AboutZ(45.0f));
    EXPECT_TRUE(a.IntersectsBox(turned));
    EXPECT_TRUE(turned.IntersectsBox(a));
    // Touching faces intersect.
    EXPECT_TRUE(a.IntersectsBox(nuBox(nuVec3(2.0f, 0.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), mat3_identity)));
    // Separated only along a cross axis: two edges passing each other.
    const nuMat3 edgeOn = AboutZ(45.0f) * nuRotation(vec3_zero, nuVec3(1, 0, 0), 45.0f).ToMat3();
    EXPECT_FALSE(nuBox(vec3_zero, nuVec3(1.0f, 1.0f, 1.0f), AboutZ(45.0f))
                     .IntersectsBox(nuBox(nuVec3(0.0f, 0.0f, 2.0f * 1.4142135f + 0.05f), a.extents, edgeOn)));

    RandomGeometry random(24);
    int overlaps = 0;
    int tested = 0;
    for (int i = 0; i < 3000; i++) {
        const nuBox p = RandomBox(random, 3.0f, 0.1f, 2.0f);
        const nuBox q = RandomBox(random, 3.0f, 0.1f, 2.0f);
        const double gap = SeparationGap(BoxPolyhedron(p), BoxPolyhedron(q));
        if (std::fabs(gap) < 1e-3) {
            continue;
        }
        tested++;
        overlaps += gap < 0;
        ASSERT_EQ(p.IntersectsBox(q), gap < 0) << "case " << i << " gap " << gap;
    }
    EXPECT_GT(overlaps, tested / 10);
    EXPECT_LT(overlaps, tested * 9 / 10);
}

TEST(BoxTest, SweptPoints) {
    nuBox box;
    box.FromPointTranslation(vec3_zero, nuVec3(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(box.center, nuVec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(box.extents, nuVec3(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Mat3Near(box.axis, nuMat3(0, 0, 1, 1, 0, 0, 0, -1, 0), 0.0f));
    box.FromPointTranslation(nuVec3(1.0f, 1.0f, 1.0f), nuVec3(0.0f, 0.0005f, 0.0f));
    EXPECT_EQ(box.extents, vec3_zero);
    EXPECT_EQ(box.axis, mat3_identity);

    box.FromPointRotation(nuVec3(1.0f, 0.0f, 0.0f), nuRotation(vec3_zero, zAxis, 360.0f));
    EXPECT_TRUE(Vec3Near(box.center, vec3_zero, 1e-6f));
    EXPECT_TRUE(Vec3Near(box.extents, nuVec3(0.0f, 1.0f, 1.0f), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.axis[0], zAxis, 0.0f));
    EXPECT_TRUE(Vec3Near(box.axis[1], nuVec3(1.0f, 0.0f, 0.0f), 0.0f));

    // A quarter turn: the chord and the apex of the arc fix the box.
    box.FromPointRotation(nuVec3(1.0f, 0.0f, 0.0f), nuRotation(vec3_zero, zAxis, 90.0f));
    EXPECT_TRUE(Vec3Near(box.extents,
                         nuVec3(0.0f, 0.5f * (1.0f - std::cos(0.7853982f)), std::sin(0.7853982f)), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.center, nuVec3(0.6035534f, -0.6035534f, 0.0f), 1e-6f));

    // Degenerate turns give the point's box.
    for (const nuRotation& r :
         {nuRotation(vec3_zero, zAxis, 0.0005f), nuRotation(vec3_zero, vec3_zero, 90.0f),
          nuRotation(nuVec3(1.0f, 0.0f, 5.0f), zAxis, 90.0f)}) {
        box.FromPointRotation(nuVec3(1.0f, 0.0f, 0.0f), r);
        EXPECT_EQ(box, nuBox(nuVec3(1.0f, 0.0f, 0.0f)));
    }

    // Any arc lies in its box.
    RandomGeometry random(25);
    for (int i = 0; i < 200; i++) {
        nuVec3 vec = random.Vec(-1.0f, 1.0f);
        vec.Normalize();
        const nuRotation rotation(random.Vec(-3.0f, 3.0f), vec, random.Float(-400.0f, 400.0f));
        const nuVec3 point = random.Vec(-3.0f, 3.0f);
        box.FromPointRotation(point, rotation);
        std::vector<nuVec3> arc;
        const float angle = std::fabs(rotation.GetAngle()) > 360.0f ? 360.0f : rotation.GetAngle();
        for (int j = 0; j <= 400; j++) {
            arc.push_back(nuRotation(rotation.GetOrigin(), vec, angle * j / 400.0f).RotatePoint(point));
        }
        ASSERT_TRUE(BoxHolds(box, arc, 1e-3f)) << "case " << i << " angle " << rotation.GetAngle();
        ASSERT_TRUE(Orthonormal(box.axis, 1e-5f)) << "case " << i;
    }
}

TEST(BoxTest, SweptBoxesHoldTheSweep) {
    nuBox cleared;
    cleared.Clear();
    nuBox box = unitBox;
    box.FromBoxTranslation(cleared, nuVec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(box.IsCleared());
    box = unitBox;
    box.FromBoxRotation(cleared, nuRotation(vec3_zero, zAxis, 90.0f));
    EXPECT_TRUE(box.IsCleared());

    // Tiny sweeps copy the box; the box may be its own argument.
    box = unitBox;
    box.FromBoxTranslation(box, nuVec3(0.0f, 0.0f, 0.0009f));
    EXPECT_EQ(box, unitBox);
    box.FromBoxRotation(box, nuRotation(vec3_zero, zAxis, 0.001f));
    EXPECT_EQ(box, unitBox);
    box.FromBoxTranslation(box, nuVec3(4.0f, 0.0f, 0.0f));
    EXPECT_TRUE(BoxHolds(box, Corners(unitBox), 1e-4f));
    EXPECT_TRUE(
        BoxHolds(box, Corners(nuBox(nuVec3(4.0f, 0.0f, 0.0f), unitBox.extents, unitBox.axis)), 1e-4f));
    EXPECT_NEAR(box.GetVolume(), 6.0f * 2.0f * 2.0f, 1e-3f);

    RandomGeometry random(26);
    for (int i = 0; i < 60; i++) {
        const nuBox src = RandomBox(random, 3.0f, 0.2f, 2.0f);
        const nuVec3 t = random.Vec(-6.0f, 6.0f);
        nuVec3 vec = random.Vec(-1.0f, 1.0f);
        vec.Normalize();
        const nuRotation rotation(random.Vec(-3.0f, 3.0f), vec, random.Float(-200.0f, 200.0f));

        nuBox moved;
        moved.FromBoxTranslation(src, t);
        nuBox turned;
        turned.FromBoxRotation(src, rotation);
        std::vector<nuVec3> translated;
        std::vector<nuVec3> rotated;
        for (const nuVec3& c : Corners(src)) {
            for (int j = 0; j <= 50; j++) {
                translated.push_back(c + t * (j / 50.0f));
                rotated.push_back(
                    nuRotation(rotation.GetOrigin(), vec, rotation.GetAngle() * j / 50.0f).RotatePoint(c));
            }
        }
        ASSERT_TRUE(BoxHolds(moved, translated, 2e-3f)) << "case " << i;
        ASSERT_TRUE(BoxHolds(turned, rotated, 2e-3f)) << "case " << i;
    }
}

TEST(BoxTest, SilhouettesRunOneWayRound) {
    const nuBox box(nuVec3(1.0f, 2.0f, 3.0f), nuVec3(1.0f, 2.0f, 0.5f), AboutZ(30.0f));
    nuVec3 corners[8];
    box.ToPoints(corners);
    nuVec3 sil[6];

    ASSERT_EQ(box.SilhouetteForDirection(box.axis[2], sil), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(sil[i], corners[i]);
    }
    const int order21[6] = {1, 2, 3, 7, 4, 5};
    ASSERT_EQ(box.SilhouetteForDirection(box.axis[0] + box.axis[1] + box.axis[2], sil), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(sil[i], corners[order21[i]]);
    }
    // Seen against the +x face and along +z (code 18), the one outline that runs the other
    // way round.
    const int order18[6] = {3, 2, 6, 5, 1, 0};
    ASSERT_EQ(box.SilhouetteForDirection(box.axis[2] - box.axis[0], sil), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(sil[i], corners[order18[i]]);
    }
    EXPECT_EQ(box.SilhouetteForDirection(vec3_zero, sil), 0);
    EXPECT_EQ(box.SilhouetteForOrigin(box.center, sil), 0);
    EXPECT_EQ(box.SilhouetteForOrigin(box.center + box.axis[0] * 0.5f, sil), 0);

    // From every direction that sees one, two or three faces, the outline holds the whole
    // box as seen along it and runs clockwise for the viewer (code 18 anticlockwise).
    for (int code = 1; code < 27; code++) {
        const int sx = code % 3 - 1;
        const int sy = code / 3 % 3 - 1;
        const int sz = code / 9 - 1;
        if (sx == 0 && sy == 0 && sz == 0) {
            continue;
        }
        const nuVec3 dir = box.axis[0] * (sx * 1.0f) + box.axis[1] * (sy * 0.8f) + box.axis[2] * (sz * 1.3f);
        const int count = box.SilhouetteForDirection(dir, sil);
        const int faces = (sx != 0) + (sy != 0) + (sz != 0);
        ASSERT_EQ(count, faces == 1 ? 4 : 6) << Text(dir);
        const float turn = (sx < 0 && sy == 0 && sz > 0) ? -1.0f : 1.0f;

        // From a distant point the same outline is seen.
        nuVec3 fromOrigin[6];
        ASSERT_EQ(box.SilhouetteForOrigin(box.center - dir * 100.0f, fromOrigin), count) << Text(dir);
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(fromOrigin[i], sil[i]) << Text(dir);
        }

        nuVec3 centroid = vec3_zero;
        for (int i = 0; i < count; i++) {
            centroid += sil[i] * (1.0f / count);
        }
        for (int i = 0; i < count; i++) {
            const nuVec3 a = sil[i] - centroid;
            const nuVec3 b = sil[(i + 1) % count] - centroid;
            // Clockwise for a viewer looking along dir: each turn points along dir.
            EXPECT_GT(a.Cross(b) * dir * turn, 0.0f) << Text(dir) << " outline edge " << i;
            // Every corner lies on the inner side of every outline edge.
            const nuVec3 edge = sil[(i + 1) % count] - sil[i];
            for (const nuVec3& c : corners) {
                EXPECT_GE(edge.Cross(c - sil[i]) * dir * turn, -1e-4f) << Text(dir) << " outline edge " << i;
            }
        }
    }
}

TEST(BoxTest, FromPointsAlongThePrincipalAxes) {
    SIMDScope simd;
    // A lattice filling a turned box with three different sizes: the box comes back, its
    // axes in order of increasing spread.
    const nuMat3 turn = nuRotation(vec3_zero, nuVec3(0.48f, -0.6f, 0.64f), 37.0f).ToMat3();
    const nuBox source(nuVec3(3.0f, -2.0f, 7.0f), nuVec3(5.0f, 1.0f, 2.0f), turn);
    std::vector<nuVec3> points;
    for (int i = 0; i < 125; i++) {
        const nuVec3 s(i % 5 * 0.5f - 1.0f, i / 5 % 5 * 0.5f - 1.0f, i / 25 * 0.5f - 1.0f);
        points.push_back(source.center + turn[0] * (s.x * 5.0f) + turn[1] * (s.y * 1.0f) +
                         turn[2] * (s.z * 2.0f));
    }
    RandomGeometry random(27);
    nuBox box;
    box.FromPoints(points.data(), static_cast<int>(points.size()));
    EXPECT_TRUE(Orthonormal(box.axis, 1e-5f));
    EXPECT_TRUE(Vec3Near(box.center, source.center, 1e-4f));
    EXPECT_TRUE(Vec3Near(box.extents, nuVec3(1.0f, 2.0f, 5.0f), 1e-4f));
    EXPECT_NEAR(std::fabs(box.axis[0] * turn[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(box.axis[1] * turn[2]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(box.axis[2] * turn[0]), 1.0f, 1e-5f);
    EXPECT_TRUE(BoxHolds(box, points, 1e-4f));

    const nuVec3 single(1.0f, 2.0f, 3.0f);
    box.FromPoints(&single, 1);
    EXPECT_EQ(box.center, single);
    EXPECT_EQ(box.extents, vec3_zero);
    EXPECT_TRUE(Orthonormal(box.axis));

    box.FromPoints(nullptr, 0);
    EXPECT_TRUE(box.IsCleared());

    // Any cloud, flat ones included, lies in its box.
    for (int i = 0; i < 50; i++) {
        std::vector<nuVec3> cloud;
        const nuMat3 frame = random.Axis();
        const nuVec3 spread = random.Vec(0.0f, 4.0f) * (i % 5 == 0 ? 0.0f : 1.0f) + nuVec3(0.0f, 0.0f, 1.0f);
        for (int j = 0; j < 30; j++) {
            const nuVec3 s = random.Vec(-1.0f, 1.0f);
            cloud.push_back(frame[0] * (s.x * spread.x) + frame[1] * (s.y * spread.y) +
                            frame[2] * (s.z * spread.z));
        }
        box.FromPoints(cloud.data(), static_cast<int>(cloud.size()));
        ASSERT_TRUE(Orthonormal(box.axis, 1e-4f)) << "case " << i;
        ASSERT_TRUE(BoxHolds(box, cloud, 1e-4f)) << "case " << i;
    }
}
