// Window placement and fullscreen on a real (virtual) X display: the tolerant mode change,
// the restore rectangle, the tracking of the stored placement, windowMetrics, the aspect
// lock of a Shift-resize and the commit of a placement lease.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "FakeDisplays.h"
#include "WindowFixture.h"
#include "XWindowHints.h"

namespace {

windowParms_t Fullscreen(int width, int height, int refreshRate = 0) {
    windowParms_t parms = {};
    parms.width = width;
    parms.height = height;
    parms.fullscreen = true;
    parms.refreshRate = refreshRate;
    return parms;
}

class PlacementTest : public WindowSettingsTest {
protected:
    // Two 1920 x 1080 displays side by side; the game window is on the left one.
    void StageTwoDisplays() {
        FakeDisplays& fake = displays.fake;
        FakeDisplays::Display& left = fake.Add("Left", sysRect_t{0, 0, 1920, 1080});
        left.desktop = FakeDisplays::Mode(1920, 1080, 60.0f);
        left.modes = std::vector<sysDisplayMode_t>{FakeDisplays::Mode(1920, 1080, 60.0f)};
        fake.Add("Right", sysRect_t{1920, 0, 1920, 1080}).desktop = FakeDisplays::Mode(1920, 1080, 60.0f);
        fake.windowDisplay = 100;
    }

    ScopedDisplays displays;
};

// The real display of the virtual X server, without staged displays.
class RealDisplayPlacementTest : public WindowSettingsTest {};

TEST_F(RealDisplayPlacementTest, ExclusiveFullscreenTakesTheDisplaysOwnMode) {
    testFullscreenDesktop.SetBool(false);
    ShowWindow();
    const windowParms_t parms = Fullscreen(2560, 1440);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    const windowState_t state = State();
    EXPECT_TRUE(state.fullscreen);
    EXPECT_FALSE(state.desktopFullscreen);
    EXPECT_EQ(state.pixelWidth, 2560);
    EXPECT_EQ(state.modePixelWidth, 2560);
    EXPECT_TRUE(Sys_IsFullscreenState());
    EXPECT_TRUE(windowMetrics.fullscreen);
    EXPECT_EQ(windowMetrics.drawableWidth, 2560);
    EXPECT_EQ(windowMetrics.drawableHeight, 1440);
    EXPECT_EQ(host.common.printed, "");

    // Desktop fullscreen replaces the exclusive mode in place.
    testFullscreenDesktop.SetBool(true);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    EXPECT_TRUE(State().desktopFullscreen);
}

TEST_F(RealDisplayPlacementTest, LeavingFullscreenRestoresTheNormalWindow) {
    win_xpos.SetInteger(100);
    win_ypos.SetInteger(80);
    ShowWindow(Parms(1024, 768));
    windowState_t state = State();
    ASSERT_EQ(state.x, 100);
    ASSERT_EQ(state.y, 80);

    const windowParms_t fullscreen = Fullscreen(1024, 768);
    ASSERT_TRUE(Sys_ApplyWindowParms(&fullscreen));
    const windowRestoreRect_t restore = Sys_GetNormalRestoreRect();
    EXPECT_TRUE(restore.valid);
    EXPECT_EQ(restore.x, 100);
    EXPECT_EQ(restore.y, 80);
    EXPECT_EQ(restore.width, 1024);
    EXPECT_EQ(restore.height, 768);
    // Fullscreen is not the user's placement: nothing was tracked.
    EXPECT_EQ(testWindowWidth.GetInteger(), 1024);

    // The restore rectangle wins over the size asked for.
    const windowParms_t windowed = Parms(1280, 720);
    ASSERT_TRUE(Sys_ApplyWindowParms(&windowed));
    state = State();
    EXPECT_FALSE(state.fullscreen);
    EXPECT_EQ(state.x, 100);
    EXPECT_EQ(state.y, 80);
    EXPECT_EQ(state.width, 1024);
    EXPECT_EQ(state.height, 768);
    EXPECT_FALSE(Sys_IsFullscreenState());
    EXPECT_FALSE(windowMetrics.fullscreen);
}

TEST_F(RealDisplayPlacementTest, AHiddenWindowIsNeverFullscreen) {
    MakeWindow(WINDOW_API_OPENGL);
    windowParms_t parms = Fullscreen(1280, 720);
    parms.hidden = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    const windowState_t state = State();
    EXPECT_TRUE(state.hidden);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_FALSE(Sys_IsFullscreenState());
}

TEST_F(RealDisplayPlacementTest, MetricsDescribeTheWindowAfterAModeChange) {
    windowMetrics = windowMetrics_t{};
    ShowWindow(Parms(1024, 768));
    EXPECT_EQ(windowMetrics.drawableWidth, 1024);
    EXPECT_EQ(windowMetrics.drawableHeight, 768);
    EXPECT_EQ(windowMetrics.visibleX, 0);
    EXPECT_EQ(windowMetrics.visibleY, 0);
    EXPECT_EQ(windowMetrics.visibleWidth, 1024);
    EXPECT_EQ(windowMetrics.visibleHeight, 768);
    EXPECT_FALSE(windowMetrics.fullscreen);
    EXPECT_EQ(windowMetrics.displayScale, 1.0f);
    EXPECT_EQ(windowMetrics.pixelRatioX, 1.0f);
    EXPECT_EQ(windowMetrics.pixelRatioY, 1.0f);
    // A desktop window has no notch: the whole of it is safe.
    EXPECT_EQ(windowMetrics.safeAreaLeft, 0);
    EXPECT_EQ(windowMetrics.safeAreaTop, 0);
    EXPECT_EQ(windowMetrics.safeAreaRight, 0);
    EXPECT_EQ(windowMetrics.safeAreaBottom, 0);
}

TEST_F(RealDisplayPlacementTest, TrackingFollowsTheUsersOwnMovesAndResizes) {
    ShowWindow();
    SDL_Window* window = Sys_GameWindow();
    SDL_SetWindowPosition(window, 300, 200);
    SDL_SetWindowSize(window, 900, 700);
    Sys_RefreshWindowGeometry();
    EXPECT_EQ(win_xpos.GetInteger(), 300);
    EXPECT_EQ(win_ypos.GetInteger(), 200);
    EXPECT_EQ(testWindowWidth.GetInteger(), 900);
    EXPECT_EQ(testWindowHeight.GetInteger(), 700);
    // Tracking alone is not a change of configuration.
    EXPECT_FALSE(win_xpos.IsModified());
    EXPECT_FALSE(testWindowWidth.IsModified());
    windowRestoreRect_t restore = Sys_GetNormalRestoreRect();
    EXPECT_TRUE(restore.valid);
    EXPECT_EQ(restore.x, 300);
    EXPECT_EQ(restore.width, 900);
    EXPECT_EQ(windowMetrics.drawableWidth, 900);

    // A maximized window still tracks its size.
    SDL_MaximizeWindow(window);
    SDL_SetWindowSize(window, 1000, 650);
    Sys_RefreshWindowGeometry();
    EXPECT_TRUE(State().maximized);
    EXPECT_EQ(testWindowWidth.GetInteger(), 1000);
    EXPECT_EQ(testWindowHeight.GetInteger(), 650);
}

TEST_F(RealDisplayPlacementTest, TrackingPausesForModeChangesLeasesAndHiddenWindows) {
    ShowWindow();
    SDL_Window* window = Sys_GameWindow();
    SDL_SetWindowPosition(window, 300, 200);
    Sys_RefreshWindowGeometry();
    ASSERT_EQ(win_xpos.GetInteger(), 300);
    const windowRestoreRect_t tracked = Sys_GetNormalRestoreRect();

    struct Pause {
        const char* what;
        void (*begin)();
        void (*end)();
    };
    const Pause pauses[] = {
        {"transition", [] { Sys_SetWindowTransitionActive(true); },
         [] { Sys_SetWindowTransitionActive(false); }},
        {"lease",
         [] {
             windowPlacement_t placement;
             ASSERT_TRUE(Sys_LeaseWindowPlacement(9, &placement, nullptr, 0));
         },
         [] {
             windowPlacement_t placement;
             ASSERT_TRUE(Sys_ReadWindowPlacement(9, &placement, nullptr, 0));
             ASSERT_TRUE(Sys_FinishWindowPlacement(9, &placement, &placement, nullptr, 0));
         }},
        {"fullscreen state", [] { Sys_SetFullscreenState(true); }, [] { Sys_SetFullscreenState(false); }},
        {"hidden", [] { SDL_HideWindow(Sys_GameWindow()); }, [] { SDL_ShowWindow(Sys_GameWindow()); }},
    };
    for (const Pause& pause : pauses) {
        pause.begin();
        SDL_SetWindowPosition(window, 500, 400);
        SDL_SetWindowSize(window, 800, 600);
        Sys_RefreshWindowGeometry();
        EXPECT_EQ(win_xpos.GetInteger(), 300) << pause.what;
        EXPECT_EQ(win_ypos.GetInteger(), 200) << pause.what;
        EXPECT_EQ(testWindowWidth.GetInteger(), 1280) << pause.what;
        EXPECT_EQ(Sys_GetNormalRestoreRect().x, tracked.x) << pause.what;
        // The metrics follow the window all the same.
        EXPECT_EQ(windowMetrics.drawableWidth, 800) << pause.what;
        pause.end();
        SDL_SetWindowPosition(window, 300, 200);
        SDL_SetWindowSize(window, 1280, 720);
    }
    Sys_RefreshWindowGeometry();
    EXPECT_EQ(win_xpos.GetInteger(), 300);
}

TEST_F(PlacementTest, AnExclusiveRequestWithoutItsModeTakesTheClosestOne) {
    testFullscreenDesktop.SetBool(false);
    StageTwoDisplays();
    FakeDisplays::Display& left = *displays.fake.Find(100);
    left.modes = std::vector<sysDisplayMode_t>{
        FakeDisplays::Mode(3840, 2160, 60.0f), FakeDisplays::Mode(2560, 1440, 144.0f),
        FakeDisplays::Mode(2560, 1440, 60.0f), FakeDisplays::Mode(1920, 1080, 60.0f)};
    ShowWindow();
    host.common.Clear();
    // SDL on the virtual display has none of the staged modes, so it refuses the mode and
    // the window falls back to desktop fullscreen; the message names the mode chosen.
    struct Case {
        int refreshRate;
        const char* printed;
    };
    const Case cases[] = {
        {0, "SDL3: failed to set fullscreen mode 2560x1440@60.00: The display has no 2560x1440 mode at 60.00 "
            "Hz\n"},
        {144, "SDL3: failed to set fullscreen mode 2560x1440@144.00: The display has no 2560x1440 mode at "
              "144.00 Hz\n"},
        {0, "SDL3: failed to set fullscreen mode 1920x1080@60.00: The display has no 1920x1080 mode at 60.00 "
            "Hz\n"},
    };
    const int widths[] = {2000, 2000, 1920};
    for (size_t i = 0; i < 3; i++) {
        host.common.Clear();
        const windowParms_t parms = Fullscreen(widths[i], 1000, cases[i].refreshRate);
        ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
        EXPECT_EQ(host.common.printed, cases[i].printed);
        EXPECT_TRUE(State().desktopFullscreen);
    }

    // No mode at all: the desktop mode, with a message naming the selected display.
    left.modes = std::vector<sysDisplayMode_t>{};
    host.common.Clear();
    const windowParms_t parms = Fullscreen(2000, 1000, 75);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    EXPECT_EQ(host.common.printed,
              "SDL3: no fullscreen mode matched 2000x1000 @ 75.00 Hz on display 0; using desktop mode.\n");
    EXPECT_TRUE(State().fullscreen);
    EXPECT_TRUE(State().desktopFullscreen);
}

TEST_F(PlacementTest, SpannedDesktopFullscreenIsABorderlessWindowOverEveryDisplay) {
    StageTwoDisplays();
    r_multiScreen.SetInteger(1);
    ShowWindow();
    const windowParms_t parms = Fullscreen(1280, 720);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    windowState_t state = State();
    EXPECT_FALSE(state.fullscreen);
    EXPECT_TRUE(state.borderless);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.width, 3840);
    EXPECT_EQ(state.height, 1080);
    EXPECT_TRUE(Sys_IsFullscreenState());
    EXPECT_TRUE(windowMetrics.fullscreen);
    EXPECT_EQ(testWindowWidth.GetInteger(), 1280); // not tracked

    const windowParms_t windowed = Parms();
    ASSERT_TRUE(Sys_ApplyWindowParms(&windowed));
    state = State();
    EXPECT_FALSE(state.borderless);
    EXPECT_EQ(state.width, 1280);
    EXPECT_EQ(state.height, 720);
    EXPECT_FALSE(Sys_IsFullscreenState());
}

TEST_F(PlacementTest, OnWaylandSpanningGivesWayToTheSelectedDisplayWithANoticeOnce) {
    StageTwoDisplays();
    r_multiScreen.SetInteger(1);
    ShowWindow();
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_WAYLAND);
    host.common.Clear();
    const windowParms_t parms = Fullscreen(1280, 720);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    const std::string notice =
        "SDL3: native Wayland does not expose absolute multi-display window placement; "
        "using the selected display instead of r_multiScreen spanning.\n";
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(Sys_GameWindow(), &x, &y);
    const std::string state =
        "SDL3: native Wayland window state after fullscreen change: pos=" + std::to_string(x) + "," +
        std::to_string(y) +
        " size=2560x1440 pixels=2560x1440 pixelDensity=1.00 displayScale=1.00 "
        "fullscreen=yes display=0 (Left)\n";
    EXPECT_EQ(host.common.printed, notice + state);
    EXPECT_TRUE(State().fullscreen);

    host.common.Clear();
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    EXPECT_EQ(host.common.printed, state);
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_X11);
}

TEST_F(PlacementTest, ABorderlessWindowCoversItsDisplayOrEveryDisplay) {
    StageTwoDisplays();
    r_screen.SetInteger(1);
    windowParms_t parms = Parms();
    parms.borderless = true;
    ShowWindow(parms);
    windowState_t state = State();
    EXPECT_TRUE(state.borderless);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_EQ(state.x, 1920);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.width, 1920);
    EXPECT_EQ(state.height, 1080);
    // Its position is tracked, its size is not the normal window's.
    EXPECT_EQ(win_xpos.GetInteger(), 1920);
    EXPECT_EQ(testWindowWidth.GetInteger(), 1280);

    r_multiScreen.SetInteger(1);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    state = State();
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.width, 3840);
    EXPECT_EQ(state.height, 1080);
}

TEST_F(PlacementTest, AWindowedRequestFitsTheNamedDisplay) {
    StageTwoDisplays();
    r_screen.SetInteger(1);
    win_xpos.SetInteger(50);
    win_ypos.SetInteger(50);
    ShowWindow(Parms(2400, 100));
    const windowState_t state = State();
    EXPECT_EQ(state.width, 1920);
    EXPECT_EQ(state.height, 240);
    EXPECT_EQ(state.x, 1920); // centred in x, where it was outside; y was inside and stays
    EXPECT_EQ(state.y, 50);
}

// Holds Shift for the aspect-lock tests.
class AspectLockTest : public WindowSettingsTest {
protected:
    void SetUp() override {
        WindowSettingsTest::SetUp();
        ShowWindow();
        windowInfo_t info = {};
        Sys_RefreshNativeHandles(&info);
        nativeDisplay = info.nativeDevice;
        nativeWindow = info.nativeWindow;
        SDL_SetModState(KMOD_LSHIFT);
    }

    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        WindowSettingsTest::TearDown();
    }

    aspectHints_t Hints() {
        aspectHints_t hints = {};
        EXPECT_TRUE(ReadAspectHints(nativeDisplay, nativeWindow, hints));
        return hints;
    }

    void Resize(int w, int h) {
        SDL_SetWindowSize(Sys_GameWindow(), w, h);
        Sys_UpdateAspectLock(true);
    }

    void* nativeDisplay = nullptr;
    void* nativeWindow = nullptr;
};

TEST_F(AspectLockTest, AShiftResizeLocksTheNearestCommonRatio) {
    struct Case {
        int w;
        int h;
        float ratio;
        int hintX; // over 10000
    };
    const Case cases[] = {
        {1366, 768, 1.7777778f, 17778},  {1280, 1024, 1.25f, 12500},
        {2560, 1080, 2.3333333f, 23333}, {1000, 1000, 1.25f, 12500}, // squarer than any: the smallest ratio
        {4000, 1000, 3.5555556f, 35556},
    };
    for (const Case& c : cases) {
        Resize(c.w, c.h);
        ASSERT_TRUE(Sys_IsAspectLocked()) << c.w << "x" << c.h;
        EXPECT_EQ(Sys_LockedAspectRatio(), c.ratio) << c.w << "x" << c.h;
        const aspectHints_t hints = Hints();
        EXPECT_TRUE(hints.set);
        EXPECT_EQ(hints.minX, c.hintX);
        EXPECT_EQ(hints.minY, 10000);
        EXPECT_EQ(hints.maxX, c.hintX);
        EXPECT_EQ(hints.maxY, 10000);
    }
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(AspectLockTest, TheSameRatioAgainLeavesTheWindowAlone) {
    Resize(1366, 768);
    ClearAspectHints(nativeDisplay, nativeWindow);
    Resize(1280, 720); // 16:9 again: SDL is not asked
    EXPECT_TRUE(Sys_IsAspectLocked());
    EXPECT_FALSE(Hints().set);
    Sys_UpdateAspectLock(false); // no resize in this pump
    EXPECT_FALSE(Hints().set);
}

TEST_F(AspectLockTest, TheLockEndsWithShiftFullscreenOrBorderlessMode) {
    struct Release {
        const char* what;
        void (*begin)();
        void (*end)();
        bool lockable; // whether the lock may be applied directly in this state
    };
    const Release releases[] = {
        {"Shift released", [] { SDL_SetModState(KMOD_NONE); }, [] { SDL_SetModState(KMOD_RSHIFT); }, true},
        {"fullscreen", [] { Sys_SetFullscreenState(true); }, [] { Sys_SetFullscreenState(false); }, false},
        {"borderless", [] { testBorderless.SetBool(true); }, [] { testBorderless.SetBool(false); }, false},
    };
    for (const Release& release : releases) {
        Resize(1366, 768);
        ASSERT_TRUE(Sys_IsAspectLocked()) << release.what;
        release.begin();
        Sys_UpdateAspectLock(true);
        EXPECT_FALSE(Sys_IsAspectLocked()) << release.what;
        EXPECT_FALSE(Hints().set) << release.what;
        // Applying the lock does not ask for Shift (the pump does), only for a normal window.
        Sys_ApplyAspectLock();
        EXPECT_EQ(Sys_IsAspectLocked(), release.lockable) << release.what;
        release.end();
    }

    // A mode change starts without the lock.
    Resize(1366, 768);
    const windowParms_t parms = Parms();
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    EXPECT_FALSE(Sys_IsAspectLocked());
    EXPECT_FALSE(Hints().set);
}

TEST_F(RealDisplayPlacementTest, ACommitTurnsTheObservedWindowIntoAPlacement) {
    ShowWindow();
    SDL_SetWindowPosition(Sys_GameWindow(), 300, 200);
    SDL_SetWindowSize(Sys_GameWindow(), 900, 700);
    windowPlacement_t expected = {};
    char error[128] = "x";
    ASSERT_TRUE(Sys_LeaseWindowPlacement(11, &expected, error, sizeof(error)));
    expected.reserved[1] = 0x7f; // the requester's own byte travels with the result
    windowState_t observed = State();
    windowPlacement_t result = {};
    ASSERT_TRUE(Sys_CommitWindowPlacement(11, &expected, &observed, &result, error, sizeof(error))) << error;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(result.frameX, 300);
    EXPECT_EQ(result.frameY, 200);
    EXPECT_EQ(result.normalWidth, 900);
    EXPECT_EQ(result.normalHeight, 700);
    EXPECT_EQ(result.restoreX, 300);
    EXPECT_EQ(result.restoreY, 200);
    EXPECT_EQ(result.restoreWidth, 900);
    EXPECT_EQ(result.restoreHeight, 700);
    EXPECT_TRUE(result.restoreValid);
    EXPECT_EQ(result.reserved[1], 0x7f);
    // Nothing is stored by a commit: the caller writes the result.
    EXPECT_NE(win_xpos.GetInteger(), 300);
    ASSERT_TRUE(Sys_WriteWindowPlacement(11, &expected, &result, error, sizeof(error))) << error;
    EXPECT_EQ(win_xpos.GetInteger(), 300);
    expected = result;

    // A window that is not a normal one leaves the placement as it was; where the position
    // is unknown only the size counts.
    windowState_t maximized = observed;
    maximized.maximized = true;
    ASSERT_TRUE(Sys_CommitWindowPlacement(11, &expected, &maximized, &result, error, sizeof(error)));
    EXPECT_EQ(std::memcmp(&result, &expected, sizeof(result)), 0);
    windowState_t unplaced = observed;
    unplaced.positionValid = false;
    unplaced.width = 1111;
    ASSERT_TRUE(Sys_CommitWindowPlacement(11, &expected, &unplaced, &result, error, sizeof(error)));
    EXPECT_EQ(result.normalWidth, 1111);
    EXPECT_EQ(result.frameX, expected.frameX);
    EXPECT_EQ(result.restoreWidth, expected.restoreWidth);

    windowState_t minimized = observed;
    minimized.minimized = true;
    EXPECT_FALSE(Sys_CommitWindowPlacement(11, &expected, &minimized, &result, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement commit requires valid actual dimensions");
    windowState_t empty = observed;
    empty.height = 0;
    EXPECT_FALSE(Sys_CommitWindowPlacement(11, &expected, &empty, &result, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement commit requires valid actual dimensions");
    windowPlacement_t stale = expected;
    stale.frameY = -1;
    EXPECT_FALSE(Sys_CommitWindowPlacement(11, &stale, &observed, &result, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement changed outside the settings attempt");
    EXPECT_FALSE(Sys_CommitWindowPlacement(12, &expected, &observed, &result, error, sizeof(error)));
    EXPECT_STREQ(error, "Window placement commit requires a live lease and window");
}

} // namespace
