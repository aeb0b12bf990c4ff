// What the tests of the client against the test server share: the server's stations
// and a minute of data, the wall clock, a recorder of the pauses between tries that
// stops the cycle after a number of them, and a flag set late from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "servers/vornserver.h"
#include "vask/vask.h"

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
