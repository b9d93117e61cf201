#pragma once
// nuAngles: the engine's Euler angles in degrees, pitch, yaw and roll in that order, read
// as an array of three floats. Yaw turns the forward vector about +z from +x towards +y, a
// positive pitch tilts it down towards -z and roll turns about it; all zero looks along
// +x with +y on the left and +z up. The arithmetic is plain per-component arithmetic with
// no wrapping into a range, which is what the curves sampling angles over time expect.

#include <cmath>

#include "corelib/math/Vector.h"

class nuMat3;
class nuMat4;
class nuQuat;
class nuRotation;

class nuAngles {
public:
    float pitch, yaw, roll;

    nuAngles() = default;
    constexpr nuAngles(float pitch_, float yaw_, float roll_) : pitch(pitch_), yaw(yaw_), roll(roll_) {}
    constexpr explicit nuAngles(const nuVec3& v) : pitch(v.x), yaw(v.y), roll(v.z) {}

    void Set(float pitch_, float yaw_, float roll_) {
        pitch = pitch_;
        yaw = yaw_;
        roll = roll_;
    }
    void Zero() { pitch = yaw = roll = 0.0f; }

    float operator[](int index) const { return (&pitch)[index]; }
    float& operator[](int index) { return (&pitch)[index]; }

    nuAngles operator-() const { return nuAngles(-pitch, -yaw, -roll); }
    nuAngles operator+(const nuAngles& a) const {
        return nuAngles(pitch + a.pitch, yaw + a.yaw, roll + a.roll);
    }
    nuAngles operator-(const nuAngles& a) const {
        return nuAngles(pitch - a.pitch, yaw - a.yaw, roll - a.roll);
    }
    nuAngles operator*(float a) const { return nuAngles(pitch * a, yaw * a, roll * a); }
    friend nuAngles operator*(float a, const nuAngles& b) {
        return nuAngles(b.pitch * a, b.yaw * a, b.roll * a);
    }

    nuAngles& operator+=(const nuAngles& a) {
        pitch += a.pitch;
        yaw += a.yaw;
        roll += a.roll;
        return *this;
    }
    nuAngles& operator-=(const nuAngles& a) {
        pitch -= a.pitch;
        yaw -= a.yaw;
        roll -= a.roll;
        return *this;
    }
    nuAngles& operator*=(float a) {
        pitch *= a;
        yaw *= a;
        roll *= a;
        return *this;
    }

    bool Compare(const nuAngles& a) const { return pitch == a.pitch && yaw == a.yaw && roll == a.roll; }
    bool Compare(const nuAngles& a, float epsilon) const {
        return std::fabs(pitch - a.pitch) <= epsilon && std::fabs(yaw - a.yaw) <= epsilon &&
               std::fabs(roll - a.roll) <= epsilon;
    }
    bool operator==(const nuAngles& a) const { return Compare(a); }
    bool operator!=(const nuAngles& a) const { return !Compare(a); }

    // Each component into [0, 360), or into (-180, 180] with 180 itself kept. Values
    // already in range, -0 and NaN are left exactly as they are.
    nuAngles& Normalize360();
    nuAngles& Normalize180();

    // The unit forward vector; roll does not enter it.
    nuVec3 ToForward() const;
    // Writes each vector whose pointer is not null; right is the negated left row.
    void ToVectors(nuVec3* forward, nuVec3* right = nullptr, nuVec3* up = nullptr) const;
    // Rows forward, left, up.
    nuMat3 ToMat3() const;
    // The transpose of ToMat3 in the upper-left block, as nuMat3::ToMat4 builds it.
    nuMat4 ToMat4() const;
    nuQuat ToQuat() const;
    // Axis and angle in degrees about the origin. Turns about a single axis keep their
    // angle as given (400 degrees of roll stay 400), the others go through the quaternion.
    nuRotation ToRotation() const;
    // The rotation axis scaled by the angle in radians.
    nuVec3 ToAngularVelocity() const;

    // The three components through nuStr::FloatArrayToString (rotating static buffers).
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &pitch; }
    float* ToFloatPtr() { return &pitch; }
};

inline constexpr nuAngles ang_zero(0.0f, 0.0f, 0.0f);
