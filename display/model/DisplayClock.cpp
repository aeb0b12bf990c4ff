/*
 * Gets the current UTC time in whole seconds by breaking time() down with gmtime_r and rebuilding
 * it through a year, a day of year and a clock time.
 */
#include "display/model/DisplayClock.h"

#include "util/util.h"

#include <ctime>

double SystemWholeSecondsUtc()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int year = utc.tm_year + 1900;
    return TimeFromYdhms(year, utilMonthDayToDoy(year, utc.tm_mon + 1, utc.tm_mday), utc.tm_hour, utc.tm_min,
                         utc.tm_sec, 0);
}
