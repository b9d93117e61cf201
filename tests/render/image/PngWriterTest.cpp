// The PNG writer: the colour type it picks, its filters, its file layout and its refusals,
// with every file read back by libpng and by our reader.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "PngTestSupport.h"
#include "render/image/Png.h"

namespace {

using png_test::Bytes;

struct encoded_t {
    int result = -1;
    Bytes file;
};

encoded_t Encode(const Bytes& pixels, int width, int height, int channels, size_t stride = 0,
                 const pngEncodeOptions_t* options = nullptr) {
    encoded_t e;
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    size_t size = 12345;
    e.result = PNG_Encode(pixels.data(), width, height, channels, stride, options, &out, &size);
    if (e.result == PNG_OK) {
        e.file.assign(out, out + size);
        PNG_FreeEncoded(out);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(size, 0u);
    }
    return e;
}

// The filtered rows inside the file's single IDAT chunk.
Bytes FilteredRows(const Bytes& file, size_t filteredSize) {
    const size_t length =
        (size_t(file[33]) << 24) | (size_t(file[34]) << 16) | (size_t(file[35]) << 8) | file[36];
    Bytes rows(filteredSize);
    uLongf produced = rows.size();
    EXPECT_EQ(uncompress(rows.data(), &produced, file.data() + 41, uLong(length)), Z_OK);
    EXPECT_EQ(produced, filteredSize);
    return rows;
}

Bytes ToRGBA(const Bytes& pixels, int channels) {
    if (channels == 4) {
        return pixels;
    }
    Bytes out;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        out.insert(out.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
    }
    return out;
}

} // namespace

TEST(PngWriter, PicksTheSmallestExactColourType) {
    struct Case {
        Bytes pixel;
        int channels, colorMode, expectedType;
    };
    const Case cases[] = {
        {{10, 10, 10, 255}, 4, 0, 0}, {{10, 10, 10, 254}, 4, 0, 4}, {{10, 11, 10, 255}, 4, 0, 2},
        {{10, 11, 10, 0}, 4, 0, 6},   {{10, 10, 10}, 3, 0, 0},      {{10, 11, 10}, 3, 0, 2},
        {{10, 10, 10}, 3, 2, 6},      {{10, 10, 10, 7}, 4, 1, 2},
    };
    for (const Case& c : cases) {
        pngEncodeOptions_t options;
        options.colorMode = c.colorMode;
        const encoded_t e = Encode(c.pixel, 1, 1, c.channels, 0, &options);
        ASSERT_EQ(e.result, PNG_OK);
        EXPECT_EQ(e.file[25], c.expectedType);
        Bytes expected = ToRGBA(c.pixel, c.channels);
        if (c.colorMode == 1) {
            expected[3] = 255; // RGB drops alpha
        }
        EXPECT_EQ(png_test::ReadWithLibpng(e.file), expected);
    }
}

// Images of every kind, at every level, read back exactly by libpng and by our reader.
TEST(PngWriter, ReadsBackThroughLibpngAndOurReader) {
    const int sizes[][2] = {{1, 1}, {7, 3}, {64, 40}};
    uint32_t seed = 3;
    for (int channels : {3, 4}) {
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            Bytes gradient;
            for (int y = 0; y < h; y++) {
                for (int x = 0; x < w; x++) {
                    for (int ch = 0; ch < channels; ch++) {
                        gradient.push_back(uint8_t(x * 3 + y * 5 + ch * 40));
                    }
                }
            }
            Bytes gray = gradient;
            for (size_t i = 0; i + 2 < gray.size(); i += size_t(channels)) {
                gray[i + 1] = gray[i + 2] = gray[i];
            }
            for (const Bytes& pixels :
                 {gradient, gray, codec_corpus::Noise(size_t(w * h * channels), seed++)}) {
                for (int level : {0, 1, 6, 9}) {
                    SCOPED_TRACE(std::to_string(channels) + " channels " + std::to_string(w) + "x" +
                                 std::to_string(h) + " level " + std::to_string(level));
                    pngEncodeOptions_t options;
                    options.level = level;
                    const encoded_t e = Encode(pixels, w, h, channels, 0, &options);
                    ASSERT_EQ(e.result, PNG_OK);
                    const Bytes expected = ToRGBA(pixels, channels);
                    EXPECT_EQ(png_test::ReadWithLibpng(e.file), expected);
                    Bytes ours(expected.size());
                    ASSERT_EQ(PNG_Decode(e.file.data(), e.file.size(), ours.data(), ours.size(), nullptr),
                              PNG_OK);
                    EXPECT_EQ(ours, expected);
                }
            }
        }
    }
}

TEST(PngWriter, FileLayout) {
    const Bytes pixels = codec_corpus::Noise(5 * 4 * 4, 9);
    const encoded_t e = Encode(pixels, 5, 4, 4);
    ASSERT_EQ(e.result, PNG_OK);
    const size_t length =
        (size_t(e.file[33]) << 24) | (size_t(e.file[34]) << 16) | (size_t(e.file[35]) << 8) | e.file[36];
    EXPECT_EQ(e.file.size(), length + 57);
    EXPECT_EQ(std::string(e.file.begin() + 12, e.file.begin() + 16), "IHDR");
    EXPECT_EQ(std::string(e.file.begin() + 37, e.file.begin() + 41), "IDAT");
    const Bytes tail(e.file.end() - 12, e.file.end());
    EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    EXPECT_EQ(Bytes(e.file.begin() + 24, e.file.begin() + 29), (Bytes{8, 6, 0, 0, 0}));
}

TEST(PngWriter, FilterChoice) {
    // Level 0: filter type 0 on every row.
    const int w = 16, h = 8;
    Bytes gradient;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            gradient.insert(gradient.end(), {uint8_t(x * 9), uint8_t(y * 7), uint8_t(x + y), 255});
        }
    }
    pngEncodeOptions_t stored;
    stored.level = 0;
    const encoded_t plain = Encode(gradient, w, h, 4, 0, &stored);
    ASSERT_EQ(plain.result, PNG_OK);
    const Bytes plainRows = FilteredRows(plain.file, size_t(h) * (w * 3 + 1));
    for (int y = 0; y < h; y++) {
        EXPECT_EQ(plainRows[size_t(y) * (w * 3 + 1)], 0) << y;
    }
    // Other levels choose per row: a smooth gradient is never left unfiltered after its
    // first row, and a row whose five costs are equal (all zeros) keeps type 0.
    const encoded_t chosen = Encode(gradient, w, h, 4);
    const Bytes rows = FilteredRows(chosen.file, size_t(h) * (w * 3 + 1));
    for (int y = 1; y < h; y++) {
        EXPECT_NE(rows[size_t(y) * (w * 3 + 1)], 0) << y;
    }
    const encoded_t zeros = Encode(Bytes(w * 3, 0), w, 1, 3);
    EXPECT_EQ(FilteredRows(zeros.file, w + 1)[0], 0);
}

TEST(PngWriter, StrideAndFlip) {
    const int w = 3, h = 4;
    const size_t stride = w * 4 + 5;
    Bytes padded(stride * h, 0xEE);
    Bytes packed;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w * 4; x++) {
            padded[size_t(y) * stride + size_t(x)] = uint8_t(y * 50 + x);
            packed.push_back(uint8_t(y * 50 + x));
        }
    }
    const encoded_t e = Encode(padded, w, h, 4, stride);
    ASSERT_EQ(e.result, PNG_OK);
    EXPECT_EQ(png_test::ReadWithLibpng(e.file), packed);

    pngEncodeOptions_t flip;
    flip.flip = true;
    const encoded_t flipped = Encode(packed, w, h, 4, 0, &flip);
    const Bytes back = png_test::ReadWithLibpng(flipped.file);
    ASSERT_EQ(back.size(), packed.size());
    for (int y = 0; y < h; y++) {
        EXPECT_TRUE(std::equal(back.begin() + y * w * 4, back.begin() + (y + 1) * w * 4,
                               packed.begin() + (h - 1 - y) * w * 4))
            << y;
    }
}

TEST(PngWriter, RefusesBadArguments) {
    const Bytes pixels(64, 1);
    struct Case {
        const char* name;
        int width, height, channels;
        size_t stride;
    };
    const Case cases[] = {
        {"width 0", 0, 1, 4, 0},
        {"height -1", 1, -1, 4, 0},
        {"channels 2", 2, 2, 2, 0},
        {"channels 5", 2, 2, 5, 0},
        {"stride one byte short", 2, 2, 4, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(pixels, c.width, c.height, c.channels, c.stride).result, PNG_INVALID_ARGUMENT)
            << c.name;
    }
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(PNG_Encode(nullptr, 1, 1, 4, 0, nullptr, &out, &size), PNG_INVALID_ARGUMENT);
    EXPECT_EQ(PNG_Encode(pixels.data(), 1, 1, 4, 0, nullptr, nullptr, &size), PNG_INVALID_ARGUMENT);
    EXPECT_EQ(PNG_Encode(pixels.data(), 1, 1, 4, 0, nullptr, &out, nullptr), PNG_INVALID_ARGUMENT);
    // Rows too long for one IDAT are refused before anything is allocated (RGBA asked for, so
    // the pixels are not scanned).
    pngEncodeOptions_t rgba;
    rgba.colorMode = 2;
    EXPECT_EQ(PNG_Encode(pixels.data(), 0x7FFFFFFF, 2, 4, 0, &rgba, &out, &size), PNG_TOO_LARGE);
    EXPECT_EQ(PNG_Encode(pixels.data(), 0x4000, 0x8000, 4, 0, &rgba, &out, &size), PNG_TOO_LARGE);
}
