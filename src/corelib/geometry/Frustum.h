#pragma once
// nuFrustum: the view volume, a pyramid with its apex at `origin` looking along axis row 0
// (row 1 left, row 2 up), cut by a near and a far plane, with a rectangular cross-section
// of half-width `leftExtent` and half-height `upExtent` at the far plane. The renderer
// culls, intersects and projects bounds, boxes, spheres and other frusta with it every
// frame, so the tests work from a few dot products and pick single extreme corners
// instead of visiting all eight.
//
// Local space: a point p becomes ((p - origin) · row 0, (p - origin) · row 1,
// (p - origin) · row 2). A local point (x, y, z) lies inside when near ≤ x ≤ far,
// |y| ≤ x · left / far and |z| ≤ x · up / far; the boundary is inside.
//
// Corner orders. Ring order runs (+left +up), (-left +up), (-left -up), (+left -up);
// sign order runs (-left -up), (-left +up), (+left -up), (+left +up), so its index is 2 for
// a positive left sign plus 1 for a positive up sign. Both give the near corners first,
// then the far corners in the same order. The corner edge vectors run from `origin` to
// the far corners in sign order.
//
// Culling answers "certainly outside" (true) or "possibly inside"; the Intersects… tests
// are exact. Empty volumes (cleared bounds, cleared boxes, spheres of negative radius,
// frusta whose near plane lies beyond the far plane) are culled, intersect nothing and
// have no projected range.

#include "corelib/geometry/Bounds.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

class nuBox;
class nuSphere;
class nuWinding;

// Side cull bits of a local point against the four side planes.
enum { FRUSTUM_CULL_LEFT = 1, FRUSTUM_CULL_RIGHT = 2, FRUSTUM_CULL_UP = 4, FRUSTUM_CULL_DOWN = 8 };

// The six-plane cull code of a local point.
enum {
    FRUSTUM_CODE_NEAR = 1,
    FRUSTUM_CODE_FAR = 2,
    FRUSTUM_CODE_LEFT = 4,
    FRUSTUM_CODE_RIGHT = 8,
    FRUSTUM_CODE_UP = 16,
    FRUSTUM_CODE_DOWN = 32
};

class nuFrustum {
public:
    nuVec3 origin;
    nuMat3 axis;
    float nearDistance;
    float farDistance;
    float leftExtent;
    float upExtent;
    // Always 1 / farDistance; every operation that changes farDistance sets it.
    float invFarDistance;

    // Sets the near and far distances to 0 and leaves the rest unset.
    nuFrustum() : nearDistance(0.0f), farDistance(0.0f) {}

    void SetOrigin(const nuVec3& frustumOrigin) { origin = frustumOrigin; }
    void SetAxis(const nuMat3& frustumAxis) { axis = frustumAxis; }
    // All four distances at once.
    void SetSize(float dNear, float dFar, float dLeft, float dUp) {
        nearDistance = dNear;
        farDistance = dFar;
        leftExtent = dLeft;
        upExtent = dUp;
        invFarDistance = 1.0f / dFar;
    }
    // A new far distance with the same opening angles: the extents scale with it.
    void SetFarDistance(float dFar);

    const nuVec3& GetOrigin() const { return origin; }
    const nuMat3& GetAxis() const { return axis; }
    float GetNearDistance() const { return nearDistance; }
    float GetFarDistance() const { return farDistance; }
    float GetLeftExtent() const { return leftExtent; }
    float GetUpExtent() const { return upExtent; }
    // The middle of the frustum's axis between the near and far planes.
    nuVec3 GetCenter() const { return origin + axis[0] * ((nearDistance + farDistance) * 0.5f); }

    // Local space of this frustum.
    nuVec3 ToLocalPoint(const nuVec3& p) const { return axis * (p - origin); }
    nuVec3 ToLocalDir(const nuVec3& dir) const { return axis * dir; }
    // Another frustum expressed in this frustum's local space.
    nuFrustum ToLocalFrustum(const nuFrustum& other) const;

    // Corners and projections.
    void CornerPoints(nuVec3 points[8]) const;
    void SignOrderCorners(nuVec3 points[8]) const;
    void SignOrderCorners(nuVec3 points[8], nuVec3 edges[4]) const;
    // The near corners in ring order, then the corner edges in ring order cut at the given
    // fractions (1 is the far corner, 0 the apex).
    void ClippedCornerPoints(const float fractions[4], nuVec3 points[8]) const;
    // [min, max] of dir · p over the frustum; the second form reuses the sign-order corners
    // and edge vectors.
    void AxisProjection(const nuVec3& dir, float& min, float& max) const;
    void AxisProjection(const nuVec3& dir, float& min, float& max, const nuVec3 points[8],
                        const nuVec3 edges[4]) const;
    // The least and greatest values along each row of axes.
    void AxisProjection(const nuMat3& axes, nuBounds& bounds) const;
    // Signed distance from the plane, 0 when the plane crosses the frustum.
    float PlaneDistance(const nuPlane& plane) const;
    // SIDE_FRONT, SIDE_BACK or SIDE_CROSS (never SIDE_ON); within epsilon counts as crossing.
    int PlaneSide(const nuPlane& plane, float epsilon) const;
    // The boundary counts as inside.
    bool ContainsPoint(const nuVec3& point) const;

    // Move the far plane to where the volume ends along row 0, keeping the opening angles.
    // False when the volume lies wholly before the near plane (or is empty): the far
    // distance then becomes near distance + 1.
    bool FitFarToBounds(const nuBounds& bounds);
    bool FitFarToBox(const nuBox& box);
    bool FitFarToFrustum(const nuFrustum& other);
    bool FitFarToSphere(const nuSphere& sphere);

    // Near, far, then the side planes up, right, down and left (the ring order of their
    // far edges); every normal points out of the frustum.
    void BoundingPlanes(nuPlane planes[6]) const;

    // Culling: true when the volume certainly lies outside.
    bool IsCulled(const nuVec3& point) const;
    bool IsCulled(const nuBounds& bounds) const;
    bool IsCulled(const nuBox& box) const;
    bool IsCulled(const nuSphere& sphere) const;
    bool IsCulled(const nuFrustum& other) const;
    // Only the positions of the winding's points count; a winding without points is culled.
    bool IsCulled(const nuWinding& winding) const;
    // A box given in local space: row k of axes is its axis k in local coordinates.
    bool IsLocalBoxCulled(const nuVec3& localCenter, const nuVec3& extents, const nuMat3& localAxes) const;
    // Another frustum in local space with its sign-order corners and edge vectors.
    bool IsLocalFrustumCulled(const nuFrustum& localFrustum, const nuVec3 points[8],
                              const nuVec3 edges[4]) const;
    // Writes the six-plane code of each local point; true when they share a bit (all lie
    // outside one plane). No points are culled.
    bool LocalCullCodes(const nuVec3* points, int count, int* codes) const;

    // Exact overlap tests; touching may count either way.
    bool IntersectsBounds(const nuBounds& bounds) const;
    bool IntersectsBox(const nuBox& box) const;
    bool IntersectsFrustum(const nuFrustum& other) const;
    bool IntersectsSphere(const nuSphere& sphere) const;
    bool IntersectsWinding(const nuWinding& winding) const;
    // True when the segment touches the frustum.
    bool LineIntersection(const nuVec3& start, const nuVec3& end) const;
    // The line start + t · dir: scale1 and scale2 receive the least and greatest t where it
    // crosses the surface (also behind the start). True when the start lies inside or the
    // line meets the frustum.
    bool RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const;

    // The pieces of the overlap tests. Points and edges are sign-order corners and edge
    // vectors of frame expressed in the bounds' space.
    bool CornersOutsideBounds(const nuBounds& bounds, const nuFrustum& frame, const nuVec3 points[8],
                              const nuVec3 edges[4]) const;
    // Points in edge-list order (0-3 around one face, 4-7 around the other): true at the
    // first of the twelve edges that touches the bounds. The near ring is skipped when this
    // frustum's near distance is 0.
    bool EdgesCrossBounds(const nuVec3 points[8], const nuBounds& bounds) const;
    // The same walk with local points against this frustum.
    bool EdgesCrossLocal(const nuVec3 points[8], bool testFirstRing) const;
    bool LocalLineIntersection(const nuVec3& start, const nuVec3& end) const;
    bool LocalRayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const;

    // A frustum from projectionOrigin that just encloses the volume, reaching farDistance.
    // False when none can be built (the volume reaches within one unit of the origin, or
    // the origin lies at its center); the frustum is then empty (near, far and the inverse
    // far distance 0).
    bool EncloseProjection(const nuBox& box, const nuVec3& projectionOrigin, float dFar);
    bool EncloseProjection(const nuBounds& bounds, const nuVec3& projectionOrigin, float dFar);
    bool EncloseProjection(const nuSphere& sphere, const nuVec3& projectionOrigin, float dFar);

    // Projected range of a volume: x the depth along row 0 from the apex, y and z the view
    // coordinates, ±1 on the side planes (+1 left and up). Only the part inside the four
    // side planes counts; the near and far planes do not clip. False, with the range
    // cleared, when the volume lies wholly outside one side plane.
    bool ProjectedRange(const nuBounds& bounds, nuBounds& range) const;
    bool ProjectedRange(const nuBox& box, nuBounds& range) const;
    bool ProjectedRange(const nuSphere& sphere, nuBounds& range) const;
    bool ProjectedRange(const nuFrustum& other, nuBounds& range) const;
    // False also for a winding without points.
    bool ProjectedRange(const nuWinding& winding, nuBounds& range) const;
    // Adds a local segment to the range and returns the side cull bits of its ends.
    void AddLocalEdgeComputeCull(const nuVec3& start, const nuVec3& end, int& startCull, int& endCull,
                                 nuBounds& range) const;
    // Adds the side-plane crossings of a local segment whose ends' cull bits are known.
    void AddLocalEdgeKnownCull(const nuVec3& start, const nuVec3& end, int startCull, int endCull,
                               nuBounds& range) const;

    // The projected range of the frustum projected clipped to the box clip. Always true;
    // the range stays cleared when nothing of the clipped frustum is in view.
    bool ClippedProjectedRange(const nuFrustum& projected, const nuBox& clip, nuBounds& range) const;
    // Where each corner edge (ring order) leaves the box, as a fraction of the edge (never
    // below (near + 1) / far), and the face it leaves through (1 -x, 2 +x, 4 -y, 8 +y,
    // 16 -z, 32 +z).
    void ClipCornerEdgesToBox(const nuBox& box, float fractions[4], int clipFaces[4]) const;
    // Clips the segment i → j of localPoints (this frustum's local space) to the four side
    // planes and writes the clipped ends from the matching outPoints, with the side plane
    // (0 left, 1 right, 2 up, 3 down) each end was cut at, or -1. False when nothing is left.
    bool ClipLocalSegmentToSides(const nuVec3* localPoints, const nuVec3* outPoints, int i, int j,
                                 nuVec3& start, nuVec3& end, int& startPlane, int& endPlane) const;
    // Adds the edges from the two far points bounding side plane clipPlane to point; false
    // for a clip plane below 0.
    bool AddClipPlaneEdges(const nuVec3 farPoints[4], const int farCull[4], const nuVec3& point,
                           int pointCull, int clipPlane, nuBounds& range) const;

private:
    // Sign-order indexes of the corners with the least and the greatest dir · p, from the
    // rows 1 and 2 of the frame the corners were made with and its corner edge vectors.
    static int LeastCorner(const nuVec3& dir, const nuVec3& row1, const nuVec3& row2, const nuVec3 edges[4]);
    static int GreatestCorner(const nuVec3& dir, const nuVec3& row1, const nuVec3& row2,
                              const nuVec3 edges[4]);
    // The far distance changed to dFar with the extents scaled along.
    void ApplyFarDistance(float dFar);
    // The side-plane crossings of a local segment for the planes in mask.
    void AddLocalSideCrossings(const nuVec3& start, const nuVec3& end, int mask, nuBounds& range) const;
    // The view's corner rays for the cull bits in outside: each ray from the apex through a
    // corner that the volume reaches beyond both adjacent sides.
    template <typename hitTest_t>
    void AddCornerRays(int outside, nuBounds& range, hitTest_t&& hitTest) const;
};

// The eight corners of an oriented box in box corner order: (-,-,-), (+,-,-), (+,+,-),
// (-,+,-), then the same with +z, the signs applying to extents along the axis rows.
void BoxCornerPoints(const nuVec3& center, const nuVec3& extents, const nuMat3& axis, nuVec3 points[8]);
// The fractions of start → start + dir where the line crosses the faces of the bounds:
// scale1 the least, scale2 the greatest (1e30 and -1e30 when it crosses none).
void RayFractionsInBounds(const nuBounds& bounds, const nuVec3& start, const nuVec3& dir, float& scale1,
                          float& scale2);
