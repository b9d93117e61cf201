// The PNG reader. The chunks are walked once to check their order and CRCs and to find the
// palette, the transparency chunk and the image data; a single IDAT chunk is inflated where it
// lies, several are gathered first. Rows are reconstructed pass by pass in the filtered image
// itself (8-bit RGBA without interlacing straight into the output) and converted to RGBA8.
// Every size is computed in 64 bits and every chunk checked against the end of the data
// before it is read, so a hostile file ends in a result code.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "corelib/hash/Checksum.h"
#include "render/image/Inflate.h"
#include "render/image/Png.h"
#include "render/image/PngFilters.h"

namespace {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint64_t MAX_CHUNK_LENGTH = 0x7FFFFFFF;

inline uint32_t ReadBig32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint16_t ReadBig16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

inline bool IsType(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// The chunk at pos, when its header, data and CRC all lie within the data.
struct chunk_t {
    uint64_t length;
    const uint8_t* type;
    const uint8_t* data;
};

bool ReadChunk(const uint8_t* data, uint64_t size, uint64_t pos, chunk_t& chunk) {
    if (pos > size || size - pos < 12) {
        return false;
    }
    chunk.length = ReadBig32(data + pos);
    if (chunk.length > MAX_CHUNK_LENGTH || chunk.length + 12 > size - pos) {
        return false;
    }
    chunk.type = data + pos + 4;
    chunk.data = data + pos + 8;
    return true;
}

// CRC-32 over the type and data, fed in pieces the checksum's int length can hold.
bool ChunkCrcMatches(const chunk_t& chunk) {
    uint32_t crc;
    CRC32_Init(crc);
    CRC32_Update(crc, chunk.type, 4);
    const uint8_t* p = chunk.data;
    uint64_t left = chunk.length;
    while (left > 0) {
        const int piece = left > (1u << 30) ? (1 << 30) : int(left);
        CRC32_Update(crc, p, piece);
        p += piece;
        left -= uint64_t(piece);
    }
    CRC32_Finish(crc);
    return crc == ReadBig32(chunk.data + chunk.length);
}

int ReadHeader(const uint8_t* data, uint64_t size, bool compareCrc, pngInfo_t& info) {
    if (data == nullptr || size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return PNG_NOT_PNG;
    }
    chunk_t ihdr;
    if (!ReadChunk(data, size, 8, ihdr)) {
        return PNG_TRUNCATED;
    }
    if (!IsType(ihdr.type, "IHDR") || ihdr.length != 13) {
        return PNG_BAD_HEADER;
    }
    if (compareCrc && !ChunkCrcMatches(ihdr)) {
        return PNG_BAD_CRC;
    }
    const uint8_t* h = ihdr.data;
    const uint32_t width = ReadBig32(h);
    const uint32_t height = ReadBig32(h + 4);
    if (width == 0 || height == 0 || (width & 0x80000000u) || (height & 0x80000000u)) {
        return PNG_BAD_HEADER;
    }
    const uint8_t depth = h[8];
    const uint8_t colorType = h[9];
    bool valid;
    switch (colorType) {
    case 0:
        valid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 2:
    case 4:
    case 6:
        valid = depth == 8 || depth == 16;
        break;
    case 3:
        valid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    default:
        valid = false;
        break;
    }
    if (!valid || h[10] != 0 || h[11] != 0 || h[12] > 1) {
        return PNG_BAD_HEADER;
    }
    info.width = width;
    info.height = height;
    info.bitDepth = depth;
    info.colorType = colorType;
    info.interlaceMethod = h[12];
    info.hasAlpha = colorType == 4 || colorType == 6;
    return PNG_OK;
}

uint32_t SamplesPerPixel(uint32_t colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

struct pngConverter_t {
    uint32_t colorType;
    uint32_t bitDepth;
    uint32_t bitsPerPixel;
    bool hasKey;
    uint16_t key[3];
    uint8_t palette[256][4];
};

struct pngPass_t {
    uint32_t width, height;
    uint32_t firstColumn, firstRow;
    uint32_t columnStep, rowStep;
    uint64_t rowBytes;
};

inline uint8_t Round16(const uint8_t* p) {
    return uint8_t((uint32_t(ReadBig16(p)) * 255 + 32767) / 65535);
}

inline void StorePixel(uint8_t* out, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// Converts one reconstructed row of `count` pixels into RGBA8.
void ConvertRow(const pngConverter_t& cv, const uint8_t* row, uint32_t count, uint8_t* out) {
    const uint32_t depth = cv.bitDepth;
    switch (cv.colorType) {
    case 0:
    case 3:
        if (cv.colorType == 0 && depth == 16) {
            for (uint32_t x = 0; x < count; x++, row += 2, out += 4) {
                const uint8_t g = Round16(row);
                const bool keyed = cv.hasKey && ReadBig16(row) == cv.key[0];
                StorePixel(out, g, g, g, keyed ? 0 : 255);
            }
        } else if (depth == 8) {
            for (uint32_t x = 0; x < count; x++, out += 4) {
                std::memcpy(out, cv.palette[row[x]], 4);
            }
        } else {
            const uint32_t mask = (1u << depth) - 1;
            for (uint32_t x = 0; x < count; x++, out += 4) {
                const uint64_t bit = uint64_t(x) * depth;
                const uint32_t sample = (row[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
                std::memcpy(out, cv.palette[sample], 4);
            }
        }
        break;
    case 2:
        if (depth == 8) {
            for (uint32_t x = 0; x < count; x++, row += 3, out += 4) {
                const bool keyed =
                    cv.hasKey && row[0] == cv.key[0] && row[1] == cv.key[1] && row[2] == cv.key[2];
                StorePixel(out, row[0], row[1], row[2], keyed ? 0 : 255);
            }
        } else {
            for (uint32_t x = 0; x < count; x++, row += 6, out += 4) {
                const bool keyed = cv.hasKey && ReadBig16(row) == cv.key[0] &&
                                   ReadBig16(row + 2) == cv.key[1] && ReadBig16(row + 4) == cv.key[2];
                StorePixel(out, Round16(row), Round16(row + 2), Round16(row + 4), keyed ? 0 : 255);
            }
        }
        break;
    case 4:
        if (depth == 8) {
            for (uint32_t x = 0; x < count; x++, row += 2, out += 4) {
                StorePixel(out, row[0], row[0], row[0], row[1]);
            }
        } else {
            for (uint32_t x = 0; x < count; x++, row += 4, out += 4) {
                const uint8_t g = Round16(row);
                StorePixel(out, g, g, g, Round16(row + 2));
            }
        }
        break;
    default:
        if (depth == 8) {
            std::memcpy(out, row, size_t(count) * 4);
        } else {
            for (uint32_t x = 0; x < count; x++, row += 8, out += 4) {
                StorePixel(out, Round16(row), Round16(row + 2), Round16(row + 4), Round16(row + 6));
            }
        }
        break;
    }
}

// The working buffers of one decode, released however it ends.
struct decodeBuffers_t {
    uint8_t* gathered = nullptr;
    uint8_t* filtered = nullptr;
    uint8_t* zeroRow = nullptr;
    uint8_t* scratch = nullptr;
    ~decodeBuffers_t() {
        std::free(gathered);
        std::free(filtered);
        std::free(zeroRow);
        std::free(scratch);
    }
};

int MapInflateResult(int result) {
    switch (result) {
    case INFLATE_OK:
    case INFLATE_OUTPUT_FULL:
        return PNG_OK;
    case INFLATE_TRUNCATED:
    case INFLATE_ENDS_EARLY:
        return PNG_TRUNCATED;
    case INFLATE_NO_MEMORY:
        return PNG_NO_MEMORY;
    default:
        return PNG_CORRUPT_DATA;
    }
}

} // namespace

int PNG_GetInfo(const uint8_t* data, uint64_t size, pngInfo_t* info) {
    if (info == nullptr) {
        return PNG_INVALID_ARGUMENT;
    }
    pngInfo_t header;
    const int result = ReadHeader(data, size, true, header);
    if (result != PNG_OK) {
        return result;
    }
    if (!header.hasAlpha) {
        uint64_t pos = 33;
        chunk_t chunk;
        while (ReadChunk(data, size, pos, chunk)) {
            if (IsType(chunk.type, "tRNS")) {
                header.hasAlpha = true;
                break;
            }
            if (IsType(chunk.type, "IDAT") || IsType(chunk.type, "IEND")) {
                break;
            }
            pos += chunk.length + 12;
        }
    }
    *info = header;
    return PNG_OK;
}

int PNG_Decode(const uint8_t* data, uint64_t size, uint8_t* pixels, uint64_t capacity,
               const pngDecodeOptions_t* options) {
    if (pixels == nullptr) {
        return PNG_INVALID_ARGUMENT;
    }
    const bool compareCrc = options == nullptr || !options->skipCrc;
    pngInfo_t info;
    int result = ReadHeader(data, size, compareCrc, info);
    if (result != PNG_OK) {
        return result;
    }
    const uint64_t pixelCount = uint64_t(info.width) * info.height;
    if (options != nullptr && options->maxPixels != 0 && pixelCount > options->maxPixels) {
        return PNG_TOO_LARGE;
    }
    if (capacity / 4 < pixelCount) {
        return PNG_INVALID_ARGUMENT;
    }

    // Walk the chunks after IHDR.
    uint64_t pos = 33;
    if (pos >= size) {
        return PNG_CORRUPT_DATA;
    }
    uint64_t idatCount = 0;
    uint64_t idatTotal = 0;
    uint64_t firstIdat = 0;
    const uint8_t* firstIdatData = nullptr;
    const uint8_t* plte = nullptr;
    uint64_t plteLength = 0;
    const uint8_t* trns = nullptr;
    uint64_t trnsLength = 0;
    for (;;) {
        if (pos >= size) {
            if (idatCount == 0) {
                return PNG_CORRUPT_DATA;
            }
            break;
        }
        chunk_t chunk;
        if (!ReadChunk(data, size, pos, chunk)) {
            if (idatCount == 0) {
                return PNG_TRUNCATED;
            }
            break;
        }
        if (IsType(chunk.type, "IEND")) {
            if (idatCount == 0) {
                return PNG_CORRUPT_DATA;
            }
            break;
        }
        if (IsType(chunk.type, "IDAT")) {
            if (compareCrc && !ChunkCrcMatches(chunk)) {
                return PNG_BAD_CRC;
            }
            if (idatCount == 0) {
                firstIdat = pos;
                firstIdatData = chunk.data;
            }
            idatCount++;
            idatTotal += chunk.length;
        } else if (IsType(chunk.type, "PLTE")) {
            if (compareCrc && !ChunkCrcMatches(chunk)) {
                return PNG_BAD_CRC;
            }
            if (idatCount != 0 || plte != nullptr || chunk.length == 0 || chunk.length % 3 != 0 ||
                chunk.length > 768 || info.colorType == 0 || info.colorType == 4) {
                return PNG_CORRUPT_DATA;
            }
            plte = chunk.data;
            plteLength = chunk.length;
        } else if (IsType(chunk.type, "tRNS")) {
            if (idatCount == 0 && trns == nullptr && (!compareCrc || ChunkCrcMatches(chunk)) &&
                info.colorType != 4 && info.colorType != 6) {
                trns = chunk.data;
                trnsLength = chunk.length;
            }
        } else if ((chunk.type[0] & 0x20) == 0) {
            return PNG_UNKNOWN_CRITICAL;
        }
        pos += chunk.length + 12;
    }
    if (info.colorType == 3 && plte == nullptr) {
        return PNG_CORRUPT_DATA;
    }

    // The converter.
    pngConverter_t cv{};
    cv.colorType = info.colorType;
    cv.bitDepth = info.bitDepth;
    cv.bitsPerPixel = info.bitDepth * SamplesPerPixel(info.colorType);
    if (info.colorType == 3) {
        const uint64_t n = plteLength / 3;
        for (uint64_t i = 0; i < 256; i++) {
            uint8_t* entry = cv.palette[i];
            if (i < n) {
                entry[0] = plte[i * 3];
                entry[1] = plte[i * 3 + 1];
                entry[2] = plte[i * 3 + 2];
            } else {
                entry[0] = entry[1] = entry[2] = 0;
            }
            entry[3] = (trns != nullptr && i < trnsLength && i < n) ? trns[i] : 255;
        }
    } else if (info.colorType == 0 && trns != nullptr && trnsLength >= 2) {
        cv.hasKey = true;
        cv.key[0] = ReadBig16(trns);
    } else if (info.colorType == 2 && trns != nullptr && trnsLength >= 6) {
        cv.hasKey = true;
        cv.key[0] = ReadBig16(trns);
        cv.key[1] = ReadBig16(trns + 2);
        cv.key[2] = ReadBig16(trns + 4);
    }
    if (info.colorType == 0 && info.bitDepth <= 8) {
        const uint32_t top = (1u << info.bitDepth) - 1;
        for (uint32_t i = 0; i <= top; i++) {
            const uint8_t g = uint8_t(i * 255 / top);
            StorePixel(cv.palette[i], g, g, g, (cv.hasKey && cv.key[0] == i) ? 0 : 255);
        }
    }

    // The passes and the filtered size.
    static const uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                         {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    pngPass_t passes[7];
    int passCount = 0;
    uint64_t filteredSize = 0;
    uint64_t largestRow = 0;
    for (int p = 0; p < (info.interlaceMethod ? 7 : 1); p++) {
        pngPass_t pass;
        if (info.interlaceMethod) {
            pass.firstColumn = adam7[p][0];
            pass.firstRow = adam7[p][1];
            pass.columnStep = adam7[p][2];
            pass.rowStep = adam7[p][3];
        } else {
            pass.firstColumn = pass.firstRow = 0;
            pass.columnStep = pass.rowStep = 1;
        }
        pass.width = info.width > pass.firstColumn
                         ? (info.width - pass.firstColumn + pass.columnStep - 1) / pass.columnStep
                         : 0;
        pass.height =
            info.height > pass.firstRow ? (info.height - pass.firstRow + pass.rowStep - 1) / pass.rowStep : 0;
        if (pass.width == 0 || pass.height == 0) {
            continue;
        }
        pass.rowBytes = (uint64_t(cv.bitsPerPixel) * pass.width + 7) / 8;
        filteredSize += uint64_t(pass.height) * (pass.rowBytes + 1);
        largestRow = pass.rowBytes > largestRow ? pass.rowBytes : largestRow;
        passes[passCount++] = pass;
    }

    // Gather the image data.
    decodeBuffers_t buffers;
    const uint8_t* imageData = firstIdatData;
    if (idatCount > 1) {
        buffers.gathered = static_cast<uint8_t*>(std::malloc(size_t(idatTotal)));
        if (buffers.gathered == nullptr) {
            return PNG_NO_MEMORY;
        }
        uint64_t copied = 0;
        uint64_t filled = 0;
        chunk_t chunk;
        for (uint64_t at = firstIdat; copied < idatCount && ReadChunk(data, size, at, chunk);
             at += chunk.length + 12) {
            if (IsType(chunk.type, "IDAT")) {
                std::memcpy(buffers.gathered + filled, chunk.data, size_t(chunk.length));
                filled += chunk.length;
                copied++;
            }
        }
        imageData = buffers.gathered;
    }

    // Work buffers, then the image data inflated into the filtered rows.
    if (filteredSize > SIZE_MAX || largestRow > SIZE_MAX - 16) {
        return PNG_NO_MEMORY;
    }
    buffers.filtered = static_cast<uint8_t*>(std::malloc(size_t(filteredSize)));
    buffers.zeroRow = static_cast<uint8_t*>(std::calloc(size_t(largestRow) + 16, 1));
    if (info.interlaceMethod) {
        buffers.scratch = static_cast<uint8_t*>(std::malloc(size_t(info.width) * 4));
    }
    if (buffers.filtered == nullptr || buffers.zeroRow == nullptr ||
        (info.interlaceMethod && buffers.scratch == nullptr)) {
        return PNG_NO_MEMORY;
    }
    result = MapInflateResult(
        R_Inflate(imageData, size_t(idatTotal), buffers.filtered, size_t(filteredSize), true));
    std::free(buffers.gathered);
    buffers.gathered = nullptr;
    if (result != PNG_OK) {
        return result;
    }

    // Rebuild the rows.
    const uint32_t filterBpp = cv.bitsPerPixel < 8 ? 1 : cv.bitsPerPixel / 8;
    const uint64_t outRowBytes = uint64_t(info.width) * 4;
    uint8_t* row = buffers.filtered;
    for (int p = 0; p < passCount; p++) {
        const pngPass_t& pass = passes[p];
        const uint8_t* prior = buffers.zeroRow;
        for (uint32_t y = 0; y < pass.height; y++, row += pass.rowBytes + 1) {
            const uint8_t filterType = row[0];
            uint8_t* const bytes = row + 1;
            if (!info.interlaceMethod && cv.colorType == 6 && cv.bitDepth == 8) {
                uint8_t* out = pixels + uint64_t(y) * outRowBytes;
                if (!PNG_UnfilterRow(filterType, out, bytes, prior, pass.rowBytes, 4)) {
                    return PNG_CORRUPT_DATA;
                }
                prior = out;
                continue;
            }
            if (!PNG_UnfilterRow(filterType, bytes, bytes, prior, pass.rowBytes, filterBpp)) {
                return PNG_CORRUPT_DATA;
            }
            prior = bytes;
            if (!info.interlaceMethod) {
                ConvertRow(cv, bytes, pass.width, pixels + uint64_t(y) * outRowBytes);
                continue;
            }
            ConvertRow(cv, bytes, pass.width, buffers.scratch);
            uint8_t* const outRow = pixels + (uint64_t(y) * pass.rowStep + pass.firstRow) * outRowBytes;
            for (uint32_t j = 0; j < pass.width; j++) {
                std::memcpy(outRow + (uint64_t(pass.firstColumn) + uint64_t(j) * pass.columnStep) * 4,
                            buffers.scratch + uint64_t(j) * 4, 4);
            }
        }
    }
    return PNG_OK;
}

const char* PNG_ResultText(int result) {
    switch (result) {
    case PNG_OK:
        return "ok";
    case PNG_NOT_PNG:
        return "not a PNG file";
    case PNG_TRUNCATED:
        return "file is truncated";
    case PNG_BAD_CRC:
        return "chunk CRC mismatch";
    case PNG_BAD_HEADER:
        return "invalid IHDR header";
    case PNG_CORRUPT_DATA:
        return "invalid or corrupt image data";
    case PNG_UNKNOWN_CRITICAL:
        return "unknown critical chunk";
    case PNG_TOO_LARGE:
        return "image is too large";
    case PNG_NO_MEMORY:
        return "out of memory";
    case PNG_INVALID_ARGUMENT:
        return "invalid argument";
    default:
        return "unknown error";
    }
}
