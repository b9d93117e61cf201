// Quaternions: spherical interpolation, conversions, and the compressed form.

#include <gtest/gtest.h>

#include <cmath>

#include "MathTestUtil.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

const nuQuat quarterZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);

::testing::AssertionResult QuatNear(const nuQuat& a, const nuQuat& b, float tolerance) {
    for (int i = 0; i < 4; i++) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << "), expected (" << b.x
                   << ", " << b.y << ", " << b.z << ", " << b.w << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(QuatTest, SlerpEndsReturnTheInputsUnchanged) {
    const nuQuat from(0.0f, 0.0f, 0.0f, 1.0f);
    const nuQuat opposite(0.0f, 0.0f, -0.70710677f, -0.70710677f); // the other hemisphere
    const struct {
        float t;
        nuQuat expected;
    } cases[] = {{0.0f, from}, {-0.5f, from}, {1.0f, opposite}, {1.5f, opposite}};
    for (const auto& c : cases) {
        nuQuat q;
        EXPECT_EQ(q.Slerp(from, opposite, c.t), c.expected) << "t " << c.t;
    }
}

TEST(QuatTest, SlerpHalfwayBetweenIdentityAndAQuarterTurn) {
    nuQuat q;
    q.Slerp(nuQuat(0.0f, 0.0f, 0.0f, 1.0f), quarterZ, 0.5f);
    EXPECT_TRUE(QuatNear(q, nuQuat(0.0f, 0.0f, 0.38268343f, 0.9238795f), 1e-6f));

    // Along the arc the angle grows linearly with t.
    for (const float t : {0.1f, 0.25f, 0.8f}) {
        q.Slerp(nuQuat(0.0f, 0.0f, 0.0f, 1.0f), quarterZ, t);
        const float half = t * nuMath::PI / 4.0f;
        EXPECT_TRUE(QuatNear(q, nuQuat(0.0f, 0.0f, std::sin(half), std::cos(half)), 1e-6f)) << "t " << t;
    }
}

TEST(QuatTest, SlerpTakesTheShorterArcAndBlendsNearlyEqualInputsLinearly) {
    // q and −q: the flip makes them equal, and the linear branch returns q itself.
    nuQuat q;
    q.Slerp(quarterZ, -quarterZ, 0.5f);
    EXPECT_TRUE(QuatNear(q, quarterZ, 1e-7f));

    // A dot product of 0.9999995 stays on the linear branch: exactly the weighted sum.
    const float angle = std::acos(0.9999995f);
    const nuQuat a(0.0f, 0.0f, 0.0f, 1.0f);
    const nuQuat b(std::sin(angle), 0.0f, 0.0f, std::cos(angle));
    q.Slerp(a, b, 0.25f);
    EXPECT_EQ(q.x, 0.75f * a.x + 0.25f * b.x);
    EXPECT_EQ(q.w, 0.75f * a.w + 0.25f * b.w);

    // At 0.999 it is spherical: the result stays of unit length.
    const float wide = std::acos(0.999f);
    const nuQuat c(std::sin(wide), 0.0f, 0.0f, std::cos(wide));
    q.Slerp(a, c, 0.5f);
    EXPECT_NEAR(q.x * q.x + q.w * q.w, 1.0f, 1e-6f);
    EXPECT_NEAR(q.x, std::sin(wide * 0.5f), 1e-6f);
}

TEST(QuatTest, SlerpMayWriteIntoEitherInput) {
    const nuQuat start(0.0f, 0.0f, 0.0f, 1.0f);
    nuQuat expected;
    expected.Slerp(start, quarterZ, 0.3f);

    nuQuat from = start;
    from.Slerp(from, quarterZ, 0.3f);
    EXPECT_EQ(from, expected);

    nuQuat to = quarterZ;
    to.Slerp(start, to, 0.3f);
    EXPECT_EQ(to, expected);
}

TEST(QuatTest, MatrixOfAQuarterTurn) {
    EXPECT_TRUE(
        Mat3Near(quarterZ.ToMat3(), nuMat3(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1e-6f));
    // The 4x4 form holds the transpose of the 3x3 block.
    const nuMat4 m4 = quarterZ.ToMat4();
    EXPECT_TRUE(MatricesNear(m4,
                             nuMat4(0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f),
                             4, 1e-6f));
    // A non-unit quaternion is not normalised: the matrix scales.
    EXPECT_EQ(nuQuat(0.0f, 0.0f, 2.0f, 0.0f).ToMat3()[0][0], -7.0f);
}

TEST(QuatTest, ToRotationGivesTheFullAngleAndASnappedAxis) {
    const struct {
        nuQuat q;
        nuVec3 vec;
        float angle;
    } cases[] = {
        {nuQuat(0.0f, 0.0f, 0.0f, 1.0f), nuVec3(0.0f, 0.0f, 1.0f), 0.0f},
        {quarterZ, nuVec3(0.0f, 0.0f, 1.0f), 90.0f},
        // w = −1: a = π but no axis; the snapping rule makes it (0, 0, −1).
        {nuQuat(0.0f, 0.0f, 0.0f, -1.0f), nuVec3(0.0f, 0.0f, -1.0f), 360.0f},
        {nuQuat(1.0f, 0.0f, 0.0f, 0.0f), nuVec3(1.0f, 0.0f, 0.0f), 180.0f},
    };
    for (const auto& c : cases) {
        const nuRotation r = c.q.ToRotation();
        EXPECT_EQ(r.GetVec(), c.vec) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;
        EXPECT_NEAR(r.GetAngle(), c.angle, 1e-4f);
        EXPECT_EQ(r.GetOrigin(), vec3_zero);
        EXPECT_FALSE(r.IsMatrixCached());
    }
}

TEST(QuatTest, AngularVelocityIsTheAxisTimesHalfTheAngle) {
    EXPECT_TRUE(Vec3Near(quarterZ.ToAngularVelocity(), nuVec3(0.0f, 0.0f, nuMath::PI / 4.0f), 1e-6f));
    EXPECT_EQ(nuQuat(0.0f, 0.0f, 0.0f, 1.0f).ToAngularVelocity(), vec3_zero);
}

TEST(QuatTest, CompressionDropsTheSignOfW) {
    const nuQuat negative(0.1f, 0.2f, 0.3f, -0.927f);
    const nuCQuat c = negative.ToCQuat();
    EXPECT_EQ(c, nuCQuat(-0.1f, -0.2f, -0.3f));
    const nuQuat expanded = c.ToQuat();
    EXPECT_NEAR(expanded.w, 0.927f, 1e-3f);
    EXPECT_TRUE(Mat3Near(c.ToMat3(), negative.ToMat3(), 1e-3f));

    // −0 counts as non-negative.
    EXPECT_EQ(nuQuat(0.5f, 0.0f, 0.0f, -0.0f).ToCQuat(), nuCQuat(0.5f, 0.0f, 0.0f));
    // A vector part slightly longer than 1 takes the absolute value under the root.
    EXPECT_NEAR(nuCQuat(0.6f, 0.8f, 0.1f).ToQuat().w, 0.1f, 1e-6f);
    EXPECT_EQ(nuCQuat(0.0f, 0.0f, 0.0f).ToQuat(), nuQuat(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(QuatTest, CompressedConversionsGoThroughTheExpandedQuaternion) {
    RandomRotations random(31);
    for (int trial = 0; trial < 50; trial++) {
        const nuQuat q = random.NextQuat();
        const nuCQuat c = q.ToCQuat();
        const nuQuat e = c.ToQuat();
        EXPECT_GE(e.w, 0.0f);
        EXPECT_TRUE(Mat3Near(c.ToMat3(), q.ToMat3(), 1e-4f)) << "trial " << trial;
        EXPECT_TRUE(MatricesNear(c.ToMat4(), q.ToMat4(), 4, 1e-4f)) << "trial " << trial;
        const nuAngles a = c.ToAngles();
        const nuAngles b = e.ToAngles();
        EXPECT_EQ(a.pitch, b.pitch);
        EXPECT_EQ(a.yaw, b.yaw);
        const nuRotation rc = c.ToRotation();
        const nuRotation re = e.ToRotation();
        EXPECT_EQ(rc.GetVec(), re.GetVec());
        EXPECT_EQ(rc.GetAngle(), re.GetAngle());
    }
}

TEST(QuatTest, LayoutIsConsecutiveFloats) {
    // Arrays of quaternions go to the SIMD kernels as plain floats.
    static_assert(sizeof(nuQuat) == 4 * sizeof(float));
    static_assert(sizeof(nuCQuat) == 3 * sizeof(float));
    nuQuat q[2] = {nuQuat(1.0f, 2.0f, 3.0f, 4.0f), nuQuat(5.0f, 6.0f, 7.0f, 8.0f)};
    EXPECT_EQ(q[0].ToFloatPtr()[6], 7.0f);
    q[1][3] = 9.0f;
    EXPECT_EQ(q[1].w, 9.0f);
}

TEST(QuatTest, ToStringPrintsTheComponents) {
    EXPECT_STREQ(nuQuat(0.5f, -0.25f, 0.0f, 1.0f).ToString(), "0.5 -0.25 0 1");
    EXPECT_STREQ(nuQuat(0.123456f, 0.0f, 0.0f, 1.0f).ToString(4), "0.1235 0 0 1");
    EXPECT_STREQ(nuCQuat(0.5f, -0.25f, 0.126f).ToString(), "0.5 -0.25 0.13");
}
