// Tests of the engine heap: the size limit, the live and frame statistics, the table of
// other modules' statistics and the "memoryDump" report. The statistics are process-wide
// and every test of this program may allocate, so the tests compare before and after
// rather than absolute values, and each unregisters what it registered.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <latch>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeapTestUtil.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"

namespace {

// Stand-ins for the statistics exports of other modules. Each reports the record set for
// it, counts its calls and notes whether it was handed anything but a zero-filled record.
constexpr int NUM_FAKES = 10;
moduleMemoryStats_t fakeRecords[NUM_FAKES];
int fakeCalls[NUM_FAKES];
bool fakeGotDirtyRecord = false;

template <int N>
void FakeModuleStats(moduleMemoryStats_t* stats) {
    if (stats->num != 0 || stats->minSize != 0 || stats->maxSize != 0 || stats->totalSize != 0) {
        fakeGotDirtyRecord = true;
    }
    fakeCalls[N]++;
    *stats = fakeRecords[N];
}

template <int... N>
constexpr std::array<memoryStatsFunc_t, sizeof...(N)> MakeFakes(std::integer_sequence<int, N...>) {
    return {&FakeModuleStats<N>...};
}

constexpr std::array<memoryStatsFunc_t, NUM_FAKES> fakes =
    MakeFakes(std::make_integer_sequence<int, NUM_FAKES>());

// Fake i reports 100 + i live blocks unless a test says otherwise, so the dump's module
// lines tell which fake sits in which slot.
constexpr int FAKE_NUM_BASE = 100;

struct frameStats_t {
    moduleMemoryStats_t allocs;
    moduleMemoryStats_t frees;
};

frameStats_t FrameStats() {
    frameStats_t stats;
    Mem_GetFrameStats(stats.allocs, stats.frees);
    return stats;
}

moduleMemoryStats_t Record(int32_t num, int32_t minSize, int32_t maxSize, int64_t totalSize) {
    return moduleMemoryStats_t{num, minSize, maxSize, totalSize};
}

} // namespace

class HeapTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < NUM_FAKES; i++) {
            fakeRecords[i] = Record(FAKE_NUM_BASE + i, 16, 64, 1000);
            fakeCalls[i] = 0;
        }
        fakeGotDirtyRecord = false;
    }

    void TearDown() override {
        for (memoryStatsFunc_t fake : fakes) {
            Mem_UnregisterModuleStats(fake);
        }
    }

    void RegisterFake(int index, moduleMemoryStats_t record) {
        fakeRecords[index] = record;
        Mem_RegisterModuleStats(fakes[index]);
    }

    // Everything "memoryDump" prints.
    std::string Dump() {
        host.common.printed.clear();
        Mem_DumpCommand(nuCmdArgs());
        return host.common.printed;
    }

    // The module table in order, as the fakes' indexes read back from the dump.
    std::vector<int> TableOrder() {
        std::vector<int> order;
        std::istringstream lines(Dump());
        std::string line;
        while (std::getline(lines, line)) {
            int slot = -1;
            int num = -1;
            if (std::sscanf(line.c_str(), "  module %d: %d live", &slot, &num) == 2) {
                EXPECT_EQ(slot, static_cast<int>(order.size())) << line;
                order.push_back(num - FAKE_NUM_BASE);
            }
        }
        return order;
    }

    TestHost host;
};

//
// Allocation and release
//

TEST_F(HeapTest, ZeroSizeAndNullAreNotCounted) {
    const moduleMemoryStats_t live = LocalStats();
    Mem_ClearFrameStats();

    EXPECT_EQ(Mem_Alloc(0), nullptr);
    EXPECT_EQ(Mem_Alloc16(0), nullptr);
    EXPECT_EQ(Mem_AllocZeroed(0), nullptr);
    Mem_Free(nullptr);
    Mem_Free16(nullptr);

    EXPECT_EQ(LocalStats(), live);
    const frameStats_t frame = FrameStats();
    EXPECT_EQ(frame.allocs, CLEARED_STATS);
    EXPECT_EQ(frame.frees, CLEARED_STATS);
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

// The 2 GB requests just inside the limits are left out on purpose: the limit test is the
// heap's own, and a real allocation of that size is the machine's business.
TEST_F(HeapTest, RequestsBeyondThe32BitLimitAreFatalAndNotCounted) {
    struct oversize_t {
        const char* name;
        void* (*alloc)(size_t, memTag_t);
        size_t size;
        const char* message;
    };
    const oversize_t cases[] = {
        {"Mem_Alloc", Mem_Alloc, 2147483648u,
         "Mem_Alloc: allocation of 2147483648 bytes exceeds the 32-bit heap limit"},
        {"Mem_Alloc, largest size", Mem_Alloc, std::numeric_limits<size_t>::max(),
         "Mem_Alloc: allocation of 18446744073709551615 bytes exceeds the 32-bit heap limit"},
        {"Mem_Alloc16 keeps room for a header", Mem_Alloc16, 2147483624u,
         "Mem_Alloc16: allocation of 2147483624 bytes exceeds the 32-bit heap limit"},
        {"Mem_Alloc16", Mem_Alloc16, 2147483648u,
         "Mem_Alloc16: allocation of 2147483648 bytes exceeds the 32-bit heap limit"},
        {"Mem_AllocZeroed", Mem_AllocZeroed, 2147483648u,
         "Mem_Alloc: allocation of 2147483648 bytes exceeds the 32-bit heap limit"},
    };
    enum class host_t { Throws, Returns, Absent };

    for (const oversize_t& c : cases) {
        for (host_t mode : {host_t::Throws, host_t::Returns, host_t::Absent}) {
            SCOPED_TRACE(testing::Message() << c.name << ", host mode " << static_cast<int>(mode));
            host.common.Clear();
            host.common.fatalErrorReturns = (mode == host_t::Returns);
            nuLib::hostCommon = (mode == host_t::Absent) ? nullptr : &host.common;
            const moduleMemoryStats_t live = LocalStats();
            Mem_ClearFrameStats();

            if (mode == host_t::Throws) {
                EXPECT_THROW(c.alloc(c.size, 0), TestFatalError);
            } else {
                EXPECT_EQ(c.alloc(c.size, 0), nullptr);
            }

            nuLib::hostCommon = &host.common;
            const std::vector<std::string> expected =
                mode == host_t::Absent ? std::vector<std::string>{} : std::vector<std::string>{c.message};
            EXPECT_EQ(host.common.fatalErrors, expected);
            EXPECT_EQ(LocalStats(), live);
            EXPECT_EQ(FrameStats().allocs, CLEARED_STATS);
        }
    }
}

TEST_F(HeapTest, Alloc16BlocksAreAlignedAndEitherReleaseTakesEitherBlock) {
    const moduleMemoryStats_t before = LocalStats();
    std::vector<void*> blocks;
    for (size_t size : {1, 8, 15, 16, 17, 24, 100, 4095, 65536}) {
        void* aligned = Mem_Alloc16(size);
        ASSERT_NE(aligned, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 16, 0u) << "size " << size;
        std::memset(aligned, 0x5A, size);
        blocks.push_back(aligned);

        void* plain = Mem_Alloc(size);
        ASSERT_NE(plain, nullptr);
        std::memset(plain, 0xA5, size);
        blocks.push_back(plain);
    }
    EXPECT_EQ(LocalStats().num, before.num + static_cast<int32_t>(blocks.size()));

    for (size_t i = 0; i < blocks.size(); i++) {
        if (i % 4 < 2) {
            Mem_Free(blocks[i]);
        } else {
            Mem_Free16(blocks[i]);
        }
    }
    const moduleMemoryStats_t after = LocalStats();
    EXPECT_EQ(after.num, before.num);
    EXPECT_EQ(after.totalSize, before.totalSize);
}

TEST_F(HeapTest, AllocZeroedClearsTheRequestedBytes) {
    for (size_t size : {1, 7, 64, 1000, 4096}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        // Leave a used block behind, so a zeroed block is not zero by luck of fresh pages.
        void* dirty = Mem_Alloc(size);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xCD, size);
        Mem_Free(dirty);

        const moduleMemoryStats_t before = LocalStats();
        byte* block = static_cast<byte*>(Mem_AllocZeroed(size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + size, [](byte b) { return b == 0; }));
        EXPECT_EQ(LocalStats().num, before.num + 1);
        EXPECT_EQ(LocalStats().totalSize, before.totalSize + BlockSize(block));
        Mem_Free(block);
    }
}

TEST_F(HeapTest, DupStringCopiesTheTextIntoACountedBlock) {
    for (const std::string& text :
         {std::string(), std::string("m"), std::string("memoryDump"), std::string(300, 'x')}) {
        SCOPED_TRACE(testing::Message() << text.size() << " characters");
        const moduleMemoryStats_t before = LocalStats();
        char* copy = Mem_DupString(text.c_str());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, text.c_str());
        EXPECT_EQ(std::string(copy), text);
        EXPECT_GE(BlockSize(copy), static_cast<int32_t>(text.size() + 1));
        EXPECT_EQ(LocalStats().num, before.num + 1);
        EXPECT_EQ(LocalStats().totalSize, before.totalSize + BlockSize(copy));
        Mem_Free(copy);
    }
}

//
// Live and frame statistics
//

TEST_F(HeapTest, ReleaseLowersTheLiveCountButKeepsTheLiveExtremes) {
    const moduleMemoryStats_t before = LocalStats();
    Mem_ClearFrameStats();

    // Larger than any block counted so far, so it becomes the live maximum.
    void* block = Mem_Alloc(static_cast<size_t>(std::max(before.maxSize, 99)) + 1);
    ASSERT_NE(block, nullptr);
    const int32_t size = BlockSize(block);

    const moduleMemoryStats_t allocated = LocalStats();
    EXPECT_EQ(allocated,
              Record(before.num + 1, std::min(before.minSize, size), size, before.totalSize + size));

    Mem_Free(block);

    // num and totalSize are what is in use now; minSize and maxSize what was ever allocated.
    EXPECT_EQ(LocalStats(), Record(before.num, allocated.minSize, size, before.totalSize));
    const frameStats_t frame = FrameStats();
    EXPECT_EQ(frame.allocs, Record(1, size, size, size));
    EXPECT_EQ(frame.frees, Record(1, size, size, size));
}

TEST_F(HeapTest, FrameStatisticsCountSinceTheLastClear) {
    Mem_ClearFrameStats();
    void* small = Mem_Alloc(24);
    void* medium = Mem_Alloc(100);
    void* large = Mem_Alloc(1000);
    ASSERT_TRUE(small != nullptr && medium != nullptr && large != nullptr);
    const int32_t s = BlockSize(small);
    const int32_t m = BlockSize(medium);
    const int32_t l = BlockSize(large);
    Mem_Free(medium);

    frameStats_t frame = FrameStats();
    EXPECT_EQ(frame.allocs, Record(3, s, l, int64_t{s} + m + l));
    EXPECT_EQ(frame.frees, Record(1, m, m, m));

    // A clear starts a new frame and leaves the live statistics alone.
    const moduleMemoryStats_t live = LocalStats();
    Mem_ClearFrameStats();
    EXPECT_EQ(FrameStats().allocs, CLEARED_STATS);
    EXPECT_EQ(FrameStats().frees, CLEARED_STATS);
    EXPECT_EQ(LocalStats(), live);

    Mem_Free(small);
    Mem_Free(large);
    frame = FrameStats();
    EXPECT_EQ(frame.allocs, CLEARED_STATS);
    EXPECT_EQ(frame.frees, Record(2, s, l, int64_t{s} + l));
}

TEST_F(HeapTest, ClearStatsFillsTheClearedRecord) {
    moduleMemoryStats_t stats = {5, 6, 7, 8};
    Mem_ClearStats(stats);
    EXPECT_EQ(stats, CLEARED_STATS);
    EXPECT_EQ(stats.minSize, 268435455);
}

TEST_F(HeapTest, ExportReportsTheLiveStatistics) {
    EXPECT_EQ(ExportedStats(Brannoc_Mem_GetModuleStats), LocalStats());

    void* block = Mem_Alloc(48);
    ASSERT_NE(block, nullptr);
    const moduleMemoryStats_t reported = ExportedStats(Brannoc_Mem_GetModuleStats);
    EXPECT_EQ(reported, LocalStats());
    Mem_Free(block);
    EXPECT_EQ(ExportedStats(Brannoc_Mem_GetModuleStats).num, reported.num - 1);

    Brannoc_Mem_GetModuleStats(nullptr);
}

TEST_F(HeapTest, CountersStayExactUnderContention) {
    constexpr int THREADS = 4;
    constexpr int ITERATIONS = 4000;
    constexpr int HELD = 8; // blocks each thread keeps at a time

    struct tally_t {
        int64_t allocBytes = 0;
        int64_t freeBytes = 0;
        int64_t heldBytes = 0;
        int32_t frees = 0;
        int32_t minSize = std::numeric_limits<int32_t>::max();
        int32_t maxSize = -1;
    };
    std::vector<tally_t> tallies(THREADS);
    std::latch allHolding(THREADS);
    std::latch release(1);

    const moduleMemoryStats_t before = LocalStats();
    Mem_ClearFrameStats();

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            tally_t& tally = tallies[t];
            void* held[HELD] = {};
            int32_t heldSize[HELD] = {};
            auto drop = [&](int slot, bool aligned) {
                (aligned ? Mem_Free16 : Mem_Free)(held[slot]);
                tally.frees++;
                tally.freeBytes += heldSize[slot];
                held[slot] = nullptr;
            };
            for (int i = 0; i < ITERATIONS; i++) {
                const int slot = i % HELD;
                if (held[slot] != nullptr) {
                    drop(slot, i % 2 == 0);
                }
                const size_t size = 1 + static_cast<size_t>(i * 37 + t * 101) % 700;
                held[slot] = (i % 3 == 0) ? Mem_Alloc16(size) : Mem_Alloc(size);
                EXPECT_NE(held[slot], nullptr);
                heldSize[slot] = BlockSize(held[slot]);
                tally.allocBytes += heldSize[slot];
                tally.minSize = std::min(tally.minSize, heldSize[slot]);
                tally.maxSize = std::max(tally.maxSize, heldSize[slot]);
            }
            for (int32_t size : heldSize) {
                tally.heldBytes += size;
            }
            allHolding.count_down();
            release.wait();
            for (int slot = 0; slot < HELD; slot++) {
                drop(slot, slot % 2 == 0);
            }
        });
    }

    allHolding.wait();
    const moduleMemoryStats_t whileHolding = LocalStats();
    release.count_down();
    for (std::thread& thread : threads) {
        thread.join();
    }

    tally_t sum;
    for (const tally_t& tally : tallies) {
        EXPECT_EQ(tally.frees, ITERATIONS);
        sum.allocBytes += tally.allocBytes;
        sum.freeBytes += tally.freeBytes;
        sum.heldBytes += tally.heldBytes;
        sum.minSize = std::min(sum.minSize, tally.minSize);
        sum.maxSize = std::max(sum.maxSize, tally.maxSize);
    }
    EXPECT_EQ(whileHolding.num, before.num + THREADS * HELD);
    EXPECT_EQ(whileHolding.totalSize, before.totalSize + sum.heldBytes);

    const moduleMemoryStats_t after = LocalStats();
    EXPECT_EQ(after, Record(before.num, std::min(before.minSize, sum.minSize),
                            std::max(before.maxSize, sum.maxSize), before.totalSize));
    const frameStats_t frame = FrameStats();
    EXPECT_EQ(frame.allocs, Record(THREADS * ITERATIONS, sum.minSize, sum.maxSize, sum.allocBytes));
    EXPECT_EQ(frame.frees, Record(THREADS * ITERATIONS, sum.minSize, sum.maxSize, sum.freeBytes));
    EXPECT_EQ(sum.freeBytes, sum.allocBytes);
}

//
// The module table
//

TEST_F(HeapTest, RegistrationIgnoresNullAndDuplicates) {
    Mem_RegisterModuleStats(nullptr);
    EXPECT_EQ(TableOrder(), std::vector<int>{});

    Mem_RegisterModuleStats(fakes[0]);
    Mem_RegisterModuleStats(fakes[1]);
    Mem_RegisterModuleStats(fakes[0]);
    Mem_RegisterModuleStats(nullptr);
    EXPECT_EQ(TableOrder(), (std::vector<int>{0, 1}));
}

TEST_F(HeapTest, TableHoldsEightModules) {
    for (int i = 0; i < 9; i++) {
        Mem_RegisterModuleStats(fakes[i]);
    }
    EXPECT_EQ(TableOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    const moduleMemoryStats_t local = LocalStats();
    int32_t fakeBlocks = 0;
    for (int i = 0; i < 8; i++) {
        fakeBlocks += FAKE_NUM_BASE + i;
    }
    EXPECT_EQ(AllModuleStats().num, local.num + fakeBlocks);
    EXPECT_EQ(fakeCalls[8], 0);

    // A freed slot takes the next module.
    Mem_UnregisterModuleStats(fakes[7]);
    Mem_RegisterModuleStats(fakes[8]);
    EXPECT_EQ(TableOrder(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
}

TEST_F(HeapTest, UnregisterMovesTheLastEntryIntoTheGap) {
    Mem_RegisterModuleStats(fakes[1]);
    Mem_RegisterModuleStats(fakes[2]);
    Mem_RegisterModuleStats(fakes[3]);

    Mem_UnregisterModuleStats(fakes[1]);
    EXPECT_EQ(TableOrder(), (std::vector<int>{3, 2}));

    // Unknown functions and null change nothing.
    Mem_UnregisterModuleStats(fakes[5]);
    Mem_UnregisterModuleStats(nullptr);
    EXPECT_EQ(TableOrder(), (std::vector<int>{3, 2}));

    Mem_UnregisterModuleStats(fakes[2]);
    EXPECT_EQ(TableOrder(), std::vector<int>{3});
    Mem_RegisterModuleStats(fakes[1]);
    EXPECT_EQ(TableOrder(), (std::vector<int>{3, 1}));
}

TEST_F(HeapTest, AllModuleStatsAddsEachModulesRecord) {
    EXPECT_EQ(AllModuleStats(), LocalStats());

    // Real blocks are at least 1 byte and far below 1 GB, so the fakes decide the extremes.
    const moduleMemoryStats_t local = LocalStats();
    ASSERT_GE(local.minSize, 1);
    ASSERT_LT(local.maxSize, 1073741824);
    RegisterFake(0, Record(2, 1, 1073741824, 1073741825));
    RegisterFake(1, Record(5, 64, 4096, 10000));
    RegisterFake(2, Record(0, 0, 0, 0));

    const moduleMemoryStats_t all = AllModuleStats();
    EXPECT_EQ(all, Record(local.num + 7, 1, 1073741824, local.totalSize + 1073751825));
    EXPECT_EQ((std::vector<int>{fakeCalls[0], fakeCalls[1], fakeCalls[2]}), (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(fakeGotDirtyRecord);
}

TEST_F(HeapTest, ModuleWithNothingLiveLeavesTheExtremesAlone) {
    const moduleMemoryStats_t local = LocalStats();
    // Extremes that would win if they were looked at.
    RegisterFake(0, Record(0, -5, std::numeric_limits<int32_t>::max(), 0));
    EXPECT_EQ(AllModuleStats(), local);
    EXPECT_FALSE(fakeGotDirtyRecord);
}

//
// memoryDump
//

const char* const DUMP_CLOSING =
    "sizes are the allocator's usable block size, so they include its rounding\n"
    "build has no per-allocation tracking; rebuild with NU_DEBUG_MEMORY for a full dump\n";

TEST_F(HeapTest, DumpWithNothingLiveHasNoSizeLine) {
    // Every test releases what it allocates, so no engine block of this program is live.
    ASSERT_EQ(LocalStats().num, 0) << "engine heap blocks leaked by an earlier test";
    ASSERT_EQ(LocalStats().totalSize, 0);

    EXPECT_EQ(Dump(), std::string("this binary: 0 live allocations, 0.0 MB\n"
                                  "total: 0 live allocations, 0.0 MB (0 bytes)\n") +
                          DUMP_CLOSING);

    RegisterFake(4, Record(0, 0, 0, 0));
    EXPECT_EQ(Dump(), std::string("this binary: 0 live allocations, 0.0 MB\n"
                                  "  module 0: 0 live allocations, 0.0 MB\n"
                                  "total: 0 live allocations, 0.0 MB (0 bytes)\n") +
                          DUMP_CLOSING);
    EXPECT_FALSE(fakeGotDirtyRecord);

    host.common.printed.clear();
    Mem_DumpCompressedCommand(nuCmdArgs());
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(HeapTest, DumpListsEachModuleAndTheCombinedSizes) {
    ASSERT_EQ(LocalStats().num, 0) << "engine heap blocks leaked by an earlier test";
    ASSERT_EQ(LocalStats().totalSize, 0);

    RegisterFake(6, Record(2, 1, 1073741824, 1073741825));
    RegisterFake(3, Record(0, 0, 0, 0));
    RegisterFake(5, Record(3, 100, 3145728, 3670016));
    void* block = Mem_Alloc(4000);
    ASSERT_NE(block, nullptr);
    const int64_t total = 1073741825 + 3670016 + int64_t{BlockSize(block)};

    EXPECT_EQ(Dump(), "this binary: 1 live allocations, 0.0 MB\n"
                      "  module 0: 2 live allocations, 1024.0 MB\n"
                      "  module 1: 0 live allocations, 0.0 MB\n"
                      "  module 2: 3 live allocations, 3.5 MB\n"
                      "total: 6 live allocations, 1027.5 MB (" +
                          std::to_string(total) +
                          " bytes)\n"
                          "smallest 1 bytes, largest 1073741824 bytes, mean " +
                          std::to_string(total / 6) + " bytes\n" + DUMP_CLOSING);
    EXPECT_FALSE(fakeGotDirtyRecord);
    Mem_Free(block);
}
