// SHA-256, HMAC-SHA256, PBKDF2 and the secret-handling helpers. The SHA-extension
// transform lives in SHA256Hardware.cpp, the one file built with those instructions
// enabled; everything here runs on any x86-64.

#include "corelib/hash/SHA256.h"

#include <cpuid.h>

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t LoadBigEndian32(const byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void StoreBigEndian32(byte* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

inline void StoreBigEndian64(byte* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// One round; the caller rotates the names of the working variables instead of moving
// their values, so a round costs no register copies.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                                              \
    do {                                                                                                     \
        const uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +                    \
                            (g ^ (e & (f ^ g))) + SHA256_roundConstants[i] + w[i];                           \
        const uint32_t t2 =                                                                                  \
            (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) | (c & (a | b)));             \
        d += t1;                                                                                             \
        h = t1 + t2;                                                                                         \
    } while (0)

// HMAC of two pieces fed back to back, so PBKDF2 can append the block number to the
// salt without copying the salt.
void HMAC_ComputeTwoPieces(const HMAC_SHA256_Context* ctx, const void* first, size_t firstLength,
                           const void* second, size_t secondLength, byte out[SHA256_DIGEST_SIZE]) {
    byte innerDigest[SHA256_DIGEST_SIZE];
    SHA256_Context inner = ctx->inner;
    SHA256_Update(&inner, first, firstLength);
    SHA256_Update(&inner, second, secondLength);
    SHA256_Final(&inner, innerDigest);
    SHA256_Context outer = ctx->outer;
    SHA256_Update(&outer, innerDigest, sizeof(innerDigest));
    SHA256_Final(&outer, out);
    Crypto_SecureZero(innerDigest, sizeof(innerDigest));
}

} // namespace

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
alignas(16) const uint32_t SHA256_roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

//
// Block transforms
//

void SHA256_TransformPortable(uint32_t state[8], const byte* blocks, size_t numBlocks) {
    uint32_t w[64];
    for (; numBlocks > 0; numBlocks--, blocks += SHA256_BLOCK_SIZE) {
        for (int i = 0; i < 16; i++) {
            w[i] = LoadBigEndian32(blocks + 4 * i);
        }
        for (int i = 16; i < 64; i++) {
            const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; i += 8) {
            SHA256_ROUND(a, b, c, d, e, f, g, h, i + 0);
            SHA256_ROUND(h, a, b, c, d, e, f, g, i + 1);
            SHA256_ROUND(g, h, a, b, c, d, e, f, i + 2);
            SHA256_ROUND(f, g, h, a, b, c, d, e, i + 3);
            SHA256_ROUND(e, f, g, h, a, b, c, d, i + 4);
            SHA256_ROUND(d, e, f, g, h, a, b, c, i + 5);
            SHA256_ROUND(c, d, e, f, g, h, a, b, i + 6);
            SHA256_ROUND(b, c, d, e, f, g, h, a, i + 7);
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    // The schedule is derived from the message, which may be a key.
    Crypto_SecureZero(w, sizeof(w));
}

void SHA256_TransformAutomatic(uint32_t state[8], const byte* blocks, size_t numBlocks) {
    if (SHA256_HasHardwareSupport()) {
        SHA256_TransformHardware(state, blocks, numBlocks);
    } else {
        SHA256_TransformPortable(state, blocks, numBlocks);
    }
}

bool SHA256_ProbeHardware() {
    unsigned int eax, ebx, ecx, edx;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return false;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool sha = (ebx & (1u << 29)) != 0;
    return ssse3 && sse41 && sha;
}

bool SHA256_HasHardwareSupport() {
    static const bool hasHardware = SHA256_ProbeHardware();
    return hasHardware;
}

const char* SHA256_TransformName() {
    return SHA256_HasHardwareSupport() ? "x86 SHA extensions" : "portable";
}

//
// Streaming SHA-256
//

void SHA256_Init(SHA256_Context* ctx) {
    SHA256_InitWithTransform(ctx, SHA256_TransformAutomatic);
}

void SHA256_InitWithTransform(SHA256_Context* ctx, SHA256_TransformFunc transform) {
    std::memcpy(ctx->state, initialState, sizeof(initialState));
    ctx->total = 0;
    std::memset(ctx->buffer, 0, sizeof(ctx->buffer));
    ctx->used = 0;
    ctx->transform = transform;
}

void SHA256_Update(SHA256_Context* ctx, const void* data, uint64_t length) {
    if (length == 0) {
        return;
    }
    const byte* in = static_cast<const byte*>(data);
    ctx->total += length;
    if (ctx->used > 0) {
        const uint64_t room = SHA256_BLOCK_SIZE - ctx->used;
        const uint64_t fill = length < room ? length : room;
        std::memcpy(ctx->buffer + ctx->used, in, fill);
        ctx->used += fill;
        in += fill;
        length -= fill;
        if (ctx->used < SHA256_BLOCK_SIZE) {
            return;
        }
        ctx->transform(ctx->state, ctx->buffer, 1);
        ctx->used = 0;
    }
    // Whole blocks straight from the caller's memory.
    const uint64_t numBlocks = length / SHA256_BLOCK_SIZE;
    if (numBlocks > 0) {
        ctx->transform(ctx->state, in, numBlocks);
        in += numBlocks * SHA256_BLOCK_SIZE;
        length -= numBlocks * SHA256_BLOCK_SIZE;
    }
    if (length > 0) {
        std::memcpy(ctx->buffer, in, length);
        ctx->used = length;
    }
}

void SHA256_Final(SHA256_Context* ctx, byte out[SHA256_DIGEST_SIZE]) {
    const uint64_t bitLength = ctx->total * 8;
    ctx->buffer[ctx->used++] = 0x80;
    if (ctx->used > SHA256_BLOCK_SIZE - 8) {
        std::memset(ctx->buffer + ctx->used, 0, SHA256_BLOCK_SIZE - ctx->used);
        ctx->transform(ctx->state, ctx->buffer, 1);
        ctx->used = 0;
    }
    std::memset(ctx->buffer + ctx->used, 0, SHA256_BLOCK_SIZE - 8 - ctx->used);
    StoreBigEndian64(ctx->buffer + SHA256_BLOCK_SIZE - 8, bitLength);
    ctx->transform(ctx->state, ctx->buffer, 1);
    for (int i = 0; i < 8; i++) {
        StoreBigEndian32(out + 4 * i, ctx->state[i]);
    }
    const SHA256_TransformFunc transform = ctx->transform;
    Crypto_SecureZero(ctx, sizeof(*ctx));
    SHA256_InitWithTransform(ctx, transform);
}

void SHA256_Digest(const void* data, uint64_t length, byte out[SHA256_DIGEST_SIZE]) {
    SHA256_Context ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, data, length);
    SHA256_Final(&ctx, out);
    Crypto_SecureZero(&ctx, sizeof(ctx));
}

void SHA256_DigestPortable(const void* data, uint64_t length, byte out[SHA256_DIGEST_SIZE]) {
    SHA256_Context ctx;
    SHA256_InitWithTransform(&ctx, SHA256_TransformPortable);
    SHA256_Update(&ctx, data, length);
    SHA256_Final(&ctx, out);
    Crypto_SecureZero(&ctx, sizeof(ctx));
}

//
// HMAC-SHA256 and PBKDF2
//

void HMAC_SHA256_Init(const void* key, size_t keyLength, HMAC_SHA256_Context* ctx) {
    byte keyBlock[SHA256_BLOCK_SIZE] = {};
    byte pad[SHA256_BLOCK_SIZE];
    if (keyLength > SHA256_BLOCK_SIZE) {
        SHA256_Digest(key, keyLength, keyBlock);
    } else if (keyLength > 0) {
        std::memcpy(keyBlock, key, keyLength);
    }
    for (int i = 0; i < SHA256_BLOCK_SIZE; i++) {
        pad[i] = keyBlock[i] ^ 0x36;
    }
    SHA256_Init(&ctx->inner);
    SHA256_Update(&ctx->inner, pad, sizeof(pad));
    for (int i = 0; i < SHA256_BLOCK_SIZE; i++) {
        pad[i] = keyBlock[i] ^ 0x5c;
    }
    SHA256_Init(&ctx->outer);
    SHA256_Update(&ctx->outer, pad, sizeof(pad));
    Crypto_SecureZero(keyBlock, sizeof(keyBlock));
    Crypto_SecureZero(pad, sizeof(pad));
}

void HMAC_SHA256_Compute(const HMAC_SHA256_Context* ctx, const void* data, size_t length,
                         byte out[SHA256_DIGEST_SIZE]) {
    HMAC_ComputeTwoPieces(ctx, data, length, nullptr, 0, out);
}

void HMAC_SHA256(const void* key, size_t keyLength, const void* data, size_t length,
                 byte out[SHA256_DIGEST_SIZE]) {
    HMAC_SHA256_Context ctx;
    HMAC_SHA256_Init(key, keyLength, &ctx);
    HMAC_SHA256_Compute(&ctx, data, length, out);
    Crypto_SecureZero(&ctx, sizeof(ctx));
}

bool PBKDF2_HMAC_SHA256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                        uint32_t iterations, byte* out, size_t outLength) {
    if ((passwordLength != 0 && password == nullptr) || (saltLength != 0 && salt == nullptr) ||
        out == nullptr || outLength == 0 || outLength > SHA256_DIGEST_SIZE || iterations == 0) {
        return false;
    }
    HMAC_SHA256_Context ctx;
    HMAC_SHA256_Init(password, passwordLength, &ctx);

    static constexpr byte firstBlockIndex[4] = {0, 0, 0, 1};
    byte u[SHA256_DIGEST_SIZE];
    byte t[SHA256_DIGEST_SIZE];
    HMAC_ComputeTwoPieces(&ctx, salt, saltLength, firstBlockIndex, sizeof(firstBlockIndex), u);
    std::memcpy(t, u, sizeof(t));
    for (uint32_t i = 1; i < iterations; i++) {
        HMAC_SHA256_Compute(&ctx, u, sizeof(u), u);
        for (int j = 0; j < SHA256_DIGEST_SIZE; j++) {
            t[j] ^= u[j];
        }
    }
    std::memcpy(out, t, outLength);

    Crypto_SecureZero(u, sizeof(u));
    Crypto_SecureZero(t, sizeof(t));
    Crypto_SecureZero(&ctx, sizeof(ctx));
    return true;
}

//
// Secrets
//

void Crypto_SecureZero(void* ptr, size_t length) {
    if (length == 0) {
        return;
    }
    std::memset(ptr, 0, length);
    // The empty statement claims to read the memory, so the stores above are not dead.
    __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

void Crypto_WipeKeyBlock(void* ptr) {
    Crypto_SecureZero(ptr, 128);
}

bool Crypto_ConstantTimeEqual(const void* a, const void* b, size_t length) {
    if (length == 0) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    const byte* pa = static_cast<const byte*>(a);
    const byte* pb = static_cast<const byte*>(b);
    // Volatile keeps the compiler from turning the loop into one that stops early.
    volatile byte difference = 0;
    for (size_t i = 0; i < length; i++) {
        difference = difference | (pa[i] ^ pb[i]);
    }
    return difference == 0;
}
