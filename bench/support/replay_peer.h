// Peers that take a test server's time out of a benchmark: a proxy that records what
// the server answers on one connection, a peer that plays such an answer back to one
// client and only writes, and the passes of a benchmark over such an answer.
#pragma once

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace replay_detail {

// A listener on a free loopback port, or -1.
inline int listenOnLoopback(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

inline int connectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace replay_detail

// A loopback listener whose one connection is told the recorded bytes and nothing
// else; what the client says is read and dropped, and the peer hangs up only after
// the client did, so nothing the client has yet to read is lost to a reset.
class ReplayPeer {
public:
    explicit ReplayPeer(const std::vector<uint8_t>& bytes)
        : bytes_(bytes)
    {
        listener_ = replay_detail::listenOnLoopback(&port_);
        if (listener_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~ReplayPeer()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;
    int port() const { return port_; }

private:
    void serve()
    {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0)
            return;
        std::thread drain([fd] {
            uint8_t sink[4096];
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
        });
        for (size_t off = 0; off < bytes_.size();) {
            const ssize_t n = ::send(fd, bytes_.data() + off, bytes_.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        drain.join();
        ::close(fd);
    }

    const std::vector<uint8_t>& bytes_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A loopback listener that passes its one connection on to a server's port and keeps
// every byte the server answers.  The connection ends when either side has closed
// and the other has read what was on its way.
class RecordingProxy {
public:
    explicit RecordingProxy(int serverPort)
    {
        listener_ = replay_detail::listenOnLoopback(&port_);
        if (listener_ >= 0)
            thread_ = std::thread([this, serverPort] { serve(serverPort); });
    }
    ~RecordingProxy() { wait(); }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;
    int port() const { return port_; }

    // Everything the server said, once the connection has ended.
    const std::vector<uint8_t>& answer()
    {
        wait();
        return answer_;
    }

private:
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }

    void serve(int serverPort)
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = client >= 0 ? replay_detail::connectToLoopback(serverPort) : -1;
        if (server >= 0)
            relay(client, server);
        if (server >= 0)
            ::close(server);
        if (client >= 0)
            ::close(client);
    }

    // Copies both ways until the server has said everything; a side that closes has
    // its close passed on.
    void relay(int client, int server)
    {
        bool clientOpen = true;
        for (;;) {
            pollfd fds[2] = {{server, POLLIN, 0}, {client, clientOpen ? short(POLLIN) : short(0), 0}};
            if (::poll(fds, 2, -1) < 0)
                return;
            uint8_t chunk[65536];
            if (fds[0].revents != 0) {
                const ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
                if (n <= 0 || !sendAll(client, chunk, static_cast<size_t>(n)))
                    return;
                answer_.insert(answer_.end(), chunk, chunk + n);
            }
            if (clientOpen && fds[1].revents != 0) {
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0 || !sendAll(server, chunk, static_cast<size_t>(n))) {
                    ::shutdown(server, SHUT_WR);
                    clientOpen = false;
                }
            }
        }
    }

    static bool sendAll(int fd, const uint8_t* p, size_t n)
    {
        for (size_t off = 0; off < n;) {
            const ssize_t sent = ::send(fd, p + off, n - off, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            off += static_cast<size_t>(sent);
        }
        return true;
    }

    std::vector<uint8_t> answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Runs pass() once per iteration over the recorded bytes; a pass returns NULL, or
// what went wrong, which ends the benchmark.  Bytes processed are the recording's.
template <typename Pass>
void replayPasses(benchmark::State& state, const std::vector<uint8_t>& recorded, Pass pass)
{
    if (recorded.empty()) {
        state.SkipWithError("recording the test server's answer failed");
        return;
    }
    for (auto _ : state) {
        if (const char* error = pass()) {
            state.SkipWithError(error);
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recorded.size()));
}

// The floor of every reception: a peer playing the bytes back, read through one
// socket as they come into one buffer.  NULL, or what went wrong.
inline const char* plainReadOfReplay(const std::vector<uint8_t>& recorded, std::vector<uint8_t>& buffer)
{
    ReplayPeer peer(recorded);
    const int fd = replay_detail::connectToLoopback(peer.port());
    size_t total = 0;
    for (ssize_t n = 1; fd >= 0 && n > 0 && total < recorded.size(); total += size_t(std::max<ssize_t>(n, 0)))
        n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (fd >= 0)
        ::close(fd);
    return total == recorded.size() ? nullptr : "the plain read came short";
}
