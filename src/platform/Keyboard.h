#pragma once
// The SDL keyboard: scancodes to engine key numbers, key and character events, keys routed
// to the retained UI while it owns the input, Alt+Enter, the console key of the current
// layout, the meaning of the right Alt key, and SDL's text input (IME) for the console and
// for classic-GUI edit fields. Main thread only.

#include <cstdint>

#include "platform/InputEvent.h"
#include "platform/Sys.h" // K_MOUSE1

// Engine key numbers the input layer produces (printable characters stand for themselves;
// MOUSE1 is K_MOUSE1).
enum sysEngineKey_t : int {
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_BACKSPACE = 127,
    K_COMMAND = 128,
    K_CAPSLOCK = 129,
    K_SCROLL = 130,
    K_POWER = 131,
    K_PAUSE = 132,
    K_UPARROW = 133,
    K_DOWNARROW = 134,
    K_LEFTARROW = 135,
    K_RIGHTARROW = 136,
    K_LWIN = 137,
    K_RWIN = 138,
    K_MENU = 139,
    K_ALT = 140,
    K_CTRL = 141,
    K_SHIFT = 142,
    K_INS = 143,
    K_DEL = 144,
    K_PGDN = 145,
    K_PGUP = 146,
    K_HOME = 147,
    K_END = 148,
    K_F1 = 149,
    K_F12 = 160,
    K_F13 = 162,
    K_F14 = 163,
    K_F15 = 164,
    K_KP_HOME = 165,
    K_KP_UPARROW = 166,
    K_KP_PGUP = 167,
    K_KP_LEFTARROW = 168,
    K_KP_5 = 169,
    K_KP_RIGHTARROW = 170,
    K_KP_END = 171,
    K_KP_DOWNARROW = 172,
    K_KP_PGDN = 173,
    K_KP_ENTER = 174,
    K_KP_INS = 175,
    K_KP_DEL = 176,
    K_KP_SLASH = 177,
    K_KP_MINUS = 179,
    K_KP_PLUS = 181,
    K_KP_NUMLOCK = 182,
    K_KP_STAR = 183,
    K_KP_EQUALS = 184,
    K_MOUSE8 = K_MOUSE1 + 7,
    K_MWHEELDOWN = 195,
    K_MWHEELUP = 196,
    K_PRINTSCREEN = 252,
    K_RIGHTALT = 253,
};

constexpr int SYS_KEY_ROUTE_TABLE = 254;

// Main thread only.
struct sysKeyboardState_t {
    // What the right Alt key produces: K_ALT, or K_RIGHTALT where it is AltGr.
    int rightAltKey = K_ALT;
    // The retained UI took this key's press and has not seen its release.
    uint8_t keyHeldByRoute[SYS_KEY_ROUTE_TABLE] = {};
    // Once-only messages.
    bool textInputFailureReported = false;
    bool offFontTextReported = false;
};
extern sysKeyboardState_t sysKeyboard;

// SDL keycodes (the current layout) and, failing those, scancodes (the US position) to
// engine keys; 0 for a key the engine cannot name.
int Sys_KeyFromSDLKeycode(int32_t keycode);
int Sys_KeyFromSDLScancode(int32_t scancode);
int Sys_KeyForScancode(int32_t scancode);

// The handlers of the event pump.
void Sys_HandleKeyEvent(const sysSDLEvent_t& event, int time);
void Sys_HandleTextInput(const sysSDLEvent_t& event, int time);

// Offers a key to the retained UI; true when it took it (or an auto-repeat of a press it
// took while it still had the input).
bool Sys_RouteKeyToRetainedUI(int key, bool pressed, bool repeat, int code, int time);
// The key path of controller and VR buttons: the retained UI or a key event, and the
// keyboard ring.
void Sys_QueButtonKey(int key, bool pressed, int time);
// Forgets which keys the retained UI took.
void Sys_ClearKeyRoutes();

// The key that opens the console on the current layout: the key of the grave-accent
// position, or the grave accent (the tilde when shifted) where the layout has no usable one.
int Sys_GetConsoleKey(bool shifted);
// Chooses the right Alt key's meaning from sys_lang; the engine calls it whenever it
// selects a language.
void Sys_InitKeyboardLanguage();

// Whether the engine's single-byte font can show the code point.
bool Sys_IsStockFontCharacter(uint32_t codePoint);

// Starts or stops SDL's text input as focus, console and GUI want it.
void Sys_UpdateTextInput();
// Where text is being entered, in window coordinates (x, y, width, height) with the cursor
// offset inside: the console's edit line, or the caret of a classic GUI's edit field;
// false for neither.
bool Sys_GetTextInputArea(int rect[4], int& cursor);
// Tells SDL where text is being entered, while text input runs.
void Sys_UpdateTextInputArea();
