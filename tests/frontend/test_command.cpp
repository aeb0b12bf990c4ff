// The demultiplexer's command line, built from a run's settings.
#include "frontend/DemuxCommand.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// Baseline that every case starts from: a revision-6 read of one disk file into out1 under /work
// for station pfo. Each case changes only the fields it is about, so its expected arguments differ
// from the first row's just there.
DemuxRequest DiskRequest()
{
    DemuxRequest request;
    request.revisionText = kFormatRevisions[4]; // "6   mini-array RX6B (40 Hz)"
    request.input = DemuxInputType::Disk;
    request.inputPath = "/data/raw/x.raw";
    request.workingDir = "/work";
    request.outputDir = "out1";
    request.station = "pfo";
    return request;
}

// One table row: a name streamed into failure messages, a captureless function applied to a fresh
// baseline, and the program and exact argument vector the builder must return.
struct CommandCase {
    const char* name;
    void (*change)(DemuxRequest&);
    const char* program;
    Args args;
};

// Arguments are compared as whole vectors, so order counts: rev, if, outdir, range, swab, headers,
// dbdir, sta. Each path stays one element however it looks, so blanks, quotes and a 300-character
// name arrive unsplit.
const CommandCase kCases[] = {
    {"disk input, all records", [](DemuxRequest&) {}, "Tendrel",
     {"rev=6", "if=/data/raw/x.raw", "outdir=/work/out1", "+swab", "-headers", "sta=pfo"}},
    {"a path with blanks and quotes goes whole",
     [](DemuxRequest& r) {
         r.inputPath = "/data/my raw/\"x\" 1.raw";
         r.workingDir = "/my work";
     },
     "Tendrel", {"rev=6", "if=/data/my raw/\"x\" 1.raw", "outdir=/my work/out1", "+swab", "-headers", "sta=pfo"}},
    {"a path longer than the old limits goes whole",
     [](DemuxRequest& r) { r.inputPath = "/" + std::string(300, 'p'); }, "Tendrel",
     {"rev=6", "if=/" + std::string(300, 'p'), "outdir=/work/out1", "+swab", "-headers", "sta=pfo"}},
    {"revision 10 from tape with time tags",
     [](DemuxRequest& r) {
         // Revision 10 goes to the second program and drops the rev=, swab and headers tokens. The
         // trailing blank of the tape entry is trimmed in if=, and without a working directory
         // there is no outdir. dbdir and +headers are not emitted even though set, while timeTags
         // adds +ttag.
         r.revisionText = kFormatRevisions[8];
         r.input = DemuxInputType::Tape;
         r.tapeDevice = "/dev/0:3:0 ";
         r.workingDir.clear();
         r.timeTags = true;
         r.databaseDir = "/db";
         r.rawHeaders = true;
     },
     "Tendrel10", {"if=/dev/0:3:0", "+ttag", "sta=pfo"}},
    {"revision 10 without time tags",
     [](DemuxRequest& r) { r.revisionText = kFormatRevisions[8]; }, "Tendrel10",
     {"if=/data/raw/x.raw", "outdir=/work/out1", "sta=pfo"}},
    {"time tags are for revision 10 only",
     [](DemuxRequest& r) { r.timeTags = true; }, "Tendrel",
     {"rev=6", "if=/data/raw/x.raw", "outdir=/work/out1", "+swab", "-headers", "sta=pfo"}},
    {"record range, no swap, raw headers, database",
     [](DemuxRequest& r) {
         // Records 5 to 20 become the single token "range=5,20". byteSwap false turns +swab into
         // -swab, rawHeaders turns -headers into +headers, and a database path with a blank still
         // travels as one element.
         r.revisionText = kFormatRevisions[0];
         r.recordRange = true;
         r.firstRecord = 5;
         r.lastRecord = 20;
         r.byteSwap = false;
         r.rawHeaders = true;
         r.databaseDir = "/db dir";
     },
     "Tendrel", {"rev=2", "if=/data/raw/x.raw", "outdir=/work/out1", "range=5,20", "-swab", "+headers", "dbdir=/db dir", "sta=pfo"}},
    {"no range token from a CD-ROM",
     [](DemuxRequest& r) {
         // CD-ROM input takes if= from cdInputPath instead of inputPath, and the record range is
         // dropped although it is enabled.
         r.input = DemuxInputType::CdRom;
         r.cdInputPath = "/var/tmp/dmxAbC123";
         r.recordRange = true;
         r.firstRecord = 5;
         r.lastRecord = 20;
     },
     "Tendrel", {"rev=6", "if=/var/tmp/dmxAbC123", "outdir=/work/out1", "+swab", "-headers", "sta=pfo"}},
    {"no outdir without a working directory",
     [](DemuxRequest& r) { r.workingDir.clear(); }, "Tendrel", {"rev=6", "if=/data/raw/x.raw", "+swab", "-headers", "sta=pfo"}},
    {"an empty output directory name",
     [](DemuxRequest& r) { r.outputDir.clear(); }, "Tendrel",
     {"rev=6", "if=/data/raw/x.raw", "outdir=/work/", "+swab", "-headers", "sta=pfo"}},
};

// Each case rebuilds from DiskRequest, so no row's changes leak into the next. A good request must
// also report no fault.
TEST(DemuxCommand, ArgumentListOfEachSetting)
{
    for (const CommandCase& c : kCases) {
        DemuxRequest request = DiskRequest();
        c.change(request);
        const DemuxCommand command = BuildDemuxCommand(request);
        EXPECT_EQ(command.fault, DemuxCommandFault::None) << c.name;
        EXPECT_EQ(command.program, c.program) << c.name;
        EXPECT_EQ(command.args, c.args) << c.name;
    }
}

// Some rows break two settings at once. The reported fault shows which check runs first: the
// revision and the input path are both checked before the station. Any fault leaves the argument
// list empty.
TEST(DemuxCommand, TheFirstMissingChoiceStopsIt)
{
    struct FaultCase {
        void (*change)(DemuxRequest&);
        DemuxCommandFault fault;
    };
    const FaultCase cases[] = {
        {[](DemuxRequest& r) { r.revisionText.clear(); r.station.clear(); }, DemuxCommandFault::NoRevision},
        {[](DemuxRequest& r) { r.inputPath.clear(); r.station.clear(); }, DemuxCommandFault::EmptyInputPath},
        {[](DemuxRequest& r) {
             // With the tape list disabled and its placeholder text as the device, the fault is
             // NoTapeDevice, not an empty device.
             r.input = DemuxInputType::Tape;
             r.tapeListEnabled = false;
             r.tapeDevice = "No available tape device";
         },
         DemuxCommandFault::NoTapeDevice},
        {[](DemuxRequest& r) {
             r.input = DemuxInputType::Tape;
             // A device made only of blanks counts as empty, matching the trimming seen in the
             // tape argument.
             r.tapeDevice = "  ";
         },
         DemuxCommandFault::EmptyTapeDevice},
        {[](DemuxRequest& r) { r.station.clear(); }, DemuxCommandFault::EmptyStation},
    };
    for (const FaultCase& c : cases) {
        DemuxRequest request = DiskRequest();
        c.change(request);
        const DemuxCommand command = BuildDemuxCommand(request);
        EXPECT_EQ(command.fault, c.fault);
        EXPECT_TRUE(command.args.empty());
    }
}

TEST(DemuxCommand, RevisionEntriesByNumber)
{
    // RevisionNumber reads the leading number of a list entry, and empty text gives 0.
    // FindFormatRevision turns a number back into its list index.
    EXPECT_EQ(RevisionNumber(kFormatRevisions[0]), 2);
    EXPECT_EQ(RevisionNumber(kFormatRevisions[8]), 10);
    EXPECT_EQ(RevisionNumber(""), 0);
    EXPECT_EQ(FindFormatRevision(2), 0);
    EXPECT_EQ(FindFormatRevision(6), 4);
    EXPECT_EQ(FindFormatRevision(10), 8);
    // Exactly that number: 1 is not "10 ZEL", and there is no 12.
    EXPECT_EQ(FindFormatRevision(1), -1);
    EXPECT_EQ(FindFormatRevision(12), -1);
    EXPECT_EQ(FindFormatRevision(0), -1);
}

// Covers an existing folder, the working folder itself through an empty output name, a missing
// name, a plain file and a mode-0 folder. Then it checks that the process's current directory is
// unchanged.
TEST(DirectoryExists, LooksWithoutChangingTheCurrentFolder)
{
    ScratchFolder folder("demux-dir");
    ASSERT_EQ(mkdir(folder.file("out").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.file("closed").c_str(), 0), 0);
    // The descriptor from creat is closed at once; only the file's existence matters here.
    close(creat(folder.file("file").c_str(), 0644));
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);

    EXPECT_TRUE(DirectoryExists(OutputFolderPath(folder.path(), "out")));
    EXPECT_TRUE(DirectoryExists(OutputFolderPath(folder.path(), "")));
    EXPECT_FALSE(DirectoryExists(OutputFolderPath(folder.path(), "new")));
    EXPECT_FALSE(DirectoryExists(folder.file("file")));
    // The superuser can enter a folder whatever its mode bits, so the mode-0 case is only checked
    // for other users.
    if (geteuid() != 0) {
        EXPECT_FALSE(DirectoryExists(folder.file("closed"))) << "a folder that cannot be entered";
    }

    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
}

} // namespace
