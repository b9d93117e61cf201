#pragma once
// Fixed-size vectors: plain single-precision values passed between all subsystems.

class nuVec3 {
public:
    float x, y, z;

    nuVec3() = default;
    constexpr nuVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }
};

class nuVec4 {
public:
    float x, y, z, w;

    nuVec4() = default;
    constexpr nuVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }
};
