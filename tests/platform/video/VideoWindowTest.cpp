// Video bring-up and the game window on a real (virtual) X display: the bring-up reports,
// window creation, its initial placement, preservation across a renderer reload and the
// tear-down.

#include <gtest/gtest.h>

#include "FakeDisplays.h"
#include "WindowFixture.h"
#include "platform/system/SystemInfo.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(WindowTest, BringUpReportsTheDriverOncePerProcessAndTheBridgeOncePerBringUp) {
    EXPECT_TRUE(Sys_VideoInitialized());
    EXPECT_STREQ(Sys_VideoDriverName(), "x11");
    EXPECT_EQ(Sys_VideoDriverKind(), SYS_VIDEO_DRIVER_X11);
    EXPECT_TRUE(sysPump.lifecycleWatchInstalled);
    if (!firstBringUpText.empty()) {
        // The first bring-up of the process: driver report, bridge line, display list.
        EXPECT_TRUE(
            Contains(firstBringUpText, "SDL3: current video driver: x11\nSDL3: available video drivers:"));
        EXPECT_TRUE(Contains(firstBringUpText, " x11"));
        EXPECT_TRUE(Contains(firstBringUpText, "SDL3: graphics bridge: OpenGL\n"));
        EXPECT_TRUE(
            Contains(firstBringUpText,
                     "SDL3: detected 1 display(s):\n  [0] * screen (2560x1440 @ 0,0, contentScale 1.00, "
                     "orientation landscape/landscape, desktop 2560x1440 @ 0.00 Hz pd=1.00, current "
                     "2560x1440 @ 0.00 Hz pd=1.00)\n"));
    }
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Sys_GetDesktopSize(width, height));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);

    // Bringing up what is up changes nothing and says nothing new.
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_FALSE(Contains(host.common.printed, "graphics bridge"));

    Sys_ShutdownVideo();
    EXPECT_FALSE(Sys_VideoInitialized());
    EXPECT_STREQ(Sys_VideoDriverName(), "unknown");
    EXPECT_EQ(Sys_VideoDriverKind(), SYS_VIDEO_DRIVER_OTHER);
    EXPECT_FALSE(sysPump.lifecycleWatchInstalled);

    host.common.Clear();
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_EQ(host.common.printed, "SDL3: graphics bridge: OpenGL\n");
    EXPECT_STREQ(Sys_VideoDriverName(), "x11");
}

TEST_F(WindowTest, ANewWindowStartsHiddenForItsAPI) {
    const windowGLAttribs_t attribs = Attribs(WINDOW_API_OPENGL);
    const windowParms_t parms = Parms(800, 600);
    windowInfo_t info = {};
    bool reused = true;
    ASSERT_TRUE(Sys_CreateGameWindow(&attribs, &parms, &info, &reused));
    EXPECT_FALSE(reused);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.window, Sys_GameWindow());
    EXPECT_EQ(Sys_GameWindowAPI(), WINDOW_API_OPENGL);

    const windowState_t state = State();
    EXPECT_TRUE(state.hidden);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_NE(state.flags & SYS_WINDOW_OPENGL, 0u);
    EXPECT_NE(state.flags & SYS_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(state.flags & SYS_WINDOW_VULKAN, 0u);
    EXPECT_EQ(state.width, 800);
    EXPECT_EQ(state.height, 600);
    EXPECT_FALSE(Sys_WindowIsShown());
    EXPECT_FALSE(Sys_WindowHasFocus());

    Sys_DestroyGameWindow();
    EXPECT_EQ(Sys_GameWindow(), nullptr);
    Sys_DestroyGameWindow(); // nothing left: nothing happens
}

TEST_F(WindowTest, ABorderlessRequestMakesABorderlessWindowUnlessFullscreen) {
    windowParms_t parms = Parms();
    parms.borderless = true;
    MakeWindow(WINDOW_API_OPENGL, parms);
    EXPECT_TRUE(State().borderless);
    Sys_DestroyGameWindow();

    parms.fullscreen = true;
    MakeWindow(WINDOW_API_OPENGL, parms);
    EXPECT_FALSE(State().borderless);
    EXPECT_FALSE(State().fullscreen); // entering fullscreen is the mode change's, not creation's
}

TEST_F(WindowTest, CreationNeedsItsRecords) {
    const windowGLAttribs_t attribs = Attribs(WINDOW_API_OPENGL);
    const windowParms_t parms = Parms();
    bool reused = true;
    EXPECT_FALSE(Sys_CreateGameWindow(nullptr, &parms, nullptr, &reused));
    EXPECT_FALSE(reused);
    EXPECT_STREQ(Sys_GetVideoError(), "No window attributes or parameters");
    EXPECT_FALSE(Sys_CreateGameWindow(&attribs, nullptr, nullptr, nullptr));
    EXPECT_EQ(Sys_GameWindow(), nullptr);
    EXPECT_TRUE(Sys_CreateGameWindow(&attribs, &parms, nullptr, nullptr));
}

TEST_F(WindowTest, APreservedWindowIsReusedForTheSameAPIOnly) {
    MakeWindow(WINDOW_API_OPENGL);
    SDL_Window* first = Sys_GameWindow();

    Sys_SetPreserveWindow(true);
    Sys_ReleaseWindowState();
    Sys_ShutdownVideo();
    EXPECT_EQ(Sys_GameWindow(), first);
    EXPECT_TRUE(Sys_VideoInitialized());
    EXPECT_TRUE(sysPump.lifecycleWatchInstalled);

    ASSERT_TRUE(Sys_InitVideo());
    host.common.Clear();
    const windowGLAttribs_t gl = Attribs(WINDOW_API_OPENGL);
    windowParms_t other = Parms(640, 480);
    windowInfo_t info = {};
    bool reused = false;
    ASSERT_TRUE(Sys_CreateGameWindow(&gl, &other, &info, &reused));
    EXPECT_TRUE(reused);
    EXPECT_EQ(Sys_GameWindow(), first);
    EXPECT_EQ(info.window, first);
    EXPECT_EQ(host.common.printed, "SDL3: reusing preserved OpenGL window\n");
    EXPECT_EQ(State().width, 1280); // reuse changes nothing

    // A module for the other API gets a new window.
    Sys_ReleaseWindowState();
    Sys_ShutdownVideo();
    ASSERT_TRUE(Sys_InitVideo());
    host.common.Clear();
    const windowGLAttribs_t vulkan = Attribs(WINDOW_API_VULKAN);
    ASSERT_TRUE(Sys_CreateGameWindow(&vulkan, &other, &info, &reused));
    EXPECT_FALSE(reused);
    EXPECT_EQ(Sys_GameWindowAPI(), WINDOW_API_VULKAN);
    EXPECT_EQ(host.common.printed, "SDL3: preserved window is for a different rendering API; recreating\n");
    EXPECT_NE(State().flags & SYS_WINDOW_VULKAN, 0u);
    EXPECT_EQ(State().width, 640);

    // Without the request the shutdown takes the window and video down.
    Sys_SetPreserveWindow(false);
    Sys_ReleaseWindowState();
    Sys_ShutdownVideo();
    EXPECT_EQ(Sys_GameWindow(), nullptr);
    EXPECT_FALSE(Sys_VideoInitialized());
}

TEST_F(WindowTest, ThePreserveRequestNeedsAWindowToPreserve) {
    Sys_SetPreserveWindow(true);
    Sys_ReleaseWindowState();
    Sys_ShutdownVideo();
    EXPECT_FALSE(Sys_VideoInitialized());
}

TEST_F(WindowTest, ShuttingDownWithoutPreservingLeavesFullscreen) {
    ShowWindow();
    windowParms_t fullscreen = Parms();
    fullscreen.fullscreen = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&fullscreen));
    EXPECT_TRUE(State().fullscreen);
    EXPECT_TRUE(Sys_IsFullscreenState());
    EXPECT_TRUE(windowMetrics.fullscreen);

    Sys_ReleaseWindowState();
    EXPECT_FALSE(State().fullscreen);
    Sys_ShutdownVideo();
    EXPECT_FALSE(Sys_IsFullscreenState());
    EXPECT_FALSE(windowMetrics.fullscreen);
}

class InitialPlacementTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        FakeDisplays& fake = displays.fake;
        FakeDisplays::Display& left = fake.Add("Left", sysRect_t{0, 0, 1920, 1080});
        left.usable = sysRect_t{0, 0, 1920, 1040};
        left.desktop = FakeDisplays::Mode(1920, 1080, 60.0f);
        fake.Add("Right", sysRect_t{1920, 0, 1920, 1080}).desktop = FakeDisplays::Mode(1920, 1080, 60.0f);
        fake.windowDisplay = 100;
    }

    // Creates a window for a saved frame position and answers where it went.
    windowState_t Place(int savedX, int savedY, int screen, const windowParms_t& parms = Parms()) {
        Sys_DestroyGameWindow();
        win_xpos.SetInteger(savedX);
        win_ypos.SetInteger(savedY);
        r_screen.SetInteger(screen);
        MakeWindow(WINDOW_API_OPENGL, parms);
        return State();
    }

    ScopedDisplays displays;
};

TEST_F(InitialPlacementTest, AFrameOffEveryDisplayIsCentredInTheUsableArea) {
    const windowState_t state = Place(5000, 5000, -1);
    EXPECT_EQ(state.x, 320);
    EXPECT_EQ(state.y, 160);
    EXPECT_EQ(state.width, 1280);
    EXPECT_EQ(state.height, 720);
}

TEST_F(InitialPlacementTest, AFrameOnAnotherDisplayIsOnlyClampedIntoTheSelectedOne) {
    const windowState_t state = Place(2000, 100, -1);
    EXPECT_EQ(state.x, 640);
    EXPECT_EQ(state.y, 100);
}

TEST_F(InitialPlacementTest, ANamedDisplayCentresTheWindowOnIt) {
    // The right display reports no usable area: its bounds serve. Each coordinate is
    // centred only when it lies outside: y = 100 is inside and stays.
    const windowState_t state = Place(100, 100, 1);
    EXPECT_EQ(state.x, 1920 + 320);
    EXPECT_EQ(state.y, 100);
}

TEST_F(InitialPlacementTest, ATinyRequestGrowsToTheMinimumSize) {
    const windowState_t state = Place(100, 100, -1, Parms(100, 100));
    EXPECT_EQ(state.width, 320);
    EXPECT_EQ(state.height, 240);
    EXPECT_EQ(state.x, 100);
}

TEST_F(InitialPlacementTest, HiddenOrFullscreenWindowsAreNotPlaced) {
    windowParms_t parms = Parms(100, 100);
    parms.hidden = true;
    const windowState_t state = Place(5000, 5000, -1, parms);
    EXPECT_EQ(state.width, 100);
    EXPECT_EQ(state.height, 100);
}

TEST_F(WindowTest, RefreshRateComesFromTheWindowsDisplayAndIsCached) {
    ScopedDisplays displays;
    displays.fake.Add("Fast", sysRect_t{0, 0, 2560, 1440}).desktop = FakeDisplays::Mode(2560, 1440, 144.0f);
    displays.fake.windowDisplay = 100;
    EXPECT_EQ(Sys_GetDisplayRefreshRate(), 0.0f); // no window yet
    MakeWindow(WINDOW_API_OPENGL);
    EXPECT_EQ(Sys_GetDisplayRefreshRate(), 144.0f);
    // Between queries the cached value stands.
    displays.fake.Find(100)->desktop = FakeDisplays::Mode(2560, 1440, 60.0f);
    EXPECT_EQ(Sys_GetDisplayRefreshRate(), 144.0f);
}

TEST_F(WindowTest, FocusAndVisibilityFollowTheWindowAndTheBackground) {
    ShowWindow();
    EXPECT_TRUE(Sys_WindowIsShown());
    EXPECT_EQ(Sys_WindowHasFocus(), State().inputFocus);
    sysPump.inBackground = true;
    EXPECT_FALSE(Sys_WindowIsShown());
    EXPECT_FALSE(Sys_WindowHasFocus());
    // Releasing the window state ends background mode.
    Sys_ReleaseWindowState();
    EXPECT_FALSE(sysPump.inBackground);

    windowParms_t hidden = Parms();
    hidden.hidden = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&hidden));
    EXPECT_FALSE(Sys_WindowIsShown());
    EXPECT_FALSE(Sys_WindowHasFocus());
}

TEST_F(WindowTest, PumpingWhileBusyIsSafeAtAnyTime) {
    Sys_PumpEventsWhileBusy(); // no window
    ShowWindow();
    Sys_PumpEventsWhileBusy();
    Sys_PumpEventsWhileBusy(); // within 50 ms: skipped
    EXPECT_TRUE(Sys_WindowIsShown());
}

} // namespace
