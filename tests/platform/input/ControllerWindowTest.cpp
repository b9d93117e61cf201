// Gamepads and joysticks on a real (virtual) X display, driven by SDL's virtual joysticks:
// devices coming and going, buttons, hat and triggers as engine keys, the shaped sticks in
// the axis block, rumble with its low-battery cap, the gyro and the touchpad as mouse
// motion, and the "listControllers" report. What reaches the system event ring, the
// keyboard and mouse rings and the retained UI is checked byte for byte.
//
// SDL2's virtual devices have no battery, no sensors and no touchpad. The battery and the
// gyro come from the layer's device stand-in; sensor and touchpad events are pushed
// through SDL's queue as a real device's would arrive.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "InputTestUtil.h"
#include "WindowFixture.h"
#include "corelib/CmdArgs.h"
#include "platform/input/KeyNumbers.h"
#include "platform/input/Rumble.h"
#include "platform/input/SDLController.h"
#include "platform/system/Main.h"

namespace {

// A device on SDL's virtual joystick driver, held open so that the test can move it.
class VirtualDevice {
public:
    struct description_t {
        const char* name = "Virtual Pad";
        bool gamepad = true;
        uint16_t vendor = 0;
        uint16_t product = 0;
        int axes = 6;
        int buttons = 21;
        int hats = 0;
        bool rumble = true;
        // Each rumble is also written to standard error, for a test whose process ends.
        bool echoRumble = false;
    };

    explicit VirtualDevice(const description_t& description) : description(description) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = description.gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
        desc.naxes = static_cast<Uint16>(description.axes);
        desc.nbuttons = static_cast<Uint16>(description.buttons);
        desc.nhats = static_cast<Uint16>(description.hats);
        desc.vendor_id = description.vendor;
        desc.product_id = description.product;
        if (description.gamepad) {
            desc.button_mask = (1u << description.buttons) - 1u;
            desc.axis_mask = (1u << description.axes) - 1u;
        }
        desc.name = description.name;
        desc.userdata = this;
        if (description.rumble) {
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                auto* device = static_cast<VirtualDevice*>(self);
                device->rumbles.emplace_back(low, high);
                if (device->description.echoRumble) {
                    std::fprintf(stderr, "rumble %u %u\n", low, high);
                }
                return 0;
            };
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        instance = static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(index));
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        if (description.gamepad) {
            // A virtual trigger rests at the middle of its axis; a real one is released.
            Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
            Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        }
    }

    ~VirtualDevice() { Detach(); }

    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    void Axis(int axis, int16_t value) { EXPECT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, value), 0); }
    void Button(int button, bool down) {
        EXPECT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
    }
    void Hat(int hat, uint8_t value) { EXPECT_EQ(SDL_JoystickSetVirtualHat(joystick, hat, value), 0); }

    void Detach() {
        if (joystick == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == static_cast<SDL_JoystickID>(instance)) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
    }

    std::string GUID() {
        char text[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), text, sizeof(text));
        return text;
    }

    description_t description;
    uint32_t instance = 0;
    SDL_Joystick* joystick = nullptr;
    std::vector<std::pair<uint16_t, uint16_t>> rumbles;
};

VirtualDevice::description_t Pad(const char* name, uint16_t vendor = 0x057e, uint16_t product = 0x2009) {
    VirtualDevice::description_t description;
    description.name = name;
    description.vendor = vendor;
    description.product = product;
    return description;
}

VirtualDevice::description_t Stick(const char* name, int axes, int buttons, int hats) {
    VirtualDevice::description_t description;
    description.name = name;
    description.gamepad = false;
    description.vendor = 0x1234;
    description.product = 0x0001;
    description.axes = axes;
    description.buttons = buttons;
    description.hats = hats;
    return description;
}

std::vector<int32_t> AxisBlock() {
    std::vector<int32_t> values;
    for (int i = 0; i < SYS_JOYSTICK_AXES; i++) {
        int value = 0;
        EXPECT_TRUE(Sys_GetJoystickAxis(i, value));
        values.push_back(value);
    }
    return values;
}

class ControllerWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ResetInputLayer();
        ResetControllerSettings();
        // The test's own hold on the joystick subsystem keeps its virtual devices alive
        // while the input layer quits and starts SDL's controller subsystems.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ShowWindow(Parms(1280, 720));
        for (int i = 0; i < 100 && (SDL_GetWindowFlags(Sys_GameWindow()) & SDL_WINDOW_INPUT_FOCUS) == 0;
             i++) {
            SDL_Delay(10);
            SDL_PumpEvents();
        }
        ASSERT_NE(SDL_GetWindowFlags(Sys_GameWindow()) & SDL_WINDOW_INPUT_FOCUS, 0u);
        Sys_InitInput();
        startUp = host.common.printed;
        Pump();
        Sys_GrabMouseCursor(false);
        Pump();
        ASSERT_TRUE(sysPump.appActive);
        Forget();
    }

    void TearDown() override {
        sdlController::SetDeviceStandIn(nullptr);
        Sys_ShutdownInput();
        devices.clear();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        ResetInputLayer();
        ResetControllerSettings();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        WindowTest::TearDown();
    }

    // Lets SDL update its devices and the pump handle what they report.
    void Pump() {
        for (int i = 0; i < 3; i++) {
            Sys_PumpSDLEvents();
            SDL_Delay(5);
        }
    }

    void Forget() {
        Sys_DiscardEvents();
        Sys_ClearInputRings();
        host.common.Clear();
    }

    VirtualDevice& Attach(const VirtualDevice::description_t& description) {
        devices.push_back(std::make_unique<VirtualDevice>(description));
        return *devices.back();
    }

    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void PushSensor(uint32_t instance, uint64_t microseconds, float x, float y, float z) {
        SDL_Event event = {};
        event.type = SDL_CONTROLLERSENSORUPDATE;
        event.csensor.which = static_cast<SDL_JoystickID>(instance);
        event.csensor.sensor = SDL_SENSOR_GYRO;
        event.csensor.data[0] = x;
        event.csensor.data[1] = y;
        event.csensor.data[2] = z;
        event.csensor.timestamp_us = microseconds;
        Push(event);
    }

    void PushTouchpad(Uint32 type, uint32_t instance, int finger, float x, float y) {
        SDL_Event event = {};
        event.type = type;
        event.ctouchpad.which = static_cast<SDL_JoystickID>(instance);
        event.ctouchpad.touchpad = 0;
        event.ctouchpad.finger = finger;
        event.ctouchpad.x = x;
        event.ctouchpad.y = y;
        event.ctouchpad.pressure = 1.0f;
        Push(event);
    }

    // The key events among the events now on the system ring.
    static std::vector<takenEvent_t> KeyEvents() {
        std::vector<takenEvent_t> keys;
        for (const takenEvent_t& event : TakeEvents()) {
            if (event.type == SE_KEY) {
                keys.push_back(event);
            }
        }
        return keys;
    }

    std::string startUp;
    std::vector<std::unique_ptr<VirtualDevice>> devices;
};

} // namespace

TEST_F(ControllerWindowTest, AGamepadPluggedInAfterStartUpIsOpenedByThePump) {
    EXPECT_NE(startUp.find("joystick: SDL3 initialized (no device detected).\n"), std::string::npos);
    EXPECT_FALSE(Sys_ControllerOpen());
    const VirtualDevice& pad = Attach(Pad("Virtual Pro"));
    Pump();
    EXPECT_EQ(host.common.printed, "controller: SDL gamepad capabilities: touchpads=0 gyro=no\n"
                                   "controller: opened SDL gamepad 'Virtual Pro'\n");
    EXPECT_NE(sysController.gamepad, nullptr);
    EXPECT_EQ(sysController.gamepadID, pad.instance);
    EXPECT_EQ(sysController.joystick, nullptr) << "its joystick side is not opened as well";
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{0, 0, 0, 127, 0, 0})) << "a gamepad always has look axes";
}

TEST_F(ControllerWindowTest, TheFaceLayoutNamesTheFamilyAndThePromptGlyphs) {
    // The keys and labels go by position: SDL must not move a Nintendo pad's buttons to
    // where their letters sit on other pads.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS), "0");
    const struct {
        const char* what;
        uint16_t vendor, product;
        const char* profile;
        const char* family;
        int style;
        int labels[4];
    } cases[] = {
        {"Xbox 360", 0x045e, 0x028e, "", "xbox", PROMPT_XBOX, {1, 2, 3, 4}},
        {"DualShock 4", 0x054c, 0x05c4, "", "playstation", PROMPT_PLAYSTATION, {5, 6, 7, 8}},
        {"Switch Pro", 0x057e, 0x2009, "", "nintendo", PROMPT_NINTENDO, {2, 1, 4, 3}},
        {"an unknown pad", 0x1234, 0x5678, "", "xbox", PROMPT_GENERIC, {0, 0, 0, 0}},
        {"Xbox 360 on a Steam Deck",
         0x045e,
         0x028e,
         "steamdeck",
         "steamdeck",
         PROMPT_STEAMDECK,
         {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        host.cvars.values["com_platformProfile"] = c.profile;
        {
            VirtualDevice pad(Pad(c.what, c.vendor, c.product));
            Pump();
            ASSERT_NE(sysController.gamepad, nullptr) << c.what;
            EXPECT_STREQ(in_gamepadFamily.GetString(), c.family) << c.what;
            int labels[4] = {};
            EXPECT_EQ(Sys_GetControllerPromptStyle(labels), c.style) << c.what;
            for (int i = 0; i < 4; i++) {
                EXPECT_EQ(labels[i], c.labels[i]) << c.what << " label " << i;
            }
        }
        Pump();
        EXPECT_EQ(sysController.gamepad, nullptr) << c.what << ": unplugged";
        EXPECT_STREQ(in_gamepadFamily.GetString(), "none");
    }
}

TEST_F(ControllerWindowTest, GamepadButtonsBecomeKeysOnTheEventRingAndTheKeyboardRing) {
    VirtualDevice& pad = Attach(Pad("Buttons"));
    Pump();
    Forget();
    const int before = static_cast<int>(SDL_GetTicks());
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    Pump();
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump();
    const int after = static_cast<int>(SDL_GetTicks());
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY3, true), KeyEvent(K_JOY11, true),
                                                       KeyEvent(K_JOY3, false)}));
    const std::vector<sysKeyboardEntry_t> ring = KeyboardRing();
    ASSERT_EQ(ring.size(), 3u);
    const uint32_t keys[3] = {K_JOY3, K_JOY11, K_JOY3};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ring[i].key, keys[i]);
        EXPECT_EQ(ring[i].down, i < 2 ? 1 : 0);
        EXPECT_GE(ring[i].time, before) << "the entry carries the event's time";
        EXPECT_LE(ring[i].time, after);
    }

    // While the retained UI has the input it gets the buttons, with their source code.
    Forget();
    host.retained.previewActive = true;
    host.retained.inputGeneration = 4;
    pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
    Pump();
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{RetainedEvent(4, RETAINED_INPUT_KEY, 2048 + K_JOY5, K_JOY5, 1)}));
    EXPECT_EQ(KeyboardRing().size(), 1u);
}

TEST_F(ControllerWindowTest, SticksAreShapedIntoTheAxisBlockAndWakeTheInterfaces) {
    VirtualDevice& pad = Attach(Pad("Sticks"));
    Pump();
    Forget();
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed forward
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    Pump();
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{36, 0, 0, 127, 90, 90}))
        << "move keeps its diagonal, forward is positive, look follows its curve";
    const std::vector<takenEvent_t> events = TakeEvents();
    ASSERT_FALSE(events.empty());
    for (const takenEvent_t& event : events) {
        EXPECT_EQ(event, Event(SE_JOYSTICK_AXIS, 0, 90)) << "the wake carries the largest deflection only";
    }
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "0.500015");
    EXPECT_EQ(host.cvars.values["ui_radialStickY"], "0");

    // The user-command generator stages the same values.
    ASSERT_EQ(Sys_StageJoystickAxes(), 6);
    int axis = 0;
    int value = 0;
    ASSERT_EQ(Sys_GetStagedJoystickAxis(4, axis, value), 1);
    EXPECT_EQ(axis, 4);
    EXPECT_EQ(value, 90);

    // Swapping the sticks and inverting the look takes effect at the next pump.
    in_joystickSouthpaw.SetBool(true);
    in_joystickInvertLook.SetBool(true);
    Pump();
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{90, 90, 0, 127, 50, 0}));
    EXPECT_EQ(host.cvars.values["ui_radialStickY"], "-1") << "the radial stick follows the look stick";

    // A small deflection moves nothing and wakes nobody.
    in_joystickSouthpaw.SetBool(false);
    Pump();
    Forget();
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 3000);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    Pump();
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{0, 0, 0, 127, 0, 0}));
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(ControllerWindowTest, TriggersPressTheirKeysPastTheThreshold) {
    VirtualDevice& pad = Attach(Pad("Triggers"));
    Pump();
    Forget();
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Pump();
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    Pump();
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY15, true), KeyEvent(K_JOY16, true),
                                                      KeyEvent(K_JOY15, false)}));
    EXPECT_EQ(KeyboardRing().size(), 3u);
}

TEST_F(ControllerWindowTest, UnpluggingReleasesHeldButtonsAndOpensTheNextDevice) {
    VirtualDevice& first = Attach(Pad("First"));
    Pump();
    VirtualDevice& second = Attach(Pad("Second", 0x045e, 0x028e));
    Pump();
    EXPECT_EQ(sysController.gamepadID, first.instance) << "one controller at a time";
    first.Button(SDL_CONTROLLER_BUTTON_B, true);
    first.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    Pump();
    Forget();

    first.Detach();
    Pump();
    // SDL centres the axes of a device that goes, then lets go of its buttons.
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY16, false), KeyEvent(K_JOY4, false)}))
        << "no key stays down in the engine";
    EXPECT_EQ(sysController.gamepadID, second.instance);
    EXPECT_EQ(host.common.printed, "controller: SDL gamepad capabilities: touchpads=0 gyro=no\n"
                                   "controller: opened SDL gamepad 'Second'\n");
    EXPECT_STREQ(in_gamepadFamily.GetString(), "xbox");
}

TEST_F(ControllerWindowTest, APlainJoystickGivesButtonsHatAndAxes) {
    VirtualDevice& stick = Attach(Stick("Virtual Stick", 2, 48, 1));
    Pump();
    EXPECT_EQ(
        host.common.printed,
        "controller: opened SDL joystick 'Virtual Stick' (axes=2, buttons=48, hats=1, dedicatedLook=no)\n");
    EXPECT_EQ(sysController.joystickID, stick.instance);
    EXPECT_STREQ(in_gamepadFamily.GetString(), "generic");
    Forget();

    stick.Button(40, true);
    stick.Button(47, true);
    stick.Hat(0, SDL_HAT_RIGHTUP);
    Pump();
    stick.Hat(0, SDL_HAT_CENTERED);
    stick.Button(47, false);
    Pump();
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_AUX9, true), KeyEvent(K_AUX16, true),
                                                      KeyEvent(K_JOY9, true), KeyEvent(K_JOY11, true),
                                                      KeyEvent(K_AUX16, false), KeyEvent(K_JOY9, false),
                                                      KeyEvent(K_JOY11, false)}));

    // Two axes move; without look axes the radial stick follows the movement.
    stick.Axis(0, 32767);
    stick.Axis(1, 32767);
    Pump();
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{0, 0, 0, 0, 90, -90}));
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "1");

    // A gamepad arriving replaces the joystick, whose held button is let go first.
    Forget();
    Attach(Pad("Replacement"));
    Pump();
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_AUX9, false)}));
    EXPECT_EQ(sysController.joystick, nullptr);
    EXPECT_NE(sysController.gamepad, nullptr);
}

TEST_F(ControllerWindowTest, ASixAxisJoystickHasLookAxesAndAThrottle) {
    VirtualDevice& stick = Attach(Stick("", 6, 4, 0));
    Pump();
    EXPECT_EQ(host.common.printed,
              "controller: opened SDL joystick (axes=6, buttons=4, hats=0, dedicatedLook=yes)\n");
    stick.Axis(2, -32768);
    stick.Axis(4, 32767);
    stick.Axis(5, 16384);
    Pump();
    // Up is the positive axis less the negative one, each shaped alone.
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{-127, 0, 127 - 50, 127, 0, 0}));

    in_joystickUseDedicatedLookAxes.SetInteger(0);
    in_joystickUpAxisNegative.SetInteger(4); // the same axis as up: no separate negative
    Pump();
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{0, 0, 127, 0, 0, 0}));
}

TEST_F(ControllerWindowTest, RumbleIsSentScaledAndNotRepeatedWithin40Milliseconds) {
    VirtualDevice& pad = Attach(Pad("Rumble"));
    Pump();
    EXPECT_TRUE(Sys_RumbleControllerAt(0.5f, 1.0f, 100, 1000));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{32768, 65535}}));
    EXPECT_TRUE(sysController.rumble.active);
    EXPECT_EQ(sysController.rumble.end, 1100);

    // The same request every frame is not sent again until 40 ms have passed.
    EXPECT_TRUE(Sys_RumbleControllerAt(0.5f, 1.0f, 100, 1010));
    EXPECT_EQ(sysController.rumble.sent, 1000);
    EXPECT_TRUE(Sys_RumbleControllerAt(0.5f, 1.0f, 100, 1040));
    EXPECT_EQ(sysController.rumble.sent, 1040);
    // A longer request is news at once.
    EXPECT_TRUE(Sys_RumbleControllerAt(0.5f, 1.0f, 500, 1041));
    EXPECT_EQ(sysController.rumble.sent, 1041);

    pad.rumbles.clear();
    in_joystickRumbleScale.SetFloat(0.5f);
    EXPECT_TRUE(Sys_RumbleControllerAt(0.5f, 2.0f, 100, 1050));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{16384, 32768}}))
        << "scaled, with the strengths clamped to 1 first";

    // Nothing to feel stops the rumble.
    pad.rumbles.clear();
    EXPECT_TRUE(Sys_RumbleControllerAt(0.0f, -1.0f, 100, 1060));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
    EXPECT_FALSE(sysController.rumble.active);

    // Switching rumble off stops it too.
    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 1.0f, 100, 1070));
    pad.rumbles.clear();
    in_joystickRumble.SetBool(false);
    EXPECT_FALSE(Sys_RumbleControllerAt(1.0f, 1.0f, 100, 1080));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
}

TEST_F(ControllerWindowTest, GameplayPulsesReachThePadThroughTheRumbleMix) {
    VirtualDevice& pad = Attach(Pad("Pulse"));
    Pump();
    Sys_ClearRumbleMix();
    Sys_RumblePulse(0.5f, 0.25f, 200);
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{32768, 16384}}));
    EXPECT_TRUE(sysController.rumble.active);
    Sys_ClearRumbleMix();
    Sys_SendRumble(nullptr);
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0})) << "an empty mix stops the pad";
}

TEST_F(ControllerWindowTest, ADeviceThatCannotRumbleAnswersFalse) {
    VirtualDevice::description_t description = Pad("Still");
    description.rumble = false;
    Attach(description);
    Pump();
    sysController.rumble.active = true;
    EXPECT_FALSE(Sys_RumbleControllerAt(1.0f, 1.0f, 100, 1000));
    EXPECT_FALSE(sysController.rumble.active);
}

TEST_F(ControllerWindowTest, ALowBatteryCapsRumbleAndSaysSoOncePerChange) {
    sdlController::deviceStandIn_t standIn;
    standIn.battery = true;
    standIn.powerState = sdlController::POWER_ON_BATTERY;
    standIn.powerPercent = 15;
    sdlController::SetDeviceStandIn(&standIn);
    in_joystickLowBatteryRumbleThreshold.SetInteger(20);
    VirtualDevice& pad = Attach(Pad("Battery"));
    Pump();
    host.common.Clear();

    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 0.5f, 100, 1000));
    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 0.5f, 100, 1100));
    EXPECT_EQ(pad.rumbles.front(), (std::pair<uint16_t, uint16_t>{49151, 24576})) << "0.75 of the strengths";
    EXPECT_EQ(host.common.printed, "controller: battery at 15%; capping effective rumble scale to 0.75\n");

    host.common.Clear();
    standIn.powerPercent = 12;
    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 0.5f, 100, 1200));
    EXPECT_EQ(host.common.printed, "controller: battery at 12%; capping effective rumble scale to 0.75\n");

    host.common.Clear();
    pad.rumbles.clear();
    standIn.powerState = sdlController::POWER_CHARGING;
    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 0.5f, 100, 1300));
    EXPECT_EQ(host.common.printed, "controller: battery recovered; restoring configured rumble scale.\n");
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{65535, 32768}}));

    // A cap at or above the configured scale caps nothing.
    standIn.powerState = sdlController::POWER_ON_BATTERY;
    in_joystickRumbleScale.SetFloat(0.5f);
    host.common.Clear();
    EXPECT_TRUE(Sys_RumbleControllerAt(1.0f, 0.5f, 100, 1400));
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(ControllerWindowTest, ReleasingInputAndRestartingStopTheRumbleAndLetGoOfButtons) {
    VirtualDevice& pad = Attach(Pad("Release"));
    Pump();
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Pump();
    ASSERT_TRUE(Sys_RumbleControllerAt(1.0f, 1.0f, 1000, 1000));
    Forget();
    pad.rumbles.clear();

    SDL_Event focus = {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = SDL_GetWindowID(Sys_GameWindow());
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(focus);
    Pump();
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY7, false)}));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
    EXPECT_EQ(AxisBlock(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "0");

    // "in_restart" with a rumble running stops it and opens the controller again.
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(focus);
    Pump();
    ASSERT_TRUE(Sys_RumbleControllerAt(1.0f, 1.0f, 1000, 2000));
    pad.rumbles.clear();
    host.common.Clear();
    Sys_InRestart_f(nuCmdArgs("in_restart", false));
    EXPECT_EQ(pad.rumbles, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
    EXPECT_NE(host.common.printed.find("controller: opened SDL gamepad 'Release'\n"
                                       "joystick: SDL3 initialized.\n"),
              std::string::npos);
}

TEST_F(ControllerWindowTest, QuittingStopsTheRumble) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VirtualDevice::description_t description = Pad("Quit");
    description.echoRumble = true;
    Attach(description);
    Pump();
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "started %d\n", Sys_RumbleControllerAt(1.0f, 1.0f, 5000, 1000) ? 1 : 0);
            Sys_Quit();
        },
        ::testing::ExitedWithCode(0), "rumble 65535 65535\nstarted 1\nrumble 0 0\n");
}

TEST_F(ControllerWindowTest, SwitchingJoystickInputOffClosesTheDeviceAndOnOpensItAgain) {
    VirtualDevice& pad = Attach(Pad("Switch"));
    Pump();
    pad.Button(SDL_CONTROLLER_BUTTON_X, true);
    Pump();
    Forget();
    in_joystick.SetBool(false);
    Pump();
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY6, false)}));
    EXPECT_FALSE(Sys_ControllerOpen());
    EXPECT_FALSE(sysInput.gamepadSubsystemInit);
    EXPECT_FALSE(sysInput.joystickSubsystemInit);
    int value = 7;
    EXPECT_FALSE(Sys_GetJoystickAxis(3, value));
    EXPECT_EQ(Sys_StageJoystickAxes(), 0);

    in_joystick.SetBool(true);
    Pump();
    EXPECT_TRUE(sysInput.gamepadSubsystemInit);
    EXPECT_EQ(sysController.gamepadID, pad.instance);
    EXPECT_EQ(KeyEvents(), (std::vector<takenEvent_t>{})) << "reopened with nothing held";
}

TEST_F(ControllerWindowTest, TheGyroTurnsTheViewWhileTheMouseIsCaptured) {
    sdlController::deviceStandIn_t standIn;
    standIn.gyro = true;
    standIn.gyroRate = 200.0f;
    sdlController::SetDeviceStandIn(&standIn);
    in_gyro.SetBool(true);
    in_gyro.ClearModified();
    const VirtualDevice& pad = Attach(Pad("Gyro"));
    Pump();
    EXPECT_EQ(host.common.printed, "controller: SDL gamepad capabilities: touchpads=0 gyro=yes\n"
                                   "controller: SDL gamepad gyro enabled at 200.0 Hz\n"
                                   "controller: opened SDL gamepad 'Gyro'\n");
    ASSERT_TRUE(standIn.gyroEnabled);
    Sys_GrabMouseCursor(true);
    ASSERT_TRUE(sysMouse.mouseCaptured);
    Pump();
    Forget();

    // The first reading only starts the clock; 10 ms later yaw 1 rad/s and pitch -0.5 rad/s
    // turn 26 and -13 steps.
    PushSensor(pad.instance, 1000000, 0.0f, 0.0f, 1.0f);
    PushSensor(pad.instance, 1010000, -0.5f, 0.0f, 1.0f);
    Pump();
    std::vector<takenEvent_t> events = TakeEvents();
    EXPECT_EQ(events, (std::vector<takenEvent_t>{Event(SE_MOUSE, 26, -13), Event(SE_JOYSTICK_AXIS, 0, 127)}));
    std::vector<sysMouseEntry_t> ring = MouseRing();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].action, MOUSE_ACTION_DELTA_X);
    EXPECT_EQ(ring[0].value, 26);
    EXPECT_EQ(ring[1].value, -13);

    // Fractions carry over, rates inside the dead zone count as still, a long gap counts as
    // 50 ms, and a still controller queues nothing at all.
    Forget();
    PushSensor(pad.instance, 1020000, 0.01f, 0.0f, 0.02f); // 0.52 steps of yaw
    PushSensor(pad.instance, 1030000, 0.01f, 0.0f, 0.02f); // 1.04: one step
    PushSensor(pad.instance, 3000000, 0.0f, 0.0f, 1.0f);   // 2 s later: 130 steps
    PushSensor(pad.instance, 3010000, 0.0f, 0.0f, 0.0f);   // still
    Pump();
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_MOUSE, 1, 0), Event(SE_JOYSTICK_AXIS, 0, 127),
                                         Event(SE_MOUSE, 130, 0), Event(SE_JOYSTICK_AXIS, 0, 127)}));

    // Inverted yaw and another axis for pitch.
    in_gyroInvertYaw.SetBool(true);
    in_gyroPitchAxis.SetInteger(1);
    Pump();
    Forget();
    PushSensor(pad.instance, 4000000, 0.0f, 0.0f, 0.0f);
    PushSensor(pad.instance, 4010000, 5.0f, 1.0f, 1.0f);
    Pump();
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_MOUSE, -26, 26), Event(SE_JOYSTICK_AXIS, 0, 127)}));

    // With the mouse free the gyro only keeps time.
    Sys_GrabMouseCursor(false);
    Pump();
    Forget();
    PushSensor(pad.instance, 5000000, 0.0f, 0.0f, 0.0f);
    PushSensor(pad.instance, 5010000, 0.0f, 0.0f, 3.0f);
    Pump();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(sysController.gyro.timestamp, 5010000000u);
}

TEST_F(ControllerWindowTest, TheGyroSensorFollowsTheSettingAndTheBackground) {
    sdlController::deviceStandIn_t standIn;
    standIn.gyro = true;
    sdlController::SetDeviceStandIn(&standIn);
    const VirtualDevice& pad = Attach(Pad("Gyro"));
    Pump();
    EXPECT_EQ(host.common.printed, "controller: SDL gamepad capabilities: touchpads=0 gyro=yes\n"
                                   "controller: opened SDL gamepad 'Gyro'\n")
        << "the sensor stays off without in_gyro";
    EXPECT_FALSE(standIn.gyroEnabled);

    host.common.Clear();
    in_gyro.SetBool(true);
    Pump();
    EXPECT_TRUE(standIn.gyroEnabled);
    EXPECT_TRUE(sysController.gyro.enabled);
    EXPECT_EQ(host.common.printed, "") << "settings apply quietly";

    Sys_EnterBackground(0, "test");
    EXPECT_FALSE(standIn.gyroEnabled) << "no sensor runs in the background";
    Sys_ReturnToForeground(0, "test");
    EXPECT_TRUE(standIn.gyroEnabled);

    // A sensor that refuses is reported when the gyro was wanted.
    host.common.Clear();
    standIn.gyroEnableFails = true;
    SDL_Event remapped = {};
    remapped.type = SDL_CONTROLLERDEVICEREMAPPED;
    remapped.cdevice.which = static_cast<Sint32>(pad.instance);
    Push(remapped);
    Pump();
    EXPECT_EQ(host.common.printed,
              "controller: SDL gamepad capabilities: touchpads=0 gyro=yes\n"
              "controller: failed to enable SDL gamepad gyro: the stand-in gyro refuses\n");
    EXPECT_FALSE(sysController.gyro.enabled);
}

TEST_F(ControllerWindowTest, TheTouchpadMovesTheMenuCursorInModeOne) {
    const VirtualDevice& pad = Attach(Pad("Touchpad"));
    Pump();
    FakeUserInterface gui;
    host.session.guiActive = true;
    host.activeGui = &gui;
    Sys_UpdateMouseCapture();
    Pump();
    ASSERT_TRUE(Sys_UICursorWanted());
    in_touchpadMode.SetInteger(1);
    Pump();
    Forget();

    PushTouchpad(SDL_CONTROLLERTOUCHPADDOWN, pad.instance, 0, 0.5f, 0.5f);
    PushTouchpad(SDL_CONTROLLERTOUCHPADDOWN, pad.instance, 1, 0.9f, 0.9f); // a second finger is ignored
    PushTouchpad(SDL_CONTROLLERTOUCHPADMOTION, pad.instance, 1, 0.1f, 0.1f);
    PushTouchpad(SDL_CONTROLLERTOUCHPADMOTION, pad.instance, 0, 0.6f, 0.55f);
    Pump();
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_MOUSE, 128, 36), Event(SE_JOYSTICK_AXIS, 0, 127)}))
        << "a tenth of the pad is a tenth of the window";
    const std::vector<sysMouseEntry_t> ring = MouseRing();
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].action, MOUSE_ACTION_DELTA_X);
    EXPECT_EQ(ring[0].value, 128);
    EXPECT_EQ(ring[1].action, MOUSE_ACTION_DELTA_Y);
    EXPECT_EQ(ring[1].value, 36);

    // Lifting the finger ends the tracking; the next finger starts afresh.
    Forget();
    PushTouchpad(SDL_CONTROLLERTOUCHPADUP, pad.instance, 0, 0.6f, 0.55f);
    PushTouchpad(SDL_CONTROLLERTOUCHPADDOWN, pad.instance, 1, 0.25f, 0.25f);
    PushTouchpad(SDL_CONTROLLERTOUCHPADMOTION, pad.instance, 1, 0.25f, 0.5f);
    Pump();
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_MOUSE, 0, 180), Event(SE_JOYSTICK_AXIS, 0, 127)}));

    // Mouse-look mode leaves the menu cursor alone; a position change is only recorded.
    in_touchpadMode.SetInteger(2);
    Pump();
    PushTouchpad(SDL_CONTROLLERTOUCHPADDOWN, pad.instance, 0, 0.5f, 0.5f);
    PushTouchpad(SDL_CONTROLLERTOUCHPADMOTION, pad.instance, 0, 0.7f, 0.5f);
    Pump();
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FLOAT_EQ(sysController.touchpad.x, 0.7f);

    // Off: nothing is tracked, only a lift is honoured.
    in_touchpadMode.SetInteger(0);
    Pump();
    EXPECT_FALSE(sysController.touchpad.tracked) << "a setting change forgets the finger";
    PushTouchpad(SDL_CONTROLLERTOUCHPADDOWN, pad.instance, 0, 0.5f, 0.5f);
    Pump();
    EXPECT_FALSE(sysController.touchpad.tracked);
}

TEST_F(ControllerWindowTest, ListControllersReportsTheDevicesAndTheirRoutes) {
    Sys_ListControllers_f(nuCmdArgs("listControllers", false));
    const std::string header =
        "SDL3 controller diagnostics:\n"
        "  in_joystick=on gamepadSubsystem=active joystickSubsystem=active\n"
        "  Steam Deck profile: no autoFrameCap=on deckFrameCap=0 com_maxfps=0\n"
        "  touchscreen route: on activeFinger=no\n"
        "  rumble: enabled=on scale=1.000 lowBatteryThreshold=0 lowBatteryScale=0.750 "
        "lowBatteryCapActive=no\n"
        "  SDL controller hints: HIDAPI=<unset> enhancedReports=<unset> backgroundEvents=<unset> PS4=<unset> "
        "PS5=<unset> Steam=<unset> Switch=<unset> Switch2=<unset> Xbox=<unset>\n";
    EXPECT_EQ(host.common.printed, header + "  active gamepad: none\n"
                                            "  active joystick: none\n"
                                            "  SDL gamepads (0):\n"
                                            "  SDL joysticks (0):\n");

    VirtualDevice& pad = Attach(Pad("Virtual Pro"));
    VirtualDevice& stick = Attach(Stick("Virtual Stick", 2, 8, 0));
    Pump();
    host.common.Clear();
    Sys_ListControllers_f(nuCmdArgs("listControllers", false));
    const std::string padID = std::to_string(pad.instance);
    const std::string stickID = std::to_string(stick.instance);
    EXPECT_EQ(
        host.common.printed,
        header + "  active gamepad: id=" + padID +
            " name=Virtual Pro\n"
            "    path: <unreported>\n"
            "    serial: <unreported>\n"
            "    guid: " +
            pad.GUID() +
            "\n"
            "    type: switchpro realType=switchpro steamHandle=no\n"
            "    prompt glyphs: nintendo, face layout: nintendo\n"
            "    power: unknown\n"
            "    touchpads: 0\n"
            "    gyro: no\n"
            "    accelerometer: no\n"
            "    gyro route: cvar=off enabled=no sensitivity=1.000 deadZone=0.015 yawAxis=2 pitchAxis=0 "
            "invertYaw=off invertPitch=off\n"
            "    touchpad route: mode=0 sensitivity=1.000 trackedFinger=no\n"
            "  active joystick: none\n"
            "  SDL gamepads (1):\n"
            "    [0] id=" +
            padID +
            " active name=Virtual Pro type=switchpro realType=switchpro path=<unreported>\n"
            "  SDL joysticks (2):\n"
            "    [0] id=" +
            padID +
            " active gamepad=yes name=Virtual Pro type=gamepad path=<unreported>\n"
            "    [1] id=" +
            stickID + " gamepad=no name=Virtual Stick type=flight-stick path=<unreported>\n");

    // The joystick alone, with a battery and a prompt style of the player's choosing.
    sdlController::deviceStandIn_t standIn;
    standIn.battery = true;
    standIn.powerState = sdlController::POWER_ON_BATTERY;
    standIn.powerPercent = 40;
    sdlController::SetDeviceStandIn(&standIn);
    pad.Detach();
    Pump();
    ASSERT_EQ(sysController.joystickID, stick.instance);
    host.common.Clear();
    Sys_ListControllers_f(nuCmdArgs("listControllers", false));
    const std::string& text = host.common.printed;
    EXPECT_NE(text.find("  active gamepad: none\n"
                        "  active joystick: id=" +
                        stickID +
                        " name=Virtual Stick\n"
                        "    path: <unreported>\n"
                        "    serial: <unreported>\n"
                        "    guid: " +
                        stick.GUID() +
                        "\n"
                        "    type: flight-stick axes=2 buttons=8 hats=0 dedicatedLook=no\n"
                        "    power: on-battery 40%\n"
                        "  SDL gamepads (0):\n"),
              std::string::npos)
        << text;
}
