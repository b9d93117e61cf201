// Trace model shapes: the numbering and planes of every set-up, the capacity warnings, the
// polygon and its extruded volume, and the edge normals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "TestHost.h"
#include "TraceModelTestUtil.h"
#include "corelib/geometry/TraceModel.h"
#include "corelib/geometry/Winding.h"

namespace {

class TraceModelTest : public ::testing::Test {
protected:
    TestHost host;
    SIMDScope simd;
};

// Every edge that is not sharp has a normal whose dot product with the normal of each
// polygon using it is 1.
::testing::AssertionResult BlendedEdgeNormals(const nuTraceModel& trm) {
    for (int p = 0; p < trm.numPolys; p++) {
        for (int i = 0; i < trm.polys[p].numEdges; i++) {
            const int e = std::abs(trm.polys[p].edges[i]);
            const float dot = trm.edges[e].normal * trm.polys[p].normal;
            if (std::fabs(dot - 1.0f) > 1e-4f) {
                return ::testing::AssertionFailure()
                       << "edge " << e << " · normal of polygon " << p << " = " << dot;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(TraceModelTest, BoxFollowsItsNumbering) {
    const nuBounds b(nuVec3(-1.0f, -2.0f, -3.0f), nuVec3(1.0f, 2.0f, 3.0f));
    nuTraceModel trm;
    trm.SetupBox(b);

    EXPECT_EQ(trm.type, TRM_BOX);
    EXPECT_EQ(trm.numVerts, 8);
    EXPECT_EQ(trm.numEdges, 12);
    EXPECT_EQ(trm.numPolys, 6);
    EXPECT_TRUE(trm.isConvex);
    EXPECT_EQ(trm.verts[0], nuVec3(-1, -2, -3));
    EXPECT_EQ(trm.verts[2], nuVec3(1, 2, -3));
    EXPECT_EQ(trm.verts[6], nuVec3(1, 2, 3));
    EXPECT_EQ(trm.verts[7], nuVec3(-1, 2, 3));
    EXPECT_EQ(trm.offset, nuVec3(0, 0, 0));
    EXPECT_EQ(trm.bounds, b);

    // Polygon, normal, distance and the model bounds flattened onto the face.
    const struct {
        nuVec3 normal;
        float dist;
        nuBounds bounds;
    } faces[] = {
        {{0, 0, -1}, 3, nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, -3))},
        {{0, 0, 1}, 3, nuBounds(nuVec3(-1, -2, 3), nuVec3(1, 2, 3))},
        {{0, -1, 0}, 2, nuBounds(nuVec3(-1, -2, -3), nuVec3(1, -2, 3))},
        {{1, 0, 0}, 1, nuBounds(nuVec3(1, -2, -3), nuVec3(1, 2, 3))},
        {{0, 1, 0}, 2, nuBounds(nuVec3(-1, 2, -3), nuVec3(1, 2, 3))},
        {{-1, 0, 0}, 1, nuBounds(nuVec3(-1, -2, -3), nuVec3(-1, 2, 3))},
    };
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(trm.polys[p].normal, faces[p].normal) << p;
        EXPECT_EQ(trm.polys[p].dist, faces[p].dist) << p;
        EXPECT_EQ(trm.polys[p].bounds, faces[p].bounds) << p;
    }
    EXPECT_TRUE(WellFormedConvex(trm));

    // The constructor from bounds builds the same box.
    const nuTraceModel made(b);
    EXPECT_EQ(made.type, TRM_BOX);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(made.verts[i], trm.verts[i]) << i;
    }
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(made.polys[p].dist, trm.polys[p].dist) << p;
    }

    // The size form: a cube about the origin.
    trm.SetupBox(4.0f);
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(-2, -2, -2), nuVec3(2, 2, 2)));
    EXPECT_EQ(trm.polys[3].dist, 2.0f);
}

TEST_F(TraceModelTest, BoxEdgeNormalsAreTheSumOfTheirFaces) {
    nuTraceModel trm;
    trm.SetupBox(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    EXPECT_EQ(trm.edges[1].normal, nuVec3(0, -1, -1));
    EXPECT_EQ(trm.edges[11].normal, nuVec3(1, 1, 0));
    EXPECT_EQ(trm.GenerateEdgeNormals(), 0);
    EXPECT_TRUE(BlendedEdgeNormals(trm));

    // Box topology alone: numbering, axis normals and edge normals, nothing placed.
    nuTraceModel topology;
    topology.SetBoxTopology();
    EXPECT_EQ(topology.type, TRM_BOX);
    EXPECT_EQ(topology.numEdges, 12);
    EXPECT_EQ(topology.edges[9].v[0], 0);
    EXPECT_EQ(topology.edges[9].v[1], 4);
    EXPECT_EQ(topology.polys[2].edges[3], -9);
    EXPECT_EQ(topology.edges[9].normal, nuVec3(-1, -1, 0));
    EXPECT_EQ(topology.verts[0], nuVec3(0, 0, 0));
    EXPECT_EQ(topology.polys[1].dist, 0.0f);
}

TEST_F(TraceModelTest, BoxSetUpAgainKeepsItsEdgeNormals) {
    nuTraceModel trm;
    trm.SetupBox(2.0f);
    trm.edges[1].normal.Set(7, 8, 9);
    trm.SetupBox(nuBounds(nuVec3(0, 0, 0), nuVec3(1, 1, 1)));
    EXPECT_EQ(trm.edges[1].normal, nuVec3(7, 8, 9));
    EXPECT_EQ(trm.verts[6], nuVec3(1, 1, 1));

    // Another shape in between installs the box topology, edge normals included, afresh.
    trm.SetupOctahedron(2.0f);
    trm.SetupBox(2.0f);
    EXPECT_EQ(trm.edges[1].normal, nuVec3(0, -1, -1));
}

TEST_F(TraceModelTest, EverySetUpShapeIsClosedConvexAndOutward) {
    for (const traceShape_t& shape : ClosedShapes()) {
        SCOPED_TRACE(shape.name);
        nuTraceModel trm;
        shape.setup(trm);
        EXPECT_TRUE(WellFormedConvex(trm));
        EXPECT_TRUE(trm.IsClosed());
        // Euler's formula for a closed surface of genus 0.
        EXPECT_EQ(trm.numVerts - trm.numEdges + trm.numPolys, 2);
        EXPECT_EQ(trm.GenerateEdgeNormals(), 0);
        EXPECT_TRUE(BlendedEdgeNormals(trm));
    }
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(TraceModelTest, ZeroSizeBoundsGiveZeroNormals) {
    nuTraceModel octahedron;
    octahedron.SetupOctahedron(bounds_zero);
    for (int p = 0; p < octahedron.numPolys; p++) {
        EXPECT_EQ(octahedron.polys[p].normal, nuVec3(0, 0, 0)) << p;
        EXPECT_EQ(octahedron.polys[p].dist, 0.0f) << p;
    }
    for (int e = 1; e <= octahedron.numEdges; e++) {
        EXPECT_EQ(octahedron.edges[e].normal, nuVec3(0, 0, 0)) << e;
    }

    // The cylinder's caps keep their axis normals; its sides have none.
    nuTraceModel cylinder;
    cylinder.SetupCylinder(bounds_zero, 5);
    for (int p = 0; p < 5; p++) {
        EXPECT_EQ(cylinder.polys[p].normal, nuVec3(0, 0, 0)) << p;
    }
    EXPECT_EQ(cylinder.polys[5].normal, nuVec3(0, 0, -1));
    EXPECT_EQ(cylinder.polys[6].normal, nuVec3(0, 0, 1));
    for (int e = 1; e <= cylinder.numEdges; e++) {
        const nuVec3& n = cylinder.edges[e].normal;
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << e;
    }
}

TEST_F(TraceModelTest, OctahedronCornersSitOnTheFaceCentres) {
    nuTraceModel trm;
    trm.SetupOctahedron(nuBounds(nuVec3(0, 0, 0), nuVec3(2, 4, 6)));
    EXPECT_EQ(trm.type, TRM_OCTAHEDRON);
    EXPECT_EQ(trm.numVerts, 6);
    EXPECT_EQ(trm.numEdges, 12);
    EXPECT_EQ(trm.numPolys, 8);
    EXPECT_EQ(trm.offset, nuVec3(1, 2, 3));
    const nuVec3 corners[6] = {{2, 2, 3}, {0, 2, 3}, {1, 4, 3}, {1, 0, 3}, {1, 2, 6}, {1, 2, 0}};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(trm.verts[i], corners[i]) << i;
    }
    // Polygon 0 runs 4 → 0 → 2: the face towards +x, +y, +z.
    EXPECT_TRUE(Vec3Near(trm.polys[0].normal, nuVec3(6, 3, 2) * (1.0f / 7.0f), 1e-6f));
    EXPECT_TRUE(BoundsNear(trm.polys[0].bounds, nuBounds(nuVec3(1, 2, 3), nuVec3(2, 4, 6)), 0.0f));
}

TEST_F(TraceModelTest, DodecahedronIsRegularAndFitsItsBounds) {
    nuTraceModel trm;
    trm.SetupDodecahedron(2.0f);
    EXPECT_EQ(trm.type, TRM_DODECAHEDRON);
    EXPECT_EQ(trm.numVerts, 20);
    EXPECT_EQ(trm.numEdges, 30);
    EXPECT_EQ(trm.numPolys, 12);

    nuBounds vertexBounds;
    vertexBounds.FromPoints(trm.verts, trm.numVerts);
    EXPECT_TRUE(BoundsNear(vertexBounds, nuBounds(nuVec3(-1, -1, -1), nuVec3(1, 1, 1)), 1e-5f));
    // All thirty edges are equally long: 2 / φ of the cube corner's coordinate.
    const float cubeCorner = 0.57735026f * 2.0f * 0.53523314f;
    const float expected = cubeCorner * 2.0f / 1.618034f;
    for (int e = 1; e <= 30; e++) {
        EXPECT_NEAR((trm.verts[trm.edges[e].v[1]] - trm.verts[trm.edges[e].v[0]]).Length(), expected, 1e-5f)
            << e;
    }

    // The topology alone sets the counts and numbering, not the positions.
    nuTraceModel topology;
    topology.SetDodecahedronTopology();
    EXPECT_EQ(topology.numEdges, 30);
    EXPECT_EQ(topology.edges[30].v[0], 19);
    EXPECT_EQ(topology.edges[30].v[1], 7);
    EXPECT_EQ(topology.polys[11].edges[4], -22);
    EXPECT_EQ(topology.verts[19], nuVec3(0, 0, 0));
}

TEST_F(TraceModelTest, BoneNormalsFollowItsSymmetry) {
    const float length = 6.0f;
    const float w = 2.0f;
    const float H = length / 2.0f;
    nuTraceModel trm;
    trm.SetupBone(length, w);
    EXPECT_EQ(trm.type, TRM_BONE);
    EXPECT_EQ(trm.verts[0], nuVec3(0, 0, -3));
    EXPECT_EQ(trm.verts[2], nuVec3(1, 0.5f, 0));
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(-1, -1, -3), nuVec3(1, 0.5f, 3)));
    EXPECT_EQ(trm.offset, nuVec3(0, 0, 0));

    nuVec3 n0(3 * H * w / 4, -H * w / 2, -w * w / 4);
    nuVec3 n1(0, H * w, -w * w / 4);
    n0.Normalize();
    n1.Normalize();
    const nuVec3 expected[6] = {
        n0, n1, {-n0.x, n0.y, n0.z}, {n0.x, n0.y, -n0.z}, {n1.x, n1.y, -n1.z}, {-n0.x, n0.y, -n0.z}};
    for (int p = 0; p < 6; p++) {
        EXPECT_TRUE(Vec3Near(trm.polys[p].normal, expected[p], 1e-6f)) << p;
    }
}

TEST_F(TraceModelTest, CylinderRingsAndCaps) {
    nuTraceModel trm;
    trm.SetupCylinder(nuBounds(nuVec3(0, 0, 0), nuVec3(4, 2, 10)), 4);
    EXPECT_EQ(trm.type, TRM_CYLINDER);
    EXPECT_EQ(trm.numVerts, 8);
    EXPECT_EQ(trm.numEdges, 12);
    EXPECT_EQ(trm.numPolys, 6);
    EXPECT_TRUE(Vec3Near(trm.verts[0], nuVec3(4, 1, 0), 1e-6f));
    EXPECT_TRUE(Vec3Near(trm.verts[1], nuVec3(2, 2, 0), 1e-6f));
    EXPECT_TRUE(Vec3Near(trm.verts[5], nuVec3(2, 2, 10), 1e-6f));
    // Bottom cap −4, −3, −2, −1; top cap 5 … 8.
    const int bottom[] = {-4, -3, -2, -1};
    const int top[] = {5, 6, 7, 8};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(trm.polys[4].edges[i], bottom[i]);
        EXPECT_EQ(trm.polys[5].edges[i], top[i]);
    }
    EXPECT_EQ(trm.polys[4].dist, 0.0f);
    EXPECT_EQ(trm.polys[5].dist, 10.0f);
    EXPECT_TRUE(BoundsNear(trm.polys[5].bounds, nuBounds(nuVec3(0, 0, 10), nuVec3(4, 2, 10)), 0.0f));

    // Half a step turns the ring by π / n.
    trm.SetupCylinder(nuBounds(nuVec3(-1, -1, -1), nuVec3(1, 1, 1)), 4, true);
    EXPECT_TRUE(Vec3Near(trm.verts[0], nuVec3(0.70710678f, 0.70710678f, -1), 1e-6f));

    // Height and width.
    trm.SetupCylinder(10.0f, 4.0f, 6);
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(-2, -2, -5), nuVec3(2, 2, 5)));
    EXPECT_EQ(trm.numPolys, 8);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(TraceModelTest, ConeApexAndBase) {
    nuTraceModel trm;
    trm.SetupCone(10.0f, 4.0f, 4);
    EXPECT_EQ(trm.type, TRM_CONE);
    EXPECT_EQ(trm.numVerts, 5);
    EXPECT_EQ(trm.numEdges, 8);
    EXPECT_EQ(trm.numPolys, 5);
    EXPECT_EQ(trm.verts[4], nuVec3(0, 0, 0));
    EXPECT_TRUE(Vec3Near(trm.verts[0], nuVec3(2, 0, -10), 1e-6f));
    EXPECT_EQ(trm.polys[4].normal, nuVec3(0, 0, -1));
    EXPECT_EQ(trm.polys[4].dist, 10.0f);
    EXPECT_EQ(trm.offset, nuVec3(0, 0, -5));
}

TEST_F(TraceModelTest, TooManySidesWarnAndBuildTheLimit) {
    const std::string cylVerts = "WARNING: nuTraceModel::SetupCylinder: too many vertices\n";
    const std::string cylSides = "WARNING: nuTraceModel::SetupCylinder: too many sides\n";
    const std::string coneVerts = "WARNING: nuTraceModel::SetupCone: too many vertices\n";
    const std::string coneEdges = "WARNING: nuTraceModel::SetupCone: too many edges\n";
    const std::string conePolys = "WARNING: nuTraceModel::SetupCone: too many polygons\n";
    const nuBounds b(nuVec3(-1, -1, -1), nuVec3(1, 1, 1));
    const struct {
        bool cone;
        int requested;
        int built;
        std::string printed;
    } cases[] = {
        {false, 2, 3, ""},
        {false, 10, 10, ""},
        {false, 11, 10, cylSides},
        {false, 16, 10, cylSides},
        {false, 17, 10, cylVerts + cylSides},
        {true, 2, 3, ""},
        {true, 15, 15, ""},
        {true, 16, 15, conePolys},
        {true, 17, 15, coneEdges + conePolys},
        {true, 31, 15, coneEdges + conePolys},
        {true, 40, 15, coneVerts + coneEdges + conePolys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.cone ? "cone " : "cylinder ") + std::to_string(c.requested));
        host.common.Clear();
        nuTraceModel trm;
        if (c.cone) {
            trm.SetupCone(b, c.requested);
            EXPECT_EQ(trm.numVerts, c.built + 1);
            EXPECT_EQ(trm.numPolys, c.built + 1);
        } else {
            trm.SetupCylinder(b, c.requested);
            EXPECT_EQ(trm.numVerts, 2 * c.built);
            EXPECT_EQ(trm.numPolys, c.built + 2);
        }
        EXPECT_EQ(host.common.printed, c.printed);
        EXPECT_TRUE(WellFormedConvex(trm));
        EXPECT_TRUE(trm.IsClosed());
    }
}

TEST_F(TraceModelTest, PolygonIsTwoSidedAndNotConvex) {
    const nuVec3 points[] = {{0, 0, 2}, {4, 0, 2}, {4, 2, 2}, {0, 2, 2}};
    nuTraceModel trm;
    trm.SetupPolygon(points, 4);
    EXPECT_EQ(trm.type, TRM_POLYGON);
    EXPECT_EQ(trm.numVerts, 4);
    EXPECT_EQ(trm.numEdges, 4);
    EXPECT_EQ(trm.numPolys, 2);
    EXPECT_FALSE(trm.isConvex);
    EXPECT_EQ(trm.polys[0].normal, nuVec3(0, 0, 1));
    EXPECT_EQ(trm.polys[0].dist, 2.0f);
    EXPECT_EQ(trm.polys[1].normal, nuVec3(0, 0, -1));
    EXPECT_EQ(trm.polys[1].dist, -2.0f);
    const int back[] = {-4, -3, -2, -1};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(trm.polys[0].edges[i], i + 1);
        EXPECT_EQ(trm.polys[1].edges[i], back[i]);
    }
    // Edge normals lie in the plane and point out of the polygon.
    EXPECT_EQ(trm.edges[1].normal, nuVec3(0, -1, 0));
    EXPECT_EQ(trm.edges[2].normal, nuVec3(1, 0, 0));
    EXPECT_EQ(trm.edges[4].normal, nuVec3(-1, 0, 0));
    EXPECT_EQ(trm.offset, nuVec3(2, 1, 2));
    EXPECT_EQ(trm.bounds, nuBounds(nuVec3(0, 0, 2), nuVec3(4, 2, 2)));
    EXPECT_EQ(trm.polys[1].bounds, trm.bounds);
    EXPECT_TRUE(trm.IsClosed());

    // The winding form takes the positions in order.
    nuWinding w;
    for (const nuVec3& p : points) {
        w.AddPoint(p);
    }
    nuTraceModel fromWinding;
    fromWinding.SetupPolygon(w);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(fromWinding.verts[i], points[i]);
    }
    EXPECT_EQ(fromWinding.polys[0].normal, trm.polys[0].normal);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(TraceModelTest, PolygonOfTooManyPointsKeepsTheFirstTen) {
    nuVec3 points[11];
    for (int i = 0; i < 11; i++) {
        const float angle = i * 2.0f * 3.14159265f / 11.0f;
        points[i].Set(std::cos(angle), std::sin(angle), 0.0f);
    }
    nuTraceModel trm;
    trm.SetupPolygon(points, 11);
    EXPECT_EQ(host.common.printed, "WARNING: nuTraceModel::SetupPolygon: too many vertices\n");
    EXPECT_EQ(trm.numVerts, 10);
    EXPECT_EQ(trm.numEdges, 10);
    EXPECT_EQ(trm.polys[0].numEdges, 10);
    EXPECT_EQ(trm.edges[10].v[1], 0);
    EXPECT_EQ(trm.numPolys, 2);
    EXPECT_FALSE(trm.isConvex);

    nuWinding w;
    for (const nuVec3& p : points) {
        w.AddPoint(p);
    }
    host.common.Clear();
    trm.SetupPolygon(w);
    EXPECT_EQ(host.common.printed, "WARNING: nuTraceModel::SetupPolygon: too many vertices\n");
    EXPECT_EQ(trm.numVerts, 10);
}

TEST_F(TraceModelTest, DegeneratePolygonsKeepZeroNormals) {
    // Points on one line, and fewer than three points: no plane, nothing read past them.
    const nuVec3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const struct { int count; } cases[] = {{3}, {2}, {1}, {0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        nuTraceModel trm;
        trm.SetupPolygon(line, c.count);
        EXPECT_EQ(trm.numVerts, c.count);
        EXPECT_EQ(trm.polys[0].normal, nuVec3(0, 0, 0));
        EXPECT_EQ(trm.polys[1].numEdges, c.count);
        for (int e = 1; e <= c.count; e++) {
            EXPECT_EQ(trm.edges[e].normal, nuVec3(0, 0, 0)) << e;
        }
    }
    nuTraceModel negative;
    negative.SetupPolygon(line, -5);
    EXPECT_EQ(negative.numVerts, 0);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(TraceModelTest, PolygonVolumeExtrudesAgainstTheNormal) {
    const nuVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(points, 4);
    nuTraceModel volume;
    polygon.MakePolygonVolume(volume, 0.25f);

    EXPECT_EQ(volume.type, TRM_POLYGONVOLUME);
    EXPECT_EQ(volume.numVerts, 8);
    EXPECT_EQ(volume.numEdges, 12);
    EXPECT_EQ(volume.numPolys, 6);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(volume.verts[i], points[i]);
        EXPECT_EQ(volume.verts[4 + i], points[i] - nuVec3(0, 0, 0.25f));
        // The bottom ring backwards: −8, −7, −6, −5.
        EXPECT_EQ(volume.polys[1].edges[i], -(8 - i));
    }
    EXPECT_EQ(volume.polys[1].normal, nuVec3(0, 0, -1));
    EXPECT_EQ(volume.polys[1].dist, 0.25f);
    // Side 0 stands on edge 1 (0 → 1) and faces −y.
    const int side0[] = {-1, 9, 5, -10};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(volume.polys[2].edges[i], side0[i]);
    }
    EXPECT_EQ(volume.polys[2].normal, nuVec3(0, -1, 0));
    EXPECT_EQ(volume.polys[2].dist, 0.0f);
    EXPECT_EQ(volume.polys[4].normal, nuVec3(0, 1, 0));
    EXPECT_EQ(volume.polys[4].dist, 1.0f);
    EXPECT_TRUE(BoundsNear(volume.polys[2].bounds, nuBounds(nuVec3(0, 0, -0.25f), nuVec3(1, 0, 0)), 0.0f));
    EXPECT_TRUE(WellFormedConvex(volume));
    EXPECT_TRUE(volume.IsClosed());
    // Kept from the polygon: bounds, offset and the convex flag.
    EXPECT_EQ(volume.bounds, polygon.bounds);
    EXPECT_EQ(volume.offset, polygon.offset);
    EXPECT_FALSE(volume.isConvex);
    // The rim edges meet at right angles: none is sharp.
    EXPECT_EQ(volume.GenerateEdgeNormals(), 0);
    EXPECT_TRUE(BlendedEdgeNormals(volume));

    // The polygon may extrude itself.
    nuTraceModel self = polygon;
    self.MakePolygonVolume(self, 0.25f);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(self.verts[i], volume.verts[i]) << i;
    }
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(self.polys[p].normal, volume.polys[p].normal) << p;
        EXPECT_EQ(self.polys[p].dist, volume.polys[p].dist) << p;
    }
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(TraceModelTest, PolygonVolumeOfANonPolygonWarnsAndIsEmpty) {
    nuTraceModel box;
    box.SetupBox(2.0f);
    nuTraceModel volume;
    volume.SetupCone(2.0f, 2.0f, 5);
    box.MakePolygonVolume(volume, 1.0f);
    EXPECT_EQ(host.common.printed,
              "WARNING: nuTraceModel::MakePolygonVolume: the source is not a polygon of at most 10 edges\n");
    EXPECT_EQ(volume.type, TRM_INVALID);
    EXPECT_EQ(volume.numVerts, 0);
    EXPECT_EQ(volume.numEdges, 0);
    EXPECT_EQ(volume.numPolys, 0);
}

TEST_F(TraceModelTest, FacesFoldedBackGiveASharpEdge) {
    // Two triangles sharing the edge (0, 0, 0)–(1, 0, 0): a thin wedge opening towards −y
    // whose face normals have the dot product −0.8.
    const float cos2 = 0.8f;
    const float sinT = std::sqrt((1.0f - cos2) / 2.0f);
    const float cosT = std::sqrt((1.0f + cos2) / 2.0f);
    const nuVec3 topNormal(0, sinT, cosT);
    const nuVec3 bottomNormal(0, sinT, -cosT);

    nuTraceModel trm;
    trm.numVerts = 4;
    trm.verts[0].Set(0, 0, 0);
    trm.verts[1].Set(1, 0, 0);
    trm.verts[2] = nuVec3(0.5f, 0, 0) + nuVec3(0, -cosT, sinT);
    trm.verts[3] = nuVec3(0.5f, 0, 0) + nuVec3(0, -cosT, -sinT);
    trm.numEdges = 5;
    const int pairs[5][2] = {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 0}};
    for (int e = 0; e < 5; e++) {
        trm.edges[e + 1].v[0] = pairs[e][0];
        trm.edges[e + 1].v[1] = pairs[e][1];
    }
    trm.numPolys = 2;
    // Top: 0 → 2 → 1 (edge 1 backwards); bottom: 0 → 1 → 3.
    trm.polys[0].numEdges = 3;
    trm.polys[0].edges[0] = -3;
    trm.polys[0].edges[1] = -2;
    trm.polys[0].edges[2] = -1;
    trm.polys[0].normal = topNormal;
    trm.polys[1].numEdges = 3;
    trm.polys[1].edges[0] = 1;
    trm.polys[1].edges[1] = 4;
    trm.polys[1].edges[2] = 5;
    trm.polys[1].normal = bottomNormal;
    ASSERT_NEAR(topNormal * bottomNormal, -0.8f, 1e-6f);

    EXPECT_EQ(trm.GenerateEdgeNormals(), 1);
    const nuVec3& sharp = trm.edges[1].normal;
    EXPECT_NEAR(sharp.Length(), 10.0f / 3.0f, 1e-5f);
    // At right angles to the edge, pointing out of the wedge.
    EXPECT_TRUE(Vec3Near(sharp, nuVec3(0, 10.0f / 3.0f, 0), 1e-5f));
    // An edge reached by one polygon only takes that polygon's normal.
    EXPECT_EQ(trm.edges[2].normal, topNormal);
}
