// B-splines: the recursive basis, the closed-form uniform cubic, the tabled non-uniform
// basis, NURBS and the smooth join of two curves.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Curve.h"

namespace {

template <class T>
class BSplineProbe : public nuCurve_BSpline<T> {
public:
    using nuCurve_BSpline<T>::EvalBasis;
    using nuCurve_BSpline<T>::SegmentForTime;
};

template <class T>
class NonUniformProbe : public nuCurve_NonUniformBSpline<T> {
public:
    using nuCurve_NonUniformBSpline<T>::FillBasis;
    using nuCurve_NonUniformBSpline<T>::SegmentForTime;
};

template <class T>
class NURBSProbe : public nuCurve_NURBS<T> {
public:
    using nuCurve_NURBS<T>::KnotWeight;
};

nuVec3 X(float x) {
    return nuVec3(x, 0.0f, 0.0f);
}

// Control points off any line, at evenly spaced or at uneven times.
const nuVec3 controlPoints[6] = {nuVec3(0.0f, 0.0f, 0.0f),  nuVec3(1.0f, 2.0f, 0.0f),
                                 nuVec3(4.0f, -1.0f, 1.0f), nuVec3(2.0f, 0.5f, 3.0f),
                                 nuVec3(-1.0f, 1.0f, 2.0f), nuVec3(0.0f, 3.0f, -2.0f)};
const float unevenTimes[6] = {0.0f, 1.0f, 3.0f, 3.5f, 6.0f, 6.5f};

void FillEven(nuCurve<nuVec3>& curve, float spacing = 2.0f) {
    for (int i = 0; i < 6; i++) {
        curve.InsertPoint(spacing * static_cast<float>(i), controlPoints[i]);
    }
}

void FillUneven(nuCurve<nuVec3>& curve) {
    for (int i = 0; i < 6; i++) {
        curve.InsertPoint(unevenTimes[i], controlPoints[i]);
    }
}

// Times within the points' range of every fill above, clear of the knots where second
// derivatives jump. The recursive basis is zero outside the knot span it was asked for,
// so nuCurve_BSpline is only defined here; the tabled and closed-form evaluators extend
// their end polynomials, and sampleTimes adds times before and after the points for them.
const float insideTimes[] = {0.4f, 1.7f, 2.6f, 3.2f, 4.9f, 5.5f, 6.3f};
const float sampleTimes[] = {-1.3f, 0.4f, 1.7f, 2.6f, 3.2f, 4.9f, 5.5f, 6.3f, 7.7f, 9.1f, 10.5f, 11.2f};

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

::testing::AssertionResult SameCurve(const nuCurve<nuVec3>& a, const nuCurve<nuVec3>& b, float t,
                                     float tolerance, bool derivatives) {
    ::testing::AssertionResult value = Vec3Near(a.ValueAt(t), b.ValueAt(t), tolerance);
    if (!value) {
        return value << " value at " << t;
    }
    if (derivatives) {
        ::testing::AssertionResult first =
            Vec3Near(a.FirstDerivativeAt(t), b.FirstDerivativeAt(t), tolerance);
        if (!first) {
            return first << " first derivative at " << t;
        }
        ::testing::AssertionResult second =
            Vec3Near(a.SecondDerivativeAt(t), b.SecondDerivativeAt(t), tolerance);
        if (!second) {
            return second << " second derivative at " << t;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

//===============================================================================
// nuCurve_BSpline
//===============================================================================

TEST(BSplineTest, DefaultsToCubic) {
    nuCurve_BSpline<nuVec3> spline;
    EXPECT_EQ(spline.GetOrder(), 4);
    EXPECT_EQ(spline.GetBoundary(), BOUNDARY_FREE);
    FillEven(spline);
    spline.ClearModified();
    spline.SetOrder(3);
    EXPECT_EQ(spline.GetOrder(), 3);
    EXPECT_FALSE(spline.IsModified());
    EXPECT_EQ(nuCurve_UniformCubicBSpline<nuVec3>().GetOrder(), 4);
    EXPECT_EQ(nuCurve_NURBS<nuVec4>().GetOrder(), 4);
}

TEST(BSplineTest, FirstOrderBasisIsTheHalfOpenSpan) {
    BSplineProbe<nuVec3> spline;
    FillUneven(spline);
    // Knot 2 is at 3, knot 3 at 3.5.
    EXPECT_EQ(spline.EvalBasis(2, 1, 3.0f), 0.0f);
    EXPECT_EQ(spline.EvalBasis(2, 1, 3.001f), 1.0f);
    EXPECT_EQ(spline.EvalBasis(2, 1, 3.5f), 1.0f);
    EXPECT_EQ(spline.EvalBasis(2, 1, 3.501f), 0.0f);
    // The second-order basis is the hat over knots 1, 2, 3: 1 at 3, half way up at 2.
    EXPECT_FLOAT_EQ(spline.EvalBasis(1, 2, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(spline.EvalBasis(1, 2, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(spline.EvalBasis(1, 2, 3.25f), 0.5f);
    EXPECT_EQ(spline.EvalBasis(1, 2, 0.5f), 0.0f);
}

TEST(BSplineTest, BasisIsAPartitionOfUnity) {
    for (int order : {3, 4}) {
        for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLOSED}) {
            BSplineProbe<nuVec3> spline;
            FillUneven(spline);
            spline.SetBoundary(boundary);
            spline.SetClosingTime(1.0f);
            for (float t = 0.05f; t < 6.5f; t += 0.1f) {
                const int i = spline.SegmentForTime(t);
                float sum = 0.0f;
                for (int j = 0; j < order; j++) {
                    const int k = i + j - order / 2;
                    sum += spline.EvalBasis(k - 2, order, t);
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f) << "order " << order << " time " << t;
            }
        }
    }
}

TEST(BSplineTest, ConstantPointsGiveAConstantCurve) {
    const nuVec3 c(3.0f, -1.0f, 0.5f);
    for (int order : {3, 4}) {
        nuCurve_BSpline<nuVec3> spline;
        nuCurve_NonUniformBSpline<nuVec3> nonUniform;
        for (int i = 0; i < 6; i++) {
            spline.InsertPoint(unevenTimes[i], c);
            nonUniform.InsertPoint(unevenTimes[i], c);
        }
        spline.SetOrder(order);
        nonUniform.SetOrder(order);
        for (float t : insideTimes) {
            EXPECT_TRUE(Vec3Near(spline.ValueAt(t), c, 1e-5f)) << t;
        }
        // Past the ends too, where the extended polynomials magnify the rounding.
        for (float t : sampleTimes) {
            EXPECT_TRUE(Vec3Near(nonUniform.ValueAt(t), c, 1e-3f)) << t;
        }
    }
}

TEST(BSplineTest, CubicReproducesEvenMotionAlongALine) {
    nuCurve_BSpline<nuVec3> spline;
    nuCurve_UniformCubicBSpline<nuVec3> uniform;
    nuCurve_NonUniformBSpline<nuVec3> nonUniform;
    const nuVec3 start(1.0f, 2.0f, 3.0f);
    const nuVec3 velocity(0.5f, -0.25f, 2.0f);
    for (int i = 0; i < 5; i++) {
        const float t = 3.0f * static_cast<float>(i);
        spline.InsertPoint(t, start + velocity * t);
        uniform.InsertPoint(t, start + velocity * t);
        nonUniform.InsertPoint(t, start + velocity * t);
    }
    for (const nuCurve<nuVec3>* curve :
         {static_cast<const nuCurve<nuVec3>*>(&spline), static_cast<const nuCurve<nuVec3>*>(&uniform),
          static_cast<const nuCurve<nuVec3>*>(&nonUniform)}) {
        for (float t = -1.0f; t <= 13.0f; t += 0.7f) {
            EXPECT_TRUE(Vec3Near(curve->ValueAt(t), start + velocity * t, 1e-4f)) << t;
            EXPECT_TRUE(Vec3Near(curve->FirstDerivativeAt(t), velocity, 1e-4f)) << t;
            EXPECT_TRUE(Vec3Near(curve->SecondDerivativeAt(t), X(0.0f), 1e-4f)) << t;
        }
    }
}

TEST(BSplineTest, UniformCubicAtASegmentStart) {
    // (P0 + 4 P1 + P2) / 6 at the start of the segment after P1.
    nuCurve_UniformCubicBSpline<nuVec3> spline;
    spline.InsertPoint(0.0f, nuVec3(6.0f, 0.0f, 0.0f));
    spline.InsertPoint(1.0f, nuVec3(0.0f, 6.0f, 0.0f));
    spline.InsertPoint(2.0f, nuVec3(0.0f, 0.0f, 12.0f));
    spline.InsertPoint(3.0f, nuVec3(6.0f, 6.0f, 6.0f));
    EXPECT_TRUE(Vec3Near(spline.ValueAt(1.0f), nuVec3(1.0f, 4.0f, 2.0f), 1e-6f));
    // Half way along that segment the weights are 1/48, 23/48, 23/48, 1/48.
    EXPECT_TRUE(Vec3Near(spline.ValueAt(1.5f), nuVec3(0.25f, 3.0f, 5.875f), 1e-5f));
    // The tangent there is (P2 - P0) / 2.
    EXPECT_TRUE(Vec3Near(spline.FirstDerivativeAt(1.0f), nuVec3(-3.0f, 0.0f, 6.0f), 1e-5f));
}

TEST(BSplineTest, RecursiveAndClosedFormAgreeOnEvenTimes) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLAMPED, BOUNDARY_CLOSED}) {
        nuCurve_BSpline<nuVec3> spline;
        nuCurve_UniformCubicBSpline<nuVec3> uniform;
        FillEven(spline);
        FillEven(uniform);
        for (nuCurve_Spline<nuVec3>* s : {static_cast<nuCurve_Spline<nuVec3>*>(&spline),
                                          static_cast<nuCurve_Spline<nuVec3>*>(&uniform)}) {
            s->SetBoundary(boundary);
            s->SetClosingTime(2.0f);
        }
        for (float t : insideTimes) {
            EXPECT_TRUE(SameCurve(spline, uniform, t, 1e-4f, true)) << "boundary " << boundary;
        }
    }
}

TEST(BSplineTest, DerivativesMatchDifferencesOnEvenTimes) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLOSED}) {
        nuCurve_BSpline<nuVec3> spline;
        nuCurve_UniformCubicBSpline<nuVec3> uniform;
        FillEven(spline);
        FillEven(uniform);
        spline.SetBoundary(boundary);
        uniform.SetBoundary(boundary);
        spline.SetClosingTime(2.0f);
        uniform.SetClosingTime(2.0f);
        for (float t : insideTimes) {
            EXPECT_TRUE(DerivativesMatchDifferences(spline, t, 1e-2f)) << "boundary " << boundary;
        }
        for (float t : sampleTimes) {
            EXPECT_TRUE(DerivativesMatchDifferences(uniform, t, 1e-2f)) << "boundary " << boundary;
        }
    }
}

TEST(BSplineTest, ClampedHoldsTheEnds) {
    nuCurve_BSpline<nuVec3> spline;
    FillUneven(spline);
    spline.SetBoundary(BOUNDARY_CLAMPED);
    EXPECT_EQ(spline.ValueAt(-4.0f), spline.ValueAt(0.0f));
    EXPECT_EQ(spline.ValueAt(9.0f), spline.ValueAt(6.5f));
    EXPECT_TRUE(spline.IsPastEnd(6.5f));
}

TEST(BSplineTest, SinglePointAndOrderZero) {
    nuCurve_BSpline<nuAngles> spline;
    nuCurve_UniformCubicBSpline<nuAngles> uniform;
    const nuAngles a(10.0f, 20.0f, 30.0f);
    spline.InsertPoint(1.0f, a);
    uniform.InsertPoint(1.0f, a);
    for (float t : {-3.0f, 1.0f, 8.0f}) {
        EXPECT_EQ(spline.ValueAt(t), a);
        EXPECT_EQ(uniform.ValueAt(t), a);
        EXPECT_EQ(spline.FirstDerivativeAt(t), ang_zero);
        EXPECT_EQ(uniform.SecondDerivativeAt(t), ang_zero);
    }

    // An order below 1 sums nothing.
    nuCurve_BSpline<nuVec3> empty;
    nuCurve_NonUniformBSpline<nuVec3> emptyTable;
    nuCurve_NURBS<nuVec3> emptyRational;
    FillEven(empty);
    FillEven(emptyTable);
    FillEven(emptyRational);
    for (int order : {0, -3}) {
        empty.SetOrder(order);
        emptyTable.SetOrder(order);
        emptyRational.SetOrder(order);
        EXPECT_EQ(empty.ValueAt(3.0f), X(0.0f));
        EXPECT_EQ(emptyTable.ValueAt(3.0f), X(0.0f));
        EXPECT_EQ(emptyTable.SecondDerivativeAt(3.0f), X(0.0f));
        EXPECT_EQ(emptyRational.SecondDerivativeAt(3.0f), X(0.0f));
    }
}

//===============================================================================
// nuCurve_NonUniformBSpline
//===============================================================================

TEST(NonUniformBSplineTest, TableMatchesTheRecursionOnUnevenTimes) {
    for (int order : {3, 4}) {
        for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLAMPED, BOUNDARY_CLOSED}) {
            nuCurve_BSpline<nuVec3> spline;
            nuCurve_NonUniformBSpline<nuVec3> nonUniform;
            FillUneven(spline);
            FillUneven(nonUniform);
            spline.SetOrder(order);
            nonUniform.SetOrder(order);
            spline.SetBoundary(boundary);
            nonUniform.SetBoundary(boundary);
            spline.SetClosingTime(1.5f);
            nonUniform.SetClosingTime(1.5f);
            for (float t : insideTimes) {
                EXPECT_TRUE(SameCurve(spline, nonUniform, t, 1e-4f, false))
                    << "order " << order << " boundary " << boundary;
            }
        }
    }
}

TEST(NonUniformBSplineTest, DerivativesMatchTheRecursionOnEvenTimes) {
    nuCurve_BSpline<nuVec3> spline;
    nuCurve_NonUniformBSpline<nuVec3> nonUniform;
    FillEven(spline, 1.5f);
    FillEven(nonUniform, 1.5f);
    for (float t : insideTimes) {
        EXPECT_TRUE(SameCurve(spline, nonUniform, t, 1e-4f, true));
    }
    for (float t : sampleTimes) {
        EXPECT_TRUE(DerivativesMatchDifferences(nonUniform, t, 1e-2f));
    }
}

TEST(NonUniformBSplineTest, SecondOrderIsLinearInterpolation) {
    nuCurve_NonUniformBSpline<nuVec3> spline;
    FillUneven(spline);
    spline.SetOrder(2);
    for (int i = 1; i < 6; i++) {
        const float t0 = unevenTimes[i - 1];
        const float t1 = unevenTimes[i];
        for (float f : {0.25f, 0.5f, 1.0f}) {
            const float t = t0 + (t1 - t0) * f;
            const nuVec3 expected = controlPoints[i - 1] + (controlPoints[i] - controlPoints[i - 1]) * f;
            EXPECT_TRUE(Vec3Near(spline.ValueAt(t), expected, 1e-5f)) << t;
        }
    }
}

TEST(NonUniformBSplineTest, FilledBasisSumsToOneForAnyOrder) {
    NonUniformProbe<nuVec3> spline;
    FillUneven(spline);
    // Past the stack table, too.
    for (int order : {1, 2, 3, 5, 7, 40}) {
        float b[40];
        for (float t : {0.5f, 3.2f, 6.1f}) {
            const int i = spline.SegmentForTime(t);
            spline.FillBasis(i - 1, order, t, b);
            float sum = 0.0f;
            for (int j = 0; j < order; j++) {
                EXPECT_GE(b[j], -1e-6f) << "order " << order;
                sum += b[j];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-4f) << "order " << order << " time " << t;
        }
    }

    // A constant curve stays constant at an order evaluated on the heap.
    nuCurve_NonUniformBSpline<nuVec3> high;
    for (int i = 0; i < 3; i++) {
        high.InsertPoint(static_cast<float>(i), X(2.0f));
    }
    high.SetOrder(CURVE_MAX_STACK_ORDER + 8);
    EXPECT_TRUE(Vec3Near(high.ValueAt(1.5f), X(2.0f), 1e-3f));
}

//===============================================================================
// nuCurve_NURBS
//===============================================================================

TEST(NURBSTest, PointsCarryWeights) {
    NURBSProbe<nuVec3> curve;
    EXPECT_EQ(curve.InsertPoint(10.0f, X(1.0f)), 0);
    EXPECT_EQ(curve.InsertPoint(30.0f, X(3.0f), 4.0f), 1);
    EXPECT_EQ(curve.InsertPoint(20.0f, X(2.0f), 0.5f), 1);
    // The plain point operations of a NURBS leave the modified flag.
    EXPECT_FALSE(curve.IsModified());
    EXPECT_EQ(curve.PointWeight(0), 1.0f);
    EXPECT_EQ(curve.PointWeight(1), 0.5f);
    EXPECT_EQ(curve.PointWeight(2), 4.0f);

    // Weights extend past the ends like the values.
    EXPECT_EQ(curve.KnotWeight(-1), 1.5f);
    EXPECT_EQ(curve.KnotWeight(3), 7.5f);
    curve.SetBoundary(BOUNDARY_CLOSED);
    EXPECT_EQ(curve.KnotWeight(-1), 4.0f);
    EXPECT_EQ(curve.KnotWeight(4), 0.5f);

    curve.ClearModified();
    curve.RemovePoint(1);
    curve.RemovePoint(7);
    EXPECT_FALSE(curve.IsModified());
    ASSERT_EQ(curve.PointCount(), 2);
    EXPECT_EQ(curve.PointWeight(1), 4.0f);
    EXPECT_EQ(curve.PointValue(1), X(3.0f));

    curve.ClearPoints();
    EXPECT_FALSE(curve.IsModified());
    EXPECT_EQ(curve.PointCount(), 0);
    EXPECT_EQ(curve.InsertPoint(1.0f, X(1.0f)), 0);
    EXPECT_EQ(curve.PointWeight(0), 1.0f);
}

TEST(NURBSTest, UnitWeightsGiveTheNonUniformBSpline) {
    for (curveBoundary_t boundary : {BOUNDARY_FREE, BOUNDARY_CLAMPED, BOUNDARY_CLOSED}) {
        // The values on any times. The derivative tables difference one knot span, so only
        // on even times do they sum to zero as the rational form needs.
        for (bool even : {false, true}) {
            nuCurve_NonUniformBSpline<nuVec3> plain;
            nuCurve_NURBS<nuVec3> rational;
            if (even) {
                FillEven(plain);
                FillEven(rational);
            } else {
                FillUneven(plain);
                FillUneven(rational);
            }
            plain.SetBoundary(boundary);
            rational.SetBoundary(boundary);
            plain.SetClosingTime(even ? 2.0f : 1.0f);
            rational.SetClosingTime(even ? 2.0f : 1.0f);
            for (float t : insideTimes) {
                EXPECT_TRUE(SameCurve(plain, rational, t, 1e-4f, even)) << "boundary " << boundary;
            }
        }
    }
}

TEST(NURBSTest, ScalingEveryWeightChangesNothing) {
    nuCurve_NURBS<nuVec3> once;
    nuCurve_NURBS<nuVec3> twice;
    const float weights[6] = {1.0f, 3.0f, 0.5f, 2.0f, 1.0f, 0.25f};
    for (int i = 0; i < 6; i++) {
        once.InsertPoint(2.0f * static_cast<float>(i), controlPoints[i], weights[i]);
        twice.InsertPoint(2.0f * static_cast<float>(i), controlPoints[i], 2.0f * weights[i]);
    }
    for (float t : sampleTimes) {
        EXPECT_TRUE(SameCurve(once, twice, t, 1e-4f, true));
    }
    // On even times the basis derivatives are exact, which checks the quotient rule.
    // (Past the ends the extended weights near zero and the values grow large.)
    for (float t : insideTimes) {
        EXPECT_TRUE(DerivativesMatchDifferences(once, t, 1e-2f));
    }
}

TEST(NURBSTest, WeightsPullTowardsTheirPoint) {
    // At a point's time the cubic basis is 1/6, 4/6, 1/6 on the point and its two
    // neighbours, so the value is (w0 P0 + 4 w1 P1 + w2 P2) / (w0 + 4 w1 + w2).
    nuCurve_NURBS<nuVec3> curve;
    curve.InsertPoint(0.0f, nuVec3(0.0f, 0.0f, 0.0f), 1.0f);
    curve.InsertPoint(1.0f, nuVec3(6.0f, 0.0f, 0.0f), 2.0f);
    curve.InsertPoint(2.0f, nuVec3(6.0f, 6.0f, 0.0f), 4.0f);
    curve.InsertPoint(3.0f, nuVec3(0.0f, 6.0f, 6.0f), 1.0f);
    // (1·0 + 8·(6, 0) + 4·(6, 6)) / 13 and (2·(6, 0) + 16·(6, 6) + 1·(0, 6, 6)) / 19.
    EXPECT_TRUE(Vec3Near(curve.ValueAt(1.0f), nuVec3(72.0f / 13.0f, 24.0f / 13.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(Vec3Near(curve.ValueAt(2.0f), nuVec3(108.0f / 19.0f, 102.0f / 19.0f, 6.0f / 19.0f), 1e-5f));
}

TEST(NURBSTest, ClosedSquareMakesASmoothLoop) {
    const float r = 3.0f;
    nuCurve_NURBS<nuVec4> loop;
    loop.InsertPoint(0.0f, nuVec4(r, r, 0.0f, 0.0f));
    loop.InsertPoint(100.0f, nuVec4(-r, r, 0.0f, 0.25f));
    loop.InsertPoint(200.0f, nuVec4(-r, -r, 0.0f, 0.5f));
    loop.InsertPoint(300.0f, nuVec4(r, -r, 0.0f, 0.75f));
    loop.SetBoundary(BOUNDARY_CLOSED);
    loop.SetClosingTime(100.0f);

    const nuVec4 start = loop.ValueAt(0.0f);
    EXPECT_TRUE(start.Compare(nuVec4(2.0f * r / 3.0f, 2.0f * r / 3.0f, 0.0f, 1.0f / 6.0f), 1e-6f));
    EXPECT_TRUE(loop.ValueAt(400.0f).Compare(start, 1e-5f));
    EXPECT_FALSE(loop.IsPastEnd(1e6f));
    // Smooth across the join: the same tangent either side of time 0 and 400.
    EXPECT_TRUE(loop.FirstDerivativeAt(399.999f).Compare(loop.FirstDerivativeAt(0.001f), 1e-5f));
    EXPECT_TRUE(loop.FirstDerivativeAt(400.0f).Compare(loop.FirstDerivativeAt(0.0f), 1e-6f));
}

//===============================================================================
// SmoothJoin
//===============================================================================

TEST(SmoothJoinTest, MovesTheStartOfTheNextCurve) {
    nuCurve_NonUniformBSpline<nuVec3> first;
    first.InsertPoint(0.0f, nuVec3(0.0f, 0.0f, 0.0f));
    first.InsertPoint(1.0f, nuVec3(1.0f, 0.0f, 0.0f));
    first.InsertPoint(2.0f, nuVec3(2.0f, 0.0f, 0.0f));
    nuCurve_NURBS<nuVec3> next;
    next.InsertPoint(5.0f, nuVec3(3.0f, 1.0f, 0.0f), 2.0f);
    next.InsertPoint(6.0f, nuVec3(3.0f, 4.0f, 0.0f), 3.0f);
    next.InsertPoint(7.0f, nuVec3(9.0f, 9.0f, 9.0f), 1.0f);
    first.ClearModified();
    next.ClearModified();

    EXPECT_TRUE(first.SmoothJoin(&next));
    // Starts where the first ends, along its last direction, the first leg's length (3) kept.
    EXPECT_EQ(next.PointValue(0), nuVec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(next.PointValue(1), nuVec3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(next.PointValue(2), nuVec3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(next.PointTime(0), 5.0f);
    EXPECT_EQ(next.PointWeight(1), 3.0f);
    EXPECT_FALSE(first.IsModified());
    EXPECT_FALSE(next.IsModified());

    // Already joined: nothing moves.
    EXPECT_FALSE(first.SmoothJoin(&next));
    EXPECT_EQ(next.PointValue(1), nuVec3(5.0f, 0.0f, 0.0f));
}

TEST(SmoothJoinTest, OnlyJoinsNonUniformBSplines) {
    nuCurve_NURBS<nuVec3> first;
    FillUneven(first);
    nuCurve_BSpline<nuVec3> other;
    nuCurve_CatmullRomSpline<nuVec3> catmull;
    FillEven(other);
    FillEven(catmull);
    EXPECT_FALSE(first.SmoothJoin(&other));
    EXPECT_FALSE(first.SmoothJoin(&catmull));
    EXPECT_FALSE(first.SmoothJoin(nullptr));
    EXPECT_EQ(other.PointValue(0), controlPoints[0]);
    EXPECT_EQ(catmull.PointValue(1), controlPoints[1]);

    // Too few points for a direction or a first leg: left alone.
    nuCurve_NonUniformBSpline<nuVec3> lone;
    lone.InsertPoint(0.0f, X(7.0f));
    EXPECT_FALSE(first.SmoothJoin(&lone));
    EXPECT_EQ(lone.PointValue(0), X(7.0f));
    nuCurve_NonUniformBSpline<nuVec3> full;
    FillEven(full);
    EXPECT_FALSE(lone.SmoothJoin(&full));
    EXPECT_EQ(full.PointValue(0), controlPoints[0]);
}

TEST(SmoothJoinTest, WorksOnEveryValueType) {
    nuCurve_NURBS<nuVec4> a;
    a.InsertPoint(0.0f, nuVec4(0.0f, 0.0f, 0.0f, 0.0f));
    a.InsertPoint(1.0f, nuVec4(0.0f, 0.0f, 0.0f, 2.0f));
    nuCurve_NURBS<nuVec4> b;
    b.InsertPoint(0.0f, nuVec4(1.0f, 0.0f, 0.0f, 0.0f));
    b.InsertPoint(1.0f, nuVec4(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_TRUE(a.SmoothJoin(&b));
    EXPECT_EQ(b.PointValue(0), nuVec4(0.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_EQ(b.PointValue(1), nuVec4(0.0f, 0.0f, 0.0f, 2.5f));

    // Angles have no normalisation of their own; a zero last leg gives no direction.
    nuCurve_NonUniformBSpline<nuAngles> c;
    c.InsertPoint(0.0f, nuAngles(0.0f, 90.0f, 0.0f));
    c.InsertPoint(1.0f, nuAngles(0.0f, 90.0f, 0.0f));
    nuCurve_NonUniformBSpline<nuAngles> d;
    d.InsertPoint(0.0f, nuAngles(0.0f, 0.0f, 0.0f));
    d.InsertPoint(1.0f, nuAngles(0.0f, 0.0f, 4.0f));
    EXPECT_TRUE(c.SmoothJoin(&d));
    EXPECT_EQ(d.PointValue(0), nuAngles(0.0f, 90.0f, 0.0f));
    EXPECT_EQ(d.PointValue(1), nuAngles(0.0f, 90.0f, 0.0f));

    // With a direction: a last leg of (3, 4, 0) and a first leg of length 5.
    c.InsertPoint(2.0f, nuAngles(3.0f, 94.0f, 0.0f));
    nuCurve_NonUniformBSpline<nuAngles> e;
    e.InsertPoint(0.0f, nuAngles(0.0f, 0.0f, 0.0f));
    e.InsertPoint(1.0f, nuAngles(0.0f, 0.0f, 5.0f));
    EXPECT_TRUE(c.SmoothJoin(&e));
    EXPECT_EQ(e.PointValue(0), nuAngles(3.0f, 94.0f, 0.0f));
    EXPECT_TRUE(e.PointValue(1).Compare(nuAngles(6.0f, 98.0f, 0.0f), 1e-5f));
}
