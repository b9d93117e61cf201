// The members of the fixed-size vectors that are more than one line.

#include "corelib/math/Vector.h"

#include <cmath>

#include "corelib/Str.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"

bool nuVec3::FixDegenerateNormal() {
    if (x == 0.0f && y == 0.0f) {
        const float snapped = z > 0.0f ? 1.0f : -1.0f;
        if (z == snapped) {
            return false;
        }
        z = snapped;
        return true;
    }
    if (x == 0.0f && z == 0.0f) {
        const float snapped = y > 0.0f ? 1.0f : -1.0f;
        if (y == snapped) {
            return false;
        }
        y = snapped;
        return true;
    }
    if (y == 0.0f && z == 0.0f) {
        const float snapped = x > 0.0f ? 1.0f : -1.0f;
        if (x == snapped) {
            return false;
        }
        x = snapped;
        return true;
    }
    if (std::fabs(x) == 1.0f) {
        y = z = 0.0f;
        return true;
    }
    if (std::fabs(y) == 1.0f) {
        x = z = 0.0f;
        return true;
    }
    if (std::fabs(z) == 1.0f) {
        x = y = 0.0f;
        return true;
    }
    return false;
}

nuMat3 nuVec3::ToMat3() const {
    nuMat3 m;
    m[0] = *this;
    const float d = y * y + x * x;
    if (d == 0.0f) {
        m[1].Set(1.0f, 0.0f, 0.0f);
    } else {
        const float r = 1.0f / std::sqrt(d);
        m[1].Set(-y * r, x * r, 0.0f);
    }
    // row 0 × row 1, with row 1's zero z written out.
    m[2].Set(0.0f * y - m[1].y * z, m[1].x * z - x * 0.0f, x * m[1].y - m[1].x * y);
    return m;
}

//
// Angles. The zero tests are exact; a NaN component counts as non-zero.
//

namespace {

// The pitch in [0, full turn) and the yaw in [0, full turn) of a direction, in the unit
// that `scale` converts radians to; `up` and `down` are the pitches of the vertical.
void DirectionAngles(const nuVec3& v, float scale, float fullTurn, float up, float down, float& pitch,
                     float& yaw) {
    if (v.x == 0.0f && v.y == 0.0f) {
        yaw = 0.0f;
        pitch = v.z > 0.0f ? up : down;
        return;
    }
    yaw = std::atan2(v.y, v.x) * scale;
    if (yaw < 0.0f) {
        yaw += fullTurn;
    }
    const float forward = std::sqrt(v.y * v.y + v.x * v.x);
    pitch = std::atan2(v.z, forward) * scale;
    if (pitch < 0.0f) {
        pitch += fullTurn;
    }
}

} // namespace

nuAngles nuVec3::ToAngles() const {
    float pitch, yaw;
    DirectionAngles(*this, nuMath::RAD2DEG, 360.0f, 90.0f, 270.0f, pitch, yaw);
    return nuAngles(-pitch, yaw, 0.0f);
}

nuAngles nuVec3::ToRadianAngles() const {
    float pitch, yaw;
    DirectionAngles(*this, 1.0f, nuMath::TWO_PI, nuMath::HALF_PI, 4.712389f, pitch, yaw);
    return nuAngles(-pitch, yaw, 0.0f);
}

float nuVec3::ToPitch() const {
    float pitch, yaw;
    DirectionAngles(*this, nuMath::RAD2DEG, 360.0f, 90.0f, 270.0f, pitch, yaw);
    return pitch;
}

float nuVec3::ToYaw() const {
    if (y == 0.0f && x == 0.0f) {
        return 0.0f;
    }
    float yaw = std::atan2(y, x) * nuMath::RAD2DEG;
    if (yaw < 0.0f) {
        yaw += 360.0f;
    }
    return yaw;
}

//
// Interpolation
//

void nuVec3::Lerp(const nuVec3& a, const nuVec3& b, float l) {
    if (l <= 0.0f) {
        *this = a;
    } else if (l >= 1.0f) {
        *this = b;
    } else {
        x = (b.x - a.x) * l + a.x;
        y = (b.y - a.y) * l + a.y;
        z = (b.z - a.z) * l + a.z;
    }
}

void nuVec3::Slerp(const nuVec3& a, const nuVec3& b, float l) {
    if (l <= 0.0f) {
        *this = a;
        return;
    }
    if (l >= 1.0f) {
        *this = b;
        return;
    }
    const float cosom = (a.y * b.y + a.x * b.x) + a.z * b.z;
    float scale1, scale2;
    if (static_cast<double>(1.0f - cosom) > 1e-6) {
        const float omega = std::acos(cosom);
        const float sinom = std::sin(omega);
        scale1 = std::sin((1.0f - l) * omega) / sinom;
        scale2 = std::sin(l * omega) / sinom;
    } else {
        // Nearly parallel: the sines vanish, so blend linearly.
        scale1 = 1.0f - l;
        scale2 = l;
    }
    *this = a * scale1 + b * scale2;
}

void nuVec3::ProjectOntoSphere(float radius) {
    const float rsqr = radius * radius;
    const float len = Length();
    if (len < rsqr * 0.5f) {
        z = std::sqrt(rsqr - len);
    } else {
        z = rsqr / (2.0f * std::sqrt(len));
    }
}

//
// Text forms
//

const char* nuVec2::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuVec3::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuVec4::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), 4, precision);
}
