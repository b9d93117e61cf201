// Ed25519 verification. Field elements are five 51-bit limbs (radix 2^51) multiplied
// through 128-bit products; points are in extended twisted Edwards coordinates. [S]B -
// [k]A is one double-scalar multiplication over signed sliding windows, with the odd
// multiples of the base point computed once. Everything a verification handles is
// public (key, signature and message), so the arithmetic runs in variable time.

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

// Five limbs of 51 bits, least significant first (radix 2^51): a product of two limbs fits
// 128 bits with room for the five-term sums, and the part of a product above 2^255 folds
// back multiplied by 19 (2^255 = 19 mod p). Limbs may run a few bits past 51 between
// carries; every operation below says what it takes and gives.
struct Fe {
    uint64_t v[5];
};

typedef unsigned __int128 uint128_t;

constexpr uint64_t limbMask = (uint64_t{1} << 51) - 1;

constexpr Fe feZero = {{0, 0, 0, 0, 0}};
constexpr Fe feOne = {{1, 0, 0, 0, 0}};
// d = -121665/121666, 2d and a square root of -1.
constexpr Fe feD = {{0x34dca135978a3, 0x1a8283b156ebd, 0x5e7a26001c029, 0x739c663a03cbb, 0x52036cee2b6ff}};
constexpr Fe feD2 = {{0x69b9426b2f159, 0x35050762add7a, 0x3cf44c0038052, 0x6738cc7407977, 0x2406d9dc56dff}};
constexpr Fe feSqrtMinusOne = {
    {0x61b274a0ea0b0, 0x0d5a5fc8f189d, 0x7ef5e9cbd0c60, 0x78595a6804c9e, 0x2b8324804fc1d}};
// The base point B: x, y (= 4/5) and x y.
constexpr Fe feBaseX = {
    {0x62d608f25d51a, 0x412a4b4f6592a, 0x75b7171a4b31d, 0x1ff60527118fe, 0x216936d3cd6e5}};
constexpr Fe feBaseY = {
    {0x6666666666658, 0x4cccccccccccc, 0x1999999999999, 0x3333333333333, 0x6666666666666}};
constexpr Fe feBaseT = {
    {0x68ab3a5b7dda3, 0x00eea2a5eadbb, 0x2af8df483c27e, 0x332b375274732, 0x67875f0fd78b7}};

// Moves each limb's bits above 51 into the next; the carry out of the top limb is worth
// 2^255 = 19 and goes back into limb 0. Limbs below 2^64 in, below 2^51 + 2^18 out.
inline void FeCarry(Fe& h) {
    uint64_t carry = 0;
    for (int i = 0; i < 5; i++) {
        h.v[i] += carry;
        carry = h.v[i] >> 51;
        h.v[i] &= limbMask;
    }
    h.v[0] += 19 * carry;
}

// No carry: limbs below 2^52 + 2^19 in, their sums out.
inline void FeAdd(Fe& out, const Fe& a, const Fe& b) {
    for (int i = 0; i < 5; i++) {
        out.v[i] = a.v[i] + b.v[i];
    }
}

// a + 4p - b, carried, so no limb goes below zero: b's limbs must stay below 2^53 - 76
// (the sum of two carried values does), a's below 2^63.
inline void FeSub(Fe& out, const Fe& a, const Fe& b) {
    constexpr uint64_t fourP0 = 4 * (limbMask - 18);
    constexpr uint64_t fourP = 4 * limbMask;
    out.v[0] = a.v[0] + fourP0 - b.v[0];
    for (int i = 1; i < 5; i++) {
        out.v[i] = a.v[i] + fourP - b.v[i];
    }
    FeCarry(out);
}

inline void FeNeg(Fe& out, const Fe& a) {
    FeSub(out, feZero, a);
}

// Limbs up to 2^54 in; out carried (below 2^51 + 2^18).
inline void FeMul(Fe& out, const Fe& a, const Fe& b) {
    const uint64_t a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const uint64_t b0 = b.v[0], b1 = b.v[1], b2 = b.v[2], b3 = b.v[3], b4 = b.v[4];
    const uint64_t b1x19 = 19 * b1, b2x19 = 19 * b2, b3x19 = 19 * b3, b4x19 = 19 * b4;
    uint128_t t0 = static_cast<uint128_t>(a0) * b0 + static_cast<uint128_t>(a1) * b4x19 +
                   static_cast<uint128_t>(a2) * b3x19 + static_cast<uint128_t>(a3) * b2x19 +
                   static_cast<uint128_t>(a4) * b1x19;
    uint128_t t1 = static_cast<uint128_t>(a0) * b1 + static_cast<uint128_t>(a1) * b0 +
                   static_cast<uint128_t>(a2) * b4x19 + static_cast<uint128_t>(a3) * b3x19 +
                   static_cast<uint128_t>(a4) * b2x19;
    uint128_t t2 = static_cast<uint128_t>(a0) * b2 + static_cast<uint128_t>(a1) * b1 +
                   static_cast<uint128_t>(a2) * b0 + static_cast<uint128_t>(a3) * b4x19 +
                   static_cast<uint128_t>(a4) * b3x19;
    uint128_t t3 = static_cast<uint128_t>(a0) * b3 + static_cast<uint128_t>(a1) * b2 +
                   static_cast<uint128_t>(a2) * b1 + static_cast<uint128_t>(a3) * b0 +
                   static_cast<uint128_t>(a4) * b4x19;
    uint128_t t4 = static_cast<uint128_t>(a0) * b4 + static_cast<uint128_t>(a1) * b3 +
                   static_cast<uint128_t>(a2) * b2 + static_cast<uint128_t>(a3) * b1 +
                   static_cast<uint128_t>(a4) * b0;
    t1 += static_cast<uint64_t>(t0 >> 51);
    out.v[0] = static_cast<uint64_t>(t0) & limbMask;
    t2 += static_cast<uint64_t>(t1 >> 51);
    out.v[1] = static_cast<uint64_t>(t1) & limbMask;
    t3 += static_cast<uint64_t>(t2 >> 51);
    out.v[2] = static_cast<uint64_t>(t2) & limbMask;
    t4 += static_cast<uint64_t>(t3 >> 51);
    out.v[3] = static_cast<uint64_t>(t3) & limbMask;
    const uint64_t top = static_cast<uint64_t>(t4 >> 51);
    out.v[4] = static_cast<uint64_t>(t4) & limbMask;
    out.v[0] += 19 * top;
    out.v[1] += out.v[0] >> 51;
    out.v[0] &= limbMask;
}

// FeMul(out, a, a) with the repeated cross products taken once.
inline void FeSquare(Fe& out, const Fe& a) {
    const uint64_t a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const uint64_t a0x2 = 2 * a0, a1x2 = 2 * a1, a2x2 = 2 * a2, a3x2 = 2 * a3;
    const uint64_t a3x19 = 19 * a3, a4x19 = 19 * a4;
    uint128_t t0 = static_cast<uint128_t>(a0) * a0 + static_cast<uint128_t>(a1x2) * a4x19 +
                   static_cast<uint128_t>(a2x2) * a3x19;
    uint128_t t1 = static_cast<uint128_t>(a0x2) * a1 + static_cast<uint128_t>(a2x2) * a4x19 +
                   static_cast<uint128_t>(a3) * a3x19;
    uint128_t t2 = static_cast<uint128_t>(a0x2) * a2 + static_cast<uint128_t>(a1) * a1 +
                   static_cast<uint128_t>(a3x2) * a4x19;
    uint128_t t3 = static_cast<uint128_t>(a0x2) * a3 + static_cast<uint128_t>(a1x2) * a2 +
                   static_cast<uint128_t>(a4) * a4x19;
    uint128_t t4 = static_cast<uint128_t>(a0x2) * a4 + static_cast<uint128_t>(a1x2) * a3 +
                   static_cast<uint128_t>(a2) * a2;
    t1 += static_cast<uint64_t>(t0 >> 51);
    out.v[0] = static_cast<uint64_t>(t0) & limbMask;
    t2 += static_cast<uint64_t>(t1 >> 51);
    out.v[1] = static_cast<uint64_t>(t1) & limbMask;
    t3 += static_cast<uint64_t>(t2 >> 51);
    out.v[2] = static_cast<uint64_t>(t2) & limbMask;
    t4 += static_cast<uint64_t>(t3 >> 51);
    out.v[3] = static_cast<uint64_t>(t3) & limbMask;
    const uint64_t top = static_cast<uint64_t>(t4 >> 51);
    out.v[4] = static_cast<uint64_t>(t4) & limbMask;
    out.v[0] += 19 * top;
    out.v[1] += out.v[0] >> 51;
    out.v[0] &= limbMask;
}

// a^(2^n), n >= 1.
inline void FeSquareTimes(Fe& out, const Fe& a, int n) {
    FeSquare(out, a);
    for (int i = 1; i < n; i++) {
        FeSquare(out, out);
    }
}

// The 255 bits of y; bit 255 (the sign of x in a point encoding) is left out.
void FeUnpack(Fe& out, const byte in[32]) {
    uint64_t w[4];
    std::memcpy(w, in, 32);
    out.v[0] = w[0] & limbMask;
    out.v[1] = ((w[0] >> 51) | (w[1] << 13)) & limbMask;
    out.v[2] = ((w[1] >> 38) | (w[2] << 26)) & limbMask;
    out.v[3] = ((w[2] >> 25) | (w[3] << 39)) & limbMask;
    out.v[4] = (w[3] >> 12) & limbMask;
}

// The value fully reduced (0 to p - 1), 32 bytes little-endian.
void FePack(byte out[32], const Fe& a) {
    Fe h = a;
    FeCarry(h);
    // q = 1 exactly when h >= p, that is when h + 19 reaches 2^255 (h is below 2p here).
    uint64_t q = (h.v[0] + 19) >> 51;
    for (int i = 1; i < 5; i++) {
        q = (h.v[i] + q) >> 51;
    }
    // h - q p = h + 19 q - q 2^255: add, carry, and drop bit 255.
    h.v[0] += 19 * q;
    for (int i = 0; i < 4; i++) {
        h.v[i + 1] += h.v[i] >> 51;
        h.v[i] &= limbMask;
    }
    h.v[4] &= limbMask;
    const uint64_t w[4] = {h.v[0] | (h.v[1] << 51), (h.v[1] >> 13) | (h.v[2] << 38),
                           (h.v[2] >> 26) | (h.v[3] << 25), (h.v[3] >> 39) | (h.v[4] << 12)};
    std::memcpy(out, w, 32);
}

bool FeEqual(const Fe& a, const Fe& b) {
    byte packedA[32];
    byte packedB[32];
    FePack(packedA, a);
    FePack(packedB, b);
    return std::memcmp(packedA, packedB, 32) == 0;
}

bool FeIsZero(const Fe& a) {
    return FeEqual(a, feZero);
}

int FeParity(const Fe& a) {
    byte packed[32];
    FePack(packed, a);
    return packed[0] & 1;
}

// a^(2^250 - 1), the common head of the two exponentiations below, and a^11 on the way.
void FePow2250Minus1(Fe& out, Fe& a11, const Fe& a) {
    Fe a2, a9, t, e5, e10, e20, e50, e100;
    FeSquare(a2, a);
    FeSquareTimes(t, a2, 2);
    FeMul(a9, t, a);    // a^9
    FeMul(a11, a9, a2); // a^11
    FeSquare(t, a11);
    FeMul(e5, t, a9); // a^(2^5 - 1): each eN below is a^(2^N - 1)
    FeSquareTimes(t, e5, 5);
    FeMul(e10, t, e5);
    FeSquareTimes(t, e10, 10);
    FeMul(e20, t, e10);
    FeSquareTimes(t, e20, 20);
    FeMul(t, t, e20); // a^(2^40 - 1)
    FeSquareTimes(t, t, 10);
    FeMul(e50, t, e10);
    FeSquareTimes(t, e50, 50);
    FeMul(e100, t, e50);
    FeSquareTimes(t, e100, 100);
    FeMul(t, t, e100); // a^(2^200 - 1)
    FeSquareTimes(t, t, 50);
    FeMul(out, t, e50);
}

// a^(p - 2) = 1/a, with p - 2 = 2^255 - 21 = (2^250 - 1) 2^5 + 11.
void FeInvert(Fe& out, const Fe& a) {
    Fe a11, t;
    FePow2250Minus1(t, a11, a);
    FeSquareTimes(t, t, 5);
    FeMul(out, t, a11);
}

// a^((p - 5) / 8) = a^(2^252 - 3) = a^((2^250 - 1) 4 + 1), for square roots.
void FePow2523(Fe& out, const Fe& a) {
    Fe a11, t;
    FePow2250Minus1(t, a11, a);
    FeSquareTimes(t, t, 2);
    FeMul(out, t, a);
}

//
// Points
//

// Extended twisted Edwards coordinates: x = X/Z, y = Y/Z, x y = T/Z.
struct Point {
    Fe x, y, z, t;
};

// Projective (X : Y : Z), enough for doubling.
struct PointProjective {
    Fe x, y, z;
};

// The result of a doubling or an addition before its last multiplications:
// x = X/Z and y = Y/T.
struct PointCompleted {
    Fe x, y, z, t;
};

// A point ready to be added: Y + X, Y - X, Z and 2d T.
struct PointCached {
    Fe yPlusX, yMinusX, z, t2d;
};

void ToProjective(PointProjective& r, const PointCompleted& p) {
    FeMul(r.x, p.x, p.t);
    FeMul(r.y, p.y, p.z);
    FeMul(r.z, p.z, p.t);
}

void ToExtended(Point& r, const PointCompleted& p) {
    FeMul(r.x, p.x, p.t);
    FeMul(r.y, p.y, p.z);
    FeMul(r.z, p.z, p.t);
    FeMul(r.t, p.x, p.y);
}

void ToCached(PointCached& r, const Point& p) {
    FeAdd(r.yPlusX, p.y, p.x);
    FeSub(r.yMinusX, p.y, p.x);
    r.z = p.z;
    FeMul(r.t2d, p.t, feD2);
}

// 2p: x = 2xy / (y^2 - x^2), y = (y^2 + x^2) / (2 - (y^2 - x^2)), complete on this curve
// (the denominators are 1 + d x^2 y^2 and 1 - d x^2 y^2, never zero as d is no square).
void PointDouble(PointCompleted& r, const PointProjective& p) {
    Fe xx, yy, zz2, sum;
    FeSquare(xx, p.x);
    FeSquare(yy, p.y);
    FeSquare(zz2, p.z);
    FeAdd(zz2, zz2, zz2);
    FeAdd(sum, p.x, p.y);
    FeSquare(sum, sum);   // (X + Y)^2
    FeAdd(r.y, yy, xx);   // Y^2 + X^2
    FeSub(r.z, yy, xx);   // Y^2 - X^2
    FeSub(r.x, sum, r.y); // 2XY
    FeSub(r.t, zz2, r.z); // 2Z^2 - (Y^2 - X^2)
}

// p + q and p - q with the complete addition law: A = (Y1 - X1)(Y2 - X2),
// B = (Y1 + X1)(Y2 + X2), C = 2d T1 T2, D = 2 Z1 Z2; x = (B - A)/(D + C) and
// y = (B + A)/(D - C). Subtracting swaps Y2 + X2 with Y2 - X2 and negates C.
void PointAdd(PointCompleted& r, const Point& p, const PointCached& q) {
    Fe a, b, c, d;
    FeSub(a, p.y, p.x);
    FeMul(a, a, q.yMinusX);
    FeAdd(b, p.y, p.x);
    FeMul(b, b, q.yPlusX);
    FeMul(c, p.t, q.t2d);
    FeMul(d, p.z, q.z);
    FeAdd(d, d, d);
    FeSub(r.x, b, a);
    FeAdd(r.y, b, a);
    FeAdd(r.z, d, c);
    FeSub(r.t, d, c);
}

void PointSubtract(PointCompleted& r, const Point& p, const PointCached& q) {
    Fe a, b, c, d;
    FeSub(a, p.y, p.x);
    FeMul(a, a, q.yPlusX);
    FeAdd(b, p.y, p.x);
    FeMul(b, b, q.yMinusX);
    FeMul(c, p.t, q.t2d);
    FeMul(d, p.z, q.z);
    FeAdd(d, d, d);
    FeSub(r.x, b, a);
    FeAdd(r.y, b, a);
    FeSub(r.z, d, c);
    FeAdd(r.t, d, c);
}

void EncodePoint(byte out[32], const PointProjective& p) {
    Fe zInverse, x, y;
    FeInvert(zInverse, p.z);
    FeMul(x, p.x, zInverse);
    FeMul(y, p.y, zInverse);
    FePack(out, y);
    out[31] ^= static_cast<byte>(FeParity(x) << 7);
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
    Fe u, v, v3, t, check;
    r.z = feOne;
    FeUnpack(r.y, in);
    FeSquare(u, r.y);
    FeMul(v, u, feD);
    FeSub(u, u, feOne); // u = y^2 - 1
    FeAdd(v, v, feOne); // v = d y^2 + 1

    // x = (u v^7)^((p - 5) / 8) u v^3, a square root of u / v up to a factor sqrt(-1).
    FeSquare(v3, v);
    FeMul(v3, v3, v); // v^3
    FeSquare(t, v3);
    FeMul(t, t, v);
    FeMul(t, t, u); // u v^7
    FePow2523(t, t);
    FeMul(t, t, v3);
    FeMul(r.x, t, u);

    FeSquare(check, r.x);
    FeMul(check, check, v);
    if (!FeEqual(check, u)) {
        FeMul(r.x, r.x, feSqrtMinusOne);
        FeSquare(check, r.x);
        FeMul(check, check, v);
        if (!FeEqual(check, u)) {
            return false;
        }
    }
    if (FeIsZero(r.x) && (in[31] >> 7) != 0) {
        return false; // -0 is not a second name of 0
    }
    if (FeParity(r.x) == (in[31] >> 7)) {
        FeNeg(r.x, r.x);
    }
    FeMul(r.t, r.x, r.y);
    return true;
}

// A point whose order divides 8 (the neutral point and the seven others of the small
// subgroup). Under such a key [k]A takes at most eight values whatever the message
// hashes to, so one signature would verify for many messages: no honest key is one.
bool HasSmallOrder(const Point& a) {
    PointProjective p = {a.x, a.y, a.z};
    PointCompleted doubled;
    for (int i = 0; i < 3; i++) {
        PointDouble(doubled, p);
        ToProjective(p, doubled);
    }
    // Only the neutral point and (0, -1) have x = 0, and [8]A cannot be (0, -1): that
    // would give A order 16, which no point of the curve has.
    return FeIsZero(p.x);
}

// P, 3P, 5P, ... into `count` entries.
void OddMultiples(PointCached* out, int count, const Point& p) {
    PointCompleted sum;
    PointDouble(sum, PointProjective{p.x, p.y, p.z});
    Point twice;
    ToExtended(twice, sum);
    PointCached twiceCached;
    ToCached(twiceCached, twice);
    Point multiple = p;
    for (int i = 0; i < count; i++) {
        ToCached(out[i], multiple);
        if (i + 1 < count) {
            PointAdd(sum, multiple, twiceCached);
            ToExtended(multiple, sum);
        }
    }
}

// Window widths of the two scalars: the base point's table is made once, so it can be
// larger (64 entries) than the key's, which every verification makes anew (8 entries).
constexpr int baseWindow = 8;
constexpr int keyWindow = 5;

// The odd multiples of the base point, made once on first use.
struct BaseMultiples {
    PointCached odd[1 << (baseWindow - 2)];
    BaseMultiples() { OddMultiples(odd, 1 << (baseWindow - 2), Point{feBaseX, feBaseY, feOne, feBaseT}); }
};

const BaseMultiples& BaseTable() {
    static const BaseMultiples table;
    return table;
}

//
// Scalars modulo L
//

// The group order L = 2^252 + 27742317777372353535851937790883648493, one byte per entry.
constexpr int64_t groupOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                    0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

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

// x += 2^bit, for the windows below.
void AddPowerOfTwo(uint64_t x[5], int bit) {
    for (int word = bit / 64, shift = bit % 64; word < 5; word++, shift = 0) {
        const uint64_t before = x[word];
        x[word] += uint64_t{1} << shift;
        if (x[word] > before) {
            return;
        }
    }
}

// The scalar (below 2^253) as signed odd digits below 2^(width - 1) in magnitude, each
// followed by at least width - 1 zeros (the width-w non-adjacent form): scalar = sum of
// digits[i] 2^i. That keeps the additions to one per width + 1 bits or so, with tables of
// odd multiples only. Digits reach position 253 at most.
void SlidingWindow(int8_t digits[256], const byte scalar[32], int width) {
    uint64_t x[5] = {}; // a spare word: windows read past bit 255, carries go there
    std::memcpy(x, scalar, 32);
    std::memset(digits, 0, 256);
    const int half = 1 << (width - 1);
    for (int i = 0; i < 256;) {
        const int word = i / 64;
        const int shift = i % 64;
        uint64_t bits = x[word] >> shift;
        if (shift != 0) {
            bits |= x[word + 1] << (64 - shift);
        }
        if ((bits & 1) == 0) {
            i++;
            continue;
        }
        // The window's bits are not read again; a window above half stands for a
        // negative digit plus 2^width, which is carried into the bits above it.
        int digit = static_cast<int>(bits & static_cast<uint64_t>(2 * half - 1));
        if (digit > half) {
            digit -= 2 * half;
            AddPowerOfTwo(x, i + width);
        }
        digits[i] = static_cast<int8_t>(digit);
        i += width;
    }
}

// [s]B + [k]P for public scalars below L, one shared chain of doublings: the digits of s
// take their odd multiples of B from the table made once, those of k from a table of P
// made here. Variable time: it branches on the digits.
void DoubleScalarMult(PointProjective& r, const byte s[32], const byte k[32], const Point& p) {
    int8_t sDigits[256];
    int8_t kDigits[256];
    SlidingWindow(sDigits, s, baseWindow);
    SlidingWindow(kDigits, k, keyWindow);

    PointCached pMultiples[1 << (keyWindow - 2)];
    OddMultiples(pMultiples, 1 << (keyWindow - 2), p);
    const BaseMultiples& base = BaseTable();

    int i = 255;
    while (i >= 0 && sDigits[i] == 0 && kDigits[i] == 0) {
        i--;
    }
    r = PointProjective{feZero, feOne, feOne};
    PointCompleted c;
    Point e;
    for (; i >= 0; i--) {
        PointDouble(c, r);
        if (kDigits[i] > 0) {
            ToExtended(e, c);
            PointAdd(c, e, pMultiples[kDigits[i] / 2]);
        } else if (kDigits[i] < 0) {
            ToExtended(e, c);
            PointSubtract(c, e, pMultiples[-kDigits[i] / 2]);
        }
        if (sDigits[i] > 0) {
            ToExtended(e, c);
            PointAdd(c, e, base.odd[sDigits[i] / 2]);
        } else if (sDigits[i] < 0) {
            ToExtended(e, c);
            PointSubtract(c, e, base.odd[-sDigits[i] / 2]);
        }
        ToProjective(r, c);
    }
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
    PointProjective p;
    DoubleScalarMult(p, s, k, negatedKey);
    byte encoded[32];
    EncodePoint(encoded, p);
    return std::memcmp(encoded, r, 32) == 0;
}
