// Tests of the delta messages: a field equal to its base costs one bit, snapshots of every
// field kind travel as deltas and rebuild the same new base on both ends, and a base that
// runs short ends the delta instead of letting it read on.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/msg/BitMsg.h"
#include "engine/Common.h"

namespace {

using Bytes = std::vector<byte>;

// A message with its own buffer.
struct Message {
    explicit Message(int size = 2048) : storage(static_cast<size_t>(size)) {
        msg.SetBuffer(storage.data(), size);
    }
    Bytes Contents() const { return Bytes(storage.begin(), storage.begin() + msg.GetSize()); }

    Bytes storage;
    nuBitMsg msg;
};

// One snapshot with a field of every kind.
struct Snapshot {
    int plain = 0;       // 12 bits
    int signedValue = 0; // -7 bits
    int delta = 0;       // delta of 10 bits against the previous snapshot
    int byteCounter = 0;
    int shortCounter = 0;
    int longCounter = 0;
    int int16 = 0;
    float f = 0.0f;
    float smallFloat = 0.0f; // 4 exponent bits, 5 mantissa bits
    std::string text;
    Bytes data = Bytes(300); // past the comparison's slice size

    bool operator==(const Snapshot&) const = default;
};

constexpr int FIELDS_PER_SNAPSHOT = 11;

void WriteSnapshot(nuBitMsgDelta& d, const Snapshot& s, const Snapshot& old) {
    d.WriteBits(s.plain, 12);
    d.WriteBits(s.signedValue, -7);
    d.WriteDelta(old.delta, s.delta, 10);
    d.WriteDeltaByteCounter(old.byteCounter, s.byteCounter);
    d.WriteDeltaShortCounter(old.shortCounter, s.shortCounter);
    d.WriteDeltaLongCounter(old.longCounter, s.longCounter);
    d.WriteInt16(s.int16);
    d.WriteFloat(s.f);
    d.WriteFloat(s.smallFloat, 4, 5);
    d.WriteString(s.text.c_str());
    d.WriteData(s.data.data(), static_cast<int>(s.data.size()));
}

Snapshot ReadSnapshot(nuBitMsgDelta& d, const Snapshot& old) {
    Snapshot s;
    s.plain = d.ReadBits(12);
    s.signedValue = d.ReadBits(-7);
    s.delta = d.ReadDelta(old.delta, 10);
    s.byteCounter = d.ReadDeltaByteCounter(old.byteCounter);
    s.shortCounter = d.ReadDeltaShortCounter(old.shortCounter);
    s.longCounter = d.ReadDeltaLongCounter(old.longCounter);
    s.int16 = d.ReadInt16();
    s.f = d.ReadFloat();
    s.smallFloat = d.ReadFloat(4, 5);
    char text[64];
    d.ReadString(text, sizeof(text));
    s.text = text;
    d.ReadData(s.data.data(), static_cast<int>(s.data.size()));
    return s;
}

class BitMsgDeltaTest : public ::testing::Test {
protected:
    TestHost host;
};

} // namespace

TEST_F(BitMsgDeltaTest, AFieldEqualToTheBaseCostsOneBit) {
    Message base;
    base.msg.WriteBits(42, 8);
    Message newBase;
    Message delta;
    nuBitMsgDelta d;
    d.Init(&base.msg, &newBase.msg, &delta.msg);
    d.WriteBits(42, 8);
    EXPECT_EQ(delta.msg.BitsWritten(), 1);
    EXPECT_EQ(delta.Contents(), Bytes({0x00}));
    EXPECT_FALSE(d.HasChanged());
    EXPECT_EQ(newBase.Contents(), Bytes({42}));

    d.WriteBits(7, 8); // the base has run out: a change
    EXPECT_EQ(delta.msg.BitsWritten(), 1 + 1 + 8);
    EXPECT_TRUE(d.HasChanged());

    // Without a base every field goes out whole, with no flag.
    Message plain;
    d.Init(nullptr, nullptr, &plain.msg);
    d.WriteBits(42, 8);
    EXPECT_EQ(plain.Contents(), Bytes({42}));
    EXPECT_TRUE(d.HasChanged());
}

TEST_F(BitMsgDeltaTest, SnapshotsTravelAsDeltasAndRebuildTheSameBase) {
    Snapshot s1;
    s1.plain = 0xABC;
    s1.signedValue = -40;
    s1.delta = 600;
    s1.byteCounter = 0x41;
    s1.shortCounter = 0x1234;
    s1.longCounter = 0x01020304;
    s1.int16 = -1234;
    s1.f = 3.25f;
    s1.smallFloat = 6.0f;
    s1.text = "first";
    for (size_t i = 0; i < s1.data.size(); i++) {
        s1.data[i] = static_cast<byte>(i * 7);
    }
    Snapshot s2 = s1;
    s2.delta = 601;
    s2.byteCounter = 0x47;
    s2.longCounter = 0x01020404;
    s2.text = "second";
    s2.data[280] ^= 1; // in the last slice of the base comparison
    const Snapshot none;

    // The first snapshot against nothing.
    Message base1, delta1;
    nuBitMsgDelta writer;
    writer.Init(nullptr, &base1.msg, &delta1.msg);
    WriteSnapshot(writer, s1, none);
    EXPECT_TRUE(writer.HasChanged());

    Message readBase1;
    nuBitMsgDelta reader;
    reader.Init(nullptr, &readBase1.msg, static_cast<const nuBitMsg*>(&delta1.msg));
    EXPECT_EQ(ReadSnapshot(reader, none), s1);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(readBase1.Contents(), base1.Contents());

    // The second against the first: only the changed fields and one flag per field.
    Message base2, delta2;
    writer.Init(&base1.msg, &base2.msg, &delta2.msg);
    WriteSnapshot(writer, s2, s1);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_LT(delta2.msg.GetSize(), delta1.msg.GetSize());

    Message readBase2;
    reader.Init(&readBase1.msg, &readBase2.msg, static_cast<const nuBitMsg*>(&delta2.msg));
    EXPECT_EQ(ReadSnapshot(reader, s1), s2);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(readBase2.Contents(), base2.Contents());
    EXPECT_FALSE(delta2.msg.IsUnderflowed());

    // An unchanged snapshot costs one 0 bit per field.
    Message base3, delta3;
    writer.Init(&base2.msg, &base3.msg, &delta3.msg);
    WriteSnapshot(writer, s2, s2);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(delta3.msg.BitsWritten(), FIELDS_PER_SNAPSHOT);
    EXPECT_EQ(delta3.Contents(), Bytes(2, 0));
    EXPECT_EQ(base3.Contents(), base2.Contents());

    readBase2.msg.RestartReading();
    reader.Init(&readBase2.msg, nullptr, static_cast<const nuBitMsg*>(&delta3.msg));
    EXPECT_EQ(ReadSnapshot(reader, s2), s2);
    EXPECT_FALSE(reader.HasChanged());

    // The base alone, without a delta, gives the base's values.
    base2.msg.RestartReading();
    reader.Init(&base2.msg, nullptr, static_cast<const nuBitMsg*>(nullptr));
    EXPECT_EQ(ReadSnapshot(reader, s1), s2);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(BitMsgDeltaTest, ABaseThatRunsShortEndsTheDelta) {
    Message base;
    base.msg.WriteBits(1, 8);
    base.msg.WriteBits(2, 8);
    base.msg.WriteString("abc");
    base.msg.WriteBits(3, 8);
    Message delta;
    nuBitMsgDelta d;
    d.Init(&base.msg, nullptr, &delta.msg);
    d.WriteBits(1, 8);
    d.WriteBits(2, 8);
    d.WriteString("abc");
    d.WriteBits(3, 8);
    EXPECT_FALSE(d.HasChanged());
    EXPECT_EQ(delta.msg.BitsWritten(), 4);

    // The same delta against only the first byte of the base.
    nuBitMsg shortBase;
    shortBase.SetReadOnlyBuffer(base.storage.data(), 1);
    shortBase.SetSize(1);
    nuBitMsgDelta r;
    r.Init(&shortBase, nullptr, static_cast<const nuBitMsg*>(&delta.msg));
    EXPECT_EQ(r.ReadBits(8), 1);
    EXPECT_FALSE(delta.msg.IsUnderflowed());
    EXPECT_EQ(r.ReadBits(8), -1);
    EXPECT_TRUE(delta.msg.IsUnderflowed());
    char text[8] = "xx";
    r.ReadString(text, sizeof(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(r.ReadBits(8), -1);
    byte data[2] = {5, 5};
    r.ReadData(data, 2);
    EXPECT_EQ(Bytes(data, data + 2), Bytes({0, 0}));
}

TEST_F(BitMsgDeltaTest, StringsCompareAsTheyAreStored) {
    Message base, newBase, delta;
    nuBitMsgDelta d;
    d.Init(nullptr, &base.msg, &delta.msg);
    d.WriteString("abcdef", 4);
    EXPECT_EQ(base.Contents(), Bytes({'a', 'b', 'c', 0}));

    // The same long text cut the same way is no change.
    d.Init(&base.msg, &newBase.msg, &delta.msg);
    delta.msg.RestartWriting();
    d.WriteString("abcdef", 4);
    d.WriteString(nullptr);                           // against a base with nothing left: a change
    EXPECT_EQ(delta.Contents(), Bytes({0x02, 0x00})); // two flags, then the aligned string
    EXPECT_EQ(newBase.Contents(), Bytes({'a', 'b', 'c', 0, 0}));

    // The base's text is handed back within the caller's size, and a reader without a
    // buffer still gives the new base a string.
    base.msg.RestartReading();
    Message readBase;
    nuBitMsgDelta r;
    r.Init(&base.msg, &readBase.msg, static_cast<const nuBitMsg*>(&delta.msg));
    char small[3];
    r.ReadString(small, sizeof(small));
    EXPECT_STREQ(small, "ab");
    r.ReadString(nullptr, 0);
    EXPECT_EQ(readBase.Contents(), Bytes({'a', 'b', 0, 0}));
    EXPECT_TRUE(host.common.warnings.empty());
}

// A delta read with a buffer size of 0 or less stores nothing, whether the text comes from
// the delta or from the base, and the new base still gets a string so it stays in step.
TEST_F(BitMsgDeltaTest, ReadStringWithoutRoomStoresNothing) {
    Message base, delta;
    nuBitMsgDelta d;
    d.Init(nullptr, &base.msg, &delta.msg);
    d.WriteString("same");
    d.WriteBits(7, 8);
    Message changed;
    d.Init(&base.msg, nullptr, &changed.msg);
    d.WriteString("other");
    d.WriteBits(7, 8);

    for (const int size : {0, -1, INT_MIN}) {
        for (const Message* stream : {&delta, &changed}) {
            SCOPED_TRACE(size);
            base.msg.RestartReading();
            Message newBase;
            nuBitMsgDelta r;
            r.Init(stream == &delta ? nullptr : &base.msg, &newBase.msg,
                   static_cast<const nuBitMsg*>(&stream->msg));
            stream->msg.RestartReading();
            char text[8];
            std::memset(text, '#', sizeof(text));
            r.ReadString(text, size);
            EXPECT_EQ(std::string(text, sizeof(text)), std::string(8, '#'));
            EXPECT_EQ(r.ReadBits(8), 7);
            EXPECT_EQ(newBase.Contents(), Bytes({0, 7}));
        }
    }
}

TEST_F(BitMsgDeltaTest, MisuseIsFatalOrAnError) {
    Message base, newBase, delta;
    nuBitMsgDelta d;
    d.Init(&base.msg, &newBase.msg, &delta.msg);
    const byte bytes[2] = {1, 2};
    EXPECT_THROW(d.WriteData(bytes, -1), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsgDelta::WriteData: invalid data or length -1");
    EXPECT_THROW(d.WriteData(nullptr, 2), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsgDelta::WriteData: invalid data or length 2");
    EXPECT_THROW(d.ReadData(nullptr, 2), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsgDelta::ReadData: invalid data or length 2");
    EXPECT_THROW(d.ReadData(nullptr, -3), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuBitMsgDelta::ReadData: invalid data or length -3");

    // Without a new base a null destination only skips.
    d.Init(nullptr, nullptr, &delta.msg);
    delta.msg.WriteData(bytes, 2);
    EXPECT_NO_THROW(d.ReadData(nullptr, 2));

    // A delta set up for reading cannot be written, and nothing cannot be read.
    d.Init(nullptr, nullptr, static_cast<const nuBitMsg*>(&delta.msg));
    EXPECT_THROW(d.WriteBits(1, 1), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuBitMsgDelta::WriteBits: cannot write to message");
    d.Init(nullptr, nullptr, static_cast<const nuBitMsg*>(nullptr));
    EXPECT_THROW(d.ReadDeltaLongCounter(0), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(),
              "nuBitMsgDelta::ReadDeltaLongCounter: cannot read from message");
}
