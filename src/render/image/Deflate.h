#pragma once

// The zlib-format compressor of the image library: one complete zlib stream from one buffer,
// in one call, at a level from 0 (stored) to 9. The PNG writer and the session's demo blocks
// use it; Inflate.h is its counterpart.

#include <cstddef>
#include <cstdint>

// The most bytes Deflate_Compress writes for a source of `length` bytes.
size_t Deflate_CompressBound(size_t length);

// Compresses src into dst, which must hold Deflate_CompressBound(srcLength) bytes. A negative
// level means 6, one above 9 means 9. Returns the stream's length, or 0 when the source is
// longer than 0x7fff0000 bytes or the work tables could not be had.
size_t Deflate_Compress(const uint8_t* src, size_t srcLength, uint8_t* dst, int level);

// The names the PNG writer and the other image code call the deflater by.
inline size_t R_DeflateBound(size_t length) {
    return Deflate_CompressBound(length);
}
inline size_t R_Deflate(const uint8_t* src, size_t srcLength, uint8_t* dst, int level) {
    return Deflate_Compress(src, srcLength, dst, level);
}
