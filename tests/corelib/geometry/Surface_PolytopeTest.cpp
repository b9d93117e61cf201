// Polytope surfaces: solids from bounding planes with their vertex sharing, the fitted
// tetrahedron, box and octahedron, and splitting into closed halves at the epsilon
// boundaries.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GeometryTestUtil.h"
#include "SurfaceTestUtil.h"
#include "corelib/geometry/Surface_Polytope.h"

namespace {

// The enclosed volume by the divergence theorem: positive when the triangles face out by
// the surface's normal (a − b) × (c − b).
double EnclosedVolume(const nuSurface& s) {
    double volume = 0.0;
    const int* idx = s.GetIndexes();
    for (int i = 0; i + 2 < s.GetNumIndexes(); i += 3) {
        const nuVec3& a = s[idx[i]].position;
        const nuVec3& b = s[idx[i + 1]].position;
        const nuVec3& c = s[idx[i + 2]].position;
        const double ax = a.x - b.x, ay = a.y - b.y, az = a.z - b.z;
        const double cx = c.x - b.x, cy = c.y - b.y, cz = c.z - b.z;
        const double nx = ay * cz - az * cy, ny = az * cx - ax * cz, nz = ax * cy - ay * cx;
        volume += (nx * b.x + ny * b.y + nz * b.z) / 6.0;
    }
    return volume;
}

// The six outward planes of the box.
std::vector<nuPlane> BoxPlanes(const nuBounds& b) {
    return {nuPlane(nuVec3(1, 0, 0), b[1].x), nuPlane(nuVec3(-1, 0, 0), -b[0].x),
            nuPlane(nuVec3(0, 1, 0), b[1].y), nuPlane(nuVec3(0, -1, 0), -b[0].y),
            nuPlane(nuVec3(0, 0, 1), b[1].z), nuPlane(nuVec3(0, 0, -1), -b[0].z)};
}

struct fittedSolid_t {
    const char* name;
    std::function<void(nuSurface_Polytope&, const nuBounds&)> setup;
    int numVerts;
    int numIndexes;
    // Volume for the half extents 1, 1, 1.
    double unitVolume;
};

const fittedSolid_t fittedSolids[] = {
    {"tetrahedron", [](nuSurface_Polytope& p, const nuBounds& b) { p.SetupTetrahedron(b); }, 4, 12,
     8.0 / (9.0 * std::sqrt(3.0))},
    {"hexahedron", [](nuSurface_Polytope& p, const nuBounds& b) { p.SetupHexahedron(b); }, 8, 36, 8.0},
    {"octahedron", [](nuSurface_Polytope& p, const nuBounds& b) { p.SetupOctahedron(b); }, 6, 24, 4.0 / 3.0},
};

// Holds both halves of a split and deletes them.
struct SplitResult {
    int side = -1;
    std::unique_ptr<nuSurface_Polytope> front;
    std::unique_ptr<nuSurface_Polytope> back;
};

SplitResult Split(const nuSurface_Polytope& p, const nuPlane& plane, float epsilon) {
    nuSurface_Polytope* front = nullptr;
    nuSurface_Polytope* back = nullptr;
    SplitResult r;
    r.side = p.SplitPolytope(plane, epsilon, &front, &back);
    r.front.reset(front);
    r.back.reset(back);
    return r;
}

bool HasVertexNear(const nuSurface& s, const nuVec3& point, float tolerance) {
    for (int i = 0; i < s.GetNumVertices(); i++) {
        if (s[i].position.Compare(point, tolerance)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(Surface_PolytopeTest, BuildFromTheSixPlanesOfABox) {
    const nuBounds b(nuVec3(-1, -2, -3), nuVec3(1, 2, 3));
    const std::vector<nuPlane> planes = BoxPlanes(b);
    nuSurface_Polytope p;
    p.BuildFromPlanes(planes.data(), static_cast<int>(planes.size()));

    EXPECT_EQ(p.GetNumVertices(), 8);
    EXPECT_EQ(p.GetNumIndexes(), 36);
    // The placeholder, twelve box edges and a diagonal per face.
    EXPECT_EQ(p.GetNumEdges(), 1 + 12 + 6);
    EXPECT_TRUE(p.IsClosed());
    EXPECT_TRUE(p.IsConnected());
    EXPECT_TRUE(p.IsPolytope(0.001f));
    EXPECT_NEAR(EnclosedVolume(p), 48.0, 1e-4);
    nuVec3 corners[8];
    b.ToPoints(corners);
    for (const nuVec3& corner : corners) {
        EXPECT_TRUE(HasVertexNear(p, corner, 0.0f)) << Text(corner);
    }
    for (int i = 0; i < p.GetNumVertices(); i++) {
        EXPECT_EQ(p[i].normal, nuVec3(0, 0, 0));
        EXPECT_EQ(p[i].GetColor(), 0u);
        EXPECT_EQ(p[i].texCoord, nuVec2(0, 0));
    }
}

TEST(Surface_PolytopeTest, CornersWithinATenthShareAVertex) {
    // Box with a corner at the origin; a vertex already in the surface is reused when every
    // axis is within 0.1 of a corner, the boundary included.
    const nuBounds b(nuVec3(0, 0, 0), nuVec3(2, 4, 6));
    const std::vector<nuPlane> planes = BoxPlanes(b);
    const struct {
        nuVec3 seed;
        bool reused;
    } cases[] = {
        {{0.1f, 0, 0}, true},  {{-0.1f, 0.1f, 0.1f}, true}, {{0.05f, -0.05f, 0}, true},
        {{0.2f, 0, 0}, false}, {{0, 0, 0.1001f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.seed));
        nuSurface_Polytope p;
        nuDrawVert seed;
        seed.position = c.seed;
        p.vertices.Append(seed);
        p.BuildFromPlanes(planes.data(), static_cast<int>(planes.size()));
        EXPECT_EQ(p.GetNumVertices(), c.reused ? 8 : 9);
        EXPECT_EQ(p[0].position, c.seed);
        bool used = false;
        for (int i = 0; i < p.GetNumIndexes(); i++) {
            used = used || p.GetIndexes()[i] == 0;
        }
        EXPECT_EQ(used, c.reused);
    }
}

TEST(Surface_PolytopeTest, BuildFromSlantedPlanes) {
    // The corner tetrahedron x, y, z ≥ 0, x + y + z ≤ 100.
    const float s = 1.0f / std::sqrt(3.0f);
    const nuPlane planes[] = {nuPlane(nuVec3(-1, 0, 0), 0), nuPlane(nuVec3(0, -1, 0), 0),
                              nuPlane(nuVec3(0, 0, -1), 0), nuPlane(nuVec3(s, s, s), 100 * s)};
    nuSurface_Polytope p;
    p.BuildFromPlanes(planes, 4);
    EXPECT_EQ(p.GetNumVertices(), 4);
    EXPECT_EQ(p.GetNumIndexes(), 12);
    EXPECT_TRUE(p.IsClosed());
    EXPECT_TRUE(p.IsPolytope(0.1f));
    EXPECT_NEAR(EnclosedVolume(p), 1e6 / 6.0, 1e6 / 6.0 * 1e-3);
    for (const nuVec3& corner : {nuVec3(0, 0, 0), nuVec3(100, 0, 0), nuVec3(0, 100, 0), nuVec3(0, 0, 100)}) {
        EXPECT_TRUE(HasVertexNear(p, corner, 0.1f)) << Text(corner);
    }
}

TEST(Surface_PolytopeTest, PlanesThatBoundNothingGiveAnEmptySurface) {
    // x ≤ −1 and x ≥ 1 together with the faces of a box.
    std::vector<nuPlane> planes = BoxPlanes(nuBounds(nuVec3(-2, -2, -2), nuVec3(2, 2, 2)));
    planes.push_back(nuPlane(nuVec3(1, 0, 0), -1));
    planes.push_back(nuPlane(nuVec3(-1, 0, 0), -1));
    nuSurface_Polytope p;
    p.BuildFromPlanes(planes.data(), static_cast<int>(planes.size()));
    EXPECT_EQ(p.GetNumVertices(), 0);
    EXPECT_EQ(p.GetNumIndexes(), 0);

    nuSurface_Polytope none;
    none.BuildFromPlanes(nullptr, 0);
    EXPECT_EQ(none.GetNumIndexes(), 0);
}

TEST(Surface_PolytopeTest, FittedSolidsFaceOutOfTheirBounds) {
    const nuBounds b(nuVec3(-1, -2, -3), nuVec3(1, 2, 3));
    for (const fittedSolid_t& solid : fittedSolids) {
        SCOPED_TRACE(solid.name);
        // Whatever the surface held is replaced.
        nuSurface_Polytope p;
        FillSurface(p,
                    {{9, 9, 9},
                     {8, 8, 8},
                     {7, 7, 7},
                     {6, 6, 6},
                     {5, 5, 5},
                     {4, 4, 4},
                     {3, 3, 3},
                     {2, 2, 2},
                     {1, 1, 1}},
                    {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 2, 4, 1, 3, 5});
        p.vertices[0].normal.Set(1, 1, 1);
        p.vertices[0].SetColor(0xffffffffu);
        solid.setup(p, b);
        EXPECT_EQ(p.GetNumVertices(), solid.numVerts);
        EXPECT_EQ(p.GetNumIndexes(), solid.numIndexes);
        EXPECT_TRUE(p.IsClosed());
        EXPECT_TRUE(p.IsConnected());
        EXPECT_TRUE(p.IsPolytope(0.001f));
        EXPECT_NEAR(EnclosedVolume(p), solid.unitVolume * 6.0, 1e-4);
        EXPECT_EQ(p[0].normal, nuVec3(0, 0, 0));
        EXPECT_EQ(p[0].GetColor(), 0u);
        for (int i = 0; i < p.GetNumVertices(); i++) {
            EXPECT_TRUE(b.ContainsPoint(p[i].position)) << Text(p[i].position);
        }
    }
}

TEST(Surface_PolytopeTest, FittedSolidPositions) {
    const nuBounds b(nuVec3(-1, -2, -3), nuVec3(1, 2, 3));
    nuSurface_Polytope p;
    p.SetupHexahedron(b);
    EXPECT_EQ(p[6].position, nuVec3(1, 2, 3));
    EXPECT_EQ(p[0].position, nuVec3(-1, -2, -3));
    EXPECT_EQ(p[3].position, nuVec3(-1, 2, -3));
    // The listed triangles of the box, each turned to face out: (0, 3, 2) becomes (0, 2, 3).
    EXPECT_EQ(Indexes(p)[0], 0);
    EXPECT_EQ(Indexes(p)[1], 2);
    EXPECT_EQ(Indexes(p)[2], 3);

    p.SetupTetrahedron(nuBounds(nuVec3(0, 0, 0), nuVec3(2, 2, 2)));
    EXPECT_EQ(p[0].position, nuVec3(1, 1, 2));
    EXPECT_TRUE(Vec3Near(p[1].position, nuVec3(1.94280905f, 1, 0.66666666f), 1e-6f));
    EXPECT_TRUE(Vec3Near(p[3].position, nuVec3(1 - 0.47140452f, 1 - 0.8164966f, 0.66666666f), 1e-6f));

    p.SetupOctahedron(nuBounds(nuVec3(0, 0, 0), nuVec3(2, 4, 6)));
    EXPECT_EQ(p[1].position, nuVec3(0, 2, 3));
    EXPECT_EQ(p[2].position, nuVec3(1, 4, 3));
    EXPECT_EQ(p[5].position, nuVec3(1, 2, 0));
}

TEST(Surface_PolytopeTest, SplitThatMissesGivesEverythingToOneSide) {
    nuSurface_Polytope box;
    box.SetupHexahedron(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    // Epsilon 0.25 against a plane 0.25 below the top: the top corners count as on it.
    const struct {
        nuPlane plane;
        float epsilon;
        int side;
    } cases[] = {
        {nuPlane(0, 0, 1, -10), 0.1f, SIDE_BACK},     {nuPlane(0, 0, 1, 10), 0.1f, SIDE_FRONT},
        {nuPlane(0, 0, 1, -2.75f), 0.25f, SIDE_BACK}, {nuPlane(0, 0, -1, 2.75f), 0.25f, SIDE_FRONT},
        {nuPlane(1, 0, 0, 1.0f), 0.0f, SIDE_FRONT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane.d);
        SplitResult r = Split(box, c.plane, c.epsilon);
        ASSERT_EQ(r.side, c.side);
        ASSERT_NE(r.front, nullptr);
        ASSERT_NE(r.back, nullptr);
        const nuSurface_Polytope& whole = c.side == SIDE_FRONT ? *r.front : *r.back;
        const nuSurface_Polytope& empty = c.side == SIDE_FRONT ? *r.back : *r.front;
        EXPECT_EQ(Indexes(whole), Indexes(box));
        EXPECT_EQ(whole.GetNumVertices(), 8);
        EXPECT_TRUE(whole.IsClosed());
        EXPECT_EQ(empty.GetNumVertices(), 0);
        EXPECT_EQ(empty.GetNumIndexes(), 0);
    }
}

TEST(Surface_PolytopeTest, SplitThroughTheMiddleClosesBothHalves) {
    nuSurface_Polytope box;
    box.SetupHexahedron(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    SplitResult r = Split(box, nuPlane(0, 0, 1, 0), 0.1f);
    ASSERT_EQ(r.side, SIDE_CROSS);
    for (const nuSurface_Polytope* half : {r.front.get(), r.back.get()}) {
        SCOPED_TRACE(half == r.front.get() ? "front" : "back");
        EXPECT_TRUE(half->IsClosed());
        EXPECT_TRUE(half->IsConnected());
        EXPECT_TRUE(half->IsPolytope(0.001f));
        EXPECT_NEAR(EnclosedVolume(*half), 24.0, 1e-4);
        // The split vertex of every cut vertical edge.
        for (const nuVec3& cut : {nuVec3(-1, -2, 0), nuVec3(1, -2, 0), nuVec3(1, 2, 0), nuVec3(-1, 2, 0)}) {
            EXPECT_TRUE(HasVertexNear(*half, cut, 1e-6f)) << Text(cut);
        }
        // Nothing of the half lies on the wrong side.
        const float sign = half == r.front.get() ? 1.0f : -1.0f;
        for (int i = 0; i < half->GetNumVertices(); i++) {
            EXPECT_GE(sign * (*half)[i].position.z, 0.0f) << i;
        }
    }
    // No half holds a triangle without area: the caps add none.
    for (const nuSurface_Polytope* half : {r.front.get(), r.back.get()}) {
        const int* idx = half->GetIndexes();
        for (int i = 0; i < half->GetNumIndexes(); i += 3) {
            const nuVec3& a = (*half)[idx[i]].position;
            const nuVec3& b = (*half)[idx[i + 1]].position;
            const nuVec3& c = (*half)[idx[i + 2]].position;
            EXPECT_GT((a - b).Cross(c - b).Length(), 1e-3f) << i;
        }
    }
}

TEST(Surface_PolytopeTest, SplitHalvesAddUpForEverySolidAndPlane) {
    const nuBounds b(nuVec3(-1, -2, -3), nuVec3(1, 2, 3));
    nuVec3 tilted(0.3f, -0.5f, 0.8f);
    tilted.Normalize();
    const struct {
        const char* name;
        nuPlane plane;
    } planes[] = {
        {"through the centre, tilted", nuPlane(tilted, 0.0f)},
        {"off centre, tilted", nuPlane(tilted, 0.6f)},
        {"along x, off centre", nuPlane(nuVec3(1, 0, 0), -0.3f)},
        // Through the octahedron's four middle corners and the box's face diagonals.
        {"through z = 0", nuPlane(nuVec3(0, 0, 1), 0.0f)},
        {"through a box diagonal", nuPlane(nuVec3(2, -1, 0) * (1.0f / std::sqrt(5.0f)), 0.0f)},
    };
    for (const fittedSolid_t& solid : fittedSolids) {
        nuSurface_Polytope p;
        solid.setup(p, b);
        const double total = EnclosedVolume(p);
        for (const auto& c : planes) {
            SCOPED_TRACE(std::string(solid.name) + ", " + c.name);
            SplitResult r = Split(p, c.plane, 0.01f);
            ASSERT_EQ(r.side, SIDE_CROSS);
            EXPECT_TRUE(r.front->IsClosed());
            EXPECT_TRUE(r.back->IsClosed());
            EXPECT_TRUE(r.front->IsPolytope(0.001f));
            EXPECT_TRUE(r.back->IsPolytope(0.001f));
            const double front = EnclosedVolume(*r.front);
            const double back = EnclosedVolume(*r.back);
            EXPECT_GT(front, 0.0);
            EXPECT_GT(back, 0.0);
            EXPECT_NEAR(front + back, total, total * 1e-5);
            EXPECT_EQ(r.front->PlaneSide(c.plane, 0.001f), SIDE_FRONT);
            EXPECT_EQ(r.back->PlaneSide(c.plane, 0.001f), SIDE_BACK);
        }
    }
}

TEST(Surface_PolytopeTest, SplitAtTheEpsilonBoundary) {
    // The top corners lie 0.25 above the plane: within an epsilon of 0.25 they are on it and
    // nothing is cut; with 0.2 they are in front and the box is cut 0.25 below its top.
    nuSurface_Polytope box;
    box.SetupHexahedron(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    const nuPlane plane(0, 0, 1, -2.75f);
    EXPECT_EQ(Split(box, plane, 0.25f).side, SIDE_BACK);
    SplitResult r = Split(box, plane, 0.2f);
    ASSERT_EQ(r.side, SIDE_CROSS);
    EXPECT_NEAR(EnclosedVolume(*r.front), 2.0 * 4.0 * 0.25, 1e-4);
    EXPECT_NEAR(EnclosedVolume(*r.back), 2.0 * 4.0 * 5.75, 1e-4);
    EXPECT_TRUE(r.front->IsClosed());
    EXPECT_TRUE(r.back->IsClosed());
}
