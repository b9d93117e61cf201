// The PNG reader against libpng over every colour type, bit depth and interlace method, the
// malformed files it must refuse with the right code, and the writer read back by libpng and
// by our reader.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "PngTestSupport.h"
#include "render/image/Png.h"

namespace {

using png_test::Bytes;

int Decode(const Bytes& file, Bytes& pixels, uint32_t width, uint32_t height,
           const pngDecodeOptions_t* options = nullptr) {
    pixels.assign(size_t(width) * height * 4, 0xCD);
    return PNG_Decode(file.data(), file.size(), pixels.data(), pixels.size(), options);
}

// A small valid file: IHDR, the given chunks before the image data, one IDAT of 8-bit RGBA
// (or of the rows given) and IEND.
struct fileBuilder_t {
    uint32_t width = 2, height = 2;
    uint8_t depth = 8, colorType = 6;
    Bytes filtered;

    Bytes Filtered() const {
        if (!filtered.empty()) {
            return filtered;
        }
        const uint32_t samples = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
        const size_t rowBytes = (size_t(width) * samples * depth + 7) / 8;
        Bytes rows;
        for (uint32_t y = 0; y < height; y++) {
            rows.push_back(0);
            for (size_t i = 0; i < rowBytes; i++) {
                rows.push_back(uint8_t(y * 40 + i * 3));
            }
        }
        return rows;
    }
    Bytes Start() const {
        Bytes file = png_test::Signature();
        png_test::AppendChunk(file, "IHDR", png_test::IhdrData(width, height, depth, colorType));
        return file;
    }
    void Image(Bytes& file) const { png_test::AppendChunk(file, "IDAT", png_test::Zlib(Filtered())); }
    void End(Bytes& file) const { png_test::AppendChunk(file, "IEND", {}); }
    Bytes Whole() const {
        Bytes file = Start();
        Image(file);
        End(file);
        return file;
    }
};

} // namespace

// Every colour type and bit depth, with and without interlacing and transparency, decodes to
// exactly libpng's RGBA8.
TEST(PngReader, MatchesLibpngForEveryFormat) {
    struct Format {
        int colorType, bitDepth;
    };
    const Format formats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                              {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 3}, {13, 7}, {33, 17}};
    uint32_t seed = 1;
    for (const Format& f : formats) {
        for (bool interlaced : {false, true}) {
            for (bool transparency : {false, true}) {
                if (transparency && (f.colorType == 4 || f.colorType == 6)) {
                    continue;
                }
                for (const auto& [w, h] : sizes) {
                    SCOPED_TRACE("type " + std::to_string(f.colorType) + " depth " +
                                 std::to_string(f.bitDepth) + (interlaced ? " interlaced" : "") +
                                 (transparency ? " tRNS " : " ") + std::to_string(w) + "x" +
                                 std::to_string(h));
                    png_test::libpngImage_t image;
                    image.width = w;
                    image.height = h;
                    image.colorType = f.colorType;
                    image.bitDepth = f.bitDepth;
                    image.interlaced = interlaced;
                    // Few distinct values, so transparency keys match some pixels.
                    image.rows = codec_corpus::Noise(png_test::RowBytes(image) * size_t(h), seed++);
                    for (auto& b : image.rows) {
                        b &= 0xC3;
                    }
                    if (f.colorType == 3) {
                        const int entries =
                            (1 << f.bitDepth) - (f.bitDepth > 1 ? 1 : 0); // some indices past the end
                        image.palette = codec_corpus::Noise(size_t(entries) * 3, seed++);
                        if (transparency) {
                            image.trns = codec_corpus::Noise(size_t(entries > 1 ? entries - 1 : 1), seed++);
                        }
                    } else if (transparency) {
                        // The key: the first sample (or pixel) of the image, so it matches.
                        const size_t keyBytes = f.colorType == 0 ? 2 : 6;
                        image.trns.assign(keyBytes, 0);
                        if (f.bitDepth == 16) {
                            std::copy(image.rows.begin(), image.rows.begin() + long(keyBytes),
                                      image.trns.begin());
                        } else if (f.bitDepth == 8) {
                            for (size_t i = 0; i < keyBytes / 2; i++) {
                                image.trns[i * 2 + 1] = image.rows[i];
                            }
                        } else {
                            image.trns[1] = uint8_t(image.rows[0] >> (8 - f.bitDepth));
                        }
                    }
                    const Bytes file = png_test::WriteWithLibpng(image);
                    const Bytes expected = png_test::ReadWithLibpng(file);
                    ASSERT_FALSE(expected.empty());

                    pngInfo_t info;
                    ASSERT_EQ(PNG_GetInfo(file.data(), file.size(), &info), PNG_OK);
                    EXPECT_EQ(info.width, uint32_t(w));
                    EXPECT_EQ(info.height, uint32_t(h));
                    EXPECT_EQ(info.hasAlpha, f.colorType >= 4 || transparency);
                    Bytes pixels;
                    ASSERT_EQ(Decode(file, pixels, uint32_t(w), uint32_t(h)), PNG_OK);
                    EXPECT_EQ(pixels, expected);
                }
            }
        }
    }
}

TEST(PngReader, MalformedHeaders) {
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    fileBuilder_t ok;
    std::vector<Case> cases;
    cases.push_back(
        {"not the signature", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, PNG_NOT_PNG});
    cases.push_back({"shorter than the signature", Bytes{0x89, 0x50, 0x4E}, PNG_NOT_PNG});
    {
        Bytes f = png_test::Signature();
        f.insert(f.end(), {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0});
        cases.push_back({"cut inside the first chunk", f, PNG_TRUNCATED});
    }
    {
        Bytes f = png_test::Signature();
        Bytes data = png_test::IhdrData(2, 2, 8, 6);
        data.pop_back();
        png_test::AppendChunk(f, "IHDR", data);
        ok.Image(f);
        cases.push_back({"IHDR of 12 bytes", f, PNG_BAD_HEADER});
    }
    {
        Bytes f = png_test::Signature();
        png_test::AppendChunk(f, "IDAT", png_test::IhdrData(2, 2, 8, 6));
        cases.push_back({"first chunk not IHDR", f, PNG_BAD_HEADER});
    }
    struct Field {
        const char* name;
        Bytes data;
    };
    const Field fields[] = {
        {"width 0", png_test::IhdrData(0, 2, 8, 6)},
        {"width with the top bit", png_test::IhdrData(0x80000000u, 2, 8, 6)},
        {"height with the top bit", png_test::IhdrData(2, 0x80000001u, 8, 6)},
        {"RGB of 4 bits", png_test::IhdrData(2, 2, 4, 2)},
        {"palette of 16 bits", png_test::IhdrData(2, 2, 16, 3)},
        {"gray of 3 bits", png_test::IhdrData(2, 2, 3, 0)},
        {"colour type 5", png_test::IhdrData(2, 2, 8, 5)},
        {"interlace 2", png_test::IhdrData(2, 2, 8, 6, 2)},
        {"compression 1", png_test::IhdrData(2, 2, 8, 6, 0, 1)},
        {"filter method 1", png_test::IhdrData(2, 2, 8, 6, 0, 0, 1)},
    };
    for (const Field& field : fields) {
        Bytes f = png_test::Signature();
        png_test::AppendChunk(f, "IHDR", field.data);
        ok.Image(f);
        ok.End(f);
        cases.push_back({field.name, f, PNG_BAD_HEADER});
    }
    for (const Case& c : cases) {
        Bytes pixels(16);
        EXPECT_EQ(PNG_Decode(c.file.data(), c.file.size(), pixels.data(), pixels.size(), nullptr), c.expected)
            << c.name;
        pngInfo_t info;
        EXPECT_EQ(PNG_GetInfo(c.file.data(), c.file.size(), &info), c.expected) << c.name;
    }
}

TEST(PngReader, ChunkOrderAndCrcs) {
    fileBuilder_t b;
    b.colorType = 3;
    const Bytes palette = {255, 0, 0, 0, 255, 0};
    struct Case {
        const char* name;
        Bytes file;
        int expected;
    };
    std::vector<Case> cases;
    const auto withChunks = [&](std::vector<std::pair<const char*, Bytes>> before, bool image, bool end,
                                int colorType = 3) {
        fileBuilder_t f = b;
        f.colorType = uint8_t(colorType);
        Bytes file = f.Start();
        for (const auto& [type, data] : before) {
            png_test::AppendChunk(file, type, data);
        }
        if (image) {
            f.Image(file);
        }
        if (end) {
            f.End(file);
        }
        return file;
    };
    cases.push_back({"valid palette image", withChunks({{"PLTE", palette}}, true, true), PNG_OK});
    cases.push_back({"ends after IHDR", withChunks({}, false, false), PNG_CORRUPT_DATA});
    cases.push_back({"IHDR and IEND only", withChunks({{"PLTE", palette}}, false, true), PNG_CORRUPT_DATA});
    {
        Bytes f = withChunks({}, false, false);
        f.insert(f.end(), {0, 0, 0, 40, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 5});
        cases.push_back({"only chunk after IHDR incomplete", f, PNG_TRUNCATED});
    }
    {
        Bytes f = withChunks({{"PLTE", palette}}, true, false);
        f.insert(f.end(), {0, 0, 0, 0, 'I', 'E', 'N'});
        cases.push_back({"no IEND, trailing bytes", f, PNG_OK});
    }
    cases.push_back(
        {"PLTE of 257 entries", withChunks({{"PLTE", Bytes(771, 1)}}, true, true), PNG_CORRUPT_DATA});
    cases.push_back({"PLTE of 0 bytes", withChunks({{"PLTE", Bytes{}}}, true, true), PNG_CORRUPT_DATA});
    cases.push_back({"PLTE of 10 bytes", withChunks({{"PLTE", Bytes(10, 1)}}, true, true), PNG_CORRUPT_DATA});
    cases.push_back(
        {"second PLTE", withChunks({{"PLTE", palette}, {"PLTE", palette}}, true, true), PNG_CORRUPT_DATA});
    cases.push_back(
        {"PLTE in a gray image", withChunks({{"PLTE", palette}}, true, true, 0), PNG_CORRUPT_DATA});
    cases.push_back({"PLTE in an RGB image", withChunks({{"PLTE", palette}}, true, true, 2), PNG_OK});
    cases.push_back({"palette image without PLTE", withChunks({}, true, true), PNG_CORRUPT_DATA});
    {
        fileBuilder_t f = b;
        Bytes file = f.Start();
        png_test::AppendChunk(file, "PLTE", palette);
        f.Image(file);
        png_test::AppendChunk(file, "PLTE", palette);
        f.End(file);
        cases.push_back({"PLTE after IDAT", file, PNG_CORRUPT_DATA});
    }
    cases.push_back({"unknown critical chunk",
                     withChunks({{"PLTE", palette}, {"ABCD", Bytes(3, 0)}}, true, true),
                     PNG_UNKNOWN_CRITICAL});
    cases.push_back({"second IHDR",
                     withChunks({{"PLTE", palette}, {"IHDR", png_test::IhdrData(2, 2, 8, 3)}}, true, true),
                     PNG_UNKNOWN_CRITICAL});
    {
        Bytes f = withChunks({{"PLTE", palette}, {"tEXt", Bytes{'a', 0, 'b'}}}, true, true);
        f[33 + 12 + 6 + 8 + 3] ^= 0xFF; // the text chunk's CRC
        cases.push_back({"ancillary chunk with a broken CRC", f, PNG_OK});
    }
    {
        Bytes f = withChunks({{"PLTE", palette}}, true, true);
        f[f.size() - 12 - 1] ^= 0x55; // the IDAT CRC, just before IEND
        cases.push_back({"IDAT with a broken CRC", f, PNG_BAD_CRC});
    }
    {
        Bytes f = withChunks({{"PLTE", palette}}, true, true);
        f[29] ^= 0x01; // the IHDR CRC
        cases.push_back({"IHDR with a broken CRC", f, PNG_BAD_CRC});
    }
    for (const Case& c : cases) {
        Bytes pixels;
        EXPECT_EQ(Decode(c.file, pixels, b.width, b.height), c.expected) << c.name;
    }

    // With CRCs skipped the damaged IHDR CRC goes unnoticed.
    Bytes f = withChunks({{"PLTE", palette}}, true, true);
    f[29] ^= 0x01;
    pngDecodeOptions_t skip;
    skip.skipCrc = true;
    Bytes pixels;
    EXPECT_EQ(Decode(f, pixels, b.width, b.height, &skip), PNG_OK);
}

TEST(PngReader, ImageDataSplitAcrossChunks) {
    fileBuilder_t b;
    b.width = 9;
    b.height = 5;
    const Bytes stream = png_test::Zlib(b.Filtered());
    Bytes file = b.Start();
    const size_t third = stream.size() / 3;
    png_test::AppendChunk(file, "IDAT", Bytes(stream.begin(), stream.begin() + long(third)));
    png_test::AppendChunk(file, "tEXt", Bytes{'k', 0, 'v'});
    png_test::AppendChunk(file, "IDAT",
                          Bytes(stream.begin() + long(third), stream.begin() + long(2 * third)));
    png_test::AppendChunk(file, "IDAT", Bytes(stream.begin() + long(2 * third), stream.end()));
    b.End(file);
    Bytes pixels;
    ASSERT_EQ(Decode(file, pixels, b.width, b.height), PNG_OK);
    // libpng wants the chunks next to each other; it reads the unsplit file as the reference.
    EXPECT_EQ(pixels, png_test::ReadWithLibpng(b.Whole()));

    // The same data cut short, and damaged.
    Bytes cut = b.Start();
    png_test::AppendChunk(cut, "IDAT", Bytes(stream.begin(), stream.begin() + long(2 * third)));
    EXPECT_EQ(Decode(cut, pixels, b.width, b.height), PNG_TRUNCATED);
    Bytes damaged = b.Start();
    png_test::AppendChunk(damaged, "IDAT", Bytes{0x78, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Decode(damaged, pixels, b.width, b.height), PNG_CORRUPT_DATA);
}

TEST(PngReader, SampleConversions) {
    struct Case {
        const char* name;
        uint8_t colorType, depth;
        uint32_t width;
        Bytes row; // one row without its filter byte
        Bytes plte, trns;
        Bytes expected;
    };
    const Case cases[] = {
        {"16-bit gray rounds",
         0,
         16,
         3,
         {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x80},
         {},
         {},
         {255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0, 255}},
        {"2-bit gray spreads",
         0,
         2,
         4,
         {0x1B},
         {},
         {},
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"1-bit gray with key 1",
         0,
         1,
         3,
         {0x40},
         {},
         {0, 1},
         {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255}},
        {"palette index past the entries",
         3,
         8,
         2,
         {1, 2},
         {1, 2, 3, 4, 5, 6},
         {},
         {4, 5, 6, 255, 0, 0, 0, 255}},
        {"palette alpha from tRNS", 3, 4, 2, {0x10}, {1, 2, 3, 4, 5, 6}, {7}, {4, 5, 6, 255, 1, 2, 3, 7}},
        {"RGB key above 255 never matches", 2, 8, 1, {1, 2, 3}, {}, {1, 1, 0, 2, 0, 3}, {1, 2, 3, 255}},
        {"RGB key", 2, 8, 1, {1, 2, 3}, {}, {0, 1, 0, 2, 0, 3}, {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        Bytes file = png_test::Signature();
        png_test::AppendChunk(file, "IHDR", png_test::IhdrData(c.width, 1, c.depth, c.colorType));
        if (!c.plte.empty()) {
            png_test::AppendChunk(file, "PLTE", c.plte);
        }
        if (!c.trns.empty()) {
            png_test::AppendChunk(file, "tRNS", c.trns);
        }
        Bytes filtered{0};
        filtered.insert(filtered.end(), c.row.begin(), c.row.end());
        png_test::AppendChunk(file, "IDAT", png_test::Zlib(filtered));
        png_test::AppendChunk(file, "IEND", {});
        Bytes pixels;
        ASSERT_EQ(Decode(file, pixels, c.width, 1), PNG_OK) << c.name;
        EXPECT_EQ(pixels, c.expected) << c.name;
    }
}

TEST(PngReader, BadFilterTypeAndArguments) {
    fileBuilder_t b;
    Bytes filtered = b.Filtered();
    filtered[9] = 5; // the second row's filter byte (rows of 1 + 8 bytes)
    b.filtered = filtered;
    Bytes pixels;
    EXPECT_EQ(Decode(b.Whole(), pixels, b.width, b.height), PNG_CORRUPT_DATA);

    fileBuilder_t good;
    const Bytes file = good.Whole();
    Bytes small(good.width * good.height * 4 - 1);
    EXPECT_EQ(PNG_Decode(file.data(), file.size(), small.data(), small.size(), nullptr),
              PNG_INVALID_ARGUMENT);
    const Bytes junk{1, 2, 3};
    EXPECT_EQ(PNG_Decode(junk.data(), junk.size(), nullptr, 100, nullptr), PNG_INVALID_ARGUMENT);
    EXPECT_EQ(PNG_GetInfo(file.data(), file.size(), nullptr), PNG_INVALID_ARGUMENT);

    pngDecodeOptions_t limit;
    limit.maxPixels = 100;
    for (const auto& [w, expected] : {std::pair<uint32_t, int>{10, PNG_OK}, {11, PNG_TOO_LARGE}}) {
        fileBuilder_t f;
        f.width = w;
        f.height = 10;
        EXPECT_EQ(Decode(f.Whole(), pixels, f.width, f.height, &limit), expected) << w;
    }
}

TEST(PngReader, ResultTexts) {
    const std::pair<int, const char*> texts[] = {
        {0, "ok"},
        {1, "not a PNG file"},
        {2, "file is truncated"},
        {3, "chunk CRC mismatch"},
        {4, "invalid IHDR header"},
        {5, "invalid or corrupt image data"},
        {6, "unknown critical chunk"},
        {7, "image is too large"},
        {8, "out of memory"},
        {9, "invalid argument"},
        {10, "unknown error"},
        {-1, "unknown error"},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_STREQ(PNG_ResultText(code), text);
        EXPECT_STREQ(PNG_ErrorText(code), text);
    }
}
