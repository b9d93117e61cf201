// Rumble on the open controller: strengths scaled and capped while the battery runs low,
// repeated requests of the same strengths not sent again within 40 ms, and the stop.

#include "corelib/Lib.h"
#include "platform/system/Clock.h"
#include "platform/input/Controllers.h"
#include "platform/input/Rumble.h"
#include "platform/input/SDLController.h"

namespace {

constexpr int32_t BOOL_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_BOOL;
constexpr int32_t FLOAT_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_FLOAT;
constexpr int32_t INTEGER_FLAGS = CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_INTEGER;

} // namespace

nuCVar in_joystickRumble("in_joystickRumble", "1", BOOL_FLAGS, "enable controller rumble/haptic feedback");
nuCVar in_joystickRumbleScale("in_joystickRumbleScale", "1.0", FLOAT_FLAGS,
                              "controller rumble strength scale", 0.0f, 2.0f);
nuCVar in_joystickLowBatteryRumbleThreshold(
    "in_joystickLowBatteryRumbleThreshold", "0", INTEGER_FLAGS,
    "controller battery percent where rumble output is capped (0 = disabled)", 0.0f, 100.0f);
nuCVar in_joystickLowBatteryRumbleScale(
    "in_joystickLowBatteryRumbleScale", "0.75", FLOAT_FLAGS,
    "maximum effective controller rumble scale below the low-battery threshold", 0.0f, 2.0f);

namespace {

// The same strengths asked for again this soon are still running.
constexpr int RESEND_INTERVAL = 40;

// Signed difference, so the 32-bit millisecond clock may wrap.
int Since(int now, int then) {
    return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(then));
}

int Later(int time, int milliseconds) {
    return static_cast<int>(static_cast<unsigned>(time) + static_cast<unsigned>(milliseconds));
}

uint16_t MotorStrength(float strength, double scale) {
    const double v = Sys_ClampSetting(strength, 0.0, 1.0) * scale;
    if (!(v > 0.0)) {
        return 0;
    }
    if (v >= 1.0) {
        return 65535;
    }
    return static_cast<uint16_t>(v * 65535.0 + 0.5);
}

bool Send(uint16_t low, uint16_t high, uint32_t duration) {
    if (sysController.gamepad != nullptr) {
        return SDL_GameControllerRumble(sysController.gamepad, low, high, duration) == 0;
    }
    if (sysController.joystick != nullptr) {
        return SDL_JoystickRumble(sysController.joystick, low, high, duration) == 0;
    }
    return false;
}

SDL_Joystick* OpenJoystick() {
    if (sysController.gamepad != nullptr) {
        return SDL_GameControllerGetJoystick(sysController.gamepad);
    }
    return sysController.joystick;
}

// The rumble scale after the low-battery cap.
double EffectiveScale() {
    const double scale = Sys_ClampSetting(in_joystickRumbleScale.GetFloat(), 0.0, 2.0);
    const double cap = Sys_ClampSetting(in_joystickLowBatteryRumbleScale.GetFloat(), 0.0, 2.0);
    const int threshold = in_joystickLowBatteryRumbleThreshold.GetInteger();
    if (scale <= 0.0 || scale <= cap || threshold < 1) {
        Sys_NoteBatteryCap(false, -1, static_cast<float>(cap));
        return scale;
    }
    int percent = -1;
    const int state = sdlController::PowerInfo(OpenJoystick(), percent);
    const bool capped = state == sdlController::POWER_ON_BATTERY && percent >= 0 && percent <= threshold;
    Sys_NoteBatteryCap(capped, percent, static_cast<float>(cap));
    return capped ? cap : scale;
}

void StopActive() {
    if (sysController.rumble.active) {
        Sys_StopRumble();
    }
}

} // namespace

bool Sys_RumbleController(float lowStrength, float highStrength, int durationMsec) {
    return Sys_RumbleControllerAt(lowStrength, highStrength, durationMsec, Sys_Milliseconds());
}

bool Sys_RumbleControllerAt(float lowStrength, float highStrength, int durationMsec, int now) {
    auto& rumble = sysController.rumble;
    if (!in_joystick.GetBool() || !in_joystickRumble.GetBool() || durationMsec <= 0) {
        StopActive();
        return false;
    }
    if (!Sys_ControllerOpen()) {
        rumble = {};
        return false;
    }
    const double scale = EffectiveScale();
    const uint16_t low = MotorStrength(lowStrength, scale);
    const uint16_t high = MotorStrength(highStrength, scale);
    if (low == 0 && high == 0) {
        StopActive();
        return true;
    }
    if (rumble.active && Since(now, rumble.end) >= 0) {
        rumble = {};
    }
    const int end = Later(now, durationMsec);
    if (rumble.active && rumble.low == low && rumble.high == high &&
        Since(now, rumble.sent) < RESEND_INTERVAL && Since(Later(rumble.end, RESEND_INTERVAL), end) >= 0) {
        // Still running, and long enough: the same request every frame is not news.
        return true;
    }
    if (!Send(low, high, static_cast<uint32_t>(durationMsec))) {
        rumble = {};
        return false;
    }
    rumble.active = true;
    rumble.low = low;
    rumble.high = high;
    rumble.end = end;
    rumble.sent = now;
    return true;
}

void Sys_StopRumble() {
    Send(0, 0, 0);
    sysController.rumble = {};
}

void Sys_NoteBatteryCap(bool capped, int percent, float capScale) {
    auto& cap = sysController.batteryCap;
    if (capped == cap.active && (!capped || percent == cap.percent)) {
        return;
    }
    if (capped) {
        nuLib::Printf("controller: battery at %d%%; capping effective rumble scale to %.2f\n", percent,
                      static_cast<double>(capScale));
    } else {
        nuLib::Printf("controller: battery recovered; restoring configured rumble scale.\n");
    }
    cap.active = capped;
    cap.percent = capped ? percent : -1;
}
