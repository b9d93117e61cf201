#pragma once
// nuQuat, the rotation quaternion (x, y, z, w), and nuCQuat, its compressed form that keeps
// x, y, z and rebuilds w as the non-negative root. Both are consecutive floats and nothing
// else, so arrays of them go to the SIMD kernels as they are. Neither normalises itself:
// every conversion assumes a unit quaternion.

#include "corelib/math/Vector.h"

class nuAngles;
class nuRotation;
class nuMat3;
class nuMat4;
class nuCQuat;

class nuQuat {
public:
    float x, y, z, w;

    nuQuat() = default;
    constexpr nuQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    nuQuat operator-() const { return nuQuat(-x, -y, -z, -w); }
    nuQuat operator+(const nuQuat& a) const { return nuQuat(x + a.x, y + a.y, z + a.z, w + a.w); }
    nuQuat operator*(float a) const { return nuQuat(x * a, y * a, z * a, w * a); }
    friend nuQuat operator*(float a, const nuQuat& q) { return q * a; }

    bool Compare(const nuQuat& a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }
    bool operator==(const nuQuat& a) const { return Compare(a); }
    bool operator!=(const nuQuat& a) const { return !Compare(a); }

    // Spherical interpolation from `from` (t = 0) to `to` (t = 1) along the shorter arc,
    // written into this quaternion, which may be either input. Nearly equal inputs are
    // blended linearly and the result is not renormalised.
    nuQuat& Slerp(const nuQuat& from, const nuQuat& to, float t);

    nuMat3 ToMat3() const;
    nuMat4 ToMat4() const;
    nuAngles ToAngles() const;
    // Axis and full angle in degrees, origin zero; the rotation's matrix is left unbuilt.
    nuRotation ToRotation() const;
    // The unit axis scaled by half the rotation angle, in radians.
    nuVec3 ToAngularVelocity() const;
    nuCQuat ToCQuat() const;

    // x y z w through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 4; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
};

inline constexpr nuQuat quat_identity(0.0f, 0.0f, 0.0f, 1.0f);

class nuCQuat {
public:
    float x, y, z;

    nuCQuat() = default;
    constexpr nuCQuat(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    bool Compare(const nuCQuat& a) const { return x == a.x && y == a.y && z == a.z; }
    bool operator==(const nuCQuat& a) const { return Compare(a); }
    bool operator!=(const nuCQuat& a) const { return !Compare(a); }

    // w = √|1 − (x² + y² + z²)|: the absolute value keeps a slightly long vector part
    // from giving not-a-number.
    nuQuat ToQuat() const;
    nuMat3 ToMat3() const;
    nuMat4 ToMat4() const;
    nuAngles ToAngles() const;
    nuRotation ToRotation() const;

    // x y z through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
};
