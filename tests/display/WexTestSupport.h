// The Wex test server as the Wex display's tests run it: three streams of two
// stations, streaming live from a while ago.
#pragma once

#include "wexserver.h"

#include "DisplayTestSupport.h"

#include <vector>

inline const std::vector<WexServerStream> kWexStreams = {
    {"ABC", "BHZ", "00", 40},
    {"ABC", "BHN", "00", 40},
    {"DEF", "HHZ", "  ", 100},
};

// The streams live from secondsAgo seconds before now.
inline WexServerConfig WexLiveServer(double secondsAgo)
{
    WexServerConfig config;
    config.streams = kWexStreams;
    config.live = true;
    config.dataBegin = WholeNow() - secondsAgo;
    config.idleTimeoutMs = 20000;
    config.lifeMs = 120000;
    return config;
}
