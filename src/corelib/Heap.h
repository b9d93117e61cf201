#pragma once
// The engine heap: raw blocks by size, a counted layer over the C runtime's allocator,
// with lock-free statistics that every deliverable reports through its export
// Brannoc_Mem_GetModuleStats.

#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

class nuCmdArgs;

// The statistics record; it crosses deliverables through the export, so its layout is
// fixed: every deliverable declares it the same way.
struct moduleMemoryStats_t {
    int32_t num;       // blocks counted
    int32_t minSize;   // smallest block size counted
    int32_t maxSize;   // largest block size counted
    int64_t totalSize; // sum of the block sizes counted
};

typedef void (*memoryStatsFunc_t)(moduleMemoryStats_t* stats);

// The most module statistics functions the client keeps.
constexpr int MEM_MAX_MODULE_STATS = 8;

// Category of an allocation: the caller's own bookkeeping, ignored by the heap.
typedef unsigned char memTag_t;
constexpr memTag_t TAG_STRING = 24;

void* Mem_Alloc(size_t size, memTag_t tag = 0);
void* Mem_Alloc16(size_t size, memTag_t tag = 0);
void* Mem_AllocZeroed(size_t size, memTag_t tag = 0);
char* Mem_DupString(const char* text);
void Mem_Free(void* ptr);
void Mem_Free16(void* ptr);

void Mem_ClearStats(moduleMemoryStats_t& stats);
void Mem_GetLocalStats(moduleMemoryStats_t& stats);
void Mem_GetAllModuleStats(moduleMemoryStats_t& stats);
void Mem_GetFrameStats(moduleMemoryStats_t& allocs, moduleMemoryStats_t& frees);
void Mem_ClearFrameStats();
void Mem_RegisterModuleStats(memoryStatsFunc_t func);
void Mem_UnregisterModuleStats(memoryStatsFunc_t func);
void Mem_CountAlloc(int32_t size);
void Mem_CountFree(int32_t size);
void Mem_DestroyHeap();

// Console commands "memoryDump" and "memoryDumpCompressed".
void Mem_DumpCommand(const nuCmdArgs& args);
void Mem_DumpCompressedCommand(const nuCmdArgs& args);

extern "C" NU_EXPORT void Brannoc_Mem_GetModuleStats(moduleMemoryStats_t* stats);
