/*
 * Exercises the process helpers against real system tools: findProgram's search order,
 * startProgram launching a child it does not wait for, and runCaptured's output capture, time-out,
 * cancellation and later reaping of a program left running. tool() finds a tool through
 * findProgram, and installCopy() puts copies of it under probe names into scratch folders, the
 * test executable's own folder or the current folder. Tests that change PATH, the working folder
 * or the SIGCHLD disposition set them back before they end. Several tests end by checking with
 * waitpid that this process has no child left at all, so they rely on no earlier test leaving one
 * behind.
 */
#include "platform/process.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Resolves a tool through findProgram. An empty result marks the test failed but still returns, so
// the caller goes on with an empty path.
std::string tool(const char* name)
{
    std::string path = findProgram(name);
    EXPECT_FALSE(path.empty()) << name << " not on PATH";
    return path;
}

// Copies an executable under a new name into a folder.
void installCopy(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    // overwrite_existing lets a rerun replace a copy left from an earlier run.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // The mode is replaced, not added to: owner gets all rights, group read and execute, others
    // nothing, which leaves the copy executable.
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// PATH becomes ".::relative:" plus pathDir, so its entries are ".", an empty entry, a relative
// name and one absolute folder. ovu-probe-cwd exists only in the current folder and must not be
// found, not even as "./ovu-probe-cwd". ovu-probe-own is in both the executable's folder and
// pathDir, and the executable's folder must win. An absolute path comes back unchanged.
TEST(FindProgram, OwnFolderFirstThenPathNeverTheCurrentFolder)
{
    char exe[PATH_MAX] = {};
    // readlink does not add a terminator; the zero-filled buffer and the size minus one keep the
    // final byte zero.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string ownDir = std::string(exe).substr(0, std::string(exe).rfind('/'));
    ScratchFolder pathFolder("ovu-process");
    ScratchFolder cwdFolder("ovu-process");
    const std::string& pathDir = pathFolder.path();
    const std::string& cwdDir = cwdFolder.path();
    std::string truePath = tool("true");
    installCopy(truePath, ownDir + "/ovu-probe-own");
    installCopy(truePath, pathDir + "/ovu-probe-own");
    installCopy(truePath, pathDir + "/ovu-probe-path");
    installCopy(truePath, cwdDir + "/ovu-probe-cwd");

    std::string savedPath = std::getenv("PATH");
    char savedCwd[PATH_MAX];
    ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
    ASSERT_EQ(chdir(cwdDir.c_str()), 0);
    setenv("PATH", (".::relative:" + pathDir).c_str(), 1);

    EXPECT_EQ(findProgram("ovu-probe-own"), ownDir + "/ovu-probe-own");
    EXPECT_EQ(findProgram("ovu-probe-path"), pathDir + "/ovu-probe-path");
    EXPECT_EQ(findProgram("ovu-probe-cwd"), "");
    EXPECT_EQ(findProgram("ovu-no-such-program"), "");
    EXPECT_EQ(findProgram(truePath.c_str()), truePath);
    EXPECT_EQ(findProgram("./ovu-probe-cwd"), "");

    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(chdir(savedCwd), 0);
    // This copy is in the executable's own folder, not in a scratch folder, so it is removed here.
    unlink((ownDir + "/ovu-probe-own").c_str());
}

TEST(StartProgram, RunsDetachedAndLeavesNoZombie)
{
    ScratchFolder folder("ovu-process");
    std::string marker = folder.file("started");
    std::string error;
    ASSERT_TRUE(startProgram(tool("touch"), {marker}, &error)) << error;
    // The program runs on its own; give it a moment to leave its mark.
    for (int i = 0; i < 500 && access(marker.c_str(), F_OK) != 0; ++i)
        usleep(10000);
    // The loop above polls at most 500 times, 10 ms apart, which is about 5 s.
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    errno = 0;
    // waitpid(-1, WNOHANG) failing with ECHILD means this process has no children at all, so the
    // started program was not left behind as our child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child of ours is left over";
}

// A missing path and a file without execute permission must both fail, with an error that names
// the path. A null error pointer must also be accepted.
TEST(StartProgram, ExecFailureIsReported)
{
    ScratchFolder folder("ovu-process");
    std::string notExecutable = folder.file("plain.txt");
    close(open(notExecutable.c_str(), O_CREAT | O_WRONLY, 0644));
    for (const std::string& path : {std::string("/nonexistent/lorvane"), notExecutable}) {
        std::string error;
        EXPECT_FALSE(startProgram(path, {}, &error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_FALSE(startProgram("/nonexistent/lorvane", {}, nullptr));
}

TEST(RunCaptured, CollectsOutputAndExitStatus)
{
    // The third argument caps the kept output (the 100000-byte case keeps 32000 bytes). The fourth
    // is the time limit in milliseconds, which the 1000-against-sleep-2 case shows.
    CapturedRun echo = runCaptured(tool("echo"), {"Output file name:", "/data/x.wfdisc"}, 32000, 5000);
    EXPECT_TRUE(echo.started);
    EXPECT_FALSE(echo.timedOut);
    EXPECT_EQ(echo.exitStatus, 0);
    EXPECT_EQ(echo.output, "Output file name: /data/x.wfdisc\n");

    CapturedRun fail = runCaptured(tool("false"), {}, 100, 5000);
    EXPECT_TRUE(fail.started);
    EXPECT_EQ(fail.exitStatus, 1);
    EXPECT_EQ(fail.output, "");

    // Standard error comes through the same pipe.
    CapturedRun ls = runCaptured(tool("ls"), {"/ovu-no-such-file"}, 32000, 5000);
    EXPECT_NE(ls.exitStatus, 0);
    EXPECT_NE(ls.output.find("ovu-no-such-file"), std::string::npos) << ls.output;

    // stdin is /dev/null, so a program reading it ends at once.
    CapturedRun cat = runCaptured(tool("cat"), {}, 100, 5000);
    EXPECT_FALSE(cat.timedOut);
    EXPECT_EQ(cat.exitStatus, 0);
}

// With SIGCHLD ignored, the system reaps the child itself, and no exit status can be collected.
// Only the output and the absence of a time-out are checked.
TEST(RunCaptured, EndsWithTheProgramWhenTheSystemReapsChildren)
{
    // With SIGCHLD ignored, the exit status is gone, but the end must still be seen.
    struct sigaction ignore {};
    struct sigaction saved {};
    ignore.sa_handler = SIG_IGN;
    // saved holds the earlier disposition, which is restored right after the run so that later
    // tests get normal SIGCHLD behaviour.
    sigaction(SIGCHLD, &ignore, &saved);
    CapturedRun run = runCaptured(tool("echo"), {"done"}, 100, 5000);
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, "done\n");
}

TEST(RunCaptured, KeepsTheFirstBytesWithoutBlockingTheProgramAndShowsTheObserverAll)
{
    size_t observed = 0;
    size_t chunks = 0;
    // head writes 100000 zero bytes. output keeps only the first 32000, while the observer is
    // called for every chunk, more than once, adding up to all 100000. An exit status of 0 shows
    // the program was not stalled by the cap, and stillRunning stays null because it ended within
    // the limit.
    CapturedRun run = runCaptured(tool("head"), {"-c", "100000", "/dev/zero"}, 32000, 10000, nullptr,
                                  [&](std::string_view chunk) {
                                      observed += chunk.size();
                                      ++chunks;
                                  });
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, std::string(32000, '\0'));
    EXPECT_EQ(observed, 100000u);
    EXPECT_GT(chunks, 1u);
    EXPECT_EQ(run.stillRunning, nullptr);
}

// Waits (at most 10 s) until a program left running has been reaped.
bool reapedInTime(const std::shared_ptr<const std::atomic<bool>>& running)
{
    // The flag is shared with runCaptured and stays true until the program left running has been
    // reaped. It is polled every 10 ms, up to 1000 times.
    for (int i = 0; i < 1000 && running->load(); ++i)
        usleep(10000);
    return !running->load();
}

TEST(RunCaptured, TimeOutAndCancelLeaveTheProgramRunningAndReapIt)
{
    ScratchFolder folder("ovu-process");
    // The program writes again after the capture has closed its pipe: the write
    // fails, it is not killed by it, and it goes on to leave its mark.
    auto script = [&](const std::string& marker) {
        return std::vector<std::string>{"-c", "echo early; sleep 2; echo late; touch " + marker};
    };
    const std::string timedOutMark = folder.file("timed-out");
    // A 1000 ms limit against the script's 2 s sleep: only "early\n" is captured, exitStatus is
    // -1, and stillRunning is set and still true.
    CapturedRun slow = runCaptured(tool("sh"), script(timedOutMark), 100, 1000);
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.exitStatus, -1);
    EXPECT_EQ(slow.output, "early\n");
    ASSERT_NE(slow.stillRunning, nullptr);
    EXPECT_TRUE(slow.stillRunning->load());

    std::atomic<bool> cancel{false};
    // The flag is set after 100 ms, far inside the 30000 ms limit, so this run must end as
    // cancelled and not as timed out.
    std::thread canceller([&cancel] {
        usleep(100000);
        cancel = true;
    });
    const std::string cancelledMark = folder.file("cancelled");
    CapturedRun cancelled = runCaptured(tool("sh"), script(cancelledMark), 100, 30000, &cancel);
    canceller.join();
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.timedOut);
    ASSERT_NE(cancelled.stillRunning, nullptr);

    // Each program must be reaped within 10 s, and each must have touched its mark even though it
    // wrote "late" after the capture had stopped reading. After that, no child may remain.
    EXPECT_TRUE(reapedInTime(slow.stillRunning));
    EXPECT_TRUE(reapedInTime(cancelled.stillRunning));
    EXPECT_EQ(access(timedOutMark.c_str(), F_OK), 0);
    EXPECT_EQ(access(cancelledMark.c_str(), F_OK), 0);
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child left running was not reaped";
}

TEST(RunCaptured, MissingProgramIsNotStarted)
{
    // A path that does not exist: started is false, the error names the path, and no output is
    // kept.
    CapturedRun run = runCaptured("/nonexistent/Tendrel", {"if=x"}, 100, 5000);
    EXPECT_FALSE(run.started);
    EXPECT_NE(run.error.find("/nonexistent/Tendrel"), std::string::npos);
    EXPECT_EQ(run.output, "");
}

} // namespace
