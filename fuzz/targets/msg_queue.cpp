// Message queues: the reliable channel's ring rebuilt from a received message, and rings
// and chains of rings driven by any sequence of adds and takes.
//
// Input: one mode byte, then the rest. Mode bits 0-1 pick the test:
//   0  the rest is an encoded queue (a 16-bit count and the ring's bytes) read with
//      ReadFrom; what it accepts must then give up its records without a warning, and
//      encode to the same bytes.
//   1  a ring (bit 2: sequenced records, starting at the sequence of the next four bytes)
//   2  a chain of rings
//   3  a ring, encoded and read back after the operations
// For 1 to 3 the rest is a list of operations: an operation byte, a 16-bit size and for
// adds that many record bytes (repeated from the input when it runs short). The queue
// must act as the first-in, first-out list it stands for.

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/msg/MsgQueue.h"

namespace {

constexpr int RING = nuMsgQueue::MAX_MSG_QUEUE_SIZE;

// A record of `size` bytes taken from the input, repeated when it runs out.
std::string RecordBytes(FuzzInput& in, int size) {
    std::string bytes = in.Bytes(static_cast<size_t>(size));
    if (bytes.empty()) {
        bytes = "x";
    }
    while (static_cast<int>(bytes.size()) < size) {
        bytes += bytes.substr(0, static_cast<size_t>(size) - bytes.size());
    }
    return bytes;
}

void DecodeEncoded(TestHost& host, FuzzInput& in) {
    const std::string bytes = in.Bytes(in.Left());
    nuBitMsg msg;
    msg.SetReadOnlyBuffer(reinterpret_cast<const byte*>(bytes.data()), static_cast<int>(bytes.size()));
    msg.SetSize(static_cast<int>(bytes.size()));
    auto queue = std::make_unique<nuMsgQueue>();
    queue->ReadFrom(msg);
    if (msg.IsUnderflowed()) {
        FUZZ_CHECK(queue->GetTotalSize() == 0, "a refused queue kept bytes");
        return;
    }
    FUZZ_CHECK(host.common.warnings.empty(), "ReadFrom accepted the queue with a warning");

    // What was accepted encodes to the same bytes.
    const int total = queue->GetTotalSize();
    std::vector<byte> encoded(static_cast<size_t>(total) + 2);
    nuBitMsg out;
    out.SetBuffer(encoded.data(), static_cast<int>(encoded.size()));
    queue->WriteTo(out);
    FUZZ_CHECK(out.GetSize() == total + 2 && std::memcmp(encoded.data(), bytes.data(), encoded.size()) == 0,
               "the accepted queue encodes differently");

    int records = 0;
    int taken = 0;
    std::vector<byte> record(RING);
    int outSize = 0;
    while (queue->Get(record.data(), RING, outSize, false)) {
        FUZZ_CHECK(outSize > 0, "an empty record");
        taken += outSize + 2;
        records++;
    }
    FUZZ_CHECK(host.common.warnings.empty(),
               "an accepted queue gave a damaged record: " + host.common.warnings[0]);
    FUZZ_CHECK(taken == total && queue->GetTotalSize() == 0, "records left over in an accepted queue");
    (void)records;
}

void Ring(TestHost& host, FuzzInput& in, bool sequenced, bool encode) {
    auto queue = std::make_unique<nuMsgQueue>();
    const int start = sequenced ? static_cast<int>(in.U32()) : 0;
    queue->Init(start);
    std::deque<std::string> model;
    std::vector<byte> out(RING);

    for (int step = 0; step < 512 && in.Left() > 0; step++) {
        const uint8_t op = in.Byte();
        const int size = in.U16() % (RING + 16);
        const int spaceBefore = queue->GetSpaceLeft();
        const int totalBefore = queue->GetTotalSize();
        FUZZ_CHECK(spaceBefore + totalBefore == RING - 1, "space and use do not add up");
        FUZZ_CHECK(static_cast<uint32_t>(queue->GetLast()) - static_cast<uint32_t>(queue->GetFirst()) ==
                           model.size() ||
                       !sequenced,
                   "sequence numbers do not count the records");
        switch (op % 4) {
        case 0:
        case 1: {
            const std::string bytes = RecordBytes(in, size);
            bool added;
            if (op & 4) {
                const int split = static_cast<int>(in.Byte()) * size / 256;
                added = queue->AddInPieces(reinterpret_cast<const byte*>(bytes.data()), split,
                                           reinterpret_cast<const byte*>(bytes.data()) + split, size - split,
                                           sequenced);
            } else {
                added = queue->Add(reinterpret_cast<const byte*>(bytes.data()), size, sequenced);
            }
            const bool fits = size > 0 && spaceBefore >= size + 8;
            FUZZ_CHECK(added == fits, "Add of " + std::to_string(size) + " bytes with " +
                                          std::to_string(spaceBefore) + " free gave " +
                                          std::to_string(added));
            if (added) {
                model.push_back(bytes.substr(0, static_cast<size_t>(size)));
            } else {
                FUZZ_CHECK(queue->GetSpaceLeft() == spaceBefore, "a refused Add changed the queue");
            }
            host.common.warnings.clear();
            break;
        }
        case 2: {
            // A destination large enough, or none at all: the record comes out whole.
            int outSize = -1;
            const bool got = queue->Get((op & 4) ? nullptr : out.data(), RING, outSize, sequenced);
            FUZZ_CHECK(got == !model.empty(), "Get did not find the next record");
            if (got) {
                FUZZ_CHECK(outSize == static_cast<int>(model.front().size()) &&
                               ((op & 4) ||
                                std::memcmp(out.data(), model.front().data(), model.front().size()) == 0),
                           "Get gave another record");
                model.pop_front();
            }
            FUZZ_CHECK(host.common.warnings.empty(),
                       "Get of a sound queue warned: " + host.common.warnings[0]);
            break;
        }
        default: {
            // A destination too small empties the queue with a warning.
            int outSize = -1;
            const int room = model.empty() ? size : static_cast<int>(model.front().size()) - 1;
            const bool got = queue->Get(out.data(), room, outSize, sequenced);
            if (model.empty()) {
                FUZZ_CHECK(!got && outSize == 0, "Get of an empty queue gave a record");
            } else if (room < 0 || static_cast<int>(model.front().size()) > room) {
                FUZZ_CHECK(!got && outSize == 0 && queue->GetTotalSize() == 0 &&
                               host.common.warnings.size() == 1,
                           "a record too large for its destination was not refused");
                model.clear();
                host.common.warnings.clear();
            }
            break;
        }
        }
    }

    if (encode && !sequenced) {
        std::vector<byte> encoded(RING + 2);
        nuBitMsg msg;
        msg.SetBuffer(encoded.data(), static_cast<int>(encoded.size()));
        queue->WriteTo(msg);
        auto copy = std::make_unique<nuMsgQueue>();
        copy->ReadFrom(msg);
        FUZZ_CHECK(!msg.IsUnderflowed() && host.common.warnings.empty(),
                   "an encoded queue did not read back");
        queue = std::move(copy);
    }
    int outSize = 0;
    while (!model.empty()) {
        FUZZ_CHECK(queue->Get(out.data(), RING, outSize, sequenced), "a record went missing");
        FUZZ_CHECK(outSize == static_cast<int>(model.front().size()) &&
                       std::memcmp(out.data(), model.front().data(), model.front().size()) == 0,
                   "a record came back changed");
        model.pop_front();
    }
    FUZZ_CHECK(!queue->Get(out.data(), RING, outSize, sequenced), "more records than were added");
    FUZZ_CHECK(host.common.warnings.empty(), "draining warned: " + host.common.warnings[0]);
}

void Chain(TestHost& host, FuzzInput& in) {
    nuMsgQueueChain chain;
    std::deque<std::pair<int, std::string>> model;
    std::vector<byte> buffer(RING);

    for (int step = 0; step < 512 && in.Left() > 0; step++) {
        const uint8_t op = in.Byte();
        const int size = in.U16() % (RING + 16);
        switch (op % 3) {
        case 0: {
            const std::string bytes = RecordBytes(in, size);
            const int tag = static_cast<int>(in.U32());
            std::vector<byte> data(bytes.begin(), bytes.end());
            nuBitMsg msg;
            msg.SetBuffer(data.data(), static_cast<int>(data.size()));
            msg.SetSize(size);
            const bool added = chain.Add(tag, msg);
            FUZZ_CHECK(added == (size > 0 && size + 12 <= RING - 1),
                       "Add of " + std::to_string(size) + " bytes");
            if (added) {
                model.emplace_back(tag, bytes.substr(0, static_cast<size_t>(size)));
            }
            host.common.warnings.clear();
            break;
        }
        case 1: {
            int tag = 0;
            const bool peeked = chain.Peek(tag);
            FUZZ_CHECK(peeked == !model.empty(), "Peek did not find the next record");
            FUZZ_CHECK(!peeked || tag == model.front().first, "Peek gave another tag");
            break;
        }
        default: {
            nuBitMsg msg;
            msg.SetBuffer(buffer.data(), RING);
            const bool got = chain.Get(msg);
            FUZZ_CHECK(got == !model.empty(), "Get did not find the next record");
            if (got) {
                FUZZ_CHECK(msg.GetSize() == static_cast<int>(model.front().second.size()) &&
                               std::memcmp(buffer.data(), model.front().second.data(),
                                           model.front().second.size()) == 0,
                           "Get gave another record");
                model.pop_front();
            }
            break;
        }
        }
        FUZZ_CHECK(chain.IsEmpty() == model.empty(), "IsEmpty is wrong");
        FUZZ_CHECK(host.common.warnings.empty(), "a sound chain warned: " + host.common.warnings[0]);
    }
    while (!model.empty()) {
        nuBitMsg msg;
        msg.SetBuffer(buffer.data(), RING);
        FUZZ_CHECK(chain.Get(msg), "a record went missing");
        FUZZ_CHECK(msg.GetSize() == static_cast<int>(model.front().second.size()),
                   "a record came back changed");
        model.pop_front();
    }
    FUZZ_CHECK(chain.IsEmpty(), "records left over");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();

    TestHost host;
    switch (mode & 3) {
    case 0:
        DecodeEncoded(host, in);
        break;
    case 1:
        Ring(host, in, (mode & 4) != 0, false);
        break;
    case 2:
        Chain(host, in);
        break;
    default:
        Ring(host, in, false, true);
        break;
    }
    return 0;
}
