// A client fetching one day of three 100 samples/s channels from the test server over
// loopback: request, acknowledgment, reading and decompression of every packet.
#include <benchmark/benchmark.h>

#include "servers/wexserver.h"
#include "wex/wex.h"

namespace {

// One server with three 100 samples/s streams serves every iteration. Each iteration is a full
// request over loopback for the whole day, from the handle through the last packet, and the sample
// counts add up across iterations.
void BM_FetchOneDay(benchmark::State& state)
{
    const double begin = 1700000000.0;
    WexServerConfig cfg;
    cfg.streams = {{"BENCH", "BHZ", "  ", 100}, {"BENCH", "BHN", "  ", 100}, {"BENCH", "BHE", "  ", 100}};
    cfg.dataBegin = begin;
    cfg.dataEnd = begin + 86400.0;
    // The packet length in seconds comes from the argument, 10 or 30, so the two runs differ only
    // in how the day is cut into packets.
    cfg.packetSeconds = int(state.range(0));
    WexServer server(cfg);
    if (!server.start(0)) {
        state.SkipWithError("the test server did not start");
        return;
    }
    WEX_PARAMS params;
    wexInitDefaultParams(&params);
    params.port = server.port();
    params.attr.maxAttempts = 1;
    int64_t samples = 0;
    for (auto _ : state) {
        // The end is half a sample period (0.005 of 0.01 s at 100/s) before begin + 86400, so the
        // last sample requested is the day's last one.
        WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(begin, begin + 86400.0 - 0.005, "BENCH.*");
        WEX_HANDLE* h = wexInitiateDataRequest("127.0.0.1", &params, dreq);
        wexFreeDataRequest(dreq);
        if (h == nullptr) {
            state.SkipWithError("the request failed");
            return;
        }
        int status = 0;
        // A null packet ends the loop either way; only status tells completion from failure.
        while (WEX_GENERIC_TS* ts = wexReadGenericTS(h, &status))
            samples += ts->nsamp;
        wexClose(h);
        if (status != WEX_READ_COMPLETE) {
            state.SkipWithError("the read did not complete");
            return;
        }
    }
    // samples is the total over all iterations, so kIsRate divides it by the whole measured time.
    state.SetItemsProcessed(samples);
    state.counters["samples_per_second"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

// Iterations(2) fixes two full-day fetches per packet length.
BENCHMARK(BM_FetchOneDay)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
