// Halving and resizing. The colour-aware halvings go into linear light through 256-entry
// tables rather than a power function per sample.

#include "render/image/Mipmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/image/ImageMemory.h"

namespace {

constexpr int MAX_RESIZE_DIMENSION = 32768;
constexpr int64_t MAX_RESIZE_BYTES = 268435456;

// (c / 255) ^ 2.2 to six decimal places.
struct gammaTable_t {
    float v[256];
    gammaTable_t() {
        for (int c = 0; c < 256; c++) {
            v[c] = float(std::round(std::pow(c / 255.0, 2.2) * 1e6) / 1e6);
        }
    }
};

// IEC 61966-2-1 decoding of c / 255.
struct srgbTable_t {
    float v[256];
    srgbTable_t() {
        for (int c = 0; c < 256; c++) {
            const double x = c / 255.0;
            v[c] = float(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
        }
    }
};

const gammaTable_t& GammaTable() {
    static const gammaTable_t table;
    return table;
}

const srgbTable_t& SRGBTable() {
    static const srgbTable_t table;
    return table;
}

inline uint8_t ClampByte(float v) {
    const int i = int(v); // truncated toward zero
    return uint8_t(std::clamp(i, 0, 255));
}

// Walks the output of a halving: calls reduce(out, samples, count) with the 2 or 4 source
// pixels of each output pixel.
template <typename Reduce>
uint8_t* Halve(const uint8_t* pixels, int width, int height, Reduce reduce) {
    if (pixels == nullptr || width < 1 || height < 1 || (width == 1 && height == 1)) {
        return nullptr;
    }
    const int outWidth = std::max(1, width / 2);
    const int outHeight = std::max(1, height / 2);
    uint8_t* out = static_cast<uint8_t*>(R_StaticAlloc(size_t(outWidth) * size_t(outHeight) * 4));
    const size_t rowBytes = size_t(width) * 4;
    const uint8_t* samples[4];
    for (int y = 0; y < outHeight; y++) {
        for (int x = 0; x < outWidth; x++) {
            uint8_t* dst = out + (size_t(y) * size_t(outWidth) + size_t(x)) * 4;
            if (width == 1 || height == 1) {
                // Along the one long dimension: pixels 2k and 2k + 1.
                const size_t k = size_t(width == 1 ? y : x);
                samples[0] = pixels + k * 2 * 4;
                samples[1] = samples[0] + 4;
                reduce(dst, samples, 2);
            } else {
                samples[0] = pixels + size_t(y) * 2 * rowBytes + size_t(x) * 2 * 4;
                samples[1] = samples[0] + 4;
                samples[2] = samples[0] + rowBytes;
                samples[3] = samples[2] + 4;
                reduce(dst, samples, 4);
            }
        }
    }
    return out;
}

} // namespace

uint8_t* R_HalveImageBox(const uint8_t* pixels, int width, int height) {
    return Halve(pixels, width, height, [](uint8_t* dst, const uint8_t* const* s, int count) {
        const int shift = count == 4 ? 2 : 1;
        for (int c = 0; c < 4; c++) {
            int sum = 0;
            for (int i = 0; i < count; i++) {
                sum += s[i][c];
            }
            dst[c] = uint8_t(sum >> shift);
        }
    });
}

uint8_t* R_HalveImageGamma(const uint8_t* pixels, int width, int height) {
    const gammaTable_t& table = GammaTable();
    return Halve(pixels, width, height, [&table](uint8_t* dst, const uint8_t* const* s, int count) {
        const float scale = count == 4 ? 0.25f : 0.5f;
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int i = 0; i < count; i++) {
                sum += table.v[s[i][c]];
            }
            dst[c] = ClampByte(std::pow(sum * scale, 0.45454544f) * 255.0f);
        }
    });
}

uint8_t* R_HalveImageSRGB(const uint8_t* pixels, int width, int height) {
    const srgbTable_t& table = SRGBTable();
    return Halve(pixels, width, height, [&table](uint8_t* dst, const uint8_t* const* s, int count) {
        for (int c = 0; c < 3; c++) {
            float sum = 0.0f;
            for (int i = 0; i < count; i++) {
                sum += table.v[s[i][c]];
            }
            const float linear = sum / float(count);
            const float encoded =
                linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
            dst[c] = ClampByte(encoded * 255.0f + 0.5f);
        }
        int alpha = 0;
        for (int i = 0; i < count; i++) {
            alpha += s[i][3];
        }
        dst[3] = uint8_t((count / 2 + alpha) / count);
    });
}

uint8_t* R_ResizeImageFiltered(const uint8_t* pixels, int srcWidth, int srcHeight, int dstWidth,
                               int dstHeight) {
    const auto valid = [](int size) { return size >= 1 && size <= MAX_RESIZE_DIMENSION; };
    if (pixels == nullptr || !valid(srcWidth) || !valid(srcHeight) || !valid(dstWidth) || !valid(dstHeight) ||
        int64_t(srcWidth) * srcHeight * 4 > MAX_RESIZE_BYTES ||
        int64_t(dstWidth) * dstHeight * 4 > MAX_RESIZE_BYTES) {
        return nullptr;
    }
    uint8_t* out = static_cast<uint8_t*>(R_StaticAlloc(size_t(dstWidth) * size_t(dstHeight) * 4));
    const uint32_t step = (uint32_t(srcWidth) << 16) / uint32_t(dstWidth);
    const uint32_t quarter = step / 4;
    for (int i = 0; i < dstHeight; i++) {
        const int64_t row1 = (4 * int64_t(i) + 1) * srcHeight / (4 * int64_t(dstHeight));
        const int64_t row2 = (4 * int64_t(i) + 3) * srcHeight / (4 * int64_t(dstHeight));
        const uint8_t* r1 = pixels + size_t(row1) * size_t(srcWidth) * 4;
        const uint8_t* r2 = pixels + size_t(row2) * size_t(srcWidth) * 4;
        uint8_t* dst = out + size_t(i) * size_t(dstWidth) * 4;
        for (int j = 0; j < dstWidth; j++, dst += 4) {
            const size_t col1 = size_t((uint64_t(j) * step + quarter) >> 16) * 4;
            const size_t col2 = size_t((uint64_t(j) * step + 3 * quarter) >> 16) * 4;
            for (int c = 0; c < 4; c++) {
                dst[c] = uint8_t((r1[col1 + c] + r1[col2 + c] + r2[col1 + c] + r2[col2 + c]) >> 2);
            }
        }
    }
    return out;
}

uint8_t* R_ResizeImageNearest(const uint8_t* pixels, int srcWidth, int srcHeight, int dstWidth,
                              int dstHeight) {
    uint8_t* out = static_cast<uint8_t*>(R_StaticAlloc(size_t(dstWidth) * size_t(dstHeight) * 4));
    for (int i = 0; i < dstHeight; i++) {
        const int row = int((i + 0.25) * srcHeight / dstHeight);
        const uint8_t* src = pixels + size_t(row) * size_t(srcWidth) * 4;
        uint8_t* dst = out + size_t(i) * size_t(dstWidth) * 4;
        for (int j = 0; j < dstWidth; j++) {
            const int64_t column = int64_t(j) * srcWidth / dstWidth;
            std::memcpy(dst + size_t(j) * 4, src + size_t(column) * 4, 4);
        }
    }
    return out;
}

void R_CompositeOverWhite(uint8_t* pixels, int pixelCount) {
    for (int i = 0; i < pixelCount; i++, pixels += 4) {
        const int alpha = pixels[3];
        for (int c = 0; c < 3; c++) {
            pixels[c] = uint8_t(255 - ((255 - pixels[c]) * alpha + 127) / 255);
        }
    }
}

void R_MirrorImageHorizontally(uint8_t* pixels, int width, int height) {
    for (int y = 0; y < height; y++) {
        uint8_t* row = pixels + size_t(y) * size_t(width) * 4;
        for (int j = 0; j < width / 2; j++) {
            std::swap_ranges(row + size_t(j) * 4, row + size_t(j) * 4 + 4, row + size_t(width - 1 - j) * 4);
        }
    }
}

void R_MirrorImageVertically(uint8_t* pixels, int width, int height) {
    const size_t rowBytes = size_t(width) * 4;
    for (int j = 0; j < height / 2; j++) {
        std::swap_ranges(pixels + size_t(j) * rowBytes, pixels + size_t(j + 1) * rowBytes,
                         pixels + size_t(height - 1 - j) * rowBytes);
    }
}

void R_TransposeSquareImage(uint8_t* pixels, int size) {
    const size_t bytes = size_t(size) * size_t(size) * 4;
    uint8_t* temp = static_cast<uint8_t*>(R_StaticAlloc(bytes));
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            std::memcpy(temp + (size_t(i) * size_t(size) + size_t(j)) * 4,
                        pixels + (size_t(j) * size_t(size) + size_t(i)) * 4, 4);
        }
    }
    if (bytes != 0) {
        std::memcpy(pixels, temp, bytes);
    }
    R_StaticFree(temp);
}
