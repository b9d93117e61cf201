#pragma once
// The file system as library code sees it: open files, and the calls that open, create
// and close them. The engine core implements both; library code reaches the file system
// through nuLib::hostFileSystem.

#include <cstdint>

#include "corelib/Defines.h"

// Seek origins of nuFile::Seek.
enum fsOrigin_t {
    FS_SEEK_CUR = 0,
    FS_SEEK_END = 1,
    FS_SEEK_SET = 2,
};

class nuFile {
public:
    virtual ~nuFile() = default;

    // Bytes read or written; fewer than asked at the end of the file or on a failure.
    virtual int32_t Read(void* buffer, int32_t length) = 0;
    virtual int32_t Write(const void* buffer, int32_t length) = 0;
    virtual int32_t Length() = 0;
    virtual int32_t Tell() = 0;
    // 0 on success, -1 when the position cannot be reached.
    virtual int32_t Seek(long offset, fsOrigin_t origin) = 0;
    // Modification time; 0 for files inside packs and for memory files.
    virtual uint32_t Timestamp() = 0;
    // The operating-system path the file was opened under.
    virtual const char* GetFullPath() = 0;
    // Formats at most 4094 characters (longer text is cut), writes every "\n" as "\r\n"
    // and returns what Write returned.
    virtual int32_t Printf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Formats at most 4095 characters with FS_WriteFloatString (corelib/FileFormat.h: a
    // bare "%f" without trailing zeros, backslash escapes) and writes them unchanged;
    // returns what Write returned.
    virtual int32_t WriteFloatString(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Writes out what the file buffers and commits it to the disk; false when that fails,
    // so a writer can tell a complete file from a cut one before it puts the file in place.
    // A file that buffers nothing has nothing to commit.
    virtual bool FlushDurable() { return true; }
    // Hands the file's buffer to the operating system.
    virtual void Flush() {}
    // Switches the file to unbuffered writing.
    virtual void ForceFlush() {}
};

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

    // The search paths exist.
    virtual bool IsInitialized() const { return true; }

    // Loads a whole file found through the search paths into a buffer that the file system
    // owns, with a zero byte after the content. Returns the length, or -1 (and a null
    // buffer) when the file does not exist. With a null buffer only the length is asked.
    virtual int32_t ReadFile(const char* relativePath, void** buffer, uint32_t* timestamp = nullptr) = 0;
    // Releases a buffer that ReadFile returned; null is ignored.
    virtual void FreeFile(void* buffer) = 0;
    // Opens a file through the search paths, or from the named game directory; null when
    // it does not exist.
    virtual nuFile* OpenFileReadSearch3(const char* relativePath, int allowCopy, const char* gameDir) = 0;
    // Opens an operating-system path for reading; null when it cannot.
    virtual nuFile* OpenExplicitFileRead(const char* osPath) = 0;
    // Creates a file under the directory that the setting `basePath` names; null when the
    // path is refused or cannot be created.
    virtual nuFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") = 0;
    // Creates an operating-system path; null when it cannot.
    virtual nuFile* OpenExplicitFileWrite(const char* osPath) = 0;
    // Opens a file under the base path for appending, creating it when missing; null when the
    // path is refused or the file cannot be opened.
    virtual nuFile* OpenFileAppend(const char* relativePath, bool sync = false,
                                   const char* basePath = "fs_savepath") {
        (void)relativePath;
        (void)sync;
        (void)basePath;
        return nullptr;
    }
    // The names in a directory with an extension across the search paths ("/" lists the
    // folders); freed with FreeFileList. Null when the file system cannot list.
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
    // The operating-system path of a file below the directory that the setting names.
    virtual const char* RelativePathToOSPath(const char* relativePath, const char* basePath = "fs_savepath") {
        (void)relativePath;
        (void)basePath;
        return "";
    }
    // Closes and deletes an open file; null is ignored.
    virtual void CloseFile(nuFile* file) = 0;
    // Moves a staged (written and closed) file onto its final name in one step, replacing
    // a file of that name, so readers see the old file or the new one and never a part.
    // Both are relative paths under the directory that the setting `rootVariableName`
    // names. False when the move is refused or fails; the staged file then stays. A file
    // system that cannot move files refuses.
    virtual bool PromoteFile(const char* stagedPath, const char* finalPath, const char* rootVariableName) {
        (void)stagedPath;
        (void)finalPath;
        (void)rootVariableName;
        return false;
    }
    // The same for operating-system paths.
    virtual bool PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) {
        (void)stagedOSPath;
        (void)finalOSPath;
        return false;
    }
    // Removes a file under the directory that the setting names; true when it is gone (or
    // was never there), false when the path is refused or the removal fails.
    virtual bool RemoveFileChecked(const char* relativePath, const char* rootVariableName) {
        (void)relativePath;
        (void)rootVariableName;
        return false;
    }
    // Removes an operating-system file; 0 on success, -1 on failure.
    virtual int RemoveOSFile(const char* osPath) {
        (void)osPath;
        return -1;
    }
    // The game-relative form of an operating-system path: the text behind its first
    // content-directory component ("base", "basevy" or the folder that fs_game or
    // fs_game_base names). Without one, the warning
    // "nuFileSystem::OSPathToRelativePath failed on %s" and an empty text. The text stays
    // valid until the next call.
    virtual const char* OSPathToRelativePath(const char* osPath) = 0;
};
