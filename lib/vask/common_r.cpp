// Message framing, timed socket I/O and the wire's time pairs.
#include "vask/state.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

enum class Moved { Done, Closed, Stopped, Failed };

bool transferAgain(int error)
{
    return error == WSAEWOULDBLOCK || error == 11 || error == WSAEINTR;
}

// Moves count bytes, each chunk after a wait of at most timeoutMs for the socket.
// move(done, left) moves at most left bytes after the done ones and returns what the
// socket call returned.  A wait that times out leaves code 13, one cancelled or failed
// code 16 (Stopped; the older edition reports all of them as 16); Closed means the
// call moved nothing, Failed that it failed with the error in errno.  A read waits as
// WaitForSocketData does.
template <typename Move>
Moved transfer(SOCKET sd, bool forWrite, int32_t count, int timeoutMs, Move move)
{
    for (int32_t done = 0; done < count;) {
        const VaskWait w = vaskWaitReady(sd, forWrite, timeoutMs);
        if (w != VaskWait::Ready) {
            vaskFailSocket(w == VaskWait::TimedOut ? VASK_ETIMEDOUT : VASK_EIO);
            return Moved::Stopped;
        }
        const ssize_t n = move(done, count - done);
        if (n == 0)
            return Moved::Closed;
        if (n < 0 && !transferAgain(errno))
            return Moved::Failed;
        done += n > 0 ? static_cast<int32_t>(n) : 0;
    }
    return Moved::Done;
}

}  // namespace

int vask_Write(SOCKET sd, const uint8_t* data, int32_t count)
{
    const Moved m = transfer(sd, true, count, vaskState().writeTimeoutMs, [&](int32_t done, int32_t left) {
        return sockSend(sd, data + done, static_cast<size_t>(left));
    });
    if (m == Moved::Closed || m == Moved::Failed)
        vaskFailSocket(VASK_EIO);
    return m == Moved::Done ? 1 : 0;
}

int vask_Read(SOCKET sd, uint8_t* buffer, int32_t count)
{
    const Moved m = transfer(sd, false, count, vaskState().readTimeoutMs, [&](int32_t done, int32_t left) {
        return sockRecv(sd, buffer + done, static_cast<size_t>(left));
    });
    // The peer closed or reset the connection: no connection; anything else is trouble.
    if (m == Moved::Closed || (m == Moved::Failed && errno == WSAECONNRESET))
        vaskFailSocket(VASK_ENOCONN);
    else if (m == Moved::Failed)
        vaskFailSocket(VASK_EIO);
    return m == Moved::Done ? 1 : 0;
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
        vaskLog(UTIL_LOG_ERROR, "%s: message buffer too small (%d < %d)", "vask_RecvMsg", static_cast<int>(maxlen), 4);
        return vaskFail(VASK_ELIMIT);
    }
    uint8_t prefix[4];
    if (!vask_Read(sd, prefix, 4))
        return -1;
    uint32_t length;
    std::memcpy(&length, prefix, 4);
    *msglen = ntohl(length);
    if (*msglen == 0) {
        vaskLog(UTIL_LOG_DETAIL, "BREAK received");
        return 0;
    }
    if (*msglen > maxlen) {
        vaskLog(UTIL_LOG_ERROR, "%s: incoming message too big (msglen=%d, maxlen=%d)", "vask_RecvMsg",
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
