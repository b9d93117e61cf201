#include "platform/system/NetImpair.h"

#include <cstring>

namespace {

// Signed 32-bit difference, so the millisecond clock may wrap.
int TimeDifference(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int SocketFor(const netAddress_t& destination, const int sockets[2]) {
    switch (destination.type) {
    case NETADDR_IPV6:
    case NETADDR_MULTICAST6:
        return sockets[1];
    case NETADDR_LOOPBACK:
    case NETADDR_BROADCAST:
    case NETADDR_IPV4:
        return sockets[0];
    default:
        return -1;
    }
}

} // namespace

void NetImpair_ReleaseDue(netImpairState_t& state, int now, const int sockets[2]) {
    if (state.scratch.size() < static_cast<size_t>(NET_IMPAIR_MAX_PAYLOAD)) {
        state.scratch.resize(NET_IMPAIR_MAX_PAYLOAD);
    }
    netImpairDirection_t& direction = state.send;
    while (true) {
        // The earliest due packet; between equals, the one queued first.
        size_t chosen = direction.queue.size();
        for (size_t i = 0; i < direction.queue.size(); i++) {
            const netImpairPacket_t& packet = direction.queue[i];
            if (TimeDifference(packet.releaseTime, now) > 0) {
                continue;
            }
            if (chosen == direction.queue.size()) {
                chosen = i;
                continue;
            }
            const netImpairPacket_t& best = direction.queue[chosen];
            const int earlier = TimeDifference(packet.releaseTime, best.releaseTime);
            if (earlier < 0 || (earlier == 0 && packet.queueSequence < best.queueSequence)) {
                chosen = i;
            }
        }
        if (chosen == direction.queue.size()) {
            return;
        }
        netImpairPacket_t packet = std::move(direction.queue[chosen]);
        if (chosen + 1 != direction.queue.size()) {
            direction.queue[chosen] = std::move(direction.queue.back());
        }
        direction.queue.pop_back();
        direction.queuedBytes -=
            packet.payload.size() <= direction.queuedBytes ? packet.payload.size() : direction.queuedBytes;

        if (state.scratch.empty() || packet.payload.size() > static_cast<size_t>(NET_IMPAIR_MAX_PAYLOAD)) {
            direction.discarded++;
            continue;
        }
        const int length = static_cast<int>(packet.payload.size());
        if (length > 0) {
            std::memcpy(state.scratch.data(), packet.payload.data(), packet.payload.size());
        }
        direction.released++;
        if (direction.anyReleased && packet.offeredSequence < direction.highestReleased) {
            direction.reordered++;
        }
        if (!direction.anyReleased || packet.offeredSequence > direction.highestReleased) {
            direction.highestReleased = packet.offeredSequence;
        }
        direction.anyReleased = true;
        packet.payload = std::vector<uint8_t>();
        Net_SendUDPPacket(SocketFor(packet.destination, sockets), length, state.scratch.data(),
                          packet.destination);
    }
}
