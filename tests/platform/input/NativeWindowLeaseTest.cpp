// The lease on the game window's native identity: what opening needs, the serials that
// closing must be shown, the counter at its end, and the query around it.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "WindowFixture.h"
#include "engine/NativeRoute.h"
#include "platform/system/MainThread.h"
#include "platform/input/NativeWindowLease.h"

namespace {

template <typename Func>
auto OnOtherThread(Func func) {
    decltype(func()) result{};
    std::thread([&] { result = func(); }).join();
    return result;
}

class NullRegistry : public nuNativeRouteRegistry {
public:
    bool InvalidateRoute(uint64_t) override {
        invalidations++;
        return true;
    }
    int invalidations = 0;
};

class NativeWindowLeaseTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NE(Sys_ClaimMainThread(), 0u);
        Sys_ResetNativeWindowLease(0);
    }

    void TearDown() override {
        Sys_ResetNativeWindowLease(0);
        WindowTest::TearDown();
    }

    // A shown window whose native identity was read, in an active application.
    void MakeLeasableWindow() {
        MakeWindow(WINDOW_API_OPENGL);
        Sys_RefreshNativeHandles(nullptr);
        Sys_MarkWindowActive();
    }

    static nativeWindowLease_t Query() {
        nativeWindowLease_t lease = {};
        EXPECT_TRUE(Sys_QueryNativeWindowLease(&lease));
        return lease;
    }

    static bool Open(nativeWindowLease_t& lease) {
        lease = nativeWindowLease_t{};
        return Sys_OpenNativeWindowLease(&lease);
    }
};

TEST_F(NativeWindowLeaseTest, ALeaseNeedsAnActiveWindowWithItsNativeIdentity) {
    nativeWindowLease_t lease;
    EXPECT_FALSE(Open(lease)); // no window
    nativeWindowLease_t query = Query();
    EXPECT_FALSE(query.open);
    EXPECT_FALSE(query.readyForText);
    EXPECT_EQ(query.windowHandle, nullptr);

    MakeWindow(WINDOW_API_OPENGL);
    EXPECT_FALSE(Open(lease)); // its native identity is not known yet
    Sys_RefreshNativeHandles(nullptr);
    sysPump.appActive = false;
    EXPECT_FALSE(Open(lease));
    EXPECT_FALSE(Query().readyForText);
    Sys_MarkWindowActive();
    EXPECT_TRUE(Query().readyForText);

    ASSERT_TRUE(Open(lease));
    const nativeWindowIdentity_t& identity = Sys_NativeWindowIdentity();
    EXPECT_EQ(lease.windowHandle, identity.nativeWindow);
    EXPECT_EQ(lease.windowId, identity.windowId);
    EXPECT_EQ(lease.generation, identity.generation);
    EXPECT_EQ(lease.revision, identity.revision);
    EXPECT_EQ(lease.firstSerial, 1u);
    EXPECT_EQ(lease.secondSerial, 2u);
    EXPECT_TRUE(lease.readyForText);
    EXPECT_TRUE(lease.open);

    query = Query();
    EXPECT_TRUE(query.open);
    EXPECT_TRUE(query.readyForText);
    EXPECT_EQ(query.windowHandle, lease.windowHandle);
    EXPECT_EQ(query.firstSerial, lease.firstSerial);
    EXPECT_EQ(query.secondSerial, lease.secondSerial);

    const nativeWindowDescriptor_t descriptor = Sys_NativeWindowLeaseDescriptor(lease);
    EXPECT_EQ(descriptor.words[NATIVE_WINDOW_HANDLE], reinterpret_cast<uintptr_t>(lease.windowHandle));
    EXPECT_EQ(descriptor.words[NATIVE_WINDOW_ID], lease.windowId);
    EXPECT_EQ(descriptor.words[NATIVE_WINDOW_SECOND_LEASE], 2u);

    nativeWindowLease_t second;
    EXPECT_FALSE(Open(second)); // one lease at a time
}

TEST_F(NativeWindowLeaseTest, ClosingNeedsTheLeaseAsItWasOpened) {
    MakeLeasableWindow();
    nativeWindowLease_t lease;
    ASSERT_TRUE(Open(lease));

    const std::function<void(nativeWindowLease_t&)> changes[] = {
        [](nativeWindowLease_t& l) { l.windowHandle = nullptr; },
        [](nativeWindowLease_t& l) { l.windowId++; },
        [](nativeWindowLease_t& l) { l.generation++; },
        [](nativeWindowLease_t& l) { l.revision++; },
        [](nativeWindowLease_t& l) { l.firstSerial++; },
        [](nativeWindowLease_t& l) { l.secondSerial = l.firstSerial; },
    };
    for (const auto& change : changes) {
        nativeWindowLease_t presented = lease;
        change(presented);
        EXPECT_FALSE(Sys_CloseNativeWindowLease(&presented));
        EXPECT_TRUE(Query().open);
    }
    EXPECT_FALSE(Sys_CloseNativeWindowLease(nullptr));
    EXPECT_FALSE(OnOtherThread([&] { return Sys_CloseNativeWindowLease(&lease); }));

    ASSERT_TRUE(Sys_CloseNativeWindowLease(&lease));
    const nativeWindowLease_t query = Query();
    EXPECT_FALSE(query.open);
    EXPECT_EQ(query.firstSerial, 0u);
    EXPECT_FALSE(Sys_CloseNativeWindowLease(&lease)); // closed already

    // The next lease has serials of its own.
    nativeWindowLease_t next;
    ASSERT_TRUE(Open(next));
    EXPECT_EQ(next.firstSerial, 3u);
    EXPECT_EQ(next.secondSerial, 4u);
}

TEST_F(NativeWindowLeaseTest, OpeningNeedsTheMainThreadsTokenAndAnIdleRouteClaim) {
    MakeLeasableWindow();
    nativeWindowLease_t lease = {};
    EXPECT_FALSE(OnOtherThread([&] { return Sys_OpenNativeWindowLease(&lease); }));
    EXPECT_FALSE(OnOtherThread([&] { return Sys_QueryNativeWindowLease(&lease); }));
    EXPECT_FALSE(Sys_OpenNativeWindowLease(nullptr));
    EXPECT_FALSE(Sys_QueryNativeWindowLease(nullptr));

    ASSERT_TRUE(Sys_ReleaseMainThreadToken());
    EXPECT_FALSE(Open(lease));
    ASSERT_NE(Sys_ClaimMainThread(), 0u);

    NullRegistry registry;
    ASSERT_TRUE(NativeRoute_Claim(&registry, 9, 0x11, 3, NativeRoute_Generation()));
    EXPECT_FALSE(Open(lease));
    NativeRoute_Release(&registry, 9);
    EXPECT_EQ(registry.invalidations, 0);

    ASSERT_TRUE(Open(lease));
}

TEST_F(NativeWindowLeaseTest, TheSerialCounterStopsAtItsEnd) {
    MakeLeasableWindow();
    Sys_ResetNativeWindowLease(UINT64_MAX - 2);
    nativeWindowLease_t lease;
    ASSERT_TRUE(Open(lease));
    EXPECT_EQ(lease.firstSerial, UINT64_MAX - 1);
    EXPECT_EQ(lease.secondSerial, UINT64_MAX);
    ASSERT_TRUE(Sys_CloseNativeWindowLease(&lease));
    EXPECT_FALSE(Open(lease));
    EXPECT_FALSE(Query().open);
}

TEST_F(NativeWindowLeaseTest, ASpentWindowIdentityIsNeverLeased) {
    Sys_ResetNativeWindowIdentity(UINT64_MAX);
    MakeLeasableWindow();
    ASSERT_TRUE(Sys_NativeWindowIdentity().exhausted);
    nativeWindowLease_t lease;
    EXPECT_FALSE(Open(lease));
    EXPECT_FALSE(Query().readyForText);
    Sys_ResetNativeWindowIdentity(0);
}

TEST_F(NativeWindowLeaseTest, ALeaseOutlivesItsWindowOnlyUntilItIsClosed) {
    MakeLeasableWindow();
    nativeWindowLease_t lease;
    ASSERT_TRUE(Open(lease));
    Sys_DestroyGameWindow();
    const nativeWindowLease_t query = Query();
    EXPECT_TRUE(query.open);
    EXPECT_FALSE(query.readyForText);
    EXPECT_EQ(query.windowHandle, nullptr);
    EXPECT_TRUE(Sys_CloseNativeWindowLease(&lease));
}

} // namespace
