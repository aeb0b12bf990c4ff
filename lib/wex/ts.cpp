// Reading time-series packets: reconnection, resume points, break flag, decompression.
#include "wex/wex.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

const char* const kReadPrefix = "wexReadGenericTS:ReadNextFrame";

// Outcomes of the steps below that end a read without a frame.
enum Outcome { GOT_FRAME, FAILED, COMPLETE, BROKEN };

// What has gone wrong in a row since the last packet of the read.
struct Row {
    int fruitless = 0;   // failures: lost connections, refused re-requests, alerts
    uint32_t tries = 0;  // reconnection tries
};

bool broken(const WEX_HANDLE* h)
{
    return plenStopRequested(&h->attr);
}

// Waits the retry wait; false when a stop cut it short.
bool retryWait(WEX_HANDLE* h)
{
    return plenDelay(h->retryWait, &h->attr);
}

bool triesLeft(const WEX_HANDLE* h, const Row& row)
{
    const uint32_t limit = h->maxReconnects != 0 ? h->maxReconnects : h->attr.maxAttempts;
    return limit == 0 || row.tries < limit;
}

// Gives up the connection after a failure with that error and waits before the next
// try, leaving the error in errno.  True when the fruitless tries are used up.
bool dropFailedConnection(WEX_HANDLE* h, int error, Row& row)
{
    h->ph = plenClose(h->ph);
    retryWait(h);
    errno = error;
    return ++row.fruitless >= WEX_MAX_FRUITLESS_TRIES;
}

// One reconnection try's connection attempt, told to the caller first.
PLEN_HANDLE* tryConnecting(WEX_HANDLE* h, Row& row)
{
    ++row.tries;
    if (h->onReconnect != nullptr)
        h->onReconnect(h->reconnectContext, h->server, h->port, row.tries);
    wexLogMsg(h, MLOG_DEBUG, "contacting %s:%d", h->server, h->port);
    PLEN_ATTR attr = h->attr;
    attr.maxAttempts = 1;  // the tries are counted here, where the caller can hear of them
    return plenOpen(h->server, h->port, &attr, h->lp, h->debug);
}

// Connection attempts spaced by the retry delay until one connects; false with errno
// set when the tries run out, a failure is fatal or a stop comes.
bool connectAgain(WEX_HANDLE* h, Row& row)
{
    for (;;) {
        h->ph = tryConnecting(h, row);
        if (h->ph != nullptr)
            return true;
        int error = errno;
        if (!triesLeft(h, row) || plenErrorLevel(error) > h->attr.retryLevel
            || !plenDelay(h->attr.retryDelay, &h->attr)) {
            errno = error;
            return false;
        }
    }
}

// Opens a new connection and asks again for the incomplete streams of the active
// request, each from the point its last packet moved it to.
Outcome reconnect(WEX_HANDLE* h, Row& row)
{
    WEX_DATA_REQUEST copy;
    if (!wexCopyIncompleteRequest(&h->dreq, &copy))
        return FAILED;
    if (copy.nstreams == 0) {
        // Everything arrived: an empty request would ask the server for nothing.
        wexClearDataRequest(&copy);
        return COMPLETE;
    }
    Outcome outcome = FAILED;
    // errno holds the failure that cost the connection until a try replaces it.
    while (!broken(h) && triesLeft(h, row)) {
        if (!connectAgain(h, row)) {
            int error = errno;
            retryWait(h);
            errno = error;
            break;
        }
        wexLogMsg(h, MLOG_INFO, "reconnected to %s", plenPeerIdent(h->ph));
        int status = 0;
        bool sent = wexSendDataRequest(h, &copy, &status);
        if (sent && status == 0) {
            outcome = GOT_FRAME;
            break;
        }
        // An alert in place of the acknowledgment is a refusal, not a success.
        int error = sent ? WSAECONNABORTED : errno;
        wexLogMsg(h, MLOG_INFO, "error sending request to %s: %s", plenPeerIdent(h->ph),
                  wsaErrorText(error));
        if (dropFailedConnection(h, error, row))
            break;
    }
    if (outcome == GOT_FRAME) {
        wexClearDataRequest(&copy);
    } else {
        // A failed acknowledgment has emptied the active request; the copy keeps every
        // resume point for the caller's next read.
        wexClearDataRequest(&h->dreq);
        h->dreq = copy;
    }
    return broken(h) ? BROKEN : outcome;
}

// Receives the next frame into the handle, reconnecting as needed.
Outcome readNextFrame(WEX_HANDLE* h, Row& row)
{
    for (;;) {
        if (broken(h))
            return BROKEN;
        if (h->ph == nullptr) {
            Outcome o = reconnect(h, row);
            if (o != GOT_FRAME)
                return o;
            continue;
        }
        if (plenRecvFrame(h->ph, &h->frame, h->buf, WEX_FRAME_BUFLEN))
            return GOT_FRAME;
        // A stop keeps the connection: a frame cut short waits whole for the next read.
        if (broken(h))
            return BROKEN;
        int error = errno;
        wexLogMsg(h, MLOG_ERR, "%s: %s: %s", plenPeerIdent(h->ph), kReadPrefix, wsaErrorText(error));
        if (dropFailedConnection(h, error, row))
            return FAILED;
    }
}

int wordSize(uint8_t datatype)
{
    switch (datatype) {
    case WEX_INT8:
        return 1;
    case WEX_INT16:
        return 2;
    case WEX_INT32:
    case WEX_REAL32:
        return 4;
    case WEX_INT64:
    case WEX_REAL64:
        return 8;
    default:
        return 0;
    }
}

WEX_GENERIC_TS* refuse(int error)
{
    errno = error;
    return nullptr;
}

// The sample bytes a packet declares must lie within its data: its sample-size byte is
// the word size of its data type, and n samples of that size fit its byte count.
// Native records carry their own layout and are left to their readers.
bool samplesFit(const WEX_GENERIC_TS* ts)
{
    if (ts->datatype == WEX_OVU8 || ts->datatype == WEX_OVU10)
        return true;
    int size = wordSize(ts->datatype);
    if (size != 0 && ts->size != size)
        return false;
    if (size == 0)
        size = ts->size;
    if (static_cast<uint64_t>(ts->nsamp) * size > ts->nbytes)
        return false;
    return ts->nbytes == 0 || ts->data != nullptr;
}

// An uncompressed packet made usable in place.
WEX_GENERIC_TS* swapInPlace(WEX_GENERIC_TS* ts)
{
    if (!samplesFit(ts))
        return refuse(WSAEINVAL);
    if (ts->order == 0 || ts->datatype == WEX_OVU8 || ts->datatype == WEX_OVU10)
        return ts;
    int size = wordSize(ts->datatype);
    if (size == 0)
        return refuse(WSAEINVAL);
    if (size == 2)
        utilSwapUINT16(reinterpret_cast<uint16_t*>(ts->data), ts->nsamp);
    else if (size == 4)
        utilSwapUINT32(reinterpret_cast<uint32_t*>(ts->data), ts->nsamp);
    else if (size == 8)
        utilSwapUINT64(reinterpret_cast<uint64_t*>(ts->data), ts->nsamp);
    ts->order = 0;
    return ts;
}

// The native header the data of a compressed packet starts with: its length in the
// packet and in the output (whose samples start on a 4-byte boundary); false when
// the data type and compression cannot be decompressed.
bool nativeHeader(const WEX_GENERIC_TS* ts, uint32_t* inLen, uint32_t* outLen)
{
    if (ts->compress != WEX_COMPRESS_FIRST_DIFF)
        return false;
    switch (ts->datatype) {
    case WEX_INT32:
        *inLen = *outLen = 0;
        return true;
    case WEX_OVU8:
        *inLen = 60;
        *outLen = 64;
        return true;
    case WEX_OVU10:
        *inLen = *outLen = 64;
        return true;
    default:
        return false;
    }
}

WEX_GENERIC_TS* decompress(WEX_GENERIC_TS* ts, WEX_GENERIC_TS* out)
{
    uint32_t inHdr = 0, outHdr = 0;
    if (!nativeHeader(ts, &inHdr, &outHdr))
        return refuse(WSAEOPNOTSUPP);
    // Every code takes at least one byte, so n above the code bytes cannot decode.
    if (ts->nbytes < inHdr || ts->data == nullptr || ts->nsamp > ts->nbytes - inHdr)
        return refuse(WSAEINVAL);
    if (ts->datatype == WEX_OVU10 && (ts->data[56] & 0x33) != 0)
        return refuse(WSAEOPNOTSUPP);
    uint64_t size = static_cast<uint64_t>(ts->nsamp) * 4 + outHdr;
    // An empty packet still gets a buffer, so the output never points nowhere.
    if (!CheckAllocation(out, std::max<uint64_t>(size, 1)))
        return refuse(WSAEINVAL);
    uint8_t* data = out->data;
    uint32_t capacity = out->capacity;
    int keep = out->keep;
    *out = *ts;
    out->data = data;
    out->capacity = capacity;
    out->keep = keep;
    memcpy(data, ts->data, inHdr);
    memset(data + inHdr, 0, outHdr - inHdr);
    auto* samples = reinterpret_cast<int32_t*>(data + outHdr);
    errno = 0;
    utilDecompressINT32(samples, ts->data + inHdr, static_cast<int32_t>(ts->nsamp), ts->nbytes - inHdr);
    if (errno != 0)
        return refuse(WSAEINVAL);
    if (outHdr > 0) {
        // Native records keep their samples big-endian, as their readers expect.
        for (uint32_t i = 0; i < ts->nsamp; ++i)
            samples[i] = static_cast<int32_t>(htonl(static_cast<uint32_t>(samples[i])));
    } else {
        out->order = 0;
    }
    out->nbytes = static_cast<uint32_t>(size);
    out->size = 4;
    out->compress = WEX_COMPRESS_NONE;
    return out;
}

// Unpacks, tracks and (when asked) decompresses the packet in the handle's frame.
WEX_GENERIC_TS* takePacket(WEX_HANDLE* h, int* status)
{
    *status = WEX_READ_FAILED;
    if (wexUnpackGenericTS(h->frame.payload, h->frame.len, h->raw) < 0) {
        wexLogMsg(h, MLOG_ERR, "%s: %s: unusable packet of %lu bytes", "wexReadGenericTS", plenPeerIdent(h->ph),
                  static_cast<unsigned long>(h->frame.len));
        errno = WSAEINVAL;
        return nullptr;
    }
    wexUpdateStreamRequest(h, h->raw);
    WEX_GENERIC_TS* ts = h->decompress ? wexDecompressGenericTS(h->raw, h->ts) : h->raw;
    if (ts != nullptr) {
        *status = WEX_READ_PACKET;
        errno = 0;
    }
    return ts;
}

}  // namespace

WEX_GENERIC_TS* wexReadGenericTS(WEX_HANDLE* h, int* status)
{
    if (status == nullptr) {
        errno = WSAEINVAL;
        return nullptr;
    }
    if (h == nullptr) {
        *status = WEX_READ_FAILED;
        errno = WSAEINVAL;
        return nullptr;
    }
    Row row;
    for (;;) {
        Outcome o = readNextFrame(h, row);
        if (o != GOT_FRAME) {
            *status = o == BROKEN ? WEX_READ_BROKEN : o == COMPLETE ? WEX_READ_COMPLETE : WEX_READ_FAILED;
            if (o != FAILED)
                errno = 0;
            return nullptr;
        }
        const uint32_t type = h->frame.type;
        if (type == WEX_TYPE_GENERIC_TS)
            return takePacket(h, status);
        if (type == PLEN_TYPE_HEARTBEAT) {
            wexLogMsg(h, MLOG_DEBUG, "%s: %s: heartbeat", "wexReadGenericTS", plenPeerIdent(h->ph));
            continue;
        }
        if (type != PLEN_TYPE_ALERT) {
            wexLogMsg(h, MLOG_DEBUG, "%s: %s: frame type %lu ignored", "wexReadGenericTS", plenPeerIdent(h->ph),
                      static_cast<unsigned long>(type));
            continue;
        }
        long code = plenAlertCode(&h->frame);
        wexLogMsg(h, MLOG_DEBUG, "%s: %s: %s", "wexReadGenericTS", plenPeerIdent(h->ph),
                  code < 0 ? "malformed alert" : plenAlertString(static_cast<uint32_t>(code)));
        h->ph = plenClose(h->ph);
        if (code == PLEN_ALERT_REQUEST_COMPLETE) {
            *status = WEX_READ_COMPLETE;
            errno = 0;
            return nullptr;
        }
        retryWait(h);
        if (++row.fruitless >= WEX_MAX_FRUITLESS_TRIES) {
            *status = WEX_READ_FAILED;
            errno = WSAECONNABORTED;
            return nullptr;
        }
    }
}

WEX_HANDLE* wexSetBreakFlag(WEX_HANDLE* h, unsigned char value)
{
    if (h != nullptr)
        h->breakFlag = value;
    return h;
}

unsigned char wexGetBreakFlag(WEX_HANDLE* h)
{
    return h != nullptr ? h->breakFlag.load() : 0;
}

void wexUpdateStreamRequest(WEX_HANDLE* h, const WEX_GENERIC_TS* ts)
{
    if (h == nullptr || ts == nullptr)
        return;
    WEX_STREAM_REQUEST* req = wexFindStreamRequest(ts, &h->dreq);
    if (req == nullptr)
        return;
    if (h->dreq.policy == WEX_POLICY_MIN_DELAY) {
        req->begin = WEX_TIME_NEWEST;
    } else {
        double interval = wexSampleInterval(ts->factor, ts->multiplier);
        // With an unknown rate, resume just past the last sample rather than at it.
        req->begin = interval > 0 ? ts->tols + interval : std::nextafter(ts->tols, INFINITY);
    }
    // An open end (or any other special code) never completes a stream.
    req->status = req->end >= 0 && req->begin > req->end ? WEX_STREAM_COMPLETE : WEX_STREAM_INCOMPLETE;
}

WEX_GENERIC_TS* wexDecompressGenericTS(WEX_GENERIC_TS* ts, WEX_GENERIC_TS* out)
{
    if (ts == nullptr || out == nullptr)
        return refuse(WSAEINVAL);
    if (ts->compress == WEX_COMPRESS_NONE)
        return swapInPlace(ts);
    return decompress(ts, out);
}
