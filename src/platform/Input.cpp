// Input start-up and shut-down for the game window.

#include "platform/Input.h"

#include <SDL.h>

#include "corelib/Lib.h"
#include "engine/NativeRoute.h"
#include "platform/EventPump.h"
#include "platform/SysCVars.h"
#include "platform/Video.h"

sysInputState_t sysInput;

void Sys_InitInput() {
    nuLib::Printf("\n------- Input Initialization -------\n");
    NativeRoute_InvalidateClaim();
    sysPump.appActive = true;
    sysPump.inputReleased = false;
    sysPump.mouseInWindow = true;
    sysInput.mouseReleaseHold = false;
    // The mouse starts released; it is captured when the engine asks for it.
    if (in_mouse.GetBool()) {
        sysInput.mouseReleaseHold = true;
        nuLib::Printf("mouse: SDL3 initialized.\n");
    } else {
        nuLib::Printf("Mouse control not active.\n");
    }
    nuLib::Printf("------------------------------------\n");
}

void Sys_ShutdownInput() {
    NativeRoute_Invalidate();
    Sys_StopTextInput();
    Sys_QuitControllerSubsystems();
}

void Sys_GrabMouseCursor(bool grab) {
    if (!grab) {
        sysInput.mouseReleaseHold = true;
    } else if (sysPump.appActive) {
        sysInput.mouseReleaseHold = false;
    }
}

void Sys_StopTextInput() {
    if (Sys_GameWindow() != nullptr && sysInput.textInputStarted) {
        SDL_ClearComposition();
        SDL_StopTextInput();
        sysInput.textInputStarted = false;
    }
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
