#pragma once
// Fixed-size square matrices nuMat2 to nuMat6: rows of the vector of the same size and
// nothing else, row-major, so m[i][j] is row i, column j. Points are row vectors:
// (v · M)[j] = Σ_i v[i]·m[i][j], and an axis matrix holds its axes as rows.
//
// The in-place inverses come in two forms: the adjugate over the determinant (cofactors
// in single precision, the reciprocal of the determinant in double), and a faster block
// form in single precision that fails when its top-left pivot block is singular even
// if the whole matrix is not. A determinant counts as singular when its magnitude is
// below 1e-14; both forms leave the matrix untouched when they fail.

#include <cmath>

#include "corelib/math/Vector.h"

class nuAngles;
class nuQuat;
class nuCQuat;
class nuRotation;
class nuMat4;

// Below this magnitude a determinant counts as singular.
inline constexpr double MATRIX_INVERSE_EPSILON = 1e-14;

//===============================================================================
// nuMat2
//===============================================================================

class nuMat2 {
public:
    nuMat2() = default;
    constexpr nuMat2(const nuVec2& x, const nuVec2& y) : mat{x, y} {}
    constexpr nuMat2(float xx, float xy, float yx, float yy) : mat{nuVec2(xx, xy), nuVec2(yx, yy)} {}

    const nuVec2& operator[](int index) const { return mat[index]; }
    nuVec2& operator[](int index) { return mat[index]; }

    nuMat2 operator*(const nuMat2& a) const {
        return nuMat2(mat[0].x * a[0].x + mat[0].y * a[1].x, mat[0].x * a[0].y + mat[0].y * a[1].y,
                      mat[1].x * a[0].x + mat[1].y * a[1].x, mat[1].x * a[0].y + mat[1].y * a[1].y);
    }
    // The column-vector product M·v, equal to v · Mᵀ.
    nuVec2 operator*(const nuVec2& v) const { return nuVec2(mat[0] * v, mat[1] * v); }
    // The row-vector product v · M.
    friend nuVec2 operator*(const nuVec2& v, const nuMat2& m) {
        return nuVec2(v.x * m[0].x + v.y * m[1].x, v.x * m[0].y + v.y * m[1].y);
    }

    bool Compare(const nuMat2& a) const { return mat[0].Compare(a[0]) && mat[1].Compare(a[1]); }
    bool Compare(const nuMat2& a, float epsilon) const {
        return mat[0].Compare(a[0], epsilon) && mat[1].Compare(a[1], epsilon);
    }
    bool operator==(const nuMat2& a) const { return Compare(a); }
    bool operator!=(const nuMat2& a) const { return !Compare(a); }

    void Zero() {
        mat[0].Zero();
        mat[1].Zero();
    }
    void Identity() { *this = nuMat2(1.0f, 0.0f, 0.0f, 1.0f); }
    nuMat2 Transpose() const { return nuMat2(mat[0].x, mat[1].x, mat[0].y, mat[1].y); }

    float Determinant() const { return mat[0].x * mat[1].y - mat[0].y * mat[1].x; }
    bool InvertInPlace();
    bool InvertInPlaceFast() { return InvertInPlace(); }
    bool InverseSelf() { return InvertInPlace(); }
    // A copy inverted; the unchanged copy when the matrix is singular.
    nuMat2 Inverse() const {
        nuMat2 inverse = *this;
        inverse.InvertInPlace();
        return inverse;
    }

    // The elements row after row, through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 4; }
    int ElementCount() const { return 4; }
    const float* ToFloatPtr() const { return mat[0].ToFloatPtr(); }
    float* ToFloatPtr() { return mat[0].ToFloatPtr(); }

private:
    nuVec2 mat[2];
};

//===============================================================================
// nuMat3
//===============================================================================

class nuMat3 {
public:
    nuMat3() = default;
    constexpr nuMat3(const nuVec3& x, const nuVec3& y, const nuVec3& z) : mat{x, y, z} {}
    constexpr nuMat3(float xx, float xy, float xz, float yx, float yy, float yz, float zx, float zy, float zz)
        : mat{nuVec3(xx, xy, xz), nuVec3(yx, yy, yz), nuVec3(zx, zy, zz)} {}
    explicit nuMat3(const float src[3][3]) {
        for (int i = 0; i < 3; i++) {
            mat[i].Set(src[i][0], src[i][1], src[i][2]);
        }
    }

    const nuVec3& operator[](int index) const { return mat[index]; }
    nuVec3& operator[](int index) { return mat[index]; }

    nuMat3 operator-() const { return nuMat3(-mat[0], -mat[1], -mat[2]); }
    nuMat3 operator+(const nuMat3& a) const { return nuMat3(mat[0] + a[0], mat[1] + a[1], mat[2] + a[2]); }
    nuMat3 operator-(const nuMat3& a) const { return nuMat3(mat[0] - a[0], mat[1] - a[1], mat[2] - a[2]); }
    nuMat3 operator*(float a) const { return nuMat3(mat[0] * a, mat[1] * a, mat[2] * a); }
    // Row i of the product is Σ_k this(i, k) · row k of a.
    nuMat3 operator*(const nuMat3& a) const { return nuMat3(mat[0] * a, mat[1] * a, mat[2] * a); }
    // The column-vector product M·v, equal to v · Mᵀ: the dot products of v with the rows.
    nuVec3 operator*(const nuVec3& v) const { return nuVec3(mat[0] * v, mat[1] * v, mat[2] * v); }
    // The row-vector product v · M, the way points are turned by an axis matrix.
    friend nuVec3 operator*(const nuVec3& v, const nuMat3& m) {
        return nuVec3(v.x * m[0].x + v.y * m[1].x + v.z * m[2].x, v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
                      v.x * m[0].z + v.y * m[1].z + v.z * m[2].z);
    }
    friend nuVec3& operator*=(nuVec3& v, const nuMat3& m) {
        v = v * m;
        return v;
    }

    nuMat3& operator+=(const nuMat3& a) {
        mat[0] += a[0];
        mat[1] += a[1];
        mat[2] += a[2];
        return *this;
    }
    nuMat3& operator-=(const nuMat3& a) {
        mat[0] -= a[0];
        mat[1] -= a[1];
        mat[2] -= a[2];
        return *this;
    }
    nuMat3& operator*=(float a) {
        mat[0] *= a;
        mat[1] *= a;
        mat[2] *= a;
        return *this;
    }
    nuMat3& operator*=(const nuMat3& a) {
        *this = *this * a;
        return *this;
    }

    bool Compare(const nuMat3& a) const {
        return mat[0].Compare(a[0]) && mat[1].Compare(a[1]) && mat[2].Compare(a[2]);
    }
    bool Compare(const nuMat3& a, float epsilon) const {
        return mat[0].Compare(a[0], epsilon) && mat[1].Compare(a[1], epsilon) &&
               mat[2].Compare(a[2], epsilon);
    }
    bool operator==(const nuMat3& a) const { return Compare(a); }
    bool operator!=(const nuMat3& a) const { return !Compare(a); }

    void Zero() {
        mat[0].Zero();
        mat[1].Zero();
        mat[2].Zero();
    }
    void Identity();

    nuMat3 Transpose() const {
        return nuMat3(mat[0].x, mat[1].x, mat[2].x, mat[0].y, mat[1].y, mat[2].y, mat[0].z, mat[1].z,
                      mat[2].z);
    }
    // Swaps the three off-diagonal pairs.
    nuMat3& TransposeSelf();

    float Determinant() const;
    bool InvertInPlace();
    bool InvertInPlaceFast() { return InvertInPlace(); }
    bool InverseSelf() { return InvertInPlace(); }
    // A copy inverted; the unchanged copy when the matrix is singular.
    nuMat3 Inverse() const;

    // Inertia tensors: expressed in the frame `rotation` (Rᵀ · I · R), and moved from
    // the centre of mass to a reference point shifted by `translation`.
    nuMat3 InertiaRotate(const nuMat3& rotation) const;
    nuMat3& InertiaRotateSelf(const nuMat3& rotation);
    nuMat3 InertiaTranslate(float mass, const nuVec3& centerOfMass, const nuVec3& translation) const;
    nuMat3& InertiaTranslateSelf(float mass, const nuVec3& centerOfMass, const nuVec3& translation);

    // In-place rotations by an angle in degrees, in the right-handed sense for the row
    // vectors. Axis 0, 1, 2 is X, Y, Z; any other number leaves the matrix alone.
    void RotateAboutPrincipalAxis(int axis, float angle);    // M = M · R
    void PreRotateAboutPrincipalAxis(int axis, float angle); // M = R · M
    void RotateAboutAxis(const nuVec3& axis, float angle);   // M = M · G, axis of unit length

    // Conversions of a proper rotation matrix; none tests that it is one.
    nuAngles ToAngles() const;
    nuQuat ToQuat() const;
    nuCQuat ToCQuat() const;
    nuRotation ToRotation() const;
    // The rotation axis scaled by the rotation angle in radians.
    nuVec3 ToAngularVelocity() const;
    // The 4x4 matrix whose upper-left block is the transpose of this one, with
    // (0, 0, 0, 1) as the fourth row and column.
    nuMat4 ToMat4() const;

    // The elements row after row, through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 9; }
    int ElementCount() const { return 9; }
    const float* ToFloatPtr() const { return mat[0].ToFloatPtr(); }
    float* ToFloatPtr() { return mat[0].ToFloatPtr(); }

private:
    nuVec3 mat[3];
};

inline constexpr nuMat3 mat3_zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr nuMat3 mat3_identity(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

inline void nuMat3::Identity() {
    *this = mat3_identity;
}

//===============================================================================
// nuMat4
//===============================================================================

class nuMat4 {
public:
    nuMat4() = default;
    constexpr nuMat4(const nuVec4& x, const nuVec4& y, const nuVec4& z, const nuVec4& w) : mat{x, y, z, w} {}
    // Sixteen floats, row after row.
    constexpr nuMat4(float xx, float xy, float xz, float xw, float yx, float yy, float yz, float yw, float zx,
                     float zy, float zz, float zw, float wx, float wy, float wz, float ww)
        : mat{nuVec4(xx, xy, xz, xw), nuVec4(yx, yy, yz, yw), nuVec4(zx, zy, zz, zw),
              nuVec4(wx, wy, wz, ww)} {}
    explicit nuMat4(const float src[4][4]) {
        for (int i = 0; i < 4; i++) {
            mat[i].Set(src[i][0], src[i][1], src[i][2], src[i][3]);
        }
    }

    const nuVec4& operator[](int index) const { return mat[index]; }
    nuVec4& operator[](int index) { return mat[index]; }

    nuMat4 operator+(const nuMat4& a) const {
        return nuMat4(mat[0] + a[0], mat[1] + a[1], mat[2] + a[2], mat[3] + a[3]);
    }
    nuMat4 operator-(const nuMat4& a) const {
        return nuMat4(mat[0] - a[0], mat[1] - a[1], mat[2] - a[2], mat[3] - a[3]);
    }
    nuMat4 operator*(float a) const { return nuMat4(mat[0] * a, mat[1] * a, mat[2] * a, mat[3] * a); }
    nuMat4 operator*(const nuMat4& a) const;
    // The column-vector product M·v: the dot products of v with the rows.
    nuVec4 operator*(const nuVec4& v) const { return nuVec4(mat[0] * v, mat[1] * v, mat[2] * v, mat[3] * v); }
    nuMat4& operator*=(const nuMat4& a) {
        *this = *this * a;
        return *this;
    }

    bool Compare(const nuMat4& a) const;
    bool Compare(const nuMat4& a, float epsilon) const;
    bool operator==(const nuMat4& a) const { return Compare(a); }
    bool operator!=(const nuMat4& a) const { return !Compare(a); }

    void Zero() {
        for (nuVec4& row : mat) {
            row.Zero();
        }
    }
    void Identity();

    nuMat4 Transpose() const;
    nuMat4& TransposeSelf();

    float Determinant() const;
    bool InvertInPlace();
    bool InvertInPlaceFast();
    bool InverseSelf() { return InvertInPlace(); }
    nuMat4 Inverse() const {
        nuMat4 inverse = *this;
        inverse.InvertInPlace();
        return inverse;
    }

    // The elements row after row, through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 16; }
    int ElementCount() const { return 16; }
    const float* ToFloatPtr() const { return mat[0].ToFloatPtr(); }
    float* ToFloatPtr() { return mat[0].ToFloatPtr(); }

private:
    nuVec4 mat[4];
};

inline constexpr nuMat4 mat4_zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr nuMat4 mat4_identity(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, 1.0f);

inline void nuMat4::Identity() {
    *this = mat4_identity;
}

//===============================================================================
// nuMat5
//===============================================================================

class nuMat5 {
public:
    nuMat5() = default;
    constexpr nuMat5(const nuVec5& v0, const nuVec5& v1, const nuVec5& v2, const nuVec5& v3, const nuVec5& v4)
        : mat{v0, v1, v2, v3, v4} {}
    explicit nuMat5(const float src[5][5]) {
        for (int i = 0; i < 5; i++) {
            for (int j = 0; j < 5; j++) {
                mat[i][j] = src[i][j];
            }
        }
    }

    const nuVec5& operator[](int index) const { return mat[index]; }
    nuVec5& operator[](int index) { return mat[index]; }

    nuMat5 operator*(const nuMat5& a) const;

    bool Compare(const nuMat5& a) const;
    bool Compare(const nuMat5& a, float epsilon) const;
    bool operator==(const nuMat5& a) const { return Compare(a); }
    bool operator!=(const nuMat5& a) const { return !Compare(a); }

    void Zero() {
        for (nuVec5& row : mat) {
            row.Zero();
        }
    }
    void Identity();

    nuMat5 Transpose() const;
    nuMat5& TransposeSelf();

    float Determinant() const;
    bool InvertInPlace();
    bool InvertInPlaceFast();
    bool InverseSelf() { return InvertInPlace(); }

    // The elements row after row, through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 25; }
    int ElementCount() const { return 25; }
    const float* ToFloatPtr() const { return mat[0].ToFloatPtr(); }
    float* ToFloatPtr() { return mat[0].ToFloatPtr(); }

private:
    nuVec5 mat[5];
};

//===============================================================================
// nuMat6
//===============================================================================

class nuMat6 {
public:
    nuMat6() = default;
    constexpr nuMat6(const nuVec6& v0, const nuVec6& v1, const nuVec6& v2, const nuVec6& v3, const nuVec6& v4,
                     const nuVec6& v5)
        : mat{v0, v1, v2, v3, v4, v5} {}
    explicit nuMat6(const float src[6][6]) {
        for (int i = 0; i < 6; i++) {
            mat[i] = nuVec6(src[i]);
        }
    }

    const nuVec6& operator[](int index) const { return mat[index]; }
    nuVec6& operator[](int index) { return mat[index]; }

    nuMat6 operator*(const nuMat6& a) const;

    bool Compare(const nuMat6& a) const;
    bool Compare(const nuMat6& a, float epsilon) const;
    bool operator==(const nuMat6& a) const { return Compare(a); }
    bool operator!=(const nuMat6& a) const { return !Compare(a); }

    void Zero() {
        for (nuVec6& row : mat) {
            row.Zero();
        }
    }
    void Identity();

    nuMat6 Transpose() const;
    nuMat6& TransposeSelf();

    float Determinant() const;
    bool InvertInPlace();
    bool InvertInPlaceFast();
    bool InverseSelf() { return InvertInPlace(); }

    // The elements row after row, through nuStr::FloatArrayToString.
    const char* ToString(int precision = 2) const;

    int GetDimension() const { return 36; }
    int ElementCount() const { return 36; }
    const float* ToFloatPtr() const { return mat[0].ToFloatPtr(); }
    float* ToFloatPtr() { return mat[0].ToFloatPtr(); }

private:
    nuVec6 mat[6];
};
