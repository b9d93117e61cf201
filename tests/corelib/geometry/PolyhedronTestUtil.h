#pragma once
// Helpers of the box and frustum tests: random boxes, and independent references in
// double precision (a separating-axis test of convex polyhedra and the distance of a point
// to one) that the exact overlap tests are checked against.

#include <algorithm>
#include <vector>

#include "GeometryTestUtil.h"
#include "corelib/geometry/Box.h"

inline nuBox RandomBox(RandomGeometry& random, float centerRange, float minExtent, float maxExtent) {
    return nuBox(random.Vec(-centerRange, centerRange), random.Vec(minExtent, maxExtent), random.Axis());
}

//===============================================================================
// Convex polyhedra in double precision
//===============================================================================

struct dvec3 {
    double x, y, z;
    dvec3() : x(0), y(0), z(0) {}
    dvec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit dvec3(const nuVec3& v) : x(v.x), y(v.y), z(v.z) {}
    dvec3 operator+(const dvec3& a) const { return dvec3(x + a.x, y + a.y, z + a.z); }
    dvec3 operator-(const dvec3& a) const { return dvec3(x - a.x, y - a.y, z - a.z); }
    dvec3 operator*(double s) const { return dvec3(x * s, y * s, z * s); }
    double operator*(const dvec3& a) const { return x * a.x + y * a.y + z * a.z; }
    dvec3 Cross(const dvec3& a) const {
        return dvec3(y * a.z - z * a.y, z * a.x - x * a.z, x * a.y - y * a.x);
    }
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Vertices and faces (vertex loops, outward normals by the right-hand rule).
struct Polyhedron {
    std::vector<dvec3> verts;
    std::vector<std::vector<int>> faces;
};

// Corners in box corner order: faces -x, +x, -y, +y, -z, +z.
inline Polyhedron HexahedronFromCorners(const dvec3 c[8]) {
    Polyhedron p;
    p.verts.assign(c, c + 8);
    p.faces = {{0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 3, 2, 1}, {4, 5, 6, 7}};
    return p;
}

inline Polyhedron BoxPolyhedron(const nuBox& box) {
    dvec3 c[8];
    for (int i = 0; i < 8; i++) {
        const double sx = (i == 1 || i == 2 || i == 5 || i == 6) ? 1.0 : -1.0;
        const double sy = (i == 2 || i == 3 || i == 6 || i == 7) ? 1.0 : -1.0;
        const double sz = i >= 4 ? 1.0 : -1.0;
        c[i] = dvec3(box.center) + dvec3(box.axis[0]) * (sx * box.extents[0]) +
               dvec3(box.axis[1]) * (sy * box.extents[1]) + dvec3(box.axis[2]) * (sz * box.extents[2]);
    }
    return HexahedronFromCorners(c);
}

inline std::vector<dvec3> FaceNormals(const Polyhedron& p) {
    std::vector<dvec3> normals;
    for (const auto& face : p.faces) {
        // Newell's normal copes with faces that shrink to a point.
        dvec3 n;
        for (size_t i = 0; i < face.size(); i++) {
            const dvec3& a = p.verts[face[i]];
            const dvec3& b = p.verts[face[(i + 1) % face.size()]];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        const double length = n.Length();
        normals.push_back(length > 0 ? n * (1.0 / length) : n);
    }
    return normals;
}

inline std::vector<dvec3> EdgeDirections(const Polyhedron& p) {
    std::vector<dvec3> dirs;
    for (const auto& face : p.faces) {
        for (size_t i = 0; i < face.size(); i++) {
            const dvec3 d = p.verts[face[(i + 1) % face.size()]] - p.verts[face[i]];
            if (d.Length() > 1e-9) {
                dirs.push_back(d * (1.0 / d.Length()));
            }
        }
    }
    return dirs;
}

// The largest gap between the projections of two convex polyhedra over the separating-
// axis candidates: positive when they are apart by that much, negative when they overlap
// on every candidate axis.
inline double SeparationGap(const Polyhedron& a, const Polyhedron& b) {
    std::vector<dvec3> axes = FaceNormals(a);
    const std::vector<dvec3> nb = FaceNormals(b);
    axes.insert(axes.end(), nb.begin(), nb.end());
    const std::vector<dvec3> ea = EdgeDirections(a);
    const std::vector<dvec3> eb = EdgeDirections(b);
    for (const dvec3& u : ea) {
        for (const dvec3& v : eb) {
            const dvec3 c = u.Cross(v);
            const double length = c.Length();
            if (length > 1e-6) {
                axes.push_back(c * (1.0 / length));
            }
        }
    }
    double gap = -1e300;
    for (const dvec3& axis : axes) {
        if (axis.Length() == 0) {
            continue;
        }
        double minA = 1e300, maxA = -1e300, minB = 1e300, maxB = -1e300;
        for (const dvec3& v : a.verts) {
            const double d = v * axis;
            minA = std::min(minA, d);
            maxA = std::max(maxA, d);
        }
        for (const dvec3& v : b.verts) {
            const double d = v * axis;
            minB = std::min(minB, d);
            maxB = std::max(maxB, d);
        }
        gap = std::max(gap, std::max(minB - maxA, minA - maxB));
    }
    return gap;
}

inline double PointSegmentDistance(const dvec3& p, const dvec3& a, const dvec3& b) {
    const dvec3 ab = b - a;
    const double lengthSqr = ab * ab;
    double t = lengthSqr > 0 ? ((p - a) * ab) / lengthSqr : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return (p - (a + ab * t)).Length();
}

// Distance from a point to a convex polyhedron, 0 inside.
inline double PointPolyhedronDistance(const Polyhedron& poly, const dvec3& p) {
    const std::vector<dvec3> normals = FaceNormals(poly);
    bool inside = true;
    for (size_t f = 0; f < poly.faces.size(); f++) {
        if (normals[f].Length() == 0) {
            continue;
        }
        if ((p - poly.verts[poly.faces[f][0]]) * normals[f] > 0) {
            inside = false;
        }
    }
    if (inside) {
        return 0.0;
    }
    double best = 1e300;
    for (size_t f = 0; f < poly.faces.size(); f++) {
        const auto& face = poly.faces[f];
        const dvec3& n = normals[f];
        if (n.Length() != 0) {
            // The projection inside the face: on the inner side of every edge.
            const double d = (p - poly.verts[face[0]]) * n;
            const dvec3 q = p - n * d;
            bool within = true;
            for (size_t i = 0; i < face.size(); i++) {
                const dvec3& a = poly.verts[face[i]];
                const dvec3& b = poly.verts[face[(i + 1) % face.size()]];
                if ((b - a).Cross(q - a) * n < -1e-12) {
                    within = false;
                }
            }
            if (within) {
                best = std::min(best, std::fabs(d));
            }
        }
        for (size_t i = 0; i < face.size(); i++) {
            best = std::min(
                best, PointSegmentDistance(p, poly.verts[face[i]], poly.verts[face[(i + 1) % face.size()]]));
        }
    }
    return best;
}
