#pragma once
// nuDrawVert: the render vertex shared by triangle surfaces, render models, the SIMD
// kernels and both renderers. Its 64-byte layout is also the vertex-buffer format the
// renderers hand to the graphics API, so the offsets below may not move. The position
// comes first, so a vertex array reads as an array of points with a 64-byte stride.

#include <cstddef>

#include "corelib/Defines.h"
#include "corelib/math/Vector.h"

class nuDrawVert {
public:
    nuVec3 position;
    byte color[4]; // red, green, blue, alpha; normalized bytes on the GPU
    nuVec3 normal;
    byte reserved[4]; // no vertex attribute: copied with the vertex, never blended
    nuVec3 tangent;   // first tangent direction
    nuVec3 bitangent; // second tangent direction
    nuVec2 texCoord;  // s, t

    void Clear() {
        position.Zero();
        color[0] = color[1] = color[2] = color[3] = 0;
        normal.Zero();
        reserved[0] = reserved[1] = reserved[2] = reserved[3] = 0;
        tangent.Zero();
        bitangent.Zero();
        texCoord.Zero();
    }
};

static_assert(sizeof(nuDrawVert) == 64, "the render vertex is a 64-byte vertex-buffer record");
static_assert(offsetof(nuDrawVert, color) == 12 && offsetof(nuDrawVert, normal) == 16 &&
                  offsetof(nuDrawVert, reserved) == 28 && offsetof(nuDrawVert, tangent) == 32 &&
                  offsetof(nuDrawVert, bitangent) == 44 && offsetof(nuDrawVert, texCoord) == 56,
              "vertex-buffer offsets");
