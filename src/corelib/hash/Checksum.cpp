// CRC-32 by slicing-by-16 or, on processors with carry-less multiplication, by folding;
// the small table-driven CRCs; and MD4 and MD5. MD4 and MD5 share their buffering and
// padding: only the block transform differs.

#include "corelib/hash/Checksum.h"

#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "corelib/Lib.h"

namespace {

//
// Tables
//

constexpr auto MakeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) {
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr auto MakeCrc16Table() {
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i << 8;
        for (int k = 0; k < 8; k++) {
            c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        }
        table[i] = static_cast<uint16_t>(c);
    }
    return table;
}

constexpr auto MakeCrc8Table() {
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) {
            c = (c & 0x80) ? (c << 1) ^ 0x07 : c << 1;
        }
        table[i] = static_cast<uint8_t>(c);
    }
    return table;
}

constexpr auto MakeChecksum7Table() {
    std::array<uint32_t, 128> table{};
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = 0;
        for (int k = 0; k < 7; k++) {
            if (i & (1u << k)) {
                c ^= 0x48000000u >> k;
            }
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crc32Table = MakeCrc32Table();
constexpr std::array<uint16_t, 256> crc16Table = MakeCrc16Table();
constexpr std::array<uint8_t, 256> crc8Table = MakeCrc8Table();
constexpr std::array<uint32_t, 128> checksum7Table = MakeChecksum7Table();

// Table k holds the CRC of each byte value followed by k zero bytes, so sixteen lookups
// advance the CRC over sixteen bytes at once.
struct Crc32SlicingTables {
    uint32_t t[16][256];
    Crc32SlicingTables() {
        for (int i = 0; i < 256; i++) {
            t[0][i] = crc32Table[i];
        }
        for (int k = 1; k < 16; k++) {
            for (int i = 0; i < 256; i++) {
                const uint32_t previous = t[k - 1][i];
                t[k][i] = (previous >> 8) ^ crc32Table[previous & 0xFF];
            }
        }
    }
};

const Crc32SlicingTables& Crc32Tables() {
    static const Crc32SlicingTables tables;
    return tables;
}

inline uint32_t LoadLittleEndian32(const byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

//
// MD4 and MD5
//

constexpr uint32_t md5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int md5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The block as sixteen little-endian words, through the library's byte-order conversion.
void LoadBlockWords(uint32_t x[16], const byte block[64]) {
    std::memcpy(x, block, 64);
    Swap_LittleRevBytes(x, 4, 16);
}

void MD5_Transform(uint32_t digest[4], const byte block[64]) {
    uint32_t x[16];
    LoadBlockWords(x, block);
    uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3];
    for (int i = 0; i < 64; i++) {
        uint32_t f;
        int k;
        switch (i >> 4) {
        case 0:
            f = d ^ (b & (c ^ d));
            k = i;
            break;
        case 1:
            f = c ^ (d & (b ^ c));
            k = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) & 15;
            break;
        }
        const uint32_t rotated = b + std::rotl(a + f + x[k] + md5Sines[i], md5Shifts[i >> 4][i & 3]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    digest[0] += a;
    digest[1] += b;
    digest[2] += c;
    digest[3] += d;
}

void MD4_Transform(uint32_t digest[4], const byte block[64]) {
    static constexpr int round2Order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int round3Order[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    static constexpr int shifts[3][4] = {{3, 7, 11, 19}, {3, 5, 9, 13}, {3, 9, 11, 15}};
    uint32_t x[16];
    LoadBlockWords(x, block);
    uint32_t a = digest[0], b = digest[1], c = digest[2], d = digest[3];
    for (int i = 0; i < 48; i++) {
        uint32_t f;
        int k;
        switch (i >> 4) {
        case 0:
            f = d ^ (b & (c ^ d));
            k = i;
            break;
        case 1:
            f = ((b & c) | (b & d) | (c & d)) + 0x5A827999u;
            k = round2Order[i & 15];
            break;
        default:
            f = (b ^ c ^ d) + 0x6ED9EBA1u;
            k = round3Order[i & 15];
            break;
        }
        const uint32_t rotated = std::rotl(a + f + x[k], shifts[i >> 4][i & 3]);
        a = d;
        d = c;
        c = b;
        b = rotated;
    }
    digest[0] += a;
    digest[1] += b;
    digest[2] += c;
    digest[3] += d;
}

template <typename Context>
void MDx_Init(Context* ctx) {
    ctx->digest[0] = 0x67452301;
    ctx->digest[1] = 0xefcdab89;
    ctx->digest[2] = 0x98badcfe;
    ctx->digest[3] = 0x10325476;
    ctx->bits[0] = 0;
    ctx->bits[1] = 0;
}

template <typename Context, void (*Transform)(uint32_t*, const byte*)>
void MDx_Update(Context* ctx, const void* data, uint32_t length) {
    const byte* in = static_cast<const byte*>(data);
    const uint32_t before = ctx->bits[0];
    ctx->bits[0] = before + (length << 3);
    if (ctx->bits[0] < before) {
        ctx->bits[1]++;
    }
    ctx->bits[1] += length >> 29;

    const uint32_t used = (before >> 3) & 0x3F;
    if (used > 0) {
        const uint32_t room = 64 - used;
        if (length < room) {
            std::memcpy(ctx->block + used, in, length);
            return;
        }
        std::memcpy(ctx->block + used, in, room);
        Transform(ctx->digest, ctx->block);
        in += room;
        length -= room;
    }
    for (; length >= 64; in += 64, length -= 64) {
        Transform(ctx->digest, in);
    }
    if (length > 0) {
        std::memcpy(ctx->block, in, length);
    }
}

template <typename Context, void (*Transform)(uint32_t*, const byte*)>
void MDx_Final(Context* ctx, byte out[16]) {
    uint32_t used = (ctx->bits[0] >> 3) & 0x3F;
    ctx->block[used++] = 0x80;
    if (used > 56) {
        std::memset(ctx->block + used, 0, 64 - used);
        Transform(ctx->digest, ctx->block);
        used = 0;
    }
    std::memset(ctx->block + used, 0, 56 - used);
    const int lengthWords[2] = {Swap_LittleInt(static_cast<int>(ctx->bits[0])),
                                Swap_LittleInt(static_cast<int>(ctx->bits[1]))};
    std::memcpy(ctx->block + 56, lengthWords, 8);
    Transform(ctx->digest, ctx->block);
    for (int i = 0; i < 4; i++) {
        const int word = Swap_LittleInt(static_cast<int>(ctx->digest[i]));
        std::memcpy(out + 4 * i, &word, 4);
    }
    std::memset(ctx, 0, sizeof(*ctx));
}

uint32_t FoldDigest(const byte digest[16]) {
    return LoadLittleEndian32(digest) ^ LoadLittleEndian32(digest + 4) ^ LoadLittleEndian32(digest + 8) ^
           LoadLittleEndian32(digest + 12);
}

} // namespace

//
// CRC-32
//

uint32_t CRC32_Init(uint32_t& crc) {
    crc = 0xFFFFFFFFu;
    return crc;
}

namespace {

// The table code over any number of bytes: sixteen at a time, then eight, then one.
uint32_t Crc32Slicing(uint32_t c, const byte* p, int length) {
    const auto& t = Crc32Tables().t;
    // Only the first four bytes of a group meet the running value; the other lookups are
    // indexed by the data bytes themselves, loaded one by one, which leaves the shifts
    // off the critical path and keeps the loop near zlib's speed.
    while (length >= 16) {
        const uint32_t w = LoadLittleEndian32(p) ^ c;
        c = t[15][w & 0xFF] ^ t[14][(w >> 8) & 0xFF] ^ t[13][(w >> 16) & 0xFF] ^ t[12][w >> 24] ^
            t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]] ^ t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^
            t[4][p[11]] ^ t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
        p += 16;
        length -= 16;
    }
    if (length >= 8) {
        const uint32_t w = LoadLittleEndian32(p) ^ c;
        c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][w >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        length -= 8;
    }
    for (; length > 0; length--) {
        c = (c >> 8) ^ crc32Table[(c ^ *p++) & 0xFF];
    }
    return c;
}

// Below this the folding's set-up and final reduction cost more than the tables (measured
// in crypto_bench; the folding itself needs 64 bytes).
constexpr int crc32FoldMinimum = 128;

// Folding with carry-less multiplication. A 128-bit block A, read little-endian, is the
// polynomial whose first bit is bit 0; followed by n more bits, it stands for A x^n. Its
// two 64-bit halves are multiplied by x^k mod P for the k that carries each half n bits
// further, and the products, 96 bits at most, are XORed into the data there: the sum is
// congruent modulo P to what it replaces. Four blocks fold 512 bits ahead at a time,
// which keeps eight multiplications in flight, then into one block, which then folds 128
// bits ahead at a time. The constants are x^k mod P bit-reversed in 33 bits, with k
// lowered by 32 because the product of two bit-reversed numbers comes out that much
// lower.
struct Crc32FoldConstants {
    uint64_t loHalf; // x^(n + 64 - 32) mod P, for the half that comes first
    uint64_t hiHalf; // x^(n - 32) mod P
};
constexpr Crc32FoldConstants crc32Fold512 = {0x154442bd4ULL, 0x1c6e41596ULL}; // x^544, x^480
constexpr Crc32FoldConstants crc32Fold384 = {0x03db1ecdcULL, 0x174359406ULL}; // x^416, x^352
constexpr Crc32FoldConstants crc32Fold256 = {0x0f1da05aaULL, 0x15a546366ULL}; // x^288, x^224
constexpr Crc32FoldConstants crc32Fold128 = {0x1751997d0ULL, 0x0ccaa009eULL}; // x^160, x^96

__attribute__((target("pclmul"))) inline __m128i Crc32Constants(const Crc32FoldConstants& k) {
    return _mm_set_epi64x(static_cast<long long>(k.hiHalf), static_cast<long long>(k.loHalf));
}

__attribute__((target("pclmul"))) inline __m128i Crc32Fold(__m128i block, __m128i constants, __m128i next) {
    const __m128i first = _mm_clmulepi64_si128(block, constants, 0x00);
    const __m128i second = _mm_clmulepi64_si128(block, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

__attribute__((target("pclmul"))) inline __m128i Crc32Load(const byte* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds whole 16-byte blocks, at least four of them, and reduces the result to a running
// value; the caller feeds the last length % 16 bytes.
__attribute__((target("pclmul"))) uint32_t Crc32Folding(uint32_t c, const byte* p, int length) {
    const __m128i fold512 = Crc32Constants(crc32Fold512);
    const __m128i fold128 = Crc32Constants(crc32Fold128);
    // The running value joins the message as if XORed into its first four bytes.
    __m128i x0 = _mm_xor_si128(Crc32Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = Crc32Load(p + 16);
    __m128i x2 = Crc32Load(p + 32);
    __m128i x3 = Crc32Load(p + 48);
    p += 64;
    length -= 64;
    for (; length >= 64; p += 64, length -= 64) {
        x0 = Crc32Fold(x0, fold512, Crc32Load(p));
        x1 = Crc32Fold(x1, fold512, Crc32Load(p + 16));
        x2 = Crc32Fold(x2, fold512, Crc32Load(p + 32));
        x3 = Crc32Fold(x3, fold512, Crc32Load(p + 48));
    }
    // The four blocks meet at the last one, each folded its own distance at once rather
    // than one after the other: short inputs feel that latency.
    __m128i x = Crc32Fold(x0, Crc32Constants(crc32Fold384), Crc32Fold(x1, Crc32Constants(crc32Fold256), x3));
    x = _mm_xor_si128(x, Crc32Fold(x2, fold128, _mm_setzero_si128()));
    for (; length >= 16; p += 16, length -= 16) {
        x = Crc32Fold(x, fold128, Crc32Load(p));
    }
    // A x^32 mod P is the CRC of A's sixteen bytes from a running value of zero: one
    // step of the tables, straight from the register's two halves.
    const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(x));
    const uint64_t second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
    const auto& t = Crc32Tables().t;
    uint32_t reduced = 0;
    for (int i = 0; i < 8; i++) {
        reduced ^= t[15 - i][(first >> (8 * i)) & 0xFF] ^ t[7 - i][(second >> (8 * i)) & 0xFF];
    }
    return reduced;
}

} // namespace

void CRC32_UpdatePortable(uint32_t& crc, const void* data, int length) {
    if (length <= 0) {
        return;
    }
    crc = Crc32Slicing(crc, static_cast<const byte*>(data), length);
}

void CRC32_UpdateHardware(uint32_t& crc, const void* data, int length) {
    if (length <= 0) {
        return;
    }
    const byte* p = static_cast<const byte*>(data);
    if (length < crc32FoldMinimum) {
        crc = Crc32Slicing(crc, p, length);
        return;
    }
    const int folded = length & ~15;
    crc = Crc32Slicing(Crc32Folding(crc, p, folded), p + folded, length - folded);
}

void CRC32_Update(uint32_t& crc, const void* data, int length) {
    // Short inputs go straight to the tables, without even asking about the processor.
    if (length >= crc32FoldMinimum && CRC32_HasHardwareSupport()) {
        CRC32_UpdateHardware(crc, data, length);
    } else {
        CRC32_UpdatePortable(crc, data, length);
    }
}

bool CRC32_ProbeHardware() {
    unsigned int eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    return (ecx & bit_PCLMUL) != 0;
}

bool CRC32_HasHardwareSupport() {
    static const bool hasHardware = CRC32_ProbeHardware();
    return hasHardware;
}

const char* CRC32_UpdateName() {
    return CRC32_HasHardwareSupport() ? "carry-less multiplication" : "slicing-by-16";
}

void CRC32_UpdateByte(uint32_t& crc, byte value) {
    crc = (crc >> 8) ^ crc32Table[(crc ^ value) & 0xFF];
}

void CRC32_Finish(uint32_t& crc) {
    crc = ~crc;
}

uint32_t CRC32_Checksum(const void* data, int length) {
    uint32_t crc;
    CRC32_Init(crc);
    CRC32_Update(crc, data, length);
    CRC32_Finish(crc);
    return crc;
}

//
// CRC-16
//

uint16_t CRC16_Init(uint16_t& crc) {
    crc = 0xFFFF;
    return crc;
}

void CRC16_UpdateByte(uint16_t& crc, byte value) {
    crc = static_cast<uint16_t>((crc << 8) ^ crc16Table[((crc >> 8) ^ value) & 0xFF]);
}

void CRC16_Update(uint16_t& crc, const void* data, int length) {
    const byte* p = static_cast<const byte*>(data);
    for (int i = 0; i < length; i++) {
        CRC16_UpdateByte(crc, p[i]);
    }
}

void CRC16_Finish(uint16_t&) {}

uint16_t CRC16_Checksum(const void* data, int length) {
    uint16_t crc;
    CRC16_Init(crc);
    CRC16_Update(crc, data, length);
    CRC16_Finish(crc);
    return crc;
}

//
// CRC-8
//

uint8_t CRC8_Init(uint8_t& crc) {
    crc = 0;
    return crc;
}

void CRC8_UpdateByte(uint8_t& crc, byte value) {
    crc = crc8Table[crc ^ value];
}

void CRC8_Update(uint8_t& crc, const void* data, int length) {
    const byte* p = static_cast<const byte*>(data);
    for (int i = 0; i < length; i++) {
        CRC8_UpdateByte(crc, p[i]);
    }
}

void CRC8_Finish(uint8_t&) {}

uint8_t CRC8_Checksum(const void* data, int length) {
    uint8_t crc;
    CRC8_Init(crc);
    CRC8_Update(crc, data, length);
    CRC8_Finish(crc);
    return crc;
}

//
// 7-bit symbols
//

uint32_t Checksum7_Init(uint32_t& value) {
    value = 0;
    return value;
}

void Checksum7_UpdateByte(uint32_t& value, byte symbol) {
    value = (value >> 7) ^ checksum7Table[(value ^ symbol) & 0x7F];
}

void Checksum7_Update(uint32_t& value, const void* data, int length) {
    const byte* p = static_cast<const byte*>(data);
    for (int i = 0; i < length; i++) {
        Checksum7_UpdateByte(value, p[i]);
    }
}

void Checksum7_Finish(uint32_t&) {}

uint32_t Checksum7_Checksum(const void* data, int length) {
    uint32_t value;
    Checksum7_Init(value);
    Checksum7_Update(value, data, length);
    Checksum7_Finish(value);
    return value;
}

//
// MD4 and MD5
//

void MD4_Init(MD4_Context* ctx) {
    MDx_Init(ctx);
}

void MD4_Update(MD4_Context* ctx, const void* data, uint32_t length) {
    MDx_Update<MD4_Context, MD4_Transform>(ctx, data, length);
}

void MD4_Final(MD4_Context* ctx, byte out[16]) {
    MDx_Final<MD4_Context, MD4_Transform>(ctx, out);
}

void MD5_Init(MD5_Context* ctx) {
    MDx_Init(ctx);
}

void MD5_Update(MD5_Context* ctx, const void* data, uint32_t length) {
    MDx_Update<MD5_Context, MD5_Transform>(ctx, data, length);
}

void MD5_Final(MD5_Context* ctx, byte out[16]) {
    MDx_Final<MD5_Context, MD5_Transform>(ctx, out);
}

uint32_t MD4_Checksum(const void* data, int length) {
    MD4_Context ctx;
    byte digest[16];
    MD4_Init(&ctx);
    MD4_Update(&ctx, data, length > 0 ? static_cast<uint32_t>(length) : 0);
    MD4_Final(&ctx, digest);
    return FoldDigest(digest);
}

uint32_t MD5_Checksum(const void* data, int length) {
    MD5_Context ctx;
    byte digest[16];
    MD5_Init(&ctx);
    MD5_Update(&ctx, data, length > 0 ? static_cast<uint32_t>(length) : 0);
    MD5_Final(&ctx, digest);
    return FoldDigest(digest);
}

bool MD5_FileHexDigest(const char* path, char out[33]) {
    if (out != nullptr) {
        out[0] = '\0';
    }
    if (path == nullptr || path[0] == '\0' || out == nullptr) {
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    constexpr size_t chunkSize = 65536;
    const std::unique_ptr<byte[]> chunk(new byte[chunkSize]);
    MD5_Context ctx;
    MD5_Init(&ctx);
    for (;;) {
        const size_t got = std::fread(chunk.get(), 1, chunkSize, file);
        if (got > 0) {
            MD5_Update(&ctx, chunk.get(), static_cast<uint32_t>(got));
        }
        if (got < chunkSize) {
            break;
        }
    }
    if (std::ferror(file)) {
        std::fclose(file);
        return false;
    }
    std::fclose(file);

    byte digest[16];
    MD5_Final(&ctx, digest);
    static const char hexDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; i++) {
        out[2 * i] = hexDigits[digest[i] >> 4];
        out[2 * i + 1] = hexDigits[digest[i] & 0x0F];
    }
    out[32] = '\0';
    return true;
}
