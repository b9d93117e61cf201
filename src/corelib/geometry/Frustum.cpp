// The frustum value: corners, projections, plane sides, containment, fitting the far
// plane, and building a frustum around a projected volume.

#include "corelib/geometry/Frustum.h"

#include <cmath>

#include "corelib/geometry/Box.h"
#include "corelib/geometry/Sphere.h"

int nuFrustum::LeastCorner(const nuVec3& dir, const nuVec3& row1, const nuVec3& row2, const nuVec3 edges[4]) {
    // A negative zero counts as negative, so equal choices fall the same way everywhere.
    int index = (std::signbit(dir * row1) ? 2 : 0) | (std::signbit(dir * row2) ? 1 : 0);
    if (std::signbit(dir * edges[index])) {
        index += 4;
    }
    return index;
}

int nuFrustum::GreatestCorner(const nuVec3& dir, const nuVec3& row1, const nuVec3& row2,
                              const nuVec3 edges[4]) {
    return LeastCorner(-dir, row1, row2, edges);
}

void nuFrustum::ApplyFarDistance(float dFar) {
    // Without an old far distance there is no opening angle to keep.
    if (farDistance != 0.0f) {
        const float scale = dFar / farDistance;
        leftExtent *= scale;
        upExtent *= scale;
    }
    farDistance = dFar;
    invFarDistance = 1.0f / dFar;
}

void nuFrustum::SetFarDistance(float dFar) {
    ApplyFarDistance(dFar);
}

nuFrustum nuFrustum::ToLocalFrustum(const nuFrustum& other) const {
    nuFrustum local = other;
    local.origin = ToLocalPoint(other.origin);
    for (int i = 0; i < 3; i++) {
        local.axis[i] = ToLocalDir(other.axis[i]);
    }
    return local;
}

void nuFrustum::SignOrderCorners(nuVec3 points[8], nuVec3 edges[4]) const {
    const nuVec3 nearCenter = origin + axis[0] * nearDistance;
    const float l = nearDistance * leftExtent * invFarDistance;
    const float u = nearDistance * upExtent * invFarDistance;
    const nuVec3 nearLeft = axis[1] * l;
    const nuVec3 nearUp = axis[2] * u;
    points[0] = nearCenter - nearLeft - nearUp;
    points[1] = nearCenter - nearLeft + nearUp;
    points[2] = nearCenter + nearLeft - nearUp;
    points[3] = nearCenter + nearLeft + nearUp;

    const nuVec3 farForward = axis[0] * farDistance;
    const nuVec3 farLeft = axis[1] * leftExtent;
    const nuVec3 farUp = axis[2] * upExtent;
    edges[0] = farForward - farLeft - farUp;
    edges[1] = farForward - farLeft + farUp;
    edges[2] = farForward + farLeft - farUp;
    edges[3] = farForward + farLeft + farUp;
    for (int i = 0; i < 4; i++) {
        points[i + 4] = origin + edges[i];
    }
}

void nuFrustum::SignOrderCorners(nuVec3 points[8]) const {
    nuVec3 edges[4];
    SignOrderCorners(points, edges);
}

void nuFrustum::CornerPoints(nuVec3 points[8]) const {
    // Ring index → sign-order index.
    static constexpr int RING_TO_SIGN[4] = {3, 1, 0, 2};
    nuVec3 signOrder[8];
    SignOrderCorners(signOrder);
    for (int i = 0; i < 4; i++) {
        points[i] = signOrder[RING_TO_SIGN[i]];
        points[i + 4] = signOrder[RING_TO_SIGN[i] + 4];
    }
}

void nuFrustum::ClippedCornerPoints(const float fractions[4], nuVec3 points[8]) const {
    const nuVec3 nearCenter = origin + axis[0] * nearDistance;
    const float l = nearDistance * leftExtent * invFarDistance;
    const float u = nearDistance * upExtent * invFarDistance;
    // Ring order: (+left +up), (-left +up), (-left -up), (+left -up).
    static constexpr float LEFT_SIGN[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    static constexpr float UP_SIGN[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const nuVec3 farForward = axis[0] * farDistance;
    for (int i = 0; i < 4; i++) {
        points[i] = nearCenter + axis[1] * (LEFT_SIGN[i] * l) + axis[2] * (UP_SIGN[i] * u);
        const nuVec3 edge =
            farForward + axis[1] * (LEFT_SIGN[i] * leftExtent) + axis[2] * (UP_SIGN[i] * upExtent);
        points[i + 4] = origin + edge * fractions[i];
    }
}

void nuFrustum::AxisProjection(const nuVec3& dir, float& min, float& max, const nuVec3 points[8],
                               const nuVec3 edges[4]) const {
    min = dir * points[LeastCorner(dir, axis[1], axis[2], edges)];
    max = dir * points[GreatestCorner(dir, axis[1], axis[2], edges)];
}

void nuFrustum::AxisProjection(const nuVec3& dir, float& min, float& max) const {
    nuVec3 points[8];
    nuVec3 edges[4];
    SignOrderCorners(points, edges);
    AxisProjection(dir, min, max, points, edges);
}

void nuFrustum::AxisProjection(const nuMat3& axes, nuBounds& bounds) const {
    nuVec3 points[8];
    nuVec3 edges[4];
    SignOrderCorners(points, edges);
    for (int k = 0; k < 3; k++) {
        AxisProjection(axes[k], bounds[0][k], bounds[1][k], points, edges);
    }
}

float nuFrustum::PlaneDistance(const nuPlane& plane) const {
    float min;
    float max;
    AxisProjection(plane.Normal(), min, max);
    min += plane.d;
    max += plane.d;
    if (min > 0.0f) {
        return min;
    }
    if (max < 0.0f) {
        return max;
    }
    return 0.0f;
}

int nuFrustum::PlaneSide(const nuPlane& plane, float epsilon) const {
    float min;
    float max;
    AxisProjection(plane.Normal(), min, max);
    min += plane.d;
    max += plane.d;
    if (min > epsilon) {
        return SIDE_FRONT;
    }
    if (max < -epsilon) {
        return SIDE_BACK;
    }
    return SIDE_CROSS;
}

bool nuFrustum::ContainsPoint(const nuVec3& point) const {
    const nuVec3 p = ToLocalPoint(point);
    if (p.x < nearDistance || p.x > farDistance) {
        return false;
    }
    const float scale = p.x * invFarDistance;
    if (std::fabs(p.y) > scale * leftExtent) {
        return false;
    }
    if (std::fabs(p.z) > scale * upExtent) {
        return false;
    }
    return true;
}

bool nuFrustum::FitFarToBounds(const nuBounds& bounds) {
    if (bounds.IsCleared()) {
        ApplyFarDistance(nearDistance + 1.0f);
        return false;
    }
    const nuVec3 center = bounds.GetCenter();
    const nuVec3 extents = bounds[1] - center;
    const float maxX = center * axis[0] + std::fabs(axis[0].x * extents.x) +
                       std::fabs(axis[0].y * extents.y) + std::fabs(axis[0].z * extents.z) - origin * axis[0];
    if (nearDistance < maxX) {
        ApplyFarDistance(maxX);
        return true;
    }
    ApplyFarDistance(nearDistance + 1.0f);
    return false;
}

bool nuFrustum::FitFarToBox(const nuBox& box) {
    if (box.IsCleared()) {
        ApplyFarDistance(nearDistance + 1.0f);
        return false;
    }
    const float maxX = box.center * axis[0] + std::fabs((axis[0] * box.axis[0]) * box.extents[0]) +
                       std::fabs((axis[0] * box.axis[1]) * box.extents[1]) +
                       std::fabs((axis[0] * box.axis[2]) * box.extents[2]) - origin * axis[0];
    if (nearDistance < maxX) {
        ApplyFarDistance(maxX);
        return true;
    }
    ApplyFarDistance(nearDistance + 1.0f);
    return false;
}

bool nuFrustum::FitFarToFrustum(const nuFrustum& other) {
    if (other.nearDistance > other.farDistance) {
        ApplyFarDistance(nearDistance + 1.0f);
        return false;
    }
    float min;
    float max;
    other.AxisProjection(axis[0], min, max);
    const float maxX = max - origin * axis[0];
    if (nearDistance < maxX) {
        ApplyFarDistance(maxX);
        return true;
    }
    ApplyFarDistance(nearDistance + 1.0f);
    return false;
}

bool nuFrustum::FitFarToSphere(const nuSphere& sphere) {
    if (sphere.radius < 0.0f) {
        ApplyFarDistance(nearDistance + 1.0f);
        return false;
    }
    const float maxX = sphere.center * axis[0] + sphere.radius - origin * axis[0];
    if (nearDistance < maxX) {
        ApplyFarDistance(maxX);
        return true;
    }
    ApplyFarDistance(nearDistance + 1.0f);
    return false;
}

void nuFrustum::BoundingPlanes(nuPlane planes[6]) const {
    nuVec3 normals[6];
    normals[0] = -axis[0];
    normals[1] = axis[0];
    // The side planes pass through the apex; their outward normals in local space are
    // (-U, 0, F) up, (-L, -F, 0) right, (-U, 0, -F) down and (-L, F, 0) left.
    normals[2] = axis[2] * farDistance - axis[0] * upExtent;
    normals[3] = -axis[1] * farDistance - axis[0] * leftExtent;
    normals[4] = -axis[2] * farDistance - axis[0] * upExtent;
    normals[5] = axis[1] * farDistance - axis[0] * leftExtent;
    for (int i = 0; i < 6; i++) {
        normals[i].Normalize();
        normals[i].FixDegenerateNormal();
        planes[i].SetNormal(normals[i]);
    }
    planes[0].FitThroughPoint(origin + axis[0] * nearDistance);
    planes[1].FitThroughPoint(origin + axis[0] * farDistance);
    for (int i = 2; i < 6; i++) {
        planes[i].FitThroughPoint(origin);
    }
}

bool nuFrustum::EncloseProjection(const nuBox& box, const nuVec3& projectionOrigin, float dFar) {
    nearDistance = 0.0f;
    farDistance = 0.0f;
    invFarDistance = 0.0f;
    if (box.IsCleared()) {
        return false;
    }

    nuVec3 dir = box.center - projectionOrigin;
    if (dir.Normalize() == 0.0f) {
        return false;
    }

    // The box axis most nearly perpendicular to the direction, weighted by the extents,
    // becomes the reference for the second row.
    const nuVec3& e = box.extents;
    int k = 0;
    if (e[0] * e[0] * std::fabs(dir * box.axis[1]) < e[1] * e[1] * std::fabs(dir * box.axis[0])) {
        k = 1;
    }
    if (e[k] * e[k] * std::fabs(dir * box.axis[2]) < e[2] * e[2] * std::fabs(dir * box.axis[k])) {
        k = 2;
    }

    nuVec3 corners[8];
    box.ToPoints(corners);

    float x[8];
    float y[8];
    float z[8];
    int nearest = 0;
    int minY = 0;
    int maxY = 0;
    int minZ = 0;
    int maxZ = 0;
    for (int pass = 0; pass < 2; pass++) {
        axis[0] = dir;
        axis[1] = box.axis[k] - dir * (dir * box.axis[k]);
        if (axis[1].LengthSqr() < 1e-6f) {
            // The reference axis runs along the direction (a box flat across it): any
            // other box axis is perpendicular, and the math library's frame serves when
            // the box axes themselves are degenerate.
            axis[1] = box.axis[(k + 1) % 3] - dir * (dir * box.axis[(k + 1) % 3]);
            if (axis[1].LengthSqr() < 1e-6f) {
                axis[1] = dir.ToMat3()[1];
            }
        }
        axis[1].Normalize();
        axis[2] = axis[0].Cross(axis[1]);

        for (int i = 0; i < 8; i++) {
            const nuVec3 v = corners[i] - projectionOrigin;
            x[i] = v * axis[0];
            y[i] = v * axis[1];
            z[i] = v * axis[2];
            // Every corner has to lie more than a unit in front of the projection origin.
            if (x[i] <= 1.0f) {
                return false;
            }
        }

        nearest = minY = maxY = minZ = maxZ = 0;
        for (int i = 1; i < 8; i++) {
            if (x[i] < x[nearest]) {
                nearest = i;
            }
            // The slopes y/x compared by cross-multiplication; x is positive.
            if (y[i] * x[minY] < y[minY] * x[i]) {
                minY = i;
            } else if (y[i] * x[maxY] > y[maxY] * x[i]) {
                maxY = i;
            }
            if (z[i] * x[minZ] < z[minZ] * x[i]) {
                minZ = i;
            } else if (z[i] * x[maxZ] > z[maxZ] * x[i]) {
                maxZ = i;
            }
        }

        if (pass == 0) {
            // Turn onto the middle of the box's angular extent and project again.
            const float ty = std::tan((std::atan2(y[minY], x[minY]) + std::atan2(y[maxY], x[maxY])) * 0.5f);
            const float tz = std::tan((std::atan2(z[minZ], x[minZ]) + std::atan2(z[maxZ], x[maxZ])) * 0.5f);
            dir = dir + axis[1] * ty + axis[2] * tz;
            if (dir.Normalize() == 0.0f) {
                return false;
            }
        }
    }

    origin = projectionOrigin;
    nearDistance = x[nearest];
    farDistance = dFar;
    invFarDistance = 1.0f / dFar;

    const float leftMin = std::fabs(y[minY] / x[minY]);
    const float leftMax = std::fabs(y[maxY] / x[maxY]);
    leftExtent = dFar * (leftMin > leftMax ? leftMin : leftMax);
    const float upMin = std::fabs(z[minZ] / x[minZ]);
    const float upMax = std::fabs(z[maxZ] / x[maxZ]);
    upExtent = dFar * (upMin > upMax ? upMin : upMax);
    return true;
}

bool nuFrustum::EncloseProjection(const nuBounds& bounds, const nuVec3& projectionOrigin, float dFar) {
    if (bounds.IsCleared()) {
        nearDistance = 0.0f;
        farDistance = 0.0f;
        invFarDistance = 0.0f;
        return false;
    }
    const nuVec3 center = bounds.GetCenter();
    return EncloseProjection(nuBox(center, bounds[1] - center, mat3_identity), projectionOrigin, dFar);
}

bool nuFrustum::EncloseProjection(const nuSphere& sphere, const nuVec3& projectionOrigin, float dFar) {
    nuVec3 dir = sphere.center - projectionOrigin;
    const float d = dir.Normalize();
    const float r = sphere.radius;
    if (d <= r + 1.0f || r < 0.0f) {
        nearDistance = 0.0f;
        farDistance = 0.0f;
        invFarDistance = 0.0f;
        return false;
    }

    origin = projectionOrigin;
    axis = dir.ToMat3();
    // The cone of tangents: t is the tangent length, m the radius of the circle where the
    // tangents touch and h its distance from the origin.
    const float t = std::sqrt(d * d - r * r);
    nearDistance = d - r;
    farDistance = dFar;
    const float m = (r / d) * t;
    const float h = std::sqrt(t * t - m * m);
    leftExtent = upExtent = (m / h) * dFar;
    invFarDistance = 1.0f / dFar;
    return true;
}

void BoxCornerPoints(const nuVec3& center, const nuVec3& extents, const nuMat3& axis, nuVec3 points[8]) {
    nuBox(center, extents, axis).ToPoints(points);
}

void RayFractionsInBounds(const nuBounds& bounds, const nuVec3& start, const nuVec3& dir, float& scale1,
                          float& scale2) {
    const nuVec3 end = start + dir;
    scale1 = 1e30f;
    scale2 = -1e30f;
    // Faces in the order minimum x, y, z, then maximum x, y, z.
    for (int i = 0; i < 6; i++) {
        const int k = i % 3;
        const float face = bounds[i / 3][k];
        const float d1 = start[k] - face;
        const float d2 = end[k] - face;
        if (d1 == d2) {
            continue;
        }
        const float f = d1 / (d1 - d2);
        const int k1 = (k + 1) % 3;
        const int k2 = (k + 2) % 3;
        const float p1 = start[k1] + f * (end[k1] - start[k1]);
        const float p2 = start[k2] + f * (end[k2] - start[k2]);
        if (p1 >= bounds[0][k1] && p1 <= bounds[1][k1] && p2 >= bounds[0][k2] && p2 <= bounds[1][k2]) {
            if (f < scale1) {
                scale1 = f;
            }
            if (f > scale2) {
                scale2 = f;
            }
        }
    }
}
