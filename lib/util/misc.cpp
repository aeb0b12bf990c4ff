/*
 * Thin wrappers over the platform socket layer: network start-up, non-blocking mode, closing a
 * socket, and filling an IPv4 address from a host name or a dotted address.
 */
#include "util/util.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <cstring>

bool utilNetworkInit()
{
    return wsaStartup();
}

int utilSetNonBlockingSocket(SOCKET s)
{
    return sockSetNonBlocking(s, true);
}

// Returns INVALID_SOCKET so a caller can write s = utilCloseSocket(s); a socket that is already
// invalid is not closed again.
SOCKET utilCloseSocket(SOCKET s)
{
    if (s != INVALID_SOCKET)
        sockClose(s);
    return INVALID_SOCKET;
}

bool utilSetHostAddr(sockaddr_in* addr, const char* host, int port)
{
    if (addr == nullptr || host == nullptr)
        return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(port));
    in_addr resolved{};
    if (!sockResolveName(host, &resolved)) {
        // A bare address is only taken when the network knows it by name.
        char name[NI_MAXHOST];
        if (!sockParseDotted(host, &resolved) || !sockReverseLookup(&resolved, name, sizeof name))
            return false;
    }
    addr->sin_addr = resolved;
    return true;
}
