// Tests of the message queue: the ring's space rule, sequenced records, damaged records,
// contents that wrap around the ring, the encoded form in a bit message (including
// hostile encodings) and the chained queue of tagged messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestHost.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/msg/MsgQueue.h"
#include "corelib/math/Math.h"
#include "corelib/simd/SIMD.h"
#include "engine/Common.h"

namespace {

using Bytes = std::vector<byte>;

Bytes Record(int size, int seed) {
    Bytes bytes(static_cast<size_t>(size));
    for (int i = 0; i < size; i++) {
        bytes[i] = static_cast<byte>(seed * 31 + i);
    }
    return bytes;
}

class MsgQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (currentSIMD == nullptr) {
            nuSIMD::Init();
            ownsSIMD = true;
        }
    }
    void TearDown() override {
        if (ownsSIMD) {
            nuSIMD::Shutdown();
        }
    }

    // Takes every record; each must be the next one expected.
    static void ExpectRecords(nuMsgQueue& q, const std::vector<Bytes>& expected, bool sequenced) {
        for (const Bytes& want : expected) {
            byte out[nuMsgQueue::MAX_MSG_QUEUE_SIZE];
            int size = -1;
            ASSERT_TRUE(q.Get(out, sizeof(out), size, sequenced));
            EXPECT_EQ(Bytes(out, out + size), want);
        }
        int size = -1;
        EXPECT_FALSE(q.Get(nullptr, 0, size, sequenced));
        EXPECT_EQ(size, 0);
    }

    TestHost host;
    bool ownsSIMD = false;
    nuMsgQueue queue;
};

} // namespace

TEST_F(MsgQueueTest, OneByteOfTheRingStaysFreeAndEachRecordNeedsEightMore) {
    EXPECT_EQ(queue.GetSpaceLeft(), 16383);
    EXPECT_EQ(queue.GetTotalSize(), 0);
    const Bytes big = Record(16376, 1);
    EXPECT_FALSE(queue.Add(big.data(), 16376, false));
    EXPECT_EQ(queue.GetTotalSize(), 0);
    EXPECT_TRUE(queue.Add(big.data(), 16375, false));
    EXPECT_EQ(queue.GetTotalSize(), 16377);
    EXPECT_EQ(queue.GetSpaceLeft(), 6);
    EXPECT_EQ(queue.GetLast(), 1);
    ExpectRecords(queue, {Bytes(big.begin(), big.begin() + 16375)}, false);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MsgQueueTest, SequencedRecordsCarryTheirNumbers) {
    queue.Init(100);
    const Bytes a = Record(5, 1), b = Record(1, 2), c = Record(300, 3);
    ASSERT_TRUE(queue.Add(a.data(), 5, true));
    ASSERT_TRUE(queue.Add(b.data(), 1, true));
    ASSERT_TRUE(queue.Add(c.data(), 300, true));
    EXPECT_EQ(queue.GetFirst(), 100);
    EXPECT_EQ(queue.GetLast(), 103);
    EXPECT_EQ(queue.GetTotalSize(), 3 * 6 + 306);

    // Layout: size low byte first, then the sequence number low byte first.
    byte raw[400];
    queue.CopyToBuffer(raw);
    EXPECT_EQ(Bytes(raw, raw + 11), Bytes({5, 0, 100, 0, 0, 0, a[0], a[1], a[2], a[3], a[4]}));

    ExpectRecords(queue, {a, b, c}, true);
    EXPECT_EQ(queue.GetFirst(), 103);
}

TEST_F(MsgQueueTest, SequenceNumbersWrapFromTheLargestToTheSmallest) {
    queue.Init(INT32_MAX);
    const Bytes a = Record(2, 1), b = Record(3, 2);
    ASSERT_TRUE(queue.Add(a.data(), 2, true));
    ASSERT_TRUE(queue.Add(b.data(), 3, true));
    EXPECT_EQ(queue.GetFirst(), INT32_MAX);
    EXPECT_EQ(queue.GetLast(), INT32_MIN + 1);
    byte raw[32];
    queue.CopyToBuffer(raw);
    EXPECT_EQ(Bytes(raw + 8, raw + 14), Bytes({3, 0, 0, 0, 0, 0x80}));
    ExpectRecords(queue, {a, b}, true);
    EXPECT_EQ(queue.GetFirst(), INT32_MIN + 1);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MsgQueueTest, ARecordWithTheWrongNumberEmptiesTheQueue) {
    queue.Init(100);
    const Bytes a = Record(3, 1);
    const Bytes unnumbered = {7, 0, 0, 0, 'x', 'y'}; // read as a numbered record: number 7
    ASSERT_TRUE(queue.Add(a.data(), 3, true));
    ASSERT_TRUE(queue.Add(unnumbered.data(), 6, false));
    ASSERT_TRUE(queue.Add(a.data(), 3, true));
    byte out[64];
    int size = 0;
    ASSERT_TRUE(queue.Get(out, sizeof(out), size, true));
    EXPECT_FALSE(queue.Get(out, sizeof(out), size, true));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(host.common.warnings,
              std::vector<std::string>({"nuMsgQueue::Get: invalid record sequence 7 (expected 101)"}));
    EXPECT_EQ(queue.GetTotalSize(), 0);
    EXPECT_EQ(queue.GetFirst(), queue.GetLast());
}

TEST_F(MsgQueueTest, ADestinationTooSmallEmptiesTheQueue) {
    const Bytes a = Record(10, 1);
    ASSERT_TRUE(queue.Add(a.data(), 10, false));
    ASSERT_TRUE(queue.Add(a.data(), 10, false));
    byte out[4];
    int size = -1;
    EXPECT_FALSE(queue.Get(out, sizeof(out), size, false));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(
        host.common.warnings,
        std::vector<std::string>({"nuMsgQueue::Get: invalid record size 10 (available 22, destination 4)"}));
    EXPECT_EQ(queue.GetTotalSize(), 0);

    // A null destination skips the record instead.
    ASSERT_TRUE(queue.Add(a.data(), 10, false));
    EXPECT_TRUE(queue.Get(nullptr, 0, size, false));
    EXPECT_EQ(size, 10);
}

TEST_F(MsgQueueTest, EmptyAndBrokenRecordsAreRefused) {
    const Bytes a = Record(4, 1);
    EXPECT_FALSE(queue.Add(a.data(), 0, false));
    EXPECT_FALSE(queue.Add(a.data(), -5, true));
    EXPECT_FALSE(queue.Add(nullptr, 4, false));
    EXPECT_EQ(host.common.warnings, std::vector<std::string>({"nuMsgQueue::Add: invalid record size 0",
                                                              "nuMsgQueue::Add: invalid record size -5",
                                                              "nuMsgQueue::Add: invalid record size 4"}));
    EXPECT_EQ(queue.GetTotalSize(), 0);
    EXPECT_EQ(queue.GetLast(), 0);

    // Both pieces make one record; an empty piece is fine.
    const Bytes b = Record(3, 2);
    EXPECT_TRUE(queue.AddInPieces(a.data(), 4, b.data(), 3, false));
    EXPECT_TRUE(queue.AddInPieces(nullptr, 0, b.data(), 3, false));
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    ExpectRecords(queue, {joined, b}, false);
}

TEST_F(MsgQueueTest, RecordsWrapAroundTheRing) {
    std::mt19937 random(5);
    std::vector<Bytes> pending;
    int serial = 0;
    int64_t added = 0;
    for (int round = 0; round < 2000; round++) {
        if (random() % 2 == 0) {
            const Bytes r = Record(1 + static_cast<int>(random() % 700), serial++);
            if (queue.Add(r.data(), static_cast<int>(r.size()), true)) {
                pending.push_back(r);
                added += 6 + static_cast<int64_t>(r.size());
            } else {
                EXPECT_LT(queue.GetSpaceLeft(), static_cast<int>(r.size()) + 8);
            }
        } else if (!pending.empty()) {
            const int before = queue.GetTotalSize();
            byte out[700];
            int size = 0;
            ASSERT_TRUE(queue.Get(out, sizeof(out), size, true));
            EXPECT_EQ(Bytes(out, out + size), pending.front());
            pending.erase(pending.begin());
            EXPECT_EQ(queue.GetTotalSize(), before - size - 6);
        }
        // Each time the contents wrap, the copy must still be in ring order.
        byte raw[nuMsgQueue::MAX_MSG_QUEUE_SIZE];
        queue.CopyToBuffer(raw);
        int pos = 0;
        for (const Bytes& r : pending) {
            ASSERT_EQ(raw[pos] | (raw[pos + 1] << 8), static_cast<int>(r.size()));
            ASSERT_EQ(Bytes(raw + pos + 6, raw + pos + 6 + r.size()), r);
            pos += 6 + static_cast<int>(r.size());
        }
    }
    EXPECT_GT(added, 4 * nuMsgQueue::MAX_MSG_QUEUE_SIZE); // so the positions went round several times
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MsgQueueTest, TheEncodedFormRebuildsTheQueueEvenWhenItsContentsWrap) {
    // Move the positions near the end of the ring so the records wrap.
    const Bytes filler = Record(16000, 9);
    ASSERT_TRUE(queue.Add(filler.data(), 16000, false));
    int size = 0;
    ASSERT_TRUE(queue.Get(nullptr, 0, size, false));
    const std::vector<Bytes> records = {Record(200, 1), Record(1, 2), Record(500, 3)};
    for (const Bytes& r : records) {
        ASSERT_TRUE(queue.Add(r.data(), static_cast<int>(r.size()), false));
    }

    byte storage[4096];
    nuBitMsg msg;
    msg.SetBuffer(storage, sizeof(storage));
    msg.WriteBits(1, 3); // the queue's bytes are aligned after the count
    queue.WriteTo(msg);
    EXPECT_EQ(queue.GetTotalSize(), 6 + 701); // not consumed

    nuMsgQueue copy;
    EXPECT_EQ(msg.ReadBits(3), 1);
    copy.ReadFrom(msg);
    EXPECT_FALSE(msg.IsUnderflowed());
    EXPECT_EQ(msg.GetRemainingData(), 0);
    EXPECT_EQ(copy.GetTotalSize(), 707);
    ExpectRecords(copy, records, false);

    // An empty queue encodes as a count of 0.
    nuMsgQueue empty;
    msg.RestartWriting();
    msg.RestartReading();
    empty.WriteTo(msg);
    EXPECT_EQ(msg.GetSize(), 2);
    copy.ReadFrom(msg);
    EXPECT_EQ(copy.GetTotalSize(), 0);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MsgQueueTest, BadEncodingsLeaveTheQueueEmptyAndTheMessageUnderflowed) {
    const struct {
        Bytes encoded;
        const char* warning;
    } cases[] = {
        {{0x00, 0x40}, "nuMsgQueue::ReadFrom: invalid encoded queue size 16384"},
        {{0xFF, 0xFF}, "nuMsgQueue::ReadFrom: invalid encoded queue size 65535"},
        {{0x05, 0x00, 3, 0, 'a', 'b'}, "nuMsgQueue::ReadFrom: invalid encoded queue size 5"},
        {{0x05, 0x00, 4, 0, 'a', 'b', 'c'}, "nuMsgQueue::ReadFrom: invalid nested record size 4"},
        {{0x05, 0x00, 0, 0, 'a', 'b', 'c'}, "nuMsgQueue::ReadFrom: invalid nested record size 0"},
        {{0x05, 0x00, 2, 0, 'a', 'b', 'c'}, "nuMsgQueue::ReadFrom: truncated nested record header"},
        {{0x05}, "nuMsgQueue::ReadFrom: invalid encoded queue size 65535"},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        auto exact = std::make_unique<byte[]>(c.encoded.size());
        std::memcpy(exact.get(), c.encoded.data(), c.encoded.size());
        nuBitMsg msg;
        msg.SetReadOnlyBuffer(exact.get(), static_cast<int>(c.encoded.size()));
        msg.SetSize(static_cast<int>(c.encoded.size()));
        queue.Init(4);
        const Bytes a = Record(9, 1);
        queue.Add(a.data(), 9, false);
        queue.ReadFrom(msg);
        EXPECT_EQ(host.common.warnings, std::vector<std::string>({c.warning}));
        EXPECT_TRUE(msg.IsUnderflowed()) << c.warning;
        EXPECT_EQ(queue.GetTotalSize(), 0) << c.warning;
        EXPECT_EQ(queue.GetFirst(), 0);
        EXPECT_EQ(queue.GetLast(), 0);
    }
}

// Valid encodings with one byte changed or cut short: whatever ReadFrom accepts can be
// taken apart record by record, everything else leaves the queue empty.
TEST_F(MsgQueueTest, DamagedEncodingsNeverGiveAPartlyValidQueue) {
    std::mt19937 random(11);
    int withRecords = 0;
    for (int round = 0; round < 2000; round++) {
        Bytes encoded = {0, 0};
        for (int records = static_cast<int>(random() % 4); records > 0; records--) {
            const int size = 1 + static_cast<int>(random() % 5);
            encoded.push_back(static_cast<byte>(size));
            encoded.push_back(0);
            encoded.resize(encoded.size() + static_cast<size_t>(size), static_cast<byte>(random()));
        }
        encoded[0] = static_cast<byte>(encoded.size() - 2);
        switch (random() % 3) {
        case 0:
            encoded[random() % encoded.size()] = static_cast<byte>(random() % 8);
            break;
        case 1:
            encoded.resize(random() % (encoded.size() + 1));
            break;
        }
        const int length = static_cast<int>(encoded.size());
        auto exact = std::make_unique<byte[]>(static_cast<size_t>(length > 0 ? length : 1));
        std::memcpy(exact.get(), encoded.data(), encoded.size());
        nuBitMsg msg;
        msg.SetReadOnlyBuffer(exact.get(), length);
        msg.SetSize(length);
        queue.ReadFrom(msg);
        if (!host.common.warnings.empty()) {
            EXPECT_EQ(queue.GetTotalSize(), 0);
            EXPECT_TRUE(msg.IsUnderflowed());
            host.common.Clear();
            continue;
        }
        int total = queue.GetTotalSize();
        withRecords += total > 0 ? 1 : 0;
        int size = 0;
        while (queue.Get(nullptr, 0, size, false)) {
            total -= size + 2;
        }
        EXPECT_EQ(total, 0);
        EXPECT_TRUE(host.common.warnings.empty());
    }
    EXPECT_GT(withRecords, 100);
}

TEST_F(MsgQueueTest, TheChainKeepsTaggedMessagesInOrderAcrossRings) {
    nuMsgQueueChain chain;
    EXPECT_TRUE(chain.IsEmpty());
    std::vector<std::pair<int, Bytes>> sent;
    byte storage[5000];
    nuBitMsg msg;
    msg.SetBuffer(storage, sizeof(storage));
    for (int i = 0; i < 40; i++) {
        const Bytes r = Record(1000 + i * 50, i);
        msg.RestartWriting();
        msg.WriteData(r.data(), static_cast<int>(r.size()));
        ASSERT_TRUE(chain.Add(-1000 * i, msg));
        sent.emplace_back(-1000 * i, r);
    }
    EXPECT_GT(chain.NumBlocks(), 2);
    EXPECT_FALSE(chain.IsEmpty());

    for (const auto& [tag, bytes] : sent) {
        int peeked = 0;
        ASSERT_TRUE(chain.Peek(peeked));
        EXPECT_EQ(peeked, tag);
        ASSERT_TRUE(chain.Peek(peeked)); // peeking again does not move on
        EXPECT_EQ(peeked, tag);
        ASSERT_TRUE(chain.Get(msg));
        EXPECT_EQ(Bytes(storage, storage + msg.GetSize()), bytes);
        EXPECT_EQ(msg.GetReadCount(), 0);
    }
    EXPECT_TRUE(chain.IsEmpty());
    int peeked = 0;
    EXPECT_FALSE(chain.Peek(peeked));
    msg.SetSize(5);
    EXPECT_FALSE(chain.Get(msg));
    EXPECT_EQ(msg.GetSize(), 0);

    // Emptied rings are used again rather than new ones allocated.
    const int blocks = chain.NumBlocks();
    for (int cycle = 0; cycle < 5; cycle++) {
        for (int i = 0; i < 20; i++) {
            msg.RestartWriting();
            msg.WriteData(storage, 3000);
            ASSERT_TRUE(chain.Add(cycle * 100 + i, msg));
        }
        for (int i = 0; i < 20; i++) {
            ASSERT_TRUE(chain.Peek(peeked));
            EXPECT_EQ(peeked, cycle * 100 + i);
            ASSERT_TRUE(chain.Get(msg));
            EXPECT_EQ(msg.GetSize(), 3000);
        }
    }
    EXPECT_EQ(chain.NumBlocks(), blocks);
    chain.Clear();
    EXPECT_EQ(chain.NumBlocks(), 0);
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(MsgQueueTest, TheChainRefusesMessagesNoRingCanHold) {
    nuMsgQueueChain chain;
    std::vector<byte> storage(20000);
    nuBitMsg msg;
    msg.SetBuffer(storage.data(), static_cast<int>(storage.size()));
    EXPECT_FALSE(chain.Add(1, msg));
    msg.SetSize(16372);
    EXPECT_FALSE(chain.Add(1, msg));
    msg.SetSize(16371);
    EXPECT_TRUE(chain.Add(1, msg));
    EXPECT_EQ(host.common.warnings,
              std::vector<std::string>({"nuMsgQueueChain::Add: invalid message size 0",
                                        "nuMsgQueueChain::Add: invalid message size 16372"}));

    // A message too small for the record: the ring is emptied after the warning.
    byte small[16];
    nuBitMsg out;
    out.SetBuffer(small, sizeof(small));
    EXPECT_FALSE(chain.Get(out));
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_TRUE(chain.IsEmpty());
}
