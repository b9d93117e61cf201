#pragma once
// nuPlueckerLine: an infinite line as six Plücker coordinates. For a line through P with
// direction D and moment M = P × D they are (M.z, −M.y, −D.x, M.x, −D.z, D.y), so the
// direction reads back as (−p2, p5, −p4). Any non-zero multiple describes the same line,
// and lines through the origin need no special case.

#include <cmath>

#include "corelib/math/Vector.h"

class nuPlane;

class nuPlueckerLine {
public:
    float p[6];

    nuPlueckerLine() = default;
    constexpr nuPlueckerLine(float p0, float p1, float p2, float p3, float p4, float p5)
        : p{p0, p1, p2, p3, p4, p5} {}

    float operator[](int index) const { return p[index]; }
    float& operator[](int index) { return p[index]; }

    // Exact comparison in order; a NaN compares as different.
    bool Compare(const nuPlueckerLine& a) const {
        for (int i = 0; i < 6; i++) {
            if (p[i] != a.p[i]) {
                return false;
            }
        }
        return true;
    }
    bool Compare(const nuPlueckerLine& a, float epsilon) const {
        for (int i = 0; i < 6; i++) {
            if (!(std::fabs(p[i] - a.p[i]) <= epsilon)) {
                return false;
            }
        }
        return true;
    }
    bool operator==(const nuPlueckerLine& a) const { return Compare(a); }
    bool operator!=(const nuPlueckerLine& a) const { return !Compare(a); }

    void Zero() {
        for (float& v : p) {
            v = 0.0f;
        }
    }

    // The line through start along dir, and the line through two points.
    void FromRay(const nuVec3& start, const nuVec3& dir);
    void FromLine(const nuVec3& start, const nuVec3& end) { FromRay(start, end - start); }
    // The line in which two planes meet, its direction the second normal × the first.
    // False when the normals are parallel (the coordinates are written all the same).
    bool FromPlanes(const nuPlane& plane1, const nuPlane& plane2);

    // (−p2, p5, −p4).
    nuVec3 Direction() const { return nuVec3(-p[2], p[5], -p[4]); }
    // start: the point of the line nearest the origin; end = start + the direction. False,
    // with both untouched, for a zero direction.
    bool ToLine(nuVec3& start, nuVec3& end) const;
    // The squared distance between the two lines; −1 when either is degenerate.
    float DistanceSqr(const nuPlueckerLine& other) const;

    int GetDimension() const { return 6; }
    const float* ToFloatPtr() const { return p; }
    float* ToFloatPtr() { return p; }
    // The six values through nuStr::FloatArrayToString: valid until four more such texts.
    const char* ToString(int precision = 2) const;
};
