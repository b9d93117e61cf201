#pragma once
// Starting, stopping and clearing the SDL input layer as a whole: input start-up for the
// game window (window services entry 21 and "in_restart"), its shut-down (entry 22, quit,
// the fatal error exit and the first half of "in_restart"), and the reset that throws
// away all buffered input (map changes, a change of what owns the input, and the layer's
// own releases). Main thread only.

#include "platform/input/Mouse.h"

class nuCmdArgs;

// Main thread only.
struct sysInputState_t {
    // The SDL subsystems that the input layer initialized itself.
    bool gamepadSubsystemInit = false;
    bool joystickSubsystemInit = false;
    // SDL text input is running on the game window.
    bool textInputStarted = false;
};
extern sysInputState_t sysInput;

// Starts input for the game window: active, nothing captured, nothing buffered.
void Sys_InitInput();
// Stops it: no controller open, SDL's controller subsystems released, text input stopped,
// nothing buffered. SDL video and the window are left alone.
void Sys_ShutdownInput();
// Throws away all buffered input; the generation advance makes every outstanding input
// ticket stale.
void Sys_ResetInput();
// "in_restart": shut-down followed by start-up.
void Sys_InRestart_f(const nuCmdArgs& args);
// Stops SDL text input on the game window when it runs.
void Sys_StopTextInput();
// Quits the SDL controller subsystems that the input layer initialized.
void Sys_QuitControllerSubsystems();
// The renderer lets the window go: the mouse is released, the controllers are closed and
// their subsystems quit.
void Sys_ReleaseWindowInput();
