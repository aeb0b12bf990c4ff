/*
 * Gives a connected socket's peer as a dotted IPv4 address or, when reverse lookup finds one, as a
 * host name.
 */
#include "util/util.h"

namespace {

constexpr int kMinAddrLen = 16;   // "255.255.255.255" and its NUL
constexpr int kMinNameLen = 255;

} // namespace

char* utilPeerAddr(SOCKET s, char* buf, int len)
{
    if (buf == nullptr || len < kMinAddrLen)
        return nullptr;
    sockaddr_in peer{};
    if (!sockPeer(s, &peer) || !sockFormatDotted(&peer.sin_addr, buf, static_cast<size_t>(len)))
        return nullptr;
    return buf;
}

char* utilPeerName(SOCKET s, char* buf, int len)
{
    if (buf == nullptr || len < kMinNameLen)
        return nullptr;
    sockaddr_in peer{};
    if (!sockPeer(s, &peer))
        return nullptr;
    // Without a name the dotted address is returned instead; len is already at least 255, well
    // above that path's 16-byte minimum.
    if (sockReverseLookup(&peer.sin_addr, buf, static_cast<size_t>(len)))
        return buf;
    return utilPeerAddr(s, buf, len);
}
