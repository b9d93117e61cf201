// nuBitMsg: values of 1 to 32 bits packed least significant bit first, byte-aligned data
// and strings, the delta and counter encodings, directions and network addresses. The
// reads check the bits left before they touch a byte, so a truncated or hostile message
// ends in the underflow state instead of a read past the buffer.

#include "corelib/msg/BitMsg.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/math/Math.h"
#include "corelib/math/Vector.h"
#include "net/Net.h"

namespace {

// GetByteSpace refuses more than this, so a byte count times 8 stays inside 32 bits.
constexpr int MAX_BYTE_SPACE = 0x0FFFFFFF;

bool BadNumBits(int numBits) {
    return numBits == 0 || numBits < -31 || numBits > 32;
}

// The small-float widths that nuMath::PackFloatBits handles.
bool BadFloatWidths(int exponentBits, int mantissaBits) {
    return exponentBits < 2 || exponentBits > 8 || mantissaBits < 2 || mantissaBits > 23;
}

} // namespace

//
// Buffer and positions
//

void nuBitMsg::SetBuffer(byte* data, int length) {
    SetReadOnlyBuffer(data, length);
    writeData = data;
}

void nuBitMsg::SetReadOnlyBuffer(const byte* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) {
        nuLib::Error("nuBitMsg::SetBuffer: invalid buffer or size %d", length);
        return;
    }
    writeData = nullptr;
    readData = data;
    maxSize = length;
    curSize = 0;
    writeBit = 0;
    readCount = 0;
    readBit = 0;
    overflowed = false;
}

void nuBitMsg::SetSize(int size) {
    if (size < 0 || size > maxSize) {
        nuLib::Error("nuBitMsg::SetSize: invalid size %d (buffer %d)", size, maxSize);
        return;
    }
    curSize = size;
    writeBit = 0;
}

void nuBitMsg::EnterReadUnderflow() const {
    readCount = curSize;
    readBit = 8;
}

int64_t nuBitMsg::BitsLeftToRead() const {
    if (readBit == 8) {
        return 0;
    }
    return int64_t{curSize - readCount} * 8 + ((8 - readBit) & 7);
}

void nuBitMsg::RestartWriting() {
    curSize = 0;
    writeBit = 0;
    overflowed = false;
}

void nuBitMsg::RestartReading() const {
    readCount = 0;
    readBit = 0;
}

void nuBitMsg::AlignRead() const {
    if (readBit != 8) {
        readBit = 0;
    }
}

//
// Writing
//

bool nuBitMsg::CheckOverflow(int numBits) {
    if (BitsLeftToWrite() >= numBits) {
        return false;
    }
    if (!allowOverflow) {
        nuLib::FatalError("nuBitMsg: overflow without allowOverflow set: %lld > %d*8",
                          static_cast<long long>(BitsWritten() + numBits), maxSize);
    }
    if (int64_t{numBits} > int64_t{maxSize} * 8) {
        nuLib::FatalError("nuBitMsg: %i bits is > full message size", numBits);
        return true;
    }
    nuLib::Printf("nuBitMsg: overflow\n");
    curSize = 0;
    writeBit = 0;
    overflowed = true;
    return true;
}

void nuBitMsg::WriteBits(int value, int numBits) {
    if (writeData == nullptr) {
        nuLib::Error("nuBitMsg::WriteBits: cannot write to message");
        return;
    }
    if (BadNumBits(numBits)) {
        nuLib::Error("nuBitMsg::WriteBits: bad numBits %i", numBits);
        return;
    }
    if (numBits != 32) {
        int64_t low;
        int64_t high;
        if (numBits > 0) {
            low = 0;
            high = (int64_t{1} << numBits) - 1;
        } else {
            low = -(int64_t{1} << (-numBits - 1));
            high = (int64_t{1} << (-numBits - 1)) - 1;
        }
        if (value < low || value > high) {
            nuLib::Warning("nuBitMsg::WriteBits: value overflow %d %d", value, numBits);
        }
    }
    int remaining = numBits < 0 ? -numBits : numBits;
    if (CheckOverflow(remaining)) {
        return;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    if (remaining < 32) {
        bits &= (1u << remaining) - 1u;
    }
    while (remaining > 0) {
        if (writeBit == 0) {
            writeData[curSize] = 0;
            curSize++;
        }
        const int put = remaining < 8 - writeBit ? remaining : 8 - writeBit;
        writeData[curSize - 1] |= static_cast<byte>((bits & ((1u << put) - 1u)) << writeBit);
        writeBit = (writeBit + put) & 7;
        bits >>= put;
        remaining -= put;
    }
}

void nuBitMsg::WriteFloat(float value) {
    WriteBits(std::bit_cast<int>(value), 32);
}

void nuBitMsg::WriteFloat(float value, int exponentBits, int mantissaBits) {
    if (BadFloatWidths(exponentBits, mantissaBits)) {
        nuLib::Error("nuBitMsg::WriteFloat: bad exponent or mantissa bits %i %i", exponentBits, mantissaBits);
        return;
    }
    WriteBits(nuMath::PackFloatBits(value, exponentBits, mantissaBits), 1 + exponentBits + mantissaBits);
}

byte* nuBitMsg::GetByteSpace(int length) {
    if (writeData == nullptr) {
        nuLib::FatalError("nuBitMsg::GetByteSpace: cannot write to message");
        return nullptr;
    }
    if (length < 0 || length > maxSize || length > MAX_BYTE_SPACE) {
        nuLib::FatalError("nuBitMsg::GetByteSpace: invalid length %d", length);
        return nullptr;
    }
    writeBit = 0;
    // After an overflow the message is empty and the space is taken from its start;
    // length is at most maxSize, so it fits either way.
    CheckOverflow(length * 8);
    byte* space = writeData + curSize;
    curSize += length;
    return space;
}

void nuBitMsg::WriteData(const void* data, int length) {
    if (length == 0) {
        writeBit = 0;
        return;
    }
    if (length < 0 || data == nullptr) {
        nuLib::FatalError("nuBitMsg::WriteData: invalid data or length %d", length);
        return;
    }
    byte* space = GetByteSpace(length);
    if (space != nullptr) {
        // The source may lie in this very buffer when an overflow emptied it.
        std::memmove(space, data, static_cast<size_t>(length));
    }
}

void nuBitMsg::WriteString(const char* text, int maxLength) {
    if (text == nullptr || maxLength == 0) {
        byte* space = GetByteSpace(1);
        if (space != nullptr) {
            *space = 0;
        }
        return;
    }
    int length = nuLib::SizeToInt(std::strlen(text), "nuBitMsg::WriteString");
    if (maxLength >= 0 && length >= maxLength) {
        length = maxLength - 1;
    }
    // A text too long for any message is refused by GetByteSpace before anything is written.
    const int needed = length < MAX_BYTE_SPACE ? length + 1 : MAX_BYTE_SPACE + 1;
    byte* space = GetByteSpace(needed);
    if (space == nullptr) {
        return;
    }
    std::memmove(space, text, static_cast<size_t>(length));
    space[length] = 0;
    // 0xFF would end the string early on the reading side, where it also marks an underflow.
    for (int i = 0; i < length; i++) {
        if (space[i] == 0xFF) {
            space[i] = '.';
        }
    }
}

void nuBitMsg::WriteDelta(int oldValue, int newValue, int numBits) {
    if (oldValue == newValue) {
        WriteBits(0, 1);
        return;
    }
    WriteBits(1, 1);
    WriteBits(newValue, numBits);
}

void nuBitMsg::WriteDeltaCounter(int oldValue, int newValue, int countBits, int topBit, const char* name) {
    const uint32_t changedBits = static_cast<uint32_t>(oldValue ^ newValue);
    int count = 0;
    if ((changedBits >> topBit) & 1u) {
        // The count field cannot say "every bit": keep the reader on its old value.
        nuLib::Warning("nuBitMsg::%s: unencodable high-bit change", name);
    } else {
        for (int bit = topBit - 1; bit >= 0; bit--) {
            if ((changedBits >> bit) & 1u) {
                count = bit + 1;
                break;
            }
        }
    }
    WriteBits(count, countBits);
    if (count > 0) {
        WriteBits(static_cast<int>(static_cast<uint32_t>(newValue) & ((1u << count) - 1u)), count);
    }
}

void nuBitMsg::WriteDeltaByteCounter(int oldValue, int newValue) {
    WriteDeltaCounter(oldValue, newValue, 3, 7, "WriteDeltaByteCounter");
}

void nuBitMsg::WriteDeltaShortCounter(int oldValue, int newValue) {
    WriteDeltaCounter(oldValue, newValue, 4, 15, "WriteDeltaShortCounter");
}

void nuBitMsg::WriteDeltaLongCounter(int oldValue, int newValue) {
    WriteDeltaCounter(oldValue, newValue, 5, 31, "WriteDeltaLongCounter");
}

void nuBitMsg::WriteNetAddress(const netAddress_t& address) {
    byte* space = GetByteSpace(4);
    if (space != nullptr) {
        if (address.type == NETADDR_LOOPBACK || address.type == NETADDR_IPV4) {
            std::memcpy(space, address.ip, 4);
        } else {
            std::memset(space, 0, 4);
        }
    }
    WriteBits(address.port, 16);
}

//
// Reading
//

int nuBitMsg::ReadBits(int numBits) const {
    if (readData == nullptr) {
        nuLib::FatalError("nuBitMsg::ReadBits: cannot read from message");
        return -1;
    }
    if (BadNumBits(numBits)) {
        nuLib::FatalError("nuBitMsg::ReadBits: bad numBits %i", numBits);
        return -1;
    }
    const int count = numBits < 0 ? -numBits : numBits;
    if (readBit == 8 || BitsLeftToRead() < count) {
        EnterReadUnderflow();
        return -1;
    }
    uint32_t value = 0;
    int got = 0;
    while (got < count) {
        if (readBit == 0) {
            readCount++;
        }
        const uint32_t b = readData[readCount - 1];
        const int get = count - got < 8 - readBit ? count - got : 8 - readBit;
        value |= ((b >> readBit) & ((1u << get) - 1u)) << got;
        readBit = (readBit + get) & 7;
        got += get;
    }
    if (numBits < 0 && ((value >> (count - 1)) & 1u)) {
        value |= ~((1u << count) - 1u);
    }
    return static_cast<int>(value);
}

float nuBitMsg::ReadFloat() const {
    return std::bit_cast<float>(ReadBits(32));
}

float nuBitMsg::ReadFloat(int exponentBits, int mantissaBits) const {
    if (BadFloatWidths(exponentBits, mantissaBits)) {
        nuLib::Error("nuBitMsg::ReadFloat: bad exponent or mantissa bits %i %i", exponentBits, mantissaBits);
        return 0.0f;
    }
    return nuMath::UnpackFloatBits(ReadBits(1 + exponentBits + mantissaBits), exponentBits, mantissaBits);
}

int nuBitMsg::ReadData(void* data, int length) const {
    byte* out = static_cast<byte*>(data);
    if (readBit == 8 || length < 0) {
        if (out != nullptr && length > 0) {
            std::memset(out, 0, static_cast<size_t>(length));
        }
        EnterReadUnderflow();
        return 0;
    }
    readBit = 0;
    const int remaining = GetRemainingData();
    if (remaining < length) {
        if (out != nullptr) {
            if (remaining > 0) {
                std::memcpy(out, readData + readCount, static_cast<size_t>(remaining));
            }
            std::memset(out + remaining, 0, static_cast<size_t>(length - remaining));
        }
        EnterReadUnderflow();
        return remaining;
    }
    if (out != nullptr && length > 0) {
        std::memcpy(out, readData + readCount, static_cast<size_t>(length));
    }
    readCount += length;
    return length;
}

int nuBitMsg::ReadString(char* buffer, int size) const {
    if (readData == nullptr) {
        nuLib::FatalError("nuBitMsg::ReadBits: cannot read from message");
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    AlignRead();
    // Room for the text besides its terminator. A size of 0 or less has none (and no room
    // for the terminator either): the string is skipped as with no buffer, and nothing is
    // stored. Computing size - 1 for INT_MIN would wrap to room without end.
    const int room = buffer != nullptr && size > 0 ? size - 1 : 0;
    // Byte by byte from an aligned position: the same as ReadBits(8) each time, where
    // running out of bytes is the underflow and ends the string.
    int stored = 0;
    while (readBit != 8) {
        if (readCount >= curSize) {
            EnterReadUnderflow();
            break;
        }
        const byte c = readData[readCount++];
        if (c == 0 || c == 0xFF) {
            break;
        }
        if (stored < room) {
            // '%' could turn the text into a format further down the line.
            buffer[stored++] = c == '%' ? '.' : static_cast<char>(c);
        }
    }
    if (buffer != nullptr && size > 0) {
        buffer[stored] = '\0';
    }
    return stored;
}

int nuBitMsg::ReadDelta(int oldValue, int numBits) const {
    if (ReadBits(1) != 0) {
        return ReadBits(numBits);
    }
    return oldValue;
}

int nuBitMsg::ReadDeltaCounter(int oldValue, int countBits, int maxCount) const {
    const int count = ReadBits(countBits);
    if (readBit == 8 || count <= 0 || count > maxCount) {
        return oldValue;
    }
    const int bits = ReadBits(count);
    if (readBit == 8) {
        return oldValue;
    }
    const uint32_t mask = (1u << count) - 1u;
    return static_cast<int>((static_cast<uint32_t>(oldValue) & ~mask) | static_cast<uint32_t>(bits));
}

int nuBitMsg::ReadDeltaByteCounter(int oldValue) const {
    return ReadDeltaCounter(oldValue, 3, 7);
}

int nuBitMsg::ReadDeltaShortCounter(int oldValue) const {
    return ReadDeltaCounter(oldValue, 4, 15);
}

int nuBitMsg::ReadDeltaLongCounter(int oldValue) const {
    return ReadDeltaCounter(oldValue, 5, 31);
}

void nuBitMsg::ReadNetAddress(netAddress_t& address) const {
    std::memset(&address, 0, sizeof(address));
    address.type = NETADDR_IPV4;
    // The writer reserves the address bytes byte-aligned; read them from the same place.
    AlignRead();
    for (int i = 0; i < 4; i++) {
        address.ip[i] = static_cast<uint8_t>(ReadBits(8));
    }
    address.port = static_cast<uint16_t>(ReadBits(16));
}

//
// Directions
//

int nuBitMsg::DirectionToBits(const nuVec3& dir, int numBits) {
    if (numBits < 6 || numBits > 32) {
        nuLib::Error("nuBitMsg::DirectionToBits: bad numBits %i", numBits);
        return 0;
    }
    const int a = numBits / 3;
    const float max = static_cast<float>((1 << (a - 1)) - 1);
    const float half = 0.5f / max;
    uint32_t bits = 0;
    for (int axis = 0; axis < 3; axis++) {
        const float v = dir[axis];
        const uint32_t sign = std::signbit(v) ? 1u : 0u;
        const float scaled = (std::fabs(v) + half) * max;
        // Components past [-1, 1] spill into the next field, as they always have; only
        // values that no integer holds (and NaN) are pinned, so the conversion is defined.
        uint32_t magnitude = 0;
        if (scaled >= 4294967296.0f) {
            magnitude = 0xFFFFFFFFu;
        } else if (scaled >= 1.0f) {
            magnitude = static_cast<uint32_t>(scaled);
        }
        const int shift = (2 - axis) * a;
        bits |= (sign << (shift + a - 1)) | (magnitude << shift);
    }
    return static_cast<int>(bits);
}

nuVec3 nuBitMsg::BitsToDirection(int bits, int numBits) {
    if (numBits < 6 || numBits > 32) {
        nuLib::Error("nuBitMsg::BitsToDirection: bad numBits %i", numBits);
        return nuVec3(0.0f, 0.0f, 0.0f);
    }
    const int a = numBits / 3;
    const uint32_t mask = (1u << (a - 1)) - 1u;
    const float scale = 1.0f / static_cast<float>(mask);
    const uint32_t u = static_cast<uint32_t>(bits);
    float c[3];
    for (int axis = 0; axis < 3; axis++) {
        const int shift = (2 - axis) * a;
        const float sign = ((u >> (shift + a - 1)) & 1u) ? -1.0f : 1.0f;
        c[axis] = static_cast<float>((u >> shift) & mask) * sign * scale;
    }
    // One Newton step of the inverse square root, exactly as the other end does it.
    const float s = (c[1] * c[1] + c[0] * c[0]) + c[2] * c[2];
    float r = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(s) >> 1));
    r = (1.5f - r * r * (s * 0.5f)) * r;
    return nuVec3(c[0] * r, c[1] * r, c[2] * r);
}
