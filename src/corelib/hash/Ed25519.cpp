// Ed25519 verification. Field elements are sixteen signed 64-bit limbs of 16 bits (radix
// 2^16) so every product fits a 64-bit multiply without carries in between; points are in
// extended twisted Edwards coordinates. The scalar multiplications run the same steps for
// every scalar (masked swaps, no branches on its bits) even though a verification only
// handles public data, so the code cannot become a timing oracle if reused.

#include "corelib/hash/Ed25519.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace {

//
// SHA-512
//

constexpr uint64_t sha512Initial[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                       0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                       0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

constexpr uint64_t sha512Constants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

inline uint64_t LoadBigEndian64(const byte* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBigEndian64(byte* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

//
// Field arithmetic modulo p = 2^255 - 19
//

typedef int64_t Fe[16];

constexpr Fe feZero = {};
constexpr Fe feOne = {1};
// d = -121665/121666, 2d, the base point's coordinates and a square root of -1.
constexpr Fe feD = {0x78a3, 0x1359, 0x4dca, 0x75eb, 0xd8ab, 0x4141, 0x0a4d, 0x0070,
                    0xe898, 0x7779, 0x4079, 0x8cc7, 0xfe73, 0x2b6f, 0x6cee, 0x5203};
constexpr Fe feD2 = {0xf159, 0x26b2, 0x9b94, 0xebd6, 0xb156, 0x8283, 0x149a, 0x00e0,
                     0xd130, 0xeef3, 0x80f2, 0x198e, 0xfce7, 0x56df, 0xd9dc, 0x2406};
constexpr Fe feBaseX = {0xd51a, 0x8f25, 0x2d60, 0xc956, 0xa7b2, 0x9525, 0xc760, 0x692c,
                        0xdc5c, 0xfdd6, 0xe231, 0xc0a4, 0x53fe, 0xcd6e, 0x36d3, 0x2169};
constexpr Fe feBaseY = {0x6658, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666,
                        0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666};
constexpr Fe feSqrtMinusOne = {0xa0b0, 0x4a0e, 0x1b27, 0xc4ee, 0xe478, 0xad2f, 0x1806, 0x2f43,
                               0xd7a7, 0x3dfb, 0x0099, 0x2b4d, 0xdf0b, 0x4fc1, 0x2480, 0x2b83};

// The group order L = 2^252 + 27742317777372353535851937790883648493, one byte per entry.
constexpr int64_t groupOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                    0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

void FeCopy(Fe out, const Fe a) {
    std::memcpy(out, a, sizeof(Fe));
}

// Moves each limb's bits above 16 into the next limb; the carry out of the top limb is
// worth 2^256 = 38 (mod p) and goes back into limb 0.
void FeCarry(Fe o) {
    for (int i = 0; i < 16; i++) {
        const int64_t carry = o[i] >> 16;
        o[i] -= carry * 65536;
        if (i < 15) {
            o[i + 1] += carry;
        } else {
            o[0] += 38 * carry;
        }
    }
}

// Exchanges a and b when bit is 1, leaves them when it is 0, without a branch.
void FeSwap(Fe a, Fe b, int64_t bit) {
    const int64_t mask = ~(bit - 1);
    for (int i = 0; i < 16; i++) {
        const int64_t t = mask & (a[i] ^ b[i]);
        a[i] ^= t;
        b[i] ^= t;
    }
}

void FePack(byte out[32], const Fe n) {
    Fe t;
    Fe m;
    FeCopy(t, n);
    FeCarry(t);
    FeCarry(t);
    FeCarry(t);
    // The value is now below 2^256 < 3p: subtract p twice, keeping the difference only
    // when it did not borrow.
    for (int pass = 0; pass < 2; pass++) {
        m[0] = t[0] - 0xffed;
        for (int i = 1; i < 15; i++) {
            m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
            m[i - 1] &= 0xffff;
        }
        m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
        m[14] &= 0xffff;
        const int64_t borrow = (m[15] >> 16) & 1;
        FeSwap(t, m, 1 - borrow);
    }
    for (int i = 0; i < 16; i++) {
        out[2 * i] = static_cast<byte>(t[i] & 0xff);
        out[2 * i + 1] = static_cast<byte>((t[i] >> 8) & 0xff);
    }
}

// Byte strings equal or not, with every byte looked at: 0 when equal.
int Verify32(const byte* a, const byte* b) {
    unsigned int difference = 0;
    for (int i = 0; i < 32; i++) {
        difference |= static_cast<unsigned int>(a[i] ^ b[i]);
    }
    return static_cast<int>((1 & ((difference - 1) >> 8)) - 1);
}

int FeNotEqual(const Fe a, const Fe b) {
    byte packedA[32];
    byte packedB[32];
    FePack(packedA, a);
    FePack(packedB, b);
    return Verify32(packedA, packedB);
}

int FeParity(const Fe a) {
    byte packed[32];
    FePack(packed, a);
    return packed[0] & 1;
}

void FeUnpack(Fe out, const byte in[32]) {
    for (int i = 0; i < 16; i++) {
        out[i] = in[2 * i] + (static_cast<int64_t>(in[2 * i + 1]) << 8);
    }
    out[15] &= 0x7fff;
}

void FeAdd(Fe out, const Fe a, const Fe b) {
    for (int i = 0; i < 16; i++) {
        out[i] = a[i] + b[i];
    }
}

void FeSub(Fe out, const Fe a, const Fe b) {
    for (int i = 0; i < 16; i++) {
        out[i] = a[i] - b[i];
    }
}

void FeMul(Fe out, const Fe a, const Fe b) {
    int64_t t[31] = {};
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            t[i + j] += a[i] * b[j];
        }
    }
    for (int i = 0; i < 15; i++) {
        t[i] += 38 * t[i + 16];
    }
    for (int i = 0; i < 16; i++) {
        out[i] = t[i];
    }
    FeCarry(out);
    FeCarry(out);
}

void FeSquare(Fe out, const Fe a) {
    FeMul(out, a, a);
}

// a^(p - 2) = 1/a: p - 2 = 2^255 - 21 has every bit from 254 down set except bits 4 and 2.
void FeInvert(Fe out, const Fe a) {
    Fe c;
    FeCopy(c, a);
    for (int bit = 253; bit >= 0; bit--) {
        FeSquare(c, c);
        if (bit != 2 && bit != 4) {
            FeMul(c, c, a);
        }
    }
    FeCopy(out, c);
}

// a^((p - 5) / 8) = a^(2^252 - 3), for the square root in point decoding.
void FePow2523(Fe out, const Fe a) {
    Fe c;
    FeCopy(c, a);
    for (int bit = 250; bit >= 0; bit--) {
        FeSquare(c, c);
        if (bit != 1) {
            FeMul(c, c, a);
        }
    }
    FeCopy(out, c);
}

//
// Points
//

struct Point {
    Fe x, y, z, t;
};

void PointSwap(Point& p, Point& q, int64_t bit) {
    FeSwap(p.x, q.x, bit);
    FeSwap(p.y, q.y, bit);
    FeSwap(p.z, q.z, bit);
    FeSwap(p.t, q.t, bit);
}

// p += q with the complete addition law, so doubling needs no separate formula.
void PointAdd(Point& p, const Point& q) {
    Fe a, b, c, d, t, e, f, g, h;
    FeSub(a, p.y, p.x);
    FeSub(t, q.y, q.x);
    FeMul(a, a, t);
    FeAdd(b, p.x, p.y);
    FeAdd(t, q.x, q.y);
    FeMul(b, b, t);
    FeMul(c, p.t, q.t);
    FeMul(c, c, feD2);
    FeMul(d, p.z, q.z);
    FeAdd(d, d, d);
    FeSub(e, b, a);
    FeSub(f, d, c);
    FeAdd(g, d, c);
    FeAdd(h, b, a);
    FeMul(p.x, e, f);
    FeMul(p.y, h, g);
    FeMul(p.z, g, f);
    FeMul(p.t, e, h);
}

void EncodePoint(byte out[32], const Point& p) {
    Fe zInverse, x, y;
    FeInvert(zInverse, p.z);
    FeMul(x, p.x, zInverse);
    FeMul(y, p.y, zInverse);
    FePack(out, y);
    out[31] ^= static_cast<byte>(FeParity(x) << 7);
}

// Ladder over all 256 bits; q is used as scratch.
void ScalarMult(Point& p, Point& q, const byte scalar[32]) {
    FeCopy(p.x, feZero);
    FeCopy(p.y, feOne);
    FeCopy(p.z, feOne);
    FeCopy(p.t, feZero);
    for (int i = 255; i >= 0; i--) {
        const int64_t bit = (scalar[i / 8] >> (i & 7)) & 1;
        PointSwap(p, q, bit);
        PointAdd(q, p);
        PointAdd(p, p);
        PointSwap(p, q, bit);
    }
}

void ScalarMultBase(Point& p, const byte scalar[32]) {
    Point q;
    FeCopy(q.x, feBaseX);
    FeCopy(q.y, feBaseY);
    FeCopy(q.z, feOne);
    FeMul(q.t, feBaseX, feBaseY);
    ScalarMult(p, q, scalar);
}

// The encoded y (bit 255 aside) below p. RFC 8032 makes decoding fail for y >= p: those
// spellings would give one point a second name, and a second hash input.
bool EncodingIsCanonical(const byte in[32]) {
    // p = 2^255 - 19 is 0xed, thirty 0xff bytes and 0x7f, little-endian.
    if ((in[31] & 0x7f) != 0x7f) {
        return true;
    }
    for (int i = 30; i > 0; i--) {
        if (in[i] != 0xff) {
            return true;
        }
    }
    return in[0] < 0xed;
}

// Decodes a public key into -A, the form the verification equation wants. False for a
// non-canonical y, for a y with no x on the curve, and for x = 0 with the sign bit set.
bool DecodeNegated(Point& r, const byte in[32]) {
    if (!EncodingIsCanonical(in)) {
        return false;
    }
    Fe t, check, u, v, v2, v4, v6;
    FeCopy(r.z, feOne);
    FeUnpack(r.y, in);
    FeSquare(u, r.y);
    FeMul(v, u, feD);
    FeSub(u, u, r.z); // u = y^2 - 1
    FeAdd(v, r.z, v); // v = d y^2 + 1

    // x = (u v^7)^((p - 5) / 8) u v^3, a square root of u / v up to a factor sqrt(-1).
    FeSquare(v2, v);
    FeSquare(v4, v2);
    FeMul(v6, v4, v2);
    FeMul(t, v6, u);
    FeMul(t, t, v);
    FePow2523(t, t);
    FeMul(t, t, u);
    FeMul(t, t, v);
    FeMul(t, t, v);
    FeMul(r.x, t, v);

    FeSquare(check, r.x);
    FeMul(check, check, v);
    if (FeNotEqual(check, u)) {
        FeMul(r.x, r.x, feSqrtMinusOne);
    }
    FeSquare(check, r.x);
    FeMul(check, check, v);
    if (FeNotEqual(check, u)) {
        return false;
    }
    if (!FeNotEqual(r.x, feZero) && (in[31] >> 7) != 0) {
        return false; // -0 is not a second name of 0
    }
    if (FeParity(r.x) == (in[31] >> 7)) {
        FeSub(r.x, feZero, r.x);
    }
    FeMul(r.t, r.x, r.y);
    return true;
}

// A point whose order divides 8 (the neutral point and the seven others of the small
// subgroup). Under such a key [k]A takes at most eight values whatever the message
// hashes to, so one signature would verify for many messages: no honest key is one.
bool HasSmallOrder(const Point& a) {
    Point eight = a;
    for (int i = 0; i < 3; i++) {
        PointAdd(eight, eight);
    }
    // Only the neutral point and (0, -1) have x = 0, and [8]A cannot be (0, -1): that
    // would give A order 16, which no point of the curve has.
    return !FeNotEqual(eight.x, feZero);
}

//
// Scalars modulo L
//

// x holds 64 bytes as signed limbs; folds the top 32 down with 2^252 = -(L - 2^252)
// (mod L), then the final subtraction.
void ReduceModL(byte out[32], int64_t x[64]) {
    for (int i = 63; i >= 32; i--) {
        int64_t carry = 0;
        int j;
        for (j = i - 32; j < i - 12; j++) {
            x[j] += carry - 16 * x[i] * groupOrder[j - (i - 32)];
            carry = (x[j] + 128) >> 8;
            x[j] -= carry * 256;
        }
        x[j] += carry;
        x[i] = 0;
    }
    int64_t carry = 0;
    for (int j = 0; j < 32; j++) {
        x[j] += carry - (x[31] >> 4) * groupOrder[j];
        carry = x[j] >> 8;
        x[j] &= 255;
    }
    for (int j = 0; j < 32; j++) {
        x[j] -= carry * groupOrder[j];
    }
    for (int i = 0; i < 32; i++) {
        x[i + 1] += x[i] >> 8;
        out[i] = static_cast<byte>(x[i] & 255);
    }
}

// S < L, from the most significant byte down.
bool ScalarIsCanonical(const byte s[32]) {
    for (int i = 31; i >= 0; i--) {
        if (s[i] < groupOrder[i]) {
            return true;
        }
        if (s[i] > groupOrder[i]) {
            return false;
        }
    }
    return false;
}

} // namespace

void SHA512_Block(uint64_t state[8], const byte block[128]) {
    uint64_t w[80];
    for (int i = 0; i < 16; i++) {
        w[i] = LoadBigEndian64(block + 8 * i);
    }
    for (int i = 16; i < 80; i++) {
        const uint64_t s0 = std::rotr(w[i - 15], 1) ^ std::rotr(w[i - 15], 8) ^ (w[i - 15] >> 7);
        const uint64_t s1 = std::rotr(w[i - 2], 19) ^ std::rotr(w[i - 2], 61) ^ (w[i - 2] >> 6);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 80; i++) {
        const uint64_t t1 = h + (std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41)) +
                            (g ^ (e & (f ^ g))) + sha512Constants[i] + w[i];
        const uint64_t t2 =
            (std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39)) + ((a & b) | (c & (a | b)));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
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

void SHA512_Digest(const void* data, uint64_t length, byte out[64]) {
    uint64_t state[8];
    std::memcpy(state, sha512Initial, sizeof(state));
    const byte* in = static_cast<const byte*>(data);
    uint64_t remaining = length;
    for (; remaining >= 128; in += 128, remaining -= 128) {
        SHA512_Block(state, in);
    }
    // One or two final blocks: the rest, 0x80, zeros, and the bit length in the last
    // 16 bytes (a 128-bit number whose top half is the top bits of length * 8).
    byte last[256] = {};
    if (remaining > 0) {
        std::memcpy(last, in, remaining);
    }
    last[remaining] = 0x80;
    const size_t finalSize = remaining < 112 ? 128 : 256;
    StoreBigEndian64(last + finalSize - 16, length >> 61);
    StoreBigEndian64(last + finalSize - 8, length << 3);
    SHA512_Block(state, last);
    if (finalSize == 256) {
        SHA512_Block(state, last + 128);
    }
    for (int i = 0; i < 8; i++) {
        StoreBigEndian64(out + 8 * i, state[i]);
    }
}

bool Ed25519_Verify(const byte signature[64], const void* message, uint64_t length,
                    const byte publicKey[32]) {
    if (signature == nullptr || publicKey == nullptr || (message == nullptr && length != 0)) {
        return false;
    }
    const byte* r = signature;
    const byte* s = signature + 32;
    if (!ScalarIsCanonical(s)) {
        return false;
    }
    // R is never decoded, but a non-canonical R is turned away here rather than left to
    // the comparison with the encoding of [S]B - [k]A.
    if (!EncodingIsCanonical(r)) {
        return false;
    }
    Point negatedKey;
    if (!DecodeNegated(negatedKey, publicKey) || HasSmallOrder(negatedKey)) {
        return false;
    }
    // No message in memory can be this long, and length + 64 would wrap around.
    if (length > std::numeric_limits<size_t>::max() - 64) {
        return false;
    }

    // k = SHA-512(R || A || message) mod L
    byte k[32];
    {
        const std::unique_ptr<byte[]> hashInput(new byte[length + 64]);
        std::memcpy(hashInput.get(), r, 32);
        std::memcpy(hashInput.get() + 32, publicKey, 32);
        if (length > 0) {
            std::memcpy(hashInput.get() + 64, message, length);
        }
        byte hash[64];
        SHA512_Digest(hashInput.get(), length + 64, hash);
        int64_t limbs[64];
        for (int i = 0; i < 64; i++) {
            limbs[i] = hash[i];
        }
        ReduceModL(k, limbs);
    }

    // [S]B - [k]A must encode to R exactly.
    Point p;
    Point q;
    ScalarMult(p, negatedKey, k);
    ScalarMultBase(q, s);
    PointAdd(p, q);
    byte encoded[32];
    EncodePoint(encoded, p);
    return Verify32(encoded, r) == 0;
}
