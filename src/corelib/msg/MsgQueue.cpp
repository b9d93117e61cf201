// nuMsgQueue and nuMsgQueueChain. Every record read back from a ring is checked against
// the bytes in use before it is copied: a queue rebuilt from a hostile message, or one
// whose records no longer line up, is emptied with a warning rather than read astray.

#include "corelib/msg/MsgQueue.h"

#include <cstring>

#include "corelib/msg/BitMsg.h"
#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"

namespace {

constexpr int QUEUE_MASK = nuMsgQueue::MAX_MSG_QUEUE_SIZE - 1;
// A record's size and sequence number, and the slack Add keeps.
constexpr int RECORD_OVERHEAD = 8;
// The chain puts a 32-bit tag before each record.
constexpr int CHAIN_OVERHEAD = RECORD_OVERHEAD + 4;

// Sequence numbers are 32 bits on the wire and wrap from the largest to the smallest.
int NextSequence(int sequence) {
    return static_cast<int>(static_cast<uint32_t>(sequence) + 1u);
}

} // namespace

//
// nuMsgQueue
//

void nuMsgQueue::Init(int sequence) {
    first = sequence;
    last = sequence;
    startIndex = 0;
    endIndex = 0;
}

void nuMsgQueue::Clear() {
    Init(0);
}

void nuMsgQueue::Empty() {
    first = last;
    startIndex = endIndex;
}

void nuMsgQueue::WriteByte(byte b) {
    buffer[endIndex] = b;
    endIndex = (endIndex + 1) & QUEUE_MASK;
}

byte nuMsgQueue::ReadByte() {
    const byte b = buffer[startIndex];
    startIndex = (startIndex + 1) & QUEUE_MASK;
    return b;
}

void nuMsgQueue::WriteBytes(const byte* data, int size) {
    const int toEnd = MAX_MSG_QUEUE_SIZE - endIndex;
    const int head = size < toEnd ? size : toEnd;
    if (head > 0) {
        std::memcpy(buffer + endIndex, data, static_cast<size_t>(head));
    }
    if (size > head) {
        std::memcpy(buffer, data + head, static_cast<size_t>(size - head));
    }
    endIndex = (endIndex + size) & QUEUE_MASK;
}

void nuMsgQueue::ReadBytes(byte* data, int size) {
    if (data != nullptr) {
        const int toEnd = MAX_MSG_QUEUE_SIZE - startIndex;
        const int head = size < toEnd ? size : toEnd;
        if (head > 0) {
            std::memcpy(data, buffer + startIndex, static_cast<size_t>(head));
        }
        if (size > head) {
            std::memcpy(data + head, buffer, static_cast<size_t>(size - head));
        }
    }
    startIndex = (startIndex + size) & QUEUE_MASK;
}

bool nuMsgQueue::Add(const byte* data, int size, bool sequenced) {
    return AddInPieces(data, size, nullptr, 0, sequenced);
}

bool nuMsgQueue::AddInPieces(const byte* data1, int size1, const byte* data2, int size2, bool sequenced) {
    const int64_t size = int64_t{size1} + size2;
    // An empty record would read back as damage and wipe the queue, and a negative piece
    // would not be a piece at all: neither is stored.
    if (size1 < 0 || size2 < 0 || size == 0 || (size1 > 0 && data1 == nullptr) ||
        (size2 > 0 && data2 == nullptr)) {
        nuLib::Warning("nuMsgQueue::Add: invalid record size %lld", static_cast<long long>(size));
        return false;
    }
    if (GetSpaceLeft() < size + RECORD_OVERHEAD) {
        return false;
    }
    WriteByte(static_cast<byte>(size & 0xFF));
    WriteByte(static_cast<byte>((size >> 8) & 0xFF));
    if (sequenced) {
        const uint32_t sequence = static_cast<uint32_t>(last);
        for (int shift = 0; shift < 32; shift += 8) {
            WriteByte(static_cast<byte>(sequence >> shift));
        }
    }
    last = NextSequence(last);
    WriteBytes(data1, size1);
    WriteBytes(data2, size2);
    return true;
}

bool nuMsgQueue::Get(byte* destination, int destinationSize, int& outSize, bool sequenced) {
    outSize = 0;
    if (sequenced ? first == last : startIndex == endIndex) {
        return false;
    }
    const int header = sequenced ? 6 : 2;
    const int inUse = GetTotalSize();
    if (inUse < header) {
        nuLib::Warning("nuMsgQueue::Get: truncated queue record header");
        Empty();
        return false;
    }
    int size = ReadByte();
    size |= ReadByte() << 8;
    const int available = inUse - header;
    if (size == 0 || size > available || (destination != nullptr && size > destinationSize)) {
        nuLib::Warning("nuMsgQueue::Get: invalid record size %d (available %d, destination %d)", size,
                       available, destination != nullptr ? destinationSize : 0);
        Empty();
        return false;
    }
    if (sequenced) {
        uint32_t sequence = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            sequence |= static_cast<uint32_t>(ReadByte()) << shift;
        }
        if (static_cast<int>(sequence) != first) {
            nuLib::Warning("nuMsgQueue::Get: invalid record sequence %d (expected %d)",
                           static_cast<int>(sequence), first);
            Empty();
            return false;
        }
    }
    ReadBytes(destination, size);
    first = NextSequence(first);
    outSize = size;
    return true;
}

void nuMsgQueue::CopyToBuffer(byte* destination) const {
    if (startIndex <= endIndex) {
        currentSIMD->Memcpy(destination, buffer + startIndex, endIndex - startIndex);
    } else {
        const int toEnd = MAX_MSG_QUEUE_SIZE - startIndex;
        currentSIMD->Memcpy(destination, buffer + startIndex, toEnd);
        currentSIMD->Memcpy(destination + toEnd, buffer, endIndex);
    }
}

void nuMsgQueue::WriteTo(nuBitMsg& msg) const {
    const int total = GetTotalSize();
    msg.WriteBits(total, 16);
    if (total == 0) {
        msg.WriteData(nullptr, 0);
        return;
    }
    // In ring order, so a queue whose contents wrap is written whole as well.
    byte* space = msg.GetByteSpace(total);
    if (space != nullptr) {
        CopyToBuffer(space);
    }
}

void nuMsgQueue::ReadFrom(const nuBitMsg& msg) {
    Clear();
    const int size = msg.ReadBits(16) & 0xFFFF;
    if (size > MAX_MSG_QUEUE_SIZE - 1 || size > msg.GetRemainingData()) {
        nuLib::Warning("nuMsgQueue::ReadFrom: invalid encoded queue size %d", size);
        msg.EnterReadUnderflow();
        return;
    }
    endIndex = size;
    if (msg.ReadData(buffer, size) < size) {
        nuLib::Warning("nuMsgQueue::ReadFrom: truncated encoded queue");
        endIndex = 0;
        return;
    }
    for (int pos = 0; pos < size;) {
        if (size - pos < 2) {
            nuLib::Warning("nuMsgQueue::ReadFrom: truncated nested record header");
            msg.EnterReadUnderflow();
            Clear();
            return;
        }
        const int recordSize = buffer[pos] | (buffer[pos + 1] << 8);
        pos += 2;
        if (recordSize == 0 || recordSize > size - pos) {
            nuLib::Warning("nuMsgQueue::ReadFrom: invalid nested record size %d", recordSize);
            msg.EnterReadUnderflow();
            Clear();
            return;
        }
        pos += recordSize;
    }
}

//
// nuMsgQueueChain
//

nuMsgQueueChain::nuMsgQueueChain() {
    withRoom.prev = withRoom.next = &withRoom;
    filled.prev = filled.next = &filled;
}

nuMsgQueueChain::~nuMsgQueueChain() {
    Clear();
}

void nuMsgQueueChain::Unlink(link_t* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->prev = link->next = link;
}

void nuMsgQueueChain::LinkAtEnd(link_t* link, link_t* head) {
    link->prev = head->prev;
    link->next = head;
    head->prev->next = link;
    head->prev = link;
}

void nuMsgQueueChain::FreeList(link_t& head) {
    while (!IsEmptyList(head)) {
        block_t* block = static_cast<block_t*>(head.next);
        Unlink(block);
        delete block;
    }
}

void nuMsgQueueChain::Clear() {
    FreeList(withRoom);
    FreeList(filled);
    pendingBlock = nullptr;
    pendingTag = 0;
}

int nuMsgQueueChain::NumBlocks() const {
    int count = 0;
    for (const link_t* link = withRoom.next; link != &withRoom; link = link->next) {
        count++;
    }
    for (const link_t* link = filled.next; link != &filled; link = link->next) {
        count++;
    }
    return count;
}

bool nuMsgQueueChain::Add(int tag, const nuBitMsg& msg) {
    const int size = msg.GetSize();
    if (size <= 0 || size + CHAIN_OVERHEAD > nuMsgQueue::MAX_MSG_QUEUE_SIZE - 1) {
        nuLib::Warning("nuMsgQueueChain::Add: invalid message size %d", size);
        return false;
    }
    for (;;) {
        if (IsEmptyList(withRoom)) {
            LinkAtEnd(new block_t, &withRoom);
        }
        block_t* block = static_cast<block_t*>(withRoom.next);
        if (block->queue.GetSpaceLeft() < size + CHAIN_OVERHEAD) {
            // An empty ring always has room, so this ends with a fresh one at worst.
            Unlink(block);
            block->isFilled = true;
            LinkAtEnd(block, &filled);
            continue;
        }
        const uint32_t bits = static_cast<uint32_t>(tag);
        for (int shift = 0; shift < 32; shift += 8) {
            block->queue.WriteByte(static_cast<byte>(bits >> shift));
        }
        block->queue.Add(msg.GetReadData(), size, false);
        return true;
    }
}

nuMsgQueueChain::block_t* nuMsgQueueChain::OldestBlock() {
    while (!IsEmptyList(filled)) {
        block_t* block = static_cast<block_t*>(filled.next);
        if (block->queue.GetTotalSize() > 0) {
            return block;
        }
        Recycle(block);
    }
    if (!IsEmptyList(withRoom)) {
        block_t* block = static_cast<block_t*>(withRoom.next);
        if (block->queue.GetTotalSize() > 0) {
            return block;
        }
    }
    return nullptr;
}

void nuMsgQueueChain::Recycle(block_t* block) {
    block->queue.Clear();
    if (block->isFilled) {
        Unlink(block);
        block->isFilled = false;
        LinkAtEnd(block, &withRoom);
    }
}

bool nuMsgQueueChain::IsEmpty() const {
    if (pendingBlock != nullptr) {
        return false;
    }
    for (const link_t* link = filled.next; link != &filled; link = link->next) {
        if (static_cast<const block_t*>(link)->queue.GetTotalSize() > 0) {
            return false;
        }
    }
    return IsEmptyList(withRoom) || static_cast<const block_t*>(withRoom.next)->queue.GetTotalSize() == 0;
}

bool nuMsgQueueChain::Peek(int& tag) {
    if (pendingBlock != nullptr) {
        tag = pendingTag;
        return true;
    }
    block_t* block = OldestBlock();
    if (block == nullptr) {
        return false;
    }
    nuMsgQueue& queue = block->queue;
    if (queue.GetTotalSize() < 4) {
        nuLib::Warning("nuMsgQueueChain::Peek: truncated record tag");
        Recycle(block);
        return false;
    }
    uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        bits |= static_cast<uint32_t>(queue.ReadByte()) << shift;
    }
    pendingBlock = block;
    pendingTag = static_cast<int>(bits);
    tag = pendingTag;
    return true;
}

bool nuMsgQueueChain::Get(nuBitMsg& msg) {
    int tag;
    if (!Peek(tag)) {
        msg.SetSize(0);
        return false;
    }
    if (msg.GetWriteData() == nullptr) {
        nuLib::Error("nuMsgQueueChain::Get: cannot write to message");
        return false;
    }
    block_t* block = pendingBlock;
    pendingBlock = nullptr;
    int size = 0;
    const bool taken = block->queue.Get(msg.GetWriteData(), msg.GetMaxSize(), size, false);
    msg.SetSize(size);
    msg.RestartReading();
    if (block->queue.GetTotalSize() == 0) {
        Recycle(block);
    }
    return taken;
}
