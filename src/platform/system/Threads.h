#pragma once
// The client's thread primitives: a registry of the named threads the engine starts, a
// wake event for background workers, and four numbered critical sections shared by the
// whole client. Sections are recursive for the thread that holds them, and stay valid
// from program load to the end of the process.

#include <pthread.h>

#include <atomic>
#include <cstdint>

// The kernel's identifier of the calling thread. A plain system call, so the crash and
// sampling signal handlers may ask it too.
uint32_t Sys_GetCurrentThreadId();

typedef unsigned int (*sysThreadFunc_t)(void* parm);

enum sysThreadPriority_t {
    THREAD_NORMAL = 0,
    THREAD_ABOVE_NORMAL = 1,
    THREAD_HIGHEST = 2,
};

// Owned by whoever starts the thread, usually as a static object.
struct sysThreadRecord_t {
    const char* name = nullptr; // not owned
    pthread_t handle{};
    uint32_t threadId = 0; // 0 while no thread runs on the record
    std::atomic<uint8_t> stopRequested{0};
};

constexpr int SYS_MAX_THREADS = 10;

// The process's registry: entries in use are those from index 0 up. Guarded by critical
// section 0.
extern sysThreadRecord_t* sys_threads[SYS_MAX_THREADS];
extern int32_t sys_numThreads;

// Starts `func(parm)` on a new thread and registers the record in the given registry
// (callers pass sys_threads and sys_numThreads). The new thread begins after it is
// registered. A full registry is only a developer warning; the thread still runs. Answers
// false, with a warning, when the system cannot create the thread.
bool Sys_StartThread(sysThreadFunc_t func, void* parm, int priority, sysThreadRecord_t& record,
                     const char* name, sysThreadRecord_t** registry, int32_t* registryCount);
// Registers a record as Sys_StartThread does, for threads started another way.
void Sys_RegisterThread(sysThreadRecord_t& record, sysThreadRecord_t** registry, int32_t* registryCount);
// Asks the thread to stop, waits for it and unregisters it.
void Sys_StopThread(sysThreadRecord_t& record);
// Removes the record from the process's registry without touching the thread.
void Sys_UnregisterThread(sysThreadRecord_t& record);
// Sets the record's stop flag and signals the wake event.
void Sys_RequestThreadStop(sysThreadRecord_t& record);
// The stop flag of the calling thread's registered record; false when it is not registered.
bool Sys_ThreadStopRequested();
// The calling thread's registered name and index, or "main" and -1.
const char* Sys_CurrentThreadName(int* index = nullptr);

// Raises the calling thread's priority as far as the system lets an ordinary user (true),
// or puts back the priority it had before (false). Without the rights it stays as it was.
void Sys_SetCurrentThreadTimeCritical(bool on);

// The wake event: manual reset, not signalled at start. The waiter resets it after waking.
void Sys_TriggerWakeEvent();
void Sys_WaitWakeEvent();

constexpr int SYS_CRITICAL_SECTIONS = 4;
// 0 general (thread registry, download queue, user commands), 1 the SDL input layer,
// 2 the VR system, 3 unused in the client.
enum sysCriticalSection_t {
    CRITICAL_SECTION_ZERO = 0,
    CRITICAL_SECTION_ONE,
    CRITICAL_SECTION_TWO,
    CRITICAL_SECTION_THREE,
};

// The sections are ready from program load; this is the start-up step that would create
// them elsewhere and is kept so that start-up reads in its order.
void Sys_InitCriticalSections();
void Sys_EnterCriticalSection(int index = CRITICAL_SECTION_ZERO);
void Sys_LeaveCriticalSection(int index = CRITICAL_SECTION_ZERO);
