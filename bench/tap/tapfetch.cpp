// tapfetch: one retrieval by a tap's engine alone, without a window, as the program
// would make it from its settings file: the server and port, the ticked channels and
// the time window kept there.  It times the run, to set beside the same retrieval in
// the running program (on the same core, against the same server).
//
//   tapfetch quellor|pellith SETTINGS TABLE
//
// prints "seconds S packets P" on success; a failed run prints its messages and
// exits with 1.
#include "bench/tap/quiet_ui.h"
#include "tap/PellithTraits.h"
#include "tap/QuellorTraits.h"
#include "tap/vorn/VornProtocol.h"
#include "tap/wex/WexProtocol.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tapfetch quellor|pellith SETTINGS TABLE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Usage();
    const bool quellor = std::strcmp(argv[1], "quellor") == 0;
    if (!quellor && std::strcmp(argv[1], "pellith") != 0)
        return Usage();
    const TapTraits& traits = quellor ? kQuellorTraits : kPellithTraits;
    const std::string settingsPath = argv[2];

    TapSettings settings(traits);
    LoadConfig(settings, settingsPath);
    settings.wfdiscPath = argv[3];
    const CStationList catalogue(settingsPath, traits.locationCodes);
    const TapTimeWindow window = LoadTimeWindow(settingsPath);
    const FetchJob job = MakeFetchJob(catalogue, settings, window.begin, window.end);

    CWexProtocol wex;
    CVornProtocol vorn;
    CTapRun run;
    QuietFetchUi ui;
    const auto start = std::chrono::steady_clock::now();
    RunFetch(quellor ? static_cast<TapProtocol&>(wex) : vorn, job, run, ui);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (const std::string& error : ui.errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    if (run.failureFlag != 0)
        return 1;
    std::printf("seconds %.3f packets %ld\n", took.count(), ui.packets);
    return 0;
}
