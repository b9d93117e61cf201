// Reading one pack member. Each opened member gets a minizip handle of its own on the
// pack's open file and jumps straight to the entry position recorded when the pack was
// indexed; the end records it needs first come from the copy the pack took at mount time.

#include "engine/files/PackMemberReader.h"

#include <unzip.h>

#include "corelib/Lib.h"
#include "engine/Common.h"
#include "engine/files/Pack.h"
#include "engine/files/PackStream.h"

namespace {

constexpr int32_t READ_BLOCK = 65536;
constexpr int32_t SKIP_BLOCK = 32768;
// The read window of a member's stream: minizip reads compressed data in 16 KB blocks.
constexpr int MEMBER_WINDOW = 16384;

void MemberWarning(const char* fmt, const char* relativePath, const char* packPath) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DWarning(fmt, relativePath, packPath);
    }
}

// Moves the handle to the member's entry, recorded when the pack was indexed.
bool GoToMember(unzFile handle, int32_t centralPos) {
    return unzSetOffset64(handle, static_cast<ZPOS64_T>(centralPos)) == UNZ_OK;
}

} // namespace

std::unique_ptr<nuPackMemberReader> OpenPackMember(const pk4Pack_t* pack, const packMember_t* member,
                                                   const char* relativePath) {
    if (pack == nullptr || member == nullptr) {
        return nullptr;
    }
    if (relativePath == nullptr) {
        relativePath = member->name.c_str();
    }
    std::unique_ptr<nuPackMemberReader> reader(new nuPackMemberReader);
    reader->handle = PackFile_OpenArchive(pack->file, MEMBER_WINDOW);
    if (reader->handle == nullptr) {
        nuLib::FatalError("Couldn't reopen %s", pack->osPath.c_str());
        return nullptr;
    }
    reader->name = relativePath;
    reader->fullPath = pack->osPath;
    reader->fullPath += "/";
    reader->fullPath += relativePath;
    reader->centralPos = member->centralPos;
    reader->size = member->size;
    reader->packChecksum = pack->checksum;
    reader->crc = static_cast<uint32_t>(member->crc);

    if (!GoToMember(reader->handle, reader->centralPos)) {
        MemberWarning("Could not seek to '%s' in pk4 '%s'", relativePath, pack->osPath.c_str());
        return nullptr;
    }
    if (unzOpenCurrentFile(reader->handle) != UNZ_OK) {
        MemberWarning("Could not open '%s' in pk4 '%s'", relativePath, pack->osPath.c_str());
        return nullptr;
    }
    return reader;
}

nuPackMemberReader::~nuPackMemberReader() {
    if (handle != nullptr) {
        unzCloseCurrentFile(handle);
        unzClose(handle);
    }
}

int32_t nuPackMemberReader::Read(void* buffer, int32_t length) {
    if (buffer == nullptr || length <= 0) {
        return 0;
    }
    int32_t total = 0;
    while (total < length) {
        const int32_t block = std::min(READ_BLOCK, length - total);
        const int read =
            unzReadCurrentFile(handle, static_cast<char*>(buffer) + total, static_cast<unsigned>(block));
        if (read <= 0) {
            if (total == 0) {
                return read;
            }
            break;
        }
        total += read;
        if (read < block) {
            break;
        }
    }
    return total;
}

int32_t nuPackMemberReader::Tell() {
    return static_cast<int32_t>(unztell(handle));
}

int64_t nuPackMemberReader::ContentStamp() const {
    const uint64_t identity = (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | crc;
    return -2 - static_cast<int64_t>(identity & 0x3FFFFFFFFFFFFFFFull);
}

bool nuPackMemberReader::Restart() {
    unzCloseCurrentFile(handle);
    return GoToMember(handle, centralPos) && unzOpenCurrentFile(handle) == UNZ_OK;
}

int32_t nuPackMemberReader::Seek(long offset, fsOrigin_t origin) {
    switch (origin) {
    case FS_SEEK_CUR:
        if (offset < 0) {
            return -1;
        }
        break;
    case FS_SEEK_END:
        offset = static_cast<long>(size) - offset;
        [[fallthrough]];
    case FS_SEEK_SET:
        if (offset < 0 || !Restart()) {
            return -1;
        }
        if (offset == 0) {
            return 0;
        }
        break;
    default:
        nuLib::FatalError("nuFile_InZip::Seek: bad origin for %s\n", name.c_str());
        return -1;
    }
    // Skip forward by inflating into scratch space.
    char scratch[SKIP_BLOCK];
    long skipped = 0;
    while (skipped < offset - SKIP_BLOCK) {
        if (unzReadCurrentFile(handle, scratch, SKIP_BLOCK) != SKIP_BLOCK) {
            return -1;
        }
        skipped += SKIP_BLOCK;
        if (seekBlockHook != nullptr) {
            seekBlockHook();
        }
    }
    const long rest = offset - skipped;
    if (rest == 0) {
        return 0;
    }
    return unzReadCurrentFile(handle, scratch, static_cast<unsigned>(rest)) == rest ? 0 : -1;
}
