#pragma once
// The platform clocks. Everything runs on CLOCK_MONOTONIC, which never jumps with the wall
// clock: the millisecond clock counts from its first call (start-up makes that call before
// any other thread exists), the tick counter is in nanoseconds.

#include <cstdint>

// Milliseconds since the first call, as a 32-bit value that wraps after about 49.7 days.
int Sys_Milliseconds();
// The high-resolution counter as a double; 0 when it cannot be read.
double Sys_GetClockTicks();
// Ticks per second of that counter; the first successful query is cached.
double Sys_ClockTicksPerSecond();
// The counter in microseconds.
int64_t Sys_ElapsedMicroseconds();
// The counter in milliseconds, with fractions (the stall watchdog's clock).
double Sys_SteadyMilliseconds();
