// The token reader: token kinds, numbers and their values, strings and escapes,
// comments and lines, punctuation tables, loading, messages and the flags.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "LexerTestUtil.h"
#include "TestHost.h"
#include "corelib/Heap.h"
#include "corelib/text/Lexer.h"

namespace {

using Texts = std::vector<std::string>;

class LexerTest : public ::testing::Test {
protected:
    TestHost host;
};

//
// Whitespace, comments and lines
//

TEST_F(LexerTest, EmptyAndCommentOnlyTextsGiveNoTokenAndNoMessage) {
    for (const char* text : {"", "   \n\t ", "// only a comment", "/* block */", "/* a */ // b\n  /**/"}) {
        EXPECT_TRUE(LexAll(text).empty()) << text;
    }
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_TRUE(host.common.errors.empty());
}

TEST_F(LexerTest, CommentsSeparateTokensAndCountTheirNewlines) {
    EXPECT_EQ(LexTexts("a/* c */b"), (Texts{"a", "b"}));
    EXPECT_EQ(LexTexts("a/*/b*/c"), (Texts{"a", "c"})); // "/*/" does not close itself

    const std::string text = "a // c\nb /* x\ny */\nc";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "lines");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.line, 1);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "b");
    EXPECT_EQ(token.line, 2);
    EXPECT_EQ(token.crossedLines, 1);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "c");
    EXPECT_EQ(token.line, 4); // the newline inside the block and the one right after it
    EXPECT_EQ(token.crossedLines, 2);
    EXPECT_EQ(lexer.LinesCrossed(), 2);
}

TEST_F(LexerTest, NestedCommentWarnsWithFileAndLine) {
    EXPECT_EQ(LexTexts("a\n/* x /* y */ b"), (Texts{"a", "b"}));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "file test, line 2: nested comment");
}

TEST_F(LexerTest, StartLineAndWhiteSpaceSpan) {
    const std::string text = "first  /* note */ second";
    nuLexer lexer;
    ASSERT_TRUE(lexer.LoadMemory(text.c_str(), static_cast<int>(text.size()), "mem", 10));
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.line, 10);
    ASSERT_TRUE(lexer.ReadToken(&token));
    nuStr white;
    EXPECT_EQ(lexer.GetLastWhiteSpace(white), 13);
    EXPECT_EQ(white, "  /* note */ ");
    EXPECT_EQ(lexer.GetLastWhiteSpaceStart(), 5);
    EXPECT_EQ(lexer.GetLastWhiteSpaceEnd(), 18);
    EXPECT_EQ(token.whiteSpaceEnd - token.whiteSpaceStart, 13);
    EXPECT_EQ(lexer.GetFileOffset(), static_cast<int>(text.size()));
    EXPECT_TRUE(lexer.EndOfFile());
    EXPECT_EQ(lexer.GetFileTime(), 0u);
}

//
// Names and punctuation
//

TEST_F(LexerTest, ExpressionTokensCarryTypesSubtypesAndValues) {
    const std::string text = "x = 0x1F;";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "expr");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"x", TOKEN_NAME, 1}));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"=", TOKEN_PUNCTUATION, 31}));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"0x1F", TOKEN_NUMBER, NUM_HEX | NUM_INTEGER}));
    EXPECT_EQ(token.GetIntValue(), 31);
    EXPECT_EQ(token.subtype, NUM_HEX | NUM_INTEGER | NUM_VALUES_VALID);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{";", TOKEN_PUNCTUATION, 41}));
    EXPECT_FALSE(lexer.ReadToken(&token));
}

TEST_F(LexerTest, LongestPunctuationWins) {
    EXPECT_EQ(LexAll(">>="), (std::vector<TokenRecord>{{">>=", TOKEN_PUNCTUATION, P_RSHIFT_ASSIGN}}));
    EXPECT_EQ(LexAll("a->b")[1], (TokenRecord{"->", TOKEN_PUNCTUATION, 23}));
    EXPECT_EQ(LexTexts("a>>b>c...d.e"), (Texts{"a", ">>", "b", ">", "c", "...", "d", ".", "e"}));
    EXPECT_EQ(LexAll("\xA1")[0].subtype, P_INVERTED_PLING);
}

TEST_F(LexerTest, PunctuationIdentifiersFollowTheTableOrder) {
    nuLexer lexer;
    EXPECT_STREQ(lexer.GetPunctuationFromId(1), ">>=");
    EXPECT_STREQ(lexer.GetPunctuationFromId(46), "{");
    EXPECT_STREQ(lexer.GetPunctuationFromId(54), "\xBF");
    EXPECT_STREQ(lexer.GetPunctuationFromId(55), "unkown punctuation");
    EXPECT_EQ(lexer.GetPunctuationId("::"), 24);
    EXPECT_EQ(lexer.GetPunctuationId("@"), 0);
}

TEST_F(LexerTest, CustomPunctuationTableMatchesLongestFirst) {
    static const punctDef_t table[] = {{"<", 1}, {"<-", 2}, {"<--", 3}, {"@", 4}, {nullptr, 0}};
    const std::string text = "a<--b<-c<d@ +";
    nuLexer lexer;
    lexer.SetFlags(LEXF_NO_FATAL_ERRORS);
    lexer.SetPunctuations(table);
    ASSERT_TRUE(lexer.LoadMemory(text.c_str(), static_cast<int>(text.size()), "custom"));
    nuToken token;
    std::vector<TokenRecord> tokens;
    while (lexer.ReadToken(&token)) {
        tokens.push_back(Record(token));
    }
    EXPECT_EQ(tokens, (std::vector<TokenRecord>{{"a", TOKEN_NAME, 1},
                                                {"<--", TOKEN_PUNCTUATION, 3},
                                                {"b", TOKEN_NAME, 1},
                                                {"<-", TOKEN_PUNCTUATION, 2},
                                                {"c", TOKEN_NAME, 1},
                                                {"<", TOKEN_PUNCTUATION, 1},
                                                {"d", TOKEN_NAME, 1},
                                                {"@", TOKEN_PUNCTUATION, 4}}));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "file custom, line 1: unknown punctuation +");
    EXPECT_EQ(lexer.GetPunctuationId("<-"), 2);

    // Once the source is released the lexer falls back to the default table.
    lexer.FreeSource();
    ASSERT_TRUE(lexer.LoadMemory(text.c_str(), static_cast<int>(text.size()), "custom"));
    ASSERT_TRUE(lexer.ReadToken(&token));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"<", TOKEN_PUNCTUATION, P_LOGIC_LESS}));
}

TEST_F(LexerTest, UnknownPunctuationIsAnErrorAndReadingMovesOn) {
    EXPECT_THROW(LexAll("a @ b"), nuException);
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0], "file test, line 1: unknown punctuation @");

    // With errors silenced the next read moves past the byte.
    const std::string text = "a @ b";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "t", LEXF_NO_ERRORS);
    nuToken token;
    EXPECT_TRUE(lexer.ReadToken(&token));
    EXPECT_FALSE(lexer.ReadToken(&token));
    EXPECT_TRUE(lexer.HadError());
    EXPECT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "b");
}

TEST_F(LexerTest, NameCharactersAndFlags) {
    struct Case {
        const char* text;
        int flags;
        Texts tokens;
    };
    const Case cases[] = {
        {"textures/base/wall.tga", 0, {"textures", "/", "base", "/", "wall", ".", "tga"}},
        {"textures/base/wall.tga", LEXF_ALLOW_PATH_NAMES, {"textures/base/wall.tga"}},
        {"c:\\maps\\x.map ./y", LEXF_ALLOW_PATH_NAMES, {"c:/maps/x.map", "./y"}},
        {"{ 12 a-b }", LEXF_ONLY_STRINGS, {"{", "12", "a-b", "}"}},
        {"1.5", LEXF_ONLY_STRINGS, {"1", ".", "5"}},
        {"1.5 \"q r\"", LEXF_ONLY_STRINGS | LEXF_ALLOW_PATH_NAMES, {"1.5", "q r"}},
        {"a-b", 0, {"a", "-", "b"}},
        {"_x9 \xC0\xE9t\xE9", 0, {"_x9", "\xC0\xE9t\xE9"}},
        {"12ab 3", LEXF_ALLOW_NUMBER_NAMES, {"12ab", "3"}},
        {"12ab", 0, {"12", "ab"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LexTexts(c.text, c.flags), c.tokens) << c.text;
    }
    EXPECT_EQ(LexAll("12ab", LEXF_ALLOW_NUMBER_NAMES)[0], (TokenRecord{"12ab", TOKEN_NAME, 4}));
}

//
// Numbers
//

TEST_F(LexerTest, NumberFormsSubtypesAndValues) {
    struct Case {
        const char* text;
        const char* tokenText;
        int subtype;
        uint32_t intValue;
        double floatValue;
    };
    const Case cases[] = {
        {"42", "42", NUM_DECIMAL | NUM_INTEGER, 42, 42.0},
        {"017", "017", NUM_OCTAL | NUM_INTEGER, 15, 15.0},
        {"0", "0", NUM_OCTAL | NUM_INTEGER, 0, 0.0},
        {"0b101", "0b101", NUM_BINARY | NUM_INTEGER, 5, 5.0},
        {"0XfF", "0XfF", NUM_HEX | NUM_INTEGER, 255, 255.0},
        {".5", ".5", NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE, 0, 0.5},
        {"1e3", "1e3", NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE, 1000, 1000.0},
        {"2.5e-2", "2.5e-2", NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE, 0, 0.025},
        {"1.5f", "1.5", NUM_DECIMAL | NUM_FLOAT | NUM_SINGLE, 1, 1.5},
        {"3.25L", "3.25", NUM_DECIMAL | NUM_FLOAT | NUM_EXTENDED, 3, 3.25},
        {"10ul", "10", NUM_DECIMAL | NUM_INTEGER | NUM_UNSIGNED | NUM_LONG, 10, 10.0},
        {"10LU", "10", NUM_DECIMAL | NUM_INTEGER | NUM_UNSIGNED | NUM_LONG, 10, 10.0},
        {"4294967297", "4294967297", NUM_DECIMAL | NUM_INTEGER, 1, 1.0},
        {"1e40", "1e40", NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE, 0x80000000u, 1e40},
    };
    for (const Case& c : cases) {
        std::vector<TokenRecord> tokens = LexAll(c.text);
        ASSERT_EQ(tokens.size(), 1u) << c.text;
        EXPECT_EQ(tokens[0], (TokenRecord{c.tokenText, TOKEN_NUMBER, c.subtype})) << c.text;

        nuLexer lexer(c.text, static_cast<int>(std::strlen(c.text)), "n");
        nuToken token;
        ASSERT_TRUE(lexer.ReadToken(&token));
        EXPECT_EQ(token.GetUnsignedIntValue(), c.intValue) << c.text;
        EXPECT_NEAR(token.GetDoubleValue(), c.floatValue, std::fabs(c.floatValue) * 1e-12) << c.text;
    }
}

TEST_F(LexerTest, OctalStopsAtItsDigits) {
    EXPECT_EQ(LexAll("09"), (std::vector<TokenRecord>{{"0", TOKEN_NUMBER, NUM_OCTAL | NUM_INTEGER},
                                                      {"9", TOKEN_NUMBER, NUM_DECIMAL | NUM_INTEGER}}));
}

TEST_F(LexerTest, DotsInNumbersAndIpAddresses) {
    EXPECT_THROW(LexAll("1.2.3"), nuException);
    EXPECT_EQ(host.common.errors.back(), "file test, line 1: more than one dot in number");
    EXPECT_THROW(LexAll("1.2.3", LEXF_ALLOW_IP_ADDRESSES), nuException);
    EXPECT_EQ(host.common.errors.back(), "file test, line 1: ip address should have three dots");

    const std::string text = "192.168.0.1:28004 1.2.3.4";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "ip", LEXF_ALLOW_IP_ADDRESSES);
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"192.168.0.1:28004", TOKEN_NUMBER, NUM_IP_ADDRESS | NUM_IP_PORT}));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(Record(token), (TokenRecord{"1.2.3.4", TOKEN_NUMBER, NUM_IP_ADDRESS}));
    EXPECT_EQ(token.GetUnsignedIntValue(), static_cast<uint32_t>(100200300400ull));
}

TEST_F(LexerTest, SpecialFloatTexts) {
    EXPECT_THROW(LexAll("1.#INF"), nuException);
    EXPECT_EQ(host.common.errors.back(), "file test, line 1: parsed 1.#INF");

    struct Case {
        const char* text;
        int special;
    };
    for (const Case& c : {Case{"1.#INF", NUM_INFINITE}, Case{"1.#IND", NUM_INDEFINITE},
                          Case{"1.#QNAN", NUM_NAN}, Case{"1.#SNAN0", NUM_NAN}}) {
        nuLexer lexer(c.text, static_cast<int>(std::strlen(c.text)), "f", LEXF_ALLOW_FLOAT_EXCEPTIONS);
        nuToken token;
        ASSERT_TRUE(lexer.ReadToken(&token)) << c.text;
        EXPECT_EQ(token, c.text);
        EXPECT_EQ(token.subtype, NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE | c.special) << c.text;
        EXPECT_EQ(token.GetUnsignedIntValue(), 0x80000000u) << c.text;
        if (c.special == NUM_INFINITE) {
            EXPECT_EQ(token.GetDoubleValue(), std::numeric_limits<double>::infinity());
        } else {
            EXPECT_TRUE(std::isnan(token.GetDoubleValue()));
        }
        EXPECT_FALSE(lexer.ReadToken(&token));
    }
}

// An unknown form after "#" takes only the letters and digits of its name: the next line,
// a quote or a brace after it stays a token of its own.
TEST_F(LexerTest, UnknownSpecialFloatTextsStopAtTheirName) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
        int lastLine;
    } cases[] = {
        {"1.#J x", {"1.#J", "x"}, 1},         {"1.#\nx", {"1.#", "x"}, 2},
        {"1.#\"a\" }", {"1.#", "a", "}"}, 1}, {"1.#XYZW9 {", {"1.#XYZ", "W9", "{"}, 1},
        {"2.#12 y", {"2.#12", "y"}, 1},
    };
    for (const auto& c : cases) {
        nuLexer lexer(c.text, static_cast<int>(std::strlen(c.text)), "f", LEXF_ALLOW_FLOAT_EXCEPTIONS);
        std::vector<std::string> tokens;
        nuToken token;
        while (lexer.ReadToken(&token)) {
            tokens.emplace_back(token.c_str());
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(lexer.GetLineNum(), c.lastLine) << c.text;
    }
}

TEST_F(LexerTest, HugeExponentsAndDigitRunsStayBounded) {
    const std::string text =
        "1e999999999999 1e-999999999 " + std::string(5000, '9') + " " + std::string(400, '7') + ".5";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "big");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.GetDoubleValue(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.GetDoubleValue(), 0.0);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.Length(), 5000);
    token.GetUnsignedIntValue(); // wraps without complaint
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.GetDoubleValue(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(token.GetUnsignedIntValue(), 0x80000000u);
}

//
// Strings, literals and escapes
//

TEST_F(LexerTest, StringsJoinUnlessConcatenationIsOff) {
    EXPECT_EQ(LexAll("\"ab\" \"cd\""), (std::vector<TokenRecord>{{"abcd", TOKEN_STRING, 4}}));
    EXPECT_EQ(LexTexts("\"ab\" /* c */\n \"cd\" x"), (Texts{"abcd", "x"}));
    EXPECT_EQ(LexTexts("\"ab\" \"cd\"", LEXF_NO_STRING_CONCAT), (Texts{"ab", "cd"}));
    EXPECT_EQ(LexTexts("'a' 'b'", 0), (Texts{"ab"}));
    EXPECT_EQ(LexTexts("\"ab\" 'c'"), (Texts{"ab", "c"}));
}

TEST_F(LexerTest, NotJoiningLeavesTheLineAfterTheQuote) {
    const std::string text = "\"a\"\n\nb";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "s");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(lexer.GetLineNum(), 1);
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.line, 3);
    EXPECT_EQ(token.crossedLines, 2);
}

TEST_F(LexerTest, BackslashContinuesAStringWhenAsked) {
    const int flags = LEXF_NO_STRING_CONCAT | LEXF_ALLOW_BACKSLASH_CONCAT;
    EXPECT_EQ(LexTexts("\"ab\" \\\n \"cd\" x", flags), (Texts{"abcd", "x"}));
    EXPECT_EQ(LexTexts("\"ab\" x", flags), (Texts{"ab", "x"}));
    EXPECT_THROW(LexAll("\"ab\" \\ x", flags), nuException);
    EXPECT_EQ(host.common.errors.back(), "file test, line 1: expecting string after '' terminated line");
}

TEST_F(LexerTest, EscapesAndBackslashes) {
    struct Case {
        const char* text;
        int flags;
        std::string value;
    };
    const Case cases[] = {
        {"\"a\\\\b\"", 0, "a/b"},
        {"\"a\\b\"", LEXF_NO_STRING_ESCAPES, "a/b"},
        {"\"\\n\\r\\t\\v\\b\\f\\a\\'\\\"\\?\"", 0, "\n\r\t\v\b\f\a'\"?"},
        {"\"\\x41\"", 0, "A"},
        {"\"\\65x\"", 0, "Ax"},
        {"\"\\x\"", 0, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LexAll(c.text, c.flags).size(), 1u) << c.text;
        EXPECT_EQ(LexAll(c.text, c.flags)[0].text, c.value) << c.text;
    }
    EXPECT_TRUE(host.common.warnings.empty());

    EXPECT_EQ(LexAll("\"\\x100\"")[0].text, "\xFF");
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "file test, line 1: too large value in escape character");

    EXPECT_EQ(LexAll("\"\\q\"", LEXF_NO_FATAL_ERRORS)[0].text, std::string("\0q", 2));
    EXPECT_EQ(host.common.warnings.back(), "file test, line 1: unknown escape char");
}

TEST_F(LexerTest, LiteralsTakeTheirFirstByteAsSubtype) {
    EXPECT_EQ(LexAll("'a'"), (std::vector<TokenRecord>{{"a", TOKEN_LITERAL, 'a'}}));
    EXPECT_EQ(LexAll("'\xE9'")[0].subtype, 0xE9);
    EXPECT_TRUE(host.common.warnings.empty());

    EXPECT_EQ(LexAll("'ab'"), (std::vector<TokenRecord>{{"ab", TOKEN_LITERAL, 97}}));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "file test, line 1: literal is not one character long");
    LexAll("'ab'", LEXF_ALLOW_MULTICHAR_LITERALS);
    LexAll("'ab'", LEXF_NO_WARNINGS);
    EXPECT_EQ(host.common.warnings.size(), 1u);
}

TEST_F(LexerTest, BrokenStringsAreErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"\"abc", "file test, line 1: missing trailing quote"},
                          Case{"\n\"ab\ncd\"", "file test, line 2: newline inside string"},
                          Case{"\"ab\\", "file test, line 1: unknown escape char"}}) {
        host.common.Clear();
        EXPECT_THROW(LexAll(c.text), nuException) << c.text;
        ASSERT_EQ(host.common.errors.size(), 1u) << c.text;
        EXPECT_EQ(host.common.errors[0], c.message);
    }
}

//
// Messages and flags
//

TEST_F(LexerTest, ErrorFlagsChooseTheRoute) {
    const std::string text = "\"open";
    {
        nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "quiet", LEXF_NO_ERRORS);
        nuToken token;
        EXPECT_FALSE(lexer.ReadToken(&token));
        EXPECT_TRUE(lexer.HadError());
        EXPECT_TRUE(host.common.errors.empty());
        EXPECT_TRUE(host.common.warnings.empty());
    }
    {
        nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "soft", LEXF_NO_FATAL_ERRORS);
        nuToken token;
        EXPECT_FALSE(lexer.ReadToken(&token));
        EXPECT_TRUE(lexer.HadError());
        EXPECT_EQ(host.common.warnings,
                  (std::vector<std::string>{"file soft, line 1: missing trailing quote"}));
    }
    {
        nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "hard");
        nuToken token;
        EXPECT_THROW(lexer.ReadToken(&token), nuException);
        EXPECT_EQ(host.common.errors,
                  (std::vector<std::string>{"file hard, line 1: missing trailing quote"}));
    }
}

TEST_F(LexerTest, PutBackReturnsTheTokenOnceAndTwiceIsFatal) {
    const std::string text = "a b";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "u");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    lexer.unreadToken(&token);
    EXPECT_THROW(lexer.unreadToken(&token), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuLexer::unreadToken, unread token twice\n");
    nuToken again;
    ASSERT_TRUE(lexer.ReadToken(&again));
    EXPECT_EQ(again, "a");
    ASSERT_TRUE(lexer.ReadToken(&again));
    EXPECT_EQ(again, "b");
}

TEST_F(LexerTest, MisuseOfLoadingAndReading) {
    nuLexer lexer;
    nuToken token;
    EXPECT_THROW(lexer.ReadToken(&token), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuLexer::ReadToken: no file loaded");

    ASSERT_TRUE(lexer.LoadMemory("a", 1, "m"));
    EXPECT_THROW(lexer.LoadMemory("a", 1, "m"), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuLexer::LoadMemory: another script already loaded");
    EXPECT_THROW(lexer.LoadFile("x"), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuLexer::LoadFile: another script already loaded");

    nuLexer other;
    EXPECT_FALSE(other.LoadMemory("abc", -1, "neg"));
    EXPECT_EQ(host.common.warnings.back(), "nuLexer::LoadMemory: invalid length -1 for 'neg'");
}

TEST_F(LexerTest, MemoryTextEndsAtItsLengthOrAtAZeroByte) {
    // Only the first three bytes belong to the text; nothing after them is read.
    const char text[] = {'a', 'b', ' ', 'c', 'd'};
    nuLexer lexer(text, 3, "short");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "ab");
    EXPECT_FALSE(lexer.ReadToken(&token));
    EXPECT_TRUE(lexer.EndOfFile());

    const char withZero[] = "ab\0cd";
    nuLexer zero(withZero, 5, "zero");
    ASSERT_TRUE(zero.ReadToken(&token));
    EXPECT_FALSE(zero.ReadToken(&token));
    EXPECT_TRUE(zero.EndOfFile());
}

TEST_F(LexerTest, ResetReadsTheTextAgain) {
    const std::string text = "a\nb";
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "r");
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    ASSERT_TRUE(lexer.ReadToken(&token));
    lexer.unreadToken(&token);
    lexer.Reset();
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "a");
    EXPECT_EQ(token.line, 1);
}

TEST_F(LexerTest, LongTokensGrowLinearly) {
    const std::string body(1 << 20, 'q');
    const std::string text = "\"" + body + "\" " + body;
    const std::vector<TokenRecord> tokens = LexAll(text);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, body);
    EXPECT_EQ(tokens[0].subtype, 1 << 20);
    EXPECT_EQ(tokens[1].text, body);
}

TEST_F(LexerTest, TokenCopiesKeepEveryField) {
    nuToken a;
    a = "text";
    a.type = TOKEN_NUMBER;
    a.subtype = NUM_INTEGER | NUM_DECIMAL;
    a.line = 7;
    a.crossedLines = 2;
    a.flags = 4;
    a.next = &a;
    nuToken b(a);
    EXPECT_EQ(Record(b), Record(a));
    EXPECT_EQ(b.line, 7);
    EXPECT_EQ(b.crossedLines, 2);
    EXPECT_EQ(b.flags, 4);
    EXPECT_EQ(b.next, &a);
    b.ClearWhiteSpace();
    EXPECT_EQ(b.crossedLines, 0);
    EXPECT_EQ(b.whiteSpaceStart, nullptr);
}

//
// Files
//

TEST_F(LexerTest, LoadsFilesThroughTheFileSystem) {
    host.fileSystem.AddFile("scripts/a.txt", "one two", 1234);
    nuLexer lexer("scripts/a.txt");
    ASSERT_TRUE(lexer.IsLoaded());
    EXPECT_STREQ(lexer.GetFileName(), "/fake/base/scripts/a.txt");
    EXPECT_EQ(lexer.GetFileTime(), 1234u);
    nuToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token, "one");
    EXPECT_EQ(host.fileSystem.openFiles, 0);

    nuLexer missing("scripts/none.txt");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_TRUE(host.common.warnings.empty());

    host.fileSystem.AddFile("/abs/b.txt", "x");
    nuLexer os("/abs/b.txt", 0, true);
    EXPECT_TRUE(os.IsLoaded());
    EXPECT_STREQ(os.GetFileName(), "/abs/b.txt");
}

TEST_F(LexerTest, BaseFolderPrefixesRelativeNames) {
    host.fileSystem.AddFile("base/x.txt", "y");
    nuLexer::SetBaseFolder("base");
    nuLexer lexer("x.txt");
    nuLexer::SetBaseFolder("");
    EXPECT_TRUE(lexer.IsLoaded());
}

TEST_F(LexerTest, BrokenFilesAreRefusedWithAWarning) {
    host.fileSystem.AddFile("bad.txt", "abc").reportedLength = -5;
    nuLexer negative("bad.txt");
    EXPECT_FALSE(negative.IsLoaded());
    EXPECT_EQ(host.common.warnings.back(), "nuLexer::LoadFile: invalid length -5 for 'bad.txt'");

    host.fileSystem.AddFile("short.txt", "abc").reportedLength = 10;
    const int64_t before = [] {
        moduleMemoryStats_t stats;
        Mem_GetLocalStats(stats);
        return static_cast<int64_t>(stats.num);
    }();
    nuLexer shortRead("short.txt");
    EXPECT_FALSE(shortRead.IsLoaded());
    EXPECT_EQ(host.common.warnings.back(),
              "nuLexer::LoadFile: short read for 'short.txt' (read 3 of 10 bytes)");
    moduleMemoryStats_t after;
    Mem_GetLocalStats(after);
    EXPECT_EQ(after.num, before); // the buffer went back
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

} // namespace
