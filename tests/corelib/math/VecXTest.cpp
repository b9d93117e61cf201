// The dynamic vector: storage kinds and their padding, temporaries in the scratch area,
// and the element-wise operations.

#include <gtest/gtest.h>

#include <cmath>

#include "../HeapTestUtil.h"
#include "MathTestUtil.h"
#include "TestHost.h"
#include "corelib/math/VecX.h"

namespace {

class VecXTest : public ::testing::Test {
protected:
    void SetUp() override { nuVecX::ResetScratch(); }

    TestHost host;
    SIMDScope simd;
};

nuVecX MakeVec(std::initializer_list<float> values) {
    nuVecX v;
    v.SetSize(static_cast<int>(values.size()));
    int i = 0;
    for (const float f : values) {
        v[i++] = f;
    }
    return v;
}

} // namespace

TEST_F(VecXTest, SizesRoundStorageUpToFourFloatsAndZeroTheTail) {
    nuVecX v;
    EXPECT_EQ(v.GetSize(), 0);
    EXPECT_EQ(v.GetAllocated(), 0);
    EXPECT_EQ(v.ToFloatPtr(), nullptr);

    v.SetSize(5);
    EXPECT_EQ(v.GetAllocated(), 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.ToFloatPtr()) % 16, 0u);
    for (int i = 5; i < 8; i++) {
        EXPECT_EQ(v.ToFloatPtr()[i], 0.0f) << i;
    }
    float* storage = v.ToFloatPtr();
    for (int i = 0; i < 8; i++) {
        storage[i] = 7.0f;
    }
    // Shrinking keeps the storage and zeroes the tail of the new size.
    v.SetSize(3);
    EXPECT_EQ(v.ToFloatPtr(), storage);
    EXPECT_EQ(v.GetAllocated(), 8);
    EXPECT_EQ(storage[2], 7.0f);
    EXPECT_EQ(storage[3], 0.0f);
    // Growing within the storage keeps it too; beyond it takes a new block.
    v.SetSize(8);
    EXPECT_EQ(v.ToFloatPtr(), storage);
    v.SetSize(9);
    EXPECT_EQ(v.GetAllocated(), 12);
    EXPECT_EQ(v.ToFloatPtr()[9], 0.0f);
    EXPECT_EQ(v.ToFloatPtr()[11], 0.0f);
}

TEST_F(VecXTest, CallerStorageIsNeverReplacedOrReleased) {
    const int before = LocalStats().num;
    alignas(16) float buffer[16];
    for (float& f : buffer) {
        f = 5.0f;
    }
    {
        nuVecX v;
        v.SetSize(4); // owned first: SetData releases it
        v.SetData(6, buffer);
        EXPECT_EQ(v.GetAllocated(), -1);
        EXPECT_EQ(v.GetSize(), 6);
        EXPECT_EQ(buffer[5], 5.0f);
        EXPECT_EQ(buffer[6], 0.0f);
        EXPECT_EQ(buffer[7], 0.0f);
        v.SetSize(13);
        EXPECT_EQ(v.ToFloatPtr(), buffer);
        EXPECT_EQ(buffer[13], 0.0f);
        EXPECT_EQ(LocalStats().num, before);
    }
    EXPECT_EQ(LocalStats().num, before);
    EXPECT_EQ(buffer[0], 5.0f);
}

TEST_F(VecXTest, OperatorsReturnTemporariesFromTheScratchArea) {
    const nuVecX a = MakeVec({5.0f, 7.0f, 9.0f});
    const nuVecX b = MakeVec({1.0f, 2.0f, 3.0f});
    const int before = LocalStats().num;
    {
        const nuVecX difference = a - b;
        EXPECT_EQ(difference.GetSize(), 3);
        EXPECT_EQ(difference[0], 4.0f);
        EXPECT_EQ(difference[1], 5.0f);
        EXPECT_EQ(difference[2], 6.0f);
        EXPECT_EQ(difference.ToFloatPtr()[3], 0.0f);
        const nuVecX negated = -a;
        EXPECT_EQ(negated[1], -7.0f);
        // One after the other: 4 storage floats apart.
        EXPECT_EQ(negated.ToFloatPtr(), difference.ToFloatPtr() + 4);
        EXPECT_EQ(LocalStats().num, before);

        // An assignment copies into owned storage and frees the area for reuse.
        nuVecX kept;
        kept = a - b;
        EXPECT_EQ(kept[2], 6.0f);
        EXPECT_NE(kept.ToFloatPtr(), difference.ToFloatPtr());
        const nuVecX next = -b;
        EXPECT_EQ(next.ToFloatPtr(), difference.ToFloatPtr());
    }
    // Temporaries release nothing; the kept vector released its own block.
    EXPECT_EQ(LocalStats().num, before);
}

TEST_F(VecXTest, TemporariesBeyondTheScratchAreaGetOwnedStorage) {
    const int before = LocalStats().num;
    {
        nuVecX a;
        a.Zero(2000);
        a[1999] = 3.0f;
        const nuVecX negated = -a;
        EXPECT_EQ(negated.GetSize(), 2000);
        EXPECT_EQ(negated[1999], -3.0f);
        EXPECT_TRUE(std::signbit(negated[0]));
    }
    EXPECT_EQ(LocalStats().num, before);
}

TEST_F(VecXTest, NegationFlipsTheSignBitOfZero) {
    const nuVecX zero = MakeVec({0.0f, -0.0f});
    const nuVecX negated = -zero;
    EXPECT_TRUE(std::signbit(negated[0]));
    EXPECT_FALSE(std::signbit(negated[1]));
}

TEST_F(VecXTest, DotProductAndScaling) {
    nuVecX a = MakeVec({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    const nuVecX b = MakeVec({2.0f, 0.5f, -1.0f, 0.25f, 2.0f});
    EXPECT_EQ(a * b, 2.0f + 1.0f - 3.0f + 1.0f + 10.0f);
    EXPECT_EQ(nuVecX() * nuVecX(), 0.0f);
    a *= -2.0f;
    EXPECT_EQ(a[4], -10.0f);
    EXPECT_EQ(a.ToFloatPtr()[5], 0.0f);
}

TEST_F(VecXTest, CopiesAndAssignmentOwnTheirStorage) {
    const nuVecX a = MakeVec({1.0f, 2.0f, 3.0f});
    nuVecX copy(a);
    EXPECT_NE(copy.ToFloatPtr(), a.ToFloatPtr());
    EXPECT_EQ(copy.GetAllocated(), 4);
    EXPECT_EQ(copy[2], 3.0f);
    nuVecX assigned;
    assigned = a;
    assigned = assigned; // self-assignment keeps the values
    EXPECT_EQ(assigned[1], 2.0f);
    EXPECT_EQ(assigned.GetSize(), 3);
}

TEST_F(VecXTest, ZeroAndFillRandom) {
    nuVecX v;
    v.FillRandom(3, 0, 0.0f, 1.0f);
    // seed 0 → 1, then 69070.
    EXPECT_EQ(v[0], 1.0f / 32768.0f);
    EXPECT_EQ(v[1], static_cast<float>(69070 & 0x7fff) / 32768.0f);
    const float first = v[0];

    nuVecX scaled;
    scaled.FillRandom(64, 12345, -2.0f, 6.0f);
    for (int i = 0; i < 64; i++) {
        EXPECT_GE(scaled[i], -2.0f);
        EXPECT_LT(scaled[i], 6.0f);
    }
    // The same seed gives the same sequence.
    v.FillRandom(3, 0, 0.0f, 1.0f);
    EXPECT_EQ(v[0], first);

    v.Zero(6);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v.ToFloatPtr()[i], 0.0f);
    }

    // Without a length the size stays.
    v.FillRandom(5, 3, 1.0f, 2.0f);
    v.Zero();
    EXPECT_EQ(v.GetSize(), 5);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(v.ToFloatPtr()[i], 0.0f);
    }
}

TEST_F(VecXTest, SwapElements) {
    nuVecX v;
    v.SetSize(3);
    v[0] = 1.0f;
    v[1] = 2.0f;
    v[2] = 3.0f;
    v.SwapElements(0, 2);
    v.SwapElements(1, 1);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 1.0f);
}
