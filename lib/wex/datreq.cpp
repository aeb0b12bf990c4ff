// Data requests: records, the frames of a request and the server's acknowledgment.
#include "wex/wex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Prefix of every error logged while an acknowledgment is being read.
const char* const kAckPrefix = "wexSendDataRequest:ReceiveDataRequestAcknowledgment";

// A sequence number whose signature is 0, as wexInitDataRequest leaves it, sends no frame at all
// and counts as success.
bool sendSeqno(PLEN_HANDLE* ph, uint32_t type, const WEX_SEQNO* seqno)
{
    if (seqno->signature == 0)
        return true;
    uint8_t buf[WEX_SEQNO_LEN];
    PLEN_FRAME frame{};
    frame.type = type;
    frame.len = static_cast<uint32_t>(wexPackSeqno(buf, seqno));
    frame.payload = buf;
    return plenSendFrame(ph, &frame);
}

// The frame length is whatever wexPackStreamReq reports, into a buffer of WEX_STREAM_REQ_LEN
// bytes.
bool sendStreamReq(PLEN_HANDLE* ph, const WEX_STREAM_REQUEST* req)
{
    uint8_t buf[WEX_STREAM_REQ_LEN];
    PLEN_FRAME frame{};
    frame.type = WEX_TYPE_STREAM_REQ;
    frame.len = static_cast<uint32_t>(wexPackStreamReq(buf, req));
    frame.payload = buf;
    return plenSendFrame(ph, &frame);
}

// Replaces dreq's streams by count fresh ones; false when memory runs out.
bool allocStreams(WEX_DATA_REQUEST* dreq, uint32_t count)
{
    // The old array is freed first so a replaced request leaks nothing; if calloc then fails,
    // nstreams stays 0 so the pointer and the count still agree.
    free(dreq->streams);
    dreq->streams = nullptr;
    dreq->nstreams = 0;
    if (count == 0)
        return true;
    dreq->streams = static_cast<WEX_STREAM_REQUEST*>(calloc(count, sizeof(WEX_STREAM_REQUEST)));
    if (dreq->streams == nullptr)
        return false;
    dreq->nstreams = count;
    return true;
}

// The nodes must each hold a whole WEX_STREAM_REQUEST, as wexAppendStreamReq appends them; the
// copy stops at whichever ends first, the list or the array.
bool wexCopyStreamListToDataRequest(UTIL_LIST* list, WEX_DATA_REQUEST* dreq)
{
    if (!allocStreams(dreq, static_cast<uint32_t>(list->count)))
        return false;
    uint32_t i = 0;
    for (UTIL_LIST_NODE* node = utilListFirstNode(list); node != nullptr && i < dreq->nstreams;
         node = utilListNextNode(node))
        memcpy(&dreq->streams[i++], node->data, sizeof(WEX_STREAM_REQUEST));
    return true;
}

// A 32-bit option of the acknowledgment; false when the payload is not 4 bytes.
bool takeOption(const PLEN_FRAME& frame, uint32_t* option)
{
    // Any other payload size is a protocol error for the caller to report, and the option is left
    // unchanged.
    if (frame.len != 4)
        return false;
    utilUnpackUINT32(frame.payload, option);
    return true;
}

bool takeSeqno(const PLEN_FRAME& frame, WEX_SEQNO* seqno)
{
    // A wrong length leaves the sequence number untouched and reports false.
    if (frame.len != WEX_SEQNO_LEN)
        return false;
    wexUnpackSeqno(frame.payload, seqno);
    return true;
}

// Unpacks the stream request held in h->frame and appends it to h->ackList. The first appended
// record fixes h->ackType; a later frame of another type fails with WSAEPROTOTYPE, and a failed
// append fails with WSAEINVAL.
bool wexAppendStreamReq(WEX_HANDLE* h)
{
    WEX_STREAM_REQUEST req{};
    wexUnpackStreamReq(h->frame.payload, &req);
    req.status = WEX_STREAM_INCOMPLETE;
    if (h->ackList.count == 0)
        h->ackType = h->frame.type;
    if (h->frame.type != h->ackType || !utilListAppend(&h->ackList, &req, sizeof req)) {
        int error = h->frame.type != h->ackType ? WSAEPROTOTYPE : WSAEINVAL;
        wexLogMsg(h, MLOG_ERR, "%s: wexAppendStreamReq: %s", kAckPrefix, wsaErrorText(error));
        errno = error;
        return false;
    }
    return true;
}

// Records the acknowledgment code in status and the error in errno, and returns false so that
// callers can return its result directly.
bool ackFailed(int* status, int code, int error)
{
    *status = code;
    errno = error;
    return false;
}

// Takes one acknowledgment frame into the active request.  1 = go on, 0 = end,
// -1 = failed (status set).
int takeAckFrame(WEX_HANDLE* h, int* status)
{
    const PLEN_FRAME& f = h->frame;
    WEX_DATA_REQUEST& d = h->dreq;
    bool ok = true;
    switch (f.type) {
    // The end frame closes the acknowledgment normally.
    case WEX_TYPE_END:
        return 0;
    case PLEN_TYPE_ALERT:
        *status = static_cast<int>(plenAlertCode(&f));
        // A non-negative alert code also ends the acknowledgment, with that code left in status;
        // wexInitiateDataRequest treats any nonzero status as a refusal. A negative code falls
        // through to the size-error path.
        if (*status >= 0)
            return 0;
        ok = false;
        break;
    // Heartbeats only keep the link alive and change nothing.
    case PLEN_TYPE_HEARTBEAT:
        return 1;
    // The server's format, compression and policy replace the values that were sent.
    case WEX_TYPE_FORMAT:
        ok = takeOption(f, &d.format);
        break;
    case WEX_TYPE_COMPRESS:
        ok = takeOption(f, &d.compress);
        break;
    case WEX_TYPE_POLICY:
        ok = takeOption(f, &d.policy);
        break;
    case WEX_TYPE_BEG_SEQNO:
        ok = takeSeqno(f, &d.begSeqno);
        break;
    case WEX_TYPE_END_SEQNO:
        ok = takeSeqno(f, &d.endSeqno);
        break;
    case WEX_TYPE_STREAM_REQ:
        if (f.len != WEX_STREAM_REQ_LEN)
            ok = false;
        else if (!wexAppendStreamReq(h)) {
            // wexAppendStreamReq has already logged and set errno; ackFailed passes that errno on
            // unchanged.
            ackFailed(status, WEX_ACK_INTERNAL, errno);
            return -1;
        }
        break;
    default:
        wexLogMsg(h, MLOG_ERR, "%s: unexpected type %lu frame received", kAckPrefix,
                  static_cast<unsigned long>(f.type));
        ackFailed(status, WEX_ACK_UNEXPECTED, WSAEPROTOTYPE);
        return -1;
    }
    // The log names both the frame type and its length, so a size mismatch can be told from a bad
    // code.
    if (!ok) {
        wexLogMsg(h, MLOG_ERR, "%s: type %lu frame of %lu bytes", kAckPrefix, static_cast<unsigned long>(f.type),
                  static_cast<unsigned long>(f.len));
        ackFailed(status, WEX_ACK_UNEXPECTED, WSAEINVAL);
        return -1;
    }
    return 1;
}

// Empties h->ackList and h->dreq first, so the request the server acknowledges replaces any
// earlier one. Frames are then read until an end or a non-negative alert. Only after that are the
// collected stream requests moved into h->dreq in arrival order.
bool receiveAcknowledgment(WEX_HANDLE* h, int* status)
{
    utilListDestroy(&h->ackList);
    utilListInit(&h->ackList);
    wexClearDataRequest(&h->dreq);
    for (;;) {
        if (!plenRecvFrame(h->ph, &h->frame, h->buf, WEX_FRAME_BUFLEN))
            return ackFailed(status, WEX_ACK_IOERR, errno);
        int more = takeAckFrame(h, status);
        if (more < 0)
            return false;
        if (more == 0)
            break;
    }
    // On failure here, status becomes WEX_ACK_INTERNAL even though every frame arrived.
    if (!wexCopyStreamListToDataRequest(&h->ackList, &h->dreq)) {
        wexLogMsg(h, MLOG_ERR, "%s: wexCopyStreamListToDataRequest: %s", kAckPrefix, wsaErrorText(WSAEINVAL));
        return ackFailed(status, WEX_ACK_INTERNAL, WSAEINVAL);
    }
    for (uint32_t i = 0; i < h->dreq.nstreams; ++i)
        h->dreq.streams[i].status = WEX_STREAM_INCOMPLETE;
    // Success always leaves errno at 0, whatever the calls inside set on the way.
    errno = 0;
    return true;
}

}  // namespace

// Sets the defaults and drops streams without freeing them, so a request that owns an array must
// go through wexClearDataRequest instead.
void wexInitDataRequest(WEX_DATA_REQUEST* dreq)
{
    if (dreq == nullptr)
        return;
    // A zero signature keeps both sequence numbers from being sent by sendSeqno.
    dreq->begSeqno = WEX_SEQNO{};
    dreq->endSeqno = WEX_SEQNO{};
    dreq->policy = WEX_POLICY_MIN_GAP;
    dreq->format = WEX_FORMAT_GENERIC;
    dreq->compress = WEX_COMPRESS_FIRST_DIFF;
    dreq->nstreams = 0;
    dreq->streams = nullptr;
}

// Frees the stream array, then restores the defaults so the struct can be reused.
void wexClearDataRequest(WEX_DATA_REQUEST* dreq)
{
    if (dreq == nullptr)
        return;
    free(dreq->streams);
    wexInitDataRequest(dreq);
}

// Accepts null. It returns nullptr so callers can clear their pointer in the same statement.
WEX_DATA_REQUEST* wexFreeDataRequest(WEX_DATA_REQUEST* dreq)
{
    wexClearDataRequest(dreq);
    free(dreq);
    return nullptr;
}

// Returns dreq unchanged so setter calls can be chained; a null dreq is passed through.
WEX_DATA_REQUEST* wexSetDataRequestFormat(WEX_DATA_REQUEST* dreq, uint32_t format)
{
    if (dreq != nullptr)
        dreq->format = format;
    return dreq;
}

WEX_DATA_REQUEST* wexSetDataRequestCompress(WEX_DATA_REQUEST* dreq, uint32_t compress)
{
    if (dreq != nullptr)
        dreq->compress = compress;
    return dreq;
}

// Both times stay WEX_TIME_UNSET, so each stream carries no time bounds.
WEX_DATA_REQUEST* AllocSimpleRequest(const char* specifier)
{
    return wexAllocSimpleDataRequest(WEX_TIME_UNSET, WEX_TIME_UNSET, specifier);
}

// Builds one stream request per name the specifier expands to, all with the same begin and end,
// and each marked incomplete. For example, "S1.C1+S2.C2.L" gives two streams, and the first gets
// loc "  ". If any allocation fails the result is null; the name list is destroyed on every path
// past the expansion.
WEX_DATA_REQUEST* wexAllocSimpleDataRequest(double begin, double end, const char* specifier)
{
    UTIL_LIST* names = wexExpandStreamNameSpecifier(specifier);
    if (names == nullptr)
        return nullptr;
    auto* dreq = static_cast<WEX_DATA_REQUEST*>(malloc(sizeof(WEX_DATA_REQUEST)));
    if (dreq != nullptr) {
        wexInitDataRequest(dreq);
        if (!allocStreams(dreq, static_cast<uint32_t>(names->count)))
            dreq = wexFreeDataRequest(dreq);
    }
    for (uint32_t i = 0; dreq != nullptr && i < dreq->nstreams; ++i) {
        // Indexed access relies on the array view that wexExpandStreamNameSpecifier sets on the
        // list.
        memcpy(&dreq->streams[i].name, names->array[i], sizeof(WEX_STREAM_NAME));
        dreq->streams[i].begin = begin;
        dreq->streams[i].end = end;
        dreq->streams[i].status = WEX_STREAM_INCOMPLETE;
    }
    utilListDestroy(names);
    return dreq;
}

WEX_DATA_REQUEST* wexAllocDefaultDataRequest()
{
    // Asks for every stream, starting at the newest data, with no end time.
    return wexAllocSimpleDataRequest(WEX_TIME_NEWEST, WEX_TIME_NO_END, "*.*.*");
}

// Returns the first stream request whose name equals ts->name under wexStreamNameMatch. That test
// compares text exactly, so a wildcard request matches only a series whose name has the same
// wildcard text. No match returns null and leaves errno unchanged.
WEX_STREAM_REQUEST* wexFindStreamRequest(const WEX_GENERIC_TS* ts, WEX_DATA_REQUEST* dreq)
{
    if (ts == nullptr || dreq == nullptr) {
        errno = WSAEINVAL;
        return nullptr;
    }
    for (uint32_t i = 0; i < dreq->nstreams; ++i)
        if (wexStreamNameMatch(&dreq->streams[i].name, &ts->name))
            return &dreq->streams[i];
    return nullptr;
}

// Fills copy with only the streams still incomplete, in their original order. It takes policy,
// format and compression along, but leaves the sequence numbers at zero, so they are not sent
// again. For example, streams that are complete, incomplete and incomplete give a copy of two. Any
// array that copy owned is overwritten by the initialisation, not freed.
bool wexCopyIncompleteRequest(const WEX_DATA_REQUEST* dreq, WEX_DATA_REQUEST* copy)
{
    if (dreq == nullptr || copy == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    wexInitDataRequest(copy);
    copy->policy = dreq->policy;
    copy->format = dreq->format;
    copy->compress = dreq->compress;
    uint32_t count = 0;
    // The first pass counts the incomplete streams so that the array can be sized exactly before
    // the second pass fills it.
    for (uint32_t i = 0; i < dreq->nstreams; ++i)
        count += dreq->streams[i].status == WEX_STREAM_INCOMPLETE;
    if (!allocStreams(copy, count))
        return false;
    uint32_t j = 0;
    for (uint32_t i = 0; i < dreq->nstreams; ++i)
        if (dreq->streams[i].status == WEX_STREAM_INCOMPLETE)
            copy->streams[j++] = dreq->streams[i];
    return true;
}

bool wexPlenSendDataRequest(PLEN_HANDLE* ph, const WEX_DATA_REQUEST* dreq)
{
    if (ph == nullptr || dreq == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    // The frames go in a fixed order: any set sequence numbers, then format, compression and
    // policy, then one frame per stream and a closing end frame carrying 0. The first failed send
    // stops the request and leaves errno from plenSendFrame or plenSendUINT32Message.
    if (!sendSeqno(ph, WEX_TYPE_BEG_SEQNO, &dreq->begSeqno) || !sendSeqno(ph, WEX_TYPE_END_SEQNO, &dreq->endSeqno)
        || !plenSendUINT32Message(ph, WEX_TYPE_FORMAT, dreq->format)
        || !plenSendUINT32Message(ph, WEX_TYPE_COMPRESS, dreq->compress)
        || !plenSendUINT32Message(ph, WEX_TYPE_POLICY, dreq->policy))
        return false;
    for (uint32_t i = 0; i < dreq->nstreams; ++i)
        if (!sendStreamReq(ph, &dreq->streams[i]))
            return false;
    return plenSendUINT32Message(ph, WEX_TYPE_END, 0);
}

bool wexSendDataRequest(WEX_HANDLE* h, const WEX_DATA_REQUEST* dreq, int* status)
{
    if (status == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    *status = 0;
    if (h == nullptr || dreq == nullptr || h->ph == nullptr)
        return ackFailed(status, WEX_ACK_INTERNAL, WSAEINVAL);
    if (!wexPlenSendDataRequest(h->ph, dreq)) {
        // errno is saved before logging, so the send's error, not one from the logging call,
        // reaches the caller.
        int error = errno;
        wexLogMsg(h, MLOG_ERR, "%s: wexPlenSendDataRequest failed", "wexSendDataRequest");
        return ackFailed(status, WEX_ACK_IOERR, error);
    }
    return receiveAcknowledgment(h, status);
}
