// The client handshake: process ids, timeout and socket buffer sizes.
#include "plen/plen.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint32_t kClientParams = 4;
constexpr uint32_t kClientHandshakeLen = 4 + kClientParams * 12;

uint8_t* packParam(uint8_t* p, uint32_t type, uint32_t value)
{
    p += utilPackUINT32(p, type);
    p += utilPackUINT32(p, 4);
    return p + utilPackUINT32(p, value);
}

// Applies one parameter whose value (len bytes, at least 4) starts at value.
void applyParam(PLEN_HANDLE* ph, uint32_t type, uint32_t len, const uint8_t* value)
{
    uint32_t v = 0;
    if (type >= PLEN_PARAM_PID && type <= PLEN_PARAM_RCVBUF) {
        if (len < 4)
            return;  // too short to hold the value it names
        utilUnpackUINT32(value, &v);
    }
    switch (type) {
    case PLEN_PARAM_PID:
        ph->pid = v;
        break;
    case PLEN_PARAM_TIMEOUT:
        // A zero or "negative" timeout would turn every wait into a failure or a hang.
        if (v >= PLEN_MIN_SERVER_TIMEOUT && v <= PLEN_MAX_SERVER_TIMEOUT)
            ph->attr.timeout = static_cast<int32_t>(v);
        break;
    case PLEN_PARAM_SNDBUF:
        ph->attr.sndbuf = static_cast<int32_t>(v);
        break;
    case PLEN_PARAM_RCVBUF:
        ph->attr.rcvbuf = static_cast<int32_t>(v);
        break;
    default:
        mlogMsg(ph->lp, MLOG_WARNING, "skip unknown handshake parameter: type %lu, len=%lu",
                static_cast<unsigned long>(type), static_cast<unsigned long>(len));
    }
}

// Reads the parameters that lie wholly within the reply's len bytes.
void applyReply(PLEN_HANDLE* ph, const uint8_t* buf, uint32_t len)
{
    if (len < 4)
        return;
    uint32_t count = 0;
    uint32_t pos = utilUnpackUINT32(buf, &count);
    for (uint32_t i = 0; i < count && len - pos >= 8; ++i) {
        uint32_t type = 0, plen = 0;
        pos += utilUnpackUINT32(buf + pos, &type);
        pos += utilUnpackUINT32(buf + pos, &plen);
        if (plen > len - pos)
            break;
        applyParam(ph, type, plen, buf + pos);
        pos += plen;
    }
}

bool fail(PLEN_HANDLE* ph, const char* what, int error)
{
    mlogMsg(ph->lp, plenTroubleLevel(ph), "%s: %s", "plenClientHandshake", what);
    errno = error;
    return false;
}

}  // namespace

bool plenClientHandshake(PLEN_HANDLE* ph)
{
    if (ph == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    uint8_t out[kClientHandshakeLen];
    uint8_t* p = out + utilPackUINT32(out, kClientParams);
    p = packParam(p, PLEN_PARAM_PID, static_cast<uint32_t>(getpid()));
    p = packParam(p, PLEN_PARAM_TIMEOUT, static_cast<uint32_t>(ph->attr.timeout));
    p = packParam(p, PLEN_PARAM_SNDBUF, static_cast<uint32_t>(ph->attr.sndbuf));
    packParam(p, PLEN_PARAM_RCVBUF, static_cast<uint32_t>(ph->attr.rcvbuf));
    PLEN_FRAME frame{};
    frame.type = PLEN_TYPE_HANDSHAKE;
    frame.len = kClientHandshakeLen;
    frame.payload = out;
    if (!plenSendFrame(ph, &frame))
        return fail(ph, "plenSendFrame failed", errno);
    uint8_t in[PLEN_HANDSHAKE_BUFLEN];
    PLEN_FRAME reply{};
    if (!plenRecvFrame(ph, &reply, in, sizeof in))
        return fail(ph, "plenRecvFrame failed", errno);
    if (reply.type != PLEN_TYPE_HANDSHAKE)
        return fail(ph, "protocol error (not PLEN_TYPE_HANDSHAKE)", WSAEPROTOTYPE);
    applyReply(ph, in, reply.len);
    if (ph->attr.sndbuf != 0)
        sockSetSendBuffer(ph->sd, ph->attr.sndbuf);
    if (ph->attr.rcvbuf != 0)
        sockSetRecvBuffer(ph->sd, ph->attr.rcvbuf);
    // Formatted whole, then cut to the ident's field: the ident only names the peer.
    char ident[PLEN_PEERIDENTLEN + 16];
    snprintf(ident, sizeof ident, "pid%lu@%s", static_cast<unsigned long>(ph->pid), ph->host);
    size_t len = strnlen(ident, sizeof ph->ident - 1);
    memcpy(ph->ident, ident, len);
    ph->ident[len] = '\0';
    errno = 0;
    return true;
}
