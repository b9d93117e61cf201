#pragma once
// The client program's start-up and exit: the entry that prepares the process, hands the
// command line to the engine, starts the "Async" thread and runs frames for the life of
// the process; Sys_Init, which the engine's Init calls back; the single-instance guard;
// and the two ways the platform ends the process.
//
// The entry reaches the engine through the library's host pointers (nuLib::hostCommon
// and nuLib::hostCVarSystem), which the program sets before calling it. Start-up steps
// that other parts of the platform perform come in as services: the program passes
// Sys_PlatformEntryServices, and tests can run the entry with recording ones instead.

#include <cstdint>

#include "corelib/Defines.h"
#include "corelib/Str.h"
#include "platform/system/ErrorExit.h"

// Start-up steps of other parts of the platform layer; a null entry skips its step.
struct sysEntryServices_t {
    // The busy cursor while the engine starts, and the cursor it replaced back afterwards.
    void (*beginBusyCursor)() = nullptr;
    void (*endBusyCursor)() = nullptr;
    void (*setWorkingSetLimits)(uint64_t minimumBytes, uint64_t maximumBytes) = nullptr;
    void (*takeLaunchMemoryStatus)() = nullptr;
    void (*installCrashHandlers)() = nullptr;
    void (*focusGameWindow)() = nullptr;

    // What Sys_Init reports of the machine.
    const char* (*userName)() = nullptr;          // "player" when the system does not say
    const char* (*osVersionName)() = nullptr;     // null when it cannot be told
    const char* (*describeProcessor)() = nullptr; // the detected processor, for sys_cpustring
    void (*overrideProcessor)(const char* kind) = nullptr;
    int (*totalSystemMemoryMB)() = nullptr;
    int (*videoMemoryMB)() = nullptr;
    const char* (*formatMemorySize)(nuStr& out, int64_t megabytes) = nullptr;
};

// The services as the platform layer performs them: the busy cursor and the focus of the
// game window, the machine probes, the crash handlers and the text formatters.
sysEntryServices_t Sys_PlatformEntryServices();

// Sys_Main installs its services; tests that call Sys_Init alone install theirs here.
void Sys_SetEntryServices(const sysEntryServices_t& services);

// The program's entry. Answers 0 when the command line holds "+debugger"; otherwise it
// runs frames and never returns (exceptions from the engine pass through).
int Sys_Main(int argc, const char* const* argv, const sysEntryServices_t& services);

// The platform's part of the engine's Init: the timer resolution, the user, the system
// and the processor and memory report.
void Sys_Init();

// The single-instance guard: a lock file, flock'd, in a folder only this user can write.
// True when another client holds it; always false with win_allowMultipleInstances set. A
// guard that cannot be taken is an engine error naming the reason (and false, should the
// error return): it says nothing about another client.
bool Sys_AlreadyRunning();
enum sysInstanceGuard_t {
    INSTANCE_GUARD_TAKEN,     // held by this process until Sys_ReleaseInstanceLock
    INSTANCE_ALREADY_RUNNING, // another client holds it
    INSTANCE_CANNOT_LOCK,     // no lock could be taken; `reason` says why
};
// Takes the guard whatever win_allowMultipleInstances says.
sysInstanceGuard_t Sys_TakeInstanceGuard(nuStr& reason);
// Gives the guard up (a server spawned from this client may run beside another); later
// calls do nothing.
void Sys_ReleaseInstanceLock();
// The guard's path: $XDG_RUNTIME_DIR/Kelvanor.lock, else Kelvanor.lock in the per-user
// data folder; "" when neither folder is known.
nuStr Sys_InstanceLockPath();

// Ends the process in order, with exit code 0.
[[noreturn]] void Sys_Quit();
// Interfaces of the Windows layer that mean nothing on Linux: accepted, and said so once
// in a developer print.
void Sys_EnableDpiAwareness();
void Sys_UninitializeCom();
