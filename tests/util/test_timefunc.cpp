/*
 * Tests the epoch-seconds time functions. utilDttostr formats a time in numbered layouts into a
 * caller buffer of UTIL_DTTOSTR_BUFLEN bytes. utilSplitTime and utilJoinTime convert between
 * seconds and year, day of year, hour, minute, second and millisecond, and the UTIL_HTIME and
 * month-day helpers go on to calendar months and days. A time that a layout cannot show gives
 * blanks, an unknown layout gives an error text, and NaN or far-off times give zero fields. The
 * split is checked against gmtime_r over a wide range, and most conversions are checked in both
 * directions.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace {

constexpr double kExample = 1117024496.789;  // 2005-05-25 12:34:56.789 UTC

// Returns a copy, so the stack buffer may go out of scope after the call.
std::string dttostr(double t, int layout)
{
    char buf[UTIL_DTTOSTR_BUFLEN];
    return utilDttostr(t, layout, buf);
}

struct LayoutCase {
    double t;
    int layout;
    const char* text;
};

class DttostrLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(DttostrLayouts, FormatsTheLayout)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(dttostr(c.t, c.layout), c.text) << "layout " << c.layout << " of " << c.t;
}

// kExample is 12928 whole days past the epoch, and 12928 = 35×365 + 153, which matches layout 2's
// 35:153 and layout 8's 153. Layout 9 prints the year less 2000 in two digits, so 1999 gives -01
// in -0100100. Layout 1004 counts t from 915148800, the time that layout 9 shows as year -01 day
// 001, so 0.0 gives 1999001. Layouts -1, 10, 13 and 1016 give the error text.
INSTANTIATE_TEST_SUITE_P(
    Examples, DttostrLayouts,
    testing::Values(LayoutCase{kExample, 0, "2005:145-12:34:56.789"},
                    LayoutCase{kExample, 1, "May 25, 2005 12:34:56.789"},
                    LayoutCase{kExample, 2, "35:153-12:34:56.789"},
                    LayoutCase{kExample, 3, "2005145123456.789"},
                    LayoutCase{kExample, 4, "2005145"},
                    LayoutCase{kExample, 5, "Wed 05/25/2005"},
                    LayoutCase{kExample, 6, "20050525123456"},
                    LayoutCase{kExample, 7, "2005 05 25 12 34 56"},
                    LayoutCase{kExample, 8, "153-12:34:56.789"},
                    LayoutCase{kExample, 9, "0514512"},
                    LayoutCase{kExample, 14, "25 May 2005 (145)"},
                    LayoutCase{kExample, 15, "12:34:56"},
                    LayoutCase{0.0, 0, "1970:001-00:00:00.000"},
                    LayoutCase{0.0, 1004, "1999001"},
                    LayoutCase{59.9996, 8, "000-00:01:00.000"},
                    // The float seconds of layouts 0, 1 and 3 round up to 60: kept, as stored
                    // names rely on the layout.
                    LayoutCase{59.9996, 0, "1970:001-00:00:60.000"},
                    // The whole seconds carry in the calendar layouts.
                    LayoutCase{59.9996, 15, "00:01:00"},
                    LayoutCase{915148800.0, 9, "-0100100"},
                    LayoutCase{951782400.0, 5, "Tue 02/29/2000"},
                    LayoutCase{253402300799.0, 6, "99991231235959"},
                    LayoutCase{kExample, 1016, "Bad utilDttostr input!"},
                    LayoutCase{kExample, -1, "Bad utilDttostr input!"},
                    LayoutCase{kExample, 10, "Bad utilDttostr input!"},
                    LayoutCase{kExample, 13, "Bad utilDttostr input!"}));

struct BlankCase {
    double t;
    int layout;
    size_t width;
};

class DttostrBlanks : public testing::TestWithParam<BlankCase> {};

// Times a layout cannot show give its blank text, and the caller's buffer holds it too,
// so a buffer reused after an earlier time never shows that time.
TEST_P(DttostrBlanks, ReturnsAndCopiesTheBlankText)
{
    const BlankCase& c = GetParam();
    char buf[UTIL_DTTOSTR_BUFLEN];
    utilDttostr(kExample, 0, buf);
    const char* text = utilDttostr(c.t, c.layout, buf);
    EXPECT_EQ(std::string(text), std::string(c.width, ' ')) << "layout " << c.layout << " of " << c.t;
    // The returned pointer and the caller's buffer must hold the same text.
    EXPECT_STREQ(buf, text);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Negative times, NaN, infinities, 1e300 and 253402300800 all blank. 253402300800 is one second
// past the last time that layout 6 shows. Layout 1004 blanks at -915148801 because that falls one
// second before its own starting point.
INSTANTIATE_TEST_SUITE_P(
    Refused, DttostrBlanks,
    testing::Values(BlankCase{-1.0, 0, 21}, BlankCase{-1.0, 1, 25}, BlankCase{-1.0, 3, 16},
                    BlankCase{-1.0, 4, 7}, BlankCase{-1.0, 5, 16}, BlankCase{-1.0, 6, 14},
                    BlankCase{-1.0, 7, 19}, BlankCase{-1.0, 9, 7}, BlankCase{-1.0, 14, 17},
                    BlankCase{-1.0, 15, 8}, BlankCase{-915148801.0, 1004, 7},
                    BlankCase{kNaN, 0, 21}, BlankCase{kNaN, 2, 19}, BlankCase{kInf, 8, 16},
                    BlankCase{-kInf, 4, 7}, BlankCase{253402300800.0, 6, 14},
                    BlankCase{1e300, 2, 19}));

// Every whole second of a wide range splits exactly as the C library's UTC calendar
// does, leap days and century years included.
TEST(SplitTime, AgreesWithTheSystemCalendar)
{
    // Each step adds 37 days plus 3671 s (1 h 1 min 11 s), so the time of day shifts at every step
    // and hours, minutes and seconds all vary. The start, -2208988800, is day 1 of 1900, as the
    // Htime cases show.
    for (int64_t s = -2208988800; s < 4102444800; s += 86400 * 37 + 3671) {
        struct tm expected;
        const time_t tt = static_cast<time_t>(s);
        ASSERT_NE(gmtime_r(&tt, &expected), nullptr);
        int year, doy, hour, minute, second, msec;
        utilSplitTime(static_cast<double>(s), &year, &doy, &hour, &minute, &second, &msec);
        ASSERT_EQ(year, expected.tm_year + 1900) << s;
        ASSERT_EQ(doy, expected.tm_yday + 1) << s;
        ASSERT_EQ(hour, expected.tm_hour) << s;
        ASSERT_EQ(minute, expected.tm_min) << s;
        ASSERT_EQ(second, expected.tm_sec) << s;
        ASSERT_EQ(msec, 0) << s;
        // Only non-negative times are compared in layout 6, because that layout blanks negative
        // times.
        if (s >= 0) {
            char want[32];
            std::strftime(want, sizeof want, "%Y%m%d%H%M%S", &expected);
            ASSERT_EQ(dttostr(static_cast<double>(s), 6), want) << s;
        }
        ASSERT_DOUBLE_EQ(utilJoinTime(year, doy, hour, minute, second, 0), static_cast<double>(s));
    }
}

struct SplitCase {
    double t;
    int year, doy, hour, minute, second, msec;
};

TEST(SplitTime, RoundsMillisecondsAndCarries)
{
    // 59.9996 rounds to 60.000 s and carries into minute 1, and 0.0005 rounds up to 1 ms. -0.5
    // falls half a second before the epoch, on the last day of 1969. NaN and 1e20 give all-zero
    // fields.
    const SplitCase cases[] = {
        {kExample, 2005, 145, 12, 34, 56, 789},
        {59.9996, 1970, 1, 0, 1, 0, 0},
        {0.0005, 1970, 1, 0, 0, 0, 1},
        {-0.5, 1969, 365, 23, 59, 59, 500},
        {kNaN, 0, 0, 0, 0, 0, 0},
        {1e20, 0, 0, 0, 0, 0, 0},
    };
    for (const SplitCase& c : cases) {
        int year, doy, hour, minute, second, msec;
        utilSplitTime(c.t, &year, &doy, &hour, &minute, &second, &msec);
        EXPECT_EQ((std::array{year, doy, hour, minute, second, msec}),
                  (std::array{c.year, c.doy, c.hour, c.minute, c.second, c.msec}))
            << c.t;
    }
}

TEST(JoinTime, DayZeroCountsAsDayOneAndMillisecondsAdd)
{
    EXPECT_DOUBLE_EQ(utilJoinTime(2005, 0, 0, 0, 0, 0), 1104537600.0);
    EXPECT_DOUBLE_EQ(utilJoinTime(2005, 1, 0, 0, 0, 0), 1104537600.0);
    EXPECT_NEAR(utilJoinTime(2005, 145, 12, 34, 56, 789), kExample, 1e-5);
    // The last second of 1969 joins to -1, one second before the epoch.
    EXPECT_DOUBLE_EQ(util_jointime(1969, 365, 23, 59, 59, 0), -1.0);
}

struct HtimeCase {
    double t;
    int year, doy, month, day;
    const char* mname;
    int hour, minute;
    float second;
};

TEST(EpochToHtime, FillsEveryField)
{
    // A NaN epoch gives zero fields and a month name of three blanks, and it is left out of the
    // round trip below.
    const HtimeCase cases[] = {
        {-1.0, 1969, 365, 12, 31, "Dec", 23, 59, 59.0f},
        {951782400.0, 2000, 60, 2, 29, "Feb", 0, 0, 0.0f},
        {kExample, 2005, 145, 5, 25, "May", 12, 34, 56.789f},
        {-2208988800.0 - 86400.0 * 365, 1899, 1, 1, 1, "Jan", 0, 0, 0.0f},
        {kNaN, 0, 0, 0, 0, "   ", 0, 0, 0.0f},
    };
    for (const HtimeCase& c : cases) {
        UTIL_HTIME h{};
        h.epoch = c.t;
        utilEpochToHtime(&h);
        EXPECT_EQ(h.year, c.year) << c.t;
        EXPECT_EQ(h.doy, c.doy) << c.t;
        EXPECT_EQ(h.yyyyddd, c.year * 1000 + c.doy) << c.t;
        EXPECT_EQ(h.month, c.month) << c.t;
        EXPECT_EQ(h.day, c.day) << c.t;
        EXPECT_STREQ(h.mname, c.mname) << c.t;
        EXPECT_EQ(h.hour, c.hour) << c.t;
        EXPECT_EQ(h.minute, c.minute) << c.t;
        EXPECT_NEAR(h.second, c.second, 1e-3) << c.t;
        if (std::isfinite(c.t)) {
            // utilHtimeToEpoch must rebuild the epoch from the fields that utilEpochToHtime
            // filled.
            utilHtimeToEpoch(&h);
            EXPECT_NEAR(h.epoch, c.t, 1e-5);
        }
    }
}

TEST(YyyydddToEpoch, CountsWholeDays)
{
    // Each result is midnight at the start of that day, and day 366 of 2000 exists because 2000 is
    // a leap year.
    EXPECT_DOUBLE_EQ(utilYyyydddToEpoch(1970001), 0.0);
    EXPECT_DOUBLE_EQ(utilYyyydddToEpoch(2005145), 1116979200.0);
    EXPECT_DOUBLE_EQ(utilYyyydddToEpoch(1969365), -86400.0);
    EXPECT_DOUBLE_EQ(utilYyyydddToEpoch(2000366), 978220800.0);
}

TEST(MonthDay, LeapYearsFollowTheGregorianRule)
{
    struct Case {
        int year, doy, month, day;
    };
    // 1900 is not a leap year, so its day 60 is 1 March, while 1600 and -4 are leap years, being
    // divisible by 400 and by 4.
    const Case cases[] = {{2000, 60, 2, 29}, {1900, 60, 3, 1}, {2004, 366, 12, 31}, {2005, 1, 1, 1},
                          {2005, 365, 12, 31}, {1600, 60, 2, 29}, {-4, 60, 2, 29}};
    for (const Case& c : cases) {
        int month, day;
        EXPECT_EQ(util_doytomonthday(c.year, c.doy, &month, &day), 0);
        EXPECT_EQ(month, c.month) << c.year << ":" << c.doy;
        EXPECT_EQ(day, c.day) << c.year << ":" << c.doy;
        EXPECT_EQ(util_monthdaytodoy(c.year, c.month, c.day), c.doy);
    }
}

TEST(MonthDay, RoundTripsEveryDayOfTheYear)
{
    for (int year : {1900, 2000, 2003, 2004}) {
        // The day of year of 31 December gives the year's length, 365 or 366.
        const int length = utilMonthDayToDoy(year, 12, 31);
        EXPECT_EQ(length, year == 1900 || year == 2003 ? 365 : 366);
        for (int doy = 1; doy <= length; ++doy) {
            int month, day;
            utilDoyToMonthDay(year, doy, &month, &day);
            ASSERT_EQ(utilMonthDayToDoy(year, month, day), doy) << year << ":" << doy;
        }
    }
}

} // namespace
