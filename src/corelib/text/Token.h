#pragma once
// nuToken: one token of a text, as the lexer read it. The text (without quotes for
// strings and literals) is the string itself; type, subtype, line and whitespace span
// follow. Number values are worked out from the text only when someone asks for them.

#include <cstdint>

#include "corelib/Str.h"

// Token types.
constexpr int TOKEN_STRING = 1;
constexpr int TOKEN_LITERAL = 2;
constexpr int TOKEN_NUMBER = 3;
constexpr int TOKEN_NAME = 4;
constexpr int TOKEN_PUNCTUATION = 5;

// Number subtype bits.
constexpr int NUM_INTEGER = 0x1;
constexpr int NUM_DECIMAL = 0x2;
constexpr int NUM_HEX = 0x4;
constexpr int NUM_OCTAL = 0x8;
constexpr int NUM_BINARY = 0x10;
constexpr int NUM_LONG = 0x20;
constexpr int NUM_UNSIGNED = 0x40;
constexpr int NUM_FLOAT = 0x80;
constexpr int NUM_SINGLE = 0x100;
constexpr int NUM_DOUBLE = 0x200;
constexpr int NUM_EXTENDED = 0x400;
constexpr int NUM_INFINITE = 0x800;
constexpr int NUM_INDEFINITE = 0x1000;
constexpr int NUM_NAN = 0x2000;
constexpr int NUM_IP_ADDRESS = 0x4000;
constexpr int NUM_IP_PORT = 0x8000;
constexpr int NUM_VALUES_VALID = 0x10000;

class nuToken : public nuStr {
public:
    nuToken() { Clear(); }
    nuToken(const nuToken& other) : nuStr(other) { CopyFields(other); }
    nuToken& operator=(const nuToken& other) {
        nuStr::operator=(other);
        CopyFields(other);
        return *this;
    }
    nuToken& operator=(const char* text) {
        nuStr::operator=(text);
        return *this;
    }

    // Number values, computed on first use.
    uint32_t GetUnsignedIntValue() {
        ComputeIfNeeded();
        return intValue;
    }
    int32_t GetIntValue() {
        ComputeIfNeeded();
        return static_cast<int32_t>(intValue);
    }
    double GetDoubleValue() {
        ComputeIfNeeded();
        return floatValue;
    }
    float GetFloatValue() { return static_cast<float>(GetDoubleValue()); }

    void ClearWhiteSpace() {
        whiteSpaceStart = nullptr;
        whiteSpaceEnd = nullptr;
        crossedLines = 0;
    }

    // Appends one byte, a backslash as '/', and leaves the text unterminated: the reader
    // that builds the token calls TerminateText once when it is done.
    void AppendUnterminated(char c) { AppendByte(c == '\\' ? '/' : c); }
    // The same without the backslash rule, for punctuation texts.
    void AppendByte(char c) {
        if (length + 1 >= capacity) {
            GrowUnterminated();
        }
        data[length++] = c;
    }
    void TerminateText() { data[length] = '\0'; }
    // Empties the text without giving back its buffer.
    void ClearText() {
        length = 0;
        data[0] = '\0';
    }

    // Fills intValue and floatValue from the text and subtype and marks them valid.
    void ComputeNumberValue();

    int32_t type;
    int32_t subtype;
    int32_t line;
    int32_t crossedLines; // newlines between the previous token and this one
    int32_t flags;        // 0 from the lexer; the preprocessor marks its own tokens
    uint32_t intValue;    // valid with NUM_VALUES_VALID
    double floatValue;    // valid with NUM_VALUES_VALID
    const char* whiteSpaceStart;
    const char* whiteSpaceEnd;
    nuToken* next; // the preprocessor's token lists
    // The number of define expansions that led to this token (0 for text read from a
    // source); the preprocessor stops a chain of defines that never ends with it.
    int32_t expansionDepth;

private:
    void Clear() {
        type = 0;
        subtype = 0;
        line = 0;
        crossedLines = 0;
        flags = 0;
        expansionDepth = 0;
        intValue = 0;
        floatValue = 0.0;
        whiteSpaceStart = nullptr;
        whiteSpaceEnd = nullptr;
        next = nullptr;
    }
    void CopyFields(const nuToken& other) {
        type = other.type;
        subtype = other.subtype;
        line = other.line;
        crossedLines = other.crossedLines;
        flags = other.flags;
        expansionDepth = other.expansionDepth;
        intValue = other.intValue;
        floatValue = other.floatValue;
        whiteSpaceStart = other.whiteSpaceStart;
        whiteSpaceEnd = other.whiteSpaceEnd;
        next = other.next;
    }
    void ComputeIfNeeded() {
        if (type == TOKEN_NUMBER && (subtype & NUM_VALUES_VALID) == 0) {
            ComputeNumberValue();
        }
    }
    void GrowUnterminated();
};
