#pragma once
// Bit messages: the wire format of network packets, snapshots, demo blocks and reliable
// messages. nuBitMsg packs values of 1 to 32 bits into a caller's byte buffer, least
// significant bit first, with byte-aligned data and strings between them. Running out of
// room while writing (overflow) and running out of data while reading (underflow) are
// ordinary states: a reader never leaves the buffer, whatever the bytes say.
//
// nuBitMsgDelta writes and reads a message as the difference to a base message, one flag
// bit per field, so that a field equal to the base costs a single bit.

#include <cstdint>

#include "corelib/Defines.h"

class nuDict;
class nuVec3;
struct netAddress_t;

class nuBitMsg {
public:
    nuBitMsg() = default;

    // The buffer is not owned. A new buffer starts empty: the write and read positions
    // are reset, so a size or position left from an earlier buffer cannot point past it.
    void SetBuffer(byte* data, int length);
    void SetReadOnlyBuffer(const byte* data, int length);

    byte* GetWriteData() { return writeData; }
    const byte* GetReadData() const { return readData; }
    int GetMaxSize() const { return maxSize; }
    void SetAllowOverflow(bool allow) { allowOverflow = allow; }
    bool IsOverflowed() const { return overflowed; }

    // Bytes in use; the last one may be partly filled.
    int GetSize() const { return curSize; }
    // Declares how many bytes of the buffer hold data (0 to the buffer size); writing
    // continues at the start of the next byte.
    void SetSize(int size);
    int GetReadCount() const { return readCount; }
    // Bytes not yet started by reading.
    int GetRemainingData() const { return curSize > readCount ? curSize - readCount : 0; }
    // Set once a read ran past the data; stays set until RestartReading.
    bool IsUnderflowed() const { return readBit == 8; }
    // Puts the message into the underflow state, as a read past its data would.
    void EnterReadUnderflow() const;

    int64_t BitsWritten() const { return int64_t{curSize} * 8 - ((8 - writeBit) & 7); }
    int64_t BitsLeftToWrite() const { return int64_t{maxSize - curSize} * 8 + ((8 - writeBit) & 7); }
    int64_t BitsLeftToRead() const;

    void RestartWriting();
    void RestartReading() const;
    void AlignWrite() { writeBit = 0; }
    void AlignRead() const;

    // numBits 1 to 32 writes an unsigned value, -1 to -31 a signed one.
    void WriteBits(int value, int numBits);
    void WriteUInt8(int value) { WriteBits(value, 8); }
    void WriteInt8(int value) { WriteBits(value, -8); }
    void WriteInt16(int value) { WriteBits(value, -16); }
    void WriteUInt16(int value) { WriteBits(value, 16); }
    void WriteInt32(int value) { WriteBits(value, 32); }
    void WriteFloat(float value);
    // A small float of 1 + exponentBits + mantissaBits bits (nuMath::PackFloatBits).
    void WriteFloat(float value, int exponentBits, int mantissaBits);
    // length 0 only byte-aligns.
    void WriteData(const void* data, int length);
    // Byte-aligned space of length bytes for the caller to fill; null when refused.
    byte* GetByteSpace(int length);
    // Byte-aligned and NUL-terminated; at most maxLength - 1 bytes (negative: no limit).
    void WriteString(const char* text, int maxLength = -1);
    void WriteDelta(int oldValue, int newValue, int numBits);
    void WriteDeltaByteCounter(int oldValue, int newValue);
    void WriteDeltaShortCounter(int oldValue, int newValue);
    void WriteDeltaLongCounter(int oldValue, int newValue);
    void WriteNetAddress(const netAddress_t& address);
    // The dictionary as its difference to base (or to nothing); true when it differs.
    bool WriteDeltaDict(const nuDict& dict, const nuDict* base);

    // Every read returns -1 (all bits set) once the message has underflowed.
    int ReadBits(int numBits) const;
    int ReadUInt8() const { return ReadBits(8); }
    int ReadInt8() const { return ReadBits(-8); }
    int ReadInt16() const { return ReadBits(-16); }
    int ReadUInt16() const { return ReadBits(16); }
    int ReadInt32() const { return ReadBits(32); }
    float ReadFloat() const;
    float ReadFloat(int exponentBits, int mantissaBits) const;
    // Copies length bytes (a null destination skips them); missing bytes are zeroed.
    // Returns the number of bytes that were there.
    int ReadData(void* data, int length) const;
    // Stores at most size - 1 bytes and terminates the buffer; returns the stored length.
    // A null buffer skips the string.
    int ReadString(char* buffer, int size) const;
    int ReadDelta(int oldValue, int numBits) const;
    int ReadDeltaByteCounter(int oldValue) const;
    int ReadDeltaShortCounter(int oldValue) const;
    int ReadDeltaLongCounter(int oldValue) const;
    void ReadNetAddress(netAddress_t& address) const;
    // Applies a delta written by WriteDeltaDict to base (or to nothing) and stores the
    // result in dict; an underflow leaves dict untouched and returns false.
    bool ReadDeltaDict(nuDict& dict, const nuDict* base) const;

    // A unit vector in numBits bits (6 to 32): a sign bit and a magnitude per axis.
    static int DirectionToBits(const nuVec3& dir, int numBits);
    // The inverse, normalized with one Newton step of the inverse square root: the step
    // is part of the format, so both ends get the same vector.
    static nuVec3 BitsToDirection(int bits, int numBits);

private:
    bool CheckOverflow(int numBits);
    void WriteDeltaCounter(int oldValue, int newValue, int countBits, int topBit, const char* name);
    int ReadDeltaCounter(int oldValue, int countBits, int maxCount) const;

    byte* writeData = nullptr;
    const byte* readData = nullptr;
    int maxSize = 0;
    int curSize = 0;
    int writeBit = 0;          // next free bit of the last byte; 0 starts a new byte
    mutable int readCount = 0; // bytes started by reading
    mutable int readBit = 0;   // next unread bit of the last started byte; 8: underflow
    bool allowOverflow = false;
    bool overflowed = false;
};

class nuBitMsgDelta {
public:
    nuBitMsgDelta() = default;

    // base and newBase may be null; delta is written and read. Clears the changed flag.
    void Init(const nuBitMsg* base, nuBitMsg* newBase, nuBitMsg* delta);
    // A delta that is only read.
    void Init(const nuBitMsg* base, nuBitMsg* newBase, const nuBitMsg* delta);

    bool HasChanged() const { return changed; }

    void WriteBits(int value, int numBits);
    void WriteUInt8(int value) { WriteBits(value, 8); }
    void WriteInt8(int value) { WriteBits(value, -8); }
    void WriteInt16(int value) { WriteBits(value, -16); }
    void WriteUInt16(int value) { WriteBits(value, 16); }
    void WriteInt32(int value) { WriteBits(value, 32); }
    void WriteFloat(float value);
    void WriteFloat(float value, int exponentBits, int mantissaBits);
    void WriteDelta(int oldValue, int newValue, int numBits);
    void WriteDeltaByteCounter(int oldValue, int newValue);
    void WriteDeltaShortCounter(int oldValue, int newValue);
    void WriteDeltaLongCounter(int oldValue, int newValue);
    void WriteString(const char* text, int maxLength = -1);
    void WriteData(const void* data, int length);
    void WriteDeltaDict(const nuDict& dict);

    int ReadBits(int numBits);
    int ReadUInt8() { return ReadBits(8); }
    int ReadInt8() { return ReadBits(-8); }
    int ReadInt16() { return ReadBits(-16); }
    int ReadUInt16() { return ReadBits(16); }
    int ReadInt32() { return ReadBits(32); }
    float ReadFloat();
    float ReadFloat(int exponentBits, int mantissaBits);
    int ReadDelta(int oldValue, int numBits);
    int ReadDeltaByteCounter(int oldValue);
    int ReadDeltaShortCounter(int oldValue);
    int ReadDeltaLongCounter(int oldValue);
    void ReadString(char* buffer, int size);
    void ReadData(void* data, int length);
    void ReadDeltaDict(nuDict& dict);

private:
    // How a number field is carried in the delta.
    enum numberKind_t {
        NUMBER_BITS,
        NUMBER_DELTA,
        NUMBER_BYTE_COUNTER,
        NUMBER_SHORT_COUNTER,
        NUMBER_LONG_COUNTER
    };

    // The width of the field in the base and the new base.
    static int PlainBits(numberKind_t kind, int numBits);
    void WriteNumber(numberKind_t kind, int oldValue, int value, int numBits, const char* name);
    int ReadNumber(numberKind_t kind, int oldValue, int numBits, const char* name);
    // Reads the field's change flag: true when the delta carries the field.
    bool ReadChangeFlag();
    nuBitMsg* Out(const char* name);
    const nuBitMsg* In(const char* name);

    const nuBitMsg* baseMsg = nullptr;
    nuBitMsg* newBaseMsg = nullptr;
    nuBitMsg* deltaOut = nullptr;
    const nuBitMsg* deltaIn = nullptr;
    bool changed = false;
};
