// The lexer's parsing operations: checking and expecting tokens, typed values and
// matrices, braced sections and lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LexerTestUtil.h"
#include "TestHost.h"
#include "corelib/text/Lexer.h"

namespace {

class LexerParseTest : public ::testing::Test {
protected:
    // A lexer over a copy of the text that lives as long as the test.
    nuLexer& Lex(const std::string& text, int flags = 0) {
        texts.push_back(std::make_unique<std::string>(text));
        lexers.push_back(
            std::make_unique<nuLexer>(texts.back()->c_str(), static_cast<int>(text.size()), "parse", flags));
        return *lexers.back();
    }

    std::string Next(nuLexer& lexer) {
        nuToken token;
        return lexer.ReadToken(&token) ? std::string(token.c_str()) : std::string("<none>");
    }

    TestHost host;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<nuLexer>> lexers;
};

//
// Checking and expecting
//

TEST_F(LexerParseTest, PeekAndCheckLeaveUnmatchedTokensInPlace) {
    nuLexer& lexer = Lex("a b");
    EXPECT_TRUE(lexer.PeekTokenString("a"));
    EXPECT_FALSE(lexer.CheckTokenString("b"));
    EXPECT_TRUE(lexer.CheckTokenString("a"));
    EXPECT_FALSE(lexer.PeekTokenString("a"));
    EXPECT_EQ(Next(lexer), "b");
    EXPECT_FALSE(lexer.CheckTokenString("b"));
    EXPECT_FALSE(lexer.PeekTokenString("b"));
}

TEST_F(LexerParseTest, CheckTokenTypeRereadsAMismatchFromTheText) {
    nuLexer& lexer = Lex("name 0x10");
    nuToken token;
    EXPECT_FALSE(lexer.CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_TRUE(lexer.CheckTokenType(TOKEN_NAME, 0, &token));
    EXPECT_EQ(token, "name");
    EXPECT_FALSE(lexer.CheckTokenType(TOKEN_NUMBER, NUM_DECIMAL, &token));
    EXPECT_TRUE(lexer.CheckTokenType(TOKEN_NUMBER, NUM_HEX | NUM_INTEGER, &token));
    EXPECT_EQ(token.GetIntValue(), 16);
    EXPECT_FALSE(lexer.CheckTokenType(TOKEN_NAME, 0, &token));
}

TEST_F(LexerParseTest, ExpectationMessages) {
    struct Case {
        const char* text;
        int type;
        int subtype;
        const char* message;
    };
    const Case cases[] = {
        {"", TOKEN_NAME, 0, "couldn't read expected token"},
        {"12", TOKEN_NAME, 0, "expected a name but found '12'"},
        {"x", TOKEN_PUNCTUATION, P_BRACEOPEN, "expected a punctuation but found 'x'"},
        {"x", 9, 0, "expected a unknown type but found 'x'"},
        {"1.5", TOKEN_NUMBER, NUM_INTEGER, "expected integer but found '1.5'"},
        {"1", TOKEN_NUMBER, NUM_HEX | NUM_DECIMAL | NUM_UNSIGNED | NUM_INTEGER,
         "expected hex unsigned integer but found '1'"},
        {"(", TOKEN_PUNCTUATION, P_BRACEOPEN, "expected '{' but found '('"},
        {"(", TOKEN_PUNCTUATION, -1, "BUG: wrong punctuation subtype"},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuToken token;
        EXPECT_FALSE(Lex(c.text, LEXF_NO_FATAL_ERRORS).ExpectTokenType(c.type, c.subtype, &token)) << c.text;
        ASSERT_EQ(host.common.warnings.size(), 1u) << c.text;
        EXPECT_EQ(host.common.warnings[0], std::string("file parse, line 1: ") + c.message);
    }

    nuToken token;
    EXPECT_TRUE(Lex("0x1").ExpectTokenType(TOKEN_NUMBER, NUM_HEX | NUM_INTEGER, &token));
    EXPECT_TRUE(Lex("{").ExpectTokenType(TOKEN_PUNCTUATION, P_BRACEOPEN, &token));
    EXPECT_TRUE(Lex("\"s\"").ExpectTokenType(TOKEN_STRING, 99, &token));

    EXPECT_THROW(Lex("").ExpectAnyToken(&token), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: couldn't read expected token");
    EXPECT_THROW(Lex("").ExpectTokenString("{"), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: couldn't find expected '{'");
    EXPECT_THROW(Lex("}").ExpectTokenString("{"), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: expected '{' but found '}'");
}

TEST_F(LexerParseTest, SkipOperations) {
    nuLexer& lexer = Lex("a b c d");
    EXPECT_TRUE(lexer.SkipUntilString("c"));
    EXPECT_EQ(Next(lexer), "d");
    EXPECT_FALSE(lexer.SkipUntilString("z"));

    nuLexer& braced = Lex("{ a { b } } c");
    EXPECT_TRUE(braced.SkipBracedSection());
    EXPECT_EQ(Next(braced), "c");

    nuLexer& inside = Lex("{ a { b } } c");
    EXPECT_EQ(Next(inside), "{");
    EXPECT_TRUE(inside.SkipBracedSection(false));
    EXPECT_EQ(Next(inside), "c");

    nuLexer& noBrace = Lex("x y");
    EXPECT_TRUE(noBrace.SkipBracedSection());
    EXPECT_EQ(Next(noBrace), "y");

    EXPECT_FALSE(Lex("{ a { b }").SkipBracedSection());

    nuLexer& lines = Lex("a b\nc d");
    EXPECT_TRUE(lines.SkipRestOfLine());
    EXPECT_EQ(Next(lines), "c");
    EXPECT_FALSE(lines.SkipRestOfLine());
}

TEST_F(LexerParseTest, ReadingTheRestOfALine) {
    nuLexer& lexer = Lex("a \"b c\"\nd");
    nuStr rest;
    EXPECT_STREQ(lexer.ReadRestOfLine(rest), "a b c");
    EXPECT_EQ(Next(lexer), "d");

    nuLexer& onLine = Lex("a b\nc");
    nuToken token;
    EXPECT_TRUE(onLine.ReadTokenOnLine(&token));
    EXPECT_TRUE(onLine.ReadTokenOnLine(&token));
    EXPECT_EQ(token, "b");
    EXPECT_FALSE(onLine.ReadTokenOnLine(&token));
    EXPECT_EQ(token, "");
    EXPECT_EQ(Next(onLine), "c");
    EXPECT_FALSE(onLine.ReadTokenOnLine(&token));

    nuLexer& raw = Lex("  raw\ttext  here \r\nnext");
    nuStr line("> ");
    EXPECT_STREQ(raw.ReadLineText(line), ">   raw text  here");
    EXPECT_EQ(Next(raw), "next");
    EXPECT_EQ(raw.GetLineNum(), 2);
}

//
// Typed values
//

TEST_F(LexerParseTest, ParseIntForms) {
    EXPECT_EQ(Lex("-5").ParseInt(), -5);
    EXPECT_EQ(Lex("1.9").ParseInt(), 1);
    EXPECT_EQ(Lex("0x7fffffff").ParseInt(), 0x7fffffff);
    EXPECT_EQ(Lex("- 2147483648").ParseInt(), static_cast<int>(0x80000000u));
    EXPECT_TRUE(host.common.errors.empty());

    EXPECT_EQ(Lex("x", LEXF_NO_FATAL_ERRORS).ParseInt(), 0);
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: expected integer value, found 'x'");
    EXPECT_EQ(Lex("", LEXF_NO_FATAL_ERRORS).ParseInt(), 0);
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: couldn't read expected integer");
    EXPECT_EQ(Lex("- x", LEXF_NO_FATAL_ERRORS).ParseInt(), 0);
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: expected a number but found 'x'");
}

TEST_F(LexerParseTest, ParseBoolReadsNumbers) {
    EXPECT_TRUE(Lex("1").ParseBool());
    EXPECT_FALSE(Lex("0").ParseBool());
    EXPECT_TRUE(Lex("0.5").ParseBool() == false); // truncated to 0
    EXPECT_FALSE(Lex("yes", LEXF_NO_FATAL_ERRORS).ParseBool());
    EXPECT_EQ(host.common.warnings,
              (std::vector<std::string>{"file parse, line 1: expected a number but found 'yes'",
                                        "file parse, line 1: couldn't read expected boolean"}));
}

TEST_F(LexerParseTest, ParseFloatReportsByErrorFlagOrError) {
    EXPECT_FLOAT_EQ(Lex("-2.5").ParseFloat(), -2.5f);
    EXPECT_FLOAT_EQ(Lex("3").ParseFloat(), 3.0f);

    bool failed = true;
    EXPECT_FLOAT_EQ(Lex("4").ParseFloat(&failed), 4.0f);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Lex("x").ParseFloat(&failed), 0.0f);
    EXPECT_TRUE(failed);
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: expected float value, found 'x'");
    EXPECT_EQ(Lex("").ParseFloat(&failed), 0.0f);
    EXPECT_TRUE(failed);
    EXPECT_EQ(host.common.warnings.back(),
              "file parse, line 1: couldn't read expected floating point number");
    EXPECT_TRUE(host.common.errors.empty());

    EXPECT_THROW(Lex("x").ParseFloat(), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: expected float value, found 'x'");
}

TEST_F(LexerParseTest, Matrices) {
    float v[3] = {};
    EXPECT_TRUE(Lex("( 1 2 -3 )").Parse1DMatrix(3, v));
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, -3}));

    EXPECT_THROW(Lex("( 1 2 )").Parse1DMatrix(3, v), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: expected float value, found ')'");

    float m[6] = {};
    EXPECT_TRUE(Lex("( ( 1 2 3 ) ( 4 5 6 ) )").Parse2DMatrix(2, 3, m));
    EXPECT_EQ(std::vector<float>(m, m + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    float cube[8] = {};
    EXPECT_TRUE(Lex("( ( ( 1 2 ) ( 3 4 ) ) ( ( 5 6 ) ( 7 8 ) ) )").Parse3DMatrix(2, 2, 2, cube));
    EXPECT_EQ(std::vector<float>(cube, cube + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));

    EXPECT_FALSE(Lex("( ( 1 2 ] )", LEXF_NO_FATAL_ERRORS).Parse2DMatrix(2, 2, m));
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: expected ')' but found ']'");
}

TEST_F(LexerParseTest, FloatLists) {
    float list[4] = {};
    EXPECT_EQ(Lex("( 1 2 )").ParseFloatList(4, list), 2);
    EXPECT_EQ(list[1], 2.0f);
    EXPECT_EQ(Lex("( 1 -2 )").ParseFloatList(2, list), 2);
    EXPECT_EQ(list[1], -2.0f);
    EXPECT_EQ(Lex("( )").ParseFloatList(4, list), 0);

    EXPECT_THROW(Lex("( 1 2 3 )").ParseFloatList(2, list), nuException);
    EXPECT_EQ(host.common.errors.back(), "file parse, line 1: expected ')' but found '3'");
    EXPECT_EQ(Lex("( 1 2 3 )", LEXF_NO_FATAL_ERRORS).ParseFloatList(2, list), 0);
    EXPECT_EQ(Lex("( 1", LEXF_NO_FATAL_ERRORS).ParseFloatList(4, list), 0);
}

TEST_F(LexerParseTest, TypedMatrixStoresFloatsAndInts) {
    const int columns[] = {NUM_FLOAT, NUM_INTEGER};
    union Slot {
        float f;
        int32_t i;
    } slots[4];
    Lex("1.5 2 -0.25 -7").ParseTypedMatrix(2, columns, 2, slots);
    EXPECT_EQ(slots[0].f, 1.5f);
    EXPECT_EQ(slots[1].i, 2);
    EXPECT_EQ(slots[2].f, -0.25f);
    EXPECT_EQ(slots[3].i, -7);
}

//
// Sections
//

TEST_F(LexerParseTest, RawBracedSection) {
    nuLexer& lexer = Lex("{ a { b }\n c } d");
    nuStr section;
    EXPECT_STREQ(lexer.ParseBracedSection(section), "{ a { b }\n c }");
    EXPECT_EQ(Next(lexer), "d");
    EXPECT_EQ(lexer.GetLineNum(), 2);

    nuStr open;
    EXPECT_STREQ(Lex("{ a { b").ParseBracedSection(open), "{ a { b");
    EXPECT_STREQ(Lex("x", LEXF_NO_FATAL_ERRORS).ParseBracedSection(open), "");
}

TEST_F(LexerParseTest, ReindentedBracedSection) {
    nuLexer& lexer = Lex("{\n  a\n      {\n b\n    }\n}\nafter");
    nuStr section;
    EXPECT_STREQ(lexer.ParseBracedSection(section, 1), "{\n\ta\n\t{\n\t\tb\n\t}\n}");
    EXPECT_EQ(Next(lexer), "after");
}

TEST_F(LexerParseTest, DeepNestingKeepsTheIndentationBounded) {
    std::string text;
    for (int i = 0; i < 20000; i++) {
        text += "{\n";
    }
    nuStr section;
    Lex(text).ParseBracedSection(section, 0);
    EXPECT_LT(section.Length(), 20000 * 2 + 20000 * 65);
}

TEST_F(LexerParseTest, BracedSectionAsTokens) {
    nuStr section;
    EXPECT_STREQ(Lex("{ a \"b c\" }").ParseBracedSectionAsTokens(section), "{a \"b c\" } ");
    EXPECT_STREQ(Lex("{ a\n\n{ 'x' } }").ParseBracedSectionAsTokens(section), "{a \r\n\r\n{ x } } ");

    EXPECT_STREQ(Lex("{ a", LEXF_NO_FATAL_ERRORS).ParseBracedSectionAsTokens(section), "{a ");
    EXPECT_EQ(host.common.warnings.back(), "file parse, line 1: missing closing brace");
}

} // namespace
