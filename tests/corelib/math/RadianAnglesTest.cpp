// Radian Euler angles and the scalar functions of the math library.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/RadianAngles.h"

namespace {

constexpr float PI = nuMath::PI;
constexpr float TWO_PI = nuMath::TWO_PI;

} // namespace

TEST(RadianAnglesTest, NormalizeReducesEachComponent) {
    nuRadianAngles a(-PI / 2.0f, 7.0f, TWO_PI);
    a.Normalize360();
    EXPECT_NEAR(a.pitch, 3.0f * PI / 2.0f, 1e-6f);
    EXPECT_NEAR(a.yaw, 7.0f - TWO_PI, 1e-6f);
    EXPECT_EQ(a.roll, 0.0f);

    nuRadianAngles b(4.0f, -4.0f, PI);
    EXPECT_EQ(&b.Normalize180(), &b);
    EXPECT_NEAR(b.pitch, 4.0f - TWO_PI, 1e-6f);
    EXPECT_NEAR(b.yaw, -4.0f + TWO_PI, 1e-6f);
    EXPECT_EQ(b.roll, PI);
}

TEST(RadianAnglesTest, MatrixRowsAreForwardLeftUp) {
    EXPECT_TRUE(Mat3Near(nuRadianAngles(0.0f, PI / 2.0f, 0.0f).ToMat3(),
                         nuMat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1e-6f));
    EXPECT_TRUE(
        Vec3Near(nuRadianAngles(PI / 2.0f, 0.0f, 0.0f).ToForward(), nuVec3(0.0f, 0.0f, -1.0f), 1e-6f));

    RandomRotations random(3);
    for (int trial = 0; trial < 20; trial++) {
        const nuRadianAngles a(random.NextFloat(-PI, PI), random.NextFloat(-PI, PI),
                               random.NextFloat(-PI, PI));
        const nuMat3 m = a.ToMat3();
        // A rotation: orthonormal rows, right-handed.
        EXPECT_TRUE(Mat3Near(m * m.Transpose(), mat3_identity, 1e-5f)) << "trial " << trial;
        EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
        EXPECT_TRUE(Vec3Near(a.ToForward(), m[0], 0.0f));
        nuVec3 forward, right, up;
        a.ToVectors(&forward, &right, &up);
        EXPECT_TRUE(Vec3Near(forward, m[0], 0.0f));
        EXPECT_TRUE(Vec3Near(right, -m[1], 1e-6f));
        EXPECT_TRUE(Vec3Near(up, m[2], 0.0f));
    }
}

TEST(RadianAnglesTest, ToVectorsWritesOnlyWhatIsAskedFor) {
    const nuRadianAngles a(0.3f, 0.2f, 0.1f);
    const nuVec3 marker(-9.0f, -9.0f, -9.0f);
    nuVec3 up = marker;
    a.ToVectors(nullptr, nullptr, &up);
    EXPECT_TRUE(Vec3Near(up, a.ToMat3()[2], 0.0f));
    nuVec3 forward = marker;
    nuVec3 right = marker;
    a.ToVectors(&forward, nullptr, nullptr);
    EXPECT_NE(forward, marker);
    EXPECT_EQ(right, marker);
}

TEST(ScalarMathTest, DecibelsToLinearGain) {
    const struct {
        float dB;
        float scale;
        float tolerance;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},   {6.0f, 2.0f, 1e-6f},  {-6.0f, 0.5f, 1e-7f},       {12.0f, 4.0f, 1e-6f},
        {-60.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {-59.9f, 0.000988f, 1e-6f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(nuMath::DecibelToScale(c.dB), c.scale, c.tolerance) << c.dB;
    }
    EXPECT_EQ(nuMath::DecibelToScale(0.0f), 1.0f);
}

TEST(ScalarMathTest, SmallFunctions) {
    EXPECT_NEAR(nuMath::LogBase(2.0f, 8.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(nuMath::LogBase(10.0f, 0.001f), -3.0f, 1e-6f);
    // A base of 1 divides by zero: no report, just not a finite number.
    EXPECT_FALSE(std::isfinite(nuMath::LogBase(1.0f, 8.0f)));

    EXPECT_NEAR(nuMath::ATan(1.0f, -1.0f), 3.0f * PI / 4.0f, 1e-6f); // quadrant-correct
    EXPECT_NEAR(nuMath::ATan(-1.0f, -1.0f), -3.0f * PI / 4.0f, 1e-6f);
    EXPECT_NEAR(nuMath::Pow(2.0f, 10.0f), 1024.0f, 1e-3f);
    float s = 0.0f;
    float c = 0.0f;
    nuMath::SinCos(PI / 6.0f, s, c);
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    EXPECT_NEAR(c, std::sqrt(3.0f) / 2.0f, 1e-6f);
    EXPECT_EQ(s, nuMath::Sin(PI / 6.0f));
    EXPECT_EQ(c, nuMath::Cos(PI / 6.0f));
}

TEST(ScalarMathTest, AngleUnitConstantsAreTheExpectedFloats) {
    EXPECT_EQ(nuMath::RAD2DEG, 57.2957763671875f);
    EXPECT_EQ(nuMath::RAD2DEG, 180.0f / nuMath::PI);
    EXPECT_EQ(nuMath::DEG2RAD, static_cast<float>(3.14159265358979323846 / 180.0));
    EXPECT_EQ(nuMath::RAD2DEG * 2.0f, 114.59155f);
    EXPECT_EQ(nuMath::DEG2RAD * 0.5f, 0.008726646f);
}
