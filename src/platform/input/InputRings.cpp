// The keyboard and mouse rings, their staging for the user-command generator, and the
// VR controllers' keys and laser pointer.

#include "platform/input/InputRings.h"

#include <cmath>
#include <cstring>

#include "engine/Console.h"
#include "engine/Menus.h"
#include "gui/UserInterface.h"
#include "platform/system/Clock.h"
#include "platform/input/Controllers.h"
#include "platform/input/EventPump.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/system/Threads.h"
#include "platform/video/Video.h"
#include "retained-ui/RetainedInput.h"

sysInputRings_t sysInputRings;

namespace {

class InputSection {
public:
    InputSection() { Sys_EnterCriticalSection(CRITICAL_SECTION_ONE); }
    ~InputSection() { Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE); }
    InputSection(const InputSection&) = delete;
    InputSection& operator=(const InputSection&) = delete;
};

template <typename side_t>
bool SideEmpty(const side_t& side) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&side);
    for (size_t i = 0; i < sizeof(side); i++) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

template <typename ring_t, typename entry_t>
void PushUntagged(ring_t& ring, const entry_t& entry) {
    if (ring.Full()) {
        // The oldest entry is lost; whoever held a ticket for this state of the ring must
        // notice.
        Sys_NextSerial();
        auto& oldest = ring.slots[ring.head];
        std::memset(&oldest, 0, sizeof(oldest));
        ring.head = (ring.head + 1) % SYS_INPUT_RING;
    }
    auto& slot = ring.slots[ring.tail];
    std::memset(&slot, 0, sizeof(slot));
    slot.entry = entry;
    ring.tail = (ring.tail + 1) % SYS_INPUT_RING;
}

template <typename ring_t>
int Stage(ring_t& ring) {
    if (ring.batch.active != 0) {
        Sys_NextSerial();
        return 0;
    }
    ring.stagedCount = 0;
    while (!ring.Empty() && ring.stagedCount < SYS_INPUT_RING) {
        auto& slot = ring.slots[ring.head];
        if (!SideEmpty(slot.side)) {
            // A ticketed entry belongs to the native input driver's batches.
            Sys_NextSerial();
            break;
        }
        ring.staged[ring.stagedCount] = slot.entry;
        std::memset(&ring.stagedSide[ring.stagedCount], 0, sizeof(ring.stagedSide[0]));
        std::memset(&slot.entry, 0, sizeof(slot.entry));
        slot.serial = 0;
        ring.head = (ring.head + 1) % SYS_INPUT_RING;
        ring.stagedCount++;
    }
    return ring.stagedCount;
}

// The staged entry at index, or null (after advancing the generation where the rules say).
template <typename ring_t>
auto StagedEntry(ring_t& ring, int index) -> decltype(&ring.staged[0]) {
    if (ring.batch.active != 0) {
        Sys_NextSerial();
        return nullptr;
    }
    if (index < 0 || index >= ring.stagedCount) {
        return nullptr;
    }
    if (!SideEmpty(ring.stagedSide[index])) {
        Sys_NextSerial();
        return nullptr;
    }
    return &ring.staged[index];
}

template <typename ring_t>
void ReleaseStage(ring_t& ring) {
    if (ring.batch.active != 0) {
        Sys_NextSerial();
    } else {
        ring.stagedCount = 0;
    }
}

bool MouseEntryValid(uint32_t action, int32_t value) {
    if (action > MOUSE_ACTION_WHEEL) {
        return false;
    }
    return action < MOUSE_ACTION_DELTA_X || value != 0;
}

// Keys that the keyboard handler leaves off the system event ring: they reach the engine
// when read from the keyboard ring.
bool EchoedWhenRead(int key) {
    return key == K_ALT || key == K_CTRL || key == K_PRINTSCREEN || key == K_RIGHTALT;
}

// Nearest integer, halves away from zero; a value the GUI cannot have reached gives 0 or
// the int range's end.
int RoundToInt(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double rounded = std::round(static_cast<double>(value));
    return rounded < -2147483647.0 ? -2147483647
                                   : (rounded > 2147483647.0 ? 2147483647 : static_cast<int>(rounded));
}

} // namespace

void Sys_PushKeyboardEntry(int key, bool down, int time) {
    if (key < SYS_KEY_FIRST || key > SYS_KEY_LAST) {
        return;
    }
    sysKeyboardEntry_t entry = {};
    entry.key = static_cast<uint32_t>(key);
    entry.down = down ? 1 : 0;
    entry.time = time;
    InputSection section;
    PushUntagged(sysInputRings.keyboard, entry);
}

void Sys_PushMouseEntry(int action, int value, int time) {
    if (action < 0 || !MouseEntryValid(static_cast<uint32_t>(action), value)) {
        return;
    }
    const sysMouseEntry_t entry = {static_cast<uint32_t>(action), value, time};
    InputSection section;
    PushUntagged(sysInputRings.mouse, entry);
}

int Sys_StageKeyboardEvents() {
    InputSection section;
    return Stage(sysInputRings.keyboard);
}

int Sys_GetStagedKeyEvent(int index, int& key, int& down) {
    key = 0;
    down = 0;
    sysKeyboardEntry_t entry;
    {
        InputSection section;
        const sysKeyboardEntry_t* staged = StagedEntry(sysInputRings.keyboard, index);
        if (staged == nullptr) {
            return 0;
        }
        entry = *staged;
    }
    if (entry.key < SYS_KEY_FIRST || entry.key > SYS_KEY_LAST) {
        return 0;
    }
    key = static_cast<int>(entry.key);
    down = entry.down != 0 ? 1 : 0;
    if (EchoedWhenRead(key)) {
        Sys_QueEvent(entry.time, SE_KEY, key, down, 0, nullptr);
    }
    return key;
}

void Sys_ReleaseKeyboardStage() {
    InputSection section;
    ReleaseStage(sysInputRings.keyboard);
}

int Sys_StageMouseEvents() {
    InputSection section;
    return Stage(sysInputRings.mouse);
}

bool Sys_GetStagedMouseEvent(int index, int& action, int& value) {
    action = 0;
    value = 0;
    InputSection section;
    const sysMouseEntry_t* staged = StagedEntry(sysInputRings.mouse, index);
    if (staged == nullptr || !MouseEntryValid(staged->action, staged->value)) {
        return false;
    }
    action = static_cast<int>(staged->action);
    value = staged->value;
    return true;
}

void Sys_ReleaseMouseStage() {
    InputSection section;
    ReleaseStage(sysInputRings.mouse);
}

int Sys_StageJoystickAxes() {
    if (!in_joystick.GetBool()) {
        sysInputRings.joystickStagedCount = 0;
        return 0;
    }
    InputSection section;
    int32_t axes[SYS_JOYSTICK_AXES];
    Sys_CopyJoystickAxes(axes);
    for (int i = 0; i < SYS_STAGED_JOYSTICK_AXES; i++) {
        sysInputRings.joystickStaged[i] = sysJoystickAxisEntry_t{i, axes[i]};
    }
    sysInputRings.joystickStagedCount = SYS_STAGED_JOYSTICK_AXES;
    return SYS_STAGED_JOYSTICK_AXES;
}

int Sys_GetStagedJoystickAxis(int index, int& axis, int& value) {
    axis = 0;
    value = 0;
    if (index < 0 || index >= sysInputRings.joystickStagedCount || index >= SYS_STAGED_JOYSTICK_AXES) {
        return 0;
    }
    axis = sysInputRings.joystickStaged[index].axis;
    value = sysInputRings.joystickStaged[index].value;
    return 1;
}

void Sys_ClearInputRings() {
    InputSection section;
    Sys_NextSerial();
    std::memset(static_cast<void*>(&sysInputRings), 0, sizeof(sysInputRings));
}

unsigned char Sys_KeyToCharacter(int key) {
    return static_cast<unsigned char>(key & 0xff);
}

void Sys_QueVRKeyEvent(int key, bool down) {
    const int time = Sys_Milliseconds();
    if (key < K_MOUSE1 || key > K_MOUSE8) {
        Sys_QueButtonKey(key, down, time);
        return;
    }
    if (!Sys_RouteKeyToRetainedUI(key, down, false, key + SYS_RETAINED_CODE_MOUSE, time)) {
        Sys_QueEvent(time, SE_KEY, key, down ? 1 : 0, 0, nullptr);
    }
}

bool Sys_QueVRPointerEvent(bool active, float x, float y) {
    const int time = Sys_Milliseconds();
    if (console != nullptr && console->Active()) {
        return false;
    }
    if (!active || !std::isfinite(x) || !std::isfinite(y)) {
        Sys_QueRetainedPointerGone(time);
        return false;
    }
    uiViewportMapping_t mapping;
    if (Sys_GameWindow() == nullptr || !Sys_GetUIViewportMapping(mapping)) {
        return false;
    }
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    y = y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
    if (UI_RetainedPreviewActive()) {
        const float wx = (x * mapping.visibleWidth + mapping.visibleX) * mapping.unitsPerPixelX;
        const float wy = (y * mapping.visibleHeight + mapping.visibleY) * mapping.unitsPerPixelY;
        Sys_QueRetainedPointerMove(wx, wy, time);
        return true;
    }
    nuUserInterface* gui = Menu_ActiveGui();
    if (gui == nullptr) {
        return false;
    }
    // The laser takes the pointer over from the mouse: what the mouse left pending goes.
    Sys_ClearRelativeRemainders();
    Sys_ResetPointerWarp();
    const float vx = (x * 640.0f - mapping.aspectOffsetX) / mapping.aspectScaleX;
    const float vy = (y * 480.0f - mapping.aspectOffsetY) / mapping.aspectScaleY;
    const int dx = RoundToInt(vx - gui->CursorX());
    const int dy = RoundToInt(vy - gui->CursorY());
    if (dx != 0 || dy != 0) {
        Sys_QueEvent(time, SE_MOUSE, dx, dy, 0, nullptr);
    }
    return true;
}
