// Trace model editing (translate, rotate, shrink) and the closedness, planarity and
// convexity tests, with their tolerances.

#include <gtest/gtest.h>

#include <cmath>

#include "TestHost.h"
#include "TraceModelTestUtil.h"
#include "corelib/geometry/TraceModel.h"

namespace {

class TraceModelEditTest : public ::testing::Test {
protected:
    TestHost host;
    SIMDScope simd;
};

// The quarter turn about z that takes x to y.
const nuMat3 quarterTurnZ(0, 1, 0, -1, 0, 0, 0, 0, 1);

} // namespace

TEST_F(TraceModelEditTest, TranslateMovesPlanesBoundsAndOffset) {
    nuTraceModel trm;
    trm.SetupBox(1.0f);
    const nuVec3 edgeNormal = trm.edges[1].normal;
    trm.Translate(nuVec3(1, 2, 3));
    EXPECT_EQ(trm.polys[3].normal, nuVec3(1, 0, 0));
    EXPECT_EQ(trm.polys[3].dist, 1.5f);
    EXPECT_EQ(trm.polys[0].dist, -2.5f);
    EXPECT_EQ(trm.offset, nuVec3(1, 2, 3));
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(0.5f, 1.5f, 2.5f), nuVec3(1.5f, 2.5f, 3.5f)));
    EXPECT_EQ(trm.polys[3].bounds, nuBounds(nuVec3(1.5f, 1.5f, 2.5f), nuVec3(1.5f, 2.5f, 3.5f)));
    EXPECT_EQ(trm.verts[6], nuVec3(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(trm.edges[1].normal, edgeNormal);
    EXPECT_TRUE(WellFormedConvex(trm));
}

TEST_F(TraceModelEditTest, RotateTurnsAboutTheOriginAndRebuildsBounds) {
    nuTraceModel trm;
    trm.SetupBox(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    trm.offset.Set(5, 6, 7);
    trm.Rotate(quarterTurnZ);
    EXPECT_TRUE(BoundsNear(trm.bounds, nuBounds(nuVec3(-2, -1, -3), nuVec3(2, 1, 3)), 1e-6f));
    EXPECT_EQ(trm.offset, nuVec3(5, 6, 7));
    EXPECT_TRUE(Vec3Near(trm.verts[6], nuVec3(-2, 1, 3), 1e-6f));
    // The +x face now faces +y, and its bounds are those of its turned corners.
    EXPECT_TRUE(Vec3Near(trm.polys[3].normal, nuVec3(0, 1, 0), 1e-6f));
    EXPECT_FLOAT_EQ(trm.polys[3].dist, 1.0f);
    EXPECT_TRUE(BoundsNear(trm.polys[3].bounds, nuBounds(nuVec3(-2, 1, -3), nuVec3(2, 1, 3)), 1e-6f));
    // Edge normals follow the faces.
    EXPECT_TRUE(Vec3Near(trm.edges[11].normal, nuVec3(-1, 1, 0), 1e-6f));
    EXPECT_TRUE(WellFormedConvex(trm));

    // Any shape stays well formed under an arbitrary rotation.
    RandomGeometry random(7);
    for (const traceShape_t& shape : ClosedShapes()) {
        SCOPED_TRACE(shape.name);
        nuTraceModel model;
        shape.setup(model);
        const float volume = model.VolumeIntegrals().T0;
        model.Rotate(random.Axis());
        EXPECT_TRUE(WellFormedConvex(model, 1e-3f));
        EXPECT_NEAR(model.VolumeIntegrals().T0, volume, volume * 1e-4f);
        nuBounds vertexBounds;
        vertexBounds.FromPoints(model.verts, model.numVerts);
        EXPECT_TRUE(BoundsNear(model.bounds, vertexBounds, 1e-5f));
    }
}

TEST_F(TraceModelEditTest, ShrinkPullsEveryFaceIn) {
    nuTraceModel cube;
    cube.SetupBox(1.0f);
    cube.Shrink(0.1f);
    for (int i = 0; i < 8; i++) {
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(std::fabs(cube.verts[i][k]), 0.4f, 1e-6f) << i << " " << k;
        }
        EXPECT_EQ(std::signbit(cube.verts[i].x), i == 0 || i == 3 || i == 4 || i == 7) << i;
    }
    EXPECT_FLOAT_EQ(cube.polys[3].dist, 0.4f);
    // Bounds are not updated.
    EXPECT_EQ(cube.bounds, nuBounds(nuVec3(-0.5f, -0.5f, -0.5f), nuVec3(0.5f, 0.5f, 0.5f)));

    // Shapes where every vertex is the meeting point of all faces through it: afterwards each
    // face still passes through its own vertices at its moved distance.
    const nuBounds b(nuVec3(-1, -2, -3), nuVec3(3, 4, 5));
    const traceShape_t shapes[] = {
        {"octahedron", [b](nuTraceModel& t) { t.SetupOctahedron(b); }},
        {"dodecahedron", [b](nuTraceModel& t) { t.SetupDodecahedron(b); }},
        {"cylinder", [b](nuTraceModel& t) { t.SetupCylinder(b, 7); }},
        // Round, so that the side faces share a slope and still meet in one apex.
        {"cone", [](nuTraceModel& t) { t.SetupCone(nuBounds(nuVec3(-2, -2, -3), nuVec3(2, 2, 5)), 9); }},
    };
    for (const traceShape_t& shape : shapes) {
        SCOPED_TRACE(shape.name);
        nuTraceModel trm;
        shape.setup(trm);
        const nuTraceModel before = trm;
        trm.Shrink(0.25f);
        for (int p = 0; p < trm.numPolys; p++) {
            EXPECT_FLOAT_EQ(trm.polys[p].dist, before.polys[p].dist - 0.25f) << p;
        }
        EXPECT_TRUE(trm.PolygonsArePlanar());
        EXPECT_TRUE(WellFormedConvex(trm));
    }
}

TEST_F(TraceModelEditTest, ShrinkShortensPolygonEdgesThatAreLongEnough) {
    // Edges 1.5 long cannot lose 2 · 1.
    const nuVec3 small[] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1.5f, 0}, {0, 1.5f, 0}};
    nuTraceModel trm;
    trm.SetupPolygon(small, 4);
    const nuTraceModel before = trm;
    trm.Shrink(1.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(trm.verts[i], before.verts[i]) << i;
    }

    // A large square: every corner moves inside the square and stays in its plane; planes
    // and bounds are left as they were.
    const nuVec3 large[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    trm.SetupPolygon(large, 4);
    trm.Shrink(0.5f);
    for (int i = 0; i < 4; i++) {
        EXPECT_GT(trm.verts[i].x, 0.0f) << i;
        EXPECT_LT(trm.verts[i].x, 4.0f) << i;
        EXPECT_GT(trm.verts[i].y, 0.0f) << i;
        EXPECT_LT(trm.verts[i].y, 4.0f) << i;
        EXPECT_EQ(trm.verts[i].z, 0.0f) << i;
    }
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(0, 0, 0), nuVec3(4, 4, 0)));
    EXPECT_EQ(trm.polys[0].dist, 0.0f);
}

TEST_F(TraceModelEditTest, ShrinkOfAPolygonEdgeByEdge) {
    // A triangle whose edges are handled one after the other: each moves both of its ends
    // towards each other by m, from where the earlier edges left them.
    const nuVec3 points[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    nuTraceModel trm;
    trm.SetupPolygon(points, 3);
    trm.Shrink(1.0f);
    // Edge 1 (0 → 1): 0 to (1, 0), 1 to (9, 0). Edge 2 ((9, 0) → (0, 10)) moves 1 and 2 by
    // 1 along it; edge 3 moves 2 and 0 by 1 along their line.
    const float s = 1.0f / std::sqrt(181.0f);
    const nuVec3 v1(9 - 9 * s, 10 * s, 0);
    const nuVec3 v2(9 * s, 10 - 10 * s, 0);
    const nuVec3 edge3 = nuVec3(1, 0, 0) - v2;
    nuVec3 dir3 = v2 - nuVec3(1, 0, 0);
    dir3.Normalize();
    EXPECT_TRUE(Vec3Near(trm.verts[1], v1, 1e-5f));
    EXPECT_TRUE(Vec3Near(trm.verts[2], v2 - dir3, 1e-5f));
    EXPECT_TRUE(Vec3Near(trm.verts[0], nuVec3(1, 0, 0) + dir3, 1e-5f));
    EXPECT_NEAR((trm.verts[0] - trm.verts[2]).Length(), edge3.Length() - 2.0f, 1e-5f);
}

TEST_F(TraceModelEditTest, ClosedMeansEveryEdgeUsedTwice) {
    for (const traceShape_t& shape : ClosedShapes()) {
        nuTraceModel trm;
        shape.setup(trm);
        EXPECT_TRUE(trm.IsClosed()) << shape.name;
    }
    const nuVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(points, 3);
    EXPECT_TRUE(polygon.IsClosed());

    nuTraceModel box;
    box.SetupBox(1.0f);
    // An edge used by one polygon only.
    nuTraceModel open = box;
    open.polys[5].numEdges = 3;
    EXPECT_FALSE(open.IsClosed());
    // An edge used three times.
    nuTraceModel thrice = box;
    thrice.polys[0].numEdges = 5;
    thrice.polys[0].edges[4] = 1;
    EXPECT_FALSE(thrice.IsClosed());
    // An edge no polygon uses.
    nuTraceModel spare = box;
    spare.numEdges = 13;
    spare.edges[13].v[0] = 0;
    spare.edges[13].v[1] = 6;
    EXPECT_FALSE(spare.IsClosed());
    // A reference past the model's edges.
    nuTraceModel beyond = box;
    beyond.numEdges = 11;
    EXPECT_FALSE(beyond.IsClosed());
}

TEST_F(TraceModelEditTest, PlanarityAndConvexityTolerances) {
    // Distances off the plane against the 0.0001 planarity tolerance, and out of the solid
    // against the 0.01 convexity tolerance.
    const struct {
        float move;
        bool planar;
        bool convex;
    } cases[] = {
        {0.0f, true, true},    {0.00005f, true, true}, {0.0002f, false, true},
        {0.005f, false, true}, {0.02f, false, false},  {-0.02f, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        nuTraceModel trm;
        trm.SetupBox(1.0f);
        // Vertex 6 is the +x, +y, +z corner: moved out along x.
        trm.verts[6].x += c.move;
        EXPECT_EQ(trm.PolygonsArePlanar(), c.planar);
        trm.UpdateConvexFlag();
        EXPECT_EQ(trm.isConvex, c.convex);
    }

    // The flag is recomputed, not only cleared.
    nuTraceModel polygon;
    const nuVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    polygon.SetupPolygon(points, 3);
    EXPECT_FALSE(polygon.isConvex);
    polygon.UpdateConvexFlag();
    EXPECT_TRUE(polygon.isConvex);
}
