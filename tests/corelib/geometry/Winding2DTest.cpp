// The 2D winding: clips and splits by lines with crossings exactly on axial lines, the
// limit of sixteen points, growth by a distance and by an axial box with its bevels,
// measurements, side tests and the line and ray tests.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/geometry/Winding2D.h"
#include "corelib/math/Plane.h"

namespace {

nuWinding2 Make(std::initializer_list<nuVec2> points) {
    nuWinding2 w;
    for (const nuVec2& p : points) {
        w.AddPoint(p);
    }
    return w;
}

// The square of side 2 about the origin, clockwise.
nuWinding2 Square() {
    return Make({{1, 1}, {1, -1}, {-1, -1}, {-1, 1}});
}

// A regular polygon about the origin, clockwise, point 0 on +x.
nuWinding2 Regular(int count, float radius) {
    nuWinding2 w;
    for (int i = 0; i < count; i++) {
        const float a = -6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        w.AddPoint(nuVec2(radius * std::cos(a), radius * std::sin(a)));
    }
    return w;
}

::testing::AssertionResult PointsAre(const nuWinding2& w, const std::vector<nuVec2>& expected,
                                     float tolerance = 0.0f) {
    bool same = w.GetNumPoints() == static_cast<int>(expected.size());
    for (int i = 0; same && i < w.GetNumPoints(); i++) {
        same = w[i].Compare(expected[static_cast<size_t>(i)], tolerance);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream out;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        out << "(" << w[i].x << ", " << w[i].y << ") ";
    }
    return ::testing::AssertionFailure() << out.str();
}

const std::vector<nuVec2> squarePoints = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

class Winding2DTest : public ::testing::Test {
protected:
    TestHost host;
};

} // namespace

TEST_F(Winding2DTest, ClipsAtTheEpsilonBoundary) {
    const struct {
        const char* what;
        nuVec3 line;
        float epsilon;
        bool keepOn;
        bool result;
        std::vector<nuVec2> points;
    } cases[] = {
        {"through the middle: crossings exactly at x = 0",
         {1, 0, 0},
         0.1f,
         false,
         true,
         {{1, 1}, {1, -1}, {0, -1}, {0, 1}}},
        {"at x = 0.5: crossings exactly on it",
         {1, 0, -0.5f},
         0.1f,
         false,
         true,
         {{1, 1}, {1, -1}, {0.5f, -1}, {0.5f, 1}}},
        {"a negative axial normal puts the crossings at y = c",
         {0, -1, 0.5f},
         0.1f,
         false,
         true,
         {{1, 0.5f}, {1, -1}, {-1, -1}, {-1, 0.5f}}},
        {"front points exactly epsilon away are on the line", {1, 0, -0.5f}, 0.5f, false, false, {}},
        {"back points within epsilon are on the line", {1, 0, 1.05f}, 0.1f, false, true, squarePoints},
        {"wholly behind", {1, 0, -3}, 0.1f, true, false, {}},
    };
    for (const auto& c : cases) {
        nuWinding2 w = Square();
        EXPECT_EQ(w.ClipInPlace(c.line, c.epsilon, c.keepOn), c.result) << c.what;
        EXPECT_TRUE(PointsAre(w, c.points)) << c.what;
    }

    // A winding lying on the line stays only with keepOn.
    const nuWinding2 flat = Make({{0, 0}, {1, 0}, {2, 0}});
    nuWinding2 kept = flat;
    EXPECT_TRUE(kept.ClipInPlace(nuVec3(0, 1, 0), 0.1f, true));
    EXPECT_EQ(kept.GetNumPoints(), 3);
    nuWinding2 dropped = flat;
    EXPECT_FALSE(dropped.ClipInPlace(nuVec3(0, 1, 0), 0.1f, false));
    EXPECT_EQ(dropped.GetNumPoints(), 0);
}

TEST_F(Winding2DTest, ClipsThatWouldFillTheWindingAreRefused) {
    // Cutting one corner off a 15-gon would need 16 points; off a 14-gon, 15.
    const nuVec3 line(-1, 0, 9.9f);
    nuWinding2 w = Regular(15, 10.0f);
    EXPECT_TRUE(w.ClipInPlace(line, 0.01f));
    EXPECT_EQ(w.GetNumPoints(), 15);
    EXPECT_EQ(w[0].x, 10.0f);

    w = Regular(14, 10.0f);
    EXPECT_TRUE(w.ClipInPlace(line, 0.01f));
    EXPECT_EQ(w.GetNumPoints(), 15);
    EXPECT_EQ(w[0].x, 9.9f);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST_F(Winding2DTest, SplitsIntoFrontAndBack) {
    nuWinding2* front;
    nuWinding2* back;
    EXPECT_EQ(Square().Split(nuVec3(1, 0, 0), 0.1f, &front, &back), SIDE_CROSS);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(PointsAre(*front, {{1, 1}, {1, -1}, {0, -1}, {0, 1}}));
    EXPECT_TRUE(PointsAre(*back, {{0, -1}, {-1, -1}, {-1, 1}, {0, 1}}));
    delete front;
    delete back;

    const struct {
        const char* what;
        nuWinding2 w;
        nuVec3 line;
        int side;
    } cases[] = {
        {"in front", Square(), {1, 0, 5}, SIDE_FRONT},
        {"behind", Square(), {1, 0, -5}, SIDE_BACK},
        {"lying on the line goes to back", Make({{0, 0}, {1, 0}, {2, 0}}), {0, 1, 0}, SIDE_BACK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.w.Split(c.line, 0.1f, &front, &back), c.side) << c.what;
        nuWinding2* copy = c.side == SIDE_FRONT ? front : back;
        EXPECT_EQ(c.side == SIDE_FRONT ? back : front, nullptr) << c.what;
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_EQ(copy->GetNumPoints(), c.w.GetNumPoints()) << c.what;
        delete copy;
    }
}

TEST_F(Winding2DTest, SplitsKeepWithinSixteenPoints) {
    // One corner off a 16-gon: 15 corners and two crossings would be in front.
    const nuWinding2 w = Regular(16, 10.0f);
    nuWinding2* front;
    nuWinding2* back;
    EXPECT_EQ(w.Split(nuVec3(-1, 0, 9.9f), 0.01f, &front, &back), SIDE_CROSS);
    EXPECT_EQ(host.common.printed, "WARNING: nuWinding2 -> MAX_POINTS_ON_WINDING_2D overflowed\n");
    ASSERT_EQ(front->GetNumPoints(), MAX_POINTS_ON_WINDING_2D);
    EXPECT_EQ((*front)[0], nuVec2(9.9f, (*back)[1].y));
    for (int i = 1; i < 16; i++) {
        EXPECT_EQ((*front)[i], w[i]) << i;
    }
    EXPECT_EQ(back->GetNumPoints(), 3);
    delete front;
    delete back;

    host.common.Clear();
    nuWinding2 full = Regular(16, 1.0f);
    EXPECT_FALSE(full.AddPoint(nuVec2(0, 0)));
    EXPECT_EQ(full.GetNumPoints(), 16);
    EXPECT_EQ(host.common.printed, "WARNING: nuWinding2 -> MAX_POINTS_ON_WINDING_2D overflowed\n");
}

TEST_F(Winding2DTest, CopiesAndReverses) {
    const nuWinding2 w = Square();
    nuWinding2* copy = w.Copy();
    EXPECT_TRUE(PointsAre(*copy, squarePoints));
    delete copy;
    nuWinding2* reversed = w.Reverse();
    EXPECT_TRUE(PointsAre(*reversed, {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}}));
    EXPECT_EQ(reversed->GetArea(), 4.0f);
    delete reversed;
    EXPECT_EQ(w.GetArea(), -4.0f);
    EXPECT_EQ(Make({{0, 0}, {1, 1}}).GetArea(), 0.0f);
}

TEST_F(Winding2DTest, Expands) {
    nuWinding2 w = Square();
    w.Expand(1.0f);
    EXPECT_TRUE(PointsAre(w, {{2, 2}, {2, -2}, {-2, -2}, {-2, 2}}));
    w.Expand(-1.0f);
    EXPECT_TRUE(PointsAre(w, squarePoints));
}

TEST_F(Winding2DTest, ExpandsForAxialBoxes) {
    const struct {
        const char* what;
        nuWinding2 w;
        nuVec2 bounds[2];
        std::vector<nuVec2> points;
    } cases[] = {
        {"axial edges need no bevels", Square(), {{-1, -1}, {1, 1}}, {{2, 2}, {2, -2}, {-2, -2}, {-2, 2}}},
        // The region where the box's origin can lie while the box touches the square.
        {"a box off its origin", Square(), {{0, 0}, {1, 2}}, {{1, 1}, {1, -3}, {-2, -3}, {-2, 1}}},
        {"a diamond gets a bevel at each corner",
         Make({{0, 1}, {1, 0}, {0, -1}, {-1, 0}}),
         {{-1, -1}, {1, 1}},
         {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}},
        {"a zero-length edge is passed over",
         Make({{1, 1}, {1, -1}, {1, -1}, {-1, -1}, {-1, 1}}),
         {{-1, -1}, {1, 1}},
         {{2, 2}, {2, -2}, {-2, -2}, {-2, 2}}},
    };
    for (const auto& c : cases) {
        nuWinding2 w = c.w;
        w.ExpandForAxialBox(c.bounds);
        EXPECT_TRUE(PointsAre(w, c.points, 1e-5f)) << c.what;
    }

    // No edge to grow from: the winding is left as it was.
    nuWinding2 dot = Make({{3, 3}, {3, 3.01f}});
    const nuVec2 box[2] = {{-1, -1}, {1, 1}};
    dot.ExpandForAxialBox(box);
    EXPECT_TRUE(PointsAre(dot, {{3, 3}, {3, 3.01f}}));
}

TEST_F(Winding2DTest, Lines) {
    EXPECT_EQ(nuWinding2::LineFromPoints(nuVec2(0, 0), nuVec2(0, 2), true), nuVec3(-1, 0, 0));
    EXPECT_EQ(nuWinding2::LineFromPoints(nuVec2(1, 1), nuVec2(1, -1)), nuVec3(2, 0, -2));
    EXPECT_EQ(nuWinding2::LineFromDirection(nuVec2(1, 1), nuVec2(2, 0), true), nuVec3(0, 1, -1));
    EXPECT_EQ(nuWinding2::LineFromDirection(nuVec2(1, 1), nuVec2(2, 0)), nuVec3(0, 2, -2));

    nuVec2 point(-7, -7);
    EXPECT_TRUE(nuWinding2::IntersectLines(nuVec3(1, 0, -2), nuVec3(0, 2, -6), point));
    EXPECT_EQ(point, nuVec2(2, 3));
    point.Set(-7, -7);
    EXPECT_FALSE(nuWinding2::IntersectLines(nuVec3(1, 0, -2), nuVec3(-2, 0, 1), point));
    EXPECT_EQ(point, nuVec2(-7, -7));

    const float h = std::sqrt(0.5f);
    const struct {
        const char* what;
        nuVec3 line1;
        nuVec3 line2;
        nuVec2 point;
        bool beveled;
        nuVec3 bevel;
    } bevels[] = {
        {"turning through +x", {h, h, 0}, {h, -h, 0}, {1, 0}, true, {1, 0, -1}},
        {"turning through -y", {h, -h, 0}, {-h, -h, 0}, {0, -1}, true, {0, -1, -1}},
        {"turning through +y", {-h, h, 0}, {h, h, 0}, {0, 1}, true, {0, 1, -1}},
        {"an axial corner", {1, 0, 0}, {0, -1, 0}, {1, -1}, false, {}},
        {"a shallow turn", {0.05f, 1, 0}, {-0.05f, 1, 0}, {0, 1}, false, {}},
    };
    for (const auto& b : bevels) {
        nuVec3 bevel(9, 9, 9);
        EXPECT_EQ(nuWinding2::AxialBevel(b.line1, b.line2, b.point, bevel), b.beveled) << b.what;
        if (b.beveled) {
            EXPECT_EQ(bevel, b.bevel) << b.what;
        }
    }
}

TEST_F(Winding2DTest, Measurements) {
    const nuWinding2 w = Make({{3, 1}, {2, -4}, {-1, 0}});
    nuVec2 bounds[2];
    w.GetBounds(bounds);
    EXPECT_EQ(bounds[0], nuVec2(-1, -4));
    EXPECT_EQ(bounds[1], nuVec2(3, 1));
    nuWinding2().GetBounds(bounds);
    EXPECT_EQ(bounds[0], nuVec2(1e30f, 1e30f));
    EXPECT_EQ(bounds[1], nuVec2(-1e30f, -1e30f));

    EXPECT_EQ(Square().GetCenter(), nuVec2(0, 0));
    EXPECT_EQ(w.GetCenter(), nuVec2(4.0f / 3.0f, -1.0f));
    EXPECT_FLOAT_EQ(w.GetRadius(nuVec2(0, 0)), std::sqrt(20.0f));
    EXPECT_EQ(nuWinding2().GetRadius(nuVec2(5, 5)), 0.0f);

    EXPECT_FALSE(Square().IsOutsideWorld());
    EXPECT_TRUE(Make({{0, 0}, {0, 131072}}).IsOutsideWorld());
    EXPECT_TRUE(Make({{-131072, 0}}).IsOutsideWorld());
    EXPECT_FALSE(Make({{-131071, 131071}}).IsOutsideWorld());

    EXPECT_FALSE(Square().IsTooSmall());
    EXPECT_TRUE(Make({{0, 0}, {1, 0.05f}, {0, 0.1f}}).IsTooSmall());
    EXPECT_TRUE(nuWinding2().IsTooSmall());

    Make({{1, -2.3f}, {0, 40}}).Print();
    EXPECT_EQ(host.common.printed, "(  1.0,  -2.3)\n(  0.0,  40.0)\n");
}

TEST_F(Winding2DTest, SidesAndDistances) {
    const struct {
        const char* what;
        nuWinding2 w;
        nuVec3 line;
        int side;
        float distance;
    } cases[] = {
        {"behind", Square(), {1, 0, -2}, SIDE_BACK, -1.0f},
        {"in front", Square(), {1, 0, 3}, SIDE_FRONT, 2.0f},
        {"in front, one edge within epsilon", Square(), {1, 0, 1.05f}, SIDE_FRONT, 0.05f},
        {"crossing", Square(), {0, 1, 0}, SIDE_CROSS, 0.0f},
        {"on", Make({{0, 0}, {1, 0}}), {0, 1, 0}, SIDE_ON, 0.0f},
        {"empty", nuWinding2(), {0, 1, 0}, SIDE_ON, 1e30f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.w.PlaneSide(c.line, 0.1f), c.side) << c.what;
        EXPECT_NEAR(c.w.PlaneDistance(c.line), c.distance, 1e-6f) << c.what;
    }

    const struct {
        nuVec2 point;
        float epsilon;
        bool contained;
    } points[] = {{{0, 0}, 0.0f, true},
                  {{1, 0.5f}, 0.0f, true},
                  {{1.05f, 0}, 0.1f, true},
                  {{1.1f, 0}, 0.1f, false},
                  {{0, -3}, 0.1f, false}};
    for (const auto& c : points) {
        EXPECT_EQ(Square().ContainsPoint(c.point, c.epsilon), c.contained) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(Winding2DTest, SegmentsAndRays) {
    const nuWinding2 w = Square();
    const struct {
        const char* what;
        nuVec2 start;
        nuVec2 end;
        bool hits;
    } segments[] = {
        {"across", {-5, 0}, {5, 0}, true},
        {"into it", {-5, 0.5f}, {0, 0.5f}, true},
        {"wholly inside", {-0.5f, 0}, {0.5f, 0}, true},
        {"stopping short", {-5, 0}, {-3, 0}, false},
        {"starting beyond", {3, 0}, {5, 0}, false},
        {"passing by", {-5, 5}, {5, 5}, false},
    };
    for (const auto& s : segments) {
        EXPECT_EQ(w.LineIntersection(s.start, s.end), s.hits) << s.what;
    }

    float scale1 = -1.0f;
    float scale2 = -1.0f;
    int edges[2] = {-1, -1};
    EXPECT_TRUE(w.RayIntersection(nuVec2(-5, 0), nuVec2(1, 0), scale1, scale2, edges));
    EXPECT_EQ(scale1, 4.0f);
    EXPECT_EQ(scale2, 6.0f);
    EXPECT_EQ(edges[0], 2);
    EXPECT_EQ(edges[1], 0);

    // From the other side the nearer crossing is the other edge; the line counts behind
    // the start too.
    EXPECT_TRUE(w.RayIntersection(nuVec2(5, 0.5f), nuVec2(-2, 0), scale1, scale2, edges));
    EXPECT_EQ(scale1, 2.0f);
    EXPECT_EQ(scale2, 3.0f);
    EXPECT_EQ(edges[0], 0);
    EXPECT_EQ(edges[1], 2);
    EXPECT_TRUE(w.RayIntersection(nuVec2(-5, 0), nuVec2(-1, 0), scale1, scale2));
    EXPECT_EQ(scale1, -4.0f);
    EXPECT_EQ(scale2, -6.0f);

    EXPECT_FALSE(w.RayIntersection(nuVec2(-5, 5), nuVec2(1, 0), scale1, scale2, edges));
    EXPECT_EQ(scale1, 0.0f);
    EXPECT_EQ(scale2, 0.0f);
}
