// A stand-in for a game or renderer module, built twice (testmodule_a, testmodule_b) from
// this one source. Each copy links its own core library, so it keeps its own heap
// statistics; besides the statistics export that every module carries, it exports just
// enough for a test to allocate and release engine heap blocks inside it.

#include <cstddef>

#include "corelib/Defines.h"
#include "corelib/Heap.h"

extern "C" NU_EXPORT const char* TestModule_Name() {
    return TEST_MODULE_NAME;
}

extern "C" NU_EXPORT void* TestModule_Alloc(size_t size) {
    return Mem_Alloc(size);
}

extern "C" NU_EXPORT void TestModule_Free(void* ptr) {
    Mem_Free(ptr);
}
