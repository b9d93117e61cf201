#pragma once
// Crash reports. When the client dies of a fatal signal (a bad memory access, an illegal
// instruction, an arithmetic fault, abort) or of a C++ fatal condition (std::terminate, a
// pure virtual call), the first crashing thread writes two files named after the moment
// and the process into the "crashes" folder beside the program:
//   <base>.log  the text report: exception code and name, faulting address and module,
//               registers, and a symbolized backtrace;
//   <base>.dmp  what stands in for a minidump here: the memory map, the threads and a hex
//               copy of the faulting thread's stack.
// and tells the user where they are on standard error. The handlers run on an alternate
// signal stack, so a stack overflow is reported too, and use only system calls while the
// process is in an unknown state. The report's buffers are reserved in static memory (one
// report is written at a time), so the handler needs only a few KB of whatever alternate
// stack the crashing thread has.

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

// Codes of the fatal conditions that are not signals of their own.
constexpr uint32_t BRANNOC_INVALID_PARAMETER = 0xE0000001;
constexpr uint32_t BRANNOC_PURECALL = 0xE0000002;
constexpr uint32_t BRANNOC_ABORT = 0xE0000003;
constexpr uint32_t BRANNOC_TERMINATE = 0xE0000004;

// Standard exception codes that the signals map to.
constexpr uint32_t EXCEPTION_ACCESS_VIOLATION_CODE = 0xC0000005;

// What a handler knows about a crash: the code, the instruction, and, for a signal, its
// information and the interrupted context (null otherwise).
struct crashInfo_t {
    uint32_t code;
    const void* address;
    int signal;
    const siginfo_t* info;
    const ucontext_t* context;
};

// Installs the handlers once, on the main thread, before the engine starts.
void Sys_InstallCrashHandlers();
// Gives the calling thread an alternate signal stack, so that its stack overflow can be
// reported; the main thread gets one from Sys_InstallCrashHandlers, the threads that the
// platform starts get theirs as they begin. A second call on the same thread does nothing.
void Sys_InstallCrashStackForThread();
// Gives back what Sys_InstallCrashStackForThread took for the calling thread and restores
// the alternate stack it had before (a sanitizer's, or none); for a thread about to end.
void Sys_RemoveCrashStackForThread();
// Writes the crash report: 0 when a debugger should see the crash instead (nothing is
// written), 1 when the process is to end.
int Sys_CrashFilter(const crashInfo_t* crash);
// Writes the report of a fatal condition with the given code and ends the process.
[[noreturn]] void Sys_RaiseFatalCode(uint32_t code);

// The crashes folder; null restores the default, "crashes" in the program's folder.
void Sys_SetCrashFolder(const char* folder);
bool Sys_ExecutableDirectory(char* buffer, size_t size);
// "kelvanor_crash_YYYYMMDD_HHMMSS_<pid>_<tid>" in local time.
bool Sys_CrashBaseName(char* buffer, size_t size);
// The log and dump paths of a crash now (creates the crashes folder).
bool Sys_CrashFilePaths(char* log, size_t logSize, char* dump, size_t dumpSize);
// The module that holds the address: its path, load address and the offset into it.
bool Sys_ModuleOfAddress(const void* address, char* name, size_t size, uintptr_t* base, uint64_t* offset);
// The name of an exception code; "EXCEPTION_UNKNOWN" for any other.
const char* Sys_ExceptionCodeName(uint32_t code);
// The dump file and the log work in the memory reserved for the report: one caller at a
// time (the filter, which only the first crashing thread passes).
// The dump file; `error` is 0 on success, else errno.
bool Sys_WriteMiniDump(const char* path, const crashInfo_t* crash, int* error);
void Sys_WriteCrashLog(const char* logPath, const char* dumpPath, bool dumpCreated, int dumpError,
                       const crashInfo_t* crash);

// Formatting that fails when the buffer, the size or the format is missing or the text does
// not fit; what fits is still written and terminated. The append form writes after the
// text already in the buffer.
bool Sys_FormatBounded(char* buffer, size_t size, const char* fmt, ...) NU_PRINTF_FORMAT(3, 4);
bool Sys_AppendBounded(char* buffer, size_t size, const char* fmt, ...) NU_PRINTF_FORMAT(3, 4);
