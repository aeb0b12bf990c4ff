// One run of the outside demultiplexer on a worker thread: the program is started
// with its output captured for at most a minute, and the text goes to the main
// dialog with command 999, which the worker waits on until the dialog has shown it.
//
// The worker never blocks on the dialog unconditionally: it posts the command and
// waits for the dialog's answer while looking at its cancel flag, so a dialog that
// goes away during a run cancels it and joins the worker without a deadlock.
#pragma once

#include "frontend/DemuxCommand.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Bytes of output kept for display; the rest is read and passed by.
inline constexpr size_t kDemuxOutputRoom = 32000;
// How long the output of one run is collected.
inline constexpr int kDemuxCaptureMs = 60000;

// The output of the last run: written by the worker only, read by the dialog only
// while the worker waits for command 999 to be handled.
struct DemuxOutput {
    std::string text;           // the first 32000 bytes, or why the program did not start
    std::string outputFileName; // from the "Output file name:" line anywhere in the output
};
extern DemuxOutput g_demuxOutput;

// The dialog's side of a run.
class DemuxRunUi {
public:
    virtual ~DemuxRunUi() = default;
    // Posts command 999 to the dialog (called on the worker thread).
    virtual void PostRunFinished() = 0;
};

class CDemuxThread {
public:
    CDemuxThread() = default;
    // Cancels a run still going and joins its worker.
    ~CDemuxThread();
    CDemuxThread(const CDemuxThread&) = delete;
    CDemuxThread& operator=(const CDemuxThread&) = delete;

    // Starts the worker on the command; the previous worker must have been joined.
    void Start(DemuxCommand command, DemuxRunUi& ui, int captureMs = kDemuxCaptureMs);
    // Command 999 has been handled: the worker ends.
    void RunFinishedHandled();
    // The capture stops (the program is left running) and the worker posts nothing
    // more; a worker waiting for command 999 to be handled stops waiting.
    void Cancel();
    // Waits for the worker to end.
    void Join();
    bool Started() const { return m_thread.joinable(); }
    // The program of the last run was left running at the cut-off and has not ended.
    bool ProgramStillRunning() const;

private:
    friend void DemuxThreadProc(CDemuxThread* run);

    // Waits until command 999 is handled or the run is cancelled.
    void WaitUntilHandled();

    DemuxCommand m_command;
    DemuxRunUi* m_ui = nullptr;
    int m_captureMs = kDemuxCaptureMs;
    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_lock;
    std::condition_variable m_handledChanged;
    bool m_handled = false;
    std::shared_ptr<const std::atomic<bool>> m_stillRunning;
    std::thread m_thread;
};

// The worker: runs the program of run's command and hands its output to the dialog.
void DemuxThreadProc(CDemuxThread* run);
