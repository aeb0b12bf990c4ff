// One run of the demultiplexer on the worker: the capture of its output, the label,
// the one-minute limit and the hand-over to the dialog, with the stand-in Tendrel.
#include "frontend/DemuxThread.h"
#include "support/scratch_folder.h"
#include "tendrel_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class RecordingUi : public DemuxRunUi {
public:
    // The worker thread calls this while the test thread polls, hence the atomic counter.
    void PostRunFinished() override { ++posted; }
    std::atomic<int> posted{0};
};

// Polls every 5 ms. The condition is tested before the deadline, so it returns false only when the
// condition still fails after the limit, 20 s by default.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits on '\n', so a final newline adds no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Capture : public ::testing::Test {
protected:
    DemuxCommand Command() const
    {
        // The table path depends on outdir and sta=pfo; Table below builds it from both.
        return {DemuxCommandFault::None, "Tendrel",
                {"rev=6", "if=" + DemoRawData(), "outdir=" + folder.file("out1"), "+swab", "-headers", "sta=pfo"}};
    }

    // Runs the command until the worker posts command 999; the output is then in
    // g_demuxOutput until the command is answered.
    void RunUntilPosted(CDemuxThread& thread, int captureMs = kDemuxCaptureMs)
    {
        thread.Start(Command(), ui, captureMs);
        // ASSERT in a void helper ends only this helper, not the calling test.
        ASSERT_TRUE(WaitFor([this] { return ui.posted > 0; }));
    }

    void Answer(CDemuxThread& thread)
    {
        // g_demuxOutput holds the output only until this answer, so tests read it before Answer.
        // Join comes after RunFinishedHandled because the worker waits for that answer.
        thread.RunFinishedHandled();
        thread.Join();
    }

    std::string Table() const { return folder.file("out1") + "/pfo.wfdisc"; }

    ScratchFolder folder{"demux-capture"};
    PathPrefix path{TendrelFolder()};
    RecordingUi ui;
};

TEST_F(Capture, TheWholeOutputAndTheNameOfTheTable)
{
    CDemuxThread thread;
    RunUntilPosted(thread);
    EXPECT_NE(g_demuxOutput.text.find("Tendrel (stand-in), format revision 6, station pfo\n"), std::string::npos);
    EXPECT_NE(g_demuxOutput.text.find("\nOutput file name: " + Table() + "\n"), std::string::npos);
    EXPECT_EQ(g_demuxOutput.outputFileName, Table()) << "without the blank after the label";
    Answer(thread);
    // The table, 3 records of 284 bytes, is written once the program has run to its end.
    EXPECT_EQ(fileContents(Table()).size(), 3 * 284u);
    EXPECT_FALSE(thread.ProgramStillRunning());
}

TEST_F(Capture, ASilentProgramGivesAnEmptyTextAtOnce)
{
    TendrelBehaviour silent("silent");
    const auto start = std::chrono::steady_clock::now();
    CDemuxThread thread;
    RunUntilPosted(thread);
    // A program that writes nothing is answered well within 5 s rather than after the capture
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(g_demuxOutput.text, "");
    EXPECT_EQ(g_demuxOutput.outputFileName, "");
    Answer(thread);
}

TEST_F(Capture, OnlyTheFirstBytesAreKeptButTheLabelIsFoundAnywhere)
{
    for (const char* words : {"flood", "flood,split"}) {
        TendrelBehaviour flood(words);
        // posted is reset each round because RunUntilPosted waits for it to rise above 0.
        ui.posted = 0;
        CDemuxThread thread;
        RunUntilPosted(thread);
        // The text is cut at kDemuxOutputRoom, which leaves the label out of it, yet the file name
        // is still taken from the full output.
        EXPECT_EQ(g_demuxOutput.text.size(), kDemuxOutputRoom) << words;
        EXPECT_EQ(g_demuxOutput.text.find("Output file name:"), std::string::npos) << words;
        EXPECT_EQ(g_demuxOutput.outputFileName, Table()) << words;
        Answer(thread);
    }
}

TEST_F(Capture, StandardErrorAndOutputInTheOrderWritten)
{
    CDemuxThread plain;
    RunUntilPosted(plain);
    const std::vector<std::string> expected = Lines(g_demuxOutput.text);
    Answer(plain);

    TendrelBehaviour interleaved("stderr");
    ui.posted = 0;
    CDemuxThread both;
    RunUntilPosted(both);
    // With stderr interleaved the run must give the very lines of the plain run; more than 10
    // lines make the comparison meaningful.
    EXPECT_EQ(Lines(g_demuxOutput.text), expected);
    EXPECT_GT(expected.size(), 10u);
    Answer(both);
}

TEST_F(Capture, AProgramOutlivingTheLimitKeepsRunningAndIsReaped)
{
    TendrelBehaviour linger("linger=3");
    CDemuxThread thread;
    // A 1.5 s capture against a program lingering 3 s: the text is what came before the limit, and
    // no table name has appeared yet.
    RunUntilPosted(thread, 1500);
    EXPECT_EQ(Lines(g_demuxOutput.text).at(0), "Tendrel (stand-in), format revision 6, station pfo");
    EXPECT_NE(g_demuxOutput.text.find("still working"), std::string::npos);
    EXPECT_EQ(g_demuxOutput.outputFileName, "");
    Answer(thread);
    // The answered worker leaves the program running; WaitFor then sees it end and write its full
    // table.
    EXPECT_TRUE(thread.ProgramStillRunning());
    // It goes on past the closed pipe, writes its table and ends.
    EXPECT_TRUE(WaitFor([&thread] { return !thread.ProgramStillRunning(); }));
    EXPECT_EQ(fileContents(Table()).size(), 3 * 284u);
}

TEST_F(Capture, AProgramThatCannotBeStartedGivesItsReason)
{
    // The scratch folder holds no Tendrel, so the start fails; the fixture's PathPrefix restores
    // PATH afterwards.
    setenv("PATH", folder.path().c_str(), 1);
    CDemuxThread thread;
    RunUntilPosted(thread);
    EXPECT_EQ(g_demuxOutput.text, "Tendrel was found neither in the program's folder nor on PATH");
    EXPECT_EQ(g_demuxOutput.outputFileName, "");
    Answer(thread);
}

TEST_F(Capture, ACancelledRunPostsNothingAndEndsAtOnce)
{
    TendrelBehaviour linger("linger=3");
    CDemuxThread thread;
    thread.Start(Command(), ui);
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    // Cancelling 200 ms into a 3 s run ends the worker within a second and posts nothing.
    thread.Cancel();
    thread.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(ui.posted, 0);
}

TEST_F(Capture, AWorkerWaitingForTheDialogStopsWhenCancelled)
{
    TendrelBehaviour silent("silent");
    CDemuxThread thread;
    RunUntilPosted(thread);
    const auto start = std::chrono::steady_clock::now();
    // Here the worker has already posted and waits for the answer; Cancel alone must still let
    // Join return within a second.
    thread.Cancel();
    thread.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

} // namespace
