#pragma once
// Lane helpers shared by the SSE2 kernel files: vertex positions loaded whole, 4×4
// transposes, and stores that write three floats and leave the fourth alone. Only the SSE2
// sources include this.

#include <emmintrin.h>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Vector.h"

namespace nuSSE2 {

// The first 16 bytes of a vertex: x, y, z and the colour bytes, which are ignored.
inline __m128 LoadPosition(const nuDrawVert& v) {
    return _mm_loadu_ps(v.position.ToFloatPtr());
}

// Four 16-byte rows to x, y, z, w lanes: even and odd lanes picked twice (eight SHUFPS,
// which more execution ports take than the unpack and move-half forms).
inline void Transpose(__m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128& x, __m128& y, __m128& z,
                      __m128& w) {
    const __m128 xz01 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(2, 0, 2, 0)); // x0 z0 x1 z1
    const __m128 yw01 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(3, 1, 3, 1)); // y0 w0 y1 w1
    const __m128 xz23 = _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(2, 0, 2, 0)); // x2 z2 x3 z3
    const __m128 yw23 = _mm_shuffle_ps(r2, r3, _MM_SHUFFLE(3, 1, 3, 1)); // y2 w2 y3 w3
    x = _mm_shuffle_ps(xz01, xz23, _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(xz01, xz23, _MM_SHUFFLE(3, 1, 3, 1));
    y = _mm_shuffle_ps(yw01, yw23, _MM_SHUFFLE(2, 0, 2, 0));
    w = _mm_shuffle_ps(yw01, yw23, _MM_SHUFFLE(3, 1, 3, 1));
}

// x, y, z lanes of four vertex positions.
inline void LoadPositions(const nuDrawVert* v, __m128& x, __m128& y, __m128& z) {
    __m128 w;
    Transpose(LoadPosition(v[0]), LoadPosition(v[1]), LoadPosition(v[2]), LoadPosition(v[3]), x, y, z, w);
}

template <int LANE>
inline __m128 Broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(LANE, LANE, LANE, LANE));
}

// Lanes 0 to 2 of v into dst[0 … 2]; dst[3] is not touched.
inline void Store3(float* dst, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(dst), v);
    _mm_store_ss(dst + 2, _mm_movehl_ps(v, v));
}

// All bits set in lanes 0 to 2.
inline __m128 MaskXYZ() {
    return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
}

} // namespace nuSSE2
