// The "Async" thread over a timerfd: CLOCK_MONOTONIC, first expiry at once, then every
// millisecond. Reading the timer consumes its expirations, as the wait on an auto-reset
// timer does.

#include "platform/system/PacketServer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "corelib/Lib.h"
#include "engine/Common.h"
#include "platform/system/Clock.h"
#include "platform/system/Output.h"
#include "platform/system/SysCVars.h"
#include "platform/system/Threads.h"

namespace {

constexpr int ASYNC_WAIT_LIMIT_MS = 100;
constexpr long ASYNC_PERIOD_NS = 1000000;

sysThreadRecord_t asyncThread;
std::atomic<int> asyncTimer{-1};

bool ArmTimer(int timer, bool running) {
    itimerspec spec{};
    if (running) {
        spec.it_value.tv_nsec = 1; // due at once (a zero value would disarm the timer)
        spec.it_interval.tv_nsec = ASYNC_PERIOD_NS;
    }
    return timerfd_settime(timer, 0, &spec, nullptr) == 0;
}

// One wait on the timer: true when it fired.
bool WaitForTimer(int timer) {
    pollfd wait{timer, POLLIN, 0};
    int result;
    do {
        result = poll(&wait, 1, ASYNC_WAIT_LIMIT_MS);
    } while (result < 0 && errno == EINTR);
    if (result != 1 || (wait.revents & POLLIN) == 0) {
        return false;
    }
    uint64_t expirations;
    return read(timer, &expirations, sizeof(expirations)) == static_cast<ssize_t>(sizeof(expirations));
}

} // namespace

unsigned int nuPacketServer::PacketServerInterrupt(void*) {
    Sys_Milliseconds();
    const int timer = asyncTimer.load();
    for (;;) {
        if (!WaitForTimer(timer)) {
            Sys_DebugOutputf("nuPacketServer::PacketServerInterrupt: bad wait return\n");
        }
        if (asyncThread.stopRequested != 0) {
            break;
        }
        if (nuCommon* common = nuLib::hostCommon) {
            common->Async();
        }
    }
    return 0;
}

bool Sys_StartAsyncThread() {
    nuCommon* common = nuLib::hostCommon;
    if (asyncThread.threadId != 0) {
        // A second thread on the same record would corrupt the registry.
        if (common != nullptr) {
            common->Warning("Sys_StartAsyncThread: the Async thread is already running");
        }
        return true;
    }
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0 || !ArmTimer(timer, true)) {
        if (timer >= 0) {
            close(timer);
        }
        if (common != nullptr) {
            common->Error("nuPacketServer::Spawn: CreateWaitableTimer failed");
        }
        return false;
    }
    asyncTimer = timer;
    if (!Sys_StartThread(nuPacketServer::PacketServerInterrupt, nullptr, THREAD_ABOVE_NORMAL, asyncThread,
                         "Async", sys_threads, &sys_numThreads)) {
        asyncTimer = -1;
        close(timer);
        if (common != nullptr) {
            common->Error("Sys_StartAsyncThread: failed");
        }
        return false;
    }
    return true;
}

void Sys_ShutdownAsyncThread() {
    if (asyncThread.threadId == 0) {
        return;
    }
    Sys_StopThread(asyncThread);
    close(asyncTimer.exchange(-1));
}

bool Sys_SetAsyncTimerRunning(bool running) {
    const int timer = asyncTimer.load();
    return timer >= 0 && ArmTimer(timer, running);
}

bool Sys_KeepTimerResolution() {
    // Linux timers keep their resolution whatever the window does: nothing to ask for.
    win_keepTimerResolution.SetBool(true);
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Printf("Timer resolution: 1 ms kept while the window is occluded\n");
    }
    return true;
}
