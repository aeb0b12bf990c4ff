// The support library: time conversion and text layouts, byte swapping, big-endian
// packing, first-difference decompression, linked lists, token splitting, socket
// helpers, a millisecond delay and hex dumps.  The message log lives in "util/mlog.h"
// (included here), the CSS datatype codes in "util/cssio.h" and the wfdisc row in
// "util/wfdiscio.h".
//
// Plain functions on records and handles.  Failures return false, NULL or -1 and leave
// a Windows Sockets number (10022 for an invalid argument) in errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/sockets.h"
#include "util/mlog.h"

// ---------------------------------------------------------------------------------
// Time conversion and text layouts (timefunc).  Epoch times are seconds since
// 1970-01-01 00:00:00 UTC as a double; everything is UTC.
// ---------------------------------------------------------------------------------

// A broken-down UTC time.
struct UTIL_HTIME {
    double epoch;     // seconds since 1970-01-01 00:00:00 UTC
    int32_t yyyyddd;  // year * 1000 + day of year
    int32_t year;
    int32_t month;    // 1 to 12
    char mname[4];    // "Jan" ... "Dec"
    int32_t day;      // day of the month
    int32_t doy;      // day of the year, 1 to 366
    int32_t hour;
    int32_t minute;
    float second;     // seconds with their fraction
};

// Smallest buffer utilDttostr writes into.
inline constexpr size_t UTIL_DTTOSTR_BUFLEN = 26;

// Layouts 1000 and above count the time from 1999-01-01 00:00:00 UTC.
inline constexpr int UTIL_DTTOSTR_1999_OFFSET = 1000;

// Formats time t in one of the layouts 0 to 9, 14 and 15 (1000 and up: t counted from
// 1999-01-01) into buf, which holds at least UTIL_DTTOSTR_BUFLEN characters; layouts
// 2 and 8 show t as a duration.  Returns buf.  Any other layout writes "Bad
// utilDttostr input!" into buf and returns buf.  A time before 1970 (durations: only
// beyond +-year 9999), a year above 9999 or a time that is not finite returns the
// layout's constant blank text, which is also copied into buf.
const char* utilDttostr(double t, int layout, char* buf);

// Splits t into year, day of year (1-366), hour, minute, second and millisecond (the
// fraction rounded half up; a carry to 1000 moves to the next second).  Times before
// 1970 follow the same proleptic calendar.  A time that is not finite or lies beyond
// year 9999 gives all zeros.
void utilSplitTime(double t, int* year, int* doy, int* hour, int* minute, int* second, int* msec);

// The epoch time of a day-of-year date and time of day; a day of year 0 counts as 1.
// The seconds and milliseconds are combined as a single-precision float.
double utilJoinTime(int year, int doy, int hour, int minute, int second, int msec);

// Month (1-12) and day of month of a day of year.  Unchecked: callers pass a valid day.
void utilDoyToMonthDay(int year, int doy, int* month, int* day);

// Day of year of a date.  Unchecked: callers pass a month of 1 to 12.
int utilMonthDayToDoy(int year, int month, int day);

// Forwarding entries kept for older callers.
void util_splittime(double t, int* year, int* doy, int* hour, int* minute, int* second, int* msec);
double util_jointime(int year, int doy, int hour, int minute, int second, int msec);
int util_monthdaytodoy(int year, int month, int day);
// As utilDoyToMonthDay; always returns 0.
int util_doytomonthday(int year, int doy, int* month, int* day);

// Fills every field of h from h->epoch.  A time that is not finite, or one whose
// yyyyddd would not fit 32 bits (beyond about 1.9 million years), leaves all other
// fields zero and mname blank.
void utilEpochToHtime(UTIL_HTIME* h);

// Fills month, day and mname of h from its year and doy.
void utilHtimeSetMonth(UTIL_HTIME* h);

// Sets h->epoch from its yyyyddd, hour, minute and second.
void utilHtimeToEpoch(UTIL_HTIME* h);

// The epoch time of 00:00:00 of day-of-year date yyyyddd.
double utilYyyydddToEpoch(int yyyyddd);

// ---------------------------------------------------------------------------------
// The calendar every time text and date check of the suite uses: proleptic
// Gregorian, UTC, days counted from 1970-01-01.
// ---------------------------------------------------------------------------------

bool utilIsLeapYear(int64_t year);

// Days of a month (1 to 12) of the year; 0 for any other month.
int utilMonthLength(int64_t year, int month);

// Days from 1970-01-01 to January 1 of the year (negative before 1970).
int64_t utilDaysToYear(int64_t year);

// The calendar fields of one moment, as the time texts show them.
struct UTIL_TIMEFIELDS {
    int year;
    int doy;      // day of the year, 1 to 366
    int month;    // 1 to 12
    int day;      // day of the month
    int hour;
    int minute;
    int second;
    int msec;
    int weekday;  // 0 Sunday to 6 Saturday
    double seconds; // seconds of the minute with their fraction
};

// Whole seconds of t and its milliseconds, the fraction rounded half up; a carry
// to 1000 moves to the next second.  downward cuts t toward minus infinity (so
// times before 1970 keep the calendar of later ones), else toward zero.  t must be
// finite and within what 64 bits count.
void utilWholeSeconds(double t, bool downward, int64_t* s, int* ms);

// The calendar fields of whole seconds s (years 0 to 9999, or beyond while the
// year fits an int); msec and seconds are set from s alone (0 and second).
void utilCalendarFields(int64_t s, UTIL_TIMEFIELDS* f);

// ---------------------------------------------------------------------------------
// The formatting core of the time texts (timetext).
// ---------------------------------------------------------------------------------

// Writes the fields in a pattern into buf (size bytes, always terminated) and
// returns the length written.  The pattern is text with printf-style conversions
// whose flags, width and precision are printf's and whose letter names a field:
//   Y year, y year - 1900, z year - 2000, J day of year, M month, D day of month,
//   h hour, m minute, s second, f millisecond (integers, as %d); S seconds with
//   their fraction (as %f); N month name "Jan" ... "Dec", W weekday name "Sun" ...
//   "Sat" (as %s); %% is a percent sign.
// "%4.4Y.%03J-%02h" gives "2005.032-07".
int utilFormatTimeFields(char* buf, size_t size, const char* pattern, const UTIL_TIMEFIELDS* f);

// "Jan" ... "Dec" for months 1 to 12, three blanks for any other.
const char* utilMonthName(int month);

// An elapsed time of s seconds and ms milliseconds: "YY:DDD-hh:mm:ss.mmm" with years
// of 365 days, or "DDD-hh:mm:ss.mmm" without the years.  Returns buf.
const char* utilFormatDuration(char* buf, size_t size, int64_t s, int ms, bool withYears);

// Smallest buffer utilDialogTimeText writes into.
inline constexpr size_t UTIL_DIALOGTIME_BUFLEN = 64;

// The time texts of the dialogs: epoch seconds split as utilSplitTime does (the
// millisecond rounded into the second, not shown) in layout 0 "MM.DD.YYYY hh:mm:ss",
// 1 "YYYY.DDD-hh:mm:ss" or 2 "hh:mm:ss DD.MM.YYYY"; any other layout gives 0.
// Returns buf.
const char* utilDialogTimeText(double t, int layout, char* buf);

// ---------------------------------------------------------------------------------
// The older time helpers of the displays and the viewer (displaytime): numbered text
// layouts of an epoch time in a buffer of their own, and an epoch time built from
// year, day of year and time of day.
// ---------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------
// Byte swapping (swap), in place.  A count of 0 or below does nothing.
// ---------------------------------------------------------------------------------

// Swaps the two bytes of each of count 16-bit words.
void utilSwapUINT16(uint16_t* words, long count);
// Reverses the four bytes of each of count 32-bit words.
void utilSwapUINT32(uint32_t* words, long count);
// Reverses the eight bytes of each of count 64-bit words.
void utilSwapUINT64(uint64_t* words, long count);

// ---------------------------------------------------------------------------------
// Big-endian packing (pack, htoe, etoh).  The first argument is the position in the
// wire buffer; each returns the number of bytes written or read, which the caller adds
// to its position.  The caller guarantees the room.
// ---------------------------------------------------------------------------------

// Copies count bytes from src to out / from in to dst; returns count (0 or below
// copies nothing).
int utilPackBytes(uint8_t* out, const void* src, int count);
int utilUnpackBytes(const uint8_t* in, void* dst, int count);

// Writes value most significant byte first; returns 4 or 8.
int utilPackUINT32(uint8_t* out, uint32_t value);
int utilPackUINT64(uint8_t* out, uint64_t value);
// Writes the IEEE bits of value as a big-endian 64-bit word; returns 8.
int utilPackREAL64(uint8_t* out, double value);

// Reads a big-endian word into *value; returns 2, 4 or 8.
int utilUnpackUINT16(const uint8_t* in, uint16_t* value);
int utilUnpackUINT32(const uint8_t* in, uint32_t* value);
int utilUnpackUINT64(const uint8_t* in, uint64_t* value);
// Reads the IEEE bits of a float / double as a big-endian word; returns 4 or 8.
int utilUnpackREAL32(const uint8_t* in, float* value);
int utilUnpackREAL64(const uint8_t* in, double* value);

// ---------------------------------------------------------------------------------
// First-difference decompression (compress).
// ---------------------------------------------------------------------------------

// Decodes n samples of a first-difference stream of byteCount bytes into output (room
// for n samples): the first code is the first sample, every further code the
// difference to the previous one, added with 32-bit wrapping.
// Returns output[n - 1] with errno 0.  When the input ends before n codes, or a code is
// longer than 5 bytes, it stops with errno 10022 and returns 0; the samples decoded
// before that are in output.  n of 0 decodes nothing (0, errno 0); n below 0 is
// refused (0, errno 10022).  Never reads past input[byteCount - 1].
int32_t utilDecompressINT32(int32_t* output, const uint8_t* input, int32_t n, size_t byteCount);

// ---------------------------------------------------------------------------------
// Doubly linked list of owned byte copies (list).  A list takes no lock.
// ---------------------------------------------------------------------------------

struct UTIL_LIST;

struct UTIL_LIST_NODE {
    UTIL_LIST_NODE* prev;
    UTIL_LIST_NODE* next;  // points to itself at the tail sentinel
    int32_t length;        // bytes of data
    void* data;            // heap copy owned by the node; NULL when length is 0
    UTIL_LIST* list;       // owning list
};

struct UTIL_LIST {
    UTIL_LIST_NODE head;  // sentinel: prev is itself, next the first element
    UTIL_LIST_NODE tail;  // sentinel: next is itself, prev the last element
    int32_t count;        // number of elements
    void** array;         // data pointers in list order, or NULL (see utilListSetArrayView)
    int32_t heap;         // 1 when utilListCreate allocated the header
};

// Makes the caller's header an empty list (heap flag 0).  false with errno 10022 for
// a NULL header.
bool utilListInit(UTIL_LIST* list);

// A new empty list on the heap, or NULL when memory runs out.
UTIL_LIST* utilListCreate();

// The first element, or NULL for an empty or NULL list.
UTIL_LIST_NODE* utilListFirstNode(UTIL_LIST* list);

// The element after node, or NULL after the last element or for a NULL node.
UTIL_LIST_NODE* utilListNextNode(UTIL_LIST_NODE* node);

// Appends a copy of length bytes of data.  true when added; a length of 0 adds nothing
// and gives true.  false for NULL list or data, a negative length, or no memory.
// Drops the array view.
bool utilListAppend(UTIL_LIST* list, const void* data, int32_t length);

// Frees every element and its copy, the array view, and the header when utilListCreate
// made it.  A NULL list does nothing.
void utilListDestroy(UTIL_LIST* list);

// Builds list->array (count data pointers in list order) unless it exists or the list
// is empty.  true when done; false with errno 10022 for a NULL list or a list whose
// links disagree with its count; false when memory runs out.
bool utilListSetArrayView(UTIL_LIST* list);

// ---------------------------------------------------------------------------------
// Token splitting (parse).  With a quote character (not 0), blanks between quote
// characters do not split; the quotes stay in the tokens.  Consecutive delimiters make
// no empty token.
// ---------------------------------------------------------------------------------

// A new list of the tokens of text, each stored with its terminating NUL.  NULL when
// memory runs out or text or delimiters is NULL.
UTIL_LIST* utilParseList(const char* text, const char* delimiters, char quote);

// Splits text in place, storing at most n token pointers into tokens (room for n).
// The text after the n-th token stays unsplit.  Returns the number stored; -1 with
// errno 10022 when n is below 1 or an argument is NULL.
int utilParse(char* text, char** tokens, const char* delimiters, int n, char quote);

// ---------------------------------------------------------------------------------
// Socket helpers (misc, peer), delay (timer) and hex dump (hexdump).
// Socket failures leave the socket layer's Windows Sockets number in errno.
// ---------------------------------------------------------------------------------

// Starts the socket layer; true on success.
bool utilNetworkInit();

// Puts s into non-blocking mode.  0 on success, -1 on failure.
int utilSetNonBlockingSocket(SOCKET s);

// Closes s unless it is INVALID_SOCKET.  Always returns INVALID_SOCKET for the caller
// to store back.
SOCKET utilCloseSocket(SOCKET s);

// Fills addr with IPv4, port (network order) and the first address of host.  A host
// that does not resolve by name is accepted as a dotted address only when its reverse
// lookup succeeds.  false when neither works or host is NULL.
bool utilSetHostAddr(sockaddr_in* addr, const char* host, int port);

// The peer's dotted address of connected socket s in buf.  NULL when len is below 16
// (the socket is not asked), the peer cannot be asked for, or it does not format.
char* utilPeerAddr(SOCKET s, char* buf, int len);

// The peer's host name from a reverse lookup in buf, or its dotted address when the
// lookup fails.  NULL when len is below 255 (the socket is not asked) or the peer
// cannot be asked for.
char* utilPeerName(SOCKET s, char* buf, int len);

// Sleeps the calling thread msec milliseconds (nothing for 0 or below).
void utilDelayMsec(int msec);

// Writes count bytes as hex dump lines to fp: "%08x" offset, " %02x" per byte, " | ",
// then the bytes as printable ASCII or '.'.  A short last line is padded so the bar
// keeps its column.  A count of 0 or below writes nothing.
void utilHexDump(FILE* fp, const void* data, int count);
