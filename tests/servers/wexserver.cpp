/*
 * Runs a loopback test server that speaks a framed protocol: each accepted connection gets a
 * Session thread that reads frames, answers handshakes and list queries, and gathers request
 * frames until a type-0 frame, then acknowledges the request and streams generated samples. The
 * accept thread in WexServer::Impl owns the listening socket, starts the sessions, and stops on
 * idle time, on total lifetime or on stop(). Each session stores the frames it receives in a
 * per-connection slot guarded by the Impl mutex. Samples come from a hash of the stream name and a
 * sine table, so wexServerSample can recompute any value that was sent. Configured faults replace
 * handshake, list, acknowledgment or packet frames.
 */
#include "wexserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/big_endian.h"

namespace {

// Frame types the server sends; an alert carries one big-endian code, and a refusal has an empty
// payload.
constexpr uint32_t kAlert = 100;
constexpr uint32_t kHeartbeat = 101;
constexpr uint32_t kRefusal = 102;
constexpr uint32_t kTimeSeries = 1012;
constexpr int kSliceMs = 20;  // how often blocked waits look at the stop flag
// Received frames whose declared payload exceeds 1 MiB make recvFrame fail, which ends the
// session.
constexpr size_t kMaxPayload = 1 << 20;

double wallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Big-endian writer of the server's own, independent of the client's packers.
class BeWriter {
public:
    std::vector<uint8_t> bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { appendBe(bytes, v, 2); }
    void u32(uint32_t v) { appendBe(bytes, v, 4); }
    void u64(uint64_t v) { appendBe(bytes, v, 8); }
    void f32(float v) { uint32_t b; std::memcpy(&b, &v, 4); u32(b); }
    void f64(double v) { appendBeDouble(bytes, v); }
    void raw(const void* p, size_t n)
    {
        auto* c = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
    // Writes exactly width bytes: longer strings are cut and shorter ones are padded with zero
    // bytes.
    void field(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    // The 12-byte stream name, 7 + 3 + 2, as it appears in list records, acknowledgments and
    // packets.
    void name(const WexServerStream& s)
    {
        field(s.sta, 7);
        field(s.chan, 3);
        field(s.loc, 2);
    }

};

// Stops at the first zero byte, so padding is dropped but a two-space location stays "  ".
std::string readField(const uint8_t* p, size_t width)
{
    size_t n = 0;
    while (n < width && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// First-difference compression: one sign-and-magnitude code per sample.
void compressFirstDifference(const int32_t* s, size_t n, std::vector<uint8_t>& out)
{
    int32_t prev = 0;
    for (size_t i = 0; i < n; ++i) {
        // The first sample is sent as is, and later samples are sent as differences. The
        // subtraction is done in unsigned arithmetic so a wrap does not overflow a signed int.
        int32_t d = i == 0 ? s[0] : int32_t(uint32_t(s[i]) - uint32_t(prev));
        prev = s[i];
        uint64_t mag = d < 0 ? uint64_t(-int64_t(d)) : uint64_t(d);
        // The first byte holds the sign in bit 0 and the low 6 magnitude bits above it; bit 7
        // marks that more bytes follow, each adding 7 bits. For example, d = -200 gives magnitude
        // 200, so the first byte is (8 << 1) | 1 | 0x80 = 0x91, followed by 0x03.
        uint8_t first = uint8_t(((mag & 0x3F) << 1) | (d < 0 ? 1 : 0));
        mag >>= 6;
        out.push_back(mag ? first | 0x80 : first);
        while (mag) {
            uint8_t b = mag & 0x7F;
            mag >>= 7;
            out.push_back(mag ? b | 0x80 : b);
        }
    }
}

// Scrambles a 64-bit value with alternating xor-shifts and multiplications, so that neighbouring
// sample indices get unrelated noise.
uint64_t mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// Folds each byte of sta, chan and loc into h by xor and multiply, with a '|' after each field so
// that differently split names hash apart.
uint64_t nameHash(const WexServerStream& s)
{
    uint64_t h = 1469598103934665603ULL;
    for (const std::string* f : {&s.sta, &s.chan, &s.loc}) {
        for (char c : *f)
            h = (h ^ uint8_t(c)) * 1099511628211ULL;
        h = (h ^ uint8_t('|')) * 1099511628211ULL;
    }
    return h;
}

const std::array<int32_t, 1024>& sineTable()
{
    // Built once on first use: one full sine period in 1024 steps, with amplitude 32767.
    static const std::array<int32_t, 1024> table = [] {
        std::array<int32_t, 1024> t{};
        for (int i = 0; i < 1024; ++i)
            t[i] = int32_t(std::lround(32767.0 * std::sin(2 * M_PI * i / 1024.0)));
        return t;
    }();
    return table;
}

struct RequestedStream {
    std::string sta, chan, loc;
    // Seconds from the request frame; the negative values -3 and -4 select special cases in
    // acknowledge().
    double begin = -1, end = -1;
};

struct PendingRequest {
    bool any = false;
    // Defaults that apply when the request sets none; a compression of 2 selects first-difference
    // packets.
    uint32_t format = 1, compression = 2, policy = 2;
    std::vector<uint8_t> beginSeq, endSeq;
    std::vector<RequestedStream> streams;
};

struct StreamPlan {
    // Points into the config's stream list, which must not change while a plan exists.
    const WexServerStream* stream;
    int64_t next;   // index of the next sample to send
    int64_t last;   // last index to send (inclusive); INT64_MAX when open-ended
    double begin, end;
};

bool fieldMatches(const std::string& want, const std::string& have)
{
    // "*" matches a whole field; there are no partial wildcards.
    return want == "*" || want == have;
}

}  // namespace

bool wexServerReadStations(const std::string& path, std::vector<WexServerStream>* out, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        // Drops everything from '#' on; a blank line or a comment-only line yields no first word
        // and is skipped.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        WexServerStream s;
        std::string first;
        if (!(words >> first))
            continue;
        s.sta = first;
        // Words after RATE are not checked. On error, *out keeps the streams read from earlier
        // lines.
        if (!(words >> s.chan >> s.loc >> s.rate) || s.rate <= 0 || s.sta.size() > 7 || s.chan.size() > 3
            || s.loc.size() > 2) {
            *error = path + ":" + std::to_string(no) + ": expected STA CHAN LOC RATE";
            return false;
        }
        if (s.loc == "--")
            s.loc = "  ";
        out->push_back(s);
    }
    return true;
}

namespace {

// The sample of a stream whose name hashes to h at index k.
int32_t sampleAt(uint64_t h, int rate, int64_t k)
{
    // A microseism of about 6 s, a slower swell of about 17 s and some noise: enough
    // shape for a trace to look like a seismogram, cheap enough for a day of data.
    const auto& sine = sineTable();
    // Phase steps 1024 per 6 s of samples: at rate 100, k = 600 advances one full period. The low
    // 10 bits of the hash offset the phase so streams differ.
    int64_t p1 = k * 1024 / (int64_t(rate) * 6) + int64_t(h & 1023);
    int64_t p2 = k * 1024 / (int64_t(rate) * 17) + int64_t((h >> 10) & 1023);
    // Scaling by 3000 >> 15 gives about ±3000 counts; the swell below gives about ±800.
    int32_t micro = int32_t((int64_t(sine[p1 & 1023]) * 3000) >> 15);
    int32_t swell = int32_t((int64_t(sine[p2 & 1023]) * 800) >> 15);
    int32_t noise = int32_t(mix(h ^ uint64_t(k)) % 201) - 100;
    // The noise lies in [-100, 100], and a per-stream offset in [0, 499] is added on top.
    return micro + swell + noise + int32_t((h >> 20) % 500);
}

}  // namespace

int32_t wexServerSample(const WexServerStream& s, int64_t k)
{
    return sampleAt(nameHash(s), s.rate, k);
}

void wexServerSamples(const WexServerStream& s, int64_t first, int32_t* out, int64_t n)
{
    // The hash is computed once for the batch rather than once per sample.
    const uint64_t h = nameHash(s);
    for (int64_t i = 0; i < n; ++i)
        out[i] = sampleAt(h, s.rate, first + i);
}

struct WexServer::Impl {
    WexServerConfig cfg;
    int listenFd = -1;
    int port = 0;
    // Set by stop() or by the accept loop on exit; sessions check it at least every kSliceMs while
    // blocked.
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    struct Conn {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    mutable std::mutex mu;
    // A std::list keeps each Conn at a fixed address, so a session thread can mark its own entry
    // done while other entries are added or erased.
    std::list<Conn> conns;
    // One slot per accepted connection, indexed by accept order; slots are never removed, so
    // indices stay valid after a session ends.
    std::vector<std::vector<WexServerFrame>> recorded;
    // The number of sessions still running; the accept loop resets its idle timer while this is
    // above zero.
    std::atomic<int> active{0};

    void acceptLoop();
    void joinFinished(bool all);
};

namespace {

// One client connection.
class Session {
public:
    Session(WexServer::Impl& srv, int fd, int index) : srv_(srv), cfg_(srv.cfg), fd_(fd), index_(index) {}
    ~Session() { ::close(fd_); }
    void run();

private:
    struct Frame {
        uint32_t type = 0;
        std::vector<uint8_t> payload;
    };

    WexServer::Impl& srv_;
    const WexServerConfig& cfg_;
    int fd_;
    int index_;
    // Numbers each outgoing frame, including fault frames, in send order.
    uint32_t seq_ = 0;
    PendingRequest request_;
    // Reused between packets to avoid reallocating the sample buffer.
    std::vector<int32_t> samples_;
    // Counts packets sent plus the one a fault replaced; faultDue compares it for equality.
    int packetsSent_ = 0;

    bool stopping() const { return srv_.stopping.load(); }
    bool waitFor(short events, int ms);
    bool readFull(uint8_t* p, size_t n);
    bool sendAll(const std::vector<uint8_t>& bytes);
    bool recvFrame(Frame& f);
    std::vector<uint8_t> frameBytes(const char* tag, uint32_t type, const std::vector<uint8_t>& payload);
    bool send(uint32_t type, const std::vector<uint8_t>& payload = {})
    {
        return sendAll(frameBytes("PLEN", type, payload));
    }
    bool sendU32(uint32_t type, uint32_t v)
    {
        BeWriter w;
        w.u32(v);
        return send(type, w.bytes);
    }
    bool closedWithin(int ms);

    void handshake();
    bool serveList(bool soh);
    void takeRequestFrame(const Frame& f);
    bool acknowledge(std::vector<StreamPlan>& plans);
    bool stream(std::vector<StreamPlan>& plans);
    int sendPacket(StreamPlan& p, int64_t n);
    bool faultDue() const
    {
        const auto& f = cfg_.faults;
        return f.packet != WexServerFaults::Packet::None && packetsSent_ == f.afterPackets
               && (f.faultConnection < 0 || f.faultConnection == index_);
    }
    // A drop due where the end alert would go: the client got every packet but not
    // the news that the request is complete.
    bool dropBeforeEnd() const { return faultDue() && cfg_.faults.packet == WexServerFaults::Packet::Drop; }
    bool packetFault(const StreamPlan& p, int64_t n);
    std::vector<uint8_t> packetPayload(const StreamPlan& p, int64_t n);

    // The epsilons absorb floating error at exact boundaries: dataBegin * rate = 100.0000000001
    // still gives index 100 instead of 101.
    int64_t heldBegin(int rate) const { return int64_t(std::ceil(cfg_.dataBegin * rate - 1e-6)); }
    int64_t heldEnd(int rate) const
    {
        // In live mode the held span ends at the current wall clock, so it grows between calls.
        return int64_t(std::floor((cfg_.live ? wallClock() : cfg_.dataEnd) * rate + 1e-6));
    }
};

bool Session::waitFor(short events, int ms)
{
    // Polls in 20 ms slices so a stop request is noticed. It returns true on any reported event,
    // including hangup or error, and the following recv or send then fails.
    for (int waited = 0; !stopping(); waited += kSliceMs) {
        pollfd p{fd_, events, 0};
        // With ms = 0 it polls once without waiting, and the check below then returns false.
        int r = ::poll(&p, 1, std::min(kSliceMs, std::max(ms - waited, 0)));
        if (r > 0)
            return true;
        // An interrupted poll only uses up its slice; any other poll error ends the wait.
        if (r < 0 && errno != EINTR)
            return false;
        if (waited >= ms)
            return false;
    }
    return false;
}

bool Session::readFull(uint8_t* p, size_t n)
{
    while (n > 0) {
        // With INT32_MAX the wait in practice ends only on data, hangup or server stop.
        if (!waitFor(POLLIN, INT32_MAX))
            return false;
        ssize_t r = ::recv(fd_, p, n, 0);
        // A return of 0 means the peer closed the connection; it ends the read like an error does.
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool Session::sendAll(const std::vector<uint8_t>& bytes)
{
    size_t off = 0;
    while (off < bytes.size()) {
        if (!waitFor(POLLOUT, INT32_MAX))
            return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return rather than a SIGPIPE.
        ssize_t r = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        off += size_t(r);
    }
    return true;
}

// True when the client closed the connection within ms; frames that arrive
// meanwhile are received (and recorded) and otherwise ignored.
bool Session::closedWithin(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Also returns true when the server is stopping, so callers handle shutdown like a hangup. A
    // frame that fails to parse also counts as closed.
    while (!stopping()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (waitFor(POLLIN, int(left.count()))) {
            Frame f;
            if (!recvFrame(f))
                return true;
        }
    }
    return true;
}

bool Session::recvFrame(Frame& f)
{
    // The 16-byte prefix is a 4-byte tag, a 4-byte sequence number that is not checked, then the
    // type and the payload length.
    uint8_t pre[16];
    if (!readFull(pre, 16) || std::memcmp(pre, "PLEN", 4) != 0)
        return false;
    f.type = readBe32(pre + 8);
    uint32_t len = readBe32(pre + 12);
    if (len > kMaxPayload)
        return false;
    f.payload.resize(len);
    uint8_t sig[8 + 40];
    // After the payload comes an 8-byte trailer whose second word gives the length of up to 40
    // more bytes.
    if (!readFull(f.payload.data(), len) || !readFull(sig, 8))
        return false;
    uint32_t sigLen = readBe32(sig + 4);
    if (sigLen > 40 || !readFull(sig + 8, sigLen))
        return false;
    // The frame is rebuilt byte for byte, including its trailer, so tests see exactly what the
    // client sent.
    WexServerFrame rec;
    rec.type = f.type;
    rec.bytes.assign(pre, pre + 16);
    rec.bytes.insert(rec.bytes.end(), f.payload.begin(), f.payload.end());
    rec.bytes.insert(rec.bytes.end(), sig, sig + 8 + sigLen);
    std::lock_guard<std::mutex> lock(srv_.mu);
    srv_.recorded[size_t(index_)].push_back(std::move(rec));
    return true;
}

std::vector<uint8_t> Session::frameBytes(const char* tag, uint32_t type, const std::vector<uint8_t>& payload)
{
    BeWriter w;
    w.raw(tag, 4);
    w.u32(seq_++);
    w.u32(type);
    w.u32(uint32_t(payload.size()));
    w.raw(payload.data(), payload.size());
    // Two zero words form the trailer; a trailer length of 0 is what recvFrame expects for a frame
    // with no extra bytes.
    w.u32(0);
    w.u32(0);
    return std::move(w.bytes);
}

void Session::run()
{
    const int silentFrom = cfg_.faults.silentFromConnection;
    // Silent connections read and record frames but answer nothing until the client hangs up or
    // the server stops.
    if (silentFrom >= 0 && index_ >= silentFrom) {
        closedWithin(INT32_MAX);
        return;
    }
    Frame f;
    while (!stopping() && recvFrame(f)) {
        // Type 0 closes a request. Types 1, 1001 and 1002 are answered at once, and any other type
        // is taken as part of the pending request.
        switch (f.type) {
        case 1:
            handshake();
            break;
        case 1001:
        case 1002:
            if (!serveList(f.type == 1001))
                return;
            break;
        case 0: {
            std::vector<StreamPlan> plans;
            // A type 0 with no request frames before it ends the session, as does a failed
            // acknowledgment or stream.
            if (!request_.any || !acknowledge(plans) || !stream(plans))
                return;
            // Resets to the defaults so a later request on the same connection does not inherit
            // earlier settings.
            request_ = PendingRequest{};
            break;
        }
        default:
            takeRequestFrame(f);
        }
    }
}

void Session::handshake()
{
    const auto& faults = cfg_.faults;
    if (!faults.handshakeRaw.empty()) {
        send(faults.handshakeType, faults.handshakeRaw);
        return;
    }
    BeWriter w;
    // The payload is a parameter count followed by entries of id, length 4 and value: parameter 2
    // holds pid, and parameter 3 holds timeoutMs when it is non-zero.
    w.u32(cfg_.timeoutMs ? 2 : 1);
    w.u32(2);
    w.u32(4);
    w.u32(cfg_.pid);
    if (cfg_.timeoutMs) {
        w.u32(3);
        w.u32(4);
        w.u32(cfg_.timeoutMs);
    }
    send(faults.handshakeType, w.bytes);
}

bool Session::serveList(bool soh)
{
    const auto& faults = cfg_.faults;
    if (faults.listAlert >= 0)
        return faults.listAlert == int(kRefusal) ? send(kRefusal) : sendU32(kAlert, uint32_t(faults.listAlert));
    bool first = true;
    for (const auto& s : cfg_.streams) {
        BeWriter w;
        w.name(s);
        if (soh) {
            w.f64(double(heldBegin(s.rate)) / s.rate);
            w.u16(0);
            w.f64(double(heldEnd(s.rate)) / s.rate);
            w.u16(0);
            w.f64(wallClock());
            // The held sample count includes both ends: for data from 0 s to 10 s at rate 100, it
            // is 1000 - 0 + 1 = 1001.
            w.u32(uint32_t(heldEnd(s.rate) - heldBegin(s.rate) + 1));
            w.u32(0);
        } else {
            w.u16(uint16_t(s.rate));
            w.u16(1);
            for (float v : {1.0f, 1.0f, 0.0f, 0.0f, 45.5f, 7.25f, 310.0f, 0.0f})
                w.f32(v);
            w.field("demo", 7);
        }
        // Grows or cuts the first record to 200 bytes whatever its normal size.
        if (first && faults.listOversize)
            w.bytes.resize(200);
        if (!send(soh ? 1009 : 1011, w.bytes))
            return false;
        if (first && faults.listHeartbeat && !send(kHeartbeat))
            return false;
        first = false;
    }
    // With listStall the session ends once the client closes; otherwise a type-0 frame carrying 0
    // closes the list.
    return faults.listStall ? !closedWithin(INT32_MAX) : sendU32(0, 0);
}

void Session::takeRequestFrame(const Frame& f)
{
    const auto& p = f.payload;
    // Set for every frame type that reaches here, including unknown ones, so type 0 will then
    // start streaming.
    request_.any = true;
    switch (f.type) {
    case 1004:
    case 1005:
    case 1006:
        // A payload shorter than 4 bytes leaves the previous value in place.
        if (p.size() >= 4)
            (f.type == 1004 ? request_.format : f.type == 1005 ? request_.compression : request_.policy) =
                readBe32(p.data());
        break;
    case 1014:
        request_.beginSeq = p;
        break;
    case 1015:
        request_.endSeq = p;
        break;
    case 1007:
        // The layout is the 12-byte name followed by big-endian begin and end doubles; shorter
        // payloads are ignored.
        if (p.size() >= 28)
            request_.streams.push_back(
                {readField(p.data(), 7), readField(p.data() + 7, 3), readField(p.data() + 10, 2),
                 readBeDouble(p.data() + 12), readBeDouble(p.data() + 20)});
        break;
    default:
        break;
    }
}

bool Session::acknowledge(std::vector<StreamPlan>& plans)
{
    const auto& faults = cfg_.faults;
    // Each configured stream can be planned only once, so it goes to the first requested entry
    // that matches it.
    std::vector<bool> taken(cfg_.streams.size(), false);
    for (const auto& want : request_.streams) {
        for (size_t i = 0; i < cfg_.streams.size(); ++i) {
            const auto& s = cfg_.streams[i];
            if (taken[i] || !fieldMatches(want.sta, s.sta) || !fieldMatches(want.chan, s.chan)
                || !fieldMatches(want.loc, s.loc))
                continue;
            taken[i] = true;
            int64_t packet = int64_t(s.rate) * cfg_.packetSeconds;
            // A begin of -3 starts one packet before the end of held data: at rate 100 with
            // packetSeconds 10 and heldEnd 5000, first = 5000 - 1000 + 1 = 4001. Any other
            // negative begin starts at heldBegin.
            int64_t first = want.begin == -3.0 ? heldEnd(s.rate) - packet + 1
                            : want.begin < 0   ? heldBegin(s.rate)
                                               : int64_t(std::ceil(want.begin * s.rate - 1e-6));
            // An end of -4 makes the plan open-ended; any other negative end stops at heldEnd, and
            // an explicit end is clamped to heldEnd.
            int64_t last = want.end == -4.0 ? INT64_MAX
                           : want.end < 0   ? heldEnd(s.rate)
                                            : std::min(heldEnd(s.rate), int64_t(std::floor(want.end * s.rate + 1e-6)));
            plans.push_back({&s, std::max(first, heldBegin(s.rate)), last, want.begin, want.end});
        }
    }
    bool alert = faults.requestAlert >= 0 && index_ >= faults.requestAlertFromConnection;
    if (alert && faults.requestAlertFirst)
        plans.clear();
    // The acknowledgment echoes format, compression and policy, then the sequences, then one 1007
    // frame per plan carrying the requested begin and end, including the -3 and -4 values.
    if (!sendU32(1004, request_.format) || !sendU32(1005, request_.compression) || !sendU32(1006, request_.policy))
        return false;
    if (faults.ackUnexpectedType && !send(kTimeSeries, std::vector<uint8_t>(64, 0)))
        return false;
    if (!request_.beginSeq.empty() && !send(1014, request_.beginSeq))
        return false;
    if (!request_.endSeq.empty() && !send(1015, request_.endSeq))
        return false;
    for (size_t i = 0; i < plans.size(); ++i) {
        BeWriter w;
        w.name(*plans[i].stream);
        w.f64(plans[i].begin);
        w.f64(plans[i].end);
        if (!send(1007, w.bytes))
            return false;
        if (i == 0 && faults.ackHeartbeat && !send(kHeartbeat))
            return false;
    }
    if (alert) {
        sendU32(kAlert, uint32_t(faults.requestAlert));
        // Always returns false after the alert, so the session ends whether or not the client
        // hangs up within the second.
        closedWithin(1000);  // the client hangs up; give it the chance before closing
        return false;
    }
    return sendU32(0, 0);
}

// Sends the planned packets round-robin: alert 2 once every bounded stream is done,
// heartbeats while an open-ended request waits for data.  False when the
// connection ended.
bool Session::stream(std::vector<StreamPlan>& plans)
{
    auto lastSend = std::chrono::steady_clock::now();
    for (;;) {
        bool progress = false, pending = false;
        for (auto& p : plans) {
            int64_t packet = int64_t(p.stream->rate) * cfg_.packetSeconds;
            // heldEnd is re-read on each round, so live plans pick up newly held samples.
            int64_t limit = std::min(p.last, heldEnd(p.stream->rate));
            // This is computed before the packet is sent, so a stream that finishes in this round
            // still counts once more and alert 2 comes out on the next round.
            pending |= p.last != INT64_MAX && p.next <= p.last;
            int64_t n = std::min(packet, limit - p.next + 1);
            // Live data goes out a second at a time rather than sample by sample.
            if (n <= 0 || (cfg_.live && p.last == INT64_MAX && n < std::min<int64_t>(packet, p.stream->rate)))
                continue;
            if (sendPacket(p, n) < 0)
                return false;
            progress = true;
            lastSend = std::chrono::steady_clock::now();
        }
        bool open = std::any_of(plans.begin(), plans.end(), [](const StreamPlan& p) { return p.last == INT64_MAX; });
        // Only bounded plans can finish; with an open-ended plan the loop runs until the
        // connection ends or the server stops.
        if (!open && !pending)
            return !dropBeforeEnd() && sendU32(kAlert, 2);
        if (stopping())
            return false;
        if (progress)
            continue;
        // An idle round waits at most 200 ms, recording any frames that arrive, before checking
        // again for data and heartbeats.
        if (closedWithin(std::min(cfg_.heartbeatMs, 200)))
            return false;
        if (std::chrono::steady_clock::now() - lastSend >= std::chrono::milliseconds(cfg_.heartbeatMs)) {
            if (!send(kHeartbeat))
                return false;
            lastSend = std::chrono::steady_clock::now();
        }
    }
}

std::vector<uint8_t> Session::packetPayload(const StreamPlan& p, int64_t n)
{
    const auto& s = *p.stream;
    samples_.resize(size_t(n));
    // The first sample is p.next, which sendPacket advances only after a successful send.
    wexServerSamples(s, p.next, samples_.data(), n);
    std::vector<uint8_t> data;
    // Only compression 2 is compressed; every other value sends raw 32-bit big-endian samples.
    bool compressed = request_.compression == 2;
    if (compressed) {
        compressFirstDifference(samples_.data(), size_t(n), data);
    } else {
        BeWriter d;
        for (int32_t v : samples_)
            d.u32(uint32_t(v));
        data = std::move(d.bytes);
    }
    BeWriter w;
    w.name(s);
    w.u16(uint16_t(s.rate));
    w.u16(1);
    w.f64(double(p.next) / s.rate);
    w.u16(0);
    // Times are index / rate: with rate 100, next 1000 and n 1000, the packet spans 10.00 s to
    // 19.99 s.
    w.f64(double(p.next + n - 1) / s.rate);
    w.u16(0);
    w.u32(0);
    w.f64(0);
    w.u32(0);
    w.u32(uint32_t(n));
    w.u32(uint32_t(data.size()));
    w.u8(compressed ? 2 : 1);
    w.u8(3);
    // The two marker bytes are 2 and 0 for compressed data and 1 and 1 for raw data.
    w.u8(compressed ? 0 : 1);
    w.u8(4);
    w.raw(data.data(), data.size());
    return std::move(w.bytes);
}

// Sends one packet of n samples, or the fault that replaces it.  Returns the
// number of packets sent, -1 when the connection is to end.
int Session::sendPacket(StreamPlan& p, int64_t n)
{
    if (faultDue())
        return packetFault(p, n) ? 0 : -1;
    if (!send(kTimeSeries, packetPayload(p, n)))
        return -1;
    p.next += n;
    ++packetsSent_;
    return 1;
}

// Plays the configured fault.  True when the connection goes on.
bool Session::packetFault(const StreamPlan& p, int64_t n)
{
    using P = WexServerFaults::Packet;
    const auto& faults = cfg_.faults;
    // Advancing the counter past afterPackets makes faultDue false from now on, so the fault fires
    // only once per connection.
    ++packetsSent_;
    switch (faults.packet) {
    case P::Drop:
        return false;
    case P::Stall:
        closedWithin(INT32_MAX);
        return false;
    case P::StallMidFrame: {
        auto bytes = frameBytes("PLEN", kTimeSeries, packetPayload(p, n));
        // Only the first half of the frame's bytes is sent, so the client is left partway into a
        // frame.
        bytes.resize(bytes.size() / 2);
        sendAll(bytes);
        closedWithin(INT32_MAX);
        return false;
    }
    case P::Alert:
        sendU32(kAlert, faults.packetAlert);
        closedWithin(1000);
        return false;
    case P::Oversize:
        send(kTimeSeries, std::vector<uint8_t>(40000, 0));
        return false;
    case P::Truncated: {
        // Like StallMidFrame, but the session ends at once instead of waiting for the client.
        auto bytes = frameBytes("PLEN", kTimeSeries, packetPayload(p, n));
        bytes.resize(bytes.size() / 2);
        sendAll(bytes);
        return false;
    }
    case P::WrongTag:
        sendAll(frameBytes("PLNE", kTimeSeries, packetPayload(p, n)));
        return false;
    case P::ShortPayload:
        return send(kTimeSeries, std::vector<uint8_t>(40, 0));
    case P::BadCount: {
        auto payload = packetPayload(p, n);
        // Offset 56 is the high byte of the big-endian data byte count: 12 name + 4 + 10 + 10 + 4
        // + 8 + 4 + 4 sample count = 56.
        payload[56] = 0x7F;  // a data byte count far beyond the payload
        return send(kTimeSeries, payload);
    }
    case P::None:
        break;
    }
    return true;
}

}  // namespace

void WexServer::Impl::joinFinished(bool all)
{
    std::lock_guard<std::mutex> lock(mu);
    for (auto it = conns.begin(); it != conns.end();) {
        // With all set, every thread is joined; these sessions end only once stopping is set, so
        // that flag must be set first.
        if (all || it->done) {
            it->thread.join();
            it = conns.erase(it);
        } else {
            ++it;
        }
    }
}

void WexServer::Impl::acceptLoop()
{
    auto started = std::chrono::steady_clock::now();
    auto idleSince = started;
    while (!stopping) {
        auto now = std::chrono::steady_clock::now();
        // The idle timer restarts while any session runs, so idleTimeoutMs counts only time with
        // no connection.
        if (active > 0)
            idleSince = now;
        if (now - idleSince > std::chrono::milliseconds(cfg.idleTimeoutMs)
            || now - started > std::chrono::milliseconds(cfg.lifeMs))
            break;
        joinFinished(false);
        pollfd p{listenFd, POLLIN, 0};
        // A 100 ms poll bounds how late the stop flag and the time limits are noticed.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Frames go out whole; holding a small one back for an acknowledgment only
        // slows a stream of packets down.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lock(mu);
        // The recorded slot is created under the lock before the thread starts, so the session's
        // index is valid from its first frame.
        int index = int(recorded.size());
        recorded.emplace_back();
        ++active;
        Conn& c = conns.emplace_back();
        c.thread = std::thread([this, fd, index, &c] {
            Session(*this, fd, index).run();
            --active;
            // done is set last, so joinFinished joins a thread only once its session has finished.
            c.done = true;
        });
    }
    // Set here too, so sessions also end when the loop stops because of its idle or lifetime
    // limit.
    stopping = true;
    joinFinished(true);
    ::close(listenFd);
    listenFd = -1;
}

WexServer::WexServer(WexServerConfig config) : impl_(std::make_unique<Impl>())
{
    impl_->cfg = std::move(config);
}

WexServer::~WexServer() { stop(); }

bool WexServer::start(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    // Binds to loopback only; with port 0 the system picks a port, and getsockname below reads it
    // back.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return false;
    }
    impl_->listenFd = fd;
    impl_->port = ntohs(a.sin_port);
    // The accept thread takes over the socket; it closes the socket when its loop ends.
    impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
    return true;
}

int WexServer::port() const { return impl_->port; }

void WexServer::stop()
{
    impl_->stopping = true;
    wait();
}

void WexServer::wait()
{
    // The joinable check makes a second call, such as the destructor's after stop(), return at
    // once.
    if (impl_->acceptThread.joinable())
        impl_->acceptThread.join();
}

int WexServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(impl_->mu);
    // Counts every connection accepted so far, including finished ones, because slots are never
    // removed.
    return int(impl_->recorded.size());
}

std::vector<WexServerFrame> WexServer::frames(int connection) const
{
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (connection < 0 || size_t(connection) >= impl_->recorded.size())
        return {};
    // Returns a copy made under the lock, so the caller can use it while sessions keep recording.
    return impl_->recorded[size_t(connection)];
}
