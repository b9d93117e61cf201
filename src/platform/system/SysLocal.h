#pragma once
// The client's implementation of the system interface. It keeps no state of its own: every
// operation forwards to the platform layer's functions.

#include "platform/system/Sys.h"

class nuSysLocal final : public nuSys {
public:
    void DebugPrintf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void DebugVPrintf(const char* fmt, va_list args) override;
    double GetClockTicks() override;
    double ClockTicksPerSecond() override;
    int GetProcessorId() override;
    const char* GetProcessorString() override;
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return false; }
    void FPU_SetFTZ(bool) override {}
    void FPU_SetDAZ(bool) override {}
    void FPU_EnableExceptions(int) override {}
    bool LockMemory(void* ptr, int bytes) override;
    bool UnlockMemory(void* ptr, int bytes) override;
    void Stub13() override {}
    const char* GetStubString14() override { return ""; }
    const char* GetStubString15() override { return ""; }
    void Stub16() override {}
    void* DLL_Load(const char* path) override;
    void* DLL_GetProcAddress(void* handle, const char* name) override;
    void DLL_Unload(void* handle) override;
    int DLL_GetFileName(const char* baseName, char* buffer, int bufferSize) override;
    sysEvent_t GenerateMouseButtonEvent(int button, bool down) override;
    sysEvent_t GenerateMouseMoveEvent(int deltaX, int deltaY) override;
    void OpenURL(const char* url, bool quitAfter) override;
    void Stub24() override {}
    bool QueryFalse25() override { return false; }
    void Stub26() override {}
    bool QueryFalse27() override { return false; }
    void Stub28() override {}
    bool QueryFalse29(int* value) override;
    void Stub30() override {}
    void Stub31() override {}
    void Stub32() override {}
    void Stub33() override {}
    void Stub34() override {}
    int Milliseconds() override;
    bool GenerateSecureRandom(void* buffer, int bytes) override;
    void RumblePulse(float lowStrength, float highStrength, int durationMsec) override;
};

// The one system object of the client; its address goes to every module.
extern nuSysLocal sysLocal;

