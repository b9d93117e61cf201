#pragma once
// The file system's interface: one search path of loose game folders and packs under up
// to five roots, the opens and the whole-file operations on game-relative paths ('/'
// separated, relative to a game folder), and the opens of operating-system paths. The
// client implements it (nuFileSystemLocal); library code reaches it through
// nuLib::hostFileSystem, modules through the pointer lent to them.
//
// Calling it before Init is fatal ("Filesystem call made without initialization\n"); a
// missing file is a null file, -1 or false. Paths that would leave their root (".."
// segments, rooted paths, drive letters, backslashes, overlong names, links out of the
// folder) are refused with a developer warning naming the rule, and nothing is touched.

#include <cstdint>

#include "corelib/Defines.h"
#include "engine/File.h"

// The names that ListFiles found in one directory.
class nuFileList {
public:
    virtual ~nuFileList() = default;
    virtual const char* GetBasePath() const = 0;
    virtual int GetNumFiles() const = 0;
    virtual const char* GetFile(int index) const = 0;
};

class nuFileSystem {
public:
    virtual ~nuFileSystem() = default;

    // First start: applies the start-up settings, derives the roots, mounts the search path.
    virtual void Init() = 0;
    // Shuts down keeping what a reload keeps and mounts the search path again.
    virtual void Restart() = 0;
    // Frees the search path; `reloading` keeps the state handed to the next start.
    virtual void Shutdown(bool reloading) = 0;
    // True while the search path is not empty.
    virtual bool IsInitialized() const = 0;
    // True when fs_copyfiles is above 0.
    virtual bool PerformingCopyFiles() const = 0;

    // The game-relative form of an operating-system path: the text behind its first
    // content-folder component ("base", the folders that fs_game and fs_game_base name, or
    // "basevy" under a mod). Without one, the warning
    // "nuFileSystem::OSPathToRelativePath failed on %s" and an empty text. The text stays
    // valid until the next call.
    virtual const char* OSPathToRelativePath(const char* osPath) = 0;
    // The operating-system path of a game path under the root that the setting names
    // (fs_savepath when its value is empty) and the active game folder.
    virtual const char* RelativePathToOSPath(const char* relativePath,
                                             const char* rootVariableName = "fs_savepath") = 0;
    // root + game folder + relative path. The text stays valid until the next call.
    virtual const char* BuildOSPath(const char* base, const char* game, const char* relativePath) = 0;
    // Creates the missing parent folders of an operating-system path of a file.
    virtual void CreateOSPath(const char* osPath) = 0;
    // Whether the game path is found in a pack on the search path; opens nothing.
    virtual bool FileIsInPAK(const char* relativePath) = 0;
    // The platform mask of the known game-binary packs; -1 when none is known.
    virtual int GetOSMask() = 0;

    // Loads a whole file found through the search path into a buffer from the engine heap,
    // with a zero byte after the content. Returns the length, or -1 (and a null buffer)
    // when the file does not exist. With a null buffer only the length (and the stamp) is
    // asked and a pack member is not even opened. The stamp is the modification time of a
    // loose file, 0 for a pack member, -1 when not found.
    virtual int32_t ReadFile(const char* relativePath, void** buffer, int64_t* timestamp = nullptr) = 0;
    // The same; a pack member's stamp is its content stamp (nuFile::ContentStamp).
    virtual int32_t ReadFileContentStamp(const char* relativePath, void** buffer,
                                         int64_t* stamp = nullptr) = 0;
    // Releases a buffer of ReadFile.
    virtual void FreeFile(void* buffer) = 0;
    // Writes a whole buffer under the root that the setting names; the bytes written, or -1
    // when the path is refused or the file cannot be created.
    virtual int32_t WriteFile(const char* relativePath, const void* buffer, int32_t size,
                              const char* rootVariableName = "fs_savepath") = 0;
    // Moves a staged (written and closed) file onto its final name in one step, replacing
    // a file of that name, so readers see the old file or the new one and never a part.
    // Both are relative paths under the root that the setting names. False when the move
    // is refused or fails; the staged file then stays.
    virtual bool PromoteFile(const char* stagedPath, const char* finalPath, const char* rootVariableName) = 0;
    // The same for operating-system paths.
    virtual bool PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) {
        (void)stagedOSPath;
        (void)finalOSPath;
        return false;
    }
    // Removes a file under the root that the setting names; true when it is gone (or was
    // never there), false when the path is refused or the removal fails.
    virtual bool RemoveFileChecked(const char* relativePath, const char* rootVariableName) = 0;
    // The same without a result; "fs_savepath" also removes the copy beside the program.
    virtual void RemoveFile(const char* relativePath, const char* rootVariableName = "fs_savepath") = 0;
    // Removes an operating-system file; 0 on success, -1 on failure.
    virtual int RemoveOSFile(const char* osPath) = 0;
    // While non-zero, every file opened for reading is recorded in the asset list.
    virtual void SetAssetLogging(int logging) = 0;
    virtual bool GetAssetLogging() { return false; }

    // A new empty memory file, and a new unopened operating-system file.
    virtual nuFile* OpenMemoryFile() = 0;
    virtual nuFile* OpenPermanentFile() = 0;
    // Opens a file through the search path (folders and packs), or only from the named game
    // folder; null when it does not exist.
    virtual nuFile* OpenFileReadSearch3(const char* relativePath, int allowCopy, const char* gameDir) = 0;
    // The same through the packs only.
    virtual nuFile* OpenFileReadSearch2(const char* relativePath, int allowCopy, const char* gameDir) = 0;
    // Creates a file under the root that the setting names; null when the path is refused
    // or the file cannot be created.
    virtual nuFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") = 0;
    virtual nuFile* OpenFileAppend(const char* relativePath, bool sync = false,
                                   const char* basePath = "fs_basepath") = 0;
    // The names in a directory with an extension across the search path ("/" lists the
    // folders); freed with FreeFileList. Null while the file system cannot list.
    virtual nuFileList* ListFiles(const char* relativePath, const char* extension, bool sort = false,
                                  bool fullRelativePath = false, const char* gameDir = nullptr) {
        (void)relativePath;
        (void)extension;
        (void)sort;
        (void)fullRelativePath;
        (void)gameDir;
        return nullptr;
    }
    virtual void FreeFileList(nuFileList* fileList) { delete fileList; }
    // 0 read, 1 write, 2 append.
    virtual nuFile* OpenFileByMode(const char* relativePath, int mode) = 0;
    // Operating-system paths, outside every root.
    virtual nuFile* OpenExplicitFileRead(const char* osPath) = 0;
    virtual nuFile* OpenExplicitFileWrite(const char* osPath) = 0;
    virtual nuFile* OpenExplicitFileAppend(const char* osPath, bool sync = false) = 0;
    // Closes and deletes an open file; null is ignored.
    virtual void CloseFile(nuFile* file) = 0;

    // The read counters: bytes read since the last reset. Adding ignores counts of 0 or
    // less and saturates; any thread may call them.
    virtual void ResetReadCount() = 0;
    virtual int32_t GetReadCount() = 0;
    virtual void AddToReadCount(int32_t bytes) = 0;
    // Forgets the cached folder listings.
    virtual void ClearDirCache() = 0;
    virtual bool GetGameDirState() = 0;
    // True when fs_game or fs_game_base names the expansion folder.
    virtual bool RunningExpansionDir() = 0;
    // Copies one operating-system file to another, creating the destination's folders.
    virtual void CopyFile(const char* fromOSPath, const char* toOSPath) = 0;
    // An anonymous temporary file, open for reading and writing; null on failure.
    virtual nuFile* MakeTemporaryFile() = 0;
    // True when two game paths differ (ASCII letter case, '\' and ':' against '/' aside).
    virtual bool FilenameCompare(const char* a, const char* b) const = 0;
    virtual bool IsProductionMode() const = 0;
    // The game folder that writes go to.
    virtual const char* GetGameFolder() const = 0;
    // True once after a pure-mode restart was asked for.
    virtual bool TakeRestartRequest() = 0;
    // 0 absent, 1 only in a pack the game ships with, 2 anywhere else.
    virtual int ClassifyFileSource(const char* relativePath) = 0;
};
