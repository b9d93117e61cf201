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

// Compiled once in Curve.cpp for the engine's three value types.
#define NU_CURVE_EXTERN_TEMPLATES(T)                                                                         \
    extern template class nuCurve<T>;                                                                        \
    extern template class nuCurve_Spline<T>;                                                                 \
    extern template class nuCurve_CatmullRomSpline<T>;
NU_CURVE_EXTERN_TEMPLATES(nuVec3)
NU_CURVE_EXTERN_TEMPLATES(nuAngles)
NU_CURVE_EXTERN_TEMPLATES(nuVec4)
#undef NU_CURVE_EXTERN_TEMPLATES
