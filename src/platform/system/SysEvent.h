#pragma once
// The system event record: what the system reports (window and input events, console text,
// typed payloads) on its way to the engine's event loop. Shared by the event ring and the
// system interface that the modules receive.

#include <cstdint>

enum sysEventType_t {
    SE_NONE = 0,
    SE_KEY = 1,           // value key code, value2 1 down / 0 up
    SE_CHAR = 2,          // value the character
    SE_MOUSE = 3,         // value and value2 the motion
    SE_JOYSTICK_AXIS = 4, // value the axis, value2 the position -128 to 127
    SE_CONSOLE = 5,       // payload a typed line with its terminator
    SE_PAYLOAD = 6,       // a typed payload: native text or retained-UI input
};

struct sysEvent_t {
    int32_t evType;
    int32_t evValue;
    int32_t evValue2;
    int32_t evPtrLength; // bytes
    void* evPtr;         // payload from the engine heap, or null; the taker frees it
};

// The payload of a key event from the SDL keyboard. The engine's event loop accepts it only
// as exactly this: the tag, modifier bits of at most 7, a repeat byte of at most 1, zeros.
struct sysKeyPayload_t {
    char tag[4];       // "K9K1"
    uint8_t modifiers; // SYS_KEY_PAYLOAD_*
    uint8_t repeat;    // 1 for an auto-repeated press, never on a release
    uint8_t zero[2];
};
static_assert(sizeof(sysKeyPayload_t) == 8, "the key payload is 8 bytes");

constexpr uint8_t SYS_KEY_PAYLOAD_CTRL = 1;
constexpr uint8_t SYS_KEY_PAYLOAD_SHIFT = 2;
constexpr uint8_t SYS_KEY_PAYLOAD_ALT = 4;

// The retained UI's input record: the payload of an SE_PAYLOAD event whose value is the
// retained UI host's input generation and whose value2 is 0.
enum sysRetainedInputKind_t : int32_t {
    RETAINED_INPUT_KEY = 0,
    RETAINED_INPUT_POINTER_MOVE = 1,
    RETAINED_INPUT_FOCUS = 3,
    RETAINED_INPUT_POINTER_GONE = 4,
    RETAINED_INPUT_RESET = 5,
};

// Source codes of key records: where the key came from.
constexpr int32_t SYS_RETAINED_CODE_SCANCODE = 1024;   // + SDL scancode
constexpr int32_t SYS_RETAINED_CODE_CONTROLLER = 2048; // + engine key
constexpr int32_t SYS_RETAINED_CODE_MOUSE = 4096;      // + engine key

struct sysRetainedInput_t {
    int32_t kind;   // sysRetainedInputKind_t
    int32_t code;   // key records: the source code; else 0
    int32_t key;    // key records: the engine key; else 0
    int32_t state;  // key records: 1 pressed; focus records: 1 focused; else 0
    int32_t repeat; // key records: 1 for an auto-repeated press; else 0
    float x;        // pointer moves: window coordinates; else 0
    float y;
};
static_assert(sizeof(sysRetainedInput_t) == 28, "the retained input record is 28 bytes");
