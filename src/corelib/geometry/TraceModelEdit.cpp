// Trace model editing after set-up (moving, rotating, shrinking by a margin) and the
// consistency tests that collision runs on the models it builds from collision geometry.

#include <cmath>

#include "corelib/geometry/TraceModel.h"

namespace {

int Abs(int value) {
    return value < 0 ? -value : value;
}

// The most polygons listed at one vertex while shrinking.
constexpr int MAX_POLYS_PER_VERTEX = 16;

} // namespace

void nuTraceModel::Translate(const nuVec3& translation) {
    for (int i = 0; i < numVerts; i++) {
        verts[i] += translation;
    }
    for (int i = 0; i < numPolys; i++) {
        polys[i].dist += polys[i].normal * translation;
        polys[i].bounds += translation;
    }
    offset += translation;
    bounds += translation;
}

void nuTraceModel::Rotate(const nuMat3& rotation) {
    for (int i = 0; i < numVerts; i++) {
        verts[i] *= rotation;
    }
    bounds.Clear();
    for (int i = 0; i < numPolys; i++) {
        nuTracePolygon& poly = polys[i];
        poly.normal *= rotation;
        poly.bounds.Clear();
        for (int j = 0; j < poly.numEdges; j++) {
            poly.bounds.AddPoint(EdgeStart(poly.edges[j]));
        }
        // Taken from a vertex rather than kept, so that rounding in the rotated normal does
        // not leave the plane off its vertices. A rotation about the origin does not change
        // the distance, so a polygon without edges keeps its own.
        if (poly.numEdges > 0) {
            poly.dist = poly.normal * EdgeStart(poly.edges[poly.numEdges - 1]);
        }
        bounds.AddBounds(poly.bounds);
    }
    GenerateEdgeNormals();
}

void nuTraceModel::Shrink(float m) {
    if (type == TRM_POLYGON) {
        // Each edge is pulled in at both ends; a corner moves along both of its edges.
        const nuTracePolygon& poly = polys[0];
        for (int i = 0; i < poly.numEdges; i++) {
            const int edgeRef = poly.edges[i];
            nuTraceEdge& edge = edges[Abs(edgeRef)];
            const nuVec3& start = verts[edgeRef >= 0 ? edge.v[0] : edge.v[1]];
            const nuVec3& end = verts[edgeRef >= 0 ? edge.v[1] : edge.v[0]];
            nuVec3 dir = start - end;
            const float length = dir.Normalize();
            if (2.0f * m > length) {
                continue;
            }
            verts[edge.v[0]] -= dir * m;
            verts[edge.v[1]] += dir * m;
        }
        return;
    }

    // Every face moves in; each vertex becomes the meeting point of moved faces through it.
    int vertexPolys[MAX_TRACEMODEL_VERTS][MAX_POLYS_PER_VERTEX];
    int numVertexPolys[MAX_TRACEMODEL_VERTS] = {};
    for (int i = 0; i < numPolys; i++) {
        nuTracePolygon& poly = polys[i];
        poly.dist -= m;
        for (int j = 0; j < poly.numEdges; j++) {
            const int edgeRef = poly.edges[j];
            const int v = edgeRef >= 0 ? edges[edgeRef].v[0] : edges[-edgeRef].v[1];
            if (numVertexPolys[v] < MAX_POLYS_PER_VERTEX) {
                vertexPolys[v][numVertexPolys[v]++] = i;
            }
        }
    }

    for (int i = 0; i < numVerts; i++) {
        const int count = numVertexPolys[i];
        if (count == 0) {
            continue;
        }
        const nuTracePolygon& p1 = polys[vertexPolys[i][0]];

        // The second face: the one closest to a right angle with the first.
        int second = 0;
        float minDot = 1.0f;
        for (int j = 1; j < count; j++) {
            const float d = std::fabs(p1.normal * polys[vertexPolys[i][j]].normal);
            if (d < minDot) {
                minDot = d;
                second = j;
            }
        }
        if (second == 0) {
            continue;
        }
        const nuTracePolygon& p2 = polys[vertexPolys[i][second]];
        const float dot = p1.normal * p2.normal;
        const float det = 1.0f - dot * dot;
        // Parallel faces meet in no line; a model that has no better pair at a vertex
        // keeps that vertex.
        if (det == 0.0f) {
            continue;
        }
        const nuVec3 dir = p1.normal.Cross(p2.normal);
        const float c1 = (p1.dist - p2.dist * dot) / det;
        const float c2 = (p2.dist - p1.dist * dot) / det;
        const nuVec3 point = p1.normal * c1 + p2.normal * c2;

        // The third face: the one the line crosses most steeply.
        int third = second;
        float maxDot = 0.0f;
        for (int j = 1; j < count; j++) {
            const float d = std::fabs(dir * polys[vertexPolys[i][j]].normal);
            if (d > maxDot) {
                maxDot = d;
                third = j;
            }
        }
        const nuTracePolygon& p3 = polys[vertexPolys[i][third]];
        const float along = dir * p3.normal;
        if (along == 0.0f) {
            continue;
        }
        verts[i] = point - dir * ((p3.normal * point - p3.dist) / along);
    }
}

bool nuTraceModel::IsClosed() const {
    int useCount[MAX_TRACEMODEL_EDGES + 1] = {};
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        for (int j = 0; j < poly.numEdges; j++) {
            const int e = Abs(poly.edges[j]);
            // A reference to no edge of the model cannot close anything.
            if (e > numEdges) {
                return false;
            }
            useCount[e]++;
        }
    }
    for (int i = 1; i <= numEdges; i++) {
        if (useCount[i] != 2) {
            return false;
        }
    }
    return true;
}

bool nuTraceModel::PolygonsArePlanar() const {
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        for (int j = 0; j < poly.numEdges; j++) {
            const float d = poly.normal * EdgeStart(poly.edges[j]) - poly.dist;
            if (std::fabs(d) > 0.0001f) {
                return false;
            }
        }
    }
    return true;
}

void nuTraceModel::UpdateConvexFlag() {
    isConvex = true;
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        for (int j = 0; j < numVerts; j++) {
            if (poly.normal * verts[j] - poly.dist > 0.01f) {
                isConvex = false;
                return;
            }
        }
    }
}
