// Tests of the library frame: start-up and shut-down, the reporting forwarders, the 32-bit
// size check, byte order and colour packing.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/math/Math.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"

namespace {

using Strings = std::vector<std::string>;

// Takes the host interfaces away for its lifetime, as before the host has lent them.
class WithoutHost {
public:
    WithoutHost()
        : sys(nuLib::hostSys), common(nuLib::hostCommon), cvars(nuLib::hostCVarSystem),
          fileSystem(nuLib::hostFileSystem) {
        nuLib::hostSys = nullptr;
        nuLib::hostCommon = nullptr;
        nuLib::hostCVarSystem = nullptr;
        nuLib::hostFileSystem = nullptr;
    }
    ~WithoutHost() {
        nuLib::hostSys = sys;
        nuLib::hostCommon = common;
        nuLib::hostCVarSystem = cvars;
        nuLib::hostFileSystem = fileSystem;
    }

private:
    nuSys* sys;
    nuCommon* common;
    nuCVarSystem* cvars;
    nuFileSystem* fileSystem;
};

// A text pointer that cannot be read: formatting it crashes the process, so a test that
// passes it survives only if nothing formats it.
class UnreadableText {
public:
    UnreadableText() {
        page = mmap(nullptr, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~UnreadableText() {
        if (page != MAP_FAILED) {
            munmap(page, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
        }
    }
    bool Valid() const { return page != MAP_FAILED; }
    const char* Text() const { return static_cast<const char*>(page); }

private:
    void* page;
};

// A message of `length` characters whose characters differ from their neighbours, so a
// cut at the wrong place cannot go unnoticed.
std::string LongMessage(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; i++) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}
float FromBits(uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The single-precision constant nearest 1/255 that unpacking multiplies by.
const float INV_255 = FromBits(0x3B808081u);

int IntFromBytes(byte b0, byte b1, byte b2, byte b3) {
    const byte bytes[4] = {b0, b1, b2, b3};
    int value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

//
// Start-up and shut-down
//

TEST(LibFrame, InitStartsTheLibraryAndShutdownTakesTheProcessorsAway) {
    TestHost host;
    Mem_ClearFrameStats();
    nuLib::Init();

    ASSERT_NE(currentSIMD, nullptr);
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_STREQ(currentSIMD->GetName(), "generic code");
    EXPECT_TRUE(nuMath::IsInitialized());
    // The polynomial self-test ran: its coefficient blocks came from the engine heap and
    // all went back.
    moduleMemoryStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_GT(allocs.num, 0);
    EXPECT_EQ(frees.num, allocs.num);
    EXPECT_EQ(frees.totalSize, allocs.totalSize);
    // The byte-order table is filled before anything else runs.
    EXPECT_EQ(Swap_BigInt(0x01020304), 0x04030201);

    nuLib::Shutdown();

    EXPECT_EQ(currentSIMD, nullptr);
    EXPECT_EQ(genericSIMD, nullptr);
    EXPECT_EQ(sse2SIMD, nullptr);
    // The host's interfaces stay lent until the host goes away.
    EXPECT_EQ(nuLib::hostCommon, &host.common);
    EXPECT_EQ(nuLib::hostSys, &host.sys);
    EXPECT_EQ(host.common.printed, "");
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_TRUE(host.common.errors.empty());
}

//
// Reporting
//

TEST(LibReporting, PrintfHandsTheFormatToTheHost) {
    TestHost host;
    nuLib::Printf("%s has %d entries\n", "table", 3);
    nuLib::ConditionalPrintf(false, "hidden %d\n", 1);
    nuLib::ConditionalPrintf(true, "shown %d\n", 2);
    EXPECT_EQ(host.common.printed, "table has 3 entries\nshown 2\n");
}

TEST(LibReporting, PrintfWithoutHostPrintsNothing) {
    WithoutHost none;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    nuLib::Printf("nobody hears %s\n", "this");
    nuLib::ConditionalPrintf(true, "nor %s\n", "this");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LibReporting, ConditionalWarningWithFalseConditionDoesNotFormat) {
    UnreadableText unreadable;
    ASSERT_TRUE(unreadable.Valid());
    TestHost host;

    nuLib::ConditionalWarning(false, "texture '%s' is missing", unreadable.Text());
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_EQ(host.common.printed, "");

    nuLib::ConditionalWarning(true, "texture '%s' is missing", "rock");
    EXPECT_EQ(host.common.warnings, Strings{"texture 'rock' is missing"});
}

TEST(LibReporting, ForwardersPassTheTextVerbatimAndCutItAt1023Characters) {
    TestHost host;
    // Let the error paths come back, so every forwarder can be called the same way.
    host.common.errorReturns = true;
    host.common.fatalErrorReturns = true;

    struct forwarder_t {
        const char* name;
        void (*call)(const char* fmt, ...);
        std::vector<std::string> RecordingCommon::*record;
    };
    const forwarder_t forwarders[] = {
        {"Warning", nuLib::Warning, &RecordingCommon::warnings},
        {"Error", nuLib::Error, &RecordingCommon::errors},
        {"FatalError", nuLib::FatalError, &RecordingCommon::fatalErrors},
    };
    struct message_t {
        std::string text;
        std::string expected;
    };
    // The host receives "%s" and the text, so format characters in the text stay as they are.
    const std::string percents = "100% done, %d left in %s";
    const message_t messages[] = {
        {percents, percents},
        {LongMessage(1022), LongMessage(1022)},
        {LongMessage(1023), LongMessage(1023)},
        {LongMessage(1024), LongMessage(1023)},
        {LongMessage(5000), LongMessage(1023)},
    };

    for (const forwarder_t& f : forwarders) {
        for (const message_t& m : messages) {
            SCOPED_TRACE(testing::Message() << f.name << " with " << m.text.size() << " characters");
            host.common.Clear();
            f.call("%s", m.text.c_str());
            EXPECT_EQ(host.common.*f.record, Strings{m.expected});
        }
    }
}

TEST(LibReporting, ErrorReachesTheHostAndUnwinds) {
    TestHost host;
    bool returned = false;
    try {
        nuLib::Error("unexpected token '%s' on line %d", "}", 12);
        returned = true;
    } catch (const nuException& e) {
        EXPECT_STREQ(e.GetText(), "unexpected token '}' on line 12");
    }
    EXPECT_FALSE(returned);
    EXPECT_EQ(host.common.errors, Strings{"unexpected token '}' on line 12"});
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

TEST(LibReporting, FatalErrorReachesTheHost) {
    TestHost host;
    try {
        nuLib::FatalError("cannot continue after %d failures", 3);
        ADD_FAILURE() << "FatalError returned";
    } catch (const TestFatalError& e) {
        EXPECT_EQ(e.message, "cannot continue after 3 failures");
    }
    EXPECT_EQ(host.common.fatalErrors, Strings{"cannot continue after 3 failures"});
    EXPECT_TRUE(host.common.errors.empty());
}

TEST(LibReporting, FailedAssertionIsReportedAndExecutionGoesOn) {
    {
        TestHost host;
        ReportFailedAssertion("corelib/Str.cpp", 312, "len >= 0");
        EXPECT_EQ(host.sys.debugOutput, "\n\nASSERTION FAILED!\ncorelib/Str.cpp(312): 'len >= 0'\n");
        EXPECT_EQ(host.common.warnings, Strings{"ASSERTION FAILED! corelib/Str.cpp(312): 'len >= 0'"});
    }
    {
        // Each report goes only where a host interface is set.
        TestHost host;
        nuLib::hostCommon = nullptr;
        ReportFailedAssertion("a.cpp", 1, "x");
        EXPECT_EQ(host.sys.debugOutput, "\n\nASSERTION FAILED!\na.cpp(1): 'x'\n");
        EXPECT_TRUE(host.common.warnings.empty());
    }
    {
        WithoutHost none;
        ReportFailedAssertion("a.cpp", 2, "y");
    }
}

//
// The 32-bit size check
//

TEST(LibSizeToInt, NarrowsSizesThatFitAndReportsTheRest) {
    TestHost host;
    host.common.errorReturns = true;

    struct sizeCase_t {
        uint64_t size;
        const char* context;
        int expected;
        const char* error; // null: no report
    };
    const sizeCase_t cases[] = {
        {0, nullptr, 0, nullptr},
        {1024, "nuStr::Append", 1024, nullptr},
        {2147483647u, nullptr, 2147483647, nullptr},
        {2147483648u, nullptr, 2147483647, "nuLib::SizeToInt: size exceeds the supported 32-bit range"},
        {2147483648u, "nuStr::Append", 2147483647, "nuStr::Append: size exceeds the supported 32-bit range"},
        // Would come out as 5 if the size were merely truncated.
        {4294967301u, "nuLangDict::ExcludeString", 2147483647,
         "nuLangDict::ExcludeString: size exceeds the supported 32-bit range"},
        {std::numeric_limits<uint64_t>::max(), nullptr, 2147483647,
         "nuLib::SizeToInt: size exceeds the supported 32-bit range"},
    };

    for (const sizeCase_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << ", context " << (c.context ? c.context : "null"));
        host.common.Clear();
        EXPECT_EQ(nuLib::SizeToInt(c.size, c.context), c.expected);
        EXPECT_EQ(host.common.errors, c.error != nullptr ? Strings{c.error} : Strings{});
    }
}

TEST(LibSizeToInt, OversizeUnwindsTheCaller) {
    TestHost host;
    try {
        nuLib::SizeToInt(2147483648u, "nuStr::Append");
        ADD_FAILURE() << "SizeToInt returned";
    } catch (const nuException& e) {
        EXPECT_STREQ(e.GetText(), "nuStr::Append: size exceeds the supported 32-bit range");
    }
}

TEST(LibSizeToInt, SizesThatFitNeedNoHost) {
    WithoutHost none;
    EXPECT_EQ(nuLib::SizeToInt(2147483647u, nullptr), 2147483647);
}

//
// Byte order
//

class ByteOrder : public testing::Test {
protected:
    // Building the table again is allowed at any time and installs the same routines.
    void SetUp() override { Swap_BuildTable(); }
};

TEST_F(ByteOrder, BigRevBytesReversesEachElementInPlace) {
    struct revCase_t {
        const char* name;
        int elementSize;
        int elementCount;
        std::vector<byte> data; // the last byte lies past the elements
        std::vector<byte> expected;
    };
    const revCase_t cases[] = {
        {"three 4-byte elements",
         4,
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xEE},
         {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 0xEE}},
        {"two 2-byte elements", 2, 2, {1, 2, 3, 4, 0xEE}, {2, 1, 4, 3, 0xEE}},
        {"3-byte elements keep their middle byte", 3, 2, {1, 2, 3, 4, 5, 6, 0xEE}, {3, 2, 1, 6, 5, 4, 0xEE}},
        {"one 8-byte element", 8, 1, {1, 2, 3, 4, 5, 6, 7, 8, 0xEE}, {8, 7, 6, 5, 4, 3, 2, 1, 0xEE}},
        {"1-byte elements", 1, 3, {1, 2, 3, 0xEE}, {1, 2, 3, 0xEE}},
        {"no elements", 4, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };

    for (const revCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<byte> big = c.data;
        Swap_BigRevBytes(big.data(), c.elementSize, c.elementCount);
        EXPECT_EQ(big, c.expected);

        std::vector<byte> little = c.data;
        Swap_LittleRevBytes(little.data(), c.elementSize, c.elementCount);
        EXPECT_EQ(little, c.data);
    }
}

TEST_F(ByteOrder, BigEndianValuesAreSwappedAndLittleEndianValuesAreNot) {
    struct shortCase_t {
        uint16_t value, swapped;
    };
    // The sign bit moves with its byte: no sign extension leaks into the result.
    for (const shortCase_t& c : {shortCase_t{0x1234, 0x3412}, shortCase_t{0x80FF, 0xFF80},
                                 shortCase_t{0x00FF, 0xFF00}, shortCase_t{0xFFFF, 0xFFFF}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        const short value = static_cast<short>(c.value);
        EXPECT_EQ(Swap_BigShort(value), static_cast<short>(c.swapped));
        EXPECT_EQ(Swap_LittleShort(value), value);
    }

    struct intCase_t {
        uint32_t value, swapped;
    };
    for (const intCase_t& c : {intCase_t{0x01020304, 0x04030201}, intCase_t{0x800000FF, 0xFF000080},
                               intCase_t{0, 0}, intCase_t{0xFFFFFFFF, 0xFFFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        const int value = static_cast<int>(c.value);
        EXPECT_EQ(Swap_BigInt(value), static_cast<int>(c.swapped));
        EXPECT_EQ(Swap_LittleInt(value), value);
    }

    // Floats are compared by representation: a swapped float is often a tiny denormal.
    for (const intCase_t& c : {intCase_t{0x3F800000, 0x0000803F}, intCase_t{0xC0490FDB, 0xDB0F49C0},
                               intCase_t{0x00000000, 0x00000000}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(Bits(Swap_BigFloat(FromBits(c.value))), c.swapped);
        EXPECT_EQ(Bits(Swap_BigFloat(FromBits(c.swapped))), c.value);
        EXPECT_EQ(Bits(Swap_LittleFloat(FromBits(c.value))), c.value);
    }

    byte field[4] = {1, 2, 3, 4};
    Swap_LittleBitField(field, 4);
    EXPECT_EQ(std::vector<byte>(field, field + 4), (std::vector<byte>{1, 2, 3, 4}));
    EXPECT_FALSE(Swap_HostIsBigEndian());
}

TEST_F(ByteOrder, SixtetsGroupTheLowThreeBytes) {
    struct sixtetCase_t {
        const char* name;
        byte bytes[4];
        byte groups[4];
        int joined; // what the groups join back into
    };
    const sixtetCase_t cases[] = {
        // The highest byte takes no part in either direction.
        {"M a n", {'M', 'a', 'n', 0xFF}, {19, 22, 5, 46}, 0x006E614D},
        {"zeros", {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
        {"ones", {0xFF, 0xFF, 0xFF, 0xFF}, {63, 63, 63, 63}, 0x00FFFFFF},
        // One bit at the bottom of each group: the groups straddle the byte borders.
        {"group borders", {0x04, 0x10, 0x41, 0}, {1, 1, 1, 1}, 0x00411004},
    };

    for (const sixtetCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        byte groups[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        Swap_SixtetsFromInt(groups, IntFromBytes(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
        EXPECT_EQ(std::vector<byte>(groups, groups + 4), std::vector<byte>(c.groups, c.groups + 4));
        EXPECT_EQ(Swap_IntFromSixtets(c.groups), c.joined);
    }
}

TEST_F(ByteOrder, IntFromSixtetsInvertsSixtetsFromInt) {
    for (uint32_t v = 0; v < 0x01000000u; v += 251) {
        byte groups[4];
        Swap_SixtetsFromInt(groups, static_cast<int>(v | 0xAB000000u));
        for (byte g : groups) {
            ASSERT_LT(g, 64) << std::hex << v;
        }
        ASSERT_EQ(Swap_IntFromSixtets(groups), static_cast<int>(v)) << std::hex << v;
    }
}

//
// Colour packing
//

TEST(LibColor, FloatToByteScalesTruncatesAndWraps) {
    struct byteCase_t {
        float component;
        int expected;
    };
    const byteCase_t cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 127}, // 127.5 truncates
        {0.999f, 254},
        {1.5f, 126}, // 382 & 255: not clamped
        {2.0f, 254},
        {-0.25f, 0},
        {-0.0f, 0}, // the sign bit alone gives 0
        {-2.0f, 0},
        // Beyond the 64-bit integer range the truncation yields a value whose low byte is 0.
        {1e30f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const byteCase_t& c : cases) {
        EXPECT_EQ(Color_FloatToByte(c.component), c.expected) << "component " << c.component;
    }
}

TEST(LibColor, PackPutsRedInTheLowestByte) {
    struct rgbaCase_t {
        nuVec4 color;
        uint32_t rgba;
        uint32_t rgb; // the same colour without alpha
    };
    const rgbaCase_t cases[] = {
        {{1.0f, 0.5f, 0.0f, -0.25f}, 0x00007FFF, 0x00007FFF},
        {{0.0f, 0.0f, 1.0f, 0.0f}, 0x00FF0000, 0x00FF0000},
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0xFF000000, 0x00000000},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFF, 0x00FFFFFF},
        {{1.5f, -0.0f, 0.5f, 2.0f}, 0xFE7F007E, 0x007F007E},
    };
    for (const rgbaCase_t& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.color.x << ", " << c.color.y << ", " << c.color.z << ", " << c.color.w);
        EXPECT_EQ(Color_PackRGBA(c.color), c.rgba);
        EXPECT_EQ(Color_PackRGB(nuVec3(c.color.x, c.color.y, c.color.z)), c.rgb);
    }
}

TEST(LibColor, UnpackMultipliesByTheNearestFloatToOneOver255) {
    nuVec3 rgb(-1.0f, -1.0f, -1.0f);
    Color_UnpackRGB(0x00FF8000u, rgb);
    EXPECT_EQ(rgb.x, 0.0f);
    EXPECT_EQ(rgb.y, 128.0f * INV_255);
    EXPECT_NEAR(rgb.y, 0.50196, 1e-5);
    EXPECT_EQ(rgb.z, 1.0f);

    // The high byte is not part of an RGB colour.
    nuVec3 withHighByte(-1.0f, -1.0f, -1.0f);
    Color_UnpackRGB(0xAAFF8000u, withHighByte);
    EXPECT_EQ(Bits(withHighByte.x), Bits(rgb.x));
    EXPECT_EQ(Bits(withHighByte.y), Bits(rgb.y));
    EXPECT_EQ(Bits(withHighByte.z), Bits(rgb.z));

    // A product, not a quotient: b / 255.0f differs from b * INV_255 in the last bit for
    // about half of the byte values (3 is the first).
    for (uint32_t b = 0; b < 256; b++) {
        nuVec4 rgba;
        Color_UnpackRGBA(b | (b << 8) | (b << 16) | (b << 24), rgba);
        nuVec3 rgb;
        Color_UnpackRGB(b | (b << 8) | (b << 16), rgb);
        const uint32_t expected = Bits(static_cast<float>(b) * INV_255);
        for (int i = 0; i < 4; i++) {
            ASSERT_EQ(Bits(rgba[i]), expected) << "byte " << b << ", channel " << i;
        }
        for (int i = 0; i < 3; i++) {
            ASSERT_EQ(Bits(rgb[i]), expected) << "byte " << b << ", channel " << i;
        }
    }
}

TEST(LibColor, PackingAnUnpackedColourGivesTheSameWord) {
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t rgba = i | ((255 - i) << 8) | (((i * 7) & 255) << 16) | (((i * 13 + 5) & 255) << 24);
        nuVec4 color;
        Color_UnpackRGBA(rgba, color);
        ASSERT_EQ(Color_PackRGBA(color), rgba) << std::hex << rgba;

        nuVec3 rgb;
        Color_UnpackRGB(rgba, rgb);
        ASSERT_EQ(Color_PackRGB(rgb), rgba & 0x00FFFFFFu) << std::hex << rgba;
    }
}
