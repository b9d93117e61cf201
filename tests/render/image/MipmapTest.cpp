// Halving, resizing, compositing and the in-place mirrors and transpose.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TestHost.h"
#include "render/image/ImageMemory.h"
#include "render/image/Mipmap.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Halver = uint8_t* (*)(const uint8_t*, int, int);

Bytes Take(uint8_t* image, size_t pixels) {
    Bytes out(image, image + pixels * 4);
    R_StaticFree(image);
    return out;
}

// A 2 x 2 image whose four pixels hold the given values in every channel given.
Bytes FourPixels(std::array<uint8_t, 4> values, int channelMask = 15) {
    Bytes image(16, 0);
    for (int p = 0; p < 4; p++) {
        for (int c = 0; c < 4; c++) {
            image[size_t(p) * 4 + size_t(c)] = (channelMask >> c) & 1 ? values[size_t(p)] : 0;
        }
    }
    return image;
}

} // namespace

TEST(Mipmap, HalvingSizesAndFootprints) {
    TestHost host;
    for (Halver halve : {R_HalveImageBox, R_HalveImageGamma, R_HalveImageSRGB}) {
        const Bytes one(4, 9);
        EXPECT_EQ(halve(one.data(), 1, 1), nullptr);
        EXPECT_EQ(halve(one.data(), 0, 4), nullptr);

        // 1 x 8: pairs along the column.
        Bytes column;
        for (int i = 0; i < 8; i++) {
            column.insert(column.end(), 4, uint8_t(i < 2 ? 0 : i < 4 ? 100 : i < 6 ? 200 : 255));
        }
        const Bytes half = Take(halve(column.data(), 1, 8), 4);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(half[size_t(k) * 4], (k == 0 ? 0 : k == 1 ? 100 : k == 2 ? 200 : 255)) << k;
        }

        // 5 x 4: the fifth column never contributes.
        Bytes wide(5 * 4 * 4, 50);
        for (int y = 0; y < 4; y++) {
            std::fill_n(wide.begin() + (y * 5 + 4) * 4, 4, 250);
        }
        const Bytes uniform(4 * 4 * 4, 50);
        EXPECT_EQ(Take(halve(wide.data(), 5, 4), 4), Take(halve(uniform.data(), 4, 4), 4));
    }
}

TEST(Mipmap, ChannelRounding) {
    TestHost host;
    struct Case {
        const char* name;
        Halver halve;
        std::array<uint8_t, 4> values;
        int channel;
        uint8_t expected;
    };
    const Case cases[] = {
        {"box truncates", R_HalveImageBox, {0, 0, 0, 3}, 0, 0},
        {"box alpha", R_HalveImageBox, {10, 20, 30, 41}, 3, 25},
        {"sRGB alpha rounds", R_HalveImageSRGB, {0, 0, 0, 3}, 3, 1},
        {"sRGB red", R_HalveImageSRGB, {0, 0, 255, 255}, 0, 188},
        {"gamma alpha", R_HalveImageGamma, {0, 0, 255, 255}, 3, 186},
        {"gamma white stays", R_HalveImageGamma, {255, 255, 255, 255}, 1, 255},
    };
    for (const Case& c : cases) {
        const Bytes image = FourPixels(c.values);
        const Bytes half = Take(c.halve(image.data(), 2, 2), 1);
        EXPECT_EQ(half[size_t(c.channel)], c.expected) << c.name;
    }
}

TEST(Mipmap, FilteredResize) {
    TestHost host;
    Bytes image(7 * 5 * 4);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = uint8_t(i * 37);
    }
    EXPECT_EQ(Take(R_ResizeImageFiltered(image.data(), 7, 5, 7, 5), 35), image);

    const Bytes four = FourPixels({10, 20, 30, 44});
    EXPECT_EQ(Take(R_ResizeImageFiltered(four.data(), 2, 2, 1, 1), 1), (Bytes{26, 26, 26, 26}));

    EXPECT_EQ(R_ResizeImageFiltered(image.data(), 7, 5, 32769, 1), nullptr);
    EXPECT_EQ(R_ResizeImageFiltered(image.data(), 7, 5, 0, 1), nullptr);
    EXPECT_EQ(R_ResizeImageFiltered(nullptr, 7, 5, 2, 2), nullptr);
    EXPECT_EQ(R_ResizeImageFiltered(image.data(), 7, 5, 16384, 16385), nullptr); // above 256 MiB
}

TEST(Mipmap, NearestResize) {
    TestHost host;
    // A 4 x 2 image of distinct pixels doubled: every pixel repeats twice in both directions.
    Bytes image;
    for (int i = 0; i < 8; i++) {
        image.insert(image.end(), 4, uint8_t(i * 10));
    }
    const Bytes big = Take(R_ResizeImageNearest(image.data(), 4, 2, 8, 4), 32);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(big[size_t(y * 8 + x) * 4], ((y / 2) * 4 + x / 2) * 10) << x << "," << y;
        }
    }
}

TEST(Mipmap, CompositeOverWhite) {
    Bytes pixels = {10, 20, 30, 0, 10, 20, 30, 255, 0, 100, 200, 128};
    R_CompositeOverWhite(pixels.data(), 3);
    EXPECT_EQ(pixels, (Bytes{255, 255, 255, 0, 10, 20, 30, 255, 127, 177, 227, 128}));
}

TEST(Mipmap, MirrorsAndTranspose) {
    TestHost host;
    // 3 x 2, pixel value = row * 10 + column in the red channel.
    const auto make = [](int w, int h) {
        Bytes image;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                image.insert(image.end(), {uint8_t(y * 10 + x), 1, 2, 3});
            }
        }
        return image;
    };
    const auto reds = [](const Bytes& image) {
        Bytes out;
        for (size_t i = 0; i < image.size(); i += 4) {
            out.push_back(image[i]);
        }
        return out;
    };
    Bytes image = make(3, 2);
    R_MirrorImageHorizontally(image.data(), 3, 2);
    EXPECT_EQ(reds(image), (Bytes{2, 1, 0, 12, 11, 10}));
    image = make(3, 3);
    R_MirrorImageVertically(image.data(), 3, 3);
    EXPECT_EQ(reds(image), (Bytes{20, 21, 22, 10, 11, 12, 0, 1, 2}));
    image = make(3, 3);
    R_TransposeSquareImage(image.data(), 3);
    EXPECT_EQ(reds(image), (Bytes{0, 10, 20, 1, 11, 21, 2, 12, 22}));
}
