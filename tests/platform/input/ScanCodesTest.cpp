// Engine keys from the console window's keyboard messages: the table, and the extended-key
// flag that tells the navigation block, Right Alt, keypad Enter and "/" and Print Screen
// from their twins.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/input/KeyNumbers.h"
#include "platform/input/ScanCodes.h"

namespace {

constexpr int64_t EXTENDED = int64_t{1} << 24;

// The key data of a key-down message: repeat count 1, the scan code, the flag.
int64_t KeyData(int scan, bool extended) {
    return 1 | (static_cast<int64_t>(scan) << 16) | (extended ? EXTENDED : 0);
}

struct scanCase_t {
    int scan;
    bool extended;
    int key;
};

TEST(ScanCodesTest, KeysOfTheMainBlockAndTheKeypad) {
    const scanCase_t cases[] = {
        {0x00, false, 0},           {0x01, false, K_ESCAPE},
        {0x02, false, '1'},         {0x0B, false, '0'},
        {0x0C, false, '-'},         {0x0D, false, '='},
        {0x0E, false, K_BACKSPACE}, {0x0F, false, K_TAB},
        {0x10, false, 'q'},         {0x19, false, 'p'},
        {0x1A, false, '['},         {0x1B, false, ']'},
        {0x1D, false, K_CTRL},      {0x1D, true, K_CTRL}, // right Ctrl
        {0x1E, false, 'a'},         {0x26, false, 'l'},
        {0x27, false, ';'},         {0x28, false, '\''},
        {0x29, false, '`'},         {0x2A, false, K_SHIFT},
        {0x2B, false, '\\'},        {0x2C, false, 'z'},
        {0x32, false, 'm'},         {0x33, false, ','},
        {0x34, false, '.'},         {0x35, false, '/'},
        {0x36, false, K_SHIFT},     {0x39, false, K_SPACE},
        {0x3A, false, K_CAPSLOCK},  {0x3B, false, K_F1},
        {0x44, false, K_F10},       {0x45, false, K_PAUSE},
        {0x46, false, K_SCROLL},    {0x4A, false, K_KP_MINUS},
        {0x4C, false, K_KP_5},      {0x4E, false, K_KP_PLUS},
        {0x54, false, 0},           {0x56, false, 0},
        {0x57, false, K_F11},       {0x58, false, K_F12},
        {0x59, false, 0},           {0x5A, false, 0},
        {0x5B, true, K_LWIN},       {0x5C, true, K_RWIN},
        {0x5D, true, K_MENU},       {0x5E, false, 0},
        {0x7F, false, 0},           {0x7F, true, 0},
    };
    for (const scanCase_t& c : cases) {
        EXPECT_EQ(Sys_MapScanCode(KeyData(c.scan, c.extended)), c.key)
            << "scan 0x" << std::hex << c.scan << (c.extended ? " extended" : "");
    }
}

TEST(ScanCodesTest, TheExtendedFlagTellsTwinKeysApart) {
    const scanCase_t cases[] = {
        // The navigation block sends the flag; the keypad without Num Lock does not.
        {0x47, true, K_HOME},
        {0x47, false, K_KP_HOME},
        {0x48, true, K_UPARROW},
        {0x48, false, K_KP_UPARROW},
        {0x49, true, K_PGUP},
        {0x49, false, K_KP_PGUP},
        {0x4B, true, K_LEFTARROW},
        {0x4B, false, K_KP_LEFTARROW},
        {0x4D, true, K_RIGHTARROW},
        {0x4D, false, K_KP_RIGHTARROW},
        {0x4F, true, K_END},
        {0x4F, false, K_KP_END},
        {0x50, true, K_DOWNARROW},
        {0x50, false, K_KP_DOWNARROW},
        {0x51, true, K_PGDN},
        {0x51, false, K_KP_PGDN},
        {0x52, true, K_INS},
        {0x52, false, K_KP_INS},
        {0x53, true, K_DEL},
        {0x53, false, K_KP_DEL},
        // Keys whose extended twin is another key.
        {0x1C, false, K_ENTER},
        {0x1C, true, K_KP_ENTER},
        {0x35, true, K_KP_SLASH},
        {0x45, true, K_KP_NUMLOCK},
        {0x38, false, K_ALT},
        {0x38, true, K_RIGHTALT},
        {0x37, false, K_KP_STAR},
        {0x37, true, K_PRINTSCREEN},
        // Keys the flag leaves alone.
        {0x4A, true, K_KP_MINUS},
        {0x4C, true, K_KP_5},
        {0x1E, true, 'a'},
    };
    for (const scanCase_t& c : cases) {
        EXPECT_EQ(Sys_MapScanCode(KeyData(c.scan, c.extended)), c.key)
            << "scan 0x" << std::hex << c.scan << (c.extended ? " extended" : "");
    }
}

TEST(ScanCodesTest, ScanCodesPastTheTableGiveNoKey) {
    for (int scan : {0x80, 0x9C, 0xC8, 0xFF}) {
        EXPECT_EQ(Sys_MapScanCode(KeyData(scan, false)), 0) << scan;
        EXPECT_EQ(Sys_MapScanCode(KeyData(scan, true)), 0) << scan;
    }
}

TEST(ScanCodesTest, OnlyTheScanCodeAndTheExtendedFlagCount) {
    // Repeat count, context code, previous state and transition bits, and the upper half
    // of a 64-bit message parameter, change nothing.
    const int64_t noise = 0x7FFF | (int64_t{0x7F} << 25) | (int64_t{0x1234} << 32);
    EXPECT_EQ(Sys_MapScanCode(KeyData(0x48, true) | noise), K_UPARROW);
    EXPECT_EQ(Sys_MapScanCode(KeyData(0x48, false) | noise), K_KP_UPARROW);
    EXPECT_EQ(Sys_MapScanCode(-1), 0); // scan code 0xFF
}

TEST(ScanCodesTest, TheTableHoldsTheKeysWithoutTheFlag) {
    const unsigned char* table = Sys_GetScanCodeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0x48], K_UPARROW);
    EXPECT_EQ(table[0x1C], K_ENTER);
    EXPECT_EQ(table[0x10], 'q');
    for (int scan = 0x5E; scan < SYS_SCAN_CODES; scan++) {
        EXPECT_EQ(table[scan], 0) << scan;
    }
}

} // namespace
