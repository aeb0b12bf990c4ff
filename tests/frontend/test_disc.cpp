// What a disc holds: its gzip files, CONTENTS.TXT and README.TXT, and the gzip files
// decompressed one after the other.
#include "fake_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Only regular files whose names end in ".gz", in any case, and that do not start with a dot are
// listed. This drops "x.gzip", "notes.txt", ".hidden.gz" and the folder "folder.gz". The order
// ignores case: "a1.gz" < "A2.GZ" < "b.gz", whereas plain byte order would put "A2.GZ" first. The
// empty "a1.gz" is still listed.
TEST(DiscFiles, GzFilesInNameOrderWithoutDotFilesOrFolders)
{
    ScratchFolder disc("demux-disc");
    writeFileContents(disc.file("b.gz"), "12345");
    writeFileContents(disc.file("A2.GZ"), "1");
    writeFileContents(disc.file("a1.gz"), "");
    writeFileContents(disc.file(".hidden.gz"), "x");
    writeFileContents(disc.file("notes.txt"), "x");
    writeFileContents(disc.file("x.gzip"), "x");
    std::filesystem::create_directory(disc.file("folder.gz"));

    std::vector<CdFile> files;
    ASSERT_TRUE(ListGzFiles(disc.path(), files));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "a1.gz");
    EXPECT_EQ(files[1].name, "A2.GZ");
    EXPECT_EQ(files[2].name, "b.gz");
    // The size is the file's byte count: 5 for "12345".
    EXPECT_EQ(files[2].size, 5);
    // The vector held three entries before this call, so the empty result shows that a failed
    // listing clears it.
    EXPECT_FALSE(ListGzFiles(disc.file("missing"), files));
    EXPECT_TRUE(files.empty());
}

TEST(DiscFiles, NamesMatchIgnoringCase)
{
    ScratchFolder disc("demux-disc");
    writeFileContents(disc.file("contents.txt"), "PFO 6");
    // The returned path carries the name as stored on disk, not as asked for.
    EXPECT_EQ(FindFileIgnoringCase(disc.path(), "CONTENTS.TXT"), disc.file("contents.txt"));
    EXPECT_EQ(FindFileIgnoringCase(disc.path(), "README.TXT"), "");
    EXPECT_EQ(FindFileIgnoringCase(disc.file("missing"), "CONTENTS.TXT"), "");
    EXPECT_EQ(ReadFileBytes(disc.file("contents.txt")).value_or("?"), "PFO 6");
    EXPECT_FALSE(ReadFileBytes(disc.file("missing")).has_value());
}

TEST(DiscFiles, ContentsGiveStationAndRevision)
{
    // The station is the first word after leading blanks or tabs, with its case kept, cut to seven
    // characters ("ABCDEFGHIJ" gives "ABCDEFG"). The revision is the next word only when that word
    // is a whole, possibly signed, integer ("PFO -3" gives -3, "PFO rev 6" gives none). Only the
    // first line is read, so "more text 3" is ignored.
    const struct {
        std::string text;
        const char* station;
        int revision; // 0: none read
    } cases[] = {
        {"PFO 6", "PFO", 6},
        {"  pfo\t\t10\r\nmore text 3\r\n", "pfo", 10},
        {"ABCDEFGHIJ 2\n", "ABCDEFG", 2},
        {"PFO 1", "PFO", 1},
        {"PFO 12", "PFO", 12},
        {"PFO -3", "PFO", -3},
        {"PFO", "PFO", 0},
        {"PFO rev 6", "PFO", 0},
        {"   \r\n", "", 0},
        {"", "", 0},
        {std::string("PFO\0 6", 6), "PFO", 0}, // the text ends at a zero byte
    };
    for (const auto& c : cases) {
        const CdContents contents = ParseCdContents(c.text);
        EXPECT_EQ(contents.station, c.station) << c.text;
        EXPECT_EQ(contents.revision.value_or(0), c.revision) << c.text;
    }
}

// Each test gets a fresh scratch folder and an empty "target" file, opened read-write. Written
// reads the file back by path, so it sees everything AppendGzFile wrote through the descriptor.
class GzInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_TRUNC makes sure the target starts empty, so Written holds only this test's output.
        target = open(folder.file("target").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(target, 0);
    }
    void TearDown() override { close(target); }
    std::string Written() const { return fileContents(folder.file("target")); }

    // Data that does not compress to nothing, so a cut lands inside the stream.
    static std::string Data(char seed, size_t size)
    {
        // A linear congruential step is taken per byte, keeping bits 16 to 23 of the state. The
        // same seed always gives the same data, and the data has too little pattern for gzip to
        // shrink it much.
        std::string data(size, '\0');
        unsigned v = static_cast<unsigned char>(seed);
        for (char& c : data) {
            v = v * 1103515245u + 12345u;
            c = static_cast<char>(v >> 16);
        }
        return data;
    }

    ScratchFolder folder{"demux-gz"};
    int target = -1;
};

// The three files are appended in call order, and the empty one adds nothing, so the target is
// exactly a followed by b. The 300000-byte file is large enough to need many decompression rounds.
TEST_F(GzInput, FilesFollowOneAnother)
{
    const std::string a = Data('a', 300000);
    const std::string b = Data('b', 1000);
    WriteGzFile(folder.file("a.gz"), a);
    WriteGzFile(folder.file("b.gz"), b);
    WriteGzFile(folder.file("empty.gz"), "");
    EXPECT_EQ(AppendGzFile(target, folder.file("a.gz")), GzAppendResult::Ok);
    EXPECT_EQ(AppendGzFile(target, folder.file("empty.gz")), GzAppendResult::Ok);
    EXPECT_EQ(AppendGzFile(target, folder.file("b.gz")), GzAppendResult::Ok);
    EXPECT_EQ(Written(), a + b);
}

TEST_F(GzInput, DamagedTruncatedAndMissingFilesAreReadingErrors)
{
    const std::string a = Data('a', 5000);
    WriteGzFile(folder.file("a.gz"), a);
    std::string gz = fileContents(folder.file("a.gz"));
    // Keeping half of the compressed bytes ends the stream before its trailer.
    writeFileContents(folder.file("truncated.gz"), gz.substr(0, gz.size() / 2));
    std::string damaged = gz;
    // Bytes 20 to 59 lie past the gzip header, inside the compressed data.
    for (size_t i = 20; i < 60; ++i)
        damaged[i] = static_cast<char>(~damaged[i]);
    writeFileContents(folder.file("damaged.gz"), damaged);
    std::string badCheck = gz;
    // The gzip trailer is a CRC-32 followed by a 4-byte length, so size-6 falls inside the CRC.
    // The data still decodes, and only the check can catch the change.
    badCheck[badCheck.size() - 6] ^= 0x55; // the stored checksum
    writeFileContents(folder.file("checksum.gz"), badCheck);

    EXPECT_EQ(AppendGzFile(target, folder.file("a.gz")), GzAppendResult::Ok);
    // A file that cannot be opened is reported the same way as one that cannot be decoded.
    for (const char* name : {"truncated.gz", "damaged.gz", "checksum.gz", "missing.gz"})
        EXPECT_EQ(AppendGzFile(target, folder.file(name)), GzAppendResult::ReadError) << name;
    // What came before a failure stays written.
    EXPECT_EQ(Written().substr(0, a.size()), a);
}

// /dev/full fails every write, and a descriptor opened read-only cannot be written at all. Both
// give WriteError, which keeps target failures apart from source failures.
TEST_F(GzInput, AFailedWriteIsAWritingError)
{
    WriteGzFile(folder.file("a.gz"), Data('a', 1000));
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(AppendGzFile(full, folder.file("a.gz")), GzAppendResult::WriteError);
    close(full);
    const int readOnly = open(folder.file("a.gz").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(AppendGzFile(readOnly, folder.file("a.gz")), GzAppendResult::WriteError);
    close(readOnly);
}

} // namespace
