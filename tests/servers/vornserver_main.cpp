// vornserver: the test Vorn server as a program, for demos and manual checks.
#include "vornserver.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace {

// Printed to stdout for --help and to stderr after each error message by fail.
const char* const kUsage =
    "usage: vornserver [options]\n"
    "A Vorn data server for tests and demos.  It listens on 127.0.0.1 only and stops\n"
    "by itself after an idle time or a bounded life.\n"
    "\n"
    "Data:\n"
    "  --port N                TCP port (default 14002; 0 picks a free one)\n"
    "  --stations FILE         channels, one a line: STA CHAN RATE [WRDSIZ [ORDER]]\n"
    "  --hours H               live data: from H hours ago up to now, growing (default 24)\n"
    "  --begin T --end T       a fixed span of data instead, epoch seconds\n"
    "  --cnf-format N          configuration format (default 1; 2 adds its fields)\n"
    "  --packets LIST          packet kinds, cycled: gen1,raw,seed,ovu2 ... ovu10 (default gen1)\n"
    "  --compress C            gen1 compression code (default 1; 0 sends plain samples)\n"
    "  --ovu-compress C        Ovu record compression, 0 or 1 (default 1)\n"
    "  --max-data-bytes N      data bytes of a gen1 or raw packet (default 1024)\n"
    "  --gap N                 per channel, leave packet N out; the next has flag 1\n"
    "  --heartbeat-ms MS       heartbeat period of open-ended requests (default 1000)\n"
    "  --idle S                stop after S seconds without a client (default 600)\n"
    "  --life S                stop after S seconds in any case (default 3600)\n"
    "Refusals and faults:\n"
    "  --refuse CODE           answer requests with BREAK + CODE (4 to 8) ...\n"
    "  --stall-confirmation    ... or never answer them ...\n"
    "  --fault-connections N   ... on the first N connections only (default all)\n"
    "  --fault KIND:N          replace packet N (0-based) of a connection by a fault:\n"
    "                          drop, stall, oversize, badnbyte, break, shortbreak\n"
    "  --fault-connection C    connection the packet fault applies to (default 0, -1 all)\n"
    "  --break-code CODE       code of the 'break' fault (default 5)\n"
    "  --help                  this text\n"
    "The server prints \"listening on 127.0.0.1:PORT\" once it is ready.\n";

// Kind names the --fault option accepts; any other kind makes parseFault fail.
const std::map<std::string, VornServerFaults::Packet> kFaults = {
    {"drop", VornServerFaults::Packet::Drop},         {"stall", VornServerFaults::Packet::Stall},
    {"oversize", VornServerFaults::Packet::Oversize}, {"badnbyte", VornServerFaults::Packet::BadNbyte},
    {"break", VornServerFaults::Packet::Break},       {"shortbreak", VornServerFaults::Packet::ShortBreak},
};

// Collects the command line; port, hours, begin, end and stations are applied to cfg only after
// parsing. A begin or end of -1 means the option was not given.
struct Options {
    VornServerConfig cfg;
    int port = 14002;
    double hours = 24, begin = -1, end = -1;
    std::string stations;
};

// Splits "KIND:N" at the first colon and needs both a colon and a known kind. N goes through atoi,
// so "drop:x" faults packet 0.
bool parseFault(const std::string& text, VornServerFaults* f)
{
    const auto colon = text.find(':');
    const auto kind = kFaults.find(text.substr(0, colon));
    if (colon == std::string::npos || kind == kFaults.end())
        return false;
    f->packet = kind->second;
    f->afterPackets = std::atoi(text.c_str() + colon + 1);
    return true;
}

// Prints the message and then the usage, and returns exit status 2 for main to return.
int fail(const std::string& message)
{
    std::fprintf(stderr, "vornserver: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// The options that take a value, each applying it; false for a value it rejects.
using Setter = std::function<bool(Options&, const std::string&)>;

// Maps each option that takes the next argument as its value to a setter. Numbers go through atof
// or atoi, so junk becomes 0 and is accepted. Only --packets and --fault can reject a value.
std::map<std::string, Setter> valueOptions()
{
    // Builds a setter for a double member of Options (hours, begin, end).
    auto number = [](auto member) {
        return [member](Options& o, const std::string& v) {
            o.*member = std::atof(v.c_str());
            return true;
        };
    };
    // Builds a setter for an int member of the config, multiplied by scale before truncation. For
    // example, "--idle 1.5" with scale 1000 gives int(1.5 * 1000) = 1500 ms.
    auto integer = [](int VornServerConfig::*member, int scale = 1) {
        return [member, scale](Options& o, const std::string& v) {
            o.cfg.*member = int(std::atof(v.c_str()) * scale);
            return true;
        };
    };
    return {
        {"--port", [](Options& o, const std::string& v) { o.port = std::atoi(v.c_str()); return true; }},
        {"--stations", [](Options& o, const std::string& v) { o.stations = v; return true; }},
        {"--hours", number(&Options::hours)},
        {"--begin", number(&Options::begin)},
        {"--end", number(&Options::end)},
        {"--cnf-format", integer(&VornServerConfig::cnfFormat)},
        {"--packets", [](Options& o, const std::string& v) { return vornServerParseKinds(v, &o.cfg.packets); }},
        {"--compress", integer(&VornServerConfig::gen1Compression)},
        {"--ovu-compress", integer(&VornServerConfig::ovuCompression)},
        {"--max-data-bytes", integer(&VornServerConfig::maxDataBytes)},
        {"--gap", integer(&VornServerConfig::gapPacket)},
        {"--heartbeat-ms", integer(&VornServerConfig::heartbeatMs)},
        {"--idle", integer(&VornServerConfig::idleTimeoutMs, 1000)},
        {"--life", integer(&VornServerConfig::lifeMs, 1000)},
        {"--refuse",
         [](Options& o, const std::string& v) {
             // --refuse and --stall-confirmation both set confirm, so the later one on the command
             // line wins.
             o.cfg.faults.confirm = VornServerFaults::Confirm::Refuse;
             o.cfg.faults.refuseCode = uint32_t(std::atoi(v.c_str()));
             return true;
         }},
        {"--fault-connections",
         [](Options& o, const std::string& v) { o.cfg.faults.confirmFaultConnections = std::atoi(v.c_str()); return true; }},
        {"--fault", [](Options& o, const std::string& v) { return parseFault(v, &o.cfg.faults); }},
        {"--fault-connection",
         [](Options& o, const std::string& v) { o.cfg.faults.faultConnection = std::atoi(v.c_str()); return true; }},
        {"--break-code",
         [](Options& o, const std::string& v) { o.cfg.faults.breakCode = uint32_t(std::atoi(v.c_str())); return true; }},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    const auto setters = valueOptions();
    // Options apply in order, so a repeated option overwrites its earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // --help or -h prints the usage and exits 0 at once, even after other options.
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (opt == "--stall-confirmation") {
            o.cfg.faults.confirm = VornServerFaults::Confirm::Stall;
            continue;
        }
        // Every option except --help, -h and --stall-confirmation takes the following argument as
        // its value.
        const auto setter = setters.find(opt);
        // An unknown option, or a value-taking option given last with no value, ends the program
        // with status 2.
        if (setter == setters.end() || i + 1 >= argc)
            return fail("unknown option or missing value: " + opt);
        // ++i consumes the value, so the loop resumes after it.
        if (!setter->second(o, argv[++i]))
            return fail("bad value for " + opt + ": " + argv[i]);
    }
    // A gen1 or raw packet needs room for at least one 4-byte word, and a heartbeat period of 0 or
    // less is refused.
    if (o.cfg.maxDataBytes < 4 || o.cfg.heartbeatMs <= 0)
        return fail("the data bytes and the heartbeat must be positive");
    std::string error;
    // Without --stations there is a single station DEMO1 at latitude 40, longitude 10, elevation
    // 300. It has three 100 Hz channels with 4-byte words and the default byte-order word.
    if (o.stations.empty())
        o.cfg.stations = {{"DEMO1", 40, 10, 300, 0, {{"BHZ", 100, 4}, {"BHN", 100, 4}, {"BHE", 100, 4}}}};
    else if (!vornServerReadStations(o.stations, &o.cfg.stations, &error))
        return fail(error);
    // A fixed span needs --begin given and --end no earlier than it. Otherwise, including when
    // only --begin is given, the data are live.
    if (o.begin >= 0 && o.end >= o.begin) {
        o.cfg.dataBegin = o.begin;
        o.cfg.dataEnd = o.end;
    } else {
        using namespace std::chrono;
        o.cfg.live = true;
        // Live data start hours before now; the default 24 puts dataBegin 86,400 s before the
        // current epoch time.
        o.cfg.dataBegin = duration<double>(system_clock::now().time_since_epoch()).count() - o.hours * 3600;
    }
    VornServer server(o.cfg);
    // The error message names the requested port and the text of errno.
    if (!server.start(o.port))
        return fail("cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + std::strerror(errno));
    // This line is printed only after start succeeds and shows the bound port, which matters with
    // --port 0. The flush lets a process reading a pipe see it at once.
    std::printf("listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    // Returns after the idle timeout or the life bound, and the program then exits 0.
    server.wait();
    return 0;
}
