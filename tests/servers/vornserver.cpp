/*
 * Implements a loopback test server and its packet encoders. start() binds a listener and runs
 * serve() on an accept thread, which starts one Session thread per connection and records each
 * connection's requests under a shared mutex. A Session reads one length-prefixed request and may
 * play a configured confirmation fault. It then sends a config message describing the stations and
 * channels, and for a waveform request (type 2) streams packets for each requested channel in
 * turn, cycling through the configured packet kinds, until every window is sent and a break closes
 * the stream. Sample values come from the Wex test server's generator, so both servers give the
 * same values for the same names. stop() sets a flag that every wait checks every 20 ms, then
 * joins all threads.
 */
#include "vornserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/big_endian.h"
#include "tests/util/first_difference_encoder.h"
#include "wexserver.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kNameLength = 8;
constexpr int kSeedLength = 4096;
constexpr int kSeedHeader = 64;
// After the 64-byte header, a 4096-byte record holds 1008 four-byte samples.
constexpr int kSeedSamples = (kSeedLength - kSeedHeader) / 4;
constexpr int kOvuRecord = 1024;
constexpr int kOvuDataBytes = 960;
constexpr int kTsHeader = 64;
constexpr int kTsMaxSamples = 512;
constexpr uint32_t kMaxRequest = 1 << 20;
constexpr int kPollMs = 20;  // how often blocked waits look at the stop flag

double wallClock()
{
    using namespace std::chrono;
    // Gives seconds since the Unix epoch as a double; it serves as the "now" that bounds live
    // data.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void putName(Bytes& out, const std::string& name)
{
    // A name always takes exactly 8 bytes: shorter names are padded with zeros and longer ones
    // cut.
    for (int i = 0; i < kNameLength; ++i)
        out.push_back(i < int(name.size()) ? uint8_t(name[size_t(i)]) : 0);
}

// The wire pair of sample index k at a rate, exactly: whole seconds and microseconds.
void putSampleTime(Bytes& out, int64_t k, int rate)
{
    // Floor division keeps the microsecond part non-negative for negative indices. For example,
    // k=-1 at rate 100 gives sec -1 and rest 99, which is written as -1 s plus 990000 µs.
    int64_t sec = k >= 0 ? k / rate : -((-k + rate - 1) / rate);
    int64_t rest = k - sec * rate;
    appendBe(out, uint64_t(sec), 4);
    appendBe(out, uint64_t(rest * 1000000 / rate), 4);
}

void putScaled(Bytes& out, double value, double factor)
{
    // The rounded value's low 32 bits are written, so negative values come out in two's
    // complement.
    appendBe(out, uint64_t(int64_t(std::llround(value * factor))), 4);
}

// Bytes of the first-difference code of a difference.
int codeLength(int32_t diff)
{
    // The first byte holds six bits of magnitude and each further byte seven more. So 63 takes 1
    // byte, 64 and 8191 take 2, and 8192 takes 3. The magnitude is taken in 64 bits, so INT32_MIN
    // does not overflow.
    uint64_t magnitude = diff < 0 ? uint64_t(-int64_t(diff)) : uint64_t(diff);
    int bytes = 1;
    for (magnitude >>= 6; magnitude != 0; magnitude >>= 7)
        ++bytes;
    return bytes;
}

// How many of the n samples that make(from, count) writes into samples fit maxBytes
// once compressed.  The samples are made a block at a time and only as far as they
// fit, since a packet of small differences holds fewer than its byte count.
template <typename Make>
int compressedFit(std::vector<int32_t>& samples, int n, int maxBytes, Make make)
{
    constexpr int kBlock = 256;
    samples.resize(size_t(n));
    int used = 0;
    for (int i = 0, made = 0; i < n; ++i) {
        // Samples are made in blocks of 256, only when the index reaches the end of what was made,
        // so a packet that fills early skips making the rest.
        if (i == made) {
            const int count = std::min(kBlock, n - made);
            make(made, count);
            made += count;
        }
        // The first sample is coded whole and the rest as differences. The differences are
        // computed in unsigned arithmetic, so wrap-around stays defined.
        used += codeLength(i == 0 ? samples[0] : int32_t(uint32_t(samples[size_t(i)]) - uint32_t(samples[size_t(i) - 1])));
        if (used > maxBytes)
            return i;
    }
    return n;
}

Bytes compress(const int32_t* samples, int n)
{
    return encodeFirstDifferences(std::vector<int32_t>(samples, samples + n));
}

void putSample(Bytes& out, int32_t v, int wrdsiz, bool bigEndian)
{
    for (int i = 0; i < wrdsiz; ++i) {
        // Big-endian puts the most significant of the wrdsiz bytes first. With wrdsiz 2, only the
        // low 16 bits of v are written.
        int shift = bigEndian ? 8 * (wrdsiz - 1 - i) : 8 * i;
        out.push_back(uint8_t(uint32_t(v) >> shift));
    }
}

void setWord(Bytes& record, int offset, uint16_t v)
{
    // Stores v big-endian at offset and offset+1.
    record[size_t(offset)] = uint8_t(v >> 8);
    record[size_t(offset) + 1] = uint8_t(v);
}

// The 64- or 60-byte header of a data record of revisions 2 to 9, with codes that
// give the word size asked for where the revision allows.
Bytes ovuHeader(int revision, int wrdsiz, int nsamp)
{
    const bool four = wrdsiz == 4;
    Bytes h(revision < 5 ? 64 : 60, 0);
    h[0] = 'D';
    switch (revision) {
    case 2:
        h[38] = 'C';
        h[40] = 1;
        h[41] = four ? 7 : 1;
        setWord(h, 60, uint16_t(nsamp));
        break;
    case 3:
    case 4:
        h[2] = 1;
        h[3] = 1;
        h[4] = 1;
        h[5] = revision == 4 && !four ? 12 : 1;
        setWord(h, 42, uint16_t(nsamp));
        break;
    default:
        h[1] = uint8_t(~'D');
        if (revision >= 7)
            setWord(h, 24, 2);
        setWord(h, 34, four ? 0x0009 : 0x0001);
        setWord(h, 36, 1);
        setWord(h, 38, 1);
        setWord(h, 40, uint16_t(nsamp));
        setWord(h, 56, 1);
        break;
    }
    return h;
}

Bytes tsHeader(int nsamp)
{
    // This is the header used for revision 10 records in place of ovuHeader.
    Bytes h(kTsHeader, 0);
    h[0] = 'T';
    h[1] = 'S';
    h[2] = 10;
    setWord(h, 4, 1);
    std::memcpy(h.data() + 50, "VORNTS", 6);
    setWord(h, 58, uint16_t(nsamp));
    setWord(h, 60, 100);
    setWord(h, 62, 1);
    return h;
}

}  // namespace

int vornOvuWordSize(int revision, int wrdsiz)
{
    // Revision 3 always uses 2-byte words and revision 10 always 4-byte ones; every other revision
    // keeps the word size asked for.
    return revision == 3 || revision == 10 ? (revision == 3 ? 2 : 4) : wrdsiz;
}

int vornOvuSamples(int revision, int wrdsiz)
{
    // Revision 10 records take up to 512 samples, while others fill 960 data bytes: 480 samples of
    // 2 bytes or 240 of 4.
    return revision == 10 ? kTsMaxSamples : kOvuDataBytes / vornOvuWordSize(revision, wrdsiz);
}

Bytes vornEncodeOvuRecord(int revision, int wrdsiz, bool compressed, const int32_t* samples, int n)
{
    wrdsiz = vornOvuWordSize(revision, wrdsiz);
    Bytes record = revision == 10 ? tsHeader(n) : ovuHeader(revision, wrdsiz, n);
    // Compressed records, and all revision 10 records, are not padded, so their length depends on
    // the data. Other records are padded with zeros to 1024 bytes.
    if (compressed) {
        Bytes data = compress(samples, n);
        record.insert(record.end(), data.begin(), data.end());
        return record;
    }
    for (int i = 0; i < n; ++i)
        putSample(record, samples[i], wrdsiz, true);
    if (revision != 10)
        record.resize(kOvuRecord, 0);
    return record;
}

Bytes vornEncodeOvuPacket(int revision, bool compressed, const Bytes& record)
{
    Bytes out;
    // A packet is made of three 2-byte words (kind, revision, compression flag), a 4-byte record
    // length, and then the record.
    appendBe(out, VornPacketKind::Ovu, 2);
    appendBe(out, uint64_t(revision), 2);
    appendBe(out, compressed ? 1 : 0, 2);
    appendBe(out, record.size(), 4);
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

Bytes vornEncodeGen1(int sta, int chn, const VornServerChannel& channel, int64_t first, int flag, int compression,
                     const int32_t* samples, int n)
{
    Bytes data;
    if (compression == 0) {
        for (int i = 0; i < n; ++i)
            putSample(data, samples[i], channel.wrdsiz, channel.order == 0x76543210);
    } else {
        data = compress(samples, n);
    }
    // The header is kind, station index, channel index, first-sample time (8 bytes), flag,
    // compression, sample count and data byte count: 26 bytes in all before the data.
    Bytes out;
    appendBe(out, VornPacketKind::Gen1, 2);
    appendBe(out, uint64_t(sta), 2);
    appendBe(out, uint64_t(chn), 2);
    putSampleTime(out, first, channel.rate);
    appendBe(out, uint64_t(flag), 2);
    appendBe(out, uint64_t(compression), 2);
    appendBe(out, uint64_t(n), 4);
    appendBe(out, data.size(), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

namespace {

// The channel's samples are those of the Wex test server's stream of the same names.
WexServerStream sampleStream(const VornServerStation& sta, const VornServerChannel& chn)
{
    return {sta.name, chn.name, "", chn.rate};
}

int64_t heldBegin(const VornServerConfig& cfg, int rate)
{
    // This is the index of the first sample at or after dataBegin. The 1e-6 slack keeps a product
    // such as 1000.0000001 from rounding up to 1001.
    return int64_t(std::ceil(cfg.dataBegin * rate - 1e-6));
}

int64_t heldEnd(const VornServerConfig& cfg, int rate, double now)
{
    // This is the index of the last sample held: it is taken from the current time on a live
    // server and from dataEnd otherwise.
    return int64_t(std::floor((cfg.live ? now : cfg.dataEnd) * rate + 1e-6));
}

void putChannelConfig(Bytes& out, const VornServerConfig& cfg, const VornServerChannel& c, double now)
{
    putName(out, c.name);
    putName(out, "demo");
    appendBe(out, uint64_t(c.wrdsiz), 2);
    appendBe(out, c.order, 4);
    // The sample interval is given in microseconds, for example 10000 at rate 100.
    appendBe(out, uint64_t(std::llround(1e6 / c.rate)), 4);
    appendBe(out, 1000, 4);  // calib 1500 / 1000
    appendBe(out, 1500, 4);
    putScaled(out, 1.0, 1e5);
    // Two angles are set from the last letter of the name: Z gives 0 and 0, E gives 90 and 90, and
    // any other letter 90 and 0. An empty name counts as Z.
    const char last = c.name.empty() ? 'Z' : c.name.back();
    putScaled(out, last == 'Z' ? 0.0 : 90.0, 1e6);
    putScaled(out, last == 'E' ? 90.0 : 0.0, 1e6);
    putSampleTime(out, heldBegin(cfg, c.rate), c.rate);
    putSampleTime(out, heldEnd(cfg, c.rate, now), c.rate);
    if (cfg.cnfFormat == 2) {
        appendBe(out, 1, 2);    // type
        appendBe(out, 64, 2);   // hlen
        appendBe(out, 960, 2);  // dlen
        // nrec counts the samples held from the first to the last index, both included.
        appendBe(out, uint64_t(heldEnd(cfg, c.rate, now) - heldBegin(cfg, c.rate) + 1), 4);  // nrec
        appendBe(out, 0, 4);    // nhide
        appendBe(out, 5, 4);    // latency
    }
}

}  // namespace

Bytes vornEncodeConfig(const VornServerConfig& cfg, double now)
{
    Bytes out;
    // The message is format, value and station count, then each station's name, four scaled
    // coordinates, its channel count and its channels.
    appendBe(out, uint64_t(cfg.cnfFormat), 2);
    appendBe(out, uint32_t(cfg.cnfValue), 4);
    appendBe(out, cfg.stations.size(), 2);
    for (const auto& s : cfg.stations) {
        putName(out, s.name);
        putScaled(out, s.lat, 1e6);
        putScaled(out, s.lon, 1e6);
        putScaled(out, s.elev, 1e6);
        putScaled(out, s.depth, 1e6);
        appendBe(out, s.channels.size(), 2);
        for (const auto& c : s.channels)
            putChannelConfig(out, cfg, c, now);
    }
    return out;
}

int32_t vornServerSample(const VornServerStation& sta, const VornServerChannel& chn, int64_t k)
{
    return wexServerSample(sampleStream(sta, chn), k);
}

bool vornServerReadStations(const std::string& path, std::vector<VornServerStation>* out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::map<std::string, size_t> index;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        // Text from '#' onward is ignored, and a blank or comment-only line is skipped when no
        // station name can be read.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string sta, order = "be";
        VornServerChannel c;
        if (!(words >> sta))
            continue;
        words >> c.name >> c.rate;
        bool ok = !words.fail() && c.rate > 0 && sta.size() <= 8 && c.name.size() <= 8;
        // Word size and order are optional. If the word size is missing, the member keeps its
        // default, which must still be 2 or 4. The order is "be" unless given.
        if (ok && (words >> c.wrdsiz))
            words >> order;
        ok = ok && (c.wrdsiz == 2 || c.wrdsiz == 4) && (order == "be" || order == "le");
        if (!ok) {
            *error = path + ":" + std::to_string(no) + ": expected STA CHAN RATE [WRDSIZ [ORDER]]";
            return false;
        }
        c.order = order == "be" ? 0x76543210 : 0x10325476;
        // The first line naming a station adds it with coordinates made from its position n (from
        // 0): 40+n, 10+n, 300+10n and 0. Later lines with the same name add channels to that
        // station, wherever they appear in the file.
        auto [it, added] = index.emplace(sta, out->size());
        if (added) {
            const double n = double(out->size());
            out->push_back({sta, 40 + n, 10 + n, 300 + 10 * n, 0, {}});
        }
        (*out)[it->second].channels.push_back(c);
    }
    return true;
}

bool vornServerParseKinds(const std::string& text, std::vector<VornPacketKind>* out)
{
    std::vector<VornPacketKind> kinds;
    std::istringstream list(text);
    // Items are separated by commas. An empty item, an unknown word, or "ovu" with no digits or a
    // revision outside 2 to 10 rejects the whole list.
    for (std::string item; std::getline(list, item, ',');) {
        VornPacketKind k;
        if (item == "gen1") {
            k.format = VornPacketKind::Gen1;
        } else if (item == "raw") {
            k.format = VornPacketKind::Raw;
        } else if (item == "seed") {
            k.format = VornPacketKind::Seed;
        } else if (item.rfind("ovu", 0) == 0 && item.size() > 3
                   && item.find_first_not_of("0123456789", 3) == std::string::npos) {
            k.format = VornPacketKind::Ovu;
            k.revision = std::stoi(item.substr(3));
            if (k.revision < 2 || k.revision > 10)
                return false;
        } else {
            return false;
        }
        kinds.push_back(k);
    }
    // An empty text yields no items and is refused, so *out changes only on success.
    if (kinds.empty())
        return false;
    *out = std::move(kinds);
    return true;
}

struct VornServer::Impl {
    VornServerConfig cfg;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    std::map<int, std::thread> sessions;  // by connection, while not joined
    mutable std::mutex mu;
    // requests[i] holds the requests received on connection i, each kept with its 4-byte length
    // prefix. The number of entries is the connection count.
    std::vector<std::vector<Bytes>> requests;
    std::vector<int> ended;  // connections whose session has returned

    void serve();
    // Joins the sessions that have ended; true while any other runs.
    bool joinEnded();
};

namespace {

// One channel of a waveform request being served.
struct Plan {
    // These are indexes into cfg.stations and that station's channels, and they are written into
    // gen1 packets.
    int sta, chn;
    const VornServerStation* station;
    const VornServerChannel* channel;
    int64_t next;   // index of the next sample to send
    int64_t last;   // last index to send; INT64_MAX when open-ended
    // Counts this plan's due packets, including one skipped for a gap.
    int packets = 0;
    int flag = 0;   // of the next gen1 packet
};

class Session {
public:
    Session(VornServer::Impl& server, int fd, int index)
        : srv_(server), cfg_(server.cfg), fd_(fd), index_(index)
    {
    }
    // The destructor closes the connection, so every return from run ends it.
    ~Session() { ::close(fd_); }
    void run();

private:
    VornServer::Impl& srv_;
    const VornServerConfig& cfg_;
    int fd_;
    int index_;
    int packetsSent_ = 0;
    std::vector<int32_t> samples_;

    bool stopping() const { return srv_.stopping.load(); }
    // Waits for events on the connection at most ms (-1: until the server stops).
    bool ready(short events, int ms);
    bool receive(uint8_t* p, size_t n);
    bool sendBytes(const Bytes& b);
    bool sendMessage(const Bytes& body);
    bool sendBreak(uint32_t code);
    // True once the client has closed, at most ms from now (-1: until the server stops).
    bool clientLeft(int ms);

    bool readRequest(Bytes& body);
    bool confirmFault();
    enum class Parsed { Ok, NoneHeld, Malformed };
    Parsed parsePlans(const Bytes& body, std::vector<Plan>& plans);
    void addPlans(const std::string& sta, const std::string& chn, double begin, double end,
                  std::vector<Plan>& plans) const;
    bool stream(std::vector<Plan>& plans);
    // Sends the channel's next packet if one is due; -1 when the connection is to end.
    int sendDue(Plan& p, double now);
    Bytes packetBody(Plan& p, const VornPacketKind& kind, int n);
    bool packetFault(Plan& p, int n);
    int capacity(const Plan& p, const VornPacketKind& kind) const;
    const VornPacketKind& nextKind() const { return cfg_.packets[size_t(packetsSent_) % cfg_.packets.size()]; }
};

bool Session::ready(short events, int ms)
{
    // Polls in 20 ms slices, so a stop is noticed quickly; a negative ms means no deadline.
    // Returns false on a stop, on the deadline, or on a poll error other than EINTR.
    const auto until = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    while (!stopping()) {
        pollfd p{fd_, events, 0};
        int r = ::poll(&p, 1, kPollMs);
        if (r > 0)
            return true;
        if ((r < 0 && errno != EINTR) || (ms >= 0 && Clock::now() >= until))
            return false;
    }
    return false;
}

bool Session::receive(uint8_t* p, size_t n)
{
    for (size_t got = 0; got < n;) {
        // A stop, a closed peer or an error each end the read with false.
        ssize_t r = ready(POLLIN, -1) ? ::recv(fd_, p + got, n - got, 0) : -1;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

bool Session::sendBytes(const Bytes& b)
{
    for (size_t sent = 0; sent < b.size();) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        ssize_t r = ready(POLLOUT, -1) ? ::send(fd_, b.data() + sent, b.size() - sent, MSG_NOSIGNAL) : -1;
        if (r <= 0)
            return false;
        sent += size_t(r);
    }
    return true;
}

bool Session::sendMessage(const Bytes& body)
{
    Bytes m;
    m.reserve(body.size() + 4);
    appendBe(m, body.size(), 4);
    m.insert(m.end(), body.begin(), body.end());
    return sendBytes(m);
}

bool Session::sendBreak(uint32_t code)
{
    // A break is three big-endian words: 0, 4 and the code.
    Bytes m;
    appendBe(m, 0, 4);
    appendBe(m, 4, 4);
    appendBe(m, code, 4);
    return sendBytes(m);
}

bool Session::clientLeft(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // Whatever the client sends is read and thrown away. recv returning 0 or an error counts
        // as the client having left. A wait ended by a stop reports true; one ended by the
        // deadline or a poll error reports false.
        if (!ready(POLLIN, ms < 0 ? -1 : int(std::max<long>(left, 0))))
            return stopping();
        uint8_t ignored[4096];
        if (::recv(fd_, ignored, sizeof ignored, 0) <= 0)
            return true;
        if (ms >= 0 && Clock::now() >= until)
            return false;
    }
}

bool Session::readRequest(Bytes& body)
{
    uint8_t prefix[4];
    if (!receive(prefix, 4))
        return false;
    uint32_t length = readBe32(prefix);
    // A request over 1 MiB ends the session before any memory is set aside for it.
    if (length > kMaxRequest)
        return false;
    body.resize(length);
    if (!receive(body.data(), length))
        return false;
    // The stored request keeps its length prefix, so tests can compare whole messages.
    Bytes whole(prefix, prefix + 4);
    whole.insert(whole.end(), body.begin(), body.end());
    std::lock_guard<std::mutex> lock(srv_.mu);
    srv_.requests[size_t(index_)].push_back(std::move(whole));
    return true;
}

// Plays the confirmation fault due on this connection; true when one was due.
bool Session::confirmFault()
{
    using C = VornServerFaults::Confirm;
    const auto& f = cfg_.faults;
    // A negative confirmFaultConnections applies the fault to every connection; otherwise it
    // applies only to that many connections, counted from the first.
    if (f.confirm == C::None || (f.confirmFaultConnections >= 0 && index_ >= f.confirmFaultConnections))
        return false;
    // Refuse sends the break and waits up to 2 s for the client to leave. Stall sends nothing and
    // waits until the client leaves or the server stops. Either way, the session ends afterwards.
    if (f.confirm == C::Refuse && sendBreak(f.refuseCode))
        clientLeft(2000);
    else if (f.confirm == C::Stall)
        clientLeft(-1);
    return true;
}

void Session::run()
{
    Bytes body;
    if (!readRequest(body) || confirmFault())
        return;
    // The type is the 32-bit word at offset 2, read only from bodies of at least 22 bytes. Shorter
    // bodies count as type 0 and are treated as malformed.
    const uint32_t type = body.size() >= 22 ? readBe32(body.data() + 2) : 0;
    std::vector<Plan> plans;
    // Type 1 asks only for the config, while type 2 also lists the channels and time windows to
    // stream.
    const Parsed parsed = type == 2 ? parsePlans(body, plans) : type == 1 ? Parsed::Ok : Parsed::Malformed;
    if (parsed != Parsed::Ok) {
        // Codes 8 "request rejected by server" and 4 "none of the requested ... available".
        if (sendBreak(parsed == Parsed::Malformed ? 8 : 4))
            clientLeft(2000);
        return;
    }
    // The config is encoded at send time, so a live server reports the data it holds at that
    // moment.
    if (!sendMessage(vornEncodeConfig(cfg_, wallClock())))
        return;
    if (type == 2 && !stream(plans))
        return;
    // After its last message the session keeps the connection open until the client closes it or
    // the server stops.
    clientLeft(-1);
}

// A reader of request fields that stops at the end of the body.
struct Cursor {
    const Bytes& body;
    size_t pos;
    bool ok = true;

    // Once a read would go past the end, ok stays false, and every later read returns zero or an
    // empty name.
    const uint8_t* take(size_t n)
    {
        if (!ok || pos + n > body.size()) {
            ok = false;
            return nullptr;
        }
        pos += n;
        return body.data() + pos - n;
    }
    uint16_t word()
    {
        const uint8_t* p = take(2);
        return p ? uint16_t(p[0] << 8 | p[1]) : 0;
    }
    std::string name()
    {
        const uint8_t* p = take(kNameLength);
        std::string s = p ? std::string(reinterpret_cast<const char*>(p), kNameLength) : "";
        return s.substr(0, s.find('\0'));
    }
    double time()
    {
        const uint8_t* p = take(8);
        // Seconds are read as signed and microseconds as unsigned, so the words 0xFFFFFFFF and
        // 500000 read as -0.5.
        return p ? int32_t(readBe32(p)) + readBe32(p + 4) * 1e-6 : 0;
    }
};

Session::Parsed Session::parsePlans(const Bytes& body, std::vector<Plan>& plans)
{
    Cursor c{body, 22 + 6};  // the header, the preamble and the three option words
    // The layout is a station count; per station, a name and a channel count; per channel, a name
    // and begin and end times. A pair the config doesn't hold adds no plan.
    for (int nsta = c.word(); nsta > 0 && c.ok; --nsta) {
        const std::string sta = c.name();
        for (int nchn = c.word(); nchn > 0 && c.ok; --nchn) {
            const std::string chn = c.name();
            const double begin = c.time(), end = c.time();
            if (c.ok)
                addPlans(sta, chn, begin, end, plans);
        }
    }
    // A body cut short anywhere is malformed even if plans were found. A complete request naming
    // nothing held gives NoneHeld.
    if (!c.ok)
        return Parsed::Malformed;
    return plans.empty() ? Parsed::NoneHeld : Parsed::Ok;
}

void Session::addPlans(const std::string& sta, const std::string& chn, double begin, double end,
                       std::vector<Plan>& plans) const
{
    for (size_t s = 0; s < cfg_.stations.size(); ++s) {
        const auto& station = cfg_.stations[s];
        // Stations with another name are skipped by the loop condition. Duplicate station or
        // channel names in the config each add a plan.
        for (size_t c = 0; station.name == sta && c < station.channels.size(); ++c) {
            const auto& channel = station.channels[c];
            if (channel.name != chn)
                continue;
            const int rate = channel.rate;
            // A window that begins before the held data starts at the first held sample.
            const int64_t first = std::max(heldBegin(cfg_, rate), int64_t(std::ceil(begin * rate - 1e-6)));
            // An end of exactly -1 asks for an open-ended stream. Otherwise, for example, end
            // 12.345 at rate 100 gives last 1234, and a server that isn't live also limits it to
            // dataEnd.
            int64_t last = end == -1.0 ? INT64_MAX : int64_t(std::floor(end * rate + 1e-6));
            if (!cfg_.live && last != INT64_MAX)
                last = std::min(last, heldEnd(cfg_, rate, 0));
            plans.push_back({int(s), int(c), &station, &channel, first, last});
        }
    }
}

int Session::capacity(const Plan& p, const VornPacketKind& kind) const
{
    switch (kind.format) {
    case VornPacketKind::Gen1:
        // Uncompressed gen1 fits maxDataBytes/wrdsiz samples. When compressed, each sample takes
        // at least one byte, so maxDataBytes is an upper bound, which packetBody then trims with
        // compressedFit.
        return cfg_.gen1Compression == 0 ? cfg_.maxDataBytes / p.channel->wrdsiz : cfg_.maxDataBytes;
    case VornPacketKind::Raw:
        return cfg_.maxDataBytes / 4;
    case VornPacketKind::Seed:
        return kSeedSamples;
    case VornPacketKind::Ovu:
        return vornOvuSamples(kind.revision, p.channel->wrdsiz);
    }
    return 0;
}

// Records of fixed size always carry their whole count of samples.
bool fixedSize(const VornPacketKind& kind)
{
    return kind.format == VornPacketKind::Seed || (kind.format == VornPacketKind::Ovu && kind.revision != 10);
}

Bytes Session::packetBody(Plan& p, const VornPacketKind& kind, int n)
{
    const WexServerStream stream = sampleStream(*p.station, *p.channel);
    // Fills samples_ from index p.next+from, so the values depend only on the stream and the
    // absolute sample index.
    auto make = [&](int from, int count) { wexServerSamples(stream, p.next + from, samples_.data() + from, count); };
    const bool compressed = kind.format == VornPacketKind::Gen1 && cfg_.gen1Compression != 0;
    if (compressed) {
        // At least one sample goes out even if it alone exceeds maxDataBytes, so the plan always
        // advances; a request for 0 samples stays 0.
        n = n == 0 ? 0 : std::max(1, compressedFit(samples_, n, cfg_.maxDataBytes, make));
    } else {
        samples_.resize(size_t(n));
        make(0, n);
    }
    Bytes out;
    switch (kind.format) {
    case VornPacketKind::Gen1:
        out = vornEncodeGen1(p.sta, p.chn, *p.channel, p.next, p.flag, cfg_.gen1Compression, samples_.data(), n);
        break;
    case VornPacketKind::Raw:
        appendBe(out, VornPacketKind::Raw, 2);
        // A raw packet is its kind, a byte count of 4 per sample, and then the samples as 4-byte
        // words.
        appendBe(out, uint64_t(n) * 4, 4);
        for (int i = 0; i < n; ++i)
            appendBe(out, uint32_t(samples_[size_t(i)]), 4);
        break;
    case VornPacketKind::Seed: {
        appendBe(out, VornPacketKind::Seed, 2);
        appendBe(out, kSeedLength, 4);
        // The 64-byte text header names the station, channel, first index and count, padded with
        // NULs or cut to fit. With the 1008 samples sendDue always passes for seed packets, the
        // record comes to 4096 bytes.
        std::string text = p.station->name + " " + p.channel->name + " " + std::to_string(p.next) + " "
                           + std::to_string(n);
        text.resize(kSeedHeader, '\0');
        out.insert(out.end(), text.begin(), text.end());
        for (int i = 0; i < n; ++i)
            appendBe(out, uint32_t(samples_[size_t(i)]), 4);
        break;
    }
    case VornPacketKind::Ovu: {
        const bool compressed = cfg_.ovuCompression != 0;
        out = vornEncodeOvuPacket(kind.revision, compressed,
                                  vornEncodeOvuRecord(kind.revision, p.channel->wrdsiz, compressed, samples_.data(), n));
        break;
    }
    }
    // The plan advances by the samples actually encoded, which for compressed gen1 can be fewer
    // than asked. The gap flag is cleared after the one packet that follows a gap.
    p.next += n;
    p.flag = 0;
    return out;
}

int Session::sendDue(Plan& p, double now)
{
    const VornPacketKind& kind = nextKind();
    const int rate = p.channel->rate;
    const int64_t held = heldEnd(cfg_, rate, now);
    const bool wholeWindowHeld = p.last != INT64_MAX && p.last <= held;
    // available counts samples from next up to the smaller of the window's last index and what is
    // held now.
    const int64_t available = std::min(p.last, held) - p.next + 1;
    const int cap = capacity(p, kind);
    int n = int(std::min<int64_t>(available, cap));
    // A fixed-size kind waits for a full record, unless the window's end is already held; then it
    // sends a full record even though it reaches past last. Other kinds wait, while the window
    // isn't wholly held, for min(cap, rate) samples. For example, at rate 100 with cap 480, 50
    // ready samples send nothing and 120 send 120.
    if (fixedSize(kind))
        n = available >= cap || (wholeWindowHeld && available > 0) ? cap : 0;
    else if (!wholeWindowHeld && available < std::min(cap, rate))
        n = 0;  // a live stream goes out at least a second at a time
    if (n <= 0)
        return 0;
    // The gapPacket-th due packet of each plan (counting from 0) is not sent: its samples are
    // passed over and the next packet carries flag 1.
    if (cfg_.gapPacket >= 0 && p.packets++ == cfg_.gapPacket) {
        p.next += n;
        p.flag = 1;
        return 0;
    }
    const auto& f = cfg_.faults;
    // A packet fault fires when the session's count of sent packets reaches afterPackets, on the
    // chosen connection, or on every connection when faultConnection is negative.
    if (f.packet != VornServerFaults::Packet::None && packetsSent_ == f.afterPackets
        && (f.faultConnection < 0 || f.faultConnection == index_))
        return packetFault(p, n) ? 1 : -1;
    ++packetsSent_;
    return sendMessage(packetBody(p, kind, n)) ? 1 : -1;
}

// Plays the packet fault in place of a packet of n samples; true when the
// connection goes on.
bool Session::packetFault(Plan& p, int n)
{
    using P = VornServerFaults::Packet;
    // Counting the fault as a sent packet keeps it from firing again on this connection.
    ++packetsSent_;
    switch (cfg_.faults.packet) {
    case P::Stall:
        clientLeft(-1);
        return false;
    case P::Oversize: {
        Bytes prefix;
        // Sends only a length prefix of 400000 with no body, and the connection then ends.
        appendBe(prefix, 400000, 4);
        sendBytes(prefix);
        return false;
    }
    case P::BadNbyte: {
        // The data byte count sits at offset 22, after which the data starts at byte 26. It is
        // rewritten as one more than the data actually sent.
        Bytes body = packetBody(p, VornPacketKind{}, n);
        const uint32_t nbyte = uint32_t(body.size() - 26 + 1);
        for (int i = 0; i < 4; ++i)
            body[size_t(22 + i)] = uint8_t(nbyte >> (24 - 8 * i));
        return sendMessage(body);
    }
    case P::Break:
        if (sendBreak(cfg_.faults.breakCode))
            clientLeft(2000);
        return false;
    case P::ShortBreak: {
        // A break of 10 bytes: the zero word, a length of 2, and a 2-byte code of 0.
        Bytes m;
        appendBe(m, 0, 4);
        appendBe(m, 2, 4);
        appendBe(m, 0, 2);
        return sendBytes(m);
    }
    // Drop sends nothing. Returning false ends the stream, and the destructor then closes the
    // connection.
    case P::Drop:
    case P::None:
        break;
    }
    return false;
}

// Sends the planned packets round-robin; BREAK + 1 once every window is done,
// heartbeats while an open-ended request waits for data.  False when the
// connection ended.
bool Session::stream(std::vector<Plan>& plans)
{
    auto lastSent = Clock::now();
    for (;;) {
        if (stopping())
            return false;
        const double now = wallClock();
        bool sent = false;
        for (auto& p : plans) {
            // Plans whose window is done are skipped.
            int r = p.next <= p.last ? sendDue(p, now) : 0;
            if (r < 0)
                return false;
            sent |= r > 0;
        }
        // The stream ends only when every plan has passed its last index; an open-ended plan never
        // does.
        if (std::all_of(plans.begin(), plans.end(), [](const Plan& p) { return p.next > p.last; }))
            return sendBreak(1);
        // After a round that sent something, the next round starts at once, so a backlog of held
        // data drains without pauses.
        if (sent) {
            lastSent = Clock::now();
            continue;
        }
        // Idle rounds wait up to 100 ms, or heartbeatMs if that is smaller, for the client to
        // leave; this wait also paces the loop.
        if (clientLeft(std::min(cfg_.heartbeatMs, 100)))
            return false;
        // A heartbeat is a break with code 0, sent once heartbeatMs has passed with nothing sent.
        if (Clock::now() - lastSent >= std::chrono::milliseconds(cfg_.heartbeatMs)) {
            if (!sendBreak(0))
                return false;
            lastSent = Clock::now();
        }
    }
}

}  // namespace

bool VornServer::Impl::joinEnded()
{
    std::vector<int> done;
    {
        std::lock_guard<std::mutex> lock(mu);
        // The ended list is swapped out under the lock and joined outside it, because a finishing
        // session takes the same lock to add itself.
        done.swap(ended);
    }
    for (int index : done) {
        sessions[index].join();
        sessions.erase(index);
    }
    // sessions is touched only by the serve thread, so it is read here without the lock.
    return !sessions.empty();
}

void VornServer::Impl::serve()
{
    const auto started = Clock::now();
    auto lastBusy = started;
    while (!stopping) {
        if (joinEnded())
            lastBusy = Clock::now();
        // The server ends itself after idleTimeoutMs with no session left running, or lifeMs after
        // it started.
        if (Clock::now() - lastBusy > std::chrono::milliseconds(cfg.idleTimeoutMs)
            || Clock::now() - started > std::chrono::milliseconds(cfg.lifeMs))
            break;
        pollfd p{listenFd, POLLIN, 0};
        // Waiting at most 100 ms on the listener keeps the loop checking the stop flag and the
        // time limits.
        const int fd = ::poll(&p, 1, 100) > 0 ? ::accept(listenFd, nullptr, nullptr) : -1;
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(mu);
        // requests grows under the lock because running sessions append to their own entries under
        // the same lock. The new index is the connection number used by requests() and
        // connectionCount().
        const int index = int(requests.size());
        requests.emplace_back();
        sessions[index] = std::thread([this, fd, index] {
            Session(*this, fd, index).run();
            std::lock_guard<std::mutex> ended(mu);
            this->ended.push_back(index);
        });
    }
    // Setting stopping here also ends the sessions when the loop stopped on a time limit. Every
    // session is joined before the listener closes.
    stopping = true;
    for (auto& [index, t] : sessions)
        t.join();
    ::close(listenFd);
}

VornServer::VornServer(VornServerConfig config) : impl_(std::make_unique<Impl>())
{
    impl_->cfg = std::move(config);
}

VornServer::~VornServer()
{
    stop();
}

bool VornServer::start(int port)
{
    // The listener binds to loopback only, and port 0 picks a free port, which is read back with
    // getsockname.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    impl_->listenFd = fd;
    impl_->port = ntohs(a.sin_port);
    // The accept thread uses impl_, so stop(), called from the destructor, joins it before impl_
    // is destroyed.
    impl_->acceptThread = std::thread([this] { impl_->serve(); });
    return true;
}

int VornServer::port() const
{
    return impl_->port;
}

void VornServer::stop()
{
    impl_->stopping = true;
    // Joining the accept thread also waits for every session, since serve joins them all before it
    // returns.
    wait();
}

void VornServer::wait()
{
    // Without stop(), this returns only once the server ends on its idle or life limit.
    if (impl_->acceptThread.joinable())
        impl_->acceptThread.join();
}

int VornServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mu);
    return int(impl_->requests.size());
}

std::vector<Bytes> VornServer::requests(int connection) const
{
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (connection < 0 || size_t(connection) >= impl_->requests.size())
        return {};
    // The caller gets a copy, so later requests on the connection don't change it.
    return impl_->requests[size_t(connection)];
}
