#pragma once
// The system interface that the platform layer lends to the library and the modules.

#include "corelib/Defines.h"

class nuSys {
public:
    virtual ~nuSys() = default;

    // Sends the formatted text to the system's debugger output.
    virtual void DebugPrintf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // The high-resolution counter as a double; 0 when it cannot be read.
    virtual double GetClockTicks() = 0;
    // Ticks per second of that counter; the first successful query is cached.
    virtual double ClockTicksPerSecond() = 0;
    // The system's millisecond counter (see Sys_Milliseconds); it wraps in 32 bits.
    virtual int Milliseconds() = 0;
};
