/*
 * Exercises the temporary-file helpers against a scratch folder that each test installs as TMPDIR.
 * SetUp saves the earlier TMPDIR and TearDown restores or unsets it, so a test may point the
 * variable elsewhere without affecting later tests. entries() lists the folder, so a test can
 * check that nothing was left on disk. The tests cover an anonymous descriptor that never gets a
 * name, the error for a missing folder, the /var/tmp fallback, and removal of a NamedTempFile when
 * its scope ends, when an exception leaves it, and on exit() and std::terminate.
 */
#include "platform/tempfile.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Points TMPDIR at a fresh folder for the test and lists what is left in it.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        saved_ = old != nullptr ? old : "";
        // Whether TMPDIR existed is kept apart from its value, because an unset variable and an
        // empty one need different restores even though tempFolder treats them alike.
        hadTmpdir_ = old != nullptr;
        setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmpdir_)
            setenv("TMPDIR", saved_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        DIR* d = opendir(folder_.path().c_str());
        // A failed opendir gives an empty listing: with d null the condition yields null at once
        // and readdir is never called.
        while (dirent* e = d != nullptr ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        if (d != nullptr)
            closedir(d);
        return names;
    }

    ScratchFolder folder_{"ovu-tempfile"};
    std::string saved_;
    bool hadTmpdir_ = false;
};

TEST_F(TempFolder, AnonymousFileHasNoNameButHoldsData)
{
    int fd = tempFileOpen("wex");
    ASSERT_GE(fd, 0);
    // An empty folder while the descriptor is still open shows that the file never had a directory
    // entry.
    EXPECT_TRUE(entries().empty());
    ASSERT_EQ(write(fd, "spool", 5), 5);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    char buf[8] = {};
    EXPECT_EQ(read(fd, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "spool");
    // The descriptor must be opened with close-on-exec set.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
}

TEST_F(TempFolder, MissingFolderIsReported)
{
    setenv("TMPDIR", (folder_.path() + "/gone").c_str(), 1);
    errno = 0;
    EXPECT_EQ(tempFileOpen("wex"), -1);
    EXPECT_EQ(errno, ENOENT);
    NamedTempFile named("dmx");
    EXPECT_FALSE(named.ok());
}

TEST_F(TempFolder, FolderFallsBackToVarTmp)
{
    unsetenv("TMPDIR");
    EXPECT_EQ(tempFolder(), "/var/tmp");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(tempFolder(), "/var/tmp");
}

TEST_F(TempFolder, NamedFileLivesAsLongAsItsObject)
{
    std::string path;
    {
        NamedTempFile file("dmx");
        ASSERT_TRUE(file.ok());
        path = file.path();
        EXPECT_EQ(path.rfind(folder_.path() + "/dmx", 0), 0u) << path;
        file.close();
        EXPECT_EQ(file.fd(), -1);
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << "closing keeps the file";
    }
    // Leaving the block runs the destructor, which must remove the file even though it was closed
    // earlier.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(TempFolder, NamedFileIsRemovedWhenAnExceptionLeavesItsScope)
{
    try {
        NamedTempFile file("dmx");
        ASSERT_TRUE(file.ok());
        throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(TempFolder, NamedFileIsRemovedOnExitAndTerminate)
{
    // exit() and std::terminate skip the destructors of objects on the stack.
    EXPECT_EXIT(
        {
            NamedTempFile file("dmx");
            std::exit(file.ok() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The child process ended through exit(), which skips stack destructors, so an empty folder
    // shows that removal happens by some other route.
    EXPECT_TRUE(entries().empty());
    EXPECT_DEATH(
        {
            NamedTempFile file("dmx");
            if (file.ok())
                std::terminate();
        },
        "");
    EXPECT_TRUE(entries().empty());
}

} // namespace
