// The engine heap. Blocks come straight from the C runtime's allocator; the heap adds
// the 32-bit size limit, the fatal error on exhaustion, and statistics kept with atomic
// operations only, so allocation from any thread stays lock-free. There is no block heap
// of our own, no per-block header and no tracking of individual allocations.

#include "corelib/Heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "corelib/Lib.h"
#include "engine/Common.h"

namespace {

constexpr int32_t CLEARED_MIN_SIZE = 0x0FFFFFFF;

struct atomicStats_t {
    std::atomic<int32_t> num{0};
    std::atomic<int32_t> minSize{CLEARED_MIN_SIZE};
    std::atomic<int32_t> maxSize{-1};
    std::atomic<int64_t> totalSize{0};

    void Clear() {
        num.store(0, std::memory_order_relaxed);
        minSize.store(CLEARED_MIN_SIZE, std::memory_order_relaxed);
        maxSize.store(-1, std::memory_order_relaxed);
        totalSize.store(0, std::memory_order_relaxed);
    }

    void CopyTo(moduleMemoryStats_t& out) const {
        out.num = num.load(std::memory_order_relaxed);
        out.minSize = minSize.load(std::memory_order_relaxed);
        out.maxSize = maxSize.load(std::memory_order_relaxed);
        out.totalSize = totalSize.load(std::memory_order_relaxed);
    }

    void LowerMin(int32_t size) {
        int32_t seen = minSize.load(std::memory_order_relaxed);
        while (size < seen && !minSize.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }

    void RaiseMax(int32_t size) {
        int32_t seen = maxSize.load(std::memory_order_relaxed);
        while (size > seen && !maxSize.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }

    // One block counted: number, total and the extremes.
    void Count(int32_t size) {
        num.fetch_add(1, std::memory_order_relaxed);
        totalSize.fetch_add(size, std::memory_order_relaxed);
        LowerMin(size);
        RaiseMax(size);
    }
};

atomicStats_t liveStats;
atomicStats_t frameAllocs;
atomicStats_t frameFrees;

// Statistics functions of the other deliverables, in order of registration. Changed only
// on the main thread while modules are bound and unloaded.
memoryStatsFunc_t moduleStats[MEM_MAX_MODULE_STATS];
int numModuleStats = 0;

// The size the allocator really reserved for a block; the statistics count this, not the
// size asked for. A block can be rounded past the 32-bit range only by a hair, and
// saturating keeps the totals from going negative.
int32_t BlockSize(void* ptr) {
    const size_t usable = malloc_usable_size(ptr);
    return usable > 2147483647u ? 2147483647 : static_cast<int32_t>(usable);
}

void* Allocate(size_t size, size_t headerAllowance, const char* name, bool aligned16) {
    if (size == 0) {
        return nullptr;
    }
    if (size > 2147483647u - headerAllowance) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->FatalError("%s: allocation of %zu bytes exceeds the 32-bit heap limit", name,
                                          size);
        }
        return nullptr;
    }
    void* ptr = nullptr;
    if (aligned16) {
        if (posix_memalign(&ptr, 16, size) != 0) {
            ptr = nullptr;
        }
    } else {
        ptr = std::malloc(size);
    }
    if (ptr == nullptr) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->FatalError("Out of memory");
        }
        Mem_CountAlloc(0);
        return nullptr;
    }
    Mem_CountAlloc(BlockSize(ptr));
    return ptr;
}

} // namespace

void* Mem_Alloc(size_t size, memTag_t) {
    return Allocate(size, 0, "Mem_Alloc", false);
}

void* Mem_Alloc16(size_t size, memTag_t) {
    return Allocate(size, 24, "Mem_Alloc16", true);
}

void* Mem_AllocZeroed(size_t size, memTag_t tag) {
    void* ptr = Mem_Alloc(size, tag);
    if (ptr != nullptr) {
        std::memset(ptr, 0, size);
    }
    return ptr;
}

char* Mem_DupString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(Mem_Alloc(length + 1, TAG_STRING));
    if (copy != nullptr) {
        std::memcpy(copy, text, length + 1);
    }
    return copy;
}

void Mem_Free(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    Mem_CountFree(BlockSize(ptr));
    std::free(ptr);
}

// Both allocation routines hand out blocks of the same allocator, so either release
// routine takes either kind of block.
void Mem_Free16(void* ptr) {
    Mem_Free(ptr);
}

void Mem_ClearStats(moduleMemoryStats_t& stats) {
    stats.num = 0;
    stats.minSize = CLEARED_MIN_SIZE;
    stats.maxSize = -1;
    stats.totalSize = 0;
}

void Mem_GetLocalStats(moduleMemoryStats_t& stats) {
    liveStats.CopyTo(stats);
}

void Mem_GetAllModuleStats(moduleMemoryStats_t& stats) {
    liveStats.CopyTo(stats);
    for (int i = 0; i < numModuleStats; i++) {
        moduleMemoryStats_t module = {0, 0, 0, 0};
        moduleStats[i](&module);
        stats.num += module.num;
        stats.totalSize += module.totalSize;
        // A module with nothing live has no meaningful extremes.
        if (module.num > 0) {
            if (module.minSize < stats.minSize) {
                stats.minSize = module.minSize;
            }
            if (module.maxSize > stats.maxSize) {
                stats.maxSize = module.maxSize;
            }
        }
    }
}

void Mem_GetFrameStats(moduleMemoryStats_t& allocs, moduleMemoryStats_t& frees) {
    frameAllocs.CopyTo(allocs);
    frameFrees.CopyTo(frees);
}

void Mem_ClearFrameStats() {
    frameAllocs.Clear();
    frameFrees.Clear();
}

void Mem_RegisterModuleStats(memoryStatsFunc_t func) {
    if (func == nullptr || numModuleStats >= MEM_MAX_MODULE_STATS) {
        return;
    }
    for (int i = 0; i < numModuleStats; i++) {
        if (moduleStats[i] == func) {
            return;
        }
    }
    moduleStats[numModuleStats++] = func;
}

void Mem_UnregisterModuleStats(memoryStatsFunc_t func) {
    for (int i = 0; i < numModuleStats; i++) {
        if (moduleStats[i] == func) {
            moduleStats[i] = moduleStats[numModuleStats - 1];
            moduleStats[--numModuleStats] = nullptr;
            return;
        }
    }
}

void Mem_CountAlloc(int32_t size) {
    frameAllocs.Count(size);
    liveStats.Count(size);
}

void Mem_CountFree(int32_t size) {
    frameFrees.Count(size);
    // The live extremes describe what was ever allocated, so a release leaves them.
    liveStats.num.fetch_sub(1, std::memory_order_relaxed);
    liveStats.totalSize.fetch_sub(size, std::memory_order_relaxed);
}

// Every block belongs to the C runtime, so there is nothing to give back.
void Mem_DestroyHeap() {}

void Mem_DumpCommand(const nuCmdArgs&) {
    constexpr double MB = 1048576.0;
    moduleMemoryStats_t local;
    Mem_GetLocalStats(local);
    nuLib::Printf("this binary: %d live allocations, %.1f MB\n", local.num, local.totalSize / MB);
    for (int i = 0; i < numModuleStats; i++) {
        moduleMemoryStats_t module = {0, 0, 0, 0};
        moduleStats[i](&module);
        nuLib::Printf("  module %d: %d live allocations, %.1f MB\n", i, module.num, module.totalSize / MB);
    }
    moduleMemoryStats_t all;
    Mem_GetAllModuleStats(all);
    nuLib::Printf("total: %d live allocations, %.1f MB (%lld bytes)\n", all.num, all.totalSize / MB,
                  static_cast<long long>(all.totalSize));
    if (all.num > 0) {
        nuLib::Printf("smallest %d bytes, largest %d bytes, mean %lld bytes\n", all.minSize, all.maxSize,
                      static_cast<long long>(all.totalSize / all.num));
    }
    nuLib::Printf("sizes are the allocator's usable block size, so they include its rounding\n");
    nuLib::Printf("build has no per-allocation tracking; rebuild with NU_DEBUG_MEMORY for a full dump\n");
}

void Mem_DumpCompressedCommand(const nuCmdArgs&) {}

extern "C" NU_EXPORT void Brannoc_Mem_GetModuleStats(moduleMemoryStats_t* stats) {
    if (stats != nullptr) {
        liveStats.CopyTo(*stats);
    }
}
