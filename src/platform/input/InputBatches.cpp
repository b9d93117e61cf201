// Ticketed input batches on the keyboard and mouse rings: tagged appends, collection into
// the staging, peeking, taking and retiring batch entries, and single deliveries to the
// holder of a native text route. The keyboard and mouse forms share one implementation.

#include "platform/input/InputBatches.h"

#include <cstring>

#include "platform/input/KeyNumbers.h"
#include "platform/input/NativeTextRoute.h"
#include "platform/system/Threads.h"

namespace {

// Guarded by critical section 1, like the rings.
uint64_t serialCounter = 0;

class InputSection {
public:
    InputSection() { Sys_EnterCriticalSection(CRITICAL_SECTION_ONE); }
    ~InputSection() { Sys_LeaveCriticalSection(CRITICAL_SECTION_ONE); }
    InputSection(const InputSection&) = delete;
    InputSection& operator=(const InputSection&) = delete;
};

bool CounterExhausted() {
    return serialCounter == UINT64_MAX;
}

uint64_t TakeSerial() {
    return ++serialCounter;
}

// The keys that the keyboard handler leaves off the system event ring: only their entries
// may pair with a partner.
bool PartnerKey(uint32_t key) {
    return key == K_ALT || key == K_CTRL || key == K_PRINTSCREEN || key == K_RIGHTALT;
}

bool KeyShape(const sysKeyboardEntry_t& entry) {
    return entry.key >= static_cast<uint32_t>(SYS_KEY_FIRST) &&
           entry.key <= static_cast<uint32_t>(SYS_KEY_LAST) && entry.time >= 0;
}

bool PartnerAllowed(const sysKeyboardEntry_t& entry, const sysKeySideRecord_t& side) {
    return side.partner == 0 ||
           (PartnerKey(entry.key) && side.partner != side.ticket.words[SYS_TICKET_CLOSING]);
}

bool MouseShape(const sysMouseEntry_t& entry) {
    return entry.action <= MOUSE_ACTION_WHEEL && (entry.action < MOUSE_ACTION_DELTA_X || entry.value != 0) &&
           entry.time >= 0;
}

// What a route holder may be told about: the shape rules with a ticket that need only be
// well formed, not current.
bool KeyDescribable(const sysKeyboardEntry_t& entry, const sysKeySideRecord_t& side) {
    if (!KeyShape(entry)) {
        return false;
    }
    return Sys_KeySideRecordEmpty(side) ||
           (Sys_IsTicketWellFormed(side.ticket) && PartnerAllowed(entry, side));
}

bool MouseDescribable(const sysMouseEntry_t& entry, const sysCallTicket_t& ticket) {
    return MouseShape(entry) && (Sys_IsTicketUntagged(ticket) || Sys_IsTicketWellFormed(ticket));
}

// The keyboard and mouse forms of the protocol.
struct keyboardForm_t {
    typedef sysKeyboardRing_t ring_t;
    typedef sysKeyboardEntry_t entry_t;
    typedef sysKeySideRecord_t side_t;
    typedef sysKeyboardTransfer_t transfer_t;
    static constexpr int32_t KIND = 0;
    static constexpr uint64_t SOURCE = SYS_DESCRIPTION_KEYBOARD;

    static ring_t& Ring() { return sysInputRings.keyboard; }
    static side_t& Side(transfer_t& transfer) { return transfer.side; }
    static const sysCallTicket_t& Ticket(const side_t& side) { return side.ticket; }
    static bool Tagged(const side_t& side) { return !Sys_KeySideRecordEmpty(side); }
    static bool Valid(const entry_t& entry, const side_t& side) { return Sys_KeyEntryValid(entry, side); }
    static bool Describable(const entry_t& entry, const side_t& side) { return KeyDescribable(entry, side); }
    static entry_t Normalized(const entry_t& entry) {
        entry_t out = {};
        out.key = entry.key;
        out.down = entry.down;
        out.time = entry.time;
        return out;
    }
    static void Describe(sysEventDescription_t& description, const entry_t& entry, const side_t& side) {
        description.evType = SE_KEY;
        description.evValue = static_cast<int32_t>(entry.key);
        description.evValue2 = entry.down;
        description.evTime = entry.time;
        description.reserved = side.partner;
    }
};

struct mouseForm_t {
    typedef sysMouseRing_t ring_t;
    typedef sysMouseEntry_t entry_t;
    typedef sysCallTicket_t side_t;
    typedef sysMouseTransfer_t transfer_t;
    static constexpr int32_t KIND = 1;
    static constexpr uint64_t SOURCE = SYS_DESCRIPTION_MOUSE;

    static ring_t& Ring() { return sysInputRings.mouse; }
    static side_t& Side(transfer_t& transfer) { return transfer.ticket; }
    static const sysCallTicket_t& Ticket(const side_t& side) { return side; }
    static bool Tagged(const side_t& side) { return !Sys_IsTicketUntagged(side); }
    static bool Valid(const entry_t& entry, const side_t& side) { return Sys_MouseEntryValid(entry, side); }
    static bool Describable(const entry_t& entry, const side_t& side) {
        return MouseDescribable(entry, side);
    }
    static entry_t Normalized(const entry_t& entry) { return entry; }
    static void Describe(sysEventDescription_t& description, const entry_t& entry, const side_t&) {
        description.evType = SE_MOUSE;
        description.evValue = static_cast<int32_t>(entry.action);
        description.evValue2 = entry.value;
        description.evTime = entry.time;
        description.reserved = 0;
    }
};

template <typename form>
void Fill(typename form::transfer_t& transfer, const typename form::entry_t& entry,
          const typename form::side_t& side) {
    std::memset(&transfer, 0, sizeof(transfer));
    transfer.entry = entry;
    form::Side(transfer) = side;
}

template <typename form>
bool QueTicketed(typename form::transfer_t& transfer) {
    InputSection section;
    typename form::ring_t& ring = form::Ring();
    const auto& side = form::Side(transfer);
    if (!form::Tagged(side) || !form::Valid(transfer.entry, side)) {
        return false;
    }
    if (ring.Full()) {
        // A tagged entry never pushes out an older one; the refusal still makes every
        // outstanding ticket stale.
        Sys_NextSerial();
        return false;
    }
    if (CounterExhausted()) {
        return false;
    }
    auto& slot = ring.slots[ring.tail];
    std::memset(&slot, 0, sizeof(slot));
    slot.entry = form::Normalized(transfer.entry);
    slot.side = side;
    slot.serial = TakeSerial();
    ring.tail = (ring.tail + 1) % SYS_INPUT_RING;
    std::memset(&transfer, 0, sizeof(transfer));
    return true;
}

template <typename form>
bool Collect(sysInputBatch_t& batch) {
    InputSection section;
    typename form::ring_t& ring = form::Ring();
    const uint64_t token = Sys_MainThreadToken();
    const uint64_t generation = Sys_CurrentSerial();
    if (token == 0 || generation == 0 || ring.batch.active != 0 || ring.stagedCount != 0 ||
        CounterExhausted()) {
        return false;
    }
    for (uint32_t i = ring.head; i != ring.tail; i = (i + 1) % SYS_INPUT_RING) {
        if (!form::Valid(ring.slots[i].entry, ring.slots[i].side)) {
            return false;
        }
    }
    // The checks above took their time: another thread may have moved the generation.
    if (Sys_MainThreadToken() != token || Sys_CurrentSerial() != generation) {
        return false;
    }
    int32_t count = 0;
    while (!ring.Empty()) {
        auto& slot = ring.slots[ring.head];
        ring.staged[count] = slot.entry;
        ring.stagedSide[count] = slot.side;
        std::memset(&slot, 0, sizeof(slot));
        ring.head = (ring.head + 1) % SYS_INPUT_RING;
        count++;
    }
    ring.stagedCount = count;
    sysInputBatch_t& own = ring.batch;
    std::memset(&own, 0, sizeof(own));
    own.token = token;
    own.generation = generation;
    own.serial = TakeSerial();
    own.kind = form::KIND;
    own.count = count;
    own.cursor = 0;
    own.active = 1;
    std::memset(&batch, 0, sizeof(batch));
    batch.token = own.token;
    batch.generation = own.generation;
    batch.serial = own.serial;
    batch.kind = own.kind;
    batch.count = own.count;
    return true;
}

// The caller's record names the platform's active batch.
template <typename form>
bool Matches(const sysInputBatch_t& batch) {
    const sysInputBatch_t& own = form::Ring().batch;
    return own.active != 0 && batch.token == own.token && batch.generation == own.generation &&
           batch.serial == own.serial && batch.kind == own.kind && batch.count == own.count &&
           own.token != 0 && own.serial != 0;
}

// ...and was collected under the token and generation that hold now.
template <typename form>
bool Current() {
    const sysInputBatch_t& own = form::Ring().batch;
    return own.token == Sys_MainThreadToken() && own.generation != 0 && own.generation == Sys_CurrentSerial();
}

// The staging index of the batch's cursor, or -1 when the record is not sound.
template <typename form>
int CursorIndex() {
    const sysInputBatch_t& own = form::Ring().batch;
    if (own.count < 0 || own.count > SYS_INPUT_RING || own.cursor < 0 || own.cursor >= own.count) {
        return -1;
    }
    return own.cursor;
}

template <typename form>
int Peek(const sysInputBatch_t& batch, sysInputBatch_t& current, typename form::transfer_t& transfer) {
    InputSection section;
    std::memset(&current, 0, sizeof(current));
    std::memset(&transfer, 0, sizeof(transfer));
    if (!Matches<form>(batch) || !Current<form>()) {
        return GATE_REFUSED;
    }
    typename form::ring_t& ring = form::Ring();
    const sysInputBatch_t& own = ring.batch;
    if (own.cursor == own.count) {
        return GATE_EMPTY;
    }
    const int index = CursorIndex<form>();
    if (index < 0 || !form::Valid(ring.staged[index], ring.stagedSide[index])) {
        return GATE_REFUSED;
    }
    Fill<form>(transfer, ring.staged[index], ring.stagedSide[index]);
    current.token = own.token;
    current.generation = own.generation;
    current.serial = own.serial;
    current.kind = own.kind;
    current.count = own.count;
    current.cursor = own.cursor;
    return GATE_DONE;
}

template <typename form>
int Take(const sysInputBatch_t& batch, typename form::transfer_t& transfer) {
    InputSection section;
    if (!Matches<form>(batch) || !Current<form>()) {
        return GATE_REFUSED;
    }
    typename form::ring_t& ring = form::Ring();
    sysInputBatch_t& own = ring.batch;
    const int index = CursorIndex<form>();
    if (index < 0 || batch.cursor != own.cursor || !form::Valid(ring.staged[index], ring.stagedSide[index])) {
        return GATE_REFUSED;
    }
    Fill<form>(transfer, ring.staged[index], ring.stagedSide[index]);
    std::memset(&ring.staged[index], 0, sizeof(ring.staged[index]));
    std::memset(&ring.stagedSide[index], 0, sizeof(ring.stagedSide[index]));
    own.cursor++;
    return GATE_DONE;
}

template <typename form>
void EndBatch() {
    typename form::ring_t& ring = form::Ring();
    std::memset(&ring.batch, 0, sizeof(ring.batch));
    ring.stagedCount = 0;
}

template <typename form>
bool Retire(const sysInputBatch_t& batch) {
    InputSection section;
    const typename form::ring_t& ring = form::Ring();
    if (!Sys_IsMainThread() || !Matches<form>(batch) || ring.stagedCount != ring.batch.count ||
        ring.batch.cursor != ring.batch.count) {
        return false;
    }
    EndBatch<form>();
    return true;
}

template <typename form>
bool RetireCurrent(const sysInputBatch_t& batch) {
    InputSection section;
    const typename form::ring_t& ring = form::Ring();
    if (!Matches<form>(batch) || !Current<form>() || ring.batch.cursor != ring.batch.count) {
        return false;
    }
    EndBatch<form>();
    return true;
}

// Describes the next tagged entry; the caller holds the section.
template <typename form>
int DescribeLocked(sysEventDescription_t& description) {
    description = sysEventDescription_t{};
    if (!Sys_IsMainThread()) {
        return GATE_REFUSED;
    }
    typename form::ring_t& ring = form::Ring();
    const sysInputBatch_t& own = ring.batch;
    const typename form::entry_t* entry = nullptr;
    const typename form::side_t* side = nullptr;
    uint64_t serial = 0;
    uint64_t slot = 0;
    if (own.active == 0) {
        // A staging the user-command generator has not released is not ours to pass by.
        if (ring.stagedCount != 0) {
            return GATE_REFUSED;
        }
        if (ring.Empty()) {
            return GATE_EMPTY;
        }
        const auto& head = ring.slots[ring.head];
        if (head.serial == 0 || !form::Describable(head.entry, head.side)) {
            return GATE_REFUSED;
        }
        entry = &head.entry;
        side = &head.side;
        serial = head.serial;
        slot = ring.head;
    } else {
        if (ring.stagedCount != own.count || own.count > SYS_INPUT_RING || own.serial == 0) {
            return GATE_REFUSED;
        }
        if (own.cursor == own.count) {
            return GATE_EMPTY;
        }
        const int index = CursorIndex<form>();
        if (index < 0) {
            return GATE_REFUSED;
        }
        entry = &ring.staged[index];
        side = &ring.stagedSide[index];
        const sysCallTicket_t& ticket = form::Ticket(*side);
        if (!form::Describable(*entry, *side) || own.kind != form::KIND ||
            ticket.words[SYS_TICKET_TOKEN] != own.token ||
            ticket.words[SYS_TICKET_GENERATION] != own.generation) {
            return GATE_REFUSED;
        }
        serial = own.serial;
        slot = static_cast<uint64_t>(index);
    }
    description.source = form::SOURCE;
    description.serial = serial;
    description.slot = slot;
    description.ticket = form::Ticket(*side);
    form::Describe(description, *entry, *side);
    return GATE_DONE;
}

template <typename form>
int Describe(sysEventDescription_t& description) {
    InputSection section;
    return DescribeLocked<form>(description);
}

template <typename form>
int TakeClaimed(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                typename form::transfer_t& transfer) {
    InputSection section;
    sysEventDescription_t description;
    const int described = DescribeLocked<form>(description);
    if (described != GATE_DONE) {
        return described;
    }
    if (!Route_CheckDelivery(registry, pending, description)) {
        return GATE_REFUSED;
    }
    typename form::ring_t& ring = form::Ring();
    if (ring.batch.active != 0) {
        const int index = ring.batch.cursor;
        Fill<form>(transfer, ring.staged[index], ring.stagedSide[index]);
        std::memset(&ring.staged[index], 0, sizeof(ring.staged[index]));
        std::memset(&ring.stagedSide[index], 0, sizeof(ring.stagedSide[index]));
        ring.batch.cursor++;
    } else {
        auto& head = ring.slots[ring.head];
        Fill<form>(transfer, head.entry, head.side);
        std::memset(&head, 0, sizeof(head));
        ring.head = (ring.head + 1) % SYS_INPUT_RING;
    }
    return GATE_DONE;
}

} // namespace

bool Sys_KeySideRecordEmpty(const sysKeySideRecord_t& side) {
    return side.partner == 0 && Sys_IsTicketUntagged(side.ticket);
}

bool Sys_KeyEntryValid(const sysKeyboardEntry_t& entry, const sysKeySideRecord_t& side) {
    if (!KeyShape(entry)) {
        return false;
    }
    return Sys_KeySideRecordEmpty(side) ||
           (Sys_CheckMainThreadTicket(side.ticket) && PartnerAllowed(entry, side));
}

bool Sys_MouseEntryValid(const sysMouseEntry_t& entry, const sysCallTicket_t& ticket) {
    return MouseShape(entry) && (Sys_IsTicketUntagged(ticket) || Sys_CheckMainThreadTicket(ticket));
}

bool Sys_QueTicketedKeyEvent(sysKeyboardTransfer_t& transfer) {
    return QueTicketed<keyboardForm_t>(transfer);
}

bool Sys_QueTicketedMouseEvent(sysMouseTransfer_t& transfer) {
    return QueTicketed<mouseForm_t>(transfer);
}

bool Sys_CollectKeyboardBatch(sysInputBatch_t& batch) {
    return Collect<keyboardForm_t>(batch);
}

bool Sys_CollectMouseBatch(sysInputBatch_t& batch) {
    return Collect<mouseForm_t>(batch);
}

int Sys_PeekKeyboardBatch(const sysInputBatch_t& batch, sysInputBatch_t& current,
                          sysKeyboardTransfer_t& transfer) {
    return Peek<keyboardForm_t>(batch, current, transfer);
}

int Sys_PeekMouseBatch(const sysInputBatch_t& batch, sysInputBatch_t& current, sysMouseTransfer_t& transfer) {
    return Peek<mouseForm_t>(batch, current, transfer);
}

int Sys_TakeKeyboardBatchEntry(const sysInputBatch_t& batch, sysKeyboardTransfer_t& transfer) {
    return Take<keyboardForm_t>(batch, transfer);
}

int Sys_TakeMouseBatchEntry(const sysInputBatch_t& batch, sysMouseTransfer_t& transfer) {
    return Take<mouseForm_t>(batch, transfer);
}

bool Sys_RetireKeyboardBatch(const sysInputBatch_t& batch) {
    return Retire<keyboardForm_t>(batch);
}

bool Sys_RetireMouseBatch(const sysInputBatch_t& batch) {
    return Retire<mouseForm_t>(batch);
}

bool Sys_RetireCurrentKeyboardBatch(const sysInputBatch_t& batch) {
    return RetireCurrent<keyboardForm_t>(batch);
}

bool Sys_RetireCurrentMouseBatch(const sysInputBatch_t& batch) {
    return RetireCurrent<mouseForm_t>(batch);
}

int Sys_DescribeNextKeyboardEvent(sysEventDescription_t& description) {
    return Describe<keyboardForm_t>(description);
}

int Sys_DescribeNextMouseEvent(sysEventDescription_t& description) {
    return Describe<mouseForm_t>(description);
}

int Sys_TakeClaimedKeyboardEvent(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                                 sysKeyboardTransfer_t& transfer) {
    return TakeClaimed<keyboardForm_t>(registry, pending, transfer);
}

int Sys_TakeClaimedMouseEvent(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                              sysMouseTransfer_t& transfer) {
    return TakeClaimed<mouseForm_t>(registry, pending, transfer);
}

uint64_t Sys_InputSerialCounter() {
    InputSection section;
    return serialCounter;
}

void Sys_SetInputSerialCounter(uint64_t counter) {
    InputSection section;
    serialCounter = counter;
}
