// The file-system service on real folders made in a temporary folder: the search path
// and its order, opens that find files in any letter case, the whole-file operations, and
// the refusal of every game path that would lead outside its root.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FilesTestUtil.h"
#include "PackFixture.h"
#include "TestHost.h"
#include "engine/files/FileSystemLocal.h"

namespace {

namespace fs = std::filesystem;

// A pack held in memory: members by lowercased name, each opened as a pack-member file.
class MemoryPack : public fsSearchPack {
public:
    MemoryPack(std::string osPath, std::map<std::string, std::string> members, bool stock = false)
        : osPath(std::move(osPath)), members(std::move(members)), stock(stock) {}

    const char* GetOSPath() const override { return osPath.c_str(); }
    uint32_t GetChecksum() const override { return 0xabc; }
    bool FindMember(const char* relativePath, int32_t& size, int32_t& crc) override {
        auto it = Find(relativePath);
        if (it == members.end()) {
            return false;
        }
        size = static_cast<int32_t>(it->second.size());
        crc = static_cast<int32_t>(std::hash<std::string>()(it->second));
        return true;
    }
    nuFile* OpenMember(const char* relativePath) override {
        auto it = Find(relativePath);
        if (it == members.end()) {
            return nullptr;
        }
        opens++;
        int32_t size = 0;
        int32_t crc = 0;
        FindMember(relativePath, size, crc);
        return new nuFile_InZip(relativePath, (osPath + "/" + relativePath).c_str(),
                                std::make_unique<MemoryMemberReader>(it->second), 0, size, 0xabc, crc);
    }
    bool IsStockPack() const override { return stock; }

    std::string osPath;
    std::map<std::string, std::string> members;
    bool stock;
    int opens = 0;

private:
    std::map<std::string, std::string>::iterator Find(const char* relativePath) {
        std::string key = relativePath;
        for (char& c : key) {
            c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return members.find(key);
    }
};

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        install = folder / "Install";
        user = folder / "user";
        fs_basepath.SetString(install.c_str());
        fs_savepath.SetString(user.c_str());
        fs_homepath.SetString("");
        fs_cachepath.SetString("");
        fs_devpath.SetString("");
        fs_game.SetString("basevy");
        fs_game_base.SetString("");
        fs_caseSensitiveOS.SetBool(true);
        fs_debug.SetInteger(0);
        fs_copyfiles.SetInteger(0);
        WriteBytes(install + "/basevy/default.cfg", "exec nothing\n");
        host.common.developer = true;
    }

    void TearDown() override {
        if (fileSystem.IsInitialized()) {
            fileSystem.Shutdown(false);
        }
    }

    // Starts the file system as the client does, with its read counter as the library's.
    void Start() {
        fileSystem.Init();
        nuLib::hostFileSystem = &fileSystem;
    }

    std::string ReadWhole(const char* path) {
        void* buffer = nullptr;
        const int32_t length = fileSystem.ReadFile(path, &buffer);
        if (length < 0) {
            return "<missing>";
        }
        std::string text(static_cast<const char*>(buffer), static_cast<size_t>(length));
        fileSystem.FreeFile(buffer);
        return text;
    }

    TestHost host;
    ScratchFolder folder;
    std::string install;
    std::string user;
    nuFileSystemLocal fileSystem;
};

//
// The search path
//

TEST_F(FileSystemTest, SearchOrderPutsTheInstallationBeforeTheUserAndTheGameBeforeBase) {
    WriteBytes(install + "/base/only_base.txt", "base");
    WriteBytes(install + "/base/both.txt", "from base");
    WriteBytes(install + "/basevy/both.txt", "from basevy");
    WriteBytes(user + "/basevy/both.txt", "from the user");
    WriteBytes(user + "/basevy/user_only.txt", "user");
    Start();

    EXPECT_EQ(ReadWhole("both.txt"), "from basevy");
    EXPECT_EQ(ReadWhole("only_base.txt"), "base");
    EXPECT_EQ(ReadWhole("user_only.txt"), "user");
    EXPECT_STREQ(fileSystem.GetGameFolder(), "basevy");
    // fs_cachepath took fs_savepath's value and was not mounted twice.
    EXPECT_EQ(fs_cachepath.GetString(), user);
    const std::vector<std::string> order = fileSystem.DescribeSearchPath();
    const std::string program = fs_cdpath.GetString();
    const std::vector<std::string> expected = {program + "/basevy", install + "/basevy", user + "/basevy",
                                               program + "/base",   install + "/base",   user + "/base"};
    EXPECT_EQ(order, expected);
}

TEST_F(FileSystemTest, DevelopmentRootAndModsComeFirst) {
    const std::string dev = folder / "dev";
    fs_devpath.SetString(dev.c_str());
    fs_game.SetString("mymod");
    WriteBytes(install + "/basevy/x.txt", "runtime");
    WriteBytes(install + "/mymod/x.txt", "mod");
    WriteBytes(install + "/mymod/y.txt", "mod y");
    WriteBytes(dev + "/mymod/y.txt", "dev y");
    WriteBytes(install + "/base/z.txt", "base z");
    Start();

    EXPECT_EQ(ReadWhole("x.txt"), "mod");
    EXPECT_EQ(ReadWhole("y.txt"), "dev y");
    EXPECT_EQ(ReadWhole("z.txt"), "base z");
    EXPECT_STREQ(fileSystem.GetGameFolder(), "mymod");
    // Only the named game folder is searched when one is given.
    nuFile* file = fileSystem.OpenFileReadSearch3("x.txt", 0, "basevy");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Length(), 7);
    fileSystem.CloseFile(file);
}

TEST_F(FileSystemTest, StartupSettingsAreAppliedAndTheRetiredExpansionIsDropped) {
    host.cvars.variables["fs_game"] = &fs_game;
    host.common.startupCVars["fs_game"] = "murx";
    // With no game set, only "base" is mounted.
    WriteBytes(install + "/base/default.cfg", "base config");
    Start();
    EXPECT_STREQ(fs_game.GetString(), "");
    EXPECT_STREQ(fileSystem.GetGameFolder(), "base");
    EXPECT_TRUE(host.common.startupCVars.empty()); // consumed
    EXPECT_NE(std::find(host.common.appliedStartupCVars.begin(), host.common.appliedStartupCVars.end(),
                        "fs_basepath"),
              host.common.appliedStartupCVars.end());
}

TEST_F(FileSystemTest, AMissingStartupConfigurationIsFatal) {
    fs::remove(install + "/basevy/default.cfg");
    EXPECT_THROW(fileSystem.Init(), TestFatalError);
    EXPECT_EQ(
        host.common.fatalErrors.back().rfind("Kelvanor startup config 'default.cfg' could not be loaded.", 0),
        0u);
}

TEST_F(FileSystemTest, CallsBeforeStartAreFatalOrRefused) {
    void* buffer = nullptr;
    EXPECT_THROW(fileSystem.ReadFile("a.txt", &buffer), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "Filesystem call made without initialization\n");
    EXPECT_THROW(fileSystem.OpenFileWrite("a.txt", "fs_savepath"), TestFatalError);
    EXPECT_FALSE(fileSystem.RemoveFileChecked("a.txt", "fs_savepath"));
    EXPECT_EQ(host.common.developerWarnings.back(),
              "nuFileSystemLocal::RemoveFileChecked: filesystem is not initialized");
}

TEST_F(FileSystemTest, ModFolderNamesThatLeaveTheirRootFallBackToTheRuntimeFolder) {
    WriteBytes(folder / "escape/default.cfg", "outside");
    const char* const names[] = {"../escape", "a/b", "a\\b", "..", "con", "mod.", " mod", "c:", "/tmp"};
    for (const char* name : names) {
        fs_game.SetString(name);
        Start();
        EXPECT_STREQ(fs_game.GetString(), "basevy") << name;
        EXPECT_STREQ(fileSystem.GetGameFolder(), "basevy") << name;
        EXPECT_EQ(
            host.common.developerWarnings.back().rfind(std::string("Ignoring fs_game '") + name + "'", 0), 0u)
            << name;
        EXPECT_EQ(ReadWhole("default.cfg"), "exec nothing\n") << name;
        fileSystem.Shutdown(false);
    }
}

//
// Path safety
//

TEST_F(FileSystemTest, UnsafeGamePathsAreNeverWrittenRemovedOrPromoted) {
    Start();
    WriteBytes(folder / "victim.txt", "keep");
    WriteBytes(user + "/basevy/staged.txt", "staged");
    const std::string longSegment(256, 's');
    const std::string longPath = std::string(1000, 'p') + "/" + std::string(30, 'q');
    struct unsafe_t {
        std::string path;
        const char* reason;
    };
    const unsafe_t cases[] = {
        {"../../victim.txt", "path contains a dot directory segment"},
        {"a/../../../victim.txt", "path contains a dot directory segment"},
        {"/etc/victim.txt", "path is rooted"},
        {"\\victim.txt", "path is rooted"},
        {"c:/victim.txt", "path contains an OS path separator or volume marker"},
        {"a\\..\\..\\victim.txt", "path contains an OS path separator or volume marker"},
        {"", "path is empty"},
        {"a//b.txt", "path contains an empty segment"},
        {"dir/", "path contains an empty segment"},
        {"what?.txt", "path contains a non-portable filename character"},
        {"tab\there.txt", "path contains a non-portable filename character"},
        {"aux.txt", "path contains a Windows device name"},
        {"trail./x.txt", "path segment starts or ends in a character normalized by Windows"},
        {longSegment + ".txt", "path segment is too long"},
        {longPath, "path is too long"},
    };
    for (const unsafe_t& c : cases) {
        const char* path = c.path.c_str();
        const std::string refusal = std::string("(") + c.reason + ")";
        auto lastWarning = [&] { return host.common.developerWarnings.back(); };

        EXPECT_EQ(fileSystem.OpenFileWrite(path, "fs_savepath"), nullptr) << path;
        EXPECT_EQ(lastWarning(),
                  "nuFileSystemLocal::OpenFileWrite: refusing unsafe relative path " + refusal);
        EXPECT_EQ(fileSystem.OpenFileAppend(path, false, "fs_savepath"), nullptr) << path;
        EXPECT_EQ(lastWarning(),
                  "nuFileSystemLocal::OpenFileAppend: refusing unsafe relative path " + refusal);
        EXPECT_EQ(fileSystem.WriteFile(path, "x", 1, "fs_savepath"), -1) << path;
        EXPECT_EQ(lastWarning(), "nuFileSystemLocal::WriteFile: refusing unsafe relative path " + refusal);
        EXPECT_FALSE(fileSystem.RemoveFileChecked(path, "fs_savepath")) << path;
        EXPECT_EQ(lastWarning(),
                  "nuFileSystemLocal::RemoveFileChecked: refusing unsafe relative path " + refusal);
        fileSystem.RemoveFile(path, "fs_savepath");
        EXPECT_EQ(lastWarning(), "nuFileSystemLocal::RemoveFile: refusing unsafe relative path " + refusal);
        EXPECT_FALSE(fileSystem.PromoteFile("staged.txt", path, "fs_savepath")) << path;
        EXPECT_EQ(lastWarning(), "nuFileSystemLocal::PromoteFile: refusing unsafe qpath " + refusal);
    }
    EXPECT_EQ(ReadBytes(folder / "victim.txt"), "keep");
    EXPECT_EQ(ReadBytes(user + "/basevy/staged.txt"), "staged");
    // Nothing was created beside the roots.
    for (const auto& entry : fs::directory_iterator(folder.path)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Install" || name == "user" || name == "victim.txt") << name;
    }
}

TEST_F(FileSystemTest, ReadsNeverClimbAboveTheirFolder) {
    WriteBytes(folder / "secret.txt", "secret");
    WriteBytes(install + "/basevy/maps/a.map", "map");
    Start();
    const char* const paths[] = {"../../secret.txt",
                                 "maps/../../../secret.txt",
                                 "/../../secret.txt",
                                 "maps\\..\\..\\..\\secret.txt",
                                 "x::y",
                                 ""};
    for (const char* path : paths) {
        EXPECT_EQ(fileSystem.OpenFileReadSearch3(path, 0, nullptr), nullptr) << path;
        EXPECT_EQ(fileSystem.ReadFile(path, nullptr), -1) << path;
    }
    // One leading separator is only skipped.
    EXPECT_EQ(ReadWhole("/maps/a.map"), "map");
    EXPECT_EQ(ReadWhole("\\maps/a.map"), "map");
}

TEST_F(FileSystemTest, LinksThatLeaveTheRootAreNotFollowed) {
    const std::string outside = folder / "outside";
    WriteBytes(outside + "/secret.txt", "secret");
    fs::create_directories(install + "/basevy");
    fs::create_directories(user + "/basevy");
    fs::create_directory_symlink(outside, install + "/basevy/linked");
    fs::create_directory_symlink(outside, user + "/basevy/linked");
    fs::create_symlink(outside + "/planted.txt", user + "/basevy/planted.txt"); // target missing
    fs::create_symlink(outside + "/secret.txt", user + "/basevy/secret.txt");
    // A link that stays inside is content like any other.
    WriteBytes(install + "/basevy/real/inside.txt", "inside");
    fs::create_directory_symlink(install + "/basevy/real", install + "/basevy/alias");
    Start();

    EXPECT_EQ(fileSystem.OpenFileReadSearch3("linked/secret.txt", 0, nullptr), nullptr);
    EXPECT_NE(host.common.developerWarnings.back().find("leads outside"), std::string::npos);
    EXPECT_EQ(ReadWhole("alias/inside.txt"), "inside");

    EXPECT_EQ(fileSystem.OpenFileWrite("linked/new.txt", "fs_savepath"), nullptr);
    EXPECT_EQ(fileSystem.WriteFile("planted.txt", "evil", 4, "fs_savepath"), -1);
    EXPECT_FALSE(fileSystem.RemoveFileChecked("secret.txt", "fs_savepath"));
    WriteBytes(user + "/basevy/staged.txt", "staged");
    EXPECT_FALSE(fileSystem.PromoteFile("staged.txt", "linked/secret.txt", "fs_savepath"));
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    EXPECT_FALSE(fs::exists(outside + "/planted.txt"));
    EXPECT_EQ(ReadBytes(outside + "/secret.txt"), "secret");
}

//
// Letter case on a case-sensitive disk
//

TEST_F(FileSystemTest, GamePathsFindFilesAndFoldersInAnyLetterCase) {
    WriteBytes(install + "/basevy/Maps/Game/E1M1.Map", "map");
    WriteBytes(install + "/basevy/scripts/lower.script", "lower");
    Start();

    struct caseCase_t {
        const char* path;
        const char* contents;
    };
    const caseCase_t cases[] = {
        {"maps/game/e1m1.map", "map"},     {"MAPS/GAME/E1M1.MAP", "map"},
        {"Maps/Game/E1M1.Map", "map"},     {"Scripts/Lower.Script", "lower"},
        {"scripts/LOWER.script", "lower"}, {"maps/game/e1m2.map", "<missing>"},
    };
    for (const caseCase_t& c : cases) {
        EXPECT_EQ(ReadWhole(c.path), c.contents) << c.path;
    }
    nuFile* file = fileSystem.OpenFileReadSearch3("maps/game/e1m1.map", 0, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->GetFullPath()), install + "/basevy/Maps/Game/E1M1.Map");
    EXPECT_STREQ(file->GetName(), "maps/game/e1m1.map");
    fileSystem.CloseFile(file);

    // Writes land in the folder as it is spelled on disk.
    WriteBytes(user + "/basevy/savegames/old.save", "old");
    EXPECT_EQ(fileSystem.WriteFile("SaveGames/new.save", "new", 3, "fs_savepath"), 3);
    EXPECT_EQ(ReadBytes(user + "/basevy/savegames/new.save"), "new");

    // Without the setting the disk's letter case must match.
    fs_caseSensitiveOS.SetBool(false);
    EXPECT_EQ(ReadWhole("maps/game/e1m1.map"), "<missing>");
    EXPECT_EQ(ReadWhole("Maps/Game/E1M1.Map"), "map");
}

//
// Whole files
//

TEST_F(FileSystemTest, ReadFileHandsOutATerminatedBufferOrOnlyTheLength) {
    WriteBytes(install + "/basevy/text.txt", "hello");
    Start();
    void* buffer = nullptr;
    int64_t stamp = 0;
    EXPECT_EQ(fileSystem.ReadFile("text.txt", &buffer, &stamp), 5);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(static_cast<const char*>(buffer), "hello");
    EXPECT_EQ(fileSystem.GetBuffersLive(), 1);
    struct stat info;
    ASSERT_EQ(stat((install + "/basevy/text.txt").c_str(), &info), 0);
    EXPECT_EQ(stamp, static_cast<int64_t>(info.st_mtime));
    fileSystem.FreeFile(buffer);
    EXPECT_EQ(fileSystem.GetBuffersLive(), 0);

    EXPECT_EQ(fileSystem.ReadFile("text.txt", nullptr, &stamp), 5);
    buffer = reinterpret_cast<void*>(1);
    EXPECT_EQ(fileSystem.ReadFile("missing.txt", &buffer, &stamp), -1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(stamp, -1);

    EXPECT_THROW(fileSystem.FreeFile(nullptr), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuFileSystemLocal::FreeFile( NULL )");
}

TEST_F(FileSystemTest, AnEmptyNameWarnsOnce) {
    Start();
    const size_t before = host.common.warnings.size();
    EXPECT_EQ(fileSystem.ReadFile("", nullptr), -1);
    EXPECT_EQ(fileSystem.ReadFile(nullptr, nullptr), -1);
    // Once per process: an earlier test in this process may have had it already.
    EXPECT_LE(host.common.warnings.size(), before + 1);
}

TEST_F(FileSystemTest, WritesPromotionsAndRemovalsStayUnderTheirRoot) {
    Start();
    EXPECT_EQ(fileSystem.WriteFile("cfg/final.cfg", "old", 3, "fs_savepath"), 3);
    EXPECT_EQ(fileSystem.WriteFile("cfg/final.cfg.tmp", "new!", 4, "fs_savepath"), 4);
    EXPECT_TRUE(fileSystem.PromoteFile("cfg/final.cfg.tmp", "cfg/final.cfg", "fs_savepath"));
    EXPECT_EQ(ReadBytes(user + "/basevy/cfg/final.cfg"), "new!");
    EXPECT_FALSE(fs::exists(user + "/basevy/cfg/final.cfg.tmp"));

    EXPECT_FALSE(fileSystem.PromoteFile("cfg/final.cfg", "CFG/FINAL.CFG", "fs_savepath"));
    EXPECT_EQ(host.common.developerWarnings.back(),
              "nuFileSystemLocal::PromoteFile: staged and final qpaths are identical");
    EXPECT_FALSE(fileSystem.PromoteFile("cfg/none.tmp", "cfg/other.cfg", "fs_savepath"));
    EXPECT_EQ(host.common.developerWarnings.back().rfind("Could not atomically promote 'cfg/none.tmp'", 0),
              0u);

    EXPECT_TRUE(fileSystem.RemoveFileChecked("cfg/final.cfg", "fs_savepath"));
    EXPECT_FALSE(fs::exists(user + "/basevy/cfg/final.cfg"));
    EXPECT_TRUE(fileSystem.RemoveFileChecked("cfg/never.cfg", "fs_savepath"));
    EXPECT_FALSE(fileSystem.RemoveFileChecked("cfg/x.cfg", "fs_devpath"));
    EXPECT_EQ(host.common.developerWarnings.back(),
              "nuFileSystemLocal::RemoveFileChecked: writable root 'fs_devpath' is unset");

    // Appending keeps what is there; mode 2 appends under the installation.
    nuFile* log = fileSystem.OpenFileByMode("logs/run.log", 2);
    ASSERT_NE(log, nullptr);
    log->Printf("one\n");
    fileSystem.CloseFile(log);
    log = fileSystem.OpenFileAppend("logs/run.log", false, "fs_basepath");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->Length(), 5);
    log->Printf("two\n");
    fileSystem.CloseFile(log);
    EXPECT_EQ(ReadBytes(install + "/basevy/logs/run.log"), "one\r\ntwo\r\n");
    EXPECT_THROW(fileSystem.OpenFileByMode("x", 3), TestFatalError);

    // "fs_savepath" removal also removes the copy beside the program.
    const std::string program = folder / "program";
    fs_cdpath.SetString(program.c_str());
    WriteBytes(program + "/basevy/twice.txt", "a");
    WriteBytes(user + "/basevy/twice.txt", "b");
    fileSystem.RemoveFile("twice.txt", "fs_savepath");
    EXPECT_FALSE(fs::exists(program + "/basevy/twice.txt"));
    EXPECT_FALSE(fs::exists(user + "/basevy/twice.txt"));
}

TEST_F(FileSystemTest, TemporaryFilesAndCopies) {
    Start();
    nuFile* temp = fileSystem.MakeTemporaryFile();
    ASSERT_NE(temp, nullptr);
    EXPECT_STREQ(temp->GetName(), "<tempfile>");
    EXPECT_STREQ(temp->GetFullPath(), "<tempfile>");
    EXPECT_EQ(temp->WriteString("scratch"), 7);
    temp->Rewind();
    nuStr text;
    EXPECT_EQ(temp->ReadString(text), 7);
    EXPECT_EQ(text, "scratch");
    fileSystem.CloseFile(temp);

    const std::string bytes = PatternBytes(200000);
    WriteBytes(folder / "from.bin", bytes);
    fileSystem.CopyFile((folder / "from.bin").c_str(), (folder / "deep/er/to.bin").c_str());
    EXPECT_EQ(ReadBytes(folder / "deep/er/to.bin"), bytes);
}

//
// Packs on the search path
//

TEST_F(FileSystemTest, PackMembersAreFoundBehindTheirFolderAndQueriedWithoutOpening) {
    WriteBytes(install + "/basevy/loose.txt", "loose beats the pack");
    MemoryPack* pack = nullptr;
    fileSystem.SetPackMounter([&](const char* root, const char* folderName, const char*) {
        std::vector<std::unique_ptr<fsSearchPack>> packs;
        if (std::string(root) == install && std::string(folderName) == "basevy") {
            auto made = std::make_unique<MemoryPack>(
                install + "/basevy/pak0.pk4",
                std::map<std::string, std::string>{{"loose.txt", "packed"}, {"maps/a.map", "map bytes"}},
                true);
            pack = made.get();
            packs.push_back(std::move(made));
        }
        return packs;
    });
    Start();
    ASSERT_NE(pack, nullptr);

    EXPECT_EQ(ReadWhole("loose.txt"), "loose beats the pack");
    EXPECT_FALSE(pack->wasReferenced);

    // Found with the no-reference flag the pack stays unreferenced; any other search marks it.
    fsSearchPack* found = nullptr;
    nuFile* file = fileSystem.OpenFileRead("maps/a.map", FSFLAG_SEARCH_PAKS | FSFLAG_PURE_NOREF, &found);
    ASSERT_NE(file, nullptr);
    fileSystem.CloseFile(file);
    EXPECT_EQ(found, pack);
    EXPECT_FALSE(pack->wasReferenced);
    EXPECT_EQ(pack->opens, 1);

    // A length query opens no member; the stamp says pack.
    int64_t stamp = 1;
    EXPECT_EQ(fileSystem.ReadFile("MAPS/A.MAP", nullptr, &stamp), 9);
    EXPECT_EQ(stamp, 0);
    EXPECT_EQ(fileSystem.ReadFileContentStamp("maps/a.map", nullptr, &stamp), 9);
    EXPECT_LT(stamp, -1);
    EXPECT_EQ(pack->opens, 1);
    EXPECT_TRUE(pack->wasReferenced);

    int64_t openedStamp = 0;
    void* buffer = nullptr;
    EXPECT_EQ(fileSystem.ReadFileContentStamp("maps/a.map", &buffer, &openedStamp), 9);
    EXPECT_EQ(openedStamp, stamp);
    EXPECT_STREQ(static_cast<const char*>(buffer), "map bytes");
    fileSystem.FreeFile(buffer);
    EXPECT_EQ(pack->opens, 2);

    EXPECT_TRUE(fileSystem.FileIsInPAK("/maps/a.map"));
    EXPECT_FALSE(fileSystem.FileIsInPAK("maps/../maps/a.map"));
    EXPECT_EQ(fileSystem.ClassifyFileSource("maps/a.map"), 1);
    EXPECT_EQ(fileSystem.ClassifyFileSource("loose.txt"), 2);
    EXPECT_EQ(fileSystem.ClassifyFileSource("nowhere.txt"), 0);
    // Members of packs in another game folder are filtered out.
    EXPECT_EQ(fileSystem.OpenFileReadSearch2("maps/a.map", 0, "base"), nullptr);
}

//
// Counters and small operations
//

TEST_F(FileSystemTest, ReadCounterSaturatesAndUpdatesTheLoadingScreenOnItsOwnThread) {
    static int updates = 0;
    updates = 0;
    fileSystem.SetLoadingScreenUpdate([] { updates++; });
    fileSystem.AddToReadCount(0);
    fileSystem.AddToReadCount(-5);
    EXPECT_EQ(fileSystem.GetReadCount(), 0);
    fileSystem.AddToReadCount(0x100000 - 1);
    EXPECT_EQ(updates, 0);
    fileSystem.AddToReadCount(1);
    EXPECT_EQ(updates, 1);
    std::thread other([&] { fileSystem.AddToReadCount(0x100000); });
    other.join();
    EXPECT_EQ(updates, 1);
    fileSystem.AddToReadCount(0x7fffffff);
    EXPECT_EQ(fileSystem.GetReadCount(), 0x7fffffff);
    fileSystem.ResetReadCount();
    EXPECT_EQ(fileSystem.GetReadCount(), 0);
}

TEST_F(FileSystemTest, FilenameCompareAndRelativePathsOfOSPaths) {
    struct compare_t {
        const char* a;
        const char* b;
        bool differ;
    };
    const compare_t compares[] = {
        {"Maps/A.map", "maps/a.MAP", false},
        {"maps\\a.map", "maps/a.map", false},
        {"c:a", "c/a", false},
        {"maps/a.map", "maps/a.mapx", true},
        {"\xc4", "\xe4", true},
    };
    for (const compare_t& c : compares) {
        EXPECT_EQ(fileSystem.FilenameCompare(c.a, c.b), c.differ) << c.a << " " << c.b;
    }

    struct relative_t {
        const char* osPath;
        const char* relative;
    };
    const relative_t relatives[] = {
        {"/games/basevy/maps/a.map", "maps/a.map"},
        {"C:\\games\\base\\maps\\a.map", "maps\\a.map"},
        {"/x/database/y", ""},
        {"/x/base", ""},
    };
    for (const relative_t& r : relatives) {
        EXPECT_STREQ(fileSystem.OSPathToRelativePath(r.osPath), r.relative) << r.osPath;
    }
    EXPECT_EQ(host.common.developerWarnings.back(),
              "nuFileSystem::OSPathToRelativePath failed on /x/database/y");
}

//
// Pk4 packs mounted from the game folders
//

TEST_F(FileSystemTest, PackMembersAreReadThroughTheService) {
    const std::string map(120000, 'm');
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak0.pk4",
                              {{"maps/a.map", map}, {"Sound\\Door.ogg", "door", true}, {"empty.txt", ""}}));
    Start();

    std::vector<std::string> order = fileSystem.DescribeSearchPath();
    const auto at = std::find(order.begin(), order.end(), install + "/basevy");
    ASSERT_NE(at, order.end());
    ASSERT_NE(at + 1, order.end());
    EXPECT_EQ(*(at + 1), install + "/basevy/pak0.pk4");
    EXPECT_NE(host.common.printed.find("Loaded pk4 " + install + "/basevy/pak0.pk4 with checksum 0x"),
              std::string::npos);

    nuFile* file = fileSystem.OpenFileRead("MAPS/A.map", FSFLAG_SEARCH_DIRS | FSFLAG_SEARCH_PAKS);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->GetFullPath()), install + "/basevy/pak0.pk4/MAPS/A.map");
    EXPECT_EQ(file->Length(), 120000);
    EXPECT_LT(file->ContentStamp(), -1);
    std::string bytes(120000, '\0');
    EXPECT_EQ(file->Read(bytes.data(), 120000), 120000);
    EXPECT_EQ(bytes, map);
    fileSystem.CloseFile(file);

    EXPECT_EQ(ReadWhole("maps/a.map"), map);
    EXPECT_EQ(ReadWhole("sound/door.ogg"), "door");
    EXPECT_EQ(ReadWhole("empty.txt"), "");
    EXPECT_EQ(ReadWhole("maps/b.map"), "<missing>");
}

TEST_F(FileSystemTest, PacksAndLooseFilesAreSearchedInOrder) {
    // Name order is pak10, pak0, pak1, zz (wider numbers first); the last is searched first,
    // every loose folder before its own packs, and the install root before the user's.
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak10.pk4", {{"a.txt", "pak10"}, {"d.txt", "pak10"}}));
    ASSERT_TRUE(WritePackFile(
        install + "/basevy/pak0.pk4",
        {{"a.txt", "pak0"}, {"b.txt", "pak0"}, {"c.txt", "pak0"}, {"e.txt", "pak0"}, {"f.txt", "pak0"}}));
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak1.pk4", {{"a.txt", "pak1"}, {"b.txt", "pak1"}}));
    ASSERT_TRUE(WritePackFile(install + "/basevy/zz.pk4", {{"g.txt", "zz"}, {"h.txt", "zz"}}));
    WriteBytes(install + "/basevy/c.txt", "loose install");
    WriteBytes(user + "/basevy/e.txt", "loose user");
    WriteBytes(user + "/basevy/h.txt", "loose user");
    ASSERT_TRUE(WritePackFile(user + "/basevy/pak0.pk4", {{"g.txt", "user pak0"}, {"i.txt", "user pak0"}}));
    WriteBytes(install + "/base/f.txt", "loose base");
    WriteBytes(install + "/base/i.txt", "loose base");
    Start();

    const struct {
        const char* path;
        const char* from;
    } cases[] = {
        {"a.txt", "pak1"},          // the last numbered pack wins
        {"b.txt", "pak1"},          // over an earlier one
        {"d.txt", "pak10"},         // two digits sort before one
        {"c.txt", "loose install"}, // a folder beats its packs
        {"e.txt", "pak0"},          // the install root's packs beat the user's folder
        {"h.txt", "zz"},            // a named pack is searched before the numbered ones
        {"g.txt", "zz"},            // and before another root's pack of the same member
        {"f.txt", "pak0"},          // the game folder's packs beat base's loose files
        {"i.txt", "user pak0"},     // and so do the user root's
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWhole(c.path), c.from) << c.path;
    }
    std::vector<std::string> order = fileSystem.DescribeSearchPath();
    const auto at = std::find(order.begin(), order.end(), install + "/basevy");
    ASSERT_LT(at + 4, order.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 5),
              (std::vector<std::string>{install + "/basevy", install + "/basevy/zz.pk4",
                                        install + "/basevy/pak1.pk4", install + "/basevy/pak0.pk4",
                                        install + "/basevy/pak10.pk4"}));
}

TEST_F(FileSystemTest, PackMemberNamesThatAreNotPortableAreNeverReached) {
    // Each member name folds (':' and '\\' as '/') to a game path the service accepts, so
    // only the pack's own refusal keeps it out of reach.
    const struct {
        const char* member;
        const char* asked;
        const char* warned; // the member as the warning names it: folded
    } cases[] = {
        {"maps/b.map:stream", "maps/b.map/stream", "Ignoring file 1 'maps/b.map:stream'"},
        {"C:maps/c.map", "c/maps/c.map", "Ignoring file 2 'c:maps/c.map'"},
        {"maps\\d.map:x", "maps/d.map/x", "Ignoring file 3 'maps/d.map:x'"},
    };
    std::vector<packEntry_t> entries = {{"maps/safe.map", "safe"}};
    for (const auto& c : cases) {
        entries.push_back({c.member, "hidden"});
    }
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak0.pk4", entries));
    Start();

    EXPECT_EQ(ReadWhole("maps/safe.map"), "safe");
    for (const auto& c : cases) {
        EXPECT_EQ(ReadWhole(c.asked), "<missing>") << c.member;
        EXPECT_EQ(fileSystem.OpenFileRead(c.asked, FSFLAG_SEARCH_DIRS | FSFLAG_SEARCH_PAKS), nullptr)
            << c.member;
        const bool warned =
            std::any_of(host.common.developerWarnings.begin(), host.common.developerWarnings.end(),
                        [&](const std::string& w) { return w.rfind(c.warned, 0) == 0; });
        EXPECT_TRUE(warned) << c.member << "\n" << testing::PrintToString(host.common.developerWarnings);
    }
}

TEST_F(FileSystemTest, DamagedPacksAreRefusedAndTheRestMount) {
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak0.pk4", {{"a.txt", "pak0"}}));
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak2.pk4", {{"c.txt", "pak2"}}));
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak1.pk4", {{"a.txt", "pak1"}, {"b.txt", "pak1"}}));
    const std::string damaged = install + "/basevy/pak1.pk4";
    std::string bytes = ReadWholeFile(damaged);
    const zipLayout_t layout = ReadZipLayout(bytes);
    ASSERT_NE(layout.endRecord, std::string::npos);
    // The end record's central-directory offset points past the file.
    PutLittle32(bytes, layout.endRecord + 16, static_cast<uint32_t>(bytes.size() + 1000));
    ASSERT_TRUE(WriteWholeFile(damaged, bytes));
    ASSERT_TRUE(WriteWholeFile(install + "/basevy/junk.pk4", "this is not an archive"));
    Start();

    EXPECT_EQ(ReadWhole("a.txt"), "pak0");
    EXPECT_EQ(ReadWhole("b.txt"), "<missing>");
    EXPECT_EQ(ReadWhole("c.txt"), "pak2");
    const std::vector<std::string> order = fileSystem.DescribeSearchPath();
    EXPECT_EQ(std::count(order.begin(), order.end(), damaged), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), install + "/basevy/junk.pk4"), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), install + "/basevy/pak2.pk4"), 1);
    for (const std::string& path : {damaged, install + "/basevy/junk.pk4"}) {
        const bool warned =
            std::any_of(host.common.developerWarnings.begin(), host.common.developerWarnings.end(),
                        [&](const std::string& w) { return w.find(path) != std::string::npos; });
        EXPECT_TRUE(warned) << path << "\n" << testing::PrintToString(host.common.developerWarnings);
    }
}

TEST_F(FileSystemTest, SameNamedPacksOfOneGameFolderUnderTwoRoots) {
    // Identical: the older (the user root's, mounted first) is dropped. Different: both stay,
    // with a warning, and the install root's is searched first.
    const std::vector<packEntry_t> same = {{"a.txt", "same"}};
    std::filesystem::create_directories(user + "/basevy");
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak0.pk4", same));
    ASSERT_TRUE(WritePackFile(user + "/basevy/pak0.pk4", same));
    ASSERT_TRUE(WritePackFile(install + "/basevy/pak1.pk4", {{"b.txt", "install"}}));
    ASSERT_TRUE(WritePackFile(user + "/basevy/pak1.pk4", {{"b.txt", "user"}, {"u.txt", "user"}}));
    fs_debug.SetInteger(1);
    Start();

    const std::vector<std::string> order = fileSystem.DescribeSearchPath();
    EXPECT_EQ(std::count(order.begin(), order.end(), user + "/basevy/pak0.pk4"), 0);
    EXPECT_EQ(std::count(order.begin(), order.end(), install + "/basevy/pak0.pk4"), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), user + "/basevy/pak1.pk4"), 1);
    EXPECT_NE(host.common.printed.find("Found 2 pk4 file(s) in " + install + "/basevy\n"), std::string::npos);
    EXPECT_NE(host.common.printed.find("Dropping pk4 " + user + "/basevy/pak0.pk4: identical to " + install +
                                       "/basevy/pak0.pk4\n"),
              std::string::npos);
    const std::string older = user + "/basevy/pak1.pk4";
    const std::string newer = install + "/basevy/pak1.pk4";
    EXPECT_NE(
        std::find(host.common.developerWarnings.begin(), host.common.developerWarnings.end(),
                  older + " and " + newer + " have the same name but different contents; using " + newer),
        host.common.developerWarnings.end());
    EXPECT_EQ(ReadWhole("a.txt"), "same");
    EXPECT_EQ(ReadWhole("b.txt"), "install");
    EXPECT_EQ(ReadWhole("u.txt"), "user");
}

} // namespace
