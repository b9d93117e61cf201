// The SDL keyboard without a window: key numbers, the key handler's events and payloads,
// the keys routed to the retained UI, the console key of the layout, the right Alt key and
// committed text.

#include <gtest/gtest.h>

#include "InputTestUtil.h"
#include "TestHost.h"
#include "platform/system/SysCVars.h"

namespace {

// The keys of a US layout, as SDL names them.
SDL_Keycode UsKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'a' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode key;
    } keys[] = {{SDL_SCANCODE_0, '0'},
                {SDL_SCANCODE_RETURN, SDLK_RETURN},
                {SDL_SCANCODE_ESCAPE, 27},
                {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE},
                {SDL_SCANCODE_TAB, '\t'},
                {SDL_SCANCODE_SPACE, ' '},
                {SDL_SCANCODE_MINUS, '-'},
                {SDL_SCANCODE_EQUALS, '='},
                {SDL_SCANCODE_GRAVE, '`'},
                {SDL_SCANCODE_SLASH, '/'},
                {SDL_SCANCODE_DELETE, SDLK_DELETE}};
    for (const auto& k : keys) {
        if (k.scancode == scancode) {
            return k.key;
        }
    }
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

// A German layout: '^' where the US keyboard has the grave accent, '°' above it, 'z' and
// 'y' swapped.
SDL_Keycode GermanKeymap(SDL_Scancode scancode, uint16_t mods) {
    const bool shifted = (mods & SYS_KMOD_SHIFT) != 0;
    switch (scancode) {
    case SDL_SCANCODE_GRAVE:
        return shifted ? 0xB0 : '^';
    case SDL_SCANCODE_Y:
        return shifted ? 'Z' : 'z';
    case SDL_SCANCODE_Z:
        return shifted ? 'Y' : 'y';
    default:
        return UsKey(scancode);
    }
}

// A layout whose keys SDL cannot name.
SDL_Keycode UnnamedKeymap(SDL_Scancode scancode, uint16_t) {
    return SDL_SCANCODE_TO_KEYCODE(scancode);
}

SDL_Keycode UsKeymap(SDL_Scancode scancode, uint16_t mods) {
    if ((mods & SYS_KMOD_SHIFT) != 0 && scancode == SDL_SCANCODE_GRAVE) {
        return '~';
    }
    return UsKey(scancode);
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInputLayer();
        sdlInput::SetKeymap(UsKeymap);
        savedPrintScreen = win_printScreenToSystemTool.GetBool();
        win_printScreenToSystemTool.SetBool(false);
    }
    void TearDown() override {
        win_printScreenToSystemTool.SetBool(savedPrintScreen);
        ResetInputLayer();
    }

    void Key(uint32_t type, int scancode, uint16_t mod = 0, bool repeat = false, int time = 100) {
        Sys_HandleKeyEvent(SDLKey(type, scancode, mod, repeat), time);
    }

    TestHost host;
    bool savedPrintScreen = true;
};

TEST_F(KeyboardTest, KeycodesOfTheLayoutBecomeEngineKeys) {
    const struct {
        int32_t keycode;
        int key;
    } cases[] = {
        {SDLK_BACKSPACE, K_BACKSPACE},
        {SDLK_TAB, 9},
        {SDLK_RETURN, 13},
        {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},
        {SDLK_DELETE, K_DEL},
        {SDLK_CAPSLOCK, K_CAPSLOCK},
        {SDLK_F1, 149},
        {SDLK_F12, 160},
        {SDLK_F13, 162},
        {SDLK_F15, 164},
        {SDLK_PRINTSCREEN, K_PRINTSCREEN},
        {SDLK_SCROLLLOCK, K_SCROLL},
        {SDLK_PAUSE, K_PAUSE},
        {SDLK_INSERT, K_INS},
        {SDLK_HOME, K_HOME},
        {SDLK_PAGEUP, K_PGUP},
        {SDLK_END, K_END},
        {SDLK_PAGEDOWN, K_PGDN},
        {SDLK_RIGHT, K_RIGHTARROW},
        {SDLK_LEFT, K_LEFTARROW},
        {SDLK_DOWN, K_DOWNARROW},
        {SDLK_UP, K_UPARROW},
        {SDLK_NUMLOCKCLEAR, K_KP_NUMLOCK},
        {SDLK_KP_DIVIDE, K_KP_SLASH},
        {SDLK_KP_MULTIPLY, K_KP_STAR},
        {SDLK_KP_MINUS, K_KP_MINUS},
        {SDLK_KP_PLUS, K_KP_PLUS},
        {SDLK_KP_ENTER, K_KP_ENTER},
        {SDLK_RETURN2, K_KP_ENTER},
        {SDLK_KP_1, K_KP_END},
        {SDLK_KP_5, K_KP_5},
        {SDLK_KP_9, K_KP_PGUP},
        {SDLK_KP_0, K_KP_INS},
        {SDLK_KP_PERIOD, K_KP_DEL},
        {SDLK_KP_EQUALS, K_KP_EQUALS},
        {SDLK_KP_EQUALSAS400, K_KP_EQUALS},
        {SDLK_KP_COMMA, ','},
        {SDLK_APPLICATION, K_MENU},
        {SDLK_MENU, K_MENU},
        {SDLK_POWER, K_POWER},
        {SDLK_LCTRL, K_CTRL},
        {SDLK_RCTRL, K_CTRL},
        {SDLK_LSHIFT, K_SHIFT},
        {SDLK_RSHIFT, K_SHIFT},
        {SDLK_LALT, K_ALT},
        {SDLK_RALT, K_ALT},
        {SDLK_LGUI, K_LWIN},
        {SDLK_RGUI, K_RWIN},
        {'a', 'a'},
        {'^', '^'},
        {1, 1},
        {126, 126},
        {0xE0, 0xE0}, // à
        {0xF9, 0xF9}, // ù
        {0xB0, 0},    // °: no key number of its own
        {0, 0},
        {SDLK_MUTE, 0},
        {(1 << 29) | 1, 0}, // SDL3's extended keys
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sys_KeyFromSDLKeycode(c.keycode), c.key) << "keycode " << c.keycode;
    }
}

TEST_F(KeyboardTest, ScancodesGiveTheKeyAtTheSamePlaceOnAUSKeyboard) {
    const struct {
        int32_t scancode;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 'a'},
        {SDL_SCANCODE_Z, 'z'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_RETURN, 13},
        {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, K_BACKSPACE},
        {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_MINUS, '-'},
        {SDL_SCANCODE_EQUALS, '='},
        {SDL_SCANCODE_LEFTBRACKET, '['},
        {SDL_SCANCODE_RIGHTBRACKET, ']'},
        {SDL_SCANCODE_BACKSLASH, '\\'},
        {SDL_SCANCODE_NONUSHASH, '\\'},
        {SDL_SCANCODE_NONUSBACKSLASH, '\\'},
        {SDL_SCANCODE_SEMICOLON, ';'},
        {SDL_SCANCODE_APOSTROPHE, '\''},
        {SDL_SCANCODE_GRAVE, '`'},
        {SDL_SCANCODE_COMMA, ','},
        {SDL_SCANCODE_KP_COMMA, ','},
        {SDL_SCANCODE_PERIOD, '.'},
        {SDL_SCANCODE_SLASH, '/'},
        {SDL_SCANCODE_DELETE, K_DEL},
        {SDL_SCANCODE_F1, 149},
        {SDL_SCANCODE_F15, 164},
        {SDL_SCANCODE_KP_8, K_KP_UPARROW},
        {SDL_SCANCODE_KP_ENTER, K_KP_ENTER},
        {SDL_SCANCODE_RETURN2, K_KP_ENTER},
        {SDL_SCANCODE_MENU, K_MENU},
        {SDL_SCANCODE_KP_EQUALSAS400, K_KP_EQUALS},
        {SDL_SCANCODE_RALT, K_ALT},
        {SDL_SCANCODE_RGUI, K_RWIN},
        {SDL_SCANCODE_INTERNATIONAL1, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sys_KeyFromSDLScancode(c.scancode), c.key) << "scancode " << c.scancode;
    }

    // The layout's key comes first; the position only where the layout has no name.
    sdlInput::SetKeymap(GermanKeymap);
    EXPECT_EQ(Sys_KeyForScancode(SDL_SCANCODE_Y), 'z');
    sdlInput::SetKeymap(UnnamedKeymap);
    EXPECT_EQ(Sys_KeyForScancode(SDL_SCANCODE_Y), 'y');
    EXPECT_EQ(Sys_KeyForScancode(SDL_SCANCODE_GRAVE), '`');
    EXPECT_EQ(Sys_KeyForScancode(-5), 0);
    EXPECT_EQ(Sys_KeyForScancode(SDL_NUM_SCANCODES), 0);
}

TEST_F(KeyboardTest, TheRightAltKeyIsAltGrOnTheLayoutsOfTheLanguagesThatHaveIt) {
    const struct {
        const char* language;
        int key;
    } cases[] = {{"GeRmAn", K_RIGHTALT},
                 {"french", K_RIGHTALT},
                 {"Ukrainian", K_RIGHTALT},
                 {"english", K_ALT},
                 {"", K_ALT},
                 {"japanese", K_ALT}};
    for (const auto& c : cases) {
        host.cvars.values["sys_lang"] = c.language;
        Sys_InitKeyboardLanguage();
        EXPECT_EQ(sysKeyboard.rightAltKey, c.key) << c.language;
        EXPECT_EQ(Sys_KeyFromSDLKeycode(SDLK_RALT), c.key) << c.language;
    }
}

TEST_F(KeyboardTest, TheConsoleKeyFollowsTheLayoutAndIsNeverRouted) {
    EXPECT_EQ(Sys_GetConsoleKey(false), '`');
    EXPECT_EQ(Sys_GetConsoleKey(true), '~');
    sdlInput::SetKeymap(GermanKeymap);
    EXPECT_EQ(Sys_GetConsoleKey(false), '^');
    EXPECT_EQ(Sys_GetConsoleKey(true), '~') << "'°' has no key number: the tilde stands in";
    sdlInput::SetKeymap(UnnamedKeymap);
    EXPECT_EQ(Sys_GetConsoleKey(false), '`');
    EXPECT_EQ(Sys_GetConsoleKey(true), '~');

    sdlInput::SetKeymap(GermanKeymap);
    host.retained.previewActive = true;
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_GRAVE);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{PayloadKeyEvent('^', true, 0, 0)}))
        << "the retained UI never takes the console key";
}

TEST_F(KeyboardTest, KeyEventsCarryTheirModifiersAndTypeTheirControlCharacters) {
    struct keyCase_t {
        const char* name;
        uint32_t type;
        int scancode;
        uint16_t mod;
        bool repeat;
        std::vector<takenEvent_t> events;
    };
    const keyCase_t cases[] = {
        {"plain letter",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_A,
         0,
         false,
         {PayloadKeyEvent('a', true, 0, 0)}},
        {"shift does not make a capital",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_A,
         SYS_KMOD_LSHIFT,
         false,
         {PayloadKeyEvent('a', true, 2, 0)}},
        {"Ctrl+C",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_C,
         SYS_KMOD_RCTRL,
         false,
         {PayloadKeyEvent('c', true, 1, 0), Event(SE_CHAR, 3)}},
        {"Ctrl+Alt+C",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_C,
         SYS_KMOD_LCTRL | SYS_KMOD_LALT,
         false,
         {PayloadKeyEvent('c', true, 5, 0)}},
        {"auto-repeat",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_BACKSPACE,
         SYS_KMOD_LSHIFT | SYS_KMOD_RALT | SYS_KMOD_LCTRL,
         true,
         {PayloadKeyEvent(K_BACKSPACE, true, 7, 1), Event(SE_CHAR, 8)}},
        {"release",
         SYS_SDL_EVENT_KEY_UP,
         SDL_SCANCODE_TAB,
         SYS_KMOD_LCTRL,
         false,
         {PayloadKeyEvent(K_TAB, false, 1, 0)}},
        {"a repeat flag on a release",
         SYS_SDL_EVENT_KEY_UP,
         SDL_SCANCODE_A,
         0,
         true,
         {PayloadKeyEvent('a', false, 0, 0)}},
        {"tab",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_TAB,
         0,
         false,
         {PayloadKeyEvent(K_TAB, true, 0, 0), Event(SE_CHAR, 9)}},
        {"keypad enter",
         SYS_SDL_EVENT_KEY_DOWN,
         SDL_SCANCODE_KP_ENTER,
         0,
         false,
         {PayloadKeyEvent(K_KP_ENTER, true, 0, 0), Event(SE_CHAR, 13)}},
        {"left Alt", SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LALT, SYS_KMOD_LALT, false, {}},
        {"Ctrl", SYS_SDL_EVENT_KEY_UP, SDL_SCANCODE_RCTRL, 0, false, {}},
        {"PrintScreen kept by the engine", SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_PRINTSCREEN, 0, false, {}},
    };
    for (const keyCase_t& c : cases) {
        ResetInputLayer();
        sdlInput::SetKeymap(UsKeymap);
        Key(c.type, c.scancode, c.mod, c.repeat, 250);
        EXPECT_EQ(TakeEvents(), c.events) << c.name;
        // Every key reaches the keyboard ring, the modifiers too.
        const std::vector<sysKeyboardEntry_t> ring = KeyboardRing();
        ASSERT_EQ(ring.size(), 1u) << c.name;
        EXPECT_EQ(ring[0], KeyEntry(static_cast<uint32_t>(Sys_KeyForScancode(c.scancode)),
                                    c.type == SYS_SDL_EVENT_KEY_DOWN, 250))
            << c.name;
    }

    ResetInputLayer();
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_INTERNATIONAL1);
    EXPECT_TRUE(TakeEvents().empty()) << "a key the engine cannot name makes nothing";
    EXPECT_TRUE(KeyboardRing().empty());
}

TEST_F(KeyboardTest, AltEnterTogglesFullscreenOnceAndItsRepeatAndReleaseAreEnterKeys) {
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_RETURN, SYS_KMOD_RALT);
    EXPECT_STREQ(host.cvars.GetCVarString("r_fullscreen"), "1") << "a window that is not fullscreen";
    ASSERT_EQ(host.cmds.buffered.size(), 1u);
    EXPECT_EQ(host.cmds.buffered[0], std::make_pair(CMD_EXEC_APPEND, std::string("vid_restart partial\n")));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(KeyboardRing().empty());

    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_RETURN, SYS_KMOD_RALT, true);
    Key(SYS_SDL_EVENT_KEY_UP, SDL_SCANCODE_RETURN, SYS_KMOD_RALT);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{PayloadKeyEvent(13, true, 4, 1), Event(SE_CHAR, 13),
                                                       PayloadKeyEvent(13, false, 4, 0)}));
    EXPECT_EQ(host.cmds.buffered.size(), 1u);
}

TEST_F(KeyboardTest, PrintScreenYieldedToTheSystemToolIsNotAKey) {
    win_printScreenToSystemTool.SetBool(true);
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_PRINTSCREEN);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(KeyboardRing().empty());
    EXPECT_TRUE(sysMouse.mouseReleaseHold) << "the tool wants the pointer";
    EXPECT_NE(sysMouse.captureNotBefore, 0);
    EXPECT_EQ(host.keys.clearStates, 1);
}

TEST_F(KeyboardTest, AKeyHeldByTheRetainedUIStaysThereUntilItsRelease) {
    host.retained.previewActive = true;
    host.retained.inputGeneration = 41;
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, SYS_KMOD_LCTRL);
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, SYS_KMOD_LCTRL, true);
    Key(SYS_SDL_EVENT_KEY_UP, SDL_SCANCODE_W);
    const int code = SDL_SCANCODE_W + 1024;
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{RetainedEvent(41, RETAINED_INPUT_KEY, code, 'w', 1, 0),
                                         RetainedEvent(41, RETAINED_INPUT_KEY, code, 'w', 1, 1),
                                         RetainedEvent(41, RETAINED_INPUT_KEY, code, 'w', 0, 0)}))
        << "no key event and no control character reach the engine";

    // The retained UI gives the input up while the key is held.
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W);
    host.retained.previewActive = false;
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W, 0, true);
    Key(SYS_SDL_EVENT_KEY_UP, SDL_SCANCODE_W);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{RetainedEvent(41, RETAINED_INPUT_KEY, code, 'w', 1, 0),
                                                       PayloadKeyEvent('w', false, 0, 0)}))
        << "its repeat is swallowed, its release reaches the engine";

    // With the console open the engine has the keys.
    host.retained.previewActive = true;
    host.console.active = true;
    Key(SYS_SDL_EVENT_KEY_DOWN, SDL_SCANCODE_W);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{PayloadKeyEvent('w', true, 0, 0)}));
}

TEST_F(KeyboardTest, ButtonKeysOfControllersTakeTheRetainedRouteOrBecomeKeyEvents) {
    Sys_QueButtonKey(0, true, 1);
    Sys_QueButtonKey(200, true, 2);
    host.retained.previewActive = true;
    Sys_QueButtonKey(201, true, 3);
    EXPECT_EQ(TakeEvents(), (std::vector<takenEvent_t>{KeyEvent(200, true),
                                                       RetainedEvent(1, RETAINED_INPUT_KEY, 2249, 201, 1)}));
    EXPECT_EQ(KeyboardRing(),
              (std::vector<sysKeyboardEntry_t>{KeyEntry(200, true, 2), KeyEntry(201, true, 3)}));
}

TEST_F(KeyboardTest, CommittedTextQueuesWhatTheStockFontShowsAndSaysOnceWhatItDrops) {
    int stock = 0;
    for (uint32_t c = 0; c < 256; c++) {
        stock += Sys_IsStockFontCharacter(c) ? 1 : 0;
    }
    EXPECT_EQ(stock, 189);

    sysSDLEvent_t text;
    text.type = SYS_SDL_EVENT_TEXT_INPUT;
    std::strcpy(text.text, "a\xC3\xA9\xE2\x82\xAC"); // a, é, €
    Sys_HandleTextInput(text, 7);
    EXPECT_TRUE(TakeEvents().empty()) << "only while text input runs";

    host.common.developer = true;
    sysInput.textInputStarted = true;
    Sys_HandleTextInput(text, 7);
    std::strcpy(text.text, "\xE2\x82\xAC\xFF"
                           "b"); // €, a stray byte, b
    Sys_HandleTextInput(text, 8);
    EXPECT_EQ(TakeEvents(),
              (std::vector<takenEvent_t>{Event(SE_CHAR, 'a'), Event(SE_CHAR, 0xE9), Event(SE_CHAR, 'b')}));
    EXPECT_EQ(host.common.printed,
              "^1SDL3: ignoring committed text outside the stock single-byte font range.\n");
    EXPECT_TRUE(KeyboardRing().empty()) << "typed text is not a key";
}

} // namespace
