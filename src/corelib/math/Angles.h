#pragma once
// nuAngles: the engine's Euler angles in degrees, pitch, yaw and roll in that order, read
// as an array of three floats. Only the record lives here for now; the conversions are
// added beside it.

class nuAngles {
public:
    float pitch, yaw, roll;

    nuAngles() = default;
    constexpr nuAngles(float pitch_, float yaw_, float roll_) : pitch(pitch_), yaw(yaw_), roll(roll_) {}

    void Set(float pitch_, float yaw_, float roll_) {
        pitch = pitch_;
        yaw = yaw_;
        roll = roll_;
    }
    void Zero() { pitch = yaw = roll = 0.0f; }

    float operator[](int index) const { return (&pitch)[index]; }
    float& operator[](int index) { return (&pitch)[index]; }

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &pitch; }
    float* ToFloatPtr() { return &pitch; }
};
