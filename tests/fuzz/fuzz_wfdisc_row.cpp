// Table files come from users: any bytes must go through the table reader
// and row parser without reading outside the text.  A row that the writer can put on
// a line must also read back from that line with every field as it was, whether the
// line ends in LF or CR LF.
#include "util/wfdiscio.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Reads the text as a table file and returns its rows.
std::vector<WfdiscRow> readTable(std::string text)
{
    std::vector<WfdiscRow> rows;
    if (text.empty())
        return rows;
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr)
        return rows;
    const int count = ReadWfdiscTable(file, [&rows](const WfdiscRow& row) { rows.push_back(row); });
    std::fclose(file);
    if (count != static_cast<int>(rows.size()))
        std::abort();
    return rows;
}

// The columns read as words hold one word: 1 to N-1 characters, no blanks or zeros.
template <size_t N>
void fuzzWord(FuzzedDataProvider& in, char (&out)[N])
{
    std::string text = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, N - 1));
    if (text.empty())
        text = "-";
    for (char& c : text)
        if (c == '\0' || isBlank(c))
            c = '_';
    std::memcpy(out, text.c_str(), text.size() + 1);
}

// File names may hold blanks, but not at their end, where they could not be told
// from the column's padding.
template <size_t N>
void fuzzFileName(FuzzedDataProvider& in, char (&out)[N])
{
    std::string text = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, N - 1));
    for (char& c : text)
        if (c == '\0' || c == '\n')
            c = '_';
    while (!text.empty() && isBlank(text.back()))
        text.pop_back();
    std::memcpy(out, text.c_str(), text.size() + 1);
}

char fuzzFlag(FuzzedDataProvider& in)
{
    const char c = in.ConsumeIntegral<char>();
    return c == '\0' || c == '\n' ? '-' : c;
}

// A float whose value the column's decimals show exactly: a whole number, or a
// binary fraction of at most `decimals` bits small enough to keep its decimals in
// `width` characters.
float fuzzFloat(FuzzedDataProvider& in, int decimals, int32_t fractionLimit)
{
    if (in.ConsumeBool())
        return static_cast<float>(in.ConsumeIntegralInRange<int32_t>(-(1 << 24), 1 << 24));
    const int bits = in.ConsumeIntegralInRange(0, decimals);
    const int32_t scaled = in.ConsumeIntegralInRange<int32_t>(-fractionLimit, fractionLimit);
    return static_cast<float>(scaled) / static_cast<float>(1 << bits);
}

// A row whose every field a wfdisc line can hold exactly (times to five decimals
// within the 64-bit precision of their range); numbers too wide for their column
// are left in, the writer refuses those.
WfdiscRow fuzzRow(FuzzedDataProvider& in)
{
    constexpr int64_t kTimeLimit = (int64_t(1) << 33) * 100000;
    WfdiscRow row = WFDISC_NULL_ROW;
    fuzzWord(in, row.sta);
    fuzzWord(in, row.chan);
    row.time = static_cast<double>(in.ConsumeIntegralInRange(-kTimeLimit, kTimeLimit)) / 1e5;
    row.wfid = in.ConsumeIntegralInRange<int32_t>(-9999999, 999999999);
    row.chanid = in.ConsumeIntegralInRange<int32_t>(-9999999, 99999999);
    row.jdate = in.ConsumeIntegralInRange<int32_t>(-9999999, 99999999);
    row.endtime = static_cast<double>(in.ConsumeIntegralInRange(-kTimeLimit, kTimeLimit)) / 1e5;
    row.nsamp = in.ConsumeIntegralInRange<int32_t>(-9999999, 99999999);
    row.samprate = fuzzFloat(in, 7, 99 * 128);
    row.calib = fuzzFloat(in, 6, 1 << 24);
    row.calper = fuzzFloat(in, 6, 1 << 24);
    fuzzWord(in, row.instype);
    row.segtype = fuzzFlag(in);
    fuzzWord(in, row.datatype);
    row.clip = fuzzFlag(in);
    fuzzFileName(in, row.dir);
    fuzzFileName(in, row.dfile);
    row.foff = in.ConsumeIntegralInRange<int64_t>(-999999999, 99999999999);
    row.commid = in.ConsumeIntegralInRange<int32_t>(-9999999, 99999999);
    fuzzWord(in, row.lddate);
    return row;
}

bool sameRow(const WfdiscRow& a, const WfdiscRow& b)
{
    return std::strcmp(a.sta, b.sta) == 0 && std::strcmp(a.chan, b.chan) == 0 && a.time == b.time &&
           a.wfid == b.wfid && a.chanid == b.chanid && a.jdate == b.jdate && a.endtime == b.endtime &&
           a.nsamp == b.nsamp && a.samprate == b.samprate && a.calib == b.calib &&
           a.calper == b.calper && std::strcmp(a.instype, b.instype) == 0 && a.segtype == b.segtype &&
           std::strcmp(a.datatype, b.datatype) == 0 && a.clip == b.clip &&
           std::strcmp(a.dir, b.dir) == 0 && std::strcmp(a.dfile, b.dfile) == 0 && a.foff == b.foff &&
           a.commid == b.commid && std::strcmp(a.lddate, b.lddate) == 0;
}

void checkRoundTrip(const WfdiscRow& row, bool crlf)
{
    char line[WFDISC_LINE_BYTES + 1];
    if (wfdiscFormatLine(&row, line, sizeof line) != static_cast<int>(WFDISC_LINE_BYTES))
        return;
    WfdiscRow parsed = WFDISC_NULL_ROW;
    ParseWfdiscRow(std::string_view(line, WFDISC_LINE_BYTES), parsed);
    if (!sameRow(parsed, row))
        std::abort();

    std::string text(line, WFDISC_LINE_LENGTH);
    text += crlf ? "\r\n" : "\n";
    const std::vector<WfdiscRow> rows = readTable(text + text);
    if (rows.size() != 2 || !sameRow(rows[0], row) || !sameRow(rows[1], row))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    readTable(text);
    // A line of any length, as a caller that skipped the line rule would pass it;
    // an exact heap copy makes a read past its end visible to the sanitizer.
    const std::vector<char> loose(text.begin(), text.end());
    WfdiscRow row = WFDISC_NULL_ROW;
    ParseWfdiscRow(std::string_view(loose.data(), loose.size()), row);

    FuzzedDataProvider in(data, size);
    const bool crlf = in.ConsumeBool();
    checkRoundTrip(fuzzRow(in), crlf);
    return 0;
}
