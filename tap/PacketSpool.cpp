/*
 * Writes spool records with one gathered write each and reads them back in order through a
 * reusable buffer of 512000 bytes. Open must run before Read, since Open allocates that buffer.
 * ReadPacketRecord takes a header and then its data through Read, which refills the buffer
 * whenever it runs empty.
 */
#include "tap/PacketSpool.h"

#include "tap/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/uio.h>
#include <unistd.h>

int64_t WritePacketRecord(int fd, const SpoolPacketHeader& header, const void* data)
{
    // One gathered write per packet keeps the reception loop to one system call; a
    // partial write is finished piece by piece.
    iovec parts[2] = {{const_cast<SpoolPacketHeader*>(&header), sizeof header},
                      {const_cast<void*>(data), header.dataBytes}};
    ssize_t written;
    do {
        written = ::writev(fd, parts, 2);
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return -1;

    // For example, with dataBytes 200, a first writev of 100 bytes gives headerDone 40 and
    // dataDone 60, so WriteAll is left 0 header bytes and 140 data bytes.
    const std::size_t done = static_cast<std::size_t>(written);
    const std::size_t headerDone = std::min(done, sizeof header);
    const std::size_t dataDone = done - headerDone;
    if (!WriteAll(fd, reinterpret_cast<const char*>(&header) + headerDone, sizeof header - headerDone) ||
        !WriteAll(fd, static_cast<const char*>(data) + dataDone, header.dataBytes - dataDone))
        return -1;
    return kSpoolHeaderBytes + static_cast<int64_t>(header.dataBytes);
}

bool CPacketFileReader::Open(int fd)
{
    m_fd = fd;
    if (!m_buffer)
        m_buffer.reset(new unsigned char[kBufferSize]);
    m_position = 0;
    m_valid = 0;
    m_failed = false;
    return Fill();
}

// Position and length are reset before reading, so after a failed read the buffer holds nothing.
bool CPacketFileReader::Fill()
{
    m_position = 0;
    m_valid = 0;
    ssize_t got;
    do {
        got = ::read(m_fd, m_buffer.get(), kBufferSize);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_failed = true;
        return false;
    }
    m_valid = static_cast<std::size_t>(got);
    return true;
}

bool CPacketFileReader::Read(void* destination, std::size_t count, std::size_t* got)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    *got = 0;
    while (count > 0 && !m_failed && m_buffer) {
        // A refill that fails, or that reads 0 bytes at the end of the file, ends the loop; Read
        // then returns true with a short *got unless the read failed.
        if (m_position == m_valid && (!Fill() || m_valid == 0))
            break;
        const std::size_t step = std::min(count, m_valid - m_position);
        std::memcpy(out, m_buffer.get() + m_position, step);
        m_position += step;
        out += step;
        count -= step;
        *got += step;
    }
    return !m_failed;
}

int64_t ReadPacketRecord(CPacketFileReader& reader, SpoolRecord& record)
{
    std::size_t got = 0;
    if (!reader.Read(&record.header, sizeof record.header, &got))
        return kSpoolReadError;
    // Zero bytes at a record boundary is a clean end, while part of a header means the file was
    // cut short.
    if (got == 0)
        return kSpoolEnd;
    if (got != sizeof record.header)
        return kSpoolReadError;

    const std::size_t bytes = record.header.dataBytes;
    try {
        // Rounds up to whole words: 10 data bytes need (10 + 3) / 4 = 3 words.
        record.data.resize((bytes + sizeof(int32_t) - 1) / sizeof(int32_t));
    } catch (const std::bad_alloc&) {
        return kSpoolNoMemory;
    }
    if (!reader.Read(record.data.data(), bytes, &got) || got != bytes)
        return kSpoolReadError;
    return kSpoolHeaderBytes + static_cast<int64_t>(bytes);
}
