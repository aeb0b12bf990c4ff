// Request encoding.
#include "vask/state.h"
#include "vask/wire.h"

namespace {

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

int32_t written(const uint8_t* dest, const VaskWireWriter& w)
{
    return static_cast<int32_t>(w.position() - dest);
}

}  // namespace

int32_t vask_EncodeChnReq(uint8_t* dest, int32_t protocol, const VaskChnReq* chn)
{
    if (!protocolKnown(protocol))
        return -1;
    if (!wireTime(chn->beg) || !wireTime(chn->end)) {
        util_log(UTIL_LOG_ERROR, "%s: time outside the wire's range (%.6f, %.6f)", "vask_EncodeChnReq", chn->beg,
                 chn->end);
        return vaskFail(VASK_ELIMIT);
    }
    VaskWireWriter w(dest);
    w.bytes(chn->name, VASK_NAMELEN);
    w.time(chn->beg);
    w.time(chn->end);
    return written(dest, w);
}

int32_t vask_EncodeStaReq(uint8_t* dest, int32_t protocol, const VaskStaReq* sta)
{
    if (!protocolKnown(protocol))
        return -1;
    if (sta->nchn < 0 || sta->nchn > VASK_MAXCHN) {
        util_log(UTIL_LOG_ERROR, "%s: increase VASK_MAXCHN (%d) to %d", "vask_EncodeStaReq", VASK_MAXCHN, sta->nchn);
        return vaskFail(VASK_ELIMIT);
    }
    VaskWireWriter w(dest);
    w.bytes(sta->name, VASK_NAMELEN);
    w.u16(sta->nchn);
    uint8_t* p = w.position();
    for (int32_t i = 0; i < sta->nchn; ++i) {
        const int32_t n = vask_EncodeChnReq(p, protocol, &sta->chn[i]);
        if (n < 0)
            return -1;
        p += n;
    }
    return static_cast<int32_t>(p - dest);
}

int32_t vask_EncodeWavReq(uint8_t* dest, int32_t protocol, const VaskWavReq* wave)
{
    if (!protocolKnown(protocol))
        return -1;
    if (wave->nsta < 0 || wave->nsta > VASK_MAXSTA) {
        util_log(UTIL_LOG_ERROR, "%s: increase VASK_MAXSTA (%d) to %d", "vask_EncodeWavReq", VASK_MAXSTA, wave->nsta);
        return vaskFail(VASK_ELIMIT);
    }
    VaskWireWriter w(dest);
    w.u16(wave->option1);
    w.u16(wave->option2);
    w.u16(wave->option3);
    w.u16(wave->nsta);
    uint8_t* p = w.position();
    for (int32_t i = 0; i < wave->nsta; ++i) {
        const int32_t n = vask_EncodeStaReq(p, protocol, &wave->sta[i]);
        if (n < 0)
            return -1;
        p += n;
    }
    return static_cast<int32_t>(p - dest);
}

int32_t vask_EncodePreamble(uint8_t* dest, int32_t protocol, const VaskPreamble* preamble)
{
    if (!protocolKnown(protocol))
        return -1;
    VaskWireWriter w(dest);
    w.u32(static_cast<uint32_t>(preamble->client));
    w.u16(preamble->word);
    return written(dest, w);
}

int32_t vask_EncodeReq(uint8_t* dest, const VaskRequest* request)
{
    if (!protocolKnown(request->protocol))
        return -1;
    if (request->type != VASK_CNF_REQUEST && request->type != VASK_WAV_REQUEST) {
        util_log(UTIL_LOG_ERROR, "%s: unrecognized request code %d", "vask_EncodeReq", request->type);
        return vaskFail(VASK_EREQUEST);
    }
    VaskWireWriter w(dest);
    w.u16(request->protocol);
    w.u32(static_cast<uint32_t>(request->type));
    w.u16(request->timeout);
    w.u32(static_cast<uint32_t>(request->sndbuf));
    w.u32(static_cast<uint32_t>(request->rcvbuf));
    uint8_t* p = w.position();
    int32_t n = vask_EncodePreamble(p, request->protocol, &request->preamble);
    if (n < 0)
        return -1;
    p += n;
    if (request->type == VASK_WAV_REQUEST) {
        n = vask_EncodeWavReq(p, request->protocol, &request->wave);
        if (n < 0)
            return -1;
        p += n;
    }
    return static_cast<int32_t>(p - dest);
}

int vask_SendReq(SOCKET sd, const VaskRequest* request)
{
    uint8_t* buffer = vaskState().message;
    const int32_t length = vask_EncodeReq(buffer + 4, request);
    if (length < 0)
        return -1;
    return vask_SendMsg(sd, buffer, length);
}
