// Convex polytopes as triangle surfaces: built from bounding planes, fitted to bounds, and
// split into two closed halves.

#include "corelib/geometry/Surface_Polytope.h"

#include <cmath>

#include "corelib/geometry/Scratch.h"
#include "corelib/geometry/Winding.h"

namespace {

// Corners of neighbouring faces closer than this on every axis are one vertex; the faces
// are cut from huge windings, so their shared corners differ by rounding.
constexpr float VERTEX_MERGE_EPSILON = 0.1f;
constexpr float CLIP_EPSILON = 0.1f;

// The fitted solids in units of the half extent. Each triangle runs clockwise seen from
// outside, so that its normal (a − b) × (c − b) points out of the solid.
const nuVec3 tetrahedronVerts[4] = {
    nuVec3(0.0f, 0.0f, 1.0f),
    nuVec3(0.94280905f, 0.0f, -0.33333334f),
    nuVec3(-0.47140452f, 0.8164966f, -0.33333334f),
    nuVec3(-0.47140452f, -0.8164966f, -0.33333334f),
};
const int tetrahedronTris[12] = {0, 2, 1, 0, 3, 2, 0, 1, 3, 1, 2, 3};

const nuVec3 hexahedronVerts[8] = {
    nuVec3(-1.0f, -1.0f, -1.0f), nuVec3(1.0f, -1.0f, -1.0f), nuVec3(1.0f, 1.0f, -1.0f),
    nuVec3(-1.0f, 1.0f, -1.0f),  nuVec3(-1.0f, -1.0f, 1.0f), nuVec3(1.0f, -1.0f, 1.0f),
    nuVec3(1.0f, 1.0f, 1.0f),    nuVec3(-1.0f, 1.0f, 1.0f),
};
const int hexahedronTris[36] = {0, 2, 3, 0, 1, 2, 0, 5, 1, 0, 4, 5, 0, 7, 4, 0, 3, 7,
                                6, 1, 5, 6, 2, 1, 6, 3, 2, 6, 7, 3, 6, 4, 7, 6, 5, 4};

const nuVec3 octahedronVerts[6] = {
    nuVec3(1.0f, 0.0f, 0.0f),  nuVec3(-1.0f, 0.0f, 0.0f), nuVec3(0.0f, 1.0f, 0.0f),
    nuVec3(0.0f, -1.0f, 0.0f), nuVec3(0.0f, 0.0f, 1.0f),  nuVec3(0.0f, 0.0f, -1.0f),
};
const int octahedronTris[24] = {4, 2, 0, 4, 1, 2, 4, 3, 1, 4, 0, 3, 5, 0, 2, 5, 2, 1, 5, 1, 3, 5, 3, 0};

} // namespace

void nuSurface_Polytope::BuildFromPlanes(const nuPlane* planes, int numPlanes) {
    for (int i = 0; i < numPlanes; i++) {
        nuFixedWinding w;
        w.InitFromPlane(planes[i].Normal(), -planes[i].d);
        for (int j = 0; j < numPlanes && w.GetNumPoints() > 0; j++) {
            if (j == i) {
                continue;
            }
            if (!w.ClipInPlace(-planes[j], CLIP_EPSILON, true)) {
                break;
            }
        }
        const int numPoints = w.GetNumPoints();
        if (numPoints == 0) {
            continue;
        }

        int vertexNum[MAX_POINTS_ON_WINDING];
        for (int k = 0; k < numPoints; k++) {
            const nuVec3& point = w[k].ToVec3();
            int found = -1;
            for (int v = 0; v < vertices.Num(); v++) {
                const nuVec3& position = vertices[v].position;
                if (std::fabs(position.x - point.x) <= VERTEX_MERGE_EPSILON &&
                    std::fabs(position.y - point.y) <= VERTEX_MERGE_EPSILON &&
                    std::fabs(position.z - point.z) <= VERTEX_MERGE_EPSILON) {
                    found = v;
                    break;
                }
            }
            if (found < 0) {
                nuDrawVert vert;
                vert.position = point;
                found = vertices.Append(vert);
            }
            vertexNum[k] = found;
        }
        // The winding runs clockwise seen from the plane's front, the outside of the solid,
        // which is the order that makes the triangles face out.
        for (int k = 2; k < numPoints; k++) {
            indexes.Append(vertexNum[0]);
            indexes.Append(vertexNum[k - 1]);
            indexes.Append(vertexNum[k]);
        }
    }
    BuildEdges();
}

void nuSurface_Polytope::SetupFitted(const nuBounds& bounds, const nuVec3* unitVerts, int numVerts,
                                     const int* tris, int numIndexes) {
    const nuVec3 center = (bounds[0] + bounds[1]) * 0.5f;
    const nuVec3 extents = bounds[1] - center;
    vertices.SetNum(numVerts);
    for (int i = 0; i < numVerts; i++) {
        vertices[i].Clear();
        vertices[i].position.Set(center.x + unitVerts[i].x * extents.x, center.y + unitVerts[i].y * extents.y,
                                 center.z + unitVerts[i].z * extents.z);
    }
    indexes.SetNum(numIndexes);
    for (int i = 0; i < numIndexes; i++) {
        indexes[i] = tris[i];
    }
    BuildEdges();
}

void nuSurface_Polytope::SetupTetrahedron(const nuBounds& bounds) {
    SetupFitted(bounds, tetrahedronVerts, 4, tetrahedronTris, 12);
}

void nuSurface_Polytope::SetupHexahedron(const nuBounds& bounds) {
    SetupFitted(bounds, hexahedronVerts, 8, hexahedronTris, 36);
}

void nuSurface_Polytope::SetupOctahedron(const nuBounds& bounds) {
    SetupFitted(bounds, octahedronVerts, 6, octahedronTris, 24);
}

int nuSurface_Polytope::SplitPolytope(const nuPlane& plane, float epsilon, nuSurface_Polytope** front,
                                      nuSurface_Polytope** back) const {
    const int maxOnPlane = MaxOnPlaneEdges();
    nuScratchArray<int, 256> frontOnPlane(maxOnPlane);
    nuScratchArray<int, 256> backOnPlane(maxOnPlane);

    nuSurface* halves[2] = {nullptr, nullptr};
    const int side = Split(plane, epsilon, &halves[0], &halves[1], frontOnPlane.Ptr(), backOnPlane.Ptr());

    nuSurface_Polytope* polytopes[2] = {new nuSurface_Polytope, new nuSurface_Polytope};
    for (int s = 0; s < 2; s++) {
        if (halves[s] != nullptr) {
            polytopes[s]->SwapSurface(*halves[s]);
            delete halves[s];
        }
    }
    *front = polytopes[0];
    *back = polytopes[1];

    if (side != SIDE_CROSS) {
        return side;
    }
    polytopes[0]->CloseCut(frontOnPlane.Ptr());
    polytopes[1]->CloseCut(backOnPlane.Ptr());
    return SIDE_CROSS;
}

void nuSurface_Polytope::CloseCut(const int* onPlaneEdges) {
    // Each recorded edge runs along the cut outline in the direction of the triangle that
    // uses it; the cap runs it the other way. The fan is taken from a new vertex at the mean
    // of the outline rather than from an outline corner: cuts through the diagonals of
    // triangulated faces put several outline points on one straight side, and a fan from a
    // corner on that side would make slivers whose planes point anywhere.
    const auto edgeEnds = [this](int position, int& start, int& end) {
        const int triStart = position - position % 3;
        start = indexes[position];
        end = indexes[triStart + (position - triStart + 1) % 3];
    };
    int numRecorded = 0;
    nuVec3 center = vec3_zero;
    for (; onPlaneEdges[numRecorded] >= 0; numRecorded++) {
        int start;
        int end;
        edgeEnds(onPlaneEdges[numRecorded], start, end);
        center += vertices[start].position;
    }
    if (numRecorded == 0) {
        return;
    }
    nuDrawVert centerVert;
    centerVert.position = center * (1.0f / numRecorded);
    const int apex = vertices.Append(centerVert);
    for (int i = 0; i < numRecorded; i++) {
        int start;
        int end;
        edgeEnds(onPlaneEdges[i], start, end);
        indexes.Append(apex);
        indexes.Append(end);
        indexes.Append(start);
    }
    BuildEdges();
}
