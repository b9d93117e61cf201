// The portable culling kernels: points classified against the planes of a trace, a decal
// or an overlay, one byte of bits per point. Every bit is the sign bit of a distance, not
// the result of a comparison, so a distance of -0 counts as behind its plane exactly as a
// four-wide sign-mask extraction would see it.

#include "corelib/simd/SIMD_Generic.h"

#include <cstring>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

namespace {

inline unsigned SignBit(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits >> 31;
}

inline float Distance(const nuPlane& plane, const float* p) {
    return ((plane.a * p[0] + plane.b * p[1]) + plane.c * p[2]) + plane.d;
}

// Bits 0 to 3: in front of plane k or less than radius behind it; bits 4 to 7: less than
// radius in front of plane k, or behind it.
inline byte TraceBits(const nuPlane* planes, float radius, const float* p) {
    unsigned bits = 0;
    for (int k = 0; k < 4; k++) {
        const float d = Distance(planes[k], p);
        bits |= SignBit(d - radius) << (4 + k);
        bits |= (SignBit(d + radius) ^ 1u) << k;
    }
    return static_cast<byte>(bits);
}

template <typename Position>
void TraceCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes, const Position& position,
               int numVerts) {
    // Four points per pass: four independent chains of plane distances.
    unsigned total = 0;
    int i = 0;
    for (; i + 4 <= numVerts; i += 4) {
        const byte b0 = TraceBits(planes, radius, position(i + 0));
        const byte b1 = TraceBits(planes, radius, position(i + 1));
        const byte b2 = TraceBits(planes, radius, position(i + 2));
        const byte b3 = TraceBits(planes, radius, position(i + 3));
        cullBits[i + 0] = b0;
        cullBits[i + 1] = b1;
        cullBits[i + 2] = b2;
        cullBits[i + 3] = b3;
        total |= b0 | b1 | b2 | b3;
    }
    for (; i < numVerts; i++) {
        const byte b = TraceBits(planes, radius, position(i));
        cullBits[i] = b;
        total |= b;
    }
    totalOr = static_cast<byte>(total);
}

// Bit k set when the point is on the front side of plane k (+0 included).
template <typename Position>
void DecalCull(byte* cullBits, const nuPlane* planes, const Position& position, int count) {
    for (int i = 0; i < count; i++) {
        const float* p = position(i);
        unsigned behind = 0;
        for (int k = 0; k < 6; k++) {
            behind |= SignBit(Distance(planes[k], p)) << k;
        }
        cullBits[i] = static_cast<byte>(behind ^ 0x3Fu);
    }
}

template <typename Position>
void OverlayCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes, const Position& position,
                 int count) {
    for (int i = 0; i < count; i++) {
        const float* p = position(i);
        const float s = Distance(planes[0], p);
        const float t = Distance(planes[1], p);
        texCoords[i].Set(s, t);
        cullBits[i] = static_cast<byte>(SignBit(s) | (SignBit(t) << 1) | (SignBit(1.0f - s) << 2) |
                                        (SignBit(1.0f - t) << 3));
    }
}

} // namespace

void nuSIMD_Generic::TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                                    const nuVec4* positions, int numVerts) {
    TraceCull(
        cullBits, totalOr, radius, planes, [positions](int i) { return positions[i].ToFloatPtr(); },
        numVerts);
}

void nuSIMD_Generic::TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                                    const nuDrawVert* verts, int numVerts) {
    TraceCull(
        cullBits, totalOr, radius, planes, [verts](int i) { return verts[i].position.ToFloatPtr(); },
        numVerts);
}

void nuSIMD_Generic::DecalPointCull(byte* cullBits, const nuPlane* planes, const nuVec4* points, int count) {
    DecalCull(
        cullBits, planes, [points](int i) { return points[i].ToFloatPtr(); }, count);
}

void nuSIMD_Generic::DecalPointCull(byte* cullBits, const nuPlane* planes, const nuDrawVert* verts,
                                    int count) {
    DecalCull(
        cullBits, planes, [verts](int i) { return verts[i].position.ToFloatPtr(); }, count);
}

void nuSIMD_Generic::OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes,
                                      const nuVec4* points, int count) {
    OverlayCull(
        cullBits, texCoords, planes, [points](int i) { return points[i].ToFloatPtr(); }, count);
}

void nuSIMD_Generic::OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes,
                                      const nuDrawVert* verts, int count) {
    OverlayCull(
        cullBits, texCoords, planes, [verts](int i) { return verts[i].position.ToFloatPtr(); }, count);
}
