// The spool record of a Wex retrieval: the packet's header fields that the decoding
// pass needs, in this program's own layout, followed by the packet's data bytes.
#pragma once

#include "tap/engine/PacketSpool.h"
#include "tap/engine/SpoolDecoder.h"

#include <cstdint>
#include <vector>

struct SpoolPacketHeader {
    double firstTime = 0;   // epoch seconds of the first sample
    int32_t sampleCount = 0;
    uint32_t dataBytes = 0; // bytes of data that follow the header
    int16_t rateFactor = 0;
    int16_t rateMultiplier = 0;
    uint8_t dataType = 0;   // the Wex data type code; 3 = 32-bit integers
    uint8_t sampleSize = 0; // bytes per sample on the server: the width written out
    uint8_t reserved[2] = {};
    char station[8] = {};   // NUL-terminated stream name parts
    char channel[4] = {};
    char location[4] = {};
};
static_assert(sizeof(SpoolPacketHeader) == 40, "the spool header has no padding");

inline constexpr int kSpoolHeaderBytes = static_cast<int>(sizeof(SpoolPacketHeader));

// Appends one record.  Returns the header size plus header.dataBytes, or -1 when the
// write fails.
int64_t WritePacketRecord(int fd, const SpoolPacketHeader& header, const void* data);

// One record read back; its data buffer is reused from record to record.
struct SpoolRecord {
    SpoolPacketHeader header;
    std::vector<int32_t> data; // header.dataBytes bytes, rounded up to whole words

    const int32_t* Samples() const { return data.data(); }
};

// Reads the next record.  Returns the header size plus its data bytes, kSpoolEnd at
// the end of the file, kSpoolNoMemory or kSpoolReadError.
int64_t ReadPacketRecord(CPacketFileReader& reader, SpoolRecord& record);

// The records as the decoding pass reads them: a packet continues a row when its first
// sample lies 0.9 to 1.1 sample intervals (both included) from the row's last one,
// before or after it; only data of 32-bit integers (Wex data type 3), four bytes a
// sample, are samples.
class CWexSpoolForm : public SpoolForm {
public:
    int64_t ReadPacket(CPacketFileReader& reader, SpoolPacket& packet) override;
    bool Follows(const WfdiscRow& row, const SpoolPacket& packet) const override;

private:
    SpoolRecord m_record;
};
