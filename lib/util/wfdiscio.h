// One row of the CSS 3.0 wfdisc table and its fixed-width line: written by the taps,
// read back by the viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// A wfdisc row.  Text fields hold at most the characters of their column and a
// terminating zero.
struct WfdiscRow {
    char sta[7];
    char chan[9];
    double time;      // epoch seconds of the first sample
    int32_t wfid;
    int32_t chanid;
    int32_t jdate;
    double endtime;   // epoch seconds of the last sample
    int32_t nsamp;
    float samprate;   // samples per second
    float calib;
    float calper;
    char instype[7];
    char segtype;
    char datatype[3]; // "i2", "i4", "s2", "s4" ... (util/cssio.h)
    char clip;
    char dir[65];
    char dfile[33];
    int64_t foff;     // byte offset of the first sample in dfile; 64-bit for large files
    int32_t commid;
    char lddate[18];
};

// Every field at its null value: texts "-", times -9999999999.999, integers -1,
// samprate and calper -1.0, calib 0.0, segtype and clip '-'.
extern const WfdiscRow WFDISC_NULL_ROW;

// Characters of a line before its line feed, and bytes of a line with it.
inline constexpr size_t WFDISC_LINE_LENGTH = 283;
inline constexpr size_t WFDISC_LINE_BYTES = 284;

// Formats row as its wfdisc line, 283 characters and a line feed, with a terminating
// zero, into line (size bytes, at least WFDISC_LINE_BYTES + 1).  Texts longer than
// their column are cut; a samprate too wide for "%11.7f" gets fewer decimals.
// Returns WFDISC_LINE_BYTES, or -1 (line untouched) when size is too small, a number
// cannot fit its column or is not finite, or a text holds a line feed or segtype or
// clip is zero, so that the line would not be exactly 284 bytes of one text line.
int wfdiscFormatLine(const WfdiscRow* row, char* line, size_t size);

// Fills row from one table line by the fixed columns of the wfdisc line. Numbers and
// the texts sta, chan, instype, datatype and lddate are read as words from their
// column's first position (leading blanks skipped, so a blank column takes the next
// word along the line); dir and dfile are their whole columns without trailing blanks
// (file names may hold blanks); segtype and clip are the single characters at their
// columns. A field whose column holds nothing readable, or lies beyond the end of
// the line, keeps the value row had (start from WFDISC_NULL_ROW). The line's length
// is not checked: apply the line rule (ReadWfdiscTable) first.
void ParseWfdiscRow(std::string_view line, WfdiscRow& row);

// Reads a table file by the line rule: the file is read as text (a carriage return
// before a line feed is dropped) in pieces of at most 284 characters, each ending
// after a line feed or at 284 characters; only a piece of exactly 284 characters is
// a row, parsed and handed to onRow. Other pieces are skipped silently. Returns the
// number of rows.
int ReadWfdiscTable(std::FILE* table, const std::function<void(const WfdiscRow&)>& onRow);

// Copies the text without its blank characters.
std::string StripBlanks(std::string_view text);
