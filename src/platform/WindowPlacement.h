#pragma once
// Setting the game window's mode once it exists: windowed, borderless or fullscreen, shown
// or hidden, and the window geometry that the rest of the client reads (windowMetrics).
// Main thread only.

#include "platform/DisplaySource.h"
#include "platform/WindowServices.h"

// Window services entry 3: the tolerant path. Prints what fails and carries on where it
// can; false without a window or when entering or leaving fullscreen fails.
bool Sys_ApplyWindowParms(const windowParms_t* parms);
// Re-reads the window's drawable size, scale and visible rectangle into windowMetrics.
void Sys_RefreshWindowGeometry();
// The safe-area insets of windowMetrics.
void Sys_UpdateSafeAreaInsets();
// Leaves fullscreen; true when there is no window or it is not fullscreen.
bool Sys_LeaveFullscreen();
bool Sys_SetWindowBordered(bool bordered);
// Lets pending window changes take effect; a failure is a developer print naming context.
void Sys_SyncWindowAfter(const char* context);
// The mode's size in pixels; false for a missing mode or a size out of range.
bool Sys_ModePixelSize(const sysDisplayMode_t* mode, int& pixelWidth, int& pixelHeight);
// Drops the aspect-ratio lock of a Shift-resize.
void Sys_ClearAspectLock();
// The rule the event pump applies after every key event and at the end of every pump: the
// lock holds only while a Shift key is held over a window that is neither fullscreen nor
// borderless.
void Sys_UpdateAspectLock(bool resized);
// Set while a mode change runs: a second one is refused and tracking pauses.
bool Sys_IsWindowTransitionActive();
void Sys_SetWindowTransitionActive(bool active);
