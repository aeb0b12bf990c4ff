// The signature block.  Signatures are neither made nor verified: frames go out with
// an empty block, and a received block of up to PLEN_MAXSIGLEN bytes is accepted.
#include "plen/plen.h"

#include <cerrno>

bool plenSendSignature(PLEN_HANDLE* ph, PLEN_FRAME* frame)
{
    // The block is always empty, so the 8-byte preamble is the whole block and nothing follows it.
    frame->sigId = 0;
    frame->sigLen = 0;
    uint8_t pre[PLEN_SIG_PREAMBLE_LEN];
    utilPackUINT32(pre, frame->sigId);
    utilPackUINT32(pre + 4, frame->sigLen);
    // Logged before the write, so the log shows the block even when sending fails.
    plenLogSigPreamble(ph, "SEND signature preamble", pre, frame);
    return write_to(ph, pre, sizeof pre);
}

bool plenRecvSignature(PLEN_HANDLE* ph, PLEN_FRAME* frame)
{
    uint8_t pre[PLEN_SIG_PREAMBLE_LEN];
    if (!read_to(ph, pre, sizeof pre)) {
        // errno is saved before logging so the caller sees the read's own error, not one left by
        // mlogMsg or wsaErrorText.
        int error = errno;
        mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: read_to (sig preamble): %s", "plenRecvFrame", wsaErrorText(error));
        errno = error;
        return false;
    }
    utilUnpackUINT32(pre, &frame->sigId);
    utilUnpackUINT32(pre + 4, &frame->sigLen);
    plenLogSigPreamble(ph, "RECV signature preamble", pre, frame);
    // Checked before the payload read because frame->sig holds only PLEN_MAXSIGLEN bytes; the
    // oversized signature stays unread in the stream.
    if (frame->sigLen > PLEN_MAXSIGLEN) {
        mlogMsg(ph->lp, MLOG_ERR, "%s: %s: signature block too big (len=%lu, PLEN_MAXSIGLEN=%lu)!", ph->ident,
                "plenRecvFrame", static_cast<unsigned long>(frame->sigLen),
                static_cast<unsigned long>(PLEN_MAXSIGLEN));
        errno = WSAEINVAL;
        return false;
    }
    if (!read_to(ph, frame->sig, frame->sigLen)) {
        int error = errno;
        mlogMsg(ph->lp, MLOG_ERR, "%s: ERROR: read_to (sig payload): %s", "plenRecvFrame", wsaErrorText(error));
        errno = error;
        return false;
    }
    return true;
}
