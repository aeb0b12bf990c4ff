// The client's reception of a day of three 100 samples/s channels, with the server's
// time taken out: what the Vorn test server answers to that request is recorded once,
// then a loopback peer that only writes plays it back to Vask_Connect2 and
// Vask_RecvWav, with the request's buffer sizes of 0 that the tap sends.  Beside it,
// the floor: a plain socket read of the same bytes.  The argument is the data bytes
// of a packet.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/replay_peer.h"
#include "servers/vornserver.h"
#include "vask/vask.h"

namespace {

constexpr double kBegin = 1700000000.0;
constexpr double kSeconds = 86400.0;
constexpr int kRate = 100;
constexpr const char* kChannels[] = {"BHZ", "BHN", "BHE"};

struct Recording {
    std::vector<uint8_t> bytes;  // everything the server said on the connection
    int64_t samples = 0;
    int64_t packets = 0;
};

// The waveform request of the day, as the tap fills it.
std::unique_ptr<VaskRequest> dayRequest()
{
    auto request = std::make_unique<VaskRequest>();
    request->protocol = 1;
    request->type = VASK_WAV_REQUEST;
    request->timeout = 60;
    request->preamble = {1, 1};
    request->wave.option1 = request->wave.option3 = 1;
    request->wave.nsta = 1;
    VaskStaReq& sta = request->wave.sta[0];
    std::snprintf(sta.name, sizeof sta.name, "BENCH");
    for (const char* name : kChannels) {
        VaskChnReq& chn = sta.chn[sta.nchn++];
        std::snprintf(chn.name, sizeof chn.name, "%s", name);
        chn.beg = kBegin;
        chn.end = kBegin + kSeconds - 1.0 / kRate;
    }
    return request;
}

// Connects to port, asks for the day and reads every packet to the end; the samples
// received, or -1 when the reception failed.
int64_t receiveDay(int port, int64_t* packets)
{
    const auto request = dayRequest();
    const auto config = std::make_unique<VaskConfig>();
    const auto packet = std::make_unique<VaskPacket>();
    const SOCKET sd = Vask_Connect2("127.0.0.1", nullptr, port, "tcp", request.get(), config.get(), 0, 30);
    if (sd == INVALID_SOCKET)
        return -1;
    int64_t samples = 0;
    int r;
    while ((r = Vask_RecvWav(sd, config.get(), packet.get())) == 0) {
        samples += packet->gen1.nsamp;
        ++*packets;
    }
    sockClose(sd);
    return r == 1 ? samples : -1;
}

Recording record(int maxDataBytes)
{
    VornServerConfig cfg;
    cfg.stations = {{"BENCH", 40, 10, 300, 0, {}}};
    for (const char* name : kChannels)
        cfg.stations[0].channels.push_back({name, kRate, 4});
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + kSeconds;
    cfg.maxDataBytes = maxDataBytes;
    VornServer server(cfg);
    Recording rec;
    if (!server.start())
        return rec;
    RecordingProxy proxy(server.port());
    rec.samples = receiveDay(proxy.port(), &rec.packets);
    rec.bytes = proxy.answer();
    if (rec.samples < 0)
        rec.bytes.clear();
    return rec;
}

const Recording& recording(int maxDataBytes)
{
    static std::map<int, Recording> recordings;
    auto found = recordings.find(maxDataBytes);
    if (found == recordings.end())
        found = recordings.emplace(maxDataBytes, record(maxDataBytes)).first;
    return found->second;
}

// Runs pass(recording) once per iteration; a pass returns NULL, or what went wrong.
template <typename Pass>
void replay(benchmark::State& state, Pass pass)
{
    const Recording& rec = recording(static_cast<int>(state.range(0)));
    replayPasses(state, rec.bytes, [&] { return pass(rec); });
    state.counters["samples"] = static_cast<double>(rec.samples);
    state.counters["packets"] = static_cast<double>(rec.packets);
}

void BM_VaskReplayReception(benchmark::State& state)
{
    replay(state, [](const Recording& rec) -> const char* {
        ReplayPeer peer(rec.bytes);
        int64_t packets = 0;
        return receiveDay(peer.port(), &packets) == rec.samples ? nullptr : "the replayed reception missed samples";
    });
}

void BM_VaskReplayPlainRead(benchmark::State& state)
{
    std::vector<uint8_t> buf(65536);
    replay(state, [&buf](const Recording& rec) { return plainReadOfReplay(rec.bytes, buf); });
}

BENCHMARK(BM_VaskReplayPlainRead)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VaskReplayReception)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
