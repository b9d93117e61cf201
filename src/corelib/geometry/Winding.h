#pragma once
// nuWinding: a convex polygon in space, the working polygon of the map and navigation
// compilers, of collision model building and of the view frustum code. Its points are
// nuVec5: a position followed by texture coordinates s, t.
//
// Orientation: the points run clockwise seen from the side into which the winding's
// normal points; the normal is (p[1] - c) × (p[0] - c) with c the mean of the points.
// Every operation that makes points (InitFromPlane, the clips and splits) keeps that
// order. Edge i runs from p[i] to p[(i + 1) % numPoints].
//
// nuFixedWinding keeps up to MAX_POINTS_ON_WINDING points inline and never allocates;
// growing it past that prints a warning and fails. All growth goes through the virtual
// ReAllocate, so the same code serves both kinds.
//
// Plane conventions: a nuPlane's distance of a point is normal · x + d; where an operation
// takes a normal and a separate dist, the plane is normal · x = dist.

#include "corelib/geometry/Bounds.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

constexpr int MAX_POINTS_ON_WINDING = 64;

class nuWinding {
public:
    nuWinding() : numPoints(0), p(nullptr), allocedSize(0) {}
    // Room for n points (none in use).
    explicit nuWinding(int n);
    // The given points, s and t 0 for the positions-only form.
    nuWinding(const nuVec3* verts, int n);
    nuWinding(const nuVec5* verts, int n);
    nuWinding(const nuWinding& w);
    virtual ~nuWinding();

    // Copies the points; a fixed winding keeps the first MAX_POINTS_ON_WINDING of a larger one.
    nuWinding& operator=(const nuWinding& w);

    // No points and no storage (a fixed winding keeps its storage).
    virtual void Clear();
    // Room for n points, rounded up to a multiple of 4; keep copies the points in use.
    // Always true for heap windings; false for a fixed winding asked for more than it holds.
    virtual bool ReAllocate(int n, bool keep = false);

    int GetNumPoints() const { return numPoints; }
    int GetAllocedSize() const { return allocedSize; }
    // Room for n points: ReAllocate only when the capacity is too small.
    bool EnsureAlloced(int n, bool keep = false) { return n <= allocedSize || ReAllocate(n, keep); }
    // Sets the count, growing the storage (points kept) when needed; false, with nothing
    // changed, when a fixed winding cannot hold that many. New points are not initialised.
    bool SetNumPoints(int n);
    // Appends a point; false when a fixed winding is full.
    bool AddPoint(const nuVec5& point);
    bool AddPoint(const nuVec3& point) { return AddPoint(nuVec5(point.x, point.y, point.z, 0.0f, 0.0f)); }

    // Point i, 0 ≤ i < numPoints (not checked).
    nuVec5& operator[](int i) { return p[i]; }
    const nuVec5& operator[](int i) const { return p[i]; }

    // New heap windings (always the plain class) owned by the caller: the same points, and
    // the points in reverse order.
    nuWinding* Copy() const;
    nuWinding* Reverse() const;
    void ReverseInPlace();

    // Inserts the position at spot (spot = numPoints appends) with s = t = 0; a bad spot is
    // a fatal error. On a full fixed winding nothing is inserted.
    void insertPoint(const nuVec3& point, int spot);
    // Removes point i; a bad index is a fatal error.
    void removePoint(int point);

    // A square of half size 262144 on the plane normal · x = dist, its winding normal the
    // given normal.
    void InitFromPlane(const nuVec3& normal, float dist);
    // Prints each point's position.
    void Print() const;

    float GetArea() const;
    static float AreaOfTriangle(const nuVec3& a, const nuVec3& b, const nuVec3& c);
    // Cleared bounds for an empty winding.
    void GetBounds(nuBounds& bounds) const;
    // The mean of the positions; zero for an empty winding.
    nuVec3 GetCenter() const;
    // The distance from center to the farthest point; 0 for an empty winding.
    float GetRadius(const nuVec3& center) const;
    // The unit winding normal; zero below three points or for points on one line.
    nuVec3 GetNormal() const;
    // The winding's plane, its normal snapped onto an axis where it lies on one; all zero
    // below three points.
    void GetPlane(nuPlane& plane) const;
    // The winding's unit normal (not snapped) and dist = normal · p[0]; zero below three
    // points.
    void GetPlane(nuVec3& normal, float& dist) const;

    // SIDE_FRONT, SIDE_BACK, SIDE_ON (also for no points) or SIDE_CROSS.
    int PlaneSide(const nuPlane& plane, float epsilon) const;
    // The distance of the nearest point on the side the winding lies on, 0 when it crosses
    // the plane, 1e30 for an empty winding.
    float PlaneDistance(const nuPlane& plane) const;

    // Fewer than three edges longer than 0.2.
    bool IsTooSmall() const;
    // A coordinate at or beyond ±131072.
    bool IsOutsideWorld() const;
    // The validity check: at least three points, area 1 or more, inside the world, on one
    // plane, no degenerate edge, convex. The first fault is printed when print is set.
    bool Check(bool print = true) const;
    // Inside every edge with the given slack (the edge normals are not normalised, so the
    // slack scales with the edge length); true for an empty winding.
    bool ContainsPoint(const nuVec3& normal, const nuVec3& point, float epsilon) const;
    // Does the segment pass through the winding? windingPlane is the winding's plane;
    // backFaceCull refuses segments that start behind it.
    bool LineIntersection(const nuPlane& windingPlane, const nuVec3& start, const nuVec3& end,
                          bool backFaceCull = false) const;
    // Does the line start + scale · dir pass through the winding? scale receives where it
    // meets the plane (0 when dir is parallel to it). backFaceCull refuses lines that run
    // against the winding normal.
    bool RayIntersection(const nuPlane& windingPlane, const nuVec3& start, const nuVec3& dir, float& scale,
                         bool backFaceCull = false) const;
    // True when a point of either winding lies more than 0.2 in front of the other's plane.
    bool IsConcaveWith(const nuWinding& w2, const nuVec3& normal1, const nuVec3& normal2, float dist1,
                       float dist2) const;

    // Clipping, splitting and merging (WindingClip.cpp).

    // Keeps the part in front of the plane; points within epsilon of it count as on it. With
    // keepOn a winding lying on the plane stays. False when nothing is left.
    bool ClipInPlace(const nuPlane& plane, float epsilon = 0.1f, bool keepOn = false);
    // ClipInPlace for heap windings: deletes this winding and returns null when nothing is
    // left, otherwise returns this winding.
    nuWinding* ClipOrDelete(const nuPlane& plane, float epsilon = 0.1f, bool keepOn = false);
    // New front and back pieces owned by the caller (null for an empty side); returns the
    // side code. A winding on the plane goes to the side its own normal faces.
    int Split(const nuPlane& plane, float epsilon, nuWinding** front, nuWinding** back) const;
    // Merges this winding with w, a neighbour on the other side of a shared edge in the
    // same plane, into a new heap winding; null when they share no edge or the union is
    // not convex. Straight corners at the shared edge's ends are dropped unless keep is set.
    nuWinding* TryMerge(const nuWinding& w, const nuVec3& planeNormal, bool keep = false) const;
    // Grows this winding, a convex hull in the plane with the given normal, by a point or
    // by all points of w.
    void AddPointToHull(const nuVec3& point, const nuVec3& normal, float epsilon = 0.1f);
    void AddWindingToHull(const nuWinding* w, const nuVec3& normal, float epsilon = 0.1f);
    // Inserts a point lying strictly inside an edge; false when it lies on no edge, at a
    // corner, or a full fixed winding cannot take it.
    bool InsertPointOnEdge(const nuVec3& point, const nuPlane& plane, float epsilon = 0.1f);
    // Removes each point closer than epsilon to its predecessor.
    void DropCoincidentPoints(float epsilon = 0.1f);
    // Removes each point within epsilon of the line of its predecessor's edge (windings of
    // more than three points only).
    void DropColinearPoints(const nuVec3& normal, float epsilon = 0.1f);

protected:
    int numPoints;
    nuVec5* p;
    // Capacity of p in points; a multiple of 4 for heap windings.
    int allocedSize;
};

class nuFixedWinding : public nuWinding {
public:
    nuFixedWinding();
    explicit nuFixedWinding(const nuWinding& w);
    nuFixedWinding(const nuFixedWinding& w);
    ~nuFixedWinding() override;

    nuFixedWinding& operator=(const nuWinding& w);
    nuFixedWinding& operator=(const nuFixedWinding& w);

    // Forgets the points; the inline storage stays.
    void Clear() override;
    // True up to MAX_POINTS_ON_WINDING without change; beyond it prints the overflow
    // warning and fails.
    bool ReAllocate(int n, bool keep = false) override;

    // Keeps the front part in this winding and writes the back part into back; returns the
    // side code. Nothing changes when the winding lies on one side. When either part
    // outgrows its storage the split stops with SIDE_FRONT, this winding unchanged.
    int Split(nuWinding* back, const nuPlane& plane, float epsilon = 0.1f);
    using nuWinding::Split;

protected:
    nuVec5 data[MAX_POINTS_ON_WINDING];
};
