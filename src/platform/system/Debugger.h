#pragma once
// Debugger presence and breakpoints. Header-only, so that the core library, which every
// deliverable compiles in, can use it without linking the platform layer.

#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
extern "C" __declspec(dllimport) int __stdcall IsDebuggerPresent(void);
extern "C" __declspec(dllimport) void __stdcall DebugBreak(void);
#endif

// True when a debugger (or any tracer) is attached to this process.
inline bool Sys_IsDebuggerAttached() {
#if defined(_WIN32)
    return IsDebuggerPresent() != 0;
#else
    // Linux names the tracing process in /proc/self/status; 0 means nobody traces us.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return false;
    }
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            const char* p = line + 10;
            while (*p == ' ' || *p == '\t') {
                p++;
            }
            attached = (*p != '0' && *p != '\0' && *p != '\n');
            break;
        }
    }
    std::fclose(f);
    return attached;
#endif
}

// Stops in the attached debugger.
inline void Sys_DebugBreak() {
#if defined(_WIN32)
    DebugBreak();
#else
    std::raise(SIGTRAP);
#endif
}
