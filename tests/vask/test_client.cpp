// The client against the test Vorn server and against peers that say given bytes:
// connection, confirmation, refusals, every packet format, the end of the data,
// heartbeats, faults, the pauses between tries and stopping from another thread.
#include "vask_fixture.h"
#include "client_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "ovu/ovu10.h"
#include "servers/vornserver.h"
#include "tests/support/big_endian.h"
#include "tests/support/peer_sockets.h"
#include "tests/support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sets a flag after a while, from its own thread.
class LateStop : public LateSet {
public:
    // Sets the flag to 1 after ms milliseconds, 200 by default; the base class joins its thread on
    // destruction, so leaving a LateStop's scope waits until the flag is set.
    explicit LateStop(std::atomic<int>& flag, int ms = 200) : LateSet(flag, 1, ms) {}
};

// Adds waveform requests, a connect that defaults to the served port, and a reader that checks
// every gen1 sample against the test server's own sample function.
class Client : public VaskClientTest {
protected:
    void SetUp() override
    {
        VaskClientTest::SetUp();
        // Every connection in these tests starts from this preamble; ask replaces its client
        // number.
        request->preamble = {0, 1};
    }

    // Makes the request a waveform request for the channels over [begin, end].
    void ask(const std::vector<std::pair<std::string, std::string>>& channels, double begin, double end)
    {
        // askChannel appends by bumping nsta and nchn, so without this clear, a second ask in the
        // same test would add to the stations and channels left by the first.
        std::memset(&request->wave, 0, sizeof request->wave);
        request->type = VASK_WAV_REQUEST;
        request->preamble.client = 4242;
        request->wave.option1 = 1;
        request->wave.option3 = 1;
        for (const auto& [sta, chn] : channels)
            askChannel(sta.c_str(), chn.c_str(), begin, end);
    }

    // The socket is kept in sd so TearDown closes it. A port of 0 means the running test server's
    // port; retry and maxAttempts go straight to Vask_Connect2.
    SOCKET connect(int retry = 0, int maxAttempts = 0, int port = 0)
    {
        sd = Vask_Connect2("127.0.0.1", nullptr, port ? port : server->port(), "tcp", request.get(), config.get(),
                           retry, 30, maxAttempts);
        return sd;
    }

    // Reads packets until the stream ends; checks that each gen1 packet continues its
    // channel with exactly the server's samples.  Returns the last result.
    int readGen1(std::map<std::string, int64_t>& next, int* packets = nullptr)
    {
        int r;
        // Loops while packets arrive, so the value returned is the first non-zero result: 1 at the
        // end of the data and -1 on an error in these tests.
        while ((r = Vask_RecvWav(sd, config.get(), packet.get())) == 0) {
            const VaskGen1Header& h = packet->gen1;
            EXPECT_EQ(packet->format, VASK_GEN1);
            // The header's station and channel numbers are used as indexes into the served
            // configuration's lists, so they must follow that configuration's order.
            const VornServerStation& sta = served.stations[size_t(h.sta)];
            const VornServerChannel& chn = sta.channels[size_t(h.chn)];
            const std::string key = sta.name + "." + chn.name;
            // The index of the packet's first sample. For example, a tofs of kBegin + 1.01 on a
            // 100 Hz channel rounds to 170000000101; rounding absorbs floating-point error in
            // tofs.
            const int64_t k0 = std::llround(h.tofs * chn.rate);
            // A channel missing from next reads as 0 through the map's operator[], which fails
            // here unless the caller seeded it.
            EXPECT_EQ(k0, next[key]) << key;
            EXPECT_EQ(h.comp, 0);
            // For example, 40 samples on a 2-byte channel must be 80 bytes.
            EXPECT_EQ(h.nbyte, h.nsamp * chn.wrdsiz);
            for (int32_t i = 0; i < h.nsamp; ++i) {
                int32_t v;
                // Samples are compared as native integers whatever the channel's byte order, so
                // the client must already have put them in host order; 2-byte words are
                // sign-extended through int16_t.
                if (chn.wrdsiz == 4) {
                    std::memcpy(&v, packet->data + 4 * i, 4);
                } else {
                    int16_t s;
                    std::memcpy(&s, packet->data + 2 * i, 2);
                    v = s;
                }
                if (v != vornServerSample(sta, chn, k0 + i)) {
                    ADD_FAILURE() << key << " sample " << k0 + i;
                    // The first wrong sample stops reading with -2, a result distinct from the -1
                    // and 1 that Vask_RecvWav gives.
                    return -2;
                }
            }
            // The next packet of this channel must start exactly here, so a gap or an overlap
            // fails the check at the top of the loop.
            next[key] = k0 + h.nsamp;
            if (packets != nullptr)
                ++*packets;
        }
        return r;
    }
};

// Builds the 22-byte body of a request as it goes on the wire, big-endian: fields of 2, 4, 2, 4,
// 4, 4 and 2 bytes.
Bytes requestHeader(int type, uint32_t client)
{
    Bytes b;
    appendBe(b, 1, 2);
    appendBe(b, uint32_t(type), 4);
    appendBe(b, 30, 2);  // the time-out the caller asked for is not what goes out
    // These two 16384 words are the buffer sizes that every request announces, as the next test
    // checks.
    appendBe(b, 16384, 4);
    appendBe(b, 16384, 4);
    appendBe(b, client, 4);
    appendBe(b, 1, 2);
    return b;
}

TEST_F(Client, TheSocketsOwnReceiveBufferLeavesTheRequestAsItIs)
{
    serve(baseConfig());
    // Reads the connected socket's SO_RCVBUF, then closes the socket and clears sd so the next
    // connect starts from a fresh one.
    auto receiveBuffer = [this] {
        int size = 0;
        socklen_t len = sizeof size;
        ::getsockopt(sd, SOL_SOCKET, SO_RCVBUF, &size, &len);
        sd = (sockClose(sd), INVALID_SOCKET);
        return size;
    };
    ASSERT_GT(connect(), 0) << Vask_ErrStr();
    const int fromTheRequest = receiveBuffer();
    // A process-wide receive buffer of 256 KiB must enlarge the socket's buffer; setting 0
    // afterwards must bring back the size taken from the request.
    vask_SetReceiveBuffer(256 * 1024);
    ASSERT_GT(connect(), 0) << Vask_ErrStr();
    EXPECT_GT(receiveBuffer(), fromTheRequest);
    vask_SetReceiveBuffer(0);
    ASSERT_GT(connect(), 0) << Vask_ErrStr();
    EXPECT_EQ(receiveBuffer(), fromTheRequest);
    server->stop();
    // Every request announces the default sizes.
    Bytes want = {0, 0, 0, 22};
    const Bytes header = requestHeader(1, 0);
    want.insert(want.end(), header.begin(), header.end());
    for (int connection = 0; connection < 3; ++connection)
        EXPECT_EQ(server->requests(connection), std::vector<Bytes>{want}) << connection;
}

TEST_F(Client, ConfigurationRequest)
{
    // Configuration formats 1 and 2 must decode to the same stations and channels.
    for (int format : {1, 2}) {
        VornServerConfig cfg = baseConfig();
        cfg.cnfFormat = format;
        serve(cfg);
        ASSERT_GT(connect(), 0) << Vask_ErrStr();
        EXPECT_EQ(config->format, format);
        ASSERT_EQ(config->nsta, 2);
        EXPECT_STREQ(config->sta[1].name, "STA2");
        EXPECT_STREQ(config->sta[1].chn[1].name, "SHZ");
        // 0.0125 s is the sample interval of STA2's HHZ channel at 80 Hz.
        EXPECT_FLOAT_EQ(config->sta[1].chn[0].sint, 0.0125f);
        EXPECT_EQ(config->sta[0].chn[1].wrdsiz, 2);
        EXPECT_DOUBLE_EQ(config->sta[0].chn[0].end, kBegin + 60.0);
        // SetUp asked for a time-out of 60, yet after connecting the request holds 30, and 30 is
        // what went out on the wire.
        EXPECT_EQ(request->timeout, 30);
        EXPECT_EQ(request->sndbuf, VASK_DEFAULT_BUFSIZ);
        int size = 0;
        socklen_t len = sizeof size;
        ::getsockopt(sd, SOL_SOCKET, SO_RCVBUF, &size, &len);
        EXPECT_GE(size, VASK_DEFAULT_BUFSIZ);
        sd = (sockClose(sd), INVALID_SOCKET);
        server->stop();
        Bytes want = {0, 0, 0, 22};
        const Bytes header = requestHeader(1, 0);
        want.insert(want.end(), header.begin(), header.end());
        EXPECT_EQ(server->requests(0), std::vector<Bytes>{want});
        EXPECT_EQ(logged("request accepted"), 1);
        // Clearing the log makes the next format's count of accepted requests start again from
        // zero.
        loggedLines().clear();
    }
}

TEST_F(Client, Gen1PacketsOfEveryWordSizeOrderAndCompression)
{
    // With either setting on the server, readGen1 expects comp to be 0, so the client must hand on
    // gen1 packets uncompressed.
    for (int compression : {0, 1}) {
        SCOPED_TRACE("compression " + std::to_string(compression));
        VornServerConfig cfg = baseConfig();
        cfg.gen1Compression = compression;
        serve(cfg);
        // A begin of kBegin + 1.005 falls between samples at 100, 40 and 20 Hz, which tests the
        // rounding up of the first sample.
        const double begin = kBegin + 1.005, end = kBegin + 20.0;
        // XXX is not one of STA2's channels; the connection still succeeds because other requested
        // channels exist.
        ask({{"STA1", "BHZ"}, {"STA1", "BHN"}, {"STA2", "HHZ"}, {"STA2", "SHZ"}, {"STA2", "XXX"}}, begin, end);
        ASSERT_GT(connect(), 0) << Vask_ErrStr();
        std::map<std::string, int64_t> next;
        for (const auto& s : cfg.stations)
            for (const auto& c : s.channels)
                next[s.name + "." + c.name] = int64_t(std::ceil(begin * c.rate - 1e-6));
        EXPECT_EQ(readGen1(next), 1);
        EXPECT_EQ(vask_errno, 0);
        for (const auto& s : cfg.stations)
            for (const auto& c : s.channels)
                EXPECT_EQ(next[s.name + "." + c.name], int64_t(std::floor(end * c.rate + 1e-6)) + 1) << c.name;
        sd = (sockClose(sd), INVALID_SOCKET);
    }
}

TEST_F(Client, OvuRawAndSeedPacketsCarryTheSamplesInOrder)
{
    for (int ovuCompression : {0, 1}) {
        SCOPED_TRACE("ovu compression " + std::to_string(ovuCompression));
        VornServerConfig cfg = baseConfig();
        // Every one of these kinds must turn up at least once before the data ends, as the check
        // after the loop requires.
        ASSERT_TRUE(vornServerParseKinds("ovu2,ovu3,ovu4,ovu5,ovu7,ovu9,ovu10,raw,seed,gen1", &cfg.packets));
        cfg.ovuCompression = ovuCompression;
        serve(cfg);
        ask({{"STA1", "BHZ"}}, kBegin, kBegin + 59.0);
        ASSERT_GT(connect(), 0) << Vask_ErrStr();
        const VornServerStation& sta = cfg.stations[0];
        const VornServerChannel& chn = sta.channels[0];
        // The request starts at kBegin, which lies on the sample grid, so the first index is
        // kBegin times the 100 Hz rate.
        int64_t k = int64_t(kBegin) * chn.rate;
        std::vector<int32_t> expected;
        // Fills expected with the next n samples of the channel and moves k past them, so packets
        // must arrive in order and without gaps.
        auto expect = [&](int n) {
            expected.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                expected[size_t(i)] = vornServerSample(sta, chn, k + i);
            k += n;
        };
        auto bigEndianWords = [&](const uint8_t* p, int n) {
            std::vector<int32_t> v(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                v[size_t(i)] = int32_t(readBe32(p + 4 * i));
            return v;
        };
        std::map<int, int> seen;  // packets per format, Ovu revisions counted as 100 + revision
        int r;
        while ((r = Vask_RecvWav(sd, config.get(), packet.get())) == 0) {
            switch (packet->format) {
            case VASK_OVU: {
                const int rev = packet->ovu.revision;
                ++seen[100 + rev];
                EXPECT_EQ(packet->ovu.comp, 0);
                OVU10_TSHDR ts;
                // Revision 10 takes its sample count from its own time-series header when that
                // header unpacks; every other revision, or a header that fails to unpack, uses the
                // fixed count for 4-byte words.
                const int n = rev == 10 && ovu10_unpack_tshdr(packet->data, packet->ovu.nbyte, &ts) ? ts.nsamp
                                                                                                 : vornOvuSamples(rev, 4);
                expect(n);
                // The packet is compared with an uncompressed encoding, so when ovuCompression is
                // 1 the client must have expanded the record.
                const Bytes plain = vornEncodeOvuRecord(rev, chn.wrdsiz, false, expected.data(), n);
                ASSERT_EQ(Bytes(packet->data, packet->data + packet->ovu.nbyte), plain) << "revision " << rev;
                break;
            }
            case VASK_RAW:
                ++seen[VASK_RAW];
                expect(packet->raw.nbyte / 4);
                EXPECT_EQ(bigEndianWords(packet->data, packet->raw.nbyte / 4), expected);
                break;
            case VASK_SEED: {
                ++seen[VASK_SEED];
                ASSERT_EQ(packet->seed.nbyte, SEED_PAKLEN);
                // The SEED record starts with a NUL-terminated text naming the station, channel,
                // first sample index and count of 1008; its samples follow as big-endian words at
                // byte 64.
                const std::string header = "STA1 BHZ " + std::to_string(k) + " 1008";
                EXPECT_STREQ(reinterpret_cast<const char*>(packet->data), header.c_str());
                expect(1008);
                EXPECT_EQ(bigEndianWords(packet->data + 64, 1008), expected);
                break;
            }
            // Any other format is taken for gen1, whose samples are compared as native 4-byte
            // integers.
            default:
                ++seen[VASK_GEN1];
                EXPECT_EQ(std::llround(packet->gen1.tofs * chn.rate), k);
                expect(packet->gen1.nsamp);
                EXPECT_EQ(0, std::memcmp(packet->data, expected.data(), expected.size() * 4));
                break;
            }
        }
        EXPECT_EQ(r, 1) << Vask_ErrStr();
        // The Ovu keys are 100 plus the revision, so 102 through 110 stand for revisions 2, 3, 4,
        // 5, 7, 9 and 10.
        for (int key : {102, 103, 104, 105, 107, 109, 110, int(VASK_RAW), int(VASK_SEED), int(VASK_GEN1)})
            EXPECT_GE(seen[key], 1) << key;
        sd = (sockClose(sd), INVALID_SOCKET);
    }
}

TEST_F(Client, RefusalsAndUnknownChannels)
{
    const std::pair<uint32_t, const char*> refusals[] = {
        {4, "none of the requested stations/channels are available"},
        {5, "server fault"},
        {6, "server busy"},
        {7, "unauthorized connection refused by server"},
        {8, "request rejected by server"},
    };
    // Each refusal code becomes vask_errno unchanged, with its text, after exactly one connection,
    // since connect's default retry of 0 does not try again.
    for (const auto& [code, text] : refusals) {
        VornServerConfig cfg = baseConfig();
        cfg.faults.confirm = VornServerFaults::Confirm::Refuse;
        cfg.faults.refuseCode = code;
        serve(cfg);
        EXPECT_EQ(connect(), INVALID_SOCKET);
        EXPECT_EQ(vask_errno, int32_t(code));
        EXPECT_STREQ(Vask_ErrStr(), text);
        EXPECT_EQ(server->connectionCount(), 1);
    }
    serve(baseConfig());
    // A request in which no station exists fails to connect, with VASK_ENODATA.
    ask({{"NOPE", "BHZ"}}, kBegin, kBegin + 1);
    EXPECT_EQ(connect(), INVALID_SOCKET);
    EXPECT_EQ(vask_errno, VASK_ENODATA);
}

TEST_F(Client, FaultsInTheStream)
{
    using P = VornServerFaults::Packet;
    struct Case {
        P fault;
        int32_t code;
    };
    // Each fault follows two good packets and ends the stream with its own vask_errno.
    const Case cases[] = {
        {P::Drop, VASK_ENOCONN},    {P::Oversize, VASK_ETOOBIG},   {P::BadNbyte, VASK_EDATA},
        {P::Break, VASK_ESERVER},   {P::ShortBreak, VASK_EDATA},   {P::Stall, VASK_ETIMEDOUT},
    };
    // Timeouts of 300 ms let the Stall case end quickly with VASK_ETIMEDOUT.
    vask_SetTimeouts(300, 300);
    for (const Case& c : cases) {
        VornServerConfig cfg = baseConfig();
        cfg.faults.packet = c.fault;
        cfg.faults.afterPackets = 2;
        serve(cfg);
        ask({{"STA1", "BHZ"}}, kBegin, kBegin + 30);
        ASSERT_GT(connect(), 0);
        std::map<std::string, int64_t> next{{"STA1.BHZ", int64_t(kBegin) * 100}};
        int packets = 0;
        // -1 rather than -2 means that both packets before the fault had the right samples.
        EXPECT_EQ(readGen1(next, &packets), -1) << int(c.fault);
        EXPECT_EQ(packets, 2);
        EXPECT_EQ(vask_errno, c.code) << int(c.fault);
        sd = (sockClose(sd), INVALID_SOCKET);
    }
}

TEST_F(Client, LiveStreamWithHeartbeats)
{
    const VornServerConfig cfg = liveConfig();
    serve(cfg);
    // Asks for data from two whole seconds ago with no end, so only the stop thread can end the
    // read.
    const double begin = std::floor(now()) - 2;
    ask({{"STA1", "BHZ"}, {"STA2", "SHZ"}}, begin, VASK_OPEN_END);
    ASSERT_GT(connect(), 0);
    std::atomic<int> stop{0};
    vask_SetCancel(&stop);
    std::map<std::string, int64_t> next{{"STA1.BHZ", int64_t(begin) * 100}, {"STA2.SHZ", int64_t(begin) * 20}};
    const auto start = Clock::now();
    LateStop stopper(stop, 2500);
    int packets = 0;
    EXPECT_EQ(readGen1(next, &packets), -1);
    // The read must end within a second of the stop set at 2500 ms; a cancel shows as VASK_EIO.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500 + 1000));
    EXPECT_EQ(vask_errno, VASK_EIO);
    // The data reached the wall clock, a second at a time, with heartbeats between.
    EXPECT_GE(next["STA1.BHZ"], int64_t(begin) * 100 + 300);
    EXPECT_GE(packets, 4);
    EXPECT_GE(logged("HEARTBEAT received"), 3);
}

TEST_F(Client, PausesBetweenTries)
{
    // Nothing listens on this port, so every attempt fails at once and only the pause hook and the
    // cancel flag shape what is recorded.
    const int refused = refusedLoopbackPort();
    vask_SetPause(recordPause);
    vask_SetCancel(&g_stop);
    // recordPause returns true without sleeping and sets g_stop at the sixth pause, which the
    // client sees as a cancel.
    g_stopAfterPauses = 6;
    EXPECT_EQ(connect(1, 0, refused), INVALID_SOCKET);
    // The pauses grow by 30 s up to 90 s, then a pause of 0, then start again at 30 s.
    EXPECT_EQ(pauses(), (std::vector<int>{30000, 60000, 90000, 0, 30000, 60000}));
    EXPECT_EQ(vask_errno, VASK_EIO);  // stopped

    pauses().clear();
    g_stop = 0;
    // With a retry of 0 a failed connection is not tried again, so no pause is taken.
    EXPECT_EQ(connect(0, 0, refused), INVALID_SOCKET);
    EXPECT_TRUE(pauses().empty());
    EXPECT_EQ(vask_errno, VASK_ENOCONN);

    // Three attempts at most leave two pauses between them.
    EXPECT_EQ(connect(1, 3, refused), INVALID_SOCKET);
    EXPECT_EQ(pauses(), (std::vector<int>{30000, 60000}));
    EXPECT_EQ(vask_errno, VASK_ENOCONN);
}

TEST_F(Client, WhatIsTriedAgain)
{
    vask_SetPause(recordPause);
    vask_SetTimeouts(300, 300);
    VornServerConfig cfg = baseConfig();
    // Only the first connection's confirmation stalls; after one 30 s pause the second connection
    // is confirmed.
    cfg.faults.confirm = VornServerFaults::Confirm::Stall;
    cfg.faults.confirmFaultConnections = 1;
    serve(cfg);
    // A confirmation that times out is tried again.
    ASSERT_GT(connect(1), 0);
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(pauses(), std::vector<int>{30000});
    EXPECT_EQ(logged("Vask_Connect2: vask_RecvCnf failed: connection timed out"), 1);
    sd = (sockClose(sd), INVALID_SOCKET);

    // A refusal is tried again only with a negative retry, here at most three times.
    pauses().clear();
    cfg.faults.confirm = VornServerFaults::Confirm::Refuse;
    // -1 makes the server refuse every connection.
    cfg.faults.confirmFaultConnections = -1;
    serve(cfg);
    // With a retry of 1 a refusal is final: one connection, and no pause recorded.
    EXPECT_EQ(connect(1), INVALID_SOCKET);
    EXPECT_EQ(server->connectionCount(), 1);
    // Three attempts add three connections to the earlier one, with two pauses between them, and
    // end with VASK_EBUSY.
    EXPECT_EQ(connect(-1, 3), INVALID_SOCKET);
    EXPECT_EQ(server->connectionCount(), 4);
    EXPECT_EQ(pauses(), (std::vector<int>{30000, 60000}));
    EXPECT_EQ(vask_errno, VASK_EBUSY);
}

TEST_F(Client, FailuresBeforeAnyRequest)
{
    serve(baseConfig());
    // A protocol of 2 and a request reaching 4e9 each fail before connecting, as the connection
    // count of zero afterwards shows.
    request->protocol = 2;
    EXPECT_EQ(connect(1), INVALID_SOCKET);
    EXPECT_EQ(vask_errno, VASK_EPROTOCOL);
    ask({{"STA1", "BHZ"}}, kBegin, 4e9);
    request->protocol = 1;
    EXPECT_EQ(connect(1), INVALID_SOCKET);
    EXPECT_EQ(vask_errno, VASK_ELIMIT);
    EXPECT_EQ(server->connectionCount(), 0);

    // Back to a configuration request, so the only failure left is the unresolvable host name.
    request->type = VASK_CNF_REQUEST;
    sd = Vask_Connect2("no.such.host.invalid", nullptr, 14002, "tcp", request.get(), config.get(), 1, 30);
    EXPECT_EQ(sd, INVALID_SOCKET);
    EXPECT_EQ(vask_errno, VASK_EHOST);
}

TEST_F(Client, AStopEndsEveryWaitWithinASecond)
{
    std::atomic<int> stop{0};
    vask_SetCancel(&stop);
    // Runs call with LateStop setting the cancel flag after 200 ms; the stopper's inner scope
    // joins its thread before the result is checked, and the call must end with -1 and VASK_EIO
    // within 1.2 s.
    auto stoppedInTime = [&](const char* what, auto call) {
        stop = 0;
        const auto start = Clock::now();
        int result;
        {
            LateStop stopper(stop);
            result = call();
        }
        EXPECT_EQ(result, -1) << what;
        EXPECT_EQ(vask_errno, VASK_EIO) << what;
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1200)) << what;
    };
    const int refused = refusedLoopbackPort();
    stoppedInTime("a server gone, between tries", [&] { return connect(1, 0, refused); });

    VornServerConfig cfg = baseConfig();
    cfg.faults.confirm = VornServerFaults::Confirm::Stall;
    serve(cfg);
    stoppedInTime("a silent server", [&] { return connect(1); });

    cfg = baseConfig();
    cfg.faults.packet = VornServerFaults::Packet::Stall;
    cfg.faults.afterPackets = 1;
    serve(cfg);
    ask({{"STA1", "BHZ"}}, kBegin, kBegin + 30);
    // The previous run left the flag at 1, which would cancel this connection before the stream
    // starts.
    stop = 0;
    ASSERT_GT(connect(), 0);
    stoppedInTime("a stalled stream", [&] {
        int r;
        while ((r = Vask_RecvWav(sd, config.get(), packet.get())) == 0) {
        }
        return r;
    });
}

TEST(VornServer, StopsByItselfAndReadsItsFiles)
{
    VornServerConfig cfg = baseConfig();
    // With no client, the 100 ms idle time-out must end the server well inside two seconds.
    cfg.idleTimeoutMs = 100;
    VornServer server(cfg);
    ASSERT_TRUE(server.start(0));
    const auto start = Clock::now();
    server.wait();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));

    std::vector<VornServerStation> stations;
    std::string error;
    ASSERT_TRUE(vornServerReadStations(std::string(OVU_TEST_DATA_DIR) + "/vornserver/stations.txt", &stations, &error))
        << error;
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[1].name, "DEMO2");
    EXPECT_EQ(stations[1].channels[2].rate, 80);
    EXPECT_EQ(stations[1].channels[2].order, VASK_LITTLE_ENDIAN);
    EXPECT_EQ(stations[2].channels[0].wrdsiz, 2);
    EXPECT_DOUBLE_EQ(stations[2].lat, 42.0);
    EXPECT_FALSE(vornServerReadStations("/nonexistent/stations.txt", &stations, &error));
    ScratchFolder folder("vornserver");
    for (const char* line : {"AB BHZ 0", "AB BHZ 100 3", "AB BHZ 100 4 xx", "ABCDEFGHI BHZ 100", "AB"}) {
        std::ofstream(folder.file("bad.txt")) << "# a comment\n" << line << "\n";
        error.clear();
        EXPECT_FALSE(vornServerReadStations(folder.file("bad.txt"), &stations, &error)) << line;
        EXPECT_NE(error.find("bad.txt:2:"), std::string::npos) << line;
    }

    std::vector<VornPacketKind> kinds;
    ASSERT_TRUE(vornServerParseKinds("gen1,ovu10,seed", &kinds));
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[1].format, VornPacketKind::Ovu);
    EXPECT_EQ(kinds[1].revision, 10);
    // An empty list, revisions outside 2 to 10, an unknown format and a bare ovu are all refused.
    for (const char* bad : {"", "ovu1", "ovu11", "gen2", "ovu"})
        EXPECT_FALSE(vornServerParseKinds(bad, &kinds)) << bad;
}

// A peer that said the bytes, for the stream's BREAK rules.
class Said : public Client {
protected:
    // The sending end of the pair that say creates, closed in TearDown after the client's socket.
    int peer = -1;
    void TearDown() override
    {
        ::close(peer);
        Client::TearDown();
    }
    void say(const Bytes& bytes) { sd = socketThatSaid(bytes.data(), bytes.size(), peer); }
    static void message(Bytes& out, const Bytes& body)
    {
        // A message is a 4-byte big-endian length followed by its body.
        appendBe(out, body.size(), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    static void breakWith(Bytes& out, const Bytes& codeMessage)
    {
        // A BREAK is a length of zero, followed by a message carrying the code.
        appendBe(out, 0, 4);
        message(out, codeMessage);
    }
    static Bytes code(uint32_t c)
    {
        Bytes b;
        appendBe(b, c, 4);
        return b;
    }
};

TEST_F(Said, BreakCodesInTheStream)
{
    VornServerConfig cfg = baseConfig();
    // The client needs the stations decoded before it can take apart a gen1 packet.
    ASSERT_EQ(vask_DecodeCnf(config.get(), vornEncodeConfig(cfg, 0).data(), uint32_t(vornEncodeConfig(cfg, 0).size())), 0);
    const int32_t samples[] = {5, 6, 7};
    const Bytes gen1 = vornEncodeGen1(0, 0, cfg.stations[0].channels[0], 0, 0, 1, samples, 3);

    Bytes stream;
    // The heartbeat BREAK is logged and skipped, so the first read returns the gen1 packet behind
    // it.
    breakWith(stream, code(VASK_BREAK_HEARTBEAT));
    message(stream, gen1);
    breakWith(stream, code(VASK_BREAK_END));
    say(stream);
    EXPECT_EQ(Vask_RecvWav(sd, config.get(), packet.get()), 0);
    EXPECT_EQ(packet->gen1.nsamp, 3);
    EXPECT_EQ(logged("HEARTBEAT received"), 1);
    // The end-of-data BREAK must return 1 and reset vask_errno to 0, even from a stale value of
    // 99.
    vask_errno = 99;
    EXPECT_EQ(Vask_RecvWav(sd, config.get(), packet.get()), 1);
    EXPECT_EQ(vask_errno, 0);

    struct Case {
        const char* what;
        Bytes stream;
        int32_t code;
    };
    std::vector<Case> cases = {{"code 6", {}, VASK_EBUSY}, {"a code of 2 bytes", {}, VASK_EDATA},
                               {"two BREAKs", {}, VASK_EDATA}, {"a BREAK and nothing", {}, VASK_ENOCONN}};
    breakWith(cases[0].stream, code(6));
    breakWith(cases[1].stream, {0, 1});
    breakWith(cases[2].stream, {});
    // A length of zero with no code message after it: the peer has closed, so this is
    // VASK_ENOCONN.
    appendBe(cases[3].stream, 0, 4);
    for (const Case& c : cases) {
        ::close(peer);
        sockClose(sd);
        say(c.stream);
        EXPECT_EQ(Vask_RecvWav(sd, config.get(), packet.get()), -1) << c.what;
        EXPECT_EQ(vask_errno, c.code) << c.what;
        ::close(peer);
        sockClose(sd);
        say(c.stream);
        EXPECT_EQ(vask_RecvCnf(sd, config.get()), -1) << c.what;
        EXPECT_EQ(vask_errno, c.code) << c.what;
    }
}

}  // namespace
