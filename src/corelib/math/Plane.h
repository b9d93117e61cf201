#pragma once
// nuPlane: a·x + b·y + c·z + d = 0, with (a, b, c) the normal and d the negated distance of
// the plane from the origin along it. The signed distance of a point p is n · p + d, so a
// plane through q with normal n has d = −(n · q).

#include <cmath>

#include "corelib/math/Vector.h"

// Side codes against a plane or a line.
constexpr int SIDE_FRONT = 0;
constexpr int SIDE_BACK = 1;
constexpr int SIDE_ON = 2;
constexpr int SIDE_CROSS = 3;

// nuPlane::Type: which components of the normal are exactly 0.
constexpr int PLANETYPE_X = 0;     // only a, positive
constexpr int PLANETYPE_Y = 1;     // only b, positive
constexpr int PLANETYPE_Z = 2;     // only c, positive
constexpr int PLANETYPE_NEGX = 3;  // only a, negative
constexpr int PLANETYPE_NEGY = 4;  // only b, negative
constexpr int PLANETYPE_NEGZ = 5;  // only c, not positive (a zero normal too)
constexpr int PLANETYPE_ZEROX = 6; // a = 0, b and c not
constexpr int PLANETYPE_ZEROY = 7; // b = 0, a and c not
constexpr int PLANETYPE_ZEROZ = 8; // c = 0, a and b not
constexpr int PLANETYPE_NONAXIAL = 9;

class nuPlane {
public:
    float a, b, c, d;

    nuPlane() = default;
    constexpr nuPlane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
    constexpr nuPlane(const nuVec3& normal, float dist) : a(normal.x), b(normal.y), c(normal.z), d(-dist) {}

    float operator[](int index) const { return (&a)[index]; }
    float& operator[](int index) { return (&a)[index]; }

    // The same plane facing the other way.
    nuPlane operator-() const { return nuPlane(-a, -b, -c, -d); }

    bool Compare(const nuPlane& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool Compare(const nuPlane& p, float epsilon) const {
        return std::fabs(a - p.a) <= epsilon && std::fabs(b - p.b) <= epsilon &&
               std::fabs(c - p.c) <= epsilon && std::fabs(d - p.d) <= epsilon;
    }
    bool operator==(const nuPlane& p) const { return Compare(p); }
    bool operator!=(const nuPlane& p) const { return !Compare(p); }

    void Zero() { a = b = c = d = 0.0f; }

    const nuVec3& Normal() const { return *reinterpret_cast<const nuVec3*>(&a); }
    nuVec3& Normal() { return *reinterpret_cast<nuVec3*>(&a); }
    void SetNormal(const nuVec3& normal) {
        a = normal.x;
        b = normal.y;
        c = normal.z;
    }

    // The distance of the plane from the origin along its normal, −d.
    float Dist() const { return -d; }
    void SetDist(float dist) { d = -dist; }
    // Moves the plane through `point`, keeping the normal.
    void FitThroughPoint(const nuVec3& point) { d = -(Normal() * point); }

    // Signed distance of a point: positive in front.
    float Distance(const nuVec3& point) const { return a * point.x + b * point.y + c * point.z + d; }
    // SIDE_FRONT beyond epsilon, SIDE_BACK below −epsilon, SIDE_ON between.
    int Side(const nuVec3& point, float epsilon) const {
        const float distance = Distance(point);
        if (distance > epsilon) {
            return SIDE_FRONT;
        }
        if (distance < -epsilon) {
            return SIDE_BACK;
        }
        return SIDE_ON;
    }

    // Scales the normal to unit length (a zero normal stays zero) and, with
    // fixDegenerate, snaps it onto an axis (nuVec3::FixDegenerateNormal). Returns the old
    // length; d is left alone.
    float Normalize(bool fixDegenerate = true);

    // Fits the plane through points: one point gives the horizontal plane through it; two
    // give the plane that holds the segment and the horizontal perpendicular to it; more
    // give the least-squares fit of z as a linear function of x and y. False, with the
    // plane unchanged, when the fit is singular (no points, or all of them on one
    // vertical plane).
    bool FromPoints(const nuVec3* points, int numPoints);
    // The line common to this plane and another: start is its point in the plane of the
    // two normals, dir = this normal × the other's (not unit length). False, with start
    // and dir untouched, when the planes are parallel.
    bool PlaneIntersection(const nuPlane& plane, nuVec3& start, nuVec3& dir) const;
    // PLANETYPE_X ... PLANETYPE_NONAXIAL.
    int Type() const;

    int GetDimension() const { return 4; }
    const nuVec4& ToVec4() const { return *reinterpret_cast<const nuVec4*>(&a); }
    nuVec4& ToVec4() { return *reinterpret_cast<nuVec4*>(&a); }
    const float* ToFloatPtr() const { return &a; }
    float* ToFloatPtr() { return &a; }
    // "a b c d" through nuStr::FloatArrayToString: valid until four more such texts are made.
    const char* ToString(int precision = 2) const;
};
