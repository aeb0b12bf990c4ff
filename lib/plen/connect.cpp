// Connecting with retries by error class.
#include "plen/plen.h"
#include "plen/transfer.h"

#include <cerrno>

namespace {

// A non-blocking socket with keep-alive and the attributes' buffer sizes.
SOCKET makeSocket(PLEN_HANDLE* ph)
{
    SOCKET sd = sockOpenTcp();
    if (sd == INVALID_SOCKET)
        return sd;
    if (utilSetNonBlockingSocket(sd) != 0) {
        int error = errno;
        utilCloseSocket(sd);
        errno = error;
        return INVALID_SOCKET;
    }
    sockSetKeepAlive(sd, true);
    if (ph->attr.sndbuf != 0)
        sockSetSendBuffer(sd, ph->attr.sndbuf);
    if (ph->attr.rcvbuf != 0)
        sockSetRecvBuffer(sd, ph->attr.rcvbuf);
    return sd;
}

// Connects the non-blocking sd, waiting at most the handle's timeout in slices that
// look at the stop flags: a blocking connect would wait the system's own time-out,
// deaf to a stop.  0, or -1 with errno set.
int connectSocket(PLEN_HANDLE* ph, SOCKET sd, const sockaddr_in* addr)
{
    if (sockConnect(sd, addr) == 0)
        return 0;
    if (errno != WSAEWOULDBLOCK)
        return -1;
    for (;;) {
        switch (plenWaitReady(ph, sd, true)) {
        case PlenWait::Ready:
            return sockConnectResult(sd);
        case PlenWait::TimedOut:
            errno = WSAETIMEDOUT;
            return -1;
        case PlenWait::Stopped:
            errno = WSAEINTR;
            return -1;
        case PlenWait::Failed:
            if (!plenIgnorableError(errno))
                return -1;
        }
    }
}

// Takes a freshly connected socket into the handle and shakes hands.
bool adoptAndShakeHands(PLEN_HANDLE* ph, SOCKET sd)
{
    {
        std::lock_guard<std::recursive_mutex> lock(ph->mutex);
        ph->sd = sd;
        ph->recvPos = ph->recvEnd = 0;
        utilPeerAddr(sd, ph->peerAddr, sizeof ph->peerAddr);
        utilPeerName(sd, ph->host, sizeof ph->host);
        snprintf(ph->ident, sizeof ph->ident, "pid?@");
    }
    return plenClientHandshake(ph);
}

// One attempt; false with errno set when it failed.
bool attempt(PLEN_HANDLE* ph, const sockaddr_in* addr)
{
    SOCKET sd = makeSocket(ph);
    if (sd == INVALID_SOCKET) {
        int error = errno;
        mlogMsg(ph->lp, MLOG_ERR, "%s: socket: %s", "plenConnect", wsaErrorText(error));
        errno = error;
        return false;
    }
    if (connectSocket(ph, sd, addr) != 0) {
        int error = errno;
        utilCloseSocket(sd);
        mlogMsg(ph->lp, plenErrorLevel(error) == PLEN_ERR_TRANSIENT ? MLOG_DEBUG : MLOG_ERR, "%s: connect: %s",
                "plenConnect", wsaErrorText(error));
        errno = error;
        return false;
    }
    return adoptAndShakeHands(ph, sd);
}

}  // namespace

bool plenConnect(PLEN_HANDLE* ph)
{
    if (ph == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    sockaddr_in addr{};
    if (!utilSetHostAddr(&addr, ph->host, ph->port)) {
        int error = errno >= 10000 ? errno : WSAHOST_NOT_FOUND;
        mlogMsg(ph->lp, MLOG_ERR, "%s: server utilSetHostAddr: %s", "plenConnect", wsaErrorText(error));
        errno = error;
        return false;
    }
    for (uint32_t attempts = 1;; ++attempts) {
        if (plenStopRequested(&ph->attr)) {
            errno = WSAEINTR;
            return false;
        }
        if (attempt(ph, &addr)) {
            errno = 0;
            return true;
        }
        int error = plenStopRequested(&ph->attr) ? WSAEINTR : errno;
        // A fatal failure keeps the socket of a failed handshake until plenClose.
        if (plenErrorLevel(error) > plenGetRetryLevel(ph)
            || (ph->attr.maxAttempts != 0 && attempts >= ph->attr.maxAttempts)) {
            errno = error;
            return false;
        }
        ph->sd = utilCloseSocket(ph->sd);
        mlogMsg(ph->lp, MLOG_DEBUG, "%s: delay %lu msec", "plenConnect", static_cast<unsigned long>(ph->attr.retryDelay));
        if (!plenDelay(ph->attr.retryDelay, &ph->attr)) {
            errno = WSAEINTR;
            return false;
        }
    }
}
