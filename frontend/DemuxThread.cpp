/*
 * Runs the demultiplexer on a worker thread and hands its result to the dialog through
 * g_demuxOutput. Start records the command and UI and launches DemuxThreadProc, which fills
 * g_demuxOutput, posts to the UI, then blocks in WaitUntilHandled until RunFinishedHandled or
 * Cancel. m_lock guards m_handled and m_stillRunning between the two threads.
 */
#include "frontend/DemuxThread.h"

#include "frontend/OutputFileName.h"
#include "platform/process.h"

#include <chrono>

DemuxOutput g_demuxOutput;

namespace {

// How often a waiting worker looks at its cancel flag.
constexpr std::chrono::milliseconds kCancelPoll{100};

} // namespace

CDemuxThread::~CDemuxThread()
{
    // Cancel must come first: Join alone would wait on a worker that waits for an answer the
    // dialog may never give.
    Cancel();
    Join();
}

void CDemuxThread::Start(DemuxCommand command, DemuxRunUi& ui, int captureMs)
{
    m_command = std::move(command);
    m_ui = &ui;
    m_captureMs = captureMs;
    // Both flags are reset before the thread starts; assigning to a still-joinable m_thread would
    // call std::terminate.
    m_cancel = false;
    m_handled = false;
    m_thread = std::thread(DemuxThreadProc, this);
}

void CDemuxThread::RunFinishedHandled()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The flag is set under the same lock the worker checks it under, so the notify cannot
        // fall between that check and its wait.
        m_handled = true;
    }
    m_handledChanged.notify_all();
}

void CDemuxThread::Cancel()
{
    // The flag is set without m_lock, so this notify can come just before the worker waits; the
    // timed wait still sees the flag within kCancelPoll.
    m_cancel = true;
    m_handledChanged.notify_all();
}

void CDemuxThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CDemuxThread::ProgramStillRunning() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stillRunning != nullptr && m_stillRunning->load();
}

void CDemuxThread::WaitUntilHandled()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_handled && !m_cancel)
        m_handledChanged.wait_for(guard, kCancelPoll);
}

void DemuxThreadProc(CDemuxThread* run)
{
    // Cleared first so that a run which cannot find its program carries no file name over from the
    // previous run.
    g_demuxOutput = DemuxOutput();
    const std::string& name = run->m_command.program;
    const std::string path = findProgram(name.c_str());
    if (path.empty()) {
        g_demuxOutput.text = name + " was found neither in the program's folder nor on PATH";
    } else {
        OutputFileNameScanner scanner;
        CapturedRun captured = runCaptured(path, run->m_command.args, kDemuxOutputRoom, run->m_captureMs,
                                           &run->m_cancel, [&scanner](std::string_view chunk) { scanner.Feed(chunk); });
        // When the program did not start, its error text is shown in place of the output.
        g_demuxOutput.text = captured.started ? std::move(captured.output) : captured.error;
        g_demuxOutput.outputFileName = scanner.Name();
        std::lock_guard<std::mutex> guard(run->m_lock);
        run->m_stillRunning = captured.stillRunning;
    }
    // A cancelled run posts nothing more to the dialog.
    if (run->m_cancel)
        return;
    run->m_ui->PostRunFinished();
    run->WaitUntilHandled();
}
