// The text formats of file writes: the float-string format with its trimmed bare floats,
// escapes and refusals, and the files' formatted print with its line ends.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "TestHost.h"
#include "corelib/FileFormat.h"
#include "engine/FileSystem.h"

namespace {

// FS_WriteFloatString into a buffer of `size` bytes; the text, or "<error>" after an error.
std::string FloatString(int size, const char* fmt, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    std::string result;
    try {
        const int length = FS_WriteFloatString(buffer, size, fmt, args);
        result.assign(buffer, static_cast<size_t>(length));
        EXPECT_EQ(buffer[length], '\0');
    } catch (const nuException&) {
        result = "<error>";
    }
    va_end(args);
    return result;
}

TEST(FileFormat, BareFloatsLoseTheirTrailingZeros) {
    TestHost host;
    EXPECT_EQ(FloatString(64, "%f", 2.5), "2.5");
    EXPECT_EQ(FloatString(64, "%f", 100.0), "100");
    EXPECT_EQ(FloatString(64, "%f", 0.0), "0");
    EXPECT_EQ(FloatString(64, "%f", -0.125), "-0.125");
    EXPECT_EQ(FloatString(64, "%f", 1.0 / 3.0), "0.3333333333");
    EXPECT_EQ(FloatString(64, "%g %e", 1.5, 1e-12), "1.5 0");
    // With flags, width or precision the conversion is used as written.
    EXPECT_EQ(FloatString(64, "%5.2f|%.3g|%+f", 2.5, 1234.5, 1.0), " 2.50|1.23e+03|+1.000000");
    EXPECT_TRUE(host.common.errors.empty());
}

TEST(FileFormat, IntegersTextsAndEscapes) {
    TestHost host;
    const char* none = nullptr;
    EXPECT_EQ(FloatString(128, "%d %i %u %x %X %o %3d|", -5, 7, 8u, 255, 255, 8, 4), "-5 7 8 ff FF 10   4|");
    EXPECT_EQ(FloatString(128, "%c%c %s|%-4s|%s %%", 'a', 0x162, "text", "ab", none), "ab text|ab  | %");
    EXPECT_EQ(FloatString(128, "a\\tb\\nc\\vd\\\\e"), "a\tb\nc\vd\\e");
    EXPECT_TRUE(host.common.errors.empty());
}

TEST(FileFormat, RefusalsAreErrors) {
    TestHost host;
    struct case_t {
        const char* format;
        const char* message;
    };
    const case_t cases[] = {
        {"%F", "FS_WriteFloatString: invalid format %F"},
        {"%ld", "FS_WriteFloatString: invalid format %l"},
        {"% d", "FS_WriteFloatString: invalid format % "},
        {"%5", "FS_WriteFloatString: invalid format %5"},
        {"a\\q", "FS_WriteFloatString: unknown escape character 'q'"},
        {"abcdef", "FS_WriteFloatString: output overflow"},
    };
    for (const case_t& c : cases) {
        host.common.Clear();
        EXPECT_EQ(FloatString(4, c.format, 1), "<error>") << c.format;
        EXPECT_EQ(host.common.errors, std::vector<std::string>{c.message}) << c.format;
    }
    host.common.Clear();
    EXPECT_EQ(FloatString(4, nullptr), "<error>");
    EXPECT_EQ(FloatString(0, "x"), "<error>");
    EXPECT_EQ(host.common.errors, (std::vector<std::string>{"FS_WriteFloatString: invalid format string",
                                                            "FS_WriteFloatString: invalid output buffer"}));
    // Should the error come back, the text that fitted is kept, terminated.
    host.common.errorReturns = true;
    EXPECT_EQ(FloatString(4, "abcdef"), "abc");
}

TEST(FileFormat, FilesPrintWithCarriageReturnsAndWriteFloatStringsAsTheyAre) {
    TestHost host;
    nuFile* file = host.fileSystem.OpenFileWrite("out.txt", "fs_savepath");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Printf("a\nb %d\n", 5), 8);
    EXPECT_EQ(file->WriteFloatString("\\t%f\\n", 0.5), 5);
    EXPECT_EQ(file->Printf("%s", std::string(5000, 'x').c_str()), 4094);
    host.fileSystem.CloseFile(file);
    EXPECT_EQ(host.fileSystem.Contents("out.txt"), "a\r\nb 5\r\n\t0.5\n" + std::string(4094, 'x'));
}

} // namespace
