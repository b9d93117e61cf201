// The deflater: two multiplicative hashes (a 3-byte head that keeps only the latest position
// for short near matches, a 4-byte head with chains for the longer ones), a greedy parse for
// the fast levels and a lazy one above, and blocks of up to 32768 symbols that are priced
// exactly as stored, fixed and dynamic before the cheapest is written.

#include "render/image/Deflate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/image/Inflate.h"

namespace {

constexpr size_t MAX_SOURCE = 0x7fff0000;
constexpr int WINDOW = 32768;
constexpr int HASH4_SIZE = 32768;
constexpr int HASH3_SIZE = 16384;
constexpr int SYMBOLS_PER_BLOCK = 32768;
constexpr int MIN_MATCH = 3;
constexpr int MAX_MATCH = 258;
// A 3-byte match further back than this costs about as much as its literals.
constexpr int FAR_SHORT_MATCH = 4096;
constexpr uint32_t HASH_MULTIPLIER = 0x9E3779B1u;

constexpr int LITLEN_CODES = 286;
constexpr int DIST_CODES = 30;
constexpr int CODELEN_CODES = 19;
constexpr int MAX_BITS = 15;
constexpr int MAX_CODELEN_BITS = 7;

struct deflateLevel_t {
    uint16_t goodLength;
    uint16_t lazyLimit;
    uint16_t niceLength;
    uint16_t chainLimit;
    uint16_t lazyParse;
};

const deflateLevel_t kLevels[10] = {
    {0, 0, 0, 0, 0},         {4, 4, 8, 4, 0},         {4, 5, 16, 8, 0},     {4, 6, 32, 32, 0},
    {4, 4, 16, 16, 1},       {8, 16, 32, 32, 1},      {8, 16, 128, 128, 1}, {8, 32, 128, 256, 1},
    {32, 128, 258, 1024, 1}, {32, 258, 258, 4096, 1},
};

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

uint32_t ReverseBits(uint32_t code, int length) {
    uint32_t r = 0;
    for (int i = 0; i < length; i++) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Canonical codes of a list of lengths, bit-reversed for writing least significant bit first.
void CanonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
    int count[MAX_BITS + 1] = {};
    for (int i = 0; i < n; i++) {
        count[lengths[i]]++;
    }
    count[0] = 0;
    uint32_t next[MAX_BITS + 2] = {};
    uint32_t code = 0;
    for (int len = 1; len <= MAX_BITS; len++) {
        code = (code + uint32_t(count[len - 1])) << 1;
        next[len] = code;
    }
    for (int i = 0; i < n; i++) {
        codes[i] = lengths[i] != 0 ? uint16_t(ReverseBits(next[lengths[i]]++, lengths[i])) : 0;
    }
}

struct staticTables_t {
    uint8_t lengthCode[256];  // by match length minus 3
    uint8_t distCode[WINDOW]; // by distance minus 1
    uint8_t fixedLitLengths[288];
    uint16_t fixedLitCodes[288];
    uint8_t fixedDistLengths[DIST_CODES];
    uint16_t fixedDistCodes[DIST_CODES];

    staticTables_t() {
        for (int code = 0; code < 29; code++) {
            const int count = 1 << kLengthExtra[code];
            for (int i = 0; i < count && kLengthBase[code] - 3 + i < 256; i++) {
                lengthCode[kLengthBase[code] - 3 + i] = uint8_t(code);
            }
        }
        lengthCode[255] = 28; // 258 has a code of its own
        for (int code = 0; code < DIST_CODES; code++) {
            const int count = 1 << kDistExtra[code];
            for (int i = 0; i < count; i++) {
                distCode[kDistBase[code] - 1 + i] = uint8_t(code);
            }
        }
        for (int i = 0; i < 288; i++) {
            fixedLitLengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        }
        CanonicalCodes(fixedLitLengths, 288, fixedLitCodes);
        std::memset(fixedDistLengths, 5, sizeof(fixedDistLengths));
        CanonicalCodes(fixedDistLengths, DIST_CODES, fixedDistCodes);
    }
};

const staticTables_t& StaticTables() {
    static const staticTables_t tables;
    return tables;
}

inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct deflateState_t {
    const uint8_t* src;
    int32_t n;
    const deflateLevel_t* level;
    int32_t* head4;
    int32_t* head3;
    int32_t* links;
    int32_t candidate3;
    uint32_t* symbols;
    int symbolCount;
    int64_t blockStart;
    int64_t blockLength;
    uint32_t litFreq[LITLEN_CODES];
    uint32_t distFreq[DIST_CODES];
    uint8_t* out;
    uint64_t bitBuffer;
    uint32_t bitCount;
    const staticTables_t* tables;
};

// ---- bit writer

inline void PutBits(deflateState_t& s, uint32_t value, uint32_t n) {
    s.bitBuffer |= uint64_t(value) << s.bitCount;
    s.bitCount += n;
    if (s.bitCount >= 32) {
        const uint32_t low = uint32_t(s.bitBuffer);
        s.out[0] = uint8_t(low);
        s.out[1] = uint8_t(low >> 8);
        s.out[2] = uint8_t(low >> 16);
        s.out[3] = uint8_t(low >> 24);
        s.out += 4;
        s.bitBuffer >>= 32;
        s.bitCount -= 32;
    }
}

// Writes out every buffered bit, the last byte padded with zeros.
void FlushBits(deflateState_t& s) {
    while (s.bitCount > 0) {
        *s.out++ = uint8_t(s.bitBuffer);
        s.bitBuffer >>= 8;
        s.bitCount = s.bitCount > 8 ? s.bitCount - 8 : 0;
    }
    s.bitBuffer = 0;
}

void Deflate_WriteStoredBlocks(deflateState_t& s, const uint8_t* bytes, int64_t length, bool final) {
    do {
        const uint32_t piece = uint32_t(std::min<int64_t>(length, 65535));
        length -= piece;
        PutBits(s, (final && length == 0) ? 1 : 0, 1);
        PutBits(s, 0, 2);
        FlushBits(s);
        s.out[0] = uint8_t(piece);
        s.out[1] = uint8_t(piece >> 8);
        s.out[2] = uint8_t(~piece);
        s.out[3] = uint8_t(~piece >> 8);
        if (piece != 0) {
            std::memcpy(s.out + 4, bytes, piece);
        }
        s.out += 4 + piece;
        bytes += piece;
    } while (length > 0);
}

// ---- code lengths

// Optimal code lengths in place over frequencies sorted ascending (Moffat and Katajainen,
// "In-place calculation of minimum-redundancy codes"); a[i] becomes the length of item i.
void MinimumRedundancy(uint32_t* a, int n) {
    if (n == 1) {
        a[0] = 0;
        return;
    }
    a[0] += a[1];
    int root = 0;
    int leaf = 2;
    for (int next = 1; next < n - 1; next++) {
        if (leaf >= n || a[root] < a[leaf]) {
            a[next] = a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] = a[leaf++];
        }
        if (leaf >= n || (root < next && a[root] < a[leaf])) {
            a[next] += a[root];
            a[root++] = uint32_t(next);
        } else {
            a[next] += a[leaf++];
        }
    }
    a[n - 2] = 0;
    for (int next = n - 3; next >= 0; next--) {
        a[next] = a[a[next]] + 1;
    }
    int avail = 1;
    int used = 0;
    uint32_t depth = 0;
    int root2 = n - 2;
    int next = n - 1;
    while (avail > 0) {
        while (root2 >= 0 && a[root2] == depth) {
            used++;
            root2--;
        }
        while (avail > used) {
            a[next--] = depth;
            avail--;
        }
        avail = 2 * used;
        depth++;
        used = 0;
    }
}

void Deflate_BuildLengths(const uint32_t* freq, int n, int limit, uint8_t* lengths) {
    std::memset(lengths, 0, size_t(n));
    int order[LITLEN_CODES];
    int used = 0;
    for (int i = 0; i < n; i++) {
        if (freq[i] != 0) {
            order[used++] = i;
        }
    }
    if (used == 0) {
        lengths[0] = 1;
        lengths[1] = 1;
        return;
    }
    if (used == 1) {
        lengths[order[0]] = 1;
        lengths[order[0] == 0 ? 1 : 0] = 1;
        return;
    }
    std::stable_sort(order, order + used, [freq](int a, int b) { return freq[a] < freq[b]; });
    uint32_t work[LITLEN_CODES];
    for (int i = 0; i < used; i++) {
        work[i] = freq[order[i]];
    }
    MinimumRedundancy(work, used);

    int count[64] = {};
    for (int i = 0; i < used; i++) {
        count[std::min<uint32_t>(work[i], 63)]++;
    }
    for (int k = limit + 1; k < 64; k++) {
        count[limit] += count[k];
        count[k] = 0;
    }
    uint64_t total = 0;
    for (int k = 1; k <= limit; k++) {
        total += uint64_t(count[k]) << (limit - k);
    }
    const uint64_t full = uint64_t(1) << limit;
    while (total != full) {
        count[limit]--;
        for (int k = limit - 1; k >= 1; k--) {
            if (count[k] != 0) {
                count[k]--;
                count[k + 1] += 2;
                break;
            }
        }
        total--;
    }
    // The most frequent symbols sit at the end of the sorted list and get the shortest codes.
    int at = used - 1;
    for (int k = 1; k <= limit; k++) {
        for (int c = 0; c < count[k]; c++) {
            lengths[order[at--]] = uint8_t(k);
        }
    }
}

// ---- block flush

struct clItem_t {
    uint8_t symbol;
    uint8_t extra;
};

int RunLengthCode(const uint8_t* lengths, int n, clItem_t* items) {
    int count = 0;
    for (int i = 0; i < n;) {
        const uint8_t v = lengths[i];
        int run = 1;
        while (i + run < n && lengths[i + run] == v) {
            run++;
        }
        i += run;
        if (v != 0) {
            items[count++] = {v, 0};
            int rest = run - 1;
            while (rest >= 3) {
                const int k = std::min(rest, 6);
                items[count++] = {16, uint8_t(k - 3)};
                rest -= k;
            }
            while (rest-- > 0) {
                items[count++] = {v, 0};
            }
        } else {
            int rest = run;
            while (rest > 10) {
                const int k = std::min(rest, 138);
                items[count++] = {18, uint8_t(k - 11)};
                rest -= k;
            }
            if (rest >= 3) {
                items[count++] = {17, uint8_t(rest - 3)};
                rest = 0;
            }
            while (rest-- > 0) {
                items[count++] = {0, 0};
            }
        }
    }
    return count;
}

inline uint32_t CodeLengthExtraBits(int symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
}

uint64_t DataBits(const deflateState_t& s, const uint8_t* litLengths, const uint8_t* distLengths) {
    uint64_t bits = 0;
    for (int i = 0; i < LITLEN_CODES; i++) {
        bits += uint64_t(s.litFreq[i]) * litLengths[i];
    }
    for (int i = 257; i < LITLEN_CODES; i++) {
        bits += uint64_t(s.litFreq[i]) * kLengthExtra[i - 257];
    }
    for (int i = 0; i < DIST_CODES; i++) {
        bits += uint64_t(s.distFreq[i]) * (distLengths[i] + kDistExtra[i]);
    }
    return bits;
}

void WriteSymbols(deflateState_t& s, const uint8_t* litLengths, const uint16_t* litCodes,
                  const uint8_t* distLengths, const uint16_t* distCodes) {
    const staticTables_t& t = *s.tables;
    for (int i = 0; i < s.symbolCount; i++) {
        const uint32_t sym = s.symbols[i];
        if (!(sym & 0x80000000u)) {
            PutBits(s, litCodes[sym], litLengths[sym]);
            continue;
        }
        const uint32_t lengthIndex = (sym >> 16) & 0xFF;
        const uint32_t distIndex = sym & 0xFFFF;
        const int lcode = t.lengthCode[lengthIndex];
        PutBits(s, litCodes[257 + lcode], litLengths[257 + lcode]);
        if (kLengthExtra[lcode] != 0) {
            PutBits(s, lengthIndex + 3 - kLengthBase[lcode], kLengthExtra[lcode]);
        }
        const int dcode = t.distCode[distIndex];
        PutBits(s, distCodes[dcode], distLengths[dcode]);
        if (kDistExtra[dcode] != 0) {
            PutBits(s, distIndex + 1 - kDistBase[dcode], kDistExtra[dcode]);
        }
    }
    PutBits(s, litCodes[256], litLengths[256]);
}

void Deflate_FlushBlock(deflateState_t& s, bool final) {
    const staticTables_t& t = *s.tables;
    s.litFreq[256] = 1;

    uint8_t lengths[LITLEN_CODES + DIST_CODES];
    uint8_t* litLengths = lengths;
    uint8_t* distLengths = lengths + LITLEN_CODES;
    Deflate_BuildLengths(s.litFreq, LITLEN_CODES, MAX_BITS, litLengths);
    Deflate_BuildLengths(s.distFreq, DIST_CODES, MAX_BITS, distLengths);
    int numLit = LITLEN_CODES;
    while (numLit > 257 && litLengths[numLit - 1] == 0) {
        numLit--;
    }
    int numDist = DIST_CODES;
    while (numDist > 1 && distLengths[numDist - 1] == 0) {
        numDist--;
    }

    clItem_t items[LITLEN_CODES + DIST_CODES];
    const int litItems = RunLengthCode(litLengths, numLit, items);
    const int numItems = litItems + RunLengthCode(distLengths, numDist, items + litItems);
    uint32_t clFreq[CODELEN_CODES] = {};
    for (int i = 0; i < numItems; i++) {
        clFreq[items[i].symbol]++;
    }
    uint8_t clLengths[CODELEN_CODES];
    Deflate_BuildLengths(clFreq, CODELEN_CODES, MAX_CODELEN_BITS, clLengths);
    int numCl = CODELEN_CODES;
    while (numCl > 4 && clLengths[kCodeLengthOrder[numCl - 1]] == 0) {
        numCl--;
    }

    uint64_t dynamicBits = 17 + 3 * uint64_t(numCl) + DataBits(s, litLengths, distLengths);
    for (int i = 0; i < numItems; i++) {
        dynamicBits += clLengths[items[i].symbol] + CodeLengthExtraBits(items[i].symbol);
    }
    const uint64_t fixedBits = 3 + DataBits(s, t.fixedLitLengths, t.fixedDistLengths);
    uint64_t storedBits = 0;
    {
        int64_t left = s.blockLength;
        uint32_t position = s.bitCount & 7;
        do {
            const int64_t piece = std::min<int64_t>(left, 65535);
            left -= piece;
            const uint32_t phase = (position + 3) & 7;
            storedBits += uint64_t(piece) * 8 + (phase == 0 ? 35 : 43 - phase);
            position = 0;
        } while (left > 0);
    }

    if (storedBits < dynamicBits && storedBits < fixedBits) {
        Deflate_WriteStoredBlocks(s, s.src + s.blockStart, s.blockLength, final);
    } else if (dynamicBits < fixedBits) {
        uint16_t litCodes[LITLEN_CODES];
        uint16_t distCodes[DIST_CODES];
        uint16_t clCodes[CODELEN_CODES];
        CanonicalCodes(litLengths, LITLEN_CODES, litCodes);
        CanonicalCodes(distLengths, DIST_CODES, distCodes);
        CanonicalCodes(clLengths, CODELEN_CODES, clCodes);
        PutBits(s, final ? 1 : 0, 1);
        PutBits(s, 2, 2);
        PutBits(s, uint32_t(numLit - 257), 5);
        PutBits(s, uint32_t(numDist - 1), 5);
        PutBits(s, uint32_t(numCl - 4), 4);
        for (int i = 0; i < numCl; i++) {
            PutBits(s, clLengths[kCodeLengthOrder[i]], 3);
        }
        for (int i = 0; i < numItems; i++) {
            const int symbol = items[i].symbol;
            PutBits(s, clCodes[symbol], clLengths[symbol]);
            if (const uint32_t extra = CodeLengthExtraBits(symbol)) {
                PutBits(s, items[i].extra, extra);
            }
        }
        WriteSymbols(s, litLengths, litCodes, distLengths, distCodes);
    } else {
        PutBits(s, final ? 1 : 0, 1);
        PutBits(s, 1, 2);
        WriteSymbols(s, t.fixedLitLengths, t.fixedLitCodes, t.fixedDistLengths, t.fixedDistCodes);
    }

    s.blockStart += s.blockLength;
    s.blockLength = 0;
    s.symbolCount = 0;
    std::memset(s.litFreq, 0, sizeof(s.litFreq));
    std::memset(s.distFreq, 0, sizeof(s.distFreq));
}

// ---- parsing

inline void EmitLiteral(deflateState_t& s, uint8_t byte) {
    s.symbols[s.symbolCount++] = byte;
    s.litFreq[byte]++;
    s.blockLength++;
    if (s.symbolCount == SYMBOLS_PER_BLOCK) {
        Deflate_FlushBlock(s, false);
    }
}

inline void EmitMatch(deflateState_t& s, int length, int distance) {
    s.symbols[s.symbolCount++] = 0x80000000u | (uint32_t(length - MIN_MATCH) << 16) | uint32_t(distance - 1);
    s.litFreq[257 + s.tables->lengthCode[length - MIN_MATCH]]++;
    s.distFreq[s.tables->distCode[distance - 1]]++;
    s.blockLength += length;
    if (s.symbolCount == SYMBOLS_PER_BLOCK) {
        Deflate_FlushBlock(s, false);
    }
}

inline void EnterPosition(deflateState_t& s, int32_t p) {
    const uint8_t* at = s.src + p;
    const uint32_t h3 =
        ((uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16)) * HASH_MULTIPLIER) >> 18;
    s.candidate3 = s.head3[h3];
    s.head3[h3] = p;
    if (p + 4 <= s.n) {
        const uint32_t h4 = (Load32(at) * HASH_MULTIPLIER) >> 17;
        s.links[p & (WINDOW - 1)] = s.head4[h4];
        s.head4[h4] = p;
    } else {
        s.links[p & (WINDOW - 1)] = -1;
    }
}

inline int CommonLength(const uint8_t* a, const uint8_t* b, int limit) {
    int len = 0;
    while (len + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            return len + (__builtin_clzll(diff) >> 3);
#else
            return len + (__builtin_ctzll(diff) >> 3);
#endif
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) {
        len++;
    }
    return len;
}

struct match_t {
    int length;
    int distance;
};

// The longest match at p better than `best`; length 0 when none.
match_t Deflate_LongestMatch(const deflateState_t& s, int32_t p, int best, int budget) {
    const int maxLength = std::min(MAX_MATCH, int(s.n - p));
    if (best >= maxLength) {
        return {0, 0};
    }
    const int32_t lowest = std::max(0, p - WINDOW);
    const uint8_t* const here = s.src + p;
    const int nice = s.level->niceLength;
    match_t found{0, 0};

    if (best < MIN_MATCH) {
        const int32_t c = s.candidate3;
        if (c >= lowest && c >= 0 && p - c <= FAR_SHORT_MATCH) {
            const uint8_t* there = s.src + c;
            if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                best = CommonLength(there, here, maxLength);
                found = {best, int(p - c)};
                if (best >= nice || best >= maxLength) {
                    return found;
                }
            }
        }
    }

    int32_t c = s.links[p & (WINDOW - 1)];
    while (c >= lowest && c >= 0 && budget > 0) {
        const uint8_t* there = s.src + c;
        if (there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
            const int length = CommonLength(there, here, maxLength);
            if (length > best) {
                best = length;
                found = {length, int(p - c)};
                if (length >= nice || length >= maxLength) {
                    break;
                }
            }
        }
        const int32_t next = s.links[c & (WINDOW - 1)];
        budget--;
        if (next >= c) {
            break;
        }
        c = next;
    }
    return found;
}

inline bool TooFarForThree(const match_t& m) {
    return m.length == MIN_MATCH && m.distance > FAR_SHORT_MATCH;
}

void Deflate_ParseGreedy(deflateState_t& s) {
    const int32_t n = s.n;
    int32_t p = 0;
    while (p < n) {
        match_t m{0, 0};
        if (p + 3 <= n) {
            EnterPosition(s, p);
            m = Deflate_LongestMatch(s, p, MIN_MATCH - 1, s.level->chainLimit);
            if (TooFarForThree(m)) {
                m = {0, 0};
            }
        }
        if (m.length < MIN_MATCH) {
            EmitLiteral(s, s.src[p]);
            p++;
            continue;
        }
        EmitMatch(s, m.length, m.distance);
        if (m.length <= s.level->lazyLimit) {
            for (int32_t q = p + 1; q < p + m.length && q < n - 2; q++) {
                EnterPosition(s, q);
            }
        }
        p += m.length;
    }
}

void Deflate_ParseLazy(deflateState_t& s) {
    const int32_t n = s.n;
    const deflateLevel_t& level = *s.level;
    bool pending = false;
    int prevLength = 0;
    int prevDistance = 0;
    int32_t i = 0;
    while (i < n) {
        match_t cur{0, 0};
        if (i + 3 <= n) {
            EnterPosition(s, i);
            if (prevLength < level.lazyLimit) {
                int budget = level.chainLimit;
                if (prevLength >= level.goodLength) {
                    budget >>= 2;
                }
                cur = Deflate_LongestMatch(s, i, std::max(prevLength, MIN_MATCH - 1), budget);
                if (TooFarForThree(cur)) {
                    cur = {0, 0};
                }
            }
        }
        if (!pending) {
            pending = true;
            i++;
        } else if (prevLength < MIN_MATCH || cur.length > prevLength) {
            EmitLiteral(s, s.src[i - 1]);
            i++;
        } else {
            EmitMatch(s, prevLength, prevDistance);
            const int32_t end = i - 1 + prevLength;
            for (int32_t q = i + 1; q < end && q < n - 2; q++) {
                EnterPosition(s, q);
            }
            i = end;
            pending = false;
            cur = {0, 0};
        }
        prevLength = cur.length;
        prevDistance = cur.distance;
    }
    if (pending) {
        EmitLiteral(s, s.src[n - 1]);
    }
}

} // namespace

size_t Deflate_CompressBound(size_t length) {
    return length + (length >> 11) + 64;
}

size_t Deflate_Compress(const uint8_t* src, size_t srcLength, uint8_t* dst, int level) {
    if (srcLength > MAX_SOURCE || dst == nullptr || (src == nullptr && srcLength != 0)) {
        return 0;
    }
    if (level < 0) {
        level = 6;
    } else if (level > 9) {
        level = 9;
    }
    const uint32_t flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const uint32_t cmf = 0x78;
    uint32_t flg = flevel << 6;
    flg += (31 - ((cmf << 8) | flg) % 31) % 31;

    deflateState_t s{};
    s.src = src;
    s.n = int32_t(srcLength);
    s.level = &kLevels[level];
    s.tables = &StaticTables();
    s.out = dst;
    dst[0] = uint8_t(cmf);
    dst[1] = uint8_t(flg);
    s.out = dst + 2;

    if (srcLength == 0) {
        // One final fixed block holding only the end-of-block code.
        PutBits(s, 1, 1);
        PutBits(s, 1, 2);
        PutBits(s, s.tables->fixedLitCodes[256], s.tables->fixedLitLengths[256]);
    } else if (level == 0) {
        Deflate_WriteStoredBlocks(s, src, int64_t(srcLength), true);
    } else {
        s.head4 = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * HASH4_SIZE));
        s.head3 = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * HASH3_SIZE));
        s.links = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * WINDOW));
        s.symbols = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * SYMBOLS_PER_BLOCK));
        const bool haveTables =
            s.head4 != nullptr && s.head3 != nullptr && s.links != nullptr && s.symbols != nullptr;
        if (haveTables) {
            std::memset(s.head4, 0xFF, sizeof(int32_t) * HASH4_SIZE);
            std::memset(s.head3, 0xFF, sizeof(int32_t) * HASH3_SIZE);
            std::memset(s.links, 0xFF, sizeof(int32_t) * WINDOW);
            s.candidate3 = -1;
            if (s.level->lazyParse) {
                Deflate_ParseLazy(s);
            } else {
                Deflate_ParseGreedy(s);
            }
            Deflate_FlushBlock(s, true);
        }
        std::free(s.head4);
        std::free(s.head3);
        std::free(s.links);
        std::free(s.symbols);
        if (!haveTables) {
            return 0;
        }
    }
    FlushBits(s);
    const uint32_t adler = Adler32_Update(1, src, srcLength);
    s.out[0] = uint8_t(adler >> 24);
    s.out[1] = uint8_t(adler >> 16);
    s.out[2] = uint8_t(adler >> 8);
    s.out[3] = uint8_t(adler);
    s.out += 4;
    return size_t(s.out - dst);
}
