// The preprocessor's reading operations: checking and expecting tokens, typed values,
// matrices and vectors, lines and braced sections, all over preprocessed tokens.

#include <gtest/gtest.h>

#include <string>

#include "ParserTestUtil.h"
#include "corelib/text/Parser.h"

namespace {

using ParserReadTest = ParserFixture;

TEST_F(ParserReadTest, ChecksGiveBackWhatDoesNotMatch) {
    nuParser& parser = Parse("name 0x10\n#define D {\nD");
    EXPECT_FALSE(parser.CheckTokenString("{"));
    nuToken token;
    EXPECT_FALSE(parser.CheckTokenType(TOKEN_NUMBER, 0, &token));
    EXPECT_TRUE(parser.CheckTokenType(TOKEN_NAME, 0, &token));
    EXPECT_EQ(token, "name");
    EXPECT_FALSE(parser.CheckTokenType(TOKEN_NUMBER, NUM_DECIMAL, &token));
    EXPECT_TRUE(parser.CheckTokenType(TOKEN_NUMBER, NUM_HEX | NUM_INTEGER, &token));
    EXPECT_EQ(token.GetIntValue(), 16);
    EXPECT_FALSE(parser.ReadTokenOnLine(&token)); // D is on a later line
    EXPECT_TRUE(parser.CheckTokenString("{"));    // and expands
    EXPECT_FALSE(parser.CheckTokenString("{"));
    EXPECT_FALSE(parser.ReadTokenOnLine(&token));
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ParserReadTest, Expectations) {
    nuParser& parser = Parse("a b ( 12 ;");
    nuToken token;
    EXPECT_TRUE(parser.ExpectAnyToken(&token));
    EXPECT_EQ(token, "a");
    EXPECT_TRUE(parser.ExpectTokenString("b"));
    EXPECT_TRUE(parser.ExpectTokenType(TOKEN_PUNCTUATION, P_PARENTHESESOPEN, &token));
    EXPECT_FALSE(parser.ExpectTokenType(TOKEN_NUMBER, NUM_HEX | NUM_UNSIGNED, &token));
    EXPECT_FALSE(parser.ExpectTokenType(TOKEN_PUNCTUATION, P_COMMA, &token));
    EXPECT_FALSE(parser.ExpectTokenString(")"));
    EXPECT_FALSE(parser.ExpectAnyToken(&token));
    EXPECT_EQ(Warnings(),
              (Strings{At(1, "expected hex unsigned but found '12'"), At(1, "expected ',' but found ';'"),
                       At(1, "couldn't find expected ')'"), At(1, "couldn't read expected token")}));

    host.common.Clear();
    nuParser& types = Parse("x ( x");
    EXPECT_FALSE(types.ExpectTokenType(TOKEN_STRING, 0, &token));
    EXPECT_FALSE(types.ExpectTokenType(TOKEN_PUNCTUATION, -1, &token));
    EXPECT_FALSE(types.ExpectTokenType(9, 0, &token));
    EXPECT_EQ(Warnings(),
              (Strings{At(1, "expected a string but found 'x'"), At(1, "BUG: wrong punctuation subtype"),
                       At(1, "expected a unknown type but found 'x'")}));
}

TEST_F(ParserReadTest, Skipping) {
    nuParser& parser = Parse("a b\nc { d { e } f } g\nh");
    EXPECT_TRUE(parser.SkipRestOfLine());
    EXPECT_EQ(Next(parser), "c");
    EXPECT_TRUE(parser.SkipBracedSection());
    EXPECT_EQ(Next(parser), "g");
    EXPECT_TRUE(parser.SkipUntilString("h"));
    EXPECT_FALSE(parser.SkipUntilString("h"));
    EXPECT_FALSE(parser.SkipRestOfLine());

    nuParser& inside = Parse("x } y");
    EXPECT_TRUE(inside.SkipBracedSection(false));
    EXPECT_EQ(Next(inside), "y");
    EXPECT_FALSE(Parse("{ {").SkipBracedSection());
}

TEST_F(ParserReadTest, Numbers) {
    nuParser& parser = Parse("3.5 - 7 0x1f -2.25 1e2 - x 1 0 name");
    EXPECT_EQ(parser.ParseInt(), 3); // a float's integer value, without a message
    EXPECT_EQ(parser.ParseInt(), -7);
    EXPECT_EQ(parser.ParseInt(), 31);
    EXPECT_FLOAT_EQ(parser.ParseFloat(), -2.25f);
    EXPECT_FLOAT_EQ(parser.ParseFloat(), 100.0f);
    EXPECT_EQ(parser.ParseInt(), 0);
    EXPECT_TRUE(parser.ParseBool());
    EXPECT_FALSE(parser.ParseBool());
    EXPECT_FALSE(parser.ParseBool());
    EXPECT_EQ(parser.ParseInt(), 0);
    EXPECT_FLOAT_EQ(parser.ParseFloat(), 0.0f);
    EXPECT_EQ(Warnings(),
              (Strings{At(1, "expected a number but found 'x'"), At(1, "expected a number but found 'name'"),
                       At(1, "couldn't read expected boolean"), At(1, "couldn't read expected integer"),
                       At(1, "couldn't read expected floating point number")}));

    host.common.Clear();
    nuParser& wrong = Parse("name \"s\" - 1.5");
    EXPECT_EQ(wrong.ParseInt(), 0);
    EXPECT_FLOAT_EQ(wrong.ParseFloat(), 0.0f);
    EXPECT_EQ(wrong.ParseInt(), -1); // the number is kept after its message
    EXPECT_EQ(Warnings(),
              (Strings{At(1, "expected integer value, found 'name'"),
                       At(1, "expected float value, found 's'"), At(1, "expected integer but found '1.5'")}));
}

TEST_F(ParserReadTest, MatricesAndVectors) {
    nuParser& parser = Parse("(1 2 3) ((1 2) (3 4)) (((1) (2)) ((3) (4))) { 5, 6, 7 } 1, 2 3 4");
    float v[4] = {};
    ASSERT_TRUE(parser.Parse1DMatrix(3, v));
    EXPECT_EQ((std::vector<float>(v, v + 3)), (std::vector<float>{1, 2, 3}));
    ASSERT_TRUE(parser.Parse2DMatrix(2, 2, v));
    EXPECT_EQ((std::vector<float>(v, v + 4)), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_TRUE(parser.Parse3DMatrix(2, 2, 1, v));
    EXPECT_EQ((std::vector<float>(v, v + 4)), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_TRUE(parser.ParseBracedVector(3, v));
    EXPECT_EQ((std::vector<float>(v, v + 3)), (std::vector<float>{5, 6, 7}));
    EXPECT_TRUE(Warnings().empty());

    // The comma expected after 2 takes the 3 and says so; the third value is 4.
    EXPECT_TRUE(parser.Parse1DMatrix(3, v, true));
    EXPECT_EQ((std::vector<float>(v, v + 3)), (std::vector<float>{1, 2, 4}));
    EXPECT_EQ(Warnings(), Strings{At(1, "expected ',' but found '3'")});

    host.common.Clear();
    EXPECT_FALSE(Parse("{ 1 2 }").ParseBracedVector(2, v));
    EXPECT_FALSE(Parse("(1 2").Parse1DMatrix(2, v));
    EXPECT_FALSE(Parse("((1) 2").Parse2DMatrix(2, 1, v));
    EXPECT_EQ(Warnings(), (Strings{At(1, "expected ',' but found '2'"), At(1, "couldn't find expected ')'"),
                                   At(1, "expected '(' but found '2'")}));
}

TEST_F(ParserReadTest, RestOfLine) {
    nuParser& parser = Parse("#define V 1 2\na V \"s\"\nnext");
    nuStr out;
    // The first token already sits on a new line: the current line has nothing left.
    EXPECT_STREQ(parser.ParseRestOfLine(out), "");
    EXPECT_EQ(Next(parser), "a");
    EXPECT_STREQ(parser.ParseRestOfLine(out), "1 2 s");
    EXPECT_EQ(Next(parser), "next");
    EXPECT_STREQ(parser.ParseRestOfLine(out), "");
}

TEST_F(ParserReadTest, BracedSectionsAsTokens) {
    nuStr out;
    EXPECT_STREQ(Parse("{ a b }").ParseBracedSectionAsTokens(out), "{a b } ");
    EXPECT_STREQ(Parse("#define X x\n{ X \"q\" }").ParseBracedSectionAsTokens(out), "{x \"q\" } ");
    EXPECT_STREQ(Parse("{\na {\nb\n}\n}").ParseBracedSectionAsTokens(out, 1),
                 "{\r\n\ta { \r\n\t\tb \r\n\t} \r\n} ");
    EXPECT_STREQ(Parse("{\na\n\n}").ParseBracedSectionAsTokens(out), "{\r\na \r\n\r\n} ");
    EXPECT_TRUE(Warnings().empty());

    EXPECT_STREQ(Parse("{ a").ParseBracedSectionAsTokens(out), "{a ");
    EXPECT_STREQ(Parse("a").ParseBracedSectionAsTokens(out), "");
    EXPECT_EQ(Warnings(), (Strings{At(1, "missing closing brace"), At(1, "expected '{' but found 'a'")}));
}

TEST_F(ParserReadTest, DeepSectionsKeepTheirIndentingBounded) {
    std::string text;
    for (int i = 0; i < 5000; i++) {
        text += "{\n";
    }
    for (int i = 0; i < 5000; i++) {
        text += "}\n";
    }
    nuStr out;
    Parse(text).ParseBracedSectionAsTokens(out, 0);
    EXPECT_LT(out.Length(), 10000 * 70);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ParserReadTest, RawBracedSectionsComeFromTheSource) {
    nuStr out;
    EXPECT_STREQ(Parse("{ a  \"b\" }").ParseBracedSection(out), "{ a  \"b\" }");
    nuParser none;
    out = "old";
    EXPECT_STREQ(none.ParseBracedSection(out), "");
}

} // namespace
