#pragma once
// The game window's mode and placement once it exists: windowed, borderless, spanned over
// every display, desktop or exclusive fullscreen; the stored placement that follows the
// user's own moves and resizes (win_xpos, win_ypos, r_windowWidth, r_windowHeight and the
// normal restore rectangle); the window geometry that the rest of the client reads
// (windowMetrics); and the aspect lock that holding Shift while resizing applies.
// Main thread only.

#include <cstdint>

#include "engine/CVar.h"
#include "platform/video/DisplaySource.h"
#include "platform/video/WindowServices.h"

// 1 spans a fullscreen or borderless window over every display.
extern nuCVar r_multiScreen;

// The engine's window settings (r_fullscreenDesktop, r_borderless, r_windowWidth,
// r_windowHeight) belong to the engine core: they are looked up by name, and while the
// console-variable system has none of that name its default stands and writes are lost.
nuCVar* Sys_FindWindowSetting(const char* name);
// r_fullscreenDesktop: desktop fullscreen (default) rather than an exclusive mode.
bool Sys_FullscreenDesktopSetting();
// r_borderless: a windowed request fills its display without borders (default off).
bool Sys_BorderlessSetting();
// The integer value of a window setting, or the fallback while it does not exist.
int Sys_WindowSettingInteger(const char* name, int fallback);

// Window services entry 3: the tolerant path. Prints what fails and carries on where it
// can; false without a window or when entering or leaving fullscreen fails.
bool Sys_ApplyWindowParms(const windowParms_t* parms);
// Follows the window's own placement into the stored placement (unless a mode change or a
// placement lease holds it still) and re-reads windowMetrics.
void Sys_RefreshWindowGeometry();
// The safe-area insets of windowMetrics.
void Sys_UpdateSafeAreaInsets();
// Leaves fullscreen; true when there is no window or it is not fullscreen.
bool Sys_LeaveFullscreen();
bool Sys_SetWindowBordered(bool bordered);
// The display's exclusive mode of exactly this pixel size: at refreshHz (rounded) when it
// is above 0, preferring the highest such rate; else the rate nearest the desktop's, the
// lower on a tie. The mode comes out with the display's identifier.
bool Sys_FindExactFullscreenMode(uint32_t display, int pixelWidth, int pixelHeight, int refreshHz,
                                 sysDisplayMode_t& mode);
// The mode's size in pixels; false for a missing mode or a size out of range.
bool Sys_ModePixelSize(const sysDisplayMode_t* mode, int& pixelWidth, int& pixelHeight);
// The union of the bounds of every display that reports them.
bool Sys_SpannedDisplayBounds(sysRect_t& bounds);
// The stored frame position (win_xpos, win_ypos), clamped onto the display for a frame of
// this size when r_screen names a display.
void Sys_ClampFramePosition(uint32_t display, int width, int height, int& frameX, int& frameY);
// Lets pending window changes take effect; a failure is a developer print naming context.
void Sys_SyncWindowAfter(const char* context);
// On Wayland, where the window system places windows itself, prints where the window ended.
void Sys_LogWaylandWindowState(const char* context);

// The aspect lock of a Shift-resize. Clearing lifts it (printing a failure); applying
// locks the window to the common ratio nearest its size; the update, which the event pump
// runs after key events and every pump, keeps it only while Shift is held.
void Sys_ClearAspectLock();
void Sys_ApplyAspectLock();
void Sys_UpdateAspectLock(bool resized);
// Lifts the lock for the strict transition: false, with the lock kept, when SDL refuses.
bool Sys_LiftAspectLock();
bool Sys_IsAspectLocked();
float Sys_LockedAspectRatio();

// Set while a mode change runs: a strict transition is then refused and the geometry
// refresh does not track the placement.
bool Sys_IsWindowTransitionActive();
void Sys_SetWindowTransitionActive(bool active);

// Where a normal (bordered, not fullscreen) window was last seen: frame position and client
// size, in logical units. Leaving fullscreen puts the window back there.
struct windowRestoreRect_t {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    bool valid;
};
windowRestoreRect_t Sys_GetNormalRestoreRect();
void Sys_SetNormalRestoreRect(const windowRestoreRect_t& rect);

// Forgets the restore rectangle, the aspect lock, the transition flag and the once-only
// notices without touching the window (tests start each case from nothing).
void Sys_ResetWindowPlacementState();
