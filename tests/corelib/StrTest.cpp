// The string object: memory rules, assignment, appending, extraction, searching,
// replacing, stripping, and the comparisons and escapes it leans on.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "TestHost.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

class StrTest : public ::testing::Test {
protected:
    TestHost host;
};

// A string whose memory was cleared to zero rather than constructed, as happens to
// strings inside zero-filled records.
class ZeroedStr {
public:
    ZeroedStr() {
        std::memset(storage, 0, sizeof(storage));
        str = std::launder(reinterpret_cast<nuStr*>(storage));
    }
    ~ZeroedStr() { str->~nuStr(); }
    nuStr* operator->() { return str; }
    nuStr& operator*() { return *str; }

private:
    alignas(nuStr) unsigned char storage[sizeof(nuStr)];
    nuStr* str;
};

} // namespace

TEST_F(StrTest, ShortTextsStayInlineAndHeapBlocksRoundTo32) {
    const struct {
        int textLength;
        int capacity;
    } cases[] = {
        {0, 20}, {19, 20}, {20, 32}, {31, 32}, {32, 64}, {100, 128},
    };
    for (const auto& c : cases) {
        const std::string text(static_cast<size_t>(c.textLength), 'x');
        const nuStr s(text.c_str());
        EXPECT_EQ(s.Length(), c.textLength);
        EXPECT_EQ(s.Allocated(), c.capacity) << "text of " << c.textLength << " bytes";
        EXPECT_EQ(std::string(s.c_str()), text);
    }
}

TEST_F(StrTest, GrowthNeverShrinksAndKeepsText) {
    nuStr s("a long enough text to leave the inline buffer");
    const int grown = s.Allocated();
    s = "short";
    EXPECT_EQ(s.Allocated(), grown);
    EXPECT_STREQ(s.c_str(), "short");
    s.Append(std::string(200, 'y').c_str());
    EXPECT_EQ(s.Length(), 205);
    EXPECT_EQ(s.Allocated(), 224);
    EXPECT_EQ(std::string(s.c_str(), 5), "short");
}

TEST_F(StrTest, ZeroedStringIsValid) {
    {
        ZeroedStr s;
        *s = static_cast<const char*>(nullptr);
        EXPECT_EQ(s->Length(), 0);
        EXPECT_EQ(s->Allocated(), 32);
        EXPECT_STREQ(s->c_str(), "");
    }
    {
        ZeroedStr s;
        s->Append("abc");
        EXPECT_STREQ(s->c_str(), "abc");
        EXPECT_EQ(s->Allocated(), 32) << "growing a zeroed string goes straight to the heap";
    }
    {
        ZeroedStr s;
        s->FreeData();
        EXPECT_EQ(s->c_str(), nullptr);
        nuStr copy(*s);
        EXPECT_STREQ(copy.c_str(), "");
    }
}

TEST_F(StrTest, ZeroedStringReadsAsEmpty) {
    // Every member that reads or edits in place answers on a zeroed string what it answers
    // on an empty one; the string stays valid and takes text afterwards.
    const auto number = [](int value) { return std::to_string(value); };
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : "(null)"); };
    const struct {
        const char* name;
        std::function<std::string(nuStr&)> use;
    } cases[] = {
        {"Find char", [&](nuStr& s) { return number(s.Find('a')) + number(s.Find('\0')); }},
        {"Find text", [&](nuStr& s) { return number(s.Find("a")) + number(s.Find("A", false)); }},
        {"FindLast", [&](nuStr& s) { return number(s.FindLast('a')); }},
        {"HasChar", [&](nuStr& s) { return number(s.HasChar('a')); }},
        {"HasAnyChar", [&](nuStr& s) { return number(nuStr::HasAnyChar(s, "ab")); }},
        {"Cmp", [&](nuStr& s) { return number(s.Cmp("a")) + number(s.Cmp("")) + number(s == "a"); }},
        {"Icmp", [&](nuStr& s) { return number(s.Icmp("a")) + number(s.Icmp("")); }},
        {"prefixes",
         [&](nuStr& s) {
             return number(s.CmpPrefix("a")) + number(s.IcmpPrefix("a")) + number(s.IcmpPrefixPath("a/"));
         }},
        {"ToLower",
         [&](nuStr& s) {
             s.ToLower();
             return number(s.Length());
         }},
        {"ToUpper",
         [&](nuStr& s) {
             s.ToUpper();
             return number(s.Length());
         }},
        {"ReplaceChar",
         [&](nuStr& s) {
             s.ReplaceChar('a', 'b');
             return number(s.Length());
         }},
        {"Replace", [&](nuStr& s) { return number(s.Replace("a", "b")); }},
        {"Mid",
         [&](nuStr& s) {
             nuStr part;
             return text(s.Mid(0, 3, part)) + text(s.MidCopy(0, 3).c_str());
         }},
        {"Right",
         [&](nuStr& s) {
             nuStr part;
             return text(s.Right(2, part));
         }},
        {"LastColorEscape", [&](nuStr& s) { return text(s.LastColorEscape().c_str()); }},
        {"strip",
         [&](nuStr& s) {
             s.StripLeadingChar('a');
             s.StripTrailingChar('a');
             s.StripTrailingWhitespace();
             s.StripLeading("a");
             s.StripTrailing("a");
             s.StripQuotes();
             s.StripLooseQuotes();
             s.StripUntilChar('a');
             s.StripUnprintable();
             s.StripToIdentifier();
             return number(s.StripLeadingOnce("a")) + number(s.StripTrailingOnce("a"));
         }},
        {"path reads",
         [&](nuStr& s) {
             nuStr path, name, base, extension;
             s.ExtractFilePath(path);
             s.ExtractFileName(name);
             s.ExtractFileBase(base);
             s.ExtractFileExtension(extension);
             return text(path.c_str()) + text(name.c_str()) + text(base.c_str()) + text(extension.c_str()) +
                    number(s.FileNameHash());
         }},
        {"path edits",
         [&](nuStr& s) {
             s.BackSlashesToSlashes();
             s.SlashesToBackSlashes();
             s.StripFileExtension();
             s.StripAbsoluteFileExtension();
             s.StripFilename();
             s.StripPath();
             s.LowerPathStripExtension();
             return number(s.Length());
         }},
        {"growing edits",
         [&](nuStr& s) {
             s.PrefixIfRelative("base/");
             s.SetDefaultExtension("cfg");
             return text(s.c_str());
         }},
        {"SplitSelf",
         [&](nuStr& s) {
             nuStrList pieces;
             s.SplitSelf(pieces, ',', '"');
             return number(pieces.Num());
         }},
    };
    for (const auto& c : cases) {
        nuStr empty;
        ZeroedStr zeroed;
        EXPECT_EQ(c.use(*zeroed), c.use(empty)) << c.name;
        *zeroed = "Abc";
        EXPECT_STREQ(zeroed->c_str(), "Abc") << c.name;
    }
}

TEST_F(StrTest, AssignmentFromOwnText) {
    nuStr s("abcdefghij");
    const char* before = s.c_str();
    s = s.c_str();
    EXPECT_STREQ(s.c_str(), "abcdefghij");

    s = s.c_str() + 3;
    EXPECT_STREQ(s.c_str(), "defghij");
    EXPECT_EQ(s.Length(), 7);
    EXPECT_EQ(s.c_str(), before) << "no new buffer";

    nuStr heap(std::string(40, 'z').c_str());
    const char* heapBefore = heap.c_str();
    heap = heap.c_str() + 38;
    EXPECT_STREQ(heap.c_str(), "zz");
    EXPECT_EQ(heap.c_str(), heapBefore);
}

TEST_F(StrTest, CopiesAreIndependent) {
    nuStr a(std::string(50, 'q').c_str());
    nuStr b(a);
    nuStr c;
    c = a;
    a[0] = 'X';
    EXPECT_EQ(b[0], 'q');
    EXPECT_EQ(c[0], 'q');
    EXPECT_EQ(b.Length(), 50);
    c = c;
    EXPECT_EQ(c.Length(), 50);
}

TEST_F(StrTest, AppendForms) {
    nuStr s("ab");
    s.Append("cd");
    s += 'e';
    s += nuStr("f");
    s.Append("ghXYZ", 2);
    s.Append("i\0jk", 4);
    s.Append("ignored", 0);
    s.Append("ignored", -3);
    EXPECT_STREQ(s.c_str(), "abcdefghi");
    EXPECT_EQ(s.Length(), 9);
    EXPECT_EQ((nuStr("x") + "y" + nuStr("z")), "xyz");
}

TEST_F(StrTest, AppendAndInsertOwnTextWhileGrowing) {
    nuStr s("0123456789012345678");
    s.Append(s.c_str());
    EXPECT_STREQ(s.c_str(), "01234567890123456780123456789012345678");

    nuStr t("abcdefghijklmnopqrs");
    t.Append(t.c_str() + 10, 5);
    EXPECT_STREQ(t.c_str(), "abcdefghijklmnopqrsklmno");

    nuStr u("abcdefghijklmnopqrs");
    u.Insert(u.c_str() + 1, 1);
    EXPECT_STREQ(u.c_str(), "abcdefghijklmnopqrsbcdefghijklmnopqrs");
}

TEST_F(StrTest, Insert) {
    const struct {
        const char* start;
        const char* text;
        int index;
        const char* expected;
    } cases[] = {
        {"abc", "XY", 0, "XYabc"},  {"abc", "XY", 1, "aXYbc"},
        {"abc", "XY", 3, "abcXY"},  {"abc", "", 1, "abc"},
        {"", "XY", 0, "XY"},        {"abc", "XY", 99, "abcXY"}, // outside the text: clamped to its ends
        {"abc", "XY", -5, "XYabc"},
    };
    for (const auto& c : cases) {
        nuStr s(c.start);
        s.Insert(c.text, c.index);
        EXPECT_STREQ(s.c_str(), c.expected) << c.start << " + " << c.text << " at " << c.index;
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.expected)));
    }
}

TEST_F(StrTest, Fill) {
    nuStr s("abc");
    s.Fill('-', 25);
    EXPECT_EQ(std::string(s.c_str()), std::string(25, '-'));
    s.Fill('+', 0);
    EXPECT_STREQ(s.c_str(), "");

    nuStr t("keep");
    EXPECT_THROW(t.Fill('x', -1), nuException);
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0], "nuStr::Fill: negative length");
    EXPECT_STREQ(t.c_str(), "keep");

    host.common.errorReturns = true;
    t.Fill('x', -1);
    EXPECT_STREQ(t.c_str(), "keep") << "a host whose Error returns still leaves the text alone";
}

TEST_F(StrTest, MidLeftRight) {
    const nuStr s("abcdef");
    nuStr r("junk");
    EXPECT_STREQ(s.Mid(2, 100, r), "cdef");
    EXPECT_STREQ(s.Mid(1, 2, r), "bc");
    EXPECT_EQ(s.Mid(6, 1, r), nullptr);
    EXPECT_STREQ(r.c_str(), "");
    EXPECT_EQ(s.Mid(0, 0, r), nullptr);
    EXPECT_EQ(nuStr().Mid(0, 3, r), nullptr);
    EXPECT_STREQ(s.Mid(-2, 4, r), "ab") << "a start before the text counts from its first byte";

    EXPECT_EQ(s.MidCopy(3, 2), "de");
    EXPECT_EQ(s.MidCopy(9, 2), "");
    EXPECT_STREQ(s.Left(3, r), "abc");
    EXPECT_STREQ(s.Right(2, r), "ef");
    EXPECT_STREQ(nuStr("abc").Right(10, r), "abc");

    nuStr self("abcdef");
    self.Mid(1, 3, self);
    EXPECT_STREQ(self.c_str(), "bcd") << "extracting into the source itself";
}

TEST_F(StrTest, Searching) {
    const nuStr s("abcabc");
    EXPECT_EQ(s.Find('c'), 2);
    EXPECT_EQ(s.Find('c', 3), 5);
    EXPECT_EQ(s.Find('c', 3, 4), -1);
    EXPECT_EQ(s.Find('\0'), 6) << "the terminator lies inside the default range";
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("bc", true, 2), 4);
    EXPECT_EQ(s.Find("BC"), -1);
    EXPECT_EQ(s.Find("BC", false), 1);
    EXPECT_EQ(s.FindLast('a'), 3);
    EXPECT_EQ(s.FindLast('z'), -1);
    EXPECT_EQ(nuStr().FindLast('a'), -1);
    EXPECT_TRUE(s.HasChar('b'));
    EXPECT_FALSE(s.HasChar('z'));
    EXPECT_EQ(s.CmpPrefix("abc"), 0);
    EXPECT_NE(s.CmpPrefix("ABC"), 0);
    EXPECT_EQ(s.IcmpPrefix("ABC"), 0);
    EXPECT_EQ(nuStr("Textures\\Base").IcmpPrefixPath("textures/"), 0);
}

TEST_F(StrTest, Replace) {
    const struct {
        const char* start;
        const char* oldText;
        const char* newText;
        int count;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "b", 2, "bb"},
        {"aaa", "aa", "b", 1, "ba"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "x", 0, "abc"},
        {"a.b.c", ".", "::", 2, "a::b::c"},
        {"xyx", "x", "", 2, "y"},
        {"short", "o", "<a replacement long enough to grow>", 1, "sh<a replacement long enough to grow>rt"},
    };
    for (const auto& c : cases) {
        nuStr s(c.start);
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << c.start;
        EXPECT_STREQ(s.c_str(), c.expected) << c.start;
        EXPECT_EQ(s.Length(), static_cast<int>(std::strlen(c.expected)));
    }

    nuStr self("abab");
    EXPECT_EQ(self.Replace(self.c_str() + 2, "X"), 2) << "the pattern may be the string's own text";
    EXPECT_STREQ(self.c_str(), "XX");
}

TEST_F(StrTest, ReplaceCharsAndCase) {
    nuStr s("a-b_c-d");
    s.ReplaceChar('-', '+');
    EXPECT_STREQ(s.c_str(), "a+b_c+d");
    s.ReplaceChars("+_", ' ');
    EXPECT_STREQ(s.c_str(), "a b c d");

    nuStr mixed("MiXeD 123 \x8A\xE0\xFF[");
    mixed.ToLower();
    EXPECT_STREQ(mixed.c_str(), "mixed 123 \x9A\xE0\xDF[");
    mixed.ToUpper();
    EXPECT_STREQ(mixed.c_str(), "MIXED 123 \x8A\xC0\xDF[");
}

TEST_F(StrTest, StripCharsAndWhitespace) {
    nuStr s("xxxabcxx");
    s.StripLeadingChar('x');
    EXPECT_STREQ(s.c_str(), "abcxx");
    EXPECT_EQ(s.StripTrailingChar('x'), 3);
    EXPECT_STREQ(s.c_str(), "abc");
    s.StripLeadingChar('\0');
    EXPECT_STREQ(s.c_str(), "abc") << "the zero byte is never a leading byte";

    nuStr w("text \t\r\n\x01");
    EXPECT_EQ(w.StripTrailingWhitespace(), 4);
    EXPECT_STREQ(w.c_str(), "text");

    nuStr u("--==value");
    u.StripUntilChar('v');
    EXPECT_STREQ(u.c_str(), "value");
    u.StripUntilChar('#');
    EXPECT_STREQ(u.c_str(), "");
    nuStr z("abc");
    z.StripUntilChar('\0');
    EXPECT_STREQ(z.c_str(), "");
}

TEST_F(StrTest, StripPrefixesAndSuffixes) {
    nuStr a("ababc");
    a.StripLeading("ab");
    EXPECT_STREQ(a.c_str(), "c");
    a.StripLeading("");
    EXPECT_STREQ(a.c_str(), "c");

    nuStr b("abcc");
    EXPECT_TRUE(b.StripTrailingOnce("c"));
    EXPECT_STREQ(b.c_str(), "abc");
    EXPECT_FALSE(b.StripTrailingOnce("x"));

    nuStr c("file.tga.tga");
    c.StripTrailing(".tga");
    EXPECT_STREQ(c.c_str(), "file");

    nuStr d("../../x");
    EXPECT_TRUE(d.StripLeadingOnce("../"));
    EXPECT_STREQ(d.c_str(), "../x");
    EXPECT_FALSE(d.StripLeadingOnce("x"));
    EXPECT_FALSE(d.StripLeadingOnce("../x/longer"));
}

TEST_F(StrTest, StripQuotes) {
    const struct {
        const char* start;
        const char* quotes;
        const char* looseQuotes;
    } cases[] = {
        {"\"abc\"", "abc", "abc"}, {"\"abc", "abc", "abc"},
        {"abc\"", "abc\"", "abc"}, {"\"", "", ""},
        {"\"\"", "", ""},          {"", "", ""},
    };
    for (const auto& c : cases) {
        nuStr q(c.start);
        q.StripQuotes();
        EXPECT_STREQ(q.c_str(), c.quotes) << c.start;
        nuStr l(c.start);
        l.StripLooseQuotes();
        EXPECT_STREQ(l.c_str(), c.looseQuotes) << c.start;
    }
}

TEST_F(StrTest, StripUnprintableAndToIdentifier) {
    nuStr s("a\x01"
            "b\x7F"
            "c\x82"
            "d\xE9");
    s.StripUnprintable();
    EXPECT_STREQ(s.c_str(), "abcd\xE9");
    EXPECT_EQ(s.Length(), 5);

    const struct {
        const char* start;
        const char* expected;
    } cases[] = {
        {"^1my.model.lwo", "my_model"},
        {"weapon-name 2", "weapon_name_2"},
        {"^iABCicon^nXname", "iconname"},
        {"\xC8"
         "esk\xFD",
         "\xC8"
         "esk\xFD"},
        {"no_dot", "no_dot"},
    };
    for (const auto& c : cases) {
        nuStr t(c.start);
        t.StripToIdentifier();
        EXPECT_STREQ(t.c_str(), c.expected) << c.start;
        EXPECT_EQ(t.Length(), static_cast<int>(std::strlen(c.expected)));
    }
}

TEST_F(StrTest, FreeDataKeepsInlineText) {
    nuStr s("abc");
    s.FreeData();
    EXPECT_STREQ(s.c_str(), "abc");
    EXPECT_EQ(s.Length(), 3);

    nuStr heap(std::string(30, 'h').c_str());
    heap.FreeData();
    EXPECT_EQ(heap.Length(), 0);
    EXPECT_EQ(heap.Allocated(), 20);
    EXPECT_STREQ(heap.c_str(), "");
}

TEST_F(StrTest, AllocationRefusals) {
    const size_t refused[] = {0, 0x7fffffe1u, 0x7fffffffu, 0x80000000u, SIZE_MAX};
    for (const size_t amount : refused) {
        host.common.Clear();
        nuStr s("keep me");
        EXPECT_THROW(s.ReAllocate(amount, true), nuException) << amount;
        ASSERT_EQ(host.common.errors.size(), 1u);
        EXPECT_EQ(host.common.errors[0],
                  "nuStr::ReAllocate: requested allocation cannot fit the 32-bit string buffer");
        EXPECT_STREQ(s.c_str(), "keep me") << "the string keeps its buffer and length";
        EXPECT_EQ(s.Allocated(), 20);
    }
}

TEST(StrCompareTest, Comparisons) {
    const struct {
        const char* a;
        const char* b;
        int cmp;
        int icmp;
        int icmpPath;
    } cases[] = {
        {"abc", "abc", 0, 0, 0},
        {"abc", "abd", -1, -1, -1},
        {"ab", "abc", -1, -1, -1},
        {"abc", "ab", 1, 1, 1},
        {"\xE9", "z", 1, 1, 1},
        {"ABC", "abc", -1, 0, 0},
        {"a", "B", 1, -1, -1},
        {"[", "a", -1, -1, -1},
        {"textures\\a.tga", "TEXTURES/a.tga", 1, 1, 0},
        {"a/x/1", "a/b", 1, 1, -1},
        {"a/b", "a/x/1", -1, -1, 1},
        {"", "", 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::Cmp(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
        EXPECT_EQ(nuStr::Icmp(c.a, c.b), c.icmp) << c.a << " vs " << c.b;
        EXPECT_EQ(nuStr::IcmpPath(c.a, c.b), c.icmpPath) << c.a << " vs " << c.b;
        EXPECT_EQ(nuStr::Cmpn(c.a, c.b, -1), c.cmp) << "a negative count places no bound";
    }
    EXPECT_EQ(nuStr::Cmpn("abcX", "abcY", 3), 0);
    EXPECT_EQ(nuStr::Cmpn("abcX", "abcY", 4), -1);
    EXPECT_EQ(nuStr::Cmpn("x", "y", 0), 0);
    EXPECT_EQ(nuStr::Icmpn("ABCx", "abcy", 3), 0);
    EXPECT_EQ(nuStr::IcmpnPath("Dir\\File", "dir/fILE.bak", 8), 0);
    EXPECT_EQ(nuStr("abc"), nuStr("abc"));
    EXPECT_NE(nuStr("abc"), "abd");
}

TEST(StrCompareTest, FindCharAndText) {
    EXPECT_EQ(nuStr::FindText("axxb", "xx"), 1);
    EXPECT_EQ(nuStr::FindText("axxb", "xx", true, 2), -1);
    EXPECT_EQ(nuStr::FindText("axxb", "XB", false), 2);
    EXPECT_EQ(nuStr::FindText("axxb", "", true, 2), 2);
    EXPECT_EQ(nuStr::FindText("axxb", "xxbz"), -1);
    EXPECT_EQ(nuStr::FindText("axxb", "xx", true, 0, 100), 1) << "an end past the text stops at its end";
    EXPECT_EQ(nuStr::FindChar("hello", 'l'), 2);
    EXPECT_EQ(nuStr::FindChar("hello", 'o', 0, 3), -1);
    EXPECT_EQ(nuStr::FindChar("hello", 'h', 1), -1);
    EXPECT_EQ(nuStr::FindChar("ab", 'z', 0, 1000), -1) << "the scan ends at the terminator";
}

TEST(StrCompareTest, CharacterTables) {
    const struct {
        int c;
        int lower;
        int upper;
        int printable;
    } cases[] = {
        {'A', 'a', 'A', 1},    {'z', 'z', 'Z', 1},    {'0', 0, 0, 1},        {' ', 0, 0, 1},
        {0x7F, 0, 0, 0},       {0x01, 0, 0, 0},       {0x8A, 0x9A, 0x8A, 1}, {0x9F, 0x9F, 0x8F, 1},
        {0xA3, 0xB3, 0xA3, 1}, {0xB9, 0xB9, 0xA5, 1}, {0xAF, 0xAF, 0xBF, 1}, {0xBF, 0xAF, 0xBF, 1},
        {0xC0, 0xE0, 0xC0, 1}, {0xD7, 0, 0, 1},       {0xDF, 0xDF, 0xDF, 1}, {0xF7, 0, 0, 1},
        {0xFE, 0xFE, 0xDE, 1}, {0xFF, 0xDF, 0xDF, 1}, {0x82, 0, 0, 0},       {0xA2, 0, 0, 0},
        {0x80, 0, 0, 1},       {0xBB, 0, 0, 1},       {0xBE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nuStr::LowerCaseTable[c.c], c.lower) << std::hex << c.c;
        EXPECT_EQ(nuStr::UpperCaseTable[c.c], c.upper) << std::hex << c.c;
        EXPECT_EQ(nuStr::PrintableTable[c.c], c.printable) << std::hex << c.c;
    }
    int printable = 0;
    for (int c = 0; c < 256; c++) {
        printable += nuStr::PrintableTable[c];
    }
    EXPECT_EQ(printable, 95 + 2 + 1 + 4 + 2 + 4 + 1 + 3 + 1 + 1 + 1 + 3 + 3 + 1 + 1 + 1 + 65);
}

TEST(StrEscapeTest, ClassifyEscape) {
    const struct {
        const char* text;
        int length;
        int kind; // -1: kind left untouched
    } cases[] = {
        {"^5x", 2, 4},   {"^:", 2, 4},   {"^+", 2, 2},   {"^-", 2, 2},   {"^c123", 5, 2}, {"^cab", 0, 1},
        {"^iABC", 5, 8}, {"^iAB", 0, 1}, {"^nA", 3, 16}, {"^n", 0, 16},  {"^r", 2, 16},   {"^R", 2, 16},
        {"^x", 0, 1},    {"^", 0, 1},    {"^^1", 0, -1}, {"a^1", 0, -1},
    };
    for (const auto& c : cases) {
        int kind = -1;
        EXPECT_EQ(nuStr::ClassifyEscape(c.text, &kind), c.length) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    EXPECT_EQ(nuStr::ClassifyEscape(nullptr), 0);
}

TEST(StrEscapeTest, StripEscapeKinds) {
    const struct {
        const char* text;
        int mask;
        const char* expected;
    } cases[] = {
        {"^1a^iABCb^nXc", 30, "abc"},      {"^iABCx", 6, "^ABCx"}, {"a^^b", 30, "a^b"}, {"a^^b", 2, "a^b"},
        {"^1red^0 plain", 6, "red plain"}, {"end^", 30, "end^"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.text);
        EXPECT_STREQ(nuStr::StripEscapeKinds(buffer, c.mask), c.expected) << c.text;
    }
}
