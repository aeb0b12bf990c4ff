/*
 * Collects one channel's samples into a sample file and its wfdisc row, then appends the row as a
 * line to the table. StartRow resets the row's time, count and rate. Each AppendSamples converts
 * 32-bit samples to the datatype's 2- or 4-byte words, opens the sample file on first use, writes
 * them and advances nsamp and endtime. WriteWfdiscLine appends the formatted row and moves foff to
 * the bytes written so far, ready for the next row. The open descriptor and byte count persist
 * across rows until CloseDataFile, which the destructor also calls.
 */
#include "tap/engine/WfdiscWriter.h"

#include "tap/engine/FileIo.h"
#include "tap/engine/OutputFiles.h"
#include "tap/engine/SpoolDecoder.h"
#include "util/cssio.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Stores the low 16 or all 32 bits of each sample in the chosen byte order.
void ConvertSamples(const int32_t* samples, int32_t count, int wordSize, bool bigEndian, unsigned char* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t value = static_cast<uint32_t>(samples[i]);
        for (int b = 0; b < wordSize; ++b) {
            // For example, 0x01020304 with 4-byte words is stored as 01 02 03 04 big-endian and 04
            // 03 02 01 little-endian. With 2-byte words only 0x0304 is stored.
            const int shift = bigEndian ? 8 * (wordSize - 1 - b) : 8 * b;
            *out++ = static_cast<unsigned char>(value >> shift);
        }
    }
}

bool IsBigEndianCode(const char* datatype)
{
    // "s2" and "s4" are big-endian; any other first letter, as in "i2" or "i4", is treated as
    // little-endian.
    return datatype[0] == 's';
}

} // namespace

CWfdiscWriter::CWfdiscWriter(std::string folder)
    : row(WFDISC_NULL_ROW)
    , m_folder(std::move(folder))
{
}

CWfdiscWriter::~CWfdiscWriter()
{
    CloseDataFile();
}

bool CWfdiscWriter::OpenDataFile()
{
    // An open file is reused, so successive rows share it and m_dataBytes keeps counting.
    if (m_dataFd >= 0)
        return true;
    // A new file starts the byte count at 0.
    m_dataBytes = 0;
    if (m_files != nullptr) {
        const std::string name = m_files->ClaimSampleFileName(row.dfile);
        if (name.empty())
            return false;
        // The name the rule gave replaces the wanted one, cut to the size of the dfile column.
        std::snprintf(row.dfile, sizeof row.dfile, "%s", name.c_str());
        m_dataFd = m_files->CreateSampleFile(name);
        return m_dataFd >= 0;
    }
    // The name must pass IsPlainFileName before it is joined to the folder.
    if (!IsPlainFileName(row.dfile))
        return false;
    const std::string path = m_folder + "/" + row.dfile;
    m_dataFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return m_dataFd >= 0;
}

bool CWfdiscWriter::StartRow(const SpoolPacket& packet, float rate, const char* datatype)
{
    row.time = packet.firstTime;
    // endtime stays 0 until the first append.
    row.endtime = 0;
    row.nsamp = 0;
    row.samprate = rate;
    std::snprintf(row.datatype, sizeof row.datatype, "%s", datatype);
    return true;
}

int64_t CWfdiscWriter::AppendPacket(const SpoolPacket& packet, const char* datatype)
{
    return AppendSamples(packet.samples, packet.sampleCount, datatype);
}

int64_t CWfdiscWriter::AppendSamples(const int32_t* samples, int32_t count, const char* datatype)
{
    const int wordSize = cssioWordSize(datatype);
    // Bad input is rejected before any file is opened, so nothing is created or counted.
    if ((wordSize != 2 && wordSize != 4) || count < 0)
        return -1;
    if (!OpenDataFile())
        return -1;

    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(wordSize);
    // The scratch buffer only grows, so later packets reuse it.
    if (m_scratch.size() < bytes)
        m_scratch.resize(bytes);
    ConvertSamples(samples, count, wordSize, IsBigEndianCode(datatype), m_scratch.data());
    if (!WriteAll(m_dataFd, m_scratch.data(), bytes))
        return -1;
    m_dataBytes += static_cast<int64_t>(bytes);

    row.nsamp += count;
    // Double precision: a single-precision division puts the end of a day-long row
    // milliseconds late.
    row.endtime = row.time + static_cast<double>(row.nsamp - 1) / static_cast<double>(row.samprate);
    return static_cast<int64_t>(bytes);
}

int CWfdiscWriter::WriteWfdiscLine(const std::string& path)
{
    // An empty row writes nothing and still counts as success, leaving foff unchanged.
    if (row.nsamp == 0)
        return 0;
    char line[WFDISC_LINE_BYTES + 1];
    if (wfdiscFormatLine(&row, line, sizeof line) != static_cast<int>(WFDISC_LINE_BYTES))
        return -1;
    assert(std::strlen(line) == WFDISC_LINE_BYTES && line[WFDISC_LINE_LENGTH] == '\n');

    // The table is opened for appending and closed for each line.
    const int table = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (table < 0)
        return -1;
    const bool written = WriteAll(table, line, WFDISC_LINE_BYTES);
    if (::close(table) != 0 || !written)
        return -1;
    // The line just written carries the old foff; the next row starts at the current end of the
    // file.
    if (m_dataFd >= 0)
        row.foff = m_dataBytes;
    return 0;
}

void CWfdiscWriter::CloseDataFile()
{
    if (m_dataFd >= 0)
        ::close(m_dataFd);
    // The descriptor is reset to -1 even when none was open, so a second call closes nothing.
    m_dataFd = -1;
}
