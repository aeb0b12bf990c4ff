// Message framing, timed socket I/O with its read-ahead, and the wire's time pairs.
#include "vask/state.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

bool transferAgain(int error)
{
    return error == WSAEWOULDBLOCK || error == 11 || error == WSAEINTR;
}

// Reports a wait that ended without the socket being ready: a time-out leaves code
// 13, a cancel or a failure 16 (the older edition reports all of them as 16).
void failWait(VaskWait w)
{
    vaskFailSocket(w == VaskWait::TimedOut ? VASK_ETIMEDOUT : VASK_EIO);
}

// How a read of the socket ended when it brought nothing.
enum class Received { Bytes, Closed, Failed, Stopped };

// Reports a read that brought nothing: the peer closed or reset the connection (no
// connection), or other trouble.  Stopped reads have their code already.
void failRead(Received r)
{
    if (r == Received::Closed || (r == Received::Failed && errno == WSAECONNRESET))
        vaskFailSocket(VASK_ENOCONN);
    else if (r == Received::Failed)
        vaskFailSocket(VASK_EIO);
}

// One read of at most len bytes into to, *got the bytes it brought.  It takes what
// the socket holds and waits, as WaitForSocketData does, only while it holds nothing;
// a wait that ends without data is Stopped, with its code set.  A cancel is seen
// before every read too (code 16), so a stream that never pauses still stops.
Received receiveSome(SOCKET sd, uint8_t* to, size_t len, size_t* got)
{
    for (;;) {
        if (vaskCancelled()) {
            vaskFailSocket(VASK_EIO);
            return Received::Stopped;
        }
        const ssize_t n = sockRecvNow(sd, to, len);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return Received::Bytes;
        }
        if (n == 0)
            return Received::Closed;
        if (!transferAgain(errno))
            return Received::Failed;
        const VaskWait w = vaskWaitReady(sd, false, vaskState().readTimeoutMs);
        if (w != VaskWait::Ready) {
            failWait(w);
            return Received::Stopped;
        }
    }
}

// The read-ahead of sd: the bytes an earlier read of this very socket left, or none.
VaskReadAhead& readAheadOf(SOCKET sd)
{
    VaskReadAhead& ahead = vaskState().readAhead;
    struct stat st {};
    const bool known = ::fstat(sd, &st) == 0;
    const uint64_t device = known ? static_cast<uint64_t>(st.st_dev) : 0;
    const uint64_t inode = known ? static_cast<uint64_t>(st.st_ino) : 0;
    if (!known || ahead.sd != sd || ahead.device != device || ahead.inode != inode) {
        ahead.sd = known ? sd : INVALID_SOCKET;
        ahead.device = device;
        ahead.inode = inode;
        ahead.begin = ahead.end = 0;
    }
    return ahead;
}

// Moves up to count read-ahead bytes to to; returns how many.
int32_t takeReadAhead(VaskReadAhead& ahead, uint8_t* to, int32_t count)
{
    const uint32_t n = std::min(static_cast<uint32_t>(count), ahead.end - ahead.begin);
    std::memcpy(to, ahead.bytes + ahead.begin, n);
    ahead.begin += n;
    if (ahead.begin == ahead.end)
        ahead.begin = ahead.end = 0;
    return static_cast<int32_t>(n);
}

// Reads exactly count bytes of sd (whose read-ahead is ahead) into buffer: first
// what was read ahead, then from the socket.  A remainder as long as the read-ahead
// goes straight to its place; a shorter one is read together with whatever else the
// socket holds, which stays read ahead.  1, or 0 with the code set.
int readExactly(VaskReadAhead& ahead, SOCKET sd, uint8_t* buffer, int32_t count)
{
    int32_t done = takeReadAhead(ahead, buffer, count);
    while (done < count) {
        const bool direct = static_cast<uint32_t>(count - done) >= sizeof ahead.bytes;
        size_t got = 0;
        const Received r = direct ? receiveSome(sd, buffer + done, static_cast<size_t>(count - done), &got)
                                  : receiveSome(sd, ahead.bytes, sizeof ahead.bytes, &got);
        if (r != Received::Bytes) {
            failRead(r);
            return 0;
        }
        if (direct) {
            done += static_cast<int32_t>(got);
        } else {
            ahead.end = static_cast<uint32_t>(got);
            done += takeReadAhead(ahead, buffer + done, count - done);
        }
    }
    return 1;
}

}  // namespace

int vask_Write(SOCKET sd, const uint8_t* data, int32_t count)
{
    for (int32_t done = 0; done < count;) {
        const VaskWait w = vaskWaitReady(sd, true, vaskState().writeTimeoutMs);
        if (w != VaskWait::Ready) {
            failWait(w);
            return 0;
        }
        const ssize_t n = sockSend(sd, data + done, static_cast<size_t>(count - done));
        if (n == 0 || (n < 0 && !transferAgain(errno))) {
            vaskFailSocket(VASK_EIO);
            return 0;
        }
        done += n > 0 ? static_cast<int32_t>(n) : 0;
    }
    return 1;
}

int vask_Read(SOCKET sd, uint8_t* buffer, int32_t count)
{
    if (count <= 0)
        return 1;
    return readExactly(readAheadOf(sd), sd, buffer, count);
}

int WaitForSocketData(SOCKET sd, int seconds)
{
    const VaskReadAhead& ahead = readAheadOf(sd);
    if (ahead.end > ahead.begin)
        return 1;
    return vaskWaitReady(sd, false, seconds * 1000) == VaskWait::Ready ? 1 : 0;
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
    VaskReadAhead& ahead = readAheadOf(sd);
    uint8_t prefix[4];
    if (!readExactly(ahead, sd, prefix, 4))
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
    return readExactly(ahead, sd, buffer, static_cast<int32_t>(*msglen)) ? 0 : -1;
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
