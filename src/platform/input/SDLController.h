#pragma once
// The SDL controller calls as the gamepad and joystick layer uses them, with SDL3's model
// over the SDL2 that Debian packages: devices named by their instance identifier, face
// buttons labelled by position, SDL3's gamepad types, and a power state with a percentage.
// Only src/platform sources include this header.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sdlController {

// SDL3's power states.
enum powerState_t : int {
    POWER_ERROR = -1,
    POWER_UNKNOWN = 0,
    POWER_ON_BATTERY = 1,
    POWER_NO_BATTERY = 2,
    POWER_CHARGING = 3,
    POWER_CHARGED = 4,
};

// SDL3's labels of the face buttons.
enum buttonLabel_t : int {
    LABEL_UNKNOWN = 0,
    LABEL_A = 1,
    LABEL_B = 2,
    LABEL_X = 3,
    LABEL_Y = 4,
    LABEL_CROSS = 5,
    LABEL_CIRCLE = 6,
    LABEL_SQUARE = 7,
    LABEL_TRIANGLE = 8,
};

// SDL3's gamepad types.
enum gamepadType_t : int {
    TYPE_UNKNOWN = 0,
    TYPE_STANDARD,
    TYPE_XBOX360,
    TYPE_XBOXONE,
    TYPE_PS3,
    TYPE_PS4,
    TYPE_PS5,
    TYPE_SWITCH_PRO,
    TYPE_JOYCON_LEFT,
    TYPE_JOYCON_RIGHT,
    TYPE_JOYCON_PAIR,
    TYPE_COUNT,
};

// Sensors, numbered alike in SDL2 and SDL3.
constexpr int SENSOR_ACCEL = 1;
constexpr int SENSOR_GYRO = 2;

// Gamepad buttons by position and the gamepad axes, in SDL3's numbering (SDL2 numbers its
// first 21 buttons and its axes the same way).
enum gamepadButton_t : int {
    BUTTON_SOUTH = 0,
    BUTTON_EAST,
    BUTTON_WEST,
    BUTTON_NORTH,
    BUTTON_BACK,
    BUTTON_GUIDE,
    BUTTON_START,
    BUTTON_LEFT_STICK,
    BUTTON_RIGHT_STICK,
    BUTTON_LEFT_SHOULDER,
    BUTTON_RIGHT_SHOULDER,
    BUTTON_DPAD_UP,
    BUTTON_DPAD_DOWN,
    BUTTON_DPAD_LEFT,
    BUTTON_DPAD_RIGHT,
    BUTTON_MISC1,
    BUTTON_RIGHT_PADDLE1,
    BUTTON_LEFT_PADDLE1,
    BUTTON_RIGHT_PADDLE2,
    BUTTON_LEFT_PADDLE2,
    BUTTON_TOUCHPAD,
    BUTTON_MISC2,
    BUTTON_MISC3,
    BUTTON_MISC4,
    BUTTON_MISC5,
    BUTTON_MISC6,
    BUTTON_COUNT,
};

enum gamepadAxis_t : int {
    AXIS_LEFTX = 0,
    AXIS_LEFTY,
    AXIS_RIGHTX,
    AXIS_RIGHTY,
    AXIS_LEFT_TRIGGER,
    AXIS_RIGHT_TRIGGER,
};

// SDL3 reports face buttons by position; SDL2 by default reports a Nintendo pad's by their
// labels, so its south button (labelled B) would arrive as the east one. Asks SDL for
// positions before the gamepad subsystem starts; a user's own setting of the hint wins.
void ReportFaceButtonsByPosition();

// The instance identifiers of the devices SDL knows, in SDL's order; the gamepads are the
// devices that SDL's gamepad database can map.
std::vector<uint32_t> GetGamepads();
std::vector<uint32_t> GetJoysticks();
bool IsGamepad(uint32_t instance);

// Null on failure, with SDL's error set.
SDL_GameController* OpenGamepad(uint32_t instance);
SDL_Joystick* OpenJoystick(uint32_t instance);
uint32_t JoystickInstance(SDL_Joystick* joystick);

// What SDL says of a device that is not open; null or TYPE_UNKNOWN when it says nothing.
const char* GamepadNameForID(uint32_t instance);
const char* GamepadPathForID(uint32_t instance);
int GamepadTypeForID(uint32_t instance);
int RealGamepadTypeForID(uint32_t instance);
const char* JoystickNameForID(uint32_t instance);
const char* JoystickPathForID(uint32_t instance);
int JoystickTypeForID(uint32_t instance);

// SDL2 lets no mapping override the type, so the real type is the type.
int GamepadType(SDL_GameController* gamepad);
int RealGamepadType(SDL_GameController* gamepad);
// SDL3's name of a type: "standard", "xbox360", "ps4", "switchpro"...; null for unknown.
const char* StringForGamepadType(int type);
// The label on the button at a face position, from the gamepad's face style: SDL3 reads
// the style from the gamepad type (Sony symbols, Nintendo's B-A-Y-X, else A-B-X-Y).
int ButtonLabel(SDL_GameController* gamepad, int button);
// SDL2 has no Steam Input handles: always 0.
uint64_t SteamHandle(SDL_GameController* gamepad);

// The device's power state, with the percentage (-1 when unknown). SDL2 reports battery
// bands only: a band answers its upper bound (empty 5, low 20, medium 70, full 100).
int PowerInfo(SDL_Joystick* joystick, int& percent);

bool HasSensor(SDL_GameController* gamepad, int sensor);
bool SetSensorEnabled(SDL_GameController* gamepad, int sensor, bool enabled);
bool SensorEnabled(SDL_GameController* gamepad, int sensor);
float SensorDataRate(SDL_GameController* gamepad, int sensor);

// The joystick's GUID as 32 hexadecimal digits.
void GUIDString(SDL_Joystick* joystick, char* buffer, int size);

// What SDL2's virtual devices cannot show: a battery and a gyro (tests). With a stand-in
// set, every device reports its battery and every gamepad its gyro; null restores SDL.
struct deviceStandIn_t {
    bool battery = false;
    int powerState = POWER_UNKNOWN;
    int powerPercent = -1;
    bool gyro = false;
    bool gyroEnableFails = false;
    float gyroRate = 0.0f;
    // What the layer asked for last.
    bool gyroEnabled = false;
    int gyroEnableCalls = 0;
};
void SetDeviceStandIn(deviceStandIn_t* standIn);

} // namespace sdlController
