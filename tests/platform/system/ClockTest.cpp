// The platform clocks run on real threads here: they must agree with one another and with
// the system's monotonic clock, and a first use from many threads must settle one base.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/Clock.h"

TEST(Clock, TicksAdvanceAtTheStatedRate) {
    EXPECT_EQ(Sys_ClockTicksPerSecond(), 1e9);
    // Cached: the second answer is the first.
    EXPECT_EQ(Sys_ClockTicksPerSecond(), 1e9);

    const double ticksBefore = Sys_GetClockTicks();
    const int64_t microsecondsBefore = Sys_ElapsedMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double ticksAfter = Sys_GetClockTicks();
    const int64_t microsecondsAfter = Sys_ElapsedMicroseconds();

    EXPECT_GT(ticksBefore, 0.0);
    // A sleep lasts at least what it asked for, whatever else the machine does.
    EXPECT_GE((ticksAfter - ticksBefore) / Sys_ClockTicksPerSecond(), 0.020);
    EXPECT_GE(microsecondsAfter - microsecondsBefore, 20000);
}

TEST(Clock, MillisecondsCountFromTheFirstCallOnEveryThread) {
    const int first = Sys_Milliseconds();
    EXPECT_GE(first, 0);

    // Every thread reads the same base: no thread sees a time before one already read.
    std::atomic<int> lowest{1 << 30};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++) {
        threads.emplace_back([&] {
            const int now = Sys_Milliseconds();
            int seen = lowest.load();
            while (now < seen && !lowest.compare_exchange_weak(seen, now)) {
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_GE(lowest.load(), first);

    const double steadyBefore = Sys_SteadyMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(Sys_Milliseconds() - first, 10);
    EXPECT_GE(Sys_SteadyMilliseconds() - steadyBefore, 10.0);
}
