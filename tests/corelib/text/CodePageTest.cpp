// The legacy code pages and the UTF-8 helpers of the language tables.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/Str.h"
#include "corelib/text/LangDict.h"

namespace {

// The code page is process-wide: every test leaves it as it found it.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { savedCodePage = nuLangDict::GetCodePage(); }
    void TearDown() override { nuLangDict::SetCodePage(savedCodePage); }

    TestHost host;
    int savedCodePage = 0;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) {
        text += static_cast<char>(v);
    }
    return text;
}

// A copy of the bytes in a heap block of exactly their size, so that the sanitizer
// catches any read past the end.
std::unique_ptr<char[]> Exact(const std::string& bytes) {
    std::unique_ptr<char[]> block(new char[bytes.size() > 0 ? bytes.size() : 1]);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

// The C library's own conversion of one byte of a code page; 0 when it has none.
uint32_t SystemDecode(iconv_t cd, int b) {
    char in = static_cast<char>(b);
    char* inPtr = &in;
    size_t inLeft = 1;
    uint32_t out = 0;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof(out);
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return result == static_cast<size_t>(-1) ? 0 : out;
}

} // namespace

TEST_F(CodePageTest, LanguagesChooseTheirPage) {
    const struct {
        const char* language;
        int codePage;
        bool extendedGlyphs;
    } cases[] = {
        {"english", 0, false}, {"", 0, false},         {nullptr, 0, false},    {"polish", 1, false},
        {"Czech", 1, true},    {"HUNGARIAN", 1, true}, {"RUSSIAN", 2, true},   {"Ukrainian", 2, true},
        {"turkish", 3, true},  {"french", 0, false},   {"russian ", 0, false},
    };
    for (const auto& c : cases) {
        const char* name = c.language != nullptr ? c.language : "(null)";
        EXPECT_EQ(nuLangDict::CodePageForLanguage(c.language), c.codePage) << name;
        EXPECT_EQ(nuLangDict::LanguageNeedsExtendedGlyphs(c.language), c.extendedGlyphs) << name;
        const int32_t* ranges = nuLangDict::GlyphRangesForLanguage(c.language);
        if (c.codePage == 2) {
            ASSERT_NE(ranges, nullptr) << name;
            EXPECT_EQ(ranges[0], 0x0400);
            EXPECT_EQ(ranges[1], 0x04FF);
            EXPECT_EQ(ranges[2], 0);
            EXPECT_EQ(ranges[3], 0);
        } else {
            EXPECT_EQ(ranges, nullptr) << name;
        }
    }
}

TEST_F(CodePageTest, GenerationCountsChangesOnly) {
    nuLangDict::SetCodePage(0);
    const int start = nuLangDict::CodePageGeneration();
    nuLangDict::SetCodePage(0);
    EXPECT_EQ(nuLangDict::CodePageGeneration(), start);
    nuLangDict::SetCodePage(2);
    EXPECT_EQ(nuLangDict::GetCodePage(), 2);
    EXPECT_EQ(nuLangDict::CodePageGeneration(), start + 1);
    nuLangDict::SetCodePage(2);
    EXPECT_EQ(nuLangDict::CodePageGeneration(), start + 1);
    nuLangDict::SetCodePage(0);
    EXPECT_EQ(nuLangDict::CodePageGeneration(), start + 2);
}

TEST_F(CodePageTest, TablesMatchTheSystemConversions) {
    const struct {
        int codePage;
        const char* name;
    } pages[] = {{0, "CP1252"}, {1, "CP1250"}, {2, "CP1251"}, {3, "CP1254"}};
    for (const auto& page : pages) {
        iconv_t cd = iconv_open("UTF-32LE", page.name);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library converts " << page.name;
        const uint16_t* table = nuLangDict::CodePageTable(page.codePage);
        EXPECT_EQ(table == nullptr, page.codePage == 0);
        for (int b = 0x80; b <= 0xFF; b++) {
            const uint32_t expected = SystemDecode(cd, b);
            EXPECT_EQ(nuLangDict::DecodeLegacyByte(b, page.codePage), expected)
                << page.name << " byte " << std::hex << b;
            if (table != nullptr) {
                EXPECT_EQ(table[b - 0x80], expected) << page.name << " byte " << std::hex << b;
            }
        }
        iconv_close(cd);
    }
    EXPECT_EQ(nuLangDict::CodePageTable(4), nullptr);
    EXPECT_EQ(nuLangDict::CodePageTable(-1), nullptr);
}

TEST_F(CodePageTest, DecodeLegacyByteOutsideTheTables) {
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(0x41, 2), 0x41u);
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(0, 1), 0u);
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(256, 0), 0u);
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(-1, 0), 0u);
    // Any page without a table reads as Windows-1252.
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(0x80, 9), 0x20ACu);
    EXPECT_EQ(nuLangDict::DecodeLegacyByte(0xE9, -4), 0xE9u);

    nuLangDict::SetCodePage(2);
    EXPECT_EQ(nuLangDict::DecodeCodePageByte(0xC0), 0x0410u);
    nuLangDict::SetCodePage(0);
    EXPECT_EQ(nuLangDict::DecodeCodePageByte(0xC0), 0xC0u);
}

TEST_F(CodePageTest, EncodeLegacyCharFindsTheByteOfTheCurrentPage) {
    const struct {
        int codePage;
        uint32_t codePoint;
        int written;
        int byteValue;
    } cases[] = {
        {0, 0x20AC, 1, 0x80}, {1, 0x20AC, 1, 0x80}, {3, 0x20AC, 1, 0x80}, {2, 0x20AC, 1, 0x88},
        {0, 0x00E9, 1, 0xE9}, {2, 0x00E9, 0, -1},   {0, 0x0041, 1, 0x41}, {2, 0x0041, 1, 0x41},
        {0, 0x0081, 0, -1},   {0, 0x0100, 0, -1},   {1, 0x0141, 1, 0xA3}, {3, 0x011E, 1, 0xD0},
        {2, 0x0000, 1, 0x00}, {1, 0x0000, 1, 0x00}, {0, 0x00A0, 1, 0xA0}, {2, 0x10FFFF, 0, -1},
    };
    for (const auto& c : cases) {
        nuLangDict::SetCodePage(c.codePage);
        byte out = 0x5A;
        EXPECT_EQ(nuLangDict::EncodeLegacyChar(c.codePoint, &out), c.written)
            << "page " << c.codePage << " U+" << std::hex << c.codePoint;
        EXPECT_EQ(out, c.byteValue >= 0 ? c.byteValue : 0x5A) << "nothing is written without a byte";
    }
}

TEST_F(CodePageTest, EveryDefinedByteRoundTrips) {
    for (int page = 0; page <= 3; page++) {
        nuLangDict::SetCodePage(page);
        for (int b = 0; b <= 0xFF; b++) {
            const uint32_t codePoint = nuLangDict::DecodeCodePageByte(b);
            if (codePoint == 0) {
                continue;
            }
            byte out = 0;
            ASSERT_EQ(nuLangDict::EncodeLegacyChar(codePoint, &out), 1) << page << " " << b;
            EXPECT_EQ(out, b) << "page " << page;
        }
    }
}

TEST_F(CodePageTest, DecodeUtf8AcceptsOnlyWellFormedSequences) {
    const struct {
        std::string bytes;
        int available;
        int length;
        uint32_t codePoint;
    } cases[] = {
        {"A", 1, 1, 0x41},
        {Bytes({0xC3, 0xA9}), 2, 2, 0xE9},
        {Bytes({0xE2, 0x82, 0xAC}), 3, 3, 0x20AC},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), 4, 4, 0x1F600},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), 4, 4, 0x10FFFF},
        {Bytes({0xEF, 0xBF, 0xBF}), 3, 3, 0xFFFF},
        {Bytes({0xC0, 0x80}), 2, 0, 0},             // overlong
        {Bytes({0xE0, 0x9F, 0xBF}), 3, 0, 0},       // overlong
        {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), 4, 0, 0}, // overlong
        {Bytes({0xED, 0xA0, 0x80}), 3, 0, 0},       // surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), 4, 0, 0}, // above U+10FFFF
        {Bytes({0xE2, 0x82}), 2, 0, 0},             // cut off
        {Bytes({0x80}), 1, 0, 0},                   // lone continuation
        {Bytes({0xC3, 0x41}), 2, 0, 0},             // no continuation
        {Bytes({0xF8, 0x88, 0x80, 0x80}), 4, 0, 0}, // five-byte form
        {Bytes({0xFF}), 1, 0, 0},
        {"A", 0, 0, 0},
        {"A", -5, 0, 0},
    };
    for (const auto& c : cases) {
        const auto exact = Exact(c.bytes);
        uint32_t codePoint = 0xDEAD;
        EXPECT_EQ(nuLangDict::DecodeUtf8(exact.get(), c.available, &codePoint), c.length)
            << ::testing::PrintToString(c.bytes);
        if (c.length > 0) {
            EXPECT_EQ(codePoint, c.codePoint);
        }
    }
    EXPECT_EQ(nuLangDict::DecodeUtf8(nullptr, 4, nullptr), 0);
    // The available length is the bound, even where the bytes go on.
    const std::string euro = Bytes({0xE2, 0x82, 0xAC});
    EXPECT_EQ(nuLangDict::DecodeUtf8(euro.c_str(), 2, nullptr), 0);
}

TEST_F(CodePageTest, EncodeUtf8WritesTheStandardForms) {
    const struct {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7F, Bytes({0x7F})},
        {0x80, Bytes({0xC2, 0x80})},
        {0x7FF, Bytes({0xDF, 0xBF})},
        {0x800, Bytes({0xE0, 0xA0, 0x80})},
        {0x20AC, Bytes({0xE2, 0x82, 0xAC})},
        {0xFFFD, Bytes({0xEF, 0xBF, 0xBD})},
        {0x10000, Bytes({0xF0, 0x90, 0x80, 0x80})},
        {0x10FFFF, Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {0xD800, ""},
        {0xDFFF, ""},
        {0x110000, ""},
    };
    for (const auto& c : cases) {
        char out[4] = {'x', 'x', 'x', 'x'};
        const int written = nuLangDict::EncodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(written)), c.bytes) << std::hex << c.codePoint;
        if (!c.bytes.empty()) {
            uint32_t back = 0;
            EXPECT_EQ(nuLangDict::DecodeUtf8(out, written, &back), written);
            EXPECT_EQ(back, c.codePoint);
        }
    }
    EXPECT_EQ(nuLangDict::EncodeUtf8(0x41, nullptr), 0);
}

TEST_F(CodePageTest, IsValidUtf8ChecksTheWholeRange) {
    const std::string mixed = "a" + Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC}) + "z";
    EXPECT_TRUE(nuLangDict::IsValidUtf8(mixed.c_str(), static_cast<int>(mixed.size())));
    EXPECT_FALSE(nuLangDict::IsValidUtf8(mixed.c_str(), 5)) << "a sequence cut by the length";
    EXPECT_TRUE(nuLangDict::IsValidUtf8("abc", 0));
    EXPECT_FALSE(nuLangDict::IsValidUtf8(nullptr, 0));
    const std::string bad = "abc" + Bytes({0xE9}) + "d";
    const auto exact = Exact(bad);
    EXPECT_FALSE(nuLangDict::IsValidUtf8(exact.get(), static_cast<int>(bad.size())));
}

TEST_F(CodePageTest, DecodeCharFallsBackToTheCurrentPage) {
    nuLangDict::SetCodePage(0);
    const struct {
        std::string bytes;
        int available;
        int used;
        uint32_t codePoint;
    } cases[] = {
        {Bytes({0x80}), 1, 1, 0x20AC},
        {Bytes({0x81}), 1, 1, 0x81}, // undefined in Windows-1252: the byte itself
        {Bytes({0xE9, 0x41}), 2, 1, 0xE9},
        {Bytes({0xC3, 0xA9}), 2, 2, 0xE9},
        {Bytes({0xC3, 0xA9}), 1, 1, 0xC3}, // the sequence does not fit
        {"q", 1, 1, 'q'},
        {"q", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto exact = Exact(c.bytes);
        uint32_t codePoint = 0xDEAD;
        EXPECT_EQ(nuLangDict::DecodeChar(exact.get(), c.available, &codePoint), c.used)
            << ::testing::PrintToString(c.bytes) << " in " << c.available;
        EXPECT_EQ(codePoint, c.codePoint) << ::testing::PrintToString(c.bytes);
    }
    uint32_t codePoint = 0xDEAD;
    EXPECT_EQ(nuLangDict::DecodeChar(nullptr, 3, &codePoint), 0);
    EXPECT_EQ(codePoint, 0u);

    nuLangDict::SetCodePage(2);
    const std::string cyrillic = Bytes({0xC0});
    EXPECT_EQ(nuLangDict::DecodeChar(cyrillic.c_str(), 1, &codePoint), 1);
    EXPECT_EQ(codePoint, 0x0410u);
    const std::string undefined = Bytes({0x98});
    EXPECT_EQ(nuLangDict::DecodeChar(undefined.c_str(), 1, &codePoint), 1);
    EXPECT_EQ(codePoint, 0x98u);
}

TEST_F(CodePageTest, ConvertLegacyTextConvertsWholeTexts) {
    const struct {
        std::string input;
        int codePage;
        std::string output;
    } cases[] = {
        {Bytes({0x93, 0x48, 0x69, 0x94, 0x20, 0x85}), 0,
         Bytes({0x22, 0x48, 0x69, 0x22, 0x20, 0x2E, 0x2E, 0x2E})},
        {Bytes({0x41, 0x81}), 0, Bytes({0x41, 0xEF, 0xBF, 0xBD})},
        {Bytes({0xE9}), 0, Bytes({0xC3, 0xA9})},
        {Bytes({0x80}), 0, Bytes({0xE2, 0x82, 0xAC})},
        {Bytes({0xA0, 0x96, 0x97}), 2, " --"}, // the fallbacks apply on every page
        {Bytes({0xCF, 0xF0, 0xE8}), 2, Bytes({0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8})},
        {Bytes({0x98}), 2, Bytes({0xEF, 0xBF, 0xBD})},
        {Bytes({0xD0}), 3, Bytes({0xC4, 0x9E})},
        // Invalid anywhere means converted as a whole, valid sequences included.
        {Bytes({0xC3, 0xA9, 0xE9}), 0, Bytes({0xC3, 0x83, 0xC2, 0xA9, 0xC3, 0xA9})},
    };
    for (const auto& c : cases) {
        const auto exact = Exact(c.input);
        nuStr out("untouched");
        EXPECT_TRUE(
            nuLangDict::ConvertLegacyText(exact.get(), static_cast<int>(c.input.size()), c.codePage, out))
            << ::testing::PrintToString(c.input);
        EXPECT_EQ(std::string(out.c_str(), static_cast<size_t>(out.Length())), c.output)
            << ::testing::PrintToString(c.input) << " on page " << c.codePage;
    }
}

TEST_F(CodePageTest, ConvertLegacyTextLeavesValidTextAlone) {
    const std::string valid = Bytes({0xC3, 0xA9});
    nuStr out("untouched");
    EXPECT_FALSE(nuLangDict::ConvertLegacyText(valid.c_str(), 2, 0, out));
    EXPECT_FALSE(nuLangDict::ConvertLegacyText("plain ascii", 11, 0, out));
    EXPECT_FALSE(nuLangDict::ConvertLegacyText("", 0, 0, out));
    EXPECT_FALSE(nuLangDict::ConvertLegacyText(nullptr, 5, 0, out));
    EXPECT_STREQ(out.c_str(), "untouched");
}

TEST_F(CodePageTest, ConvertLegacyTextIntoItsOwnSource) {
    nuStr text("caf\xE9 au lait, cr\xE8me br\xFBl\xE9"
               "e and more text to leave the inline buffer");
    EXPECT_TRUE(nuLangDict::ConvertLegacyText(text.c_str(), text.Length(), 0, text));
    EXPECT_STREQ(text.c_str(), "caf\xC3\xA9 au lait, cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                               "e and more text to leave the inline buffer");
}

TEST_F(CodePageTest, AsciiFallbacks) {
    const struct {
        uint32_t codePoint;
        int cp1252Byte;
        const char* text;
    } rows[] = {
        {0x201A, 0x82, ","}, {0x201E, 0x84, "\""}, {0x2026, 0x85, "..."}, {0x2018, 0x91, "'"},
        {0x2019, 0x92, "'"}, {0x201C, 0x93, "\""}, {0x201D, 0x94, "\""},  {0x2013, 0x96, "-"},
        {0x2014, 0x97, "-"}, {0x00A0, 0xA0, " "},
    };
    for (const auto& row : rows) {
        ASSERT_NE(nuLangDict::AsciiFallback(row.codePoint), nullptr) << std::hex << row.codePoint;
        EXPECT_STREQ(nuLangDict::AsciiFallback(row.codePoint), row.text);
        ASSERT_NE(nuLangDict::AsciiFallbackForByte(row.cp1252Byte), nullptr) << std::hex << row.cp1252Byte;
        EXPECT_STREQ(nuLangDict::AsciiFallbackForByte(row.cp1252Byte), row.text);
    }
    EXPECT_EQ(nuLangDict::AsciiFallback(0x41), nullptr);
    EXPECT_EQ(nuLangDict::AsciiFallback(0x22), nullptr);
    EXPECT_EQ(nuLangDict::AsciiFallback(0x20AC), nullptr);
    EXPECT_EQ(nuLangDict::AsciiFallbackForByte(0x80), nullptr);
    EXPECT_EQ(nuLangDict::AsciiFallbackForByte(0x2C), nullptr);
}
