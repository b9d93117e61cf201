// Projected ranges of bounds, boxes, spheres and frusta in the view of a frustum, and the
// range of a frustum clipped to a box. The reference clips the volumes' faces to each
// other and to the view's side planes in double precision and projects every vertex of
// the part that remains: the view coordinates and the greatest depth must match it, the
// least depth may reach further back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FrustumTestUtil.h"
#include "WindingTestUtil.h"
#include "corelib/geometry/Box.h"
#include "corelib/geometry/Frustum.h"
#include "corelib/geometry/Sphere.h"
#include "corelib/geometry/Winding.h"

namespace {

// Near 1, far 20, half-width 10 and half-height 5 at the far plane, looking down +x.
const nuFrustum view = AxisFrustum(1.0f, 20.0f, 10.0f, 5.0f);

// Inside where n · p + d ≤ 0.
struct dplane {
    dvec3 n;
    double d;
};

std::vector<dvec3> ClipPolygon(const std::vector<dvec3>& poly, const dplane& plane) {
    std::vector<dvec3> out;
    for (size_t i = 0; i < poly.size(); i++) {
        const dvec3& a = poly[i];
        const dvec3& b = poly[(i + 1) % poly.size()];
        const double da = plane.n * a + plane.d;
        const double db = plane.n * b + plane.d;
        if (da <= 0) {
            out.push_back(a);
        }
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            out.push_back(a + (b - a) * (da / (da - db)));
        }
    }
    return out;
}

Polyhedron ToLocal(const Polyhedron& poly, const nuFrustum& f) {
    Polyhedron local = poly;
    const dvec3 o(f.origin);
    for (dvec3& v : local.verts) {
        const dvec3 d = v - o;
        v = dvec3(d * dvec3(f.axis[0]), d * dvec3(f.axis[1]), d * dvec3(f.axis[2]));
    }
    return local;
}

std::vector<dplane> Planes(const Polyhedron& poly) {
    std::vector<dplane> planes;
    const std::vector<dvec3> normals = FaceNormals(poly);
    for (size_t i = 0; i < poly.faces.size(); i++) {
        if (normals[i].Length() > 0) {
            planes.push_back({normals[i], -(normals[i] * poly.verts[poly.faces[i][0]])});
        }
    }
    return planes;
}

// The four side planes of a frustum in its own local space.
std::vector<dplane> SidePlanes(const nuFrustum& f) {
    const double F = f.farDistance;
    const double L = f.leftExtent;
    const double U = f.upExtent;
    return {{dvec3(-L, F, 0), 0}, {dvec3(-L, -F, 0), 0}, {dvec3(-U, 0, F), 0}, {dvec3(-U, 0, -F), 0}};
}

// The vertices of the intersection of convex polyhedra (in view space) with the view's
// pyramid: each face of each polyhedron clipped by all the other planes.
std::vector<dvec3> IntersectionVertices(const std::vector<Polyhedron>& polys, const nuFrustum& f) {
    std::vector<std::vector<dplane>> planes;
    for (const Polyhedron& p : polys) {
        planes.push_back(Planes(p));
    }
    const std::vector<dplane> sides = SidePlanes(f);
    std::vector<dvec3> vertices;
    for (size_t i = 0; i < polys.size(); i++) {
        for (const auto& face : polys[i].faces) {
            std::vector<dvec3> poly;
            for (int v : face) {
                poly.push_back(polys[i].verts[v]);
            }
            for (size_t j = 0; j < polys.size(); j++) {
                if (j != i) {
                    for (const dplane& plane : planes[j]) {
                        poly = ClipPolygon(poly, plane);
                    }
                }
            }
            for (const dplane& plane : sides) {
                poly = ClipPolygon(poly, plane);
            }
            vertices.insert(vertices.end(), poly.begin(), poly.end());
        }
    }
    return vertices;
}

struct reference_t {
    bool empty = true;
    bool onCornerRay = false; // a vertex on the view's corner edges
    double min[3] = {1e300, 1e300, 1e300};
    double max[3] = {-1e300, -1e300, -1e300};
};

reference_t ProjectVertices(const std::vector<dvec3>& vertices, const nuFrustum& f) {
    reference_t r;
    for (const dvec3& v : vertices) {
        if (v.x <= 1e-6) {
            continue;
        }
        const double p[3] = {v.x, f.farDistance * v.y / (f.leftExtent * v.x),
                             f.farDistance * v.z / (f.upExtent * v.x)};
        for (int k = 0; k < 3; k++) {
            r.min[k] = std::min(r.min[k], p[k]);
            r.max[k] = std::max(r.max[k], p[k]);
        }
        r.empty = false;
        r.onCornerRay |= std::fabs(std::fabs(p[1]) - 1.0) < 1e-9 && std::fabs(std::fabs(p[2]) - 1.0) < 1e-9;
    }
    return r;
}

// The range holds the reference; with `exact`, the view coordinates and the greatest depth
// match it (the least depth may reach further back).
::testing::AssertionResult RangeMatches(const nuBounds& range, const reference_t& ref, bool exact) {
    const double tolerance = 2e-3;
    for (int k = 0; k < 3; k++) {
        const double depthScale = k == 0 ? std::max(1.0, ref.max[0]) : 1.0;
        if (range[0][k] > ref.min[k] + tolerance * depthScale ||
            range[1][k] < ref.max[k] - tolerance * depthScale) {
            return ::testing::AssertionFailure()
                   << "axis " << k << ": range " << range[0][k] << " .. " << range[1][k] << " does not hold "
                   << ref.min[k] << " .. " << ref.max[k];
        }
        if (!exact) {
            continue;
        }
        if (k != 0 && range[0][k] < ref.min[k] - tolerance) {
            return ::testing::AssertionFailure()
                   << "axis " << k << ": minimum " << range[0][k] << ", expected " << ref.min[k];
        }
        if (range[1][k] > ref.max[k] + tolerance * depthScale) {
            return ::testing::AssertionFailure()
                   << "axis " << k << ": maximum " << range[1][k] << ", expected " << ref.max[k];
        }
    }
    return ::testing::AssertionSuccess();
}

// A point somewhere in front of the view, often beyond its sides.
nuVec3 InFrontOf(const nuFrustum& v, RandomGeometry& random) {
    const float depth = random.Float(-3.0f, 1.3f * v.farDistance);
    return v.origin + v.axis[0] * depth +
           v.axis[1] * (random.Float(-1.5f, 1.5f) * v.leftExtent * depth / v.farDistance) +
           v.axis[2] * (random.Float(-1.5f, 1.5f) * v.upExtent * depth / v.farDistance);
}

bool IsCleared(const nuBounds& range) {
    return range[0] == nuVec3(1e30f, 1e30f, 1e30f) && range[1] == nuVec3(-1e30f, -1e30f, -1e30f);
}

} // namespace

TEST(FrustumRangeTest, BoxesAtTheEdgesOfTheView) {
    nuBounds range;

    // Around the apex: the whole view rectangle and the box's depth along the view axis.
    const nuBox aroundApex(nuVec3(0.5f, 0.0f, 0.0f), nuVec3(2.0f, 1.0f, 1.0f), mat3_identity);
    ASSERT_TRUE(view.ProjectedRange(aroundApex, range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(-1.5f, -1.0f, -1.0f), nuVec3(2.5f, 1.0f, 1.0f)), 0.0f));
    // The apex on the box's surface counts as inside.
    ASSERT_TRUE(
        view.ProjectedRange(nuBox(nuVec3(2.0f, 0.0f, 0.0f), nuVec3(2.0f, 1.0f, 1.0f), mat3_identity), range));
    EXPECT_EQ(range[0].y, -1.0f);
    EXPECT_EQ(range[1].z, 1.0f);

    // Wholly beyond the right side plane: false, and nothing of the range is left.
    EXPECT_FALSE(view.ProjectedRange(
        nuBox(nuVec3(10.0f, -8.0f, 0.0f), nuVec3(1.0f, 1.0f, 1.0f), mat3_identity), range));
    EXPECT_TRUE(IsCleared(range));
    nuBox cleared;
    cleared.Clear();
    EXPECT_FALSE(view.ProjectedRange(cleared, range));
    EXPECT_TRUE(IsCleared(range));
    nuBounds clearedBounds;
    clearedBounds.Clear();
    EXPECT_FALSE(view.ProjectedRange(clearedBounds, range));

    // Wholly inside the pyramid: the corners alone, within the view rectangle.
    ASSERT_TRUE(view.ProjectedRange(nuBounds(nuVec3(9.0f, -1.0f, -1.0f), nuVec3(11.0f, 2.0f, 1.0f)), range));
    EXPECT_TRUE(BoundsNear(
        range, nuBounds(nuVec3(9.0f, -2.0f / 9.0f, -4.0f / 9.0f), nuVec3(11.0f, 4.0f / 9.0f, 4.0f / 9.0f)),
        1e-6f));

    // Across the left plane only: y reaches +1, and no corner ray is needed.
    ASSERT_TRUE(view.ProjectedRange(nuBounds(nuVec3(9.0f, 0.0f, -1.0f), nuVec3(11.0f, 8.0f, 1.0f)), range));
    EXPECT_FLOAT_EQ(range[1].y, 1.0f);
    EXPECT_FLOAT_EQ(range[0].y, 0.0f);
    EXPECT_FLOAT_EQ(range[1].x, 11.0f);

    // Across the left and up planes' corner: the corner ray passes through the box.
    ASSERT_TRUE(view.ProjectedRange(nuBounds(nuVec3(9.0f, 4.0f, 2.0f), nuVec3(11.0f, 8.0f, 4.0f)), range));
    EXPECT_FLOAT_EQ(range[1].y, 1.0f);
    EXPECT_FLOAT_EQ(range[1].z, 1.0f);
    EXPECT_FLOAT_EQ(range[1].x, 11.0f);
}

TEST(FrustumRangeTest, LocalEdges) {
    nuBounds range;
    range.Clear();
    int startCull;
    int endCull;
    // From behind the apex into the view: the depth stops at 0, and the crossings of the
    // side planes and the inner end point enter the range.
    view.AddLocalEdgeComputeCull(nuVec3(-4.0f, 0.0f, 0.0f), nuVec3(10.0f, 0.0f, 0.0f), startCull, endCull,
                                 range);
    EXPECT_EQ(startCull, FRUSTUM_CULL_LEFT | FRUSTUM_CULL_RIGHT | FRUSTUM_CULL_UP | FRUSTUM_CULL_DOWN);
    EXPECT_EQ(endCull, 0);
    EXPECT_EQ(range[0].x, 0.0f);
    EXPECT_EQ(range[1].x, 10.0f);
    EXPECT_EQ(range[0].y, 0.0f);
    EXPECT_EQ(range[1].y, 0.0f);

    // Across the left plane at x = 10, y = 5.
    range.Clear();
    view.AddLocalEdgeComputeCull(nuVec3(10.0f, 0.0f, 1.0f), nuVec3(10.0f, 8.0f, 1.0f), startCull, endCull,
                                 range);
    EXPECT_EQ(startCull, 0);
    EXPECT_EQ(endCull, FRUSTUM_CULL_LEFT);
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(10.0f, 0.0f, 0.4f), nuVec3(10.0f, 1.0f, 0.4f)), 1e-6f));

    // Known cull bits: only the planes whose bits differ are crossed, and no end points or
    // depths are added.
    range.Clear();
    view.AddLocalEdgeKnownCull(nuVec3(10.0f, 0.0f, 1.0f), nuVec3(10.0f, 8.0f, 1.0f), 0, FRUSTUM_CULL_LEFT,
                               range);
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(10.0f, 1.0f, 0.4f), nuVec3(10.0f, 1.0f, 0.4f)), 1e-6f));
    range.Clear();
    view.AddLocalEdgeKnownCull(nuVec3(10.0f, 0.0f, 1.0f), nuVec3(10.0f, 8.0f, 1.0f), FRUSTUM_CULL_LEFT,
                               FRUSTUM_CULL_LEFT, range);
    EXPECT_TRUE(IsCleared(range));

    // Ray fractions through bounds: in at the first face, out at the last.
    float scale1;
    float scale2;
    const nuBounds unit(nuVec3(-1.0f, -1.0f, -1.0f), nuVec3(1.0f, 1.0f, 1.0f));
    RayFractionsInBounds(unit, nuVec3(-5.0f, 0.0f, 0.0f), nuVec3(2.0f, 0.0f, 0.0f), scale1, scale2);
    EXPECT_FLOAT_EQ(scale1, 2.0f);
    EXPECT_FLOAT_EQ(scale2, 3.0f);
    RayFractionsInBounds(unit, nuVec3(-5.0f, 3.0f, 0.0f), nuVec3(2.0f, 0.0f, 0.0f), scale1, scale2);
    EXPECT_EQ(scale1, 1e30f);
    EXPECT_EQ(scale2, -1e30f);
}

TEST(FrustumRangeTest, SpheresTakeTheWholeView) {
    nuBounds range;
    ASSERT_TRUE(view.ProjectedRange(nuSphere(nuVec3(5.0f, 1.0f, 0.0f), 1.0f), range));
    EXPECT_EQ(range, nuBounds(nuVec3(0.0f, -1.0f, -1.0f), nuVec3(20.0f, 1.0f, 1.0f)));
    // Farther than the radius beyond the right plane.
    EXPECT_FALSE(view.ProjectedRange(nuSphere(nuVec3(5.0f, -5.0f, 0.0f), 1.0f), range));
    EXPECT_FALSE(view.ProjectedRange(nuSphere(nuVec3(5.0f, 0.0f, 0.0f), -1.0f), range));
    EXPECT_TRUE(IsCleared(range));
}

TEST(FrustumRangeTest, FrustaInTheView) {
    nuBounds range;
    // The apex inside the other frustum: its depth along the view axis and the whole view.
    const nuFrustum around = MakeFrustum(nuVec3(-5.0f, 0.0f, 0.0f), mat3_identity, 1.0f, 30.0f, 10.0f, 10.0f);
    ASSERT_TRUE(view.ProjectedRange(around, range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(-4.0f, -1.0f, -1.0f), nuVec3(25.0f, 1.0f, 1.0f)), 1e-5f));

    // A frustum whose near plane lies beyond its far plane holds nothing.
    nuFrustum inverted = around;
    inverted.nearDistance = 40.0f;
    EXPECT_FALSE(view.ProjectedRange(inverted, range));
    EXPECT_TRUE(IsCleared(range));

    // Wholly beyond the up plane.
    const nuFrustum above = MakeFrustum(nuVec3(5.0f, 0.0f, 10.0f), mat3_identity, 1.0f, 5.0f, 1.0f, 1.0f);
    EXPECT_FALSE(view.ProjectedRange(above, range));
    EXPECT_TRUE(IsCleared(range));
}

TEST(FrustumRangeTest, RangesMatchTheClippedVolume) {
    RandomGeometry random(51);
    int inView = 0;
    int cornerRays = 0;
    for (int i = 0; i < 600; i++) {
        const nuFrustum v = i % 2 == 0 ? view : RandomFrustum(random, 3.0f);
        nuBounds range;
        bool ok;
        bool apexInside;
        Polyhedron volume;
        if (i % 3 == 2) {
            nuFrustum other = RandomFrustum(random, 12.0f);
            other.origin = InFrontOf(v, random);
            ok = v.ProjectedRange(other, range);
            apexInside = other.ContainsPoint(v.origin);
            volume = FrustumPolyhedron(other);
        } else {
            nuBox box = RandomBox(random, 12.0f, 0.2f, 5.0f);
            box.center = InFrontOf(v, random);
            if (i % 3 == 1) {
                box.axis = mat3_identity;
                ok = v.ProjectedRange(nuBounds(box.center - box.extents, box.center + box.extents), range);
            } else {
                ok = v.ProjectedRange(box, range);
            }
            const nuVec3 apex = box.axis * (v.origin - box.center);
            apexInside = std::fabs(apex.x) <= box.extents.x && std::fabs(apex.y) <= box.extents.y &&
                         std::fabs(apex.z) <= box.extents.z;
            volume = BoxPolyhedron(box);
        }
        const reference_t ref = ProjectVertices(IntersectionVertices({ToLocal(volume, v)}, v), v);
        if (!ok) {
            // Only a volume wholly outside one side plane is refused.
            ASSERT_TRUE(ref.empty || ref.max[1] - ref.min[1] < 1e-3 || ref.max[2] - ref.min[2] < 1e-3)
                << "case " << i;
            ASSERT_TRUE(IsCleared(range)) << "case " << i;
            continue;
        }
        if (ref.empty) {
            continue;
        }
        inView++;
        cornerRays += ref.onCornerRay;
        ASSERT_TRUE(RangeMatches(range, ref, !apexInside)) << "case " << i;
        ASSERT_GE(range[0].x, apexInside ? -1e30f : 0.0f) << "case " << i;
    }
    EXPECT_GT(inView, 200);
    EXPECT_GT(cornerRays, 10);
}

TEST(FrustumRangeTest, ClippedCornerEdges) {
    // Looking down +x from the origin into a box from x = 4 to 8.
    const nuFrustum projected = AxisFrustum(1.0f, 10.0f, 2.0f, 1.0f);
    const nuBox box(nuVec3(6.0f, 0.0f, 0.0f), nuVec3(2.0f, 3.0f, 3.0f), mat3_identity);
    float fractions[4];
    int faces[4];
    projected.ClipCornerEdgesToBox(box, fractions, faces);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fractions[i], 0.8f) << i;
        EXPECT_EQ(faces[i], 2) << i;
    }

    // Wider: the left and right edges leave through the y faces first.
    const nuFrustum wide = AxisFrustum(1.0f, 10.0f, 5.0f, 1.0f);
    wide.ClipCornerEdgesToBox(box, fractions, faces);
    const int expectedFaces[4] = {8, 4, 4, 8}; // ring order: +left +up, -left +up, -left -up, +left -up
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fractions[i], 0.6f) << i;
        EXPECT_EQ(faces[i], expectedFaces[i]) << i;
    }

    // A pencil of zero width runs along the box's x axis: the x faces alone decide.
    const nuFrustum pencil = AxisFrustum(1.0f, 10.0f, 0.0f, 0.0f);
    pencil.ClipCornerEdgesToBox(box, fractions, faces);
    EXPECT_FLOAT_EQ(fractions[0], 0.8f);
    EXPECT_EQ(faces[0], 2);
    // Looking the other way it leaves through the -x face behind the apex; the fraction is
    // raised to (near + 1) / far.
    const nuFrustum backwards =
        MakeFrustum(vec3_zero, nuMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), 1.0f, 10.0f, 0.0f, 0.0f);
    backwards.ClipCornerEdgesToBox(box, fractions, faces);
    EXPECT_FLOAT_EQ(fractions[2], 0.2f);
    EXPECT_EQ(faces[2], 1);

    // Segments clipped to the side planes: from inside out through the left plane at y = 4.
    const nuVec3 local[2] = {nuVec3(8.0f, 0.0f, 0.0f), nuVec3(8.0f, 8.0f, 0.0f)};
    const nuVec3 out[2] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(0.0f, 80.0f, 0.0f)};
    nuVec3 start;
    nuVec3 end;
    int startPlane;
    int endPlane;
    ASSERT_TRUE(wide.ClipLocalSegmentToSides(local, out, 0, 1, start, end, startPlane, endPlane));
    EXPECT_EQ(start, out[0]);
    EXPECT_TRUE(Vec3Near(end, nuVec3(0.0f, 40.0f, 0.0f), 1e-5f));
    EXPECT_EQ(startPlane, -1);
    EXPECT_EQ(endPlane, 0);
    // Edges from the two far points of a side plane to a point: only their crossings.
    const nuVec3 farPoints[4] = {{10, 8, 1}, {10, -8, 1}, {10, -8, -1}, {10, 8, -1}};
    const int farCull[4] = {FRUSTUM_CULL_LEFT, FRUSTUM_CULL_RIGHT, FRUSTUM_CULL_RIGHT, FRUSTUM_CULL_LEFT};
    nuBounds range;
    range.Clear();
    EXPECT_FALSE(view.AddClipPlaneEdges(farPoints, farCull, nuVec3(10, 0, 0), 0, -1, range));
    EXPECT_TRUE(IsCleared(range));
    EXPECT_TRUE(view.AddClipPlaneEdges(farPoints, farCull, nuVec3(10, 0, 0), 0, 0, range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(10, 1, -0.25f), nuVec3(10, 1, 0.25f)), 1e-6f));
    range.Clear();
    EXPECT_TRUE(view.AddClipPlaneEdges(farPoints, farCull, nuVec3(10, 0, 0), 0, 1, range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(10, -1, -0.25f), nuVec3(10, -1, 0.25f)), 1e-6f));

    // Wholly beyond the left plane.
    const nuVec3 beyond[2] = {nuVec3(8.0f, 5.0f, 0.0f), nuVec3(8.0f, 8.0f, 0.0f)};
    EXPECT_FALSE(wide.ClipLocalSegmentToSides(beyond, out, 0, 1, start, end, startPlane, endPlane));
}

TEST(FrustumRangeTest, ClippedRangesHoldTheClippedVolume) {
    nuBounds range;
    // The view's apex inside the projected frustum: the depths both reach, the whole view.
    const nuFrustum light = MakeFrustum(nuVec3(-5.0f, 0.0f, 0.0f), mat3_identity, 1.0f, 30.0f, 15.0f, 15.0f);
    const nuBox box(nuVec3(10.0f, 0.0f, 0.0f), nuVec3(4.0f, 4.0f, 4.0f), mat3_identity);
    ASSERT_TRUE(view.ClippedProjectedRange(light, box, range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(6.0f, -1.0f, -1.0f), nuVec3(14.0f, 1.0f, 1.0f)), 1e-5f));

    // Nothing of the clipped frustum in view: true, the view rectangle left empty.
    const nuFrustum behind =
        MakeFrustum(nuVec3(-10.0f, 0.0f, 0.0f), nuMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), 1.0f, 5.0f, 1.0f, 1.0f);
    EXPECT_TRUE(view.ClippedProjectedRange(
        behind, nuBox(nuVec3(-12.0f, 0.0f, 0.0f), nuVec3(1, 1, 1), mat3_identity), range));
    EXPECT_GT(range[0].y, range[1].y);

    // An empty projected frustum or box leaves the range cleared.
    nuFrustum inverted = light;
    inverted.nearDistance = 40.0f;
    EXPECT_TRUE(view.ClippedProjectedRange(inverted, box, range));
    EXPECT_TRUE(IsCleared(range));
    nuBox cleared;
    cleared.Clear();
    const nuFrustum aside =
        MakeFrustum(nuVec3(10.0f, 10.0f, 0.0f), nuMat3(0, -1, 0, 1, 0, 0, 0, 0, 1), 1.0f, 30.0f, 5.0f, 5.0f);
    EXPECT_TRUE(view.ClippedProjectedRange(aside, cleared, range));
    EXPECT_TRUE(IsCleared(range));

    // A light from the side through a box in view: the part of the box it lights.
    ASSERT_FALSE(aside.ContainsPoint(view.origin));
    ASSERT_TRUE(view.ClippedProjectedRange(aside, box, range));
    const reference_t lit = ProjectVertices(
        IntersectionVertices({ToLocal(FrustumPolyhedron(aside), view), ToLocal(BoxPolyhedron(box), view)},
                             view),
        view);
    EXPECT_TRUE(RangeMatches(range, lit, true));
    EXPECT_LT(range[1].x - range[0].x, 8.0f); // less than the whole box

    RandomGeometry random(52);
    int inView = 0;
    for (int i = 0; i < 1000; i++) {
        const nuFrustum v = i % 2 == 0 ? view : RandomFrustum(random, 3.0f);
        nuFrustum p = RandomFrustum(random, 10.0f);
        nuBox b = RandomBox(random, 10.0f, 0.5f, 6.0f);
        b.center = InFrontOf(v, random);
        if (i % 2 == 1) {
            p.origin = InFrontOf(v, random);
        }
        if (i % 4 == 0) {
            // Aim the projected frustum at the box, as lights are aimed at entities.
            if (!p.EncloseProjection(b, p.origin, p.farDistance + 20.0f) || p.nearDistance > p.farDistance) {
                continue;
            }
        }
        ASSERT_TRUE(v.ClippedProjectedRange(p, b, range)) << "case " << i;
        const reference_t ref = ProjectVertices(
            IntersectionVertices({ToLocal(FrustumPolyhedron(p), v), ToLocal(BoxPolyhedron(b), v)}, v), v);
        // Overlaps thinner than rounding may go either way.
        if (ref.empty || (ref.max[0] - ref.min[0] < 1e-3 && ref.max[1] - ref.min[1] < 1e-3 &&
                          ref.max[2] - ref.min[2] < 1e-3)) {
            continue;
        }
        inView++;
        // From inside the projected frustum the whole view rectangle is taken.
        ASSERT_TRUE(RangeMatches(range, ref, !p.ContainsPoint(v.origin))) << "case " << i;
    }
    EXPECT_GT(inView, 200);
}

TEST(FrustumRangeTest, Windings) {
    nuBounds range;
    EXPECT_FALSE(view.ProjectedRange(nuWinding(), range));
    EXPECT_TRUE(IsCleared(range));

    // Wholly beyond the right side plane.
    EXPECT_FALSE(view.ProjectedRange(MakeWinding({{10, -6, 0}, {10, -9, 1}, {12, -8, -1}}), range));
    EXPECT_TRUE(IsCleared(range));

    // Wholly inside: its points alone.
    EXPECT_TRUE(view.ProjectedRange(MakeWinding({{10, 0, 0}, {10, 2, 1}, {12, -2, -1}}), range));
    EXPECT_TRUE(
        BoundsNear(range, nuBounds(nuVec3(10, -1.0f / 3.0f, -1.0f / 3.0f), nuVec3(12, 0.4f, 0.4f)), 1e-6f));

    // Crossing only the left plane: it reaches the left edge of the view, no corner ray.
    EXPECT_TRUE(view.ProjectedRange(MakeWinding({{10, 0, 0}, {10, 8, 1}, {12, 0, -1}}), range));
    EXPECT_EQ(range[1].y, 1.0f);
    EXPECT_LT(range[1].z, 1.0f);
    EXPECT_GT(range[0].z, -1.0f);

    // A wall across the whole view at depth 10: every point and edge is outside, and the
    // four corner rays meet it halfway to the far plane.
    EXPECT_TRUE(view.ProjectedRange(MakeWinding({{10, 20, 20}, {10, 20, -20}, {10, -20, -20}, {10, -20, 20}}),
                                    range));
    EXPECT_TRUE(BoundsNear(range, nuBounds(nuVec3(10, -1, -1), nuVec3(10, 1, 1)), 1e-5f));

    // A floor below the apex, reaching back behind it: the lines of the two upper corner
    // rays meet it behind the apex, which is no part of the view. The visible part runs
    // from depth 10 (where the floor enters the view) to 30, on the right-hand side.
    EXPECT_TRUE(view.ProjectedRange(MakeWinding({{-20, -5, -10}, {30, -5, -10}, {30, -5, 10}, {-20, -5, 10}}),
                                    range));
    EXPECT_FLOAT_EQ(range[1].x, 30.0f);
    EXPECT_GE(range[0].x, 0.0f);
    EXPECT_FLOAT_EQ(range[0].y, -1.0f);
    EXPECT_FLOAT_EQ(range[1].y, -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(range[0].z, -1.0f);
    EXPECT_FLOAT_EQ(range[1].z, 1.0f);
}

TEST(FrustumRangeTest, WindingRangesMatchTheClippedPolygon) {
    RandomGeometry random(53);
    int inView = 0;
    int cornerRays = 0;
    for (int i = 0; i < 1500; i++) {
        const nuFrustum v = i % 2 == 0 ? view : RandomFrustum(random, 3.0f);
        const nuWinding w = RandomWinding(random, InFrontOf(v, random), random.Float(0.5f, 12.0f), 3 + i % 7);
        nuBounds range;
        const bool ok = v.ProjectedRange(w, range);
        const reference_t ref =
            ProjectVertices(IntersectionVertices({ToLocal(WindingPolyhedron(w), v)}, v), v);
        if (!ok) {
            ASSERT_TRUE(ref.empty || ref.max[1] - ref.min[1] < 1e-3 || ref.max[2] - ref.min[2] < 1e-3)
                << "case " << i;
            ASSERT_TRUE(IsCleared(range)) << "case " << i;
            continue;
        }
        if (ref.empty) {
            continue;
        }
        inView++;
        cornerRays += ref.onCornerRay;
        ASSERT_TRUE(RangeMatches(range, ref, true)) << "case " << i;
        ASSERT_GE(range[0].x, 0.0f) << "case " << i;
    }
    EXPECT_GT(inView, 500);
    EXPECT_GT(cornerRays, 20);
}
