// The inflater against zlib as the reference, and against hand-made streams for the paths
// zlib never writes (bad codes, distances before the start, cut streams).

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "render/image/Inflate.h"

namespace {

using codec_corpus::Bytes;

Bytes ZlibCompress(const Bytes& in, int level, int strategy, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    Bytes out(deflateBound(&z, uLong(in.size())) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Copies the bytes into a block of exactly their size, so the address sanitizer catches any
// read past the end.
std::unique_ptr<uint8_t[]> Exact(const Bytes& bytes, size_t n) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n == 0 ? 1 : n]);
    if (n != 0) {
        std::memcpy(copy.get(), bytes.data(), n);
    }
    return copy;
}

int Decompress(const Bytes& stream, size_t streamLength, Bytes& out, bool check = true) {
    auto src = Exact(stream, streamLength);
    std::unique_ptr<uint8_t[]> dst(new uint8_t[out.empty() ? 1 : out.size()]);
    const int result = Inflate_Decompress(src.get(), streamLength, dst.get(), out.size(), check);
    if (!out.empty()) {
        std::memcpy(out.data(), dst.get(), out.size());
    }
    return result;
}

// Deflate bits, least significant first, with Huffman codes written most significant first.
class BitWriter {
public:
    void Put(uint32_t value, int n) {
        for (int i = 0; i < n; i++) {
            Bit((value >> i) & 1);
        }
    }
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; i--) {
            Bit((code >> i) & 1);
        }
    }
    void AlignToByte() {
        while (count != 0) {
            Bit(0);
        }
    }
    Bytes Zlib() {
        AlignToByte();
        Bytes out{0x78, 0x01};
        out.insert(out.end(), bytes.begin(), bytes.end());
        return out;
    }
    Bytes bytes;

private:
    void Bit(uint32_t b) {
        if (count == 0) {
            bytes.push_back(0);
        }
        bytes.back() |= uint8_t(b << count);
        count = (count + 1) & 7;
    }
    int count = 0;
};

// Canonical codes of a list of lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int len : lengths) {
        count[len]++;
    }
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int len = 1; len < 16; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<uint32_t> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); i++) {
        if (lengths[i] != 0) {
            codes[i] = next[lengths[i]]++;
        }
    }
    return codes;
}

void FixedLiteral(BitWriter& w, int symbol) {
    if (symbol < 144) {
        w.Code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.Code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        w.Code(symbol - 256, 7);
    } else {
        w.Code(0xC0 + symbol - 280, 8);
    }
}

// A dynamic block header: the code-length code gives length 4 to the code-length symbols
// 0-15 unless told otherwise, and the lengths go out plainly.
struct DynamicHeader {
    std::vector<int> litlen;
    std::vector<int> dist;
    std::vector<int> codeLengthLengths = std::vector<int>(19, 0);
    // Code-length symbols with their extra bits, written instead of the plain lengths when set.
    std::vector<std::pair<int, int>> rawSymbols;

    void Write(BitWriter& w, bool final) {
        static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        bool anyGiven = false;
        for (int l : codeLengthLengths) {
            anyGiven = anyGiven || l != 0;
        }
        if (!anyGiven) {
            for (int s = 0; s < 16; s++) {
                codeLengthLengths[s] = 4;
            }
        }
        w.Put(final ? 1 : 0, 1);
        w.Put(2, 2);
        w.Put(uint32_t(litlen.size() - 257), 5);
        w.Put(uint32_t(dist.size() - 1), 5);
        w.Put(15, 4);
        for (int s : order) {
            w.Put(uint32_t(codeLengthLengths[s]), 3);
        }
        const auto codes = CanonicalCodes(codeLengthLengths);
        if (rawSymbols.empty()) {
            for (int l : litlen) {
                rawSymbols.emplace_back(l, 0);
            }
            for (int l : dist) {
                rawSymbols.emplace_back(l, 0);
            }
        }
        for (const auto& [symbol, extra] : rawSymbols) {
            w.Code(codes[symbol], codeLengthLengths[symbol]);
            if (symbol == 16) {
                w.Put(uint32_t(extra), 2);
            } else if (symbol == 17) {
                w.Put(uint32_t(extra), 3);
            } else if (symbol == 18) {
                w.Put(uint32_t(extra), 7);
            }
        }
    }
};

// A complete literal/length code over symbols 0-257: 254 codes of 8 bits and four of 9
// (254, 255, end of block and the length-3 symbol 257).
std::vector<int> EightBitLiterals() {
    std::vector<int> lengths(258, 8);
    for (int s = 254; s < 258; s++) {
        lengths[s] = 9;
    }
    return lengths;
}

} // namespace

TEST(Inflate, ReadsZlibAtEveryLevelAndStrategy) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto& [name, input] : codec_corpus::Inputs()) {
        for (int strategy : strategies) {
            for (int level = 0; level <= 9; level++) {
                SCOPED_TRACE(name + " level " + std::to_string(level) + " strategy " +
                             std::to_string(strategy));
                const Bytes stream = ZlibCompress(input, level, strategy, 15);
                Bytes out(input.size());
                ASSERT_EQ(Decompress(stream, stream.size(), out), INFLATE_OK);
                ASSERT_EQ(out, input);
            }
        }
    }
}

TEST(Inflate, RawDataReportsProducedAndConsumedSizes) {
    for (const auto& [name, input] : codec_corpus::Inputs()) {
        SCOPED_TRACE(name);
        Bytes raw = ZlibCompress(input, 6, Z_DEFAULT_STRATEGY, -15);
        const size_t deflateSize = raw.size();
        raw.insert(raw.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11, 0x22, 0x33, 0x44});
        Bytes out(input.size() + 10);
        size_t produced = 99, consumed = 99;
        EXPECT_EQ(Inflate_DecompressRaw(raw.data(), raw.size(), out.data(), out.size(), &produced, &consumed),
                  INFLATE_OK);
        EXPECT_EQ(produced, input.size());
        EXPECT_EQ(consumed, deflateSize);
        EXPECT_TRUE(std::equal(input.begin(), input.end(), out.begin()));
    }
}

TEST(Inflate, HeaderChecks) {
    struct Case {
        Bytes stream;
        int expected;
    };
    const Case cases[] = {
        {{}, INFLATE_TRUNCATED},
        {{0x78}, INFLATE_TRUNCATED},
        {{0x77, 0x01, 0x03, 0x00}, INFLATE_CORRUPT},   // method 7
        {{0x88, 0x01, 0x03, 0x00}, INFLATE_CORRUPT},   // window exponent 8
        {{0x78, 0x02, 0x03, 0x00}, INFLATE_CORRUPT},   // not a multiple of 31
        {{0x78, 0xBB, 0x00}, INFLATE_NEED_DICTIONARY}, // FDICT, before any data
        {{0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, INFLATE_OK},
        {{0x08, 0x1D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, INFLATE_OK}, // smallest window
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Decompress(c.stream, c.stream.size(), out), c.expected) << int(c.stream.size());
    }
    EXPECT_EQ(Inflate_Decompress(nullptr, 0, nullptr, 0, true), INFLATE_TRUNCATED);
}

TEST(Inflate, OutputSizeMismatches) {
    const Bytes input = codec_corpus::Text(5000);
    for (int level : {0, 1, 9}) {
        const Bytes stream = ZlibCompress(input, level, Z_DEFAULT_STRATEGY, 15);
        Bytes shorter(input.size() - 1);
        EXPECT_EQ(Decompress(stream, stream.size(), shorter), INFLATE_OUTPUT_FULL);
        EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), input.begin()));
        Bytes longer(input.size() + 1);
        EXPECT_EQ(Decompress(stream, stream.size(), longer), INFLATE_ENDS_EARLY);
    }
}

// Every cut of a stream ends in a result code without reading past the input: inside the
// deflate data it is truncated, inside the trailer too unless the check is off.
TEST(Inflate, CutStreams) {
    const Bytes input = codec_corpus::Gradient(40, 30);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
        for (int level : {0, 6}) {
            const Bytes stream = ZlibCompress(input, level, strategy, 15);
            for (size_t cut = 2; cut < stream.size() - 4; cut++) {
                Bytes out(input.size());
                EXPECT_EQ(Decompress(stream, cut, out), INFLATE_TRUNCATED) << "cut at " << cut;
            }
            for (size_t cut = stream.size() - 4; cut < stream.size(); cut++) {
                Bytes out(input.size());
                EXPECT_EQ(Decompress(stream, cut, out, true), INFLATE_TRUNCATED);
                EXPECT_EQ(Decompress(stream, cut, out, false), INFLATE_OK);
            }
        }
    }
}

TEST(Inflate, FlippedTrailerBitIsAChecksumMismatch) {
    const Bytes input = codec_corpus::Text(1000);
    Bytes stream = ZlibCompress(input, 6, Z_DEFAULT_STRATEGY, 15);
    stream[stream.size() - 2] ^= 0x10;
    Bytes out(input.size());
    EXPECT_EQ(Decompress(stream, stream.size(), out, true), INFLATE_BAD_CHECKSUM);
    EXPECT_EQ(Decompress(stream, stream.size(), out, false), INFLATE_OK);
}

TEST(Inflate, StoredBlockChecks) {
    struct Case {
        const char* name;
        Bytes body;
        int expected;
    };
    const Case cases[] = {
        // NLEN wrong and LEN far beyond the input: the complement is tested first.
        {"bad_nlen", {0x01, 0xFF, 0x7F, 0x00, 0x00, 'a'}, INFLATE_CORRUPT},
        {"len_beyond_input", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}, INFLATE_TRUNCATED},
        {"header_cut", {0x01, 0x05, 0x00}, INFLATE_TRUNCATED},
        {"block_type_3", {0x07, 0x00}, INFLATE_CORRUPT},
    };
    for (const Case& c : cases) {
        Bytes stream{0x78, 0x01};
        stream.insert(stream.end(), c.body.begin(), c.body.end());
        Bytes out(5);
        EXPECT_EQ(Decompress(stream, stream.size(), out), c.expected) << c.name;
    }
}

TEST(Inflate, DistanceBeforeTheStartIsCorrupt) {
    for (int distanceCode : {0, 1, 29}) {
        BitWriter w;
        w.Put(1, 1);
        w.Put(1, 2);
        FixedLiteral(w, 'a');
        FixedLiteral(w, 257); // length 3
        w.Code(uint32_t(distanceCode), 5);
        w.Put(0, 13); // extra bits of the long distances
        FixedLiteral(w, 256);
        const Bytes stream = w.Zlib();
        Bytes out(4);
        const int expected = distanceCode == 0 ? INFLATE_OK : INFLATE_CORRUPT;
        EXPECT_EQ(Decompress(stream, stream.size(), out, false), expected) << distanceCode;
    }
    // Distance codes 30 and 31 exist in the fixed code but mean nothing.
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    FixedLiteral(w, 'a');
    FixedLiteral(w, 257);
    w.Code(30, 5);
    const Bytes stream = w.Zlib();
    Bytes out(4);
    EXPECT_EQ(Decompress(stream, stream.size(), out, false), INFLATE_CORRUPT);
}

TEST(Inflate, MalformedDynamicHeaders) {
    struct Case {
        const char* name;
        DynamicHeader header;
    };
    std::vector<Case> cases;
    {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        h.dist = {1, 1};
        h.codeLengthLengths = std::vector<int>(19, 0);
        for (int s : {0, 8, 9, 16}) {
            h.codeLengthLengths[s] = 2;
        }
        h.rawSymbols = {{16, 0}};
        cases.push_back({"repeat_first", h});
    }
    {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        // Still a complete code: 255 codes of 8 bits and two of 9, none for end of block.
        h.litlen[254] = 8;
        h.litlen[256] = 0;
        h.dist = {1, 1};
        cases.push_back({"end_of_block_unused", h});
    }
    {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        h.litlen[0] = 1;
        h.dist = {1, 1};
        cases.push_back({"over_subscribed", h});
    }
    {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        h.litlen[10] = 9; // incomplete
        h.dist = {1, 1};
        cases.push_back({"incomplete", h});
    }
    {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        h.dist = {1, 1};
        h.codeLengthLengths = std::vector<int>(19, 0);
        for (int s : {0, 8, 9, 18}) {
            h.codeLengthLengths[s] = 2;
        }
        h.rawSymbols = {{18, 127}, {18, 127}, {18, 127}}; // 3 x 138 zeros run past the total
        cases.push_back({"repeat_past_total", h});
    }
    for (Case& c : cases) {
        BitWriter w;
        c.header.Write(w, true);
        const Bytes stream = w.Zlib();
        Bytes out(1);
        EXPECT_EQ(Decompress(stream, stream.size(), out, false), INFLATE_CORRUPT) << c.name;
    }
    // Too many literal/length codes announced.
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    w.Put(30, 5);
    w.Put(0, 5);
    w.Put(15, 4);
    const Bytes stream = w.Zlib();
    Bytes out(1);
    EXPECT_EQ(Decompress(stream, stream.size(), out, false), INFLATE_CORRUPT);
}

// A single distance code of length 1, and no distance code at all, both decode.
TEST(Inflate, DynamicBlocksWithOneOrNoDistanceCode) {
    for (bool withDistance : {true, false}) {
        DynamicHeader h;
        h.litlen = EightBitLiterals();
        h.dist = withDistance ? std::vector<int>{1} : std::vector<int>{0};
        BitWriter w;
        h.Write(w, true);
        const auto codes = CanonicalCodes(h.litlen);
        for (int s : {'x', 'y'}) {
            w.Code(codes[s], h.litlen[s]);
        }
        if (withDistance) {
            w.Code(codes[257], h.litlen[257]); // length 3
            w.Code(0, 1);                      // distance 1
        }
        w.Code(codes[256], h.litlen[256]);
        const Bytes stream = w.Zlib();
        Bytes out(withDistance ? 5 : 2);
        ASSERT_EQ(Decompress(stream, stream.size(), out, false), INFLATE_OK) << withDistance;
        EXPECT_EQ(std::string(out.begin(), out.end()), withDistance ? "xyyyy" : "xy");
    }
}

TEST(Inflate, ResultTexts) {
    const std::pair<int, const char*> texts[] = {
        {INFLATE_OK, "ok"},
        {INFLATE_OUTPUT_FULL, "stream holds more data than expected"},
        {INFLATE_TRUNCATED, "compressed data is truncated"},
        {INFLATE_CORRUPT, "compressed data is corrupt"},
        {INFLATE_BAD_CHECKSUM, "compressed data checksum mismatch"},
        {INFLATE_ENDS_EARLY, "compressed data ends early"},
        {INFLATE_NEED_DICTIONARY, "compressed data needs a preset dictionary"},
        {INFLATE_NO_MEMORY, "out of memory"},
        {8, "unknown error"},
        {-1, "unknown error"},
    };
    for (const auto& [code, text] : texts) {
        EXPECT_STREQ(Inflate_ResultText(code), text);
    }
}

TEST(Adler32, MatchesZlibAcrossReductionBoundaries) {
    const Bytes data = codec_corpus::Noise(20000, 8);
    const Bytes ones(20000, 0xFF);
    for (const Bytes* bytes : {&data, &ones}) {
        for (size_t n : {size_t(0), size_t(1), size_t(5551), size_t(5552), size_t(5553), size_t(20000)}) {
            EXPECT_EQ(Adler32_Update(1, bytes->data(), n), adler32(1, bytes->data(), uInt(n))) << n;
        }
        // Continued from a running value.
        const uint32_t first = Adler32_Update(1, bytes->data(), 7000);
        EXPECT_EQ(Adler32_Update(first, bytes->data() + 7000, 13000), adler32(1, bytes->data(), 20000));
    }
}
