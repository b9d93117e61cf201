// The preprocessor: conditionals, defines and their expansion, string joining,
// includes, built-in and global defines, markers and the loading rules.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ParserTestUtil.h"
#include "corelib/text/Parser.h"

namespace {

using ParserTest = ParserFixture;

//
// Conditionals
//

TEST_F(ParserTest, ConditionalsChooseTheirBlocks) {
    struct Case {
        const char* text;
        Strings expected;
    } cases[] = {
        {"#if 1\na\n#else\nb\n#endif\nc", {"a", "c"}},
        {"#if 0\na\n#else\nb\n#endif\nc", {"b", "c"}},
        // An #elif looks only at its own value, an #else only at the block before it.
        {"#if 1\na\n#elif 1\nb\n#endif", {"a", "b"}},
        {"#if 1\na\n#elif 0\nb\n#else\nc\n#endif", {"a", "c"}},
        {"#if 0\na\n#elif 1\nb\n#else\nc\n#endif", {"b"}},
        // A block inside a skipped block stays skipped whatever its own value.
        {"#if 0\n#if 1\na\n#else\nb\n#endif\n#endif\nc", {"c"}},
        {"#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", {"a"}},
        {"#ifdef X\na\n#endif\n#ifndef X\nb\n#endif", {"b"}},
        // Other directives in a skipped block are dropped with their line.
        {"#if 0\n#error \"no\"\n#include \"missing.txt\"\n#bogus 1 2\n#endif\nok", {"ok"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(c.text), c.expected) << c.text;
        EXPECT_TRUE(Warnings().empty()) << c.text << ": " << Warnings().front();
    }
}

TEST_F(ParserTest, UnbalancedConditionalsAreReported) {
    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"a\n#endif", At(2, "misplaced #endif")},
        {"#else", At(1, "misplaced #else")},
        {"#elif 1", At(1, "misplaced #elif")},
        {"#if 1\n#else\n#else\n#endif", At(3, "#else after #else")},
        {"#if 1\n#else\n#elif 1\n#endif", At(3, "misplaced #elif")},
        {"#ifdef", At(1, "#ifdef without name")},
        {"#ifndef 3", At(1, "expected name after #ifdef, found '3'")},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuParser& parser = Parse(c.text);
        TextsPastFailures(parser, 6);
        ASSERT_FALSE(Warnings().empty()) << c.text;
        EXPECT_EQ(Warnings().front(), c.message) << c.text;
    }
}

TEST_F(ParserTest, BlocksLeftOpenAreClosedAtTheEndOfTheirSource) {
    nuParser& parser = Parse("#if 1\n#if 0\na\n");
    EXPECT_EQ(Texts(parser), Strings{});
    // Reported where the source ended, after its last newline.
    EXPECT_EQ(Warnings(), (Strings{At(4, "missing #endif"), At(4, "missing #endif")}));
    // After the end the parser reads nothing more and says nothing more.
    EXPECT_EQ(Next(parser), "<none>");
    EXPECT_EQ(Warnings().size(), 2u);
}

TEST_F(ParserTest, AFailedDirectiveEndsTheReadAndTheNextReadGoesOn) {
    nuParser& parser = Parse("a\n#bogus\nb");
    EXPECT_EQ(Next(parser), "a");
    EXPECT_EQ(Next(parser), "<none>");
    EXPECT_EQ(Warnings(), Strings{At(2, "unknown precompiler directive 'bogus'")});
    EXPECT_EQ(Next(parser), "b");
}

TEST_F(ParserTest, ErrorsThrowUnlessTheFlagsSayOtherwise) {
    nuParser& parser = Parse("#endif\nnext", 0);
    EXPECT_THROW(Next(parser), nuException);
    EXPECT_EQ(host.common.errors, Strings{At(1, "misplaced #endif")});
    // The parser stays usable after the error unwound the read.
    EXPECT_EQ(Next(parser), "next");
}

TEST_F(ParserTest, HashAtTheEndOfALineLeavesTheNextLineToBeRead) {
    nuParser& parser = Parse("a #\nb c");
    EXPECT_EQ(Next(parser), "a");
    EXPECT_EQ(Next(parser), "<none>");
    EXPECT_EQ(Warnings(), Strings{At(2, "found '#' at end of line")});
    EXPECT_EQ(Texts(parser), (Strings{"b", "c"}));

    host.common.Clear();
    nuParser& last = Parse("a #");
    EXPECT_EQ(TextsPastFailures(last, 3), Strings{"a"});
    EXPECT_EQ(Warnings(), Strings{At(1, "found '#' without name")});
}

TEST_F(ParserTest, MessageDirectives) {
    nuParser& parser = Parse("#error \"stop\"\na\n#warning \"careful\"\nb\n#pragma once\nc\n#line 12\nd");
    EXPECT_EQ(TextsPastFailures(parser, 5), (Strings{"a", "b", "c", "d"}));
    EXPECT_EQ(Warnings(),
              (Strings{At(1, "#error: stop"), At(3, "#warning: careful"),
                       At(5, "#pragma directive not supported"), At(7, "#line directive not supported")}));

    host.common.Clear();
    nuParser& bad = Parse("#error stop\n#warning");
    EXPECT_EQ(TextsPastFailures(bad, 4), Strings{});
    EXPECT_EQ(Warnings(), (Strings{At(1, "#error without string"), At(2, "#warning without string")}));
}

//
// Defines
//

TEST_F(ParserTest, DefinesExpand) {
    struct Case {
        const char* text;
        Strings expected;
    } cases[] = {
        {"#define X 1 + 2\nX * X", {"1", "+", "2", "*", "1", "+", "2"}},
        {"#define EMPTY\na EMPTY b", {"a", "b"}},
        {"#define F(x, y) y x\nF(1, 2)", {"2", "1"}},
        // An empty parameter list makes no function: the parentheses of a use stay.
        {"#define F() done\nF()", {"done", "(", ")"}},
        // White space before the parenthesis makes an object-like define.
        {"#define F (x)\nF", {"(", "x", ")"}},
        // Stringizing joins the argument's texts without quotes or spaces.
        {"#define S(x) # x\nS(a b)", {"ab"}},
        {"#define P(a, b) a ## b\nP(x, 1) P(x, y) P(12, 34) P(1, .5)", {"x1", "xy", "1234", "1.5"}},
        {"#define P3(a, b, c) a ## b ## c\nP3(x, y, z)", {"xyz"}},
        // Defines in a define's body and arguments expand too.
        {"#define A B\n#define B 7\n#define F(x) [x]\nA F(A)", {"7", "[", "7", "]"}},
        // A parenthesised argument keeps its commas.
        {"#define F(x) <x>\nF((a, b))", {"<", "(", "a", ",", "b", ")", ">"}},
        // A quoted comma or parenthesis is part of an argument, not syntax.
        {"#define F(x, y) y x\nF(\",\", \"(\")", {"(,"}},
        {"#define X 1\n#undef X\n#undef NEVER\nX", {"X"}},
        // Continued lines belong to the directive.
        {"#define X a \\\n b\nX", {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Texts(c.text), c.expected) << c.text;
        EXPECT_TRUE(Warnings().empty()) << c.text << ": " << Warnings().front();
    }
}

TEST_F(ParserTest, ExpandedTokensTakeTheLineOfTheName) {
    nuParser& parser = Parse("#define F(x) a x\n\nF(\nb)");
    nuToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "a");
    EXPECT_EQ(token.line, 3);
    EXPECT_EQ(token.crossedLines, 2);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "b");
    EXPECT_EQ(token.line, 4); // an argument keeps its own line
    EXPECT_EQ(token.crossedLines, 1);
}

TEST_F(ParserTest, ADefineNamingItselfIsReadOnce) {
    nuParser& parser = Parse("#define A A\nA");
    EXPECT_EQ(Texts(parser), Strings{"A"});
    EXPECT_EQ(Warnings(), Strings{At(1, "recursive define (removed recursion)")});
}

TEST_F(ParserTest, RedefiningWarnsAndReplaces) {
    EXPECT_EQ(Texts("#define X 1\n#define X 2\nX"), Strings{"2"});
    EXPECT_EQ(Warnings(), Strings{At(2, "redefinition of 'X'")});
}

TEST_F(ParserTest, DefineSyntaxErrors) {
    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"#define", At(1, "#define without name")},
        {"#define 3 x", At(1, "expected name after #define, found '3'")},
        {"#define F(", At(1, "expected define parameter")},
        {"#define F(3) x", At(1, "invalid define parameter")},
        {"#define F(a, a) x", At(1, "two the same define parameters")},
        {"#define F(a", At(1, "define parameters not terminated")},
        {"#define F(a b) x", At(1, "define not terminated")},
        {"#define F ## x", At(1, "define with misplaced ##")},
        {"#define F x ##", At(1, "define with misplaced ##")},
        {"#undef", At(1, "undef without name")},
        {"#undef \"x\"", At(1, "expected name but found 'x'")},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuParser& parser = Parse(c.text);
        TextsPastFailures(parser, 4);
        ASSERT_FALSE(Warnings().empty()) << c.text;
        EXPECT_EQ(Warnings().front(), c.message) << c.text;
    }
}

TEST_F(ParserTest, ArgumentProblems) {
    struct Case {
        const char* text;
        Strings expected; // read on past failures
        Strings messages;
    } cases[] = {
        {"#define F(a, b, c) [a|b|c]\nF(x,,y)", {"[", "x", "|", "|", "y", "]"}, {At(2, "too many comma's")}},
        {"#define F(a, b) [a|b]\nF(x)", {"[", "x", "|", "]"}, {At(2, "too few define parameters")}},
        // Only a comma past the last parameter warns; what follows it is dropped.
        {"#define F(a) [a]\nF(x, y, z)", {"[", "x", "]"}, {At(2, "too many define parameters")}},
        // The token in place of the parenthesis is read next.
        {"#define F(a) a\nF x", {"x"}, {At(2, "define 'F' missing parameters")}},
        {"#define F(a) a\nF", {}, {At(2, "define 'F' missing parameters")}},
        {"#define F(a) a\nF(x", {}, {At(2, "define 'F' incomplete")}},
        {"#define P(a, b) a ## b\nP(0x1, 2)", {}, {At(2, "can't merge '0x1' with '2'")}},
        {"#define P(a, b) a ## b\nP(1.5, 2.5)", {}, {At(2, "can't merge '1.5' with '2.5'")}},
        {"#define S(a) # b\nS(x)", {"b"}, {At(2, "stringizing operator without define parameter")}},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        nuParser& parser = Parse(c.text);
        EXPECT_EQ(TextsPastFailures(parser, 10), c.expected) << c.text;
        EXPECT_EQ(Warnings(), c.messages) << c.text;
    }
}

TEST_F(ParserTest, TooManyArgumentsAndParameters) {
    std::string params;
    std::string args;
    for (int i = 0; i < 129; i++) {
        params += (i ? ",p" : "p") + std::to_string(i);
        args += i ? ",x" : "x";
    }
    nuParser& wide = Parse("#define W(" + params + ") w\nW(" + args + ")");
    EXPECT_EQ(TextsPastFailures(wide, 1), Strings{});
    EXPECT_EQ(Warnings().front(), At(2, "define with more than 128 parameters"));

    host.common.Clear();
    nuParser& many = Parse("#define F(a) a\nF(" + args + ")");
    TextsPastFailures(many, 3);
    EXPECT_EQ(Warnings().back(), At(2, "define 'F' with too many parameters"));
}

TEST_F(ParserTest, FixedDefinesCannotBeChangedOrRemoved) {
    nuParser& parser = Parse("#undef __LINE__\n#define __LINE__ 5\nx");
    parser.RegisterBuiltinDefines();
    // The failed #define leaves the rest of its line to be read.
    EXPECT_EQ(TextsPastFailures(parser, 3), (Strings{"5", "x"}));
    EXPECT_EQ(Warnings(), (Strings{At(1, "can't undef '__LINE__'"), At(2, "can't redefine '__LINE__'")}));
    EXPECT_FALSE(parser.AddDefineText("__FILE__ 1"));
}

TEST_F(ParserTest, BuiltinDefinesOnlyWhenAskedFor) {
    EXPECT_EQ(Texts("__LINE__ __FILE__"), (Strings{"__LINE__", "__FILE__"}));

    nuParser& parser = Parse("\n\n__LINE__ __FILE__ __DATE__ x __TIME__ __STDC__ end");
    parser.RegisterBuiltinDefines();
    nuToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "3");
    EXPECT_EQ(token.type, TOKEN_NUMBER);
    EXPECT_EQ(token.subtype, 0x10003);
    EXPECT_EQ(token.GetIntValue(), 3);
    EXPECT_EQ(token.crossedLines, 2);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "test");
    EXPECT_EQ(token.type, TOKEN_NAME);
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_STRING);
    EXPECT_EQ(token.Length(), 11); // "Mmm dd yyyy"
    ASSERT_TRUE(parser.ReadToken(&token));
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token.type, TOKEN_STRING);
    EXPECT_EQ(token.Length(), 8); // "hh:mm:ss"
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "end");
    EXPECT_EQ(Warnings(), Strings{At(3, "__STDC__ not supported\n")});
}

TEST_F(ParserTest, DefinesFromTextsAndGlobalDefines) {
    parserDefine_t* define = nuParser::DefineFromString("F(a, b) b a");
    ASSERT_NE(define, nullptr);
    EXPECT_STREQ(define->name, "F");
    EXPECT_EQ(define->numparms, 2);
    EXPECT_EQ(define->flags, 0);
    nuParser::DumpDefine(define);
    EXPECT_EQ(host.common.printed,
              "define->name = F\ndefine->flags = 0\ndefine->builtin = 0\ndefine->numparms = 2\n");
    nuParser::FreeDefine(define);

    EXPECT_TRUE(nuParser::AddGlobalDefineText("G 1"));
    EXPECT_TRUE(nuParser::AddGlobalDefineText("H(x) x x"));
    EXPECT_TRUE(nuParser::AddGlobalDefineText("G 2")); // the newest text wins
    nuParser& later = Parse("G H(3) L");
    EXPECT_TRUE(later.AddDefineText("L local"));
    EXPECT_EQ(Texts(later), (Strings{"2", "3", "3", "local"}));

    EXPECT_TRUE(nuParser::RemoveGlobalDefineNamed("G"));
    EXPECT_FALSE(nuParser::RemoveGlobalDefineNamed("G"));
    EXPECT_EQ(Texts("G H(4)"), (Strings{"G", "4", "4"}));
    nuParser::ClearGlobalDefines();
    EXPECT_EQ(Texts("G H(4)"), (Strings{"G", "H", "(", "4", ")"}));

    // A text that declares nothing gives no define, under the text's own error policy.
    EXPECT_THROW(nuParser::DefineFromString(""), nuException);
    EXPECT_EQ(host.common.errors.back(), "file *defineString, line 1: #define without name");
}

TEST_F(ParserTest, DefinesOutliveTheIncludeThatMadeThem) {
    host.fileSystem.AddFile("defs.h", "#define FROM_INCLUDE 42\n");
    EXPECT_EQ(Texts("#include \"defs.h\"\nFROM_INCLUDE"), Strings{"42"});
}

//
// Strings and dollar forms
//

TEST_F(ParserTest, AdjacentStringsJoin) {
    EXPECT_EQ(Texts("\"a\" \"b\"\n\"c\" x \"d\""), (Strings{"abc", "x", "d"}));
    EXPECT_EQ(Texts("#define S \"b\"\nx \"a\" S"), (Strings{"x", "ab"}));
    EXPECT_EQ(Texts("\"a\" \"b\"", QUIET_ERRORS | LEXF_NO_STRING_CONCAT), (Strings{"a", "b"}));
}

TEST_F(ParserTest, ManyAdjacentStringsJoinInOnePass) {
    // Strings from expansions, which the lexer cannot join by itself.
    std::string text = "#define S \"ab\"\n";
    for (int i = 0; i < 50000; i++) {
        text += "S ";
    }
    const Strings texts = Texts(text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].size(), 100000u);
}

TEST_F(ParserTest, ADollarNotFollowedByAnEvaluationIsReturned) {
    EXPECT_EQ(Texts("$foo 1"), (Strings{"$", "foo", "1"}));
    EXPECT_EQ(Texts("$evalint(1 + 1)", QUIET_ERRORS | LEXF_NO_DOLLAR_EVAL),
              (Strings{"$", "evalint", "(", "1", "+", "1", ")"}));
}

//
// Includes
//

TEST_F(ParserTest, QuotedIncludesTryTheFolderOfTheIncludingFile) {
    struct Case {
        const char* source;
        const char* include;
        Strings tried;
    } cases[] = {
        {"base/guis/main.gui", "x.gui", {"r:guis/x.gui", "r:x.gui", "r:inc/x.gui"}},
        {"C:/pak0.pk4/guis/main.gui", "x.gui", {"r:guis/x.gui", "r:x.gui", "r:inc/x.gui"}},
        // The folder is not doubled, and backslashes count as slashes.
        {"base/guis/main.gui", "guis\\\\x.gui", {"r:guis/x.gui", "r:guis/x.gui", "r:inc/guis/x.gui"}},
        {"pak0.pk4", "x.gui", {"r:x.gui", "r:x.gui", "r:inc/x.gui"}},
        {"basevy/a/b/c.gui", "x.gui", {"r:a/b/x.gui", "r:x.gui", "r:inc/x.gui"}},
        {"my/mod/menus/main.gui", "x.gui", {"r:menus/x.gui", "r:x.gui", "r:inc/x.gui"}},
        // An absolute name no prefix matches asks the file system.
        {"/home/me/base/menus/main.gui", "x.gui", {"r:menus/x.gui", "r:x.gui", "r:inc/x.gui"}},
    };
    host.cvars.values["fs_game"] = "my\\mod\\";
    for (const Case& c : cases) {
        host.common.Clear();
        host.fileSystem.opened.clear();
        const std::string text = std::string("#include \"") + c.include + "\"";
        nuParser& parser = Parse(text, QUIET_ERRORS, c.source);
        parser.SetIncludeDirectory("inc");
        EXPECT_EQ(Next(parser), "<none>");
        EXPECT_EQ(host.fileSystem.opened, c.tried) << c.source;
        ASSERT_EQ(Warnings().size(), 1u) << c.source;
        EXPECT_EQ(Warnings()[0], "file " + std::string(c.source) + ", line 1: file '" +
                                     c.tried.back().substr(2) + "' not found");
    }
}

TEST_F(ParserTest, IncludedFilesAreReadInPlace) {
    host.fileSystem.AddFile("guis/a.gui", "a1 #include \"b.gui\"\na2");
    host.fileSystem.AddFile("guis/b.gui", "b1");
    nuParser& parser = Parse("first\n#include \"a.gui\"\nlast", QUIET_ERRORS, "base/guis/main.gui");
    EXPECT_EQ(Texts(parser), (Strings{"first", "a1", "b1", "a2", "last"}));
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(ParserTest, AngleIncludesUseTheIncludeDirectory) {
    host.fileSystem.AddFile("sys/x.h", "from_x");
    nuParser& parser = Parse("#include <x.h>\nafter");
    parser.SetIncludeDirectory("sys/");
    EXPECT_EQ(Texts(parser), (Strings{"from_x", "after"}));

    nuParser& skipped = Parse("#include <x.h>\nafter", QUIET_ERRORS | LEXF_NO_BASE_INCLUDES);
    EXPECT_EQ(Texts(skipped), Strings{"after"});

    host.common.Clear();
    nuParser& open = Parse("#include <x.h");
    open.SetIncludeDirectory("sys");
    EXPECT_EQ(Texts(open), Strings{"from_x"});
    EXPECT_EQ(Warnings(), Strings{At(1, "#include missing trailing >")});

    struct Case {
        const char* text;
        std::string message;
    } cases[] = {
        {"#include <>", At(1, "#include without file name between < >")},
        {"#include", At(1, "#include without file name")},
        {"#include 5", At(1, "#include without file name")},
    };
    for (const Case& c : cases) {
        host.common.Clear();
        EXPECT_EQ(Texts(c.text), Strings{}) << c.text;
        EXPECT_EQ(Warnings(), Strings{c.message}) << c.text;
    }
}

TEST_F(ParserTest, RecursiveIncludesAreCaught) {
    host.fileSystem.AddFile("self.gui", "s #include \"self.gui\"\nt");
    nuParser parser("self.gui", QUIET_ERRORS);
    ASSERT_TRUE(parser.IsLoaded());
    EXPECT_EQ(Texts(parser), (Strings{"s", "t"}));
    EXPECT_EQ(Warnings(),
              Strings{"file /fake/base/self.gui, line 1: '/fake/base/self.gui' recursively included"});

    // The same file under ever longer names escapes that check; the depth does not.
    host.common.Clear();
    host.fileSystem.AddFile("/d/loop.gui", "#include \"./loop.gui\"\n");
    for (std::string name = "/d/."; name.size() < 200; name += "/.") {
        host.fileSystem.AddFile(name + "/loop.gui", "#include \"./loop.gui\"\n");
    }
    nuParser looping("/d/loop.gui", QUIET_ERRORS, true);
    EXPECT_EQ(Texts(looping), Strings{});
    ASSERT_FALSE(Warnings().empty());
    EXPECT_NE(Warnings().back().find("#include nested more than 64 levels deep"), std::string::npos);
}

TEST_F(ParserTest, ConditionalsDoNotCrossFiles) {
    host.fileSystem.AddFile("end.h", "#endif\n");
    host.fileSystem.AddFile("open.h", "#if 0\nhidden\n");
    nuParser& parser = Parse("#if 1\n#include \"end.h\"\n#endif\n#include \"open.h\"\nvisible");
    EXPECT_EQ(TextsPastFailures(parser, 4), Strings{"visible"});
    EXPECT_EQ(Warnings(), (Strings{"file /fake/base/end.h, line 1: misplaced #endif",
                                   "file /fake/base/open.h, line 3: missing #endif"}));
}

TEST_F(ParserTest, LoadObserversSeeEveryFileTheParserTries) {
    struct Seen {
        std::vector<std::string> names;
        std::vector<std::string> texts;
        std::vector<int> lengths;
    } seen;
    host.fileSystem.AddFile("main.gui", "#include \"part.gui\"\n");
    host.fileSystem.AddFile("inc/part.gui", "p");
    nuParser parser(QUIET_ERRORS);
    parser.SetIncludeDirectory("inc");
    parserLoadObserver_t observer{&parser, &seen,
                                  [](void* user, const char* name, const char* text, int length) {
                                      Seen* s = static_cast<Seen*>(user);
                                      s->names.emplace_back(name);
                                      s->texts.emplace_back(text != nullptr ? std::string(text, length)
                                                                            : "<null>");
                                      s->lengths.push_back(length);
                                  },
                                  parserLoadObservers};
    parserLoadObserver_t other{nullptr, nullptr, nullptr, &observer};
    parserLoadObservers = &other;
    ASSERT_TRUE(parser.loadFile("main.gui"));
    EXPECT_EQ(Texts(parser), Strings{"p"});
    EXPECT_FALSE(nuParser(QUIET_ERRORS).loadFile("absent.gui")); // another parser: not reported
    parserLoadObservers = observer.next;

    EXPECT_EQ(seen.names, (Strings{"main.gui", "part.gui", "part.gui", "inc/part.gui"}));
    EXPECT_EQ(seen.texts, (Strings{"#include \"part.gui\"\n", "<null>", "<null>", "p"}));
    EXPECT_EQ(seen.lengths, (std::vector<int>{20, -1, -1, 1}));
}

//
// Loading, markers and settings
//

TEST_F(ParserTest, LoadingRules) {
    nuParser parser(QUIET_ERRORS);
    EXPECT_FALSE(parser.loadFile("absent.txt"));
    EXPECT_FALSE(parser.IsLoaded());
    const char text[] = "one";
    ASSERT_TRUE(parser.loadMemory(text, 3, "mem"));
    EXPECT_THROW(parser.loadMemory(text, 3, "again"), TestFatalError);
    EXPECT_THROW(parser.loadFile("absent.txt"), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors, (Strings{"nuParser::loadMemory: another source already loaded",
                                                "nuParser::loadFile: another source already loaded"}));

    nuParser empty;
    nuToken token;
    EXPECT_THROW(empty.ReadToken(&token), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuParser::ReadSourceToken: not loaded");
    empty.Error("nothing to report to");
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(ParserTest, FreeSourceCanKeepTheDefines) {
    const char first[] = "#define KEPT yes\n";
    const char second[] = "KEPT";
    nuParser parser(QUIET_ERRORS);
    ASSERT_TRUE(parser.loadMemory(first, static_cast<int>(std::strlen(first)), "first"));
    EXPECT_EQ(Texts(parser), Strings{});
    parser.FreeSource(true);
    ASSERT_TRUE(parser.loadMemory(second, static_cast<int>(std::strlen(second)), "second"));
    EXPECT_EQ(Texts(parser), Strings{"yes"});
    parser.FreeSource();
    ASSERT_TRUE(parser.loadMemory(second, static_cast<int>(std::strlen(second)), "third"));
    EXPECT_EQ(Texts(parser), Strings{"KEPT"});
}

TEST_F(ParserTest, UnreadTokensComeBackLastInFirstOut) {
    nuParser& parser = Parse("c");
    nuToken a;
    a = "a";
    nuToken b;
    b = "b";
    parser.UnreadToken(&a);
    parser.UnreadToken(&b);
    EXPECT_EQ(Texts(parser), (Strings{"b", "a", "c"}));
}

TEST_F(ParserTest, MarkersReturnTheTextReadSinceThem) {
    // A literal: the parser must not write into the caller's text.
    static const char text[] = "#define X 1 + 1\nskip\nfirst X\tlast";
    nuParser parser(text, static_cast<int>(std::strlen(text)), "marker", QUIET_ERRORS);
    nuToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    parser.StartMarker();
    ASSERT_TRUE(parser.ReadToken(&token));
    EXPECT_EQ(token, "first");
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(parser.ReadToken(&token)); // 1 + 1
    }
    nuStr out;
    EXPECT_STREQ(parser.GetStringFromMarker(out), "first X");
    ASSERT_TRUE(parser.ReadToken(&token));
    parser.UnreadToken(&token);
    EXPECT_STREQ(parser.GetStringFromMarker(out), "first X");
    out = "kept:";
    EXPECT_STREQ(parser.GetStringFromMarker(out, true), "kept:firstX");

    // Without a marker the text runs from the start of the source.
    parser.StartMarker();
    EXPECT_EQ(std::string(parser.GetStringFromMarker(out)), std::string(text, std::strstr(text, "\tlast")));
}

TEST_F(ParserTest, SettingsAndInformation) {
    nuParser& parser = Parse("a   b");
    EXPECT_EQ(parser.GetFlags(), QUIET_ERRORS);
    parser.SetFlags(QUIET_ERRORS | LEXF_NO_STRING_CONCAT);
    EXPECT_EQ(parser.GetFlags(), QUIET_ERRORS | LEXF_NO_STRING_CONCAT);
    EXPECT_STREQ(parser.GetPunctuationFromId(P_PRECOMP), "#");
    EXPECT_EQ(parser.GetPunctuationId(">>="), P_RSHIFT_ASSIGN);
    EXPECT_EQ(parser.GetPunctuationId("@"), 0);

    const punctDef_t table[] = {{"@", 7}, {"#", 8}, {nullptr, 0}};
    parser.SetPunctuations(table);
    EXPECT_STREQ(parser.GetPunctuationFromId(7), "@");
    EXPECT_STREQ(parser.GetPunctuationFromId(1), "unkown punctuation");
    EXPECT_EQ(parser.GetPunctuationId("@"), 7);

    nuToken token;
    ASSERT_TRUE(parser.ReadToken(&token));
    ASSERT_TRUE(parser.ReadToken(&token));
    nuStr white;
    EXPECT_EQ(parser.GetLastWhiteSpace(white), 3);
    EXPECT_STREQ(white.c_str(), "   ");
    EXPECT_STREQ(parser.GetFileName(), "test");
    EXPECT_EQ(parser.GetLineNum(), 1);

    nuParser none;
    EXPECT_EQ(none.GetLastWhiteSpace(white), 0);
    EXPECT_TRUE(white.IsEmpty());
}

TEST_F(ParserTest, ACustomPunctuationTableReachesEverySource) {
    const punctDef_t table[] = {{"#", 1}, {"@@", 2}, {"@", 3}, {nullptr, 0}};
    host.fileSystem.AddFile("inc.txt", "x@@y");
    nuParser parser(QUIET_ERRORS);
    parser.SetPunctuations(table);
    const char text[] = "#include \"inc.txt\"\n@";
    ASSERT_TRUE(parser.loadMemory(text, static_cast<int>(std::strlen(text)), "custom"));
    nuToken token;
    Strings texts;
    std::vector<int> ids;
    while (parser.ReadToken(&token)) {
        texts.emplace_back(token.c_str());
        ids.push_back(token.type == TOKEN_PUNCTUATION ? token.subtype : 0);
    }
    EXPECT_EQ(texts, (Strings{"x", "@@", "y", "@"}));
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 0, 3}));
}

} // namespace
