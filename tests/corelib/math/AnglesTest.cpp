// Euler angles in degrees: range reduction, the rotation conversions and text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Angles spread over every range the conversions meet, pitch kept off the poles where
// the matrix-to-angles inverse has no unique answer.
nuAngles RandomAngles(RandomRotations& random) {
    return nuAngles(random.NextFloat(-89.0f, 89.0f), random.NextFloat(-179.0f, 179.0f),
                    random.NextFloat(-179.0f, 179.0f));
}

} // namespace

TEST(AnglesTest, ArithmeticIsPerComponentWithoutWrapping) {
    const nuAngles a(350.0f, -10.0f, 90.0f);
    const nuAngles b(20.0f, -355.0f, 1.0f);
    EXPECT_EQ(a + b, nuAngles(370.0f, -365.0f, 91.0f));
    EXPECT_EQ(a - b, nuAngles(330.0f, 345.0f, 89.0f));
    EXPECT_EQ(a * 2.0f, nuAngles(700.0f, -20.0f, 180.0f));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    nuAngles c = a;
    c += b;
    EXPECT_EQ(c, a + b);

    EXPECT_EQ(a.GetDimension(), 3);
    EXPECT_EQ(a.ToFloatPtr()[0], 350.0f);
    EXPECT_EQ(a.ToFloatPtr()[1], -10.0f);
    EXPECT_EQ(a.ToFloatPtr()[2], 90.0f);
    c[1] = 5.0f;
    EXPECT_EQ(c.yaw, 5.0f);
}

TEST(AnglesTest, Normalize360BringsEachComponentIntoRange) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.0f, 0.0f},     {360.0f, 0.0f},    {-360.0f, 0.0f},   {-90.0f, 270.0f}, {725.0f, 5.0f},
        {359.5f, 359.5f}, {-720.0f, 0.0f},   {1080.5f, 0.5f},   {-1e-6f, 0.0f}, // rounds up to 360, then back
        {180.0f, 180.0f}, {-180.0f, 180.0f}, {-0.25f, 359.75f},
    };
    for (const auto& c : cases) {
        // Each component on its own, so a mix-up of the fields shows.
        for (int component = 0; component < 3; component++) {
            nuAngles a(1.0f, 2.0f, 3.0f);
            a[component] = c.in;
            a.Normalize360();
            EXPECT_EQ(a[component], c.out) << c.in << " in component " << component;
            EXPECT_GE(a[component], 0.0f);
            EXPECT_LT(a[component], 360.0f);
            for (int other = 0; other < 3; other++) {
                if (other != component) {
                    EXPECT_EQ(a[other], static_cast<float>(other + 1));
                }
            }
        }
    }
}

TEST(AnglesTest, Normalize360LeavesNegativeZeroAndNaN) {
    nuAngles a(-0.0f, NaN, 10.0f);
    EXPECT_EQ(&a.Normalize360(), &a);
    EXPECT_EQ(a.pitch, 0.0f);
    EXPECT_TRUE(std::signbit(a.pitch));
    EXPECT_TRUE(std::isnan(a.yaw));
    EXPECT_EQ(a.roll, 10.0f);
}

TEST(AnglesTest, Normalize180KeepsPlus180) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {180.0f, 180.0f}, {181.0f, -179.0f}, {-180.0f, 180.0f}, {540.0f, 180.0f},
        {-0.5f, -0.5f},   {359.0f, -1.0f},   {-181.0f, 179.0f}, {0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        nuAngles a(c.in, c.in, c.in);
        EXPECT_EQ(&a.Normalize180(), &a);
        EXPECT_EQ(a, nuAngles(c.out, c.out, c.out)) << c.in;
    }
}

TEST(AnglesTest, MatrixOfSingleTurns) {
    // Worked out by hand from the axis conventions: yaw turns +x towards +y, a positive
    // pitch looks down, roll turns left towards up.
    const struct {
        nuAngles angles;
        nuMat3 expected;
    } cases[] = {
        {nuAngles(0.0f, 0.0f, 0.0f), mat3_identity},
        {nuAngles(0.0f, 90.0f, 0.0f), nuMat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f)},
        {nuAngles(90.0f, 0.0f, 0.0f), nuMat3(0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f)},
        {nuAngles(0.0f, 0.0f, 90.0f), nuMat3(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f)},
        {nuAngles(0.0f, 180.0f, 0.0f), nuMat3(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angles.ToString());
        EXPECT_TRUE(Mat3Near(c.angles.ToMat3(), c.expected, 1e-6f));
        EXPECT_TRUE(Vec3Near(c.angles.ToForward(), c.expected[0], 1e-6f));
    }
    // cos(90 degrees) in single precision is not 0.
    EXPECT_NE(nuAngles(0.0f, 90.0f, 0.0f).ToMat3()[0].x, 0.0f);
}

TEST(AnglesTest, MatrixIsARotationThatRoundTrips) {
    RandomRotations random(11);
    for (int trial = 0; trial < 50; trial++) {
        const nuAngles a = RandomAngles(random);
        SCOPED_TRACE(a.ToString(4));
        const nuMat3 m = a.ToMat3();
        EXPECT_TRUE(Mat3Near(m * m.Transpose(), mat3_identity, 1e-5f));
        EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
        // The matrix-to-angles conversion is an independent inverse.
        EXPECT_TRUE(m.ToAngles().Compare(a, 2e-3f)) << m.ToAngles().ToString(4);

        // Roll does not move the forward vector.
        const nuVec3 forward = a.ToForward();
        EXPECT_TRUE(Vec3Near(forward, m[0], 0.0f));
        EXPECT_TRUE(Vec3Near(nuAngles(a.pitch, a.yaw, a.roll + 40.0f).ToForward(), forward, 0.0f));
        EXPECT_NEAR(forward.Length(), 1.0f, 1e-6f);
    }
}

TEST(AnglesTest, VectorsAreForwardRightUp) {
    RandomRotations random(12);
    for (int trial = 0; trial < 20; trial++) {
        const nuAngles a = RandomAngles(random);
        const nuMat3 m = a.ToMat3();
        nuVec3 forward, right, up;
        a.ToVectors(&forward, &right, &up);
        EXPECT_TRUE(Vec3Near(forward, m[0], 0.0f));
        EXPECT_TRUE(Vec3Near(right, -m[1], 1e-6f));
        EXPECT_TRUE(Vec3Near(up, m[2], 0.0f));
        // A right-handed frame: forward × right points down.
        EXPECT_TRUE(Vec3Near(forward.Cross(right), -up, 1e-5f));
    }
}

TEST(AnglesTest, VectorsWritesOnlyTheGivenOutputs) {
    const nuAngles a(10.0f, 20.0f, 30.0f);
    a.ToVectors(nullptr, nullptr, nullptr);

    const nuVec3 marker(-9.0f, -9.0f, -9.0f);
    nuVec3 forward = marker;
    nuVec3 right = marker;
    nuVec3 up = marker;
    a.ToVectors(nullptr, nullptr, &up);
    EXPECT_EQ(forward, marker);
    EXPECT_EQ(right, marker);
    EXPECT_TRUE(Vec3Near(up, a.ToMat3()[2], 0.0f));

    a.ToVectors(nullptr, &right);
    EXPECT_EQ(forward, marker);
    EXPECT_TRUE(Vec3Near(right, -a.ToMat3()[1], 1e-6f));
}

TEST(AnglesTest, Mat4IsTheTransposedBlock) {
    const nuAngles a(15.0f, -130.0f, 70.0f);
    const nuMat3 m = a.ToMat3();
    const nuMat4 m4 = a.ToMat4();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(m4[r][c], m[c][r]) << r << ", " << c;
        }
        EXPECT_EQ(m4[r][3], 0.0f);
        EXPECT_EQ(m4[3][r], 0.0f);
    }
    EXPECT_EQ(m4[3][3], 1.0f);
    EXPECT_TRUE(m4.Compare(m.ToMat4()));
}

TEST(AnglesTest, QuaternionIsTheSameRotation) {
    EXPECT_EQ(nuAngles(0.0f, 0.0f, 0.0f).ToQuat(), nuQuat(0.0f, 0.0f, 0.0f, 1.0f));
    // Yaw 90 is a quarter turn about -z in the quaternion's convention.
    const float h = std::sqrt(0.5f);
    const nuQuat yaw = nuAngles(0.0f, 90.0f, 0.0f).ToQuat();
    EXPECT_NEAR(yaw.x, 0.0f, 1e-7f);
    EXPECT_NEAR(yaw.y, 0.0f, 1e-7f);
    EXPECT_NEAR(yaw.z, -h, 1e-7f);
    EXPECT_NEAR(yaw.w, h, 1e-7f);

    RandomRotations random(13);
    for (int trial = 0; trial < 50; trial++) {
        const nuAngles a = RandomAngles(random);
        SCOPED_TRACE(a.ToString(4));
        const nuQuat q = a.ToQuat();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        EXPECT_TRUE(Mat3Near(q.ToMat3(), a.ToMat3(), 1e-5f));
    }
}

TEST(AnglesTest, RotationOfASingleTurnKeepsItsAngle) {
    const struct {
        nuAngles angles;
        nuVec3 axis;
        float angle;
    } cases[] = {
        {nuAngles(0.0f, 0.0f, 0.0f), nuVec3(-1.0f, 0.0f, 0.0f), 0.0f},
        {nuAngles(0.0f, 90.0f, 0.0f), nuVec3(0.0f, 0.0f, -1.0f), 90.0f},
        {nuAngles(30.0f, 0.0f, 0.0f), nuVec3(0.0f, -1.0f, 0.0f), 30.0f},
        {nuAngles(0.0f, 0.0f, 400.0f), nuVec3(-1.0f, 0.0f, 0.0f), 400.0f},
        {nuAngles(0.0f, -720.0f, 0.0f), nuVec3(0.0f, 0.0f, -1.0f), -720.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angles.ToString());
        const nuRotation r = c.angles.ToRotation();
        EXPECT_EQ(r.GetVec(), c.axis);
        EXPECT_EQ(r.GetAngle(), c.angle);
        EXPECT_EQ(r.GetOrigin(), vec3_origin);
        EXPECT_FALSE(r.IsMatrixCached());
    }
}

TEST(AnglesTest, RotationOfCombinedTurns) {
    // Two half turns that cancel: the quaternion is the identity, so the axis is +z.
    const nuRotation none = nuAngles(360.0f, 360.0f, 0.0f).ToRotation();
    EXPECT_EQ(none.GetVec(), nuVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(none.GetAngle(), 0.0f);

    // Yaw 180 and roll 180 together are a half turn about y; the rounding left in the
    // other components is snapped away.
    const nuRotation half = nuAngles(0.0f, 180.0f, 180.0f).ToRotation();
    EXPECT_EQ(half.GetVec(), nuVec3(0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(half.GetAngle(), 180.0f, 1e-4f);

    // A NaN component counts as a turn: alone it picks its own axis, with the others it
    // goes through the quaternion.
    const nuRotation badYaw = nuAngles(0.0f, NaN, 0.0f).ToRotation();
    EXPECT_EQ(badYaw.GetVec(), nuVec3(0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(std::isnan(badYaw.GetAngle()));
    EXPECT_TRUE(std::isnan(nuAngles(NaN, 10.0f, 0.0f).ToRotation().GetAngle()));

    RandomRotations random(14);
    for (int trial = 0; trial < 50; trial++) {
        const nuAngles a = RandomAngles(random);
        SCOPED_TRACE(a.ToString(4));
        const nuRotation r = a.ToRotation();
        EXPECT_NEAR(r.GetVec().Length(), 1.0f, 1e-6f);
        EXPECT_GE(r.GetAngle(), 0.0f);
        EXPECT_LE(r.GetAngle(), 360.0f);
        EXPECT_TRUE(Mat3Near(r.ToMat3(), a.ToMat3(), 1e-5f));

        const nuVec3 velocity = a.ToAngularVelocity();
        EXPECT_TRUE(Vec3Near(velocity, r.GetVec() * (r.GetAngle() * nuMath::DEG2RAD), 1e-6f));
    }
}

TEST(AnglesTest, AngularVelocityIsAxisTimesRadians) {
    EXPECT_TRUE(Vec3Near(nuAngles(0.0f, 90.0f, 0.0f).ToAngularVelocity(),
                         nuVec3(0.0f, 0.0f, -nuMath::HALF_PI), 1e-6f));
    EXPECT_TRUE(Vec3Near(nuAngles(-45.0f, 0.0f, 0.0f).ToAngularVelocity(),
                         nuVec3(0.0f, nuMath::PI / 4.0f, 0.0f), 1e-6f));
    EXPECT_EQ(nuAngles(0.0f, 0.0f, 0.0f).ToAngularVelocity(), nuVec3(0.0f, 0.0f, 0.0f));
}

TEST(AnglesTest, ToStringPrintsTheThreeComponents) {
    const nuAngles a(1.5f, -90.0f, 0.126f);
    EXPECT_STREQ(a.ToString(), "1.5 -90 0.13");
    EXPECT_STREQ(a.ToString(0), "2 -90 0");
    EXPECT_STREQ(a.ToString(3), "1.5 -90 0.126");
}
