#pragma once
// nuDrawVert: the vertex of every triangle mesh the engine draws or edits. The 64 bytes
// below are also the vertex-buffer layout both renderer modules hand to the GPU, so the
// field order and offsets are fixed. Position comes first so a vertex array can be read as
// points with a 64-byte stride.

#include <cstddef>
#include <cstdint>

#include "corelib/math/Vector.h"

class nuDrawVert {
public:
    nuVec3 position;     // offset 0
    uint8_t color[4];    // offset 12: red, green, blue, alpha
    nuVec3 normal;       // offset 16
    uint8_t reserved[4]; // offset 28: copied with the vertex, never blended
    nuVec3 tangent;      // offset 32: first tangent direction
    nuVec3 bitangent;    // offset 44: second tangent direction
    nuVec2 texCoord;     // offset 56: s, t

    // Every new vertex starts all zero, colour and reserved bytes included, so meshes
    // built from a few fields never carry stale bytes to the GPU.
    nuDrawVert() { Clear(); }

    void Clear();

    float operator[](int index) const { return position[index]; }
    float& operator[](int index) { return position[index]; }

    // This vertex becomes the blend of a (f = 0) and b (f = 1): floats as a + (b − a) · f,
    // colour bytes through a signed difference truncated toward zero. The reserved bytes
    // keep what they held.
    void Lerp(const nuDrawVert& a, const nuDrawVert& b, float f);

    void SetTexCoord(float s, float t) { texCoord.Set(s, t); }
    // The four colour bytes as one value, red in the lowest byte (as Color_PackRGBA).
    void SetColor(uint32_t packed);
    uint32_t GetColor() const;
};

static_assert(sizeof(nuDrawVert) == 64, "the vertex-buffer stride is 64 bytes");
static_assert(offsetof(nuDrawVert, position) == 0 && offsetof(nuDrawVert, color) == 12 &&
                  offsetof(nuDrawVert, normal) == 16 && offsetof(nuDrawVert, reserved) == 28 &&
                  offsetof(nuDrawVert, tangent) == 32 && offsetof(nuDrawVert, bitangent) == 44 &&
                  offsetof(nuDrawVert, texCoord) == 56,
              "the vertex-buffer attribute offsets are fixed");
