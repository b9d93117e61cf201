// The triangle surface: edge building, topology and the plane and ray queries.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "SurfaceTestUtil.h"
#include "corelib/geometry/Surface.h"

namespace {

// A tetrahedron whose triangle normals (a − b) × (c − b) point out of the solid.
void FillTetrahedron(nuSurface& s, bool outward = true) {
    if (outward) {
        FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    } else {
        FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    }
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0); its normal is −z.
void FillTriangle(nuSurface& s) {
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
}

} // namespace

TEST(SurfaceTest, NewSurfaceHasNothing) {
    const nuSurface s;
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(s.GetNumIndexes(), 0);
    EXPECT_EQ(s.GetNumEdges(), 0);
    EXPECT_EQ(s.vertices.GetGranularity(), 16);
    EXPECT_EQ(s.triEdges.GetGranularity(), 16);
    EXPECT_TRUE(s.IsClosed());
    EXPECT_FALSE(s.IsConnected());
    EXPECT_EQ(s.FindEdge(0, 1), 0);
    EXPECT_EQ(s.PlaneSide(nuPlane(1, 0, 0, 0), 0.1f), SIDE_ON);
    EXPECT_EQ(s.PlaneDistance(nuPlane(1, 0, 0, 0)), 1e30f);
    float scale = 0.0f;
    EXPECT_FALSE(s.RayIntersection(nuVec3(0, 0, 0), nuVec3(1, 0, 0), scale));
    EXPECT_EQ(scale, 1e30f);
}

TEST(SurfaceTest, SingleTriangleEdges) {
    nuSurface s;
    FillTriangle(s);
    ASSERT_EQ(s.GetNumEdges(), 4);
    const surfEdge_t expected[4] = {
        {{0, 0}, {0, 0}}, {{0, 1}, {0, -1}}, {{1, 2}, {0, -1}}, {{0, 2}, {-1, 0}}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(s.edges[k].endpoints[0], expected[k].endpoints[0]) << "edge " << k;
        EXPECT_EQ(s.edges[k].endpoints[1], expected[k].endpoints[1]) << "edge " << k;
        EXPECT_EQ(s.edges[k].triStarts[0], expected[k].triStarts[0]) << "edge " << k;
        EXPECT_EQ(s.edges[k].triStarts[1], expected[k].triStarts[1]) << "edge " << k;
    }
    EXPECT_EQ(EdgeIndexes(s), (std::vector<int>{1, 2, -3}));
    EXPECT_FALSE(s.IsClosed());
    EXPECT_TRUE(s.IsConnected());
}

TEST(SurfaceTest, SharedEdgeRunsBothWays) {
    nuSurface s;
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    EXPECT_TRUE(EdgesConsistent(s));
    ASSERT_EQ(s.GetNumEdges(), 6);
    const int k = s.FindEdge(1, 2);
    ASSERT_GT(k, 0);
    EXPECT_EQ(s.FindEdge(2, 1), -k);
    EXPECT_EQ(s.edges[k].triStarts[0], 0);
    EXPECT_EQ(s.edges[k].triStarts[1], 3);
    EXPECT_EQ(EdgeIndexes(s), (std::vector<int>{1, k, -3, -k, 4, -5}));
    EXPECT_EQ(s.FindEdge(0, 3), 0);
    EXPECT_EQ(s.FindEdge(3, 1), -4);
    EXPECT_TRUE(s.IsConnected());
    EXPECT_FALSE(s.IsClosed());

    // Rebuilding from changed indexes replaces the edge data.
    s.indexes.SetNum(3);
    s.BuildEdges();
    EXPECT_EQ(s.GetNumEdges(), 4);
    EXPECT_EQ(EdgeIndexes(s), (std::vector<int>{1, 2, -3}));
}

TEST(SurfaceTest, DegenerateEdgesAndLooseIndexes) {
    nuSurface s;
    // A triangle with a repeated corner has an edge from the vertex to itself; the two
    // indexes after the last whole triangle belong to no edge.
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}}, {0, 0, 1, 1, 0});
    ASSERT_EQ(s.GetNumEdges(), 3);
    EXPECT_EQ(s.edges[1].endpoints[0], 0);
    EXPECT_EQ(s.edges[1].endpoints[1], 0);
    EXPECT_EQ(EdgeIndexes(s), (std::vector<int>{1, 2, -2, 0, 0}));
    EXPECT_EQ(s.FindEdge(0, 0), -1);
}

TEST(SurfaceTest, ClosedConnectedAndPolytope) {
    nuSurface s;
    FillTetrahedron(s);
    EXPECT_TRUE(EdgesConsistent(s));
    EXPECT_EQ(s.GetNumEdges(), 7);
    EXPECT_TRUE(s.IsClosed());
    EXPECT_TRUE(s.IsConnected());
    EXPECT_TRUE(s.IsPolytope(0.1f));

    // Turned inside out, every vertex lies in front of the far faces.
    FillTetrahedron(s, false);
    EXPECT_TRUE(s.IsClosed());
    EXPECT_FALSE(s.IsPolytope(0.1f));

    // Two pyramids on one base, convex; then the lower apex pushed up inside the upper
    // pyramid: still closed, but dented.
    const nuVec3 base[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float third = 1.0f / 3.0f;
    for (float apexZ : {-1.0f, 0.5f}) {
        FillSurface(s, {base[0], base[1], base[2], base[3], {third, third, apexZ}},
                    {0, 3, 1, 0, 2, 3, 1, 3, 2, 0, 1, 4, 1, 2, 4, 2, 0, 4});
        EXPECT_TRUE(s.IsClosed()) << apexZ;
        EXPECT_EQ(s.IsPolytope(0.01f), apexZ < 0.0f) << apexZ;
        EXPECT_TRUE(s.IsPolytope(2.0f)) << apexZ; // the epsilon swallows the dent
    }

    // One face missing: open, still one island.
    FillTetrahedron(s);
    s.indexes.SetNum(9);
    s.BuildEdges();
    EXPECT_FALSE(s.IsClosed());
    EXPECT_TRUE(s.IsConnected());
    EXPECT_FALSE(s.IsPolytope(1.0f));

    // Two tetrahedra apart: closed, two islands.
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {5, 0, 1}},
                {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2, 4, 5, 6, 4, 7, 5, 4, 6, 7, 5, 7, 6});
    EXPECT_TRUE(s.IsClosed());
    EXPECT_FALSE(s.IsConnected());
    // Each is convex; together they are not.
    EXPECT_FALSE(s.IsPolytope(0.1f));
}

TEST(SurfaceTest, CopyClearAndSwap) {
    nuSurface a;
    FillTetrahedron(a);
    a.triEdges.SetGranularity(32);

    nuSurface copy(a);
    EXPECT_EQ(Indexes(copy), Indexes(a));
    EXPECT_EQ(EdgeIndexes(copy), EdgeIndexes(a));
    EXPECT_EQ(copy.GetNumEdges(), a.GetNumEdges());
    EXPECT_EQ(copy.triEdges.GetGranularity(), 32);
    EXPECT_NE(copy.GetVertices(), a.GetVertices()); // deep
    copy.vertices[0].position.x = 9.0f;
    EXPECT_EQ(a[0].position.x, 0.0f);

    nuSurface b;
    FillTriangle(b);
    a.SwapSurface(b);
    EXPECT_EQ(a.GetNumIndexes(), 3);
    EXPECT_EQ(b.GetNumIndexes(), 12);
    EXPECT_TRUE(b.IsClosed());
    EXPECT_FALSE(a.IsClosed());

    b.Clear();
    EXPECT_EQ(b.GetNumVertices(), 0);
    EXPECT_EQ(b.GetNumIndexes(), 0);
    EXPECT_EQ(b.GetNumEdges(), 0);
    EXPECT_EQ(b.triEdges.NumAllocated(), 0);
    EXPECT_EQ(b.triEdges.GetGranularity(), 32);
}

TEST(SurfaceTest, PlaneSideAndDistance) {
    struct planeCase_t {
        std::vector<float> x; // vertex positions along the plane normal
        int side;
        float distance;
    };
    const planeCase_t cases[] = {
        {{2, 5}, SIDE_FRONT, 2},         {{-2, -5}, SIDE_BACK, -2}, {{2, -5}, SIDE_CROSS, 0},
        {{-5, 2}, SIDE_CROSS, 0},        {{0.1f}, SIDE_ON, 0.1f},   {{-0.1f, 0.1f}, SIDE_ON, 0},
        {{0.1f, 3}, SIDE_FRONT, 0.1f},   {{0, -3}, SIDE_BACK, 0}, // +0 is in front, a crossing
        {{0.2f, -0.05f}, SIDE_FRONT, 0},
    };
    const nuPlane plane(1, 0, 0, 0);
    for (const auto& c : cases) {
        nuSurface s;
        for (float x : c.x) {
            nuDrawVert v;
            v.position.Set(x, 3.0f, -4.0f);
            s.vertices.Append(v);
        }
        std::ostringstream name;
        for (float x : c.x) {
            name << x << " ";
        }
        EXPECT_EQ(s.PlaneSide(plane, 0.1f), c.side) << name.str();
        EXPECT_NEAR(s.PlaneDistance(plane), c.distance, 1e-5f) << name.str();
    }

    // A distance of −0 counts as behind.
    nuSurface s;
    FillSurface(s, {{0, 0, 0}}, {}, false);
    const float negativeZero = s.PlaneDistance(nuPlane(-1, -1, -1, -0.0f));
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(SurfaceTest, RayHitsTheNearestTriangle) {
    nuSurface s;
    FillTriangle(s);
    struct rayCase_t {
        const char* name;
        nuVec3 start, dir;
        bool cull;
        bool hit;
        float scale;
    };
    const rayCase_t cases[] = {
        {"along the normal", {0.2f, 0.2f, 1}, {0, 0, -1}, false, true, 1},
        {"along the normal, culled", {0.2f, 0.2f, 1}, {0, 0, -0.5f}, true, true, 2},
        {"against the normal", {0.2f, 0.2f, -1}, {0, 0, 1}, false, true, 1},
        {"against the normal, culled", {0.2f, 0.2f, -1}, {0, 0, 1}, true, false, 1e30f},
        {"behind the start", {0.2f, 0.2f, 1}, {0, 0, 1}, false, true, -1},
        {"beside the triangle", {2, 2, 1}, {0, 0, -1}, false, false, 1e30f},
        {"slanted", {0, 0, 4}, {0.1f, 0.1f, -2}, false, true, 2},
    };
    for (const auto& c : cases) {
        float scale = 0.0f;
        EXPECT_EQ(s.RayIntersection(c.start, c.dir, scale, c.cull), c.hit) << c.name;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.name;
    }

    // Of two parallel triangles the nearer one counts, also when it lies behind the start.
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -3}, {1, 0, -3}, {0, 1, -3}}, {0, 1, 2, 3, 4, 5});
    float scale = 0.0f;
    EXPECT_TRUE(s.RayIntersection(nuVec3(0.2f, 0.2f, 1), nuVec3(0, 0, -1), scale));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_TRUE(s.RayIntersection(nuVec3(0.2f, 0.2f, -2), nuVec3(0, 0, -1), scale));
    EXPECT_FLOAT_EQ(scale, 1.0f);
    EXPECT_TRUE(s.RayIntersection(nuVec3(0.2f, 0.2f, -1), nuVec3(0, 0, -1), scale));
    EXPECT_FLOAT_EQ(scale, -1.0f);

    // A triangle of zero area has no plane and is never hit.
    FillSurface(s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
    EXPECT_FALSE(s.RayIntersection(nuVec3(1, 0, 1), nuVec3(0, 0, -1), scale));
}

TEST(SurfaceTest, SegmentMustReachTheTriangle) {
    nuSurface s;
    FillTriangle(s);
    struct lineCase_t {
        nuVec3 start, end;
        bool hits;
    };
    const lineCase_t cases[] = {
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, -1}, true},
        {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, true},
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 0.5f}, false}, // the hit lies beyond the end
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 0}, true},     // ends on the triangle
        {{0.2f, 0.2f, 1}, {0.2f, 0.2f, 2}, false},    // going away
        {{2, 2, 1}, {2, 2, -1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.LineIntersection(c.start, c.end), c.hits)
            << "(" << c.start.x << ", " << c.start.y << ", " << c.start.z << ") - (" << c.end.x << ", "
            << c.end.y << ", " << c.end.z << ")";
    }
}
