// Request encoding.
#include "vask/state.h"
#include "vask/wire.h"

namespace {

// Only protocol 1 is accepted; every encoder checks this before writing a byte and otherwise sets
// VASK_EPROTOCOL.
bool protocolKnown(int32_t protocol)
{
    if (protocol == 1)
        return true;
    vaskFail(VASK_EPROTOCOL);
    return false;
}

// A time the wire's 32-bit seconds carry: -1.0 (no end), or from 1970 up to 2038.
bool wireTime(double t)
{
    return t == VASK_OPEN_END || (t >= 0 && t < 2147483648.0);
}

int32_t written(const uint8_t* dest, const uint8_t* end)
{
    return static_cast<int32_t>(end - dest);
}

// Encodes count items one after the other from p on.  The end of the last, or NULL
// when one failed.
template <typename Item>
uint8_t* encodeEach(uint8_t* p, int32_t protocol, const Item* items, int32_t count,
                    int32_t (*encode)(uint8_t*, int32_t, const Item*))
{
    // A null p, whether passed in or produced by a failing item, ends the loop and is returned, so
    // a failure early in a chain of calls carries through to the end.
    for (int32_t i = 0; i < count && p != nullptr; ++i) {
        const int32_t n = encode(p, protocol, &items[i]);
        p = n < 0 ? nullptr : p + n;
    }
    return p;
}

}  // namespace

int32_t vask_EncodeChnReq(uint8_t* dest, int32_t protocol, const VaskChnReq* chn)
{
    if (!protocolKnown(protocol))
        return -1;
    // Both times are checked before anything is written, since the wire carries them in 32-bit
    // seconds.
    if (!wireTime(chn->beg) || !wireTime(chn->end)) {
        vaskLog(UTIL_LOG_ERROR, "%s: time outside the wire's range (%.6f, %.6f)", "vask_EncodeChnReq", chn->beg,
                 chn->end);
        return vaskFail(VASK_ELIMIT);
    }
    VaskWireWriter w(dest);
    // The name is written as exactly VASK_NAMELEN bytes, whatever its text length.
    w.bytes(chn->name, VASK_NAMELEN);
    w.time(chn->beg);
    w.time(chn->end);
    return written(dest, w.position());
}

int32_t vask_EncodeStaReq(uint8_t* dest, int32_t protocol, const VaskStaReq* sta)
{
    if (!protocolKnown(protocol))
        return -1;
    if (!vaskWithinLimit(sta->nchn, VASK_MAXCHN, "vask_EncodeStaReq", "VASK_MAXCHN"))
        return -1;
    VaskWireWriter w(dest);
    w.bytes(sta->name, VASK_NAMELEN);
    w.u16(sta->nchn);
    // The channels follow the station's name and count directly. A failing channel makes the whole
    // station fail with -1, though bytes already written stay in dest.
    const uint8_t* end = encodeEach(w.position(), protocol, sta->chn, sta->nchn, vask_EncodeChnReq);
    return end == nullptr ? -1 : written(dest, end);
}

int32_t vask_EncodeWavReq(uint8_t* dest, int32_t protocol, const VaskWavReq* wave)
{
    if (!protocolKnown(protocol))
        return -1;
    if (!vaskWithinLimit(wave->nsta, VASK_MAXSTA, "vask_EncodeWavReq", "VASK_MAXSTA"))
        return -1;
    VaskWireWriter w(dest);
    w.u16(wave->option1);
    w.u16(wave->option2);
    w.u16(wave->option3);
    w.u16(wave->nsta);
    const uint8_t* end = encodeEach(w.position(), protocol, wave->sta, wave->nsta, vask_EncodeStaReq);
    return end == nullptr ? -1 : written(dest, end);
}

int32_t vask_EncodePreamble(uint8_t* dest, int32_t protocol, const VaskPreamble* preamble)
{
    if (!protocolKnown(protocol))
        return -1;
    VaskWireWriter w(dest);
    w.u32(static_cast<uint32_t>(preamble->client));
    w.u16(preamble->word);
    return written(dest, w.position());
}

// Writes the header fields, the preamble and, for a waveform request, the wave section; only the
// configuration and waveform request codes are accepted.
int32_t vask_EncodeReq(uint8_t* dest, const VaskRequest* request)
{
    if (!protocolKnown(request->protocol))
        return -1;
    if (request->type != VASK_CNF_REQUEST && request->type != VASK_WAV_REQUEST) {
        vaskLog(UTIL_LOG_ERROR, "%s: unrecognized request code %d", "vask_EncodeReq", request->type);
        return vaskFail(VASK_EREQUEST);
    }
    VaskWireWriter w(dest);
    w.u16(request->protocol);
    w.u32(static_cast<uint32_t>(request->type));
    w.u16(request->timeout);
    w.u32(static_cast<uint32_t>(request->sndbuf));
    w.u32(static_cast<uint32_t>(request->rcvbuf));
    uint8_t* end = encodeEach(w.position(), request->protocol, &request->preamble, 1, vask_EncodePreamble);
    if (request->type == VASK_WAV_REQUEST)
        end = encodeEach(end, request->protocol, &request->wave, 1, vask_EncodeWavReq);
    return end == nullptr ? -1 : written(dest, end);
}

int vask_SendReq(SOCKET sd, const VaskRequest* request)
{
    uint8_t* buffer = vaskState().message;
    // The request is encoded 4 bytes into the shared message buffer, which leaves room for
    // vask_SendMsg to put the length prefix in front.
    const int32_t length = vask_EncodeReq(buffer + 4, request);
    if (length < 0)
        return -1;
    return vask_SendMsg(sd, buffer, length);
}
