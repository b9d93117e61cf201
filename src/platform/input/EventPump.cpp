// The SDL event pump: the poll loop and its window filter, the dispatch of every event
// type, the lifecycle transitions, the window and display events, the release of all input
// and the retained UI's input records.

#include "platform/input/EventPump.h"

#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/KeyInput.h"
#include "engine/NativeRoute.h"
#include "engine/Session.h"
#include "platform/system/Clock.h"
#include "platform/input/Controllers.h"
#include "platform/video/Display.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Input.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/NativeInput.h"
#include "platform/input/Rumble.h"
#include "platform/input/SDLInput.h"
#include "platform/video/SDLVideo.h"
#include "platform/system/Threads.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"
#include "retained-ui/RetainedInput.h"
#include "sound/SoundMemory.h"

sysPumpState_t sysPump;

namespace {

SDL_atomic_t lifecycleFlags;

constexpr const char* CONFIG_FILE_NAME = "KelvanorConfig.cfg";

// May run on any thread, inside SDL: it only records what happened for the pump.
int Sys_LifecycleEventWatch(void*, SDL_Event* event) {
    if (event == nullptr) {
        return 1;
    }
    switch (event->type) {
    case SDL_APP_LOWMEMORY:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_LOW_MEMORY);
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_FOREGROUND);
        break;
    case SDL_APP_TERMINATING:
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_BACKGROUND);
        break;
    default:
        break;
    }
    return 1;
}

void DPrintf(const char* fmt, const char* text) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf(fmt, text);
    }
}

void ClearKeyStates() {
    if (keyInput != nullptr) {
        keyInput->ClearStates();
    }
}

void ChooseSoundWorld() {
    if (session != nullptr) {
        session->SetPlayingSoundWorld();
    }
}

void BufferQuit() {
    if (cmdSystem != nullptr) {
        cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "quit\n");
    }
}

uint64_t GameWindowFlags() {
    return sdlVideo::WindowFlags(Sys_GameWindow());
}

// The UI pointer tracking and the memory that the UI cursor was wanted.
void ResetUIPointer() {
    Sys_ResetUIPointerTracking();
    sysMouse.uiCursorWasWanted = false;
}

// The mouse comes back when the window does, unless the engine still wants it released.
void LiftMouseReleaseHold() {
    if (sysMouse.mouseReleaseHold) {
        sysMouse.mouseReleaseHold = false;
        Sys_UpdateMouseCapture();
    }
}

void CommonTail() {
    ChooseSoundWorld();
    Sys_UpdateTextInput();
}

void GeometryTail() {
    Sys_RefreshWindowGeometry();
    ResetUIPointer();
    Sys_UpdateCursorVisibility();
    Sys_UpdateTextInput();
}

void ReportLowMemory(const char* text) {
    nuLib::Printf("%s", text);
    Sound_TrimAudioMemory("os low-memory");
}

bool IsDisplayEvent(uint32_t type) {
    return type >= SYS_SDL_EVENT_DISPLAY_ORIENTATION && type <= SYS_SDL_EVENT_DISPLAY_USABLE_BOUNDS_CHANGED;
}

bool IsWindowEvent(uint32_t type) {
    return type >= SYS_SDL_EVENT_WINDOW_SHOWN && type <= SYS_SDL_EVENT_WINDOW_HDR_STATE_CHANGED;
}

// Events that count only for the game window.
bool IsWindowBound(uint32_t type) {
    switch (type) {
    case SYS_SDL_EVENT_KEY_DOWN:
    case SYS_SDL_EVENT_KEY_UP:
    case SYS_SDL_EVENT_TEXT_EDITING:
    case SYS_SDL_EVENT_TEXT_INPUT:
    case SYS_SDL_EVENT_TEXT_EDITING_CANDIDATES:
    case SYS_SDL_EVENT_MOUSE_MOTION:
    case SYS_SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SYS_SDL_EVENT_MOUSE_BUTTON_UP:
    case SYS_SDL_EVENT_MOUSE_WHEEL:
    case SYS_SDL_EVENT_FINGER_DOWN:
    case SYS_SDL_EVENT_FINGER_UP:
    case SYS_SDL_EVENT_FINGER_MOTION:
    case SYS_SDL_EVENT_FINGER_CANCELED:
        return true;
    default:
        return IsWindowEvent(type);
    }
}

// Input that reaches the engine only while the application is active. Devices coming and
// going still count.
bool IsActiveOnlyInput(uint32_t type) {
    switch (type) {
    case SYS_SDL_EVENT_KEY_DOWN:
    case SYS_SDL_EVENT_KEY_UP:
    case SYS_SDL_EVENT_TEXT_EDITING:
    case SYS_SDL_EVENT_TEXT_INPUT:
    case SYS_SDL_EVENT_TEXT_EDITING_CANDIDATES:
    case SYS_SDL_EVENT_MOUSE_MOTION:
    case SYS_SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SYS_SDL_EVENT_MOUSE_BUTTON_UP:
    case SYS_SDL_EVENT_MOUSE_WHEEL:
    case SYS_SDL_EVENT_JOYSTICK_AXIS_MOTION:
    case SYS_SDL_EVENT_JOYSTICK_HAT_MOTION:
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN:
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_UP:
    case SYS_SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_UP:
    case SYS_SDL_EVENT_GAMEPAD_REMAPPED:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
    case SYS_SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
    case SYS_SDL_EVENT_GAMEPAD_STEAM_HANDLE_UPDATED:
    case SYS_SDL_EVENT_FINGER_DOWN:
    case SYS_SDL_EVENT_FINGER_UP:
    case SYS_SDL_EVENT_FINGER_MOTION:
    case SYS_SDL_EVENT_FINGER_CANCELED:
        return true;
    default:
        return false;
    }
}

void WatchInputCVars() {
    const bool touchscreenChanged = in_touchscreen.IsModified();
    in_touchscreen.ClearModified();
    Sys_WatchControllerCVars(touchscreenChanged);
    if (touchscreenChanged && !in_touchscreen.GetBool()) {
        Sys_ForgetTouchFinger();
    }
}

void HandleDisplayEvent(const sysSDLEvent_t& event) {
    nuLib::Printf("SDL3: display %s (id %u); refreshing desktop, window, and input state.\n",
                  Sys_DisplayEventName(static_cast<int>(event.type - SYS_SDL_EVENT_DISPLAY_ORIENTATION)),
                  event.displayID);
    Sys_CountDisplayChange();
    Sys_RefreshDesktopSize();
    Sys_RefreshWindowGeometry();
    ResetUIPointer();
    Sys_UpdateCursorVisibility();
    Sys_UpdateTextInput();
}

} // namespace

//
// Lifecycle
//

void Sys_SetLifecycleFlags(int bits) {
    for (;;) {
        const int old = SDL_AtomicGet(&lifecycleFlags);
        if ((old & bits) == bits || SDL_AtomicCAS(&lifecycleFlags, old, old | bits)) {
            return;
        }
    }
}

void Sys_ClearLifecycleFlagBits(int bits) {
    for (;;) {
        const int old = SDL_AtomicGet(&lifecycleFlags);
        if ((old & bits) == 0 || SDL_AtomicCAS(&lifecycleFlags, old, old & ~bits)) {
            return;
        }
    }
}

int Sys_GetLifecycleFlags() {
    return SDL_AtomicGet(&lifecycleFlags);
}

void Sys_ClearLifecycleFlags() {
    SDL_AtomicSet(&lifecycleFlags, 0);
}

bool Sys_InstallLifecycleWatch() {
    // SDL2's SDL_AddEventWatch cannot fail.
    SDL_AddEventWatch(Sys_LifecycleEventWatch, nullptr);
    return true;
}

void Sys_RemoveLifecycleWatch() {
    SDL_DelEventWatch(Sys_LifecycleEventWatch, nullptr);
}

void Sys_DrainLifecycleFlags(int time) {
    const int bits = SDL_AtomicSet(&lifecycleFlags, 0);
    if ((bits & SYS_LIFECYCLE_LOW_MEMORY) != 0) {
        ReportLowMemory("SDL3: low-memory event received from lifecycle event watch.\n");
    }
    if ((bits & SYS_LIFECYCLE_BACKGROUND) != 0) {
        Sys_EnterBackground(time, "event watch");
    }
    if ((bits & SYS_LIFECYCLE_FOREGROUND) != 0) {
        Sys_ReturnToForeground(time, "event watch");
    }
}

void Sys_EnterBackground(int time, const char* reason) {
    if (sysPump.inBackground) {
        return;
    }
    NativeRoute_InvalidateClaim();
    sysPump.inBackground = true;
    NativeRoute_InvalidateClaim();

    sysPump.appActive = false;
    ResetUIPointer();
    sysPump.mouseInWindow = false;
    nuLib::Printf("SDL3: application entering background (%s); releasing input and writing config.\n",
                  reason != nullptr ? reason : "");
    Sys_ReleaseAllInput(time);
    Sys_SuspendControllerSensors();
    Sys_UpdateCursorVisibility();
    ChooseSoundWorld();

    // The system may end a background application without warning: save what the player
    // set up while we still can.
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars != nullptr && cvars->IsInitialized()) {
        cvars->SetModifiedFlags(CVAR_ARCHIVE);
    }
    nuCommon* common = nuLib::hostCommon;
    if (common != nullptr && common->IsInitialized() && nuLib::hostFileSystem != nullptr) {
        common->WriteConfiguration(CONFIG_FILE_NAME);
    }
}

void Sys_ReturnToForeground(int time, const char* reason) {
    if (!sysPump.inBackground) {
        return;
    }
    NativeRoute_InvalidateClaim();
    sysPump.inBackground = false;
    NativeRoute_InvalidateClaim();

    const uint64_t flags = GameWindowFlags();
    sysPump.appActive = Sys_VideoInitialized() && Sys_GameWindow() != nullptr &&
                        (flags & (SYS_WINDOW_HIDDEN | SYS_WINDOW_MINIMIZED | SYS_WINDOW_INPUT_FOCUS)) ==
                            SYS_WINDOW_INPUT_FOCUS;
    Sys_QueRetainedFocus(sysPump.appActive, time);
    sysPump.mouseInWindow = (flags & SYS_WINDOW_MOUSE_FOCUS) != 0;
    ResetUIPointer();
    Sys_ResetInput();
    ClearKeyStates();
    nuLib::Printf("SDL3: application returned to foreground (%s); reacquiring input.\n",
                  reason != nullptr ? reason : "");
    Sys_ReacquireControllers();
    if (sysPump.appActive) {
        sysPump.inputReleased = false;
        LiftMouseReleaseHold();
    }
    Sys_UpdateCursorVisibility();
    ChooseSoundWorld();
}

void Sys_ReleaseAllInput(int time) {
    if (sysPump.inputReleased) {
        return;
    }
    sysPump.inputReleased = true;
    Sys_QueRetainedFocus(false, time);
    Sys_ClearKeyRoutes();
    Sys_ResetInput();
    ClearKeyStates();
    sysMouse.mouseReleaseHold = true;
    Sys_ReleaseMouse();
    Sys_StopRumble();
    Sys_ReleaseControllerButtons(time);
    Sys_EnterCriticalSection(CRITICAL_SECTION_ONE);
    Sys_CenterControllerAxes();
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE);
}

//
// Window events
//

void Sys_HandleWindowEvent(const sysSDLEvent_t& event, int time) {
    switch (event.type) {
    case SYS_SDL_EVENT_WINDOW_SHOWN:
    case SYS_SDL_EVENT_WINDOW_RESTORED:
        NativeRoute_InvalidateClaim();
        sysPump.appActive = Sys_WindowHasFocus();
        Sys_QueRetainedFocus(sysPump.appActive, time);
        sysPump.mouseInWindow = (GameWindowFlags() & SYS_WINDOW_MOUSE_FOCUS) != 0;
        Sys_RefreshWindowGeometry();
        ResetUIPointer();
        if (sysPump.appActive) {
            sysPump.inputReleased = false;
            LiftMouseReleaseHold();
        }
        Sys_UpdateCursorVisibility();
        CommonTail();
        break;
    case SYS_SDL_EVENT_WINDOW_HIDDEN:
    case SYS_SDL_EVENT_WINDOW_MINIMIZED:
        NativeRoute_InvalidateClaim();
        sysPump.appActive = false;
        sysPump.mouseInWindow = false;
        ResetUIPointer();
        Sys_ReleaseAllInput(time);
        Sys_UpdateCursorVisibility();
        CommonTail();
        break;
    case SYS_SDL_EVENT_WINDOW_MOVED:
    case SYS_SDL_EVENT_WINDOW_RESIZED:
    case SYS_SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        Sys_RefreshWindowGeometry();
        ResetUIPointer();
        Sys_UpdateTextInput();
        break;
    case SYS_SDL_EVENT_WINDOW_MOUSE_ENTER:
        sysPump.mouseInWindow = true;
        if (Sys_UICursorWanted() && !sysMouse.mouseCaptured) {
            Sys_SyncUIPointer();
        }
        Sys_UpdateCursorVisibility();
        Sys_UpdateTextInput();
        break;
    case SYS_SDL_EVENT_WINDOW_MOUSE_LEAVE:
        Sys_QueRetainedPointerGone(time);
        sysPump.mouseInWindow = false;
        Sys_ResetUIPointerTracking();
        Sys_UpdateCursorVisibility();
        Sys_UpdateTextInput();
        break;
    case SYS_SDL_EVENT_WINDOW_FOCUS_GAINED:
        NativeRoute_InvalidateClaim();
        sysPump.appActive = true;
        Sys_QueRetainedFocus(true, time);
        sysPump.inputReleased = false;
        sysMouse.captureNotBefore = 0;
        ClearKeyStates();
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->SetCursorActive(false);
        }
        sysPump.mouseInWindow = (GameWindowFlags() & SYS_WINDOW_MOUSE_FOCUS) != 0;
        ResetUIPointer();
        LiftMouseReleaseHold();
        Sys_UpdateCursorVisibility();
        CommonTail();
        break;
    case SYS_SDL_EVENT_WINDOW_FOCUS_LOST: {
        NativeRoute_InvalidateClaim();
        sysPump.appActive = false;
        sysPump.mouseInWindow = false;
        ResetUIPointer();
        Sys_ReleaseAllInput(time);
        Sys_UpdateCursorVisibility();
        SDL_Window* window = Sys_GameWindow();
        if (window != nullptr && SDL_GetHintBoolean(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, SDL_TRUE) &&
            (GameWindowFlags() & SYS_WINDOW_FULLSCREEN) != 0 && !sdlInput::MinimizeWindow(window)) {
            DPrintf("SDL3: failed to minimize fullscreen window on focus loss: %s\n", SDL_GetError());
        }
        CommonTail();
        break;
    }
    case SYS_SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        BufferQuit();
        Sys_UpdateTextInput();
        break;
    case SYS_SDL_EVENT_WINDOW_DISPLAY_CHANGED:
    case SYS_SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        Sys_CountDisplayChange();
        Sys_RefreshDesktopSize();
        GeometryTail();
        break;
    case SYS_SDL_EVENT_WINDOW_SAFE_AREA_CHANGED:
        Sys_UpdateSafeAreaInsets();
        Sys_UpdateTextInput();
        break;
    case SYS_SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
        windowMetrics.fullscreen = true;
        GeometryTail();
        break;
    case SYS_SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
        // A fullscreen state that is still wanted outlives the window system's own leave
        // (a mode change passes through windowed on the way).
        windowMetrics.fullscreen = Sys_IsFullscreenState();
        GeometryTail();
        break;
    default:
        Sys_UpdateTextInput();
        break;
    }
}

//
// The pump
//

int Sys_EventTime(uint64_t timestampNs) {
    if (timestampNs == 0) {
        return Sys_Milliseconds();
    }
    if (timestampNs >= 2147483648000000ull) {
        return 2147483647;
    }
    return static_cast<int>(timestampNs / 1000000u);
}

void Sys_ProcessSDLEvent(const sysSDLEvent_t& event, bool& resized) {
    const int time = Sys_EventTime(event.timestamp);
    if (IsDisplayEvent(event.type)) {
        HandleDisplayEvent(event);
        return;
    }
    if (IsWindowBound(event.type)) {
        SDL_Window* window = Sys_GameWindow();
        const uint32_t gameWindowID = window != nullptr ? SDL_GetWindowID(window) : 0;
        if (gameWindowID == 0 || event.windowID != gameWindowID) {
            return;
        }
    }
    if (IsWindowEvent(event.type)) {
        Sys_HandleWindowEvent(event, time);
        if (event.type == SYS_SDL_EVENT_WINDOW_RESIZED) {
            resized = true;
        }
        return;
    }
    if (!sysPump.appActive && IsActiveOnlyInput(event.type)) {
        return;
    }

    switch (event.type) {
    case SYS_SDL_EVENT_QUIT:
        nuLib::Printf("SDL3: SDL_EVENT_QUIT received\n");
        BufferQuit();
        break;
    case SYS_SDL_EVENT_TERMINATING:
        Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_BACKGROUND);
        Sys_EnterBackground(time, "terminating");
        break;
    case SYS_SDL_EVENT_LOW_MEMORY:
        // Reported once: by whichever of the watch and the queue sees it first.
        if ((Sys_GetLifecycleFlags() & SYS_LIFECYCLE_LOW_MEMORY) != 0) {
            Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_LOW_MEMORY);
            ReportLowMemory("SDL3: low-memory event received from OS.\n");
        } else if (!sysPump.lifecycleWatchInstalled) {
            ReportLowMemory("SDL3: low-memory event received from OS.\n");
        }
        break;
    case SYS_SDL_EVENT_WILL_ENTER_BACKGROUND:
        Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_BACKGROUND);
        Sys_EnterBackground(time, "will enter background");
        break;
    case SYS_SDL_EVENT_DID_ENTER_BACKGROUND:
        Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_BACKGROUND);
        Sys_EnterBackground(time, "did enter background");
        break;
    case SYS_SDL_EVENT_WILL_ENTER_FOREGROUND:
        Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_FOREGROUND);
        Sys_ReturnToForeground(time, "will enter foreground");
        break;
    case SYS_SDL_EVENT_DID_ENTER_FOREGROUND:
        Sys_ClearLifecycleFlagBits(SYS_LIFECYCLE_FOREGROUND);
        Sys_ReturnToForeground(time, "did enter foreground");
        break;
    case SYS_SDL_EVENT_KEY_DOWN:
    case SYS_SDL_EVENT_KEY_UP:
        Sys_HandleKeyEvent(event, time);
        break;
    case SYS_SDL_EVENT_TEXT_INPUT:
        Sys_HandleTextInput(event, time);
        break;
    case SYS_SDL_EVENT_MOUSE_MOTION:
        Sys_HandleMouseMotion(event, time);
        break;
    case SYS_SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SYS_SDL_EVENT_MOUSE_BUTTON_UP:
        Sys_HandleMouseButton(event, time);
        break;
    case SYS_SDL_EVENT_MOUSE_WHEEL:
        Sys_HandleMouseWheel(event, time);
        break;
    case SYS_SDL_EVENT_FINGER_DOWN:
    case SYS_SDL_EVENT_FINGER_UP:
    case SYS_SDL_EVENT_FINGER_MOTION:
    case SYS_SDL_EVENT_FINGER_CANCELED:
        Sys_HandleFinger(event, time);
        break;
    case SYS_SDL_EVENT_JOYSTICK_AXIS_MOTION:
    case SYS_SDL_EVENT_JOYSTICK_HAT_MOTION:
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN:
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_UP:
    case SYS_SDL_EVENT_JOYSTICK_ADDED:
    case SYS_SDL_EVENT_JOYSTICK_REMOVED:
    case SYS_SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_UP:
    case SYS_SDL_EVENT_GAMEPAD_ADDED:
    case SYS_SDL_EVENT_GAMEPAD_REMOVED:
    case SYS_SDL_EVENT_GAMEPAD_REMAPPED:
    case SYS_SDL_EVENT_GAMEPAD_STEAM_HANDLE_UPDATED:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
    case SYS_SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
        Sys_HandleControllerEvent(event, time);
        break;
    default:
        break;
    }
}

bool Sys_PumpSDLEvents() {
    if (Sys_NativeInputFlagsSet()) {
        // The native input driver owns event processing: SDL's queue is left alone.
        return true;
    }
    if (!Sys_VideoInitialized() || Sys_GameWindow() == nullptr) {
        return false;
    }
    Sys_DrainLifecycleFlags(Sys_Milliseconds());
    Sys_UpdateTextInput();
    WatchInputCVars();

    bool resized = false;
    sysSDLEvent_t event;
    while (sdlInput::PollEvent(Sys_GameWindow(), event)) {
        Sys_ProcessSDLEvent(event, resized);
    }

    Sys_DrainLifecycleFlags(Sys_Milliseconds());
    Sys_RefreshWindowGeometry();
    Sys_UpdateAspectLock(resized);
    return true;
}

//
// Retained UI input records
//

void Sys_QueRetainedInput(const sysRetainedInput_t& record, int time) {
    if (!UI_RetainedPreviewActive()) {
        return;
    }
    void* payload = Mem_Alloc(sizeof(record));
    if (payload == nullptr) {
        return;
    }
    std::memcpy(payload, &record, sizeof(record));
    Sys_QueEvent(time, SE_PAYLOAD, static_cast<int>(UI_RetainedInputGeneration()), 0,
                 static_cast<int>(sizeof(record)), payload);
}

void Sys_QueRetainedPointerMove(float x, float y, int time) {
    sysRetainedInput_t record = {};
    record.kind = RETAINED_INPUT_POINTER_MOVE;
    record.x = x;
    record.y = y;
    Sys_QueRetainedInput(record, time);
}

void Sys_QueRetainedFocus(bool focused, int time) {
    sysRetainedInput_t record = {};
    record.kind = RETAINED_INPUT_FOCUS;
    record.state = focused ? 1 : 0;
    Sys_QueRetainedInput(record, time);
}

void Sys_QueRetainedPointerGone(int time) {
    sysRetainedInput_t record = {};
    record.kind = RETAINED_INPUT_POINTER_GONE;
    Sys_QueRetainedInput(record, time);
}

void Sys_QueRetainedReset(int time) {
    sysRetainedInput_t record = {};
    record.kind = RETAINED_INPUT_RESET;
    Sys_QueRetainedInput(record, time);
}
