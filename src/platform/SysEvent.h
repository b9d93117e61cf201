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
