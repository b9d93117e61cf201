// The scanline filters: filtering and reconstruction undo each other for every type and pixel
// size, in place or not, and the predictors follow the standard's tie order.

#include <gtest/gtest.h>

#include <vector>

#include "CodecCorpus.h"
#include "render/image/PngFilters.h"

namespace {

using codec_corpus::Bytes;

const uint32_t kPixelSizes[] = {1, 2, 3, 4, 6, 8};

// Reconstructs the second byte of a 2-byte row of 1-byte pixels whose filtered byte is 0, so
// the result is the predictor itself, with left a, up b and upper-left c.
uint8_t Predict(uint8_t type, uint8_t a, uint8_t b, uint8_t c) {
    const uint8_t prior[2] = {c, b};
    // The first byte reconstructs to a: Sub keeps it, Up and Paeth add c, Average adds c / 2.
    uint8_t first = a;
    if (type == PNG_FILTER_UP || type == PNG_FILTER_PAETH) {
        first = uint8_t(a - c);
    } else if (type == PNG_FILTER_AVERAGE) {
        first = uint8_t(a - (c >> 1));
    }
    const uint8_t src[2] = {first, 0};
    uint8_t dst[2];
    EXPECT_TRUE(PNG_UnfilterRow(type, dst, src, prior, 2, 1));
    EXPECT_EQ(dst[0], a);
    return dst[1];
}

} // namespace

TEST(PngFilters, FilterThenUnfilterGivesTheRowBack) {
    for (uint32_t bpp : kPixelSizes) {
        for (uint64_t length : {uint64_t(bpp), uint64_t(bpp * 5), uint64_t(bpp * 37 + (bpp == 1 ? 3 : 0))}) {
            const Bytes row = codec_corpus::Noise(length, bpp * 100 + uint32_t(length));
            const Bytes prior = codec_corpus::Noise(length, bpp * 7 + 1);
            for (uint8_t type = 0; type <= 4; type++) {
                SCOPED_TRACE("bpp " + std::to_string(bpp) + " length " + std::to_string(length) + " type " +
                             std::to_string(type));
                Bytes filtered(length);
                PNG_FilterRow(type, filtered.data(), row.data(), prior.data(), length, bpp);
                Bytes apart(length);
                ASSERT_TRUE(PNG_UnfilterRow(type, apart.data(), filtered.data(), prior.data(), length, bpp));
                EXPECT_EQ(apart, row);
                Bytes inPlace = filtered;
                ASSERT_TRUE(PNG_UnfilterRow(type, inPlace.data(), inPlace.data(), prior.data(), length, bpp));
                EXPECT_EQ(inPlace, row);
            }
        }
    }
}

TEST(PngFilters, OnePixelRows) {
    const uint8_t src[4] = {10, 20, 30, 250};
    const uint8_t prior[4] = {1, 2, 101, 10};
    struct Case {
        uint8_t type;
        uint8_t expected[4];
    };
    const Case cases[] = {
        {PNG_FILTER_NONE, {10, 20, 30, 250}}, {PNG_FILTER_SUB, {10, 20, 30, 250}},
        {PNG_FILTER_UP, {11, 22, 131, 4}},    {PNG_FILTER_AVERAGE, {10, 21, 80, 255}},
        {PNG_FILTER_PAETH, {11, 22, 131, 4}},
    };
    for (const Case& c : cases) {
        uint8_t dst[4];
        ASSERT_TRUE(PNG_UnfilterRow(c.type, dst, src, prior, 4, 4));
        EXPECT_EQ(Bytes(dst, dst + 4), Bytes(c.expected, c.expected + 4)) << int(c.type);
    }
}

TEST(PngFilters, Predictors) {
    struct Case {
        const char* name;
        uint8_t type, a, b, c, expected;
    };
    const Case cases[] = {
        {"paeth all equal", PNG_FILTER_PAETH, 10, 10, 10, 10},
        {"paeth pa = pb below pc", PNG_FILTER_PAETH, 20, 20, 10, 20},
        {"paeth pb = pc below pa", PNG_FILTER_PAETH, 15, 0, 10, 0},
        {"paeth nearest is c", PNG_FILTER_PAETH, 30, 10, 20, 20},
        {"average does not wrap", PNG_FILTER_AVERAGE, 255, 255, 0, 255},
        {"average rounds down", PNG_FILTER_AVERAGE, 2, 5, 0, 3},
        {"sub", PNG_FILTER_SUB, 77, 1, 2, 77},
        {"up", PNG_FILTER_UP, 77, 1, 2, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Predict(c.type, c.a, c.b, c.c), c.expected) << c.name;
    }
}

TEST(PngFilters, BadTypeOrPixelSizeFails) {
    uint8_t row[16] = {};
    const uint8_t prior[16] = {};
    EXPECT_FALSE(PNG_UnfilterRow(5, row, row, prior, 16, 4));
    EXPECT_FALSE(PNG_UnfilterRow(255, row, row, prior, 16, 1));
    for (uint32_t bpp : {0u, 5u, 7u, 9u}) {
        EXPECT_FALSE(PNG_UnfilterRow(PNG_FILTER_NONE, row, row, prior, 16, bpp)) << bpp;
    }
}

TEST(PngFilters, CostCountsSignedMagnitudes) {
    const std::pair<Bytes, uint64_t> cases[] = {
        {Bytes(20, 0x80), 20 * 128},
        {Bytes(20, 0xFF), 20},
        {Bytes(20, 0), 0},
        {Bytes{1, 127, 129, 200}, 1 + 127 + 127 + 56},
    };
    for (const auto& [bytes, cost] : cases) {
        EXPECT_EQ(PNG_FilterCost(bytes.data(), bytes.size()), cost);
    }
}
