// The formatting core of every time text: calendar fields through a pattern whose
// conversions name the fields, so that each layout is one pattern.
#include "util/util.h"

#include <cstdio>
#include <cstring>

namespace {

// Index 0 is a blank name of the same width, used for any month outside 1 to 12.
constexpr const char* kMonthNames[13] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr int kSecondsPerDay = 86400;
constexpr int kDurationYear = 31536000; // the 365-day years of an elapsed time

const char* weekdayName(int weekday)
{
    return weekday >= 0 && weekday < 7 ? kWeekdayNames[weekday] : "   ";
}

// The integer a field letter names; false for a letter that names none.
bool integerField(char letter, const UTIL_TIMEFIELDS& f, int* value)
{
    // y and z give the year less 1900 and less 2000. For 2005 that is 105 and 5, or 05 under
    // "%2.2z".
    switch (letter) {
    case 'Y': *value = f.year; return true;
    case 'y': *value = f.year - 1900; return true;
    case 'z': *value = f.year - 2000; return true;
    case 'J': *value = f.doy; return true;
    case 'M': *value = f.month; return true;
    case 'D': *value = f.day; return true;
    case 'h': *value = f.hour; return true;
    case 'm': *value = f.minute; return true;
    case 's': *value = f.second; return true;
    case 'f': *value = f.msec; return true;
    default: return false;
    }
}

// Appends one field: conversion holds "%", the flags, width and precision, and room
// for the printf letter that replaces the field letter.
int formatField(char* out, size_t room, char* conversion, size_t conversionLength, char letter,
                const UTIL_TIMEFIELDS& f)
{
    int value = 0;
    if (integerField(letter, f, &value)) {
        // The printf letter is written over the NUL after the flags. snprintf returns the full
        // length even when it cuts the output.
        conversion[conversionLength] = 'd';
        return std::snprintf(out, room, conversion, value);
    }
    if (letter == 'S') {
        conversion[conversionLength] = 'f';
        return std::snprintf(out, room, conversion, f.seconds);
    }
    if (letter == 'N' || letter == 'W') {
        conversion[conversionLength] = 's';
        return std::snprintf(out, room, conversion, letter == 'N' ? utilMonthName(f.month) : weekdayName(f.weekday));
    }
    // A '%' after "%" therefore prints a single "%", and any flags given with it are dropped.
    return std::snprintf(out, room, "%c", letter); // "%%", or a letter that names no field
}

} // namespace

const char* utilMonthName(int month)
{
    return kMonthNames[month >= 1 && month <= 12 ? month : 0];
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int utilFormatTimeFields(char* buf, size_t size, const char* pattern, const UTIL_TIMEFIELDS* f)
{
    // Returns the number of characters written, never more than size - 1; a size of 0 writes
    // nothing, not even the NUL.
    if (size == 0)
        return 0;
    size_t length = 0;
    buf[0] = '\0';
    // Literal characters are copied one at a time, and buf is kept terminated after each one.
    for (const char* p = pattern; *p != '\0' && length + 1 < size;) {
        if (*p != '%') {
            buf[length++] = *p++;
            buf[length] = '\0';
            continue;
        }
        // "%", then printf's flags, width and precision, then the field letter.
        char conversion[16] = "%";
        size_t conversionLength = 1;
        ++p;
        // At most 14 characters are kept, so the printf letter and the NUL still fit in
        // conversion.
        while (*p != '\0' && std::strchr("-+ #0123456789.", *p) != nullptr &&
               conversionLength + 2 < sizeof conversion)
            conversion[conversionLength++] = *p++;
        // A pattern that ends in "%" plus flags stops the output there.
        if (*p == '\0')
            break;
        const int n = formatField(buf + length, size - length, conversion, conversionLength, *p++, *f);
        if (n > 0)
            length += static_cast<size_t>(n) < size - length ? static_cast<size_t>(n) : size - 1 - length;
    }
    return static_cast<int>(length);
}
#pragma GCC diagnostic pop

const char* utilFormatDuration(char* buf, size_t size, int64_t s, int ms, bool withYears)
{
    // Years here are 365 days with no leap days. For example, s = 90061 and ms = 5 give
    // "001-01:01:01.005", or "00:001-01:01:01.005" with years.
    const int years = static_cast<int>(s / kDurationYear);
    const int days = static_cast<int>(s % kDurationYear / kSecondsPerDay);
    const int hours = static_cast<int>(s % kSecondsPerDay / 3600);
    const int minutes = static_cast<int>(s % 3600 / 60);
    const int seconds = static_cast<int>(s % 60);
    if (withYears)
        std::snprintf(buf, size, "%2.2d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", years, days, hours, minutes, seconds, ms);
    else
        std::snprintf(buf, size, "%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", days, hours, minutes, seconds, ms);
    return buf;
}

const char* utilDialogTimeText(double t, int layout, char* buf)
{
    static constexpr const char* kPatterns[3] = {
        "%02M.%02D.%04Y %02h:%02m:%02s",
        "%04Y.%03J-%02h:%02m:%02s",
        "%02h:%02m:%02s %02D.%02M.%04Y",
    };
    UTIL_TIMEFIELDS f{};
    utilSplitTime(t, &f.year, &f.doy, &f.hour, &f.minute, &f.second, &f.msec);
    utilDoyToMonthDay(f.year, f.doy, &f.month, &f.day);
    // Layouts outside 0 to 2 use the first pattern, and weekday and msec go unused. A time that
    // utilSplitTime cannot show gives zeros, so pattern 0 prints "01.00.0000 00:00:00".
    utilFormatTimeFields(buf, UTIL_DIALOGTIME_BUFLEN, kPatterns[layout >= 0 && layout <= 2 ? layout : 0], &f);
    return buf;
}
