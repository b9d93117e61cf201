// The release of delayed packets, sent through real UDP sockets on the loopback address to
// a receiving socket, which reads back what left and in which order.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "TestHost.h"
#include "platform/system/NetImpair.h"

namespace {

class NetImpairTest : public ::testing::Test {
protected:
    void SetUp() override {
        receiver = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        socklen_t size = sizeof(address);
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        sockets[0] = socket(AF_INET, SOCK_DGRAM, 0);
        sockets[1] = socket(AF_INET6, SOCK_DGRAM, 0);
    }
    void TearDown() override {
        close(receiver);
        close(sockets[0]);
        if (sockets[1] >= 0) {
            close(sockets[1]);
        }
    }

    // Queues a copy of packet `offered` with a one-byte payload naming it.
    void Queue(int releaseTime, uint64_t offered, const std::string& payload,
               netAddressType_t kind = NETADDR_LOOPBACK) {
        netImpairPacket_t packet{};
        packet.releaseTime = releaseTime;
        packet.offeredSequence = offered;
        packet.queueSequence = state.send.nextQueueSequence++;
        packet.destination.type = kind;
        packet.destination.port = port;
        packet.payload.assign(payload.begin(), payload.end());
        state.send.queuedBytes += packet.payload.size();
        state.send.queue.push_back(std::move(packet));
    }

    // The datagrams that arrived, in order; waits briefly for each.
    std::vector<std::string> Received() {
        std::vector<std::string> texts;
        pollfd ready{receiver, POLLIN, 0};
        while (poll(&ready, 1, 200) > 0) {
            char buffer[70000];
            const ssize_t got = recv(receiver, buffer, sizeof(buffer), 0);
            if (got < 0) {
                break;
            }
            texts.emplace_back(buffer, static_cast<size_t>(got));
        }
        return texts;
    }

    TestHost host;
    netImpairState_t state;
    int receiver = -1;
    int sockets[2] = {-1, -1};
    uint16_t port = 0;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(NetImpairTest, DuePacketsLeaveEarliestFirstAndLatePacketsWait) {
    Queue(100, 0, "a");
    Queue(100, 1, "b");
    Queue(101, 2, "late");
    Queue(90, 3, "early");
    NetImpair_ReleaseDue(state, 100, sockets);

    EXPECT_EQ(Received(), (Strings{"early", "a", "b"}));
    EXPECT_EQ(state.scratch.size(), 65535u);
    EXPECT_EQ(state.send.released, 3u);
    // "a" (offered 0) left after "early" (offered 3): reordered.
    EXPECT_EQ(state.send.reordered, 2u);
    ASSERT_EQ(state.send.queue.size(), 1u);
    EXPECT_EQ(state.send.queue[0].offeredSequence, 2u);
    EXPECT_EQ(state.send.queuedBytes, 4u);

    NetImpair_ReleaseDue(state, 101, sockets);
    EXPECT_EQ(Received(), (Strings{"late"}));
    EXPECT_TRUE(state.send.queue.empty());
    EXPECT_EQ(state.send.queuedBytes, 0u);
}

TEST_F(NetImpairTest, ReorderingCountsOnlyOlderPacketsNotDuplicates) {
    Queue(10, 5, "five");
    Queue(20, 5, "five again"); // a duplicate of the same packet
    Queue(30, 4, "four");
    NetImpair_ReleaseDue(state, 40, sockets);
    EXPECT_EQ(Received(), (Strings{"five", "five again", "four"}));
    EXPECT_EQ(state.send.reordered, 1u);
    EXPECT_EQ(state.send.highestReleased, 5u);
}

TEST_F(NetImpairTest, TheClockMayWrap) {
    const int beforeWrap = INT_MAX - 5;
    const int afterWrap = INT_MIN + 5; // 11 ms after beforeWrap
    Queue(afterWrap, 0, "after");
    Queue(beforeWrap, 1, "before");
    NetImpair_ReleaseDue(state, beforeWrap, sockets);
    EXPECT_EQ(Received(), (Strings{"before"}));
    NetImpair_ReleaseDue(state, afterWrap + 1, sockets);
    EXPECT_EQ(Received(), (Strings{"after"}));
}

TEST_F(NetImpairTest, UnroutableAndOversizedPackets) {
    Queue(0, 0, "bot", NETADDR_BOT);
    Queue(0, 1, std::string(65536, 'x'));
    // 65535 bytes are released, and then too long for an IPv4 datagram: the send says so.
    Queue(0, 2, std::string(65535, 'y'));
    Queue(0, 3, "last");
    NetImpair_ReleaseDue(state, 0, sockets);
    EXPECT_EQ(Received(), (Strings{"last"}));
    EXPECT_EQ(host.common.printed,
              "Net_SendUDPPacket ERROR: to 127.0.0.1:" + std::to_string(port) + ": Message too long\n");
    EXPECT_EQ(state.send.released, 3u);
    EXPECT_EQ(state.send.discarded, 1u);
    EXPECT_TRUE(state.send.queue.empty());
    EXPECT_EQ(state.send.queuedBytes, 0u);
}

TEST_F(NetImpairTest, FreshStateAndSendChecks) {
    netImpairState_t fresh;
    EXPECT_EQ(fresh.send.generatorState, 0x9E3779B9u);
    EXPECT_EQ(fresh.receive.generatorState, 0x9E3779B9u);
    EXPECT_EQ(fresh.send.released, 0u);
    EXPECT_TRUE(fresh.scratch.empty());
    NetImpair_ReleaseDue(fresh, 0, sockets);
    EXPECT_EQ(fresh.scratch.size(), 65535u);

    // The send itself refuses what it cannot send, silently.
    netAddress_t to{};
    to.type = NETADDR_LOOPBACK;
    to.port = port;
    Net_SendUDPPacket(-1, 3, "abc", to);
    Net_SendUDPPacket(sockets[0], -1, "abc", to);
    Net_SendUDPPacket(sockets[0], 3, nullptr, to);
    Net_SendUDPPacket(sockets[0], 0, nullptr, to); // an empty datagram is a datagram
    EXPECT_EQ(Received(), (Strings{""}));
    EXPECT_EQ(host.common.printed, "");
}
