// The older time helpers of the displays and the viewer: numbered text layouts of an
// epoch time, and an epoch time built from year, day of year and time of day.
#pragma once

// Formats an epoch time (seconds since 1970-01-01 00:00:00 UTC) in a numbered layout:
//   0  "105:032-07:08:09.123"      year-1900, day of year, time, milliseconds
//   1  "Feb 01, 2005 07:08:09.123"
//   2  "00:001-01:01:01.500"       an elapsed time: years of 365 days, days, time
//   3  "105032070809123"
//   4  "2005032"                   year, day of year
//   5  "Tue 02/01/105"             weekday, month/day/year-1900
//   6  "20050201070809"
//   7  "2005 02 01 07 08 09"
//   10 "2005:032-07:08:09.123"
//   14 "01 Feb 2005 (032)"
//   15 "07:08:09"
// Milliseconds are rounded; one that rounds to 1000 carries into the next second.
// Returns one process-wide buffer that the next call overwrites (user-interface thread
// only). A time before 1970, not finite or beyond what a signed 32-bit second count
// holds gives the layout's blank text (19, 25, 14, 7 and 12 blanks for layouts 0, 1,
// 3, 4 and 5) or null for layouts 6, 7, 10, 14 and 15. Layouts 8, 9, 11, 12 and 13
// give "Bad dttostr input!" in the buffer; a layout below 0 or above 15 gives the same
// text as a constant, leaving the buffer alone.
const char* dttostr(double time, int layout);

// The epoch time of a year, day of year (1 = January 1) and time of day. No argument is
// held to its usual range: day 0 is the last day of the year before, and hours, minutes
// and seconds beyond their range carry over. Years up to 1970 count no whole years.
double TimeFromYdhms(int year, int doy, int hour, int minute, int second, int msec);
