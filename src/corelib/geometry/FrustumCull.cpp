// Frustum culling and the exact overlap tests. Each test moves the volume into the
// frustum's local space first; the overlap tests try the cheap culling and the corner
// extremes before they walk edges.

#include <cmath>

#include "corelib/geometry/Box.h"
#include "corelib/geometry/Frustum.h"
#include "corelib/geometry/Scratch.h"
#include "corelib/geometry/Sphere.h"
#include "corelib/geometry/Winding.h"

namespace {

// Sign-order corners become an edge list (0-3 and 4-7 each running around a face).
void SignOrderToEdgeList(nuVec3 points[8]) {
    nuVec3 t = points[2];
    points[2] = points[3];
    points[3] = t;
    t = points[6];
    points[6] = points[7];
    points[7] = t;
}

// A frustum expressed in the space of a box: origin and axes measured along the box axes
// from its center.
nuFrustum FrustumInBoxSpace(const nuFrustum& frustum, const nuBox& box) {
    nuFrustum moved = frustum;
    moved.origin = box.axis * (frustum.origin - box.center);
    for (int i = 0; i < 3; i++) {
        moved.axis[i] = box.axis * frustum.axis[i];
    }
    return moved;
}

// Squared distance from p to the segment a-b.
float SegmentDistanceSqr(const nuVec3& p, const nuVec3& a, const nuVec3& b) {
    const nuVec3 ab = b - a;
    const float t = (p - a) * ab;
    if (t <= 0.0f) {
        return (p - a).LengthSqr();
    }
    const float lengthSqr = ab * ab;
    if (t >= lengthSqr) {
        return (p - b).LengthSqr();
    }
    return (p - (a + ab * (t / lengthSqr))).LengthSqr();
}

// The crossing test of a segment with a face plane: start value d1 not zero and the two
// values on different sides by their sign bits.
bool Crosses(float d1, float d2) {
    return d1 != 0.0f && std::signbit(d1) != std::signbit(d2);
}

} // namespace

//===============================================================================
// Culling
//===============================================================================

bool nuFrustum::IsCulled(const nuVec3& point) const {
    const nuVec3 p = ToLocalPoint(point);
    if (p.x < nearDistance || p.x > farDistance) {
        return true;
    }
    const float scale = p.x * invFarDistance;
    if (std::fabs(p.y) > scale * leftExtent) {
        return true;
    }
    if (std::fabs(p.z) > scale * upExtent) {
        return true;
    }
    return false;
}

bool nuFrustum::IsCulled(const nuBounds& bounds) const {
    if (bounds.IsCleared()) {
        return true;
    }
    const nuVec3 center = bounds.GetCenter();
    // The world axes in local coordinates are the columns of axis.
    return IsLocalBoxCulled(ToLocalPoint(center), bounds[1] - center, axis.Transpose());
}

bool nuFrustum::IsCulled(const nuBox& box) const {
    if (box.IsCleared()) {
        return true;
    }
    const nuMat3 localAxes(ToLocalDir(box.axis[0]), ToLocalDir(box.axis[1]), ToLocalDir(box.axis[2]));
    return IsLocalBoxCulled(ToLocalPoint(box.center), box.extents, localAxes);
}

bool nuFrustum::IsLocalBoxCulled(const nuVec3& localCenter, const nuVec3& extents,
                                 const nuMat3& localAxes) const {
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const nuVec3& c = localCenter;
    const nuVec3& e = extents;
    const nuMat3& a = localAxes;

    // Near and far planes: the box's half size along the forward axis.
    const float ex = std::fabs(e[0] * a[0].x) + std::fabs(e[1] * a[1].x) + std::fabs(e[2] * a[2].x);
    if (nearDistance - c.x - ex > 0.0f) {
        return true;
    }
    if (c.x - F - ex > 0.0f) {
        return true;
    }

    // Left or right: mirror the box onto the +y side so only the left plane is tested.
    float cy = c.y;
    float ay[3] = {a[0].y, a[1].y, a[2].y};
    if (cy < 0.0f) {
        cy = -cy;
        ay[0] = -ay[0];
        ay[1] = -ay[1];
        ay[2] = -ay[2];
    }
    if ((F * cy - L * c.x) -
            (std::fabs((F * ay[0] - L * a[0].x) * e[0]) + std::fabs((F * ay[1] - L * a[1].x) * e[1]) +
             std::fabs((F * ay[2] - L * a[2].x) * e[2])) >
        0.0f) {
        return true;
    }

    // Up or down.
    float cz = c.z;
    float az[3] = {a[0].z, a[1].z, a[2].z};
    if (cz < 0.0f) {
        cz = -cz;
        az[0] = -az[0];
        az[1] = -az[1];
        az[2] = -az[2];
    }
    if ((F * cz - U * c.x) -
            (std::fabs((F * az[0] - U * a[0].x) * e[0]) + std::fabs((F * az[1] - U * a[1].x) * e[1]) +
             std::fabs((F * az[2] - U * a[2].x) * e[2])) >
        0.0f) {
        return true;
    }
    return false;
}

bool nuFrustum::IsCulled(const nuSphere& sphere) const {
    const float r = sphere.radius;
    if (r < 0.0f) {
        return true;
    }
    const nuVec3 p = ToLocalPoint(sphere.center);
    if (nearDistance - p.x > r) {
        return true;
    }
    if (p.x - farDistance > r) {
        return true;
    }

    // The center farther than r outside the nearer side plane: with the plane
    // F·|y| - L·x = 0, its distance is t / √(L² + F²).
    const float F = farDistance;
    const float rSqr = r * r;
    float t = F * std::fabs(p.y) - p.x * leftExtent;
    if (t > 0.0f && t * t > (leftExtent * leftExtent + F * F) * rSqr) {
        return true;
    }
    t = F * std::fabs(p.z) - p.x * upExtent;
    if (t > 0.0f && t * t > (upExtent * upExtent + F * F) * rSqr) {
        return true;
    }
    return false;
}

bool nuFrustum::IsCulled(const nuFrustum& other) const {
    if (other.nearDistance > other.farDistance) {
        return true;
    }
    const nuFrustum local = ToLocalFrustum(other);
    nuVec3 points[8];
    nuVec3 edges[4];
    local.SignOrderCorners(points, edges);
    return IsLocalFrustumCulled(local, points, edges);
}

bool nuFrustum::IsLocalFrustumCulled(const nuFrustum& localFrustum, const nuVec3 points[8],
                                     const nuVec3 edges[4]) const {
    const nuVec3& row1 = localFrustum.axis[1];
    const nuVec3& row2 = localFrustum.axis[2];
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const nuVec3 forward(1.0f, 0.0f, 0.0f);

    if (points[GreatestCorner(forward, row1, row2, edges)].x < nearDistance) {
        return true;
    }
    if (points[LeastCorner(forward, row1, row2, edges)].x > F) {
        return true;
    }

    // For each side plane the corner least along its inward normal decides: when even
    // that one lies outside, all do.
    const float l = L * invFarDistance;
    const float u = U * invFarDistance;
    const nuVec3* p = &points[LeastCorner(nuVec3(-L, F, 0.0f), row1, row2, edges)];
    if (p->y > p->x * l) {
        return true;
    }
    p = &points[LeastCorner(nuVec3(-L, -F, 0.0f), row1, row2, edges)];
    if (p->y < -p->x * l) {
        return true;
    }
    p = &points[LeastCorner(nuVec3(-U, 0.0f, F), row1, row2, edges)];
    if (p->z > p->x * u) {
        return true;
    }
    p = &points[LeastCorner(nuVec3(-U, 0.0f, -F), row1, row2, edges)];
    if (p->z < -p->x * u) {
        return true;
    }
    return false;
}

bool nuFrustum::IsCulled(const nuWinding& winding) const {
    const int count = winding.GetNumPoints();
    nuScratchArray<nuVec3, MAX_POINTS_ON_WINDING> points(count);
    nuScratchArray<int, MAX_POINTS_ON_WINDING> codes(count);
    for (int i = 0; i < count; i++) {
        points[i] = ToLocalPoint(winding[i].ToVec3());
    }
    return LocalCullCodes(points.Ptr(), count, codes.Ptr());
}

bool nuFrustum::LocalCullCodes(const nuVec3* points, int count, int* codes) const {
    const float l = leftExtent * invFarDistance;
    const float u = upExtent * invFarDistance;
    int culled = FRUSTUM_CODE_NEAR | FRUSTUM_CODE_FAR | FRUSTUM_CODE_LEFT | FRUSTUM_CODE_RIGHT |
                 FRUSTUM_CODE_UP | FRUSTUM_CODE_DOWN;
    for (int i = 0; i < count; i++) {
        const nuVec3& p = points[i];
        int code = 0;
        if (p.x < nearDistance) {
            code |= FRUSTUM_CODE_NEAR;
        } else if (p.x > farDistance) {
            code |= FRUSTUM_CODE_FAR;
        }
        if (std::fabs(p.y) > p.x * l) {
            code |= std::signbit(p.y) ? FRUSTUM_CODE_RIGHT : FRUSTUM_CODE_LEFT;
        }
        if (std::fabs(p.z) > p.x * u) {
            code |= std::signbit(p.z) ? FRUSTUM_CODE_DOWN : FRUSTUM_CODE_UP;
        }
        codes[i] = code;
        culled &= code;
    }
    return culled != 0;
}

//===============================================================================
// Segments and rays
//===============================================================================

bool nuFrustum::LocalLineIntersection(const nuVec3& start, const nuVec3& end) const {
    const nuVec3 dir = end - start;
    const float n = nearDistance;
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const float l = L * invFarDistance;
    const float u = U * invFarDistance;
    bool startInside = true;

    if (n > 0.0f) {
        const float d1 = n - start.x;
        startInside &= d1 < 0.0f;
        if (Crosses(d1, n - end.x)) {
            const float f = d1 / (d1 - (n - end.x));
            const nuVec3 p = start + dir * f;
            if (std::fabs(p.y) <= n * l && std::fabs(p.z) <= n * u) {
                return true;
            }
        }
    }

    {
        const float d1 = start.x - F;
        const float d2 = end.x - F;
        startInside &= d1 < 0.0f;
        if (Crosses(d1, d2)) {
            const float f = d1 / (d1 - d2);
            const nuVec3 p = start + dir * f;
            if (std::fabs(p.y) <= F * l && std::fabs(p.z) <= F * u) {
                return true;
            }
        }
    }

    // The four side planes: left, right (the y sign flipped), up, down.
    for (int side = 0; side < 4; side++) {
        const bool vertical = side >= 2;
        const float sign = (side & 1) ? -1.0f : 1.0f;
        const float extent = vertical ? U : L;
        const int k = vertical ? 2 : 1;
        const float d1 = sign * F * start[k] - extent * start.x;
        const float d2 = sign * F * end[k] - extent * end.x;
        startInside &= d1 < 0.0f;
        if (Crosses(d1, d2)) {
            const float f = d1 / (d1 - d2);
            const nuVec3 p = start + dir * f;
            if (p.x >= n && p.x <= F && std::fabs(p[vertical ? 1 : 2]) <= p.x * (vertical ? l : u)) {
                return true;
            }
        }
    }
    return startInside;
}

bool nuFrustum::LocalRayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1,
                                     float& scale2) const {
    const nuVec3 end = start + dir;
    const float n = nearDistance;
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const float l = L * invFarDistance;
    const float u = U * invFarDistance;
    bool startInside = true;

    scale1 = 1e30f;
    scale2 = -1e30f;
    auto add = [&scale1, &scale2](float f) {
        if (f < scale1) {
            scale1 = f;
        }
        if (f > scale2) {
            scale2 = f;
        }
    };

    if (n > 0.0f) {
        const float d1 = n - start.x;
        const float d2 = n - end.x;
        startInside &= d1 < 0.0f;
        if (d1 != d2) {
            const float f = d1 / (d1 - d2);
            const nuVec3 p = start + dir * f;
            if (std::fabs(p.y) <= n * l && std::fabs(p.z) <= n * u) {
                add(f);
            }
        }
    }

    {
        const float d1 = start.x - F;
        const float d2 = end.x - F;
        startInside &= d1 < 0.0f;
        if (d1 != d2) {
            const float f = d1 / (d1 - d2);
            const nuVec3 p = start + dir * f;
            if (std::fabs(p.y) <= F * l && std::fabs(p.z) <= F * u) {
                add(f);
            }
        }
    }

    for (int side = 0; side < 4; side++) {
        const bool vertical = side >= 2;
        const float sign = (side & 1) ? -1.0f : 1.0f;
        const float extent = vertical ? U : L;
        const int k = vertical ? 2 : 1;
        const float d1 = sign * F * start[k] - extent * start.x;
        const float d2 = sign * F * end[k] - extent * end.x;
        startInside &= d1 < 0.0f;
        if (d1 != d2) {
            const float f = d1 / (d1 - d2);
            const nuVec3 p = start + dir * f;
            if (p.x >= n && p.x <= F && std::fabs(p[vertical ? 1 : 2]) <= p.x * (vertical ? l : u)) {
                add(f);
            }
        }
    }
    return startInside;
}

bool nuFrustum::LineIntersection(const nuVec3& start, const nuVec3& end) const {
    return LocalLineIntersection(ToLocalPoint(start), ToLocalPoint(end));
}

bool nuFrustum::RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const {
    if (LocalRayIntersection(ToLocalPoint(start), ToLocalDir(dir), scale1, scale2)) {
        return true;
    }
    return scale2 >= scale1;
}

//===============================================================================
// Overlap tests
//===============================================================================

bool nuFrustum::CornersOutsideBounds(const nuBounds& bounds, const nuFrustum& frame, const nuVec3 points[8],
                                     const nuVec3 edges[4]) const {
    for (int k = 0; k < 3; k++) {
        nuVec3 dir(0.0f, 0.0f, 0.0f);
        dir[k] = 1.0f;
        if (points[GreatestCorner(dir, frame.axis[1], frame.axis[2], edges)][k] < bounds[0][k]) {
            return true;
        }
        if (points[LeastCorner(dir, frame.axis[1], frame.axis[2], edges)][k] > bounds[1][k]) {
            return true;
        }
    }
    return false;
}

bool nuFrustum::EdgesCrossBounds(const nuVec3 points[8], const nuBounds& bounds) const {
    for (int k = 0; k < 4; k++) {
        if (bounds.LineIntersection(points[k], points[k + 4])) {
            return true;
        }
    }
    // With the near plane at the apex the near corners coincide.
    if (nearDistance > 0.0f) {
        for (int k = 0; k < 4; k++) {
            if (bounds.LineIntersection(points[k], points[(k + 1) & 3])) {
                return true;
            }
        }
    }
    for (int k = 0; k < 4; k++) {
        if (bounds.LineIntersection(points[4 + k], points[4 + ((k + 1) & 3)])) {
            return true;
        }
    }
    return false;
}

bool nuFrustum::EdgesCrossLocal(const nuVec3 points[8], bool testFirstRing) const {
    for (int k = 0; k < 4; k++) {
        if (LocalLineIntersection(points[k], points[k + 4])) {
            return true;
        }
    }
    if (testFirstRing) {
        for (int k = 0; k < 4; k++) {
            if (LocalLineIntersection(points[k], points[(k + 1) & 3])) {
                return true;
            }
        }
    }
    for (int k = 0; k < 4; k++) {
        if (LocalLineIntersection(points[4 + k], points[4 + ((k + 1) & 3)])) {
            return true;
        }
    }
    return false;
}

bool nuFrustum::IntersectsBounds(const nuBounds& bounds) const {
    if (bounds.IsCleared()) {
        return false;
    }
    const nuVec3 center = bounds.GetCenter();
    const nuVec3 extents = bounds[1] - center;
    const nuVec3 localCenter = ToLocalPoint(center);
    const nuMat3 localAxes = axis.Transpose();
    if (IsLocalBoxCulled(localCenter, extents, localAxes)) {
        return false;
    }

    nuVec3 points[8];
    nuVec3 edges[4];
    SignOrderCorners(points, edges);
    if (CornersOutsideBounds(bounds, *this, points, edges)) {
        return false;
    }
    SignOrderToEdgeList(points);
    if (EdgesCrossBounds(points, bounds)) {
        return true;
    }

    nuVec3 boxPoints[8];
    BoxCornerPoints(localCenter, extents, localAxes, boxPoints);
    return EdgesCrossLocal(boxPoints, true);
}

bool nuFrustum::IntersectsBox(const nuBox& box) const {
    if (box.IsCleared()) {
        return false;
    }
    const nuVec3 localCenter = ToLocalPoint(box.center);
    const nuMat3 localAxes(ToLocalDir(box.axis[0]), ToLocalDir(box.axis[1]), ToLocalDir(box.axis[2]));
    if (IsLocalBoxCulled(localCenter, box.extents, localAxes)) {
        return false;
    }

    const nuFrustum inBox = FrustumInBoxSpace(*this, box);
    const nuBounds boxBounds(-box.extents, box.extents);
    nuVec3 points[8];
    nuVec3 edges[4];
    inBox.SignOrderCorners(points, edges);
    if (CornersOutsideBounds(boxBounds, inBox, points, edges)) {
        return false;
    }
    SignOrderToEdgeList(points);
    if (EdgesCrossBounds(points, boxBounds)) {
        return true;
    }

    nuVec3 boxPoints[8];
    BoxCornerPoints(localCenter, box.extents, localAxes, boxPoints);
    return EdgesCrossLocal(boxPoints, true);
}

bool nuFrustum::IntersectsFrustum(const nuFrustum& other) const {
    if (nearDistance > farDistance || other.nearDistance > other.farDistance) {
        return false;
    }
    const nuFrustum localOther = ToLocalFrustum(other);
    nuVec3 otherPoints[8];
    nuVec3 otherEdges[4];
    localOther.SignOrderCorners(otherPoints, otherEdges);
    if (IsLocalFrustumCulled(localOther, otherPoints, otherEdges)) {
        return false;
    }

    const nuFrustum localThis = other.ToLocalFrustum(*this);
    nuVec3 thisPoints[8];
    nuVec3 thisEdges[4];
    localThis.SignOrderCorners(thisPoints, thisEdges);
    if (other.IsLocalFrustumCulled(localThis, thisPoints, thisEdges)) {
        return false;
    }

    SignOrderToEdgeList(otherPoints);
    if (EdgesCrossLocal(otherPoints, localOther.nearDistance > 0.0f)) {
        return true;
    }
    SignOrderToEdgeList(thisPoints);
    if (other.EdgesCrossLocal(thisPoints, localThis.nearDistance > 0.0f)) {
        return true;
    }
    // Frusta that share faces (the same frustum twice, or one filling the other to its
    // sides) have every edge on the other's boundary, where the edge walks decide by
    // rounding: a point inside one that the other holds settles it.
    return ContainsPoint(other.GetCenter()) || other.ContainsPoint(GetCenter());
}

bool nuFrustum::IntersectsWinding(const nuWinding& winding) const {
    if (nearDistance > farDistance) {
        return false;
    }
    const int count = winding.GetNumPoints();
    nuScratchArray<nuVec3, MAX_POINTS_ON_WINDING> points(count);
    nuScratchArray<int, MAX_POINTS_ON_WINDING> codes(count);
    for (int i = 0; i < count; i++) {
        points[i] = ToLocalPoint(winding[i].ToVec3());
    }
    if (LocalCullCodes(points.Ptr(), count, codes.Ptr())) {
        return false;
    }

    // The winding's plane must pass between the frustum's corners.
    nuPlane plane;
    winding.GetPlane(plane);
    nuVec3 corners[8];
    nuVec3 edges[4];
    SignOrderCorners(corners, edges);
    float min;
    float max;
    AxisProjection(plane.Normal(), min, max, corners, edges);
    if (min + plane.d > 0.0f || max + plane.d < 0.0f) {
        return false;
    }

    // An edge of the winding through the frustum; edges whose ends lie outside one and the
    // same plane cannot be.
    for (int i = 0; i < count; i++) {
        const int j = (i + 1) % count;
        if ((codes[i] & codes[j]) == 0 && LocalLineIntersection(points[i], points[j])) {
            return true;
        }
    }

    // An edge of the frustum through the winding. A point or a segment has no plane (it
    // would accept every edge) and no area for an edge to pass through.
    if (count < 3) {
        return false;
    }
    SignOrderToEdgeList(corners);
    for (int k = 0; k < 4; k++) {
        if (winding.LineIntersection(plane, corners[k], corners[k + 4])) {
            return true;
        }
    }
    if (nearDistance > 0.0f) {
        for (int k = 0; k < 4; k++) {
            if (winding.LineIntersection(plane, corners[k], corners[(k + 1) & 3])) {
                return true;
            }
        }
    }
    for (int k = 0; k < 4; k++) {
        if (winding.LineIntersection(plane, corners[4 + k], corners[4 + ((k + 1) & 3)])) {
            return true;
        }
    }
    return false;
}

bool nuFrustum::IntersectsSphere(const nuSphere& sphere) const {
    const float r = sphere.radius;
    if (r < 0.0f) {
        return false;
    }
    const nuVec3 p = ToLocalPoint(sphere.center);
    const float n = nearDistance;
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const float l = L * invFarDistance;
    const float u = U * invFarDistance;

    // The cheap rejections of the culling test.
    if (r < n - p.x || r < p.x - F) {
        return false;
    }
    const float rSqr = r * r;
    float t = F * std::fabs(p.y) - p.x * L;
    if (t > 0.0f && t * t > (L * L + F * F) * rSqr) {
        return false;
    }
    t = F * std::fabs(p.z) - p.x * U;
    if (t > 0.0f && t * t > (U * U + F * F) * rSqr) {
        return false;
    }

    // A center inside the frustum.
    if (p.x >= n && p.x <= F && std::fabs(p.y) <= p.x * l && std::fabs(p.z) <= p.x * u) {
        return true;
    }

    // Outside, the point of the frustum nearest to the center lies inside a face or on an
    // edge. A face counts when the center lies in front of its plane within r and projects
    // into the face.
    if (n > 0.0f && n - p.x > 0.0f && n - p.x <= r && std::fabs(p.y) <= n * l && std::fabs(p.z) <= n * u) {
        return true;
    }
    if (p.x - F > 0.0f && p.x - F <= r && std::fabs(p.y) <= L && std::fabs(p.z) <= U) {
        return true;
    }
    for (int side = 0; side < 4; side++) {
        const bool vertical = side >= 2;
        const float sign = (side & 1) ? -1.0f : 1.0f;
        const float extent = vertical ? U : L;
        nuVec3 normal(-extent, 0.0f, 0.0f);
        normal[vertical ? 2 : 1] = sign * F;
        normal.Normalize();
        const float d = normal * p;
        if (d <= 0.0f || d > r) {
            continue;
        }
        const nuVec3 q = p - normal * d;
        if (q.x >= n && q.x <= F && std::fabs(q[vertical ? 1 : 2]) <= q.x * (vertical ? l : u)) {
            return true;
        }
    }

    // The twelve edges, from the corners in local space.
    nuFrustum local = *this;
    local.origin.Zero();
    local.axis.Identity();
    nuVec3 points[8];
    local.SignOrderCorners(points);
    SignOrderToEdgeList(points);
    for (int k = 0; k < 4; k++) {
        if (SegmentDistanceSqr(p, points[k], points[k + 4]) <= rSqr ||
            SegmentDistanceSqr(p, points[k], points[(k + 1) & 3]) <= rSqr ||
            SegmentDistanceSqr(p, points[4 + k], points[4 + ((k + 1) & 3)]) <= rSqr) {
            return true;
        }
    }
    return false;
}
