/*
 * Checks that packet records written to a spool file with WritePacketRecord come back through
 * CPacketFileReader and ReadPacketRecord. Each test writes into a fresh, truncated file and
 * rewinds the fixture's one descriptor to its start. It then opens a reader on that descriptor and
 * reads record by record. ReadPacketRecord returns a record's byte count, kSpoolEnd once the file
 * is used up, or kSpoolReadError. The fixture owns the scratch folder and the descriptor, which
 * TearDown closes.
 */
#include "tap/engine/PacketSpool.h"
#include "tap/wex/WexSpool.h"

#include "tap_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// Fills a header whose dataBytes matches four bytes per sample, so Header(1037, ...) gives 4148
// data bytes. The station text depends on the count (count % 7), so neighbouring records usually
// differ in it.
SpoolPacketHeader Header(int32_t sampleCount, double firstTime)
{
    SpoolPacketHeader header;
    header.firstTime = firstTime;
    header.sampleCount = sampleCount;
    header.dataBytes = 4u * static_cast<uint32_t>(sampleCount);
    header.dataType = 3;
    header.sampleSize = 4;
    std::snprintf(header.station, sizeof header.station, "ST%d", sampleCount % 7);
    return header;
}

// A spool file in a scratch folder, written and then read from its start.
class SpoolFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_TRUNC empties the file, so a test reads back only the records it wrote itself.
        fd = ::open(dir.file("spool").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { ::close(fd); }

    // Writing leaves the offset at the file's end, so the tests call this between writing and
    // opening the reader.
    void Rewind() { ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0); }

    ScratchFolder dir{"taptest"};
    int fd = -1;
};

} // namespace

TEST_F(SpoolFile, RecordsComeBackAcrossTheBufferBoundary)
{
    // Records of a header and 4 * n bytes; a few hundred of them span several 512000-byte
    // buffers with records cut at each boundary.  Some carry no samples at all.
    std::vector<SpoolPacketHeader> headers;
    int64_t total = 0;
    // Every fifth record (i = 0, 5, 10, ...) has no samples. The others hold 1000 to 2499 samples:
    // i = 1 gives 1037 samples, a record of kSpoolHeaderBytes + 4148 bytes. Writing stops once the
    // total reaches three buffers.
    for (int i = 0; total < 3 * static_cast<int64_t>(CPacketFileReader::kBufferSize); ++i) {
        const int32_t count = (i % 5 == 0) ? 0 : 1000 + (i * 37) % 1500;
        headers.push_back(Header(count, 1000.0 + i));
        std::vector<int32_t> data(static_cast<std::size_t>(count));
        // Each sample encodes its record and position as i * 100000 + k, so a value read from the
        // wrong record or offset fails with a recognisable number.
        for (int32_t k = 0; k < count; ++k)
            data[static_cast<std::size_t>(k)] = i * 100000 + k;
        ASSERT_EQ(WritePacketRecord(fd, headers.back(), data.data()), kSpoolHeaderBytes + 4 * count);
        total += kSpoolHeaderBytes + 4 * count;
    }
    Rewind();

    CPacketFileReader reader;
    ASSERT_TRUE(reader.Open(fd));
    SpoolRecord record;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const int32_t count = headers[i].sampleCount;
        ASSERT_EQ(ReadPacketRecord(reader, record), kSpoolHeaderBytes + 4 * count) << i;
        EXPECT_EQ(record.header.firstTime, headers[i].firstTime);
        EXPECT_STREQ(record.header.station, headers[i].station);
        for (int32_t k = 0; k < count; ++k)
            ASSERT_EQ(record.Samples()[k], static_cast<int32_t>(i) * 100000 + k) << i << ":" << k;
    }
    // A second read after the end still gives kSpoolEnd, not an error.
    EXPECT_EQ(ReadPacketRecord(reader, record), kSpoolEnd);
    EXPECT_EQ(ReadPacketRecord(reader, record), kSpoolEnd);
}

TEST_F(SpoolFile, EmptyFileHasNoRecords)
{
    CPacketFileReader reader;
    // An empty file still opens, and its first read is already the end.
    EXPECT_TRUE(reader.Open(fd));
    SpoolRecord record;
    EXPECT_EQ(ReadPacketRecord(reader, record), kSpoolEnd);
}

TEST_F(SpoolFile, RecordCutShortIsAReadError)
{
    const std::vector<int32_t> data(10, 7);
    ASSERT_GT(WritePacketRecord(fd, Header(10, 1.0), data.data()), 0);
    // Keeps the header and 20 data bytes, five of the ten samples, so the header reads but its
    // data falls short.
    ASSERT_EQ(::ftruncate(fd, kSpoolHeaderBytes + 20), 0);
    Rewind();

    CPacketFileReader reader;
    ASSERT_TRUE(reader.Open(fd));
    SpoolRecord record;
    EXPECT_EQ(ReadPacketRecord(reader, record), kSpoolReadError);
}

TEST_F(SpoolFile, FailedReadIsAReadErrorNotTheEnd)
{
    // The same file opened write-only makes Open fail. A read on that reader must then report
    // kSpoolReadError, so a failure is not taken for an empty spool.
    const int writeOnly = ::open(dir.file("spool").c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    CPacketFileReader reader;
    EXPECT_FALSE(reader.Open(writeOnly));
    SpoolRecord record;
    EXPECT_EQ(ReadPacketRecord(reader, record), kSpoolReadError);
    ::close(writeOnly);
}
