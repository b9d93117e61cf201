// The keyboard and mouse rings at their limits, the staging that the user-command
// generator reads, its refusals when ticketed entries or batches are about, and the VR
// controllers' keys.

#include <gtest/gtest.h>

#include "InputTestUtil.h"
#include "TestHost.h"
#include "platform/system/MainThread.h"

namespace {

class InputRingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetInputLayer(); }
    void TearDown() override { ResetInputLayer(); }

    TestHost host;
};

TEST_F(InputRingsTest, AFullKeyboardRingHolds511AndDropsItsOldestWithAGenerationAdvance) {
    for (int i = 0; i < SYS_INPUT_RING - 1; i++) {
        Sys_PushKeyboardEntry(1 + i % 253, i % 2 == 0, i);
    }
    std::vector<sysKeyboardEntry_t> ring = KeyboardRing();
    ASSERT_EQ(ring.size(), 511u) << "511 entries fill the ring";
    EXPECT_EQ(ring.front(), KeyEntry(1, true, 0));

    const uint64_t generation = Sys_CurrentSerial();
    Sys_PushKeyboardEntry(65, true, 511);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1) << "a dropped entry makes every ticket stale";
    ring = KeyboardRing();
    ASSERT_EQ(ring.size(), 511u);
    EXPECT_EQ(ring.front(), KeyEntry(2, false, 1)) << "the oldest entry is gone";
    EXPECT_EQ(ring.back(), KeyEntry(65, true, 511));

    // The staging takes them all, in order.
    ASSERT_EQ(Sys_StageKeyboardEvents(), 511);
    int key = 0;
    int down = 0;
    EXPECT_EQ(Sys_GetStagedKeyEvent(0, key, down), 2);
    EXPECT_EQ(down, 0);
    EXPECT_EQ(Sys_GetStagedKeyEvent(510, key, down), 65);
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(KeyboardRing().empty());
    Sys_ReleaseKeyboardStage();
    EXPECT_EQ(Sys_StageKeyboardEvents(), 0);
}

TEST_F(InputRingsTest, AFullMouseRingDropsItsOldestTheSameWay) {
    for (int i = 0; i < SYS_INPUT_RING - 1; i++) {
        Sys_PushMouseEntry(MOUSE_ACTION_DELTA_X, i + 1, i);
    }
    const uint64_t generation = Sys_CurrentSerial();
    Sys_PushMouseEntry(MOUSE_ACTION_WHEEL, -3, 600);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
    const std::vector<sysMouseEntry_t> ring = MouseRing();
    ASSERT_EQ(ring.size(), 511u);
    EXPECT_EQ(ring.front(), (sysMouseEntry_t{MOUSE_ACTION_DELTA_X, 2, 1}));
    EXPECT_EQ(ring.back(), (sysMouseEntry_t{MOUSE_ACTION_WHEEL, -3, 600}));
}

TEST_F(InputRingsTest, UntaggedAppendsTakeOnlyWhatTheRingsCanHold) {
    const struct {
        int key;
        bool kept;
    } keys[] = {{0, false}, {-1, false}, {254, false}, {1, true}, {253, true}};
    for (const auto& c : keys) {
        ResetInputLayer();
        Sys_PushKeyboardEntry(c.key, true, 5);
        EXPECT_EQ(KeyboardRing().size(), c.kept ? 1u : 0u) << "key " << c.key;
    }
    const struct {
        int action;
        int value;
        bool kept;
    } actions[] = {
        {MOUSE_ACTION_BUTTON1, 0, true},
        {MOUSE_ACTION_BUTTON8, 1, true},
        {MOUSE_ACTION_DELTA_X, 0, false},
        {MOUSE_ACTION_DELTA_Y, 0, false},
        {MOUSE_ACTION_WHEEL, 0, false},
        {MOUSE_ACTION_WHEEL, -2, true},
        {11, 1, false},
        {-1, 1, false},
    };
    for (const auto& c : actions) {
        ResetInputLayer();
        Sys_PushMouseEntry(c.action, c.value, 5);
        EXPECT_EQ(MouseRing().size(), c.kept ? 1u : 0u) << "action " << c.action << " value " << c.value;
    }
}

TEST_F(InputRingsTest, StagedKeysAreReadBackAndTheKeysKeptOffTheEventRingAreQueuedThen) {
    EXPECT_EQ(Sys_StageKeyboardEvents(), 0) << "an empty ring stages nothing";
    Sys_ReleaseKeyboardStage();
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 0);

    Sys_PushKeyboardEntry(65, true, 10);
    Sys_PushKeyboardEntry(K_PRINTSCREEN, true, 11);
    Sys_PushKeyboardEntry(K_ALT, false, 12);
    Sys_PushKeyboardEntry(K_CTRL, true, 13);
    Sys_PushKeyboardEntry(K_RIGHTALT, true, 14);
    ASSERT_EQ(Sys_StageKeyboardEvents(), 5);

    int key = -1;
    int down = -1;
    EXPECT_EQ(Sys_GetStagedKeyEvent(0, key, down), 65);
    EXPECT_EQ(key, 65);
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(TakeEvents().empty()) << "an ordinary key went to the event ring when it was typed";
    for (int i = 1; i < 5; i++) {
        EXPECT_NE(Sys_GetStagedKeyEvent(i, key, down), 0);
    }
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_PRINTSCREEN, true), KeyEvent(K_ALT, false),
                                                       KeyEvent(K_CTRL, true), KeyEvent(K_RIGHTALT, true)}));

    for (int index : {5, -1}) {
        key = -1;
        down = -1;
        EXPECT_EQ(Sys_GetStagedKeyEvent(index, key, down), 0) << index;
        EXPECT_EQ(key, 0);
        EXPECT_EQ(down, 0);
    }
    Sys_ReleaseKeyboardStage();
    EXPECT_EQ(Sys_GetStagedKeyEvent(0, key, down), 0) << "a released staging holds nothing";
}

TEST_F(InputRingsTest, StagedMouseActionsAreReadBackAndInvalidOnesRefused) {
    Sys_PushMouseEntry(MOUSE_ACTION_BUTTON1, 1, 1);
    Sys_PushMouseEntry(MOUSE_ACTION_DELTA_X, 5, 2);
    Sys_PushMouseEntry(MOUSE_ACTION_WHEEL, -2, 3);
    ASSERT_EQ(Sys_StageMouseEvents(), 3);
    const int expected[3][2] = {
        {MOUSE_ACTION_BUTTON1, 1}, {MOUSE_ACTION_DELTA_X, 5}, {MOUSE_ACTION_WHEEL, -2}};
    for (int i = 0; i < 3; i++) {
        int action = -1;
        int value = -1;
        EXPECT_TRUE(Sys_GetStagedMouseEvent(i, action, value));
        EXPECT_EQ(action, expected[i][0]);
        EXPECT_EQ(value, expected[i][1]);
    }
    int action = -1;
    int value = -1;
    EXPECT_FALSE(Sys_GetStagedMouseEvent(3, action, value)) << "an index equal to the count reads nothing";
    EXPECT_EQ(action, 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(TakeEvents().empty()) << "mouse entries are never echoed";

    // An entry that no writer would have made is refused where it is read.
    sysInputRings.mouse.staged[0] = sysMouseEntry_t{MOUSE_ACTION_DELTA_Y, 0, 4};
    sysInputRings.mouse.staged[1] = sysMouseEntry_t{12, 1, 4};
    EXPECT_FALSE(Sys_GetStagedMouseEvent(0, action, value));
    EXPECT_FALSE(Sys_GetStagedMouseEvent(1, action, value));
    EXPECT_EQ(action, 0);
    EXPECT_EQ(value, 0);
}

TEST_F(InputRingsTest, StagingStopsAtATaggedEntryAndLeavesItInTheRing) {
    Sys_PushKeyboardEntry(65, true, 1);
    Sys_PushKeyboardEntry(66, true, 2);
    Sys_PushKeyboardEntry(67, true, 3);
    // The second entry carries a ticket, as the native input driver's entries do.
    sysInputRings.keyboard.slots[1].side.ticket.words[SYS_TICKET_TOKEN] = 9;
    sysInputRings.keyboard.slots[1].serial = 7;

    uint64_t generation = Sys_CurrentSerial();
    EXPECT_EQ(Sys_StageKeyboardEvents(), 1);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
    const std::vector<sysKeyboardEntry_t> left = KeyboardRing();
    ASSERT_EQ(left.size(), 2u) << "the tagged entry and everything after it stay";
    EXPECT_EQ(left[0], KeyEntry(66, true, 2));
    EXPECT_EQ(sysInputRings.keyboard.slots[1].serial, 7u);

    // A tagged entry that reached the staging is not read through it.
    sysInputRings.keyboard.stagedSide[0].partner = 1;
    generation = Sys_CurrentSerial();
    int key = -1;
    int down = -1;
    EXPECT_EQ(Sys_GetStagedKeyEvent(0, key, down), 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
}

TEST_F(InputRingsTest, AnActiveBatchRefusesTheStagingPathAndInvalidatesItsTickets) {
    Sys_PushKeyboardEntry(65, true, 1);
    Sys_PushMouseEntry(MOUSE_ACTION_BUTTON1, 1, 1);
    sysInputRings.keyboard.batch.active = 1;
    sysInputRings.keyboard.stagedCount = 2;
    sysInputRings.mouse.batch.active = 1;
    sysInputRings.mouse.stagedCount = 3;

    int key = -1;
    int down = -1;
    int action = -1;
    int value = -1;
    const uint64_t generation = Sys_CurrentSerial();
    EXPECT_EQ(Sys_StageKeyboardEvents(), 0);
    EXPECT_EQ(Sys_GetStagedKeyEvent(0, key, down), 0);
    Sys_ReleaseKeyboardStage();
    EXPECT_EQ(Sys_StageMouseEvents(), 0);
    EXPECT_FALSE(Sys_GetStagedMouseEvent(0, action, value));
    Sys_ReleaseMouseStage();
    EXPECT_EQ(Sys_CurrentSerial(), generation + 6) << "every attempt advances the generation";
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 2) << "the batch keeps its staging";
    EXPECT_EQ(sysInputRings.mouse.stagedCount, 3);
    EXPECT_EQ(KeyboardRing().size(), 1u);
    EXPECT_EQ(MouseRing().size(), 1u);
}

TEST_F(InputRingsTest, ResettingInputClearsRingsStagingsAndBatchesInOneGenerationStep) {
    for (int i = 0; i < 20; i++) {
        Sys_PushKeyboardEntry(65, true, i);
        Sys_PushMouseEntry(MOUSE_ACTION_DELTA_X, 1, i);
    }
    Sys_StageKeyboardEvents();
    sysInputRings.mouse.batch.active = 1;
    sysInputRings.mouse.batch.serial = 4;
    const uint64_t generation = Sys_CurrentSerial();
    Sys_ResetInput();
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);

    static const sysInputRings_t zero = {};
    EXPECT_EQ(std::memcmp(&sysInputRings, &zero, sizeof(zero)), 0);
}

TEST_F(InputRingsTest, AKeyNumberIsItsLowByteAsACharacter) {
    const struct {
        int key;
        unsigned char character;
    } cases[] = {{65, 'A'}, {'a', 'a'}, {K_PRINTSCREEN, 252}, {0x141, 0x41}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sys_KeyToCharacter(c.key), c.character) << c.key;
    }
}

TEST_F(InputRingsTest, VRMouseButtonKeysStayOutOfTheRingsAndOtherKeysTakeTheKeyboardPath) {
    Sys_QueVRKeyEvent(65, true);
    Sys_QueVRKeyEvent(K_MOUSE1, true);
    Sys_QueVRKeyEvent(K_MOUSE8, false);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(65, true), KeyEvent(K_MOUSE1, true),
                                                       KeyEvent(K_MOUSE8, false)}));
    const std::vector<sysKeyboardEntry_t> keys = KeyboardRing();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, 65u);
    EXPECT_TRUE(MouseRing().empty());

    // While the retained UI has the input it gets both, with their sources in the code.
    host.retained.previewActive = true;
    host.retained.inputGeneration = 12;
    Sys_QueVRKeyEvent(66, true);
    Sys_QueVRKeyEvent(K_MOUSE1 + 1, true);
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{RetainedEvent(12, RETAINED_INPUT_KEY, 66 + 2048, 66, 1),
                                         RetainedEvent(12, RETAINED_INPUT_KEY, 188 + 4096, 188, 1)}));
}

TEST_F(InputRingsTest, TheVRPointerNeedsAWindowAndTellsTheRetainedUIWhenItIsGone) {
    host.console.active = true;
    EXPECT_FALSE(Sys_QueVRPointerEvent(true, 0.5f, 0.5f)) << "the console has the input";
    host.console.active = false;
    EXPECT_FALSE(Sys_QueVRPointerEvent(true, 0.5f, 0.5f)) << "no window to point into";
    EXPECT_TRUE(TakeEvents().empty());

    host.retained.previewActive = true;
    host.retained.inputGeneration = 3;
    EXPECT_FALSE(Sys_QueVRPointerEvent(false, 0.5f, 0.5f));
    EXPECT_FALSE(Sys_QueVRPointerEvent(true, std::nanf(""), 0.5f));
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(3, RETAINED_INPUT_POINTER_GONE),
                                                       RetainedEvent(3, RETAINED_INPUT_POINTER_GONE)}));
}

} // namespace
