// What rigid bodies, shadows and the collision model cache ask of a finished trace model:
// its mass properties for a density, the area of a face, the outline seen from a point or
// along a direction, and the zeroing and comparison that let equal shapes be shared.

#include <cstring>

#include "corelib/geometry/TraceModel.h"

namespace {

constexpr int32_t LAST_VERTEX_COMPARED_TYPE = 9;

int Abs(int value) {
    return value < 0 ? -value : value;
}

} // namespace

void nuTraceModel::ComputeMassProperties(float density, float& mass, nuVec3& centerOfMass,
                                         nuMat3& inertiaTensor) const {
    // A flat polygon has no volume: weigh it as a slab of unit thickness behind its face.
    if (type == TRM_POLYGON) {
        nuTraceModel volume;
        MakePolygonVolume(volume, 1.0f);
        volume.ComputeMassProperties(density, mass, centerOfMass, inertiaTensor);
        return;
    }

    const nuVolumeIntegrals vi = VolumeIntegrals();
    if (vi.T0 == 0.0f) {
        // Something must still be able to move it.
        mass = 1.0f;
        centerOfMass.Zero();
        inertiaTensor.Identity();
        return;
    }

    mass = density * vi.T0;
    centerOfMass = vi.T1 / vi.T0;
    const nuVec3& c = centerOfMass;

    // About the origin first; TP holds xy, yz and zx.
    nuMat3& I = inertiaTensor;
    I[0][0] = density * (vi.T2.y + vi.T2.z);
    I[1][1] = density * (vi.T2.z + vi.T2.x);
    I[2][2] = density * (vi.T2.x + vi.T2.y);
    I[0][1] = I[1][0] = -density * vi.TP.x;
    I[1][2] = I[2][1] = -density * vi.TP.y;
    I[2][0] = I[0][2] = -density * vi.TP.z;

    // Then moved to the centre of mass (parallel axes).
    I[0][0] -= mass * (c.y * c.y + c.z * c.z);
    I[1][1] -= mass * (c.z * c.z + c.x * c.x);
    I[2][2] -= mass * (c.x * c.x + c.y * c.y);
    I[0][1] = I[1][0] += mass * c.x * c.y;
    I[1][2] = I[2][1] += mass * c.y * c.z;
    I[2][0] = I[0][2] += mass * c.z * c.x;
}

float nuTraceModel::PolygonArea(int polyNum) const {
    if (polyNum < 0 || polyNum >= numPolys) {
        return 0.0f;
    }
    // A fan of triangles from the first vertex; the edges through it add nothing.
    const nuTracePolygon& poly = polys[polyNum];
    const nuVec3& base = EdgeStart(poly.edges[0]);
    float total = 0.0f;
    for (int i = 0; i < poly.numEdges; i++) {
        const int e = poly.edges[i];
        const nuTraceEdge& edge = edges[Abs(e)];
        const nuVec3& start = verts[e >= 0 ? edge.v[0] : edge.v[1]];
        const nuVec3& end = verts[e >= 0 ? edge.v[1] : edge.v[0]];
        total += (end - base).Cross(start - base).Length();
    }
    return total * 0.5f;
}

int nuTraceModel::SilhouetteEdgesFromPoint(const nuVec3& point, int silEdges[]) const {
    // An edge between two polygons facing the viewer is toggled twice and drops out.
    int isSilEdge[MAX_TRACEMODEL_EDGES + 1] = {};
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        if ((EdgeStart(poly.edges[0]) - point) * poly.normal < 0.0f) {
            for (int j = 0; j < poly.numEdges; j++) {
                isSilEdge[Abs(poly.edges[j])] ^= 1;
            }
        }
    }
    return OrderSilhouetteEdges(isSilEdge, silEdges);
}

int nuTraceModel::SilhouetteEdgesForDirection(const nuVec3& direction, int silEdges[]) const {
    int isSilEdge[MAX_TRACEMODEL_EDGES + 1] = {};
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        if (poly.normal * direction < 0.0f) {
            for (int j = 0; j < poly.numEdges; j++) {
                isSilEdge[Abs(poly.edges[j])] ^= 1;
            }
        }
    }
    return OrderSilhouetteEdges(isSilEdge, silEdges);
}

int nuTraceModel::OrderSilhouetteEdges(const int* isSilEdge, int silEdges[]) const {
    int collected[MAX_TRACEMODEL_EDGES];
    bool taken[MAX_TRACEMODEL_EDGES] = {};
    int count = 0;
    for (int i = 1; i <= numEdges && i <= MAX_TRACEMODEL_EDGES; i++) {
        if (isSilEdge[i]) {
            collected[count++] = i;
        }
    }
    if (count == 0) {
        return 0;
    }

    silEdges[0] = collected[0];
    taken[0] = true;
    int vertex = edges[collected[0]].v[0];
    for (int out = 1; out < count; out++) {
        int next = -1;
        for (int j = 1; j < count; j++) {
            const nuTraceEdge& edge = edges[collected[j]];
            if (!taken[j] && (edge.v[0] == vertex || edge.v[1] == vertex)) {
                next = j;
                break;
            }
        }
        if (next < 0) {
            // The loop is closed but edges remain: the outline of a shape that is not convex
            // can fall into several loops. Start the next one with its lowest edge.
            for (int j = 1; j < count; j++) {
                if (!taken[j]) {
                    next = j;
                    break;
                }
            }
            silEdges[out] = collected[next];
            vertex = edges[collected[next]].v[0];
        } else {
            const nuTraceEdge& edge = edges[collected[next]];
            if (edge.v[0] == vertex) {
                silEdges[out] = collected[next];
                vertex = edge.v[1];
            } else {
                silEdges[out] = -collected[next];
                vertex = edge.v[0];
            }
        }
        taken[next] = true;
    }
    return count;
}

void nuTraceModel::ClearSpareEntries() {
    // Counts out of range clear nothing past the tables, and a negative one clears them all.
    for (int i = numVerts < 0 ? 0 : numVerts; i < MAX_TRACEMODEL_VERTS; i++) {
        verts[i].Zero();
    }
    std::memset(static_cast<void*>(&edges[0]), 0, sizeof(edges[0]));
    for (int i = numEdges < 0 ? 1 : numEdges + 1; i <= MAX_TRACEMODEL_EDGES; i++) {
        std::memset(static_cast<void*>(&edges[i]), 0, sizeof(edges[i]));
    }
    const int usedPolys =
        numPolys < 0 ? 0 : (numPolys > MAX_TRACEMODEL_POLYS ? MAX_TRACEMODEL_POLYS : numPolys);
    for (int i = 0; i < usedPolys; i++) {
        nuTracePolygon& poly = polys[i];
        for (int j = poly.numEdges < 0 ? 0 : poly.numEdges; j < MAX_TRACEMODEL_POLYEDGES; j++) {
            poly.edges[j] = 0;
        }
    }
    for (int i = usedPolys; i < MAX_TRACEMODEL_POLYS; i++) {
        std::memset(static_cast<void*>(&polys[i]), 0, sizeof(polys[i]));
    }
}

bool nuTraceModel::operator==(const nuTraceModel& other) const {
    if (type != other.type || numVerts != other.numVerts || numEdges != other.numEdges ||
        numPolys != other.numPolys) {
        return false;
    }
    if (bounds[0] != other.bounds[0] || bounds[1] != other.bounds[1] || offset != other.offset) {
        return false;
    }
    // The box, octahedron, dodecahedron, cylinder and cone are placed by their bounds alone;
    // the codes from the bone up to 9 (the one after the polygon volume) are not.
    if (type >= TRM_BONE && type <= LAST_VERTEX_COMPARED_TYPE) {
        const int n = numVerts > MAX_TRACEMODEL_VERTS ? MAX_TRACEMODEL_VERTS : numVerts;
        for (int i = 0; i < n; i++) {
            if (verts[i] != other.verts[i]) {
                return false;
            }
        }
    }
    return true;
}
