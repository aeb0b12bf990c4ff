/*
 * Converts between epoch seconds and the two typed start-time layouts. Parsing first refuses any
 * letter, then turns every other non-digit into a blank. It reads fixed fields and returns -1 for
 * any missing field, any value out of range, or a year before 1970. Formatting returns an empty
 * text for negative times.
 */
#include "TimeTexts.h"

#include "util/util.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kFirstYear = 1970;

// Every non-digit becomes a blank, so any separator the user types is accepted.
std::string DigitsAndBlanks(const QString& text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        out.push_back(c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.toLatin1() : ' ');
    return out;
}

bool HasLetter(const QString& text)
{
    for (QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The time of day is checked the same way in both layouts.
bool ValidTimeOfDay(int hour, int minute, int second)
{
    return InRange(hour, 0, 23) && InRange(minute, 0, 59) && InRange(second, 0, 59);
}

// Each %*[...] must match at least one character, so digits typed with no separator between fields
// stop the scan early and the text is refused.
double ParseMonthDayTime(const std::string& text)
{
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const int fields = std::sscanf(text.c_str(), "%2d%*[.:,// ]%2d%*[.:,// ]%4d%*[, ]%2d%*[:, ]%2d%*[:, ]%2d",
                                   &month, &day, &year, &hour, &minute, &second);
    // Calendar arithmetic below 1970 or on a missing field has no answer; refuse instead.
    if (fields != 6 || year < kFirstYear || !InRange(month, 1, 12) || !InRange(day, 1, 31)
        || !ValidTimeOfDay(hour, minute, second))
        return -1;
    return TimeFromYdhms(year, utilMonthDayToDoy(year, month, day), hour, minute, second, 0);
}

struct YearDayForm {
    size_t length;
    const char* format;
    bool twoDigitYear;
};

// Matched by exact text length. For example, "2024.123-10:20:30" becomes "2024 123 10 20 30", 17
// characters, which is read with the year, day and three time fields and a millisecond of 0.
// Two-digit years get 1900 added, so "24 123" gives 1924 and is refused.
constexpr YearDayForm kYearDayForms[] = {
    {19, "%2d %3d %2d %2d %2d %3d", true},  {15, "%2d %3d %2d %2d %2d", true},
    {12, "%2d %3d %2d %2d", true},          {9, "%2d %3d %2d", true},
    {6, "%2d %3d", true},                   {2, "%2d", true},
    {21, "%4d %3d %2d %2d %2d %3d", false}, {17, "%4d %3d %2d %2d %2d", false},
    {14, "%4d %3d %2d %2d", false},         {11, "%4d %3d %2d", false},
    {8, "%4d %3d", false},                  {4, "%4d", false},
};

} // namespace

QString FormatViewerTime(double time, int layout)
{
    // The calendar split has no answer before 1970 (nor for NaN): show an empty field.
    if (!(time >= 0))
        return {};
    char text[UTIL_DIALOGTIME_BUFLEN];
    return QString::fromLatin1(utilDialogTimeText(time, layout == 0 ? 0 : 1, text));
}

double ParseUserTime(const QString& text, int layout)
{
    if (HasLetter(text))
        return -1;
    if (layout != 0)
        return ParseYearDayTime(text);
    return ParseMonthDayTime(DigitsAndBlanks(text));
}

double ParseYearDayTime(const QString& text)
{
    const std::string digits = DigitsAndBlanks(text);
    // Each entry's fields are separated by single blanks, so extra separators give a length no
    // entry has, and the result is -1.
    for (const YearDayForm& form : kYearDayForms) {
        if (form.length != digits.size())
            continue;
        // These defaults fill the fields a shorter form leaves out: "2024" alone gives day 1 of
        // 2024 at midnight. The year's default of 0 makes a text that scans nothing fail the year
        // check.
        int year = 0, doy = 1, hour = 0, minute = 0, second = 0, msec = 0;
        std::sscanf(digits.c_str(), form.format, &year, &doy, &hour, &minute, &second, &msec);
        if (form.twoDigitYear)
            year += 1900;
        if (year < kFirstYear || !InRange(doy, 1, 366) || !ValidTimeOfDay(hour, minute, second)
            || !InRange(msec, 0, 999))
            return -1;
        return TimeFromYdhms(year, doy, hour, minute, second, msec);
    }
    return -1;
}
