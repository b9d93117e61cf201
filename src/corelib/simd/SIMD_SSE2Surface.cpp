// The SSE2 surface kernels: the planes of four triangles at a time, and the two shadow
// vertex caches, one vertex per step with whole 16-byte loads and stores. Each performs the
// portable operations in the same order, so the results are the same to the bit.

#include "corelib/simd/SIMD_SSE2.h"

#if defined(NU_SIMD_HAVE_SSE2)

#include <emmintrin.h>

#include <cstdint>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD_SSE2Lanes.h"

using nuSSE2::LoadPosition;
using nuSSE2::MaskXYZ;
using nuSSE2::Transpose;

namespace {

// y·(1.5 - (y·y)·(0.5·q)) from the initial guess 0x5F3759DF - (bits of q >> 1), per lane.
inline __m128 FastInvSqrt(__m128 q) {
    const __m128i guess = _mm_sub_epi32(_mm_set1_epi32(0x5F3759DF), _mm_srli_epi32(_mm_castps_si128(q), 1));
    const __m128 y = _mm_castsi128_ps(guess);
    const __m128 step = _mm_mul_ps(_mm_mul_ps(y, y), _mm_mul_ps(_mm_set1_ps(0.5f), q));
    return _mm_mul_ps(y, _mm_sub_ps(_mm_set1_ps(1.5f), step));
}

// x, y, z lanes of the vertices named by indexes[0], indexes[3], indexes[6], indexes[9]:
// the same corner of four consecutive triangles.
inline void LoadCorners(const nuDrawVert* verts, const int* indexes, __m128& x, __m128& y, __m128& z) {
    __m128 w;
    Transpose(LoadPosition(verts[indexes[0]]), LoadPosition(verts[indexes[3]]),
              LoadPosition(verts[indexes[6]]), LoadPosition(verts[indexes[9]]), x, y, z, w);
}

} // namespace

void nuSIMD_SSE2::DeriveTriPlanes(nuPlane* planes, const nuDrawVert* verts, int numVerts, const int* indexes,
                                  int numIndexes) {
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
    const int numTris = numIndexes / 3;
    int k = 0;
    for (; k + 4 <= numTris; k += 4) {
        const int* tri = indexes + 3 * k;
        __m128 p0x, p0y, p0z, p1x, p1y, p1z, p2x, p2y, p2z;
        LoadCorners(verts, tri + 0, p0x, p0y, p0z);
        LoadCorners(verts, tri + 1, p1x, p1y, p1z);
        LoadCorners(verts, tri + 2, p2x, p2y, p2z);

        const __m128 d0x = _mm_sub_ps(p1x, p0x);
        const __m128 d0y = _mm_sub_ps(p1y, p0y);
        const __m128 d0z = _mm_sub_ps(p1z, p0z);
        const __m128 d1x = _mm_sub_ps(p2x, p0x);
        const __m128 d1y = _mm_sub_ps(p2y, p0y);
        const __m128 d1z = _mm_sub_ps(p2z, p0z);

        const __m128 nx = _mm_sub_ps(_mm_mul_ps(d1y, d0z), _mm_mul_ps(d1z, d0y));
        const __m128 ny = _mm_sub_ps(_mm_mul_ps(d1z, d0x), _mm_mul_ps(d1x, d0z));
        const __m128 nz = _mm_sub_ps(_mm_mul_ps(d1x, d0y), _mm_mul_ps(d1y, d0x));
        const __m128 r =
            FastInvSqrt(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ny, ny), _mm_mul_ps(nx, nx)), _mm_mul_ps(nz, nz)));
        const __m128 a = _mm_mul_ps(nx, r);
        const __m128 b = _mm_mul_ps(ny, r);
        const __m128 c = _mm_mul_ps(nz, r);
        const __m128 d = _mm_xor_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b, p0y), _mm_mul_ps(a, p0x)), _mm_mul_ps(c, p0z)), signBit);

        __m128 plane0, plane1, plane2, plane3;
        Transpose(a, b, c, d, plane0, plane1, plane2, plane3);
        _mm_storeu_ps(planes[k + 0].ToFloatPtr(), plane0);
        _mm_storeu_ps(planes[k + 1].ToFloatPtr(), plane1);
        _mm_storeu_ps(planes[k + 2].ToFloatPtr(), plane2);
        _mm_storeu_ps(planes[k + 3].ToFloatPtr(), plane3);
    }
    if (k < numTris) {
        nuSIMD_Generic::DeriveTriPlanes(planes + k, verts, numVerts, indexes + 3 * k, numIndexes - 3 * k);
    }
}

int nuSIMD_SSE2::CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                                   const nuDrawVert* verts, int numVerts) {
    const __m128 xyz = MaskXYZ();
    const __m128 wOne = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    const __m128 light = _mm_setr_ps(lightOrigin.x, lightOrigin.y, lightOrigin.z, 0.0f);
    int j = 0;
    for (int i = 0; i < numVerts; i++) {
        if (vertRemap[i] != 0) {
            continue;
        }
        const __m128 p = _mm_and_ps(LoadPosition(verts[i]), xyz);
        _mm_storeu_ps(vertexCache[j + 0].ToFloatPtr(), _mm_or_ps(p, wOne));
        _mm_storeu_ps(vertexCache[j + 1].ToFloatPtr(), _mm_sub_ps(p, light)); // w: 0 - 0
        vertRemap[i] = j;
        j += 2;
    }
    return j;
}

int nuSIMD_SSE2::CreateVertexProgramShadowCache(nuVec4* vertexCache, const nuDrawVert* verts, int numVerts) {
    const __m128 xyz = MaskXYZ();
    const __m128 wOne = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < numVerts; i++) {
        const __m128 p = _mm_and_ps(LoadPosition(verts[i]), xyz);
        _mm_storeu_ps(vertexCache[2 * i + 0].ToFloatPtr(), _mm_or_ps(p, wOne));
        _mm_storeu_ps(vertexCache[2 * i + 1].ToFloatPtr(), p);
    }
    return numVerts > 0 ? 2 * numVerts : 0;
}

#endif
