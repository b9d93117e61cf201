// The hash index: sizes, lazy allocation, bucket chains, removal with renumbering, copies
// and the spread report, and a long mixed run checked against a plain model.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "TestHost.h"
#include "corelib/HashIndex.h"

namespace {

std::vector<int> Chain(const nuHashIndex& index, int key) {
    std::vector<int> chain;
    for (int i = index.First(key); i != -1; i = index.Next(i)) {
        chain.push_back(i);
        if (chain.size() > 10000) {
            ADD_FAILURE() << "chain does not end";
            break;
        }
    }
    return chain;
}

} // namespace

TEST(HashIndexTest, SizesAtInit) {
    const struct {
        int hashSize;
        int indexSize;
        int expectedHash;
        int expectedIndex;
    } cases[] = {
        {100, -5, 128, 0}, {0, 0, 1024, 0},          {-7, 16, 1024, 16},       {1, 1, 1, 1},
        {64, 3, 64, 3},    {1 << 30, 0, 1 << 30, 0}, {INT_MAX, 0, 1 << 30, 0},
    };
    for (const auto& c : cases) {
        nuHashIndex index(c.hashSize, c.indexSize);
        EXPECT_EQ(index.GetHashSize(), c.expectedHash) << c.hashSize;
        EXPECT_EQ(index.GetIndexSize(), c.expectedIndex) << c.indexSize;
        EXPECT_EQ(index.GetGranularity(), 1024);
        EXPECT_FALSE(index.IsAllocated());
        EXPECT_EQ(index.Allocated(), 0u) << "nothing allocated before the first Add";
    }
    nuHashIndex standard;
    EXPECT_EQ(standard.GetHashSize(), 1024);
    EXPECT_EQ(standard.GetIndexSize(), 1024);
}

TEST(HashIndexTest, SizeHelpers) {
    const struct {
        int n;
        int rounded;
    } rounding[] = {{-1, 1024},   {0, 1024},    {1, 1},
                    {2, 2},       {3, 4},       {100, 128},
                    {1024, 1024}, {1025, 2048}, {(1 << 30) + 1, 1 << 30}};
    for (const auto& c : rounding) {
        EXPECT_EQ(nuHashIndex::RoundHashSize(c.n), c.rounded) << c.n;
    }
    EXPECT_EQ(nuHashIndex::NextPowerOfTwo(1), 1);
    EXPECT_EQ(nuHashIndex::NextPowerOfTwo(5), 8);
    EXPECT_EQ(nuHashIndex::NextPowerOfTwo(1 << 30), 1 << 30);
    EXPECT_TRUE(nuHashIndex::IsPowerOfTwo(1));
    EXPECT_TRUE(nuHashIndex::IsPowerOfTwo(1 << 30));
    EXPECT_FALSE(nuHashIndex::IsPowerOfTwo(0));
    EXPECT_FALSE(nuHashIndex::IsPowerOfTwo(-8));
    EXPECT_FALSE(nuHashIndex::IsPowerOfTwo(12));
    EXPECT_EQ(nuHashIndex::ClampIndexSize(-3), 0);
    EXPECT_EQ(nuHashIndex::ClampIndexSize(7), 7);
}

TEST(HashIndexTest, LookupsOnAnEmptyIndexAnswerMinusOne) {
    nuHashIndex index;
    for (int key : {0, 1, -1, 12345, INT_MIN, INT_MAX}) {
        EXPECT_EQ(index.First(key), -1) << key;
    }
    EXPECT_EQ(index.Next(0), -1);
    EXPECT_EQ(index.Next(99999), -1);
    EXPECT_EQ(index.Allocated(), 0u);
    EXPECT_EQ(index.Size(), sizeof(nuHashIndex));
}

TEST(HashIndexTest, FirstAddAllocatesAndTheChainGrowsByGranularity) {
    nuHashIndex index(1024, 0);
    index.Add(5, 0);
    EXPECT_TRUE(index.IsAllocated());
    EXPECT_EQ(index.GetIndexSize(), 1);
    EXPECT_EQ(index.Allocated(), 1024u * 4 + 4);

    index.Add(5, 3);
    EXPECT_EQ(index.GetIndexSize(), 1024);
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{3, 0})) << "the newest index leads its bucket";
    EXPECT_EQ(index.Next(0), -1);
    EXPECT_EQ(index.First(6), -1);

    index.SetGranularity(16);
    index.Add(1, 1030);
    EXPECT_EQ(index.GetIndexSize(), 1040);

    index.Add(7, -1);
    EXPECT_EQ(index.First(7), -1) << "a negative index is ignored";
}

// An owner adding its indices in order grows the chain by half its size each time, so
// a chain of a million indices takes a few dozen copies, not one per granularity step.
// Indices added out of order still grow it only to the granularity step that holds them.
TEST(HashIndexTest, AChainFilledInOrderGrowsGeometrically) {
    nuHashIndex index(1024, 16);
    index.SetGranularity(16);
    int sizes = 0;
    int last = 0;
    for (int i = 0; i < 1000000; i++) {
        index.Add(i * 7, i);
        if (index.GetIndexSize() != last) {
            last = index.GetIndexSize();
            EXPECT_EQ(last % 16, 0) << last;
            sizes++;
        }
    }
    EXPECT_LT(sizes, 45);
    EXPECT_LE(index.GetIndexSize(), 1500016);
    for (const int i : {0, 1, 4095, 999999}) {
        bool found = false;
        for (int j = index.First(i * 7); j != -1; j = index.Next(j)) {
            found = found || j == i;
        }
        EXPECT_TRUE(found) << i;
    }

    nuHashIndex sparse(16, 16);
    sparse.SetGranularity(16);
    sparse.Add(1, 0);
    sparse.Add(1, 100);
    EXPECT_EQ(sparse.GetIndexSize(), 112);
}

TEST(HashIndexTest, KeysDifferingAboveTheMaskShareABucket) {
    nuHashIndex index(16, 16);
    index.Add(3, 0);
    index.Add(3 + 16, 1);
    index.Add(3 + 1024, 2);
    index.Add(-13, 3); // -13 & 15 == 3
    EXPECT_EQ(Chain(index, 3), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(Chain(index, 19), Chain(index, 3));
}

TEST(HashIndexTest, Remove) {
    nuHashIndex index(16, 16);
    for (int i = 0; i < 3; i++) {
        index.Add(4, i);
    }
    index.Remove(4, 1);
    EXPECT_EQ(Chain(index, 4), (std::vector<int>{2, 0})) << "removing the middle keeps the ends linked";
    index.Remove(4, 2);
    EXPECT_EQ(Chain(index, 4), (std::vector<int>{0}));
    index.Remove(4, 9);
    index.Remove(4, -1);
    index.Remove(4, 100);
    EXPECT_EQ(Chain(index, 4), (std::vector<int>{0})) << "absent and out-of-range indices change nothing";
    index.Remove(4, 0);
    EXPECT_EQ(index.First(4), -1);

    nuHashIndex unallocated;
    unallocated.Remove(1, 0);
    EXPECT_FALSE(unallocated.IsAllocated());
}

TEST(HashIndexTest, RemoveAndRenumber) {
    nuHashIndex index(16, 16);
    for (int i = 0; i < 3; i++) {
        index.Add(7, i);
    }
    index.Add(2, 3);
    index.Add(9, 4);
    index.RemoveAndRenumber(7, 1);
    EXPECT_EQ(Chain(index, 7), (std::vector<int>{1, 0}));
    EXPECT_EQ(Chain(index, 2), (std::vector<int>{2}));
    EXPECT_EQ(Chain(index, 9), (std::vector<int>{3}));
    EXPECT_EQ(index.Next(4), -1) << "the last slot is cleared";

    index.RemoveAndRenumber(7, 50);
    index.RemoveAndRenumber(7, -1);
    EXPECT_EQ(Chain(index, 7), (std::vector<int>{1, 0}));
}

TEST(HashIndexTest, FreeClearAndReset) {
    nuHashIndex index(32, 8);
    index.SetGranularity(4);
    index.Add(1, 2);
    index.Free();
    EXPECT_FALSE(index.IsAllocated());
    EXPECT_EQ(index.First(1), -1);
    EXPECT_EQ(index.GetHashSize(), 32);
    EXPECT_EQ(index.GetIndexSize(), 8);
    EXPECT_EQ(index.Allocated(), 0u);

    index.Clear(100, -2);
    EXPECT_EQ(index.GetHashSize(), 128);
    EXPECT_EQ(index.GetIndexSize(), 0);
    EXPECT_EQ(index.GetGranularity(), 4) << "clearing keeps the granularity";

    index.Reset(8, 0);
    EXPECT_TRUE(index.IsAllocated());
    EXPECT_EQ(index.GetIndexSize(), 1);
    EXPECT_EQ(index.Allocated(), 8u * 4 + 4);
    EXPECT_EQ(index.First(3), -1);

    index.Init(64, 64);
    EXPECT_FALSE(index.IsAllocated());
    EXPECT_EQ(index.GetGranularity(), 1024);
}

TEST(HashIndexTest, ResizeIndex) {
    const struct {
        int granularity;
        int request;
        int expected;
    } cases[] = {
        {1024, 1, 1024},
        {1024, 1024, 1024},
        {16, 17, 32},
        {0, 5, 5},
        {-3, 5, 5},
        {7, 15, 21},
        {1024, INT_MAX - 5, INT_MAX - 5}, // rounding up would pass the int32 range
    };
    for (const auto& c : cases) {
        nuHashIndex index(16, 0);
        index.SetGranularity(c.granularity);
        index.ResizeIndex(c.request);
        EXPECT_EQ(index.GetIndexSize(), c.expected) << c.granularity << " / " << c.request;
        EXPECT_FALSE(index.IsAllocated()) << "an unallocated index only records the size";
    }

    nuHashIndex index(16, 4);
    index.Add(1, 3);
    index.SetGranularity(8);
    index.ResizeIndex(2);
    EXPECT_EQ(index.GetIndexSize(), 4) << "never shrinks";
    index.ResizeIndex(9);
    EXPECT_EQ(index.GetIndexSize(), 16);
    EXPECT_EQ(Chain(index, 1), (std::vector<int>{3}));
    EXPECT_EQ(index.Next(15), -1);
}

TEST(HashIndexTest, Copies) {
    nuHashIndex source(16, 4);
    source.SetGranularity(4);
    source.Add(1, 0);
    source.Add(1, 5);

    nuHashIndex copy(source);
    EXPECT_EQ(copy.GetHashSize(), 16);
    EXPECT_EQ(copy.GetIndexSize(), 8);
    EXPECT_EQ(copy.GetGranularity(), 4);
    EXPECT_EQ(Chain(copy, 1), (std::vector<int>{5, 0}));
    copy.Add(1, 2);
    EXPECT_EQ(Chain(source, 1), (std::vector<int>{5, 0})) << "the copy has its own tables";

    nuHashIndex target(256, 2048);
    target.Add(3, 1);
    target = source;
    EXPECT_EQ(target.GetHashSize(), 16);
    EXPECT_EQ(target.GetIndexSize(), 8);
    EXPECT_EQ(Chain(target, 1), (std::vector<int>{5, 0}));
    EXPECT_EQ(target.First(3), -1);

    target = target;
    EXPECT_EQ(Chain(target, 1), (std::vector<int>{5, 0}));

    const nuHashIndex empty(64, 32);
    target = empty;
    EXPECT_FALSE(target.IsAllocated());
    EXPECT_EQ(target.GetHashSize(), 64);
    EXPECT_EQ(target.GetIndexSize(), 32);
    EXPECT_EQ(target.Allocated(), 0u);
    EXPECT_EQ(target.First(1), -1);
}

TEST(HashIndexTest, SpreadPercent) {
    nuHashIndex even(8, 8);
    EXPECT_EQ(even.SpreadPercent(), 100) << "unallocated";
    for (int i = 0; i < 8; i++) {
        even.Add(i, i);
    }
    EXPECT_EQ(even.SpreadPercent(), 100);

    nuHashIndex lumped(8, 8);
    for (int i = 0; i < 8; i++) {
        lumped.Add(0, i);
    }
    EXPECT_EQ(lumped.SpreadPercent(), 25);

    nuHashIndex single(8, 8);
    single.Add(0, 0);
    EXPECT_EQ(single.SpreadPercent(), 100);

    nuHashIndex terrible(1, 64);
    for (int i = 0; i < 64; i++) {
        terrible.Add(0, i);
    }
    EXPECT_EQ(terrible.SpreadPercent(), 100) << "one bucket holds the average exactly";

    nuHashIndex twoBuckets(2, 64);
    for (int i = 0; i < 40; i++) {
        twoBuckets.Add(0, i);
    }
    EXPECT_EQ(twoBuckets.SpreadPercent(), 5) << "100 - (19 + 19) * 100 / 40";

    nuHashIndex floor(8, 16);
    for (int i = 0; i < 16; i++) {
        floor.Add(0, i);
    }
    EXPECT_EQ(floor.SpreadPercent(), 0) << "an error above the total stops at 0";
}

TEST(HashIndexTest, AddOfTheLargestIndexIsRefused) {
    TestHost host;
    nuHashIndex index(16, 16);
    EXPECT_THROW(index.Add(1, INT_MAX), TestFatalError);
    ASSERT_EQ(host.common.fatalErrors.size(), 1u);
    EXPECT_EQ(host.common.fatalErrors[0], "nuHashIndex::Add: index 2147483647 out of range");
    EXPECT_FALSE(index.IsAllocated());
}

// An owner's array with deletions from the middle, mirrored in a plain vector of keys:
// every element must stay reachable under its key, and nothing else.
TEST(HashIndexTest, StaysConsistentWithItsOwner) {
    std::mt19937 random(1234);
    nuHashIndex index(64, 16);
    index.SetGranularity(16);
    std::vector<int> keys;
    for (int step = 0; step < 3000; step++) {
        if (keys.empty() || random() % 3 != 0) {
            const int key = static_cast<int>(random() % 500) - 250;
            index.Add(key, static_cast<int>(keys.size()));
            keys.push_back(key);
        } else {
            const int victim = static_cast<int>(random() % keys.size());
            index.RemoveAndRenumber(keys[static_cast<size_t>(victim)], victim);
            keys.erase(keys.begin() + victim);
        }
    }
    ASSERT_FALSE(keys.empty());
    for (int key = -250; key < 250; key++) {
        std::vector<int> expected;
        for (size_t i = 0; i < keys.size(); i++) {
            if ((keys[i] & 63) == (key & 63)) {
                expected.push_back(static_cast<int>(i));
            }
        }
        std::vector<int> found = Chain(index, key);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected) << "bucket of key " << key;
    }
}
