#pragma once
// nuSphere: the library's bounding sphere, a center and a radius. A cheap bounding volume
// tested against planes, segments and rays, and accepted by the frustum operations.

#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

class nuSphere {
public:
    nuVec3 center;
    float radius;

    // Leaves center and radius unset.
    nuSphere() = default;
    constexpr nuSphere(const nuVec3& sphereCenter, float sphereRadius)
        : center(sphereCenter), radius(sphereRadius) {}

    const nuVec3& GetCenter() const { return center; }
    float GetRadius() const { return radius; }
    void SetCenter(const nuVec3& c) { center = c; }
    void SetRadius(float r) { radius = r; }

    bool Compare(const nuSphere& a) const { return center.Compare(a.center) && radius == a.radius; }
    bool operator==(const nuSphere& a) const { return Compare(a); }
    bool operator!=(const nuSphere& a) const { return !Compare(a); }

    // The sphere around the points: centred in their axis-aligned bounds, reaching the
    // farthest point. No points give center 0 and radius 0.
    void FromPoints(const nuVec3* points, int count);

    // [min, max] of dir · p over the sphere; dir is not normalised.
    void AxisProjection(const nuVec3& dir, float& min, float& max) const;
    // The surface counts as inside.
    bool ContainsPoint(const nuVec3& p) const;
    // True when the segment comes strictly closer to the center than the radius: a
    // tangent segment does not intersect.
    bool LineIntersection(const nuVec3& start, const nuVec3& end) const;
    // The line start + t · dir against the sphere: scale1 receives the larger t (the
    // exit), scale2 the smaller (the entry). False, with the scales unwritten, when the
    // line misses or dir is zero.
    bool RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const;
    // Signed distance from the plane, 0 when the plane cuts the sphere.
    float PlaneDistance(const nuPlane& plane) const;
    // SIDE_FRONT, SIDE_BACK or SIDE_CROSS (never SIDE_ON); a sphere within epsilon of the
    // plane crosses it.
    int PlaneSide(const nuPlane& plane, float epsilon) const;
};
