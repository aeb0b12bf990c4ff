// The set-time dialog's time texts: both layouts out and in, the length-picked year-day
// forms, and the range checks that keep calendar arithmetic away from impossible dates.
#include "viewer/TimeTexts.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

constexpr double k20050525 = 1117024496.0;  // 2005-05-25 12:34:56 UTC
constexpr double kDay = 86400.0;
// 2005-01-01 00:00:00 UTC, i.e. k20050525 less 144 days and 12:34:56, as the "2005" parse case
// confirms.
constexpr double k20050101 = 1104537600.0;

struct FormatCase {
    double time;
    int layout;
    const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.time << " layout " << c.layout;
}

class FormatViewerTimeTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatViewerTimeTest, GivesTheLayoutsText)
{
    EXPECT_EQ(FormatViewerTime(GetParam().time, GetParam().layout).toStdString(), GetParam().text);
}

// Fractions of a second are dropped, 59.9996 carries into the next minute, and any non-zero layout
// gives year-day. -1 or NaN give empty text.
INSTANTIATE_TEST_SUITE_P(Cases, FormatViewerTimeTest,
    testing::Values(FormatCase{k20050525 + 0.789, 1, "2005.145-12:34:56"},
                    FormatCase{k20050525 + 0.789, 0, "05.25.2005 12:34:56"},
                    FormatCase{k20050525 + 0.789, 7, "2005.145-12:34:56"},   // any non-zero layout is year-day
                    FormatCase{59.9996, 1, "1970.001-00:01:00"},            // 1000 ms carry into the second
                    FormatCase{0.0, 0, "01.01.1970 00:00:00"},
                    FormatCase{-1.0, 0, ""},                                 // the unset window start
                    FormatCase{-1.0, 1, ""},
                    FormatCase{std::numeric_limits<double>::quiet_NaN(), 1, ""}));

struct ParseCase {
    const char* text;
    int layout;
    double time;  // -1: refused
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" layout " << c.layout;
}

class ParseUserTimeTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUserTimeTest, ReadsOrRefuses)
{
    const ParseCase& c = GetParam();
    // A refusal is the value -1, compared like any other time.
    EXPECT_DOUBLE_EQ(ParseUserTime(QString::fromUtf8(c.text), c.layout), c.time) << c.text;
}

// The form is picked by length: 4, 8, 11, 14, 17 or 21 characters with a four-digit year, and 6 or
// 15 with a two-digit year read as 19YY, which puts "05" before 1970. Fields left off the end
// count as zero. Day 145 of 2005 is 31+28+31+30+25, i.e. 25 May. Day 366 rolls into the next year,
// while 367 and 000 are refused.
INSTANTIATE_TEST_SUITE_P(YearDay, ParseUserTimeTest,
    testing::Values(ParseCase{"2005.145 12:34:56", 1, k20050525},
                    ParseCase{"2005.145-12:34:56", 1, k20050525},
                    ParseCase{"2005.145-12:34:56:789", 1, k20050525 + 0.789},
                    ParseCase{"2005.145-12:34", 1, k20050525 - 56},
                    ParseCase{"2005.145-12", 1, k20050101 + 144 * kDay + 12 * 3600},
                    ParseCase{"2005.145", 1, k20050101 + 144 * kDay},
                    ParseCase{"2005", 1, k20050101},
                    ParseCase{"99:001", 1, 915148800.0},
                    ParseCase{"05:145-12:34:56", 1, -1},          // 1905
                    ParseCase{"05:145", 1, -1},
                    ParseCase{"2005.366", 1, 1136073600.0},   // lands on 1 January 2006
                    ParseCase{"2005.367", 1, -1},
                    ParseCase{"2005.000", 1, -1},
                    ParseCase{"2005.145-24:00:00", 1, -1},
                    ParseCase{"2005.145-12:60:00", 1, -1},
                    ParseCase{"2005.145-12:00:60", 1, -1},
                    ParseCase{"0080.001", 1, -1},             // four-digit years before 1970
                    ParseCase{"1969.365-23:59:59", 1, -1},
                    ParseCase{"1970.001", 1, 0.0},
                    ParseCase{"2005.14512", 1, -1},           // no form has 10 characters
                    ParseCase{"", 1, -1},
                    ParseCase{"May 25 2005", 1, -1}));

// Month-day fields may be split by dots, slashes, commas or blanks, and a one-digit month is read.
// All six fields are needed, 29 February is taken in a leap year, and 1 March 2005 lies 59 days
// after 1 January.
INSTANTIATE_TEST_SUITE_P(MonthDay, ParseUserTimeTest,
    testing::Values(ParseCase{"05.25.2005 12:34:56", 0, k20050525},
                    ParseCase{"5/25/2005 12:34:56", 0, k20050525},
                    ParseCase{"05,25,2005,12,34,56", 0, k20050525},
                    ParseCase{"03.01.2005 00:00:00", 0, k20050101 + 59 * kDay},
                    ParseCase{"02.29.2004 00:00:00", 0, 1078012800.0},
                    ParseCase{"May 25 2005 12:34:56", 0, -1},
                    ParseCase{"13.25.2005 12:34:56", 0, -1},
                    ParseCase{"00.25.2005 12:34:56", 0, -1},
                    ParseCase{"05.32.2005 12:34:56", 0, -1},
                    ParseCase{"05.00.2005 12:34:56", 0, -1},
                    ParseCase{"05.25.2005 24:00:00", 0, -1},
                    ParseCase{"05.25.2005 12:60:00", 0, -1},
                    ParseCase{"05.25.2005 12:34:60", 0, -1},
                    ParseCase{"05.25.1969 12:34:56", 0, -1},
                    ParseCase{"05.25.0099 12:34:56", 0, -1},
                    ParseCase{"05.25.2005 12:34", 0, -1},     // a field missing
                    ParseCase{"0525200512:34:56", 0, -1},     // fields run together
                    ParseCase{"", 0, -1}));

TEST(ViewerTimeRoundTrip, FormatThenParseGivesTheWholeSecond)
{
    // 2147483647 is the largest 32-bit signed value and 1136073599 the last second of 2005. The
    // fraction on k20050525 + 0.4 is why the parse is compared with floor(time).
    for (double time : {0.0, 951782400.0 /* 2000-02-29 */, k20050525 + 0.4, 1136073599.0, 2147483647.0}) {
        for (int layout : {0, 1}) {
            const QString text = FormatViewerTime(time, layout);
            // Both layouts are checked, so each must carry every whole second through its text and
            // back.
            EXPECT_DOUBLE_EQ(ParseUserTime(text, layout), std::floor(time)) << text.toStdString();
        }
    }
}

} // namespace
