// Rows for the viewer's tests: the null row with the fields a test cares about.
#pragma once

#include <cstring>

#include "util/wfdiscio.h"

inline WfdiscRow StationRow(const char* sta, const char* chan, float samprate)
{
    WfdiscRow r = WFDISC_NULL_ROW;
    std::strncpy(r.sta, sta, sizeof r.sta - 1);
    std::strncpy(r.chan, chan, sizeof r.chan - 1);
    r.samprate = samprate;
    return r;
}
