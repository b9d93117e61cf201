#include "platform/system/Clock.h"

#include <atomic>
#include <ctime>

namespace {

// Nanoseconds on the monotonic clock; 0 when it cannot be read.
uint64_t MonotonicNanoseconds() {
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

std::atomic<double> ticksPerSecond{0.0};

} // namespace

int Sys_Milliseconds() {
    // The first call fixes the base (a thread-safe static).
    static const uint64_t baseMs = MonotonicNanoseconds() / 1000000ull;
    const uint64_t nowMs = MonotonicNanoseconds() / 1000000ull;
    // Unsigned subtraction, then truncation: the value wraps like a 32-bit counter.
    return static_cast<int>(static_cast<uint32_t>(nowMs - baseMs));
}

double Sys_GetClockTicks() {
    return static_cast<double>(MonotonicNanoseconds());
}

double Sys_ClockTicksPerSecond() {
    const double cached = ticksPerSecond.load(std::memory_order_relaxed);
    if (cached > 0.0) {
        return cached;
    }
    timespec resolution;
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
        return cached;
    }
    // The counter is always in nanoseconds, whatever the clock's real resolution.
    ticksPerSecond.store(1e9, std::memory_order_relaxed);
    return 1e9;
}

int64_t Sys_ElapsedMicroseconds() {
    return static_cast<int64_t>(MonotonicNanoseconds() / 1000ull);
}

double Sys_SteadyMilliseconds() {
    return static_cast<double>(MonotonicNanoseconds()) / 1e6;
}
