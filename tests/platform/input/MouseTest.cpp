// The SDL mouse without a window: the steps of captured motion and of the wheel with their
// remainders, which buttons reach the engine, the retained UI's records, the input time of
// an event, and the capture diagnostics when there is nothing to capture.

#include <gtest/gtest.h>

#include <cmath>

#include "InputTestUtil.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "platform/system/Clock.h"

namespace {

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputLayer();
        sysPump.appActive = true;
    }
    void TearDown() override { ResetInputLayer(); }

    TestHost host;
};

TEST_F(MouseTest, CapturedMotionKeepsItsFractionsAndCutsJumpsAtTheStepLimit) {
    sysMouse.mouseCaptured = true;
    for (int i = 0; i < 3; i++) {
        Sys_HandleMouseMotion(SDLMotion(0.0f, 0.0f, 0.4f, -0.4f), 20 + i);
    }
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_MOUSE, 1, -1)}))
        << "nothing until the third event makes a whole step";
    EXPECT_NEAR(sysMouse.relativeRemainderX, 0.2f, 1e-5f);
    EXPECT_NEAR(sysMouse.relativeRemainderY, -0.2f, 1e-5f);
    EXPECT_EQ(MouseRing(),
              (std::vector<sysMouseEntry_t>{{MOUSE_ACTION_DELTA_X, 1, 22}, {MOUSE_ACTION_DELTA_Y, -1, 22}}));
    EXPECT_EQ(host.keys.pointerSources, (std::vector<bool>{false, false, false}));

    ResetInputLayer();
    sysPump.appActive = true;
    sysMouse.mouseCaptured = true;
    Sys_HandleMouseMotion(SDLMotion(0.0f, 0.0f, 100000.0f, -100000.0f), 30);
    Sys_HandleMouseMotion(SDLMotion(0.0f, 0.0f, 0.0f, 3.0f), 31);
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_MOUSE, 32767, -32767), Event(SE_MOUSE, 0, 3)}))
        << "the excess of a jump is discarded";
    EXPECT_EQ(MouseRing(), (std::vector<sysMouseEntry_t>{{MOUSE_ACTION_DELTA_X, 32767, 30},
                                                         {MOUSE_ACTION_DELTA_Y, -32767, 30},
                                                         {MOUSE_ACTION_DELTA_Y, 3, 31}}));

    // SDL's coordinates going bad drop the motion and what was gathered.
    Sys_HandleMouseMotion(SDLMotion(0.0f, 0.0f, 0.7f, 0.0f), 32);
    Sys_HandleMouseMotion(SDLMotion(std::nanf(""), 0.0f, 5.0f, 0.0f), 33);
    EXPECT_EQ(sysMouse.relativeRemainderX, 0.0f);
    Sys_HandleMouseMotion(SDLMotion(0.0f, 0.0f, 0.7f, INFINITY), 34);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(MouseTest, FreeMotionWithoutAUICursorIsIgnored) {
    Sys_HandleMouseMotion(SDLMotion(10.0f, 10.0f, 4.0f, 4.0f), 1);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(MouseRing().empty());
}

TEST_F(MouseTest, TheWheelStepsWholeNotchesAndKeepsTheRest) {
    const struct {
        const char* name;
        std::vector<float> notches;
        bool flipped;
        int key;
        int pairs;
        std::vector<int> ringSteps;
        float remainder;
    } cases[] = {
        {"two and a half", {2.5f}, false, K_MWHEELUP, 2, {2}, 0.5f},
        {"the half comes with the next", {2.5f, 0.5f}, false, K_MWHEELUP, 3, {2, 1}, 0.0f},
        {"down", {-1.0f}, false, K_MWHEELDOWN, 1, {-1}, 0.0f},
        {"flipped", {3.0f}, true, K_MWHEELDOWN, 3, {-3}, 0.0f},
        {"a hundred at once", {100.0f}, false, K_MWHEELUP, 64, {64}, 0.0f},
        {"a hundred down", {-100.5f}, false, K_MWHEELDOWN, 64, {-64}, 0.0f},
        {"less than a notch", {0.3f}, false, K_MWHEELUP, 0, {}, 0.3f},
    };
    for (const auto& c : cases) {
        ResetInputLayer();
        for (float notch : c.notches) {
            Sys_HandleMouseWheel(SDLWheel(notch, c.flipped), 9);
        }
        std::vector<takenEvent_t> expected;
        for (int i = 0; i < c.pairs; i++) {
            expected.push_back(KeyEvent(c.key, true));
            expected.push_back(KeyEvent(c.key, false));
        }
        EXPECT_EQ(TakeEvents(), expected) << c.name;
        std::vector<sysMouseEntry_t> ring;
        for (int steps : c.ringSteps) {
            ring.push_back({MOUSE_ACTION_WHEEL, steps, 9});
        }
        EXPECT_EQ(MouseRing(), ring) << c.name;
        EXPECT_NEAR(sysMouse.wheelRemainder, c.remainder, 1e-6f) << c.name;
    }

    Sys_HandleMouseWheel(SDLWheel(std::nanf("")), 9);
    EXPECT_EQ(sysMouse.wheelRemainder, 0.0f);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(MouseTest, ButtonsReachTheEngineWhenCapturedOrWhenTheLoadingGateWaits) {
    Sys_HandleMouseButton(SDLButton(SYS_BUTTON_LEFT, true), 5);
    EXPECT_TRUE(TakeEvents().empty()) << "neither captured nor wanted by a UI";

    host.loadingGateWaiting = true;
    Sys_HandleMouseButton(SDLButton(SYS_BUTTON_LEFT, true), 5);
    Sys_HandleMouseButton(SDLButton(SYS_BUTTON_LEFT, false), 6);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_MOUSE1, true), KeyEvent(K_MOUSE1, false)}));
    EXPECT_TRUE(MouseRing().empty()) << "the gate's clicks are not look input";

    host.loadingGateWaiting = false;
    sysMouse.mouseCaptured = true;
    const struct {
        uint8_t button;
        int key;
    } buttons[] = {{SYS_BUTTON_LEFT, 187},
                   {SYS_BUTTON_RIGHT, 188},
                   {SYS_BUTTON_MIDDLE, 189},
                   {SYS_BUTTON_X1, 190},
                   {SYS_BUTTON_X2, 191},
                   {6, 192},
                   {7, 193},
                   {8, 194},
                   {9, 0}};
    for (const auto& b : buttons) {
        ResetInputLayer();
        sysPump.appActive = true;
        sysMouse.mouseCaptured = true;
        Sys_HandleMouseButton(SDLButton(b.button, true), 40);
        if (b.key == 0) {
            EXPECT_TRUE(TakeEvents().empty());
            EXPECT_TRUE(MouseRing().empty());
            continue;
        }
        EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(b.key, true)})) << int(b.button);
        EXPECT_EQ(MouseRing(), (std::vector<sysMouseEntry_t>{{static_cast<uint32_t>(b.key - 187), 1, 40}}));
    }
}

TEST_F(MouseTest, RetainedRecordsAreTwentyEightBytesTaggedWithTheHostsGeneration) {
    Sys_QueRetainedPointerMove(12.5f, 7.0f, 3);
    EXPECT_TRUE(TakeEvents().empty()) << "only while the retained UI has the input";

    host.retained.previewActive = true;
    host.retained.inputGeneration = 0x80000001u;
    Sys_QueRetainedPointerMove(12.5f, -7.0f, 3);
    Sys_QueRetainedFocus(true, 3);
    Sys_QueRetainedFocus(false, 3);
    Sys_QueRetainedPointerGone(3);
    Sys_QueRetainedReset(3);
    const std::vector<takenEvent_t> events = TakeEvents();
    ASSERT_EQ(events.size(), 5u);
    // The layout: kind, code, key, state, repeat as little-endian int32, then x and y as floats.
    const std::vector<unsigned char> move = {1, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0,
                                             0, 0, 0, 0, 0, 0, 0, 0, 0x48, 0x41, 0, 0, 0xE0, 0xC0};
    EXPECT_EQ(events[0], Event(SE_PAYLOAD, static_cast<int>(0x80000001u), 0, move));
    EXPECT_EQ(events[1], RetainedEvent(0x80000001u, RETAINED_INPUT_FOCUS, 0, 0, 1));
    EXPECT_EQ(events[2], RetainedEvent(0x80000001u, RETAINED_INPUT_FOCUS, 0, 0, 0));
    EXPECT_EQ(events[3], RetainedEvent(0x80000001u, RETAINED_INPUT_POINTER_GONE));
    EXPECT_EQ(events[4], RetainedEvent(0x80000001u, RETAINED_INPUT_RESET));
}

TEST_F(MouseTest, AnEventsTimeIsItsTimeStampInMilliseconds) {
    const struct {
        uint64_t nanoseconds;
        int milliseconds;
    } cases[] = {{1000000, 1},
                 {1999999, 1},
                 {123456789000000ull, 123456789},
                 {2147483646999999ull, 2147483646},
                 {2147483647999999ull, 2147483647},
                 {2147483648000000ull, 2147483647},
                 {UINT64_MAX, 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sys_EventTime(c.nanoseconds), c.milliseconds) << c.nanoseconds;
    }
    const int before = Sys_Milliseconds();
    const int now = Sys_EventTime(0);
    EXPECT_GE(now, before) << "no time stamp: the clock now";
    EXPECT_LE(now, Sys_Milliseconds());
}

TEST_F(MouseTest, TheCaptureDiagnosticsSayWhenThereIsNoWindow) {
    const struct {
        const char* command;
        const char* begin;
    } cases[] = {
        {"sdl3MouseCaptureDiagnostics", "SDL3 mouse capture diagnostics: begin repeat=1\n"},
        {"sdl3MouseCaptureDiagnostics 20", "SDL3 mouse capture diagnostics: begin repeat=8\n"},
        {"sdl3MouseCaptureDiagnostics 0", "SDL3 mouse capture diagnostics: begin repeat=1\n"},
        {"sdl3MouseCaptureDiagnostics lots",
         "SDL3 mouse capture diagnostics: ignoring non-numeric repeat count 'lots'\n"
         "SDL3 mouse capture diagnostics: begin repeat=1\n"},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        Sys_MouseCaptureDiagnostics_f(nuCmdArgs(c.command, false));
        EXPECT_EQ(host.common.printed,
                  std::string(c.begin) +
                      "SDL3 mouse capture diagnostics before: window=no videoDriver=unknown nativeWayland=no "
                      "in_mouse=on relative=off grab=off captured=no\n"
                      "SDL3 mouse capture diagnostics: skipped; no SDL window is active.\n")
            << c.command;
    }
}

TEST_F(MouseTest, TouchesNeedTheGameWindow) {
    sysSDLEvent_t finger;
    finger.type = SYS_SDL_EVENT_FINGER_DOWN;
    finger.x = 0.5f;
    finger.y = 0.5f;
    host.loadingGateWaiting = true;
    Sys_HandleFinger(finger, 1);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(sysMouse.touch.tracked);
}

} // namespace
