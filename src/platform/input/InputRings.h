#pragma once
// The raw input rings that the user-command generator reads beside the system event ring:
// a keyboard ring of key transitions and a mouse ring of button, motion and wheel actions,
// 512 slots each. The SDL keyboard and mouse handlers append to them on the main thread;
// the user-command generator, on the "Async" thread, moves their contents into a staging
// array, reads the staged entries one by one and releases the staging. Everything here is
// guarded by engine critical section 1.
//
// Every slot keeps a side record (a call ticket) and a serial besides its entry. Entries
// appended here are untagged (side record and serial zero); the native input driver's
// ticketed batches add tagged entries and borrow the staging for a batch, and the staging
// path refuses to mix with them: any such attempt advances the ticket generation, which
// makes every outstanding ticket and batch stale.

#include <cstdint>

#include "platform/system/MainThread.h"

constexpr int SYS_INPUT_RING = 512;

// Key numbers of the engine that the keyboard ring accepts.
constexpr int SYS_KEY_FIRST = 1;
constexpr int SYS_KEY_LAST = 253;

// Mouse ring actions: 0-7 the buttons MOUSE1 to MOUSE8 (value 1 down, 0 up), then motion
// and wheel steps, whose value is never 0.
enum sysMouseAction_t : uint32_t {
    MOUSE_ACTION_BUTTON1 = 0,
    MOUSE_ACTION_BUTTON8 = 7,
    MOUSE_ACTION_DELTA_X = 8,
    MOUSE_ACTION_DELTA_Y = 9,
    MOUSE_ACTION_WHEEL = 10,
};

struct sysKeyboardEntry_t {
    uint32_t key;   // 1 to 253
    uint8_t down;   // 0 or 1
    uint8_t pad[3]; // zero
    int32_t time;   // Sys_Milliseconds
};
static_assert(sizeof(sysKeyboardEntry_t) == 12, "the keyboard entry is 12 bytes");

struct sysMouseEntry_t {
    uint32_t action; // sysMouseAction_t
    int32_t value;
    int32_t time;
};
static_assert(sizeof(sysMouseEntry_t) == 12, "the mouse entry is 12 bytes");

// A keyboard entry's ticket and a partner word; the mouse side record is the ticket alone.
struct sysKeySideRecord_t {
    sysCallTicket_t ticket;
    uint64_t partner;
};
static_assert(sizeof(sysKeySideRecord_t) == 112, "the key side record is 112 bytes");

// The record of a ticketed batch that owns a ring's staging.
struct sysInputBatch_t {
    uint64_t token;      // main-thread token at collection
    uint64_t generation; // ticket generation at collection
    uint64_t serial;     // non-zero
    int32_t kind;        // 0 keyboard, 1 mouse
    int32_t count;       // entries moved into the staging
    int32_t cursor;      // the next staging entry to hand out
    uint8_t active;
    uint8_t zero[3];
};
static_assert(sizeof(sysInputBatch_t) == 40, "the batch record is 40 bytes");

template <typename entry_t, typename side_t>
struct sysInputRing_t {
    struct slot_t {
        entry_t entry;
        side_t side;
        uint64_t serial;
    };

    bool Empty() const { return head == tail; }
    bool Full() const { return (tail + 1) % SYS_INPUT_RING == head; }
    int Count() const { return static_cast<int>((tail + SYS_INPUT_RING - head) % SYS_INPUT_RING); }

    slot_t slots[SYS_INPUT_RING];
    uint32_t head; // next slot to read
    uint32_t tail; // next slot to write
    entry_t staged[SYS_INPUT_RING];
    side_t stagedSide[SYS_INPUT_RING];
    int32_t stagedCount;
    sysInputBatch_t batch;
};

typedef sysInputRing_t<sysKeyboardEntry_t, sysKeySideRecord_t> sysKeyboardRing_t;
typedef sysInputRing_t<sysMouseEntry_t, sysCallTicket_t> sysMouseRing_t;

// One staged gamepad axis: its index in the axis block and its value.
struct sysJoystickAxisEntry_t {
    int32_t axis;
    int32_t value;
};

constexpr int SYS_STAGED_JOYSTICK_AXES = 6;

struct sysInputRings_t {
    sysKeyboardRing_t keyboard;
    sysMouseRing_t mouse;
    sysJoystickAxisEntry_t joystickStaged[SYS_STAGED_JOYSTICK_AXES];
    int32_t joystickStagedCount;
};

// The process's rings. Inside critical section 1 only.
extern sysInputRings_t sysInputRings;

// Untagged appends; keys outside 1 to 253, actions above 10 and motion or wheel actions
// with a value of 0 are ignored. A full ring drops its oldest entry and advances the
// ticket generation.
void Sys_PushKeyboardEntry(int key, bool down, int time);
void Sys_PushMouseEntry(int action, int value, int time);

// The user-command generator's reading, once per command: stage, read each staged entry,
// release. Staging stops at the first tagged entry and leaves it in the ring.
int Sys_StageKeyboardEvents();
// The staged key (also in `key`) with its down flag; 0 with both outputs 0 for an index
// outside the staging or an entry that is not a plain key. Alt, Ctrl, PrintScreen and
// right Alt, which the keyboard handler keeps off the system event ring, are queued there
// as key events when read.
int Sys_GetStagedKeyEvent(int index, int& key, int& down);
void Sys_ReleaseKeyboardStage();
int Sys_StageMouseEvents();
bool Sys_GetStagedMouseEvent(int index, int& action, int& value);
void Sys_ReleaseMouseStage();

// The gamepad's six axis values as they are now, for the same user command: 6, or 0 with
// in_joystick off. The getter answers 1 with an entry inside the staged count, else 0 with
// both outputs 0; it takes no lock, as only the user-command generator stages and reads.
int Sys_StageJoystickAxes();
int Sys_GetStagedJoystickAxis(int index, int& axis, int& value);

// Advances the ticket generation and zeroes both rings, their stagings and batch records,
// and the joystick staging.
void Sys_ClearInputRings();

// The character of a key number: its low 8 bits.
unsigned char Sys_KeyToCharacter(int key);

// Key presses of the VR controllers: the eight mouse-button keys go to the retained UI or
// the system event ring only; every other key takes the keyboard's path.
void Sys_QueVRKeyEvent(int key, bool down);
// The VR laser pointer at (x, y) in normalized UI coordinates: moves the retained UI's
// pointer, or the classic GUI's cursor by mouse events. False while the console is open,
// without a window or a GUI to point at, and when the pointer is gone.
bool Sys_QueVRPointerEvent(bool active, float x, float y);
