// Receiving: timed reads and whole frames.
#include "plen/plen.h"
#include "plen/transfer.h"

#include <cerrno>
#include <cstring>

namespace {

bool recvFailed(PLEN_HANDLE* ph, const char* stage)
{
    int error = errno;
    mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: read_to (%s): %s", "plenRecvFrame", stage, wsaErrorText(error));
    errno = error;
    return false;
}

}  // namespace

bool read_to(PLEN_HANDLE* ph, uint8_t* buf, size_t count)
{
    if (ph == nullptr || (buf == nullptr && count > 0)) {
        errno = WSAEINVAL;
        return false;
    }
    auto receiveSome = [&](size_t done, size_t left) { return sockRecv(ph->sd, buf + done, left); };
    switch (plenTransfer(ph, false, count, "read_to", "ReadBytes", receiveSome)) {
    case PlenTransferEnd::Done:
        return true;
    case PlenTransferEnd::TimedOut:
        errno = WSAETIMEDOUT;
        return false;
    case PlenTransferEnd::Closed:
        mlogMsg(ph->lp, plenTroubleLevel(ph), "%s: read: %s", ph->ident, wsaErrorText(WSAECONNRESET));
        plenRetryOrFail(ph, "read_to", "ReadBytes", WSAECONNRESET);  // a reset is never retried
        return false;
    case PlenTransferEnd::Failed:
        break;
    }
    return false;
}

bool plenRecvFrame(PLEN_HANDLE* ph, PLEN_FRAME* frame, uint8_t* buf, uint32_t size)
{
    if (ph == nullptr || frame == nullptr || (buf == nullptr && size > 0)) {
        errno = WSAEINVAL;
        return false;
    }
    uint8_t pre[PLEN_PREAMBLE_LEN];
    if (!read_to(ph, pre, sizeof pre)) {
        // A quiet or vanished peer is routine for the callers, which decide what to say.
        if (errno == WSAETIMEDOUT || errno == WSAECONNRESET)
            return false;
        return recvFailed(ph, "data preamble");
    }
    if (memcmp(pre, "PLEN", 4) != 0) {
        mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: PLEN tag missing", "plenRecvFrame");
        errno = WSAEPROTOTYPE;
        return false;
    }
    const uint8_t* p = pre + 4;
    p += utilUnpackUINT32(p, &frame->seqno);
    p += utilUnpackUINT32(p, &frame->type);
    utilUnpackUINT32(p, &frame->len);
    frame->payload = buf;
    plenLogPreamble(ph, "RECV preamble", pre, frame);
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
