// What the Vask and Ovu tests share: the library log captured per test, the client's
// seams put back after each test, and exact heap copies of wire bytes, so that a read
// past them is caught by the address sanitizer.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vask/vask.h"

using Bytes = std::vector<uint8_t>;

struct LoggedLine {
    int level;
    std::string text;
};

inline std::vector<LoggedLine>& loggedLines()
{
    static std::vector<LoggedLine> lines;
    return lines;
}

inline void captureLog(int level, const char* text)
{
    loggedLines().push_back({level, text});
}

// A heap block of exactly the bytes (one byte for none, which is never read).
inline std::unique_ptr<uint8_t[]> exactCopy(const Bytes& b)
{
    std::unique_ptr<uint8_t[]> p(new uint8_t[b.empty() ? 1 : b.size()]);
    std::copy(b.begin(), b.end(), p.get());
    return p;
}

// Overwrites n bytes of b at offset with the big-endian v.
inline void setBe(Bytes& b, size_t offset, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b[offset + size_t(i)] = uint8_t(v >> (8 * (n - 1 - i)));
}

// A connected pair whose far end neither sends nor reads until the test ends.
class SilentPeer {
public:
    SilentPeer()
    {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        sockSetNonBlocking(fds[0], true);
    }
    ~SilentPeer()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    int sd() const { return fds[0]; }
    int fds[2] = {-1, -1};
};

class VaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loggedLines().clear();
        util_logsink(captureLog);
        vask_errno = 0;
    }
    void TearDown() override
    {
        util_logsink(nullptr);
        vask_SetCancel(nullptr);
        vask_SetPause(nullptr);
        vask_SetTimeouts(0, 0);
        vask_SetReceiveBuffer(0);
        vask_SetClock(nullptr);
    }
    // The number of captured lines that hold text.
    static int logged(const std::string& text)
    {
        return int(std::count_if(loggedLines().begin(), loggedLines().end(),
                                 [&](const LoggedLine& l) { return l.text.find(text) != std::string::npos; }));
    }
};
