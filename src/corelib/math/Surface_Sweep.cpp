// The swept spline surface: sampling both curves, carrying the frame along the path, and
// stitching the rings into triangles.

#include "corelib/math/Surface_Sweep.h"

#include <cstdint>

#include "corelib/math/Math.h"
#include "corelib/math/Quat.h"

namespace {

// Where the samples of a curve fall: from its first point over its whole span, which on a
// closed curve is the period (the last sample stops one step short of the first's repeat),
// in `divisions` steps.
struct sampling_t {
    float start;
    float total;
    int divisions;

    float Time(int i) const {
        // An open curve sampled once has no span to divide: its one sample is its start.
        return divisions > 0 ? start + i * total / divisions : start;
    }
};

sampling_t Sampling(const nuCurve_Spline<nuVec4>& curve, int count) {
    sampling_t s;
    s.start = curve.PointTime(0);
    s.total = curve.PointTime(curve.PointCount() - 1) - s.start + curve.GetClosingTime();
    s.divisions = curve.GetBoundary() == BOUNDARY_CLOSED ? count : count - 1;
    return s;
}

} // namespace

void nuSurface_Sweep::SetPath(nuCurve_Spline<nuVec4>* curve) {
    // Handing back the curve already held must not delete it.
    if (curve != path.get()) {
        path.reset(curve);
    }
}

void nuSurface_Sweep::SetProfile(nuCurve_Spline<nuVec4>* curve) {
    if (curve != profile.get()) {
        profile.reset(curve);
    }
}

void nuSurface_Sweep::SetProfileCircle(float radius) {
    auto* circle = new nuCurve_NURBS<nuVec4>();
    circle->SetOrder(4);
    circle->ClearPoints();
    circle->InsertPoint(0.0f, nuVec4(radius, radius, 0.0f, 0.0f), 1.0f);
    circle->InsertPoint(100.0f, nuVec4(-radius, radius, 0.0f, 0.25f), 1.0f);
    circle->InsertPoint(200.0f, nuVec4(-radius, -radius, 0.0f, 0.5f), 1.0f);
    circle->InsertPoint(300.0f, nuVec4(radius, -radius, 0.0f, 0.75f), 1.0f);
    circle->SetBoundary(BOUNDARY_CLOSED);
    circle->SetClosingTime(100.0f);
    SetProfile(circle);
}

void nuSurface_Sweep::Tessellate(int pathSubdivisions, int profileSubdivisions) {
    const int P = pathSubdivisions;
    const int Q = profileSubdivisions;
    if (!path || !profile || path->PointCount() == 0 || profile->PointCount() == 0 || P < 1 || Q < 1) {
        Clear();
        return;
    }
    const sampling_t pathSampling = Sampling(*path, P);
    const sampling_t profileSampling = Sampling(*profile, Q);
    const int64_t numVerts = static_cast<int64_t>(P) * Q;
    const int64_t numIndexes = static_cast<int64_t>(pathSampling.divisions) * profileSampling.divisions * 6;
    // Counts beyond the lists' int range would wrap and index outside them.
    if (numVerts > INT32_MAX || numIndexes > INT32_MAX) {
        Clear();
        return;
    }

    // Grown to exactly the size when too small; vertices already there keep the fields the
    // sweep does not write.
    vertices.SetNum(static_cast<int>(numVerts), false);

    // The profile samples wait in the last ring, which the sweep turns in place last.
    const int base = (P - 1) * Q;
    for (int i = 0; i < Q; i++) {
        const float t = profileSampling.Time(i);
        const nuVec4 v = profile->ValueAt(t);
        const nuVec4 d = profile->FirstDerivativeAt(t);
        nuDrawVert& vert = vertices[base + i];
        vert.position = v.ToVec3();
        vert.texCoord.x = v.w;
        vert.tangent = d.ToVec3();
    }

    nuMat3 frame = mat3_identity;
    for (int j = 0; j < P; j++) {
        const float t = pathSampling.Time(j);
        const nuVec4 p = path->ValueAt(t);
        const nuVec4 d = path->FirstDerivativeAt(t);
        ComputeFrame(frame, d.ToVec3(), frame);
        for (int k = 0; k < Q; k++) {
            const nuDrawVert src = vertices[base + k];
            nuDrawVert& dst = vertices[j * Q + k];
            dst.position = src.position * frame + p.ToVec3();
            dst.texCoord.Set(src.texCoord.x, p.w);
            dst.tangent = src.tangent * frame;
            dst.bitangent = d.ToVec3();
            dst.normal = dst.bitangent.Cross(dst.tangent);
            dst.normal.Normalize();
            dst.SetColor(0);
        }
    }

    indexes.SetNum(static_cast<int>(numIndexes), false);
    int n = 0;
    for (int a = 0; a < pathSampling.divisions; a++) {
        const int i0 = a * Q;
        const int i1 = ((a + 1) % P) * Q;
        for (int b = 0; b < profileSampling.divisions; b++) {
            const int j0 = b;
            const int j1 = (b + 1) % Q;
            indexes[n++] = i0 + j0;
            indexes[n++] = i0 + j1;
            indexes[n++] = i1 + j1;
            indexes[n++] = i1 + j1;
            indexes[n++] = i1 + j0;
            indexes[n++] = i0 + j0;
        }
    }

    BuildEdges();
}

void nuSurface_Sweep::ComputeFrame(const nuMat3& previousFrame, nuVec3 direction, nuMat3& newFrame) const {
    const nuMat3 previous = previousFrame;
    nuVec3 dn = direction;
    // Without a direction (a path that stops) there is nothing to turn towards.
    if (dn.Normalize() == 0.0f) {
        newFrame = previous;
        return;
    }

    // The turn about the axis at right angles to the old and new directions, as the unit
    // quaternion (axis · sin(angle / 2), cos(angle / 2)).
    nuVec3 axis = dn.Cross(previous[2]);
    axis.Normalize();
    const float angle = nuMath::ACos(previous[2] * dn);
    const float h = nuMath::Cos(angle * 0.5f);
    const float s = nuMath::Sqrt(1.0f - h * h);
    const nuMat3 turn = nuQuat(axis.x * s, axis.y * s, axis.z * s, h).ToMat3();

    newFrame[0] = previous[0] * turn;
    newFrame[2] = dn;
    newFrame[1] = newFrame[2].Cross(newFrame[0]);
    newFrame[1].Normalize();
    newFrame[0] = newFrame[1].Cross(newFrame[2]);
    newFrame[0].Normalize();
}
