#include "util/wfdiscio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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
