// Tests of the checksums: the catalogue check values of the CRC models, zlib's CRC-32 on
// the same bytes, the test suites of RFC 1320 (MD4) and RFC 1321 (MD5), and the MD5
// digest of files.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HexTestUtil.h"
#include "corelib/hash/Checksum.h"

namespace {

using Bytes = std::vector<unsigned char>;

const char check[] = "123456789";
constexpr int checkLength = 9;

//
// CRC-32
//

uint32_t ZlibCrc32(const unsigned char* data, size_t length) {
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(length)));
}

TEST(CRC32Test, CheckValueAndEmptyBuffer) {
    EXPECT_EQ(CRC32_Checksum(check, checkLength), 0xCBF43926u);
    EXPECT_EQ(CRC32_Checksum(check, 0), 0u);
    EXPECT_EQ(CRC32_Checksum(nullptr, 0), 0u);
}

TEST(CRC32Test, MatchesZlibForEveryLengthAndAlignment) {
    const Bytes data = PseudoRandomBytes(70000, 5);
    for (size_t offset : {0, 1, 2, 3, 7}) {
        for (size_t length = 0; length <= 300; length++) {
            ASSERT_EQ(CRC32_Checksum(data.data() + offset, static_cast<int>(length)),
                      ZlibCrc32(data.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
    EXPECT_EQ(CRC32_Checksum(data.data(), static_cast<int>(data.size())),
              ZlibCrc32(data.data(), data.size()));
}

TEST(CRC32Test, PiecesGiveTheSameValueAsOneCall) {
    const Bytes data = PseudoRandomBytes(1000, 9);
    const uint32_t whole = CRC32_Checksum(data.data(), static_cast<int>(data.size()));
    for (int piece : {1, 7, 8, 15, 16, 17}) {
        SCOPED_TRACE(piece);
        uint32_t crc;
        EXPECT_EQ(CRC32_Init(crc), 0xFFFFFFFFu);
        EXPECT_EQ(crc, 0xFFFFFFFFu);
        for (int at = 0; at < static_cast<int>(data.size()); at += piece) {
            CRC32_Update(crc, data.data() + at, std::min(piece, static_cast<int>(data.size()) - at));
        }
        CRC32_Finish(crc);
        EXPECT_EQ(crc, whole);
    }
    uint32_t crc;
    CRC32_Init(crc);
    for (unsigned char b : data) {
        CRC32_UpdateByte(crc, b);
    }
    CRC32_Finish(crc);
    EXPECT_EQ(crc, whole);
}

// The table code and the folding code, each against zlib, over every length up to 4096
// (across the length where folding takes over, and its 16- and 64-byte strides) and
// starts that are not aligned.
class CRC32PathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !CRC32_HasHardwareSupport()) {
            GTEST_SKIP() << "this processor lacks PCLMULQDQ";
        }
    }
    void Update(uint32_t& crc, const void* data, int length) const {
        if (GetParam()) {
            CRC32_UpdateHardware(crc, data, length);
        } else {
            CRC32_UpdatePortable(crc, data, length);
        }
    }
    uint32_t Checksum(const void* data, int length) const {
        uint32_t crc;
        CRC32_Init(crc);
        Update(crc, data, length);
        CRC32_Finish(crc);
        return crc;
    }
};

TEST_P(CRC32PathTest, CheckValue) {
    EXPECT_EQ(Checksum(check, checkLength), 0xCBF43926u);
    EXPECT_EQ(Checksum(nullptr, 0), 0u);
    // 123456789 eight times over: long enough to fold.
    std::string repeated;
    for (int i = 0; i < 8; i++) {
        repeated += check;
    }
    EXPECT_EQ(Checksum(repeated.data(), static_cast<int>(repeated.size())),
              ZlibCrc32(reinterpret_cast<const unsigned char*>(repeated.data()), repeated.size()));
}

TEST_P(CRC32PathTest, MatchesZlibForEveryLengthUpTo4096) {
    const Bytes data = PseudoRandomBytes(4096 + 16, 11);
    for (size_t offset : {0, 1, 3, 8, 15}) {
        for (size_t length = 0; length <= 4096; length++) {
            ASSERT_EQ(Checksum(data.data() + offset, static_cast<int>(length)),
                      ZlibCrc32(data.data() + offset, length))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST_P(CRC32PathTest, RunningValueCarriesAcrossLongPieces) {
    // Pieces on both sides of the length where folding takes over, so the running value
    // passes between the two ways mid-message.
    const Bytes data = PseudoRandomBytes(5000, 13);
    const uint32_t whole = ZlibCrc32(data.data(), data.size());
    for (int piece : {64, 100, 127, 128, 129, 1000, 4999}) {
        SCOPED_TRACE(piece);
        uint32_t crc;
        CRC32_Init(crc);
        for (int at = 0; at < static_cast<int>(data.size()); at += piece) {
            Update(crc, data.data() + at, std::min(piece, static_cast<int>(data.size()) - at));
        }
        CRC32_Finish(crc);
        EXPECT_EQ(crc, whole);
    }
    uint32_t crc = 0x12345678;
    Update(crc, data.data(), -1);
    EXPECT_EQ(crc, 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Paths, CRC32PathTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Folding" : "Tables";
                         });

TEST(CRC32Test, UpdateFoldsWhereTheProcessorCan) {
    EXPECT_EQ(CRC32_HasHardwareSupport(), CRC32_ProbeHardware());
    EXPECT_STREQ(CRC32_UpdateName(),
                 CRC32_HasHardwareSupport() ? "carry-less multiplication" : "slicing-by-16");
}

TEST(CRC32Test, NegativeOrZeroLengthFeedsNothing) {
    uint32_t crc;
    CRC32_Init(crc);
    CRC32_Update(crc, check, 4);
    const uint32_t before = crc;
    CRC32_Update(crc, check, 0);
    CRC32_Update(crc, check, -5);
    CRC32_Update(crc, nullptr, -1);
    EXPECT_EQ(crc, before);
    EXPECT_EQ(CRC32_Checksum(check, -1), 0u);
}

//
// The small CRCs
//

TEST(SmallCRCTest, CheckValues) {
    EXPECT_EQ(CRC16_Checksum(check, checkLength), 0x29B1);
    EXPECT_EQ(CRC16_Checksum(check, 0), 0xFFFF);
    EXPECT_EQ(CRC8_Checksum(check, checkLength), 0xF4);
    EXPECT_EQ(CRC8_Checksum(check, 0), 0);
    EXPECT_EQ(CRC8_Checksum(check, -3), 0);
    EXPECT_EQ(CRC16_Checksum(check, -3), 0xFFFF);

    uint16_t crc16 = 0;
    EXPECT_EQ(CRC16_Init(crc16), 0xFFFF);
    EXPECT_EQ(crc16, 0xFFFF);
    uint8_t crc8 = 0x55;
    EXPECT_EQ(CRC8_Init(crc8), 0);
    EXPECT_EQ(crc8, 0);
}

TEST(SmallCRCTest, PiecesAndBytesMatchOneCall) {
    uint16_t crc16;
    uint8_t crc8;
    uint32_t sum7;
    CRC16_Init(crc16);
    CRC8_Init(crc8);
    Checksum7_Init(sum7);
    CRC16_Update(crc16, check, 4);
    CRC8_Update(crc8, check, 4);
    Checksum7_Update(sum7, check, 4);
    for (int i = 4; i < checkLength; i++) {
        CRC16_UpdateByte(crc16, static_cast<byte>(check[i]));
        CRC8_UpdateByte(crc8, static_cast<byte>(check[i]));
        Checksum7_UpdateByte(sum7, static_cast<byte>(check[i]));
    }
    CRC16_Finish(crc16);
    CRC8_Finish(crc8);
    Checksum7_Finish(sum7);
    EXPECT_EQ(crc16, 0x29B1);
    EXPECT_EQ(crc8, 0xF4);
    EXPECT_EQ(sum7, Checksum7_Checksum(check, checkLength));
}

TEST(Checksum7Test, TableAndSevenBitSymbols) {
    struct Case {
        byte symbol;
        uint32_t value;
    };
    const Case cases[] = {
        {0x00, 0x00000000}, {0x01, 0x48000000}, {0x02, 0x24000000},
        {0x03, 0x6C000000}, {0x40, 0x01200000}, {0x81, 0x48000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(Checksum7_Checksum(&c.symbol, 1), c.value);
    }
    // Only the low seven bits of each byte count.
    const byte low[] = {0x11, 0x22, 0x7f, 0x05};
    const byte high[] = {0x91, 0xa2, 0xff, 0x85};
    EXPECT_EQ(Checksum7_Checksum(low, 4), Checksum7_Checksum(high, 4));
    EXPECT_NE(Checksum7_Checksum(low, 4), Checksum7_Checksum(low, 3));
    uint32_t value = 123;
    EXPECT_EQ(Checksum7_Init(value), 0u);
}

//
// MD4 and MD5
//

struct DigestCase {
    const char* message;
    const char* md4;
    const char* md5;
};

// The test suites of RFC 1320 and RFC 1321 (same messages).
const DigestCase rfcSuites[] = {
    {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "bde52cb31de33e46245e05fbdbd6fb24", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "d9130a8164549fe818874806e1c7014b", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "043f8582f241db351ce627e153e7f0e4",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
};

template <typename Context, void (*Init)(Context*), void (*Update)(Context*, const void*, uint32_t),
          void (*Final)(Context*, byte*)>
std::string DigestHex(const std::string& message, size_t piece) {
    Context ctx;
    Init(&ctx);
    for (size_t at = 0; at < message.size(); at += piece) {
        Update(&ctx, message.data() + at, static_cast<uint32_t>(std::min(piece, message.size() - at)));
    }
    byte out[16];
    Final(&ctx, out);
    // Finishing zeroes the whole context.
    EXPECT_EQ(ToHex(&ctx, sizeof(ctx)), std::string(2 * sizeof(ctx), '0'));
    return ToHex(out, sizeof(out));
}

std::string MD4Hex(const std::string& message, size_t piece = 1u << 30) {
    return DigestHex<MD4_Context, MD4_Init, MD4_Update, MD4_Final>(message, piece);
}
std::string MD5Hex(const std::string& message, size_t piece = 1u << 30) {
    return DigestHex<MD5_Context, MD5_Init, MD5_Update, MD5_Final>(message, piece);
}

static_assert(sizeof(MD4_Context) == 88 && sizeof(MD5_Context) == 88);

TEST(MDTest, RfcTestSuites) {
    for (const DigestCase& c : rfcSuites) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MD4Hex(c.message), c.md4);
        EXPECT_EQ(MD5Hex(c.message), c.md5);
        for (size_t piece : {1, 3, 64}) {
            EXPECT_EQ(MD4Hex(c.message, piece), c.md4);
            EXPECT_EQ(MD5Hex(c.message, piece), c.md5);
        }
    }
}

TEST(MDTest, PaddingAroundTheLengthField) {
    // 55 bytes leave room for the length; 56 and 64 need one more block.
    EXPECT_EQ(MD5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(MD5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(MD5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
    EXPECT_EQ(MD5Hex(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

uint32_t FoldHex(const std::string& hex) {
    const Bytes d = FromHex(hex);
    uint32_t folded = 0;
    for (int word = 0; word < 4; word++) {
        folded ^= static_cast<uint32_t>(d[4 * word]) | static_cast<uint32_t>(d[4 * word + 1]) << 8 |
                  static_cast<uint32_t>(d[4 * word + 2]) << 16 | static_cast<uint32_t>(d[4 * word + 3]) << 24;
    }
    return folded;
}

TEST(MDTest, FoldedChecksums) {
    EXPECT_EQ(MD5_Checksum(nullptr, 0), FoldHex("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(MD4_Checksum(nullptr, 0), FoldHex("31d6cfe0d16ae931b73c59d7e0c089c0"));
    for (const DigestCase& c : rfcSuites) {
        SCOPED_TRACE(c.message);
        const int length = static_cast<int>(std::strlen(c.message));
        EXPECT_EQ(MD5_Checksum(c.message, length), FoldHex(c.md5));
        EXPECT_EQ(MD4_Checksum(c.message, length), FoldHex(c.md4));
    }
    // A negative length hashes nothing rather than reading a huge range.
    EXPECT_EQ(MD5_Checksum("abc", -1), FoldHex("d41d8cd98f00b204e9800998ecf8427e"));
}

//
// MD5 of a file
//

class MD5FileTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kelvanor-md5-" + std::to_string(getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const char* name, const Bytes& contents) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
        return path;
    }

    std::filesystem::path dir;
};

TEST_F(MD5FileTest, DigestsOfFilesAroundTheChunkSize) {
    char out[33];
    ASSERT_TRUE(MD5_FileHexDigest(Write("empty", {}).c_str(), out));
    EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");

    ASSERT_TRUE(MD5_FileHexDigest(Write("abc", BytesOf("abc")).c_str(), out));
    EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");

    // Exactly one chunk (a second, empty read ends it), and more than two.
    for (size_t size : {size_t{65536}, size_t{65536 * 2 + 5}}) {
        SCOPED_TRACE(size);
        const Bytes contents = PseudoRandomBytes(size, 11);
        MD5_Context ctx;
        MD5_Init(&ctx);
        MD5_Update(&ctx, contents.data(), static_cast<uint32_t>(contents.size()));
        byte digest[16];
        MD5_Final(&ctx, digest);
        ASSERT_TRUE(MD5_FileHexDigest(Write("chunks", contents).c_str(), out));
        EXPECT_EQ(out, ToHex(digest, sizeof(digest)));
    }
}

TEST_F(MD5FileTest, FailuresLeaveAnEmptyOutput) {
    struct Case {
        const char* name;
        std::string path;
        bool nullPath;
    };
    const Case cases[] = {
        {"missing file", (dir / "missing").string(), false},
        {"empty path", "", false},
        {"null path", "", true},
        {"a directory (the read fails)", dir.string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[33] = "not touched";
        EXPECT_FALSE(MD5_FileHexDigest(c.nullPath ? nullptr : c.path.c_str(), out));
        EXPECT_STREQ(out, "");
    }
    EXPECT_FALSE(MD5_FileHexDigest(Write("abc", BytesOf("abc")).c_str(), nullptr));
}

} // namespace
