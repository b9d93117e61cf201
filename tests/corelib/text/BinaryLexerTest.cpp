// The binary token stream: the bytes the writer produces, the tokens the reader gives
// back, round trips in both byte orders, the console settings, and malformed streams.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LexerTestUtil.h"
#include "TestHost.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/Lexer.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

class BinaryLexerTest : public ::testing::Test {
protected:
    // Lexes the text file `name` with the stream writer on and returns the stream.
    std::string WriteStream(const std::string& text, int flags = 0, const std::string& name = "t.txt") {
        host.fileSystem.AddFile(name, text);
        {
            nuLexer lexer(name.c_str(), flags | LEXF_BINARY_WRITE);
            nuToken token;
            while (lexer.ReadToken(&token)) {
            }
        }
        return host.fileSystem.Contents(name + "c");
    }

    // A Lexer reading the given stream bytes.
    std::unique_ptr<Lexer> ReadStream(const std::string& bytes, int flags = 0) {
        host.fileSystem.AddFile("s.txtc", bytes);
        auto lexer = std::make_unique<Lexer>("s.txt", flags | LEXF_BINARY_READ);
        EXPECT_TRUE(lexer->IsBinary());
        return lexer;
    }

    std::vector<TokenRecord> ReadAll(Lexer& lexer) {
        std::vector<TokenRecord> tokens;
        nuToken token;
        while (lexer.ReadToken(&token)) {
            tokens.push_back(Record(token));
        }
        return tokens;
    }

    TestHost host;
};

//
// Writing
//

TEST_F(BinaryLexerTest, TextsAreStoredWithTheirLengthInTheTypeByte) {
    const std::string name40(40, 'n');
    EXPECT_EQ(WriteStream("\"abc\""), Bytes({0x18, 'a', 'b', 'c'}));
    EXPECT_EQ(WriteStream("\"\""), Bytes({0x00, 0x00}));
    EXPECT_EQ(WriteStream("'x'"), Bytes({0x09, 'x'}));
    EXPECT_EQ(WriteStream(name40), Bytes({0x03}) + name40 + Bytes({0}));
    EXPECT_EQ(WriteStream("ab"), Bytes({0x13, 'a', 'b'}));
}

TEST_F(BinaryLexerTest, NumbersTakeTheSmallestForm) {
    struct Case {
        const char* text;
        int flags;
        std::string bytes;
    };
    const Case cases[] = {
        {"5", 0, Bytes({0x02, 0x05})},
        {"200", 0, Bytes({0x42, 0xC8, 0x00})},
        {"70000", 0, Bytes({0x82, 0x70, 0x11, 0x01, 0x00})},
        {"200u", 0, Bytes({0x0A, 0xC8})},
        {"70000u", 0, Bytes({0x8A, 0x70, 0x11, 0x01, 0x00})},
        {"1.5", 0, Bytes({0xAA, 0x00, 0x00, 0xC0, 0x3F})},
        {"2.0", 0, Bytes({0x2A, 0x02})},
        {"2.0f", 0, Bytes({0x22, 0x02})},
        {"300.0f", 0, Bytes({0x62, 0x2C, 0x01})},
        {"200", LEXF_BINARY_SWAP, Bytes({0x42, 0x00, 0xC8})},
        {"1.5", LEXF_BINARY_SWAP, Bytes({0xAA, 0x3F, 0xC0, 0x00, 0x00})},
        // Values of 2^31 and more keep their value as unsigned numbers.
        {"0xFFFFFFFF", 0, Bytes({0x8A, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteStream(c.text, c.flags), c.bytes) << c.text;
    }
}

TEST_F(BinaryLexerTest, NegativeValuesThroughTheSignedForms) {
    // The lexer reads no signs; a stream can still carry negative values.
    EXPECT_EQ(ReadAll(*ReadStream(Bytes({0x42, 0x38, 0xFF}))),
              (std::vector<TokenRecord>{{"-200", TOKEN_NUMBER, 0x10003}}));
    EXPECT_EQ(ReadAll(*ReadStream(Bytes({0x42, 0xFF, 0x38}), LEXF_BINARY_SWAP)),
              (std::vector<TokenRecord>{{"-200", TOKEN_NUMBER, 0x10003}}));
}

TEST_F(BinaryLexerTest, PunctuationCodes) {
    EXPECT_EQ(WriteStream("{ } ( ) ; \\ \xA1"), Bytes({0x0C, 0x0D, 0x65, 0x05, 0x6C, 0x8D, 0xA4}));
    EXPECT_TRUE(host.common.warnings.empty());

    EXPECT_EQ(WriteStream("a->b"), Bytes({0x0B, 'a', 0x04, '-', '>', 0x00, 0x0B, 'b'}));
    EXPECT_EQ(host.common.warnings, (std::vector<std::string>{"Unsupported punctuation: '->'"}));
}

TEST_F(BinaryLexerTest, StreamFileIsOnlyWrittenWhenAsked) {
    host.fileSystem.AddFile("plain.txt", "a b");
    {
        nuLexer lexer("plain.txt");
        nuToken token;
        while (lexer.ReadToken(&token)) {
        }
    }
    EXPECT_FALSE(host.fileSystem.HasFile("plain.txtc"));

    // A put-back token is written once.
    host.fileSystem.AddFile("once.txt", "a b");
    {
        nuLexer lexer("once.txt", LEXF_BINARY_WRITE);
        nuToken token;
        ASSERT_TRUE(lexer.ReadToken(&token));
        lexer.unreadToken(&token);
        while (lexer.ReadToken(&token)) {
        }
        EXPECT_EQ(host.fileSystem.openFiles, 1); // the stream stays open with the source
        lexer.FreeSource();
        EXPECT_EQ(host.fileSystem.openFiles, 0);
    }
    EXPECT_EQ(host.fileSystem.Contents("once.txtc"), Bytes({0x0B, 'a', 0x0B, 'b'}));
    EXPECT_EQ(host.fileSystem.opened.back(), "w:once.txtc");
}

//
// Reading
//

TEST_F(BinaryLexerTest, TokensReadBack) {
    auto lexer = ReadStream(WriteStream("0x10 1.5 'a' { -> name \"str\" 200u 2.0f"));
    std::vector<TokenRecord> tokens = ReadAll(*lexer);
    EXPECT_EQ(tokens, (std::vector<TokenRecord>{
                          {"16", TOKEN_NUMBER, 0x10003},
                          {"1.500000", TOKEN_NUMBER, 0x10282},
                          {"a", TOKEN_LITERAL, 1},
                          {"{", TOKEN_PUNCTUATION, P_BRACEOPEN},
                          {"->", TOKEN_PUNCTUATION, P_POINTERREF},
                          {"name", TOKEN_NAME, 4},
                          {"str", TOKEN_STRING, 3},
                          {"200", TOKEN_NUMBER, 0x10043},
                          {"2.000000", TOKEN_NUMBER, 0x10182},
                      }));
    EXPECT_TRUE(lexer->EndOfFile());
}

TEST_F(BinaryLexerTest, NumberValuesComeBackComputed) {
    auto lexer = ReadStream(WriteStream("1.25 300.0 7 4294967295 1e39"));
    nuToken token;
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(token.floatValue, 1.25);
    EXPECT_EQ(token.intValue, 1u);
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(token.floatValue, 300.0);
    EXPECT_EQ(token.intValue, 300u);
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(token.intValue, 7u);
    EXPECT_EQ(token.floatValue, 7.0);
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(token.intValue, 4294967295u);
    EXPECT_EQ(token.floatValue, 4294967295.0);
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_TRUE(std::isinf(token.floatValue)); // doubles are kept in single precision
    EXPECT_EQ(token.intValue, 0x80000000u);
}

// Every token the text lexer read comes back from the stream: same type, same text for
// everything but numbers, and numbers with their values (floats at single precision).
TEST_F(BinaryLexerTest, RoundTripInBothByteOrders) {
    const std::string text = "entity {\n"
                             "  \"classname\" \"worldspawn\" 'c' name_2 path\\to\n"
                             "  origin ( 1.5 -2 300000.25 ) count 70000 mask 0xFFFF0000 tiny 0.001\n"
                             "  a->b a>>=b x::y ~!%^&*[]=,;:?.$# \"\" \"" +
                             std::string(300, 'L') +
                             "\"\n"
                             "  ip 10.0.0.1:27960 ext 1.5L big 4000000000 f 16777216.0 n 1.#INF e 1e-3\n"
                             "}\n";
    for (int swap : {0, LEXF_BINARY_SWAP}) {
        const int flags = swap | LEXF_ALLOW_IP_ADDRESSES | LEXF_ALLOW_FLOAT_EXCEPTIONS;
        host.common.Clear();
        const std::string stream = WriteStream(text, flags, "round.txt");

        std::vector<nuToken> original;
        {
            nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "round", flags);
            nuToken token;
            while (lexer.ReadToken(&token)) {
                original.push_back(token);
            }
        }
        host.fileSystem.AddFile("round.txtc", stream);
        Lexer reader("round.txt", flags | LEXF_BINARY_READ);
        ASSERT_TRUE(reader.IsBinary());
        nuToken token;
        size_t i = 0;
        for (; reader.ReadToken(&token); i++) {
            ASSERT_LT(i, original.size());
            nuToken& want = original[i];
            ASSERT_EQ(token.type, want.type) << i << " " << want.c_str();
            if (want.type == TOKEN_NUMBER) {
                EXPECT_EQ(token.GetUnsignedIntValue(), want.GetUnsignedIntValue()) << want.c_str();
                const float got = static_cast<float>(token.GetDoubleValue());
                const float expected = static_cast<float>(want.GetDoubleValue());
                EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected))) << want.c_str();
            } else {
                EXPECT_EQ(std::string(token.c_str()), std::string(want.c_str()));
                // A literal's subtype comes back as its length, not its first byte.
                EXPECT_EQ(token.subtype, want.type == TOKEN_LITERAL ? want.Length() : want.subtype)
                    << want.c_str();
            }
        }
        EXPECT_EQ(i, original.size());
        EXPECT_TRUE(reader.EndOfFile());
    }
}

TEST_F(BinaryLexerTest, PutBackOverAStreamRestoresTheOffset) {
    auto lexer = ReadStream(WriteStream("abc 70000 {"));
    nuToken token;
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(lexer->GetStreamOffset(), 4u);
    ASSERT_TRUE(lexer->ReadToken(&token));
    EXPECT_EQ(lexer->GetStreamOffset(), 9u);
    lexer->unreadToken(&token);
    EXPECT_EQ(lexer->GetStreamOffset(), 4u);
    EXPECT_THROW(lexer->unreadToken(&token), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "Lexer::unreadToken, unread token twice\n");
    nuToken again;
    ASSERT_TRUE(lexer->ReadToken(&again));
    EXPECT_EQ(again.GetIntValue(), 70000);
    EXPECT_EQ(lexer->GetStreamOffset(), 9u);

    lexer->Reset();
    EXPECT_EQ(lexer->GetStreamOffset(), 0u);
    ASSERT_TRUE(lexer->ReadToken(&again));
    EXPECT_EQ(again, "abc");
}

TEST_F(BinaryLexerTest, ParsingOverAStream) {
    auto lexer = ReadStream(WriteStream("{ ( 1 2.5 -3 ) 7 - 8 1 }"));
    float v[3];
    EXPECT_TRUE(lexer->ExpectTokenString("{"));
    EXPECT_TRUE(lexer->Parse1DMatrix(3, v));
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1.0f, 2.5f, -3.0f}));
    EXPECT_EQ(lexer->ParseInt(), 7);
    EXPECT_EQ(lexer->ParseInt(), -8);
    EXPECT_TRUE(lexer->ParseBool());
    EXPECT_TRUE(lexer->PeekTokenString("}"));
    EXPECT_TRUE(lexer->CheckTokenString("}"));

    // At the end: ParseFloat is quiet, ParseInt is an error with the offset.
    EXPECT_EQ(lexer->ParseFloat(), 0.0f);
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_THROW(lexer->ParseInt(), nuException);
    EXPECT_EQ(host.common.errors.back(), "Lexer: offset: 21 'couldn't read expected integer'");
}

TEST_F(BinaryLexerTest, StreamMessagesAndFixedAnswers) {
    auto lexer = ReadStream(WriteStream("x ( y"));
    EXPECT_EQ(lexer->ParseFloat(), 0.0f);
    EXPECT_EQ(host.common.warnings.back(), "Lexer: 'expected float value, found 'x''");
    nuToken token;
    EXPECT_THROW(lexer->ExpectTokenType(TOKEN_PUNCTUATION, P_BRACEOPEN, &token), nuException);
    EXPECT_EQ(host.common.errors.back(), "Lexer: offset: 3 'expected '' but found '(''");

    // A mismatch in CheckTokenType consumes the first of the two copies the writer made.
    EXPECT_FALSE(lexer->CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_FALSE(lexer->ReadToken(&token));

    nuStr out("keep");
    EXPECT_EQ(lexer->GetLastWhiteSpace(out), 0);
    EXPECT_EQ(out, "keep");
    EXPECT_STREQ(lexer->ReadRestOfLine(out), "");
    EXPECT_EQ(lexer->GetLineNum(), 1);
    EXPECT_STREQ(lexer->GetFileName(), "");
    EXPECT_FALSE(lexer->SkipRestOfLine());
    EXPECT_FALSE(lexer->HadError());
    EXPECT_TRUE(lexer->IsLoaded());
}

TEST_F(BinaryLexerTest, CheckTokenTypeStaysInStepWithTheWriter) {
    host.fileSystem.AddFile("c.txt", "name 5");
    {
        nuLexer lexer("c.txt", LEXF_BINARY_WRITE);
        nuToken token;
        EXPECT_FALSE(lexer.CheckTokenType(TOKEN_NUMBER, 0, &token));
        EXPECT_TRUE(lexer.CheckTokenType(TOKEN_NAME, 0, &token));
        EXPECT_TRUE(lexer.CheckTokenType(TOKEN_NUMBER, 0, &token));
    }
    Lexer reader("c.txt", LEXF_BINARY_READ);
    ASSERT_TRUE(reader.IsBinary());
    nuToken token;
    EXPECT_FALSE(reader.CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_TRUE(reader.CheckTokenType(TOKEN_NAME, 0, &token));
    EXPECT_TRUE(reader.CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_EQ(token.GetIntValue(), 5);
}

TEST_F(BinaryLexerTest, MalformedStreamsAreRefusedWithWarnings) {
    struct Case {
        std::string bytes;
        const char* warning; // null: no message, just the end
    };
    const Case cases[] = {
        {Bytes({0x06}), "binary lexer: unsupported binary token type in ''"},
        {Bytes({0x07}), "binary lexer: unsupported binary token type in ''"},
        {Bytes({0xC2}), "binary lexer: invalid stored size 3 for an integer token"},
        {Bytes({0xCA}), "binary lexer: invalid stored size 3 for an unsigned integer token"},
        {Bytes({0xE2}), "binary lexer: invalid stored size 3 for a float token"},
        {Bytes({0xEA}), "binary lexer: invalid stored size 3 for a double token"},
        {Bytes({0x12}), "binary lexer: unsupported binary token type in ''"}, // number kind 2
        {Bytes({0x82, 0x01, 0x02}), nullptr},                                 // value cut short
        {Bytes({0xF8, 'a', 'b'}), nullptr},                                   // counted text cut short
        {Bytes({0x00, 'a', 'b'}), nullptr},                                   // unterminated text
        {Bytes({0x04, 'a'}), nullptr},                                        // unterminated punctuation
        {Bytes({0xB2, 0x00}), nullptr},                                       // text number cut short
    };
    for (const Case& c : cases) {
        host.common.Clear();
        auto lexer = ReadStream(c.bytes);
        nuToken token;
        EXPECT_FALSE(lexer->ReadToken(&token));
        if (c.warning != nullptr) {
            EXPECT_EQ(host.common.warnings, (std::vector<std::string>{c.warning}));
        } else {
            EXPECT_TRUE(host.common.warnings.empty());
        }
    }

    // Punctuation codes past the table read as empty punctuation.
    EXPECT_EQ(ReadAll(*ReadStream(Bytes({0xFD}))), (std::vector<TokenRecord>{{"", TOKEN_PUNCTUATION, 0}}));
}

TEST_F(BinaryLexerTest, RandomStreamsNeverCrash) {
    std::mt19937 random(1234);
    for (int round = 0; round < 300; round++) {
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        host.common.Clear();
        auto lexer = ReadStream(bytes, (round & 1) ? LEXF_BINARY_SWAP : 0);
        nuToken token;
        for (int i = 0; i < 100 && lexer->ReadToken(&token); i++) {
            token.GetDoubleValue();
        }
    }
}

//
// Choosing the source, and the console settings
//

TEST_F(BinaryLexerTest, SettingsChooseReadingAndWriting) {
    host.fileSystem.AddFile("maps/x.map", "{ \"a\" 1 }");
    host.cvars.values["com_binaryRead"] = "1";

    std::unique_ptr<Lexer> first(Lexer_AllocFile("maps/x.map", 0));
    ASSERT_TRUE(first->IsLoaded());
    EXPECT_FALSE(first->IsBinary());
    EXPECT_EQ(host.common.warnings,
              (std::vector<std::string>{"Lexer: 'maps/x.mapc not found, loading ascii version'"}));
    EXPECT_FALSE(host.fileSystem.HasFile("maps/x.mapc"));
    first.reset();

    host.cvars.values["com_binaryWrite"] = "1";
    host.common.Clear();
    std::unique_ptr<Lexer> writer(Lexer_AllocFile("maps/x.map", 0));
    EXPECT_EQ(host.common.warnings.size(), 1u);
    nuToken token;
    while (writer->ReadToken(&token)) {
    }
    writer.reset();
    EXPECT_TRUE(host.fileSystem.HasFile("maps/x.mapc"));

    host.common.Clear();
    std::unique_ptr<Lexer> reader(Lexer_AllocFile("maps/x.map", 0));
    EXPECT_TRUE(reader->IsBinary());
    EXPECT_TRUE(host.common.warnings.empty());
    std::vector<TokenRecord> tokens = ReadAll(*reader);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1], (TokenRecord{"a", TOKEN_STRING, 1}));
}

TEST_F(BinaryLexerTest, FlagsFromTheSettings) {
    EXPECT_EQ(Lexer_BinaryReadFlag(), 0);
    EXPECT_EQ(Lexer_BinaryWriteFlags(), 0);
    host.cvars.values["com_binaryRead"] = "1";
    host.cvars.values["com_binaryWrite"] = "2";
    EXPECT_EQ(Lexer_BinaryReadFlag(), LEXF_BINARY_READ);
    EXPECT_EQ(Lexer_BinaryWriteFlags(), LEXF_BINARY_WRITE | LEXF_BINARY_SWAP);
    host.cvars.values["com_binaryWrite"] = "3";
    EXPECT_EQ(Lexer_BinaryWriteFlags(), 0);

    std::unique_ptr<Lexer> lexer(Lexer_Alloc(LEXF_NO_ERRORS));
    EXPECT_EQ(lexer->GetFlags(), LEXF_NO_ERRORS | LEXF_BINARY_READ);
    EXPECT_FALSE(lexer->IsLoaded());
    nuToken token;
    EXPECT_FALSE(lexer->ReadToken(&token));
    EXPECT_TRUE(lexer->EndOfFile());
}

TEST_F(BinaryLexerTest, MemoryTextsAreReadEvenWhenStreamsAreWanted) {
    host.cvars.values["com_binaryRead"] = "1";
    const std::string text = "a 1";
    std::unique_ptr<Lexer> lexer(Lexer_AllocMemory(text.c_str(), static_cast<int>(text.size()), "mem", 0));
    EXPECT_EQ(ReadAll(*lexer).size(), 2u);
}

TEST_F(BinaryLexerTest, SwappedStreamsFromTheWriteSetting) {
    host.fileSystem.AddFile("w.txt", "300");
    host.cvars.values["com_binaryWrite"] = "2";
    Lexer_WriteBinaryFile("w.txt", false);
    EXPECT_EQ(host.fileSystem.Contents("w.txtc"), Bytes({0x42, 0x01, 0x2C}));

    host.cvars.values["com_binaryRead"] = "1";
    std::unique_ptr<Lexer> reader(Lexer_AllocFile("w.txt", 0));
    ASSERT_TRUE(reader->IsBinary());
    EXPECT_EQ(reader->ParseInt(), 300);
}

TEST_F(BinaryLexerTest, MissingTextAndStreamIsQuiet) {
    Lexer lexer("none.txt", LEXF_BINARY_READ);
    EXPECT_FALSE(lexer.IsLoaded());
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_FALSE(lexer.LoadFile("none.txt"));
}

TEST_F(BinaryLexerTest, OperatingSystemPathsAndBaseFolder) {
    host.fileSystem.AddFile("/os/a.txt", "q");
    {
        nuLexer lexer("/os/a.txt", LEXF_BINARY_WRITE, true);
        nuToken token;
        while (lexer.ReadToken(&token)) {
        }
    }
    EXPECT_EQ(host.fileSystem.Contents("/os/a.txtc"), Bytes({0x0B, 'q'}));
    Lexer osReader("/os/a.txt", LEXF_BINARY_READ, true);
    EXPECT_TRUE(osReader.IsBinary());

    host.fileSystem.AddFile("pre/b.txtc", Bytes({0x02, 0x09}));
    Lexer::SetBaseFolder("pre");
    Lexer based("b.txt", LEXF_BINARY_READ);
    Lexer::SetBaseFolder("");
    ASSERT_TRUE(based.IsBinary());
    EXPECT_EQ(based.ParseInt(), 9);
}

TEST_F(BinaryLexerTest, TextModeForwardsToTheTextLexer) {
    host.fileSystem.AddFile("t.txt", "a b\nc { d } e");
    Lexer lexer("t.txt", 0);
    EXPECT_FALSE(lexer.IsBinary());
    nuStr rest;
    EXPECT_STREQ(lexer.ReadRestOfLine(rest), "a b");
    EXPECT_EQ(lexer.GetLineNum(), 1);
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(lexer.GetLineNum(), 2);
    EXPECT_STREQ(lexer.GetFileName(), "/fake/base/t.txt");
    EXPECT_STREQ(lexer.ParseBracedSection(rest), "{ d }");
    EXPECT_EQ(lexer.GetPunctuationId("{"), P_BRACEOPEN);
    EXPECT_THROW(lexer.ExpectTokenString("f"), nuException);
    EXPECT_EQ(host.common.errors.back(), "file /fake/base/t.txt, line 2: expected 'f' but found 'e'");
}

//
// Stream values
//

TEST_F(BinaryLexerTest, StreamValueHelpers) {
    nuFile* out = host.fileSystem.OpenFileWrite("v.bin", "fs_savepath");
    BinaryStream_WriteValue(out, 0x01020304u, 4);
    BinaryStream_WriteValue(out, 0x0102u, 2, true);
    BinaryStream_WriteFloat(out, 1.0f);
    BinaryStream_WriteText(out, "", 0);
    BinaryStream_WriteText(out, "hi", 2);
    host.fileSystem.CloseFile(out);
    EXPECT_EQ(host.fileSystem.Contents("v.bin"),
              Bytes({0x04, 0x03, 0x02, 0x01, 0x01, 0x02, 0x00, 0x00, 0x80, 0x3F, 0x00, 'h', 'i'}));

    nuFile* in = host.fileSystem.OpenFileReadSearch3("v.bin", 1, nullptr);
    EXPECT_EQ(BinaryStream_ReadValue(in, 4), 0x01020304u);
    EXPECT_EQ(BinaryStream_ReadValue(in, 2, true), 0x0102u);
    EXPECT_EQ(BinaryStream_ReadValue(in, 4), 0x3F800000u);
    nuStr text;
    EXPECT_TRUE(BinaryStream_ReadCString(in, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(BinaryStream_ReadCString(in, text));
    EXPECT_EQ(text, "hi");
    bool ok = true;
    BinaryStream_ReadValue(in, 2, false, &ok);
    EXPECT_FALSE(ok);
    host.fileSystem.CloseFile(in);
}

} // namespace
