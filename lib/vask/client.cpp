// Connection with retries, the confirmation and the waveform stream.
#include "vask/state.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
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
// connection is pending; the system's own time limit ends a connect nobody answers.
// 0 when connected, else the Windows Sockets number of the failure (10004 when
// cancelled).
int connectCancellable(SOCKET sd, const sockaddr_in* address)
{
    if (sockSetNonBlocking(sd, true) != 0)
        return errno;
    if (sockConnect(sd, address) == 0)
        return 0;
    if (errno != WSAEWOULDBLOCK)
        return errno;
    for (;;) {
        if (vaskCancelled())
            return WSAEINTR;
        const int ready = sockWait(sd, true, VASK_CANCEL_SLICE_MS);
        if (ready > 0)
            return pendingConnectError(sd);
        if (ready < 0 && errno != WSAEINTR)
            return errno;
    }
}

// Opens a connected socket.  A failure leaves the socket closed and its code in
// vask_errno: 17 for a host that does not resolve, 14 for a connection that failed
// in a way worth another attempt (refused, unanswered, unreachable), 16 for any other
// trouble.
Open openSocket(const char* host, int port, const VaskRequest* request, SOCKET* out)
{
    sockaddr_in address{};
    if (!SetHostAddr(&address, host, port)) {
        vaskFail(VASK_EHOST);
        return Open::Permanent;
    }
    const SOCKET sd = sockOpenTcp();
    if (sd == INVALID_SOCKET) {
        util_log(UTIL_LOG_ERROR, "%s: socket: %s", "Vask_Connect2", wsaErrorText(errno));
        vaskFail(VASK_EIO);
        return Open::Permanent;
    }
    sockSetKeepAlive(sd, true);
    if (request->sndbuf > 0)
        sockSetSendBuffer(sd, request->sndbuf);
    if (request->rcvbuf > 0)
        sockSetRecvBuffer(sd, request->rcvbuf);
    const int error = connectCancellable(sd, &address);
    if (error == 0) {
        *out = sd;
        return Open::Connected;
    }
    utilCloseSocket(sd);
    util_log(UTIL_LOG_ERROR, "%s: connect: %s", "Vask_Connect2", wsaErrorText(error));
    if (!vaskCancelled() && transientConnectError(error)) {
        vaskFail(VASK_ENOCONN);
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
    util_log(UTIL_LOG_ERROR, "sending request");
    if (vask_SendReq(sd, request) != 0) {
        failed = "vask_SendReq";
    } else {
        util_log(UTIL_LOG_ERROR, "waiting for acknowledgment");
        if (vask_RecvCnf(sd, config) != 0)
            failed = "vask_RecvCnf";
    }
    if (failed == nullptr) {
        util_log(UTIL_LOG_ERROR, "request accepted");
        return true;
    }
    util_log(UTIL_LOG_WARNING, "%s: %s failed: %s", "Vask_Connect2", failed, Vask_ErrStr());
    utilCloseSocket(sd);
    *transient = !vaskCancelled() && (vask_errno == VASK_ETIMEDOUT || retry < 0);
    return false;
}

}  // namespace

int SetHostAddr(sockaddr_in* address, const char* host, int port)
{
    return host != nullptr && utilSetHostAddr(address, host, port) ? 1 : 0;
}

SOCKET Vask_Connect2(const char* host, const char* /*service*/, int port, const char* /*protocol*/,
                     VaskRequest* request, VaskConfig* config, int retry, int32_t /*spare*/, int maxAttempts)
{
    VaskState& st = vaskState();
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
        const Open opened = openSocket(host, port, request, &sd);
        if (opened == Open::Permanent)
            return INVALID_SOCKET;
        bool transient = true;
        if (opened == Open::Connected && exchange(sd, request, config, retry, &transient))
            return sd;
        if (!transient || retry == 0 || (maxAttempts > 0 && attempt >= maxAttempts))
            return INVALID_SOCKET;
        if (!vaskPause((attempt % 4) * st.edition.retryPauseMs))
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
        util_log(UTIL_LOG_ERROR, "%s: %u bytes after a BREAK hold no code", "vask_RecvMsg", length);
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
        util_log(UTIL_LOG_WARNING, "HEARTBEAT received");
    }
}
