// Oriented boxes: growing by points and boxes, sweeps, the plane, box, segment and ray
// tests, and silhouettes.

#include "corelib/geometry/Box.h"

#include <cmath>

#include "corelib/geometry/Bounds.h"
#include "corelib/math/MatX.h"
#include "corelib/math/Rotation.h"
#include "corelib/math/VecX.h"

namespace {

// Below this squared length an axis made perpendicular to a direction has lost too much
// to cancellation to be normalised: the axis ran (almost) along the direction.
constexpr float MIN_PERPENDICULAR_SQR = 1e-3f;

// The index of the smallest of three values; equal values go to the higher index.
int SmallestOfThree(float a, float b, float c) {
    if (a < b) {
        return a < c ? 0 : 2;
    }
    return b < c ? 1 : 2;
}

// A unit vector perpendicular to the unit vector dir made from one of the orthonormal
// rows of axes: the one most opposed to dir, or, when that one runs along dir (a box
// extended straight along its negative axis), the one most nearly perpendicular.
nuVec3 PerpendicularFromAxes(const nuVec3& dir, const nuMat3& axes) {
    const float d0 = dir * axes[0];
    const float d1 = dir * axes[1];
    const float d2 = dir * axes[2];
    int k = SmallestOfThree(d0, d1, d2);
    nuVec3 perpendicular = axes[k] - dir * (axes[k] * dir);
    if (perpendicular.LengthSqr() < MIN_PERPENDICULAR_SQR) {
        k = SmallestOfThree(std::fabs(d0), std::fabs(d1), std::fabs(d2));
        perpendicular = axes[k] - dir * (axes[k] * dir);
    }
    perpendicular.Normalize();
    return perpendicular;
}

// The frame with dir as its first row and a second row taken from axes.
nuMat3 FrameTowards(const nuVec3& dir, const nuMat3& axes) {
    const nuVec3 perpendicular = PerpendicularFromAxes(dir, axes);
    return nuMat3(dir, perpendicular, dir.Cross(perpendicular));
}

// The box in its own frame.
nuBounds OwnFrameBounds(const nuBox& box) {
    nuBounds bounds;
    for (int i = 0; i < 3; i++) {
        const float c = box.axis[i] * box.center;
        bounds[0][i] = c - box.extents[i];
        bounds[1][i] = c + box.extents[i];
    }
    return bounds;
}

// Takes the middle of bounds measured in frame as the box.
void SetFromFrameBounds(nuBox& box, const nuBounds& bounds, const nuMat3& frame) {
    const nuVec3 localCenter = (bounds[0] + bounds[1]) * 0.5f;
    box.extents = bounds[1] - localCenter;
    box.center = localCenter * frame;
    box.axis = frame;
}

// Clips the parameter interval [scale0, scale1] of a line to the half-space
// denom · t ≥ numer; false when nothing is left.
bool BoxPlaneClip(float denom, float numer, float& scale0, float& scale1) {
    if (denom > 0.0f) {
        if (numer > denom * scale1) {
            return false;
        }
        if (numer > denom * scale0) {
            scale0 = numer / denom;
        }
        return true;
    }
    if (denom < 0.0f) {
        if (numer > denom * scale0) {
            return false;
        }
        if (numer > denom * scale1) {
            scale1 = numer / denom;
        }
        return true;
    }
    return numer <= 0.0f;
}

// Silhouette outlines indexed by the visible-face code: bit 2k is the face at -extents[k],
// bit 2k + 1 the face at +extents[k]. Seen from the viewer every outline runs clockwise
// for a right-handed axis matrix, except the one for code 18, which has always run the
// other way round; the obstacle outlines built from it rely on that order.
struct silhouette_t {
    int count;
    int corners[6];
};

constexpr silhouette_t SILHOUETTES[64] = {
    {0, {}},                 // 0
    {4, {7, 4, 0, 3}},       // 1
    {4, {5, 6, 2, 1}},       // 2
    {0, {}},                 // 3
    {4, {4, 5, 1, 0}},       // 4
    {6, {3, 7, 4, 5, 1, 0}}, // 5
    {6, {4, 5, 6, 2, 1, 0}}, // 6
    {0, {}},                 // 7
    {4, {6, 7, 3, 2}},       // 8
    {6, {6, 7, 4, 0, 3, 2}}, // 9
    {6, {5, 6, 7, 3, 2, 1}}, // 10
    {0, {}},                 // 11
    {0, {}},                 // 12
    {0, {}},                 // 13
    {0, {}},                 // 14
    {0, {}},                 // 15
    {4, {0, 1, 2, 3}},       // 16
    {6, {0, 1, 2, 3, 7, 4}}, // 17
    {6, {3, 2, 6, 5, 1, 0}}, // 18: counter-clockwise
    {0, {}},                 // 19
    {6, {1, 2, 3, 0, 4, 5}}, // 20
    {6, {1, 2, 3, 7, 4, 5}}, // 21
    {6, {2, 3, 0, 4, 5, 6}}, // 22
    {0, {}},                 // 23
    {6, {0, 1, 2, 6, 7, 3}}, // 24
    {6, {0, 1, 2, 6, 7, 4}}, // 25
    {6, {0, 1, 5, 6, 7, 3}}, // 26
    {0, {}},                 // 27
    {0, {}},                 // 28
    {0, {}},                 // 29
    {0, {}},                 // 30
    {0, {}},                 // 31
    {4, {7, 6, 5, 4}},       // 32
    {6, {7, 6, 5, 4, 0, 3}}, // 33
    {6, {5, 4, 7, 6, 2, 1}}, // 34
    {0, {}},                 // 35
    {6, {4, 7, 6, 5, 1, 0}}, // 36
    {6, {3, 7, 6, 5, 1, 0}}, // 37
    {6, {4, 7, 6, 2, 1, 0}}, // 38
    {0, {}},                 // 39
    {6, {6, 5, 4, 7, 3, 2}}, // 40
    {6, {6, 5, 4, 0, 3, 2}}, // 41
    {6, {5, 4, 7, 3, 2, 1}}, // 42
    {0, {}},                 // 43
    {0, {}},                 // 44
    {0, {}},                 // 45
    {0, {}},                 // 46
    {0, {}},                 // 47
    {0, {}},                 // 48
    {0, {}},                 // 49
    {0, {}},                 // 50
    {0, {}},                 // 51
    {0, {}},                 // 52
    {0, {}},                 // 53
    {0, {}},                 // 54
    {0, {}},                 // 55
    {0, {}},                 // 56
    {0, {}},                 // 57
    {0, {}},                 // 58
    {0, {}},                 // 59
    {0, {}},                 // 60
    {0, {}},                 // 61
    {0, {}},                 // 62
    {0, {}},                 // 63
};

int CopySilhouette(int code, const nuVec3 corners[8], nuVec3 silVerts[6]) {
    const silhouette_t& s = SILHOUETTES[code];
    for (int i = 0; i < s.count; i++) {
        silVerts[i] = corners[s.corners[i]];
    }
    return s.count;
}

} // namespace

nuBox::nuBox(const nuBounds& bounds, const nuVec3& origin, const nuMat3& boxAxis) {
    const nuVec3 boundsCenter = bounds.GetCenter();
    center = boundsCenter * boxAxis + origin;
    extents = bounds[1] - boundsCenter;
    axis = boxAxis;
}

bool nuBox::AddPoint(const nuVec3& v) {
    if (IsCleared()) {
        center = v;
        extents.Zero();
        axis.Identity();
        return true;
    }

    // Candidate 1: the box's own frame.
    nuBounds bounds1 = OwnFrameBounds(*this);
    if (!bounds1.AddPoint(axis * v)) {
        return false;
    }

    // Candidate 2: a frame turned towards the point. A point at the center of an inverted
    // box has no direction; the own frame has to do.
    nuVec3 dir = v - center;
    if (dir.Normalize() == 0.0f) {
        SetFromFrameBounds(*this, bounds1, axis);
        return true;
    }
    const nuMat3 frame = FrameTowards(dir, axis);
    nuBounds bounds2;
    AxisProjection(frame, bounds2);
    bounds2.AddPoint(frame * v);

    if (bounds1.GetVolume() < bounds2.GetVolume()) {
        SetFromFrameBounds(*this, bounds1, axis);
    } else {
        SetFromFrameBounds(*this, bounds2, frame);
    }
    return true;
}

bool nuBox::AddBox(const nuBox& a) {
    if (a.IsCleared()) {
        return false;
    }
    if (IsCleared()) {
        *this = a;
        return true;
    }

    nuBounds bounds[4];
    nuMat3 frames[4];
    int numCandidates = 2;

    // Candidate 0: this box's frame.
    frames[0] = axis;
    bounds[0] = OwnFrameBounds(*this);
    nuBounds projected;
    a.AxisProjection(axis, projected);
    if (!bounds[0].AddBounds(projected)) {
        return false;
    }

    // Candidate 1: a's frame.
    frames[1] = a.axis;
    bounds[1] = OwnFrameBounds(a);
    AxisProjection(a.axis, projected);
    if (!bounds[1].AddBounds(projected)) {
        *this = a;
        return true;
    }

    // Candidates 2 and 3: frames along the line between the centers, made from either
    // box's axes. Coinciding centers give no such line.
    nuVec3 dir = a.center - center;
    if (dir.Normalize() != 0.0f) {
        for (int i = 0; i < 2; i++) {
            const nuMat3 frame = FrameTowards(dir, i == 0 ? axis : a.axis);
            frames[2 + i] = frame;
            AxisProjection(frame, bounds[2 + i]);
            a.AxisProjection(frame, projected);
            bounds[2 + i].AddBounds(projected);
        }
        numCandidates = 4;
    }

    // The smallest volume wins; ties keep the earlier candidate. Candidate 0 stands when
    // every volume is out of range.
    int best = 0;
    float bestVolume = 1e30f;
    for (int i = 0; i < numCandidates; i++) {
        const float volume = bounds[i].GetVolume();
        if (volume < bestVolume) {
            bestVolume = volume;
            best = i;
        }
    }
    SetFromFrameBounds(*this, bounds[best], frames[best]);
    return false;
}

void nuBox::AxisProjection(const nuMat3& frame, nuBounds& bounds) const {
    for (int i = 0; i < 3; i++) {
        const float d = frame[i] * center;
        const float r = std::fabs(extents[0] * (frame[i] * axis[0])) +
                        std::fabs(extents[1] * (frame[i] * axis[1])) +
                        std::fabs(extents[2] * (frame[i] * axis[2]));
        bounds[0][i] = d - r;
        bounds[1][i] = d + r;
    }
}

void nuBox::AxisProjection(const nuVec3& dir, float& min, float& max) const {
    const float d = dir * center;
    const float r = std::fabs(extents[0] * (dir * axis[0])) + std::fabs(extents[1] * (dir * axis[1])) +
                    std::fabs(extents[2] * (dir * axis[2]));
    min = d - r;
    max = d + r;
}

void nuBox::ToPoints(nuVec3 points[8]) const {
    const nuVec3 ax0 = axis[0] * extents[0];
    const nuVec3 ax1 = axis[1] * extents[1];
    const nuVec3 ax2 = axis[2] * extents[2];
    const nuVec3 temp0 = center - ax0;
    const nuVec3 temp1 = center + ax0;
    const nuVec3 temp2 = ax1 - ax2;
    const nuVec3 temp3 = ax1 + ax2;
    points[0] = temp0 - temp3;
    points[1] = temp1 - temp3;
    points[2] = temp1 + temp2;
    points[3] = temp0 + temp2;
    points[4] = temp0 - temp2;
    points[5] = temp1 - temp2;
    points[6] = temp1 + temp3;
    points[7] = temp0 + temp3;
}

float nuBox::PlaneDistance(const nuPlane& plane) const {
    const nuVec3& normal = plane.Normal();
    const float d = plane.Distance(center);
    const float r = std::fabs(extents[0] * (normal * axis[0])) + std::fabs(extents[1] * (normal * axis[1])) +
                    std::fabs(extents[2] * (normal * axis[2]));
    if (d - r > 0.0f) {
        return d - r;
    }
    if (d + r < 0.0f) {
        return d + r;
    }
    return 0.0f;
}

int nuBox::PlaneSide(const nuPlane& plane, float epsilon) const {
    const nuVec3& normal = plane.Normal();
    const float d = plane.Distance(center);
    const float r = std::fabs(extents[0] * (normal * axis[0])) + std::fabs(extents[1] * (normal * axis[1])) +
                    std::fabs(extents[2] * (normal * axis[2]));
    if (d - r > epsilon) {
        return SIDE_FRONT;
    }
    if (d + r < -epsilon) {
        return SIDE_BACK;
    }
    return SIDE_CROSS;
}

bool nuBox::IntersectsBox(const nuBox& a) const {
    float c[3][3];  // axis[i] · a.axis[j]
    float ac[3][3]; // |c[i][j]|
    float axisdir[3];

    const nuVec3 dir = a.center - center;

    // This box's axes.
    for (int i = 0; i < 3; i++) {
        c[i][0] = axis[i] * a.axis[0];
        c[i][1] = axis[i] * a.axis[1];
        c[i][2] = axis[i] * a.axis[2];
        ac[i][0] = std::fabs(c[i][0]);
        ac[i][1] = std::fabs(c[i][1]);
        ac[i][2] = std::fabs(c[i][2]);
        axisdir[i] = axis[i] * dir;
        const float r = extents[i];
        const float r1 = a.extents[0] * ac[i][0] + a.extents[1] * ac[i][1] + a.extents[2] * ac[i][2];
        if (std::fabs(axisdir[i]) > r + r1) {
            return false;
        }
    }

    // a's axes.
    for (int j = 0; j < 3; j++) {
        const float d = std::fabs(a.axis[j] * dir);
        const float r = extents[0] * ac[0][j] + extents[1] * ac[1][j] + extents[2] * ac[2][j];
        if (d > r + a.extents[j]) {
            return false;
        }
    }

    // The nine cross products of an axis of each.
    for (int i = 0; i < 3; i++) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; j++) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float d = std::fabs(axisdir[i2] * c[i1][j] - axisdir[i1] * c[i2][j]);
            const float r = extents[i1] * ac[i2][j] + extents[i2] * ac[i1][j];
            const float r1 = a.extents[j1] * ac[i][j2] + a.extents[j2] * ac[i][j1];
            if (d > r + r1) {
                return false;
            }
        }
    }
    return true;
}

bool nuBox::LineIntersection(const nuVec3& start, const nuVec3& end) const {
    const nuVec3 lineDir = (end - start) * 0.5f;
    const nuVec3 lineCenter = start + lineDir;
    const nuVec3 dir = lineCenter - center;

    float ld[3];
    for (int k = 0; k < 3; k++) {
        ld[k] = std::fabs(lineDir * axis[k]);
        if (std::fabs(dir * axis[k]) > extents[k] + ld[k]) {
            return false;
        }
    }

    const nuVec3 cross = lineDir.Cross(dir);
    if (std::fabs(cross * axis[0]) > extents[1] * ld[2] + extents[2] * ld[1]) {
        return false;
    }
    if (std::fabs(cross * axis[1]) > extents[0] * ld[2] + extents[2] * ld[0]) {
        return false;
    }
    if (std::fabs(cross * axis[2]) > extents[0] * ld[1] + extents[1] * ld[0]) {
        return false;
    }
    return true;
}

bool nuBox::RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale1, float& scale2) const {
    const nuVec3 localStart = axis * (start - center);
    const nuVec3 localDir = axis * dir;

    scale1 = -1e30f;
    scale2 = 1e30f;
    for (int i = 0; i < 3; i++) {
        if (!BoxPlaneClip(localDir[i], -localStart[i] - extents[i], scale1, scale2)) {
            return false;
        }
        if (!BoxPlaneClip(-localDir[i], localStart[i] - extents[i], scale1, scale2)) {
            return false;
        }
    }
    return true;
}

void nuBox::FromPoints(const nuVec3* points, int count) {
    if (count <= 0) {
        Clear();
        return;
    }

    nuVec3 mean = points[0];
    for (int i = 1; i < count; i++) {
        mean += points[i];
    }
    const float invCount = 1.0f / static_cast<float>(count);
    mean *= invCount;

    float xx = 0.0f;
    float xy = 0.0f;
    float xz = 0.0f;
    float yy = 0.0f;
    float yz = 0.0f;
    float zz = 0.0f;
    for (int i = 0; i < count; i++) {
        const nuVec3 d = points[i] - mean;
        xx += d.x * d.x;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yy += d.y * d.y;
        yz += d.y * d.z;
        zz += d.z * d.z;
    }

    // The principal axes of the covariance; a failed iteration still leaves an orthonormal
    // matrix, which gives a box that holds the points all the same.
    nuWorkMatX covariance(3, 3);
    covariance[0][0] = xx * invCount;
    covariance[0][1] = covariance[1][0] = xy * invCount;
    covariance[0][2] = covariance[2][0] = xz * invCount;
    covariance[1][1] = yy * invCount;
    covariance[1][2] = covariance[2][1] = yz * invCount;
    covariance[2][2] = zz * invCount;
    nuWorkVecX eigenValues(3);
    covariance.Eigen_SolveSymmetric(eigenValues);
    covariance.Eigen_SortIncreasing(eigenValues);
    // The eigenvectors are the columns.
    for (int i = 0; i < 3; i++) {
        axis[i].Set(covariance[0][i], covariance[1][i], covariance[2][i]);
    }

    nuBounds bounds;
    bounds.Clear();
    for (int i = 0; i < count; i++) {
        bounds.AddPoint(axis * points[i]);
    }
    SetFromFrameBounds(*this, bounds, axis);
}

void nuBox::FromPointTranslation(const nuVec3& point, const nuVec3& translation) {
    center = point + translation * 0.5f;
    extents.Zero();
    const float length = translation.Length();
    if (length <= 0.001f) {
        axis.Identity();
        return;
    }
    axis[0] = translation * (1.0f / length);
    const nuVec3& u = axis[0];
    const float d = u.x * u.x + u.y * u.y;
    if (d != 0.0f) {
        const float invLength = 1.0f / std::sqrt(d);
        axis[1].Set(-u.y * invLength, u.x * invLength, 0.0f);
    } else {
        axis[1].Set(1.0f, 0.0f, 0.0f);
    }
    // This order makes the frame left-handed, as the sweeps have always had it.
    axis[2] = axis[1].Cross(axis[0]);
    extents.x = length * 0.5f;
}

void nuBox::FromBoxTranslation(const nuBox& box, const nuVec3& translation) {
    if (box.IsCleared()) {
        Clear();
        return;
    }
    if (translation.LengthSqr() <= 0.001f * 0.001f) {
        *this = box;
        return;
    }
    // The corners first: box may be this box.
    nuVec3 corners[8];
    box.ToPoints(corners);
    const nuVec3 t = translation;
    Clear();
    for (const nuVec3& corner : corners) {
        nuBox swept;
        swept.FromPointTranslation(corner, t);
        AddBox(swept);
    }
}

void nuBox::FromPointRotation(const nuVec3& point, const nuRotation& rotation) {
    const nuVec3 p = point;
    *this = nuBox(p);

    if (std::fabs(rotation.GetAngle()) <= 0.001f) {
        return;
    }
    nuVec3 n = rotation.GetVec();
    if (n.Normalize() <= 0.001f) {
        return;
    }
    const nuVec3& origin = rotation.GetOrigin();
    const nuVec3 foot = origin + n * (n * (p - origin));
    const float radius = (p - foot).Length();
    if (radius <= 0.001f) {
        return;
    }

    axis[0] = n;
    axis[1] = (p - foot) * (1.0f / radius);
    axis[2] = axis[0].Cross(axis[1]);
    axis[2].Normalize();

    float angle = std::fabs(rotation.GetAngle());
    if (angle > 360.0f) {
        angle = 360.0f;
    }
    if (angle >= 359.999f) {
        // A full circle.
        center = foot;
        extents.Set(0.0f, radius, radius);
        return;
    }

    // Aim axis 1 at the middle of the arc.
    const nuVec3 middle = nuRotation(origin, n, rotation.GetAngle() * 0.5f).RotatePoint(p);
    nuVec3 toMiddle = middle - foot;
    toMiddle -= axis[0] * (toMiddle * axis[0]);
    const float middleLength = toMiddle.Length();
    if (middleLength > 0.001f) {
        axis[1] = toMiddle * (1.0f / middleLength);
        axis[2] = axis[0].Cross(axis[1]);
        axis[2].Normalize();
    }

    const float half = angle * 0.5f * 0.017453292f;
    const float co = std::cos(half);
    const float width = angle >= 179.999f ? radius : radius * std::sin(half);
    center = foot + axis[1] * (0.5f * radius * (1.0f + co));
    extents.Set(0.0f, 0.5f * radius * (1.0f - co), width);
}

void nuBox::FromBoxRotation(const nuBox& box, const nuRotation& rotation) {
    if (box.IsCleared()) {
        Clear();
        return;
    }
    if (std::fabs(rotation.GetAngle()) <= 0.001f || rotation.GetVec().LengthSqr() <= 0.001f * 0.001f) {
        *this = box;
        return;
    }
    nuVec3 corners[8];
    box.ToPoints(corners);
    Clear();
    for (const nuVec3& corner : corners) {
        nuBox swept;
        swept.FromPointRotation(corner, rotation);
        AddBox(swept);
    }
}

int nuBox::SilhouetteForDirection(const nuVec3& dir, nuVec3 silVerts[6]) const {
    int code = 0;
    for (int k = 0; k < 3; k++) {
        const float f = dir * axis[k];
        if (f > 0.0f) {
            code |= 1 << (2 * k);
        } else if (f < 0.0f) {
            code |= 1 << (2 * k + 1);
        }
    }
    nuVec3 corners[8];
    ToPoints(corners);
    return CopySilhouette(code, corners, silVerts);
}

int nuBox::SilhouetteForOrigin(const nuVec3& origin, nuVec3 silVerts[6]) const {
    nuVec3 corners[8];
    ToPoints(corners);
    const nuVec3 d1 = corners[0] - origin;
    const nuVec3 d2 = corners[6] - origin;
    int code = 0;
    for (int k = 0; k < 3; k++) {
        if (!std::signbit(d1 * axis[k])) {
            code |= 1 << (2 * k);
        }
        if (std::signbit(d2 * axis[k])) {
            code |= 1 << (2 * k + 1);
        }
    }
    return CopySilhouette(code, corners, silVerts);
}
