// The process-wide random generator: its sequence is replayed by effects and games, so
// the tests pin the exact values.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "TestHost.h"
#include "corelib/Lib.h"
#include "corelib/math/Random.h"

namespace {

// The seed after each of the first eight draws from 0, and the 15-bit value r drawn.
struct draw_t {
    uint32_t seed;
    int r;
};
constexpr draw_t SEQUENCE[] = {
    {2531011u, 19},       {505908858u, 3859}, {3539360597u, 27003}, {159719620u, 1218},
    {2727824503u, 20811}, {773150046u, 5898}, {548247209u, 4182},   {2115878600u, 16142},
};

// Each test starts from seed 0 and leaves the process's seed as it found it.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = randomSeed;
        randomSeed = 0;
    }
    void TearDown() override { randomSeed = saved; }

private:
    uint32_t saved = 0;
};

} // namespace

TEST_F(RandomTest, FloatFollowsTheFixedSequence) {
    for (const draw_t& draw : SEQUENCE) {
        EXPECT_EQ(Random_Float(), static_cast<float>(draw.r) / 32768.0f) << "r " << draw.r;
        EXPECT_EQ(randomSeed, draw.seed);
    }
    // The first draw from 0 is 19 / 32768.
    randomSeed = 0;
    EXPECT_EQ(Random_Float(), 5.79833984375e-4f);
}

TEST_F(RandomTest, EveryOperationDrawsOnceFromTheSameSequence) {
    // Whichever operation draws, the sequence moves on by one step.
    EXPECT_EQ(Random_IntRange(-50, 49), -50);
    EXPECT_EQ(Random_FloatRange(-1.0f, 1.0f), 3859.0f / 16384.0f - 1.0f);
    EXPECT_EQ(Random_FloatFromRange(floatRange_t{10.0f, 12.0f}), 10.0f + 27003.0f / 16384.0f);
    EXPECT_EQ(Random_IntRange(-50, 49), -47);
    EXPECT_EQ(Random_Float(), 20811.0f / 32768.0f);
    EXPECT_EQ(randomSeed, SEQUENCE[4].seed);

    randomSeed = 0;
    const int expected[] = {-50, -39, 32, -47, 13, -33, -38, -1};
    for (int value : expected) {
        EXPECT_EQ(Random_IntRange(-50, 49), value);
    }
}

TEST_F(RandomTest, RangesHoldTheirEnds) {
    // A width of one always gives the one value; r below 16384 gives the lower of two.
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(Random_IntRange(5, 5), 5);
        EXPECT_EQ(Random_FloatRange(2.0f, 2.0f), 2.0f);
    }
    randomSeed = 0;
    for (const draw_t& draw : SEQUENCE) {
        EXPECT_EQ(Random_IntRange(0, 1), draw.r < 16384 ? 0 : 1) << "r " << draw.r;
    }
}

TEST_F(RandomTest, WideIntegerRangesStayInRange) {
    // Widths up to 65538 are what callers use; wider ones no longer overflow.
    const int widest[] = {38, 7718, 54007, 2436, 41623, 11796, 8364, 32284};
    for (int value : widest) {
        EXPECT_EQ(Random_IntRange(0, 65537), value);
    }
    randomSeed = 0;
    const int full[] = {-2144993280, -1641676800, 1391853568,  -1987837952,
                        580255744,   -1374420992, -1599340544, -31719424};
    for (int value : full) {
        EXPECT_EQ(Random_IntRange(INT_MIN, INT_MAX), value);
    }
}

TEST_F(RandomTest, ReseedFromClockMultipliesBySystemMilliseconds) {
    TestHost host;
    host.sys.milliseconds = 1000;
    randomSeed = 5;
    EXPECT_EQ(Random_ReseedFromClock(), 5000u);
    EXPECT_EQ(randomSeed, 5000u);

    // The product wraps in 32 bits, and a seed of 0 stays 0.
    randomSeed = 0x80000001u;
    host.sys.milliseconds = 2;
    EXPECT_EQ(Random_ReseedFromClock(), 2u);
    randomSeed = 0;
    host.sys.milliseconds = 12345;
    EXPECT_EQ(Random_ReseedFromClock(), 0u);
}

TEST_F(RandomTest, ReseedWithoutHostSystemKeepsTheSeed) {
    nuSys* saved = nuLib::hostSys;
    nuLib::hostSys = nullptr;
    randomSeed = 77;
    EXPECT_EQ(Random_ReseedFromClock(), 77u);
    nuLib::hostSys = saved;
}

TEST_F(RandomTest, PrivateSequenceBySwappingTheSeed) {
    // Draw from a stored seed, then put the process's seed back: its sequence goes on
    // undisturbed.
    Random_Float();
    const uint32_t processSeed = randomSeed;
    randomSeed = 0;
    const float first = Random_Float();
    randomSeed = processSeed;
    EXPECT_EQ(first, 19.0f / 32768.0f);
    EXPECT_EQ(Random_Float(), 3859.0f / 32768.0f);
}
