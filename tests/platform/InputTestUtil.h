#pragma once
// Helpers of the input tests: what reached the system event ring and the keyboard and
// mouse rings, read back byte for byte, the retained UI's records, SDL events in SDL3's
// shape, and the reset of the whole input layer between tests.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corelib/Heap.h"
#include "platform/input/Controllers.h"
#include "platform/input/EventPump.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Input.h"
#include "platform/input/InputRings.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/input/SDLInput.h"
#include "platform/system/Threads.h"

// An event taken from the system ring, with a copy of its payload (the payload is freed).
struct takenEvent_t {
    int type;
    int value;
    int value2;
    std::vector<unsigned char> payload;

    bool operator==(const takenEvent_t& other) const {
        return type == other.type && value == other.value && value2 == other.value2 &&
               payload == other.payload;
    }
};

inline std::ostream& operator<<(std::ostream& out, const takenEvent_t& event) {
    out << "{type " << event.type << ", " << event.value << ", " << event.value2 << ", payload";
    for (unsigned char byte : event.payload) {
        out << ' ' << static_cast<int>(byte);
    }
    return out << '}';
}

inline takenEvent_t Event(int type, int value, int value2 = 0, std::vector<unsigned char> payload = {}) {
    return takenEvent_t{type, value, value2, std::move(payload)};
}

inline takenEvent_t KeyEvent(int key, bool down) {
    return Event(SE_KEY, key, down ? 1 : 0);
}

// A key event with the SDL keyboard's payload.
inline takenEvent_t PayloadKeyEvent(int key, bool down, unsigned char modifiers, unsigned char repeat) {
    return Event(SE_KEY, key, down ? 1 : 0, {'K', '9', 'K', '1', modifiers, repeat, 0, 0});
}

inline std::vector<unsigned char> Bytes(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// A retained UI record as the event that carries it.
inline takenEvent_t RetainedEvent(uint32_t generation, int kind, int code = 0, int key = 0, int state = 0,
                                  int repeat = 0, float x = 0.0f, float y = 0.0f) {
    sysRetainedInput_t record = {kind, code, key, state, repeat, x, y};
    return Event(SE_PAYLOAD, static_cast<int>(generation), 0, Bytes(&record, sizeof(record)));
}

// Every event now on the system ring, in order.
inline std::vector<takenEvent_t> TakeEvents() {
    std::vector<takenEvent_t> events;
    for (;;) {
        sysEvent_t event = Sys_TakeEvent();
        if (event.evType == SE_NONE) {
            return events;
        }
        takenEvent_t taken{event.evType, event.evValue, event.evValue2, {}};
        if (event.evPtr != nullptr) {
            taken.payload = Bytes(event.evPtr, static_cast<size_t>(event.evPtrLength));
            Mem_Free(event.evPtr);
        }
        events.push_back(std::move(taken));
    }
}

// The ring's entries from the oldest, as the ring holds them (nothing is taken).
inline std::vector<sysKeyboardEntry_t> KeyboardRing() {
    std::vector<sysKeyboardEntry_t> entries;
    Sys_EnterCriticalSection(CRITICAL_SECTION_ONE);
    const sysKeyboardRing_t& ring = sysInputRings.keyboard;
    for (uint32_t i = ring.head; i != ring.tail; i = (i + 1) % SYS_INPUT_RING) {
        entries.push_back(ring.slots[i].entry);
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE);
    return entries;
}

inline std::vector<sysMouseEntry_t> MouseRing() {
    std::vector<sysMouseEntry_t> entries;
    Sys_EnterCriticalSection(CRITICAL_SECTION_ONE);
    const sysMouseRing_t& ring = sysInputRings.mouse;
    for (uint32_t i = ring.head; i != ring.tail; i = (i + 1) % SYS_INPUT_RING) {
        entries.push_back(ring.slots[i].entry);
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE);
    return entries;
}

inline sysKeyboardEntry_t KeyEntry(uint32_t key, bool down, int32_t time) {
    sysKeyboardEntry_t entry = {};
    entry.key = key;
    entry.down = down ? 1 : 0;
    entry.time = time;
    return entry;
}

inline bool operator==(const sysKeyboardEntry_t& a, const sysKeyboardEntry_t& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline bool operator==(const sysMouseEntry_t& a, const sysMouseEntry_t& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

inline std::ostream& operator<<(std::ostream& out, const sysKeyboardEntry_t& entry) {
    return out << "{key " << entry.key << ", down " << static_cast<int>(entry.down) << ", pad "
               << static_cast<int>(entry.pad[0]) << static_cast<int>(entry.pad[1])
               << static_cast<int>(entry.pad[2]) << ", time " << entry.time << '}';
}

inline std::ostream& operator<<(std::ostream& out, const sysMouseEntry_t& entry) {
    return out << "{action " << entry.action << ", value " << entry.value << ", time " << entry.time << '}';
}

// An SDL event in SDL3's shape.
inline sysSDLEvent_t SDLKey(uint32_t type, int scancode, uint16_t mod = 0, bool repeat = false) {
    sysSDLEvent_t event;
    event.type = type;
    event.scancode = scancode;
    event.mod = mod;
    event.down = type == SYS_SDL_EVENT_KEY_DOWN;
    event.repeat = repeat;
    return event;
}

inline sysSDLEvent_t SDLMotion(float x, float y, float xrel, float yrel) {
    sysSDLEvent_t event;
    event.type = SYS_SDL_EVENT_MOUSE_MOTION;
    event.x = x;
    event.y = y;
    event.xrel = xrel;
    event.yrel = yrel;
    return event;
}

inline sysSDLEvent_t SDLWheel(float y, bool flipped = false) {
    sysSDLEvent_t event;
    event.type = SYS_SDL_EVENT_MOUSE_WHEEL;
    event.wheelY = y;
    event.wheelFlipped = flipped;
    return event;
}

inline sysSDLEvent_t SDLButton(uint8_t button, bool down) {
    sysSDLEvent_t event;
    event.type = down ? SYS_SDL_EVENT_MOUSE_BUTTON_DOWN : SYS_SDL_EVENT_MOUSE_BUTTON_UP;
    event.button = button;
    event.down = down;
    return event;
}

// The controller's settings back at their defaults, with nothing marked modified.
inline void ResetControllerSettings() {
    nuCVar* const settings[] = {&in_joystick,
                                &in_joystickDeadZone,
                                &in_joystickTriggerThreshold,
                                &in_joystickLookSensitivity,
                                &in_joystickLookCurve,
                                &in_joystickMoveCurve,
                                &in_joystickInvertLook,
                                &in_joystickSouthpaw,
                                &in_joystickUseDedicatedLookAxes,
                                &in_joystickMoveAxisX,
                                &in_joystickMoveAxisY,
                                &in_joystickLookAxisX,
                                &in_joystickLookAxisY,
                                &in_joystickUpAxis,
                                &in_joystickUpAxisNegative,
                                &in_joystickRumble,
                                &in_joystickRumbleScale,
                                &in_joystickLowBatteryRumbleThreshold,
                                &in_joystickLowBatteryRumbleScale,
                                &in_gyro,
                                &in_gyroSensitivity,
                                &in_gyroDeadZone,
                                &in_gyroYawAxis,
                                &in_gyroPitchAxis,
                                &in_gyroInvertYaw,
                                &in_gyroInvertPitch,
                                &in_touchpadMode,
                                &in_touchpadSensitivity,
                                &in_promptStyle,
                                &in_gamepadFamily};
    for (nuCVar* setting : settings) {
        setting->SetString(setting->GetResetString());
        setting->ClearModified();
    }
}

// Forgets every piece of input state, buffered or held, and SDL's stand-in layout.
inline void ResetInputLayer() {
    Sys_DiscardEvents();
    Sys_ClearInputRings();
    const bool watchInstalled = sysPump.lifecycleWatchInstalled;
    sysPump = sysPumpState_t{};
    sysPump.lifecycleWatchInstalled = watchInstalled;
    sysMouse = sysMouseState_t{};
    sysKeyboard = sysKeyboardState_t{};
    sysInput.textInputStarted = false;
    sdlInput::SetKeymap(nullptr);
}
