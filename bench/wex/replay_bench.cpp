// The client's reception of a day of three 100 samples/s channels, with the server's
// time taken out: the bytes the test server sends for that request are recorded once,
// then a loopback peer that only writes plays them back.  Beside it, the floors the
// reception is measured against: a plain socket read of the same bytes, and the
// first-difference decoder over the same packets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "bench/support/replay_peer.h"
#include "servers/wexserver.h"
#include "wex/wex.h"

namespace {

constexpr double kBegin = 1700000000.0;
constexpr double kEnd = kBegin + 86400.0 - 0.005;
constexpr const char* kStreams = "BENCH.*";

struct Recording {
    struct Packet {
        size_t offset;    // of the compressed samples in bytes
        uint32_t nbytes;
        uint32_t nsamp;
    };
    std::vector<uint8_t> bytes;  // everything the server said on the connection
    std::vector<Packet> packets;
    uint64_t samples = 0;
    uint32_t largestPacket = 0;
};

uint32_t be32(const uint8_t* p)
{
    uint32_t v = 0;
    utilUnpackUINT32(p, &v);
    return v;
}

// The length of the whole frame at p (n bytes there), or 0 while it is incomplete.
size_t frameLength(const uint8_t* p, size_t n)
{
    if (n < PLEN_PREAMBLE_LEN)
        return 0;
    const size_t len = be32(p + 12);
    const size_t sigAt = PLEN_PREAMBLE_LEN + len;
    if (n < sigAt + PLEN_SIG_PREAMBLE_LEN)
        return 0;
    const size_t whole = sigAt + PLEN_SIG_PREAMBLE_LEN + be32(p + sigAt + 4);
    return n < whole ? 0 : whole;
}

// Takes note of the frame at pos; true when it is the alert that ends the request.
bool noteFrame(Recording& rec, size_t pos)
{
    const uint8_t* p = rec.bytes.data() + pos;
    const uint32_t type = be32(p + 8);
    const uint32_t len = be32(p + 12);
    if (type == PLEN_TYPE_ALERT)
        return len >= 4 && be32(p + PLEN_PREAMBLE_LEN) == PLEN_ALERT_REQUEST_COMPLETE;
    if (type == WEX_TYPE_GENERIC_TS) {
        WEX_GENERIC_TS ts{};
        if (wexUnpackGenericTS(p + PLEN_PREAMBLE_LEN, len, &ts) > 0) {
            rec.packets.push_back({pos + PLEN_PREAMBLE_LEN + WEX_GENERIC_TS_HDR_LEN, ts.nbytes, ts.nsamp});
            rec.samples += ts.nsamp;
            rec.largestPacket = std::max(rec.largestPacket, ts.nsamp);
        }
    }
    return false;
}

bool sendHandshake(PLEN_HANDLE* ph)
{
    uint8_t payload[52];
    uint8_t* p = payload + utilPackUINT32(payload, 4);
    for (uint32_t type : {PLEN_PARAM_PID, PLEN_PARAM_TIMEOUT, PLEN_PARAM_SNDBUF, PLEN_PARAM_RCVBUF}) {
        p += utilPackUINT32(p, type);
        p += utilPackUINT32(p, 4);
        p += utilPackUINT32(p, type == PLEN_PARAM_TIMEOUT ? 30000 : 0);
    }
    PLEN_FRAME frame{};
    frame.type = PLEN_TYPE_HANDSHAKE;
    frame.len = sizeof payload;
    frame.payload = payload;
    return plenSendFrame(ph, &frame);
}

// Asks the test server for the day as a client would and keeps every byte it answers,
// up to the alert that completes the request.
bool record(Recording& rec)
{
    WexServerConfig cfg;
    cfg.streams = {{"BENCH", "BHZ", "  ", 100}, {"BENCH", "BHN", "  ", 100}, {"BENCH", "BHE", "  ", 100}};
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + 86400.0;
    WexServer server(cfg);
    if (!server.start(0))
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(server.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    PLEN_HANDLE ph;
    plenInitHandle(&ph, "127.0.0.1", server.port(), nullptr, nullptr, 0);
    ph.sd = sockOpenTcp();
    WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(kBegin, kEnd, kStreams);
    bool ok = ph.sd != INVALID_SOCKET && sockConnect(ph.sd, &addr) == 0 && sendHandshake(&ph)
              && wexPlenSendDataRequest(&ph, dreq);
    wexFreeDataRequest(dreq);
    size_t parsed = 0;
    for (bool done = false; ok && !done;) {
        uint8_t chunk[65536];
        ssize_t n = sockRecv(ph.sd, chunk, sizeof chunk);
        ok = n > 0;
        if (ok)
            rec.bytes.insert(rec.bytes.end(), chunk, chunk + n);
        while (ok && !done) {
            size_t len = frameLength(rec.bytes.data() + parsed, rec.bytes.size() - parsed);
            if (len == 0)
                break;
            done = noteFrame(rec, parsed);
            parsed += len;
        }
    }
    sockClose(ph.sd);
    return ok && parsed == rec.bytes.size();
}

const Recording& recording()
{
    static const Recording rec = [] {
        Recording r;
        if (!record(r))
            r.bytes.clear();
        return r;
    }();
    return rec;
}

// Runs pass(recording) once per iteration; a pass returns NULL, or what went wrong.
template <typename Pass>
void replay(benchmark::State& state, Pass pass)
{
    const Recording& rec = recording();
    replayPasses(state, rec.bytes, [&] { return pass(rec); });
    state.counters["samples"] = double(rec.samples);
    state.counters["packets"] = double(rec.packets.size());
}

// The client's reception: connect, handshake, request and acknowledgment, then every
// packet received and decompressed.
void BM_ReplayReception(benchmark::State& state)
{
    replay(state, [](const Recording& rec) -> const char* {
        ReplayPeer peer(rec.bytes);
        WEX_PARAMS params;
        wexInitDefaultParams(&params);
        params.port = peer.port();
        params.attr.maxAttempts = 1;
        WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(kBegin, kEnd, kStreams);
        WEX_HANDLE* h = wexInitiateDataRequest("127.0.0.1", &params, dreq);
        wexFreeDataRequest(dreq);
        uint64_t samples = 0;
        int status = WEX_READ_FAILED;
        while (h != nullptr && status != WEX_READ_COMPLETE)
            if (WEX_GENERIC_TS* ts = wexReadGenericTS(h, &status))
                samples += ts->nsamp;
            else if (status != WEX_READ_COMPLETE)
                break;
        wexClose(h);
        return samples == rec.samples && status == WEX_READ_COMPLETE ? nullptr
                                                                      : "the replayed read missed samples";
    });
}

// The same bytes through one socket, read as they come into one buffer.
void BM_ReplayPlainRead(benchmark::State& state)
{
    std::vector<uint8_t> buf(65536);
    replay(state, [&buf](const Recording& rec) { return plainReadOfReplay(rec.bytes, buf); });
}

// The first-difference decoder over every packet of the recording, without sockets.
void BM_ReplayDecodeOnly(benchmark::State& state)
{
    std::vector<int32_t> out;
    replay(state, [&out](const Recording& rec) -> const char* {
        out.resize(rec.largestPacket);
        for (const Recording::Packet& p : rec.packets)
            utilDecompressINT32(out.data(), rec.bytes.data() + p.offset, int32_t(p.nsamp), p.nbytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        return nullptr;
    });
}

BENCHMARK(BM_ReplayPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplayReception)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
