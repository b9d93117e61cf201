// Winding clipping, splitting and merging: the operations the map and navigation
// compilers and collision model building run in bulk. Crossing points are put exactly on
// the plane along every axis in which the plane is axial, so that pieces cut by the same
// axial plane share their coordinates bit for bit.

#include <cmath>

#include "corelib/Lib.h"
#include "corelib/geometry/Scratch.h"
#include "corelib/geometry/Winding.h"

namespace {

// Per-point tables of an ordinary winding stay on the stack.
constexpr int SCRATCH_POINTS = MAX_POINTS_ON_WINDING + 4;

// The per-point tables of a plane classification. Entry numPoints repeats entry 0, so a
// point's successor is always at i + 1.
class planeSides_t {
public:
    planeSides_t(const nuWinding& w, const nuPlane& plane, float epsilon)
        : dists(w.GetNumPoints() + 1), sides(w.GetNumPoints() + 1), counts{0, 0, 0} {
        const int n = w.GetNumPoints();
        for (int i = 0; i < n; i++) {
            const float d = plane.Distance(w[i].ToVec3());
            dists[i] = d;
            if (d > epsilon) {
                sides[i] = SIDE_FRONT;
            } else if (d < -epsilon) {
                sides[i] = SIDE_BACK;
            } else {
                sides[i] = SIDE_ON;
            }
            counts[sides[i]]++;
        }
        sides[n] = n > 0 ? sides[0] : SIDE_ON;
        dists[n] = n > 0 ? dists[0] : 0.0f;
    }

    // The edge from point i to its successor crosses the plane.
    bool Crosses(int i) const {
        return sides[i] != SIDE_ON && sides[i + 1] != SIDE_ON && sides[i + 1] != sides[i];
    }

    nuScratchArray<float, SCRATCH_POINTS> dists;
    nuScratchArray<int, SCRATCH_POINTS> sides;
    int counts[3];
};

// The point at fraction f from p1 towards p2, exactly on the plane along each axis in which
// the plane's normal is ±1.
nuVec5 CrossingPoint(const nuVec5& p1, const nuVec5& p2, float f, const nuPlane& plane) {
    nuVec5 mid;
    for (int j = 0; j < 3; j++) {
        if (plane[j] == 1.0f) {
            mid[j] = -plane.d;
        } else if (plane[j] == -1.0f) {
            mid[j] = plane.d;
        } else {
            mid[j] = p1[j] + f * (p2[j] - p1[j]);
        }
    }
    mid.s = p1.s + f * (p2.s - p1.s);
    mid.t = p1.t + f * (p2.t - p1.t);
    return mid;
}

// One point added to the convex hull w (three points or more, in the plane with the given
// normal): the new ring of points, starting with the point, goes to newPoints and its count
// is returned; 0 when the point lies inside within epsilon and the hull stays as it is.
// seen needs room for w's points, newPoints for one more. With unitEdges the edge
// normals are of unit length, so epsilon is a distance.
int GrowHull(const nuWinding& w, const nuVec5& point, const nuVec3& normal, float epsilon, bool unitEdges,
             bool* seen, nuVec5* newPoints) {
    const int n = w.GetNumPoints();
    bool outside = false;
    for (int i = 0; i < n; i++) {
        nuVec3 edge = w[(i + 1) % n].ToVec3() - w[i].ToVec3();
        if (unitEdges) {
            edge.Normalize();
        }
        // Points out of the hull.
        const nuVec3 hullDir = normal.Cross(edge);
        const float e = (point.ToVec3() - w[i].ToVec3()) * hullDir;
        seen[i] = e >= -epsilon;
        if (e >= epsilon) {
            outside = true;
        }
    }
    if (!outside) {
        return 0;
    }

    // The first edge that sees the point after one that does not.
    int k = -1;
    for (int i = 0; i < n; i++) {
        if (!seen[i] && seen[(i + 1) % n]) {
            k = (i + 1) % n;
            break;
        }
    }
    if (k < 0) {
        return 0;
    }

    int count = 0;
    newPoints[count++] = point;
    for (int j = 0; j < n; j++) {
        const int c = (k + j) % n;
        const int q = (k + j + 1) % n;
        // A corner both of whose edges see the point is swallowed.
        if (seen[c] && seen[q]) {
            continue;
        }
        newPoints[count++] = w[q];
    }
    return count;
}

} // namespace

//===============================================================================
// Clipping and splitting
//===============================================================================

bool nuWinding::ClipInPlace(const nuPlane& plane, float epsilon, bool keepOn) {
    const planeSides_t c(*this, plane, epsilon);
    if (keepOn && c.counts[SIDE_FRONT] == 0 && c.counts[SIDE_BACK] == 0) {
        return true;
    }
    if (c.counts[SIDE_FRONT] == 0) {
        numPoints = 0;
        return false;
    }
    if (c.counts[SIDE_BACK] == 0) {
        return true;
    }

    // A convex winding gains at most two points; anything beyond the estimate is left
    // alone rather than cut wrongly.
    const int maxPoints = numPoints + 4;
    nuScratchArray<nuVec5, SCRATCH_POINTS> newPoints(maxPoints);
    int newNumPoints = 0;
    for (int i = 0; i < numPoints; i++) {
        if (newNumPoints + 1 > maxPoints) {
            return true;
        }
        if (c.sides[i] == SIDE_ON) {
            newPoints[newNumPoints++] = p[i];
            continue;
        }
        if (c.sides[i] == SIDE_FRONT) {
            newPoints[newNumPoints++] = p[i];
        }
        if (!c.Crosses(i)) {
            continue;
        }
        if (newNumPoints + 1 > maxPoints) {
            return true;
        }
        const float f = c.dists[i] / (c.dists[i] - c.dists[i + 1]);
        newPoints[newNumPoints++] = CrossingPoint(p[i], p[(i + 1) % numPoints], f, plane);
    }

    if (!EnsureAlloced(newNumPoints)) {
        return true;
    }
    for (int i = 0; i < newNumPoints; i++) {
        p[i] = newPoints[i];
    }
    numPoints = newNumPoints;
    return true;
}

nuWinding* nuWinding::ClipOrDelete(const nuPlane& plane, float epsilon, bool keepOn) {
    if (!ClipInPlace(plane, epsilon, keepOn)) {
        delete this;
        return nullptr;
    }
    return this;
}

int nuWinding::Split(const nuPlane& plane, float epsilon, nuWinding** front, nuWinding** back) const {
    const planeSides_t c(*this, plane, epsilon);
    *front = nullptr;
    *back = nullptr;

    if (c.counts[SIDE_FRONT] == 0 && c.counts[SIDE_BACK] == 0) {
        // On the plane: the side its own normal faces.
        nuPlane windingPlane;
        GetPlane(windingPlane);
        if (windingPlane.Normal() * plane.Normal() > 0.0f) {
            *front = Copy();
            return SIDE_FRONT;
        }
        *back = Copy();
        return SIDE_BACK;
    }
    if (c.counts[SIDE_FRONT] == 0) {
        *back = Copy();
        return SIDE_BACK;
    }
    if (c.counts[SIDE_BACK] == 0) {
        *front = Copy();
        return SIDE_FRONT;
    }

    const int maxPoints = numPoints + 4;
    nuWinding* f = new nuWinding(maxPoints);
    nuWinding* b = new nuWinding(maxPoints);
    bool exceeded = false;
    auto emit = [maxPoints, &exceeded](nuWinding* w, const nuVec5& point) {
        if (w->numPoints >= maxPoints) {
            exceeded = true;
            return;
        }
        w->p[w->numPoints++] = point;
    };

    for (int i = 0; i < numPoints && !exceeded; i++) {
        const nuVec5& p1 = p[i];
        if (c.sides[i] == SIDE_ON) {
            emit(f, p1);
            emit(b, p1);
            continue;
        }
        emit(c.sides[i] == SIDE_FRONT ? f : b, p1);
        if (!c.Crosses(i)) {
            continue;
        }
        // From the front point of the pair, so that both neighbours of an edge cut by the
        // same plane get the same point.
        const nuVec5& p2 = p[(i + 1) % numPoints];
        nuVec5 mid;
        if (c.sides[i] == SIDE_FRONT) {
            mid = CrossingPoint(p1, p2, c.dists[i] / (c.dists[i] - c.dists[i + 1]), plane);
        } else {
            mid = CrossingPoint(p2, p1, c.dists[i + 1] / (c.dists[i + 1] - c.dists[i]), plane);
        }
        emit(f, mid);
        emit(b, mid);
    }

    if (exceeded) {
        delete f;
        delete b;
        nuLib::FatalError("nuWinding::Split: points exceeded estimate.");
        return SIDE_CROSS;
    }
    *front = f;
    *back = b;
    return SIDE_CROSS;
}

int nuFixedWinding::Split(nuWinding* back, const nuPlane& plane, float epsilon) {
    const planeSides_t c(*this, plane, epsilon);
    if (c.counts[SIDE_BACK] == 0) {
        return c.counts[SIDE_FRONT] == 0 ? SIDE_ON : SIDE_FRONT;
    }
    if (c.counts[SIDE_FRONT] == 0) {
        return SIDE_BACK;
    }

    back->SetNumPoints(0);
    nuFixedWinding out;
    // Both parts need room for one more point before anything is emitted.
    auto room = [&out, back]() {
        return out.EnsureAlloced(out.numPoints + 1, true) &&
               back->EnsureAlloced(back->GetNumPoints() + 1, true);
    };

    for (int i = 0; i < numPoints; i++) {
        const nuVec5& p1 = p[i];
        if (!room()) {
            return SIDE_FRONT;
        }
        if (c.sides[i] == SIDE_ON) {
            out.p[out.numPoints++] = p1;
            back->AddPoint(p1);
            continue;
        }
        if (c.sides[i] == SIDE_FRONT) {
            out.p[out.numPoints++] = p1;
        } else {
            back->AddPoint(p1);
        }
        if (!c.Crosses(i)) {
            continue;
        }
        if (!room()) {
            return SIDE_FRONT;
        }
        const float f = c.dists[i] / (c.dists[i] - c.dists[i + 1]);
        const nuVec5 mid = CrossingPoint(p1, p[(i + 1) % numPoints], f, plane);
        out.p[out.numPoints++] = mid;
        back->AddPoint(mid);
    }

    for (int i = 0; i < out.numPoints; i++) {
        p[i] = out.p[i];
    }
    numPoints = out.numPoints;
    return SIDE_CROSS;
}

//===============================================================================
// Merging
//===============================================================================

nuWinding* nuWinding::TryMerge(const nuWinding& w, const nuVec3& planeNormal, bool keep) const {
    const int n = numPoints;
    const int m = w.numPoints;

    // The shared edge runs p1 → p2 here and p3 → p4 in w, p3 at p2 and p4 at p1.
    int i = -1;
    int j = -1;
    for (int a = 0; a < n && i < 0; a++) {
        const nuVec3& p1 = p[a].ToVec3();
        const nuVec3& p2 = p[(a + 1) % n].ToVec3();
        for (int b = 0; b < m; b++) {
            const nuVec3& p3 = w.p[b].ToVec3();
            const nuVec3& p4 = w.p[(b + 1) % m].ToVec3();
            if (p1.Compare(p4, 0.1f) && p2.Compare(p3, 0.1f)) {
                i = a;
                j = b;
                break;
            }
        }
    }
    if (i < 0) {
        return nullptr;
    }

    // The corner at p1: w's point after p4 must not lie outside this winding's edge into p1.
    const nuVec3& p1 = p[i].ToVec3();
    nuVec3 back = p[(i + n - 1) % n].ToVec3();
    nuVec3 normal = planeNormal.Cross(p1 - back);
    normal.Normalize();
    float dot = normal * (w.p[(j + 2) % m].ToVec3() - p1);
    if (dot > 0.005f) {
        return nullptr;
    }
    const bool keep1 = dot < -0.005f;

    // The corner at p2, against this winding's edge out of p2.
    const nuVec3& p2 = p[(i + 1) % n].ToVec3();
    back = p[(i + 2) % n].ToVec3();
    normal = planeNormal.Cross(back - p2);
    normal.Normalize();
    dot = normal * (w.p[(j + m - 1) % m].ToVec3() - p2);
    if (dot > 0.005f) {
        return nullptr;
    }
    const bool keep2 = dot < -0.005f;

    nuWinding* merged = new nuWinding(n + m);
    for (int k = (i + 1) % n; k != i; k = (k + 1) % n) {
        if (k == (i + 1) % n && !keep && !keep2) {
            continue;
        }
        merged->p[merged->numPoints++] = p[k];
    }
    for (int k = (j + 1) % m; k != j; k = (k + 1) % m) {
        if (k == (j + 1) % m && !keep && !keep1) {
            continue;
        }
        merged->p[merged->numPoints++] = w.p[k];
    }
    return merged;
}

//===============================================================================
// Hulls
//===============================================================================

void nuWinding::AddPointToHull(const nuVec3& point, const nuVec3& normal, float epsilon) {
    switch (numPoints) {
    case 0:
        if (!EnsureAlloced(1)) {
            return;
        }
        p[0] = nuVec5(point, nuVec2(0.0f, 0.0f));
        numPoints = 1;
        return;
    case 1:
        if (p[0].ToVec3().Compare(point, epsilon)) {
            return;
        }
        if (!EnsureAlloced(2, true)) {
            return;
        }
        // Hulls are used for their positions; the texture coordinates are only kept defined.
        p[1] = nuVec5(point, nuVec2(0.0f, 0.0f));
        numPoints = 2;
        return;
    case 2: {
        if (p[0].ToVec3().Compare(point, epsilon) || p[1].ToVec3().Compare(point, epsilon)) {
            return;
        }
        const nuVec3 dir = (point - p[0].ToVec3()).Cross(p[1].ToVec3() - p[0].ToVec3());
        if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f) {
            return;
        }
        if (!EnsureAlloced(3, true)) {
            return;
        }
        // Keep the clockwise order about the normal.
        if (dir * normal > 0.0f) {
            p[2] = nuVec5(point, nuVec2(0.0f, 0.0f));
        } else {
            p[2] = p[1];
            p[1] = nuVec5(point, nuVec2(0.0f, 0.0f));
        }
        numPoints = 3;
        return;
    }
    default:
        break;
    }

    nuScratchArray<bool, SCRATCH_POINTS> seen(numPoints);
    nuScratchArray<nuVec5, SCRATCH_POINTS> newPoints(numPoints + 1);
    const int count = GrowHull(*this, nuVec5(point, nuVec2(0.0f, 0.0f)), normal, epsilon, false, seen.Ptr(),
                               newPoints.Ptr());
    if (count == 0 || !EnsureAlloced(count)) {
        return;
    }
    for (int i = 0; i < count; i++) {
        p[i] = newPoints[i];
    }
    numPoints = count;
}

void nuWinding::AddWindingToHull(const nuWinding* w, const nuVec3& normal, float epsilon) {
    if (w == nullptr) {
        return;
    }
    if (!EnsureAlloced(numPoints + w->numPoints, true)) {
        return;
    }
    // Each point adds at most one, so the hull stays within the room just made.
    nuScratchArray<bool, SCRATCH_POINTS> seen(allocedSize);
    nuScratchArray<nuVec5, SCRATCH_POINTS> newPoints(allocedSize + 1);
    for (int wi = 0; wi < w->numPoints; wi++) {
        const int count = GrowHull(*this, w->p[wi], normal, epsilon, true, seen.Ptr(), newPoints.Ptr());
        for (int i = 0; i < count; i++) {
            p[i] = newPoints[i];
        }
        if (count > 0) {
            numPoints = count;
        }
    }
}

//===============================================================================
// Point insertion and removal
//===============================================================================

bool nuWinding::InsertPointOnEdge(const nuVec3& point, const nuPlane& plane, float epsilon) {
    if (std::fabs(plane.Distance(point)) > epsilon) {
        return false;
    }
    for (int i = 0; i < numPoints; i++) {
        const nuVec3& p0 = p[i].ToVec3();
        const nuVec3& p1 = p[(i + 1) % numPoints].ToVec3();

        nuVec3 edgeNormal = (p1 - p0).Cross(plane.Normal());
        edgeNormal.Normalize();
        if (std::fabs(edgeNormal * point - edgeNormal * p0) > epsilon) {
            continue;
        }
        const nuVec3 along = plane.Normal().Cross(edgeNormal);
        const float t0 = along * point - along * p0;
        if (t0 < epsilon) {
            if (t0 > -epsilon) {
                // At the corner p0.
                return false;
            }
            continue;
        }
        const float t1 = along * point - along * p1;
        if (t1 > -epsilon) {
            if (t1 < epsilon) {
                // At the corner p1.
                return false;
            }
            continue;
        }

        if (!EnsureAlloced(numPoints + 1, true)) {
            return false;
        }
        for (int k = numPoints; k > i + 1; k--) {
            p[k] = p[k - 1];
        }
        p[i + 1] = nuVec5(point, nuVec2(0.0f, 0.0f));
        numPoints++;
        return true;
    }
    return false;
}

void nuWinding::DropCoincidentPoints(float epsilon) {
    const float epsilonSqr = epsilon * epsilon;
    for (int i = 0; i < numPoints;) {
        const nuVec3 delta = p[i].ToVec3() - p[(i + numPoints - 1) % numPoints].ToVec3();
        if (delta.LengthSqr() < epsilonSqr) {
            removePoint(i);
            continue;
        }
        i++;
    }
}

void nuWinding::DropColinearPoints(const nuVec3& normal, float epsilon) {
    if (numPoints <= 3) {
        return;
    }
    for (int i = 0; i < numPoints;) {
        const nuVec3& p1 = p[i].ToVec3();
        const nuVec3& p0 = p[(i + numPoints - 1) % numPoints].ToVec3();
        const nuVec3& p2 = p[(i + 1) % numPoints].ToVec3();
        nuVec3 edgeNormal = (p1 - p0).Cross(normal);
        edgeNormal.Normalize();
        if (std::fabs(edgeNormal * p2 - edgeNormal * p1) <= epsilon) {
            removePoint(i);
            continue;
        }
        i++;
    }
}
