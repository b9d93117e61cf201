#pragma once
// Helpers shared by the heap tests: comparison and printing of statistics records, so
// that a failing expectation shows all four fields, and short ways to read them.

#include <malloc.h>

#include <cstdint>
#include <ostream>

#include "corelib/Heap.h"

// Found by argument-dependent lookup, so they live next to the record's own declaration.
inline bool operator==(const moduleMemoryStats_t& a, const moduleMemoryStats_t& b) {
    return a.num == b.num && a.minSize == b.minSize && a.maxSize == b.maxSize && a.totalSize == b.totalSize;
}

inline void PrintTo(const moduleMemoryStats_t& s, std::ostream* os) {
    *os << "{num " << s.num << ", min " << s.minSize << ", max " << s.maxSize << ", total " << s.totalSize
        << "}";
}

// The record of a deliverable that has counted nothing.
constexpr moduleMemoryStats_t CLEARED_STATS = {0, 0x0FFFFFFF, -1, 0};

inline moduleMemoryStats_t LocalStats() {
    moduleMemoryStats_t stats;
    Mem_GetLocalStats(stats);
    return stats;
}

inline moduleMemoryStats_t AllModuleStats() {
    moduleMemoryStats_t stats;
    Mem_GetAllModuleStats(stats);
    return stats;
}

// What a statistics export reports, read into a record filled with a marker first so that
// a field the export forgets to write shows up.
inline moduleMemoryStats_t ExportedStats(memoryStatsFunc_t func) {
    moduleMemoryStats_t stats = {-99, -99, -99, -99};
    func(&stats);
    return stats;
}

// The size the heap counts for a block: the allocator's usable size.
inline int32_t BlockSize(void* ptr) {
    return static_cast<int32_t>(malloc_usable_size(ptr));
}
