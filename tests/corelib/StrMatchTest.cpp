// The static text functions of nuStr beyond the plain comparisons: the comparison that
// skips escapes, the character predicates, the wildcard filter and the splitter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

std::vector<std::string> Texts(const nuStrList& list) {
    std::vector<std::string> texts;
    for (const nuStr& s : list) {
        texts.emplace_back(s.c_str());
    }
    return texts;
}

} // namespace

TEST(StrMatchTest, IcmpNoColor) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"^1Hello", "hello", 0},
        {"he^2l^3lo", "^7HELLO^0", 0},
        {"^iABCname", "name", 0},
        {"^nXa^r^+b^-", "ab", 0},
        {"^c123abc", "^C999ABC", 0},
        {"^1a", "^1b", -1},
        {"b", "^1a", 1},
        {"ab", "^2a", 1},
        {"^^1", "^", 0},       // '^^' is a byte, and the '^1' that follows is an escape
        {"a^cab", "a^cab", 0}, // a cut "^c" is no escape: its bytes compare
        {"a^cab", "a", 1},
        {"^x", "^X", 0},
        {"", "^1^2^3", 0},
        {"[", "a", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::IcmpNoColor(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(nuStr::IcmpNoColor(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(StrMatchTest, HasSuffixNoCase) {
    const struct {
        const char* text;
        const char* suffix;
        bool expected;
    } cases[] = {
        {"pic.PNG", ".png", true}, {"png", ".png", false}, {"xson", "json", false}, {"a.tga", "A.TGA", true},
        {"abc", "", true},         {"", "", true},         {"\xC0", "\xE0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::HasSuffixNoCase(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
    }
}

TEST(StrMatchTest, IsNumeric) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"0", true},   {"123", true},  {"-7", true},  {"-.5", true},    {"1.", true},   {"3.25", true},
        {".", false},  {"-", false},   {"", false},   {"1.2.3", false}, {"--1", false}, {"1-", false},
        {" 1", false}, {"1e5", false}, {"+1", false}, {"-.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::IsNumeric(c.text), c.expected) << '"' << c.text << '"';
    }
    EXPECT_FALSE(nuStr::IsNumeric(nullptr));
}

TEST(StrMatchTest, CharacterPredicates) {
    const struct {
        int c;
        bool lower;
        bool upper;
        bool printable;
    } cases[] = {
        {'a', true, false, true},    {'Z', false, true, true},    {'5', false, false, true},
        {' ', false, false, true},   {'\t', false, false, false}, {0x9A, true, false, true},
        {0x8A, false, true, true},   {0xAF, true, false, true},   {0xBF, false, true, true},
        {0xDF, true, true, true},    {0xFF, false, false, true},  {0xD7, false, false, true},
        {0x7F, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::CharIsLower(c.c), c.lower) << std::hex << c.c;
        EXPECT_EQ(nuStr::CharIsUpper(c.c), c.upper) << std::hex << c.c;
        EXPECT_EQ(nuStr::CharIsPrintable(c.c), c.printable) << std::hex << c.c;
        // Bytes taken from a text arrive as (signed) char.
        const char asChar = static_cast<char>(c.c);
        EXPECT_EQ(nuStr::CharIsLower(asChar), c.lower) << std::hex << c.c;
        EXPECT_EQ(nuStr::CharIsUpper(asChar), c.upper) << std::hex << c.c;
    }

    EXPECT_TRUE(nuStr::HasLower("ABc"));
    EXPECT_FALSE(nuStr::HasLower("AB1_"));
    EXPECT_TRUE(nuStr::HasLower("\xE9"));
    EXPECT_FALSE(nuStr::HasLower(nullptr));
    EXPECT_TRUE(nuStr::HasUpper("abC"));
    EXPECT_FALSE(nuStr::HasUpper("ab1_"));
    EXPECT_TRUE(nuStr::HasUpper("\xC9"));
    EXPECT_FALSE(nuStr::HasUpper(nullptr));
}

TEST(StrMatchTest, HasAnyChar) {
    EXPECT_TRUE(nuStr::HasAnyChar(nuStr("a;b"), ";,"));
    EXPECT_TRUE(nuStr::HasAnyChar(nuStr("a,b"), ";,"));
    EXPECT_FALSE(nuStr::HasAnyChar(nuStr("ab"), ";,"));
    EXPECT_FALSE(nuStr::HasAnyChar(nuStr("ab"), ""));
    EXPECT_FALSE(nuStr::HasAnyChar(nuStr(""), "a"));
    EXPECT_FALSE(nuStr::HasAnyChar(nuStr("ab"), nullptr));
}

TEST(StrMatchTest, MatchWildcard) {
    const struct {
        const char* filter;
        const char* name;
        bool caseSensitive;
        bool expected;
    } cases[] = {
        // Plain bytes; the filter only needs to match a beginning.
        {"abc", "abcdef", true, true},
        {"abc", "ab", true, false},
        {"", "anything", true, true},
        {"ABC", "abc", true, false},
        {"ABC", "abc", false, true},
        // '*'
        {"a*c", "abxc", true, true},
        {"*.tga", "x.tga.bak", true, true},
        {"*.tga", "x.png", true, false},
        {"A*", "abc", false, true},
        {"*", "", true, true},
        {"a**b", "axxb", true, true},
        {"*b*d", "abcd", true, true},
        {"*ab", "aab", true, true},
        {"*a?", "ba", true, false},     // only the first 'a' is tried: no backtracking
        {"*[[x", "a[x", true, true},    // "[[" inside a run is a literal '['
        {"*a[b-c]", "xab", true, true}, // a set ends the run
        {"*.TGA", "x.tga", false, true},
        // '?'
        {"a?", "a", true, false},
        {"a?", "ab", true, true},
        {"??", "\xE9\xE8", true, true},
        // "[[" and sets
        {"[[a", "[a", true, true},
        {"[[a", "a", true, false},
        {"[a-c]x", "bx", true, true},
        {"[a-c]x", "dx", true, false},
        {"[a-c]x", "Bx", true, false},
        {"[a-c]x", "Bx", false, true},
        {"[xyz]", "y", true, true},
        {"[xyz]", "w", true, false},
        {"[x-]", "-", true, true},  // a '-' without an upper bound is literal
        {"[]]a]", "]", true, true}, // "]]" is a literal ']'
        {"[]]a]", "a", true, true},
        {"[A-]]]", "[", true, true}, // a range up to a doubled ']'
        {"[A-]]]", "]", true, true},
        {"[A-]]]", "^", true, false},
        {"[ab", "a", true, false}, // not closed
        {"[ab", "c", true, false},
        {"[a]", "", true, false},
        {"[]", "x", true, false}, // a set closed at once matches nothing
        {"[", "[", true, true},   // '[' at the very end is a plain byte
        {"[\x80-\xFF]", "\xE9", true, true},
        {"[a-c][0-9]?", "b7z", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::MatchWildcard(c.filter, c.name, c.caseSensitive), c.expected)
            << "filter '" << c.filter << "' name '" << c.name << "' caseSensitive " << c.caseSensitive;
    }
}

TEST(StrMatchTest, Split) {
    const struct {
        const char* source;
        char group;
        std::vector<std::string> expected;
    } cases[] = {
        {"a;b;", '"', {"a", "b"}},
        {";a", '"', {"", "a"}},
        {"a;;b", '"', {"a", "", "b"}},
        {"", '"', {}},
        {";", '"', {""}},
        {"a;\"b;c\";d", '"', {"a", "b;c", "", "d"}}, // the delimiter after a group ends an empty element
        {"ab\"cd\"", '"', {"cd"}},                   // a group replaces the text before it
        {"\"\"", '"', {""}},
        {"\"x\"\"y\"", '"', {"x", "y"}},
        {"a;\"b;c\"", '\0', {"a", "\"b", "c\""}},
    };
    for (const auto& c : cases) {
        nuStrList list;
        list.Append(nuStr("stale"));
        nuStr::Split(c.source, list, ';', c.group);
        EXPECT_EQ(Texts(list), c.expected) << c.source;
    }

    nuStrList list(4);
    nuStr("1,2,3,4,5").SplitSelf(list, ',', '\'');
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(list.NumAllocated(), 8) << "the list's own granularity is kept";
}

TEST(StrMatchTest, SplitOfOneOfTheListsOwnElements) {
    nuStrList list;
    list.Append(nuStr("x;a long enough element to live on the heap;z"));
    nuStr::Split(list[0].c_str(), list, ';', '"');
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"x", "a long enough element to live on the heap", "z"}));
}

TEST(StrMatchTest, SplitWithoutClosingGroup) {
    TestHost host;
    nuStrList list;
    EXPECT_THROW(nuStr::Split("a;b;\"c;d", list, ';', '"'), nuException);
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0], "Couldn't find expected char \" in nuStr::Split\n");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"})) << "the elements found so far stay";

    host.common.Clear();
    host.common.errorReturns = true;
    nuStr::Split("x;\"", list, ';', '"');
    EXPECT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"x"}));
}

TEST(StrMatchTest, FindCharStartingPastTheText) {
    // The scan must not run past the terminator to look for the start.
    const char text[] = "ab\0zz";
    EXPECT_EQ(nuStr::FindChar(text, 'z', 3, 4), -1);
    EXPECT_EQ(nuStr::FindChar(text, '\0', 2, 4), 2);
    EXPECT_EQ(nuStr::FindChar(text, 'b', 1, 4), 1);
}
