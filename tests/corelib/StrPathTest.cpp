// Path editing on nuStr: joining, separators, extensions, taking paths apart and the
// lower-cased lookup forms.

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "corelib/Str.h"

namespace {

class StrPathTest : public ::testing::Test {
protected:
    TestHost host;
};

struct pathCase_t {
    const char* input;
    const char* argument;
    const char* expected;
};

// Runs an editing member over a table of cases.
template <size_t N, typename Edit>
void ExpectEdits(const char* name, const pathCase_t (&cases)[N], Edit edit) {
    for (const pathCase_t& c : cases) {
        nuStr s(c.input);
        edit(s, c.argument);
        EXPECT_STREQ(s.c_str(), c.expected)
            << name << " of '" << (c.argument ? c.argument : "(null)") << "' on '" << c.input << "'";
        EXPECT_EQ(s.Length(), static_cast<int>(std::string(c.expected).size()));
    }
}

// Runs an extracting member over a table of cases, into a separate string that held text.
template <size_t N, typename Extract>
void ExpectExtracts(const char* name, const pathCase_t (&cases)[N], Extract extract) {
    for (const pathCase_t& c : cases) {
        const nuStr s(c.input);
        nuStr dest("previous contents");
        extract(s, dest);
        EXPECT_STREQ(dest.c_str(), c.expected) << name << " on '" << c.input << "'";
        EXPECT_STREQ(s.c_str(), c.input) << "the source is left alone";
    }
}

} // namespace

TEST_F(StrPathTest, AppendPathJoinsWithOneSlash) {
    const pathCase_t cases[] = {
        {"base", "x\\y", "base/x/y"}, {"base/", "/x", "base/x"}, {"base", "\\x", "base//x"},
        {"base", "/x", "base/x"},     {"", "x/y", "x/y"},        {"", "/x", "x"},
        {"base", "", "base"},         {"base", nullptr, "base"}, {"a\\", "b", "a\\/b"},
    };
    ExpectEdits("AppendPath", cases, [](nuStr& s, const char* arg) { s.AppendPath(arg); });
}

TEST_F(StrPathTest, AppendPathOfItsOwnText) {
    nuStr s("a long base folder name/sub");
    s.AppendPath(s.c_str() + 24);
    EXPECT_STREQ(s.c_str(), "a long base folder name/sub/sub");
}

TEST_F(StrPathTest, SeparatorConversions) {
    nuStr s("a\\b/c\\");
    s.BackSlashesToSlashes();
    EXPECT_STREQ(s.c_str(), "a/b/c/");
    s.SlashesToBackSlashes();
    EXPECT_STREQ(s.c_str(), "a\\b\\c\\");
}

TEST_F(StrPathTest, PrefixIfRelative) {
    const pathCase_t cases[] = {
        {"maps/a.map", "base/", "base/maps/a.map"},
        {"/abs", "base/", "/abs"},
        {"\\abs", "base/", "\\abs"},
        {"", "base/", "base/"},
        {"rel", nullptr, "rel"},
    };
    ExpectEdits("PrefixIfRelative", cases, [](nuStr& s, const char* arg) { s.PrefixIfRelative(arg); });
}

TEST_F(StrPathTest, SetFileExtension) {
    const pathCase_t cases[] = {
        {"pic.tga", ".png", "pic.png"}, {"pic", "png", "pic.png"},    {"a.b/c", "x", "a.x"},
        {"pic.tga", "", "pic."},        {"pic.tga", nullptr, "pic."}, {"", "cfg", ".cfg"},
    };
    ExpectEdits("SetFileExtension", cases, [](nuStr& s, const char* arg) { s.SetFileExtension(arg); });
}

TEST_F(StrPathTest, SetFileExtensionFromItsOwnText) {
    nuStr s("file.tga");
    s.SetFileExtension(s.c_str() + 5);
    EXPECT_STREQ(s.c_str(), "file.tga");
}

TEST_F(StrPathTest, SetDefaultExtension) {
    const pathCase_t cases[] = {
        {"a.b/c", "tga", "a.b/c"},
        {"pic", "tga", "pic.tga"},
        {"pic", ".tga", "pic.tga"},
        {"pic.jpg", "tga", "pic.jpg"},
    };
    ExpectEdits("SetDefaultExtension", cases, [](nuStr& s, const char* arg) { s.SetDefaultExtension(arg); });
}

TEST_F(StrPathTest, StrippingExtensionsAndFolders) {
    const pathCase_t stripExtension[] = {
        {"a/b.c.d", nullptr, "a/b.c"},
        {"dir.old/file", nullptr, "dir"},
        {"file", nullptr, "file"},
        {"", nullptr, ""},
    };
    ExpectEdits("StripFileExtension", stripExtension, [](nuStr& s, const char*) { s.StripFileExtension(); });

    const pathCase_t stripAbsolute[] = {
        {"a/b.c.d", nullptr, "a/b"},
        {"file", nullptr, "file"},
        {".rc", nullptr, ""},
    };
    ExpectEdits("StripAbsoluteFileExtension", stripAbsolute,
                [](nuStr& s, const char*) { s.StripAbsoluteFileExtension(); });

    const pathCase_t stripFilename[] = {
        {"a/b/c.txt", nullptr, "a/b"}, {"c.txt", nullptr, ""}, {"a\\b", nullptr, "a"},
        {"a/", nullptr, "a"},          {"/c", nullptr, ""},    {"", nullptr, ""},
    };
    ExpectEdits("StripFilename", stripFilename, [](nuStr& s, const char*) { s.StripFilename(); });

    const pathCase_t stripPath[] = {
        {"a/b/c.txt", nullptr, "c.txt"}, {"c.txt", nullptr, "c.txt"}, {"a\\b", nullptr, "b"},
        {"a/b/", nullptr, ""},           {"", nullptr, ""},
    };
    ExpectEdits("StripPath", stripPath, [](nuStr& s, const char*) { s.StripPath(); });
}

TEST_F(StrPathTest, ExtractingParts) {
    const pathCase_t filePath[] = {
        {"a/b/c.tga", nullptr, "a/b/"},
        {"a\\b", nullptr, "a\\"},
        {"c.tga", nullptr, ""},
        {"", nullptr, ""},
    };
    ExpectExtracts("ExtractFilePath", filePath, [](const nuStr& s, nuStr& d) { s.ExtractFilePath(d); });

    const pathCase_t fileName[] = {
        {"a/b/c.tga", nullptr, "c.tga"}, {"a/b/", nullptr, "b/"}, {"a/", nullptr, "a/"},
        {"c.tga", nullptr, "c.tga"},     {"a\\c", nullptr, "c"},  {"", nullptr, ""},
    };
    ExpectExtracts("ExtractFileName", fileName, [](const nuStr& s, nuStr& d) { s.ExtractFileName(d); });

    const pathCase_t fileBase[] = {
        {"a/b/c.tga", nullptr, "c"}, {"a/b,c", nullptr, "b"}, {"a/b.c/d", nullptr, "d"},
        {"c", nullptr, "c"},         {"a/.rc", nullptr, ""},  {"", nullptr, ""},
    };
    ExpectExtracts("ExtractFileBase", fileBase, [](const nuStr& s, nuStr& d) { s.ExtractFileBase(d); });

    const pathCase_t fileExtension[] = {
        {"a/b/c.tga", nullptr, "tga"}, {"dir.old/file", nullptr, "old/file"},
        {"file", nullptr, ""},         {"file.", nullptr, ""},
        {"a.b.c", nullptr, "c"},       {"", nullptr, ""},
    };
    ExpectExtracts("ExtractFileExtension", fileExtension,
                   [](const nuStr& s, nuStr& d) { s.ExtractFileExtension(d); });
}

TEST_F(StrPathTest, ExtractingIntoItself) {
    nuStr s("models/items/crate.lwo");
    s.ExtractFileBase(s);
    EXPECT_STREQ(s.c_str(), "crate");
    nuStr t("models/items/crate.lwo");
    t.ExtractFilePath(t);
    EXPECT_STREQ(t.c_str(), "models/items/");
    nuStr u("noextension");
    u.ExtractFileExtension(u);
    EXPECT_STREQ(u.c_str(), "");
}

TEST_F(StrPathTest, LowerPathForms) {
    nuStr s("Maps\\Game\\E1M1.Map");
    s.LowerPathStripExtension();
    EXPECT_STREQ(s.c_str(), "maps/game/e1m1");

    nuStr result("old");
    nuStr::CopyLowerPathBeforeDot("Textures\\Base\\WALL.tga.bak", result);
    EXPECT_STREQ(result.c_str(), "textures/base/wall");
    nuStr::CopyLowerPathBeforeDot(".hidden", result);
    EXPECT_STREQ(result.c_str(), "");
    nuStr::CopyLowerPathBeforeDot("\xC0gent", result);
    EXPECT_STREQ(result.c_str(), "\xE0gent") << "letters of the case table fold too";

    nuStr self("A Long Folder Name\\With A File.txt");
    nuStr::CopyLowerPathBeforeDot(self.c_str() + 2, self);
    EXPECT_STREQ(self.c_str(), "long folder name/with a file");
}

TEST_F(StrPathTest, FileNameHashIgnoresCaseSeparatorsAndExtension) {
    EXPECT_EQ(nuStr("A\\B.tga").FileNameHash(), nuStr("a/b").FileNameHash());
    // 'a' * 119 + '/' * 120 + 'b' * 121, kept to ten bits.
    EXPECT_EQ(nuStr("a/b").FileNameHash(), (97 * 119 + 47 * 120 + 98 * 121) & 0x3ff);
    EXPECT_EQ(nuStr("").FileNameHash(), 0);
    EXPECT_EQ(nuStr(".tga").FileNameHash(), 0);

    const std::string longName(100000, 'z');
    const int hash = nuStr(longName.c_str()).FileNameHash();
    EXPECT_GE(hash, 0);
    EXPECT_LT(hash, 1024);
}
