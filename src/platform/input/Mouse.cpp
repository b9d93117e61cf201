// The SDL mouse: capture, motion, buttons, wheel and touch fingers, and the UI pointer of
// the console and the classic GUIs.

#include "platform/input/Mouse.h"

#include <cmath>
#include <cstdlib>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/Console.h"
#include "engine/KeyInput.h"
#include "engine/Menus.h"
#include "engine/Session.h"
#include "gui/UserInterface.h"
#include "platform/system/Clock.h"
#include "platform/input/EventPump.h"
#include "platform/system/EventQueue.h"
#include "platform/input/InputRings.h"
#include "platform/input/Keyboard.h"
#include "platform/input/SDLInput.h"
#include "platform/video/SDLVideo.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"
#include "retained-ui/RetainedInput.h"

nuCVar in_touchscreen("in_touchscreen", "1", CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_BOOL,
                      "route SDL touchscreen events to menu and loading UI mouse input");

sysMouseState_t sysMouse;

namespace {

constexpr float VIRTUAL_WIDTH = 640.0f;
constexpr float VIRTUAL_HEIGHT = 480.0f;
// Mouse steps beyond this in one event are discarded.
constexpr float STEP_LIMIT = 32767.0f;
constexpr float WHEEL_LIMIT = 64.0f;
// How far the GUI cursor may drift from where we put it before we follow the GUI.
constexpr float RESYNC_DISTANCE = 1.5f;

bool ConsoleOpen() {
    return console != nullptr && console->Active();
}

// The classic GUI that takes pointer input: none while the retained UI has it or without a
// session.
nuUserInterface* ActiveMenuGui() {
    if (UI_RetainedPreviewActive() || session == nullptr) {
        return nullptr;
    }
    return Menu_ActiveGui();
}

uint64_t WindowFlags() {
    return sdlVideo::WindowFlags(Sys_GameWindow());
}

bool WindowShowing() {
    return (WindowFlags() & (SYS_WINDOW_HIDDEN | SYS_WINDOW_MINIMIZED)) == 0;
}

void SetPointerSource(bool touch) {
    if (keyInput != nullptr) {
        keyInput->SetPointerSource(touch);
    }
}

// One axis of accumulated motion: whole steps go out, the fraction stays behind. A jump
// beyond the step limit is cut there and its excess dropped.
int TakeSteps(float delta, float& remainder, float limit) {
    float d = delta + remainder;
    if (!std::isfinite(d) || !std::isfinite(remainder)) {
        remainder = 0.0f;
        return 0;
    }
    if (d < -limit) {
        remainder = 0.0f;
        return static_cast<int>(-limit);
    }
    if (d > limit) {
        d = limit;
    }
    const float step = std::trunc(d);
    remainder = d - step;
    return static_cast<int>(step);
}

void StateLine(const char* label) {
    SDL_Window* window = Sys_GameWindow();
    const bool relative = window != nullptr && sdlInput::GetWindowRelativeMouseMode(window);
    const bool grab = window != nullptr && sdlInput::GetWindowMouseGrab(window);
    nuLib::Printf("SDL3 mouse capture diagnostics %s: window=%s videoDriver=%s nativeWayland=%s in_mouse=%s "
                  "relative=%s grab=%s captured=%s\n",
                  label != nullptr ? label : "state", window != nullptr ? "yes" : "no", Sys_VideoDriverName(),
                  Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND ? "yes" : "no",
                  in_mouse.GetBool() ? "on" : "off", relative ? "on" : "off", grab ? "on" : "off",
                  Sys_MouseCaptured() ? "yes" : "no");
}

void DPrintf(const char* fmt, const char* text) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf(fmt, text);
    }
}

} // namespace

//
// Capture
//

bool Sys_MouseCaptured() {
    SDL_Window* window = Sys_GameWindow();
    return window != nullptr &&
           (sdlInput::GetWindowRelativeMouseMode(window) || sdlInput::GetWindowMouseGrab(window));
}

bool Sys_UICursorWanted() {
    if (Sys_GameWindow() == nullptr || !in_mouse.GetBool() || (WindowFlags() & SYS_WINDOW_HIDDEN) != 0) {
        return false;
    }
    return (session != nullptr && session->IsGuiActive()) || ConsoleOpen();
}

void Sys_CaptureMouse() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || !in_mouse.GetBool() || Sys_MouseCaptured()) {
        return;
    }
    if (Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND) {
        // Wayland confines the pointer only as a favour; relative motion is what matters.
        if (!sdlInput::SetWindowRelativeMouseMode(window, true)) {
            nuLib::Printf("SDL3: failed to enable relative mouse mode: %s\n", SDL_GetError());
            return;
        }
        if (!sdlInput::SetWindowMouseGrab(window, true)) {
            DPrintf("SDL3: native Wayland could not confine mouse pointer; continuing with relative mouse "
                    "mode: %s\n",
                    SDL_GetError());
        }
    } else {
        if (!sdlInput::SetWindowMouseGrab(window, true)) {
            nuLib::Printf("SDL3: failed to grab mouse: %s\n", SDL_GetError());
            return;
        }
        if (!sdlInput::SetWindowRelativeMouseMode(window, true)) {
            nuLib::Printf("SDL3: failed to enable relative mouse mode: %s\n", SDL_GetError());
            sdlInput::SetWindowMouseGrab(window, false);
            return;
        }
    }
    sdlInput::HideCursor();
    // Motion gathered before the capture is not the player's look input.
    sdlInput::DiscardRelativeMouseState();
    Sys_ClearRelativeRemainders();
    sysMouse.mouseCaptured = Sys_MouseCaptured();
    Sys_ResetUIPointerTracking();
    Sys_ResetPointerWarp();
    Sys_UpdateCursorVisibility();
}

void Sys_ReleaseMouse() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr ||
        (!sdlInput::GetWindowRelativeMouseMode(window) && !sdlInput::GetWindowMouseGrab(window))) {
        return;
    }
    sdlInput::SetWindowRelativeMouseMode(window, false);
    sdlInput::SetWindowMouseGrab(window, false);
    if (Sys_UICursorWanted()) {
        Sys_SyncUIPointer();
    } else {
        Sys_ResetUIPointerTracking();
        Sys_ResetPointerWarp();
    }
    sysMouse.mouseCaptured = Sys_MouseCaptured();
    Sys_ClearRelativeRemainders();
    Sys_UpdateCursorVisibility();
}

void Sys_UpdateMouseCapture() {
    SDL_Window* window = Sys_GameWindow();
    sysMouse.mouseCaptured = Sys_MouseCaptured();
    const bool wanted = Sys_UICursorWanted();
    const bool consoleOpen = ConsoleOpen();
    nuUserInterface* gui = wanted ? ActiveMenuGui() : nullptr;
    if (gui != sysMouse.lastTrackedGui || consoleOpen != sysMouse.lastConsoleOpen) {
        // Another interface took the pointer: what we knew of the last one is void.
        Sys_ResetUIPointerTracking();
        Sys_ResetPointerWarp();
        sysMouse.uiCursorWasWanted = false;
        sysMouse.lastTrackedGui = gui;
        sysMouse.lastConsoleOpen = consoleOpen;
    }
    bool deadlineOk = sysMouse.captureNotBefore == 0;
    if (!deadlineOk && static_cast<int32_t>(static_cast<uint32_t>(sysMouse.captureNotBefore) -
                                            static_cast<uint32_t>(Sys_Milliseconds())) <= 0) {
        sysMouse.captureNotBefore = 0;
        deadlineOk = true;
    }
    bool capture = !wanted && deadlineOk && window != nullptr && in_mouse.GetBool() && WindowShowing() &&
                   sysPump.appActive;
    // A fullscreen window has nothing behind it that the pointer could be wanted for.
    if (!Sys_IsFullscreenState() && sysMouse.mouseReleaseHold) {
        capture = false;
    }
    if (capture != sysMouse.mouseCaptured) {
        if (capture) {
            Sys_CaptureMouse();
        } else {
            Sys_ReleaseMouse();
        }
    }
    if (wanted) {
        if (!sysMouse.tracking.valid) {
            Sys_SyncUIPointer();
        }
    } else if (sysMouse.uiCursorWasWanted) {
        Sys_ResetUIPointerTracking();
        Sys_ResetPointerWarp();
    }
    sysMouse.uiCursorWasWanted = wanted;
    Sys_UpdateCursorVisibility();
    Sys_UpdateTextInput();
}

void Sys_GrabMouseCursor(bool grab) {
    if (!grab) {
        sysMouse.mouseReleaseHold = true;
        Sys_ReleaseMouse();
    } else if (sysPump.appActive) {
        const bool wasHeld = sysMouse.mouseReleaseHold;
        sysMouse.mouseReleaseHold = false;
        if (wasHeld) {
            Sys_UpdateMouseCapture();
        }
    } else {
        Sys_ReleaseMouse();
    }
}

void Sys_HoldMouseReleased(int notBefore) {
    sysMouse.mouseReleaseHold = true;
    sysMouse.captureNotBefore = notBefore != 0 ? notBefore : 1;
    Sys_ReleaseMouse();
}

void Sys_UpdateCursorVisibility() {
    if (Sys_GameWindow() == nullptr) {
        return;
    }
    if (sysMouse.mouseCaptured) {
        sdlInput::HideCursor();
        return;
    }
    const bool consoleOpen = ConsoleOpen();
    if (!Sys_UICursorWanted() || !sysPump.appActive || (!Sys_IsFullscreenState() && !sysPump.mouseInWindow) ||
        (UI_RetainedPreviewActive() && !consoleOpen)) {
        sdlInput::ShowCursor();
    } else {
        // The GUI draws its own cursor.
        sdlInput::HideCursor();
    }
}

//
// The virtual screen
//

bool Sys_GetUIViewportMapping(uiViewportMapping_t& m) {
    m = uiViewportMapping_t{};
    SDL_Window* window = Sys_GameWindow();
    int w = 0;
    int h = 0;
    if (window == nullptr || !sdlInput::GetWindowSize(window, w, h) || w <= 0 || h <= 0) {
        return false;
    }
    int pw = 0;
    int ph = 0;
    if (!sdlInput::GetWindowSizeInPixels(window, pw, ph) || pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    m.virtualWidth = VIRTUAL_WIDTH;
    m.virtualHeight = VIRTUAL_HEIGHT;
    m.drawableWidth = static_cast<float>(pw);
    m.drawableHeight = static_cast<float>(ph);

    int vx = windowMetrics.visibleX < 0 ? 0 : (windowMetrics.visibleX > pw ? pw : windowMetrics.visibleX);
    int vy = windowMetrics.visibleY < 0 ? 0 : (windowMetrics.visibleY > ph ? ph : windowMetrics.visibleY);
    int vw = windowMetrics.visibleWidth;
    int vh = windowMetrics.visibleHeight;
    if (vw > 0 && vh > 0) {
        vw = vw > pw - vx ? pw - vx : vw;
        vh = vh > ph - vy ? ph - vy : vh;
    }
    if (vw <= 0 || vh <= 0) {
        vx = 0;
        vy = 0;
        vw = pw;
        vh = ph;
    }
    m.visibleX = static_cast<float>(vx);
    m.visibleY = static_cast<float>(vy);
    m.visibleWidth = static_cast<float>(vw);
    m.visibleHeight = static_cast<float>(vh);
    m.pixelsPerUnitX = static_cast<float>(pw) / static_cast<float>(w);
    m.pixelsPerUnitY = static_cast<float>(ph) / static_cast<float>(h);
    m.unitsPerPixelX = static_cast<float>(w) / static_cast<float>(pw);
    m.unitsPerPixelY = static_cast<float>(h) / static_cast<float>(ph);

    if (nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("ui_aspectCorrection")) {
        const float sx = m.visibleWidth / VIRTUAL_WIDTH;
        const float sy = m.visibleHeight / VIRTUAL_HEIGHT;
        const float s = sx < sy ? sx : sy;
        m.aspectScaleX = VIRTUAL_WIDTH * s / m.visibleWidth;
        m.aspectScaleY = VIRTUAL_HEIGHT * s / m.visibleHeight;
        m.aspectOffsetX = (m.visibleWidth - VIRTUAL_WIDTH * s) * 0.5f * VIRTUAL_WIDTH / m.visibleWidth;
        m.aspectOffsetY = (m.visibleHeight - VIRTUAL_HEIGHT * s) * 0.5f * VIRTUAL_HEIGHT / m.visibleHeight;
    } else {
        m.aspectScaleX = 1.0f;
        m.aspectScaleY = 1.0f;
    }
    return m.aspectScaleX > 0.0f && m.aspectScaleY > 0.0f;
}

bool Sys_WindowToConsolePoint(float x, float y, float out[2]) {
    uiViewportMapping_t m;
    if (!Sys_GetUIViewportMapping(m)) {
        return false;
    }
    // The console spans the whole visible rectangle.
    out[0] = (x * m.pixelsPerUnitX - m.visibleX) * VIRTUAL_WIDTH / m.visibleWidth;
    out[1] = (y * m.pixelsPerUnitY - m.visibleY) * VIRTUAL_HEIGHT / m.visibleHeight;
    return true;
}

bool Sys_WindowToGuiPoint(float x, float y, float out[2]) {
    uiViewportMapping_t m;
    if (!Sys_GetUIViewportMapping(m)) {
        return false;
    }
    out[0] = ((x * m.pixelsPerUnitX - m.visibleX) * VIRTUAL_WIDTH / m.visibleWidth - m.aspectOffsetX) /
             m.aspectScaleX;
    out[1] = ((y * m.pixelsPerUnitY - m.visibleY) * VIRTUAL_HEIGHT / m.visibleHeight - m.aspectOffsetY) /
             m.aspectScaleY;
    return true;
}

bool Sys_WindowToUIPoint(float x, float y, float out[2]) {
    if (ConsoleOpen()) {
        return Sys_WindowToConsolePoint(x, y, out);
    }
    if (ActiveMenuGui() != nullptr) {
        return Sys_WindowToGuiPoint(x, y, out);
    }
    return false;
}

bool Sys_GuiToWindowPoint(float x, float y, float out[2]) {
    uiViewportMapping_t m;
    if (!Sys_GetUIViewportMapping(m)) {
        return false;
    }
    out[0] = ((m.aspectScaleX * x + m.aspectOffsetX) * m.visibleWidth / VIRTUAL_WIDTH + m.visibleX) *
             m.unitsPerPixelX;
    out[1] = ((m.aspectScaleY * y + m.aspectOffsetY) * m.visibleHeight / VIRTUAL_HEIGHT + m.visibleY) *
             m.unitsPerPixelY;
    return true;
}

//
// The UI pointer
//

void Sys_SyncUIPointer() {
    SDL_Window* window = Sys_GameWindow();
    const bool consoleOpen = ConsoleOpen();
    if (!Sys_UICursorWanted() || !sysPump.appActive || (UI_RetainedPreviewActive() && !consoleOpen) ||
        window == nullptr || !in_mouse.GetBool() || !WindowShowing()) {
        return;
    }
    if (consoleOpen) {
        float x = 0.0f;
        float y = 0.0f;
        sdlInput::GetMouseState(x, y);
        float point[2];
        if (!Sys_WindowToConsolePoint(x, y, point)) {
            return;
        }
        console->SetCompletionAnchor(point[0], point[1]);
        Sys_ResetPointerWarp();
        sysPump.mouseInWindow = true;
        Sys_StartUIPointerTracking(point[0], point[1]);
        return;
    }
    nuUserInterface* gui = ActiveMenuGui();
    float target[2];
    if (gui == nullptr) {
        return;
    }
    const float gx = gui->CursorX();
    const float gy = gui->CursorY();
    if (!Sys_GuiToWindowPoint(gx, gy, target)) {
        return;
    }
    // The system pointer goes where the GUI draws its cursor; the motion this causes is an
    // echo, not the player's.
    sdlInput::WarpMouseInWindow(window, target[0], target[1]);
    sysMouse.warp.pending = true;
    sysMouse.warp.x = target[0];
    sysMouse.warp.y = target[1];
    sysPump.mouseInWindow = true;
    Sys_StartUIPointerTracking(gx, gy);
}

void Sys_StartUIPointerTracking(float ux, float uy) {
    sysMouse.tracking.valid = true;
    sysMouse.tracking.gui = ActiveMenuGui();
    sysMouse.tracking.x = ux;
    sysMouse.tracking.y = uy;
    sysMouse.tracking.remainderX = 0.0f;
    sysMouse.tracking.remainderY = 0.0f;
}

bool Sys_TrackUIPointer(float ux, float uy, int& dx, int& dy) {
    dx = 0;
    dy = 0;
    nuUserInterface* gui = ActiveMenuGui();
    if (gui != nullptr) {
        bool resync = true;
        if (sysMouse.tracking.valid && sysMouse.tracking.gui == gui) {
            // The GUI moved its cursor itself (a script, the keyboard): follow it, but only
            // once the events we queued have reached it.
            resync = !ConsoleOpen() && !Sys_HasPendingEvents() &&
                     (std::fabs(gui->CursorX() - sysMouse.tracking.x) > RESYNC_DISTANCE ||
                      std::fabs(gui->CursorY() - sysMouse.tracking.y) > RESYNC_DISTANCE);
        }
        if (resync) {
            Sys_StartUIPointerTracking(gui->CursorX(), gui->CursorY());
        }
    }
    if (!sysMouse.tracking.valid) {
        Sys_StartUIPointerTracking(ux, uy);
        return true;
    }
    dx = TakeSteps(ux - sysMouse.tracking.x, sysMouse.tracking.remainderX, STEP_LIMIT);
    dy = TakeSteps(uy - sysMouse.tracking.y, sysMouse.tracking.remainderY, STEP_LIMIT);
    sysMouse.tracking.x = ux;
    sysMouse.tracking.y = uy;
    sysMouse.tracking.valid = true;
    return true;
}

void Sys_ResetUIPointerTracking() {
    sysMouse.tracking.valid = false;
    sysMouse.tracking.gui = nullptr;
    sysMouse.tracking.x = 0.0f;
    sysMouse.tracking.y = 0.0f;
    sysMouse.tracking.remainderX = 0.0f;
    sysMouse.tracking.remainderY = 0.0f;
}

void Sys_ResetPointerWarp() {
    sysMouse.warp.pending = false;
    sysMouse.warp.x = 0.0f;
    sysMouse.warp.y = 0.0f;
}

void Sys_ClearRelativeRemainders() {
    sysMouse.relativeRemainderX = 0.0f;
    sysMouse.relativeRemainderY = 0.0f;
}

void Sys_ForgetTouchFinger() {
    sysMouse.touch.tracked = false;
    sysMouse.touch.touchID = 0;
    sysMouse.touch.fingerID = 0;
}

bool Sys_TouchToUI(float x, float y, int& dx, int& dy) {
    dx = 0;
    dy = 0;
    const bool consoleOpen = ConsoleOpen();
    if (UI_RetainedPreviewActive() && !consoleOpen) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            return false;
        }
        Sys_QueRetainedPointerMove(x, y, Sys_Milliseconds());
        return true;
    }
    float point[2];
    if (!Sys_WindowToUIPoint(x, y, point)) {
        Sys_ResetUIPointerTracking();
        return false;
    }
    if (consoleOpen) {
        console->SetCompletionAnchor(point[0], point[1]);
    } else if (nuUserInterface* gui = ActiveMenuGui()) {
        gui->SetCursor(point[0], point[1]);
    }
    sysPump.mouseInWindow = true;
    return Sys_TrackUIPointer(point[0], point[1], dx, dy);
}

//
// Engine events
//

void Sys_QueMouseButton(int key, bool pressed, int time, bool toRing) {
    if (key == 0) {
        return;
    }
    if (!Sys_RouteKeyToRetainedUI(key, pressed, false, key + SYS_RETAINED_CODE_MOUSE, time)) {
        Sys_QueEvent(time, SE_KEY, key, pressed ? 1 : 0, 0, nullptr);
    }
    if (toRing) {
        Sys_PushMouseEntry(key - K_MOUSE1, pressed ? 1 : 0, time);
    }
}

int Sys_TakeMotionSteps(float delta, float& remainder, float limit) {
    return TakeSteps(delta, remainder, limit);
}

void Sys_QueMouseMotion(int dx, int dy, int time) {
    Sys_QueEvent(time, SE_MOUSE, dx, dy, 0, nullptr);
    if (dx != 0) {
        Sys_PushMouseEntry(MOUSE_ACTION_DELTA_X, dx, time);
    }
    if (dy != 0) {
        Sys_PushMouseEntry(MOUSE_ACTION_DELTA_Y, dy, time);
    }
}

void Sys_HandleMouseMotion(const sysSDLEvent_t& event, int time) {
    SetPointerSource(false);
    if (UI_RetainedPreviewActive() && !ConsoleOpen()) {
        // The retained UI reads the pointer's position itself.
        if (Sys_GameWindow() != nullptr && in_mouse.GetBool() && (WindowFlags() & SYS_WINDOW_HIDDEN) == 0 &&
            session != nullptr && session->IsGuiActive() && !sysMouse.mouseCaptured) {
            Sys_QueRetainedPointerMove(event.x, event.y, time);
        }
        return;
    }
    if (!std::isfinite(event.x) || !std::isfinite(event.y) || !std::isfinite(event.xrel) ||
        !std::isfinite(event.yrel)) {
        Sys_ClearRelativeRemainders();
        Sys_ResetUIPointerTracking();
        return;
    }
    int dx = 0;
    int dy = 0;
    if (sysMouse.mouseCaptured) {
        dx = TakeSteps(event.xrel, sysMouse.relativeRemainderX, STEP_LIMIT);
        dy = TakeSteps(event.yrel, sysMouse.relativeRemainderY, STEP_LIMIT);
        Sys_ResetUIPointerTracking();
    } else {
        Sys_ClearRelativeRemainders();
        if (!Sys_UICursorWanted()) {
            Sys_ResetUIPointerTracking();
            return;
        }
        float point[2];
        if (sysMouse.warp.pending) {
            sysMouse.warp.pending = false;
            if (std::fabs(event.x - sysMouse.warp.x) <= 1.0f &&
                std::fabs(event.y - sysMouse.warp.y) <= 1.0f) {
                // The echo of our own warp.
                if (Sys_WindowToUIPoint(event.x, event.y, point)) {
                    Sys_StartUIPointerTracking(point[0], point[1]);
                }
                return;
            }
        }
        if (!Sys_WindowToUIPoint(event.x, event.y, point)) {
            Sys_ResetUIPointerTracking();
            return;
        }
        Sys_TrackUIPointer(point[0], point[1], dx, dy);
    }
    if (dx != 0 || dy != 0) {
        Sys_QueMouseMotion(dx, dy, time);
    }
}

void Sys_HandleMouseButton(const sysSDLEvent_t& event, int time) {
    SetPointerSource(false);
    const bool wanted = Sys_UICursorWanted();
    const bool deliver = sysMouse.mouseCaptured || wanted;
    if (UI_RetainedPreviewActive() && !ConsoleOpen() && wanted) {
        Sys_QueRetainedPointerMove(event.x, event.y, time);
    }
    if (!deliver && !Com_LoadingGateWaiting()) {
        return;
    }
    int key = 0;
    switch (event.button) {
    case SYS_BUTTON_LEFT:
        key = K_MOUSE1;
        break;
    case SYS_BUTTON_RIGHT:
        key = K_MOUSE1 + 1;
        break;
    case SYS_BUTTON_MIDDLE:
        key = K_MOUSE1 + 2;
        break;
    case SYS_BUTTON_X1:
        key = K_MOUSE1 + 3;
        break;
    case SYS_BUTTON_X2:
        key = K_MOUSE1 + 4;
        break;
    case 6:
    case 7:
    case 8:
        key = K_MOUSE1 + event.button - 1;
        break;
    default:
        return;
    }
    Sys_QueMouseButton(key, event.type == SYS_SDL_EVENT_MOUSE_BUTTON_DOWN && event.down, time, deliver);
}

void Sys_HandleMouseWheel(const sysSDLEvent_t& event, int time) {
    float w = sysMouse.wheelRemainder + (event.wheelFlipped ? -event.wheelY : event.wheelY);
    if (!std::isfinite(w)) {
        sysMouse.wheelRemainder = 0.0f;
        return;
    }
    sysMouse.wheelRemainder = 0.0f;
    const int steps = TakeSteps(w, sysMouse.wheelRemainder, WHEEL_LIMIT);
    if (steps == 0) {
        return;
    }
    const int key = steps > 0 ? K_MWHEELUP : K_MWHEELDOWN;
    for (int i = 0; i < std::abs(steps); i++) {
        Sys_QueEvent(time, SE_KEY, key, 1, 0, nullptr);
        Sys_QueEvent(time, SE_KEY, key, 0, 0, nullptr);
    }
    Sys_PushMouseEntry(MOUSE_ACTION_WHEEL, steps, time);
}

void Sys_HandleFinger(const sysSDLEvent_t& event, int time) {
    SDL_Window* window = Sys_GameWindow();
    if (!in_touchscreen.GetBool() || window == nullptr || event.windowID != SDL_GetWindowID(window)) {
        return;
    }
    const bool fingerDown = event.type == SYS_SDL_EVENT_FINGER_DOWN;
    if (fingerDown) {
        if (sysMouse.touch.tracked) {
            return;
        }
        sysMouse.touch.tracked = true;
        sysMouse.touch.touchID = event.touchID;
        sysMouse.touch.fingerID = event.fingerID;
    } else if (!sysMouse.touch.tracked || sysMouse.touch.touchID != event.touchID ||
               sysMouse.touch.fingerID != event.fingerID) {
        return;
    }
    SetPointerSource(true);

    int w = 0;
    int h = 0;
    if (!sdlInput::GetWindowSize(window, w, h) || w <= 0 || h <= 0) {
        w = 640;
        h = 480;
    }
    const auto place = [](float normalized, int size) {
        if (!std::isfinite(normalized)) {
            return 0.0f;
        }
        normalized = normalized < 0.0f ? 0.0f : (normalized > 1.0f ? 1.0f : normalized);
        return normalized * static_cast<float>(size);
    };
    const float x = place(event.x, w);
    const float y = place(event.y, h);
    int dx = 0;
    int dy = 0;
    const bool handled = Sys_UICursorWanted() && Sys_TouchToUI(x, y, dx, dy);

    if (event.type == SYS_SDL_EVENT_FINGER_MOTION) {
        if (handled && !UI_RetainedPreviewActive() && !ConsoleOpen()) {
            // The GUI's cursor moved with the finger: a still mouse event makes it react.
            Sys_QueEvent(time, SE_MOUSE, 0, 0, 0, nullptr);
        }
        return;
    }
    if (handled || Com_LoadingGateWaiting()) {
        Sys_QueMouseButton(K_MOUSE1, fingerDown, time, handled);
    }
    if (!fingerDown) {
        if (handled && UI_RetainedPreviewActive() && !ConsoleOpen()) {
            Sys_QueRetainedPointerGone(time);
        }
        Sys_ForgetTouchFinger();
    }
}

//
// Diagnostics
//

void Sys_MouseCaptureDiagnostics_f(const nuCmdArgs& args) {
    int repeat = 1;
    if (args.Argc() > 1) {
        const char* count = args.Argv(1);
        if (nuStr::IsNumeric(count)) {
            const long value = std::strtol(count, nullptr, 10);
            repeat = value < 1 ? 1 : (value > 8 ? 8 : static_cast<int>(value));
        } else {
            nuLib::Printf("SDL3 mouse capture diagnostics: ignoring non-numeric repeat count '%s'\n", count);
        }
    }
    nuLib::Printf("SDL3 mouse capture diagnostics: begin repeat=%d\n", repeat);
    StateLine("before");
    if (Sys_GameWindow() == nullptr) {
        nuLib::Printf("SDL3 mouse capture diagnostics: skipped; no SDL window is active.\n");
        return;
    }
    for (int i = 1; i <= repeat; i++) {
        nuLib::Printf("SDL3 mouse capture diagnostics: iteration %d/%d\n", i, repeat);
        Sys_CaptureMouse();
        StateLine("after activate");
        Sys_ReleaseMouse();
        StateLine("after deactivate");
    }
}
