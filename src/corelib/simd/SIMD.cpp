// Creation and destruction of the module's SIMD processors.

#include "corelib/simd/SIMD.h"

nuSIMDProcessor* currentSIMD = nullptr;
nuSIMDProcessor* genericSIMD = nullptr;
nuSIMDProcessor* sse2SIMD = nullptr;

namespace {
// The generic bit of the processor flags.
constexpr uint32_t CPUID_GENERIC = 2;
} // namespace

nuSIMD_Generic::nuSIMD_Generic() {
    cpuFlags = CPUID_GENERIC;
}

const char* nuSIMD_Generic::GetName() const {
    return "generic code";
}

void nuSIMD::Init() {
    // The processors live on the run time's own heap, not the counted engine heap.
    genericSIMD = new nuSIMD_Generic;
    currentSIMD = genericSIMD;
    sse2SIMD = nullptr;
}

void nuSIMD::Shutdown() {
    if (sse2SIMD != nullptr && sse2SIMD != genericSIMD) {
        delete sse2SIMD;
    }
    delete genericSIMD;
    sse2SIMD = nullptr;
    genericSIMD = nullptr;
    currentSIMD = nullptr;
}
