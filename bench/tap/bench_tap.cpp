// A whole retrieval: one day of three channels at 100 samples per second, from the
// Wex test server on loopback through the spool file into a wfdisc table.
#include "tap/wex/WexProtocol.h"
#include "tests/tap/tap_files.h"
#include "wexserver.h"

#include <benchmark/benchmark.h>

namespace {

class SilentUi : public FetchUi {
public:
    void SetProgress(int) override {}
    void SetStatusText(const std::string&) override {}
    void HideProgress() override {}
    void RestoreCursor() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    FetchAnswer AskAbortRetryIgnore(const std::string&) override { return FetchAnswer::Abort; }
    bool AskOkCancel(const std::string&, const std::string&) override { return false; }
    void Beep() override {}
    void PostFetchDone() override {}

    std::vector<std::string> errors;
};

constexpr double kDayStart = 1117584000.0;
constexpr double kDaySeconds = 86400.0;
constexpr int kRate = 100;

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
    FetchJob job;
    job.catalogue = &catalogue;
    job.server = "127.0.0.1";
    job.port = server.port();
    job.wfdiscPath = dir.file("day.wfdisc");
    job.begin = kDayStart;
    job.end = kDayStart + kDaySeconds - 1.0 / kRate;

    for (auto _ : state) {
        CTapRun run;
        SilentUi ui;
        RunFetch(protocol, job, run, ui);
        if (run.failureFlag != 0) {
            state.SkipWithError(ui.errors.empty() ? "the retrieval failed" : ui.errors.front().c_str());
            return;
        }
    }
    const int64_t samplesPerRun = static_cast<int64_t>(config.streams.size()) * static_cast<int64_t>(kDaySeconds) * kRate;
    state.counters["samples_per_second"] =
        benchmark::Counter(static_cast<double>(samplesPerRun), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RetrieveOneDayThreeChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
