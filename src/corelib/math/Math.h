#pragma once
// Scalar helpers of the math library, its angle-unit constants and its start-up flag.
// Everything is single precision: the constants are the floats the rest of the library
// multiplies with, so results stay bit-for-bit the same wherever they are formed.

class nuVec3;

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
    static bool IsInitialized();

    static float Sin(float a);
    static float Cos(float a);
    static void SinCos(float a, float& s, float& c);
    static float Pow(float x, float y);
    // The quadrant-correct arc tangent of y / x.
    static float ATan(float y, float x);
    // Linear gain of a level in decibels: 0 dB is 1, every 6 dB doubles, -60 dB and
    // below are silence.
    static float DecibelToScale(float dB);
    static float LogBase(float base, float value);

private:
    static bool initialized;
};

// Exchanges the components of two vectors.
void SwapVectors(nuVec3& a, nuVec3& b);
