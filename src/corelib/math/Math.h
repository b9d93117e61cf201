#pragma once
// Scalar helpers of the math library, its angle-unit constants and its start-up flag, and
// the small free functions of game and sound code: gain conversions, clamped
// interpolation, a few vector and triangle helpers. Everything is single precision: the
// constants are the floats the rest of the library multiplies with, so results stay
// bit-for-bit the same wherever they are formed.

#include <cstdint>

class nuVec3;
class nuMat3;
class nuPolar3;

// A float range, minimum first; effects declare their random spreads this way.
struct floatRange_t {
    float minimum;
    float maximum;
};

class nuMath {
public:
    static constexpr float PI = 3.1415927f;
    static constexpr float TWO_PI = 6.2831855f;
    static constexpr float HALF_PI = 1.5707964f;
    // 180 over the float nearest pi, rounded to float: one unit in the last place below
    // the float nearest 180/pi. Angles converted with it round-trip with the data sets.
    static constexpr float RAD2DEG = 57.2957763671875f;
    // The float nearest pi/180.
    static constexpr float DEG2RAD = 0.017453292f;
    static constexpr float FLOAT_EPSILON = 1.1920929e-07f;
    // Stands for infinity in the geometry code.
    static constexpr float INFINITY_VALUE = 1e30f;

    // Marks the math library ready; the library frame calls it during start-up.
    static void MarkInitialized();
    static void Init() { MarkInitialized(); }
    static bool IsInitialized();

    static float Sin(float a);
    static float Cos(float a);
    static float Sqrt(float x);
    static void SinCos(float a, float& s, float& c);
    static float Pow(float x, float y);
    // The quadrant-correct arc tangent of y / x.
    static float ATan(float y, float x);
    // Linear gain of a level in decibels: 0 dB is 1, every 6 dB doubles, -60 dB and
    // below are silence.
    static float DecibelToScale(float dB);
    static float LogBase(float base, float value);
    // pi for x <= -1, 0 for x >= 1, the arc cosine between: rounding that pushes a
    // cosine just outside [-1, 1] does not turn the angle into NaN.
    static float ACos(float x);
    static float Cube(float x) { return x * x * x; }

    // A small float in 1 + e + m bits, least significant first: m mantissa bits (the top
    // ones of the IEEE mantissa, truncated), e - 1 bits of exponent magnitude, the
    // exponent's sign (set when negative; no bias) and the value's sign on top. Valid for
    // e in 2..8 and m in 2..23. Magnitudes beyond the largest code or at and below the
    // smallest give those codes with the value's sign; 0 has no code of its own and packs
    // as the smallest.
    static int FloatToBits(float f, int exponentBits, int mantissaBits);
    static int PackFloatBits(float f, int exponentBits, int mantissaBits) {
        return FloatToBits(f, exponentBits, mantissaBits);
    }
    // The inverse: ±(1 + mantissa / 2^m) · 2^(±magnitude). Bits above 1 + e + m are ignored.
    static float UnpackFloatBits(int bits, int exponentBits, int mantissaBits);

private:
    static bool initialized;
};

// Exchanges the components of two vectors.
void SwapVectors(nuVec3& a, nuVec3& b);

// Gain and decibels at 6 dB per doubling (not 20·log10). ScaleToDecibels gives -60 for a
// scale of 0 or below and is not clamped for small positive ones; DecibelsToScale gives 0
// below -60 dB (so -60 itself is still 2^-10).
float ScaleToDecibels(float scale);
float DecibelsToScale(float db);

// Clamped linear interpolation: a at t <= 0, b at t >= 1. LerpThree runs a → b over the
// first half of t and b → c over the second.
float Lerp(float a, float b, float t);
float LerpRange(const floatRange_t& range, float t);
float LerpThree(float a, float b, float c, float t);

float Distance(const nuVec3& a, const nuVec3& b);
float DistanceSquared(const nuVec3& a, const nuVec3& b);
// Mirrors v about the plane of a unit normal.
nuVec3 Reflect(const nuVec3& v, const nuVec3& normal);
// Radius, azimuth about +z from +x, and inclination from +z, in radians.
nuPolar3 SphericalFromVector(const nuVec3& v);

// Barycentric interpolation of texture coordinates over a triangle: `area` is the
// triangle's SignedTriangleArea about the same normal and must not be 0.
void InterpolateTriangleST(float out[2], const nuVec3& point, const nuVec3& normal, float area,
                           const nuVec3 vertices[3], const float st[3][2]);

// The rotation matrix of `angle` radians about axis 0, 1 or 2 (rows as axes); any other
// axis gives the identity.
void Math_AxisRotation(float angle, int axis, nuMat3& out);
// Distance of a point from the line through linePoint along dir (dir need not be unit).
float Math_DistanceToLine(const nuVec3& point, const nuVec3& dir, const nuVec3& linePoint);
// The foot of the point on that line; a zero dir gives linePoint.
nuVec3 Math_ProjectOntoLine(const nuVec3& point, const nuVec3& dir, const nuVec3& linePoint);
// Outside the box: the point clamped into it. Inside or on it: the point moved onto the
// nearest face (ties go to the max face, and to x before y before z).
nuVec3 Math_ClosestPointOnBoxSurface(const nuVec3& point, const nuVec3& boxMin, const nuVec3& boxMax);
// x minus its integer part, keeping x's sign (-1.25 gives -0.25).
float Math_Frac(float x);
// The same clamped interpolations as Lerp, LerpRange and LerpThree.
float Math_LerpRange(const floatRange_t& range, float t);
float Math_Lerp(float a, float b, float t);
float Math_Lerp3(float a, float b, float c, float t);
// As ScaleToDecibels, through base-10 logarithms; a scale of exactly 1 is exactly 0 dB.
float Math_ScaleToDecibels(float scale);
