// SDL3's controller model over SDL2; see SDLController.h.

#include "platform/input/SDLController.h"

#include <cstring>

namespace sdlController {

namespace {

deviceStandIn_t* standIn = nullptr;

// SDL2 names a device that is not open by its index in the current device list.
int IndexOfInstance(uint32_t instance) {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0 && static_cast<uint32_t>(id) == instance) {
            return i;
        }
    }
    return -1;
}

int TypeFromSDL2(SDL_GameControllerType type) {
    switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360:
        return TYPE_XBOX360;
    case SDL_CONTROLLER_TYPE_XBOXONE:
        return TYPE_XBOXONE;
    case SDL_CONTROLLER_TYPE_PS3:
        return TYPE_PS3;
    case SDL_CONTROLLER_TYPE_PS4:
        return TYPE_PS4;
    case SDL_CONTROLLER_TYPE_PS5:
        return TYPE_PS5;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        return TYPE_SWITCH_PRO;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
        return TYPE_JOYCON_LEFT;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
        return TYPE_JOYCON_RIGHT;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
        return TYPE_JOYCON_PAIR;
    case SDL_CONTROLLER_TYPE_UNKNOWN:
        return TYPE_UNKNOWN;
    default:
        // Virtual, Luna, Stadia, Shield: SDL3 knows them as standard gamepads.
        return TYPE_STANDARD;
    }
}

bool StandInGyro(int sensor) {
    return standIn != nullptr && standIn->gyro && sensor == SENSOR_GYRO;
}

} // namespace

void ReportFaceButtonsByPosition() {
    SDL_SetHintWithPriority(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0", SDL_HINT_DEFAULT);
}

std::vector<uint32_t> GetGamepads() {
    std::vector<uint32_t> instances;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0 && SDL_IsGameController(i) == SDL_TRUE) {
            instances.push_back(static_cast<uint32_t>(id));
        }
    }
    return instances;
}

std::vector<uint32_t> GetJoysticks() {
    std::vector<uint32_t> instances;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; i++) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id >= 0) {
            instances.push_back(static_cast<uint32_t>(id));
        }
    }
    return instances;
}

bool IsGamepad(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 && SDL_IsGameController(index) == SDL_TRUE;
}

SDL_GameController* OpenGamepad(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    if (index < 0) {
        SDL_SetError("Invalid joystick instance ID");
        return nullptr;
    }
    return SDL_GameControllerOpen(index);
}

SDL_Joystick* OpenJoystick(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    if (index < 0) {
        SDL_SetError("Invalid joystick instance ID");
        return nullptr;
    }
    return SDL_JoystickOpen(index);
}

uint32_t JoystickInstance(SDL_Joystick* joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    return id >= 0 ? static_cast<uint32_t>(id) : 0u;
}

const char* GamepadNameForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? SDL_GameControllerNameForIndex(index) : nullptr;
}

const char* GamepadPathForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? SDL_GameControllerPathForIndex(index) : nullptr;
}

int GamepadTypeForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? TypeFromSDL2(SDL_GameControllerTypeForIndex(index)) : TYPE_UNKNOWN;
}

int RealGamepadTypeForID(uint32_t instance) {
    return GamepadTypeForID(instance);
}

const char* JoystickNameForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? SDL_JoystickNameForIndex(index) : nullptr;
}

const char* JoystickPathForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? SDL_JoystickPathForIndex(index) : nullptr;
}

int JoystickTypeForID(uint32_t instance) {
    const int index = IndexOfInstance(instance);
    return index >= 0 ? static_cast<int>(SDL_JoystickGetDeviceType(index)) : SDL_JOYSTICK_TYPE_UNKNOWN;
}

int GamepadType(SDL_GameController* gamepad) {
    return gamepad != nullptr ? TypeFromSDL2(SDL_GameControllerGetType(gamepad)) : TYPE_UNKNOWN;
}

int RealGamepadType(SDL_GameController* gamepad) {
    return GamepadType(gamepad);
}

const char* StringForGamepadType(int type) {
    static const char* const names[TYPE_COUNT] = {
        nullptr, "standard",  "xbox360",    "xboxone",     "ps3",        "ps4",
        "ps5",   "switchpro", "joyconleft", "joyconright", "joyconpair",
    };
    return type >= 0 && type < TYPE_COUNT ? names[type] : nullptr;
}

int ButtonLabel(SDL_GameController* gamepad, int button) {
    if (gamepad == nullptr || button < BUTTON_SOUTH || button > BUTTON_NORTH) {
        return LABEL_UNKNOWN;
    }
    static const int abxy[4] = {LABEL_A, LABEL_B, LABEL_X, LABEL_Y};
    static const int bayx[4] = {LABEL_B, LABEL_A, LABEL_Y, LABEL_X};
    static const int sony[4] = {LABEL_CROSS, LABEL_CIRCLE, LABEL_SQUARE, LABEL_TRIANGLE};
    switch (GamepadType(gamepad)) {
    case TYPE_PS3:
    case TYPE_PS4:
    case TYPE_PS5:
        return sony[button];
    case TYPE_SWITCH_PRO:
    case TYPE_JOYCON_LEFT:
    case TYPE_JOYCON_RIGHT:
    case TYPE_JOYCON_PAIR:
        return bayx[button];
    default:
        return abxy[button];
    }
}

uint64_t SteamHandle(SDL_GameController*) {
    return 0;
}

int PowerInfo(SDL_Joystick* joystick, int& percent) {
    percent = -1;
    if (standIn != nullptr && standIn->battery) {
        percent = standIn->powerPercent;
        return standIn->powerState;
    }
    if (joystick == nullptr) {
        return POWER_ERROR;
    }
    switch (SDL_JoystickCurrentPowerLevel(joystick)) {
    case SDL_JOYSTICK_POWER_UNKNOWN:
        return POWER_UNKNOWN;
    case SDL_JOYSTICK_POWER_EMPTY:
        percent = 5;
        return POWER_ON_BATTERY;
    case SDL_JOYSTICK_POWER_LOW:
        percent = 20;
        return POWER_ON_BATTERY;
    case SDL_JOYSTICK_POWER_MEDIUM:
        percent = 70;
        return POWER_ON_BATTERY;
    case SDL_JOYSTICK_POWER_FULL:
        percent = 100;
        return POWER_ON_BATTERY;
    case SDL_JOYSTICK_POWER_WIRED:
        return POWER_CHARGING;
    case SDL_JOYSTICK_POWER_MAX:
        return POWER_CHARGED;
    default:
        return POWER_ERROR;
    }
}

bool HasSensor(SDL_GameController* gamepad, int sensor) {
    if (gamepad == nullptr) {
        return false;
    }
    if (StandInGyro(sensor)) {
        return true;
    }
    return SDL_GameControllerHasSensor(gamepad, static_cast<SDL_SensorType>(sensor)) == SDL_TRUE;
}

bool SetSensorEnabled(SDL_GameController* gamepad, int sensor, bool enabled) {
    if (gamepad == nullptr) {
        SDL_SetError("Parameter 'gamepad' is invalid");
        return false;
    }
    if (StandInGyro(sensor)) {
        standIn->gyroEnableCalls++;
        if (standIn->gyroEnableFails) {
            SDL_SetError("the stand-in gyro refuses");
            return false;
        }
        standIn->gyroEnabled = enabled;
        return true;
    }
    return SDL_GameControllerSetSensorEnabled(gamepad, static_cast<SDL_SensorType>(sensor),
                                              enabled ? SDL_TRUE : SDL_FALSE) == 0;
}

bool SensorEnabled(SDL_GameController* gamepad, int sensor) {
    if (gamepad == nullptr) {
        return false;
    }
    if (StandInGyro(sensor)) {
        return standIn->gyroEnabled;
    }
    return SDL_GameControllerIsSensorEnabled(gamepad, static_cast<SDL_SensorType>(sensor)) == SDL_TRUE;
}

float SensorDataRate(SDL_GameController* gamepad, int sensor) {
    if (gamepad == nullptr) {
        return 0.0f;
    }
    if (StandInGyro(sensor)) {
        return standIn->gyroRate;
    }
    return SDL_GameControllerGetSensorDataRate(gamepad, static_cast<SDL_SensorType>(sensor));
}

void GUIDString(SDL_Joystick* joystick, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    buffer[0] = '\0';
    if (joystick != nullptr) {
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), buffer, size);
    }
}

void SetDeviceStandIn(deviceStandIn_t* newStandIn) {
    standIn = newStandIn;
}

} // namespace sdlController
