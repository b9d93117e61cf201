// The game window as the main window, on a real (virtual) X display: showing and hiding
// it, the visibility and foreground queries, the focus request, and the start-up busy cursor across video
// bring-up and shutdown.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "platform/video/MainWindow.h"
#include "platform/video/SDLVideo.h"

namespace {

class MainWindowTest : public WindowTest {
protected:
    void TearDown() override {
        Sys_EndStartupBusyCursor();
        WindowTest::TearDown();
    }

    // Stands in for the window manager: gives the shown window the keyboard focus and waits
    // until SDL has seen it.
    static void GrantFocus() {
        SDL_Window* window = Sys_GameWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SDL_SetWindowInputFocus(window), 0) << SDL_GetError();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window never got the focus";
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(MainWindowTest, ShowingAndHidingFollowTheGameWindow) {
    // No window: nothing to show, nothing visible.
    Sys_ShowMainWindow(true);
    EXPECT_FALSE(Sys_IsMainWindowVisible());
    EXPECT_FALSE(Sys_IsAppInForeground());

    Sys_FocusGameWindow();
    MakeWindow(WINDOW_API_OPENGL);
    EXPECT_FALSE(Sys_IsMainWindowVisible()) << "a new window starts hidden";
    Sys_FocusGameWindow();
    EXPECT_TRUE(State().hidden) << "asking for the focus does not show a hidden window";
    Sys_ShowMainWindow(true);
    EXPECT_TRUE(Sys_IsMainWindowVisible());
    EXPECT_FALSE(State().hidden);
    Sys_ShowMainWindow(false);
    EXPECT_FALSE(Sys_IsMainWindowVisible());
    EXPECT_TRUE(State().hidden);

    // The window belongs to the main thread: another thread neither hides nor sees it.
    Sys_ShowMainWindow(true);
    bool visible = true;
    std::thread other([&visible] {
        Sys_ShowMainWindow(false);
        visible = Sys_IsMainWindowVisible();
    });
    other.join();
    EXPECT_FALSE(visible);
    EXPECT_FALSE(State().hidden);
    EXPECT_TRUE(Sys_IsMainWindowVisible());
}

TEST_F(MainWindowTest, TheForegroundNeedsTheActiveMarkAVisibleWindowAndTheFocus) {
    ShowWindow();
    GrantFocus();
    sysPump.appActive = false;
    EXPECT_FALSE(Sys_IsAppInForeground()) << "the pump has not marked the program active";
    sysPump.appActive = true;
    EXPECT_TRUE(Sys_IsAppInForeground());

    bool foreground = true;
    std::thread other([&foreground] { foreground = Sys_IsAppInForeground(); });
    other.join();
    EXPECT_FALSE(foreground);

    Sys_ShowMainWindow(false);
    SDL_PumpEvents();
    EXPECT_FALSE(Sys_IsAppInForeground());
    Sys_DestroyGameWindow();
    EXPECT_FALSE(Sys_IsAppInForeground());
}

TEST_F(MainWindowTest, TheBusyCursorShowsWhileStartUpRunsAndWhileVideoIsUp) {
    SDL_Cursor* normal = SDL_GetCursor();
    ASSERT_NE(normal, nullptr);

    Sys_BeginStartupBusyCursor();
    EXPECT_TRUE(Sys_BusyCursorShown());
    EXPECT_NE(SDL_GetCursor(), normal);
    Sys_EndStartupBusyCursor();
    EXPECT_FALSE(Sys_BusyCursorShown());
    EXPECT_EQ(SDL_GetCursor(), normal);

    // Asked for before video is up, the cursor comes with it, and again after a restart.
    Sys_ShutdownVideo();
    Sys_BeginStartupBusyCursor();
    EXPECT_FALSE(Sys_BusyCursorShown());
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_TRUE(Sys_BusyCursorShown());
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    Sys_ShutdownVideo();
    EXPECT_FALSE(Sys_BusyCursorShown());
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_TRUE(Sys_BusyCursorShown());
    Sys_EndStartupBusyCursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());

    // Ended before video comes up: no cursor at the next bring-up.
    Sys_ShutdownVideo();
    Sys_BeginStartupBusyCursor();
    Sys_EndStartupBusyCursor();
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_FALSE(Sys_BusyCursorShown());
}

TEST_F(MainWindowTest, ACursorSetDuringStartUpIsKept) {
    Sys_BeginStartupBusyCursor();
    SDL_Cursor* own = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    ASSERT_NE(own, nullptr);
    SDL_SetCursor(own);
    Sys_EndStartupBusyCursor();
    EXPECT_EQ(SDL_GetCursor(), own);
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(own);
}

} // namespace
