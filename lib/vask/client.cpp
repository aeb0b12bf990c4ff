// Connection with retries, the confirmation and the waveform stream.
#include "vask/state.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

#include "plen/plen.h"
#include "util/util.h"

namespace {

enum class Open { Connected, Transient, Permanent };

// Connection failures worth another attempt: the error classes of the Plen layer,
// which are those of the Vorn servers' clients too.
bool transientConnectError(int error)
{
    return plenErrorLevel(error) == PLEN_ERR_TRANSIENT;
}

// The outcome of a pending non-blocking connect, as a Windows Sockets number (0 when
// connected).
int pendingConnectError(SOCKET sd)
{
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(sd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        error = errno;
    return wsaFromErrno(error);
}

// Connects without blocking, so that the cancel flag is looked at while the
// connection is pending; the edition's time limit (or the system's) ends a connect
// nobody answers.  0 when connected, else the Windows Sockets number of the failure
// (10004 when cancelled, 10060 when the time ran out).
int connectCancellable(SOCKET sd, const sockaddr_in* address)
{
    if (sockSetNonBlocking(sd, true) != 0)
        return errno;
    if (sockConnect(sd, address) == 0)
        return 0;
    if (errno != WSAEWOULDBLOCK)
        return errno;
    const int limitMs = vaskState().edition.connectTimeoutMs;
    const int64_t deadline = vaskNowMs() + limitMs;
    for (;;) {
        if (vaskCancelled())
            return WSAEINTR;
        if (limitMs > 0 && vaskNowMs() >= deadline)
            return WSAETIMEDOUT;
        const int ready = sockWait(sd, true, VASK_CANCEL_SLICE_MS);
        if (ready > 0)
            return pendingConnectError(sd);
        if (ready < 0 && errno != WSAEINTR)
            return errno;
    }
}

// Where opening a socket failed; the older edition returns each as a result of its
// own.
enum class OpenFailure { None, NoHost, Resolve, Service, Port, NoTimeout, Socket, Connect };

int connectResult(OpenFailure failure)
{
    if (!vaskState().edition.detailedConnectResults)
        return VASK_CONNECT_FAILED;
    switch (failure) {
    case OpenFailure::Resolve: return VASK_CONNECT_RESOLVE;
    case OpenFailure::Service: return VASK_CONNECT_SERVICE;
    case OpenFailure::Port: return VASK_CONNECT_PORT;
    case OpenFailure::Socket: return VASK_CONNECT_SOCKET;
    case OpenFailure::Connect: return VASK_CONNECT_REFUSED;
    default: return VASK_CONNECT_FAILED;
    }
}

// The port of a service name in the services database, or 0 when it has none.
int servicePort(const char* service, const char* protocol)
{
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (::getservbyname_r(service, protocol != nullptr && *protocol != '\0' ? protocol : "tcp", &entry, buffer,
                          sizeof buffer, &found) != 0 || found == nullptr)
        return 0;
    return ntohs(static_cast<uint16_t>(found->s_port));
}

// The address to connect to.  The older edition refuses what it cannot use before
// it looks anything up: no host name, a service name without port, a port of 0 or
// less.
OpenFailure serverAddress(const char* host, const char* service, const char* protocol, int port,
                          sockaddr_in* address)
{
    const bool older = vaskState().edition.detailedConnectResults;
    if (older && (host == nullptr || *host == '\0'))
        return OpenFailure::NoHost;
    if (!SetHostAddr(address, host, port)) {
        vaskFail(VASK_EHOST);
        return OpenFailure::Resolve;
    }
    if (!older)
        return OpenFailure::None;
    if (service != nullptr && *service != '\0') {
        port = servicePort(service, protocol);
        if (port <= 0)
            return OpenFailure::Service;
        address->sin_port = htons(static_cast<uint16_t>(port));
    }
    return port > 0 ? OpenFailure::None : OpenFailure::Port;
}

// Opens a connected socket.  A failure leaves the socket closed, its kind in *failure
// and its code in vask_errno: 17 for a host that does not resolve, 14 for a
// connection that failed in a way worth another attempt (refused, unanswered,
// unreachable), 16 for any other trouble (the older edition: 16 for all but 17).
Open openSocket(const char* host, const char* service, const char* protocol, int port, const VaskRequest* request,
                SOCKET* out, OpenFailure* failure)
{
    sockaddr_in address{};
    *failure = serverAddress(host, service, protocol, port, &address);
    if (*failure != OpenFailure::None)
        return Open::Permanent;
    // An edition that keeps the caller's time-out makes no socket without one.
    if (request->timeout <= 0) {
        *failure = OpenFailure::NoTimeout;
        return Open::Permanent;
    }
    const SOCKET sd = sockOpenTcp();
    if (sd == INVALID_SOCKET) {
        vaskLog(UTIL_LOG_ERROR, "%s: socket: %s", "Vask_Connect2", wsaErrorText(errno));
        vaskFail(VASK_EIO);
        *failure = OpenFailure::Socket;
        return Open::Permanent;
    }
    sockSetKeepAlive(sd, true);
    if (request->sndbuf > 0)
        sockSetSendBuffer(sd, request->sndbuf);
    const int receiveBuffer = vaskState().socketReceiveBuffer > 0 ? vaskState().socketReceiveBuffer : request->rcvbuf;
    if (receiveBuffer > 0)
        sockSetRecvBuffer(sd, receiveBuffer);
    const int error = connectCancellable(sd, &address);
    if (error == 0) {
        *out = sd;
        return Open::Connected;
    }
    utilCloseSocket(sd);
    vaskLog(UTIL_LOG_ERROR, "%s: connect: %s", "Vask_Connect2", wsaErrorText(error));
    *failure = OpenFailure::Connect;
    if (!vaskCancelled() && transientConnectError(error) && vaskState().edition.retriesConnects) {
        vaskFailSocket(VASK_ENOCONN);
        return Open::Transient;
    }
    vaskFail(VASK_EIO);
    return Open::Permanent;
}

// Sends the request and receives the confirmation on a new connection.  true when
// the server accepted; otherwise the socket is closed and *transient tells whether
// the failure is worth another attempt.
bool exchange(SOCKET sd, const VaskRequest* request, VaskConfig* config, int retry, bool* transient)
{
    const char* failed = nullptr;
    vaskLog(UTIL_LOG_ERROR, "sending request");
    if (vask_SendReq(sd, request) != 0) {
        failed = "vask_SendReq";
    } else {
        vaskLog(UTIL_LOG_ERROR, "waiting for acknowledgment");
        if (vask_RecvCnf(sd, config) != 0)
            failed = "vask_RecvCnf";
    }
    if (failed == nullptr) {
        vaskLog(UTIL_LOG_ERROR, "request accepted");
        return true;
    }
    vaskLog(UTIL_LOG_WARNING, "%s: %s failed: %s", "Vask_Connect2", failed, Vask_ErrStr());
    utilCloseSocket(sd);
    *transient = !vaskCancelled() && (vask_errno == VASK_ETIMEDOUT || retry < 0);
    return false;
}

// The pause after attempt n.
int retryPauseMs(int attempt, const VaskRequest* request)
{
    const VaskEdition& edition = vaskState().edition;
    const int unit = edition.retryPauseMs > 0 ? edition.retryPauseMs : request->timeout;
    return (attempt % 4) * unit;
}

}  // namespace

int SetHostAddr(sockaddr_in* address, const char* host, int port)
{
    return host != nullptr && utilSetHostAddr(address, host, port) ? 1 : 0;
}

SOCKET Vask_Connect2(const char* host, const char* service, int port, const char* protocol, VaskRequest* request,
                     VaskConfig* config, int retry, int32_t /*spare*/, int maxAttempts)
{
    VaskState& st = vaskState();
    if (st.edition.requestTimeout > 0)
        request->timeout = st.edition.requestTimeout;
    if (request->sndbuf <= 0)
        request->sndbuf = VASK_DEFAULT_BUFSIZ;
    if (request->rcvbuf <= 0)
        request->rcvbuf = VASK_DEFAULT_BUFSIZ;
    // A request the wire cannot carry fails before any connection is made.
    if (vask_EncodeReq(st.message + 4, request) < 0)
        return INVALID_SOCKET;
    for (int attempt = 1;; ++attempt) {
        if (vaskCancelled())
            return vaskFail(VASK_EIO);
        SOCKET sd = INVALID_SOCKET;
        OpenFailure failure = OpenFailure::None;
        const Open opened = openSocket(host, service, protocol, port, request, &sd, &failure);
        if (opened == Open::Permanent)
            return connectResult(failure);
        bool transient = true;
        if (opened == Open::Connected && exchange(sd, request, config, retry, &transient))
            return sd;
        if (!transient || retry == 0 || (maxAttempts > 0 && attempt >= maxAttempts))
            return INVALID_SOCKET;
        if (!vaskPause(retryPauseMs(attempt, request)))
            return vaskFail(VASK_EIO);
    }
}

namespace {

// Receives the message that follows a BREAK and takes its code.  false on failure,
// with code 11 for a message too short to hold a code.
bool receiveBreakCode(SOCKET sd, uint32_t* code)
{
    VaskState& st = vaskState();
    uint32_t length = 0;
    if (vask_RecvMsg(sd, st.message, st.edition.messageBufferLength, &length) != 0)
        return false;
    if (length < 4) {
        vaskLog(UTIL_LOG_ERROR, "%s: %u bytes after a BREAK hold no code", "vask_RecvMsg", length);
        vaskFail(VASK_EDATA);
        return false;
    }
    std::memcpy(code, st.message, 4);
    *code = ntohl(*code);
    return true;
}

}  // namespace

int vask_RecvCnf(SOCKET sd, VaskConfig* config)
{
    VaskState& st = vaskState();
    uint32_t length = 0;
    if (vask_RecvMsg(sd, st.message, st.edition.messageBufferLength, &length) != 0)
        return -1;
    if (length > 0)
        return vask_DecodeCnf(config, st.message, length);
    uint32_t code = 0;
    if (!receiveBreakCode(sd, &code))
        return -1;
    return vaskFail(static_cast<int32_t>(code));
}

int Vask_RecvWav(SOCKET sd, const VaskConfig* config, VaskPacket* packet)
{
    VaskState& st = vaskState();
    for (;;) {
        uint32_t length = 0;
        if (vask_RecvMsg(sd, st.message, st.edition.messageBufferLength, &length) != 0)
            return -1;
        if (length > 0)
            return vask_DecodeWav(config, packet, st.message, length);
        uint32_t code = 0;
        if (!receiveBreakCode(sd, &code))
            return -1;
        if (code == VASK_BREAK_END) {
            vask_errno = 0;
            return 1;
        }
        if (code != VASK_BREAK_HEARTBEAT)
            return vaskFail(static_cast<int32_t>(code));
        vaskLog(UTIL_LOG_WARNING, "HEARTBEAT received");
    }
}
