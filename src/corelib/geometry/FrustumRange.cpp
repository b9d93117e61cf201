// Projected ranges: where a volume lands in the view of a frustum, as depth along the
// view axis and the rectangle of view coordinates (±1 on the side planes) it covers.
// Only what lies inside the four side planes counts. The range is built from the volume's
// end points inside the pyramid, the crossings of its edges with the side planes, and the
// view's corner rays where the volume reaches beyond two adjacent sides.

#include <cmath>

#include "corelib/geometry/Box.h"
#include "corelib/geometry/Frustum.h"
#include "corelib/geometry/Scratch.h"
#include "corelib/geometry/Sphere.h"
#include "corelib/geometry/Winding.h"

namespace {

// Ring order of the far points around each side plane: left, right, up, down.
constexpr int CLIP_PLANE_FAR_POINTS[4][2] = {{0, 3}, {1, 2}, {0, 1}, {2, 3}};

bool IsSingleSide(int bits) {
    return bits == FRUSTUM_CULL_LEFT || bits == FRUSTUM_CULL_RIGHT || bits == FRUSTUM_CULL_UP ||
           bits == FRUSTUM_CULL_DOWN;
}

} // namespace

void nuFrustum::AddLocalSideCrossings(const nuVec3& start, const nuVec3& end, int mask,
                                      nuBounds& range) const {
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const nuVec3 dir = end - start;
    for (int side = 0; side < 4; side++) {
        if (!(mask & (1 << side))) {
            continue;
        }
        const bool vertical = side >= 2;
        const float sign = (side & 1) ? -1.0f : 1.0f;
        const float extent = vertical ? U : L;
        const int k = vertical ? 2 : 1;
        // The outside tests of the side planes, negative outside: L·x - F·y for the left
        // plane, L·x + F·y right, U·x - F·z up, U·x + F·z down.
        const float d1 = extent * start.x - sign * F * start[k];
        const float d2 = extent * end.x - sign * F * end[k];
        if (d1 == 0.0f || std::signbit(d1) == std::signbit(d2)) {
            continue;
        }
        const float f = d1 / (d1 - d2);
        const nuVec3 p = start + dir * f;
        if (p.x <= 0.0f) {
            continue;
        }
        if (vertical) {
            if (std::fabs(p.y) <= invFarDistance * L * p.x) {
                range.AddPoint(nuVec3(p.x, F * p.y / (L * p.x), sign));
            }
        } else if (std::fabs(p.z) <= invFarDistance * U * p.x) {
            range.AddPoint(nuVec3(p.x, sign, F * p.z / (U * p.x)));
        }
    }
}

void nuFrustum::AddLocalEdgeComputeCull(const nuVec3& start, const nuVec3& end, int& startCull, int& endCull,
                                        nuBounds& range) const {
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;

    AddLocalSideCrossings(start, end, 15, range);

    auto cullBits = [&](const nuVec3& p) {
        int bits = 0;
        if (L * p.x - F * p.y < 0.0f) {
            bits |= FRUSTUM_CULL_LEFT;
        }
        if (L * p.x + F * p.y < 0.0f) {
            bits |= FRUSTUM_CULL_RIGHT;
        }
        if (U * p.x - F * p.z < 0.0f) {
            bits |= FRUSTUM_CULL_UP;
        }
        if (U * p.x + F * p.z < 0.0f) {
            bits |= FRUSTUM_CULL_DOWN;
        }
        return bits;
    };
    startCull = cullBits(start);
    endCull = cullBits(end);

    if (startCull == 0 && start.x > 0.0f) {
        range.AddPoint(nuVec3(start.x, F * start.y / (start.x * L), F * start.z / (start.x * U)));
    }
    if (endCull == 0 && end.x > 0.0f) {
        range.AddPoint(nuVec3(end.x, F * end.y / (end.x * L), F * end.z / (end.x * U)));
    }

    // The depth reaches back to every end point in front of the apex, culled or not.
    if (start.x < range[0].x) {
        range[0].x = start.x < 0.0f ? 0.0f : start.x;
    }
    if (end.x < range[0].x) {
        range[0].x = end.x < 0.0f ? 0.0f : end.x;
    }
}

void nuFrustum::AddLocalEdgeKnownCull(const nuVec3& start, const nuVec3& end, int startCull, int endCull,
                                      nuBounds& range) const {
    if (startCull == endCull) {
        return;
    }
    AddLocalSideCrossings(start, end, startCull ^ endCull, range);
}

template <typename hitTest_t>
void nuFrustum::AddCornerRays(int outside, nuBounds& range, hitTest_t&& hitTest) const {
    // (σy, σz) of the view's corner directions F·row 0 + σy·L·row 1 + σz·U·row 2, each tested
    // when the volume reaches beyond both sides that meet there.
    static constexpr struct {
        float left;
        float up;
        int bits;
    } CORNERS[4] = {
        {-1.0f, -1.0f, FRUSTUM_CULL_RIGHT | FRUSTUM_CULL_DOWN},
        {-1.0f, 1.0f, FRUSTUM_CULL_RIGHT | FRUSTUM_CULL_UP},
        {1.0f, -1.0f, FRUSTUM_CULL_LEFT | FRUSTUM_CULL_DOWN},
        {1.0f, 1.0f, FRUSTUM_CULL_LEFT | FRUSTUM_CULL_UP},
    };
    for (const auto& corner : CORNERS) {
        if ((outside & corner.bits) != corner.bits) {
            continue;
        }
        const nuVec3 dir =
            axis[0] * farDistance + axis[1] * (corner.left * leftExtent) + axis[2] * (corner.up * upExtent);
        float scale1;
        float scale2;
        if (hitTest(dir, scale1, scale2)) {
            range.AddPoint(nuVec3(scale1 * farDistance, corner.left, corner.up));
            range.AddPoint(nuVec3(scale2 * farDistance, corner.left, corner.up));
        }
    }
}

bool nuFrustum::ProjectedRange(const nuFrustum& other, nuBounds& range) const {
    if (other.nearDistance > other.farDistance) {
        range.Clear();
        return false;
    }
    if (other.ContainsPoint(origin)) {
        // From inside the other frustum everything around is covered.
        float min;
        float max;
        other.AxisProjection(axis[0], min, max);
        const float base = origin * axis[0];
        range[0].Set(min - base, -1.0f, -1.0f);
        range[1].Set(max - base, 1.0f, 1.0f);
        return true;
    }

    range.Clear();
    const nuFrustum local = ToLocalFrustum(other);
    nuVec3 points[8];
    local.CornerPoints(points);

    int cull[8];
    for (int k = 0; k < 4; k++) {
        AddLocalEdgeComputeCull(points[k], points[k + 4], cull[k], cull[k + 4], range);
    }
    int outside = 0;
    int inside = 15;
    for (int c : cull) {
        outside |= c;
        inside &= c;
    }
    if (inside != 0) {
        range.Clear();
        return false;
    }
    if (outside == 0) {
        return true;
    }

    if (local.nearDistance > 0.0f) {
        for (int k = 0; k < 4; k++) {
            AddLocalEdgeKnownCull(points[k], points[(k + 1) & 3], cull[k], cull[(k + 1) & 3], range);
        }
    }
    for (int k = 0; k < 4; k++) {
        AddLocalEdgeKnownCull(points[4 + k], points[4 + ((k + 1) & 3)], cull[4 + k], cull[4 + ((k + 1) & 3)],
                              range);
    }
    if (IsSingleSide(outside)) {
        return true;
    }

    const nuVec3 apex = other.ToLocalPoint(origin);
    AddCornerRays(outside, range, [&](const nuVec3& dir, float& scale1, float& scale2) {
        other.LocalRayIntersection(apex, other.ToLocalDir(dir), scale1, scale2);
        return scale2 >= scale1 && scale1 >= 0.0f;
    });
    return true;
}

bool nuFrustum::ProjectedRange(const nuBox& box, nuBounds& range) const {
    if (box.IsCleared()) {
        range.Clear();
        return false;
    }
    const nuVec3 apex = box.axis * (origin - box.center);
    if (std::fabs(apex.x) <= box.extents.x && std::fabs(apex.y) <= box.extents.y &&
        std::fabs(apex.z) <= box.extents.z) {
        // From inside the box everything around is covered.
        const float d = box.center * axis[0];
        const float h = std::fabs((axis[0] * box.axis[0]) * box.extents[0]) +
                        std::fabs((axis[0] * box.axis[1]) * box.extents[1]) +
                        std::fabs((axis[0] * box.axis[2]) * box.extents[2]);
        const float base = origin * axis[0];
        range[0].Set(d - h - base, -1.0f, -1.0f);
        range[1].Set(d + h - base, 1.0f, 1.0f);
        return true;
    }

    range.Clear();
    const nuMat3 localAxes(ToLocalDir(box.axis[0]), ToLocalDir(box.axis[1]), ToLocalDir(box.axis[2]));
    nuVec3 points[8];
    BoxCornerPoints(ToLocalPoint(box.center), box.extents, localAxes, points);

    int cull[8];
    for (int k = 0; k < 4; k++) {
        AddLocalEdgeComputeCull(points[k], points[k + 4], cull[k], cull[k + 4], range);
    }
    int outside = 0;
    int inside = 15;
    for (int c : cull) {
        outside |= c;
        inside &= c;
    }
    if (inside != 0) {
        range.Clear();
        return false;
    }
    if (outside == 0) {
        return true;
    }

    for (int k = 0; k < 4; k++) {
        AddLocalEdgeKnownCull(points[k], points[(k + 1) & 3], cull[k], cull[(k + 1) & 3], range);
        AddLocalEdgeKnownCull(points[4 + k], points[4 + ((k + 1) & 3)], cull[4 + k], cull[4 + ((k + 1) & 3)],
                              range);
    }
    if (IsSingleSide(outside)) {
        return true;
    }

    const nuBounds boxBounds(-box.extents, box.extents);
    AddCornerRays(outside, range, [&](const nuVec3& dir, float& scale1, float& scale2) {
        RayFractionsInBounds(boxBounds, apex, box.axis * dir, scale1, scale2);
        return scale2 >= scale1 && scale1 >= 0.0f;
    });
    return true;
}

bool nuFrustum::ProjectedRange(const nuBounds& bounds, nuBounds& range) const {
    if (bounds.IsCleared()) {
        range.Clear();
        return false;
    }
    const nuVec3 center = bounds.GetCenter();
    return ProjectedRange(nuBox(center, bounds[1] - center, mat3_identity), range);
}

bool nuFrustum::ProjectedRange(const nuSphere& sphere, nuBounds& range) const {
    range.Clear();
    const float r = sphere.radius;
    if (r < 0.0f) {
        return false;
    }
    const nuVec3 d = sphere.center - origin;
    const float x = d * axis[0];
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    const float rSqr = r * r;
    float t = F * std::fabs(d * axis[1]) - x * L;
    if (t > 0.0f && t * t > (L * L + F * F) * rSqr) {
        return false;
    }
    t = F * std::fabs(d * axis[2]) - x * U;
    if (t > 0.0f && t * t > (U * U + F * F) * rSqr) {
        return false;
    }
    // A sphere inside the side planes is given the whole frustum.
    range[0].Set(0.0f, -1.0f, -1.0f);
    range[1].Set(F, 1.0f, 1.0f);
    return true;
}

bool nuFrustum::ProjectedRange(const nuWinding& winding, nuBounds& range) const {
    range.Clear();
    const int count = winding.GetNumPoints();
    if (count == 0) {
        return false;
    }
    nuScratchArray<nuVec3, MAX_POINTS_ON_WINDING> points(count);
    nuScratchArray<int, MAX_POINTS_ON_WINDING> cull(count);
    for (int i = 0; i < count; i++) {
        points[i] = ToLocalPoint(winding[i].ToVec3());
    }

    // Every other edge computes the cull bits of both its ends, which covers every point;
    // the edges between reuse them.
    for (int i = 0; i < count; i += 2) {
        const int j = (i + 1) % count;
        AddLocalEdgeComputeCull(points[i], points[j], cull[i], cull[j], range);
    }
    int outside = 0;
    int inside = 15;
    for (int i = 0; i < count; i++) {
        outside |= cull[i];
        inside &= cull[i];
    }
    if (inside != 0) {
        range.Clear();
        return false;
    }
    if (outside == 0) {
        return true;
    }
    for (int i = 1; i < count; i += 2) {
        const int j = (i + 1) % count;
        AddLocalEdgeKnownCull(points[i], points[j], cull[i], cull[j], range);
    }
    if (IsSingleSide(outside) || count < 3) {
        // A point or a segment covers no corner ray.
        return true;
    }

    // A corner ray through the polygon; only the part of the line in front of the apex is
    // the ray.
    nuPlane plane;
    winding.GetPlane(plane);
    AddCornerRays(outside, range, [&](const nuVec3& dir, float& scale1, float& scale2) {
        float scale;
        if (!winding.RayIntersection(plane, origin, dir, scale, false) || scale < 0.0f) {
            return false;
        }
        scale1 = scale;
        scale2 = scale;
        return true;
    });
    return true;
}

//===============================================================================
// Projected range of a frustum clipped to a box
//===============================================================================

void nuFrustum::ClipCornerEdgesToBox(const nuBox& box, float fractions[4], int clipFaces[4]) const {
    const nuVec3 localOrigin = box.axis * (origin - box.center);
    const float minFraction = (nearDistance + 1.0f) * invFarDistance;
    const nuVec3& e = box.extents;
    // Ring order: (+left +up), (-left +up), (-left -up), (+left -up).
    static constexpr float LEFT_SIGN[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    static constexpr float UP_SIGN[4] = {1.0f, 1.0f, -1.0f, -1.0f};

    for (int i = 0; i < 4; i++) {
        const nuVec3 edge =
            axis[0] * farDistance + axis[1] * (LEFT_SIGN[i] * leftExtent) + axis[2] * (UP_SIGN[i] * upExtent);
        const nuVec3 v = box.axis * edge;
        float fraction = 131072.0f;
        int face = 1;
        // The edge leaves the box through the first far-side face it reaches.
        if (v.x != 0.0f) {
            if (v.x > 0.0f) {
                fraction = (e.x - localOrigin.x) / v.x;
                face = 2;
            } else {
                fraction = (-e.x - localOrigin.x) / v.x;
                face = 1;
            }
        }
        if (v.y != 0.0f) {
            const float f = v.y > 0.0f ? (e.y - localOrigin.y) / v.y : (-e.y - localOrigin.y) / v.y;
            if (f < fraction) {
                fraction = f;
                face = v.y > 0.0f ? 8 : 4;
            }
        }
        if (v.z != 0.0f) {
            const float f = v.z > 0.0f ? (e.z - localOrigin.z) / v.z : (-e.z - localOrigin.z) / v.z;
            if (f < fraction) {
                fraction = f;
                face = v.z > 0.0f ? 32 : 16;
            }
        }
        if (fraction < minFraction) {
            fraction = minFraction;
        }
        fractions[i] = fraction;
        clipFaces[i] = face;
    }
}

bool nuFrustum::ClipLocalSegmentToSides(const nuVec3* localPoints, const nuVec3* outPoints, int i, int j,
                                        nuVec3& start, nuVec3& end, int& startPlane, int& endPlane) const {
    const nuVec3& s = localPoints[i];
    const nuVec3& e = localPoints[j];
    const float F = farDistance;
    const float L = leftExtent;
    const float U = upExtent;
    startPlane = -1;
    endPlane = -1;
    float lo = 1e30f;
    float hi = -1e30f;
    int startOut = 0;
    int endOut = 0;

    for (int side = 0; side < 4; side++) {
        const bool vertical = side >= 2;
        const float sign = (side & 1) ? -1.0f : 1.0f;
        const float extent = vertical ? U : L;
        const int k = vertical ? 2 : 1;
        const float d1 = extent * s.x - sign * F * s[k];
        const float d2 = extent * e.x - sign * F * e[k];
        if (d1 < 0.0f) {
            startOut |= 1 << side;
        }
        if (d2 < 0.0f) {
            endOut |= 1 << side;
        }
        if (d1 == 0.0f || std::signbit(d1) == std::signbit(d2)) {
            continue;
        }
        const float f = d1 / (d1 - d2);
        const nuVec3 p = s + (e - s) * f;
        if (p.x < 0.0f) {
            continue;
        }
        const bool onFace = vertical ? std::fabs(p.y) <= p.x * L * invFarDistance
                                     : std::fabs(p.z) <= p.x * U * invFarDistance;
        if (!onFace) {
            continue;
        }
        if (f < lo) {
            lo = f;
            startPlane = side;
        }
        if (f > hi) {
            hi = f;
            endPlane = side;
        }
    }

    if (startOut == 0 && endOut == 0) {
        start = outPoints[i];
        end = outPoints[j];
        return true;
    }
    if (hi < lo) {
        return false;
    }
    if (startOut == 0) {
        start = outPoints[i];
        startPlane = -1;
    } else {
        start = outPoints[i] + (outPoints[j] - outPoints[i]) * lo;
    }
    if (endOut == 0) {
        end = outPoints[j];
        endPlane = -1;
    } else {
        end = outPoints[i] + (outPoints[j] - outPoints[i]) * hi;
    }
    return true;
}

bool nuFrustum::AddClipPlaneEdges(const nuVec3 farPoints[4], const int farCull[4], const nuVec3& point,
                                  int pointCull, int clipPlane, nuBounds& range) const {
    if (clipPlane < 0) {
        return false;
    }
    const int p0 = CLIP_PLANE_FAR_POINTS[clipPlane][0];
    const int p1 = CLIP_PLANE_FAR_POINTS[clipPlane][1];
    AddLocalEdgeKnownCull(farPoints[p0], point, farCull[p0], pointCull, range);
    AddLocalEdgeKnownCull(farPoints[p1], point, farCull[p1], pointCull, range);
    return true;
}

bool nuFrustum::ClippedProjectedRange(const nuFrustum& projected, const nuBox& clip, nuBounds& range) const {
    if (projected.nearDistance > projected.farDistance || clip.IsCleared()) {
        range.Clear();
        return true;
    }
    if (projected.ContainsPoint(origin)) {
        // From inside the projected frustum: the depths both it and the box reach, and the
        // whole view rectangle.
        const float base = origin * axis[0];
        float boxMin;
        float boxMax;
        float frustumMin;
        float frustumMax;
        clip.AxisProjection(axis[0], boxMin, boxMax);
        projected.AxisProjection(axis[0], frustumMin, frustumMax);
        range[0].Set((boxMin > frustumMin ? boxMin : frustumMin) - base, -1.0f, -1.0f);
        range[1].Set((boxMax < frustumMax ? boxMax : frustumMax) - base, 1.0f, 1.0f);
        return true;
    }

    range.Clear();

    // The overlap of the two convex volumes is bounded by the faces of each clipped to the
    // other. Its edges go through the edge walk of the projected ranges, in view space,
    // which adds the inner end points and the side-plane crossings.
    const nuFrustum localProjected = ToLocalFrustum(projected);
    nuVec3 frustumPoints[8];
    localProjected.SignOrderCorners(frustumPoints);
    nuPlane planes[12];
    localProjected.BoundingPlanes(planes);

    const nuVec3 boxCenter = ToLocalPoint(clip.center);
    const nuMat3 boxAxes(ToLocalDir(clip.axis[0]), ToLocalDir(clip.axis[1]), ToLocalDir(clip.axis[2]));
    nuVec3 boxPoints[8];
    BoxCornerPoints(boxCenter, clip.extents, boxAxes, boxPoints);
    for (int k = 0; k < 3; k++) {
        for (int side = 0; side < 2; side++) {
            nuPlane& plane = planes[6 + 2 * k + side];
            const nuVec3 normal = side == 0 ? -boxAxes[k] : boxAxes[k];
            plane.SetNormal(normal);
            plane.FitThroughPoint(boxCenter + normal * clip.extents[k]);
        }
    }

    // Faces as corner loops: the frustum's in sign order (near, far, right, left, down,
    // up), the box's in box corner order (-x, +x, -y, +y, -z, +z).
    static constexpr int FRUSTUM_FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr int BOX_FACES[6][4] = {{0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4},
                                            {3, 7, 6, 2}, {0, 3, 2, 1}, {4, 5, 6, 7}};
    int outside = 0;
    for (int volume = 0; volume < 2; volume++) {
        const nuVec3* corners = volume == 0 ? frustumPoints : boxPoints;
        const int(*faces)[4] = volume == 0 ? FRUSTUM_FACES : BOX_FACES;
        const nuPlane* others = volume == 0 ? planes + 6 : planes;
        for (int f = 0; f < 6; f++) {
            // A quad clipped by six planes keeps at most ten corners.
            nuVec3 polygon[2][16];
            int count = 4;
            int current = 0;
            for (int i = 0; i < 4; i++) {
                polygon[0][i] = corners[faces[f][i]];
            }
            for (int p = 0; p < 6 && count > 0; p++) {
                const nuVec3* in = polygon[current];
                nuVec3* out = polygon[current ^ 1];
                int outCount = 0;
                for (int i = 0; i < count; i++) {
                    const nuVec3& a = in[i];
                    const nuVec3& b = in[(i + 1) % count];
                    const float da = others[p].Distance(a);
                    const float db = others[p].Distance(b);
                    if (da <= 0.0f) {
                        out[outCount++] = a;
                    }
                    if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) {
                        out[outCount++] = a + (b - a) * (da / (da - db));
                    }
                }
                count = outCount;
                current ^= 1;
            }
            const nuVec3* kept = polygon[current];
            for (int i = 0; i < count; i++) {
                int startCull;
                int endCull;
                AddLocalEdgeComputeCull(kept[i], kept[(i + 1) % count], startCull, endCull, range);
                outside |= startCull | endCull;
            }
        }
    }

    // The view's corner edges through the overlap: where they enter and leave both volumes.
    if (!IsSingleSide(outside)) {
        const nuVec3 apexInProjected = projected.ToLocalPoint(origin);
        const nuVec3 apexInBox = clip.axis * (origin - clip.center);
        const nuBounds boxBounds(-clip.extents, clip.extents);
        AddCornerRays(outside, range, [&](const nuVec3& dir, float& scale1, float& scale2) {
            projected.LocalRayIntersection(apexInProjected, projected.ToLocalDir(dir), scale1, scale2);
            float boxScale1;
            float boxScale2;
            RayFractionsInBounds(boxBounds, apexInBox, clip.axis * dir, boxScale1, boxScale2);
            if (boxScale1 > scale1) {
                scale1 = boxScale1;
            }
            if (boxScale2 < scale2) {
                scale2 = boxScale2;
            }
            return scale2 >= scale1 && scale1 >= 0.0f;
        });
    }
    return true;
}
