// Threads, the registry, the wake event and the critical sections, with real threads.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "platform/system/Threads.h"

namespace {

// What a started thread saw of itself.
struct workerState_t {
    sysThreadRecord_t* record = nullptr;
    std::atomic<bool> ran{false};
    std::string name;
    int index = -2;
};

// Runs until its record's stop flag is set; it reads the record, so it also stops when it
// is not registered.
unsigned int PollingWorker(void* parm) {
    workerState_t* state = static_cast<workerState_t*>(parm);
    state->name = Sys_CurrentThreadName(&state->index);
    state->ran = true;
    while (state->record->stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// A background worker in the engine's shape: it sleeps on the wake event between checks.
unsigned int WakeWorker(void* parm) {
    workerState_t* state = static_cast<workerState_t*>(parm);
    state->ran = true;
    while (!Sys_ThreadStopRequested()) {
        Sys_WaitWakeEvent();
    }
    return 0;
}

int RegisteredCount() {
    Sys_EnterCriticalSection(0);
    const int count = sys_numThreads;
    Sys_LeaveCriticalSection(0);
    return count;
}

class ThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegisteredCount(), 0) << "an earlier test left threads registered";
        host.common.developer = true;
    }

    void Start(int i, const char* name) {
        states[i].record = &records[i];
        ASSERT_TRUE(Sys_StartThread(PollingWorker, &states[i], THREAD_NORMAL, records[i], name, sys_threads,
                                    &sys_numThreads));
    }

    void TearDown() override {
        for (auto& record : records) {
            if (record.threadId != 0) {
                Sys_StopThread(record);
            }
        }
        EXPECT_EQ(RegisteredCount(), 0);
    }

    TestHost host;
    sysThreadRecord_t records[SYS_MAX_THREADS + 2];
    workerState_t states[SYS_MAX_THREADS + 2];
};

} // namespace

TEST_F(ThreadsTest, AStartedThreadKnowsItsNameAndTheMainThreadIsNotRegistered) {
    int index = 0;
    EXPECT_STREQ(Sys_CurrentThreadName(&index), "main");
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(Sys_ThreadStopRequested());

    Start(0, "backgroundDownload");
    EXPECT_NE(records[0].threadId, 0u);
    EXPECT_NE(records[0].threadId, Sys_GetCurrentThreadId());
    EXPECT_STREQ(records[0].name, "backgroundDownload");
    char systemName[16] = {};
    pthread_getname_np(records[0].handle, systemName, sizeof(systemName));
    EXPECT_STREQ(systemName, "backgroundDownl") << "the system keeps 15 characters";

    Sys_StopThread(records[0]);
    EXPECT_TRUE(states[0].ran);
    EXPECT_EQ(states[0].name, "backgroundDownload") << "registered before its first instruction";
    EXPECT_EQ(states[0].index, 0);
    EXPECT_EQ(records[0].threadId, 0u);
    EXPECT_EQ(records[0].stopRequested, 0);
    EXPECT_EQ(RegisteredCount(), 0);
}

TEST_F(ThreadsTest, AnEleventhThreadRunsUnregisteredWithAWarning) {
    static const char* names[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11"};
    for (int i = 0; i < SYS_MAX_THREADS; i++) {
        Start(i, names[i]);
    }
    EXPECT_EQ(host.common.printed.find("MAX_THREADS"), std::string::npos);

    Start(SYS_MAX_THREADS, names[SYS_MAX_THREADS]);
    EXPECT_NE(host.common.printed.find("^1WARNING: MAX_THREADS reached\n"), std::string::npos)
        << host.common.printed;
    EXPECT_EQ(RegisteredCount(), SYS_MAX_THREADS);

    // Stopping the unregistered thread finds nothing to remove; stopping a registered one
    // frees a place for the next.
    Sys_StopThread(records[SYS_MAX_THREADS]);
    EXPECT_TRUE(states[SYS_MAX_THREADS].ran);
    EXPECT_EQ(states[SYS_MAX_THREADS].index, -1);
    EXPECT_EQ(RegisteredCount(), SYS_MAX_THREADS);
    Sys_StopThread(records[3]);
    EXPECT_EQ(RegisteredCount(), SYS_MAX_THREADS - 1);
    Start(SYS_MAX_THREADS + 1, names[SYS_MAX_THREADS + 1]);
    EXPECT_EQ(RegisteredCount(), SYS_MAX_THREADS);
    EXPECT_EQ(sys_threads[SYS_MAX_THREADS - 1], &records[SYS_MAX_THREADS + 1]);
}

TEST_F(ThreadsTest, StoppingTheMiddleThreadClosesTheGap) {
    Start(0, "first");
    Start(1, "second");
    Start(2, "third");
    Sys_StopThread(records[1]);
    ASSERT_EQ(RegisteredCount(), 2);
    EXPECT_EQ(sys_threads[0], &records[0]);
    EXPECT_EQ(sys_threads[1], &records[2]);
    EXPECT_EQ(sys_threads[2], nullptr);

    // Unregistering leaves the thread running; its record still stops it.
    Sys_UnregisterThread(records[0]);
    EXPECT_EQ(RegisteredCount(), 1);
    EXPECT_NE(records[0].threadId, 0u);
}

TEST_F(ThreadsTest, AWorkerOnTheWakeEventStopsWhenAsked) {
    workerState_t state;
    state.record = &records[0];
    ASSERT_TRUE(Sys_StartThread(WakeWorker, &state, THREAD_ABOVE_NORMAL, records[0], "worker", sys_threads,
                                &sys_numThreads));
    while (!state.ran) {
        std::this_thread::yield();
    }
    Sys_StopThread(records[0]); // hangs here if the stop signal were lost
    EXPECT_EQ(RegisteredCount(), 0);
}

TEST_F(ThreadsTest, ASignalBeforeTheWaitIsKept) {
    Sys_TriggerWakeEvent();
    Sys_WaitWakeEvent(); // returns at once: the event stayed signalled
    SUCCEED();
}

TEST_F(ThreadsTest, CriticalSectionsAreReentrantForTheirOwnerAndExcludeOthers) {
    std::atomic<bool> otherEntered{false};
    Sys_EnterCriticalSection(1);
    Sys_EnterCriticalSection(1);
    std::thread other([&] {
        Sys_EnterCriticalSection(1);
        otherEntered = true;
        Sys_LeaveCriticalSection(1);
    });
    Sys_LeaveCriticalSection(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherEntered) << "the section is still held once";
    Sys_LeaveCriticalSection(1);
    other.join();
    EXPECT_TRUE(otherEntered);
}

TEST_F(ThreadsTest, CriticalSectionsSerializeTheirUsers) {
    for (int section = 0; section < SYS_CRITICAL_SECTIONS; section++) {
        int counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; t++) {
            threads.emplace_back([&counter, section] {
                for (int i = 0; i < 5000; i++) {
                    Sys_EnterCriticalSection(section);
                    const int seen = counter;
                    counter = seen + 1;
                    Sys_LeaveCriticalSection(section);
                }
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        EXPECT_EQ(counter, 20000) << "section " << section;
    }
}

TEST_F(ThreadsTest, ASectionOutsideTheFourIsRefusedWithAWarning) {
    Sys_EnterCriticalSection(4);
    Sys_LeaveCriticalSection(-1);
    ASSERT_EQ(host.common.warnings.size(), 2u);
    EXPECT_EQ(host.common.warnings[0], "Sys_EnterCriticalSection: no critical section 4");
    EXPECT_EQ(host.common.warnings[1], "Sys_LeaveCriticalSection: no critical section -1");
}

namespace {

int CurrentNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(Sys_GetCurrentThreadId()));
}

} // namespace

TEST(ThreadPriority, TimeCriticalRaisesAtMostOnceAndRestoresThePriorityItFound) {
    // On a thread of its own, so that the test's main thread keeps its priority whatever happens.
    std::thread([] {
        // Start from a lowered priority, which any user may set, so that raising is seen.
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(Sys_GetCurrentThreadId()), 5), 0);
        const int before = CurrentNice();
        Sys_SetCurrentThreadTimeCritical(true);
        const int raised = CurrentNice();
        EXPECT_LE(raised, before) << "raising never lowers";
        Sys_SetCurrentThreadTimeCritical(true);
        EXPECT_EQ(CurrentNice(), raised) << "a second raise changes nothing";
        Sys_SetCurrentThreadTimeCritical(false);
        EXPECT_EQ(CurrentNice(), before);
        Sys_SetCurrentThreadTimeCritical(false);
        EXPECT_EQ(CurrentNice(), before) << "a second restore changes nothing";
    }).join();
}
