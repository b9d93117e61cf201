#pragma once

// The image library's own PNG reader and writer. The reader takes a whole file in memory and
// gives 8-bit RGBA rows, top row first, for every colour type, bit depth and interlace method
// of the standard; the writer makes a complete 8-bit, non-interlaced file of one IDAT chunk in
// the smallest colour type that holds the pixels exactly. Both return the result codes below
// and print nothing; their callers report.

#include <cstddef>
#include <cstdint>

enum pngResult_t : int {
    PNG_OK = 0,
    PNG_NOT_PNG = 1,
    PNG_TRUNCATED = 2,
    PNG_BAD_CRC = 3,
    PNG_BAD_HEADER = 4,
    PNG_CORRUPT_DATA = 5,
    PNG_UNKNOWN_CRITICAL = 6,
    PNG_TOO_LARGE = 7,
    PNG_NO_MEMORY = 8,
    PNG_INVALID_ARGUMENT = 9,
};

struct pngInfo_t {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 0;
    uint8_t colorType = 0;
    uint8_t interlaceMethod = 0;
    bool hasAlpha = false;
};

struct pngDecodeOptions_t {
    uint64_t maxPixels = 0; // 0: no limit
    bool skipCrc = false;   // the zlib checksum is verified all the same
};

struct pngEncodeOptions_t {
    int32_t level = -1;    // 0: no filtering, stored blocks; else the deflate level
    int32_t colorMode = 0; // 1 always RGB, 2 always RGBA, else automatic
    bool flip = false;     // write the bottom source row first
};

// The header of a PNG file; hasAlpha also looks for a transparency chunk before the image
// data.
int PNG_GetInfo(const uint8_t* data, uint64_t size, pngInfo_t* info);

// Decodes into width x height RGBA8 pixels; capacity is the size of pixels in bytes. Options
// may be null (no pixel limit, every CRC compared).
int PNG_Decode(const uint8_t* data, uint64_t size, uint8_t* pixels, uint64_t capacity,
               const pngDecodeOptions_t* options);

// The fixed text of a result code; "unknown error" for any other number.
const char* PNG_ResultText(int result);

// Encodes 3- or 4-channel pixels (stride 0 for packed rows) into a new file buffer that the
// caller releases with PNG_FreeEncoded. Options may be null.
int PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, int channels, size_t stride,
               const pngEncodeOptions_t* options, uint8_t** output, size_t* outputSize);
void PNG_FreeEncoded(uint8_t* buffer);

// The names other parts of the image library use for the same calls.
inline int PNG_DecodeRGBA8(const uint8_t* data, uint64_t size, uint8_t* pixels, uint64_t capacity,
                           const pngDecodeOptions_t* options) {
    return PNG_Decode(data, size, pixels, capacity, options);
}
inline const char* PNG_ErrorText(int result) {
    return PNG_ResultText(result);
}
