// A Wex data server for tests and demos.
//
// It speaks Plen on loopback only, serves the configuration and state-of-health
// lists, acknowledges data requests and streams generated, seismic-looking samples
// that a test can recompute exactly (wexServerSample).  Its encoders are its own on
// purpose: the client library is checked against an independent encoding.  Faults
// can be injected on command, and every frame a client sends is recorded per
// connection.  It stops by itself after an idle time or a bounded life.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct WexServerStream {
    std::string sta;   // up to 7 characters
    std::string chan;  // up to 3 characters
    std::string loc;   // up to 2 characters; "  " when the stream has none
    int rate = 100;    // samples per second
};

// Faults a test asks for.  "Packets" count the time-series frames sent on one
// connection; faultConnection selects the connection (0-based in accept order,
// -1 = every connection) that the packet faults apply to.
struct WexServerFaults {
    // Stall: nothing more is sent; StallMidFrame: half of the packet's frame, then
    // nothing more.  Both keep the connection open until the client closes it.
    enum class Packet { None, Drop, Stall, StallMidFrame, Alert, Oversize, Truncated, WrongTag, ShortPayload, BadCount };
    Packet packet = Packet::None;
    int afterPackets = 0;      // the fault replaces the packet with this 0-based number
    int faultConnection = 0;
    uint32_t packetAlert = 5;  // code sent by Packet::Alert

    int listAlert = -1;         // answer list queries with this alert (102 = a refusal frame)
    bool listHeartbeat = false; // a heartbeat between the first two records
    bool listOversize = false;  // the first record frame carries 200 bytes
    bool listStall = false;     // records are sent, the end frame never

    int requestAlert = -1;           // end data-request acknowledgments with this alert ...
    int requestAlertFromConnection = 0;  // ... on this connection and every later one
    bool requestAlertFirst = false;      // ... before the stream list instead of after it
    bool ackUnexpectedType = false;  // a 1012 frame inside the acknowledgment
    bool ackHeartbeat = false;       // a heartbeat inside the acknowledgment

    uint32_t handshakeType = 1;           // type of the handshake reply
    std::vector<uint8_t> handshakeRaw;    // when set: the reply payload, verbatim

    // Connections from this one on (0-based; -1 = none) are accepted and never
    // answered, not even the handshake, until the client closes them.
    int silentFromConnection = -1;
};

struct WexServerConfig {
    std::vector<WexServerStream> streams;
    double dataBegin = 0;        // the span of held data, epoch seconds
    double dataEnd = 0;          // ignored when live
    bool live = false;           // data grows with the wall clock, up to "now"
    uint32_t pid = 4242;         // reported in the handshake
    uint32_t timeoutMs = 0;      // sent as handshake parameter 3 when not 0
    int packetSeconds = 10;      // samples per packet = rate * packetSeconds
    int heartbeatMs = 1000;      // during open-ended requests
    int idleTimeoutMs = 600000;  // stop after this long without a connection
    int lifeMs = 3600000;        // stop after this long in any case
    WexServerFaults faults;
};

struct WexServerFrame {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;  // the whole frame as received
};

// Reads a station file: one stream a line, "STA CHAN LOC RATE", LOC "--" for none;
// '#' starts a comment.  False with a message in *error when a line is malformed.
bool wexServerReadStations(const std::string& path, std::vector<WexServerStream>* out,
                           std::string* error);

// The sample of a stream at sample index k (time k / rate), the same on every run.
int32_t wexServerSample(const WexServerStream& s, int64_t k);
// The n samples of a stream from index first on, into out.
void wexServerSamples(const WexServerStream& s, int64_t first, int32_t* out, int64_t n);

class WexServer {
public:
    explicit WexServer(WexServerConfig config);
    ~WexServer();  // stops and joins every thread
    WexServer(const WexServer&) = delete;
    WexServer& operator=(const WexServer&) = delete;

    // Listens on 127.0.0.1 (port 0 = any free port) and serves on threads of its own.
    bool start(int port = 0);
    int port() const;
    void stop();
    // Blocks until the server stopped by itself or by stop().
    void wait();

    int connectionCount() const;
    // The frames received on one connection, in order.
    std::vector<WexServerFrame> frames(int connection) const;

    struct Impl;  // public only so the connection sessions can reach it

private:
    std::unique_ptr<Impl> impl_;
};
