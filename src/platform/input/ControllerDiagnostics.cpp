// What the interfaces and the player learn about the controller: the prompt glyphs that
// match its face buttons, and the "listControllers" report of devices, sensors, touchpads,
// batteries and the settings that route them.

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "platform/input/Controllers.h"
#include "platform/input/Input.h"
#include "platform/input/Mouse.h"
#include "platform/input/SDLController.h"
#include "platform/video/Video.h"

nuCVar
    in_promptStyle("in_promptStyle", "0", CVAR_SYSTEM | CVAR_STATIC | CVAR_ARCHIVE | CVAR_INTEGER,
                   "controller prompt glyphs: 0 the controller's own, 1 Xbox, 2 PlayStation, 3 Nintendo, 4 "
                   "Steam Deck, 5 generic",
                   0.0f, 5.0f);

namespace {

constexpr int STYLE_OWN = 0;
constexpr int STYLE_GENERIC = 5;

const char* const styleNames[] = {"generic", "xbox", "playstation", "nintendo", "steamdeck"};

bool SteamDeckProfile() {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    return cvars != nullptr && nuStr::Icmp(cvars->GetCVarString("com_platformProfile"), "steamdeck") == 0;
}

void SetLabels(int labels[4], int south, int east, int west, int north) {
    labels[0] = south;
    labels[1] = east;
    labels[2] = west;
    labels[3] = north;
}

const char* Text(const char* text) {
    return text != nullptr && text[0] != '\0' ? text : "<unreported>";
}

const char* Hint(const char* name) {
    const char* value = SDL_GetHint(name);
    return value != nullptr && value[0] != '\0' ? value : "<unset>";
}

const char* OnOff(bool value) {
    return value ? "on" : "off";
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

const char* PowerStateName(int state) {
    switch (state) {
    case sdlController::POWER_ERROR:
        return "error";
    case sdlController::POWER_UNKNOWN:
        return "unknown";
    case sdlController::POWER_ON_BATTERY:
        return "on-battery";
    case sdlController::POWER_NO_BATTERY:
        return "no-battery";
    case sdlController::POWER_CHARGING:
        return "charging";
    case sdlController::POWER_CHARGED:
        return "charged";
    default:
        return "unrecognized";
    }
}

const char* JoystickTypeName(int type) {
    static const char* const names[] = {"unknown",      "gamepad",   "wheel",  "arcade-stick",
                                        "flight-stick", "dance-pad", "guitar", "drum-kit",
                                        "arcade-pad",   "throttle",  "count"};
    return type >= 0 && type < static_cast<int>(sizeof(names) / sizeof(names[0])) ? names[type]
                                                                                  : "unrecognized";
}

void PrintPower(SDL_Joystick* joystick) {
    int percent = -1;
    const int state = sdlController::PowerInfo(joystick, percent);
    if (percent >= 0) {
        nuLib::Printf("    power: %s %d%%\n", PowerStateName(state), percent);
    } else {
        nuLib::Printf("    power: %s\n", PowerStateName(state));
    }
}

void PrintSensor(SDL_GameController* gamepad, int sensor, const char* name) {
    if (!sdlController::HasSensor(gamepad, sensor)) {
        nuLib::Printf("    %s: no\n", name);
        return;
    }
    const bool enabled = sdlController::SensorEnabled(gamepad, sensor);
    const float rate = sdlController::SensorDataRate(gamepad, sensor);
    if (rate > 0.0f) {
        nuLib::Printf("    %s: yes enabled=%s rate=%.1f Hz\n", name, YesNo(enabled),
                      static_cast<double>(rate));
    } else {
        nuLib::Printf("    %s: yes enabled=%s rate=unreported\n", name, YesNo(enabled));
    }
}

void PrintGUID(SDL_Joystick* joystick) {
    char guid[64];
    sdlController::GUIDString(joystick, guid, sizeof(guid));
    nuLib::Printf("    guid: %s\n", Text(guid));
}

void PrintGamepad(SDL_GameController* gamepad) {
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(gamepad);
    nuLib::Printf("  active gamepad: id=%u name=%s\n", sysController.gamepadID,
                  Text(SDL_GameControllerName(gamepad)));
    nuLib::Printf("    path: %s\n", Text(SDL_GameControllerPath(gamepad)));
    nuLib::Printf("    serial: %s\n", Text(SDL_GameControllerGetSerial(gamepad)));
    PrintGUID(joystick);
    nuLib::Printf("    type: %s realType=%s steamHandle=%s\n",
                  Text(sdlController::StringForGamepadType(sdlController::GamepadType(gamepad))),
                  Text(sdlController::StringForGamepadType(sdlController::RealGamepadType(gamepad))),
                  YesNo(sdlController::SteamHandle(gamepad) != 0));
    int labels[4];
    const int style = Sys_GetControllerPromptStyle(labels);
    nuLib::Printf("    prompt glyphs: %s%s, face layout: %s\n", styleNames[style],
                  in_promptStyle.GetInteger() >= 1 ? " (in_promptStyle)" : "", in_gamepadFamily.GetString());
    PrintPower(joystick);
    const int touchpads = SDL_GameControllerGetNumTouchpads(gamepad);
    nuLib::Printf("    touchpads: %d\n", touchpads);
    for (int i = 0; i < touchpads; i++) {
        nuLib::Printf("      [%d] fingers=%d\n", i, SDL_GameControllerGetNumTouchpadFingers(gamepad, i));
    }
    PrintSensor(gamepad, sdlController::SENSOR_GYRO, "gyro");
    PrintSensor(gamepad, sdlController::SENSOR_ACCEL, "accelerometer");
    nuLib::Printf("    gyro route: cvar=%s enabled=%s sensitivity=%.3f deadZone=%.3f yawAxis=%d pitchAxis=%d "
                  "invertYaw=%s invertPitch=%s\n",
                  OnOff(in_gyro.GetBool()), YesNo(sysController.gyro.enabled),
                  static_cast<double>(in_gyroSensitivity.GetFloat()),
                  static_cast<double>(in_gyroDeadZone.GetFloat()),
                  static_cast<int>(Sys_ClampSetting(in_gyroYawAxis.GetInteger(), 0, 2)),
                  static_cast<int>(Sys_ClampSetting(in_gyroPitchAxis.GetInteger(), 0, 2)),
                  OnOff(in_gyroInvertYaw.GetBool()), OnOff(in_gyroInvertPitch.GetBool()));
    nuLib::Printf("    touchpad route: mode=%d sensitivity=%.3f trackedFinger=%s\n",
                  in_touchpadMode.GetInteger(), static_cast<double>(in_touchpadSensitivity.GetFloat()),
                  YesNo(sysController.touchpad.tracked));
}

void PrintJoystick(SDL_Joystick* joystick) {
    nuLib::Printf("  active joystick: id=%u name=%s\n", sysController.joystickID,
                  Text(SDL_JoystickName(joystick)));
    nuLib::Printf("    path: %s\n", Text(SDL_JoystickPath(joystick)));
    nuLib::Printf("    serial: %s\n", Text(SDL_JoystickGetSerial(joystick)));
    PrintGUID(joystick);
    const int axes = SDL_JoystickNumAxes(joystick);
    nuLib::Printf("    type: %s axes=%d buttons=%d hats=%d dedicatedLook=%s\n",
                  JoystickTypeName(SDL_JoystickGetType(joystick)), axes, SDL_JoystickNumButtons(joystick),
                  SDL_JoystickNumHats(joystick), YesNo(Sys_JoystickHasDedicatedLook(axes)));
    PrintPower(joystick);
}

bool IsOpenDevice(uint32_t instance) {
    return (sysController.gamepad != nullptr && sysController.gamepadID == instance) ||
           (sysController.joystick != nullptr && sysController.joystickID == instance);
}

} // namespace

int Sys_GetControllerPromptStyle(int labels[4]) {
    SetLabels(labels, 0, 0, 0, 0);
    int style = in_promptStyle.GetInteger();
    style = style < STYLE_OWN || style > STYLE_GENERIC ? STYLE_OWN : style;
    if (style == STYLE_OWN) {
        nuCVarSystem* cvars = nuLib::hostCVarSystem;
        if (cvars != nullptr && cvars->IsInitialized() && SteamDeckProfile()) {
            SetLabels(labels, sdlController::LABEL_A, sdlController::LABEL_B, sdlController::LABEL_X,
                      sdlController::LABEL_Y);
            return PROMPT_STEAMDECK;
        }
        style = STYLE_GENERIC;
        SDL_GameController* gamepad = sysController.gamepad;
        switch (gamepad != nullptr ? sdlController::GamepadType(gamepad) : sdlController::TYPE_UNKNOWN) {
        case sdlController::TYPE_XBOX360:
        case sdlController::TYPE_XBOXONE:
            style = PROMPT_XBOX;
            break;
        case sdlController::TYPE_PS3:
        case sdlController::TYPE_PS4:
        case sdlController::TYPE_PS5:
            style = PROMPT_PLAYSTATION;
            break;
        case sdlController::TYPE_SWITCH_PRO:
        case sdlController::TYPE_JOYCON_LEFT:
        case sdlController::TYPE_JOYCON_RIGHT:
        case sdlController::TYPE_JOYCON_PAIR:
            style = PROMPT_NINTENDO;
            break;
        default:
            break;
        }
        if (style != STYLE_GENERIC) {
            const int real[4] = {
                sdlController::ButtonLabel(gamepad, sdlController::BUTTON_SOUTH),
                sdlController::ButtonLabel(gamepad, sdlController::BUTTON_EAST),
                sdlController::ButtonLabel(gamepad, sdlController::BUTTON_WEST),
                sdlController::ButtonLabel(gamepad, sdlController::BUTTON_NORTH),
            };
            if (real[0] != 0 && real[1] != 0 && real[2] != 0 && real[3] != 0) {
                SetLabels(labels, real[0], real[1], real[2], real[3]);
                return style;
            }
        }
    }
    switch (style) {
    case PROMPT_XBOX:
    case PROMPT_STEAMDECK:
        SetLabels(labels, sdlController::LABEL_A, sdlController::LABEL_B, sdlController::LABEL_X,
                  sdlController::LABEL_Y);
        return style;
    case PROMPT_PLAYSTATION:
        SetLabels(labels, sdlController::LABEL_CROSS, sdlController::LABEL_CIRCLE,
                  sdlController::LABEL_SQUARE, sdlController::LABEL_TRIANGLE);
        return style;
    case PROMPT_NINTENDO:
        SetLabels(labels, sdlController::LABEL_B, sdlController::LABEL_A, sdlController::LABEL_Y,
                  sdlController::LABEL_X);
        return style;
    default:
        return PROMPT_GENERIC;
    }
}

void Sys_ListControllers_f(const nuCmdArgs&) {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    nuLib::Printf("SDL3 controller diagnostics:\n");
    nuLib::Printf("  in_joystick=%s gamepadSubsystem=%s joystickSubsystem=%s\n", OnOff(in_joystick.GetBool()),
                  sysInput.gamepadSubsystemInit ? "active" : "inactive",
                  sysInput.joystickSubsystemInit ? "active" : "inactive");
    nuLib::Printf("  Steam Deck profile: %s autoFrameCap=%s deckFrameCap=%d com_maxfps=%d\n",
                  YesNo(SteamDeckProfile()), OnOff(com_steamDeckAutoFrameCap.GetBool()),
                  com_steamDeckFrameCap.GetInteger(),
                  cvars != nullptr ? cvars->GetCVarInteger("com_maxfps") : 0);
    nuLib::Printf("  touchscreen route: %s activeFinger=%s\n", OnOff(in_touchscreen.GetBool()),
                  YesNo(sysMouse.touch.tracked));
    nuLib::Printf("  rumble: enabled=%s scale=%.3f lowBatteryThreshold=%d lowBatteryScale=%.3f "
                  "lowBatteryCapActive=%s\n",
                  OnOff(in_joystickRumble.GetBool()), static_cast<double>(in_joystickRumbleScale.GetFloat()),
                  in_joystickLowBatteryRumbleThreshold.GetInteger(),
                  static_cast<double>(in_joystickLowBatteryRumbleScale.GetFloat()),
                  YesNo(sysController.batteryCap.active));
    nuLib::Printf("  SDL controller hints: HIDAPI=%s enhancedReports=%s backgroundEvents=%s PS4=%s PS5=%s "
                  "Steam=%s Switch=%s Switch2=%s Xbox=%s\n",
                  Hint("SDL_JOYSTICK_HIDAPI"), Hint("SDL_JOYSTICK_ENHANCED_REPORTS"),
                  Hint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), Hint("SDL_JOYSTICK_HIDAPI_PS4"),
                  Hint("SDL_JOYSTICK_HIDAPI_PS5"), Hint("SDL_JOYSTICK_HIDAPI_STEAM"),
                  Hint("SDL_JOYSTICK_HIDAPI_SWITCH"), Hint("SDL_JOYSTICK_HIDAPI_SWITCH2"),
                  Hint("SDL_JOYSTICK_HIDAPI_XBOX"));
    if (sysController.gamepad != nullptr) {
        PrintGamepad(sysController.gamepad);
    } else {
        nuLib::Printf("  active gamepad: none\n");
    }
    if (sysController.joystick != nullptr) {
        PrintJoystick(sysController.joystick);
    } else {
        nuLib::Printf("  active joystick: none\n");
    }
    const std::vector<uint32_t> gamepads = sdlController::GetGamepads();
    nuLib::Printf("  SDL gamepads (%d):\n", static_cast<int>(gamepads.size()));
    for (size_t i = 0; i < gamepads.size(); i++) {
        const uint32_t id = gamepads[i];
        nuLib::Printf("    [%d] id=%u%s name=%s type=%s realType=%s path=%s\n", static_cast<int>(i), id,
                      IsOpenDevice(id) ? " active" : "", Text(sdlController::GamepadNameForID(id)),
                      Text(sdlController::StringForGamepadType(sdlController::GamepadTypeForID(id))),
                      Text(sdlController::StringForGamepadType(sdlController::RealGamepadTypeForID(id))),
                      Text(sdlController::GamepadPathForID(id)));
    }
    const std::vector<uint32_t> joysticks = sdlController::GetJoysticks();
    nuLib::Printf("  SDL joysticks (%d):\n", static_cast<int>(joysticks.size()));
    for (size_t i = 0; i < joysticks.size(); i++) {
        const uint32_t id = joysticks[i];
        nuLib::Printf("    [%d] id=%u%s gamepad=%s name=%s type=%s path=%s\n", static_cast<int>(i), id,
                      IsOpenDevice(id) ? " active" : "", YesNo(sdlController::IsGamepad(id)),
                      Text(sdlController::JoystickNameForID(id)),
                      JoystickTypeName(sdlController::JoystickTypeForID(id)),
                      Text(sdlController::JoystickPathForID(id)));
    }
}
