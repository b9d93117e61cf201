#pragma once
// The network address record and the datagram send that the rest of the engine builds on.
// Only what the platform layer needs so far: the address kinds and a plain UDP send.

#include <cstdint>

enum netAddressType_t {
    NETADDR_BAD = 0,
    NETADDR_LOOPBACK = 1,  // 127.0.0.1
    NETADDR_BROADCAST = 2, // 255.255.255.255
    NETADDR_IPV4 = 3,
    NETADDR_IPV6 = 4,
    NETADDR_BOT = 5, // a bot's pseudo address; never sent
    NETADDR_MULTICAST6 = 6,
};

// All zero is NETADDR_BAD.
struct netAddress_t {
    netAddressType_t type;
    uint8_t ip[4];   // network byte order (kinds 1 to 3)
    uint8_t ip6[16]; // network byte order (kind 4)
    uint32_t scopeId;
    uint16_t port; // host byte order
};

// Sends one datagram on the socket to the address. An invalid socket, a negative length,
// a missing payload with a positive length or an address kind that cannot be sent return
// silently; a failed send other than a full buffer is printed.
void Net_SendUDPPacket(int socket, int length, const void* data, const netAddress_t& to);
