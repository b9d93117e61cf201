// The legacy 8-bit code pages and the UTF-8 helpers around them. Older language files
// were written in Windows code pages and the bitmap fonts hold one glyph per byte value,
// so text moves between UTF-8 and one byte per character here. Every decoder is told how
// many bytes it may read and never reads further.

#include <array>
#include <functional>
#include <vector>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/text/LangDict.h"

namespace {

int currentCodePage = nuLangDict::CODEPAGE_WESTERN;
int codePageGeneration = 0;

// Windows-1252, bytes 0x80-0x9F; from 0xA0 on the byte is its own code point.
constexpr std::array<uint16_t, 32> cp1252High = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000, // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, // 98
};

// Windows-1250, bytes 0x80-0xFF.
constexpr std::array<uint16_t, 128> cp1250 = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Windows-1251, bytes 0x80-0xFF.
constexpr std::array<uint16_t, 128> cp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Windows-1254, bytes 0x80-0xFF.
constexpr std::array<uint16_t, 128> cp1254 = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x0000, 0x0000, // 88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x0000, 0x0178, // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8
    0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8
    0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF, // F8
};

struct asciiFallback_t {
    byte cp1252Byte;
    uint32_t codePoint;
    const char* text;
};

constexpr asciiFallback_t asciiFallbacks[] = {
    {0x82, 0x201A, ","}, {0x84, 0x201E, "\""}, {0x85, 0x2026, "..."}, {0x91, 0x2018, "'"},
    {0x92, 0x2019, "'"}, {0x93, 0x201C, "\""}, {0x94, 0x201D, "\""},  {0x96, 0x2013, "-"},
    {0x97, 0x2014, "-"}, {0xA0, 0x00A0, " "},
};

constexpr int32_t cyrillicGlyphRanges[] = {0x0400, 0x04FF, 0, 0};

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

const char* const centralLanguages[] = {"polish", "czech", "hungarian"};
const char* const cyrillicLanguages[] = {"russian", "ukrainian"};
const char* const turkishLanguages[] = {"turkish"};

template <size_t N>
bool IsOneOf(const char* language, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (nuStr::Icmp(language, name) == 0) {
            return true;
        }
    }
    return false;
}

// Byte 0x80 + index of a table entry equal to codePoint; zero entries never match.
template <size_t N>
bool FindInTable(const std::array<uint16_t, N>& table, uint32_t codePoint, byte* out) {
    if (codePoint == 0) {
        return false;
    }
    for (size_t i = 0; i < N; i++) {
        if (table[i] == codePoint) {
            if (out != nullptr) {
                *out = static_cast<byte>(0x80 + i);
            }
            return true;
        }
    }
    return false;
}

} // namespace

//
// The current code page
//

int nuLangDict::CodePageForLanguage(const char* language) {
    if (language == nullptr || language[0] == '\0') {
        return CODEPAGE_WESTERN;
    }
    if (IsOneOf(language, centralLanguages)) {
        return CODEPAGE_CENTRAL;
    }
    if (IsOneOf(language, cyrillicLanguages)) {
        return CODEPAGE_CYRILLIC;
    }
    if (IsOneOf(language, turkishLanguages)) {
        return CODEPAGE_TURKISH;
    }
    return CODEPAGE_WESTERN;
}

void nuLangDict::SetCodePage(int codePage) {
    if (codePage != currentCodePage) {
        currentCodePage = codePage;
        codePageGeneration++;
    }
}

int nuLangDict::GetCodePage() {
    return currentCodePage;
}

int nuLangDict::CodePageGeneration() {
    return codePageGeneration;
}

const uint16_t* nuLangDict::CodePageTable(int codePage) {
    switch (codePage) {
    case CODEPAGE_CENTRAL:
        return cp1250.data();
    case CODEPAGE_CYRILLIC:
        return cp1251.data();
    case CODEPAGE_TURKISH:
        return cp1254.data();
    default:
        return nullptr;
    }
}

//
// Single bytes of a code page
//

uint32_t nuLangDict::DecodeLegacyByte(int b, int codePage) {
    if (b < 0 || b > 255) {
        return 0;
    }
    if (b < 0x80) {
        return static_cast<uint32_t>(b);
    }
    const uint16_t* table = CodePageTable(codePage);
    if (table != nullptr) {
        return table[b - 0x80];
    }
    if (b < 0xA0) {
        return cp1252High[static_cast<size_t>(b - 0x80)];
    }
    return static_cast<uint32_t>(b);
}

uint32_t nuLangDict::DecodeCodePageByte(int b) {
    return DecodeLegacyByte(b, currentCodePage);
}

int nuLangDict::EncodeLegacyChar(uint32_t codePoint, byte* out) {
    if (codePoint < 0x80) {
        if (out != nullptr) {
            *out = static_cast<byte>(codePoint);
        }
        return 1;
    }
    switch (currentCodePage) {
    case CODEPAGE_CENTRAL:
        return FindInTable(cp1250, codePoint, out) ? 1 : 0;
    case CODEPAGE_CYRILLIC:
        return FindInTable(cp1251, codePoint, out) ? 1 : 0;
    case CODEPAGE_TURKISH:
        return FindInTable(cp1254, codePoint, out) ? 1 : 0;
    default:
        break;
    }
    if (codePoint >= 0xA0 && codePoint <= 0xFF) {
        if (out != nullptr) {
            *out = static_cast<byte>(codePoint);
        }
        return 1;
    }
    return FindInTable(cp1252High, codePoint, out) ? 1 : 0;
}

//
// UTF-8
//

int nuLangDict::DecodeUtf8(const char* bytes, int length, uint32_t* codePoint) {
    if (bytes == nullptr || length <= 0) {
        return 0;
    }
    const byte* p = reinterpret_cast<const byte*>(bytes);
    const byte first = p[0];
    if (first < 0x80) {
        if (codePoint != nullptr) {
            *codePoint = first;
        }
        return 1;
    }
    int sequenceLength;
    uint32_t value;
    uint32_t minimum;
    if ((first & 0xE0) == 0xC0) {
        sequenceLength = 2;
        value = first & 0x1Fu;
        minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        sequenceLength = 3;
        value = first & 0x0Fu;
        minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        sequenceLength = 4;
        value = first & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (sequenceLength > length) {
        return 0;
    }
    for (int i = 1; i < sequenceLength; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    if (codePoint != nullptr) {
        *codePoint = value;
    }
    return sequenceLength;
}

int nuLangDict::EncodeUtf8(uint32_t codePoint, char* out) {
    if (out == nullptr || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
        return 0;
    }
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

bool nuLangDict::IsValidUtf8(const char* bytes, int length) {
    if (bytes == nullptr) {
        return false;
    }
    for (int i = 0; i < length;) {
        const int used = DecodeUtf8(bytes + i, length - i, nullptr);
        if (used == 0) {
            return false;
        }
        i += used;
    }
    return true;
}

int nuLangDict::DecodeChar(const char* bytes, int length, uint32_t* codePoint) {
    uint32_t value = 0;
    int used = 0;
    if (bytes != nullptr && length > 0) {
        used = DecodeUtf8(bytes, length, &value);
        if (used == 0) {
            const byte b = static_cast<byte>(bytes[0]);
            value = DecodeCodePageByte(b);
            if (value == 0) {
                value = b;
            }
            used = 1;
        }
    }
    if (codePoint != nullptr) {
        *codePoint = value;
    }
    return used;
}

bool nuLangDict::ConvertLegacyText(const char* bytes, int length, int codePage, nuStr& out) {
    // Nothing to read counts as valid text: there is nothing to convert.
    if (bytes == nullptr || length <= 0 || IsValidUtf8(bytes, length)) {
        return false;
    }
    // Converting a string into itself: read from a copy, since the output is rebuilt.
    const std::less_equal<const char*> notAfter;
    if (notAfter(out.c_str(), bytes) && !notAfter(out.c_str() + out.Allocated(), bytes)) {
        const std::vector<char> copy(bytes, bytes + length);
        return ConvertLegacyText(copy.data(), length, codePage, out);
    }
    // Room for the whole result at once: no byte grows past three in UTF-8, since every
    // code page character lies below U+10000.
    out.Empty();
    out.EnsureCapacity(static_cast<size_t>(length) * 3 + 1, false);
    for (int i = 0; i < length; i++) {
        const byte b = static_cast<byte>(bytes[i]);
        if (b < 0x80) {
            out.Append(static_cast<char>(b));
            continue;
        }
        const char* fallback = AsciiFallbackForByte(b);
        if (fallback != nullptr) {
            out.Append(fallback);
            continue;
        }
        uint32_t codePoint = DecodeLegacyByte(b, codePage);
        if (codePoint == 0) {
            codePoint = REPLACEMENT_CHARACTER;
        }
        char encoded[4];
        out.Append(encoded, EncodeUtf8(codePoint, encoded));
    }
    return true;
}

//
// Font support
//

const char* nuLangDict::AsciiFallback(uint32_t codePoint) {
    if (codePoint < 0x80) {
        return nullptr;
    }
    for (const asciiFallback_t& row : asciiFallbacks) {
        if (row.codePoint == codePoint) {
            return row.text;
        }
    }
    return nullptr;
}

const char* nuLangDict::AsciiFallbackForByte(int b) {
    for (const asciiFallback_t& row : asciiFallbacks) {
        if (row.cp1252Byte == b) {
            return row.text;
        }
    }
    return nullptr;
}

bool nuLangDict::LanguageNeedsExtendedGlyphs(const char* language) {
    switch (CodePageForLanguage(language)) {
    case CODEPAGE_CYRILLIC:
        return true;
    case CODEPAGE_CENTRAL:
    case CODEPAGE_TURKISH:
        return nuStr::Icmp(language, "czech") == 0 || nuStr::Icmp(language, "hungarian") == 0 ||
               nuStr::Icmp(language, "turkish") == 0;
    default:
        return false;
    }
}

const int32_t* nuLangDict::GlyphRangesForLanguage(const char* language) {
    return CodePageForLanguage(language) == CODEPAGE_CYRILLIC ? cyrillicGlyphRanges : nullptr;
}
