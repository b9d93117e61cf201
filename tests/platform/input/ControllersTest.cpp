// The controller layer without a device: the stick response, triggers with their
// hysteresis, the hat, the key tables, the published axes and their staging, the prompt
// glyphs, the low-battery cap report and rumble with nothing to rumble.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "InputTestUtil.h"
#include "TestHost.h"
#include "platform/input/InputBatches.h"
#include "platform/input/KeyNumbers.h"
#include "platform/system/MainThread.h"
#include "platform/input/Rumble.h"

namespace {

class ControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputLayer();
        ResetControllerSettings();
        sysController = sysControllerState_t{};
    }
    void TearDown() override {
        ResetInputLayer();
        ResetControllerSettings();
        sysController = sysControllerState_t{};
    }

    TestHost host;
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(StickShape, OnlyTheLengthIsReshaped) {
    const struct {
        const char* what;
        int x, y;
        float deadZone, curve, scale;
        int outX, outY;
    } cases[] = {
        {"10% inside the dead zone", 3277, 0, 0.18f, 1.0f, 1.0f, 0, 0},
        {"full diagonal keeps its direction", 32767, 32767, 0.18f, 1.0f, 1.0f, 90, 90},
        {"half deflection on the look curve", 16384, 0, 0.18f, 1.35f, 1.0f, 36, 0},
        {"the same downwards", 0, -16384, 0.18f, 1.35f, 1.0f, 0, -36},
        {"-32768 counts as full", -32768, 0, 0.18f, 1.0f, 1.0f, -127, 0},
        {"centred with no dead zone", 0, 0, 0.0f, 1.0f, 1.0f, 0, 0},
        {"a curve that is not a number is linear", 16384, 0, 0.18f, NaN, 1.0f, 50, 0},
        {"a curve below 1 is linear", 16384, 0, 0.18f, 0.5f, 1.0f, 50, 0},
        {"a curve above 3 is 3", 16384, 0, 0.0f, 5.0f, 1.0f, 16, 0},
        {"a dead zone that is not a number is none", 16384, 0, NaN, 1.0f, 1.0f, 64, 0},
        {"a dead zone above 0.95 is 0.95", 32767, 0, 2.0f, 1.0f, 1.0f, 127, 0},
        {"scale 4 saturates", 16384, 0, 0.0f, 1.0f, 4.0f, 127, 0},
        {"scale 0 is 0.1", 32767, 0, 0.0f, 1.0f, 0.0f, 13, 0},
        {"a scale that is not a number is 0.1", 32767, 0, 0.0f, 1.0f, NaN, 13, 0},
    };
    for (const auto& c : cases) {
        int x = 99;
        int y = 99;
        Sys_ShapeStick(c.x, c.y, c.deadZone, c.curve, c.scale, x, y);
        EXPECT_EQ(x, c.outX) << c.what;
        EXPECT_EQ(y, c.outY) << c.what;
    }
}

TEST(ControllerKeys, ButtonsMapToTheirEngineKeys) {
    const int gamepad[SYS_GAMEPAD_BUTTONS] = {199, 200, 202, 201, 204, 213, 203, 209, 210,
                                              197, 198, 205, 206, 208, 207, 219, 215, 216,
                                              217, 218, 214, 220, 221, 222, 223, 225};
    for (int button = 0; button < SYS_GAMEPAD_BUTTONS; button++) {
        EXPECT_EQ(Sys_GamepadButtonKey(button), gamepad[button]) << "gamepad button " << button;
    }
    EXPECT_EQ(Sys_GamepadButtonKey(26), 0);
    EXPECT_EQ(Sys_GamepadButtonKey(-1), 0);

    const struct {
        int button;
        int key;
    } joystick[] = {{0, K_JOY1},  {26, K_JOY27}, {27, K_JOY28}, {31, K_JOY32}, {32, K_AUX1},
                    {33, K_AUX2}, {40, K_AUX9},  {47, K_AUX16}, {48, 0},       {-1, 0}};
    for (const auto& c : joystick) {
        EXPECT_EQ(Sys_JoystickButtonKey(c.button), c.key) << "joystick button " << c.button;
    }
    for (int button = 0; button < SYS_JOYSTICK_BUTTONS; button++) {
        EXPECT_NE(Sys_JoystickButtonKey(button), 224) << "224 is not a joystick key";
    }
}

TEST_F(ControllersTest, ATriggerHoldsDownToEightBelowTheThreshold) {
    // 0.35 of 127 is 44: pressed at 44, still held at 36, let go at 35.
    const struct {
        int level;
        bool pressed;
    } steps[] = {{43, false}, {44, true}, {36, true}, {35, false}, {40, false}, {44, true}, {0, false}};
    bool was = false;
    int time = 100;
    std::vector<takenEvent_t> events;
    std::vector<sysKeyboardEntry_t> entries;
    for (const auto& step : steps) {
        Sys_UpdateTriggerKeys(step.level, 0, time);
        if (step.pressed != was) {
            events.push_back(KeyEvent(K_JOY16, step.pressed));
            entries.push_back(KeyEntry(K_JOY16, step.pressed, time));
            was = step.pressed;
        }
        time++;
    }
    EXPECT_EQ(TakeEvents(), events);
    EXPECT_EQ(KeyboardRing(), entries);

    // The right trigger is JOY15.
    Sys_ClearInputRings();
    Sys_UpdateTriggerKeys(0, 127, 7);
    Sys_UpdateTriggerKeys(0, 0, 8);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY15, true), KeyEvent(K_JOY15, false)}));
}

TEST_F(ControllersTest, TheThresholdSetsWhereTriggersPressAndRelease) {
    const struct {
        const char* threshold;
        int pressAt;   // the lowest level that presses
        int releaseAt; // the highest level that lets go once pressed
    } cases[] = {{"0", 1, 0}, {"0.05", 6, 0}, {"1", 127, 118}, {"nan", 1, 0}};
    for (const auto& c : cases) {
        in_joystickTriggerThreshold.SetString(c.threshold);
        sysController.triggers[0] = 0;
        Sys_ClearInputRings();
        Sys_DiscardEvents();
        Sys_UpdateTriggerKeys(c.pressAt - 1, 0, 1);
        EXPECT_EQ(sysController.triggers[0], 0) << c.threshold;
        Sys_UpdateTriggerKeys(c.pressAt, 0, 2);
        EXPECT_EQ(sysController.triggers[0], 1) << c.threshold;
        Sys_UpdateTriggerKeys(c.releaseAt + 1, 0, 3);
        EXPECT_EQ(sysController.triggers[0], 1) << c.threshold << " holds above the release level";
        Sys_UpdateTriggerKeys(c.releaseAt, 0, 4);
        EXPECT_EQ(sysController.triggers[0], 0) << c.threshold;
    }
}

TEST_F(ControllersTest, ControllerKeysGoToTheRetainedUIWhileItHasTheInput) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 9;
    Sys_UpdateTriggerKeys(127, 0, 40);
    Sys_UpdateTriggerKeys(0, 0, 41);
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{RetainedEvent(9, RETAINED_INPUT_KEY, 2260, K_JOY16, 1),
                                         RetainedEvent(9, RETAINED_INPUT_KEY, 2260, K_JOY16, 0)}));
    EXPECT_EQ(KeyboardRing(),
              (std::vector<sysKeyboardEntry_t>{KeyEntry(K_JOY16, true, 40), KeyEntry(K_JOY16, false, 41)}))
        << "the keyboard ring sees every transition";
}

TEST_F(ControllersTest, HatDirectionsArePressedAndReleasedInTheirOrder) {
    Sys_UpdateHat(SYS_HAT_UP | SYS_HAT_RIGHT, 1);
    Sys_UpdateHat(SYS_HAT_RIGHT | SYS_HAT_DOWN, 2);
    Sys_UpdateHat(SYS_HAT_LEFT, 3);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{
                                KeyEvent(K_JOY9, true),
                                KeyEvent(K_JOY11, true), // up, right
                                KeyEvent(K_JOY9, false),
                                KeyEvent(K_JOY10, true), // up off, down on
                                KeyEvent(K_JOY10, false),
                                KeyEvent(K_JOY11, false),
                                KeyEvent(K_JOY12, true),
                            }));
    EXPECT_EQ(sysController.hat, SYS_HAT_LEFT);
    Sys_ClearInputRings();
    Sys_ReleaseJoystickButtons(4);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_JOY12, false)}))
        << "the release lets go of the hat, after a reset record the retained UI does not want now";
}

TEST_F(ControllersTest, HeldButtonsAreReleasedWithTheirKeysAfterAResetRecord) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 3;
    sysController.gamepadButtons[0] = 1;
    sysController.gamepadButtons[14] = 1;
    sysController.triggers[0] = 1;
    sysController.triggers[1] = 1;
    Sys_ReleaseGamepadButtons(70);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{
                                RetainedEvent(3, RETAINED_INPUT_RESET),
                                RetainedEvent(3, RETAINED_INPUT_KEY, 2048 + K_JOY3, K_JOY3, 0),
                                RetainedEvent(3, RETAINED_INPUT_KEY, 2048 + K_JOY11, K_JOY11, 0),
                                RetainedEvent(3, RETAINED_INPUT_KEY, 2260, K_JOY16, 0),
                                RetainedEvent(3, RETAINED_INPUT_KEY, 2259, K_JOY15, 0),
                            }));
    EXPECT_EQ(KeyboardRing(),
              (std::vector<sysKeyboardEntry_t>{KeyEntry(K_JOY3, false, 70), KeyEntry(K_JOY11, false, 70),
                                               KeyEntry(K_JOY16, false, 70), KeyEntry(K_JOY15, false, 70)}));
    for (uint8_t held : sysController.gamepadButtons) {
        EXPECT_EQ(held, 0);
    }
}

// Controller keys share the keyboard ring with everything else: at 511 entries the next
// one pushes out the oldest, a tagged one included, and every outstanding ticket goes
// stale with it, so a driver halfway through a batch learns that it lost input.
TEST_F(ControllersTest, AControllerKeyThatOverflowsTheKeyboardRingMakesTicketsStale) {
    ASSERT_NE(Sys_ClaimMainThread(), 0u);
    sysCallTicket_t ticket = {};
    ticket.words[SYS_TICKET_TOKEN] = Sys_MainThreadToken();
    ticket.words[SYS_TICKET_GENERATION] = Sys_CurrentSerial();
    for (int i = SYS_TICKET_GENERATION + 1; i < SYS_TICKET_DEPTH; i++) {
        ticket.words[i] = 0xB0 + static_cast<uint64_t>(i); // the issuer's identity
    }
    ticket.words[SYS_TICKET_CLOSING] = 0xC1;
    const auto queTagged = [&](uint32_t key, int32_t time) {
        sysKeyboardTransfer_t transfer = {};
        transfer.entry = KeyEntry(key, true, time);
        transfer.side.ticket = ticket;
        return Sys_QueTicketedKeyEvent(transfer);
    };
    // The driver collected 'a' into a batch; 'b' waits in the ring.
    ASSERT_TRUE(queTagged('a', 1));
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    ASSERT_TRUE(queTagged('b', 2));

    // The hat goes up and down 510 times; the engine drains the event ring as it goes.
    for (int i = 0; i < SYS_INPUT_RING - 2; i++) {
        Sys_UpdateHat(i % 2 == 0 ? SYS_HAT_UP : 0, 100 + i);
        if (i % 100 == 99) {
            TakeEvents();
        }
    }
    TakeEvents();
    ASSERT_EQ(KeyboardRing().size(), 511u);
    const uint64_t generation = Sys_CurrentSerial();
    ASSERT_EQ(generation, ticket.words[SYS_TICKET_GENERATION]) << "nothing was dropped yet";
    sysInputBatch_t current = {};
    sysKeyboardTransfer_t peeked = {};
    EXPECT_EQ(Sys_PeekKeyboardBatch(batch, current, peeked), GATE_DONE);

    Sys_UpdateHat(SYS_HAT_UP, 700);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
    const std::vector<sysKeyboardEntry_t> ring = KeyboardRing();
    ASSERT_EQ(ring.size(), 511u);
    EXPECT_EQ(ring.front(), KeyEntry(K_JOY9, true, 100)) << "the tagged 'b' was the oldest";
    EXPECT_EQ(ring.back(), KeyEntry(K_JOY9, true, 700));
    // The slot the dropped entry left is the free one at the tail, wiped with its ticket.
    const auto& freed = sysInputRings.keyboard.slots[sysInputRings.keyboard.tail];
    const sysKeyboardRing_t::slot_t empty = {};
    EXPECT_EQ(std::memcmp(&freed, &empty, sizeof(freed)), 0);
    EXPECT_FALSE(Sys_CheckMainThreadTicket(ticket));
    EXPECT_EQ(Sys_PeekKeyboardBatch(batch, current, peeked), GATE_REFUSED) << "the batch is stale";
    EXPECT_EQ(Sys_TakeKeyboardBatchEntry(batch, peeked), GATE_REFUSED);
}

TEST_F(ControllersTest, AxesAreReadOnlyInsideTheBlockAndWhileJoystickInputIsOn) {
    int value = 5;
    EXPECT_TRUE(Sys_GetJoystickAxis(0, value));
    EXPECT_EQ(value, 0);
    for (int index : {-1, 6}) {
        value = 5;
        EXPECT_FALSE(Sys_GetJoystickAxis(index, value)) << index;
        EXPECT_EQ(value, 0) << index;
    }
    EXPECT_EQ(Sys_StageJoystickAxes(), 6);
    for (int i = 0; i < 6; i++) {
        int axis = -1;
        value = -1;
        EXPECT_EQ(Sys_GetStagedJoystickAxis(i, axis, value), 1);
        EXPECT_EQ(axis, i);
        EXPECT_EQ(value, 0);
    }
    int axis = 5;
    EXPECT_EQ(Sys_GetStagedJoystickAxis(6, axis, value), 0);
    EXPECT_EQ(axis, 0);

    in_joystick.SetBool(false);
    value = 5;
    EXPECT_FALSE(Sys_GetJoystickAxis(0, value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Sys_StageJoystickAxes(), 0);
    axis = 5;
    value = 5;
    EXPECT_EQ(Sys_GetStagedJoystickAxis(0, axis, value), 0);
    EXPECT_EQ(axis, 0);
    EXPECT_EQ(value, 0);
}

TEST_F(ControllersTest, ClearingTheInputRingsClearsTheJoystickStaging) {
    ASSERT_EQ(Sys_StageJoystickAxes(), 6);
    Sys_ResetInput();
    int axis = 0;
    int value = 0;
    EXPECT_EQ(Sys_GetStagedJoystickAxis(0, axis, value), 0);
}

TEST_F(ControllersTest, CentringTheSticksCentresTheRadialStick) {
    Sys_SetRadialStick(32767, -40000);
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "1");
    EXPECT_EQ(host.cvars.values["ui_radialStickY"], "-1");
    Sys_SetRadialStick(-16384, 8192);
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "-0.500015");
    EXPECT_EQ(host.cvars.values["ui_radialStickY"], "0.250008");
    Sys_ResetControllerState();
    EXPECT_EQ(host.cvars.values["ui_radialStickX"], "0");
    EXPECT_EQ(host.cvars.values["ui_radialStickY"], "0");
}

TEST_F(ControllersTest, PromptStylesWithoutAGamepad) {
    const struct {
        const char* setting;
        int style;
        int labels[4];
    } cases[] = {
        {"0", PROMPT_GENERIC, {0, 0, 0, 0}},     {"1", PROMPT_XBOX, {1, 2, 3, 4}},
        {"2", PROMPT_PLAYSTATION, {5, 6, 7, 8}}, {"3", PROMPT_NINTENDO, {2, 1, 4, 3}},
        {"4", PROMPT_STEAMDECK, {1, 2, 3, 4}},   {"5", PROMPT_GENERIC, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        in_promptStyle.SetString(c.setting);
        int labels[4] = {9, 9, 9, 9};
        EXPECT_EQ(Sys_GetControllerPromptStyle(labels), c.style) << c.setting;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(labels[i], c.labels[i]) << c.setting << " label " << i;
        }
    }

    // The controller's own style on a Steam Deck, once the settings are up.
    in_promptStyle.SetString("0");
    host.cvars.values["com_platformProfile"] = "SteamDeck";
    int labels[4] = {};
    EXPECT_EQ(Sys_GetControllerPromptStyle(labels), PROMPT_STEAMDECK);
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[3], 4);
    host.cvars.initialized = false;
    EXPECT_EQ(Sys_GetControllerPromptStyle(labels), PROMPT_GENERIC);
}

TEST_F(ControllersTest, TheBatteryCapIsReportedOncePerChange) {
    Sys_NoteBatteryCap(false, -1, 0.75f);
    EXPECT_EQ(host.common.printed, "") << "no cap to recover from";
    Sys_NoteBatteryCap(true, 15, 0.75f);
    Sys_NoteBatteryCap(true, 15, 0.75f);
    EXPECT_EQ(host.common.printed, "controller: battery at 15%; capping effective rumble scale to 0.75\n");
    EXPECT_TRUE(sysController.batteryCap.active);
    EXPECT_EQ(sysController.batteryCap.percent, 15);
    host.common.Clear();
    Sys_NoteBatteryCap(true, 12, 0.75f);
    EXPECT_EQ(host.common.printed, "controller: battery at 12%; capping effective rumble scale to 0.75\n");
    host.common.Clear();
    Sys_NoteBatteryCap(false, 30, 0.75f);
    Sys_NoteBatteryCap(false, 40, 0.75f);
    EXPECT_EQ(host.common.printed, "controller: battery recovered; restoring configured rumble scale.\n");
    EXPECT_EQ(sysController.batteryCap.percent, -1);
}

TEST_F(ControllersTest, NothingRumblesWithoutAController) {
    sysController.rumble.active = true;
    sysController.rumble.low = 5;
    EXPECT_FALSE(Sys_RumbleControllerAt(1.0f, 1.0f, 100, 1000));
    EXPECT_FALSE(sysController.rumble.active) << "the record of a rumble that cannot run goes";
    EXPECT_EQ(sysController.rumble.low, 0);
    in_joystickRumble.SetBool(false);
    EXPECT_FALSE(Sys_RumbleControllerAt(1.0f, 1.0f, 100, 1000));
    in_joystickRumble.SetBool(true);
    EXPECT_FALSE(Sys_RumbleControllerAt(1.0f, 1.0f, 0, 1000));
}

} // namespace
