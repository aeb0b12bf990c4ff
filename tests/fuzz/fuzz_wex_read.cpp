// A hostile server after a data request: its acknowledgment and the frames that follow
// go through wexSendDataRequest and wexReadGenericTS.  Reconnections go to a loopback
// port where nothing listens, so each ends at once.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/support/peer_sockets.h"
#include "wex/wex.h"

namespace {

int refusedPort()
{
    static const int port = refusedLoopbackPort();
    return port;
}

void frame(std::vector<uint8_t>& out, uint32_t type, const std::vector<uint8_t>& payload)
{
    uint8_t pre[16];
    utilPackBytes(pre, "PLEN", 4);
    utilPackUINT32(pre + 4, 0);
    utilPackUINT32(pre + 8, type);
    utilPackUINT32(pre + 12, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), pre, pre + 16);
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), 8, 0);
}

std::vector<uint8_t> word(uint32_t v)
{
    std::vector<uint8_t> b(4);
    utilPackUINT32(b.data(), v);
    return b;
}

// A valid acknowledgment of the request below, so that inputs can go straight on to
// the frames that are read after it.
const std::vector<uint8_t>& cannedAcknowledgment()
{
    static const std::vector<uint8_t> ack = [] {
        std::vector<uint8_t> out;
        frame(out, WEX_TYPE_FORMAT, word(1));
        frame(out, WEX_TYPE_COMPRESS, word(2));
        frame(out, WEX_TYPE_POLICY, word(2));
        for (const char* spec : {"A.B", "C.D.00"}) {
            WEX_STREAM_REQUEST req{};
            wexParseStreamName(spec, &req.name);
            req.begin = 1e9;
            req.end = 2e9;
            std::vector<uint8_t> payload(WEX_STREAM_REQ_LEN);
            wexPackStreamReq(payload.data(), &req);
            frame(out, WEX_TYPE_STREAM_REQ, payload);
        }
        frame(out, WEX_TYPE_END, word(0));
        return out;
    }();
    return ack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    std::vector<uint8_t> said;
    if (data[0] & 1)
        said = cannedAcknowledgment();
    said.insert(said.end(), data + 1, data + size);
    int peer = -1;
    const int sd = socketThatSaid(said.data(), said.size(), peer);
    if (sd < 0)
        return 0;

    PLEN_ATTR attr = PLEN_DEFAULT_ATTR;
    attr.maxAttempts = 1;
    WEX_HANDLE* h = wexCreateHandle("127.0.0.1", refusedPort(), &attr, nullptr, 0);
    h->retryWait = 0;
    h->ph = new PLEN_HANDLE;
    plenInitHandle(h->ph, "fuzz", refusedPort(), &attr, nullptr, 0);
    h->ph->sd = sd;
    h->ph->attr.timeout = 10;

    WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(1e9, 2e9, "A.B+C.D.00");
    int status = 0;
    if (wexSendDataRequest(h, dreq, &status))
        for (int i = 0; i < 64 && wexReadGenericTS(h, &status) != nullptr; ++i) {
        }
    wexFreeDataRequest(dreq);
    wexClose(h);
    close(peer);
    return 0;
}
