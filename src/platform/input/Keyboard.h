#pragma once
// The SDL keyboard: scancodes to engine key numbers, key and character events, keys routed
// to the retained UI while it owns the input, Alt+Enter, the console key of the current
// layout, the meaning of the right Alt key, and SDL's text input (IME) for the console and
// for classic-GUI edit fields. Main thread only.

#include <cstdint>

#include "platform/input/InputEvent.h"
#include "platform/input/KeyNumbers.h"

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
