// The strict window transition of the settings code on a real (virtual) X display:
// validation, the target display and shape, each applied step, and the verification of
// the observed window against the request.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FakeDisplays.h"
#include "WindowFixture.h"
#include "platform/video/WindowTransition.h"

namespace {

class TransitionTest : public WindowSettingsTest {
protected:
    static windowTransition_t Request(int width = 1280, int height = 720) {
        windowTransition_t request = {};
        request.width = width;
        request.height = height;
        request.displayIndex = -1;
        return request;
    }

    bool Apply(const windowTransition_t& request) {
        std::strcpy(error, "not written");
        observed = windowState_t{};
        return Sys_ApplyWindowTransition(&request, &observed, error, sizeof(error));
    }

    char error[256] = {};
    windowState_t observed = {};
};

TEST_F(TransitionTest, ABadRequestIsRefusedWithoutTouchingTheWindow) {
    ShowWindow(Parms(1024, 768));
    const auto with = [](auto change) {
        windowTransition_t request = Request();
        change(request);
        return request;
    };
    const windowTransition_t bad[] = {
        with([](windowTransition_t& r) { r.width = 319; }),
        with([](windowTransition_t& r) { r.width = 16385; }),
        with([](windowTransition_t& r) { r.height = 239; }),
        with([](windowTransition_t& r) { r.height = 16385; }),
        with([](windowTransition_t& r) { r.refreshRate = -1; }),
        with([](windowTransition_t& r) { r.refreshRate = 1001; }),
        with([](windowTransition_t& r) { r.displayIndex = -2; }),
        with([](windowTransition_t& r) {
            r.hidden = true;
            r.fullscreen = true;
        }),
        with([](windowTransition_t& r) {
            r.hidden = true;
            r.borderless = true;
        }),
    };
    for (const windowTransition_t& request : bad) {
        EXPECT_FALSE(Apply(request));
        EXPECT_STREQ(error, "Invalid strict window dimensions, display or hidden-window policy");
    }
    const windowState_t state = State();
    EXPECT_EQ(state.width, 1024);
    EXPECT_EQ(state.height, 768);
    EXPECT_FALSE(state.hidden);

    // A display identifier makes the index irrelevant.
    windowTransition_t byIdentity = with([](windowTransition_t& r) { r.displayIndex = -2; });
    byIdentity.displayId = 1;
    EXPECT_TRUE(Apply(byIdentity)) << error;

    const windowTransition_t request = Request();
    EXPECT_FALSE(Sys_ApplyWindowTransition(&request, nullptr, error, sizeof(error)));
    EXPECT_STREQ(error, "No SDL window, request or result");
    EXPECT_FALSE(Sys_ApplyWindowTransition(nullptr, &observed, error, sizeof(error)));
    EXPECT_STREQ(error, "No SDL window, request or result");
}

TEST_F(TransitionTest, ANormalWindowKeepsItsPlaceOnItsDisplayAndIsVerified) {
    win_xpos.SetInteger(200);
    win_ypos.SetInteger(100);
    ShowWindow();
    ASSERT_TRUE(Apply(Request(1024, 768))) << error;
    EXPECT_STREQ(error, "");
    EXPECT_FALSE(observed.fullscreen);
    EXPECT_FALSE(observed.borderless);
    EXPECT_EQ(observed.x, 200);
    EXPECT_EQ(observed.y, 100);
    EXPECT_EQ(observed.width, 1024);
    EXPECT_EQ(observed.height, 768);
    EXPECT_EQ(observed.displayIndex, 0);
    // The result reaches windowMetrics and the restore rectangle.
    EXPECT_EQ(windowMetrics.drawableWidth, 1024);
    EXPECT_EQ(windowMetrics.visibleWidth, 1024);
    EXPECT_FALSE(windowMetrics.fullscreen);
    const windowRestoreRect_t restore = Sys_GetNormalRestoreRect();
    EXPECT_TRUE(restore.valid);
    EXPECT_EQ(restore.x, 200);
    EXPECT_EQ(restore.width, 1024);
    EXPECT_EQ(restore.height, 768);
    EXPECT_FALSE(Sys_IsWindowTransitionActive());

    // An explicit position wins.
    windowTransition_t placed = Request(800, 600);
    placed.explicitPosition = true;
    placed.x = 123;
    placed.y = 45;
    ASSERT_TRUE(Apply(placed)) << error;
    EXPECT_EQ(observed.x, 123);
    EXPECT_EQ(observed.y, 45);
    EXPECT_EQ(Sys_GetNormalRestoreRect().x, 123);
}

TEST_F(TransitionTest, MaximizedAndHiddenRequestsAreVerifiedButNotRemembered) {
    ShowWindow();
    ASSERT_TRUE(Apply(Request(1024, 768))) << error;
    const windowRestoreRect_t normal = Sys_GetNormalRestoreRect();

    windowTransition_t maximized = Request(1100, 700);
    maximized.maximized = true;
    ASSERT_TRUE(Apply(maximized)) << error;
    EXPECT_TRUE(observed.maximized);
    EXPECT_EQ(Sys_GetNormalRestoreRect().width, normal.width);

    // Leaving the maximized state is part of the next transition.
    windowTransition_t hidden = Request(1000, 700);
    hidden.hidden = true;
    ASSERT_TRUE(Apply(hidden)) << error;
    EXPECT_TRUE(observed.hidden);
    EXPECT_FALSE(observed.maximized);
    EXPECT_EQ(Sys_GetNormalRestoreRect().width, normal.width);

    ASSERT_TRUE(Apply(Request())) << error;
    EXPECT_FALSE(observed.hidden);
}

TEST_F(TransitionTest, ExclusiveAndDesktopFullscreenOnTheDisplay) {
    ShowWindow();
    windowTransition_t exclusive = Request(2560, 1440);
    exclusive.fullscreen = true;
    ASSERT_TRUE(Apply(exclusive)) << error;
    EXPECT_TRUE(observed.fullscreen);
    EXPECT_FALSE(observed.desktopFullscreen);
    EXPECT_EQ(observed.pixelWidth, 2560);
    EXPECT_EQ(observed.modePixelHeight, 1440);
    EXPECT_TRUE(Sys_IsFullscreenState());
    EXPECT_TRUE(windowMetrics.fullscreen);
    EXPECT_EQ(windowMetrics.drawableWidth, 2560);

    windowTransition_t desktop = Request();
    desktop.fullscreen = true;
    desktop.desktopFullscreen = true;
    ASSERT_TRUE(Apply(desktop)) << error;
    EXPECT_TRUE(observed.desktopFullscreen);
    EXPECT_EQ(observed.pixelWidth, 2560);
    EXPECT_EQ(observed.pixelHeight, 1440);

    // Back to a window, which fullscreen did not make the restore rectangle of.
    ASSERT_TRUE(Apply(Request(1024, 768))) << error;
    EXPECT_FALSE(observed.fullscreen);
    EXPECT_EQ(observed.width, 1024);
    EXPECT_FALSE(Sys_IsFullscreenState());

    // The display has one mode, 2560 x 1440 at an unknown (0 Hz) rate.
    struct Missing {
        int width;
        int height;
        int refreshRate;
    };
    const Missing missing[] = {{1920, 1080, 0}, {2560, 1440, 60}};
    for (const Missing& m : missing) {
        windowTransition_t request = Request(m.width, m.height);
        request.fullscreen = true;
        request.refreshRate = m.refreshRate;
        EXPECT_FALSE(Apply(request));
        EXPECT_STREQ(error, "No exact fullscreen pixel mode and refresh matches the request");
    }
    EXPECT_FALSE(State().fullscreen); // refused before anything changed
}

TEST_F(TransitionTest, TheExactModeSearchChoosesTheRate) {
    ScopedDisplays displays;
    FakeDisplays::Display& display = displays.fake.Add("Main", sysRect_t{0, 0, 2560, 1440});
    displays.fake.windowDisplay = 100;
    ShowWindow();
    // The staged modes are not SDL's, so selecting the chosen one fails and names it.
    struct Case {
        float desktopHz;
        std::vector<float> rates;
        int refresh;
        const char* error;
    };
    const Case cases[] = {
        {60.0f,
         {59.94f, 60.0f},
         60,
         "Cannot select the requested fullscreen mode: The display has no 2560x1440 mode at 60.00 Hz"},
        {144.0f,
         {120.0f, 165.0f},
         0,
         "Cannot select the requested fullscreen mode: The display has no 2560x1440 mode at 165.00 Hz"},
        {144.0f,
         {140.0f, 148.0f},
         0,
         "Cannot select the requested fullscreen mode: The display has no 2560x1440 mode at 140.00 Hz"},
    };
    for (const Case& c : cases) {
        display.desktop = FakeDisplays::Mode(2560, 1440, c.desktopHz);
        std::vector<sysDisplayMode_t> modes;
        for (float rate : c.rates) {
            modes.push_back(FakeDisplays::Mode(2560, 1440, rate));
        }
        display.modes = modes;
        windowTransition_t request = Request(2560, 1440);
        request.fullscreen = true;
        request.refreshRate = c.refresh;
        EXPECT_FALSE(Apply(request));
        EXPECT_STREQ(error, c.error);
        EXPECT_FALSE(Sys_IsWindowTransitionActive()); // cleared on the way out
    }
}

TEST_F(TransitionTest, DesktopFullscreenIsVerifiedInPixels) {
    ScopedDisplays displays;
    // A high-density display: its 1280 x 720 desktop is 2560 x 1440 pixels, the virtual
    // screen's size.
    FakeDisplays::Display& display = displays.fake.Add("Dense", sysRect_t{0, 0, 1280, 720});
    display.desktop = FakeDisplays::Mode(1280, 720, 60.0f, 0, 0, 2.0f);
    displays.fake.windowDisplay = 100;
    ShowWindow();
    windowTransition_t request = Request();
    request.fullscreen = true;
    request.desktopFullscreen = true;
    ASSERT_TRUE(Apply(request)) << error;
    EXPECT_EQ(observed.pixelWidth, 2560);
    EXPECT_EQ(observed.modePixelWidth, 2560);
    EXPECT_EQ(observed.modeWidth, 1280);

    // A desktop the window does not fill is refused after the fact.
    display.desktop = FakeDisplays::Mode(1920, 1080, 60.0f);
    ASSERT_TRUE(Apply(Request())) << error;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Observed desktop fullscreen mode does not match the display");
    // The window stays as far as the transition got; the fullscreen state is not claimed.
    EXPECT_TRUE(State().fullscreen);
    EXPECT_FALSE(Sys_IsFullscreenState());

    display.desktop.reset();
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "The requested desktop fullscreen mode is unavailable");
}

class StagedTransitionTest : public TransitionTest {
protected:
    // The window is on the staged display that holds its centre, as SDL decides.
    void SetUp() override {
        TransitionTest::SetUp();
        displays.fake.displayForWindow = [this](SDL_Window* window) -> uint32_t {
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            SDL_GetWindowPosition(window, &x, &y);
            SDL_GetWindowSize(window, &w, &h);
            const int cx = x + w / 2;
            const int cy = y + h / 2;
            for (const FakeDisplays::Display& display : displays.fake.displays) {
                const std::optional<sysRect_t>& b = display.bounds;
                if (b && cx >= b->x && cx < b->x + b->w && cy >= b->y && cy < b->y + b->h) {
                    return display.id;
                }
            }
            return displays.fake.primary;
        };
    }

    void StageDisplays(int count, int width = 1920) {
        for (int i = 0; i < count; i++) {
            displays.fake.Add("Display", sysRect_t{i * width, 0, width, 1080}).desktop =
                FakeDisplays::Mode(width, 1080, 60.0f);
        }
    }

    ScopedDisplays displays;
};

TEST_F(StagedTransitionTest, AWindowMovedToAnotherDisplayIsCentredThere) {
    StageDisplays(2);
    ShowWindow();
    windowTransition_t request = Request();
    request.displayIndex = 1;
    ASSERT_TRUE(Apply(request)) << error;
    EXPECT_EQ(observed.displayIndex, 1);
    EXPECT_EQ(observed.x, 1920 + (1920 - 1280) / 2);
    EXPECT_EQ(observed.y, (1080 - 720) / 2);

    // Placed by hand on the wrong display, the window fails verification.
    request.displayIndex = 0;
    request.explicitPosition = true;
    request.x = 2500;
    request.y = 100;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Observed window flags or display do not match the request");
}

TEST_F(StagedTransitionTest, TheTargetDisplayMustExist) {
    StageDisplays(2);
    ShowWindow();
    windowTransition_t request = Request();
    request.displayIndex = 3;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Requested display index is unavailable");
    request.displayId = 555;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Requested display identity is unavailable");

    // The window's display vanished: the primary display serves.
    const auto follow = displays.fake.displayForWindow;
    int queries = 0;
    displays.fake.displayForWindow = [&](SDL_Window* window) -> uint32_t {
        return queries++ == 0 ? 555u : follow(window);
    };
    ASSERT_TRUE(Apply(Request())) << error;
    EXPECT_EQ(observed.displayId, 100u);

    displays.fake.listable = false;
    EXPECT_FALSE(Apply(Request()));
    EXPECT_STREQ(error, "Display enumeration failed: display list unavailable");
    displays.fake.listable = true;
    displays.fake.displays.clear();
    EXPECT_FALSE(Apply(Request()));
    EXPECT_STREQ(error, "Display enumeration failed: No displays are connected");
}

TEST_F(StagedTransitionTest, ASpannedWindowCoversEveryDisplayWithoutBorders) {
    StageDisplays(2);
    ShowWindow();
    windowTransition_t request = Request();
    request.borderless = true;
    request.spanAllDisplays = true;
    ASSERT_TRUE(Apply(request)) << error;
    EXPECT_TRUE(observed.borderless);
    EXPECT_FALSE(observed.fullscreen);
    EXPECT_EQ(observed.x, 0);
    EXPECT_EQ(observed.y, 0);
    EXPECT_EQ(observed.width, 3840);
    EXPECT_EQ(observed.height, 1080);
    EXPECT_FALSE(Sys_IsFullscreenState());

    // Spanned desktop fullscreen is the same window, in the fullscreen state.
    request.borderless = false;
    request.fullscreen = true;
    request.desktopFullscreen = true;
    ASSERT_TRUE(Apply(request)) << error;
    EXPECT_FALSE(observed.fullscreen);
    EXPECT_TRUE(observed.borderless);
    EXPECT_EQ(observed.width, 3840);
    EXPECT_TRUE(Sys_IsFullscreenState());
    EXPECT_TRUE(windowMetrics.fullscreen);

    // A borderless window without span covers its display.
    windowTransition_t single = Request();
    single.borderless = true;
    single.displayIndex = 1;
    ASSERT_TRUE(Apply(single)) << error;
    EXPECT_EQ(observed.x, 1920);
    EXPECT_EQ(observed.width, 1920);
    EXPECT_FALSE(Sys_IsFullscreenState());
}

TEST_F(StagedTransitionTest, SpannedBoundsMustBeKnownAndWithinLimits) {
    StageDisplays(3, 5462); // 16386 together
    ShowWindow();
    windowTransition_t request = Request();
    request.borderless = true;
    request.spanAllDisplays = true;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Requested display bounds are unavailable: The displays together measure more than "
                        "16384 in a direction");

    displays.fake.displays.pop_back();
    displays.fake.Add("Unknown", std::nullopt);
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Requested display bounds are unavailable: no bounds for this display");

    // A single display wider than a window may be.
    displays.fake.displays.clear();
    displays.fake.Add("Wall", sysRect_t{0, 0, 20000, 1080});
    request.spanAllDisplays = false;
    EXPECT_FALSE(Apply(request));
    EXPECT_STREQ(error, "Requested window exceeds supported dimensions");
}

TEST_F(StagedTransitionTest, WaylandPlacesWindowsItself) {
    StageDisplays(2);
    ShowWindow();
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_WAYLAND);
    windowTransition_t spanned = Request();
    spanned.borderless = true;
    spanned.spanAllDisplays = true;
    EXPECT_FALSE(Apply(spanned));
    EXPECT_STREQ(error, "Spanned windows are unavailable on this window system");
    windowTransition_t placed = Request();
    placed.explicitPosition = true;
    EXPECT_FALSE(Apply(placed));
    EXPECT_STREQ(error, "Absolute restore placement is unavailable on this window system");

    // Without positions the window is verified by everything else; no restore rectangle
    // can be taken from it.
    const windowRestoreRect_t before = Sys_GetNormalRestoreRect();
    const bool succeeded = Apply(Request(1024, 768));
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_X11);
    ASSERT_TRUE(succeeded) << error;
    EXPECT_FALSE(observed.positionValid);
    EXPECT_EQ(observed.width, 1024);
    EXPECT_EQ(Sys_GetNormalRestoreRect().width, before.width);
}

struct nestedTransition_t {
    bool ran = false;
    bool succeeded = true;
    std::string error;
};

// Runs a transition from inside SDL, as anything reacting to the window being shown might.
int NestedTransitionWatch(void* data, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN) {
        auto* nested = static_cast<nestedTransition_t*>(data);
        windowTransition_t request = {};
        request.width = 1280;
        request.height = 720;
        request.displayIndex = -1;
        windowState_t state;
        char error[128] = "";
        nested->ran = true;
        nested->succeeded = Sys_ApplyWindowTransition(&request, &state, error, sizeof(error));
        nested->error = error;
    }
    return 1;
}

TEST_F(TransitionTest, ATransitionWhileTheWindowParametersApplyIsRefused) {
    MakeWindow(WINDOW_API_OPENGL);
    nestedTransition_t nested;
    SDL_AddEventWatch(NestedTransitionWatch, &nested);
    const windowParms_t parms = Parms();
    const bool applied = Sys_ApplyWindowParms(&parms);
    SDL_DelEventWatch(NestedTransitionWatch, &nested);
    ASSERT_TRUE(applied);
    ASSERT_TRUE(nested.ran);
    EXPECT_FALSE(nested.succeeded);
    EXPECT_EQ(nested.error, "A window transition is already active");
    EXPECT_TRUE(Apply(Request())) << error;
}

TEST_F(TransitionTest, ALeaseKeepsTheRestoreRectangleAndTheAspectLockIsLifted) {
    ShowWindow();
    windowPlacement_t placement;
    ASSERT_TRUE(Sys_LeaseWindowPlacement(3, &placement, nullptr, 0));
    Sys_SetNormalRestoreRect({1, 2, 640, 480, true});
    ASSERT_TRUE(Apply(Request(1024, 768))) << error;
    EXPECT_EQ(Sys_GetNormalRestoreRect().width, 640);

    SDL_SetModState(KMOD_LSHIFT);
    SDL_SetWindowSize(Sys_GameWindow(), 1366, 768);
    Sys_UpdateAspectLock(true);
    SDL_SetModState(KMOD_NONE);
    ASSERT_TRUE(Sys_IsAspectLocked());
    ASSERT_TRUE(Apply(Request(1024, 768))) << error;
    EXPECT_FALSE(Sys_IsAspectLocked());
}

} // namespace
