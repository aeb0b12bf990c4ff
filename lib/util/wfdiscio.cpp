#include "util/wfdiscio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

const WfdiscRow WFDISC_NULL_ROW = {
    "-", "-", -9999999999.999, -1, -1, -1, -9999999999.999, -1, -1.0f, 0.0f, -1.0f,
    "-", '-', "-", '-', "-", "-", -1, -1, "-",
};

namespace {

constexpr int kSamprateWidth = 11;
constexpr int kSamprateDecimals = 7;

// Readers take the columns by position, so a rate too large for "%11.7f" keeps its
// column by giving up decimals rather than widening the line.
int samprateDecimals(double samprate)
{
    for (int decimals = kSamprateDecimals; decimals > 0; --decimals)
        if (std::snprintf(nullptr, 0, "%.*f", decimals, samprate) <= kSamprateWidth)
            return decimals;
    return 0;
}

bool allFinite(const WfdiscRow& row)
{
    return std::isfinite(row.time) && std::isfinite(row.endtime) && std::isfinite(row.samprate) &&
           std::isfinite(row.calib) && std::isfinite(row.calper);
}

} // namespace

int wfdiscFormatLine(const WfdiscRow* row, char* line, size_t size)
{
    if (row == nullptr || line == nullptr || size < WFDISC_LINE_BYTES + 1 || !allFinite(*row))
        return -1;
    // Room for any overlong number, so the length check below sees the whole line.
    char text[512];
    const int n = std::snprintf(
        text, sizeof text,
        "%-6.6s %-8.8s %17.5f %8ld %8ld %8ld %17.5f %8ld %11.*f %16.6f %16.6f %-6.6s %c %-2.2s %c "
        "%-64.64s %-32.32s %10lld %8ld %-17.17s\n",
        row->sta, row->chan, row->time, static_cast<long>(row->wfid), static_cast<long>(row->chanid),
        static_cast<long>(row->jdate), row->endtime, static_cast<long>(row->nsamp),
        samprateDecimals(row->samprate), static_cast<double>(row->samprate),
        static_cast<double>(row->calib), static_cast<double>(row->calper), row->instype, row->segtype,
        row->datatype, row->clip, row->dir, row->dfile, static_cast<long long>(row->foff),
        static_cast<long>(row->commid), row->lddate);
    // A zero or line feed inside (from segtype, clip or a text) would split the line
    // for a reader even when the byte count is right.
    if (n != static_cast<int>(WFDISC_LINE_BYTES) || std::strlen(text) != WFDISC_LINE_BYTES ||
        std::memchr(text, '\n', WFDISC_LINE_LENGTH) != nullptr)
        return -1;
    std::memcpy(line, text, WFDISC_LINE_BYTES + 1);
    return n;
}

// ---------------------------------------------------------------------------------
// Reading rows back

namespace {

// Where the wfdisc line puts each column (counted from 0).
enum Column : size_t {
    COL_STA = 0,
    COL_CHAN = 7,
    COL_TIME = 16,
    COL_WFID = 34,
    COL_CHANID = 43,
    COL_JDATE = 52,
    COL_ENDTIME = 61,
    COL_NSAMP = 79,
    COL_SAMPRATE = 88,
    COL_CALIB = 100,
    COL_CALPER = 117,
    COL_INSTYPE = 134,
    COL_SEGTYPE = 141,
    COL_DATATYPE = 143,
    COL_CLIP = 146,
    COL_DIR = 148,
    COL_DFILE = 213,
    COL_FOFF = 246,
    COL_COMMID = 257,
    COL_LDDATE = 266,
};
constexpr size_t DIR_WIDTH = 64;
constexpr size_t DFILE_WIDTH = 32;
constexpr size_t SAMPRATE_WIDTH = 11;

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Position of the first non-blank character at or after column, or the line's end.
size_t skipBlanks(std::string_view line, size_t column)
{
    size_t pos = std::min(column, line.size());
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    return pos;
}

void copyText(std::string_view text, char* out, size_t capacity)
{
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

template <size_t N>
void readWord(std::string_view line, size_t column, char (&out)[N])
{
    const size_t begin = skipBlanks(line, column);
    size_t end = begin;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    if (end > begin)
        copyText(line.substr(begin, end - begin), out, N);
}

// A fixed column with its trailing blanks removed; it may hold blanks inside.
template <size_t N>
void readColumn(std::string_view line, size_t column, size_t width, char (&out)[N])
{
    if (column >= line.size())
        return;
    std::string_view text = line.substr(column, width);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    copyText(text, out, N);
}

// Reads the number that starts at column after leading blanks, looking at no more
// than `width` characters of it. Values that do not fit the field, and infinities
// or NaNs, leave the field as it was.
template <typename T>
void readNumber(std::string_view line, size_t column, T& out, size_t width = std::string_view::npos)
{
    std::string_view text = line.substr(skipBlanks(line, column));
    text = text.substr(0, width);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data())
        return;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return;
    }
    out = value;
}

void readChar(std::string_view line, size_t column, char& out)
{
    if (column < line.size())
        out = line[column];
}

} // namespace

void ParseWfdiscRow(std::string_view line, WfdiscRow& row)
{
    readWord(line, COL_STA, row.sta);
    readWord(line, COL_CHAN, row.chan);
    readNumber(line, COL_TIME, row.time);
    readNumber(line, COL_WFID, row.wfid);
    readNumber(line, COL_CHANID, row.chanid);
    readNumber(line, COL_JDATE, row.jdate);
    readNumber(line, COL_ENDTIME, row.endtime);
    readNumber(line, COL_NSAMP, row.nsamp);
    readNumber(line, COL_SAMPRATE, row.samprate, SAMPRATE_WIDTH);
    readNumber(line, COL_CALIB, row.calib);
    readNumber(line, COL_CALPER, row.calper);
    readWord(line, COL_INSTYPE, row.instype);
    readChar(line, COL_SEGTYPE, row.segtype);
    readWord(line, COL_DATATYPE, row.datatype);
    readChar(line, COL_CLIP, row.clip);
    readColumn(line, COL_DIR, DIR_WIDTH, row.dir);
    readColumn(line, COL_DFILE, DFILE_WIDTH, row.dfile);
    readNumber(line, COL_FOFF, row.foff);
    readNumber(line, COL_COMMID, row.commid);
    readWord(line, COL_LDDATE, row.lddate);
}

int ReadWfdiscTable(std::FILE* table, const std::function<void(const WfdiscRow&)>& onRow)
{
    char piece[WFDISC_LINE_BYTES];
    size_t length = 0;
    int rows = 0;
    int c;
    while ((c = getc_unlocked(table)) != EOF) {
        // Tables written on Windows end their lines with CR LF; text mode dropped the CR.
        if (c == '\r') {
            const int next = getc_unlocked(table);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                ungetc(next, table);
        }
        piece[length++] = static_cast<char>(c);
        if (c != '\n' && length < WFDISC_LINE_BYTES)
            continue;
        if (length == WFDISC_LINE_BYTES) {
            WfdiscRow row = WFDISC_NULL_ROW;
            ParseWfdiscRow(std::string_view(piece, length), row);
            onRow(row);
            ++rows;
        }
        length = 0;
    }
    return rows;
}

std::string StripBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ' ')
            out.push_back(c);
    }
    return out;
}
