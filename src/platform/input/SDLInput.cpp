// SDL3's input model over SDL2; see SDLInput.h.

#include "platform/input/SDLInput.h"

#include <cmath>
#include <cstring>

#include "platform/video/SDLVideo.h"

namespace sdlInput {

namespace {

keymap_t keymapOverride = nullptr;

// The fullscreen flag of the window last polled, for the synthesized transitions.
struct fullscreenWatch_t {
    SDL_Window* window = nullptr;
    uint32_t windowID = 0;
    bool fullscreen = false;
};
fullscreenWatch_t fullscreenWatch;

uint64_t Nanoseconds(Uint32 milliseconds) {
    return static_cast<uint64_t>(milliseconds) * 1000000u;
}

void CopyText(char* out, const char* in, size_t inSize) {
    size_t length = 0;
    while (length < inSize && in[length] != '\0') {
        length++;
    }
    if (length > SYS_SDL_TEXT_SIZE - 1) {
        length = SYS_SDL_TEXT_SIZE - 1;
    }
    std::memcpy(out, in, length);
    out[length] = '\0';
}

uint32_t WindowEventType(Uint8 event) {
    switch (event) {
    case SDL_WINDOWEVENT_SHOWN:
        return SYS_SDL_EVENT_WINDOW_SHOWN;
    case SDL_WINDOWEVENT_HIDDEN:
        return SYS_SDL_EVENT_WINDOW_HIDDEN;
    case SDL_WINDOWEVENT_EXPOSED:
        return SYS_SDL_EVENT_WINDOW_EXPOSED;
    case SDL_WINDOWEVENT_MOVED:
        return SYS_SDL_EVENT_WINDOW_MOVED;
    case SDL_WINDOWEVENT_RESIZED:
        return SYS_SDL_EVENT_WINDOW_RESIZED;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        return SYS_SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    case SDL_WINDOWEVENT_MINIMIZED:
        return SYS_SDL_EVENT_WINDOW_MINIMIZED;
    case SDL_WINDOWEVENT_MAXIMIZED:
        return SYS_SDL_EVENT_WINDOW_MAXIMIZED;
    case SDL_WINDOWEVENT_RESTORED:
        return SYS_SDL_EVENT_WINDOW_RESTORED;
    case SDL_WINDOWEVENT_ENTER:
        return SYS_SDL_EVENT_WINDOW_MOUSE_ENTER;
    case SDL_WINDOWEVENT_LEAVE:
        return SYS_SDL_EVENT_WINDOW_MOUSE_LEAVE;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        return SYS_SDL_EVENT_WINDOW_FOCUS_GAINED;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        return SYS_SDL_EVENT_WINDOW_FOCUS_LOST;
    case SDL_WINDOWEVENT_CLOSE:
        return SYS_SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    case SDL_WINDOWEVENT_HIT_TEST:
        return SYS_SDL_EVENT_WINDOW_HIT_TEST;
    case SDL_WINDOWEVENT_ICCPROF_CHANGED:
        return SYS_SDL_EVENT_WINDOW_ICCPROF_CHANGED;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        return SYS_SDL_EVENT_WINDOW_DISPLAY_CHANGED;
    default:
        // SDL2's focus offer has no SDL3 counterpart.
        return SYS_SDL_EVENT_NONE;
    }
}

uint32_t DisplayEventType(Uint8 event) {
    switch (event) {
    case SDL_DISPLAYEVENT_ORIENTATION:
        return SYS_SDL_EVENT_DISPLAY_ORIENTATION;
    case SDL_DISPLAYEVENT_CONNECTED:
        return SYS_SDL_EVENT_DISPLAY_ADDED;
    case SDL_DISPLAYEVENT_DISCONNECTED:
        return SYS_SDL_EVENT_DISPLAY_REMOVED;
    case SDL_DISPLAYEVENT_DISCONNECTED + 1: // "moved", from SDL 2.28 on
        return SYS_SDL_EVENT_DISPLAY_MOVED;
    default:
        return SYS_SDL_EVENT_NONE;
    }
}

// SDL2 names a new device by its index; SDL3 by its instance identifier, as every other
// device event does.
uint32_t InstanceOfDeviceIndex(Sint32 index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    return instance >= 0 ? static_cast<uint32_t>(instance) : 0u;
}

} // namespace

bool TranslateEvent(const SDL_Event& in, sysSDLEvent_t& out) {
    out = sysSDLEvent_t{};
    out.timestamp = Nanoseconds(in.common.timestamp);
    switch (in.type) {
    case SDL_QUIT:
        out.type = SYS_SDL_EVENT_QUIT;
        return true;
    case SDL_APP_TERMINATING:
        out.type = SYS_SDL_EVENT_TERMINATING;
        return true;
    case SDL_APP_LOWMEMORY:
        out.type = SYS_SDL_EVENT_LOW_MEMORY;
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        out.type = SYS_SDL_EVENT_WILL_ENTER_BACKGROUND;
        return true;
    case SDL_APP_DIDENTERBACKGROUND:
        out.type = SYS_SDL_EVENT_DID_ENTER_BACKGROUND;
        return true;
    case SDL_APP_WILLENTERFOREGROUND:
        out.type = SYS_SDL_EVENT_WILL_ENTER_FOREGROUND;
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        out.type = SYS_SDL_EVENT_DID_ENTER_FOREGROUND;
        return true;
    case SDL_DISPLAYEVENT:
        out.type = DisplayEventType(in.display.event);
        out.displayID = sdlVideo::IdFromIndex(static_cast<int>(in.display.display));
        out.data1 = in.display.data1;
        return out.type != SYS_SDL_EVENT_NONE;
    case SDL_WINDOWEVENT:
        out.type = WindowEventType(in.window.event);
        out.windowID = in.window.windowID;
        out.data1 = in.window.data1;
        out.data2 = in.window.data2;
        if (in.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            out.displayID = sdlVideo::IdFromIndex(in.window.data1);
        }
        return out.type != SYS_SDL_EVENT_NONE;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.type = in.type == SDL_KEYDOWN ? SYS_SDL_EVENT_KEY_DOWN : SYS_SDL_EVENT_KEY_UP;
        out.windowID = in.key.windowID;
        out.scancode = in.key.keysym.scancode;
        out.key = in.key.keysym.sym;
        out.mod = in.key.keysym.mod;
        out.down = in.key.state == SDL_PRESSED;
        out.repeat = in.key.repeat != 0;
        return true;
    case SDL_TEXTEDITING:
        out.type = SYS_SDL_EVENT_TEXT_EDITING;
        out.windowID = in.edit.windowID;
        CopyText(out.text, in.edit.text, sizeof(in.edit.text));
        return true;
    case SDL_TEXTEDITING_EXT:
        out.type = SYS_SDL_EVENT_TEXT_EDITING;
        out.windowID = in.editExt.windowID;
        if (in.editExt.text != nullptr) {
            CopyText(out.text, in.editExt.text, std::strlen(in.editExt.text));
        }
        return true;
    case SDL_TEXTINPUT:
        out.type = SYS_SDL_EVENT_TEXT_INPUT;
        out.windowID = in.text.windowID;
        CopyText(out.text, in.text.text, sizeof(in.text.text));
        return true;
    case SDL_KEYMAPCHANGED:
        out.type = SYS_SDL_EVENT_KEYMAP_CHANGED;
        return true;
    case SDL_MOUSEMOTION:
        out.type = SYS_SDL_EVENT_MOUSE_MOTION;
        out.windowID = in.motion.windowID;
        out.x = static_cast<float>(in.motion.x);
        out.y = static_cast<float>(in.motion.y);
        out.xrel = static_cast<float>(in.motion.xrel);
        out.yrel = static_cast<float>(in.motion.yrel);
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.type =
            in.type == SDL_MOUSEBUTTONDOWN ? SYS_SDL_EVENT_MOUSE_BUTTON_DOWN : SYS_SDL_EVENT_MOUSE_BUTTON_UP;
        out.windowID = in.button.windowID;
        out.button = in.button.button;
        out.down = in.button.state == SDL_PRESSED;
        out.x = static_cast<float>(in.button.x);
        out.y = static_cast<float>(in.button.y);
        return true;
    case SDL_MOUSEWHEEL:
        out.type = SYS_SDL_EVENT_MOUSE_WHEEL;
        out.windowID = in.wheel.windowID;
        out.wheelX = in.wheel.preciseX;
        out.wheelY = in.wheel.preciseY;
        out.wheelFlipped = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
        out.x = static_cast<float>(in.wheel.mouseX);
        out.y = static_cast<float>(in.wheel.mouseY);
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        out.type = in.type == SDL_FINGERDOWN ? SYS_SDL_EVENT_FINGER_DOWN
                   : in.type == SDL_FINGERUP ? SYS_SDL_EVENT_FINGER_UP
                                             : SYS_SDL_EVENT_FINGER_MOTION;
        out.windowID = in.tfinger.windowID;
        out.touchID = static_cast<uint64_t>(in.tfinger.touchId);
        out.fingerID = static_cast<uint64_t>(in.tfinger.fingerId);
        out.x = in.tfinger.x;
        out.y = in.tfinger.y;
        out.xrel = in.tfinger.dx;
        out.yrel = in.tfinger.dy;
        out.pressure = in.tfinger.pressure;
        return true;
    case SDL_JOYAXISMOTION:
        out.type = SYS_SDL_EVENT_JOYSTICK_AXIS_MOTION;
        out.which = static_cast<uint32_t>(in.jaxis.which);
        out.axis = in.jaxis.axis;
        out.value = in.jaxis.value;
        return true;
    case SDL_JOYHATMOTION:
        out.type = SYS_SDL_EVENT_JOYSTICK_HAT_MOTION;
        out.which = static_cast<uint32_t>(in.jhat.which);
        out.hat = in.jhat.hat;
        out.hatValue = in.jhat.value;
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        out.type = in.type == SDL_JOYBUTTONDOWN ? SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN
                                                : SYS_SDL_EVENT_JOYSTICK_BUTTON_UP;
        out.which = static_cast<uint32_t>(in.jbutton.which);
        out.deviceButton = in.jbutton.button;
        out.down = in.jbutton.state == SDL_PRESSED;
        return true;
    case SDL_JOYDEVICEADDED:
        out.type = SYS_SDL_EVENT_JOYSTICK_ADDED;
        out.which = InstanceOfDeviceIndex(in.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        out.type = SYS_SDL_EVENT_JOYSTICK_REMOVED;
        out.which = static_cast<uint32_t>(in.jdevice.which);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        out.type = SYS_SDL_EVENT_GAMEPAD_AXIS_MOTION;
        out.which = static_cast<uint32_t>(in.caxis.which);
        out.axis = in.caxis.axis;
        out.value = in.caxis.value;
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        out.type = in.type == SDL_CONTROLLERBUTTONDOWN ? SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN
                                                       : SYS_SDL_EVENT_GAMEPAD_BUTTON_UP;
        out.which = static_cast<uint32_t>(in.cbutton.which);
        out.deviceButton = in.cbutton.button;
        out.down = in.cbutton.state == SDL_PRESSED;
        return true;
    case SDL_CONTROLLERDEVICEADDED:
        out.type = SYS_SDL_EVENT_GAMEPAD_ADDED;
        out.which = InstanceOfDeviceIndex(in.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
        out.type = in.type == SDL_CONTROLLERDEVICEREMOVED ? SYS_SDL_EVENT_GAMEPAD_REMOVED
                                                          : SYS_SDL_EVENT_GAMEPAD_REMAPPED;
        out.which = static_cast<uint32_t>(in.cdevice.which);
        return true;
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
        out.type = in.type == SDL_CONTROLLERTOUCHPADDOWN     ? SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN
                   : in.type == SDL_CONTROLLERTOUCHPADMOTION ? SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION
                                                             : SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP;
        out.which = static_cast<uint32_t>(in.ctouchpad.which);
        out.touchpad = in.ctouchpad.touchpad;
        out.finger = in.ctouchpad.finger;
        out.x = in.ctouchpad.x;
        out.y = in.ctouchpad.y;
        out.pressure = in.ctouchpad.pressure;
        return true;
    case SDL_CONTROLLERSENSORUPDATE:
        out.type = SYS_SDL_EVENT_GAMEPAD_SENSOR_UPDATE;
        out.which = static_cast<uint32_t>(in.csensor.which);
        out.sensor = in.csensor.sensor;
        out.sensorData[0] = in.csensor.data[0];
        out.sensorData[1] = in.csensor.data[1];
        out.sensorData[2] = in.csensor.data[2];
        out.sensorTimestamp = in.csensor.timestamp_us * 1000u;
        return true;
    default:
        return false;
    }
}

bool PollEvent(SDL_Window* window, sysSDLEvent_t& event) {
    SDL_Event in;
    while (SDL_PollEvent(&in) == 1) {
        if (TranslateEvent(in, event)) {
            return true;
        }
    }
    if (window == nullptr) {
        fullscreenWatch = fullscreenWatch_t{};
        return false;
    }
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    const uint32_t windowID = SDL_GetWindowID(window);
    if (fullscreenWatch.window != window || fullscreenWatch.windowID != windowID) {
        // A new window starts from what it is.
        fullscreenWatch.window = window;
        fullscreenWatch.windowID = windowID;
        fullscreenWatch.fullscreen = fullscreen;
        return false;
    }
    if (fullscreenWatch.fullscreen == fullscreen) {
        return false;
    }
    fullscreenWatch.fullscreen = fullscreen;
    event = sysSDLEvent_t{};
    event.type = fullscreen ? SYS_SDL_EVENT_WINDOW_ENTER_FULLSCREEN : SYS_SDL_EVENT_WINDOW_LEAVE_FULLSCREEN;
    event.timestamp = Nanoseconds(SDL_GetTicks());
    event.windowID = windowID;
    return true;
}

SDL_Keycode KeyFromScancode(SDL_Scancode scancode, uint16_t mods) {
    if (keymapOverride != nullptr) {
        return keymapOverride(scancode, mods);
    }
    const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    if ((mods & KMOD_SHIFT) == 0) {
        return key;
    }
    if (key >= 'a' && key <= 'z') {
        return key - 'a' + 'A';
    }
    return SDLK_UNKNOWN;
}

void SetKeymap(keymap_t keymap) {
    keymapOverride = keymap;
}

bool StartTextInput(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_StartTextInput();
    return true;
}

void StopTextInput(SDL_Window* window) {
    if (window != nullptr) {
        SDL_StopTextInput();
    }
}

void ClearComposition(SDL_Window* window) {
    if (window != nullptr) {
        SDL_ClearComposition();
    }
}

bool TextInputActive(SDL_Window* window) {
    return window != nullptr && SDL_IsTextInputActive() == SDL_TRUE;
}

bool SetTextInputArea(SDL_Window* window, const SDL_Rect& rect, int cursor) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_Rect area = rect;
    if (cursor > 0) {
        area.x += cursor;
        area.w = area.w - cursor > 1 ? area.w - cursor : 1;
    }
    SDL_SetTextInputRect(&area);
    return true;
}

bool SetWindowRelativeMouseMode(SDL_Window* window, bool enabled) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    return SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

bool GetWindowRelativeMouseMode(SDL_Window* window) {
    return window != nullptr && SDL_GetRelativeMouseMode() == SDL_TRUE;
}

bool SetWindowMouseGrab(SDL_Window* window, bool grabbed) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_SetWindowMouseGrab(window, grabbed ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool GetWindowMouseGrab(SDL_Window* window) {
    // The grab asked for, which SDL applies whenever the window has the focus: a grab
    // asked for while unfocused must still count, so that releasing takes it back.
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_GRABBED) != 0;
}

void ShowCursor() {
    SDL_ShowCursor(SDL_ENABLE);
}

void HideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

bool CursorVisible() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

void WarpMouseInWindow(SDL_Window* window, float x, float y) {
    if (window != nullptr && std::isfinite(x) && std::isfinite(y)) {
        SDL_WarpMouseInWindow(window, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    }
}

void GetMouseState(float& x, float& y) {
    int ix = 0;
    int iy = 0;
    SDL_GetMouseState(&ix, &iy);
    x = static_cast<float>(ix);
    y = static_cast<float>(iy);
}

void DiscardRelativeMouseState() {
    SDL_GetRelativeMouseState(nullptr, nullptr);
}

bool GetWindowSize(SDL_Window* window, int& w, int& h) {
    w = 0;
    h = 0;
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_GetWindowSize(window, &w, &h);
    return true;
}

bool GetWindowSizeInPixels(SDL_Window* window, int& w, int& h) {
    w = 0;
    h = 0;
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_GetWindowSizeInPixels(window, &w, &h);
    return true;
}

bool MinimizeWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_MinimizeWindow(window);
    return true;
}

uint16_t ModState() {
    return static_cast<uint16_t>(SDL_GetModState());
}

} // namespace sdlInput
