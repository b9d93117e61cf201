// Conversions of 3x3 rotation matrices into angles, quaternions, compressed quaternions,
// axis-angle rotations and angular velocities, with round trips on random rotations.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

// Turns x onto y in the row-vector convention: yaw +90.
const nuMat3 yaw90(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
// Half a turn about x.
const nuMat3 halfTurnX(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f);

} // namespace

TEST(MatrixConversionTest, IdentityConvertsToNoRotation) {
    const nuAngles angles = mat3_identity.ToAngles();
    EXPECT_FLOAT_EQ(angles.pitch, 0.0f);
    EXPECT_FLOAT_EQ(angles.yaw, 0.0f);
    EXPECT_FLOAT_EQ(angles.roll, 0.0f);
    EXPECT_EQ(mat3_identity.ToQuat(), nuQuat(0.0f, 0.0f, 0.0f, 1.0f));
    const nuRotation r = mat3_identity.ToRotation();
    EXPECT_EQ(r.GetVec(), nuVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(r.GetAngle(), 0.0f);
    EXPECT_EQ(r.GetOrigin(), vec3_zero);
    EXPECT_TRUE(r.IsMatrixCached());
    EXPECT_EQ(mat3_identity.ToAngularVelocity(), vec3_zero);
}

TEST(MatrixConversionTest, QuarterTurnAboutZ) {
    const nuAngles angles = yaw90.ToAngles();
    EXPECT_NEAR(angles.pitch, 0.0f, 1e-5f);
    EXPECT_NEAR(angles.yaw, 90.0f, 1e-4f);
    EXPECT_NEAR(angles.roll, 0.0f, 1e-5f);

    const nuQuat q = yaw90.ToQuat();
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_FLOAT_EQ(q.z, -0.70710677f);
    EXPECT_FLOAT_EQ(q.w, 0.70710677f);

    // Snapped to the axis exactly; the rotation keeps the matrix it came from.
    const nuRotation r = yaw90.ToRotation();
    EXPECT_EQ(r.GetVec(), nuVec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(r.GetAngle(), 90.0f, 1e-4f);
    EXPECT_EQ(r.ToMat3(), yaw90);
    EXPECT_TRUE(Vec3Near(yaw90.ToAngularVelocity(), nuVec3(0.0f, 0.0f, -nuMath::HALF_PI), 1e-5f));
}

TEST(MatrixConversionTest, HalfTurnTakesTheLargestDiagonalBranch) {
    EXPECT_EQ(halfTurnX.ToQuat(), nuQuat(1.0f, 0.0f, 0.0f, 0.0f));
    const nuRotation r = halfTurnX.ToRotation();
    EXPECT_EQ(r.GetVec(), nuVec3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(r.GetAngle(), 180.0f);

    // Half turns about y and z pick their own diagonal element.
    const nuMat3 halfTurnY(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(halfTurnY.ToQuat(), nuQuat(0.0f, 1.0f, 0.0f, 0.0f));
    const nuMat3 halfTurnZ(-1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(halfTurnZ.ToQuat(), nuQuat(0.0f, 0.0f, 1.0f, 0.0f));
}

TEST(MatrixConversionTest, GimbalLockPutsEverythingIntoYaw) {
    // Pitch +90: forward points straight down (m[0][2] = -1); rows 1 and 2 carry a yaw of 30.
    const float s = std::sin(30.0f * nuMath::DEG2RAD);
    const float c = std::cos(30.0f * nuMath::DEG2RAD);
    const nuMat3 m(0.0f, 0.0f, -1.0f, -s, c, 0.0f, c, s, 0.0f);
    const nuAngles angles = m.ToAngles();
    EXPECT_FLOAT_EQ(angles.pitch, 90.0f);
    EXPECT_EQ(angles.roll, 0.0f);
    EXPECT_NEAR(angles.yaw, 30.0f, 1e-4f);
}

TEST(MatrixConversionTest, CompressedQuaternionKeepsANonNegativeW) {
    // Trace below 0 and z largest: the branch that takes the sign of w from m[1][0] − m[0][1]
    // hands back the negative w of the quaternion the matrix was made from.
    const float length = std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 0.97f * 0.97f + 0.1f * 0.1f);
    const nuQuat source = nuQuat(0.1f, 0.2f, 0.97f, -0.1f) * (1.0f / length);
    const nuMat3 m = source.ToMat3();
    const nuQuat q = m.ToQuat();
    ASSERT_LT(q.w, 0.0f);
    EXPECT_EQ(m.ToCQuat(), nuCQuat(-q.x, -q.y, -q.z));
    EXPECT_NEAR(m.ToCQuat().z, -source.z, 1e-6f);

    // With w positive the vector part is kept as it is.
    const nuQuat positive = yaw90.ToQuat();
    EXPECT_EQ(yaw90.ToCQuat(), nuCQuat(positive.x, positive.y, positive.z));
}

TEST(MatrixConversionTest, RandomRotationsRoundTrip) {
    RandomRotations random(2024);
    for (int trial = 0; trial < 200; trial++) {
        const nuQuat q = random.NextQuat();
        const nuMat3 m = q.ToMat3();

        // Matrix → quaternion gives q or −q.
        const nuQuat back = m.ToQuat();
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f) << "trial " << trial;
        EXPECT_TRUE(Mat3Near(back.ToMat3(), m, 1e-5f)) << "trial " << trial;

        // Compressed and expanded again.
        EXPECT_TRUE(Mat3Near(m.ToCQuat().ToMat3(), m, 1e-4f)) << "trial " << trial;

        // Axis and angle: the same matrix when rebuilt without the cache.
        const nuRotation r = m.ToRotation();
        const nuRotation rebuilt(vec3_zero, r.GetVec(), r.GetAngle());
        EXPECT_TRUE(Mat3Near(rebuilt.ToMat3(), m, 1e-4f)) << "trial " << trial;
        EXPECT_TRUE(Vec3Near(m.ToAngularVelocity(), r.GetVec() * (r.GetAngle() * nuMath::DEG2RAD), 1e-6f));

        // Angles describe the same rotation: the matrix turns the forward axis onto the
        // direction given by pitch and yaw.
        const nuAngles angles = m.ToAngles();
        const float p = angles.pitch * nuMath::DEG2RAD;
        const float y = angles.yaw * nuMath::DEG2RAD;
        const nuVec3 forward(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p));
        EXPECT_TRUE(Vec3Near(m[0], forward, 1e-4f)) << "trial " << trial;
    }
}
