/*
 * Converts between epoch seconds and calendar forms: year and day of year, the UTIL_HTIME record,
 * whole-second calendar fields, and the layouts of utilDttostr. The day counts from daysFromCivil
 * and yearAndDoy underlie every conversion, and utilWholeSeconds does the millisecond rounding.
 * utilDttostr picks its fields through layoutFields and hands them to utilFormatTimeFields. The
 * util_ names forward to the utilXxx functions.
 */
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
// Beyond this yyyyddd (year * 1000) no longer fits its 32-bit field.
constexpr double kHtimeLimit = 6e13;

// Row 1 holds leap years and is chosen by utilIsLeapYear; column 0 pads the table so months index
// from 1.
constexpr int kMonthDays[2][13] = {
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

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

// Days from 1970-01-01 to the given date (month 1-12).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    // Counting years from March puts the leap day at the end, so January and February belong to
    // the year before. For example, 1970-01-01 gives year 1969, era 4, yoe 369, mp 10 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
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
    // mp counts months from March, so mp 10 and 11 are January and February of the next year. For
    // example, days 0 gives z 719468, doe 135080, yoe 369, mp 10 and year 1970.
    const int64_t y = yoe + era * 400 + (mp >= 10);
    *year = y;
    *doy = static_cast<int>(days - daysFromCivil(y, 1, 1) + 1);
}

bool withinYear9999(double t)
{
    return std::isfinite(t) && std::fabs(t) < kYear10000Epoch;
}

// The caller's buffer gets a copy, but the constant text itself is what is returned.
const char* blankText(int layout, char* buf)
{
    std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%s", kBlankTexts[layout]);
    return kBlankTexts[layout];
}

// The calendar layouts of utilDttostr by number; 2 and 8 are durations and 10 to 13
// are not layouts.  Layouts 0, 1 and 3 print the seconds with their fraction as the
// broken-down time holds them (so they may read 60.000); the others print the
// calendar fields of the rounded whole seconds.
constexpr const char* kLayoutPatterns[16] = {
    "%4.4Y:%3.3J-%2.2h:%2.2m:%06.3S",         // 0
    "%N %2.2D, %4.4Y %2.2h:%2.2m:%06.3S",     // 1
    nullptr,                                  // 2
    "%4.4Y%3.3J%2.2h%2.2m%06.3S",             // 3
    "%4.4Y%3.3J",                             // 4
    "%W %2.2M/%2.2D/%4.4Y",                   // 5
    "%4.4Y%2.2M%2.2D%2.2h%2.2m%2.2s",         // 6
    "%4.4Y %2.2M %2.2D %2.2h %2.2m %2.2s",    // 7
    nullptr,                                  // 8
    "%2.2z%3.3J%2.2h",                        // 9
    nullptr, nullptr, nullptr, nullptr,
    "%02D %N %04Y (%03J)",                    // 14
    "%02h:%02m:%02s",                         // 15
};

bool usesBrokenDownSeconds(int layout)
{
    return layout == 0 || layout == 1 || layout == 3;
}

// The fields layout shows for time t of whole seconds s.
UTIL_TIMEFIELDS layoutFields(int layout, double t, int64_t s)
{
    UTIL_TIMEFIELDS f{};
    utilCalendarFields(s, &f);
    // These layouts take the fractional seconds from utilEpochToHtime on the unrounded t, so
    // 59.9996 s prints as 60.000 instead of rolling over the minute.
    if (usesBrokenDownSeconds(layout)) {
        UTIL_HTIME h{};
        h.epoch = t;
        utilEpochToHtime(&h);
        f.year = h.year;
        f.doy = h.doy;
        f.month = h.month;
        f.day = h.day;
        f.hour = h.hour;
        f.minute = h.minute;
        f.seconds = h.second;
    }
    return f;
}

} // namespace

const char* utilDttostr(double t, int layout, char* buf)
{
    // Layouts at or above the offset take t as seconds since 1999-01-01.
    if (layout >= UTIL_DTTOSTR_1999_OFFSET) {
        layout -= UTIL_DTTOSTR_1999_OFFSET;
        t += k1999Epoch;
    }
    if (layout < 0 || layout > 15 || (layout >= 10 && layout <= 13)) {
        std::snprintf(buf, UTIL_DTTOSTR_BUFLEN, "%s", kBadInput);
        return buf;
    }
    // NaN, infinities and times beyond year 9999 in either direction get the layout's blank text.
    if (!withinYear9999(t))
        return blankText(layout, buf);
    int64_t s;
    int ms;
    // Truncates toward zero here, where utilSplitTime floors instead; calendar layouts then reject
    // a negative s through the range check below.
    utilWholeSeconds(t, false, &s, &ms);
    if (layout == 2 || layout == 8)
        return utilFormatDuration(buf, UTIL_DTTOSTR_BUFLEN, s, ms, layout == 2);
    // Rounding may carry a t just under year 10000 into that year, so the range is checked again
    // on whole seconds.
    if (s < 0 || s >= kYear10000Seconds)
        return blankText(layout, buf);
    const UTIL_TIMEFIELDS fields = layoutFields(layout, t, s);
    utilFormatTimeFields(buf, UTIL_DTTOSTR_BUFLEN, kLayoutPatterns[layout], &fields);
    return buf;
}

void utilSplitTime(double t, int* year, int* doy, int* hour, int* minute, int* second, int* msec)
{
    int64_t s = 0;
    int ms = 0;
    bool known = withinYear9999(t);
    if (known) {
        // Floored, so times before 1970 fall on the calendar day they belong to. For example, -0.5
        // gives s = -1 and ms = 500, which is 23:59:59.500 on 1969-12-31.
        utilWholeSeconds(t, true, &s, &ms);
        known = s < kYear10000Seconds;
    }
    // A time that cannot be shown yields all zeros rather than an error.
    if (!known) {
        *year = *doy = *hour = *minute = *second = *msec = 0;
        return;
    }
    UTIL_TIMEFIELDS c;
    utilCalendarFields(s, &c);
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
    // Day 0 is taken as day 1 because utilYyyydddToEpoch computes (yyyyddd - 1) % 1000, which for
    // 2005000 gives 999.
    h.yyyyddd = year * 1000 + (doy == 0 ? 1 : doy);
    h.hour = hour;
    h.minute = minute;
    h.second = static_cast<float>(second + msec * 0.001);
    utilHtimeToEpoch(&h);
    return h.epoch;
}

void utilDoyToMonthDay(int year, int doy, int* month, int* day)
{
    // For example, doy 60 is February 29 in a leap year and March 1 otherwise. A doy past the end
    // of the year stays in December, so 400 gives December 66 in a common year.
    const int* lengths = kMonthDays[utilIsLeapYear(year)];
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
    const int* lengths = kMonthDays[utilIsLeapYear(year)];
    // Adds the lengths of the months before month; for example 2005, May 25 gives 31 + 28 + 31 +
    // 30 + 25 = 145. A month above 12 adds the whole year.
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
    // Every field is reset first, so a non-finite or out-of-range epoch leaves a zeroed record
    // with the blank month name.
    std::memcpy(h->mname, utilMonthName(0), sizeof h->mname);
    if (!std::isfinite(t) || std::fabs(t) >= kHtimeLimit)
        return;
    // The cast truncates toward zero, so a negative remainder borrows one day: -1 s becomes 86399
    // s on day -1, which is 23:59:59 on 1969-12-31.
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
    std::memcpy(h->mname, utilMonthName(h->month), sizeof h->mname);
}

void utilHtimeToEpoch(UTIL_HTIME* h)
{
    // Only yyyyddd, hour, minute and second are read; year, doy, month and day are ignored.
    h->epoch = utilYyyydddToEpoch(h->yyyyddd) + h->minute * 60.0 + h->hour * 3600.0 + h->second;
}

double utilYyyydddToEpoch(int yyyyddd)
{
    const int year = yyyyddd / 1000;
    // For example, 2005145 gives year 2005 and 2005144 % 1000 = 144 days after January 1.
    const int64_t days = daysFromCivil(year, 1, 1) + (yyyyddd - 1) % 1000;
    return static_cast<double>(days) * kSecondsPerDay;
}

bool utilIsLeapYear(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int utilMonthLength(int64_t year, int month)
{
    return month >= 1 && month <= 12 ? kMonthDays[utilIsLeapYear(year)][month] : 0;
}

int64_t utilDaysToYear(int64_t year)
{
    return daysFromCivil(year, 1, 1);
}

void utilWholeSeconds(double t, bool downward, int64_t* s, int* ms)
{
    // With downward set the value is floored, which keeps the fraction non-negative for calendar
    // splitting; otherwise it is truncated toward zero.
    const double whole = downward ? std::floor(t) : std::trunc(t);
    *s = static_cast<int64_t>(whole);
    // The fraction's milliseconds, cut and then rounded half up.
    const double product = (t - whole) * 1000.0;
    *ms = static_cast<int>(product);
    if (product - *ms >= 0.5)
        ++*ms;
    // Rounding can reach a full second: 1.9996 gives a product of 999.6 and ms 1000, which carries
    // to s = 2 and ms = 0.
    if (*ms == 1000) {
        *ms = 0;
        ++*s;
    }
}

void utilCalendarFields(int64_t s, UTIL_TIMEFIELDS* f)
{
    int64_t days = s / kSecondsPerDay;
    int64_t rest = s % kSecondsPerDay;
    // Integer division truncates toward zero, so negative seconds borrow a day to keep rest in 0
    // to 86399.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    *f = UTIL_TIMEFIELDS{};
    int64_t year;
    yearAndDoy(days, &year, &f->doy);
    f->year = static_cast<int>(year);
    utilDoyToMonthDay(f->year, f->doy, &f->month, &f->day);
    f->hour = static_cast<int>(rest / 3600);
    f->minute = static_cast<int>(rest % 3600 / 60);
    f->second = static_cast<int>(rest % 60);
    f->seconds = f->second;
    // Weekday 0 is Sunday, matching the formatter's weekday names; for example days = -1 gives 3,
    // Wednesday.
    f->weekday = static_cast<int>(((days + 4) % 7 + 7) % 7); // 1970-01-01 was a Thursday
}
