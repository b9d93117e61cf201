// Euler angles in degrees: range reduction and the conversions to matrices, quaternions,
// axis-angle rotations, direction vectors and text.

#include "corelib/math/Angles.h"

#include <cmath>

#include "corelib/Str.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

constexpr float DEG2RAD = nuMath::DEG2RAD;
// The float nearest 57.29578; the axis-angle conversion has always scaled by this one,
// not by nuMath::RAD2DEG one unit below it, and stored rotations depend on it.
constexpr float ANGLES_RAD2DEG = 57.29578f;

// One component into [0, 360); a value already there is not written at all.
void Normalize360Component(float& v) {
    if (v >= 360.0f || v < 0.0f) {
        v -= std::floor(v / 360.0f) * 360.0f;
        // The floor step can land a hair outside the range by rounding.
        if (v >= 360.0f) {
            v -= 360.0f;
        }
        if (v < 0.0f) {
            v += 360.0f;
        }
    }
}

} // namespace

nuAngles& nuAngles::Normalize360() {
    Normalize360Component(pitch);
    Normalize360Component(yaw);
    Normalize360Component(roll);
    return *this;
}

nuAngles& nuAngles::Normalize180() {
    Normalize360();
    for (int i = 0; i < 3; i++) {
        if ((*this)[i] > 180.0f) {
            (*this)[i] -= 360.0f;
        }
    }
    return *this;
}

nuVec3 nuAngles::ToForward() const {
    float sp, cp, sy, cy;
    nuMath::SinCos(pitch * DEG2RAD, sp, cp);
    nuMath::SinCos(yaw * DEG2RAD, sy, cy);
    return nuVec3(cp * cy, cp * sy, -sp);
}

void nuAngles::ToVectors(nuVec3* forward, nuVec3* right, nuVec3* up) const {
    float sp, cp, sy, cy, sr, cr;
    nuMath::SinCos(pitch * DEG2RAD, sp, cp);
    nuMath::SinCos(yaw * DEG2RAD, sy, cy);
    nuMath::SinCos(roll * DEG2RAD, sr, cr);
    if (forward != nullptr) {
        forward->Set(cp * cy, cp * sy, -sp);
    }
    if (right != nullptr) {
        right->Set(cr * sy - sr * sp * cy, -sr * sp * sy - cr * cy, -sr * cp);
    }
    if (up != nullptr) {
        up->Set(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
    }
}

nuMat3 nuAngles::ToMat3() const {
    float sp, cp, sy, cy, sr, cr;
    nuMath::SinCos(pitch * DEG2RAD, sp, cp);
    nuMath::SinCos(yaw * DEG2RAD, sy, cy);
    nuMath::SinCos(roll * DEG2RAD, sr, cr);
    return nuMat3(cp * cy, cp * sy, -sp, sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp,
                  cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

nuMat4 nuAngles::ToMat4() const {
    return ToMat3().ToMat4();
}

nuQuat nuAngles::ToQuat() const {
    float sy, cy, sp, cp, sr, cr;
    nuMath::SinCos(yaw * DEG2RAD * 0.5f, sy, cy);
    nuMath::SinCos(pitch * DEG2RAD * 0.5f, sp, cp);
    nuMath::SinCos(roll * DEG2RAD * 0.5f, sr, cr);
    return nuQuat(cr * sp * sy - sr * cp * cy, -cr * sp * cy - sr * cp * sy, sr * sp * cy - cr * cp * sy,
                  cr * cp * cy + sr * sp * sy);
}

nuRotation nuAngles::ToRotation() const {
    nuRotation r;
    r.origin = vec3_origin;
    r.axisValid = false;

    // Turns about one axis keep their angle exactly, without a trip through the quaternion.
    if (pitch == 0.0f && yaw == 0.0f) {
        r.vec.Set(-1.0f, 0.0f, 0.0f);
        r.angle = roll;
        return r;
    }
    if (pitch == 0.0f && roll == 0.0f) {
        r.vec.Set(0.0f, 0.0f, -1.0f);
        r.angle = yaw;
        return r;
    }
    if (yaw == 0.0f && roll == 0.0f) {
        r.vec.Set(0.0f, -1.0f, 0.0f);
        r.angle = pitch;
        return r;
    }

    const nuQuat q = ToQuat();
    const float halfAngle = nuMath::ACos(q.w);
    if (halfAngle == 0.0f) {
        r.vec.Set(0.0f, 0.0f, 1.0f);
        r.angle = 0.0f;
        return r;
    }

    nuVec3 v(q.x, q.y, q.z);
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    if (s != 0.0f) {
        v *= 1.0f / std::sqrt(s);
    }
    // Snap axes that lie on a coordinate axis, so rounding leaves no stray components.
    if (v.x == 0.0f && v.y == 0.0f) {
        v.z = v.z > 0.0f ? 1.0f : -1.0f;
    } else if (v.x == 0.0f && v.z == 0.0f) {
        v.y = v.y > 0.0f ? 1.0f : -1.0f;
    } else if (v.y == 0.0f && v.z == 0.0f) {
        v.x = v.x > 0.0f ? 1.0f : -1.0f;
    } else if (std::fabs(v.x) == 1.0f) {
        v.y = v.z = 0.0f;
    } else if (std::fabs(v.y) == 1.0f) {
        v.x = v.z = 0.0f;
    } else if (std::fabs(v.z) == 1.0f) {
        v.x = v.y = 0.0f;
    }
    r.vec = v;
    // The quaternion holds half the turn.
    r.angle = halfAngle * (ANGLES_RAD2DEG * 2.0f);
    return r;
}

nuVec3 nuAngles::ToAngularVelocity() const {
    const nuRotation r = ToRotation();
    return r.vec * (r.angle * DEG2RAD);
}

const char* nuAngles::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
