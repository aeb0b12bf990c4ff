// The older edition of the client, the Vorn display's, in the same program as the
// current one: its request bytes, its limits, its connection results and retries,
// its socket troubles as code 16, its minute-long socket wait that a cleared run flag
// ends and that counts the bytes read ahead, and a live stream from the test server.
#include "vask_fixture.h"
#include "client_support.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "servers/vornserver.h"
#include "tests/support/big_endian.h"
#include "tests/support/peer_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the older client edition next to the current one and switches between them with
// vask_SelectEdition. SetUp selects the older edition before the base fixture's SetUp runs, and
// TearDown restores the current one only after the base TearDown, so all fixture work happens
// under the older edition. The tests compare its requests byte for byte with displayHeader plus
// hand-built bodies, and check its smaller packet limits and how Vask_Connect2 reports and retries
// failures. They also check how long its silent reads wait and a live stream from the Vorn test
// server. The hooks set by vask_SetPause, vask_SetCancel and vask_SetClock let tests record
// pauses, end waits by clearing a flag, and make time leap.
constexpr uint32_t kDisplayClient = 11111111;

// A clock that leaps 7 s at every reading, and its readings.
std::vector<int64_t> g_readings;
int64_t leapingClock()
{
    // The first reading is 0 and each later one adds 7000. A 60000 ms wait therefore sees 0, 7000,
    // …, 56000 and gives up at 63000, the first reading past the limit.
    g_readings.push_back(g_readings.empty() ? 0 : g_readings.back() + 7000);
    return g_readings.back();
}

// The header and preamble of one of the display's requests, as the wire carries it.
Bytes displayHeader(int type)
{
    // 2+4+2+4+4+4+2 = 22 bytes, the count that the length prefix {0,0,0,22} announces for a
    // configuration request.
    Bytes b;
    appendBe(b, 1, 2);
    appendBe(b, uint32_t(type), 4);
    appendBe(b, 60, 2);  // the caller's time-out goes out as it is
    appendBe(b, VASK_DEFAULT_BUFSIZ, 4);
    appendBe(b, VASK_DEFAULT_BUFSIZ, 4);
    appendBe(b, kDisplayClient, 4);
    appendBe(b, 1, 2);
    return b;
}

class Older : public VaskClientTest {
protected:
    void SetUp() override
    {
        vask_SelectEdition(VASK_EDITION_OLDER);
        VaskClientTest::SetUp();
        // g_readings is global, so it is emptied for every test.
        g_readings.clear();
        request->preamble = {int32_t(kDisplayClient), 1};
    }
    void TearDown() override
    {
        VaskClientTest::TearDown();
        vask_SelectEdition(VASK_EDITION_CURRENT);
    }

    // Loads cfg into config through the older edition's decoder, which accepts only configuration
    // format 1.
    void useConfig(const VornServerConfig& cfg)
    {
        const Bytes body = vornEncodeConfig(cfg, 0);
        ASSERT_EQ(vask_DecodeCnf(config.get(), exactCopy(body).get(), uint32_t(body.size())), 0);
    }
    int decode(const Bytes& body)
    {
        return vask_DecodeWav(config.get(), packet.get(), exactCopy(body).get(), uint32_t(body.size()));
    }
    // The display's waveform request: options 1, 1, 1, every channel from begin on
    // without end.
    void ask(const std::vector<std::pair<const char*, const char*>>& channels, double begin)
    {
        request->type = VASK_WAV_REQUEST;
        request->wave = {};
        request->wave.option1 = request->wave.option2 = request->wave.option3 = 1;
        for (const auto& [sta, chn] : channels)
            askChannel(sta, chn, begin, VASK_OPEN_END);
    }
    SOCKET connect(int retry, int port = 0, const char* host = "127.0.0.1", const char* service = nullptr)
    {
        // A port argument of 0 means the running server's port. The request's time-out is separate
        // from the 30 passed here.
        sd = Vask_Connect2(host, service, port ? port : server->port(), "tcp", request.get(), config.get(), retry, 30);
        return sd;
    }
};

TEST_F(Older, RequestsGoOutWithTheCallersTimeOut)
{
    serve(baseConfig());
    ASSERT_GT(connect(1), 0);
    EXPECT_EQ(request->timeout, 60);
    EXPECT_EQ(config->nsta, 2);
    EXPECT_STREQ(config->sta[0].chn[1].name, "BHN");
    // The comma expression closes the socket and marks sd invalid in one statement.
    sd = (sockClose(sd), INVALID_SOCKET);

    // A begin half a second past kBegin goes out as whole seconds and 500000 microseconds.
    ask({{"STA1", "BHZ"}}, kBegin + 0.5);
    ASSERT_GT(connect(1), 0);
    sd = (sockClose(sd), INVALID_SOCKET);
    server->stop();

    // Each request travels behind a 4-byte big-endian length; here it counts only the 22-byte
    // header.
    Bytes cnf = {0, 0, 0, 22};
    const Bytes cnfHeader = displayHeader(VASK_CNF_REQUEST);
    cnf.insert(cnf.end(), cnfHeader.begin(), cnfHeader.end());
    EXPECT_EQ(server->requests(0), std::vector<Bytes>{cnf});

    // 64 = the 22-byte header, three option words and a station count (8), the station name (8),
    // the channel count (2), the channel name (8) and four 4-byte time words (16).
    Bytes wav = {0, 0, 0, 64};
    const Bytes wavHeader = displayHeader(VASK_WAV_REQUEST);
    wav.insert(wav.end(), wavHeader.begin(), wavHeader.end());
    for (uint64_t word : {1, 1, 1, 1})  // the options and one station
        appendBe(wav, word, 2);
    wav.insert(wav.end(), {'S', 'T', 'A', '1', 0, 0, 0, 0});
    appendBe(wav, 1, 2);
    wav.insert(wav.end(), {'B', 'H', 'Z', 0, 0, 0, 0, 0});
    appendBe(wav, uint32_t(kBegin), 4);
    appendBe(wav, 500000, 4);
    appendBe(wav, 0xFFFFFFFF, 4);  // no end: -1 seconds, 0 microseconds
    appendBe(wav, 0, 4);
    EXPECT_EQ(server->requests(1), std::vector<Bytes>{wav});
}

TEST_F(Older, ConfigurationFormatOneOnlyAndNoMessages)
{
    VornServerConfig cfg = baseConfig();
    // A format 2 configuration fails the whole connection with EFORMAT in this edition.
    cfg.cnfFormat = 2;
    serve(cfg);
    EXPECT_EQ(connect(1), VASK_CONNECT_FAILED);
    EXPECT_EQ(vask_errno, VASK_EFORMAT);

    Bytes tooManyStations;
    appendBe(tooManyStations, 1, 2);
    appendBe(tooManyStations, 0, 4);
    appendBe(tooManyStations, 65, 2);
    EXPECT_EQ(vask_DecodeCnf(config.get(), tooManyStations.data(), uint32_t(tooManyStations.size())), -1);
    EXPECT_EQ(vask_errno, VASK_ELIMIT);
    // The sink is set, but this edition says nothing.
    EXPECT_TRUE(loggedLines().empty());
}

TEST_F(Older, PacketLimits)
{
    const VornServerConfig cfg = baseConfig();
    useConfig(cfg);
    const VornServerChannel& wide = cfg.stations[0].channels[0];
    const VornServerChannel& narrow = cfg.stations[0].channels[1];
    // VASK_OLDER_MAXDAT/4 four-byte samples make a plain packet of exactly the older limit of 1024
    // bytes.
    const std::vector<int32_t> plain(VASK_OLDER_MAXDAT / 4, -7);
    const Bytes fullPlain = vornEncodeGen1(0, 0, wide, 0, 0, 0, plain.data(), int(plain.size()));
    // 1024 samples of 1 compress to 1024 bytes and fill the data area of 4096.
    const std::vector<int32_t> ones(VASK_OLDER_DATA_AREA / 4, 1);
    const Bytes fullArea = vornEncodeGen1(0, 0, wide, 0, 0, 1, ones.data(), int(ones.size()));
    const std::vector<int32_t> few = {3, -4, 5};
    // Three samples on the 2-byte channel. A count patched to 2049 asks for 2049*2 = 4098 bytes,
    // past the 4096-byte area.
    const Bytes small = vornEncodeGen1(0, 1, narrow, 0, 0, 1, few.data(), 3);
    auto spoiled = [](Bytes b, size_t offset, uint64_t v, int n) {
        setBe(b, offset, v, n);
        return b;
    };
    // Builds a raw body whose nbyte and data length agree. A negative count gets no data bytes.
    auto raw = [](int64_t nbyte) {
        Bytes b;
        appendBe(b, VASK_RAW, 2);
        appendBe(b, uint64_t(nbyte), 4);
        b.resize(b.size() + size_t(std::max<int64_t>(nbyte, 0)), 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes body;
        int result;
        int32_t code;
    };
    const Case cases[] = {
        {"gen1 of 1024 plain bytes", fullPlain, 0, 0},
        {"gen1 filling the data area", fullArea, 0, 0},
        {"gen1 nbyte 1025", spoiled(fullPlain, 22, 1025, 4), -1, VASK_ELIMIT},
        {"gen1 nbyte -1", spoiled(fullPlain, 22, 0xFFFFFFFF, 4), -1, VASK_EDATA},
        {"2-byte samples beyond the data area", spoiled(small, 18, 2049, 4), -1, VASK_EDATA},
        {"plain samples that miss their byte count", spoiled(fullPlain, 18, 255, 4), -1, VASK_EDATA},
        {"a station the configuration lacks", spoiled(small, 2, 2, 2), -1, VASK_EDATA},
        {"a channel the configuration lacks", spoiled(small, 4, 2, 2), -1, VASK_EDATA},
        {"raw of 1024 bytes", raw(1024), 0, 0},
        {"raw of 1025 bytes", raw(1025), -1, VASK_ELIMIT},
        {"seed", spoiled(raw(16), 0, VASK_SEED, 2), -1, VASK_EFORMAT},
        {"ovu", Bytes{0, 4, 0, 5, 0, 0, 0, 0, 0, 0}, -1, VASK_EFORMAT},
    };
    for (const Case& c : cases) {
        vask_errno = 0;
        EXPECT_EQ(decode(c.body), c.result) << c.what;
        EXPECT_EQ(vask_errno, c.code) << c.what;
    }
    // Reading back the last 4-byte sample shows that decompression fills the data area to its
    // final byte.
    ASSERT_EQ(decode(fullArea), 0);
    EXPECT_EQ(packet->gen1.nbyte, VASK_OLDER_DATA_AREA);
    int32_t last;
    std::memcpy(&last, packet->data + VASK_OLDER_DATA_AREA - 4, 4);
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(loggedLines().empty());
}

TEST_F(Older, ConnectionResultsTellFailuresApart)
{
    serve(baseConfig());
    // recordPause records each pause instead of sleeping, so the test can prove that none
    // happened.
    vask_SetPause(recordPause);
    struct Case {
        const char* what;
        const char* host;
        const char* service;
        int port;
        int result;
    };
    const Case cases[] = {
        {"no host name", "", nullptr, 0, VASK_CONNECT_FAILED},
        {"a host that does not resolve", "no.such.host.invalid", nullptr, 0, VASK_CONNECT_RESOLVE},
        {"an unknown service", "127.0.0.1", "no-such-vask-service", 0, VASK_CONNECT_SERVICE},
        {"port 0", "127.0.0.1", nullptr, -1, VASK_CONNECT_PORT},
        {"a refused connection, not tried again", "127.0.0.1", nullptr, refusedLoopbackPort(),
         VASK_CONNECT_REFUSED},
    };
    for (const Case& c : cases) {
        // A negative port in the table means passing 0 itself, because connect() would replace 0
        // with the server's port.
        const SOCKET result = c.port < 0 ? Vask_Connect2(c.host, c.service, 0, "tcp", request.get(), config.get(), 1, 30)
                                         : connect(1, c.port, c.host, c.service);
        EXPECT_EQ(result, c.result) << c.what;
    }
    EXPECT_TRUE(pauses().empty());

    // Without a time-out no socket is made.
    request->timeout = 0;
    EXPECT_EQ(connect(1), VASK_CONNECT_FAILED);
    // A connection count of 0 shows the failure came before any attempt to connect.
    EXPECT_EQ(server->connectionCount(), 0);
}

TEST_F(Older, OnlyANegativeRetryTriesAgain)
{
    VornServerConfig cfg = baseConfig();
    cfg.faults.confirm = VornServerFaults::Confirm::Refuse;
    cfg.faults.refuseCode = VASK_EBUSY;
    serve(cfg);
    vask_SetPause(recordPause);
    vask_SetCancel(&g_stop);
    // A retry of 1 makes one attempt and returns at once, without pausing.
    EXPECT_EQ(connect(1), VASK_CONNECT_FAILED);
    EXPECT_EQ(vask_errno, VASK_EBUSY);
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_TRUE(pauses().empty());

    // The pauses are the request's time-out in milliseconds, 1, 2, 3 and 0 times.
    g_stopAfterPauses = 5;
    EXPECT_EQ(connect(-1), VASK_CONNECT_FAILED);
    // With a time-out of 60 the multiples cycle, so the fifth pause is 60 again. Six connections
    // are the first attempt plus one after each pause.
    EXPECT_EQ(pauses(), (std::vector<int>{60, 120, 180, 0, 60}));
    EXPECT_EQ(server->connectionCount(), 1 + 5);
}

TEST_F(Older, SocketTroublesAreCode16)
{
    vask_SetTimeouts(150, 150);
    SilentPeer silent;
    uint8_t bytes[8];
    EXPECT_EQ(vask_Read(silent.sd(), bytes, 1), 0);
    EXPECT_EQ(vask_errno, VASK_EIO);  // the current edition: 13

    int peer = -1;
    const Bytes twoBytes = {1, 2};
    const int closing = socketThatSaid(twoBytes.data(), twoBytes.size(), peer);
    // Asking for 4 bytes from a peer that sent 2 also fails as VASK_EIO.
    EXPECT_EQ(vask_Read(closing, bytes, 4), 0);
    EXPECT_EQ(vask_errno, VASK_EIO);  // the current edition: 14
    ::close(closing);
    ::close(peer);

    // What is no socket trouble keeps its code.
    const Bytes tooLong = {0, 0x05, 0x47, 0x11};  // 345,873 bytes announced
    const int said = socketThatSaid(tooLong.data(), tooLong.size(), peer);
    uint32_t length = 0;
    EXPECT_EQ(vask_RecvMsg(said, bytes, VASK_OLDER_MSGBUF_LEN, &length), -1);
    EXPECT_EQ(vask_errno, VASK_ETOOBIG);
    ::close(said);
    ::close(peer);
}

TEST_F(Older, AReadWaitsAMinuteAndTheCurrentEditionTwo)
{
    // The older limit is 60000 ms and the current one 120000 ms. With readings every 7000, the
    // older wait ends at 63000 after seeing 56000, and the current one ends at 126000 after seeing
    // 119000.
    for (const auto& [edition, limitMs] : {std::pair{VASK_EDITION_OLDER, 60000}, std::pair{VASK_EDITION_CURRENT, 120000}}) {
        vask_SelectEdition(edition);
        vask_SetClock(leapingClock);
        g_readings.clear();
        SilentPeer silent;
        uint8_t byte;
        EXPECT_EQ(vask_Read(silent.sd(), &byte, 1), 0);
        // The clock is reset before the checks, so a failing ASSERT cannot leave the leaping clock
        // installed for later tests.
        vask_SetClock(nullptr);
        // Given up at the first reading past the limit, not before.
        ASSERT_GE(g_readings.size(), 3u);
        const int64_t start = g_readings.front();
        EXPECT_GT(g_readings.back() - start, limitMs) << limitMs;
        EXPECT_LE(g_readings[g_readings.size() - 2] - start, limitMs) << limitMs;
    }
    vask_SelectEdition(VASK_EDITION_OLDER);
    // After switching back, vask_errno is the older edition's own code, left by its read in the
    // first pass.
    EXPECT_EQ(vask_errno, VASK_EIO);
}

TEST_F(Older, WaitForSocketDataEndsWhenTheRunFlagIsCleared)
{
    std::atomic<int> runFlag{1};
    // Clearing runFlag to 0 ends a wait; LateSet below does that after 200 ms.
    vask_SetCancel(&runFlag, 0);
    int peer = -1;
    const Bytes said = {7};
    const int ready = socketThatSaid(said.data(), said.size(), peer);
    // A byte already waiting makes the wait return 1 at once.
    EXPECT_EQ(WaitForSocketData(ready, 60), 1);
    ::close(ready);
    ::close(peer);
    // A peer that has closed: the read that follows sees it at once.
    const int closed = socketThatSaid(said.data(), 0, peer);
    EXPECT_EQ(WaitForSocketData(closed, 60), 1);
    ::close(closed);
    ::close(peer);

    SilentPeer silent;
    for (bool read : {false, true}) {
        runFlag = 1;
        const auto start = Clock::now();
        int result;
        {
            LateSet clear(runFlag, 0, 200);
            uint8_t byte;
            result = read ? vask_Read(silent.sd(), &byte, 1) : WaitForSocketData(silent.sd(), 60);
        }
        EXPECT_EQ(result, 0) << read;
        // Both the bare wait and vask_Read must end within 250 ms of the flag being cleared, long
        // before their 60 s or one-minute limit.
        EXPECT_LT(Clock::now() - start, milliseconds(200 + 250)) << read;
    }
    EXPECT_EQ(vask_errno, VASK_EIO);
}

TEST_F(Older, WaitForSocketDataSeesWhatAReadTookAhead)
{
    std::atomic<int> runFlag{1};
    vask_SetCancel(&runFlag, 0);
    SilentPeer pair;  // its far end stays open, so the socket alone would make a wait last
    Bytes said;
    // Three messages, each a 4-byte length of 1 and one body byte, sent in a single write.
    for (uint8_t i = 1; i <= 3; ++i) {
        appendBe(said, 1, 4);
        said.push_back(i);
    }
    ASSERT_EQ(::send(pair.fds[1], said.data(), said.size(), 0), ssize_t(said.size()));
    uint8_t body[4];
    uint32_t length = 0;
    ASSERT_EQ(vask_RecvMsg(pair.sd(), body, sizeof body, &length), 0);
    EXPECT_EQ(sockBytesWaiting(pair.sd()), 0);  // one read took all three
    for (uint8_t i = 2; i <= 3; ++i) {
        // The socket itself is empty, yet two messages are held by the client, so the wait must
        // report them instead of running out its second.
        EXPECT_EQ(WaitForSocketData(pair.sd(), 1), 1) << int(i);
        ASSERT_EQ(vask_RecvMsg(pair.sd(), body, sizeof body, &length), 0);
        EXPECT_EQ(body[0], i);
    }
}

TEST_F(Older, EachEditionKeepsItsOwnState)
{
    EXPECT_EQ(vask_Edition(), VASK_EDITION_OLDER);
    // Each edition keeps its own vask_errno: EREFUSED set under the older edition survives setting
    // EHOST under the current one.
    vask_errno = VASK_EREFUSED;
    vask_SelectEdition(VASK_EDITION_CURRENT);
    vask_errno = VASK_EHOST;
    EXPECT_STREQ(Vask_ErrStr(), "can't resolve hostname/address");
    vask_SelectEdition(VASK_EDITION_OLDER);
    EXPECT_EQ(vask_errno, VASK_EREFUSED);
    vask_SelectEdition(VASK_EDITION_CURRENT);
    // The current edition's code is cleared before returning to the older edition for TearDown.
    vask_errno = 0;
    vask_SelectEdition(VASK_EDITION_OLDER);
}

TEST_F(Older, LiveStreamUntilTheRunFlagIsCleared)
{
    const VornServerConfig cfg = liveConfig();
    serve(cfg);
    // Begins two whole seconds before now, so data is already due when the stream starts.
    const double begin = std::floor(now()) - 2;
    ask({{"STA1", "BHZ"}, {"STA2", "SHZ"}}, begin);
    std::atomic<int> runFlag{1};
    vask_SetCancel(&runFlag, 0);
    ASSERT_GT(connect(1), 0);
    const VornServerStation& sta1 = cfg.stations[0];
    // STA1.BHZ runs at 100 samples per second here, so a time maps to the sample index time*100.
    int64_t next = int64_t(begin) * 100;  // STA1.BHZ's next sample
    int r;
    const auto start = Clock::now();
    {
        LateSet clear(runFlag, 0, 2500);
        while ((r = Vask_RecvWav(sd, config.get(), packet.get())) == 0) {
            const VaskGen1Header& h = packet->gen1;
            // Only the first station's packets are checked; the other station's are skipped.
            if (h.sta != 0)
                continue;
            const int64_t k = std::llround(h.tofs * 100);
            // Each packet must start exactly where the previous one ended, with no gap and no
            // overlap.
            ASSERT_EQ(k, next);
            for (int32_t i = 0; i < h.nsamp; ++i) {
                int32_t v;
                std::memcpy(&v, packet->data + 4 * i, 4);
                ASSERT_EQ(v, vornServerSample(sta1, sta1.channels[0], k + i));
            }
            next += h.nsamp;
        }
    }
    // Clearing the run flag makes Vask_RecvWav return -1 with VASK_EIO.
    EXPECT_EQ(r, -1);
    EXPECT_EQ(vask_errno, VASK_EIO);
    EXPECT_LT(Clock::now() - start, milliseconds(2500 + 1000));
    // The data reached the wall clock, a second at a time, with heartbeats between.
    EXPECT_GE(next, int64_t(begin) * 100 + 300);
    EXPECT_TRUE(loggedLines().empty());
    sd = (sockClose(sd), INVALID_SOCKET);

    // Channels the server does not hold: BREAK + 4.
    runFlag = 1;
    ask({{"NOPE", "BHZ"}}, begin);
    EXPECT_EQ(connect(1), VASK_CONNECT_FAILED);
    EXPECT_EQ(vask_errno, VASK_ENODATA);
}

}  // namespace
