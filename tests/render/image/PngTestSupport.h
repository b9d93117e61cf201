#pragma once
// PNG files for the tests, made at run time: written by libpng (the independent reference)
// or put together chunk by chunk, and read back by libpng as the reference decoder.

#include <cstdint>
#include <string>
#include <vector>

namespace png_test {

using Bytes = std::vector<uint8_t>;

struct libpngImage_t {
    int width = 1;
    int height = 1;
    int colorType = 6;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;    // packed rows as the file holds them, without filter bytes
    Bytes palette; // RGB triples
    Bytes trns;    // the tRNS chunk's bytes as given
};

// Bytes per packed row of an image.
size_t RowBytes(const libpngImage_t& image);

// A file written by libpng.
Bytes WriteWithLibpng(const libpngImage_t& image);

// libpng's decoding of a file into RGBA8 rows (16-bit samples scaled with rounding); empty
// when libpng refuses the file.
Bytes ReadWithLibpng(const Bytes& file, int* width = nullptr, int* height = nullptr);

// Chunk by chunk: the signature, then chunks with correct CRCs unless damaged afterwards.
Bytes Signature();
void AppendChunk(Bytes& file, const char* type, const Bytes& data);
Bytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace = 0,
               uint8_t compression = 0, uint8_t filter = 0);
// A zlib stream of the given filtered rows.
Bytes Zlib(const Bytes& filtered);

} // namespace png_test
