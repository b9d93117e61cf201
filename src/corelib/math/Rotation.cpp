// Axis-angle rotations: the cached matrix, the conversions and the angle ranges.

#include "corelib/math/Rotation.h"

#include <cmath>

#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Quat.h"

namespace {

// Half a degree in radians, formed in float before it multiplies the angle.
constexpr float HALF_DEG2RAD = nuMath::DEG2RAD * 0.5f;

} // namespace

nuRotation& nuRotation::Normalize180() {
    angle -= std::floor(angle / 360.0f) * 360.0f;
    if (angle > 180.0f) {
        angle -= 360.0f;
    }
    return *this;
}

nuRotation& nuRotation::Normalize360() {
    angle -= std::floor(angle / 360.0f) * 360.0f;
    // The guards only catch what the floor step's rounding pushes past the ends. A tiny
    // negative angle that rounds up to exactly 360 stays 360: stored rotations and their
    // callers have always seen that value.
    if (angle > 360.0f) {
        angle -= 360.0f;
    } else if (angle < 0.0f) {
        angle += 360.0f;
    }
    return *this;
}

const nuMat3& nuRotation::ToMat3() const {
    if (axisValid) {
        return axis;
    }
    const float h = angle * HALF_DEG2RAD;
    const float s = std::sin(h);
    const float c = std::cos(h);
    // The matrix of the quaternion (vec · sin h, cos h).
    axis = nuQuat(vec.x * s, vec.y * s, vec.z * s, c).ToMat3();
    axisValid = true;
    return axis;
}

nuMat4 nuRotation::ToMat4() const {
    return ToMat3().ToMat4();
}

nuQuat nuRotation::ToQuat() const {
    const float h = angle * HALF_DEG2RAD;
    const float s = std::sin(h);
    const float c = std::cos(h);
    return nuQuat(vec.x * s, vec.y * s, vec.z * s, c);
}

nuAngles nuRotation::ToAngles() const {
    return ToMat3().ToAngles();
}

nuVec3 nuRotation::ToAngularVelocity() const {
    return vec * (angle * nuMath::DEG2RAD);
}

nuVec3 nuRotation::RotatePoint(const nuVec3& point) const {
    return (point - origin) * ToMat3() + origin;
}
