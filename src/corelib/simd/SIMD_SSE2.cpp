// The SSE2 kernels. Each performs the portable kernel's operations in the same order, four
// elements at a time, so the results are the same to the bit; only the grouping of the
// loads and stores differs. Loads and stores are unaligned: callers need no alignment or
// padding, and no load reaches past the last element.

#include "corelib/simd/SIMD_SSE2.h"

#if defined(NU_SIMD_HAVE_SSE2)

#include <emmintrin.h>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD_SSE2Lanes.h"

using nuSSE2::LoadPosition;
using nuSSE2::LoadPositions;
using nuSSE2::Transpose;

namespace {

constexpr float BOUNDS_INFINITY = 1e30f;

// x, y, z lanes of four packed nuVec3 (48 bytes, three loads, nothing read beyond).
inline void LoadVec3s(const nuVec3* v, __m128& x, __m128& y, __m128& z) {
    const float* f = v->ToFloatPtr();
    const __m128 a = _mm_loadu_ps(f);                                 // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(f + 4);                             // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(f + 8);                             // z2 x3 y3 z3
    const __m128 x23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)); // x2 x2 x3 x3
    x = _mm_shuffle_ps(a, x23, _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 y01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)); // y0 y0 y1 y1
    const __m128 y23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)); // y2 y2 y3 y3
    y = _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 z01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)); // z0 z0 z1 z1
    const __m128 z23 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)); // z2 z2 z3 z3
    z = _mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0));
}

} // namespace

const char* nuSIMD_SSE2::GetName() const {
    return "SSE2";
}

//
// Dot products: ((x·cx + y·cy) + z·cz) + d, as in the portable code.
//

void nuSIMD_SSE2::Dot(float* dst, const nuPlane& constant, const nuDrawVert* src, int count) {
    const __m128 a = _mm_set1_ps(constant.a);
    const __m128 b = _mm_set1_ps(constant.b);
    const __m128 c = _mm_set1_ps(constant.c);
    const __m128 d = _mm_set1_ps(constant.d);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 x, y, z;
        LoadPositions(src + i, x, y, z);
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), d);
        _mm_storeu_ps(dst + i, r);
    }
    for (; i < count; i++) {
        const nuVec3& p = src[i].position;
        dst[i] = ((p.x * constant.a + p.y * constant.b) + p.z * constant.c) + constant.d;
    }
}

void nuSIMD_SSE2::Dot(float* dst, const nuPlane& constant, const nuVec3* src, int count) {
    const __m128 a = _mm_set1_ps(constant.a);
    const __m128 b = _mm_set1_ps(constant.b);
    const __m128 c = _mm_set1_ps(constant.c);
    const __m128 d = _mm_set1_ps(constant.d);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 x, y, z;
        LoadVec3s(src + i, x, y, z);
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), d);
        _mm_storeu_ps(dst + i, r);
    }
    for (; i < count; i++) {
        dst[i] = ((src[i].x * constant.a + src[i].y * constant.b) + src[i].z * constant.c) + constant.d;
    }
}

void nuSIMD_SSE2::Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) {
    const __m128 cx = _mm_set1_ps(constant.x);
    const __m128 cy = _mm_set1_ps(constant.y);
    const __m128 cz = _mm_set1_ps(constant.z);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128 x, y, z;
        LoadPositions(src + i, x, y, z);
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, cx), _mm_mul_ps(y, cy)), _mm_mul_ps(z, cz));
        _mm_storeu_ps(dst + i, r);
    }
    for (; i < count; i++) {
        const nuVec3& p = src[i].position;
        dst[i] = (p.x * constant.x + p.y * constant.y) + p.z * constant.z;
    }
}

void nuSIMD_SSE2::Dot(float* dst, const nuVec3& constant, const nuPlane* src, int count) {
    const __m128 cx = _mm_set1_ps(constant.x);
    const __m128 cy = _mm_set1_ps(constant.y);
    const __m128 cz = _mm_set1_ps(constant.z);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const float* f = src[i].ToFloatPtr();
        __m128 x, y, z, w;
        Transpose(_mm_loadu_ps(f), _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 8), _mm_loadu_ps(f + 12), x, y, z,
                  w);
        const __m128 r =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, cx), _mm_mul_ps(y, cy)), _mm_mul_ps(z, cz)), w);
        _mm_storeu_ps(dst + i, r);
    }
    for (; i < count; i++) {
        dst[i] = ((src[i].a * constant.x + src[i].b * constant.y) + src[i].c * constant.z) + src[i].d;
    }
}

//
// Comparisons: sixteen floats per step, the four masks packed to sixteen bytes.
//

namespace {

enum class relation_t { GT, GE, LT, LE };

template <relation_t R>
inline __m128 CompareLanes(__m128 v, __m128 c) {
    // All ordered: a NaN lane compares false.
    if constexpr (R == relation_t::GT) {
        return _mm_cmplt_ps(c, v);
    } else if constexpr (R == relation_t::GE) {
        return _mm_cmple_ps(c, v);
    } else if constexpr (R == relation_t::LT) {
        return _mm_cmplt_ps(v, c);
    } else {
        return _mm_cmple_ps(v, c);
    }
}

template <relation_t R>
inline bool CompareOne(float v, float c) {
    if constexpr (R == relation_t::GT) {
        return v > c;
    } else if constexpr (R == relation_t::GE) {
        return v >= c;
    } else if constexpr (R == relation_t::LT) {
        return v < c;
    } else {
        return v <= c;
    }
}

// 0xFF or 0 for each of src[0 … 15].
template <relation_t R>
inline __m128i CompareSixteen(const float* src, __m128 c) {
    const __m128i m0 = _mm_castps_si128(CompareLanes<R>(_mm_loadu_ps(src), c));
    const __m128i m1 = _mm_castps_si128(CompareLanes<R>(_mm_loadu_ps(src + 4), c));
    const __m128i m2 = _mm_castps_si128(CompareLanes<R>(_mm_loadu_ps(src + 8), c));
    const __m128i m3 = _mm_castps_si128(CompareLanes<R>(_mm_loadu_ps(src + 12), c));
    return _mm_packs_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3));
}

template <relation_t R>
void CompareInto(byte* dst, const float* src, float constant, int count) {
    const __m128 c = _mm_set1_ps(constant);
    const __m128i one = _mm_set1_epi8(1);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i mask = CompareSixteen<R>(src + i, c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(mask, one));
    }
    for (; i < count; i++) {
        dst[i] = CompareOne<R>(src[i], constant) ? 1 : 0;
    }
}

template <relation_t R>
void CompareBitInto(byte* dst, byte bitNum, const float* src, float constant, int count) {
    const __m128 c = _mm_set1_ps(constant);
    // Bits 8 and up do not exist in a byte: such a call sets nothing.
    const byte bit = bitNum < 8 ? static_cast<byte>(1u << bitNum) : 0;
    const __m128i bits = _mm_set1_epi8(static_cast<char>(bit));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i mask = CompareSixteen<R>(src + i, c);
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(out, _mm_or_si128(_mm_loadu_si128(out), _mm_and_si128(mask, bits)));
    }
    for (; i < count; i++) {
        dst[i] |= CompareOne<R>(src[i], constant) ? bit : 0;
    }
}

} // namespace

void nuSIMD_SSE2::CmpGT(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto<relation_t::GT>(dst, bitNum, src, constant, count);
}

void nuSIMD_SSE2::CmpGT(byte* dst, const float* src, float constant, int count) {
    CompareInto<relation_t::GT>(dst, src, constant, count);
}

void nuSIMD_SSE2::CmpGE(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto<relation_t::GE>(dst, bitNum, src, constant, count);
}

void nuSIMD_SSE2::CmpGE(byte* dst, const float* src, float constant, int count) {
    CompareInto<relation_t::GE>(dst, src, constant, count);
}

void nuSIMD_SSE2::CmpLT(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto<relation_t::LT>(dst, bitNum, src, constant, count);
}

void nuSIMD_SSE2::CmpLT(byte* dst, const float* src, float constant, int count) {
    CompareInto<relation_t::LT>(dst, src, constant, count);
}

void nuSIMD_SSE2::CmpLE(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto<relation_t::LE>(dst, bitNum, src, constant, count);
}

void nuSIMD_SSE2::CmpLE(byte* dst, const float* src, float constant, int count) {
    CompareInto<relation_t::LE>(dst, src, constant, count);
}

//
// Bounds of render vertices. MINPS(v, min) is "v < min ? v : min": a NaN or a tie keeps the
// bound, exactly like the portable comparisons.
//

namespace {

inline void StoreBounds(nuVec3& min, nuVec3& max, __m128 lo, __m128 hi) {
    alignas(16) float l[4];
    alignas(16) float h[4];
    _mm_store_ps(l, lo);
    _mm_store_ps(h, hi);
    min.Set(l[0], l[1], l[2]);
    max.Set(h[0], h[1], h[2]);
}

} // namespace

void nuSIMD_SSE2::MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, const int* indexes, int count) {
    __m128 lo = _mm_set1_ps(BOUNDS_INFINITY);
    __m128 hi = _mm_set1_ps(-BOUNDS_INFINITY);
    for (int i = 0; i < count; i++) {
        const __m128 v = LoadPosition(src[indexes[i]]);
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    StoreBounds(min, max, lo, hi);
}

void nuSIMD_SSE2::MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, int count) {
    __m128 lo = _mm_set1_ps(BOUNDS_INFINITY);
    __m128 hi = _mm_set1_ps(-BOUNDS_INFINITY);
    for (int i = 0; i < count; i++) {
        const __m128 v = LoadPosition(src[i]);
        lo = _mm_min_ps(v, lo);
        hi = _mm_max_ps(v, hi);
    }
    StoreBounds(min, max, lo, hi);
}

#endif
