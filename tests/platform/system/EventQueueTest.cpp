// The system event ring: order, overflow, ticketed events and their gates, payload
// ownership, and the pump that turns a typed console line into an event.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "TestHost.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "platform/system/Clock.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/system/EventQueue.h"
#include "platform/system/MainThread.h"
#include "platform/system/SysCVars.h"

namespace {

int LiveBlocks() {
    moduleMemoryStats_t stats;
    Mem_GetLocalStats(stats);
    return stats.num;
}

void* Payload(const char* text) {
    const size_t size = std::strlen(text) + 1;
    void* block = Mem_Alloc(size);
    std::memcpy(block, text, size);
    return block;
}

sysCallTicket_t CurrentTicket(uint64_t depth = 3) {
    sysCallTicket_t ticket{};
    ticket.words[SYS_TICKET_TOKEN] = Sys_MainThreadToken();
    ticket.words[SYS_TICKET_GENERATION] = Sys_CurrentSerial();
    for (int i = 2; i <= 10; i++) {
        ticket.words[i] = 0xA0 + static_cast<uint64_t>(i);
    }
    ticket.words[SYS_TICKET_DEPTH] = depth;
    ticket.words[SYS_TICKET_CLOSING] = 0xEE;
    return ticket;
}

bool SameTicket(const sysCallTicket_t& a, const sysCallTicket_t& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

template <typename Func>
auto OnOtherThread(Func func) {
    decltype(func()) result{};
    std::thread([&] { result = func(); }).join();
    return result;
}

// A claim holder that records what it was shown and answers as told.
class RecordingClaimHolder : public nuEventClaimHolder {
public:
    bool CheckDelivery(const void* c, const sysEventDescription_t& d) override {
        calls++;
        claim = c;
        description = d;
        return accept;
    }
    bool accept = true;
    int calls = 0;
    const void* claim = nullptr;
    sysEventDescription_t description{};
};

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Sys_ClaimMainThread(), 0u);
        Sys_DiscardEvents();
        liveBefore = LiveBlocks();
    }
    void TearDown() override {
        Sys_DiscardEvents();
        EXPECT_EQ(LiveBlocks(), liveBefore) << "payloads leaked";
    }

    // Queues a ticketed key event with the given value; answers whether it was accepted.
    bool QueTicketedKey(int value, void* payload = nullptr, int length = 0) {
        sysEvent_t event{SE_KEY, value, 1, length, payload};
        sysCallTicket_t ticket = CurrentTicket();
        return Sys_QueTicketedEvent(event, ticket);
    }

    TestHost host;
    int liveBefore = 0;
};

} // namespace

TEST_F(EventQueueTest, EventsComeOutInOrderThenEmpty) {
    EXPECT_FALSE(Sys_HasPendingEvents());
    Sys_QueEvent(123, SE_KEY, 65, 1, 0, nullptr);
    Sys_QueEvent(124, SE_CHAR, 'a', 0, 0, nullptr);
    Sys_QueEvent(125, SE_MOUSE, -4, 7, 0, nullptr);
    EXPECT_TRUE(Sys_HasPendingEvents());

    const struct {
        int type, value, value2;
    } expected[] = {{SE_KEY, 65, 1}, {SE_CHAR, 'a', 0}, {SE_MOUSE, -4, 7}};
    for (const auto& e : expected) {
        const sysEvent_t event = Sys_TakeEvent();
        EXPECT_EQ(event.evType, e.type);
        EXPECT_EQ(event.evValue, e.value);
        EXPECT_EQ(event.evValue2, e.value2);
    }
    const sysEvent_t none = Sys_TakeEvent();
    EXPECT_EQ(none.evType, SE_NONE);
    EXPECT_EQ(none.evPtr, nullptr);
    EXPECT_FALSE(Sys_HasPendingEvents());
}

TEST_F(EventQueueTest, OverflowDropsTheOldestEventAndFreesItsPayload) {
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 7, Payload("secret"));
    for (int i = 1; i < SYS_EVENT_RING; i++) {
        Sys_QueEvent(0, SE_KEY, i, 1, 0, nullptr);
    }
    EXPECT_EQ(host.common.printed, "");
    const uint64_t generation = Sys_CurrentSerial();

    Sys_QueEvent(0, SE_KEY, SYS_EVENT_RING, 1, 0, nullptr);
    EXPECT_EQ(host.common.printed, "Sys_QueEvent: overflow\n");
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1) << "dropping work makes every ticket stale";
    EXPECT_EQ(LiveBlocks(), liveBefore) << "the dropped console line was freed";

    for (int i = 1; i <= SYS_EVENT_RING; i++) {
        const sysEvent_t event = Sys_TakeEvent();
        ASSERT_EQ(event.evType, SE_KEY);
        ASSERT_EQ(event.evValue, i);
    }
    EXPECT_FALSE(Sys_HasPendingEvents());
}

TEST_F(EventQueueTest, DiscardFreesEveryPayloadAndStartsAfresh) {
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 6, Payload("hello"));
    Sys_QueEvent(0, SE_PAYLOAD, 0, 0, 4, Payload("abc"));
    ASSERT_TRUE(QueTicketedKey(9, Payload("xy"), 3));
    EXPECT_EQ(LiveBlocks(), liveBefore + 3);
    const uint64_t generation = Sys_CurrentSerial();

    Sys_DiscardEvents();
    EXPECT_EQ(LiveBlocks(), liveBefore);
    EXPECT_FALSE(Sys_HasPendingEvents());
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);

    Sys_QueEvent(0, SE_KEY, 1, 1, 0, nullptr);
    EXPECT_EQ(Sys_TakeEvent().evValue, 1);
}

TEST_F(EventQueueTest, TakenPayloadsBelongToTheCaller) {
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 6, Payload("hello"));
    sysEvent_t event = Sys_TakeEvent();
    ASSERT_NE(event.evPtr, nullptr);
    EXPECT_STREQ(static_cast<const char*>(event.evPtr), "hello");
    EXPECT_EQ(LiveBlocks(), liveBefore + 1);
    Sys_FreeEventPayload(event);
    EXPECT_EQ(event.evPtr, nullptr);
    EXPECT_EQ(event.evPtrLength, 0);
    EXPECT_EQ(LiveBlocks(), liveBefore);
}

TEST_F(EventQueueTest, ATicketedEventIsNotHandedToThePlainTake) {
    void* payload = Payload("k");
    sysEvent_t event{SE_KEY, 42, 1, 2, payload};
    sysCallTicket_t ticket = CurrentTicket();
    const sysCallTicket_t issued = ticket;
    ASSERT_TRUE(Sys_QueTicketedEvent(event, ticket));
    EXPECT_EQ(event.evPtr, nullptr) << "the ring owns the payload now";
    EXPECT_EQ(event.evType, SE_NONE);
    EXPECT_TRUE(Sys_IsTicketUntagged(ticket));

    const uint64_t generation = Sys_CurrentSerial();
    EXPECT_EQ(Sys_TakeEvent().evType, SE_NONE);
    EXPECT_TRUE(Sys_HasPendingEvents());
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);

    // The advance made the ticket stale: the ticketed take refuses it; only a claimed take,
    // which checks the claim rather than the generation, still gets it.
    sysEvent_t taken{};
    sysCallTicket_t takenTicket{};
    EXPECT_EQ(Sys_TakeTicketedEvent(taken, takenTicket), GATE_REFUSED);
    RecordingClaimHolder holder;
    int claim = 0;
    ASSERT_EQ(Sys_TakeClaimedEvent(holder, &claim, taken, takenTicket), GATE_DONE);
    EXPECT_EQ(taken.evValue, 42);
    EXPECT_EQ(taken.evPtr, payload);
    EXPECT_TRUE(SameTicket(takenTicket, issued));
    EXPECT_FALSE(Sys_HasPendingEvents());
    Sys_FreeEventPayload(taken);
}

TEST_F(EventQueueTest, InvalidTicketedEventsAreRefusedAndTheCallerKeepsThePayload) {
    void* payload = Payload("payload");
    const struct {
        const char* what;
        int type;
        int length;
        bool withPayload;
    } cases[] = {
        {"no event type", SE_NONE, 0, false},
        {"unknown event type", 7, 0, false},
        {"length 0 with a payload", SE_KEY, 0, true},
        {"a length without a payload", SE_KEY, 8, false},
        {"negative length", SE_KEY, -1, true},
        {"payload over 1 MiB", SE_KEY, SYS_MAX_TICKETED_PAYLOAD + 1, true},
    };
    for (const auto& c : cases) {
        sysEvent_t event{c.type, 1, 1, c.length, c.withPayload ? payload : nullptr};
        sysCallTicket_t ticket = CurrentTicket();
        EXPECT_FALSE(Sys_QueTicketedEvent(event, ticket)) << c.what;
        EXPECT_EQ(event.evPtr, c.withPayload ? payload : nullptr) << c.what;
        EXPECT_FALSE(Sys_IsTicketUntagged(ticket)) << c.what << ": the caller's ticket is untouched";
    }

    sysEvent_t event{SE_KEY, 1, 1, 0, nullptr};
    sysCallTicket_t stale = CurrentTicket();
    Sys_NextSerial();
    EXPECT_FALSE(Sys_QueTicketedEvent(event, stale));
    sysCallTicket_t tooDeep = CurrentTicket(SYS_TICKET_DEPTH_LIMIT);
    EXPECT_FALSE(Sys_QueTicketedEvent(event, tooDeep));
    sysCallTicket_t untagged{};
    EXPECT_FALSE(Sys_QueTicketedEvent(event, untagged));
    sysCallTicket_t valid = CurrentTicket();
    EXPECT_FALSE(OnOtherThread([&] { return Sys_QueTicketedEvent(event, valid); }));

    EXPECT_FALSE(Sys_HasPendingEvents());
    Mem_Free(payload);
}

TEST_F(EventQueueTest, AFullRingRefusesATicketedEventAndDropsNothing) {
    for (int i = 0; i < SYS_EVENT_RING; i++) {
        Sys_QueEvent(0, SE_KEY, i, 1, 0, nullptr);
    }
    const uint64_t generation = Sys_CurrentSerial();
    EXPECT_FALSE(QueTicketedKey(999));
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
    EXPECT_EQ(host.common.printed, "") << "no overflow: nothing was dropped";
    EXPECT_EQ(Sys_TakeEvent().evValue, 0);
}

TEST_F(EventQueueTest, UntaggedEventsComeThroughTheTicketedTakeButCannotBeDescribed) {
    Sys_QueEvent(0, SE_CHAR, 'x', 0, 0, nullptr);
    sysCallTicket_t peeked = CurrentTicket();
    EXPECT_EQ(Sys_PeekEventTicket(peeked), GATE_DONE);
    EXPECT_TRUE(Sys_IsTicketUntagged(peeked));

    sysEventDescription_t description{};
    EXPECT_EQ(Sys_DescribeNextEvent(description), GATE_REFUSED);
    RecordingClaimHolder holder;
    sysEvent_t event{};
    sysCallTicket_t ticket = CurrentTicket();
    EXPECT_EQ(Sys_TakeClaimedEvent(holder, nullptr, event, ticket), GATE_REFUSED);
    EXPECT_EQ(holder.calls, 0);

    ASSERT_EQ(Sys_TakeTicketedEvent(event, ticket), GATE_DONE);
    EXPECT_EQ(event.evType, SE_CHAR);
    EXPECT_TRUE(Sys_IsTicketUntagged(ticket));
    EXPECT_EQ(Sys_TakeTicketedEvent(event, ticket), GATE_EMPTY);
    EXPECT_EQ(Sys_PeekEventTicket(ticket), GATE_EMPTY);
    EXPECT_EQ(Sys_DescribeNextEvent(description), GATE_EMPTY);
    EXPECT_EQ(Sys_TakeClaimedEvent(holder, nullptr, event, ticket), GATE_EMPTY);
}

TEST_F(EventQueueTest, TheClaimHolderSeesTheExactDescriptionAndMayRefuse) {
    Sys_QueEvent(0, SE_KEY, 1, 1, 0, nullptr);
    EXPECT_EQ(Sys_TakeEvent().evValue, 1); // the ticketed event lands in slot 1
    void* payload = Payload("abcd");
    const sysCallTicket_t issued = CurrentTicket();
    ASSERT_TRUE(QueTicketedKey(77, payload, 5));

    sysEventDescription_t description{};
    ASSERT_EQ(Sys_DescribeNextEvent(description), GATE_DONE);
    EXPECT_EQ(description.source, 0u);
    EXPECT_NE(description.serial, 0u);
    EXPECT_EQ(description.slot, 1u);
    EXPECT_TRUE(SameTicket(description.ticket, issued));
    EXPECT_EQ(description.evType, SE_KEY);
    EXPECT_EQ(description.evValue, 77);
    EXPECT_EQ(description.evValue2, 1);
    EXPECT_EQ(description.evPtrLength, 5);
    EXPECT_EQ(description.evPtr, payload);
    EXPECT_EQ(description.reserved, 0u);

    RecordingClaimHolder holder;
    holder.accept = false;
    int claim = 0;
    sysEvent_t event{};
    sysCallTicket_t ticket{};
    EXPECT_EQ(Sys_TakeClaimedEvent(holder, &claim, event, ticket), GATE_REFUSED);
    EXPECT_EQ(holder.claim, &claim);
    EXPECT_EQ(std::memcmp(&holder.description, &description, sizeof(description)), 0);
    EXPECT_TRUE(Sys_HasPendingEvents()) << "a refused claim takes nothing";

    // Its ticket is still current, so the ticketed take hands it out too.
    ASSERT_EQ(Sys_TakeTicketedEvent(event, ticket), GATE_DONE);
    EXPECT_EQ(event.evPtr, payload);
    EXPECT_TRUE(SameTicket(ticket, issued));
    Sys_FreeEventPayload(event);
}

TEST_F(EventQueueTest, TheGatesRefuseOtherThreadsAndAReleasedToken) {
    ASSERT_TRUE(QueTicketedKey(5));
    RecordingClaimHolder holder;
    EXPECT_EQ(OnOtherThread([] {
                  sysCallTicket_t t;
                  return Sys_PeekEventTicket(t);
              }),
              GATE_REFUSED);
    EXPECT_EQ(OnOtherThread([] {
                  sysEventDescription_t d;
                  return Sys_DescribeNextEvent(d);
              }),
              GATE_REFUSED);
    EXPECT_EQ(OnOtherThread([&] {
                  sysEvent_t e;
                  sysCallTicket_t t;
                  return Sys_TakeClaimedEvent(holder, nullptr, e, t);
              }),
              GATE_REFUSED);
    EXPECT_EQ(OnOtherThread([] {
                  sysEvent_t e;
                  sysCallTicket_t t;
                  return Sys_TakeTicketedEvent(e, t);
              }),
              GATE_REFUSED);
    EXPECT_EQ(holder.calls, 0);

    ASSERT_TRUE(Sys_ReleaseMainThreadToken());
    sysEvent_t event{};
    sysCallTicket_t ticket{};
    EXPECT_EQ(Sys_TakeTicketedEvent(event, ticket), GATE_REFUSED) << "no token, no ticketed take";
    EXPECT_EQ(Sys_PeekEventTicket(ticket), GATE_DONE) << "still the main thread";
    EXPECT_TRUE(Sys_HasPendingEvents());
}

TEST_F(EventQueueTest, SerialsStopAtTheLastValueAndRefuse) {
    auto ring = std::make_unique<nuSysEventRing>(UINT64_MAX - 1);
    sysEvent_t event{SE_KEY, 1, 1, 0, nullptr};
    sysCallTicket_t ticket = CurrentTicket();
    ASSERT_TRUE(ring->QueTicketed(event, ticket));
    sysEventDescription_t description{};
    ASSERT_EQ(ring->Describe(description), GATE_DONE);
    EXPECT_EQ(description.serial, UINT64_MAX);

    event = sysEvent_t{SE_KEY, 2, 1, 0, nullptr};
    ticket = CurrentTicket();
    EXPECT_FALSE(ring->QueTicketed(event, ticket));
    EXPECT_EQ(event.evValue, 2) << "refused: the caller keeps the event";
    ring->Que(0, SE_KEY, 3, 1, 0, nullptr);
    EXPECT_TRUE(ring->HasPending()) << "untagged events are unaffected";
}

TEST_F(EventQueueTest, AConsoleLineBecomesAConsoleEvent) {
    Sys_ConsoleSubmitInput("map e1m1");
    Sys_GenerateEvents();
    sysEvent_t event = Sys_TakeEvent();
    ASSERT_EQ(event.evType, SE_CONSOLE);
    EXPECT_EQ(event.evPtrLength, 9);
    EXPECT_STREQ(static_cast<const char*>(event.evPtr), "map e1m1");
    Sys_FreeEventPayload(event);

    Sys_GenerateEvents();
    EXPECT_FALSE(Sys_HasPendingEvents()) << "the input field was cleared";
}

TEST_F(EventQueueTest, APrivateValueLeavesNoCopyInTheConsoleWindow) {
    // The window's copy of a taken line lives in one static buffer.
    Sys_ConsoleSubmitInput("probe");
    char* windowCopy = Sys_TakeConsoleInput();
    ASSERT_NE(windowCopy, nullptr);

    host.cvars.privateValues = {"hunter2"};
    const struct {
        const char* line;
        bool cvarsReady;
        bool wiped;
    } cases[] = {
        {"rcon_password hunter2", true, true},
        {"rcon_password hunter2", false, false},
        {"say hello", true, false},
    };
    for (const auto& c : cases) {
        host.cvars.initialized = c.cvarsReady;
        Sys_ConsoleSubmitInput(c.line);
        Sys_GenerateEvents();
        EXPECT_EQ(std::string(windowCopy), c.wiped ? "" : c.line) << c.line;
        sysEvent_t event = Sys_TakeEvent();
        EXPECT_STREQ(static_cast<const char*>(event.evPtr), c.line) << "the event still carries the command";
        Sys_FreeEventPayload(event);
    }
}

namespace {

// Pumps again from inside the pump, as a window procedure may.
class ReenteringCVars : public FakeCVarSystem {
public:
    bool TextHoldsPrivateValue(const char*) const override {
        if (nested++ == 0) {
            Sys_ConsoleSubmitInput("second");
            Sys_GenerateEvents();
        }
        return false;
    }
    mutable int nested = 0;
};

} // namespace

TEST_F(EventQueueTest, ANestedPumpReturnsAtOnce) {
    ReenteringCVars cvars;
    nuCVarSystem* saved = nuLib::hostCVarSystem;
    nuLib::hostCVarSystem = &cvars;
    Sys_ConsoleSubmitInput("first");
    Sys_GenerateEvents();
    nuLib::hostCVarSystem = saved;

    EXPECT_EQ(cvars.nested, 1);
    sysEvent_t event = Sys_TakeEvent();
    EXPECT_STREQ(static_cast<const char*>(event.evPtr), "first");
    Sys_FreeEventPayload(event);
    EXPECT_FALSE(Sys_HasPendingEvents()) << "the nested call did not pump";

    Sys_GenerateEvents();
    event = Sys_TakeEvent();
    EXPECT_STREQ(static_cast<const char*>(event.evPtr), "second");
    Sys_FreeEventPayload(event);
}

TEST_F(EventQueueTest, PrintScreenGoesToTheSystemToolWhenAllowed) {
    win_printScreenToSystemTool.SetBool(false);
    Sys_ClearMouseReleaseHold();
    EXPECT_FALSE(Sys_YieldPrintScreen(false));
    EXPECT_FALSE(Sys_YieldPrintScreen(true));
    EXPECT_FALSE(Sys_MouseReleaseHeld());

    win_printScreenToSystemTool.SetBool(true);
    EXPECT_TRUE(Sys_YieldPrintScreen(false));
    EXPECT_FALSE(Sys_MouseReleaseHeld()) << "asking changes nothing";
    const int now = Sys_Milliseconds();
    EXPECT_TRUE(Sys_YieldPrintScreen(true));
    EXPECT_TRUE(Sys_MouseReleaseHeld());
    EXPECT_GE(Sys_MouseRegrabTime(), now + 1500);
    Sys_ClearMouseReleaseHold();
    EXPECT_FALSE(Sys_MouseReleaseHeld());
}
