// Pixel memory, the compression-support record and the format size tables.

#include "render/image/ImageMemory.h"

#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"

namespace {

// Written by their owners before any image work starts, then only read.
staticAllocObserver_t allocObserver = {nullptr, nullptr};
imageCompressionSupport_t compressionSupport = {0, 0, 0};

struct formatSize_t {
    int bitsPerPixel;
    int blockBytes;
};

const formatSize_t kFormatSizes[22] = {
    {0, 0},  {32, 0}, {32, 0}, {8, 0},  {16, 0}, {8, 0}, {8, 0},  {4, 8},  {8, 16}, {32, 0}, {16, 0},
    {32, 0}, {16, 0}, {32, 0}, {64, 0}, {8, 16}, {4, 8}, {8, 16}, {8, 16}, {32, 0}, {8, 16}, {8, 16},
};

} // namespace

void* R_StaticAlloc(size_t size) {
    if (allocObserver.onAlloc != nullptr) {
        allocObserver.onAlloc(size);
    }
    if (size == 0) {
        return nullptr;
    }
    void* block = Mem_Alloc(size);
    if (block == nullptr) {
        nuLib::FatalError("R_StaticAlloc failed on %zu bytes", size);
    }
    return block;
}

void* R_ClearedStaticAlloc(size_t size) {
    void* block = R_StaticAlloc(size);
    if (block != nullptr) {
        // Blocks past the SIMD fill's int count are refused by the heap before this point.
        if (currentSIMD != nullptr && size <= 0x7FFFFFFF) {
            currentSIMD->Memset(block, 0, int(size));
        } else {
            std::memset(block, 0, size);
        }
    }
    return block;
}

void R_StaticFree(void* block) {
    if (allocObserver.onFree != nullptr) {
        allocObserver.onFree(block);
    }
    Mem_Free(block);
}

void R_SetStaticAllocObserver(const staticAllocObserver_t& observer) {
    allocObserver = observer;
}

imageCompressionSupport_t R_GetImageCompressionSupport() {
    return compressionSupport;
}

void R_SetImageCompressionSupport(const imageCompressionSupport_t& support) {
    compressionSupport = support;
}

int R_FormatBitsPerPixel(int format) {
    return format >= 0 && format <= 21 ? kFormatSizes[format].bitsPerPixel : 0;
}

int R_FormatBlockBytes(int format) {
    return format >= 0 && format <= 21 ? kFormatSizes[format].blockBytes : 0;
}
