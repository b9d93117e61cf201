#pragma once
// The fixture of the window tests: SDL video brought up on the virtual display, a game
// window made on request, and everything torn down and restored afterwards.

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "platform/video/Display.h"
#include "platform/input/EventPump.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"
#include "platform/video/WindowPlacementLease.h"
#include "platform/video/WindowServices.h"

class WindowTest : public ::testing::Test {
protected:
    WindowTest()
        : savedScreen(r_screen.GetInteger()), savedMultiScreen(r_multiScreen.GetInteger()),
          savedX(win_xpos.GetInteger()), savedY(win_ypos.GetInteger()) {}

    void SetUp() override {
        Sys_ResetNativeWindowIdentity(Sys_NativeWindowGenerationCounter());
        ForgetPlacement();
        ASSERT_TRUE(Sys_InitVideo());
        firstBringUpText = firstBringUp ? host.common.printed : std::string();
        firstBringUp = false;
        host.common.Clear();
    }

    void TearDown() override {
        Sys_SetPreserveWindow(false);
        Sys_ReleaseWindowState();
        Sys_ShutdownVideo();
        sysPump = sysPumpState_t{};
        Sys_ClearLifecycleFlags();
        ForgetPlacement();
        r_screen.SetInteger(savedScreen);
        r_multiScreen.SetInteger(savedMultiScreen);
        win_xpos.SetInteger(savedX);
        win_ypos.SetInteger(savedY);
    }

    // The placement state lives for the process: each test starts without a restore
    // rectangle, lease, aspect lock or transition.
    static void ForgetPlacement() {
        Sys_ResetWindowPlacementState();
        if (const uint64_t holder = Sys_WindowPlacementLeaseHolder(); holder != 0) {
            windowPlacement_t current = {};
            Sys_ReadWindowPlacement(holder, &current, nullptr, 0);
            Sys_FinishWindowPlacement(holder, &current, &current, nullptr, 0);
        }
    }

    static windowGLAttribs_t Attribs(int api) {
        windowGLAttribs_t attribs = {};
        attribs.redBits = 8;
        attribs.greenBits = 8;
        attribs.blueBits = 8;
        attribs.alphaBits = 8;
        attribs.depthBits = 24;
        attribs.stencilBits = 8;
        attribs.doubleBuffer = true;
        attribs.api = api;
        return attribs;
    }

    static windowParms_t Parms(int width = 1280, int height = 720) {
        windowParms_t parms = {};
        parms.width = width;
        parms.height = height;
        return parms;
    }

    // Creates the game window for the API and asserts that it exists.
    void MakeWindow(int api, const windowParms_t& parms = Parms()) {
        const windowGLAttribs_t attribs = Attribs(api);
        windowInfo_t info = {};
        bool reused = true;
        ASSERT_TRUE(Sys_CreateGameWindow(&attribs, &parms, &info, &reused)) << Sys_GetVideoError();
        ASSERT_TRUE(info.exists);
        ASSERT_FALSE(reused);
    }

    // Creates an OpenGL window and shows it windowed.
    void ShowWindow(const windowParms_t& parms = Parms()) {
        MakeWindow(WINDOW_API_OPENGL, parms);
        ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    }

    windowState_t State() {
        windowState_t state = {};
        EXPECT_TRUE(Sys_GetWindowState(&state)) << Sys_GetVideoError();
        return state;
    }

    TestHost host;
    // What the first bring-up of this process printed; empty for later ones.
    std::string firstBringUpText;

private:
    inline static bool firstBringUp = true;
    int savedScreen;
    int savedMultiScreen;
    int savedX;
    int savedY;
};

// The engine core's window settings, which the window code looks up by name.
inline nuCVar testFullscreenDesktop("r_fullscreenDesktop", "1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
                                    "1 = native desktop fullscreen, 0 = exclusive mode using "
                                    "r_mode/r_customWidth/r_customHeight");
inline nuCVar testBorderless("r_borderless", "0", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_BOOL,
                             "1 = borderless window mode when r_fullscreen is 0");
inline nuCVar testWindowWidth("r_windowWidth", "1280", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                              "windowed mode width");
inline nuCVar testWindowHeight("r_windowHeight", "720", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                               "windowed mode height");

// A window test with the engine's window settings registered at their defaults.
class WindowSettingsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        nuCVar* settings[] = {&testFullscreenDesktop, &testBorderless, &testWindowWidth, &testWindowHeight};
        for (nuCVar* setting : settings) {
            setting->SetString(setting->GetResetString());
            setting->ClearModified();
            host.cvars.variables[setting->GetName()] = setting;
        }
    }
};
