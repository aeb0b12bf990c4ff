// wexserver: the test Wex server as a program, for demos and manual checks.
#include "wexserver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Printed in full by --help and after every error message, so a wrong command line always shows
// the options.
const char* const kUsage =
    "usage: wexserver [options]\n"
    "A Wex data server for tests and demos.  It listens on 127.0.0.1 only and stops\n"
    "by itself after an idle time or a bounded life.\n"
    "\n"
    "Data:\n"
    "  --port N              TCP port (default 39136; 0 picks a free one)\n"
    "  --stations FILE       streams, one a line: STA CHAN LOC RATE (LOC -- for none)\n"
    "  --hours H             live data: from H hours ago up to now, growing (default 24)\n"
    "  --begin T --end T     a fixed span of data instead, epoch seconds\n"
    "  --packet-seconds S    seconds of samples per packet (default 10)\n"
    "  --heartbeat-ms MS     heartbeat period of open-ended requests (default 1000)\n"
    "  --timeout-ms MS       timeout offered in the handshake (default none)\n"
    "  --pid N               process id reported in the handshake (default 4242)\n"
    "  --idle S              stop after S seconds without a client (default 600)\n"
    "  --life S              stop after S seconds in any case (default 3600)\n"
    "Faults:\n"
    "  --fault KIND:N        replace packet N (0-based) of a connection by a fault:\n"
    "                        drop, stall, midstall (half a frame, then silence), alert,\n"
    "                        oversize, truncated, wrongtag, short, badcount\n"
    "  --fault-connection C  connection the packet fault applies to (default 0, -1 all)\n"
    "  --packet-alert CODE   alert code of the 'alert' fault (default 5)\n"
    "  --list-alert CODE     answer list queries with this alert (102: refusal frame)\n"
    "  --request-alert CODE  answer data requests with this alert ...\n"
    "  --request-alert-from C  ... from connection C on (default 0)\n"
    "  --silent-from C       accept connection C and later ones, never answer them\n"
    "  --help                this text\n"
    "The server prints \"listening on 127.0.0.1:PORT\" once it is ready.\n";

// The names accepted before the colon of --fault; "midstall" and "short" map to StallMidFrame and
// ShortPayload.
const std::map<std::string, WexServerFaults::Packet> kFaultKinds = {
    {"drop", WexServerFaults::Packet::Drop},         {"stall", WexServerFaults::Packet::Stall},
    {"midstall", WexServerFaults::Packet::StallMidFrame},
    {"alert", WexServerFaults::Packet::Alert},       {"oversize", WexServerFaults::Packet::Oversize},
    {"truncated", WexServerFaults::Packet::Truncated}, {"wrongtag", WexServerFaults::Packet::WrongTag},
    {"short", WexServerFaults::Packet::ShortPayload}, {"badcount", WexServerFaults::Packet::BadCount},
};

// Reads "KIND:N" into the packet fault. Only the kind and the packet number are set, so a second
// --fault replaces the first.
bool parseFault(const std::string& text, WexServerFaults* f)
{
    auto colon = text.find(':');
    // Without a colon, substr takes the whole text, but the npos check below still rejects it.
    auto kind = kFaultKinds.find(text.substr(0, colon));
    if (colon == std::string::npos || kind == kFaultKinds.end())
        return false;
    f->packet = kind->second;
    // atoi reads the digits after the colon and stops at the first non-digit, so "drop:3x" gives 3
    // and "drop:" gives 0, the first packet.
    f->afterPackets = std::atoi(text.c_str() + colon + 1);
    return true;
}

// Prints the message and the usage to stderr and returns 2, which main returns as the exit status.
int fail(const std::string& message)
{
    std::fprintf(stderr, "wexserver: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    WexServerConfig cfg;
    int port = 39136;
    double hours = 24, begin = -1, end = -1;
    std::string stations;
    // Every option except --help takes the next argument as its value, and a repeated option keeps
    // its last value.
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A trailing argument with no value fails here. An unknown option that has a value is
        // caught by the final else, after its value is consumed.
        if (i + 1 >= argc)
            return fail("missing value or unknown option " + opt);
        std::string val = argv[++i];
        // Parsed once for every option, including the text-valued ones, which ignore it. A
        // non-numeric value reads as 0.
        double num = std::atof(val.c_str());
        if (opt == "--port") port = int(num);
        else if (opt == "--stations") stations = val;
        else if (opt == "--hours") hours = num;
        else if (opt == "--begin") begin = num;
        else if (opt == "--end") end = num;
        else if (opt == "--packet-seconds") cfg.packetSeconds = int(num);
        else if (opt == "--heartbeat-ms") cfg.heartbeatMs = int(num);
        else if (opt == "--timeout-ms") cfg.timeoutMs = uint32_t(num);
        else if (opt == "--pid") cfg.pid = uint32_t(num);
        else if (opt == "--idle") cfg.idleTimeoutMs = int(num * 1000);
        else if (opt == "--life") cfg.lifeMs = int(num * 1000);
        else if (opt == "--fault") { if (!parseFault(val, &cfg.faults)) return fail("bad fault " + val); }
        else if (opt == "--fault-connection") cfg.faults.faultConnection = int(num);
        else if (opt == "--packet-alert") cfg.faults.packetAlert = uint32_t(num);
        else if (opt == "--list-alert") cfg.faults.listAlert = int(num);
        else if (opt == "--request-alert") cfg.faults.requestAlert = int(num);
        else if (opt == "--request-alert-from") cfg.faults.requestAlertFromConnection = int(num);
        else if (opt == "--silent-from") cfg.faults.silentFromConnection = int(num);
        else return fail("unknown option " + opt);
    }
    // Only these two values are checked; the others are passed through as parsed.
    if (cfg.packetSeconds <= 0 || cfg.heartbeatMs <= 0)
        return fail("packet seconds and heartbeat must be positive");
    std::string error;
    if (stations.empty())
        cfg.streams = {{"DEMO1", "BHZ", "  ", 100}, {"DEMO1", "BHN", "  ", 100}, {"DEMO1", "BHE", "  ", 100}};
    else if (!wexServerReadStations(stations, &cfg.streams, &error))
        return fail(error);
    // The fixed span applies only when --begin is given and --end is not before it. Both default
    // to -1, so giving only one of them, or an --end before --begin, silently gives live data.
    if (begin >= 0 && end >= begin) {
        cfg.dataBegin = begin;
        cfg.dataEnd = end;
    } else {
        cfg.live = true;
        using namespace std::chrono;
        // Live data starts hours before now, e.g. "--hours 2" starts 7200 s ago. No end is set
        // here.
        cfg.dataBegin = duration<double>(system_clock::now().time_since_epoch()).count() - hours * 3600;
    }
    WexServer server(cfg);
    if (!server.start(port))
        return fail("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    // server.port() rather than port, so "--port 0" prints the port actually picked. The flush
    // makes the line visible at once to a process reading stdout through a pipe.
    std::printf("listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    // Blocks until the server stops, which by the usage text is after the idle time or the life.
    server.wait();
    return 0;
}
