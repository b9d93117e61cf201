// The SDL keyboard and SDL's text input.

#include "platform/input/Keyboard.h"

#include <cmath>
#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/text/LangDict.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/Console.h"
#include "engine/Menus.h"
#include "engine/Session.h"
#include "gui/UserInterface.h"
#include "platform/input/EventPump.h"
#include "platform/system/EventQueue.h"
#include "platform/input/Input.h"
#include "platform/input/InputRings.h"
#include "platform/input/Mouse.h"
#include "platform/input/SDLInput.h"
#include "platform/video/SDLVideo.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"
#include "retained-ui/RetainedInput.h"

sysKeyboardState_t sysKeyboard;

namespace {

// Languages whose layouts make the right Alt key AltGr.
const char* const altGrLanguages[] = {"spanish",   "french", "german",    "italian", "polish",
                                      "brazilian", "czech",  "hungarian", "turkish", "ukrainian"};

bool ConsoleOpen() {
    return console != nullptr && console->Active();
}

// The classic GUI edit window that has the caret, with the caret.
nuUserInterface* GuiWithCaret(float rect[4], float& position) {
    if (UI_RetainedPreviewActive() || session == nullptr) {
        return nullptr;
    }
    nuUserInterface* gui = Menu_ActiveGui();
    return gui != nullptr && gui->GetEditCaret(rect, position) ? gui : nullptr;
}

int ClampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

// Truncation toward zero, kept inside the int range; non-finite values give 0.
int TruncateToInt(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int>(value);
}

void QueKeyEvent(int key, bool pressed, bool repeat, uint16_t mods, int time) {
    sysKeyPayload_t* payload = static_cast<sysKeyPayload_t*>(Mem_Alloc(sizeof(sysKeyPayload_t)));
    if (payload == nullptr) {
        return;
    }
    std::memcpy(payload->tag, "K9K1", 4);
    payload->modifiers = 0;
    if ((mods & SYS_KMOD_CTRL) != 0) {
        payload->modifiers |= SYS_KEY_PAYLOAD_CTRL;
    }
    if ((mods & SYS_KMOD_SHIFT) != 0) {
        payload->modifiers |= SYS_KEY_PAYLOAD_SHIFT;
    }
    if ((mods & SYS_KMOD_ALT) != 0) {
        payload->modifiers |= SYS_KEY_PAYLOAD_ALT;
    }
    payload->repeat = pressed && repeat ? 1 : 0;
    payload->zero[0] = 0;
    payload->zero[1] = 0;
    Sys_QueEvent(time, SE_KEY, key, pressed ? 1 : 0, static_cast<int>(sizeof(sysKeyPayload_t)), payload);
}

// The character a key press types by itself (the printable ones come as committed text).
int KeyCharacter(int key, uint16_t mods) {
    switch (key) {
    case K_TAB:
        return 9;
    case K_ENTER:
    case K_KP_ENTER:
        return 13;
    case K_BACKSPACE:
        return 8;
    default:
        break;
    }
    if ((mods & SYS_KMOD_CTRL) != 0 && (mods & SYS_KMOD_ALT) == 0 && key >= 'a' && key <= 'z') {
        return key - 96;
    }
    return 0;
}

void ToggleFullscreen() {
    const bool fullscreen = (sdlVideo::WindowFlags(Sys_GameWindow()) & SYS_WINDOW_FULLSCREEN) != 0;
    if (nuLib::hostCVarSystem != nullptr) {
        nuLib::hostCVarSystem->SetCVarBool("r_fullscreen", !fullscreen, 0);
    }
    if (cmdSystem != nullptr) {
        cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "vid_restart partial\n");
    }
}

} // namespace

//
// Key numbers
//

int Sys_KeyFromSDLKeycode(int32_t keycode) {
    switch (keycode) {
    case SDLK_BACKSPACE:
        return K_BACKSPACE;
    case SDLK_DELETE:
        return K_DEL;
    case SDLK_CAPSLOCK:
        return K_CAPSLOCK;
    case SDLK_F13:
        return K_F13;
    case SDLK_F14:
        return K_F14;
    case SDLK_F15:
        return K_F15;
    case SDLK_PRINTSCREEN:
        return K_PRINTSCREEN;
    case SDLK_SCROLLLOCK:
        return K_SCROLL;
    case SDLK_PAUSE:
        return K_PAUSE;
    case SDLK_INSERT:
        return K_INS;
    case SDLK_HOME:
        return K_HOME;
    case SDLK_PAGEUP:
        return K_PGUP;
    case SDLK_END:
        return K_END;
    case SDLK_PAGEDOWN:
        return K_PGDN;
    case SDLK_RIGHT:
        return K_RIGHTARROW;
    case SDLK_LEFT:
        return K_LEFTARROW;
    case SDLK_DOWN:
        return K_DOWNARROW;
    case SDLK_UP:
        return K_UPARROW;
    case SDLK_NUMLOCKCLEAR:
        return K_KP_NUMLOCK;
    case SDLK_KP_DIVIDE:
        return K_KP_SLASH;
    case SDLK_KP_MULTIPLY:
        return K_KP_STAR;
    case SDLK_KP_MINUS:
        return K_KP_MINUS;
    case SDLK_KP_PLUS:
        return K_KP_PLUS;
    case SDLK_KP_ENTER:
    case SDLK_RETURN2:
        return K_KP_ENTER;
    case SDLK_KP_1:
        return K_KP_END;
    case SDLK_KP_2:
        return K_KP_DOWNARROW;
    case SDLK_KP_3:
        return K_KP_PGDN;
    case SDLK_KP_4:
        return K_KP_LEFTARROW;
    case SDLK_KP_5:
        return K_KP_5;
    case SDLK_KP_6:
        return K_KP_RIGHTARROW;
    case SDLK_KP_7:
        return K_KP_HOME;
    case SDLK_KP_8:
        return K_KP_UPARROW;
    case SDLK_KP_9:
        return K_KP_PGUP;
    case SDLK_KP_0:
        return K_KP_INS;
    case SDLK_KP_PERIOD:
        return K_KP_DEL;
    case SDLK_KP_EQUALS:
    case SDLK_KP_EQUALSAS400:
        return K_KP_EQUALS;
    case SDLK_KP_COMMA:
        return ',';
    case SDLK_APPLICATION:
    case SDLK_MENU:
        return K_MENU;
    case SDLK_POWER:
        return K_POWER;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return K_CTRL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return K_SHIFT;
    case SDLK_LALT:
        return K_ALT;
    case SDLK_RALT:
        return sysKeyboard.rightAltKey;
    case SDLK_LGUI:
        return K_LWIN;
    case SDLK_RGUI:
        return K_RWIN;
    // Latin-1 keys of European layouts that the engine names by their code.
    case 161:
    case 178:
    case 180:
    case 186:
    case 224:
    case 231:
    case 232:
    case 236:
    case 241:
    case 242:
    case 249:
        return keycode;
    default:
        break;
    }
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
        return K_F1 + (keycode - SDLK_F1);
    }
    // SDL3's extended keys carry bit 29, the keys without a character bit 30.
    if ((keycode & ((1 << 29) | SDLK_SCANCODE_MASK)) != 0) {
        return 0;
    }
    if (keycode >= 1 && keycode <= 126) {
        return keycode;
    }
    return 0;
}

int Sys_KeyFromSDLScancode(int32_t scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'a' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return K_F1 + (scancode - SDL_SCANCODE_F1);
    }
    switch (scancode) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_RETURN:
        return K_ENTER;
    case SDL_SCANCODE_ESCAPE:
        return K_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
        return K_BACKSPACE;
    case SDL_SCANCODE_TAB:
        return K_TAB;
    case SDL_SCANCODE_SPACE:
        return K_SPACE;
    case SDL_SCANCODE_MINUS:
        return '-';
    case SDL_SCANCODE_EQUALS:
        return '=';
    case SDL_SCANCODE_LEFTBRACKET:
        return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
        return ']';
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
        return '\\';
    case SDL_SCANCODE_SEMICOLON:
        return ';';
    case SDL_SCANCODE_APOSTROPHE:
        return '\'';
    case SDL_SCANCODE_GRAVE:
        return '`';
    case SDL_SCANCODE_COMMA:
    case SDL_SCANCODE_KP_COMMA:
        return ',';
    case SDL_SCANCODE_PERIOD:
        return '.';
    case SDL_SCANCODE_SLASH:
        return '/';
    case SDL_SCANCODE_DELETE:
        return K_DEL;
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_F13:
    case SDL_SCANCODE_F14:
    case SDL_SCANCODE_F15:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_KP_2:
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_KP_5:
    case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU:
    case SDL_SCANCODE_POWER:
    case SDL_SCANCODE_KP_EQUALS:
    case SDL_SCANCODE_KP_EQUALSAS400:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
        // These keys' keycodes are their scancodes with the scancode bit.
        return Sys_KeyFromSDLKeycode(SDL_SCANCODE_TO_KEYCODE(scancode));
    default:
        return 0;
    }
}

int Sys_KeyForScancode(int32_t scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    const int key = Sys_KeyFromSDLKeycode(sdlInput::KeyFromScancode(static_cast<SDL_Scancode>(scancode), 0));
    return key != 0 ? key : Sys_KeyFromSDLScancode(scancode);
}

int Sys_GetConsoleKey(bool shifted) {
    const int key =
        Sys_KeyFromSDLKeycode(sdlInput::KeyFromScancode(SDL_SCANCODE_GRAVE, shifted ? SYS_KMOD_SHIFT : 0));
    if (key >= 1 && key <= 255) {
        return key;
    }
    return shifted ? '~' : '`';
}

void Sys_InitKeyboardLanguage() {
    const char* language = nullptr;
    if (nuLib::hostCVarSystem != nullptr) {
        language = nuLib::hostCVarSystem->GetCVarString("sys_lang");
    }
    if (language == nullptr || language[0] == '\0') {
        language = "english";
    }
    sysKeyboard.rightAltKey = K_ALT;
    for (const char* altGr : altGrLanguages) {
        if (nuStr::Icmp(language, altGr) == 0) {
            sysKeyboard.rightAltKey = K_RIGHTALT;
            break;
        }
    }
}

//
// Keys
//

bool Sys_RouteKeyToRetainedUI(int key, bool pressed, bool repeat, int code, int time) {
    if (key < SYS_KEY_FIRST || key > SYS_KEY_LAST) {
        return false;
    }
    const bool wasHeld = sysKeyboard.keyHeldByRoute[key] != 0;
    if (!pressed) {
        sysKeyboard.keyHeldByRoute[key] = 0;
    }
    // The console key must always be able to open the console.
    const bool consoleKey = key == Sys_GetConsoleKey(false) || key == Sys_GetConsoleKey(true);
    if (UI_RetainedPreviewActive() && !ConsoleOpen() && !consoleKey) {
        sysKeyboard.keyHeldByRoute[key] = pressed ? 1 : 0;
        sysRetainedInput_t record = {};
        record.kind = RETAINED_INPUT_KEY;
        record.code = code;
        record.key = key;
        record.state = pressed ? 1 : 0;
        record.repeat = repeat ? 1 : 0;
        Sys_QueRetainedInput(record, time);
        return true;
    }
    // The retained UI gave the input up while it held the key: its auto-repeats stay
    // swallowed, its release reaches the engine.
    return wasHeld && pressed;
}

void Sys_ClearKeyRoutes() {
    std::memset(sysKeyboard.keyHeldByRoute, 0, sizeof(sysKeyboard.keyHeldByRoute));
}

void Sys_QueButtonKey(int key, bool pressed, int time) {
    if (key == 0) {
        return;
    }
    if (!Sys_RouteKeyToRetainedUI(key, pressed, false, key + SYS_RETAINED_CODE_CONTROLLER, time)) {
        Sys_QueEvent(time, SE_KEY, key, pressed ? 1 : 0, 0, nullptr);
    }
    Sys_PushKeyboardEntry(key, pressed, time);
}

void Sys_HandleKeyEvent(const sysSDLEvent_t& event, int time) {
    const bool pressed = event.type == SYS_SDL_EVENT_KEY_DOWN && event.down;
    // The layout's unshifted key: letters arrive in lower case, and keys the engine cannot
    // name fall back to the key at the same place on a US keyboard.
    const int key = Sys_KeyForScancode(event.scancode);

    if (pressed && !event.repeat && key == K_ENTER && (event.mod & SYS_KMOD_ALT) != 0) {
        ToggleFullscreen();
        return;
    }
    if (key == K_PRINTSCREEN && Sys_YieldPrintScreen(pressed)) {
        return;
    }
    if (key == 0) {
        Sys_UpdateAspectLock(false);
        return;
    }
    const bool consumed = Sys_RouteKeyToRetainedUI(key, pressed, event.repeat,
                                                   event.scancode + SYS_RETAINED_CODE_SCANCODE, time);
    // Alt, Ctrl, PrintScreen and right Alt reach the engine when the user-command generator
    // reads them from the keyboard ring.
    if (!consumed && key != K_ALT && key != K_CTRL && key != K_PRINTSCREEN && key != K_RIGHTALT) {
        QueKeyEvent(key, pressed, event.repeat, event.mod, time);
    }
    const int character = pressed ? KeyCharacter(key, event.mod) : 0;
    if (!consumed && character != 0) {
        Sys_QueEvent(time, SE_CHAR, character, 0, 0, nullptr);
    }
    Sys_PushKeyboardEntry(key, pressed, time);
    Sys_UpdateAspectLock(false);
}

//
// Committed text
//

bool Sys_IsStockFontCharacter(uint32_t codePoint) {
    if (codePoint >= 32 && codePoint <= 126) {
        return true;
    }
    if (codePoint >= 191 && codePoint <= 255) {
        return true;
    }
    switch (codePoint) {
    case 128:
    case 129:
    case 138:
    case 140:
    case 141:
    case 142:
    case 143:
    case 153:
    case 154:
    case 156:
    case 157:
    case 158:
    case 159:
    case 161:
    case 163:
    case 164:
    case 165:
    case 167:
    case 169:
    case 171:
    case 174:
    case 175:
    case 176:
    case 179:
    case 180:
    case 181:
    case 183:
    case 185:
    case 187:
        return true;
    default:
        return false;
    }
}

void Sys_HandleTextInput(const sysSDLEvent_t& event, int time) {
    if (!sysInput.textInputStarted) {
        return;
    }
    const char* text = event.text;
    const int length = static_cast<int>(strnlen(text, sizeof(event.text)));
    int offset = 0;
    while (offset < length) {
        uint32_t codePoint = 0;
        int used = nuLangDict::DecodeUtf8(text + offset, length - offset, &codePoint);
        if (used <= 0) {
            // A malformed byte stands for the replacement character, as SDL's decoder has it.
            codePoint = 0xFFFD;
            used = 1;
        }
        offset += used;
        if (codePoint == 0) {
            break;
        }
        if (codePoint <= 255 && Sys_IsStockFontCharacter(codePoint)) {
            Sys_QueEvent(time, SE_CHAR, static_cast<int>(codePoint), 0, 0, nullptr);
        } else if (!sysKeyboard.offFontTextReported) {
            sysKeyboard.offFontTextReported = true;
            if (nuLib::hostCommon != nullptr) {
                nuLib::hostCommon->DPrintf("SDL3: ignoring committed text outside the stock single-byte font "
                                           "range.\n");
            }
        }
    }
}

//
// Text input
//

void Sys_UpdateTextInput() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        sysInput.textInputStarted = false;
        return;
    }
    float caret[4];
    float position = 0.0f;
    const bool want = sysPump.appActive && (ConsoleOpen() || GuiWithCaret(caret, position) != nullptr);
    if (want && !sysInput.textInputStarted) {
        if (sdlInput::StartTextInput(window)) {
            sysInput.textInputStarted = true;
            sysKeyboard.textInputFailureReported = false;
        } else if (!sysKeyboard.textInputFailureReported) {
            nuLib::Printf("SDL3: text input could not be enabled: %s\n", SDL_GetError());
            sysKeyboard.textInputFailureReported = true;
        }
    } else if (!want && sysInput.textInputStarted) {
        sdlInput::ClearComposition(window);
        sdlInput::StopTextInput(window);
        sysInput.textInputStarted = false;
        sysKeyboard.textInputFailureReported = false;
    }
    Sys_UpdateTextInputArea();
}

bool Sys_GetTextInputArea(int rect[4], int& cursor) {
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    cursor = 0;
    SDL_Window* window = Sys_GameWindow();
    int w = 0;
    int h = 0;
    if (window == nullptr || !sdlInput::GetWindowSize(window, w, h) || w <= 0 || h <= 0) {
        return false;
    }
    float caret[4];
    float position = 0.0f;
    uiViewportMapping_t m;
    if (ConsoleOpen()) {
        // The console's edit line runs along the bottom of the window.
        rect[0] = w / 4 < 8 ? w / 4 : 8;
        rect[3] = h < 32 ? h : 32;
        rect[1] = ClampInt(h - rect[3], 0, h - 1);
        rect[2] = w - 2 * rect[0];
        rect[2] = rect[2] <= 0 ? 1 : (rect[2] > w ? w : rect[2]);
        cursor = rect[2] < 16 ? rect[2] : 16;
        return true;
    }
    if (GuiWithCaret(caret, position) == nullptr || !Sys_GetUIViewportMapping(m)) {
        return false;
    }
    const double sx = m.aspectScaleX;
    const double sy = m.aspectScaleY;
    const double toWindowX = m.visibleWidth / 640.0;
    const double toWindowY = m.visibleHeight / 480.0;
    rect[0] = ClampInt(
        TruncateToInt(((caret[0] * sx + m.aspectOffsetX) * toWindowX + m.visibleX) * m.unitsPerPixelX), 0,
        w - 1);
    rect[1] = ClampInt(
        TruncateToInt(((caret[1] * sy + m.aspectOffsetY) * toWindowY + m.visibleY) * m.unitsPerPixelY), 0,
        h - 1);
    rect[2] = TruncateToInt(caret[2] * toWindowX * sx * m.unitsPerPixelX);
    rect[2] = rect[2] <= 0 ? 1 : (rect[2] > w - rect[0] ? w - rect[0] : rect[2]);
    rect[3] = TruncateToInt(toWindowY * sy * caret[3] * m.unitsPerPixelY);
    rect[3] = rect[3] <= 0 ? 1 : (rect[3] > h - rect[1] ? h - rect[1] : rect[3]);
    cursor = ClampInt(TruncateToInt(toWindowX * sx * position * m.unitsPerPixelX), 0, rect[2]);
    return true;
}

void Sys_UpdateTextInputArea() {
    SDL_Window* window = Sys_GameWindow();
    int area[4];
    int cursor = 0;
    if (window == nullptr || !sysInput.textInputStarted || !Sys_GetTextInputArea(area, cursor)) {
        return;
    }
    const SDL_Rect rect = {area[0], area[1], area[2], area[3]};
    if (!sdlInput::SetTextInputArea(window, rect, cursor) && nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("SDL3: text input candidate area could not be updated: %s\n",
                                   SDL_GetError());
    }
}
