#pragma once
// Ed25519 signature verification (the plain variant, no context and no pre-hashing), with
// the SHA-512 it hashes with. Only verification: the engine never signs.

#include <cstdint>

#include "corelib/Defines.h"

// True exactly when the 64-byte signature (R then S) is valid for the message under the
// 32-byte public key. Every rejection is a plain false: a null signature or key, a null
// message with a non-zero length, S not below the group order, a key or R whose y is not
// below p, a key that is not a curve point (or that spells x = 0 with the sign bit set), a
// key of small order, or an R that does not match. The message may be null when its
// length is 0.
bool Ed25519_Verify(const byte signature[64], const void* message, uint64_t length, const byte publicKey[32]);

// SHA-512 (FIPS 180-4) of a byte string, and one compression of a 128-byte block.
void SHA512_Digest(const void* data, uint64_t length, byte out[64]);
void SHA512_Block(uint64_t state[8], const byte block[128]);
