#pragma once

// The zlib-format decompressor of the image library, also used by the session's demo blocks
// and the update client's archive members. Whole-buffer only: the caller knows the output size
// (every format we read stores it beside the data), owns both buffers, and gets a result code.
// Nothing here prints or throws, and no outside compression library stands behind it.

#include <cstddef>
#include <cstdint>

// Callers switch on these numbers; they never change.
enum inflateResult_t : int {
    INFLATE_OK = 0,
    INFLATE_OUTPUT_FULL = 1,
    INFLATE_TRUNCATED = 2,
    INFLATE_CORRUPT = 3,
    INFLATE_BAD_CHECKSUM = 4,
    INFLATE_ENDS_EARLY = 5,
    INFLATE_NEED_DICTIONARY = 6,
    INFLATE_NO_MEMORY = 7,
};

// Decompresses one zlib stream into exactly dstLength bytes; with verifyChecksum the Adler-32
// trailer must be present and match.
int Inflate_Decompress(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t dstLength,
                       bool verifyChecksum);

// Decompresses raw deflate data into at most dstCapacity bytes. produced (when given) receives
// the bytes written, also on failure; consumed (when given) the input bytes up to the end of
// the final block on success and 0 on failure.
int Inflate_DecompressRaw(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t dstCapacity,
                          size_t* produced, size_t* consumed);

// The fixed text of a result code; "unknown error" for any other number.
const char* Inflate_ResultText(int result);

// Adler-32 continued from a running value; callers start from 1.
uint32_t Adler32_Update(uint32_t adler, const uint8_t* bytes, size_t length);

// The name the PNG reader and the other image code call the inflater by.
inline int R_Inflate(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t dstLength,
                     bool verifyChecksum) {
    return Inflate_Decompress(src, srcLength, dst, dstLength, verifyChecksum);
}
