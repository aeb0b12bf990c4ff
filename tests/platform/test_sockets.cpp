/*
 * Tests the platform socket layer, which wraps POSIX sockets behind Windows-style calls: POSIX
 * error numbers become Windows socket error numbers, and a failing call leaves that number in
 * errno, with a text for each. LoopbackListener and ConnectedPair build real loopback connections
 * from raw POSIX calls, so only the calls being tested come from the layer. The tests cover plain
 * and timed connects, transfer in both directions, a closed peer, non-blocking and immediate
 * reads, socket options, closed descriptors, and name and dotted-address handling.
 */
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1 with a free port, closed when the test ends.
struct LoopbackListener {
    // Starts invalid; the destructor closes it whatever the constructor managed.
    SOCKET fd = INVALID_SOCKET;
    sockaddr_in addr{};

    explicit LoopbackListener(int backlog = 4)
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        addr.sin_family = AF_INET;
        // Port 0 lets the kernel pick a free port, and getsockname writes the chosen port back
        // into addr so that clients can connect to it.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // A failure is reported as a test failure, but construction still completes.
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || listen(fd, backlog) != 0
            || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            ADD_FAILURE() << "listener: " << std::strerror(errno);
    }
    ~LoopbackListener() { close(fd); }

    // Blocks until a connection is queued.
    SOCKET acceptOne() { return accept(fd, nullptr, nullptr); }
};

// A connected pair: client made through the socket layer, server side accepted.
struct ConnectedPair {
    LoopbackListener listener;
    // Members are built in declaration order, so the listener exists before this client and before
    // the constructor's connect.
    SOCKET client = sockOpenTcp();
    SOCKET server = INVALID_SOCKET;

    ConnectedPair()
    {
        EXPECT_EQ(sockConnect(client, &listener.addr), 0);
        server = listener.acceptOne();
    }
    // A test that closes the server itself sets it to INVALID_SOCKET first, and closing that
    // returns 0.
    ~ConnectedPair()
    {
        sockClose(client);
        sockClose(server);
    }
};

// The address of a port that nothing listens on any more.
sockaddr_in closedPort()
{
    // The listener closes on return, so connecting to the returned address is refused.
    LoopbackListener gone;
    return gone.addr;
}

// Several POSIX numbers share one Windows number (EAGAIN, EWOULDBLOCK and EINPROGRESS; ENOTSOCK
// and EBADF; ECONNRESET and EPIPE; EINVAL and ENOENT), 0 stays 0, and 11001 passes through
// unchanged.
TEST(SocketErrors, PosixNumbersMapToWindowsNumbers)
{
    const struct {
        int posix;
        int wsa;
    } table[] = {
        {0, 0},
        {EINTR, 10004},        {EAGAIN, 10035},       {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10035},  {EINVAL, 10022},       {EMFILE, 10024},
        {ENOTSOCK, 10038},     {EBADF, 10038},        {EOPNOTSUPP, 10045},
        {ENETDOWN, 10050},     {ENETUNREACH, 10051},  {ENETRESET, 10052},
        {ECONNABORTED, 10053}, {ECONNRESET, 10054},   {EPIPE, 10054},
        {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065}, {ENOENT, 10022},       {11001, 11001},
    };
    for (const auto& row : table)
        EXPECT_EQ(wsaFromErrno(row.posix), row.wsa) << "errno " << row.posix;
}

TEST(SocketErrors, EveryNumberUsedHasItsOwnText)
{
    EXPECT_STREQ(wsaErrorText(WSAECONNRESET), "Connection reset by peer.");
    EXPECT_STREQ(wsaErrorText(WSAECONNREFUSED), "Connection refused.");
    EXPECT_STREQ(wsaErrorText(WSAHOST_NOT_FOUND), "Host not found.");
    const int numbers[] = {10004, 10022, 10024, 10035, 10038, 10041, 10045, 10050, 10051,
                           10052, 10053, 10054, 10060, 10061, 10064, 10065, 11001};
    // Each listed number must have its own text; an unlisted number gets "Unknown error" followed
    // by the number.
    for (int n : numbers)
        EXPECT_EQ(std::string(wsaErrorText(n)).find("Unknown"), std::string::npos) << n;
    EXPECT_STREQ(wsaErrorText(12345), "Unknown error 12345");
}

TEST(SocketConnect, RefusedPortGivesConnectionRefused)
{
    sockaddr_in addr = closedPort();
    SOCKET s = sockOpenTcp();
    EXPECT_EQ(sockConnect(s, &addr), -1);
    EXPECT_EQ(errno, WSAECONNREFUSED);
    sockClose(s);

    s = sockOpenTcp();
    // A timed connect must report a refusal the same way as a plain connect.
    EXPECT_EQ(sockConnectTimed(s, &addr, 2000), -1);
    EXPECT_EQ(errno, WSAECONNREFUSED);
    sockClose(s);
}

TEST(SocketConnect, TimedConnectSucceedsAndKeepsTheSocketBlocking)
{
    LoopbackListener listener;
    SOCKET s = sockOpenTcp();
    ASSERT_EQ(sockConnectTimed(s, &listener.addr, 2000), 0);
    // The timed connect may switch modes while it waits, but it must leave the socket blocking.
    EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    SOCKET peer = listener.acceptOne();
    ASSERT_EQ(sockSend(s, "x", 1), 1);
    char c = 0;
    EXPECT_EQ(recv(peer, &c, 1, 0), 1);
    close(peer);
    sockClose(s);
}

TEST(SocketConnect, TimedConnectTimesOutWhenTheListenerQueueIsFull)
{
    // With a backlog of 0 and nobody accepting, the kernel drops further SYNs,
    // so the third connection never completes.
    LoopbackListener listener(0);
    // The fillers are non-blocking so their connects return at once; their results are ignored.
    SOCKET filler[2];
    for (SOCKET& f : filler) {
        f = sockOpenTcp();
        sockSetNonBlocking(f, true);
        sockConnect(f, &listener.addr);
    }
    SOCKET s = sockOpenTcp();
    int rc = sockConnectTimed(s, &listener.addr, 200);
    // Saved at once, because later calls may change errno.
    int err = errno;
    if (rc == 0)
        GTEST_SKIP() << "this kernel completed the connection despite the full queue";
    EXPECT_EQ(err, WSAETIMEDOUT);
    sockClose(s);
    for (SOCKET f : filler)
        sockClose(f);
}

TEST(SocketTransfer, SendAndReceiveBothWays)
{
    ConnectedPair pair;
    ASSERT_EQ(sockSend(pair.client, "hello", 5), 5);
    // false waits for readability; 1 means data arrived within 2000 ms.
    ASSERT_EQ(sockWait(pair.server, false, 2000), 1);
    EXPECT_EQ(sockBytesWaiting(pair.server), 5);
    char buf[16] = {};
    EXPECT_EQ(sockRecv(pair.server, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");

    ASSERT_EQ(sockSend(pair.server, "ok", 2), 2);
    ASSERT_EQ(sockWait(pair.client, false, 2000), 1);
    EXPECT_EQ(sockRecv(pair.client, buf, sizeof buf), 2);

    sockaddr_in peer{};
    ASSERT_TRUE(sockPeer(pair.client, &peer));
    // The client's peer is the listener's port.
    EXPECT_EQ(peer.sin_port, pair.listener.addr.sin_port);
}

TEST(SocketTransfer, PeerClosedGivesZeroThenSendReportsReset)
{
    ConnectedPair pair;
    close(pair.server);
    pair.server = INVALID_SOCKET;
    char buf[4];
    // The peer's end-of-stream makes the client readable, and a read then returns 0.
    ASSERT_EQ(sockWait(pair.client, false, 2000), 1);
    EXPECT_EQ(sockRecv(pair.client, buf, sizeof buf), 0);

    // The first send may still be accepted; the peer's reset makes a later one fail
    // (without a SIGPIPE ending the test).
    ssize_t rc = 0;
    // Sends up to 50 times, 1 ms apart, stopping at the first failure; EPIPE maps to the reset
    // number, and a SIGPIPE would end the whole test run.
    for (int i = 0; i < 50 && rc >= 0; ++i) {
        rc = sockSend(pair.client, "data", 4);
        if (rc >= 0)
            usleep(1000);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(errno, WSAECONNRESET);
}

TEST(SocketTransfer, NonBlockingReadWithNothingWaiting)
{
    ConnectedPair pair;
    ASSERT_EQ(sockSetNonBlocking(pair.client, true), 0);
    char buf[4];
    EXPECT_EQ(sockRecv(pair.client, buf, sizeof buf), -1);
    EXPECT_EQ(errno, WSAEWOULDBLOCK);
    // Nothing arrives within 10 ms, so the read wait returns 0, while the idle socket is writable
    // at once.
    EXPECT_EQ(sockWait(pair.client, false, 10), 0);
    EXPECT_EQ(sockWait(pair.client, true, 0), 1);
    EXPECT_EQ(sockBytesWaiting(pair.client), 0);
}

TEST(SocketTransfer, ReadNowNeverBlocksABlockingSocket)
{
    ConnectedPair pair;
    char buf[8];
    // Returns WSAEWOULDBLOCK instead of waiting even though the socket is blocking; after the peer
    // closes it returns 0.
    EXPECT_EQ(sockRecvNow(pair.client, buf, sizeof buf), -1);
    EXPECT_EQ(errno, WSAEWOULDBLOCK);
    ASSERT_EQ(sockSend(pair.server, "abc", 3), 3);
    ASSERT_EQ(sockWait(pair.client, false, 2000), 1);
    EXPECT_EQ(sockRecvNow(pair.client, buf, sizeof buf), 3);
    close(pair.server);
    pair.server = INVALID_SOCKET;
    ASSERT_EQ(sockWait(pair.client, false, 2000), 1);
    EXPECT_EQ(sockRecvNow(pair.client, buf, sizeof buf), 0);
}

TEST(SocketTransfer, OptionsApplyToAnOpenSocket)
{
    SOCKET s = sockOpenTcp();
    EXPECT_EQ(sockSetKeepAlive(s, true), 0);
    EXPECT_EQ(sockSetSendBuffer(s, 65536), 0);
    EXPECT_EQ(sockSetRecvBuffer(s, 65536), 0);
    int on = 0;
    socklen_t len = sizeof on;
    // Only keepalive is read back; the buffer sizes are checked by their return values alone.
    getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, &len);
    EXPECT_EQ(on, 1);
    sockClose(s);
}

TEST(SocketTransfer, CallsOnAClosedDescriptorReportNotASocket)
{
    SOCKET s = sockOpenTcp();
    sockClose(s);
    char buf[2];
    EXPECT_EQ(sockRecv(s, buf, 1), -1);
    // A closed descriptor gives EBADF, which maps to the not-a-socket number.
    EXPECT_EQ(errno, WSAENOTSOCK);
    EXPECT_EQ(sockSend(s, buf, 1), -1);
    EXPECT_EQ(errno, WSAENOTSOCK);
    EXPECT_EQ(sockSetNonBlocking(s, true), -1);
    EXPECT_EQ(errno, WSAENOTSOCK);
    EXPECT_EQ(sockClose(INVALID_SOCKET), 0);
}

TEST(SocketNames, LocalNamesResolveToLoopback)
{
    for (const char* host : {"localhost", "127.0.0.1"}) {
        in_addr a{};
        ASSERT_TRUE(sockResolveName(host, &a)) << host;
        // 16 bytes hold the longest dotted quad, 15 characters, plus the NUL.
        char text[16];
        ASSERT_TRUE(sockFormatDotted(&a, text, sizeof text));
        EXPECT_STREQ(text, "127.0.0.1") << host;
    }
}

TEST(SocketNames, UnknownHostGivesHostNotFound)
{
    in_addr a{};
    // Names under the reserved .invalid top-level name never resolve.
    EXPECT_FALSE(sockResolveName("no-such-host.invalid", &a));
    EXPECT_EQ(errno, WSAHOST_NOT_FOUND);
}

TEST(SocketNames, DottedTextParsingAndFormatting)
{
    in_addr a{};
    ASSERT_TRUE(sockParseDotted("10.1.2.3", &a));
    EXPECT_EQ(ntohl(a.s_addr), 0x0A010203u);
    EXPECT_FALSE(sockParseDotted("not.an.address", &a));
    EXPECT_EQ(errno, WSAEINVAL);

    a.s_addr = htonl(0xC0A80A64);
    char small[8];
    EXPECT_FALSE(sockFormatDotted(&a, small, sizeof small));
    char text[16];
    ASSERT_TRUE(sockFormatDotted(&a, text, sizeof text));
    EXPECT_STREQ(text, "192.168.10.100");
}

} // namespace
