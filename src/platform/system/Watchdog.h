#pragma once
// The loading-stall watchdog. While a traced load runs, a sampler thread watches the time
// since the main thread last presented a frame; past the threshold it samples the main
// thread's call stack (a signal makes the main thread record its own backtrace into a
// slot prepared in advance) every few milliseconds until the next frame. The report names
// the functions that were hot during the stalls and the call path behind the longest ones.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int STALL_MAX_FRAMES = 64;
constexpr size_t STALL_MAX_SAMPLES = 1024;
constexpr size_t STALL_MAX_ARCHIVED = 512;

// One call stack, innermost first. Caller frames hold their call instruction's address.
struct stackSample_t {
    int frameCount;
    uint64_t frames[STALL_MAX_FRAMES];
};

struct loadingStall_t {
    double start; // milliseconds on Sys_SteadyMilliseconds
    double end;
    std::vector<stackSample_t> samples;
};

typedef void (*stallEmit_t)(const char* line, void* context);

// Starts watching the calling thread (a previous watchdog is dropped unreported).
// Thresholds below 5 ms, and one that is not a number, count as 5 ms.
void Sys_StartLoadingStallWatchdog(double thresholdMsec);
// A presented frame; only the watched thread's calls count.
void Sys_LoadingStallHeartbeat();
// Stops the watchdog, emits the report lines and destroys it.
void Sys_ReportLoadingStalls(int maxStalls, const char* focus, stallEmit_t emit, void* context);
// Stops the sampler without reporting; the stalls stay until the report or the next start.
void Sys_StopLoadingStallWatchdog();
bool Sys_LoadingStallSamplerSupported();

// Keeps at most STALL_MAX_ARCHIVED stalls: when full, a new stall replaces the shortest one
// only when it lasts longer.
void Sys_ArchiveLoadingStall(std::vector<loadingStall_t>& archive, loadingStall_t&& stall);
// The report of a set of stalls (the watchdog's last step).
void Sys_EmitStallReport(std::vector<loadingStall_t> stalls, double watchdogStart, int maxStalls,
                         const char* focus, stallEmit_t emit, void* context);
// "module!function" for a code address, cached per address; the function's start address
// identifies it in the report.
struct stallSymbol_t {
    uint64_t functionAddress;
    const char* text;
};
stallSymbol_t Sys_SymbolizeAddress(uint64_t address);
