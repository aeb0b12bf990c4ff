// The older time helpers: numbered layouts of an epoch time and times from year,
// day of year and time of day.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "util/util.h"

namespace {

// 2005-02-01 07:08:09.123 UTC, a Tuesday, day 32.
constexpr double kSample = 1107241689.123;
// The text dttostr gives for a layout it does not know.
const char* const kBad = "Bad dttostr input!";

// Maps a null result to "<null>" so it can be compared as a string.
std::string Text(const char* p)
{
    return p ? std::string(p) : std::string("<null>");
}

} // namespace

// Layout 2 reads as elapsed time with years and days counted from zero: 90061.5 seconds is one
// day, 1 h, 1 min and 1.5 s, shown as 00:001-01:01:01.500.
TEST(Dttostr, Layouts)
{
    // Times round to the millisecond, so 86399.9996 becomes the next day. Negative, NaN and
    // over-2147483647 times give blanks as wide as the layout, or null for layouts 6 and 15 and
    // for infinity with 14. Layouts 8, 13, 16 and -1 give kBad.
    struct Case {
        double time;
        int layout;
        const char* text;
    } cases[] = {
        {kSample, 0, "105:032-07:08:09.123"},
        {kSample, 1, "Feb 01, 2005 07:08:09.123"},
        {kSample, 3, "105032070809123"},
        {kSample, 4, "2005032"},
        {kSample, 5, "Tue 02/01/105"},
        {kSample, 6, "20050201070809"},
        {kSample, 7, "2005 02 01 07 08 09"},
        {kSample, 10, "2005:032-07:08:09.123"},
        {kSample, 14, "01 Feb 2005 (032)"},
        {kSample, 15, "07:08:09"},
        {0.0, 1, "Jan 01, 1970 00:00:00.000"},
        {0.0, 14, "01 Jan 1970 (001)"},
        {0.0, 15, "00:00:00"},
        {0.0, 4, "1970001"},
        {86399.9996, 1, "Jan 02, 1970 00:00:00.000"},
        {86399.0004, 1, "Jan 01, 1970 23:59:59.000"},
        {0.0005, 1, "Jan 01, 1970 00:00:00.001"},
        {951782400.0, 10, "2000:060-00:00:00.000"},  // 29 February 2000
        {90061.5, 2, "00:001-01:01:01.500"},
        {31536000.0 * 3 + 86400 * 2 + 5, 2, "03:002-00:00:05.000"},
        {-1.0, 1, "                         "},
        {-0.5, 1, "                         "},
        {-1.0, 0, "                   "},
        {-1.0, 3, "              "},
        {-1.0, 4, "       "},
        {-1.0, 5, "            "},
        {std::nan(""), 1, "                         "},
        {3e9, 1, "                         "},
        {2147483646.9996, 1, "Jan 19, 2038 03:14:07.000"},
        {2147483647.5, 1, "                         "},
        {-1.0, 15, "<null>"},
        {-1.0, 6, "<null>"},
        {std::numeric_limits<double>::infinity(), 14, "<null>"},
        {kSample, 8, kBad},
        {kSample, 13, kBad},
        {kSample, 16, kBad},
        {kSample, -1, kBad},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(dttostr(c.time, c.layout)), c.text) << c.time << " layout " << c.layout;
}

// Layouts in range share one buffer that each call overwrites. Layout 16 returns another pointer
// and leaves that buffer alone, while layout 8 writes kBad into it.
TEST(Dttostr, OneSharedBufferExceptForLayoutsOutOfRange)
{
    const char* first = dttostr(0.0, 15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dttostr(kSample, 15), first);
    EXPECT_STREQ(first, "07:08:09");

    EXPECT_NE(dttostr(kSample, 16), first);
    EXPECT_STREQ(first, "07:08:09") << "a layout out of range leaves the buffer alone";
    EXPECT_EQ(dttostr(kSample, 8), first);
    EXPECT_STREQ(first, kBad);
}

// Years before 1970 give 0, and day 0 is the last day of the year before. Hours, minutes and
// seconds past their ranges carry over: 25 h 61 min 61 s is 90000 + 3660 + 61 seconds.
TEST(TimeFromYdhms, CountsDaysFrom1970)
{
    struct Case {
        int year, doy, hour, minute, second, msec;
        double time;
    } cases[] = {
        {1970, 1, 0, 0, 0, 0, 0.0},
        {1960, 1, 0, 0, 0, 0, 0.0},
        {2000, 60, 0, 0, 0, 0, 951782400.0},
        {2005, 32, 7, 8, 9, 123, kSample},
        {2001, 0, 0, 0, 0, 0, 978220800.0},  // day 0: 31 December 2000
        {1970, 1, 25, 61, 61, 0, 90000.0 + 3660.0 + 61.0},
        {2101, 1, 0, 0, 0, 0, 4133980800.0},  // 2100 is no leap year
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TimeFromYdhms(c.year, c.doy, c.hour, c.minute, c.second, c.msec), c.time, 1e-6)
            << c.year << " " << c.doy;
}
