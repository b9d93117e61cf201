#pragma once
// SHA-256 (FIPS 180-4) with a portable block transform and one built on the x86 SHA
// extensions, picked at run time; HMAC-SHA256 (RFC 2104); PBKDF2-HMAC-SHA256 (RFC 8018)
// for one output block; and the two helpers every holder of a secret uses: a wipe the
// optimizer may not drop and a comparison whose time does not depend on the data.

#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

constexpr int SHA256_BLOCK_SIZE = 64;
constexpr int SHA256_DIGEST_SIZE = 32;

// The round constants, shared by both transforms (16-byte aligned for vector loads).
extern const uint32_t SHA256_roundConstants[64];

// Compresses numBlocks whole 64-byte blocks into the chaining value.
typedef void (*SHA256_TransformFunc)(uint32_t state[8], const byte* blocks, size_t numBlocks);

struct SHA256_Context {
    uint32_t state[8];              // chaining value
    uint64_t total;                 // bytes fed so far
    byte buffer[SHA256_BLOCK_SIZE]; // the partial block
    uint64_t used;                  // bytes waiting in buffer, 0 to 63 between calls
    SHA256_TransformFunc transform;
};

// Both contexts are already fed their padded key blocks, so one keyed context
// authenticates any number of messages.
struct HMAC_SHA256_Context {
    SHA256_Context inner;
    SHA256_Context outer;
};

// The block transforms. The hardware one runs only on a processor that has the SHA
// extensions (SHA256_HasHardwareSupport); the automatic one asks on every call.
void SHA256_TransformPortable(uint32_t state[8], const byte* blocks, size_t numBlocks);
void SHA256_TransformHardware(uint32_t state[8], const byte* blocks, size_t numBlocks);
void SHA256_TransformAutomatic(uint32_t state[8], const byte* blocks, size_t numBlocks);

void SHA256_Init(SHA256_Context* ctx);
void SHA256_InitWithTransform(SHA256_Context* ctx, SHA256_TransformFunc transform);
void SHA256_Update(SHA256_Context* ctx, const void* data, uint64_t length);
// Writes the digest, wipes the context and initializes it again (same transform), so
// it is ready for the next message.
void SHA256_Final(SHA256_Context* ctx, byte out[SHA256_DIGEST_SIZE]);

void SHA256_Digest(const void* data, uint64_t length, byte out[SHA256_DIGEST_SIZE]);
void SHA256_DigestPortable(const void* data, uint64_t length, byte out[SHA256_DIGEST_SIZE]);

// Whether the processor has SSSE3, SSE4.1 and the SHA extensions: tested once, on first
// use, and remembered. ProbeHardware makes the test again on every call.
bool SHA256_HasHardwareSupport();
bool SHA256_ProbeHardware();
// "x86 SHA extensions" or "portable".
const char* SHA256_TransformName();

void HMAC_SHA256_Init(const void* key, size_t keyLength, HMAC_SHA256_Context* ctx);
// The keyed context is left as it was.
void HMAC_SHA256_Compute(const HMAC_SHA256_Context* ctx, const void* data, size_t length,
                         byte out[SHA256_DIGEST_SIZE]);
void HMAC_SHA256(const void* key, size_t keyLength, const void* data, size_t length,
                 byte out[SHA256_DIGEST_SIZE]);

// Derives 1 to 32 bytes (the first PBKDF2 block). False, with nothing written, for a null
// pointer with a non-zero length, a null output, an output length of 0 or over 32, or
// no iterations.
bool PBKDF2_HMAC_SHA256(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                        uint32_t iterations, byte* out, size_t outLength);

// Zeroes length bytes with stores that are never removed as dead.
void Crypto_SecureZero(void* ptr, size_t length);
// Zeroes exactly 128 bytes: the caller's storage must be at least that large (a
// SHA256_Context kept in a 128-byte key block).
void Crypto_WipeKeyBlock(void* ptr);
// Equality of two byte strings in a time that depends only on the length. A length of 0
// is equal whatever the pointers; otherwise a null pointer is unequal.
bool Crypto_ConstantTimeEqual(const void* a, const void* b, size_t length);
