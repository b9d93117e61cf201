#pragma once
// The system event ring: everything the system reports (window and input events, text
// typed into the console window, the native input driver's events) becomes a sysEvent_t
// in a ring of 256 slots until the engine's event loop takes it. Every slot also keeps a
// call ticket and a serial: ticketed events are handed out only to a main-thread caller
// whose ticket still holds. The ring has no lock; producers and consumers all run on
// the main thread.
//
// Payloads come from the engine heap. The ring owns a queued event's payload; taking the
// event hands it to the caller, who frees it with Mem_Free. Whenever the ring discards an
// event it frees the payload itself, zero-filling console text first (a typed line may
// hold a password).

#include <cstddef>
#include <cstdint>

#include "platform/system/MainThread.h"
#include "platform/system/SysEvent.h"

// The next ticketed event, as the event loop claims it before taking it.
struct sysEventDescription_t {
    uint64_t source; // 0 this ring, 1 the engine's ring, 2 the keyboard ring, 3 the mouse ring
    uint64_t serial;
    uint64_t slot;
    sysCallTicket_t ticket;
    int32_t evType;
    int32_t evValue;
    int32_t evValue2;
    int32_t evTime; // keyboard and mouse ring entries: the entry's time; else 0
    int64_t evPtrLength;
    void* evPtr;
    uint64_t reserved; // 0, or a keyboard ring entry's partner word
};
static_assert(sizeof(sysEventDescription_t) == 168, "the event description is 168 bytes");
static_assert(offsetof(sysEventDescription_t, evTime) == 140, "the entry time fills the word after value2");

// Whoever approved the delivery of a described event (the native text routes). It accepts
// only a claim made on its own thread for exactly this description.
class nuEventClaimHolder {
public:
    virtual ~nuEventClaimHolder() = default;
    virtual bool CheckDelivery(const void* claim, const sysEventDescription_t& description) = 0;
};

constexpr int SYS_EVENT_RING = 256;
constexpr int32_t SYS_MAX_TICKETED_PAYLOAD = 0x100000;

// Answers of the ticketed operations.
enum sysGateResult_t {
    GATE_DONE = 0,
    GATE_EMPTY = 1,
    GATE_REFUSED = 2,
};

// One ring. The process keeps one behind the Sys_ functions below; tests build their own to
// reach an exhausted serial counter.
class nuSysEventRing {
public:
    // `serialCounter` is the number of serials already handed out.
    explicit nuSysEventRing(uint64_t serialCounter = 0) : serialCounter(serialCounter) {}

    void Que(int time, int type, int value, int value2, int ptrLength, void* ptr);
    sysEvent_t Take();
    bool HasPending() const { return head - tail > 0; }
    void Discard();
    bool QueTicketed(sysEvent_t& event, sysCallTicket_t& ticket);
    int PeekTicket(sysCallTicket_t& ticket) const;
    int Describe(sysEventDescription_t& description) const;
    int TakeClaimed(nuEventClaimHolder& holder, const void* claim, sysEvent_t& event,
                    sysCallTicket_t& ticket);
    int TakeTicketed(sysEvent_t& event, sysCallTicket_t& ticket);

private:
    struct slot_t {
        sysEvent_t event;
        sysCallTicket_t ticket;
        uint64_t serial;
    };

    bool Full() const { return head - tail >= static_cast<uint32_t>(SYS_EVENT_RING); }
    slot_t& At(uint32_t count) { return slots[count % SYS_EVENT_RING]; }
    const slot_t& At(uint32_t count) const { return slots[count % SYS_EVENT_RING]; }
    // The describe rules: a serial and every ticket word but the depth, and a legal depth.
    bool Describable(const slot_t& slot) const;
    void FillDescription(sysEventDescription_t& description) const;
    void TakeTail(sysEvent_t& event, sysCallTicket_t& ticket);

    slot_t slots[SYS_EVENT_RING] = {};
    uint32_t head = 0; // events ever written
    uint32_t tail = 0; // events ever taken
    uint64_t serialCounter;
};

// Appends an event; a full ring drops its oldest event with "Sys_QueEvent: overflow". The
// time stamp is accepted and not stored.
void Sys_QueEvent(int time, int type, int value, int value2, int ptrLength, void* ptr);
// The next untagged event, or an event of type 0 when there is none or the next one is
// ticketed.
sysEvent_t Sys_TakeEvent();
bool Sys_HasPendingEvents();
// Drops every queued event (the map change does this before loading a level).
void Sys_DiscardEvents();
// Frees the event's payload by the discard rule and clears its payload fields.
void Sys_FreeEventPayload(sysEvent_t& event);

// Appends an event with its ticket. On success the caller's event and ticket are cleared
// and the ring owns the payload; on refusal the caller keeps it.
bool Sys_QueTicketedEvent(sysEvent_t& event, sysCallTicket_t& ticket);
int Sys_PeekEventTicket(sysCallTicket_t& ticket);
int Sys_DescribeNextEvent(sysEventDescription_t& description);
int Sys_TakeClaimedEvent(nuEventClaimHolder& holder, const void* claim, sysEvent_t& event,
                         sysCallTicket_t& ticket);
int Sys_TakeTicketedEvent(sysEvent_t& event, sysCallTicket_t& ticket);

// Pumps every source into the ring: the platform's messages, then a finished line of the
// console window. A nested call returns at once.
void Sys_GenerateEvents();
// Only the platform's messages: 1 without pumping when the native input driver holds the
// pump, 0 after pumping.
int Sys_PumpPlatformMessages();

// PrintScreen: whether the key belongs to the system's screenshot tool. With `act`, also
// releases the mouse and holds it released for 1.5 s, as the tool wants the pointer.
bool Sys_YieldPrintScreen(bool act);
// The hold that keeps the mouse released after PrintScreen was yielded.
bool Sys_MouseReleaseHeld();
void Sys_ClearMouseReleaseHold();
// Before this time (Sys_Milliseconds) the mouse is not grabbed again.
int Sys_MouseRegrabTime();
