// Operating-system files over runtime-library streams. Reads go in blocks of at most 64 KB
// so that a huge request never reaches the runtime library at once and the file system's
// read counter (which drives the loading screen) advances steadily.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/FileSystem.h"
#include "engine/files/File.h"

namespace {

void CountRead(int32_t bytes) {
    if (nuLib::hostFileSystem != nullptr) {
        nuLib::hostFileSystem->AddToReadCount(bytes);
    }
}

} // namespace

nuFile_Permanent::~nuFile_Permanent() {
    if (stream != nullptr) {
        std::fclose(stream);
    }
}

void nuFile_Permanent::Attach(const char* relativeName, const char* osPath, int32_t openMode, FILE* file,
                              int32_t size, bool sync) {
    if (stream != nullptr && stream != file) {
        std::fclose(stream);
    }
    name = relativeName != nullptr ? relativeName : "";
    fullPath = osPath != nullptr ? osPath : "";
    mode = openMode;
    stream = file;
    fileSize = size;
    handleSync = sync;
}

int32_t nuFile_Permanent::Read(void* buffer, int32_t length) {
    if ((mode & FS_READ) == 0) {
        nuLib::FatalError("nuFile_Permanent::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    if (stream == nullptr || length <= 0 || buffer == nullptr) {
        return 0;
    }
    char* out = static_cast<char*>(buffer);
    int32_t remaining = length;
    bool retried = false;
    while (remaining > 0) {
        const int32_t block = std::min(remaining, READ_BLOCK);
        const int32_t count = nuLib::SizeToInt(std::fread(out, 1, static_cast<size_t>(block), stream),
                                               "nuFile_Permanent::Read");
        if (count == 0) {
            // One empty block may be a transient hiccup; two mean the end of the file.
            if (retried) {
                return length - remaining;
            }
            retried = true;
        }
        CountRead(count);
        out += count;
        remaining -= count;
    }
    return length;
}

int32_t nuFile_Permanent::Write(const void* buffer, int32_t length) {
    if ((mode & FS_WRITE) == 0) {
        nuLib::FatalError("nuFile_Permanent::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    if (stream == nullptr || length <= 0 || buffer == nullptr) {
        return 0;
    }
    const char* in = static_cast<const char*>(buffer);
    int32_t remaining = length;
    bool retried = false;
    while (remaining > 0) {
        const size_t written = std::fwrite(in, 1, static_cast<size_t>(remaining), stream);
        // The runtime library's -1: once the stream has failed, a retry may take bytes into
        // its buffer and report them written although they never reach the disk.
        if (std::ferror(stream)) {
            nuLib::Printf("nuFile_Permanent::Write: -1 bytes written to %s\n", name.c_str());
            return 0;
        }
        const int32_t count = nuLib::SizeToInt(written, "nuFile_Permanent::Write");
        if (count == 0) {
            if (retried) {
                nuLib::Printf("nuFile_Permanent::Write: 0 bytes written to %s\n", name.c_str());
                return 0;
            }
            retried = true;
        }
        fileSize += count;
        in += count;
        remaining -= count;
    }
    if (handleSync) {
        std::fflush(stream);
    }
    return length;
}

int64_t nuFile_Permanent::Timestamp() {
    struct stat info;
    if (stream == nullptr || fstat(fileno(stream), &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_mtime);
}

int32_t nuFile_Permanent::Tell() {
    if (stream == nullptr) {
        return -1;
    }
    return static_cast<int32_t>(std::ftell(stream));
}

void nuFile_Permanent::ForceFlush() {
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
}

void nuFile_Permanent::Flush() {
    if (stream != nullptr) {
        std::fflush(stream);
    }
}

bool nuFile_Permanent::FlushDurable() {
    if (stream == nullptr || std::fflush(stream) != 0) {
        return false;
    }
    if ((mode & FS_WRITE) == 0) {
        return true;
    }
    return fsync(fileno(stream)) == 0;
}

int32_t nuFile_Permanent::Seek(long offset, fsOrigin_t origin) {
    int whence;
    switch (origin) {
    case FS_SEEK_CUR:
        whence = SEEK_CUR;
        break;
    case FS_SEEK_END:
        whence = SEEK_END;
        break;
    case FS_SEEK_SET:
        whence = SEEK_SET;
        break;
    default:
        nuLib::FatalError("nuFile_Permanent::Seek: bad origin for %s\n", name.c_str());
        return -1;
    }
    if (stream == nullptr) {
        return -1;
    }
    return std::fseek(stream, offset, whence) == 0 ? 0 : -1;
}
