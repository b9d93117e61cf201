#pragma once
// The system interface that the platform layer lends to the library and the modules: one
// table of operations, in a fixed order that modules rely on, implemented once by the
// client (nuSysLocal). Modules reach the clock, the processor description, memory
// locking, module loading, synthetic mouse events, web links, random bytes and controller
// rumble through it without linking the platform layer.

#include <cstdarg>
#include <cstdint>

#include "corelib/Defines.h"
#include "platform/input/KeyNumbers.h"
#include "platform/system/SysEvent.h"

class nuSys {
public:
    // Slots 0 to 3: the library's debugger output and clock.
    virtual void DebugPrintf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    virtual void DebugVPrintf(const char* fmt, va_list args) = 0;
    // The high-resolution counter as a double; 0 when it cannot be read.
    virtual double GetClockTicks() = 0;
    // Ticks per second of that counter; the first successful query is cached.
    virtual double ClockTicksPerSecond() = 0;
    // Slots 4 to 10: the processor.
    virtual int GetProcessorId() = 0;
    virtual const char* GetProcessorString() = 0;
    virtual const char* FPU_GetState() = 0;
    virtual bool FPU_StackIsEmpty() = 0;
    virtual void FPU_SetFTZ(bool enable) = 0;
    virtual void FPU_SetDAZ(bool enable) = 0;
    virtual void FPU_EnableExceptions(int exceptions) = 0;
    // Slots 11 to 16: memory locking and reserved slots.
    virtual bool LockMemory(void* ptr, int bytes) = 0;
    virtual bool UnlockMemory(void* ptr, int bytes) = 0;
    virtual void Stub13() = 0;
    virtual const char* GetStubString14() = 0;
    virtual const char* GetStubString15() = 0;
    virtual void Stub16() = 0;
    // Slots 17 to 20: modules.
    virtual void* DLL_Load(const char* path) = 0;
    virtual void* DLL_GetProcAddress(void* handle, const char* name) = 0;
    virtual void DLL_Unload(void* handle) = 0;
    virtual int DLL_GetFileName(const char* baseName, char* buffer, int bufferSize) = 0;
    // Slots 21 to 23: synthetic mouse events (filled, not queued) and web links.
    virtual sysEvent_t GenerateMouseButtonEvent(int button, bool down) = 0;
    virtual sysEvent_t GenerateMouseMoveEvent(int deltaX, int deltaY) = 0;
    virtual void OpenURL(const char* url, bool quitAfter) = 0;
    // Slots 24 to 34: reserved.
    virtual void Stub24() = 0;
    virtual bool QueryFalse25() = 0;
    virtual void Stub26() = 0;
    virtual bool QueryFalse27() = 0;
    virtual void Stub28() = 0;
    virtual bool QueryFalse29(int* value) = 0;
    virtual void Stub30() = 0;
    virtual void Stub31() = 0;
    virtual void Stub32() = 0;
    virtual void Stub33() = 0;
    virtual void Stub34() = 0;
    // Slots 35 to 37: milliseconds, random bytes, rumble.
    virtual int Milliseconds() = 0;
    virtual bool GenerateSecureRandom(void* buffer, int bytes) = 0;
    virtual void RumblePulse(float lowStrength, float highStrength, int durationMsec) = 0;

protected:
    // Never deleted through this interface, and no destructor slot ahead of slot 0.
    ~nuSys() = default;
};
