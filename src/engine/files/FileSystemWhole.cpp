// Whole-file operations: files read into one buffer or asked only for their length and
// stamp, whole buffers written, staged files put in place in one step, copies and
// removals. Everything under a root goes through the same path rules as the opens.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "corelib/Heap.h"
#include "engine/Common.h"
#include "engine/files/FileSystemLocal.h"
#include "engine/files/PathSeam.h"
#include "platform/system/Paths.h"

namespace {

// The empty-name warning is given once per process.
bool emptyNameWarned = false;

void DWarning(const char* fmt, const char* a, const char* b = "", const char* c = "") {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DWarning(fmt, a, b, c);
    }
}

} // namespace

int32_t nuFileSystemLocal::ReadWhole(const char* relativePath, void** buffer, int64_t* stamp,
                                     bool contentStamp) {
    CheckInitialized();
    if (stamp != nullptr) {
        *stamp = -1;
    }
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    if (relativePath == nullptr || relativePath[0] == '\0') {
        if (!emptyNameWarned) {
            emptyNameWarned = true;
            nuLib::Warning("nuFileSystemLocal::ReadFile called with empty name; treating as missing file");
        }
        return -1;
    }

    nuFile* file;
    if (buffer != nullptr) {
        file = OpenFileReadSearch3(relativePath, 1, nullptr);
    } else {
        // A length query opens no pack member.
        memberQuery_t query;
        file = OpenFileRead(relativePath, FSFLAG_SEARCH_DIRS | FSFLAG_SEARCH_PAKS, nullptr, false, nullptr,
                            &query);
        if (file == nullptr && query.found) {
            if (stamp != nullptr) {
                *stamp = contentStamp ? nuFile_InZip::MemberContentStamp(query.size, query.crc) : 0;
            }
            return query.size;
        }
    }
    if (file == nullptr) {
        return -1;
    }
    const int32_t length = file->Length();
    if (stamp != nullptr) {
        *stamp = contentStamp ? file->ContentStamp() : file->Timestamp();
    }
    if (buffer == nullptr) {
        CloseFile(file);
        return length;
    }
    buffersHandedOut++;
    buffersLive++;
    char* data = static_cast<char*>(Mem_Alloc(static_cast<size_t>(length) + 1));
    const int32_t got = file->Read(data, length);
    // A file that shrank under us leaves no stale bytes in the buffer.
    std::memset(data + (got > 0 ? got : 0), 0, static_cast<size_t>(length - (got > 0 ? got : 0)) + 1);
    CloseFile(file);
    *buffer = data;
    return length;
}

int32_t nuFileSystemLocal::ReadFile(const char* relativePath, void** buffer, int64_t* timestamp) {
    return ReadWhole(relativePath, buffer, timestamp, false);
}

int32_t nuFileSystemLocal::ReadFileContentStamp(const char* relativePath, void** buffer, int64_t* stamp) {
    return ReadWhole(relativePath, buffer, stamp, true);
}

void nuFileSystemLocal::FreeFile(void* buffer) {
    CheckInitialized();
    if (buffer == nullptr) {
        nuLib::FatalError("nuFileSystemLocal::FreeFile( NULL )");
        return;
    }
    buffersLive--;
    Mem_Free(buffer);
}

int32_t nuFileSystemLocal::WriteFile(const char* relativePath, const void* buffer, int32_t size,
                                     const char* rootVariableName) {
    CheckInitialized();
    if (relativePath == nullptr || buffer == nullptr) {
        nuLib::FatalError("nuFileSystemLocal::WriteFile: NULL parameter");
        return -1;
    }
    const char* reason = nullptr;
    if (!IsSafeRelativePath(relativePath, &reason)) {
        DWarning("nuFileSystemLocal::WriteFile: refusing unsafe relative path (%s)", reason);
        return -1;
    }
    nuFile* file = OpenFileWrite(relativePath, rootVariableName);
    if (file == nullptr) {
        nuLib::Printf("Failed to open %s\n", relativePath);
        return -1;
    }
    const int32_t written = file->Write(buffer, size);
    CloseFile(file);
    return written;
}

void nuFileSystemLocal::CopyFile(const char* fromOSPath, const char* toOSPath) {
    nuLib::Printf("copy %s to %s\n", fromOSPath, toOSPath);
    FILE* source = FopenResolvingCase(fromOSPath, "rb", nullptr);
    if (source == nullptr) {
        return;
    }
    const int64_t length = Sys_OpenFileLength(source);
    if (length < 0 || length > INT_MAX) {
        // Copying a cut file would be worse than not copying.
        nuLib::Printf("could not read source file\n");
        std::fclose(source);
        return;
    }
    char* data = static_cast<char*>(Mem_Alloc(static_cast<size_t>(length) + 1));
    const size_t got = std::fread(data, 1, static_cast<size_t>(length), source);
    std::fclose(source);
    if (got != static_cast<size_t>(length)) {
        Mem_Free(data);
        nuLib::FatalError("short read in nuFileSystemLocal::CopyFile()\n");
        return;
    }
    fsPathSeam::CreateOSPath(toOSPath);
    FILE* destination = std::fopen(toOSPath, "wb");
    if (destination == nullptr) {
        nuLib::Printf("could not create destination file\n");
        Mem_Free(data);
        return;
    }
    const size_t put = std::fwrite(data, 1, static_cast<size_t>(length), destination);
    const bool closed = std::fclose(destination) == 0;
    Mem_Free(data);
    if (put != static_cast<size_t>(length) || !closed) {
        nuLib::FatalError("short write in nuFileSystemLocal::CopyFile()\n");
    }
}

bool nuFileSystemLocal::PromoteFile(const char* stagedPath, const char* finalPath,
                                    const char* rootVariableName) {
    CheckInitialized();
    const char* reason = nullptr;
    if (!IsSafeRelativePath(stagedPath, &reason) || !IsSafeRelativePath(finalPath, &reason)) {
        DWarning("nuFileSystemLocal::PromoteFile: refusing unsafe qpath (%s)",
                 reason != nullptr ? reason : "invalid path");
        return false;
    }
    if (nuStr::Icmp(stagedPath, finalPath) == 0) {
        DWarning("nuFileSystemLocal::PromoteFile: staged and final qpaths are identical", "");
        return false;
    }
    const nuStr root = RootValue(rootVariableName);
    const bool resolveCase = fs_caseSensitiveOS.GetBool();
    const nuStr stagedOS =
        fsPathSeam::BuildOSPath(root.c_str(), activeGameFolder.c_str(), stagedPath, resolveCase);
    const nuStr finalOS =
        fsPathSeam::BuildOSPath(root.c_str(), activeGameFolder.c_str(), finalPath, resolveCase);
    if (!StaysInside(root.c_str(), stagedOS.c_str()) || !StaysInside(root.c_str(), finalOS.c_str())) {
        DWarning("nuFileSystemLocal::PromoteFile: refusing unsafe qpath (%s)",
                 "path leads outside its root through a link");
        return false;
    }
    fsPathSeam::CreateOSPath(finalOS.c_str());
    // rename replaces the target in one step on this platform.
    if (std::rename(stagedOS.c_str(), finalOS.c_str()) != 0) {
        DWarning("Could not atomically promote '%s' to '%s': %s", stagedPath, finalPath,
                 std::strerror(errno));
        return false;
    }
    ClearDirCache();
    return true;
}

bool nuFileSystemLocal::PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) {
    CheckInitialized();
    if (stagedOSPath == nullptr || finalOSPath == nullptr || stagedOSPath[0] == '\0' ||
        finalOSPath[0] == '\0') {
        return false;
    }
    fsPathSeam::CreateOSPath(finalOSPath);
    if (std::rename(stagedOSPath, finalOSPath) != 0) {
        DWarning("Could not atomically promote '%s' to '%s': %s", stagedOSPath, finalOSPath,
                 std::strerror(errno));
        return false;
    }
    ClearDirCache();
    return true;
}

bool nuFileSystemLocal::RemoveFileChecked(const char* relativePath, const char* rootVariableName) {
    if (!IsInitialized()) {
        DWarning("nuFileSystemLocal::RemoveFileChecked: filesystem is not initialized", "");
        return false;
    }
    const char* reason = nullptr;
    if (!IsSafeRelativePath(relativePath, &reason)) {
        DWarning("nuFileSystemLocal::RemoveFileChecked: refusing unsafe relative path (%s)",
                 reason != nullptr ? reason : "invalid path");
        return false;
    }
    if (rootVariableName == nullptr || rootVariableName[0] == '\0') {
        DWarning("nuFileSystemLocal::RemoveFileChecked: writable root is empty", "");
        return false;
    }
    // Only fs_savepath may stand in for itself: removing under an unset root must not
    // remove from another one.
    const nuStr named = OwnRootValue(rootVariableName);
    if (named.IsEmpty()) {
        if (nuStr::Icmp(rootVariableName, "fs_savepath") != 0) {
            DWarning("nuFileSystemLocal::RemoveFileChecked: writable root '%s' is unset", rootVariableName);
        } else {
            DWarning("nuFileSystemLocal::RemoveFileChecked: fs_savepath is unset", "");
        }
        return false;
    }
    const nuStr osPath = fsPathSeam::BuildOSPath(named.c_str(), activeGameFolder.c_str(), relativePath,
                                                 fs_caseSensitiveOS.GetBool());
    if (!StaysInside(named.c_str(), osPath.c_str())) {
        DWarning("nuFileSystemLocal::RemoveFileChecked: refusing unsafe relative path (%s)",
                 "path leads outside its root through a link");
        return false;
    }
    if (std::remove(osPath.c_str()) != 0 && errno != ENOENT) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("Could not remove '%s' from '%s' (error %d)", relativePath,
                                        rootVariableName, errno);
        }
        return false;
    }
    ClearDirCache();
    return true;
}

void nuFileSystemLocal::RemoveFile(const char* relativePath, const char* rootVariableName) {
    const char* reason = nullptr;
    if (!IsSafeRelativePath(relativePath, &reason)) {
        DWarning("nuFileSystemLocal::RemoveFile: refusing unsafe relative path (%s)", reason);
        return;
    }
    auto removeUnder = [&](const char* root) {
        const nuStr osPath = fsPathSeam::BuildOSPath(root, activeGameFolder.c_str(), relativePath,
                                                     fs_caseSensitiveOS.GetBool());
        if (StaysInside(root, osPath.c_str())) {
            std::remove(osPath.c_str());
        }
    };
    if (rootVariableName == nullptr || nuStr::Icmp(rootVariableName, "fs_savepath") != 0) {
        const nuStr root = RootValue(rootVariableName);
        if (!root.IsEmpty()) {
            removeUnder(root.c_str());
        }
    } else {
        if (fs_cdpath.GetString()[0] != '\0') {
            removeUnder(fs_cdpath.GetString());
        }
        if (fs_savepath.GetString()[0] != '\0' &&
            nuStr::Icmp(fs_savepath.GetString(), fs_cdpath.GetString()) != 0) {
            removeUnder(fs_savepath.GetString());
        }
    }
    ClearDirCache();
}

int nuFileSystemLocal::RemoveOSFile(const char* osPath) {
    const int result = osPath != nullptr ? std::remove(osPath) : -1;
    ClearDirCache();
    return result;
}
