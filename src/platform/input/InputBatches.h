#pragma once
// Ticketed input batches: the native input driver's side of the keyboard and mouse rings.
// The driver tags each key and mouse entry it emits with a call ticket and appends it to
// the ring; later it takes the ring over as a numbered batch, entry by entry, proving at
// every step that it still acts for the current main-thread token and ticket generation.
// Single tagged entries can also go to the holder of a native text route, described first
// and taken only with the route registry's approval.
//
// Every operation runs inside engine critical section 1 and answers 0 (done), 1 (nothing
// left) or 2 (refused), or a bool; nothing is printed. A refusal changes nothing, except a
// tagged append to a full ring, which also advances the ticket generation. One serial
// counter numbers the tagged entries and the batches of both rings; it stops at 2^64 - 1
// and then refuses for good.

#include <cstdint>

#include "platform/system/EventQueue.h"
#include "platform/input/InputRings.h"

struct nativeTextRouteRegistry_t;
struct nativePendingDelivery_t;

// One entry as callers hand it in and get it back: the entry, four zero bytes, the side
// record.
struct sysKeyboardTransfer_t {
    sysKeyboardEntry_t entry;
    uint32_t zero;
    sysKeySideRecord_t side;
};
static_assert(sizeof(sysKeyboardTransfer_t) == 128, "the keyboard transfer record is 128 bytes");

struct sysMouseTransfer_t {
    sysMouseEntry_t entry;
    uint32_t zero;
    sysCallTicket_t ticket;
};
static_assert(sizeof(sysMouseTransfer_t) == 120, "the mouse transfer record is 120 bytes");

// The sources of an input description.
constexpr uint64_t SYS_DESCRIPTION_KEYBOARD = 2;
constexpr uint64_t SYS_DESCRIPTION_MOUSE = 3;

// The side record carries nothing: the entry is untagged.
bool Sys_KeySideRecordEmpty(const sysKeySideRecord_t& side);
// Key 1 to 253 and a time of 0 or more; a tagged entry's ticket must be current, and its
// partner word 0 or, for Alt, Ctrl, PrintScreen and right Alt only, other than the ticket's
// closing word.
bool Sys_KeyEntryValid(const sysKeyboardEntry_t& entry, const sysKeySideRecord_t& side);
// Action 0 to 10, a value for motion and wheel, a time of 0 or more; a ticket, when there
// is one, must be current.
bool Sys_MouseEntryValid(const sysMouseEntry_t& entry, const sysCallTicket_t& ticket);

// Tagged appends: the ticket is required and must be current. On success the caller's
// record is cleared. A full ring refuses (and advances the ticket generation): a tagged
// entry never pushes out an older one.
bool Sys_QueTicketedKeyEvent(sysKeyboardTransfer_t& transfer);
bool Sys_QueTicketedMouseEvent(sysMouseTransfer_t& transfer);

// Moves every ring entry into the staging as one batch and gives the caller its copy of
// the batch record. Refused while a batch or a staging is open, without a live token or
// when an entry is not valid.
bool Sys_CollectKeyboardBatch(sysInputBatch_t& batch);
bool Sys_CollectMouseBatch(sysInputBatch_t& batch);

// The next batch entry without taking it, with the platform's batch record (cursor
// included): 0, 1 once every entry was taken, 2 for a batch that is not current.
int Sys_PeekKeyboardBatch(const sysInputBatch_t& batch, sysInputBatch_t& current,
                          sysKeyboardTransfer_t& transfer);
int Sys_PeekMouseBatch(const sysInputBatch_t& batch, sysInputBatch_t& current, sysMouseTransfer_t& transfer);

// Hands out the entry at the caller's cursor, which must be the platform's: 0 or 2.
int Sys_TakeKeyboardBatchEntry(const sysInputBatch_t& batch, sysKeyboardTransfer_t& transfer);
int Sys_TakeMouseBatchEntry(const sysInputBatch_t& batch, sysMouseTransfer_t& transfer);

// Ends a batch whose entries were all taken. The main-thread form needs no current token
// or generation, so a batch can be ended after the generation moved on; the other form
// needs both.
bool Sys_RetireKeyboardBatch(const sysInputBatch_t& batch);
bool Sys_RetireMouseBatch(const sysInputBatch_t& batch);
bool Sys_RetireCurrentKeyboardBatch(const sysInputBatch_t& batch);
bool Sys_RetireCurrentMouseBatch(const sysInputBatch_t& batch);

// Describes the next tagged entry (the ring's head, or the batch entry at the cursor) for
// a route holder; on the main thread only. A key's description ends with its partner word.
int Sys_DescribeNextKeyboardEvent(sysEventDescription_t& description);
int Sys_DescribeNextMouseEvent(sysEventDescription_t& description);

// Takes the next tagged entry when the route registry approves its description: 0, 1 or 2.
int Sys_TakeClaimedKeyboardEvent(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                                 sysKeyboardTransfer_t& transfer);
int Sys_TakeClaimedMouseEvent(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                              sysMouseTransfer_t& transfer);

// The number of serials handed out so far. Setting it lets tests reach the end of the
// counter; UINT64_MAX is exhausted.
uint64_t Sys_InputSerialCounter();
void Sys_SetInputSerialCounter(uint64_t counter);
