#pragma once
// nuMsgQueue: a fixed 16384-byte ring of length-prefixed records, optionally numbered,
// for the reliable-message channel and the game's per-client message queues. A record
// is a 16-bit size (low byte first), in a sequenced queue a 32-bit sequence number, and
// its data; records wrap around the end of the ring byte by byte. One byte of the ring
// always stays free, so equal read and write positions mean empty.
//
// nuMsgQueueChain links such rings into a queue of tagged bit messages without a fixed limit.

#include <cstdint>

#include "corelib/Defines.h"

class nuBitMsg;

class nuMsgQueue {
public:
    static constexpr int MAX_MSG_QUEUE_SIZE = 16384;

    nuMsgQueue() = default;

    // Empties the queue; the next record added gets the given sequence number.
    void Init(int sequence);
    void Clear();

    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    int GetSpaceLeft() const { return (startIndex - endIndex - 1) & (MAX_MSG_QUEUE_SIZE - 1); }
    int GetTotalSize() const { return (endIndex - startIndex) & (MAX_MSG_QUEUE_SIZE - 1); }

    // False, with the queue unchanged, when the record does not fit (it needs size + 8
    // bytes of space) or holds no bytes.
    bool Add(const byte* data, int size, bool sequenced);
    // One record holding both pieces, one after the other.
    bool AddInPieces(const byte* data1, int size1, const byte* data2, int size2, bool sequenced);
    // Takes the oldest record into destination (or drops it when destination is null).
    // A record that is damaged or larger than destinationSize empties the queue after a
    // warning; outSize is 0 then and the result false.
    bool Get(byte* destination, int destinationSize, int& outSize, bool sequenced);

    // Copies every byte in use, in ring order, to destination (GetTotalSize bytes).
    void CopyToBuffer(byte* destination) const;
    // A 16-bit byte count and the bytes in use, in ring order. The queue is not changed.
    void WriteTo(nuBitMsg& msg) const;
    // Replaces the contents with an encoded queue of unsequenced records. A count or a
    // record that does not add up leaves the queue empty and the message underflowed.
    void ReadFrom(const nuBitMsg& msg);

private:
    friend class nuMsgQueueChain;

    void WriteByte(byte b);
    byte ReadByte();
    void WriteBytes(const byte* data, int size);
    void ReadBytes(byte* data, int size);
    // Drops everything after a damaged record.
    void Empty();

    byte buffer[MAX_MSG_QUEUE_SIZE] = {};
    int first = 0;      // sequence number of the oldest record
    int last = 0;       // sequence number the next record gets
    int startIndex = 0; // read position
    int endIndex = 0;   // write position
};

// Tagged bit messages in a chain of rings. Records are a 32-bit tag (low byte first) and
// an unsequenced ring record with the message's bytes. New records go to the first ring
// with room; rings that ran out of room are read in the order they filled, and return to
// the rings with room once they are empty.
class nuMsgQueueChain {
public:
    nuMsgQueueChain();
    ~nuMsgQueueChain();

    nuMsgQueueChain(const nuMsgQueueChain&) = delete;
    nuMsgQueueChain& operator=(const nuMsgQueueChain&) = delete;

    // Appends the message's bytes under the tag. False, after a warning, for an empty
    // message or one larger than a ring can hold.
    bool Add(int tag, const nuBitMsg& msg);
    // The next record's tag, without taking the record; false when nothing is queued.
    bool Peek(int& tag);
    // Takes the next record into the message's buffer (within its maximum size), sets its
    // size and restarts its reading. False with the size 0 when nothing is queued.
    bool Get(nuBitMsg& msg);
    bool IsEmpty() const;
    // Frees every ring.
    void Clear();
    int NumBlocks() const;

private:
    struct link_t {
        link_t* prev;
        link_t* next;
    };
    struct block_t : link_t {
        nuMsgQueue queue;
        bool isFilled = false;
    };

    static void Unlink(link_t* link);
    static void LinkAtEnd(link_t* link, link_t* head);
    static bool IsEmptyList(const link_t& head) { return head.next == &head; }
    static void FreeList(link_t& head);
    // The ring holding the oldest record, or null.
    block_t* OldestBlock();
    // An emptied ring starts again at position 0; a full one goes back to the rings with room.
    void Recycle(block_t* block);

    link_t withRoom;                 // circular list of the rings that take new records, the first one in use
    link_t filled;                   // circular list of the rings that ran out of room, oldest first
    block_t* pendingBlock = nullptr; // the ring whose next tag Peek has taken, or null
    int pendingTag = 0;
};
