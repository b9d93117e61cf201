#pragma once
// nuBounds: the axis-aligned box of the engine, a minimum and a maximum corner. Model,
// entity, light and brush bounds, trace and clip volumes and the compilers' node volumes
// are all of this type, so its plane and segment tests work from the center and the half
// sizes rather than the eight corners.
//
// Cleared bounds hold +1e30 minima and -1e30 maxima: adding any point makes them exactly
// that point. Corners are numbered with x from b[(i ^ (i >> 1)) & 1], y from b[(i >> 1) & 1]
// and z from b[(i >> 2) & 1], so corners 0-3 run around the bottom face and 4-7 around the
// top one.

#include "corelib/math/Matrix.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

class nuRotation;

class nuBounds {
public:
    // Leaves both corners unset.
    nuBounds() = default;
    constexpr nuBounds(const nuVec3& mins, const nuVec3& maxs) : b{mins, maxs} {}
    // The bounds of a single point.
    explicit constexpr nuBounds(const nuVec3& point) : b{point, point} {}

    // 0 is the minimum corner, 1 the maximum corner.
    const nuVec3& operator[](int index) const { return b[index]; }
    nuVec3& operator[](int index) { return b[index]; }

    // Both corners moved by t.
    nuBounds operator+(const nuVec3& t) const { return nuBounds(b[0] + t, b[1] + t); }
    nuBounds& operator+=(const nuVec3& t) {
        b[0] += t;
        b[1] += t;
        return *this;
    }

    bool Compare(const nuBounds& a) const { return b[0].Compare(a.b[0]) && b[1].Compare(a.b[1]); }
    bool Compare(const nuBounds& a, float epsilon) const {
        return b[0].Compare(a.b[0], epsilon) && b[1].Compare(a.b[1], epsilon);
    }
    bool operator==(const nuBounds& a) const { return Compare(a); }
    bool operator!=(const nuBounds& a) const { return !Compare(a); }

    void Clear() {
        b[0].Set(1e30f, 1e30f, 1e30f);
        b[1].Set(-1e30f, -1e30f, -1e30f);
    }
    void Zero() {
        b[0].Zero();
        b[1].Zero();
    }
    // True while some minimum lies above its maximum, as in cleared bounds.
    bool IsCleared() const { return b[0].x > b[1].x || b[0].y > b[1].y || b[0].z > b[1].z; }

    nuVec3 GetCenter() const { return (b[0] + b[1]) * 0.5f; }
    // Half sizes: the maximum corner less the center.
    nuVec3 GetExtents() const { return b[1] - GetCenter(); }
    // 0 for flat or inverted bounds.
    float GetVolume() const;
    // Distance from the coordinate origin to the farthest corner.
    float GetRadius() const;
    // Distance from `center` to the farthest corner.
    float GetRadius(const nuVec3& center) const;

    // Widen the bounds to contain the point or the other bounds; true when a component moved.
    bool AddPoint(const nuVec3& v);
    bool AddBounds(const nuBounds& a);

    // Both tests count the boundary as inside.
    bool ContainsPoint(const nuVec3& p) const;
    bool IntersectsBounds(const nuBounds& a) const;

    // The extent of the bounds along dir (not normalised): [min, max] of dir · p.
    void AxisProjection(const nuVec3& dir, float& min, float& max) const;
    // Signed distance from the plane, 0 when the plane crosses the bounds.
    float PlaneDistance(const nuPlane& plane) const;
    // SIDE_FRONT, SIDE_BACK or SIDE_CROSS; bounds that reach within epsilon of the plane
    // cross it. Never SIDE_ON.
    int PlaneSide(const nuPlane& plane, float epsilon) const;
    // True when the segment touches the bounds (a touching segment counts).
    bool LineIntersection(const nuVec3& start, const nuVec3& end) const;
    // True when the ray start + t · dir, t ≥ 0, meets the bounds. scale receives the t of
    // the entry face, or 0 when the start lies inside; it is written even on a miss.
    bool RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale) const;
    // Distance from the point to the bounds, 0 inside.
    float ShortestDistance(const nuVec3& point) const;

    // The From… operations overwrite these bounds; any argument may be these bounds.
    // The points' bounds; cleared bounds when count is 0.
    void FromPoints(const nuVec3* points, int count);
    // The segment from point to point + translation.
    void FromPointTranslation(const nuVec3& point, const nuVec3& translation);
    // The axis-aligned bounds of the box bounds · axis + origin.
    void FromTransformedBounds(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis);
    // The transformed bounds swept along translation. A matrix with the three diagonal
    // entries exactly 1 is taken as the identity.
    void FromBoundsTranslation(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis,
                               const nuVec3& translation);
    // The arc swept by the point. From half a turn on, the cube around the whole circle:
    // centred on the rotation origin, half size the point's distance from it.
    void FromPointRotation(const nuVec3& point, const nuRotation& rotation);
    // The transformed bounds swept by the rotation; from half a turn on a cube centred on
    // the rotation origin that holds the bounds in every orientation.
    void FromBoundsRotation(const nuBounds& bounds, const nuVec3& origin, const nuMat3& axis,
                            const nuRotation& rotation);

    // The eight corners in corner order.
    void ToPoints(nuVec3 points[8]) const;

    // Where a ray from start along the unit vector dir leaves the bounds, found by casting
    // back from outside; a start away from the center may give a point past the surface.
    nuVec3 ExitPoint(const nuVec3& start, const nuVec3& dir) const;
    nuVec3 ExitPoint(const nuVec3& dir) const { return ExitPoint(GetCenter(), dir); }
    nuVec3 ExitVector(const nuVec3& start, const nuVec3& dir) const { return ExitPoint(start, dir) - start; }
    nuVec3 ExitVector(const nuVec3& dir) const { return ExitPoint(dir) - GetCenter(); }

private:
    nuVec3 b[2];
};

inline constexpr nuBounds bounds_zero(vec3_zero, vec3_zero);
