#include "net/Net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "corelib/Lib.h"

void Net_SendUDPPacket(int socket, int length, const void* data, const netAddress_t& to) {
    if (socket < 0 || length < 0 || (data == nullptr && length > 0)) {
        return;
    }
    sockaddr_storage storage{};
    socklen_t size = 0;
    char text[INET6_ADDRSTRLEN] = "";
    switch (to.type) {
    case NETADDR_LOOPBACK:
    case NETADDR_BROADCAST:
    case NETADDR_IPV4: {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(to.port);
        if (to.type == NETADDR_LOOPBACK) {
            address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else if (to.type == NETADDR_BROADCAST) {
            address->sin_addr.s_addr = htonl(INADDR_BROADCAST);
        } else {
            std::memcpy(&address->sin_addr, to.ip, 4);
        }
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text));
        size = sizeof(sockaddr_in);
        break;
    }
    case NETADDR_IPV6: {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(to.port);
        std::memcpy(&address->sin6_addr, to.ip6, 16);
        address->sin6_scope_id = to.scopeId;
        inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof(text));
        size = sizeof(sockaddr_in6);
        break;
    }
    default:
        return; // bots and the discovery group are not sent here
    }
    if (sendto(socket, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&storage), size) >=
        0) {
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || (errno == EADDRNOTAVAIL && to.type == NETADDR_BROADCAST)) {
        return;
    }
    nuLib::Printf("Net_SendUDPPacket ERROR: to %s:%u: %s\n", text, static_cast<unsigned>(to.port),
                  std::strerror(errno));
}
