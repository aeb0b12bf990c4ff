// Receiving: buffered timed reads and whole frames.
//
// One receive call takes whatever has arrived, up to the room of the handle's
// receive buffer, and frames are cut from there: a stream of small frames costs a
// receive call per buffer, not several per frame.
#include "plen/plen.h"
#include "plen/transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

uint32_t buffered(const PLEN_HANDLE* ph)
{
    return ph->recvEnd - ph->recvPos;
}

const uint8_t* bufferedBytes(const PLEN_HANDLE* ph)
{
    return ph->recvBuf + ph->recvPos;
}

// Receives until at least want (at most PLEN_RECV_BUFLEN) bytes are buffered.  Bytes
// that arrive before a failure stay buffered for the next call.
PlenTransferEnd fill(PLEN_HANDLE* ph, uint32_t want)
{
    if (buffered(ph) >= want)
        return PlenTransferEnd::Done;
    if (ph->recvPos + want > PLEN_RECV_BUFLEN) {
        memmove(ph->recvBuf, bufferedBytes(ph), buffered(ph));
        ph->recvEnd = buffered(ph);
        ph->recvPos = 0;
    }
    auto receive = [ph](size_t) {
        ssize_t n = sockRecv(ph->sd, ph->recvBuf + ph->recvEnd, PLEN_RECV_BUFLEN - ph->recvEnd);
        if (n > 0)
            ph->recvEnd += static_cast<uint32_t>(n);
        return n;
    };
    return plenTransfer(ph, false, want - buffered(ph), "read_to", "ReadBytes", receive);
}

// Hands count buffered bytes to buf.
void take(PLEN_HANDLE* ph, uint8_t* buf, uint32_t count)
{
    memcpy(buf, bufferedBytes(ph), count);
    ph->recvPos += count;
    if (ph->recvPos == ph->recvEnd)
        ph->recvPos = ph->recvEnd = 0;
}

// fill, with the failures reported as read_to reports them.
bool await(PLEN_HANDLE* ph, uint32_t want)
{
    switch (fill(ph, want)) {
    case PlenTransferEnd::Done:
        return true;
    case PlenTransferEnd::TimedOut:
        errno = WSAETIMEDOUT;
        return false;
    case PlenTransferEnd::Closed:
        mlogMsg(ph->lp, plenTroubleLevel(ph), "%s: read: %s", ph->ident, wsaErrorText(WSAECONNRESET));
        plenRetryOrFail(ph, "read_to", "ReadBytes", WSAECONNRESET);  // a reset is never retried
        return false;
    case PlenTransferEnd::Stopped:
    case PlenTransferEnd::Failed:
        break;
    }
    return false;
}

bool recvFailed(PLEN_HANDLE* ph, const char* stage)
{
    int error = errno;
    if (error == WSAEINTR)
        return false;  // a stop is the caller's own doing
    mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: read_to (%s): %s", "plenRecvFrame", stage, wsaErrorText(error));
    errno = error;
    return false;
}

// Waits until the frame whose preamble is buffered, with a payload of len bytes, has
// arrived whole, when it fits the buffer; a longer one is taken as it comes.
bool awaitWholeFrame(PLEN_HANDLE* ph, uint32_t len)
{
    const uint64_t upToSig = uint64_t(PLEN_PREAMBLE_LEN) + len + PLEN_SIG_PREAMBLE_LEN;
    if (upToSig + PLEN_MAXSIGLEN > PLEN_RECV_BUFLEN)
        return true;
    if (!await(ph, static_cast<uint32_t>(upToSig)))
        return recvFailed(ph, buffered(ph) < PLEN_PREAMBLE_LEN + len ? "data payload" : "sig preamble");
    uint32_t sigLen = 0;
    utilUnpackUINT32(bufferedBytes(ph) + upToSig - 4, &sigLen);
    // A signature too long is refused once its preamble is taken.
    if (sigLen <= PLEN_MAXSIGLEN && !await(ph, static_cast<uint32_t>(upToSig + sigLen)))
        return recvFailed(ph, "sig payload");
    return true;
}

}  // namespace

bool read_to(PLEN_HANDLE* ph, uint8_t* buf, size_t count)
{
    if (ph == nullptr || (buf == nullptr && count > 0)) {
        errno = WSAEINVAL;
        return false;
    }
    // What fits the buffer is taken all at once or not at all.
    while (count > 0) {
        const auto piece = static_cast<uint32_t>(std::min<size_t>(count, PLEN_RECV_BUFLEN));
        if (!await(ph, piece))
            return false;
        take(ph, buf, piece);
        buf += piece;
        count -= piece;
    }
    errno = 0;
    return true;
}

bool plenRecvFrame(PLEN_HANDLE* ph, PLEN_FRAME* frame, uint8_t* buf, uint32_t size)
{
    if (ph == nullptr || frame == nullptr || (buf == nullptr && size > 0)) {
        errno = WSAEINVAL;
        return false;
    }
    if (!await(ph, PLEN_PREAMBLE_LEN)) {
        // A quiet or vanished peer, or a stop, is routine for the callers, which decide
        // what to say.
        if (errno == WSAETIMEDOUT || errno == WSAECONNRESET || errno == WSAEINTR)
            return false;
        return recvFailed(ph, "data preamble");
    }
    const uint8_t* pre = bufferedBytes(ph);
    if (memcmp(pre, "PLEN", 4) != 0) {
        ph->recvPos += PLEN_PREAMBLE_LEN;
        mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: PLEN tag missing", "plenRecvFrame");
        errno = WSAEPROTOTYPE;
        return false;
    }
    const uint8_t* p = pre + 4;
    p += utilUnpackUINT32(p, &frame->seqno);
    p += utilUnpackUINT32(p, &frame->type);
    utilUnpackUINT32(p, &frame->len);
    frame->payload = buf;
    if (frame->len <= size && !awaitWholeFrame(ph, frame->len))
        return false;
    uint8_t taken[PLEN_PREAMBLE_LEN];
    take(ph, taken, sizeof taken);
    plenLogPreamble(ph, "RECV preamble", taken, frame);
    if (frame->len > size) {
        mlogMsg(ph->lp, MLOG_ERR, "%s: %s: payload too big (len=%lu, buflen=%lu)!", ph->ident, "plenRecvFrame",
                static_cast<unsigned long>(frame->len), static_cast<unsigned long>(size));
        errno = WSAEINVAL;
        return false;
    }
    if (!read_to(ph, buf, frame->len))
        return recvFailed(ph, "data payload");
    plenLogPayload(ph, "RECV payload", buf, frame->len);
    return plenRecvSignature(ph, frame);
}
