// A Vorn data server for tests and demos.
//
// It speaks Vask on loopback only: it answers configuration requests with its
// configuration (format 1 or 2) and waveform requests with the configuration and a
// stream of waveform packets of the requested channels over the requested window,
// ending with BREAK + 1; a window without end (-1.0) is streamed live at wall-clock
// pace with heartbeats (BREAK + 0) while no data are due.  The samples are generated
// and the same on every run (vornServerSample), so a test can recompute every packet.
// Its encoders are its own, written from the wire formats rather than from the
// client's decoders.  Refusals and faults come on command, every request is
// recorded, and it stops by itself after an idle time or a bounded life.
//
// Packet formats, chosen by the configuration's packet kinds, which the packets of a
// connection cycle through:
//   gen1      the channel's samples: compression 1 as first differences, compression
//             0 in the channel's word size and byte order; at most maxDataBytes data
//             bytes.
//   raw       the samples as big-endian 32-bit words, at most maxDataBytes bytes.
//   seed      a SEED-sized record of 4096 bytes: a 64-byte header, the text
//             "STA CHN FIRST NSAMP" NUL-padded (FIRST the index of the first sample),
//             then 1008 samples as big-endian 32-bit words.
//   ovuN      an Ovu data record of revision N (2 to 9: 1024 bytes, the whole 960
//             data bytes of samples, so the last record may reach past the window; 10:
//             a TS packet of at most 512 samples), compressed or not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VornServerChannel {
    std::string name;          // up to 8 characters
    int rate = 100;            // samples per second
    int wrdsiz = 4;            // 2 or 4
    uint32_t order = 0x76543210;  // byte-order word of uncompressed gen1 samples
};

struct VornServerStation {
    std::string name;  // up to 8 characters
    double lat = 0, lon = 0, elev = 0, depth = 0;
    std::vector<VornServerChannel> channels;
};

struct VornPacketKind {
    enum Format { Gen1 = 1, Seed = 2, Raw = 3, Ovu = 4 };
    Format format = Gen1;
    int revision = 0;  // Ovu record revision, 2 to 10
};

// Faults a test asks for.  The packet fault replaces packet afterPackets (0-based,
// counted over the connection) of connection faultConnection (0-based in accept
// order, -1 = every connection).
struct VornServerFaults {
    enum class Packet {
        None,
        Drop,        // the connection is closed
        Stall,       // nothing more is sent; the connection stays open
        Oversize,    // a length prefix of 400,000 bytes, then the connection closes
        BadNbyte,    // a gen1 packet whose nbyte exceeds its message by one byte
        Break,       // BREAK + breakCode, then the server waits for the client to leave
        ShortBreak,  // a BREAK followed by a message of 2 bytes
    };
    Packet packet = Packet::None;
    int afterPackets = 0;
    int faultConnection = 0;
    uint32_t breakCode = 5;

    // The answer to a request on the first confirmFaultConnections connections
    // (-1 = every connection).
    enum class Confirm { None, Refuse, Stall, Drop };
    Confirm confirm = Confirm::None;
    uint32_t refuseCode = 6;  // BREAK + this code in place of the configuration
    int confirmFaultConnections = -1;
};

struct VornServerConfig {
    std::vector<VornServerStation> stations;
    int cnfFormat = 1;               // sent as given, so 3 tests an unknown format
    int32_t cnfValue = 0;            // the 32-bit word after the format
    double dataBegin = 0;            // the span of held data, epoch seconds
    double dataEnd = 0;              // ignored when live
    bool live = false;               // data grow with the wall clock, up to "now"
    std::vector<VornPacketKind> packets = {{}};  // cycled per packet of a connection
    int gen1Compression = 1;         // sent as given: 0, 1, or others to test errors
    int ovuCompression = 1;          // 0 or 1
    int maxDataBytes = 1024;         // data bytes of a gen1 or raw packet
    int gapPacket = -1;              // per channel, this packet is left out and the next has flag 1
    int heartbeatMs = 1000;          // while an open-ended request waits for data
    int idleTimeoutMs = 600000;      // stop after this long without a connection
    int lifeMs = 3600000;            // stop after this long in any case
    VornServerFaults faults;
};

// Reads a station file: one channel a line, "STA CHAN RATE [WRDSIZ [ORDER]]" (word
// size 2 or 4, default 4; ORDER "be" or "le", default "be"); '#' starts a comment.
// Stations are made in order of first appearance, the n-th (0-based) at latitude
// 40 + n, longitude 10 + n, elevation 300 + 10 n m, depth 0.  False with a message in
// *error when a line is malformed.
bool vornServerReadStations(const std::string& path, std::vector<VornServerStation>* out, std::string* error);

// Reads a list of packet kinds such as "gen1,ovu5,raw,seed,ovu10".  False when an
// entry is unknown.
bool vornServerParseKinds(const std::string& text, std::vector<VornPacketKind>* out);

// The sample of a channel at sample index k (time k / rate), the same on every run;
// it fits 16 bits.
int32_t vornServerSample(const VornServerStation& sta, const VornServerChannel& chn, int64_t k);

// The server's encoders, for tests and benchmarks that need exact wire bytes.
// The configuration body (format, value and the stations) at wall-clock time now.
std::vector<uint8_t> vornEncodeConfig(const VornServerConfig& cfg, double now);
// Gen1 packet body of samples[0 .. n) of channel chn of station sta, the first at
// sample index first (time first / rate).  Compression 0 writes the channel's word
// size and byte order; any other code the first differences.
std::vector<uint8_t> vornEncodeGen1(int sta, int chn, const VornServerChannel& channel, int64_t first, int flag,
                                    int compression, const int32_t* samples, int n);
// An Ovu record of revision 2 to 10 holding samples (revisions 2 to 9: exactly
// vornOvuSamples(revision, wrdsiz) of them; 10: at most 512), and the ovu packet
// body carrying it.
std::vector<uint8_t> vornEncodeOvuRecord(int revision, int wrdsiz, bool compressed, const int32_t* samples, int n);
std::vector<uint8_t> vornEncodeOvuPacket(int revision, bool compressed, const std::vector<uint8_t>& record);
// Samples of one Ovu record of a revision for a channel of that word size (revision 3
// records always hold 2-byte samples).
int vornOvuSamples(int revision, int wrdsiz);
// The word size an Ovu record of a revision gives a channel of that word size.
int vornOvuWordSize(int revision, int wrdsiz);

class VornServer {
public:
    explicit VornServer(VornServerConfig config);
    ~VornServer();  // stops and joins every thread
    VornServer(const VornServer&) = delete;
    VornServer& operator=(const VornServer&) = delete;

    // Listens on 127.0.0.1 (port 0 = any free port) and serves on threads of its own.
    bool start(int port = 0);
    int port() const;
    void stop();
    // Blocks until the server stopped by itself or by stop().
    void wait();

    int connectionCount() const;
    // The request messages received on one connection, each with its length prefix.
    std::vector<std::vector<uint8_t>> requests(int connection) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
