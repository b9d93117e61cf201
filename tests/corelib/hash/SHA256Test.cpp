// Tests of SHA-256 with both block transforms, HMAC-SHA256, PBKDF2 and the secret helpers,
// against the published vectors of FIPS 180-4, RFC 4231 and RFC 7914.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HexTestUtil.h"
#include "corelib/hash/SHA256.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::string fips448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string fips896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopq"
    "klmnopqrlmnopqrsmnopqrstnopqrstu";

struct DigestCase {
    std::string message;
    const char* digest;
};

const DigestCase fipsCases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {fips448Bits, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {fips896Bits, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
};

const char* const millionADigest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

std::string DigestWith(SHA256_TransformFunc transform, const void* data, size_t length, size_t piece = 0) {
    SHA256_Context ctx;
    SHA256_InitWithTransform(&ctx, transform);
    if (piece == 0) {
        SHA256_Update(&ctx, data, length);
    } else {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t at = 0; at < length; at += piece) {
            SHA256_Update(&ctx, bytes + at, std::min(piece, length - at));
        }
    }
    byte out[SHA256_DIGEST_SIZE];
    SHA256_Final(&ctx, out);
    return ToHex(out, sizeof(out));
}

//
// Both transforms on the same inputs
//

struct TransformCase {
    const char* name;
    SHA256_TransformFunc transform;
    bool needsHardware;
};

class SHA256TransformTest : public testing::TestWithParam<TransformCase> {
protected:
    void SetUp() override {
        if (GetParam().needsHardware && !SHA256_HasHardwareSupport()) {
            GTEST_SKIP() << "skipped: this processor lacks the x86 SHA extensions (CPUID leaf 7 EBX bit 29), "
                            "so the hardware transform cannot run here";
        }
    }
    SHA256_TransformFunc Transform() const { return GetParam().transform; }
};

TEST_P(SHA256TransformTest, FipsExamplesInOneCallAndInPieces) {
    for (const DigestCase& c : fipsCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(DigestWith(Transform(), c.message.data(), c.message.size()), c.digest);
        for (size_t piece : {1, 63, 64, 65}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(DigestWith(Transform(), c.message.data(), c.message.size(), piece), c.digest);
        }
    }
}

TEST_P(SHA256TransformTest, MillionLetterA) {
    const std::string message(1000000, 'a');
    EXPECT_EQ(DigestWith(Transform(), message.data(), message.size()), millionADigest);
    // The same million bytes as 1000 pieces of 1000, which never fall on block boundaries.
    EXPECT_EQ(DigestWith(Transform(), message.data(), message.size(), 1000), millionADigest);
}

TEST_P(SHA256TransformTest, AgreesWithThePortableTransformOnEveryLengthAndAlignment) {
    const Bytes data = PseudoRandomBytes(4096 + 3, 17);
    for (size_t offset : {0, 1, 3}) {
        for (size_t length = 0; length <= 600; length++) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            ASSERT_EQ(DigestWith(Transform(), data.data() + offset, length),
                      DigestWith(SHA256_TransformPortable, data.data() + offset, length));
        }
        ASSERT_EQ(DigestWith(Transform(), data.data() + offset, 4096),
                  DigestWith(SHA256_TransformPortable, data.data() + offset, 4096));
    }
}

INSTANTIATE_TEST_SUITE_P(Transforms, SHA256TransformTest,
                         testing::Values(TransformCase{"Portable", SHA256_TransformPortable, false},
                                         TransformCase{"Hardware", SHA256_TransformHardware, true},
                                         TransformCase{"Automatic", SHA256_TransformAutomatic, false}),
                         [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

//
// The context
//

TEST(SHA256Test, OneShotDigestsGiveTheFipsExamples) {
    for (const DigestCase& c : fipsCases) {
        SCOPED_TRACE(c.message);
        byte out[SHA256_DIGEST_SIZE];
        SHA256_Digest(c.message.data(), c.message.size(), out);
        EXPECT_EQ(ToHex(out, sizeof(out)), c.digest);
        SHA256_DigestPortable(c.message.data(), c.message.size(), out);
        EXPECT_EQ(ToHex(out, sizeof(out)), c.digest);
    }
}

TEST(SHA256Test, EmptyUpdatesChangeNothing) {
    SHA256_Context ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, nullptr, 0);
    SHA256_Update(&ctx, "ab", 2);
    SHA256_Update(&ctx, nullptr, 0);
    SHA256_Update(&ctx, "c", 1);
    byte out[SHA256_DIGEST_SIZE];
    SHA256_Final(&ctx, out);
    EXPECT_EQ(ToHex(out, sizeof(out)), fipsCases[1].digest);
}

// Counts the transform's calls and remembers where its blocks came from.
struct TransformLog {
    int calls = 0;
    size_t lastBlocks = 0;
    const byte* lastData = nullptr;
};
TransformLog transformLog;

void LoggingTransform(uint32_t state[8], const byte* blocks, size_t numBlocks) {
    transformLog.calls++;
    transformLog.lastBlocks = numBlocks;
    transformLog.lastData = blocks;
    SHA256_TransformPortable(state, blocks, numBlocks);
}

TEST(SHA256Test, WholeBlocksAreTransformedInPlaceInOneCall) {
    const Bytes data = PseudoRandomBytes(64 * 10 + 5, 3);
    SHA256_Context ctx;
    transformLog = {};
    SHA256_InitWithTransform(&ctx, LoggingTransform);
    SHA256_Update(&ctx, data.data(), data.size());
    EXPECT_EQ(transformLog.calls, 1);
    EXPECT_EQ(transformLog.lastBlocks, 10u);
    EXPECT_EQ(transformLog.lastData, data.data());
    EXPECT_EQ(ctx.used, 5u);
    EXPECT_EQ(ctx.total, data.size());

    // 59 more bytes complete the buffered block, which goes alone; the next 64 come
    // straight from the caller again.
    const Bytes more = PseudoRandomBytes(59 + 64, 4);
    SHA256_Update(&ctx, more.data(), more.size());
    EXPECT_EQ(transformLog.calls, 3);
    EXPECT_EQ(transformLog.lastData, more.data() + 59);
    EXPECT_EQ(ctx.used, 0u);
}

TEST(SHA256Test, FinalWipesAndReinitializesWithTheSameTransform) {
    SHA256_Context ctx;
    SHA256_InitWithTransform(&ctx, LoggingTransform);
    SHA256_Update(&ctx, "a secret of some length", 23);
    byte out[SHA256_DIGEST_SIZE];
    SHA256_Final(&ctx, out);

    SHA256_Context fresh;
    SHA256_InitWithTransform(&fresh, LoggingTransform);
    EXPECT_EQ(std::memcmp(&ctx, &fresh, sizeof(ctx)), 0);

    // The same context hashes a second message without a new Init.
    transformLog = {};
    SHA256_Update(&ctx, "abc", 3);
    SHA256_Final(&ctx, out);
    EXPECT_EQ(ToHex(out, sizeof(out)), fipsCases[1].digest);
    EXPECT_EQ(transformLog.calls, 1);
}

TEST(SHA256Test, PaddingAroundTheLengthField) {
    // 55 bytes still fit the length in the same block; 56 to 63 need a second one.
    const char* const digests[] = {
        "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318", // 55
        "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a", // 56
        "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34", // 63
        "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb", // 64
    };
    const size_t lengths[] = {55, 56, 63, 64};
    for (int i = 0; i < 4; i++) {
        const std::string message(lengths[i], 'a');
        SCOPED_TRACE(lengths[i]);
        byte out[SHA256_DIGEST_SIZE];
        SHA256_DigestPortable(message.data(), message.size(), out);
        EXPECT_EQ(ToHex(out, sizeof(out)), digests[i]);
    }
}

//
// Hardware detection
//

// The processor's features as the kernel reports them: SSSE3, SSE4.1 and SHA.
bool CpuinfoHasShaExtensions() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line);
            bool ssse3 = false, sse41 = false, sha = false;
            for (std::string word; words >> word;) {
                ssse3 |= word == "ssse3";
                sse41 |= word == "sse4_1";
                sha |= word == "sha_ni";
            }
            return ssse3 && sse41 && sha;
        }
    }
    return false;
}

TEST(SHA256Test, HardwareFlagMatchesTheProcessor) {
    EXPECT_EQ(SHA256_ProbeHardware(), CpuinfoHasShaExtensions());
    EXPECT_EQ(SHA256_HasHardwareSupport(), SHA256_ProbeHardware());
    EXPECT_STREQ(SHA256_TransformName(), SHA256_HasHardwareSupport() ? "x86 SHA extensions" : "portable");
}

//
// HMAC-SHA256 (RFC 4231)
//

struct HmacCase {
    const char* name;
    Bytes key;
    Bytes data;
    const char* tag;
    size_t tagBytes;
};

std::vector<HmacCase> Rfc4231Cases() {
    Bytes key4;
    for (int i = 1; i <= 25; i++) {
        key4.push_back(static_cast<unsigned char>(i));
    }
    return {
        {"case 1", Bytes(20, 0x0b), BytesOf("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7", 32},
        {"case 2", BytesOf("Jefe"), BytesOf("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843", 32},
        {"case 3", Bytes(20, 0xaa), Bytes(50, 0xdd),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe", 32},
        {"case 4", key4, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         32},
        {"case 5", Bytes(20, 0x0c), BytesOf("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b", 16},
        {"case 6", Bytes(131, 0xaa), BytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54", 32},
        {"case 7", Bytes(131, 0xaa),
         BytesOf(
             "This is a test using a larger than block-size key and a larger than block-size data. The key "
             "needs to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2", 32},
    };
}

TEST(HMACSHA256Test, Rfc4231Vectors) {
    for (const HmacCase& c : Rfc4231Cases()) {
        SCOPED_TRACE(c.name);
        byte tag[SHA256_DIGEST_SIZE];
        HMAC_SHA256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), tag);
        EXPECT_EQ(ToHex(tag, c.tagBytes), c.tag);
    }
}

TEST(HMACSHA256Test, KeyedContextServesManyMessagesUnchanged) {
    const std::vector<HmacCase> cases = Rfc4231Cases();
    const HmacCase& c = cases[5]; // the 131-byte key, hashed first
    HMAC_SHA256_Context ctx;
    HMAC_SHA256_Init(c.key.data(), c.key.size(), &ctx);
    HMAC_SHA256_Context before;
    std::memcpy(&before, &ctx, sizeof(ctx));

    byte tag[SHA256_DIGEST_SIZE];
    for (int round = 0; round < 2; round++) {
        HMAC_SHA256_Compute(&ctx, c.data.data(), c.data.size(), tag);
        EXPECT_EQ(ToHex(tag, sizeof(tag)), c.tag);
        HMAC_SHA256_Compute(&ctx, cases[6].data.data(), cases[6].data.size(), tag);
        EXPECT_EQ(ToHex(tag, sizeof(tag)), cases[6].tag);
    }
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof(ctx)), 0);
}

TEST(HMACSHA256Test, EmptyKeyAndEmptyMessage) {
    // HMAC with a zero-length key pads an all-zero block; cross-checked with other tools.
    byte tag[SHA256_DIGEST_SIZE];
    HMAC_SHA256(nullptr, 0, nullptr, 0, tag);
    EXPECT_EQ(ToHex(tag, sizeof(tag)), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

//
// PBKDF2-HMAC-SHA256 (RFC 7914 section 11; the first 32 bytes, one block)
//

TEST(PBKDF2Test, Rfc7914Vectors) {
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        const char* firstBlock;
    };
    const Case cases[] = {
        {"passwd", "salt", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"},
        {"Password", "NaCl", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        byte out[32];
        ASSERT_TRUE(PBKDF2_HMAC_SHA256(c.password, std::strlen(c.password), c.salt, std::strlen(c.salt),
                                       c.iterations, out, sizeof(out)));
        EXPECT_EQ(ToHex(out, sizeof(out)), c.firstBlock);
        // A shorter output is the start of the same block.
        byte shortOut[7];
        ASSERT_TRUE(PBKDF2_HMAC_SHA256(c.password, std::strlen(c.password), c.salt, std::strlen(c.salt),
                                       c.iterations, shortOut, sizeof(shortOut)));
        EXPECT_EQ(ToHex(shortOut, sizeof(shortOut)), std::string(c.firstBlock).substr(0, 14));
    }
}

TEST(PBKDF2Test, OneIterationIsTheHmacOfSaltAndBlockNumber) {
    const Bytes salt = BytesOf("pepper");
    Bytes saltAndIndex = salt;
    saltAndIndex.insert(saltAndIndex.end(), {0, 0, 0, 1});
    byte expected[32];
    HMAC_SHA256("hunter2", 7, saltAndIndex.data(), saltAndIndex.size(), expected);
    byte out[32];
    ASSERT_TRUE(PBKDF2_HMAC_SHA256("hunter2", 7, salt.data(), salt.size(), 1, out, sizeof(out)));
    EXPECT_EQ(ToHex(out, 32), ToHex(expected, 32));

    // A null salt of length 0: the message is the block number alone.
    const byte index[4] = {0, 0, 0, 1};
    HMAC_SHA256("hunter2", 7, index, sizeof(index), expected);
    ASSERT_TRUE(PBKDF2_HMAC_SHA256("hunter2", 7, nullptr, 0, 1, out, sizeof(out)));
    EXPECT_EQ(ToHex(out, 32), ToHex(expected, 32));
    // And an empty password.
    ASSERT_TRUE(PBKDF2_HMAC_SHA256(nullptr, 0, nullptr, 0, 3, out, sizeof(out)));
}

TEST(PBKDF2Test, BadArgumentsFailAndWriteNothing) {
    struct Case {
        const char* name;
        const void* password;
        size_t passwordLength;
        const void* salt;
        size_t saltLength;
        uint32_t iterations;
        bool nullOutput;
        size_t outLength;
    };
    const Case cases[] = {
        {"output of 33 bytes", "pw", 2, "salt", 4, 10, false, 33},
        {"output of 0 bytes", "pw", 2, "salt", 4, 10, false, 0},
        {"no iterations", "pw", 2, "salt", 4, 0, false, 32},
        {"null output", "pw", 2, "salt", 4, 10, true, 32},
        {"null password with a length", nullptr, 2, "salt", 4, 10, false, 32},
        {"null salt with a length", "pw", 2, nullptr, 4, 10, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        byte out[40];
        std::memset(out, 0xAB, sizeof(out));
        EXPECT_FALSE(PBKDF2_HMAC_SHA256(c.password, c.passwordLength, c.salt, c.saltLength, c.iterations,
                                        c.nullOutput ? nullptr : out, c.outLength));
        std::string untouched;
        for (int i = 0; i < 40; i++) {
            untouched += "ab";
        }
        EXPECT_EQ(ToHex(out, sizeof(out)), untouched);
    }
}

//
// Secrets
//

TEST(CryptoTest, SecureZeroClearsExactlyTheRange) {
    Bytes buffer(200, 0x5A);
    Crypto_SecureZero(buffer.data() + 10, 100);
    for (size_t i = 0; i < buffer.size(); i++) {
        ASSERT_EQ(buffer[i], (i >= 10 && i < 110) ? 0 : 0x5A) << i;
    }
    Crypto_SecureZero(nullptr, 0);

    Crypto_WipeKeyBlock(buffer.data() + 1);
    EXPECT_EQ(buffer[0], 0x5A);
    for (size_t i = 1; i <= 128; i++) {
        ASSERT_EQ(buffer[i], 0) << i;
    }
    EXPECT_EQ(buffer[129], 0x5A);
}

TEST(CryptoTest, ConstantTimeEqual) {
    const byte a[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const byte sameAsA[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const byte firstDiffers[] = {9, 2, 3, 4, 5, 6, 7, 8};
    const byte lastDiffers[] = {1, 2, 3, 4, 5, 6, 7, 0x88};
    EXPECT_TRUE(Crypto_ConstantTimeEqual(nullptr, nullptr, 0));
    EXPECT_TRUE(Crypto_ConstantTimeEqual(a, nullptr, 0));
    EXPECT_FALSE(Crypto_ConstantTimeEqual(a, nullptr, 1));
    EXPECT_FALSE(Crypto_ConstantTimeEqual(nullptr, a, 1));
    EXPECT_TRUE(Crypto_ConstantTimeEqual(a, sameAsA, sizeof(a)));
    EXPECT_TRUE(Crypto_ConstantTimeEqual(a, a, sizeof(a)));
    EXPECT_FALSE(Crypto_ConstantTimeEqual(a, firstDiffers, sizeof(a)));
    EXPECT_FALSE(Crypto_ConstantTimeEqual(a, lastDiffers, sizeof(a)));
    EXPECT_TRUE(Crypto_ConstantTimeEqual(a, firstDiffers + 1, 0)); // nothing compared
    EXPECT_TRUE(Crypto_ConstantTimeEqual(a + 1, firstDiffers + 1, 7));
}

// Two strings that differ in their first byte, the second ending on an unreadable page: a
// comparison that stopped at the first difference would never touch that page.
TEST(CryptoDeathTest, ConstantTimeEqualReadsTheWholeLengthAfterAFirstByteDifference) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    byte* second = static_cast<byte*>(pages) + pageSize - 16;
    std::memset(second, 7, 16);
    ASSERT_EQ(mprotect(static_cast<byte*>(pages) + pageSize, pageSize, PROT_NONE), 0);
    byte first[17];
    std::memset(first, 7, sizeof(first));
    first[0] = 8;

    // 16 bytes stay inside the readable page; the 17th is on the protected one.
    EXPECT_FALSE(Crypto_ConstantTimeEqual(first, second, 16));
    EXPECT_DEATH(Crypto_ConstantTimeEqual(first, second, 17), "");
    munmap(pages, 2 * pageSize);
}

} // namespace
