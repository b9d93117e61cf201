// Heap statistics across module boundaries. Two stand-in modules, each with its own copy
// of the core library, are loaded the way the client loads its modules (dlopen with
// RTLD_NOW | RTLD_LOCAL, no symbols exported from this program). Each must count only its
// own blocks, and this program's module table must combine what their exports report.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "HeapTestUtil.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "corelib/Heap.h"

namespace {

struct testModule_t {
    std::string name;
    void* handle = nullptr;
    memoryStatsFunc_t stats = nullptr;
    const char* (*moduleName)() = nullptr;
    void* (*alloc)(size_t) = nullptr;
    void (*release)(void*) = nullptr;
    std::vector<void*> blocks; // allocated in the module and not released yet
};

template <typename T>
T Lookup(void* handle, const char* symbol) {
    return reinterpret_cast<T>(dlsym(handle, symbol));
}

int64_t SumOf(const std::vector<int32_t>& sizes) {
    int64_t sum = 0;
    for (int32_t size : sizes) {
        sum += size;
    }
    return sum;
}

} // namespace

class ModuleStatsTest : public testing::Test {
protected:
    void SetUp() override {
        Load("testmodule_a", a);
        if (!HasFatalFailure()) {
            Load("testmodule_b", b);
        }
    }

    void TearDown() override {
        for (testModule_t* m : {&a, &b}) {
            if (m->handle == nullptr) {
                continue;
            }
            for (void* block : m->blocks) {
                m->release(block);
            }
            // As the client does: the table never keeps a function of an unloaded module.
            Mem_UnregisterModuleStats(m->stats);
            dlclose(m->handle);
        }
    }

    void Load(const char* name, testModule_t& m) {
        m.name = name;
        const std::string path = std::string(KELVANOR_TEST_MODULE_DIR) + "/" + name + ".so";
        m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m.handle, nullptr) << dlerror();
        m.stats = Lookup<memoryStatsFunc_t>(m.handle, "Brannoc_Mem_GetModuleStats");
        m.moduleName = Lookup<const char* (*)()>(m.handle, "TestModule_Name");
        m.alloc = Lookup<void* (*)(size_t)>(m.handle, "TestModule_Alloc");
        m.release = Lookup<void (*)(void*)>(m.handle, "TestModule_Free");
        ASSERT_TRUE(m.stats != nullptr && m.moduleName != nullptr && m.alloc != nullptr &&
                    m.release != nullptr)
            << name << " lacks an entry point";
        ASSERT_STREQ(m.moduleName(), name);
    }

    // Allocates in the module and returns the block size it should have counted.
    int32_t AllocIn(testModule_t& m, size_t size) {
        void* block = m.alloc(size);
        EXPECT_NE(block, nullptr) << m.name;
        m.blocks.push_back(block);
        return BlockSize(block);
    }

    void FreeIn(testModule_t& m, size_t index) {
        m.release(m.blocks[index]);
        m.blocks.erase(m.blocks.begin() + static_cast<ptrdiff_t>(index));
    }

    std::vector<std::string> ModuleLines() {
        host.common.printed.clear();
        Mem_DumpCommand(nuCmdArgs());
        std::vector<std::string> lines;
        std::istringstream dump(host.common.printed);
        std::string line;
        while (std::getline(dump, line)) {
            if (line.rfind("  module ", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    TestHost host;
    testModule_t a;
    testModule_t b;
};

TEST_F(ModuleStatsTest, EachModuleHasItsOwnHeapAndExportsOnlyItsEntryPoints) {
    // Three copies of the export, one per deliverable.
    EXPECT_NE(a.stats, b.stats);
    EXPECT_NE(a.stats, &Brannoc_Mem_GetModuleStats);
    EXPECT_NE(b.stats, &Brannoc_Mem_GetModuleStats);

    // Freshly loaded modules have counted nothing.
    EXPECT_EQ(ExportedStats(a.stats), CLEARED_STATS);
    EXPECT_EQ(ExportedStats(b.stats), CLEARED_STATS);

    // The library inside stays hidden, so nothing can bind to another module's copy.
    for (const char* hidden :
         {"Mem_Alloc", "Mem_GetLocalStats", "Mem_RegisterModuleStats", "_ZN5nuLib10hostCommonE"}) {
        EXPECT_EQ(dlsym(a.handle, hidden), nullptr) << hidden;
    }

    // The module's library has no host of its own yet: an oversize request in it is refused
    // without reaching this program's host, and nothing is counted anywhere.
    const moduleMemoryStats_t local = LocalStats();
    EXPECT_EQ(a.alloc(2147483648u), nullptr);
    EXPECT_TRUE(host.common.fatalErrors.empty());
    EXPECT_EQ(ExportedStats(a.stats), CLEARED_STATS);
    EXPECT_EQ(LocalStats(), local);
}

TEST_F(ModuleStatsTest, EachModuleCountsOnlyItsOwnBlocks) {
    const moduleMemoryStats_t local = LocalStats();

    std::vector<int32_t> sizesA;
    for (size_t size : {100, 200, 300}) {
        sizesA.push_back(AllocIn(a, size));
    }
    const int32_t sizeB = AllocIn(b, 5000);
    const auto [minA, maxA] = std::minmax_element(sizesA.begin(), sizesA.end());

    EXPECT_EQ(ExportedStats(a.stats), (moduleMemoryStats_t{3, *minA, *maxA, SumOf(sizesA)}));
    EXPECT_EQ(ExportedStats(b.stats), (moduleMemoryStats_t{1, sizeB, sizeB, sizeB}));
    EXPECT_EQ(LocalStats(), local);

    // Blocks of this program do not show up in the modules either.
    void* own = Mem_Alloc(64);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ExportedStats(a.stats).num, 3);
    EXPECT_EQ(ExportedStats(b.stats).num, 1);
    EXPECT_EQ(LocalStats().num, local.num + 1);
    Mem_Free(own);
    const moduleMemoryStats_t localNow = LocalStats();

    // A release in a module lowers that module's count and leaves its extremes.
    FreeIn(a, 1);
    EXPECT_EQ(ExportedStats(a.stats), (moduleMemoryStats_t{2, *minA, *maxA, SumOf(sizesA) - sizesA[1]}));
    EXPECT_EQ(ExportedStats(b.stats), (moduleMemoryStats_t{1, sizeB, sizeB, sizeB}));
    EXPECT_EQ(LocalStats(), localNow);
}

TEST_F(ModuleStatsTest, RegisteredModulesAreSummedAndDumped) {
    std::vector<int32_t> sizesA;
    for (size_t size : {100, 200, 300}) {
        sizesA.push_back(AllocIn(a, size));
    }
    const int32_t sizeB = AllocIn(b, 5000);

    Mem_RegisterModuleStats(a.stats);
    Mem_RegisterModuleStats(b.stats);
    Mem_RegisterModuleStats(a.stats);

    const moduleMemoryStats_t local = LocalStats();
    const moduleMemoryStats_t all = AllModuleStats();
    EXPECT_EQ(all.num, local.num + 4);
    EXPECT_EQ(all.totalSize, local.totalSize + SumOf(sizesA) + sizeB);
    EXPECT_EQ(all.minSize, std::min({local.minSize, *std::min_element(sizesA.begin(), sizesA.end()), sizeB}));
    EXPECT_EQ(all.maxSize, std::max({local.maxSize, *std::max_element(sizesA.begin(), sizesA.end()), sizeB}));

    EXPECT_EQ(ModuleLines(), (std::vector<std::string>{"  module 0: 3 live allocations, 0.0 MB",
                                                       "  module 1: 1 live allocations, 0.0 MB"}));

    // Unbinding the first module moves the other one into its slot.
    Mem_UnregisterModuleStats(a.stats);
    EXPECT_EQ(ModuleLines(), std::vector<std::string>{"  module 0: 1 live allocations, 0.0 MB"});
    EXPECT_EQ(AllModuleStats().num, local.num + 1);

    Mem_UnregisterModuleStats(b.stats);
    EXPECT_EQ(ModuleLines(), std::vector<std::string>{});
    EXPECT_EQ(AllModuleStats(), LocalStats());
}
