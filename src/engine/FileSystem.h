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
};

class nuFileSystem {
public:
    virtual ~nuFileSystem() = default;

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
    // Closes and deletes an open file; null is ignored.
    virtual void CloseFile(nuFile* file) = 0;
    // The game-relative form of an operating-system path: the text behind its first
    // content-directory component ("base", "basevy" or the folder that fs_game or
    // fs_game_base names). Without one, the warning
    // "nuFileSystem::OSPathToRelativePath failed on %s" and an empty text. The text stays
    // valid until the next call.
    virtual const char* OSPathToRelativePath(const char* osPath) = 0;
};
