// Windings: heap and fixed storage, point editing with its fatal misuse messages, the
// measurements, plane classification, the validity check and the segment and ray tests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestHost.h"
#include "WindingTestUtil.h"
#include "corelib/geometry/Winding.h"

namespace {

class WindingTest : public ::testing::Test {
protected:
    TestHost host;

    // The square of side 2 about the origin in the plane z = 0, clockwise seen from +z.
    static nuWinding Square(float half = 1.0f, float z = 0.0f) {
        return MakeWinding({{half, half, z}, {half, -half, z}, {-half, -half, z}, {-half, half, z}});
    }
};

const nuPlane zPlane(0.0f, 0.0f, 1.0f, 0.0f);

} // namespace

TEST_F(WindingTest, HeapStorageGrowsInStepsOfFour) {
    nuWinding w;
    EXPECT_EQ(w.GetNumPoints(), 0);
    EXPECT_EQ(w.GetAllocedSize(), 0);

    const struct {
        int request;
        int capacity;
    } cases[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_TRUE(w.ReAllocate(c.request));
        EXPECT_EQ(w.GetAllocedSize(), c.capacity) << c.request;
    }
    EXPECT_EQ(nuWinding(5).GetAllocedSize(), 8);
    EXPECT_EQ(nuWinding(5).GetNumPoints(), 0);

    // Growing with keep carries the points in use over.
    nuWinding kept = Square();
    ASSERT_EQ(kept.GetAllocedSize(), 4);
    EXPECT_TRUE(kept.ReAllocate(5, true));
    EXPECT_EQ(kept.GetAllocedSize(), 8);
    EXPECT_TRUE(PointsAre(kept, {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}));

    kept.Clear();
    EXPECT_EQ(kept.GetNumPoints(), 0);
    EXPECT_EQ(kept.GetAllocedSize(), 0);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(WindingTest, CopiesOwnTheirPoints) {
    nuWinding a = Square();
    a[0].s = 0.25f;
    nuWinding b(a);
    nuWinding c;
    c = a;
    a[0].x = 7.0f;
    for (const nuWinding* w : {&b, &c}) {
        EXPECT_EQ((*w)[0].x, 1.0f);
        EXPECT_EQ((*w)[0].s, 0.25f);
        EXPECT_EQ(w->GetNumPoints(), 4);
    }

    nuWinding* copy = a.Copy();
    EXPECT_EQ(copy->GetAllocedSize(), 4);
    EXPECT_EQ((*copy)[0].x, 7.0f);
    delete copy;

    nuWinding* reversed = a.Reverse();
    EXPECT_TRUE(PointsAre(*reversed, {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {7, 1, 0}}));
    delete reversed;

    // The copy of a fixed winding is a plain heap winding.
    nuFixedWinding fixed(a);
    nuWinding* fromFixed = fixed.Copy();
    EXPECT_EQ(dynamic_cast<nuFixedWinding*>(fromFixed), nullptr);
    EXPECT_TRUE(PointsAre(*fromFixed, {{7, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}));
    delete fromFixed;

    nuWinding empty;
    nuWinding* emptyCopy = empty.Copy();
    EXPECT_EQ(emptyCopy->GetAllocedSize(), 0);
    delete emptyCopy;
}

TEST_F(WindingTest, FixedWindingsHoldSixtyFourPoints) {
    nuFixedWinding w;
    EXPECT_EQ(w.GetAllocedSize(), MAX_POINTS_ON_WINDING);
    EXPECT_TRUE(w.ReAllocate(64));
    EXPECT_TRUE(host.common.printed.empty());
    EXPECT_FALSE(w.ReAllocate(65));
    EXPECT_EQ(host.common.printed, "WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
    EXPECT_EQ(w.GetAllocedSize(), MAX_POINTS_ON_WINDING);

    // Filling it up: the 65th point is not stored.
    host.common.Clear();
    for (int i = 0; i < 64; i++) {
        EXPECT_TRUE(w.AddPoint(nuVec3(static_cast<float>(i), 0, 0)));
    }
    EXPECT_TRUE(host.common.printed.empty());
    w.insertPoint(nuVec3(-1, 0, 0), 0);
    EXPECT_EQ(w.GetNumPoints(), 64);
    EXPECT_EQ(w[0].x, 0.0f);
    EXPECT_EQ(host.common.printed, "WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");

    // Clearing keeps the inline storage; so does copying a larger winding in, which keeps
    // what fits.
    w.Clear();
    EXPECT_EQ(w.GetNumPoints(), 0);
    EXPECT_EQ(w.GetAllocedSize(), MAX_POINTS_ON_WINDING);
    nuWinding big;
    for (int i = 0; i < 70; i++) {
        big.AddPoint(nuVec3(static_cast<float>(i), 0, 0));
    }
    w = big;
    EXPECT_EQ(w.GetNumPoints(), 64);
    EXPECT_EQ(w[63].x, 63.0f);
}

TEST_F(WindingTest, InsertingAndRemovingPoints) {
    nuWinding w = Square();
    w[1].s = 0.5f;
    w.insertPoint(nuVec3(0, -1, 0), 2);
    EXPECT_TRUE(PointsAre(w, {{1, 1, 0}, {1, -1, 0}, {0, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}));
    EXPECT_EQ(w[2].s, 0.0f);
    EXPECT_EQ(w[2].t, 0.0f);
    EXPECT_EQ(w[1].s, 0.5f);
    EXPECT_EQ(w.GetAllocedSize(), 8);

    // At numPoints the point is appended.
    w.insertPoint(nuVec3(0, 1, 0), w.GetNumPoints());
    EXPECT_EQ(w.GetNumPoints(), 6);
    EXPECT_EQ(w[5].ToVec3(), nuVec3(0, 1, 0));

    // Removing the last point only shortens the winding.
    w.removePoint(5);
    w.removePoint(2);
    EXPECT_TRUE(PointsAre(w, {{1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {-1, 1, 0}}));
    EXPECT_TRUE(host.common.fatalErrors.empty());

    const struct {
        int spot;
        const char* message;
    } badInserts[] = {{5, "nuWinding::insertPoint: spot > numPoints"},
                      {-1, "nuWinding::insertPoint: spot < 0"}};
    for (const auto& c : badInserts) {
        host.common.Clear();
        EXPECT_THROW(w.insertPoint(nuVec3(0, 0, 0), c.spot), TestFatalError);
        ASSERT_EQ(host.common.fatalErrors.size(), 1u);
        EXPECT_EQ(host.common.fatalErrors[0], c.message);
    }
    for (int bad : {-1, 4}) {
        host.common.Clear();
        EXPECT_THROW(w.removePoint(bad), TestFatalError);
        ASSERT_EQ(host.common.fatalErrors.size(), 1u);
        EXPECT_EQ(host.common.fatalErrors[0], "nuWinding::removePoint: point out of range");
    }
    // Should a host's fatal error come back, the winding is left alone.
    host.common.fatalErrorReturns = true;
    w.insertPoint(nuVec3(0, 0, 0), 9);
    w.removePoint(9);
    EXPECT_EQ(w.GetNumPoints(), 4);
}

TEST_F(WindingTest, ReversingInPlace) {
    nuWinding odd = MakeWinding({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    odd.ReverseInPlace();
    EXPECT_TRUE(PointsAre(odd, {{4, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    nuWinding even = Square();
    even.ReverseInPlace();
    EXPECT_TRUE(PointsAre(even, {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}));
}

TEST_F(WindingTest, LargeSquaresOnPlanes) {
    nuWinding w;
    w.InitFromPlane(nuVec3(0, 0, 1), 10.0f);
    EXPECT_TRUE(PointsAre(
        w, {{262144, 262144, 10}, {262144, -262144, 10}, {-262144, -262144, 10}, {-262144, 262144, 10}}));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(w[i].s, 0.0f);
        EXPECT_EQ(w[i].t, 0.0f);
    }
    nuPlane plane;
    w.GetPlane(plane);
    EXPECT_EQ(plane, nuPlane(0, 0, 1, -10));

    // A slanted plane: every point on it, the winding normal the plane's.
    const nuVec3 normal = nuVec3(0.48f, -0.6f, 0.64f);
    w.InitFromPlane(normal, -3.0f);
    nuVec3 windingNormal;
    float dist;
    w.GetPlane(windingNormal, dist);
    EXPECT_TRUE(windingNormal.Compare(normal, 1e-5f)) << Text(windingNormal);
    EXPECT_NEAR(dist, -3.0f, 0.1f);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(normal * w[i].ToVec3(), -3.0f, 0.1f) << i;
    }
    EXPECT_NEAR(w.GetArea(), 524288.0f * 524288.0f, 1e7f);
}

TEST_F(WindingTest, Measurements) {
    const nuWinding square = Square(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(square.GetArea(), 16.0f);
    EXPECT_FLOAT_EQ(nuWinding::AreaOfTriangle(nuVec3(0, 0, 0), nuVec3(4, 0, 0), nuVec3(0, 3, 5)),
                    0.5f * std::sqrt(16.0f * 34.0f));
    EXPECT_EQ(MakeWinding({{0, 0, 0}, {1, 0, 0}}).GetArea(), 0.0f);

    nuBounds bounds;
    const nuWinding triangle = MakeWinding({{1, 5, -2}, {-3, 2, 0}, {4, -1, 7}});
    triangle.GetBounds(bounds);
    EXPECT_EQ(bounds, nuBounds(nuVec3(-3, -1, -2), nuVec3(4, 5, 7)));
    nuWinding().GetBounds(bounds);
    EXPECT_EQ(bounds, nuBounds(nuVec3(1e30f, 1e30f, 1e30f), nuVec3(-1e30f, -1e30f, -1e30f)));

    EXPECT_EQ(square.GetCenter(), nuVec3(0, 0, 3));
    EXPECT_FLOAT_EQ(square.GetRadius(nuVec3(0, 0, 3)), std::sqrt(8.0f));
    EXPECT_FLOAT_EQ(square.GetRadius(nuVec3(2, 2, 3)), std::sqrt(32.0f));
    EXPECT_EQ(nuWinding().GetRadius(nuVec3(1, 1, 1)), 0.0f);
    EXPECT_EQ(nuWinding().GetCenter(), nuVec3(0, 0, 0));
}

TEST_F(WindingTest, NormalsAndPlanes) {
    nuPlane plane;
    nuVec3 normal;
    float dist;

    // Clockwise seen from +z.
    Square(1.0f, 3.0f).GetPlane(plane);
    EXPECT_EQ(plane, nuPlane(0, 0, 1, -3));
    EXPECT_EQ(Square(1.0f, 3.0f).GetNormal(), nuVec3(0, 0, 1));

    // Points on one line: the plane form snaps the zero normal to (0, 0, -1); the other
    // forms give a zero normal.
    const nuWinding line = MakeWinding({{0, 0, 4}, {1, 1, 4}, {3, 3, 4}});
    line.GetPlane(plane);
    EXPECT_EQ(plane, nuPlane(0, 0, -1, 4));
    line.GetPlane(normal, dist);
    EXPECT_EQ(normal, nuVec3(0, 0, 0));
    EXPECT_EQ(dist, 0.0f);
    EXPECT_EQ(line.GetNormal(), nuVec3(0, 0, 0));

    // Below three points everything is zero.
    const nuWinding two = MakeWinding({{0, 0, 4}, {1, 0, 4}});
    two.GetPlane(plane);
    EXPECT_EQ(plane, nuPlane(0, 0, 0, 0));
    two.GetPlane(normal, dist);
    EXPECT_EQ(normal, nuVec3(0, 0, 0));
    EXPECT_EQ(dist, 0.0f);
    EXPECT_EQ(two.GetNormal(), nuVec3(0, 0, 0));

    // A slanted winding keeps its normal; the distance form has dist = normal · p[0].
    const nuWinding slanted = MakeWinding({{0, 0, 0}, {0, 0, 5}, {4, -3, 5}, {4, -3, 0}});
    slanted.GetPlane(plane);
    EXPECT_TRUE(plane.Normal().Compare(nuVec3(-0.6f, -0.8f, 0), 1e-6f)) << Text(plane.Normal());
    EXPECT_EQ(plane.Normal().z, 0.0f);
    slanted.GetPlane(normal, dist);
    EXPECT_EQ(normal, plane.Normal());
    EXPECT_EQ(dist, 0.0f);
}

TEST_F(WindingTest, PlaneSides) {
    const nuPlane plane(1, 0, 0, -1); // x = 1
    const struct {
        const char* what;
        nuWinding w;
        int side;
        float distance;
    } cases[] = {
        {"in front", MakeWinding({{3, 0, 0}, {4, 1, 0}, {5, 0, 0}}), SIDE_FRONT, 2.0f},
        {"in front, one point on", MakeWinding({{3, 0, 0}, {1, 1, 0}, {5, 0, 0}}), SIDE_FRONT, 0.0f},
        {"in front, one point within epsilon", MakeWinding({{3, 0, 0}, {1.25f, 1, 0}, {5, 0, 0}}), SIDE_FRONT,
         0.25f},
        {"behind at -5 and -2", MakeWinding({{-4, 0, 0}, {-1, 1, 0}, {-4, 2, 0}}), SIDE_BACK, -2.0f},
        {"on", MakeWinding({{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}), SIDE_ON, 0.0f},
        {"within epsilon on both sides", MakeWinding({{1.5f, 0, 0}, {0.5f, 1, 0}, {1, 0, 1}}), SIDE_ON, 0.0f},
        {"crossing", MakeWinding({{3, 0, 0}, {-3, 1, 0}, {3, 2, 0}}), SIDE_CROSS, 0.0f},
        {"empty", nuWinding(), SIDE_ON, 1e30f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.w.PlaneSide(plane, 0.5f), c.side) << c.what;
        EXPECT_EQ(c.w.PlaneDistance(plane), c.distance) << c.what;
    }
}

TEST_F(WindingTest, SmallAndOutsideTheWorld) {
    // Sides 1, 1 and 0.1: two long edges are not enough.
    const nuWinding sliver = MakeWinding({{0, 0, 0}, {1, 0.05f, 0}, {0, 0.1f, 0}});
    EXPECT_TRUE(sliver.IsTooSmall());
    EXPECT_FALSE(Square(0.5f).IsTooSmall());
    EXPECT_TRUE(MakeWinding({{0, 0, 0}, {0.15f, 0, 0}, {0.15f, 0.15f, 0}, {0, 0.15f, 0}}).IsTooSmall());
    EXPECT_TRUE(nuWinding().IsTooSmall());

    const struct {
        nuVec3 point;
        bool outside;
    } cases[] = {{{131072, 0, 0}, true},
                 {{0, -131072, 0}, true},
                 {{0, 0, 200000}, true},
                 {{131071.99f, 0, 0}, false},
                 {{0, 0, -131071}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(MakeWinding({{0, 0, 0}, c.point, {1, 1, 1}}).IsOutsideWorld(), c.outside) << Text(c.point);
    }
    EXPECT_FALSE(nuWinding().IsOutsideWorld());
}

TEST_F(WindingTest, CheckReportsTheFirstFault) {
    const struct {
        const char* what;
        nuWinding w;
        const char* message;
    } cases[] = {
        {"two points", MakeWinding({{0, 0, 0}, {10, 0, 0}}), "nuWinding::Check: only 2 points."},
        {"area 0.5", MakeWinding({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}), "nuWinding::Check: tiny area: 0.500000"},
        {"outside the world",
         MakeWinding({{131072, 10, 0}, {131072, -10, 0}, {131052, -10, 0}, {131052, 10, 0}}),
         "nuWinding::Check: point 0 outside world X-axis: 131072.000000"},
        {"outside on z", MakeWinding({{10, 10, 0}, {10, -10, 0}, {-10, -10, -131072}}),
         "nuWinding::Check: point 2 outside world Z-axis: -131072.000000"},
        {"point lifted", MakeWinding({{10, 10, 0}, {10, -10, 0}, {-10, -10, 1}, {-10, 10, 0}}),
         "nuWinding::Check: point 2 off plane."},
        {"short edge",
         MakeWinding({{10, 10, 0}, {10, -10, 0}, {10, -10.05f, 0}, {-10, -10, 0}, {-10, 10, 0}}),
         "nuWinding::Check: edge 1 is degenerate."},
        {"dented", MakeWinding({{10, 10, 0}, {10, -10, 0}, {-10, -10, 0}, {0, 0, 0}, {-10, 10, 0}}),
         "nuWinding::Check: non-convex."},
        {"counter-clockwise about its own normal is still convex",
         MakeWinding({{-10, 10, 0}, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}}), nullptr},
        {"square", Square(10.0f), nullptr},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        EXPECT_EQ(c.w.Check(false), c.message == nullptr) << c.what;
        EXPECT_TRUE(host.common.printed.empty()) << c.what;
        EXPECT_EQ(c.w.Check(true), c.message == nullptr) << c.what;
        EXPECT_EQ(host.common.printed, c.message == nullptr ? "" : c.message) << c.what;
    }
}

TEST_F(WindingTest, ContainsPointWithSlackScaledByTheEdge) {
    const nuWinding w = Square(5.0f);
    const nuVec3 up(0, 0, 1);
    const struct {
        nuVec3 point;
        float epsilon;
        bool contained;
    } cases[] = {
        {{0, 0, 0}, 0.0f, true},      {{5, 2, 0}, 0.0f, true},     // on an edge
        {{-5, -5, 0}, 0.0f, true},                                 // on a corner
        {{5.01f, 0, 0}, 0.0f, false}, {{5.05f, 0, 0}, 1.0f, true}, // 0.05 out of an edge of length 10: 0.5
        {{5.2f, 0, 0}, 1.0f, false},                               // 2 > 1
        {{0, 0, 7}, 0.0f, true},                                   // off the plane, over the inside
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.ContainsPoint(up, c.point, c.epsilon), c.contained) << Text(c.point) << " " << c.epsilon;
    }
    EXPECT_TRUE(nuWinding().ContainsPoint(up, nuVec3(100, 0, 0), 0.0f));
}

TEST_F(WindingTest, SegmentsThroughTheWinding) {
    const nuWinding w = Square(2.0f);
    const struct {
        const char* what;
        nuVec3 start;
        nuVec3 end;
        bool cull;
        bool hits;
    } cases[] = {
        {"straight through from the front", {0, 0, 3}, {0, 0, -3}, false, true},
        {"straight through from behind", {0, 0, -3}, {0, 0, 3}, false, true},
        {"from behind with back-face culling", {0, 0, -3}, {1, 1, 3}, true, false},
        {"from the front with back-face culling", {1, 1, 3}, {0, 0, -3}, true, true},
        {"slanted, crossing inside", {-3, 0, 1}, {3, 0, -1}, false, true},
        {"crossing the plane outside", {3, 0, 1}, {3, 0, -1}, false, false},
        {"stopping short", {0, 0, 3}, {0, 0, 1}, false, false},
        {"ending on the winding", {0, 0, 3}, {1, 1, 0}, false, true},
        {"through a corner", {2, 2, 1}, {2, 2, -1}, false, true},
        {"lying in the plane, ending inside", {5, 0, 0}, {1, 0, 0}, false, true},
        {"lying in the plane, ending outside", {0, 0, 0}, {5, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.LineIntersection(zPlane, c.start, c.end, c.cull), c.hits) << c.what;
    }
    EXPECT_FALSE(nuWinding().LineIntersection(zPlane, nuVec3(0, 0, 1), nuVec3(0, 0, -1)));
}

TEST_F(WindingTest, LinesThroughTheWinding) {
    const nuWinding w = Square(2.0f);
    const struct {
        const char* what;
        nuVec3 start;
        nuVec3 dir;
        bool cull;
        bool hits;
        float scale;
    } cases[] = {
        // Travelling along the normal the sides are negative and pass back-face culling.
        {"along the normal", {0.5f, 0.5f, -3}, {0, 0, 1}, true, true, 3.0f},
        {"against the normal, culled", {0.5f, 0.5f, 3}, {0, 0, -1}, true, false, 0.0f},
        {"against the normal", {0.5f, 0.5f, 3}, {0, 0, -2}, false, true, 1.5f},
        {"the plane behind the start counts", {0.5f, 0.5f, 3}, {0, 0, 1}, false, true, -3.0f},
        {"slanted", {-1, 0, -2}, {1, 0, 2}, false, true, 1.0f},
        {"passing by", {3, 0, -2}, {0, 0, 1}, false, false, 0.0f},
        {"parallel to the plane", {0, 0, 1}, {1, 0, 0}, false, false, 0.0f},
    };
    for (const auto& c : cases) {
        float scale = -99.0f;
        EXPECT_EQ(w.RayIntersection(zPlane, c.start, c.dir, scale, c.cull), c.hits) << c.what;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.what;
    }
    float scale = -99.0f;
    EXPECT_FALSE(nuWinding().RayIntersection(zPlane, nuVec3(0, 0, -1), nuVec3(0, 0, 1), scale));
    EXPECT_EQ(scale, 0.0f);
}

TEST_F(WindingTest, ConcaveNeighbours) {
    // Two faces of a roof: each lies behind the other's plane, so the pair is convex.
    const nuWinding left = MakeWinding({{0, 2, 2}, {0, -2, 2}, {-4, -2, 0}, {-4, 2, 0}});
    const nuWinding right = MakeWinding({{4, 2, 0}, {4, -2, 0}, {0, -2, 2}, {0, 2, 2}});
    nuVec3 n1;
    nuVec3 n2;
    float d1;
    float d2;
    left.GetPlane(n1, d1);
    right.GetPlane(n2, d2);
    EXPECT_FALSE(left.IsConcaveWith(right, n1, n2, d1, d2));
    EXPECT_FALSE(right.IsConcaveWith(left, n2, n1, d2, d1));

    // A valley: each reaches in front of the other.
    const nuWinding valleyRight = MakeWinding({{4, 2, 6}, {4, -2, 6}, {0, -2, 2}, {0, 2, 2}});
    valleyRight.GetPlane(n2, d2);
    EXPECT_TRUE(left.IsConcaveWith(valleyRight, n1, n2, d1, d2));
    EXPECT_TRUE(valleyRight.IsConcaveWith(left, n2, n1, d2, d1));
}

TEST_F(WindingTest, PrintsThePositions) {
    MakeWinding({{1, -2.3f, 300}, {0, 0, 0}}).Print();
    EXPECT_EQ(host.common.printed, "(  1.0,  -2.3, 300.0)\n(  0.0,   0.0,   0.0)\n");
}
