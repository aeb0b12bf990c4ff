// Reading wfdisc tables: the line rule, the column parse and sample segments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/viewer/row_fixtures.h"
#include "support/scratch_folder.h"
#include "viewer/model/WfdiscSegment.h"

namespace fs = std::filesystem;

namespace {

// The line the taps write, made by the writer's own formatter.
std::string FormatLine(const WfdiscRow& r)
{
    // One byte more than a row for the formatter's terminating zero. A formatted row is 284
    // characters, as the first parse test checks.
    char text[WFDISC_LINE_BYTES + 1];
    EXPECT_EQ(wfdiscFormatLine(&r, text, sizeof text), int(WFDISC_LINE_BYTES));
    return text;
}

WfdiscRow SampleRow()
{
    WfdiscRow r = StationRow("ABC", "BHZ", 40.0f);
    r.time = 1117584000.0;
    r.endtime = 1117584014.975;
    r.nsamp = 600;
    std::strcpy(r.datatype, "i4");
    std::strcpy(r.dir, ".");
    std::strcpy(r.dfile, "ABC.BHZ.  .w");
    r.foff = 2400;
    return r;
}

WfdiscRow Parse(const std::string& line)
{
    // Each parse starts from WFDISC_NULL_ROW, so a field the line does not supply keeps the null
    // row's value.
    WfdiscRow row = WFDISC_NULL_ROW;
    ParseWfdiscRow(line, row);
    return row;
}

// A fresh folder that is the current folder while the test runs, as the viewer makes
// the table's folder current before it loads.
class TempFolder : public ::testing::Test {
protected:
    // Relative names used below, such as "samples.w" and dir ".", resolve inside the scratch
    // folder because it becomes current here.
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    // Restoring the earlier folder keeps other tests from running inside this one.
    void TearDown() override { fs::current_path(previous_); }
    void WriteFile(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Writes the text as table.wfdisc and collects every row the reader hands to its callback.
    std::vector<WfdiscRow> ReadTable(const std::string& content)
    {
        WriteFile("table.wfdisc", content);
        std::vector<WfdiscRow> rows;
        std::FILE* f = std::fopen("table.wfdisc", "rb");
        EXPECT_NE(f, nullptr);
        const int n = ReadWfdiscTable(f, [&](const WfdiscRow& r) { rows.push_back(r); });
        std::fclose(f);
        // The count the reader returns must equal the number of callback calls.
        EXPECT_EQ(n, static_cast<int>(rows.size()));
        return rows;
    }

    ScratchFolder dir_{"viewer_wfdisc"};
    fs::path previous_;
};

} // namespace

TEST(ParseWfdiscRow, ReadsEveryColumnOfAWrittenLine)
{
    WfdiscRow in = SampleRow();
    in.wfid = 7;
    in.chanid = 8;
    in.jdate = 2005152;
    in.calib = 1.5f;
    in.calper = 2.25f;
    std::strcpy(in.instype, "STS2");
    in.segtype = 'o';
    in.clip = 'n';
    in.commid = 9;
    std::strcpy(in.lddate, "2005-06-01");
    const std::string line = FormatLine(in);
    // One more than the 283-character body that the line-rule test builds its rows from.
    ASSERT_EQ(line.size(), 284u);

    const WfdiscRow out = Parse(line);
    EXPECT_STREQ(out.sta, "ABC");
    EXPECT_STREQ(out.chan, "BHZ");
    EXPECT_DOUBLE_EQ(out.time, 1117584000.0);
    EXPECT_EQ(out.wfid, 7);
    EXPECT_EQ(out.chanid, 8);
    EXPECT_EQ(out.jdate, 2005152);
    EXPECT_DOUBLE_EQ(out.endtime, 1117584014.975);
    EXPECT_EQ(out.nsamp, 600);
    EXPECT_FLOAT_EQ(out.samprate, 40.0f);
    EXPECT_FLOAT_EQ(out.calib, 1.5f);
    EXPECT_FLOAT_EQ(out.calper, 2.25f);
    EXPECT_STREQ(out.instype, "STS2");
    EXPECT_EQ(out.segtype, 'o');
    EXPECT_STREQ(out.datatype, "i4");
    EXPECT_EQ(out.clip, 'n');
    EXPECT_STREQ(out.dir, ".");
    // The taps name a channel without location code with two blanks in the file name.
    EXPECT_STREQ(out.dfile, "ABC.BHZ.  .w");
    EXPECT_EQ(out.foff, 2400);
    EXPECT_EQ(out.commid, 9);
    EXPECT_STREQ(out.lddate, "2005-06-01");
}

TEST(ParseWfdiscRow, BlankColumns)
{
    WfdiscRow in = SampleRow();
    in.segtype = ' ';
    in.clip = ' ';
    std::string line = FormatLine(in);
    // sta is read as the next word, not from fixed columns, so a blank sta takes "BHZ".
    line.replace(0, 6, "      ");              // sta: takes the next word, the channel
    // nsamp likewise takes the next number, the sample rate 40.
    line.replace(79, 8, std::string(8, ' '));  // nsamp: takes the next number, the rate
    // dir is cut from fixed columns 148 to 211, so blank columns give an empty string.
    line.replace(148, 64, std::string(64, ' '));  // dir: a fixed column, empty

    const WfdiscRow out = Parse(line);
    EXPECT_STREQ(out.sta, "BHZ");
    EXPECT_EQ(out.nsamp, 40);
    EXPECT_EQ(out.segtype, ' ');
    EXPECT_EQ(out.clip, ' ');
    EXPECT_STREQ(out.dir, "");
    // dfile keeps its inner blanks.
    EXPECT_STREQ(out.dfile, "ABC.BHZ.  .w");
}

TEST(ParseWfdiscRow, LongWordsAreCutAndMissingFieldsKeepTheirValue)
{
    std::string line = FormatLine(SampleRow());
    line.replace(0, 14, "ABCDEFGHIJKLMN");  // one word over sta and chan
    line.replace(88, 11, "    abc    ");    // samprate holds no number
    WfdiscRow out = Parse(line);
    // The 14-letter word is cut to sta's six characters. chan reads from its own column at index
    // 7, inside the same word.
    EXPECT_STREQ(out.sta, "ABCDEF");
    EXPECT_STREQ(out.chan, "HIJKLMN") << "chan's column starts inside the long word";
    // A samprate column with no number leaves the null row's -1.
    EXPECT_FLOAT_EQ(out.samprate, -1.0f);

    // A line cut short leaves the fields beyond its end at their earlier values.
    out = Parse(line.substr(0, 30));
    EXPECT_STREQ(out.sta, "ABCDEF");
    // These are WFDISC_NULL_ROW values, since Parse starts each row from it. The first 30
    // characters still hold sta.
    EXPECT_EQ(out.nsamp, -1);
    EXPECT_STREQ(out.dfile, "-");
    EXPECT_EQ(out.foff, -1);
}

TEST(RowCanBeShown, NeedsATimeARateAndASampleCount)
{
    // A row with time, rate and count set, from which each case spoils one field.
    WfdiscRow good = WFDISC_NULL_ROW;
    good.time = 1000000000.0;
    good.samprate = 20.0f;
    good.nsamp = 100;
    // A count of 0 and a time before 1970 still allow showing. A null time, rate or count, or a
    // rate of 0, do not.
    struct Case {
        const char* what;
        void (*spoil)(WfdiscRow&);
        bool shown;
    } cases[] = {
        {"every field read", [](WfdiscRow&) {}, true},
        {"no samples", [](WfdiscRow& r) { r.nsamp = 0; }, true},
        {"a time before 1970", [](WfdiscRow& r) { r.time = -86400.0; }, true},
        {"null time", [](WfdiscRow& r) { r.time = WFDISC_NULL_ROW.time; }, false},
        {"null rate", [](WfdiscRow& r) { r.samprate = WFDISC_NULL_ROW.samprate; }, false},
        {"rate 0", [](WfdiscRow& r) { r.samprate = 0.0f; }, false},
        {"null sample count", [](WfdiscRow& r) { r.nsamp = WFDISC_NULL_ROW.nsamp; }, false},
    };
    for (const Case& c : cases) {
        WfdiscRow row = good;
        c.spoil(row);
        EXPECT_EQ(RowCanBeShown(row), c.shown) << c.what;
    }
}

TEST(StripBlanks, RemovesEveryBlank)
{
    // Blanks inside the text go too, which is how a dir of " da ta " below finds the folder
    // "data".
    EXPECT_EQ(StripBlanks(" d a ta  "), "data");
    EXPECT_EQ(StripBlanks(""), "");
}

TEST_F(TempFolder, LineRule)
{
    const std::string row = FormatLine(SampleRow());
    // 283 characters make a row, as the cases show; 282 do not.
    const std::string body = row.substr(0, 283);
    // LF and CR LF both end a line, and a last line without a terminator is not counted. After the
    // first 284 characters of a long line, the rest is read as a line of its own: "YZ" adds
    // nothing, while a whole second body adds a row.
    struct Case {
        const char* what;
        std::string content;
        size_t rows;
    } cases[] = {
        {"LF", body + "\n", 1},
        {"CR LF", body + "\r\n", 1},
        {"two rows", body + "\n" + body + "\r\n", 2},
        {"short line", body.substr(0, 282) + "\n", 0},
        {"unterminated last line", body + "\n" + body, 1},
        {"long line: first 284 characters, the rest skipped", body + "XYZ\n", 1},
        {"long line whose rest is itself a row", body + "X" + body + "\n", 2},
        {"lone CR stays a character", body.substr(0, 282) + "\r\n" + body + "\n", 1},
        {"empty file", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTable(c.content).size(), c.rows) << c.what;

    // A short first line is skipped without disturbing the row after it, whose dfile and nsamp
    // come through whole.
    const auto rows = ReadTable(body.substr(0, 100) + "\n" + body + "\r\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].dfile, "ABC.BHZ.  .w");
    EXPECT_EQ(rows[0].nsamp, 600);
}

// --- sample segments -------------------------------------------------------------

namespace {

WfdiscRow SegmentRow(const char* datatype, int32_t nsamp, int64_t foff, const char* dir = ".",
                     const char* dfile = "samples.w")
{
    // Built from SampleRow so every other column stays valid.
    WfdiscRow r = SampleRow();
    std::strcpy(r.datatype, datatype);
    r.nsamp = nsamp;
    r.foff = foff;
    std::strcpy(r.dir, dir);
    std::strcpy(r.dfile, dfile);
    return r;
}

std::vector<int32_t> Chunk(const CWfdiscSegment& s)
{
    // Copies the current chunk: samples() points at count() converted values.
    return std::vector<int32_t>(s.samples(), s.samples() + s.count());
}

} // namespace

TEST_F(TempFolder, ConvertsEachDatatype)
{
    struct Case {
        const char* datatype;
        std::string bytes;
        std::vector<int32_t> samples;
    } cases[] = {
        {"s2", std::string("\x01\x02\xFF\xFE", 4), {258, -2}},
        {"i2", std::string("\x01\x02\xFF\xFF\x00\x80", 6), {513, -1, -32768}},
        {"s4", std::string("\xFF\xFF\xFF\xFE\x01\x02\x03\x04", 8), {-2, 0x01020304}},
        {"i4", std::string("\xFF\xFF\xFF\xFF\x01\x02\x03\x04", 8), {-1, 0x04030201}},
    };
    for (const Case& c : cases) {
        // The four bytes "HEAD" come before the samples, and a foff of 4 skips them.
        WriteFile("samples.w", "HEAD" + c.bytes);
        CWfdiscSegment seg(SegmentRow(c.datatype, int32_t(c.samples.size()), 4));
        ASSERT_TRUE(seg.OpenDataFile());
        // A count of 0 asks for the default chunk, here the whole short segment.
        EXPECT_EQ(seg.ReadSamples(0, 0), int(c.samples.size())) << c.datatype;
        EXPECT_EQ(Chunk(seg), c.samples) << c.datatype;
        EXPECT_TRUE(seg.CloseDataFile());
        // Closing the file also empties the chunk.
        EXPECT_EQ(seg.count(), 0);
    }
}

TEST_F(TempFolder, ConvertsLongChunksOfEachDatatype)
{
    // Enough samples that the conversion runs its whole-vector steps and its tail.
    const int n = 1003;
    for (const char* datatype : {"s2", "i2", "s4", "i4"}) {
        // The type's digit gives the byte size. 's' types are big-endian and 'i' types
        // little-endian.
        const int size = datatype[1] - '0';
        const bool bigEndian = datatype[0] == 's';
        std::string bytes;
        std::vector<int32_t> expected;
        for (int i = 0; i < n; ++i) {
            const uint32_t u = uint32_t(i) * 2654435761u;
            // Two-byte samples keep the low 16 bits, sign-extended.
            expected.push_back(size == 2 ? int32_t(int16_t(u)) : int32_t(u));
            for (int b = 0; b < size; ++b)
                bytes.push_back(char(u >> (8 * (bigEndian ? size - 1 - b : b))));
        }
        WriteFile("samples.w", bytes);
        CWfdiscSegment seg(SegmentRow(datatype, n, 0));
        ASSERT_TRUE(seg.OpenDataFile());
        EXPECT_EQ(seg.ReadSamples(0, 0), n) << datatype;
        EXPECT_EQ(Chunk(seg), expected) << datatype;
    }
}

TEST_F(TempFolder, RefusesOtherDatatypes)
{
    WriteFile("samples.w", std::string(64, '\x01'));
    // Unknown types, the upper-case I2 among them, are refused with -1 and an empty chunk even
    // though the file opened.
    for (const char* datatype : {"f4", "t4", "I2", "i", "-"}) {
        WfdiscRow row = SegmentRow("i4", 8, 0);
        std::strcpy(row.datatype, datatype);
        CWfdiscSegment refused(row);
        ASSERT_TRUE(refused.OpenDataFile());
        EXPECT_EQ(refused.ReadSamples(0, 0), -1) << datatype;
        EXPECT_EQ(refused.count(), 0);
        EXPECT_EQ(refused.samples(), nullptr);
    }
}

TEST_F(TempFolder, WalksALongSegmentInChunks)
{
    const int32_t n = 250000;
    std::string bytes(8 + 4 * size_t(n), '\0');
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(&bytes[8 + 4 * size_t(i)], &i, 4);  // host order is little-endian here
    WriteFile("samples.w", bytes);

    CWfdiscSegment seg(SegmentRow("i4", n, 8));
    ASSERT_TRUE(seg.OpenDataFile());
    // With a count of 0 each read returns at most 100000 samples, and a start at nsamp returns 0.
    const int32_t starts[] = {0, 100000, 200000, 250000};
    const int expected[] = {100000, 100000, 50000, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(seg.ReadSamples(starts[k], 0), expected[k]) << starts[k];
        if (expected[k] > 0) {
            EXPECT_EQ(seg.first(), starts[k]);
            EXPECT_EQ(seg.samples()[0], starts[k]);
            EXPECT_EQ(seg.samples()[expected[k] - 1], starts[k] + expected[k] - 1);
        }
    }
    // An explicit count limits the chunk, and a negative start gives nothing.
    EXPECT_EQ(seg.ReadSamples(10, 5), 5);
    EXPECT_EQ(Chunk(seg), (std::vector<int32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(seg.ReadSamples(-1, 5), 0);
}

TEST_F(TempFolder, AFileThatEndsEarlyShortensTheChunk)
{
    // Seven bytes hold three whole two-byte samples, so the chunk stops at 3 though nsamp says
    // 100.
    WriteFile("samples.w", std::string("\x00\x01\x00\x02\x00\x03\x00", 7));
    CWfdiscSegment seg(SegmentRow("s2", 100, 0));
    ASSERT_TRUE(seg.OpenDataFile());
    ASSERT_EQ(seg.ReadSamples(0, 0), 3);
    EXPECT_EQ(Chunk(seg), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(seg.ReadSamples(50, 0), 0) << "beyond the end of the file";

    // A negative foff, and offsets near INT64_MAX, give an empty chunk rather than -1.
    for (int64_t foff : {int64_t(-1), INT64_MAX - 2, INT64_MAX - 200}) {
        CWfdiscSegment bad(SegmentRow("s2", 100, foff));
        ASSERT_TRUE(bad.OpenDataFile());
        EXPECT_EQ(bad.ReadSamples(0, 0), 0) << foff;
    }
}

TEST_F(TempFolder, ReadsBeyondFourGigabytes)
{
    // An offset past 5 GiB needs 64-bit file positions, so the file is written with fseeko.
    const int64_t foff = (int64_t(5) << 30) + 6;
    {
        std::FILE* f = std::fopen("big.w", "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fseeko(f, foff, SEEK_SET), 0);
        std::fwrite("\x00\x00\x00\x2A\xFF\xFF\xFF\xFF", 1, 8, f);
        std::fclose(f);
    }
    CWfdiscSegment seg(SegmentRow("s4", 2, foff, ".", "big.w"));
    ASSERT_TRUE(seg.OpenDataFile());
    ASSERT_EQ(seg.ReadSamples(0, 0), 2);
    EXPECT_EQ(Chunk(seg), (std::vector<int32_t>{42, -1}));
}

TEST_F(TempFolder, FindsTheSampleFileByDirAndDfile)
{
    fs::create_directory("data");
    WriteFile("data/x y.w", std::string("\x00\x07", 2));
    WriteFile("here.w", std::string("\x00\x09", 2));
    // An empty dir and "." both mean the current folder. Blanks in dir are stripped while dfile
    // keeps them, so " da ta " with "x y.w" finds data/x y.w.
    struct Case {
        const char* dir;
        const char* dfile;
        int32_t sample;
    } cases[] = {
        {".", "here.w", 9},
        {"", "here.w", 9},
        {"data", "x y.w", 7},
        {" da ta ", "x y.w", 7},
    };
    for (const Case& c : cases) {
        CWfdiscSegment seg(SegmentRow("s2", 1, 0, c.dir, c.dfile));
        ASSERT_TRUE(seg.OpenDataFile()) << c.dir << "|" << c.dfile;
        ASSERT_EQ(seg.ReadSamples(0, 0), 1);
        EXPECT_EQ(seg.samples()[0], c.sample);
    }

    // A missing file fails to open and then reads as an empty chunk.
    CWfdiscSegment missing(SegmentRow("s2", 1, 0, ".", "missing.w"));
    EXPECT_FALSE(missing.OpenDataFile());
    EXPECT_EQ(missing.ReadSamples(0, 0), 0) << "callers read regardless of the open's result";
}

TEST_F(TempFolder, AnythingButAPlainFileIsAReadingErrorAtOnce)
{
    // A FIFO, a symlink to it, a folder and the two device files are each refused by OpenDataFile
    // and read as empty.
    ASSERT_EQ(mkfifo("pipe.w", 0600), 0);
    fs::create_symlink("pipe.w", "link.w");
    fs::create_directory("folder.w");
    struct Case {
        const char* dir;
        const char* dfile;
    } cases[] = {{".", "pipe.w"}, {".", "link.w"}, {".", "folder.w"}, {"/dev", "null"}, {"/dev", "zero"}};
    for (const Case& c : cases) {
        CWfdiscSegment seg(SegmentRow("s2", 1, 0, c.dir, c.dfile));
        // Opened on another thread, since opening a FIFO for reading blocks until a writer
        // appears.
        auto open = std::async(std::launch::async, [&seg] { return seg.OpenDataFile(); });
        // An open that waits for a writer is let go, so the test fails instead of hanging.
        if (open.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
            ::close(::open("pipe.w", O_WRONLY | O_CLOEXEC));
        EXPECT_FALSE(open.get()) << c.dir << "/" << c.dfile;
        EXPECT_EQ(seg.ReadSamples(0, 0), 0) << c.dir << "/" << c.dfile;
    }
}

TEST(WfdiscTable, ReadsATableAsTheTapsWriteIt)
{
    const fs::path previous = fs::current_path();
    // The table's relative dir and dfile columns resolve against this folder.
    fs::current_path(fs::path(OVU_TEST_DATA_DIR) / "viewer" / "taps");
    std::FILE* f = std::fopen("taps.wfdisc", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::unique_ptr<CWfdiscSegment>> segments;
    ReadWfdiscTable(f, [&](const WfdiscRow& row) { segments.push_back(std::make_unique<CWfdiscSegment>(row)); });
    std::fclose(f);

    std::vector<std::vector<int32_t>> samples;
    for (auto& seg : segments) {
        EXPECT_TRUE(seg->OpenDataFile()) << seg->DataFilePath();
        const int n = seg->ReadSamples(0, 0);
        // A failed or empty read is stored as an empty vector, so samples stays indexed like
        // segments.
        samples.push_back(n > 0 ? Chunk(*seg) : std::vector<int32_t>{});
        seg->CloseDataFile();
    }
    fs::current_path(previous);

    ASSERT_EQ(segments.size(), 3u);
    // The second row's chan column is read as "bhz00", and its time keeps the quarter second.
    EXPECT_STREQ(segments[1]->row().chan, "bhz00");
    EXPECT_DOUBLE_EQ(segments[1]->row().time, 1117584000.25);
    EXPECT_EQ(samples[0], (std::vector<int32_t>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4}));
    EXPECT_EQ(samples[1], (std::vector<int32_t>{-32768, -1, 0, 1, 32767}));
    EXPECT_EQ(samples[2], (std::vector<int32_t>{0, 1000, 2000, 3000, 4000, 5000}));
}
