// The frustum value: corners in both orders, projections, plane sides, containment,
// fitting the far plane, the bounding planes, and frusta built around projected volumes.

#include <gtest/gtest.h>

#include <cmath>

#include "FrustumTestUtil.h"
#include "corelib/geometry/Box.h"
#include "corelib/geometry/Frustum.h"
#include "corelib/geometry/Sphere.h"

namespace {

// Looking along +y from (1, 2, 3), left towards -x, up along +z.
nuFrustum TurnedFrustum(float dNear) {
    return MakeFrustum(nuVec3(1.0f, 2.0f, 3.0f), nuMat3(0, 1, 0, -1, 0, 0, 0, 0, 1), dNear, 10.0f, 5.0f,
                       2.5f);
}

} // namespace

TEST(FrustumTest, CornersInRingAndSignOrder) {
    const nuFrustum f = TurnedFrustum(2.0f);
    nuVec3 ring[8];
    f.CornerPoints(ring);
    // Ring order: (+left +up), (-left +up), (-left -up), (+left -up); left is -x here.
    const nuVec3 expectedRing[8] = {{0.0f, 4.0f, 3.5f},  {2.0f, 4.0f, 3.5f},   {2.0f, 4.0f, 2.5f},
                                    {0.0f, 4.0f, 2.5f},  {-4.0f, 12.0f, 5.5f}, {6.0f, 12.0f, 5.5f},
                                    {6.0f, 12.0f, 0.5f}, {-4.0f, 12.0f, 0.5f}};
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(Vec3Near(ring[i], expectedRing[i], 1e-6f)) << "ring corner " << i;
    }

    nuVec3 sign[8];
    nuVec3 edges[4];
    f.SignOrderCorners(sign, edges);
    // Sign order: index 2 for a positive left sign plus 1 for a positive up sign.
    const int ringOfSign[4] = {2, 1, 3, 0};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(sign[i], ring[ringOfSign[i]]) << "sign corner " << i;
        EXPECT_EQ(sign[i + 4], ring[ringOfSign[i] + 4]) << "sign corner " << i + 4;
        EXPECT_TRUE(Vec3Near(edges[i], sign[i + 4] - f.origin, 1e-6f)) << "edge " << i;
    }

    // With the near plane at the apex the near corners are the apex.
    TurnedFrustum(0.0f).CornerPoints(ring);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(ring[i], nuVec3(1.0f, 2.0f, 3.0f));
    }

    // Clipped corners: the near ring, then the corner edges cut at their fractions.
    const float fractions[4] = {1.0f, 0.5f, 0.25f, 0.0f};
    nuVec3 clipped[8];
    f.ClippedCornerPoints(fractions, clipped);
    f.CornerPoints(ring);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(Vec3Near(clipped[i], ring[i], 1e-6f));
        EXPECT_TRUE(Vec3Near(clipped[i + 4], f.origin + (ring[i + 4] - f.origin) * fractions[i], 1e-6f));
    }

    nuVec3 boxCorners[8];
    BoxCornerPoints(nuVec3(1.0f, 1.0f, 1.0f), nuVec3(1.0f, 2.0f, 3.0f), mat3_identity, boxCorners);
    EXPECT_EQ(boxCorners[0], nuVec3(0.0f, -1.0f, -2.0f));
    EXPECT_EQ(boxCorners[6], nuVec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(boxCorners[3], nuVec3(0.0f, 3.0f, -2.0f));
}

TEST(FrustumTest, FarDistanceKeepsTheOpeningAngles) {
    nuFrustum f = TurnedFrustum(2.0f);
    f.SetFarDistance(20.0f);
    EXPECT_EQ(f.farDistance, 20.0f);
    EXPECT_EQ(f.leftExtent, 10.0f);
    EXPECT_EQ(f.upExtent, 5.0f);
    EXPECT_EQ(f.invFarDistance, 0.05f);

    // Fitting to volumes: the far plane goes where the volume ends along the view axis.
    f = TurnedFrustum(2.0f);
    EXPECT_TRUE(f.FitFarToSphere(nuSphere(nuVec3(0.0f, 10.0f, 0.0f), 2.0f)));
    EXPECT_FLOAT_EQ(f.farDistance, 10.0f);
    EXPECT_FLOAT_EQ(f.leftExtent, 5.0f);
    EXPECT_TRUE(f.FitFarToBounds(nuBounds(nuVec3(-1.0f, 0.0f, 0.0f), nuVec3(1.0f, 22.0f, 1.0f))));
    EXPECT_FLOAT_EQ(f.farDistance, 20.0f);
    EXPECT_FLOAT_EQ(f.leftExtent, 10.0f);
    EXPECT_FLOAT_EQ(f.invFarDistance * f.farDistance, 1.0f);
    const nuBox turnedBox(nuVec3(0.0f, 10.0f, 3.0f), nuVec3(2.0f, 1.0f, 1.0f),
                          nuMat3(0.6f, 0.8f, 0.0f, -0.8f, 0.6f, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(f.FitFarToBox(turnedBox));
    EXPECT_FLOAT_EQ(f.farDistance, 8.0f + 2.0f * 0.8f + 0.6f);
    EXPECT_TRUE(f.FitFarToFrustum(TurnedFrustum(2.0f)));
    EXPECT_FLOAT_EQ(f.farDistance, 10.0f);

    // A volume wholly before the near plane: far = near + 1, extents rescaled all the same.
    EXPECT_FALSE(f.FitFarToSphere(nuSphere(nuVec3(1.0f, 1.0f, 3.0f), 0.5f)));
    EXPECT_FLOAT_EQ(f.farDistance, 3.0f);
    EXPECT_FLOAT_EQ(f.leftExtent, 1.5f);
    EXPECT_FLOAT_EQ(f.upExtent, 0.75f);
    EXPECT_FLOAT_EQ(f.invFarDistance, 1.0f / 3.0f);

    // Empty volumes reach nowhere.
    f = TurnedFrustum(2.0f);
    nuBounds cleared;
    cleared.Clear();
    EXPECT_FALSE(f.FitFarToBounds(cleared));
    EXPECT_FLOAT_EQ(f.farDistance, 3.0f);
    nuBox clearedBox;
    clearedBox.Clear();
    EXPECT_FALSE(f.FitFarToBox(clearedBox));
    EXPECT_FALSE(f.FitFarToSphere(nuSphere(nuVec3(1.0f, 12.0f, 3.0f), -1.0f)));
}

TEST(FrustumTest, ProjectionsAndPlaneSides) {
    SIMDScope simd;
    const nuFrustum f = TurnedFrustum(2.0f);
    float min;
    float max;
    f.AxisProjection(f.axis[0], min, max);
    EXPECT_FLOAT_EQ(min, 2.0f + f.origin * f.axis[0]);
    EXPECT_FLOAT_EQ(max, 10.0f + f.origin * f.axis[0]);

    // The extreme corner rule agrees with all eight corners in every direction, also those
    // exactly across a side.
    RandomGeometry random(31);
    for (int i = 0; i < 300; i++) {
        const nuFrustum r = RandomFrustum(random, 5.0f);
        nuVec3 dir = random.Vec(-1.0f, 1.0f);
        if (i % 5 == 0) {
            dir = r.axis[1 + i % 2];
        } else if (i % 5 == 1) {
            dir = -r.axis[0];
        }
        nuVec3 corners[8];
        r.CornerPoints(corners);
        float expectedMin = 1e30f;
        float expectedMax = -1e30f;
        for (const nuVec3& c : corners) {
            expectedMin = std::min(expectedMin, dir * c);
            expectedMax = std::max(expectedMax, dir * c);
        }
        r.AxisProjection(dir, min, max);
        ASSERT_NEAR(min, expectedMin, 1e-4f) << "case " << i;
        ASSERT_NEAR(max, expectedMax, 1e-4f) << "case " << i;

        nuBounds projected;
        r.AxisProjection(mat3_identity, projected);
        nuBounds expected;
        expected.FromPoints(corners, 8);
        ASSERT_TRUE(BoundsNear(projected, expected, 1e-4f)) << "case " << i;
    }

    // Plane sides from the least and greatest corner distances.
    const nuPlane alongView(f.axis[0], f.origin * f.axis[0] + 10.05f); // greatest -0.05, least -8.05
    EXPECT_EQ(f.PlaneSide(alongView, 0.1f), SIDE_CROSS);
    EXPECT_EQ(f.PlaneSide(alongView, 0.01f), SIDE_BACK);
    EXPECT_NEAR(f.PlaneDistance(alongView), -0.05f, 1e-5f);
    const nuPlane behind(f.axis[0], f.origin * f.axis[0] + 1.0f);
    EXPECT_EQ(f.PlaneSide(behind, 0.1f), SIDE_FRONT);
    EXPECT_NEAR(f.PlaneDistance(behind), 1.0f, 1e-5f);
    EXPECT_EQ(f.PlaneSide(nuPlane(f.axis[1], f.origin * f.axis[1]), 0.1f), SIDE_CROSS);
    EXPECT_EQ(f.PlaneDistance(nuPlane(f.axis[1], f.origin * f.axis[1])), 0.0f);
}

TEST(FrustumTest, ContainsPointCountsTheBoundary) {
    const nuFrustum f = AxisFrustum(2.0f, 10.0f, 5.0f, 2.5f);
    struct pointCase_t {
        nuVec3 p;
        bool inside;
    };
    const pointCase_t cases[] = {
        {{5, 0, 0}, true},       {{2, 0, 0}, true},         {{10, 0, 0}, true}, {{1.99f, 0, 0}, false},
        {{10.01f, 0, 0}, false}, {{11, 0.1f, 0.1f}, false}, // beyond far, within the opening
        {{10, 5, 2.5f}, true},   {{10, -5, -2.5f}, true},   {{4, 2, 1}, true},  {{4, 2.01f, 0}, false},
        {{4, 0, -1.01f}, false}, {{-4, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.ContainsPoint(c.p), c.inside) << Text(c.p);
    }
}

TEST(FrustumTest, BoundingPlanesFaceOutwards) {
    RandomGeometry random(32);
    for (int i = 0; i < 30; i++) {
        const nuFrustum f = RandomFrustum(random, 5.0f);
        nuPlane planes[6];
        f.BoundingPlanes(planes);
        EXPECT_TRUE(Vec3Near(planes[0].Normal(), -f.axis[0], 1e-5f));
        EXPECT_TRUE(Vec3Near(planes[1].Normal(), f.axis[0], 1e-5f));
        for (int j = 0; j < 200; j++) {
            const nuVec3 p = f.origin + f.axis[0] * random.Float(-2.0f, 16.0f) +
                             f.axis[1] * random.Float(-8.0f, 8.0f) + f.axis[2] * random.Float(-8.0f, 8.0f);
            float outside = -1e30f;
            for (const nuPlane& plane : planes) {
                EXPECT_NEAR(plane.Normal().Length(), 1.0f, 1e-5f);
                outside = std::max(outside, plane.Distance(p));
            }
            if (std::fabs(outside) > 1e-3f) {
                ASSERT_EQ(f.ContainsPoint(p), outside < 0.0f) << "case " << i << " point " << Text(p);
            }
        }
    }
}

TEST(FrustumTest, EncloseASphere) {
    nuFrustum f = AxisFrustum(1.0f, 2.0f, 3.0f, 4.0f);
    // The origin within one unit of the surface.
    EXPECT_FALSE(f.EncloseProjection(nuSphere(nuVec3(10.5f, 0.0f, 0.0f), 10.0f), vec3_zero, 100.0f));
    EXPECT_EQ(f.nearDistance, 0.0f);
    EXPECT_EQ(f.farDistance, 0.0f);
    EXPECT_EQ(f.invFarDistance, 0.0f);

    // Radius 3 at distance 5: tangent length 4, half-angle tangent 3/4.
    ASSERT_TRUE(
        f.EncloseProjection(nuSphere(nuVec3(1.0f, 5.0f, 2.0f), 3.0f), nuVec3(1.0f, 0.0f, 2.0f), 100.0f));
    EXPECT_EQ(f.origin, nuVec3(1.0f, 0.0f, 2.0f));
    EXPECT_TRUE(Vec3Near(f.axis[0], nuVec3(0.0f, 1.0f, 0.0f), 0.0f));
    EXPECT_FLOAT_EQ(f.nearDistance, 2.0f);
    EXPECT_EQ(f.farDistance, 100.0f);
    EXPECT_FLOAT_EQ(f.invFarDistance, 0.01f);
    EXPECT_FLOAT_EQ(f.leftExtent, 75.0f);
    EXPECT_FLOAT_EQ(f.upExtent, 75.0f);
    EXPECT_TRUE(Orthonormal(f.axis));

    EXPECT_FALSE(f.EncloseProjection(nuSphere(nuVec3(10.0f, 0.0f, 0.0f), -1.0f), vec3_zero, 100.0f));
}

TEST(FrustumTest, EncloseABox) {
    nuFrustum f;
    const nuBox cube(nuVec3(10.0f, 0.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), mat3_identity);
    EXPECT_FALSE(f.EncloseProjection(cube, cube.center, 100.0f));
    EXPECT_EQ(f.farDistance, 0.0f);
    // A corner exactly one unit in front of the origin.
    EXPECT_FALSE(f.EncloseProjection(cube, nuVec3(8.0f, 0.0f, 0.0f), 100.0f));
    EXPECT_EQ(f.nearDistance, 0.0f);
    EXPECT_EQ(f.invFarDistance, 0.0f);

    // Seen straight along an axis the direction stays and the cross-section is square.
    ASSERT_TRUE(f.EncloseProjection(cube, vec3_zero, 100.0f));
    EXPECT_TRUE(Vec3Near(f.axis[0], nuVec3(1.0f, 0.0f, 0.0f), 1e-6f));
    EXPECT_FLOAT_EQ(f.nearDistance, 9.0f);
    EXPECT_FLOAT_EQ(f.leftExtent, 100.0f / 9.0f);
    EXPECT_FLOAT_EQ(f.upExtent, f.leftExtent);
    EXPECT_EQ(f.farDistance, 100.0f);

    // A segment pointing at the origin: its reference axis runs along the direction, and
    // the frame comes from another axis.
    ASSERT_TRUE(f.EncloseProjection(nuBox(nuVec3(10.0f, 0.0f, 0.0f), nuVec3(3.0f, 0.0f, 0.0f), mat3_identity),
                                    vec3_zero, 100.0f));
    EXPECT_TRUE(Orthonormal(f.axis));
    EXPECT_TRUE(Vec3Near(f.axis[0], nuVec3(1.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_EQ(f.nearDistance, 7.0f);
    EXPECT_EQ(f.leftExtent, 0.0f);
    EXPECT_EQ(f.upExtent, 0.0f);

    nuBounds cleared;
    cleared.Clear();
    EXPECT_FALSE(f.EncloseProjection(cleared, vec3_zero, 100.0f));
    EXPECT_EQ(f.farDistance, 0.0f);

    // Any box in front of the origin: every corner inside the pyramid, the nearest one on
    // the near plane, and the box touching a side of each pair.
    RandomGeometry random(33);
    int built = 0;
    for (int i = 0; i < 300; i++) {
        nuBox box = RandomBox(random, 20.0f, 0.1f, 4.0f);
        if (i % 20 == 0) {
            box.extents.Set(3.0f, 0.0f, 0.0f); // a segment
        } else if (i % 20 == 1) {
            box.extents.z = 0.0f; // a flat box
        }
        const nuVec3 from = random.Vec(-20.0f, 20.0f);
        const bool usable = i % 3 == 0;
        nuBounds asBounds(box.center - box.extents, box.center + box.extents);
        const bool ok =
            usable ? f.EncloseProjection(asBounds, from, 50.0f) : f.EncloseProjection(box, from, 50.0f);
        if (usable) {
            box = nuBox(asBounds, vec3_zero, mat3_identity);
        }
        if (!ok) {
            EXPECT_EQ(f.farDistance, 0.0f);
            continue;
        }
        built++;
        ASSERT_TRUE(Orthonormal(f.axis)) << "case " << i;
        nuVec3 corners[8];
        box.ToPoints(corners);
        float nearest = 1e30f;
        float widest = 0.0f;
        float tallest = 0.0f;
        for (const nuVec3& c : corners) {
            const nuVec3 local = f.ToLocalPoint(c);
            ASSERT_GT(local.x, 1.0f) << "case " << i;
            nearest = std::min(nearest, local.x);
            widest = std::max(widest, std::fabs(local.y) / local.x);
            tallest = std::max(tallest, std::fabs(local.z) / local.x);
        }
        EXPECT_NEAR(f.nearDistance, nearest, 1e-3f * nearest) << "case " << i;
        EXPECT_NEAR(f.leftExtent * f.invFarDistance, widest, 1e-4f) << "case " << i;
        EXPECT_NEAR(f.upExtent * f.invFarDistance, tallest, 1e-4f) << "case " << i;
    }
    EXPECT_GT(built, 200);
}
