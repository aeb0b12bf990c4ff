/*
 * Tests the fixed-width wfdisc line writer. wfdiscFormatLine lays a WfdiscRow out as exactly
 * WFDISC_LINE_BYTES characters ending in a line feed, with each field in its own column, and
 * returns that length. A row is refused if a number does not fit its column or is not finite, if
 * segtype is zero, or if a text holds a line feed; a buffer without room for the terminator is
 * refused too. Expected lines start from WFDISC_NULL_ROW, whose null values fill every column a
 * test does not set.
 */
#include "util/wfdiscio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const std::string kNullLine =
    "-      -        -9999999999.99900       -1       -1       -1 -9999999999.99900       -1  -1.0000000"
    "         0.000000        -1.000000 -      - -  - -                                                     "
    "           -                                        -1       -1 -                \n";

const std::string kExampleLine =
    "ABC    bhz00     1117584000.00000       -1       -1       -1  1117584014.97500      600  40.0000000"
    "         0.000000        -1.000000 -      - i4 - .                                                     "
    "           ABC.bhz.00.w                              0       -1 -                \n";

WfdiscRow exampleRow()
{
    // Starting from WFDISC_NULL_ROW keeps every field not set here at its null value.
    WfdiscRow row = WFDISC_NULL_ROW;
    std::strcpy(row.sta, "ABC");
    std::strcpy(row.chan, "bhz00");
    row.time = 1117584000.0;
    row.endtime = 1117584014.975;
    row.nsamp = 600;
    row.samprate = 40.0f;
    std::strcpy(row.datatype, "i4");
    std::strcpy(row.dir, ".");
    std::strcpy(row.dfile, "ABC.bhz.00.w");
    row.foff = 0;
    return row;
}

std::string format(const WfdiscRow& row)
{
    // One byte more than the line leaves room for the terminator, and any result other than the
    // full length counts as refused.
    char line[WFDISC_LINE_BYTES + 1];
    if (wfdiscFormatLine(&row, line, sizeof line) != static_cast<int>(WFDISC_LINE_BYTES))
        return "refused";
    return line;
}

TEST(WfdiscLine, ExactBytes)
{
    ASSERT_EQ(kNullLine.size(), WFDISC_LINE_BYTES);
    EXPECT_EQ(format(WFDISC_NULL_ROW), kNullLine);
    EXPECT_EQ(format(exampleRow()), kExampleLine);
}

TEST(WfdiscLine, TextsAreCutToTheirColumns)
{
    WfdiscRow row = exampleRow();
    // Fields filled to the brim without a terminator must still be read only to
    // their column.
    std::memset(row.sta, 'S', sizeof row.sta);
    std::memset(row.dir, 'D', sizeof row.dir);
    std::memset(row.lddate, 'L', sizeof row.lddate);
    const std::string line = format(row);
    ASSERT_EQ(line.size(), WFDISC_LINE_BYTES);
    // sta shows its 6 column characters and then the blank separator, dir fills 64 characters at
    // column 148, and lddate fills the last 17 before the line feed.
    EXPECT_EQ(line.substr(0, 7), "SSSSSS ");
    EXPECT_EQ(line.substr(148, 65), std::string(64, 'D') + " ");
    EXPECT_EQ(line.substr(266), std::string(17, 'L') + "\n");
}

TEST(WfdiscLine, NumbersKeepTheirColumns)
{
    struct Case {
        const char* what;
        void (*change)(WfdiscRow&);
        size_t column;
        const char* text;  // nullptr: the row is refused
    };
    // samprate gets 11 characters at column 88: 0.1 takes 7 decimals, 1000 drops to 6, 1e10 fits
    // only as 11 digits, and 1e12 would need 13, so it is refused. foff gets 10 characters at
    // column 246, so 5000000000 fits but 10000000000 does not.
    const Case cases[] = {
        {"rate with 7 decimals", [](WfdiscRow& r) { r.samprate = 0.1f; }, 88, "  0.1000000"},
        {"rate losing decimals", [](WfdiscRow& r) { r.samprate = 1000.0f; }, 88, "1000.000000"},
        {"rate without decimals", [](WfdiscRow& r) { r.samprate = 1e10f; }, 88, "10000000000"},
        {"rate too wide", [](WfdiscRow& r) { r.samprate = 1e12f; }, 0, nullptr},
        {"rate not a number", [](WfdiscRow& r) { r.samprate = NAN; }, 0, nullptr},
        {"64-bit foff", [](WfdiscRow& r) { r.foff = 5000000000LL; }, 246, "5000000000"},
        {"foff too wide", [](WfdiscRow& r) { r.foff = 10000000000LL; }, 0, nullptr},
        {"nsamp too wide", [](WfdiscRow& r) { r.nsamp = 123456789; }, 0, nullptr},
        {"negative commid too wide", [](WfdiscRow& r) { r.commid = -10000000; }, 0, nullptr},
        {"time too wide", [](WfdiscRow& r) { r.time = 1e11; }, 0, nullptr},
        {"endtime infinite", [](WfdiscRow& r) { r.endtime = INFINITY; }, 0, nullptr},
        {"calib too wide", [](WfdiscRow& r) { r.calib = 1e10f; }, 0, nullptr},
        {"segtype zero", [](WfdiscRow& r) { r.segtype = '\0'; }, 0, nullptr},
        {"line feed in dfile", [](WfdiscRow& r) { std::strcpy(r.dfile, "a\nb"); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        WfdiscRow row = exampleRow();
        c.change(row);
        const std::string line = format(row);
        if (c.text == nullptr) {
            EXPECT_EQ(line, "refused") << c.what;
        } else {
            ASSERT_EQ(line.size(), WFDISC_LINE_BYTES) << c.what;
            EXPECT_EQ(line.substr(c.column, std::strlen(c.text)), c.text) << c.what;
        }
    }
}

TEST(WfdiscLine, RefusesASmallBufferWithoutTouchingIt)
{
    char line[WFDISC_LINE_BYTES];
    std::memset(line, 'x', sizeof line);
    const WfdiscRow row = exampleRow();
    // A buffer of exactly WFDISC_LINE_BYTES has no room for the terminator, so the call returns -1
    // before writing anything.
    EXPECT_EQ(wfdiscFormatLine(&row, line, sizeof line), -1);
    EXPECT_EQ(line[0], 'x');
}

} // namespace
