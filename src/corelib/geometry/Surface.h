#pragma once
// nuSurface: the indexed triangle mesh with edge connectivity that the patch and polytope
// surfaces, the collision model builder and the map compilers share. Beside the vertices
// and the three indexes per triangle it keeps an edge table and, per index, the signed
// number of the edge that starts there, so that topology questions and clipping by planes
// can walk from triangle to triangle without searching.
//
// Triangles are named by the index position where they start (0, 3, 6, ...). Edge 0 is a
// placeholder with all fields 0 so that real edge numbers (from 1) can carry a sign: +k
// runs along edge k from endpoints[0] to endpoints[1], −k the other way. A triangle's
// normal is (a − b) × (c − b) of its corners a, b, c in index order.
//
// Callers fill `vertices` and `indexes` and then call BuildEdges; every query that reads
// the edge data expects it to be current. A plain value: copies are deep.

#include <cstdint>

#include "corelib/List.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

struct surfEdge_t {
    int32_t endpoints[2]; // vertex numbers, the smaller first
    int32_t triStarts[2]; // triangle running endpoints[0] -> [1], and the one running back; −1 when none
};

class nuSurface {
public:
    nuSurface() = default;
    nuSurface(const nuSurface& other) = default;
    nuSurface& operator=(const nuSurface& other) = default;
    ~nuSurface() = default;

    // Frees all four lists; their granularities stay.
    void Clear();
    // Exchanges all four lists with another surface without copying.
    void SwapSurface(nuSurface& other);

    int GetNumIndexes() const { return indexes.Num(); }
    const int32_t* GetIndexes() const { return indexes.Ptr(); }
    int GetNumVertices() const { return vertices.Num(); }
    const nuDrawVert* GetVertices() const { return vertices.Ptr(); }
    const int32_t* GetEdgeIndexes() const { return triEdges.Ptr(); }
    int GetNumEdges() const { return edges.Num(); }
    const surfEdge_t* GetEdges() const { return edges.Ptr(); }
    const nuDrawVert& operator[](int index) const { return vertices[index]; }
    nuDrawVert& operator[](int index) { return vertices[index]; }

    // Rebuilds `edges` and `triEdges` from `indexes`. An edge used more than once in the
    // same direction remembers the last triangle that used it.
    void BuildEdges();
    // The signed number of the edge between u and w: + when u < w, − otherwise; 0 when
    // there is no such edge.
    int FindEdge(int u, int w) const;

    // Every edge has a triangle in both directions (true for a surface without edges).
    bool IsClosed() const;
    // All triangles form one island; false for a surface without triangles.
    bool IsConnected() const;
    // Closed, and no vertex lies more than epsilon in front of any triangle's plane.
    bool IsPolytope(float epsilon = 0.1f) const;

    // SIDE_FRONT, SIDE_BACK, SIDE_ON (also for no vertices) or SIDE_CROSS.
    int PlaneSide(const nuPlane& plane, float epsilon = 0.1f) const;
    // The signed distance of the nearest vertex; 0 when the vertices lie on both sides,
    // 1e30 when there are none.
    float PlaneDistance(const nuPlane& plane) const;

    // The nearest triangle crossed by the line start + scale · dir, behind the start too
    // (scale < 0). With backFaceCull, triangles crossed against their normal are skipped.
    // scale is 1e30 and the result false when nothing is hit.
    bool RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale,
                         bool backFaceCull = false) const;
    // Does the segment cross a triangle.
    bool LineIntersection(const nuVec3& start, const nuVec3& end) const;

    // Keeps the part in front of the plane. Triangles lying in the plane stay when keepOn
    // is set and they face the plane. False, with the surface emptied, when nothing remains.
    bool ClipInPlace(const nuPlane& plane, float epsilon = 0.1f, bool keepOn = false);
    // Splits into new front and back surfaces that the caller deletes; either is null when
    // nothing lies on that side. The result is the side code of the whole surface. When the
    // plane crosses it, each on-plane array that is not null receives the index positions,
    // in its half's index list, of the edges that lie in the plane, followed by −1; it must
    // have room for MaxOnPlaneEdges() entries.
    int Split(const nuPlane& plane, float epsilon, nuSurface** front, nuSurface** back,
              int* frontOnPlaneEdges = nullptr, int* backOnPlaneEdges = nullptr) const;
    // Room that either on-plane array of Split may need, the terminating −1 included.
    int MaxOnPlaneEdges() const { return indexes.Num() + 1; }

    nuList<nuDrawVert> vertices;
    nuList<int32_t> indexes;
    nuList<surfEdge_t> edges;
    nuList<int32_t> triEdges;

private:
    // The plane of the triangle starting at index position i: normalized normal snapped
    // onto an axis. False, with no plane, for a triangle of zero area.
    bool TrianglePlane(int i, nuPlane& plane) const;
    // Whether the first triangle faces the plane (its normal · the plane normal has a clear
    // sign bit); false when there is no triangle.
    bool FirstTriangleFaces(const nuPlane& plane) const;
};
