// The 2D winding: clipping and splitting by lines, growth by a distance or by an axial
// box, measurements, side tests and the line and ray tests against the outline.

#include "corelib/geometry/Winding2D.h"

#include <cmath>

#include "corelib/Lib.h"
#include "corelib/math/Plane.h"

namespace {

constexpr int MAX_POINTS = MAX_POINTS_ON_WINDING_2D;

void WarnOverflow() {
    nuLib::Printf("WARNING: nuWinding2 -> MAX_POINTS_ON_WINDING_2D overflowed\n");
}

float LineDistance(const nuVec3& line, const nuVec2& point) {
    return line.x * point.x + line.y * point.y + line.z;
}

// The per-point tables of a line classification; entry numPoints repeats entry 0.
struct lineSides_t {
    float dists[MAX_POINTS + 1];
    int sides[MAX_POINTS + 1];
    int counts[3];

    lineSides_t(const nuWinding2& w, const nuVec3& line, float epsilon) : counts{0, 0, 0} {
        const int n = w.GetNumPoints();
        for (int i = 0; i < n; i++) {
            const float d = LineDistance(line, w[i]);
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

    // The edge from point i to its successor crosses the line.
    bool Crosses(int i) const {
        return sides[i] != SIDE_ON && sides[i + 1] != SIDE_ON && sides[i + 1] != sides[i];
    }
    // The edge ends on a side other than the one it starts on (an edge that only leaves the
    // line counts too).
    bool Changes(int i) const { return sides[i + 1] != SIDE_ON && sides[i + 1] != sides[i]; }
};

// The point at fraction f from p1 towards p2, exactly on the line along an axis in which
// the line's normal is ±1.
nuVec2 CrossingPoint(const nuVec2& p1, const nuVec2& p2, float f, const nuVec3& line) {
    nuVec2 mid;
    for (int j = 0; j < 2; j++) {
        if (line[j] == 1.0f) {
            mid[j] = -line.z;
        } else if (line[j] == -1.0f) {
            mid[j] = line.z;
        } else {
            mid[j] = p1[j] + f * (p2[j] - p1[j]);
        }
    }
    return mid;
}

} // namespace

bool nuWinding2::AddPoint(const nuVec2& point) {
    if (numPoints >= MAX_POINTS) {
        WarnOverflow();
        return false;
    }
    p[numPoints++] = point;
    return true;
}

//===============================================================================
// Clipping and splitting
//===============================================================================

bool nuWinding2::ClipInPlace(const nuVec3& line, float epsilon, bool keepOn) {
    const lineSides_t c(*this, line, epsilon);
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

    const int maxPoints = numPoints + 4;
    nuVec2 newPoints[MAX_POINTS + 4];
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
        newPoints[newNumPoints++] = CrossingPoint(p[i], p[(i + 1) % numPoints], f, line);
    }
    if (newNumPoints >= MAX_POINTS) {
        return true;
    }
    for (int i = 0; i < newNumPoints; i++) {
        p[i] = newPoints[i];
    }
    numPoints = newNumPoints;
    return true;
}

int nuWinding2::Split(const nuVec3& line, float epsilon, nuWinding2** front, nuWinding2** back) const {
    const lineSides_t c(*this, line, epsilon);
    *front = nullptr;
    *back = nullptr;
    if (c.counts[SIDE_FRONT] == 0) {
        *back = Copy();
        return SIDE_BACK;
    }
    if (c.counts[SIDE_BACK] == 0) {
        *front = Copy();
        return SIDE_FRONT;
    }

    nuWinding2* f = new nuWinding2;
    nuWinding2* b = new nuWinding2;
    bool overflow = false;
    auto emit = [&overflow](nuWinding2* w, const nuVec2& point) {
        if (w->numPoints >= MAX_POINTS) {
            overflow = true;
            return;
        }
        w->p[w->numPoints++] = point;
    };
    for (int i = 0; i < numPoints; i++) {
        const nuVec2& p1 = p[i];
        if (c.sides[i] == SIDE_ON) {
            emit(f, p1);
            emit(b, p1);
            continue;
        }
        emit(c.sides[i] == SIDE_FRONT ? f : b, p1);
        if (!c.Crosses(i)) {
            continue;
        }
        // From the front point of the pair, as the 3D split does.
        const nuVec2& p2 = p[(i + 1) % numPoints];
        nuVec2 mid;
        if (c.sides[i] == SIDE_FRONT) {
            mid = CrossingPoint(p1, p2, c.dists[i] / (c.dists[i] - c.dists[i + 1]), line);
        } else {
            mid = CrossingPoint(p2, p1, c.dists[i + 1] / (c.dists[i + 1] - c.dists[i]), line);
        }
        emit(f, mid);
        emit(b, mid);
    }
    if (overflow) {
        WarnOverflow();
    }
    *front = f;
    *back = b;
    return SIDE_CROSS;
}

nuWinding2* nuWinding2::Copy() const {
    return new nuWinding2(*this);
}

nuWinding2* nuWinding2::Reverse() const {
    nuWinding2* w = new nuWinding2;
    for (int i = 0; i < numPoints; i++) {
        w->p[i] = p[numPoints - 1 - i];
    }
    w->numPoints = numPoints;
    return w;
}

//===============================================================================
// Growth
//===============================================================================

void nuWinding2::Expand(float d) {
    nuVec2 normals[MAX_POINTS];
    for (int i = 0; i < numPoints; i++) {
        const nuVec2& p1 = p[i];
        const nuVec2& p2 = p[(i + 1) % numPoints];
        normals[i].Set(p1.y - p2.y, p2.x - p1.x);
        // A zero-length edge has no direction and pushes nothing.
        normals[i].Normalize();
        normals[i] *= d;
    }
    for (int i = 0; i < numPoints; i++) {
        p[i] += normals[i] + normals[(i + numPoints - 1) % numPoints];
    }
}

void nuWinding2::ExpandForAxialBox(const nuVec2 bounds[2]) {
    // Every edge can bring a bevel before it, and the last corner one more.
    nuVec3 lines[2 * MAX_POINTS];
    int numLines = 0;
    nuVec3 bevel;
    for (int i = 0; i < numPoints; i++) {
        const nuVec2& p1 = p[i];
        const nuVec2& p2 = p[(i + 1) % numPoints];
        if ((p2 - p1).LengthSqr() < 0.01f) {
            continue;
        }
        const nuVec3 line = LineFromPoints(p1, p2, true);
        if (numLines > 0 && AxialBevel(lines[numLines - 1], line, p1, bevel)) {
            lines[numLines++] = bevel;
        }
        lines[numLines++] = line;
    }
    if (numLines == 0) {
        // No edge to grow from.
        return;
    }
    if (AxialBevel(lines[numLines - 1], lines[0], p[0], bevel)) {
        lines[numLines++] = bevel;
    }

    // Each line moves out to where the box, placed by its origin, just touches it.
    for (int i = 0; i < numLines; i++) {
        nuVec3& line = lines[i];
        line.z +=
            line.x * bounds[std::signbit(line.x) ? 1 : 0].x + line.y * bounds[std::signbit(line.y) ? 1 : 0].y;
    }

    numPoints = 0;
    for (int i = 0; i < numLines; i++) {
        nuVec2 point;
        if (!IntersectLines(lines[(i + numLines - 1) % numLines], lines[i], point)) {
            continue;
        }
        if (numPoints >= MAX_POINTS) {
            WarnOverflow();
            break;
        }
        p[numPoints++] = point;
    }
}

//===============================================================================
// Measurements and side tests
//===============================================================================

float nuWinding2::GetArea() const {
    float total = 0.0f;
    for (int i = 2; i < numPoints; i++) {
        const nuVec2 d1 = p[i - 1] - p[0];
        const nuVec2 d2 = p[i] - p[0];
        total += d1.x * d2.y - d1.y * d2.x;
    }
    return total * 0.5f;
}

void nuWinding2::GetBounds(nuVec2 bounds[2]) const {
    if (numPoints == 0) {
        bounds[0].Set(1e30f, 1e30f);
        bounds[1].Set(-1e30f, -1e30f);
        return;
    }
    bounds[0] = bounds[1] = p[0];
    for (int i = 1; i < numPoints; i++) {
        for (int k = 0; k < 2; k++) {
            if (p[i][k] < bounds[0][k]) {
                bounds[0][k] = p[i][k];
            } else if (p[i][k] > bounds[1][k]) {
                bounds[1][k] = p[i][k];
            }
        }
    }
}

nuVec2 nuWinding2::GetCenter() const {
    nuVec2 center(0.0f, 0.0f);
    if (numPoints == 0) {
        return center;
    }
    for (int i = 0; i < numPoints; i++) {
        center += p[i];
    }
    return center * (1.0f / static_cast<float>(numPoints));
}

float nuWinding2::GetRadius(const nuVec2& center) const {
    float radiusSqr = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float d = (p[i] - center).LengthSqr();
        if (d > radiusSqr) {
            radiusSqr = d;
        }
    }
    return std::sqrt(radiusSqr);
}

bool nuWinding2::IsOutsideWorld() const {
    for (int i = 0; i < numPoints; i++) {
        for (int k = 0; k < 2; k++) {
            if (p[i][k] <= -131072.0f || p[i][k] >= 131072.0f) {
                return true;
            }
        }
    }
    return false;
}

bool nuWinding2::IsTooSmall() const {
    int edges = 0;
    for (int i = 0; i < numPoints; i++) {
        if ((p[(i + 1) % numPoints] - p[i]).Length() > 0.2f) {
            if (++edges == 3) {
                return false;
            }
        }
    }
    return true;
}

int nuWinding2::PlaneSide(const nuVec3& line, float epsilon) const {
    bool front = false;
    bool back = false;
    for (int i = 0; i < numPoints; i++) {
        const float d = LineDistance(line, p[i]);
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

float nuWinding2::PlaneDistance(const nuVec3& line) const {
    float min = 1e30f;
    float max = -1e30f;
    for (int i = 0; i < numPoints; i++) {
        const float d = LineDistance(line, p[i]);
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

bool nuWinding2::ContainsPoint(const nuVec2& point, float epsilon) const {
    for (int i = 0; i < numPoints; i++) {
        const nuVec2 d = p[(i + 1) % numPoints] - p[i];
        const nuVec2 outward(-d.y, d.x);
        if (outward * (point - p[i]) > epsilon) {
            return false;
        }
    }
    return true;
}

//===============================================================================
// Line and ray tests
//===============================================================================

bool nuWinding2::LineIntersection(const nuVec2& start, const nuVec2& end) const {
    const nuVec3 line = LineFromPoints(start, end, false);
    const lineSides_t c(*this, line, 0.1f);
    if (c.counts[SIDE_FRONT] == 0 || c.counts[SIDE_BACK] == 0) {
        return false;
    }
    // The line through the segment crosses the outline at two edges; the segment touches
    // the polygon unless it stops short of one of them.
    nuVec3 edgeLines[2];
    int found = 0;
    for (int i = 0; i < numPoints && found < 2; i++) {
        if (c.Changes(i)) {
            edgeLines[found++] = LineFromPoints(p[i], p[(i + 1) % numPoints], false);
        }
    }
    if (found < 2) {
        return false;
    }
    for (const nuVec3& edgeLine : edgeLines) {
        if (!std::signbit(LineDistance(edgeLine, start)) && !std::signbit(LineDistance(edgeLine, end))) {
            return false;
        }
    }
    return true;
}

bool nuWinding2::RayIntersection(const nuVec2& start, const nuVec2& dir, float& scale1, float& scale2,
                                 int* edgeNums) const {
    scale1 = 0.0f;
    scale2 = 0.0f;
    const nuVec3 line = LineFromDirection(start, dir, false);
    const lineSides_t c(*this, line, 0.1f);
    if (c.counts[SIDE_FRONT] == 0 || c.counts[SIDE_BACK] == 0) {
        return false;
    }
    nuVec3 edgeLines[2];
    int edges[2];
    int found = 0;
    for (int i = 0; i < numPoints && found < 2; i++) {
        if (c.Changes(i)) {
            edgeLines[found] = LineFromPoints(p[i], p[(i + 1) % numPoints], false);
            edges[found++] = i;
        }
    }
    if (found < 2) {
        return false;
    }

    // The parameter at which start + t · dir meets each edge line.
    float scales[2];
    for (int k = 0; k < 2; k++) {
        const nuVec3& e = edgeLines[k];
        const float denominator = -(e.x * dir.x + e.y * dir.y);
        if (denominator == 0.0f) {
            return false;
        }
        scales[k] = (e.x * start.x + e.y * start.y + e.z) / denominator;
        if (k == 0) {
            scale1 = scales[0];
        }
    }
    if (std::fabs(scales[0]) > std::fabs(scales[1])) {
        const float t = scales[0];
        scales[0] = scales[1];
        scales[1] = t;
        const int e = edges[0];
        edges[0] = edges[1];
        edges[1] = e;
    }
    scale1 = scales[0];
    scale2 = scales[1];
    if (edgeNums != nullptr) {
        edgeNums[0] = edges[0];
        edgeNums[1] = edges[1];
    }
    return true;
}

void nuWinding2::Print() const {
    for (int i = 0; i < numPoints; i++) {
        nuLib::Printf("(%5.1f, %5.1f)\n", p[i].x, p[i].y);
    }
}

//===============================================================================
// Lines
//===============================================================================

nuVec3 nuWinding2::LineFromPoints(const nuVec2& start, const nuVec2& end, bool normalize) {
    nuVec2 normal(start.y - end.y, end.x - start.x);
    if (normalize) {
        normal.Normalize();
    }
    return nuVec3(normal.x, normal.y, -(normal * start));
}

nuVec3 nuWinding2::LineFromDirection(const nuVec2& start, const nuVec2& dir, bool normalize) {
    nuVec2 normal(-dir.y, dir.x);
    if (normalize) {
        normal.Normalize();
    }
    return nuVec3(normal.x, normal.y, -(normal * start));
}

bool nuWinding2::IntersectLines(const nuVec3& line1, const nuVec3& line2, nuVec2& point) {
    const nuVec2 n1(line1.x, line1.y);
    const nuVec2 n2(line2.x, line2.y);
    const float n00 = n1.LengthSqr();
    const float n01 = n1 * n2;
    const float n11 = n2.LengthSqr();
    const float det = n00 * n11 - n01 * n01;
    if (std::fabs(det) < 1e-6f) {
        return false;
    }
    const float f1 = (line2.z * n01 - line1.z * n11) / det;
    const float f2 = (line1.z * n01 - line2.z * n00) / det;
    point = n1 * f1 + n2 * f2;
    return true;
}

bool nuWinding2::AxialBevel(const nuVec3& line1, const nuVec3& line2, const nuVec2& point, nuVec3& bevel) {
    if (std::signbit(line1.x) != std::signbit(line2.x) && std::fabs(line1.x) > 0.1f &&
        std::fabs(line2.x) > 0.1f) {
        bevel.x = 0.0f;
        bevel.y = std::signbit(line1.y) ? -1.0f : 1.0f;
        bevel.z = -(bevel.y * point.y);
        return true;
    }
    if (std::signbit(line1.y) != std::signbit(line2.y) && std::fabs(line1.y) > 0.1f &&
        std::fabs(line2.y) > 0.1f) {
        bevel.x = std::signbit(line1.x) ? -1.0f : 1.0f;
        bevel.y = 0.0f;
        bevel.z = -(bevel.x * point.x);
        return true;
    }
    return false;
}
