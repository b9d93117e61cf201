// The portable shadow-volume kernels: the vertex caches that hold every vertex twice (as
// itself and pushed away from the light to infinity, w = 0), and the index lists of the
// silhouette quads and the two caps over such a cache. Vertex v owns entries 2v and 2v + 1,
// and a facing flag of 0 or 1 XORed into an entry number picks one of the two.

#include "corelib/simd/SIMD_Generic.h"

#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/TriangleRecords.h"
#include "corelib/math/Vector.h"

int nuSIMD_Generic::CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                                      const nuDrawVert* verts, int numVerts) {
    int j = 0;
    for (int i = 0; i < numVerts; i++) {
        // Only the vertices the caller marked with 0 are emitted.
        if (vertRemap[i] != 0) {
            continue;
        }
        const nuVec3& p = verts[i].position;
        vertexCache[j + 0].Set(p.x, p.y, p.z, 1.0f);
        vertexCache[j + 1].Set(p.x - lightOrigin.x, p.y - lightOrigin.y, p.z - lightOrigin.z, 0.0f);
        vertRemap[i] = j;
        j += 2;
    }
    return j;
}

int nuSIMD_Generic::CreateVertexProgramShadowCache(nuVec4* vertexCache, const nuDrawVert* verts,
                                                   int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        const nuVec3& p = verts[i].position;
        vertexCache[2 * i + 0].Set(p.x, p.y, p.z, 1.0f);
        vertexCache[2 * i + 1].Set(p.x, p.y, p.z, 0.0f);
    }
    return numVerts > 0 ? 2 * numVerts : 0;
}

int nuSIMD_Generic::CountFacing(const byte* facing, int numFaces) {
    // A plain byte sum, which the compiler widens into vector lanes.
    int count = 0;
    for (int i = 0; i < numFaces; i++) {
        count += facing[i];
    }
    return count;
}

int nuSIMD_Generic::MarkCulledTrianglesFacing(byte* facing, int numFaces, const int* indexes,
                                              const byte* cullBits) {
    int count = 0;
    for (int t = 0; t < numFaces; t++) {
        if (facing[t] != 0) {
            count++;
            continue;
        }
        // All three corners outside the same plane: the triangle casts no silhouette.
        const byte shared =
            cullBits[indexes[3 * t + 0]] & cullBits[indexes[3 * t + 1]] & cullBits[indexes[3 * t + 2]];
        if (shared != 0) {
            facing[t] = 1;
            count++;
        }
    }
    return count;
}

int nuSIMD_Generic::CreateSilShadowIndexes(int* shadowIndexes, const byte* facing, const silEdge_t* silEdges,
                                           int numSilEdges) {
    int n = 0;
    for (int e = 0; e < numSilEdges; e++) {
        const int f1 = facing[silEdges[e].tri1];
        const int f2 = facing[silEdges[e].tri2];
        if (f1 == f2) {
            continue;
        }
        const int a = 2 * silEdges[e].vert1;
        const int b = 2 * silEdges[e].vert2;
        // Two triangles from the edge's near copies to its far copies, wound by which of the
        // two triangles faces the light.
        shadowIndexes[n + 0] = a;
        shadowIndexes[n + 1] = b ^ f1;
        shadowIndexes[n + 2] = b ^ f2;
        shadowIndexes[n + 3] = a ^ f2;
        shadowIndexes[n + 4] = a ^ f1;
        shadowIndexes[n + 5] = b ^ 1;
        n += 6;
    }
    return n;
}

int nuSIMD_Generic::CreateCapShadowIndexes(int* shadowIndexes, const byte* facing, const int* indexes,
                                           int numIndexes) {
    int n = 0;
    // Whole triangles only: a count that is not a multiple of three never reads past it.
    for (int t = 0; 3 * t + 3 <= numIndexes; t++) {
        if (facing[t] != 0) {
            continue;
        }
        const int i0 = indexes[3 * t + 0];
        const int i1 = indexes[3 * t + 1];
        const int i2 = indexes[3 * t + 2];
        // The near cap with its winding reversed, then the far cap.
        shadowIndexes[n + 0] = 2 * i2;
        shadowIndexes[n + 1] = 2 * i1;
        shadowIndexes[n + 2] = 2 * i0;
        shadowIndexes[n + 3] = 2 * i0 + 1;
        shadowIndexes[n + 4] = 2 * i1 + 1;
        shadowIndexes[n + 5] = 2 * i2 + 1;
        n += 6;
    }
    return n;
}
