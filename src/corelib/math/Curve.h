#pragma once
// Curves of values over time: a list of (time, value) points kept in time order, evaluated
// at any time for the value and its first and second derivatives.
//
//   nuCurve                         step curve; point storage and the segment search
//     nuCurve_Spline                boundary rule and closing time; knots beyond the ends
//       nuCurve_CatmullRomSpline    interpolating cubic through the points
//       nuCurve_BSpline             B-spline of any order, Cox-de Boor recursion
//         nuCurve_UniformCubicBSpline   closed-form cubic basis per segment
//         nuCurve_NonUniformBSpline     all basis values of a segment in one table
//           nuCurve_NURBS               with a weight per point
//
// The value type T needs copying, T + T, T - T, T += T and a float times T in either
// order; SmoothJoin also reads components through operator[] and GetDimension. Angles are
// treated as three independent components, with no wrapping. A zero of T is made as the
// first value minus itself, so T needs no zero constructor; only a curve with no points
// at all, which has no defined value, evaluates to a value-initialized T (zero for the
// engine's vectors and angles).
//
// Evaluation only updates the segment cache and never allocates for orders up to
// CURVE_MAX_STACK_ORDER. One curve is used by one thread at a time. The spline evaluators
// expect strictly increasing point times: equal times make a zero-length segment whose
// results are not finite.

#include <cmath>
#include <memory>

#include "corelib/List.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Vector.h"

// Helpers on curve values as arrays of components, for SmoothJoin.
namespace curveValue {

template <class T>
bool Equal(const T& a, const T& b) {
    for (int i = 0; i < a.GetDimension(); i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

template <class T>
float Length(const T& v) {
    float sum = 0.0f;
    for (int i = 0; i < v.GetDimension(); i++) {
        sum += v[i] * v[i];
    }
    return std::sqrt(sum);
}

// The type's own normalisation where it has one; otherwise the same rule the vectors use:
// a value of zero length stays zero.
template <class T>
T Normalized(const T& v) {
    T result = v;
    if constexpr (requires { result.Normalize(); }) {
        result.Normalize();
    } else {
        float sum = 0.0f;
        for (int i = 0; i < v.GetDimension(); i++) {
            sum += v[i] * v[i];
        }
        if (sum != 0.0f) {
            result = v * (1.0f / std::sqrt(sum));
        }
    }
    return result;
}

} // namespace curveValue

//===============================================================================
// nuCurve
//===============================================================================

template <class T>
class nuCurve {
public:
    nuCurve() : segmentCache(-1), modified(false) {}
    virtual ~nuCurve() {}

    // Inserts the point where its time belongs and returns its index. A time equal to
    // an existing point's goes before the point the search matched.
    virtual int InsertPoint(float time, const T& value);
    // An index outside the points removes nothing.
    virtual void RemovePoint(int index);
    virtual void ClearPoints();

    // Step curve: a point's value holds from just after the previous point's time up to
    // and including its own; the first value before the first point, the last after.
    virtual T ValueAt(float time) const;
    virtual T FirstDerivativeAt(float time) const;
    virtual T SecondDerivativeAt(float time) const;
    virtual bool IsPastEnd(float time) const;
    // Makes `next` continue this curve without a kink; only the non-uniform B-splines
    // know how. Returns whether anything in `next` changed.
    virtual bool SmoothJoin(nuCurve<T>* next);

    int PointCount() const { return pointValues.Num(); }
    // Index in 0..PointCount() - 1; not checked.
    float PointTime(int index) const { return pointTimes[index]; }
    const T& PointValue(int index) const { return pointValues[index]; }
    // Set by the point and boundary changes; never read by the curve itself.
    bool IsModified() const { return modified; }
    void ClearModified() { modified = false; }

protected:
    nuList<float> pointTimes;
    nuList<T> pointValues;
    // The segment found last: a hint that makes playback at rising times cost a constant
    // amount per call. Every cached answer is checked against the times.
    mutable int segmentCache;
    bool modified;

    // The i in 0..n with pointTimes[i - 1] < time <= pointTimes[i], the times outside
    // the list taken as minus and plus infinity.
    int SegmentForTime(float time) const;
    // The first value minus itself.
    T ZeroValue() const { return pointValues[0] - pointValues[0]; }
};

template <class T>
int nuCurve<T>::InsertPoint(float time, const T& value) {
    const int i = SegmentForTime(time);
    pointTimes.Insert(time, i);
    pointValues.Insert(value, i);
    modified = true;
    return i;
}

template <class T>
void nuCurve<T>::RemovePoint(int index) {
    pointValues.RemoveIndex(index);
    pointTimes.RemoveIndex(index);
    modified = true;
}

template <class T>
void nuCurve<T>::ClearPoints() {
    pointValues.Clear();
    pointTimes.Clear();
    segmentCache = -1;
    modified = true;
}

template <class T>
T nuCurve<T>::ValueAt(float time) const {
    const int n = pointValues.Num();
    if (n == 0) {
        return T();
    }
    const int i = SegmentForTime(time);
    return i < n ? pointValues[i] : pointValues[n - 1];
}

template <class T>
T nuCurve<T>::FirstDerivativeAt(float) const {
    return pointValues.Num() == 0 ? T() : ZeroValue();
}

template <class T>
T nuCurve<T>::SecondDerivativeAt(float) const {
    return pointValues.Num() == 0 ? T() : ZeroValue();
}

template <class T>
bool nuCurve<T>::IsPastEnd(float time) const {
    const int n = pointTimes.Num();
    // An empty curve has nothing left to play.
    return n == 0 || time >= pointTimes[n - 1];
}

template <class T>
bool nuCurve<T>::SmoothJoin(nuCurve<T>*) {
    return false;
}

template <class T>
int nuCurve<T>::SegmentForTime(float time) const {
    const int n = pointTimes.Num();
    if (n == 0) {
        segmentCache = 0;
        return 0;
    }

    const int c = segmentCache;
    if (c >= 0 && c <= n) {
        if (c == 0) {
            if (time <= pointTimes[0]) {
                return 0;
            }
        } else if (c == n) {
            if (time > pointTimes[n - 1]) {
                return n;
            }
        } else if (time > pointTimes[c - 1] && time <= pointTimes[c]) {
            return c;
        } else if (time > pointTimes[c] && (c + 1 == n || time <= pointTimes[c + 1])) {
            segmentCache = c + 1;
            return c + 1;
        }
    }

    int len = n;
    int offset = 0;
    int res = 0;
    for (;;) {
        const int mid = len / 2;
        const float probe = pointTimes[offset + mid];
        if (time == probe) {
            return offset + mid;
        }
        if (time > probe) {
            offset += mid;
            len -= mid;
            res = 1;
        } else {
            len -= mid;
            res = 0;
        }
        if (mid == 0) {
            break;
        }
    }
    segmentCache = offset + res;
    return segmentCache;
}

//===============================================================================
// nuCurve_Spline
//===============================================================================

// How a spline behaves outside its points.
enum curveBoundary_t : int {
    BOUNDARY_FREE = 0,    // knots extrapolated linearly, times used as given
    BOUNDARY_CLAMPED = 1, // knots as free, times clamped to the first and last point
    BOUNDARY_CLOSED = 2,  // knots repeat with the period; the curve loops
};
// A closed spline does not wrap the times it is asked for: one period runs from the first
// point's time to the last point's time plus the closing time, and the caller keeps its
// times in there (past it the closing segment's polynomial simply goes on).

template <class T>
class nuCurve_Spline : public nuCurve<T> {
public:
    nuCurve_Spline() : boundary(BOUNDARY_FREE), closingTime(0.0f) {}

    bool IsPastEnd(float time) const override;

    virtual void SetBoundary(curveBoundary_t type) {
        boundary = type;
        this->modified = true;
    }
    virtual curveBoundary_t GetBoundary() const { return boundary; }
    // On a closed spline, the time after the last point at which the first one repeats
    // (counted from time 0: the period is the last point's time plus this).
    virtual void SetClosingTime(float time) {
        closingTime = time;
        this->modified = true;
    }
    // 0 unless the spline is closed.
    virtual float GetClosingTime() const { return boundary == BOUNDARY_CLOSED ? closingTime : 0.0f; }

protected:
    curveBoundary_t boundary;
    float closingTime;

    // Times and values of knot k for any k: the points inside, repeated with the period
    // on a closed spline, extrapolated from the two end points otherwise. The evaluators
    // only go outside the points with at least two of them; a lone point is repeated.
    float KnotTime(int k) const;
    T KnotValue(int k) const;
    // Clamped splines hold their end values outside the points' times.
    float ClampTime(float t) const;

    // k = q * n + r with r in 0..n-1, rounding q towards minus infinity.
    static void SplitKnot(int k, int n, int& q, int& r) {
        q = k / n;
        r = k % n;
        if (r < 0) {
            r += n;
            q--;
        }
    }
};

template <class T>
bool nuCurve_Spline<T>::IsPastEnd(float time) const {
    if (boundary == BOUNDARY_CLOSED) {
        return false;
    }
    return nuCurve<T>::IsPastEnd(time);
}

template <class T>
float nuCurve_Spline<T>::KnotTime(int k) const {
    const nuList<float>& times = this->pointTimes;
    const int n = times.Num();
    if (n == 0) {
        return 0.0f;
    }
    if (k >= 0 && k < n) {
        return times[k];
    }
    if (boundary == BOUNDARY_CLOSED) {
        const float period = times[n - 1] + closingTime;
        int q, r;
        SplitKnot(k, n, q, r);
        return times[r] + static_cast<float>(q) * period;
    }
    if (n == 1) {
        return times[0];
    }
    if (k < 0) {
        return times[0] + static_cast<float>(k) * (times[1] - times[0]);
    }
    return times[n - 1] + static_cast<float>(k - (n - 1)) * (times[n - 1] - times[n - 2]);
}

template <class T>
T nuCurve_Spline<T>::KnotValue(int k) const {
    const nuList<T>& values = this->pointValues;
    const int n = values.Num();
    if (n == 0) {
        return T();
    }
    if (k >= 0 && k < n) {
        return values[k];
    }
    if (boundary == BOUNDARY_CLOSED) {
        int q, r;
        SplitKnot(k, n, q, r);
        return values[r];
    }
    if (n == 1) {
        return values[0];
    }
    if (k < 0) {
        return values[0] + static_cast<float>(k) * (values[1] - values[0]);
    }
    return values[n - 1] + static_cast<float>(k - (n - 1)) * (values[n - 1] - values[n - 2]);
}

template <class T>
float nuCurve_Spline<T>::ClampTime(float t) const {
    const nuList<float>& times = this->pointTimes;
    if (boundary != BOUNDARY_CLAMPED || times.Num() == 0) {
        return t;
    }
    if (t < times[0]) {
        return times[0];
    }
    if (t >= times[times.Num() - 1]) {
        return times[times.Num() - 1];
    }
    return t;
}

//===============================================================================
// nuCurve_CatmullRomSpline
//===============================================================================

// Passes through every point at its time, with the tangent of its two neighbours.
template <class T>
class nuCurve_CatmullRomSpline : public nuCurve_Spline<T> {
public:
    T ValueAt(float time) const override { return Evaluate(time, 0); }
    T FirstDerivativeAt(float time) const override { return Evaluate(time, 1); }
    T SecondDerivativeAt(float time) const override { return Evaluate(time, 2); }

private:
    T Evaluate(float time, int derivative) const;
};

template <class T>
T nuCurve_CatmullRomSpline<T>::Evaluate(float time, int derivative) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return derivative == 0 ? this->pointValues[0] : this->ZeroValue();
    }

    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    const float t0 = this->KnotTime(i - 1);
    const float d = this->KnotTime(i) - t0;
    const float s = (t - t0) / d;

    float b[4];
    float scale = 1.0f;
    if (derivative == 0) {
        b[0] = ((2.0f - s) * s - 1.0f) * s * 0.5f;
        b[1] = ((3.0f * s - 5.0f) * s * s + 2.0f) * 0.5f;
        b[2] = ((4.0f - 3.0f * s) * s + 1.0f) * s * 0.5f;
        b[3] = (s - 1.0f) * s * s * 0.5f;
    } else if (derivative == 1) {
        b[0] = (2.0f - 1.5f * s) * s - 0.5f;
        b[1] = (4.5f * s - 5.0f) * s;
        b[2] = (4.0f - 4.5f * s) * s + 0.5f;
        b[3] = 1.5f * s * s - s;
        scale = 1.0f / d;
    } else {
        b[0] = 2.0f - 3.0f * s;
        b[1] = 9.0f * s - 5.0f;
        b[2] = 4.0f - 9.0f * s;
        b[3] = 3.0f * s - 1.0f;
        scale = 1.0f / (d * d);
    }

    T v = this->ZeroValue();
    for (int j = 0; j < 4; j++) {
        v += b[j] * this->KnotValue(i - 2 + j);
    }
    return derivative == 0 ? v : v * scale;
}

//===============================================================================
// nuCurve_BSpline
//===============================================================================

// Approximates its points as the control points of a B-spline whose knots are the
// points' times. The order is the number of points shaping each segment (degree + 1).
// The basis is plain recursion, 2^(order - 1) terms per value: keep the order small. It
// is zero outside the knot span it is asked for, so before the first and after the last
// point a free spline falls away; clamp the boundary to hold the ends there.
template <class T>
class nuCurve_BSpline : public nuCurve_Spline<T> {
public:
    nuCurve_BSpline() : order(4) {}

    // Any order is stored; one below 1 makes every result zero.
    virtual int GetOrder() const { return order; }
    virtual void SetOrder(int newOrder) { order = newOrder; }

    T ValueAt(float time) const override { return Evaluate(time, 0); }
    T FirstDerivativeAt(float time) const override { return Evaluate(time, 1); }
    T SecondDerivativeAt(float time) const override { return Evaluate(time, 2); }

protected:
    int order;

    // Cox-de Boor: the basis function of the given order starting at knot `index`,
    // non-zero on (KnotTime(index), KnotTime(index + order)].
    float EvalBasis(int index, int order, float t) const;
    // Both derivatives difference the lower order over one knot span, which is the exact
    // derivative on evenly spaced times.
    float EvalBasisD1(int index, int order, float t) const;
    float EvalBasisD2(int index, int order, float t) const;

private:
    T Evaluate(float time, int derivative) const;
};

template <class T>
T nuCurve_BSpline<T>::Evaluate(float time, int derivative) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return derivative == 0 ? this->pointValues[0] : this->ZeroValue();
    }

    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    T v = this->ZeroValue();
    for (int j = 0; j < order; j++) {
        const int k = i + j - order / 2;
        float b;
        if (derivative == 0) {
            b = EvalBasis(k - 2, order, t);
        } else if (derivative == 1) {
            b = EvalBasisD1(k - 2, order, t);
        } else {
            b = EvalBasisD2(k - 2, order, t);
        }
        v += b * this->KnotValue(k);
    }
    return v;
}

template <class T>
float nuCurve_BSpline<T>::EvalBasis(int index, int m, float t) const {
    if (m <= 1) {
        return (this->KnotTime(index) < t && t <= this->KnotTime(index + 1)) ? 1.0f : 0.0f;
    }
    float sum = 0.0f;
    const float d1 = this->KnotTime(index + m - 1) - this->KnotTime(index);
    if (d1 != 0.0f) {
        sum += EvalBasis(index, m - 1, t) * (t - this->KnotTime(index)) / d1;
    }
    const float d2 = this->KnotTime(index + m) - this->KnotTime(index + 1);
    if (d2 != 0.0f) {
        sum += EvalBasis(index + 1, m - 1, t) * (this->KnotTime(index + m) - t) / d2;
    }
    return sum;
}

template <class T>
float nuCurve_BSpline<T>::EvalBasisD1(int index, int m, float t) const {
    return (EvalBasis(index, m - 1, t) - EvalBasis(index + 1, m - 1, t)) * static_cast<float>(m - 1) /
           (this->KnotTime(index + m - 3) - this->KnotTime(index - 2));
}

template <class T>
float nuCurve_BSpline<T>::EvalBasisD2(int index, int m, float t) const {
    return (EvalBasisD1(index, m - 1, t) - EvalBasisD1(index + 1, m - 1, t)) * static_cast<float>(m - 1) /
           (this->KnotTime(index + m - 3) - this->KnotTime(index - 2));
}

//===============================================================================
// nuCurve_UniformCubicBSpline
//===============================================================================

// The cubic B-spline with its basis in closed form per segment; it always uses four
// terms, whatever the order says.
template <class T>
class nuCurve_UniformCubicBSpline : public nuCurve_BSpline<T> {
public:
    nuCurve_UniformCubicBSpline() { this->order = 4; }

    T ValueAt(float time) const override { return Evaluate(time, 0); }
    T FirstDerivativeAt(float time) const override { return Evaluate(time, 1); }
    T SecondDerivativeAt(float time) const override { return Evaluate(time, 2); }

private:
    T Evaluate(float time, int derivative) const;
};

template <class T>
T nuCurve_UniformCubicBSpline<T>::Evaluate(float time, int derivative) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return derivative == 0 ? this->pointValues[0] : this->ZeroValue();
    }

    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    const float t0 = this->KnotTime(i - 1);
    const float d = this->KnotTime(i) - t0;
    const float s = (t - t0) / d;

    constexpr float SIXTH = 0.16666667f;
    float b[4];
    float scale = 1.0f;
    if (derivative == 0) {
        b[0] = (((3.0f - s) * s - 3.0f) * s + 1.0f) * SIXTH;
        b[1] = ((3.0f * s - 6.0f) * s * s + 4.0f) * SIXTH;
        b[2] = (((3.0f - 3.0f * s) * s + 3.0f) * s + 1.0f) * SIXTH;
        b[3] = s * s * s * SIXTH;
    } else if (derivative == 1) {
        b[0] = s - 0.5f * s * s - 0.5f;
        b[1] = 1.5f * s * s - 2.0f * s;
        b[2] = s - 1.5f * s * s + 0.5f;
        b[3] = 0.5f * s * s;
        scale = 1.0f / d;
    } else {
        b[0] = 1.0f - s;
        b[1] = 3.0f * s - 2.0f;
        b[2] = 1.0f - 3.0f * s;
        b[3] = s;
        scale = 1.0f / (d * d);
    }

    T v = this->ZeroValue();
    for (int j = 0; j < 4; j++) {
        v += b[j] * this->KnotValue(i - 2 + j);
    }
    return derivative == 0 ? v : v * scale;
}

//===============================================================================
// nuCurve_NonUniformBSpline
//===============================================================================

// Orders up to this many keep their basis tables on the stack; larger ones take them
// from the heap.
inline constexpr int CURVE_MAX_STACK_ORDER = 32;

// A basis table of `count` floats for one evaluation.
class nuCurveBasisTable {
public:
    explicit nuCurveBasisTable(int count)
        : heap(count > CURVE_MAX_STACK_ORDER ? new float[static_cast<size_t>(count)] : nullptr) {}
    float* Ptr() { return heap ? heap.get() : local; }

private:
    alignas(16) float local[CURVE_MAX_STACK_ORDER];
    std::unique_ptr<float[]> heap;
};

// The B-spline of nuCurve_BSpline with all basis values of a segment filled in one
// triangular pass. For orders 3 and 4 its values equal nuCurve_BSpline's.
template <class T>
class nuCurve_NonUniformBSpline : public nuCurve_BSpline<T> {
public:
    T ValueAt(float time) const override;
    T FirstDerivativeAt(float time) const override;
    T SecondDerivativeAt(float time) const override;

    // When `next` is a non-uniform B-spline (or NURBS) of the same value type with at
    // least two points, and this curve has two: moves next's first point onto this
    // curve's last and its second along this curve's last direction, keeping the length
    // of next's first leg. Times, weights and the modified flags stay. Returns whether
    // next's points changed; false, with nothing done, for any other curve.
    bool SmoothJoin(nuCurve<T>* next) override;

protected:
    // b[0..order-1]: the basis values (or their derivatives) at t of the segment that
    // ends at knot index + 1; b[j] is the basis function starting at knot
    // index + j - order + 1. The derivatives difference one knot span, like EvalBasisD1.
    void FillBasis(int index, int order, float t, float* b) const;
    void FillBasisD1(int index, int order, float t, float* b) const;
    void FillBasisD2(int index, int order, float t, float* b) const;

private:
    T Evaluate(float time, int derivative) const;
    // The shared differencing step of the derivative tables.
    void Difference(int index, int order, float* b) const;
};

template <class T>
void nuCurve_NonUniformBSpline<T>::FillBasis(int index, int m, float t, float* b) const {
    if (m < 1) {
        return;
    }
    b[m - 1] = 1.0f;
    for (int r = 2; r <= m; r++) {
        b[m - r] = 0.0f;
        for (int s = m - r + 1; s < m; s++) {
            const int q = index + s - m + 1;
            const float tq = this->KnotTime(q);
            const float omega = (t - tq) / (this->KnotTime(q + r - 1) - tq);
            b[s - 1] += (1.0f - omega) * b[s];
            b[s] *= omega;
        }
    }
}

template <class T>
void nuCurve_NonUniformBSpline<T>::Difference(int index, int m, float* b) const {
    for (int j = 0; j < m; j++) {
        const float next = j + 1 < m ? b[j + 1] : 0.0f;
        b[j] = (b[j] - next) * static_cast<float>(m - 1) /
               (this->KnotTime(index + j + m - 3) - this->KnotTime(index + j - 2));
    }
}

template <class T>
void nuCurve_NonUniformBSpline<T>::FillBasisD1(int index, int m, float t, float* b) const {
    if (m < 1) {
        return;
    }
    FillBasis(index, m - 1, t, b + 1);
    b[0] = 0.0f;
    Difference(index, m, b);
}

template <class T>
void nuCurve_NonUniformBSpline<T>::FillBasisD2(int index, int m, float t, float* b) const {
    if (m < 1) {
        return;
    }
    FillBasisD1(index, m - 1, t, b + 1);
    b[0] = 0.0f;
    Difference(index, m, b);
}

template <class T>
T nuCurve_NonUniformBSpline<T>::ValueAt(float time) const {
    return Evaluate(time, 0);
}

template <class T>
T nuCurve_NonUniformBSpline<T>::FirstDerivativeAt(float time) const {
    return Evaluate(time, 1);
}

template <class T>
T nuCurve_NonUniformBSpline<T>::SecondDerivativeAt(float time) const {
    return Evaluate(time, 2);
}

template <class T>
T nuCurve_NonUniformBSpline<T>::Evaluate(float time, int derivative) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return derivative == 0 ? this->pointValues[0] : this->ZeroValue();
    }

    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    T v = this->ZeroValue();
    const int m = this->order;
    if (m < 1) {
        return v;
    }
    nuCurveBasisTable table(m);
    float* b = table.Ptr();
    if (derivative == 0) {
        FillBasis(i - 1, m, t, b);
    } else if (derivative == 1) {
        FillBasisD1(i - 1, m, t, b);
    } else {
        FillBasisD2(i - 1, m, t, b);
    }
    for (int j = 0; j < m; j++) {
        v += b[j] * this->KnotValue(i + j - m / 2);
    }
    return v;
}

template <class T>
bool nuCurve_NonUniformBSpline<T>::SmoothJoin(nuCurve<T>* next) {
    auto* other = dynamic_cast<nuCurve_NonUniformBSpline<T>*>(next);
    if (other == nullptr) {
        return false;
    }
    nuList<T>& nextValues = other->pointValues;
    const nuList<T>& values = this->pointValues;
    // Both ends need a direction and a first leg.
    if (values.Num() < 2 || nextValues.Num() < 2) {
        return false;
    }

    const float length = curveValue::Length(nextValues[0] - nextValues[1]);
    // Copies first: next may be this very curve.
    const T last = values[values.Num() - 1];
    const T dir = curveValue::Normalized(last - values[values.Num() - 2]);

    bool changed = !curveValue::Equal(nextValues[0], last);
    nextValues[0] = last;
    const T second = nextValues[0] + dir * length;
    changed = changed || !curveValue::Equal(second, nextValues[1]);
    nextValues[1] = second;
    return changed;
}

//===============================================================================
// nuCurve_NURBS
//===============================================================================

// The rational B-spline: each point pulls with its weight. Weights are extended past the
// ends like the values. A weight sum of zero makes the results not finite.
template <class T>
class nuCurve_NURBS : public nuCurve_NonUniformBSpline<T> {
public:
    // Weight 1.
    int InsertPoint(float time, const T& value) override { return InsertPoint(time, value, 1.0f); }
    void RemovePoint(int index) override;
    void ClearPoints() override;

    T ValueAt(float time) const override;
    T FirstDerivativeAt(float time) const override;
    T SecondDerivativeAt(float time) const override;

    // Unlike the plain curves' point operations, these three leave the modified flag.
    virtual int InsertPoint(float time, const T& value, float weight);

    float PointWeight(int index) const { return pointWeights[index]; }

protected:
    nuList<float> pointWeights;

    float KnotWeight(int k) const;

private:
    // The weighted sums of one evaluation: values times weights, and weights.
    struct sums_t {
        T value;
        float weight;
    };
    sums_t Sum(int index, int first, const float* b) const;
};

template <class T>
int nuCurve_NURBS<T>::InsertPoint(float time, const T& value, float weight) {
    const int i = this->SegmentForTime(time);
    this->pointTimes.Insert(time, i);
    this->pointValues.Insert(value, i);
    pointWeights.Insert(weight, i);
    return i;
}

template <class T>
void nuCurve_NURBS<T>::RemovePoint(int index) {
    this->pointValues.RemoveIndex(index);
    this->pointTimes.RemoveIndex(index);
    pointWeights.RemoveIndex(index);
}

template <class T>
void nuCurve_NURBS<T>::ClearPoints() {
    this->pointValues.Clear();
    this->pointTimes.Clear();
    pointWeights.Clear();
    this->segmentCache = -1;
}

template <class T>
float nuCurve_NURBS<T>::KnotWeight(int k) const {
    const int n = pointWeights.Num();
    if (n == 0) {
        return 1.0f;
    }
    if (k >= 0 && k < n) {
        return pointWeights[k];
    }
    if (this->boundary == BOUNDARY_CLOSED) {
        int q, r;
        this->SplitKnot(k, n, q, r);
        return pointWeights[r];
    }
    if (n == 1) {
        return pointWeights[0];
    }
    if (k < 0) {
        return pointWeights[0] + static_cast<float>(k) * (pointWeights[1] - pointWeights[0]);
    }
    return pointWeights[n - 1] +
           static_cast<float>(k - (n - 1)) * (pointWeights[n - 1] - pointWeights[n - 2]);
}

template <class T>
typename nuCurve_NURBS<T>::sums_t nuCurve_NURBS<T>::Sum(int i, int m, const float* b) const {
    sums_t sums{this->ZeroValue(), 0.0f};
    for (int j = 0; j < m; j++) {
        const int k = i + j - m / 2;
        const float bw = b[j] * KnotWeight(k);
        sums.weight += bw;
        sums.value += bw * this->KnotValue(k);
    }
    return sums;
}

template <class T>
T nuCurve_NURBS<T>::ValueAt(float time) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return this->pointValues[0];
    }
    const int m = this->order;
    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    if (m < 1) {
        return this->ZeroValue();
    }
    nuCurveBasisTable table(m);
    float* b = table.Ptr();
    this->FillBasis(i - 1, m, t, b);
    const sums_t s = Sum(i, m, b);
    return s.value * (1.0f / s.weight);
}

template <class T>
T nuCurve_NURBS<T>::FirstDerivativeAt(float time) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return this->ZeroValue();
    }
    const int m = this->order;
    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    if (m < 1) {
        return this->ZeroValue();
    }
    nuCurveBasisTable table0(m);
    nuCurveBasisTable table1(m);
    this->FillBasis(i - 1, m, t, table0.Ptr());
    this->FillBasisD1(i - 1, m, t, table1.Ptr());
    const sums_t s0 = Sum(i, m, table0.Ptr());
    const sums_t s1 = Sum(i, m, table1.Ptr());
    // The quotient rule on value / weight.
    return (s1.value * s0.weight - s0.value * s1.weight) * (1.0f / (s0.weight * s0.weight));
}

template <class T>
T nuCurve_NURBS<T>::SecondDerivativeAt(float time) const {
    const int n = this->pointValues.Num();
    if (n == 0) {
        return T();
    }
    if (n == 1) {
        return this->ZeroValue();
    }
    const int m = this->order;
    const float t = this->ClampTime(time);
    const int i = this->SegmentForTime(t);
    if (m < 1) {
        return this->ZeroValue();
    }
    nuCurveBasisTable table0(m);
    nuCurveBasisTable table1(m);
    nuCurveBasisTable table2(m);
    this->FillBasis(i - 1, m, t, table0.Ptr());
    this->FillBasisD1(i - 1, m, t, table1.Ptr());
    this->FillBasisD2(i - 1, m, t, table2.Ptr());
    const sums_t s0 = Sum(i, m, table0.Ptr());
    const sums_t s1 = Sum(i, m, table1.Ptr());
    const sums_t s2 = Sum(i, m, table2.Ptr());
    const float wb = s0.weight;
    const float wd1 = s1.weight;
    const float wd2 = s2.weight;
    const T first = s1.value * wb - s0.value * wd1;
    const T second = s2.value * wb - s0.value * wd2;
    return (second * (wb * wb) - first * (2.0f * wb * wd1)) * (1.0f / (wb * wb * wb * wb));
}

// Compiled once in Curve.cpp for the engine's three value types.
#define NU_CURVE_EXTERN_TEMPLATES(T)                                                                         \
    extern template class nuCurve<T>;                                                                        \
    extern template class nuCurve_Spline<T>;                                                                 \
    extern template class nuCurve_CatmullRomSpline<T>;                                                       \
    extern template class nuCurve_BSpline<T>;                                                                \
    extern template class nuCurve_UniformCubicBSpline<T>;                                                    \
    extern template class nuCurve_NonUniformBSpline<T>;                                                      \
    extern template class nuCurve_NURBS<T>;
NU_CURVE_EXTERN_TEMPLATES(nuVec3)
NU_CURVE_EXTERN_TEMPLATES(nuAngles)
NU_CURVE_EXTERN_TEMPLATES(nuVec4)
#undef NU_CURVE_EXTERN_TEMPLATES
