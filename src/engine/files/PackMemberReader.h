#pragma once
// The reader of one opened pack member: it inflates the member through a minizip handle of
// its own, so members of one pack can be read side by side. The file class for pack
// members wraps it; OpenPackMember (Pack.h) creates it. A compressed member cannot be
// positioned directly, so Seek inflates again from the start or skips forward.

#include <cstdint>
#include <memory>

#include "corelib/Str.h"
#include "engine/FileSystem.h"

struct pk4Pack_t;
struct packMember_t;

class nuPackMemberReader {
public:
    ~nuPackMemberReader();

    nuPackMemberReader(const nuPackMemberReader&) = delete;
    nuPackMemberReader& operator=(const nuPackMemberReader&) = delete;

    // The member's relative path, and the pack's OS path + "/" + that path.
    const char* GetName() const { return name.c_str(); }
    const char* GetFullPath() const { return fullPath.c_str(); }

    // Inflates in blocks of at most 64 KB; fewer bytes than asked at the member's end. When
    // the very first block fails, minizip's code (0 or negative) is returned as it is.
    int32_t Read(void* buffer, int32_t length);
    // The uncompressed size.
    int32_t Length() const { return size; }
    // Bytes inflated so far; -102 when the member is no longer open.
    int32_t Tell();
    // 0, or -1 when the position cannot be reached (before the start, past the end, or the
    // data is damaged). A bad origin is a fatal error.
    int32_t Seek(long offset, fsOrigin_t origin);

    uint32_t GetPackValue() const { return packChecksum; }
    uint32_t Crc() const { return crc; }
    int32_t CentralPos() const { return centralPos; }
    // Always below -1, so it never equals a time stamp or the failure value, and it
    // changes with the member's size or CRC.
    int64_t ContentStamp() const;

    // Called between the 32 KB blocks of a long forward seek, so the main thread can keep
    // the screen alive; the file class points it at the common object's hook.
    void (*seekBlockHook)() = nullptr;

private:
    friend std::unique_ptr<nuPackMemberReader> OpenPackMember(const pk4Pack_t*, const packMember_t*,
                                                              const char*);
    nuPackMemberReader() = default;

    bool Restart();

    nuStr name;
    nuStr fullPath;
    int32_t centralPos = 0;
    int32_t size = 0;
    uint32_t packChecksum = 0;
    uint32_t crc = 0;
    void* handle = nullptr;
};
