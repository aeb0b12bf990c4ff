// Message framing, timed socket I/O with its read-ahead, the error texts and the
// wire's time pairs.
#include "vask_fixture.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <thread>

#include "tests/support/peer_sockets.h"

namespace {

using Clock = std::chrono::steady_clock;

// The reading end of a peer that said the bytes and stopped sending.
class SaidPeer {
public:
    // sd is the reading end and peer the writing end; the destructor closes both.
    explicit SaidPeer(const Bytes& said) { sd = socketThatSaid(said.data(), said.size(), peer); }
    ~SaidPeer()
    {
        ::close(sd);
        ::close(peer);
    }
    // Everything still unread, as the client's next reads get it.
    Bytes rest() const
    {
        Bytes b;
        uint8_t byte;
        // Reads one byte at a time until vask_Read returns 0, so the result includes bytes the
        // client had already read ahead for this socket.
        while (vask_Read(sd, &byte, 1))
            b.push_back(byte);
        return b;
    }
    int sd = -1;
    int peer = -1;
};

Bytes message(const Bytes& body)
{
    Bytes m(4 + body.size());
    for (int i = 0; i < 4; ++i)
        m[size_t(i)] = uint8_t(body.size() >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), m.begin() + 4);
    return m;
}

using Common = VaskTest;

TEST_F(Common, TimePairsTruncateTowardZero)
{
    // Truncation toward zero: -1.0 gives sec -1 and usec 0, and .25 of a second gives 250000
    // microseconds.
    const VaskTime* p = vask_time(-1.0);
    EXPECT_EQ(p->sec, -1);
    EXPECT_EQ(p->usec, 0u);
    p = vask_time(1117024496.25);
    EXPECT_EQ(p->sec, 1117024496);
    EXPECT_EQ(p->usec, 250000u);
    // vask_time returns the same static pair every time, so each call overwrites the last result.
    EXPECT_EQ(vask_time(0.0), p);  // one process-wide pair
    const VaskTime half{1000000000, 500000};
    EXPECT_DOUBLE_EQ(vask_dtime(&half), 1000000000.5);
    const VaskTime open{-1, 0};
    EXPECT_DOUBLE_EQ(vask_dtime(&open), -1.0);
}

TEST_F(Common, ErrorTexts)
{
    const std::pair<int32_t, const char*> texts[] = {
        {1, "unsupported protocol"},
        {2, "unrecognized request code"},
        {3, "unsupported format"},
        {4, "none of the requested stations/channels are available"},
        {5, "server fault"},
        {6, "server busy"},
        {7, "unauthorized connection refused by server"},
        {8, "request rejected by server"},
        {9, "unable to install signal handler"},
        {10, "implementation defined limit exceeded"},
        {11, "illegal data received"},
        {12, "message too large to receive"},
        {13, "connection timed out"},
        {14, "no connection with peer"},
        {15, "no peer"},
        {16, "I/O error"},
        {17, "can't resolve hostname/address"},
        {255, "unknown error 0xff"},
        {0, "unknown error 0x0"},
        {18, "unknown error 0x12"},
    };
    for (const auto& [code, text] : texts) {
        // Codes 1 to 17 have fixed texts; any other code prints as unpadded hexadecimal.
        vask_errno = code;
        EXPECT_STREQ(Vask_ErrStr(), text) << code;
    }
}

TEST_F(Common, SendMsgPutsTheLengthBeforeTheBody)
{
    SilentPeer pair;
    // The caller leaves 4 bytes before the body for the length, and passes the length of the body
    // alone.
    uint8_t buffer[4 + 3] = {0, 0, 0, 0, 'a', 'b', 'c'};
    ASSERT_EQ(vask_SendMsg(pair.sd(), buffer, 3), 0);
    uint8_t got[7];
    ASSERT_EQ(::recv(pair.fds[1], got, sizeof got, 0), 7);
    EXPECT_EQ(Bytes(got, got + 7), (Bytes{0, 0, 0, 3, 'a', 'b', 'c'}));
}

TEST_F(Common, ABreakIsAMessageOfLengthZero)
{
    // The byte after the BREAK must stay unread for the next read.
    SaidPeer peer({0, 0, 0, 0, 0x42});
    uint8_t buffer[16];
    uint32_t length = 99;
    EXPECT_EQ(vask_RecvMsg(peer.sd, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(logged("BREAK received"), 1);
    EXPECT_EQ(peer.rest(), Bytes{0x42});
}

TEST_F(Common, ReceiveLimits)
{
    const Bytes body(16, 7);
    {
        SaidPeer peer(message(body));
        uint8_t buffer[16];
        uint32_t length = 0;
        EXPECT_EQ(vask_RecvMsg(peer.sd, buffer, 16, &length), 0);
        EXPECT_EQ(length, 16u);
        EXPECT_EQ(Bytes(buffer, buffer + 16), body);
    }
    {
        // One byte over the limit: refused, the body left unread for the next read.
        SaidPeer peer(message(body));
        uint8_t buffer[15];
        uint32_t length = 0;
        // One byte over the limit: refused with VASK_ETOOBIG, with the length consumed and the
        // 16-byte body left in place.
        EXPECT_EQ(vask_RecvMsg(peer.sd, buffer, 15, &length), -1);
        EXPECT_EQ(vask_errno, VASK_ETOOBIG);
        EXPECT_EQ(logged("vask_RecvMsg: incoming message too big (msglen=16, maxlen=15)"), 1);
        EXPECT_EQ(peer.rest(), body);
    }
    {
        SaidPeer peer(message(body));
        uint8_t buffer[3];
        uint32_t length = 0;
        // A maximum of 3 is refused with VASK_ELIMIT before anything is read, so the whole
        // message, length included, remains.
        EXPECT_EQ(vask_RecvMsg(peer.sd, buffer, 3, &length), -1);
        EXPECT_EQ(vask_errno, VASK_ELIMIT);
        EXPECT_EQ(peer.rest(), message(body));
    }
}

// A body of n bytes that tells its messages apart.
Bytes body(size_t n, uint8_t seed)
{
    Bytes b(n);
    // Byte i is seed + 7i modulo 256, so a message read from the wrong place does not match.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

TEST_F(Common, MessagesOfEverySizeComeOutWholeFromOneStream)
{
    // Small ones many to a read, ones that straddle what one read brings in, BREAKs,
    // and bodies longer than that, which go straight to their place.
    const size_t sizes[] = {1, 0, 4, 1000, 65531, 65532, 65536, 70000, 3, 0, 200000, 5, VASK_MSGBUF_LEN};
    Bytes stream;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const Bytes m = message(body(sizes[i], uint8_t(i)));
        stream.insert(stream.end(), m.begin(), m.end());
    }
    SilentPeer pair;
    // The stream is far larger than a socket buffer, so it is written from its own thread while
    // the test reads.
    std::thread writer([&] {
        for (size_t off = 0; off < stream.size();) {
            const ssize_t n = ::send(pair.fds[1], stream.data() + off, stream.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            off += size_t(n);
        }
    });
    std::vector<uint8_t> buffer(VASK_MSGBUF_LEN);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        uint32_t length = 99;
        const int received = vask_RecvMsg(pair.sd(), buffer.data(), VASK_MSGBUF_LEN, &length);
        EXPECT_EQ(received, 0) << i << Vask_ErrStr();
        EXPECT_EQ(length, sizes[i]) << i;
        // After the first failure the reads are out of step, so comparing later messages would
        // only repeat it.
        if (received != 0 || length != sizes[i])
            break;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), body(sizes[i], uint8_t(i))) << i;
    }
    ::shutdown(pair.sd(), SHUT_RDWR);  // a writer left with bytes to send gives up
    writer.join();
}

TEST_F(Common, BytesReadAheadStayWithTheirSocket)
{
    Bytes said = message(body(10, 1));
    const Bytes second = message(body(10, 2));
    said.insert(said.end(), second.begin(), second.end());
    SaidPeer first(said);
    uint8_t buffer[16];
    uint32_t length = 0;
    ASSERT_EQ(vask_RecvMsg(first.sd, buffer, sizeof buffer, &length), 0);

    // A new socket under the number of the first one, whose second message was read
    // along with its first.
    SaidPeer next(message(body(10, 3)));
    // dup2 puts a new socket under the first one's number; the read must return the new socket's
    // message, not the second message read ahead from the old one.
    ASSERT_EQ(::dup2(next.sd, first.sd), first.sd);
    ASSERT_EQ(vask_RecvMsg(first.sd, buffer, sizeof buffer, &length), 0);
    EXPECT_EQ(Bytes(buffer, buffer + length), body(10, 3));
}

TEST_F(Common, APeerThatClosesMidMessageIsNoConnection)
{
    Bytes said = message(Bytes(10, 1));
    // Nine bytes: the 4-byte length and 5 of the 10 body bytes, then the peer closes.
    said.resize(9);
    SaidPeer peer(said);
    uint8_t buffer[16];
    uint32_t length = 0;
    EXPECT_EQ(vask_RecvMsg(peer.sd, buffer, sizeof buffer, &length), -1);
    EXPECT_EQ(vask_errno, VASK_ENOCONN);
    uint8_t one;
    EXPECT_EQ(vask_Read(peer.sd, &one, 0), 1);  // nothing asked, nothing read
}

TEST_F(Common, ReadsAndWritesTimeOut)
{
    vask_SetTimeouts(150, 150);
    SilentPeer pair;
    uint8_t byte;
    auto start = Clock::now();
    EXPECT_EQ(vask_Read(pair.sd(), &byte, 1), 0);
    EXPECT_EQ(vask_errno, VASK_ETIMEDOUT);
    // A timed-out read returns 0 with VASK_ETIMEDOUT, and only after the full 150 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));

    // A peer that stops reading: the write fills the socket and then waits out its time.
    const Bytes lots(8 << 20, 0);
    vask_errno = 0;
    EXPECT_EQ(vask_Write(pair.sd(), lots.data(), int32_t(lots.size())), 0);
    EXPECT_EQ(vask_errno, VASK_ETIMEDOUT);
}

TEST_F(Common, ACancelEndsReadsAndWritesWithinASecond)
{
    std::atomic<int> stop{0};
    vask_SetCancel(&stop);
    const Bytes lots(8 << 20, 0);
    for (bool write : {false, true}) {
        SilentPeer pair;
        stop = 0;
        // Both the read and the write ignore their time-outs, so only the flag set at 200 ms can
        // end them, with VASK_EIO within a second.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop = 1;
        });
        const auto start = Clock::now();
        uint8_t byte;
        const int done = write ? vask_Write(pair.sd(), lots.data(), int32_t(lots.size())) : vask_Read(pair.sd(), &byte, 1);
        const auto took = Clock::now() - start;
        stopper.join();
        EXPECT_EQ(done, 0);
        EXPECT_EQ(vask_errno, VASK_EIO);
        EXPECT_LT(took, std::chrono::milliseconds(1000)) << (write ? "write" : "read");
    }
}

}  // namespace
