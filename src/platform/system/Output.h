#pragma once
// The platform's text outputs: the debugger output and the echo of console prints.
// Both format into their own stack buffer, so any thread may print.

#include <atomic>
#include <cstdarg>
#include <cstddef>

#include "corelib/Defines.h"

constexpr int SYS_PRINT_BUFFER = 4096;

// Where debugger output goes. Linux has no debugger channel: the text goes to standard
// error unless a sink is installed (tests install one to read it back).
typedef void (*sysDebugSink_t)(const char* text);
void Sys_SetDebugOutputSink(sysDebugSink_t sink);

// A print of the engine's console, echoed to the debugger output when
// win_outputDebugString is set and to the console window when win_outputEditString is.
// At most 4095 characters.
void Sys_EchoPrint(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);

// Debugger output only; at most 4095 characters of the formatted text.
void Sys_DebugOutputf(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
void Sys_DebugOutputv(const char* fmt, va_list args);

// Writes every byte to the descriptor, going on after interruptions and short writes and
// stopping at the first failure. System calls only, so a crash handler may use it.
void Sys_WriteAll(int fd, const char* text, size_t length);

// A developer print made at most once for each flag: what an interface of the Windows
// layer would do means nothing here, and saying so every time would only be noise.
void Sys_DeveloperNoteOnce(std::atomic<bool>& said, const char* text);
