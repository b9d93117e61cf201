// Preprocessor expressions: #if and #elif conditions, #eval and #evalfloat, the inline
// $evalint and $evalfloat, and the integer operations underneath.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ParserTestUtil.h"
#include "corelib/text/Parser.h"

namespace {

using ParserExprTest = ParserFixture;

// The texts of everything the text reads to, run together: "-5" for the two tokens - 5.
std::string Joined(const Strings& texts) {
    std::string joined;
    for (const std::string& t : texts) {
        joined += t;
    }
    return joined;
}

TEST_F(ParserExprTest, IntegerExpressions) {
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"2 + 3 * 4", "14"},
        {"(2 + 3) * 4", "20"},
        {"10 - 4 - 3", "3"},
        {"2 * (3 + (4 - 1)) / 3", "4"},
        // Prefix operators apply from the left: ! first, then ~.
        {"!~0", "-2"},
        {"~!0", "0"},
        {"!!5", "1"},
        {"-3 / 2", "-1"},
        {"-7 % 3", "-1"},
        {"1 << 31", "-2147483648"},
        {"-8 >> 1", "-4"},
        {"2147483647 + 1", "-2147483648"},
        {"-2147483648 / -1", "-2147483648"},
        {"-2147483648 % -1", "0"},
        {"65536 * 65536", "0"},
        {"0x10 + 010 + 0b11", "27"},
        {"5 & 3 | 8 ^ 1", "9"},
        {"3 > 2 && 2 > 3 || 1", "1"},
        {"1 >= 1 == 2 <= 1", "0"},
        {"1 == 1 != 0", "1"},
        {"1 ? 2 : 3", "2"},
        {"0 ? 2 : 3", "3"},
        {"1 ? 2", "2"},
        {"0 ? 2 : 3 ? 4 : 5", "4"},
        {"1 ? (0 ? 6 : 7) : 8", "7"},
        {"defined(X) + defined Y + defined X", "2"},
        {"1.5 + 1", "2"}, // integer parts
        {"X * 3", "6"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("#define X 2\n$evalint(") + c.expression + ")";
        EXPECT_EQ(Joined(Texts(text)), c.value) << c.expression;
        EXPECT_TRUE(Warnings().empty()) << c.expression << ": " << Warnings().front();
    }
}

TEST_F(ParserExprTest, FloatingExpressions) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"$evalfloat(3 / 2)", "1.50"},
        {"$evalfloat(-0.5)", "-0.50"},
        {"$evalfloat(1.5 * 2 - 0.25)", "2.75"},
        {"$evalfloat(2 > 1.5)", "1.00"},
        {"$evalfloat(0.0 ? 1 : 2)", "2.00"},
        {"$evalfloat(!0.5)", "0.00"},
        // $evalfloat keeps double precision; #evalfloat passes through single precision.
        {"$evalfloat(16777216 + 1)", "16777217.00"},
        {"#evalfloat 16777216 + 1", "16777216.00"},
        {"#eval -5", "-5"},
        {"#eval 1 << 31", "-2147483648"},
        {"#if 2 + 3 * 4 == 14\nyes\n#endif", "yes"},
        {"#if (2 + 3) * 4 == 20\nyes\n#else\nno\n#endif", "yes"},
        {"#define X 2\n#if X + 1\nyes\n#endif", "yes"},
        {"#if 0\n#elif 3 > 2\nyes\n#endif", "yes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Joined(Texts(c.text)), c.value) << c.text;
        EXPECT_TRUE(Warnings().empty()) << c.text << ": " << Warnings().front();
    }
}

TEST_F(ParserExprTest, ResultTokens) {
    struct Case {
        const char* text;
        const char* magnitude;
        int subtype;
        bool negative;
    } cases[] = {
        {"#eval 7", "7", 0x23, false},
        {"#eval -2147483647 - 1", "2147483648", 0x23, true},
        {"$evalint(-7)", "7", 0x10023, true},
        {"#evalfloat 1 / 4", "0.25", 0xA2, false},
        {"$evalfloat(-2.5)", "2.50", 0x100A2, true},
    };
    for (const Case& c : cases) {
        nuParser& parser = Parse(std::string("\n") + c.text);
        nuToken token;
        if (c.negative) {
            ASSERT_TRUE(parser.ReadToken(&token)) << c.text;
            EXPECT_EQ(token, "-");
            EXPECT_EQ(token.type, TOKEN_PUNCTUATION);
            EXPECT_EQ(token.subtype, P_SUB);
        }
        ASSERT_TRUE(parser.ReadToken(&token)) << c.text;
        EXPECT_EQ(token, c.magnitude) << c.text;
        EXPECT_EQ(token.type, TOKEN_NUMBER);
        EXPECT_EQ(token.subtype, c.subtype) << c.text;
        EXPECT_EQ(token.line, 2);
        EXPECT_EQ(token.crossedLines, 0);
        EXPECT_EQ(token.whiteSpaceStart, nullptr);
    }
    nuParser& parser = Parse("$evalfloat(7.75) $evalint(9)");
    nuToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_DOUBLE_EQ(token.floatValue, 7.75);
    EXPECT_EQ(token.intValue, 7u);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.intValue, 9u);
    EXPECT_DOUBLE_EQ(token.floatValue, 9.0);
}

TEST_F(ParserExprTest, ExpressionErrors) {
    std::string values = "1";
    std::string nots;
    for (int i = 0; i < 64; i++) {
        values += " + 1";
    }
    for (int i = 0; i < 65; i++) {
        nots += "!";
    }
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"#if", "no value after #if/#elif"},
        {"#if defined", "defined() without name in #if/#elif"},
        {"#if defined(X", "defined missing ) in #if/#elif"},
        {"#if X", "can't Evaluate 'X', not defined"},
        {"#if \"s\"", "can't Evaluate 's'"},
        {"#if " + values, "out of value space\n"},
        {"#if " + nots + "1", "out of operator space\n"},
        {"$evalint()", "trailing operator in #if/#elif"},
        {"#if 1 +", "trailing operator in #if/#elif"},
        {"$evalfloat(5 % 2)", "illigal operator '%' on floating point operands\n"},
        {"$evalfloat(1 / 0.5)", "divide by zero in #if/#elif\n"},
        {"$evalint(1 ++ 2)", "++ or -- used in #if/#elif"},
        {"$evalint(1 << 32)", "shift count 32 out of range in #if/#elif\n"},
        {"$evalint(1 >> -1)", "shift count -1 out of range in #if/#elif\n"},
        {"$evalint(1 / 0)", "divide by zero in #if/#elif\n"},
        {"$evalint(1 % 0)", "divide by zero in #if/#elif\n"},
        {"$evalint(1 2)", "syntax error in #if/#elif"},
        {"#if 1 defined X", "syntax error in #if/#elif"},
        {"#if (1", "too many ( in #if/#elif"},
        {"#if 1)", "too many ) in #if/#elsif"},
        {"$evalint(- (1))", "misplaced minus sign in #if/#elif"},
        {"$evalint(1 ! 2)", "! or ~ after value in #if/#elif"},
        {"$evalint(* 2)", "operator '*' after operator in #if/#elif"},
        {"$evalint(1 = 2)", "invalid operator '=' in #if/#elif"},
        {"$evalint(1 : 2)", ": without ? in #if/#elif"},
        {"$evalint(1 ? 2 ? 3 : 4 : 5)", "? after ? in #if/#elif"},
        {"$evalint", "no leading ( after $evalint/$evalfloat"},
        {"$evalint(", "nothing to Evaluate"},
        // A define's own name in its body is no value.
        {"#define A A\n#if A\n#endif", "undefined name 'A' in #if/#elif"},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuParser& parser = Parse(c.text);
        TextsPastFailures(parser, 4);
        bool found = false;
        for (const std::string& warning : Warnings()) {
            const std::string suffix = ": " + c.message;
            found = found || (warning.size() >= suffix.size() &&
                              warning.compare(warning.size() - suffix.size(), suffix.size(), suffix) == 0);
        }
        EXPECT_TRUE(found) << c.text << " gave " << ::testing::PrintToString(Warnings());
    }
}

TEST_F(ParserExprTest, AFailedDollarFormLeavesTheDollar) {
    nuParser& parser = Parse("$evalint(Y) z");
    EXPECT_EQ(TextsPastFailures(parser, 4), (Strings{"$", ")", "z"}));
    EXPECT_EQ(Warnings(), Strings{At(1, "can't Evaluate 'Y', not defined")});

    host.common.Clear();
    nuParser& atEnd = Parse("a $\nevalint(1)");
    EXPECT_EQ(TextsPastFailures(atEnd, 7), (Strings{"a", "$", "evalint", "(", "1", ")"}));
    EXPECT_EQ(Warnings(), Strings{At(2, "found '$' at end of line")});

    host.common.Clear();
    EXPECT_EQ(Texts("$"), Strings{"$"});
    EXPECT_EQ(Warnings(), Strings{At(1, "found '$' without name")});
}

TEST_F(ParserExprTest, DeeplyNestedParenthesesNeedNoRecursion) {
    std::string text = "#if ";
    for (int i = 0; i < 20000; i++) {
        text += "(";
    }
    text += "1";
    for (int i = 0; i < 20000; i++) {
        text += ")";
    }
    text += "\nyes\n#endif";
    EXPECT_EQ(Texts(text), Strings{"yes"});
}

TEST_F(ParserExprTest, IntegerOperations) {
    EXPECT_EQ(ParserInt::Add(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(ParserInt::Sub(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(ParserInt::Mul(65536, 65536), 0);
    EXPECT_EQ(ParserInt::Mul(-3, 7), -21);
    EXPECT_EQ(ParserInt::Neg(INT_MIN), INT_MIN);
    EXPECT_EQ(ParserInt::Div(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(ParserInt::Div(-7, 2), -3);
    EXPECT_EQ(ParserInt::Mod(INT_MIN, -1), 0);
    EXPECT_EQ(ParserInt::Mod(-7, 3), -1);
    EXPECT_EQ(ParserInt::Mod(7, -3), 1);
    EXPECT_EQ(ParserInt::ShiftRight(-8, 1), -4);
    EXPECT_EQ(ParserInt::ShiftRight(INT_MIN, 31), -1);
    EXPECT_EQ(ParserInt::ShiftLeft(1, 31), INT_MIN);
    EXPECT_EQ(ParserInt::ShiftLeft(-1, 31), INT_MIN);
    EXPECT_FALSE(ParserInt::ShiftCountValid(-1));
    EXPECT_TRUE(ParserInt::ShiftCountValid(0));
    EXPECT_TRUE(ParserInt::ShiftCountValid(31));
    EXPECT_FALSE(ParserInt::ShiftCountValid(32));
}

} // namespace
