#include "viewer/model/WfdiscSegment.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens a sample file for reading, or gives -1 when it is missing or not a plain file.
// A table can name anything: opening a named pipe would wait for a writer for good, and
// opening a device can act on it (a tape rewinds), so the kind is checked before the
// open, and again on what was opened in case the name changed hands in between. The
// open does not wait, in case that happened.
int OpenRegularFile(const std::string& path)
{
    struct stat named{};
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened{};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

CWfdiscSegment::CWfdiscSegment(const WfdiscRow& row) : m_row(row)
{
}

CWfdiscSegment::~CWfdiscSegment()
{
    CloseDataFile();
}

bool RowCanBeShown(const WfdiscRow& row)
{
    return row.time != WFDISC_NULL_ROW.time && row.samprate > 0 && row.nsamp >= 0;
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
    m_fd = OpenRegularFile(DataFilePath());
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
