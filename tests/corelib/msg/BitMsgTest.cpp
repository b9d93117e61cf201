// Tests of the bit messages: the bit order, every value kind written and read back, the
// range, overflow and underflow states, and reads of truncated and random buffers that
// must never leave them.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/math/Math.h"
#include "corelib/math/Vector.h"
#include "engine/Common.h"
#include "net/Net.h"

namespace {

using Bytes = std::vector<byte>;

class BitMsgTest : public ::testing::Test {
protected:
    void SetUp() override { msg.SetBuffer(buffer, sizeof(buffer)); }

    Bytes Written() const { return Bytes(buffer, buffer + msg.GetSize()); }

    TestHost host;
    byte buffer[64] = {};
    nuBitMsg msg;
};

netAddress_t Address(netAddressType_t type, byte a, byte b, byte c, byte d, uint16_t port) {
    netAddress_t address;
    std::memset(&address, 0, sizeof(address));
    address.type = type;
    address.ip[0] = a;
    address.ip[1] = b;
    address.ip[2] = c;
    address.ip[3] = d;
    address.port = port;
    return address;
}

// One field of a message: written by Write, checked by Read against what was written.
// The sequence covers every value kind at every alignment the widths lead to.
struct Field {
    enum kind_t {
        BITS,
        FLOAT,
        SMALL_FLOAT,
        DATA,
        STRING,
        DELTA,
        BYTE_COUNTER,
        SHORT_COUNTER,
        LONG_COUNTER,
        ADDRESS
    };
    kind_t kind;
    int value = 0;
    int numBits = 0;
    int oldValue = 0;
    float f = 0.0f;
    std::string text;
};

std::vector<Field> RandomFields(std::mt19937& random, int count) {
    std::vector<Field> fields;
    for (int i = 0; i < count; i++) {
        Field field;
        field.kind = static_cast<Field::kind_t>(random() % 10);
        switch (field.kind) {
        case Field::BITS: {
            // Widths 1..32 unsigned, 1..31 signed, values inside their range.
            const bool isSigned = random() % 2 == 0;
            const int n =
                isSigned ? 1 + static_cast<int>(random() % 31) : 1 + static_cast<int>(random() % 32);
            const uint32_t raw = static_cast<uint32_t>(random());
            if (isSigned) {
                const int shift = 32 - n;
                field.value = static_cast<int>(raw << shift) >> shift;
                field.numBits = -n;
            } else {
                field.value = static_cast<int>(n == 32 ? raw : raw & ((1u << n) - 1u));
                field.numBits = n;
            }
            break;
        }
        case Field::FLOAT:
            field.f = std::bit_cast<float>(static_cast<uint32_t>(random()));
            break;
        case Field::SMALL_FLOAT:
            field.f = std::ldexp(1.0f + static_cast<float>(random() % 64) / 64.0f,
                                 static_cast<int>(random() % 9) - 4);
            field.f = random() % 2 ? field.f : -field.f;
            break;
        case Field::DATA:
        case Field::STRING:
            for (int c = static_cast<int>(random() % 9); c > 0; c--) {
                field.text += static_cast<char>('a' + random() % 26);
            }
            break;
        case Field::DELTA:
            field.numBits = 1 + static_cast<int>(random() % 16);
            field.value = static_cast<int>(random() & ((1u << field.numBits) - 1u));
            field.oldValue = random() % 2 ? field.value : static_cast<int>(random() & 0xFFFF);
            break;
        case Field::BYTE_COUNTER:
            field.oldValue = static_cast<int>(random() & 0xFF);
            field.value = (field.oldValue & 0x80) | static_cast<int>(random() & 0x7F);
            break;
        case Field::SHORT_COUNTER:
            field.oldValue = static_cast<int>(random() & 0xFFFF);
            field.value = (field.oldValue & 0x8000) | static_cast<int>(random() & 0x7FFF);
            break;
        case Field::LONG_COUNTER:
            field.oldValue = static_cast<int>(random());
            field.value = static_cast<int>((static_cast<uint32_t>(field.oldValue) & 0x80000000u) |
                                           (random() & 0x7FFFFFFFu));
            break;
        case Field::ADDRESS:
            field.value = static_cast<int>(random());
            field.numBits = static_cast<int>(random() & 0xFFFF);
            break;
        }
        fields.push_back(field);
    }
    return fields;
}

void WriteField(nuBitMsg& msg, const Field& field) {
    switch (field.kind) {
    case Field::BITS:
        msg.WriteBits(field.value, field.numBits);
        break;
    case Field::FLOAT:
        msg.WriteFloat(field.f);
        break;
    case Field::SMALL_FLOAT:
        msg.WriteFloat(field.f, 5, 6);
        break;
    case Field::DATA:
        msg.WriteData(field.text.data(), static_cast<int>(field.text.size()));
        break;
    case Field::STRING:
        msg.WriteString(field.text.c_str());
        break;
    case Field::DELTA:
        msg.WriteDelta(field.oldValue, field.value, field.numBits);
        break;
    case Field::BYTE_COUNTER:
        msg.WriteDeltaByteCounter(field.oldValue, field.value);
        break;
    case Field::SHORT_COUNTER:
        msg.WriteDeltaShortCounter(field.oldValue, field.value);
        break;
    case Field::LONG_COUNTER:
        msg.WriteDeltaLongCounter(field.oldValue, field.value);
        break;
    case Field::ADDRESS: {
        const uint32_t ip = static_cast<uint32_t>(field.value);
        msg.WriteNetAddress(Address(NETADDR_IPV4, static_cast<byte>(ip), static_cast<byte>(ip >> 8),
                                    static_cast<byte>(ip >> 16), static_cast<byte>(ip >> 24),
                                    static_cast<uint16_t>(field.numBits)));
        break;
    }
    }
}

// Reads the field back; with `check` the value must be the one written.
void ReadField(const nuBitMsg& msg, const Field& field, bool check) {
    switch (field.kind) {
    case Field::BITS: {
        const int value = msg.ReadBits(field.numBits);
        if (check) {
            EXPECT_EQ(value, field.value) << field.numBits << " bits";
        }
        break;
    }
    case Field::FLOAT: {
        const float f = msg.ReadFloat();
        if (check) {
            EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(field.f));
        }
        break;
    }
    case Field::SMALL_FLOAT: {
        const float f = msg.ReadFloat(5, 6);
        if (check) {
            EXPECT_EQ(f, field.f);
        }
        break;
    }
    case Field::DATA: {
        std::string data(field.text.size(), '\0');
        const int got = msg.ReadData(data.data(), static_cast<int>(data.size()));
        if (check) {
            EXPECT_EQ(got, static_cast<int>(data.size()));
            EXPECT_EQ(data, field.text);
        }
        break;
    }
    case Field::STRING: {
        char text[16];
        const int length = msg.ReadString(text, sizeof(text));
        if (check) {
            EXPECT_EQ(length, static_cast<int>(field.text.size()));
            EXPECT_STREQ(text, field.text.c_str());
        }
        break;
    }
    case Field::DELTA: {
        const int value = msg.ReadDelta(field.oldValue, field.numBits);
        if (check) {
            EXPECT_EQ(value, field.value);
        }
        break;
    }
    case Field::BYTE_COUNTER:
    case Field::SHORT_COUNTER:
    case Field::LONG_COUNTER: {
        const int value = field.kind == Field::BYTE_COUNTER    ? msg.ReadDeltaByteCounter(field.oldValue)
                          : field.kind == Field::SHORT_COUNTER ? msg.ReadDeltaShortCounter(field.oldValue)
                                                               : msg.ReadDeltaLongCounter(field.oldValue);
        if (check) {
            EXPECT_EQ(value, field.value) << "old " << field.oldValue;
        }
        break;
    }
    case Field::ADDRESS: {
        netAddress_t address;
        msg.ReadNetAddress(address);
        if (check) {
            uint32_t ip = 0;
            std::memcpy(&ip, address.ip, 4);
            EXPECT_EQ(address.type, NETADDR_IPV4);
            EXPECT_EQ(ip, static_cast<uint32_t>(field.value));
            EXPECT_EQ(address.port, static_cast<uint16_t>(field.numBits));
        }
        break;
    }
    }
}

} // namespace

TEST_F(BitMsgTest, PacksValuesLeastSignificantBitFirst) {
    msg.WriteBits(5, 3);
    msg.WriteBits(1, 1);
    EXPECT_EQ(Written(), Bytes({0x0D}));
    EXPECT_EQ(msg.BitsWritten(), 4);
    EXPECT_EQ(msg.BitsLeftToWrite(), 64 * 8 - 4);
    msg.WriteBits(0x1AB, 9); // spans the rest of byte 0 and the low bits of byte 1
    EXPECT_EQ(Written(), Bytes({0xBD, 0x1A}));

    EXPECT_EQ(msg.ReadBits(3), 5);
    EXPECT_EQ(msg.ReadBits(1), 1);
    EXPECT_EQ(msg.ReadBits(9), 0x1AB);
    EXPECT_EQ(msg.BitsLeftToRead(), 3);
    EXPECT_FALSE(msg.IsUnderflowed());
}

TEST_F(BitMsgTest, SignedWidthsExtendTheTopBit) {
    msg.WriteBits(-1, -5);
    EXPECT_EQ(buffer[0] & 0x1F, 0x1F);
    EXPECT_EQ(msg.ReadBits(-5), -1);
    msg.RestartReading();
    EXPECT_EQ(msg.ReadBits(5), 31);

    const struct {
        int value;
        int numBits;
    } cases[] = {{-16, -5},          {15, -5},          {-1, -1},     {0, -1},
                 {-1073741824, -31}, {1073741823, -31}, {-32768, -16}};
    for (const auto& c : cases) {
        msg.RestartWriting();
        msg.RestartReading();
        msg.WriteBits(c.value, c.numBits);
        EXPECT_EQ(msg.ReadBits(c.numBits), c.value) << c.numBits;
    }
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(BitMsgTest, EveryValueKindRoundTripsAtEveryAlignment) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; round++) {
        byte big[4096];
        nuBitMsg m;
        m.SetBuffer(big, sizeof(big));
        const std::vector<Field> fields = RandomFields(random, 40);
        for (const Field& field : fields) {
            WriteField(m, field);
        }
        ASSERT_FALSE(m.IsOverflowed());
        for (const Field& field : fields) {
            ReadField(m, field, true);
        }
        EXPECT_FALSE(m.IsUnderflowed());
        EXPECT_EQ(m.GetRemainingData(), 0);
        EXPECT_LT(m.BitsLeftToRead(), 8);
    }
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(BitMsgTest, TypedValuesUseTheirWidths) {
    msg.WriteUInt8(200);
    msg.WriteInt8(-100);
    msg.WriteInt16(-30000);
    msg.WriteUInt16(60000);
    msg.WriteInt32(-2000000000);
    msg.WriteFloat(-1.5f);
    EXPECT_EQ(msg.BitsWritten(), 8 + 8 + 16 + 16 + 32 + 32);
    EXPECT_EQ(msg.ReadUInt8(), 200);
    EXPECT_EQ(msg.ReadInt8(), -100);
    EXPECT_EQ(msg.ReadInt16(), -30000);
    EXPECT_EQ(msg.ReadUInt16(), 60000);
    EXPECT_EQ(msg.ReadInt32(), -2000000000);
    EXPECT_EQ(msg.ReadFloat(), -1.5f);
    // The float is its IEEE pattern, low byte first.
    EXPECT_EQ(Bytes(buffer + 10, buffer + 14), Bytes({0x00, 0x00, 0xC0, 0xBF}));

    // The small float is the packed pattern in 1 + e + m bits.
    msg.RestartWriting();
    msg.WriteFloat(3.0f, 4, 5);
    EXPECT_EQ(msg.BitsWritten(), 10);
    msg.RestartReading();
    EXPECT_EQ(msg.ReadBits(10), nuMath::PackFloatBits(3.0f, 4, 5));
    msg.RestartReading();
    EXPECT_EQ(msg.ReadFloat(4, 5), 3.0f);
}

TEST_F(BitMsgTest, ValuesOutsideTheirRangeWarnAndAreCutToTheirBits) {
    const struct {
        int value;
        int numBits;
        int written; // what an unsigned read of |numBits| returns
        bool warns;
    } cases[] = {
        {256, 8, 0, true},     {-1, 8, 255, true},
        {255, 8, 255, false},  {128, -8, 128, true},
        {-129, -8, 127, true}, {-128, -8, 128, false},
        {2, 1, 0, true},       {-2, -1, 0, true},
        {-1, 32, -1, false},   {0x7FFFFFFF, 32, 0x7FFFFFFF, false},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        msg.RestartWriting();
        msg.RestartReading();
        msg.WriteBits(c.value, c.numBits);
        const int n = c.numBits < 0 ? -c.numBits : c.numBits;
        EXPECT_EQ(msg.ReadBits(n), c.written) << c.value << " in " << c.numBits;
        if (c.warns) {
            ASSERT_EQ(host.common.warnings.size(), 1u);
            EXPECT_EQ(host.common.warnings[0], "nuBitMsg::WriteBits: value overflow " +
                                                   std::to_string(c.value) + " " + std::to_string(c.numBits));
        } else {
            EXPECT_TRUE(host.common.warnings.empty()) << c.value << " in " << c.numBits;
        }
    }
}

TEST_F(BitMsgTest, MisuseIsReportedWithItsMessage) {
    const byte readOnly[4] = {1, 2, 3, 4};
    nuBitMsg ro;
    ro.SetReadOnlyBuffer(readOnly, sizeof(readOnly));
    EXPECT_THROW(ro.WriteBits(1, 1), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsg::WriteBits: cannot write to message");
    EXPECT_THROW(ro.GetByteSpace(1), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg::GetByteSpace: cannot write to message");

    for (int numBits : {0, 33, -32}) {
        EXPECT_THROW(msg.WriteBits(0, numBits), nuException);
        EXPECT_EQ(host.common.errors.back(), "nuBitMsg::WriteBits: bad numBits " + std::to_string(numBits));
        EXPECT_THROW(msg.ReadBits(numBits), TestFatalError);
        EXPECT_EQ(host.common.fatalErrors.back(),
                  "nuBitMsg::ReadBits: bad numBits " + std::to_string(numBits));
    }

    nuBitMsg none;
    EXPECT_THROW(none.ReadBits(1), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg::ReadBits: cannot read from message");

    for (int length : {-1, 65}) {
        EXPECT_THROW(msg.GetByteSpace(length), TestFatalError);
        EXPECT_EQ(host.common.fatalErrors.back(),
                  "nuBitMsg::GetByteSpace: invalid length " + std::to_string(length));
    }
    EXPECT_THROW(msg.WriteData(nullptr, 3), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg::WriteData: invalid data or length 3");
    EXPECT_THROW(msg.WriteData(readOnly, -2), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg::WriteData: invalid data or length -2");

    EXPECT_THROW(msg.SetSize(65), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsg::SetSize: invalid size 65 (buffer 64)");
    EXPECT_THROW(msg.SetBuffer(nullptr, 8), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsg::SetBuffer: invalid buffer or size 8");
    EXPECT_EQ(msg.GetSize(), 0);
}

TEST_F(BitMsgTest, WriteDataOfNothingOnlyAligns) {
    msg.WriteBits(1, 3);
    msg.WriteData(nullptr, 0);
    msg.WriteBits(1, 1);
    EXPECT_EQ(Written(), Bytes({0x01, 0x01}));
}

TEST_F(BitMsgTest, ReadingPastTheDataEntersTheUnderflowStateUntilRestarted) {
    msg.WriteUInt8(0xAB);
    EXPECT_EQ(msg.ReadBits(9), -1);
    EXPECT_TRUE(msg.IsUnderflowed());
    EXPECT_EQ(msg.GetRemainingData(), 0);

    msg.WriteUInt8(0xCD); // more data does not end the state
    EXPECT_EQ(msg.ReadBits(1), -1);
    byte data[3] = {9, 9, 9};
    EXPECT_EQ(msg.ReadData(data, 3), 0);
    EXPECT_EQ(Bytes(data, data + 3), Bytes({0, 0, 0}));
    char text[8] = "xxxx";
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 0);
    EXPECT_STREQ(text, "");
    netAddress_t address;
    msg.ReadNetAddress(address);
    EXPECT_EQ(address.port, 0xFFFF);
    EXPECT_EQ(msg.ReadDelta(7, 4), -1);
    EXPECT_EQ(msg.ReadDeltaByteCounter(0x42), 0x42);
    EXPECT_EQ(msg.ReadDeltaLongCounter(-5), -5);
    EXPECT_TRUE(msg.IsUnderflowed());

    msg.RestartReading();
    EXPECT_EQ(msg.ReadBits(16), 0xCDAB);
    EXPECT_TRUE(host.common.errors.empty());
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

TEST_F(BitMsgTest, ReadDataCopiesWhatIsThereAndZeroFillsTheRest) {
    msg.WriteBits(1, 2); // ReadData byte-aligns past this
    msg.WriteData("abc", 3);
    EXPECT_EQ(msg.ReadBits(2), 1);
    byte data[6];
    std::memset(data, 0x77, sizeof(data));
    EXPECT_EQ(msg.ReadData(data, 5), 3);
    EXPECT_EQ(Bytes(data, data + 6), Bytes({'a', 'b', 'c', 0, 0, 0x77}));
    EXPECT_TRUE(msg.IsUnderflowed());

    msg.RestartReading();
    msg.AlignRead();
    EXPECT_EQ(msg.ReadData(nullptr, 2), 2); // a null destination skips
    EXPECT_EQ(msg.ReadData(data, -1), 0);   // a negative length underflows
    EXPECT_TRUE(msg.IsUnderflowed());
}

TEST_F(BitMsgTest, StringsAreAlignedCutAndCleaned) {
    msg.WriteBits(1, 3);
    msg.WriteString("abcdef", 4);
    EXPECT_EQ(Written(), Bytes({0x01, 'a', 'b', 'c', 0}));

    msg.RestartWriting();
    msg.WriteString("a\xFF"
                    "b");
    msg.WriteString(nullptr);
    msg.WriteString("ignored", 0);
    msg.WriteString("5%d");
    EXPECT_EQ(Written(), Bytes({'a', '.', 'b', 0, 0, 0, '5', '%', 'd', 0}));

    char text[8];
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "a.b");
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 0);
    EXPECT_EQ(msg.ReadString(nullptr, 0), 0);
    EXPECT_EQ(msg.ReadString(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "5.d");

    // A buffer too small keeps size - 1 bytes; the rest of the string is still consumed.
    msg.RestartWriting();
    msg.WriteString("abcdef");
    msg.WriteUInt8(0x5A);
    msg.RestartReading();
    char small[3];
    EXPECT_EQ(msg.ReadString(small, sizeof(small)), 2);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(msg.ReadUInt8(), 0x5A);

    // A string without its terminator ends at the data's end, in the underflow state.
    nuBitMsg ro;
    const byte unterminated[3] = {'x', 'y', 'z'};
    ro.SetReadOnlyBuffer(unterminated, sizeof(unterminated));
    ro.SetSize(3);
    EXPECT_EQ(ro.ReadString(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "xyz");
    EXPECT_TRUE(ro.IsUnderflowed());
}

// A buffer size of 0 or less (a caller's arithmetic gone negative, INT_MIN among them)
// stores nothing, not even a terminator, and the string is skipped as with no buffer.
TEST_F(BitMsgTest, ReadStringWithoutRoomStoresNothing) {
    for (const int size : {0, -1, -1000, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(size);
        msg.RestartWriting();
        msg.RestartReading();
        msg.WriteString("hello");
        msg.WriteUInt8(0x5A);
        char text[8];
        std::memset(text, '#', sizeof(text));
        EXPECT_EQ(msg.ReadString(text, size), 0);
        EXPECT_EQ(std::string(text, sizeof(text)), std::string(8, '#'));
        EXPECT_EQ(msg.ReadUInt8(), 0x5A);
        EXPECT_FALSE(msg.IsUnderflowed());
    }
}

TEST_F(BitMsgTest, OverflowEmptiesTheMessageWhenAllowed) {
    byte two[2];
    nuBitMsg small;
    small.SetBuffer(two, sizeof(two));
    small.SetAllowOverflow(true);
    small.WriteUInt8(0x11);
    small.WriteBits(0xBEEF, 16);
    EXPECT_TRUE(small.IsOverflowed());
    EXPECT_EQ(small.GetSize(), 0);
    EXPECT_EQ(small.BitsWritten(), 0);
    EXPECT_EQ(host.common.printed, "nuBitMsg: overflow\n");

    // Reserved space after an overflow starts the emptied message.
    small.WriteUInt8(0x11);
    byte* space = small.GetByteSpace(2);
    EXPECT_EQ(space, two);
    EXPECT_EQ(small.GetSize(), 2);

    EXPECT_THROW(small.WriteBits(0, 24), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg: 24 bits is > full message size");

    small.RestartWriting();
    EXPECT_FALSE(small.IsOverflowed());
    small.SetAllowOverflow(false);
    small.WriteUInt8(1);
    EXPECT_THROW(small.WriteBits(0, 9), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg: overflow without allowOverflow set: 17 > 2*8");
}

TEST_F(BitMsgTest, AHostThatReturnsFromFatalErrorsStillGetsNoWritePastTheBuffer) {
    host.common.fatalErrorReturns = true;
    auto exact = std::make_unique<byte[]>(2);
    nuBitMsg small;
    small.SetBuffer(exact.get(), 2);
    small.WriteBits(0x7FFF, 15);
    small.WriteBits(0xFF, 8); // no permission to overflow: reported, then dropped
    small.WriteBits(0, 24);
    small.WriteString("far too long for two bytes");
    EXPECT_EQ(small.GetByteSpace(3), nullptr);
    EXPECT_LE(small.GetSize(), 2);
    EXPECT_EQ(host.common.fatalErrors.size(), 5u);
}

TEST_F(BitMsgTest, DeltaValuesCostOneBitWhenUnchanged) {
    msg.WriteDelta(7, 7, 8);
    EXPECT_EQ(msg.BitsWritten(), 1);
    msg.WriteDelta(7, 9, 8);
    EXPECT_EQ(msg.BitsWritten(), 10);
    EXPECT_EQ(msg.ReadDelta(7, 8), 7);
    EXPECT_EQ(msg.ReadDelta(7, 8), 9);
}

TEST_F(BitMsgTest, CountersSendOnlyTheirChangedLowBits) {
    enum { BYTE, SHORT, LONG };
    const struct {
        int counter;
        int oldValue;
        int newValue;
        int count;     // the count field
        int countBits; // its width
        const char* warning;
    } cases[] = {
        {BYTE, 0x10, 0x13, 2, 3, nullptr},
        {BYTE, 0x10, 0x10, 0, 3, nullptr},
        {BYTE, 0x00, 0x7F, 7, 3, nullptr},
        {BYTE, 0x00, 0x80, 0, 3, "nuBitMsg::WriteDeltaByteCounter: unencodable high-bit change"},
        {BYTE, 0x100, 0x201, 1, 3, nullptr}, // bits above the counter are ignored
        {SHORT, 0x00FF, 0x0100, 9, 4, nullptr},
        {SHORT, 0x0000, 0x8000, 0, 4, "nuBitMsg::WriteDeltaShortCounter: unencodable high-bit change"},
        {LONG, 0x12345678, 0x12345679, 1, 5, nullptr},
        {LONG, 0, 0x7FFFFFFF, 31, 5, nullptr},
        {LONG, 0, static_cast<int>(0x80000000u), 0, 5,
         "nuBitMsg::WriteDeltaLongCounter: unencodable high-bit change"},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        msg.RestartWriting();
        msg.RestartReading();
        if (c.counter == BYTE) {
            msg.WriteDeltaByteCounter(c.oldValue, c.newValue);
        } else if (c.counter == SHORT) {
            msg.WriteDeltaShortCounter(c.oldValue, c.newValue);
        } else {
            msg.WriteDeltaLongCounter(c.oldValue, c.newValue);
        }
        EXPECT_EQ(msg.BitsWritten(), c.countBits + c.count) << c.oldValue << " to " << c.newValue;
        EXPECT_EQ(msg.ReadBits(c.countBits), c.count);
        if (c.count > 0) {
            EXPECT_EQ(msg.ReadBits(c.count),
                      static_cast<int>(static_cast<uint32_t>(c.newValue) & ((1u << c.count) - 1u)));
        }
        msg.RestartReading();
        const int read = c.counter == BYTE    ? msg.ReadDeltaByteCounter(c.oldValue)
                         : c.counter == SHORT ? msg.ReadDeltaShortCounter(c.oldValue)
                                              : msg.ReadDeltaLongCounter(c.oldValue);
        const uint32_t mask = (1u << c.count) - 1u;
        EXPECT_EQ(read, static_cast<int>((static_cast<uint32_t>(c.oldValue) & ~mask) |
                                         (static_cast<uint32_t>(c.newValue) & mask)));
        if (c.warning != nullptr) {
            ASSERT_EQ(host.common.warnings.size(), 1u);
            EXPECT_EQ(host.common.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(host.common.warnings.empty());
        }
    }
    // A count whose bits are missing keeps the old value.
    msg.RestartWriting();
    msg.WriteBits(7, 3);
    msg.RestartReading();
    msg.SetSize(1);
    EXPECT_EQ(msg.ReadDeltaByteCounter(0x33), 0x33);
}

TEST_F(BitMsgTest, DirectionsPackSignAndMagnitudePerAxis) {
    EXPECT_EQ(nuBitMsg::DirectionToBits(nuVec3(0.0f, 0.0f, 1.0f), 24), 127);
    const nuVec3 up = nuBitMsg::BitsToDirection(127, 24);
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(up.z), 0x3F7F910Fu); // one Newton step, not 1

    // -0 counts as negative; x takes the top field.
    EXPECT_EQ(nuBitMsg::DirectionToBits(nuVec3(-0.0f, 0.0f, 0.0f), 24), 1 << 23);
    EXPECT_EQ(nuBitMsg::DirectionToBits(nuVec3(-1.0f, 0.0f, 0.0f), 24), (1 << 23) | (127 << 16));
    EXPECT_EQ(nuBitMsg::DirectionToBits(nuVec3(0.0f, 0.25f, 0.0f), 24), 32 << 8);

    const nuVec3 dirs[] = {
        {0.6f, -0.8f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.577f, 0.577f, -0.577f}, {-0.1f, 0.3f, 0.9487f}};
    for (int numBits : {9, 24, 30, 32}) {
        const float tolerance = numBits == 9 ? 0.5f : 0.02f;
        for (const nuVec3& d : dirs) {
            const nuVec3 back = nuBitMsg::BitsToDirection(nuBitMsg::DirectionToBits(d, numBits), numBits);
            EXPECT_NEAR(back.x, d.x, tolerance) << numBits;
            EXPECT_NEAR(back.y, d.y, tolerance) << numBits;
            EXPECT_NEAR(back.z, d.z, tolerance) << numBits;
        }
    }
    // Out of range components spill, but never into undefined conversions.
    EXPECT_NO_THROW(
        nuBitMsg::DirectionToBits(nuVec3(1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f), 24));
    EXPECT_EQ(nuBitMsg::BitsToDirection(0, 24).z, 0.0f);

    EXPECT_THROW(nuBitMsg::DirectionToBits(nuVec3(0.0f, 0.0f, 1.0f), 5), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsg::DirectionToBits: bad numBits 5");
    EXPECT_THROW(nuBitMsg::BitsToDirection(0, 33), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsg::BitsToDirection: bad numBits 33");
}

TEST_F(BitMsgTest, NetworkAddressesAreFourBytesAndAPort) {
    const struct {
        netAddressType_t type;
        Bytes written;
    } cases[] = {
        {NETADDR_IPV4, {192, 168, 1, 20, 0x12, 0x6C}}, {NETADDR_LOOPBACK, {192, 168, 1, 20, 0x12, 0x6C}},
        {NETADDR_BROADCAST, {0, 0, 0, 0, 0x12, 0x6C}}, {NETADDR_IPV6, {0, 0, 0, 0, 0x12, 0x6C}},
        {NETADDR_BAD, {0, 0, 0, 0, 0x12, 0x6C}},
    };
    for (const auto& c : cases) {
        msg.RestartWriting();
        msg.RestartReading();
        msg.WriteNetAddress(Address(c.type, 192, 168, 1, 20, 27666));
        EXPECT_EQ(Written(), c.written) << c.type;

        netAddress_t address;
        std::memset(&address, 0xCC, sizeof(address));
        msg.ReadNetAddress(address);
        EXPECT_EQ(address.type, NETADDR_IPV4);
        EXPECT_EQ(Bytes(address.ip, address.ip + 4), Bytes(c.written.begin(), c.written.begin() + 4));
        EXPECT_EQ(address.port, 27666);
        // The rest of the record is zeroed.
        EXPECT_EQ(Bytes(address.ip6, address.ip6 + 16), Bytes(16, 0));
        EXPECT_EQ(address.scopeId, 0u);
    }

    // The address bytes are byte-aligned on both sides.
    msg.RestartWriting();
    msg.RestartReading();
    msg.WriteBits(1, 1);
    msg.WriteNetAddress(Address(NETADDR_IPV4, 10, 0, 0, 1, 80));
    EXPECT_EQ(msg.ReadBits(1), 1);
    netAddress_t address;
    msg.ReadNetAddress(address);
    EXPECT_EQ(address.ip[0], 10);
    EXPECT_EQ(address.ip[3], 1);
    EXPECT_EQ(address.port, 80);

    byte three[3];
    nuBitMsg small;
    small.SetBuffer(three, sizeof(three));
    EXPECT_THROW(small.WriteNetAddress(Address(NETADDR_IPV4, 1, 2, 3, 4, 5)), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsg::GetByteSpace: invalid length 4");
}

// Every prefix of a valid message, and random bytes, in buffers exactly as long as the
// data: reading never leaves the buffer, and once underflowed stays underflowed.
TEST_F(BitMsgTest, TruncatedAndRandomBuffersAreNeverReadPast) {
    std::mt19937 random(7);
    byte full[2048];
    nuBitMsg writer;
    writer.SetBuffer(full, sizeof(full));
    const std::vector<Field> fields = RandomFields(random, 60);
    for (const Field& field : fields) {
        WriteField(writer, field);
    }
    const int size = writer.GetSize();
    for (int length = 0; length <= size; length++) {
        auto exact = std::make_unique<byte[]>(static_cast<size_t>(length > 0 ? length : 1));
        std::memcpy(exact.get(), full, static_cast<size_t>(length));
        nuBitMsg reader;
        reader.SetReadOnlyBuffer(exact.get(), length);
        reader.SetSize(length);
        bool underflowed = false;
        for (const Field& field : fields) {
            ReadField(reader, field, false);
            if (underflowed) {
                EXPECT_TRUE(reader.IsUnderflowed());
                EXPECT_EQ(reader.ReadBits(3), -1);
            }
            underflowed = reader.IsUnderflowed();
        }
        EXPECT_EQ(reader.IsUnderflowed(), length < size) << length;
    }
    for (int round = 0; round < 300; round++) {
        const int length = static_cast<int>(random() % 64);
        auto exact = std::make_unique<byte[]>(static_cast<size_t>(length > 0 ? length : 1));
        for (int i = 0; i < length; i++) {
            exact[i] = static_cast<byte>(random());
        }
        nuBitMsg reader;
        reader.SetReadOnlyBuffer(exact.get(), length);
        reader.SetSize(length);
        for (const Field& field : fields) {
            ReadField(reader, field, false);
        }
        EXPECT_LE(reader.GetReadCount(), length);
    }
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

TEST_F(BitMsgTest, ANewBufferStartsEmpty) {
    msg.WriteData("abcdef", 6);
    msg.ReadBits(8);
    byte other[2];
    msg.SetBuffer(other, sizeof(other));
    EXPECT_EQ(msg.GetSize(), 0);
    EXPECT_EQ(msg.GetReadCount(), 0);
    EXPECT_EQ(msg.BitsLeftToWrite(), 16);
    EXPECT_EQ(msg.ReadBits(1), -1);
}
