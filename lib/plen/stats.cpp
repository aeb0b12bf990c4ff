// The traffic log: every frame sent and received, time-stamped, with hex dumps.
#include "plen/plen.h"

#include <cstdarg>
#include <ctime>

namespace {

// The local time as "%Y:%j-%H:%M:%S"; false when it cannot be formatted.
bool timeStamp(char* buf, size_t len)
{
    // Returns false when localtime_r fails or the text does not fit len, because strftime returns
    // 0 in that case. The stamp is the year, then the day of the year, then the time.
    time_t now = time(nullptr);
    struct tm local;
    return localtime_r(&now, &local) != nullptr && strftime(buf, len, "%Y:%j-%H:%M:%S", &local) > 0;
}

// If no stamp can be made, the entry simply starts without a prefix.
void writeHeader(FILE* fp)
{
    char ts[64];
    if (timeStamp(ts, sizeof ts))
        fprintf(fp, "%s: ", ts);
}

// One entry: the time stamp, a line made from format, and the hex dump of n bytes.
void logEntry(PLEN_HANDLE* ph, const uint8_t* bytes, int n, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The caller has already checked that ph->traffic is set. The lock keeps one entry's line and dump
// together, and the flush puts each entry in the file at once.
void logEntry(PLEN_HANDLE* ph, const uint8_t* bytes, int n, const char* format, ...)
{
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    writeHeader(ph->traffic);
    va_list args;
    va_start(args, format);
    vfprintf(ph->traffic, format, args);
    va_end(args);
    utilHexDump(ph->traffic, bytes, n);
    fflush(ph->traffic);
}

}  // namespace

void plenLogPreamble(PLEN_HANDLE* ph, const char* stage, const uint8_t* preamble, const PLEN_FRAME* frame)
{
    if (ph->traffic != nullptr)
        logEntry(ph, preamble, PLEN_PREAMBLE_LEN, "%s peer=%s seqno=%lu type=%lu payload len=%lu\n", stage, ph->ident,
                 static_cast<unsigned long>(frame->seqno), static_cast<unsigned long>(frame->type),
                 static_cast<unsigned long>(frame->len));
}

// Unlike logEntry, the whole header line is dropped when no time stamp can be made, while the dump
// is still written. A null payload gives only the line.
void plenLogPayload(PLEN_HANDLE* ph, const char* stage, const uint8_t* payload, uint32_t len)
{
    if (ph->traffic == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    char ts[64];
    if (timeStamp(ts, sizeof ts))
        fprintf(ph->traffic, "%s: %s (%lu bytes)\n", ts, stage, static_cast<unsigned long>(len));
    if (payload != nullptr)
        utilHexDump(ph->traffic, payload, static_cast<int>(len));
    fflush(ph->traffic);
}

// Dumps PLEN_SIG_PREAMBLE_LEN bytes and shows the frame's sigId and sigLen in place of type and
// payload length.
void plenLogSigPreamble(PLEN_HANDLE* ph, const char* stage, const uint8_t* bytes, const PLEN_FRAME* frame)
{
    if (ph->traffic != nullptr)
        logEntry(ph, bytes, PLEN_SIG_PREAMBLE_LEN, "%s peer=%s seqno=%lu id=%lu len=%lu\n", stage, ph->ident,
                 static_cast<unsigned long>(frame->seqno), static_cast<unsigned long>(frame->sigId),
                 static_cast<unsigned long>(frame->sigLen));
}
