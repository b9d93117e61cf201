// Tests of Base64: the examples of RFC 4648, the full alphabet, decoding of damaged or
// padded text, and the string and file outputs.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "HeapTestUtil.h"
#include "TestHost.h"
#include "corelib/Base64.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/FileSystem.h"

namespace {

using Bytes = std::vector<byte>;

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

class Base64Test : public ::testing::Test {
protected:
    void SetUp() override { Swap_BuildTable(); }

    static std::string Encoded(const std::string& bytes) {
        nuBase64 b;
        b.Encode(reinterpret_cast<const byte*>(bytes.data()), static_cast<int>(bytes.size()));
        EXPECT_EQ(b.Length(), static_cast<int>(std::strlen(b.c_str())));
        return b.c_str();
    }

    // Decodes into a buffer of exactly DecodeLength bytes, so that ASan catches a write
    // past what DecodeLength promised.
    static Bytes Decoded(const char* text) {
        nuBase64 b;
        b = text;
        const int bound = b.DecodeLength();
        Bytes out(static_cast<size_t>(bound));
        byte spare = 0;
        const int written = b.Decode(out.empty() ? &spare : out.data());
        EXPECT_GE(written, 0) << text;
        EXPECT_LE(written, bound) << text;
        out.resize(static_cast<size_t>(written));
        return out;
    }

    static Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

    TestHost host;
};

} // namespace

TEST_F(Base64Test, EncodesTheExamplesOfRfc4648AndDecodesThemBack) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Encoded(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Decoded(c.text), AsBytes(c.bytes)) << c.text;

        nuBase64 b;
        b = c.text;
        EXPECT_EQ(b.DecodeLength(), static_cast<int>(std::strlen(c.bytes))) << c.text;
    }
}

TEST_F(Base64Test, EveryCharacterOfTheAlphabetStandsForItsIndex) {
    // The 64 characters in order are the 48 bytes 00 10 83 ... f3 df bf.
    const Bytes bytes = Decoded(alphabet);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 3), (Bytes{0x00, 0x10, 0x83}));
    EXPECT_EQ(Bytes(bytes.end() - 3, bytes.end()), (Bytes{0xF3, 0xDF, 0xBF}));
    EXPECT_EQ(Encoded(std::string(bytes.begin(), bytes.end())), alphabet);

    int valid = 0;
    for (int c = 0; c < 256; c++) {
        const int value = nuBase64::DecodeChar(static_cast<char>(c));
        if (value >= 0) {
            ASSERT_LT(value, 64);
            EXPECT_EQ(alphabet[value], static_cast<char>(c));
            valid++;
        }
    }
    EXPECT_EQ(valid, 64);
}

TEST_F(Base64Test, AnyBytesSurviveTheRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 300; i++) {
        bytes.push_back(static_cast<char>((i * 167 + 13) & 0xFF));
    }
    for (size_t n = 0; n <= bytes.size(); n += (n < 10 ? 1 : 37)) {
        const std::string piece = bytes.substr(0, n);
        const std::string text = Encoded(piece);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4) << n;
        EXPECT_EQ(Decoded(text.c_str()), AsBytes(piece)) << n;
    }
}

TEST_F(Base64Test, DecodingSkipsWhiteSpaceAndStopsAtPaddingOrDamage) {
    const struct {
        const char* text;
        const char* bytes;
        int decodeLength;
    } cases[] = {
        {"Zm9v\r\nYm Fy\t", "foobar", 6},
        {" Z m 9 v ", "foo", 3},
        // Short last groups, padded or not; a single leftover character carries nothing.
        {"Zg", "f", 1},
        {"Zm8", "fo", 2},
        {"Zm8=", "fo", 2},
        {"Zm9vY", "foo", 3},
        {"Zm9vYg=", "foob", 4},
        // '=' ends the text even where more follows.
        {"Zm9v=Zm9v", "foo", 3},
        {"=Zm9v", "", 0},
        // Anything else outside the alphabet stops decoding and drops the group in progress.
        {"Zm9v*", "foo", 3},
        {"Zm*", "", 1},
        {"Zm9vYm*Fy", "foo", 4},
        {"Zm9v-_", "foo", 3},
        {"Zm9v\xc3\xa9", "foo", 3},
        {"", "", 0},
        {" \r\n\t", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decoded(c.text), AsBytes(c.bytes)) << c.text;
        nuBase64 b;
        b = c.text;
        EXPECT_EQ(b.DecodeLength(), c.decodeLength) << c.text;
    }
}

TEST_F(Base64Test, NothingToEncodeGivesAnEmptyText) {
    const byte bytes[] = {1, 2, 3};
    for (int size : {0, -1, INT_MIN}) {
        nuBase64 b;
        b.Encode(bytes, size);
        EXPECT_EQ(b.Length(), 0) << size;
        EXPECT_STREQ(b.c_str(), "") << size;
    }
    nuBase64 b;
    b.Encode(nullptr, 3);
    EXPECT_STREQ(b.c_str(), "");

    // A text that could not be held in the 32-bit range is refused before a byte is read.
    b.Encode(bytes, INT_MAX);
    EXPECT_EQ(b.Length(), 0);
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_TRUE(host.common.errors.empty());
}

TEST_F(Base64Test, ReusedObjectsHoldOnlyTheirLatestText) {
    nuBase64 b;
    b.Encode(nuStr("a longer text to encode first"));
    b.Encode(nuStr("ab"));
    EXPECT_STREQ(b.c_str(), "YWI=");
    EXPECT_EQ(b.Length(), 4);

    // Its own text as the input: the buffer is replaced while the bytes are read.
    b.Encode(reinterpret_cast<const byte*>(b.c_str()), b.Length());
    EXPECT_STREQ(b.c_str(), "WVdJPQ==");

    nuBase64 copy(b);
    nuBase64 assigned;
    assigned = b;
    b.Release();
    EXPECT_STREQ(b.c_str(), "");
    EXPECT_EQ(b.Length(), 0);
    EXPECT_STREQ(copy.c_str(), "WVdJPQ==");
    EXPECT_STREQ(assigned.c_str(), "WVdJPQ==");
    assigned = b;
    EXPECT_STREQ(assigned.c_str(), "");

    nuBase64 fromText(nuStr("Zm9v"));
    nuStr decoded;
    fromText.DecodeToString(decoded);
    EXPECT_STREQ(decoded.c_str(), "foo");
}

TEST_F(Base64Test, BuffersComeFromTheEngineHeapAndGoBack) {
    const moduleMemoryStats_t before = LocalStats();
    {
        nuBase64 b;
        b.Encode(nuStr("foobar"));
        EXPECT_EQ(LocalStats().num, before.num + 1);
        nuStr out;
        b.DecodeToString(out);
        b.DecodeToFile(nullptr);
    }
    EXPECT_EQ(LocalStats().num, before.num);
}

TEST_F(Base64Test, DecodedBytesGoToAStringOrAFile) {
    nuBase64 b;
    b = "Zm9vYmFy";
    nuStr text("left over");
    b.DecodeToString(text);
    EXPECT_STREQ(text.c_str(), "foobar");

    // As text, a NUL byte ends what was decoded.
    b = "Zm8AYmFy";
    b.DecodeToString(text);
    EXPECT_STREQ(text.c_str(), "fo");
    b = "";
    b.DecodeToString(text);
    EXPECT_STREQ(text.c_str(), "");

    // The file gets every byte, NULs included.
    nuFile* file = host.fileSystem.OpenFileWrite("out.bin", "fs_savepath");
    ASSERT_NE(file, nullptr);
    b = "Zm8AYmFy";
    b.DecodeToFile(file);
    b = "!";
    b.DecodeToFile(file);
    host.fileSystem.CloseFile(file);
    EXPECT_EQ(host.fileSystem.Contents("out.bin"), std::string("fo\0bar", 6));
    b.DecodeToFile(nullptr);
}

TEST_F(Base64Test, DecodeWithoutTextOrOutputWritesNothing) {
    nuBase64 b;
    byte out[4] = {7, 7, 7, 7};
    EXPECT_EQ(b.Decode(out), 0);
    EXPECT_EQ(b.DecodeLength(), 0);
    b = "Zm9v";
    EXPECT_EQ(b.Decode(nullptr), 0);
    b = static_cast<const char*>(nullptr);
    EXPECT_EQ(b.Decode(out), 0);
    EXPECT_EQ(out[0], 7);
}
