// The small free functions of the math library: gain conversions, interpolation, float
// packing, vector, triangle and box helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MathTestUtil.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"

//
// Gain conversions
//

TEST(MathTest, DecibelsRunAtSixPerDoubling) {
    struct {
        float scale;
        float db;
    } cases[] = {{1.0f, 0.0f}, {2.0f, 6.0f}, {0.5f, -6.0f}, {4.0f, 12.0f}, {0.0f, -60.0f}, {-1.0f, -60.0f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ScaleToDecibels(c.scale), c.db, 1e-5f) << c.scale;
        EXPECT_NEAR(Math_ScaleToDecibels(c.scale), c.db, 1e-5f) << c.scale;
    }
    EXPECT_EQ(ScaleToDecibels(1.0f), 0.0f);
    EXPECT_EQ(ScaleToDecibels(2.0f), 6.0f);
    EXPECT_EQ(Math_ScaleToDecibels(1.0f), 0.0f);
    // No floor for tiny positive scales: 2^-20 is -120 dB.
    EXPECT_NEAR(ScaleToDecibels(std::ldexp(1.0f, -20)), -120.0f, 1e-4f);
    EXPECT_NEAR(Math_ScaleToDecibels(std::ldexp(1.0f, -20)), -120.0f, 1e-4f);
}

TEST(MathTest, DecibelsToScaleCutsOffBelowMinusSixty) {
    EXPECT_EQ(DecibelsToScale(0.0f), 1.0f);
    EXPECT_NEAR(DecibelsToScale(6.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(DecibelsToScale(-6.0f), 0.5f, 1e-7f);
    // -60 dB itself is still heard, unlike nuMath::DecibelToScale.
    EXPECT_EQ(DecibelsToScale(-60.0f), std::ldexp(1.0f, -10));
    EXPECT_NEAR(DecibelsToScale(-59.9f), 0.00098791f, 1e-8f);
    EXPECT_EQ(DecibelsToScale(-60.5f), 0.0f);
    EXPECT_EQ(nuMath::DecibelToScale(-60.0f), 0.0f);
}

//
// Interpolation
//

TEST(MathTest, LerpsClampToTheirEnds) {
    struct {
        float t;
        float two;   // 10 → 20
        float three; // 0 → 10 → 20
    } cases[] = {
        {-1.0f, 10.0f, 0.0f},  {0.0f, 10.0f, 0.0f},  {0.25f, 12.5f, 5.0f}, {0.5f, 15.0f, 10.0f},
        {0.75f, 17.5f, 15.0f}, {1.0f, 20.0f, 20.0f}, {2.0f, 20.0f, 20.0f},
    };
    const floatRange_t range{10.0f, 20.0f};
    for (const auto& c : cases) {
        EXPECT_EQ(Lerp(10.0f, 20.0f, c.t), c.two) << c.t;
        EXPECT_EQ(Math_Lerp(10.0f, 20.0f, c.t), c.two) << c.t;
        EXPECT_EQ(LerpRange(range, c.t), c.two) << c.t;
        EXPECT_EQ(Math_LerpRange(range, c.t), c.two) << c.t;
        EXPECT_EQ(LerpThree(0.0f, 10.0f, 20.0f, c.t), c.three) << c.t;
        EXPECT_EQ(Math_Lerp3(0.0f, 10.0f, 20.0f, c.t), c.three) << c.t;
    }
    // The middle value comes back exactly even where the arithmetic would round.
    EXPECT_EQ(LerpThree(0.1f, 0.7f, 1e7f, 0.5f), 0.7f);
    EXPECT_EQ(Math_Lerp3(0.1f, 0.7f, 1e7f, 0.5f), 0.7f);
}

TEST(MathTest, FracKeepsTheSign) {
    EXPECT_EQ(Math_Frac(1.25f), 0.25f);
    EXPECT_EQ(Math_Frac(-1.25f), -0.25f);
    EXPECT_EQ(Math_Frac(3.0f), 0.0f);
    EXPECT_EQ(Math_Frac(0.75f), 0.75f);
    // Floats beyond the integer range are whole.
    EXPECT_EQ(Math_Frac(1e20f), 0.0f);
}

//
// Small float packing
//

TEST(MathTest, FloatToBitsPacksAndSaturates) {
    struct {
        float value;
        int bits;
    } cases[] = {
        {1.0f, 0},
        {2.0f, 1024},
        {0.5f, 17408},
        {-1.0f, 32768},
        {1.5f, 512},
        {3.0f, 1536},
        {-0.5f, 17408 | 32768},
        {0.0f, 30721},
        {-0.0f, 30721},
        {100000.0f, 16383},
        {-100000.0f, 16383 | 32768},
        {1e-30f, 30721},
        {-1e-30f, 30721 | 32768},
        // The mantissa is truncated, not rounded: 1 + 2047/2048 keeps 1023 of 1024 steps.
        {1.99951171875f, 1023},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuMath::FloatToBits(c.value, 5, 10), c.bits) << c.value;
    }
    // The largest and smallest codes themselves, and the name the bit messages use.
    EXPECT_EQ(nuMath::FloatToBits(65504.0f, 5, 10), 16383);
    EXPECT_EQ(nuMath::PackFloatBits(-2.0f, 5, 10), 1024 | 32768);
    // The widest format: 8 exponent bits, 23 mantissa bits, sign in bit 31.
    EXPECT_EQ(nuMath::FloatToBits(-1.0f, 8, 23), INT32_MIN);
}

TEST(MathTest, UnpackFloatBitsInvertsThePacking) {
    EXPECT_EQ(nuMath::UnpackFloatBits(0, 5, 10), 1.0f);
    EXPECT_EQ(nuMath::UnpackFloatBits(32768, 5, 10), -1.0f);
    EXPECT_EQ(nuMath::UnpackFloatBits(17408, 5, 10), 0.5f);
    EXPECT_EQ(nuMath::UnpackFloatBits(16383, 5, 10), 65504.0f);
    EXPECT_EQ(nuMath::UnpackFloatBits(30721, 5, 10), (1.0f + 1.0f / 1024.0f) / 16384.0f);

    // Values whose mantissa fits come back exactly, in several formats.
    const float values[] = {1.0f, -3.25f, 0.15625f, 1000.0f, -0.001953125f, 7.5f};
    const struct { int e, m; } formats[] = {{5, 10}, {6, 8}, {8, 23}, {4, 6}};
    for (const auto& f : formats) {
        for (float v : values) {
            const int bits = nuMath::FloatToBits(v, f.e, f.m);
            const float back = nuMath::UnpackFloatBits(bits, f.e, f.m);
            if (std::fabs(v) < 128.0f && std::fabs(v) > 0.02f) {
                EXPECT_EQ(back, v) << v << " in " << f.e << "/" << f.m;
            }
            // Anything that saturates keeps its sign.
            EXPECT_EQ(std::signbit(back), std::signbit(v)) << v;
        }
    }
    // Bits above the format are ignored except through the sign's arithmetic shift.
    EXPECT_EQ(nuMath::UnpackFloatBits(0x10000 | 1024, 5, 10), 2.0f);
}

//
// Scalar helpers
//

TEST(MathTest, ACosClampsAndCubeMultiplies) {
    EXPECT_EQ(nuMath::ACos(-1.0f), nuMath::PI);
    EXPECT_EQ(nuMath::ACos(-1.0001f), nuMath::PI);
    EXPECT_EQ(nuMath::ACos(1.0f), 0.0f);
    EXPECT_EQ(nuMath::ACos(1.0001f), 0.0f);
    EXPECT_NEAR(nuMath::ACos(0.5f), nuMath::PI / 3.0f, 1e-6f);
    EXPECT_EQ(nuMath::Cube(-3.0f), -27.0f);
    EXPECT_EQ(nuMath::Cube(0.5f), 0.125f);
}

//
// Vector helpers
//

TEST(MathTest, DistancesAndReflection) {
    const nuVec3 a(1.0f, 2.0f, 3.0f);
    const nuVec3 b(4.0f, 6.0f, 3.0f);
    EXPECT_EQ(DistanceSquared(a, b), 25.0f);
    EXPECT_EQ(Distance(a, b), 5.0f);
    EXPECT_EQ(Distance(a, a), 0.0f);

    EXPECT_TRUE(Vec3Near(Reflect(nuVec3(1.0f, -2.0f, 3.0f), nuVec3(0.0f, 1.0f, 0.0f)),
                         nuVec3(1.0f, 2.0f, 3.0f), 0.0f));
    const nuVec3 n(0.6f, 0.8f, 0.0f);
    const nuVec3 v(2.0f, -1.0f, 5.0f);
    const nuVec3 r = Reflect(v, n);
    // The mirror image keeps the length and flips the normal component.
    EXPECT_NEAR(r.Length(), v.Length(), 1e-5f);
    EXPECT_NEAR(r * n, -(v * n), 1e-6f);
}

TEST(MathTest, SphericalCoordinatesRoundTrip) {
    const nuPolar3 up = SphericalFromVector(nuVec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(up.radius, 2.0f);
    EXPECT_EQ(up.phi, 0.0f);
    EXPECT_TRUE(Vec3Near(nuPolar3(2.0f, 0.0f, 0.0f).ToVec3(), nuVec3(0.0f, 0.0f, 2.0f), 0.0f));

    const nuPolar3 y = SphericalFromVector(nuVec3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(y.radius, 3.0f);
    EXPECT_NEAR(y.theta, nuMath::HALF_PI, 1e-7f);
    EXPECT_NEAR(y.phi, nuMath::HALF_PI, 1e-7f);

    const nuVec3 vectors[] = {nuVec3(1.0f, 2.0f, 3.0f), nuVec3(-4.0f, 0.5f, -2.0f),
                              nuVec3(0.0f, -1.0f, -1.0f)};
    for (const nuVec3& v : vectors) {
        EXPECT_TRUE(Vec3Near(SphericalFromVector(v).ToVec3(), v, 1e-5f));
    }
}

TEST(MathTest, TriangleAreaAndTextureInterpolation) {
    const nuVec3 normal(0.0f, 0.0f, 1.0f);
    const nuVec3 vertices[3] = {nuVec3(0.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), nuVec3(0.0f, 1.0f, 0.0f)};
    const float area = normal.SignedTriangleArea(vertices[0], vertices[1], vertices[2]);
    EXPECT_EQ(area, 0.5f);
    EXPECT_EQ(normal.SignedTriangleArea(vertices[0], vertices[2], vertices[1]), -0.5f);

    const float st[3][2] = {{0.25f, 0.5f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 3; i++) {
        float out[2];
        InterpolateTriangleST(out, vertices[i], normal, area, vertices, st);
        EXPECT_EQ(out[0], st[i][0]) << "vertex " << i;
        EXPECT_EQ(out[1], st[i][1]) << "vertex " << i;
    }
    // The middle of the long edge lies halfway between its two corners' coordinates.
    float out[2];
    InterpolateTriangleST(out, nuVec3(0.5f, 0.5f, 0.0f), normal, area, vertices, st);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // Clockwise corners with their negative area give the same weights.
    const nuVec3 flipped[3] = {vertices[0], vertices[2], vertices[1]};
    const float flippedST[3][2] = {{0.25f, 0.5f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    InterpolateTriangleST(out, nuVec3(0.2f, 0.3f, 0.0f), normal, -0.5f, flipped, flippedST);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 0.25f + 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.5f * 0.5f + 0.3f);
}

TEST(MathTest, Vec4DivisionMultipliesByTheReciprocal) {
    const nuVec4 v(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(v / 3.0f, v * (1.0f / 3.0f));
    EXPECT_EQ(v / 2.0f, nuVec4(0.5f, 1.0f, 1.5f, 2.0f));
}

//
// Geometry functions
//

TEST(MathTest, AxisRotationRowsAreTheRotatedAxes) {
    nuMat3 m;
    for (int axis = -1; axis <= 3; axis++) {
        Math_AxisRotation(0.0f, axis, m);
        EXPECT_TRUE(Mat3Near(m, mat3_identity, 0.0f)) << "axis " << axis;
    }
    Math_AxisRotation(1.0f, 3, m);
    EXPECT_TRUE(Mat3Near(m, mat3_identity, 0.0f));
    Math_AxisRotation(1.0f, -1, m);
    EXPECT_TRUE(Mat3Near(m, mat3_identity, 0.0f));

    const float h = nuMath::HALF_PI;
    Math_AxisRotation(h, 0, m);
    EXPECT_TRUE(Mat3Near(m, nuMat3(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f), 1e-7f));
    Math_AxisRotation(h, 1, m);
    EXPECT_TRUE(Mat3Near(m, nuMat3(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f), 1e-7f));
    Math_AxisRotation(h, 2, m);
    EXPECT_TRUE(Mat3Near(m, nuMat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1e-7f));
}

TEST(MathTest, DistanceToAndProjectionOntoALine) {
    const nuVec3 origin(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Math_DistanceToLine(nuVec3(0.0f, 3.0f, 4.0f), nuVec3(2.0f, 0.0f, 0.0f), origin), 5.0f);
    EXPECT_EQ(
        Math_DistanceToLine(nuVec3(7.0f, 1.0f, 1.0f), nuVec3(0.0f, 0.0f, 1.0f), nuVec3(4.0f, 5.0f, 0.0f)),
        5.0f);

    EXPECT_TRUE(Vec3Near(Math_ProjectOntoLine(nuVec3(1.0f, 2.0f, 3.0f), nuVec3(0.0f, 0.0f, 1.0f), origin),
                         nuVec3(0.0f, 0.0f, 3.0f), 0.0f));
    EXPECT_TRUE(Vec3Near(
        Math_ProjectOntoLine(nuVec3(5.0f, 1.0f, 0.0f), nuVec3(3.0f, 3.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f)),
        nuVec3(3.5f, 2.5f, 0.0f), 1e-6f));
    const nuVec3 linePoint(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(Vec3Near(Math_ProjectOntoLine(nuVec3(9.0f, 9.0f, 9.0f), nuVec3(0.0f, 0.0f, 0.0f), linePoint),
                         linePoint, 0.0f));
}

TEST(MathTest, ClosestPointOnBoxSurface) {
    const nuVec3 boxMin(0.0f, 0.0f, 0.0f);
    const nuVec3 boxMax(10.0f, 10.0f, 10.0f);
    struct {
        nuVec3 point;
        nuVec3 expected;
    } cases[] = {
        // Inside: onto the nearest face; ties go to the max face and to x before y, z.
        {nuVec3(2.0f, 5.0f, 5.0f), nuVec3(0.0f, 5.0f, 5.0f)},
        {nuVec3(5.0f, 5.0f, 5.0f), nuVec3(10.0f, 5.0f, 5.0f)},
        {nuVec3(5.0f, 8.0f, 5.0f), nuVec3(5.0f, 10.0f, 5.0f)},
        {nuVec3(5.0f, 3.0f, 3.0f), nuVec3(5.0f, 0.0f, 3.0f)},
        {nuVec3(5.0f, 5.0f, 9.5f), nuVec3(5.0f, 5.0f, 10.0f)},
        // On the surface it stays where it is.
        {nuVec3(10.0f, 4.0f, 6.0f), nuVec3(10.0f, 4.0f, 6.0f)},
        // Outside: clamped into the box.
        {nuVec3(12.0f, -1.0f, 5.0f), nuVec3(10.0f, 0.0f, 5.0f)},
        {nuVec3(-3.0f, 20.0f, 30.0f), nuVec3(0.0f, 10.0f, 10.0f)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Vec3Near(Math_ClosestPointOnBoxSurface(c.point, boxMin, boxMax), c.expected, 0.0f))
            << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}
