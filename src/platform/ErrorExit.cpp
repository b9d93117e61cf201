#include "platform/ErrorExit.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void Sys_ErrorExit(const char* fmt, ...) {
    char message[4096];
    if (fmt == nullptr) {
        std::snprintf(message, sizeof(message), "Unknown error");
    } else {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(message, sizeof(message), fmt, args);
        va_end(args);
    }
    size_t length = std::strlen(message);
    if (length > 2048) {
        length = 2048;
    }
    // Straight to the descriptor: no buffered stream may hold it back from a dying process.
    ssize_t written = write(STDERR_FILENO, message, length);
    written = write(STDERR_FILENO, "\n", 1);
    (void)written;
    _exit(1);
}
