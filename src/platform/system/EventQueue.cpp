// The system event ring and the pump that fills it.

#include "platform/system/EventQueue.h"

#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/KeyInput.h"
#include "platform/system/Clock.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/input/EventPump.h"
#include "platform/input/Mouse.h"
#include "platform/input/NativeInput.h"
#include "platform/system/SysCVars.h"

namespace {

nuSysEventRing& ProcessRing() {
    static nuSysEventRing ring;
    return ring;
}

bool generatingEvents = false;

constexpr int PRINT_SCREEN_RELEASE_MS = 1500;

// The discard rule: console text is zero-filled over its stated length before it is freed.
void FreePayload(sysEvent_t& event) {
    if (event.evPtr != nullptr) {
        if (event.evType == SE_CONSOLE && event.evPtrLength > 0) {
            explicit_bzero(event.evPtr, static_cast<size_t>(event.evPtrLength));
        }
        Mem_Free(event.evPtr);
    }
    event.evPtrLength = 0;
    event.evPtr = nullptr;
}

} // namespace

//
// nuSysEventRing
//

void nuSysEventRing::Que(int, int type, int value, int value2, int ptrLength, void* ptr) {
    if (Full()) {
        Sys_NextSerial();
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->Printf("Sys_QueEvent: overflow\n");
        }
        FreePayload(At(tail).event);
        tail++;
    }
    slot_t& slot = At(head);
    slot.event = sysEvent_t{type, value, value2, ptrLength, ptr};
    slot.ticket = sysCallTicket_t{};
    slot.serial = 0;
    head++;
}

sysEvent_t nuSysEventRing::Take() {
    if (!HasPending()) {
        return sysEvent_t{};
    }
    slot_t& slot = At(tail);
    if (!Sys_IsTicketUntagged(slot.ticket)) {
        // Ticketed events go out only through the ticketed takes; the advance makes sure
        // no one still holds a ticket for this state of the ring.
        Sys_NextSerial();
        return sysEvent_t{};
    }
    const sysEvent_t event = slot.event;
    slot.event = sysEvent_t{};
    tail++;
    return event;
}

void nuSysEventRing::Discard() {
    Sys_NextSerial();
    for (uint32_t i = tail; i != head; i++) {
        slot_t& slot = At(i);
        FreePayload(slot.event);
        slot.ticket = sysCallTicket_t{};
        slot.serial = 0;
    }
    head = 0;
    tail = 0;
}

bool nuSysEventRing::QueTicketed(sysEvent_t& event, sysCallTicket_t& ticket) {
    if (!Sys_CheckMainThreadTicket(ticket) || event.evType < SE_KEY || event.evType > SE_PAYLOAD) {
        return false;
    }
    if (event.evPtrLength < 0 || event.evPtrLength > SYS_MAX_TICKETED_PAYLOAD ||
        (event.evPtr == nullptr) != (event.evPtrLength == 0)) {
        return false;
    }
    if (Full()) {
        Sys_NextSerial();
        return false;
    }
    if (serialCounter == UINT64_MAX) {
        return false;
    }
    slot_t& slot = At(head);
    slot.event = event;
    slot.ticket = ticket;
    serialCounter++;
    slot.serial = serialCounter;
    head++;
    event = sysEvent_t{};
    ticket = sysCallTicket_t{};
    return true;
}

int nuSysEventRing::PeekTicket(sysCallTicket_t& ticket) const {
    if (!Sys_IsMainThread()) {
        return GATE_REFUSED;
    }
    if (!HasPending()) {
        return GATE_EMPTY;
    }
    ticket = At(tail).ticket;
    return GATE_DONE;
}

bool nuSysEventRing::Describable(const slot_t& slot) const {
    if (slot.serial == 0) {
        return false;
    }
    for (int i = 0; i < SYS_TICKET_WORDS; i++) {
        if (i != SYS_TICKET_DEPTH && slot.ticket.words[i] == 0) {
            return false;
        }
    }
    return slot.ticket.words[SYS_TICKET_DEPTH] < SYS_TICKET_DEPTH_LIMIT;
}

void nuSysEventRing::FillDescription(sysEventDescription_t& description) const {
    const slot_t& slot = At(tail);
    description = sysEventDescription_t{};
    description.source = 0;
    description.serial = slot.serial;
    description.slot = tail % SYS_EVENT_RING;
    description.ticket = slot.ticket;
    description.evType = slot.event.evType;
    description.evValue = slot.event.evValue;
    description.evValue2 = slot.event.evValue2;
    description.evPtrLength = slot.event.evPtrLength;
    description.evPtr = slot.event.evPtr;
}

int nuSysEventRing::Describe(sysEventDescription_t& description) const {
    if (!Sys_IsMainThread()) {
        return GATE_REFUSED;
    }
    if (!HasPending()) {
        return GATE_EMPTY;
    }
    if (!Describable(At(tail))) {
        return GATE_REFUSED;
    }
    FillDescription(description);
    return GATE_DONE;
}

void nuSysEventRing::TakeTail(sysEvent_t& event, sysCallTicket_t& ticket) {
    slot_t& slot = At(tail);
    event = slot.event;
    ticket = slot.ticket;
    slot.event = sysEvent_t{};
    slot.ticket = sysCallTicket_t{};
    slot.serial = 0;
    tail++;
}

int nuSysEventRing::TakeClaimed(nuEventClaimHolder& holder, const void* claim, sysEvent_t& event,
                                sysCallTicket_t& ticket) {
    if (!Sys_IsMainThread()) {
        return GATE_REFUSED;
    }
    if (!HasPending()) {
        return GATE_EMPTY;
    }
    if (!Describable(At(tail))) {
        return GATE_REFUSED;
    }
    sysEventDescription_t description;
    FillDescription(description);
    if (!holder.CheckDelivery(claim, description)) {
        return GATE_REFUSED;
    }
    TakeTail(event, ticket);
    return GATE_DONE;
}

int nuSysEventRing::TakeTicketed(sysEvent_t& event, sysCallTicket_t& ticket) {
    if (Sys_MainThreadToken() == 0) {
        return GATE_REFUSED;
    }
    if (!HasPending()) {
        return GATE_EMPTY;
    }
    const slot_t& slot = At(tail);
    if (!Sys_IsTicketUntagged(slot.ticket) && !Sys_CheckMainThreadTicket(slot.ticket)) {
        return GATE_REFUSED;
    }
    TakeTail(event, ticket);
    return GATE_DONE;
}

//
// The process's ring
//

void Sys_QueEvent(int time, int type, int value, int value2, int ptrLength, void* ptr) {
    ProcessRing().Que(time, type, value, value2, ptrLength, ptr);
}

sysEvent_t Sys_TakeEvent() {
    return ProcessRing().Take();
}

bool Sys_HasPendingEvents() {
    return ProcessRing().HasPending();
}

void Sys_DiscardEvents() {
    ProcessRing().Discard();
}

void Sys_FreeEventPayload(sysEvent_t& event) {
    FreePayload(event);
}

bool Sys_QueTicketedEvent(sysEvent_t& event, sysCallTicket_t& ticket) {
    return ProcessRing().QueTicketed(event, ticket);
}

int Sys_PeekEventTicket(sysCallTicket_t& ticket) {
    return ProcessRing().PeekTicket(ticket);
}

int Sys_DescribeNextEvent(sysEventDescription_t& description) {
    return ProcessRing().Describe(description);
}

int Sys_TakeClaimedEvent(nuEventClaimHolder& holder, const void* claim, sysEvent_t& event,
                         sysCallTicket_t& ticket) {
    return ProcessRing().TakeClaimed(holder, claim, event, ticket);
}

int Sys_TakeTicketedEvent(sysEvent_t& event, sysCallTicket_t& ticket) {
    return ProcessRing().TakeTicketed(event, ticket);
}

//
// Pumping
//

int Sys_PumpPlatformMessages() {
    if (Sys_NativeInputHoldsPump()) {
        return 1;
    }
    // Linux has no thread message queue of its own to empty: SDL's queue is all there is.
    Sys_PumpSDLEvents();
    return 0;
}

void Sys_GenerateEvents() {
    // A window procedure may pump again while we dispatch.
    if (generatingEvents) {
        return;
    }
    struct Reentry {
        Reentry() { generatingEvents = true; }
        ~Reentry() { generatingEvents = false; }
    } reentry;

    Sys_PumpPlatformMessages();
    Sys_UpdateMouseCapture();

    if (char* line = Sys_TakeConsoleInput()) {
        const size_t size = std::strlen(line) + 1;
        const int length = nuLib::SizeToInt(size, "Sys_GenerateEvents console command");
        char* copy = static_cast<char*>(Mem_Alloc(static_cast<size_t>(length)));
        if (copy == nullptr) {
            explicit_bzero(line, size);
            return;
        }
        std::memcpy(copy, line, static_cast<size_t>(length));
        copy[length - 1] = '\0';
        nuCVarSystem* cvars = nuLib::hostCVarSystem;
        if (cvars != nullptr && cvars->IsInitialized() && cvars->TextHoldsPrivateValue(line)) {
            // The window's own copy must not keep a private value around.
            explicit_bzero(line, size);
        }
        Sys_QueEvent(0, SE_CONSOLE, 0, 0, length, copy);
    }
}

//
// PrintScreen
//

bool Sys_YieldPrintScreen(bool act) {
    if (!win_printScreenToSystemTool.GetBool()) {
        return false;
    }
    if (!act) {
        return true;
    }
    // The screenshot tool wants the pointer, and the keys held now will be released
    // while it has the focus.
    Sys_HoldMouseReleased(Sys_Milliseconds() + PRINT_SCREEN_RELEASE_MS);
    if (keyInput != nullptr) {
        keyInput->ClearStates();
    }
    return true;
}

bool Sys_MouseReleaseHeld() {
    return sysMouse.mouseReleaseHold;
}

void Sys_ClearMouseReleaseHold() {
    sysMouse.mouseReleaseHold = false;
}

int Sys_MouseRegrabTime() {
    return sysMouse.captureNotBefore;
}
