// The portable kernels of render surfaces: one plane per triangle, the tangent frames of
// the vertices, and the per-vertex light vectors and specular coordinates in texture space.
// Vectors are normalized with the fast inverse square root and one Newton step, which
// turns a zero vector into a zero vector instead of a NaN; the SSE2 triangle planes repeat
// the same operations in the same order.

#include "corelib/simd/SIMD_Generic.h"

#include <cstring>
#include <memory>

#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/TriangleRecords.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

namespace {

inline float FastInvSqrt(float q) {
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof(bits));
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - y * y * (0.5f * q));
}

inline float Dot3(const float* a, const float* b) {
    return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2];
}

// The plane of the triangle p0, p1, p2; normal receives its unit normal.
inline nuPlane TrianglePlane(const float* p0, const float* p1, const float* p2, float* normal) {
    const float d0[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float d1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float nx = d1[1] * d0[2] - d1[2] * d0[1];
    const float ny = d1[2] * d0[0] - d1[0] * d0[2];
    const float nz = d1[0] * d0[1] - d1[1] * d0[0];
    const float r = FastInvSqrt((ny * ny + nx * nx) + nz * nz);
    normal[0] = nx * r;
    normal[1] = ny * r;
    normal[2] = nz * r;
    return nuPlane(normal[0], normal[1], normal[2],
                   -((normal[1] * p0[1] + normal[0] * p0[0]) + normal[2] * p0[2]));
}

template <typename Position, typename Index>
void TrianglePlanes(nuPlane* planes, const Position& position, const Index* indexes, int numIndexes) {
    const int numTris = numIndexes / 3;
    for (int k = 0; k < numTris; k++) {
        float normal[3];
        planes[k] = TrianglePlane(position(indexes[3 * k + 0]), position(indexes[3 * k + 1]),
                                  position(indexes[3 * k + 2]), normal);
    }
}

// One flag per vertex for the kernels that visit only referenced vertices. Real surfaces fit
// the stack buffer; only a larger one borrows memory for the call.
class usedFlags_t {
public:
    explicit usedFlags_t(int numVerts) {
        const size_t count = numVerts > 0 ? static_cast<size_t>(numVerts) : 0;
        if (count > sizeof(local)) {
            heap = std::make_unique<byte[]>(count);
            flags = heap.get();
        }
        std::memset(flags, 0, count);
    }

    byte& operator[](int i) { return flags[i]; }

private:
    byte local[32768];
    std::unique_ptr<byte[]> heap;
    byte* flags = local;
};

inline void AddOrSet(nuVec3& dst, const float* v, bool add) {
    if (add) {
        dst.x = dst.x + v[0];
        dst.y = dst.y + v[1];
        dst.z = dst.z + v[2];
    } else {
        dst.Set(v[0], v[1], v[2]);
    }
}

inline unsigned SignBit(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits >> 31;
}

// v = v·r with r the fast inverse square root of its squared length.
inline void Normalize(float* v) {
    const float r = FastInvSqrt(Dot3(v, v));
    v[0] = v[0] * r;
    v[1] = v[1] * r;
    v[2] = v[2] * r;
}

} // namespace

void nuSIMD_Generic::DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int /*numVerts*/,
                                     const uint16_t* indexes, int numIndexes) {
    TrianglePlanes(
        planes, [points](int i) { return points[i].ToFloatPtr(); }, indexes, numIndexes);
}

void nuSIMD_Generic::DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int /*numVerts*/,
                                     const int* indexes, int numIndexes) {
    TrianglePlanes(
        planes, [points](int i) { return points[i].ToFloatPtr(); }, indexes, numIndexes);
}

void nuSIMD_Generic::DeriveTriPlanes(nuPlane* planes, const nuDrawVert* verts, int /*numVerts*/,
                                     const int* indexes, int numIndexes) {
    TrianglePlanes(
        planes, [verts](int i) { return verts[i].position.ToFloatPtr(); }, indexes, numIndexes);
}

void nuSIMD_Generic::DeriveTangents(nuPlane* planes, nuDrawVert* verts, int numVerts, const int* indexes,
                                    int numIndexes) {
    usedFlags_t used(numVerts);
    const int numTris = numIndexes / 3;
    for (int k = 0; k < numTris; k++) {
        const int v[3] = {indexes[3 * k + 0], indexes[3 * k + 1], indexes[3 * k + 2]};
        const nuDrawVert& a = verts[v[0]];
        const nuDrawVert& b = verts[v[1]];
        const nuDrawVert& c = verts[v[2]];
        const float* p0 = a.position.ToFloatPtr();
        const float* p1 = b.position.ToFloatPtr();
        const float* p2 = c.position.ToFloatPtr();

        float normal[3];
        planes[k] = TrianglePlane(p0, p1, p2, normal);

        const float d0[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float d1[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float ds0 = b.texCoord.x - a.texCoord.x;
        const float dt0 = b.texCoord.y - a.texCoord.y;
        const float ds1 = c.texCoord.x - a.texCoord.x;
        const float dt1 = c.texCoord.y - a.texCoord.y;
        // A mirrored mapping (negative area, -0 included) turns both tangents round.
        const float area = dt1 * ds0 - ds1 * dt0;
        const bool mirrored = SignBit(area) != 0;

        float first[3], second[3];
        for (int i = 0; i < 3; i++) {
            first[i] = dt1 * d0[i] - d1[i] * dt0;
            second[i] = d1[i] * ds0 - ds1 * d0[i];
        }
        const float r0 = FastInvSqrt(Dot3(first, first));
        const float r1 = FastInvSqrt(Dot3(second, second));
        for (int i = 0; i < 3; i++) {
            first[i] = first[i] * r0;
            second[i] = second[i] * r1;
            if (mirrored) {
                first[i] = -first[i];
                second[i] = -second[i];
            }
        }

        for (int corner = 0; corner < 3; corner++) {
            nuDrawVert& vert = verts[v[corner]];
            const bool add = used[v[corner]] != 0;
            AddOrSet(vert.normal, normal, add);
            AddOrSet(vert.tangent, first, add);
            AddOrSet(vert.bitangent, second, add);
            used[v[corner]] = 1;
        }
    }
}

void nuSIMD_Generic::DeriveUnsmoothedTangents(nuDrawVert* verts, const dominantTri_t* dominantTris,
                                              int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        const dominantTri_t& dt = dominantTris[i];
        const nuDrawVert& a = verts[i];
        const nuDrawVert& f = verts[dt.firstVert];
        const nuDrawVert& s = verts[dt.secondVert];
        const float s0 = dt.normalizationScale[0];
        const float s1 = dt.normalizationScale[1];
        const float s2 = dt.normalizationScale[2];

        const float dF[3] = {f.position.x - a.position.x, f.position.y - a.position.y,
                             f.position.z - a.position.z};
        const float dS[3] = {s.position.x - a.position.x, s.position.y - a.position.y,
                             s.position.z - a.position.z};
        const float dtF = f.texCoord.y - a.texCoord.y;
        const float dtS = s.texCoord.y - a.texCoord.y;

        const float n[3] = {(dS[1] * dF[2] - dS[2] * dF[1]) * s2, (dS[2] * dF[0] - dS[0] * dF[2]) * s2,
                            (dS[0] * dF[1] - dS[1] * dF[0]) * s2};
        const float t[3] = {(dtS * dF[0] - dtF * dS[0]) * s0, (dtS * dF[1] - dtF * dS[1]) * s0,
                            (dtS * dF[2] - dtF * dS[2]) * s0};
        const float b[3] = {(t[1] * n[2] - t[2] * n[1]) * s1, (t[2] * n[0] - t[0] * n[2]) * s1,
                            (t[0] * n[1] - t[1] * n[0]) * s1};

        nuDrawVert& out = verts[i];
        out.normal.Set(n[0], n[1], n[2]);
        out.tangent.Set(t[0], t[1], t[2]);
        out.bitangent.Set(b[0], b[1], b[2]);
    }
}

void nuSIMD_Generic::NormalizeTangents(nuDrawVert* verts, int numVerts) {
    for (int i = 0; i < numVerts; i++) {
        nuDrawVert& v = verts[i];
        float n[3] = {v.normal.x, v.normal.y, v.normal.z};
        Normalize(n);
        v.normal.Set(n[0], n[1], n[2]);
        for (nuVec3* tangent : {&v.tangent, &v.bitangent}) {
            float t[3] = {tangent->x, tangent->y, tangent->z};
            // Gram-Schmidt against the new normal, then unit length.
            const float along = Dot3(n, t);
            t[0] = t[0] - n[0] * along;
            t[1] = t[1] - n[1] * along;
            t[2] = t[2] - n[2] * along;
            Normalize(t);
            tangent->Set(t[0], t[1], t[2]);
        }
    }
}

void nuSIMD_Generic::CreateTextureSpaceLightVectors(nuVec3* lightVectors, const nuVec3& lightOrigin,
                                                    const nuDrawVert* verts, int numVerts, const int* indexes,
                                                    int numIndexes) {
    usedFlags_t used(numVerts);
    for (int i = 0; i < numIndexes; i++) {
        used[indexes[i]] = 1;
    }
    for (int i = 0; i < numVerts; i++) {
        if (used[i] == 0) {
            continue;
        }
        const nuDrawVert& v = verts[i];
        const float l[3] = {lightOrigin.x - v.position.x, lightOrigin.y - v.position.y,
                            lightOrigin.z - v.position.z};
        lightVectors[i].Set(Dot3(l, v.tangent.ToFloatPtr()), Dot3(l, v.bitangent.ToFloatPtr()),
                            Dot3(l, v.normal.ToFloatPtr()));
    }
}

void nuSIMD_Generic::CreateSpecularTextureCoords(nuVec4* texCoords, const nuVec3& lightOrigin,
                                                 const nuVec3& viewOrigin, const nuDrawVert* verts,
                                                 int numVerts, const int* indexes, int numIndexes) {
    usedFlags_t used(numVerts);
    for (int i = 0; i < numIndexes; i++) {
        used[indexes[i]] = 1;
    }
    for (int i = 0; i < numVerts; i++) {
        if (used[i] == 0) {
            continue;
        }
        const nuDrawVert& v = verts[i];
        float toView[3] = {viewOrigin.x - v.position.x, viewOrigin.y - v.position.y,
                           viewOrigin.z - v.position.z};
        float toLight[3] = {lightOrigin.x - v.position.x, lightOrigin.y - v.position.y,
                            lightOrigin.z - v.position.z};
        Normalize(toView);
        Normalize(toLight);
        const float h[3] = {toView[0] + toLight[0], toView[1] + toLight[1], toView[2] + toLight[2]};
        texCoords[i].Set(Dot3(h, v.tangent.ToFloatPtr()), Dot3(h, v.bitangent.ToFloatPtr()),
                         Dot3(h, v.normal.ToFloatPtr()), 1.0f);
    }
}
