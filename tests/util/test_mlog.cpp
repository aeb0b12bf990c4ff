/*
 * Tests the message logger. mlogInit fills an MLOG with an output name, two prefixes, a time-stamp
 * format and a severity threshold. mlogMsg formats a printf-style message and either writes one
 * line to that output or, when a callback is set, hands the bare message to the callback instead.
 * Severity runs from 0 (EMERG) to 7 (DEBUG), and messages less severe than the threshold are
 * dropped, as is every message while quiet is set. The tests share g_received through collect, so
 * SetUp clears it before each one.
 */
#include "util/mlog.h"

#include "platform/sockets.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Global because the callback receives only the message text and has no user pointer through which
// to reach a container.
std::vector<std::string> g_received;

void collect(const char* message)
{
    g_received.emplace_back(message);
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct MlogTest : testing::Test {
    MLOG log;
    ScratchFolder folder{"util_mlog"};
    std::string path = folder.file("mlog.log");

    void SetUp() override
    {
        g_received.clear();
        // An empty time-stamp format puts no time at the start of lines, so each line begins with
        // the prefixes.
        ASSERT_TRUE(mlogInit(&log, path.c_str(), "PFX", "P2", "", MLOG_INFO));
    }
};

TEST_F(MlogTest, FileLineCarriesPrefixesAndProcessAndThreadIds)
{
    // The trailing newlines of the message are stripped, so the file holds exactly two lines.
    mlogMsg(&log, MLOG_ERR, "plenConnect: %s", "connect failed\n\n");
    mlogMsg(&log, MLOG_INFO, "second");
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u);
    // The ids come as [pid:thread] right after the prefixes, with no space between prefix2 and the
    // bracket.
    const std::string ids = "\\[" + std::to_string(getpid()) + ":[0-9]+\\]";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("PFX P2" + ids + " plenConnect: connect failed"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("PFX P2" + ids + " second"))) << lines[1];
}

TEST_F(MlogTest, TimeStampAndEmptyPrefixes)
{
    // Re-initialising the same MLOG switches to empty prefixes and a %Y stamp, so the line starts
    // with the four-digit year, a space and the ids.
    ASSERT_TRUE(mlogInit(&log, path.c_str(), "", "", "%Y", MLOG_DEBUG));
    mlogMsg(&log, MLOG_DEBUG, "x");
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("[0-9]{4} \\[[0-9]+:[0-9]+\\] x"))) << lines[0];
}

TEST_F(MlogTest, CallbackReceivesTheBareMessageInsteadOfTheOutput)
{
    log.callback = collect;
    mlogMsg(&log, MLOG_WARNING, "two newlines\n\n");
    EXPECT_EQ(g_received, (std::vector<std::string>{"two newlines"}));
    // While a callback is set nothing goes to the output, so the log file is never created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(MlogTest, ThresholdQuietFlagAndNullHandleDropMessages)
{
    log.callback = collect;
    // DEBUG is less severe than the INFO threshold and is dropped; then quiet silences even ERR,
    // and a null handle is ignored.
    mlogMsg(&log, MLOG_DEBUG, "above the threshold");
    log.quiet = 1;
    mlogMsg(&log, MLOG_ERR, "quiet");
    mlogMsg(nullptr, MLOG_EMERG, "no log");
    EXPECT_TRUE(g_received.empty());
}

TEST_F(MlogTest, SetThresholdAcceptsOnlyNamedLevels)
{
    EXPECT_EQ(mlogSetThreshold(&log, 3), 3);
    // Levels outside 0 to 7 are refused with -1 and leave the threshold at 3.
    EXPECT_EQ(mlogSetThreshold(&log, 8), -1);
    EXPECT_EQ(mlogSetThreshold(&log, -1), -1);
    EXPECT_EQ(mlogGetThreshold(&log), 3);

    errno = 0;
    EXPECT_EQ(mlogSetThreshold(nullptr, 3), -1);
    EXPECT_EQ(errno, WSAEINVAL);
    errno = 0;
    EXPECT_EQ(mlogGetThreshold(nullptr), -1);
    EXPECT_EQ(errno, WSAEINVAL);
    // mlogInit applies the same range check to its threshold.
    EXPECT_FALSE(mlogInit(&log, "stderr", "", "", "", 8));
}

TEST_F(MlogTest, LongMessagesAreCut)
{
    log.callback = collect;
    mlogMsg(&log, MLOG_ERR, "%s", std::string(5000, 'x').c_str());
    ASSERT_EQ(g_received.size(), 1u);
    // 5000 characters are cut to MLOG_MSGLEN - 1, which leaves room for the terminator.
    EXPECT_EQ(g_received[0], std::string(MLOG_MSGLEN - 1, 'x'));
}

TEST_F(MlogTest, ThreadsWriteWholeLines)
{
    constexpr int kThreads = 4;
    constexpr int kMessages = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kMessages; ++i)
                mlogMsg(&log, MLOG_INFO, "thread %d message %d %s", t, i, std::string(200, 'y').c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kMessages));
    const std::regex whole("PFX P2\\[[0-9]+:[0-9]+\\] thread [0-9] message [0-9]+ y{200}");
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(Mlog, OutputNamesSelectTheStandardStreams)
{
    MLOG log;
    struct Case {
        const char* name;
        FILE* stream;
    };
    // Output names are matched regardless of case, and "-" also selects stdout.
    for (const Case& c : {Case{"STDERR", stderr}, Case{"stderr", stderr}, Case{"StdOut", stdout}, Case{"-", stdout}}) {
        ASSERT_TRUE(mlogInit(&log, c.name, "", "", "", MLOG_INFO));
        EXPECT_EQ(mlogOpenOutput(&log), c.stream) << c.name;
    }
    ASSERT_TRUE(mlogInit(&log, "/nonexistent-dir/x.log", "", "", "", MLOG_INFO));
    // An output that cannot be opened gives nullptr, and mlogMsg then drops the message instead of
    // failing.
    EXPECT_EQ(mlogOpenOutput(&log), nullptr);
    mlogMsg(&log, MLOG_ERR, "dropped silently");
}

TEST(Mlog, SeverityNames)
{
    const char* names[] = {"EMERG", "ALERT", "CRIT", "ERR", "WARNING", "NOTICE", "INFO", "DEBUG"};
    for (int level = 0; level < 8; ++level)
        EXPECT_STREQ(mlogSeverityString(level), names[level]);
    EXPECT_EQ(mlogSeverityString(8), nullptr);
    EXPECT_EQ(mlogSeverityString(-1), nullptr);
}

TEST(Mlog, CopiesKeepTheSettings)
{
    MLOG original;
    ASSERT_TRUE(mlogInit(&original, "stdout", "A", "B", "%H", MLOG_ERR));
    // A copy-constructed MLOG keeps every setting text and the threshold.
    const MLOG copy(original);
    EXPECT_STREQ(copy.output, "stdout");
    EXPECT_STREQ(copy.prefix, "A");
    EXPECT_STREQ(copy.prefix2, "B");
    EXPECT_STREQ(copy.tsformat, "%H");
    EXPECT_EQ(copy.threshold, MLOG_ERR);
}

} // namespace
