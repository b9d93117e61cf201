// The platform's text outputs.

#include "platform/system/Output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/Common.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/system/SysCVars.h"

namespace {

std::atomic<sysDebugSink_t> debugSink{nullptr};

void WriteDebugText(const char* text) {
    if (sysDebugSink_t sink = debugSink.load()) {
        sink(text);
        return;
    }
    // One write per message, so lines from different threads do not interleave.
    Sys_WriteAll(STDERR_FILENO, text, std::strlen(text));
}

} // namespace

void Sys_WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void Sys_DeveloperNoteOnce(std::atomic<bool>& said, const char* text) {
    if (!said.exchange(true) && nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("%s", text);
    }
}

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
