// The platform's text outputs.

#include "platform/Output.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "corelib/Str.h"
#include "platform/ConsoleWindow.h"
#include "platform/SysCVars.h"

namespace {

std::atomic<sysDebugSink_t> debugSink{nullptr};

void WriteDebugText(const char* text) {
    if (sysDebugSink_t sink = debugSink.load()) {
        sink(text);
        return;
    }
    // One write per message, so lines from different threads do not interleave.
    const size_t length = std::strlen(text);
    ssize_t written = 0;
    while (static_cast<size_t>(written) < length) {
        const ssize_t n = write(STDERR_FILENO, text + written, length - static_cast<size_t>(written));
        if (n <= 0) {
            break;
        }
        written += n;
    }
}

} // namespace

void Sys_SetDebugOutputSink(sysDebugSink_t sink) {
    debugSink = sink;
}

void Sys_DebugOutputv(const char* fmt, va_list args) {
    char buffer[SYS_PRINT_BUFFER];
    nuStr::vsnPrintf(buffer, sizeof(buffer), fmt != nullptr ? fmt : "", args);
    WriteDebugText(buffer);
}

void Sys_DebugOutputf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_DebugOutputv(fmt, args);
    va_end(args);
}

void Sys_EchoPrint(const char* fmt, ...) {
    char buffer[SYS_PRINT_BUFFER];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(buffer, sizeof(buffer), fmt != nullptr ? fmt : "", args);
    va_end(args);
    if (win_outputDebugString.GetBool()) {
        WriteDebugText(buffer);
    }
    if (win_outputEditString.GetBool()) {
        Sys_ConsoleAppendText(buffer);
    }
}
