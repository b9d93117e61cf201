// Members of packs. A compressed member cannot be positioned directly, so seeking inflates
// again: backwards from the member's start, forwards only over the skipped bytes.

#include <algorithm>

#include "engine/Common.h"
#include "engine/FileSystem.h"
#include "engine/files/File.h"

nuFile_InZip::nuFile_InZip(const char* relativeName, const char* fullPath,
                           std::unique_ptr<nuPackMemberSource> reader, int32_t centralPosition, int32_t size,
                           int32_t packChecksum, int32_t crc)
    : name(relativeName != nullptr ? relativeName : "invalid"), fullPath(fullPath != nullptr ? fullPath : ""),
      reader(std::move(reader)), centralPosition(centralPosition), fileSize(size), packChecksum(packChecksum),
      crc32(crc) {}

int64_t nuFile_InZip::MemberContentStamp(int32_t size, int32_t crc) {
    const uint64_t identity =
        (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | static_cast<uint32_t>(crc);
    return -2 - static_cast<int64_t>(identity & 0x3FFFFFFFFFFFFFFFull);
}

int32_t nuFile_InZip::Read(void* buffer, int32_t length) {
    if (length <= 0 || buffer == nullptr || reader == nullptr) {
        return 0;
    }
    char* out = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < length) {
        const int32_t block = std::min(length - total, READ_BLOCK);
        const int32_t got = reader->ReadCurrent(out + total, block);
        if (got <= 0) {
            // The first block's end or failure code goes back as it came.
            return total == 0 ? got : total;
        }
        if (nuLib::hostFileSystem != nullptr) {
            nuLib::hostFileSystem->AddToReadCount(got);
        }
        total += got;
        if (got < block) {
            break;
        }
    }
    return total;
}

int32_t nuFile_InZip::Write(const void*, int32_t) {
    nuLib::FatalError("nuFile_InZip::Write: cannot write to the zipped file %s", name.c_str());
    return 0;
}

void nuFile_InZip::ForceFlush() {
    nuLib::FatalError("nuFile_InZip::ForceFlush: cannot flush the zipped file %s", name.c_str());
}

void nuFile_InZip::Flush() {
    nuLib::FatalError("nuFile_InZip::Flush: cannot flush the zipped file %s", name.c_str());
}

int32_t nuFile_InZip::Tell() {
    if (reader == nullptr) {
        return NO_MEMBER;
    }
    return reader->TellCurrent();
}

int32_t nuFile_InZip::Skip(int64_t count) {
    char scratch[SKIP_BLOCK];
    int64_t skipped = 0;
    while (skipped < count - SKIP_BLOCK) {
        if (reader->ReadCurrent(scratch, SKIP_BLOCK) != SKIP_BLOCK) {
            return -1;
        }
        skipped += SKIP_BLOCK;
        // A long skip would freeze the main thread's screen otherwise.
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->MainThreadHook();
        }
    }
    const int32_t rest = static_cast<int32_t>(count - skipped);
    if (rest == 0) {
        return 0;
    }
    return reader->ReadCurrent(scratch, rest) == rest ? 0 : -1;
}

int32_t nuFile_InZip::Seek(long offset, fsOrigin_t origin) {
    int64_t target = offset;
    switch (origin) {
    case FS_SEEK_CUR:
        if (offset < 0 || reader == nullptr) {
            return -1;
        }
        return Skip(offset);
    case FS_SEEK_END:
        target = static_cast<int64_t>(fileSize) - offset;
        if (target < 0) {
            return -1;
        }
        break;
    case FS_SEEK_SET:
        break;
    default:
        nuLib::FatalError("nuFile_InZip::Seek: bad origin for %s\n", name.c_str());
        return -1;
    }
    if (reader == nullptr || !reader->Reopen()) {
        return -1;
    }
    if (target == 0) {
        return 0;
    }
    if (target < 0) {
        return -1;
    }
    return Skip(target);
}
