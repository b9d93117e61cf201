// Trace model shape numbering by keyword, mass properties against closed forms, polygon
// areas, silhouettes from points and directions, the zeroing of spare entries and equality.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "TraceModelTestUtil.h"
#include "corelib/geometry/TraceModel.h"
#include "corelib/math/Math.h"

namespace {

class TraceModelShapesTest : public ::testing::Test {
protected:
    TestHost host;
    SIMDScope simd;
};

constexpr double PI = 3.14159265358979323846;

// Each component within tolerance × the largest magnitude of the expected tensor.
::testing::AssertionResult TensorNear(const nuMat3& actual, const double expected[3][3], double relative) {
    double scale = 1.0;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            scale = std::fmax(scale, std::fabs(expected[i][j]));
        }
    }
    std::ostringstream fault;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            if (std::fabs(actual[i][j] - expected[i][j]) > relative * scale) {
                fault << "I[" << i << "][" << j << "] = " << actual[i][j] << ", expected " << expected[i][j]
                      << "\n";
            }
        }
    }
    if (fault.str().empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << fault.str();
}

// The silhouette brute force: the edges used by exactly one polygon that faces the viewer.
std::set<int> FacingBoundary(const nuTraceModel& trm, const std::function<bool(int)>& faces) {
    std::vector<int> uses(MAX_TRACEMODEL_EDGES + 1, 0);
    for (int p = 0; p < trm.numPolys; p++) {
        if (faces(p)) {
            for (int i = 0; i < trm.polys[p].numEdges; i++) {
                uses[std::abs(trm.polys[p].edges[i])]++;
            }
        }
    }
    std::set<int> boundary;
    for (int e = 1; e <= trm.numEdges; e++) {
        if (uses[e] == 1) {
            boundary.insert(e);
        }
    }
    return boundary;
}

// The chain holds each expected edge once, every step continues from the vertex the last
// one left off at, and it makes exactly `loops` closed loops (a new loop starts with a
// positive edge from its start vertex and closes at that edge's end).
::testing::AssertionResult ChainedSilhouette(const nuTraceModel& trm, const int* sil, int count,
                                             const std::set<int>& expected, int loops) {
    std::set<int> seen;
    for (int i = 0; i < count; i++) {
        seen.insert(std::abs(sil[i]));
    }
    if (count != static_cast<int>(expected.size()) || seen != expected) {
        return ::testing::AssertionFailure() << count << " edges, not the " << expected.size() << " expected";
    }
    int closed = 0;
    int i = 0;
    while (i < count) {
        if (sil[i] <= 0) {
            return ::testing::AssertionFailure() << "loop starts with edge " << sil[i];
        }
        const int loopEnd = trm.edges[sil[i]].v[1];
        int vertex = trm.edges[sil[i]].v[0];
        i++;
        while (i < count) {
            const nuTraceEdge& edge = trm.edges[std::abs(sil[i])];
            const int from = sil[i] > 0 ? edge.v[0] : edge.v[1];
            if (from != vertex) {
                break;
            }
            vertex = sil[i] > 0 ? edge.v[1] : edge.v[0];
            i++;
        }
        if (vertex != loopEnd) {
            return ::testing::AssertionFailure() << "a loop ends at vertex " << vertex << ", not " << loopEnd;
        }
        closed++;
    }
    if (closed != loops) {
        return ::testing::AssertionFailure() << closed << " loops, expected " << loops;
    }
    return ::testing::AssertionSuccess();
}

// Two models side by side in one, the second's vertices and edges numbered after the first's.
nuTraceModel Join(const nuTraceModel& a, const nuTraceModel& b) {
    nuTraceModel joined = a;
    joined.type = TRM_POLYGONVOLUME + 1;
    joined.isConvex = false;
    for (int i = 0; i < b.numVerts; i++) {
        joined.verts[a.numVerts + i] = b.verts[i];
    }
    for (int i = 1; i <= b.numEdges; i++) {
        joined.edges[a.numEdges + i].v[0] = b.edges[i].v[0] + a.numVerts;
        joined.edges[a.numEdges + i].v[1] = b.edges[i].v[1] + a.numVerts;
        joined.edges[a.numEdges + i].normal = b.edges[i].normal;
    }
    for (int p = 0; p < b.numPolys; p++) {
        nuTracePolygon poly = b.polys[p];
        for (int i = 0; i < poly.numEdges; i++) {
            poly.edges[i] += poly.edges[i] > 0 ? a.numEdges : -a.numEdges;
        }
        joined.polys[a.numPolys + p] = poly;
    }
    joined.numVerts += b.numVerts;
    joined.numEdges += b.numEdges;
    joined.numPolys += b.numPolys;
    joined.bounds.AddBounds(b.bounds);
    return joined;
}

// Every entry of the three tables, used or not, byte for byte.
::testing::AssertionResult SameTables(const nuTraceModel& a, const nuTraceModel& b) {
    for (int i = 0; i < MAX_TRACEMODEL_VERTS; i++) {
        if (std::memcmp(&a.verts[i], &b.verts[i], sizeof(a.verts[i])) != 0) {
            return ::testing::AssertionFailure() << "vertex " << i << " differs";
        }
    }
    for (int i = 0; i <= MAX_TRACEMODEL_EDGES; i++) {
        if (std::memcmp(&a.edges[i], &b.edges[i], sizeof(a.edges[i])) != 0) {
            return ::testing::AssertionFailure() << "edge " << i << " differs";
        }
    }
    for (int i = 0; i < MAX_TRACEMODEL_POLYS; i++) {
        if (std::memcmp(&a.polys[i], &b.polys[i], sizeof(a.polys[i])) != 0) {
            return ::testing::AssertionFailure() << "polygon " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(TraceModelShapesTest, FixedShapesWalkClosedLoopsAndUseEveryEdgeOnceEachWay) {
    struct shape_t {
        const char* name;
        void (nuTraceModel::*init)();
        int type, numVerts, numEdges, numPolys, edgesPerPoly;
    };
    const shape_t shapes[] = {
        {"box", &nuTraceModel::InitBoxShape, TRM_BOX, 8, 12, 6, 4},
        {"octahedron", &nuTraceModel::InitOctahedronShape, TRM_OCTAHEDRON, 6, 12, 8, 3},
        {"dodecahedron", &nuTraceModel::InitDodecahedronShape, TRM_DODECAHEDRON, 20, 30, 12, 5},
        {"bone", &nuTraceModel::InitBoneShape, TRM_BONE, 5, 9, 6, 3},
    };
    for (const shape_t& shape : shapes) {
        SCOPED_TRACE(shape.name);
        nuTraceModel trm;
        for (int i = 0; i < MAX_TRACEMODEL_VERTS; i++) {
            trm.verts[i].Set(static_cast<float>(i), 2.0f * i, -1.0f);
        }
        (trm.*shape.init)();
        EXPECT_EQ(trm.type, shape.type);
        EXPECT_EQ(trm.numVerts, shape.numVerts);
        EXPECT_EQ(trm.numEdges, shape.numEdges);
        EXPECT_EQ(trm.numPolys, shape.numPolys);
        EXPECT_TRUE(trm.isConvex);
        // The positions are the caller's.
        for (int i = 0; i < MAX_TRACEMODEL_VERTS; i++) {
            EXPECT_EQ(trm.verts[i], nuVec3(static_cast<float>(i), 2.0f * i, -1.0f));
        }

        std::vector<int> forward(trm.numEdges + 1, 0);
        std::vector<int> backward(trm.numEdges + 1, 0);
        for (int p = 0; p < trm.numPolys; p++) {
            const nuTracePolygon& poly = trm.polys[p];
            ASSERT_EQ(poly.numEdges, shape.edgesPerPoly) << "polygon " << p;
            for (int i = 0; i < poly.numEdges; i++) {
                const int e = poly.edges[i];
                const int next = poly.edges[(i + 1) % poly.numEdges];
                ASSERT_TRUE(e != 0 && std::abs(e) <= trm.numEdges) << "polygon " << p << " edge " << e;
                const int end = e > 0 ? trm.edges[e].v[1] : trm.edges[-e].v[0];
                const int nextStart = next > 0 ? trm.edges[next].v[0] : trm.edges[-next].v[1];
                EXPECT_EQ(end, nextStart) << "polygon " << p << " breaks after edge " << e;
                (e > 0 ? forward : backward)[std::abs(e)]++;
            }
        }
        for (int e = 1; e <= trm.numEdges; e++) {
            EXPECT_EQ(forward[e], 1) << "edge " << e;
            EXPECT_EQ(backward[e], 1) << "edge " << e;
            EXPECT_TRUE(trm.edges[e].v[0] >= 0 && trm.edges[e].v[0] < trm.numVerts);
            EXPECT_TRUE(trm.edges[e].v[1] >= 0 && trm.edges[e].v[1] < trm.numVerts);
        }
    }

    // The box also brings its axis normals, and edge normals blended from them.
    nuTraceModel box;
    box.InitBoxShape();
    const nuVec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int p = 0; p < 6; p++) {
        EXPECT_EQ(box.polys[p].normal, normals[p]) << "polygon " << p;
    }
    EXPECT_TRUE(Vec3Near(box.edges[1].normal, nuVec3(0, -1, -1), 1e-6f));
    EXPECT_TRUE(Vec3Near(box.edges[12].normal, nuVec3(-1, 1, 0), 1e-6f));
}

TEST_F(TraceModelShapesTest, MassPropertiesOfBoxesMatchTheClosedForms) {
    struct case_t {
        const char* name;
        nuBounds bounds;
        float density;
        double mass;
        nuVec3 center;
        double diagonal[3];
    };
    const case_t cases[] = {
        // The unit cube about the origin: m (b² + c²) / 12 with sides 2.
        {"centred",
         nuBounds(nuVec3(-1, -1, -1), nuVec3(1, 1, 1)),
         1.0f,
         8.0,
         nuVec3(0, 0, 0),
         {16.0 / 3.0, 16.0 / 3.0, 16.0 / 3.0}},
        // Sides 2, 6 and 1 away from the origin: the tensor is moved back to the centre,
        // and the products vanish there.
        {"off the origin",
         nuBounds(nuVec3(1, -2, 0), nuVec3(3, 4, 1)),
         2.5f,
         30.0,
         nuVec3(2, 1, 0.5f),
         {30.0 * 37.0 / 12.0, 30.0 * 5.0 / 12.0, 30.0 * 40.0 / 12.0}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        nuTraceModel trm;
        trm.SetupBox(c.bounds);
        float mass = 0.0f;
        nuVec3 center;
        nuMat3 inertia;
        trm.ComputeMassProperties(c.density, mass, center, inertia);
        EXPECT_NEAR(mass, c.mass, c.mass * 1e-5);
        EXPECT_TRUE(Vec3Near(center, c.center, 1e-5f));
        const double expected[3][3] = {{c.diagonal[0], 0, 0}, {0, c.diagonal[1], 0}, {0, 0, c.diagonal[2]}};
        EXPECT_TRUE(TensorNear(inertia, expected, 1e-5));
    }
}

TEST_F(TraceModelShapesTest, TurnedBoxHasTheTurnedTensor) {
    // Sides 2, 4 and 6 about the origin, turned 30° about z and then 50° about x: the
    // tensor becomes R · diag · Rᵀ, with the products of inertia that brings.
    const double m = 48.0 * 0.75;
    const double diag[3] = {m * (16 + 36) / 12.0, m * (4 + 36) / 12.0, m * (4 + 16) / 12.0};
    const float a = 30.0f * nuMath::DEG2RAD;
    const float b = 50.0f * nuMath::DEG2RAD;
    const nuMat3 turnZ(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
    const nuMat3 turnX(1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b));
    // Points turn as row vectors, v · M; in column form that is Mᵀ · v.
    const nuMat3 rotation = turnZ * turnX;

    nuTraceModel trm;
    trm.SetupBox(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    trm.Rotate(rotation);
    float mass = 0.0f;
    nuVec3 center;
    nuMat3 inertia;
    trm.ComputeMassProperties(0.75f, mass, center, inertia);

    double expected[3][3];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            expected[i][j] = 0.0;
            for (int k = 0; k < 3; k++) {
                expected[i][j] += static_cast<double>(rotation[k][i]) * diag[k] * rotation[k][j];
            }
        }
    }
    EXPECT_NEAR(mass, m, m * 1e-5);
    EXPECT_TRUE(Vec3Near(center, vec3_zero, 1e-5f));
    EXPECT_TRUE(TensorNear(inertia, expected, 1e-4));
    EXPECT_GT(std::fabs(expected[0][1]), 1.0);
    EXPECT_GT(std::fabs(expected[1][2]), 1.0);
}

TEST_F(TraceModelShapesTest, CylinderIsWeighedAsItsPrism) {
    // A regular heptagon of circumradius R: area A = n/2 R² sin(2π/n), and in its plane
    // ∫x² = ∫y² = A R² (2 + cos(2π/n)) / 12 about its centre.
    const int n = 7;
    const double R = 2.0;
    const double H = 3.0;
    const double density = 0.5;
    const double A = n / 2.0 * R * R * std::sin(2.0 * PI / n);
    const double planar = A * R * R * (2.0 + std::cos(2.0 * PI / n)) / 12.0;
    const double m = density * A * H;
    const double Ixx = density * (H * planar + A * H * H * H / 12.0);
    const double Izz = density * 2.0 * H * planar;

    nuTraceModel trm;
    trm.SetupCylinder(nuBounds(nuVec3(-1, -4, 2.5f), nuVec3(3, 0, 5.5f)), n);
    float mass = 0.0f;
    nuVec3 center;
    nuMat3 inertia;
    trm.ComputeMassProperties(static_cast<float>(density), mass, center, inertia);
    EXPECT_NEAR(mass, m, m * 1e-5);
    EXPECT_TRUE(Vec3Near(center, nuVec3(1, -2, 4), 1e-5f));
    const double expected[3][3] = {{Ixx, 0, 0}, {0, Ixx, 0}, {0, 0, Izz}};
    EXPECT_TRUE(TensorNear(inertia, expected, 1e-4));
}

TEST_F(TraceModelShapesTest, PolygonIsWeighedAsASlabOfUnitThickness) {
    // A 2 × 4 rectangle at z = 3 facing +z: the slab reaches down to z = 2.
    const nuVec3 points[] = {{0, 0, 3}, {2, 0, 3}, {2, 4, 3}, {0, 4, 3}};
    nuTraceModel polygon;
    polygon.SetupPolygon(points, 4);
    float mass = 0.0f;
    nuVec3 center;
    nuMat3 inertia;
    polygon.ComputeMassProperties(2.0f, mass, center, inertia);
    const double m = 16.0;
    EXPECT_NEAR(mass, m, 1e-4);
    EXPECT_TRUE(Vec3Near(center, nuVec3(1, 2, 2.5f), 1e-5f));
    const double expected[3][3] = {
        {m * (16 + 1) / 12.0, 0, 0}, {0, m * (4 + 1) / 12.0, 0}, {0, 0, m * (4 + 16) / 12.0}};
    EXPECT_TRUE(TensorNear(inertia, expected, 1e-5));
    // The polygon itself is left as it was.
    EXPECT_EQ(polygon.type, TRM_POLYGON);
    EXPECT_EQ(polygon.numVerts, 4);
}

TEST_F(TraceModelShapesTest, ShapesWithoutVolumeWeighOne) {
    nuTraceModel empty;
    nuTraceModel point;
    point.SetupBox(nuBounds(nuVec3(2, 2, 2), nuVec3(2, 2, 2)));
    for (const nuTraceModel* trm : {&empty, &point}) {
        float mass = 0.0f;
        nuVec3 center(9, 9, 9);
        nuMat3 inertia = mat3_zero;
        trm->ComputeMassProperties(5.0f, mass, center, inertia);
        EXPECT_EQ(mass, 1.0f);
        EXPECT_EQ(center, vec3_zero);
        EXPECT_TRUE(Mat3Near(inertia, mat3_identity, 0.0f));
    }
}

TEST_F(TraceModelShapesTest, PolygonAreas) {
    nuTraceModel box;
    box.SetupBox(nuBounds(nuVec3(1, -2, 0), nuVec3(3, 4, 1)));
    const float boxAreas[6] = {12, 12, 2, 6, 2, 6};
    for (int p = 0; p < 6; p++) {
        EXPECT_NEAR(box.PolygonArea(p), boxAreas[p], 1e-5f) << "polygon " << p;
    }
    for (int p : {-1, 6, MAX_TRACEMODEL_POLYS, 1000}) {
        EXPECT_EQ(box.PolygonArea(p), 0.0f) << "polygon " << p;
    }

    // Regular pentagons of side a: a² √(5 (5 + 2√5)) / 4.
    nuTraceModel dodecahedron;
    dodecahedron.SetupDodecahedron(2.0f);
    const float side =
        (dodecahedron.verts[dodecahedron.edges[1].v[1]] - dodecahedron.verts[dodecahedron.edges[1].v[0]])
            .Length();
    const float pentagon = side * side * std::sqrt(5.0f * (5.0f + 2.0f * std::sqrt(5.0f))) / 4.0f;
    for (int p = 0; p < dodecahedron.numPolys; p++) {
        EXPECT_NEAR(dodecahedron.PolygonArea(p), pentagon, pentagon * 1e-4f) << "polygon " << p;
    }

    // Both faces of a polygon, walked either way round.
    const nuVec3 triangle[] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(triangle, 3);
    EXPECT_NEAR(polygon.PolygonArea(0), 6.0f, 1e-5f);
    EXPECT_NEAR(polygon.PolygonArea(1), 6.0f, 1e-5f);
}

TEST_F(TraceModelShapesTest, BoxSilhouettesChainTheirEdges) {
    nuTraceModel box;
    box.SetupBox(2.0f);
    int sil[MAX_TRACEMODEL_EDGES];

    // Looking down: only the top faces the viewer.
    ASSERT_EQ(box.SilhouetteEdgesForDirection(nuVec3(0, 0, -1), sil), 4);
    EXPECT_EQ(std::vector<int>(sil, sil + 4), (std::vector<int>{5, -8, -7, -6}));

    // From far out on +x only the +x face is seen.
    ASSERT_EQ(box.SilhouetteEdgesFromPoint(nuVec3(10, 0, 0), sil), 4);
    EXPECT_EQ(std::vector<int>(sil, sil + 4), (std::vector<int>{2, 10, 6, -11}));

    // From inside nothing faces the viewer, and a zero direction sees no face either.
    EXPECT_EQ(box.SilhouetteEdgesFromPoint(nuVec3(0.2f, -0.1f, 0.3f), sil), 0);
    EXPECT_EQ(box.SilhouetteEdgesForDirection(vec3_zero, sil), 0);
}

TEST_F(TraceModelShapesTest, ConvexShapesHaveOneClosedSilhouetteLoop) {
    const nuVec3 directions[] = {{0.3f, -0.5f, -0.8f}, {-1, 0.2f, 0.1f}, {0.05f, 0.9f, -0.3f}};
    const nuVec3 points[] = {{20, 15, -12}, {0.5f, 1, 30}, {-9, -3, 2}};
    for (const traceShape_t& shape : ClosedShapes()) {
        SCOPED_TRACE(shape.name);
        nuTraceModel trm;
        shape.setup(trm);
        int sil[MAX_TRACEMODEL_EDGES];
        for (const nuVec3& d : directions) {
            SCOPED_TRACE("direction " + Text(d));
            const int count = trm.SilhouetteEdgesForDirection(d, sil);
            const std::set<int> expected =
                FacingBoundary(trm, [&](int p) { return trm.polys[p].normal * d < 0.0f; });
            EXPECT_TRUE(ChainedSilhouette(trm, sil, count, expected, 1));
        }
        for (const nuVec3& point : points) {
            SCOPED_TRACE("point " + Text(point));
            const int count = trm.SilhouetteEdgesFromPoint(point, sil);
            const std::set<int> expected =
                FacingBoundary(trm, [&](int p) { return trm.polys[p].normal * point > trm.polys[p].dist; });
            EXPECT_TRUE(ChainedSilhouette(trm, sil, count, expected, 1));
        }
    }

    // A polygon shows all its edges from either side.
    const nuVec3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(square, 4);
    int sil[MAX_TRACEMODEL_EDGES];
    for (float z : {1.0f, -1.0f}) {
        const int count = polygon.SilhouetteEdgesForDirection(nuVec3(0.1f, 0.2f, z), sil);
        EXPECT_TRUE(ChainedSilhouette(polygon, sil, count, {1, 2, 3, 4}, 1));
    }
}

TEST_F(TraceModelShapesTest, SeparateOutlinesBecomeSeparateLoops) {
    // Two boxes in one model seen from above: two outlines, each chained on its own rather
    // than the second being lost.
    nuTraceModel left;
    nuTraceModel right;
    left.SetupBox(nuBounds(nuVec3(-3, -1, -1), nuVec3(-1, 1, 1)));
    right.SetupBox(nuBounds(nuVec3(1, -1, -1), nuVec3(3, 1, 1)));
    const nuTraceModel both = Join(left, right);
    int sil[MAX_TRACEMODEL_EDGES];
    ASSERT_EQ(both.SilhouetteEdgesForDirection(nuVec3(0, 0, -1), sil), 8);
    EXPECT_EQ(std::vector<int>(sil, sil + 8), (std::vector<int>{5, -8, -7, -6, 17, -20, -19, -18}));

    // Seen from a corner, three faces of each box.
    const nuVec3 d(-0.3f, -0.4f, -0.8f);
    const int count = both.SilhouetteEdgesForDirection(d, sil);
    EXPECT_TRUE(ChainedSilhouette(
        both, sil, count, FacingBoundary(both, [&](int p) { return both.polys[p].normal * d < 0.0f; }), 2));
}

TEST_F(TraceModelShapesTest, ClearSpareEntriesLeavesOnlyWhatIsUsed) {
    // A box set up where a dodecahedron was keeps the dodecahedron's leftovers until they
    // are cleared; then it is the same bytes as a box set up on a clean model.
    nuTraceModel reused;
    reused.SetupDodecahedron(3.0f);
    reused.SetupBox(2.0f);
    nuTraceModel clean;
    clean.SetupBox(2.0f);
    EXPECT_FALSE(SameTables(reused, clean));
    reused.edges[0].normal.Set(1, 2, 3);
    reused.ClearSpareEntries();
    EXPECT_TRUE(SameTables(reused, clean));
    EXPECT_EQ(reused, clean);

    // Counts below zero clear every entry and nothing outside the tables.
    nuTraceModel wrong;
    wrong.SetupDodecahedron(3.0f);
    wrong.numVerts = -1;
    wrong.numEdges = -5;
    wrong.numPolys = -2;
    wrong.ClearSpareEntries();
    EXPECT_TRUE(SameTables(wrong, nuTraceModel()));
}

TEST_F(TraceModelShapesTest, EqualityComparesShapeCountsBoundsAndOffset) {
    nuTraceModel box;
    box.SetupBox(nuBounds(nuVec3(-1, -2, -3), nuVec3(4, 5, 6)));
    nuTraceModel bone;
    bone.SetupBone(6.0f, 2.0f);
    const nuVec3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(square, 4);

    struct case_t {
        const char* name;
        const nuTraceModel* base;
        std::function<void(nuTraceModel&)> change;
        bool equal;
    };
    const case_t cases[] = {
        {"copy", &box, [](nuTraceModel&) {}, true},
        {"vertex beyond the count", &box, [](nuTraceModel& t) { t.verts[20].x = 7.0f; }, true},
        {"bone vertex beyond the count", &bone, [](nuTraceModel& t) { t.verts[5].x = 7.0f; }, true},
        // A box is placed by its bounds; its vertices are not looked at.
        {"box vertex", &box, [](nuTraceModel& t) { t.verts[3].x += 1.0f; }, true},
        {"bone vertex", &bone, [](nuTraceModel& t) { t.verts[4].z += 1.0f; }, false},
        {"polygon vertex", &polygon, [](nuTraceModel& t) { t.verts[2].y += 0.5f; }, false},
        {"type", &box, [](nuTraceModel& t) { t.type = TRM_CYLINDER; }, false},
        {"vertex count", &box, [](nuTraceModel& t) { t.numVerts = 7; }, false},
        {"edge count", &box, [](nuTraceModel& t) { t.numEdges = 11; }, false},
        {"polygon count", &box, [](nuTraceModel& t) { t.numPolys = 5; }, false},
        {"offset", &box, [](nuTraceModel& t) { t.offset.z += 0.001f; }, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        nuTraceModel changed = *c.base;
        c.change(changed);
        EXPECT_EQ(changed == *c.base, c.equal);
        EXPECT_EQ(*c.base == changed, c.equal);
        EXPECT_EQ(changed != *c.base, !c.equal);
    }
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 3; k++) {
            nuTraceModel changed = box;
            changed.bounds[side][k] += 0.25f;
            EXPECT_NE(changed, box) << "bounds[" << side << "][" << k << "]";
        }
    }
}
