// Main-thread ownership and call tickets: who may claim, how tokens and generations make
// tickets stale, and the counters that stop at 2^64 - 1 instead of wrapping.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "platform/system/MainThread.h"

namespace {

// A ticket that validates on the main thread right now.
sysCallTicket_t CurrentTicket() {
    sysCallTicket_t ticket{};
    ticket.words[SYS_TICKET_TOKEN] = Sys_MainThreadToken();
    ticket.words[SYS_TICKET_GENERATION] = Sys_CurrentSerial();
    for (int i = 2; i <= 10; i++) {
        ticket.words[i] = 0x1000 + static_cast<uint64_t>(i);
    }
    ticket.words[SYS_TICKET_DEPTH] = 0;
    ticket.words[SYS_TICKET_CLOSING] = 0xC105E;
    return ticket;
}

template <typename Func>
auto OnOtherThread(Func func) {
    decltype(func()) result{};
    std::thread([&] { result = func(); }).join();
    return result;
}

// The test program's main thread is the process's main thread: every test claims afresh.
class MainThreadTicketTest : public ::testing::Test {
protected:
    void SetUp() override {
        token = Sys_ClaimMainThread();
        ASSERT_NE(token, 0u);
    }
    TestHost host;
    uint64_t token = 0;
};

} // namespace

TEST(SerialPairTest, AdvancesToTheLastValueThenStopsAtZeroForGood) {
    const struct {
        uint64_t last;
        uint64_t start;
    } cases[] = {{5, 3}, {UINT64_MAX, UINT64_MAX - 2}};
    for (const auto& c : cases) {
        sysSerialPair_t pair{c.last, c.start};
        EXPECT_EQ(Sys_AdvancePairSerial(pair), c.start);
        EXPECT_EQ(Sys_AdvancePairSerial(pair), c.start + 1);
        EXPECT_EQ(Sys_AdvancePairSerial(pair), c.last);
        EXPECT_EQ(pair.next.load(), 0u) << "the value after the last one is 0";
        EXPECT_EQ(Sys_AdvancePairSerial(pair), 0u);
        EXPECT_EQ(pair.next.load(), 0u) << "0 never advances again";
    }
}

TEST(SerialPairTest, ConcurrentAdvancesHandOutEveryValueOnce) {
    sysSerialPair_t pair{UINT64_MAX, 1};
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::vector<uint64_t>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&pair, &seen, t] {
            for (int i = 0; i < perThread; i++) {
                seen[t].push_back(Sys_AdvancePairSerial(pair));
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    std::set<uint64_t> all;
    for (const auto& values : seen) {
        all.insert(values.begin(), values.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(threads * perThread));
    EXPECT_EQ(*all.begin(), 1u);
    EXPECT_EQ(pair.next.load(), static_cast<uint64_t>(threads * perThread) + 1);
}

TEST(MainThreadOwnerTest, OwnershipIsClaimedOnceAndTokensCountUp) {
    nuMainThreadOwner owner;
    EXPECT_FALSE(owner.IsMainThread()) << "nobody has claimed yet";
    EXPECT_EQ(owner.Token(), 0u);
    EXPECT_FALSE(owner.ReleaseToken());

    EXPECT_EQ(owner.Claim(), 1u);
    EXPECT_TRUE(owner.IsMainThread());
    EXPECT_EQ(owner.Claim(), 2u) << "a repeated claim replaces the token";
    EXPECT_EQ(owner.Token(), 2u);

    EXPECT_EQ(OnOtherThread([&] { return owner.Claim(); }), 0u);
    EXPECT_FALSE(OnOtherThread([&] { return owner.IsMainThread(); }));
    EXPECT_EQ(OnOtherThread([&] { return owner.Token(); }), 0u);
    EXPECT_FALSE(OnOtherThread([&] { return owner.ReleaseToken(); }));
    EXPECT_EQ(owner.Token(), 2u) << "another thread changed nothing";

    EXPECT_TRUE(owner.ReleaseToken());
    EXPECT_TRUE(owner.IsMainThread()) << "the owner stays the owner";
    EXPECT_EQ(owner.Token(), 0u);
    EXPECT_EQ(owner.Claim(), 3u);
}

TEST(MainThreadOwnerTest, TokensStopAtTheLastValueAndRefuse) {
    nuMainThreadOwner owner(UINT64_MAX - 1);
    EXPECT_EQ(owner.Claim(), UINT64_MAX);
    EXPECT_EQ(owner.Token(), UINT64_MAX);
    EXPECT_EQ(owner.Claim(), 0u) << "no token after the last one";
    EXPECT_EQ(owner.Token(), 0u) << "and the last one is withdrawn";
    EXPECT_EQ(owner.Claim(), 0u);
    EXPECT_TRUE(owner.IsMainThread());
}

TEST_F(MainThreadTicketTest, ACurrentTicketPassesOnlyOnTheMainThread) {
    const sysCallTicket_t ticket = CurrentTicket();
    EXPECT_TRUE(Sys_IsMainThread());
    EXPECT_EQ(Sys_MainThreadToken(), token);
    EXPECT_TRUE(Sys_CheckMainThreadTicket(ticket));

    EXPECT_FALSE(OnOtherThread([] { return Sys_IsMainThread(); }));
    EXPECT_EQ(OnOtherThread([] { return Sys_MainThreadToken(); }), 0u);
    EXPECT_FALSE(OnOtherThread([&] { return Sys_CheckMainThreadTicket(ticket); }));
    EXPECT_EQ(OnOtherThread([] { return Sys_ClaimMainThread(); }), 0u);
}

TEST_F(MainThreadTicketTest, TicketsAreRefusedAfterTheGenerationAdvances) {
    sysCallTicket_t ticket = CurrentTicket();
    const uint64_t before = Sys_CurrentSerial();
    EXPECT_EQ(Sys_NextSerial(), before);
    EXPECT_EQ(Sys_CurrentSerial(), before + 1);
    EXPECT_FALSE(Sys_CheckMainThreadTicket(ticket));
    ticket.words[SYS_TICKET_GENERATION] = Sys_CurrentSerial();
    EXPECT_TRUE(Sys_CheckMainThreadTicket(ticket));
}

TEST_F(MainThreadTicketTest, ANewClaimOrAReleaseMakesTheOldTokenStale) {
    const sysCallTicket_t ticket = CurrentTicket();
    const uint64_t next = Sys_ClaimMainThread();
    EXPECT_EQ(next, token + 1);
    EXPECT_FALSE(Sys_CheckMainThreadTicket(ticket));

    const sysCallTicket_t current = CurrentTicket();
    EXPECT_TRUE(Sys_ReleaseMainThreadToken());
    EXPECT_TRUE(Sys_IsMainThread());
    EXPECT_EQ(Sys_MainThreadToken(), 0u);
    EXPECT_FALSE(Sys_CheckMainThreadTicket(current));
    sysCallTicket_t zeroToken = current;
    zeroToken.words[SYS_TICKET_TOKEN] = 0;
    EXPECT_FALSE(Sys_CheckMainThreadTicket(zeroToken)) << "a released token never matches";
}

TEST_F(MainThreadTicketTest, TheShapeRuleComesFirst) {
    for (int word = 0; word < SYS_TICKET_WORDS; word++) {
        if (word == SYS_TICKET_DEPTH) {
            continue;
        }
        sysCallTicket_t ticket = CurrentTicket();
        ticket.words[word] = 0;
        EXPECT_FALSE(Sys_IsTicketWellFormed(ticket)) << "word " << word;
        EXPECT_FALSE(Sys_CheckMainThreadTicket(ticket)) << "word " << word;
    }
    const struct {
        uint64_t depth;
        bool passes;
    } depths[] = {{0, true}, {8191, true}, {8192, false}, {UINT64_MAX, false}};
    for (const auto& d : depths) {
        sysCallTicket_t ticket = CurrentTicket();
        ticket.words[SYS_TICKET_DEPTH] = d.depth;
        EXPECT_EQ(Sys_IsTicketWellFormed(ticket), d.passes) << "depth " << d.depth;
        EXPECT_EQ(Sys_CheckMainThreadTicket(ticket), d.passes) << "depth " << d.depth;
    }
    EXPECT_TRUE(Sys_IsTicketUntagged(sysCallTicket_t{}));
    EXPECT_FALSE(Sys_IsTicketUntagged(CurrentTicket()));
}
