// The PNG writer: the smallest colour type that holds the pixels exactly, each row filtered
// with the cheapest of the five filters, and the whole image in one IDAT chunk whose zlib
// stream is written straight into the file buffer, its bound being known beforehand.

#include <cstdlib>
#include <cstring>

#include "corelib/hash/Checksum.h"
#include "render/image/Deflate.h"
#include "render/image/Png.h"
#include "render/image/PngFilters.h"

namespace {

constexpr uint64_t MAX_FILTERED = 0x80000000ull - 0x10000ull;
constexpr uint64_t MAX_BOUND = 0x7FFFFFFFull;
constexpr size_t FILE_OVERHEAD = 57;
constexpr size_t IDAT_DATA_OFFSET = 41;
const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

inline void WriteBig32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Stores the CRC of the chunk whose type starts at `type` and whose data follows it.
void FinishChunk(uint8_t* type, uint64_t length) {
    uint32_t crc;
    CRC32_Init(crc);
    const uint8_t* p = type;
    uint64_t left = length + 4;
    while (left > 0) {
        const int piece = left > (1u << 30) ? (1 << 30) : int(left);
        CRC32_Update(crc, p, piece);
        p += piece;
        left -= uint64_t(piece);
    }
    CRC32_Finish(crc);
    WriteBig32(type + 4 + length, crc);
}

// Colour type 0, 4, 2 or 6: gray while every pixel has red = green = blue, opaque while every
// alpha is 255; the scan stops once the image is neither.
int ChooseColorType(const uint8_t* pixels, int32_t width, int32_t height, int channels, size_t stride) {
    bool gray = true;
    bool opaque = true;
    for (int32_t y = 0; y < height && (gray || opaque); y++) {
        const uint8_t* p = pixels + size_t(y) * stride;
        for (int32_t x = 0; x < width && (gray || opaque); x++, p += channels) {
            if (p[0] != p[1] || p[1] != p[2]) {
                gray = false;
            }
            if (channels == 4 && p[3] != 255) {
                opaque = false;
            }
        }
    }
    if (gray) {
        return opaque ? 0 : 4;
    }
    return opaque ? 2 : 6;
}

void PackRow(const uint8_t* src, int32_t width, int channels, int colorType, uint8_t* out) {
    switch (colorType) {
    case 0:
        for (int32_t x = 0; x < width; x++, src += channels) {
            *out++ = src[0];
        }
        break;
    case 4:
        for (int32_t x = 0; x < width; x++, src += channels) {
            *out++ = src[0];
            *out++ = src[3];
        }
        break;
    case 2:
        if (channels == 3) {
            std::memcpy(out, src, size_t(width) * 3);
            break;
        }
        for (int32_t x = 0; x < width; x++, src += channels) {
            *out++ = src[0];
            *out++ = src[1];
            *out++ = src[2];
        }
        break;
    default:
        if (channels == 4) {
            std::memcpy(out, src, size_t(width) * 4);
            break;
        }
        for (int32_t x = 0; x < width; x++, src += channels) {
            *out++ = src[0];
            *out++ = src[1];
            *out++ = src[2];
            *out++ = 255;
        }
        break;
    }
}

} // namespace

int PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, int channels, size_t stride,
               const pngEncodeOptions_t* options, uint8_t** output, size_t* outputSize) {
    if (output == nullptr || outputSize == nullptr) {
        return PNG_INVALID_ARGUMENT;
    }
    *output = nullptr;
    *outputSize = 0;
    if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        return PNG_INVALID_ARGUMENT;
    }
    const size_t packed = size_t(width) * size_t(channels);
    if (stride == 0) {
        stride = packed;
    } else if (stride < packed) {
        return PNG_INVALID_ARGUMENT;
    }
    const pngEncodeOptions_t defaults;
    const pngEncodeOptions_t& opts = options != nullptr ? *options : defaults;

    int colorType;
    if (opts.colorMode == 1) {
        colorType = 2;
    } else if (opts.colorMode == 2) {
        colorType = 6;
    } else {
        colorType = ChooseColorType(pixels, width, height, channels, stride);
    }
    const uint32_t bytesPerPixel = colorType == 0 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : 4;
    const uint64_t rowLength = uint64_t(width) * bytesPerPixel;
    const uint64_t filteredSize = uint64_t(height) * (rowLength + 1);
    if (filteredSize > MAX_FILTERED) {
        return PNG_TOO_LARGE;
    }
    const uint64_t bound = R_DeflateBound(size_t(filteredSize));
    if (bound > MAX_BOUND) {
        return PNG_TOO_LARGE;
    }

    uint8_t* filtered = static_cast<uint8_t*>(std::malloc(size_t(filteredSize)));
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(size_t(rowLength) * 7));
    if (filtered == nullptr || scratch == nullptr) {
        std::free(filtered);
        std::free(scratch);
        return PNG_NO_MEMORY;
    }
    uint8_t* current = scratch;
    uint8_t* prior = scratch + rowLength;
    uint8_t* candidates = scratch + 2 * rowLength;
    std::memset(prior, 0, size_t(rowLength));
    for (int32_t i = 0; i < height; i++) {
        const int32_t sourceRow = opts.flip ? height - 1 - i : i;
        PackRow(pixels + size_t(sourceRow) * stride, width, channels, colorType, current);
        uint8_t* out = filtered + uint64_t(i) * (rowLength + 1);
        if (opts.level == 0) {
            out[0] = PNG_FILTER_NONE;
            std::memcpy(out + 1, current, size_t(rowLength));
        } else {
            int best = 0;
            uint64_t bestCost = 0;
            for (int type = 0; type <= 4; type++) {
                uint8_t* candidate = candidates + uint64_t(type) * rowLength;
                PNG_FilterRow(uint8_t(type), candidate, current, prior, rowLength, bytesPerPixel);
                const uint64_t cost = PNG_FilterCost(candidate, rowLength);
                if (type == 0 || cost < bestCost) {
                    best = type;
                    bestCost = cost;
                }
            }
            out[0] = uint8_t(best);
            std::memcpy(out + 1, candidates + uint64_t(best) * rowLength, size_t(rowLength));
        }
        uint8_t* const swap = prior;
        prior = current;
        current = swap;
    }
    std::free(scratch);

    uint8_t* file = static_cast<uint8_t*>(std::malloc(size_t(bound) + FILE_OVERHEAD));
    if (file == nullptr) {
        std::free(filtered);
        return PNG_NO_MEMORY;
    }
    const size_t streamLength =
        R_Deflate(filtered, size_t(filteredSize), file + IDAT_DATA_OFFSET, opts.level);
    std::free(filtered);
    if (streamLength == 0) {
        std::free(file);
        return PNG_NO_MEMORY;
    }

    std::memcpy(file, kSignature, 8);
    WriteBig32(file + 8, 13);
    std::memcpy(file + 12, "IHDR", 4);
    WriteBig32(file + 16, uint32_t(width));
    WriteBig32(file + 20, uint32_t(height));
    file[24] = 8;
    file[25] = uint8_t(colorType);
    file[26] = 0;
    file[27] = 0;
    file[28] = 0;
    FinishChunk(file + 12, 13);
    WriteBig32(file + 33, uint32_t(streamLength));
    std::memcpy(file + 37, "IDAT", 4);
    FinishChunk(file + 37, streamLength);
    uint8_t* const iend = file + IDAT_DATA_OFFSET + streamLength + 4;
    WriteBig32(iend, 0);
    std::memcpy(iend + 4, "IEND", 4);
    FinishChunk(iend + 4, 0);

    *output = file;
    *outputSize = streamLength + FILE_OVERHEAD;
    return PNG_OK;
}

void PNG_FreeEncoded(uint8_t* buffer) {
    std::free(buffer);
}
