// The Vorn test server as the Vorn display's tests run it: two stations, streaming
// live from ten minutes ago, with heartbeats while nothing is due.
#pragma once

#include "vask/vask.h"
#include "vornserver.h"

#include "DisplayTestSupport.h"

inline VornServerConfig VornLiveServer()
{
    VornServerConfig config;
    config.stations = {
        {"STA1", 45.5, 7.25, 300, 0, {{"BHZ", 100, 4, VASK_BIG_ENDIAN}, {"BHN", 40, 2, VASK_LITTLE_ENDIAN}}},
        {"STA2", -12.5, 130.0, 50, 10, {{"SHZ", 20, 2, VASK_BIG_ENDIAN}}},
    };
    config.live = true;
    config.dataBegin = WholeNow() - 600;
    config.heartbeatMs = 200;
    config.idleTimeoutMs = 20000;
    config.lifeMs = 120000;
    return config;
}
