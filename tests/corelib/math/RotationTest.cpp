// Axis-angle rotations: the cached matrix, rotating points about an axis line, the
// conversions and the angle ranges.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

const nuVec3 zAxis(0.0f, 0.0f, 1.0f);
const nuMat3 quarterAboutZ(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

} // namespace

TEST(RotationTest, RotatesPointsAboutAnAxisLine) {
    const nuRotation r(nuVec3(1.0f, 2.0f, 3.0f), zAxis, 90.0f);
    EXPECT_FALSE(r.IsMatrixCached());
    EXPECT_TRUE(Mat3Near(r.ToMat3(), quarterAboutZ, 1e-6f));
    EXPECT_TRUE(r.IsMatrixCached());
    EXPECT_TRUE(Vec3Near(r.RotatePoint(nuVec3(2.0f, 2.0f, 3.0f)), nuVec3(1.0f, 1.0f, 3.0f), 1e-6f));
    EXPECT_EQ(nuVec3(2.0f, 2.0f, 3.0f) * r, r.RotatePoint(nuVec3(2.0f, 2.0f, 3.0f)));
    // Points on the axis line stay where they are.
    EXPECT_TRUE(Vec3Near(r.RotatePoint(nuVec3(1.0f, 2.0f, -7.0f)), nuVec3(1.0f, 2.0f, -7.0f), 1e-6f));
}

TEST(RotationTest, TheMatrixIsCachedUntilVecOrAngleChange) {
    nuRotation r(vec3_zero, zAxis, 90.0f);
    const nuMat3& first = r.ToMat3();
    const nuMat3 copy = first;
    EXPECT_EQ(&r.ToMat3(), &first);
    EXPECT_EQ(r.ToMat3(), copy);

    // Scaling makes a new rotation without the cache: 180 degrees.
    const nuRotation doubled = r * 2.0f;
    EXPECT_FALSE(doubled.IsMatrixCached());
    EXPECT_TRUE(
        Mat3Near(doubled.ToMat3(), nuMat3(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1e-6f));

    // A copy carries the cache; changing the origin keeps it, vec or angle drop it.
    nuRotation copied = r;
    EXPECT_TRUE(copied.IsMatrixCached());
    copied.SetOrigin(nuVec3(5.0f, 5.0f, 5.0f));
    EXPECT_TRUE(copied.IsMatrixCached());
    copied.SetAngle(45.0f);
    EXPECT_FALSE(copied.IsMatrixCached());
    copied.ToMat3();
    copied.SetVec(1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(copied.IsMatrixCached());
    copied.ToMat3();
    copied.Scale(2.0f);
    EXPECT_FALSE(copied.IsMatrixCached());
    EXPECT_FALSE(nuRotation().IsMatrixCached());
}

TEST(RotationTest, QuaternionAndFourByFourForms) {
    // cos of the single-precision half angle 1.5707964 is not exactly 0.
    const nuQuat q = nuRotation(vec3_zero, nuVec3(1.0f, 0.0f, 0.0f), 180.0f).ToQuat();
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, -4.371139e-08f);

    const nuMat4 m4 = nuRotation(nuVec3(9.0f, 9.0f, 9.0f), zAxis, 90.0f).ToMat4();
    EXPECT_TRUE(MatricesNear(m4,
                             nuMat4(0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f),
                             4, 1e-6f));
}

TEST(RotationTest, AngularVelocityIsVecTimesTheAngleInRadians) {
    EXPECT_TRUE(Vec3Near(nuRotation(vec3_zero, zAxis, 90.0f).ToAngularVelocity(),
                         nuVec3(0.0f, 0.0f, 1.5707963f), 1e-6f));
    // vec is not normalised.
    EXPECT_TRUE(Vec3Near(nuRotation(vec3_zero, nuVec3(0.0f, 0.0f, 2.0f), 90.0f).ToAngularVelocity(),
                         nuVec3(0.0f, 0.0f, 3.1415927f), 1e-6f));
}

TEST(RotationTest, ZeroAxisGivesTheIdentity) {
    const nuRotation r(vec3_zero, vec3_zero, 73.0f);
    EXPECT_EQ(r.ToMat3(), mat3_identity);
    const nuQuat q = r.ToQuat();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, std::cos(73.0f * (nuMath::DEG2RAD * 0.5f)));
}

TEST(RotationTest, NormalizeBringsTheAngleIntoRange) {
    const struct {
        float angle;
        float to180;
        float to360;
    } cases[] = {
        {190.0f, -170.0f, 190.0f}, {540.0f, 180.0f, 180.0f},
        {-190.0f, 170.0f, 170.0f}, {-180.0f, 180.0f, 180.0f},
        {-90.0f, -90.0f, 270.0f},  {720.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.0f},        {360.0f, 0.0f, 0.0f},
        {-1e-6f, -1e-6f, 360.0f}, // rounds up to exactly 360, which is kept
    };
    for (const auto& c : cases) {
        nuRotation r(vec3_zero, zAxis, c.angle);
        r.ToMat3();
        EXPECT_NEAR(r.Normalize180().GetAngle(), c.to180, 1e-4f) << c.angle;
        EXPECT_TRUE(r.IsMatrixCached());
        nuRotation s(vec3_zero, zAxis, c.angle);
        const float to360 = s.Normalize360().GetAngle();
        EXPECT_NEAR(to360, c.to360, 1e-4f) << c.angle;
        EXPECT_GE(to360, 0.0f);
        EXPECT_LE(to360, 360.0f);
    }
}

TEST(RotationTest, RandomRotationsAgreeWithTheirQuaternionsAndMatrices) {
    RandomRotations random(77);
    for (int trial = 0; trial < 100; trial++) {
        const nuQuat axis = random.NextQuat();
        nuVec3 vec(axis.x, axis.y, axis.z);
        vec.Normalize();
        const nuRotation r(nuVec3(1.0f, -2.0f, 0.5f), vec, random.NextFloat(-360.0f, 360.0f));
        EXPECT_TRUE(Mat3Near(r.ToQuat().ToMat3(), r.ToMat3(), 1e-6f)) << "trial " << trial;

        // Back through the matrix: the same rotation (the axis may flip with the angle).
        const nuRotation back = r.ToMat3().ToRotation();
        const nuRotation rebuilt(vec3_zero, back.GetVec(), back.GetAngle());
        EXPECT_TRUE(Mat3Near(rebuilt.ToMat3(), r.ToMat3(), 1e-4f)) << "trial " << trial;

        // A rotation keeps lengths and turns about its axis.
        const nuVec3 p(3.0f, 1.0f, -4.0f);
        const nuVec3 rotated = r.RotatePoint(p);
        EXPECT_NEAR((rotated - r.GetOrigin()).Length(), (p - r.GetOrigin()).Length(), 1e-4f);
        EXPECT_NEAR((rotated - r.GetOrigin()) * vec, (p - r.GetOrigin()) * vec, 1e-4f);

        // The angles describe the same matrix's forward row.
        const nuAngles angles = r.ToAngles();
        const float pitch = angles.pitch * nuMath::DEG2RAD;
        const float yaw = angles.yaw * nuMath::DEG2RAD;
        EXPECT_TRUE(Vec3Near(
            r.ToMat3()[0],
            nuVec3(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)),
            1e-4f))
            << "trial " << trial;
    }
}
