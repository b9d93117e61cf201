// Joint matrices and their conversion to joint quaternions.

#include <gtest/gtest.h>

#include <cmath>

#include "../math/MathTestUtil.h"
#include "corelib/geometry/JointTransform.h"

namespace {

nuJointMat MakeJoint(const nuMat3& rotation, const nuVec3& translation) {
    nuJointMat m;
    m.SetRotation(rotation);
    m.SetTranslation(translation);
    return m;
}

} // namespace

TEST(JointTransformTest, RowsHoldTheTransposedRotationAndTheTranslation) {
    const nuMat3 rotation(1, 2, 3, 4, 5, 6, 7, 8, 9);
    const nuJointMat m = MakeJoint(rotation, nuVec3(10, 11, 12));
    const float expected[12] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(m.mat[i], expected[i]) << i;
    }
    EXPECT_TRUE(m.ToMat3().Compare(rotation));
    EXPECT_EQ(m.ToVec3(), nuVec3(10, 11, 12));
}

TEST(JointTransformTest, ConversionOfKnownRotations) {
    const float h = std::sqrt(0.5f);
    struct jointCase_t {
        const char* name;
        float rows[12];
        nuQuat expected;
    };
    const jointCase_t cases[] = {
        {"identity", {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7}, nuQuat(0, 0, 0, 1)},
        // Trace −1: built from the first diagonal element.
        {"half turn about x", {1, 0, 0, 5, 0, -1, 0, 6, 0, 0, -1, 7}, nuQuat(1, 0, 0, 0)},
        {"half turn about y", {-1, 0, 0, 5, 0, 1, 0, 6, 0, 0, -1, 7}, nuQuat(0, 1, 0, 0)},
        {"half turn about z", {-1, 0, 0, 5, 0, -1, 0, 6, 0, 0, 1, 7}, nuQuat(0, 0, 1, 0)},
        {"quarter turn about z", {0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 1, 7}, nuQuat(0, 0, h, h)},
    };
    for (const auto& c : cases) {
        nuJointMat m;
        for (int i = 0; i < 12; i++) {
            m.mat[i] = c.rows[i];
        }
        nuJointQuat jq;
        jq.w = 42.0f;
        nuJointQuat& result = m.ToJointQuat(jq);
        EXPECT_EQ(&result, &jq) << c.name;
        EXPECT_FLOAT_EQ(jq.q.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(jq.q.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(jq.q.z, c.expected.z) << c.name;
        EXPECT_FLOAT_EQ(jq.q.w, c.expected.w) << c.name;
        EXPECT_EQ(jq.t, nuVec3(5, 6, 7)) << c.name;
        EXPECT_EQ(jq.w, 42.0f) << c.name; // the padding float is not written
    }
}

TEST(JointTransformTest, ConversionInvertsTheQuaternionMatrix) {
    // A joint matrix holds the transposed nuMat3 of its rotation, so converting it back
    // must give the same rotation, up to the sign of the quaternion. Random rotations reach
    // all four branches.
    RandomRotations rotations(7);
    for (int n = 0; n < 200; n++) {
        const nuQuat q = rotations.NextQuat();
        const nuJointMat m = MakeJoint(q.ToMat3(), nuVec3(1.0f, -2.0f, float(n)));
        nuJointQuat jq;
        m.ToJointQuat(jq);
        const float sign = (q.x * jq.q.x + q.y * jq.q.y + q.z * jq.q.z + q.w * jq.q.w) < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(jq.q[i] * sign, q[i], 1e-5f) << "rotation " << n << " component " << i;
        }
        EXPECT_EQ(jq.t, nuVec3(1.0f, -2.0f, float(n)));
    }
}
