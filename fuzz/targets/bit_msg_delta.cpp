// Delta messages, as snapshots and user commands arrive: a sequence of typed reads of a
// delta against a base, both of bytes that may say anything, writing the new base.
//
// Input: one mode byte, a count of operations (1-64), that many pairs of an operation
// byte and an argument byte, a 16-bit length of the base, the base bytes, then the delta
// bytes. Mode bit 1 reads without a base (the delta holds every field).
//
// Without mode bit 0 the operations are reads, and the new base they write must read back
// plainly as the values the reads gave. With bit 0 the operations write values taken
// from the delta bytes as a delta against the base and read them back against the same
// base: each read gives what its write stored, and the new bases agree.

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BitMsgFuzzOps.h"
#include "FuzzSupport.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/Dict.h"
#include "corelib/math/Math.h"

namespace {

constexpr int OP_COUNT = 9;

int CounterBits(uint8_t arg) {
    return arg % 3 == 0 ? 8 : arg % 3 == 1 ? 16 : 32;
}

// One field: the operation, and the value, text or dictionary it carried.
struct field_t {
    field_t(int op, uint8_t arg) : op(op), arg(arg) {}

    int op;
    uint8_t arg;
    int value = 0;
    int old = 0;
    std::string text;
    nuDict dict;
};

int OldValue(uint8_t arg) {
    return static_cast<int>(arg * 0x01010101u);
}

// Reads one field of the delta; the result goes into field.
void ReadField(nuBitMsgDelta& delta, field_t& field) {
    const uint8_t arg = field.arg;
    switch (field.op) {
    case 0:
        field.value = delta.ReadBits(NumBits(arg));
        break;
    case 1:
        field.value = std::bit_cast<int>(delta.ReadFloat());
        break;
    case 2: {
        int e;
        int m;
        SmallFloatWidths(arg, e, m);
        field.value = std::bit_cast<int>(delta.ReadFloat(e, m));
        break;
    }
    case 3:
        field.value = delta.ReadDelta(field.old, NumBits(arg));
        break;
    case 4:
        field.value = CounterBits(arg) == 8    ? delta.ReadDeltaByteCounter(field.old)
                      : CounterBits(arg) == 16 ? delta.ReadDeltaShortCounter(field.old)
                                               : delta.ReadDeltaLongCounter(field.old);
        break;
    case 5: {
        char s[80];
        const int size = (arg & 64) ? 1 + arg % 8 : static_cast<int>(sizeof(s));
        std::memset(s, 'x', sizeof(s));
        delta.ReadString(s, size);
        FUZZ_CHECK(std::memchr(s, '\0', static_cast<size_t>(size)) != nullptr,
                   "ReadString left no terminator");
        field.text = s;
        break;
    }
    case 6: {
        std::string bytes(static_cast<size_t>(arg % 48), '\xAA');
        delta.ReadData(bytes.data(), static_cast<int>(bytes.size()));
        field.text = bytes;
        break;
    }
    case 7:
        delta.ReadDeltaDict(field.dict);
        for (int i = 0; i < field.dict.NumEntries(); i++) {
            FUZZ_CHECK(field.dict.FindKeyIndex(field.dict.EntryAt(i)->GetKey().c_str()) == i,
                       "broken dictionary");
        }
        break;
    default: {
        // A read of nothing at all.
        char none[1];
        delta.ReadData(none, 0);
        break;
    }
    }
}

// The new base holds every field read, plainly.
void CheckNewBase(const nuBitMsg& newBase, const std::vector<field_t>& fields) {
    newBase.RestartReading();
    for (size_t i = 0; i < fields.size(); i++) {
        const field_t& f = fields[i];
        const std::string what = "new base field " + std::to_string(i) + " op " + std::to_string(f.op);
        int got = f.value;
        int expected = f.value;
        std::string text = f.text;
        switch (f.op) {
        case 0:
        case 3:
            got = newBase.ReadBits(NumBits(f.arg));
            expected = Field(static_cast<uint32_t>(f.value), NumBits(f.arg));
            break;
        case 1:
            got = newBase.ReadBits(32);
            break;
        case 2: {
            int e;
            int m;
            SmallFloatWidths(f.arg, e, m);
            got = std::bit_cast<int>(newBase.ReadFloat(e, m));
            break;
        }
        case 4:
            got = newBase.ReadBits(CounterBits(f.arg));
            expected = Field(static_cast<uint32_t>(f.value), CounterBits(f.arg));
            break;
        case 5: {
            char s[80];
            newBase.ReadString(s, sizeof(s));
            text = s;
            break;
        }
        case 6:
            text.assign(f.text.size(), '\0');
            newBase.ReadData(text.data(), static_cast<int>(text.size()));
            break;
        case 7: {
            nuDict dict;
            newBase.ReadDeltaDict(dict, nullptr);
            FUZZ_CHECK(FuzzSameEntries(dict, f.dict),
                       what + ": read " + FuzzDescribe(f.dict) + "kept " + FuzzDescribe(dict));
            break;
        }
        default:
            newBase.ReadData(nullptr, 0);
            break;
        }
        FUZZ_CHECK(!newBase.IsUnderflowed(), what + ": underflow");
        FUZZ_CHECK(got == expected,
                   what + ": read " + std::to_string(expected) + ", kept " + std::to_string(got));
        FUZZ_CHECK(text == f.text, what + ": read " + FuzzQuote(f.text) + ", kept " + FuzzQuote(text));
    }
}

// Writes one field of the delta with values from the input; what a read must give goes
// into field.
void WriteField(nuBitMsgDelta& delta, field_t& field, FuzzInput& values) {
    const uint8_t arg = field.arg;
    switch (field.op) {
    case 0: {
        const uint32_t v = values.U32();
        field.value = Field(v, NumBits(arg));
        delta.WriteBits(static_cast<int>(v), NumBits(arg));
        break;
    }
    case 1:
        field.value = static_cast<int>(values.U32());
        delta.WriteFloat(std::bit_cast<float>(field.value));
        break;
    case 2: {
        int e;
        int m;
        SmallFloatWidths(arg, e, m);
        const float f = std::bit_cast<float>(values.U32());
        field.value = std::bit_cast<int>(nuMath::UnpackFloatBits(nuMath::PackFloatBits(f, e, m), e, m));
        delta.WriteFloat(f, e, m);
        break;
    }
    case 3: {
        const uint32_t v = (arg & 128) ? static_cast<uint32_t>(field.old) : values.U32();
        field.value = static_cast<int>(v) == field.old ? field.old : Field(v, NumBits(arg));
        delta.WriteDelta(field.old, static_cast<int>(v), NumBits(arg));
        break;
    }
    case 4: {
        // Counters carry changes below their top bit.
        const uint32_t mask = CounterBits(arg) == 8 ? 0x7Fu : CounterBits(arg) == 16 ? 0x7FFFu : 0x7FFFFFFFu;
        field.value = static_cast<int>(static_cast<uint32_t>(field.old) ^ (values.U32() & mask));
        if (CounterBits(arg) == 8) {
            delta.WriteDeltaByteCounter(field.old, field.value);
        } else if (CounterBits(arg) == 16) {
            delta.WriteDeltaShortCounter(field.old, field.value);
        } else {
            delta.WriteDeltaLongCounter(field.old, field.value);
        }
        break;
    }
    case 5: {
        const std::string raw = values.Bytes(arg % 64);
        const int maxLength = (arg & 64) ? 1 + arg % 8 : -1;
        std::string stored = raw.substr(0, raw.find('\0'));
        if (maxLength > 0 && static_cast<int>(stored.size()) >= maxLength) {
            stored.resize(static_cast<size_t>(maxLength - 1));
        }
        for (char& c : stored) {
            if (c == '%' || static_cast<unsigned char>(c) == 0xFF) {
                c = '.';
            }
        }
        field.text = stored;
        delta.WriteString(raw.c_str(), maxLength);
        break;
    }
    case 6: {
        field.text = values.Bytes(arg % 48);
        field.text.resize(static_cast<size_t>(arg % 48), '\0');
        delta.WriteData(field.text.data(), static_cast<int>(field.text.size()));
        break;
    }
    case 7: {
        const int pairs = arg % 5;
        for (int i = 0; i < pairs; i++) {
            std::string kv[2];
            for (std::string& s : kv) {
                const int n = values.Byte() % 12;
                for (int k = 0; k < n; k++) {
                    const char c = static_cast<char>(0x20 + values.Byte() % 0x5F);
                    s += c == '%' ? '.' : c;
                }
            }
            field.dict.Set(kv[0].c_str(), kv[1].c_str());
        }
        delta.WriteDeltaDict(field.dict);
        break;
    }
    default: {
        const char none[1] = {0};
        delta.WriteData(none, 0);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const int count = in.Byte() % 64 + 1;
    uint8_t ops[64][2];
    for (int i = 0; i < count; i++) {
        ops[i][0] = in.Byte();
        ops[i][1] = in.Byte();
    }
    const size_t baseLength = in.U16();
    // The base in a block of its own length (never null, also when empty), so a read past
    // it is caught.
    const std::string baseText = in.Bytes(baseLength);
    const std::unique_ptr<byte[]> baseBytes(new byte[baseText.size()]);
    std::memcpy(baseBytes.get(), baseText.data(), baseText.size());

    TestHost host;
    nuBitMsg base;
    base.SetReadOnlyBuffer(baseBytes.get(), static_cast<int>(baseText.size()));
    base.SetSize(static_cast<int>(baseText.size()));
    const nuBitMsg* basePtr = (mode & 2) ? nullptr : &base;
    std::vector<byte> newBaseBuffer(65536);
    nuBitMsg newBase;
    newBase.SetBuffer(newBaseBuffer.data(), static_cast<int>(newBaseBuffer.size()));
    newBase.SetAllowOverflow(true);

    std::vector<field_t> fields;
    if ((mode & 1) == 0) {
        const byte* deltaBytes = reinterpret_cast<const byte*>(in.Rest());
        nuBitMsg deltaMsg;
        deltaMsg.SetReadOnlyBuffer(deltaBytes, in.RestLength());
        deltaMsg.SetSize(in.RestLength());
        nuBitMsgDelta delta;
        delta.Init(basePtr, &newBase, static_cast<const nuBitMsg*>(&deltaMsg));
        // Until the delta underflows, and a round after it.
        int roundsAfter = 0;
        for (int step = 0; step < 512 && roundsAfter < count; step++) {
            field_t field(ops[step % count][0] % OP_COUNT, ops[step % count][1]);
            field.old = OldValue(field.arg);
            ReadField(delta, field);
            fields.push_back(std::move(field));
            FUZZ_CHECK(deltaMsg.GetReadCount() <= deltaMsg.GetSize(), "delta read position outside");
            FUZZ_CHECK(base.GetReadCount() <= base.GetSize(), "base read position outside");
            if (deltaMsg.IsUnderflowed()) {
                roundsAfter++;
            }
        }
        if (!newBase.IsOverflowed()) {
            CheckNewBase(newBase, fields);
        }
        return 0;
    }

    // Written against the base, then read back against it.
    std::vector<byte> deltaBuffer(16384);
    nuBitMsg deltaOut;
    deltaOut.SetBuffer(deltaBuffer.data(), static_cast<int>(deltaBuffer.size()));
    deltaOut.SetAllowOverflow(true);
    nuBitMsgDelta writer;
    writer.Init(basePtr, &newBase, &deltaOut);
    for (int step = 0; step < 256 && in.Left() > 0 && !deltaOut.IsOverflowed(); step++) {
        field_t field(ops[step % count][0] % OP_COUNT, ops[step % count][1]);
        field.old = static_cast<int>(in.U32());
        WriteField(writer, field, in);
        fields.push_back(std::move(field));
    }
    if (deltaOut.IsOverflowed() || newBase.IsOverflowed()) {
        return 0;
    }
    const int newBaseSize = newBase.GetSize();

    base.RestartReading();
    nuBitMsg deltaIn;
    deltaIn.SetReadOnlyBuffer(deltaBuffer.data(), deltaOut.GetSize());
    deltaIn.SetSize(deltaOut.GetSize());
    std::vector<byte> readBaseBuffer(65536);
    nuBitMsg readBase;
    readBase.SetBuffer(readBaseBuffer.data(), static_cast<int>(readBaseBuffer.size()));
    readBase.SetAllowOverflow(true);
    nuBitMsgDelta reader;
    reader.Init(basePtr, &readBase, static_cast<const nuBitMsg*>(&deltaIn));
    std::vector<field_t> read;
    for (size_t i = 0; i < fields.size(); i++) {
        field_t field(fields[i].op, fields[i].arg);
        field.old = fields[i].old;
        ReadField(reader, field);
        const field_t& w = fields[i];
        const std::string what =
            "field " + std::to_string(i) + " op " + std::to_string(w.op) + " arg " + std::to_string(w.arg);
        FUZZ_CHECK(field.value == w.value,
                   what + ": wrote " + std::to_string(w.value) + ", read " + std::to_string(field.value));
        FUZZ_CHECK(field.text == w.text,
                   what + ": wrote " + FuzzQuote(w.text) + ", read " + FuzzQuote(field.text));
        FUZZ_CHECK(FuzzSameEntries(field.dict, w.dict),
                   what + ": wrote " + FuzzDescribe(w.dict) + "read " + FuzzDescribe(field.dict));
        read.push_back(std::move(field));
    }
    FUZZ_CHECK(!deltaIn.IsUnderflowed() && deltaIn.BitsLeftToRead() < 8, "the delta did not read back whole");
    FUZZ_CHECK(reader.HasChanged() == writer.HasChanged(), "the reader and writer disagree on a change");
    FUZZ_CHECK(!readBase.IsOverflowed() && readBase.GetSize() == newBaseSize, "the new bases differ in size");
    CheckNewBase(readBase, read);
    return 0;
}
