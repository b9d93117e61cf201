#pragma once
// nuFile: every open file of the engine behind one interface (a pack member, an
// operating-system file, a block of memory, a bit message). Readers and writers of the
// engine's formats work only through this class and its typed helpers, so a format reads
// the same from a pack, a folder or memory.
//
// The base behaviour lives here, inline, because every module that derives its own file
// (save snapshots, test doubles) links only its own copy of the core library. The
// concrete files are in engine/files/File.h.
//
// Sizes, offsets and counts are 32-bit signed; time stamps are 64-bit signed. Values are
// stored little-endian whatever the machine.

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "corelib/Defines.h"
#include "corelib/FileFormat.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"

// Seek origins.
enum fsOrigin_t {
    FS_SEEK_CUR = 0,
    FS_SEEK_END = 1,
    FS_SEEK_SET = 2,
};

class nuFile {
public:
    virtual ~nuFile() = default;

    virtual const char* GetName() { return ""; }
    // The operating-system path (or the pack path and member) the file was opened under.
    virtual const char* GetFullPath() { return ""; }
    // Bytes read or written; fewer than asked at the end of the file or on a failure.
    virtual int32_t Read(void* buffer, int32_t length) {
        (void)buffer;
        (void)length;
        nuLib::FatalError("nuFile::Read: cannot read from nuFile");
        return 0;
    }
    virtual int32_t Write(const void* buffer, int32_t length) {
        (void)buffer;
        (void)length;
        nuLib::FatalError("nuFile::Write: cannot write to nuFile");
        return 0;
    }
    virtual int32_t Length() { return 0; }
    // Modification time in seconds since 1970; 0 for files inside packs and memory files,
    // -1 when it cannot be read.
    virtual int64_t Timestamp() { return 0; }
    // The checksum of the pack that holds the file; 0 outside packs.
    virtual int32_t GetPackValue() { return 0; }
    // What caches compare to notice changed content: the time stamp of a loose file, a
    // negative value built from size and CRC-32 for a pack member.
    virtual int64_t ContentStamp() { return Timestamp(); }
    virtual int32_t Tell() { return 0; }
    virtual void ForceFlush() {}
    virtual void Flush() {}
    // Writes out what the file buffers and commits it to the disk; false when that fails,
    // so a writer can tell a complete file from a cut one before it puts the file in place.
    virtual bool FlushDurable() {
        Flush();
        return true;
    }
    // 0 on success, -1 when the position cannot be reached.
    virtual int32_t Seek(long offset, fsOrigin_t origin) {
        (void)offset;
        (void)origin;
        return -1;
    }
    virtual void Rewind() { Seek(0, FS_SEEK_SET); }

    // Formats at most 4094 characters (longer text is cut), writes every "\n" as "\r\n"
    // and returns what Write returned.
    virtual int32_t Printf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        nuStr::vsnPrintf(text, sizeof(text) - 1, fmt, args);
        va_end(args);
        std::string lines;
        for (const char* p = text; *p != '\0'; p++) {
            if (*p == '\n') {
                lines += '\r';
            }
            lines += *p;
        }
        return Write(lines.data(), static_cast<int32_t>(lines.size()));
    }
    // Formats with the same bound and writes the text unchanged; text that does not fit is
    // not written at all (0).
    virtual int32_t VPrintf(const char* fmt, va_list args) {
        char text[4096];
        const int length = nuStr::vsnPrintf(text, sizeof(text) - 1, fmt, args);
        if (length < 0) {
            return 0;
        }
        return Write(text, length);
    }
    // Formats at most 4095 characters with FS_WriteFloatString (corelib/FileFormat.h: a
    // bare "%f" without trailing zeros, backslash escapes) and writes them unchanged.
    virtual int32_t WriteFloatString(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        const int length = FS_WriteFloatString(text, sizeof(text), fmt, args);
        va_end(args);
        return Write(text, length);
    }

    // Typed readers: each reads the exact size and returns what Read returned; the value is
    // unspecified when fewer bytes came.
    virtual int32_t ReadInt(int32_t& value) { return ReadLittle(&value, 4); }
    virtual int32_t ReadUnsignedInt(uint32_t& value) { return ReadLittle(&value, 4); }
    virtual int32_t ReadShort(int16_t& value) { return ReadLittle(&value, 2); }
    virtual int32_t ReadUnsignedShort(uint16_t& value) { return ReadLittle(&value, 2); }
    virtual int32_t ReadChar(char& value) { return Read(&value, 1); }
    virtual int32_t ReadUnsignedChar(unsigned char& value) { return Read(&value, 1); }
    virtual int32_t ReadFloat(float& value) { return ReadLittle(&value, 4); }
    // One byte; any nonzero byte is true.
    virtual int32_t ReadBool(bool& value) {
        unsigned char c = 0;
        const int32_t result = ReadUnsignedChar(c);
        value = c != 0;
        return result;
    }
    // A 4-byte length and that many bytes. A broken or impossible length (more than the
    // file has left) empties the string and reads nothing more: 0. A short read empties it
    // and returns the short count.
    virtual int32_t ReadString(nuStr& string) {
        int32_t length = 0;
        if (ReadInt(length) != 4 || length <= 0) {
            string.Empty();
            return 0;
        }
        const int32_t size = Length();
        const int32_t position = Tell();
        if (size > 0 && position >= 0 && length > size - position) {
            string.Empty();
            return 0;
        }
        string.Fill(' ', length);
        const int32_t got = Read(&string[0], length);
        if (got != length) {
            string.Empty();
            return got;
        }
        return length;
    }
    virtual int32_t ReadVec2(nuVec2& v) { return ReadFloats(v.ToFloatPtr(), 2); }
    virtual int32_t ReadVec3(nuVec3& v) { return ReadFloats(v.ToFloatPtr(), 3); }
    virtual int32_t ReadVec4(nuVec4& v) { return ReadFloats(v.ToFloatPtr(), 4); }
    virtual int32_t ReadVec5(nuVec5& v) { return ReadFloats(v.ToFloatPtr(), 5); }
    virtual int32_t ReadVec6(nuVec6& v) { return ReadFloats(v.ToFloatPtr(), 6); }
    virtual int32_t ReadMat3(nuMat3& m) { return ReadFloats(m.ToFloatPtr(), 9); }

    // Typed writers: each writes a little-endian copy and returns what Write returned.
    virtual int32_t WriteInt(int32_t value) { return WriteLittle(&value, 4); }
    virtual int32_t WriteUnsignedInt(uint32_t value) { return WriteLittle(&value, 4); }
    virtual int32_t WriteShort(int16_t value) { return WriteLittle(&value, 2); }
    virtual int32_t WriteUnsignedShort(uint16_t value) { return WriteLittle(&value, 2); }
    virtual int32_t WriteChar(char value) { return Write(&value, 1); }
    virtual int32_t WriteUnsignedChar(unsigned char value) { return Write(&value, 1); }
    virtual int32_t WriteFloat(float value) { return WriteLittle(&value, 4); }
    virtual int32_t WriteBool(bool value) { return WriteUnsignedChar(value ? 1 : 0); }
    // A 4-byte length and the characters without a terminator (null counts as ""); returns
    // what the write of the characters returned.
    virtual int32_t WriteString(const char* text) {
        if (text == nullptr) {
            text = "";
        }
        const int32_t length = nuLib::SizeToInt(std::strlen(text), "nuFile::WriteString");
        WriteInt(length);
        return Write(text, length);
    }
    virtual int32_t WriteVec2(const nuVec2& v) { return WriteFloats(v.ToFloatPtr(), 2); }
    virtual int32_t WriteVec3(const nuVec3& v) { return WriteFloats(v.ToFloatPtr(), 3); }
    virtual int32_t WriteVec4(const nuVec4& v) { return WriteFloats(v.ToFloatPtr(), 4); }
    virtual int32_t WriteVec5(const nuVec5& v) { return WriteFloats(v.ToFloatPtr(), 5); }
    virtual int32_t WriteVec6(const nuVec6& v) { return WriteFloats(v.ToFloatPtr(), 6); }
    virtual int32_t WriteMat3(const nuMat3& m) { return WriteFloats(m.ToFloatPtr(), 9); }

    // Placeholders that keep the order of the operations after them.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Memory files: switch to reading from the start.
    virtual void MakeReadOnly() {}
    // Memory files: the content; null for every other file.
    virtual const char* GetDataPtr() { return nullptr; }

private:
    // Little-endian on the disk: the core library's swap, which changes nothing on a
    // little-endian host.
    static void ToLittle(void* value, int size) { Swap_LittleRevBytes(value, size, 1); }
    int32_t ReadLittle(void* value, int size) {
        const int32_t result = Read(value, size);
        ToLittle(value, size);
        return result;
    }
    int32_t WriteLittle(const void* value, int size) {
        unsigned char copy[8];
        std::memcpy(copy, value, static_cast<size_t>(size));
        ToLittle(copy, size);
        return Write(copy, size);
    }
    int32_t ReadFloats(float* values, int count) {
        const int32_t result = Read(values, count * 4);
        for (int i = 0; i < count; i++) {
            ToLittle(&values[i], 4);
        }
        return result;
    }
    int32_t WriteFloats(const float* values, int count) {
        unsigned char copy[36];
        std::memcpy(copy, values, static_cast<size_t>(count) * 4);
        for (int i = 0; i < count; i++) {
            ToLittle(&copy[i * 4], 4);
        }
        return Write(copy, count * 4);
    }
};
