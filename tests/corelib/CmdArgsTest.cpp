// Tests of command arguments: tokenizing command lines (including hostile ones at the
// 64-argument and 2048-byte limits), "$" expansion with private variables redacted,
// appending, joining with and without escapes, copying and wiping.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVar.h"

namespace {

// Static: a console variable links itself into the pending list for good.
nuCVar testPassword("test_password", "hunter2", CVAR_PRIVATE, "a private setting");
nuCVar testName("test_name", "Player One", 0, "a public setting");

using Args = std::vector<std::string>;

Args ArgsOf(const nuCmdArgs& args) {
    Args out;
    for (int i = 0; i < args.Argc(); i++) {
        out.push_back(args.Argv(i));
    }
    return out;
}

// The arguments lie one after the other in one block, the first at its start, and
// nothing reaches past its end.
void ExpectPacked(const nuCmdArgs& args) {
    int count = -1;
    const char* const* argv = args.GetArgs(&count);
    ASSERT_EQ(count, args.Argc());
    ASSERT_GE(count, 0);
    ASSERT_LE(count, nuCmdArgs::MAX_COMMAND_ARGS);
    if (count == 0) {
        return;
    }
    const char* block = argv[0];
    const uintptr_t start = reinterpret_cast<uintptr_t>(&args);
    ASSERT_GE(reinterpret_cast<uintptr_t>(block), start);
    ASSERT_LT(reinterpret_cast<uintptr_t>(block), start + sizeof(nuCmdArgs));
    const char* next = block;
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(argv[i], next) << i;
        const size_t room = static_cast<size_t>(block + nuCmdArgs::MAX_COMMAND_STRING - argv[i]);
        const size_t len = strnlen(argv[i], room);
        ASSERT_LT(len, room) << i;
        next = argv[i] + len + 1;
    }
}

class CmdArgsTest : public ::testing::Test {
protected:
    CmdArgsTest() {
        host.cvars.variables["test_password"] = &testPassword;
        host.cvars.variables["test_name"] = &testName;
    }
    ~CmdArgsTest() override { nuCmdArgs::WipeArgs(); }

    static Args Tokenized(const char* text, bool keepAsStrings) {
        nuCmdArgs args;
        args.TokenizeString(text, keepAsStrings);
        ExpectPacked(args);
        return ArgsOf(args);
    }

    TestHost host;
};

} // namespace

TEST_F(CmdArgsTest, CommandLinesSplitIntoArguments) {
    const struct {
        const char* line;
        bool keepAsStrings;
        Args args;
    } cases[] = {
        {"bind x \"say hello\"", false, {"bind", "x", "say hello"}},
        {"set g -5", false, {"set", "g", "-5"}},
        {"set g -  \n 5.25", false, {"set", "g", "-5.25"}},
        {"set g -x", false, {"set", "g", "-", "x"}},
        {"set g - \"5\"", false, {"set", "g", "-", "5"}},
        {"connect 192.168.0.10:27666", false, {"connect", "192.168.0.10:27666"}},
        {"exec cfg/my.cfg; quit", false, {"exec", "cfg/my.cfg", ";", "quit"}},
        {"say a\\b \"c\\d\"", false, {"say", "a/b", "c/d"}},
        {"echo one // the rest is a comment", false, {"echo", "one"}},
        {"r_gamma=1.2", false, {"r_gamma", "=", "1.2"}},
        {"  \t\r\n ", false, {}},
        {"", false, {}},
        // A broken quote ends the line where it starts.
        {"say \"no end", false, {"say"}},
        {"+set r_mode -1 \"two words\"", true, {"+", "set", "r_mode", "-1", "two words"}},
        {"exec cfg/my-file.cfg", true, {"exec", "cfg/my-file.cfg"}},
        {"say - 5", true, {"say", "-", "5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokenized(c.line, c.keepAsStrings), c.args) << c.line;
    }

    nuCmdArgs args("a b", false);
    args.TokenizeString(nullptr, false);
    EXPECT_EQ(args.Argc(), 0);
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_TRUE(host.common.errors.empty());
}

TEST_F(CmdArgsTest, DollarNamesAreReplacedAndPrivateValuesRedacted) {
    host.cvars.values["g_score"] = "42";
    const struct {
        const char* line;
        bool keepAsStrings;
        Args args;
    } cases[] = {
        {"echo $test_name", false, {"echo", "Player One"}},
        {"echo $ g_score", false, {"echo", "42"}},
        {"echo $test_password", false, {"echo", "<redacted>"}},
        {"echo $test_password", true, {"echo", "<redacted>"}},
        {"echo $\"test_password\"", false, {"echo", "<redacted>"}},
        {"echo $no_such_var x", false, {"echo", "", "x"}},
        // A "$" with nothing after it ends the line.
        {"echo $", false, {"echo"}},
        // Quoted, "$" is the user's own text.
        {"echo \"$\" test_password", false, {"echo", "$", "test_password"}},
        {"echo '$' test_password", false, {"echo", "$", "test_password"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tokenized(c.line, c.keepAsStrings), c.args) << c.line;
    }

    nuCmdArgs args("say $test_password $test_password", false);
    EXPECT_EQ(std::string(args.Args(0, -1, true)).find("hunter2"), std::string::npos);

    nuLib::hostCVarSystem = nullptr;
    EXPECT_EQ(Tokenized("echo $test_name", false), (Args{"echo", "<unknown>"}));
}

TEST_F(CmdArgsTest, ArgumentsPastTheLimitsAreDropped) {
    std::string seventy;
    for (int i = 0; i < 70; i++) {
        seventy += "w" + std::to_string(i) + " ";
    }
    Args args = Tokenized(seventy.c_str(), false);
    ASSERT_EQ(args.size(), 64u);
    EXPECT_EQ(args.back(), "w63");

    // 64 arguments of 31 bytes fill the block exactly.
    const std::string word31(31, 'a');
    std::string full;
    for (int i = 0; i < 65; i++) {
        full += word31 + " ";
    }
    args = Tokenized(full.c_str(), true);
    EXPECT_EQ(args.size(), 64u);

    // The first argument that does not fit ends the line, however short those after it.
    const std::string word1023(1023, 'b');
    args = Tokenized((word1023 + " " + word1023 + " x").c_str(), false);
    EXPECT_EQ(args, (Args{word1023, word1023}));
    args = Tokenized(("x " + word1023 + " " + word1023 + " y").c_str(), false);
    EXPECT_EQ(args, (Args{"x", word1023}));

    const std::string word2047(2047, 'c');
    EXPECT_EQ(Tokenized(word2047.c_str(), false), (Args{word2047}));
    EXPECT_EQ(Tokenized(("\"" + word2047 + "c\" y").c_str(), false), Args{});
    EXPECT_EQ(Tokenized(std::string(100000, 'd').c_str(), true), Args{});

    // A long value through "$" counts like any other argument.
    host.cvars.values["g_long"] = std::string(2043, 'e');
    EXPECT_EQ(Tokenized("a b $g_long", false), (Args{"a", "b", std::string(2043, 'e')}));
    EXPECT_EQ(Tokenized("a b c $g_long", false), (Args{"a", "b", "c"}));
}

TEST_F(CmdArgsTest, HostileLinesNeverLeaveTheBlock) {
    // Every byte value, long runs of punctuation, quotes and "$", in both modes.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 24;
    };
    const char pieces[] = "\"'$-+/\\*;:.{}0123456789xX \t\n\r";
    for (int round = 0; round < 400; round++) {
        std::string line;
        const size_t length = 1 + next() * 12;
        while (line.size() < length) {
            const uint32_t r = next();
            line.push_back(r < 128 ? pieces[r % (sizeof(pieces) - 1)] : static_cast<char>(r == 128 ? 1 : r));
        }
        for (bool keep : {false, true}) {
            nuCmdArgs args;
            args.TokenizeString(line.c_str(), keep);
            ExpectPacked(args);
            args.Args(0, -1, true);
        }
    }
    EXPECT_TRUE(host.common.errors.empty());
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

TEST_F(CmdArgsTest, ArgsJoinARangeWithOrWithoutEscapes) {
    nuCmdArgs args;
    args.AppendArg("say");
    args.AppendArg("a\\b");
    args.AppendArg("c d");
    ExpectPacked(args);

    const struct {
        int start;
        int end;
        bool escape;
        const char* text;
    } cases[] = {
        {1, -1, true, "\"a\\\\b\" \"c d\""},
        {1, -1, false, "a\\b c d"},
        {0, 0, false, "say"},
        {0, 0, true, "\"say\""},
        {-5, 99, false, "say a\\b c d"},
        {2, 1, false, ""},
        {3, -1, true, "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(args.Args(c.start, c.end, c.escape), c.text) << c.start << " " << c.end;
    }
    EXPECT_STREQ(args.Args(), "a\\b c d");
    EXPECT_STREQ(nuCmdArgs().Args(0, -1, false), "");

    // Escaped, a line reads back as the same arguments, "$" and "-" included.
    nuCmdArgs tricky;
    for (const char* arg : {"bind", "$", "test_password", "-", "5", "two words", ""}) {
        tricky.AppendArg(arg);
    }
    const std::string line = tricky.Args(0, -1, true);
    EXPECT_EQ(Tokenized(line.c_str(), false), ArgsOf(tricky));
    EXPECT_EQ(Tokenized(line.c_str(), true), ArgsOf(tricky));
}

// A '"' inside an argument (from a '\''-quoted text or a variable's value) must not end
// the argument's quotes in the escaped line: the rest would read as further arguments, or
// after a ';' as further commands.
TEST_F(CmdArgsTest, EscapedArgumentsHoldingQuotesReadBackAsOneArgument) {
    for (const bool keepAsStrings : {false, true}) {
        nuCmdArgs args("say 'x\" ; quit ; \"'", keepAsStrings);
        ASSERT_EQ(ArgsOf(args), (Args{"say", "x\" ; quit ; \""})) << keepAsStrings;
        const std::string line = args.Args(0, -1, true);
        EXPECT_EQ(line, "\"say\" 'x\" ; quit ; \"'");
        EXPECT_EQ(Tokenized(line.c_str(), false), ArgsOf(args));
        EXPECT_EQ(Tokenized(line.c_str(), true), ArgsOf(args));
    }

    // Both quotes: the '"' become '\'', and the argument stays one.
    nuCmdArgs both;
    both.AppendArg("say");
    both.AppendArg("it's \"x\" ; quit");
    const std::string line = both.Args(0, -1, true);
    EXPECT_EQ(line, "\"say\" \"it's 'x' ; quit\"");
    EXPECT_EQ(Tokenized(line.c_str(), true), (Args{"say", "it's 'x' ; quit"}));
}

TEST_F(CmdArgsTest, JoinedTextIsWipedBeforeReuseAndByWipeArgs) {
    nuCmdArgs args("set pw hunter2", false);
    // Short enough to stay in the joined string's own small buffer, which outlives it.
    char* joined = const_cast<char*>(args.Args(1, -1, false));
    ASSERT_STREQ(joined, "pw hunter2");
    nuCmdArgs::WipeArgs();
    EXPECT_EQ(std::string(joined, nuStr::STR_ALLOC_BASE), std::string(nuStr::STR_ALLOC_BASE, '\0'));

    args.Args(1, -1, false);
    ASSERT_STREQ(joined, "pw hunter2");
    EXPECT_STREQ(args.Args(0, 0, false), "set");
    EXPECT_EQ(std::string(joined + 4, nuStr::STR_ALLOC_BASE - 4),
              std::string(nuStr::STR_ALLOC_BASE - 4, '\0'));

    // A long line moves to the heap and comes back empty after the wipe.
    nuCmdArgs::WipeArgs();
    nuCmdArgs many;
    for (int i = 0; i < 8; i++) {
        many.AppendArg(std::string(200, static_cast<char>('k' + i)).c_str());
    }
    EXPECT_EQ(std::strlen(many.Args(0, -1, true)), 8u * 200 + 7 * 3 + 2);
    nuCmdArgs::WipeArgs();
    EXPECT_STREQ(args.Args(5, 5, false), "");
}

TEST_F(CmdArgsTest, ClearZeroesTheWholeObject) {
    nuCmdArgs args("rcon_password hunter2", false);
    const char* second = args.Argv(1);
    args.Clear();
    EXPECT_EQ(args.Argc(), 0);
    EXPECT_EQ(std::string(second, 8), std::string(8, '\0'));
    int count = -1;
    const char* const* argv = args.GetArgs(&count);
    EXPECT_EQ(count, 0);
    for (int i = 0; i < nuCmdArgs::MAX_COMMAND_ARGS; i++) {
        EXPECT_EQ(argv[i], nullptr);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&args);
    for (size_t i = 0; i < sizeof(args); i++) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
}

TEST_F(CmdArgsTest, AppendArgAddsUntilTheLimits) {
    nuCmdArgs args;
    args.AppendArg("only");
    EXPECT_EQ(ArgsOf(args), (Args{"only"}));
    args.AppendArg(nullptr);
    EXPECT_EQ(ArgsOf(args), (Args{"only", ""}));

    nuCmdArgs tokenized("a b", false);
    tokenized.AppendArg("c d");
    ExpectPacked(tokenized);
    EXPECT_EQ(ArgsOf(tokenized), (Args{"a", "b", "c d"}));

    std::string line;
    for (int i = 0; i < 64; i++) {
        line += "x ";
    }
    nuCmdArgs fullCount(line.c_str(), false);
    ASSERT_EQ(fullCount.Argc(), 64);
    fullCount.AppendArg("extra");
    EXPECT_EQ(fullCount.Argc(), 64);
    EXPECT_STREQ(fullCount.Argv(63), "x");
    EXPECT_STREQ(fullCount.Argv(64), "");
    EXPECT_STREQ(fullCount.Argv(-1), "");

    // Text is cut to the room left; a full block takes nothing more.
    nuCmdArgs fullBlock;
    fullBlock.AppendArg(std::string(3000, 'z').c_str());
    EXPECT_EQ(std::strlen(fullBlock.Argv(0)), 2047u);
    fullBlock.AppendArg("more");
    EXPECT_EQ(fullBlock.Argc(), 1);

    nuCmdArgs cut;
    cut.AppendArg(std::string(2040, 'y').c_str());
    cut.AppendArg("0123456789");
    cut.AppendArg("q");
    ExpectPacked(cut);
    EXPECT_EQ(ArgsOf(cut), (Args{std::string(2040, 'y'), "012345"}));

    nuCmdArgs lastByte;
    lastByte.AppendArg(std::string(2046, 'y').c_str());
    lastByte.AppendArg("0123");
    lastByte.AppendArg("q");
    ExpectPacked(lastByte);
    EXPECT_EQ(ArgsOf(lastByte), (Args{std::string(2046, 'y'), ""}));
}

TEST_F(CmdArgsTest, CopiesPointIntoTheirOwnBlock) {
    auto source = std::make_unique<nuCmdArgs>("bind x \"say hello\"", false);
    nuCmdArgs assigned;
    assigned = *source;
    nuCmdArgs constructed(*source);
    source.reset();
    for (const nuCmdArgs* copy : {&assigned, &constructed}) {
        ExpectPacked(*copy);
        EXPECT_EQ(ArgsOf(*copy), (Args{"bind", "x", "say hello"}));
    }

    nuCmdArgs& self = assigned;
    assigned = self;
    EXPECT_EQ(ArgsOf(assigned), (Args{"bind", "x", "say hello"}));

    assigned = nuCmdArgs();
    EXPECT_EQ(assigned.Argc(), 0);
}
