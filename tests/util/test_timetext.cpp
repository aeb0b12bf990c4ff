// The calendar and the formatting core that every time text of the suite shares.
#include "util/util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// size may be below the 64-byte buffer to force truncation, and the returned length must match
// what was actually written.
std::string Format(const char* pattern, const UTIL_TIMEFIELDS& f, size_t size = 64)
{
    char buf[64];
    const int length = utilFormatTimeFields(buf, size, pattern, &f);
    EXPECT_EQ(length, static_cast<int>(std::string(buf).size())) << pattern;
    return buf;
}

// Splits t into whole seconds and milliseconds first, then into calendar fields, and adds the
// milliseconds afterwards; -1.5 gives -2 s and 500 ms.
UTIL_TIMEFIELDS Fields(double t)
{
    UTIL_TIMEFIELDS f;
    int64_t s;
    int ms;
    utilWholeSeconds(t, true, &s, &ms);
    utilCalendarFields(s, &f);
    f.msec = ms;
    return f;
}

} // namespace

TEST(TimeText, EveryFieldLetterWithPrintfFlags)
{
    const UTIL_TIMEFIELDS f = Fields(1107241689.123); // Tue 2005-02-01 07:08:09.123
    // Width, precision and '-' flags apply to each field letter; y prints the year less 1900 (105)
    // and z the year less 2000 (05).
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"%04Y.%03J-%02h:%02m:%02s.%03f", "2005.032-07:08:09.123"},
        {"%2.2y|%2.2z|%M/%D", "105|05|2/1"},
        {"%N %W %S", "Feb Tue 9.000000"},
        {"%-5N|%5W|", "Feb  |  Tue|"},
        {"100%% %q", "100% q"}, // a letter that names no field stands for itself
        {"%4.4Y%", "2005"},     // a pattern cut after its "%"
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.pattern, f), c.text) << c.pattern;

    UTIL_TIMEFIELDS negative{};
    negative.year = 1999;
    // With a 1999 year z is negative: precision 2 pads the digits to -01, while %02z pads only the
    // total width, giving -1.
    EXPECT_EQ(Format("%2.2z %02z", negative), "-01 -1");
}

TEST(TimeText, ATextLongerThanTheBufferIsCutAndTerminated)
{
    const UTIL_TIMEFIELDS f = Fields(1107241689.0);
    // Size 9 holds the eight characters of 2005.032 and the terminator, and size 1 holds only the
    // terminator.
    EXPECT_EQ(Format("%04Y.%03J-%02h:%02m:%02s", f, 9), "2005.032");
    EXPECT_EQ(Format("%04Y.%03J-%02h:%02m:%02s", f, 1), "");
}

TEST(TimeText, DialogLayoutsAndDurations)
{
    char buf[UTIL_DIALOGTIME_BUFLEN];
    // The .9996 rounds up into the next whole second, 12:00:00.
    EXPECT_STREQ(utilDialogTimeText(1117627199.9996, 0, buf), "06.01.2005 12:00:00");
    EXPECT_STREQ(utilDialogTimeText(1104537600.0, 1, buf), "2005.001-00:00:00");
    EXPECT_STREQ(utilDialogTimeText(1104537600.0, 2, buf), "00:00:00 01.01.2005");
    EXPECT_STREQ(utilDialogTimeText(1104537600.0, 7, buf), "01.01.2005 00:00:00");
    // 31536000 s is 365 days, so this duration is 1 year, 1 day, 01:01:01 and 5 ms; without years
    // the days print alone.
    EXPECT_STREQ(utilFormatDuration(buf, sizeof buf, 31536000 + 86400 + 3661, 5, true), "01:001-01:01:01.005");
    EXPECT_STREQ(utilFormatDuration(buf, sizeof buf, 86400 + 3661, 5, false), "001-01:01:01.005");
}

TEST(Calendar, LeapYearsMonthsAndDaysFrom1970)
{
    EXPECT_TRUE(utilIsLeapYear(2000));
    EXPECT_TRUE(utilIsLeapYear(2004));
    EXPECT_FALSE(utilIsLeapYear(1900));
    EXPECT_FALSE(utilIsLeapYear(2005));
    EXPECT_EQ(utilMonthLength(2004, 2), 29);
    EXPECT_EQ(utilMonthLength(2005, 2), 28);
    EXPECT_EQ(utilMonthLength(2005, 12), 31);
    EXPECT_EQ(utilMonthLength(2005, 13), 0);
    EXPECT_EQ(utilDaysToYear(1970), 0);
    // 12784 is 35 years of 365 days plus the 9 leap days from 1972 to 2004.
    EXPECT_EQ(utilDaysToYear(2005), 12784);
    EXPECT_EQ(utilDaysToYear(1969), -365);

    const UTIL_TIMEFIELDS f = Fields(-1.5); // 1969-12-31 23:59:58.5
    EXPECT_EQ(f.year, 1969);
    EXPECT_EQ(f.doy, 365);
    EXPECT_EQ(f.second, 58);
    EXPECT_EQ(f.msec, 500);
    EXPECT_EQ(f.weekday, 3);
}
