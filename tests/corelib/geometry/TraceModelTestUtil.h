#pragma once
// Helpers of the trace model tests: every set-up shape by name, and independent checks of
// a model's topology and planes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GeometryTestUtil.h"
#include "corelib/geometry/TraceModel.h"

struct traceShape_t {
    const char* name;
    std::function<void(nuTraceModel&)> setup;
};

// Closed shapes, each set up off the origin and with unequal extents where the shape
// allows, so that a mix-up of axes or of the centre shows.
inline std::vector<traceShape_t> ClosedShapes() {
    const nuBounds b(nuVec3(-1.0f, -2.0f, -3.0f), nuVec3(3.0f, 4.0f, 5.0f));
    return {
        {"box", [b](nuTraceModel& t) { t.SetupBox(b); }},
        {"octahedron", [b](nuTraceModel& t) { t.SetupOctahedron(b); }},
        {"dodecahedron", [b](nuTraceModel& t) { t.SetupDodecahedron(b); }},
        {"cylinder", [b](nuTraceModel& t) { t.SetupCylinder(b, 7); }},
        {"cylinder half step", [b](nuTraceModel& t) { t.SetupCylinder(b, 10, true); }},
        {"cone", [b](nuTraceModel& t) { t.SetupCone(b, 15); }},
        {"bone", [](nuTraceModel& t) { t.SetupBone(6.0f, 2.0f); }},
        {"polygon volume",
         [](nuTraceModel& t) {
             const nuVec3 points[] = {{0, 0, 1}, {2, 0, 1}, {3, 2, 1}, {1, 3, 1}, {-1, 1, 1}};
             nuTraceModel polygon;
             polygon.SetupPolygon(points, 5);
             polygon.MakePolygonVolume(t, 0.5f);
         }},
    };
}

// The vertices a polygon's edge references start from, in order.
inline std::vector<int> PolygonVertexNumbers(const nuTraceModel& trm, int p) {
    std::vector<int> numbers;
    for (int i = 0; i < trm.polys[p].numEdges; i++) {
        const int e = trm.polys[p].edges[i];
        numbers.push_back(e >= 0 ? trm.edges[e].v[0] : trm.edges[-e].v[1]);
    }
    return numbers;
}

// Every polygon's edge references join end to start into one loop, its normal is a unit
// vector, every vertex of the polygon lies on its plane, and no vertex of the model lies in
// front of it (the normals point out of a convex shape).
inline ::testing::AssertionResult WellFormedConvex(const nuTraceModel& trm, float tolerance = 1e-4f) {
    for (int p = 0; p < trm.numPolys; p++) {
        const nuTracePolygon& poly = trm.polys[p];
        for (int i = 0; i < poly.numEdges; i++) {
            const int e = poly.edges[i];
            const int next = poly.edges[(i + 1) % poly.numEdges];
            const int end = e >= 0 ? trm.edges[e].v[1] : trm.edges[-e].v[0];
            const int nextStart = next >= 0 ? trm.edges[next].v[0] : trm.edges[-next].v[1];
            if (end != nextStart) {
                return ::testing::AssertionFailure()
                       << "polygon " << p << ": edge reference " << e << " ends at " << end << ", the next ("
                       << next << ") starts at " << nextStart;
            }
        }
        if (std::fabs(poly.normal.Length() - 1.0f) > 1e-5f) {
            return ::testing::AssertionFailure() << "polygon " << p << ": normal " << Text(poly.normal);
        }
        for (int v : PolygonVertexNumbers(trm, p)) {
            const float d = poly.normal * trm.verts[v] - poly.dist;
            if (std::fabs(d) > tolerance) {
                return ::testing::AssertionFailure()
                       << "polygon " << p << ": vertex " << v << " off its plane by " << d;
            }
        }
        for (int v = 0; v < trm.numVerts; v++) {
            const float d = poly.normal * trm.verts[v] - poly.dist;
            if (d > tolerance) {
                return ::testing::AssertionFailure()
                       << "vertex " << v << " lies " << d << " in front of polygon " << p;
            }
        }
    }
    return ::testing::AssertionSuccess();
}
