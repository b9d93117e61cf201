#pragma once
// nuRadianAngles: pitch, yaw and roll in radians, for the code that computes in radians
// (particle rotations). A positive pitch tilts the forward vector towards −z, yaw turns
// it about z, and roll turns the other two axes about the forward vector.

#include "corelib/math/Vector.h"

class nuMat3;

class nuRadianAngles {
public:
    float pitch, yaw, roll;

    nuRadianAngles() = default;
    constexpr nuRadianAngles(float pitch_, float yaw_, float roll_) : pitch(pitch_), yaw(yaw_), roll(roll_) {}

    void Set(float pitch_, float yaw_, float roll_) {
        pitch = pitch_;
        yaw = yaw_;
        roll = roll_;
    }
    void Zero() { pitch = yaw = roll = 0.0f; }

    float operator[](int index) const { return (&pitch)[index]; }
    float& operator[](int index) { return (&pitch)[index]; }

    // Each component into [0, 2π] or [−π, π].
    nuRadianAngles& Normalize360();
    nuRadianAngles& Normalize180();

    nuVec3 ToForward() const;
    // Rows forward, left, up.
    nuMat3 ToMat3() const;
    // Writes the vectors whose pointers are not null; right is the negated left row.
    void ToVectors(nuVec3* forward, nuVec3* right = nullptr, nuVec3* up = nullptr) const;

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &pitch; }
    float* ToFloatPtr() { return &pitch; }
};
