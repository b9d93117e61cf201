// The program path, the per-user data folder and its move from the former product name,
// listings, directory creation and path texts, on real folders in a temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "platform/system/Paths.h"

namespace {

// Sets (or unsets, for null) an environment variable for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        hadValue = old != nullptr;
        saved = hadValue ? old : "";
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (hadValue) {
            setenv(name.c_str(), saved.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::string name;
    std::string saved;
    bool hadValue;
};

std::vector<std::string> Sorted(const nuStrList& list) {
    std::vector<std::string> names;
    for (const nuStr& name : list) {
        names.emplace_back(name.c_str());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Paths, ProgramPathAndFolder) {
    const std::string exe = Sys_EXEPath();
    EXPECT_EQ(exe, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "platform_tests");
    EXPECT_EQ(std::string(Sys_ProgramFolder()), exe.substr(0, exe.rfind('/')));
    EXPECT_EQ(std::string(Sys_CurrentDirectory()), std::filesystem::current_path().string());
}

TEST(Paths, HomeIsTheProductFolderInTheXdgDataFolder) {
    TempFolder data;
    {
        ScopedEnv xdg("XDG_DATA_HOME", (data.path + "/").c_str());
        EXPECT_EQ(std::string(Sys_DefaultHomePath()), data / "Kelvanor");
    }
    {
        // A relative XDG_DATA_HOME is ignored for ~/.local/share.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
        ScopedEnv home("HOME", data.path.c_str());
        EXPECT_EQ(std::string(Sys_DefaultHomePath()), data / ".local/share/Kelvanor");
    }
}

TEST(Paths, FormerProductFolderMovesToTheNewName) {
    TempFolder data;
    WriteTextFile(data / "Kelvyrne/save/slot1.sav", "progress");
    ScopedEnv xdg("XDG_DATA_HOME", data.path.c_str());

    EXPECT_EQ(std::string(Sys_DefaultHomePath()), data / "Kelvanor");
    EXPECT_EQ(ReadTextFile(data / "Kelvanor/save/slot1.sav"), "progress");
    EXPECT_FALSE(std::filesystem::exists(data / "Kelvyrne"));

    // With both folders present nothing moves.
    WriteTextFile(data / "Kelvyrne/other.txt", "x");
    EXPECT_EQ(std::string(Sys_DefaultHomePath()), data / "Kelvanor");
    EXPECT_TRUE(std::filesystem::exists(data / "Kelvyrne/other.txt"));
}

TEST(Paths, FailedMoveKeepsUsingTheFormerFolder) {
    TempFolder data;
    WriteTextFile(data / "Kelvyrne/config.cfg", "bind x jump");
    // A dangling link holds the new name: it does not exist as a folder, and a folder
    // cannot be renamed onto it.
    std::filesystem::create_symlink(data / "nowhere", data / "Kelvanor");

    nuStr output;
    ASSERT_TRUE(Sys_ProductDataDirectory(data.path.c_str(), output));
    EXPECT_EQ(std::string(output.c_str()), data / "Kelvyrne");
    EXPECT_EQ(ReadTextFile(data / "Kelvyrne/config.cfg"), "bind x jump");
}

TEST(Paths, ProductFolderNeedsAnAbsoluteBase) {
    nuStr output = "old";
    EXPECT_FALSE(Sys_ProductDataDirectory("", output));
    EXPECT_STREQ(output.c_str(), "");
    EXPECT_FALSE(Sys_ProductDataDirectory(nullptr, output));
    output = "old";
    EXPECT_FALSE(Sys_ProductDataDirectory("relative/base", output));
    EXPECT_STREQ(output.c_str(), "");
    EXPECT_TRUE(Sys_ProductDataDirectory("/nonexistent-kelvanor-base//", output));
    EXPECT_STREQ(output.c_str(), "/nonexistent-kelvanor-base/Kelvanor");
    EXPECT_TRUE(Sys_IsAbsolutePath(nuStr("/a")));
    EXPECT_FALSE(Sys_IsAbsolutePath(nuStr("a/b")));
    EXPECT_FALSE(Sys_IsAbsolutePath(nuStr("")));
}

TEST(Paths, ListFilesByExtensionOrFolders) {
    TempFolder folder;
    WriteTextFile(folder / "autoexec.cfg", "");
    WriteTextFile(folder / "Keys.CFG", "");
    WriteTextFile(folder / "readme.txt", "");
    std::filesystem::create_directories(folder / "maps");
    std::filesystem::create_directories(folder / "sub.cfg");

    nuStrList list;
    EXPECT_EQ(Sys_ListFiles(folder.path.c_str(), "/", list), 4);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{".", "..", "maps", "sub.cfg"}));

    EXPECT_EQ(Sys_ListFiles(folder.path.c_str(), ".cfg", list), 2);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"Keys.CFG", "autoexec.cfg"}));

    EXPECT_EQ(Sys_ListFiles(folder.path.c_str(), nullptr, list), 3);
    EXPECT_EQ(Sys_ListFiles(folder.path.c_str(), ".dat", list), -1);
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(Sys_ListFiles((folder / "missing").c_str(), "/", list), -1);

    TempFolder empty;
    EXPECT_EQ(Sys_ListFiles(empty.path.c_str(), ".cfg", list), -1);
}

TEST(Paths, MakeDirectoryAndFileLength) {
    TempFolder folder;
    EXPECT_EQ(Sys_MakeDirectory((folder / "new").c_str()), 0);
    EXPECT_EQ(Sys_MakeDirectory((folder / "new").c_str()), 0);
    EXPECT_EQ(Sys_MakeDirectory((folder / "a/b").c_str()), -1);
    WriteTextFile(folder / "file", "12345");
    EXPECT_EQ(Sys_MakeDirectory((folder / "file").c_str()), -1);
    EXPECT_EQ(Sys_MakeDirectory(""), -1);

    FILE* f = std::fopen((folder / "file").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sys_OpenFileLength(f), 5);
    std::fclose(f);
    EXPECT_EQ(Sys_OpenFileLength(nullptr), -1);
}

TEST(Paths, PathTexts) {
    char quoted[] = "\"C:\\games\\kelvanor\"";
    Sys_NormalizePathText(quoted);
    EXPECT_STREQ(quoted, "C:/games/kelvanor");
    char one[] = "\"";
    Sys_NormalizePathText(one);
    EXPECT_STREQ(one, "\"");
    char two[] = "\"\"";
    Sys_NormalizePathText(two);
    EXPECT_STREQ(two, "");
    Sys_NormalizePathText(nullptr);

    nuStr out;
    EXPECT_TRUE(Sys_WideToUtf8(L"a\u00e9\u20ac\U0001F600", out));
    EXPECT_STREQ(out.c_str(), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    const wchar_t invalid[] = {L'a', static_cast<wchar_t>(0xD800), L'\0'};
    EXPECT_FALSE(Sys_WideToUtf8(invalid, out));
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_FALSE(Sys_WideToUtf8(nullptr, out));
    EXPECT_TRUE(Sys_WideToUtf8(L"", out));
    EXPECT_FALSE(Sys_WideToPath(L"", out));
    EXPECT_TRUE(Sys_WideToPath(L"/data/\u00e9", out));
    EXPECT_STREQ(out.c_str(), "/data/\xc3\xa9");
}
