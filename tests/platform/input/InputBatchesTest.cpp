// Ticketed input batches: tagged appends and their refusals, a full ring and a spent serial
// counter, collecting a ring into a batch, peeking, taking and retiring, the generation
// advance that makes a batch stale, and the descriptions handed to route holders.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "InputTestUtil.h"
#include "TestHost.h"
#include "platform/input/InputBatches.h"
#include "platform/input/KeyNumbers.h"
#include "platform/system/MainThread.h"

namespace {

sysCallTicket_t CurrentTicket() {
    sysCallTicket_t ticket{};
    ticket.words[SYS_TICKET_TOKEN] = Sys_MainThreadToken();
    ticket.words[SYS_TICKET_GENERATION] = Sys_CurrentSerial();
    for (int i = 2; i <= 10; i++) {
        ticket.words[i] = 0xB0 + static_cast<uint64_t>(i);
    }
    ticket.words[SYS_TICKET_DEPTH] = 4;
    ticket.words[SYS_TICKET_CLOSING] = 0xC1;
    return ticket;
}

sysKeyboardTransfer_t KeyTransfer(uint32_t key, bool down, int32_t time, uint64_t partner = 0) {
    sysKeyboardTransfer_t transfer = {};
    transfer.entry.key = key;
    transfer.entry.down = down ? 1 : 0;
    transfer.entry.time = time;
    transfer.side.ticket = CurrentTicket();
    transfer.side.partner = partner;
    return transfer;
}

sysMouseTransfer_t MouseTransfer(uint32_t action, int32_t value, int32_t time) {
    sysMouseTransfer_t transfer = {};
    transfer.entry = sysMouseEntry_t{action, value, time};
    transfer.ticket = CurrentTicket();
    return transfer;
}

template <typename T>
bool AllZero(const T& value) {
    static const T zero = {};
    return std::memcmp(&value, &zero, sizeof(T)) == 0;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename Func>
auto OnOtherThread(Func func) {
    decltype(func()) result{};
    std::thread([&] { result = func(); }).join();
    return result;
}

class InputBatchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Sys_ClaimMainThread(), 0u);
        ResetInputLayer();
    }
    void TearDown() override { ResetInputLayer(); }

    // Appends a tagged key entry and answers its serial.
    uint64_t QueKey(uint32_t key, bool down, int32_t time, uint64_t partner = 0) {
        sysKeyboardTransfer_t transfer = KeyTransfer(key, down, time, partner);
        EXPECT_TRUE(Sys_QueTicketedKeyEvent(transfer)) << "key " << key;
        return Sys_InputSerialCounter();
    }

    TestHost host;
};

} // namespace

TEST_F(InputBatchesTest, ATaggedKeyAppendNeedsACurrentTicketAndAnAllowedPartner) {
    const sysCallTicket_t ticket = CurrentTicket();
    const struct {
        const char* what;
        uint32_t key;
        int32_t time;
        bool ticketed;
        uint64_t partner;
        bool accepted;
    } cases[] = {
        {"a plain key", 65, 10, true, 0, true},
        {"no ticket at all", 65, 10, false, 0, false},
        {"no ticket but a partner word", 65, 10, false, 7, false},
        {"a partner on a key that takes none", 65, 10, true, 7, false},
        {"a partner on Alt", K_ALT, 10, true, 7, true},
        {"a partner on Ctrl", K_CTRL, 10, true, 7, true},
        {"a partner on PrintScreen", K_PRINTSCREEN, 10, true, 7, true},
        {"a partner on right Alt", K_RIGHTALT, 10, true, 7, true},
        {"a partner equal to the closing word", K_ALT, 10, true, ticket.words[SYS_TICKET_CLOSING], false},
        {"key 0", 0, 10, true, 0, false},
        {"key 254", 254, 10, true, 0, false},
        {"a negative time", 65, -1, true, 0, false},
    };
    for (const auto& c : cases) {
        ResetInputLayer();
        sysKeyboardTransfer_t transfer = KeyTransfer(c.key, true, c.time, c.partner);
        if (!c.ticketed) {
            transfer.side.ticket = sysCallTicket_t{};
        }
        const sysKeyboardTransfer_t original = transfer;
        const uint64_t serial = Sys_InputSerialCounter();
        EXPECT_EQ(Sys_QueTicketedKeyEvent(transfer), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_TRUE(AllZero(transfer)) << c.what << ": the caller's record is cleared";
            ASSERT_EQ(KeyboardRing().size(), 1u) << c.what;
            const auto& slot = sysInputRings.keyboard.slots[sysInputRings.keyboard.head];
            EXPECT_TRUE(SameBytes(slot.entry, original.entry)) << c.what;
            EXPECT_TRUE(SameBytes(slot.side, original.side)) << c.what;
            EXPECT_EQ(slot.serial, serial + 1) << c.what;
        } else {
            EXPECT_TRUE(SameBytes(transfer, original)) << c.what << ": a refusal keeps the caller's record";
            EXPECT_TRUE(KeyboardRing().empty()) << c.what;
            EXPECT_EQ(Sys_InputSerialCounter(), serial) << c.what;
        }
    }
}

TEST_F(InputBatchesTest, ATaggedAppendNeedsATicketOfTheCurrentOwnerAndGeneration) {
    sysKeyboardTransfer_t stale = KeyTransfer(65, true, 1);
    Sys_NextSerial();
    EXPECT_FALSE(Sys_QueTicketedKeyEvent(stale)) << "issued before the generation moved";

    sysKeyboardTransfer_t deep = KeyTransfer(65, true, 1);
    deep.side.ticket.words[SYS_TICKET_DEPTH] = SYS_TICKET_DEPTH_LIMIT;
    EXPECT_FALSE(Sys_QueTicketedKeyEvent(deep));

    sysKeyboardTransfer_t valid = KeyTransfer(65, true, 1);
    EXPECT_FALSE(OnOtherThread([&] { return Sys_QueTicketedKeyEvent(valid); })) << "only on the main thread";
    EXPECT_TRUE(Sys_QueTicketedKeyEvent(valid));

    // The stored pad bytes are zero whatever the caller left there.
    sysKeyboardTransfer_t padded = KeyTransfer(66, false, 2);
    padded.entry.pad[1] = 0x55;
    ASSERT_TRUE(Sys_QueTicketedKeyEvent(padded));
    EXPECT_EQ(KeyboardRing().back(), KeyEntry(66, false, 2));
}

TEST_F(InputBatchesTest, ATaggedMouseAppendFollowsTheMouseRules) {
    const struct {
        const char* what;
        uint32_t action;
        int32_t value;
        int32_t time;
        bool ticketed;
        bool accepted;
    } cases[] = {
        {"a button", MOUSE_ACTION_BUTTON1, 1, 5, true, true},
        {"a button release", MOUSE_ACTION_BUTTON8, 0, 5, true, true},
        {"motion", MOUSE_ACTION_DELTA_X, -3, 5, true, true},
        {"motion of 0", MOUSE_ACTION_DELTA_Y, 0, 5, true, false},
        {"a wheel of 0", MOUSE_ACTION_WHEEL, 0, 5, true, false},
        {"action 11", 11, 1, 5, true, false},
        {"a negative time", MOUSE_ACTION_WHEEL, 1, -5, true, false},
        {"no ticket", MOUSE_ACTION_BUTTON1, 1, 5, false, false},
    };
    for (const auto& c : cases) {
        ResetInputLayer();
        sysMouseTransfer_t transfer = MouseTransfer(c.action, c.value, c.time);
        if (!c.ticketed) {
            transfer.ticket = sysCallTicket_t{};
        }
        EXPECT_EQ(Sys_QueTicketedMouseEvent(transfer), c.accepted) << c.what;
        EXPECT_EQ(MouseRing().size(), c.accepted ? 1u : 0u) << c.what;
    }
}

TEST_F(InputBatchesTest, AFullRingRefusesATaggedEntryInsteadOfDroppingTheOldest) {
    for (int i = 0; i < SYS_INPUT_RING - 1; i++) {
        Sys_PushKeyboardEntry(65, i % 2 == 0, i);
    }
    const std::vector<sysKeyboardEntry_t> before = KeyboardRing();
    const uint64_t generation = Sys_CurrentSerial();
    sysKeyboardTransfer_t transfer = KeyTransfer(66, true, 1000);
    EXPECT_FALSE(Sys_QueTicketedKeyEvent(transfer));
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1) << "the refusal makes every ticket stale";
    EXPECT_EQ(KeyboardRing(), before);
    EXPECT_EQ(transfer.entry.key, 66u) << "the caller keeps its entry";

    for (int i = 0; i < SYS_INPUT_RING - 1; i++) {
        Sys_PushMouseEntry(MOUSE_ACTION_DELTA_X, 1, i);
    }
    sysMouseTransfer_t mouse = MouseTransfer(MOUSE_ACTION_WHEEL, 1, 1000);
    EXPECT_FALSE(Sys_QueTicketedMouseEvent(mouse));
    EXPECT_EQ(Sys_CurrentSerial(), generation + 2);
    EXPECT_EQ(MouseRing().size(), 511u);
}

TEST_F(InputBatchesTest, TheSerialCounterStopsAtItsEnd) {
    const uint64_t saved = Sys_InputSerialCounter();
    Sys_SetInputSerialCounter(UINT64_MAX - 1);
    EXPECT_EQ(QueKey(65, true, 1), UINT64_MAX) << "the last serial is handed out";
    EXPECT_EQ(sysInputRings.keyboard.slots[sysInputRings.keyboard.head].serial, UINT64_MAX);
    sysKeyboardTransfer_t more = KeyTransfer(66, true, 2);
    EXPECT_FALSE(Sys_QueTicketedKeyEvent(more));
    sysMouseTransfer_t mouse = MouseTransfer(MOUSE_ACTION_BUTTON1, 1, 2);
    EXPECT_FALSE(Sys_QueTicketedMouseEvent(mouse)) << "one counter for both rings";
    sysInputBatch_t batch = {};
    EXPECT_FALSE(Sys_CollectKeyboardBatch(batch)) << "a batch needs a serial too";
    EXPECT_EQ(KeyboardRing().size(), 1u);
    Sys_SetInputSerialCounter(saved);
}

TEST_F(InputBatchesTest, ABatchIsCollectedPeekedTakenAndRetired) {
    const uint64_t first = QueKey(65, true, 10);
    Sys_PushKeyboardEntry(66, true, 11); // untagged entries go with the batch too
    QueKey(K_ALT, false, 12, 0x99);

    sysInputBatch_t batch = {};
    std::memset(&batch, 0xFF, sizeof(batch));
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    EXPECT_EQ(batch.token, Sys_MainThreadToken());
    EXPECT_EQ(batch.generation, Sys_CurrentSerial());
    EXPECT_EQ(batch.serial, first + 2);
    EXPECT_EQ(batch.kind, 0);
    EXPECT_EQ(batch.count, 3);
    EXPECT_EQ(batch.cursor, 0);
    EXPECT_EQ(batch.active, 0) << "the caller's copy is only a claim on the batch";
    EXPECT_TRUE(KeyboardRing().empty());
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 3);
    const sysInputBatch_t& own = sysInputRings.keyboard.batch;
    EXPECT_EQ(own.active, 1);
    EXPECT_EQ(own.serial, batch.serial);

    const sysKeyboardEntry_t expected[3] = {KeyEntry(65, true, 10), KeyEntry(66, true, 11),
                                            KeyEntry(K_ALT, false, 12)};
    for (int i = 0; i < 3; i++) {
        sysInputBatch_t current = {};
        sysKeyboardTransfer_t peeked = {};
        ASSERT_EQ(Sys_PeekKeyboardBatch(batch, current, peeked), GATE_DONE) << i;
        EXPECT_EQ(current.cursor, i);
        EXPECT_EQ(current.serial, batch.serial);
        EXPECT_EQ(current.count, 3);
        EXPECT_EQ(peeked.entry, expected[i]) << i;
        EXPECT_EQ(Sys_PeekKeyboardBatch(batch, current, peeked), GATE_DONE) << "a peek takes nothing";

        sysInputBatch_t wrong = batch;
        wrong.cursor = i + 1;
        sysKeyboardTransfer_t taken = {};
        EXPECT_EQ(Sys_TakeKeyboardBatchEntry(wrong, taken), GATE_REFUSED)
            << "the cursor must be the platform's";
        batch.cursor = i;
        ASSERT_EQ(Sys_TakeKeyboardBatchEntry(batch, taken), GATE_DONE) << i;
        EXPECT_TRUE(SameBytes(taken, peeked)) << i;
        EXPECT_TRUE(AllZero(sysInputRings.keyboard.staged[i])) << "a taken entry leaves the staging";
        EXPECT_TRUE(AllZero(sysInputRings.keyboard.stagedSide[i]));
    }
    batch.cursor = 3;
    sysInputBatch_t current = {};
    sysKeyboardTransfer_t transfer = {};
    EXPECT_EQ(Sys_PeekKeyboardBatch(batch, current, transfer), GATE_EMPTY);
    EXPECT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_REFUSED);

    sysInputBatch_t other = batch;
    other.serial++;
    EXPECT_FALSE(Sys_RetireCurrentKeyboardBatch(other)) << "another batch's record";
    EXPECT_TRUE(Sys_RetireCurrentKeyboardBatch(batch));
    EXPECT_TRUE(AllZero(sysInputRings.keyboard.batch));
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 0);
    EXPECT_FALSE(Sys_RetireCurrentKeyboardBatch(batch)) << "only once";

    // The staging belongs to the user-command generator again.
    Sys_PushKeyboardEntry(67, true, 13);
    EXPECT_EQ(Sys_StageKeyboardEvents(), 1);
}

TEST_F(InputBatchesTest, AnEmptyRingMakesABatchOfNothing) {
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectMouseBatch(batch));
    EXPECT_EQ(batch.count, 0);
    EXPECT_EQ(batch.kind, 1);
    sysInputBatch_t current = {};
    sysMouseTransfer_t transfer = {};
    EXPECT_EQ(Sys_PeekMouseBatch(batch, current, transfer), GATE_EMPTY);
    EXPECT_TRUE(Sys_RetireMouseBatch(batch));
}

TEST_F(InputBatchesTest, CollectionIsRefusedWhileSomethingElseOwnsTheStagingOrAnEntryIsBad) {
    sysInputBatch_t batch = {};
    Sys_PushKeyboardEntry(65, true, 1);
    ASSERT_EQ(Sys_StageKeyboardEvents(), 1);
    Sys_PushKeyboardEntry(66, true, 2);
    EXPECT_FALSE(Sys_CollectKeyboardBatch(batch)) << "the user-command generator's staging is open";
    Sys_ReleaseKeyboardStage();

    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    sysInputBatch_t second = {};
    EXPECT_FALSE(Sys_CollectKeyboardBatch(second)) << "a batch is already active";
    ResetInputLayer();

    // An entry whose ticket went stale refuses the whole collection; nothing moves.
    QueKey(65, true, 1);
    Sys_NextSerial();
    QueKey(66, true, 2);
    EXPECT_FALSE(Sys_CollectKeyboardBatch(batch));
    EXPECT_EQ(KeyboardRing().size(), 2u);
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 0);
    EXPECT_EQ(sysInputRings.keyboard.batch.active, 0);

    ResetInputLayer();
    EXPECT_FALSE(OnOtherThread([&] { return Sys_CollectMouseBatch(batch); }))
        << "no token off the main thread";
}

TEST_F(InputBatchesTest, AGenerationAdvanceMakesTheBatchStaleButItCanStillBeEnded) {
    QueKey(65, true, 1);
    QueKey(65, false, 2);
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    sysKeyboardTransfer_t transfer = {};
    ASSERT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_DONE);
    EXPECT_FALSE(Sys_RetireKeyboardBatch(batch)) << "an entry was never taken";
    EXPECT_FALSE(Sys_RetireCurrentKeyboardBatch(batch));
    batch.cursor = 1;
    ASSERT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_DONE);

    Sys_NextSerial();
    batch.cursor = 2;
    sysInputBatch_t current = {};
    EXPECT_EQ(Sys_PeekKeyboardBatch(batch, current, transfer), GATE_REFUSED) << "the batch is stale";
    EXPECT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_REFUSED);
    EXPECT_FALSE(Sys_RetireCurrentKeyboardBatch(batch));
    EXPECT_FALSE(OnOtherThread([&] { return Sys_RetireKeyboardBatch(batch); }));
    EXPECT_TRUE(Sys_RetireKeyboardBatch(batch)) << "the main thread may still end it";
    EXPECT_TRUE(AllZero(sysInputRings.keyboard.batch));
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 0);
}

TEST_F(InputBatchesTest, TheStagingPathDuringABatchInvalidatesIt) {
    QueKey(65, true, 1);
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    const uint64_t generation = Sys_CurrentSerial();
    EXPECT_EQ(Sys_StageKeyboardEvents(), 0);
    EXPECT_EQ(Sys_CurrentSerial(), generation + 1);
    sysKeyboardTransfer_t transfer = {};
    EXPECT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_REFUSED);
    EXPECT_EQ(sysInputRings.keyboard.stagedCount, 1) << "the batch keeps its staging";
}

TEST_F(InputBatchesTest, AKeyDescriptionCarriesTheEntryItsTimeAndItsPartner) {
    sysEventDescription_t description = {};
    EXPECT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_EMPTY);

    // An untagged head cannot be described and stays where it is.
    Sys_PushKeyboardEntry(65, true, 1);
    EXPECT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_REFUSED);
    EXPECT_EQ(KeyboardRing().size(), 1u);
    ResetInputLayer();

    const sysCallTicket_t ticket = CurrentTicket();
    const uint64_t serial = QueKey(K_RIGHTALT, true, 321, 0x1234);
    // A stale ticket is still described: the route holder judges it.
    Sys_NextSerial();
    ASSERT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_DONE);
    EXPECT_EQ(description.source, SYS_DESCRIPTION_KEYBOARD);
    EXPECT_EQ(description.serial, serial);
    EXPECT_EQ(description.slot, sysInputRings.keyboard.head);
    EXPECT_TRUE(SameBytes(description.ticket, ticket));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&description);
    const int32_t event[4] = {SE_KEY, K_RIGHTALT, 1, 321};
    EXPECT_EQ(std::memcmp(bytes + 128, event, sizeof(event)), 0) << "type, key, down flag and time";
    const unsigned char zero[16] = {};
    EXPECT_EQ(std::memcmp(bytes + 144, zero, sizeof(zero)), 0);
    uint64_t partner = 0;
    std::memcpy(&partner, bytes + 160, sizeof(partner));
    EXPECT_EQ(partner, 0x1234u);
    EXPECT_EQ(KeyboardRing().size(), 1u) << "describing takes nothing";

    EXPECT_EQ(OnOtherThread([&] { return Sys_DescribeNextKeyboardEvent(description); }), GATE_REFUSED);
    sysInputRings.keyboard.stagedCount = 1;
    EXPECT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_REFUSED) << "a staging is open";
}

TEST_F(InputBatchesTest, InsideABatchTheDescriptionNamesTheBatchAndTheCursor) {
    Sys_PushKeyboardEntry(65, true, 1);
    QueKey(66, false, 2);
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    sysEventDescription_t description = {};
    EXPECT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_REFUSED) << "the untagged entry at the cursor";
    sysKeyboardTransfer_t transfer = {};
    ASSERT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_DONE);
    ASSERT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_DONE);
    EXPECT_EQ(description.serial, batch.serial);
    EXPECT_EQ(description.slot, 1u);
    EXPECT_EQ(description.evValue, 66);
    EXPECT_EQ(description.evValue2, 0);
    EXPECT_EQ(description.evTime, 2);
    batch.cursor = 1;
    ASSERT_EQ(Sys_TakeKeyboardBatchEntry(batch, transfer), GATE_DONE);
    EXPECT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_EMPTY);
}

TEST_F(InputBatchesTest, AMouseDescriptionCarriesActionValueAndTime) {
    sysMouseTransfer_t transfer = MouseTransfer(MOUSE_ACTION_WHEEL, -2, 77);
    const sysCallTicket_t ticket = transfer.ticket;
    ASSERT_TRUE(Sys_QueTicketedMouseEvent(transfer));
    sysEventDescription_t description = {};
    ASSERT_EQ(Sys_DescribeNextMouseEvent(description), GATE_DONE);
    EXPECT_EQ(description.source, SYS_DESCRIPTION_MOUSE);
    EXPECT_EQ(description.serial, Sys_InputSerialCounter());
    EXPECT_TRUE(SameBytes(description.ticket, ticket));
    EXPECT_EQ(description.evType, SE_MOUSE);
    EXPECT_EQ(description.evValue, MOUSE_ACTION_WHEEL);
    EXPECT_EQ(description.evValue2, -2);
    EXPECT_EQ(description.evTime, 77);
    EXPECT_EQ(description.evPtrLength, 0);
    EXPECT_EQ(description.evPtr, nullptr);
    EXPECT_EQ(description.reserved, 0u);
}
