// Tests of dictionaries in bit messages: the set and removal lists against a base, the
// round trip of changes, additions and removals, messages that end early, and the
// dictionary field of a delta message.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestHost.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/Dict.h"

namespace {

using Bytes = std::vector<byte>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Entries(const nuDict& dict) {
    Pairs pairs;
    for (int i = 0; i < dict.NumEntries(); i++) {
        pairs.emplace_back(dict.EntryAt(i)->GetKey().c_str(), dict.EntryAt(i)->GetValue().c_str());
    }
    return pairs;
}

nuDict Make(const Pairs& pairs) {
    nuDict dict;
    for (const auto& [key, value] : pairs) {
        dict.Set(key.c_str(), value.c_str());
    }
    return dict;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class BitMsgDictTest : public ::testing::Test {
protected:
    void SetUp() override {
        nuDict::Init();
        msg.SetBuffer(storage.data(), static_cast<int>(storage.size()));
    }

    Bytes Written() const { return Bytes(storage.begin(), storage.begin() + msg.GetSize()); }

    TestHost host;
    Bytes storage = Bytes(8192);
    nuBitMsg msg;
};

} // namespace

TEST_F(BitMsgDictTest, WithoutABaseEveryPairIsSent) {
    const nuDict dict = Make({{"classname", "light"}, {"origin", "0 0 0"}});
    EXPECT_TRUE(msg.WriteDeltaDict(dict, nullptr));
    EXPECT_EQ(Written(), Text(std::string("classname\0light\0origin\0"
                                          "0 0 0\0\0\0",
                                          31)));

    nuDict read = Make({{"stale", "1"}});
    EXPECT_TRUE(msg.ReadDeltaDict(read, nullptr));
    EXPECT_EQ(Entries(read), Entries(dict));

    // An empty dictionary is the two end marks and no change.
    msg.RestartWriting();
    msg.RestartReading();
    EXPECT_FALSE(msg.WriteDeltaDict(nuDict(), nullptr));
    EXPECT_EQ(Written(), Bytes({0, 0}));
    EXPECT_FALSE(msg.ReadDeltaDict(read, nullptr));
    EXPECT_EQ(read.NumEntries(), 0);
}

TEST_F(BitMsgDictTest, ADictionaryEqualToItsBaseIsTwoEndMarks) {
    const nuDict base = Make({{"name", "player"}, {"model", "marine"}});
    // Keys compare without case, values byte for byte.
    const nuDict dict = Make({{"MODEL", "marine"}, {"Name", "player"}});
    EXPECT_FALSE(msg.WriteDeltaDict(dict, &base));
    EXPECT_EQ(Written(), Bytes({0, 0}));

    nuDict read = Make({{"other", "x"}});
    EXPECT_FALSE(msg.ReadDeltaDict(read, &base));
    EXPECT_EQ(Entries(read), Entries(base));
}

TEST_F(BitMsgDictTest, ChangesAdditionsAndRemovalsRoundTrip) {
    const nuDict base = Make({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    const nuDict dict = Make({{"d", "4"}, {"b", "two"}, {"e", "5"}, {"a", "1"}, {"empty", ""}});
    EXPECT_TRUE(msg.WriteDeltaDict(dict, &base));
    EXPECT_EQ(Written(), Text(std::string("b\0two\0e\0"
                                          "5\0empty\0\0\0c\0\0",
                                          21)));

    nuDict read;
    EXPECT_TRUE(msg.ReadDeltaDict(read, &base));
    // The base's order, changed in place, with additions at the end.
    EXPECT_EQ(Entries(read), Pairs({{"a", "1"}, {"b", "two"}, {"d", "4"}, {"e", "5"}, {"empty", ""}}));

    // A removal of a key the base lacks is harmless.
    msg.RestartWriting();
    msg.RestartReading();
    msg.WriteString("");
    msg.WriteString("missing");
    msg.WriteString("");
    EXPECT_TRUE(msg.ReadDeltaDict(read, &base));
    EXPECT_EQ(Entries(read), Entries(base));
}

// A large delta, as a hostile peer may send: additions, changes and removals by the ten
// thousand against a large base, each in its place and the base's order kept.
TEST_F(BitMsgDictTest, LargeDeltasRoundTrip) {
    constexpr int COUNT = 60000;
    nuDict base;
    nuDict dict;
    Pairs expected;
    for (int i = 0; i < COUNT; i++) {
        const std::string key = "k" + std::to_string(i);
        base.Set(key.c_str(), "old");
        if (i % 3 != 0) { // every third key removed, every other kept key changed
            const char* value = i % 2 == 0 ? "new" : "old";
            dict.Set(key.c_str(), value);
            expected.emplace_back(key, value);
        }
    }
    for (int i = 0; i < COUNT / 2; i++) {
        const std::string key = "added" + std::to_string(i);
        dict.Set(key.c_str(), "x");
        expected.emplace_back(key, "x");
    }
    Bytes large(4 << 20);
    nuBitMsg out;
    out.SetBuffer(large.data(), static_cast<int>(large.size()));
    ASSERT_TRUE(out.WriteDeltaDict(dict, &base));
    ASSERT_FALSE(out.IsOverflowed());
    nuDict read;
    EXPECT_TRUE(out.ReadDeltaDict(read, &base));
    EXPECT_EQ(Entries(read), expected);
    EXPECT_EQ(read.FindKeyIndex("K2"), 1);
}

TEST_F(BitMsgDictTest, AMessageThatEndsEarlyLeavesTheDictionaryUntouched) {
    const nuDict base = Make({{"a", "1"}, {"b", "2"}});
    const nuDict dict = Make({{"a", "changed"}, {"c", "3"}});
    ASSERT_TRUE(msg.WriteDeltaDict(dict, &base));
    const Bytes full = Written();
    for (size_t length = 0; length < full.size(); length++) {
        auto exact = std::make_unique<byte[]>(length > 0 ? length : 1);
        std::copy(full.begin(), full.begin() + static_cast<long>(length), exact.get());
        nuBitMsg reader;
        reader.SetReadOnlyBuffer(exact.get(), static_cast<int>(length));
        reader.SetSize(static_cast<int>(length));
        nuDict read = Make({{"untouched", "yes"}});
        EXPECT_FALSE(reader.ReadDeltaDict(read, &base)) << length;
        EXPECT_EQ(Entries(read), Pairs({{"untouched", "yes"}})) << length;
    }
}

TEST_F(BitMsgDictTest, LongTextsKeepTheirFirst1023Bytes) {
    const std::string longValue(1500, 'v');
    const nuDict dict = Make({{"key", longValue.c_str()}});
    msg.WriteDeltaDict(dict, nullptr);
    nuDict read;
    EXPECT_TRUE(msg.ReadDeltaDict(read, nullptr));
    EXPECT_EQ(std::string(read.GetString("key")), longValue.substr(0, 1023));
    EXPECT_FALSE(msg.IsUnderflowed());
}

TEST_F(BitMsgDictTest, DeltaMessagesCarryDictionariesWithoutAFlagBit) {
    const nuDict first = Make({{"health", "100"}, {"weapon", "pistol"}});
    const nuDict second = Make({{"health", "75"}, {"weapon", "pistol"}});

    Bytes base1Storage(4096), delta1Storage(4096), readBase1Storage(4096);
    nuBitMsg base1, delta1, readBase1;
    base1.SetBuffer(base1Storage.data(), 4096);
    delta1.SetBuffer(delta1Storage.data(), 4096);
    readBase1.SetBuffer(readBase1Storage.data(), 4096);

    nuBitMsgDelta writer;
    writer.Init(nullptr, &base1, &delta1);
    writer.WriteDeltaDict(first);
    EXPECT_TRUE(writer.HasChanged());

    nuBitMsgDelta reader;
    reader.Init(nullptr, &readBase1, static_cast<const nuBitMsg*>(&delta1));
    nuDict read;
    reader.ReadDeltaDict(read);
    EXPECT_EQ(Entries(read), Entries(first));
    EXPECT_EQ(Bytes(readBase1Storage.begin(), readBase1Storage.begin() + readBase1.GetSize()),
              Bytes(base1Storage.begin(), base1Storage.begin() + base1.GetSize()));

    // Against the first: only the changed pair travels.
    Bytes base2Storage(4096), delta2Storage(4096);
    nuBitMsg base2, delta2;
    base2.SetBuffer(base2Storage.data(), 4096);
    delta2.SetBuffer(delta2Storage.data(), 4096);
    writer.Init(&base1, &base2, &delta2);
    writer.WriteDeltaDict(second);
    EXPECT_TRUE(writer.HasChanged());
    EXPECT_EQ(Bytes(delta2Storage.begin(), delta2Storage.begin() + delta2.GetSize()),
              Text(std::string("health\0"
                               "75\0\0\0",
                               12)));

    reader.Init(&readBase1, nullptr, static_cast<const nuBitMsg*>(&delta2));
    reader.ReadDeltaDict(read);
    EXPECT_TRUE(reader.HasChanged());
    EXPECT_EQ(Entries(read), Entries(second));

    // An unchanged dictionary after a changed field keeps the message changed.
    Bytes base3Storage(4096), delta3Storage(4096);
    nuBitMsg base3, delta3;
    base3.SetBuffer(base3Storage.data(), 4096);
    delta3.SetBuffer(delta3Storage.data(), 4096);
    base2.RestartWriting();
    base2.WriteBits(1, 8);
    base2.WriteDeltaDict(second, nullptr);
    writer.Init(&base2, &base3, &delta3);
    writer.WriteBits(2, 8);
    writer.WriteDeltaDict(second);
    EXPECT_TRUE(writer.HasChanged());

    // Alone, an unchanged dictionary is no change.
    base2.RestartReading();
    base2.ReadBits(8);
    delta3.RestartWriting();
    writer.Init(&base2, nullptr, &delta3);
    writer.WriteDeltaDict(second);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(Bytes(delta3Storage.begin(), delta3Storage.begin() + delta3.GetSize()), Bytes({0, 0}));
}
