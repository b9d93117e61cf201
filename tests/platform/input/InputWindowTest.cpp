// The SDL input layer on a real (virtual) X display, driven by real SDL events: the event
// pump's window filter and focus gate, the lifecycle, keys, text, the mouse capture, the
// UI pointer of the console and the classic GUIs, touches, and input start-up and
// shut-down. What reaches the system event ring, the keyboard and mouse rings and the
// retained UI is checked byte for byte.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "InputTestUtil.h"
#include "WindowFixture.h"
#include "corelib/CmdArgs.h"
#include "engine/NativeRoute.h"
#include "platform/video/WindowPlacement.h"
#include "platform/system/Clock.h"
#include "platform/input/Controllers.h"
#include "platform/video/Display.h"
#include "platform/system/SysCVars.h"

namespace {

class InputWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ResetInputLayer();
        host.cvars.values["ui_aspectCorrection"] = "1";
        ShowWindow(Parms(1280, 720));
        // The X server gives a newly mapped window the focus when no window manager runs.
        for (int i = 0; i < 100 && (SDL_GetWindowFlags(Sys_GameWindow()) & SDL_WINDOW_INPUT_FOCUS) == 0;
             i++) {
            SDL_Delay(10);
            SDL_PumpEvents();
        }
        ASSERT_NE(SDL_GetWindowFlags(Sys_GameWindow()) & SDL_WINDOW_INPUT_FOCUS, 0u);
        Sys_InitInput();
        Settle();
        // Tests start with the mouse released; those that want it captured ask.
        Sys_GrabMouseCursor(false);
        Settle();
        ASSERT_TRUE(sysPump.appActive);
        ASSERT_FALSE(Sys_MouseCaptured());
        Forget();
    }

    void TearDown() override {
        Sys_ShutdownInput();
        ResetInputLayer();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        WindowTest::TearDown();
    }

    // Lets the X server's own events arrive and the pump handle them.
    void Settle() {
        for (int i = 0; i < 5; i++) {
            SDL_Delay(10);
            Sys_PumpSDLEvents();
        }
    }

    // Forgets what was queued and printed so far.
    void Forget() {
        Sys_DiscardEvents();
        Sys_ClearInputRings();
        host.common.Clear();
        host.common.cursorActiveCalls.clear();
        host.common.writtenConfigurations.clear();
        host.cmds.buffered.clear();
        host.keys = RecordingKeyInput();
        host.session.soundWorldChoices = 0;
        host.audioTrims.clear();
    }

    uint32_t WindowID() { return SDL_GetWindowID(Sys_GameWindow()); }

    // Pushes the event through SDL and answers its time stamp.
    int Push(SDL_Event event) {
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        return static_cast<int>(event.common.timestamp);
    }

    int PushKey(SDL_Scancode scancode, bool down, uint16_t mod = 0, uint32_t windowID = 0) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowID != 0 ? windowID : WindowID();
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        event.key.keysym.mod = mod;
        return Push(event);
    }

    int PushWindowEvent(SDL_WindowEventID id) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = WindowID();
        event.window.event = static_cast<Uint8>(id);
        return Push(event);
    }

    int PushType(Uint32 type) {
        SDL_Event event = {};
        event.type = type;
        return Push(event);
    }

    int PushMotion(int x, int y, int xrel, int yrel) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = WindowID();
        event.motion.x = x;
        event.motion.y = y;
        event.motion.xrel = xrel;
        event.motion.yrel = yrel;
        return Push(event);
    }

    int PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event event = {};
        event.type = type;
        event.tfinger.windowID = WindowID();
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return Push(event);
    }

    // A session GUI is up with this GUI receiving input.
    void OpenGui(FakeUserInterface& gui) {
        host.session.guiActive = true;
        host.activeGui = &gui;
        Sys_UpdateMouseCapture();
        Settle();
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            count++;
        }
        return count;
    }
};

TEST_F(InputWindowTest, KeysCountOnlyFromTheFocusedGameWindow) {
    const int time = PushKey(SDL_SCANCODE_A, true, KMOD_LSHIFT);
    ASSERT_TRUE(Sys_PumpSDLEvents());
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{PayloadKeyEvent('a', true, SYS_KEY_PAYLOAD_SHIFT, 0)}));
    EXPECT_EQ(KeyboardRing(), (std::vector<sysKeyboardEntry_t>{KeyEntry('a', true, time)}))
        << "the entry's time is the event's time stamp";

    Forget();
    PushKey(SDL_SCANCODE_B, true, 0, WindowID() + 1);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushKey(SDL_SCANCODE_C, true);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(sysPump.appActive);
    EXPECT_TRUE(TakeEvents().empty()) << "another window's key and a key without focus are dropped";
    EXPECT_TRUE(KeyboardRing().empty());

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushKey(SDL_SCANCODE_C, false);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{PayloadKeyEvent('c', false, 0, 0)}));
}

TEST_F(InputWindowTest, TheKeyboardRingKeepsTheLast511TransitionsOfAFlood) {
    // Alt transitions go only to the ring, so the system ring does not overflow first.
    for (int i = 0; i < SYS_INPUT_RING; i++) {
        PushKey(SDL_SCANCODE_LALT, i % 2 == 0);
    }
    const uint64_t generation = Sys_CurrentSerial();
    Sys_PumpSDLEvents();
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1) << "one entry was dropped";
    const std::vector<sysKeyboardEntry_t> ring = KeyboardRing();
    ASSERT_EQ(ring.size(), 511u);
    EXPECT_EQ(ring.front().down, 0) << "the first press is the entry that went";
    EXPECT_EQ(ring.back().down, 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(InputWindowTest, AWindowCloseAndAQuitEventBufferQuit) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Sys_PumpSDLEvents();
    EXPECT_EQ(host.cmds.buffered,
              (std::vector<std::pair<cmdExecution_t, std::string>>{{CMD_EXEC_APPEND, "quit\n"}}));
    PushType(SDL_QUIT);
    Sys_PumpSDLEvents();
    EXPECT_EQ(host.cmds.buffered.size(), 2u);
    EXPECT_EQ(host.common.printed, "SDL3: SDL_EVENT_QUIT received\n");
}

TEST_F(InputWindowTest, LowMemoryIsReportedOnceWhetherOrNotTheWatchSawIt) {
    PushType(SDL_APP_LOWMEMORY);
    Sys_PumpSDLEvents();
    EXPECT_EQ(host.common.printed, "SDL3: low-memory event received from lifecycle event watch.\n")
        << "the queued event after the watch's report says nothing";
    EXPECT_EQ(host.audioTrims, (std::vector<std::string>{"os low-memory"}));

    Forget();
    Sys_RemoveLifecycleWatch();
    sysPump.lifecycleWatchInstalled = false;
    PushType(SDL_APP_LOWMEMORY);
    Sys_PumpSDLEvents();
    EXPECT_EQ(host.common.printed, "SDL3: low-memory event received from OS.\n");
    EXPECT_EQ(host.audioTrims, (std::vector<std::string>{"os low-memory"}));
    sysPump.lifecycleWatchInstalled = Sys_InstallLifecycleWatch();
}

TEST_F(InputWindowTest, GoingToTheBackgroundTwiceReleasesInputAndSavesTheConfigurationOnce) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 5;
    PushType(SDL_APP_WILLENTERBACKGROUND);
    PushType(SDL_APP_DIDENTERBACKGROUND);
    PushKey(SDL_SCANCODE_A, true);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(sysPump.inBackground);
    EXPECT_FALSE(sysPump.appActive);
    EXPECT_EQ(Count(host.common.printed,
                    "SDL3: application entering background (event watch); releasing input "
                    "and writing config.\n"),
              1u);
    EXPECT_EQ(Count(host.common.printed, "entering background"), 1u);
    EXPECT_EQ(host.common.writtenConfigurations, (std::vector<std::string>{"KelvanorConfig.cfg"}));
    EXPECT_NE(host.cvars.modifiedFlags & CVAR_ARCHIVE, 0);
    EXPECT_EQ(host.keys.clearStates, 1);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(5, RETAINED_INPUT_FOCUS, 0, 0, 0)}))
        << "the retained UI loses the focus; the key in the background is dropped";

    Forget();
    PushType(SDL_APP_DIDENTERFOREGROUND);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(sysPump.inBackground);
    EXPECT_TRUE(sysPump.appActive) << "the window still has the focus";
    EXPECT_EQ(host.common.printed,
              "SDL3: application returned to foreground (event watch); reacquiring input.\n");
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(5, RETAINED_INPUT_FOCUS, 0, 0, 1)}));
    EXPECT_TRUE(Sys_MouseCaptured()) << "the release hold goes with the return";
}

TEST_F(InputWindowTest, FocusLossReleasesEverythingOnceAndTellsTheRetainedUI) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 9;
    Sys_GrabMouseCursor(true);
    ASSERT_TRUE(Sys_MouseCaptured());
    Sys_PushKeyboardEntry('w', true, 1);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_TRUE(sysMouse.mouseReleaseHold);
    EXPECT_EQ(host.keys.clearStates, 1);
    EXPECT_TRUE(KeyboardRing().empty()) << "what was buffered is thrown away";
    EXPECT_FALSE(sysPump.mouseInWindow);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(9, RETAINED_INPUT_FOCUS, 0, 0, 0),
                                                       RetainedEvent(9, RETAINED_INPUT_POINTER_GONE)}));

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(sysPump.appActive);
    EXPECT_FALSE(sysPump.inputReleased);
    EXPECT_EQ(host.common.cursorActiveCalls, (std::vector<bool>{false}));
    EXPECT_TRUE(Sys_MouseCaptured()) << "regaining the focus lifts the release hold";
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(9, RETAINED_INPUT_FOCUS, 0, 0, 1)}));
}

TEST_F(InputWindowTest, AMinimizedWindowTakesNoInputUntilItIsRestored) {
    Sys_GrabMouseCursor(true);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushKey(SDL_SCANCODE_A, true);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(sysPump.appActive);
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(host.session.soundWorldChoices, 1) << "the session picks its sound world again";

    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushKey(SDL_SCANCODE_A, true);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(sysPump.appActive) << "the window still has the focus";
    EXPECT_TRUE(Sys_MouseCaptured()) << "restoring lifts the release hold";
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{PayloadKeyEvent('a', true, 0, 0)}));
}

TEST_F(InputWindowTest, TheFullscreenFieldFollowsTheWindowUnlessTheFullscreenStateHoldsIt) {
    sysSDLEvent_t event;
    event.windowID = WindowID();
    bool resized = false;
    event.type = SYS_SDL_EVENT_WINDOW_ENTER_FULLSCREEN;
    Sys_ProcessSDLEvent(event, resized);
    EXPECT_TRUE(windowMetrics.fullscreen);
    event.type = SYS_SDL_EVENT_WINDOW_LEAVE_FULLSCREEN;
    Sys_ProcessSDLEvent(event, resized);
    EXPECT_FALSE(windowMetrics.fullscreen);

    Sys_SetFullscreenState(true);
    Sys_ProcessSDLEvent(event, resized);
    EXPECT_TRUE(windowMetrics.fullscreen) << "a mode change passes through windowed";
    Sys_SetFullscreenState(false);

    event.type = SYS_SDL_EVENT_WINDOW_RESIZED;
    Sys_ProcessSDLEvent(event, resized);
    EXPECT_TRUE(resized);
}

TEST_F(InputWindowTest, TheCaptureFollowsTheEnginesRequestsAndCapturedMotionBecomesDeltas) {
    Sys_UpdateMouseCapture();
    EXPECT_FALSE(Sys_MouseCaptured()) << "the engine asked to keep it released";
    EXPECT_TRUE(sdlInput::CursorVisible());

    Sys_GrabMouseCursor(true);
    EXPECT_TRUE(Sys_MouseCaptured());
    EXPECT_TRUE(SDL_GetRelativeMouseMode());
    EXPECT_NE(SDL_GetWindowFlags(Sys_GameWindow()) & SDL_WINDOW_MOUSE_GRABBED, 0u);
    EXPECT_FALSE(sdlInput::CursorVisible());

    const int time = PushMotion(5, 5, 5, -3);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_MOUSE, 5, -3)}));
    EXPECT_EQ(MouseRing(), (std::vector<sysMouseEntry_t>{{MOUSE_ACTION_DELTA_X, 5, time},
                                                         {MOUSE_ACTION_DELTA_Y, -3, time}}));

    Sys_GrabMouseCursor(false);
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    EXPECT_TRUE(sdlInput::CursorVisible());
}

TEST_F(InputWindowTest, PrintScreenKeepsTheCaptureAwayForAWhileAndOutsideFullscreenUntilAsked) {
    win_printScreenToSystemTool.SetBool(true);
    Sys_SetFullscreenState(true);
    Sys_GrabMouseCursor(true);
    ASSERT_TRUE(Sys_MouseCaptured());
    PushKey(SDL_SCANCODE_PRINTSCREEN, true);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_TRUE(KeyboardRing().empty()) << "the key went to the system's tool";
    Sys_UpdateMouseCapture();
    EXPECT_FALSE(Sys_MouseCaptured()) << "not before 1500 ms";
    sysMouse.captureNotBefore = Sys_Milliseconds() - 1;
    Sys_UpdateMouseCapture();
    EXPECT_TRUE(Sys_MouseCaptured()) << "in the fullscreen state the hold does not count";
    EXPECT_EQ(sysMouse.captureNotBefore, 0);

    Sys_SetFullscreenState(false);
    PushKey(SDL_SCANCODE_PRINTSCREEN, true);
    Sys_PumpSDLEvents();
    sysMouse.captureNotBefore = Sys_Milliseconds() - 1;
    Sys_UpdateMouseCapture();
    EXPECT_FALSE(Sys_MouseCaptured()) << "in a window the hold keeps it released";
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(Sys_MouseCaptured());
}

TEST_F(InputWindowTest, TheCaptureDiagnosticsToggleTheCaptureUpToEightTimes) {
    Sys_MouseCaptureDiagnostics_f(nuCmdArgs("sdl3MouseCaptureDiagnostics 20", false));
    const std::string prefix = "SDL3 mouse capture diagnostics ";
    const std::string released =
        ": window=yes videoDriver=x11 nativeWayland=no in_mouse=on relative=off grab=off "
        "captured=no\n";
    const std::string captured =
        ": window=yes videoDriver=x11 nativeWayland=no in_mouse=on relative=on grab=on "
        "captured=yes\n";
    std::string expected = "SDL3 mouse capture diagnostics: begin repeat=8\n" + prefix + "before" + released;
    for (int i = 1; i <= 8; i++) {
        expected += "SDL3 mouse capture diagnostics: iteration " + std::to_string(i) + "/8\n";
        expected += prefix + "after activate" + captured;
        expected += prefix + "after deactivate" + released;
    }
    EXPECT_EQ(host.common.printed, expected);
}

TEST_F(InputWindowTest, InputStartUpReportsMouseAndJoystickAndStartsReleased) {
    Sys_GrabMouseCursor(true);
    Sys_PushKeyboardEntry('q', true, 1);
    host.common.Clear();
    Sys_InRestart_f(nuCmdArgs("in_restart", false));
    EXPECT_EQ(host.common.printed, "\n------- Input Initialization -------\n"
                                   "mouse: SDL3 initialized.\n"
                                   "joystick: SDL3 initialized (no device detected).\n"
                                   "------------------------------------\n");
    EXPECT_FALSE(Sys_MouseCaptured()) << "restarted released";
    EXPECT_TRUE(sysMouse.mouseReleaseHold);
    EXPECT_TRUE(sysPump.appActive);
    EXPECT_TRUE(KeyboardRing().empty());

    const bool mouse = in_mouse.GetBool();
    const bool joystick = in_joystick.GetBool();
    in_mouse.SetBool(false);
    in_joystick.SetBool(false);
    host.common.Clear();
    Sys_InitInput();
    EXPECT_EQ(host.common.printed, "\n------- Input Initialization -------\n"
                                   "Mouse control not active.\n"
                                   "Joystick control not active.\n"
                                   "------------------------------------\n");
    EXPECT_FALSE(in_mouse.IsModified()) << "the first pump does not act on what came before";
    EXPECT_FALSE(in_joystick.IsModified());
    Sys_GrabMouseCursor(true);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Sys_PumpSDLEvents();
    Sys_UpdateMouseCapture();
    EXPECT_FALSE(Sys_MouseCaptured()) << "without in_mouse the mouse is never captured";
    in_mouse.SetBool(mouse);
    in_joystick.SetBool(joystick);
}

TEST_F(InputWindowTest, ShutDownStopsTextInputAndThrowsBufferedInputAway) {
    host.console.active = true;
    Sys_UpdateTextInput();
    ASSERT_TRUE(sysInput.textInputStarted);
    Sys_GrabMouseCursor(true);
    Sys_PushMouseEntry(MOUSE_ACTION_WHEEL, 1, 1);
    const uint64_t claimGeneration = nativeRouteClaim.generation;
    Sys_ShutdownInput();
    EXPECT_FALSE(sysInput.textInputStarted);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_TRUE(MouseRing().empty());
    EXPECT_EQ(nativeRouteClaim.generation, claimGeneration + 1) << "the route claim is invalidated for good";
}

TEST_F(InputWindowTest, TheGUICursorFollowsThePointerAfterTheWarpsEcho) {
    FakeUserInterface gui;
    OpenGui(gui);
    EXPECT_FALSE(Sys_MouseCaptured());
    EXPECT_FALSE(sdlInput::CursorVisible()) << "the GUI draws its own cursor";
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 640) << "the pointer was put under the GUI cursor (320, 240)";
    EXPECT_EQ(y, 360);
    EXPECT_FALSE(sysMouse.warp.pending) << "its echo came back";
    EXPECT_TRUE(TakeEvents().empty()) << "and moved nothing";

    PushMotion(652, 360, 12, 0);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_MOUSE, 8, 0)}));
    gui.cursorX += 8; // the GUI applies the motion
    PushMotion(658, 369, 6, 9);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_MOUSE, 4, 6)}));
    EXPECT_EQ(MouseRing().size(), 3u);

    // Clicks reach the GUI as keys while its cursor is wanted; the wheel always does.
    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = WindowID();
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.state = SDL_PRESSED;
    Push(button);
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = WindowID();
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    Push(wheel);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(188, true), KeyEvent(K_MWHEELDOWN, true),
                                                       KeyEvent(K_MWHEELDOWN, false)}));
}

TEST_F(InputWindowTest, TheOpenConsoleTakesThePointerAsItsAnchor) {
    host.console.active = true;
    Sys_UpdateMouseCapture();
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    ASSERT_EQ(host.console.anchors.size(), 1u);
    EXPECT_FLOAT_EQ(host.console.anchors[0].first, x * 640.0f / 1280.0f) << "the console spans the window";
    EXPECT_FLOAT_EQ(host.console.anchors[0].second, y * 480.0f / 720.0f);
    EXPECT_FALSE(sysMouse.warp.pending) << "the console's pointer is the system's";

    // Coming back into the window puts the anchor where the pointer is.
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(sysPump.mouseInWindow);
    EXPECT_EQ(host.console.anchors.size(), 2u);
}

TEST_F(InputWindowTest, TheRetainedUIGetsPointerPositionsInsteadOfDeltas) {
    FakeUserInterface gui;
    OpenGui(gui);
    host.retained.previewActive = true;
    host.retained.inputGeneration = 2;
    PushMotion(100, 50, 3, 3);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{
                                RetainedEvent(2, RETAINED_INPUT_POINTER_MOVE, 0, 0, 0, 0, 100.0f, 50.0f)}));
    EXPECT_TRUE(MouseRing().empty());
}

TEST_F(InputWindowTest, OneFingerAtATimeDrivesTheGUICursorAndClicks) {
    FakeUserInterface gui;
    OpenGui(gui);
    Forget();
    const int down = PushFinger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    PushFinger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);
    PushFinger(SDL_FINGERUP, 2, 0.1f, 0.1f);
    PushFinger(SDL_FINGERMOTION, 1, 0.75f, 0.5f);
    const int up = PushFinger(SDL_FINGERUP, 1, 0.75f, 0.5f);
    Sys_PumpSDLEvents();
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(K_MOUSE1, true), Event(SE_MOUSE, 0, 0),
                                                       KeyEvent(K_MOUSE1, false)}))
        << "the second finger is ignored";
    EXPECT_EQ(MouseRing(), (std::vector<sysMouseEntry_t>{{0, 1, down}, {0, 0, up}}));
    ASSERT_EQ(gui.cursorMoves.size(), 3u);
    EXPECT_EQ(gui.cursorMoves[0], std::make_pair(320.0f, 240.0f));
    EXPECT_NEAR(gui.cursorMoves[1].first, 1600.0f / 3.0f, 1e-3f);
    EXPECT_FALSE(sysMouse.touch.tracked);
    EXPECT_EQ(host.keys.pointerSources, (std::vector<bool>{true, true, true}));
}

TEST_F(InputWindowTest, TextInputRunsWhileTheConsoleOrAGUICaretWantsIt) {
    EXPECT_FALSE(SDL_IsTextInputActive()) << "nothing wants text after start-up";
    host.console.active = true;
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = WindowID();
    std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC");
    Push(text);
    Sys_PumpSDLEvents();
    EXPECT_TRUE(sysInput.textInputStarted);
    EXPECT_TRUE(SDL_IsTextInputActive());
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_CHAR, 'a'), Event(SE_CHAR, 0xE9)}));
    int area[4];
    int cursor = 0;
    ASSERT_TRUE(Sys_GetTextInputArea(area, cursor));
    EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{8, 688, 1264, 32})) << "the console's line";
    EXPECT_EQ(cursor, 16);

    host.console.active = false;
    Push(text);
    Sys_PumpSDLEvents();
    EXPECT_FALSE(sysInput.textInputStarted);
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_TRUE(TakeEvents().empty());

    FakeUserInterface gui;
    gui.hasCaret = true;
    gui.caret[0] = 100.0f;
    gui.caret[1] = 200.0f;
    gui.caret[2] = 50.0f;
    gui.caret[3] = 20.0f;
    gui.caretPosition = 10.0f;
    host.session.guiActive = true;
    host.activeGui = &gui;
    Sys_UpdateTextInput();
    EXPECT_TRUE(sysInput.textInputStarted);
    ASSERT_TRUE(Sys_GetTextInputArea(area, cursor));
    EXPECT_EQ(std::vector<int>(area, area + 4), (std::vector<int>{310, 300, 75, 30})) << "the GUI's caret";
    EXPECT_EQ(cursor, 15);
}

TEST_F(InputWindowTest, TheVirtualScreenMapsIntoTheVisibleRectangle) {
    // A windowed request keeps the size of a known restore rectangle; forget it so the
    // window takes the size asked for.
    Sys_SetNormalRestoreRect(windowRestoreRect_t{});
    const windowParms_t parms = Parms(1920, 1080);
    ASSERT_TRUE(Sys_ApplyWindowParms(&parms));
    Settle();
    uiViewportMapping_t m;
    ASSERT_TRUE(Sys_GetUIViewportMapping(m));
    const float corrected[16] = {640, 480, 1920, 1080, 0, 0, 1920, 1080, 1, 1, 1, 1, 0.75f, 1, 80, 0};
    EXPECT_EQ(std::vector<float>(&m.virtualWidth, &m.virtualWidth + 16),
              std::vector<float>(corrected, corrected + 16));

    host.cvars.values["ui_aspectCorrection"] = "0";
    ASSERT_TRUE(Sys_GetUIViewportMapping(m));
    EXPECT_EQ(m.aspectScaleX, 1.0f);
    EXPECT_EQ(m.aspectOffsetX, 0.0f);

    const struct {
        int32_t visible[4];
        float expected[4];
    } cases[] = {
        {{100, 50, 4000, 600}, {100, 50, 1820, 600}},
        {{-5, -7, 800, 600}, {0, 0, 800, 600}},
        {{10, 1080, 800, 600}, {0, 0, 1920, 1080}},
        {{0, 0, 0, 600}, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        windowMetrics.visibleX = c.visible[0];
        windowMetrics.visibleY = c.visible[1];
        windowMetrics.visibleWidth = c.visible[2];
        windowMetrics.visibleHeight = c.visible[3];
        ASSERT_TRUE(Sys_GetUIViewportMapping(m));
        EXPECT_EQ(std::vector<float>(&m.visibleX, &m.visibleX + 4),
                  std::vector<float>(c.expected, c.expected + 4))
            << c.visible[0] << ',' << c.visible[1] << ',' << c.visible[2] << ',' << c.visible[3];
    }
}

TEST_F(InputWindowTest, TheVRPointerMovesTheRetainedPointerOrTheGUICursor) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 4;
    EXPECT_TRUE(Sys_QueVRPointerEvent(true, 0.25f, 0.5f));
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{
                                RetainedEvent(4, RETAINED_INPUT_POINTER_MOVE, 0, 0, 0, 0, 320.0f, 360.0f)}));

    host.retained.previewActive = false;
    EXPECT_FALSE(Sys_QueVRPointerEvent(true, 0.75f, 0.5f)) << "no GUI to point at";
    FakeUserInterface gui;
    host.session.guiActive = true;
    host.activeGui = &gui;
    EXPECT_TRUE(Sys_QueVRPointerEvent(true, 0.75f, 0.5f));
    EXPECT_TRUE(Sys_QueVRPointerEvent(true, 2.0f, 0.5f)) << "clamped to the screen's edge";
    EXPECT_TRUE(Sys_QueVRPointerEvent(true, 0.5f, 0.5f)) << "already there";
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{Event(SE_MOUSE, 213, 0), Event(SE_MOUSE, 427, 0)}));
}

TEST_F(InputWindowTest, DisplayEventsAreCountedAndRefreshTheDesktop) {
    const uint32_t changes = Sys_GetDisplayChangeCount();
    SDL_Event event = {};
    event.type = SDL_DISPLAYEVENT;
    event.display.event = SDL_DISPLAYEVENT_CONNECTED;
    event.display.display = 0;
    Push(event);
    Sys_PumpSDLEvents();
    EXPECT_EQ(host.common.printed,
              "SDL3: display added (id 1); refreshing desktop, window, and input state.\n");
    EXPECT_EQ(Sys_GetDisplayChangeCount(), changes + 1);
}

TEST_F(InputWindowTest, WithoutAGameWindowThePumpDoesNothing) {
    Sys_ShutdownInput();
    Sys_DestroyGameWindow();
    PushKey(SDL_SCANCODE_A, true, 0, 1);
    EXPECT_FALSE(Sys_PumpSDLEvents());
    EXPECT_TRUE(TakeEvents().empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace
