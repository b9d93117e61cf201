#pragma once
// nuSurface_Polytope: a triangle surface that describes a closed convex solid, built from
// its bounding planes or fitted to bounds as a tetrahedron, box or octahedron, and split by
// a plane into two closed halves. It adds no data to nuSurface.
//
// Every triangle faces out of the solid by the surface's triangle normal (a − b) × (c − b),
// so each construction passes IsPolytope.

#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/Surface.h"
#include "corelib/math/Plane.h"

class nuSurface_Polytope : public nuSurface {
public:
    nuSurface_Polytope() = default;

    // Appends the faces of the solid behind all the planes (their normals face outwards).
    // Corners closer than 0.1 on every axis share a vertex. A plane set that bounds nothing
    // adds nothing; callers start from an empty polytope.
    void BuildFromPlanes(const nuPlane* planes, int numPlanes);

    // Replace the surface by a solid fitted to the bounds. Only the vertex positions are
    // set; every other vertex field is zero.
    void SetupTetrahedron(const nuBounds& bounds);
    void SetupHexahedron(const nuBounds& bounds);
    void SetupOctahedron(const nuBounds& bounds);

    // Splits into two new polytopes that the caller deletes (both always made, the side that
    // gets nothing left empty) and returns the side code. When the plane crosses the solid
    // each half is closed over the cut by triangles lying in the plane, fanned from a new
    // vertex at the middle of the cut.
    int SplitPolytope(const nuPlane& plane, float epsilon, nuSurface_Polytope** front,
                      nuSurface_Polytope** back) const;

private:
    // Writes the positions and triangles of a fitted solid and rebuilds the edges.
    void SetupFitted(const nuBounds& bounds, const nuVec3* unitVerts, int numVerts, const int* tris,
                     int numIndexes);
    // Closes a half over the cut outline whose in-plane edges start at the given index
    // positions (ended by −1).
    void CloseCut(const int* onPlaneEdges);
};
