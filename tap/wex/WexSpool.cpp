/*
 * Writes and reads back the spool records of a Wex retrieval, and turns each record read back into
 * the generic packet that the decoding pass uses. A record is the fixed 40-byte header followed by
 * header.dataBytes of data. CWexSpoolForm keeps one SpoolRecord and reuses it for every read. The
 * name views and the samples pointer that ReadPacket hands out point into that record, so they
 * hold only until the next ReadPacket.
 */
#include "tap/wex/WexSpool.h"

#include "wex/wex.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// The Wex data type of 32-bit integer samples.
constexpr uint8_t kInt32DataType = 3;

// Views a fixed-size name field up to its first NUL, or all N characters when there is none, so an
// 8-character station name that fills its field is not read past the array.
template <std::size_t N>
std::string_view NamePart(const char (&text)[N])
{
    return std::string_view(text, strnlen(text, N));
}

} // namespace

int64_t WritePacketRecord(int fd, const SpoolPacketHeader& header, const void* data)
{
    return WriteSpoolRecord(fd, &header, sizeof header, data, header.dataBytes);
}

int64_t ReadPacketRecord(CPacketFileReader& reader, SpoolRecord& record)
{
    int result = ReadSpoolHead(reader, &record.header, sizeof record.header);
    if (result == 0)
        result = ReadSpoolData(reader, record.data, record.header.dataBytes);
    // Any nonzero code from the head or data read is passed through unchanged; dataBytes is
    // widened before adding, so 40 + 400 gives 440 for 100 samples and a size near 4 GiB does not
    // wrap.
    return result == 0 ? kSpoolHeaderBytes + static_cast<int64_t>(record.header.dataBytes) : result;
}

int64_t CWexSpoolForm::ReadPacket(CPacketFileReader& reader, SpoolPacket& packet)
{
    const int64_t size = ReadPacketRecord(reader, m_record);
    if (size < 0)
        return size;
    const SpoolPacketHeader& header = m_record.header;
    packet.station = NamePart(header.station);
    packet.channel = NamePart(header.channel);
    packet.location = NamePart(header.location);
    packet.firstTime = header.firstTime;
    packet.interval = wexSampleInterval(header.rateFactor, header.rateMultiplier);
    packet.sampleCount = header.sampleCount;
    packet.sampleSize = header.sampleSize;
    // With 10 samples the data must be exactly 40 bytes of type 3, else samples stays null; both
    // sides are widened so the product cannot overflow.
    const bool int32Samples = header.dataType == kInt32DataType &&
                              static_cast<int64_t>(header.dataBytes) == 4 * static_cast<int64_t>(header.sampleCount);
    packet.samples = int32Samples ? m_record.Samples() : nullptr;
    return size;
}

bool CWexSpoolForm::Follows(const WfdiscRow& row, const SpoolPacket& packet) const
{
    const double gap = std::fabs(packet.firstTime - row.endtime);
    return 0.9 * packet.interval <= gap && gap <= 1.1 * packet.interval;
}
