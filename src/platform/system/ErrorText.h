#pragma once
// The system's message for an error code. Header-only, so that the core library, which
// every deliverable compiles in, can use it without linking the platform layer. On Linux
// the codes are errno values and the texts come from the C library in the current locale.

#include <cstddef>
#include <cstring>

namespace sys_detail {

// strerror_r comes in two shapes: the GNU one returns the text, the POSIX one fills the
// buffer and returns 0 on success.
inline const char* ErrorTextResult(const char* text, const char*) {
    return text;
}

inline const char* ErrorTextResult(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

} // namespace sys_detail

// Copies the message for `code` into `buffer` (cut to size - 1 bytes, always terminated)
// and returns true; false, with the buffer untouched, when the system has no message for it.
inline bool Sys_ErrorCodeText(int code, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    // glibc invents "Unknown error N" for codes it does not know; ask it first.
    if (strerrordesc_np(code) == nullptr) {
        return false;
    }
#endif
    char text[256];
    text[0] = '\0';
    const char* message = sys_detail::ErrorTextResult(strerror_r(code, text, sizeof(text)), text);
    if (message == nullptr || message[0] == '\0') {
        return false;
    }
    const size_t length = strnlen(message, size - 1);
    std::memcpy(buffer, message, length);
    buffer[length] = '\0';
    return true;
}
