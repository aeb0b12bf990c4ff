// The older time helpers of the displays and the viewer, on the calendar and the
// formatting core of the time texts: each calendar layout is one pattern.
#include "util/util.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

const char* const kBadInput = "Bad dttostr input!";

// Room for every layout, also layout 2 of the most negative second count.
char g_buffer[64];

// The calendar layouts by number, as patterns of the time-text core; 2 is an elapsed
// time, and the others are no layouts.
constexpr const char* kLayoutPatterns[16] = {
    "%2.2y:%3.3J-%2.2h:%2.2m:%2.2s.%3.3f",      // 0
    "%N %2.2D, %4.4Y %2.2h:%2.2m:%2.2s.%3.3f",  // 1
    nullptr,                                    // 2
    "%2.2y%3.3J%2.2h%2.2m%2.2s%3.3f",           // 3
    "%4.4Y%3.3J",                               // 4
    "%W %2.2M/%2.2D/%2.2y",                     // 5
    "%4.4Y%2.2M%2.2D%2.2h%2.2m%2.2s",           // 6
    "%4.4Y %2.2M %2.2D %2.2h %2.2m %2.2s",      // 7
    nullptr, nullptr,                           // 8, 9
    "%4.4Y:%3.3J-%2.2h:%2.2m:%2.2s.%3.3f",      // 10
    nullptr, nullptr, nullptr,                  // 11 to 13
    "%02D %N %04Y (%03J)",                      // 14
    "%02h:%02m:%02s",                           // 15
};

const char* blankText(int layout)
{
    switch (layout) {
    case 0: return "                   ";
    case 1: return "                         ";
    case 3: return "              ";
    case 4: return "       ";
    case 5: return "            ";
    default: return nullptr;
    }
}

// Whole seconds truncated toward zero and rounded milliseconds; the seconds are
// INT32_MIN for a time a 32-bit count cannot hold, carry included (such a time is
// never broken down).
void splitTime(double time, int32_t& seconds, int& msec)
{
    if (!(time > -2147483648.0 && time < 2147483647.0)) {
        seconds = INT32_MIN;
        msec = 0;
        return;
    }
    int64_t whole = 0;
    utilWholeSeconds(time, false, &whole, &msec);
    seconds = static_cast<int32_t>(whole);
}

const char* calendarText(int32_t seconds, int layout, int ms)
{
    if (kLayoutPatterns[layout] == nullptr) {
        std::snprintf(g_buffer, sizeof g_buffer, "%s", kBadInput);
        return g_buffer;
    }
    UTIL_TIMEFIELDS fields;
    utilCalendarFields(seconds, &fields);
    fields.msec = ms;
    utilFormatTimeFields(g_buffer, sizeof g_buffer, kLayoutPatterns[layout], &fields);
    return g_buffer;
}

} // namespace

const char* dttostr(double time, int layout)
{
    if (layout < 0 || layout > 15)
        return kBadInput;
    int32_t seconds;
    int ms;
    splitTime(time, seconds, ms);
    if (layout == 2)
        return utilFormatDuration(g_buffer, sizeof g_buffer, seconds, ms, true);
    // A time just before 1970 truncates to second 0 and would print negative milliseconds.
    if (seconds < 0 || time < 0.0)
        return blankText(layout);
    return calendarText(seconds, layout, ms);
}

double TimeFromYdhms(int year, int doy, int hour, int minute, int second, int msec)
{
    const long long days = year > 1970 ? utilDaysToYear(year) : 0;
    return second + 60.0 * minute + 3600.0 * hour + 86400.0 * doy + 86400.0 * static_cast<double>(days) - 86400.0 + 0.001 * msec;
}
