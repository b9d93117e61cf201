// Window placement without a window: the fullscreen mode search, the spanned bounds and the
// clamped frame position on staged displays, and the placement leases of the settings code.

#include "platform/video/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "FakeDisplays.h"
#include "TestHost.h"
#include "platform/video/Display.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacementLease.h"
#include "platform/video/WindowTransition.h"

namespace {

TEST(FindExactFullscreenMode, PicksTheRateAskedForOrTheOneNearestTheDesktop) {
    TestHost host;
    struct Case {
        const char* what;
        float desktopHz;
        std::vector<float> rates; // modes of the asked pixel size, in list order
        int hz;
        bool found;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"60 Hz over 59.94 Hz", 60.0f, {59.94f, 60.0f}, 60, true, 60.0f},
        {"60 Hz over 59.94 Hz listed after it", 60.0f, {60.0f, 59.94f}, 60, true, 60.0f},
        {"nearest the 144 Hz desktop", 144.0f, {120.0f, 165.0f}, 0, true, 165.0f},
        {"the lower of two as near", 144.0f, {148.0f, 140.0f}, 0, true, 140.0f},
        {"no rate rounds to the one asked", 60.0f, {59.4f, 75.0f}, 60, false, 0.0f},
        {"a broken rate is skipped", 60.0f, {nan, -1.0f, 50.0f}, 0, true, 50.0f},
        {"the highest rate that rounds to the one asked", 60.0f, {60.2f, 59.6f, 60.4f}, 60, true, 60.4f},
    };
    for (const Case& c : cases) {
        ScopedDisplays displays;
        FakeDisplays::Display& display = displays.fake.Add("Main", sysRect_t{0, 0, 2560, 1440});
        display.desktop = FakeDisplays::Mode(2560, 1440, c.desktopHz);
        std::vector<sysDisplayMode_t> modes = {FakeDisplays::Mode(3840, 2160, c.hz > 0 ? c.hz : c.desktopHz)};
        for (float rate : c.rates) {
            modes.push_back(FakeDisplays::Mode(2560, 1440, rate));
        }
        display.modes = modes;
        sysDisplayMode_t mode = {};
        ASSERT_EQ(Sys_FindExactFullscreenMode(100, 2560, 1440, c.hz, mode), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(mode.refreshRate, c.expected) << c.what;
            EXPECT_EQ(mode.w, 2560) << c.what;
            EXPECT_EQ(mode.displayId, 100u) << c.what;
        }
    }
}

TEST(FindExactFullscreenMode, MatchesPixelSizesOfThisDisplayOnly) {
    TestHost host;
    ScopedDisplays displays;
    FakeDisplays::Display& display = displays.fake.Add("Dense", sysRect_t{0, 0, 1280, 720});
    display.desktop = FakeDisplays::Mode(1280, 720, 60.0f, 0, 0, 2.0f);
    sysDisplayMode_t foreign = FakeDisplays::Mode(2560, 1440, 60.0f);
    foreign.displayId = 555;
    display.modes = std::vector<sysDisplayMode_t>{foreign, FakeDisplays::Mode(1280, 720, 60.0f, 0, 0, 2.0f)};
    sysDisplayMode_t mode = {};
    ASSERT_TRUE(Sys_FindExactFullscreenMode(100, 2560, 1440, 60, mode));
    EXPECT_EQ(mode.w, 1280); // the high-density mode, not the other display's
    EXPECT_EQ(mode.pixelDensity, 2.0f);
    EXPECT_FALSE(Sys_FindExactFullscreenMode(100, 1280, 720, 60, mode)); // logical size is not pixel size

    // Without a usable desktop mode or mode list there is nothing to choose from.
    display.desktop = FakeDisplays::Mode(1280, 720, -1.0f, 0, 0, 2.0f);
    EXPECT_FALSE(Sys_FindExactFullscreenMode(100, 2560, 1440, 0, mode));
    display.desktop.reset();
    EXPECT_FALSE(Sys_FindExactFullscreenMode(100, 2560, 1440, 60, mode));
    display.desktop = FakeDisplays::Mode(1280, 720, 60.0f, 0, 0, 2.0f);
    display.modes.reset();
    EXPECT_FALSE(Sys_FindExactFullscreenMode(100, 2560, 1440, 60, mode));
}

TEST(SpannedDisplayBounds, IsTheUnionOfTheDisplaysThatReportBounds) {
    TestHost host;
    ScopedDisplays displays;
    sysRect_t bounds = {1, 2, 3, 4};
    EXPECT_FALSE(Sys_SpannedDisplayBounds(bounds)); // no displays
    displays.fake.Add("Left", sysRect_t{-1920, 200, 1920, 1080});
    displays.fake.Add("Unknown", std::nullopt);
    displays.fake.Add("Main", sysRect_t{0, 0, 2560, 1440});
    displays.fake.Add("Empty", sysRect_t{9000, 9000, 0, 0});
    ASSERT_TRUE(Sys_SpannedDisplayBounds(bounds));
    EXPECT_EQ(bounds.x, -1920);
    EXPECT_EQ(bounds.y, 0);
    EXPECT_EQ(bounds.w, 1920 + 2560);
    EXPECT_EQ(bounds.h, 1440);

    displays.fake.listable = false;
    EXPECT_FALSE(Sys_SpannedDisplayBounds(bounds));
    displays.fake.listable = true;
    displays.fake.displays.erase(displays.fake.displays.begin());
    displays.fake.displays.erase(displays.fake.displays.begin() + 1);
    EXPECT_FALSE(Sys_SpannedDisplayBounds(bounds)); // only a display without bounds and an empty one
}

TEST(ClampFramePosition, KeepsTheStoredFrameOnANamedDisplay) {
    TestHost host;
    ScopedDisplays displays;
    displays.fake.Add("Left", sysRect_t{0, 0, 1920, 1080});
    displays.fake.Add("Right", sysRect_t{1920, 0, 1920, 1080});
    const int savedScreen = r_screen.GetInteger();
    const int savedX = win_xpos.GetInteger();
    const int savedY = win_ypos.GetInteger();
    struct Case {
        int screen;
        uint32_t display;
        int x, y, w, h;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {-1, 101, 100, 50, 1280, 720, 100, 50},    // automatic: the stored frame as it is
        {1, 0, 100, 50, 1280, 720, 100, 50},       // no display
        {1, 555, 100, 50, 1280, 720, 100, 50},     // a display without bounds
        {1, 101, 100, 50, 1280, 720, 1920, 50},    // pulled onto the display
        {1, 101, 3500, 900, 1280, 720, 2560, 360}, // pushed back inside it
        {1, 101, 3500, 900, 2560, 1440, 1920, 0},  // larger than the display: its origin
        {0, 100, -100, -100, 1280, 720, 0, 0},     // from above and left of the display
    };
    for (const Case& c : cases) {
        r_screen.SetInteger(c.screen);
        win_xpos.SetInteger(c.x);
        win_ypos.SetInteger(c.y);
        int x = 0;
        int y = 0;
        Sys_ClampFramePosition(c.display, c.w, c.h, x, y);
        EXPECT_EQ(x, c.expectedX) << c.screen << " " << c.x;
        EXPECT_EQ(y, c.expectedY) << c.screen << " " << c.y;
    }
    r_screen.SetInteger(savedScreen);
    win_xpos.SetInteger(savedX);
    win_ypos.SetInteger(savedY);
}

TEST(AspectLockWithoutWindow, NothingIsLocked) {
    TestHost host;
    Sys_ResetWindowPlacementState();
    Sys_ApplyAspectLock();
    EXPECT_FALSE(Sys_IsAspectLocked());
    Sys_UpdateAspectLock(true);
    EXPECT_FALSE(Sys_IsAspectLocked());
    EXPECT_TRUE(Sys_LiftAspectLock());
    EXPECT_EQ(host.common.printed, "");
}

TEST(WindowTransitionWithoutWindow, IsRefusedBeforeAnythingElse) {
    TestHost host;
    windowTransition_t request = {};
    windowState_t state = {};
    char error[128];
    EXPECT_FALSE(Sys_ApplyWindowTransition(&request, &state, error, sizeof(error)));
    EXPECT_STREQ(error, "No SDL window, request or result");
    // A buffer of no size is left alone; a short one takes what fits.
    std::strcpy(error, "untouched");
    EXPECT_FALSE(Sys_ApplyWindowTransition(&request, &state, error, 0));
    EXPECT_STREQ(error, "untouched");
    EXPECT_FALSE(Sys_ApplyWindowTransition(&request, &state, error, 6));
    EXPECT_STREQ(error, "No SD");
    EXPECT_FALSE(Sys_ApplyWindowTransition(nullptr, nullptr, nullptr, 64));
}

// The engine's window size settings, as the engine core defines them.
nuCVar testWindowWidth("r_windowWidth", "1280", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                       "windowed mode width");
// Bounded, so that a write can be normalized.
nuCVar testWindowHeight("r_windowHeight", "720", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                        "windowed mode height", 240.0f, 16384.0f);

class PlacementLeaseTest : public ::testing::Test {
protected:
    PlacementLeaseTest() : savedX(win_xpos.GetInteger()), savedY(win_ypos.GetInteger()) {
        host.cvars.variables["r_windowWidth"] = &testWindowWidth;
        host.cvars.variables["r_windowHeight"] = &testWindowHeight;
        testWindowWidth.SetInteger(1280);
        testWindowHeight.SetInteger(720);
        win_xpos.SetInteger(3);
        win_ypos.SetInteger(22);
        Sys_ResetWindowPlacementState();
        Sys_SetNormalRestoreRect({10, 20, 1024, 768, true});
    }

    ~PlacementLeaseTest() override {
        if (const uint64_t holder = Sys_WindowPlacementLeaseHolder(); holder != 0) {
            windowPlacement_t current = {};
            Sys_ReadWindowPlacement(holder, &current, nullptr, 0);
            Sys_FinishWindowPlacement(holder, &current, &current, nullptr, 0);
        }
        Sys_ResetWindowPlacementState();
        win_xpos.SetInteger(savedX);
        win_ypos.SetInteger(savedY);
    }

    windowPlacement_t Lease(uint64_t lease) {
        windowPlacement_t placement;
        std::memset(&placement, 0x5a, sizeof(placement));
        char error[128] = "x";
        EXPECT_TRUE(Sys_LeaseWindowPlacement(lease, &placement, error, sizeof(error))) << error;
        EXPECT_STREQ(error, "");
        return placement;
    }

    TestHost host;
    char error[128] = {};

private:
    int savedX;
    int savedY;
};

TEST_F(PlacementLeaseTest, ALeaseReadsTheCurrentPlacement) {
    const windowPlacement_t placement = Lease(7);
    EXPECT_EQ(placement.frameX, 3);
    EXPECT_EQ(placement.frameY, 22);
    EXPECT_EQ(placement.normalWidth, 1280);
    EXPECT_EQ(placement.normalHeight, 720);
    EXPECT_EQ(placement.restoreX, 10);
    EXPECT_EQ(placement.restoreY, 20);
    EXPECT_EQ(placement.restoreWidth, 1024);
    EXPECT_EQ(placement.restoreHeight, 768);
    EXPECT_TRUE(placement.restoreValid);
    for (uint8_t byte : placement.reserved) {
        EXPECT_EQ(byte, 0);
    }
    EXPECT_TRUE(Sys_WindowPlacementLeased());
    EXPECT_EQ(Sys_WindowPlacementLeaseHolder(), 7u);

    windowPlacement_t again = {};
    ASSERT_TRUE(Sys_ReadWindowPlacement(7, &again, error, sizeof(error)));
    EXPECT_EQ(std::memcmp(&again, &placement, sizeof(again)), 0);
}

TEST_F(PlacementLeaseTest, OnlyOneLeaseAtATimeAndOnlyItsHolderReads) {
    windowPlacement_t placement = {};
    EXPECT_FALSE(Sys_LeaseWindowPlacement(0, &placement, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement is already leased or the request is invalid");
    EXPECT_FALSE(Sys_LeaseWindowPlacement(7, nullptr, error, sizeof(error)));
    EXPECT_FALSE(Sys_WindowPlacementLeased());

    Lease(7);
    EXPECT_FALSE(Sys_LeaseWindowPlacement(8, &placement, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement is already leased or the request is invalid");
    EXPECT_FALSE(Sys_LeaseWindowPlacement(7, &placement, error, sizeof(error)));

    const uint64_t strangers[] = {0, 8};
    for (uint64_t lease : strangers) {
        EXPECT_FALSE(Sys_ReadWindowPlacement(lease, &placement, error, sizeof(error)));
        EXPECT_STREQ(error, "Window placement lease is unavailable");
        EXPECT_FALSE(Sys_WriteWindowPlacement(lease, &placement, &placement, error, sizeof(error)));
        EXPECT_STREQ(error, "Window placement lease is unavailable");
        EXPECT_FALSE(Sys_FinishWindowPlacement(lease, &placement, &placement, error, sizeof(error)));
        EXPECT_STREQ(error, "Window placement lease is unavailable");
    }
    EXPECT_FALSE(Sys_ReadWindowPlacement(7, nullptr, error, sizeof(error)));
    EXPECT_FALSE(Sys_WriteWindowPlacement(7, nullptr, &placement, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement lease is unavailable");
    EXPECT_EQ(Sys_WindowPlacementLeaseHolder(), 7u);
}

TEST_F(PlacementLeaseTest, AWriteStoresTheDesiredPlacementAndAFinishEndsTheLease) {
    const windowPlacement_t expected = Lease(42);
    windowPlacement_t desired = expected;
    desired.frameX = 200;
    desired.normalWidth = 1600;
    desired.normalHeight = 900;
    desired.restoreX = 200;
    desired.restoreY = 22;
    desired.restoreWidth = 1600;
    desired.restoreHeight = 900;
    std::strcpy(error, "stale");
    ASSERT_TRUE(Sys_WriteWindowPlacement(42, &expected, &desired, error, sizeof(error))) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(win_xpos.GetInteger(), 200);
    EXPECT_EQ(win_ypos.GetInteger(), 22);
    EXPECT_EQ(testWindowWidth.GetInteger(), 1600);
    EXPECT_EQ(testWindowHeight.GetInteger(), 900);
    EXPECT_TRUE(testWindowWidth.IsModified()); // a settings write is a change of configuration
    const windowRestoreRect_t restore = Sys_GetNormalRestoreRect();
    EXPECT_EQ(restore.x, 200);
    EXPECT_EQ(restore.width, 1600);
    EXPECT_TRUE(restore.valid);

    // The next write must expect what the last one stored.
    EXPECT_FALSE(Sys_FinishWindowPlacement(42, &expected, &expected, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement changed outside the settings attempt");
    EXPECT_TRUE(Sys_WindowPlacementLeased());
    windowPlacement_t rolledBack = desired;
    rolledBack.restoreValid = false;
    ASSERT_TRUE(Sys_FinishWindowPlacement(42, &desired, &rolledBack, error, sizeof(error))) << error;
    EXPECT_FALSE(Sys_WindowPlacementLeased());
    EXPECT_FALSE(Sys_GetNormalRestoreRect().valid);
    EXPECT_FALSE(Sys_ReadWindowPlacement(42, &rolledBack, error, sizeof(error)));
}

TEST_F(PlacementLeaseTest, AWriteChecksEveryFieldOfTheExpectedPlacement) {
    const windowPlacement_t expected = Lease(5);
    const auto changed = [&](auto change) {
        windowPlacement_t stale = expected;
        change(stale);
        return stale;
    };
    const windowPlacement_t staleRecords[] = {
        changed([](windowPlacement_t& p) { p.frameX++; }),
        changed([](windowPlacement_t& p) { p.frameY++; }),
        changed([](windowPlacement_t& p) { p.normalWidth++; }),
        changed([](windowPlacement_t& p) { p.normalHeight++; }),
        changed([](windowPlacement_t& p) { p.restoreX++; }),
        changed([](windowPlacement_t& p) { p.restoreY++; }),
        changed([](windowPlacement_t& p) { p.restoreWidth++; }),
        changed([](windowPlacement_t& p) { p.restoreHeight++; }),
        changed([](windowPlacement_t& p) { p.restoreValid = false; }),
    };
    windowPlacement_t desired = expected;
    desired.frameX = 999;
    for (const windowPlacement_t& stale : staleRecords) {
        EXPECT_FALSE(Sys_WriteWindowPlacement(5, &stale, &desired, error, sizeof(error)));
        EXPECT_STREQ(error, "Window placement changed outside the settings attempt");
    }
    EXPECT_EQ(win_xpos.GetInteger(), 3);
    // The requester's own bytes are not part of the placement.
    windowPlacement_t tagged = expected;
    tagged.reserved[0] = 9;
    EXPECT_TRUE(Sys_WriteWindowPlacement(5, &tagged, &expected, error, sizeof(error))) << error;
}

TEST_F(PlacementLeaseTest, AWriteRefusesAnEmptyRestoreRectangleAndReportsANormalizedSetting) {
    const windowPlacement_t expected = Lease(5);
    windowPlacement_t desired = expected;
    desired.restoreWidth = 0;
    EXPECT_FALSE(Sys_WriteWindowPlacement(5, &expected, &desired, error, sizeof(error)));
    EXPECT_STREQ(error, "The normal window restore rectangle is invalid");
    desired.restoreValid = false; // an empty rectangle that is not valid is fine
    EXPECT_TRUE(Sys_WriteWindowPlacement(5, &expected, &desired, error, sizeof(error))) << error;

    // r_windowHeight's bounds turn 100 into 240: the write fails, keeping what it stored.
    windowPlacement_t current = desired;
    windowPlacement_t tooSmall = current;
    tooSmall.frameX = 64;
    tooSmall.normalHeight = 100;
    tooSmall.restoreValid = true;
    tooSmall.restoreWidth = 640;
    EXPECT_FALSE(Sys_WriteWindowPlacement(5, &current, &tooSmall, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement write was refused or normalized");
    EXPECT_EQ(win_xpos.GetInteger(), 64);
    EXPECT_EQ(testWindowHeight.GetInteger(), 240);
    EXPECT_FALSE(Sys_GetNormalRestoreRect().valid); // the rectangle comes last

    // Without the setting in the console-variable system the size cannot be stored.
    host.cvars.variables.erase("r_windowWidth");
    ASSERT_TRUE(Sys_ReadWindowPlacement(5, &current, error, sizeof(error)));
    EXPECT_EQ(current.normalWidth, 1280); // its default stands in
    windowPlacement_t wider = current;
    wider.normalWidth = 1920;
    EXPECT_FALSE(Sys_WriteWindowPlacement(5, &current, &wider, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement write was refused or normalized");
}

TEST_F(PlacementLeaseTest, ACommitNeedsAWindow) {
    const windowPlacement_t expected = Lease(5);
    windowState_t observed = {};
    observed.width = 800;
    observed.height = 600;
    windowPlacement_t result = {};
    ASSERT_EQ(Sys_GameWindow(), nullptr);
    EXPECT_FALSE(Sys_CommitWindowPlacement(5, &expected, &observed, &result, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement commit requires a live lease and window");
}

TEST_F(PlacementLeaseTest, ErrorBuffersAreOptional) {
    windowPlacement_t placement = {};
    EXPECT_FALSE(Sys_ReadWindowPlacement(1, &placement, nullptr, 128));
    std::strcpy(error, "kept");
    EXPECT_FALSE(Sys_ReadWindowPlacement(1, &placement, error, 0));
    EXPECT_STREQ(error, "kept");
    EXPECT_FALSE(Sys_ReadWindowPlacement(1, &placement, error, 7));
    EXPECT_STREQ(error, "Window");
    EXPECT_TRUE(Sys_LeaseWindowPlacement(1, &placement, nullptr, 0));
}

} // namespace
