#pragma once
// Starting and stopping the SDL input layer of the game window, and the input state that
// the window code releases when the renderer lets the window go. The keyboard, mouse and
// controller handlers keep the rest of their state beside their own code.

// Main thread only.
struct sysInputState_t {
    // The SDL subsystems that the input layer initialized itself.
    bool gamepadSubsystemInit = false;
    bool joystickSubsystemInit = false;
    // SDL text input is running on the game window.
    bool textInputStarted = false;
    // The engine asked to keep the mouse released, or input was released.
    bool mouseReleaseHold = false;
};
extern sysInputState_t sysInput;

// Starts input for the game window (window services entry 21).
void Sys_InitInput();
// Stops it (entry 22; also on quit).
void Sys_ShutdownInput();
// The engine's request to capture (true) or release (false) the mouse (entry 23).
void Sys_GrabMouseCursor(bool grab);
// Stops SDL text input on the game window when it runs.
void Sys_StopTextInput();
// Quits the SDL controller subsystems that the input layer initialized.
void Sys_QuitControllerSubsystems();
