// The Wex client against the test server: requests, acknowledgments, reading,
// reconnection, lists and refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "servers/wexserver.h"
#include "tests/support/big_endian.h"
#include "tests/support/stop_later.h"
#include "wex/wex.h"

namespace {

using namespace std::chrono_literals;

constexpr double kBegin = 1700000000.0;  // the server's data: one minute from here
constexpr double kEnd = kBegin + 60.0;

// Three streams: two at DEMO1 with a location of two spaces and one at DEMO3 with location "00" at
// 40 Hz. With 10 s packets, a 40 s request at 100 Hz arrives as four packets per stream. The idle
// timeout and life are long enough that no test reaches them.
WexServerConfig baseConfig()
{
    WexServerConfig cfg;
    cfg.streams = {{"DEMO1", "BHZ", "  ", 100}, {"DEMO1", "BHN", "  ", 100}, {"DEMO3", "BHZ", "00", 40}};
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kEnd;
    // Short enough that the heartbeat test sees heartbeats well within its 300 ms watchdog.
    cfg.heartbeatMs = 50;
    cfg.packetSeconds = 10;
    cfg.idleTimeoutMs = 60000;
    cfg.lifeMs = 120000;
    return cfg;
}

// The samples a read delivered, per stream, by sample index.
struct Received {
    // Keyed "STA.CHAN" as readAll builds it. Each pair is (time × rate as an absolute sample
    // index, sample value), appended in arrival order so expectExactly can see gaps, repeats and
    // reordering.
    std::map<std::string, std::vector<std::pair<int64_t, int32_t>>> byStream;
    int packets = 0;
};

// Each test calls serve first and leaves its handle in h, so TearDown can close it even after a
// failed ASSERT.
class WexClient : public ::testing::Test {
protected:
    std::unique_ptr<WexServer> server;
    WEX_PARAMS params;
    WEX_HANDLE* h = nullptr;

    // start(0) lets the server pick a free port, which is then copied into params. The retry waits
    // shrink to 10 ms and the attempts to two, so reconnection tests run in milliseconds. An
    // ASSERT here returns from serve only, not from the calling test.
    void serve(const WexServerConfig& cfg)
    {
        server = std::make_unique<WexServer>(cfg);
        ASSERT_TRUE(server->start(0));
        wexInitDefaultParams(&params);
        params.port = server->port();
        params.retryWait = 10;  // the seam: 5000 ms by default
        params.attr.retryDelay = 10;
        params.attr.maxAttempts = 2;
    }

    void TearDown() override
    {
        // The client goes before the server; the result is stored so h never keeps a closed
        // handle.
        h = wexClose(h);
        server.reset();
    }

    // The request is freed right after initiation. The tests still read h->dreq afterwards, so the
    // handle holds its own copy. Whether compress is 2 or 1, readAll expects packets with compress
    // 1.
    WEX_HANDLE* request(double begin, double end, const char* spec, uint32_t compress = 2)
    {
        WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(begin, end, spec);
        EXPECT_NE(dreq, nullptr);
        wexSetDataRequestFormat(dreq, 1);
        wexSetDataRequestCompress(dreq, compress);
        WEX_HANDLE* handle = wexInitiateDataRequest("127.0.0.1", &params, dreq);
        wexFreeDataRequest(dreq);
        return handle;
    }

    // Reads until the read stops; returns its final status.
    int readAll(Received& got, int maxPackets = 100000)
    {
        const auto& streams = server_streams();
        int status = -1;
        for (int i = 0; i < maxPackets; ++i) {
            WEX_GENERIC_TS* ts = wexReadGenericTS(h, &status);
            if (ts == nullptr)
                return status;
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ts->compress, 1);
            EXPECT_EQ(ts->order, 0);
            EXPECT_EQ(ts->nbytes, ts->nsamp * 4);
            std::string key = std::string(ts->name.sta) + "." + ts->name.chan;
            int rate = streams.at(key).rate;
            // Rounding turns times into exact sample indices despite floating error. For example,
            // DEMO1.BHZ at 100 Hz with tofs = kBegin + 10 gives k0 = 170000001000, and a
            // 1000-sample packet must then have tols × 100 = k0 + 999.
            int64_t k0 = std::llround(ts->tofs * rate);
            EXPECT_EQ(std::llround(ts->tols * rate), k0 + ts->nsamp - 1);
            auto& v = got.byStream[key];
            for (uint32_t j = 0; j < ts->nsamp; ++j) {
                int32_t s;
                // Copied with memcpy rather than cast, so nothing assumes ts->data is aligned for
                // int32_t.
                memcpy(&s, ts->data + 4 * j, 4);
                v.emplace_back(k0 + j, s);
            }
            ++got.packets;
        }
        return status;
    }

    // Built once from baseConfig, so it describes the base streams even when a test serves another
    // set (the empty list in Lists). Keys match readAll's.
    const std::map<std::string, WexServerStream>& server_streams()
    {
        static std::map<std::string, WexServerStream> m;
        if (m.empty())
            for (const auto& s : baseConfig().streams)
                m[s.sta + "." + s.chan] = s;
        return m;
    }

    // Every sample from begin to end (inclusive), each once, exactly as generated.
    void expectExactly(const Received& got, const std::string& key, double begin, double end)
    {
        const WexServerStream& s = server_streams().at(key);
        auto it = got.byStream.find(key);
        ASSERT_NE(it, got.byStream.end()) << key;
        const auto& v = it->second;
        // The server's rule: samples at or after begin, at or before end.
        int64_t first = int64_t(std::ceil(begin * s.rate - 1e-6)), last = int64_t(std::floor(end * s.rate + 1e-6));
        ASSERT_EQ(int64_t(v.size()), last - first + 1) << key;
        for (size_t i = 0; i < v.size(); ++i) {
            ASSERT_EQ(v[i].first, first + int64_t(i)) << key << " sample " << i;
            // Values are compared with the server's generator at each index, so a shifted, doubled
            // or missing sample fails at the first index it disturbs.
            ASSERT_EQ(v[i].second, wexServerSample(s, v[i].first)) << key << " sample " << i;
        }
    }
};

TEST_F(WexClient, HandshakeAndDefaultRequestBytes)
{
    serve(baseConfig());
    // A null request makes the client send its default request.
    h = wexInitiateDataRequest("127.0.0.1", &params, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(plenPeerIdent(h->ph), "pid4242@localhost");
    // frames(0) is what the server received on the first connection: the handshake and then five
    // frames of the request.
    auto frames = server->frames(0);
    ASSERT_EQ(frames.size(), 6u);

    const auto& hs = frames[0].bytes;
    ASSERT_EQ(hs.size(), 16u + 52 + 8);
    EXPECT_EQ(0, memcmp(hs.data(), "PLEN\0\0\0\0\0\0\0\x01\0\0\0\x34", 16));
    const uint32_t want[] = {4, 2, 4, uint32_t(getpid()), 3, 4, 30000, 4, 4, 0, 5, 4, 0};
    for (size_t i = 0; i < 13; ++i)
        EXPECT_EQ(readBe32(hs.data() + 16 + 4 * i), want[i]) << "handshake word " << i;

    struct Expect {
        uint32_t type;
        uint32_t len;
    };
    // Frame types in the order sent, each with its payload length. A frame is 24 bytes plus that
    // length; its sequence number is at offset 4, its type at 8, its length at 12, and its first
    // payload word at 16.
    const Expect order[] = {{1004, 4}, {1005, 4}, {1006, 4}, {1007, 28}, {0, 4}};
    const uint32_t values[] = {1, 2, 2};
    for (size_t i = 0; i < 5; ++i) {
        const auto& b = frames[i + 1].bytes;
        ASSERT_EQ(b.size(), 24u + order[i].len);
        EXPECT_EQ(readBe32(b.data() + 4), i + 1) << "sequence number";
        EXPECT_EQ(readBe32(b.data() + 8), order[i].type);
        EXPECT_EQ(readBe32(b.data() + 12), order[i].len);
        if (i < 3) {
            EXPECT_EQ(readBe32(b.data() + 16), values[i]);
        }
    }
    // The 1007 frame's payload: a 12-byte name pattern, then two big-endian doubles.
    const uint8_t* req = frames[4].bytes.data() + 16;
    EXPECT_EQ(0, memcmp(req, "*\0\0\0\0\0\0*\0\0*\0", 12));
    EXPECT_EQ(readBeDouble(req + 12), -3.0);
    EXPECT_EQ(readBeDouble(req + 20), -4.0);
    EXPECT_EQ(readBe32(frames[5].bytes.data() + 16), 0u);
}

TEST_F(WexClient, AcknowledgmentExpandsWildCards)
{
    serve(baseConfig());
    // The wildcard spec expands to three streams, in the server's configured order, as the test
    // checks.
    h = request(kBegin, kBegin + 5, "DEMO1.*+DEMO3.BHZ.*");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->dreq.nstreams, 3u);
    EXPECT_STREQ(h->dreq.streams[0].name.chan, "BHZ");
    EXPECT_STREQ(h->dreq.streams[1].name.chan, "BHN");
    EXPECT_STREQ(h->dreq.streams[2].name.loc, "00");
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(h->dreq.streams[i].status, uint32_t(WEX_STREAM_INCOMPLETE));
}

TEST_F(WexClient, AlertDuringAcknowledgment)
{
    WexServerConfig cfg = baseConfig();
    // The server answers the request with alert 7, after acknowledging some streams.
    cfg.faults.requestAlert = 7;
    serve(cfg);
    h = wexConnect("127.0.0.1", &params);
    ASSERT_NE(h, nullptr);
    WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(kBegin, kEnd, "DEMO1.*");
    int status = -1;
    // An alert still counts as a sent request: the call returns true and reports the alert in
    // status, while h->dreq keeps the streams acknowledged so far.
    EXPECT_TRUE(wexSendDataRequest(h, dreq, &status));
    EXPECT_EQ(status, 7);
    EXPECT_EQ(h->dreq.nstreams, 2u);  // the streams acknowledged before the alert

    errno = 0;
    // On a fresh connection the same fault makes wexInitiateDataRequest give up: it returns null
    // and sets errno to WSAECONNABORTED.
    EXPECT_EQ(wexInitiateDataRequest("127.0.0.1", &params, dreq), nullptr);
    EXPECT_EQ(errno, WSAECONNABORTED);
    wexFreeDataRequest(dreq);
}

TEST_F(WexClient, UnexpectedOrBrokenAcknowledgment)
{
    WexServerConfig cfg = baseConfig();
    // An acknowledgment of an unexpected type makes the send fail with WEX_ACK_UNEXPECTED.
    cfg.faults.ackUnexpectedType = true;
    serve(cfg);
    h = wexConnect("127.0.0.1", &params);
    ASSERT_NE(h, nullptr);
    WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(kBegin, kEnd, "DEMO1.BHZ");
    int status = -1;
    EXPECT_FALSE(wexSendDataRequest(h, dreq, &status));
    EXPECT_EQ(status, WEX_ACK_UNEXPECTED);

    h = wexClose(h);
    server.reset();  // the peer is gone: sending or acknowledging fails
    serve(baseConfig());
    h = wexConnect("127.0.0.1", &params);
    ASSERT_NE(h, nullptr);
    // The server stops while the client still holds its connection, so the next send meets a dead
    // peer and fails with WEX_ACK_IOERR.
    server->stop();
    EXPECT_FALSE(wexSendDataRequest(h, dreq, &status));
    EXPECT_EQ(status, WEX_ACK_IOERR);
    EXPECT_FALSE(wexSendDataRequest(h, nullptr, &status));
    EXPECT_EQ(status, WEX_ACK_INTERNAL);
    wexFreeDataRequest(dreq);
}

TEST_F(WexClient, BoundedReadDeliversEverySampleThenCompletes)
{
    // Each pass serves a fresh server, replacing the previous one. A heartbeat inside the
    // acknowledgment must not disturb the read.
    for (uint32_t compress : {2u, 1u}) {
        WexServerConfig cfg = baseConfig();
        cfg.faults.ackHeartbeat = true;
        serve(cfg);
        h = request(kBegin + 1, kBegin + 25, "DEMO1.BHZ+DEMO3.BHZ.00", compress);
        ASSERT_NE(h, nullptr);
        Received got;
        EXPECT_EQ(readAll(got), WEX_READ_COMPLETE) << compress;
        expectExactly(got, "DEMO1.BHZ", kBegin + 1, kBegin + 25);
        expectExactly(got, "DEMO3.BHZ", kBegin + 1, kBegin + 25);
        // Once the read completes, the handle has dropped its connection.
        EXPECT_EQ(h->ph, nullptr);
        h = wexClose(h);
    }
}

// Global because the log callback is a plain function that receives only the message.
std::vector<std::string> g_messages;
void collect(const char* message) { g_messages.emplace_back(message); }

TEST_F(WexClient, HeartbeatsAndTheBreakFlag)
{
    serve(baseConfig());
    params.logFlag = 1;
    // Debug-level logging is routed to collect, so the test can see every message the read logs.
    mlogInit(&params.log, "stderr", "", "", "", MLOG_DEBUG);
    params.log.callback = collect;
    h = request(kEnd - 5, WEX_TIME_NO_END, "DEMO1.BHZ");
    ASSERT_NE(h, nullptr);
    // A break flag set before reading makes the read return at once with WEX_READ_BROKEN. The flag
    // is then cleared so reading can go on.
    wexSetBreakFlag(h, 1);
    int status = -1;
    EXPECT_EQ(wexReadGenericTS(h, &status), nullptr);
    EXPECT_EQ(status, WEX_READ_BROKEN);
    wexSetBreakFlag(h, 0);

    Received got;
    int status0 = -1;
    // A start at kEnd − 5 is shorter than one 10 s packet, so a single packet holds all the data.
    // WEX_TIME_NO_END leaves the read waiting for more after it.
    ASSERT_NE(wexReadGenericTS(h, &status0), nullptr);  // the last 5 s of data
    // Then only heartbeats: a watchdog thread breaks the read off.
    std::thread watchdog([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        wexSetBreakFlag(h, 1);
    });
    g_messages.clear();
    EXPECT_EQ(wexReadGenericTS(h, &status), nullptr);
    watchdog.join();
    EXPECT_EQ(status, WEX_READ_BROKEN);
    ASSERT_FALSE(g_messages.empty());
    // Only heartbeat lines may be logged while the read waits.
    for (const auto& m : g_messages)
        EXPECT_EQ(m, "wexReadGenericTS: pid4242@localhost: heartbeat");
    EXPECT_NE(h->ph, nullptr);  // still connected: heartbeats kept it alive
    EXPECT_EQ(wexGetBreakFlag(h), 1);
    // A null handle reads as flag 0.
    EXPECT_EQ(wexGetBreakFlag(nullptr), 0);
}

// A connection lost in the middle of a read is resumed just after the last sample
// received: nothing lost, nothing repeated.
TEST_F(WexClient, ReconnectionResumesAfterTheLastSample)
{
    using P = WexServerFaults::Packet;
    // Each fault hits after three packets. The data shows them as two of BHZ and one of BHN.
    // timeoutMs lets the Stall case notice the silence.
    for (P fault : {P::Drop, P::Truncated, P::WrongTag, P::Alert, P::Stall}) {
        WexServerConfig cfg = baseConfig();
        cfg.faults.packet = fault;
        cfg.faults.afterPackets = 3;
        cfg.timeoutMs = 1000;  // the stall is noticed after a second
        serve(cfg);
        h = request(kBegin, kBegin + 40, "DEMO1.BHZ+DEMO1.BHN");
        ASSERT_NE(h, nullptr);
        Received got;
        EXPECT_EQ(readAll(got), WEX_READ_COMPLETE) << int(fault);
        expectExactly(got, "DEMO1.BHZ", kBegin, kBegin + 40);
        expectExactly(got, "DEMO1.BHN", kBegin, kBegin + 40);
        // Every fault must lead to exactly one reconnection.
        ASSERT_EQ(server->connectionCount(), 2) << int(fault);
        // The re-request asks for the two streams from where each one stopped.
        auto again = server->frames(1);
        std::vector<double> begins;
        for (const auto& f : again)
            if (f.type == 1007)
                begins.push_back(readBeDouble(f.bytes.data() + 16 + 12));
        ASSERT_EQ(begins.size(), 2u);
        // BHZ's last sample was 170000001999 at 100 Hz, so the re-request starts at the next one:
        // (170000001999 + 1) / 100 = kBegin + 20.
        EXPECT_NEAR(begins[0], kBegin + 20, 1e-6);  // two packets of BHZ arrived
        EXPECT_NEAR(begins[1], kBegin + 10, 1e-6);  // one of BHN
        h = wexClose(h);
    }
}

TEST_F(WexClient, NothingLeftToAskForCompletesWithoutARequest)
{
    WexServerConfig cfg = baseConfig();
    cfg.faults.packet = WexServerFaults::Packet::Drop;
    cfg.faults.afterPackets = 2;  // both packets arrived, the end alert does not
    serve(cfg);
    // As traced in expectExactly, the last wanted sample is at 19.99 s, inside the two 10 s
    // packets that arrive. Nothing is left to ask for after the drop, so the read completes on one
    // connection.
    h = request(kBegin, kBegin + 19.995, "DEMO1.BHZ");
    ASSERT_NE(h, nullptr);
    Received got;
    EXPECT_EQ(readAll(got), WEX_READ_COMPLETE);
    expectExactly(got, "DEMO1.BHZ", kBegin, kBegin + 19.995);
    EXPECT_EQ(server->connectionCount(), 1);
}

TEST_F(WexClient, RepeatedFailuresEndTheRead)
{
    using P = WexServerFaults::Packet;
    // For each case: the packet fault, the connection it applies to, the connection from which
    // requests are answered with alert 5 (−1 for none), and the number of connections expected.
    struct Case {
        const char* what;
        P packet;
        int faultConnection;
        int requestAlertFrom;
        int connections;
    };
    const Case cases[] = {
        {"oversize packet after every re-request", P::Oversize, -1, -1, WEX_MAX_FRUITLESS_TRIES},
        {"alert 5 on every reconnection", P::Drop, 0, 1, WEX_MAX_FRUITLESS_TRIES},
        {"alert 9 while reading, every time", P::Alert, -1, -1, WEX_MAX_FRUITLESS_TRIES},
    };
    for (const Case& c : cases) {
        WexServerConfig cfg = baseConfig();
        cfg.faults.packet = c.packet;
        // With afterPackets 0 the fault comes before any packet, so no try is ever fruitful, and
        // the read fails after WEX_MAX_FRUITLESS_TRIES connections.
        cfg.faults.afterPackets = 0;
        cfg.faults.faultConnection = c.faultConnection;
        cfg.faults.packetAlert = 9;
        if (c.requestAlertFrom >= 0) {
            cfg.faults.requestAlert = 5;
            cfg.faults.requestAlertFromConnection = c.requestAlertFrom;
        }
        serve(cfg);
        h = request(kBegin, kEnd, "DEMO1.BHZ");
        ASSERT_NE(h, nullptr) << c.what;
        Received got;
        EXPECT_EQ(readAll(got), WEX_READ_FAILED) << c.what;
        EXPECT_EQ(got.packets, 0) << c.what;
        EXPECT_EQ(server->connectionCount(), c.connections) << c.what;
        h = wexClose(h);
    }
}

// After a read failed on refusals, the next read still asks for everything missing.
TEST_F(WexClient, ReadingAgainAfterFailedReconnectionsLosesNothing)
{
    WexServerConfig cfg = baseConfig();
    cfg.faults.packet = WexServerFaults::Packet::Drop;
    cfg.faults.afterPackets = 3;
    cfg.faults.requestAlert = 5;
    cfg.faults.requestAlertFromConnection = 1;
    // From the second connection on, every request is answered with alert 5 before any stream is
    // acknowledged, so the read fails after the three packets of the first connection.
    cfg.faults.requestAlertFirst = true;  // the acknowledgment names no stream
    serve(cfg);
    // Kept because start(0) chose the port and the handle will reconnect to that same port.
    int port = server->port();
    h = request(kBegin, kBegin + 40, "DEMO1.BHZ+DEMO1.BHN");
    ASSERT_NE(h, nullptr);
    Received got;
    EXPECT_EQ(readAll(got), WEX_READ_FAILED);
    EXPECT_EQ(got.packets, 3);

    server.reset();
    server = std::make_unique<WexServer>(baseConfig());
    ASSERT_TRUE(server->start(port));
    // The same handle and the same Received continue. The handle must still know where each stream
    // stopped, because the refused acknowledgments named no stream.
    EXPECT_EQ(readAll(got), WEX_READ_COMPLETE);
    expectExactly(got, "DEMO1.BHZ", kBegin, kBegin + 40);
    expectExactly(got, "DEMO1.BHN", kBegin, kBegin + 40);
}

TEST_F(WexClient, UnusablePacketIsAnError)
{
    using P = WexServerFaults::Packet;
    // Both faults follow one good packet. The read fails with WSAEINVAL, but the handle stays
    // usable.
    for (P fault : {P::ShortPayload, P::BadCount}) {
        WexServerConfig cfg = baseConfig();
        cfg.faults.packet = fault;
        cfg.faults.afterPackets = 1;
        serve(cfg);
        h = request(kBegin, kBegin + 30, "DEMO1.BHZ");
        ASSERT_NE(h, nullptr);
        Received got;
        errno = 0;
        EXPECT_EQ(readAll(got), WEX_READ_FAILED);
        EXPECT_EQ(errno, WSAEINVAL);
        EXPECT_EQ(got.packets, 1);
        // The caller may read on: the stream goes on where it stopped.
        EXPECT_EQ(readAll(got), WEX_READ_COMPLETE);
        // Both reads went into got, so this proves the second read resumed exactly after the first
        // packet.
        expectExactly(got, "DEMO1.BHZ", kBegin, kBegin + 30);
        h = wexClose(h);
    }
}

TEST_F(WexClient, FailedReconnectionWaitsThenFails)
{
    WexServerConfig cfg = baseConfig();
    cfg.faults.packet = WexServerFaults::Packet::Stall;  // nothing buffered on our side
    serve(cfg);
    // After the server is gone, the test expects two of these 300 ms waits, hence the bound of at
    // least 600 ms.
    params.retryWait = 300;
    h = request(kBegin, kEnd, "DEMO1.BHZ");
    ASSERT_NE(h, nullptr);
    server.reset();  // nobody answers any more
    auto start = std::chrono::steady_clock::now();
    int status = -1;
    errno = 0;
    EXPECT_EQ(wexReadGenericTS(h, &status), nullptr);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, WEX_READ_FAILED);
    EXPECT_EQ(errno, WSAECONNREFUSED);
    // One wait after the lost connection, one after the failed reconnection.
    EXPECT_GE(waited, std::chrono::milliseconds(600));
}

TEST_F(WexClient, BreakFlagStopsEndlessReconnecting)
{
    WexServerConfig cfg = baseConfig();
    cfg.faults.packet = WexServerFaults::Packet::Stall;
    serve(cfg);
    // Together with the 10 s delay, only the break flag can end the tries; the bound of 5 s proves
    // the flag cuts the delay short.
    params.attr.maxAttempts = 0;  // unattended: retry until stopped
    params.attr.retryDelay = 10000;
    h = request(kBegin, kEnd, "DEMO1.BHZ");
    ASSERT_NE(h, nullptr);
    server.reset();
    std::thread watchdog([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        wexSetBreakFlag(h, 1);
    });
    auto start = std::chrono::steady_clock::now();
    int status = -1;
    EXPECT_EQ(wexReadGenericTS(h, &status), nullptr);
    watchdog.join();
    EXPECT_EQ(status, WEX_READ_BROKEN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Waits, a little at a time, until ready() holds; false after about five seconds.
template <typename Ready>
bool eventually(Ready ready)
{
    for (int i = 0; i < 500 && !ready(); ++i)
        std::this_thread::sleep_for(10ms);
    return ready();
}

// A whole retrieval on a thread of its own, as the tap and the display run one:
// request, then read until the read stops.  The handle is published once the server
// has acknowledged, so that a stop can set its break flag.
class Retrieval {
public:
    // thread_ is declared after every other member, so all of them are initialized before run
    // starts on the new thread. spec must outlive the thread; the tests pass string literals.
    Retrieval(WEX_PARAMS params, const char* spec)
        : params_(params)
        , thread_([this, spec] { run(spec); })
    {
    }
    // Joining here means a test that leaves early through a failed ASSERT does not destroy a
    // joinable std::thread, which would call std::terminate.
    ~Retrieval() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // Atomic because the test's own thread reads handle and packets while run writes them. status
    // and error are plain ints, read only after join.
    std::atomic<WEX_HANDLE*> handle{nullptr};
    std::atomic<int> packets{0};
    std::atomic<bool> initiated{false};
    int status = -1;  // of the last read; -1 when the request failed
    int error = 0;    // errno after the request or the last read

private:
    void run(const char* spec)
    {
        WEX_DATA_REQUEST* dreq = wexAllocSimpleDataRequest(kBegin, kEnd, spec);
        WEX_HANDLE* h = wexInitiateDataRequest("127.0.0.1", &params_, dreq);
        // errno is saved at once, before later calls can change it. When the request fails, this
        // is the value the test checks.
        error = errno;
        wexFreeDataRequest(dreq);
        // The handle is published only after the acknowledgment; until then only the cancel flag
        // can stop a waiting call.
        handle = h;
        initiated = true;
        while (h != nullptr && wexReadGenericTS(h, &status) != nullptr)
            ++packets;
        error = errno;
        // Cleared before closing, so a late stop finds null rather than a handle that is being
        // closed.
        handle = nullptr;
        wexClose(h);
    }

    WEX_PARAMS params_;
    std::thread thread_;
};

// A stop ends a retrieval within a second wherever it waits, with the default waits
// of 30 s for a reply and 10 s between connection attempts: the thread doing the
// whole read loop is joined within a second of the stop.  The break flag reaches a
// handle once there is one; the cancel flag of the parameters reaches every wait.
TEST_F(WexClient, StopEndsTheRetrievalWhereverItWaits)
{
    using P = WexServerFaults::Packet;
    enum class Then { Wait, StopServer };
    struct Case {
        const char* what;
        P packet;
        int silentFrom;
        // silentFrom is the first connection the server never answers (−1 for none). With 0 there
        // is no acknowledgment and so no handle.
        Then then;  // once three packets have arrived, or at once without packets
    };
    const Case cases[] = {
        {"silent server, before any acknowledgment", P::None, 0, Then::Wait},
        {"stalled after some packets", P::Stall, -1, Then::Wait},
        {"stalled in the middle of a frame", P::StallMidFrame, -1, Then::Wait},
        {"silent when reconnecting", P::Drop, 1, Then::Wait},
        {"refusing when reconnecting", P::Stall, -1, Then::StopServer},
    };
    for (const Case& c : cases) {
        for (bool byBreakFlag : {false, true}) {
            // With no handle there is no break flag to set, so that case is tried with the cancel
            // flag alone.
            const bool beforeHandle = c.silentFrom == 0;
            if (byBreakFlag && beforeHandle)
                continue;  // no handle yet whose flag could be set
            SCOPED_TRACE(std::string(c.what) + (byBreakFlag ? ", break flag" : ", cancel flag"));
            WexServerConfig cfg = baseConfig();
            cfg.faults.packet = c.packet;
            cfg.faults.afterPackets = 3;
            cfg.faults.silentFromConnection = c.silentFrom;
            serve(cfg);
            // The default attributes restore the long waits this test means to cut short: 30 s for
            // a reply and 10 s between attempts.
            params.attr = PLEN_DEFAULT_ATTR;
            params.retryWait = 10;  // reconnection starts at once, then waits as it would
            std::atomic<unsigned char> cancel{0};
            // The library is given the address of this atomic, so setting it from another thread
            // reaches whatever wait is running.
            params.attr.cancel = &cancel;
            Retrieval run(params, "DEMO1.BHZ");
            if (!beforeHandle) {
                ASSERT_TRUE(eventually([&] { return run.packets >= 3; }));
                if (c.then == Then::StopServer)
                    server.reset();
            }
            auto stopNow = [&] {
                if (byBreakFlag)
                    wexSetBreakFlag(run.handle, 1);
                else
                    cancel = 1;
            };
            // The stop is made 300 ms after this point. sinceStop then measures how long the join
            // took after the stop, which must stay under a second.
            StopLater stop(stopNow, 300ms);
            run.join();
            EXPECT_LT(stop.sinceStop(), 1s);
            if (beforeHandle) {
                // Stopped before any handle existed, the request fails with WSAEINTR. A broken
                // read, by contrast, leaves errno at 0.
                EXPECT_EQ(run.error, WSAEINTR);
            } else {
                EXPECT_EQ(run.status, WEX_READ_BROKEN);
                EXPECT_EQ(run.error, 0);
            }
            // Each pass ends with no server, so the next serve starts from a clean state; in the
            // StopServer case it is already gone.
            server.reset();
        }
    }
}

// What the tap asks for: a bounded number of reconnection tries in a row, each told
// to the caller first, then a failed read; reading again starts a new row.
TEST_F(WexClient, BoundedReconnectionTellsEachTryThenFails)
{
    WexServerConfig cfg = baseConfig();
    cfg.faults.packet = WexServerFaults::Packet::Stall;
    cfg.faults.afterPackets = 3;
    serve(cfg);
    const int port = server->port();
    struct Told {
        std::string server;
        int port;
        uint32_t attempt;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Told> told;
    // With maxAttempts 0 the attempts are unlimited, so the three-reconnect bound alone ends the
    // row. The callback runs before each try and records its time.
    params.maxReconnects = 3;
    params.attr.maxAttempts = 0;  // the bound alone ends the tries
    params.attr.retryDelay = 50;
    // A lambda without captures converts to the plain function pointer; reconnectContext carries
    // the vector to it.
    params.onReconnect = [](void* context, const char* name, int p, uint32_t attempt) {
        static_cast<std::vector<Told>*>(context)->push_back({name, p, attempt, std::chrono::steady_clock::now()});
    };
    params.reconnectContext = &told;
    h = request(kBegin, kBegin + 40, "DEMO1.BHZ+DEMO1.BHN");
    ASSERT_NE(h, nullptr);
    Received got;
    // A cap of three packets stops the read while the stream is still running, so the status is
    // that of the last packet.
    EXPECT_EQ(readAll(got, 3), WEX_READ_PACKET);
    server.reset();  // the server dies: its port refuses from now on
    // No reconnection has been tried yet.
    EXPECT_TRUE(told.empty());
    int status = -1;
    errno = 0;
    EXPECT_EQ(wexReadGenericTS(h, &status), nullptr);
    EXPECT_EQ(status, WEX_READ_FAILED);
    EXPECT_EQ(errno, WSAECONNREFUSED);
    ASSERT_EQ(told.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(told[i].server, "127.0.0.1");
        EXPECT_EQ(told[i].port, port);
        EXPECT_EQ(told[i].attempt, i + 1);
        if (i > 0) {
            // Consecutive tries are at least the 50 ms retry delay apart.
            EXPECT_GE(told[i].at - told[i - 1].at, 50ms);  // spaced by the retry delay
        }
    }

    // Retry: the server is back, a new row of tries starts and nothing is lost.
    server = std::make_unique<WexServer>(baseConfig());
    ASSERT_TRUE(server->start(port));
    EXPECT_EQ(readAll(got), WEX_READ_COMPLETE);
    // Reading again restarts the count at attempt 1. Here the first try succeeds, so exactly one
    // more callback is recorded.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[3].attempt, 1u);
    expectExactly(got, "DEMO1.BHZ", kBegin, kBegin + 40);
    expectExactly(got, "DEMO1.BHN", kBegin, kBegin + 40);
}

TEST_F(WexClient, Lists)
{
    WexServerConfig cfg = baseConfig();
    // A heartbeat in the middle of the list must be skipped, not taken as a record.
    cfg.faults.listHeartbeat = true;
    serve(cfg);
    WEX_RECORD_ARRAY* cnf = wexGetCnfList("127.0.0.1", &params);
    ASSERT_NE(cnf, nullptr);
    ASSERT_EQ(cnf->count, 3u);
    EXPECT_STREQ(cnf->cnf[0].name.chan, "BHZ");
    EXPECT_STREQ(cnf->cnf[1].name.chan, "BHN");
    EXPECT_STREQ(cnf->cnf[2].name.sta, "DEMO3");
    EXPECT_EQ(cnf->cnf[2].factor, 40);
    // An interval of 0.025 s is the reciprocal of the 40 Hz rate.
    EXPECT_DOUBLE_EQ(wexSampleInterval(cnf->cnf[2].factor, cnf->cnf[2].multiplier), 0.025);
    wexFreeRecordArray(cnf);

    WEX_RECORD_ARRAY* soh = wexGetSohList("127.0.0.1", &params);
    ASSERT_NE(soh, nullptr);
    ASSERT_EQ(soh->count, 3u);
    // The state-of-health span is the span of the served data.
    EXPECT_DOUBLE_EQ(soh->soh[0].oldest, kBegin);
    EXPECT_DOUBLE_EQ(soh->soh[0].newest, kEnd);
    wexFreeRecordArray(soh);
    // A null array is accepted and null comes back.
    EXPECT_EQ(wexFreeRecordArray(nullptr), nullptr);

    server.reset();
    WexServerConfig none = baseConfig();
    none.streams.clear();
    serve(none);
    // Serving no streams gives an empty array rather than null, so "nothing" stays distinct from
    // failure.
    WEX_RECORD_ARRAY* empty = wexGetCnfList("127.0.0.1", &params);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);
    wexFreeRecordArray(empty);
}

TEST_F(WexClient, ListRefusals)
{
    struct Case {
        const char* what;
        int alert;
        bool oversize;
        bool stall;
        int error;
    };
    // Each list fault maps to its own errno; both list calls must fail the same way.
    const Case cases[] = {
        {"alert instead of the list", 4, false, false, WSAECONNABORTED},
        {"refusal frame", 102, false, false, WSAEOPNOTSUPP},
        {"record frame too big", -1, true, false, WSAEINVAL},
        {"no end frame", -1, false, true, WSAETIMEDOUT},
    };
    for (const Case& c : cases) {
        WexServerConfig cfg = baseConfig();
        cfg.faults.listAlert = c.alert;
        cfg.faults.listOversize = c.oversize;
        cfg.faults.listStall = c.stall;
        // Keeps the stall case to about a second per list call.
        cfg.timeoutMs = 1000;
        serve(cfg);
        errno = 0;
        EXPECT_EQ(wexGetCnfList("127.0.0.1", &params), nullptr) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        errno = 0;
        EXPECT_EQ(wexGetSohList("127.0.0.1", &params), nullptr) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
}

TEST_F(WexClient, ConnectionRefusals)
{
    serve(baseConfig());
    int port = server->port();
    server.reset();
    errno = 0;
    // The port of a server that is gone refuses both attempts.
    EXPECT_EQ(wexGetCnfList("127.0.0.1", &params), nullptr);  // two attempts, refused
    EXPECT_EQ(errno, WSAECONNREFUSED);

    params.port = port;
    std::string longName(300, 'a');
    errno = 0;
    // A 300-character host name is rejected with WSAEINVAL.
    EXPECT_EQ(wexConnect(longName.c_str(), &params), nullptr);
    EXPECT_EQ(errno, WSAEINVAL);

    int status = -1;
    errno = 0;
    // A null handle makes the read fail with WEX_READ_FAILED; a null status pointer is accepted
    // too.
    EXPECT_EQ(wexReadGenericTS(nullptr, &status), nullptr);
    EXPECT_EQ(status, WEX_READ_FAILED);
    EXPECT_EQ(wexReadGenericTS(nullptr, nullptr), nullptr);
    EXPECT_EQ(errno, WSAEINVAL);
}

}  // namespace

namespace {

// The demo set-up: the station file, live data up to now, the default request.
TEST(WexDemoServer, LiveDataFromTheStationFile)
{
    WexServerConfig cfg;
    std::string error;
    // Nine streams. The checks pin a blank location at index 0, "00" at index 3 and a 40 Hz rate
    // at index 8.
    ASSERT_TRUE(wexServerReadStations(std::string(OVU_TEST_DATA_DIR) + "/wexserver/stations.txt", &cfg.streams, &error))
        << error;
    ASSERT_EQ(cfg.streams.size(), 9u);
    EXPECT_EQ(cfg.streams[0].loc, "  ");
    EXPECT_EQ(cfg.streams[3].loc, "00");
    EXPECT_EQ(cfg.streams[8].rate, 40);

    double now = double(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
    // Live data begins an hour ago and reaches the present. The default request acknowledges all
    // nine streams.
    cfg.live = true;
    cfg.dataBegin = now - 3600;
    WexServer server(cfg);
    ASSERT_TRUE(server.start(0));
    WEX_PARAMS params;
    wexInitDefaultParams(&params);
    params.port = server.port();
    WEX_HANDLE* h = wexInitiateDataRequest("127.0.0.1", &params, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dreq.nstreams, 9u);
    int status = -1;
    WEX_GENERIC_TS* ts = wexReadGenericTS(h, &status);
    ASSERT_NE(ts, nullptr);
    // The first packet ends within 15 s of now, so the read starts at the newest data.
    EXPECT_NEAR(ts->tols, now, 15.0);  // the newest data
    wexClose(h);

    std::string bad = std::string(OVU_BINARY_DIR) + "/wexserver_bad_stations.txt";
    FILE* f = fopen(bad.c_str(), "w");
    // The second line lacks fields, so reading must fail and the error text must name it as ":2:".
    fputs("GOOD BHZ -- 100\nBAD BHZ\n", f);
    fclose(f);
    std::vector<WexServerStream> streams;
    EXPECT_FALSE(wexServerReadStations(bad, &streams, &error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    remove(bad.c_str());
}

}  // namespace
