/*
 * Tests the INI-style profile functions on real files in a scratch folder. Writes must keep every
 * untouched byte and follow a symlink while keeping the file's mode, and unreadable paths must
 * fail. Other tests cover 64-bit integers, key counts, batched writes and when they reach the
 * file, reads after outside changes, concurrent writers, and dot-relative paths. ProfileFile gives
 * each test its own t.ini: put() writes raw bytes and bytes() reads them back raw, so the expected
 * values compare exact bytes, line ends included. Lines that are written come out ending in CR LF,
 * while the other lines keep the endings they had.
 */
#include "platform/profile.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

class ProfileFile : public ::testing::Test {
protected:
    // put truncates the file and writes in binary mode, so no line-end translation happens. The
    // temporary stream closes at the end of the statement, so the file is complete before the next
    // call.
    void put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string bytes() const { return fileContents(path_); }
    const char* path() const { return path_.c_str(); }

    ScratchFolder folder_{"ovu-profile"};
    std::string path_ = folder_.file("t.ini");
};

// "new=3\r\n" must go after the last key of [A], ahead of the blank line. Deleting x with a null
// value removes its whole line, indentation included.
TEST_F(ProfileFile, WritesKeepEveryUntouchedByte)
{
    // LF line ends, blank lines, indentation and comments are the user's; only the
    // written lines change.
    put("; mine\n\n[A]\n  x = 1\n\n[B]   ; note\ny=2");
    ASSERT_TRUE(profileWriteString("A", "new", "3", path()));
    ASSERT_TRUE(profileWriteString("B", "y", "5", path()));
    EXPECT_EQ(bytes(), "; mine\n\n[A]\n  x = 1\nnew=3\r\n\n[B]   ; note\ny=5\r\n");
    ASSERT_TRUE(profileWriteString("A", "x", nullptr, path()));
    EXPECT_EQ(bytes(), "; mine\n\n[A]\nnew=3\r\n\n[B]   ; note\ny=5\r\n");
}

// Writing through the symlink must change the target while the link stays a link. The target must
// keep mode 0640, and only t.ini and link.ini may remain in the folder.
TEST_F(ProfileFile, ReplacingKeepsModeAndLinkAndLeavesNoTemporaryFile)
{
    put("[S]\r\nk=1\r\n");
    ASSERT_EQ(chmod(path(), 0640), 0);
    std::string link = folder_.file("link.ini");
    ASSERT_EQ(symlink(path(), link.c_str()), 0);

    ASSERT_TRUE(profileWriteString("S", "k", "2", link.c_str()));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(bytes(), "[S]\r\nk=2\r\n");
    auto entries = std::distance(std::filesystem::directory_iterator(folder_.path()),
                                 std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 2) << "a temporary file was left behind";
}

// A folder at the path makes profileGetInt return its default of 7. The write returns false with
// errno set, and the folder is left in place.
TEST_F(ProfileFile, AFileThatCannotBeReadIsNeverReplaced)
{
    // A folder in place of the file: reads give defaults, writes fail cleanly.
    ASSERT_EQ(mkdir(path(), 0755), 0);
    EXPECT_EQ(profileGetInt("S", "k", 7, path()), 7u);
    errno = 0;
    EXPECT_FALSE(profileWriteString("S", "k", "1", path()));
    EXPECT_NE(errno, 0);
    struct stat st {};
    ASSERT_EQ(stat(path(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ProfileFile, WholeEpochSecondsNeedSixtyFourBits)
{
    // 4102444800 does not fit in 31 bits, and 0x100000000 is 4294967296, so both need the 64-bit
    // reader. An empty value gives the default, like a missing key.
    put("[T]\r\nbig=4102444800\r\nneg=-86400\r\nhex=0x100000000\r\nempty=\r\n");
    EXPECT_EQ(profileGetInt64("T", "big", -1, path()), 4102444800LL);
    EXPECT_EQ(profileGetInt64("T", "neg", -1, path()), -86400LL);
    EXPECT_EQ(profileGetInt64("T", "hex", -1, path()), 4294967296LL);
    EXPECT_EQ(profileGetInt64("T", "empty", 5000000000LL, path()), 5000000000LL);
    EXPECT_EQ(profileGetInt64("T", "missing", -2, path()), -2);
    EXPECT_EQ(profileGetInt("T", "big", 0, path()), static_cast<unsigned>(4102444800LL));
}

// A 5000-byte value must read back whole. The default "\"dflt\"  " comes back as dflt, so defaults
// also lose trailing blanks and their enclosing quotes.
TEST_F(ProfileFile, ReadStringHasNoLengthLimit)
{
    std::string value(5000, 'v');
    ASSERT_TRUE(profileWriteString("S", "k", value.c_str(), path()));
    EXPECT_EQ(profileReadString("S", "k", "d", path()), value);
    EXPECT_EQ(profileReadString("S", "none", "\"dflt\"  ", path()), "dflt");
}

// In [S] only N and A count. The comment line, the line without '=' and the nameless "=nameless"
// are not keys. "T" finds [t], so section names match regardless of case, and the later [s] is not
// added to [S]. A null section or a missing file gives 0.
TEST_F(ProfileFile, KeyCountIsWhatTheKeyListHolds)
{
    put("[S]\nN=5\nA=1\n;comment\nno equals\n=nameless\n[t]\nx=1\n[s]\nlater=1\n");
    EXPECT_EQ(profileKeyCount("S", path()), 2u); // the first section of the name only
    EXPECT_EQ(profileKeyCount("T", path()), 1u);
    EXPECT_EQ(profileKeyCount("none", path()), 0u);
    EXPECT_EQ(profileKeyCount(nullptr, path()), 0u);
    EXPECT_EQ(profileKeyCount("S", folder_.file("missing.ini").c_str()), 0u);
}

// One call's arguments. Any of them may be null, and the expected results show a call succeeds
// exactly when section is not null.
struct Write {
    const char* section;
    const char* key;
    const char* value;
};

// Every kind of write, including the ones that change nothing or are refused.
const std::vector<Write> kMixedWrites = {
    {"S", "k", "2"},       {"S", "new", " spaced"}, {"T", "t", "1"},   {nullptr, "k", "x"},
    {"S", "k", "2"},       {"s", "NEW", nullptr},   {"U", nullptr, nullptr},
    {"T", nullptr, nullptr}, {"V", "v", "\"last\""}, {"S", "gone", nullptr},
};

// For three starting states (a file with text, an empty file, no file at all), the writes are made
// once as separate calls and once through a ProfileBatch. The two runs must leave identical bytes.
TEST_F(ProfileFile, ABatchWritesWhatSuccessiveCallsWrite)
{
    const char* const startingFiles[] = {"[S]\nk=1\n\n[U]\nu=1", "", nullptr};
    for (const char* before : startingFiles) {
        if (before != nullptr)
            put(before);
        for (const Write& w : kMixedWrites)
            EXPECT_EQ(profileWriteString(w.section, w.key, w.value, path()), w.section != nullptr);
        const std::string successive = bytes();
        // The file is removed between the two runs so that both start from the same state,
        // including the case with no file.
        std::remove(path());

        if (before != nullptr)
            put(before);
        ProfileBatch batch(path());
        for (const Write& w : kMixedWrites)
            EXPECT_EQ(batch.write(w.section, w.key, w.value), w.section != nullptr);
        EXPECT_TRUE(batch.commit());
        EXPECT_EQ(bytes(), successive) << (before ? before : "no file");
        std::remove(path());
    }
}

// Batch writes wait in memory: reads and the file's bytes stay as they were until commit. The
// commit applies them to the file as it is then, so a line another program added meanwhile
// survives. A write after the commit is applied by the destructor.
TEST_F(ProfileFile, ABatchChangesTheFileOnlyWhenItCommits)
{
    put("[S]\r\nk=1\r\n");
    {
        ProfileBatch batch(path());
        batch.write("S", "k", "2");
        EXPECT_EQ(profileGetInt("S", "k", 0, path()), 1u) << "reads see the file as before";
        EXPECT_EQ(bytes(), "[S]\r\nk=1\r\n");
        // Written by another program meanwhile: kept, as successive calls would keep it.
        put("[S]\r\nk=1\r\nother=9\r\n");
        ASSERT_TRUE(batch.commit());
        EXPECT_EQ(bytes(), "[S]\r\nk=2\r\nother=9\r\n");
        batch.write("S", "late", "3");
    }
    EXPECT_EQ(profileGetInt("S", "late", 0, path()), 3u) << "the destructor commits what is pending";
}

TEST_F(ProfileFile, ABatchOnAFileThatCannotBeReadFailsWholly)
{
    // With a folder at the path, commit returns false with errno set, and the folder is left
    // untouched.
    ASSERT_EQ(mkdir(path(), 0755), 0);
    ProfileBatch batch(path());
    batch.write("S", "k", "1");
    errno = 0;
    EXPECT_FALSE(batch.commit());
    EXPECT_NE(errno, 0);
    struct stat st {};
    ASSERT_EQ(stat(path(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Gives the file the modification time t, as a write within one timestamp tick does
// on file systems with coarse timestamps.
void setModified(const char* path, const timespec& t)
{
    // Two equal times set both the access and the modification time to t; flags 0 follows
    // symlinks.
    const timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

// "k=1" and "k=2" have the same length, and setModified gives both versions the same time, one
// minute ahead of the clock. Size and time therefore match, yet the second read must return the
// new value.
TEST_F(ProfileFile, ReadsSeeEveryChangeMadeByOthers)
{
    // Rewritten in place with the same size and the same time (the tick the first
    // version was read in): nothing the file system tells differs, yet the new text
    // must be read.
    timespec tick{};
    clock_gettime(CLOCK_REALTIME, &tick);
    tick.tv_sec += 60;
    put("[S]\nk=1\n");
    setModified(path(), tick);
    ASSERT_EQ(profileReadString("S", "k", "", path()), "1");
    put("[S]\nk=2\n");
    setModified(path(), tick);
    EXPECT_EQ(profileReadString("S", "k", "", path()), "2");

    // Replaced by another file, as another program's write does.
    const std::string other = folder_.file("other.ini");
    std::ofstream(other, std::ios::binary) << "[S]\nk=x\n";
    // rename puts a different file at the path. After the path is removed, the default comes back.
    ASSERT_EQ(rename(other.c_str(), path()), 0);
    EXPECT_EQ(profileReadString("S", "k", "", path()), "x");
    std::remove(path());
    EXPECT_EQ(profileReadString("S", "k", "gone", path()), "gone");
}

// Builds "k", the writer, "_" and the number; writer 2 and n 7 give "k2_7". Every writer and index
// pair gets its own key.
std::string keyName(int writer, int n)
{
    std::string key(1, 'k');
    key += std::to_string(writer);
    key += '_';
    key += std::to_string(n);
    return key;
}

TEST_F(ProfileFile, ConcurrentWritersLoseNothing)
{
    // Four threads each write 25 keys of their own to the same section at the same time. All 100
    // must be present afterwards, so no write may drop another's.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                profileWriteString("S", keyName(t, i).c_str(), "1", path());
            }
        });
    for (std::thread& w : writers)
        w.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(profileGetInt("S", keyName(t, i).c_str(), 0, path()), 1u) << keyName(t, i);
}

TEST(ProfilePath, DotPathsResolveInTheStartFolderEvenAfterAFolderChange)
{
    char start[PATH_MAX];
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    // The first call records the current folder. The second call, made after changing to /tmp,
    // must not replace it.
    profileRememberStartFolder();
    ASSERT_EQ(chdir("/tmp"), 0);
    profileRememberStartFolder();  // later calls keep the first folder
    // Paths starting with ".\\" or "./" resolve against the remembered folder, with the backslash
    // form turned into a slash. Absolute paths and plain relative names come back unchanged, and
    // null gives an empty string.
    EXPECT_EQ(profileFixPath(".\\lorvane.ini"), std::string(start) + "/lorvane.ini");
    EXPECT_EQ(profileFixPath("./dravinor.ini"), std::string(start) + "/dravinor.ini");
    EXPECT_EQ(profileFixPath("/etc/x.ini"), "/etc/x.ini");
    EXPECT_EQ(profileFixPath("rel.ini"), "rel.ini");
    EXPECT_EQ(profileFixPath(nullptr), "");
    ASSERT_EQ(chdir(start), 0);
}

} // namespace
