/*
 * Turns a time in seconds since 1970, UTC, into text in one of several numbered layouts, and
 * builds such a time from year, day of year and clock time. dttostr splits the time into whole
 * seconds and milliseconds. It formats layout 2 straight from those and every other layout from
 * the gmtime_r breakdown. The formatted texts share one static buffer, so each call overwrites the
 * text of the call before.
 */
#include "display/DisplayTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

const char* const kBadInput = "Bad dttostr input!";
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Room for every layout, also layout 2 of the most negative second count.
char g_buffer[64];

const char* blankText(int layout)
{
    switch (layout) {
    // Blank texts for times that cannot be broken down; layouts without an entry give null.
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
    // The negated test also catches NaN, which fails both comparisons.
    if (!(time > -2147483648.0 && time < 2147483647.0)) {
        seconds = INT32_MIN;
        msec = 0;
        return;
    }
    seconds = static_cast<int32_t>(time);
    const double f = (time - seconds) * 1000.0;
    // The fraction is truncated and then rounded by the half. For 12.9996, f is 999.6 and msec
    // becomes 1000, so the carry makes it second 13, msec 0.
    msec = static_cast<int>(f);
    if (f - msec >= 0.5)
        ++msec;
    if (msec >= 1000) {
        msec = 0;
        ++seconds;
    }
}

const char* elapsedText(int32_t s, int ms)
{
    // Years here are 365 days each. For example, 90061 seconds give 0 years, day 1, 01:01:01,
    // printed as "00:001-01:01:01.000".
    const int32_t years = s / 31536000;
    int32_t r = s % 31536000;
    const int32_t days = r / 86400;
    r %= 86400;
    const int32_t hours = r / 3600;
    r %= 3600;
    std::snprintf(g_buffer, sizeof g_buffer, "%2.2d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", years, days, hours, r / 60, r % 60,
                  ms);
    return g_buffer;
}

const char* calendarText(const std::tm& t, int layout, int ms)
{
    const int year = t.tm_year + 1900;
    const int doy = t.tm_yday + 1;
    char* b = g_buffer;
    const size_t n = sizeof g_buffer;
    switch (layout) {
    case 0:
        // Layouts 0, 3 and 5 print tm_year, the years since 1900, not the calendar year.
        std::snprintf(b, n, "%2.2d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", t.tm_year, doy, t.tm_hour, t.tm_min, t.tm_sec, ms);
        break;
    case 1:
        std::snprintf(b, n, "%s %2.2d, %4.4d %2.2d:%2.2d:%2.2d.%3.3d", kMonths[t.tm_mon], t.tm_mday, year, t.tm_hour,
                      t.tm_min, t.tm_sec, ms);
        break;
    case 3:
        std::snprintf(b, n, "%2.2d%3.3d%2.2d%2.2d%2.2d%3.3d", t.tm_year, doy, t.tm_hour, t.tm_min, t.tm_sec, ms);
        break;
    case 4:
        std::snprintf(b, n, "%4.4d%3.3d", year, doy);
        break;
    case 5:
        std::snprintf(b, n, "%s %2.2d/%2.2d/%2.2d", kWeekdays[t.tm_wday], t.tm_mon + 1, t.tm_mday, t.tm_year);
        break;
    case 6:
        std::snprintf(b, n, "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    case 7:
        std::snprintf(b, n, "%4.4d %2.2d %2.2d %2.2d %2.2d %2.2d", year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                      t.tm_sec);
        break;
    case 10:
        std::snprintf(b, n, "%4.4d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", year, doy, t.tm_hour, t.tm_min, t.tm_sec, ms);
        break;
    case 14:
        std::snprintf(b, n, "%02d %s %04d (%03d)", t.tm_mday, kMonths[t.tm_mon], year, doy);
        break;
    case 15:
        std::snprintf(b, n, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
        break;
    // Layouts 8, 9, 11, 12 and 13 pass dttostr's range check and get the bad-input text here.
    default:
        std::snprintf(b, n, "%s", kBadInput);
        break;
    }
    return g_buffer;
}

// Leap years from year 1 up to and including `year`.
long long leapYearsThrough(long long year)
{
    // Example: through 1970 this counts 492 - 19 + 4 = 477.
    return year / 4 - year / 100 + year / 400;
}

} // namespace

const char* dttostr(double time, int layout)
{
    // A layout outside 0 to 15 gets the bad-input text, not null.
    if (layout < 0 || layout > 15)
        return kBadInput;
    int32_t seconds;
    int ms;
    splitTime(time, seconds, ms);
    if (layout == 2)
        return elapsedText(seconds, ms);
    // A time just before 1970 truncates to second 0 and would print negative milliseconds.
    if (seconds < 0 || time < 0.0)
        return blankText(layout);
    const std::time_t whole = seconds;
    std::tm t{};
    if (!gmtime_r(&whole, &t))
        return blankText(layout);
    return calendarText(t, layout, ms);
}

double TimeFromYdhms(int year, int doy, int hour, int minute, int second, int msec)
{
    long long days = 0;
    // Adds the days of the whole years since 1970; a year of 1970 or earlier adds none.
    if (year > 1970)
        days = 365LL * (year - 1970) + leapYearsThrough(year - 1) - leapYearsThrough(1969);
    // doy counts from 1, hence the day taken off. For 1971, day 1, midnight, this gives 365 + 477
    // - 477 = 365 days, which is 31536000 seconds.
    return second + 60.0 * minute + 3600.0 * hour + 86400.0 * doy + 86400.0 * static_cast<double>(days) - 86400.0 + 0.001 * msec;
}
