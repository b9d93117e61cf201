// Static comparisons, searches and character predicates of nuStr, and the character
// tables. The comparisons are single byte loops with an early exit: every dictionary,
// declaration and file-name lookup runs through them.

#include <array>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"

namespace {

struct charTables_t {
    std::array<byte, 256> lower;
    std::array<byte, 256> upper;
    std::array<byte, 256> printable;
};

// The case pairs follow the Windows-1250 code page, except that 0xAF/0xBF run the other
// way round and 0xFF folds to 0xDF in both directions; stored texts depend on that.
constexpr charTables_t BuildCharTables() {
    charTables_t t{};
    auto pair = [&t](int upperByte, int lowerByte) {
        t.lower[upperByte] = static_cast<byte>(lowerByte);
        t.upper[upperByte] = static_cast<byte>(upperByte);
        t.lower[lowerByte] = static_cast<byte>(lowerByte);
        t.upper[lowerByte] = static_cast<byte>(upperByte);
    };
    for (int c = 'A'; c <= 'Z'; c++) {
        pair(c, c + 0x20);
    }
    for (int c : {0x8A, 0x8C, 0x8D, 0x8E, 0x8F}) {
        pair(c, c + 0x10);
    }
    pair(0xA3, 0xB3);
    pair(0xA5, 0xB9);
    pair(0xBF, 0xAF);
    for (int c = 0xC0; c <= 0xDE; c++) {
        if (c != 0xD7) {
            pair(c, c + 0x20);
        }
    }
    t.lower[0xDF] = 0xDF;
    t.upper[0xDF] = 0xDF;
    t.lower[0xFF] = 0xDF;
    t.upper[0xFF] = 0xDF;

    auto mark = [&t](int first, int last) {
        for (int c = first; c <= last; c++) {
            t.printable[c] = 1;
        }
    };
    mark(0x20, 0x7E);
    mark(0x80, 0x81);
    mark(0x8A, 0x8A);
    mark(0x8C, 0x8F);
    mark(0x99, 0x9A);
    mark(0x9C, 0x9F);
    mark(0xA1, 0xA1);
    mark(0xA3, 0xA5);
    mark(0xA7, 0xA7);
    mark(0xA9, 0xA9);
    mark(0xAB, 0xAB);
    mark(0xAE, 0xB0);
    mark(0xB3, 0xB5);
    mark(0xB7, 0xB7);
    mark(0xB9, 0xB9);
    mark(0xBB, 0xBB);
    mark(0xBF, 0xFF);
    return t;
}

constexpr charTables_t charTables = BuildCharTables();

inline int FoldAscii(int c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

inline int FoldPath(int c) {
    return c == '\\' ? '/' : FoldAscii(c);
}

// The C library's upper-casing in the "C" locale: ASCII letters only.
inline int UpperAscii(int c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

inline int Sign(int d) {
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

inline bool HasSeparator(const char* text) {
    for (; *text != '\0'; text++) {
        if (*text == '/' || *text == '\\') {
            return true;
        }
    }
    return false;
}

// Shared walk of the comparisons: n < 0 places no bound.
template <int (*Fold)(int)>
int CompareFolded(const char* a, const char* b, int n) {
    const byte* s1 = reinterpret_cast<const byte*>(a);
    const byte* s2 = reinterpret_cast<const byte*>(b);
    for (; n != 0; n--, s1++, s2++) {
        const int c1 = *s1;
        const int c2 = *s2;
        if (c1 != c2) {
            const int d = Fold(c1) - Fold(c2);
            if (d != 0) {
                return Sign(d);
            }
        }
        if (c1 == 0) {
            return 0;
        }
    }
    return 0;
}

inline int NoFold(int c) {
    return c;
}

int ComparePath(const char* a, const char* b, int n) {
    const byte* s1 = reinterpret_cast<const byte*>(a);
    const byte* s2 = reinterpret_cast<const byte*>(b);
    for (; n != 0; n--, s1++, s2++) {
        const int c1 = FoldPath(*s1);
        const int c2 = FoldPath(*s2);
        if (c1 != c2) {
            // Where two paths part, the one that goes on into a further folder sorts first.
            const bool more1 = HasSeparator(reinterpret_cast<const char*>(s1));
            const bool more2 = HasSeparator(reinterpret_cast<const char*>(s2));
            if (more1 && !more2) {
                return -1;
            }
            if (more2 && !more1) {
                return 1;
            }
            return c1 - c2 < 0 ? -1 : 1;
        }
        if (c1 == 0) {
            return 0;
        }
    }
    return 0;
}

} // namespace

constinit const std::array<byte, 256> nuStr::LowerCaseTable = charTables.lower;
constinit const std::array<byte, 256> nuStr::UpperCaseTable = charTables.upper;
constinit const std::array<byte, 256> nuStr::PrintableTable = charTables.printable;

int nuStr::Cmp(const char* a, const char* b) {
    return CompareFolded<NoFold>(a, b, -1);
}

int nuStr::Cmpn(const char* a, const char* b, int n) {
    return CompareFolded<NoFold>(a, b, n);
}

int nuStr::Icmp(const char* a, const char* b) {
    return CompareFolded<FoldAscii>(a, b, -1);
}

int nuStr::Icmpn(const char* a, const char* b, int n) {
    return CompareFolded<FoldAscii>(a, b, n);
}

int nuStr::IcmpPath(const char* a, const char* b) {
    return ComparePath(a, b, -1);
}

int nuStr::IcmpnPath(const char* a, const char* b, int n) {
    return ComparePath(a, b, n);
}

int nuStr::FindChar(const char* text, char c, int start, int end) {
    if (end == -1) {
        end = nuLib::SizeToInt(std::strlen(text), "nuStr::FindChar") - 1;
    }
    if (start < 0) {
        start = 0;
    }
    // A start past the terminator finds nothing, and must not read there.
    if (start > 0 && strnlen(text, static_cast<size_t>(start)) < static_cast<size_t>(start)) {
        return -1;
    }
    // The scan stops at the terminator (which itself can be found), so an end past the
    // text never reads beyond it.
    for (int i = start; i <= end; i++) {
        if (text[i] == c) {
            return i;
        }
        if (text[i] == '\0') {
            break;
        }
    }
    return -1;
}

int nuStr::FindText(const char* text, const char* find, bool caseSensitive, int start, int end) {
    const int textLength = nuLib::SizeToInt(std::strlen(text), "nuStr::FindText");
    const int findLength = nuLib::SizeToInt(std::strlen(find), "nuStr::FindText");
    if (end == -1 || end > textLength) {
        end = textLength;
    }
    if (start < 0) {
        start = 0;
    }
    if (findLength == 0) {
        return start <= end ? start : -1;
    }
    for (int i = start; i <= end - findLength; i++) {
        int j = 0;
        if (caseSensitive) {
            while (j < findLength && text[i + j] == find[j]) {
                j++;
            }
        } else {
            while (j < findLength &&
                   UpperAscii(static_cast<byte>(text[i + j])) == UpperAscii(static_cast<byte>(find[j]))) {
                j++;
            }
        }
        if (j == findLength) {
            return i;
        }
    }
    return -1;
}

int nuStr::IcmpNoColor(const char* a, const char* b) {
    const byte* s1 = reinterpret_cast<const byte*>(a);
    const byte* s2 = reinterpret_cast<const byte*>(b);
    for (;; s1++, s2++) {
        for (int skip; (skip = ClassifyEscape(reinterpret_cast<const char*>(s1))) > 0;) {
            s1 += skip;
        }
        for (int skip; (skip = ClassifyEscape(reinterpret_cast<const char*>(s2))) > 0;) {
            s2 += skip;
        }
        const int c1 = *s1;
        const int c2 = *s2;
        if (c1 != c2) {
            const int d = FoldAscii(c1) - FoldAscii(c2);
            if (d != 0) {
                return Sign(d);
            }
        }
        if (c1 == 0) {
            return 0;
        }
    }
}

//
// Predicates
//

bool nuStr::HasSuffixNoCase(const char* text, const char* suffix) {
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (textLength < suffixLength) {
        return false;
    }
    return Icmp(text + textLength - suffixLength, suffix) == 0;
}

bool nuStr::IsNumeric(const char* text) {
    if (text == nullptr || *text == '\0') {
        return false;
    }
    if (*text == '-') {
        text++;
        if (*text == '\0') {
            return false;
        }
    }
    bool dot = false;
    bool digit = false;
    for (; *text != '\0'; text++) {
        if (*text >= '0' && *text <= '9') {
            digit = true;
        } else if (*text == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

bool nuStr::CharIsLower(int c) {
    const byte b = static_cast<byte>(c);
    return LowerCaseTable[b] != 0 && LowerCaseTable[b] == b;
}

bool nuStr::CharIsUpper(int c) {
    const byte b = static_cast<byte>(c);
    return UpperCaseTable[b] != 0 && UpperCaseTable[b] == b;
}

bool nuStr::CharIsPrintable(int c) {
    return PrintableTable[static_cast<byte>(c)] != 0;
}

int nuStr::HexDigitValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool nuStr::HasLower(const char* text) {
    if (text == nullptr) {
        return false;
    }
    for (; *text != '\0'; text++) {
        if (CharIsLower(*text)) {
            return true;
        }
    }
    return false;
}

bool nuStr::HasUpper(const char* text) {
    if (text == nullptr) {
        return false;
    }
    for (; *text != '\0'; text++) {
        if (CharIsUpper(*text)) {
            return true;
        }
    }
    return false;
}

bool nuStr::HasAnyChar(const nuStr& string, const char* set) {
    if (set == nullptr || string.Length() == 0) {
        return false;
    }
    for (; *set != '\0'; set++) {
        if (std::memchr(string.c_str(), *set, static_cast<size_t>(string.Length())) != nullptr) {
            return true;
        }
    }
    return false;
}
