// The text lexer reading a whole text under any combination of its flags.
//
// Input: two bytes of lexer flags (the fourteen text flags, every combination), one mode
// byte, then the text. Mode bits: 0 load the text as a file of the in-memory file system
// rather than from memory; 1 write the binary token stream while reading and replay it
// afterwards (file loads only), 2 with swapped byte order; 3 read with a punctuation table
// of our own; 4 give every token back and read it again.
//
// Beyond surviving, the lexer must reach the end of the text, give back an unread token
// unchanged, name each punctuation by the id it reports, and its binary stream must
// replay the tokens it read.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/Lexer.h"

namespace {

constexpr int TEXT_FLAGS = 0x3FFF;

// Shares prefixes and first bytes, so the chains of the table are exercised.
const punctDef_t ownPunctuations[] = {
    {">>>=", 1}, {">>>", 2}, {">>", 3}, {">", 4},    {"=", 5},  {"==", 6},  {"{", 7},  {"}", 8},     {"(", 9},
    {")", 10},   {"->", 11}, {"-", 12}, {"...", 13}, {".", 14}, {"\\", 15}, {"#", 16}, {nullptr, 0},
};

struct tokenRecord_t {
    std::string text;
    int type;
    int subtype;
    bool operator==(const tokenRecord_t&) const = default;
};

// As the stream keeps them: numbers by value, strings and names up to a zero byte, and
// punctuation ids only of the default table (a stream carries no table of its own).
tokenRecord_t StreamRecord(nuToken& token, bool ownTable) {
    if (token.type == TOKEN_NUMBER) {
        return {std::to_string(token.GetUnsignedIntValue()), token.type, 0};
    }
    if (token.type != TOKEN_PUNCTUATION) {
        return {token.c_str(), token.type, 0};
    }
    return {std::string(token.c_str(), static_cast<size_t>(token.Length())), token.type,
            ownTable ? 0 : token.subtype};
}

std::string Describe(const std::vector<tokenRecord_t>& tokens) {
    std::string out;
    for (const tokenRecord_t& t : tokens) {
        out += FuzzQuote(t.text) + "/" + std::to_string(t.type) + " ";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    int flags = in.U16() & TEXT_FLAGS;
    const uint8_t mode = in.Byte();
    const bool fromFile = (mode & 1) != 0;
    const bool roundTrip = fromFile && (mode & 2) != 0;
    const bool ownTable = (mode & 8) != 0;
    const bool rereadEach = (mode & 16) != 0;
    if (roundTrip) {
        flags |= LEXF_BINARY_WRITE | ((mode & 4) ? LEXF_BINARY_SWAP : 0);
    }
    const char* text = in.Rest();
    const int length = in.RestLength();

    TestHost host;
    std::vector<tokenRecord_t> read;
    {
        nuLexer lexer(flags);
        if (ownTable) {
            lexer.SetPunctuations(ownPunctuations);
        }
        if (fromFile) {
            host.fileSystem.AddFile("scripts/fuzz.txt", std::string(text, static_cast<size_t>(length)));
            FUZZ_CHECK(lexer.LoadFile("scripts/fuzz.txt") == 1, "the file did not load");
        } else {
            FUZZ_CHECK(lexer.LoadMemory(text, length, "fuzz") == 1, "the text did not load");
        }

        nuToken token;
        nuToken again;
        nuStr white;
        int reads = 0;
        while (!lexer.EndOfFile()) {
            FUZZ_CHECK(reads++ <= length, "no progress at offset " + std::to_string(lexer.GetFileOffset()));
            bool got = false;
            FuzzGuard([&] { got = lexer.ReadToken(&token) != 0; });
            FUZZ_CHECK(lexer.GetFileOffset() >= 0 && lexer.GetFileOffset() <= length,
                       "offset outside the text");
            if (!got) {
                continue;
            }
            read.push_back(StreamRecord(token, ownTable));
            token.GetDoubleValue();
            lexer.GetLastWhiteSpace(white);
            if (token.type == TOKEN_PUNCTUATION) {
                FUZZ_CHECK(nuStr::Cmp(lexer.GetPunctuationFromId(token.subtype), token.c_str()) == 0,
                           "punctuation " + FuzzQuote(token.c_str()) + " reported id " +
                               std::to_string(token.subtype));
                FUZZ_CHECK(lexer.GetPunctuationId(token.c_str()) == token.subtype,
                           "id of punctuation " + FuzzQuote(token.c_str()));
            }
            if (rereadEach) {
                lexer.unreadToken(&token);
                FUZZ_CHECK(lexer.ReadToken(&again) == 1, "an unread token did not come back");
                FUZZ_CHECK(nuStr::Cmp(again.c_str(), token.c_str()) == 0 && again.type == token.type &&
                               again.subtype == token.subtype && again.line == token.line,
                           "token " + FuzzQuote(token.c_str()) + " came back as " + FuzzQuote(again.c_str()));
            }
        }
    }

    if (roundTrip) {
        Lexer reader("scripts/fuzz.txt", (flags & ~LEXF_BINARY_WRITE) | LEXF_BINARY_READ);
        FUZZ_CHECK(reader.IsBinary(), "no stream was written");
        std::vector<tokenRecord_t> replayed;
        nuToken token;
        while (reader.ReadToken(&token)) {
            replayed.push_back(StreamRecord(token, ownTable));
        }
        FUZZ_CHECK(replayed == read, "read " + Describe(read) + "\nreplayed " + Describe(replayed));
    }
    return 0;
}
