#pragma once
// nuWinding2: a convex polygon of at most MAX_POINTS_ON_WINDING_2D points in the xy plane,
// stored inline; the plane counterpart of nuWinding, with lines in the part of planes.
//
// Orientation: the points run clockwise (x to the right, y up), so the normal (-dy, dx) of
// an edge with direction (dx, dy) points out of the polygon. Edge i runs from p[i] to
// p[(i + 1) % numPoints].
//
// A line is a nuVec3 (a, b, c): a·x + b·y + c = 0, (a, b) its normal; the signed distance
// of a point is a·x + b·y + c (a true distance only for a unit normal).

#include "corelib/math/Vector.h"

constexpr int MAX_POINTS_ON_WINDING_2D = 16;

class nuWinding2 {
public:
    nuWinding2() : numPoints(0) {}

    int GetNumPoints() const { return numPoints; }
    void Clear() { numPoints = 0; }
    // Appends a point; past MAX_POINTS_ON_WINDING_2D prints a warning and returns false.
    bool AddPoint(const nuVec2& point);
    // Point i, 0 ≤ i < numPoints (not checked).
    nuVec2& operator[](int i) { return p[i]; }
    const nuVec2& operator[](int i) const { return p[i]; }

    // Keeps the part in front of the line; points within epsilon count as on it. With keepOn
    // a winding lying on the line stays. False when nothing is left. A cut that would need
    // MAX_POINTS_ON_WINDING_2D points or more leaves the winding as it is.
    bool ClipInPlace(const nuVec3& line, float epsilon = 0.1f, bool keepOn = false);
    // New front and back pieces owned by the caller (null for an empty side); returns the
    // side code. A winding on the line goes to back. A piece that would outgrow the inline
    // storage keeps its first points and a warning is printed.
    int Split(const nuVec3& line, float epsilon, nuWinding2** front, nuWinding2** back) const;
    // New heap windings owned by the caller: the same points, and the points reversed.
    nuWinding2* Copy() const;
    nuWinding2* Reverse() const;

    // Moves every point outwards along both neighbouring edge normals scaled by d.
    void Expand(float d);
    // Grows the outline into the region where the origin of the box bounds (minimum,
    // maximum) can lie while the box touches the polygon, adding axial bevels at corners
    // where the outline turns through an axis direction.
    void ExpandForAxialBox(const nuVec2 bounds[2]);

    // Signed: negative for the clockwise order; 0 below three points.
    float GetArea() const;
    // Minimum (1e30, 1e30) and maximum (-1e30, -1e30) for an empty winding.
    void GetBounds(nuVec2 bounds[2]) const;
    // The mean of the points; zero for an empty winding.
    nuVec2 GetCenter() const;
    // The distance from center to the farthest point; 0 for an empty winding.
    float GetRadius(const nuVec2& center) const;
    // A coordinate at or beyond ±131072.
    bool IsOutsideWorld() const;
    // Fewer than three edges longer than 0.2.
    bool IsTooSmall() const;

    // SIDE_FRONT, SIDE_BACK, SIDE_ON (also for no points) or SIDE_CROSS.
    int PlaneSide(const nuVec3& line, float epsilon = 0.1f) const;
    // The distance of the nearest point on the side the winding lies on, 0 when it crosses
    // the line, 1e30 for an empty winding.
    float PlaneDistance(const nuVec3& line) const;
    // Inside every edge with the given slack (edge normals not normalised).
    bool ContainsPoint(const nuVec2& point, float epsilon = 0.1f) const;
    // Does the segment touch the polygon (a segment wholly inside does)?
    bool LineIntersection(const nuVec2& start, const nuVec2& end) const;
    // Where the line start + t · dir meets the outline: scale1 the nearer t, scale2 the
    // farther, with the edges they lie on in edgeNums when given. False when the line
    // misses the polygon.
    bool RayIntersection(const nuVec2& start, const nuVec2& dir, float& scale1, float& scale2,
                         int* edgeNums = nullptr) const;
    // Prints each point.
    void Print() const;

    // The line through start and end, its normal pointing to the right of the direction.
    static nuVec3 LineFromPoints(const nuVec2& start, const nuVec2& end, bool normalize = false);
    static nuVec3 LineFromDirection(const nuVec2& start, const nuVec2& dir, bool normalize = false);
    // False for (nearly) parallel lines.
    static bool IntersectLines(const nuVec3& line1, const nuVec3& line2, nuVec2& point);
    // The axial line through point that bevels the corner between two consecutive edge
    // lines, when their normals pass through an axis direction.
    static bool AxialBevel(const nuVec3& line1, const nuVec3& line2, const nuVec2& point, nuVec3& bevel);

private:
    int numPoints;
    nuVec2 p[MAX_POINTS_ON_WINDING_2D];
};
