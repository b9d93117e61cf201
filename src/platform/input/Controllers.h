#pragma once
// The gamepad and joystick layer: one controller at a time, a gamepad (a device that SDL's
// gamepad database knows) before a plain joystick. It opens and closes the device, names
// its face layout, turns buttons, hat and triggers into engine keys and keyboard-ring
// entries, shapes the sticks into the six published axis values, feeds the gamepad's gyro
// and touchpad into mouse motion, drives rumble under the low-battery cap and prints the
// "listControllers" diagnostics.
//
// Main thread only, except the axis block: the user-command generator reads it on the
// "Async" thread, so it is written and read inside engine critical section 1.

#include <cmath>
#include <cstdint>

#include "engine/CVar.h"
#include "platform/input/InputEvent.h"

class nuCmdArgs;
struct _SDL_GameController;
struct _SDL_Joystick;

extern nuCVar in_joystick;
extern nuCVar in_gamepadFamily;
extern nuCVar in_joystickDeadZone;
extern nuCVar in_joystickTriggerThreshold;
extern nuCVar in_joystickLookSensitivity;
extern nuCVar in_joystickLookCurve;
extern nuCVar in_joystickMoveCurve;
extern nuCVar in_joystickInvertLook;
extern nuCVar in_joystickSouthpaw;
extern nuCVar in_joystickUseDedicatedLookAxes;
extern nuCVar in_joystickMoveAxisX;
extern nuCVar in_joystickMoveAxisY;
extern nuCVar in_joystickLookAxisX;
extern nuCVar in_joystickLookAxisY;
extern nuCVar in_joystickUpAxis;
extern nuCVar in_joystickUpAxisNegative;
extern nuCVar in_joystickRumble;
extern nuCVar in_joystickRumbleScale;
extern nuCVar in_joystickLowBatteryRumbleThreshold;
extern nuCVar in_joystickLowBatteryRumbleScale;
extern nuCVar in_gyro;
extern nuCVar in_gyroSensitivity;
extern nuCVar in_gyroDeadZone;
extern nuCVar in_gyroYawAxis;
extern nuCVar in_gyroPitchAxis;
extern nuCVar in_gyroInvertYaw;
extern nuCVar in_gyroInvertPitch;
extern nuCVar in_touchpadMode;
extern nuCVar in_touchpadSensitivity;
extern nuCVar in_promptStyle;

// The axis block: index 0 look x, 1 look y, 2 up/throttle, 3 look axes present (0 or 127),
// 4 move x, 5 move y (pushing forward is positive). Each value is -127 to 127.
constexpr int SYS_JOYSTICK_AXES = 6;
enum sysJoystickAxis_t {
    JOYSTICK_AXIS_LOOK_X = 0,
    JOYSTICK_AXIS_LOOK_Y = 1,
    JOYSTICK_AXIS_UP = 2,
    JOYSTICK_AXIS_LOOK_PRESENT = 3,
    JOYSTICK_AXIS_MOVE_X = 4,
    JOYSTICK_AXIS_MOVE_Y = 5,
};

constexpr int SYS_GAMEPAD_BUTTONS = 26;
constexpr int SYS_JOYSTICK_BUTTONS = 48;

// Hat bits.
constexpr uint8_t SYS_HAT_UP = 1;
constexpr uint8_t SYS_HAT_RIGHT = 2;
constexpr uint8_t SYS_HAT_DOWN = 4;
constexpr uint8_t SYS_HAT_LEFT = 8;

// A setting's value within [low, high]; what is not a number counts as `low`.
inline double Sys_ClampSetting(double value, double low, double high) {
    if (!std::isfinite(value)) {
        return low;
    }
    return value < low ? low : (value > high ? high : value);
}

// Main thread only; the axis block is kept apart (Sys_GetJoystickAxis).
struct sysControllerState_t {
    // The open device: a gamepad or a joystick, never both.
    _SDL_GameController* gamepad = nullptr;
    uint32_t gamepadID = 0;
    _SDL_Joystick* joystick = nullptr;
    uint32_t joystickID = 0;

    uint8_t gamepadButtons[SYS_GAMEPAD_BUTTONS] = {};
    uint8_t triggers[2] = {}; // left, right
    uint8_t joystickButtons[SYS_JOYSTICK_BUTTONS] = {};
    uint8_t hat = 0;

    struct {
        bool enabled = false;
        uint64_t timestamp = 0; // nanoseconds; 0 for none
        float remainderX = 0.0f;
        float remainderY = 0.0f;
    } gyro;

    struct {
        bool tracked = false;
        int32_t touchpad = -1;
        int32_t finger = -1;
        float x = 0.0f; // normalized
        float y = 0.0f;
        float remainderX = 0.0f;
        float remainderY = 0.0f;
    } touchpad;

    struct {
        bool active = false;
        uint16_t low = 0;
        uint16_t high = 0;
        int end = 0;  // Sys_Milliseconds
        int sent = 0; // Sys_Milliseconds
    } rumble;

    struct {
        bool active = false;
        int percent = -1; // the percentage reported with the cap
    } batteryCap;
};
extern sysControllerState_t sysController;

// Start-up with in_joystick on: SDL's gamepad and joystick subsystems, then a scan for a
// device. With in_joystick off: closes whatever is open.
void Sys_InitControllers();
// Closes the device and quits the subsystems that this layer initialized.
void Sys_ShutdownControllers();
// With in_joystick on and nothing open: opens the first gamepad SDL lists, else the first
// joystick.
void Sys_ScanControllers();
bool Sys_OpenGamepad(uint32_t instance);
bool Sys_OpenJoystick(uint32_t instance);
// A gamepad or a joystick is open.
bool Sys_ControllerOpen();
// Close the open device, stopping its rumble and gyro and releasing its held buttons with
// key-up events first.
void Sys_CloseGamepad(int time);
void Sys_CloseJoystick(int time);

// Clears the axis block, centres the radial stick and forgets every held button, trigger
// and hat direction without key events; the gyro, touchpad, rumble and battery-cap
// records start over too.
void Sys_ResetControllerState();
// Releases every held button, trigger and hat direction of the open device with key-up
// events, after a reset record for the retained UI.
void Sys_ReleaseGamepadButtons(int time);
void Sys_ReleaseJoystickButtons(int time);
void Sys_ReleaseControllerButtons(int time);
// Clears the published axis values and centres the radial stick; the caller holds
// critical section 1.
void Sys_CenterControllerAxes();
// Clears the gyro time stamp and remainders and the tracked touchpad finger and position.
void Sys_ResetControllerMotion();

// Read every axis of the open device and publish the block; a deflection of 16 or more
// also queues a joystick event that wakes the interfaces.
void Sys_ReadGamepadAxes(int time);
void Sys_ReadJoystickAxes();
// The stick response: the dead zone cut from the length, the curve applied to the rest,
// the direction kept. Outputs are -127 to 127.
void Sys_ShapeStick(int rawX, int rawY, float deadZone, float curve, float scale, int& outX, int& outY);
// Trigger levels 0 to 127 become presses of JOY16 (left) and JOY15 (right), with a little
// hysteresis below the threshold.
void Sys_UpdateTriggerKeys(int leftLevel, int rightLevel, int time);
// Hat bits become presses of the d-pad keys.
void Sys_UpdateHat(uint8_t bits, int time);
// ui_radialStickX and ui_radialStickY from raw stick values.
void Sys_SetRadialStick(int rawX, int rawY);
// The engine key of a gamepad button (0 to 25) or of a joystick button (0 to 47); 0 for
// none.
int Sys_GamepadButtonKey(int button);
int Sys_JoystickButtonKey(int button);

// Whether a joystick with this many axes gets look axes of its own under the settings.
bool Sys_JoystickHasDedicatedLook(int axisCount);

// An axis value of the block (index 0 to 5); false and 0 when in_joystick is off or the
// index is out of range. Any thread.
bool Sys_GetJoystickAxis(int index, int& value);
// Copies the block; the caller holds critical section 1.
void Sys_CopyJoystickAxes(int32_t axes[SYS_JOYSTICK_AXES]);

// The application goes to the background: the gyro sensor is switched off.
void Sys_SuspendControllerSensors();
// Back from the background: looks for devices again, re-applies the gyro setting and reads
// the open device's axes.
void Sys_ReacquireControllers();
// The device events of the pump.
void Sys_HandleControllerEvent(const sysSDLEvent_t& event, int time);
// Acts on changes of the controller's console variables and clears their modified flags;
// with `touchscreenChanged` the gyro and touchpad state is re-applied too.
void Sys_WatchControllerCVars(bool touchscreenChanged);
// Clears the modified flags that input start-up must not act on.
void Sys_ClearControllerCVarChanges();

// Switches the open gamepad's gyro on or off as in_joystick and in_gyro want; with `log`,
// prints the gamepad's capabilities and the outcome.
void Sys_ApplyGyroSetting(bool log);
void Sys_HandleGyro(const sysSDLEvent_t& event, int time);
void Sys_HandleTouchpad(const sysSDLEvent_t& event, int time);

// Prompt styles.
enum sysPromptStyle_t {
    PROMPT_GENERIC = 0,
    PROMPT_XBOX = 1,
    PROMPT_PLAYSTATION = 2,
    PROMPT_NINTENDO = 3,
    PROMPT_STEAMDECK = 4,
};
// The glyphs the interfaces show for the controller: the style, and in `labels` the SDL
// labels of the south, east, west and north buttons (0 unknown, 1 A, 2 B, 3 X, 4 Y,
// 5 cross, 6 circle, 7 square, 8 triangle).
int Sys_GetControllerPromptStyle(int labels[4]);

// Records a change of the low-battery rumble cap and prints it once per change.
void Sys_NoteBatteryCap(bool capped, int percent, float capScale);

// "listControllers".
void Sys_ListControllers_f(const nuCmdArgs& args);
