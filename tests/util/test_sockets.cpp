/*
 * Tests socket helpers on real sockets. The LoopbackPair fixture connects a client to a listener
 * on the loopback interface, so utilPeerAddr and utilPeerName have a peer to report. The
 * standalone tests cover unconnected sockets, closing, non-blocking mode and filling a sockaddr_in
 * from a host text. The peer helpers check the buffer size before asking the socket, and return
 * nullptr for a short buffer or a socket without a peer.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// A connected pair over a loopback listener that exists only for the test.
struct LoopbackPair : testing::Test {
    int listener = -1;
    int client = -1;
    int server = -1;

    void SetUp() override
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 in the zeroed address lets the system pick a free port, and getsockname then
        // reads that port back so the client knows where to connect.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        client = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), len), 0);
        server = accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
    }

    void TearDown() override
    {
        // Only descriptors that SetUp managed to open are closed, because a failed ASSERT returns
        // early and leaves the rest at -1.
        for (int fd : {client, server, listener})
            if (fd >= 0)
                close(fd);
    }
};

TEST_F(LoopbackPair, PeerAddrAndNameOfAConnectedSocket)
{
    // 16 bytes fit the longest dotted IPv4 address, which is 15 characters plus the terminator.
    char addr[16];
    EXPECT_STREQ(utilPeerAddr(client, addr, sizeof addr), "127.0.0.1");
    char name[255];
    ASSERT_EQ(utilPeerName(client, name, sizeof name), name);
    EXPECT_GT(std::strlen(name), 0u);
}

TEST_F(LoopbackPair, ShortBuffersAreRefusedBeforeTheSocketIsAsked)
{
    char buf[300];
    std::memset(buf, 'x', sizeof buf);
    // Sizes one byte short of 16 and 255 give nullptr, and the unchanged first byte shows that
    // nothing was written.
    EXPECT_EQ(utilPeerAddr(client, buf, 15), nullptr);
    EXPECT_EQ(utilPeerName(client, buf, 254), nullptr);
    EXPECT_EQ(buf[0], 'x');
}

TEST(Peer, AnUnconnectedSocketHasNoPeer)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    char buf[255];
    EXPECT_EQ(utilPeerAddr(s, buf, sizeof buf), nullptr);
    EXPECT_EQ(utilPeerName(s, buf, sizeof buf), nullptr);
    close(s);
}

TEST(SocketHelpers, CloseAlwaysGivesTheInvalidSocket)
{
    EXPECT_EQ(utilCloseSocket(INVALID_SOCKET), INVALID_SOCKET);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(utilCloseSocket(s), INVALID_SOCKET);
    // fcntl failing on the old descriptor shows it was really closed.
    EXPECT_EQ(fcntl(s, F_GETFD), -1);
}

TEST(SocketHelpers, NonBlockingMode)
{
    EXPECT_TRUE(utilNetworkInit());
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(utilSetNonBlockingSocket(s), 0);
    EXPECT_NE(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    close(s);
    EXPECT_EQ(utilSetNonBlockingSocket(INVALID_SOCKET), -1);
}

TEST(SetHostAddr, FillsFamilyPortAndAddress)
{
    for (const char* host : {"127.0.0.1", "localhost"}) {
        sockaddr_in addr;
        // Filling the struct with 0xAB first shows that the call writes family, port and address
        // itself instead of relying on a zeroed struct.
        std::memset(&addr, 0xAB, sizeof addr);
        ASSERT_TRUE(utilSetHostAddr(&addr, host, 39136)) << host;
        EXPECT_EQ(addr.sin_family, AF_INET);
        // The port is stored in network byte order.
        EXPECT_EQ(ntohs(addr.sin_port), 39136);
        EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK) << host;
    }
}

TEST(SetHostAddr, RefusesMissingHosts)
{
    sockaddr_in addr{};
    // A null or empty host is refused.
    EXPECT_FALSE(utilSetHostAddr(&addr, nullptr, 1));
    EXPECT_FALSE(utilSetHostAddr(&addr, "", 1));
}

} // namespace
