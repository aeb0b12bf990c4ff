// Sockets with the Windows Sockets error model.
//
// Every call that fails returns -1 (or false) and leaves the Windows Sockets error
// number in errno, set last, after any clean-up.  Callers classify, log and report
// those numbers exactly as the Windows programs did.  All sends use MSG_NOSIGNAL;
// waits use poll(), never select().  Name resolution is IPv4 and thread-safe.
#pragma once

#include <cstddef>
#include <netinet/in.h>
#include <sys/types.h>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// Windows Sockets error numbers used by the suite.
enum : int {
    WSAEINTR = 10004,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAENOTSOCK = 10038,
    WSAEPROTOTYPE = 10041,
    WSAEOPNOTSUPP = 10045,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001,
};

// Maps a POSIX errno value to its Windows Sockets number (unknown values pass through
// unchanged when already >= 10000, else map to WSAEINVAL).
int wsaFromErrno(int posixErrno);

// The text of a Windows Sockets error number ("Connection reset by peer." style);
// never NULL.  Unknown numbers give "Unknown error %d" in a per-thread buffer.
const char* wsaErrorText(int wsaNumber);

// Stands in for WSAStartup: always succeeds on POSIX, ignores SIGPIPE-free sends.
bool wsaStartup();

// A new IPv4 TCP socket, or INVALID_SOCKET.
SOCKET sockOpenTcp();
// Closes the socket (ignored for INVALID_SOCKET); 0 or -1.
int sockClose(SOCKET s);
// Shuts down both directions; 0 or -1.
int sockShutdown(SOCKET s);
// Non-blocking mode on or off (the FIONBIO control); 0 or -1.
int sockSetNonBlocking(SOCKET s, bool on);
// SO_KEEPALIVE on or off; 0 or -1.
int sockSetKeepAlive(SOCKET s, bool on);
// SO_SNDBUF / SO_RCVBUF; 0 or -1.
int sockSetSendBuffer(SOCKET s, int bytes);
int sockSetRecvBuffer(SOCKET s, int bytes);

// Connects to an IPv4 address.  Blocking sockets wait for the system's own timeout;
// a non-blocking socket gives -1 with WSAEWOULDBLOCK while the connection is pending.
int sockConnect(SOCKET s, const sockaddr_in* addr);
// Connects and waits at most timeoutMs (then WSAETIMEDOUT); the socket keeps its mode.
int sockConnectTimed(SOCKET s, const sockaddr_in* addr, int timeoutMs);
// The outcome of a pending non-blocking connect once sockWait found the socket
// writable: 0 when it connected, else -1 with the connect's own error.  Lets a caller
// wait for a connect in slices of its own choosing.
int sockConnectResult(SOCKET s);

// Waits until the socket is readable (forWrite false) or writable (true):
// 1 ready, 0 timed out, -1 failed.  timeoutMs < 0 waits without limit.
int sockWait(SOCKET s, bool forWrite, int timeoutMs);

// send() with MSG_NOSIGNAL / recv(): bytes moved, 0 when the peer closed (recv), -1.
ssize_t sockSend(SOCKET s, const void* data, size_t len);
ssize_t sockRecv(SOCKET s, void* data, size_t len);
// recv() that never blocks, whatever the socket's mode: bytes moved, 0 when the peer
// closed, -1 with WSAEWOULDBLOCK when nothing is waiting.
ssize_t sockRecvNow(SOCKET s, void* data, size_t len);
// Bytes waiting to be read (the FIONREAD control), or -1.
long sockBytesWaiting(SOCKET s);

// Resolves a host name to its first IPv4 address (getaddrinfo); false with
// WSAHOST_NOT_FOUND when it does not resolve.
bool sockResolveName(const char* host, in_addr* out);
// Parses a dotted IPv4 address; false (WSAEINVAL) when the text is none.
bool sockParseDotted(const char* text, in_addr* out);
// Reverse lookup of an address (getnameinfo with NI_NAMEREQD); false when it fails.
bool sockReverseLookup(const in_addr* addr, char* name, size_t len);
// The peer's address of a connected socket; false when it cannot be asked for.
bool sockPeer(SOCKET s, sockaddr_in* out);
// The dotted form of an address into buf (at least 16 bytes); false when it does not fit.
bool sockFormatDotted(const in_addr* addr, char* buf, size_t len);
