#include "platform/system/SysLocal.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "platform/system/Clock.h"
#include "platform/system/Modules.h"
#include "platform/system/OpenUrl.h"
#include "platform/system/Output.h"
#include "platform/system/Processor.h"
#include "platform/input/Rumble.h"
#include "platform/system/SystemInfo.h"

nuSysLocal sysLocal;

void nuSysLocal::DebugPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_DebugOutputv(fmt, args);
    va_end(args);
}

void nuSysLocal::DebugVPrintf(const char* fmt, va_list args) {
    Sys_DebugOutputv(fmt, args);
}

double nuSysLocal::GetClockTicks() {
    return Sys_GetClockTicks();
}

double nuSysLocal::ClockTicksPerSecond() {
    return Sys_ClockTicksPerSecond();
}

int nuSysLocal::GetProcessorId() {
    return Sys_GetProcessorFlags();
}

const char* nuSysLocal::GetProcessorString() {
    return nuLib::hostCVarSystem != nullptr ? nuLib::hostCVarSystem->GetCVarString("sys_cpustring") : "";
}

bool nuSysLocal::LockMemory(void* ptr, int bytes) {
    return bytes >= 0 && Sys_LockMemory(ptr, static_cast<size_t>(bytes));
}

bool nuSysLocal::UnlockMemory(void* ptr, int bytes) {
    return bytes >= 0 && Sys_UnlockMemory(ptr, static_cast<size_t>(bytes));
}

void* nuSysLocal::DLL_Load(const char* path) {
    return Sys_DLL_Load(path);
}

void* nuSysLocal::DLL_GetProcAddress(void* handle, const char* name) {
    return Sys_DLL_GetProcAddress(handle, name);
}

void nuSysLocal::DLL_Unload(void* handle) {
    Sys_DLL_Unload(handle);
}

int nuSysLocal::DLL_GetFileName(const char* baseName, char* buffer, int bufferSize) {
    return Sys_DLL_GetFileName(baseName, buffer, bufferSize);
}

sysEvent_t nuSysLocal::GenerateMouseButtonEvent(int button, bool down) {
    sysEvent_t event{};
    event.evType = SE_KEY;
    event.evValue = K_MOUSE1 - 1 + button;
    event.evValue2 = down ? 1 : 0;
    return event;
}

sysEvent_t nuSysLocal::GenerateMouseMoveEvent(int deltaX, int deltaY) {
    sysEvent_t event{};
    event.evType = SE_MOUSE;
    event.evValue = deltaX;
    event.evValue2 = deltaY;
    return event;
}

void nuSysLocal::OpenURL(const char* url, bool quitAfter) {
    Sys_OpenURL(url, quitAfter);
}

bool nuSysLocal::QueryFalse29(int* value) {
    if (value != nullptr) {
        *value = 0;
    }
    return false;
}

int nuSysLocal::Milliseconds() {
    return Sys_Milliseconds();
}

bool nuSysLocal::GenerateSecureRandom(void* buffer, int bytes) {
    return Sys_GenerateSecureRandom(buffer, bytes);
}

void nuSysLocal::RumblePulse(float lowStrength, float highStrength, int durationMsec) {
    Sys_RumblePulse(lowStrength, highStrength, durationMsec);
}
