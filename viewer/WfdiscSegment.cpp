#include "viewer/WfdiscSegment.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

// ---------------------------------------------------------------------------------
// Row parsing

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

// ---------------------------------------------------------------------------------
// Sample segments

namespace {

struct SampleEncoding {
    const char* code;
    int size;
    bool bigEndian;
};

constexpr SampleEncoding kEncodings[] = {
    {"i2", 2, false},
    {"i4", 4, false},
    {"s2", 2, true},
    {"s4", 4, true},
};

const SampleEncoding* findEncoding(const char* datatype)
{
    for (const SampleEncoding& e : kEncodings) {
        if (std::strcmp(e.code, datatype) == 0)
            return &e;
    }
    return nullptr;
}

// Reads up to `length` bytes at offset, retrying partial reads; returns the bytes read.
size_t readFully(int fd, unsigned char* buffer, size_t length, int64_t offset)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Turns n stored samples into 32-bit samples. One plain loop per encoding, so that the
// compiler can turn it into vector code.
template <int Size, bool BigEndian>
void convertSamples(const unsigned char* bytes, int32_t n, int32_t* samples)
{
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char* p = bytes + Size * static_cast<size_t>(i);
        if constexpr (Size == 2) {
            const unsigned v = BigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
            samples[i] = static_cast<int16_t>(v);
        } else {
            const uint32_t v = BigEndian
                ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            samples[i] = static_cast<int32_t>(v);
        }
    }
}

void convertSamples(const unsigned char* bytes, int32_t n, const SampleEncoding& enc, int32_t* samples)
{
    if (enc.size == 2)
        enc.bigEndian ? convertSamples<2, true>(bytes, n, samples) : convertSamples<2, false>(bytes, n, samples);
    else
        enc.bigEndian ? convertSamples<4, true>(bytes, n, samples) : convertSamples<4, false>(bytes, n, samples);
}

} // namespace

CWfdiscSegment::CWfdiscSegment(const WfdiscRow& row) : m_row(row)
{
}

CWfdiscSegment::~CWfdiscSegment()
{
    CloseDataFile();
}

std::string CWfdiscSegment::DataFilePath() const
{
    const std::string dir = StripBlanks(m_row.dir);
    if (dir.empty() || dir == ".")
        return m_row.dfile;
    return dir + "/" + m_row.dfile;
}

bool CWfdiscSegment::OpenDataFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(DataFilePath().c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void CWfdiscSegment::releaseChunk()
{
    m_samples.clear();
    m_samples.shrink_to_fit();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_count = 0;
}

int CWfdiscSegment::ReadSamples(int32_t first, int32_t wanted)
{
    const SampleEncoding* enc = findEncoding(m_row.datatype);
    if (!enc) {
        releaseChunk();
        return -1;
    }
    if (first < 0 || first >= m_row.nsamp)
        return 0;
    int32_t n = std::min(maxChunk, m_row.nsamp - first);
    if (wanted > 0 && wanted < n)
        n = wanted;

    // The vectors keep their capacity, so walking a segment allocates once.
    m_samples.resize(static_cast<size_t>(n));
    m_first = first;
    m_count = 0;
    const int64_t wantedBytes = int64_t(enc->size) * n;
    const int64_t skipped = int64_t(enc->size) * first;
    // An offset from the table that is negative or runs past the largest file
    // position names no samples.
    if (m_fd < 0 || m_row.foff < 0 || m_row.foff > INT64_MAX - skipped - wantedBytes)
        return 0;
    const int64_t offset = m_row.foff + skipped;
    m_bytes.resize(size_t(wantedBytes));
    const size_t got = readFully(m_fd, m_bytes.data(), size_t(wantedBytes), offset);
    // A file that ends early gives a shorter chunk, never samples that were not read.
    m_count = static_cast<int32_t>(got / size_t(enc->size));
    convertSamples(m_bytes.data(), m_count, *enc, m_samples.data());
    return m_count;
}

bool CWfdiscSegment::CloseDataFile()
{
    releaseChunk();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return true;
}
