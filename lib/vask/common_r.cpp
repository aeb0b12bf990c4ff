// Message framing, timed socket I/O and the wire's time pairs.
#include "vask/state.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

enum class Wait { Ready, TimedOut, Cancelled, Failed };

// Waits until the socket can be read or written, at most timeoutMs, looking at the
// cancel flag between slices.  Interrupted waits are waited again.
Wait waitReady(SOCKET sd, bool forWrite, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (vaskCancelled())
            return Wait::Cancelled;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        const int ready = sockWait(sd, forWrite, static_cast<int>(std::min<long>(left, VASK_CANCEL_SLICE_MS)));
        if (ready > 0)
            return Wait::Ready;
        if (ready < 0 && errno != WSAEINTR && errno != 11)
            return Wait::Failed;
    }
}

// A wait that did not end ready, as the caller's failure.
int waitFailure(Wait w)
{
    vaskFail(w == Wait::TimedOut ? VASK_ETIMEDOUT : VASK_EIO);
    return 0;
}

bool transferAgain(int error)
{
    return error == WSAEWOULDBLOCK || error == 11 || error == WSAEINTR;
}

}  // namespace

int vask_Write(SOCKET sd, const uint8_t* data, int32_t count)
{
    VaskState& st = vaskState();
    while (count > 0) {
        const Wait w = waitReady(sd, true, st.writeTimeoutMs);
        if (w != Wait::Ready)
            return waitFailure(w);
        const ssize_t sent = sockSend(sd, data, static_cast<size_t>(count));
        if (sent < 0) {
            if (transferAgain(errno))
                continue;
            vaskFail(VASK_EIO);
            return 0;
        }
        data += sent;
        count -= static_cast<int32_t>(sent);
    }
    return 1;
}

int vask_Read(SOCKET sd, uint8_t* buffer, int32_t count)
{
    VaskState& st = vaskState();
    while (count > 0) {
        const Wait w = waitReady(sd, false, st.readTimeoutMs);
        if (w != Wait::Ready)
            return waitFailure(w);
        const ssize_t got = sockRecv(sd, buffer, static_cast<size_t>(count));
        if (got == 0) {
            vaskFail(VASK_ENOCONN);
            return 0;
        }
        if (got < 0) {
            if (transferAgain(errno))
                continue;
            vaskFail(errno == WSAECONNRESET ? VASK_ENOCONN : VASK_EIO);
            return 0;
        }
        buffer += got;
        count -= static_cast<int32_t>(got);
    }
    return 1;
}

int vask_SendMsg(SOCKET sd, uint8_t* buffer, int32_t length)
{
    const uint32_t prefix = htonl(static_cast<uint32_t>(length));
    std::memcpy(buffer, &prefix, 4);
    return vask_Write(sd, buffer, length + 4) ? 0 : -1;
}

int vask_RecvMsg(SOCKET sd, uint8_t* buffer, uint32_t maxlen, uint32_t* msglen)
{
    if (maxlen < 4) {
        util_log(UTIL_LOG_ERROR, "%s: message buffer too small (%d < %d)", "vask_RecvMsg", static_cast<int>(maxlen), 4);
        return vaskFail(VASK_ELIMIT);
    }
    uint8_t prefix[4];
    if (!vask_Read(sd, prefix, 4))
        return -1;
    uint32_t length;
    std::memcpy(&length, prefix, 4);
    *msglen = ntohl(length);
    if (*msglen == 0) {
        util_log(UTIL_LOG_DETAIL, "BREAK received");
        return 0;
    }
    if (*msglen > maxlen) {
        util_log(UTIL_LOG_ERROR, "%s: incoming message too big (msglen=%d, maxlen=%d)", "vask_RecvMsg",
                 static_cast<int>(*msglen), static_cast<int>(maxlen));
        return vaskFail(VASK_ETOOBIG);
    }
    return vask_Read(sd, buffer, static_cast<int32_t>(*msglen)) ? 0 : -1;
}

const VaskTime* vask_time(double t)
{
    VaskTime& pair = vaskState().pair;
    if (!(t > -2147483649.0 && t < 2147483648.0))
        t = VASK_OPEN_END;
    const double whole = std::trunc(t);
    pair.sec = static_cast<int32_t>(whole);
    // Through 64 bits, so that the negative fraction of a time before 1970 wraps the
    // way the unsigned wire field does rather than overflowing.
    pair.usec = static_cast<uint32_t>(static_cast<int64_t>((t - whole) * 1000000.0));
    return &pair;
}

double vask_dtime(const VaskTime* pair)
{
    return pair->sec + pair->usec * 0.000001;
}
