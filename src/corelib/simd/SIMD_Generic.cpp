// The portable float-array kernels: element-wise arithmetic, dot products, comparisons,
// bounds, clamping, byte copy and fill, and the storage kernels of the dynamic vectors.
// Every result is that of a plain forward loop, so these are the reference for the
// specialized processors. The loops are left simple so that the compiler can keep whole
// registers busy where the target allows.

#include "corelib/simd/SIMD_Generic.h"

#include <cstring>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMDSum.h"

namespace {

// The stand-in for infinity that cleared bounds hold.
constexpr float BOUNDS_INFINITY = 1e30f;

} // namespace

//
// Element-wise arithmetic
//

void nuSIMD_Generic::Add(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] + src1[i];
    }
}

void nuSIMD_Generic::Add(float* dst, float constant, const float* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant + src[i];
    }
}

void nuSIMD_Generic::Sub(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] - src1[i];
    }
}

// The constant forms go through double. For one operation that is the same as single
// precision; MulAdd and MulSub round only their final result.

void nuSIMD_Generic::Sub(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(c - static_cast<double>(src[i]));
    }
}

void nuSIMD_Generic::Mul(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] * src1[i];
    }
}

void nuSIMD_Generic::Mul(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(c * static_cast<double>(src[i]));
    }
}

void nuSIMD_Generic::Div(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] / src1[i];
    }
}

void nuSIMD_Generic::Div(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(c / static_cast<double>(src[i]));
    }
}

void nuSIMD_Generic::MulAdd(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] * src1[i] + dst[i];
    }
}

void nuSIMD_Generic::MulAdd(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(static_cast<double>(src[i]) * c + static_cast<double>(dst[i]));
    }
}

void nuSIMD_Generic::MulSub(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = dst[i] - src0[i] * src1[i];
    }
}

void nuSIMD_Generic::MulSub(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(static_cast<double>(dst[i]) - static_cast<double>(src[i]) * c);
    }
}

//
// Dot products
//

void nuSIMD_Generic::Dot(float* dst, const nuPlane& constant, const nuVec4* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = ((src[i].x * constant.a + src[i].y * constant.b) + src[i].z * constant.c) + constant.d;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuVec3& constant, const nuVec4* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = (src[i].x * constant.x + src[i].y * constant.y) + src[i].z * constant.z;
    }
}

void nuSIMD_Generic::Dot(float& dot, const float* src0, const float* src1, int count) {
    const auto product = [src0, src1](int i) { return src0[i] * src1[i]; };
    switch (count) {
    case 0:
        dot = 0.0f;
        return;
    case 1:
        dot = product(0);
        return;
    case 2:
        dot = product(0) + product(1);
        return;
    case 3:
        dot = (product(0) + product(1)) + product(2);
        return;
    default:
        dot = static_cast<float>(nuSIMDSum::FourWay<8>(product, count));
        return;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuVec3* src0, const nuVec3* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = (src0[i].x * src1[i].x + src0[i].y * src1[i].y) + src0[i].z * src1[i].z;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuPlane& constant, const nuDrawVert* src, int count) {
    for (int i = 0; i < count; i++) {
        const nuVec3& p = src[i].position;
        dst[i] = ((p.x * constant.a + p.y * constant.b) + p.z * constant.c) + constant.d;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuPlane& constant, const nuPlane* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] =
            ((src[i].a * constant.a + src[i].b * constant.b) + src[i].c * constant.c) + src[i].d * constant.d;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuPlane& constant, const nuVec3* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = ((src[i].x * constant.a + src[i].y * constant.b) + src[i].z * constant.c) + constant.d;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) {
    for (int i = 0; i < count; i++) {
        const nuVec3& p = src[i].position;
        dst[i] = (p.x * constant.x + p.y * constant.y) + p.z * constant.z;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuVec3& constant, const nuPlane* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = ((src[i].a * constant.x + src[i].b * constant.y) + src[i].c * constant.z) + src[i].d;
    }
}

void nuSIMD_Generic::Dot(float* dst, const nuVec3& constant, const nuVec3* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = (src[i].x * constant.x + src[i].y * constant.y) + src[i].z * constant.z;
    }
}

//
// Comparisons
//

namespace {

template <typename Compare>
void CompareInto(byte* dst, const float* src, int count, Compare compare) {
    for (int i = 0; i < count; i++) {
        dst[i] = compare(src[i]) ? 1 : 0;
    }
}

template <typename Compare>
void CompareBitInto(byte* dst, byte bitNum, const float* src, int count, Compare compare) {
    // Bits 8 and up do not exist in a byte: such a call sets nothing.
    const byte bit = bitNum < 8 ? static_cast<byte>(1u << bitNum) : 0;
    for (int i = 0; i < count; i++) {
        dst[i] |= compare(src[i]) ? bit : 0;
    }
}

} // namespace

void nuSIMD_Generic::CmpGT(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto(dst, bitNum, src, count, [constant](float v) { return v > constant; });
}

void nuSIMD_Generic::CmpGT(byte* dst, const float* src, float constant, int count) {
    CompareInto(dst, src, count, [constant](float v) { return v > constant; });
}

void nuSIMD_Generic::CmpGE(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto(dst, bitNum, src, count, [constant](float v) { return v >= constant; });
}

void nuSIMD_Generic::CmpGE(byte* dst, const float* src, float constant, int count) {
    CompareInto(dst, src, count, [constant](float v) { return v >= constant; });
}

void nuSIMD_Generic::CmpLT(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto(dst, bitNum, src, count, [constant](float v) { return v < constant; });
}

void nuSIMD_Generic::CmpLT(byte* dst, const float* src, float constant, int count) {
    CompareInto(dst, src, count, [constant](float v) { return v < constant; });
}

void nuSIMD_Generic::CmpLE(byte* dst, byte bitNum, const float* src, float constant, int count) {
    CompareBitInto(dst, bitNum, src, count, [constant](float v) { return v <= constant; });
}

void nuSIMD_Generic::CmpLE(byte* dst, const float* src, float constant, int count) {
    CompareInto(dst, src, count, [constant](float v) { return v <= constant; });
}

//
// Bounds
//

namespace {

// Written so that a NaN never replaces a bound and a tie keeps the bound (and as selects,
// which compile to the processor's minimum and maximum instructions, not to branches).
inline void Widen(float& min, float& max, float v) {
    min = min > v ? v : min;
    max = max < v ? v : max;
}

// The first zero (either sign) among component c of the elements, in visiting order.
template <typename Element>
float FirstZero(const Element& element, int count, int c) {
    for (int i = 0; i < count; i++) {
        const float v = element(i)[c];
        if (v == 0.0f) {
            return v;
        }
    }
    return 0.0f;
}

// Bounds of COMPONENTS floats per element, element(i) pointing at the first of them.
// One compare chain per component would wait on itself at every element, so SETS running
// bounds (element i widens set i % SETS) are kept and merged at the end. Minimum and
// maximum do not depend on the order, and a NaN never enters a bound, so the merged values
// are those of a single chain in element order; only a zero bound could carry the other
// sign (-0 and +0 compare equal), and the single chain keeps the first zero it meets.
template <int COMPONENTS, int SETS, typename Element>
void RunningBounds(const Element& element, int count, float* lo, float* hi) {
    float setLo[SETS][COMPONENTS];
    float setHi[SETS][COMPONENTS];
    for (int s = 0; s < SETS; s++) {
        for (int c = 0; c < COMPONENTS; c++) {
            setLo[s][c] = BOUNDS_INFINITY;
            setHi[s][c] = -BOUNDS_INFINITY;
        }
    }
    int i = 0;
    for (; i + SETS <= count; i += SETS) {
        for (int s = 0; s < SETS; s++) {
            const float* e = element(i + s);
            for (int c = 0; c < COMPONENTS; c++) {
                Widen(setLo[s][c], setHi[s][c], e[c]);
            }
        }
    }
    for (; i < count; i++) {
        const float* e = element(i);
        for (int c = 0; c < COMPONENTS; c++) {
            Widen(setLo[0][c], setHi[0][c], e[c]);
        }
    }
    for (int c = 0; c < COMPONENTS; c++) {
        float l = setLo[0][c];
        float h = setHi[0][c];
        for (int s = 1; s < SETS; s++) {
            if (l > setLo[s][c]) {
                l = setLo[s][c];
            }
            if (h < setHi[s][c]) {
                h = setHi[s][c];
            }
        }
        lo[c] = l == 0.0f ? FirstZero(element, count, c) : l;
        hi[c] = h == 0.0f ? FirstZero(element, count, c) : h;
    }
}

// Three components into a pair of nuVec3; written through locals, since min and max may
// be references into the source array.
template <int SETS, typename Element>
void Bounds3(nuVec3& min, nuVec3& max, const Element& element, int count) {
    float lo[3], hi[3];
    RunningBounds<3, SETS>(element, count, lo, hi);
    min.Set(lo[0], lo[1], lo[2]);
    max.Set(hi[0], hi[1], hi[2]);
}

} // namespace

void nuSIMD_Generic::MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, const int* indexes, int count) {
    Bounds3<4>(
        min, max, [src, indexes](int i) { return src[indexes[i]].ToFloatPtr(); }, count);
}

void nuSIMD_Generic::MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, int count) {
    Bounds3<4>(
        min, max, [src](int i) { return src[i].ToFloatPtr(); }, count);
}

void nuSIMD_Generic::MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, const int* indexes, int count) {
    Bounds3<4>(
        min, max, [src, indexes](int i) { return src[indexes[i]].position.ToFloatPtr(); }, count);
}

void nuSIMD_Generic::MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, int count) {
    Bounds3<4>(
        min, max, [src](int i) { return src[i].position.ToFloatPtr(); }, count);
}

void nuSIMD_Generic::MinMax(nuVec3& min, nuVec3& max, const nuVec3* src, int count) {
    Bounds3<4>(
        min, max, [src](int i) { return src[i].ToFloatPtr(); }, count);
}

void nuSIMD_Generic::MinMax(nuVec2& min, nuVec2& max, const nuVec2* src, int count) {
    float lo[2], hi[2];
    RunningBounds<2, 4>([src](int i) { return src[i].ToFloatPtr(); }, count, lo, hi);
    min.Set(lo[0], lo[1]);
    max.Set(hi[0], hi[1]);
}

void nuSIMD_Generic::MinMax(float& min, float& max, const float* src, int count) {
    float lo, hi;
    RunningBounds<1, 8>([src](int i) { return src + i; }, count, &lo, &hi);
    min = lo;
    max = hi;
}

//
// Clamping
//

void nuSIMD_Generic::Clamp(float* dst, const float* src, float min, float max, int count) {
    for (int i = 0; i < count; i++) {
        const float v = src[i];
        dst[i] = min > v ? min : (max < v ? max : v);
    }
}

void nuSIMD_Generic::ClampMin(float* dst, const float* src, float min, int count) {
    for (int i = 0; i < count; i++) {
        const float v = src[i];
        dst[i] = min > v ? min : v;
    }
}

void nuSIMD_Generic::ClampMax(float* dst, const float* src, float max, int count) {
    for (int i = 0; i < count; i++) {
        const float v = src[i];
        dst[i] = max < v ? max : v;
    }
}

//
// Byte copy and fill
//

void nuSIMD_Generic::Memcpy(void* dst, const void* src, int count) {
    if (count > 0) {
        std::memcpy(dst, src, static_cast<size_t>(count));
    }
}

void nuSIMD_Generic::Memset(void* dst, int val, int count) {
    if (count > 0) {
        std::memset(dst, val & 0xFF, static_cast<size_t>(count));
    }
}

//
// Storage kernels of the dynamic vectors and matrices
//

void nuSIMD_Generic::VecX_Zero(float* dst, int count) {
    if (count > 0) {
        std::memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
    }
}

void nuSIMD_Generic::VecX_Negate(float* dst, int count) {
    // The sign bit itself, so that 0 becomes -0 and a NaN keeps its payload.
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        std::memcpy(&bits, &dst[i], sizeof(bits));
        bits ^= 0x80000000u;
        std::memcpy(&dst[i], &bits, sizeof(bits));
    }
}

void nuSIMD_Generic::VecX_Copy(float* dst, const float* src, int count) {
    // memmove: the same result for disjoint arrays and for dst == src, at the library's
    // copy speed (streaming stores for large arrays).
    if (count > 0) {
        std::memmove(dst, src, static_cast<size_t>(count) * sizeof(float));
    }
}

void nuSIMD_Generic::VecX_Add(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] + src1[i];
    }
}

void nuSIMD_Generic::VecX_Sub(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] - src1[i];
    }
}

void nuSIMD_Generic::VecX_Mul(float* dst, const float* src, float constant, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant * src[i];
    }
}

void nuSIMD_Generic::VecX_AddAssign(float* dst, const float* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = dst[i] + src[i];
    }
}

void nuSIMD_Generic::VecX_SubAssign(float* dst, const float* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = dst[i] - src[i];
    }
}

void nuSIMD_Generic::VecX_MulAssign(float* dst, float constant, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant * dst[i];
    }
}
