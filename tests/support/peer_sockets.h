// Stand-ins for the far end of a connection, for tests and fuzz targets that drive
// the client libraries without a server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/sockets.h"

// A loopback port on which nothing listens, so that a connection to it is refused
// at once: the port the system gave a socket that was bound and closed again.
inline int refusedLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A peer that has said the bytes and then stopped talking: returns the non-blocking
// reading end of a connected pair, from which exactly those bytes and then the end
// of the stream can be read, and sets peer to the other end (the caller closes
// both).  Returns -1 when the pair cannot be made or the bytes do not fit in it at
// once; nothing is left open then.
inline int socketThatSaid(const uint8_t* bytes, size_t size, int& peer)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return -1;
    if (::send(fds[1], bytes, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    ::shutdown(fds[1], SHUT_WR);
    sockSetNonBlocking(fds[0], true);
    peer = fds[1];
    return fds[0];
}
