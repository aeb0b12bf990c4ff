// Sending: timed writes and whole frames.
#include "plen/plen.h"
#include "plen/transfer.h"

#include <cerrno>

namespace {

// Logs the error at the handle's trouble level and leaves it in errno. The result of
// plenRetryOrFail is dropped, so the caller always gets false.
bool writeFailed(PLEN_HANDLE* ph, const char* call, int error)
{
    plenRetryOrFail(ph, "write_to", call, error);  // never retried: timeouts and resets
    return false;
}

}  // namespace

// A null handle fails with WSAEINVAL and logs nothing. A count of 0 succeeds before buf is
// checked, so a null buf with count 0 is accepted. For Stopped and Failed, errno stays as
// plenTransfer left it: WSAEINTR for a stop.
bool write_to(PLEN_HANDLE* ph, const uint8_t* buf, size_t count)
{
    if (ph == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    if (count == 0)
        return true;
    if (buf == nullptr) {
        mlogMsg(ph->lp, plenTroubleLevel(ph), "%s: NULL buf!", ph->ident);
        errno = WSAEINVAL;
        return false;
    }
    // Each send starts at buf + done and offers all the rest, so a partial send only advances done
    // inside plenTransfer.
    auto sendSome = [&](size_t done) { return sockSend(ph->sd, buf + done, count - done); };
    switch (plenTransfer(ph, true, count, "write_to", "write", sendSome)) {
    case PlenTransferEnd::Done:
        return true;
    case PlenTransferEnd::TimedOut:
        return writeFailed(ph, "select", WSAETIMEDOUT);
    case PlenTransferEnd::Closed:
        return writeFailed(ph, "write", WSAECONNRESET);
    case PlenTransferEnd::Stopped:
    case PlenTransferEnd::Failed:
        break;
    }
    return false;
}

// The preamble is the tag "PLEN" followed by seqno, type and len, each as a big-endian 32-bit
// value. The payload follows, then the signature.
bool plenSendFrame(PLEN_HANDLE* ph, PLEN_FRAME* frame)
{
    if (ph == nullptr || frame == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    // Holding the lock keeps one frame's seqno, preamble, payload and signature together when
    // several threads send on the handle. The mutex must be recursive because the traffic log
    // locks it again from inside.
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    // This overwrites any seqno the caller set. The counter advances even if a later write fails.
    frame->seqno = ph->seqno++;
    uint8_t pre[PLEN_PREAMBLE_LEN];
    uint8_t* p = pre + utilPackBytes(pre, "PLEN", 4);
    p += utilPackUINT32(p, frame->seqno);
    p += utilPackUINT32(p, frame->type);
    utilPackUINT32(p, frame->len);
    plenLogPreamble(ph, "SEND preamble", pre, frame);
    if (!write_to(ph, pre, sizeof pre))
        return false;
    plenLogPayload(ph, "SEND payload", frame->payload, frame->len);
    // The signature is sent only after the whole payload has gone out.
    return write_to(ph, frame->payload, frame->len) && plenSendSignature(ph, frame);
}

// The value travels as 4 big-endian bytes: 258 is sent as 00 00 01 02.
bool plenSendUINT32Message(PLEN_HANDLE* ph, uint32_t type, uint32_t value)
{
    uint8_t buf[4];
    utilPackUINT32(buf, value);
    PLEN_FRAME frame{};
    frame.type = type;
    frame.len = sizeof buf;
    frame.payload = buf;
    return plenSendFrame(ph, &frame);
}

// The zeroed frame has len 0 and a null payload, so write_to returns true at count 0 without
// touching the payload.
bool plenSendEmptyMessage(PLEN_HANDLE* ph, uint32_t type)
{
    PLEN_FRAME frame{};
    frame.type = type;
    return plenSendFrame(ph, &frame);
}
