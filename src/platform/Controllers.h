#pragma once
// The gamepad and joystick layer as the rest of the input layer calls it: start-up and
// shut-down, the device events of the pump, the release of held buttons, the published
// axis block and the console variables that the pump watches. Main thread only, except
// where critical section 1 is named.

#include "engine/CVar.h"
#include "platform/InputEvent.h"

extern nuCVar in_joystick;

// Initializes SDL's controller subsystems when in_joystick is on and opens the first device
// found; closes everything when it is off.
void Sys_InitControllers();
// A gamepad or a joystick is open.
bool Sys_ControllerOpen();
// Close the open device, releasing its held buttons with key-up events first.
void Sys_CloseGamepad(int time);
void Sys_CloseJoystick(int time);
// Clears the axis block and the controller's tracking state.
void Sys_ResetControllerState();
// Releases every held gamepad button and trigger and joystick button and hat direction
// with key-up events.
void Sys_ReleaseControllerButtons(int time);
// Clears the published axis values and centres the radial stick; the caller holds
// critical section 1.
void Sys_CenterControllerAxes();
// Clears the gyro time stamp and remainders and the tracked touchpad finger and position.
void Sys_ResetControllerMotion();
// The application goes to the background: the gyro sensor is switched off.
void Sys_SuspendControllerSensors();
// Back from the background: looks for devices again, re-applies the gyro setting and reads
// the open device's axes.
void Sys_ReacquireControllers();
// The device events of the pump.
void Sys_HandleControllerEvent(const sysSDLEvent_t& event, int time);
// Acts on changes of the controller's console variables and clears their modified flags;
// with `touchscreenChanged` the gyro and touchpad state is re-applied too.
void Sys_WatchControllerCVars(bool touchscreenChanged);
// Clears the modified flags that input start-up must not act on.
void Sys_ClearControllerCVarChanges();
