// A whole retrieval: one day of three channels at 100 samples per second, from a
// test server on loopback through the spool file into a wfdisc table: Quellor's from
// the Wex test server, Pellith's from the Vorn test server, both on the same samples.
// Each is measured served (the server encodes as the tap reads) and replayed (what
// the server answered the first run is played back by a peer that only writes, so
// the figure is the tap's engine alone).
#include "bench/support/replay_peer.h"
#include "bench/tap/quiet_ui.h"
#include "tap/vorn/VornProtocol.h"
#include "tap/wex/WexProtocol.h"
#include "tests/tap/tap_files.h"
#include "vornserver.h"
#include "wexserver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kDayStart = 1117584000.0;
constexpr double kDaySeconds = 86400.0;
constexpr int kRate = 100;

// Runs the retrieval of the job once; what went wrong, or "" when it succeeded.
std::string Retrieve(TapProtocol& protocol, const FetchJob& job)
{
    CTapRun run;
    QuietFetchUi ui;
    RunFetch(protocol, job, run, ui);
    if (run.failureFlag == 0)
        return "";
    return ui.errors.empty() ? "the retrieval failed" : ui.errors.front();
}

// Runs the retrieval of the job again and again and counts its samples: from the
// server at job.port, or, when replayed, from a peer that plays back what that
// server answered the first run.
void RetrieveRepeatedly(benchmark::State& state, TapProtocol& protocol, FetchJob job, int64_t samplesPerRun,
                        bool replayed)
{
    std::vector<uint8_t> answer;
    if (replayed) {
        RecordingProxy proxy(job.port);
        FetchJob recorded = job;
        recorded.port = proxy.port();
        const std::string error = Retrieve(protocol, recorded);
        answer = proxy.answer();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        std::unique_ptr<ReplayPeer> peer;
        if (replayed) {
            peer = std::make_unique<ReplayPeer>(answer);
            job.port = peer->port();
        }
        const std::string error = Retrieve(protocol, job);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(samplesPerRun), benchmark::Counter::kIsIterationInvariantRate);
}

// The job of a day from kDayStart.
FetchJob DayJob(const CStationList& catalogue, int port, const ScratchFolder& dir)
{
    FetchJob job;
    job.catalogue = &catalogue;
    job.server = "127.0.0.1";
    job.port = port;
    job.wfdiscPath = dir.file("day.wfdisc");
    job.begin = kDayStart;
    job.end = kDayStart + kDaySeconds - 1.0 / kRate;
    return job;
}

constexpr int64_t kSamplesPerRun = 3 * static_cast<int64_t>(kDaySeconds) * kRate;

void BM_RetrieveOneDayThreeChannels(benchmark::State& state)
{
    WexServerConfig config;
    config.streams = {{"ABC", "BHZ", "00", kRate}, {"ABC", "BHN", "00", kRate}, {"ABC", "BHE", "00", kRate}};
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + kDaySeconds;
    config.packetSeconds = 10;
    WexServer server(config);
    if (!server.start()) {
        state.SkipWithError("the test server did not start");
        return;
    }

    ScratchFolder dir{"taptest"};
    CStationList catalogue(dir.file("Quellor.ini"));
    for (const WexServerStream& stream : config.streams) {
        catalogue.AddChannel(stream.sta, stream.chan, stream.loc, stream.rate);
        catalogue.FindStation(stream.sta)->FindChannel(stream.chan, stream.loc)->selected = 1;
    }
    CWexProtocol protocol;
    RetrieveRepeatedly(state, protocol, DayJob(catalogue, server.port(), dir), kSamplesPerRun, state.range(0) != 0);
}
BENCHMARK(BM_RetrieveOneDayThreeChannels)->ArgName("replayed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same day from the Vorn test server: compressed gen1 packets of at most
// maxDataBytes bytes, each row with a sample file of its own.
void BM_RetrieveOneDayThreeChannelsVorn(benchmark::State& state)
{
    VornServerConfig config;
    config.stations = {{"ABC", 40, 10, 300, 0, {{"BHZ", kRate, 4}, {"BHN", kRate, 4}, {"BHE", kRate, 4}}}};
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + kDaySeconds;
    config.maxDataBytes = static_cast<int>(state.range(0));
    VornServer server(config);
    if (!server.start()) {
        state.SkipWithError("the test server did not start");
        return;
    }

    ScratchFolder dir{"taptest"};
    CStationList catalogue(dir.file("Pellith.ini"), false);
    for (const VornServerChannel& channel : config.stations[0].channels) {
        catalogue.AddChannel("ABC", channel.name, "", channel.rate);
        catalogue.FindStation("ABC")->FindChannel(channel.name, "")->selected = 1;
    }
    CVornProtocol protocol;
    RetrieveRepeatedly(state, protocol, DayJob(catalogue, server.port(), dir), kSamplesPerRun, state.range(1) != 0);
}
// The data bytes of a packet, and whether the server's answer is replayed.
BENCHMARK(BM_RetrieveOneDayThreeChannelsVorn)
    ->ArgNames({"bytes", "replayed"})
    ->ArgsProduct({{1024, 2048, 8192}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
