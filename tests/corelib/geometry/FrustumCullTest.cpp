// Frustum culling and the exact overlap tests, at the boundaries and against independent
// references: a separating-axis test of the two volumes as polyhedra and the distance of
// a sphere's center from the frustum, both in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FrustumTestUtil.h"
#include "WindingTestUtil.h"
#include "corelib/geometry/Box.h"
#include "corelib/geometry/Frustum.h"
#include "corelib/geometry/Sphere.h"
#include "corelib/geometry/Winding.h"

namespace {

// Near 2, far 10, half-width 5 and half-height 2.5 at the far plane, looking down +x.
const nuFrustum view = AxisFrustum(2.0f, 10.0f, 5.0f, 2.5f);

// The same frustum turned and moved, with the matching world placement of local points.
struct placedView_t {
    nuFrustum frustum;
    nuVec3 World(const nuVec3& local) const { return local * frustum.axis + frustum.origin; }
};

placedView_t PlacedView() {
    return {MakeFrustum(nuVec3(3.0f, -2.0f, 1.0f), RandomRotations(7).NextQuat().ToMat3(), 2.0f, 10.0f, 5.0f,
                        2.5f)};
}

// A segment as a polyhedron: its one edge serves the separating axes.
Polyhedron SegmentPolyhedron(const nuVec3& a, const nuVec3& b) {
    Polyhedron p;
    p.verts = {dvec3(a), dvec3(b)};
    p.faces = {{0, 1}};
    return p;
}

// The entry and exit of a line through a frustum, clipped against its face planes.
bool ReferenceLineClip(const nuFrustum& f, const nuVec3& start, const nuVec3& dir, double& enter,
                       double& exit) {
    const Polyhedron poly = FrustumPolyhedron(f);
    const std::vector<dvec3> normals = FaceNormals(poly);
    enter = -1e300;
    exit = 1e300;
    const dvec3 s(start);
    const dvec3 d(dir);
    for (size_t i = 0; i < poly.faces.size(); i++) {
        if (normals[i].Length() == 0) {
            continue;
        }
        const double num = normals[i] * (poly.verts[poly.faces[i][0]] - s);
        const double den = normals[i] * d;
        if (den == 0) {
            if (num < 0) {
                return false;
            }
            continue;
        }
        const double t = num / den;
        if (den < 0) {
            enter = std::max(enter, t);
        } else {
            exit = std::min(exit, t);
        }
    }
    return enter <= exit;
}

} // namespace

TEST(FrustumCullTest, PointsOnTheBoundaryAreNotCulled) {
    const placedView_t placed = PlacedView();
    struct pointCase_t {
        nuVec3 local;
        bool culled;
        bool onBoundary; // exactly on a plane only before any turning
    };
    const pointCase_t cases[] = {
        {{6, 0, 0}, false, false},     {{2, 0, 0}, false, true},      {{10, 0, 0}, false, true},
        {{6, 3, 0}, false, true},      {{6, -3, 1.5f}, false, true},  {{10, 5, 2.5f}, false, true},
        {{1.99f, 0, 0}, true, false},  {{10.01f, 0, 0}, true, false}, {{6, 3.01f, 0}, true, false},
        {{6, 0, -1.51f}, true, false}, {{-6, 0, 0}, true, false},     {{5.9f, 2.9f, -1.4f}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view.IsCulled(c.local), c.culled) << Text(c.local);
        EXPECT_NE(view.ContainsPoint(c.local), c.culled) << Text(c.local);
        if (!c.onBoundary) {
            EXPECT_EQ(placed.frustum.IsCulled(placed.World(c.local)), c.culled) << Text(c.local);
        }
    }
}

TEST(FrustumCullTest, CullCodesOfLocalPoints) {
    struct codeCase_t {
        nuVec3 p;
        int code;
    };
    const codeCase_t cases[] = {
        {{6, 0, 0}, 0},
        {{1, 0, 0}, FRUSTUM_CODE_NEAR},
        {{12, 0, 0}, FRUSTUM_CODE_FAR},
        {{6, 4, 0}, FRUSTUM_CODE_LEFT},
        {{6, -4, 2}, FRUSTUM_CODE_RIGHT | FRUSTUM_CODE_UP},
        {{12, 7, -3.5f}, FRUSTUM_CODE_FAR | FRUSTUM_CODE_LEFT | FRUSTUM_CODE_DOWN},
        {{12, 7, -3}, FRUSTUM_CODE_FAR | FRUSTUM_CODE_LEFT}, // on the down plane
        // Behind the apex every point is beyond a side; -0 counts as negative.
        {{-1, 0, 0}, FRUSTUM_CODE_NEAR | FRUSTUM_CODE_LEFT | FRUSTUM_CODE_UP},
        {{-1, -0.0f, -0.0f}, FRUSTUM_CODE_NEAR | FRUSTUM_CODE_RIGHT | FRUSTUM_CODE_DOWN},
        {{6, 3, 1.5f}, 0}, // on the corner of two side planes
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(view.LocalCullCodes(&c.p, 1, &code), c.code != 0) << Text(c.p);
        EXPECT_EQ(code, c.code) << Text(c.p);
    }

    // A set is culled only when all its points lie beyond one and the same plane.
    const nuVec3 beyondLeft[] = {{6, 4, 0}, {12, 7, -3.5f}};
    const nuVec3 aroundCorner[] = {{6, 4, 0}, {6, 0, 2}};
    int codes[2];
    EXPECT_TRUE(view.LocalCullCodes(beyondLeft, 2, codes));
    EXPECT_FALSE(view.LocalCullCodes(aroundCorner, 2, codes));
    // No points at all are culled.
    EXPECT_TRUE(view.LocalCullCodes(nullptr, 0, codes));
}

TEST(FrustumCullTest, VolumesAtTheBoundaries) {
    const placedView_t placed = PlacedView();
    const nuFrustum& f = placed.frustum;

    // A box turned 45 degrees about the view axis.
    const float h = 0.70710677f;
    const nuMat3 diamond(1, 0, 0, 0, h, h, 0, -h, h);
    struct boxCase_t {
        const char* what;
        nuVec3 center;
        nuVec3 extents;
        nuMat3 axis;
        bool culled;
        bool intersects;
    };
    const boxCase_t boxes[] = {
        {"inside", {6, 0, 0}, {1, 1, 0.5f}, mat3_identity, false, true},
        {"straddling the near plane", {2, 0, 0}, {0.5f, 0.5f, 0.5f}, mat3_identity, false, true},
        {"behind the apex", {-5, 0, 0}, {1, 1, 1}, mat3_identity, true, false},
        {"beyond the far plane", {12, 0, 0}, {1, 1, 1}, mat3_identity, true, false},
        {"just before the near plane", {1, 0, 0}, {0.99f, 0.3f, 0.3f}, mat3_identity, true, false},
        {"holding the whole frustum", {6, 0, 0}, {20, 20, 20}, mat3_identity, false, true},
        {"a point inside", {6, 1, 1}, {0, 0, 0}, mat3_identity, false, true},
        {"flat across the view", {6, 0, 0}, {0, 5, 5}, mat3_identity, false, true},
        {"beyond the left plane", {6, 6, 0}, {1, 1, 1}, mat3_identity, true, false},
        {"beyond the up plane", {9, 0, 4}, {0.5f, 8, 0.5f}, mat3_identity, true, false},
        // Off the edge where the left and up planes meet: it reaches back past each plane
        // alone, so culling keeps it, but it does not touch the frustum.
        {"off the corner edge", {8, 4.6f, 2.6f}, {0.3f, 0.3f, 2.0f}, diamond, false, false},
        {"across the corner edge", {8, 4.2f, 2.2f}, {0.3f, 0.3f, 2.0f}, diamond, false, true},
    };
    for (const auto& c : boxes) {
        const nuBox local(c.center, c.extents, c.axis);
        const nuBox world(placed.World(c.center), c.extents, c.axis * f.axis);
        EXPECT_EQ(view.IsCulled(local), c.culled) << c.what;
        EXPECT_EQ(view.IntersectsBox(local), c.intersects) << c.what;
        EXPECT_EQ(f.IsCulled(world), c.culled) << c.what;
        EXPECT_EQ(f.IntersectsBox(world), c.intersects) << c.what;
        if (c.axis == mat3_identity) {
            const nuBounds bounds(c.center - c.extents, c.center + c.extents);
            EXPECT_EQ(view.IsCulled(bounds), c.culled) << c.what;
            EXPECT_EQ(view.IntersectsBounds(bounds), c.intersects) << c.what;
        }
    }

    // Empty volumes are culled and intersect nothing.
    nuBounds clearedBounds;
    clearedBounds.Clear();
    nuBox clearedBox;
    clearedBox.Clear();
    EXPECT_TRUE(view.IsCulled(clearedBounds));
    EXPECT_FALSE(view.IntersectsBounds(clearedBounds));
    EXPECT_TRUE(view.IsCulled(clearedBox));
    EXPECT_FALSE(view.IntersectsBox(clearedBox));
    EXPECT_TRUE(view.IsCulled(nuSphere(nuVec3(6, 0, 0), -1.0f)));
    EXPECT_FALSE(view.IntersectsSphere(nuSphere(nuVec3(6, 0, 0), -1.0f)));
    // Inverted on one axis only is empty too.
    EXPECT_TRUE(view.IsCulled(nuBounds(nuVec3(5, 1, -1), nuVec3(7, -1, 1))));
}

TEST(FrustumCullTest, SpheresAtTheBoundaries) {
    // The left plane L·x - F·y = 0 has the unit normal (-5, 10, 0) / √125.
    const float leftNormalY = 10.0f / std::sqrt(125.0f);
    const float leftNormalX = -5.0f / std::sqrt(125.0f);
    nuVec3 nearLeftOut = nuVec3(-1.0f, 0.0f, 0.0f) + nuVec3(leftNormalX, leftNormalY, 0.0f);
    nearLeftOut.Normalize();
    struct sphereCase_t {
        const char* what;
        nuVec3 center;
        float radius;
        bool culled;
        bool intersects;
    };
    const sphereCase_t cases[] = {
        {"small on the axis halfway", {6, 0, 0}, 0.1f, false, true},
        {"center 2r beyond the left plane", nuVec3(6, 3, 0) + nuVec3(leftNormalX, leftNormalY, 0) * 1.0f,
         0.5f, true, false},
        {"center r/2 beyond the left plane", nuVec3(6, 3, 0) + nuVec3(leftNormalX, leftNormalY, 0) * 0.25f,
         0.5f, false, true},
        {"holding the frustum", {6, 0, 0}, 100.0f, false, true},
        {"touching the near plane from before", {1, 0, 0}, 1.0f, false, true},
        {"short of the near plane", {1, 0, 0}, 0.99f, true, false},
        {"short of the far plane", {11, 0, 0}, 0.99f, true, false},
        // Past the far corner (10, 5, 2.5) along the diagonal: within r of each of the three
        // planes there, but farther than r from the corner itself.
        {"off the far corner", nuVec3(10, 5, 2.5f) + nuVec3(0.5f, 0.5f, 0.5f), 0.8f, false, false},
        {"reaching the far corner", nuVec3(10, 5, 2.5f) + nuVec3(0.5f, 0.5f, 0.5f), 0.9f, false, true},
        // 0.85 beyond the edge between the near and left planes, halfway between them: each
        // plane lies nearer than the edge.
        {"off the near left edge", nuVec3(2, 1, 0) + nearLeftOut * 0.85f, 0.8f, false, false},
        {"reaching the near left edge", nuVec3(2, 1, 0) + nearLeftOut * 0.85f, 0.9f, false, true},
    };
    for (const auto& c : cases) {
        const nuSphere s(c.center, c.radius);
        EXPECT_EQ(view.IsCulled(s), c.culled) << c.what;
        EXPECT_EQ(view.IntersectsSphere(s), c.intersects) << c.what;
    }
}

TEST(FrustumCullTest, FrustaAgainstFrusta) {
    // A frustum whose near plane lies past everything of the other.
    const nuFrustum farOff = AxisFrustum(20.0f, 30.0f, 15.0f, 7.5f);
    EXPECT_TRUE(farOff.IsCulled(view));
    EXPECT_FALSE(farOff.IntersectsFrustum(view));
    EXPECT_FALSE(view.IsCulled(farOff) && view.IntersectsFrustum(farOff));

    // Sharing apex and axis, wider or narrower, or the very same frustum: always overlap,
    // with or without a near plane.
    for (const float dNear : {0.0f, 2.0f}) {
        const nuFrustum same =
            MakeFrustum(nuVec3(1, 2, 3), RandomRotations(3).NextQuat().ToMat3(), dNear, 10.0f, 5.0f, 2.5f);
        nuFrustum narrow = same;
        narrow.SetSize(dNear, 10.0f, 1.0f, 1.0f);
        nuFrustum longer = same;
        longer.SetSize(dNear, 40.0f, 20.0f, 10.0f);
        for (const nuFrustum* other :
             {&same, static_cast<const nuFrustum*>(&narrow), static_cast<const nuFrustum*>(&longer)}) {
            EXPECT_FALSE(same.IsCulled(*other)) << dNear;
            EXPECT_TRUE(same.IntersectsFrustum(*other)) << dNear;
            EXPECT_TRUE(other->IntersectsFrustum(same)) << dNear;
        }
    }

    // A frustum whose near plane lies beyond its far plane holds nothing.
    nuFrustum inverted = view;
    inverted.nearDistance = 12.0f;
    EXPECT_TRUE(view.IsCulled(inverted));
    EXPECT_FALSE(view.IntersectsFrustum(inverted));
    EXPECT_FALSE(inverted.IntersectsFrustum(view));
    nuFrustum fitted = view;
    EXPECT_FALSE(fitted.FitFarToFrustum(inverted));
    EXPECT_EQ(fitted.farDistance, 3.0f);

    // Every frustum overlaps itself, although all its edges lie on its own boundary.
    RandomGeometry random(44);
    for (int i = 0; i < 1000; i++) {
        const nuFrustum f = RandomFrustum(random, 20.0f);
        ASSERT_FALSE(f.IsCulled(f)) << "case " << i;
        ASSERT_TRUE(f.IntersectsFrustum(f)) << "case " << i;
    }

    // Facing each other through a gap, and meeting in the middle.
    nuFrustum facing =
        MakeFrustum(nuVec3(25, 0, 0), nuMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), 2.0f, 10.0f, 5.0f, 2.5f);
    EXPECT_FALSE(view.IntersectsFrustum(facing));
    facing.SetFarDistance(16.0f);
    EXPECT_TRUE(view.IntersectsFrustum(facing));
}

TEST(FrustumCullTest, CullingIsConservativeAndOverlapIsExact) {
    SIMDScope simd;
    RandomGeometry random(41);
    int culled[4] = {};
    int overlapping[4] = {};
    int uncaught[4] = {};
    for (int i = 0; i < 3000; i++) {
        const nuFrustum f = RandomFrustum(random, 3.0f);
        const Polyhedron fp = FrustumPolyhedron(f);
        const int kind = i % 4;
        bool isCulled = false;
        bool intersects = false;
        double gap = 0.0;
        if (kind == 0) {
            const nuBox box = RandomBox(random, 10.0f, 0.1f, 4.0f);
            isCulled = f.IsCulled(box);
            intersects = f.IntersectsBox(box);
            gap = SeparationGap(fp, BoxPolyhedron(box));
        } else if (kind == 1) {
            const nuVec3 a = random.Vec(-12.0f, 12.0f);
            const nuBounds bounds(a, a + random.Vec(0.1f, 8.0f));
            isCulled = f.IsCulled(bounds);
            intersects = f.IntersectsBounds(bounds);
            gap = SeparationGap(fp, BoxPolyhedron(nuBox(bounds, vec3_zero, mat3_identity)));
        } else if (kind == 2) {
            const nuFrustum other = RandomFrustum(random, 12.0f);
            isCulled = f.IsCulled(other);
            intersects = f.IntersectsFrustum(other);
            ASSERT_EQ(other.IntersectsFrustum(f), intersects) << "case " << i;
            gap = SeparationGap(fp, FrustumPolyhedron(other));
        } else {
            const nuSphere sphere(random.Vec(-9.0f, 9.0f), random.Float(0.05f, 4.0f));
            isCulled = f.IsCulled(sphere);
            intersects = f.IntersectsSphere(sphere);
            gap = PointPolyhedronDistance(fp, dvec3(sphere.center)) - sphere.radius;
        }
        // Culling never drops what overlaps; the overlap tests decide exactly.
        if (isCulled) {
            ASSERT_GT(gap, -1e-3) << "kind " << kind << " case " << i;
            ASSERT_FALSE(intersects) << "kind " << kind << " case " << i;
            culled[kind]++;
        }
        if (std::fabs(gap) > 1e-3) {
            ASSERT_EQ(intersects, gap < 0) << "kind " << kind << " case " << i << " gap " << gap;
            overlapping[kind] += gap < 0;
            uncaught[kind] += gap > 0 && !isCulled;
        }
    }
    // Each kind is seen culled, overlapping, and apart without being culled.
    for (int kind = 0; kind < 4; kind++) {
        EXPECT_GT(culled[kind], 50) << kind;
        EXPECT_GT(overlapping[kind], 50) << kind;
        EXPECT_GT(uncaught[kind], 0) << kind;
    }
}

TEST(FrustumCullTest, Segments) {
    struct lineCase_t {
        const char* what;
        nuVec3 start, end;
        bool hits;
    };
    const lineCase_t cases[] = {
        {"wholly inside", {4, 0, 0}, {8, 1, 0.5f}, true},
        {"through near and far", {0, 0, 0}, {20, 0, 0}, true},
        {"ending on the left face from inside", {6, 0, 0}, {6, 3, 0}, true},
        {"ending on the left face from outside", {6, 5, 0}, {6, 3, 0}, false},
        {"lying in the left plane", {4, 2, 0}, {8, 4, 0}, false},
        {"crossing the near face", {1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true},
        {"passing the near face outside its rim", {1, 1.2f, 0}, {2.2f, 1.2f, 0}, false},
        {"passing before the near plane", {1, -5, 0}, {1, 5, 0}, false},
        {"crossing both sides", {6, -10, 0}, {6, 10, 0}, true},
        {"outside the far corner", {11, 6, 3}, {9, 6, 3}, false},
        {"a point inside", {6, 1, 1}, {6, 1, 1}, true},
    };
    const placedView_t placed = PlacedView();
    for (const auto& c : cases) {
        EXPECT_EQ(view.LineIntersection(c.start, c.end), c.hits) << c.what;
        EXPECT_EQ(view.LocalLineIntersection(c.start, c.end), c.hits) << c.what;
    }
    // Away from touching, a turned frustum agrees.
    for (const auto& c : cases) {
        if (std::string(c.what).find("face from") == std::string::npos &&
            std::string(c.what) != "lying in the left plane") {
            EXPECT_EQ(placed.frustum.LineIntersection(placed.World(c.start), placed.World(c.end)), c.hits)
                << c.what;
        }
    }

    RandomGeometry random(42);
    int hits = 0;
    int tested = 0;
    for (int i = 0; i < 4000; i++) {
        const nuFrustum f = RandomFrustum(random, 3.0f);
        const nuVec3 a = random.Vec(-8.0f, 8.0f);
        const nuVec3 b = i % 3 == 0 ? a + random.Vec(-2.0f, 2.0f) : random.Vec(-8.0f, 8.0f);
        const double gap = SeparationGap(FrustumPolyhedron(f), SegmentPolyhedron(a, b));
        if (std::fabs(gap) < 1e-3) {
            continue;
        }
        tested++;
        hits += gap < 0;
        ASSERT_EQ(f.LineIntersection(a, b), gap < 0) << "case " << i << " gap " << gap;
    }
    EXPECT_GT(hits, tested / 20);
}

TEST(FrustumCullTest, Rays) {
    float scale1 = 0.0f;
    float scale2 = 0.0f;
    // Along the view axis from the apex: in at the near plane, out at the far plane.
    const placedView_t placed = PlacedView();
    EXPECT_TRUE(
        placed.frustum.RayIntersection(placed.frustum.origin, placed.frustum.axis[0], scale1, scale2));
    EXPECT_NEAR(scale1, 2.0f, 1e-5f);
    EXPECT_NEAR(scale2, 10.0f, 1e-5f);

    // The whole line counts, also behind the start; a start inside is a hit by itself.
    EXPECT_TRUE(view.RayIntersection(nuVec3(20, 0, 0), nuVec3(1, 0, 0), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, -18.0f);
    EXPECT_FLOAT_EQ(scale2, -10.0f);
    EXPECT_TRUE(view.RayIntersection(nuVec3(6, 0, 0), nuVec3(0, 0, 1), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, -1.5f);
    EXPECT_FLOAT_EQ(scale2, 1.5f);
    EXPECT_FALSE(view.RayIntersection(nuVec3(6, 5.5f, 0), nuVec3(1, 0, 0), scale1, scale2));
    EXPECT_LT(scale2, scale1);
    // Grazing the far corner edge touches it once.
    EXPECT_TRUE(view.RayIntersection(nuVec3(6, 5, 0), nuVec3(1, 0, 0), scale1, scale2));
    EXPECT_FLOAT_EQ(scale1, 4.0f);
    EXPECT_FLOAT_EQ(scale2, 4.0f);

    RandomGeometry random(43);
    int hits = 0;
    for (int i = 0; i < 3000; i++) {
        const nuFrustum f = RandomFrustum(random, 3.0f);
        const nuVec3 start = random.Vec(-8.0f, 8.0f);
        const nuVec3 dir = random.Vec(-2.0f, 2.0f);
        double enter;
        double exit;
        const bool expected = ReferenceLineClip(f, start, dir, enter, exit);
        const float dirLength = dir.Length();
        if (expected && (exit - enter) * dirLength < 1e-2) {
            continue; // grazing
        }
        const bool hit = f.RayIntersection(start, dir, scale1, scale2);
        if (!expected) {
            // A line that passes by a margin misses.
            const double gap = SeparationGap(FrustumPolyhedron(f),
                                             SegmentPolyhedron(start - dir * 1000.0f, start + dir * 1000.0f));
            if (gap > 1e-3) {
                ASSERT_FALSE(hit) << "case " << i;
            }
            continue;
        }
        hits++;
        ASSERT_TRUE(hit) << "case " << i;
        ASSERT_NEAR(scale1, enter, 1e-3 * (1.0 + std::fabs(enter))) << "case " << i;
        ASSERT_NEAR(scale2, exit, 1e-3 * (1.0 + std::fabs(exit))) << "case " << i;
    }
    EXPECT_GT(hits, 300);
}

TEST(FrustumCullTest, Windings) {
    const struct {
        const char* what;
        nuWinding w;
        bool culled;
        bool intersects;
    } cases[] = {
        // The AND over no points keeps every bit.
        {"no points", nuWinding(), true, false},
        {"a small triangle inside", MakeWinding({{6, 0, 0}, {6, 1, 1}, {7, 0, -1}}), false, true},
        {"a single point inside", MakeWinding({{6, 1, 1}}), false, true},
        {"wholly beyond the left plane", MakeWinding({{6, 4, 0}, {6, 9, 1}, {8, 6, -1}}), true, false},
        {"wholly before the near plane", MakeWinding({{1, -9, -9}, {1, 9, -9}, {1, 9, 9}}), true, false},
        // Every point and every edge lies outside; the frustum's edges pass through it.
        {"a wall across the view", MakeWinding({{6, 20, 20}, {6, 20, -20}, {6, -20, -20}, {6, -20, 20}}),
         false, true},
        {"a wall across the view, facing the other way",
         MakeWinding({{6, -20, 20}, {6, -20, -20}, {6, 20, -20}, {6, 20, 20}}), false, true},
        {"crossing a side face", MakeWinding({{6, 0, 0}, {6, 9, 1}, {7, 9, -1}}), false, true},
        // Its points lie outside different planes, so culling cannot tell; its plane y = 6
        // passes beside the whole frustum.
        {"a plane that does not reach the frustum",
         MakeWinding({{0, 6, -20}, {20, 6, -20}, {20, 6, 20}, {0, 6, 20}}), false, false},
        // Beyond the left and the up planes, cutting past the corner between them.
        {"cutting past a corner", MakeWinding({{8, 10, 0}, {8, 0, 5}, {9, 10, 5}}), false, false},
        // A segment has no plane to test the frustum's edges against.
        {"a segment past a corner", MakeWinding({{8, 10, 0}, {8, 0, 5}}), false, false},
        {"a segment through the view", MakeWinding({{6, -9, 0}, {6, 9, 0}}), false, true},
    };
    const placedView_t placed = PlacedView();
    for (const auto& c : cases) {
        EXPECT_EQ(view.IsCulled(c.w), c.culled) << c.what;
        EXPECT_EQ(view.IntersectsWinding(c.w), c.intersects) << c.what;

        nuWinding world;
        for (int i = 0; i < c.w.GetNumPoints(); i++) {
            world.AddPoint(placed.World(c.w[i].ToVec3()));
        }
        EXPECT_EQ(placed.frustum.IsCulled(world), c.culled) << c.what;
        EXPECT_EQ(placed.frustum.IntersectsWinding(world), c.intersects) << c.what;
    }

    // Against the separating-axis reference.
    RandomGeometry random(43);
    int culled = 0;
    int overlapping = 0;
    int uncaught = 0;
    for (int i = 0; i < 3000; i++) {
        const nuFrustum f = RandomFrustum(random, 3.0f);
        const nuWinding w =
            RandomWinding(random, random.Vec(-6.0f, 6.0f), random.Float(0.3f, 8.0f), 3 + i % 6);
        const bool isCulled = f.IsCulled(w);
        const bool intersects = f.IntersectsWinding(w);
        const double gap = SeparationGap(FrustumPolyhedron(f), WindingPolyhedron(w));
        if (isCulled) {
            ASSERT_GT(gap, -1e-3) << "case " << i;
            ASSERT_FALSE(intersects) << "case " << i;
            culled++;
        }
        if (std::fabs(gap) > 1e-3) {
            ASSERT_EQ(intersects, gap < 0) << "case " << i << " gap " << gap;
            overlapping += gap < 0;
            uncaught += gap > 0 && !isCulled;
        }
    }
    EXPECT_GT(culled, 1000);
    EXPECT_GT(overlapping, 300);
    EXPECT_GT(uncaught, 100);
}
