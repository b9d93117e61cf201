// Hostile input for the preprocessor: defines that never stop expanding, includes that
// never stop including, unbalanced and deeply nested directives, and seeded random
// texts of preprocessor fragments and raw bytes in buffers exactly as long as the text
// (so the sanitizers see any read past it), run through every reading operation with
// several flag sets. Nothing may crash, read outside a buffer or stop making progress.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ParserTestUtil.h"
#include "corelib/text/Parser.h"

namespace {

using ParserRobustnessTest = ParserFixture;

// Random texts per test.
constexpr int ROUNDS = 3000;

// The warning that ends with `text`, or "" when none does.
std::string FindWarning(const Strings& warnings, const std::string& text) {
    for (const std::string& warning : warnings) {
        if (warning.size() >= text.size() &&
            warning.compare(warning.size() - text.size(), text.size(), text) == 0) {
            return warning;
        }
    }
    return "";
}

TEST_F(ParserRobustnessTest, RunawayDefinesStopWithAMessage) {
    std::string exponential = "#define A0 1\n";
    for (int i = 1; i <= 30; i++) {
        exponential += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                       std::to_string(i - 1) + "\n";
    }
    std::string nested = "#define F(x) x\n";
    for (int i = 0; i < 200; i++) {
        nested += "F(";
    }
    nested += "1";
    for (int i = 0; i < 200; i++) {
        nested += ")";
    }
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"#define A B\n#define B A\nA", "define 'A' expanded more than 64 levels deep"},
        {"#define A B x\n#define B A y\nA", "define 'A' expanded more than 64 levels deep"},
        {"#define A B\n#define B A\n#if A\n#endif", "define 'A' expanded more than 64 levels deep"},
        {"#define A B\n#define B A\n$evalint(A)", "define 'A' expanded more than 64 levels deep"},
        {"#define A B\n#define B A\n#define F(x) x\nF(A)", "define 'A' expanded more than 64 levels deep"},
        {nested, "define 'F' expanded more than 64 levels deep"},
        {exponential + "#define F(x) x\nF(A30)", "define 'F' arguments longer than 131072 tokens"},
        {exponential + "#if A30\n#endif", "expression of more than 131072 tokens in #if/#elif"},
        {"#define P(x) x x x x x x x x\nP(P(P(P(P(P(1))))))",
         "define 'P' expands to more than 131072 tokens"},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuParser& parser = Parse(c.text, QUIET_ERRORS | LEXF_NO_WARNINGS);
        TextsPastFailures(parser, 300);
        EXPECT_NE(FindWarning(Warnings(), c.message), "")
            << c.text.substr(0, 80) << " gave " << ::testing::PrintToString(Warnings());
    }
}

TEST_F(ParserRobustnessTest, ExpansionsHaveABudget) {
    // Streamed one token at a time this would be a billion tokens; it stops at the budget.
    std::string text;
    for (int i = 1; i <= 30; i++) {
        text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                std::to_string(i - 1) + "\n";
    }
    text += "A30";
    nuParser& parser = Parse(text);
    nuToken token;
    int count = 0;
    while (parser.ReadToken(&token)) {
        count++;
    }
    EXPECT_LT(count, nuParser::MAX_EXPANDED_TOKENS);
    EXPECT_EQ(Warnings().back(), At(31, "define 'A1' expands past 4194304 tokens in this text"));
}

TEST_F(ParserRobustnessTest, LongTextsCountAgainstTheBudgetToo) {
    std::string text = "#define S \"" + std::string(100000, 'x') + "\"\n#define A0 S\n";
    for (int i = 1; i <= 20; i++) {
        text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                std::to_string(i - 1) + "\n";
    }
    text += "{ A20 }";
    nuParser& parser = Parse(text, QUIET_ERRORS | LEXF_NO_STRING_CONCAT);
    nuToken token;
    int count = 0;
    while (parser.ReadToken(&token)) {
        count++;
    }
    EXPECT_LT(count, 1000);
    EXPECT_EQ(Warnings().back(), At(23, "define 'S' expands past 67108864 bytes in this text"));
}

TEST_F(ParserRobustnessTest, FilesThatIncludeOthersTwiceStopAtTheIncludeBudget) {
    for (int i = 0; i < 20; i++) {
        const std::string next = "\"f" + std::to_string(i + 1) + ".h\"";
        host.fileSystem.AddFile("f" + std::to_string(i) + ".h",
                                "#include " + next + "\n#include " + next + "\n");
    }
    host.fileSystem.AddFile("f20.h", "x\n");
    nuParser& parser = Parse("#include \"f0.h\"\nend", QUIET_ERRORS | LEXF_NO_WARNINGS);
    EXPECT_GT(Texts(parser).size(), 30000u); // an x from every last file included before the limit
    EXPECT_EQ(FindWarning(Warnings(), "passes 65536 included files"),
              "file /fake/base/f19.h, line 2: #include of 'f20.h' passes 65536 included files");
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(ParserRobustnessTest, ADefineThatNamesItselfStaysPutInArguments) {
    EXPECT_EQ(Texts("#define A A\n#define F(x) [x]\nF(A)", QUIET_ERRORS | LEXF_NO_WARNINGS),
              (Strings{"[", "A", "]"}));
}

TEST_F(ParserRobustnessTest, DirectivesInsideADefinesParameterListNestOnlySoDeep) {
    std::string text;
    for (int i = 0; i < 1000; i++) {
        text += "#define X" + std::to_string(i) + "(\n";
    }
    nuParser& parser = Parse(text);
    TextsPastFailures(parser, 50);
    EXPECT_NE(FindWarning(Warnings(), "directives nested more than 32 deep"), "");

    // A directive there can even remove the define being made.
    host.common.Clear();
    nuParser& removing = Parse("#define F(\n#undef F\nx");
    EXPECT_EQ(TextsPastFailures(removing, 4), Strings{"x"});
    EXPECT_NE(FindWarning(Warnings(), "define 'F' removed while it was being defined"), "");

    host.common.Clear();
    nuParser& replacing = Parse("#define F(\n#define F 2\nF");
    EXPECT_EQ(TextsPastFailures(replacing, 4), Strings{"2"});
    EXPECT_NE(FindWarning(Warnings(), "define 'F' removed while it was being defined"), "");
}

TEST_F(ParserRobustnessTest, LongAndUnbalancedInput) {
    std::string opened;
    for (int i = 0; i < 20000; i++) {
        opened += "#if 1\n";
    }
    nuParser& parser = Parse(opened + "x", QUIET_ERRORS | LEXF_NO_WARNINGS);
    EXPECT_EQ(Texts(parser), Strings{"x"});

    std::string closed;
    for (int i = 0; i < 20000; i++) {
        closed += "#endif\n";
    }
    nuParser& closing = Parse(closed + "x");
    EXPECT_EQ(TextsPastFailures(closing, 20001), Strings{"x"});
    EXPECT_EQ(Warnings().size(), 20000u);

    // One define with a hundred thousand parameters, and a paste of twenty thousand pieces.
    std::string wide = "#define W(p0";
    for (int i = 1; i < 100000; i++) {
        wide += ",p" + std::to_string(i);
    }
    wide += ") w\n#define J a";
    for (int i = 0; i < 20000; i++) {
        wide += " ## b";
    }
    wide += "\nJ";
    const Strings pasted = Texts(wide);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].size(), 20001u);
}

//
// Random texts
//

// Fragments that switch the preprocessor's paths, mixed with raw bytes that switch the
// lexer's.
std::string RandomText(std::mt19937& random, int pieces) {
    static const char* const fragments[] = {
        "#define ",
        "#undef ",
        "#if ",
        "#ifdef ",
        "#ifndef ",
        "#elif ",
        "#else",
        "#endif",
        "#include ",
        "#error ",
        "#warning ",
        "#pragma x",
        "#line 3",
        "#eval ",
        "#evalfloat ",
        "#",
        "##",
        "$evalint(",
        "$evalfloat(",
        "$",
        "defined",
        "(",
        ")",
        ",",
        "\n",
        "\\\n",
        " ",
        "A",
        "B",
        "F",
        "F(",
        "A(x)",
        "x",
        "1",
        "0",
        "-",
        "+",
        "*",
        "/",
        "%",
        "<<",
        ">>",
        "?",
        ":",
        "!",
        "~",
        "&&",
        "||",
        "==",
        "<",
        ">",
        "0x1f",
        "1.5",
        "1e400",
        "\"s\"",
        "\"a.h\"",
        "\"b.h\"",
        "<a.h>",
        "'c'",
        "{",
        "}",
        "__LINE__",
        "__FILE__",
        "__STDC__",
        "/*",
        "*/",
        "//",
        // Whole directives and uses, so that the likely paths are taken often.
        "\n#include \"a.h\"\n",
        "\n#include \"b.h\"\n",
        "\n#include <a.h>\n",
        "\n#define F(x, y) x ## y # x y\n",
        "\n#define A B\n",
        "\n#define B A 1\n",
        "\n#define G(x) F(x, x) G\n",
        "\n#if defined(A) && 1\n",
        "\n#ifdef A\n",
        "\n#else\n",
        "\n#endif\n",
        "$evalint(1 + A)",
        "$evalfloat(1 / 3)",
        "F(1, 2)",
        "F((a, b), c)",
        "G(A)",
        "\n#undef A\n",
    };
    static const char bytes[] = "\"'\\/*#.0123456789eExX{}()-+ \t\n_aZ$!=<>\xA1\xE9";
    std::string text;
    for (int i = 0; i < pieces; i++) {
        if (random() % 5 == 0) {
            text += bytes[random() % (sizeof(bytes) - 1)];
        } else {
            text += fragments[random() % std::size(fragments)];
        }
    }
    if (random() % 10 == 0) {
        text += '\0'; // a zero byte inside the given length ends the text
        text += "after";
    }
    return text;
}

const int flagChoices[] = {
    LEXF_NO_FATAL_ERRORS,
    LEXF_NO_FATAL_ERRORS | LEXF_NO_STRING_CONCAT,
    LEXF_NO_ERRORS | LEXF_NO_WARNINGS,
    LEXF_NO_FATAL_ERRORS | LEXF_NO_DOLLAR_EVAL | LEXF_NO_BASE_INCLUDES,
    LEXF_NO_FATAL_ERRORS | LEXF_ALLOW_PATH_NAMES | LEXF_ALLOW_NUMBER_NAMES,
    0, // errors throw
};

TEST_F(ParserRobustnessTest, RandomTextsAlwaysReachTheEnd) {
    std::mt19937 random(20240612);
    size_t tokens = 0;
    size_t exceptions = 0;
    size_t messages = 0;
    for (int round = 0; round < ROUNDS; round++) {
        // Included files are random too, and may include each other and themselves.
        host.fileSystem.AddFile("a.h", RandomText(random, 12));
        host.fileSystem.AddFile("b.h", RandomText(random, 12));
        const std::string text = RandomText(random, 40);
        std::unique_ptr<char[]> buffer(new char[text.size()]);
        std::memcpy(buffer.get(), text.data(), text.size());
        const int flags = flagChoices[random() % std::size(flagChoices)];

        nuParser parser(flags);
        parser.SetIncludeDirectory("");
        if (round % 4 == 0) {
            parser.RegisterBuiltinDefines();
        }
        ASSERT_TRUE(parser.loadMemory(buffer.get(), static_cast<int>(text.size()), "fuzz"));
        nuToken token;
        int failures = 0;
        int reads = 0;
        // Every failed read takes at least one token, so eight in a row is the end.
        while (failures < 8) {
            // Progress is bounded by the text and the expansion budget.
            ASSERT_LT(reads++, nuParser::MAX_EXPANDED_TOKENS + 100000) << "no progress on: " << text;
            try {
                if (parser.ReadToken(&token)) {
                    tokens++;
                    failures = 0;
                } else {
                    failures++;
                }
            } catch (const nuException&) {
                exceptions++;
                failures = 0;
            }
        }
        messages += host.common.warnings.size();
        host.common.Clear();
    }
    // The texts get past their first tokens, include files and fail in all sorts of ways.
    EXPECT_GT(tokens, 50000u);
    EXPECT_GT(exceptions, 1000u);
    EXPECT_GT(messages, 10000u);
    EXPECT_GT(host.fileSystem.opened.size(), 2000u);
}

TEST_F(ParserRobustnessTest, ReadingOperationsStayInsideTheText) {
    std::mt19937 random(77);
    for (int round = 0; round < ROUNDS; round++) {
        host.fileSystem.AddFile("a.h", RandomText(random, 10));
        host.fileSystem.AddFile("b.h", "#include \"a.h\"\n" + RandomText(random, 6));
        const std::string text = RandomText(random, 40);
        std::unique_ptr<char[]> buffer(new char[text.size()]);
        std::memcpy(buffer.get(), text.data(), text.size());
        nuParser parser(buffer.get(), static_cast<int>(text.size()), "fuzz", flagChoices[random() % 5]);
        nuToken token;
        nuStr out;
        float values[8];
        for (int step = 0; step < 16; step++) {
            try {
                switch (random() % 16) {
                case 0:
                    parser.ParseInt();
                    break;
                case 1:
                    parser.ParseFloat();
                    break;
                case 2:
                    parser.ParseBool();
                    break;
                case 3:
                    parser.ParseBracedSectionAsTokens(out, static_cast<int>(random() % 3) - 1);
                    break;
                case 4:
                    parser.ParseBracedSection(out, static_cast<int>(random() % 3) - 1);
                    break;
                case 5:
                    parser.SkipBracedSection(random() % 2 == 0);
                    break;
                case 6:
                    parser.ParseRestOfLine(out);
                    break;
                case 7:
                    parser.Parse1DMatrix(2, values, random() % 2 == 0);
                    break;
                case 8:
                    parser.Parse2DMatrix(2, 2, values);
                    break;
                case 9:
                    parser.ParseBracedVector(3, values);
                    break;
                case 10:
                    parser.CheckTokenType(TOKEN_NUMBER, NUM_INTEGER, &token);
                    parser.ExpectTokenType(TOKEN_PUNCTUATION, P_PARENTHESESOPEN, &token);
                    break;
                case 11:
                    parser.ReadTokenOnLine(&token);
                    parser.SkipRestOfLine();
                    break;
                case 12:
                    parser.StartMarker();
                    break;
                case 13:
                    parser.GetStringFromMarker(out, random() % 2 == 0);
                    break;
                case 14:
                    if (parser.ReadToken(&token)) {
                        parser.UnreadToken(&token);
                        parser.UnreadToken(&token);
                    }
                    break;
                default:
                    parser.CheckTokenString("{");
                    parser.SkipUntilString("}");
                    break;
                }
            } catch (const nuException&) {
            }
        }
        host.common.Clear();
    }
}

TEST_F(ParserRobustnessTest, RandomDefineTexts) {
    std::mt19937 random(5);
    for (int round = 0; round < 500; round++) {
        const std::string text = RandomText(random, 8);
        try {
            parserDefine_t* define = nuParser::DefineFromString(text.c_str());
            nuParser::FreeDefine(define);
            nuParser::AddGlobalDefineText(text.c_str());
        } catch (const nuException&) {
        }
    }
    const std::string text = RandomText(random, 60);
    nuParser& parser = Parse(text, LEXF_NO_ERRORS | LEXF_NO_WARNINGS);
    TextsPastFailures(parser, 200);
    nuParser::ClearGlobalDefines();
}

} // namespace
