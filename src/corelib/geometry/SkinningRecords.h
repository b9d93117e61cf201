#pragma once
// The weight records of skinned meshes as the SIMD skinning kernels walk them. Meshes keep
// their weights as flat arrays in which every record says where the next vertex starts and
// addresses its joint matrix by byte offset, so the kernels need neither per-vertex weight
// counts nor a multiplication per weight.

#include <cstdint>

#include "corelib/math/Vector.h"

// One weight of a vertex. The weights of a vertex are consecutive records; the last one
// has nextVertexOffset 12 (the size of one record), and that value alone ends the vertex.
struct jointWeight_t {
    float weight;
    int32_t jointMatOffset;   // byte offset of the nuJointMat from the start of the joint array
    int32_t nextVertexOffset; // bytes from this record to the first weight of the next vertex
};

// The start of a compact skinned vertex: position, four joint numbers (into an array of
// nuMat4) and their four weights. Records may be longer (the kernels step by a stride and
// read only these fields), and need not be aligned.
struct compactSkinVert_t {
    nuVec3 xyz;
    uint8_t jointIndexes[4];
    float jointWeights[4];
};

static_assert(sizeof(jointWeight_t) == 12, "weight records are 12 bytes");
static_assert(sizeof(compactSkinVert_t) == 32, "compact skinned vertices begin with 32 bytes");
