#pragma once
// Helpers of the winding tests: windings from literal points, comparisons that print the
// points, and random convex polygons placed anywhere.

#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "PolyhedronTestUtil.h"
#include "corelib/geometry/Winding.h"

inline nuWinding MakeWinding(std::initializer_list<nuVec3> points) {
    return nuWinding(std::data(points), static_cast<int>(points.size()));
}

inline std::string Text(const nuWinding& w) {
    std::ostringstream out;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        out << (i > 0 ? " " : "") << "(" << w[i].x << ", " << w[i].y << ", " << w[i].z << ")";
    }
    return out.str();
}

// The positions, in order, within tolerance (0 asks for exact equality).
inline ::testing::AssertionResult PointsAre(const nuWinding& w, const std::vector<nuVec3>& expected,
                                            float tolerance = 0.0f) {
    bool same = w.GetNumPoints() == static_cast<int>(expected.size());
    for (int i = 0; same && i < w.GetNumPoints(); i++) {
        same = w[i].ToVec3().Compare(expected[static_cast<size_t>(i)], tolerance);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    nuWinding e(expected.data(), static_cast<int>(expected.size()));
    return ::testing::AssertionFailure() << Text(w) << "\nexpected " << Text(e);
}

// A convex polygon of count points on a circle of the given radius, one at a random angle
// in each of count equal sectors (so no corner is nearly straight), in a random plane
// through center; its winding normal is axis row 2.
inline nuWinding RandomWinding(RandomGeometry& random, const nuVec3& center, float radius, int count,
                               nuMat3* axisOut = nullptr) {
    std::vector<float> angles;
    const float sector = 6.2831853f / static_cast<float>(count);
    for (int i = 0; i < count; i++) {
        angles.push_back((static_cast<float>(i) + random.Float(0.1f, 0.9f)) * sector);
    }
    const nuMat3 axis = random.Axis();
    nuWinding w;
    for (float a : angles) {
        // Decreasing angles about +z run clockwise seen from +z.
        const nuVec3 local(radius * std::cos(-a), radius * std::sin(-a), 0.0f);
        w.AddPoint(local * axis + center);
    }
    if (axisOut != nullptr) {
        *axisOut = axis;
    }
    return w;
}

// A winding as a polyhedron of one face, for the separating-axis and clipping references.
inline Polyhedron WindingPolyhedron(const nuWinding& w) {
    Polyhedron p;
    std::vector<int> face;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        p.verts.push_back(dvec3(w[i].ToVec3()));
        face.push_back(i);
    }
    p.faces.push_back(face);
    return p;
}
