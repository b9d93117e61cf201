// nuBitMsgDelta: a message written and read as its difference to a base message. The
// base and the new base hold every field plainly; the delta holds, when there is a base,
// one flag bit per field and the changed fields in the encoding the caller chose.

#include <bit>
#include <cstring>

#include "corelib/msg/BitMsg.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/math/Math.h"

namespace {

// The longest base string compared or handed back, terminator included.
constexpr int MAX_BASE_STRING = 1024;

} // namespace

void nuBitMsgDelta::Init(const nuBitMsg* base, nuBitMsg* newBase, nuBitMsg* delta) {
    baseMsg = base;
    newBaseMsg = newBase;
    deltaOut = delta;
    deltaIn = delta;
    changed = false;
}

void nuBitMsgDelta::Init(const nuBitMsg* base, nuBitMsg* newBase, const nuBitMsg* delta) {
    baseMsg = base;
    newBaseMsg = newBase;
    deltaOut = nullptr;
    deltaIn = delta;
    changed = false;
}

nuBitMsg* nuBitMsgDelta::Out(const char* name) {
    if (deltaOut == nullptr) {
        nuLib::Error("%s: cannot write to message", name);
    }
    return deltaOut;
}

const nuBitMsg* nuBitMsgDelta::In(const char* name) {
    if (deltaIn == nullptr) {
        nuLib::FatalError("%s: cannot read from message", name);
    }
    return deltaIn;
}

bool nuBitMsgDelta::ReadChangeFlag() {
    if (deltaIn->ReadBits(1) != 0) {
        return true;
    }
    // A base that ran out ends the delta too, so the later fields do not read on
    // against a base that has nothing left.
    if (baseMsg->IsUnderflowed()) {
        deltaIn->EnterReadUnderflow();
    }
    return false;
}

//
// Numbers
//

int nuBitMsgDelta::PlainBits(numberKind_t kind, int numBits) {
    switch (kind) {
    case NUMBER_BYTE_COUNTER:
        return 8;
    case NUMBER_SHORT_COUNTER:
        return 16;
    case NUMBER_LONG_COUNTER:
        return 32;
    default:
        return numBits;
    }
}

void nuBitMsgDelta::WriteNumber(numberKind_t kind, int oldValue, int value, int numBits, const char* name) {
    nuBitMsg* out = Out(name);
    if (out == nullptr) {
        return;
    }
    const int plainBits = PlainBits(kind, numBits);
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteBits(value, plainBits);
    }
    if (baseMsg != nullptr) {
        const int baseValue = baseMsg->ReadBits(plainBits);
        if (!baseMsg->IsUnderflowed() && baseValue == value) {
            out->WriteBits(0, 1);
            return;
        }
        out->WriteBits(1, 1);
    }
    switch (kind) {
    case NUMBER_BITS:
        out->WriteBits(value, numBits);
        break;
    case NUMBER_DELTA:
        out->WriteDelta(oldValue, value, numBits);
        break;
    case NUMBER_BYTE_COUNTER:
        out->WriteDeltaByteCounter(oldValue, value);
        break;
    case NUMBER_SHORT_COUNTER:
        out->WriteDeltaShortCounter(oldValue, value);
        break;
    case NUMBER_LONG_COUNTER:
        out->WriteDeltaLongCounter(oldValue, value);
        break;
    }
    changed = true;
}

int nuBitMsgDelta::ReadNumber(numberKind_t kind, int oldValue, int numBits, const char* name) {
    const int plainBits = PlainBits(kind, numBits);
    int value;
    bool decode;
    if (baseMsg != nullptr) {
        value = baseMsg->ReadBits(plainBits);
        decode = deltaIn != nullptr && ReadChangeFlag();
    } else {
        decode = In(name) != nullptr;
        value = -1;
    }
    if (decode) {
        switch (kind) {
        case NUMBER_BITS:
            value = deltaIn->ReadBits(numBits);
            break;
        case NUMBER_DELTA:
            value = deltaIn->ReadDelta(oldValue, numBits);
            break;
        case NUMBER_BYTE_COUNTER:
            value = deltaIn->ReadDeltaByteCounter(oldValue);
            break;
        case NUMBER_SHORT_COUNTER:
            value = deltaIn->ReadDeltaShortCounter(oldValue);
            break;
        case NUMBER_LONG_COUNTER:
            value = deltaIn->ReadDeltaLongCounter(oldValue);
            break;
        }
        changed = true;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteBits(value, plainBits);
    }
    return value;
}

void nuBitMsgDelta::WriteBits(int value, int numBits) {
    WriteNumber(NUMBER_BITS, 0, value, numBits, "nuBitMsgDelta::WriteBits");
}

void nuBitMsgDelta::WriteFloat(float value) {
    WriteBits(std::bit_cast<int>(value), 32);
}

void nuBitMsgDelta::WriteFloat(float value, int exponentBits, int mantissaBits) {
    if (exponentBits < 2 || exponentBits > 8 || mantissaBits < 2 || mantissaBits > 23) {
        nuLib::Error("nuBitMsgDelta::WriteFloat: bad exponent or mantissa bits %i %i", exponentBits,
                     mantissaBits);
        return;
    }
    WriteBits(nuMath::PackFloatBits(value, exponentBits, mantissaBits), 1 + exponentBits + mantissaBits);
}

void nuBitMsgDelta::WriteDelta(int oldValue, int newValue, int numBits) {
    WriteNumber(NUMBER_DELTA, oldValue, newValue, numBits, "nuBitMsgDelta::WriteDelta");
}

void nuBitMsgDelta::WriteDeltaByteCounter(int oldValue, int newValue) {
    WriteNumber(NUMBER_BYTE_COUNTER, oldValue, newValue, 8, "nuBitMsgDelta::WriteDeltaByteCounter");
}

void nuBitMsgDelta::WriteDeltaShortCounter(int oldValue, int newValue) {
    WriteNumber(NUMBER_SHORT_COUNTER, oldValue, newValue, 16, "nuBitMsgDelta::WriteDeltaShortCounter");
}

void nuBitMsgDelta::WriteDeltaLongCounter(int oldValue, int newValue) {
    WriteNumber(NUMBER_LONG_COUNTER, oldValue, newValue, 32, "nuBitMsgDelta::WriteDeltaLongCounter");
}

int nuBitMsgDelta::ReadBits(int numBits) {
    return ReadNumber(NUMBER_BITS, 0, numBits, "nuBitMsgDelta::ReadBits");
}

float nuBitMsgDelta::ReadFloat() {
    return std::bit_cast<float>(ReadBits(32));
}

float nuBitMsgDelta::ReadFloat(int exponentBits, int mantissaBits) {
    if (exponentBits < 2 || exponentBits > 8 || mantissaBits < 2 || mantissaBits > 23) {
        nuLib::Error("nuBitMsgDelta::ReadFloat: bad exponent or mantissa bits %i %i", exponentBits,
                     mantissaBits);
        return 0.0f;
    }
    return nuMath::UnpackFloatBits(ReadBits(1 + exponentBits + mantissaBits), exponentBits, mantissaBits);
}

int nuBitMsgDelta::ReadDelta(int oldValue, int numBits) {
    return ReadNumber(NUMBER_DELTA, oldValue, numBits, "nuBitMsgDelta::ReadDelta");
}

int nuBitMsgDelta::ReadDeltaByteCounter(int oldValue) {
    return ReadNumber(NUMBER_BYTE_COUNTER, oldValue, 8, "nuBitMsgDelta::ReadDeltaByteCounter");
}

int nuBitMsgDelta::ReadDeltaShortCounter(int oldValue) {
    return ReadNumber(NUMBER_SHORT_COUNTER, oldValue, 16, "nuBitMsgDelta::ReadDeltaShortCounter");
}

int nuBitMsgDelta::ReadDeltaLongCounter(int oldValue) {
    return ReadNumber(NUMBER_LONG_COUNTER, oldValue, 32, "nuBitMsgDelta::ReadDeltaLongCounter");
}

//
// Strings and data
//

void nuBitMsgDelta::WriteString(const char* text, int maxLength) {
    nuBitMsg* out = Out("nuBitMsgDelta::WriteString");
    if (out == nullptr) {
        return;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteString(text, maxLength);
    }
    if (baseMsg != nullptr) {
        char baseText[MAX_BASE_STRING];
        const int baseLength = baseMsg->ReadString(baseText, sizeof(baseText));
        // Compare with the text as WriteString stores it: cut to maxLength - 1 bytes.
        int length = 0;
        if (text != nullptr && maxLength != 0) {
            length = nuLib::SizeToInt(std::strlen(text), "nuBitMsgDelta::WriteString");
            if (maxLength >= 0 && length >= maxLength) {
                length = maxLength - 1;
            }
        }
        if (!baseMsg->IsUnderflowed() && baseLength == length &&
            (length == 0 || std::memcmp(baseText, text, static_cast<size_t>(length)) == 0)) {
            out->WriteBits(0, 1);
            return;
        }
        out->WriteBits(1, 1);
    }
    out->WriteString(text, maxLength);
    changed = true;
}

void nuBitMsgDelta::WriteData(const void* data, int length) {
    if (length < 0 || (length > 0 && data == nullptr)) {
        nuLib::FatalError("nuBitMsgDelta::WriteData: invalid data or length %d", length);
        return;
    }
    nuBitMsg* out = Out("nuBitMsgDelta::WriteData");
    if (out == nullptr) {
        return;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteData(data, length);
    }
    if (baseMsg != nullptr) {
        // Compared in slices through a small buffer: no allocation per field.
        const byte* bytes = static_cast<const byte*>(data);
        bool same = true;
        baseMsg->AlignRead();
        for (int done = 0; done < length;) {
            byte slice[256];
            const int n = length - done < static_cast<int>(sizeof(slice)) ? length - done
                                                                          : static_cast<int>(sizeof(slice));
            baseMsg->ReadData(slice, n);
            if (same && std::memcmp(slice, bytes + done, static_cast<size_t>(n)) != 0) {
                same = false;
            }
            done += n;
        }
        if (same && !baseMsg->IsUnderflowed()) {
            out->WriteBits(0, 1);
            return;
        }
        out->WriteBits(1, 1);
    }
    out->WriteData(data, length);
    changed = true;
}

void nuBitMsgDelta::ReadString(char* buffer, int size) {
    if (baseMsg != nullptr) {
        char baseText[MAX_BASE_STRING];
        baseMsg->ReadString(baseText, sizeof(baseText));
        if (deltaIn != nullptr && ReadChangeFlag()) {
            deltaIn->ReadString(buffer, size);
            changed = true;
        } else if (buffer != nullptr && size > 0) {
            nuStr::Copynz(buffer, baseText, size);
        }
    } else {
        if (In("nuBitMsgDelta::ReadString") != nullptr) {
            deltaIn->ReadString(buffer, size);
        } else if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        changed = true;
    }
    if (newBaseMsg != nullptr) {
        // Only a terminated buffer is a string; without one the new base gets the empty one.
        newBaseMsg->WriteString(buffer != nullptr && size > 0 ? buffer : nullptr);
    }
}

void nuBitMsgDelta::ReadData(void* data, int length) {
    if (length < 0 || (length > 0 && data == nullptr && newBaseMsg != nullptr)) {
        nuLib::FatalError("nuBitMsgDelta::ReadData: invalid data or length %d", length);
        return;
    }
    if (baseMsg != nullptr) {
        baseMsg->ReadData(data, length);
        if (deltaIn != nullptr && ReadChangeFlag()) {
            deltaIn->ReadData(data, length);
            changed = true;
        }
    } else {
        if (In("nuBitMsgDelta::ReadData") != nullptr) {
            deltaIn->ReadData(data, length);
        } else if (data != nullptr && length > 0) {
            std::memset(data, 0, static_cast<size_t>(length));
        }
        changed = true;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteData(data, length);
    }
}
