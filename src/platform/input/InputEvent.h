#pragma once
// An SDL event as the input layer reads it: SDL3's event model (window and display events
// as event types of their own, nanosecond time stamps, float pointer coordinates, device
// events naming instance identifiers), filled from SDL2's events by the SDL input layer.
// It holds no SDL type, so the handlers can be declared, and fed, without SDL.

#include <cstdint>

// SDL3's event types, in SDL3's order within each group.
enum sysSDLEventType_t : uint32_t {
    SYS_SDL_EVENT_NONE = 0,

    SYS_SDL_EVENT_QUIT = 0x100,
    SYS_SDL_EVENT_TERMINATING,
    SYS_SDL_EVENT_LOW_MEMORY,
    SYS_SDL_EVENT_WILL_ENTER_BACKGROUND,
    SYS_SDL_EVENT_DID_ENTER_BACKGROUND,
    SYS_SDL_EVENT_WILL_ENTER_FOREGROUND,
    SYS_SDL_EVENT_DID_ENTER_FOREGROUND,

    SYS_SDL_EVENT_DISPLAY_ORIENTATION = 0x151,
    SYS_SDL_EVENT_DISPLAY_ADDED,
    SYS_SDL_EVENT_DISPLAY_REMOVED,
    SYS_SDL_EVENT_DISPLAY_MOVED,
    SYS_SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED,
    SYS_SDL_EVENT_DISPLAY_CURRENT_MODE_CHANGED,
    SYS_SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED,
    SYS_SDL_EVENT_DISPLAY_USABLE_BOUNDS_CHANGED,

    SYS_SDL_EVENT_WINDOW_SHOWN = 0x202,
    SYS_SDL_EVENT_WINDOW_HIDDEN,
    SYS_SDL_EVENT_WINDOW_EXPOSED,
    SYS_SDL_EVENT_WINDOW_MOVED,
    SYS_SDL_EVENT_WINDOW_RESIZED,
    SYS_SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED,
    SYS_SDL_EVENT_WINDOW_METAL_VIEW_RESIZED,
    SYS_SDL_EVENT_WINDOW_MINIMIZED,
    SYS_SDL_EVENT_WINDOW_MAXIMIZED,
    SYS_SDL_EVENT_WINDOW_RESTORED,
    SYS_SDL_EVENT_WINDOW_MOUSE_ENTER,
    SYS_SDL_EVENT_WINDOW_MOUSE_LEAVE,
    SYS_SDL_EVENT_WINDOW_FOCUS_GAINED,
    SYS_SDL_EVENT_WINDOW_FOCUS_LOST,
    SYS_SDL_EVENT_WINDOW_CLOSE_REQUESTED,
    SYS_SDL_EVENT_WINDOW_HIT_TEST,
    SYS_SDL_EVENT_WINDOW_ICCPROF_CHANGED,
    SYS_SDL_EVENT_WINDOW_DISPLAY_CHANGED,
    SYS_SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED,
    SYS_SDL_EVENT_WINDOW_SAFE_AREA_CHANGED,
    SYS_SDL_EVENT_WINDOW_OCCLUDED,
    SYS_SDL_EVENT_WINDOW_ENTER_FULLSCREEN,
    SYS_SDL_EVENT_WINDOW_LEAVE_FULLSCREEN,
    SYS_SDL_EVENT_WINDOW_DESTROYED,
    SYS_SDL_EVENT_WINDOW_HDR_STATE_CHANGED,

    SYS_SDL_EVENT_KEY_DOWN = 0x300,
    SYS_SDL_EVENT_KEY_UP,
    SYS_SDL_EVENT_TEXT_EDITING,
    SYS_SDL_EVENT_TEXT_INPUT,
    SYS_SDL_EVENT_KEYMAP_CHANGED,
    SYS_SDL_EVENT_KEYBOARD_ADDED,
    SYS_SDL_EVENT_KEYBOARD_REMOVED,
    SYS_SDL_EVENT_TEXT_EDITING_CANDIDATES,

    SYS_SDL_EVENT_MOUSE_MOTION = 0x400,
    SYS_SDL_EVENT_MOUSE_BUTTON_DOWN,
    SYS_SDL_EVENT_MOUSE_BUTTON_UP,
    SYS_SDL_EVENT_MOUSE_WHEEL,

    SYS_SDL_EVENT_JOYSTICK_AXIS_MOTION = 0x600,
    SYS_SDL_EVENT_JOYSTICK_BALL_MOTION,
    SYS_SDL_EVENT_JOYSTICK_HAT_MOTION,
    SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN,
    SYS_SDL_EVENT_JOYSTICK_BUTTON_UP,
    SYS_SDL_EVENT_JOYSTICK_ADDED,
    SYS_SDL_EVENT_JOYSTICK_REMOVED,
    SYS_SDL_EVENT_JOYSTICK_BATTERY_UPDATED,

    SYS_SDL_EVENT_GAMEPAD_AXIS_MOTION = 0x650,
    SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN,
    SYS_SDL_EVENT_GAMEPAD_BUTTON_UP,
    SYS_SDL_EVENT_GAMEPAD_ADDED,
    SYS_SDL_EVENT_GAMEPAD_REMOVED,
    SYS_SDL_EVENT_GAMEPAD_REMAPPED,
    SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN,
    SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION,
    SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP,
    SYS_SDL_EVENT_GAMEPAD_SENSOR_UPDATE,
    SYS_SDL_EVENT_GAMEPAD_UPDATE_COMPLETE,
    SYS_SDL_EVENT_GAMEPAD_STEAM_HANDLE_UPDATED,

    SYS_SDL_EVENT_FINGER_DOWN = 0x700,
    SYS_SDL_EVENT_FINGER_UP,
    SYS_SDL_EVENT_FINGER_MOTION,
    SYS_SDL_EVENT_FINGER_CANCELED,
};

// Key modifier bits (the same in SDL2 and SDL3).
constexpr uint16_t SYS_KMOD_LSHIFT = 0x0001;
constexpr uint16_t SYS_KMOD_RSHIFT = 0x0002;
constexpr uint16_t SYS_KMOD_LCTRL = 0x0040;
constexpr uint16_t SYS_KMOD_RCTRL = 0x0080;
constexpr uint16_t SYS_KMOD_LALT = 0x0100;
constexpr uint16_t SYS_KMOD_RALT = 0x0200;
constexpr uint16_t SYS_KMOD_SHIFT = SYS_KMOD_LSHIFT | SYS_KMOD_RSHIFT;
constexpr uint16_t SYS_KMOD_CTRL = SYS_KMOD_LCTRL | SYS_KMOD_RCTRL;
constexpr uint16_t SYS_KMOD_ALT = SYS_KMOD_LALT | SYS_KMOD_RALT;

// Mouse buttons (the same in SDL2 and SDL3).
constexpr uint8_t SYS_BUTTON_LEFT = 1;
constexpr uint8_t SYS_BUTTON_MIDDLE = 2;
constexpr uint8_t SYS_BUTTON_RIGHT = 3;
constexpr uint8_t SYS_BUTTON_X1 = 4;
constexpr uint8_t SYS_BUTTON_X2 = 5;

constexpr int SYS_SDL_TEXT_SIZE = 64;

struct sysSDLEvent_t {
    uint32_t type = SYS_SDL_EVENT_NONE;
    uint64_t timestamp = 0; // nanoseconds
    uint32_t windowID = 0;  // window, key, text, mouse and finger events

    // Window and display events.
    uint32_t displayID = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;

    // Key events.
    int32_t scancode = 0;
    int32_t key = 0; // the keycode of the current layout
    uint16_t mod = 0;
    bool down = false; // also mouse, joystick and gamepad buttons
    bool repeat = false;

    // Text input: NUL-terminated UTF-8.
    char text[SYS_SDL_TEXT_SIZE] = {};

    // Mouse events, in window coordinates.
    float x = 0.0f; // also finger and touchpad positions
    float y = 0.0f;
    float xrel = 0.0f;
    float yrel = 0.0f;
    uint8_t button = 0;
    float wheelX = 0.0f;
    float wheelY = 0.0f;
    bool wheelFlipped = false;

    // Finger events: x and y above are normalized to 0..1.
    uint64_t touchID = 0;
    uint64_t fingerID = 0;
    float pressure = 0.0f; // also touchpads

    // Joystick and gamepad events.
    uint32_t which = 0; // instance identifier
    uint8_t axis = 0;
    int16_t value = 0; // axis position
    uint8_t hat = 0;
    uint8_t hatValue = 0;
    uint8_t deviceButton = 0;
    int32_t touchpad = 0;
    int32_t finger = 0;
    int32_t sensor = 0;
    float sensorData[3] = {};
    uint64_t sensorTimestamp = 0; // nanoseconds; 0 when the device gives none
};
