// Winding clipping, splitting and merging: clips at the epsilon boundaries with crossing
// points exactly on axial planes, splits of heap and fixed windings with their limits,
// merges of neighbours, hull growth and point insertion and removal.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestHost.h"
#include "WindingTestUtil.h"
#include "corelib/geometry/Winding.h"

namespace {

class WindingClipTest : public ::testing::Test {
protected:
    TestHost host;
};

// The square of side 2 about the origin in the plane z = 0, clockwise seen from +z.
nuWinding Square() {
    return MakeWinding({{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}});
}

// A regular polygon of count points and the given radius about the origin in the plane
// z = 0, clockwise seen from +z, point 0 on +x.
void RegularPolygon(nuWinding& w, int count, float radius) {
    w.Clear();
    for (int i = 0; i < count; i++) {
        const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        w.AddPoint(nuVec3(radius * std::cos(a), radius * std::sin(a), 0.0f));
    }
}

// Ten points zigzagging across the plane x = 0: every edge crosses it.
nuWinding Zigzag() {
    nuWinding w;
    for (int i = 0; i < 10; i++) {
        w.AddPoint(nuVec3(i % 2 == 0 ? 1.0f : -1.0f, static_cast<float>(i), 0.0f));
    }
    return w;
}

const std::vector<nuVec3> squarePoints = {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}};

} // namespace

TEST_F(WindingClipTest, ClipsAtTheEpsilonBoundary) {
    const struct {
        const char* what;
        nuPlane plane;
        float epsilon;
        bool keepOn;
        bool result;
        std::vector<nuVec3> points;
    } cases[] = {
        {"through the middle: crossings exactly at x = 0",
         {1, 0, 0, 0},
         0.1f,
         false,
         true,
         {{1, 1, 0}, {1, -1, 0}, {0, -1, 0}, {0, 1, 0}}},
        {"at x = 0.5: crossings exactly on it",
         {1, 0, 0, -0.5f},
         0.25f,
         false,
         true,
         {{1, 1, 0}, {1, -1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0}}},
        {"front points exactly epsilon away are on the plane", {1, 0, 0, -0.5f}, 0.5f, false, false, {}},
        {"keepOn does not keep a winding that is only partly on the plane",
         {1, 0, 0, -0.5f},
         0.5f,
         true,
         false,
         {}},
        {"an edge on the plane, the rest behind", {1, 0, 0, -1}, 0.1f, false, false, {}},
        {"an edge on the plane, the rest in front", {-1, 0, 0, 1}, 0.1f, false, true, squarePoints},
        {"back points within epsilon are on the plane", {1, 0, 0, 1.05f}, 0.1f, false, true, squarePoints},
        {"wholly on the plane, kept", {0, 0, 1, 0}, 0.1f, true, true, squarePoints},
        {"wholly on the plane, dropped", {0, 0, 1, 0}, 0.1f, false, false, {}},
        {"a negative axial normal puts the crossings at y = d",
         {0, -1, 0, 0.5f},
         0.1f,
         false,
         true,
         {{1, 0.5f, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 0.5f, 0}}},
    };
    for (const auto& c : cases) {
        nuWinding w = Square();
        EXPECT_EQ(w.ClipInPlace(c.plane, c.epsilon, c.keepOn), c.result) << c.what;
        EXPECT_TRUE(PointsAre(w, c.points)) << c.what;

        nuFixedWinding fixed(Square());
        EXPECT_EQ(fixed.ClipInPlace(c.plane, c.epsilon, c.keepOn), c.result) << c.what;
        EXPECT_TRUE(PointsAre(fixed, c.points)) << c.what;
    }
}

TEST_F(WindingClipTest, CrossingPointsOfSlantedPlanes) {
    nuWinding w = Square();
    const float st[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        w[i].s = st[i][0];
        w[i].t = st[i][1];
    }
    // 0.6 x + 0.8 y = 0.2: point 0 in front, 1 and 2 behind, 3 on the plane.
    const nuPlane plane(0.6f, 0.8f, 0.0f, -0.2f);
    EXPECT_TRUE(w.ClipInPlace(plane));
    ASSERT_EQ(w.GetNumPoints(), 3) << Text(w);
    EXPECT_TRUE(PointsAre(w, {{1, 1, 0}, {1, -0.5f, 0}, {-1, 1, 0}}, 1e-6f));
    // The texture coordinates are interpolated with the position.
    EXPECT_FLOAT_EQ(w[1].s, 1.0f);
    EXPECT_FLOAT_EQ(w[1].t, 0.25f);
    EXPECT_NEAR(plane.Distance(w[1].ToVec3()), 0.0f, 1e-6f);
}

TEST_F(WindingClipTest, ClipOrDeleteDropsWhatIsLeftEmpty) {
    nuWinding* behind = new nuWinding(Square());
    EXPECT_EQ(behind->ClipOrDelete(nuPlane(1, 0, 0, -5)), nullptr);

    nuWinding* crossing = new nuWinding(Square());
    nuWinding* clipped = crossing->ClipOrDelete(nuPlane(1, 0, 0, 0));
    EXPECT_EQ(clipped, crossing);
    EXPECT_EQ(clipped->GetNumPoints(), 4);
    delete clipped;

    nuWinding* on = new nuWinding(Square());
    EXPECT_EQ(on->ClipOrDelete(nuPlane(0, 0, 1, 0), 0.1f, true), on);
    delete on;
}

TEST_F(WindingClipTest, SplitsIntoFrontAndBack) {
    const nuWinding w = Square();
    nuWinding* front;
    nuWinding* back;

    EXPECT_EQ(w.Split(nuPlane(1, 0, 0, 0), 0.1f, &front, &back), SIDE_CROSS);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(PointsAre(*front, {{1, 1, 0}, {1, -1, 0}, {0, -1, 0}, {0, 1, 0}}));
    EXPECT_TRUE(PointsAre(*back, {{0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(front->GetAllocedSize(), 8);
    delete front;
    delete back;

    // Wholly on one side: a copy on that side.
    const struct {
        const char* what;
        nuPlane plane;
        int side;
    } cases[] = {
        {"in front", {1, 0, 0, 5}, SIDE_FRONT},
        {"behind", {1, 0, 0, -5}, SIDE_BACK},
        {"an edge on the plane, the rest behind", {1, 0, 0, -1}, SIDE_BACK},
        {"on the plane, facing along its normal", {0, 0, 1, 0}, SIDE_FRONT},
        {"on the plane, facing against its normal", {0, 0, -1, 0}, SIDE_BACK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.Split(c.plane, 0.1f, &front, &back), c.side) << c.what;
        nuWinding* copy = c.side == SIDE_FRONT ? front : back;
        EXPECT_EQ(c.side == SIDE_FRONT ? back : front, nullptr) << c.what;
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_TRUE(PointsAre(*copy, squarePoints)) << c.what;
        delete copy;
    }
}

TEST_F(WindingClipTest, NeighboursSplitToTheSameCrossingPoint) {
    // Two squares share the edge x = 0 and run along it in opposite directions; a slanted
    // plane cuts that edge. Each split interpolates from the front end, so both get the
    // same point to the last bit.
    const nuWinding right = MakeWinding({{1, 1, 0}, {1, -1, 0}, {0, -1, 0}, {0, 1, 0}});
    const nuWinding left = MakeWinding({{0, 1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}});
    const nuPlane plane(0.36f, 0.48f, 0.8f, -0.1f);
    std::vector<nuVec3> onSharedEdge;
    for (const nuWinding* w : {&right, &left}) {
        nuWinding* front;
        nuWinding* back;
        ASSERT_EQ(w->Split(plane, 0.01f, &front, &back), SIDE_CROSS);
        for (int i = 0; i < front->GetNumPoints(); i++) {
            if ((*front)[i].x == 0.0f && std::fabs((*front)[i].y) < 0.99f) {
                onSharedEdge.push_back((*front)[i].ToVec3());
            }
        }
        delete front;
        delete back;
    }
    ASSERT_EQ(onSharedEdge.size(), 2u);
    EXPECT_EQ(onSharedEdge[0], onSharedEdge[1]);
    EXPECT_NEAR(plane.Distance(onSharedEdge[0]), 0.0f, 1e-6f);
}

TEST_F(WindingClipTest, CutsBeyondTheEstimate) {
    // A winding that is no polygon at all: every edge crosses the plane.
    const nuPlane plane(1, 0, 0, 0);
    nuWinding clipped = Zigzag();
    EXPECT_TRUE(clipped.ClipInPlace(plane));
    EXPECT_EQ(clipped.GetNumPoints(), 10);
    EXPECT_EQ(clipped[1].x, -1.0f);

    nuWinding* front = nullptr;
    nuWinding* back = nullptr;
    EXPECT_THROW(Zigzag().Split(plane, 0.1f, &front, &back), TestFatalError);
    ASSERT_EQ(host.common.fatalErrors.size(), 1u);
    EXPECT_EQ(host.common.fatalErrors[0], "nuWinding::Split: points exceeded estimate.");

    // Should the fatal error come back, nothing is handed out (and nothing leaks).
    host.common.fatalErrorReturns = true;
    EXPECT_EQ(Zigzag().Split(plane, 0.1f, &front, &back), SIDE_CROSS);
    EXPECT_EQ(front, nullptr);
    EXPECT_EQ(back, nullptr);
}

TEST_F(WindingClipTest, FixedWindingsKeepTheirFront) {
    const nuWinding original = MakeWinding({{5, 5, 5}, {6, 6, 6}});
    const struct {
        const char* what;
        nuPlane plane;
        int side;
    } untouched[] = {
        {"behind", {1, 0, 0, -5}, SIDE_BACK},
        {"in front", {1, 0, 0, 5}, SIDE_FRONT},
        {"on", {0, 0, 1, 0}, SIDE_ON},
    };
    for (const auto& c : untouched) {
        nuFixedWinding w(Square());
        nuWinding back(original);
        EXPECT_EQ(w.Split(&back, c.plane, 0.1f), c.side) << c.what;
        EXPECT_TRUE(PointsAre(w, squarePoints)) << c.what;
        EXPECT_TRUE(PointsAre(back, {{5, 5, 5}, {6, 6, 6}})) << c.what;
    }

    nuFixedWinding w(Square());
    nuWinding back(original);
    EXPECT_EQ(w.Split(&back, nuPlane(1, 0, 0, 0), 0.1f), SIDE_CROSS);
    EXPECT_TRUE(PointsAre(w, {{1, 1, 0}, {1, -1, 0}, {0, -1, 0}, {0, 1, 0}}));
    EXPECT_TRUE(PointsAre(back, {{0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {0, 1, 0}}));
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(WindingClipTest, FixedSplitsStopWhenTheFrontOverflows) {
    // Cutting one corner off a 64-gon leaves 63 corners and two crossings in front.
    nuFixedWinding w;
    RegularPolygon(w, 64, 100.0f);
    nuWinding before(w);
    nuWinding back;
    EXPECT_EQ(w.Split(&back, nuPlane(-1, 0, 0, 99.9f), 0.01f), SIDE_FRONT);
    EXPECT_EQ(host.common.printed, "WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
    ASSERT_EQ(w.GetNumPoints(), 64);
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(w[i], before[i]) << i;
    }
    // The back part got as far as the corner and the first crossing.
    ASSERT_EQ(back.GetNumPoints(), 2);
    EXPECT_EQ(back[0], before[0]);
    EXPECT_EQ(back[1].x, 99.9f);

    // A plain clip of the same corner has nowhere to put the 65th point either.
    host.common.Clear();
    EXPECT_TRUE(w.ClipInPlace(nuPlane(-1, 0, 0, 99.9f), 0.01f));
    EXPECT_EQ(w.GetNumPoints(), 64);
    EXPECT_EQ(w[0], before[0]);
    EXPECT_EQ(host.common.printed, "WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");

    // A heap winding takes it.
    nuWinding heap(before);
    EXPECT_TRUE(heap.ClipInPlace(nuPlane(-1, 0, 0, 99.9f), 0.01f));
    EXPECT_EQ(heap.GetNumPoints(), 65);
}

TEST_F(WindingClipTest, MergesNeighboursThatStayConvex) {
    const nuVec3 up(0, 0, 1);
    const nuWinding a = MakeWinding({{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}});
    const nuWinding b = MakeWinding({{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}});

    // The straight corners at both ends of the shared edge go.
    nuWinding* merged = a.TryMerge(b, up);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(PointsAre(*merged, {{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}}));
    EXPECT_TRUE(merged->Check(false));
    delete merged;

    merged = a.TryMerge(b, up, true);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(PointsAre(*merged, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}}));
    delete merged;

    // A corner that turns keeps its point.
    const nuWinding tri = MakeWinding({{1, 1, 0}, {2, 0, 0}, {1, 0, 0}});
    merged = a.TryMerge(tri, up);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(PointsAre(*merged, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}}));
    delete merged;

    // Their union would be a dart; and windings that share no edge.
    const nuWinding dartA = MakeWinding({{0, 0, 0}, {0, 2, 0}, {1, 1, 0}});
    const nuWinding dartB = MakeWinding({{0, 0, 0}, {1, 1, 0}, {3, 0, 0}});
    EXPECT_EQ(dartA.TryMerge(dartB, up), nullptr);
    const nuWinding apart = MakeWinding({{5, 1, 0}, {6, 1, 0}, {6, 0, 0}, {5, 0, 0}});
    EXPECT_EQ(a.TryMerge(apart, up), nullptr);
}

TEST_F(WindingClipTest, GrowsHullsPointByPoint) {
    const nuVec3 up(0, 0, 1);
    nuWinding hull;
    const struct {
        const char* what;
        nuVec3 point;
        std::vector<nuVec3> hull;
    } steps[] = {
        {"the first point", {0, 0, 0}, {{0, 0, 0}}},
        {"a point within epsilon of it", {0, 0, 0.05f}, {{0, 0, 0}}},
        {"a second point", {0, 2, 0}, {{0, 0, 0}, {0, 2, 0}}},
        {"a point on their line", {0, 4, 0}, {{0, 0, 0}, {0, 2, 0}}},
        {"a third point, clockwise", {2, 1, 0}, {{0, 0, 0}, {0, 2, 0}, {2, 1, 0}}},
        {"a point inside", {0.5f, 1, 0}, {{0, 0, 0}, {0, 2, 0}, {2, 1, 0}}},
        {"a point just outside, within epsilon", {1, 0.48f, 0}, {{0, 0, 0}, {0, 2, 0}, {2, 1, 0}}},
        {"a point outside one edge", {3, 3, 0}, {{3, 3, 0}, {2, 1, 0}, {0, 0, 0}, {0, 2, 0}}},
        {"a point that swallows a corner", {3, 0, 0}, {{3, 0, 0}, {0, 0, 0}, {0, 2, 0}, {3, 3, 0}}},
    };
    for (const auto& s : steps) {
        hull.AddPointToHull(s.point, up);
        EXPECT_TRUE(PointsAre(hull, s.hull)) << s.what;
    }
    EXPECT_TRUE(hull.Check(false));
    EXPECT_TRUE(hull.GetNormal().Compare(up, 1e-6f));

    // A second point the other way round is put before the first, keeping the order.
    nuWinding other;
    other.AddPointToHull(nuVec3(0, 0, 0), up);
    other.AddPointToHull(nuVec3(0, 2, 0), up);
    other.AddPointToHull(nuVec3(-2, 1, 0), up);
    EXPECT_TRUE(PointsAre(other, {{0, 0, 0}, {-2, 1, 0}, {0, 2, 0}}));
}

TEST_F(WindingClipTest, GrowsHullsByWindings) {
    const nuVec3 up(0, 0, 1);
    nuWinding hull = MakeWinding({{0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}});
    nuWinding w = MakeWinding({{1, 2, 0}, {3, 2, 0}, {3, 0, 0}, {1, 0, 0}});
    for (int i = 0; i < 4; i++) {
        w[i].s = static_cast<float>(i + 1);
    }
    hull.AddWindingToHull(&w, up);
    EXPECT_TRUE(PointsAre(hull, {{3, 0, 0}, {0, 0, 0}, {0, 2, 0}, {3, 2, 0}}));
    // The points taken over keep their texture coordinates.
    EXPECT_EQ(hull[0].s, 3.0f);
    EXPECT_EQ(hull[3].s, 2.0f);

    hull.AddWindingToHull(nullptr, up);
    EXPECT_EQ(hull.GetNumPoints(), 4);
    nuWinding empty;
    empty.AddWindingToHull(&w, up);
    EXPECT_EQ(empty.GetNumPoints(), 0);

    // Random points in a plane end up as their convex hull.
    RandomGeometry random(61);
    for (int round = 0; round < 20; round++) {
        nuMat3 axis;
        const nuWinding polygon = RandomWinding(random, random.Vec(-50, 50), 10.0f, 12, &axis);
        nuWinding grown;
        for (int i = 0; i < polygon.GetNumPoints(); i += 2) {
            grown.AddPointToHull(polygon[i].ToVec3(), axis[2], 0.001f);
        }
        nuWinding rest(polygon);
        grown.AddWindingToHull(&rest, axis[2], 0.001f);
        ASSERT_EQ(grown.GetNumPoints(), polygon.GetNumPoints()) << "round " << round;
        EXPECT_NEAR(grown.GetArea(), polygon.GetArea(), 1e-2f) << "round " << round;
        EXPECT_TRUE(grown.GetNormal().Compare(axis[2], 1e-4f)) << "round " << round;
    }
}

TEST_F(WindingClipTest, InsertsPointsInsideEdges) {
    const nuPlane plane(0, 0, 1, 0);
    const struct {
        const char* what;
        nuVec3 point;
        bool inserted;
        int index;
    } cases[] = {
        {"inside the first edge", {1, 0, 0}, true, 1},
        {"inside the last edge", {0, 1, 0}, true, 4},
        {"beside an edge, within epsilon", {1.05f, 0.3f, 0}, true, 1},
        {"within epsilon of a corner", {1, 0.95f, 0}, false, -1},
        {"off the plane", {1, 0, 0.5f}, false, -1},
        {"inside the winding", {0, 0, 0}, false, -1},
        {"on an edge's line beyond the winding", {1, 3, 0}, false, -1},
    };
    for (const auto& c : cases) {
        nuWinding w = Square();
        EXPECT_EQ(w.InsertPointOnEdge(c.point, plane), c.inserted) << c.what;
        EXPECT_EQ(w.GetNumPoints(), c.inserted ? 5 : 4) << c.what;
        if (c.inserted) {
            EXPECT_EQ(w[c.index].ToVec3(), c.point) << c.what;
        }
    }

    // A full fixed winding cannot take another point.
    nuFixedWinding full;
    RegularPolygon(full, 64, 100.0f);
    const nuVec3 mid = (full[0].ToVec3() + full[1].ToVec3()) * 0.5f;
    EXPECT_FALSE(full.InsertPointOnEdge(mid, plane));
    EXPECT_EQ(full.GetNumPoints(), 64);
    EXPECT_EQ(host.common.printed, "WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
}

TEST_F(WindingClipTest, DropsCoincidentAndColinearPoints) {
    nuWinding w = MakeWinding({{1, 1, 0}, {1, -1, 0}, {1, -1.05f, 0}, {-1, -1, 0}, {-1, 1, 0}});
    w.DropCoincidentPoints(0.1f);
    EXPECT_TRUE(PointsAre(w, squarePoints));

    // The first point is compared with the last.
    w = MakeWinding({{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1.02f, 0}});
    w.DropCoincidentPoints(0.1f);
    EXPECT_TRUE(PointsAre(w, {{1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, 1.02f, 0}}));

    w = MakeWinding({{3, 3, 3}});
    w.DropCoincidentPoints(0.1f);
    EXPECT_EQ(w.GetNumPoints(), 0);

    const nuVec3 up(0, 0, 1);
    w = MakeWinding(
        {{1, 1, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 1, 0}});
    w.DropColinearPoints(up, 0.1f);
    EXPECT_TRUE(PointsAre(w, squarePoints));

    // A point just off the line stays when it is beyond epsilon.
    w = MakeWinding({{1, 1, 0}, {1.2f, 0, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}});
    w.DropColinearPoints(up, 0.1f);
    EXPECT_EQ(w.GetNumPoints(), 5);

    // Three points are left alone; points all on one line all go.
    w = MakeWinding({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    w.DropColinearPoints(up, 0.1f);
    EXPECT_EQ(w.GetNumPoints(), 3);
    w = MakeWinding({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    w.DropColinearPoints(up, 0.1f);
    EXPECT_EQ(w.GetNumPoints(), 0);
}
