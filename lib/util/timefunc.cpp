#include "util/util.h"

#include <cmath>
#include <cstring>

// All calendar work is our own proleptic Gregorian arithmetic on whole days: it is
// UTC by construction, keeps no per-thread state and handles times before 1970.

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr double k1999Epoch = 915148800.0;      // 1999-01-01 00:00:00 UTC
constexpr double kYear10000Epoch = 253402300800.0;  // 10000-01-01 00:00:00 UTC
constexpr int64_t kYear10000Seconds = 253402300800;
constexpr int kDurationYear = 31536000;         // 365-day years of the duration layouts
// Beyond this yyyyddd (year * 1000) no longer fits its 32-bit field.
constexpr double kHtimeLimit = 6e13;

constexpr int kMonthDays[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};
constexpr const char* kMonthNames[13] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr const char* kBadInput = "Bad utilDttostr input!";

// The text a layout gives for a time it cannot show, by layout 0 to 15 (10 to 13 are
// never asked for).  Layouts 3 and 5 are one and two characters short of their
// texts; stored tables rely on these widths.
constexpr const char* kBlankTexts[16] = {
    "                     ",      // 0: 21
    "                         ",  // 1: 25
    "                   ",        // 2: 19
    "                ",           // 3: 16
    "       ",                    // 4: 7
    "                ",           // 5: 16
    "              ",             // 6: 14
    "                   ",        // 7: 19
    "                ",           // 8: 16
    "       ",                    // 9: 7
    "", "", "", "",
    "                 ",          // 14: 17, as "25 May 2005 (145)"
    "        ",                   // 15: 8, as "12:34:56"
};

bool isLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to the given date (month 1-12).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + (153 * mp + 2) / 5 + day - 1;
    return era * 146097 + doe - 719468;
}

// Year and day of year (1-366) of a day count from 1970-01-01.
void yearAndDoy(int64_t days, int64_t* year, int* doy)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t mp = (5 * (doe - (365 * yoe + yoe / 4 - yoe / 100)) + 2) / 153;
    const int64_t y = yoe + era * 400 + (mp >= 10);
    *year = y;
    *doy = static_cast<int>(days - daysFromCivil(y, 1, 1) + 1);
}

struct Calendar {
    int year, doy, month, day, hour, minute, second, weekday;
};

// Calendar fields of whole seconds s; the caller keeps s within years 0 to 9999.
Calendar calendarOf(int64_t s)
{
    int64_t days = s / kSecondsPerDay;
    int64_t rest = s % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    Calendar c{};
    int64_t year;
    yearAndDoy(days, &year, &c.doy);
    c.year = static_cast<int>(year);
    utilDoyToMonthDay(c.year, c.doy, &c.month, &c.day);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest % 3600 / 60);
    c.second = static_cast<int>(rest % 60);
    c.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    return c;
}

// Milliseconds of a fraction of a second, truncated and then rounded half up.
int fractionMsec(double fraction)
{
    const double product = fraction * 1000.0;
    int ms = static_cast<int>(product);
    if (product - ms >= 0.5)
        ++ms;
    return ms;
}

// Whole seconds and milliseconds of t with the millisecond carry; whole is t with its
// fraction cut off (toward zero for the layouts, downward for the split).
void secondsAndMsec(double t, double whole, int64_t* s, int* ms)
{
    *s = static_cast<int64_t>(whole);
    *ms = fractionMsec(t - whole);
    if (*ms == 1000) {
        *ms = 0;
        ++*s;
    }
}

bool withinYear9999(double t)
{
    return std::isfinite(t) && std::fabs(t) < kYear10000Epoch;
}

const char* blankText(int layout, char* buf)
{
    std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%s", kBlankTexts[layout]);
    return kBlankTexts[layout];
}

void formatDuration(int layout, int64_t s, int ms, char* buf)
{
    const int years = static_cast<int>(s / kDurationYear);
    const int days = static_cast<int>(s % kDurationYear / kSecondsPerDay);
    const int hours = static_cast<int>(s % kSecondsPerDay / 3600);
    const int minutes = static_cast<int>(s % 3600 / 60);
    const int seconds = static_cast<int>(s % 60);
    if (layout == 2)
        std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%2.2d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", years, days, hours,
                      minutes, seconds, ms);
    else
        std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", days, hours, minutes,
                      seconds, ms);
}

// Layouts 0, 1 and 3 print the float seconds of the broken-down time (so they may
// read 60.000); the others print the calendar fields of the rounded whole seconds.
void formatCalendar(int layout, double t, int64_t s, char* buf)
{
    UTIL_HTIME h{};
    h.epoch = t;
    utilEpochToHtime(&h);
    const double sec = h.second;
    const Calendar c = calendarOf(s);
    const size_t n = UTIL_DTTOSTR_BUFLEN;
    switch (layout) {
    case 0:
        std::snprintf(buf, n, "%4.4d:%3.3d-%2.2d:%2.2d:%06.3f", h.year, h.doy, h.hour, h.minute, sec);
        break;
    case 1:
        std::snprintf(buf, n, "%s %2.2d, %4.4d %2.2d:%2.2d:%06.3f", h.mname, h.day, h.year, h.hour,
                      h.minute, sec);
        break;
    case 3:
        std::snprintf(buf, n, "%4.4d%3.3d%2.2d%2.2d%06.3f", h.year, h.doy, h.hour, h.minute, sec);
        break;
    case 4:
        std::snprintf(buf, n, "%4.4d%3.3d", c.year, c.doy);
        break;
    case 5:
        std::snprintf(buf, n, "%s %2.2d/%2.2d/%4.4d", kWeekdayNames[c.weekday], c.month, c.day, c.year);
        break;
    case 6:
        std::snprintf(buf, n, "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
        break;
    case 7:
        std::snprintf(buf, n, "%4.4d %2.2d %2.2d %2.2d %2.2d %2.2d", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
        break;
    case 9:
        std::snprintf(buf, n, "%2.2d%3.3d%2.2d", c.year - 2000, c.doy, c.hour);
        break;
    case 14:
        std::snprintf(buf, n, "%02d %s %04d (%03d)", c.day, kMonthNames[c.month], c.year, c.doy);
        break;
    default:  // 15
        std::snprintf(buf, n, "%02d:%02d:%02d", c.hour, c.minute, c.second);
        break;
    }
}

} // namespace

const char* utilDttostr(double t, int layout, char* buf)
{
    if (layout >= UTIL_DTTOSTR_1999_OFFSET) {
        layout -= UTIL_DTTOSTR_1999_OFFSET;
        t += k1999Epoch;
    }
    if (layout < 0 || layout > 15 || (layout >= 10 && layout <= 13)) {
        std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%s", kBadInput);
        return buf;
    }
    if (!withinYear9999(t))
        return blankText(layout, buf);
    int64_t s;
    int ms;
    secondsAndMsec(t, std::trunc(t), &s, &ms);
    if (layout == 2 || layout == 8) {
        formatDuration(layout, s, ms, buf);
        return buf;
    }
    if (s < 0 || s >= kYear10000Seconds)
        return blankText(layout, buf);
    formatCalendar(layout, t, s, buf);
    return buf;
}

void utilSplitTime(double t, int* year, int* doy, int* hour, int* minute, int* second, int* msec)
{
    int64_t s = 0;
    int ms = 0;
    bool known = withinYear9999(t);
    if (known) {
        // Flooring keeps times before 1970 on the same calendar as later ones.
        secondsAndMsec(t, std::floor(t), &s, &ms);
        known = s < kYear10000Seconds;
    }
    if (!known) {
        *year = *doy = *hour = *minute = *second = *msec = 0;
        return;
    }
    const Calendar c = calendarOf(s);
    *year = c.year;
    *doy = c.doy;
    *hour = c.hour;
    *minute = c.minute;
    *second = c.second;
    *msec = ms;
}

double utilJoinTime(int year, int doy, int hour, int minute, int second, int msec)
{
    UTIL_HTIME h{};
    h.yyyyddd = year * 1000 + (doy == 0 ? 1 : doy);
    h.hour = hour;
    h.minute = minute;
    h.second = static_cast<float>(second + msec * 0.001);
    utilHtimeToEpoch(&h);
    return h.epoch;
}

void utilDoyToMonthDay(int year, int doy, int* month, int* day)
{
    const int* lengths = kMonthDays[isLeap(year)];
    int m = 1;
    // Stops at December so a day beyond the year cannot walk off the table.
    while (m < 12 && doy > lengths[m]) {
        doy -= lengths[m];
        ++m;
    }
    *month = m;
    *day = doy;
}

int utilMonthDayToDoy(int year, int month, int day)
{
    const int* lengths = kMonthDays[isLeap(year)];
    for (int m = 1; m < month && m <= 12; ++m)
        day += lengths[m];
    return day;
}

void util_splittime(double t, int* year, int* doy, int* hour, int* minute, int* second, int* msec)
{
    utilSplitTime(t, year, doy, hour, minute, second, msec);
}

double util_jointime(int year, int doy, int hour, int minute, int second, int msec)
{
    return utilJoinTime(year, doy, hour, minute, second, msec);
}

int util_monthdaytodoy(int year, int month, int day)
{
    return utilMonthDayToDoy(year, month, day);
}

int util_doytomonthday(int year, int doy, int* month, int* day)
{
    utilDoyToMonthDay(year, doy, month, day);
    return 0;
}

void utilEpochToHtime(UTIL_HTIME* h)
{
    const double t = h->epoch;
    *h = UTIL_HTIME{};
    h->epoch = t;
    std::memcpy(h->mname, kMonthNames[0], sizeof h->mname);
    if (!std::isfinite(t) || std::fabs(t) >= kHtimeLimit)
        return;
    int64_t days = static_cast<int64_t>(t / kSecondsPerDay);
    double rest = t - static_cast<double>(days) * kSecondsPerDay;
    if (rest != 0.0) {
        if (rest < 0) {
            rest += kSecondsPerDay;
            --days;
        }
        h->hour = static_cast<int32_t>(rest / 3600);
        rest -= h->hour * 3600.0;
        h->minute = static_cast<int32_t>(rest / 60);
        h->second = static_cast<float>(rest - h->minute * 60.0);
    }
    int64_t year;
    int doy;
    yearAndDoy(days, &year, &doy);
    h->year = static_cast<int32_t>(year);
    h->doy = doy;
    h->yyyyddd = h->year * 1000 + doy;
    utilHtimeSetMonth(h);
}

void utilHtimeSetMonth(UTIL_HTIME* h)
{
    utilDoyToMonthDay(h->year, h->doy, &h->month, &h->day);
    std::memcpy(h->mname, kMonthNames[h->month], sizeof h->mname);
}

void utilHtimeToEpoch(UTIL_HTIME* h)
{
    h->epoch = utilYyyydddToEpoch(h->yyyyddd) + h->minute * 60.0 + h->hour * 3600.0 + h->second;
}

double utilYyyydddToEpoch(int yyyyddd)
{
    const int year = yyyyddd / 1000;
    const int64_t days = daysFromCivil(year, 1, 1) + (yyyyddd - 1) % 1000;
    return static_cast<double>(days) * kSecondsPerDay;
}
