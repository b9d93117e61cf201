// The scan-code table of a standard keyboard (set 1, as the window system reports it) and
// the extended-key rules on top of it.

#include "platform/input/ScanCodes.h"

#include "platform/input/KeyNumbers.h"

namespace {

// clang-format off
const unsigned char scanCodeTable[SYS_SCAN_CODES] = {
    // 0x00
    0, K_ESCAPE, '1', '2', '3', '4', '5', '6',
    '7', '8', '9', '0', '-', '=', K_BACKSPACE, K_TAB,
    // 0x10
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i',
    'o', 'p', '[', ']', K_ENTER, K_CTRL, 'a', 's',
    // 0x20
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';',
    '\'', '`', K_SHIFT, '\\', 'z', 'x', 'c', 'v',
    // 0x30
    'b', 'n', 'm', ',', '.', '/', K_SHIFT, K_KP_STAR,
    K_ALT, K_SPACE, K_CAPSLOCK, K_F1, K_F2, K_F3, K_F4, K_F5,
    // 0x40
    K_F6, K_F7, K_F8, K_F9, K_F10, K_PAUSE, K_SCROLL, K_HOME,
    K_UPARROW, K_PGUP, K_KP_MINUS, K_LEFTARROW, K_KP_5, K_RIGHTARROW, K_KP_PLUS, K_END,
    // 0x50
    K_DOWNARROW, K_PGDN, K_INS, K_DEL, 0, 0, 0, K_F11,
    K_F12, 0, 0, K_LWIN, K_RWIN, K_MENU, 0, 0,
    // 0x60 to 0x7F: none
};
// clang-format on

constexpr int SCAN_KP_SLASH = 0x35; // "/" of the main block without the flag

} // namespace

int Sys_MapScanCode(int64_t keyData) {
    const int scan = static_cast<int>((keyData >> 16) & 0xFF);
    if (scan >= SYS_SCAN_CODES) {
        return 0;
    }
    const int key = scanCodeTable[scan];
    const bool extended = ((keyData >> 24) & 1) != 0;

    if (extended) {
        if (scan == SCAN_KP_SLASH) {
            return K_KP_SLASH;
        }
        switch (key) {
        case K_ENTER:
            return K_KP_ENTER;
        case K_PAUSE:
            // Num Lock sends Pause's scan code with the flag.
            return K_KP_NUMLOCK;
        case K_ALT:
            return K_RIGHTALT;
        case K_KP_STAR:
            return K_PRINTSCREEN;
        default:
            return key;
        }
    }

    // Without the flag the navigation keys come from the keypad.
    switch (key) {
    case K_HOME:
        return K_KP_HOME;
    case K_UPARROW:
        return K_KP_UPARROW;
    case K_PGUP:
        return K_KP_PGUP;
    case K_LEFTARROW:
        return K_KP_LEFTARROW;
    case K_RIGHTARROW:
        return K_KP_RIGHTARROW;
    case K_END:
        return K_KP_END;
    case K_DOWNARROW:
        return K_KP_DOWNARROW;
    case K_PGDN:
        return K_KP_PGDN;
    case K_INS:
        return K_KP_INS;
    case K_DEL:
        return K_KP_DEL;
    default:
        return key;
    }
}

const unsigned char* Sys_GetScanCodeTable() {
    return scanCodeTable;
}
