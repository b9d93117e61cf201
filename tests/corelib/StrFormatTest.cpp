// Bounded copies and printf into fixed buffers, the rotating temporary buffers, printf into
// strings and the number formatters.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "TestHost.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"

namespace {

class StrFormatTest : public ::testing::Test {
protected:
    TestHost host;
};

int CallVsnPrintf(char* dest, int size, const char* fmt, ...) NU_PRINTF_FORMAT(3, 4);
int CallVsnPrintf(char* dest, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int result = nuStr::vsnPrintf(dest, size, fmt, args);
    va_end(args);
    return result;
}

int CallVFormatRaw(char* dest, size_t count, const char* fmt, ...) NU_PRINTF_FORMAT(3, 4);
int CallVFormatRaw(char* dest, size_t count, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int result = Str_VFormatRaw(dest, count, fmt, args);
    va_end(args);
    return result;
}

// A fixed buffer on the heap of exactly `size` bytes, so that the sanitizer catches any
// access past its end.
std::unique_ptr<char[]> ExactBuffer(size_t size, char fill) {
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), fill, size);
    return buffer;
}

} // namespace

//
// Fixed buffers
//

TEST_F(StrFormatTest, CopynzCopiesTerminatesAndPads) {
    auto dest = ExactBuffer(8, 'x');
    nuStr::Copynz(dest.get(), "abc", 8);
    EXPECT_STREQ(dest.get(), "abc");
    for (int i = 3; i < 8; i++) {
        EXPECT_EQ(dest[i], '\0') << "byte " << i << " is filled with zero";
    }

    nuStr::Copynz(dest.get(), "abcdefghijk", 8);
    EXPECT_STREQ(dest.get(), "abcdefg");

    auto one = ExactBuffer(1, 'x');
    nuStr::Copynz(one.get(), "abc", 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(StrFormatTest, CopynzWarnsAndWritesNothingOnBadArguments) {
    char dest[4] = {'x', 'x', 'x', 'x'};
    nuStr::Copynz(dest, nullptr, 4);
    nuStr::Copynz(dest, "abc", 0);
    nuStr::Copynz(dest, "abc", -3);
    EXPECT_EQ(std::string(dest, 4), "xxxx");
    ASSERT_EQ(host.common.warnings.size(), 3u);
    EXPECT_EQ(host.common.warnings[0], "nuStr::Copynz: NULL src");
    EXPECT_EQ(host.common.warnings[1], "nuStr::Copynz: destsize < 1");
    EXPECT_EQ(host.common.warnings[2], "nuStr::Copynz: destsize < 1");
}

TEST_F(StrFormatTest, FixedAppendFillsToTheEnd) {
    char dest[8] = "ab";
    nuStr::Append(dest, sizeof(dest), "cd");
    EXPECT_STREQ(dest, "abcd");
    nuStr::Append(dest, sizeof(dest), "efghij");
    EXPECT_STREQ(dest, "abcdefg") << "the text is cut at the buffer's last byte";
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(StrFormatTest, FixedAppendToAFullBufferWarnsWithoutReadingPastIt) {
    // No terminator anywhere in the buffer: it has already overflowed.
    auto dest = ExactBuffer(6, 'z');
    nuStr::Append(dest.get(), 6, "abc");
    EXPECT_EQ(std::string(dest.get(), 6), "zzzzzz");
    ASSERT_EQ(host.common.warnings.size(), 2u);
    EXPECT_EQ(host.common.warnings[0], "nuStr::Append: already overflowed");
    EXPECT_EQ(host.common.warnings[1], "nuStr::Copynz: destsize < 1");
}

TEST_F(StrFormatTest, SnPrintfCutsAndWarnsWithTheBufferSize) {
    const struct {
        const char* text;
        int size;
        const char* expected;
        int result;
        bool warns;
    } cases[] = {
        {"abc", 4, "abc", 3, false},
        {"abcdef", 4, "abc", 3, true},
        {"abcdef", 1, "", 0, true},
        {"", 1, "", 0, false},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        auto dest = ExactBuffer(static_cast<size_t>(c.size), 'x');
        EXPECT_EQ(nuStr::snPrintf(dest.get(), c.size, "%s", c.text), c.result) << c.text << " in " << c.size;
        EXPECT_STREQ(dest.get(), c.expected);
        if (c.warns) {
            ASSERT_EQ(host.common.warnings.size(), 1u);
            EXPECT_EQ(host.common.warnings[0],
                      "nuStr::snPrintf: overflow in " + std::to_string(c.size) + " byte buffer\n");
        } else {
            EXPECT_TRUE(host.common.warnings.empty());
        }
    }
}

TEST_F(StrFormatTest, SnPrintfRefusesNoBuffer) {
    char dest[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(nuStr::snPrintf(nullptr, 4, "abc"), -1);
    EXPECT_EQ(nuStr::snPrintf(dest, 0, "abc"), -1);
    EXPECT_EQ(nuStr::snPrintf(dest, -1, "abc"), -1);
    EXPECT_EQ(std::string(dest, 4), "xxxx");
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(StrFormatTest, SnPrintfIsSilentBeforeTheEngineIsUp) {
    nuCommon* saved = nuLib::hostCommon;
    nuLib::hostCommon = nullptr;
    char dest[4];
    const int result = nuStr::snPrintf(dest, sizeof(dest), "%s", "abcdef");
    nuLib::hostCommon = saved;
    EXPECT_EQ(result, 3);
    EXPECT_STREQ(dest, "abc");
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(StrFormatTest, VsnPrintfGivesMinusOneOnOverflowWithoutWarning) {
    char dest[4];
    EXPECT_EQ(CallVsnPrintf(dest, sizeof(dest), "%s", "abcdef"), -1);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(CallVsnPrintf(dest, sizeof(dest), "%d", 123), 3);
    EXPECT_STREQ(dest, "123");
    EXPECT_EQ(CallVsnPrintf(nullptr, 4, "x"), -1);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(StrFormatTest, FailedFormattingLeavesAnEmptyTerminatedBuffer) {
    // A wide character that the "C" locale cannot convert makes the C library fail.
    static const wchar_t euro[] = {0x20AC, 0};
    char dest[16];
    std::memset(dest, 'x', sizeof(dest));
    EXPECT_EQ(CallVsnPrintf(dest, sizeof(dest), "ab%ls", euro), -1);
    EXPECT_STREQ(dest, "");
    std::memset(dest, 'x', sizeof(dest));
    EXPECT_EQ(nuStr::snPrintf(dest, sizeof(dest), "ab%ls", euro), 0);
    EXPECT_STREQ(dest, "");
    EXPECT_STREQ(Str_TempFormat("ab%ls", euro), "");
}

TEST_F(StrFormatTest, VFormatRawPassesTheCountThrough) {
    char dest[4];
    EXPECT_EQ(CallVFormatRaw(dest, sizeof(dest), "%s", "abcdef"), 6);
    EXPECT_STREQ(dest, "abc");
    EXPECT_EQ(CallVFormatRaw(nullptr, 0, "%d", 12345), 5) << "a count of 0 only measures";
}

//
// Rotating temporary buffers
//

TEST_F(StrFormatTest, TempFormatRotatesThroughEightBuffers) {
    char* first = Str_TempFormat("%d", 0);
    std::set<char*> seen{first};
    for (int i = 1; i < 8; i++) {
        seen.insert(Str_TempFormat("%d", i));
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(Str_TempFormat("%d", 8), first) << "the ninth call reuses the first buffer";
    EXPECT_STREQ(first, "8");
}

TEST_F(StrFormatTest, TempFormatNestsUpToEightCalls) {
    const std::string joined =
        Str_TempFormat("%s%s%s%s%s%s%s", Str_TempFormat("a"), Str_TempFormat("b"), Str_TempFormat("c"),
                       Str_TempFormat("d"), Str_TempFormat("e"), Str_TempFormat("f"), Str_TempFormat("g"));
    EXPECT_EQ(joined, "abcdefg");
}

TEST_F(StrFormatTest, TempFormatCutsLongTextSilently) {
    const std::string longText(20000, 'q');
    const char* result = Str_TempFormat("%s", longText.c_str());
    EXPECT_EQ(std::strlen(result), 16383u);
    EXPECT_EQ(result[16383], '\0');
    EXPECT_TRUE(host.common.warnings.empty());
}

//
// Strings
//

TEST_F(StrFormatTest, FormatAssignsAndCounts) {
    nuStr s("old text");
    EXPECT_EQ(nuStr::Format(s, "%s=%d", "key", 42), 6);
    EXPECT_STREQ(s.c_str(), "key=42");
    EXPECT_EQ(s.Length(), 6);
}

TEST_F(StrFormatTest, FormatOverflowGivesMinusOneAndKeepsTheCutText) {
    const std::string longText(40000, 'w');
    nuStr s;
    EXPECT_EQ(nuStr::Format(s, "%s", longText.c_str()), -1);
    EXPECT_EQ(s.Length(), 31998);
    EXPECT_TRUE(host.common.warnings.empty());

    const std::string fits(31998, 'f');
    EXPECT_EQ(nuStr::Format(s, "%s", fits.c_str()), 31998);
    EXPECT_EQ(nuStr::Format(s, "%sg", fits.c_str()), -1);
}

//
// Numbers
//

TEST_F(StrFormatTest, FloatArrayToStringTrimsTrailingZeros) {
    const struct {
        float values[3];
        int count;
        int precision;
        const char* expected;
    } cases[] = {
        {{1.5f, 2.0f, 0.0f}, 3, 3, "1.5 2 0"},
        {{10.0f}, 1, 2, "10"},
        {{10.0f}, 1, 0, "10"},
        {{100.0f}, 1, 0, "100"},
        {{-0.25f, 1000.5f}, 2, 2, "-0.25 1000.5"},
        {{0.125f, 7.0f}, 2, 1, "0.1 7"},
        {{3.0f, 9.0f}, 0, 2, "3"},
        {{2.5f}, 1, -1, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(nuStr::FloatArrayToString(c.values, c.count, c.precision), c.expected)
            << c.count << " values, precision " << c.precision;
    }
}

TEST_F(StrFormatTest, FloatArrayToStringRotatesThroughFourBuffers) {
    const float value = 1.0f;
    const char* first = nuStr::FloatArrayToString(&value, 1, 0);
    EXPECT_NE(nuStr::FloatArrayToString(&value, 1, 0), first);
    nuStr::FloatArrayToString(&value, 1, 0);
    nuStr::FloatArrayToString(&value, 1, 0);
    EXPECT_EQ(nuStr::FloatArrayToString(&value, 1, 0), first);
}

TEST_F(StrFormatTest, FloatArrayToStringFillsItsBufferAndStops) {
    // 4000 values of 6 bytes each need far more than 16384 bytes.
    std::unique_ptr<float[]> values(new float[4000]);
    for (int i = 0; i < 4000; i++) {
        values[i] = 12345.0f;
    }
    const char* text = nuStr::FloatArrayToString(values.get(), 4000, 0);
    EXPECT_EQ(std::strlen(text), 16383u);
    EXPECT_EQ(std::string(text, 12), "12345 12345 ");
    ASSERT_FALSE(host.common.warnings.empty());
    EXPECT_EQ(host.common.warnings[0], "nuStr::snPrintf: overflow in 5 byte buffer\n");
}

TEST_F(StrFormatTest, FormatNumberGroupsThousands) {
    const struct {
        int value;
        const char* expected;
    } cases[] = {
        {1234567, "  1,234,567"},      {1000000, "  1,000,000"},      {999, "        999"},
        {1000, "      1,000"},         {1001001, "  1,001,001"},      {0, "          0"},
        {1234567890, "1,234,567,890"}, {2147483647, "2,147,483,647"}, {-5, "         -5"},
        {-1234567, "   -1234567"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(nuStr::FormatNumber(c.value).c_str(), c.expected) << c.value;
    }
}

TEST_F(StrFormatTest, FormatBestUnitPicksTheUnit) {
    const struct {
        float value;
        int measure;
        const char* expected;
        int unit;
    } cases[] = {
        {1024.0f, 0, "1024.0 B", 0},
        {1536.0f, 0, "1.5 KB", 1},
        {3.0f * 1048576.0f, 1, "3.0 MB/s", 2},
        {1048576.0f, 0, "1024.0 KB", 1},
        {5.0f * 1073741824.0f, 0, "5.0 GB", 3},
        {0.0f, 1, "0.0 B/s", 0},
    };
    for (const auto& c : cases) {
        nuStr s("previous");
        EXPECT_EQ(s.FormatBestUnit("%.1f", c.value, c.measure), c.unit) << c.value;
        EXPECT_STREQ(s.c_str(), c.expected);
    }

    nuStr nan;
    EXPECT_EQ(nan.FormatBestUnit("%.1f", std::nanf(""), 0), 0);
    EXPECT_STREQ(nan.c_str(), "nan B");
}

TEST_F(StrFormatTest, FormatUnitUsesTheGivenUnit) {
    nuStr s;
    EXPECT_EQ(s.FormatUnit("%.2f", 512.0f, 1, 0), 1);
    EXPECT_STREQ(s.c_str(), "0.50 KB");
    EXPECT_EQ(s.FormatUnit("%.0f", 2048.0f, 0, 1), 0);
    EXPECT_STREQ(s.c_str(), "2048 B/s");
}

TEST_F(StrFormatTest, FormatUnitOutsideTheTablesPrintsTheBareValue) {
    nuStr s;
    EXPECT_EQ(s.FormatUnit("%.0f", 2048.0f, 7, 0), 7);
    EXPECT_STREQ(s.c_str(), "2048");
    EXPECT_EQ(s.FormatUnit("%.0f", 2048.0f, 1, 2), 1);
    EXPECT_STREQ(s.c_str(), "2048");
    EXPECT_EQ(s.FormatBestUnit("%.0f", 2048.0f, -1), 1);
    EXPECT_STREQ(s.c_str(), "2048");
}

TEST_F(StrFormatTest, RoundAllocationSizeRefusesWhatCannotFit) {
    const struct {
        size_t amount;
        size_t granularity;
        bool ok;
        int rounded;
    } cases[] = {
        {1, 32, true, 32},
        {32, 32, true, 32},
        {33, 32, true, 64},
        {100, 7, true, 105},
        {0, 32, false, 0},
        {10, 0, false, 0},
        {0x7fffffff, 1, true, 0x7fffffff},
        {0x7fffffc1, 32, true, 0x7fffffe0},
        {0x7fffffe1, 32, false, 0},
        {0x7fffffe1, 16, true, 0x7ffffff0},
        {0x7ffffff1, 32, false, 0},
        {0x80000000u, 1, false, 0},
    };
    for (const auto& c : cases) {
        int out = -1;
        EXPECT_EQ(nuStr::RoundAllocationSize(c.amount, c.granularity, out), c.ok)
            << c.amount << " by " << c.granularity;
        EXPECT_EQ(out, c.ok ? c.rounded : -1) << "refusal leaves the output alone";
    }
}

//
// System texts
//

TEST_F(StrFormatTest, SystemErrorTextRotatesAndKeepsTextForUnknownCodes) {
    const std::string expected = std::strerror(EACCES);
    const char* first = Str_SystemErrorText(EACCES);
    EXPECT_EQ(std::string(first), expected);
    EXPECT_STREQ(Str_SystemErrorText(ENOENT), std::strerror(ENOENT));
    Str_SystemErrorText(EACCES);
    Str_SystemErrorText(EACCES);
    // The fifth call reuses the first buffer; a code without a message leaves it as it was.
    EXPECT_EQ(Str_SystemErrorText(987654), first);
    EXPECT_EQ(std::string(first), expected);
}
