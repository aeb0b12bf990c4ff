// The main dialog's side of a retrieval: the FetchUi the worker thread calls.
// Progress and status reach the window as queued calls; the error boxes and the
// questions, which the worker waits for, as blocking queued calls; the end as posted
// command 500.  While a run is being stopped nothing reaches the dialog any more and
// the questions are answered Abort or Cancel.
#pragma once

#include "tap/engine/Fetch.h"

#include <QString>
#include <atomic>
#include <functional>

class QDialog;
class QLabel;
class QProgressBar;

class CTapWorkerLink : public FetchUi
{
public:
    // caption: the tap's name, the caption of the boxes.
    CTapWorkerLink(QDialog* dialog, QLabel* status, QProgressBar* progress, const char* caption);

    // A run starts: its worker will post its end.
    void RunStarted() { m_workerDone = false; }
    // True while a run is being stopped: the dialog no longer hears from its worker.
    bool Closing() const { return m_closing; }
    // True while the worker waits for the answer to a box of its own: it cannot be
    // waited for until that box is closed.
    bool WorkerAsks() const { return m_asking; }

    // Stops the run and returns once its worker has ended (within a second): the
    // run is cancelled, and the worker's pending calls are answered quietly and its
    // end is dropped, so it never waits on the window and shows nothing more.  The
    // link then serves the next run.  Not while WorkerAsks().
    void StopRun(CTapRun& run);

    void SetProgress(int percent) override;
    void SetStatusText(const std::string& text) override;
    void HideProgress() override;
    void RestoreCursor() override;
    void ShowError(const std::string& text) override;
    FetchAnswer AskAbortRetryIgnore(const std::string& text) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void Beep() override;
    void PostFetchDone() override;

private:
    // Runs fn on the window's thread once the event loop gets to it.
    void Queue(std::function<void()> fn);

    QDialog* m_dialog;
    QLabel* m_status;
    QProgressBar* m_progress;
    QString m_caption;
    std::atomic<bool> m_workerDone{true};
    std::atomic<bool> m_closing{false};
    bool m_asking = false; // the window's thread only
};
