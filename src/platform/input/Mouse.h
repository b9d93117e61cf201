#pragma once
// The SDL mouse: when the game window captures it, motion, buttons, wheel and touch-screen
// fingers as engine events and mouse-ring entries, and the cursor of the console and the
// classic GUIs kept under the system pointer while nothing is captured. Also the mapping
// between window coordinates and the 640 x 480 virtual screen of those interfaces.
//
// Captured: relative mode and grab are on, the cursor is hidden, relative motion becomes
// mouse deltas for looking around. Free: while a session GUI or the console is up, pointer
// positions become deltas of the GUI's own cursor; otherwise motion is ignored.
// Main thread only.

#include <cstdint>

#include "engine/CVar.h"
#include "platform/input/InputEvent.h"

class nuCmdArgs;
class nuUserInterface;

extern nuCVar in_touchscreen;

struct sysMouseState_t {
    // Relative mode or grab was on after the last capture change.
    bool mouseCaptured = false;
    // Keep the mouse released (the engine asked, input was released, PrintScreen was
    // yielded); outside the fullscreen state the mouse is then not captured.
    bool mouseReleaseHold = false;
    // Before this Sys_Milliseconds time the mouse is not captured; 0 for none.
    int captureNotBefore = 0;
    // What the capture update saw last time.
    bool uiCursorWasWanted = false;
    nuUserInterface* lastTrackedGui = nullptr;
    bool lastConsoleOpen = false;
    // The UI pointer: where the GUI cursor was last put, in virtual-screen units.
    struct {
        bool valid = false;
        nuUserInterface* gui = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        float remainderX = 0.0f;
        float remainderY = 0.0f;
    } tracking;
    // The system pointer was moved here (window coordinates); its echo is not motion.
    struct {
        bool pending = false;
        float x = 0.0f;
        float y = 0.0f;
    } warp;
    float relativeRemainderX = 0.0f;
    float relativeRemainderY = 0.0f;
    float wheelRemainder = 0.0f;
    // One touch-screen finger at a time.
    struct {
        bool tracked = false;
        uint64_t touchID = 0;
        uint64_t fingerID = 0;
    } touch;
};
extern sysMouseState_t sysMouse;

// The mapping of the window to the 640 x 480 virtual screen.
struct uiViewportMapping_t {
    float virtualWidth;  // 640
    float virtualHeight; // 480
    float drawableWidth; // pixels
    float drawableHeight;
    float visibleX; // pixels
    float visibleY;
    float visibleWidth;
    float visibleHeight;
    float pixelsPerUnitX; // drawable size / window size
    float pixelsPerUnitY;
    float unitsPerPixelX;
    float unitsPerPixelY;
    float aspectScaleX;
    float aspectScaleY;
    float aspectOffsetX; // virtual-screen units
    float aspectOffsetY;
};
static_assert(sizeof(uiViewportMapping_t) == 16 * sizeof(float), "the mapping is sixteen floats");

void Sys_CaptureMouse();
void Sys_ReleaseMouse();
// Recomputes whether the mouse should be captured and applies it (every frame, and when
// focus, console or GUI state changes).
void Sys_UpdateMouseCapture();
// The engine's request: release (false) and hold released, or capture again (true).
void Sys_GrabMouseCursor(bool grab);
// The window exists and relative mode or grab is on.
bool Sys_MouseCaptured();
// The window exists and shows, in_mouse is set, and a session GUI or the console is up.
bool Sys_UICursorWanted();
void Sys_UpdateCursorVisibility();

// PrintScreen went to the system's screenshot tool: release the mouse and keep it
// released until `notBefore` (Sys_Milliseconds).
void Sys_HoldMouseReleased(int notBefore);

bool Sys_GetUIViewportMapping(uiViewportMapping_t& mapping);
bool Sys_WindowToConsolePoint(float x, float y, float out[2]);
bool Sys_WindowToGuiPoint(float x, float y, float out[2]);
// The console point while the console is open, else the GUI point while a menu GUI takes
// input; false for none.
bool Sys_WindowToUIPoint(float x, float y, float out[2]);
// A GUI point back to window coordinates.
bool Sys_GuiToWindowPoint(float x, float y, float out[2]);

// Puts the UI cursor and the system pointer at the same place.
void Sys_SyncUIPointer();
void Sys_StartUIPointerTracking(float ux, float uy);
bool Sys_TrackUIPointer(float ux, float uy, int& dx, int& dy);
void Sys_ResetUIPointerTracking();
void Sys_ResetPointerWarp();
void Sys_ClearRelativeRemainders();
void Sys_ForgetTouchFinger();
bool Sys_TouchToUI(float x, float y, int& dx, int& dy);

// A button key (MOUSE1 to MOUSE8): the retained UI or a key event, and with toRing the
// mouse ring.
void Sys_QueMouseButton(int key, bool pressed, int time, bool toRing);
void Sys_QueMouseMotion(int dx, int dy, int time);
// One axis of accumulated motion as whole steps: delta plus remainder, truncated toward
// zero, with the fraction kept in `remainder`; cut at -limit and +limit. A sum that is not
// a number gives 0 and clears the remainder.
int Sys_TakeMotionSteps(float delta, float& remainder, float limit);

// The handlers of the event pump.
void Sys_HandleMouseMotion(const sysSDLEvent_t& event, int time);
void Sys_HandleMouseButton(const sysSDLEvent_t& event, int time);
void Sys_HandleMouseWheel(const sysSDLEvent_t& event, int time);
void Sys_HandleFinger(const sysSDLEvent_t& event, int time);

// "sdl3MouseCaptureDiagnostics" [count].
void Sys_MouseCaptureDiagnostics_f(const nuCmdArgs& args);
