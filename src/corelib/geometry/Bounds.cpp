// Axis-aligned bounds: growing, sweeping by translations and rotations, and the plane,
// segment and ray tests.

#include "corelib/geometry/Bounds.h"

#include <cmath>

#include "corelib/math/Rotation.h"
#include "corelib/simd/SIMD.h"

namespace {

// The bounds of the arc a point sweeps in a turn of less than half a circle: the ends of
// the arc, widened on every axis where the arc passes an extreme of that coordinate.
nuBounds PointRotationBounds(const nuVec3& point, const nuRotation& rotation) {
    const nuVec3& origin = rotation.GetOrigin();
    const nuVec3 end = (point - origin) * rotation.ToMat3() + origin;

    const nuVec3& a = rotation.GetVec();
    const nuVec3 center = origin + a * (a * (point - origin));
    const float radiusSqr = (point - center).LengthSqr();

    // The directions of motion at the two ends, up to sign.
    const nuVec3 v1 = (point - center).Cross(a);
    const nuVec3 v2 = (end - center).Cross(a);

    nuBounds bounds;
    for (int i = 0; i < 3; i++) {
        if ((v1[i] > 0.0f && v2[i] < 0.0f) || (v1[i] < 0.0f && v2[i] > 0.0f)) {
            // The motion along this axis turns round on the way: the arc reaches the
            // circle's extreme, on the side of the arc's middle.
            const float reach = a[i] * a[i] < 1.0f ? std::sqrt(radiusSqr * (1.0f - a[i] * a[i])) : 0.0f;
            if (0.5f * (point[i] + end[i]) - center[i] > 0.0f) {
                bounds[0][i] = point[i] < end[i] ? point[i] : end[i];
                bounds[1][i] = center[i] + reach;
            } else {
                bounds[0][i] = center[i] - reach;
                bounds[1][i] = point[i] > end[i] ? point[i] : end[i];
            }
        } else if (point[i] > end[i]) {
            bounds[0][i] = end[i];
            bounds[1][i] = point[i];
        } else {
            bounds[0][i] = point[i];
            bounds[1][i] = end[i];
        }
    }
    return bounds;
}

} // namespace

float nuBounds::GetVolume() const {
    if (b[1].x <= b[0].x || b[1].y <= b[0].y || b[1].z <= b[0].z) {
        return 0.0f;
    }
    return (b[1].x - b[0].x) * (b[1].y - b[0].y) * (b[1].z - b[0].z);
}

float nuBounds::GetRadius() const {
    float total = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float b0 = std::fabs(b[0][i]);
        const float b1 = std::fabs(b[1][i]);
        const float m = b0 > b1 ? b0 : b1;
        total += m * m;
    }
    return std::sqrt(total);
}

float nuBounds::GetRadius(const nuVec3& center) const {
    float total = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float b0 = std::fabs(center[i] - b[0][i]);
        const float b1 = std::fabs(b[1][i] - center[i]);
        const float m = b0 > b1 ? b0 : b1;
        total += m * m;
    }
    return std::sqrt(total);
}

bool nuBounds::AddPoint(const nuVec3& v) {
    bool expanded = false;
    for (int i = 0; i < 3; i++) {
        if (v[i] < b[0][i]) {
            b[0][i] = v[i];
            expanded = true;
        }
        if (v[i] > b[1][i]) {
            b[1][i] = v[i];
            expanded = true;
        }
    }
    return expanded;
}

bool nuBounds::AddBounds(const nuBounds& a) {
    bool expanded = false;
    for (int i = 0; i < 3; i++) {
        if (a.b[0][i] < b[0][i]) {
            b[0][i] = a.b[0][i];
            expanded = true;
        }
        if (a.b[1][i] > b[1][i]) {
            b[1][i] = a.b[1][i];
            expanded = true;
        }
    }
    return expanded;
}

bool nuBounds::ContainsPoint(const nuVec3& p) const {
    return p.x >= b[0].x && p.y >= b[0].y && p.z >= b[0].z && p.x <= b[1].x && p.y <= b[1].y && p.z <= b[1].z;
}

bool nuBounds::IntersectsBounds(const nuBounds& a) const {
    return a.b[1].x >= b[0].x && a.b[1].y >= b[0].y && a.b[1].z >= b[0].z && a.b[0].x <= b[1].x &&
           a.b[0].y <= b[1].y && a.b[0].z <= b[1].z;
}

void nuBounds::AxisProjection(const nuVec3& dir, float& min, float& max) const {
    const nuVec3 center = GetCenter();
    const nuVec3 extents = b[1] - center;
    const float d = dir * center;
    const float r =
        std::fabs(dir.x * extents.x) + std::fabs(dir.y * extents.y) + std::fabs(dir.z * extents.z);
    min = d - r;
    max = d + r;
}

float nuBounds::PlaneDistance(const nuPlane& plane) const {
    const nuVec3 center = GetCenter();
    const nuVec3 extents = b[1] - center;
    const float d = plane.Distance(center);
    const float r =
        std::fabs(extents.x * plane.a) + std::fabs(extents.y * plane.b) + std::fabs(extents.z * plane.c);
    if (d - r > 0.0f) {
        return d - r;
    }
    if (d + r < 0.0f) {
        return d + r;
    }
    return 0.0f;
}

int nuBounds::PlaneSide(const nuPlane& plane, float epsilon) const {
    const nuVec3 center = GetCenter();
    const nuVec3 extents = b[1] - center;
    const float d = plane.Distance(center);
    const float r =
        std::fabs(extents.x * plane.a) + std::fabs(extents.y * plane.b) + std::fabs(extents.z * plane.c);
    if (d - r > epsilon) {
        return SIDE_FRONT;
    }
    if (d + r < -epsilon) {
        return SIDE_BACK;
    }
    return SIDE_CROSS;
}

bool nuBounds::LineIntersection(const nuVec3& start, const nuVec3& end) const {
    // Separating axes of a segment and a box: the three box axes and their cross products
    // with the segment.
    const nuVec3 center = GetCenter();
    const nuVec3 extents = b[1] - center;
    const nuVec3 lineDir = (end - start) * 0.5f;
    const nuVec3 lineCenter = start + lineDir;
    const nuVec3 dir = lineCenter - center;

    const float ld0 = std::fabs(lineDir.x);
    if (std::fabs(dir.x) > extents.x + ld0) {
        return false;
    }
    const float ld1 = std::fabs(lineDir.y);
    if (std::fabs(dir.y) > extents.y + ld1) {
        return false;
    }
    const float ld2 = std::fabs(lineDir.z);
    if (std::fabs(dir.z) > extents.z + ld2) {
        return false;
    }

    const nuVec3 cross = lineDir.Cross(dir);
    if (std::fabs(cross.x) > extents.y * ld2 + extents.z * ld1) {
        return false;
    }
    if (std::fabs(cross.y) > extents.x * ld2 + extents.z * ld0) {
        return false;
    }
    if (std::fabs(cross.z) > extents.x * ld1 + extents.y * ld0) {
        return false;
    }
    return true;
}

bool nuBounds::RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale) const {
    int faceAxis = -1;
    int inside = 0;
    for (int i = 0; i < 3; i++) {
        int side;
        if (start[i] < b[0][i]) {
            side = 0;
        } else if (start[i] > b[1][i]) {
            side = 1;
        } else {
            inside++;
            continue;
        }
        if (dir[i] == 0.0f) {
            continue;
        }
        // The entry face is the one whose slab the ray reaches last.
        const float f = start[i] - b[side][i];
        if (faceAxis < 0 || std::fabs(f) > std::fabs(scale * dir[i])) {
            scale = -(f / dir[i]);
            faceAxis = i;
        }
    }

    if (faceAxis < 0) {
        scale = 0.0f;
        return inside == 3;
    }
    // A start outside a slab it moves away from gives a face behind the start and a
    // negative scale; it is still answered as a hit, and callers that want only what lies
    // ahead look at the scale.
    const int ax1 = (faceAxis + 1) % 3;
    const int ax2 = (faceAxis + 2) % 3;
    const float hit1 = start[ax1] + scale * dir[ax1];
    const float hit2 = start[ax2] + scale * dir[ax2];
    return hit1 >= b[0][ax1] && hit1 <= b[1][ax1] && hit2 >= b[0][ax2] && hit2 <= b[1][ax2];
}

float nuBounds::ShortestDistance(const nuVec3& point) const {
    if (ContainsPoint(point)) {
        return 0.0f;
    }
    float distance = 0.0f;
    for (int i = 0; i < 3; i++) {
        float delta = 0.0f;
        if (point[i] < b[0][i]) {
            delta = b[0][i] - point[i];
        } else if (point[i] > b[1][i]) {
            delta = point[i] - b[1][i];
        }
        distance += delta * delta;
    }
    return std::sqrt(distance);
}

void nuBounds::FromPoints(const nuVec3* points, int count) {
    currentSIMD->MinMax(b[0], b[1], points, count);
}

void nuBounds::FromPointTranslation(const nuVec3& point, const nuVec3& translation) {
    const nuVec3 p = point;
    const nuVec3 t = translation;
    for (int i = 0; i < 3; i++) {
        if (t[i] < 0.0f) {
            b[0][i] = p[i] + t[i];
            b[1][i] = p[i];
        } else {
            b[0][i] = p[i];
            b[1][i] = p[i] + t[i];
        }
    }
}

void nuBounds::FromTransformedBounds(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis) {
    const nuVec3 center = bounds.GetCenter();
    const nuVec3 extents = bounds.b[1] - center;
    nuVec3 rotatedExtents;
    for (int i = 0; i < 3; i++) {
        rotatedExtents[i] = std::fabs(extents.x * axis[0][i]) + std::fabs(extents.y * axis[1][i]) +
                            std::fabs(extents.z * axis[2][i]);
    }
    const nuVec3 newCenter = center * axis + origin;
    b[0] = newCenter - rotatedExtents;
    b[1] = newCenter + rotatedExtents;
}

void nuBounds::FromBoundsTranslation(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis,
                                     const nuVec3& translation) {
    const nuVec3 t = translation;
    if (axis[0][0] != 1.0f || axis[1][1] != 1.0f || axis[2][2] != 1.0f) {
        FromTransformedBounds(bounds, origin, axis);
    } else {
        b[0] = bounds.b[0] + origin;
        b[1] = bounds.b[1] + origin;
    }
    for (int i = 0; i < 3; i++) {
        if (t[i] < 0.0f) {
            b[0][i] += t[i];
        } else {
            b[1][i] += t[i];
        }
    }
}

void nuBounds::FromPointRotation(const nuVec3& point, const nuRotation& rotation) {
    if (std::fabs(rotation.GetAngle()) < 180.0f) {
        *this = PointRotationBounds(point, rotation);
        return;
    }
    // Half a turn or more: the cube around the sphere the point moves on.
    const nuVec3& center = rotation.GetOrigin();
    const float radius = (point - center).Length();
    const nuVec3 r(radius, radius, radius);
    b[0] = center - r;
    b[1] = center + r;
}

void nuBounds::FromBoundsRotation(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis,
                                  const nuRotation& rotation) {
    if (std::fabs(rotation.GetAngle()) < 180.0f) {
        nuVec3 corners[8];
        bounds.ToPoints(corners);
        *this = PointRotationBounds(corners[0] * axis + origin, rotation);
        for (int i = 1; i < 8; i++) {
            AddBounds(PointRotationBounds(corners[i] * axis + origin, rotation));
        }
        return;
    }
    // Half a turn or more: the cube around the sphere that holds the placed bounds in every
    // orientation about the rotation origin.
    const nuVec3& center = rotation.GetOrigin();
    const nuVec3 halfSize = (bounds.b[1] - bounds.b[0]) * 0.5f;
    const nuVec3 placedCenter = bounds.GetCenter() * axis + origin;
    const float radius = (placedCenter - center).Length() + halfSize.Length();
    const nuVec3 r(radius, radius, radius);
    b[0] = center - r;
    b[1] = center + r;
}

void nuBounds::ToPoints(nuVec3 points[8]) const {
    for (int i = 0; i < 8; i++) {
        points[i].x = b[(i ^ (i >> 1)) & 1].x;
        points[i].y = b[(i >> 1) & 1].y;
        points[i].z = b[(i >> 2) & 1].z;
    }
}

nuVec3 nuBounds::ExitPoint(const nuVec3& start, const nuVec3& dir) const {
    // Cast back from a point beyond the bounds; the entry of that ray is the exit.
    const float radius = GetRadius(GetCenter());
    const nuVec3 farPoint = start + dir * radius;
    float scale = 0.0f;
    RayIntersection(farPoint, -dir, scale);
    return farPoint - dir * scale;
}
