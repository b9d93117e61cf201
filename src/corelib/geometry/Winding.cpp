// Windings: storage of heap and fixed windings, point editing, measurements, plane
// classification, the intersection tests and the validity check. Clipping, splitting,
// merging and hull building are in WindingClip.cpp.

#include "corelib/geometry/Winding.h"

#include <cmath>

#include "corelib/Lib.h"

//===============================================================================
// Storage
//===============================================================================

nuWinding::nuWinding(int n) : nuWinding() {
    if (n > 0) {
        ReAllocate(n);
    }
}

nuWinding::nuWinding(const nuVec3* verts, int n) : nuWinding(n) {
    for (int i = 0; i < n; i++) {
        p[i] = nuVec5(verts[i].x, verts[i].y, verts[i].z, 0.0f, 0.0f);
    }
    numPoints = n > 0 ? n : 0;
}

nuWinding::nuWinding(const nuVec5* verts, int n) : nuWinding(n) {
    for (int i = 0; i < n; i++) {
        p[i] = verts[i];
    }
    numPoints = n > 0 ? n : 0;
}

nuWinding::nuWinding(const nuWinding& w) : nuWinding(w.numPoints) {
    for (int i = 0; i < w.numPoints; i++) {
        p[i] = w.p[i];
    }
    numPoints = w.numPoints;
}

nuWinding::~nuWinding() {
    delete[] p;
    p = nullptr;
}

nuWinding& nuWinding::operator=(const nuWinding& w) {
    if (this == &w) {
        return *this;
    }
    int count = w.numPoints;
    if (!EnsureAlloced(count)) {
        // A fixed winding holds what fits.
        count = allocedSize;
    }
    for (int i = 0; i < count; i++) {
        p[i] = w.p[i];
    }
    numPoints = count;
    return *this;
}

void nuWinding::Clear() {
    numPoints = 0;
    allocedSize = 0;
    delete[] p;
    p = nullptr;
}

bool nuWinding::ReAllocate(int n, bool keep) {
    const int size = (n + 3) & ~3;
    nuVec5* old = p;
    p = size > 0 ? new nuVec5[static_cast<size_t>(size)] : nullptr;
    if (old != nullptr) {
        if (keep) {
            // Callers keep only when growing; never copy past the new storage.
            const int count = numPoints < size ? numPoints : size;
            for (int i = 0; i < count; i++) {
                p[i] = old[i];
            }
        }
        delete[] old;
    }
    allocedSize = size;
    // Shrinking is not what callers do, but it must not leave points counted past the end.
    if (numPoints > size) {
        numPoints = size;
    }
    return true;
}

bool nuWinding::SetNumPoints(int n) {
    if (n < 0) {
        n = 0;
    }
    if (!EnsureAlloced(n, true)) {
        return false;
    }
    numPoints = n;
    return true;
}

bool nuWinding::AddPoint(const nuVec5& point) {
    if (!EnsureAlloced(numPoints + 1, true)) {
        return false;
    }
    p[numPoints++] = point;
    return true;
}

nuFixedWinding::nuFixedWinding() {
    p = data;
    allocedSize = MAX_POINTS_ON_WINDING;
}

nuFixedWinding::nuFixedWinding(const nuWinding& w) : nuFixedWinding() {
    *this = w;
}

nuFixedWinding::nuFixedWinding(const nuFixedWinding& w) : nuFixedWinding() {
    *this = w;
}

nuFixedWinding::~nuFixedWinding() {
    // The inline storage is not the base's to release.
    p = nullptr;
}

nuFixedWinding& nuFixedWinding::operator=(const nuWinding& w) {
    nuWinding::operator=(w);
    return *this;
}

nuFixedWinding& nuFixedWinding::operator=(const nuFixedWinding& w) {
    nuWinding::operator=(w);
    return *this;
}

void nuFixedWinding::Clear() {
    numPoints = 0;
}

bool nuFixedWinding::ReAllocate(int n, bool) {
    if (n > MAX_POINTS_ON_WINDING) {
        nuLib::Printf("WARNING: nuFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n");
        return false;
    }
    return true;
}

//===============================================================================
// Copies and point editing
//===============================================================================

nuWinding* nuWinding::Copy() const {
    return new nuWinding(p, numPoints);
}

nuWinding* nuWinding::Reverse() const {
    nuWinding* w = new nuWinding(numPoints);
    for (int i = 0; i < numPoints; i++) {
        w->p[i] = p[numPoints - 1 - i];
    }
    w->numPoints = numPoints;
    return w;
}

void nuWinding::ReverseInPlace() {
    for (int i = 0; i < numPoints / 2; i++) {
        const nuVec5 t = p[i];
        p[i] = p[numPoints - 1 - i];
        p[numPoints - 1 - i] = t;
    }
}

void nuWinding::insertPoint(const nuVec3& point, int spot) {
    if (spot > numPoints) {
        nuLib::FatalError("nuWinding::insertPoint: spot > numPoints");
        return;
    }
    if (spot < 0) {
        nuLib::FatalError("nuWinding::insertPoint: spot < 0");
        return;
    }
    if (!EnsureAlloced(numPoints + 1, true)) {
        // A full fixed winding: its overflow warning has been printed.
        return;
    }
    for (int i = numPoints; i > spot; i--) {
        p[i] = p[i - 1];
    }
    p[spot] = nuVec5(point.x, point.y, point.z, 0.0f, 0.0f);
    numPoints++;
}

void nuWinding::removePoint(int point) {
    if (point < 0 || point >= numPoints) {
        nuLib::FatalError("nuWinding::removePoint: point out of range");
        return;
    }
    for (int i = point; i < numPoints - 1; i++) {
        p[i] = p[i + 1];
    }
    numPoints--;
}

void nuWinding::InitFromPlane(const nuVec3& normal, float dist) {
    const nuVec3 org = normal * dist;
    nuVec3 right;
    const float lengthSqr = normal.x * normal.x + normal.y * normal.y;
    if (lengthSqr == 0.0f) {
        right.Set(1.0f, 0.0f, 0.0f);
    } else {
        const float l = std::sqrt(lengthSqr);
        right.Set(-normal.y / l, normal.x / l, 0.0f);
    }
    nuVec3 up = right.Cross(normal);
    right *= 262144.0f;
    up *= 262144.0f;

    if (allocedSize < 4) {
        ReAllocate(4);
    }
    numPoints = 4;
    p[0] = nuVec5(org - up + right, nuVec2(0.0f, 0.0f));
    p[1] = nuVec5(org + up + right, nuVec2(0.0f, 0.0f));
    p[2] = nuVec5(org + up - right, nuVec2(0.0f, 0.0f));
    p[3] = nuVec5(org - up - right, nuVec2(0.0f, 0.0f));
}

void nuWinding::Print() const {
    for (int i = 0; i < numPoints; i++) {
        nuLib::Printf("(%5.1f, %5.1f, %5.1f)\n", p[i].x, p[i].y, p[i].z);
    }
}

//===============================================================================
// Measurements
//===============================================================================

float nuWinding::GetArea() const {
    float total = 0.0f;
    for (int i = 2; i < numPoints; i++) {
        const nuVec3 d1 = p[i - 1].ToVec3() - p[0].ToVec3();
        const nuVec3 d2 = p[i].ToVec3() - p[0].ToVec3();
        total += d1.Cross(d2).Length();
    }
    return total * 0.5f;
}

float nuWinding::AreaOfTriangle(const nuVec3& a, const nuVec3& b, const nuVec3& c) {
    return (b - a).Cross(c - a).Length() * 0.5f;
}

void nuWinding::GetBounds(nuBounds& bounds) const {
    if (numPoints == 0) {
        bounds.Clear();
        return;
    }
    bounds[0] = bounds[1] = p[0].ToVec3();
    for (int i = 1; i < numPoints; i++) {
        for (int k = 0; k < 3; k++) {
            if (p[i][k] < bounds[0][k]) {
                bounds[0][k] = p[i][k];
            } else if (p[i][k] > bounds[1][k]) {
                bounds[1][k] = p[i][k];
            }
        }
    }
}

nuVec3 nuWinding::GetCenter() const {
    nuVec3 center(0.0f, 0.0f, 0.0f);
    if (numPoints == 0) {
        return center;
    }
    for (int i = 0; i < numPoints; i++) {
        center += p[i].ToVec3();
    }
    return center * (1.0f / static_cast<float>(numPoints));
}

float nuWinding::GetRadius(const nuVec3& center) const {
    float radiusSqr = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float d = (p[i].ToVec3() - center).LengthSqr();
        if (d > radiusSqr) {
            radiusSqr = d;
        }
    }
    return std::sqrt(radiusSqr);
}

namespace {

// (p[1] - c) × (p[0] - c) about the mean c, normalised (a zero normal stays zero).
nuVec3 WindingNormal(const nuWinding& w) {
    nuVec3 center(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < w.GetNumPoints(); i++) {
        center += w[i].ToVec3();
    }
    center *= 1.0f / static_cast<float>(w.GetNumPoints());
    nuVec3 normal = (w[1].ToVec3() - center).Cross(w[0].ToVec3() - center);
    normal.Normalize();
    return normal;
}

} // namespace

nuVec3 nuWinding::GetNormal() const {
    if (numPoints < 3) {
        return nuVec3(0.0f, 0.0f, 0.0f);
    }
    return WindingNormal(*this);
}

void nuWinding::GetPlane(nuPlane& plane) const {
    if (numPoints < 3) {
        plane.Zero();
        return;
    }
    nuVec3 normal = WindingNormal(*this);
    normal.FixDegenerateNormal();
    plane.SetNormal(normal);
    plane.FitThroughPoint(p[0].ToVec3());
}

void nuWinding::GetPlane(nuVec3& normal, float& dist) const {
    if (numPoints < 3) {
        normal.Zero();
        dist = 0.0f;
        return;
    }
    normal = WindingNormal(*this);
    dist = p[0].ToVec3() * normal;
}

//===============================================================================
// Classification
//===============================================================================

int nuWinding::PlaneSide(const nuPlane& plane, float epsilon) const {
    bool front = false;
    bool back = false;
    for (int i = 0; i < numPoints; i++) {
        const float d = plane.Distance(p[i].ToVec3());
        if (d < -epsilon) {
            if (front) {
                return SIDE_CROSS;
            }
            back = true;
        } else if (d > epsilon) {
            if (back) {
                return SIDE_CROSS;
            }
            front = true;
        }
    }
    if (back) {
        return SIDE_BACK;
    }
    if (front) {
        return SIDE_FRONT;
    }
    return SIDE_ON;
}

float nuWinding::PlaneDistance(const nuPlane& plane) const {
    float min = 1e30f;
    float max = -1e30f;
    for (int i = 0; i < numPoints; i++) {
        const float d = plane.Distance(p[i].ToVec3());
        if (d < min) {
            if (std::signbit(d) && !std::signbit(max)) {
                return 0.0f;
            }
            min = d;
        }
        if (d > max) {
            if (!std::signbit(d) && std::signbit(min)) {
                return 0.0f;
            }
            max = d;
        }
    }
    if (!std::signbit(min)) {
        return min;
    }
    if (std::signbit(max)) {
        return max;
    }
    return 0.0f;
}

//===============================================================================
// Tests
//===============================================================================

bool nuWinding::IsTooSmall() const {
    int edges = 0;
    for (int i = 0; i < numPoints; i++) {
        const nuVec3 delta = p[(i + 1) % numPoints].ToVec3() - p[i].ToVec3();
        if (delta.Length() > 0.2f) {
            if (++edges == 3) {
                return false;
            }
        }
    }
    return true;
}

bool nuWinding::IsOutsideWorld() const {
    for (int i = 0; i < numPoints; i++) {
        for (int k = 0; k < 3; k++) {
            if (p[i][k] <= -131072.0f || p[i][k] >= 131072.0f) {
                return true;
            }
        }
    }
    return false;
}

bool nuWinding::Check(bool print) const {
    if (numPoints < 3) {
        if (print) {
            nuLib::Printf("nuWinding::Check: only %i points.", numPoints);
        }
        return false;
    }
    const float area = GetArea();
    if (area < 1.0f) {
        if (print) {
            nuLib::Printf("nuWinding::Check: tiny area: %f", area);
        }
        return false;
    }

    nuPlane plane;
    GetPlane(plane);
    for (int i = 0; i < numPoints; i++) {
        const nuVec3& p1 = p[i].ToVec3();
        for (int k = 0; k < 3; k++) {
            if (p1[k] >= 131072.0f || p1[k] <= -131072.0f) {
                if (print) {
                    nuLib::Printf("nuWinding::Check: point %d outside world %c-axis: %f", i, "XYZ"[k], p1[k]);
                }
                return false;
            }
        }

        const float d = plane.Distance(p1);
        if (d < -0.1f || d > 0.1f) {
            if (print) {
                nuLib::Printf("nuWinding::Check: point %d off plane.", i);
            }
            return false;
        }

        const nuVec3& p2 = p[(i + 1) % numPoints].ToVec3();
        const nuVec3 edge = p2 - p1;
        if (edge.Length() < 0.1f) {
            if (print) {
                nuLib::Printf("nuWinding::Check: edge %d is degenerate.", i);
            }
            return false;
        }

        // The edge normal points out of the polygon: no point may lie beyond the edge.
        nuVec3 edgeNormal = plane.Normal().Cross(edge);
        edgeNormal.Normalize();
        const float limit = edgeNormal * p1 + 0.1f;
        for (int j = 0; j < numPoints; j++) {
            if (j == i) {
                continue;
            }
            if (edgeNormal * p[j].ToVec3() > limit) {
                if (print) {
                    nuLib::Printf("nuWinding::Check: non-convex.");
                }
                return false;
            }
        }
    }
    return true;
}

bool nuWinding::ContainsPoint(const nuVec3& normal, const nuVec3& point, float epsilon) const {
    for (int i = 0; i < numPoints; i++) {
        const nuVec3& p1 = p[i].ToVec3();
        const nuVec3& p2 = p[(i + 1) % numPoints].ToVec3();
        const nuVec3 inward = (p2 - p1).Cross(normal);
        if (inward * (point - p1) < -epsilon) {
            return false;
        }
    }
    return true;
}

bool nuWinding::LineIntersection(const nuPlane& windingPlane, const nuVec3& start, const nuVec3& end,
                                 bool backFaceCull) const {
    // No points, no surface to pass through.
    if (numPoints == 0) {
        return false;
    }
    const float front = windingPlane.Distance(start);
    const float back = windingPlane.Distance(end);
    if ((front < 0.0f && back < 0.0f) || (front > 0.0f && back > 0.0f)) {
        return false;
    }
    if (backFaceCull && front < 0.0f) {
        return false;
    }
    nuVec3 mid;
    if (std::fabs(front - back) < 0.0001f) {
        mid = end;
    } else {
        mid = start + (end - start) * (front / (front - back));
    }
    for (int i = 0; i < numPoints; i++) {
        const nuVec3& p1 = p[i].ToVec3();
        const nuVec3& p2 = p[(i + 1) % numPoints].ToVec3();
        if ((p2 - p1).Cross(windingPlane.Normal()) * (mid - p1) < 0.0f) {
            return false;
        }
    }
    return true;
}

bool nuWinding::RayIntersection(const nuPlane& windingPlane, const nuVec3& start, const nuVec3& dir,
                                float& scale, bool backFaceCull) const {
    scale = 0.0f;
    if (numPoints == 0) {
        return false;
    }
    // The side of the line against each edge, from the permuted inner product of their
    // Plücker coordinates: a line through the polygon passes every edge on the same side.
    const nuVec3 moment = start.Cross(dir);
    bool negative = false;
    for (int i = 0; i < numPoints; i++) {
        const nuVec3& a = p[i].ToVec3();
        const nuVec3& b = p[(i + 1) % numPoints].ToVec3();
        const bool side = (b - a) * moment + dir * a.Cross(b) < 0.0f;
        if (i > 0 && side != negative) {
            return false;
        }
        negative = side;
    }
    if (backFaceCull && !negative) {
        return false;
    }
    const float denom = dir * windingPlane.Normal();
    if (denom != 0.0f) {
        scale = -windingPlane.Distance(start) / denom;
    }
    return true;
}

bool nuWinding::IsConcaveWith(const nuWinding& w2, const nuVec3& normal1, const nuVec3& normal2, float dist1,
                              float dist2) const {
    for (int i = 0; i < numPoints; i++) {
        if (normal2 * p[i].ToVec3() - dist2 > 0.2f) {
            return true;
        }
    }
    for (int i = 0; i < w2.numPoints; i++) {
        if (normal1 * w2.p[i].ToVec3() - dist1 > 0.2f) {
            return true;
        }
    }
    return false;
}
