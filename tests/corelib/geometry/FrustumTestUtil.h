#pragma once
// Helpers of the frustum tests: frusta set up in a line, random frusta, and the frustum as
// a polyhedron built from its definition.

#include "PolyhedronTestUtil.h"
#include "corelib/geometry/Frustum.h"

inline nuFrustum MakeFrustum(const nuVec3& origin, const nuMat3& axis, float dNear, float dFar, float left,
                             float up) {
    nuFrustum f;
    f.SetOrigin(origin);
    f.SetAxis(axis);
    f.SetSize(dNear, dFar, left, up);
    return f;
}

// Looking down +x from the coordinate origin: local and world coordinates agree.
inline nuFrustum AxisFrustum(float dNear, float dFar, float left, float up) {
    return MakeFrustum(vec3_zero, mat3_identity, dNear, dFar, left, up);
}

// Frusta of many shapes; about a third with the near plane at the apex.
inline nuFrustum RandomFrustum(RandomGeometry& random, float centerRange) {
    const float dNear = random.Float(0.0f, 1.0f) < 0.3f ? 0.0f : random.Float(0.5f, 3.0f);
    const float dFar = dNear + random.Float(2.0f, 12.0f);
    return MakeFrustum(random.Vec(-centerRange, centerRange), random.Axis(), dNear, dFar,
                       random.Float(0.5f, 6.0f), random.Float(0.5f, 6.0f));
}

// The frustum's corners from its definition: x along row 0 is depth, the cross-section
// grows linearly from the apex. Left plays the part of x, up of y and forward of z in the
// box corner order, so the faces are the right, left, down and up sides, then near and far.
inline Polyhedron FrustumPolyhedron(const nuFrustum& f) {
    dvec3 c[8];
    const double depth[2] = {f.nearDistance, f.farDistance};
    for (int i = 0; i < 8; i++) {
        const double d = depth[i >= 4 ? 1 : 0];
        const double sl = (i == 1 || i == 2 || i == 5 || i == 6) ? 1.0 : -1.0;
        const double su = (i == 2 || i == 3 || i == 6 || i == 7) ? 1.0 : -1.0;
        const double scale = d / f.farDistance;
        c[i] = dvec3(f.origin) + dvec3(f.axis[0]) * d + dvec3(f.axis[1]) * (sl * f.leftExtent * scale) +
               dvec3(f.axis[2]) * (su * f.upExtent * scale);
    }
    return HexahedronFromCorners(c);
}
