// The language dictionary: language files, identifier lookups, the profanity filter and
// the identifiers the localization tools hand out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/text/LangDict.h"

namespace {

constexpr const char* FILE_NAME = "strings/test.lang";

class LangDictTest : public ::testing::Test {
protected:
    void SetUp() override { savedCodePage = nuLangDict::GetCodePage(); }
    void TearDown() override {
        nuLangDict::SetCodePage(savedCodePage);
        // Whatever the load did, it gave back every buffer and file it took.
        EXPECT_EQ(host.fileSystem.readBuffers, 0);
        EXPECT_EQ(host.fileSystem.openFiles, 0);
    }

    bool LoadText(const std::string& text, bool clear = true) {
        host.fileSystem.AddFile(FILE_NAME, text);
        return dict.Load(FILE_NAME, clear);
    }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < dict.Count(); i++) {
            keys.push_back(dict.EntryAt(i).key.c_str());
        }
        return keys;
    }

    TestHost host;
    nuLangDict dict;
    int savedCodePage = 0;
};

} // namespace

//
// Loading
//

TEST_F(LangDictTest, LoadReadsPairsThroughTheLexer) {
    const std::string text = "// string table\n"
                             "{\n"
                             "\t\"#str_00001\"\t\"Plain\"\n"
                             "\t\"#str_00002\"\t\"Tab\\tand\\nlines\" /* comment */\n"
                             "\t\"#str_00003\"\t\"joined \" \\\n\t\t\"across lines\"\n"
                             "\t\"#str_00004\"\t'single quoted'\n"
                             "\t\"#str_00005\"\t\"not\" \"joined\" \"value\"\n"
                             "}\n"
                             "\"#str_00006\" \"after the closing brace\"\n";
    ASSERT_TRUE(LoadText(text));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"#str_00001", "#str_00002", "#str_00003", "#str_00004",
                                                "#str_00005"}));
    EXPECT_STREQ(dict.GetString("#str_00001"), "Plain");
    EXPECT_STREQ(dict.GetString("#str_00002"), "Tab\tand\nlines");
    EXPECT_STREQ(dict.GetString("#str_00003"), "joined across lines");
    EXPECT_STREQ(dict.GetString("#str_00004"), "single quoted");
    EXPECT_STREQ(dict.GetString("#str_00005"), "not");
    // Adjacent strings are not joined, so the second is read as the next key.
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "Invalid token id 'joined' in 'strings/test.lang' line 8");
    EXPECT_EQ(host.common.printed, "^3WARNING: ^1Invalid token id 'joined' in 'strings/test.lang' line 8\n"
                                   "5 strings read from strings/test.lang\n");
    EXPECT_EQ(host.fileSystem.opened, std::vector<std::string>{"read:strings/test.lang"});
}

TEST_F(LangDictTest, LoadAddsToTheTableUnlessCleared) {
    ASSERT_TRUE(LoadText("{ \"#str_1\" \"one\" }"));
    host.fileSystem.AddFile("strings/more.lang", "{ \"#str_2\" \"two\" \"#str_1\" \"uno\" }");
    ASSERT_TRUE(dict.Load("strings/more.lang", false));
    EXPECT_EQ(dict.Count(), 3);
    // The most recent of equal keys is found first.
    EXPECT_STREQ(dict.GetString("#str_1"), "uno");
    EXPECT_EQ(host.common.printed, "1 strings read from strings/test.lang\n"
                                   "3 strings read from strings/more.lang\n");

    ASSERT_TRUE(dict.Load("strings/more.lang", true));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"#str_2", "#str_1"}));
}

TEST_F(LangDictTest, LoadFromAGameDirectory) {
    host.fileSystem.AddFile("strings/test.lang", "{ \"#str_1\" \"base\" }");
    host.fileSystem.AddFile("mymod/strings/test.lang", "{ \"#str_1\" \"mod\" }");
    ASSERT_TRUE(dict.Load(FILE_NAME, true, "mymod"));
    EXPECT_STREQ(dict.GetString("#str_1"), "mod");
    EXPECT_EQ(host.common.printed, "1 strings read from strings/test.lang (mymod)\n");
    EXPECT_EQ(host.fileSystem.opened, std::vector<std::string>{"r:mymod/strings/test.lang"});

    // An empty game directory means the search paths.
    ASSERT_TRUE(dict.Load(FILE_NAME, true, ""));
    EXPECT_STREQ(dict.GetString("#str_1"), "base");

    // A file whose length claims more than it holds gives only what was read.
    host.fileSystem.AddFile("mymod/short.lang", "{ \"#str_2\" \"short\" }").reportedLength = 4096;
    ASSERT_TRUE(dict.Load("short.lang", true, "mymod"));
    EXPECT_STREQ(dict.GetString("#str_2"), "short");
}

TEST_F(LangDictTest, MissingOrEmptyFilesFailQuietly) {
    host.fileSystem.AddFile("strings/empty.lang", "");
    host.fileSystem.AddFile("mod/strings/empty.lang", "");
    host.fileSystem.AddFile("mod/strings/broken.lang", "{ }").reportedLength = -1;
    struct loadCase_t {
        const char* file;
        const char* gameDir;
    };
    const loadCase_t cases[] = {
        {"strings/none.lang", nullptr}, {"strings/empty.lang", nullptr}, {"strings/none.lang", "mod"},
        {"strings/empty.lang", "mod"},  {"strings/broken.lang", "mod"},  {nullptr, nullptr},
    };
    for (const loadCase_t& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(null)");
        dict.AddKeyValue("#str_1", "kept");
        EXPECT_FALSE(dict.Load(c.file, false, c.gameDir));
        EXPECT_EQ(dict.Count(), 1);
        EXPECT_FALSE(dict.Load(c.file, true, c.gameDir));
        EXPECT_EQ(dict.Count(), 0);
    }
    EXPECT_EQ(host.common.printed, "");
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(LangDictTest, MalformedFilesWarnWithFileAndLine) {
    using namespace std::string_literals;
    struct malformed_t {
        const char* name;
        std::string text;
        std::vector<std::string> keys;
        std::vector<std::string> warnings;
    };
    const malformed_t cases[] = {
        {"key without the prefix",
         "{\n\"#str_1\" \"one\"\n\"str_2\"\n\"two\"\n}\n",
         {"#str_1"},
         {"Invalid token id 'str_2' in 'strings/test.lang' line 3"}},
        {"prefix in the wrong case",
         "{ \"#STR_1\" \"one\" \"#str_2\" \"two\" }",
         {"#str_2"},
         {"Invalid token id '#STR_1' in 'strings/test.lang' line 1"}},
        {"missing opening brace",
         "\"#str_1\" \"one\"\n\"#str_2\" \"two\"\n}",
         {"#str_1", "#str_2"},
         {"file strings/test.lang, line 1: expected '{' but found '#str_1'"}},
        {"key without a value at the end",
         "{ \"#str_1\" \"one\"\n\"#str_2\"",
         {"#str_1"},
         {"Missing value for '#str_2' in 'strings/test.lang' line 2"}},
        {"key without a value before the brace",
         "{ \"#str_1\" \"one\"\n\"#str_2\"\n}\n\"#str_3\" \"three\"",
         {"#str_1"},
         {"Missing value for '#str_2' in 'strings/test.lang' line 2"}},
        {"unterminated string",
         "{ \"#str_1\" \"one\"\n\"#str_2\" \"two",
         {"#str_1"},
         {"file strings/test.lang, line 2: missing trailing quote"}},
        {"newline inside a string",
         "{ \"#str_1\" \"one\"\n\"#str_2\" \"two\nlines\" }",
         {"#str_1"},
         {"file strings/test.lang, line 2: newline inside string"}},
        {"zero byte ends the text", "{ \"#str_1\" \"one\" \0 \"#str_2\" \"two\" }"s, {"#str_1"}, {}},
        {"no brace and no pairs", "", {}, {}},
        {"only an opening brace", "{", {}, {}},
        {"numbers and names as tokens",
         "{ #str_1 one 42 \"x\" }",
         {},
         {"Invalid token id '#' in 'strings/test.lang' line 1"}},
    };
    for (const malformed_t& c : cases) {
        SCOPED_TRACE(c.name);
        host.common.Clear();
        host.fileSystem.AddFile(FILE_NAME, c.text);
        const bool loaded = dict.Load(FILE_NAME, true);
        EXPECT_EQ(loaded, !c.text.empty());
        EXPECT_EQ(Keys(), c.keys);
        if (c.warnings.empty()) {
            EXPECT_TRUE(host.common.warnings.empty());
        } else {
            ASSERT_FALSE(host.common.warnings.empty());
            EXPECT_EQ(host.common.warnings.front(), c.warnings.front());
        }
    }
}

TEST_F(LangDictTest, ByteOrderMarkAndLegacyCodePages) {
    ASSERT_TRUE(LoadText("\xEF\xBB\xBF{ \"#str_1\" \"marked\" }"));
    EXPECT_EQ(Keys(), std::vector<std::string>{"#str_1"});
    EXPECT_STREQ(dict.GetString("#str_1"), "marked");
    // A mark and nothing else is an empty table, not an error.
    EXPECT_TRUE(LoadText("\xEF\xBB\xBF"));
    EXPECT_EQ(dict.Count(), 0);

    host.common.developer = true;
    host.common.Clear();
    nuLangDict::SetCodePage(nuLangDict::CODEPAGE_WESTERN);
    ASSERT_TRUE(LoadText("{ \"#str_1\" \"caf\xE9\" }"));
    EXPECT_STREQ(dict.GetString("#str_1"), "caf\xC3\xA9");
    EXPECT_EQ(host.common.printed, "^1strings/test.lang: converted legacy 8-bit string table to UTF-8\n"
                                   "1 strings read from strings/test.lang\n");

    // The same byte is a Cyrillic letter in that page; valid UTF-8 is never converted.
    nuLangDict::SetCodePage(nuLangDict::CODEPAGE_CYRILLIC);
    ASSERT_TRUE(LoadText("{ \"#str_1\" \"\xE9\" \"#str_2\" \"x\" }"));
    EXPECT_STREQ(dict.GetString("#str_1"), "\xD0\xB9");
    host.common.Clear();
    ASSERT_TRUE(LoadText("{ \"#str_1\" \"caf\xC3\xA9\" }"));
    EXPECT_STREQ(dict.GetString("#str_1"), "caf\xC3\xA9");
    EXPECT_EQ(host.common.printed, "1 strings read from strings/test.lang\n");
}

// Damaged files from packs and mods: whatever the bytes, the load ends, reads nothing
// outside the text and gives its buffers back.
TEST_F(LangDictTest, DamagedFilesNeverCrashTheLoader) {
    const std::string good =
        "\xEF\xBB\xBF// table\n{\n\"#str_00001\" \"one \\\"quoted\\\"\"\n"
        "\"#str_00002\" \"two\" \\\n \"joined\"\n/* block */ \"#str_00003\" '\\x41'\n}\n";
    std::mt19937 random(1234);
    for (int round = 0; round < 400; round++) {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; e++) {
            const size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, static_cast<char>(random() % 256));
                break;
            case 1:
                if (at < text.size()) {
                    text.erase(at, 1);
                }
                break;
            default:
                if (at < text.size()) {
                    text[at] = static_cast<char>(random() % 256);
                }
                break;
            }
        }
        text.resize(random() % (text.size() + 1));
        host.fileSystem.AddFile(FILE_NAME, text);
        dict.Load(FILE_NAME, round % 2 == 0, round % 3 == 0 ? "" : nullptr);
        for (int i = 0; i < dict.Count(); i++) {
            EXPECT_EQ(nuStr::Cmpn(dict.EntryAt(i).key.c_str(), "#str_", 5), 0);
        }
    }
}

//
// Lookups
//

TEST_F(LangDictTest, GetStringTranslatesIdentifiers) {
    dict.AddKeyValue("#str_104350", "newer table");
    dict.AddKeyValue("#str_00007", "seven");
    struct lookup_t {
        const char* text;
        const char* result; // null: the text itself, the same pointer
        const char* warning;
    };
    const lookup_t cases[] = {
        {"#str_00007", "seven", nullptr},
        {"#str_04350", "newer table", nullptr},
        // Five digits that no table holds, in either form: shown as they are, quietly.
        {"#str_04351", nullptr, nullptr},
        {"#str_4350x", nullptr, "Unknown string id #str_4350x"},
        {"#str_043500", nullptr, "Unknown string id #str_043500"},
        {"#str_", nullptr, "Unknown string id #str_"},
        {"#STR_00007", nullptr, nullptr},
        {"hello", nullptr, nullptr},
    };
    for (const lookup_t& c : cases) {
        SCOPED_TRACE(c.text);
        host.common.Clear();
        const char* result = dict.GetString(c.text);
        if (c.result != nullptr) {
            EXPECT_STREQ(result, c.result);
        } else {
            EXPECT_EQ(result, c.text);
        }
        EXPECT_EQ(host.common.warnings,
                  c.warning != nullptr ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
    EXPECT_STREQ(dict.GetString(""), "");
    EXPECT_STREQ(dict.GetString(nullptr), "");
}

TEST_F(LangDictTest, LookupValueAndIdentifiers) {
    dict.AddKeyValue("#str_00010", "first");
    dict.AddKeyValue("#str_00010", "second");
    dict.AddKeyValue("#str_10", "other key, same id");
    EXPECT_STREQ(dict.LookupValue("#str_00010"), "second");
    EXPECT_STREQ(dict.LookupValue("#str_10"), "other key, same id");
    EXPECT_EQ(dict.LookupValue("#str_00011"), nullptr);
    EXPECT_EQ(dict.LookupValue(""), nullptr);
    EXPECT_EQ(dict.LookupValue(nullptr), nullptr);
    EXPECT_TRUE(host.common.warnings.empty());

    EXPECT_EQ(nuLangDict::IdOfKey("#str_04350"), 4350u);
    EXPECT_EQ(nuLangDict::IdOfKey("#str_"), 0u);
    EXPECT_EQ(nuLangDict::IdOfKey("#s"), 0u);
    EXPECT_EQ(nuLangDict::IdOfKey(nullptr), 0u);
    EXPECT_EQ(nuLangDict::IdOfKey("#str_4294967296"), 0u); // wraps in 32 bits
    EXPECT_EQ(nuLangDict::IdOfKey("#str_1a"), 10u + ('a' - '0'));
}

TEST_F(LangDictTest, ClearKeepsTheBaseIdentifier) {
    dict.SetBaseId(500);
    dict.AddKeyValue("#str_00001", "one");
    dict.Clear();
    EXPECT_EQ(dict.Count(), 0);
    EXPECT_EQ(dict.LookupValue("#str_00001"), nullptr);
    EXPECT_EQ(dict.GetBaseId(), 500);
    EXPECT_EQ(dict.NextFreeId(), 500);
    dict.AddKeyValue("#str_00001", "again");
    EXPECT_STREQ(dict.GetString("#str_00001"), "again");
}

//
// Profanity filter
//

TEST_F(LangDictTest, ProfanitySettingCensorsOrKeepsTaggedWords) {
    const char* value = "You <PROFANITY>darn</PROFANITY>!";
    struct filter_t {
        const char* setting; // null: not set
        bool replacementEntry;
        const char* result;
    };
    const filter_t cases[] = {
        {"0", true, "You ***!"},     {"1", true, "You darn!"},  {"2", true, "You darn!"},
        {nullptr, true, "You ***!"}, {"0", false, "You !@#$!"}, {"-1", false, "You darn!"},
    };
    for (const filter_t& c : cases) {
        SCOPED_TRACE(std::string(c.setting != nullptr ? c.setting : "unset") +
                     (c.replacementEntry ? "" : ", no entry"));
        dict.Clear();
        dict.AddKeyValue("#str_00001", value);
        if (c.replacementEntry) {
            dict.AddKeyValue("#str_41028", "***");
        }
        host.cvars.values.erase("com_profanity");
        if (c.setting != nullptr) {
            host.cvars.values["com_profanity"] = c.setting;
        }
        EXPECT_STREQ(dict.GetString("#str_00001"), c.result);
    }

    // Without a console-variable system the text is censored.
    dict.AddKeyValue("#str_41028", "***");
    host.cvars.values["com_profanity"] = "1";
    nuLib::hostCVarSystem = nullptr;
    EXPECT_STREQ(dict.FilterProfanity(value), "You ***!");
}

TEST_F(LangDictTest, ProfanityMarkupRule) {
    struct markup_t {
        const char* text;
        const char* censored;
        const char* kept;
    };
    const markup_t cases[] = {
        {"<PROFANITY>a</PROFANITY> and <PROFANITY>b</PROFANITY>.", "# and #.", "a and b."},
        {"open <PROFANITY>only", "open <PROFANITY>only", "open <PROFANITY>only"},
        {"x <PROFANITY>a</PROFANITY> <PROFANITY>b", "x # <PROFANITY>b", "x a <PROFANITY>b"},
        {"<PROFANITY></PROFANITY>", "#", ""},
        {"<PROFANITY></PROFANITY></PROFANITY>", "#</PROFANITY>", "</PROFANITY>"},
        {"<profanity>lower</profanity>", nullptr, nullptr},
        {"</PROFANITY>closing only", nullptr, nullptr},
    };
    for (const markup_t& c : cases) {
        SCOPED_TRACE(c.text);
        nuStr out = "untouched";
        EXPECT_EQ(Lang_RewriteProfanityMarkup(c.text, "#", true, out), c.censored != nullptr);
        EXPECT_STREQ(out.c_str(), c.censored != nullptr ? c.censored : "untouched");
        out = "untouched";
        EXPECT_EQ(Lang_RewriteProfanityMarkup(c.text, "#", false, out), c.kept != nullptr);
        EXPECT_STREQ(out.c_str(), c.kept != nullptr ? c.kept : "untouched");
        // Text without markup comes back as the same pointer.
        if (c.censored == nullptr) {
            EXPECT_EQ(dict.FilterProfanity(c.text), c.text);
        }
    }
}

TEST_F(LangDictTest, FilteredResultsRotateThroughFourStrings) {
    host.cvars.values["com_profanity"] = "0";
    dict.AddKeyValue("#str_41028", "*");
    std::vector<const char*> results;
    for (int i = 0; i < 5; i++) {
        const std::string text = "<PROFANITY>w</PROFANITY>" + std::to_string(i);
        results.push_back(dict.FilterProfanity(text.c_str()));
    }
    EXPECT_EQ(results[4], results[0]);
    EXPECT_STREQ(results[1], "*1");
    EXPECT_STREQ(results[3], "*3");
    EXPECT_STREQ(results[4], "*4");

    // Filtering an earlier result when the rotation comes back to its string: the text is
    // read before the string is rewritten. Unfiltered texts take their turn too.
    host.cvars.values["com_profanity"] = "1";
    const char* nested = dict.FilterProfanity("<PROFANITY><PROFANITY>a</PROFANITY></PROFANITY>");
    EXPECT_STREQ(nested, "<PROFANITY>a</PROFANITY>");
    for (int i = 0; i < 3; i++) {
        dict.FilterProfanity("plain");
    }
    const char* again = dict.FilterProfanity(nested);
    EXPECT_EQ(again, nested);
    EXPECT_STREQ(again, "a");
}

//
// Identifiers for new texts
//

TEST_F(LangDictTest, ExcludeStringRules) {
    struct exclude_t {
        const char* text;
        bool excluded;
    };
    const exclude_t cases[] = {
        {nullptr, true},   {"", true},     {"a", true},       {"#str_5", true},           {"GUI::menu", true},
        {"gui::x", true},  {"$var", true}, {"123 456", true}, {"\xC3\xA9\xC3\xA9", true}, {"Hello", false},
        {"#STR_5", false}, {"1a", false},  {"gui:x", false},
    };
    for (const exclude_t& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(nuLangDict::ExcludeString(c.text), c.excluded);
    }
}

TEST_F(LangDictTest, InternStringHandsOutNewIdentifiers) {
    dict.SetBaseId(300000);
    EXPECT_EQ(dict.NextFreeId(), 300000);
    const char* first = dict.InternString("Hello there");
    EXPECT_STREQ(first, "#str_300000");
    EXPECT_STREQ(dict.InternString("Another"), "#str_300001");
    EXPECT_STREQ(dict.InternString("Hello there"), "#str_300000");
    EXPECT_EQ(dict.Count(), 2);
    EXPECT_STREQ(dict.GetString("#str_300001"), "Another");

    const char* excluded = "$not translated";
    EXPECT_EQ(dict.InternString(excluded), excluded);
    EXPECT_EQ(dict.InternString(nullptr), nullptr);
    EXPECT_EQ(dict.Count(), 2);

    // Small identifiers are zero-padded to six digits.
    nuLangDict small;
    EXPECT_STREQ(small.InternString("Word"), "#str_000000");
    EXPECT_STREQ(small.InternString("Other"), "#str_000001");
}

TEST_F(LangDictTest, NextFreeIdFollowsTheLargestKey) {
    dict.AddKeyValue("#str_04350", "a");
    dict.AddKeyValue("#str_00012", "b");
    EXPECT_EQ(dict.NextFreeId(), 4351);
    dict.SetBaseId(100000);
    EXPECT_EQ(dict.NextFreeId(), 100001);
    dict.AddKeyValue("odd key", "c");
    dict.AddKeyValue("#str_99999999999999999999", "d");
    // No identifier is left: asking for one is an error, not a wrapped number.
    EXPECT_EQ(dict.NextFreeId(), -1);
    EXPECT_THROW(dict.InternString("Fresh text"), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuLangDict::InternString: no string id left for 'Fresh text'");
    EXPECT_EQ(dict.Count(), 4);
}

//
// Saving
//

TEST_F(LangDictTest, SaveWritesTheLanguageFile) {
    dict.AddKeyValue("#str_00001", "Plain");
    dict.AddKeyValue("#str_00002", "Tab\there\nline");
    dict.Save("strings/out.lang");
    EXPECT_EQ(host.fileSystem.Contents("strings/out.lang"), "// string table\r\n// english\r\n//\r\n\r\n{\r\n"
                                                            "\t\"#str_00001\"\t\"Plain\"\r\n"
                                                            "\t\"#str_00002\"\t\"Tab\\there\\nline\"\r\n"
                                                            "\r\n}\r\n");
    EXPECT_EQ(host.fileSystem.opened, std::vector<std::string>{"w:strings/out.lang"});

    dict.Save("../outside.lang");
    EXPECT_EQ(host.common.printed, "Could not open file '../outside.lang'for writing\n");
}

TEST_F(LangDictTest, SavedTablesLoadBackUnchanged) {
    const char* values[] = {
        "Say \"hi\"", "ends in a quote\"", "ends in a backslash\\", "cr\r\nlf", "\tlead", "caf\xC3\xA9",
    };
    for (int i = 0; i < 6; i++) {
        dict.InternString(values[i]);
    }
    dict.Save("strings/round.lang");
    nuLangDict loaded;
    ASSERT_TRUE(loaded.Load("strings/round.lang", true));
    ASSERT_EQ(loaded.Count(), 6);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.EntryAt(i).key, dict.EntryAt(i).key);
        // The lexer keeps a backslash as '/', as in every path read from text.
        std::string expected = values[i];
        std::replace(expected.begin(), expected.end(), '\\', '/');
        EXPECT_STREQ(loaded.EntryAt(i).value.c_str(), expected.c_str());
    }
    EXPECT_TRUE(host.common.warnings.empty());
}
