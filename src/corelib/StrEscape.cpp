// The "^" escape grammar of text shown on screen: colours, colour marks, inline icons and
// markers. An escape is a '^' followed by anything but another '^'; bytes inside an escape
// are never examined again once it has been recognised. Also the colour palette and the
// registry of icon codes that the GUI drawing context fills.

#include "corelib/Str.h"

#include "corelib/List.h"
#include "corelib/math/Vector.h"

namespace {

// The palette: the eight named colours and a few extras under the digits and ':', then 24
// steps round the hue circle (15 degrees each, from red) under the letters.
constexpr nuVec4 palette[nuStr::PALETTE_SIZE] = {
    {0.0f, 0.0f, 0.0f, 1.0f},     // 0 black
    {1.0f, 0.0f, 0.0f, 1.0f},     // 1 red
    {0.0f, 1.0f, 0.0f, 1.0f},     // 2 green
    {1.0f, 1.0f, 0.0f, 1.0f},     // 3 yellow
    {0.2f, 0.6f, 1.0f, 1.0f},     // 4
    {0.0f, 1.0f, 1.0f, 1.0f},     // 5 cyan
    {1.0f, 0.0f, 1.0f, 1.0f},     // 6 magenta
    {1.0f, 1.0f, 1.0f, 1.0f},     // 7 white
    {0.5f, 0.5f, 0.5f, 1.0f},     // 8 grey
    {0.0f, 0.0f, 0.0f, 1.0f},     // 9 black
    {0.64f, 0.98f, 1.0f, 1.0f},   // 10
    {1.0f, 0.0f, 0.0f, 1.0f},     // 11
    {1.0f, 0.26795f, 0.0f, 1.0f}, // 12
    {1.0f, 0.5f, 0.0f, 1.0f},     // 13
    {1.0f, 0.73205f, 0.0f, 1.0f}, // 14
    {1.0f, 1.0f, 0.0f, 1.0f},     // 15
    {0.73205f, 1.0f, 0.0f, 1.0f}, // 16
    {0.5f, 1.0f, 0.0f, 1.0f},     // 17
    {0.26795f, 1.0f, 0.0f, 1.0f}, // 18
    {0.0f, 1.0f, 0.0f, 1.0f},     // 19
    {0.0f, 1.0f, 0.26795f, 1.0f}, // 20
    {0.0f, 1.0f, 0.5f, 1.0f},     // 21
    {0.0f, 1.0f, 0.73205f, 1.0f}, // 22
    {0.0f, 1.0f, 1.0f, 1.0f},     // 23
    {0.0f, 0.73205f, 1.0f, 1.0f}, // 24
    {0.0f, 0.5f, 1.0f, 1.0f},     // 25
    {0.0f, 0.26795f, 1.0f, 1.0f}, // 26
    {0.0f, 0.0f, 1.0f, 1.0f},     // 27
    {0.26795f, 0.0f, 1.0f, 1.0f}, // 28
    {0.5f, 0.0f, 1.0f, 1.0f},     // 29
    {0.73205f, 0.0f, 1.0f, 1.0f}, // 30
    {1.0f, 0.0f, 1.0f, 1.0f},     // 31
    {1.0f, 0.0f, 0.73205f, 1.0f}, // 32
    {1.0f, 0.0f, 0.5f, 1.0f},     // 33
    {1.0f, 0.0f, 0.26795f, 1.0f}, // 34
    {1.0f, 1.0f, 1.0f, 1.0f},     // 35
    {0.5f, 0.5f, 0.5f, 1.0f},     // 36
};

constexpr int PALETTE_WHITE = 7;

// The registered icon codes, three bytes each; main thread only.
constinit nuStrList iconCodes(16);

// Whether text starts with a three-byte code; the code is copied out when it does.
bool ReadIconCode(const char* text, char (&code)[4]) {
    if (text == nullptr || text[0] == '\0' || text[1] == '\0' || text[2] == '\0') {
        return false;
    }
    code[0] = text[0];
    code[1] = text[1];
    code[2] = text[2];
    code[3] = '\0';
    return true;
}

} // namespace

int nuStr::ClassifyEscape(const char* text, int* kind) {
    if (text == nullptr || text[0] != '^' || text[1] == '^') {
        return 0;
    }
    int found = ESCAPE_NONE;
    int escapeLength = 0;
    switch (text[1]) {
    case '+':
    case '-':
        found = ESCAPE_COLOR_MARK;
        escapeLength = 2;
        break;
    case 'c':
    case 'C':
        if (text[2] != '\0' && text[3] != '\0' && text[4] != '\0') {
            found = ESCAPE_COLOR_MARK;
            escapeLength = 5;
        }
        break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case ':':
        found = ESCAPE_COLOR;
        escapeLength = 2;
        break;
    case 'i':
    case 'I':
        if (text[2] != '\0' && text[3] != '\0' && text[4] != '\0') {
            found = ESCAPE_ICON;
            escapeLength = 5;
        }
        break;
    case 'n':
    case 'N':
        // A marker cut off by the end of the text keeps its kind but has no length.
        found = ESCAPE_MARKER;
        escapeLength = text[2] != '\0' ? 3 : 0;
        break;
    case 'r':
    case 'R':
        found = ESCAPE_MARKER;
        escapeLength = 2;
        break;
    default:
        break;
    }
    if (kind != nullptr) {
        *kind = found;
    }
    return escapeLength;
}

char* nuStr::StripEscapeKinds(char* text, int mask) {
    if (text == nullptr) {
        return text;
    }
    const char* in = text;
    char* out = text;
    while (*in != '\0') {
        int kind = ESCAPE_NONE;
        const int escapeLength = ClassifyEscape(in, &kind);
        if (escapeLength > 0 && (kind & mask) != 0) {
            in += escapeLength;
            continue;
        }
        // A kept caret takes its next byte with it, so "^^" reads as one '^'.
        const char c = *in++;
        *out++ = c;
        if (c == '^' && *in != '\0') {
            in++;
        }
    }
    *out = '\0';
    return text;
}

//
// Colours
//

int nuStr::ParseColorEscape(const char* text, nuVec4* color, bool* reset) {
    if (reset != nullptr) {
        *reset = false;
    }
    if (text == nullptr || text[0] != '^') {
        return 0;
    }
    const char c = text[1];
    if (c == '0' || c == 'r' || c == 'R') {
        if (reset != nullptr) {
            *reset = true;
        }
        return 2;
    }
    if ((c >= '1' && c <= '9') || c == ':') {
        if (color != nullptr) {
            *color = palette[c - '0'];
        }
        return 2;
    }
    if ((c == 'c' || c == 'C') && text[2] != '\0' && text[3] != '\0' && text[4] != '\0') {
        // Digits give ninths; other bytes are taken as they come.
        constexpr float ninth = 0.11111111f;
        if (color != nullptr) {
            *color = nuVec4(static_cast<float>(static_cast<byte>(text[2]) - '0') * ninth,
                            static_cast<float>(static_cast<byte>(text[3]) - '0') * ninth,
                            static_cast<float>(static_cast<byte>(text[4]) - '0') * ninth, 1.0f);
        }
        return 5;
    }
    return 0;
}

const nuVec4& nuStr::ColorForIndex(int index) {
    if (index >= 0 && index < PALETTE_SIZE) {
        return palette[index];
    }
    if (index >= '0' && index <= ':') {
        return palette[index - '0'];
    }
    if (index >= 'a' && index <= 'z') {
        return palette[index - 'a' + 11];
    }
    if (index >= 'A' && index <= 'Z') {
        return palette[index - 'A' + 11];
    }
    return palette[PALETTE_WHITE];
}

char* nuStr::RemoveColors(char* text) {
    if (text == nullptr) {
        return text;
    }
    const char* in = text;
    char* out = text;
    while (*in != '\0') {
        const int escapeLength = ParseColorEscape(in);
        if (escapeLength > 0) {
            in += escapeLength;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return text;
}

int nuStr::LengthWithoutColors(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int count = 0;
    while (*text != '\0') {
        const int escapeLength = ClassifyEscape(text);
        if (escapeLength > 0) {
            text += escapeLength;
        } else {
            count++;
            text++;
        }
    }
    return count;
}

nuStr nuStr::LastColorEscape() const {
    nuStr result;
    // A caret in the last position starts no escape.
    for (int i = length - 2; i >= 0; i--) {
        if (data[i] != '^' || data[i + 1] == '^') {
            continue;
        }
        int kind = ESCAPE_NONE;
        const int escapeLength = ClassifyEscape(data + i, &kind);
        if (escapeLength > 0 && (kind & (ESCAPE_COLOR_MARK | ESCAPE_COLOR)) != 0) {
            result.Append(data + i, escapeLength);
            return result;
        }
        if (data[i + 1] == 'r' || data[i + 1] == 'R') {
            return result;
        }
    }
    return result;
}

//
// Icon codes
//

void nuStr::RegisterIconCode(const char* text) {
    char code[4];
    if (!ReadIconCode(text, code) || IsIconCode(code)) {
        return;
    }
    iconCodes.Append(nuStr(code));
}

bool nuStr::IsIconCode(const char* text) {
    char code[4];
    if (!ReadIconCode(text, code)) {
        return false;
    }
    for (const nuStr& registered : iconCodes) {
        if (Cmp(registered.c_str(), code) == 0) {
            return true;
        }
    }
    return false;
}

void nuStr::ClearIconCodes() {
    iconCodes.Clear();
}
