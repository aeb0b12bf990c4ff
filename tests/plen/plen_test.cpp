// The Plen layer: handle set-up, texts, frames on the wire, the handshake, the
// traffic log and connecting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "plen/plen.h"
#include "servers/wexserver.h"
#include "tests/support/big_endian.h"
#include "tests/support/peer_sockets.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stop_later.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Log lines routed through collect during PlenPair tests; a test clears it just before the steps
// whose messages it inspects.
std::vector<std::string> g_messages;
void collect(const char* message) { g_messages.emplace_back(message); }

// A frame as a peer writes it.
Bytes frameBytes(const char* tag, uint32_t type, const Bytes& payload, uint32_t sigLen = 0, uint32_t declared = ~0u)
{
    // The layout is a 16-byte preamble (tag, sequence number 7, type and declared payload length),
    // then the payload, then an 8-byte signature preamble (a zero word and sigLen), then sigLen
    // filler bytes. A declared value other than ~0u replaces the true length, so a frame can
    // misstate its size.
    Bytes b(tag, tag + 4);
    appendBe(b, 7, 4);
    appendBe(b, type, 4);
    appendBe(b, declared != ~0u ? declared : uint32_t(payload.size()), 4);
    b.insert(b.end(), payload.begin(), payload.end());
    appendBe(b, 0, 4);
    appendBe(b, sigLen, 4);
    b.insert(b.end(), sigLen, 0x5A);
    return b;
}

// A handle on one end of a socket pair; the test plays the peer on the other.
class PlenPair : public ::testing::Test {
protected:
    PLEN_HANDLE h;
    int peer = -1;
    MLOG log;

    // The handle's end is non-blocking, so the receive functions depend on their own waits and
    // timeouts. The peer end stays blocking, so peerRead waits until n bytes arrive or the socket
    // closes.
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        mlogInit(&log, "stderr", "", "", "", MLOG_DEBUG);
        // Routing the log through collect lets tests look for exact message text.
        log.callback = collect;
        g_messages.clear();
        plenInitHandle(&h, "peer", 1, nullptr, &log, 0);
        // plenInitHandle sets sd to INVALID_SOCKET (see InitialisationAndGetters), so the socket
        // has to be assigned after the call.
        h.sd = fds[0];
        sockSetNonBlocking(h.sd, true);
        peer = fds[1];
    }
    void TearDown() override
    {
        ::close(peer);
        utilCloseSocket(h.sd);
        // A traffic log opened through reset(&attr) is closed here together with its path string.
        if (h.traffic != nullptr)
            fclose(h.traffic);
        free(h.trafficPath);
    }

    // A fresh handle state on the same socket.
    void reset(const PLEN_ATTR* attr = nullptr, MLOG* lp = nullptr)
    {
        // plenInitHandle overwrites sd, so the socket is saved across the call and put back.
        SOCKET sd = h.sd;
        plenInitHandle(&h, "peer", 1, attr, lp, 0);
        h.sd = sd;
    }

    void peerWrite(const Bytes& b) { ASSERT_EQ(::send(peer, b.data(), b.size(), 0), ssize_t(b.size())); }
    Bytes peerRead(size_t n)
    {
        Bytes b(n);
        size_t got = 0;
        while (got < n) {
            ssize_t r = ::recv(peer, b.data() + got, n - got, 0);
            if (r <= 0)
                break;
            got += size_t(r);
        }
        // On end of stream or an error the result is shorter than n, so callers can detect a
        // missing byte by comparing sizes.
        b.resize(got);
        return b;
    }
};

TEST(PlenHandle, InitialisationAndGetters)
{
    struct Case {
        int32_t timeout;
        int32_t expect;
    };
    // Timeouts below a floor are raised to 30000 and larger ones are kept: 5000 becomes 30000,
    // while 45000 and 30000 stay as they are.
    for (Case c : {Case{5000, 30000}, Case{45000, 45000}, Case{30000, 30000}}) {
        PLEN_ATTR attr = PLEN_DEFAULT_ATTR;
        attr.timeout = c.timeout;
        PLEN_HANDLE h;
        plenInitHandle(&h, "host", 1, &attr, nullptr, 0);
        EXPECT_EQ(plenGetTimeout(&h), c.expect);
    }
    PLEN_HANDLE h;
    std::string longName(300, 'x');
    plenInitHandle(&h, longName.c_str(), 1, nullptr, nullptr, 1);
    // The host name is cut to its first 254 characters.
    EXPECT_EQ(std::string(h.host), longName.substr(0, 254));
    // With null attributes the defaults apply: retry level 2 and a delay of 10000. The last
    // argument sets the debug level to 1.
    EXPECT_EQ(plenGetRetryLevel(&h), 2);
    EXPECT_EQ(plenGetRetryDelay(&h), 10000);
    EXPECT_EQ(plenGetDebug(&h), 1);
    EXPECT_EQ(h.sd, INVALID_SOCKET);

    // A null handle gives -1 with errno WSAEINVAL for the timeout, 0 for the debug level and the
    // text "NULL" for the ident.
    errno = 0;
    EXPECT_EQ(plenGetTimeout(nullptr), -1);
    EXPECT_EQ(errno, WSAEINVAL);
    EXPECT_EQ(plenGetDebug(nullptr), 0);
    EXPECT_STREQ(plenPeerIdent(nullptr), "NULL");
}

TEST(PlenText, AlertsAndErrorClasses)
{
    EXPECT_STREQ(plenAlertString(0), "no error");
    EXPECT_STREQ(plenAlertString(2), "request complete");
    EXPECT_STREQ(plenAlertString(7), "access to server refused");
    EXPECT_STREQ(plenAlertString(11), "unexpected frame data");
    // A code that has no text is formatted with its number.
    EXPECT_STREQ(plenAlertString(12), "alert code 12");

    // plenErrorLevel sorts socket error codes into transient and fatal classes, and 0 counts as
    // fatal. The ignorable set overlaps both classes: 10004 is transient and ignorable, while
    // 10054 is transient but not ignorable.
    for (int e : {10004, 10050, 10051, 10052, 10054, 10060, 10061, 10064, 10065})
        EXPECT_EQ(plenErrorLevel(e), PLEN_ERR_TRANSIENT) << e;
    for (int e : {10035, 10022, 10041, 11001, 0})
        EXPECT_EQ(plenErrorLevel(e), PLEN_ERR_FATAL) << e;
    for (int e : {11, 10004, 10035})
        EXPECT_TRUE(plenIgnorableError(e)) << e;
    EXPECT_FALSE(plenIgnorableError(10054));
    EXPECT_STREQ(plenErrorLevelString(2), "NON-FATAL");

    uint8_t code[4] = {0, 0, 0, 9};
    // The payload is the big-endian word 9. plenAlertCode reads it only from an alert frame with
    // at least four payload bytes; anything else gives -1 and WSAEINVAL.
    PLEN_FRAME alert{0, PLEN_TYPE_ALERT, 4, code, 0, 0, {}};
    EXPECT_EQ(plenAlertCode(&alert), 9);
    PLEN_FRAME shortAlert = alert;
    shortAlert.len = 2;
    PLEN_FRAME heartbeat = alert;
    heartbeat.type = PLEN_TYPE_HEARTBEAT;
    for (const PLEN_FRAME* f : {&shortAlert, &heartbeat}) {
        errno = 0;
        EXPECT_EQ(plenAlertCode(f), -1);
        EXPECT_EQ(errno, WSAEINVAL);
    }
}

TEST_F(PlenPair, SentFramesOnTheWire)
{
    // Sequence numbers start at 0 and rise by one for each frame sent, which makes seqno 2 after
    // these two sends.
    ASSERT_TRUE(plenSendEmptyMessage(&h, 1002));
    ASSERT_TRUE(plenSendUINT32Message(&h, 1004, 0x01020304));
    // The empty message is 24 bytes: the preamble with seqno 0, type 1002 (0x03EA) and length 0,
    // followed by the all-zero signature preamble.
    Bytes want = {'P', 'L', 'E', 'N', 0, 0, 0, 0, 0, 0, 0x03, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(peerRead(24), want);
    // The UINT32 message adds a 4-byte big-endian payload, making 28 bytes. Its seqno 1 sits at
    // bytes 4 to 7 and the value at bytes 16 to 19.
    Bytes second = peerRead(28);
    EXPECT_EQ(Bytes(second.begin() + 4, second.begin() + 8), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(second.begin() + 16, second.begin() + 20), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(h.seqno, 2u);
}

TEST_F(PlenPair, ReceivedFramesAreChecked)
{
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t bufSize;
        bool ok;
        int error;
    };
    Bytes four = {1, 2, 3, 4};
    // A 40-byte signature is accepted and a 41-byte one refused. A payload one byte larger than
    // the buffer gives WSAEINVAL, and the tag is compared case-sensitively, so a mismatch gives
    // WSAEPROTOTYPE.
    const Case cases[] = {
        {"a signature of 40 bytes", frameBytes("PLEN", 1011, four, 40), 4, true, 0},
        {"a signature of 41 bytes", frameBytes("PLEN", 1011, four, 41), 4, false, WSAEINVAL},
        {"payload one byte too big", frameBytes("PLEN", 1011, four), 3, false, WSAEINVAL},
        {"tag in lower case", frameBytes("plen", 1011, four), 4, false, WSAEPROTOTYPE},
    };
    for (const Case& c : cases) {
        peerWrite(c.bytes);
        uint8_t buf[8];
        PLEN_FRAME f{};
        // Starting errno at -1 means the accepted case also checks that a successful receive sets
        // errno to 0.
        errno = -1;
        EXPECT_EQ(plenRecvFrame(&h, &f, buf, c.bufSize), c.ok) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        if (c.ok) {
            EXPECT_EQ(f.type, 1011u);
            EXPECT_EQ(f.seqno, 7u);
            EXPECT_EQ(f.sigLen, 40u);
            EXPECT_EQ(Bytes(buf, buf + 4), four);
        }
        // Whatever the receiver refused to take is still waiting: drop it.
        h.recvPos = h.recvEnd = 0;
        uint8_t rest[128];
        while (::recv(h.sd, rest, sizeof rest, MSG_DONTWAIT) > 0) {
        }
    }
    // The payload that did not fit was left unread.
    peerWrite(frameBytes("PLEN", 1011, four));
    PLEN_FRAME f{};
    uint8_t small[3];
    // A payload too large for the buffer is refused without being consumed, so read_to can then
    // read its four bytes straight from the stream.
    EXPECT_FALSE(plenRecvFrame(&h, &f, small, sizeof small));
    uint8_t next[4];
    EXPECT_TRUE(read_to(&h, next, sizeof next));
    EXPECT_EQ(Bytes(next, next + 4), four);
}

TEST_F(PlenPair, QuietAndClosedPeers)
{
    h.attr.timeout = 50;  // below the floor on purpose: nothing arrives in this test
    uint8_t buf[8];
    PLEN_FRAME f{};
    errno = 0;
    EXPECT_FALSE(plenRecvFrame(&h, &f, buf, sizeof buf));
    // No data arrives within the short timeout, so the receive reports WSAETIMEDOUT.
    EXPECT_EQ(errno, WSAETIMEDOUT);

    // Two bytes of a preamble followed by end of stream must give WSAECONNRESET rather than a
    // timeout, and none of the logged messages may be marked IGNORED.
    peerWrite({'P', 'L'});
    ::shutdown(peer, SHUT_WR);
    g_messages.clear();
    EXPECT_FALSE(plenRecvFrame(&h, &f, buf, sizeof buf));
    EXPECT_EQ(errno, WSAECONNRESET);
    for (const auto& m : g_messages)
        EXPECT_EQ(m.find("IGNORED"), std::string::npos) << m;
}

// Frames reach the receiver in whatever pieces the writes and the socket make of
// them; each comes out whole and in order, across refills of the receive buffer and
// for a payload longer than the buffer too.
TEST_F(PlenPair, FramesCutFromTheReceiveBuffer)
{
    std::vector<Bytes> payloads;
    // Sizes just below and just above PLEN_RECV_BUFLEN give frames that end near the receive
    // buffer's size, plus one payload larger than the buffer.
    for (size_t len : {size_t(0), size_t(16), size_t(33000), size_t(PLEN_RECV_BUFLEN - 64),
                       size_t(PLEN_RECV_BUFLEN - 63), size_t(PLEN_RECV_BUFLEN + 1000), size_t(5)})
        payloads.emplace_back(len);
    // 300 more frames of i*37 mod 2100 bytes (0, 37, 74, … wrapping at i=57 to 9) mix short and
    // mid-sized frames, so one refill holds several of them.
    for (size_t i = 0; i < 300; ++i)
        payloads.emplace_back(i * 37 % 2100);
    Bytes stream;
    for (size_t i = 0; i < payloads.size(); ++i) {
        for (size_t j = 0; j < payloads[i].size(); ++j)
            payloads[i][j] = uint8_t(i * 7 + j);
        // Every fifth frame carries a 40-byte signature, which the receiver must skip past.
        Bytes f = frameBytes("PLEN", uint32_t(1000 + i), payloads[i], uint32_t(i % 5 == 0 ? 40 : 0));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // The writer runs in its own thread because its large pieces exceed the socket buffer and
    // would block until the handle reads. The repeating piece sizes, from 1 byte up to 100000, cut
    // frames at arbitrary points.
    std::thread writer([&] {
        const size_t pieces[] = {1, 15, 3, 70000, 5000, 24, 100000};
        for (size_t off = 0, k = 0; off < stream.size(); ++k) {
            size_t n = std::min(pieces[k % std::size(pieces)], stream.size() - off);
            ASSERT_EQ(::send(peer, stream.data() + off, n, 0), ssize_t(n));
            off += n;
        }
    });
    // The buffer is as large as the biggest payload (PLEN_RECV_BUFLEN + 1000), so every frame must
    // fit.
    Bytes buf(PLEN_RECV_BUFLEN + 1000);
    for (size_t i = 0; i < payloads.size(); ++i) {
        PLEN_FRAME f{};
        ASSERT_TRUE(plenRecvFrame(&h, &f, buf.data(), uint32_t(buf.size()))) << "frame " << i;
        EXPECT_EQ(f.type, 1000 + i);
        EXPECT_EQ(f.sigLen, i % 5 == 0 ? 40u : 0u);
        ASSERT_EQ(Bytes(buf.begin(), buf.begin() + f.len), payloads[i]) << "frame " << i;
    }
    writer.join();
}

// A stop set while a read or a write waits ends it within a second, long before the
// 30 s timeout; a frame cut short stays whole for the next read.
TEST_F(PlenPair, StopEndsWaitsAndKeepsTheFrameWhole)
{
    std::atomic<unsigned char> cancel{0};
    // The handle checks this flag while it waits, and any nonzero value stops it.
    h.attr.cancel = &cancel;
    const Bytes payload(1000, 0x42);
    const Bytes frame = frameBytes("PLEN", 1012, payload);
    // said is how much of the frame arrives before the stop: nothing, part of the preamble, part
    // of the payload, or all but the last byte.
    for (size_t said : {size_t(0), size_t(10), size_t(600), frame.size() - 1}) {
        cancel = 0;
        peerWrite(Bytes(frame.begin(), frame.begin() + long(said)));
        Bytes buf(2000);
        PLEN_FRAME f{};
        StopLater stop(cancel, 1, 100ms);
        errno = 0;
        // The stop comes while plenRecvFrame waits for the rest of the frame. It must return
        // within a second with WSAEINTR.
        EXPECT_FALSE(plenRecvFrame(&h, &f, buf.data(), uint32_t(buf.size()))) << said;
        EXPECT_LT(stop.sinceStop(), 1s) << said;
        EXPECT_EQ(errno, WSAEINTR) << said;

        cancel = 0;
        // With cancel cleared, the rest of the frame arrives. The receive must carry on from the
        // bytes already buffered and return the whole payload.
        peerWrite(Bytes(frame.begin() + long(said), frame.end()));
        ASSERT_TRUE(plenRecvFrame(&h, &f, buf.data(), uint32_t(buf.size()))) << said;
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + f.len), payload) << said;
    }

    // A write into a socket that the peer does not drain.
    cancel = 0;
    const Bytes chunk(65536, 1);
    // Non-blocking sends fill the socket until it takes no more, so write_to has to wait for room
    // that never comes.
    while (sockSend(h.sd, chunk.data(), chunk.size()) > 0) {
    }
    StopLater stop(cancel, 7, 100ms);  // any value but 0 stops
    errno = 0;
    EXPECT_FALSE(write_to(&h, chunk.data(), chunk.size()));
    EXPECT_LT(stop.sinceStop(), 1s);
    EXPECT_EQ(errno, WSAEINTR);
}

TEST_F(PlenPair, HandshakeReplies)
{
    struct Param {
        uint32_t type, len;
        Bytes value;
    };
    // A handshake reply payload is a parameter count followed by type, length and value triples,
    // each word big-endian.
    auto reply = [](uint32_t count, std::vector<Param> params) {
        Bytes b;
        appendBe(b, count, 4);
        for (const auto& p : params) {
            appendBe(b, p.type, 4);
            appendBe(b, p.len, 4);
            b.insert(b.end(), p.value.begin(), p.value.end());
        }
        return b;
    };
    auto word = [](uint32_t v) {
        Bytes b;
        appendBe(b, v, 4);
        return b;
    };
    struct Case {
        const char* what;
        uint32_t type;
        Bytes payload;
        bool ok;
        uint32_t pid;
        int32_t timeout, sndbuf, rcvbuf;
    };
    // As these cases use them, type 2 sets pid, 3 the timeout (values below 1000 or negative leave
    // 30000), 4 the send buffer and 5 the receive buffer. An unknown type is skipped by its
    // length. A count or length that runs past the payload ends parsing without failing the
    // handshake.
    const Case cases[] = {
        {"timeout of 5000", 1, reply(2, {{2, 4, word(77)}, {3, 4, word(5000)}}), true, 77, 5000, 0, 0},
        {"timeout below 1000 ignored", 1, reply(2, {{2, 4, word(77)}, {3, 4, word(500)}}), true, 77, 30000, 0, 0},
        {"negative timeout ignored", 1, reply(1, {{3, 4, word(0x80000000u)}}), true, 0, 30000, 0, 0},
        {"send buffer only", 1, reply(1, {{4, 4, word(65536)}}), true, 0, 30000, 65536, 0},
        {"unknown parameter skipped by its length", 1,
         reply(2, {{9, 8, Bytes(8, 0xEE)}, {2, 4, word(78)}}), true, 78, 30000, 0, 0},
        {"too short to apply", 1, reply(2, {{2, 2, Bytes{0, 5}}, {5, 4, word(4096)}}), true, 0, 30000, 0, 4096},
        {"count beyond the payload", 1, reply(5, {{2, 4, word(79)}}), true, 79, 30000, 0, 0},
        {"length beyond the payload", 1, reply(2, {{2, 4, word(80)}, {3, 40, word(5000)}}), true, 80, 30000, 0, 0},
        {"empty reply", 1, Bytes{}, true, 0, 30000, 0, 0},
        {"an alert instead", 100, word(5), false, 0, 30000, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh handle logging into g_messages, so settings from the
        // previous reply don't carry over.
        reset(nullptr, &log);
        peerWrite(frameBytes("PLEN", c.type, c.payload));
        g_messages.clear();
        errno = 0;
        EXPECT_EQ(plenClientHandshake(&h), c.ok) << c.what;
        // A reply frame of the wrong type fails with WSAEPROTOTYPE; a successful handshake leaves
        // errno at 0.
        EXPECT_EQ(errno, c.ok ? 0 : WSAEPROTOTYPE) << c.what;
        EXPECT_EQ(h.pid, c.pid) << c.what;
        EXPECT_EQ(h.attr.timeout, c.timeout) << c.what;
        EXPECT_EQ(h.attr.sndbuf, c.sndbuf) << c.what;
        EXPECT_EQ(h.attr.rcvbuf, c.rcvbuf) << c.what;
        if (c.ok) {
            // The ident is built as "pid" followed by the received pid, "@" and the host name.
            EXPECT_EQ(std::string(h.ident), "pid" + std::to_string(c.pid) + "@peer") << c.what;
        }
        // The handshake sends its own 76-byte frame before reading the reply: a 16-byte preamble,
        // a 52-byte payload and an 8-byte signature preamble. Byte 11 is the low byte of its type.
        Bytes sent = peerRead(16 + 52 + 8);
        ASSERT_EQ(sent.size(), 76u) << c.what;
        EXPECT_EQ(sent[11], 1) << c.what;  // a handshake frame went out first
    }
    reset(nullptr, &log);
    // A reply made of a single unknown parameter of type 9 and length 8 must be accepted and
    // logged with exactly this text.
    Bytes unknown;
    appendBe(unknown, 1, 4);
    appendBe(unknown, 9, 4);
    appendBe(unknown, 8, 4);
    unknown.insert(unknown.end(), 8, 0);
    peerWrite(frameBytes("PLEN", 1, unknown));
    g_messages.clear();
    ASSERT_TRUE(plenClientHandshake(&h));
    ASSERT_FALSE(g_messages.empty());
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "skip unknown handshake parameter: type 9, len=8"),
              g_messages.end());
}

TEST_F(PlenPair, TrafficLog)
{
    // The process id in the file name keeps runs that happen at the same time from sharing one
    // log.
    std::string path = std::string(OVU_BINARY_DIR) + "/plen_traffic_" + std::to_string(getpid()) + ".log";
    ::unlink(path.c_str());
    PLEN_ATTR attr = PLEN_DEFAULT_ATTR;
    attr.trafficLog = path.c_str();
    reset(&attr);
    // The ident is set by hand, so the log lines show a known peer name.
    snprintf(h.ident, sizeof h.ident, "pid9@peer");
    ASSERT_NE(h.traffic, nullptr);
    ASSERT_TRUE(plenSendUINT32Message(&h, 1004, 1));
    peerWrite(frameBytes("PLEN", 101, {}));
    uint8_t buf[4];
    PLEN_FRAME f{};
    ASSERT_TRUE(plenRecvFrame(&h, &f, buf, sizeof buf));
    fflush(h.traffic);

    std::string log = fileContents(path);
    // The log has one line for each preamble and payload, followed by a hex dump with offset,
    // bytes and printable text. Each expected piece must appear somewhere in the log.
    for (const char* piece : {
             ": SEND preamble peer=pid9@peer seqno=0 type=1004 payload len=4\n"
             "00000000 50 4c 45 4e 00 00 00 00 00 00 03 ec 00 00 00 04 | PLEN............\n",
             ": SEND payload (4 bytes)\n00000000 00 00 00 01",
             ": SEND signature preamble peer=pid9@peer seqno=0 id=0 len=0\n",
             ": RECV preamble peer=pid9@peer seqno=7 type=101 payload len=0\n",
             ": RECV signature preamble peer=pid9@peer seqno=7 id=0 len=0\n",
         })
        EXPECT_NE(log.find(piece), std::string::npos) << piece << "\nin\n" << log;
    ::unlink(path.c_str());
}

TEST(PlenOpen, RefusesBadArguments)
{
    std::string longName(255, 'a');
    // Refused arguments are a null server, a valid address with port 0, and a 255-character name
    // even with a port given. Each must give null with WSAEINVAL.
    for (const char* server : {static_cast<const char*>(nullptr), "127.0.0.1", longName.c_str()}) {
        errno = 0;
        EXPECT_EQ(plenOpen(server, server == longName.c_str() ? 1 : 0, nullptr, nullptr, 0), nullptr);
        EXPECT_EQ(errno, WSAEINVAL);
    }
    EXPECT_EQ(plenClose(nullptr), nullptr);
}

TEST(PlenOpen, ConnectsAndShakesHands)
{
    WexServerConfig cfg;
    cfg.pid = 31337;
    cfg.timeoutMs = 2000;
    WexServer server(cfg);
    ASSERT_TRUE(server.start(0));
    PLEN_HANDLE* ph = plenOpen("127.0.0.1", server.port(), nullptr, nullptr, 0);
    ASSERT_NE(ph, nullptr);
    // The ident takes the pid from the server's handshake and the host as "localhost", while the
    // dotted address is kept separately in peerAddr.
    EXPECT_STREQ(plenPeerIdent(ph), "pid31337@localhost");
    EXPECT_STREQ(ph->peerAddr, "127.0.0.1");
    // The 2000 comes from the server's handshake reply and replaces the default timeout.
    EXPECT_EQ(plenGetTimeout(ph), 2000);
    EXPECT_EQ(plenClose(ph), nullptr);
}

TEST(PlenOpen, WrongHandshakeTypeIsFatal)
{
    WexServerConfig cfg;
    // The server answers the handshake with an alert-type frame whose payload is the word 7.
    cfg.faults.handshakeType = PLEN_TYPE_ALERT;
    cfg.faults.handshakeRaw = {0, 0, 0, 7};
    WexServer server(cfg);
    ASSERT_TRUE(server.start(0));
    PLEN_ATTR attr = PLEN_DEFAULT_ATTR;
    attr.retryDelay = 10;
    errno = 0;
    EXPECT_EQ(plenOpen("127.0.0.1", server.port(), &attr, nullptr, 0), nullptr);
    EXPECT_EQ(errno, WSAEPROTOTYPE);
    // A wrong handshake type ends plenOpen at once: only one connection arrives despite the 10 ms
    // retry delay.
    EXPECT_EQ(server.connectionCount(), 1);  // not retried
}

// A loopback listener whose queue is full, so that a further connection to it stays
// pending as one to a server that does not answer would.
class FullListener {
public:
    FullListener()
    {
        // The listener binds to loopback port 0 with a backlog of 0, and the port is read back
        // afterwards. The filler's connection is never accepted, so it occupies the queue.
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~FullListener()
    {
        ::close(filler_);
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1, filler_ = -1, port_ = 0;
};

// Every wait of opening a connection ends within a second of a stop, whichever flag
// says it: the connect itself, the handshake with a server that never answers, and
// the pause between attempts at a port that refuses, each with the default waits.
TEST(PlenOpen, StopEndsEveryWaitOfOpening)
{
    FullListener full;
    WexServerConfig cfg;
    // The server accepts from its first connection onward but never answers, so the handshake
    // waits.
    cfg.faults.silentFromConnection = 0;
    WexServer silent(cfg);
    ASSERT_TRUE(silent.start(0));
    struct Case {
        const char* what;
        int port;
    };
    const Case cases[] = {
        {"connection pending", full.port()},
        {"handshake unanswered", silent.port()},
        {"refused, between attempts", refusedLoopbackPort()},
    };
    for (const Case& c : cases) {
        for (bool byBreakFlag : {false, true}) {
            std::atomic<unsigned char> flag{0};
            PLEN_ATTR attr = PLEN_DEFAULT_ATTR;  // unattended: attempts without limit
            (byBreakFlag ? attr.breakFlag : attr.cancel) = &flag;
            // Each case runs once with the stop given by cancel and once by breakFlag. Both must
            // end plenOpen within a second with WSAEINTR, although the default waits are far
            // longer.
            StopLater stop(flag, 1, 200ms);
            errno = 0;
            EXPECT_EQ(plenOpen("127.0.0.1", c.port, &attr, nullptr, 0), nullptr) << c.what;
            EXPECT_LT(stop.sinceStop(), 1s) << c.what << (byBreakFlag ? " (break flag)" : " (cancel)");
            EXPECT_EQ(errno, WSAEINTR) << c.what;
        }
    }
}

TEST(PlenOpen, RetriesStopAtTheLimitOrWhenCancelled)
{
    int port = refusedLoopbackPort();
    PLEN_ATTR attr = PLEN_DEFAULT_ATTR;
    attr.retryDelay = 10;
    attr.maxAttempts = 3;
    errno = 0;
    // Three attempts 10 ms apart at a port that refuses end with the last error, WSAECONNREFUSED.
    EXPECT_EQ(plenOpen("127.0.0.1", port, &attr, nullptr, 0), nullptr);
    EXPECT_EQ(errno, WSAECONNREFUSED);

    std::atomic<unsigned char> cancel{0};
    // A 10 s pause is longer than the 5 s bound checked below, so the return has to come from the
    // cancel during the pause.
    attr.retryDelay = 10000;
    attr.maxAttempts = 0;  // unattended: retry until cancelled
    attr.cancel = &cancel;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = 1;
    });
    auto start = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(plenOpen("127.0.0.1", port, &attr, nullptr, 0), nullptr);
    canceller.join();
    EXPECT_EQ(errno, WSAEINTR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
