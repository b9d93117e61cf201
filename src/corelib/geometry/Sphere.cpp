// Bounding spheres: fitting to points and the plane, segment and ray tests.

#include "corelib/geometry/Sphere.h"

#include <cmath>

#include "corelib/simd/SIMD.h"

void nuSphere::FromPoints(const nuVec3* points, int count) {
    nuVec3 mins;
    nuVec3 maxs;
    currentSIMD->MinMax(mins, maxs, points, count);
    if (count <= 0) {
        center.Zero();
        radius = 0.0f;
        return;
    }
    center = (mins + maxs) * 0.5f;

    float radiusSqr = 0.0f;
    for (int i = 0; i < count; i++) {
        const float d = (points[i] - center).LengthSqr();
        if (d > radiusSqr) {
            radiusSqr = d;
        }
    }
    radius = std::sqrt(radiusSqr);
}

void nuSphere::AxisProjection(const nuVec3& dir, float& min, float& max) const {
    const float d = dir * center;
    min = d - radius;
    max = d + radius;
}

bool nuSphere::ContainsPoint(const nuVec3& p) const {
    return (p - center).LengthSqr() <= radius * radius;
}

bool nuSphere::LineIntersection(const nuVec3& start, const nuVec3& end) const {
    const nuVec3 s = start - center;
    const nuVec3 e = end - center;
    const nuVec3 r = e - s;
    const float a = -s * r;
    const float radiusSqr = radius * radius;
    if (a <= 0.0f) {
        return radiusSqr > s.LengthSqr();
    }
    const float lengthSqr = r * r;
    if (a >= lengthSqr) {
        return radiusSqr > e.LengthSqr();
    }
    const nuVec3 nearest = s + r * (a / lengthSqr);
    return radiusSqr > nearest.LengthSqr();
}

bool nuSphere::RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const {
    const nuVec3 p = start - center;
    const float a = dir * dir;
    // Without a direction there is no line, and the roots below would be 0 / 0.
    if (a == 0.0f) {
        return false;
    }
    const float b = dir * p;
    const float c = p * p - radius * radius;
    const float d = b * b - c * a;
    if (d < 0.0f) {
        return false;
    }
    const float sqrtd = std::sqrt(d);
    scale1 = (sqrtd - b) / a;
    scale2 = (-b - sqrtd) / a;
    return true;
}

float nuSphere::PlaneDistance(const nuPlane& plane) const {
    const float d = plane.Distance(center);
    if (d > radius) {
        return d - radius;
    }
    if (d < -radius) {
        return d + radius;
    }
    return 0.0f;
}

int nuSphere::PlaneSide(const nuPlane& plane, float epsilon) const {
    const float d = plane.Distance(center);
    if (d > radius + epsilon) {
        return SIDE_FRONT;
    }
    if (d < -radius - epsilon) {
        return SIDE_BACK;
    }
    return SIDE_CROSS;
}
