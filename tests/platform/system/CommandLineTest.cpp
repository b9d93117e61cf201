// Link translation and the argument list of the program's entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "platform/system/CommandLine.h"

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    TestHost host;
};

} // namespace

TEST_F(CommandLineTest, LinksBecomeOneConnectCommandOrNothing) {
    const std::string a255(255, 'a');
    const std::string link255 = "kelvanor://join/" + a255;
    const std::string link256 = "kelvanor://join/" + std::string(256, 'a');
    const struct {
        const char* line;
        bool isLink;
        std::string command;
    } cases[] = {
        {"+set r_fullscreen 0", false, ""},
        {"   ", false, ""},
        {"kelvanor:/host", false, ""},
        {"KELVANOR://example.com:27666", true, "+connect \"example.com:27666\""},
        {"\"kelvanor://join/[2001:db8::1]:27666\"", true, "+connect \"[2001:db8::1]:27666\""},
        {"kelvanor://connect/%5B2001:db8::1%5d:27666", true, "+connect \"[2001:db8::1]:27666\""},
        {"kelvanor://join?target=a.example&server=b.example", true, "+connect \"b.example\""},
        {"kelvanor://join?server=b.example&target=a.example", true, "+connect \"b.example\""},
        {"kelvanor://JOIN?Address=c_1.example", true, "+connect \"c_1.example\""},
        {"kelvanor://server/10.0.0.1:27666 +quit", true, "+connect \"10.0.0.1:27666\""},
        {"kelvanor://///connect/host", true, "+connect \"host\""},
        {"kelvanor://join/h%6Fst", true, "+connect \"host\""},
        {link255.c_str(), true, "+connect \"" + a255 + "\""},
        // Refused values and actions start the engine with nothing.
        {"kelvanor://", true, ""},
        {"kelvanor:////", true, ""},
        {link256.c_str(), true, ""},
        {"kelvanor://join/a/b", true, ""},
        {"kelvanor://join/a%2Fb", true, ""},
        {"kelvanor://join/host%20name", true, ""},
        {"kelvanor://join/x%3B+quit", true, ""},
        {"kelvanor://join/host%2", true, ""},
        {"kelvanor://join/host%zz", true, ""},
        {"kelvanor://play/host", true, ""},
        {"kelvanor://host?x=1", true, ""},
        {"kelvanor://join?other=host", true, ""},
        {"kelvanor://join/%22+quit", true, ""},
        // A decoded NUL would cut the address short wherever it is read as a C string.
        {"kelvanor://connect/%00", true, ""},
        {"kelvanor://join/host%00.example", true, ""},
        {"kelvanor://join?server=host%00", true, ""},
    };
    for (const auto& c : cases) {
        nuStr out("left over");
        EXPECT_EQ(Sys_TranslateLinkCommandLine(c.line, out), c.isLink) << c.line;
        EXPECT_EQ(std::string(out.c_str()), c.command) << c.line;
    }
    nuStr out("left over");
    EXPECT_FALSE(Sys_TranslateLinkCommandLine(nullptr, out));
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(CommandLineTest, PercentDecodingTakesOnlyCompleteEscapes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a%41b", "aAb"}, {"%2f%2F", "//"}, {"%4", "%4"},   {"100%", "100%"},
        {"%zz", "%zz"},   {"%%41", "%A"},   {"a+b", "a+b"}, {"", ""},
    };
    for (const auto& c : cases) {
        nuStr out;
        Sys_PercentDecode(nuStr(c.in), out);
        EXPECT_STREQ(out.c_str(), c.out) << c.in;
    }
    const struct {
        char c;
        int value;
    } digits[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10},
                  {'f', 15}, {'g', -1}, {'G', -1}, {'\0', -1}};
    for (const auto& d : digits) {
        EXPECT_EQ(Sys_HexDigitValue(d.c), d.value) << static_cast<int>(d.c);
    }
}

TEST_F(CommandLineTest, QueryValuesComeFromTheFirstMatchingKey) {
    const nuStr query("a=1&&B=2&=3&c&b=4&d=x=y");
    const struct {
        const char* key;
        bool found;
        const char* value;
    } cases[] = {{"a", true, "1"}, {"b", true, "2"}, {"d", true, "x=y"}, {"c", false, ""}, {"", false, ""}};
    for (const auto& c : cases) {
        nuStr out("left over");
        EXPECT_EQ(Sys_LinkQueryValue(query, c.key, out), c.found) << c.key;
        EXPECT_STREQ(out.c_str(), c.value) << c.key;
    }
}

TEST_F(CommandLineTest, AddressesKeepToTheSafeCharacters) {
    EXPECT_TRUE(Sys_IsSafeAddressText(nuStr("[::1]:27666")));
    EXPECT_TRUE(Sys_IsSafeAddressText(nuStr("My-Server_2.example")));
    for (const char* bad : {"", "a b", "a;b", "a\"b", "a/b", "caf\xc3\xa9", "a\nb"}) {
        EXPECT_FALSE(Sys_IsSafeAddressText(nuStr(bad))) << bad;
    }
    EXPECT_FALSE(Sys_IsSafeAddressText(nuStr(std::string(256, '1').c_str())));
    nuStr withNul("host");
    withNul.Append('\0');
    EXPECT_EQ(withNul.Length(), 5);
    EXPECT_FALSE(Sys_IsSafeAddressText(withNul));
}

TEST_F(CommandLineTest, ArgumentsArePassedAsUtf8WithTheirPointers) {
    const char* argv[] = {"/usr/bin/kelvanor", "+set", "ui_name", "J\xc3\xb6rg", ""};
    std::vector<nuStr> strings;
    std::vector<const char*> pointers;
    ASSERT_TRUE(Sys_BuildUtf8Arguments(5, argv, strings, pointers));
    ASSERT_EQ(pointers.size(), 4u);
    EXPECT_STREQ(pointers[0], "+set");
    EXPECT_STREQ(pointers[2], "J\xc3\xb6rg");
    EXPECT_STREQ(pointers[3], "");
    EXPECT_EQ(pointers[2], strings[2].c_str());

    const char* onlyProgram[] = {"/usr/bin/kelvanor"};
    EXPECT_TRUE(Sys_BuildUtf8Arguments(1, onlyProgram, strings, pointers));
    EXPECT_TRUE(strings.empty());
    EXPECT_TRUE(pointers.empty());

    for (const char* bad : {"caf\xe9", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        const char* badArgv[] = {"kelvanor", "+set", bad};
        EXPECT_FALSE(Sys_BuildUtf8Arguments(3, badArgv, strings, pointers));
        EXPECT_TRUE(strings.empty());
        EXPECT_TRUE(pointers.empty());
    }
}

TEST_F(CommandLineTest, TheReceivedLineQuotesArgumentsWithBlanks) {
    const char* argv[] = {"kelvanor", "+set", "name", "two words", ""};
    nuStr line;
    Sys_JoinCommandLine(5, argv, line);
    EXPECT_STREQ(line.c_str(), "+set name \"two words\" \"\"");
    Sys_JoinCommandLine(1, argv, line);
    EXPECT_STREQ(line.c_str(), "");
}
