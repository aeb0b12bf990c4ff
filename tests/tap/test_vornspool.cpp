// The Vorn tap's spool record and its rows: the record's bytes, reading it back, and
// the decoding pass with one sample file per row.
#include "tap/engine/FileIo.h"
#include "tap/engine/OutputFiles.h"
#include "tap/engine/SpoolDecoder.h"
#include "tap/vorn/VornSpool.h"
#include "tap/vorn/VornWriter.h"

#include "tap_files.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double kStart = 1117024496.0; // 2005-05-25 12:34:56

template <std::size_t N>
void SetName(char (&field)[N], const char* name)
{
    std::memset(field, 0, N);
    std::memcpy(field, name, strnlen(name, N));
}

// A record of count samples first, first + 1 ... at rate samples per second.
std::unique_ptr<VornPacketRecord> Record(const char* sta, const char* chan, double tofs, int count, double rate = 100,
                                         int flag = 0, int32_t first = 0)
{
    auto r = std::make_unique<VornPacketRecord>();
    SetName(r->sta, sta);
    SetName(r->chan, chan);
    SetName(r->instype, "demo");
    r->lat = 40.5f;
    r->lon = -10.25f;
    r->elev = 300;
    r->depth = 2;
    r->sint = static_cast<float>(1.0 / rate);
    r->calib = 1.5f;
    r->calper = 1.0f;
    r->vang = 90;
    r->hang = 45;
    r->tofs = tofs;
    r->tlast = tofs + (count - 1) * static_cast<double>(r->sint);
    r->flag = flag;
    r->nsamp = count;
    r->wrdsiz = 4;
    for (int i = 0; i < count; ++i)
        r->area[i] = first + i;
    r->samples = r->area;
    return r;
}

template <typename T>
T At(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A spool file in a scratch folder, read back from its start.
struct SpoolFile {
    SpoolFile() { fd.Reset(::open(dir.file("spool").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)); }
    std::string Bytes() const { return fileContents(dir.file("spool")); }
    void Rewind()
    {
        ::lseek(fd.Get(), 0, SEEK_SET);
        reader.Open(fd.Get());
    }
    void Write(const VornPacketRecord& record) { ASSERT_EQ(WriteVornRecord(fd.Get(), record), 0); }

    ScratchFolder dir{"vornspool"};
    UniqueFd fd;
    CPacketFileReader reader;
};

// One table row as the pass wrote it, with its file's samples (4 bytes each).
struct TableRow {
    std::string sta, chan;
    double time, endtime;
    int nsamp;
    std::string datatype, dfile;
    long long foff;
    std::vector<int32_t> samples;
};

// Records spooled, then decoded into writers of one run through the run's files, as
// the worker does.
struct RowRig {
    explicit RowRig(int timeFormat = 0)
        : timeFormat(timeFormat)
    {
    }
    void AddWriter(const std::string& station, const std::string& channel)
    {
        writers.push_back(std::make_unique<CVornWfdiscWriter>(spool.dir.path(), station, channel, timeFormat, names));
    }
    void Spool(std::unique_ptr<VornPacketRecord> record) { spool.Write(*record); }
    DecodeOutcome Decode()
    {
        spool.Rewind();
        CVornSpoolForm form;
        OutputFiles files(Table());
        for (auto& writer : writers)
            writer->UseOutputFiles(&files);
        const DecodeOutcome outcome = DecodeSpool(spool.reader, form, writers, 0, files.StagedTablePath(), nullptr);
        if (outcome.result == DecodeResult::Done) {
            EXPECT_GE(FinishWriters(writers, files.StagedTablePath()), 0);
            EXPECT_TRUE(files.Commit());
        }
        for (auto& writer : writers)
            writer->UseOutputFiles(nullptr);
        return outcome;
    }
    std::string Table() const { return spool.dir.file("t.wfdisc"); }
    std::vector<TableRow> Rows() const
    {
        std::vector<TableRow> rows;
        for (const std::string& line : ReadTableLines(Table())) {
            WfdiscRow row = WFDISC_NULL_ROW;
            ParseWfdiscRow(line, row);
            TableRow r{row.sta, row.chan, row.time, row.endtime, row.nsamp, row.datatype, row.dfile, row.foff, {}};
            const std::string bytes = fileContents(spool.dir.file(r.dfile));
            for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
                r.samples.push_back(At<int32_t>(bytes, at));
            rows.push_back(r);
        }
        return rows;
    }

    int timeFormat;
    SpoolFile spool;
    std::shared_ptr<CVornSampleNames> names = std::make_shared<CVornSampleNames>();
    CWriterArray writers;
};

std::vector<int32_t> Ramp(int32_t first, int count)
{
    std::vector<int32_t> ramp;
    for (int i = 0; i < count; ++i)
        ramp.push_back(first + i);
    return ramp;
}

} // namespace

TEST(VornSpool, RecordIsItsFieldsLittleEndianThenItsSamples)
{
    SpoolFile spool;
    auto record = Record("ABCDEFGH", "BHZ", kStart, 3, 80, 1, -1);
    SetName(record->chan, "LONGNAME");
    spool.Write(*record);
    const std::string bytes = spool.Bytes();
    ASSERT_EQ(bytes.size(), 88u + 12u);
    EXPECT_EQ(bytes.substr(0, 8), "ABCDEFGH");
    EXPECT_EQ(At<float>(bytes, 8), 40.5f);
    EXPECT_EQ(At<float>(bytes, 12), -10.25f);
    EXPECT_EQ(At<float>(bytes, 16), 300.0f);
    EXPECT_EQ(At<float>(bytes, 20), 2.0f);
    EXPECT_EQ(bytes.substr(24, 8), "LONGNAME");
    EXPECT_EQ(bytes.substr(32, 8), std::string("demo\0\0\0\0", 8));
    EXPECT_EQ(At<float>(bytes, 40), 0.0125f);
    EXPECT_EQ(At<float>(bytes, 44), 1.5f);
    EXPECT_EQ(At<float>(bytes, 48), 1.0f);
    EXPECT_EQ(At<float>(bytes, 52), 90.0f);
    EXPECT_EQ(At<float>(bytes, 56), 45.0f);
    EXPECT_EQ(At<double>(bytes, 60), kStart);
    EXPECT_EQ(At<double>(bytes, 68), kStart + 2 * static_cast<double>(0.0125f));
    EXPECT_EQ(bytes.substr(76, 12), std::string("\1\0\0\0\3\0\0\0\4\0\0\0", 12));
    EXPECT_EQ(bytes.substr(88), std::string("\xff\xff\xff\xff\0\0\0\0\1\0\0\0", 12));

    // Read back field for field.
    spool.Write(*Record("XY", "HHE", kStart + 1, 2));
    spool.Rewind();
    auto back = std::make_unique<VornPacketRecord>(); // zeroed, padding too
    ASSERT_EQ(ReadVornRecord(spool.reader, *back), 0);
    EXPECT_EQ(std::memcmp(back.get(), record.get(), offsetof(VornPacketRecord, samples)), 0);
    EXPECT_EQ(back->samples, back->area);
    EXPECT_EQ(std::vector<int32_t>(back->samples, back->samples + 3), Ramp(-1, 3));
    ASSERT_EQ(ReadVornRecord(spool.reader, *back), 0);
    EXPECT_STREQ(back->sta, "XY");
    EXPECT_EQ(back->nsamp, 2);
    EXPECT_EQ(ReadVornRecord(spool.reader, *back), kVornSpoolEnd);
}

TEST(VornSpool, AFailedWriteNamesItsField)
{
    // A file that may grow to 50 bytes: the write stops inside calper, the tenth field.
    SpoolFile spool;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 50;
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = WriteVornRecord(spool.fd.Get(), *Record("ABC", "BHZ", kStart, 3));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, -10);

    UniqueFd readOnly(::open(spool.dir.file("spool").c_str(), O_RDONLY));
    EXPECT_EQ(WriteVornRecord(readOnly.Get(), *Record("ABC", "BHZ", kStart, 3)), -1);
}

TEST(VornSpool, ARecordTheReaderWouldRefuseIsNeverWritten)
{
    // The record's own area holds more 2-byte samples than the spool takes: such a
    // record is refused whole, never spooled cut or left for the reader to refuse.
    SpoolFile spool;
    auto widest = Record("ABC", "BHZ", kStart, kVornSpoolMaxSamples);
    widest->wrdsiz = 2;
    spool.Write(*widest);
    const std::size_t bytes = spool.Bytes().size();
    EXPECT_EQ(bytes, 88u + 4u * kVornSpoolMaxSamples);
    auto over = Record("ABC", "BHZ", kStart, kVornSpoolMaxSamples + 1);
    over->wrdsiz = 2;
    EXPECT_EQ(WriteVornRecord(spool.fd.Get(), *over), kVornSpoolSamples);
    EXPECT_EQ(spool.Bytes().size(), bytes);

    spool.Rewind();
    auto back = std::make_unique<VornPacketRecord>();
    ASSERT_EQ(ReadVornRecord(spool.reader, *back), 0);
    EXPECT_EQ(std::vector<int32_t>(back->samples, back->samples + back->nsamp), Ramp(0, kVornSpoolMaxSamples));
    EXPECT_EQ(ReadVornRecord(spool.reader, *back), kVornSpoolEnd);
}

TEST(VornSpool, ReadFailuresAreNotTheEndOfTheFile)
{
    const struct {
        const char* name;
        std::size_t keep; // bytes of the record left in the file
        int32_t nsamp;
        int result;
    } cases[] = {
        {"cut in the station", 5, 3, -1},
        {"cut in tofs", 64, 3, -13},
        {"cut in the samples", 88 + 8, 3, kVornSpoolSamples},
        {"negative count", 88 + 12, -3, -16},
        {"8193 samples, refused before reading them", 88, kVornSpoolMaxSamples + 1, kVornSpoolSamples},
    };
    for (const auto& c : cases) {
        SpoolFile spool;
        auto record = Record("ABC", "BHZ", kStart, 3);
        spool.Write(*record);
        std::string bytes = spool.Bytes().substr(0, c.keep);
        if (bytes.size() >= 84)
            std::memcpy(bytes.data() + 80, &c.nsamp, 4);
        writeFileContents(spool.dir.file("spool"), bytes);
        spool.Rewind();
        auto back = std::make_unique<VornPacketRecord>();
        EXPECT_EQ(ReadVornRecord(spool.reader, *back), c.result) << c.name;
    }

    // A read that fails delivers no bytes either, and is no end of the file.
    SpoolFile spool;
    spool.Write(*Record("ABC", "BHZ", kStart, 3));
    UniqueFd writeOnly(::open(spool.dir.file("spool").c_str(), O_WRONLY));
    CPacketFileReader reader;
    EXPECT_FALSE(reader.Open(writeOnly.Get()));
    auto back = std::make_unique<VornPacketRecord>();
    EXPECT_EQ(ReadVornRecord(reader, *back), -1);
}

TEST(VornRows, ContinuityWithinATenthOfAMillisecondOrAFlag)
{
    RowRig rig;
    rig.AddWriter("ABC", "BHZ");
    const double interval = static_cast<double>(0.01f);
    double t = kStart;
    rig.Spool(Record("ABC", "BHZ", t, 100, 100, 0, 0));
    t += 100 * interval; // exactly one interval after the last sample: the same row
    rig.Spool(Record("ABC", "BHZ", t, 50, 100, 0, 100));
    t += 50 * interval + 0.00009; // within 0.0001 s: still the same row
    rig.Spool(Record("ABC", "BHZ", t, 50, 100, 0, 150));
    t += 50 * interval + 0.0002; // 0.0002 s late: a new row and a new file
    rig.Spool(Record("ABC", "BHZ", t, 10, 100, 0, 200));
    t += 10 * interval; // on time, but flagged: a new row
    rig.Spool(Record("ABC", "BHZ", t, 10, 100, 1, 210));
    const DecodeOutcome outcome = rig.Decode();
    ASSERT_EQ(outcome.result, DecodeResult::Done);
    EXPECT_EQ(outcome.skippedPackets, 0);

    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nsamp, 200);
    EXPECT_EQ(rows[0].samples, Ramp(0, 200));
    EXPECT_DOUBLE_EQ(rows[0].time, kStart);
    // The end is the last packet's last sample, not the start plus the count.
    EXPECT_NEAR(rows[0].endtime, kStart + 199 * interval + 0.00009, 1e-5);
    EXPECT_EQ(rows[1].nsamp, 10);
    EXPECT_EQ(rows[1].samples, Ramp(200, 10));
    EXPECT_EQ(rows[2].samples, Ramp(210, 10));
    for (const TableRow& row : rows) {
        EXPECT_EQ(row.foff, 0) << row.dfile;
        EXPECT_EQ(row.datatype, "i4");
        EXPECT_EQ(row.sta, "ABC");
    }
    EXPECT_EQ(rows[0].dfile, "20050525123456ABC-BHZ.w");
    EXPECT_EQ(rows[1].dfile, "20050525123458ABC-BHZ.w");
    // The flagged row starts within the same second: milliseconds keep its name apart.
    EXPECT_EQ(rows[2].dfile, "20050525123458.100ABC-BHZ.w");
}

TEST(VornRows, FileNamesInBothTimeFormats)
{
    SpoolPacket record;
    record.station = "ABC";
    record.channel = "BHZ";
    record.instype = "seismometer";
    record.firstTime = kStart;
    record.lastTime = kStart + 99 * 0.025;
    record.interval = 0.025;
    record.sampleCount = 100;
    record.calib = 1.5f;
    record.calper = 2.0f;
    WfdiscRow row;
    ASSERT_TRUE(FillWfdiscRow(row, record, "s2", 0));
    EXPECT_STREQ(row.dfile, "20050525123456ABC-BHZ.w");
    ASSERT_TRUE(FillWfdiscRow(row, record, "s2", 1));
    EXPECT_STREQ(row.dfile, "2005145123456.000ABC-BHZ.w");
    EXPECT_STREQ(row.sta, "ABC");
    EXPECT_STREQ(row.chan, "BHZ");
    EXPECT_STREQ(row.instype, "seismo");
    EXPECT_EQ(row.time, kStart);
    EXPECT_EQ(row.endtime, kStart + 99 * 0.025);
    EXPECT_EQ(row.nsamp, 100);
    EXPECT_EQ(row.samprate, 40.0f);
    EXPECT_EQ(row.calib, 1.5f);
    EXPECT_EQ(row.calper, 2.0f);
    EXPECT_STREQ(row.datatype, "s2");
    EXPECT_STREQ(row.dir, ".");
    EXPECT_EQ(row.foff, 0);
    EXPECT_EQ(row.jdate, 2005145);
    EXPECT_EQ(std::strlen(row.lddate), 17u);
    EXPECT_EQ(row.wfid, -1);

    // Seven characters of station and channel fill the column in time format 0 and
    // do not fit it in time format 1.
    record.station = "LONGSTA";
    record.channel = "LONGCHA";
    ASSERT_TRUE(FillWfdiscRow(row, record, "i4", 0));
    EXPECT_STREQ(row.dfile, "20050525123456LONGSTA-LONGCHA.w");
    EXPECT_STREQ(row.sta, "LONGST");
    EXPECT_FALSE(FillWfdiscRow(row, record, "i4", 1));
    EXPECT_STREQ(row.dfile, "-");
}

TEST(VornRows, NamesStayUniqueAndOtherFilesStay)
{
    // Time format 1 names carry milliseconds already: a second row of the same
    // millisecond gets a counter.  A file of another table keeps its name and content.
    RowRig rig(1);
    rig.AddWriter("ABC", "BHZ");
    writeFileContents(rig.spool.dir.file("2005145123456.000ABC-BHZ.w"), "another table's");
    rig.Spool(Record("ABC", "BHZ", kStart, 5, 100, 0, 0));
    rig.Spool(Record("ABC", "BHZ", kStart, 5, 100, 1, 5));
    rig.Spool(Record("ABC", "BHZ", kStart, 5, 100, 1, 10));
    ASSERT_EQ(rig.Decode().result, DecodeResult::Done);
    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dfile, "2005145123456.000ABC-BHZ.1.w");
    EXPECT_EQ(rows[1].dfile, "2005145123456.000ABC-BHZ.2.w");
    EXPECT_EQ(rows[2].dfile, "2005145123456.000ABC-BHZ.3.w");
    EXPECT_EQ(rows[0].samples, Ramp(0, 5));
    EXPECT_EQ(rows[1].samples, Ramp(5, 5));
    EXPECT_EQ(rows[2].samples, Ramp(10, 5));
    EXPECT_EQ(fileContents(rig.spool.dir.file("2005145123456.000ABC-BHZ.w")), "another table's");

    // A name that fills the column leaves no room for milliseconds or a counter: the
    // run stops rather than cut it.
    RowRig full;
    full.AddWriter("LONGSTA", "LONGCHA");
    full.Spool(Record("LONGSTA", "LONGCHA", kStart, 5, 100, 0, 0));
    full.Spool(Record("LONGSTA", "LONGCHA", kStart + 0.5, 5, 100, 1, 5));
    EXPECT_EQ(full.Decode().result, DecodeResult::DataFileError);
}

TEST(VornRows, StationsMatchOnTheirFullNameIgnoringCase)
{
    RowRig rig;
    rig.AddWriter("LONGSTA", "BHZ");
    rig.AddWriter("LONGSTB", "BHZ");
    rig.Spool(Record("longsta", "bhz", kStart, 5, 100, 0, 0));
    rig.Spool(Record("LONGSTB", "BHZ", kStart, 5, 100, 0, 100));
    rig.Spool(Record("OTHER", "BHZ", kStart, 5, 100, 0, 200)); // asked for by no writer
    ASSERT_EQ(rig.Decode().result, DecodeResult::Done);
    const std::vector<TableRow> rows = rig.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Both rows show the cut name; their files keep the full one.
    EXPECT_EQ(rows[0].sta, "longst");
    EXPECT_EQ(rows[0].dfile, "20050525123456longsta-bhz.w");
    EXPECT_EQ(rows[0].samples, Ramp(0, 5));
    EXPECT_EQ(rows[1].sta, "LONGST");
    EXPECT_EQ(rows[1].dfile, "20050525123456LONGSTB-BHZ.w");
    EXPECT_EQ(rows[1].samples, Ramp(100, 5));
}

TEST(VornRows, PacketsBefore1970AreSkippedAndCounted)
{
    RowRig rig;
    rig.AddWriter("ABC", "BHZ");
    rig.Spool(Record("ABC", "BHZ", -10, 5));
    rig.Spool(Record("ABC", "BHZ", kStart, 5));
    const DecodeOutcome outcome = rig.Decode();
    ASSERT_EQ(outcome.result, DecodeResult::Done);
    EXPECT_EQ(outcome.skippedPackets, 1);
    ASSERT_EQ(rig.Rows().size(), 1u);
    EXPECT_EQ(rig.Rows()[0].time, kStart);
}

TEST(VornRows, AnOversizedRecordFailsThePass)
{
    RowRig rig;
    rig.AddWriter("ABC", "BHZ");
    rig.Spool(Record("ABC", "BHZ", kStart, 5));
    auto big = Record("ABC", "BHZ", kStart + 1, 5);
    // Written by hand: the writer refuses such a record.
    unsigned char head[88];
    std::memset(head, 0, sizeof head);
    std::memcpy(head, "ABC", 3);
    std::memcpy(head + 24, "BHZ", 3);
    const int32_t count = kVornSpoolMaxSamples + 1;
    std::memcpy(head + 80, &count, 4);
    ASSERT_TRUE(WriteAll(rig.spool.fd.Get(), head, sizeof head));
    EXPECT_EQ(WriteVornRecord(rig.spool.fd.Get(), *big), 0);
    EXPECT_EQ(rig.Decode().result, DecodeResult::SpoolReadError);
}
