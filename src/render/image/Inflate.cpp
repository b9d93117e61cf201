// The inflater: table-driven Huffman decoding with an 11-bit literal/length root, a 64-bit bit
// buffer refilled by one unaligned load, and a fast loop whose input and output margins let it
// skip per-symbol bounds checks. When input runs out, zero bytes are fed in and counted; the
// moment a decoded field reaches into them the stream is reported truncated, so no read ever
// passes the end of the input and no write the end of the output.

#include "render/image/Inflate.h"

#include <cstdlib>
#include <cstring>

namespace {

// Entry layout of a decode table.
constexpr uint32_t ENTRY_INVALID = 0x1000;
constexpr uint32_t ENTRY_END = 0x2000;
constexpr uint32_t ENTRY_SUBTABLE = 0x4000;
constexpr uint32_t ENTRY_LITERAL = 0x8000;

enum tableKind_t { TABLE_LITLEN = 0, TABLE_DIST = 1, TABLE_CODELEN = 2 };

constexpr int LITLEN_ROOT = 11;
constexpr int DIST_ROOT = 8;
constexpr int CODELEN_ROOT = 7;
constexpr int LITLEN_ENTRIES = 6656;
constexpr int DIST_ENTRIES = 4352;
constexpr int CODELEN_ENTRIES = 128;
constexpr int WORK_ENTRIES = LITLEN_ENTRIES + DIST_ENTRIES + CODELEN_ENTRIES;

// The output margin of the fast loop: the longest match plus the 7 bytes a word copy may
// write past it.
constexpr size_t FAST_OUTPUT_MARGIN = 265;
constexpr size_t FAST_INPUT_MARGIN = 16;

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct inflateBits_t {
    const uint8_t* next;
    const uint8_t* end;
    uint64_t buffer;
    uint32_t count;
    uint32_t overrun;
};

inline uint64_t LoadLittle64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void Refill(inflateBits_t& bits) {
    if (bits.end - bits.next >= 8) {
        bits.buffer |= LoadLittle64(bits.next) << bits.count;
        bits.next += (63 - bits.count) >> 3;
        bits.count = (bits.count & 7) | 56;
        return;
    }
    while (bits.count <= 55) {
        uint64_t b = 0;
        if (bits.next < bits.end) {
            b = *bits.next++;
        } else {
            bits.overrun++;
        }
        bits.buffer &= (uint64_t(1) << bits.count) - 1;
        bits.buffer |= b << bits.count;
        bits.count += 8;
    }
}

// True once a decoded field has taken bits of the zero bytes fed in after the input ended.
inline bool Overran(const inflateBits_t& bits) {
    return (bits.count >> 3) < bits.overrun;
}

inline uint32_t Peek(const inflateBits_t& bits, uint32_t n) {
    return static_cast<uint32_t>(bits.buffer & ((uint64_t(1) << n) - 1));
}

inline void Drop(inflateBits_t& bits, uint32_t n) {
    bits.buffer >>= n;
    bits.count -= n;
}

inline uint32_t Take(inflateBits_t& bits, uint32_t n) {
    const uint32_t v = Peek(bits, n);
    Drop(bits, n);
    return v;
}

// One symbol through a root table and, for long codes, its subtable. The caller has made sure
// that at least 15 bits are buffered.
inline uint32_t DecodeSymbol(inflateBits_t& bits, const uint32_t* table, uint32_t rootBits) {
    uint32_t entry = table[Peek(bits, rootBits)];
    if (entry & ENTRY_SUBTABLE) {
        Drop(bits, rootBits);
        entry = table[(entry >> 16) + Peek(bits, (entry >> 8) & 0xF)];
    }
    Drop(bits, entry & 0xFF);
    return entry;
}

uint32_t SymbolEntry(int symbol, tableKind_t kind) {
    switch (kind) {
    case TABLE_LITLEN:
        if (symbol < 256) {
            return ENTRY_LITERAL | (uint32_t(symbol) << 16);
        }
        if (symbol == 256) {
            return ENTRY_END;
        }
        if (symbol < 286) {
            return (uint32_t(kLengthBase[symbol - 257]) << 16) | (uint32_t(kLengthExtra[symbol - 257]) << 8);
        }
        return ENTRY_INVALID;
    case TABLE_DIST:
        if (symbol < 30) {
            return (uint32_t(kDistBase[symbol]) << 16) | (uint32_t(kDistExtra[symbol]) << 8);
        }
        return ENTRY_INVALID;
    case TABLE_CODELEN:
        break;
    }
    return uint32_t(symbol) << 16;
}

uint32_t ReverseBits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; i++) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Builds a canonical decode table; false for an over-subscribed or incomplete code (one code
// of length 1 is allowed, and no code at all for distances).
bool Inflate_BuildTable(uint32_t* table, int rootBits, const uint8_t* lengths, int numLengths,
                        tableKind_t kind, int capacity) {
    int count[16] = {};
    for (int i = 0; i < numLengths; i++) {
        count[lengths[i]]++;
    }
    const int rootSize = 1 << rootBits;
    for (int i = 0; i < rootSize; i++) {
        table[i] = ENTRY_INVALID | uint32_t(rootBits);
    }
    int left = 1;
    int total = 0;
    int longest = 0;
    for (int len = 1; len <= 15; len++) {
        left = (left << 1) - count[len];
        if (left < 0) {
            return false;
        }
        total += count[len];
        if (count[len] != 0) {
            longest = len;
        }
    }
    if (total == 0) {
        return kind == TABLE_DIST;
    }
    if (left > 0 && !(total == 1 && count[1] == 1)) {
        return false;
    }

    int offset[16];
    offset[1] = 0;
    for (int len = 1; len < 15; len++) {
        offset[len + 1] = offset[len] + count[len];
    }
    uint16_t sorted[288];
    for (int i = 0; i < numLengths; i++) {
        if (lengths[i] != 0) {
            sorted[offset[lengths[i]]++] = uint16_t(i);
        }
    }

    const int subBits = longest > rootBits ? longest - rootBits : 0;
    const int subSize = 1 << subBits;
    int nextSub = rootSize;
    uint32_t code = 0;
    int prevLen = 0;
    for (int i = 0; i < total; i++) {
        const int symbol = sorted[i];
        const int len = lengths[symbol];
        code <<= (len - prevLen);
        prevLen = len;
        const uint32_t rev = ReverseBits(code, len);
        code++;
        const uint32_t entry = SymbolEntry(symbol, kind);
        if (len <= rootBits) {
            for (uint32_t j = rev; j < uint32_t(rootSize); j += uint32_t(1) << len) {
                table[j] = entry | uint32_t(len);
            }
            continue;
        }
        const uint32_t low = rev & uint32_t(rootSize - 1);
        if (!(table[low] & ENTRY_SUBTABLE)) {
            if (nextSub + subSize > capacity) {
                return false;
            }
            table[low] =
                ENTRY_SUBTABLE | (uint32_t(nextSub) << 16) | (uint32_t(subBits) << 8) | uint32_t(rootBits);
            for (int j = 0; j < subSize; j++) {
                table[nextSub + j] = ENTRY_INVALID | uint32_t(subBits);
            }
            nextSub += subSize;
        }
        const uint32_t sub = table[low] >> 16;
        const int remLen = len - rootBits;
        for (uint32_t j = rev >> rootBits; j < uint32_t(subSize); j += uint32_t(1) << remLen) {
            table[sub + j] = entry | uint32_t(remLen);
        }
    }
    return true;
}

struct fixedTables_t {
    uint32_t litlen[LITLEN_ENTRIES];
    uint32_t dist[DIST_ENTRIES];

    fixedTables_t() {
        uint8_t lengths[288];
        for (int i = 0; i < 288; i++) {
            lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        }
        Inflate_BuildTable(litlen, LITLEN_ROOT, lengths, 288, TABLE_LITLEN, LITLEN_ENTRIES);
        // 32 codes so that the code is complete and symbols 30 and 31 decode as invalid.
        std::memset(lengths, 5, 32);
        Inflate_BuildTable(dist, DIST_ROOT, lengths, 32, TABLE_DIST, DIST_ENTRIES);
    }
};

const fixedTables_t& FixedTables() {
    static const fixedTables_t tables;
    return tables;
}

struct inflateOutput_t {
    uint8_t* start;
    uint8_t* pos;
    uint8_t* end;
};

int Inflate_ReadDynamicHeader(inflateBits_t& bits, uint32_t* work) {
    Refill(bits);
    const int hlit = int(Take(bits, 5)) + 257;
    const int hdist = int(Take(bits, 5)) + 1;
    const int hclen = int(Take(bits, 4)) + 4;
    if (hlit > 286 || hdist > 30) {
        return INFLATE_CORRUPT;
    }
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < hclen; i++) {
        if (bits.count < 3) {
            Refill(bits);
        }
        codeLengths[kCodeLengthOrder[i]] = uint8_t(Take(bits, 3));
    }
    if (Overran(bits)) {
        return INFLATE_TRUNCATED;
    }
    uint32_t* codeTable = work + LITLEN_ENTRIES + DIST_ENTRIES;
    if (!Inflate_BuildTable(codeTable, CODELEN_ROOT, codeLengths, 19, TABLE_CODELEN, CODELEN_ENTRIES)) {
        return INFLATE_CORRUPT;
    }

    uint8_t lengths[286 + 30];
    const int total = hlit + hdist;
    int n = 0;
    while (n < total) {
        if (bits.count < 14) {
            Refill(bits);
        }
        const uint32_t entry = DecodeSymbol(bits, codeTable, CODELEN_ROOT);
        if (entry & ENTRY_INVALID) {
            return INFLATE_CORRUPT;
        }
        const uint32_t symbol = entry >> 16;
        if (symbol < 16) {
            lengths[n++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (n == 0) {
                return INFLATE_CORRUPT;
            }
            value = lengths[n - 1];
            repeat = 3 + int(Take(bits, 2));
        } else if (symbol == 17) {
            repeat = 3 + int(Take(bits, 3));
        } else {
            repeat = 11 + int(Take(bits, 7));
        }
        if (n + repeat > total) {
            return INFLATE_CORRUPT;
        }
        std::memset(lengths + n, value, size_t(repeat));
        n += repeat;
    }
    if (Overran(bits)) {
        return INFLATE_TRUNCATED;
    }
    if (lengths[256] == 0) {
        return INFLATE_CORRUPT;
    }
    if (!Inflate_BuildTable(work, LITLEN_ROOT, lengths, hlit, TABLE_LITLEN, LITLEN_ENTRIES) ||
        !Inflate_BuildTable(work + LITLEN_ENTRIES, DIST_ROOT, lengths + hlit, hdist, TABLE_DIST,
                            DIST_ENTRIES)) {
        return INFLATE_CORRUPT;
    }
    return INFLATE_OK;
}

// Copies a match whose distance has been checked against the output written so far, with
// room for the length and (word copies) 7 more bytes.
inline void CopyMatchFast(uint8_t* out, uint32_t length, uint32_t distance) {
    const uint8_t* from = out - distance;
    if (distance >= 8) {
        uint8_t* const stop = out + length;
        do {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
        } while (out < stop);
    } else if (distance == 1) {
        std::memset(out, *from, length);
    } else {
        for (uint32_t i = 0; i < length; i++) {
            out[i] = from[i];
        }
    }
}

int Inflate_DecodeHuffmanBlock(inflateBits_t& bits, inflateOutput_t& output, const uint32_t* litlen,
                               const uint32_t* dist) {
    uint8_t* out = output.pos;
    uint8_t* const start = output.start;
    uint8_t* const end = output.end;

    // Fast loop: at least 16 input bytes and 266 output bytes ahead, so every refill is the
    // 8-byte load and no symbol can write past the end.
    while (size_t(bits.end - bits.next) >= FAST_INPUT_MARGIN && size_t(end - out) > FAST_OUTPUT_MARGIN) {
        Refill(bits);
        uint32_t entry = DecodeSymbol(bits, litlen, LITLEN_ROOT);
        if (entry & ENTRY_LITERAL) {
            *out++ = uint8_t(entry >> 16);
            entry = DecodeSymbol(bits, litlen, LITLEN_ROOT);
            if (entry & ENTRY_LITERAL) {
                *out++ = uint8_t(entry >> 16);
                continue;
            }
        }
        if (entry & (ENTRY_END | ENTRY_INVALID)) {
            output.pos = out;
            return (entry & ENTRY_END) ? INFLATE_OK : INFLATE_CORRUPT;
        }
        const uint32_t length = (entry >> 16) + Take(bits, (entry >> 8) & 0xF);
        if (bits.count < 48) {
            Refill(bits);
        }
        const uint32_t dentry = DecodeSymbol(bits, dist, DIST_ROOT);
        if (dentry & ENTRY_INVALID) {
            output.pos = out;
            return INFLATE_CORRUPT;
        }
        const uint32_t distance = (dentry >> 16) + Take(bits, (dentry >> 8) & 0xF);
        if (distance > size_t(out - start)) {
            output.pos = out;
            return INFLATE_CORRUPT;
        }
        CopyMatchFast(out, length, distance);
        out += length;
    }

    // Careful loop: every bound checked, and every field tested against the overrun.
    for (;;) {
        Refill(bits);
        const uint32_t entry = DecodeSymbol(bits, litlen, LITLEN_ROOT);
        if (Overran(bits)) {
            output.pos = out;
            return INFLATE_TRUNCATED;
        }
        if (entry & ENTRY_LITERAL) {
            if (out == end) {
                output.pos = out;
                return INFLATE_OUTPUT_FULL;
            }
            *out++ = uint8_t(entry >> 16);
            continue;
        }
        if (entry & (ENTRY_END | ENTRY_INVALID)) {
            output.pos = out;
            return (entry & ENTRY_END) ? INFLATE_OK : INFLATE_CORRUPT;
        }
        const uint32_t length = (entry >> 16) + Take(bits, (entry >> 8) & 0xF);
        const uint32_t dentry = DecodeSymbol(bits, dist, DIST_ROOT);
        if (dentry & ENTRY_INVALID) {
            output.pos = out;
            return Overran(bits) ? INFLATE_TRUNCATED : INFLATE_CORRUPT;
        }
        const uint32_t distance = (dentry >> 16) + Take(bits, (dentry >> 8) & 0xF);
        if (Overran(bits)) {
            output.pos = out;
            return INFLATE_TRUNCATED;
        }
        if (distance > size_t(out - start)) {
            output.pos = out;
            return INFLATE_CORRUPT;
        }
        const size_t room = size_t(end - out);
        const size_t n = length <= room ? length : room;
        const uint8_t* from = out - distance;
        if (distance < n) {
            for (size_t i = 0; i < n; i++) {
                out[i] = from[i];
            }
        } else {
            std::memcpy(out, from, n);
        }
        out += n;
        if (n < length) {
            output.pos = out;
            return INFLATE_OUTPUT_FULL;
        }
    }
}

int Inflate_StoredBlock(inflateBits_t& bits, inflateOutput_t& output) {
    Drop(bits, bits.count & 7);
    if (Overran(bits)) {
        return INFLATE_TRUNCATED;
    }
    bits.next -= (bits.count >> 3) - bits.overrun;
    bits.buffer = 0;
    bits.count = 0;
    bits.overrun = 0;
    const size_t left = size_t(bits.end - bits.next);
    if (left < 4) {
        return INFLATE_TRUNCATED;
    }
    const uint32_t len = uint32_t(bits.next[0]) | (uint32_t(bits.next[1]) << 8);
    const uint32_t nlen = uint32_t(bits.next[2]) | (uint32_t(bits.next[3]) << 8);
    if ((len ^ 0xFFFF) != nlen) {
        return INFLATE_CORRUPT;
    }
    if (len > left - 4) {
        return INFLATE_TRUNCATED;
    }
    bits.next += 4;
    const size_t room = size_t(output.end - output.pos);
    const size_t n = len <= room ? len : room;
    if (n != 0) {
        std::memcpy(output.pos, bits.next, n);
    }
    output.pos += n;
    bits.next += n;
    return n < len ? INFLATE_OUTPUT_FULL : INFLATE_OK;
}

int Inflate_DecodeBlocks(inflateBits_t& bits, inflateOutput_t& output) {
    uint32_t* work = nullptr;
    int result = INFLATE_OK;
    for (;;) {
        Refill(bits);
        const uint32_t header = Take(bits, 3);
        if (Overran(bits)) {
            result = INFLATE_TRUNCATED;
            break;
        }
        const bool final = (header & 1) != 0;
        const uint32_t type = header >> 1;
        if (type == 3) {
            result = INFLATE_CORRUPT;
        } else if (type == 0) {
            result = Inflate_StoredBlock(bits, output);
        } else if (type == 1) {
            const fixedTables_t& fixed = FixedTables();
            result = Inflate_DecodeHuffmanBlock(bits, output, fixed.litlen, fixed.dist);
        } else {
            if (work == nullptr) {
                work = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * WORK_ENTRIES));
                if (work == nullptr) {
                    result = INFLATE_NO_MEMORY;
                    break;
                }
            }
            result = Inflate_ReadDynamicHeader(bits, work);
            if (result == INFLATE_OK) {
                result = Inflate_DecodeHuffmanBlock(bits, output, work, work + LITLEN_ENTRIES);
            }
        }
        if (result != INFLATE_OK || final) {
            break;
        }
    }
    std::free(work);
    return result;
}

// Runs the blocks and gives back the whole bytes still buffered, leaving bits.next just after
// the deflate data.
int Inflate_RunBlocks(inflateBits_t& bits, inflateOutput_t& output) {
    const int result = Inflate_DecodeBlocks(bits, output);
    if (result != INFLATE_OK) {
        return result;
    }
    const uint32_t whole = bits.count >> 3;
    if (whole < bits.overrun) {
        return INFLATE_TRUNCATED;
    }
    bits.next -= whole - bits.overrun;
    return INFLATE_OK;
}

} // namespace

int Inflate_Decompress(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t dstLength,
                       bool verifyChecksum) {
    if (src == nullptr || srcLength < 2) {
        return INFLATE_TRUNCATED;
    }
    const uint32_t cmf = src[0];
    const uint32_t flg = src[1];
    if ((cmf & 0xF) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0) {
        return INFLATE_CORRUPT;
    }
    if (flg & 0x20) {
        return INFLATE_NEED_DICTIONARY;
    }
    inflateBits_t bits{src + 2, src + srcLength, 0, 0, 0};
    inflateOutput_t output{dst, dst, dst + (dst != nullptr ? dstLength : 0)};
    const int result = Inflate_RunBlocks(bits, output);
    if (result != INFLATE_OK) {
        return result;
    }
    if (size_t(output.pos - output.start) < dstLength) {
        return INFLATE_ENDS_EARLY;
    }
    if (!verifyChecksum) {
        return INFLATE_OK;
    }
    if (bits.end - bits.next < 4) {
        return INFLATE_TRUNCATED;
    }
    const uint32_t stored = (uint32_t(bits.next[0]) << 24) | (uint32_t(bits.next[1]) << 16) |
                            (uint32_t(bits.next[2]) << 8) | uint32_t(bits.next[3]);
    return Adler32_Update(1, dst, dstLength) == stored ? INFLATE_OK : INFLATE_BAD_CHECKSUM;
}

int Inflate_DecompressRaw(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t dstCapacity,
                          size_t* produced, size_t* consumed) {
    if (src == nullptr) {
        srcLength = 0;
    }
    inflateBits_t bits{src, src + srcLength, 0, 0, 0};
    inflateOutput_t output{dst, dst, dst + (dst != nullptr ? dstCapacity : 0)};
    const int result = Inflate_RunBlocks(bits, output);
    if (produced != nullptr) {
        *produced = size_t(output.pos - output.start);
    }
    if (consumed != nullptr) {
        *consumed = result == INFLATE_OK ? size_t(bits.next - src) : 0;
    }
    return result;
}

const char* Inflate_ResultText(int result) {
    switch (result) {
    case INFLATE_OK:
        return "ok";
    case INFLATE_OUTPUT_FULL:
        return "stream holds more data than expected";
    case INFLATE_TRUNCATED:
        return "compressed data is truncated";
    case INFLATE_CORRUPT:
        return "compressed data is corrupt";
    case INFLATE_BAD_CHECKSUM:
        return "compressed data checksum mismatch";
    case INFLATE_ENDS_EARLY:
        return "compressed data ends early";
    case INFLATE_NEED_DICTIONARY:
        return "compressed data needs a preset dictionary";
    case INFLATE_NO_MEMORY:
        return "out of memory";
    default:
        return "unknown error";
    }
}

uint32_t Adler32_Update(uint32_t adler, const uint8_t* bytes, size_t length) {
    constexpr uint32_t MOD = 65521;
    constexpr size_t NMAX = 5552;
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (length > 0) {
        size_t n = length < NMAX ? length : NMAX;
        length -= n;
        while (n >= 8) {
            a += bytes[0];
            b += a;
            a += bytes[1];
            b += a;
            a += bytes[2];
            b += a;
            a += bytes[3];
            b += a;
            a += bytes[4];
            b += a;
            a += bytes[5];
            b += a;
            a += bytes[6];
            b += a;
            a += bytes[7];
            b += a;
            bytes += 8;
            n -= 8;
        }
        while (n-- > 0) {
            a += *bytes++;
            b += a;
        }
        a %= MOD;
        b %= MOD;
    }
    return (b << 16) | a;
}
