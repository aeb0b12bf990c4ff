// POSIX sockets behind the Windows Sockets error model of sockets.h.
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every failing call ends here so errno carries the Windows number and nothing
// done afterwards (close, fcntl) can overwrite it.
int failWith(int wsaNumber)
{
    // The Windows error number goes into errno, and the result is the -1 the callers test for.
    errno = wsaNumber;
    return -1;
}

int failFromErrno()
{
    return failWith(wsaFromErrno(errno));
}

struct ErrorName {
    int number;
    const char* text;
};

// Messages for the numbers that wsaFromErrno produces. Any other number gets a generated text.
constexpr ErrorName kErrorNames[] = {
    {0, "No error."},
    {WSAEINTR, "Interrupted function call."},
    {WSAEINVAL, "Invalid argument."},
    {WSAEMFILE, "Too many open files."},
    {WSAEWOULDBLOCK, "Resource temporarily unavailable."},
    {WSAENOTSOCK, "Socket operation on nonsocket."},
    {WSAEPROTOTYPE, "Protocol wrong type for socket."},
    {WSAEOPNOTSUPP, "Operation not supported."},
    {WSAENETDOWN, "Network is down."},
    {WSAENETUNREACH, "Network is unreachable."},
    {WSAENETRESET, "Network dropped connection on reset."},
    {WSAECONNABORTED, "Software caused connection abort."},
    {WSAECONNRESET, "Connection reset by peer."},
    {WSAETIMEDOUT, "Connection timed out."},
    {WSAECONNREFUSED, "Connection refused."},
    {WSAEHOSTDOWN, "Host is down."},
    {WSAEHOSTUNREACH, "No route to host."},
    {WSAHOST_NOT_FOUND, "Host not found."},
};

// Reports the socket's current mode through on. It returns false with the POSIX errno left as
// fcntl set it.
bool isNonBlocking(SOCKET s, bool* on)
{
    int flags = fcntl(s, F_GETFL);
    if (flags < 0)
        return false;
    *on = (flags & O_NONBLOCK) != 0;
    return true;
}

int setIntOption(SOCKET s, int level, int name, int value)
{
    if (setsockopt(s, level, name, &value, sizeof value) != 0)
        return failFromErrno();
    return 0;
}

// poll() on one socket; EINTR is reported, not retried, because the callers treat
// 10004 as a reason to wait again on their own terms.
int pollOne(SOCKET s, bool forWrite, int timeoutMs)
{
    pollfd p{};
    p.fd = s;
    p.events = forWrite ? POLLOUT : POLLIN;
    // Any negative timeout becomes -1, so the wait has no limit.
    int n = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0)
        return failFromErrno();
    // A descriptor that is not open is reported as a non-socket, matching the EBADF mapping in
    // wsaFromErrno.
    if (n > 0 && (p.revents & POLLNVAL))
        return failWith(WSAENOTSOCK);
    // POLLERR/POLLHUP count as ready: the following call reports the real error.
    return n;
}

// Milliseconds left until the deadline (at least 0), or -1 for no limit.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline, bool unlimited)
{
    if (unlimited)
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Clamped at zero, so a deadline already passed makes the next poll check readiness and return
    // at once.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits for a pending non-blocking connect and returns its outcome (0 or -1); a
// negative timeout waits without limit.
int finishConnect(SOCKET s, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is recomputed on each pass, so an interrupted wait does not extend the
        // total. Example: a 1000 ms limit interrupted at 300 ms waits about 700 ms more.
        int ready = pollOne(s, true, millisecondsLeft(deadline, timeoutMs < 0));
        if (ready > 0)
            break;
        if (ready == 0)
            return failWith(WSAETIMEDOUT);
        // errno holds Windows numbers here, because pollOne fails only through failWith.
        if (errno != WSAEINTR)
            return -1;
    }
    // Being writable only shows that the connect finished. Its outcome is read from SO_ERROR.
    return sockConnectResult(s);
}

} // namespace

// Translates a POSIX errno into the Windows number the callers expect; several POSIX codes can map
// to one Windows code.
int wsaFromErrno(int posixErrno)
{
    switch (posixErrno) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    // A connect still under way on a non-blocking socket is reported as would-block, as on
    // Windows.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case ENOTSOCK:
    case EBADF: return WSAENOTSOCK;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    // A write to a closed peer (EPIPE) reads as a reset connection.
    case EPIPE: return WSAECONNRESET;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    // Numbers of 10000 or more pass through unchanged, so a value already set by failWith survives
    // a second mapping. Any other unknown number becomes WSAEINVAL.
    default: return posixErrno >= 10000 ? posixErrno : WSAEINVAL;
    }
}

const char* wsaErrorText(int wsaNumber)
{
    for (const ErrorName& e : kErrorNames)
        if (e.number == wsaNumber)
            return e.text;
    // The buffer is per thread. The text for an unknown number stays valid only until the same
    // thread asks about another unknown number.
    thread_local char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Unknown error %d", wsaNumber);
    return unknown;
}

bool wsaStartup()
{
    // Nothing needs starting on POSIX, so this always succeeds.
    return true;
}

SOCKET sockOpenTcp()
{
    // The descriptor is closed across exec, so child programs do not inherit it.
    SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failFromErrno();
    return s;
}

int sockClose(SOCKET s)
{
    // Closing INVALID_SOCKET counts as success, so cleanup paths can call this without checking.
    if (s == INVALID_SOCKET)
        return 0;
    if (close(s) != 0)
        return failFromErrno();
    return 0;
}

int sockShutdown(SOCKET s)
{
    if (shutdown(s, SHUT_RDWR) != 0)
        return failFromErrno();
    return 0;
}

int sockSetNonBlocking(SOCKET s, bool on)
{
    int flags = fcntl(s, F_GETFL);
    if (flags < 0)
        return failFromErrno();
    // Only the O_NONBLOCK bit changes; the other status flags are written back as read.
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(s, F_SETFL, flags) != 0)
        return failFromErrno();
    return 0;
}

int sockSetKeepAlive(SOCKET s, bool on)
{
    return setIntOption(s, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0);
}

int sockSetSendBuffer(SOCKET s, int bytes)
{
    return setIntOption(s, SOL_SOCKET, SO_SNDBUF, bytes);
}

int sockSetRecvBuffer(SOCKET s, int bytes)
{
    return setIntOption(s, SOL_SOCKET, SO_RCVBUF, bytes);
}

int sockConnect(SOCKET s, const sockaddr_in* addr)
{
    if (addr == nullptr)
        return failWith(WSAEINVAL);
    if (connect(s, reinterpret_cast<const sockaddr*>(addr), sizeof *addr) != 0)
        return failFromErrno();
    return 0;
}

int sockConnectTimed(SOCKET s, const sockaddr_in* addr, int timeoutMs)
{
    if (addr == nullptr)
        return failWith(WSAEINVAL);
    // The caller's blocking mode is saved here and restored on every path below.
    bool wasNonBlocking = false;
    if (!isNonBlocking(s, &wasNonBlocking))
        return failFromErrno();
    if (!wasNonBlocking && sockSetNonBlocking(s, true) != 0)
        return -1;

    int rc = 0;
    if (connect(s, reinterpret_cast<const sockaddr*>(addr), sizeof *addr) != 0) {
        rc = errno == EINPROGRESS ? finishConnect(s, timeoutMs) : failFromErrno();
    }
    // errno is saved before the mode is restored, because that call can overwrite errno on
    // failure.
    int wsaError = errno;
    if (!wasNonBlocking)
        sockSetNonBlocking(s, false);
    if (rc != 0)
        return failWith(wsaError);
    return 0;
}

int sockConnectResult(SOCKET s)
{
    int soError = 0;
    socklen_t len = sizeof soError;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
        return failFromErrno();
    if (soError != 0)
        return failWith(wsaFromErrno(soError));
    return 0;
}

int sockWait(SOCKET s, bool forWrite, int timeoutMs)
{
    return pollOne(s, forWrite, timeoutMs);
}

ssize_t sockSend(SOCKET s, const void* data, size_t len)
{
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE, which maps to WSAECONNRESET,
    // instead of raising SIGPIPE.
    ssize_t n = send(s, data, len, MSG_NOSIGNAL);
    if (n < 0)
        return failFromErrno();
    return n;
}

ssize_t sockRecv(SOCKET s, void* data, size_t len)
{
    // A result of 0 means the peer closed the connection; it is not an error.
    ssize_t n = recv(s, data, len, 0);
    if (n < 0)
        return failFromErrno();
    return n;
}

ssize_t sockRecvNow(SOCKET s, void* data, size_t len)
{
    // This call never blocks, whatever the socket's mode. With no data waiting, it fails with
    // WSAEWOULDBLOCK.
    ssize_t n = recv(s, data, len, MSG_DONTWAIT);
    if (n < 0)
        return failFromErrno();
    return n;
}

long sockBytesWaiting(SOCKET s)
{
    int count = 0;
    // FIONREAD gives the bytes that can be read now without blocking.
    if (ioctl(s, FIONREAD, &count) != 0)
        return failFromErrno();
    return count;
}

bool sockResolveName(const char* host, in_addr* out)
{
    if (host == nullptr || out == nullptr) {
        failWith(WSAEINVAL);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo's own error codes are not errno values, so every failure becomes host-not-found.
    // Only the first IPv4 address in the list is used.
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) {
        failWith(WSAHOST_NOT_FOUND);
        return false;
    }
    *out = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return true;
}

bool sockParseDotted(const char* text, in_addr* out)
{
    // inet_aton takes the same short forms ("127.1") as the Windows parser.
    if (text == nullptr || out == nullptr || inet_aton(text, out) == 0) {
        failWith(WSAEINVAL);
        return false;
    }
    return true;
}

bool sockReverseLookup(const in_addr* addr, char* name, size_t len)
{
    if (addr == nullptr || name == nullptr || len == 0) {
        failWith(WSAEINVAL);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = *addr;
    // NI_NAMEREQD makes the lookup fail when no name is known, instead of returning the address in
    // dotted form.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, name,
                    static_cast<socklen_t>(len), nullptr, 0, NI_NAMEREQD) != 0) {
        failWith(WSAHOST_NOT_FOUND);
        return false;
    }
    return true;
}

bool sockPeer(SOCKET s, sockaddr_in* out)
{
    if (out == nullptr) {
        failWith(WSAEINVAL);
        return false;
    }
    // len tells getpeername how big the buffer is. A peer that is not connected fails, with its
    // errno mapped.
    socklen_t len = sizeof *out;
    if (getpeername(s, reinterpret_cast<sockaddr*>(out), &len) != 0) {
        failFromErrno();
        return false;
    }
    return true;
}

bool sockFormatDotted(const in_addr* addr, char* buf, size_t len)
{
    // A buffer too small for the dotted text makes inet_ntop fail. The longest IPv4 address needs
    // 16 bytes, including the NUL.
    if (addr == nullptr || buf == nullptr
        || inet_ntop(AF_INET, addr, buf, static_cast<socklen_t>(len)) == nullptr) {
        failWith(WSAEINVAL);
        return false;
    }
    return true;
}
