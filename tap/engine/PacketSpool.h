// The spool file of a retrieval: every packet as it arrived, one record each, read
// back once through a large buffer by the decoding pass.
//
// A record is a fixed head in the protocol's own layout (only the run that wrote the
// file reads it) followed by the packet's samples; the protocol's spool form
// (SpoolDecoder.h) writes and reads it with the helpers here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Results of reading a record besides its size.
inline constexpr int kSpoolEnd = -1000;       // no more records
inline constexpr int kSpoolNoMemory = -2000;  // the data buffer cannot be allocated
inline constexpr int kSpoolReadError = -3000; // a read failed or a record was cut short

// Appends one record: headBytes of head, then dataBytes of data, in one gathered
// write where the system takes it whole.  Returns headBytes + dataBytes, or -1 when
// the write fails; *written (when given) receives the bytes of the record that went
// out.
int64_t WriteSpoolRecord(int fd, const void* head, std::size_t headBytes, const void* data, std::size_t dataBytes,
                         std::size_t* written = nullptr);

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

// Reads the fixed head of the next record: 0, kSpoolEnd when the file ends before
// it, kSpoolReadError when a read fails or the head is cut short.
int ReadSpoolHead(CPacketFileReader& reader, void* head, std::size_t bytes);

// Reads a record's bytes of data into data, rounded up to whole 32-bit words (the
// buffer is reused from record to record): 0, kSpoolNoMemory or kSpoolReadError.
int ReadSpoolData(CPacketFileReader& reader, std::vector<int32_t>& data, std::size_t bytes);
