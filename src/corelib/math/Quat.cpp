// Quaternion interpolation and conversions, and the expansion of compressed quaternions.

#include "corelib/math/Quat.h"

#include <cmath>

#include "corelib/Str.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Rotation.h"

namespace {

// Half the rotation angle of a unit quaternion, in radians, safe for a w that rounding
// has pushed just outside [-1, 1].
float HalfAngle(float w) {
    if (w <= -1.0f) {
        return nuMath::PI;
    }
    if (w >= 1.0f) {
        return 0.0f;
    }
    return std::acos(w);
}

} // namespace

//===============================================================================
// nuQuat
//===============================================================================

nuQuat& nuQuat::Slerp(const nuQuat& from, const nuQuat& to, float t) {
    if (t <= 0.0f) {
        *this = from;
        return *this;
    }
    if (t >= 1.0f || from == to) {
        *this = to;
        return *this;
    }

    float cosom = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // q and -q are the same rotation: go the shorter way round.
    nuQuat temp = to;
    if (cosom < 0.0f) {
        temp = -to;
        cosom = -cosom;
    }

    float scale0;
    float scale1;
    if ((1.0f - cosom) > 1e-6f) {
        const float sinom = std::sqrt(1.0f - cosom * cosom);
        const float omega = std::atan2(sinom, cosom);
        const float invSinom = 1.0f / sinom;
        scale0 = std::sin((1.0f - t) * omega) * invSinom;
        scale1 = std::sin(t * omega) * invSinom;
    } else {
        // Too close for the sines to be accurate: blend linearly.
        scale0 = 1.0f - t;
        scale1 = t;
    }

    // Both inputs are copied before the first component is written: this may be either.
    const nuQuat start = from;
    x = scale0 * start.x + scale1 * temp.x;
    y = scale0 * start.y + scale1 * temp.y;
    z = scale0 * start.z + scale1 * temp.z;
    w = scale0 * start.w + scale1 * temp.w;
    return *this;
}

nuMat3 nuQuat::ToMat3() const {
    const float x2 = x + x;
    const float y2 = y + y;
    const float z2 = z + z;

    const float xx = x * x2;
    const float xy = x * y2;
    const float xz = x * z2;
    const float yy = y * y2;
    const float yz = y * z2;
    const float zz = z * z2;
    const float wx = w * x2;
    const float wy = w * y2;
    const float wz = w * z2;

    return nuMat3(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
                  1.0f - (xx + yy));
}

nuMat4 nuQuat::ToMat4() const {
    return ToMat3().ToMat4();
}

nuAngles nuQuat::ToAngles() const {
    return ToMat3().ToAngles();
}

nuRotation nuQuat::ToRotation() const {
    nuRotation r;
    const float a = HalfAngle(w);
    if (a == 0.0f) {
        r.vec.Set(0.0f, 0.0f, 1.0f);
        r.angle = 0.0f;
    } else {
        r.vec.Set(x, y, z);
        r.vec.Normalize();
        r.vec.FixDegenerateNormal();
        r.angle = a * (nuMath::RAD2DEG * 2.0f);
    }
    r.origin = vec3_zero;
    r.axisValid = false;
    return r;
}

nuVec3 nuQuat::ToAngularVelocity() const {
    nuVec3 v(x, y, z);
    v.Normalize();
    return v * HalfAngle(w);
}

nuCQuat nuQuat::ToCQuat() const {
    // -0 counts as non-negative.
    if (w < 0.0f) {
        return nuCQuat(-x, -y, -z);
    }
    return nuCQuat(x, y, z);
}

//===============================================================================
// nuCQuat
//===============================================================================

nuQuat nuCQuat::ToQuat() const {
    return nuQuat(x, y, z, std::sqrt(std::fabs(1.0f - (x * x + y * y + z * z))));
}

nuMat3 nuCQuat::ToMat3() const {
    return ToQuat().ToMat3();
}

nuMat4 nuCQuat::ToMat4() const {
    return ToQuat().ToMat4();
}

nuAngles nuCQuat::ToAngles() const {
    return ToQuat().ToAngles();
}

nuRotation nuCQuat::ToRotation() const {
    return ToQuat().ToRotation();
}

const char* nuQuat::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuCQuat::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
