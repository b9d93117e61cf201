// Swept spline surface: the circular profile, rings along straight paths checked against
// hand-computed points, the frame step against the rotation formula, the stitching of open
// and closed curves, ownership of the curves, and the inputs that leave the surface empty.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "../geometry/SurfaceTestUtil.h"
#include "MathTestUtil.h"
#include "TestHost.h"
#include "corelib/math/Surface_Sweep.h"

namespace {

class Surface_SweepTest : public ::testing::Test {
protected:
    TestHost host;
};

// Opens up the frame step.
class FrameSweep : public nuSurface_Sweep {
public:
    using nuSurface_Sweep::ComputeFrame;
};

// A Catmull-Rom spline through evenly spaced points on a line, which it follows exactly:
// value start + (t − t0) / step · delta, w included.
nuCurve_Spline<nuVec4>* Line(const nuVec4& start, const nuVec4& delta, int numPoints, float t0 = 0.0f,
                             float step = 1.0f) {
    auto* line = new nuCurve_CatmullRomSpline<nuVec4>();
    for (int i = 0; i < numPoints; i++) {
        line->InsertPoint(t0 + i * step, start + delta * static_cast<float>(i));
    }
    return line;
}

// A closed cubic NURBS through the corners (±r, ±r, 0) at 0, 100, 200 and 300.
nuCurve_Spline<nuVec4>* ClosedLoop(float r) {
    auto* loop = new nuCurve_NURBS<nuVec4>();
    loop->InsertPoint(0.0f, nuVec4(r, r, 0, 0), 1.0f);
    loop->InsertPoint(100.0f, nuVec4(-r, r, 0, 0.25f), 1.0f);
    loop->InsertPoint(200.0f, nuVec4(-r, -r, 0, 0.5f), 1.0f);
    loop->InsertPoint(300.0f, nuVec4(r, -r, 0, 0.75f), 1.0f);
    loop->SetBoundary(BOUNDARY_CLOSED);
    loop->SetClosingTime(100.0f);
    return loop;
}

::testing::AssertionResult Vec4Near(const nuVec4& actual, const nuVec4& expected, float tolerance) {
    for (int i = 0; i < 4; i++) {
        if (std::fabs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                   << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                   << expected.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The circle of radius 3 at its four control times: position, s, and first derivative,
// (P[i+1] − P[i−1]) / 200 for a uniform cubic B-spline.
struct profileSample_t {
    nuVec3 position;
    float s;
    nuVec3 tangent;
};
const profileSample_t circle3[4] = {
    {{2, 2, 0}, 1.0f / 6.0f, {-0.03f, 0.03f, 0}},
    {{-2, 2, 0}, 0.25f, {-0.03f, -0.03f, 0}},
    {{-2, -2, 0}, 0.5f, {0.03f, -0.03f, 0}},
    {{2, -2, 0}, 7.0f / 12.0f, {0.03f, 0.03f, 0}},
};

nuVec3 Normalized(nuVec3 v) {
    v.Normalize();
    return v;
}

// Counts the curves it deletes.
class CountedLine : public nuCurve_CatmullRomSpline<nuVec4> {
public:
    explicit CountedLine(int& deletions) : deletions(deletions) {
        InsertPoint(0.0f, nuVec4(0, 0, 0, 0));
        InsertPoint(1.0f, nuVec4(0, 0, 1, 1));
    }
    ~CountedLine() override { deletions++; }

private:
    int& deletions;
};

} // namespace

TEST_F(Surface_SweepTest, ProfileCircleIsAClosedCubicLoop) {
    nuSurface_Sweep sweep;
    sweep.SetProfileCircle(3.0f);
    const auto* circle = dynamic_cast<const nuCurve_NURBS<nuVec4>*>(sweep.GetProfile());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetOrder(), 4);
    EXPECT_EQ(circle->GetBoundary(), BOUNDARY_CLOSED);
    EXPECT_EQ(circle->GetClosingTime(), 100.0f);
    ASSERT_EQ(circle->PointCount(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(circle->PointWeight(i), 1.0f);
    }
    EXPECT_TRUE(Vec4Near(circle->ValueAt(0.0f), nuVec4(2, 2, 0, 1.0f / 6.0f), 1e-5f));
    EXPECT_TRUE(Vec4Near(circle->ValueAt(50.0f), nuVec4(0, 11.0f / 4.0f, 0, 7.0f / 48.0f), 1e-5f));
    EXPECT_TRUE(Vec4Near(circle->ValueAt(400.0f), circle->ValueAt(0.0f), 1e-5f));
}

TEST_F(Surface_SweepTest, StraightPathAlongZShiftsTheProfile) {
    nuSurface_Sweep sweep;
    sweep.SetProfileCircle(3.0f);
    sweep.SetPath(Line(nuVec4(0, 0, 0, 0), nuVec4(0, 0, 10, 1), 3));
    sweep.Tessellate(3, 4);

    ASSERT_EQ(sweep.GetNumVertices(), 12);
    for (int j = 0; j < 3; j++) {
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE("ring " + std::to_string(j) + " vertex " + std::to_string(k));
            const nuDrawVert& v = sweep[j * 4 + k];
            const profileSample_t& c = circle3[k];
            EXPECT_TRUE(Vec3Near(v.position, c.position + nuVec3(0, 0, 10.0f * j), 1e-4f));
            EXPECT_NEAR(v.texCoord.x, c.s, 1e-5f);
            EXPECT_NEAR(v.texCoord.y, static_cast<float>(j), 1e-5f);
            EXPECT_TRUE(Vec3Near(v.tangent, c.tangent, 1e-6f));
            EXPECT_TRUE(Vec3Near(v.bitangent, nuVec3(0, 0, 10), 1e-4f));
            // (0, 0, 10) × (a, b, 0) points along (−b, a, 0).
            EXPECT_TRUE(Vec3Near(v.normal, Normalized(nuVec3(-c.tangent.y, c.tangent.x, 0)), 1e-5f));
            EXPECT_EQ(v.GetColor(), 0u);
        }
    }

    // Two bands of a closed ring of four: each ring's last quad wraps to its first vertex.
    ASSERT_EQ(sweep.GetNumIndexes(), 2 * 4 * 6);
    const std::vector<int> indexes = Indexes(sweep);
    EXPECT_EQ(std::vector<int>(indexes.begin(), indexes.begin() + 6), (std::vector<int>{0, 1, 5, 5, 4, 0}));
    EXPECT_EQ(std::vector<int>(indexes.begin() + 18, indexes.begin() + 24),
              (std::vector<int>{3, 0, 4, 4, 7, 3}));
    EXPECT_EQ(std::vector<int>(indexes.end() - 6, indexes.end()), (std::vector<int>{7, 4, 8, 8, 11, 7}));
    // The edges are built: 12 around the rings, 8 along and 8 across the quads.
    EXPECT_TRUE(EdgesConsistent(sweep));
    EXPECT_EQ(sweep.GetNumEdges(), 1 + 28);
    EXPECT_FALSE(sweep.IsClosed());
}

TEST_F(Surface_SweepTest, PathAlongXTurnsTheProfileAQuarter) {
    // The identity frame turned onto +x by the smallest rotation: x goes to −z, y stays.
    nuSurface_Sweep sweep;
    sweep.SetProfileCircle(3.0f);
    sweep.SetPath(Line(nuVec4(1, 2, 3, 0.5f), nuVec4(5, 0, 0, 0.25f), 4));
    sweep.Tessellate(4, 4);

    ASSERT_EQ(sweep.GetNumVertices(), 16);
    for (int j = 0; j < 4; j++) {
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE("ring " + std::to_string(j) + " vertex " + std::to_string(k));
            const nuDrawVert& v = sweep[j * 4 + k];
            const profileSample_t& c = circle3[k];
            const nuVec3 point(1.0f + 5.0f * j, 2.0f, 3.0f);
            EXPECT_TRUE(Vec3Near(v.position, point + nuVec3(0, c.position.y, -c.position.x), 1e-4f));
            EXPECT_NEAR(v.texCoord.y, 0.5f + 0.25f * j, 1e-5f);
            EXPECT_TRUE(Vec3Near(v.tangent, nuVec3(0, c.tangent.y, -c.tangent.x), 1e-6f));
            EXPECT_TRUE(Vec3Near(v.bitangent, nuVec3(5, 0, 0), 1e-4f));
            EXPECT_TRUE(Vec3Near(v.normal, Normalized(nuVec3(0, c.tangent.x, c.tangent.y)), 1e-5f));
        }
    }
}

TEST_F(Surface_SweepTest, SamplesSpanEachCurveFromItsFirstPoint) {
    // A closed profile of Q subdivisions is sampled at Q even steps over its period 0..400,
    // the last at 400 (Q − 1) / Q.
    nuSurface_Sweep sweep;
    sweep.SetProfileCircle(2.0f);
    sweep.SetPath(Line(nuVec4(0, 0, 0, 0), nuVec4(0, 0, 1, 1), 2));
    sweep.Tessellate(2, 5);
    ASSERT_EQ(sweep.GetNumVertices(), 10);
    for (int k = 0; k < 5; k++) {
        const nuVec4 expected = sweep.GetProfile()->ValueAt(400.0f * k / 5.0f);
        EXPECT_TRUE(Vec3Near(sweep[k].position, expected.ToVec3(), 1e-5f)) << "vertex " << k;
        EXPECT_NEAR(sweep[k].texCoord.x, expected.w, 1e-6f) << "vertex " << k;
    }

    // Open curves whose points start later than time 0 are sampled from their first point to
    // their last, ends included.
    nuSurface_Sweep late;
    late.SetProfile(Line(nuVec4(-1, 0, 0, 0), nuVec4(1, 0, 0, 0.5f), 3, 10.0f, 10.0f));
    late.SetPath(Line(nuVec4(0, 0, 0, 0), nuVec4(0, 0, 4, 1), 3, 50.0f, 25.0f));
    late.Tessellate(3, 3);
    ASSERT_EQ(late.GetNumVertices(), 9);
    EXPECT_TRUE(PositionsAre(late,
                             {{-1, 0, 0},
                              {0, 0, 0},
                              {1, 0, 0},
                              {-1, 0, 4},
                              {0, 0, 4},
                              {1, 0, 4},
                              {-1, 0, 8},
                              {0, 0, 8},
                              {1, 0, 8}},
                             1e-5f));
    EXPECT_NEAR(late[5].texCoord.x, 1.0f, 1e-6f);
    EXPECT_NEAR(late[5].texCoord.y, 1.0f, 1e-6f);
    // Two open curves: (3 − 1) × (3 − 1) quads, no wrapping.
    ASSERT_EQ(late.GetNumIndexes(), 2 * 2 * 6);
    const std::vector<int> indexes = Indexes(late);
    EXPECT_EQ(std::vector<int>(indexes.end() - 6, indexes.end()), (std::vector<int>{4, 5, 8, 8, 7, 4}));
}

TEST_F(Surface_SweepTest, ClosedPathAndProfileMakeAClosedTorus) {
    nuSurface_Sweep sweep;
    sweep.SetPath(ClosedLoop(10.0f));
    sweep.SetProfileCircle(1.0f);
    sweep.Tessellate(8, 6);

    ASSERT_EQ(sweep.GetNumVertices(), 48);
    // Eight bands, the last joining ring 7 back to ring 0.
    ASSERT_EQ(sweep.GetNumIndexes(), 8 * 6 * 6);
    const std::vector<int> indexes = Indexes(sweep);
    EXPECT_EQ(std::vector<int>(indexes.begin() + 7 * 36, indexes.begin() + 7 * 36 + 6),
              (std::vector<int>{42, 43, 1, 1, 0, 42}));
    EXPECT_TRUE(EdgesConsistent(sweep));
    EXPECT_TRUE(sweep.IsClosed());
    EXPECT_TRUE(sweep.IsConnected());

    // Every ring is centred on its path point and lies across the path's direction.
    for (int j = 0; j < 8; j++) {
        const nuVec4 p = sweep.GetPath()->ValueAt(400.0f * j / 8.0f);
        nuVec3 direction = sweep.GetPath()->FirstDerivativeAt(400.0f * j / 8.0f).ToVec3();
        direction.Normalize();
        for (int k = 0; k < 6; k++) {
            const nuVec3 offset = sweep[j * 6 + k].position - p.ToVec3();
            EXPECT_NEAR(offset * direction, 0.0f, 1e-4f) << "ring " << j << " vertex " << k;
            EXPECT_LT(offset.Length(), 1.0f) << "ring " << j << " vertex " << k;
        }
    }
}

TEST_F(Surface_SweepTest, FrameTurnsByTheSmallestRotation) {
    FrameSweep sweep;
    RandomRotations random(11);
    for (int trial = 0; trial < 50; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const nuMat3 previous = random.NextQuat().ToMat3();
        const nuVec3 direction(random.NextFloat(-2, 2), random.NextFloat(-2, 2), random.NextFloat(-2, 2));
        nuMat3 frame;
        sweep.ComputeFrame(previous, direction, frame);

        // Rodrigues' formula in double: previous[0] turned about k = previous[2] × d by the
        // angle between them.
        double d[3] = {direction.x, direction.y, direction.z};
        const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& c : d) {
            c /= dl;
        }
        const nuVec3& z = previous[2];
        const nuVec3& v = previous[0];
        double k[3] = {z.y * d[2] - z.z * d[1], z.z * d[0] - z.x * d[2], z.x * d[1] - z.y * d[0]};
        const double sinAngle = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
        const double cosAngle = z.x * d[0] + z.y * d[1] + z.z * d[2];
        for (double& c : k) {
            c /= sinAngle;
        }
        const double kv = k[0] * v.x + k[1] * v.y + k[2] * v.z;
        const double kxv[3] = {k[1] * v.z - k[2] * v.y, k[2] * v.x - k[0] * v.z, k[0] * v.y - k[1] * v.x};
        nuVec3 turned;
        for (int i = 0; i < 3; i++) {
            turned[i] =
                static_cast<float>(v[i] * cosAngle + kxv[i] * sinAngle + k[i] * kv * (1.0 - cosAngle));
        }

        EXPECT_TRUE(Vec3Near(frame[2], nuVec3(d[0], d[1], d[2]), 1e-5f));
        EXPECT_TRUE(Vec3Near(frame[0], turned, 1e-4f));
        EXPECT_TRUE(Vec3Near(frame[0].Cross(frame[1]), frame[2], 1e-5f));
        EXPECT_TRUE(Mat3Near(frame * frame.Transpose(), mat3_identity, 1e-5f));

        // The previous and the new frame may be one matrix.
        nuMat3 inPlace = previous;
        sweep.ComputeFrame(inPlace, direction, inPlace);
        EXPECT_TRUE(Mat3Near(inPlace, frame, 0.0f));
    }

    // The same direction keeps the frame (up to the rounding of an angle near 0). Turning
    // back has no single smallest rotation, but still gives a right-handed frame along it.
    const nuMat3 previous = random.NextQuat().ToMat3();
    nuMat3 frame;
    sweep.ComputeFrame(previous, previous[2] * 3.0f, frame);
    EXPECT_TRUE(Mat3Near(frame, previous, 1e-3f));
    sweep.ComputeFrame(previous, -previous[2], frame);
    EXPECT_TRUE(Vec3Near(frame[2], -previous[2], 1e-5f));
    EXPECT_TRUE(Vec3Near(frame[0].Cross(frame[1]), frame[2], 1e-5f));
    EXPECT_TRUE(Mat3Near(frame * frame.Transpose(), mat3_identity, 1e-5f));
    // A path that stops gives no direction to turn to: the frame stays.
    sweep.ComputeFrame(previous, vec3_zero, frame);
    EXPECT_TRUE(Mat3Near(frame, previous, 0.0f));
}

TEST_F(Surface_SweepTest, NothingToSweepLeavesTheSurfaceEmpty) {
    struct case_t {
        const char* name;
        std::function<void(nuSurface_Sweep&)> change;
        int pathSubdivisions, profileSubdivisions;
    };
    const case_t cases[] = {
        {"no path", [](nuSurface_Sweep& s) { s.SetPath(nullptr); }, 3, 4},
        {"no profile", [](nuSurface_Sweep& s) { s.SetProfile(nullptr); }, 3, 4},
        {"path without points", [](nuSurface_Sweep& s) { s.SetPath(new nuCurve_NURBS<nuVec4>()); }, 3, 4},
        {"profile without points",
         [](nuSurface_Sweep& s) { s.SetProfile(new nuCurve_CatmullRomSpline<nuVec4>()); }, 3, 4},
        {"no path subdivisions", [](nuSurface_Sweep&) {}, 0, 4},
        {"no profile subdivisions", [](nuSurface_Sweep&) {}, 3, 0},
        {"negative subdivisions", [](nuSurface_Sweep&) {}, -2, -3},
        {"more vertices than a list holds", [](nuSurface_Sweep&) {}, 65536, 65536},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        nuSurface_Sweep sweep;
        sweep.SetProfileCircle(1.0f);
        sweep.SetPath(Line(nuVec4(0, 0, 0, 0), nuVec4(0, 0, 1, 1), 3));
        sweep.Tessellate(3, 4);
        ASSERT_GT(sweep.GetNumIndexes(), 0);
        c.change(sweep);
        sweep.Tessellate(c.pathSubdivisions, c.profileSubdivisions);
        EXPECT_EQ(sweep.GetNumVertices(), 0);
        EXPECT_EQ(sweep.GetNumIndexes(), 0);
        EXPECT_EQ(sweep.GetNumEdges(), 0);
        EXPECT_EQ(sweep.vertices.Allocated() + sweep.indexes.Allocated() + sweep.edges.Allocated() +
                      sweep.triEdges.Allocated(),
                  0u);
    }

    // An open path sampled once is one ring at its start, with nothing to stitch.
    nuSurface_Sweep ring;
    ring.SetProfileCircle(3.0f);
    ring.SetPath(Line(nuVec4(0, 0, 5, 2), nuVec4(0, 0, 1, 1), 3));
    ring.Tessellate(1, 4);
    ASSERT_EQ(ring.GetNumVertices(), 4);
    EXPECT_EQ(ring.GetNumIndexes(), 0);
    for (int k = 0; k < 4; k++) {
        EXPECT_TRUE(Vec3Near(ring[k].position, circle3[k].position + nuVec3(0, 0, 5), 1e-4f));
        EXPECT_NEAR(ring[k].texCoord.y, 2.0f, 1e-6f);
    }
}

TEST_F(Surface_SweepTest, SweepKeepsTheFieldsItDoesNotWrite) {
    nuSurface_Sweep sweep;
    sweep.SetProfileCircle(3.0f);
    sweep.SetPath(Line(nuVec4(0, 0, 0, 0), nuVec4(0, 0, 10, 1), 3));
    sweep.Tessellate(2, 4);
    ASSERT_EQ(sweep.GetNumVertices(), 8);
    for (int i : {2, 6}) {
        sweep.vertices[i].reserved[0] = 0x11;
        sweep.vertices[i].reserved[3] = 0x44;
        sweep.vertices[i].SetColor(0xffffffffu);
    }

    // Growing keeps the vertices already there; every vertex's colour is cleared.
    sweep.Tessellate(3, 4);
    ASSERT_EQ(sweep.GetNumVertices(), 12);
    EXPECT_EQ(sweep.vertices.Allocated(), 12 * sizeof(nuDrawVert));
    for (int i : {2, 6}) {
        EXPECT_EQ(sweep[i].reserved[0], 0x11) << "vertex " << i;
        EXPECT_EQ(sweep[i].reserved[3], 0x44) << "vertex " << i;
        EXPECT_EQ(sweep[i].GetColor(), 0u) << "vertex " << i;
    }
    EXPECT_TRUE(Vec3Near(sweep[6].position, circle3[2].position + nuVec3(0, 0, 10), 1e-4f));
}

TEST_F(Surface_SweepTest, SurfaceOwnsItsCurves) {
    int deletions = 0;
    {
        nuSurface_Sweep sweep;
        auto* first = new CountedLine(deletions);
        sweep.SetPath(first);
        // Handing back the same curve keeps it.
        sweep.SetPath(first);
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(sweep.GetPath(), first);
        sweep.SetPath(new CountedLine(deletions));
        EXPECT_EQ(deletions, 1);
        sweep.SetPath(nullptr);
        EXPECT_EQ(deletions, 2);

        sweep.SetProfile(new CountedLine(deletions));
        sweep.SetProfileCircle(1.0f);
        EXPECT_EQ(deletions, 3);
        sweep.SetProfile(new CountedLine(deletions));
        sweep.SetPath(new CountedLine(deletions));
    }
    EXPECT_EQ(deletions, 5);
}
