// The spool file of a retrieval: every time-series packet as it arrived, read back
// once through a large buffer by the decoding pass.
//
// A record is a fixed header followed by the packet's data bytes.  Only the run that
// wrote the file reads it, so the header is this program's own layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Results of ReadPacketRecord besides a record's size.
inline constexpr int kSpoolEnd = -1000;       // no more records
inline constexpr int kSpoolNoMemory = -2000;  // the data buffer cannot be allocated
inline constexpr int kSpoolReadError = -3000; // a read failed or a record was cut short

// Appends one record.  Returns the header size plus header.dataBytes, or -1 when the
// write fails.
int64_t WritePacketRecord(int fd, const SpoolPacketHeader& header, const void* data);

// Reads a file through a buffer of 512000 bytes, so a retrieval of any size needs
// memory for one packet at a time.  The descriptor is not owned.
class CPacketFileReader {
public:
    static constexpr std::size_t kBufferSize = 512000;

    virtual ~CPacketFileReader() = default;

    // Remembers fd, empties the buffer and fills it once; true when that read worked.
    bool Open(int fd);
    // Copies up to count bytes, refilling as often as needed; *got receives the bytes
    // delivered, fewer than count only at the end of the file or after a failed read.
    // False once a read has failed.
    bool Read(void* destination, std::size_t count, std::size_t* got);
    // Reads the next stretch of the file into the buffer; false when the read fails
    // (the buffer is empty then).
    bool Fill();
    bool Failed() const { return m_failed; }

private:
    std::unique_ptr<unsigned char[]> m_buffer;
    int m_fd = -1;
    std::size_t m_position = 0;
    std::size_t m_valid = 0;
    bool m_failed = false;
};

// One record read back; its data buffer is reused from record to record.
struct SpoolRecord {
    SpoolPacketHeader header;
    std::vector<int32_t> data; // header.dataBytes bytes, rounded up to whole words

    const int32_t* Samples() const { return data.data(); }
};

// Reads the next record.  Returns the header size plus its data bytes, kSpoolEnd at
// the end of the file, kSpoolNoMemory or kSpoolReadError.
int64_t ReadPacketRecord(CPacketFileReader& reader, SpoolRecord& record);
