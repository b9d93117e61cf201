// The "^" escape grammar of text shown on screen: colours, colour marks, inline icons and
// markers. An escape is a '^' followed by anything but another '^'; bytes inside an escape
// are never examined again once it has been recognised.

#include "corelib/Str.h"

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
