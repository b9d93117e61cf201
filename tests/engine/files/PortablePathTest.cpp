// The portable-path rule and the file-name classifiers. Every way a game-relative path
// could leave its root is a row of the first table, with the reason callers will see.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "PackFixture.h"
#include "TestHost.h"
#include "corelib/List.h"
#include "engine/files/PortablePath.h"

namespace {

struct pathCase_t {
    std::string path;
    const char* reason; // null: the path is portable
};

std::string Reason(const std::string& path) {
    const char* reason = "untouched";
    const bool valid = FS_ValidatePortablePath(path.data(), static_cast<int>(path.size()), &reason);
    EXPECT_EQ(valid, reason == nullptr) << path;
    return reason != nullptr ? reason : "";
}

TEST(PortablePath, TableOfPathsAndTheirReasons) {
    const std::string longSegment(FS_MAX_PORTABLE_SEGMENT, 'a');
    std::string longPath;
    while (longPath.size() + 12 <= FS_MAX_PORTABLE_PATH) {
        longPath += "abcdefghij/";
    }
    longPath += std::string(FS_MAX_PORTABLE_PATH - longPath.size(), 'z');
    ASSERT_EQ(longPath.size(), static_cast<size_t>(FS_MAX_PORTABLE_PATH));

    const std::vector<pathCase_t> cases = {
        {"maps/game/e1m1.map", nullptr},
        {"a", nullptr},
        {"Textures/Upper Case/ok.tga", nullptr},  // case and inner blanks are the OS's business
        {"sound/\xc3\xa9t\xc3\xa9.ogg", nullptr}, // bytes of 128 and above pass
        {"com0.map/com10/console", nullptr},
        {".hidden/file", nullptr}, // only "." and ".." are dot segments
        {longSegment + "/x", nullptr},
        {longPath, nullptr},
        // Empty and rooted.
        {"", "path is empty"},
        {"/etc/passwd", "path is rooted"},
        {"\\windows\\system32", "path is rooted"},
        // Reaching out through dot segments.
        {"..", "path contains a dot directory segment"},
        {"../../etc/passwd", "path contains a dot directory segment"},
        {"maps/../../x", "path contains a dot directory segment"},
        {"maps/..", "path contains a dot directory segment"},
        {"./x", "path contains a dot directory segment"},
        // Drive letters, volume markers and the other separator.
        {"c:x", "path contains an OS path separator or volume marker"},
        {"C:/Windows/win.ini", "path contains an OS path separator or volume marker"},
        {"maps\\..\\..\\x", "path contains an OS path separator or volume marker"},
        {"file.txt:stream", "path contains an OS path separator or volume marker"},
        // Bytes no portable name holds, a zero byte inside the text among them.
        {std::string("maps/a\0/../../x", 15), "path contains a non-portable filename character"},
        {"maps/a\tb", "path contains a non-portable filename character"},
        {"what?.txt", "path contains a non-portable filename character"},
        {"a\"b", "path contains a non-portable filename character"},
        {"a*b", "path contains a non-portable filename character"},
        {"a<b", "path contains a non-portable filename character"},
        {"a|b", "path contains a non-portable filename character"},
        // Segments that cannot stand.
        {"a//b", "path contains an empty segment"},
        {"maps/", "path contains an empty segment"},
        {"maps/x.", "path segment starts or ends in a character normalized by Windows"},
        {"maps/ x", "path segment starts or ends in a character normalized by Windows"},
        {"maps/x /y", "path segment starts or ends in a character normalized by Windows"},
        {"aux.txt", "path contains a Windows device name"},
        {"maps/COM1.map", "path contains a Windows device name"},
        {"lpt9", "path contains a Windows device name"},
        // Overlong: a name the disk cannot store, or a path the OS-path buffer would cut.
        {longSegment + "b/x", "path segment is too long"},
        {longPath + "z", "path is too long"},
        // The first fault in the path wins.
        {"a//b:c", "path contains an empty segment"},
        {"a:b//c", "path contains an OS path separator or volume marker"},
    };
    for (const pathCase_t& c : cases) {
        EXPECT_EQ(Reason(c.path), c.reason != nullptr ? c.reason : "") << "path: " << c.path;
        if (c.path.find('\0') == std::string::npos) {
            // The terminated form agrees with the counted one.
            const char* reason = nullptr;
            EXPECT_EQ(FS_ValidatePortablePath(c.path.c_str(), &reason), c.reason == nullptr) << c.path;
        }
    }
}

TEST(PortablePath, ReasonIsClearedOnSuccessAndOptional) {
    const char* reason = "stale";
    EXPECT_TRUE(FS_ValidatePortablePath("maps/a.map", &reason));
    EXPECT_EQ(reason, nullptr);
    EXPECT_FALSE(FS_ValidatePortablePath(nullptr, &reason));
    EXPECT_STREQ(reason, "path is empty");
    EXPECT_FALSE(FS_ValidatePortablePath("../x"));
    EXPECT_TRUE(FS_ValidatePortablePath("x"));
}

TEST(PortablePath, WindowsDeviceNames) {
    const struct {
        std::string segment;
        bool device;
    } cases[] = {
        {"con", true},     {"CON.txt", true},   {"prn", true},          {"Aux.tar.gz", true},
        {"nul", true},     {"com1.cfg", true},  {"LPT1", true},         {"lpt9", true},
        {"com\xb9", true}, {"lpt\xb3.x", true}, {"com\xc2\xb2", true},  {"COM\xc2\xb9.map", true},
        {"com0", false},   {"com10", false},    {"console", false},     {"conx", false},
        {"co", false},     {"com\xb4", false},  {"com\xc2\xb4", false}, {"lpt\xc3\xb9", false},
        {"xcon", false},   {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FS_IsWindowsDeviceName(c.segment.data(), static_cast<int>(c.segment.size())), c.device)
            << c.segment;
    }
    // The length bounds the segment: "con" inside "console" is not the segment.
    EXPECT_TRUE(FS_IsWindowsDeviceName("console", 3));
    EXPECT_FALSE(FS_IsWindowsDeviceName(nullptr, 3));
}

TEST(PortablePath, ModDirectorySegments) {
    const struct {
        std::string name;
        bool portable;
    } cases[] = {
        {"mymod", true},
        {std::string(255, 'm'), true},
        {std::string(256, 'm'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"c:", false},
        {"mod?", false},
        {"mod\x1f", false},
        {" mod", false},
        {"mod.", false},
        {"mod ", false},
        {"nul", false},
        {"lpt1.mod", false},
        {"com0", true},
        {"Mod With Blanks", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FS_IsPortableDirectorySegment(c.name.c_str()), c.portable) << c.name;
    }
    EXPECT_FALSE(FS_IsPortableDirectorySegment(nullptr));
}

TEST(PortablePath, LooseFilesAllowedInRestrictedMode) {
    const struct {
        const char* path;
        bool allowed;
    } cases[] = {
        {"autoexec.cfg", true},
        {"x.dat", true},
        {"game.so", true},
        {"so", false}, // shorter than the suffix
        {"a.scriptcfg", true},
        {"a.CFG", false}, // suffixes are case-sensitive
        {"savegames/slot1.save", true},
        {"savegames/shot.tga", true},
        {"savegames/x.png", false},
        {"screenshots/s.png", true},
        {"screenshots/s.txt", false},
        {"maps/game/e1m1.tga", true},
        {"maps/other/e1m1.tga", false},
        {"guis/assets/splash/addon1.tga", true},
        {"x/savegames/a.txt", false}, // "starts with" means at the start
        {"maps/e1m1.map", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FS_IsLooseFileAllowed(c.path), c.allowed) << c.path;
    }
    EXPECT_FALSE(FS_IsLooseFileAllowed(nullptr));
}

TEST(PortablePath, GeneratedImagesAndLoadingScreens) {
    EXPECT_TRUE(FS_IsGeneratedImagePath("generated/images/a/b.bimage"));
    EXPECT_TRUE(FS_IsGeneratedImagePath("Generated/Images/wall.BIMAGE"));
    EXPECT_FALSE(FS_IsGeneratedImagePath("generated/images/.bimage")); // 24 bytes: too short
    EXPECT_FALSE(FS_IsGeneratedImagePath("generated/imagesx/a.bimage"));
    EXPECT_FALSE(FS_IsGeneratedImagePath("generated/images/a.tga"));
    EXPECT_FALSE(FS_IsGeneratedImagePath(nullptr));

    const struct {
        const char* path;
        bool loadscreen;
    } cases[] = {
        {"guis/assets/generated/loadscreens/e1m1_1920x1080.tga", true},
        {"GUIS/Assets/Generated/LoadScreens/my_map_640X480.TGA", true},
        {"guis/assets/generated/loadscreens/a_1x1.tga", true},
        {"guis/assets/generated/loadscreens/_1920x1080.tga", false},     // no name
        {"guis/assets/generated/loadscreens/e1m1_x1080.tga", false},     // no width
        {"guis/assets/generated/loadscreens/e1m1_1920x.tga", false},     // no height
        {"guis/assets/generated/loadscreens/e1m1-1920x1080.tga", false}, // no '_'
        {"guis/assets/generated/loadscreens/a/b_1920x1080.tga", false},  // a folder
        {"guis/assets/generated/loadscreens/a\\b_1920x1080.tga", false},
        {"guis/assets/generated/loadscreens/e1m1_1920x1080.png", false},
        {"guis/assets/generated/e1m1_1920x1080.tga", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FS_IsGeneratedLoadscreenPath(c.path), c.loadscreen) << c.path;
    }
    EXPECT_FALSE(FS_IsGeneratedLoadscreenPath(nullptr));
}

TEST(PortablePath, PackNameClassifiers) {
    EXPECT_TRUE(FS_IsGameCodePak("game100.pk4"));
    EXPECT_TRUE(FS_IsGameCodePak("base/GAME300.PK4"));
    EXPECT_TRUE(FS_IsGameCodePak("C:\\games\\base\\gameX86.PK4"));
    EXPECT_FALSE(FS_IsGameCodePak("game400.pk4"));
    EXPECT_FALSE(FS_IsGameCodePak("gamex.pk5"));
    EXPECT_FALSE(FS_IsGameCodePak(""));
    EXPECT_FALSE(FS_IsGameCodePak(nullptr));

    const struct {
        const char* name;
        bool numbered;
        int number;
        int digits;
    } numbers[] = {
        {"pak0.pk4", true, 0, 1},
        {"pak000.pk4", true, 0, 3},
        {"PAK12.PK4", true, 12, 2},
        {"base/pak3.pk4", true, 3, 1},
        {"pak99999999999.pk4", true, 9999999, 11}, // stops growing, never overflows
        {"pak.pk4", false, 0, 0},
        {"pak1.zip", false, 0, 0},
        {"pak1a.pk4", false, 0, 0},
        {"xpak1.pk4", false, 0, 0},
    };
    for (const auto& c : numbers) {
        int number = -1;
        int digits = -1;
        EXPECT_EQ(FS_ParsePakNumber(c.name, &number, &digits), c.numbered) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(digits, c.digits) << c.name;
    }
    EXPECT_FALSE(FS_ParsePakNumber(nullptr, nullptr, nullptr));

    const struct {
        const char* name;
        bool allowSuffix;
        bool language;
        const char* parsed;
    } languages[] = {
        {"zpak_english.pk4", false, true, "english"},   {"base/ZPAK_French.PK4", false, true, "french"},
        {"zpak_english_hd.pk4", false, false, nullptr}, {"zpak_english_hd.pk4", true, true, "english"},
        {"zpak__english.pk4", true, false, nullptr}, // underscore right after the prefix
        {"zpak_klingon.pk4", false, false, nullptr},    {"zpak_english.zip", false, false, nullptr},
        {"pak_english.pk4", false, false, nullptr},
    };
    for (const auto& c : languages) {
        nuStr language;
        EXPECT_EQ(FS_ParseLanguagePakName(c.name, language, c.allowSuffix), c.language) << c.name;
        if (c.parsed != nullptr) {
            EXPECT_STREQ(language.c_str(), c.parsed) << c.name;
        }
    }
}

TEST(PortablePath, FoldersAndKeys) {
    nuStr key("k:");
    FS_AppendFoldedPath(key, "Maps\\Game/E1M1.MAP\xc9", 19);
    EXPECT_STREQ(key.c_str(), "k:maps/game/e1m1.map\xc9"); // only A-Z fold

    EXPECT_TRUE(FS_HasDotDotSegment("a/../b"));
    EXPECT_TRUE(FS_HasDotDotSegment("a\\.."));
    EXPECT_TRUE(FS_HasDotDotSegment(".."));
    EXPECT_FALSE(FS_HasDotDotSegment("a/..b/c..d/..."));
    EXPECT_FALSE(FS_HasDotDotSegment(nullptr));

    EXPECT_TRUE(FS_IsInFolderNamed("/games/BASE/pak0.pk4", "base"));
    EXPECT_TRUE(FS_IsInFolderNamed("C:\\games\\basevy\\pak0.pk4", "BaseVY"));
    EXPECT_TRUE(FS_IsInFolderNamed("base/pak0.pk4", "base"));
    EXPECT_FALSE(FS_IsInFolderNamed("/games/database/pak0.pk4", "base"));
    EXPECT_FALSE(FS_IsInFolderNamed("/games/base/sub/pak0.pk4", "base"));
    EXPECT_FALSE(FS_IsInFolderNamed("pak0.pk4", "base"));
    EXPECT_FALSE(FS_IsInFolderNamed(nullptr, "base"));
    EXPECT_FALSE(FS_IsInFolderNamed("base/x", nullptr));
}

TEST(PortablePath, LanguageLists) {
    EXPECT_TRUE(FS_IsKnownLanguage("Ukrainian"));
    EXPECT_FALSE(FS_IsKnownLanguage("klingon"));
    EXPECT_FALSE(FS_IsKnownLanguage(""));
    EXPECT_FALSE(FS_IsKnownLanguage(nullptr));

    nuStrList list;
    for (const char* name : {"klingon", "GERMAN", "", "English", "elvish", "english", "Klingon"}) {
        FS_AddUniqueNoCase(list, name);
    }
    ASSERT_EQ(list.Num(), 4);
    FS_OrderLanguageNames(list);
    std::vector<std::string> ordered;
    for (int i = 0; i < list.Num(); ++i) {
        ordered.emplace_back(list[i].c_str());
    }
    EXPECT_EQ(ordered, (std::vector<std::string>{"english", "german", "klingon", "elvish"}));
}

TEST(PortablePath, OpenInFolder) {
    TestHost host;
    host.fileSystem.AddFile("/root/mods/mod.json", "{}");
    nuStr path("unchanged");
    EXPECT_EQ(FS_OpenInFolder(&host.fileSystem, "/root", "", "mod.json", path), nullptr);
    EXPECT_EQ(FS_OpenInFolder(&host.fileSystem, "/root", nullptr, "mod.json", path), nullptr);
    EXPECT_STREQ(path.c_str(), "unchanged");

    nuFile* file = FS_OpenInFolder(&host.fileSystem, "/root/", "mods", "mod.json", path);
    EXPECT_STREQ(path.c_str(), "/root/mods/mod.json");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), 2);
    host.fileSystem.CloseFile(file);
    EXPECT_EQ(FS_OpenInFolder(&host.fileSystem, "/root", "other", "mod.json", path), nullptr);
}

// A relative path that passes the rule can still leave its root through a link on the
// disk: the joined OS path is checked with every link followed.
TEST(PortablePath, LinksThatLeaveTheRoot) {
    TempFolder temp;
    const std::string root = temp / "root";
    const std::string outside = temp / "outside";
    std::filesystem::create_directories(root + "/sub");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(temp / "rootx");
    ASSERT_TRUE(WriteWholeFile(root + "/file.cfg", "x"));
    ASSERT_TRUE(WriteWholeFile(outside + "/secret.txt", "x"));
    ASSERT_EQ(symlink(outside.c_str(), (root + "/linkout").c_str()), 0);
    ASSERT_EQ(symlink((root + "/sub").c_str(), (root + "/linkin").c_str()), 0);
    ASSERT_EQ(symlink("../outside/secret.txt", (root + "/linkfile").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/missing.txt").c_str(), (root + "/dangling").c_str()), 0);

    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root, true},
        {root + "/file.cfg", true},
        {root + "/new/folder/file.cfg", true}, // to be created
        {root + "/linkin/file.cfg", true},     // a link that stays inside
        {root + "/linkout/secret.txt", false}, // a folder link that leaves
        {root + "/linkout/new.txt", false},    // ... also for a file yet to be created
        {root + "/linkfile", false},           // a file link that leaves
        {root + "/dangling", false},           // creating it would write outside
        {root + "/../outside/secret.txt", false},
        {root + "/sub/../../outside/new.txt", false},
        {root + "/new/../../outside/new.txt", false}, // ".." after what does not exist yet
        {temp / "rootx/file.cfg", false},             // a sibling that shares the prefix
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FS_OSPathIsUnderRoot(root.c_str(), c.path.c_str()), c.inside) << c.path;
    }
    EXPECT_FALSE(FS_OSPathIsUnderRoot((temp / "missing-root").c_str(), (temp / "missing-root/x").c_str()));
    EXPECT_FALSE(FS_OSPathIsUnderRoot(nullptr, root.c_str()));
    // A root that is itself a link is judged by where it leads.
    ASSERT_EQ(symlink(root.c_str(), (temp / "rootlink").c_str()), 0);
    EXPECT_TRUE(FS_OSPathIsUnderRoot((temp / "rootlink").c_str(), (root + "/file.cfg").c_str()));
}

} // namespace
