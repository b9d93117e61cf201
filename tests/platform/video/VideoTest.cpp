// The parts of the video layer that need no window: fitting a window into an area, the
// Steam Deck frame cap, the GL tier note, the command table and the services table.
// The tests that open windows are in the window test suite.

#include "platform/video/Video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "FakeDisplays.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "platform/input/Controllers.h"
#include "platform/video/Display.h"
#include "platform/input/Input.h"
#include "platform/system/SystemInfo.h"
#include "platform/video/WindowDevCommands.h"
#include "platform/video/WindowPlacement.h"
#include "platform/video/WindowServices.h"
#include "platform/video/WindowTransition.h"

namespace {

TEST(VideoBringUp, AnUnavailableDriverFailsWithItsReasonAndSetsNothingUp) {
    TestHost host;
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = saved != nullptr ? saved : "";
    setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
    EXPECT_FALSE(Sys_InitVideo());
    if (saved != nullptr) {
        setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    const std::string prefix = "SDL3: failed to initialize video subsystem: ";
    EXPECT_EQ(host.common.printed.rfind(prefix, 0), 0u) << host.common.printed;
    EXPECT_GT(host.common.printed.size(), prefix.size() + 1);
    EXPECT_EQ(host.common.printed.back(), '\n');
    EXPECT_FALSE(Sys_VideoInitialized());
    EXPECT_FALSE(Sys_RetainVideo());
}

TEST(FitWindowToArea, ClampsTheSizeAndKeepsOrCentresTheFrame) {
    ASSERT_EQ(Sys_GameWindow(), nullptr); // no window: no borders
    struct Case {
        const char* what;
        int x, y, w, h;
        sysRect_t area;
        bool center;
        int fx, fy, fw, fh;
    };
    const Case cases[] = {
        {"inside stays", 100, 50, 1280, 720, {0, 0, 1920, 1040}, true, 100, 50, 1280, 720},
        {"outside is centred", 5000, -900, 1280, 720, {0, 0, 1920, 1040}, true, 320, 160, 1280, 720},
        {"outside is clamped without centring",
         5000,
         -900,
         1280,
         720,
         {0, 0, 1920, 1040},
         false,
         640,
         0,
         1280,
         720},
        {"small size grows to the minimum", 10, 10, 100, 100, {0, 0, 1920, 1040}, true, 10, 10, 320, 240},
        {"narrow area gives its width", 40, 0, 1280, 200, {1920, 0, 300, 200}, true, 1920, 0, 300, 200},
        {"large size shrinks to the area",
         0,
         0,
         4000,
         3000,
         {1920, 0, 2560, 1400},
         true,
         1920,
         0,
         2560,
         1400},
        {"empty area keeps one unit", 7, 7, 800, 600, {0, 0, 0, -5}, true, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        int x = c.x;
        int y = c.y;
        int w = c.w;
        int h = c.h;
        Sys_FitWindowToArea(x, y, w, h, c.area, c.center);
        EXPECT_EQ(x, c.fx) << c.what;
        EXPECT_EQ(y, c.fy) << c.what;
        EXPECT_EQ(w, c.fw) << c.what;
        EXPECT_EQ(h, c.fh) << c.what;
    }
}

TEST(FrameVisibleOnAnyDisplay, NeedsAnOverlapWithSomeDisplay) {
    ScopedDisplays displays;
    displays.fake.Add("Left", sysRect_t{0, 0, 1920, 1080});
    displays.fake.Add("Right", sysRect_t{1920, 0, 1920, 1080});
    displays.fake.Add("No bounds", std::nullopt);
    EXPECT_TRUE(Sys_FrameVisibleOnAnyDisplay(100, 100, 640, 480));
    EXPECT_TRUE(Sys_FrameVisibleOnAnyDisplay(3800, 1000, 640, 480));
    EXPECT_TRUE(Sys_FrameVisibleOnAnyDisplay(-639, -479, 640, 480));
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(-640, 0, 640, 480));
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(3840, 0, 640, 480));
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(0, 1080, 640, 480));
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(100, 100, 0, 480));
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(100, 100, 640, -1));
    displays.fake.listable = false;
    EXPECT_FALSE(Sys_FrameVisibleOnAnyDisplay(100, 100, 640, 480));
}

// The engine's frame-rate variable, as the engine core defines it.
nuCVar test_com_maxfps("com_maxfps", "240", CVAR_INTEGER | CVAR_ARCHIVE,
                       "presentation frame cap, 0 = uncapped", 0.0f, 1000.0f);

class SteamDeckFrameCapTest : public ::testing::Test {
protected:
    SteamDeckFrameCapTest() {
        host.cvars.variables["com_maxfps"] = &test_com_maxfps;
        host.cvars.values["com_platformProfile"] = "SteamDeck";
        test_com_maxfps.SetInteger(240);
        com_steamDeckAutoFrameCap.SetBool(true);
        com_steamDeckFrameCap.SetInteger(0);
    }
    ~SteamDeckFrameCapTest() override {
        test_com_maxfps.SetInteger(240);
        com_steamDeckAutoFrameCap.SetBool(true);
        com_steamDeckFrameCap.SetInteger(0);
    }

    TestHost host;
    ScopedDisplays displays;
};

TEST_F(SteamDeckFrameCapTest, CapFollowsTheDisplayRefreshWithinDeckLimits) {
    struct Case {
        float hz;
        int cap;
    };
    const Case cases[] = {{90.0f, 90}, {120.0f, 90}, {30.0f, 40}, {59.5f, 60}, {72.4f, 72}, {1.0f, 60}};
    for (const Case& c : cases) {
        displays.fake.displays.clear();
        displays.fake.Add("Deck", sysRect_t{0, 0, 1280, 800}).desktop = FakeDisplays::Mode(1280, 800, c.hz);
        test_com_maxfps.SetInteger(240);
        host.common.Clear();
        Sys_ApplySteamDeckFrameCap();
        EXPECT_EQ(test_com_maxfps.GetInteger(), c.cap) << c.hz;
        EXPECT_EQ(host.common.printed,
                  "Steam Deck performance defaults: setting com_maxfps to " + std::to_string(c.cap) + ".\n");
    }

    // No display mode at all: 60.
    displays.fake.displays.clear();
    displays.fake.primary = 0;
    test_com_maxfps.SetInteger(240);
    Sys_ApplySteamDeckFrameCap();
    EXPECT_EQ(test_com_maxfps.GetInteger(), 60);
}

TEST_F(SteamDeckFrameCapTest, AnOverrideWinsAndIsBounded) {
    displays.fake.Add("Deck", sysRect_t{0, 0, 1280, 800}).desktop = FakeDisplays::Mode(1280, 800, 90.0f);
    com_steamDeckFrameCap.SetInteger(45);
    Sys_ApplySteamDeckFrameCap();
    EXPECT_EQ(test_com_maxfps.GetInteger(), 45);

    test_com_maxfps.SetInteger(240);
    com_steamDeckFrameCap.SetInteger(5000);
    EXPECT_EQ(com_steamDeckFrameCap.GetInteger(), 1000);
    Sys_ApplySteamDeckFrameCap();
    EXPECT_EQ(test_com_maxfps.GetInteger(), 1000);
}

TEST_F(SteamDeckFrameCapTest, AConfiguredCapOrAnotherProfileIsLeftAlone) {
    displays.fake.Add("Deck", sysRect_t{0, 0, 1280, 800}).desktop = FakeDisplays::Mode(1280, 800, 90.0f);
    test_com_maxfps.SetInteger(144);
    Sys_ApplySteamDeckFrameCap();
    EXPECT_EQ(test_com_maxfps.GetInteger(), 144);
    EXPECT_EQ(host.common.printed,
              "Steam Deck performance defaults: preserving configured com_maxfps 144.\n");

    host.common.Clear();
    test_com_maxfps.SetInteger(240);
    const auto unchanged = [&](const char* why) {
        Sys_ApplySteamDeckFrameCap();
        EXPECT_EQ(test_com_maxfps.GetInteger(), 240) << why;
        EXPECT_EQ(host.common.printed, "") << why;
    };
    com_steamDeckAutoFrameCap.SetBool(false);
    unchanged("automatic cap off");
    com_steamDeckAutoFrameCap.SetBool(true);
    host.cvars.values["com_platformProfile"] = "couch";
    unchanged("other profile");
    host.cvars.values["com_platformProfile"] = "steamdeck";
    host.cvars.initialized = false;
    unchanged("console variables not up");
}

TEST(GLTierNote, OnlyWaylandAndMacOSHaveANote) {
    const sysVideoDriverKind_t saved = Sys_VideoDriverKind();
    const char* note = "untouched";
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_X11);
    EXPECT_FALSE(Sys_GetGLTierNote(&note));
    EXPECT_STREQ(note, "untouched");
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_WAYLAND);
    ASSERT_TRUE(Sys_GetGLTierNote(&note));
    EXPECT_STREQ(note,
                 "SDL3: native Wayland r_glTier auto will try the unversioned compatibility fallback before "
                 "explicit profile contexts.\n");
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_COCOA);
    ASSERT_TRUE(Sys_GetGLTierNote(&note));
    EXPECT_STREQ(note,
                 "SDL3: macOS r_glTier auto will try the unversioned compatibility fallback before explicit "
                 "profile contexts.\n");
    EXPECT_FALSE(Sys_GetGLTierNote(nullptr));
    Sys_SetVideoDriverKind(saved);
}

TEST(VideoCommands, TheBringUpOffersItsSevenCommands) {
    const sysVideoCommand_t* commands = Sys_VideoCommands();
    const std::pair<const char*, int> expected[SYS_VIDEO_COMMANDS] = {
        {"listDisplays", 2},        {"listDisplayModes", 2},
        {"listControllers", 2},     {"sdl3MouseCaptureDiagnostics", 2},
        {"windowMinimizeTest", 3},  {"windowFocusTest", 3},
        {"testLowMemoryNotice", 2},
    };
    for (int i = 0; i < SYS_VIDEO_COMMANDS; i++) {
        EXPECT_STREQ(commands[i].name, expected[i].first);
        EXPECT_EQ(commands[i].flags, expected[i].second) << expected[i].first;
        EXPECT_GT(std::strlen(commands[i].description), 0u);
    }
    EXPECT_EQ(commands[0].handler, &Sys_ListDisplays_f);
    EXPECT_EQ(commands[1].handler, &Sys_ListDisplayModes_f);
    EXPECT_EQ(commands[2].handler, &Sys_ListControllers_f);
    EXPECT_EQ(commands[4].handler, &Sys_WindowMinimizeTest_f);
    EXPECT_EQ(commands[5].handler, &Sys_WindowFocusTest_f);
    EXPECT_EQ(commands[6].handler, &Sys_TestLowMemoryNotice_f);
    EXPECT_STREQ(commands[6].description,
                 "pushes an operating-system low-memory event through SDL, as Android and iOS deliver one");
}

TEST(WindowServicesTable, EntriesAreTheNamedRoutinesInOrder) {
    const windowServices_t* services = Sys_GetWindowServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->InitVideo, &Sys_InitVideo);
    EXPECT_EQ(services->CreateGameWindow, &Sys_CreateGameWindow);
    EXPECT_EQ(services->DestroyGameWindow, &Sys_DestroyGameWindow);
    EXPECT_EQ(services->ApplyWindowParms, &Sys_ApplyWindowParms);
    EXPECT_EQ(services->RefreshNativeHandles, &Sys_RefreshNativeHandles);
    EXPECT_EQ(services->MarkWindowActive, &Sys_MarkWindowActive);
    EXPECT_EQ(services->ReleaseWindowState, &Sys_ReleaseWindowState);
    EXPECT_EQ(services->ShutdownVideo, &Sys_ShutdownVideo);
    EXPECT_EQ(services->GetGLTierNote, &Sys_GetGLTierNote);
    EXPECT_EQ(services->GL_GetAttribute, &Sys_GL_GetAttribute);
    EXPECT_EQ(services->GetVideoError, &Sys_GetVideoError);
    EXPECT_EQ(services->InputStartUp, &Sys_InitInput);
    EXPECT_EQ(services->InputShutDown, &Sys_ShutdownInput);
    EXPECT_EQ(services->GrabMouseCursor, &Sys_GrabMouseCursor);
    EXPECT_EQ(services->Vulkan_GetInstanceExtensions, &Sys_Vulkan_GetInstanceExtensions);
    EXPECT_EQ(services->Vulkan_CreateSurface, &Sys_Vulkan_CreateSurface);
    EXPECT_EQ(services->GetWindowState, &Sys_GetWindowState);
    EXPECT_EQ(services->ApplyWindowTransition, &Sys_ApplyWindowTransition);
    EXPECT_EQ(services->RetainVideo, &Sys_RetainVideo);
    EXPECT_EQ(services->ReleaseVideo, &Sys_ReleaseVideo);

    // Every routine is there: with entries 26 to 29 the client offers the strict display
    // services.
    void* const* entries = reinterpret_cast<void* const*>(services);
    for (int i = 0; i < 30; i++) {
        EXPECT_NE(entries[i], nullptr) << i;
    }

    Sys_SetDesktopSize(2560, 1440);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(services->GetDesktopSize(&width, &height));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);
    EXPECT_FALSE(services->GetDesktopSize(nullptr, &height));
    Sys_SetDesktopSize(0, 0);
}

TEST(WindowServicesWithoutWindow, EntriesThatNeedAWindowDoNothing) {
    TestHost host;
    ASSERT_EQ(Sys_GameWindow(), nullptr);
    EXPECT_EQ(Sys_GL_CreateContext(), nullptr);
    EXPECT_FALSE(Sys_GL_MakeCurrent(nullptr));
    EXPECT_FALSE(Sys_GL_IsContextCurrent(reinterpret_cast<sysGLContext_t>(0x10)));
    EXPECT_FALSE(Sys_GL_SwapWindow());
    VkSurfaceKHR surface = reinterpret_cast<VkSurfaceKHR>(0x20);
    EXPECT_FALSE(Sys_Vulkan_CreateSurface(reinterpret_cast<VkInstance>(0x30), &surface));
    EXPECT_EQ(surface, nullptr);
    EXPECT_FALSE(Sys_MoveWindowFrame(0, 0, 1, true, "move"));
    EXPECT_TRUE(Sys_LeaveFullscreen());
    windowParms_t parms = {1280, 720, false, false, false, false, 0, 0};
    EXPECT_FALSE(Sys_ApplyWindowParms(&parms));

    windowState_t state;
    EXPECT_FALSE(Sys_GetWindowState(&state));
    EXPECT_STREQ(Sys_GetVideoError(), "No SDL window or window-state output");

    windowInfo_t info;
    std::memset(&info, 0x5a, sizeof(info));
    Sys_RefreshNativeHandles(&info);
    EXPECT_FALSE(info.exists);
    EXPECT_EQ(info.window, nullptr);
    EXPECT_EQ(info.nativeWindow, nullptr);
    EXPECT_FALSE(Sys_NativeWindowIdentity().valid);

    host.common.Clear();
    Sys_WindowMinimizeTest_f(nuCmdArgs("windowMinimizeTest", true));
    Sys_WindowFocusTest_f(nuCmdArgs("windowFocusTest report", true));
    EXPECT_EQ(host.common.printed, "windowMinimizeTest: no game window\n"
                                   "windowFocusTest: requires an existing visible windowed game window\n");
    EXPECT_FALSE(Sys_WindowHasFocus());
    EXPECT_FALSE(Sys_WindowIsShown());
    EXPECT_EQ(Sys_GetDisplayRefreshRate(), 0.0f);
}

TEST(WindowCounter, BumpsAndIsResetByMarkingTheWindowActive) {
    Sys_BumpWindowCounter();
    Sys_BumpWindowCounter();
    EXPECT_GE(Sys_GetWindowCounter(), 2);
    Sys_MarkWindowActive();
    EXPECT_EQ(Sys_GetWindowCounter(), 0);
}

TEST(ModePixelSize, RoundsTheDensityScaledSizeAndRefusesBadModes) {
    int w = -1;
    int h = -1;
    sysDisplayMode_t mode = FakeDisplays::Mode(1280, 800, 60.0f, 0, 0, 1.5f);
    ASSERT_TRUE(Sys_ModePixelSize(&mode, w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1200);
    mode = FakeDisplays::Mode(1366, 768, 60.0f, 0, 0, 1.25f);
    ASSERT_TRUE(Sys_ModePixelSize(&mode, w, h));
    EXPECT_EQ(w, 1708); // 1707.5 rounds half up
    EXPECT_EQ(h, 960);
    const sysDisplayMode_t bad[] = {
        FakeDisplays::Mode(0, 800, 60.0f),
        FakeDisplays::Mode(1280, 800, 60.0f, 0, 0, 0.0f),
        FakeDisplays::Mode(1280, 800, 60.0f, 0, 0, -1.0f),
        FakeDisplays::Mode(1280, 800, 60.0f, 0, 0, std::numeric_limits<float>::quiet_NaN()),
        FakeDisplays::Mode(1280, 800, 60.0f, 0, 0, std::numeric_limits<float>::infinity()),
        FakeDisplays::Mode(1 << 30, 800, 60.0f, 0, 0, 4.0f),
    };
    for (const sysDisplayMode_t& m : bad) {
        w = h = -1;
        EXPECT_FALSE(Sys_ModePixelSize(&m, w, h));
        EXPECT_EQ(w, -1);
    }
    EXPECT_FALSE(Sys_ModePixelSize(nullptr, w, h));
}

} // namespace
