// Gamepads and joysticks: the SDL subsystems, the device scan, opening and closing, the
// device events of the pump, the stick response and the published axis block, triggers,
// hat and buttons as engine keys, and the console variables that the pump watches.

#include "platform/input/Controllers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "platform/system/Clock.h"
#include "platform/input/EventPump.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Input.h"
#include "platform/input/KeyNumbers.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Rumble.h"
#include "platform/input/SDLController.h"
#include "platform/system/Threads.h"

namespace {

constexpr int32_t BOOL_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_BOOL;
constexpr int32_t FLOAT_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_FLOAT;
constexpr int32_t INTEGER_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_INTEGER;
// The face layout is the platform's report: read-only, and with the engine core's flag
// 0x4000 that keeps it out of cheat and reset handling.
constexpr int32_t FAMILY_FLAGS = CVAR_SYSTEM | CVAR_STATIC | 0x4000 | CVAR_ROM;

} // namespace

nuCVar in_joystick("in_joystick", "1", BOOL_FLAGS, "enable joystick/gamepad input");
nuCVar
    in_gamepadFamily("in_gamepadFamily", "none", FAMILY_FLAGS,
                     "face layout of the active controller, which the automatic menu confirm follows: none, "
                     "xbox, playstation, nintendo, steamdeck or generic");
nuCVar in_joystickDeadZone("in_joystickDeadZone", "0.18", FLOAT_FLAGS, "joystick axis dead zone", 0.0f,
                           0.95f);
nuCVar in_joystickTriggerThreshold("in_joystickTriggerThreshold", "0.35", FLOAT_FLAGS,
                                   "trigger button press threshold", 0.0f, 1.0f);
nuCVar in_joystickLookSensitivity("in_joystickLookSensitivity", "0.75", FLOAT_FLAGS,
                                  "controller look sensitivity scale", 0.1f, 4.0f);
nuCVar in_joystickLookCurve("in_joystickLookCurve", "1.35", FLOAT_FLAGS, "controller look response curve",
                            1.0f, 3.0f);
nuCVar in_joystickMoveCurve("in_joystickMoveCurve", "1.0", FLOAT_FLAGS, "controller movement response curve",
                            1.0f, 3.0f);
nuCVar in_joystickInvertLook("in_joystickInvertLook", "0", BOOL_FLAGS, "invert controller look pitch");
nuCVar in_joystickSouthpaw("in_joystickSouthpaw", "0", BOOL_FLAGS,
                           "swap controller movement and look sticks");
nuCVar in_joystickUseDedicatedLookAxes("in_joystickUseDedicatedLookAxes", "-1", INTEGER_FLAGS,
                                       "raw joystick look axes mode (-1 = auto, 0 = off, 1 = on)", -1.0f,
                                       1.0f);
nuCVar in_joystickMoveAxisX("in_joystickMoveAxisX", "-1", INTEGER_FLAGS,
                            "raw joystick horizontal movement axis (-1 = auto)", -1.0f, 31.0f);
nuCVar in_joystickMoveAxisY("in_joystickMoveAxisY", "-1", INTEGER_FLAGS,
                            "raw joystick vertical movement axis (-1 = auto)", -1.0f, 31.0f);
nuCVar in_joystickLookAxisX("in_joystickLookAxisX", "-1", INTEGER_FLAGS,
                            "raw joystick horizontal look axis (-1 = auto)", -1.0f, 31.0f);
nuCVar in_joystickLookAxisY("in_joystickLookAxisY", "-1", INTEGER_FLAGS,
                            "raw joystick vertical look axis (-1 = auto)", -1.0f, 31.0f);
nuCVar in_joystickUpAxis("in_joystickUpAxis", "-1", INTEGER_FLAGS,
                         "raw joystick positive vertical/throttle axis (-1 = auto)", -1.0f, 31.0f);
nuCVar in_joystickUpAxisNegative("in_joystickUpAxisNegative", "-1", INTEGER_FLAGS,
                                 "raw joystick negative vertical/throttle axis (-1 = auto)", -1.0f, 31.0f);

sysControllerState_t sysController;

namespace {

// The axis block, shared with the user-command generator: critical section 1.
int32_t axisBlock[SYS_JOYSTICK_AXES];

constexpr int WAKE_MAGNITUDE = 16;

// Engine keys of joystick buttons 0 to 47: JOY1 to JOY32, then AUX1 to AUX16.
const int joystickButtonKeys[SYS_JOYSTICK_BUTTONS] = {
    K_JOY1,  K_JOY2,  K_JOY3,  K_JOY4,  K_JOY5,  K_JOY6,  K_JOY7,  K_JOY8,  K_JOY9,  K_JOY10,
    K_JOY11, K_JOY12, K_JOY13, K_JOY14, K_JOY15, K_JOY16, K_JOY17, K_JOY18, K_JOY19, K_JOY20,
    K_JOY21, K_JOY22, K_JOY23, K_JOY24, K_JOY25, K_JOY26, K_JOY27, K_JOY28, K_JOY29, K_JOY30,
    K_JOY31, K_JOY32, K_AUX1,  K_AUX2,  K_AUX3,  K_AUX4,  K_AUX5,  K_AUX6,  K_AUX7,  K_AUX8,
    K_AUX9,  K_AUX10, K_AUX11, K_AUX12, K_AUX13, K_AUX14, K_AUX15, K_AUX16,
};

// Engine keys of gamepad buttons in SDL3's numbering.
const int gamepadButtonKeys[SYS_GAMEPAD_BUTTONS] = {
    K_JOY3,  // south
    K_JOY4,  // east
    K_JOY6,  // west
    K_JOY5,  // north
    K_JOY8,  // back
    K_JOY17, // guide
    K_JOY7,  // start
    K_JOY13, // left stick
    K_JOY14, // right stick
    K_JOY1,  // left shoulder
    K_JOY2,  // right shoulder
    K_JOY9,  // d-pad up
    K_JOY10, // d-pad down
    K_JOY12, // d-pad left
    K_JOY11, // d-pad right
    K_JOY23, // misc 1
    K_JOY19, // right paddle 1
    K_JOY20, // left paddle 1
    K_JOY21, // right paddle 2
    K_JOY22, // left paddle 2
    K_JOY18, // touchpad
    K_JOY24, // misc 2
    K_JOY25, // misc 3
    K_JOY26, // misc 4
    K_JOY27, // misc 5
    K_JOY28, // misc 6
};

constexpr int LEFT_TRIGGER_KEY = K_JOY16;
constexpr int RIGHT_TRIGGER_KEY = K_JOY15;

class InputSection {
public:
    InputSection() { Sys_EnterCriticalSection(CRITICAL_SECTION_ONE); }
    ~InputSection() { Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE); }
    InputSection(const InputSection&) = delete;
    InputSection& operator=(const InputSection&) = delete;
};

double ClampD(double value, double low, double high) {
    return Sys_ClampSetting(value, low, high);
}

int ClampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// Round half away from zero into -127..127; 0 for what is not a number.
int ToAxisValue(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    const double rounded = std::round(value);
    return rounded < -127.0 ? -127 : (rounded > 127.0 ? 127 : static_cast<int>(rounded));
}

bool SteamDeckProfile() {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    return cvars != nullptr && nuStr::Icmp(cvars->GetCVarString("com_platformProfile"), "steamdeck") == 0;
}

void Publish(const int32_t values[SYS_JOYSTICK_AXES]) {
    InputSection section;
    std::memcpy(axisBlock, values, sizeof(axisBlock));
}

// A stick far enough from the centre wakes the interfaces (the event carries no axis).
void QueWake(int magnitude, int time) {
    if (magnitude >= WAKE_MAGNITUDE) {
        Sys_QueEvent(time, SE_JOYSTICK_AXIS, 0, magnitude < 127 ? magnitude : 127, 0, nullptr);
    }
}

int Largest(std::initializer_list<int> values) {
    int largest = 0;
    for (int value : values) {
        largest = std::abs(value) > largest ? std::abs(value) : largest;
    }
    return largest;
}

int TriggerLevel(int16_t raw) {
    return ToAxisValue(ClampD(raw / 32767.0, 0.0, 1.0) * 127.0);
}

// The raw axes a joystick's settings pick; -1 for an axis it does not have.
struct joystickLayout_t {
    int moveX;
    int moveY;
    int lookX;
    int lookY;
    int up;
    int down;
    bool dedicatedLook;
};

int PickAxis(const nuCVar& setting, int automatic, int count) {
    const int index = setting.GetInteger() < 0 ? automatic : setting.GetInteger();
    return index < count ? index : -1;
}

joystickLayout_t JoystickLayout(int axisCount) {
    joystickLayout_t layout;
    layout.moveX = PickAxis(in_joystickMoveAxisX, 0, axisCount);
    layout.moveY = PickAxis(in_joystickMoveAxisY, 1, axisCount);
    layout.lookX = PickAxis(in_joystickLookAxisX, 2, axisCount);
    layout.lookY = PickAxis(in_joystickLookAxisY, 3, axisCount);
    layout.up = PickAxis(in_joystickUpAxis, 4, axisCount);
    layout.down = PickAxis(in_joystickUpAxisNegative, 5, axisCount);
    const int mode = in_joystickUseDedicatedLookAxes.GetInteger();
    const bool anyLook = layout.lookX >= 0 || layout.lookY >= 0;
    const bool bothLook = layout.lookX >= 0 && layout.lookY >= 0;
    layout.dedicatedLook = mode != 0 && (mode == 1 ? anyLook : bothLook);
    return layout;
}

int16_t ReadAxis(SDL_Joystick* joystick, int index) {
    return index >= 0 ? SDL_JoystickGetAxis(joystick, index) : 0;
}

// A pair of axes shaped together; a lone axis is shaped alone into its own output.
void ShapePair(SDL_Joystick* joystick, int xAxis, int yAxis, float deadZone, float curve, int& x, int& y) {
    x = 0;
    y = 0;
    int unused = 0;
    if (xAxis >= 0 && yAxis >= 0) {
        Sys_ShapeStick(ReadAxis(joystick, xAxis), ReadAxis(joystick, yAxis), deadZone, curve, 1.0f, x, y);
    } else if (xAxis >= 0) {
        Sys_ShapeStick(ReadAxis(joystick, xAxis), 0, deadZone, curve, 1.0f, x, unused);
    } else if (yAxis >= 0) {
        Sys_ShapeStick(0, ReadAxis(joystick, yAxis), deadZone, curve, 1.0f, unused, y);
    }
}

int ShapeOne(SDL_Joystick* joystick, int axis, float deadZone) {
    int value = 0;
    int unused = 0;
    Sys_ShapeStick(ReadAxis(joystick, axis), 0, deadZone, 1.0f, 1.0f, value, unused);
    return value;
}

const char* FamilyOf(SDL_GameController* gamepad) {
    switch (sdlController::ButtonLabel(gamepad, sdlController::BUTTON_SOUTH)) {
    case sdlController::LABEL_A:
        return SteamDeckProfile() ? "steamdeck" : "xbox";
    case sdlController::LABEL_B:
        return "nintendo";
    case sdlController::LABEL_CROSS:
        return "playstation";
    default:
        return "generic";
    }
}

bool AnyModified(nuCVar* const* group, size_t count) {
    bool modified = false;
    for (size_t i = 0; i < count; i++) {
        modified = group[i]->IsModified() || modified;
        group[i]->ClearModified();
    }
    return modified;
}

nuCVar* const rumbleGroup[] = {&in_joystickRumble, &in_joystickRumbleScale,
                               &in_joystickLowBatteryRumbleThreshold, &in_joystickLowBatteryRumbleScale};
nuCVar* const motionGroup[] = {
    &in_gyro,          &in_gyroSensitivity, &in_gyroDeadZone, &in_gyroYawAxis,        &in_gyroPitchAxis,
    &in_gyroInvertYaw, &in_gyroInvertPitch, &in_touchpadMode, &in_touchpadSensitivity};
nuCVar* const stickGroup[] = {
    &in_joystickDeadZone,        &in_joystickTriggerThreshold,
    &in_joystickLookSensitivity, &in_joystickLookCurve,
    &in_joystickMoveCurve,       &in_joystickInvertLook,
    &in_joystickSouthpaw,        &in_joystickUseDedicatedLookAxes,
    &in_joystickMoveAxisX,       &in_joystickMoveAxisY,
    &in_joystickLookAxisX,       &in_joystickLookAxisY,
    &in_joystickUpAxis,          &in_joystickUpAxisNegative,
};

template <size_t N>
bool AnyModified(nuCVar* const (&group)[N]) {
    return AnyModified(group, N);
}

} // namespace

//
// Subsystems and devices
//

void Sys_InitControllers() {
    if (!in_joystick.GetBool()) {
        const int now = Sys_Milliseconds();
        Sys_CloseGamepad(now);
        Sys_CloseJoystick(now);
        Sys_ResetControllerState();
        return;
    }
    if (!sysInput.gamepadSubsystemInit) {
        sdlController::ReportFaceButtonsByPosition();
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            sysInput.gamepadSubsystemInit = true;
            SDL_GameControllerEventState(SDL_ENABLE);
        } else {
            nuLib::Printf("SDL3: could not initialize gamepad subsystem: %s\n", SDL_GetError());
        }
    }
    if (!sysInput.joystickSubsystemInit) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
            sysInput.joystickSubsystemInit = true;
            SDL_JoystickEventState(SDL_ENABLE);
        } else {
            nuLib::Printf("SDL3: could not initialize joystick subsystem: %s\n", SDL_GetError());
        }
    }
    Sys_ScanControllers();
}

void Sys_ShutdownControllers() {
    const int now = Sys_Milliseconds();
    Sys_CloseGamepad(now);
    Sys_CloseJoystick(now);
    Sys_QuitControllerSubsystems();
    Sys_ResetControllerState();
}

void Sys_ScanControllers() {
    if (!in_joystick.GetBool() || Sys_ControllerOpen()) {
        return;
    }
    for (uint32_t instance : sdlController::GetGamepads()) {
        if (Sys_OpenGamepad(instance)) {
            return;
        }
    }
    for (uint32_t instance : sdlController::GetJoysticks()) {
        if (Sys_OpenJoystick(instance)) {
            return;
        }
    }
}

bool Sys_ControllerOpen() {
    return sysController.gamepad != nullptr || sysController.joystick != nullptr;
}

bool Sys_OpenGamepad(uint32_t instance) {
    // Callers open a gamepad only when none is open; were one open, its held buttons
    // must be released before SDL hands out the device again.
    Sys_CloseGamepad(Sys_Milliseconds());
    SDL_GameController* gamepad = sdlController::OpenGamepad(instance);
    if (gamepad == nullptr) {
        return false;
    }
    // One device at a time: a gamepad replaces a joystick.
    Sys_CloseJoystick(Sys_Milliseconds());
    sysController.gamepad = gamepad;
    sysController.gamepadID = instance;
    in_gamepadFamily.SetString(FamilyOf(gamepad));
    Sys_ResetControllerState();
    Sys_ReadGamepadAxes(Sys_Milliseconds());
    Sys_ApplyGyroSetting(true);
    const char* name = SDL_GameControllerName(gamepad);
    if (name != nullptr && name[0] != '\0') {
        nuLib::Printf("controller: opened SDL gamepad '%s'\n", name);
    } else {
        nuLib::Printf("controller: opened SDL gamepad\n");
    }
    return true;
}

bool Sys_OpenJoystick(uint32_t instance) {
    // Gamepads are opened as gamepads.
    if (sdlController::IsGamepad(instance)) {
        return false;
    }
    Sys_CloseJoystick(Sys_Milliseconds());
    SDL_Joystick* joystick = sdlController::OpenJoystick(instance);
    if (joystick == nullptr) {
        return false;
    }
    Sys_CloseGamepad(Sys_Milliseconds());
    sysController.joystick = joystick;
    sysController.joystickID = instance;
    in_gamepadFamily.SetString("generic");
    Sys_ResetControllerState();
    Sys_ReadJoystickAxes();
    const int axes = SDL_JoystickNumAxes(joystick);
    const char* dedicated = Sys_JoystickHasDedicatedLook(axes) ? "yes" : "no";
    const int buttons = SDL_JoystickNumButtons(joystick);
    const int hats = SDL_JoystickNumHats(joystick);
    const char* name = SDL_JoystickName(joystick);
    if (name != nullptr && name[0] != '\0') {
        nuLib::Printf(
            "controller: opened SDL joystick '%s' (axes=%d, buttons=%d, hats=%d, dedicatedLook=%s)\n", name,
            axes, buttons, hats, dedicated);
    } else {
        nuLib::Printf("controller: opened SDL joystick (axes=%d, buttons=%d, hats=%d, dedicatedLook=%s)\n",
                      axes, buttons, hats, dedicated);
    }
    return true;
}

void Sys_CloseGamepad(int time) {
    SDL_GameController* gamepad = sysController.gamepad;
    if (gamepad == nullptr) {
        return;
    }
    Sys_StopRumble();
    Sys_ReleaseGamepadButtons(time);
    if (sysController.gyro.enabled) {
        sdlController::SetSensorEnabled(gamepad, sdlController::SENSOR_GYRO, false);
    }
    SDL_GameControllerClose(gamepad);
    sysController.gamepad = nullptr;
    sysController.gamepadID = 0;
    in_gamepadFamily.SetString("none");
    sysController.gyro.enabled = false;
    sysController.gyro.timestamp = 0;
    sysController.touchpad.tracked = false;
    sysController.touchpad.touchpad = -1;
    sysController.touchpad.finger = -1;
    InputSection section;
    Sys_CenterControllerAxes();
}

void Sys_CloseJoystick(int time) {
    SDL_Joystick* joystick = sysController.joystick;
    if (joystick == nullptr) {
        return;
    }
    Sys_StopRumble();
    Sys_ReleaseJoystickButtons(time);
    SDL_JoystickClose(joystick);
    sysController.joystick = nullptr;
    sysController.joystickID = 0;
    in_gamepadFamily.SetString("none");
    InputSection section;
    Sys_CenterControllerAxes();
}

//
// State
//

void Sys_ResetControllerState() {
    {
        InputSection section;
        Sys_CenterControllerAxes();
    }
    std::memset(sysController.gamepadButtons, 0, sizeof(sysController.gamepadButtons));
    std::memset(sysController.triggers, 0, sizeof(sysController.triggers));
    std::memset(sysController.joystickButtons, 0, sizeof(sysController.joystickButtons));
    sysController.hat = 0;
    Sys_ResetControllerMotion();
    sysController.rumble = {};
    sysController.batteryCap = {};
}

void Sys_CenterControllerAxes() {
    std::memset(axisBlock, 0, sizeof(axisBlock));
    Sys_SetRadialStick(0, 0);
}

void Sys_ReleaseGamepadButtons(int time) {
    Sys_QueRetainedReset(time);
    for (int button = 0; button < SYS_GAMEPAD_BUTTONS; button++) {
        if (sysController.gamepadButtons[button] != 0) {
            sysController.gamepadButtons[button] = 0;
            Sys_QueButtonKey(gamepadButtonKeys[button], false, time);
        }
    }
    if (sysController.triggers[0] != 0) {
        sysController.triggers[0] = 0;
        Sys_QueButtonKey(LEFT_TRIGGER_KEY, false, time);
    }
    if (sysController.triggers[1] != 0) {
        sysController.triggers[1] = 0;
        Sys_QueButtonKey(RIGHT_TRIGGER_KEY, false, time);
    }
}

void Sys_ReleaseJoystickButtons(int time) {
    Sys_QueRetainedReset(time);
    for (int button = 0; button < SYS_JOYSTICK_BUTTONS; button++) {
        if (sysController.joystickButtons[button] != 0) {
            sysController.joystickButtons[button] = 0;
            Sys_QueButtonKey(joystickButtonKeys[button], false, time);
        }
    }
    Sys_UpdateHat(0, time);
}

void Sys_ReleaseControllerButtons(int time) {
    if (sysController.gamepad != nullptr) {
        Sys_ReleaseGamepadButtons(time);
    }
    if (sysController.joystick != nullptr) {
        Sys_ReleaseJoystickButtons(time);
    }
}

int Sys_GamepadButtonKey(int button) {
    return button >= 0 && button < SYS_GAMEPAD_BUTTONS ? gamepadButtonKeys[button] : 0;
}

int Sys_JoystickButtonKey(int button) {
    return button >= 0 && button < SYS_JOYSTICK_BUTTONS ? joystickButtonKeys[button] : 0;
}

bool Sys_JoystickHasDedicatedLook(int axisCount) {
    return JoystickLayout(axisCount).dedicatedLook;
}

bool Sys_GetJoystickAxis(int index, int& value) {
    value = 0;
    if (!in_joystick.GetBool() || index < 0 || index >= SYS_JOYSTICK_AXES) {
        return false;
    }
    InputSection section;
    value = axisBlock[index];
    return true;
}

void Sys_CopyJoystickAxes(int32_t axes[SYS_JOYSTICK_AXES]) {
    std::memcpy(axes, axisBlock, sizeof(axisBlock));
}

//
// Axes
//

void Sys_ShapeStick(int rawX, int rawY, float deadZone, float curve, float scale, int& outX, int& outY) {
    outX = 0;
    outY = 0;
    const double fx = ClampD(rawX / 32767.0, -1.0, 1.0);
    const double fy = ClampD(rawY / 32767.0, -1.0, 1.0);
    const double m = std::sqrt(fx * fx + fy * fy);
    const double dz = ClampD(deadZone, 0.0, 0.95);
    if (m <= dz) {
        return;
    }
    double t = ClampD(((m < 1.0 ? m : 1.0) - dz) / (1.0 - dz), 0.0, 1.0);
    const double c = std::isfinite(curve) && curve >= 1.0f ? (curve > 3.0f ? 3.0 : curve) : 1.0;
    if (c != 1.0 && t > 0.0) {
        t = std::pow(t, c);
    }
    const double s = ClampD(scale, 0.1, 4.0);
    const double w = ClampD(s * t, 0.0, 1.0);
    const double k = w / m;
    outX = ToAxisValue(fx * k * 127.0);
    outY = ToAxisValue(fy * k * 127.0);
}

void Sys_SetRadialStick(int rawX, int rawY) {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars == nullptr) {
        return;
    }
    cvars->SetCVarFloat("ui_radialStickX", static_cast<float>(ClampD(rawX / 32767.0, -1.0, 1.0)), 0);
    cvars->SetCVarFloat("ui_radialStickY", static_cast<float>(ClampD(rawY / 32767.0, -1.0, 1.0)), 0);
}

void Sys_ReadGamepadAxes(int time) {
    SDL_GameController* gamepad = sysController.gamepad;
    if (gamepad == nullptr) {
        InputSection section;
        Sys_CenterControllerAxes();
        return;
    }
    const float deadZone = static_cast<float>(ClampD(in_joystickDeadZone.GetFloat(), 0.0, 1.0));
    const bool southpaw = in_joystickSouthpaw.GetBool();
    const SDL_GameControllerAxis lookAxisX =
        southpaw ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX;
    const SDL_GameControllerAxis lookAxisY =
        southpaw ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY;
    const SDL_GameControllerAxis moveAxisX =
        southpaw ? SDL_CONTROLLER_AXIS_RIGHTX : SDL_CONTROLLER_AXIS_LEFTX;
    const SDL_GameControllerAxis moveAxisY =
        southpaw ? SDL_CONTROLLER_AXIS_RIGHTY : SDL_CONTROLLER_AXIS_LEFTY;
    const int lookRawX = SDL_GameControllerGetAxis(gamepad, lookAxisX);
    const int lookRawY = SDL_GameControllerGetAxis(gamepad, lookAxisY);
    Sys_SetRadialStick(lookRawX, lookRawY);

    int moveX = 0;
    int moveY = 0;
    int lookX = 0;
    int lookY = 0;
    Sys_ShapeStick(SDL_GameControllerGetAxis(gamepad, moveAxisX),
                   SDL_GameControllerGetAxis(gamepad, moveAxisY), deadZone, in_joystickMoveCurve.GetFloat(),
                   1.0f, moveX, moveY);
    Sys_ShapeStick(lookRawX, lookRawY, deadZone, in_joystickLookCurve.GetFloat(), 1.0f, lookX, lookY);
    if (in_joystickInvertLook.GetBool()) {
        lookY = -lookY;
    }
    const int left = TriggerLevel(SDL_GameControllerGetAxis(gamepad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    const int right = TriggerLevel(SDL_GameControllerGetAxis(gamepad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

    const int32_t values[SYS_JOYSTICK_AXES] = {lookX, lookY, 0, 127, moveX, -moveY};
    Publish(values);
    Sys_UpdateTriggerKeys(left, right, time);
    QueWake(Largest({lookX, lookY, moveX, moveY}), time);
}

void Sys_ReadJoystickAxes() {
    SDL_Joystick* joystick = sysController.joystick;
    if (joystick == nullptr) {
        InputSection section;
        Sys_CenterControllerAxes();
        return;
    }
    joystickLayout_t layout = JoystickLayout(SDL_JoystickNumAxes(joystick));
    if (layout.dedicatedLook && in_joystickSouthpaw.GetBool()) {
        std::swap(layout.moveX, layout.lookX);
        std::swap(layout.moveY, layout.lookY);
    }
    const float deadZone = static_cast<float>(ClampD(in_joystickDeadZone.GetFloat(), 0.0, 1.0));
    if (layout.dedicatedLook) {
        Sys_SetRadialStick(ReadAxis(joystick, layout.lookX), ReadAxis(joystick, layout.lookY));
    } else {
        Sys_SetRadialStick(ReadAxis(joystick, layout.moveX), ReadAxis(joystick, layout.moveY));
    }

    int moveX = 0;
    int moveY = 0;
    ShapePair(joystick, layout.moveX, layout.moveY, deadZone, in_joystickMoveCurve.GetFloat(), moveX, moveY);
    int lookX = 0;
    int lookY = 0;
    if (layout.dedicatedLook) {
        ShapePair(joystick, layout.lookX, layout.lookY, deadZone, in_joystickLookCurve.GetFloat(), lookX,
                  lookY);
        if (in_joystickInvertLook.GetBool()) {
            lookY = -lookY;
        }
    }
    int up = 0;
    const bool separateDown = layout.down >= 0 && layout.down != layout.up;
    if (layout.up >= 0 && separateDown) {
        up = ClampInt(ShapeOne(joystick, layout.up, deadZone) - ShapeOne(joystick, layout.down, deadZone),
                      -127, 127);
    } else if (layout.up >= 0) {
        up = ShapeOne(joystick, layout.up, deadZone);
    } else if (layout.down >= 0) {
        up = -ShapeOne(joystick, layout.down, deadZone);
    }

    const int32_t values[SYS_JOYSTICK_AXES] = {lookX, lookY, up, layout.dedicatedLook ? 127 : 0,
                                               moveX, -moveY};
    Publish(values);
    QueWake(Largest({lookX, lookY, up, moveX, moveY}), Sys_Milliseconds());
}

//
// Buttons
//

void Sys_UpdateTriggerKeys(int leftLevel, int rightLevel, int time) {
    const int threshold = ToAxisValue(ClampD(in_joystickTriggerThreshold.GetFloat(), 0.0, 1.0) * 127.0);
    const int hold = threshold - 8 > 1 ? threshold - 8 : 1;
    const auto pressed = [&](int level, bool was) {
        if (threshold == 0) {
            return level > 0;
        }
        return level >= (was ? hold : threshold);
    };
    const int levels[2] = {leftLevel, rightLevel};
    const int keys[2] = {LEFT_TRIGGER_KEY, RIGHT_TRIGGER_KEY};
    for (int i = 0; i < 2; i++) {
        const bool now = pressed(levels[i], sysController.triggers[i] != 0);
        if (now != (sysController.triggers[i] != 0)) {
            sysController.triggers[i] = now ? 1 : 0;
            Sys_QueButtonKey(keys[i], now, time);
        }
    }
}

void Sys_UpdateHat(uint8_t bits, int time) {
    static const struct {
        uint8_t bit;
        int key;
    } directions[] = {
        {SYS_HAT_UP, K_JOY9}, {SYS_HAT_DOWN, K_JOY10}, {SYS_HAT_RIGHT, K_JOY11}, {SYS_HAT_LEFT, K_JOY12}};
    for (const auto& direction : directions) {
        if (((bits ^ sysController.hat) & direction.bit) != 0) {
            Sys_QueButtonKey(direction.key, (bits & direction.bit) != 0, time);
        }
    }
    sysController.hat = bits;
}

//
// Events
//

void Sys_HandleControllerEvent(const sysSDLEvent_t& event, int time) {
    const bool enabled = in_joystick.GetBool();
    const bool ofGamepad = sysController.gamepad != nullptr && event.which == sysController.gamepadID;
    const bool ofJoystick = sysController.joystick != nullptr && event.which == sysController.joystickID;
    switch (event.type) {
    case SYS_SDL_EVENT_GAMEPAD_ADDED:
        if (enabled && sysController.gamepad == nullptr) {
            Sys_OpenGamepad(event.which);
        }
        return;
    case SYS_SDL_EVENT_GAMEPAD_REMOVED:
        if (ofGamepad) {
            Sys_CloseGamepad(time);
            Sys_ScanControllers();
        }
        return;
    case SYS_SDL_EVENT_JOYSTICK_ADDED:
        if (enabled && !Sys_ControllerOpen() && !sdlController::IsGamepad(event.which)) {
            Sys_OpenJoystick(event.which);
        }
        return;
    case SYS_SDL_EVENT_JOYSTICK_REMOVED:
        if (ofJoystick) {
            Sys_CloseJoystick(time);
            Sys_ScanControllers();
        }
        return;
    default:
        break;
    }
    if (!enabled) {
        return;
    }
    // Joystick events of a device that is open as a gamepad are not the joystick's.
    switch (event.type) {
    case SYS_SDL_EVENT_GAMEPAD_REMAPPED:
    case SYS_SDL_EVENT_GAMEPAD_STEAM_HANDLE_UPDATED:
        if (ofGamepad) {
            Sys_ApplyGyroSetting(true);
            Sys_ReadGamepadAxes(time);
        }
        break;
    case SYS_SDL_EVENT_GAMEPAD_AXIS_MOTION:
        if (ofGamepad) {
            Sys_ReadGamepadAxes(time);
        }
        break;
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_BUTTON_UP: {
        const int button = event.deviceButton;
        const uint8_t down = event.type == SYS_SDL_EVENT_GAMEPAD_BUTTON_DOWN ? 1 : 0;
        if (ofGamepad && button < SYS_GAMEPAD_BUTTONS && sysController.gamepadButtons[button] != down) {
            sysController.gamepadButtons[button] = down;
            Sys_QueButtonKey(Sys_GamepadButtonKey(button), down != 0, time);
        }
        break;
    }
    case SYS_SDL_EVENT_JOYSTICK_AXIS_MOTION:
        if (ofJoystick) {
            Sys_ReadJoystickAxes();
        }
        break;
    case SYS_SDL_EVENT_JOYSTICK_HAT_MOTION:
        if (ofJoystick) {
            Sys_UpdateHat(event.hatValue, time);
        }
        break;
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN:
    case SYS_SDL_EVENT_JOYSTICK_BUTTON_UP: {
        const int button = event.deviceButton;
        const uint8_t down = event.type == SYS_SDL_EVENT_JOYSTICK_BUTTON_DOWN ? 1 : 0;
        if (ofJoystick && button < SYS_JOYSTICK_BUTTONS && sysController.joystickButtons[button] != down) {
            sysController.joystickButtons[button] = down;
            Sys_QueButtonKey(Sys_JoystickButtonKey(button), down != 0, time);
        }
        break;
    }
    case SYS_SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
        Sys_HandleGyro(event, time);
        break;
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
        Sys_HandleTouchpad(event, time);
        break;
    default:
        break;
    }
}

//
// Lifecycle and settings
//

void Sys_SuspendControllerSensors() {
    if (sysController.gamepad != nullptr && sysController.gyro.enabled) {
        sdlController::SetSensorEnabled(sysController.gamepad, sdlController::SENSOR_GYRO, false);
        sysController.gyro.enabled = false;
    }
}

void Sys_ReacquireControllers() {
    Sys_ScanControllers();
    if (sysController.gamepad != nullptr) {
        Sys_ApplyGyroSetting(false);
        Sys_ReadGamepadAxes(Sys_Milliseconds());
    } else if (sysController.joystick != nullptr) {
        Sys_ReadJoystickAxes();
    }
}

void Sys_WatchControllerCVars(bool touchscreenChanged) {
    if (in_joystick.IsModified()) {
        in_joystick.ClearModified();
        if (in_joystick.GetBool()) {
            Sys_InitControllers();
        } else {
            Sys_ShutdownControllers();
        }
    }
    if (AnyModified(rumbleGroup)) {
        if (!in_joystickRumble.GetBool() || !(in_joystickRumbleScale.GetFloat() > 0.0f)) {
            Sys_StopRumble();
        }
        sysController.batteryCap = {};
    }
    if (AnyModified(motionGroup) || touchscreenChanged) {
        Sys_ApplyGyroSetting(false);
        Sys_ResetControllerMotion();
    }
    if (AnyModified(stickGroup)) {
        if (sysController.gamepad != nullptr) {
            Sys_ReadGamepadAxes(Sys_Milliseconds());
        } else if (sysController.joystick != nullptr) {
            Sys_ReadJoystickAxes();
        }
    }
}

void Sys_ClearControllerCVarChanges() {
    nuCVar* const cleared[] = {
        &in_joystick,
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
    };
    for (nuCVar* cvar : cleared) {
        cvar->ClearModified();
    }
}
