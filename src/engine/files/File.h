#pragma once
// The concrete files behind nuFile: a block of memory (nuFile_Memory), a bit message
// (nuFile_BitMsg), an operating-system file (nuFile_Permanent) and a member of a pack
// (nuFile_InZip). The file system creates and opens them; callers see nuFile pointers.
//
// Misuse (reading a file open only for writing, a bad seek origin, any write to a pack
// member) is a fatal error naming the class and operation; running out of room in a
// memory file is an error; short reads and failed seeks are plain results.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "corelib/Str.h"
#include "engine/File.h"

class nuBitMsg;

// Open modes of the concrete files, tested as bits. Openers may add others (the append
// mark) that the files themselves do not test.
enum fsMode_t {
    FS_READ = 1,
    FS_WRITE = 2,
    FS_APPEND = 4,
};

// A file in memory: written into a buffer it owns and grows, written into a caller's
// buffer of fixed size, or read from a view of caller data that it never copies. While
// open for writing the content is followed by a zero byte inside the buffer.
class nuFile_Memory : public nuFile {
public:
    // Named "*unknown*", open for writing, empty.
    nuFile_Memory();
    explicit nuFile_Memory(const char* name);
    // Writes into the caller's buffer of exactly `size` bytes (not owned): it holds at
    // most size - 1 bytes of content, the last byte being the terminating zero.
    nuFile_Memory(const char* name, char* buffer, int32_t size);
    // Reads a view of the caller's data (not owned, not copied).
    nuFile_Memory(const char* name, const char* data, int32_t length);
    ~nuFile_Memory() override;

    nuFile_Memory(const nuFile_Memory&) = delete;
    nuFile_Memory& operator=(const nuFile_Memory&) = delete;

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return name.c_str(); }
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    int32_t Length() override { return fileSize; }
    int32_t Tell() override;
    // Out-of-range offsets are clamped: the position moves to the nearest end and the
    // result is -1. With origin end the offset counts backwards from the end.
    int32_t Seek(long offset, fsOrigin_t origin) override;
    void MakeReadOnly() override;
    const char* GetDataPtr() override { return start; }

    // Empties the file. With freeMemory an owned buffer is released; without it the buffer
    // is kept for reuse.
    virtual void Clear(bool freeMemory = true);
    // Replaces the content by a read-only view of the caller's data. Data inside the file's
    // own buffer is moved to its start instead, and the buffer stays owned.
    void SetData(const char* data, int32_t length);
    void SetName(const char* newName) { name = newName != nullptr ? newName : ""; }

    static constexpr int32_t GRANULARITY = 16384;

private:
    bool OwnsBuffer() const { return start != nullptr && allocated > 0 && maxSize == 0; }
    int32_t Offset() const { return start != nullptr ? static_cast<int32_t>(position - start) : 0; }

    nuStr name;
    int32_t mode = FS_WRITE;
    int32_t maxSize = 0;   // 0: unlimited; else the size of a caller's buffer
    int32_t fileSize = 0;  // bytes of content
    int32_t allocated = 0; // size of the buffer; 0 for a view of caller data
    int32_t granularity = GRANULARITY;
    char* start = nullptr;
    char* position = nullptr;
};

// A file over a bit message, borrowed: writing appends to the message, reading takes its
// bytes in order. It cannot seek.
class nuFile_BitMsg : public nuFile {
public:
    explicit nuFile_BitMsg(nuBitMsg& message);
    explicit nuFile_BitMsg(const nuBitMsg& message);

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return name.c_str(); }
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    int32_t Length() override;
    // The read count when reading, the message size when writing.
    int32_t Tell() override;
    int32_t Seek(long offset, fsOrigin_t origin) override;

private:
    nuStr name = "*unknown*";
    int32_t mode;
    nuBitMsg* writeMessage = nullptr;
    const nuBitMsg* readMessage = nullptr;
};

// An operating-system file over a runtime-library stream, which it closes when destroyed.
// The opener fills it with Attach; OpenPermanentFile hands out an unopened one.
class nuFile_Permanent : public nuFile {
public:
    nuFile_Permanent() = default;
    ~nuFile_Permanent() override;

    nuFile_Permanent(const nuFile_Permanent&) = delete;
    nuFile_Permanent& operator=(const nuFile_Permanent&) = delete;

    // Takes the stream over. `size` is the file's length as opened (0 for a new file).
    void Attach(const char* relativeName, const char* osPath, int32_t openMode, FILE* stream, int32_t size,
                bool sync);

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return fullPath.c_str(); }
    // Reads in blocks of at most 64 KB, each counted by the file system's read counter.
    int32_t Read(void* buffer, int32_t length) override;
    // A write that makes no progress twice, or fails, is printed and gives 0.
    int32_t Write(const void* buffer, int32_t length) override;
    int32_t Length() override { return fileSize; }
    int64_t Timestamp() override;
    int32_t Tell() override;
    void ForceFlush() override;
    void Flush() override;
    // False when the stream is missing, cannot be flushed, or a written file cannot be
    // committed to the disk.
    bool FlushDurable() override;
    // The runtime library's seek: an offset from the end is passed unchanged.
    int32_t Seek(long offset, fsOrigin_t origin) override;

    FILE* GetFilePtr() { return stream; }
    int32_t GetMode() const { return mode; }
    bool GetHandleSync() const { return handleSync; }

    static constexpr int32_t READ_BLOCK = 65536;

private:
    nuStr name = "invalid";
    nuStr fullPath;
    int32_t mode = 0;
    int32_t fileSize = 0;
    FILE* stream = nullptr;
    bool handleSync = false;
};

// What a pack-member file reads through: the inflating reader of one member of an opened
// pack, with its own handle on the pack. The pack code supplies it (over its own member
// reader); destroying it closes the member and then the handle.
class nuPackMemberSource {
public:
    virtual ~nuPackMemberSource() = default;
    // Inflates `length` bytes of the current member, fewer only at its end: the count, 0 at
    // its end, or a negative code on failure.
    virtual int32_t ReadCurrent(void* buffer, int32_t length) = 0;
    // Bytes inflated from the current member so far; negative when no member is open.
    virtual int32_t TellCurrent() = 0;
    // Jumps back to the member's recorded position and opens it again; false when either
    // step fails.
    virtual bool Reopen() = 0;
};

// A member of a pack, read through its reader. It cannot be written or flushed; seeking
// inflates again from the member's start when it must go back.
class nuFile_InZip : public nuFile {
public:
    // The reader is owned by the file.
    nuFile_InZip(const char* relativeName, const char* fullPath, std::unique_ptr<nuPackMemberSource> reader,
                 int32_t centralPosition, int32_t size, int32_t packChecksum, int32_t crc);

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return fullPath.c_str(); }
    int32_t Read(void* buffer, int32_t length) override;
    int32_t Write(const void* buffer, int32_t length) override;
    int32_t Length() override { return fileSize; }
    int32_t GetPackValue() override { return packChecksum; }
    // Always below -1, so never a time stamp or the failure value, and changes with the
    // member's size or CRC-32.
    int64_t ContentStamp() override { return MemberContentStamp(fileSize, crc32); }
    int32_t Tell() override;
    void ForceFlush() override;
    void Flush() override;
    int32_t Seek(long offset, fsOrigin_t origin) override;

    int32_t GetCentralPosition() const { return centralPosition; }
    int32_t GetCRC() const { return crc32; }

    // The content stamp of a member of this size and CRC-32 (whole-file queries use it
    // without opening the member).
    static int64_t MemberContentStamp(int32_t size, int32_t crc);

    static constexpr int32_t READ_BLOCK = 65536;
    static constexpr int32_t SKIP_BLOCK = 32768;
    // What the member position reports without a reader (the zip library's parameter error).
    static constexpr int32_t NO_MEMBER = -102;

private:
    // Inflates and drops `count` bytes: 0 when all of them came, else -1.
    int32_t Skip(int64_t count);

    nuStr name;
    nuStr fullPath;
    std::unique_ptr<nuPackMemberSource> reader;
    int32_t centralPosition;
    int32_t fileSize;
    int32_t packChecksum;
    int32_t crc32;
};
