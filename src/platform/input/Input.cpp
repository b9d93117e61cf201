// Input start-up, shut-down and reset.

#include "platform/input/Input.h"

#include "corelib/Lib.h"
#include "engine/NativeRoute.h"
#include "platform/system/Clock.h"
#include "platform/input/Controllers.h"
#include "platform/input/EventPump.h"
#include "platform/input/InputRings.h"
#include "platform/input/Keyboard.h"
#include "platform/input/SDLInput.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"

sysInputState_t sysInput;

void Sys_InitInput() {
    nuLib::Printf("\n------- Input Initialization -------\n");
    NativeRoute_InvalidateClaim();

    sysPump.appActive = true;
    sysMouse.mouseReleaseHold = false;
    sysPump.inputReleased = false;
    sysMouse.mouseCaptured = Sys_MouseCaptured();
    sysMouse.uiCursorWasWanted = false;
    sysMouse.lastTrackedGui = nullptr;
    sysMouse.lastConsoleOpen = false;
    Sys_ResetUIPointerTracking();
    Sys_ResetPointerWarp();
    sysPump.mouseInWindow = true;

    // SDL2 starts text input with video; it runs here only while something wants text.
    SDL_Window* window = Sys_GameWindow();
    if (!sysInput.textInputStarted && sdlInput::TextInputActive(window)) {
        sdlInput::StopTextInput(window);
    }
    Sys_UpdateCursorVisibility();
    Sys_UpdateTextInput();

    // The mouse starts released: it is captured when the engine asks for it or the window
    // is shown, restored or focused.
    if (in_mouse.GetBool()) {
        sysMouse.mouseReleaseHold = true;
        Sys_ReleaseMouse();
        nuLib::Printf("mouse: SDL3 initialized.\n");
    } else {
        nuLib::Printf("Mouse control not active.\n");
    }

    Sys_InitControllers();
    if (!in_joystick.GetBool()) {
        nuLib::Printf("Joystick control not active.\n");
    } else if (Sys_ControllerOpen()) {
        nuLib::Printf("joystick: SDL3 initialized.\n");
    } else {
        nuLib::Printf("joystick: SDL3 initialized (no device detected).\n");
    }

    // The first pump must not act on settings made before start-up.
    in_mouse.ClearModified();
    in_touchscreen.ClearModified();
    com_steamDeckAutoFrameCap.ClearModified();
    com_steamDeckFrameCap.ClearModified();
    Sys_ClearControllerCVarChanges();

    Sys_ResetInput();
    nuLib::Printf("------------------------------------\n");
}

void Sys_ShutdownInput() {
    NativeRoute_Invalidate();
    Sys_ReleaseMouse();
    Sys_StopTextInput();
    const int now = Sys_Milliseconds();
    Sys_CloseGamepad(now);
    Sys_CloseJoystick(now);
    Sys_QuitControllerSubsystems();
    Sys_ResetControllerState();
    Sys_ResetInput();
}

void Sys_ResetInput() {
    Sys_ClearInputRings();
    Sys_ResetUIPointerTracking();
    Sys_ResetPointerWarp();
    Sys_ClearRelativeRemainders();
    Sys_ResetControllerMotion();
    Sys_ForgetTouchFinger();
}

void Sys_InRestart_f(const nuCmdArgs&) {
    Sys_ShutdownInput();
    Sys_InitInput();
}

void Sys_StopTextInput() {
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr && sysInput.textInputStarted) {
        sdlInput::ClearComposition(window);
        sdlInput::StopTextInput(window);
        sysInput.textInputStarted = false;
    }
}

void Sys_ReleaseWindowInput() {
    Sys_ReleaseMouse();
    const int now = Sys_Milliseconds();
    Sys_CloseGamepad(now);
    Sys_CloseJoystick(now);
    Sys_QuitControllerSubsystems();
    Sys_ResetControllerState();
}

void Sys_QuitControllerSubsystems() {
    if (sysInput.gamepadSubsystemInit) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        sysInput.gamepadSubsystemInit = false;
    }
    if (sysInput.joystickSubsystemInit) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        sysInput.joystickSubsystemInit = false;
    }
}
