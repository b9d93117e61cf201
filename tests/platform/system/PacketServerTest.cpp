// The "Async" thread on its real 1 ms timer. Only generous sanity bounds are checked: it
// ticks, never more than once per millisecond, and keeps ticking from its 100 ms wait
// limit when the timer stops.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "TestHost.h"
#include "platform/system/Output.h"
#include "platform/system/PacketServer.h"
#include "platform/system/SysCVars.h"
#include "platform/system/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* BAD_WAIT = "nuPacketServer::PacketServerInterrupt: bad wait return\n";

std::mutex debugMutex;
std::string debugText;

void RecordDebugOutput(const char* text) {
    std::lock_guard<std::mutex> lock(debugMutex);
    debugText += text;
}

int CountBadWaits() {
    std::lock_guard<std::mutex> lock(debugMutex);
    int count = 0;
    for (size_t at = debugText.find(BAD_WAIT); at != std::string::npos;
         at = debugText.find(BAD_WAIT, at + 1)) {
        count++;
    }
    return count;
}

// Waits until `done` holds, for at most `limit`; answers whether it held.
template <typename Pred>
bool WaitFor(Pred done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class AsyncThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(debugMutex);
            debugText.clear();
        }
        Sys_SetDebugOutputSink(RecordDebugOutput);
    }
    void TearDown() override {
        Sys_ShutdownAsyncThread();
        Sys_SetDebugOutputSink(nullptr);
    }
    TestHost host;
};

} // namespace

TEST_F(AsyncThreadTest, TicksAboutEveryMillisecondAsARegisteredThread) {
    std::mutex nameMutex;
    std::string name;
    int index = -2;
    host.common.onAsync = [&] {
        std::lock_guard<std::mutex> lock(nameMutex);
        if (name.empty()) {
            name = Sys_CurrentThreadName(&index);
        }
    };
    ASSERT_TRUE(Sys_StartAsyncThread());
    ASSERT_TRUE(WaitFor([&] { return host.common.asyncCalls >= 5; }));

    // Never more than one update per timer period.
    const int before = host.common.asyncCalls;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int ticks = host.common.asyncCalls - before;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LE(ticks, elapsed + 5);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(CountBadWaits(), 0) << "a running timer always ends the wait";

    {
        std::lock_guard<std::mutex> lock(nameMutex);
        EXPECT_EQ(name, "Async");
        EXPECT_EQ(index, 0);
    }
    Sys_EnterCriticalSection(0);
    ASSERT_EQ(sys_numThreads, 1);
    EXPECT_STREQ(sys_threads[0]->name, "Async");
    Sys_LeaveCriticalSection(0);

    Sys_ShutdownAsyncThread();
    Sys_EnterCriticalSection(0);
    EXPECT_EQ(sys_numThreads, 0);
    Sys_LeaveCriticalSection(0);
    host.common.onAsync = nullptr;
}

TEST_F(AsyncThreadTest, AStoppedTimerDegradesToTheWaitLimitAndSaysSo) {
    ASSERT_TRUE(Sys_StartAsyncThread());
    ASSERT_TRUE(WaitFor([&] { return host.common.asyncCalls >= 3; }));
    ASSERT_TRUE(Sys_SetAsyncTimerRunning(false));

    // Expirations already pending may still end a wait or two; then every wait times out.
    ASSERT_TRUE(WaitFor([] { return CountBadWaits() >= 1; }));
    const int updates = host.common.asyncCalls;
    const int badWaits = CountBadWaits();
    ASSERT_TRUE(WaitFor([] { return CountBadWaits() >= 4; }));
    EXPECT_GE(host.common.asyncCalls - updates, CountBadWaits() - badWaits - 1)
        << "the update runs after every failed wait";

    ASSERT_TRUE(Sys_SetAsyncTimerRunning(true));
    const int resumed = host.common.asyncCalls;
    EXPECT_TRUE(WaitFor([&] { return host.common.asyncCalls >= resumed + 20; }));
}

TEST_F(AsyncThreadTest, ASecondStartKeepsTheRunningThread) {
    ASSERT_TRUE(Sys_StartAsyncThread());
    EXPECT_TRUE(Sys_StartAsyncThread());
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "Sys_StartAsyncThread: the Async thread is already running");
    Sys_EnterCriticalSection(0);
    EXPECT_EQ(sys_numThreads, 1);
    Sys_LeaveCriticalSection(0);
    EXPECT_TRUE(Sys_SetAsyncTimerRunning(true));
}

TEST_F(AsyncThreadTest, WithoutTheThreadThereIsNoTimerToStop) {
    EXPECT_FALSE(Sys_SetAsyncTimerRunning(false));
    Sys_ShutdownAsyncThread(); // nothing to stop
    EXPECT_EQ(host.common.asyncCalls, 0);
}

TEST(TimerResolutionTest, LinuxAlwaysKeepsItAndSaysSo) {
    TestHost host;
    win_keepTimerResolution.SetBool(false);
    EXPECT_TRUE(Sys_KeepTimerResolution());
    EXPECT_TRUE(win_keepTimerResolution.GetBool());
    EXPECT_EQ(host.common.printed, "Timer resolution: 1 ms kept while the window is occluded\n");
}
