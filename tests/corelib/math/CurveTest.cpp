// The point curve with its segment search, the spline knots and boundaries, and the
// Catmull-Rom spline.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Curve.h"

namespace {

// Opens the protected search and knot functions to the tests.
template <class T>
class StepProbe : public nuCurve<T> {
public:
    using nuCurve<T>::SegmentForTime;
    using nuCurve<T>::segmentCache;
};

template <class T>
class SplineProbe : public nuCurve_Spline<T> {
public:
    using nuCurve_Spline<T>::KnotTime;
    using nuCurve_Spline<T>::KnotValue;
};

nuVec3 X(float x) {
    return nuVec3(x, 0.0f, 0.0f);
}

// The segment by its definition: the first i with time <= times[i], n past the end.
int SegmentByDefinition(const std::vector<float>& times, float time) {
    int i = 0;
    while (i < static_cast<int>(times.size()) && time > times[i]) {
        i++;
    }
    return i;
}

// Points at times 10, 20, 30 with values 1, 2, 3 along x.
template <class Curve>
void FillThree(Curve& curve) {
    curve.InsertPoint(10.0f, X(1.0f));
    curve.InsertPoint(20.0f, X(2.0f));
    curve.InsertPoint(30.0f, X(3.0f));
}

} // namespace

//===============================================================================
// Step curve and segment search
//===============================================================================

TEST(CurveTest, StepCurveHoldsEachValueUpToItsTime) {
    nuCurve<nuVec3> curve;
    FillThree(curve);
    const struct {
        float time;
        float value;
    } cases[] = {
        {-100.0f, 1.0f}, {10.0f, 1.0f}, {10.5f, 2.0f}, {20.0f, 2.0f},
        {25.0f, 3.0f},   {30.0f, 3.0f}, {30.5f, 3.0f}, {1e9f, 3.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(curve.ValueAt(c.time), X(c.value)) << c.time;
        EXPECT_EQ(curve.FirstDerivativeAt(c.time), X(0.0f));
        EXPECT_EQ(curve.SecondDerivativeAt(c.time), X(0.0f));
    }
    EXPECT_FALSE(curve.IsPastEnd(29.99f));
    EXPECT_TRUE(curve.IsPastEnd(30.0f));
    EXPECT_FALSE(curve.SmoothJoin(&curve));
}

TEST(CurveTest, OnePointHoldsEverywhere) {
    nuCurve<nuVec4> curve;
    const nuVec4 v(1.0f, -2.0f, 3.0f, 4.0f);
    curve.InsertPoint(5.0f, v);
    for (float time : {-1e6f, 0.0f, 5.0f, 7.0f}) {
        EXPECT_EQ(curve.ValueAt(time), v);
        EXPECT_EQ(curve.FirstDerivativeAt(time), nuVec4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(curve.SecondDerivativeAt(time), nuVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

TEST(CurveTest, EmptyCurveEvaluatesToZero) {
    nuCurve<nuVec3> curve;
    EXPECT_EQ(curve.PointCount(), 0);
    EXPECT_EQ(curve.ValueAt(1.0f), X(0.0f));
    EXPECT_EQ(curve.FirstDerivativeAt(1.0f), X(0.0f));
    EXPECT_TRUE(curve.IsPastEnd(1.0f));

    nuCurve_CatmullRomSpline<nuVec3> spline;
    spline.SetBoundary(BOUNDARY_CLOSED);
    EXPECT_EQ(spline.ValueAt(1.0f), X(0.0f));
    EXPECT_EQ(spline.SecondDerivativeAt(1.0f), X(0.0f));
}

TEST(CurveTest, InsertKeepsTimeOrder) {
    nuCurve<nuVec3> curve;
    EXPECT_FALSE(curve.IsModified());
    EXPECT_EQ(curve.InsertPoint(20.0f, X(2.0f)), 0);
    EXPECT_TRUE(curve.IsModified());
    EXPECT_EQ(curve.InsertPoint(40.0f, X(4.0f)), 1);
    EXPECT_EQ(curve.InsertPoint(10.0f, X(1.0f)), 0);
    EXPECT_EQ(curve.InsertPoint(30.0f, X(3.0f)), 2);
    // An equal time goes before the point it matched.
    EXPECT_EQ(curve.InsertPoint(30.0f, X(3.5f)), 2);

    const float times[] = {10.0f, 20.0f, 30.0f, 30.0f, 40.0f};
    const float values[] = {1.0f, 2.0f, 3.5f, 3.0f, 4.0f};
    ASSERT_EQ(curve.PointCount(), 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(curve.PointTime(i), times[i]);
        EXPECT_EQ(curve.PointValue(i), X(values[i]));
    }
}

TEST(CurveTest, RemoveIgnoresIndexesOutOfRange) {
    nuCurve<nuVec3> curve;
    FillThree(curve);
    curve.ClearModified();
    curve.RemovePoint(-1);
    curve.RemovePoint(3);
    EXPECT_EQ(curve.PointCount(), 3);
    curve.RemovePoint(1);
    EXPECT_TRUE(curve.IsModified());
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_EQ(curve.PointTime(1), 30.0f);
    EXPECT_EQ(curve.PointValue(1), X(3.0f));
    EXPECT_EQ(curve.ValueAt(20.0f), X(3.0f));
}

TEST(CurveTest, ClearStartsAFreshSearch) {
    StepProbe<nuVec3> curve;
    FillThree(curve);
    curve.ValueAt(25.0f);
    EXPECT_EQ(curve.segmentCache, 2);
    curve.ClearModified();
    curve.ClearPoints();
    EXPECT_EQ(curve.segmentCache, -1);
    EXPECT_EQ(curve.PointCount(), 0);
    EXPECT_TRUE(curve.IsModified());
    EXPECT_EQ(curve.InsertPoint(5.0f, X(7.0f)), 0);
    EXPECT_EQ(curve.ValueAt(100.0f), X(7.0f));
}

TEST(CurveTest, CacheFollowsRisingTimes) {
    StepProbe<nuVec3> curve;
    for (int i = 0; i < 5; i++) {
        curve.InsertPoint(10.0f * static_cast<float>(i), X(static_cast<float>(i)));
    }
    curve.segmentCache = -1;

    EXPECT_EQ(curve.SegmentForTime(12.0f), 2);
    EXPECT_EQ(curve.segmentCache, 2);
    // Within the segment the cache answers.
    EXPECT_EQ(curve.SegmentForTime(19.0f), 2);
    EXPECT_EQ(curve.segmentCache, 2);
    // Into the next segment it moves by one. Exactly at the next point's time the binary
    // search would answer without storing, so the stored 3 shows the cache step ran.
    EXPECT_EQ(curve.SegmentForTime(30.0f), 3);
    EXPECT_EQ(curve.segmentCache, 3);
    // Past the last point, and back before the first.
    EXPECT_EQ(curve.SegmentForTime(45.0f), 5);
    EXPECT_EQ(curve.segmentCache, 5);
    EXPECT_EQ(curve.SegmentForTime(46.0f), 5);
    EXPECT_EQ(curve.SegmentForTime(-1.0f), 0);
    EXPECT_EQ(curve.segmentCache, 0);
    EXPECT_EQ(curve.SegmentForTime(0.0f), 0);

    // An exact match found by the binary search leaves the cache alone.
    EXPECT_EQ(curve.SegmentForTime(20.0f), 2);
    EXPECT_EQ(curve.segmentCache, 0);
}

TEST(CurveTest, SearchMatchesTheDefinitionDespiteStaleCache) {
    StepProbe<nuVec3> curve;
    std::vector<float> times;
    std::mt19937 engine(21);
    std::uniform_real_distribution<float> timeDist(-50.0f, 150.0f);
    for (int step = 0; step < 400; step++) {
        const int action = static_cast<int>(engine() % 6);
        if (action == 0 && times.size() < 40) {
            // Distinct times, so an exact match has one answer.
            const float t = static_cast<float>(static_cast<int>(timeDist(engine)));
            if (SegmentByDefinition(times, t) < static_cast<int>(times.size()) &&
                times[SegmentByDefinition(times, t)] == t) {
                continue;
            }
            curve.InsertPoint(t, X(t));
            times.insert(times.begin() + SegmentByDefinition(times, t), t);
        } else if (action == 1 && !times.empty()) {
            const int index = static_cast<int>(engine() % times.size());
            curve.RemovePoint(index);
            times.erase(times.begin() + index);
        } else {
            // Whole and fractional times, so exact matches come up too.
            float t = timeDist(engine);
            if (action == 2) {
                t = static_cast<float>(static_cast<int>(t));
            }
            ASSERT_EQ(curve.SegmentForTime(t), SegmentByDefinition(times, t))
                << "time " << t << " step " << step;
        }
    }
    for (int i = 0; i < static_cast<int>(times.size()); i++) {
        EXPECT_EQ(curve.PointTime(i), times[i]);
    }
}

TEST(CurveTest, CopyTakesPointsAndSettings) {
    nuCurve_CatmullRomSpline<nuVec3> a;
    FillThree(a);
    a.SetBoundary(BOUNDARY_CLOSED);
    a.SetClosingTime(10.0f);
    nuCurve_CatmullRomSpline<nuVec3> b(a);
    a.RemovePoint(0);
    EXPECT_EQ(b.PointCount(), 3);
    EXPECT_EQ(b.GetBoundary(), BOUNDARY_CLOSED);
    EXPECT_EQ(b.GetClosingTime(), 10.0f);
    EXPECT_TRUE(b.IsModified());
    EXPECT_EQ(b.ValueAt(20.0f), X(2.0f));
}

//===============================================================================
// Spline knots and boundaries
//===============================================================================

TEST(SplineTest, ClosedKnotsRepeatWithThePeriod) {
    SplineProbe<nuVec3> spline;
    for (int i = 0; i < 4; i++) {
        spline.InsertPoint(100.0f * static_cast<float>(i), X(static_cast<float>(i + 1)));
    }
    spline.SetBoundary(BOUNDARY_CLOSED);
    spline.SetClosingTime(100.0f);
    const struct {
        int k;
        float time;
        float value;
    } cases[] = {
        {0, 0.0f, 1.0f},     {3, 300.0f, 4.0f},   {4, 400.0f, 1.0f},   {5, 500.0f, 2.0f},
        {-1, -100.0f, 4.0f}, {-4, -400.0f, 1.0f}, {-5, -500.0f, 4.0f}, {9, 900.0f, 2.0f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(spline.KnotTime(c.k), c.time) << c.k;
        EXPECT_EQ(spline.KnotValue(c.k), X(c.value)) << c.k;
    }

    // The period is the last time plus the closing time; the first time is not subtracted.
    SplineProbe<nuVec3> late;
    FillThree(late);
    late.SetBoundary(BOUNDARY_CLOSED);
    late.SetClosingTime(5.0f);
    EXPECT_EQ(late.KnotTime(3), 45.0f);
    EXPECT_EQ(late.KnotTime(-1), -5.0f);
}

TEST(SplineTest, OpenKnotsExtendTheEndSegments) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLAMPED}) {
        SplineProbe<nuVec3> spline;
        spline.InsertPoint(0.0f, nuVec3(0.0f, 1.0f, 0.0f));
        spline.InsertPoint(10.0f, nuVec3(2.0f, 1.0f, 0.0f));
        spline.InsertPoint(15.0f, nuVec3(2.0f, 4.0f, 0.0f));
        spline.SetBoundary(boundary);
        EXPECT_EQ(spline.KnotTime(-2), -20.0f);
        EXPECT_EQ(spline.KnotTime(4), 25.0f);
        EXPECT_EQ(spline.KnotValue(-2), nuVec3(-4.0f, 1.0f, 0.0f));
        EXPECT_EQ(spline.KnotValue(3), nuVec3(2.0f, 7.0f, 0.0f));
        EXPECT_EQ(spline.KnotValue(4), nuVec3(2.0f, 10.0f, 0.0f));
    }
}

TEST(SplineTest, BoundarySettings) {
    nuCurve_Spline<nuVec3> spline;
    EXPECT_EQ(spline.GetBoundary(), BOUNDARY_FREE);
    EXPECT_EQ(spline.GetClosingTime(), 0.0f);
    FillThree(spline);
    spline.ClearModified();
    spline.SetClosingTime(7.0f);
    EXPECT_TRUE(spline.IsModified());
    EXPECT_EQ(spline.GetClosingTime(), 0.0f);
    spline.SetBoundary(BOUNDARY_CLAMPED);
    EXPECT_EQ(spline.GetClosingTime(), 0.0f);
    spline.ClearModified();
    spline.SetBoundary(BOUNDARY_CLOSED);
    EXPECT_TRUE(spline.IsModified());
    EXPECT_EQ(spline.GetClosingTime(), 7.0f);

    // A closed curve never ends; an open one ends at its last point.
    EXPECT_FALSE(spline.IsPastEnd(30.0f));
    EXPECT_FALSE(spline.IsPastEnd(1e9f));
    spline.SetBoundary(BOUNDARY_FREE);
    EXPECT_TRUE(spline.IsPastEnd(30.0f));
    // A plain spline evaluates as the step curve.
    EXPECT_EQ(spline.ValueAt(15.0f), X(2.0f));
}

//===============================================================================
// Catmull-Rom spline
//===============================================================================

namespace {

// Points that do not lie on a line, at uneven times.
void FillCurvy(nuCurve<nuVec3>& curve) {
    curve.InsertPoint(0.0f, nuVec3(0.0f, 0.0f, 0.0f));
    curve.InsertPoint(1.0f, nuVec3(1.0f, 2.0f, 0.0f));
    curve.InsertPoint(3.0f, nuVec3(4.0f, -1.0f, 1.0f));
    curve.InsertPoint(3.5f, nuVec3(2.0f, 0.5f, 3.0f));
    curve.InsertPoint(6.0f, nuVec3(-1.0f, 1.0f, 2.0f));
}

// Central differences of the value and of the first derivative.
::testing::AssertionResult DerivativesMatchDifferences(const nuCurve<nuVec3>& curve, float t,
                                                       float tolerance) {
    const float h = 1e-3f;
    const nuVec3 d1 = (curve.ValueAt(t + h) - curve.ValueAt(t - h)) * (0.5f / h);
    const nuVec3 d2 = (curve.FirstDerivativeAt(t + h) - curve.FirstDerivativeAt(t - h)) * (0.5f / h);
    ::testing::AssertionResult first = Vec3Near(curve.FirstDerivativeAt(t), d1, tolerance);
    if (!first) {
        return first << " first derivative at " << t;
    }
    ::testing::AssertionResult second = Vec3Near(curve.SecondDerivativeAt(t), d2, tolerance);
    if (!second) {
        return second << " second derivative at " << t;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(CatmullRomTest, PassesThroughEveryPoint) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLAMPED, BOUNDARY_CLOSED}) {
        nuCurve_CatmullRomSpline<nuVec3> spline;
        FillCurvy(spline);
        spline.SetBoundary(boundary);
        spline.SetClosingTime(1.0f);
        for (int i = 0; i < spline.PointCount(); i++) {
            EXPECT_TRUE(Vec3Near(spline.ValueAt(spline.PointTime(i)), spline.PointValue(i), 1e-6f))
                << "boundary " << boundary << " point " << i;
        }
    }
}

TEST(CatmullRomTest, HandComputedMidpointAndTangent) {
    // Even spacing 2: the midpoint of the middle segment is (-P0 + 9 P1 + 9 P2 - P3) / 16
    // and the tangent at a point is the chord of its neighbours over twice the spacing.
    nuCurve_CatmullRomSpline<nuVec3> spline;
    const nuVec3 p[4] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(16.0f, 0.0f, 0.0f), nuVec3(16.0f, 32.0f, 0.0f),
                         nuVec3(0.0f, 48.0f, 16.0f)};
    for (int i = 0; i < 4; i++) {
        spline.InsertPoint(2.0f * static_cast<float>(i), p[i]);
    }
    EXPECT_TRUE(Vec3Near(spline.ValueAt(3.0f), nuVec3(18.0f, 15.0f, -1.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(2.0f), (p[2] - p[0]) * 0.25f, 1e-5f));
    EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(4.0f), (p[3] - p[1]) * 0.25f, 1e-5f));
}

TEST(CatmullRomTest, ReproducesEvenMotionAlongALine) {
    // The free boundary extends the line, so even the end segments stay on it.
    nuCurve_CatmullRomSpline<nuVec3> spline;
    const nuVec3 start(1.0f, 2.0f, 3.0f);
    const nuVec3 velocity(0.5f, -0.25f, 2.0f);
    for (int i = 0; i < 5; i++) {
        const float t = 4.0f * static_cast<float>(i);
        spline.InsertPoint(t, start + velocity * t);
    }
    for (float t = -2.0f; t <= 18.0f; t += 0.75f) {
        EXPECT_TRUE(Vec3Near(spline.ValueAt(t), start + velocity * t, 1e-4f)) << t;
        EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(t), velocity, 1e-5f)) << t;
        EXPECT_TRUE(Vec3Near(spline.SecondDerivativeAt(t), X(0.0f), 1e-5f)) << t;
    }
}

TEST(CatmullRomTest, DerivativesMatchDifferences) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLOSED}) {
        nuCurve_CatmullRomSpline<nuVec3> spline;
        FillCurvy(spline);
        spline.SetBoundary(boundary);
        spline.SetClosingTime(2.0f);
        // Inside segments, clear of the joins where the second derivative jumps.
        for (float t : {-0.5f, 0.4f, 1.7f, 2.6f, 3.2f, 4.9f, 6.5f, 7.2f}) {
            EXPECT_TRUE(DerivativesMatchDifferences(spline, t, 2e-2f)) << "boundary " << boundary;
        }
    }
}

TEST(CatmullRomTest, ClampedHoldsTheEnds) {
    nuCurve_CatmullRomSpline<nuVec3> spline;
    FillCurvy(spline);
    spline.SetBoundary(BOUNDARY_CLAMPED);
    EXPECT_EQ(spline.ValueAt(-5.0f), spline.ValueAt(0.0f));
    EXPECT_EQ(spline.ValueAt(6.0f), spline.PointValue(4));
    EXPECT_EQ(spline.ValueAt(60.0f), spline.PointValue(4));
    // A free spline keeps going.
    spline.SetBoundary(BOUNDARY_FREE);
    EXPECT_FALSE(spline.ValueAt(-5.0f).Compare(spline.PointValue(0), 1e-3f));
}

TEST(CatmullRomTest, ClosedLoopJoinsSmoothly) {
    nuCurve_CatmullRomSpline<nuVec3> spline;
    FillCurvy(spline);
    spline.SetBoundary(BOUNDARY_CLOSED);
    spline.SetClosingTime(2.0f);
    // One period runs from 0 to 8, where the first point comes back with the value and
    // tangent it has at 0.
    EXPECT_TRUE(Vec3Near(spline.ValueAt(8.0f), spline.PointValue(0), 1e-5f));
    EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(8.0f), spline.FirstDerivativeAt(0.0f), 1e-5f));
    // The last point's tangent takes the first point as its next neighbour: half the
    // chord from the point before, over the 2.5 of its segment.
    EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(6.0f),
                         (spline.PointValue(0) - spline.PointValue(3)) * (0.5f / 2.5f), 1e-6f));
    // Times are not wrapped: past the period the closing segment's cubic goes on.
    EXPECT_FALSE(spline.ValueAt(8.5f).Compare(spline.ValueAt(0.5f), 1e-2f));
}

TEST(CatmullRomTest, SinglePointAndAnglesValues) {
    nuCurve_CatmullRomSpline<nuVec3> one;
    one.InsertPoint(3.0f, nuVec3(1.0f, 2.0f, 3.0f));
    for (float t : {-1.0f, 3.0f, 10.0f}) {
        EXPECT_EQ(one.ValueAt(t), nuVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(one.FirstDerivativeAt(t), X(0.0f));
        EXPECT_EQ(one.SecondDerivativeAt(t), X(0.0f));
    }

    // Angles are plain components: a turn from 350 to 370 passes 360 without wrapping.
    nuCurve_CatmullRomSpline<nuAngles> angles;
    angles.InsertPoint(0.0f, nuAngles(0.0f, 340.0f, 0.0f));
    angles.InsertPoint(1.0f, nuAngles(0.0f, 350.0f, 0.0f));
    angles.InsertPoint(2.0f, nuAngles(0.0f, 370.0f, 0.0f));
    angles.InsertPoint(3.0f, nuAngles(0.0f, 380.0f, 0.0f));
    const nuAngles mid = angles.ValueAt(1.5f);
    EXPECT_NEAR(mid.yaw, 360.0f, 1e-3f);
    EXPECT_EQ(mid.pitch, 0.0f);
}
