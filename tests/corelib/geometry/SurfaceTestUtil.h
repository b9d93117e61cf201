#pragma once
// Helpers of the triangle-surface tests: surfaces built from position and index lists, and
// comparisons that print the lists when they differ.

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/geometry/Surface.h"

// Fills vertices (positions only) and indexes, then builds the edges.
inline void FillSurface(nuSurface& surface, std::initializer_list<nuVec3> positions,
                        std::initializer_list<int> indexes, bool buildEdges = true) {
    surface.Clear();
    for (const nuVec3& p : positions) {
        nuDrawVert v;
        v.position = p;
        surface.vertices.Append(v);
    }
    for (int i : indexes) {
        surface.indexes.Append(i);
    }
    if (buildEdges) {
        surface.BuildEdges();
    }
}

inline std::vector<int> Indexes(const nuSurface& surface) {
    return std::vector<int>(surface.GetIndexes(), surface.GetIndexes() + surface.GetNumIndexes());
}

inline std::vector<int> EdgeIndexes(const nuSurface& surface) {
    return std::vector<int>(surface.GetEdgeIndexes(), surface.GetEdgeIndexes() + surface.GetNumIndexes());
}

inline ::testing::AssertionResult
PositionsAre(const nuSurface& surface, std::initializer_list<nuVec3> expected, float tolerance = 1e-6f) {
    std::ostringstream text;
    bool same = surface.GetNumVertices() == static_cast<int>(expected.size());
    int i = 0;
    for (const nuVec3& p : expected) {
        if (same && !surface[i].position.Compare(p, tolerance)) {
            same = false;
        }
        i++;
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    text << "positions:";
    for (int v = 0; v < surface.GetNumVertices(); v++) {
        const nuVec3& p = surface[v].position;
        text << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    text << "\nexpected: ";
    for (const nuVec3& p : expected) {
        text << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    return ::testing::AssertionFailure() << text.str();
}

// Every edge joins the vertices it names and every index refers to its edge: the edge data
// is current for the index list.
inline ::testing::AssertionResult EdgesConsistent(const nuSurface& surface) {
    const int* indexes = surface.GetIndexes();
    const int* triEdges = surface.GetEdgeIndexes();
    const surfEdge_t* edges = surface.GetEdges();
    for (int i = 0; i + 2 < surface.GetNumIndexes(); i += 3) {
        for (int j = 0; j < 3; j++) {
            const int v0 = indexes[i + j];
            const int v1 = indexes[i + (j + 1) % 3];
            const int e = triEdges[i + j];
            const surfEdge_t& edge = edges[e < 0 ? -e : e];
            const bool forward = edge.endpoints[0] == v0 && edge.endpoints[1] == v1;
            const bool backward = edge.endpoints[0] == v1 && edge.endpoints[1] == v0;
            if (e == 0 || (e > 0 && !forward) || (e < 0 && !backward && v0 != v1)) {
                return ::testing::AssertionFailure()
                       << "index " << i + j << " (" << v0 << " -> " << v1 << ") has edge " << e;
            }
        }
    }
    return ::testing::AssertionSuccess();
}
