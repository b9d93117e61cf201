// The gamepad and joystick layer until the SDL controller code arrives: no device is ever
// opened, so there is nothing to read, release or close. in_joystick already exists so
// that input start-up can report it.

#include "platform/Controllers.h"

nuCVar in_joystick("in_joystick", "1", CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_BOOL,
                   "enable joystick/gamepad input");

void Sys_InitControllers() {}

bool Sys_ControllerOpen() {
    return false;
}

void Sys_CloseGamepad(int) {}

void Sys_CloseJoystick(int) {}

void Sys_ResetControllerState() {}

void Sys_ReleaseControllerButtons(int) {}

void Sys_CenterControllerAxes() {}

void Sys_ResetControllerMotion() {}

void Sys_SuspendControllerSensors() {}

void Sys_ReacquireControllers() {}

void Sys_HandleControllerEvent(const sysSDLEvent_t&, int) {}

void Sys_WatchControllerCVars(bool) {
    if (in_joystick.IsModified()) {
        in_joystick.ClearModified();
    }
}

void Sys_ClearControllerCVarChanges() {
    in_joystick.ClearModified();
}
