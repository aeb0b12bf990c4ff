// What the tests of the client against the test server share: the server's stations
// and a minute of data, the wall clock, a recorder of the pauses between tries that
// stops the cycle after a number of them, and a flag set late from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "servers/vornserver.h"
#include "vask/vask.h"
#include "vask_fixture.h"

inline constexpr double kBegin = 1700000000.0;  // the server's data: one minute from here

inline VornServerConfig baseConfig()
{
    VornServerConfig cfg;
    cfg.stations = {
        {"STA1", 45.5, 7.25, 300, 0, {{"BHZ", 100, 4, VASK_BIG_ENDIAN}, {"BHN", 40, 2, VASK_LITTLE_ENDIAN}}},
        {"STA2", -12.5, 130.0, 50, 10, {{"HHZ", 80, 4, VASK_LITTLE_ENDIAN}, {"SHZ", 20, 2, VASK_BIG_ENDIAN}}},
    };
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + 60.0;
    cfg.heartbeatMs = 50;
    cfg.idleTimeoutMs = 60000;
    cfg.lifeMs = 120000;
    return cfg;
}

inline double now()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The same stations streaming live from ten seconds ago.
inline VornServerConfig liveConfig()
{
    VornServerConfig cfg = baseConfig();
    cfg.live = true;
    cfg.dataBegin = now() - 10;
    return cfg;
}

// The pauses the client asked for; the cancel flag g_stop is set after
// g_stopAfterPauses of them.
inline std::vector<int>& pauses()
{
    static std::vector<int> p;
    return p;
}
inline std::atomic<int> g_stop{0};
inline size_t g_stopAfterPauses = 0;

inline bool recordPause(int ms)
{
    pauses().push_back(ms);
    if (pauses().size() >= g_stopAfterPauses)
        g_stop = 1;
    return true;
}

// Sets a flag to a value after a while, from its own thread.
class LateSet {
public:
    LateSet(std::atomic<int>& flag, int value, int ms)
        : thread_([&flag, value, ms] {
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
              flag = value;
          })
    {
    }
    ~LateSet() { thread_.join(); }
    LateSet(const LateSet&) = delete;
    LateSet& operator=(const LateSet&) = delete;

private:
    std::thread thread_;
};

// A client test: the request, configuration and packet records, the socket, and the
// test server once one is served; the pause recorder starts empty with the stop far
// off, and the request is a configuration request of protocol 1 with a minute's
// time-out.
class VaskClientTest : public VaskTest {
protected:
    std::unique_ptr<VornServer> server;
    std::unique_ptr<VaskConfig> config = std::make_unique<VaskConfig>();
    std::unique_ptr<VaskPacket> packet = std::make_unique<VaskPacket>();
    std::unique_ptr<VaskRequest> request = std::make_unique<VaskRequest>();
    VornServerConfig served;
    SOCKET sd = INVALID_SOCKET;

    void SetUp() override
    {
        VaskTest::SetUp();
        pauses().clear();
        g_stop = 0;
        g_stopAfterPauses = 1000;
        std::memset(request.get(), 0, sizeof *request);
        request->protocol = 1;
        request->type = VASK_CNF_REQUEST;
        request->timeout = 60;
    }
    void TearDown() override
    {
        sockClose(sd);
        server.reset();
        VaskTest::TearDown();
    }

    void serve(const VornServerConfig& cfg)
    {
        served = cfg;
        server = std::make_unique<VornServer>(cfg);
        ASSERT_TRUE(server->start(0));
    }

    // Adds channel chn of station sta over [begin, end] to the waveform request, under
    // the station's entry, which the first of its channels makes.
    void askChannel(const char* sta, const char* chn, double begin, double end)
    {
        VaskStaReq* s = nullptr;
        for (int i = 0; i < request->wave.nsta; ++i)
            if (std::strcmp(sta, request->wave.sta[i].name) == 0)
                s = &request->wave.sta[i];
        if (s == nullptr) {
            s = &request->wave.sta[request->wave.nsta++];
            std::strncpy(s->name, sta, VASK_NAMELEN);
        }
        VaskChnReq& c = s->chn[s->nchn++];
        std::strncpy(c.name, chn, VASK_NAMELEN);
        c.beg = begin;
        c.end = end;
    }
};
