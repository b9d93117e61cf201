// A stand-in for a game or renderer module, built twice (testmodule_a, testmodule_b) from
// this one source. Each copy links its own core library, so it keeps its own heap
// statistics; besides the statistics export that every module carries, it exports just
// enough for a test to allocate and release engine heap blocks and to fill dictionaries
// inside it.

#include <cstddef>

#include "corelib/Defines.h"
#include "corelib/Dict.h"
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

// A dictionary filled here: its texts live in this module's string pools.
extern "C" NU_EXPORT nuDict* TestModule_NewDict(const char* const* pairs, int numPairs) {
    nuDict* dict = new nuDict;
    for (int i = 0; i < numPairs; i++) {
        dict->Set(pairs[2 * i], pairs[2 * i + 1]);
    }
    return dict;
}

extern "C" NU_EXPORT void TestModule_DeleteDict(nuDict* dict) {
    delete dict;
}
