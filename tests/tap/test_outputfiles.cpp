// The files of one retrieval: the sample-file naming rule and the staging that lets a
// stopped run leave the table's folder as it was.
#include "tap/engine/OutputFiles.h"
#include "tap/engine/SpoolDecoder.h"
#include "tap/engine/WfdiscWriter.h"

#include "tap_files.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// A table line that names a sample file in a folder.
std::string TableLine(const char* dir, const char* dfile)
{
    // Starts from the null row, so only the folder, the file name and a sample count of 1 differ;
    // snprintf cuts each name to its field's size.
    WfdiscRow row = WFDISC_NULL_ROW;
    std::snprintf(row.dir, sizeof row.dir, "%s", dir);
    std::snprintf(row.dfile, sizeof row.dfile, "%s", dfile);
    row.nsamp = 1;
    // One byte more than a line, leaving room for the terminating null.
    char line[WFDISC_LINE_BYTES + 1];
    EXPECT_EQ(wfdiscFormatLine(&row, line, sizeof line), static_cast<int>(WFDISC_LINE_BYTES));
    return line;
}

// Writes count samples through a writer that uses the run's files.
std::string WriteThrough(OutputFiles& files, const ScratchFolder& dir, const char* wanted, int count)
{
    // The dfile set below is only the wanted name. The returned dfile is the name actually given,
    // so B.w comes back as B.1.w when B.w belongs to no table being replaced.
    CWfdiscWriter writer(dir.path());
    writer.UseOutputFiles(&files);
    std::snprintf(writer.row.dfile, sizeof writer.row.dfile, "%s", wanted);
    SpoolPacket packet;
    packet.firstTime = 1117584000.0;
    writer.StartRow(packet, 40.0f, "i4");
    const std::vector<int32_t> samples(static_cast<std::size_t>(count), 7);
    // AppendSamples returns bytes, which is 4 per i4 sample.
    EXPECT_EQ(writer.AppendSamples(samples.data(), count, "i4"), 4 * count);
    // The line goes to the staged table, not to the real one.
    EXPECT_EQ(writer.WriteWfdiscLine(files.StagedTablePath()), 0);
    return writer.row.dfile;
}

} // namespace

TEST(SampleFileNames, FirstFreeNameCountsBeforeTheSuffix)
{
    const struct {
        const char* wanted;
        std::set<std::string> taken;
        std::size_t maxLength;
        const char* name;
    } cases[] = {
        {"DEMO1.BHZ.  .w", {}, 32, "DEMO1.BHZ.  .w"},
        {"DEMO1.BHZ.  .w", {"DEMO1.BHZ.  .w"}, 32, "DEMO1.BHZ.  .1.w"},
        {"DEMO1.BHZ.  .w", {"DEMO1.BHZ.  .w", "DEMO1.BHZ.  .1.w"}, 32, "DEMO1.BHZ.  .2.w"},
        {"DEMO1.BHZ.  .w", {"DEMO1.BHZ.  .w", "DEMO1.BHZ.  .2.w"}, 32, "DEMO1.BHZ.  .1.w"},
        {"20050525123456ABC-BHZ.w", {"20050525123456ABC-BHZ.w"}, 32, "20050525123456ABC-BHZ.1.w"},
        {"plain", {"plain"}, 32, "plain.1"},
        {".w", {".w"}, 32, ".w.1"},
        {"ABCDEFG.BHZ.00.w", {"ABCDEFG.BHZ.00.w"}, 17, ""}, // the counter does not fit
        {"ABCDEFG.BHZ.00.w", {}, 15, ""},
    };
    // The counter goes before the last suffix, starts at 1 and fills the first gap. A name with no
    // dot, or whose only dot leads, gets the counter appended. A result longer than maxLength
    // gives an empty name: ABCDEFG.BHZ.00.1.w is 18 characters against 17, and the 16-character
    // wanted name already exceeds 15.
    for (const auto& c : cases) {
        const auto isFree = [&c](const std::string& name) { return !c.taken.contains(name); };
        EXPECT_EQ(FirstFreeSampleFileName(c.wanted, isFree, c.maxLength), c.name) << c.wanted;
    }
}

TEST(SampleFileNames, AFileIsWrittenAgainOnlyForTheTableThatNamesIt)
{
    ScratchFolder dir("taptest");
    std::filesystem::create_directory(dir.file("elsewhere"));
    // Every name below already exists in the folder with older samples.
    for (const char* name : {"A.w", "B.w", "C.w", "D.w"})
        writeFileContents(dir.file(name), "older samples");
    // The table being replaced names A.w here, B.w in the folder by its full path, and
    // a C.w of another folder.
    writeFileContents(dir.file("t.wfdisc"), TableLine(".", "A.w") + TableLine(dir.path().c_str(), "B.w") +
                                                TableLine(dir.file("elsewhere").c_str(), "C.w"));
    OutputFiles files(dir.file("t.wfdisc"));
    // Claimed in this order: a name given once in a run is taken.
    const std::pair<const char*, const char*> claims[] = {
        {"A.w", "A.w"}, {"A.w", "A.1.w"}, {"B.w", "B.w"}, {"C.w", "C.1.w"},
        {"D.w", "D.1.w"}, {"E.w", "E.w"}, {"../E.w", ""}, {"..", ""},
    };
    // A.w and B.w belong to the table being replaced, so they may be written again. The C.w here
    // is not the one that table names, and no table names D.w, so both get counters. E.w is free,
    // and names that leave the folder are refused.
    for (const auto& [wanted, name] : claims)
        EXPECT_EQ(files.ClaimSampleFileName(wanted), name) << wanted;
    EXPECT_EQ(files.CreateSampleFile("F.w"), -1); // never claimed
}

TEST(OutputFiles, NamesArriveAtCommitAndNothingAtDiscard)
{
    for (const bool commit : {true, false}) {
        ScratchFolder dir("taptest");
        const std::string table = dir.file("t.wfdisc");
        writeFileContents(table, TableLine(".", "A.w"));
        writeFileContents(dir.file("A.w"), "older samples");
        writeFileContents(dir.file("B.w"), "another table's samples");
        const std::string before = fileContents(table);
        {
            OutputFiles files(table);
            // A.w is the replaced table's file, so it keeps its name; B.w belongs to no table and
            // becomes B.1.w.
            EXPECT_EQ(WriteThrough(files, dir, "A.w", 10), "A.w");
            EXPECT_EQ(WriteThrough(files, dir, "B.w", 20), "B.1.w");
            // Until the end the folder shows nothing of the run but hidden files.
            EXPECT_EQ(fileContents(dir.file("A.w")), "older samples");
            EXPECT_FALSE(std::filesystem::exists(dir.file("B.1.w")));
            EXPECT_EQ(fileContents(table), before);
            if (commit) {
                // Commit puts the staged samples and table in place; without it, leaving the scope
                // discards them.
                EXPECT_TRUE(files.Commit());
            }
        } // discarded when not committed
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        if (commit) {
            EXPECT_EQ(names, (std::set<std::string>{"A.w", "B.w", "B.1.w", "t.wfdisc"}));
            // 10 and 20 samples of 4 bytes each.
            EXPECT_EQ(fileContents(dir.file("A.w")).size(), 40u);
            EXPECT_EQ(fileContents(dir.file("B.1.w")).size(), 80u);
            EXPECT_EQ(ReadTableLines(table).size(), 2u);
        } else {
            EXPECT_EQ(names, (std::set<std::string>{"A.w", "B.w", "t.wfdisc"}));
            EXPECT_EQ(fileContents(dir.file("A.w")), "older samples");
            EXPECT_EQ(fileContents(table), before);
        }
        EXPECT_EQ(fileContents(dir.file("B.w")), "another table's samples");
    }
}

TEST(OutputFiles, ARunWithoutLinesLeavesNoTable)
{
    ScratchFolder dir("taptest");
    const std::string table = dir.file("t.wfdisc");
    writeFileContents(table, "an older table\n");
    OutputFiles files(table);
    // Committing a run that wrote no line removes the earlier table rather than leaving an empty
    // one, and leaves nothing else behind.
    EXPECT_TRUE(files.Commit());
    EXPECT_FALSE(std::filesystem::exists(table));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(OutputFiles, AFailedRunKeepsOnlyWhatItsWholeRowsHold)
{
    for (const bool earlierTable : {true, false}) {
        SCOPED_TRACE(earlierTable ? "over a table" : "no table");
        ScratchFolder dir("taptest");
        const std::string table = dir.file("t.wfdisc");
        if (earlierTable) {
            writeFileContents(table, TableLine(".", "A.w"));
            writeFileContents(dir.file("A.w"), "older samples");
        }
        const auto before = FolderContents(dir.path());
        {
            OutputFiles files(table);
            // A.w holds a row of 10 samples that has its line, then 5 samples that
            // have none; B.w only samples without a line; the table ends in half a
            // line.
            const std::vector<int32_t> samples(10, 7);
            // Two writers share the run's files in the same folder.
            CWfdiscWriter a(dir.path());
            CWfdiscWriter b(dir.path());
            std::snprintf(a.row.dfile, sizeof a.row.dfile, "A.w");
            std::snprintf(b.row.dfile, sizeof b.row.dfile, "B.w");
            SpoolPacket packet;
            packet.firstTime = 1117584000.0;
            for (CWfdiscWriter* writer : {&a, &b}) {
                writer->UseOutputFiles(&files);
                writer->StartRow(packet, 40.0f, "i4");
                // Both rows are made to start at offset 0 of their files.
                writer->row.foff = 0;
            }
            EXPECT_EQ(a.AppendSamples(samples.data(), 10, "i4"), 40);
            EXPECT_EQ(a.WriteWfdiscLine(files.StagedTablePath()), 0);
            EXPECT_EQ(a.AppendSamples(samples.data(), 5, "i4"), 20);
            EXPECT_EQ(b.AppendSamples(samples.data(), 5, "i4"), 20);
            // Appends the first 100 characters of a line, so the staged table ends in the middle
            // of a line.
            writeFileContents(files.StagedTablePath(),
                              fileContents(files.StagedTablePath()) + TableLine(".", "B.w").substr(0, 100));
            // Only whole lines, and the samples they cover, may survive the end of this scope.
            files.KeepWrittenRows();
        }
        const auto after = FolderContents(dir.path());
        if (earlierTable) {
            // Over an earlier table, the failed run changes nothing.
            EXPECT_EQ(after, before);
            continue;
        }
        // With no earlier table, the table keeps A's one whole row and A.w keeps just its 10
        // samples, 40 bytes. The 5 samples with no line and B.w are gone.
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(ReadTableLines(table).size(), 1u);
        EXPECT_EQ(fileContents(dir.file("A.w")).size(), 40u);
    }
}
