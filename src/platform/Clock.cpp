// The millisecond clock over CLOCK_MONOTONIC, which no change of the wall clock moves.

#include "platform/Clock.h"

#include <cstdint>
#include <ctime>

namespace {

uint64_t MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

int Sys_Milliseconds() {
    static const uint64_t base = MonotonicMilliseconds();
    return static_cast<int>(static_cast<uint32_t>(MonotonicMilliseconds() - base));
}
