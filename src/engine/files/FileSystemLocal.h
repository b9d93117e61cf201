#pragma once
// nuFileSystemLocal: the client's file system. It owns the search path, an ordered list of
// loose game folders and packs under up to five roots (fs_devpath searched first, then
// fs_cdpath, fs_basepath, fs_cachepath and fs_savepath), built at start-up from the
// console variables; every read of game content goes through it, and every write of user
// data goes under a root it names.
//
// Game-relative paths from content, commands and mods never leave their root: reads refuse
// ".." and "::", writes, removals and promotions refuse whatever the portable-path rules
// refuse, and neither follows a link out of the folder it searched.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/Str.h"
#include "engine/CVar.h"
#include "engine/FileSystem.h"
#include "engine/files/File.h"
#include "engine/files/PackMount.h"
#include "engine/files/PackSeam.h"

// The file system's console variables.
extern nuCVar fs_basepath;
extern nuCVar fs_homepath;
extern nuCVar fs_savepath;
extern nuCVar fs_cachepath;
extern nuCVar fs_cdpath;
extern nuCVar fs_devpath;
extern nuCVar fs_game;
extern nuCVar fs_game_base;
extern nuCVar fs_sorvathpath;
extern nuCVar fs_sorvathActive;
extern nuCVar fs_copyfiles;
extern nuCVar fs_restrict;
extern nuCVar fs_debug;
extern nuCVar fs_caseSensitiveOS;
extern nuCVar fs_searchAddons;
extern nuCVar fs_validateOfficialPaks;
extern nuCVar fs_cacheVerifiedPaks;
extern nuCVar fs_cacheLooseDirectories;

// Search flags of OpenFileRead.
enum fsSearchFlags_t {
    FSFLAG_SEARCH_DIRS = 1,    // loose folders of the search path
    FSFLAG_SEARCH_PAKS = 2,    // packs of the search path
    FSFLAG_PURE_NOREF = 4,     // a pack found does not become referenced
    FSFLAG_BINARY_ONLY = 8,    // only packs that hold "binary.conf"
    FSFLAG_SEARCH_ADDONS = 16, // then the addon packs kept off the search path
};

// Asked of OpenFileRead instead of opening a pack member.
struct memberQuery_t {
    bool found = false;
    int32_t size = -1;
    int32_t crc = 0;
};

struct looseFolder_t {
    nuStr root;   // the root itself, e.g. the value of fs_basepath
    nuStr folder; // the game folder under it, e.g. "basevy"
};

// One entry of the search path: a loose folder or a pack, never both.
struct searchEntry_t {
    std::unique_ptr<fsSearchPack> pack;
    std::unique_ptr<looseFolder_t> dir;
};

class nuFileSystemLocal : public nuFileSystem {
public:
    nuFileSystemLocal();
    ~nuFileSystemLocal() override;

    void Init() override;
    void Restart() override;
    void Shutdown(bool reloading) override;
    bool IsInitialized() const override { return !searchPath.empty(); }
    bool PerformingCopyFiles() const override { return fs_copyfiles.GetInteger() > 0; }

    const char* OSPathToRelativePath(const char* osPath) override;
    const char* RelativePathToOSPath(const char* relativePath,
                                     const char* rootVariableName = "fs_savepath") override;
    const char* BuildOSPath(const char* base, const char* game, const char* relativePath) override;
    void CreateOSPath(const char* osPath) override;
    bool FileIsInPAK(const char* relativePath) override;
    int GetOSMask() override { return -1; }

    int32_t ReadFile(const char* relativePath, void** buffer, int64_t* timestamp = nullptr) override;
    int32_t ReadFileContentStamp(const char* relativePath, void** buffer, int64_t* stamp = nullptr) override;
    void FreeFile(void* buffer) override;
    int32_t WriteFile(const char* relativePath, const void* buffer, int32_t size,
                      const char* rootVariableName = "fs_savepath") override;
    bool PromoteFile(const char* stagedPath, const char* finalPath, const char* rootVariableName) override;
    bool PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) override;
    bool RemoveFileChecked(const char* relativePath, const char* rootVariableName) override;
    void RemoveFile(const char* relativePath, const char* rootVariableName = "fs_savepath") override;
    int RemoveOSFile(const char* osPath) override;
    void SetAssetLogging(int logging) override { assetLogging = logging; }
    bool GetAssetLogging() override { return assetLogging != 0; }

    nuFile* OpenMemoryFile() override { return new nuFile_Memory(); }
    nuFile* OpenPermanentFile() override { return new nuFile_Permanent(); }
    nuFile* OpenFileReadSearch3(const char* relativePath, int allowCopy, const char* gameDir) override;
    nuFile* OpenFileReadSearch2(const char* relativePath, int allowCopy, const char* gameDir) override;
    nuFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") override;
    nuFile* OpenFileAppend(const char* relativePath, bool sync = false,
                           const char* basePath = "fs_basepath") override;
    nuFile* OpenFileByMode(const char* relativePath, int mode) override;
    nuFile* OpenExplicitFileRead(const char* osPath) override;
    nuFile* OpenExplicitFileWrite(const char* osPath) override;
    nuFile* OpenExplicitFileAppend(const char* osPath, bool sync = false) override;
    void CloseFile(nuFile* file) override;

    void ResetReadCount() override;
    int32_t GetReadCount() override;
    void AddToReadCount(int32_t bytes) override;
    void ClearDirCache() override { dirCacheCount = 0; }
    bool GetGameDirState() override { return false; }
    bool RunningExpansionDir() override;
    void CopyFile(const char* fromOSPath, const char* toOSPath) override;
    nuFile* MakeTemporaryFile() override;
    bool FilenameCompare(const char* a, const char* b) const override;
    bool IsProductionMode() const override;
    const char* GetGameFolder() const override { return activeGameFolder.c_str(); }
    bool TakeRestartRequest() override;
    int ClassifyFileSource(const char* relativePath) override;

    // The search proper: loose folders and packs as the flags say. `foundInPack` receives
    // the pack a file came from; with a query a pack member is not opened (null comes back
    // and the query holds its size and CRC-32).
    nuFile* OpenFileRead(const char* relativePath, int searchFlags, fsSearchPack** foundInPack = nullptr,
                         bool allowCopyFiles = true, const char* gameFolderFilter = nullptr,
                         memberQuery_t* query = nullptr);

    // Opens an operating-system path; when that fails and fs_caseSensitiveOS is set, the
    // path is looked up ignoring letter case. `correctedName` receives the file name as
    // found on disk.
    FILE* FopenResolvingCase(const char* osPath, const char* mode, nuStr* correctedName);
    // The same; on success the path's file name becomes the one found on disk.
    FILE* FopenCorrectingName(nuStr& osPath, const char* mode);

    // Where the packs of a mounted folder come from: the pk4 folder mounter unless replaced.
    void SetPackMounter(fsPackMounter_t mounter) { packMounter = std::move(mounter); }
    // Called on the owner thread whenever another megabyte has been read.
    void SetLoadingScreenUpdate(void (*update)()) { loadingScreenUpdate = update; }

    // The search path from the head, as "root/folder" for folders and the OS path of packs.
    std::vector<std::string> DescribeSearchPath() const;
    // The game paths recorded while asset logging was on.
    const std::vector<std::string>& GetAssetList() const { return assetList; }
    int32_t GetBuffersLive() const { return buffersLive; }

    // Game paths longer than this, or with a segment longer than the last, are refused:
    // an operating-system path cannot hold them.
    static constexpr int MAX_RELATIVE_PATH = 1023;
    static constexpr int MAX_SEGMENT = 255;

private:
    void MountSearchPaths();
    void MountGameFolder(const char* folder);
    void MountDirectory(const char* root, const char* folder);
    // Drops an older pack of the same file name in a folder of the same name when it is
    // identical to the new one; warns when the two differ (the new one is searched first).
    // `mounting` are the packs of the folder being mounted, not yet on the search path.
    void DropDuplicatePacks(const fsSearchPack& pack, const char* folder,
                            std::vector<std::unique_ptr<fsSearchPack>>& mounting);
    bool NeedsRuntimeBaseUnderMod() const;
    // Whether a game folder named by a setting may be mounted; the reason when not.
    bool CheckGameDir(const char* folder, nuStr& reason) const;

    void CheckInitialized() const;
    // The portable-path rules plus the length limits: true when the path may be written,
    // removed or promoted; the reason otherwise.
    bool IsSafeRelativePath(const char* relativePath, const char** reason) const;
    // The value of a root setting; fs_savepath when the named one is empty.
    static nuStr RootValue(const char* rootVariableName);
    // The value of the named setting itself.
    static nuStr OwnRootValue(const char* rootVariableName);
    // Whether the operating-system path, followed through its links, stays inside `root`.
    // Paths not there yet count from their nearest existing folder.
    static bool StaysInside(const char* root, const char* osPath);
    void RecordAssetName(const char* relativePath);
    FILE* OpenWritable(const char* caller, const char* relativePath, const char* rootVariableName,
                       const char* mode, nuStr& osPath);
    int32_t ReadWhole(const char* relativePath, void** buffer, int64_t* stamp, bool contentStamp);

    std::vector<searchEntry_t> searchPath; // the head first
    std::vector<searchEntry_t> addonPacks; // addon packs kept off the search path

    mutable std::mutex readCountLock;
    int32_t bytesRead = 0;
    int32_t bytesSinceUpdate = 0;
    std::thread::id ownerThread;
    void (*loadingScreenUpdate)() = nullptr;

    int32_t buffersHandedOut = 0;
    int32_t buffersLive = 0;
    nuStr activeGameFolder;
    int assetLogging = 0;
    std::vector<std::string> assetList;
    bool looseGeneratedImageRead = false;
    bool pureRestartRequested = false;
    int dirCacheCount = 0;

    fsPackMounter_t packMounter = MountFolderPacks;

    nuStr osPathBuffer;       // the last answer of BuildOSPath and RelativePathToOSPath
    nuStr relativePathBuffer; // the last answer of OSPathToRelativePath
};
