// Bit messages as they arrive from the network and from demos: a sequence of typed reads
// over bytes that may say anything.
//
// Input: one mode byte, a count of operations (1-64), that many pairs of an operation
// byte and an argument byte, then the message bytes. Without mode bit 0 the operations
// are reads over the message bytes, repeated until the message underflows: every read
// stays inside the message, takes exactly its bits, gives values of its width, and after
// the underflow gives -1 and nothing else. With bit 0 the operations write values taken
// from the message bytes into a message of our own and read them back: each read must
// give what its write stored.

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BitMsgFuzzOps.h"
#include "FuzzSupport.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/Dict.h"
#include "corelib/math/Math.h"
#include "corelib/math/Vector.h"
#include "net/Net.h"

namespace {

constexpr int OP_COUNT = 13;

// The base that dictionary deltas apply to.
nuDict BaseDict() {
    nuDict base;
    base.Set("classname", "light");
    base.Set("name", "lamp");
    return base;
}

//
// Reads over the input
//

void ReadOne(const nuBitMsg& msg, const uint8_t* bytes, uint8_t op, uint8_t arg) {
    const int64_t before = msg.BitsLeftToRead();
    const bool wasUnderflowed = msg.IsUnderflowed();
    const std::string what = "op " + std::to_string(op % OP_COUNT) + " arg " + std::to_string(arg);
    switch (op % OP_COUNT) {
    case 0:
    case 1: {
        const int numBits = NumBits(arg);
        const int count = numBits < 0 ? -numBits : numBits;
        const int value = msg.ReadBits(numBits);
        if (msg.IsUnderflowed()) {
            FUZZ_CHECK(value == -1, what + ": an underflowed read gave " + std::to_string(value));
            FUZZ_CHECK(wasUnderflowed || before < count, what + ": underflow with enough bits left");
        } else {
            FUZZ_CHECK(before - msg.BitsLeftToRead() == count, what + ": took the wrong number of bits");
            FUZZ_CHECK(value == Field(static_cast<uint32_t>(value), numBits),
                       what + ": value wider than its field");
        }
        break;
    }
    case 2:
        msg.ReadFloat();
        break;
    case 3: {
        int e;
        int m;
        SmallFloatWidths(arg, e, m);
        msg.ReadFloat(e, m);
        break;
    }
    case 4: {
        // Copies from the next whole byte, or zeros where the message has none.
        const int length = arg % 64;
        std::vector<byte> out(static_cast<size_t>(length) + 1, 0xAA);
        const int start = msg.GetReadCount();
        const int got = msg.ReadData((arg & 64) ? nullptr : out.data(), length);
        FUZZ_CHECK(got >= 0 && got <= length, what + ": ReadData gave " + std::to_string(got));
        FUZZ_CHECK(got == length || msg.IsUnderflowed(), what + ": a short ReadData without underflow");
        if ((arg & 64) == 0) {
            FUZZ_CHECK(got == 0 || std::memcmp(out.data(), bytes + start, static_cast<size_t>(got)) == 0,
                       what + ": ReadData copied other bytes");
            for (int i = got; i < length; i++) {
                FUZZ_CHECK(out[static_cast<size_t>(i)] == 0, what + ": missing bytes not zeroed");
            }
            FUZZ_CHECK(out[static_cast<size_t>(length)] == 0xAA, what + ": ReadData wrote past its length");
        }
        break;
    }
    case 5: {
        const int size = arg % 40;
        std::vector<char> out(static_cast<size_t>(size) + 1, 'x');
        const int stored = msg.ReadString((arg & 64) ? nullptr : out.data(), size);
        if ((arg & 64) == 0 && size > 0) {
            FUZZ_CHECK(stored >= 0 && stored < size, what + ": stored " + std::to_string(stored));
            FUZZ_CHECK(static_cast<int>(std::strlen(out.data())) == stored, what + ": not terminated");
            FUZZ_CHECK(std::strchr(out.data(), '%') == nullptr, what + ": a '%' came through");
        }
        FUZZ_CHECK(out[static_cast<size_t>(size)] == 'x', what + ": ReadString wrote past its size");
        break;
    }
    case 6:
        msg.ReadDelta(static_cast<int>(arg * 0x01010101u), NumBits(arg));
        break;
    case 7: {
        // A counter changes only the bits below its count.
        const int old = static_cast<int>(arg * 0x01010101u);
        const int kind = arg % 3;
        const int value = kind == 0   ? msg.ReadDeltaByteCounter(old)
                          : kind == 1 ? msg.ReadDeltaShortCounter(old)
                                      : msg.ReadDeltaLongCounter(old);
        const int topBit = kind == 0 ? 7 : kind == 1 ? 15 : 31;
        FUZZ_CHECK((static_cast<uint32_t>(value ^ old) >> topBit) == 0, what + ": counter changed high bits");
        break;
    }
    case 8: {
        netAddress_t address;
        msg.ReadNetAddress(address);
        break;
    }
    case 9: {
        // An underflow leaves the dictionary as it was.
        const nuDict base = BaseDict();
        nuDict dict;
        dict.Set("before", "1");
        const bool changed = msg.ReadDeltaDict(dict, (arg & 1) ? &base : nullptr);
        if (msg.IsUnderflowed()) {
            FUZZ_CHECK(!changed && dict.NumEntries() == 1 && dict.FindKey("before") != nullptr,
                       what +
                           ": an underflowed dictionary delta changed the dictionary: " + FuzzDescribe(dict));
        }
        for (int i = 0; i < dict.NumEntries(); i++) {
            FUZZ_CHECK(dict.FindKeyIndex(dict.EntryAt(i)->GetKey().c_str()) == i,
                       what + ": broken dictionary");
        }
        break;
    }
    case 10:
        msg.AlignRead();
        break;
    case 11: {
        const int numBits = 6 + arg % 27;
        const nuVec3 dir = nuBitMsg::BitsToDirection(msg.ReadBits(numBits), numBits);
        FUZZ_CHECK(std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z),
                   what + ": a direction that is not a number");
        break;
    }
    default:
        msg.ReadBits(1);
        break;
    }
    FUZZ_CHECK(msg.GetReadCount() >= 0 && msg.GetReadCount() <= msg.GetSize(),
               what + ": read position outside");
    FUZZ_CHECK(msg.BitsLeftToRead() >= 0 && msg.BitsLeftToRead() <= before, what + ": bits left grew");
    FUZZ_CHECK(!wasUnderflowed || msg.IsUnderflowed(), what + ": the underflow went away");
    if (msg.IsUnderflowed()) {
        FUZZ_CHECK(msg.BitsLeftToRead() == 0, what + ": bits left after the underflow");
    }
}

void Reads(const uint8_t (*ops)[2], int count, const uint8_t* bytes, int length) {
    nuBitMsg msg;
    msg.SetReadOnlyBuffer(bytes, length);
    msg.SetSize(length);
    // Until the underflow and one more round after it.
    int roundsAfter = 0;
    for (int step = 0; step < 4096 && roundsAfter < count; step++) {
        FuzzGuard([&] { ReadOne(msg, bytes, ops[step % count][0], ops[step % count][1]); });
        if (msg.IsUnderflowed()) {
            roundsAfter++;
        }
    }
    FUZZ_CHECK(msg.ReadBits(8) == -1 || !msg.IsUnderflowed(), "a read after the underflow gave data");
}

//
// Writes read back
//

struct expected_t {
    expected_t(int op, int arg) : op(op), arg(arg) {}

    int op;
    int arg;
    int value = 0;
    int old = 0;
    std::string text;
    nuDict dict;
};

void RoundTrip(const uint8_t (*ops)[2], int count, FuzzInput& values) {
    byte buffer[2048];
    nuBitMsg out;
    out.SetBuffer(buffer, sizeof(buffer));
    out.SetAllowOverflow(true);
    const nuDict base = BaseDict();
    std::vector<expected_t> written;

    for (int step = 0; step < 256 && values.Left() > 0 && !out.IsOverflowed(); step++) {
        const int op = ops[step % count][0] % 10;
        const uint8_t arg = ops[step % count][1];
        expected_t e(op, arg);
        switch (op) {
        case 0: {
            const uint32_t v = values.U32();
            e.value = Field(v, NumBits(arg));
            FuzzGuard([&] { out.WriteBits(static_cast<int>(v), NumBits(arg)); });
            break;
        }
        case 1:
            e.value = static_cast<int>(values.U32());
            out.WriteFloat(std::bit_cast<float>(e.value));
            break;
        case 2: {
            int eb;
            int mb;
            SmallFloatWidths(arg, eb, mb);
            const float f = std::bit_cast<float>(values.U32());
            e.value = std::bit_cast<int>(nuMath::UnpackFloatBits(nuMath::PackFloatBits(f, eb, mb), eb, mb));
            out.WriteFloat(f, eb, mb);
            break;
        }
        case 3:
            e.text = values.Bytes(arg % 64);
            out.WriteData(e.text.data(), static_cast<int>(e.text.size()));
            break;
        case 4: {
            const std::string raw = values.Bytes(arg % 64);
            const int maxLength = (arg & 64) ? -1 : 1 + (arg >> 1) % 32;
            std::string stored = raw.substr(0, raw.find('\0'));
            if (maxLength > 0 && static_cast<int>(stored.size()) >= maxLength) {
                stored.resize(static_cast<size_t>(maxLength - 1));
            }
            for (char& c : stored) {
                if (c == '%' || static_cast<unsigned char>(c) == 0xFF) {
                    c = '.';
                }
            }
            e.text = stored;
            out.WriteString(raw.c_str(), maxLength);
            break;
        }
        case 5: {
            e.old = static_cast<int>(values.U32());
            const uint32_t v = (arg & 128) ? static_cast<uint32_t>(e.old) : values.U32();
            e.value = static_cast<int>(v) == e.old ? e.old : Field(v, NumBits(arg));
            FuzzGuard([&] { out.WriteDelta(e.old, static_cast<int>(v), NumBits(arg)); });
            break;
        }
        case 6: {
            // Counters carry changes below their top bit.
            const int kind = arg % 3;
            const uint32_t mask = kind == 0 ? 0x7Fu : kind == 1 ? 0x7FFFu : 0x7FFFFFFFu;
            e.old = static_cast<int>(values.U32());
            e.value = static_cast<int>(static_cast<uint32_t>(e.old) ^ (values.U32() & mask));
            if (kind == 0) {
                out.WriteDeltaByteCounter(e.old, e.value);
            } else if (kind == 1) {
                out.WriteDeltaShortCounter(e.old, e.value);
            } else {
                out.WriteDeltaLongCounter(e.old, e.value);
            }
            break;
        }
        case 7: {
            netAddress_t address{};
            address.type = NETADDR_IPV4;
            for (uint8_t& b : address.ip) {
                b = values.Byte();
            }
            address.port = values.U16();
            e.text = std::string(reinterpret_cast<const char*>(address.ip), 4);
            e.value = address.port;
            out.WriteNetAddress(address);
            break;
        }
        case 8: {
            // Texts of printable bytes other than '%', which reads turn into '.'.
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
                e.dict.Set(kv[0].c_str(), kv[1].c_str());
            }
            out.WriteDeltaDict(e.dict, (arg & 128) ? &base : nullptr);
            break;
        }
        default:
            out.AlignWrite();
            break;
        }
        written.push_back(std::move(e));
    }
    if (out.IsOverflowed()) {
        return;
    }

    nuBitMsg in;
    in.SetReadOnlyBuffer(buffer, out.GetSize());
    in.SetSize(out.GetSize());
    for (size_t i = 0; i < written.size(); i++) {
        const expected_t& e = written[i];
        const std::string what =
            "field " + std::to_string(i) + " op " + std::to_string(e.op) + " arg " + std::to_string(e.arg);
        int got = 0;
        std::string text;
        switch (e.op) {
        case 0:
            got = in.ReadBits(NumBits(static_cast<uint8_t>(e.arg)));
            break;
        case 1:
            got = std::bit_cast<int>(in.ReadFloat());
            break;
        case 2: {
            int eb;
            int mb;
            SmallFloatWidths(static_cast<uint8_t>(e.arg), eb, mb);
            got = std::bit_cast<int>(in.ReadFloat(eb, mb));
            break;
        }
        case 3:
            text.resize(e.text.size());
            in.ReadData(text.data(), static_cast<int>(text.size()));
            break;
        case 4: {
            char s[80];
            in.ReadString(s, sizeof(s));
            text = s;
            break;
        }
        case 5:
            got = in.ReadDelta(e.old, NumBits(static_cast<uint8_t>(e.arg)));
            break;
        case 6: {
            const int kind = e.arg % 3;
            got = kind == 0   ? in.ReadDeltaByteCounter(e.old)
                  : kind == 1 ? in.ReadDeltaShortCounter(e.old)
                              : in.ReadDeltaLongCounter(e.old);
            break;
        }
        case 7: {
            netAddress_t address;
            in.ReadNetAddress(address);
            text = std::string(reinterpret_cast<const char*>(address.ip), 4);
            got = address.port;
            FUZZ_CHECK(address.type == NETADDR_IPV4, what + ": address type");
            break;
        }
        case 8: {
            nuDict dict;
            in.ReadDeltaDict(dict, (e.arg & 128) ? &base : nullptr);
            FUZZ_CHECK(FuzzSameEntries(dict, e.dict),
                       what + ": wrote " + FuzzDescribe(e.dict) + "read " + FuzzDescribe(dict));
            break;
        }
        default:
            in.AlignRead();
            break;
        }
        FUZZ_CHECK(!in.IsUnderflowed(), what + ": underflow");
        FUZZ_CHECK(got == e.value,
                   what + ": wrote " + std::to_string(e.value) + ", read " + std::to_string(got));
        FUZZ_CHECK(text == e.text, what + ": wrote " + FuzzQuote(e.text) + ", read " + FuzzQuote(text));
    }
    FUZZ_CHECK(in.BitsLeftToRead() < 8, "bits left after the last field");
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

    TestHost host;
    if (mode & 1) {
        RoundTrip(ops, count, in);
    } else {
        Reads(ops, count, reinterpret_cast<const uint8_t*>(in.Rest()), in.RestLength());
    }
    return 0;
}
