#pragma once
// The fixture of the window tests: SDL video brought up on the virtual display, a game
// window made on request, and everything torn down and restored afterwards.

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "platform/Display.h"
#include "platform/EventPump.h"
#include "platform/SysCVars.h"
#include "platform/Video.h"
#include "platform/WindowPlacement.h"
#include "platform/WindowServices.h"

class WindowTest : public ::testing::Test {
protected:
    WindowTest()
        : savedScreen(r_screen.GetInteger()), savedX(win_xpos.GetInteger()), savedY(win_ypos.GetInteger()) {}

    void SetUp() override {
        Sys_ResetNativeWindowIdentity(Sys_NativeWindowGenerationCounter());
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
        r_screen.SetInteger(savedScreen);
        win_xpos.SetInteger(savedX);
        win_ypos.SetInteger(savedY);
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
    int savedX;
    int savedY;
};
