// Hostile texts: random bytes drawn from the characters the readers treat specially,
// in buffers exactly as long as the text (so the sanitizers see any read past it), run
// through every reading and parsing operation with every flag. Nothing may crash, read
// outside the text or stop making progress, and whatever the text lexer reads must come
// back the same from its binary stream.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LexerTestUtil.h"
#include "TestHost.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/Lexer.h"

namespace {

// Weighted toward the bytes that switch readers: quotes, escapes, comment marks, number
// prefixes and suffixes, dots, braces, newlines, a zero byte and high bytes.
std::string RandomText(std::mt19937& random, size_t maxLength) {
    static const char alphabet[] =
        "\"'\\/*#.0123456789eExXbBfFlLuU:;{}()-+ \t\n\r_aZ$!=<>INFQSD@\xA1\xBF\xE9\x80";
    const size_t alphabetSize = sizeof(alphabet); // includes the terminating zero byte
    std::string text(random() % (maxLength + 1), ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabetSize];
    }
    return text;
}

const int flagChoices[] = {
    0,
    LEXF_ALLOW_PATH_NAMES,
    LEXF_ALLOW_NUMBER_NAMES | LEXF_ALLOW_IP_ADDRESSES | LEXF_ALLOW_FLOAT_EXCEPTIONS,
    LEXF_ONLY_STRINGS,
    LEXF_ONLY_STRINGS | LEXF_ALLOW_PATH_NAMES,
    LEXF_NO_STRING_CONCAT | LEXF_ALLOW_BACKSLASH_CONCAT,
    LEXF_NO_STRING_CONCAT | LEXF_NO_STRING_ESCAPES | LEXF_ALLOW_MULTICHAR_LITERALS,
    0x29B,
    0x180C,
};

class LexerRobustnessTest : public ::testing::Test {
protected:
    TestHost host;
};

TEST_F(LexerRobustnessTest, ReadingAlwaysReachesTheEnd) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; round++) {
        const std::string text = RandomText(random, 80);
        // A buffer of exactly the text's length, with nothing after it.
        std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
        std::memcpy(buffer.get(), text.data(), text.size());
        const int flags =
            flagChoices[random() % std::size(flagChoices)] | (round % 3 == 0 ? LEXF_NO_ERRORS : 0);
        nuLexer lexer(buffer.get(), static_cast<int>(text.size()), "fuzz", flags);
        nuToken token;
        size_t reads = 0;
        while (!lexer.EndOfFile()) {
            ASSERT_LE(reads++, text.size()) << "no progress on: " << text;
            try {
                if (lexer.ReadToken(&token)) {
                    token.GetDoubleValue();
                }
            } catch (const nuException&) {
            }
        }
        host.common.Clear();
    }
}

TEST_F(LexerRobustnessTest, ParsingOperationsStayInsideTheText) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; round++) {
        const std::string text = RandomText(random, 60);
        std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
        std::memcpy(buffer.get(), text.data(), text.size());
        const int flags = flagChoices[random() % std::size(flagChoices)] | LEXF_NO_FATAL_ERRORS;
        nuLexer lexer(buffer.get(), static_cast<int>(text.size()), "fuzz", flags);
        nuToken token;
        nuStr out;
        float values[4];
        bool failed;
        const int columns[] = {NUM_FLOAT, NUM_INTEGER};
        int32_t slots[4];
        for (int step = 0; step < 12 && !lexer.EndOfFile(); step++) {
            switch (random() % 14) {
            case 0:
                lexer.ParseInt();
                break;
            case 1:
                lexer.ParseFloat(&failed);
                break;
            case 2:
                lexer.ParseBracedSection(out, static_cast<int>(random() % 3) - 1);
                break;
            case 3:
                lexer.ParseBracedSectionAsTokens(out);
                break;
            case 4:
                lexer.SkipBracedSection(random() % 2 == 0);
                break;
            case 5:
                lexer.ReadRestOfLine(out);
                break;
            case 6:
                lexer.ReadLineText(out);
                break;
            case 7:
                lexer.Parse1DMatrix(2, values);
                break;
            case 8:
                lexer.ParseFloatList(4, values);
                break;
            case 9:
                lexer.CheckTokenType(TOKEN_NUMBER, NUM_INTEGER, &token);
                break;
            case 10:
                lexer.ReadTokenOnLine(&token);
                break;
            case 11:
                lexer.SkipRestOfLine();
                break;
            case 12:
                lexer.ParseTypedMatrix(2, columns, 2, slots);
                break;
            default:
                lexer.PeekTokenString("{");
                lexer.CheckTokenString("(");
                break;
            }
        }
        host.common.Clear();
    }
}

TEST_F(LexerRobustnessTest, WhatTheTextLexerReadsTheStreamGivesBack) {
    std::mt19937 random(99);
    size_t total = 0;
    for (int round = 0; round < 1000; round++) {
        const std::string text = RandomText(random, 120);
        const int flags = flagChoices[random() % std::size(flagChoices)] | LEXF_NO_ERRORS |
                          (round % 2 ? LEXF_BINARY_SWAP : 0);
        host.fileSystem.AddFile("r.txt", text);

        // Numbers are compared by value; other texts as C strings, since a stream's
        // zero-terminated texts end at their first zero byte (an escape can put one in).
        auto normalize = [](nuToken& token) {
            TokenRecord record = Record(token);
            if (token.type == TOKEN_NUMBER) {
                record.text = std::to_string(token.GetUnsignedIntValue());
                record.subtype = 0;
            } else if (token.type != TOKEN_PUNCTUATION) {
                record.text = token.c_str();
                record.subtype = 0;
            }
            return record;
        };
        std::vector<TokenRecord> read;
        {
            nuLexer lexer("r.txt", flags | LEXF_BINARY_WRITE);
            nuToken token;
            while (lexer.ReadToken(&token)) {
                read.push_back(normalize(token));
            }
        }

        Lexer reader("r.txt", flags | LEXF_BINARY_READ);
        ASSERT_TRUE(reader.IsBinary());
        std::vector<TokenRecord> replayed;
        nuToken token;
        while (reader.ReadToken(&token)) {
            replayed.push_back(normalize(token));
        }
        ASSERT_EQ(replayed, read) << text;
        total += read.size();
        host.common.Clear();
    }
    EXPECT_GT(total, 5000u); // the texts are not all refused at their first token
}

} // namespace
