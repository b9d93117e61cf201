// Creation, selection and destruction of the module's SIMD processors.

#include "corelib/simd/SIMD.h"

#include "corelib/Lib.h"
#include "corelib/simd/SIMD_Generic.h"
#include "corelib/simd/SIMD_SSE2.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "platform/system/Sys.h"

nuSIMDProcessor* currentSIMD = nullptr;
nuSIMDProcessor* genericSIMD = nullptr;
nuSIMDProcessor* sse2SIMD = nullptr;

namespace {
// Bits of the processor flags word.
constexpr uint32_t CPUID_GENERIC = 0x2;
constexpr uint32_t CPUID_FTZ = 0x4000;
constexpr uint32_t CPUID_DAZ = 0x8000;
} // namespace

const char* nuSIMD_Generic::GetName() const {
    return "generic code";
}

void nuSIMD::Init() {
    // The processors live on the run time's own heap, not the counted engine heap.
    genericSIMD = new nuSIMD_Generic;
    genericSIMD->cpuFlags = CPUID_GENERIC;
    currentSIMD = genericSIMD;
    sse2SIMD = nullptr;
}

void nuSIMD::InitProcessor(const char* module, bool forceGeneric) {
    if (genericSIMD == nullptr) {
        // Selection before the library's start-up: make the portable one first.
        Init();
    }
    const uint32_t flags =
        nuLib::hostSys != nullptr ? static_cast<uint32_t>(nuLib::hostSys->GetProcessorId()) : 0;

    nuSIMDProcessor* choice = genericSIMD;
    if (!forceGeneric) {
#if defined(NU_SIMD_HAVE_SSE2)
        // SSE2 is part of every x86-64 processor, so nothing is tested first.
        if (sse2SIMD == nullptr) {
            sse2SIMD = new nuSIMD_SSE2;
            sse2SIMD->cpuFlags = flags;
        }
        choice = sse2SIMD;
#endif
    }

    if (choice != currentSIMD) {
        currentSIMD = choice;
        nuLib::Printf("%s using %s for SIMD processing\n", module != nullptr ? module : "",
                      choice->GetName());
    }

    // Repeated on every call: a module's floating-point modes may have been reset since.
    if ((flags & CPUID_FTZ) != 0) {
        nuLib::hostSys->FPU_SetFTZ(true);
        nuLib::Printf("enabled Flush-To-Zero mode\n");
    }
    if ((flags & CPUID_DAZ) != 0) {
        nuLib::hostSys->FPU_SetDAZ(true);
        nuLib::Printf("enabled Denormals-Are-Zero mode\n");
    }
}

bool nuSIMD::ForceGenericRequested() {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool(FORCE_GENERIC_CVAR);
}

bool nuSIMD::UpdateProcessor(const char* module) {
    if (nuLib::hostCVarSystem == nullptr) {
        return false;
    }
    nuCVar* force = nuLib::hostCVarSystem->Find(FORCE_GENERIC_CVAR);
    if (force == nullptr || !force->IsModified()) {
        return false;
    }
    InitProcessor(module, force->GetBool());
    force->ClearModified();
    return true;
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
