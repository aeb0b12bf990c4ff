/*
 * Tests DecodeSpool and FinishWriters. DecodeSpool reads spooled packet records and appends each
 * usable one to the writer whose stream name it matches; FinishWriters then writes the table rows.
 * DecodeRig keeps the order of calls: AddWriter for each wanted stream, Spool for each packet,
 * then Decode. Decode rewinds the spool, runs the pass and finishes the writers only when the pass
 * returns Done; Rows then parses the table's fixed columns. Each rig has its own scratch folder,
 * so no case sees another's data files or table.
 */
#include "tap/engine/SpoolDecoder.h"
#include "tap/wex/WexSpool.h"

#include "tap_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// By default a packet has one sample per second, four-byte samples of data type 3, and a data
// length taken from its count.
struct Packet {
    const char* station;
    const char* channel;
    const char* location;
    double firstTime;
    int32_t count;
    int16_t rateFactor = 1; // samples per second with multiplier 1
    uint8_t sampleSize = 4;
    uint8_t dataType = 3;
    // A value of zero or more gives a length that disagrees with the count, for the skip tests.
    int32_t dataBytes = -1; // -1: four bytes per sample
};

// One table row as the decoding pass wrote it.
struct TableRow {
    std::string chan;
    double time;
    int nsamp;
    double samprate;
    std::string datatype;
    long long foff;
};

// Spools packets, decodes them into the writers and reads the table back.
class DecodeRig {
public:
    void AddWriter(const char* station, const char* channel, const char* location, double rate = 1)
    {
        // rate is the catalogue's; the rows take the packets' own rate, as
        // RowTakesDatatypeAndRateFromItsPackets checks.
        writers.push_back(MakeStreamWriter(dir.path(), station, channel, location, rate));
    }

    void Spool(const Packet& p, int32_t firstValue = 0)
    {
        // The spool is opened and truncated on the first packet, so every rig starts from an empty
        // file.
        if (spoolFd < 0)
            spoolFd = ::open(dir.file("spool").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        SpoolPacketHeader header;
        header.firstTime = p.firstTime;
        header.sampleCount = p.count;
        header.dataBytes = static_cast<uint32_t>(p.dataBytes >= 0 ? p.dataBytes : 4 * p.count);
        header.rateFactor = p.rateFactor;
        // With multiplier 1, the rate is rateFactor samples per second.
        header.rateMultiplier = 1;
        header.dataType = p.dataType;
        header.sampleSize = p.sampleSize;
        std::snprintf(header.station, sizeof header.station, "%s", p.station);
        std::snprintf(header.channel, sizeof header.channel, "%s", p.channel);
        std::snprintf(header.location, sizeof header.location, "%s", p.location);
        // Enough 32-bit words to cover dataBytes, rounding up: 12 bytes give 3 words and 400 bytes
        // give 100.
        std::vector<int32_t> data((header.dataBytes + 3) / 4);
        for (std::size_t k = 0; k < data.size(); ++k)
            data[k] = firstValue + static_cast<int32_t>(k);
        ASSERT_GT(WritePacketRecord(spoolFd, header, data.data()), 0);
    }

    DecodeOutcome Decode(int byteOrder = 0)
    {
        ::lseek(spoolFd, 0, SEEK_SET);
        CPacketFileReader reader;
        reader.Open(spoolFd);
        // No skip callback is given here.
        const DecodeOutcome outcome = DecodeSpool(reader, form, writers, byteOrder, Table(), nullptr);
        // The writers are finished only after a Done pass, so a failed pass leaves no table.
        if (outcome.result == DecodeResult::Done)
            counted = FinishWriters(writers, Table());
        return outcome;
    }

    std::string Table() const { return dir.file("t.wfdisc"); }

    std::vector<TableRow> Rows() const
    {
        std::vector<TableRow> rows;
        // Each line is cut at fixed character positions. chan keeps its padding blanks, as the
        // expected "BHN     " shows.
        for (const std::string& line : ReadTableLines(Table()))
            rows.push_back({line.substr(7, 8), std::stod(line.substr(16, 17)), std::stoi(line.substr(79, 8)),
                            std::stod(line.substr(88, 11)), line.substr(143, 2), std::stoll(line.substr(246, 10))});
        return rows;
    }

    ~DecodeRig()
    {
        if (spoolFd >= 0)
            ::close(spoolFd);
    }

    ScratchFolder dir{"taptest"};
    CWriterArray writers;
    CWexSpoolForm form;
    int spoolFd = -1;
    int counted = 0;
};

} // namespace

TEST(Decoding, RowGoesOnWithinATenthOfAnIntervalEitherWay)
{
    // The first packet ends at 9 (10 samples at 1 per second from 0), where the
    // bounds themselves come out exactly.
    const struct {
        double distance; // of the second packet from the row's last sample, in intervals
        std::size_t rows;
    } cases[] = {{1.0, 1}, {0.95, 1}, {1.05, 1}, {0.9, 1}, {1.1, 1}, {-1.0, 1},
                 {1.2, 2}, {0.5, 2},  {0.0, 2},  {0.85, 2}, {1.15, 2}};
    // The row ends at 9 with one-second intervals. A second packet at distances 0.9 to 1.1 joins
    // the row, while 0.85, 1.15, 1.2, 0.5 and 0 start a second row.
    for (const auto& c : cases) {
        DecodeRig rig;
        rig.AddWriter("ABC", "BHZ", "00");
        rig.Spool({"ABC", "BHZ", "00", 0.0, 10});
        rig.Spool({"ABC", "BHZ", "00", 9.0 + c.distance, 5});
        ASSERT_EQ(rig.Decode().result, DecodeResult::Done);
        const std::vector<TableRow> rows = rig.Rows();
        ASSERT_EQ(rows.size(), c.rows) << c.distance;
        if (c.rows == 1) {
            EXPECT_EQ(rows[0].nsamp, 15) << c.distance;
        } else {
            EXPECT_EQ(rows[0].nsamp, 10);
            EXPECT_EQ(rows[1].nsamp, 5);
            EXPECT_EQ(rows[1].time, 9.0 + c.distance);
            // The second row starts in the data file after the first row's 10 four-byte samples,
            // at byte 40.
            EXPECT_EQ(rows[1].foff, 40);
        }
    }
}

TEST(Decoding, PacketsFindTheirWriterByFullNameIgnoringCase)
{
    DecodeRig rig;
    // Seven-letter station names that differ only in their last letter, to show the whole name is
    // compared.
    rig.AddWriter("ABCDEFG", "bhz", "00");
    rig.AddWriter("ABCDEFH", "BHZ", "00");
    rig.AddWriter("XYZ", "BHN", "");
    // "abcdefg"/"BHZ" reaches the writer made as "ABCDEFG"/"bhz", although both parts differ in
    // case.
    rig.Spool({"abcdefg", "BHZ", "00", 1000.0, 3}, 100);
    rig.Spool({"ABCDEFH", "bhz", "00", 1000.0, 4}, 200);
    rig.Spool({"ABCDEFG", "BHZ", "10", 1000.0, 9}); // another location: not ticked
    rig.Spool({"QQQ", "BHZ", "00", 1000.0, 9});     // a station nobody asked for
    // A packet with two blank locations reaches the writer made with an empty location.
    rig.Spool({"xyz", "bhn", "  ", 1000.0, 2}, 300);
    ASSERT_EQ(rig.Decode().result, DecodeResult::Done);
    // Three streams received data, so three rows. The other location and the unknown station add
    // nothing.
    EXPECT_EQ(rig.counted, 3);

    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nsamp, 3);
    EXPECT_EQ(rows[1].nsamp, 4);
    EXPECT_EQ(rows[2].chan, "BHN     ");
    // File sizes are samples times four: 3, 4 and 2 samples give 12, 16 and 8 bytes.
    EXPECT_EQ(fileContents(rig.dir.file("ABCDEFG.bhz.00.w")).size(), 12u);
    EXPECT_EQ(fileContents(rig.dir.file("ABCDEFH.BHZ.00.w")).size(), 16u);
    // The empty location appears as two blanks in the file name.
    EXPECT_EQ(fileContents(rig.dir.file("XYZ.BHN.  .w")).size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("QQQ.BHZ.00.w")));

    // Two streams whose names differ only in case keep their data apart.
    DecodeRig twins;
    twins.AddWriter("ABC", "BHZ", "00");
    twins.AddWriter("abc", "BHZ", "00");
    // When both cases exist, each packet goes to the writer whose name matches exactly: 3 samples
    // to "abc", 4 to "ABC".
    twins.Spool({"abc", "BHZ", "00", 1000.0, 3}, 100);
    twins.Spool({"ABC", "BHZ", "00", 1000.0, 4}, 200);
    ASSERT_EQ(twins.Decode().result, DecodeResult::Done);
    EXPECT_EQ(twins.counted, 2);
    EXPECT_EQ(fileContents(twins.dir.file("ABC.BHZ.00.w")).size(), 16u);
    EXPECT_EQ(fileContents(twins.dir.file("abc.BHZ.00.w")).size(), 12u);
}

TEST(Decoding, UnusablePacketsAreSkippedAndCounted)
{
    DecodeRig rig;
    rig.AddWriter("ABC", "BHZ", "00");
    rig.Spool({"ABC", "BHZ", "00", 1000.0, 10});
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 0});                       // no samples: valid, nothing to add
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 5, 1, 4, 2});              // 16-bit data
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 5, 1, 4, 3, 12});          // fewer bytes than samples
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 5, 1, 4, 3, 400});         // more bytes than samples
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 5, 0});                    // no sample interval
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 5});
    std::vector<int> heard;
    ::lseek(rig.spoolFd, 0, SEEK_SET);
    CPacketFileReader reader;
    reader.Open(rig.spoolFd);
    // The callback hears the running count of skipped packets, once for each skip.
    const DecodeOutcome outcome =
        DecodeSpool(reader, rig.form, rig.writers, 0, rig.Table(), [&](int skipped) { heard.push_back(skipped); });
    ASSERT_EQ(outcome.result, DecodeResult::Done);
    EXPECT_EQ(outcome.skippedPackets, 4);
    // Four skips: the 16-bit, the short, the oversized and the zero-rate packet. The empty packet
    // is not counted.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(FinishWriters(rig.writers, rig.Table()), 1);
    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 1u);
    // 10 samples from 1000, plus the last packet's 5 from 1010, which continue the row at one per
    // second.
    EXPECT_EQ(rows[0].nsamp, 15);
}

TEST(Decoding, RowTakesDatatypeAndRateFromItsPackets)
{
    DecodeRig rig;
    rig.AddWriter("ABC", "BHZ", "00", 40); // the catalogue's rate, overruled by the packets
    // rateFactor 2 makes two samples per second, so 10 samples end at 1004.5 and a packet at 1005
    // continues in time.
    rig.Spool({"ABC", "BHZ", "00", 1000.0, 10, 2});
    rig.Spool({"ABC", "BHZ", "00", 1005.0, 10, 2, 2}); // same stream, now 2-byte samples
    rig.Spool({"ABC", "BHZ", "00", 1010.0, 10, 4, 2}); // and a new rate
    // With byte order 1 the datatypes come out as "s4" and "s2".
    ASSERT_EQ(rig.Decode(1).result, DecodeResult::Done);
    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].datatype, "s4");
    EXPECT_EQ(rows[0].samprate, 2.0);
    // The change of sample size starts a new row even though the time continues.
    EXPECT_EQ(rows[1].datatype, "s2");
    EXPECT_EQ(rows[1].foff, 40);
    EXPECT_EQ(rows[2].samprate, 4.0);
    // 60 is the first row's 40 bytes plus the second row's 10 two-byte samples.
    EXPECT_EQ(rows[2].foff, 60);
}

TEST(Decoding, DatatypeWithoutWordSizeStopsBeforeWriting)
{
    DecodeRig rig;
    rig.AddWriter("ABC", "BHZ", "00");
    // Sample size 3 has no datatype, so the pass stops with DataFileError before creating the data
    // file or the table.
    rig.Spool({"ABC", "BHZ", "00", 1000.0, 10, 1, 3});
    EXPECT_EQ(rig.Decode().result, DecodeResult::DataFileError);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("ABC.BHZ.00.w")));
    EXPECT_FALSE(std::filesystem::exists(rig.Table()));
}

TEST(Decoding, RowIsClosedBeforeItsSampleCountOutgrowsTheColumn)
{
    DecodeRig rig;
    rig.AddWriter("ABC", "BHZ", "00");
    // The row is primed by hand as if it already held kMaxRowSamples - 5 samples at one per
    // second, ending at endtime.
    WfdiscRow& row = rig.writers[0]->row;
    row.time = 1000.0;
    row.nsamp = kMaxRowSamples - 5;
    row.samprate = 1.0f;
    row.endtime = row.time + row.nsamp - 1;
    std::snprintf(row.datatype, sizeof row.datatype, "i4");
    // The packet continues the row exactly in time, but 10 more samples would pass kMaxRowSamples,
    // so a new row starts.
    rig.Spool({"ABC", "BHZ", "00", row.endtime + 1, 10});
    ASSERT_EQ(rig.Decode().result, DecodeResult::Done);
    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nsamp, kMaxRowSamples - 5);
    EXPECT_EQ(rows[1].nsamp, 10);
}
