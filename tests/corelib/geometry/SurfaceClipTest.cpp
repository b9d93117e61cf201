// Clipping a triangle surface by a plane in place and splitting it into two surfaces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "SurfaceTestUtil.h"
#include "corelib/geometry/Surface.h"

namespace {

const nuPlane planeX1(1, 0, 0, -1); // x = 1, front towards +x

// The square (0, 0)-(2, 2) at z = 0 as the triangles (0, 1, 2) and (0, 2, 3); x = 1 cuts
// through both without touching a vertex.
void FillSquare(nuSurface& s) {
    FillSurface(s, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 1, 2, 0, 2, 3});
}

// Raw bytes of the four lists, to show that nothing changed.
std::vector<unsigned char> Snapshot(const nuSurface& s) {
    std::vector<unsigned char> bytes;
    const auto add = [&bytes](const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    add(s.GetVertices(), sizeof(nuDrawVert) * s.GetNumVertices());
    add(s.GetIndexes(), sizeof(int) * s.GetNumIndexes());
    add(s.GetEdges(), sizeof(surfEdge_t) * s.GetNumEdges());
    add(s.GetEdgeIndexes(), sizeof(int) * s.GetNumIndexes());
    return bytes;
}

// Every triangle keeps the direction of the normal it came from.
::testing::AssertionResult AllNormalsAlong(const nuSurface& s, const nuVec3& direction) {
    for (int i = 0; i + 2 < s.GetNumIndexes(); i += 3) {
        const nuVec3& a = s[s.indexes[i]].position;
        const nuVec3& b = s[s.indexes[i + 1]].position;
        const nuVec3& c = s[s.indexes[i + 2]].position;
        if ((a - b).Cross(c - b) * direction <= 0.0f) {
            return ::testing::AssertionFailure() << "triangle " << i << " turned over";
        }
    }
    return ::testing::AssertionSuccess();
}

struct SplitResult {
    int side = -1;
    std::unique_ptr<nuSurface> front;
    std::unique_ptr<nuSurface> back;
    std::vector<int> frontOnPlane;
    std::vector<int> backOnPlane;
};

SplitResult DoSplit(const nuSurface& s, const nuPlane& plane, float epsilon = 0.1f) {
    SplitResult r;
    std::vector<int> frontEdges(s.MaxOnPlaneEdges(), 77);
    std::vector<int> backEdges(s.MaxOnPlaneEdges(), 77);
    nuSurface* front = nullptr;
    nuSurface* back = nullptr;
    r.side = s.Split(plane, epsilon, &front, &back, frontEdges.data(), backEdges.data());
    r.front.reset(front);
    r.back.reset(back);
    // Up to and including the −1, or the untouched array when nothing was written.
    for (auto* pair : {&frontEdges, &backEdges}) {
        std::vector<int>& out = pair == &frontEdges ? r.frontOnPlane : r.backOnPlane;
        for (int v : *pair) {
            out.push_back(v);
            if (v == -1 || v == 77) {
                break;
            }
        }
    }
    return r;
}

} // namespace

TEST(SurfaceClipTest, ClipWhollyOnOneSide) {
    nuSurface s;
    FillSquare(s);
    EXPECT_FALSE(s.ClipInPlace(nuPlane(1, 0, 0, -5), 0.1f, true)); // all behind x = 5
    EXPECT_EQ(s.GetNumVertices(), 0);
    EXPECT_EQ(s.GetNumIndexes(), 0);
    EXPECT_EQ(s.GetNumEdges(), 0);
    EXPECT_EQ(s.triEdges.NumAllocated(), 0);

    // Wholly in front, touching within epsilon included: nothing changes, not even the
    // edge data.
    FillSquare(s);
    const std::vector<unsigned char> before = Snapshot(s);
    EXPECT_TRUE(s.ClipInPlace(nuPlane(1, 0, 0, 0.05f), 0.1f, false));
    EXPECT_EQ(Snapshot(s), before);
}

TEST(SurfaceClipTest, ClipSurfaceLyingInThePlane) {
    // The square's normal is −z; it faces a plane whose normal is −z too.
    struct inPlaneCase_t {
        float normalZ;
        bool keepOn;
        bool kept;
    };
    const inPlaneCase_t cases[] = {{-1, false, true}, {-1, true, true}, {1, false, false}, {1, true, false}};
    for (const auto& c : cases) {
        nuSurface s;
        FillSquare(s);
        const std::vector<unsigned char> before = Snapshot(s);
        EXPECT_EQ(s.ClipInPlace(nuPlane(0, 0, c.normalZ, 0), 0.1f, c.keepOn), c.kept)
            << c.normalZ << " keepOn " << c.keepOn;
        if (c.kept) {
            EXPECT_EQ(Snapshot(s), before);
        } else {
            EXPECT_EQ(s.GetNumVertices(), 0);
        }
    }
}

TEST(SurfaceClipTest, ClipCutsOneCornerOnThePlane) {
    // a behind, b in front, c on the plane: one triangle from the cut point.
    nuSurface s;
    FillSurface(s, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    s.vertices[0].normal.Set(0, 0, 1);
    s.vertices[1].normal.Set(0, 1, 0);
    s.vertices[0].color[0] = 200;
    s.vertices[1].color[0] = 100;
    EXPECT_TRUE(s.ClipInPlace(nuPlane(1, 0, 0, 0), 0.1f, false));
    EXPECT_TRUE(PositionsAre(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(Indexes(s), (std::vector<int>{0, 1, 2}));
    // The new vertex blends every field.
    EXPECT_EQ(s[0].normal, nuVec3(0, 0.5f, 0.5f));
    EXPECT_EQ(s[0].color[0], 150);
    EXPECT_EQ(s.GetNumEdges(), 4);
    EXPECT_TRUE(EdgesConsistent(s));
}

TEST(SurfaceClipTest, ClipThroughTwoTriangles) {
    nuSurface s;
    FillSquare(s);
    EXPECT_TRUE(s.ClipInPlace(planeX1, 0.1f, false));
    // New vertices first, in edge order (edges (0, 1), (0, 2), (2, 3)), then the kept input
    // vertices 1 and 2 in order of use.
    EXPECT_TRUE(PositionsAre(s, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 0, 0}, {2, 2, 0}}));
    EXPECT_EQ(Indexes(s), (std::vector<int>{0, 3, 1, 3, 4, 1, 4, 2, 1}));
    EXPECT_TRUE(EdgesConsistent(s));
    EXPECT_TRUE(AllNormalsAlong(s, nuVec3(0, 0, -1)));
    EXPECT_EQ(s.PlaneSide(planeX1, 0.1f), SIDE_FRONT);
    EXPECT_TRUE(s.IsConnected());
    EXPECT_EQ(s.indexes.GetGranularity(), 16);
}

TEST(SurfaceClipTest, ClipKeepsTrianglesOnThePlaneWhenAsked) {
    // A triangle lying in z = 0, then one that crosses it; the plane's normal is +z.
    struct keepOnCase_t {
        bool keepOn;
        bool facing;
        int numIndexes;
    };
    const keepOnCase_t cases[] = {{true, true, 6}, {false, true, 3}, {true, false, 3}, {false, false, 3}};
    for (const auto& c : cases) {
        nuSurface s;
        FillSurface(s, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {10, 0, -1}, {10, 1, 1}, {11, 0, 0}},
                    {0, c.facing ? 1 : 2, c.facing ? 2 : 1, 3, 4, 5});
        EXPECT_TRUE(s.ClipInPlace(nuPlane(0, 0, 1, 0), 0.1f, c.keepOn));
        EXPECT_EQ(s.GetNumIndexes(), c.numIndexes) << "keepOn " << c.keepOn << " facing " << c.facing;
        EXPECT_TRUE(EdgesConsistent(s));
        // The crossing triangle is cut at its split edge: (10, 0.5, 0).
        EXPECT_TRUE(s[0].position.Compare(nuVec3(10, 0.5f, 0), 1e-6f));
    }
}

TEST(SurfaceClipTest, SplitWhollyOnOneSide) {
    nuSurface s;
    FillSquare(s);
    struct sideCase_t {
        const char* name;
        nuPlane plane;
        int side;
    };
    const sideCase_t cases[] = {
        {"in front", nuPlane(1, 0, 0, 1), SIDE_FRONT},
        {"behind", nuPlane(1, 0, 0, -3), SIDE_BACK},
        {"touching from behind", nuPlane(1, 0, 0, -2.05f), SIDE_BACK},
        {"in the plane, facing", nuPlane(0, 0, -1, 0), SIDE_FRONT},
        {"in the plane, facing away", nuPlane(0, 0, 1, 0), SIDE_BACK},
    };
    for (const auto& c : cases) {
        const SplitResult r = DoSplit(s, c.plane);
        EXPECT_EQ(r.side, c.side) << c.name;
        nuSurface* whole = c.side == SIDE_FRONT ? r.front.get() : r.back.get();
        nuSurface* none = c.side == SIDE_FRONT ? r.back.get() : r.front.get();
        ASSERT_NE(whole, nullptr) << c.name;
        EXPECT_EQ(none, nullptr) << c.name;
        EXPECT_EQ(Snapshot(*whole), Snapshot(s)) << c.name;
        // The on-plane arrays are not written.
        EXPECT_EQ(r.frontOnPlane, std::vector<int>{77}) << c.name;
        EXPECT_EQ(r.backOnPlane, std::vector<int>{77}) << c.name;
    }
}

TEST(SurfaceClipTest, SplitThroughTwoTriangles) {
    nuSurface s;
    FillSquare(s);
    const SplitResult r = DoSplit(s, planeX1);
    ASSERT_EQ(r.side, SIDE_CROSS);
    ASSERT_NE(r.front, nullptr);
    ASSERT_NE(r.back, nullptr);

    // Both halves begin with the same new vertices, then their own input vertices.
    EXPECT_TRUE(PositionsAre(*r.front, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {2, 0, 0}, {2, 2, 0}}));
    EXPECT_TRUE(PositionsAre(*r.back, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 0, 0}, {0, 2, 0}}));
    EXPECT_EQ(Indexes(*r.front), (std::vector<int>{1, 0, 3, 3, 4, 1, 2, 1, 4}));
    EXPECT_EQ(Indexes(*r.back), (std::vector<int>{0, 1, 3, 1, 2, 3, 2, 4, 3}));
    // One on-plane edge per cut triangle, each running between two cut points.
    EXPECT_EQ(r.frontOnPlane, (std::vector<int>{0, 6, -1}));
    EXPECT_EQ(r.backOnPlane, (std::vector<int>{0, 3, -1}));
    for (const nuSurface* half : {r.front.get(), r.back.get()}) {
        EXPECT_TRUE(EdgesConsistent(*half));
        EXPECT_TRUE(AllNormalsAlong(*half, nuVec3(0, 0, -1)));
        EXPECT_TRUE(half->IsConnected());
    }
    EXPECT_EQ(r.front->PlaneSide(planeX1, 0.1f), SIDE_FRONT);
    EXPECT_EQ(r.back->PlaneSide(planeX1, 0.1f), SIDE_BACK);

    // The arrays are optional.
    nuSurface* front = nullptr;
    nuSurface* back = nullptr;
    EXPECT_EQ(s.Split(planeX1, 0.1f, &front, &back), SIDE_CROSS);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(Indexes(*front), Indexes(*r.front));
    delete front;
    delete back;
}

TEST(SurfaceClipTest, SplitRecordsEdgesInThePlane) {
    // A: cut at ab with c on the plane; B: in front with its edge 2 -> 3 on the plane; C:
    // lying in the plane and facing it.
    nuSurface s;
    FillSurface(s, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {1, 1, 0}, {0, 0, 1}},
                {0, 1, 2, 2, 3, 4, 2, 3, 5});
    const SplitResult r = DoSplit(s, nuPlane(1, 0, 0, 0));
    ASSERT_EQ(r.side, SIDE_CROSS);

    // A gives one triangle to each side: (S, c, a) behind, (c, S, b) in front.
    EXPECT_TRUE(PositionsAre(*r.back, {{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}}));
    EXPECT_EQ(Indexes(*r.back), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(r.backOnPlane, (std::vector<int>{0, -1}));

    EXPECT_TRUE(PositionsAre(*r.front, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {1, 1, 0}, {0, 0, 1}}));
    EXPECT_EQ(Indexes(*r.front), (std::vector<int>{1, 0, 2, 1, 3, 4, 1, 3, 5}));
    EXPECT_EQ(r.frontOnPlane, (std::vector<int>{0, 3, 6, 7, 8, -1}));
    EXPECT_LE(static_cast<int>(r.frontOnPlane.size()), s.MaxOnPlaneEdges());
    EXPECT_TRUE(EdgesConsistent(*r.front));
    EXPECT_TRUE(EdgesConsistent(*r.back));
}

TEST(SurfaceClipTest, ClipAndSplitAgree) {
    // A fan around the origin cut by a slanted plane: the front half of a split covers what
    // clipping keeps (the corners of a triangle may start elsewhere), and both halves
    // together keep the area.
    nuSurface s;
    FillSurface(s,
                {{0, 0, 0}, {3, 0, 0}, {2, 2, 0}, {0, 3, 0}, {-2, 2, 0}, {-3, 0, 0}, {-2, -2, 0}, {0, -3, 0}},
                {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 7, 1});
    nuPlane plane(0.6f, 0.8f, 0, -0.5f);
    const auto area = [](const nuSurface& m) {
        float sum = 0.0f;
        for (int i = 0; i + 2 < m.GetNumIndexes(); i += 3) {
            const nuVec3& a = m[m.indexes[i]].position;
            const nuVec3& b = m[m.indexes[i + 1]].position;
            const nuVec3& c = m[m.indexes[i + 2]].position;
            sum += 0.5f * (a - b).Cross(c - b).Length();
        }
        return sum;
    };
    const SplitResult r = DoSplit(s, plane);
    ASSERT_EQ(r.side, SIDE_CROSS);
    nuSurface clipped(s);
    EXPECT_TRUE(clipped.ClipInPlace(plane, 0.1f, false));
    EXPECT_EQ(clipped.GetNumVertices(), r.front->GetNumVertices());
    EXPECT_EQ(clipped.GetNumIndexes(), r.front->GetNumIndexes());
    EXPECT_NEAR(area(clipped), area(*r.front), 1e-5f);
    // What is kept lies in front, or on the plane where it was cut.
    for (int i = 0; i < clipped.GetNumVertices(); i++) {
        const float d = plane.Distance(clipped[i].position);
        EXPECT_TRUE(std::fabs(d) < 1e-5f || d > 0.1f) << "vertex " << i << " at " << d;
    }
    EXPECT_NEAR(area(*r.front) + area(*r.back), area(s), 1e-4f);
    EXPECT_TRUE(AllNormalsAlong(*r.front, nuVec3(0, 0, -1)));
    EXPECT_TRUE(AllNormalsAlong(*r.back, nuVec3(0, 0, -1)));
    EXPECT_TRUE(EdgesConsistent(*r.back));
}
