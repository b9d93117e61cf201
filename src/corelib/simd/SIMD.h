#pragma once
// The SIMD processor: one abstract interface of array kernels, reached through the
// module-wide pointer `currentSIMD`. Each deliverable carries its own processors.

#include <cstdint>

class nuSIMDProcessor {
public:
    nuSIMDProcessor() = default;
    virtual ~nuSIMDProcessor() = default;

    nuSIMDProcessor(const nuSIMDProcessor&) = delete;
    nuSIMDProcessor& operator=(const nuSIMDProcessor&) = delete;

    // The processor's name: "generic code" or the instruction set it uses.
    virtual const char* GetName() const = 0;

    // Processor flags recorded when the object was created; nothing reads them.
    uint32_t cpuFlags = 0;
};

// The portable processor; every kernel in plain code.
class nuSIMD_Generic : public nuSIMDProcessor {
public:
    nuSIMD_Generic();
    const char* GetName() const override;
};

namespace nuSIMD {
// Creates the portable processor and makes it the current one.
void Init();
// Deletes every processor and clears the pointers; no kernel may run afterwards.
void Shutdown();
} // namespace nuSIMD

extern nuSIMDProcessor* currentSIMD;
extern nuSIMDProcessor* genericSIMD;
extern nuSIMDProcessor* sse2SIMD;
