#pragma once
// Per-edge and per-vertex records of the render front end's triangle surfaces that the
// SIMD kernels read: silhouette edges (shadow-volume indexes) and dominant triangles
// (unsmoothed tangents). The surfaces themselves belong to the renderer; the plain
// records live here so that the core library's kernels can take arrays of them.

#include <cstdint>

// An edge between two triangles of a surface: the numbers of the two triangles that share
// it, then the numbers of its two vertices.
struct silEdge_t {
    int32_t tri1;
    int32_t tri2;
    int32_t vert1;
    int32_t vert2;
};

// The triangle that decides a vertex's tangent frame when the surface is not smoothed:
// the other two corners seen from the vertex, and the scales that make the frame's
// vectors unit length (first tangent, second tangent, normal).
struct dominantTri_t {
    int32_t firstVert;
    int32_t secondVert;
    float normalizationScale[3];
};

static_assert(sizeof(silEdge_t) == 16, "silhouette edges are four ints");
static_assert(sizeof(dominantTri_t) == 20, "dominant triangles are two ints and three floats");
