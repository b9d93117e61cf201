#pragma once
// The release of delayed outgoing packets of an impaired network port. The networking
// layer can make a port behave like a poor network (drops, duplicates, a rate limit,
// delays); delayed copies wait in a queue here, and every send and poll of the port
// releases those whose time has come, earliest first.

#include <cstdint>
#include <vector>

#include "net/Net.h"

struct netImpairPacket_t {
    int releaseTime;          // milliseconds on the clock the networking layer passes in
    uint64_t offeredSequence; // the packet's number among those offered (duplicates share it)
    uint64_t queueSequence;   // unique and increasing for every queued copy
    netAddress_t destination;
    std::vector<uint8_t> payload;
};

struct netImpairDirection_t {
    uint32_t generatorState = 0x9E3779B9; // the seed of this direction's random decisions
    uint64_t offered = 0;
    uint64_t bytesOffered = 0;
    uint64_t dropped = 0;
    uint64_t bursts = 0;
    uint64_t congested = 0;
    uint64_t duplicated = 0;
    uint64_t released = 0;
    uint64_t reordered = 0;
    uint64_t overflowed = 0;
    uint64_t discarded = 0;
    uint32_t largestQueue = 0;
    uint32_t longestRateWait = 0;
    uint64_t oversized = 0;
    uint64_t ipFragments = 0;
    uint32_t largestPayload = 0;
    std::vector<netImpairPacket_t> queue; // unordered
    uint64_t nextOfferedSequence = 0;
    uint64_t nextQueueSequence = 0;
    uint64_t highestReleased = 0;
    bool anyReleased = false;
    uint64_t queuedBytes = 0;
    bool rateActive = false;
    int rateTime = 0;
    int rateRemainder = 0;
    bool burstLossActive = false;
    bool burstLossPending = false;
};

struct netImpairState_t {
    netImpairDirection_t send;
    netImpairDirection_t receive;
    uint32_t value = 0; // kept by the networking layer
    std::vector<uint8_t> scratch;
};

constexpr int NET_IMPAIR_MAX_PAYLOAD = 65535;

// Sends every queued packet of the send direction that is due at `now` (the clock may
// wrap) through the port's IPv4 socket (sockets[0]) or IPv6 socket (sockets[1]).
void NetImpair_ReleaseDue(netImpairState_t& state, int now, const int sockets[2]);
