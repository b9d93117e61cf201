#pragma once
// nuBox: an oriented box, a center, three half sizes and three orthonormal axes held as
// the rows of a matrix. A point of the box is center + Σ_k s_k · axis[k] with
// |s_k| ≤ extents[k]; a local point q goes to the world as q · axis + center.
//
// A cleared box has extents -1e30 and counts as cleared while extents[0] < 0. Corners are
// numbered as those of nuBounds: corner i takes +extents[0] for i in {1, 2, 5, 6},
// +extents[1] for i in {2, 3, 6, 7} and +extents[2] for i ≥ 4.

#include "corelib/math/Matrix.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

class nuBounds;
class nuRotation;

class nuBox {
public:
    nuVec3 center;
    nuVec3 extents;
    nuMat3 axis;

    // Leaves the fields unset.
    nuBox() = default;
    constexpr nuBox(const nuVec3& boxCenter, const nuVec3& boxExtents, const nuMat3& boxAxis)
        : center(boxCenter), extents(boxExtents), axis(boxAxis) {}
    // The box of a single point.
    explicit constexpr nuBox(const nuVec3& point)
        : center(point), extents(0.0f, 0.0f, 0.0f), axis(mat3_identity) {}
    // The bounds placed with the axis and the origin: center = bounds center · axis + origin.
    nuBox(const nuBounds& bounds, const nuVec3& origin, const nuMat3& boxAxis);

    const nuVec3& GetCenter() const { return center; }
    const nuVec3& GetExtents() const { return extents; }
    const nuMat3& GetAxis() const { return axis; }
    // The product of the three sizes; 0 for a cleared or inverted box.
    float GetVolume() const {
        if (extents.x < 0.0f || extents.y < 0.0f || extents.z < 0.0f) {
            return 0.0f;
        }
        return 8.0f * extents.x * extents.y * extents.z;
    }

    bool Compare(const nuBox& a) const {
        return center.Compare(a.center) && extents.Compare(a.extents) && axis.Compare(a.axis);
    }
    bool Compare(const nuBox& a, float epsilon) const {
        return center.Compare(a.center, epsilon) && extents.Compare(a.extents, epsilon) &&
               axis.Compare(a.axis, epsilon);
    }
    bool operator==(const nuBox& a) const { return Compare(a); }
    bool operator!=(const nuBox& a) const { return !Compare(a); }

    void Clear() {
        center.Zero();
        extents.Set(-1e30f, -1e30f, -1e30f);
        axis.Identity();
    }
    bool IsCleared() const { return extents[0] < 0.0f; }

    // Grow the box to hold the point, keeping its frame or turning towards the point,
    // whichever gives the smaller volume. False when the point was already inside.
    bool AddPoint(const nuVec3& v);
    // Grow the box to hold a, in the tightest of four candidate frames. True only when this
    // box takes a's place (it was cleared or lies inside a); a merge returns false.
    bool AddBox(const nuBox& a);

    // The bounds of the box in the frame whose rows are `frame`.
    void AxisProjection(const nuMat3& frame, nuBounds& bounds) const;
    // [min, max] of dir · p over the box; dir is not normalised.
    void AxisProjection(const nuVec3& dir, float& min, float& max) const;
    // The eight corners in corner order.
    void ToPoints(nuVec3 points[8]) const;

    // Signed distance from the plane, 0 when the plane crosses the box.
    float PlaneDistance(const nuPlane& plane) const;
    // SIDE_FRONT, SIDE_BACK or SIDE_CROSS (never SIDE_ON); within epsilon counts as crossing.
    int PlaneSide(const nuPlane& plane, float epsilon) const;
    // Separating-axis test; touching boxes intersect.
    bool IntersectsBox(const nuBox& a) const;
    // True when the segment touches the box.
    bool LineIntersection(const nuVec3& start, const nuVec3& end) const;
    // The line start + t · dir against the box: scale1 and scale2 receive the t where it
    // enters and leaves (also behind the start). A direction that never leaves a slab
    // keeps -1e30 or 1e30.
    bool RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const;

    // The From… operations overwrite this box; the box arguments may be this box.
    // The box of the points along the principal axes of their covariance, in order of
    // increasing spread; no points give the cleared box.
    void FromPoints(const nuVec3* points, int count);
    // The segment from point to point + translation, its direction as axis 0.
    void FromPointTranslation(const nuVec3& point, const nuVec3& translation);
    void FromBoxTranslation(const nuBox& box, const nuVec3& translation);
    // The arc the point sweeps, the rotation axis as axis 0.
    void FromPointRotation(const nuVec3& point, const nuRotation& rotation);
    void FromBoxRotation(const nuBox& box, const nuRotation& rotation);

    // The outline of the box seen along dir or from origin: up to six corners, returned
    // with their count (0, 4 or 6; 0 when no outline exists, e.g. from inside the box).
    int SilhouetteForDirection(const nuVec3& dir, nuVec3 silVerts[6]) const;
    int SilhouetteForOrigin(const nuVec3& origin, nuVec3 silVerts[6]) const;
};

inline constexpr nuBox box_zero(vec3_zero, vec3_zero, mat3_identity);
