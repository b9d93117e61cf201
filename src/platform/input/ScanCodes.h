#pragma once
// Engine keys from the hardware scan codes of the console window's keyboard messages. The
// console window is a native window of its own, not an SDL one, so its edit line sees the
// key data of the window system's keyboard messages (scan code in bits 16 to 23, the
// extended-key flag in bit 24) and needs the engine's key numbers to recognize, say, the
// arrows of the command history.

#include <cstdint>

constexpr int SYS_SCAN_CODES = 128;

// The engine key of a keyboard message's key data, 0 for none. The extended-key flag
// tells the navigation block from the keypad (which without Num Lock sends the same scan
// codes), Right Alt from Alt, keypad Enter and "/" from the main ones, and Print Screen
// from the keypad "*".
int Sys_MapScanCode(int64_t keyData);
// The table behind it: SYS_SCAN_CODES engine keys indexed by scan code, as the keys of
// the main block and the keypad without the extended-key flag.
const unsigned char* Sys_GetScanCodeTable();
