#pragma once
// nuSurface_Sweep: a triangle surface made by sweeping a profile curve along a path curve,
// the way a tube is a circle swept along a line. At every path sample a copy of the
// profile, turned to follow the path, becomes a ring of vertices, and neighbouring rings
// are stitched into triangles; closed curves wrap around to their first ring or vertex.
//
// Both curves are splines on nuVec4: x, y and z are the position, w a texture coordinate
// (s across the profile, t along the path). The frame that turns the profile starts as the
// identity and is carried from sample to sample by the smallest rotation onto the path's
// new direction, so the profile does not twist along the way.
//
// The surface owns its curves. It is not copyable, and since nuSurface has no virtual
// destructor it must be deleted as a nuSurface_Sweep, or its curves leak.

#include <memory>

#include "corelib/geometry/Surface.h"
#include "corelib/math/Curve.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"

class nuSurface_Sweep : public nuSurface {
public:
    nuSurface_Sweep() = default;
    nuSurface_Sweep(const nuSurface_Sweep&) = delete;
    nuSurface_Sweep& operator=(const nuSurface_Sweep&) = delete;

    // Take ownership of the curve, deleting the one held before (null holds none).
    void SetPath(nuCurve_Spline<nuVec4>* curve);
    void SetProfile(nuCurve_Spline<nuVec4>* curve);
    // A closed cubic NURBS loop around the origin at z = 0 with period 400, shaped by the
    // control points (±radius, ±radius) whose w are 0, 0.25, 0.5 and 0.75 around it: it
    // passes (2/3, 2/3)·radius on the diagonals and 11/12·radius out on the axes.
    void SetProfileCircle(float radius);

    const nuCurve_Spline<nuVec4>* GetPath() const { return path.get(); }
    const nuCurve_Spline<nuVec4>* GetProfile() const { return profile.get(); }

    // Rebuilds vertices, indexes and edges: pathSubdivisions rings of profileSubdivisions
    // vertices each, sampled evenly over each curve's span (its whole period when closed).
    // The surface is left empty without both curves, when a curve has no points, or when
    // either count is below 1; an open curve with 1 subdivision is sampled at its start only.
    void Tessellate(int pathSubdivisions, int profileSubdivisions);

protected:
    // The frame whose third row is the new direction, turned from previousFrame by the
    // smallest rotation that carries its third row there. A zero direction keeps the
    // previous frame. previousFrame and newFrame may be the same matrix.
    void ComputeFrame(const nuMat3& previousFrame, nuVec3 direction, nuMat3& newFrame) const;

    std::unique_ptr<nuCurve_Spline<nuVec4>> path;
    std::unique_ptr<nuCurve_Spline<nuVec4>> profile;
};
