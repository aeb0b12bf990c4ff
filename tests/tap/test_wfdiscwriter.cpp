/*
 * Tests for a writer that appends samples to the data file named by its row and then writes that
 * row as one fixed-width table line. ChannelWriter fills the columns every test shares. A test
 * then calls AppendSamples, which grows nsamp and endtime, then WriteWfdiscLine, and finally
 * CloseDataFile before it reads the data file. The cases cover the exact line text, the byte width
 * and order of each datatype, offsets of later rows in the same data file, endtime precision, and
 * the calls the writer refuses.
 */
#include "tap/engine/WfdiscWriter.h"

#include "tap_files.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

void SetText(char* field, std::size_t size, const char* text)
{
    // With "%s", snprintf cuts text longer than the field to size - 1 characters and always ends
    // it with a terminator, so a long name never spills into the next column.
    std::snprintf(field, size, "%s", text);
}
// sizeof gives the field's length only when the field is an array member; a pointer would give the
// pointer's size instead.
#define SET_TEXT(field, text) SetText(field, sizeof field, text)

// A writer whose row holds one channel of 40 samples per second from t = 1117584000.
struct ChannelWriter {
    // dfile is a bare name and dir is ".", so the data file lands in the scratch folder next to
    // t.wfdisc, where the tests read it back.
    explicit ChannelWriter(const ScratchFolder& dir, const char* datatype = "i4")
        : writer(dir.path())
        , table(dir.file("t.wfdisc"))
    {
        SET_TEXT(writer.row.sta, "ABC");
        SET_TEXT(writer.row.chan, "bhz00");
        SET_TEXT(writer.row.dir, ".");
        SET_TEXT(writer.row.dfile, "ABC.bhz.00.w");
        SET_TEXT(writer.row.datatype, datatype);
        writer.row.samprate = 40.0f;
        writer.row.foff = 0;
        // Called last so that a new writer starts with an empty row at 1117584000 and no endtime.
        StartRow(1117584000.0);
    }
    // Only time, endtime and nsamp are reset; dfile and foff stay, so the next row of the channel
    // goes on in the same data file.
    void StartRow(double time)
    {
        writer.row.time = time;
        writer.row.endtime = 0;
        writer.row.nsamp = 0;
    }
    std::vector<int32_t> Ramp(int count, int32_t first = 0) const
    {
        std::vector<int32_t> samples(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            samples[static_cast<std::size_t>(i)] = first + i;
        return samples;
    }
    void Append(const std::vector<int32_t>& samples)
    {
        // The row's own datatype picks the sample width, so a ChannelWriter made with "s2" stores
        // 2-byte samples.
        ASSERT_GE(writer.AppendSamples(samples.data(), static_cast<int32_t>(samples.size()), writer.row.datatype), 0);
    }

    CWfdiscWriter writer;
    std::string table;
};

} // namespace

TEST(WfdiscWriter, WritesRowsAsExactLines)
{
    const struct {
        const char* name;
        void (*fill)(WfdiscRow&);
        const char* line;
    } cases[] = {
        {"null row", [](WfdiscRow&) {},
         "-      -        -9999999999.99900       -1       -1       -1 -9999999999.99900       -1  -1.0000000 "
         "        0.000000        -1.000000 -      - -  - -                                                    "
         "            -                                        -1       -1 -                \n"},
        {"one segment",
         [](WfdiscRow& r) {
             SET_TEXT(r.sta, "ABC");
             SET_TEXT(r.chan, "bhz00");
             r.time = 1117584000.0;
             r.endtime = 1117584014.975;
             r.nsamp = 600;
             r.samprate = 40.0f;
             SET_TEXT(r.datatype, "i4");
             SET_TEXT(r.dir, ".");
             SET_TEXT(r.dfile, "ABC.bhz.00.w");
             r.foff = 0;
         },
         "ABC    bhz00     1117584000.00000       -1       -1       -1  1117584014.97500      600  40.0000000 "
         "        0.000000        -1.000000 -      - i4 - .                                                    "
         "            ABC.bhz.00.w                              0       -1 -                \n"},
        {"offset past 32 bits",
         [](WfdiscRow& r) {
             SET_TEXT(r.sta, "ABCDEF");
             SET_TEXT(r.chan, "BHZ10");
             r.time = 1104537600.5;
             r.endtime = 1104624000.49;
             r.nsamp = 8640000;
             r.samprate = 100.0f;
             SET_TEXT(r.datatype, "s2");
             SET_TEXT(r.dir, ".");
             SET_TEXT(r.dfile, "ABCDEFG.BHZ.10.w");
             // 5000000000 is above 2^32 (4294967296), so the foff column must print a 64-bit value
             // in full.
             r.foff = 5000000000;
         },
         "ABCDEF BHZ10     1104537600.50000       -1       -1       -1  1104624000.49000  8640000 100.0000000 "
         "        0.000000        -1.000000 -      - s2 - .                                                    "
         "            ABCDEFG.BHZ.10.w                 5000000000       -1 -                \n"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir{"taptest"};
        CWfdiscWriter writer(dir.path());
        c.fill(writer.row);
        ASSERT_EQ(writer.WriteWfdiscLine(dir.file("t.wfdisc")), 0) << c.name;
        const std::string written = fileContents(dir.file("t.wfdisc"));
        // Every line, the null row included, is 284 bytes counting its newline; later tests rely
        // on this when they slice rows at i * 284.
        EXPECT_EQ(written.size(), 284u) << c.name;
        EXPECT_EQ(written, c.line) << c.name;
    }
}

TEST(WfdiscWriter, StoresSamplesInTheWidthAndOrderOfTheDatatype)
{
    // s types are stored big-endian and i types little-endian. For example, 258 is 0x0102, so s2
    // gives 01 02 and i2 gives 02 01.
    const struct {
        const char* datatype;
        std::vector<int32_t> samples;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"s2", {258}, {0x01, 0x02}},
        {"i2", {258}, {0x02, 0x01}},
        {"i2", {0x12345678}, {0x78, 0x56}}, // the low 16 bits, not clipped
        {"i4", {-1}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"i4", {0x01020304}, {0x04, 0x03, 0x02, 0x01}},
        {"s4", {0x01020304}, {0x01, 0x02, 0x03, 0x04}},
        {"s2", {-2, 1}, {0xFF, 0xFE, 0x00, 0x01}},
    };
    for (const auto& c : cases) {
        ScratchFolder dir{"taptest"};
        ChannelWriter channel(dir, c.datatype);
        channel.Append(c.samples);
        channel.writer.CloseDataFile();
        const std::string stored = fileContents(dir.file("ABC.bhz.00.w"));
        EXPECT_EQ(std::vector<unsigned char>(stored.begin(), stored.end()), c.bytes) << c.datatype;
    }
}

TEST(WfdiscWriter, SegmentsShareTheFileWithGrowingOffsets)
{
    ScratchFolder dir{"taptest"};
    ChannelWriter channel(dir, "i4");
    // At 4 bytes per i4 sample, 600 samples take 2400 bytes, so the second row starts at foff
    // 2400; 40 more samples add 160 bytes, giving 2560.
    const int counts[] = {600, 40, 7};
    double start = 1117584000.0;
    for (const int count : counts) {
        channel.StartRow(start);
        channel.Append(channel.Ramp(count));
        ASSERT_EQ(channel.writer.WriteWfdiscLine(channel.table), 0);
        start += 100;
    }
    const std::string table = fileContents(channel.table);
    ASSERT_EQ(table.size(), 3 * 284u);
    const char* offsets[] = {"         0", "      2400", "      2560"};
    for (int i = 0; i < 3; ++i) {
        // In each 284-byte line the foff column is the 10 characters from byte 246, right-aligned,
        // and dfile starts at byte 213.
        EXPECT_EQ(table.substr(static_cast<std::size_t>(i) * 284 + 246, 10), offsets[i]) << i;
        EXPECT_EQ(table.substr(static_cast<std::size_t>(i) * 284 + 213, 12), "ABC.bhz.00.w") << i;
    }
    channel.writer.CloseDataFile();
    EXPECT_EQ(fileContents(dir.file("ABC.bhz.00.w")).size(), 4u * (600 + 40 + 7));
}

TEST(WfdiscWriter, EndTimeFollowsTheSampleCountInDoublePrecision)
{
    ScratchFolder dir{"taptest"};
    ChannelWriter channel(dir);
    channel.Append(channel.Ramp(600));
    // 600 samples at 40 per second end 599 / 40 = 14.975 s after the start, not 600 / 40.
    EXPECT_DOUBLE_EQ(channel.writer.row.endtime, 1117584000.0 + 14.975);

    // The last sample of a day at 100 samples per second lies one interval before
    // the next day; single precision would put it 2 ms late.
    channel.writer.row.samprate = 100.0f;
    channel.StartRow(1104537600.0);
    // This fakes a row that already holds all but one sample of a day; the single append brings
    // nsamp to 8640000, so the end lies 8639999 * 0.01 = 86399.99 s after the start.
    channel.writer.row.nsamp = 8640000 - 1;
    channel.Append(channel.Ramp(1));
    EXPECT_EQ(channel.writer.row.nsamp, 8640000);
    EXPECT_NEAR(channel.writer.row.endtime, 1104624000.0 - 0.01, 1e-6);
}

TEST(WfdiscWriter, RefusesWhatCannotBeWritten)
{
    ScratchFolder dir{"taptest"};
    ChannelWriter channel(dir);
    const std::vector<int32_t> samples = channel.Ramp(4);

    // No word size: nothing is created or counted.
    EXPECT_EQ(channel.writer.AppendSamples(samples.data(), 4, "-"), -1);
    // A datatype without a word size fails before the data file is opened, so no file exists and
    // nsamp stays 0.
    EXPECT_FALSE(std::filesystem::exists(dir.file("ABC.bhz.00.w")));
    EXPECT_EQ(channel.writer.row.nsamp, 0);

    // A file name that would leave the folder.
    SET_TEXT(channel.writer.row.dfile, "../escape.w");
    EXPECT_EQ(channel.writer.AppendSamples(samples.data(), 4, "i4"), -1);

    // A table in a folder that does not exist.
    channel.writer.row.nsamp = 4;
    // nsamp is set first so that the row is not passed over as empty, which would return 0; the -1
    // then comes from the missing folder.
    EXPECT_EQ(channel.writer.WriteWfdiscLine(dir.file("missing/t.wfdisc")), -1);
}

TEST(WfdiscWriter, RowWithoutSamplesIsNotWritten)
{
    ScratchFolder dir{"taptest"};
    ChannelWriter channel(dir);
    // An empty row returns 0 and creates no table file at all.
    EXPECT_EQ(channel.writer.WriteWfdiscLine(channel.table), 0);
    EXPECT_FALSE(std::filesystem::exists(channel.table));
}
