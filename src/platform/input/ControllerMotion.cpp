// The gamepad's gyro and touchpad as mouse motion: the gyro turns the view while the mouse
// is captured, the touchpad moves the menu cursor or the view as in_touchpadMode says.

#include "corelib/Lib.h"
#include "platform/input/Controllers.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Mouse.h"
#include "platform/input/SDLController.h"
#include "platform/input/SDLInput.h"
#include "platform/video/Video.h"

namespace {

constexpr int32_t BOOL_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_BOOL;
constexpr int32_t FLOAT_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_FLOAT;
constexpr int32_t INTEGER_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_INTEGER;

} // namespace

nuCVar in_gyro("in_gyro", "0", BOOL_FLAGS, "enable SDL gamepad gyro as mouse-look input");
nuCVar in_gyroSensitivity("in_gyroSensitivity", "1.0", FLOAT_FLAGS, "SDL gamepad gyro mouse-look sensitivity",
                          0.0f, 8.0f);
nuCVar in_gyroDeadZone("in_gyroDeadZone", "0.015", FLOAT_FLAGS,
                       "ignore SDL gamepad gyro rates below this radians-per-second threshold", 0.0f, 2.0f);
nuCVar in_gyroYawAxis("in_gyroYawAxis", "2", INTEGER_FLAGS, "SDL gamepad gyro data index used for yaw", 0.0f,
                      2.0f);
nuCVar in_gyroPitchAxis("in_gyroPitchAxis", "0", INTEGER_FLAGS, "SDL gamepad gyro data index used for pitch",
                        0.0f, 2.0f);
nuCVar in_gyroInvertYaw("in_gyroInvertYaw", "0", BOOL_FLAGS, "invert SDL gamepad gyro yaw");
nuCVar in_gyroInvertPitch("in_gyroInvertPitch", "0", BOOL_FLAGS, "invert SDL gamepad gyro pitch");
nuCVar in_touchpadMode("in_touchpadMode", "0", INTEGER_FLAGS,
                       "SDL gamepad touchpad mode: 0=off, 1=menu cursor, 2=mouse-look, 3=button-only", 0.0f,
                       3.0f);
nuCVar in_touchpadSensitivity("in_touchpadSensitivity", "1.0", FLOAT_FLAGS,
                              "SDL gamepad touchpad motion sensitivity", 0.0f, 8.0f);

namespace {

// Radians per second to mouse steps per second at sensitivity 1.
constexpr double GYRO_STEPS_PER_RADIAN = 2600.0;
// A longer gap between two readings is a pause, not a turn.
constexpr double GYRO_MAX_INTERVAL = 0.05;
constexpr float STEP_LIMIT = 32767.0f;

enum touchpadMode_t {
    TOUCHPAD_OFF = 0,
    TOUCHPAD_MENU_CURSOR = 1,
    TOUCHPAD_MOUSE_LOOK = 2,
    TOUCHPAD_BUTTON_ONLY = 3,
};

void ClearGyroMotion() {
    sysController.gyro.timestamp = 0;
    sysController.gyro.remainderX = 0.0f;
    sysController.gyro.remainderY = 0.0f;
}

void UntrackTouchpad() {
    sysController.touchpad.tracked = false;
    sysController.touchpad.touchpad = -1;
    sysController.touchpad.finger = -1;
}

// Motion from the controller counts like the mouse's, and wakes the interfaces. Nothing is
// queued for a reading that moved less than a step: a still controller reports hundreds
// of times a second.
void QueMotion(int dx, int dy, int time) {
    if (dx != 0 || dy != 0) {
        Sys_QueMouseMotion(dx, dy, time);
        Sys_QueEvent(time, SE_JOYSTICK_AXIS, 0, 127, 0, nullptr);
    }
}

} // namespace

void Sys_ResetControllerMotion() {
    ClearGyroMotion();
    UntrackTouchpad();
    sysController.touchpad.x = 0.0f;
    sysController.touchpad.y = 0.0f;
    sysController.touchpad.remainderX = 0.0f;
    sysController.touchpad.remainderY = 0.0f;
}

void Sys_ApplyGyroSetting(bool log) {
    sysController.gyro.enabled = false;
    ClearGyroMotion();
    SDL_GameController* gamepad = sysController.gamepad;
    if (gamepad == nullptr) {
        return;
    }
    const int touchpads = SDL_GameControllerGetNumTouchpads(gamepad);
    const bool hasGyro = sdlController::HasSensor(gamepad, sdlController::SENSOR_GYRO);
    if (log) {
        nuLib::Printf("controller: SDL gamepad capabilities: touchpads=%d gyro=%s\n", touchpads,
                      hasGyro ? "yes" : "no");
    }
    if (!hasGyro) {
        return;
    }
    const bool want = in_joystick.GetBool() && in_gyro.GetBool();
    if (!sdlController::SetSensorEnabled(gamepad, sdlController::SENSOR_GYRO, want)) {
        if (want) {
            nuLib::Printf("controller: failed to enable SDL gamepad gyro: %s\n", SDL_GetError());
        }
        return;
    }
    sysController.gyro.enabled = want;
    if (log && want) {
        const float rate = sdlController::SensorDataRate(gamepad, sdlController::SENSOR_GYRO);
        if (rate > 0.0f) {
            nuLib::Printf("controller: SDL gamepad gyro enabled at %.1f Hz\n", static_cast<double>(rate));
        } else {
            nuLib::Printf("controller: SDL gamepad gyro enabled\n");
        }
    }
}

void Sys_HandleGyro(const sysSDLEvent_t& event, int time) {
    if (!in_joystick.GetBool() || !in_gyro.GetBool() || sysController.gamepad == nullptr ||
        event.which != sysController.gamepadID || event.sensor != sdlController::SENSOR_GYRO) {
        return;
    }
    if (!sysController.gyro.enabled) {
        Sys_ApplyGyroSetting(false);
        if (!sysController.gyro.enabled) {
            return;
        }
    }
    const uint64_t t = event.sensorTimestamp != 0 ? event.sensorTimestamp : event.timestamp;
    auto& gyro = sysController.gyro;
    if (!sysMouse.mouseCaptured || Sys_UICursorWanted()) {
        // Nothing to turn: the next reading starts afresh from here.
        gyro.timestamp = t;
        gyro.remainderX = 0.0f;
        gyro.remainderY = 0.0f;
        return;
    }
    if (t == 0 || gyro.timestamp == 0 || gyro.timestamp >= t) {
        gyro.timestamp = t;
        return;
    }
    const double dt = Sys_ClampSetting(static_cast<double>(t - gyro.timestamp) / 1e9, 0.0, GYRO_MAX_INTERVAL);
    gyro.timestamp = t;
    if (dt == 0.0) {
        return;
    }
    const double sensitivity = Sys_ClampSetting(in_gyroSensitivity.GetFloat(), 0.0, 8.0);
    if (sensitivity == 0.0) {
        return;
    }
    const double deadZone = Sys_ClampSetting(in_gyroDeadZone.GetFloat(), 0.0, 2.0);
    const int yawAxis = static_cast<int>(Sys_ClampSetting(in_gyroYawAxis.GetInteger(), 0, 2));
    const int pitchAxis = static_cast<int>(Sys_ClampSetting(in_gyroPitchAxis.GetInteger(), 0, 2));
    double yaw = event.sensorData[yawAxis];
    double pitch = event.sensorData[pitchAxis];
    if (std::fabs(yaw) < deadZone) {
        yaw = 0.0;
    }
    if (std::fabs(pitch) < deadZone) {
        pitch = 0.0;
    }
    if (in_gyroInvertYaw.GetBool()) {
        yaw = -yaw;
    }
    if (in_gyroInvertPitch.GetBool()) {
        pitch = -pitch;
    }
    const double scale = dt * GYRO_STEPS_PER_RADIAN * sensitivity;
    const int dx = Sys_TakeMotionSteps(static_cast<float>(yaw * scale), gyro.remainderX, STEP_LIMIT);
    const int dy = Sys_TakeMotionSteps(static_cast<float>(pitch * scale), gyro.remainderY, STEP_LIMIT);
    QueMotion(dx, dy, time);
}

void Sys_HandleTouchpad(const sysSDLEvent_t& event, int time) {
    if (!in_joystick.GetBool() || sysController.gamepad == nullptr ||
        event.which != sysController.gamepadID) {
        return;
    }
    auto& pad = sysController.touchpad;
    const bool ofTrackedFinger = pad.tracked && pad.touchpad == event.touchpad && pad.finger == event.finger;
    const int mode = in_touchpadMode.GetInteger();
    if (mode != TOUCHPAD_MENU_CURSOR && mode != TOUCHPAD_MOUSE_LOOK) {
        // Off or button-only (the click still comes as the touchpad button): only let go.
        if (event.type == SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP && ofTrackedFinger) {
            UntrackTouchpad();
        }
        return;
    }
    switch (event.type) {
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
        if (pad.tracked) {
            return;
        }
        pad.tracked = true;
        pad.touchpad = event.touchpad;
        pad.finger = event.finger;
        pad.x = event.x;
        pad.y = event.y;
        pad.remainderX = 0.0f;
        pad.remainderY = 0.0f;
        return;
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_UP:
        if (ofTrackedFinger) {
            UntrackTouchpad();
        }
        return;
    case SYS_SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
        break;
    default:
        return;
    }
    if (!ofTrackedFinger) {
        return;
    }
    const bool moves =
        mode == TOUCHPAD_MENU_CURSOR ? Sys_UICursorWanted() : sysMouse.mouseCaptured && !Sys_UICursorWanted();
    if (!moves) {
        pad.x = event.x;
        pad.y = event.y;
        return;
    }
    int width = 0;
    int height = 0;
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || !sdlInput::GetWindowSize(window, width, height)) {
        width = 0;
        height = 0;
    }
    width = width < 1 ? 640 : width;
    height = height < 1 ? 480 : height;
    const double sensitivity = Sys_ClampSetting(in_touchpadSensitivity.GetFloat(), 0.0, 8.0);
    const float deltaX = static_cast<float>((static_cast<double>(event.x) - pad.x) * width * sensitivity);
    const float deltaY = static_cast<float>((static_cast<double>(event.y) - pad.y) * height * sensitivity);
    const int dx = Sys_TakeMotionSteps(deltaX, pad.remainderX, STEP_LIMIT);
    const int dy = Sys_TakeMotionSteps(deltaY, pad.remainderY, STEP_LIMIT);
    pad.x = event.x;
    pad.y = event.y;
    QueMotion(dx, dy, time);
}
