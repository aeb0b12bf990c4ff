/*
 * Writes spool records with one gathered write each, and reads them back in order through a buffer
 * that is reused. CPacketFileReader refills the buffer whenever Read drains it and remembers a
 * failed read. ReadSpoolHead and ReadSpoolData build on Read and turn short or failed reads into
 * the kSpool codes.
 */
#include "tap/engine/PacketSpool.h"

#include "tap/engine/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>

int64_t WriteSpoolRecord(int fd, const void* head, std::size_t headBytes, const void* data, std::size_t dataBytes,
                         std::size_t* written)
{
    // One gathered write per packet keeps the reception loop to one system call; a
    // partial write is finished piece by piece.
    iovec parts[2] = {{const_cast<void*>(head), headBytes}, {const_cast<void*>(data), dataBytes}};
    ssize_t first;
    do {
        first = WriteParts(fd, parts, 2);
    } while (first < 0 && errno == EINTR);

    // The first write fills the head before the data. Example: with 16 head bytes and 400 data
    // bytes, a first write of 100 finishes the head and 84 data bytes, so WriteAll sends the last
    // 316.
    const std::size_t done = first < 0 ? 0 : static_cast<std::size_t>(first);
    const std::size_t headDone = std::min(done, headBytes);
    const std::size_t dataDone = done - headDone;
    std::size_t headRest = 0;
    std::size_t dataRest = 0;
    // A failed first write skips both WriteAll calls, so *written reports 0.
    const bool whole = first >= 0 &&
                       WriteAll(fd, static_cast<const char*>(head) + headDone, headBytes - headDone, &headRest) &&
                       WriteAll(fd, static_cast<const char*>(data) + dataDone, dataBytes - dataDone, &dataRest);
    if (written != nullptr)
        *written = done + headRest + dataRest;
    return whole ? static_cast<int64_t>(headBytes + dataBytes) : -1;
}

bool CPacketFileReader::Open(int fd)
{
    m_fd = fd;
    // The buffer is allocated only once and is kept for later opens.
    if (!m_buffer)
        m_buffer.reset(new unsigned char[kBufferSize]);
    m_position = 0;
    m_valid = 0;
    m_failed = false;
    return Fill();
}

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
        // A drained buffer is refilled. A refill that fails, or that reads nothing at the end of
        // the file, ends the copy with what was already delivered.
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

int ReadSpoolHead(CPacketFileReader& reader, void* head, std::size_t bytes)
{
    std::size_t got = 0;
    if (!reader.Read(head, bytes, &got))
        return kSpoolReadError;
    // Nothing at all before the head is a clean end; only part of a head is a cut record.
    if (got == 0)
        return kSpoolEnd;
    return got == bytes ? 0 : kSpoolReadError;
}

int ReadSpoolData(CPacketFileReader& reader, std::vector<int32_t>& data, std::size_t bytes)
{
    try {
        // Example: 10 bytes need 3 words, and the read fills only 10 of their 12 bytes.
        data.resize((bytes + sizeof(int32_t) - 1) / sizeof(int32_t));
    } catch (const std::bad_alloc&) {
        return kSpoolNoMemory;
    }
    std::size_t got = 0;
    return reader.Read(data.data(), bytes, &got) && got == bytes ? 0 : kSpoolReadError;
}
