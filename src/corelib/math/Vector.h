#pragma once
// Fixed-size vectors: plain single-precision values passed between all subsystems.
// Each is nothing but its consecutive floats, so arrays of them can be handed to the
// SIMD kernels and to the GPU as they are. The default constructors leave the
// components uninitialized, as the hot paths that fill them expect.

#include <cmath>

class nuAngles;

class nuMat3;

//===============================================================================
// nuVec2
//===============================================================================

class nuVec2 {
public:
    float x, y;

    nuVec2() = default;
    constexpr nuVec2(float x_, float y_) : x(x_), y(y_) {}

    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    void Zero() { x = y = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    nuVec2 operator-() const { return nuVec2(-x, -y); }
    nuVec2 operator+(const nuVec2& a) const { return nuVec2(x + a.x, y + a.y); }
    nuVec2 operator-(const nuVec2& a) const { return nuVec2(x - a.x, y - a.y); }
    nuVec2 operator*(float a) const { return nuVec2(x * a, y * a); }
    nuVec2 operator/(float a) const { return nuVec2(x / a, y / a); }
    float operator*(const nuVec2& a) const { return x * a.x + y * a.y; }
    friend nuVec2 operator*(float a, const nuVec2& b) { return nuVec2(b.x * a, b.y * a); }

    nuVec2& operator+=(const nuVec2& a) {
        x += a.x;
        y += a.y;
        return *this;
    }
    nuVec2& operator-=(const nuVec2& a) {
        x -= a.x;
        y -= a.y;
        return *this;
    }
    nuVec2& operator*=(float a) {
        x *= a;
        y *= a;
        return *this;
    }

    bool Compare(const nuVec2& a) const { return x == a.x && y == a.y; }
    bool Compare(const nuVec2& a, float epsilon) const {
        return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon;
    }
    bool operator==(const nuVec2& a) const { return Compare(a); }
    bool operator!=(const nuVec2& a) const { return !Compare(a); }

    float LengthSqr() const { return x * x + y * y; }
    float Length() const { return std::sqrt(x * x + y * y); }
    // Scales to unit length and returns the old length; a zero vector stays zero.
    float Normalize() {
        const float sqrLength = x * x + y * y;
        if (sqrLength == 0.0f) {
            return 0.0f;
        }
        const float length = std::sqrt(sqrLength);
        const float invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    int GetDimension() const { return 2; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    // The components with `precision` decimals, separated by spaces; see
    // nuStr::FloatArrayToString for the buffer's lifetime.
    const char* ToString(int precision = 2) const;
};

//===============================================================================
// nuVec3
//===============================================================================

class nuVec3 {
public:
    float x, y, z;

    nuVec3() = default;
    constexpr nuVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    void Zero() { x = y = z = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    nuVec3 operator-() const { return nuVec3(-x, -y, -z); }
    nuVec3 operator+(const nuVec3& a) const { return nuVec3(x + a.x, y + a.y, z + a.z); }
    nuVec3 operator-(const nuVec3& a) const { return nuVec3(x - a.x, y - a.y, z - a.z); }
    nuVec3 operator*(float a) const { return nuVec3(x * a, y * a, z * a); }
    nuVec3 operator/(float a) const { return nuVec3(x / a, y / a, z / a); }
    // The dot product.
    float operator*(const nuVec3& a) const { return x * a.x + y * a.y + z * a.z; }
    friend nuVec3 operator*(float a, const nuVec3& b) { return nuVec3(b.x * a, b.y * a, b.z * a); }

    nuVec3& operator+=(const nuVec3& a) {
        x += a.x;
        y += a.y;
        z += a.z;
        return *this;
    }
    nuVec3& operator-=(const nuVec3& a) {
        x -= a.x;
        y -= a.y;
        z -= a.z;
        return *this;
    }
    nuVec3& operator*=(float a) {
        x *= a;
        y *= a;
        z *= a;
        return *this;
    }
    nuVec3& operator/=(float a) {
        x /= a;
        y /= a;
        z /= a;
        return *this;
    }

    bool Compare(const nuVec3& a) const { return x == a.x && y == a.y && z == a.z; }
    bool Compare(const nuVec3& a, float epsilon) const {
        return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon &&
               std::fabs(z - a.z) <= epsilon;
    }
    bool operator==(const nuVec3& a) const { return Compare(a); }
    bool operator!=(const nuVec3& a) const { return !Compare(a); }

    // a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x).
    nuVec3 Cross(const nuVec3& a) const {
        return nuVec3(y * a.z - z * a.y, z * a.x - x * a.z, x * a.y - y * a.x);
    }
    nuVec3& Cross(const nuVec3& a, const nuVec3& b) {
        *this = a.Cross(b);
        return *this;
    }

    float LengthSqr() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Multiplies by 1 / length and returns the old length; a vector of exactly zero
    // length stays zero.
    float Normalize() {
        const float sqrLength = x * x + y * y + z * z;
        if (sqrLength == 0.0f) {
            return 0.0f;
        }
        const float length = std::sqrt(sqrLength);
        const float invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        z *= invLength;
        return length;
    }

    // Snaps a normal onto an axis on exact values: when two components are 0 the third
    // becomes +1 if it is above 0, else -1 (so a zero vector becomes (0, 0, -1));
    // otherwise, when one component is exactly +-1 (tested x, y, z) the other two
    // become 0. Returns whether anything changed.
    bool FixDegenerateNormal();

    // An axis matrix with this direction as its first row: row 1 is horizontal and
    // perpendicular to it ((1, 0, 0) for a vertical direction), row 2 = row 0 × row 1.
    nuMat3 ToMat3() const;

    // With this vector as the normal: 0.5 · normal · ((p1 − p0) × (p2 − p0)), the area of
    // the triangle for a unit normal, negative when its corners run clockwise about it.
    float SignedTriangleArea(const nuVec3& p0, const nuVec3& p1, const nuVec3& p2) const {
        return 0.5f * (*this * (p1 - p0).Cross(p2 - p0));
    }
    // Direction to angles in degrees (pitch, yaw, roll 0), each in [0, 360) before the
    // pitch is negated; straight up or down (x and y exactly 0) gives pitch 90 or 270.
    nuAngles ToAngles() const;
    // The same in radians, in an angles record.
    nuAngles ToRadianAngles() const;
    // The pitch of ToAngles, not negated; the yaw of ToAngles.
    float ToPitch() const;
    float ToYaw() const;

    // Sets this to a + (b − a)·l; l <= 0 gives exactly a, l >= 1 exactly b.
    void Lerp(const nuVec3& a, const nuVec3& b, float l);
    // Spherical interpolation between unit vectors (nothing is normalized); falls back to
    // the linear weights when they are nearly parallel.
    void Slerp(const nuVec3& a, const nuVec3& b, float l);
    // Sets z so that (x, y) lies on a sphere of `radius` near the centre and on a
    // hyperbolic sheet farther out (the trackball mapping).
    void ProjectOntoSphere(float radius);

    const char* ToString(int precision = 2) const;

    const nuVec2& ToVec2() const { return *reinterpret_cast<const nuVec2*>(this); }
    nuVec2& ToVec2() { return *reinterpret_cast<nuVec2*>(this); }

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
};

//===============================================================================
// nuPolar3: spherical coordinates, radians
//===============================================================================

class nuPolar3 {
public:
    float radius;
    float theta; // azimuth about +z, from +x towards +y
    float phi;   // inclination from the +z axis

    nuPolar3() = default;
    constexpr nuPolar3(float radius_, float theta_, float phi_) : radius(radius_), theta(theta_), phi(phi_) {}

    void Set(float radius_, float theta_, float phi_) {
        radius = radius_;
        theta = theta_;
        phi = phi_;
    }

    nuVec3 ToVec3() const {
        const float sinPhi = std::sin(phi);
        return nuVec3(radius * std::cos(theta) * sinPhi, radius * std::sin(theta) * sinPhi,
                      radius * std::cos(phi));
    }
};

//===============================================================================
// nuVec4
//===============================================================================

class nuVec4 {
public:
    float x, y, z, w;

    nuVec4() = default;
    constexpr nuVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    void Zero() { x = y = z = w = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    nuVec4 operator-() const { return nuVec4(-x, -y, -z, -w); }
    nuVec4 operator+(const nuVec4& a) const { return nuVec4(x + a.x, y + a.y, z + a.z, w + a.w); }
    nuVec4 operator-(const nuVec4& a) const { return nuVec4(x - a.x, y - a.y, z - a.z, w - a.w); }
    nuVec4 operator*(float a) const { return nuVec4(x * a, y * a, z * a, w * a); }
    // A product with the reciprocal, one division for four components.
    nuVec4 operator/(float a) const { return *this * (1.0f / a); }
    float operator*(const nuVec4& a) const { return x * a.x + y * a.y + z * a.z + w * a.w; }
    friend nuVec4 operator*(float a, const nuVec4& b) { return b * a; }

    nuVec4& operator+=(const nuVec4& a) {
        x += a.x;
        y += a.y;
        z += a.z;
        w += a.w;
        return *this;
    }
    nuVec4& operator-=(const nuVec4& a) {
        x -= a.x;
        y -= a.y;
        z -= a.z;
        w -= a.w;
        return *this;
    }
    nuVec4& operator*=(float a) {
        x *= a;
        y *= a;
        z *= a;
        w *= a;
        return *this;
    }

    bool Compare(const nuVec4& a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }
    bool Compare(const nuVec4& a, float epsilon) const {
        return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon &&
               std::fabs(z - a.z) <= epsilon && std::fabs(w - a.w) <= epsilon;
    }
    bool operator==(const nuVec4& a) const { return Compare(a); }
    bool operator!=(const nuVec4& a) const { return !Compare(a); }

    float LengthSqr() const { return x * x + y * y + z * z + w * w; }
    float Length() const { return std::sqrt(LengthSqr()); }
    // Scales to unit length and returns the old length; a zero vector stays zero.
    float Normalize() {
        const float sqrLength = LengthSqr();
        if (sqrLength == 0.0f) {
            return 0.0f;
        }
        const float length = std::sqrt(sqrLength);
        *this *= 1.0f / length;
        return length;
    }

    const nuVec2& ToVec2() const { return *reinterpret_cast<const nuVec2*>(this); }
    nuVec2& ToVec2() { return *reinterpret_cast<nuVec2*>(this); }
    const nuVec3& ToVec3() const { return *reinterpret_cast<const nuVec3*>(this); }
    nuVec3& ToVec3() { return *reinterpret_cast<nuVec3*>(this); }

    int GetDimension() const { return 4; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;
};

//===============================================================================
// nuVec5: a position followed by texture coordinates s, t.
//===============================================================================

class nuVec5 {
public:
    float x, y, z, s, t;

    nuVec5() = default;
    constexpr nuVec5(float x_, float y_, float z_, float s_, float t_) : x(x_), y(y_), z(z_), s(s_), t(t_) {}
    constexpr nuVec5(const nuVec3& xyz, const nuVec2& st) : x(xyz.x), y(xyz.y), z(xyz.z), s(st.x), t(st.y) {}

    void Zero() { x = y = z = s = t = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    nuVec5 operator+(const nuVec5& a) const { return nuVec5(x + a.x, y + a.y, z + a.z, s + a.s, t + a.t); }
    nuVec5 operator-(const nuVec5& a) const { return nuVec5(x - a.x, y - a.y, z - a.z, s - a.s, t - a.t); }
    nuVec5 operator*(float a) const { return nuVec5(x * a, y * a, z * a, s * a, t * a); }

    bool Compare(const nuVec5& a) const { return x == a.x && y == a.y && z == a.z && s == a.s && t == a.t; }
    bool operator==(const nuVec5& a) const { return Compare(a); }
    bool operator!=(const nuVec5& a) const { return !Compare(a); }

    // The position part.
    const nuVec3& ToVec3() const { return *reinterpret_cast<const nuVec3*>(this); }
    nuVec3& ToVec3() { return *reinterpret_cast<nuVec3*>(this); }

    int GetDimension() const { return 5; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
};

//===============================================================================
// nuVec6: six floats, the rows of the 6x6 matrices and spatial vectors.
//===============================================================================

class nuVec6 {
public:
    float p[6];

    nuVec6() = default;
    constexpr nuVec6(float a0, float a1, float a2, float a3, float a4, float a5)
        : p{a0, a1, a2, a3, a4, a5} {}
    explicit nuVec6(const float* a) {
        for (int i = 0; i < 6; i++) {
            p[i] = a[i];
        }
    }

    void Zero() {
        for (float& v : p) {
            v = 0.0f;
        }
    }

    float operator[](int index) const { return p[index]; }
    float& operator[](int index) { return p[index]; }

    nuVec6 operator-() const { return nuVec6(-p[0], -p[1], -p[2], -p[3], -p[4], -p[5]); }
    nuVec6 operator+(const nuVec6& a) const {
        return nuVec6(p[0] + a.p[0], p[1] + a.p[1], p[2] + a.p[2], p[3] + a.p[3], p[4] + a.p[4],
                      p[5] + a.p[5]);
    }
    nuVec6 operator-(const nuVec6& a) const {
        return nuVec6(p[0] - a.p[0], p[1] - a.p[1], p[2] - a.p[2], p[3] - a.p[3], p[4] - a.p[4],
                      p[5] - a.p[5]);
    }
    nuVec6 operator*(float a) const {
        return nuVec6(p[0] * a, p[1] * a, p[2] * a, p[3] * a, p[4] * a, p[5] * a);
    }
    float operator*(const nuVec6& a) const {
        return p[0] * a.p[0] + p[1] * a.p[1] + p[2] * a.p[2] + p[3] * a.p[3] + p[4] * a.p[4] + p[5] * a.p[5];
    }

    bool Compare(const nuVec6& a) const {
        for (int i = 0; i < 6; i++) {
            if (p[i] != a.p[i]) {
                return false;
            }
        }
        return true;
    }
    bool Compare(const nuVec6& a, float epsilon) const {
        for (int i = 0; i < 6; i++) {
            if (std::fabs(p[i] - a.p[i]) > epsilon) {
                return false;
            }
        }
        return true;
    }
    bool operator==(const nuVec6& a) const { return Compare(a); }
    bool operator!=(const nuVec6& a) const { return !Compare(a); }

    float LengthSqr() const { return *this * *this; }
    float Length() const { return std::sqrt(LengthSqr()); }

    // The two halves of a spatial vector.
    const nuVec3& SubVec3(int index) const { return *reinterpret_cast<const nuVec3*>(p + index * 3); }
    nuVec3& SubVec3(int index) { return *reinterpret_cast<nuVec3*>(p + index * 3); }

    int GetDimension() const { return 6; }
    const float* ToFloatPtr() const { return p; }
    float* ToFloatPtr() { return p; }
};

// The shared zero vector: the origin of rotations and the offset of boxes made from bounds.
inline constexpr nuVec3 vec3_zero(0.0f, 0.0f, 0.0f);
inline constexpr nuVec3 vec3_origin(0.0f, 0.0f, 0.0f);
