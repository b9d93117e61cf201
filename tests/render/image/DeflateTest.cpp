// The deflater, read back by zlib as the reference and by our own inflater.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "render/image/Deflate.h"
#include "render/image/Inflate.h"

namespace {

using codec_corpus::Bytes;

Bytes Compress(const Bytes& input, int level) {
    Bytes out(Deflate_CompressBound(input.size()));
    const size_t length = Deflate_Compress(input.data(), input.size(), out.data(), level);
    EXPECT_NE(length, 0u);
    EXPECT_LE(length, out.size());
    out.resize(length);
    return out;
}

// Bytes over 16 values in which no 3 bytes ever repeat, so the parse finds no match, while
// a dynamic code still beats the fixed one.
Bytes WithoutMatches(size_t n) {
    std::vector<bool> used(16 * 16 * 16);
    Bytes out{0, 1};
    uint32_t state = 4242;
    while (out.size() < n) {
        const size_t prefix = size_t(out[out.size() - 2]) * 256 + size_t(out.back()) * 16;
        uint8_t next = uint8_t(codec_corpus::NextRandom(state) & 15);
        for (int tries = 0; used[prefix + next] && tries < 16; tries++) {
            next = uint8_t((next + 1) & 15);
        }
        if (used[prefix + next]) {
            break;
        }
        used[prefix + next] = true;
        out.push_back(next);
    }
    return out;
}

} // namespace

TEST(Deflate, EveryLevelReadsBackThroughZlibAndOurInflater) {
    for (const auto& [name, input] : codec_corpus::Inputs()) {
        for (int level = 0; level <= 9; level++) {
            SCOPED_TRACE(name + " level " + std::to_string(level));
            const Bytes stream = Compress(input, level);

            Bytes byZlib(input.size() + 1);
            uLongf zlibLength = byZlib.size();
            ASSERT_EQ(uncompress(byZlib.data(), &zlibLength, stream.data(), uLong(stream.size())), Z_OK);
            byZlib.resize(zlibLength);
            EXPECT_EQ(byZlib, input);

            Bytes ours(input.size());
            ASSERT_EQ(Inflate_Decompress(stream.data(), stream.size(), ours.data(), ours.size(), true),
                      INFLATE_OK);
            EXPECT_EQ(ours, input);
        }
    }
}

TEST(Deflate, EmptyInputIsOneEndOfBlockCode) {
    const std::pair<int, uint8_t> flags[] = {{0, 0x01}, {1, 0x01}, {2, 0x5E}, {5, 0x5E},
                                             {6, 0x9C}, {7, 0xDA}, {9, 0xDA}};
    for (const auto& [level, flg] : flags) {
        uint8_t out[64];
        ASSERT_EQ(Deflate_Compress(nullptr, 0, out, level), 8u) << level;
        EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x78, flg, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01})) << level;
    }
}

TEST(Deflate, LevelZeroWritesStoredPieces) {
    const Bytes input = codec_corpus::Noise(70000, 11);
    const Bytes stream = Compress(input, 0);
    ASSERT_EQ(stream.size(), 2 + 5 + 65535 + 5 + 4465 + 4);
    EXPECT_EQ(Bytes(stream.begin() + 2, stream.begin() + 7), (Bytes{0x00, 0xFF, 0xFF, 0x00, 0x00}));
    const size_t second = 2 + 5 + 65535;
    EXPECT_EQ(Bytes(stream.begin() + second, stream.begin() + second + 5),
              (Bytes{0x01, 0x71, 0x11, 0x8E, 0xEE}));
}

// Noise that cannot be compressed goes out stored (5 bytes more per block of at most 32768
// symbols), however hard the level tries, and stays within the bound.
TEST(Deflate, IncompressibleDataStaysWithinTheBound) {
    for (size_t n : {size_t(1), size_t(100), size_t(65535), size_t(65536), size_t(300000)}) {
        const Bytes input = codec_corpus::Noise(n, uint32_t(n));
        for (int level : {1, 6, 9}) {
            const Bytes stream = Compress(input, level);
            EXPECT_LE(stream.size(), n + 6 + 5 * (n / 32768 + 1) + 1) << n << " level " << level;
        }
    }
}

TEST(Deflate, DataWithoutMatchesSendsTwoDistanceCodes) {
    const Bytes input = WithoutMatches(1500);
    ASSERT_GT(input.size(), 1400u);
    const Bytes stream = Compress(input, 6);
    // The first block header: final bit, type 2 (dynamic), HLIT, then HDIST.
    const uint32_t bits = uint32_t(stream[2]) | (uint32_t(stream[3]) << 8);
    EXPECT_EQ(bits & 1, 1u);
    EXPECT_EQ((bits >> 1) & 3, 2u);
    EXPECT_EQ((bits >> 8) & 31, 1u) << "HDIST + 1 distance codes";
    Bytes back(input.size());
    EXPECT_EQ(Inflate_Decompress(stream.data(), stream.size(), back.data(), back.size(), true), INFLATE_OK);
    EXPECT_EQ(back, input);
}

TEST(Deflate, OneRepeatedByteCompressesToLongMatches) {
    const Bytes input(1000000, 'z');
    const Bytes stream = Compress(input, 6);
    // 3876 matches of 258 bytes at distance 1, a handful of bits each.
    EXPECT_LT(stream.size(), 1200u);
    Bytes back(input.size());
    EXPECT_EQ(Inflate_Decompress(stream.data(), stream.size(), back.data(), back.size(), true), INFLATE_OK);
    EXPECT_EQ(back, input);
}

TEST(Deflate, LevelsOutsideTheRangeAreClamped) {
    const Bytes input = codec_corpus::Text(50000);
    EXPECT_EQ(Compress(input, -1), Compress(input, 6));
    EXPECT_EQ(Compress(input, 12), Compress(input, 9));
    EXPECT_NE(Compress(input, 1), Compress(input, 9));
}

TEST(Deflate, RefusesSourcesAboveTheLimit) {
    uint8_t byte = 0;
    uint8_t out[64];
    EXPECT_EQ(Deflate_Compress(&byte, size_t(0x7fff0001), out, 6), 0u);
    EXPECT_EQ(Deflate_CompressBound(4096), 4096u + 2 + 64);
}
