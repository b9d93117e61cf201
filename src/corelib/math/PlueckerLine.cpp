// Plücker lines: building them from rays and planes, reading them back, and the distance
// between two of them.

#include "corelib/math/PlueckerLine.h"

#include "corelib/Str.h"
#include "corelib/math/Plane.h"

namespace {

// Below this squared length (0.001², one unit in the last place above the float nearest
// 1e-6) a direction rebuilt from two points is taken as zero.
constexpr float MIN_DIR_LENGTH_SQR = 1.0000001e-6f;

} // namespace

void nuPlueckerLine::FromRay(const nuVec3& start, const nuVec3& dir) {
    const nuVec3 moment = start.Cross(dir);
    p[0] = moment.z;
    p[1] = -moment.y;
    p[2] = -dir.x;
    p[3] = moment.x;
    p[4] = -dir.z;
    p[5] = dir.y;
}

bool nuPlueckerLine::FromPlanes(const nuPlane& plane1, const nuPlane& plane2) {
    p[0] = plane2.d * plane1.c - plane1.d * plane2.c;
    p[1] = plane1.d * plane2.b - plane2.d * plane1.b;
    p[2] = plane1.b * plane2.c - plane1.c * plane2.b;
    p[3] = plane2.d * plane1.a - plane1.d * plane2.a;
    p[4] = plane2.b * plane1.a - plane1.b * plane2.a;
    p[5] = plane2.c * plane1.a - plane1.c * plane2.a;
    return p[2] != 0.0f || p[5] != 0.0f || p[4] != 0.0f;
}

bool nuPlueckerLine::ToLine(nuVec3& start, nuVec3& end) const {
    const nuVec3 dir = Direction();
    const float s = dir * dir;
    if (s == 0.0f) {
        return false;
    }
    const float invS = 1.0f / s;
    start.Set((p[0] * p[5] - p[1] * p[4]) * invS, (p[0] * p[2] - p[3] * p[4]) * invS,
              (p[1] * p[2] - p[3] * p[5]) * invS);
    end = start + dir;
    return true;
}

float nuPlueckerLine::DistanceSqr(const nuPlueckerLine& other) const {
    const nuVec3 dir1 = Direction();
    const nuVec3 dir2 = other.Direction();
    const nuVec3 c = dir2.Cross(dir1);
    if (c.x != 0.0f || c.y != 0.0f || c.z != 0.0f) {
        // The permuted inner product, the lines' mutual moment.
        const float* u = other.p;
        const float s = p[0] * u[4] + p[1] * u[5] + p[2] * u[3] + p[4] * u[0] + p[5] * u[1] + p[3] * u[2];
        const float r = dir1.Cross(c) * dir2;
        const float ratio = s / r;
        return c.LengthSqr() * (ratio * ratio);
    }

    // Parallel lines: the distance of a point of the other line from this one.
    if (dir1.LengthSqr() == 0.0f || dir2.LengthSqr() == 0.0f) {
        return -1.0f;
    }
    nuVec3 start1, end1, start2, end2;
    ToLine(start1, end1);
    other.ToLine(start2, end2);
    nuVec3 dir = end1 - start1;
    if (dir.LengthSqr() <= MIN_DIR_LENGTH_SQR) {
        dir = end2 - start2;
        if (dir.LengthSqr() <= MIN_DIR_LENGTH_SQR) {
            return -1.0f;
        }
    }
    return (start2 - start1).Cross(dir).LengthSqr() / dir.LengthSqr();
}

const char* nuPlueckerLine::ToString(int precision) const {
    return nuStr::FloatArrayToString(p, 6, precision);
}
